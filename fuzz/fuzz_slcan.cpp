// Bytes from a serial-line CAN adapter: each line through the frame and status decoders, frames
// built from the bytes through an encode and decode round trip, and the whole input through the
// driver's byte scan in pieces, with a request of each kind in flight.
#include "comm/can/slcan_backend.h"

#include "fuzz_check.h"

#include <cstdint>

namespace {

using namespace tmsl;

void checkLine(QByteArrayView line)
{
    if (const auto frame = Slcan::decodeFrame(line)) {
        check(frame->data.size() <= 8);
        check(frame->id <= (frame->extended ? 0x1FFFFFFFu : 0x7FFu));
        // The line re-encodes to its own header and data, in upper case.
        const auto encoded = Slcan::encodeFrame(*frame);
        check(bool(encoded));
        const qsizetype header = frame->extended ? 10 : 5;
        const qsizetype body = header + (frame->remote ? 0 : 2 * frame->data.size());
        check(encoded->size() == body + 1);
        check(encoded->front() == line.front());
        check(encoded->sliced(1, body - 1) == line.sliced(1, body - 1).toByteArray().toUpper());
    }
    if (const auto status = Slcan::decodeStatus(line))
        check(line.size() == 3 && line.front() == 'F');
}

void checkRoundTrip(const uint8_t *data, size_t size)
{
    if (size < 5)
        return;
    CanFrame frame;
    frame.extended = data[0] & 1;
    frame.remote = data[0] & 2;
    frame.id = quint32(data[1]) << 24 | quint32(data[2]) << 16 | quint32(data[3]) << 8 | data[4];
    frame.id &= frame.extended ? 0x1FFFFFFFu : 0x7FFu;
    const size_t length = std::min<size_t>((data[0] >> 2) % 9, size - 5);
    frame.data = frame.remote ? QByteArray(qsizetype(length), '\0')
                              : QByteArray(reinterpret_cast<const char *>(data + 5), qsizetype(length));
    const auto line = Slcan::encodeFrame(frame);
    check(line && line->endsWith('\r'));
    const auto back = Slcan::decodeFrame(line->chopped(1));
    check(back && back->id == frame.id && back->extended == frame.extended && back->remote == frame.remote
          && back->data == frame.data);
}

void checkScan(QByteArrayView bytes, Slcan::InFlight start, bool extended, bool answers)
{
    QByteArray buffer;
    Slcan::InFlight inFlight = start;
    int sent = 0;
    int refused = 0;
    // Pieces of varying size stand for the reads of the port.
    qsizetype at = 0;
    qsizetype piece = 1;
    while (at < bytes.size()) {
        const qsizetype take = std::min(piece, bytes.size() - at);
        const Slcan::Scan scan = Slcan::scanBytes(bytes.sliced(at, take), buffer, inFlight, extended, answers, 1);
        at += take;
        piece = piece * 3 % 97 + 1;
        check(buffer.size() <= Slcan::kMaxLineLength);
        sent += scan.confirmed ? 1 : 0;
        refused += scan.refused ? 1 : 0;
        check(start == Slcan::InFlight::Transmit || (!scan.confirmed && !scan.refused));
        check(start == Slcan::InFlight::Status || (!scan.statusRefused && !scan.status));
        for (const CanFrame &frame : scan.received)
            check(frame.data.size() <= 8 && frame.timestampMs == 1 && frame.monotonicMs >= 0);
    }
    check(sent + refused <= 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    qsizetype start = 0;
    for (qsizetype i = 0; i <= bytes.size(); ++i) {
        if (i == bytes.size() || bytes[i] == '\r' || bytes[i] == '\n' || bytes[i] == '\a') {
            checkLine(bytes.sliced(start, i - start));
            start = i + 1;
        }
    }
    checkRoundTrip(data, size);
    const bool extended = size > 0 && (data[0] & 1);
    checkScan(bytes, Slcan::InFlight::Transmit, extended, true);
    checkScan(bytes, Slcan::InFlight::Status, extended, true);
    checkScan(bytes, Slcan::InFlight::None, extended, false);
    return 0;
}
