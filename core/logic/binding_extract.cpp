/*
 * Reads one binding's value out of received data: extractFromParsed takes a decoded record,
 * extractFromRaw a complete byte frame, and extractAllFromRaw a byte stream that it first cuts
 * into frames. An invalid QVariant is the shared answer for "no value", whether a field is
 * missing, a filter does not match or the data is too short. The extractors are const; the state
 * changed here is streamBuffers, which keeps one frame buffer per stream id until resetStream
 * drops it. textFieldValues works the other way round and lists a record's fields under the dotted
 * paths that the JsonPath mode reads.
 */
#include "core/logic/binding.h"

#include "core/encoder/command_encoder.h"
#include "core/logic/value_format.h"
#include "core/protocol/hex_frame.h"
#include "core/protocol/modbus_area.h"

#include <QtEndian>

#include <bit>

namespace tmsl {

namespace {

// Longest HEX frame held per stream while its tail is awaited.
constexpr qint32 kMaxPendingFrame = 65536;
// Deeper structures are listed only down to this level; decoded JSON is untrusted.
constexpr int kMaxFieldDepth = 64;
// Addresses run from 0 to 65535, so this is the first one past the end.
constexpr qint64 kRegisterSpace = 65536;

// One register word of a decoded reply: an integer from 0 to 65535, anything else is missing.
std::optional<quint16> registerWord(const Message &record, const QString &key)
{
    const QVariant value = record.value(key);
    qint64 number = 0;
    // The stored type decides, not convertibility: text such as "12", a double or a boolean counts
    // as missing although QVariant could convert it.
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
        number = value.toLongLong();
        break;
    case QMetaType::ULongLong:
        if (value.toULongLong() > 0xFFFF)
            return std::nullopt;
        number = qint64(value.toULongLong());
        break;
    default:
        return std::nullopt;
    }
    if (number < 0 || number > 0xFFFF)
        return std::nullopt;
    return quint16(number);
}

QString fieldKey(const QString &prefix, qint64 address)
{
    return prefix + QString::number(address);
}

// Appends the value first and its members after it, so a parent precedes its children: a = [5, 6]
// gives a, a.0 and a.1.
void listField(QList<TextFieldValue> &fields, const QString &path, const QVariant &value, bool nested, int depth)
{
    fields.append({path, value, nested});
    // A top-level name with a dot is listed but not entered, because JsonPath splits at the first
    // dot and would look for another field.
    if (!nested && (path.isEmpty() || path.contains(u'.')))
        return;
    // Bounds the recursion: a value at the depth limit is still listed, its members are not.
    if (depth >= kMaxFieldDepth)
        return;
    if (value.typeId() == QMetaType::QVariantMap) {
        const QVariantMap map = value.toMap();
        for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
            // A nested key with a dot is left out altogether, since its path would be read as two
            // steps.
            if (it.key().isEmpty() || it.key().contains(u'.'))
                continue;
            listField(fields, path + u'.' + it.key(), it.value(), true, depth + 1);
        }
    } else if (value.typeId() == QMetaType::QVariantList) {
        const QVariantList list = value.toList();
        for (qsizetype i = 0; i < list.size(); ++i)
            listField(fields, path + u'.' + QString::number(i), list.at(i), true, depth + 1);
    }
}

} // namespace

QVariant BindingEntry::extractFromParsed(const Message &record) const
{
    if (parseMode == ParseMode::KeyValue || parseMode == ParseMode::DataPoint || parseMode == ParseMode::CanField)
        return record.value(key);
    if (parseMode == ParseMode::JsonPath) {
        // The first dot parts the top-level field from the rest: "a.b.0" finds the field "a" and
        // resolves "b.0" inside it.
        const qsizetype dot = jsonPath.indexOf(u'.');
        if (dot < 0)
            return record.value(jsonPath);
        const auto it = record.index.constFind(jsonPath.left(dot));
        if (it == record.index.constEnd())
            return {};
        return resolvePath(record.pairs.at(*it).second, QStringView(jsonPath).sliced(dot + 1));
    }
    if (parseMode == ParseMode::Modbus)
        return extractModbus(record);
    return {};
}

