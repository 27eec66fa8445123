#pragma once

#include "core/catalog/widget_records.h"
#include "core/document/route_resolution.h"
#include "core/encoder/input_ids.h"
#include "core/logic/binding.h"
#include "core/protocol/data_route.h"
#include "core/text/display_string.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QVariant>

#include <memory>

#include <optional>

namespace tmsl {

class Project;

// The first point whose "name" equals name exactly; an empty object when none.
QJsonObject findDataPoint(const QJsonObject &logic, const QString &name);
// The points of a logic object by name, for a pass that looks many names up: find() answers
// exactly as findDataPoint on the same logic object. Copies share the parsed bindings, so one
// index can serve every step of a preparation. The const look-ups fill that shared cache without
// a lock, so an index and its copies belong to one thread (each preparation builds its own).
class DataPointIndex {
public:
    explicit DataPointIndex(const QJsonObject &logic);
    QJsonObject find(const QString &name) const;
    // The row in "points" of the point find() answers with; -1 when there is none.
    qsizetype firstRow(const QString &name) const;
    // pointReadingBinding of the "binding" of the point at row of "points", parsed on the first
    // call only; nothing for a row out of range.
    const std::optional<BindingEntry> &readingBinding(qsizetype row) const;

private:
    struct First {
        QJsonObject point;
        qsizetype row = -1;
    };
    struct Readings;
    QHash<QString, First> m_first;
    std::shared_ptr<Readings> m_readings;
};
// Every point under its "name"; a later point of the same name replaces an earlier one.
QJsonObject pointsByName(const QJsonObject &logic);
// The point's "group", trimmed; empty when absent or not text.
QString dataPointGroup(const QJsonObject &point);
// Declares the trimmed group in the project's logic unless it is empty or declared already.
void addDataPointGroup(Project &project, const QString &group);

bool isProjectParameter(const QJsonObject &point);
bool isDeviceDataPoint(const QJsonObject &point);

// Whether the point named name may control polling: a numeric parameter with a whole initial
// value of 0..60000 ms, or a boolean parameter. Empty when name is empty or all is well.
QString localControlParameterProblem(const QJsonObject &point, const QString &name, bool numeric);

// The reading binding of a point's "binding" object, as a numeric display would read it; nothing
// when it names no usable source.
std::optional<BindingEntry> pointReadingBinding(const QJsonValue &binding);
// Whether pointReadingBinding gives an entry, without building it.
bool pointHasReadingBinding(const QJsonValue &binding);
// Whether a device point's binding resolves to a source; the resolved route goes to route.
QString dataPointSourceProblem(const QJsonObject &binding, const QJsonArray &widgets, const QString &defaultParser,
                               ModbusParserChoice choice, DataRoute *route = nullptr);
// The same over a resolver that serves a whole project pass.
QString dataPointSourceProblem(const QJsonObject &binding, const RouteResolver &resolver, ModbusParserChoice choice,
                               DataRoute *route = nullptr);
// The same for a reading binding already parsed by pointReadingBinding.
QString dataPointSourceProblem(const std::optional<BindingEntry> &entry, const RouteResolver &resolver,
                               ModbusParserChoice choice, DataRoute *route = nullptr);

// The widget tree with legacy "@data:" input ids of push buttons rewritten to "@point:" or
// "@widget:" where the name is unambiguous.
QJsonArray migrateLegacyInputIds(QJsonArray widgets, const QSet<QString> &lineEditIds, const QSet<QString> &pointNames);
// Whether migrateLegacyInputIds would change the tree whose widgetRecords are records; when not, a
// pass that has the records already need not rebuild the tree.
bool hasLegacyInputIdsToMigrate(const QList<WidgetRecord> &records, const QSet<QString> &lineEditIds,
                                const QSet<QString> &pointNames);

} // namespace tmsl
