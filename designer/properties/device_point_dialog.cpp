/*
 * Lets the user edit one device data point on a copy of the project and writes the result back
 * through both pointers only when the dialog is accepted. The form finds its point by name inside
 * the project, so a point that is new or not stored there is put into the copy for the length of
 * the dialog and taken out again afterwards. Each edit in the form replaces the copy, and both the
 * validator and the final read use that latest state.
 */
#include "designer/properties/device_point_dialog.h"

#include "core/document/project.h"
#include "core/logic/data_points.h"
#include "core/logic/project_logic.h"
#include "core/protocol/data_route.h"
#include "core/text/translation.h"
#include "designer/commands/project_edits.h"
#include "designer/properties/device_point_form.h"
#include "kit/edit/line_edit.h"
#include "kit/label/label.h"
#include "runtime/app_dialog.h"

#include <QFormLayout>
#include <QJsonArray>
#include <QVBoxLayout>

namespace tmsl {

bool editDevicePoint(Project *project, QJsonObject *point, QWidget *parent, bool isNew)
{
    if (!project || !point)
        return false;
    const QString pointsKey = QStringLiteral("points");
    const QString nameKey = QStringLiteral("name");

    Project working = *project;
    const QString name = point->value(nameKey).toString();
    const int row = logicRow(working.logic.value(pointsKey).toArray(), nameKey, name);
    // A new point is temporary even if a stored one has the same name; otherwise the form would
    // edit the stored point.
    const bool temporary = row < 0 || isNew;
    QJsonObject entry = *point;
    if (temporary) {
        // Only keeps the held entry apart from the points already there; the user never sees it.
        if (row >= 0 || name.isEmpty()) {
            const QString base = name.isEmpty() ? QStringLiteral("Point") : name;
            entry.insert(nameKey, nextPointName(base, dataPointNames(working.logic, false)));
        }
        QJsonArray points = working.logic.value(pointsKey).toArray();
        points.append(entry);
        working.logic.insert(pointsKey, points);
    }
    const QString entryName = entry.value(nameKey).toString();
    // Read from the untouched project, so the name given to the temporary entry does not count as
    // taken.
    const QStringList takenNames = dataPointNames(project->logic, false);

    auto *dialog = new AppDialog(translated("数据点来源"), parent);
    dialog->setObjectName(QStringLiteral("projectDataSourceDialog"));
    dialog->setPreferredSize(QSize(565, 670));

    auto *nameEdit = new LumoraQt::LineEdit(dialog->widget());
    nameEdit->setObjectName(QStringLiteral("devicePointName"));
    nameEdit->setText(name);
    if (isNew) {
        auto *nameForm = new QFormLayout;
        nameForm->addRow(translated("名称"), nameEdit);
        dialog->viewLayout()->addLayout(nameForm);
    } else {
        nameEdit->hide();
    }

    auto *form = new DevicePointForm(dialog->widget());
    form->setObjectName(QStringLiteral("devicePointForm"));
    form->setPoint(working, entry);
    // The form edits its own copy of the project; without taking it over here, project-level
    // changes made in the form would be lost.
    QObject::connect(form, &DevicePointForm::edited, dialog,
                     [&working](const Project &, const Project &after, const QString &) { working = after; });
    dialog->viewLayout()->addWidget(form, 1);

    auto *message = new LumoraQt::CaptionLabel(dialog->widget());
    message->setObjectName(QStringLiteral("devicePointMessage"));
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(true);
    dialog->viewLayout()->addWidget(message, 0);

    dialog->setValidator([&working, isNew, takenNames, nameEdit, form, message] {
        const QString typed = nameEdit->text().trimmed();
        QString problem;
        if (isNew && (typed.isEmpty() || takenNames.contains(typed)))
            problem = translated("数据点名称不能为空或重复");
        else
            problem = dataPointSourceProblem(form->binding(), working.widgets, working.parserType(),
                                             ModbusParserChoice::Configured);
        message->setText(problem);
        return problem.isEmpty();
    });

    struct Answer {
        QString name;
        QJsonObject binding;
    };
    // The values are copied out of the widgets here, so nothing below has to touch the dialog
    // again.
    const std::optional<Answer> answer = askDialog(dialog, [nameEdit, form](AppDialog &) {
        return Answer{nameEdit->text().trimmed(), form->binding()};
    });
    if (!answer)
        return false;

    QJsonArray points = working.logic.value(pointsKey).toArray();
    // Looked up by the name the entry had when the form opened, not the typed one, because the
    // form keeps storing under that name. Keys such as staleAfterMs reach the result this way.
    const int entryRow = logicRow(points, nameKey, entryName);
    QJsonObject result = entryRow >= 0 ? points.at(entryRow).toObject() : entry;
    result.insert(nameKey, answer->name);
    result.insert(QStringLiteral("binding"), answer->binding);
    if (temporary && entryRow >= 0)
        points.removeAt(entryRow);
    // The temporary entry may have created the "points" key; a project that had none gets none
    // back.
    if (project->logic.contains(pointsKey))
        working.logic.insert(pointsKey, points);
    else
        working.logic.remove(pointsKey);
    *point = result;
    *project = working;
    return true;
}

} // namespace tmsl
