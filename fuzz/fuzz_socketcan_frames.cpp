// Reads from a raw CAN socket: frames and error frames of the kernel's layouts, and reads of any
// other size, one after another through the same bus state.
#include "comm/can/socketcan_backend.h"

#include "fuzz_check.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace tmsl;
    CanBusState state = CanBusState::Normal;
    CanTransmitState transmit;
    size_t at = 0;
    // Each read: one selector byte, then the read's bytes (16, 72, or another length).
    while (at < size) {
        const uint8_t selector = data[at++];
        size_t length = selector % 3 == 0 ? 16 : selector % 3 == 1 ? 72 : (selector / 3) % 100;
        length = std::min(length, size - at);
        const bool wasOff = transmit.busOff;
        const quint64 countBefore = transmit.busOffCount;
        const auto frame = SocketCan::convertRead(data + at, qsizetype(length), state, transmit);
        at += length;

        check(int(state) >= 0 && int(state) <= 3);
        check(transmit.busOffCount - countBefore == ((!wasOff && transmit.busOff) ? 1u : 0u));
        if (!frame)
            continue;
        check(length == 16 || length == 72);
        check(frame->fd == (length == 72));
        check(frame->data.size() <= (frame->fd ? 64 : 8));
        check(frame->id <= (frame->extended ? 0x1FFFFFFFu : 0x7FFu));
        check(!frame->error && (frame->fd || !frame->bitrateSwitch));

        // What the driver would write for the frame reads back as the same frame.
        const QByteArray bytes = SocketCan::encodeFrame(*frame);
        check(bytes.size() == (frame->fd ? 72 : 16));
        CanBusState unchanged = state;
        CanTransmitState spare;
        const auto again = SocketCan::convertRead(reinterpret_cast<const unsigned char *>(bytes.constData()),
                                                  bytes.size(), unchanged, spare);
        check(again && again->id == frame->id && again->extended == frame->extended
              && again->remote == frame->remote && again->bitrateSwitch == frame->bitrateSwitch
              && again->data == frame->data && unchanged == state);
    }
    return 0;
}
