#pragma once

#include "core/protocol/parser.h"
#include "core/text/text_codec.h"

#include <QStringList>
#include <QVarLengthArray>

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
    // The same for text that is ASCII (every byte below 0x80), read from the bytes themselves.
    static QVariant autoNumber(QLatin1StringView asciiText);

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
    // shared tells whether the key is the one kept from the last line.
    QString sharedKey(qsizetype field, QLatin1StringView key, bool *shared) const;
    void keepKey(qsizetype field, const QString &key) const;
    // Whether the kept key of field differs from all kept keys before it.
    bool sharedKeyIsDistinct(qsizetype field) const;
    // parseRecord for a line of ASCII bytes, which every encoding decodes to the same characters.
    // Fills message, which is empty, where the caller keeps it.
    void parseAsciiRecord(QLatin1StringView text, Message &message) const;
    // Its fields when both separators are single bytes that a line search finds.
    void parseByteFields(QLatin1StringView text, Message &message) const;
    // The same for a line of columns, read in one pass with each number read where it is found;
    // false, with message left to be cleared, when the line turns out to hold a key-value
    // separator.
    bool parseColumns(QLatin1StringView text, Message &message) const;
    QVariant sharedValue(qsizetype field, QLatin1StringView text) const;
    // sharedValue of a text that is no plain number.
    QVariant sharedOtherValue(qsizetype field, QLatin1StringView text) const;
    // Its shared value when the field held the same text last time, else nullptr.
    const QVariant *keptValue(qsizetype field, QLatin1StringView text) const;
    // autoNumber of an ASCII text that PlainNumber::number does not read.
    static QVariant otherAutoNumber(QLatin1StringView asciiText);
    // Its value read afresh, kept for the next line; text is no plain number.
    QVariant keepValue(qsizetype field, QLatin1StringView text) const;
    // Appends key with sharedValue(field, text), a number made in its place; key is new.
    void appendValue(Message &message, const QString &key, qsizetype field, QLatin1StringView text) const;
    // appendValue of a text that is no plain number.
    void appendOtherValue(Message &message, const QString &key, qsizetype field, QLatin1StringView text) const;
    // appendValue for the column's key; mayBeNumber false when text is known to be no plain number.
    void appendColumnText(Message &message, qsizetype column, QLatin1StringView text, bool mayBeNumber) const;
    static QString columnKey(qsizetype column);
    // The shared names of the first kSharedKeys columns.
    static const QStringList &columnKeys();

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
    mutable qsizetype m_distinctKeys = 0; // how many of the first m_lastKeys are known distinct
    // The keys of the last key-value line cut by bytes, when they were distinct and are the first
    // m_lastKeys: their bytes one after the other and where each ends. A line with the same key
    // bytes at every place takes those keys as they are, without a look at each of them.
    mutable QByteArray m_runKeyBytes;
    mutable QVarLengthArray<qsizetype, 16> m_runKeyEnds;
    // Separators as bytes when they are ASCII, so ASCII lines are cut without decoding them.
    QByteArray m_asciiSeparator;
    QByteArray m_asciiKvSeparator;
    bool m_asciiSeparators = false;
    bool m_kvByteInLine = false; // a one-byte key-value separator that a line search finds
    bool m_byteFields = false;   // ... and a one-byte separator
    // ... neither of which is a blank or a byte of a number, so parseColumns may read the line.
    bool m_columnScan = false;
    mutable bool m_lastLineKeyValue = false; // columns are then not tried first
    mutable qsizetype m_lastColumns = 0;
    const QStringList *m_columnKeys = &columnKeys(); // taken once, not at every line
    // The last field values that were not plain numbers (texts above all), by field, to share them.
    struct SharedValue {
        QString text;
        QVariant value;
        int repeats = 0; // lines after the first that took it, counted up to kRepeatsBeforeStored
    };
    // A text value that many lines in a row took moves to the process-wide store of texts.
    static constexpr int kRepeatsBeforeStored = 32;
    // Moves a repeated text value to that store, so records copy and free it without a count.
    void storeKeptText(SharedValue &kept, QLatin1StringView text) const;
    // Never shared, so reaching a place needs none of QList's checks for a copy to make first.
    mutable QVarLengthArray<SharedValue, 8> m_lastValues;
    qsizetype m_lastRecordCount = 0; // records of the last call, to size the next list
};

} // namespace tmsl
