// ISO-TP pairing rules from channel settings and frames from the bus.
#include "core/can/isotp.h"

#include "fuzz_check.h"

#include <cstdint>

// Uses the first byte as flags and the rest in three roles: a received frame to decode, a message
// to segment and read back, and a rules text queried with identifiers cut from the same bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace tmsl;
    if (size == 0)
        return 0;
    // The flag bits overlap on purpose of variety. With 13, bit 0 makes the frame FD, bit 1 is
    // clear so it keeps 8 bytes, 13 >> 2 picks frame size 20, and bit 3 pads with the value 13.
    const quint8 flags = data[0];
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    // The payload as one received frame.
    CanFrame frame;
    frame.fd = flags & 1;
    frame.data = bytes.left(flags & 2 ? 64 : 8);
    if (const auto pci = IsoTp::decodePci(frame)) {
        check(pci->data.size() <= frame.data.size());
        if (pci->type == IsoTp::PciType::FirstFrame)
            check(pci->length > 7 && pci->length <= quint32(IsoTp::kMaxMessageLength));
    }

    // The payload as a message, segmented and read back.
    const QList<int> sizes = {8, 12, 16, 20, 24, 32, 48, 64};
    const int frameSize = sizes.at((flags >> 2) % sizes.size());
    const QByteArray single = IsoTp::encodeSf(bytes, frame.fd);
    const QByteArray first = IsoTp::encodeFf(bytes, frameSize);
    // An empty first frame means the encoder declined the message; otherwise it must fill the
    // frame completely.
    check(single.size() <= 64 && (first.isEmpty() || first.size() == frameSize));
    if (!first.isEmpty()) {
        CanFrame firstFrame;
        // More than 8 bytes fit only in an FD frame, so the flag follows the size here, not the
        // input's bit.
        firstFrame.fd = frameSize > 8;
        firstFrame.data = first;
        const auto pci = IsoTp::decodePci(firstFrame);
        check(pci && pci->type == IsoTp::PciType::FirstFrame && pci->length == quint32(bytes.size()));
    }
    // Up to 70 bytes, so padding also meets data longer than a 64-byte frame.
    QByteArray padded = bytes.left(70);
    IsoTp::padFrame(padded, frame.fd, flags & 8 ? std::optional<quint8>(flags) : std::nullopt);
    IsoTp::stMinMs(flags);

    // The payload as a rules text, asked about identifiers taken from it.
    const QString text = QString::fromUtf8(bytes);
    if (const auto rules = IsoTp::Rules::parse(text)) {
        rules->configurationProblem(IsoTpRole::Ecu, std::nullopt, false);
        // Four bytes make one identifier, at most 16 in all; a shorter tail is ignored.
        for (qsizetype i = 0; i + 4 <= bytes.size() && i < 64; i += 4) {
            const quint32 value = quint32(quint8(bytes[i])) << 24 | quint32(quint8(bytes[i + 1])) << 16
                | quint32(quint8(bytes[i + 2])) << 8 | quint8(bytes[i + 3]);
            // The top bit marks an extended id, and so does a value too big for 11 bits:
            // 0x80000012 gives extended 0x12, and 0x800 is extended without the bit.
            const CanId id{value & 0x1FFFFFFF, (value & 0x80000000u) != 0 || (value & 0x1FFFFFFF) > 0x7FF};
            rules->managesFrame(id);
            rules->flowControlTxIdForRx(id, IsoTpRole::Tester, std::nullopt);
            rules->flowControlTxIdForRx(id, IsoTpRole::Ecu, quint8(value));
            rules->peerDataIdForFc(id);
            rules->flowControlKey(id);
            check(rules->expectedReplyIds(id).size() <= 4096 * 64 + 254);
            rules->matchesExpectedReplyId(id, CanId{value & 0x7FF, false});
        }
    }
    return 0;
}
