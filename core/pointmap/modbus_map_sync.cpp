#include "core/pointmap/modbus_map_sync.h"

#include "core/catalog/widget_tree.h"
#include "core/document/project.h"
#include "core/logic/data_points.h"
#include "core/protocol/modbus_area.h"
#include "core/text/error_text.h"
#include "core/text/json_number.h"
#include "core/text/quoted_input.h"
#include "core/text/translation.h"
#include "core/text/vocabulary.h"

#include <QHash>
#include <QJsonArray>
#include <QSet>

namespace tmsl {

namespace {

const QString kPoints = QStringLiteral("points");
const QString kBinding = QStringLiteral("binding");

bool onRoute(const QJsonObject &point, const QJsonObject &binding, const DataRoute &route)
{
    return isDeviceDataPoint(point) && binding.value(QLatin1String("parseMode")).toString() == ParseMode::Modbus
        && binding.value(QLatin1String("sourceCardId")).toString() == route.linkId
        && binding.value(QLatin1String("sourceEndpoint")).toString() == route.endpoint;
}

QString location(const QString &area, qint32 address, qint32 bit)
{
    return area + QString::number(address) + QLatin1Char('.') + QString::number(bit);
}

// The area code of a binding's "mbArea" label; holding registers when it has none.
QString bindingArea(const QJsonObject &binding)
{
    const auto it = binding.constFind(QLatin1String("mbArea"));
    return ModbusArea::prefix(it == binding.constEnd() ? QStringView(ModbusArea::HoldingRegisters)
                                                       : QStringView(it.value().toString()));
}

qint32 bindingInt(const QJsonObject &object, QLatin1String key, qint32 fallback)
{
    return wholeNumberOr<qint32>(object.value(key), fallback);
}

// Text -> data point index; -2 marks a text that several data points share.
class Index {
public:
    void add(const QString &text, qint64 index)
    {
        if (text.isEmpty())
            return;
        const auto it = m_indexes.find(text);
        if (it == m_indexes.end())
            m_indexes.insert(text, index);
        else
            it.value() = -2;
    }
    std::optional<qint64> find(const QString &text) const
    {
        const auto it = m_indexes.constFind(text);
        if (it == m_indexes.constEnd())
            return std::nullopt;
        return it.value();
    }

private:
    QHash<QString, qint64> m_indexes;
};

void setOrRemove(QJsonObject &object, const QString &key, bool present, const QJsonValue &value)
{
    if (present)
        object.insert(key, value);
    else
        object.remove(key);
}

} // namespace

void ModbusMapPoint::applyToBinding(QJsonObject &binding, const ModbusMapDevice &device) const
{
    QString areaLabel;
    for (const QString &label : ModbusArea::options()) {
        if (ModbusArea::prefix(label) == area) {
            areaLabel = label;
            break;
        }
    }
    binding.insert(QStringLiteral("mbMapKey"), key);
    binding.insert(QStringLiteral("mbArea"), areaLabel);
    binding.insert(QStringLiteral("mbRegIndex"), address);
    binding.insert(QStringLiteral("mbBit"), bit);
    // Bindings read a coil or register bit as one 16-bit word.
    binding.insert(QStringLiteral("mbDataType"), dataType == u"bool" ? QStringLiteral("uint16") : dataType);
    binding.insert(QStringLiteral("mbRegOrder"), effectiveRegOrder(device));
    binding.insert(QStringLiteral("mbSlaveFilter"), device.defaultSlave);
    binding.insert(QStringLiteral("mbPeriod"), pollMs != 0 ? pollMs : device.defaultPollMs);
    binding.insert(QStringLiteral("mbAccess"), modbusAccessCode(access));
    setOrRemove(binding, QStringLiteral("mbWriteFunc"), writeFunction != 0, writeFunction);
    setOrRemove(binding, QStringLiteral("mbScale"), scale != 1.0, scale);
    setOrRemove(binding, QStringLiteral("mbOffset"), offset != 0.0, offset);
}

int modbusPointSlave(const QJsonObject &binding, int defaultSlave)
{
    const int slave = bindingInt(binding, QLatin1String("mbSlaveFilter"), -1);
    return slave == -1 ? defaultSlave : slave;
}

int modbusRouteDefaultSlave(const Project &project, const DataRoute &route)
{
    if (route.linkId.isEmpty() || route.linkId == DataRoute::Broadcast)
        return 1;
    int slave = 1;
    visitWidgets(project.widgets, [&](const QJsonObject &widget) {
        if (widget.value(QLatin1String("id")).toString() != route.linkId)
            return true;
        slave = bindingInt(widget.value(QLatin1String("properties")).toObject(), QLatin1String("modbusSlave"), 1);
        return false;
    });
    return slave;
}

QJsonObject mergedPoint(const QJsonObject &existing, const QString &name, const ModbusMapPoint &point,
                        const ModbusMapDevice &device, const DataRoute &route)
{
    QJsonObject merged = existing;
    QJsonObject binding = existing.value(kBinding).toObject();
    binding.insert(QStringLiteral("parseMode"), QString(ParseMode::Modbus));
    binding.insert(QStringLiteral("sourceCardId"), route.linkId);
    setOrRemove(binding, QStringLiteral("sourceEndpoint"), !route.endpoint.isEmpty(), route.endpoint);
    point.applyToBinding(binding, device);
    merged.insert(kBinding, binding);
    merged.insert(QStringLiteral("name"), name);
    setOrRemove(merged, QStringLiteral("group"), !point.group.isEmpty(), point.group);
    setOrRemove(merged, QStringLiteral("unit"), !point.unit.isEmpty(), point.unit);
    setOrRemove(merged, QStringLiteral("enumTable"), !point.enumTable.isEmpty(), point.enumTable);
    setOrRemove(merged, QStringLiteral("description"), !point.description.isEmpty(), point.description);
    setOrRemove(merged, QStringLiteral("decimals"), point.decimals >= 0, point.decimals);
    setOrRemove(merged, QStringLiteral("defaultValue"), point.defaultValue.has_value(), point.defaultValue.value_or(0));
    setOrRemove(merged, QStringLiteral("min"), point.min.has_value(), point.min.value_or(0));
    setOrRemove(merged, QStringLiteral("max"), point.max.has_value(), point.max.value_or(0));
    return merged;
}

std::optional<ModbusPointSyncPlan> planModbusPointSync(const Project &project, const ModbusMap &map,
                                                       const DataRoute &route, QString *error,
                                                       QList<ModbusMapIssue> *issues)
{
    const qsizetype count = map.points.size();
    QList<bool> invalid(count, false);
    if (issues) {
        *issues = map.diagnose(*issues);
        for (const ModbusMapIssue &issue : std::as_const(*issues)) {
            if (issue.index < 0 || issue.index >= count) {
                fail(error, issue.message);
                return std::nullopt;
            }
            invalid[issue.index] = true;
        }
    } else if (!map.validate(error)) {
        return std::nullopt;
    }

    const int routeSlave = modbusRouteDefaultSlave(project, route);
    const QJsonArray dataPoints = project.logic.value(kPoints).toArray();
    QSet<QString> usedNames;
    Index byKey;
    Index byName;
    Index byLocation;
    for (qsizetype index = 0; index < dataPoints.size(); ++index) {
        const QJsonObject dataPoint = dataPoints.at(index).toObject();
        const QString name = dataPoint.value(QLatin1String("name")).toString().trimmed();
        usedNames.insert(name);
        const QJsonObject binding = dataPoint.value(kBinding).toObject();
        if (!onRoute(dataPoint, binding, route) || modbusPointSlave(binding, routeSlave) != map.device.defaultSlave)
            continue;
        byKey.add(binding.value(QLatin1String("mbMapKey")).toString(), index);
        byName.add(name, index);
        byLocation.add(location(bindingArea(binding), bindingInt(binding, QLatin1String("mbRegIndex"), 0),
                                bindingInt(binding, QLatin1String("mbBit"), -1)),
                       index);
    }

    QList<qint64> matches(count, -1);
    QSet<qint64> claimed;
    // One matching pass; false when a conflict ends planning.
    const auto matchBy = [&](const Index &index, auto textOf) {
        for (qsizetype i = 0; i < count; ++i) {
            if (invalid.at(i) || matches.at(i) >= 0)
                continue;
            const QString text = textOf(map.points.at(i));
            const std::optional<qint64> found = index.find(text);
            if (!found)
                continue;
            if (*found == -2) {
                const QString message = translated("多个工程数据点匹配 %1").arg(quotedInput(text));
                if (!issues)
                    return fail(error, message);
                issues->append({i, kBinding, message});
                invalid[i] = true;
                continue;
            }
            if (claimed.contains(*found))
                continue;
            matches[i] = *found;
            claimed.insert(*found);
        }
        return true;
    };
    if (!matchBy(byKey, [](const ModbusMapPoint &point) { return point.key; }))
        return std::nullopt;
    // Data points that an unusable map point names by key stay as they are.
    for (qsizetype i = 0; i < count; ++i) {
        if (!invalid.at(i))
            continue;
        if (const std::optional<qint64> found = byKey.find(map.points.at(i).key); found && *found >= 0)
            claimed.insert(*found);
    }
    if (!matchBy(byName, [](const ModbusMapPoint &point) { return point.name.trimmed(); }))
        return std::nullopt;
    if (!matchBy(byLocation, [](const ModbusMapPoint &point) { return location(point.area, point.address, point.bit); }))
        return std::nullopt;

    ModbusPointSyncPlan plan;
    for (auto it = map.enums.constBegin(); it != map.enums.constEnd(); ++it) {
        if (project.enumTables.value(it.key()) != QJsonValue(it.value()))
            plan.enumTables.insert(it.key(), it.value());
    }

    plan.changes.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        const ModbusMapPoint &point = map.points.at(i);
        ModbusPointChange change;
        change.key = point.key;
        if (invalid.at(i)) {
            change.kind = ModbusPointChange::Kind::Invalid;
            plan.changes.append(change);
            continue;
        }
        const qint64 matched = matches.at(i);
        const QJsonObject existing = matched >= 0 ? dataPoints.at(matched).toObject() : QJsonObject();
        QString name = existing.value(QLatin1String("name")).toString();
        if (name.isEmpty())
            name = point.name;
        if (matched < 0) {
            if (usedNames.contains(name.trimmed())) {
                const QString base = point.name.trimmed();
                for (qint64 suffix = 2;; ++suffix) {
                    name = base + QLatin1Char('_') + QString::number(suffix);
                    if (!usedNames.contains(name))
                        break;
                }
            }
            usedNames.insert(name.trimmed());
        }
        change.dataPoint = mergedPoint(existing, name, point, map.device, route);
        if (matched < 0) {
            change.kind = ModbusPointChange::Kind::Add;
        } else {
            change.projectIndex = matched;
            const bool tableChanges = !point.enumTable.isEmpty() && plan.enumTables.contains(point.enumTable);
            change.kind = change.dataPoint != existing || tableChanges ? ModbusPointChange::Kind::Update
                                                                        : ModbusPointChange::Kind::Unchanged;
        }
        plan.changes.append(change);
    }
    return plan;
}

