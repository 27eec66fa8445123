#pragma once

// The designer's "design" page: owns the project being edited, the canvas with its palette,
// outline, property editor and assistant panel, and the document life cycle around them: one
// linear undo history of whole-project steps (designer_page_history.cpp) and new, open, save and
// the recent projects (designer_page_files.cpp). Construction and the members every part shares
// live in designer_page.cpp.

#include "core/document/project.h"
#include "core/document/project_json_cache.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QKeySequence>
#include <QList>
#include <QPoint>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QAction;
class QGraphicsView;
class QStackedWidget;

namespace LumoraQt {
class CommandBar;
class RoundMenu;
class SegmentedWidget;
} // namespace LumoraQt

namespace tmsl {

class AiAssistantPanel;
class CanvasItem;
class DesignScene;
class ProjectDataPage;
class PropertyEditor;
class WidgetOutline;
class WidgetPalette;
struct WidgetMeta;

// The last clipboard bytes a paste read and the document they hold (none for bytes holding no
// widgets); plainText tells whether they came as text, which also admits bare widgets.
struct ClipboardRead
{
    QByteArray bytes;
    bool plainText = false;
    bool filled = false;
    std::optional<QJsonObject> document;
};

class DesignerPage : public QWidget {
    Q_OBJECT
public:
    // One undo step: the whole project document and the page each page container showed.
    struct HistoryStep {
        QJsonObject document;
        QHash<QString, int> editorPages;
        // The project the document is made of. Most steps are never undone, so the page makes the
        // document only when it is first read (historySteps, undo, redo, a save); until then
        // documentMade is false and document empty. Unset when the document was changed apart
        // from it.
        std::optional<Project> source;
        bool documentMade = true;
    };

    // More steps drop the oldest; the current step counts.
    static constexpr int maxHistorySteps = 100;

    explicit DesignerPage(QWidget *parent = nullptr);
    ~DesignerPage() override;

    // ---- The project ----
    // A copy of the project with the canvas's current widget tree.
    Project snapshot() const;
    // The file name, or "未命名" without a file; "● " in front while modified.
    QString displayName() const;
    bool isModified() const { return modified; }
    // Stores the flag and announces the title; a true flag also announces the change, keeping a
    // running preview only when the one-shot keep flag was set (it is cleared here).
    void setModified(bool modified);
    // Canvas size, default parser, bit profiles, enumeration tables and grid size, in that order.
    void applyProjectSettings();
    // Undo when a previous step exists, redo when a later one does, copy with a selection.
    void updateEditActions();
    // The page each page container on the canvas shows, by widget id.
    QHash<QString, int> editorPages() const;
    // Installed on the application: Ctrl key presses whose save, undo or redo shortcut belongs to
    // the page (the focus inside it, or in a widget given its actions, never in a dialog or another
    // window) trigger the action before a text field can take them; a held key triggers once.
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Adds the save, undo and redo actions to the widget so their shortcuts work there too.
    void shareProjectActions(QWidget *widget);
    // Adds the project's file and history actions (new, open, save, save as, undo, redo) to the
    // window that holds the page, so their keys work on each of its pages; the text fields of its
    // other pages keep their own Ctrl+Z.
    void shareWindowActions(QWidget *window);
    // Scales the view to show the whole canvas with a margin, never above 100 %; nothing while the
    // viewport is empty. Before the view is first on screen it waits for the page's show.
    void fitCanvas();
    // Scales the view by the factor when the new scale stays strictly between 0.2 and 4.0; a step
    // that would leave that range is refused whole, never clamped.
    void zoomBy(double factor);
    // Adds a data point taken from the running preview; the change it records keeps the preview
    // running.
    void addPointFromPreview(const QJsonObject &binding, const QString &name);

    // ---- Undo history ----
    // Records the current state as a step; a change equal to the current step records nothing.
    // A non-empty label equal to the last one replaces the newest step unless that step is the
    // first or the saved one.
    void recordChange(const QString &label);
    // Shows a step; when its canvas cannot be built the page stays as it was and says why.
    void restore(int index);
    void undo();
    void redo();
    // The current state becomes the only step and the saved one.
    void resetHistory();
    // Shows the project and starts a new history; false, with the page unchanged and a notice,
    // when its canvas cannot be built.
    bool load(const Project &project);
    // A project-level edit as one step; edits that leave widgets, serial settings, logic, frame
    // templates and enumeration tables alone record nothing.
    void applyProjectEdit(const std::function<void(Project &)> &edit, const QString &label);
    // An accepted assistant proposal as one step of its own, the given widgets selected.
    void applyAiProject(const Project &proposal, const QList<QString> &selectIds);

