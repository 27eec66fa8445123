#pragma once
// Rules over the project's logic object: evaluation order, names and groups of data points, the
// one-line source text of a device point, the full logic check and the completion of point writes.
#include "core/document/route_resolution.h"
#include "core/protocol/data_route.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

namespace tmsl {

struct BindingEntry;
class DataPointIndex;
class Project;

// Limits of the logic object: a point's "staleAfterMs", a periodic rule's "intervalMs" and the
// level an alarm without a valid one counts as.
inline constexpr qint64 kMaxStaleAfterMs = 86400000;
inline constexpr qint64 kMinRuleIntervalMs = 50;
inline constexpr qint64 kMaxRuleIntervalMs = 86400000;
inline constexpr int kDefaultAlarmLevel = 2;

// Point names in evaluation order (each calculated point after the points it reads); empty on a
// cycle or a reference to a missing point, and when there are no points.
QStringList dataPointOrder(const QJsonObject &logic);
// The points' "name" values as stored, in list order; only parameters when parametersOnly.
QStringList dataPointNames(const QJsonObject &logic, bool parametersOnly = false);
// Declared groups first, then groups that only points use, without repeats.
QStringList dataPointGroups(const QJsonObject &logic);
// Renames a group, merges it into an existing one, or deletes it when newName is blank.
void renameDataPointGroup(Project *project, const QString &oldName, const QString &newName);
// Where a device point's value comes from, e.g. "mb1 · Modbus · 保持寄存器 100 · float32 · 从站 1";
// "未配置" when the binding makes no reading binding.
QString dataPointSourceText(const QJsonObject &binding);
// The same for a binding already read by pointReadingBinding, so a pass that also resolves the
// point's route reads each binding once.
QString dataPointSourceText(const std::optional<BindingEntry> &entry);

// The check of a project expression against the known point names; empty when it is fine.
QString expressionProblem(const QString &expression, const QSet<QString> &pointNames);

// The first problem of the logic object, empty when it is valid.
QString projectLogicProblem(const QJsonObject &logic);
// The same, asking points (an index of the same logic object) whether each device point has a
// reading binding, so that a pass which needs the parsed bindings later parses each once.
QString projectLogicProblem(const QJsonObject &logic, const DataPointIndex &points);
// The first problem of one rule against the points of logic (repeated rule names are not seen).
QString automationRuleProblem(const QJsonObject &rule, const QJsonObject &logic);
// The same against the logic's points prepared once (pointsByName and the set of point names), for
// a pass over many rules of one logic object.
QString automationRuleProblem(const QJsonObject &rule, const QJsonObject &pointTable, const QSet<QString> &pointNames);

// The default Modbus write function label of a point's binding; empty for areas that cannot be
// written.
QString modbusPointWriteFunction(const QJsonObject &binding);
// The minimal command properties with which a rule writes the point; empty when it cannot.
QJsonObject automationWriteProperties(const QJsonObject &point);
// The command properties completed from the point they write (no point write: unchanged). On a
// refusal nothing, and "数据点 %1 · %2" in error.
std::optional<QJsonObject> resolvePointWrite(const QJsonObject &properties, const QJsonObject &logic,
                                             const QJsonArray &widgets, const QString &parserType, QString *error,
                                             const QString &widgetType, ModbusParserChoice choice);
// The same over a point index and a resolver that serve a whole project pass.
std::optional<QJsonObject> resolvePointWrite(const QJsonObject &properties, const DataPointIndex &points,
                                             const RouteResolver &resolver, QString *error, const QString &widgetType,
                                             ModbusParserChoice choice);

} // namespace tmsl