bool applyModbusPointSync(Project &project, const ModbusMap &map, const DataRoute &route, QString *error)
{
    const std::optional<ModbusPointSyncPlan> plan = planModbusPointSync(project, map, route, error);
    if (!plan)
        return false;
    const QJsonArray before = project.logic.value(kPoints).toArray();
    QJsonArray points = before;
    for (const ModbusPointChange &change : plan->changes) {
        if (change.kind == ModbusPointChange::Kind::Add)
            points.append(change.dataPoint);
        else if (change.kind == ModbusPointChange::Kind::Update)
            points.replace(change.projectIndex, change.dataPoint);
    }
    if (points != before)
        project.logic.insert(kPoints, points);
    for (auto it = plan->enumTables.constBegin(); it != plan->enumTables.constEnd(); ++it)
        project.enumTables.insert(it.key(), it.value());
    return true;
}

std::optional<ModbusMap> extractModbusMapFromProject(const Project &project, const DataRoute &route, QString *error,
                                                     std::optional<int> slaveFilter)
{
    ModbusMap map;
    const int routeSlave = modbusRouteDefaultSlave(project, route);
    const QJsonArray dataPoints = project.logic.value(kPoints).toArray();
    bool first = true;
    for (const QJsonValue &value : dataPoints) {
        const QJsonObject dataPoint = value.toObject();
        const QJsonObject binding = dataPoint.value(kBinding).toObject();
        if (!onRoute(dataPoint, binding, route))
            continue;
        const int slave = modbusPointSlave(binding, routeSlave);
        if (slaveFilter && slave != *slaveFilter)
            continue;

        ModbusMapPoint point;
        point.name = dataPoint.value(QLatin1String("name")).toString();
        point.key = binding.value(QLatin1String("mbMapKey")).toString();
        if (point.key.isEmpty())
            point.key = point.name;
        point.group = dataPoint.value(QLatin1String("group")).toString();
        point.area = bindingArea(binding);
        point.address = bindingInt(binding, QLatin1String("mbRegIndex"), 0);
        point.bit = bindingInt(binding, QLatin1String("mbBit"), -1);
        if (point.area == u"di" || point.area == u"co" || point.bit >= 0)
            point.dataType = QStringLiteral("bool");
        else
            point.dataType = binding.value(QLatin1String("mbDataType")).toString(QStringLiteral("uint16"));
        point.regOrder = binding.value(QLatin1String("mbRegOrder")).toString(ModbusMapDevice().defaultRegOrder);
        const bool writable = point.area == u"hr" || point.area == u"co";
        point.access = parseModbusAccess(binding.value(QLatin1String("mbAccess")).toString())
                           .value_or(writable ? ModbusAccess::RW : ModbusAccess::R);
        point.writeFunction = bindingInt(binding, QLatin1String("mbWriteFunc"), 0);
        point.scale = binding.value(QLatin1String("mbScale")).toDouble(1.0);
        point.offset = binding.value(QLatin1String("mbOffset")).toDouble(0.0);
        point.pollMs = bindingInt(binding, QLatin1String("mbPeriod"), 0);
        point.decimals = bindingInt(dataPoint, QLatin1String("decimals"), -1);
        point.unit = dataPoint.value(QLatin1String("unit")).toString();
        point.description = dataPoint.value(QLatin1String("description")).toString();
        point.enumTable = dataPoint.value(QLatin1String("enumTable")).toString();
        if (!point.enumTable.isEmpty() && project.enumTables.contains(point.enumTable))
            map.enums.insert(point.enumTable, project.enumTables.value(point.enumTable).toString());
        for (const auto &[key, target] : {std::pair{QLatin1String("defaultValue"), &point.defaultValue},
                                          std::pair{QLatin1String("min"), &point.min},
                                          std::pair{QLatin1String("max"), &point.max}}) {
            if (const QJsonValue number = dataPoint.value(key); number.isDouble())
                *target = number.toDouble();
        }

        if (first) {
            map.device.defaultSlave = slave;
            map.device.defaultRegOrder = point.regOrder;
            first = false;
        } else if (slave != map.device.defaultSlave) {
            fail(error, translated("同一点表只能包含一个从站地址"));
            return std::nullopt;
        }
        if (point.regOrder == map.device.defaultRegOrder)
            point.regOrder.clear();
        map.points.append(point);
    }
    if (!map.validate(error))
        return std::nullopt;
    return map;
}

} // namespace tmsl