    // ---- Files ----
    // Each asks about unsaved changes first; false when the user or a failure stopped it.
    bool newProject();
    // An empty path asks with a file dialog. False, with the page unchanged, when nothing was read.
    bool openProject(const QString &path = QString());
    bool save();
    bool saveAs();
    // Writes the project there; asset paths follow when the folder changes. A failure leaves the
    // page as it was, still modified.
    bool saveTo(const QString &path);
    // True when the project may be replaced or closed: unchanged, saved now, or discarded.
    bool maybeSave();
    // The recent projects at the screen point, or at the cursor for (0, 0).
    void showRecentProjectsMenu(const QPoint &position);

    // The cleaned recent list (existing files, no repeats), written back when it was not clean.
    static QStringList loadRecentProjects();
    // Makes the file the most recent project and its folder the last project folder.
    static void rememberProjectPath(const QString &path);

    // ---- Canvas view, item menu and the data page's hooks (designer_page_context_menu.cpp) ----
    // A right click on the canvas: the topmost visible item at the scene point, selected alone
    // when it was not selected, gets the item menu; empty canvas gets it without an item.
    void showCanvasContextMenu(const QPoint &globalPos, const QPointF &scenePos);
    // Builds the item menu and opens it at the global point; it deletes itself when it closes.
    void showItemContextMenu(CanvasItem *item, const QPoint &globalPos);
    // The item menu, built but not opened. A single selected item stands in for the argument.
    // Every entry holds its items weakly: one deleted meanwhile makes the entry do nothing.
    LumoraQt::RoundMenu *buildItemContextMenu(CanvasItem *item);
    // The next change becomes a step of its own even with the last change's label.
    void forgetLastChangeLabel() { lastLabel.clear(); }
    // Puts the selection on the clipboard / pastes the clipboard's widgets (clipboard commands).
    void copy();
    void paste();

    // ---- What the running preview saw (designer_page_observations.cpp) ----
    // At most this many endpoints are kept per link; a new one beyond drops the oldest.
    static constexpr int maxSeenEndpoints = 16;
    // Adds an endpoint to the link's list unless it is already there (exact text); an empty link
    // id is ignored.
    void rememberEndpoint(const QString &linkId, const QString &endpoint);
    // The link's latest line-parsed record, replacing the previous one.
    void rememberTextSample(const QString &linkId, const Message &record);
    // Shows the item with this id in the outline, selects it alone, centres the view on it and
    // focuses the view; an unknown id does nothing.
    void revealCanvasItem(const QString &id);


    const Project &currentProject() const { return project; }
    // Every step with its document made.
    const QList<HistoryStep> &historySteps() const;
    int currentHistoryIndex() const { return historyIndex; }
    int savedHistoryIndex() const { return savedIndex; }
    QString lastChangeLabel() const { return lastLabel; }

    DesignScene *designScene() const { return scene; }
    QGraphicsView *designView() const { return view; }
    WidgetOutline *widgetOutline() const { return outline; }
    PropertyEditor *propertyPanel() const { return propertyEditor; }
    AiAssistantPanel *assistantPanel() const { return aiPanel; }
    QAction *saveProjectAction() const { return saveAction; }
    QAction *undoProjectAction() const { return undoAction; }
    QAction *redoProjectAction() const { return redoAction; }
    QAction *copyWidgetsAction() const { return copyAction; }
    LumoraQt::CommandBar *canvasCommandBar() const { return commandBar; }
    // The project data window of a page without a main window; null until the first request.
    ProjectDataPage *standaloneDataPage() const;

Q_SIGNALS:
    // keepPreview: a running preview may go on (a save to another file, a point taken from it).
    void projectChanged(bool keepPreview = false);
    // After every projectChanged, and alone after saving to the same file.
    void projectRevised();
    // Before undo, redo, save and the save question: a field still being edited commits now.
    void finishProjectField();
    void workspaceRequested(const QString &tab, const QString &item);
    void titleChanged(const QString &title);
    void notify(const QString &title, const QString &text, bool error);
    void warning(const QString &title, const QString &text);

protected:
    void showEvent(QShowEvent *event) override;

private:
    // What the wiring connects of the panels and the bar, made while building them.
    struct BuiltTools {
        LumoraQt::SegmentedWidget *leftTabs = nullptr;
        LumoraQt::SegmentedWidget *rightTabs = nullptr;
        QStackedWidget *leftStack = nullptr;
        QStackedWidget *rightStack = nullptr;
        QAbstractButton *logicButton = nullptr;
        QAction *gridAction = nullptr;
    };

