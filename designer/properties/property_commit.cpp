// Every value a row of the form changes goes through commitProperty: stored under its storage key,
// its dependent properties kept consistent, then either the rows refreshed in place or the form
// rebuilt after the current event. Also the compare-and-set commit of a card's channel or target
// list, the numeric rows that follow a widget's range and the takeover of an edited project copy.
#include "designer/properties/property_editor.h"

#include "core/can/can_settings.h"
#include "core/catalog/widget_meta.h"
#include "core/catalog/widget_properties.h"
#include "core/catalog/widget_tree.h"
#include "core/document/project.h"
#include "core/logic/bit_profiles.h"
#include "core/text/translation.h"
#include "designer/canvas/canvas_item.h"
#include "designer/canvas/design_scene.h"
#include "designer/properties/connection_source_edit.h"
#include "designer/properties/editor_curves.h"
#include "designer/properties/property_commit_rules.h"
#include "designer/properties/queued_rebuild.h"
#include "designer/routes/route_migration_dialog.h"
#include "kit/combo/combo_box.h"
#include "kit/notice/info_bar.h"
#include "kit/spin/spin_box.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QMetaObject>
#include <QPointer>
#include <QScrollBar>
#include <QSet>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QVariant>

#include <cmath>
#include <optional>
#include <utility>

