#pragma once

// ISO 15765-2 (ISO-TP): a channel's addressing rules and the frame codec.

#include "core/can/can_frame.h"
#include "core/text/vocabulary.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace tmsl {

namespace IsoTp {

// A channel's pairing rules: physical request/response pairs, functional requests with the
// range of identifiers that may answer them, and normal fixed addressing (18DA/18DB).
struct Rules {
    struct FunctionalRange {
        CanId request;
        // First reply identifier; its flag is the extended flag of the whole range.
        CanId first;
        quint32 last = 0;
    };

    // Keys: extended × 2^32 + value.
    QHash<quint64, CanId> responses;
    QHash<quint64, CanId> requests;
    QList<FunctionalRange> functionalRanges;
    bool normalFixed = false;

    // Items such as 7E0:7E8, 7DF:7E8-7EF and 18DA separated by commas, semicolons or white
    // space, with "#" and "//" comments. None with "ISO-TP 通道配对规则无效：%1" at the first
    // problem; an empty text gives empty rules.
    static std::optional<Rules> parse(QStringView text, QString *error = nullptr);

    // Empty when a channel with this role, local address and listen-only setting can use the
    // rules; else the message to show.
    QString configurationProblem(QStringView role, std::optional<quint8> localAddress, bool listenOnly) const;

    bool isFunctionalId(const CanId &id) const;
    bool inResponseRange(const CanId &id) const;
    // Whether the ISO-TP transport handles frames with this identifier; no allocation.
    bool managesFrame(const CanId &id) const;

    // Explicit pairs, then the implicit 0x7E0-0x7E7 / 0x7E8-0x7EF pairs inside a reply range.
    std::optional<CanId> responseForRequest(const CanId &id) const;
    std::optional<CanId> requestForResponse(const CanId &id) const;
    // 18DAttss to 18DAsstt (priority kept) when normal fixed addressing is on.
    std::optional<CanId> normalFixedPeer(const CanId &id) const;

    // Where this node sends flow control while receiving on rxId; none for a listener.
    std::optional<CanId> flowControlTxIdForRx(const CanId &rxId, QStringView role,
                                              std::optional<quint8> localAddress) const;
    // Where the peer's flow control arrives while this node sends on txId.
    std::optional<CanId> flowControlRxIdForTx(const CanId &txId) const;
    // The data identifier that a flow control received on fcId belongs to.
    std::optional<CanId> peerDataIdForFc(const CanId &fcId) const;
    // Pairs a transfer with its flow control, whatever priority a normal fixed peer uses.
    quint64 flowControlKey(const CanId &id) const;

    // Identifiers that may answer the request, each once, in rule order.
    QList<CanId> expectedReplyIds(const CanId &requestId) const;
    // Whether replyId answers requestId; none when the rules know no reply to a physical request.
    std::optional<bool> matchesExpectedReplyId(const CanId &requestId, const CanId &replyId) const;
};

enum class PciType : quint8 { SingleFrame = 0, FirstFrame = 1, FirstFrameTooLong = 2, ConsecutiveFrame = 3, FlowControl = 4 };

enum class FlowStatus : quint8 { ContinueToSend = 0, Wait = 1, Overflow = 2 };

// The decoded protocol control information of one frame.
struct Pci {
    PciType type = PciType::SingleFrame;
    // Message bytes after the PCI; empty for flow control and a first frame that is too long.
    QByteArray data;
    // Length announced by a first frame; 0 otherwise.
    quint32 length = 0;
    quint8 sequence = 0;
    FlowStatus status = FlowStatus::ContinueToSend;
    quint8 blockSize = 0;
    quint8 stMin = 0;
};

// Longest message the transport carries.
inline constexpr int kMaxMessageLength = 16384;

// None for every frame that is not valid ISO-TP; never reads past the payload.
std::optional<Pci> decodePci(const CanFrame &frame);
// A single frame (CAN FD escape form for 8 to 62 bytes), unpadded; empty when it does not fit.
QByteArray encodeSf(const QByteArray &data, bool fd);
// A first frame exactly frameSize bytes long; empty when the message fits a single frame,
// exceeds 16384 bytes or frameSize is no valid frame size of 8 bytes or more.
QByteArray encodeFf(const QByteArray &data, int frameSize);
// A consecutive frame; the sequence number wraps at 16.
QByteArray encodeCf(int sequence, const QByteArray &chunk);
// A 3-byte flow-control frame.
QByteArray encodeFc(FlowStatus status, quint8 blockSize, quint8 stMin);
// Separation time in milliseconds; reserved values give 127.
int stMinMs(quint8 stMin);
// Frames up to 8 bytes grow to 8 with a pad byte; longer CAN FD frames grow to the next valid
// length with the pad byte or 0xCC. Classic frames over 8 bytes stay unchanged.
void padFrame(QByteArray &bytes, bool fd, std::optional<quint8> padByte);

} // namespace IsoTp

namespace IsoTpPadding {
// The pad byte of a padding word; none for "不填充" and any unknown text.
std::optional<quint8> padByte(QStringView text);
} // namespace IsoTpPadding

} // namespace tmsl
