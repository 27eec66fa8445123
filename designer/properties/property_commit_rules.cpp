/*
 * Works out what one committed property drags along with it: whether the form changes shape, and
 * which other values must follow so that the set stays consistent. Nothing is written here; a
 * repair function returns the keys and values to store, and an empty object means there is nothing
 * to do. The repairs read the properties as they stand after the commit, so the new value has to
 * be in them first. Where the previous state matters, the caller passes it separately, as
 * oldTransport or oldCount.
 */
#include "designer/properties/property_commit_rules.h"

#include "core/catalog/widget_tree.h"
#include "core/encoder/command_encoder.h"
#include "core/text/translation.h"
#include "core/text/vocabulary.h"

#include <QSet>
#include <QVariant>

namespace tmsl {

bool isStructuralCommit(const QString &type, const QString &key, bool hasModbusValue)
{
    static const QSet<QString> structural{
        QStringLiteral("bitProfile"),    QStringLiteral("currentCurve"),  QStringLiteral("curveCount"),
        QStringLiteral("timingSource"),  QStringLiteral("tabNames"),      QStringLiteral("defaultParser"),
        QStringLiteral("options"),       QStringLiteral("recordColumns"), QStringLiteral("commandInputs"),
        QStringLiteral("enumTable"),     QStringLiteral("colorRanges"),   QStringLiteral("feedbackMode"),
        QStringLiteral("parameterName")};
    if (type == QLatin1String("SpinBox") && (key == QLatin1String("numberMode") || key == QLatin1String("decimals")))
        return true;
    // On a type without "mbValue" these two keys do not count as structural, since neither is in
    // the set above.
    if (hasModbusValue && (key == QLatin1String("mbFunc") || key == QLatin1String("mbDataType")))
        return true;
    return structural.contains(key);
}

QJsonObject modbusFunctionRepairs(const QJsonObject &properties, bool hasModbusValue)
{
    using namespace CommandEncoder;
    const ModbusFunctionSpec spec = modbusFunctionSpec(functionCode(properties.value(QStringLiteral("mbFunc")).toString()));
    QJsonObject repairs;
    const QString dataType = properties.value(QStringLiteral("mbDataType")).toString();
    // An empty list means the function sets no limit on the type; testing it first also keeps
    // first() off an empty list.
    if (!spec.dataTypes.isEmpty() && !spec.dataTypes.contains(dataType))
        repairs.insert(QStringLiteral("mbDataType"), spec.dataTypes.first());
    if (!hasModbusValue)
        return repairs;
    bool ok = false;
    // Read through a string in base 10, so a missing value, blank text, "1.5" or "0x10" leaves ok
    // false and counts as invalid for a read or a coil write.
    const qint64 count = properties.value(QStringLiteral("mbValue")).toVariant().toString().toLongLong(&ok, 10);
    bool valid = true;
    // A read of "0" or of maxCount + 1 becomes "1", while a coil write keeps "0" and "1". For the
    // other kinds valid stays true and the value is left alone.
    if (spec.kind == ModbusFunctionKind::Read)
        valid = ok && count >= 1 && count <= spec.maxCount;
    else if (spec.kind == ModbusFunctionKind::WriteCoil)
        valid = ok && (count == 0 || count == 1);
    if (!valid)
        repairs.insert(QStringLiteral("mbValue"), QStringLiteral("1"));
    return repairs;
}

QString cardEndpointKey(const QString &key)
{
    if (key == QLatin1String("commandTargetId"))
        return QStringLiteral("commandEndpoint");
    if (key == QLatin1String("curveSourceCardId"))
        return QStringLiteral("curveSourceEndpoint");
    if (key == QLatin1String("sourceCardId"))
        return QStringLiteral("sourceEndpoint");
    return QString();
}

QJsonObject releaseCommandRepairs(const QString &type, const QString &key, const QJsonObject &properties)
{
    if (type != QLatin1String("PushButton")
        || (key != QLatin1String("triggerMode") && key != QLatin1String("commandMode") && key != QLatin1String("mbFunc")))
        return {};
    const QString mode = properties.value(QStringLiteral("commandMode")).toString();
    if (!CommandEncoder::usesMomentaryRelease(properties) || (mode != QLatin1String("Modbus") && mode != QLatin1String("S7")))
        return {};
    // Text of spaces only counts as blank; a command the user has entered is kept.
    if (!properties.value(QStringLiteral("releaseCommand")).toString().trimmed().isEmpty())
        return {};
    return QJsonObject{{QStringLiteral("releaseCommand"), QStringLiteral("0")}};
}

int transportDefaultInterval(const QString &transport)
{
    // PropertyEditor::itemValue spells out the same 10, 0 and 50 for an item with no stored
    // interval, so a change here must be made there too.
    if (transport == CanTransportMode::Gb27930)
        return 10;
    if (transport == CanTransportMode::IsoTp)
        return 0;
    return 50;
}

QJsonObject transportIntervalRepairs(const QJsonObject &properties, const QString &oldTransport)
{
    const QString transport = properties.value(QStringLiteral("canTransport")).toString();
    if (transport == oldTransport)
        return {};
    const int oldDefault = transportDefaultInterval(oldTransport);
    // A missing key reads as 0, which differs from a default of 50, so contains() is what lets it
    // through to the new default. From ISO-TP to GB/T 27930, a stored 0 becomes 10 and a stored 25
    // stays.
    if (properties.value(QStringLiteral("canTpIntervalMs")).toVariant().toInt() != oldDefault
        && properties.contains(QStringLiteral("canTpIntervalMs")))
        return {};
    return QJsonObject{{QStringLiteral("canTpIntervalMs"), transportDefaultInterval(transport)}};
}

QJsonObject curveCountRepairs(const QString &type, int oldCount, const QJsonObject &properties)
{
    const int count = chartCurveCount(type, properties);
    QJsonObject repairs;
    if (type != QLatin1String("DigitalTimingChart")) {
        // Going from 2 curves to 4 names indexes 2 and 3 "曲线3" and "曲线4". A name left from an
        // earlier, larger count is kept.
        for (int curve = oldCount; curve < count; ++curve) {
            const QString key = QStringLiteral("_curve_%1_%2").arg(curve).arg(QStringLiteral("name"));
            if (!properties.contains(key))
                repairs.insert(key, translated("曲线%1").arg(curve + 1));
        }
    }
    // The index is zero-based: with 3 curves, a stored 3 becomes 2.
    if (properties.value(QStringLiteral("currentCurve")).toVariant().toInt() >= count)
        repairs.insert(QStringLiteral("currentCurve"), count - 1);
    return repairs;
}

} // namespace tmsl