    void buildUi();
    // The command bar between the two panel toggles, and the page's shortcuts.
    void buildActions(QWidget *leftPanel, QWidget *rightPanel, BuiltTools &built);
    // The command bar's action: tooltip with the native key text, the shortcut live while the
    // focus is inside the page.
    QAction *addBarAction(const QIcon &icon, const QString &text, const QKeySequence &keys,
                          const std::function<void()> &run);
    // A bar entry that hides and shows the panel, its text and icon telling what it will do.
    QAction *addPanelToggle(QWidget *panel, const QString &title, const QString &iconKey);
    void wireTools(const BuiltTools &built);
    void onSelectionChanged();
    // updateEditActions with the copy action's state already known.
    void updateEditActions(bool anySelected);
    // A palette entry: the new widget's top-left corner at the view's centre, kept on the canvas.
    void createFromPalette(const QString &type);
    // Forwards a property editor request to the window's workspace, or to a data window of the
    // page's own when nothing listens.
    void openDataWorkspace(const QString &tab, const QString &item);
    // Rebuilds the outline when an item, a nesting or a line it shows changed.
    void refreshOutline();
    void rebuildOutline();
    // A canvas id changed: the rules, the points' source cards and the observations follow. The
    // scene's modified("") that comes next records it with the canvas change.
    void followConnectionRename(const QString &previous, const QString &current);
    // The step's document, made from its project when it was not made yet.
    const QJsonObject &stepDocument(qsizetype index) const;
    // A step of the project whose document is made when first read.
    HistoryStep stepOf(const Project &source) const;

    Project project;
    bool modified = false;
    bool keepPreviewOnce = false;
    bool fitWhenShown = false;
    // While a restore rebuilds the canvas and puts the selection back.
    bool restoringSelection = false;
    // Mutable with the cache: steps make their documents when read, through const readers too.
    mutable QList<HistoryStep> history;
    int historyIndex = 0;
    int savedIndex = 0;
    QString lastLabel;
    // Each recorded change converts the whole project; most widgets are the same as the last time.
    mutable ProjectJsonCache jsonCache;
    // What the outline shows of one item: the item, its container, its type and its line.
    struct OutlineRow {
        const CanvasItem *item = nullptr;
        const CanvasItem *container = nullptr;
        const WidgetMeta *meta = nullptr;
        QString line;
        bool operator==(const OutlineRow &) const = default;
    };
    // What the outline showed when it was last rebuilt by a recorded change, an item a row.
    QList<OutlineRow> outlineShape;
    // What the outline shows of each item of the scene, in its order.
    static QList<OutlineRow> outlineShapeOf(const DesignScene &scene);
    // The content bytes and target container ("" for the canvas) of the previous paste, and how many
    // times in a row they were pasted: repeated pastes step further away.
    QByteArray lastPasteData;
    QString lastPasteTarget;
    int pasteCount = 0;
    // The same content pasted again is not parsed again.
    ClipboardRead lastClipboardRead;
    QAction *newAction = nullptr;
    QAction *openAction = nullptr;
    QAction *saveAction = nullptr;
    QAction *saveAsAction = nullptr;
    QAction *undoAction = nullptr;
    QAction *redoAction = nullptr;
    QAction *copyAction = nullptr;
    LumoraQt::CommandBar *commandBar = nullptr;
    LumoraQt::RoundMenu *alignMenu = nullptr;
    QPointer<ProjectDataPage> dataWindow;
    DesignScene *scene = nullptr;
    QGraphicsView *view = nullptr;
    WidgetPalette *palette = nullptr;
    WidgetOutline *outline = nullptr;
    PropertyEditor *propertyEditor = nullptr;
    AiAssistantPanel *aiPanel = nullptr;
};

} // namespace tmsl
