#include "core/s7/s7_address.h"

#include "core/text/error_text.h"
#include "core/text/quoted_input.h"
#include "core/text/translation.h"
#include "core/text/vocabulary.h"

#include <QJsonValue>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

namespace tmsl::S7 {

namespace {

constexpr qint64 kAreaBytes = 2097152;

struct TypeRow {
    const char16_t *name;
    qint32 size;
    double minimum;
    double maximum;
};

// Indexed by kind.
constexpr TypeRow kTypes[] = {
    {u"BOOL", 1, 0, 1},
    {u"BYTE", 1, 0, 255},
    {u"SINT", 1, -128, 127},
    {u"WORD", 2, 0, 65535},
    {u"INT", 2, -32768, 32767},
    {u"DWORD", 4, 0, 4294967295.0},
    {u"DINT", 4, -2147483648.0, 2147483647.0},
    {u"REAL", 4, -3.4028234663852886e38, 3.4028234663852886e38},
};
constexpr int kTypeCount = int(std::size(kTypes));

const QRegularExpression &dbBit()
{
    static const QRegularExpression pattern(QStringLiteral("^DB([0-9]+)\\.DBX([0-9]+)\\.([0-7])$"));
    return pattern;
}
const QRegularExpression &dbWord()
{
    static const QRegularExpression pattern(QStringLiteral("^DB([0-9]+)\\.DB([BWD])([0-9]+)$"));
    return pattern;
}
const QRegularExpression &areaBit()
{
    static const QRegularExpression pattern(QStringLiteral("^([MIQ])X?([0-9]+)\\.([0-7])$"));
    return pattern;
}
const QRegularExpression &areaWord()
{
    static const QRegularExpression pattern(QStringLiteral("^([MIQ])([BWD])([0-9]+)$"));
    return pattern;
}
const QRegularExpression &integerPattern()
{
    static const QRegularExpression pattern(QStringLiteral("^[+-]?[0-9]+$"));
    return pattern;
}
const QRegularExpression &octetPattern()
{
    static const QRegularExpression pattern(QStringLiteral("^(0|[1-9][0-9]{0,2})$"));
    return pattern;
}

qint32 widthOfLetter(QStringView letter)
{
    return letter == u"D" ? 4 : letter == u"W" ? 2 : 1;
}

QChar widthLetter(qint32 width)
{
    return width == 4 ? u'D' : width == 2 ? u'W' : u'B';
}

qint32 areaOfLetter(QStringView letter)
{
    if (letter == u"M")
        return Flags;
    if (letter == u"I")
        return Inputs;
    return Outputs;
}

// Integers, reals and texts that convert to a finite double; booleans are not numbers.
bool asDouble(const QVariant &value, double *out)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Float:
    case QMetaType::Double:
    case QMetaType::QString:
        break;
    default:
        return false;
    }
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return false;
    *out = number;
    return true;
}

bool encodeChecked(const QVariant &value, const DataType &type, QByteArray *out)
{
    if (type.kind < 0 || type.kind >= kTypeCount)
        return false;
    const TypeRow &row = kTypes[type.kind];
    QByteArray bytes(row.size, '\0');
    if (type.kind == 0) {
        bool on = false;
        if (value.typeId() == QMetaType::Bool) {
            on = value.toBool();
        } else if (value.typeId() == QMetaType::QString) {
            const QString word = value.toString().trimmed().toLower();
            if (word == u"true" || word == u"1")
                on = true;
            else if (word == u"false" || word == u"0")
                on = false;
            else
                return false;
        } else {
            double number = 0;
            if (!asDouble(value, &number) || (number != 0 && number != 1))
                return false;
            on = number == 1;
        }
        bytes[0] = on ? '\x01' : '\x00';
        *out = bytes;
        return true;
    }
    if (type.kind == 7) {
        double number = 0;
        if (!asDouble(value, &number) || std::fabs(number) > row.maximum)
            return false;
        const float single = float(number);
        quint32 bits = 0;
        std::memcpy(&bits, &single, sizeof bits);
        for (int i = 0; i < 4; ++i)
            bytes[i] = char((bits >> (24 - 8 * i)) & 0xFF);
        *out = bytes;
        return true;
    }
    if (value.typeId() == QMetaType::QString && !integerPattern().match(value.toString().trimmed()).hasMatch())
        return false;
    double number = 0;
    if (!asDouble(value, &number))
        return false;
    if (std::fabs(number) < 4503599627370496.0 && number != std::trunc(number))
        return false;
    if (number < row.minimum || number > row.maximum)
        return false;
    const quint64 raw = quint64(qint64(number));
    for (int i = 0; i < row.size; ++i)
        bytes[i] = char((raw >> (8 * (row.size - 1 - i))) & 0xFF);
    *out = bytes;
    return true;
}

