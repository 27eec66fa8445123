// The graphics scene behind the designer's canvas: the canvas items of the open project's widget
// tree, the painted canvas and grid, palette drops, keyboard and mouse gestures turned into edits,
// lookups for the outline and the property editor, and the project context the hosted widgets need.
// Gestures and setters live in design_scene.cpp, drag, drop and keys in design_scene_drop.cpp,
// alignment in design_scene_align.cpp and the slave table previews in design_scene_slaves.cpp.
#pragma once

#include "designer/canvas/canvas_item.h"

#include <QGraphicsScene>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

namespace tmsl {

struct WidgetMeta;

// The alignment and distribution commands of the design page.
enum class Alignment {
    AlignLeft = 0,
    AlignRight = 1,
    AlignTop = 2,
    AlignBottom = 3,
    AlignHorizontalCenter = 4,
    AlignVerticalCenter = 5,
    DistributeHorizontally = 6,
    DistributeVertically = 7,
};

class DesignScene : public QGraphicsScene {
    Q_OBJECT
public:
    explicit DesignScene(QObject *parent = nullptr);
    ~DesignScene() override;

    // ---- Project context ----
    QSize canvasSize() const { return m_canvasSize; }
    void setCanvasSize(int width, int height);
    bool gridVisible() const { return m_gridVisible; }
    void setGridVisible(bool visible);
    int gridSize() const { return m_gridSize; }
    // 0 or less is stored as 1; every top-level item (and so its subtree) takes the step.
    void setGridSize(int size);
    QString projectParser() const { return m_projectParser; }
    // Refreshes the slave tables only when the parser changed.
    void setProjectParser(const QString &parser);
    QString assetBaseDir() const { return m_assetBaseDir; }
    // Always refreshes the slave tables.
    void setAssetBaseDir(const QString &folder);
    const QJsonObject &enumTables() const { return m_enumTables; }
    void setEnumTables(const QJsonObject &tables);
    const QJsonObject &bitProfiles() const { return m_bitProfiles; }
    void setBitProfiles(const QJsonObject &profiles);
    // Clamps "value" to the widest value of the item's profile; only types with "bitProfile".
    static void applyBitProfiles(CanvasItem *item, const QJsonObject &profiles);

    // ---- Tree ----
    // Replaces the content atomically: false with "无法创建控件: %1" when a node, nested ones
    // included, cannot be built; the old content then stays. Emits no modified.
    bool loadWidgets(const QJsonArray &widgets, QString *error = nullptr);
    // The same result as loadWidgets, but top-level items whose JSON is unchanged stay as they
    // are and only the others are built: undo and redo of one edit touch one item. changedRoots
    // receives the top-level items built anew or moved back.
    bool applyWidgets(const QJsonArray &widgets, QString *error = nullptr, QList<CanvasItem *> *changedRoots = nullptr);
    QJsonArray widgetsJson() const;
    // The same, with a number in revisionWithoutBindings that changes whenever the tree changes in
    // anything but a widget's "binding"; equal numbers mean the same tree apart from bindings, also
    // across scenes, so a caller may keep what it derived from such a tree.
    QJsonArray widgetsJson(quint64 *revisionWithoutBindings) const;
    // A number that changes whenever the tree widgetsJson gives changes, bindings included; equal
    // numbers mean the same tree, also across scenes.
    quint64 widgetsRevision() const;
    // A number that changes whenever that tree changes in anything but the own binding of item, a
    // top-level one; equal numbers mean the same tree apart from that binding. Any other item
    // gives widgetsRevision(). Walks the items without building the node of item for its binding.
    quint64 widgetsRevisionApartFromBinding(const CanvasItem *item) const;
    void clearAll();
    // Canvas items without a parent, bottom of the stack first. Kept between changes: sorting
    // every graphics item of a large canvas costs more than most edits.
    QList<CanvasItem *> topLevelItems() const;
    // The stack of top-level items may have changed (an item added, removed, re-parented or
    // restacked); canvas items call this themselves.
    void forgetTopLevelItems() { m_topLevelKnown = false; }
    // A canvas item of this scene is being destroyed: no list is kept until it is gone.
    void itemDestroying(CanvasItem *item);
    // Depth first, parent before children.
    QList<CanvasItem *> allItems() const;
    CanvasItem *findItem(const QString &id) const;
    // Selects exactly the items with these ids; unknown ids are skipped.
    void selectIds(const QStringList &ids);
    // Makes exactly these items the selection and announces it once (setSelected item by item
    // announces every step, and each announcement rebuilds the property form).
    void selectOnly(const QList<CanvasItem *> &items);
    QList<CanvasItem *> selectedCanvasItems() const;
    // A new top-level item, adopted; emits nothing.
    CanvasItem *insertItem(const WidgetMeta &meta, const QJsonObject &properties, const QPointF &position);
    // Whether an item may hold the scene's connections already (pasted back, re-parented) or was
    // just made, with its children.
    enum class Adoption { Again, New };
    void adopt(CanvasItem *item, Adoption adoption = Adoption::Again);
    QString uniqueId(const QString &type) const;
    // A new item of the type at the point rounded to the grid, inside the container under the point;
    // null for an unregistered type.
    CanvasItem *createItem(const QString &type, const QPointF &scenePoint);

