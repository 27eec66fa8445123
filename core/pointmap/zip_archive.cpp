/*
 * Opening works from the tail of the container: the end record is found first, the central
 * directory it points at is walked once, and each entry name is stored with the offset of its
 * central record. Reading starts at that offset, follows the record to the local header and
 * compares the two before extracting data. Both steps use the raw pointer taken in open, so the
 * caller's byte array must outlive the reads and open must have returned true first. All reads
 * draw on one shared extraction budget.
 */
#include "core/pointmap/zip_archive.h"

#include "core/pointmap/deflate.h"

#include <array>
#include <cstring>

namespace tmsl {

namespace {

constexpr qsizetype kEndRecordSize = 22;
// The fixed 22 bytes plus 65535, the longest trailing comment its 16-bit length can state, so the
// record cannot start further from the end.
constexpr qsizetype kEndRecordSearch = 65557;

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

// Assembled byte by byte, so neither alignment nor host byte order matters. The caller must have
// checked that four bytes are there.
quint32 le32(const uchar *at)
{
    return quint32(at[0]) | quint32(at[1]) << 8 | quint32(at[2]) << 16 | quint32(at[3]) << 24;
}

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
    // Starting from all ones and inverting at the end is part of the CRC-32 definition; empty data
    // gives 0.
    quint32 crc = 0xFFFFFFFFu;
    for (qsizetype i = 0; i < size; ++i)
        crc = kCrcTable[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

} // namespace

bool ZipArchive::open(const QByteArray &bytes)
{
    m_data = reinterpret_cast<const uchar *>(bytes.constData());
    m_size = bytes.size();
    if (m_size == 0 || m_size > kMaxSize || m_size < kEndRecordSize)
        return false;
    qsizetype end = -1;
    const qsizetype lowest = qMax<qsizetype>(0, m_size - kEndRecordSearch);
    for (qsizetype p = m_size - kEndRecordSize; p >= lowest; --p) {
        // The signature can also occur inside the comment, so a hit counts only when the comment
        // length stored at offset 20 reaches exactly to the last byte.
        if (le32(m_data + p) == kEndRecordSignature && p + kEndRecordSize + le16(m_data + p + 20) == m_size) {
            end = p;
            break;
        }
    }
    if (end < 0)
        return false;
    const uchar *record = m_data + end;
    const quint16 entryCount = le16(record + 10);
    // Only a single-disk container passes, and the directory must end where the end record begins:
    // offset 1000 with size 200 needs the record at 1200. The sum is 64-bit so that it cannot
    // wrap.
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
        // A repeated name would make it ambiguous which record a read means, so the container is
        // refused.
        if (m_entries.contains(name))
            return false;
        m_entries.insert(name, q);
        q = recordEnd;
    }
    // Bytes left between the last record and the end record refuse the container too.
    return q == end;
}

std::optional<QByteArray> ZipArchive::read(const QByteArray &name)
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
    // The order matters: once header is known not to lie past the directory, the subtraction
    // cannot go negative, and the fixed part of the local header fits before the directory.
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
    // With the descriptor flag set, the local CRC and sizes are not compared; the central record's
    // values are used either way.
    if (!(flags & kDataDescriptorFlag)
        && (le32(local + 14) != crc || le32(local + 18) != compressedSize || le32(local + 22) != size))
        return std::nullopt;

    std::optional<QByteArray> bytes;
    const QByteArrayView compressed(m_data + start, qsizetype(compressedSize));
    // Stored data must have equal sizes, and method 8 is inflated to the stated size. Any other
    // method leaves bytes without a value and is refused below.
    if (method == 0 && compressedSize == size)
        bytes = compressed.toByteArray();
    else if (method == 8)
        bytes = Deflate::inflate(compressed, qsizetype(size));
    if (!bytes
        || crc32(reinterpret_cast<const uchar *>(bytes->constData()), bytes->size()) != crc)
        return std::nullopt;
    // Charged on each successful read, so reading the same entry twice costs its size twice.
    m_budget -= size;
    return bytes;
}

} // namespace tmsl
