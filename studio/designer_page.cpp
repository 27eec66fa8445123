#include "studio/designer_page.h"

#include "designer/ai/ai_assistant_panel.h"
#include "designer/canvas/canvas_item.h"
#include "designer/canvas/design_scene.h"
#include "designer/canvas/widget_outline.h"
#include "designer/canvas/widget_palette.h"
#include "core/catalog/widget_meta.h"
#include "designer/properties/property_editor.h"
#include "studio/design_view.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QGraphicsView>
#include <QKeySequence>
#include <QLineEdit>
#include <QMetaMethod>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace tmsl {

DesignerPage::DesignerPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("designerPage"));
    buildUi();
    Project fresh;
    fresh.appName = tr("上位机");
    load(fresh);
}

DesignerPage::~DesignerPage()
{
    // The application outlives the page; its focus signal must not reach a half-destroyed page.
    qApp->removeEventFilter(this);
    disconnect(qApp, nullptr, this, nullptr);
    // The tools go with the page's children; what they report while going must not reach it.
    const QList<QObject *> tools{scene, palette, outline, propertyEditor, aiPanel};
    for (QObject *tool : tools)
        disconnect(tool, nullptr, this, nullptr);
}

void DesignerPage::buildUi()
{
    scene = new DesignScene(this);
    palette = new WidgetPalette(this);
    outline = new WidgetOutline(this);
    outline->setScene(scene);
    propertyEditor = new PropertyEditor(this);
    propertyEditor->scene = scene;
    propertyEditor->setProject(&project);
    propertyEditor->edits.snapshot = [this] { return snapshot(); };
    propertyEditor->edits.apply = [this](const std::function<void(Project &)> &edit, const QString &label) {
        applyProjectEdit(edit, label);
    };
    aiPanel = new AiAssistantPanel(this);
    aiPanel->setProjectProvider([this] { return snapshot(); });

    auto *designView = new DesignView(scene, this);
    designView->contextMenuHandler = [this](const QPoint &globalPos, const QPointF &scenePos) {
        showCanvasContextMenu(globalPos, scenePos);
    };
    view = designView;
    view->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    view->setDragMode(QGraphicsView::RubberBandDrag);
    view->setAlignment(Qt::AlignCenter);
    view->setFrameShape(QFrame::NoFrame);
    view->setAcceptDrops(true);
    view->setViewportUpdateMode(QGraphicsView::SmartViewportUpdate);

    auto *left = new QWidget(this);
    left->setObjectName(QStringLiteral("designerLeftPanel"));
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 6, 0, 0);
    leftLayout->addWidget(palette);
    leftLayout->addWidget(outline);
    auto *right = new QWidget(this);
    right->setObjectName(QStringLiteral("designerRightPanel"));
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 6, 0, 0);
    rightLayout->addWidget(propertyEditor);
    rightLayout->addWidget(aiPanel);
    aiPanel->hide();

    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->addWidget(left);
    splitter->addWidget(view);
    splitter->addWidget(right);
    splitter->setStretchFactor(1, 1);
    splitter->setChildrenCollapsible(false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 0, 8, 8);
    layout->addWidget(splitter);

    buildActions();
    wireTools();
}

void DesignerPage::buildActions()
{
    // Shortcuts live only while the focus is inside the page (or a widget given the actions), so
    // another page or a dialog keeps its own keys.
    const auto make = [this](const QString &text, const QString &name, const QList<QKeySequence> &keys,
                             const std::function<void()> &run) {
        auto *action = new QAction(text, this);
        action->setObjectName(name);
        action->setShortcuts(keys);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(action);
        connect(action, &QAction::triggered, this, run);
        return action;
    };
    saveAction = make(tr("保存"), QStringLiteral("projectSave"), QKeySequence::keyBindings(QKeySequence::Save),
                      [this] { save(); });
    undoAction = make(tr("撤销"), QStringLiteral("projectUndo"), QKeySequence::keyBindings(QKeySequence::Undo),
                      [this] { undo(); });
    QList<QKeySequence> redoKeys = QKeySequence::keyBindings(QKeySequence::Redo);
    for (const QKeySequence &extra : {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)})
        if (!redoKeys.contains(extra))
            redoKeys.append(extra);
    redoAction = make(tr("重做"), QStringLiteral("projectRedo"), redoKeys, [this] { redo(); });
}

