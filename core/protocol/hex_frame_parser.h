#pragma once

#include "core/protocol/hex_frame.h"
#include "core/protocol/parser.h"

#include <QByteArrayView>
#include <QSet>

#include <functional>
#include <memory>
#include <vector>

namespace tmsl {

// How far bytes match the start of a frame of one format. A format with neither header nor
// command bytes matches anything (Complete).
enum class HexFrameMatch : qint32 {
    Mismatch = 0, // the bytes cannot start a frame of the format (header or command bytes differ)
    TooShort = 1, // they could, but are too short to tell
    Complete = 2, // header and command bytes are all there and equal
};
HexFrameMatch matchHexFrame(QByteArrayView bytes, const HexFrameConfig &config);

// The parser of the mode "hex": cuts frames of one HexFrameConfig out of the stream, reports
// rejected bytes as one FrameNotice per scan and decodes the configured fields of each frame into
// one record. Pending bytes stay below about maxFrameLength plus one chunk.
// How a field's bytes become its value, from its "type" (anything else reads as unsigned).
enum class HexFieldKind : quint8 { Unsigned, Ascii, Hex, Int8, Int16, Int32, Float32, Float64 };

class HexFrameParser final : public Parser {
public:
    // Result of checking one frame: sampleIssue gives all of them, trailerIssue 0 and 3 to 6.
    enum Issue : int {
        NoIssue = 0,
        HeaderIssue = 1,
        MatchIssue = 2,
        LengthIssue = 3,
        FooterIssue = 4,
        ChecksumStartIssue = 5,
        ChecksumIssue = 6,
    };

    // The stream state shared by the HEX receivers (one per stream).
    struct Buffer {
        QByteArray pending;
        // After the last scan: 0 no frame in progress, -1 one has begun without a readable length,
        // otherwise its declared length.
        qint32 expected = 0;
        // After the last scan: how long to wait for more bytes before flushing (0: no limit).
        qint32 idle = 0;
        // After the last scan: the frame in progress has no length information of its own.
        bool flushOnMessage = false;
        std::optional<FrameNotice> notice;
        // Where the footer search of the frame at the start of pending resumes, and for which
        // format, so a frame trickling in is not searched again from its start.
        qint64 footerSearchFrom = 0;
        const HexFrameParser *footerSearchFormat = nullptr;
    };

    // The matcher's answer for the bytes from a scan position on: the parser whose format starts
    // a frame there, or none and, when the bytes could still become a frame, how long to wait.
    struct Match {
        const HexFrameParser *parser = nullptr;
        std::optional<int> idle;
    };
    using Matcher = std::function<Match(QByteArrayView)>;

    explicit HexFrameParser(HexFrameConfig config);

    QList<QByteArray> frames(const QByteArray &bytes) override;
    QList<DecodedRecord> decodeRecords(const QByteArray &frame) override;
    QList<QByteArray> flush() override;
    int idleTimeout() const override;
    bool flushOnMessage() const override;
    std::optional<FrameNotice> takeFrameNotice() override;
    FrameProgress frameProgress() const override;
    void reset() override;

    const HexFrameConfig &config() const { return m_config; }
    qsizetype pendingSize() const { return m_buffer.pending.size(); }

    // Total length of the frame that starts the bytes, -1 when it cannot be read yet: the fixed
    // length, else the length field plus the layout's base, else up to the first footer after the
    // header.
    int declaredLength(QByteArrayView bytes) const;
    // Whether a frame of n bytes fits the maximum and holds header, length field, command bytes,
    // checksum and footer.
    bool validLength(qint64 length) const;
    // The idle time, else 1000 ms for a format with a length field, else 0.
    int incompleteTimeout() const;
    // Checks the end of a whole frame: NoIssue, LengthIssue (too short), FooterIssue,
    // ChecksumStartIssue or ChecksumIssue. expected, when given, receives the checksum bytes the
    // frame should carry.
    Issue trailerIssue(QByteArrayView frame, QByteArray *expected = nullptr) const;
    // Explains one sample frame in the order header, command bytes, length, footer, checksum.
    // computedChecksum is cleared first and, once the checksum is reached, gets the bytes it
    // should carry.
    Issue sampleIssue(const QByteArray &sample, QByteArray *computedChecksum = nullptr) const;

