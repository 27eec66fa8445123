// The ISO-TP transport driven by a script of bus frames, clock steps, adapter confirmations and
// refusals, and new transmissions: messages stay within their bounds and every transmission ends
// exactly once.
#include "comm/can/isotp_transport.h"
#include "core/text/vocabulary.h"

#include "fuzz_check.h"

#include <QCoreApplication>
#include <QHash>
#include <QSet>

#include <cstdint>

using namespace tmsl;

namespace {


// Requests, responses, functional, normal fixed both ways, and one identifier no rule names.
constexpr quint32 kIds[] = {0x7E0, 0x7E8, 0x7DF, 0x7E9, 0x18DA10F1, 0x18DAF110, 0x18DB33F1, 0x123};

// Hands out the script from the front. Past its end byte() gives 0 and bytes() a shorter array, so
// a step cut off by the end of the input still runs and nothing is read outside it.
class Reader {
public:
    Reader(const uint8_t *data, size_t size) : data(data), size(size) {}
    bool atEnd() const { return position >= size; }
    quint8 byte() { return position < size ? data[position++] : 0; }
    QByteArray bytes(int count)
    {
        // With 3 bytes left, a count of 10 gives those 3 and moves position to size, which ends
        // the main loop. The count must not be negative, because it is cast to size_t.
        const int available = int(std::min<size_t>(size_t(count), size - std::min(position, size)));
        QByteArray result(reinterpret_cast<const char *>(data + position), available);
        position += size_t(available);
        return result;
    }

private:
    const uint8_t *data;
    size_t size;
    size_t position = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ensureApplication();
    Reader input(data, size);
    const quint8 setup = input.byte();
    CanSettings settings;
    settings.transport = CanTransportMode::IsoTp.toString();
    const Word roles[] = {IsoTpRole::Tester, IsoTpRole::Ecu, IsoTpRole::Passive};
    // Bits 0-1 pick the role, and the value 3 wraps to the first entry. Listen-only needs both
    // bits 4 and 5, so it takes one setup value in four.
    settings.isoTpRole = roles[(setup & 3) % 3].toString();
    settings.isoTpPadding = (setup & 4) ? IsoTpPadding::PadCC.toString() : IsoTpPadding::None.toString();
    settings.fd = setup & 8;
    settings.listenOnly = (setup & 0x30) == 0x30;
    settings.localAddress = (setup & 0x40) ? QStringLiteral("10") : QString();
    // Runs from -8 to 247, so negative intervals reach configure() too.
    settings.tpIntervalMs = int(input.byte()) - 8;
    settings.isoTpPairs = QStringLiteral("7E0:7E8 7DF:7E8-7EF 18DA");

    // The callbacks below hold this state by reference, so it is declared before the transport and
    // outlives it.
    qint64 now = 0;
    bool refuseNext = false;
    QList<CanFrame> unconfirmed;
    // Outstanding tracked wire frames per identifier, and the transmissions not yet finished.
    QHash<quint32, int> inFlight;
    QSet<quint64> open;
    quint64 submissions = 0;

    IsoTpTransport transport(
        [&](const CanFrame &frame, QString *error) {
            check(frame.isoTp && frame.data.size() <= 64 && !frame.data.isEmpty());
            // A refusal is used up by one frame. It returns before the tracking below, so a
            // refused frame can never be confirmed later.
            if (refuseNext) {
                refuseNext = false;
                *error = QStringLiteral("refused");
                return false;
            }
            if (frame.transportSequence != 0) {
                // At most one tracked frame per identifier may wait for its confirmation; the next
                // may go out only after forget() or a finish has cleared the count.
                check(inFlight.value(frame.id) == 0);
                inFlight[frame.id] += 1;
                unconfirmed.append(frame);
            }
            return true;
        },
        [&] { return now; });
    QObject::connect(&transport, &IsoTpTransport::transmitFinished, [&](const CanFrame &message, const QString &) {
        // remove() is true only while the id is in the set, so a second finish, or one for a
        // message that was not accepted, fails here.
        check(open.remove(message.submissionId));
        // The frame itself stays in unconfirmed, so the script can still confirm it after its
        // transmission has ended.
        inFlight.remove(message.id);
    });
    if (!transport.configure(settings))
        return 0;

    // Runs as the argument of wireSent() or wireFailed(), so the count has already dropped if the
    // transport sends its next frame from inside that call. The guard keeps a late confirmation
    // from taking the count below zero.
    const auto forget = [&](qsizetype index) {
        const CanFrame frame = unconfirmed.takeAt(index);
        if (inFlight.value(frame.id) > 0)
            inFlight[frame.id] -= 1;
        return frame;
    };

    while (!input.atEnd()) {
        const quint8 op = input.byte();
        switch (op % 8) {
        case 0:
        case 1: {
            const quint8 shape = input.byte();
            CanFrame frame;
            frame.id = kIds[shape & 7];
            frame.extended = frame.id > 0x7FF;
            frame.fd = shape & 8;
            // Lengths run from 0 to 65, one more than the longest CAN FD frame.
            frame.data = input.bytes(input.byte() % 66);
            frame.monotonicMs = now;
            if (transport.managesFrame(frame)) {
                if (const auto message = transport.receive(frame)) {
                    check(!message->data.isEmpty() && message->data.size() <= IsoTp::kMaxMessageLength);
                    check(message->transportFrames >= 1 && message->isoTp && message->transportSequence == 0);
                }
            }
            break;
        }
        case 2:
            // Steps of 0 to 2040 ms; the clock never runs backwards.
            now += qint64(input.byte()) * 8;
            transport.processTimers();
            break;
        case 3:
            // The test also keeps the modulo below from dividing by zero. Any waiting frame may be
            // picked, so confirmations can come out of order.
            if (!unconfirmed.isEmpty())
                transport.wireSent(forget(input.byte() % unconfirmed.size()));
            break;
        case 4:
            if (!unconfirmed.isEmpty())
                transport.wireFailed(forget(input.byte() % unconfirmed.size()), QString());
            break;
        case 5: {
            const quint8 shape = input.byte();
            // Covers an empty message and one that is a byte over the maximum.
            const int length = (int(input.byte()) << 8 | input.byte()) % (IsoTp::kMaxMessageLength + 2);
            CanFrame message;
            message.id = kIds[shape & 7];
            message.extended = message.id > 0x7FF;
            message.fd = shape & 8;
            message.data = QByteArray(length, char(shape));
            message.submissionId = ++submissions;
            // Asked before the start, which may change the answer. Only one direction is checked:
            // a started message must have been allowed, but an allowed one may still be refused.
            const bool allowed = transport.canTransmit(message);
            if (transport.startTransmit(message)) {
                check(allowed);
                // The id goes in after startTransmit() returns, so a finish signalled from within
                // that call would fail the handler's check.
                open.insert(message.submissionId);
            }
            break;
        }
        case 6:
            refuseNext = true;
            break;
        default:
            transport.cancel(QStringLiteral("cancelled"));
            // cancel() has to report every open transmission before it returns.
            check(open.isEmpty() && transport.transmissionCount() == 0);
            break;
        }
    }
    // Everything still open ends by a cancel, once.
    transport.cancel(QStringLiteral("cancelled"));
    check(open.isEmpty());
    return 0;
}
