#include "core/pointmap/xlsx_reader.h"

#include "core/text/translation.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QStringDecoder>
#include <QVarLengthArray>
#include <QtEndian>

#include <array>
#include <cstring>
#include <string_view>

namespace tmsl::XlsxReader {

namespace {

constexpr qsizetype kMaxFileSize = 134217728;
constexpr qsizetype kEndRecordSize = 22;
constexpr qsizetype kEndRecordSearch = 65557;
constexpr qint64 kExtractBudget = 67108864;
constexpr qint64 kItemBudget = 2097152;
constexpr qint64 kMaxRow = 1048576;
constexpr qint64 kMaxColumn = 16384;

constexpr quint32 kEndRecordSignature = 0x06054b50;
constexpr quint32 kCentralSignature = 0x02014b50;
constexpr quint32 kLocalSignature = 0x04034b50;
constexpr qsizetype kCentralRecordSize = 46;
constexpr qsizetype kLocalHeaderSize = 30;
// Bits 1 and 2 (DEFLATE options), 3 (sizes in a data descriptor) and 11 (UTF-8 names); every
// other bit, encryption above all, refuses the entry.
constexpr quint16 kAllowedFlags = 0x080E;
constexpr quint16 kDataDescriptorFlag = 0x0008;

quint16 le16(const uchar *at)
{
    return quint16(at[0] | at[1] << 8);
}

quint32 le32(const uchar *at)
{
    return quint32(at[0]) | quint32(at[1]) << 8 | quint32(at[2]) << 16 | quint32(at[3]) << 24;
}

// ---- CRC-32 (ISO 3309, as ZIP uses it) -------------------------------------------------------

constexpr std::array<quint32, 256> makeCrcTable()
{
    std::array<quint32, 256> table{};
    for (quint32 n = 0; n < 256; ++n) {
        quint32 c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

constexpr std::array<quint32, 256> kCrcTable = makeCrcTable();

quint32 crc32(const uchar *data, qsizetype size)
{
    quint32 crc = 0xFFFFFFFFu;
    for (qsizetype i = 0; i < size; ++i)
        crc = kCrcTable[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

// ---- DEFLATE ---------------------------------------------------------------------------------

// The compressed input, least significant bit first. Up to 63 bits are buffered; bytes past the
// end read as zeros so decoding never touches memory outside the input, and ok drops once the
// consumed position is certainly past the end (which also bounds every decoding loop).
struct Bits {
    const uchar *data = nullptr;
    qsizetype size = 0;
    qsizetype next = 0; // next byte to load into the buffer
    quint64 buffer = 0;
    int count = 0;      // valid bits in the buffer
    bool ok = true;

    // Tops the buffer up to at least 56 bits.
    void refill()
    {
        if (next + 8 <= size) {
            // Bits above count may hold part of the byte at next; it is loaded again at the same
            // place by the next refill, so OR-ing it in twice is harmless.
            buffer |= qFromLittleEndian<quint64>(data + next) << count;
            next += (63 - count) >> 3;
            count |= 56;
            return;
        }
        while (count <= 55) {
            if (next >= size + 8) {
                // At least 9 bytes loaded past the end with at most 55 unread: overrun for sure.
                ok = false;
                buffer &= (quint64(1) << count) - 1;
                count = 56;
                return;
            }
            const quint64 byte = next < size ? data[next] : 0;
            buffer = (buffer & ((quint64(1) << count) - 1)) | byte << count;
            ++next;
            count += 8;
        }
    }
    quint32 peek(int n) const { return quint32(buffer & ((quint64(1) << n) - 1)); }
    void drop(int n)
    {
        buffer >>= n;
        count -= n;
    }
    quint32 take(int n)
    {
        const quint32 value = peek(n);
        drop(n);
        return value;
    }
    // Bits consumed from the start of the input.
    qint64 position() const { return qint64(next) * 8 - count; }
};

constexpr int kFastBits = 10;
constexpr int kMaxCodeLength = 15;

enum class CodeKind { CodeLengths, LiteralLength, Distance };

// A canonical Huffman code: codes up to kFastBits long are found with one look-up; longer ones,
// and the gaps of the two allowed incomplete codes, are walked length by length.
struct Huffman {
    std::array<quint16, kMaxCodeLength + 1> count{};
    std::array<quint16, 288> symbols{};
    std::array<quint16, 1 << kFastBits> fast{}; // symbol << 4 | length; 0 = walk

    // Fails on an over-subscribed code and on an incomplete one, except a single code of length 1
    // (literal/length and distance) and one distance length of zero (a block without distances).
    bool build(const quint8 *lengths, int n, CodeKind kind)
    {
        count.fill(0);
        for (int s = 0; s < n; ++s)
            ++count[lengths[s]];
        const int used = n - count[0];
        count[0] = 0;
        int left = 1;
        for (int len = 1; len <= kMaxCodeLength; ++len) {
            left <<= 1;
            left -= count[len];
            if (left < 0)
                return false;
        }
        if (left > 0) {
            const bool singleShortCode = kind != CodeKind::CodeLengths && used == 1 && count[1] == 1;
            const bool noDistances = kind == CodeKind::Distance && n == 1 && used == 0;
            if (!singleShortCode && !noDistances)
                return false;
        }
        std::array<quint16, kMaxCodeLength + 2> offset{};
        for (int len = 1; len <= kMaxCodeLength; ++len)
            offset[len + 1] = quint16(offset[len] + count[len]);
        for (int s = 0; s < n; ++s) {
            if (lengths[s])
                symbols[offset[lengths[s]]++] = quint16(s);
        }
        fast.fill(0);
        quint32 code = 0;
        int index = 0;
        for (int len = 1; len <= kMaxCodeLength; ++len) {
            for (int k = 0; k < count[len]; ++k, ++code, ++index) {
                if (len > kFastBits)
                    continue;
                quint32 reversed = 0;
                for (int b = 0; b < len; ++b)
                    reversed |= ((code >> b) & 1) << (len - 1 - b);
                const quint16 entry = quint16(symbols[index] << 4 | len);
                for (quint32 slot = reversed; slot < (1u << kFastBits); slot += 1u << len)
                    fast[slot] = entry;
            }
            code <<= 1;
        }
        return true;
    }

    // The next symbol, or -1 for a bit pattern that has no code. Needs 15 buffered bits.
    int decode(Bits &bits) const
    {
        const quint16 entry = fast[bits.peek(kFastBits)];
        if (entry) {
            bits.drop(entry & 15);
            return entry >> 4;
        }
        const quint32 window = bits.peek(kMaxCodeLength);
        int code = 0;
        int first = 0;
        int index = 0;
        for (int len = 1; len <= kMaxCodeLength; ++len) {
            code |= int((window >> (len - 1)) & 1);
            const int n = count[len];
            if (code - first < n) {
                bits.drop(len);
                return symbols[index + code - first];
            }
            index += n;
            first = (first + n) << 1;
            code <<= 1;
        }
        return -1;
    }
};

constexpr std::array<quint16, 29> kLengthBase = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                                 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<quint8, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<quint16, 30> kDistanceBase = {1,    2,    3,    4,    5,    7,     9,     13,    17,  25,
                                                   33,   49,   65,   97,   129,  193,   257,   385,   513, 769,
                                                   1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<quint8, 30> kDistanceExtra = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                   6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

struct FixedCodes {
    Huffman literals;
    Huffman distances;
    FixedCodes()
    {
        std::array<quint8, 288> lengths{};
        for (int s = 0; s < 288; ++s)
            lengths[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
        literals.build(lengths.data(), 288, CodeKind::LiteralLength);
        std::array<quint8, 32> distanceLengths{};
        distanceLengths.fill(5);
        distances.build(distanceLengths.data(), 32, CodeKind::Distance);
    }
};

const FixedCodes &fixedCodes()
{
    static const FixedCodes codes;
    return codes;
}

// The output of one inflate run: a buffer sized once to the declared size, never grown.
struct Output {
    uchar *data = nullptr;
    qsizetype size = 0;
    qsizetype limit = 0;
};

bool inflateCodes(Bits &bits, Output &out, const Huffman &literals, const Huffman &distances)
{
    uchar *const data = out.data;
    qsizetype size = out.size;
    const qsizetype limit = out.limit;
    for (;;) {
        bits.refill();
        if (!bits.ok)
            return false;
        const int symbol = literals.decode(bits);
        if (symbol < 256) {
            if (symbol < 0 || size == limit)
                return false;
            data[size++] = uchar(symbol);
            continue;
        }
        if (symbol == 256) {
            out.size = size;
            return true;
        }
        const int lengthCode = symbol - 257;
        if (lengthCode >= 29) // symbols 286 and 287
            return false;
        const qsizetype length = kLengthBase[lengthCode] + bits.take(kLengthExtra[lengthCode]);
        const int distanceCode = distances.decode(bits);
        if (distanceCode < 0 || distanceCode >= 30)
            return false;
        const qsizetype distance = kDistanceBase[distanceCode] + bits.take(kDistanceExtra[distanceCode]);
        if (distance > size || length > limit - size)
            return false;
        uchar *to = data + size;
        const uchar *from = to - distance;
        if (distance >= 8 && length + 8 <= limit - size) {
            // Whole words, each read from output already written; the few bytes past the match
            // stay inside the buffer and are overwritten by what follows.
            uchar *const end = to + length;
            do {
                std::memcpy(to, from, 8);
                to += 8;
                from += 8;
            } while (to < end);
        } else if (distance >= length) {
            std::memcpy(to, from, size_t(length));
        } else if (distance == 1) {
            std::memset(to, *from, size_t(length));
        } else {
            for (qsizetype i = 0; i < length; ++i)
                to[i] = from[i];
        }
        size += length;
    }
}

bool inflateStored(Bits &bits, Output &out)
{
    bits.drop(bits.count & 7);
    bits.refill();
    const quint32 length = bits.take(16);
    const quint32 complement = bits.take(16);
    if (!bits.ok || length != (~complement & 0xFFFF))
        return false;
    const qint64 position = bits.position();
    if (position > qint64(bits.size) * 8)
        return false;
    const qsizetype start = qsizetype(position / 8);
    if (qsizetype(length) > bits.size - start || qsizetype(length) > out.limit - out.size)
        return false;
    if (length)
        std::memcpy(out.data + out.size, bits.data + start, length);
    out.size += length;
    bits.next = start + length;
    bits.buffer = 0;
    bits.count = 0;
    return true;
}

bool inflateDynamic(Bits &bits, Output &out)
{
    bits.refill();
    const int literalCount = int(bits.take(5)) + 257;
    const int distanceCount = int(bits.take(5)) + 1;
    const int codeLengthCount = int(bits.take(4)) + 4;
    if (literalCount > 286)
        return false;
    static constexpr std::array<quint8, 19> kOrder = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    std::array<quint8, 19> codeLengthLengths{};
    for (int i = 0; i < codeLengthCount; ++i) {
        bits.refill();
        codeLengthLengths[kOrder[i]] = quint8(bits.take(3));
    }
    if (!bits.ok)
        return false;
    Huffman codeLengths;
    if (!codeLengths.build(codeLengthLengths.data(), 19, CodeKind::CodeLengths))
        return false;

    std::array<quint8, 286 + 32> lengths{};
    const int total = literalCount + distanceCount;
    int index = 0;
    while (index < total) {
        bits.refill();
        if (!bits.ok)
            return false;
        const int symbol = codeLengths.decode(bits);
        if (symbol < 0)
            return false;
        if (symbol < 16) {
            lengths[index++] = quint8(symbol);
            continue;
        }
        quint8 value = 0;
        int repeat = 0;
        if (symbol == 16) {
            if (index == 0)
                return false;
            value = lengths[index - 1];
            repeat = 3 + int(bits.take(2));
        } else if (symbol == 17) {
            repeat = 3 + int(bits.take(3));
        } else {
            repeat = 11 + int(bits.take(7));
        }
        if (repeat > total - index)
            return false;
        std::fill_n(lengths.begin() + index, repeat, value);
        index += repeat;
    }
    if (lengths[256] == 0)
        return false;
    Huffman literals;
    Huffman distances;
    if (!literals.build(lengths.data(), literalCount, CodeKind::LiteralLength)
        || !distances.build(lengths.data() + literalCount, distanceCount, CodeKind::Distance))
        return false;
    return inflateCodes(bits, out, literals, distances);
}

// ---- ZIP container ---------------------------------------------------------------------------

// One open ZIP container over bytes the caller keeps alive; alive for one parse.
class Archive {
public:
    // Finds and checks the end record and the whole central directory.
    bool open(const QByteArray &bytes)
    {
        m_data = reinterpret_cast<const uchar *>(bytes.constData());
        m_size = bytes.size();
        if (m_size == 0 || m_size > kMaxFileSize || m_size < kEndRecordSize)
            return false;
        qsizetype end = -1;
        const qsizetype lowest = qMax<qsizetype>(0, m_size - kEndRecordSearch);
        for (qsizetype p = m_size - kEndRecordSize; p >= lowest; --p) {
            if (le32(m_data + p) == kEndRecordSignature && p + kEndRecordSize + le16(m_data + p + 20) == m_size) {
                end = p;
                break;
            }
        }
        if (end < 0)
            return false;
        const uchar *record = m_data + end;
        const quint16 entryCount = le16(record + 10);
        if (le32(record + 4) != 0 || le16(record + 8) != entryCount
            || quint64(le32(record + 16)) + le32(record + 12) != quint64(end))
            return false;
        m_directoryStart = qsizetype(le32(record + 16));
        m_entries.reserve(entryCount);
        qsizetype q = m_directoryStart;
        for (int i = 0; i < entryCount; ++i) {
            if (end - q < kCentralRecordSize)
                return false;
            const uchar *central = m_data + q;
            if (le32(central) != kCentralSignature || le16(central + 34) != 0)
                return false;
            const qsizetype nameLength = le16(central + 28);
            const qsizetype recordEnd = q + kCentralRecordSize + nameLength + le16(central + 30) + le16(central + 32);
            if (recordEnd > end)
                return false;
            const QByteArray name(reinterpret_cast<const char *>(central + kCentralRecordSize), nameLength);
            if (m_entries.contains(name))
                return false;
            m_entries.insert(name, q);
            q = recordEnd;
        }
        return q == end;
    }

    bool contains(const QByteArray &name) const { return m_entries.contains(name); }

    // The entry's bytes, checked against the central record, its CRC and the extraction budget;
    // nothing on any refusal, which leaves the budget as it was.
    std::optional<QByteArray> read(const QByteArray &name)
    {
        const auto found = m_entries.constFind(name);
        if (found == m_entries.constEnd())
            return std::nullopt;
        const uchar *central = m_data + *found;
        const quint16 flags = le16(central + 8);
        const quint16 method = le16(central + 10);
        const quint32 crc = le32(central + 16);
        const quint32 compressedSize = le32(central + 20);
        const quint32 size = le32(central + 24);
        const qsizetype header = le32(central + 42);
        const qsizetype directory = m_directoryStart;
        if (header > directory || directory - header < kLocalHeaderSize || qint64(size) > m_budget
            || (flags & ~kAllowedFlags) != 0)
            return std::nullopt;
        const uchar *local = m_data + header;
        if (le32(local) != kLocalSignature || le16(local + 6) != flags || le16(local + 8) != method)
            return std::nullopt;
        const qsizetype localNameLength = le16(local + 26);
        const qsizetype start = header + kLocalHeaderSize + localNameLength + le16(local + 28);
        if (start > directory || qsizetype(compressedSize) > directory - start)
            return std::nullopt;
        if (localNameLength != name.size()
            || std::memcmp(local + kLocalHeaderSize, name.constData(), size_t(localNameLength)) != 0)
            return std::nullopt;
        if (!(flags & kDataDescriptorFlag)
            && (le32(local + 14) != crc || le32(local + 18) != compressedSize || le32(local + 22) != size))
            return std::nullopt;

        std::optional<QByteArray> bytes;
        const QByteArrayView compressed(m_data + start, qsizetype(compressedSize));
        if (method == 0 && compressedSize == size)
            bytes = compressed.toByteArray();
        else if (method == 8)
            bytes = detail::inflate(compressed, qsizetype(size));
        if (!bytes
            || crc32(reinterpret_cast<const uchar *>(bytes->constData()), bytes->size()) != crc)
            return std::nullopt;
        m_budget -= size;
        return bytes;
    }

private:
    const uchar *m_data = nullptr;
    qsizetype m_size = 0;
    QHash<QByteArray, qsizetype> m_entries;
    qsizetype m_directoryStart = 0;
    qint64 m_budget = kExtractBudget;
};

// ---- XML -------------------------------------------------------------------------------------

constexpr int kMaxDepth = 256;
constexpr int kMaxAttributes = 128;

// XML name characters, loosely: ASCII letters, digits, '_', ':', '-', '.' and every byte of a
// multi-byte UTF-8 character.
constexpr std::array<bool, 256> makeNameTable()
{
    std::array<bool, 256> table{};
    for (int c = 0; c < 256; ++c)
        table[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == ':'
                   || c == '-' || c == '.' || c >= 0x80;
    return table;
}

constexpr std::array<bool, 256> kNameChar = makeNameTable();

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n';
}

bool isXmlChar(quint32 c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
           || (c >= 0x10000 && c <= 0x10FFFF);
}

void appendUtf8(QByteArray &out, quint32 c)
{
    if (c < 0x80) {
        out.append(char(c));
    } else if (c < 0x800) {
        out.append(char(0xC0 | c >> 6)).append(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.append(char(0xE0 | c >> 12)).append(char(0x80 | ((c >> 6) & 0x3F))).append(char(0x80 | (c & 0x3F)));
    } else {
        out.append(char(0xF0 | c >> 18))
            .append(char(0x80 | ((c >> 12) & 0x3F)))
            .append(char(0x80 | ((c >> 6) & 0x3F)))
            .append(char(0x80 | (c & 0x3F)));
    }
}

// Resolves the references of raw text into out (UTF-8); with attribute set, white space becomes
// blanks as XML asks of attribute values. Only the predefined entities and character references
// exist, because documents with a DTD are refused. out may be null to only check.
bool decodeReferences(QByteArrayView raw, bool attribute, QByteArray *out)
{
    for (qsizetype i = 0; i < raw.size();) {
        const char c = raw[i];
        if (c != '&') {
            if (out)
                out->append(attribute && isSpace(c) ? ' ' : c);
            ++i;
            continue;
        }
        const qsizetype end = raw.indexOf(';', i + 1);
        if (end < 0 || end - i > 12)
            return false;
        const QByteArrayView name = raw.sliced(i + 1, end - i - 1);
        quint32 code = 0;
        if (name == "lt") {
            code = '<';
        } else if (name == "gt") {
            code = '>';
        } else if (name == "amp") {
            code = '&';
        } else if (name == "apos") {
            code = '\'';
        } else if (name == "quot") {
            code = '"';
        } else if (name.size() >= 2 && name[0] == '#') {
            const bool hex = name[1] == 'x';
            const QByteArrayView digits = name.sliced(hex ? 2 : 1);
            if (digits.isEmpty())
                return false;
            for (const char d : digits) {
                int value = -1;
                if (d >= '0' && d <= '9')
                    value = d - '0';
                else if (hex && d >= 'a' && d <= 'f')
                    value = d - 'a' + 10;
                else if (hex && d >= 'A' && d <= 'F')
                    value = d - 'A' + 10;
                if (value < 0)
                    return false;
                code = code * (hex ? 16 : 10) + quint32(value);
                if (code > 0x10FFFF)
                    return false;
            }
            if (!isXmlChar(code))
                return false;
        } else {
            return false;
        }
        if (out)
            appendUtf8(*out, code);
        i = end + 1;
    }
    return true;
}

// A small pull reader for package parts: elements, attributes, text, CDATA, comments and
// processing instructions in UTF-8 (or UTF-16 with a byte-order mark, or an encoding Qt knows by
// its declared name). A DTD is refused: no part has one, and without it no entity can expand.
// Nesting is bounded, so hostile depth costs neither stack nor unbounded memory.
// The reader is positioned on a start tag (atStart) or just after an end tag.
class XmlReader {
public:
    explicit XmlReader(QByteArray bytes) : m_bytes(std::move(bytes)) { m_error = !prepare(); }

    // To the root element's start tag: false for a malformed prolog or a document without root.
    bool toRoot()
    {
        if (m_error)
            return false;
        if (m_text.starts_with("<?xml") && m_text.size() > 5 && isSpace(m_text[5])) {
            const size_t end = m_text.find("?>");
            if (end == std::string_view::npos)
                return fail();
            m_pos = qsizetype(end + 2);
        }
        return next(nullptr) == Token::Start;
    }

    // The next child start tag of the current element; false at the element's end or on an error.
    bool nextChild() { return next(nullptr) == Token::Start; }

    // From a start tag past its end tag.
    bool skipElement()
    {
        const qsizetype depth = m_open.size();
        for (;;) {
            const Token token = next(nullptr);
            if (token == Token::Error)
                return false;
            if (token == Token::End && m_open.size() < depth)
                return true;
        }
    }

    // From a start tag past its end tag, appending its text; a child element is an error.
    bool readText(QString &text)
    {
        const Token token = next(&text);
        if (token == Token::End)
            return true;
        if (token != Token::Error)
            fail();
        return false;
    }

    // After the root element: only comments, processing instructions and white space may follow.
    bool finish()
    {
        const Token token = next(nullptr);
        if (token == Token::EndOfDocument)
            return true;
        if (token != Token::Error)
            fail();
        return false;
    }

    bool hasError() const { return m_error; }
    bool atStart() const { return m_atStart; }

    // Local name of the current start tag (namespace prefixes do not matter).
    QByteArrayView name() const
    {
        const qsizetype colon = m_name.indexOf(':');
        return colon < 0 ? m_name : m_name.sliced(colon + 1);
    }

    // An attribute of the current start tag by its name as written: decoded into storage when it
    // holds references or white space, else a view of the document. Null when absent.
    std::optional<QByteArrayView> attributeBytes(QByteArrayView qualifiedName, QByteArray &storage) const
    {
        for (const Attribute &attribute : m_attributes) {
            if (attribute.name == qualifiedName)
                return valueOf(attribute, storage);
        }
        return std::nullopt;
    }

    QString attribute(QByteArrayView qualifiedName) const
    {
        QByteArray storage;
        return QString::fromUtf8(attributeBytes(qualifiedName, storage).value_or(QByteArrayView()));
    }

    // The last attribute whose local name is localName; namespace declarations do not count.
    std::optional<QString> lastAttributeByLocalName(QByteArrayView localName) const
    {
        std::optional<QString> found;
        for (const Attribute &attribute : m_attributes) {
            const QByteArrayView name = attribute.name;
            if (name == "xmlns" || name.startsWith("xmlns:"))
                continue;
            const qsizetype colon = name.indexOf(':');
            if ((colon < 0 ? name : name.sliced(colon + 1)) == localName) {
                QByteArray storage;
                found = QString::fromUtf8(valueOf(attribute, storage));
            }
        }
        return found;
    }

private:
    enum class Token { Start, End, EndOfDocument, Error };
    struct Attribute {
        QByteArrayView name;
        QByteArrayView value; // raw
    };

    bool fail()
    {
        m_error = true;
        return false;
    }

    static QByteArrayView valueOf(const Attribute &attribute, QByteArray &storage)
    {
        const QByteArrayView raw = attribute.value;
        bool plain = true;
        for (const char c : raw) {
            if (c == '&' || c == '\t' || c == '\n') {
                plain = false;
                break;
            }
        }
        if (plain)
            return raw;
        storage.clear();
        decodeReferences(raw, true, &storage); // checked when the tag was read
        return storage;
    }

    // Brings the document to UTF-8, checks every character and normalises line ends, once.
    bool prepare()
    {
        const QByteArrayView head(m_bytes.constData(), qMin<qsizetype>(m_bytes.size(), 4));
        if (head.startsWith("\xEF\xBB\xBF")) {
            m_bytes.remove(0, 3);
        } else if (head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF")) {
            QStringDecoder decoder(head.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
            const QString text = decoder.decode(QByteArrayView(m_bytes).sliced(2));
            if (decoder.hasError())
                return false;
            m_bytes = text.toUtf8();
        } else if (m_bytes.startsWith("<?xml")) {
            // A declared encoding other than UTF-8 is decoded when Qt knows it.
            const qsizetype end = m_bytes.indexOf("?>");
            const QByteArrayView declaration(m_bytes.constData(), end < 0 ? 0 : end);
            const qsizetype at = declaration.indexOf("encoding");
            if (at >= 0) {
                qsizetype i = at + 8;
                while (i < declaration.size() && (isSpace(declaration[i]) || declaration[i] == '='))
                    ++i;
                if (i >= declaration.size() || (declaration[i] != '"' && declaration[i] != '\''))
                    return false;
                const qsizetype close = declaration.indexOf(declaration[i], i + 1);
                if (close < 0)
                    return false;
                const QByteArray encoding = declaration.sliced(i + 1, close - i - 1).toByteArray().toLower();
                if (encoding != "utf-8" && encoding != "utf8" && encoding != "us-ascii" && encoding != "ascii") {
                    if (encoding.startsWith("utf-16") || encoding.startsWith("utf-32"))
                        return false; // would need a byte-order mark
                    QStringDecoder decoder(encoding.constData());
                    if (!decoder.isValid())
                        return false;
                    const QString text = decoder.decode(m_bytes);
                    if (decoder.hasError())
                        return false;
                    m_bytes = text.toUtf8();
                }
            }
        }
        char *data = m_bytes.data();
        const qsizetype size = m_bytes.size();
        qsizetype out = 0;
        for (qsizetype i = 0; i < size;) {
            const uchar c = uchar(data[i]);
            if (c >= 0x20 && c < 0x80) {
                data[out++] = char(c);
                ++i;
                continue;
            }
            if (c == '\t' || c == '\n') {
                data[out++] = char(c);
                ++i;
                continue;
            }
            if (c == '\r') {
                data[out++] = '\n';
                ++i;
                if (i < size && data[i] == '\n')
                    ++i;
                continue;
            }
            int length = 0;
            if (c >= 0xC2 && c <= 0xDF)
                length = 2;
            else if (c >= 0xE0 && c <= 0xEF)
                length = 3;
            else if (c >= 0xF0 && c <= 0xF4)
                length = 4;
            if (length == 0 || size - i < length)
                return false;
            const uchar second = uchar(data[i + 1]);
            if ((c == 0xE0 && second < 0xA0) || (c == 0xED && second > 0x9F) || (c == 0xF0 && second < 0x90)
                || (c == 0xF4 && second > 0x8F))
                return false;
            for (int k = 1; k < length; ++k) {
                if ((uchar(data[i + k]) & 0xC0) != 0x80)
                    return false;
            }
            if (c == 0xEF && second == 0xBF && uchar(data[i + 2]) >= 0xBE) // U+FFFE, U+FFFF
                return false;
            for (int k = 0; k < length; ++k)
                data[out++] = data[i + k];
            i += length;
        }
        m_bytes.truncate(out);
        m_text = std::string_view(m_bytes.constData(), size_t(m_bytes.size()));
        return true;
    }

    QByteArrayView readName()
    {
        const qsizetype start = m_pos;
        while (m_pos < qsizetype(m_text.size()) && kNameChar[uchar(m_text[m_pos])])
            ++m_pos;
        const QByteArrayView name(m_text.data() + start, m_pos - start);
        if (!name.isEmpty() && ((name[0] >= '0' && name[0] <= '9') || name[0] == '-' || name[0] == '.'))
            return {};
        return name;
    }

    bool skipSpace()
    {
        const qsizetype start = m_pos;
        while (m_pos < qsizetype(m_text.size()) && isSpace(m_text[m_pos]))
            ++m_pos;
        return m_pos > start;
    }

    // After "<": the name, the attributes and "/>" or ">".
    bool readStartTag(bool &selfClosing)
    {
        m_name = readName();
        if (m_name.isEmpty())
            return false;
        m_attributes.clear();
        const qsizetype size = qsizetype(m_text.size());
        for (;;) {
            const bool spaced = skipSpace();
            if (m_pos >= size)
                return false;
            if (m_text[m_pos] == '>') {
                ++m_pos;
                selfClosing = false;
                return true;
            }
            if (m_text[m_pos] == '/') {
                if (m_pos + 1 >= size || m_text[m_pos + 1] != '>')
                    return false;
                m_pos += 2;
                selfClosing = true;
                return true;
            }
            const QByteArrayView name = readName();
            if (!spaced || name.isEmpty())
                return false;
            skipSpace();
            if (m_pos >= size || m_text[m_pos] != '=')
                return false;
            ++m_pos;
            skipSpace();
            if (m_pos >= size || (m_text[m_pos] != '"' && m_text[m_pos] != '\''))
                return false;
            const size_t close = m_text.find(m_text[m_pos], size_t(m_pos + 1));
            if (close == std::string_view::npos)
                return false;
            const QByteArrayView value(m_text.data() + m_pos + 1, qsizetype(close) - m_pos - 1);
            m_pos = qsizetype(close) + 1;
            if (value.contains('<') || (value.contains('&') && !decodeReferences(value, true, nullptr)))
                return false;
            if (m_attributes.size() >= kMaxAttributes)
                return false;
            for (const Attribute &other : m_attributes) {
                if (other.name == name)
                    return false;
            }
            m_attributes.append({name, value});
        }
    }

    bool appendText(QByteArrayView raw, QString *text)
    {
        if (!raw.contains('&')) {
            if (text && text->isEmpty())
                *text = QString::fromUtf8(raw); // the usual case, one allocation
            else if (text)
                text->append(QString::fromUtf8(raw));
            return true;
        }
        if (!text)
            return decodeReferences(raw, false, nullptr);
        QByteArray decoded;
        decoded.reserve(raw.size());
        if (!decodeReferences(raw, false, &decoded))
            return false;
        text->append(QString::fromUtf8(decoded));
        return true;
    }

    bool skipPast(std::string_view terminator)
    {
        const size_t end = m_text.find(terminator, size_t(m_pos));
        if (end == std::string_view::npos)
            return false;
        m_pos = qsizetype(end + terminator.size());
        return true;
    }

    Token error()
    {
        fail();
        m_atStart = false;
        return Token::Error;
    }

    Token next(QString *text)
    {
        m_atStart = false;
        if (m_error)
            return Token::Error;
        if (m_pendingEnd) {
            m_pendingEnd = false;
            m_open.removeLast();
            return Token::End;
        }
        const qsizetype size = qsizetype(m_text.size());
        for (;;) {
            if (m_pos >= size) {
                if (!m_open.isEmpty() || !m_rootSeen)
                    return error();
                return Token::EndOfDocument;
            }
            if (m_text[m_pos] != '<') {
                size_t end = m_text.find('<', size_t(m_pos));
                if (end == std::string_view::npos)
                    end = m_text.size();
                const QByteArrayView raw(m_text.data() + m_pos, qsizetype(end) - m_pos);
                m_pos = qsizetype(end);
                if (m_open.isEmpty()) {
                    for (const char c : raw) {
                        if (!isSpace(c))
                            return error();
                    }
                } else if (!appendText(raw, text)) {
                    return error();
                }
                continue;
            }
            const std::string_view rest = m_text.substr(size_t(m_pos));
            if (rest.starts_with("<!--")) {
                m_pos += 4;
                if (!skipPast("-->"))
                    return error();
                continue;
            }
            if (rest.starts_with("<?")) {
                m_pos += 2;
                const QByteArrayView target = readName();
                if (target.isEmpty() || target.compare("xml", Qt::CaseInsensitive) == 0 || !skipPast("?>"))
                    return error();
                continue;
            }
            if (rest.starts_with("<![CDATA[")) {
                m_pos += 9;
                const qsizetype start = m_pos;
                if (m_open.isEmpty() || !skipPast("]]>"))
                    return error();
                if (text)
                    text->append(QString::fromUtf8(m_text.data() + start, m_pos - 3 - start));
                continue;
            }
            if (rest.starts_with("<!")) // a DTD, or anything else of the kind
                return error();
            if (rest.starts_with("</")) {
                m_pos += 2;
                const QByteArrayView name = readName();
                skipSpace();
                if (m_open.isEmpty() || name != m_open.last() || m_pos >= size || m_text[m_pos] != '>')
                    return error();
                ++m_pos;
                m_open.removeLast();
                return Token::End;
            }
            ++m_pos;
            bool selfClosing = false;
            if ((m_open.isEmpty() && m_rootSeen) || m_open.size() >= kMaxDepth || !readStartTag(selfClosing))
                return error();
            m_open.append(m_name);
            m_rootSeen = true;
            m_pendingEnd = selfClosing;
            m_atStart = true;
            return Token::Start;
        }
    }

    QByteArray m_bytes;
    std::string_view m_text;
    qsizetype m_pos = 0;
    QVarLengthArray<QByteArrayView, 16> m_open;
    QByteArrayView m_name;
    QVarLengthArray<Attribute, 16> m_attributes;
    bool m_pendingEnd = false;
    bool m_rootSeen = false;
    bool m_atStart = false;
    bool m_error = false;
};

// ---- package parts ---------------------------------------------------------------------------

int codeOf(char c)
{
    return uchar(c);
}

int codeOf(QChar c)
{
    return c.unicode();
}

// ASCII digits only, at most max; anything else gives nothing.
template<typename Text>
std::optional<qint64> decimalNumber(const Text &text, qint64 max)
{
    if (text.isEmpty())
        return std::nullopt;
    qint64 value = 0;
    for (const auto c : text) {
        const int code = codeOf(c);
        if (code < '0' || code > '9')
            return std::nullopt;
        value = value * 10 + (code - '0');
        if (value > max)
            return std::nullopt;
    }
    return value;
}

// Reads the entry and hands every child of its root to handler, positioned on the child's start
// tag. The handler leaves the reader there (the child is then skipped) or past the child's end,
// and returns false to fail the part.
template<typename Handler>
bool readPart(Archive &archive, const QByteArray &entry, QByteArrayView root, Handler &&handler)
{
    std::optional<QByteArray> bytes = archive.read(entry);
    if (!bytes)
        return false;
    XmlReader xml(std::move(*bytes));
    bytes.reset();
    if (!xml.toRoot() || xml.name() != root)
        return false;
    while (xml.nextChild()) {
        if (!handler(xml))
            return false;
        if (xml.atStart() && !xml.skipElement())
            return false;
    }
    return !xml.hasError() && xml.finish();
}

// The text of an "si" or "is" element: its direct "t" children and the "t" of its runs, in order.
// Moves past the element's end.
bool richText(XmlReader &xml, QString &text)
{
    text.clear();
    while (xml.nextChild()) {
        if (xml.name() == "t") {
            if (!xml.readText(text))
                return false;
        } else if (xml.name() == "r") {
            while (xml.nextChild()) {
                if (!(xml.name() == "t" ? xml.readText(text) : xml.skipElement()))
                    return false;
            }
        } else if (!xml.skipElement()) {
            return false;
        }
    }
    return !xml.hasError();
}

// A cell reference such as "B7" to its column index; the row part is only checked.
std::optional<qsizetype> columnIndex(QByteArrayView reference)
{
    qsizetype i = 0;
    qint64 number = 0;
    for (; i < reference.size(); ++i) {
        const char c = reference[i];
        if (c < 'A' || c > 'Z')
            break;
        number = number * 26 + (c - 'A' + 1);
        if (number > kMaxColumn)
            return std::nullopt;
    }
    const std::optional<qint64> row = decimalNumber(reference.sliced(i), kMaxRow);
    if (i == 0 || !row || *row < 1)
        return std::nullopt;
    return qsizetype(number - 1);
}

enum class CellType { Other, SharedString, Boolean };

bool readCell(XmlReader &xml, const QStringList &shared, QStringList &row, qint64 &budget)
{
    QByteArray storage;
    qsizetype column = row.size();
    if (const auto reference = xml.attributeBytes("r", storage)) {
        const std::optional<qsizetype> index = columnIndex(*reference);
        if (!index)
            return false;
        column = *index;
    }
    // Cells without a reference follow the last one; they too stop at the last column.
    if (column >= kMaxColumn)
        return false;
    if (column >= row.size()) {
        const qint64 added = column - row.size() + 1;
        if (added > budget)
            return false;
        budget -= added;
        if (column >= row.capacity())
            row.reserve(qMax(column + 1, row.capacity() * 2));
        row.resize(column + 1);
    }
    const QByteArrayView typeText = xml.attributeBytes("t", storage).value_or(QByteArrayView());
    const CellType type = typeText == "s" ? CellType::SharedString
                          : typeText == "b" ? CellType::Boolean
                                            : CellType::Other;

    QString value;
    while (xml.nextChild()) {
        bool ok = true;
        if (xml.name() == "v") {
            value.clear();
            ok = xml.readText(value);
        } else if (xml.name() == "is") {
            ok = richText(xml, value);
        } else {
            ok = xml.skipElement();
        }
        if (!ok)
            return false;
    }
    if (xml.hasError())
        return false;
    if (type == CellType::SharedString && !value.isEmpty()) {
        const std::optional<qint64> index = decimalNumber(value, qint64(shared.size()) - 1);
        if (!index)
            return false;
        value = shared.at(*index);
    } else if (type == CellType::Boolean && !value.isEmpty()) {
        if (value == u"1" || value == u"true")
            value = QStringLiteral("TRUE");
        else if (value == u"0" || value == u"false")
            value = QStringLiteral("FALSE");
        else
            return false;
    }
    row[column] = std::move(value);
    return true;
}

// One "row" element into the sheet; rows come in strictly ascending order.
bool readRow(XmlReader &xml, const QStringList &shared, XlsxSheet &sheet, qint64 &budget)
{
    const qsizetype present = sheet.rows.size();
    qint64 number = present + 1;
    QByteArray storage;
    if (const auto text = xml.attributeBytes("r", storage))
        number = decimalNumber(*text, 2147483647).value_or(0);
    if (number <= present || number > kMaxRow || number - present > budget)
        return false;
    budget -= number - present;
    sheet.rows.resize(number);
    QStringList &row = sheet.rows.last();
    if (present > 0) // rows of a table tend to be as wide as the one before
        row.reserve(sheet.rows.at(present - 1).size());
    while (xml.nextChild()) {
        if (!(xml.name() == "c" ? readCell(xml, shared, row, budget) : xml.skipElement()))
            return false;
    }
    if (row.capacity() > row.size())
        row.squeeze(); // a million cells should not carry spare capacity
    return !xml.hasError();
}

// A relationship target as an entry name: "/" starts at the package root, anything else below "xl/".
QByteArray entryName(const QString &target)
{
    const QString path = target.startsWith(u'/') ? target.mid(1) : QStringLiteral("xl/") + target;
    return QDir::cleanPath(path).toUtf8();
}

struct SheetEntry {
    QString name;
    QByteArray entry;
};

std::nullopt_t fail(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return std::nullopt;
}

} // namespace

namespace detail {

std::optional<QByteArray> inflate(QByteArrayView compressed, qsizetype outputSize)
{
    if (outputSize < 0)
        return std::nullopt;
    QByteArray result(outputSize, Qt::Uninitialized);
    Output out{reinterpret_cast<uchar *>(result.data()), 0, outputSize};
    Bits bits;
    bits.data = reinterpret_cast<const uchar *>(compressed.data());
    bits.size = compressed.size();
    bool final = false;
    while (!final) {
        bits.refill();
        if (!bits.ok)
            return std::nullopt;
        final = bits.take(1);
        bool ok = false;
        switch (bits.take(2)) {
        case 0:
            ok = inflateStored(bits, out);
            break;
        case 1:
            ok = inflateCodes(bits, out, fixedCodes().literals, fixedCodes().distances);
            break;
        case 2:
            ok = inflateDynamic(bits, out);
            break;
        default:
            break;
        }
        if (!ok)
            return std::nullopt;
    }
    const qint64 used = bits.position();
    if (out.size != outputSize || used > qint64(bits.size) * 8 || (used + 7) / 8 != bits.size)
        return std::nullopt;
    return result;
}

} // namespace detail

std::optional<QList<XlsxSheet>> load(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFileSize)
        return fail(error, translated("无法读取 XLSX 文件 %1").arg(path));
    // One byte more than the file had, so one that grew since the size check is still refused.
    const QByteArray bytes = file.read(file.isSequential() ? kMaxFileSize + 1 : file.size() + 1);
    return parse(bytes, error);
}

std::optional<QList<XlsxSheet>> parse(const QByteArray &bytes, QString *error)
{
    Archive archive;
    if (!archive.open(bytes))
        return fail(error, translated("无效或过大的 XLSX 压缩包"));

    QHash<QString, QByteArray> relations;
    const bool relationsRead = readPart(archive, QByteArrayLiteral("xl/_rels/workbook.xml.rels"), "Relationships",
                                        [&](XmlReader &xml) {
                                            if (xml.name() == "Relationship" && xml.attribute("TargetMode") != u"External")
                                                relations.insert(xml.attribute("Id"), entryName(xml.attribute("Target")));
                                            return true;
                                        });
    if (!relationsRead)
        return fail(error, translated("无法读取 XLSX 工作簿关系"));

    QList<SheetEntry> sheetEntries;
    const bool workbookRead = readPart(archive, QByteArrayLiteral("xl/workbook.xml"), "workbook", [&](XmlReader &xml) {
        if (xml.name() != "sheets")
            return true;
        while (xml.nextChild()) {
            if (xml.name() == "sheet") {
                const auto relation = relations.constFind(xml.lastAttributeByLocalName("id").value_or(QString()));
                if (relation == relations.constEnd())
                    return false;
                sheetEntries.append({xml.attribute("name"), *relation});
            }
            if (!xml.skipElement())
                return false;
        }
        return !xml.hasError();
    });
    if (!workbookRead || sheetEntries.isEmpty())
        return fail(error, translated("无法读取 XLSX 工作表目录"));

    qint64 budget = kItemBudget;
    QStringList shared;
    const QByteArray sharedEntry = QByteArrayLiteral("xl/sharedStrings.xml");
    if (archive.contains(sharedEntry)) {
        const bool sharedRead = readPart(archive, sharedEntry, "sst", [&](XmlReader &xml) {
            if (xml.name() != "si")
                return true;
            if (budget == 0)
                return false;
            --budget;
            QString text;
            if (!richText(xml, text))
                return false;
            shared.append(std::move(text));
            return true;
        });
        if (!sharedRead)
            return fail(error, translated("无法读取 XLSX 共享字符串"));
    }

    QList<XlsxSheet> sheets;
    sheets.reserve(sheetEntries.size());
    for (const SheetEntry &entry : std::as_const(sheetEntries)) {
        XlsxSheet sheet;
        sheet.name = entry.name;
        const bool sheetRead = readPart(archive, entry.entry, "worksheet", [&](XmlReader &xml) {
            if (xml.name() != "sheetData")
                return true;
            while (xml.nextChild()) {
                if (!(xml.name() == "row" ? readRow(xml, shared, sheet, budget) : xml.skipElement()))
                    return false;
            }
            return !xml.hasError();
        });
        if (!sheetRead)
            return fail(error, translated("无法读取 XLSX 工作表 %1").arg(entry.name));
        sheets.append(std::move(sheet));
    }
    return sheets;
}

} // namespace tmsl::XlsxReader
