#pragma once

#include "core/protocol/parser.h"
#include "core/text/text_codec.h"

#include <QStringList>

namespace tmsl {

// The line options of the parse mode "line", as createParser reads and checks them.
struct LineFrameConfig {
    QString separator = QStringLiteral(",");
    QString terminator = QStringLiteral("\n");
    QString kvSeparator = QStringLiteral("=");
    QString encoding = QStringLiteral("utf-8"); // lower case
};

namespace LineOptions {
// "=" and ":".
const QStringList &kvSeparators();
// "utf-8", "gbk" and "ascii".
const QStringList &encodings();
} // namespace LineOptions

// The parser of the mode "line": cuts the stream at the terminator, recognises JSON objects and
// arrays (also over several lines) and decodes each line as an NMEA sentence, key-value pairs,
// CSV columns ("ch0", "ch1", ...) or JSON members. Bad input yields no record. A partial line is
// never handed out; without a complete line the buffer holds at most maximumHeld bytes plus one
// chunk, beyond that bytes are discarded up to the next terminator.
class LineParser final : public Parser {
public:
    explicit LineParser(LineFrameConfig config, qsizetype maximumHeld = 65536);

    QList<DecodedRecord> decodeRecords(const QByteArray &chunk) override;
    void reset() override;

    const LineFrameConfig &config() const { return m_config; }
    // Bytes held for the next call.
    qsizetype bufferedSize() const { return m_buffer.size(); }

    // One trimmed line (with its raw bytes, terminator excluded) as a message, possibly empty.
    Message parseRecord(QStringView text, QByteArrayView lineBytes) const;

    // A field value: a base-10 64-bit integer, else a double (C locale), else the text.
    static QVariant autoNumber(QStringView text);

    static QString decode(QByteArrayView bytes, QStringView encoding) { return decodeText(bytes, encoding); }

private:
    // Where the scan of the head of the buffer stopped, so the next chunk resumes there.
    struct Scan {
        qsizetype searched = 0;   // bytes after the head known to hold no terminator start
        qsizetype jsonOffset = 0; // bytes of a JSON value already scanned
        int depth = 0;
        bool inString = false;
        bool escaped = false;
        bool jsonComplete = false; // scanned to its end, waiting to see what follows
    };

    static constexpr qsizetype kSharedKeys = 64;
    QString sharedKey(qsizetype field, QStringView key) const;
    static QString columnKey(qsizetype column);

    enum class JsonScan { Invalid, Incomplete, Complete };
    JsonScan scanJson(QByteArrayView head);
    void appendJsonRecord(QList<DecodedRecord> &records, QByteArrayView json) const;

    LineFrameConfig m_config;
    QByteArray m_terminator;
    bool m_terminatorSplitsOnBlank = false;
    qsizetype m_maximumHeld;
    QByteArray m_buffer;
    bool m_discarding = false;
    Scan m_scan;
    mutable QStringList m_lastKeys; // keys of the last key-value record, to share their text
};

} // namespace tmsl
