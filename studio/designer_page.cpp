#include "studio/designer_page.h"

#include "designer/ai/ai_assistant_panel.h"
#include "designer/canvas/canvas_item.h"
#include "designer/canvas/design_scene.h"
#include "designer/canvas/widget_outline.h"
#include "designer/canvas/widget_palette.h"
#include "core/catalog/widget_meta.h"
#include "designer/properties/property_editor.h"
#include "kit/pivot/segmented_widget.h"
#include "kit/scroll/smooth_scroll_delegate.h"
#include "kit/command/command_bar.h"
#include "kit/menu/round_menu.h"
#include "studio/design_view.h"
#include "studio/project_data_page.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSettings>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace tmsl {

namespace {

// The right panel's width as the user left it; the panel starts at 330 px.
const QString rightPanelWidthKey = QStringLiteral("studio/rightPanelWidth");
constexpr int rightPanelStartWidth = 330;
constexpr int rightPanelMinimumWidth = 280;
constexpr int rightPanelWidestKept = 900;

} // namespace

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
    // The data window reads the project and the history while it folds up: it goes while both
    // are still whole.
    if (dataWindow) {
        dataWindow->shutdown();
        delete dataWindow.data();
    }
}

void DesignerPage::buildUi()
{
    scene = new DesignScene(this);
    palette = new WidgetPalette(this);
    outline = new WidgetOutline(this);
    outline->setScene(scene);
    propertyEditor = new PropertyEditor(this);
    propertyEditor->scene = scene;
    // Only the pointer: the load below builds the first form, so a form of the default project
    // built here would be thrown away unseen.
    propertyEditor->project = &project;
    propertyEditor->edits.snapshot = [this] { return snapshot(); };
    propertyEditor->edits.apply = [this](const std::function<void(Project &)> &edit, const QString &label) {
        applyProjectEdit(edit, label);
    };
    aiPanel = new AiAssistantPanel(this);
    aiPanel->setProjectProvider([this] { return snapshot(); });

    auto *right = new QWidget(this);
    right->setObjectName(QStringLiteral("designerRightPanel"));
    right->setMinimumWidth(280);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 6, 0, 0);
    rightLayout->setSpacing(4);
    auto *rightTabs = new LumoraQt::SegmentedWidget(right);
    rightTabs->setObjectName(QStringLiteral("rightPanelTabs"));
    rightTabs->addItem(QStringLiteral("properties"), tr("属性"));
    rightTabs->addItem(QStringLiteral("ai"), tr("AI 助手"));
    rightTabs->setCurrentItem(QStringLiteral("properties"));
    auto *rightTabRow = new QHBoxLayout;
    rightTabRow->setContentsMargins(4, 0, 8, 0);
    rightTabRow->addWidget(rightTabs);
    rightLayout->addLayout(rightTabRow);
    auto *rightStack = new QStackedWidget(right);
    rightStack->addWidget(propertyEditor);
    rightStack->addWidget(aiPanel);
    rightLayout->addWidget(rightStack, 1);

    auto *left = new QWidget(this);
    left->setObjectName(QStringLiteral("designerLeftPanel"));
    left->setMinimumWidth(180);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 6, 0, 0);
    leftLayout->setSpacing(4);
    auto *leftTabs = new LumoraQt::SegmentedWidget(left);
    leftTabs->setObjectName(QStringLiteral("leftPanelTabs"));
    leftTabs->addItem(QStringLiteral("palette"), tr("控件库"));
    leftTabs->addItem(QStringLiteral("outline"), tr("层级"));
    leftTabs->setCurrentItem(QStringLiteral("palette"));
    auto *leftTabRow = new QHBoxLayout;
    leftTabRow->setContentsMargins(8, 0, 4, 0);
    leftTabRow->addWidget(leftTabs);
    leftLayout->addLayout(leftTabRow);
    auto *leftStack = new QStackedWidget(left);
    leftStack->addWidget(palette);
    leftStack->addWidget(outline);
    leftLayout->addWidget(leftStack, 1);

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
    new LumoraQt::SmoothScrollDelegate(view, false);

    commandBar = new LumoraQt::CommandBar(this);
    commandBar->setObjectName(QStringLiteral("designCommandBar"));
    commandBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    commandBar->setButtonTight(true);
    BuiltTools built{leftTabs, rightTabs, leftStack, rightStack};
    buildActions(left, right, built);
    // The page's save, undo and redo keys win over text fields inside it (eventFilter).
    qApp->installEventFilter(this);
    wireTools(built);

    auto *centre = new QWidget(this);
    auto *centreLayout = new QVBoxLayout(centre);
    centreLayout->setContentsMargins(0, 4, 0, 0);
    centreLayout->setSpacing(4);
    centreLayout->addWidget(commandBar, 0);
    centreLayout->addWidget(view, 1);

    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->addWidget(left);
    splitter->addWidget(centre);
    splitter->addWidget(right);
    splitter->setStretchFactor(1, 1);
    // A stored width outside the panel's sensible range is ignored.
    int rightWidth = QSettings().value(rightPanelWidthKey, rightPanelStartWidth).toInt();
    if (rightWidth < rightPanelMinimumWidth || rightWidth > rightPanelWidestKept)
        rightWidth = rightPanelStartWidth;
    splitter->setSizes({216, 754 + rightPanelStartWidth - rightWidth, rightWidth});
    splitter->setChildrenCollapsible(false);
    connect(splitter, &QSplitter::splitterMoved, this, [splitter] {
        const QList<int> sizes = splitter->sizes();
        if (sizes.size() == 3)
            QSettings().setValue(rightPanelWidthKey, sizes.at(2));
    });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 0, 8, 8);
    layout->addWidget(splitter);
}

