#pragma once
// The dialogs of other parts of the designer that the item form's buttons open, gathered in one
// table the property editor calls through, so a test can answer them without a modal dialog. A
// default table runs the real dialogs.
#include "core/protocol/parser.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

namespace tmsl {

class Project;
class PropertyEditor;
struct CanSignalEdit;
struct CanSignalSelection;
struct DataRoute;
struct EnumMappingEdit;
struct ProjectEdits;

struct ItemActionDialogs {
    // The real dialogs.
    ItemActionDialogs();

    std::function<std::optional<EnumMappingEdit>(const QString &type, const QJsonObject &properties,
                                                 const QJsonObject &enumTables, bool projectTables, QWidget *parent)>
        enumMapping;
    std::function<std::optional<CanSignalEdit>(const Project *project, const QJsonObject &properties, QWidget *parent,
                                               const std::function<bool(const CanSignalEdit &, QWidget *)> &review)>
        canSignals;
    // Stages a signal edit on a copy of the project and asks about the references it changes; the
    // staged copy, or nothing when staging failed or the user went back to editing.
    std::function<std::optional<Project>(Project copy, const QString &cardId, const CanSignalEdit &edit,
                                         QWidget *dialog)>
        reviewCanSignals;
    std::function<std::optional<CanSignalSelection>(const Project *project, const QJsonArray &widgets,
                                                    const DataRoute &route, const QString &current, QWidget *parent,
                                                    bool routeOnly)>
        canSignal;
    std::function<std::optional<CanSignalSelection>(const Project *project, const QJsonArray &widgets,
                                                    const DataRoute &route, const QString &current, QWidget *parent,
                                                    bool routeOnly)>
        canMessage;
    std::function<std::optional<QString>(const Project *project, const QJsonObject &card, QWidget *parent)>
        canInitialMapping;
    std::function<std::optional<QString>(const Project *project, const QJsonObject &card, QWidget *parent)>
        canReceiveFilter;
    std::function<QStringList(const ProjectEdits &edits, const DataRoute &route, QWidget *parent)> modbusPoints;
    // The editor's own rows that turn a binding into a data point and open the shared templates.
    std::function<void(PropertyEditor &editor, const QJsonObject &binding, const QString &suggestedName)> dataPoint;
    std::function<void(PropertyEditor &editor, const LinkParser::Format &format, const QString &selectedId)>
        frameTemplates;
};

} // namespace tmsl
