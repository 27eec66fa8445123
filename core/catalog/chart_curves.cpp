#include "core/catalog/chart_curves.h"

#include "core/text/translation.h"
#include "core/text/vocabulary.h"

#include <QJsonValue>

#include <charconv>
#include <cstring>

namespace tmsl {

namespace {

struct CurveKey {
    const char *bindingKey;
    const char *suffix;
};

// "_curve_<curve>_", with room for a member's suffix.
QString curvePrefix(int curve)
{
    QString prefix;
    prefix.reserve(40);
    prefix.append(QLatin1String("_curve_"));
    prefix.append(QString::number(curve));
    prefix.append(u'_');
    return prefix;
}

// "_curve_<curve>_<suffix>" in bytes: the keys are ASCII, and the properties object compares its
// stored keys with such a key byte by byte, without a string made for each read.
class MemberKey {
public:
    QLatin1StringView of(int curve, const char *suffix)
    {
        char *out = m_bytes;
        std::memcpy(out, "_curve_", 7);
        out = std::to_chars(out + 7, out + 7 + 11, curve).ptr;
        *out++ = '_';
        const size_t length = std::strlen(suffix);
        // 19 bytes of prefix at most; the longest suffix has 21.
        Q_ASSERT(size_t(out - m_bytes) + length <= sizeof m_bytes);
        std::memcpy(out, suffix, length);
        return QLatin1StringView(m_bytes, qsizetype(out - m_bytes) + qsizetype(length));
    }

private:
    char m_bytes[64];
};

bool isSet(const QJsonValue &value)
{
    return !value.isNull() && !value.isUndefined();
}

bool fedByChannels(const QJsonObject &properties)
{
    return properties.value(TimingSource::Property).toString() == TimingSource::Channels;
}

// The members with a curve default, by their binding key and their stored suffix.
const CurveKey kMembers[] = {
    {"parseMode", "parseMode"},
    {"sourceCardId", "sourceCardId"},
    {"sourceEndpoint", "sourceEndpoint"},
    {"s7", "s7"},
    {"expression", "expression"},
    {"key", "key"},
    {"jsonPath", "jsonPath"},
    {"byteOffset", "byteOffset"},
    {"dataType", "dataType"},
    {"byteOrder", "byteOrder"},
    {"frameHeader", "frameHeader"},
    {"frameTail", "frameTail"},
    {"mbRegIndex", "regIndex"},
    {"mbBit", "mbBit"},
    {"mbDataType", "mbDataType"},
    {"mbRegOrder", "mbRegOrder"},
    {"mbFcFilter", "mbFcFilter"},
    {"mbSlaveFilter", "mbSlaveFilter"},
    {"mbPeriod", "mbPeriod"},
    {"mbArea", "mbArea"},
    {"canId", "canId"},
    {"canPrefix", "canPrefix"},
    {"canStartBit", "canStartBit"},
    {"canBitLength", "canBitLength"},
    {"canByteOrder", "canByteOrder"},
    {"canSigned", "canSigned"},
    {"canValueType", "canValueType"},
};

// The curve defaults of every member of kMembers; a channel-fed timing chart reads nothing until
// told. Built once: charts ask on every refresh of the form.
const QJsonObject &curveDefaults(const QJsonObject &properties)
{
    const auto defaults = [](const QString &parseMode) {
        return QJsonObject{
            {QStringLiteral("parseMode"), parseMode},
            {QStringLiteral("sourceCardId"), QString()},
            {QStringLiteral("sourceEndpoint"), QString()},
            {QStringLiteral("s7"), QJsonObject()},
            {QStringLiteral("expression"), QString()},
            {QStringLiteral("key"), QString()},
            {QStringLiteral("jsonPath"), QString()},
            {QStringLiteral("byteOffset"), 0},
            {QStringLiteral("dataType"), QStringLiteral("float32")},
            {QStringLiteral("byteOrder"), QStringLiteral("大端(BE)")},
            {QStringLiteral("frameHeader"), QString()},
            {QStringLiteral("frameTail"), QString()},
            {QStringLiteral("mbRegIndex"), 0},
            {QStringLiteral("mbBit"), -1},
            {QStringLiteral("mbDataType"), QStringLiteral("uint16")},
            {QStringLiteral("mbRegOrder"), QStringLiteral("大端(AB CD)")},
            {QStringLiteral("mbFcFilter"), -1},
            {QStringLiteral("mbSlaveFilter"), -1},
            {QStringLiteral("mbPeriod"), 0},
            {QStringLiteral("mbArea"), QString(ModbusArea::HoldingRegisters)},
            {QStringLiteral("canId"), QString()},
            {QStringLiteral("canPrefix"), QString()},
            {QStringLiteral("canStartBit"), 0},
            {QStringLiteral("canBitLength"), 8},
            {QStringLiteral("canByteOrder"), QString(CanByteOrder::Intel)},
            {QStringLiteral("canSigned"), false},
            {QStringLiteral("canValueType"), QString()},
        };
    };
    static const QJsonObject keyValueDefaults = defaults(ParseMode::KeyValue.toString());
    static const QJsonObject channelDefaults = defaults(ParseMode::None.toString());
    return fedByChannels(properties) ? channelDefaults : keyValueDefaults;
}

const QJsonObject &keyValueCurveDefaults()
{
    static const QJsonObject &defaults = curveDefaults(QJsonObject());
    return defaults;
}

// Point-map settings: copied as stored, null included, so the entry's own defaults apply only when
// the member is missing.
constexpr const char *kStoredMembers[] = {"mbScale", "mbOffset", "mbAccess", "mbWriteFunc", "mbMapKey",
                                          "mbPollEnableParameter", "mbPollPeriodParameter"};
// Copied only when set.
constexpr const char *kOptionalMembers[] = {"canFactor", "canOffset"};

} // namespace

QJsonObject chartCurveBinding(const QJsonObject &properties, int curve)
{
    // Start from the shared defaults and replace only the members the curve has set, instead of
    // building every key anew. The keys are ASCII: one byte buffer serves every member read, and
    // the object compares its stored keys with it byte by byte.
    MemberKey memberKey;
    const auto member = [&](const char *suffix) { return properties.constFind(memberKey.of(curve, suffix)); };

    QJsonObject binding = curveDefaults(properties);
    for (const CurveKey &entry : kMembers) {
        const auto it = member(entry.suffix);
        if (it != properties.constEnd() && isSet(*it))
            binding.insert(QLatin1String(entry.bindingKey), *it);
    }
    for (const char *key : kStoredMembers) {
        const auto it = member(key);
        if (it != properties.constEnd())
            binding.insert(QLatin1String(key), *it);
    }
    for (const char *key : kOptionalMembers) {
        const auto it = member(key);
        if (it != properties.constEnd() && isSet(*it))
            binding.insert(QLatin1String(key), *it);
    }
    return binding;
}

QJsonValue chartCurveMember(const QJsonObject &properties, int curve, QLatin1StringView bindingKey)
{
    MemberKey memberKey;
    const auto stored = [&](const char *suffix) { return properties.value(memberKey.of(curve, suffix)); };
    for (const CurveKey &entry : kMembers) {
        if (bindingKey == QLatin1String(entry.bindingKey)) {
            const QJsonValue value = stored(entry.suffix);
            if (isSet(value))
                return value;
            // The two sets of defaults differ only in the parse mode.
            return (bindingKey == QLatin1String("parseMode") ? curveDefaults(properties) : keyValueCurveDefaults())
                .value(bindingKey);
        }
    }
    for (const char *key : kStoredMembers) {
        if (bindingKey == QLatin1String(key))
            return stored(key);
    }
    for (const char *key : kOptionalMembers) {
        if (bindingKey == QLatin1String(key)) {
            const QJsonValue value = stored(key);
            return isSet(value) ? value : QJsonValue(QJsonValue::Undefined);
        }
    }
    return QJsonValue(QJsonValue::Undefined);
}

QString chartCurveName(const QJsonObject &properties, int curve)
{
    const QString prefix = curvePrefix(curve);
    const QString name = properties.value(prefix + QLatin1String("name")).toString();
    if (!name.isEmpty())
        return name;
    if (fedByChannels(properties)) {
        const QString key = properties.value(prefix + QLatin1String("key")).toString();
        const QString mode = properties.value(prefix + QLatin1String("parseMode")).toString();
        if (!key.isEmpty()) {
            if (mode == ParseMode::CanField)
                return key.mid(key.lastIndexOf(u'.') + 1);
            if (mode == ParseMode::DataPoint)
                return key;
        }
        return translated("通道 %1").arg(curve + 1);
    }
    return translated("曲线%1").arg(curve + 1);
}

} // namespace tmsl
