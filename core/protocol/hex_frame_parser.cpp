/*
 * Cuts a byte stream into HEX frames and turns the frames into named field values, for one format
 * or for a group of formats sharing one stream. Both parsers collect bytes in a pending buffer and
 * run the same scan, which asks a matcher which format starts at the current position, measures
 * the frame, checks its trailer and keeps an unfinished rest for the next call. The scan also
 * leaves the idle time, progress and notice that the accessors report afterwards. Flushing runs
 * the same scan but gives up incomplete frames instead of waiting for them. A simpler raw buffer
 * cuts by header and tail bytes alone, and a loader admits only groups whose formats can be told
 * apart by their bytes.
 */
#include "core/protocol/hex_frame_parser.h"

#include "core/text/quoted_input.h"
#include "core/text/translation.h"
#include "core/text/vocabulary.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QSet>

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>

namespace tmsl {

namespace {

// Limits the bytes copied into a notice, not the count it reports: after 5000 skipped bytes the
// notice holds 2048 and says 5000 were received.
constexpr qsizetype kNoticeBytes = 2048;

// Folds the bytes in from the most significant end, so little-endian input is walked backwards: 34
// 12 gives 0x1234. No bytes give 0, and beyond eight bytes the most significant ones are shifted
// out.
quint64 readUnsigned(QByteArrayView bytes, bool littleEndian)
{
    quint64 value = 0;
    const qsizetype size = bytes.size();
    for (qsizetype i = 0; i < size; ++i) {
        const quint8 byte = quint8(bytes[littleEndian ? size - 1 - i : i]);
        value = (value << 8) | byte;
    }
    return value;
}

// A size of 1 keeps only the low byte; any other size gives two bytes. 0x1234 becomes 34 12 in
// little-endian order and 12 34 otherwise.
QByteArray checksumBytes(quint16 value, qint64 size, bool littleEndian)
{
    QByteArray bytes;
    if (size == 1) {
        bytes.append(char(value & 0xFF));
    } else if (littleEndian) {
        bytes.append(char(value & 0xFF));
        bytes.append(char(value >> 8));
    } else {
        bytes.append(char(value >> 8));
        bytes.append(char(value & 0xFF));
    }
    return bytes;
}

// Names are compared exactly, case included. Whatever is not in the table, "uint8", "uint16" and
// "uint32" among them, is read as Unsigned. The constructor resolves the kinds once, so decoding a
// frame compares no type names.
HexFieldKind hexFieldKind(const QString &type)
{
    static const std::pair<QStringView, HexFieldKind> kinds[] = {
        {u"ASCII", HexFieldKind::Ascii},     {u"HEX", HexFieldKind::Hex},         {u"int8", HexFieldKind::Int8},
        {u"int16", HexFieldKind::Int16},     {u"int32", HexFieldKind::Int32},     {u"float32", HexFieldKind::Float32},
        {u"float64", HexFieldKind::Float64},
    };
    for (const auto &[name, kind] : kinds) {
        if (type == name)
            return kind;
    }
    return HexFieldKind::Unsigned;
}

// ASCII and HEX return from the first switch because they may have any length; the numeric kinds
// share one raw integer, which the second switch reinterprets. The byte order therefore has no
// effect on the text kinds.
QVariant fieldValue(HexFieldKind kind, bool littleEndian, QByteArrayView bytes)
{
    switch (kind) {
    case HexFieldKind::Ascii: {
        QString text;
        text.reserve(bytes.size());
        for (const char byte : bytes) {
            // A zero byte ends the text, so zero padding in a fixed-size field does not show up in
            // the value.
            if (byte == 0)
                break;
            // Bytes from 0x80 up become U+FFFD, one character per byte.
            text.append(quint8(byte) < 0x80 ? QChar(char16_t(byte)) : QChar(char16_t(0xFFFD)));
        }
        return text;
    }
    case HexFieldKind::Hex: {
        // Lower-case digits, as QByteArray::toHex writes them, without its two intermediate copies.
        static constexpr char16_t kDigits[] = u"0123456789abcdef";
        QString text(bytes.size() * 2, Qt::Uninitialized);
        char16_t *out = reinterpret_cast<char16_t *>(text.data());
        for (const char byte : bytes) {
            *out++ = kDigits[quint8(byte) >> 4];
            *out++ = kDigits[quint8(byte) & 0x0F];
        }
        return text;
    }
    default:
        break;
    }
    const quint64 raw = readUnsigned(bytes, littleEndian);
    switch (kind) {
    // The narrowing cast makes the top bit of the field its sign before widening: a raw 0xFF
    // becomes -1, not 255. Int16 and Int32 work the same way.
    case HexFieldKind::Int8:
        return qint64(qint8(raw));
    case HexFieldKind::Int16:
        return qint64(qint16(raw));
    case HexFieldKind::Int32:
        return qint64(qint32(raw));
    case HexFieldKind::Float32: {
        const quint32 bits = quint32(raw);
        float value = 0;
        // Copying the bits keeps the IEEE pattern; a cast would convert the number instead.
        // Big-endian 3F 80 00 00 is read as 0x3F800000 and gives 1.0.
        std::memcpy(&value, &bits, sizeof value);
        return double(value);
    }
    case HexFieldKind::Float64: {
        double value = 0;
        std::memcpy(&value, &raw, sizeof value);
        return value;
    }
    default:
        return qint64(raw);
    }
}

// Caps instead of wrapping, because negative lengths mean "not known yet" to scan: a plain cast of
// 4294967295 would give -1. Negative input passes through unchanged.
int clampedLength(qint64 length)
{
    return int(std::min<qint64>(length, INT_MAX));
}

// Appends in place while pending owns room for the bytes: QByteArray::append goes through a
// general insert that costs far more than the byte or two a serial read often brings.
Q_NEVER_INLINE void hexAppendPending(QByteArray &pending, const QByteArray &bytes)
{
    QByteArray::DataPointer &data = pending.data_ptr();
    const qsizetype size = bytes.size();
    // Writing in place needs a block no other QByteArray shares and enough room at its end.
    // Otherwise append does the detaching or growing.
    if (size == 0 || data.needsDetach() || data.freeSpaceAtEnd() < size) {
        pending.append(bytes);
        return;
    }
    if (size == 1)
        data->copyAppend(1, bytes.front());
    else
        data->copyAppend(bytes.constData(), bytes.constData() + size);
    // The allocation keeps a byte past the capacity for the terminator.
    data.data()[data.size] = '\0';
}

// Whether footer starts at or after from in old followed by added, searched before the bytes are
// joined. Only starts from the footer's length less one before the join on are looked at one by
// one: the caller has searched the old bytes before them already.
Q_NEVER_INLINE bool hexFooterAcrossJoin(QByteArrayView old, QByteArrayView added, QByteArrayView footer, qsizetype from)
{
    const qsizetype oldSize = old.size();
    const qsizetype size = oldSize + added.size();
    const qsizetype footerSize = footer.size();
    // These starts lie in the old bytes, so a match may run over the join: with the footer 55 AA,
    // an old run ending in 55 followed by a new AA is found here.
    for (qsizetype start = from; start < oldSize && start + footerSize <= size; ++start) {
        qsizetype matched = 0;
        while (matched < footerSize) {
            const qsizetype at = start + matched;
            if ((at < oldSize ? old[at] : added[at - oldSize]) != footer[matched])
                break;
            ++matched;
        }
        if (matched == footerSize)
            return true;
    }
    // The remaining starts lie wholly in the added bytes. When from is past the join, as with 10
    // old bytes and from 12, the search begins that much later, here at added index 2.
    const qsizetype addedFrom = std::max<qsizetype>(0, from - oldSize);
    return addedFrom + footerSize <= added.size() && added.indexOf(footer, addedFrom) >= 0;
}

// The general case of HexFrameParser::appendAwaitingFooter: any chunk, any state of pending.
Q_NEVER_INLINE bool hexAppendAwaitingFooter(HexFrameParser::Buffer &buffer, QByteArrayView footer, const QByteArray &bytes,
                                            qint64 from)
{
    // On a found footer pending must stay as it was: the caller falls back to appendAndScan, which
    // appends these same bytes itself.
    if (hexFooterAcrossJoin(buffer.pending, bytes, footer, from))
        return false;
    hexAppendPending(buffer.pending, bytes);
    // A footer can now only start where its last byte is still to come. With 10 bytes pending and
    // a 2-byte footer the starts up to 8 are done, so the next search begins at 9.
    buffer.footerSearchFrom = std::max<qint64>(0, buffer.pending.size() - footer.size() + 1);
    return true;
}

} // namespace

// Checks whatever bytes are there, so a wrong byte is reported before the rest has arrived. With
// the header AA 55, a lone AA is TooShort and AA 54 is a Mismatch. A config with neither header
// nor match bytes is Complete at any position, even on empty input.
HexFrameMatch matchHexFrame(QByteArrayView bytes, const HexFrameConfig &config)
{
    const qsizetype size = bytes.size();
    const qsizetype headerSize = config.header.size();
    const qsizetype matchSize = config.matchBytes.size();
    if (headerSize > 0) {
        const qsizetype compared = std::min(size, headerSize);
        if (bytes.first(compared) != QByteArrayView(config.header).first(compared))
            return HexFrameMatch::Mismatch;
    }
    if (matchSize > 0) {
        // Match bytes are compared only as far as the input reaches; those still to come are
        // covered by the size test at the end.
        const qsizetype end = std::min<qsizetype>(size, qsizetype(config.matchOffset) + matchSize);
        for (qsizetype position = std::max(config.matchOffset, 0); position < end; ++position) {
            if (bytes[position] != config.matchBytes[position - config.matchOffset])
                return HexFrameMatch::Mismatch;
        }
    }
    // Header and match bytes may overlap or leave a gap, so the need is the further of their two
    // ends: a 2-byte header and one match byte at offset 3 need 4 bytes.
    const qsizetype need = std::max(headerSize, matchSize > 0 ? config.matchOffset + matchSize : 0);
    return size >= need ? HexFrameMatch::Complete : HexFrameMatch::TooShort;
}

// ---- HexFrameParser ----

HexFrameParser::HexFrameParser(HexFrameConfig config)
    : m_config(std::move(config))
    , m_layout(m_config.layout())
    , m_matcher([this](QByteArrayView bytes) -> Match {
        // The matcher holds this, so it is tied to the address of this parser.
        switch (matchHexFrame(bytes, m_config)) {
        case HexFrameMatch::Complete:
            return {this, std::nullopt};
        case HexFrameMatch::TooShort:
            // The presence of the idle value, not its size, tells scan to wait: a timeout of 0
            // still means the start may yet match. The empty result for a mismatch makes scan skip
            // the byte.
            return {nullptr, incompleteTimeout()};
        case HexFrameMatch::Mismatch:
            break;
        }
        return {};
    })
    , m_footerDelimited(m_config.fixedLength == 0 && m_config.lengthOffset < 0 && !m_config.footer.isEmpty())
{
    QSet<QString> names;
    m_fieldKinds.reserve(m_config.fields.size());
    for (const HexField &field : m_config.fields) {
        names.insert(field.name);
        // Kept in the order of the fields; decodeFields pairs the two lists by index.
        m_fieldKinds.append(hexFieldKind(field.type));
    }
    // False when two fields share a name, which makes decodeFields use insert rather than
    // emplaceNew.
    m_distinctFieldNames = names.size() == m_config.fields.size();
}

// Without any of these three nothing in the bytes marks the end of a frame; scan then waits for a
// flush and takes all the remaining bytes as the frame.
bool HexFrameParser::hasLengthInformation() const
{
    return m_config.fixedLength > 0 || m_config.lengthOffset >= 0 || !m_config.footer.isEmpty();
}

int HexFrameParser::declaredLength(QByteArrayView bytes) const
{
    return declaredLength(bytes, 0);
}

// Total frame length from the first source configured: fixed length, then length field, then
// footer. -1 means the bytes so far do not tell it. The result may be longer than bytes and may be
// out of range, so callers check it with validLength.
int HexFrameParser::declaredLength(QByteArrayView bytes, qint64 footerSearchFrom) const
{
    if (m_config.fixedLength > 0)
        return m_config.fixedLength;
    if (m_config.lengthOffset >= 0) {
        if (bytes.size() < qint64(m_config.lengthOffset) + m_config.lengthSize)
            return -1;
        const quint64 value =
            readUnsigned(bytes.sliced(m_config.lengthOffset, m_config.lengthSize), m_config.lengthLittleEndian);
        return clampedLength(qint64(value) + m_layout.lengthBase());
    }
    if (!m_config.footer.isEmpty()) {
        // The search starts after the header, so header bytes that look like the footer do not end
        // the frame. A hint from an earlier scan moves the start further on.
        const qsizetype from = std::max<qint64>(m_config.header.size(), footerSearchFrom);
        if (from > bytes.size())
            return -1;
        const qsizetype found = bytes.indexOf(m_config.footer, from);
        // The footer belongs to the frame: found at 6 with 2 bytes, it gives a length of 8.
        return found < 0 ? -1 : clampedLength(found + m_config.footer.size());
    }
    return -1;
}

// The lower limit is the furthest end of header, length field and match bytes, plus footer and
// checksum. With a 2-byte header, one match byte at offset 3, a 2-byte footer and a 2-byte
// checksum, that is 4 + 2 + 2 = 8.
bool HexFrameParser::validLength(qint64 length) const
{
    // With a fixed length the length field is not read by declaredLength, so it claims no room
    // here either.
    const qint64 lengthEnd =
        m_config.lengthOffset >= 0 && m_config.fixedLength == 0 ? m_config.lengthOffset + m_config.lengthSize : 0;
    const qint64 matchEnd = m_config.matchBytes.isEmpty() ? 0 : m_config.matchOffset + m_config.matchBytes.size();
    return length <= m_config.maxFrameLength
           && length >= std::max({m_layout.headerSize, lengthEnd, matchEnd}) + m_layout.footerSize
                            + m_layout.checksumSize;
}

// The configured timeout wins. Formats measured by a length field fall back to 1000, since a
// garbled field can announce bytes that do not come; the others report 0.
int HexFrameParser::incompleteTimeout() const
{
    if (m_config.idleTimeout > 0)
        return m_config.idleTimeout;
    if (m_config.lengthOffset >= 0 && m_config.fixedLength == 0)
        return 1000;
    return 0;
}

// Checks the end of a frame from the outside in: the footer is last and the checksum sits directly
// before it. expected is written only once a checksum has been computed, and then on a match as
// well as on a mismatch.
HexFrameParser::Issue HexFrameParser::trailerIssue(QByteArrayView frame, QByteArray *expected) const
{
    // For 12 bytes with a 2-byte footer and a 2-byte checksum the body ends at 8, the checksum
    // takes 8 to 9 and the footer 10 to 11.
    const qint64 bodyEnd = frame.size() - m_layout.footerSize - m_layout.checksumSize;
    const qint64 matchEnd = m_config.matchBytes.isEmpty() ? 0 : m_config.matchOffset + m_config.matchBytes.size();
    // Also rules out a negative bodyEnd, on which the slices below rely.
    if (bodyEnd < std::max(m_layout.headerSize, matchEnd))
        return LengthIssue;
    if (m_layout.footerSize > 0 && !frame.endsWith(m_config.footer))
        return FooterIssue;
    if (m_layout.checksumSize == 0)
        return NoIssue;
    // A start exactly at bodyEnd is allowed and sums an empty run; one beyond it would make the
    // slice length negative.
    if (m_config.checksumStart > bodyEnd)
        return ChecksumStartIssue;
    const quint16 value =
        hexChecksum(m_config.checksum, frame.sliced(m_config.checksumStart, bodyEnd - m_config.checksumStart));
    const QByteArray carried = checksumBytes(value, m_layout.checksumSize, m_config.checksumLittleEndian);
    if (expected)
        *expected = carried;
    return frame.sliced(bodyEnd, m_layout.checksumSize) == QByteArrayView(carried) ? NoIssue : ChecksumIssue;
}

// Reports the first problem of one complete sample, which must be exactly one frame.
// computedChecksum stays empty unless the checks get as far as the checksum.
HexFrameParser::Issue HexFrameParser::sampleIssue(const QByteArray &sample, QByteArray *computedChecksum) const
{
    if (computedChecksum)
        computedChecksum->clear();
    // The whole header is required here, whereas matchHexFrame would call a partly present one
    // TooShort.
    if (!sample.startsWith(m_config.header))
        return HeaderIssue;
    // A sample too short for its match bytes passes this test and is reported as LengthIssue
    // further down.
    if (matchHexFrame(sample, m_config) == HexFrameMatch::Mismatch)
        return MatchIssue;
    if (sample.isEmpty() || sample.size() > m_config.maxFrameLength)
        return LengthIssue;
    const bool measured = m_config.fixedLength > 0 || m_config.lengthOffset >= 0;
    // Comes before the footer test so that a sample cut short is reported by its length rather
    // than by its missing footer.
    if (measured && declaredLength(sample) != sample.size())
        return LengthIssue;
    if (!m_config.footer.isEmpty()) {
        if (!sample.endsWith(m_config.footer))
            return FooterIssue;
    } else if (!measured) {
        // Such a format declares no length, so the comparison below would refuse any sample; only
        // the trailer can be checked.
        return trailerIssue(sample, computedChecksum);
    }
    // Catches a footer that also occurs earlier: in AA 55 01 55 AA 02 55 AA the first footer ends
    // the frame at 5 bytes, not 8.
    if (declaredLength(sample) != sample.size() || !validLength(sample.size()))
        return LengthIssue;
    return trailerIssue(sample, computedChecksum);
}

// Takes the finished frames out of buffer and leaves the rest with the state needed to go on. The
// loop goes on until the bytes are used up or, without flush, until a possible frame needs more of
// them. The group parser calls it with its own buffer and matcher.
QList<QByteArray> HexFrameParser::scan(Buffer &buffer, const Matcher &matcher, bool flush)
{
    // 0 means nothing is awaited, -1 a frame of unknown length, and a positive value the full
    // length of the awaited frame. The branches that wait set these again before leaving the loop.
    buffer.expected = 0;
    buffer.idle = 0;
    buffer.flushOnMessage = false;
    // Saved before clearing, because the hint applies only to the frame at the start of pending.
    const qint64 resumeFooterFrom = buffer.footerSearchFrom;
    const HexFrameParser *const resumeFormat = buffer.footerSearchFormat;
    buffer.footerSearchFrom = 0;
    buffer.footerSearchFormat = nullptr;

    struct OpenNotice {
        qint64 start;
        qint32 kind;
        qint32 declared;
    };
    std::optional<OpenNotice> open;
    const auto openNotice = [&](qint32 kind, qint64 start, qint32 declared) {
        // Only the first problem since the last good frame is kept, and none while an earlier
        // notice has not been taken.
        if (!open && !buffer.notice)
            open = OpenNotice{start, kind, declared};
    };
    // A view into buffer.pending, which must therefore not change until the loop and the last
    // storeNotice are done.
    const QByteArrayView pending(buffer.pending);
    const auto storeNotice = [&](qint64 end) {
        if (open && !buffer.notice) {
            // The span runs from the first problem to end, so bytes skipped without a notice of
            // their own are counted too.
            const qint64 received = end - open->start;
            buffer.notice = FrameNotice{open->kind, pending.sliced(open->start, std::min(received, kNoticeBytes)).toByteArray(),
                                        received, open->declared};
        }
        open.reset();
    };

    QList<QByteArray> frames;
    const qint64 size = pending.size();
    qint64 p = 0;
    while (p < size) {
        const QByteArrayView view = pending.sliced(p);
        const qint64 rest = size - p;
        const Match match = matcher(view);
        if (!match.parser) {
            if (match.idle) {
                if (!flush) {
                    buffer.expected = -1;
                    buffer.idle = *match.idle;
                    break;
                }
                // On a flush the missing bytes will not come, so the partial start is given up and
                // the next byte is tried.
                openNotice(FrameNotice::GivenUp, p, -1);
            }
            // A plain mismatch opens no notice; noise before a header is dropped silently.
            ++p;
            continue;
        }

        const HexFrameParser &format = *match.parser;
        // The hint is reused only for the same format at the same start. In a group another format
        // may match there, and its footer has not been searched for.
        const qint64 searchFrom = p == 0 && resumeFormat == &format ? resumeFooterFrom : 0;
        const int declared = format.declaredLength(view, searchFrom);
        qint64 length = declared;
        const bool lengthless = !format.hasLengthInformation();
        if (flush && lengthless)
            length = rest;
        const bool valid = length >= 0 && format.validLength(length);
        // Header, command bytes, footer or checksum let a later byte start a frame; without any of
        // them every position would match, so the rest is given up at once.
        const bool canResync = !format.m_config.header.isEmpty() || !format.m_config.matchBytes.isEmpty()
                               || !format.m_config.footer.isEmpty() || format.m_layout.checksumSize > 0;
        const auto resynchronise = [&] { p = canResync ? p + 1 : size; };

        if (valid && length <= rest) {
            const QByteArray frame = pending.sliced(p, length).toByteArray();
            // The length alone proves little, since header bytes can also occur inside data; the
            // frame counts only if its trailer fits as well.
            const Issue issue = format.trailerIssue(frame);
            if (issue != NoIssue) {
                openNotice(issue == LengthIssue   ? FrameNotice::InvalidLength
                           : issue == FooterIssue ? FrameNotice::FooterMismatch
                                                  : FrameNotice::ChecksumMismatch,
                           p, declared);
                // Moves on by one byte rather than by the length, because a real frame may start
                // inside the rejected one.
                resynchronise();
                continue;
            }
            // Closes an open notice at the start of the good frame, so that the frame is not
            // counted among the skipped bytes.
            storeNotice(p);
            frames.append(frame);
            p += length;
            continue;
        }
        // Waiting is right for a usable length whose bytes are not all here, or for an unknown
        // length while the rest is within maxFrameLength. Beyond that limit an unknown length
        // counts as invalid, which bounds what is kept for a frame without an end.
        if ((valid && length > rest) || (length < 0 && rest <= format.m_config.maxFrameLength)) {
            if (!flush) {
                buffer.expected = clampedLength(length);
                buffer.idle = format.incompleteTimeout();
                // Tells the owner that only a flush can finish this frame.
                buffer.flushOnMessage = lengthless;
                if (length < 0 && !format.m_config.footer.isEmpty()) {
                    // Starts before this point already had all their bytes and held no footer; the
                    // last footer size less one bytes may still begin one.
                    buffer.footerSearchFrom = std::max<qint64>(0, rest - format.m_config.footer.size() + 1);
                    buffer.footerSearchFormat = &format;
                }
                break;
            }
            openNotice(FrameNotice::GivenUp, p, declared);
            resynchronise();
            continue;
        }
        openNotice(FrameNotice::InvalidLength, p, declared);
        // Without a start marker or length field the whole piece is skipped. Going on by single
        // bytes could accept its end as a frame: of 70000 bytes up to a footer, the last 65536
        // would pass the default limit.
        if (format.m_config.header.isEmpty() && format.m_config.matchBytes.isEmpty() && format.m_config.lengthOffset < 0
            && length > 0)
            p = std::min(size, p + length);
        else
            resynchronise();
    }
    // Must come before the remove below, since the notice is copied out of pending.
    storeNotice(p);
    // The footer hint was taken relative to the frame start, which becomes the start of pending.
    buffer.pending.remove(0, p);
    return frames;
}

// Inlined into frames so that a trickled byte costs one call, without saved registers.
Q_ALWAYS_INLINE bool HexFrameParser::appendAwaitingFooter(const QByteArray &bytes)
{
    QByteArray::DataPointer &pending = m_buffer.pending.data_ptr();
    const QByteArrayView footer(m_config.footer);
    const qsizetype size = pending.size + bytes.size();
    const qint64 from = std::max<qint64>(m_config.header.size(), m_buffer.footerSearchFrom);
    // Leaves the overlong case to scan, which reports the notice and resynchronises.
    if (size > m_config.maxFrameLength)
        return false;
    // The in-place path holds only if exactly one footer start is open, the one this byte would
    // complete. With 10 bytes pending, a 2-byte footer and from 9, the new size 11 gives 11 - 2 =
    // 9. A longer chunk, a shared block or a full one takes the general way.
    if (bytes.size() != 1 || from != size - footer.size() || pending.needsDetach() || pending.freeSpaceAtEnd() < 1)
        return hexAppendAwaitingFooter(m_buffer, footer, bytes, from);
    // The one byte of a trickle can only complete a footer that ends with it; the bytes before it
    // are compared only when it is the footer's last byte.
    const char byte = *bytes.constData();
    char *const data = pending.data();
    if (byte == footer.back()) {
        // Compared here rather than by memcmp: a call would cost every byte the saving of registers.
        qsizetype matched = 0;
        while (matched < footer.size() - 1 && data[from + matched] == footer[matched])
            ++matched;
        // Nothing has been written yet, so the caller can append the byte and scan as usual.
        if (matched == footer.size() - 1)
            return false;
    }
    data[size - 1] = byte;
    data[size] = '\0'; // the allocation keeps a byte past the capacity for it
    pending.size = size;
    m_buffer.footerSearchFrom = size - footer.size() + 1;
    return true;
}

QList<QByteArray> HexFrameParser::frames(const QByteArray &bytes)
{
    // scan also sets the format pointer for a length-field format with a footer while the field is
    // incomplete, hence the second test: those frames are measured by the field, not the footer. A
    // true result leaves the idle time and expected length of the last scan in force.
    if (m_buffer.footerSearchFormat == this && m_footerDelimited && appendAwaitingFooter(bytes))
        return {};
    return appendAndScan(bytes);
}

QList<QByteArray> HexFrameParser::appendAndScan(const QByteArray &bytes)
{
    hexAppendPending(m_buffer.pending, bytes);
    return scan(m_buffer, m_matcher, false);
}

// Ends the waiting: a format without length information yields its remaining bytes as one frame if
// they pass the checks, and other partial frames are given up with a notice. No bytes stay
// pending.
QList<QByteArray> HexFrameParser::flush()
{
    return scan(m_buffer, m_matcher, true);
}

// Reads the fields of a frame that has already been checked; it does not test header, footer or
// checksum itself.
Message HexFrameParser::decodeFields(QByteArrayView frame) const
{
    Message message;
    message.reserve(m_config.fields.size());
    const qint64 bodyEnd = frame.size() - m_layout.footerSize - m_layout.checksumSize;
    // The payload is what lies between header and checksum, a length field or match bytes there
    // included. A 10-byte frame with header 2, checksum 1 and footer 2 has 5 payload bytes.
    const QByteArrayView payload =
        m_layout.headerSize < bodyEnd ? frame.sliced(m_layout.headerSize, bodyEnd - m_layout.headerSize) : QByteArrayView();
    for (qsizetype i = 0; i < m_config.fields.size(); ++i) {
        const HexField &field = m_config.fields.at(i);
        // A field that does not fit completely is left out, not padded: a 2-byte field at offset 2
        // needs 4 bytes and is missing from a payload of 3. The sum is taken in 64 bits so that it
        // cannot overflow.
        if (qint64(field.offset) + field.size > payload.size())
            continue;
        QVariant value = fieldValue(m_fieldKinds.at(i), field.littleEndian, payload.sliced(field.offset, field.size));
        if (m_distinctFieldNames)
            message.emplaceNew(field.name, std::move(value));
        else
            message.insert(field.name, value);
    }
    return message;
}

QList<DecodedRecord> HexFrameParser::decodeRecords(const QByteArray &frame)
{
    Message message = decodeFields(frame);
    // A frame without any readable field gives no record.
    if (message.isEmpty())
        return {};
    return {DecodedRecord{std::move(message), frame.size(), {}}};
}

int HexFrameParser::idleTimeout() const
{
    return m_buffer.idle;
}

bool HexFrameParser::flushOnMessage() const
{
    return m_buffer.flushOnMessage;
}

// Hands the notice over once. Until it is taken, scan records no further one.
std::optional<FrameNotice> HexFrameParser::takeFrameNotice()
{
    return std::exchange(m_buffer.notice, std::nullopt);
}

FrameProgress HexFrameParser::frameProgress() const
{
    // An expected length of -1 is passed on, so progress is also reported while the total is
    // unknown.
    if (m_buffer.expected == 0)
        return {};
    return {m_buffer.pending.size(), m_buffer.expected};
}

// Drops the pending bytes, the footer hint and an untaken notice; the format stays.
void HexFrameParser::reset()
{
    m_buffer = Buffer();
}

// ---- RawFrameBuffer ----

RawFrameBuffer::RawFrameBuffer(QByteArray header, QByteArray tail, qint32 maxLength)
    : m_header(std::move(header))
    , m_tail(std::move(tail))
    , m_maxLength(maxLength)
{
}

QList<QByteArray> RawFrameBuffer::feed(const QByteArray &bytes)
{
    // Without a header each chunk passes through as one frame; without a tail a chunk passes if it
    // contains the header. Neither case keeps bytes between calls, so each chunk is judged alone.
    if (m_header.isEmpty())
        return {bytes};
    if (m_tail.isEmpty())
        return bytes.contains(m_header) ? QList<QByteArray>{bytes} : QList<QByteArray>{};

    QList<QByteArray> frames;
    m_pending.append(bytes);
    const QByteArrayView pending(m_pending);
    const qsizetype size = pending.size();
    const qsizetype headerSize = m_header.size();
    const qsizetype tailSize = m_tail.size();
    qsizetype pos = 0;
    // Absolute offset before which no tail starts; searches already done are not repeated.
    qsizetype noTailBefore = m_tailSearchFrom;
    // The stored offset counts from the start of m_pending and is set again only if the loop stops
    // to wait for a tail.
    m_tailSearchFrom = 0;
    while (pos < size) {
        const qsizetype header = pending.indexOf(m_header, pos);
        if (header < 0) {
            // Keeps the bytes that may begin a split header: with 20 bytes and a 4-byte header the
            // last 3 stay. The max keeps bytes already consumed from returning.
            pos = std::max(pos, size - (headerSize - 1));
            break;
        }
        pos = header;
        // Starting after the header keeps a tail pattern within or overlapping it from ending the
        // frame.
        const qsizetype tail = pending.indexOf(m_tail, std::max(pos + headerSize, noTailBefore));
        if (tail < 0) {
            noTailBefore = std::max<qsizetype>(0, size - tailSize + 1);
            // Within the limit the header waits for its tail. Past it this header is dropped and
            // the search goes on one byte later, with noTailBefore sparing another look at the
            // same bytes.
            if (size - pos <= m_maxLength) {
                // Made relative to pos, since the bytes before it are removed below: 99 with pos
                // 40 becomes 59.
                m_tailSearchFrom = noTailBefore - pos;
                break;
            }
            ++pos;
            continue;
        }
        const qsizetype end = tail + tailSize;
        // A frame over the limit is dropped whole, and the search resumes after its tail.
        if (end - pos <= m_maxLength)
            frames.append(pending.sliced(pos, end - pos).toByteArray());
        pos = end;
    }
    m_pending.remove(0, pos);
    return frames;
}

// ---- Template groups ----

std::optional<QList<HexFrameVariant>> hexFrameVariants(const QJsonObject &json, QString *error)
{
    const QJsonArray templates = json.value(LinkParser::GroupTemplates).toArray();
    // A missing key or a value that is not an array reads as an empty list and ends here too.
    if (templates.size() < 2) {
        if (error)
            *error = translated("请选择至少两个 HEX 接收模板");
        return std::nullopt;
    }
    QList<HexFrameVariant> variants;
    QSet<QString> ids;
    QSet<QString> qualifiedKeys;
    QHash<QString, int> nameCounts;
    for (const QJsonValue &element : templates) {
        const QJsonObject object = element.toObject();
        HexFrameVariant variant;
        variant.id = object.value(QLatin1String("id")).toString();
        // Ids must differ because they form the prefix that keeps the record keys of the templates
        // apart.
        if (variant.id.isEmpty() || ids.contains(variant.id)) {
            if (error)
                *error = translated("接收模板 ID 不能为空或重复");
            return std::nullopt;
        }
        ids.insert(variant.id);
        const QJsonValue name = object.value(QLatin1String("name"));
        variant.name = name.isString() ? name.toString() : variant.id;
        QString formatError;
        const auto config = hexFrameConfig(object.value(QLatin1String("parserConfig")).toObject(), &formatError);
        if (!config) {
            if (error)
                *error = translated("模板 %1 · %2").arg(quotedInput(variant.name), formatError);
            return std::nullopt;
        }
        variant.config = *config;
        // Such a template would match at any position and take bytes meant for the others.
        if (variant.config.header.isEmpty() && variant.config.matchBytes.isEmpty()) {
            if (error)
                *error = translated("接收模板 %1 需要帧头或命令字").arg(quotedInput(variant.name));
            return std::nullopt;
        }
        for (const HexFrameVariant &earlier : std::as_const(variants)) {
            const HexFrameConfig &a = earlier.config;
            const HexFrameConfig &b = variant.config;
            // Two templates are distinct only if some position covered by both holds different
            // bytes. The headers AA and AA 55 are refused; a shared header with 01 and 02 at the
            // same offset is accepted. All four pairs count, since one template's match bytes may
            // lie within another's header.
            const bool distinct = hexRunsConflict(a.header, 0, b.header, 0) || hexRunsConflict(a.header, 0, b.matchBytes, b.matchOffset)
                                  || hexRunsConflict(a.matchBytes, a.matchOffset, b.header, 0)
                                  || hexRunsConflict(a.matchBytes, a.matchOffset, b.matchBytes, b.matchOffset);
            if (!distinct) {
                if (error)
                    *error = translated("模板 %1 与 %2 的匹配规则重叠，请用不同帧头或同一位置的不同命令字区分")
                                 .arg(earlier.name, variant.name);
                return std::nullopt;
            }
        }
        for (const HexField &field : std::as_const(variant.config.fields)) {
            qualifiedKeys.insert(hexTemplateFieldKey(variant.id, field.name));
            ++nameCounts[field.name];
        }
        variants.append(std::move(variant));
    }
    // A second pass, because the name counts and qualified keys are complete only after all
    // templates have been read.
    for (HexFrameVariant &variant : variants) {
        for (const HexField &field : std::as_const(variant.config.fields)) {
            // A field gets its bare name as an extra key only if that name occurs once in the
            // whole group and equals no qualified key, so two values cannot meet under one key.
            if (nameCounts.value(field.name) == 1 && !qualifiedKeys.contains(field.name))
                variant.plainKeys.insert(field.name);
        }
    }
    return variants;
}

HexFrameGroupParser::HexFrameGroupParser(QList<HexFrameVariant> variants)
{
    m_readers.reserve(variants.size());
    for (HexFrameVariant &variant : variants) {
        // Each parser has its own allocation, so its address holds while m_readers moves; its
        // matcher and the footer hint in the buffer both refer to that address. An empty field
        // name yields just the key prefix, the encoded id and the dot.
        m_readers.push_back({std::make_unique<HexFrameParser>(std::move(variant.config)),
                             hexTemplateFieldKey(variant.id, QString()), std::move(variant.plainKeys)});
    }
    m_matcher = [this](QByteArrayView bytes) { return match(bytes); };
}

HexFrameGroupParser::~HexFrameGroupParser() = default;

// A complete match wins even if an earlier format was still too short. If there is none, the
// longest timeout among the formats still possible applies; if all mismatch, idle stays empty and
// scan skips the byte.
HexFrameParser::Match HexFrameGroupParser::match(QByteArrayView bytes) const
{
    std::optional<int> idle;
    for (const Reader &reader : m_readers) {
        const HexFrameMatch result = matchHexFrame(bytes, reader.parser->config());
        if (result == HexFrameMatch::Complete)
            return {reader.parser.get(), std::nullopt};
        if (result == HexFrameMatch::TooShort)
            idle = std::max(idle.value_or(0), reader.parser->incompleteTimeout());
    }
    return {nullptr, idle};
}

QList<QByteArray> HexFrameGroupParser::frames(const QByteArray &bytes)
{
    // The group collects bytes in one buffer of its own; the readers' parsers only measure, check
    // and decode, and their own buffers stay unused.
    hexAppendPending(m_buffer.pending, bytes);
    return HexFrameParser::scan(m_buffer, m_matcher, false);
}

QList<QByteArray> HexFrameGroupParser::flush()
{
    return HexFrameParser::scan(m_buffer, m_matcher, true);
}

QList<DecodedRecord> HexFrameGroupParser::decodeRecords(const QByteArray &frame)
{
    // The frame does not carry its format, so it is found again by matching. The first complete
    // match decides, even if it yields no fields.
    for (const Reader &reader : m_readers) {
        if (matchHexFrame(frame, reader.parser->config()) != HexFrameMatch::Complete)
            continue;
        const Message fields = reader.parser->decodeFields(frame);
        if (fields.isEmpty())
            return {};
        Message message;
        message.reserve(fields.size() + reader.plainKeys.size());
        for (const auto &[key, value] : fields.pairs) {
            // A value is stored under its qualified key and, where the bare name is unambiguous, a
            // second time under that name.
            message.insert(reader.keyPrefix + key, value);
            if (reader.plainKeys.contains(key))
                message.insert(key, value);
        }
        return {DecodedRecord{std::move(message), frame.size(), {}}};
    }
    return {};
}

int HexFrameGroupParser::idleTimeout() const
{
    return m_buffer.idle;
}

bool HexFrameGroupParser::flushOnMessage() const
{
    return m_buffer.flushOnMessage;
}

std::optional<FrameNotice> HexFrameGroupParser::takeFrameNotice()
{
    return std::exchange(m_buffer.notice, std::nullopt);
}

FrameProgress HexFrameGroupParser::frameProgress() const
{
    if (m_buffer.expected == 0)
        return {};
    return {m_buffer.pending.size(), m_buffer.expected};
}

void HexFrameGroupParser::reset()
{
    m_buffer = HexFrameParser::Buffer();
}

} // namespace tmsl
