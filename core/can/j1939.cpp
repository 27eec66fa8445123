#include "core/can/j1939.h"

#include "core/text/quoted_input.h"
#include "core/text/translation.h"

#include <QRegularExpression>

namespace tmsl {

namespace J1939 {

namespace {

// Identifiers are 29 bits, so this value never stands for one.
constexpr quint32 kAmbiguous = 0xFFFFFFFFu;
constexpr quint32 kWithoutPriorityMask = 0x03FFFFFFu;
constexpr quint32 kPgnSourceMask = 0x03FF00FFu;

void insertUnique(QHash<quint32, quint32> &table, quint32 key, quint32 id)
{
    const auto it = table.find(key);
    if (it == table.end())
        table.insert(key, id);
    else
        *it = kAmbiguous;
}

std::optional<quint32> unique(const QHash<quint32, quint32> &table, quint32 key)
{
    const auto it = table.constFind(key);
    if (it == table.constEnd() || *it == kAmbiguous)
        return std::nullopt;
    return *it;
}

} // namespace

Identifier unpack(quint32 id)
{
    Identifier fields;
    fields.priority = quint8((id >> 26) & 0x7);
    fields.extendedDataPage = quint8((id >> 25) & 0x1);
    fields.dataPage = quint8((id >> 24) & 0x1);
    fields.pduFormat = quint8(id >> 16);
    fields.pduSpecific = quint8(id >> 8);
    fields.sourceAddress = quint8(id);
    fields.pdu1 = fields.pduFormat < 0xF0;
    fields.destination = fields.pdu1 ? fields.pduSpecific : 0xFF;
    fields.pgn = (id >> 8) & 0x3FFFF;
    if (fields.pdu1)
        fields.pgn &= 0x3FF00;
    return fields;
}

quint32 makeId(quint8 priority, quint32 pgn, quint8 destination, quint8 source)
{
    const quint32 priorityBits = quint32(priority & 0x7) << 26;
    if (((pgn >> 8) & 0xFF) >= 0xF0)
        return ((pgn & 0x3FFFF) << 8) | priorityBits | source;
    return ((pgn & 0x3FF00) << 8) | priorityBits | (quint32(destination) << 8) | source;
}

quint32 readPgn(const quint8 *bytes)
{
    return quint32(bytes[0]) | (quint32(bytes[1]) << 8) | (quint32(bytes[2]) << 16);
}

void writePgn(quint8 *bytes, quint32 pgn)
{
    bytes[0] = quint8(pgn);
    bytes[1] = quint8(pgn >> 8);
    bytes[2] = quint8(pgn >> 16);
}

std::optional<quint8> parseNodeAddress(QStringView text, QString *error)
{
    static const QRegularExpression pattern(QStringLiteral("^(?:0[xX])?([0-9A-Fa-f]{1,2})$"));
    if (error)
        error->clear();
    const QStringView trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const QRegularExpressionMatch match = pattern.match(trimmed);
    if (match.hasMatch()) {
        const uint value = match.capturedView(1).toUInt(nullptr, 16);
        if (value <= 0xFD)
            return quint8(value);
    }
    if (error)
        *error = translated("本地节点地址无效：%1（请输入 00–FD 的十六进制地址，或留空仅监听）").arg(quotedInput(trimmed));
    return std::nullopt;
}

void IdIndex::add(quint32 id)
{
    if (m_ids.contains(id))
        return;
    m_ids.insert(id);
    const quint32 withoutPriority = id & kWithoutPriorityMask;
    if (!m_withoutPriority.contains(withoutPriority))
        m_withoutPriority.insert(withoutPriority, id);
    const Identifier fields = unpack(id);
    if (!fields.pdu1)
        return;
    const quint32 key = id & kPgnSourceMask;
    insertUnique(m_pdu1ByPgnSource, key, id);
    if (fields.destination >= 0xFE)
        insertUnique(m_pdu1GlobalByPgnSource, key, id);
}

std::optional<quint32> IdIndex::find(quint32 id) const
{
    if (m_ids.contains(id))
        return id;
    const auto samePriority = m_withoutPriority.constFind(id & kWithoutPriorityMask);
    if (samePriority != m_withoutPriority.constEnd())
        return *samePriority;
    const quint8 format = quint8(id >> 16);
    if (format >= 0xF0)
        return std::nullopt;
    const quint8 destination = quint8(id >> 8);
    const quint32 key = id & kPgnSourceMask;
    if (destination == 0xFF)
        return unique(m_pdu1ByPgnSource, key);
    return unique(m_pdu1GlobalByPgnSource, key);
}

} // namespace J1939

namespace CanTransportMode {

bool enablesTransport(QStringView mode)
{
    return mode == J1939 || mode == Gb27930 || mode == IsoTp;
}

} // namespace CanTransportMode

} // namespace tmsl
