// The property editor's receive template rows (the choice of the project default and of a card,
// and the source connection's templates) and the framing fields with their preview row.
#include "designer/properties/property_editor.h"
#include "designer/properties/property_rows.h"

#include "core/document/project.h"
#include "core/protocol/frame_templates.h"
#include "core/text/translation.h"
#include "designer/canvas/canvas_item.h"
#include "designer/frames/receive_frame_fields.h"
#include "designer/frames/receive_template_choice.h"
#include "designer/properties/connection_source_edit.h"
#include "designer/properties/queued_rebuild.h"
#include "kit/combo/combo_box.h"
#include "widgets/ui_helpers.h"

#include <QAbstractButton>
#include <QFormLayout>
#include <QJsonArray>
#include <QPointer>
#include <QScrollBar>
#include <QSet>
#include <QSignalBlocker>
#include <QJsonObject>
#include <QMetaObject>

namespace tmsl {

// Defers the rebuild to the event loop, so the call that asks for it, often started by a row of
// this same form, is not interrupted by it. Each call queues a rebuild of its own.
void PropertyEditor::queueRebuildKeepingScroll()
{
    // Read at the request, not in the queued call, so the rebuild restores the position seen when
    // the change was made.
    const int scroll = verticalScrollBar()->value();
    const QPointer<PropertyEditor> self = this;
    QMetaObject::invokeMethod(
        this,
        [self, scroll] {
            if (!self)
                return;
            const QueuedRebuildScope queued(*self);
            self->rebuildKeepingScroll(scroll);
        },
        Qt::QueuedConnection);
}

// The callbacks keep only the target and resolve its source when they run, so the row stays usable
// after the source connection changes.
void PropertyEditor::addReceiveTemplateRow(QFormLayout *layout, const QString &key, ReceiveTarget target)
{
    if (!project)
        return;
    std::function<void()> multiSelect;
    if (target != ReceiveTarget::ProjectDefault && hasMultipleHexTemplates(project->frameTemplates)) {
        multiSelect = [this, target] {
            if (!project || !item)
                return;
            const QStringList current = project->linkReceiveTemplateIds(item->properties);
            const InteractionScope scope(this);
            // The empty label puts the dialog in group mode: it lists HEX templates only and wants
            // at least two of them ticked.
            editReceiveTemplateSelection(
                project->frameTemplates, current, window(),
                [this, target](const QList<QString> &ids) { return setReceiveTemplates(target, ids); }, QString());
        };
    }
    addTemplateChoiceRow(
        layout, key, translated("接收帧模板"),
        [this, target](const QString &id) {
            // A rebuild fills the box in code, and such a change must not be written back to the
            // project as a user's choice.
            if (!rebuilding)
                setReceiveTemplate(target, id);
        },
        [this, target] {
            const FrameSource source = receiveSource(target);
            manageFrameTemplates(source.format, source.templateId);
        },
        multiSelect);
}

// The leading entry of the box has an empty id. It becomes an empty list, which clears the stored
// choice.
void PropertyEditor::setReceiveTemplate(ReceiveTarget target, const QString &id)
{
    setReceiveTemplates(target, id.isEmpty() ? QStringList() : QStringList{id});
}

// Builds the change in a draft, has its effects confirmed and only then applies it, so a refusal
// leaves the project as it was. It also returns true when nothing had to change; the selection
// dialog takes the result as its accept answer.
bool PropertyEditor::setReceiveTemplates(ReceiveTarget target, const QStringList &ids)
{
    if (!project)
        return false;
    const FrameSource source = receiveSource(target);
    if (source.format.parser.isEmpty())
        return false;
    // Set for exactly one id. With ids {a} it is "a"; with {a, b} it is empty and the group array
    // below holds both.
    const QString chosen = ids.size() == 1 ? ids.first() : QString();
    // A group is stored beside an empty single id, so clearing one could pass for no change here.
    // Groups therefore go on to the set comparison below.
    if (ids.size() <= 1 && source.format.parser != LinkParser::HexGroup && source.storedTemplateId == chosen)
        return true;

    Project before = *project;
    // Both copies start from the same widget tree, so the confirmation sees no difference except
    // the template change.
    before.widgets = currentWidgets(project, scene);
    Project draft = before;
    QJsonObject changes;
    bool cardInTree = false;
    if (source.cardId.isEmpty()) {
        draft.serial.insert(FrameTemplates::ReceiveId, chosen);
    } else {
        // The shown card is read from its item because it may be absent from the tree; another
        // source card can only be looked up there.
        const QJsonObject properties = target == ReceiveTarget::Card && item
            ? item->properties
            : widgetById(before.widgets, source.cardId).value(QLatin1String("properties")).toObject();
        const QStringList current = FrameTemplates::receiveIds(properties);
        // Compared as sets, so order does not count: choosing {b, a} over a stored {a, b} ends
        // here without a confirmation.
        if (QSet<QString>(ids.cbegin(), ids.cend()) == QSet<QString>(current.cbegin(), current.cend()))
            return true;
        QJsonArray group;
        if (ids.size() >= 2) {
            for (const QString &id : ids)
                group.append(id);
        }
        // Both keys are written together, so a single choice empties an earlier group and a group
        // empties an earlier single id.
        changes = QJsonObject{{FrameTemplates::ReceiveId, chosen}, {FrameTemplates::ReceiveIds, group}};
        cardInTree = updateFrameProperties(draft.widgets, source.cardId, changes);
        // Only the shown card can do without a place in the tree, since its item is written
        // directly further down.
        if (!cardInTree && target != ReceiveTarget::Card)
            return false;
    }

    // Guards the later write against the item being destroyed while the confirmation is open.
    const QPointer<CanvasItem> shown = item;
    bool confirmed = false;
    {
        const InteractionScope scope(this);
        // May replace the draft with one whose references are migrated, so the draft must not be
        // applied before this returns.
        confirmed = confirmReceiveTemplateSelection(before, draft, source.cardId, window());
    }
    if (!confirmed) {
        // The box may already show the refused choice, so the rows are refreshed from the
        // unchanged project.
        updateVisibility();
        return false;
    }
    applyProjectDraft(draft);
    // Without a scene, or with a card the draft's tree lacks, the two keys are set on the item
    // itself.
    if (target == ReceiveTarget::Card && (!scene || !cardInTree) && shown) {
        for (auto it = changes.begin(); it != changes.end(); ++it)
            shown->setPropertyValue(it.key(), it.value());
    }
    Q_EMIT projectSettingsChanged(QString());
    if (target == ReceiveTarget::ProjectDefault || target == ReceiveTarget::Card)
        queueRebuildKeepingScroll();
    else
        updateVisibility();
    return true;
}

// Passes the card id as the label, which puts the dialog in connection mode: templates of all
// kinds are listed, and none, one or a valid group can be accepted.
void PropertyEditor::editSourceReceiveTemplates(ReceiveTarget target)
{
    if (!project)
        return;
    const FrameSource source = receiveSource(target);
    if (source.cardId.isEmpty())
        return;
    const QJsonObject card = widgetById(currentWidgets(project, scene), source.cardId);
    // Reads the card's own properties only, so a template inherited from the project default is
    // not ticked as if the card had chosen it.
    const QStringList current = FrameTemplates::receiveIds(card.value(QLatin1String("properties")).toObject());
    const InteractionScope scope(this);
    editReceiveTemplateSelection(
        project->frameTemplates, current, window(),
        [this, target](const QList<QString> &ids) { return setReceiveTemplates(target, ids); }, source.cardId);
}

// Returns whether the source's parser is line, HEX or a HEX group, even when the row does not
// exist. An inactive row gets an empty source, which hides it.
bool PropertyEditor::updateReceiveTemplateRow(const QString &key, ReceiveTarget target, bool active)
{
    const FrameSource source = active ? receiveSource(target) : FrameSource();
    const QString &parser = source.format.parser;
    const bool editable = parser == QLatin1String("line") || parser == QLatin1String("hex") || parser == LinkParser::HexGroup;
    const auto row = rows.constFind(key);
    if (row == rows.cend() || !row->second)
        return editable;
    QWidget *field = row->second;
    const bool hasTemplates = project && !project->frameTemplates.isEmpty();
    // A row whose field is a plain button has no choice to fill; only its visibility is set.
    if (qobject_cast<QAbstractButton *>(field)) {
        setRowVisible(key, !parser.isEmpty() && !source.cardId.isEmpty() && hasTemplates);
        return editable;
    }
    auto *choice = field->findChild<LumoraQt::ComboBox *>();
    // An empty parser hides the row unless the source reports a problem; then the row stays
    // visible but disabled, asking for a source connection.
    if (!project || !choice || (parser.isEmpty() && source.problem.isEmpty())) {
        setRowVisible(key, false);
        return editable;
    }
    setRowVisible(key, true);
    QString leading = translated("独立配置");
    if (parser.isEmpty()) {
        leading = translated("请先选择来源连接");
    } else if (source.storedTemplateId.isEmpty() && !source.templateId.isEmpty()) {
        if (const auto inherited = FrameTemplates::find(project->frameTemplates, source.templateId))
            leading = translated("跟随工程（%1）").arg(inherited->name);
    }
    fillFrameTemplates(choice, project->frameTemplates, source.storedTemplateId, leading, {});
    // A group has no single id to select, so a disabled last entry stands for it: with two
    // templates the box holds indexes 0 to 2 and the group gets 3. The next fill finds the lists
    // unequal and drops the entry again.
    if (parser == LinkParser::HexGroup) {
        const QSignalBlocker blocker(choice);
        const qsizetype count = source.format.config.value(LinkParser::GroupTemplates).toArray().size();
        choice->addItem(translated("接收模板组 · %1 个").arg(count), QIcon(), QString());
        choice->setCurrentIndex(choice->count() - 1);
        choice->setItemEnabled(choice->count() - 1, false);
    }
    choice->setEnabled(!parser.isEmpty() && hasTemplates);
    choice->setToolTip(source.cardId.isEmpty() ? QString() : translated("此选择应用到来源连接 %1").arg(source.cardId));
    if (auto *multi = field->findChild<QAbstractButton *>(QStringLiteral("chooseReceiveTemplateGroup")))
        multi->setVisible(!parser.isEmpty() && !source.cardId.isEmpty()
                          && hasMultipleHexTemplates(project->frameTemplates));
    return editable;
}

// Builds the line and the HEX rows together and leaves the selection to setFrameRowsVisible, which
// must get the same key prefix.
void PropertyEditor::addFrameRows(QFormLayout *layout, const QString &key, const std::function<QJsonObject()> &getter,
                                  const std::function<void(const QJsonObject &, const QString &)> &setter)
{
    if (!getter || !setter)
        return;
    addReceiveFrameFields(
        layout->parentWidget() ? layout->parentWidget() : content, getter,
        [this, setter](const QJsonObject &config, const QString &rowKey) {
            if (!rebuilding)
                setter(config, rowKey);
        },
        [this, layout, key](const QString &rowKey, const QString &label, QWidget *editor, const QString &helpTopic) {
            addRow(layout, key + rowKey, label, editor, helpTopic);
        },
        true, {});
    addReceivePreviewRow(layout, key + QLatin1String("preview"));
}

void PropertyEditor::setFrameRowsVisible(const QString &prefix, const QString &parser)
{
    const LinkParser::Format format{parser, item ? cardFrameConfig() : (project ? project->parserConfig() : QJsonObject())};
    const FrameSource source = receiveSource(item ? ReceiveTarget::Card : ReceiveTarget::ProjectDefault);
    // A template of the owner's own replaces every framing row.
    const bool own = source.storedTemplateId.isEmpty();
    updateReceiveFrameFields(format, [this, &prefix, own](const QString &rowKey, bool visible) {
        setRowVisible(prefix + rowKey, visible && own);
    });
    // The preview outlives the framing rows: with a stored template it follows that template's
    // parser, otherwise the given one. A HEX group has no preview.
    const QString previewParser = own ? parser : source.format.parser;
    setRowVisible(prefix + QLatin1String("preview"),
                  previewParser == QLatin1String("hex") || previewParser == QLatin1String("line"));
}

void PropertyEditor::updateOwnReceiveFormat()
{
    if (!item || !rows.contains(QStringLiteral("observer.receiveFormat")))
        return;
    // A table logging line by line from points makes the template row inactive, which returns
    // false and hides the whole section too.
    const bool pointsLog = item->meta && item->meta->type == QLatin1String("DataTable")
        && item->propertyValue(QStringLiteral("recordMode")).toString() == QStringLiteral("逐行记录")
        && item->propertyValue(QStringLiteral("recordSource")).toString() == QLatin1String("points");
    const bool shown =
        updateReceiveTemplateRow(QStringLiteral("observer.receiveFormat.template"), ReceiveTarget::Observer, !pointsLog);
    setRowVisible(QStringLiteral("observer.receiveFormat"), shown);
}

} // namespace tmsl
