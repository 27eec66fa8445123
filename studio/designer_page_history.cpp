// The design page's undo history: every change is one step holding the whole project document
// (made when first read), so undo and redo bring the canvas (only the items that differ), the forms
// and the project settings back from a step.

#include "studio/designer_page.h"

#include "core/document/send_configuration.h"
#include "core/text/json_equality.h"
#include "designer/ai/ai_assistant_panel.h"
#include "designer/canvas/canvas_item.h"
#include "designer/canvas/design_scene.h"
#include "designer/canvas/widget_outline.h"
#include "designer/properties/property_editor.h"
#include "runtime/hmi_widget.h"

#include <QJsonArray>
#include <QStringList>
#include <QTimer>
#include <QTreeWidget>
#include <QUuid>

#include <algorithm>
#include <optional>
#include <utility>

namespace tmsl {

namespace {

// Whether the document equals the previous one. Parts that are equal are taken from the previous
// document instead, so steps share them: a hundred steps of a large project then hold little more
// than one project and the widgets that changed.
bool shareUnchangedParts(QJsonObject &document, const QJsonObject &previous)
{
    bool equal = document.size() == previous.size();
    const QLatin1String widgetsKey("widgets");
    const QStringList keys = document.keys();
    for (const QString &key : keys) {
        const auto before = previous.constFind(key);
        if (before == previous.constEnd()) {
            equal = false;
            continue;
        }
        if (key == widgetsKey && before->isArray()) {
            QJsonArray widgets = document.value(key).toArray();
            const QJsonArray previousWidgets = before->toArray();
            equal = equal && widgets.size() == previousWidgets.size();
            const qsizetype common = std::min(widgets.size(), previousWidgets.size());
            for (qsizetype index = 0; index < common; ++index) {
                const QJsonValue old = previousWidgets.at(index);
                if (widgets.at(index) == old)
                    widgets.replace(index, old);
                else
                    equal = false;
            }
            document.insert(key, widgets);
        } else if (document.value(key) == before.value()) {
            document.insert(key, before.value());
        } else {
            equal = false;
        }
    }
    return equal;
}

enum class Likeness { Same, Different, Unsure };

// At most this many top-level widgets whose save forms are compared before the documents
// themselves are: beyond that, making both documents costs less.
constexpr int maxComparedSaveForms = 16;

// Whether the documents of the two projects are equal, told from the projects where that is
// cheap. The document is made of these fields alone; most are written as they are, so a
// difference in them is a difference in the document, and equal fields make equal documents.
// Unsure when only the version could still tell them apart, or when too many widgets differ in
// memory but not yet in their save forms.
Likeness documentLikeness(const Project &current, const Project &previous)
{
    if (current.appName != previous.appName || current.icon != previous.icon
        || current.canvasWidth != previous.canvasWidth || current.canvasHeight != previous.canvasHeight
        || current.gridSize != previous.gridSize || current.serial != previous.serial
        || current.bitProfiles != previous.bitProfiles || current.frameTemplates != previous.frameTemplates
        || current.enumTables != previous.enumTables)
        return Likeness::Different;
    // A paste or a removal of widgets changes their count, and a document holds one entry a
    // top-level widget.
    if (current.widgets.size() != previous.widgets.size())
        return Likeness::Different;
    // The version is read from the widgets and the logic as they are in memory.
    bool versionInputsDiffer = false;
    if (current.logic != previous.logic) {
        // An empty logic is left out, and a non-empty one stays non-empty when normalised.
        if (current.logic.isEmpty() || previous.logic.isEmpty()
            || normalizedGroups(current.logic) != normalizedGroups(previous.logic))
            return Likeness::Different;
        versionInputsDiffer = true;
    }
    int comparedSaveForms = 0;
    for (qsizetype index = 0; index < current.widgets.size(); ++index) {
        const QJsonValue widget = current.widgets.at(index);
        const QJsonValue before = previous.widgets.at(index);
        if (sameJsonValue(widget, before))
            continue;
        if (++comparedSaveForms > maxComparedSaveForms)
            return Likeness::Unsure;
        if (!sameJsonValue(widgetSendConfiguration(widget, true), widgetSendConfiguration(before, true)))
            return Likeness::Different;
        versionInputsDiffer = true;
    }
    return versionInputsDiffer ? Likeness::Unsure : Likeness::Same;
}

// The canvas of the project, its items built with the project's enumeration tables, which the
// scene itself is given only afterwards: a table-driven choice is then made once, not empty first.
bool buildWithTables(DesignScene &scene, const Project &project, QString *error,
                     QList<CanvasItem *> *changedRoots = nullptr)
{
    const HmiWidgetTablesScope tables(project.enumTables);
    return scene.applyWidgets(project.widgets, error, changedRoots);
}

// Whether the projects are the same apart from their widget trees.
bool sameApartFromWidgets(const Project &current, const Project &previous)
{
    return current.appName == previous.appName && current.icon == previous.icon
        && current.canvasWidth == previous.canvasWidth && current.canvasHeight == previous.canvasHeight
        && current.gridSize == previous.gridSize && current.serial == previous.serial
        && current.bitProfiles == previous.bitProfiles && current.frameTemplates == previous.frameTemplates
        && current.enumTables == previous.enumTables && current.logic == previous.logic;
}

} // namespace

const QList<DesignerPage::HistoryStep> &DesignerPage::historySteps() const
{
    for (qsizetype index = 0; index < history.size(); ++index)
        stepDocument(index);
    return history;
}

const QJsonObject &DesignerPage::stepDocument(qsizetype index) const
{
    HistoryStep &step = history[index];
    if (!step.documentMade) {
        step.document = step.source->toJson(&jsonCache);
        step.documentMade = true;
    }
    return step.document;
}

DesignerPage::HistoryStep DesignerPage::stepOf(const Project &source) const
{
    HistoryStep step;
    step.editorPages = editorPages();
    step.source = source;
    step.documentMade = false;
    return step;
}

void DesignerPage::recordChange(const QString &label)
{
    const Project current = snapshot();
    // Made here only when the comparison needed it.
    std::optional<QJsonObject> document;
    // Forms re-emitting an unchanged value and selection-only gestures must not become steps, and
    // must not end a run of typing either.
    if (historyIndex >= 0 && historyIndex < history.size()) {
        HistoryStep &shown = history[historyIndex];
        const Likeness likeness = shown.source ? documentLikeness(current, *shown.source) : Likeness::Unsure;
        if (likeness == Likeness::Same)
            return;
        if (likeness == Likeness::Unsure) {
            const QJsonObject &previous = stepDocument(historyIndex);
            QJsonObject made = current.toJson(&jsonCache);
            if (shareUnchangedParts(made, previous)) {
                // The same document, so the next look can compare with this project at once.
                shown.source = current;
                return;
            }
            document = std::move(made);
        }
    }
    HistoryStep step = stepOf(current);
    if (document) {
        step.document = std::move(*document);
        step.documentMade = true;
    }

    const bool newest = historyIndex == history.size() - 1;
    const bool merge = !label.isEmpty() && label == lastLabel && historyIndex > 0 && newest && historyIndex != savedIndex;
    if (merge) {
        history[historyIndex] = std::move(step);
    } else {
        if (historyIndex + 1 < history.size())
            history.erase(history.begin() + historyIndex + 1, history.end());
        if (savedIndex > historyIndex)
            savedIndex = -1;
        history.append(std::move(step));
        ++historyIndex;
        if (history.size() > maxHistorySteps) {
            history.removeFirst();
            --historyIndex;
            savedIndex = savedIndex > 0 ? savedIndex - 1 : -1;
        }
    }
    lastLabel = label;
    refreshOutline();
    setModified(historyIndex != savedIndex);
    updateEditActions();
}

QList<DesignerPage::OutlineRow> DesignerPage::outlineShapeOf(const DesignScene &scene)
{
    QList<OutlineRow> shape;
    const QList<CanvasItem *> items = scene.allItems();
    shape.reserve(items.size());
    // The lines are the ones the items keep, shared rather than copied.
    for (const CanvasItem *item : items)
        shape.append({item, item->parentContainer, item->meta, WidgetOutline::nodeLabel(item)});
    return shape;
}

void DesignerPage::refreshOutline()
{
    // Most changes edit a property the outline does not show; rebuilding its tree for each
    // keystroke of a large project would cost more than the rest of the step.
    QList<OutlineRow> shape = outlineShapeOf(*scene);
    if (shape == outlineShape)
        return;
    // A paste beside the canvas only adds whole branches after the last row: the rows standing
    // are kept and only the pasted ones are built.
    const QList<CanvasItem *> roots = scene->topLevelItems();
    const qsizetype keptRoots = outline->tree()->topLevelItemCount();
    const qsizetype keptRows = outlineShape.size();
    const bool appended = keptRows > 0 && keptRoots > 0 && keptRows < shape.size() && keptRoots < roots.size()
                          && shape.at(keptRows).item == roots.at(keptRoots)
                          && outline->nodeOf(roots.at(keptRoots - 1)) == outline->tree()->topLevelItem(int(keptRoots - 1))
                          && std::equal(outlineShape.cbegin(), outlineShape.cend(), shape.cbegin());
    outlineShape = std::move(shape);
    if (appended) {
        // The lines of the new rows were just made for the shape.
        QStringList labels;
        labels.reserve(outlineShape.size() - keptRows);
        for (qsizetype row = keptRows; row < outlineShape.size(); ++row)
            labels.append(outlineShape.at(row).line);
        outline->appendTopLevel(roots.mid(keptRoots), &labels);
    } else {
        outline->rebuild();
    }
}

void DesignerPage::rebuildOutline()
{
    outlineShape = outlineShapeOf(*scene);
    outline->rebuild();
}

void DesignerPage::restore(int index)
{
    if (index < 0 || index >= history.size())
        return;
    const QJsonObject &document = stepDocument(index);
    const HistoryStep &step = history.at(index);
    QStringList selectedIds;
    const QList<CanvasItem *> selected = scene->selectedCanvasItems();
    for (const CanvasItem *item : selected)
        selectedIds.append(item->id);

    // The file and the preview hints belong to the page, never to a step.
    Project restored = Project::fromTrustedJson(document);
    restored.filePath = project.filePath;
    restored.seenEndpoints = project.seenEndpoints;
    restored.textSamples = project.textSamples;

    // An item's form goes before its item may. The form is chosen once, when the selection is
    // back: the selection cleared while the canvas is rebuilt would otherwise build the old
    // project's form first, and then the new one's, before the selected item's. The project form
    // is built only when the step changed what it shows (a move of widgets leaves it as it is).
    // A step that changed only values of the one item whose form is shown keeps that form and
    // puts the values into its rows, as typing them would.
    const bool keepForm = selected.size() == 1 && propertyEditor->item == selected.constFirst();
    if (keepForm)
        propertyEditor->releaseItemKeepingForm();
    else
        propertyEditor->releaseItem();
    restoringSelection = true;
    const qsizetype rootCount = scene->topLevelItems().size();
    QList<CanvasItem *> changedRoots;
    QString error;
    if (!buildWithTables(*scene, restored, &error, &changedRoots)) {
        restoringSelection = false;
        onSelectionChanged();
        Q_EMIT notify(tr("无法撤销"), error, true);
        return;
    }
    historyIndex = index;
    lastLabel.clear();
    const bool onlyWidgetsChanged = keepForm && sameApartFromWidgets(restored, project);
    project = restored;
    applyProjectSettings();

    // Page switches made here are part of the step, not edits of their own.
    const bool wasBlocked = scene->blockSignals(true);
    const QList<CanvasItem *> items = scene->allItems();
    for (CanvasItem *item : items) {
        const auto page = step.editorPages.constFind(item->id);
        if (page != step.editorPages.cend())
            item->setEditorPage(page.value());
    }
    scene->blockSignals(wasBlocked);

    scene->selectIds(selectedIds);
    restoringSelection = false;
    if (keepForm) {
        const QList<CanvasItem *> reselected = scene->selectedCanvasItems();
        const bool oneItemChanged = onlyWidgetsChanged && reselected.size() == 1 && changedRoots.size() == 1
            && changedRoots.constFirst() == reselected.constFirst() && scene->topLevelItems().size() == rootCount;
        if (!oneItemChanged || !propertyEditor->reuseReleasedForm(reselected.constFirst()))
            propertyEditor->releaseItem();
    }
    if (scene->selectedCanvasItems().size() != 1 && !propertyEditor->showsCurrentProjectForm())
        propertyEditor->setProject(&project);
    onSelectionChanged();
    refreshOutline();
    setModified(historyIndex != savedIndex);
    // Back on the saved step the title loses its mark, yet the preview still needs the project.
    if (!modified)
        Q_EMIT projectChanged(false);
    updateEditActions();
}

void DesignerPage::undo()
{
    // The data workspace may commit a field first, which records a step of its own.
    Q_EMIT finishProjectField();
    if (historyIndex > 0)
        restore(historyIndex - 1);
}

void DesignerPage::redo()
{
    Q_EMIT finishProjectField();
    if (historyIndex + 1 < history.size())
        restore(historyIndex + 1);
}

void DesignerPage::resetHistory()
{
    history = {stepOf(snapshot())};
    historyIndex = 0;
    savedIndex = 0;
    lastLabel.clear();
    lastPasteData.clear();
    lastPasteTarget.clear();
    pasteCount = 0;
    updateEditActions();
}

bool DesignerPage::load(const Project &source)
{
    // Items resolve their images while they are created, so the folder comes first; a failed build
    // keeps the old items, which need the old folder back.
    const QString previousFolder = scene->assetBaseDir();
    scene->setAssetBaseDir(source.assetBaseDir());
    QString error;
    bool built = false;
    {
        // As in buildWithTables; a load replaces every item rather than the changed ones.
        const HmiWidgetTablesScope tables(source.enumTables);
        built = scene->loadWidgets(source.widgets, &error);
    }
    if (!built) {
        scene->setAssetBaseDir(previousFolder);
        Q_EMIT notify(tr("无法打开工程"), error, true);
        return false;
    }
    project = source;
    // Qt indexes the new items on a timer two seconds on, tens of milliseconds for thousands, in
    // the middle of whatever runs then (a preview started at once); the first look-up indexes them
    // now, within the load.
    scene->items(scene->sceneRect());
    // The old items are gone: the project form is built once, whatever form was shown.
    propertyEditor->replaceProject(&project);
    aiPanel->clearConversation();
    aiPanel->setSelectedItems({});
    applyProjectSettings();
    rebuildOutline();
    // After the layout has settled, so the viewport has its size.
    QTimer::singleShot(0, this, &DesignerPage::fitCanvas);
    resetHistory();
    setModified(false);
    Q_EMIT projectChanged(false);
    return true;
}

void DesignerPage::applyProjectEdit(const std::function<void(Project &)> &edit, const QString &label)
{
    const Project before = snapshot();
    Project after = before;
    edit(after);
    const bool widgetsChanged = after.widgets != before.widgets;
    const bool serialChanged = after.serial != before.serial;
    const bool logicChanged = after.logic != before.logic;
    const bool templatesChanged = after.frameTemplates != before.frameTemplates;
    const bool enumsChanged = after.enumTables != before.enumTables;
    // Other fields (name, icon, canvas, grid, bit profiles) have forms of their own.
    if (!widgetsChanged && !serialChanged && !logicChanged && !templatesChanged && !enumsChanged)
        return;
    // The project's stable identity, made the first time its logic is edited.
    if (logicChanged && !after.logic.isEmpty() && !after.logic.contains(QLatin1String("id")))
        after.logic.insert(QStringLiteral("id"), QUuid::createUuid().toString(QUuid::WithoutBraces));

    propertyEditor->applyProjectDraft(after);
    project.enumTables = after.enumTables;
    if (enumsChanged || serialChanged || after.parserType() != before.parserType())
        applyProjectSettings();
    const QLatin1String points("points");
    if (enumsChanged || widgetsChanged || templatesChanged || after.logic.value(points) != before.logic.value(points))
        propertyEditor->refreshForm();
    recordChange(label);
}

void DesignerPage::applyAiProject(const Project &proposal, const QList<QString> &selectIds)
{
    propertyEditor->showItem(nullptr);
    QString error;
    if (!buildWithTables(*scene, proposal, &error)) {
        Q_EMIT notify(tr("无法应用 AI 变更"), error, true);
        return;
    }
    // The proposal was made from an earlier snapshot: the page's file and preview hints are newer.
    const QString filePath = project.filePath;
    const auto seenEndpoints = project.seenEndpoints;
    const auto textSamples = project.textSamples;
    project = proposal;
    project.filePath = filePath;
    project.seenEndpoints = seenEndpoints;
    project.textSamples = textSamples;
    propertyEditor->setProject(&project);
    applyProjectSettings();
    scene->selectIds(selectIds);
    aiPanel->setSelectedItems(scene->selectedCanvasItems());
    // An empty label: an assistant change never merges with another step.
    recordChange(QString());
    Q_EMIT notify(tr("已应用 AI 变更"), tr("可按 Ctrl+Z 撤销此次修改"), false);
}

} // namespace tmsl