QVariant BindingEntry::extractModbus(const Message &record) const
{
    if (mbAccess == u"W")
        return {};
    // A negative filter accepts every slave. A record without "slave" counts as slave 0, so it
    // passes only a filter of 0 or a negative one; the function code below works alike.
    if (mbSlaveFilter >= 0 && record.value(QStringLiteral("slave"), 0).toLongLong() != mbSlaveFilter)
        return {};
    if (mbFcFilter >= 0 && record.value(QStringLiteral("fc"), 0).toLongLong() != mbFcFilter)
        return {};
    const QString prefix = ModbusArea::prefix(mbArea);
    if (prefix.isEmpty() || mbRegIndex < 0 || mbRegIndex >= kRegisterSpace)
        return {};
    // These values are returned as the record holds them; bit number, data type, scale and offset
    // play no part.
    if (prefix == u"co" || prefix == u"di")
        return record.value(fieldKey(prefix, mbRegIndex));
    // A bit number from 0 to 15 takes precedence over the data type. Word 0x0014 gives 1 for bit 2
    // and 0 for bit 3; any other bit number leads to the typed read below.
    if (mbBit >= 0 && mbBit <= 15) {
        const auto word = registerWord(record, fieldKey(prefix, mbRegIndex));
        if (!word)
            return {};
        return qint64((*word >> mbBit) & 1);
    }
    const int count = CommandEncoder::registerCount(mbDataType);
    // The whole value must fit the address space: a two-register type at 65535 would need address
    // 65536 and yields nothing.
    if (count == 0 || qint64(mbRegIndex) + count > kRegisterSpace)
        return {};
    QList<quint16> registers;
    registers.reserve(count);
    for (int i = 0; i < count; ++i) {
        // One missing or out-of-range word voids the whole value, so a partly received number is
        // never decoded.
        const auto word = registerWord(record, fieldKey(prefix, qint64(mbRegIndex) + i));
        if (!word)
            return {};
        registers.append(*word);
    }
    return decodeModbusRegisters(std::move(registers), mbDataType, mbRegOrder, mbScale, mbOffset);
}

// Walks value one dotted segment at a time. The found flag separates a path that ends at a null
// value (true) from a path that does not exist (false).
QVariant BindingEntry::resolvePath(const QVariant &value, QStringView path, bool *found)
{
    if (found)
        *found = false;
    const QVariant *current = &value;
    // Keeps the current value alive. Each step copies the member out before replacing holder,
    // since the member lives inside it.
    QVariant holder;
    qsizetype start = 0;
    while (true) {
        const qsizetype dot = path.indexOf(u'.', start);
        const QStringView segment = path.sliced(start, (dot < 0 ? path.size() : dot) - start);
        // Only a null that still has segments to resolve ends the search here; a null reached by
        // the last segment is returned as found.
        if (!current->isValid() || current->typeId() == QMetaType::Nullptr)
            return {};
        if (current->typeId() == QMetaType::QVariantMap) {
            // The type check above makes this cast valid, and reading through it avoids copying
            // the whole map.
            const QVariantMap &map = *static_cast<const QVariantMap *>(current->constData());
            const auto it = map.constFind(segment.toString());
            if (it == map.constEnd())
                return {};
            QVariant next = *it;
            holder = std::move(next);
        } else if (current->typeId() == QMetaType::QVariantList) {
            const QVariantList &list = *static_cast<const QVariantList *>(current->constData());
            bool ok = false;
            qint64 index = segment.trimmed().toInt(&ok, 10);
            if (!ok)
                return {};
            // Negative indexes count from the end: in a list of 3, -1 becomes 2, while -4 becomes
            // -1 and is rejected below.
            if (index < 0)
                index += list.size();
            if (index < 0 || index >= list.size())
                return {};
            QVariant next = list.at(index);
            holder = std::move(next);
        } else {
            return {};
        }
        current = &holder;
        if (dot < 0)
            break;
        start = dot + 1;
    }
    if (found)
        *found = true;
    return *current;
}