    // Cuts the complete frames out of buffer.pending with the formats that matcher picks; with
    // flush set, gives up on what cannot complete (notice kind GivenUp) and leaves pending empty.
    static QList<QByteArray> scan(Buffer &buffer, const Matcher &matcher, bool flush);

    // Decodes the configured fields of the frame; no message when none fits in its payload.
    Message decodeFields(QByteArrayView frame) const;

private:
    int declaredLength(QByteArrayView bytes, qint64 footerSearchFrom) const;
    // A frame that ends only at its footer may trickle in a byte per call. While the new bytes
    // complete no footer and keep the frame within the maximum, a scan would find the same frame
    // start and the same waiting state, so they are appended and only the footer search moves on
    // (true). Otherwise pending is left as it was (false). Call only while the last scan left this
    // parser waiting for the footer of the frame at the start of pending.
    bool appendAwaitingFooter(const QByteArray &bytes);
    QList<QByteArray> appendAndScan(const QByteArray &bytes);
    bool hasLengthInformation() const;

    HexFrameConfig m_config;
    HexFrameLayout m_layout;
    Matcher m_matcher;
    // Frames end only at the footer: no fixed length, no length field.
    bool m_footerDelimited = false;
    // No two fields share a name, so decodeFields appends without searching the message.
    bool m_distinctFieldNames = false;
    // Each field's "type" read once, not compared as text on every frame.
    QList<HexFieldKind> m_fieldKinds;
    Buffer m_buffer;
};

// Splits raw received bytes into frames from a header to a tail (HEX byte bindings). With both
// set, bytes wait in pending (at most maxLength between calls), longer frames are dropped.
class RawFrameBuffer {
public:
    RawFrameBuffer(QByteArray header, QByteArray tail, qint32 maxLength);

    // The frames completed by this chunk, in order: without a header the chunk itself; with a
    // header only, the chunk when it contains the header; with both, frames header to tail.
    QList<QByteArray> feed(const QByteArray &bytes);

    const QByteArray &header() const { return m_header; }
    const QByteArray &tail() const { return m_tail; }
    qint32 maxLength() const { return m_maxLength; }
    const QByteArray &pending() const { return m_pending; }

private:
    QByteArray m_header;
    QByteArray m_tail;
    qint32 m_maxLength = 0;
    QByteArray m_pending;
    qsizetype m_tailSearchFrom = 0; // no tail starts before this offset of pending
};

// One template of a receive group: its id, name, format and the field names that records also
// carry bare.
struct HexFrameVariant {
    QString id;
    QString name;
    HexFrameConfig config;
    QSet<QString> plainKeys;
};

// Reads and checks a "hex_group" configuration ({"templates": [...]}, in priority order). On
// failure no value and one message in error; on success error is untouched.
std::optional<QList<HexFrameVariant>> hexFrameVariants(const QJsonObject &json, QString *error = nullptr);

// The parser of the mode "hex_group": frames each received frame with the first template whose
// header and command bytes it carries and decodes its fields under "<encoded id>.<field>" keys,
// plus the bare name when that is unique in the group.
class HexFrameGroupParser final : public Parser {
public:
    explicit HexFrameGroupParser(QList<HexFrameVariant> variants);
    ~HexFrameGroupParser() override;

    QList<QByteArray> frames(const QByteArray &bytes) override;
    QList<DecodedRecord> decodeRecords(const QByteArray &frame) override;
    QList<QByteArray> flush() override;
    int idleTimeout() const override;
    bool flushOnMessage() const override;
    std::optional<FrameNotice> takeFrameNotice() override;
    FrameProgress frameProgress() const override;
    void reset() override;

    qsizetype pendingSize() const { return m_buffer.pending.size(); }

private:
    struct Reader {
        std::unique_ptr<HexFrameParser> parser;
        QString keyPrefix;
        QSet<QString> plainKeys;
    };

    HexFrameParser::Match match(QByteArrayView bytes) const;

    std::vector<Reader> m_readers;
    HexFrameParser::Matcher m_matcher;
    HexFrameParser::Buffer m_buffer;
};

} // namespace tmsl
