#include "core/catalog/chart_curves.h"

#include "core/text/translation.h"
#include "core/text/vocabulary.h"

#include <QJsonValue>

namespace tmsl {

namespace {

struct CurveKey {
    const char *bindingKey;
    const char *suffix;
};

QString curvePrefix(int curve)
{
    return QStringLiteral("_curve_%1_").arg(curve);
}

bool isSet(const QJsonValue &value)
{
    return !value.isNull() && !value.isUndefined();
}

bool fedByChannels(const QJsonObject &properties)
{
    return properties.value(TimingSource::Property).toString() == TimingSource::Channels;
}

} // namespace

QJsonObject chartCurveBinding(const QJsonObject &properties, int curve)
{
    const QString prefix = curvePrefix(curve);
    const auto member = [&](const char *suffix) { return properties.value(prefix + QLatin1String(suffix)); };

    const QList<std::pair<CurveKey, QJsonValue>> withDefaults = {
        {{"parseMode", "parseMode"}, QString(fedByChannels(properties) ? ParseMode::None : ParseMode::KeyValue)},
        {{"sourceCardId", "sourceCardId"}, QString()},
        {{"sourceEndpoint", "sourceEndpoint"}, QString()},
        {{"s7", "s7"}, QJsonObject()},
        {{"expression", "expression"}, QString()},
        {{"key", "key"}, QString()},
        {{"jsonPath", "jsonPath"}, QString()},
        {{"byteOffset", "byteOffset"}, 0},
        {{"dataType", "dataType"}, QStringLiteral("float32")},
        {{"byteOrder", "byteOrder"}, QStringLiteral("大端(BE)")},
        {{"frameHeader", "frameHeader"}, QString()},
        {{"frameTail", "frameTail"}, QString()},
        {{"mbRegIndex", "regIndex"}, 0},
        {{"mbBit", "mbBit"}, -1},
        {{"mbDataType", "mbDataType"}, QStringLiteral("uint16")},
        {{"mbRegOrder", "mbRegOrder"}, QStringLiteral("大端(AB CD)")},
        {{"mbFcFilter", "mbFcFilter"}, -1},
        {{"mbSlaveFilter", "mbSlaveFilter"}, -1},
        {{"mbPeriod", "mbPeriod"}, 0},
        {{"mbArea", "mbArea"}, QString(ModbusArea::HoldingRegisters)},
        {{"canId", "canId"}, QString()},
        {{"canPrefix", "canPrefix"}, QString()},
        {{"canStartBit", "canStartBit"}, 0},
        {{"canBitLength", "canBitLength"}, 8},
        {{"canByteOrder", "canByteOrder"}, QString(CanByteOrder::Intel)},
        {{"canSigned", "canSigned"}, false},
        {{"canValueType", "canValueType"}, QString()},
    };
    QJsonObject binding;
    for (const auto &[key, fallback] : withDefaults) {
        const QJsonValue value = member(key.suffix);
        binding.insert(QLatin1String(key.bindingKey), isSet(value) ? value : fallback);
    }
    // Point-map settings: copied as stored, null included, so the entry's own defaults apply
    // only when the member is missing.
    for (const char *key : {"mbScale", "mbOffset", "mbAccess", "mbWriteFunc", "mbMapKey", "mbPollEnableParameter",
                            "mbPollPeriodParameter"}) {
        const auto it = properties.constFind(prefix + QLatin1String(key));
        if (it != properties.constEnd())
            binding.insert(QLatin1String(key), *it);
    }
    for (const char *key : {"canFactor", "canOffset"}) {
        const QJsonValue value = member(key);
        if (isSet(value))
            binding.insert(QLatin1String(key), value);
    }
    return binding;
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