// Gives the start and length of the field within bytes; byteOffset counts from the end of the
// header. With header AA 55, tail BB, offset 1 and a two-byte type, AA 55 01 02 03 BB gives start
// 3 and length 2.
std::optional<std::pair<qsizetype, qsizetype>> BindingEntry::rawByteRange(QByteArrayView bytes) const
{
    if (parseMode != ParseMode::HexBytes || byteOffset < 0)
        return std::nullopt;
    qsizetype start = 0;
    if (!frameHeader.isEmpty()) {
        const qsizetype header = bytes.indexOf(frameHeader);
        if (header < 0)
            return std::nullopt;
        start = header + frameHeader.size();
    }
    qsizetype end = bytes.size();
    if (!frameTail.isEmpty()) {
        // The search begins behind the header, so header bytes that look like the tail do not end
        // the frame.
        const qsizetype tail = bytes.indexOf(frameTail, start);
        if (tail < 0)
            return std::nullopt;
        end = tail;
    }
    // An offset equal to the payload length passes: ASCII then yields an empty text, while a
    // numeric type fails the size check below.
    if (end - start < byteOffset)
        return std::nullopt;
    start += byteOffset;
    if (dataType == u"ASCII") {
        // Text stops before the first zero byte, or at the end of the payload if there is none.
        const qsizetype zero = bytes.sliced(start, end - start).indexOf('\0');
        return std::pair{start, zero < 0 ? end - start : zero};
    }
    if (!rawBindingDataTypes().contains(dataType))
        return std::nullopt;
    const qsizetype size = HexOptions::fieldSize(dataType);
    if (size <= 0 || end - start < size)
        return std::nullopt;
    return std::pair{start, size};
}

QVariant BindingEntry::extractFromRaw(QByteArrayView bytes) const
{
    const auto range = rawByteRange(bytes);
    if (!range)
        return {};
    const QByteArrayView field = bytes.sliced(range->first, range->second);
    if (dataType == u"ASCII")
        return QString::fromLatin1(field);
    // Any other byteOrder text means little endian: bytes 01 02 read as 258 in big endian and as
    // 513 otherwise.
    const bool bigEndian = byteOrder == u"大端(BE)";
    const uchar *data = reinterpret_cast<const uchar *>(field.data());
    // These readers check no length themselves; they rely on rawByteRange having required the
    // field size of dataType.
    auto unsigned16 = [&] { return bigEndian ? qFromBigEndian<quint16>(data) : qFromLittleEndian<quint16>(data); };
    auto unsigned32 = [&] { return bigEndian ? qFromBigEndian<quint32>(data) : qFromLittleEndian<quint32>(data); };
    if (dataType == u"uint8")
        return qint64(data[0]);
    if (dataType == u"int8")
        return qint64(qint8(data[0]));
    if (dataType == u"uint16")
        return qint64(unsigned16());
    // The cast through the signed type of the same width restores the sign: 0xFFFE becomes -2
    // instead of 65534.
    if (dataType == u"int16")
        return qint64(qint16(unsigned16()));
    if (dataType == u"uint32")
        return qint64(unsigned32());
    if (dataType == u"int32")
        return qint64(qint32(unsigned32()));
    // Reinterprets the bits rather than converting the number: 0x3F800000 gives 1.0.
    if (dataType == u"float32")
        return double(std::bit_cast<float>(unsigned32()));
    return {};
}

QList<QVariant> BindingEntry::extractAllFromRaw(const QByteArray &bytes, quint64 streamId, bool keepInvalid)
{
    auto it = streamBuffers.find(streamId);
    // Header and tail are handed over only when a stream's buffer is created. After changing them,
    // call resetStream, or known streams go on with the buffer built from the old ones.
    if (it == streamBuffers.end())
        it = streamBuffers.try_emplace(streamId, frameHeader, frameTail, kMaxPendingFrame).first;
    const QList<QByteArray> frames = it->second.feed(bytes);
    QList<QVariant> values;
    values.reserve(frames.size());
    for (const QByteArray &frame : frames) {
        QVariant value = extractFromRaw(frame);
        // With keepInvalid the result has one entry per frame, so positions in both lists agree;
        // without it, frames that yield nothing are dropped.
        if (value.isValid() || keepInvalid)
            values.append(std::move(value));
    }
    return values;
}

void BindingEntry::resetStream()
{
    // Unfinished frames of all streams are discarded; the next bytes of a stream start a new
    // buffer.
    streamBuffers.clear();
}

void BindingEntry::resetStream(quint64 streamId)
{
    streamBuffers.erase(streamId);
}

QList<TextFieldValue> textFieldValues(const Message &record)
{
    QList<TextFieldValue> fields;
    for (const auto &[key, value] : record.pairs)
        listField(fields, key, value, false, 0);
    return fields;
}

} // namespace tmsl