// A missing key gives the default; else a finite whole JSON number within the limits.
bool boundedInteger(const QJsonObject &object, const QString &key, qint32 fallback, qint32 minimum, qint32 maximum,
                    qint32 *out)
{
    const auto it = object.constFind(key);
    if (it == object.constEnd()) {
        *out = fallback;
        return true;
    }
    if (!it->isDouble())
        return false;
    const double number = it->toDouble();
    if (!std::isfinite(number) || number != std::floor(number) || number < minimum || number > maximum)
        return false;
    *out = qint32(number);
    return true;
}

bool validHost(const QString &host)
{
    const QStringList parts = host.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    for (const QString &part : parts) {
        if (!octetPattern().match(part).hasMatch() || part.toInt() > 255)
            return false;
    }
    return true;
}

} // namespace

QString Address::areaKey() const
{
    switch (area) {
    case DataBlock:
        return QStringLiteral("DB%1").arg(dbNumber);
    case Flags:
        return QStringLiteral("M");
    case Inputs:
        return QStringLiteral("I");
    case Outputs:
        return QStringLiteral("Q");
    default:
        return {};
    }
}

bool parseAddress(QStringView text, Address *address, QString *error)
{
    const QString upper = text.trimmed().toString().toUpper();
    Address parsed;
    QStringView dbDigits;
    QStringView byteDigits;
    QRegularExpressionMatch match;
    // The first letter rules out two of the four patterns, which halves the matching work.
    const bool dataBlock = upper.startsWith(u'D');
    if (dataBlock && (match = dbBit().match(upper)).hasMatch()) {
        dbDigits = match.capturedView(1);
        byteDigits = match.capturedView(2);
        parsed.bit = match.capturedView(3).toInt();
    } else if (dataBlock && (match = dbWord().match(upper)).hasMatch()) {
        dbDigits = match.capturedView(1);
        parsed.width = widthOfLetter(match.capturedView(2));
        byteDigits = match.capturedView(3);
    } else if (!dataBlock && (match = areaBit().match(upper)).hasMatch()) {
        parsed.area = areaOfLetter(match.capturedView(1));
        byteDigits = match.capturedView(2);
        parsed.bit = match.capturedView(3).toInt();
    } else if (!dataBlock && (match = areaWord().match(upper)).hasMatch()) {
        parsed.area = areaOfLetter(match.capturedView(1));
        parsed.width = widthOfLetter(match.capturedView(2));
        byteDigits = match.capturedView(3);
    } else {
        setError(error, translated("无效 S7 地址：%1（示例 DB1.DBX0.0、DB1.DBD4、M0.0、QW2）").arg(quotedInput(text)));
        return false;
    }
    bool ok = false;
    const qulonglong byte = byteDigits.toULongLong(&ok);
    if (!ok || byte > quint64(kAreaBytes - 1) || byte + quint64(parsed.width) > quint64(kAreaBytes)) {
        setError(error, translated("S7 字节偏移超出范围：%1").arg(quotedInput(text)));
        return false;
    }
    parsed.byteOffset = qint32(byte);
    if (parsed.area == DataBlock) {
        const qulonglong db = dbDigits.toULongLong(&ok);
        if (!ok || db < 1 || db > 65535) {
            setError(error, translated("DB 编号必须为 1–65535：%1").arg(quotedInput(text)));
            return false;
        }
        parsed.dbNumber = qint32(db);
    }
    QString canonical;
    canonical.reserve(20);
    if (parsed.area == DataBlock)
        canonical.append(u"DB").append(QString::number(parsed.dbNumber)).append(u".DB");
    else
        canonical.append(upper.at(0));
    if (parsed.bit >= 0) {
        if (parsed.area == DataBlock)
            canonical.append(u'X');
        canonical.append(QString::number(parsed.byteOffset)).append(u'.').append(QChar(u'0' + parsed.bit));
    } else {
        canonical.append(widthLetter(parsed.width)).append(QString::number(parsed.byteOffset));
    }
    parsed.text = canonical;
    if (address)
        *address = parsed;
    if (error)
        error->clear();
    return true;
}

bool parseDataType(QStringView text, DataType *type, QString *error)
{
    const QString upper = text.trimmed().toString().toUpper();
    for (int kind = 0; kind < kTypeCount; ++kind) {
        if (QStringView(kTypes[kind].name) == upper) {
            if (type)
                *type = DataType{kind, kTypes[kind].size, QString::fromUtf16(kTypes[kind].name)};
            if (error)
                error->clear();
            return true;
        }
    }
    setError(error, translated("不支持的数据类型：%1").arg(quotedInput(text.toString())));
    return false;
}

QStringList dataTypes()
{
    QStringList names;
    for (const TypeRow &row : kTypes)
        names.append(QString::fromUtf16(row.name));
    return names;
}

bool encodeValue(const QVariant &value, const DataType &type, QByteArray *bytes, QString *error)
{
    QByteArray encoded;
    if (!encodeChecked(value, type, &encoded)) {
        setError(error, translated("值“%1”无效或超出 %2 范围").arg(quotedInput(value.toString()), type.name));
        return false;
    }
    if (bytes)
        *bytes = encoded;
    if (error)
        error->clear();
    return true;
}

