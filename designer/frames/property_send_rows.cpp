// The send rows of the property form that open the larger send editors: the send configuration,
// which may ask for new input widgets beside the edited one, and the transmit framing.
#include "designer/properties/property_editor.h"

#include "core/catalog/widget_meta.h"
#include "core/document/project.h"
#include "core/encoder/command_encoder.h"
#include "core/text/translation.h"
#include "designer/canvas/canvas_item.h"
#include "designer/canvas/design_scene.h"
#include "designer/frames/frame_template_editor.h"
#include "designer/frames/send_configuration_apply.h"
#include "designer/frames/transmit_frame_editor.h"
#include "designer/properties/command_input_sources.h"
#include "designer/properties/connection_source_edit.h"
#include "designer/properties/send_preview_entry.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QScrollBar>
#include <QSet>
#include <QTimer>

namespace tmsl {

namespace {

// Creates the pending inputs the accepted command references and puts their ids in its place.
// All or nothing: false, with the scene as before, when one of them cannot be created.
bool createPendingInputs(DesignScene &scene, CanvasItem &anchor, QJsonObject &command,
                         const PendingCommandInputs &pending, QString *failedType)
{
    // A first pass that returns each id unchanged, just to collect the pending ones in use.
    // Pending inputs the command no longer mentions are never created.
    QJsonObject probe = command;
    QSet<QString> referenced;
    CommandEncoder::mapInputIds(probe, [&](const QString &id) {
        if (pending.contains(id))
            referenced.insert(id);
        return id;
    });
    // Types are checked before the first insert, so an unknown one is reported without anything to
    // undo.
    for (const QString &id : std::as_const(referenced)) {
        if (!WidgetRegistry::instance().find(pending.value(id).type)) {
            *failedType = pending.value(id).type;
            return false;
        }
    }

    // Maps each pending id to the id of its new widget. A command naming "p1" twice gets one
    // widget, and both places receive the same id.
    QHash<QString, QString> created;
    QList<QPointer<CanvasItem>> made;
    bool failed = false;
    // Ids are replaced in a copy, so the caller's command stays as it was if a later insert fails.
    QJsonObject renamed = command;
    CommandEncoder::mapInputIds(renamed, [&](const QString &id) {
        if (!pending.contains(id))
            return id;
        const auto known = created.constFind(id);
        if (known != created.constEnd())
            return known.value();
        // After one failure the pass still runs to its end, but creates nothing more.
        if (failed)
            return id;
        const PendingCommandInput &input = pending[id];
        CanvasItem *widget = scene.insertSibling(&anchor, input.type, input.properties);
        if (!widget) {
            failed = true;
            *failedType = input.type;
            return id;
        }
        made.append(widget);
        created.insert(id, widget->id);
        return widget->id;
    });
    if (failed) {
        for (const QPointer<CanvasItem> &widget : std::as_const(made)) {
            if (!widget)
                continue;
            // The container has to be read before the delete. It is laid out again afterwards to
            // close the gap the removed widget leaves.
            CanvasItem *container = widget->parentContainer;
            delete widget.data();
            if (container)
                container->relayoutChildren();
        }
        return false;
    }
    command = renamed;
    return true;
}

} // namespace

// Creates the new inputs first, since the properties written afterwards must refer to their real
// ids. If that fails the user gets a message and no property is written.
void applySendConfiguration(const QPointer<PropertyEditor> &editor, const QPointer<CanvasItem> &shown,
                            const QPointer<DesignScene> &scene, const QJsonObject &changes,
                            const PendingCommandInputs &pending)
{
    // A stale answer (other item shown, item or editor gone) is dropped.
    if (!editor || !shown || editor->item != shown)
        return;
    // New inputs are placed beside the edited item, so the item must still be in the scene the
    // editor was opened for.
    if (!pending.isEmpty() && (!scene || shown->scene() != scene.data()))
        return;
    QJsonObject command = changes;
    if (!pending.isEmpty()) {
        QString failedType;
        if (!createPendingInputs(*scene, *shown, command, pending, &failedType)) {
            Q_EMIT editor->message(translated("发送配置"), translated("无法创建输入控件：%1").arg(failedType), true);
            return;
        }
    }
    bool written = false;
    for (auto it = command.constBegin(); it != command.constEnd(); ++it) {
        // Equal values are skipped, so accepting the editor without a change neither rebuilds the
        // form nor reports the project as modified.
        if (it.value() == shown->propertyValue(it.key()))
            continue;
        shown->setPropertyValue(it.key(), it.value());
        written = true;
    }
    if (!written)
        return;
    // Keeps the scroll position (and a focused field) across the rebuild.
    editor->refreshForm();
    Q_EMIT editor->modified(QString());
}

// Passes the editor a snapshot of the project with the live widgets, and takes the answer through
// a callback. Editor, item and scene are held by guarded pointers, because any of them may be gone
// by the time applySendConfiguration() runs.
void PropertyEditor::editFrameTemplate()
{
    if (!item)
        return;
    const QPointer<CanvasItem> shown = item;
    const QPointer<DesignScene> designScene = scene;
    // The same condition applySendConfiguration() checks again later: inputs can be added only
    // beside an item that is in this scene.
    const bool allowNewInputs = scene && item->scene() == scene;
    const QJsonArray widgets = currentWidgets(project, scene);
    Project workingCopy = project ? *project : Project();
    workingCopy.widgets = widgets;
    const CommandInputSamples samples = inputDefaults(widgets, project);
    const QList<CanPreviewSource> canSources = commandCanSources(project, widgets, item->properties);
    const QPointer<PropertyEditor> self = this;
    openFrameTemplateEditor(*item, workingCopy, canSources, samples, allowNewInputs, window(),
                            [self, shown, designScene](const QJsonObject &changes, const PendingCommandInputs &pending) {
                                applySendConfiguration(self, shown, designScene, changes, pending);
                            });
}

void PropertyEditor::editTransmitFormat()
{
    if (!item)
        return;
    const QPointer<CanvasItem> shown = item;
    // A copy, so the dialog does not depend on an item that may disappear while it is open.
    const QJsonObject properties = item->properties;
    const bool canMode = item->propertyValue(QStringLiteral("commandMode")).toString() == u"CAN";
    std::optional<QJsonObject> result;
    {
        const InteractionScope scope(this);
        result = editTransmitFrameFormat(properties, canMode, window());
    }
    // Covers an item deleted meanwhile, a cancelled dialog and an accepted one without changes.
    if (!shown || !result || result->isEmpty())
        return;
    // Written to the item the dialog was opened for, even if another one is selected by now.
    for (auto it = result->constBegin(); it != result->constEnd(); ++it)
        shown->setPropertyValue(it.key(), it.value());
    Q_EMIT modified(QString());
    // The dialog's row may still be on the stack: rebuild on the next pass, where the form is.
    const QPointer<PropertyEditor> self = this;
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->refreshForm();
    });
}

} // namespace tmsl
