#include "designer/properties/property_commit_rules.h"

#include "core/encoder/command_encoder.h"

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
    if (!spec.dataTypes.isEmpty() && !spec.dataTypes.contains(dataType))
        repairs.insert(QStringLiteral("mbDataType"), spec.dataTypes.first());
    if (!hasModbusValue)
        return repairs;
    bool ok = false;
    const qint64 count = properties.value(QStringLiteral("mbValue")).toVariant().toString().toLongLong(&ok, 10);
    bool valid = true;
    if (spec.kind == ModbusFunctionKind::Read)
        valid = ok && count >= 1 && count <= spec.maxCount;
    else if (spec.kind == ModbusFunctionKind::WriteCoil)
        valid = ok && (count == 0 || count == 1);
    if (!valid)
        repairs.insert(QStringLiteral("mbValue"), QStringLiteral("1"));
    return repairs;
}

} // namespace tmsl
