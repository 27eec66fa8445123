#include "comm/modbus/modbus_slave_store.h"

#include "core/encoder/command_encoder.h"
#include "core/pointmap/modbus_map.h"
#include "core/text/json_number.h"
#include "core/text/translation.h"

#include <QJsonValue>
#include <QRegularExpression>

#include <algorithm>
#include <limits>
#include <map>

namespace tmsl {

namespace {

constexpr qint64 kAddressSpace = 65536;
constexpr int kDefaultAreaCount = 100;

bool isLineSeparator(char16_t c)
{
    switch (c) {
    case u'\n':
    case u'\r':
    case 0x0B:
    case 0x0C:
    case 0x1C:
    case 0x1D:
    case 0x1E:
    case 0x85:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

// The value of a run of decimal digits of any script; nothing above 65535. Digits outside the
// Basic Multilingual Plane come as surrogate pairs and count as one digit each.
std::optional<int> digitsValue(QStringView digits)
{
    qint64 value = 0;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        char32_t codePoint = digits.at(i).unicode();
        if (QChar::isHighSurrogate(codePoint) && i + 1 < digits.size() && digits.at(i + 1).isLowSurrogate()) {
            codePoint = QChar::surrogateToUcs4(digits.at(i), digits.at(i + 1));
            ++i;
        }
        const int digit = QChar::digitValue(codePoint);
        if (digit < 0 || digit > 9)
            return std::nullopt;
        value = value * 10 + digit;
        // Checked per digit, so a run of any length never overflows.
        if (value > 65535)
            return std::nullopt;
    }
    return int(value);
}

const QRegularExpression &initLinePattern()
{
    // Unicode properties: \d takes the decimal digits of every script, not ASCII alone.
    static const QRegularExpression pattern = [] {
        QRegularExpression compiled(QRegularExpression::anchoredPattern(
                                        QStringLiteral(R"(\s*(co|di|hr|ir)(\d+)\s*=\s*(-?)(\d+)\s*)")),
                                    QRegularExpression::CaseInsensitiveOption
                                        | QRegularExpression::UseUnicodePropertiesOption);
        // Compiled here, inside the guarded initialisation, so threads only ever read it.
        compiled.optimize();
        return compiled;
    }();
    return pattern;
}

QString fieldKey(const QString &code, qint64 address)
{
    return code + QString::number(address);
}

QString initLine(const QString &code, qint64 address, quint16 word)
{
    return QStringLiteral("%1%2=%3").arg(code).arg(address).arg(word);
}

} // namespace

ModbusSlaveStore::ModbusSlaveStore(const QHash<QString, Area> &areas, const QString &init)
{
    const QStringList &codes = tables();
    for (qsizetype i = 0; i < codes.size(); ++i) {
        const auto requested = areas.constFind(codes.at(i));
        if (requested == areas.constEnd())
            continue;
        Area layout;
        layout.start = std::clamp(requested->start, 0, int(kAddressSpace - 1));
        if (requested->count > 0) {
            layout.count = int(std::min<qint64>(requested->count, kAddressSpace - layout.start));
            layout.count = std::min(layout.count, kMaxAreaCount);
        }
        m_areas[i] = layout;
        m_values[i] = QList<quint16>(layout.count, 0);
    }
    applyInit(init);
}

void ModbusSlaveStore::applyInit(const QString &init)
{
    const QRegularExpression &pattern = initLinePattern();
    const QStringView text(init);
    qsizetype lineStart = 0;
    while (lineStart <= text.size()) {
        qsizetype lineEnd = lineStart;
        while (lineEnd < text.size() && !isLineSeparator(text.at(lineEnd).unicode()))
            ++lineEnd;
        const QStringView line = text.mid(lineStart, lineEnd - lineStart);
        // CR LF is one break; any other separator ends a line on its own.
        qsizetype next = lineEnd + 1;
        if (lineEnd + 1 < text.size() && text.at(lineEnd) == u'\r' && text.at(lineEnd + 1) == u'\n')
            ++next;
        lineStart = next;

        if (line.isEmpty())
            continue;
        const QRegularExpressionMatch match = pattern.match(line);
        if (!match.hasMatch())
            continue;
        const int index = indexOf(match.captured(1).toLower());
        const std::optional<int> address = digitsValue(match.capturedView(2));
        const std::optional<int> magnitude = digitsValue(match.capturedView(4));
        if (index < 0 || !address || !magnitude)
            continue;
        const int value = match.capturedView(3).isEmpty() ? *magnitude : -*magnitude;
        const QString &code = tables().at(index);
        if (!contains(code, *address, 1))
            continue;
        const bool bits = index < 2;
        if (bits ? (value != 0 && value != 1) : (value < -32768 || value > 65535))
            continue;
        m_values[index][*address - m_areas[index].start] = quint16(value & 0xFFFF);
    }
}

ModbusSlaveStore ModbusSlaveStore::fromProperties(const QJsonObject &props)
{
    QHash<QString, Area> areas;
    for (const QString &code : tables()) {
        const QString prefix = areaPropertyPrefix(code);
        areas.insert(code, Area{wholeNumberOr<int>(props.value(prefix + QStringLiteral("Start")), 0),
                                wholeNumberOr<int>(props.value(prefix + QStringLiteral("Count")), kDefaultAreaCount)});
    }
    return ModbusSlaveStore(areas, props.value(QStringLiteral("slaveInit")).toString());
}

const QStringList &ModbusSlaveStore::tables()
{
    static const QStringList codes = {QStringLiteral("co"), QStringLiteral("di"), QStringLiteral("hr"),
                                      QStringLiteral("ir")};
    return codes;
}

int ModbusSlaveStore::indexOf(QStringView area)
{
    // Asked for every word a request reads or writes: two characters compared, no string.
    if (area.size() != 2)
        return -1;
    const char16_t first = area.at(0).unicode();
    const char16_t second = area.at(1).unicode();
    if (first == u'c' && second == u'o')
        return 0;
    if (first == u'd' && second == u'i')
        return 1;
    if (first == u'h' && second == u'r')
        return 2;
    if (first == u'i' && second == u'r')
        return 3;
    return -1;
}

int ModbusSlaveStore::readFunction(QStringView area)
{
    return indexOf(area) + 1;
}

QString ModbusSlaveStore::areaPropertyPrefix(QStringView area)
{
    const int index = indexOf(area);
    if (index < 0)
        return {};
    const QString &code = tables().at(index);
    return QStringLiteral("slave") + code.front().toUpper() + code.back();
}

ModbusSlaveStore::Area ModbusSlaveStore::area(QStringView name) const
{
    const int index = indexOf(name);
    return index < 0 ? Area{} : m_areas[index];
}

bool ModbusSlaveStore::contains(QStringView name, qint64 start, qint64 count) const
{
    const Area layout = area(name);
    // Both sides stay far inside 64 bits for any int start and any list size.
    return count > 0 && start >= layout.start && start <= qint64(layout.start) + layout.count
        && count <= qint64(layout.start) + layout.count - start;
}

quint16 ModbusSlaveStore::value(QStringView name, qint64 address) const
{
    if (!contains(name, address, 1))
        return 0;
    const int index = indexOf(name);
    return m_values[index].at(address - m_areas[index].start);
}

QList<quint16> ModbusSlaveStore::values(QStringView name, qint64 start, qint64 count) const
{
    if (!contains(name, start, count))
        return {};
    const int index = indexOf(name);
    const qsizetype from = start - m_areas[index].start;
    return QList<quint16>(m_values[index].cbegin() + from, m_values[index].cbegin() + from + count);
}

void ModbusSlaveStore::write(QStringView name, qint64 start, const QList<quint16> &values)
{
    if (!contains(name, start, values.size()))
        return;
    const int index = indexOf(name);
    std::copy(values.cbegin(), values.cend(), m_values[index].begin() + (start - m_areas[index].start));
}

QString ModbusSlaveStore::initialValues() const
{
    QStringList lines;
    const QStringList &codes = tables();
    for (qsizetype i = 0; i < codes.size(); ++i) {
        const QList<quint16> &words = m_values[i];
        for (qsizetype offset = 0; offset < words.size(); ++offset) {
            if (words.at(offset) != 0)
                lines.append(initLine(codes.at(i), m_areas[i].start + offset, words.at(offset)));
        }
    }
    return lines.join(u'\n');
}

QList<Message> ModbusSlaveStore::startMessages(int slave) const
{
    QList<Message> messages;
    const QStringList &codes = tables();
    for (qsizetype i = 0; i < codes.size(); ++i) {
        const Area layout = m_areas[i];
        if (layout.count <= 0)
            continue;
        Message message;
        message.reserve(layout.count + 2);
        message.insert(QStringLiteral("slave"), qint64(slave));
        message.insert(QStringLiteral("fc"), qint64(i + 1));
        for (int offset = 0; offset < layout.count; ++offset)
            message.insert(fieldKey(codes.at(i), qint64(layout.start) + offset), qint64(m_values[i].at(offset)));
        messages.append(std::move(message));
    }
    return messages;
}

Message ModbusSlaveStore::changeMessage(int slave, QStringView name, const QList<int> &addresses) const
{
    QList<qint64> changed;
    changed.reserve(addresses.size() * 3);
    for (const int address : addresses) {
        // Neighbours go along so that a reader of a two-register value sees both halves.
        for (qint64 candidate = qint64(address) - 1; candidate <= qint64(address) + 1; ++candidate) {
            if (contains(name, candidate, 1))
                changed.append(candidate);
        }
    }
    std::sort(changed.begin(), changed.end());
    changed.erase(std::unique(changed.begin(), changed.end()), changed.end());

    Message message;
    message.reserve(changed.size() + 2);
    message.insert(QStringLiteral("slave"), qint64(slave));
    message.insert(QStringLiteral("fc"), qint64(readFunction(name)));
    if (changed.isEmpty())
        return message;
    const QString &code = tables().at(indexOf(name));
    for (const qint64 address : changed)
        message.insert(fieldKey(code, address), qint64(value(code, address)));
    return message;
}

std::optional<QJsonObject> ModbusSlaveStore::propertiesForMap(const ModbusMap &map, QString *error)
{
    QJsonObject result;
    // Unclamped: the card's settings bring it into 1..247 when they are read.
    result.insert(QStringLiteral("modbusSlave"), map.device.defaultSlave);
    QStringList lines;
    QStringList cutAreas;

    for (const QString &code : tables()) {
        qint64 minAddr = std::numeric_limits<qint64>::max();
        qint64 endAddr = 0;
        // Ordered by address, the order of the "slaveInit" lines.
        std::map<qint64, quint16> defaults;
        for (const ModbusMapPoint &point : map.points) {
            if (point.area != code)
                continue;
            minAddr = std::min<qint64>(minAddr, point.address);
            endAddr = std::max<qint64>(endAddr, qint64(point.address) + point.registerCount());
            if (!point.defaultValue)
                continue;

            const bool boolean = point.dataType == u"bool";
            const double defaultValue = *point.defaultValue;
            const bool plain = point.scale == 1.0 && point.offset == 0.0 && !point.dataType.startsWith(u"float");
            const QString text = plain ? QString::number(defaultValue, 'f', 0) : QString::number(defaultValue, 'g', 17);
            const std::optional<QList<quint16>> words =
                CommandEncoder::modbusRegisters(text, boolean ? QStringLiteral("uint16") : point.dataType,
                                                point.effectiveRegOrder(map.device), nullptr, point.scale, point.offset);
            if (!words || words->isEmpty() || (boolean && words->first() > 1)) {
                if (error)
                    *error = translated("%1 的默认值超出原始数据类型范围").arg(point.name);
                return std::nullopt;
            }
            if (point.bit >= 0) {
                // A bit number past 15 leaves nothing in the low 16 bits; shifting by it is not done.
                const quint32 shifted = point.bit < 16 ? quint32(words->first()) << point.bit : 0;
                quint16 &word = defaults[point.address];
                word = quint16((word | shifted) & 0xFFFF);
            } else {
                for (qsizetype i = 0; i < words->size(); ++i)
                    defaults[qint64(point.address) + i] = words->at(i);
            }
        }

        qint64 start = 0;
        qint64 count = 0;
        if (endAddr != 0) {
            start = minAddr;
            count = endAddr - minAddr;
            if (count > kMaxAreaCount) {
                count = kMaxAreaCount;
                cutAreas.append(code.toUpper());
            }
        }
        const QString prefix = areaPropertyPrefix(code);
        result.insert(prefix + QStringLiteral("Start"), start);
        result.insert(prefix + QStringLiteral("Count"), count);
        for (const auto &[address, word] : defaults)
            lines.append(initLine(code, address, word));
    }
    result.insert(QStringLiteral("slaveInit"), lines.join(u'\n'));

    if (error) {
        if (cutAreas.isEmpty())
            error->clear();
        else
            *error = translated("%1 的地址跨度超过 %2，仅前 %2 个地址可用")
                         .arg(cutAreas.join(QStringLiteral(", ")), QString::number(kMaxAreaCount));
    }
    return result;
}

} // namespace tmsl
