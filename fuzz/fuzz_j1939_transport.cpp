// A transport fed a script of received frames, clock steps, adapter confirmations and refusals of
// its own wire frames, and new transmissions.
#include "comm/can/j1939_transport.h"

#include "core/can/j1939.h"
#include "fuzz_check.h"

#include <QHash>
#include <QList>

#include <cstdint>

// The send callback sorts outgoing frames into untracked answers and tracked frames awaiting
// confirmation, and the loop plays the bus, the clock and the adapter around them.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace tmsl;
    if (size < 4)
        return 0;
    // Header: mode and flags, local address, two peer addresses.
    const uint8_t flags = data[0];
    const bool listenOnly = flags & 0x02;
    const bool hasLocal = flags & 0x04;
    // Keeps the address within 0 to 253, clear of the J1939 null address 0xFE and global address
    // 0xFF.
    const quint8 local = quint8(data[1] % 0xFE);
    // The two addresses from the input may equal the local one or each other; the last entry is
    // the global address.
    const quint8 peers[4] = {local, quint8(data[2]), quint8(data[3]), 0xFF};
    size_t at = 4;

    CanSettings settings;
    settings.transport = (flags & 0x01) ? QStringLiteral("GB/T 27930") : QStringLiteral("J1939");
    settings.listenOnly = listenOnly;
    if (hasLocal)
        settings.localAddress = QString::number(local, 16);
    // Bits 4-7 give -40 to 260 ms: a value of 3 makes 3 * 20 - 40 = 20. With bit 3 clear the
    // default interval stays.
    if (flags & 0x08)
        settings.tpIntervalMs = int(flags >> 4) * 20 - 40;

    qint64 clock = 0;
    QList<CanFrame> inFlight;
    int answers = 0;
    J1939Transport transport(
        [&](const CanFrame &frame, QString *error) {
            check(frame.extended && !frame.fd && frame.data.size() == 8);
            // The top three bits of a 29-bit identifier are the priority, so every frame sent must
            // have priority 7, the lowest.
            check((frame.id >> 26) == 7);
            if (frame.transportSequence == 0)
                ++answers;
            else
                inFlight.append(frame);
            // The 65th waiting frame is taken out again and refused, so it gets no confirmation
            // from case 3.
            if (inFlight.size() > 64 && error) {
                *error = QStringLiteral("full");
                inFlight.removeLast();
                return false;
            }
            return true;
        },
        nullptr, [&] { return clock; });
    transport.configure(settings);

    int started = 0;
    QHash<quint64, int> finishes;
    QObject::connect(&transport, &J1939Transport::transmitFinished, &transport,
                     [&](const CanFrame &message, const QString &) {
                         ++finishes[message.submissionId];
                         check(finishes[message.submissionId] == 1);
                     });

    while (at < size) {
        const uint8_t op = data[at++];
        switch (op % 6) {
        case 0:
        case 1: {
            // A received 8-byte TP frame between two of the addresses.
            if (size - at < 9)
                return 0;
            // One byte describes the frame: bits 0-1 source, 2-3 destination, 4 data or connection
            // management, 5-7 priority. 0x1D means peers[1] to the global address, a data frame at
            // priority 0.
            const quint8 source = peers[data[at] & 3];
            const quint8 destination = peers[(data[at] >> 2) & 3];
            const quint32 pgn = (data[at] & 0x10) ? 0xEB00 : 0xEC00;
            CanFrame frame;
            frame.id = J1939::makeId(quint8(data[at] >> 5), pgn, destination, source);
            frame.extended = true;
            frame.data = QByteArray(reinterpret_cast<const char *>(data + at + 1), 8);
            // A 7-byte frame tests short data; the script still moves on by 9 bytes.
            if (op & 0x80)
                frame.data.chop(1);
            at += 9;
            frame.monotonicMs = clock;
            if (const std::optional<CanFrame> message = transport.receive(frame)) {
                check(message->data.size() >= 9 && message->data.size() <= 1785);
                // The frame count is the size divided by 7, rounded up: 9 bytes need 2 frames, and
                // 1785 need 255, the most a sequence number can count.
                check(message->transportFrames == (message->data.size() + 6) / 7);
                check(message->extended);
            }
            break;
        }
        case 2:
            clock += (op >> 3) * 40;
            transport.processTimers();
            break;
        case 3:
            if (!inFlight.isEmpty()) {
                // Confirmations come in sending order, and bit 3 of the step turns one into a
                // failure.
                const CanFrame frame = inFlight.takeFirst();
                if (op & 0x08)
                    transport.wireFailed(frame, QString());
                else
                    transport.wireSent(frame);
            }
            break;
        case 4: {
            // A new message to one of the addresses.
            if (at >= size)
                return 0;
            // A byte of 253 gives 1780 bytes and 254 gives 1787, so the top two values go past the
            // 1785-byte limit.
            const int length = 9 + (int(data[at]) * 7 % 1800);
            CanFrame message;
            message.id = J1939::makeId(6, (op & 0x08) ? 0xFEF1 : 0xEF00, peers[(data[at] >> 4) & 3], 0xFE);
            message.extended = true;
            message.data = QByteArray(length, char(op));
            // A refused message gives its number back, so accepted ones are numbered from 1 to
            // started without gaps.
            message.submissionId = quint64(++started);
            ++at;
            if (!transport.startTransmit(message))
                --started;
            break;
        }
        default:
            if (op & 0x40)
                transport.cancel(QStringLiteral("x"));
            break;
        }
        // Untracked frames are the transport's own answers to others; without a local address, or
        // when only listening, it must send none.
        if (listenOnly || !hasLocal)
            check(answers == 0);
    }
    transport.cancel(QStringLiteral("end"));
    // Each id finishes at most once, as checked in the handler, so equal counts mean that every
    // accepted message finished.
    check(finishes.size() == started);
    return 0;
}