    // ---- Gestures ----
    // The topmost visible container whose rectangle holds the point, not the excluded item or one
    // inside it.
    CanvasItem *containerAt(const QPointF &scenePoint, const CanvasItem *exclude = nullptr) const;
    void reparentAfterMove(CanvasItem *item);
    void highlightDropTarget(CanvasItem *item);
    CanvasItem *dropTarget() const { return m_dropTarget.data(); }
    void deleteSelected();

    // ---- Alignment ----
    // Selected, movable items without a selected, movable ancestor, in selection order.
    QList<CanvasItem *> movableTopSelection() const;
    void align(Alignment alignment);

    // Previews, in every Modbus slave table, the card that serves as its simulated slave.
    void refreshSlaveTables();

    // ---- Clipboard and ids (design_scene_clipboard.cpp) ----
    // The selected items without a selected ancestor, at scene positions, without "tabIndex",
    // image paths absolute.
    QJsonArray selectionJson() const;
    // Copies of the widgets with free ids and rewired references, moved by one grid step per paste
    // count, into the container or at the top level; selects them and emits modified("") unless
    // none could be built. Nodes of unknown types are dropped and counted in skipped.
    QList<CanvasItem *> paste(const QJsonArray &widgets, CanvasItem *target, int pasteCount, int *skipped = nullptr);
    // Gives the item the trimmed id and rewrites every reference to the old one; false with the
    // reason when the id is empty, reserved or another item's.
    bool renameItem(CanvasItem *item, const QString &newId, QString *error = nullptr);
    // A new widget of the type beside the anchor: last in a managed layout, else in the first free
    // place below or beside it; null for an unregistered type. No selection change, no signal.
    CanvasItem *insertSibling(CanvasItem *anchor, const QString &type, const QJsonObject &properties);

Q_SIGNALS:
    void modified(const QString &mergeKey = QString());
    void connectionRenamed(const QString &previous, const QString &current);
    void itemPropertiesChanged(tmsl::CanvasItem *item);
    void editorPageChanged(tmsl::CanvasItem *item);

protected:
    void drawBackground(QPainter *painter, const QRectF &rect) override;
    void dragEnterEvent(QGraphicsSceneDragDropEvent *event) override;
    void dragMoveEvent(QGraphicsSceneDragDropEvent *event) override;
    void dragLeaveEvent(QGraphicsSceneDragDropEvent *event) override;
    void dropEvent(QGraphicsSceneDragDropEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;

private:
    // Builds one widget tree whole, or nothing with the error naming the type that failed: a
    // nested child that cannot be built would vanish on the next save.
    CanvasItem *buildWholeItem(const QJsonObject &node, QString *error) const;
    // Whether a top-level item just added lands above every item of the known stack (bottom
    // first): the scene puts an item above those of a lower z and, at equal z, above the items
    // added before it.
    static bool landsOnTop(const CanvasItem *item, const QList<CanvasItem *> &stack);
    // On a shown view, makes the widgets of items about to be adopted and lets them polish in one
    // pass over the posted events; elsewhere they wait to be painted.
    void makeWidgetsBeforeAdoption(const QList<CanvasItem *> &items) const;
    void itemGestureFinished(CanvasItem *item, bool resized);
    // The items adopted while one is open settle their widgets together (CanvasItem::settleWidgets)
    // when it settles or ends, still before control returns to the event loop. One opened while
    // another is open adds to that one.
    class AdoptionBatch {
    public:
        explicit AdoptionBatch(DesignScene &scene);
        ~AdoptionBatch() { settle(); }
        AdoptionBatch(const AdoptionBatch &) = delete;
        AdoptionBatch &operator=(const AdoptionBatch &) = delete;
        void settle();

    private:
        DesignScene &m_scene;
        bool m_owner = false;
    };
    void nudgeSelection(int dx, int dy);

    QSize m_canvasSize{1200, 800};
    QString m_projectParser = QStringLiteral("line");
    int m_gridSize = 10;
    bool m_gridVisible = true;
    QString m_assetBaseDir;
    QJsonObject m_bitProfiles;
    QJsonObject m_enumTables;
    // Not owned; a deleted target reads as none.
    QPointer<CanvasItem> m_dropTarget;
    mutable QList<CanvasItem *> m_topLevel;
    mutable bool m_topLevelKnown = false;
    int m_itemsDestroying = 0;
    // The items adopted in the open batch, whose widgets wait to settle; none while no batch is open.
    std::optional<QList<QPointer<CanvasItem>>> m_unsettled;
    // The tree widgetsJson gave last, with the top-level items and node generations it came from:
    // a pass that reads the tree several times builds the array once.
    mutable QJsonArray m_widgets;
    mutable QList<CanvasItem *> m_widgetRoots;
    mutable QList<CanvasItem::JsonGenerations> m_widgetGenerations;
    mutable quint64 m_widgetsRevision = 0;
    mutable quint64 m_treeRevision = 0;
    // What widgetsRevisionApartFromBinding compared last: the item, the top-level items and their
    // node generations, that of the item as it stood apart from its binding.
    mutable const CanvasItem *m_apartItem = nullptr;
    mutable QList<CanvasItem *> m_apartRoots;
    mutable QList<quint64> m_apartGenerations;
    mutable quint64 m_apartRevision = 0;
};

} // namespace tmsl
