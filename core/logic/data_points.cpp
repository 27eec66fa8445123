/*
 * Looks up and classifies the data points kept as JSON objects in the "points" array of a logic
 * object, checks where a device point takes its value from, and rewrites legacy input ids in push
 * buttons. DataPointIndex hashes the list once and parses bindings on demand, while findDataPoint
 * scans the list at each call. The dataPointSourceProblem overloads feed one another: the binding
 * becomes a BindingEntry, the widgets become a RouteResolver, and the last overload resolves the
 * route. Absent or mistyped JSON fields read as empty values here instead of raising an error.
 */
#include "core/logic/data_points.h"

#include "core/catalog/widget_tree.h"
#include "core/document/project.h"
#include "core/document/route_resolution.h"
#include "core/encoder/command_encoder.h"
#include "core/logic/binding.h"
#include "core/logic/value_format.h"
#include "core/text/quoted_input.h"
#include "core/text/translation.h"
#include "core/text/vocabulary.h"

#include <algorithm>
#include <cmath>

namespace tmsl {

namespace {

// The line edit is looked up by the full id and the point by the name inside it. An id that
// matches both or neither is kept, because picking one could tie the button to the wrong source.
QString migratedInputId(const QString &inputId, const QSet<QString> &lineEditIds, const QSet<QString> &pointNames)
{
    if (!isLegacyPointInput(inputId))
        return inputId;
    const QString name = pointNameForInput(inputId);
    const bool point = pointNames.contains(name);
    const bool lineEdit = lineEditIds.contains(inputId);
    if (point && !lineEdit)
        return pointInputId(name);
    if (lineEdit && !point)
        return widgetInputId(inputId);
    return inputId;
}

// Recurses through "children" with depth counted from 0 at the root list. Lists at kMaxWidgetDepth
// or deeper stay as they are, which bounds the recursion on the call stack.
QJsonArray migrateInputList(const QJsonArray &widgets, const QSet<QString> &lineEditIds, const QSet<QString> &pointNames,
                       int depth)
{
    QJsonArray result = widgets;
    for (qsizetype index = 0; index < result.size(); ++index) {
        QJsonObject widget = result.at(index).toObject();
        const QJsonObject before = widget;
        if (widget.value(QLatin1String("type")).toString() == WidgetType::PushButton) {
            QJsonObject properties = widget.value(QLatin1String("properties")).toObject();
            const QJsonObject original = properties;
            CommandEncoder::mapInputIds(properties, [&](const QString &inputId) {
                return migratedInputId(inputId, lineEditIds, pointNames);
            });
            // Written back only on a change, so a button without "properties" does not gain an
            // empty object.
            if (properties != original)
                widget.insert(QStringLiteral("properties"), properties);
        }
        const QJsonValue children = widget.value(QLatin1String("children"));
        if (children.isArray() && depth + 1 < kMaxWidgetDepth) {
            const QJsonArray migrated = migrateInputList(children.toArray(), lineEditIds, pointNames, depth + 1);
            if (migrated != children.toArray())
                widget.insert(QStringLiteral("children"), migrated);
        }
        // An element that is not an object reads as an empty one and equals before, so it keeps
        // its place and value.
        if (widget != before)
            result.replace(index, widget);
    }
    return result;
}

} // namespace

QJsonObject findDataPoint(const QJsonObject &logic, const QString &name)
{
    for (const QJsonValue &value : logic.value(QLatin1String("points")).toArray()) {
        const QJsonObject point = value.toObject();
        if (point.value(QLatin1String("name")).toString() == name)
            return point;
    }
    return {};
}

// In parsed the outer optional tells whether the row was read yet and the inner one whether its
// binding gave an entry. A binding that gives nothing is thus remembered too and not parsed again.
struct DataPointIndex::Readings {
    QJsonArray points;
    // Filled on demand: a pass asks for a few rows of many.
    QList<std::optional<std::optional<BindingEntry>>> parsed;
};

DataPointIndex::DataPointIndex(const QJsonObject &logic)
    : m_readings(std::make_shared<Readings>())
{
    const QJsonArray points = logic.value(QLatin1String("points")).toArray();
    m_readings->points = points;
    // One slot for each row, never resized later, so the references that readingBinding hands out
    // stay valid while the index or a copy of it lives.
    m_readings->parsed.resize(points.size());
    m_first.reserve(points.size());
    for (qsizetype row = 0; row < points.size(); ++row) {
        QJsonObject point = points.at(row).toObject();
        QString name = point.value(QLatin1String("name")).toString();
        // The first point of a name wins, as the linear search finds it.
        if (!m_first.contains(name))
            m_first.insert(std::move(name), First{std::move(point), row});
    }
}

QJsonObject DataPointIndex::find(const QString &name) const
{
    const auto found = m_first.constFind(name);
    return found == m_first.constEnd() ? QJsonObject() : found->point;
}

qsizetype DataPointIndex::firstRow(const QString &name) const
{
    const auto found = m_first.constFind(name);
    return found == m_first.constEnd() ? -1 : found->row;
}

// Takes the -1 of firstRow as well: a row out of range answers with the static empty entry, since
// a reference needs something lasting to refer to.
const std::optional<BindingEntry> &DataPointIndex::readingBinding(qsizetype row) const
{
    static const std::optional<BindingEntry> none;
    if (row < 0 || row >= m_readings->parsed.size())
        return none;
    std::optional<std::optional<BindingEntry>> &slot = m_readings->parsed[row];
    if (!slot)
        slot.emplace(pointReadingBinding(m_readings->points.at(row).toObject().value(QLatin1String("binding"))));
    return *slot;
}

QJsonObject pointsByName(const QJsonObject &logic)
{
    QJsonObject byName;
    for (const QJsonValue &value : logic.value(QLatin1String("points")).toArray()) {
        const QJsonObject point = value.toObject();
        byName.insert(point.value(QLatin1String("name")).toString(), point);
    }
    return byName;
}

QString dataPointGroup(const QJsonObject &point)
{
    return point.value(QLatin1String("group")).toString().trimmed();
}

void addDataPointGroup(Project &project, const QString &group)
{
    const QString name = group.trimmed();
    if (name.isEmpty())
        return;
    // A missing or non-array value reads as an empty list, so the insert below then starts a new
    // list.
    QJsonArray groups = project.logic.value(QLatin1String("dataPointGroups")).toArray();
    for (const QJsonValue &existing : groups) {
        if (existing.isString() && existing.toString() == name)
            return;
    }
    groups.append(name);
    project.logic.insert(QStringLiteral("dataPointGroups"), groups);
}

// The presence of the key decides, not its value: a null initial value still makes a parameter,
// which projectLogicProblem then refuses.
bool isProjectParameter(const QJsonObject &point)
{
    return point.contains(QLatin1String("initialValue"));
}

// A point is a parameter, calculated by a formula, or read from a device. A formula of blanks
// counts as none, so such a point with a binding is still a device point.
bool isDeviceDataPoint(const QJsonObject &point)
{
    return point.value(QLatin1String("binding")).isObject() && !isProjectParameter(point)
        && point.value(QLatin1String("expression")).toString().trimmed().isEmpty();
}

QString localControlParameterProblem(const QJsonObject &point, const QString &name, bool numeric)
{
    if (name.isEmpty())
        return {};
    const QJsonValue initial = point.value(QLatin1String("initialValue"));
    // For a numeric parameter 1500 passes, while 70000 gets the message about the range. An
    // unknown point arrives as an empty object without an initial value and gets the request to
    // choose a parameter.
    if (numeric) {
        if (initial.isDouble()) {
            if (ModbusPoll::parameterPeriod(initial.toDouble()))
                return {};
            return translated("采集周期参数 %1 的初始值必须为 0–60000 毫秒的整数").arg(quotedInput(name));
        }
        return translated("请选择数值工程参数：%1").arg(quotedInput(name));
    }
    if (initial.isBool())
        return {};
    return translated("请选择布尔工程参数：%1").arg(quotedInput(name));
}

std::optional<BindingEntry> pointReadingBinding(const QJsonValue &binding)
{
    static const QString displayType = WidgetType::NumericDisplay.toString();
    return BindingEntry::fromBinding(displayType, QJsonObject(), binding.toObject());
}

// Must use the same widget type and empty settings as pointReadingBinding, because the two
// projectLogicProblem overloads rely on both giving the same answer.
bool pointHasReadingBinding(const QJsonValue &binding)
{
    // As for a numeric display without settings bound the same way.
    static const QString displayType = WidgetType::NumericDisplay.toString();
    return BindingEntry::accepts(displayType, QJsonObject(), binding.toObject());
}

QString dataPointSourceProblem(const QJsonObject &binding, const QJsonArray &widgets, const QString &defaultParser,
                               ModbusParserChoice choice, DataRoute *route)
{
    // The temporary resolver lives until the call returns. A pass over many points should hold one
    // resolver and use the next overload, as this one builds it anew each time.
    return dataPointSourceProblem(binding, RouteResolver(widgets, defaultParser), choice, route);
}

QString dataPointSourceProblem(const QJsonObject &binding, const RouteResolver &resolver, ModbusParserChoice choice,
                               DataRoute *route)
{
    return dataPointSourceProblem(pointReadingBinding(binding), resolver, choice, route);
}

QString dataPointSourceProblem(const std::optional<BindingEntry> &entry, const RouteResolver &resolver,
                               ModbusParserChoice choice, DataRoute *route)
{
    // A device point never reads another point.
    if (!entry || entry->parseMode == ParseMode::DataPoint)
        return translated("来源绑定不完整");
    RouteFilter filter;
    filter.transport = bindingRouteTransport(entry->parseMode);
    QString problem;
    const std::optional<DataRoute> resolved =
        resolver.resolve(filter, DataRoute{entry->sourceCardId, entry->sourceEndpoint}, RoutePurpose::DataPoint, &problem, choice);
    // route is optional and written on success only; after a failure the caller's value is
    // unchanged.
    if (resolved && route)
        *route = *resolved;
    return resolved ? QString() : problem;
}

QJsonArray migrateLegacyInputIds(QJsonArray widgets, const QSet<QString> &lineEditIds, const QSet<QString> &pointNames)
{
    return migrateInputList(widgets, lineEditIds, pointNames, 0);
}

bool hasLegacyInputIdsToMigrate(const QList<WidgetRecord> &records, const QSet<QString> &lineEditIds,
                                const QSet<QString> &pointNames)
{
    // The migration rewrites the settings of push buttons only, each as below.
    return std::any_of(records.begin(), records.end(), [&](const WidgetRecord &record) {
        if (record.type != WidgetType::PushButton)
            return false;
        // Works on a copy with the same id rule as the migration, and the search stops at the
        // first button that would change.
        QJsonObject properties = record.properties;
        CommandEncoder::mapInputIds(properties, [&](const QString &inputId) {
            return migratedInputId(inputId, lineEditIds, pointNames);
        });
        return properties != record.properties;
    });
}

} // namespace tmsl
