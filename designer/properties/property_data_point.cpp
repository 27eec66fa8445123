// Saving a binding as a project device data point, and rebinding the widget it came from.
#include "designer/properties/property_editor.h"

#include "core/document/project.h"
#include "core/logic/project_logic.h"
#include "core/text/translation.h"
#include "core/text/vocabulary.h"
#include "designer/canvas/canvas_item.h"
#include "designer/properties/connection_source_edit.h"
#include "designer/properties/device_point_dialog.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QMetaObject>
#include <QPointer>

namespace tmsl {

namespace {

const QString kDataPointList = QStringLiteral("points");

// base, base2, base3 … : the first that no point is named (exact, case-sensitive).
QString freeDataPointName(const QString &suggestedName, const QStringList &names)
{
    // A suggestion of spaces only is empty after trimming and becomes "Point"; if "Point" and
    // "Point2" are taken, the loop below ends at "Point3".
    QString base = suggestedName.trimmed();
    if (base.isEmpty())
        base = QStringLiteral("Point");
    QString candidate = base;
    for (int n = 2; names.contains(candidate); ++n)
        candidate = base + QString::number(n);
    return candidate;
}

} // namespace

// Reuses a point that already has the same binding; otherwise the user completes a new one in a
// dialog. The widget is then bound to the point by name.
void PropertyEditor::addDataPoint(QJsonObject binding, const QString &suggestedName, CanvasItem *canvasItem)
{
    if (!project)
        return;
    // While this lives, a form replaced during the dialog is parked and not deleted, so the
    // widgets that led to this call outlast it.
    const InteractionScope scope(this);
    // The dialog works on a copy, so cancelling leaves the project as it was.
    Project workingCopy = *project;
    workingCopy.widgets = currentWidgets(project, scene);
    const QJsonArray points = workingCopy.logic.value(kDataPointList).toArray();
    const QStringList names = dataPointNames(project->logic, false);

    QString name;
    for (const QJsonValue &entry : points) {
        const QJsonObject point = entry.toObject();
        // A point without a binding reads as an empty object, which would match an empty binding;
        // contains() rules that out.
        if (point.value(QStringLiteral("binding")).toObject() == binding && point.contains(QStringLiteral("binding"))) {
            name = point.value(QStringLiteral("name")).toString();
            break;
        }
    }
    // The dialog runs a nested event loop in which the widget may be deleted.
    const QPointer<CanvasItem> target = canvasItem;

    // A matching point with a blank name also ends up here and gets a new, named one.
    if (name.isEmpty()) {
        QJsonObject point{{QStringLiteral("name"), freeDataPointName(suggestedName, names)},
                          {QStringLiteral("binding"), binding}};
        QWidget *parent = QApplication::activeModalWidget();
        if (!parent)
            parent = window();
        if (!editDevicePoint(&workingCopy, &point, parent, true))
            return;
        // Read back because the name may have been edited in the dialog.
        name = point.value(QStringLiteral("name")).toString();
        QJsonArray updated = workingCopy.logic.value(kDataPointList).toArray();
        updated.append(point);
        workingCopy.logic.insert(kDataPointList, updated);
        applyProjectDraft(workingCopy);
    }

    // The whole binding is replaced: the parsing details now live in the point, and the widget
    // keeps only its name.
    if (target)
        target->binding = QJsonObject{{QStringLiteral("parseMode"), ParseMode::DataPoint.toString()},
                                      {QStringLiteral("key"), name}};
    Q_EMIT projectSettingsChanged(QString());
    Q_EMIT message(translated("工程数据点"), translated("已准备好数据点 %1").arg(name), false);
    // Queued, so the form is replaced only after this call has returned to the widget that started
    // it.
    QMetaObject::invokeMethod(this, &PropertyEditor::rebuild, Qt::QueuedConnection);
}

} // namespace tmsl