void DesignerPage::wireTools()
{
    // Leaving a text field ends a run of typing: the next change is a step of its own even with
    // the same label.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *) {
        if (qobject_cast<QLineEdit *>(old) || qobject_cast<QAbstractSpinBox *>(old))
            lastLabel.clear();
    });
    connect(this, &DesignerPage::projectChanged, this, [this] { Q_EMIT projectRevised(); });
    connect(propertyEditor, &PropertyEditor::workspaceRequested, this, [this](const QString &tab, const QString &item) {
        if (isSignalConnected(QMetaMethod::fromSignal(&DesignerPage::workspaceRequested)))
            Q_EMIT workspaceRequested(tab, item);
    });
    connect(scene, &QGraphicsScene::selectionChanged, this, &DesignerPage::onSelectionChanged);
    connect(outline, &WidgetOutline::itemContextMenuRequested, this, &DesignerPage::showItemContextMenu);
    connect(aiPanel, &AiAssistantPanel::applyProjectRequested, this, &DesignerPage::applyAiProject);
    connect(aiPanel, &AiAssistantPanel::notify, this, &DesignerPage::notify);
    connect(scene, &DesignScene::itemPropertiesChanged, this, [this](CanvasItem *item) {
        if (item && item == propertyEditor->item)
            propertyEditor->refreshGeometry();
    });
    connect(scene, &DesignScene::editorPageChanged, this, [this](CanvasItem *item) {
        if (item && historyIndex >= 0 && historyIndex < history.size())
            history[historyIndex].editorPages.insert(item->id, item->editorPage);
    });
    connect(scene, &DesignScene::connectionRenamed, this, &DesignerPage::followConnectionRename);
    connect(scene, &DesignScene::modified, this, &DesignerPage::recordChange);
    connect(propertyEditor, &PropertyEditor::modified, this, [this](const QString &label) {
        scene->refreshSlaveTables();
        recordChange(label);
    });
    connect(propertyEditor, &PropertyEditor::projectSettingsChanged, this, [this](const QString &key) {
        applyProjectSettings();
        recordChange(key.isEmpty() ? QString() : QStringLiteral("project:") + key);
    });
    connect(propertyEditor, &PropertyEditor::message, this, &DesignerPage::notify);
}

void DesignerPage::onSelectionChanged()
{
    const QList<CanvasItem *> selected = scene->selectedCanvasItems();
    propertyEditor->showItem(selected.size() == 1 ? selected.constFirst() : nullptr);
    aiPanel->setSelectedItems(selected);
    outline->syncSelection();
    updateEditActions();
}

Project DesignerPage::snapshot() const
{
    Project copy = project;
    copy.widgets = scene->widgetsJson();
    return copy;
}

QString DesignerPage::displayName() const
{
    const QString name = project.filePath.isEmpty() ? tr("未命名") : QFileInfo(project.filePath).fileName();
    return modified ? QStringLiteral("\u25CF ") + name : name;
}

void DesignerPage::setModified(bool value)
{
    modified = value;
    Q_EMIT titleChanged(displayName());
    if (value) {
        const bool keep = std::exchange(keepPreviewOnce, false);
        Q_EMIT projectChanged(keep);
    }
}

void DesignerPage::applyProjectSettings()
{
    scene->setCanvasSize(project.canvasWidth, project.canvasHeight);
    scene->setProjectParser(project.parserType());
    scene->setBitProfiles(project.bitProfiles);
    scene->setEnumTables(project.enumTables);
    scene->setGridSize(project.gridSize);
}

void DesignerPage::updateEditActions()
{
    if (!undoAction)
        return;
    undoAction->setEnabled(historyIndex > 0);
    redoAction->setEnabled(historyIndex + 1 < history.size());
    if (copyAction)
        copyAction->setEnabled(!scene->selectedCanvasItems().isEmpty());
}

QHash<QString, int> DesignerPage::editorPages() const
{
    QHash<QString, int> pages;
    const QList<CanvasItem *> items = scene->allItems();
    for (const CanvasItem *item : items)
        if (item->meta && item->meta->type == QLatin1String("TabWidget"))
            pages.insert(item->id, item->editorPage);
    return pages;
}

void DesignerPage::shareProjectActions(QWidget *widget)
{
    if (!widget)
        return;
    widget->addAction(saveAction);
    widget->addAction(undoAction);
    widget->addAction(redoAction);
}

void DesignerPage::fitCanvas()
{
    const QRect viewport = view->viewport()->rect();
    if (viewport.width() <= 0 || viewport.height() <= 0)
        return;
    const double width = project.canvasWidth;
    const double height = project.canvasHeight;
    // A 16-pixel margin on each side; small canvases are not enlarged.
    const double scale = std::min({1.0, viewport.width() / (width + 32), viewport.height() / (height + 32)});
    view->setTransform(QTransform::fromScale(scale, scale));
    view->centerOn(width / 2, height / 2);
}

} // namespace tmsl