void DesignerPage::wireTools(const BuiltTools &built)
{
    QStackedWidget *rightStack = built.rightStack;
    connect(built.rightTabs, &LumoraQt::SegmentedWidget::currentItemChanged, rightStack, [rightStack](const QString &key) {
        rightStack->setCurrentIndex(key == QLatin1String("ai") ? 1 : 0);
    });
    QStackedWidget *leftStack = built.leftStack;
    connect(built.leftTabs, &LumoraQt::SegmentedWidget::currentItemChanged, leftStack, [leftStack](const QString &key) {
        leftStack->setCurrentIndex(key == QLatin1String("outline") ? 1 : 0);
    });
    connect(built.logicButton, &QAbstractButton::clicked, propertyEditor, &PropertyEditor::editProjectLogic);
    // Leaving a text field ends a run of typing: the next change is a step of its own even with
    // the same label.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *) {
        if (qobject_cast<QLineEdit *>(old) || qobject_cast<QAbstractSpinBox *>(old))
            lastLabel.clear();
    });
    connect(this, &DesignerPage::projectChanged, this, [this] { Q_EMIT projectRevised(); });
    connect(propertyEditor, &PropertyEditor::workspaceRequested, this, &DesignerPage::openDataWorkspace);
    const QList<QAction *> alignEntries = alignMenu->actions();
    for (QAction *entry : alignEntries) {
        const auto alignment = Alignment(entry->data().toInt());
        connect(entry, &QAction::triggered, scene, [this, alignment] { scene->align(alignment); });
    }
    connect(built.gridAction, &QAction::toggled, scene, &DesignScene::setGridVisible);
    connect(palette, &WidgetPalette::widgetActivated, this, &DesignerPage::createFromPalette);
    connect(scene, &QGraphicsScene::selectionChanged, this, &DesignerPage::onSelectionChanged);
    connect(aiPanel, &AiAssistantPanel::applyProjectRequested, this, &DesignerPage::applyAiProject);
    connect(aiPanel, &AiAssistantPanel::notify, this, &DesignerPage::notify);
    connect(outline, &WidgetOutline::itemContextMenuRequested, this, &DesignerPage::showItemContextMenu);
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
    // A restore chooses the form once it has put the selection back.
    if (restoringSelection)
        return;
    const QList<CanvasItem *> selected = scene->selectedCanvasItems();
    CanvasItem *shown = selected.size() == 1 ? selected.constFirst() : nullptr;
    // None or several selected show the project form; one already built from the project as it is
    // stays, which spares rebuilding it on every selection of a large canvas, and one that only
    // lacks the templates and tables of a paste is refreshed rather than rebuilt.
    if (shown)
        propertyEditor->showItem(shown);
    else if (!propertyEditor->showsCurrentProjectForm())
        propertyEditor->showProjectForm();
    aiPanel->setSelectedItems(selected);
    outline->syncSelection();
    // A paste selects hundreds of items: the selection just read tells the copy action's state.
    updateEditActions(!selected.isEmpty());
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

void DesignerPage::addPointFromPreview(const QJsonObject &binding, const QString &name)
{
    // The first change recorded while the flag is up tells the preview to go on running.
    keepPreviewOnce = true;
    propertyEditor->addDataPoint(binding, name, nullptr);
    keepPreviewOnce = false;
}

void DesignerPage::applyProjectSettings()
{
    scene->setCanvasSize(project.canvasWidth, project.canvasHeight);
    scene->setProjectParser(project.parserType());
    scene->setBitProfiles(project.bitProfiles);
    scene->setEnumTables(project.enumTables);
    scene->setGridSize(project.gridSize);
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

} // namespace tmsl
