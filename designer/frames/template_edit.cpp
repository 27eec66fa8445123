/*
 * Edits one of a project's frame templates and carries changed HEX fields over to whatever refers
 * to them. editProjectFrameTemplate runs the frame editor and hands it two callbacks: one rejects
 * a candidate that would break a card's template group, the other calls confirmFieldChanges. That
 * function compares the old and new fields, applies the change to a copy of the project and asks
 * the user when references are affected. The caller's project is replaced only after the editor
 * has been accepted, so backing out at any point leaves it as it was.
 */
#include "designer/frames/template_edit.h"

#include "core/catalog/widget_tree.h"
#include "core/document/project.h"
#include "core/encoder/frame_template_rules.h"
#include "core/protocol/data_route.h"
#include "core/protocol/hex_frame.h"
#include "core/text/translation.h"
#include "designer/frames/template_references.h"
#include "designer/points/reference_impact_dialog.h"

#include <QHash>
#include <QSet>

namespace tmsl {

namespace {

const QLatin1String kEditedTemplateLine("line");
const QLatin1String kEditedTemplateHex("hex");

// Everything of the framing except the field list.
bool framingDiffers(HexFrameConfig before, HexFrameConfig after)
{
    // Both configurations are taken by value, so clearing the field lists does not touch the
    // caller's.
    before.fields.clear();
    after.fields.clear();
    return before != after;
}

// Compares the required fields and the stored defaults, the parts of a template that matter for
// sending and that a comparison of fields and framing would miss.
bool sendRulesDiffer(const QJsonObject &before, const QJsonObject &after)
{
    if (FrameTemplates::requiredFields(before) != FrameTemplates::requiredFields(after))
        return true;
    return before.value(FrameTemplates::SendDefaults) != after.value(FrameTemplates::SendDefaults);
}

QString proposedTemplateName(const QStringList &otherNames)
{
    // Takes the lowest free number, counting from 1: with 1 and 3 in use the proposal is 2. The
    // loop ends because the list of names is finite.
    for (qint64 number = 1;; ++number) {
        const QString name = translated("帧模板 %1").arg(number);
        if (!otherNames.contains(name))
            return name;
    }
}

// "连接 %1 · %2" for the first card whose template group the candidate would break.
QString editedGroupProblem(const Project &project, const QString &templateId, const FrameTemplates::Entry &entry,
                           const LinkParser::Format &format)
{
    // The candidate goes into a copy of the templates, so each group is checked as it would be
    // after saving while the project stays unchanged.
    QJsonObject templates = project.frameTemplates;
    templates.insert(templateId, FrameTemplates::Entry{entry.name, format.parser, format.config, entry.sample}.toJson());
    QString problem;
    visitWidgets(project.widgets, [&](const QJsonObject &widget) {
        const QJsonObject properties = widget.value(QLatin1String("properties")).toObject();
        const QJsonArray group = properties.value(FrameTemplates::ReceiveIds).toArray();
        // Returning true moves on to the next widget. Cards without a group, or with a group that
        // lacks this template, cannot be broken by the edit.
        if (group.isEmpty() || !FrameTemplates::receiveIds(properties).contains(templateId))
            return true;
        const QString groupProblem = FrameTemplates::receiveGroupProblem(templates, group);
        if (groupProblem.isEmpty())
            return true;
        problem = translated("连接 %1 · %2").arg(widgetLabel(widget), groupProblem);
        return false;
    });
    return problem;
}

} // namespace

// Returns the project unchanged when there is nothing to carry over, a migrated copy when the
// change may go ahead, and nullopt when the user goes back to editing. The copy still holds the
// template's old name and sample; the caller stores the final ones.
std::optional<Project> confirmFieldChanges(const Project &project, const QString &templateId,
                                           const FrameTemplates::Entry &before, const LinkParser::Format &after,
                                           const QList<qint64> &fieldOrigins, QWidget *parent)
{
    if (before.parser != kEditedTemplateHex)
        return project;
    const std::optional<HexFrameConfig> oldConfig = hexFrameConfig(before.parserConfig);
    const std::optional<HexFrameConfig> newConfig = hexFrameConfig(after.config);
    if (!oldConfig || !newConfig)
        return project;
    const QList<HexField> &oldFields = oldConfig->fields;
    const QList<HexField> &newFields = newConfig->fields;

    // Origins come from the editor; one that is out of range or claims an old field a second time
    // is dropped rather than trusted as an index.
    QList<qint64> successors(oldFields.size(), -1);
    for (qsizetype i = 0; i < fieldOrigins.size() && i < newFields.size(); ++i) {
        const qint64 origin = fieldOrigins.at(i);
        if (origin < 0 || origin >= oldFields.size() || successors.at(origin) >= 0)
            continue;
        // successors maps each old field to its new position, -1 meaning deleted. With old fields
        // A, B and new fields C, A the origins are -1, 0, which gives 1, -1: A moved to position 1
        // and B is gone.
        successors[origin] = i;
    }
    // References go by field name, so a rename can be followed only when the old name is not empty
    // and occurs once. Otherwise the user is asked to check by hand.
    QHash<QString, int> nameCount;
    for (const HexField &field : oldFields)
        ++nameCount[field.name];

    FieldChanges nameChanges;
    QList<ReferenceRow> rows;
    bool manualCheck = false;
    const QString joiner = QStringLiteral(" · ");
    for (qsizetype index = 0; index < oldFields.size(); ++index) {
        const HexField &field = oldFields.at(index);
        QStringList notes;
        QString shown = field.name;
        FieldChange change;
        if (successors.at(index) < 0) {
            notes.append(translated("已删除"));
            change.unavailable = true;
            manualCheck = true;
        } else {
            const HexField &next = newFields.at(successors.at(index));
            const bool renamed = next.name != field.name;
            if (renamed) {
                shown = QStringLiteral("%1 → %2").arg(field.name, next.name);
                if (!field.name.isEmpty() && nameCount.value(field.name) == 1)
                    change.key = next.name;
                else
                    manualCheck = true;
            }
            if (next.type != field.type)
                notes.append(QStringLiteral("%1 → %2").arg(translated(field.type), translated(next.type)));
            // Size is compared only when the type stayed the same, because a changed type has
            // already been noted above.
            if (next.offset != field.offset || next.littleEndian != field.littleEndian
                || (next.type == field.type && next.size != field.size))
                notes.append(translated("字节布局变更"));
            if (renamed && notes.isEmpty())
                notes.append(translated("字段更名"));
        }
        if (notes.isEmpty())
            continue;
        // A change with a successor key can be followed and needs no label. The label gives the
        // reason for the others.
        if (change.key.isEmpty())
            change.label = notes.join(joiner);
        nameChanges.changes.insert(field.name, change);
        rows.append({translated("字段变更"), shown, notes.join(joiner)});
    }
    const bool layoutChanged = framingDiffers(*oldConfig, *newConfig);
    const bool sendRulesChanged = sendRulesDiffer(before.parserConfig, after.config);
    // A newly added field produces no row, so the field counts are compared as well. Only when
    // nothing at all differs does the check end here.
    if (rows.isEmpty() && oldFields.size() == newFields.size() && !layoutChanged && !sendRulesChanged)
        return project;

    QHash<QString, FieldChange> explicitChanges;
    // Field names are unique only within a template, so both the old name and its successor are
    // turned into keys that include the template id. nameChanges keeps the bare names for the
    // review below.
    for (auto it = nameChanges.changes.constBegin(); it != nameChanges.changes.constEnd(); ++it) {
        FieldChange change = it.value();
        if (!change.key.isEmpty())
            change.key = hexTemplateFieldKey(templateId, change.key);
        explicitChanges.insert(hexTemplateFieldKey(templateId, it.key()), change);
    }

    // The new layout goes into a copy, so the published fields before and after can be compared
    // side by side from project and working.
    Project working = project;
    working.frameTemplates.insert(
        templateId, FrameTemplates::Entry{before.name, after.parser, after.config, before.sample}.toJson());
    // Marks where the field rows end. If two fields changed but no default, card or reference adds
    // a row, the count is still 2 at the check below and no dialog appears.
    const qsizetype rowsBeforeUses = rows.size();

    FieldChanges defaultChanges;
    const bool defaultAffected = project.serial.value(FrameTemplates::ReceiveId).toString() == templateId;
    if (defaultAffected) {
        defaultChanges = receiveFieldChanges(publishedFields(project.receiveFormat(), templateId, project.frameTemplates),
                                             publishedFields(working.receiveFormat(), templateId, working.frameTemplates),
                                             explicitChanges, layoutChanged);
        rows.append({translated("工程设置"), translated("默认接收帧格式"), translated("使用此接收模板")});
    }
    QHash<QString, FieldChanges> cardChanges;
    visitWidgets(project.widgets, [&](const QJsonObject &widget) {
        if (!supportsRouteTransport(widget.value(QLatin1String("type")).toString(), RouteTransport::Bytes))
            return true;
        const QJsonObject properties = widget.value(QLatin1String("properties")).toObject();
        if (!project.linkReceiveTemplateIds(properties).contains(templateId))
            return true;
        // Taken from the unchanged project and used for both sides, so the comparison differs only
        // in the template's content.
        const QString single = project.linkReceiveTemplateId(properties);
        cardChanges.insert(
            widget.value(QLatin1String("id")).toString(),
            receiveFieldChanges(publishedFields(project.linkReceiveFormat(properties), single, project.frameTemplates),
                                publishedFields(working.linkReceiveFormat(properties), single, working.frameTemplates),
                                explicitChanges, layoutChanged));
        rows.append({translated("连接卡"), widgetLabel(widget), translated("使用此接收模板")});
        return true;
    });

    // Holds pointers to the local change sets, which have to stay alive until reviewReferences
    // returns.
    ReceiveReferences references;
    references.project = &project;
    references.defaultChanges = &defaultChanges;
    references.cardChanges = &cardChanges;
    references.projectParser = project.parserType();
    references.defaultAffected = defaultAffected;
    reviewReferences(working, references, rows, templateId, nameChanges);
    if (rows.size() == rowsBeforeUses)
        return working;

    QString text = translated("请核对「%1」的字段改动及引用。").arg(before.name);
    // The note about automatic updates appears only if the copy's logic or widgets really differ
    // from the project's.
    if (working.logic != project.logic || working.widgets != project.widgets)
        text += u' ' + translated("保存时会自动更新此模板的直接字段引用。");
    if (manualCheck)
        text += u' ' + translated("请检查已删除字段或原名称重复的绑定。");
    if (!confirmReferences(parent, translated("模板修改影响范围"), text, rows, translated("继续保存"),
                           translated("返回编辑"), QStringLiteral("frameTemplateImpact")))
        return std::nullopt;
    return working;
}

// Returns the accepted edit, or nullopt when the editor was cancelled, in which case project is
// not modified. An id without a readable template starts a new one from the given format.
std::optional<ReceiveFrameEdit> editProjectFrameTemplate(Project &project, const QString &templateId,
                                                         LinkParser::Format format, const QString &subtitle,
                                                         const std::optional<ReceiveValueSettings> &valueSettings,
                                                         QWidget *parent)
{
    const QJsonObject templates = project.frameTemplates;
    FrameEditorOptions options;
    // Collects the names of the other templates, leaving out the edited one so that keeping its
    // own name is no clash. Entries that cannot be read are skipped.
    for (auto it = templates.constBegin(); it != templates.constEnd(); ++it) {
        if (it.key() == templateId)
            continue;
        if (const std::optional<FrameTemplates::Entry> other = FrameTemplates::find(templates, it.key()))
            options.otherNames.append(other->name);
    }
    const std::optional<FrameTemplates::Entry> entry = FrameTemplates::find(templates, templateId);
    std::optional<Project> pendingProject;
    if (entry) {
        // For an existing template the stored format wins over the one passed in.
        format = LinkParser::Format{entry->parser, entry->parserConfig};
        options.templateName = entry->name;
        options.sample = entry->sample;
        options.lockMode = true;
        options.validate = [&project, &templateId, &entry](const LinkParser::Format &candidate) {
            return editedGroupProblem(project, templateId, *entry, candidate);
        };
        // Only the outcome of the latest confirmation is kept. After a refusal pendingProject is
        // empty, so an earlier migrated copy cannot slip through.
        options.confirm = [&](const LinkParser::Format &candidate, const QList<qint64> &origins, QWidget *dialog) {
            pendingProject = confirmFieldChanges(project, templateId, *entry, candidate, origins, dialog);
            return pendingProject.has_value();
        };
    } else {
        options.templateName = proposedTemplateName(options.otherNames);
    }
    // A format that is neither line nor HEX cannot be a template here, so editing starts from an
    // empty HEX configuration.
    if (format.parser != kEditedTemplateLine && format.parser != kEditedTemplateHex)
        format = LinkParser::Format{kEditedTemplateHex, QJsonObject()};

    std::optional<ReceiveFrameEdit> edit = editReceiveFrameFormat(format, subtitle, valueSettings, parent, options);
    if (!edit)
        return std::nullopt;
    // Must come before the insert below: the migrated copy carries the old name and sample, and
    // assigning it afterwards would undo the final entry. For a new template there is no copy and
    // only the insert takes effect.
    if (pendingProject)
        project = std::move(*pendingProject);
    project.frameTemplates.insert(
        templateId, FrameTemplates::Entry{edit->templateName, edit->format.parser, edit->format.config, edit->sample}.toJson());
    return edit;
}

} // namespace tmsl