namespace tmsl {

namespace {

bool commitTypeHas(const CanvasItem *item, const QString &key)
{
    return item && item->meta && item->meta->prop(key);
}

// Stores repairs of dependent properties and shows them in their rows without a new commit.
void storeCommitRepairs(CanvasItem *item, const QHash<QString, QPair<QWidget *, QWidget *>> &rows,
                        const QJsonObject &repairs)
{
    for (auto it = repairs.begin(); it != repairs.end(); ++it) {
        item->setPropertyValue(it.key(), it.value());
        QWidget *editor = rows.value(it.key()).second;
        if (!editor)
            continue;
        const QSignalBlocker blocker(editor);
        if (auto *line = qobject_cast<QLineEdit *>(editor))
            line->setText(it.value().toVariant().toString());
        else if (auto *spin = qobject_cast<QSpinBox *>(editor))
            spin->setValue(it.value().toVariant().toInt());
    }
}

// A choice list that lacks the stored text falls back to the default, else to its first entry.
void commitAdapterChoice(const CanvasItem *item, const QString &key, const QStringList &choices,
                            QJsonObject *repairs)
{
    if (choices.isEmpty())
        return;
    const QString stored = item->propertyValue(key).toVariant().toString();
    if (choices.contains(stored))
        return;
    const PropDef *def = item->meta ? item->meta->prop(key) : nullptr;
    const QString fallback = def ? def->defaultValue.toVariant().toString() : QString();
    repairs->insert(key, choices.contains(fallback) ? fallback : choices.first());
}

// What a new adapter or ZLG model cannot do: a channel beyond its count, a bit rate it does not
// offer.
QJsonObject commitCanAdapterRepairs(const CanvasItem *item)
{
    const CanAdapter::Caps caps = CanAdapter::caps(item->propertyValue(QStringLiteral("defaultAdapter")).toString(),
                                                   item->propertyValue(QStringLiteral("zlgModel")).toString());
    QJsonObject repairs;
    const int channel = item->properties.value(QStringLiteral("defaultChannel")).toVariant().toInt();
    if (caps.channelCount > 0 && channel >= caps.channelCount)
        repairs.insert(QStringLiteral("defaultChannel"), caps.channelCount - 1);
    commitAdapterChoice(item, QStringLiteral("defaultBitrate"), caps.nominalBitrates, &repairs);
    commitAdapterChoice(item, QStringLiteral("defaultDataBitrate"), caps.dataBitrates, &repairs);
    return repairs;
}

} // namespace

void PropertyEditor::commitProperty(const QString &key, const QJsonValue &value, const QString &detail)
{
    if (rebuilding || !item)
        return;
    const QString type = item->meta ? item->meta->type : QString();
    // An S7 send or curve starts from the type's own S7 settings.
    if ((key == QLatin1String("commandMode") || key == QLatin1String("curveParseMode"))
        && value.toString() == QLatin1String("S7")) {
        const QString companion =
            key == QLatin1String("commandMode") ? QStringLiteral("s7Command") : QStringLiteral("curveS7");
        const PropDef *def = item->meta ? item->meta->prop(companion) : nullptr;
        if (def && !item->properties.contains(storageKey(companion)))
            item->setPropertyValue(storageKey(companion), def->defaultValue);
    }

    const QString stored = storageKey(key);
    const QString oldTransport = item->properties.value(QStringLiteral("canTransport")).toString();
    const bool templateFollows = commitTypeHas(item, QStringLiteral("commandInputs"))
        && (key == QLatin1String("commandInputs") || key == QLatin1String("commandMode") || key == QLatin1String("canId")
            || key == QLatin1String("commandTargetId") || key == QLatin1String("commandEndpoint"));
    const QJsonObject previous = templateFollows ? QJsonObject(item->properties) : QJsonObject();
    const int oldCurveCount = chartCurveCount(type, item->properties);

    // Another card's sub-channels are not this card's: the old one goes.
    const QString endpoint = cardEndpointKey(key);
    if (!endpoint.isEmpty() && rows.contains(endpoint)
        && value.toVariant().toString() != item->properties.value(stored).toVariant().toString()) {
        item->setPropertyValue(storageKey(endpoint), QJsonValue(QJsonValue::Undefined));
        if (auto *edit = qobject_cast<QLineEdit *>(rows.value(endpoint).second)) {
            const QSignalBlocker blocker(edit);
            edit->clear();
        }
    }

    item->setPropertyValue(stored, value);

    storeCommitRepairs(item, rows, releaseCommandRepairs(type, key, item->properties));
    if (key == QLatin1String("canTransport"))
        storeCommitRepairs(item, rows, transportIntervalRepairs(item->properties, oldTransport));
    if (key == QLatin1String("commandMode") || key == QLatin1String("canId") || key == QLatin1String("commandTargetId")
        || key == QLatin1String("commandEndpoint"))
        clearCanSignalSendFields();
    if (templateFollows)
        updateDefaultFrameTemplate(previous);
    if (key == QLatin1String("bitProfile") && scene && project)
        scene->setBitProfiles(project->bitProfiles);
    const bool hasModbusValue = commitTypeHas(item, QStringLiteral("mbValue"));
    if (key == QLatin1String("mbFunc"))
        storeCommitRepairs(item, rows, modbusFunctionRepairs(item->properties, hasModbusValue));
    if (type == QLatin1String("CanConfigCard")
        && (key == QLatin1String("defaultAdapter") || key == QLatin1String("zlgModel")))
        storeCommitRepairs(item, rows, commitCanAdapterRepairs(item));
    if (key == QLatin1String("curveName") || key == QLatin1String("curveKey") || key == QLatin1String("curveParseMode")) {
        if (auto *curves = qobject_cast<LumoraQt::ComboBox *>(rows.value(QStringLiteral("currentCurve")).second)) {
            const int index = curves->currentIndex();
            if (index >= 0)
                curves->setItemText(index, editorCurveChoice(item.data(), index));
        }
    }

    const QString label = QStringLiteral("property:%1:%2:%3").arg(item->id, stored, detail);
    if (!isStructuralCommit(type, key, hasModbusValue)) {
        refreshAfterValueCommit();
        const int scroll = verticalScrollBar()->value();
        const std::optional<int> offset = rowOffset(key);
        updateVisibility();
        if (offset)
            keepRowInPlace(key, *offset - scroll, scroll);
        Q_EMIT modified(label);
        return;
    }

    if (key == QLatin1String("curveCount")) {
        const QJsonObject repairs = curveCountRepairs(type, oldCurveCount, item->properties);
        for (auto it = repairs.begin(); it != repairs.end(); ++it)
            item->setPropertyValue(it.key(), it.value());
    }
    // The row that changed the form may still be inside its own signal: rebuild after this event.
    const QPointer<CanvasItem> shown = item;
    const int scroll = verticalScrollBar()->value();
    // The row the user acted on stays under the pointer in the new form.
    const std::optional<int> offset = rowOffset(key);
    QMetaObject::invokeMethod(
        this,
        [this, shown, scroll, key, offset] {
            if (!shown || shown != item)
                return;
            const QueuedRebuildScope queued(*this);
            if (!offset) {
                rebuildKeepingScroll(scroll);
                return;
            }
            rebuild();
            keepRowInPlace(key, *offset - scroll, scroll);
        },
        Qt::QueuedConnection);
    Q_EMIT modified(label);
}

void PropertyEditor::refreshAfterValueCommit()
{
    if (heightBox && item->isLinkCard()) {
        // The flag keeps the box's own change from coming back as a commit.
        rebuilding = true;
        heightBox->setMinimum(int(std::ceil(item->minimumHeight())));
        rebuilding = false;
        refreshGeometry();
    }
    refreshGeometry();
    refreshNumericRows();
}

namespace {

// Keys whose commit stores or shows more than the value itself (companion settings, repairs,
// follow-up templates, curve captions, the scene's bit profiles).
bool commitHasSideEffects(const QString &key)
{
    static const QSet<QString> keys{
        QStringLiteral("commandMode"),     QStringLiteral("curveParseMode"), QStringLiteral("triggerMode"),
        QStringLiteral("mbFunc"),          QStringLiteral("canTransport"),   QStringLiteral("canId"),
        QStringLiteral("commandTargetId"), QStringLiteral("commandEndpoint"), QStringLiteral("commandInputs"),
        QStringLiteral("curveSourceCardId"), QStringLiteral("sourceCardId"), QStringLiteral("bitProfile"),
        QStringLiteral("defaultAdapter"),  QStringLiteral("zlgModel"),       QStringLiteral("curveName"),
        QStringLiteral("curveKey"),        QStringLiteral("curveCount")};
    return keys.contains(key) || !cardEndpointKey(key).isEmpty();
}

QJsonObject withoutProperties(QJsonObject node)
{
    node.remove(QLatin1String("properties"));
    return node;
}

} // namespace

void PropertyEditor::releaseItemKeepingForm()
{
    CanvasItem *shown = item.data();
    const bool bindingForm = bindingOnly;
    releaseItem();
    if (!shown || !shown->meta || !content)
        return;
    ReleasedForm released;
    released.meta = shown->meta;
    released.node = withoutProperties(shown->toJson());
    released.properties = shown->properties;
    released.editorPage = shown->editorPage;
    released.bindingOnly = bindingForm;
    releasedForm = std::move(released);
}

bool PropertyEditor::reuseReleasedForm(CanvasItem *canvasItem)
{
    std::optional<ReleasedForm> released = std::exchange(releasedForm, std::nullopt);
    if (!released || !canvasItem || item || !content || canvasItem->meta != released->meta
        || canvasItem->editorPage != released->editorPage || bindingOnly != released->bindingOnly
        || withoutProperties(canvasItem->toJson()) != released->node)
        return false;
    // A field the user is typing in goes with the step, as its own undo would hold what the page
    // just took back: the form is built anew.
    if (const QWidget *focus = QApplication::focusWidget(); focus && content->isAncestorOf(focus))
        return false;
    // The keys whose values differ, each shown by a kind editor of its own that a commit of it
    // keeps: the form then ends as if the values had been typed into it.
    const QString &type = canvasItem->meta->type;
    const bool hasModbusValue = canvasItem->meta->prop(u"mbValue") != nullptr;
    const QJsonObject &now = canvasItem->properties;
    QStringList changed;
    const auto acceptable = [&](const QString &key) {
        if (now.value(key) == released->properties.value(key))
            return true;
        if (!canvasItem->meta->prop(key) || !valueSetters.contains(key) || isStructuralCommit(type, key, hasModbusValue)
            || commitHasSideEffects(key))
            return false;
        changed.append(key);
        return true;
    };
    for (auto it = now.begin(); it != now.end(); ++it) {
        if (!acceptable(it.key()))
            return false;
    }
    for (auto it = released->properties.begin(); it != released->properties.end(); ++it) {
        if (!now.contains(it.key()) && !acceptable(it.key()))
            return false;
    }
    item = canvasItem;
    // The rows above store under their own keys (not a curve's or a page's).
    for (const QString &key : std::as_const(changed)) {
        if (storageKey(key) != key) {
            item = nullptr;
            return false;
        }
    }
    connect(canvasItem, &QObject::destroyed, this, &PropertyEditor::queueRebuild);
    connect(canvasItem, &CanvasItem::editorPageChanged, this, &PropertyEditor::queueRebuild);
    bindingPassInputs.reset();
    expressionCommitInputs.reset();
    rebuilding = true;
    for (const QString &key : std::as_const(changed))
        valueSetters.value(key)(itemValue(*canvasItem->meta->prop(key)));
    rebuilding = false;
    refreshAfterValueCommit();
    updateVisibility();
    return true;
}

void PropertyEditor::rebuildKeepingScroll(int scroll)
{
    rebuild();
    restoreScroll(scroll);
}

void PropertyEditor::refreshNumericRows()
{
    if (!item || !item->meta)
        return;
    const std::optional<std::pair<double, double>> range = widgetValueRange(*item->meta, item->properties);
    const bool profiled = commitTypeHas(item, QStringLiteral("bitProfile"));
    if (!range && !profiled)
        return;
    for (const QString &key : {QStringLiteral("minimum"), QStringLiteral("maximum"), QStringLiteral("value")}) {
        QWidget *editor = rows.value(key).second;
        if (!editor)
            continue;
        const QJsonValue stored = item->propertyValue(key);
        const bool wasBlocked = editor->blockSignals(true);
        const bool isValue = key == QLatin1String("value");
        if (auto *spin = qobject_cast<QSpinBox *>(editor)) {
            if (isValue && profiled) {
                const int width = bitProfileWidth(project ? project->bitProfiles : QJsonObject(),
                                                  item->propertyValue(QStringLiteral("bitProfile")).toVariant().toString());
                spin->setRange(0, int((qint64(1) << width) - 1));
            } else if (isValue && range) {
                spin->setRange(int(std::ceil(range->first)), int(std::floor(range->second)));
            }
            spin->setValue(int(stored.toDouble()));
        } else if (auto *real = qobject_cast<QDoubleSpinBox *>(editor)) {
            if (isValue && range)
                real->setRange(range->first, range->second);
            real->setValue(stored.toDouble());
        }
        editor->blockSignals(wasBlocked);
    }
}

namespace {

// Whether the tree holds a node with the id, however deeply nested.
bool commitTreeHasId(const QJsonArray &nodes, const QString &id)
{
    for (const QJsonValue &node : nodes) {
        const QJsonObject object = node.toObject();
        if (object.value(QStringLiteral("id")).toString() == id
            || commitTreeHasId(object.value(QStringLiteral("children")).toArray(), id))
            return true;
    }
    return false;
}

} // namespace

void PropertyEditor::commitCardRoutes(const QString &key, const QJsonArray &value, const QJsonValue &expected)
{
    if (rebuilding || !item)
        return;
    const InteractionScope scope(this);
    if (item->properties.value(key) != expected) {
        LumoraQt::InfoBar::warning(translated("批量迁移连接与子通道"), translated("连接配置已变化，请重新预览"),
                                   Qt::Horizontal, true, 4000, LumoraQt::InfoBarPosition::TopRight, window());
        updateVisibility();
        return;
    }
    const QJsonObject card = item->toJson();
    if (edits.snapshot && edits.apply) {
        editCardRoutes(edits, card, key, value, window());
    } else if (project) {
        // Without the design page's handle the edit lands in the editor's own project.
        const auto snapshot = [this, card] {
            Project copy = *project;
            copy.widgets = currentWidgets(project, scene);
            if (!commitTreeHasId(copy.widgets, card.value(QStringLiteral("id")).toString()))
                copy.widgets.append(card);
            return copy;
        };
        ProjectEdits local;
        local.snapshot = snapshot;
        const QPointer<CanvasItem> shown = item;
        local.apply = [this, snapshot, shown, key, value](const std::function<void(Project &)> &change, const QString &) {
            const Project before = snapshot();
            Project changed = before;
            change(changed);
            if (changed.widgets == before.widgets && changed.logic == before.logic)
                return;
            applyProjectDraft(changed);
            if (shown)
                shown->setPropertyValue(key, value);
            Q_EMIT modified(QString());
        };
        editCardRoutes(local, card, key, value, window());
    } else {
        commitProperty(key, value, QString());
    }
    updateVisibility();
}

void PropertyEditor::applyProjectDraft(const Project &draft)
{
    const bool treeChanged = scene && draft.widgets != scene->widgetsJson();
    if (project) {
        project->logic = draft.logic;
        project->serial = draft.serial;
        project->widgets = draft.widgets;
        project->frameTemplates = draft.frameTemplates;
    }
    if (!treeChanged)
        return;
    const bool wasBlocked = scene->blockSignals(true);
    QList<QJsonObject> pending;
    for (qsizetype index = draft.widgets.size() - 1; index >= 0; --index)
        pending.append(draft.widgets.at(index).toObject());
    // Depth first, each node before its children, in tree order.
    while (!pending.isEmpty()) {
        const QJsonObject node = pending.takeLast();
        const QJsonArray children = node.value(QStringLiteral("children")).toArray();
        for (qsizetype index = children.size() - 1; index >= 0; --index)
            pending.append(children.at(index).toObject());
        CanvasItem *target = scene->findItem(node.value(QStringLiteral("id")).toString());
        if (!target)
            continue;
        const QJsonObject binding = node.value(QStringLiteral("binding")).toObject();
        if (target->binding != binding)
            target->binding = binding;
        const QJsonObject properties = node.value(QStringLiteral("properties")).toObject();
        const QStringList storedKeys = target->properties.keys();
        for (const QString &storedKey : storedKeys) {
            if (!properties.contains(storedKey))
                target->setPropertyValue(storedKey, QJsonValue(QJsonValue::Undefined));
        }
        for (auto it = properties.begin(); it != properties.end(); ++it) {
            if (target->properties.value(it.key()) != it.value())
                target->setPropertyValue(it.key(), it.value());
        }
    }
    scene->blockSignals(wasBlocked);
}

} // namespace tmsl
