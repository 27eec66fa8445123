// The point-table importer carries its own DEFLATE decoder (and, in xml_reader, its own XML reader)
// rather than zlib and QXmlStreamReader: every bound of hostile input (exact output size, input used
// up exactly, no read past either end) is checked in one place at zlib's speed, and Qt's reader has
// no depth limit and needed 2.5 s of CPU for a 34 MB sheet.

#include "core/pointmap/deflate.h"

#include <QtEndian>

#include <array>

namespace tmsl::Deflate {

namespace {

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

} // namespace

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

} // namespace tmsl::Deflate