QVariant decodeValue(const char *data, qint64 size, const DataType &type, int bit)
{
    if (!data || type.kind < 0 || type.kind >= kTypeCount || size < kTypes[type.kind].size)
        return {};
    const auto byteAt = [data](int i) { return quint32(quint8(data[i])); };
    switch (type.kind) {
    case 0:
        if (bit < 0 || bit > 7)
            return {};
        return QVariant(bool((byteAt(0) >> bit) & 1));
    case 1:
        return QVariant(quint32(byteAt(0)));
    case 2:
        return QVariant(qint32(qint8(byteAt(0))));
    case 3:
        return QVariant(quint32((byteAt(0) << 8) | byteAt(1)));
    case 4:
        return QVariant(qint32(qint16((byteAt(0) << 8) | byteAt(1))));
    default:
        break;
    }
    const quint32 word = (byteAt(0) << 24) | (byteAt(1) << 16) | (byteAt(2) << 8) | byteAt(3);
    if (type.kind == 5)
        return QVariant(word);
    if (type.kind == 6)
        return QVariant(qint32(word));
    float single = 0;
    std::memcpy(&single, &word, sizeof single);
    return QVariant(double(single));
}

std::optional<Config> config(const QJsonObject &properties, QString *error)
{
    const auto fail = [error]() -> std::optional<Config> {
        setError(error, translated("S7 连接参数无效，请检查 IPv4 地址、机架、插槽、端口与周期"));
        return std::nullopt;
    };
    Config settings;
    if (properties.contains(QLatin1String("host"))) {
        const QJsonValue host = properties.value(QLatin1String("host"));
        if (!host.isString())
            return fail();
        settings.host = host.toString().trimmed();
    }
    if (!validHost(settings.host))
        return fail();
    if (!boundedInteger(properties, QStringLiteral("port"), 102, 1, 65535, &settings.port)
        || !boundedInteger(properties, QStringLiteral("rack"), 0, 0, 7, &settings.rack)
        || !boundedInteger(properties, QStringLiteral("slot"), 1, 0, 31, &settings.slot)
        || !boundedInteger(properties, QStringLiteral("connectionType"), 1, 1, 3, &settings.connectionType)
        || !boundedInteger(properties, QStringLiteral("period"), 500, 1, 60000, &settings.period)
        || !boundedInteger(properties, QStringLiteral("timeout"), 1000, 1, 60000, &settings.timeout)
        || !boundedInteger(properties, QStringLiteral("reconnectInterval"), 1000, 1, 60000, &settings.reconnectInterval))
        return fail();
    for (const auto &[key, target] : {std::pair{QStringLiteral("autoConnect"), &settings.autoConnect},
                                      std::pair{QStringLiteral("autoReconnect"), &settings.autoReconnect}}) {
        const auto it = properties.constFind(key);
        if (it == properties.constEnd())
            continue;
        if (!it->isBool())
            return fail();
        *target = it->toBool();
    }
    return settings;
}

std::optional<Point> point(const QJsonObject &object, QString *error)
{
    const QJsonValue address = object.value(QLatin1String("address"));
    const QJsonValue dataType = object.value(QLatin1String("dataType"));
    if (!address.isString() || !dataType.isString()) {
        if (error && error->isEmpty())
            *error = translated("请填写 S7 地址和数据类型");
        return std::nullopt;
    }
    Point parsed;
    if (!parseAddress(address.toString(), &parsed.address, error) || !parseDataType(dataType.toString(), &parsed.dataType, error))
        return std::nullopt;
    const bool bitAddress = parsed.address.bit >= 0;
    const bool boolType = parsed.dataType.kind == 0;
    if (bitAddress != boolType || parsed.address.width != parsed.dataType.size) {
        setError(error, translated("S7 地址宽度与数据类型不匹配"));
        return std::nullopt;
    }
    if (!boundedInteger(object, QStringLiteral("period"), 0, 0, 60000, &parsed.period)) {
        setError(error, translated("S7 采集周期必须为 0–60000 毫秒"));
        return std::nullopt;
    }
    return parsed;
}

QJsonObject pointJson(const Point &point)
{
    return QJsonObject{{QStringLiteral("address"), point.address.text},
                       {QStringLiteral("dataType"), point.dataType.name},
                       {QStringLiteral("period"), point.period}};
}

QString writeValueProblem(const QJsonObject &properties, const DataType &type, const QString &widgetType)
{
    QStringList keys;
    if (widgetType == WidgetType::PushButton) {
        if (properties.value(QLatin1String("s7InputId")).toString().isEmpty())
            keys = {QStringLiteral("value")};
    } else if (widgetType == WidgetType::ToggleSwitch) {
        keys = {QStringLiteral("onValue"), QStringLiteral("offValue")};
    }
    const QJsonObject command = properties.value(QLatin1String("s7Command")).toObject();
    for (const QString &key : keys) {
        const auto it = command.constFind(key);
        if (it == command.constEnd())
            continue;
        QString problem;
        if (!encodeValue(it->toVariant(), type, nullptr, &problem))
            return problem;
    }
    return {};
}

} // namespace tmsl::S7
