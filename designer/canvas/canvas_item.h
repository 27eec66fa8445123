// One widget on the design canvas: a graphics object hosting the live widget of its type behind an
// input-inert proxy, with the widget's stored data (id, type, geometry, properties, binding, page,
// children) and the mouse handling that selects, moves and resizes it. Containers arrange their
// children and a "TabWidget" keeps them on pages (canvas_item_layout.cpp, canvas_item_pages.cpp).
// An item read from a node may build its widget only when it is first painted or asked for: until
// then its geometry, stacking, selection and stored data are all there, the widget is not.
#pragma once

#include "designer/canvas/counted_json_object.h"

#include <QGraphicsObject>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QGraphicsProxyWidget;

namespace tmsl {

class HmiWidget;
struct WidgetMeta;

// Layout mode words of containers, stored in projects exactly as written here. FlexColumn is never
// stored: it is what a "FlexLayout" with "direction" "column" uses.
namespace LayoutMode {
inline const QString Free = QStringLiteral("自由");
inline const QString Vertical = QStringLiteral("垂直");
inline const QString Horizontal = QStringLiteral("水平");
inline const QString Flex = QStringLiteral("弹性(Flex)");
inline const QString FlexColumn = QStringLiteral("弹性列");
} // namespace LayoutMode

// Halves away from zero, the one rounding of the designer's geometry.
double roundHalfAway(double value);

class CanvasItem : public QGraphicsObject {
    Q_OBJECT
public:
    // Canvas items are told apart from other graphics items by this type.
    enum { Type = QGraphicsItem::UserType + 1 };

    // Handle codes are bit sets of the edges a handle moves.
    enum HandleEdge { LeftEdge = 1, TopEdge = 2, RightEdge = 4, BottomEdge = 8 };

    // When the hosted widget is built: at once, or when the item is first painted or anyone asks
    // for the widget. Items without a stored size and types whose geometry or scene context needs
    // the widget (containers, connection cards, types with a bit profile) build at once; a link
    // card waits when a card of its type, agreeing on the properties that decide its rows, was
    // built at the same size before.
    enum class WidgetBuild { Now, WhenNeeded };

    // The type must be registered (callers check the registry first). An empty id gets the type
    // name, "_" and 6 random hexadecimal digits; uniqueness is the scene's business. A stored size
    // is taken as setSize without clamping takes it; without one the item has its widget's size.
    CanvasItem(const QString &type, const QJsonObject &properties, const QString &id,
               const QString &assetBaseDir, std::optional<QSizeF> storedSize = std::nullopt,
               WidgetBuild build = WidgetBuild::Now);
    ~CanvasItem() override;

    // A new item tree from a widget node; null when the node's type is not registered. Child nodes
    // of unregistered types are skipped, their siblings still load; every skipped type name (nested
    // levels included, in reading order) is appended to skippedTypes when given, so that a caller
    // can refuse a tree that would otherwise lose widgets on the next save. Items with a stored
    // size build their widgets when needed.
    static CanvasItem *fromJson(const QJsonObject &node, const QString &assetBaseDir,
                                QStringList *skippedTypes = nullptr);
    // What a caller has read of a node already: its type (registered), whether it holds "id" and
    // "geometry", the stored width and height, and where the item goes. With valuesRead, also the
    // node's "properties" and "binding" (undefined when absent) and whether it holds any key besides
    // these five; else fromJson looks those up itself.
    struct NodeReading {
        QString type;
        bool hasId = false;
        bool hasGeometry = false;
        QJsonValue width;
        QJsonValue height;
        QPointF position;
        bool valuesRead = false;
        QJsonValue properties;
        QJsonValue binding;
        bool hasOtherKeys = true;
    };
    // fromJson for a node read as `reading`: the item takes `id` and stands at the reading's position
    // instead of the node's own; everything else comes from the node as fromJson takes it.
    static CanvasItem *fromJson(const QJsonObject &node, const NodeReading &reading, const QString &id,
                                const QString &assetBaseDir, QStringList *skippedTypes = nullptr);
    // The widget node of this item and its descendants; geometry rounded half away from zero,
    // "binding", "tabIndex" and "children" only when not empty or not 0.
    QJsonObject toJson() const;
    // Numbers that change when toJson() builds this item's node anew: node on every rebuild,
    // withoutBindings only when something but a binding changed in the subtree. Never the same
    // for two items, so equal numbers mean the same node. Brings the node up to date first.
    struct JsonGenerations {
        quint64 node = 0;
        quint64 withoutBindings = 0;
        friend bool operator==(const JsonGenerations &, const JsonGenerations &) = default;
    };
    JsonGenerations jsonGenerations() const;
    // The node generation while the node toJson built last still describes this item apart from
    // its own binding, else that of the node brought up to date: for a form that writes this
    // item's binding itself and follows the rest of the tree.
    quint64 nodeGenerationApartFromBinding() const;

    int type() const override { return Type; }
    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    // The stored value (null included), else the type's default, else null.
    QJsonValue propertyValue(const QString &key) const;
    // Stores the value, keeps pages, sizes and the arrangement consistent; emits nothing (the caller
    // records the change).
    void setPropertyValue(const QString &key, const QJsonValue &value);
    // Pushes the properties into the hosted widget; a "TabWidget" shows editorPage, while the stored
    // "currentTab" stays the runtime's start page. A widget not built yet takes them when it is.
    void applyWidgetProperties();

    // The live widget of the type and the proxy showing it, built on first use; never null.
    HmiWidget *hostedWidget() const;
    QGraphicsProxyWidget *widgetProxy() const;
    // The widget when it is built, else null: for passes over the whole canvas that must not build.
    HmiWidget *builtWidget() const { return m_hostedWidget; }
    bool widgetBuilt() const { return m_hostedWidget != nullptr; }
    // Lets a built widget lay out its parts and hand its pending repaints to the canvas now, so
    // that the picture the canvas keeps of it at its next paint is the one it goes on showing.
    // Nothing while the widget waits.
    void settleWidget();
    // The same for many items at once, as a load, an undo or a paste brings them: one pass over the
    // thread's posted events for all of them instead of one for each part of each widget.
    static void settleWidgets(const QList<CanvasItem *> &items);
    // Makes the widgets of this item and its descendants that are not built yet, without their
    // proxies, which they get when first needed: a load makes them all and lets them polish in one
    // pass before any is embedded.
    void makeWidgets();
    // The scene's enumeration tables for the widget, now or when it is built; the widget draws
    // itself again only when the table it names changed (HmiWidget::refreshEnumTables).
    void setEnumTables(const QJsonObject &tables);

    // With clamp the size is kept at the minimums, without it at 1 x 1; a link card is never lower
    // than its content. An unchanged size does nothing.
    void setSize(const QSizeF &size, bool clampToMinimum);
    void fitWidth(qreal width);
    qreal minimumWidth() const;
    qreal minimumHeight() const;
    bool isLinkCard() const;
    bool isVerticalSeparator() const;
    qreal rowsHeight() const;
    void syncWidget();

    // A step of 0 or less behaves as 1; descendants take the same step.
    void setGridSize(int size);
    // Snaps the position of a movable item to the grid.
    void snapToGrid();
    // Recursive; images reload when the folder changed.
    void setAssetBaseDir(const QString &folder);
    void setDropHighlight(bool on);

    // (code, rectangle) in item coordinates: eight handles, or top and bottom only when the
    // container manages the width.
    QList<QPair<int, QRectF>> handleRects() const;
    // The handle under the point (item coordinates), 0 when none or when the item is not selected.
    int handleAt(const QPointF &point) const;

    // ---- Containers ----

    // The layout word of a page (a negative page: the page on the canvas).
    QString layoutMode(int page = -1) const;
    bool isFreeLayout() const;
    // True when the container stacks this item vertically and so decides its width.
    bool widthManagedByLayout() const;
    // Arranges the page on the canvas (all children for other containers).
    void relayoutChildren();
    // Arranges every page of a page container.
    void relayoutPages();
    void arrangeChildren(const QList<CanvasItem *> &children, const QString &mode);
    // Shows the children of the editor page only.
    void updatePageVisibility();

    // Does nothing for null, this item, an ancestor or a child already held. A given position is
    // relative to this item; otherwise the child keeps its place on the screen. A negative page on a
    // page container means the editor page.
    void addChild(CanvasItem *child, int page = -1, const QPointF *position = nullptr);
    // The child becomes a top-level item at the same scene position, movable and visible.
    void removeChild(CanvasItem *child);
    // Moves the child one place back (step < 0) or forward (step > 0) among the children of its
    // page; false when there is no such place.
    bool moveChildBy(CanvasItem *child, int step);
    // Whether this item holds the item, directly or further down. Not its own ancestor.
    bool isAncestorOf(const CanvasItem *item) const;

    // ---- Pages of a "TabWidget" (other types: empty, false, -1) ----

    // The one type with pages, and so the one that announces editorPageChanged.
    bool isTabWidget() const;

    QStringList tabPageNames() const;
    // Emits editorPageChanged only on a change; rearranges nothing.
    void setEditorPage(int page);
    void updatePages(const QStringList &names, int currentTab, int editorPageIndex);
    // -1 for a name holding a line feed; an empty name becomes "页面%1". Shows the new page.
    int addPage(const QString &name);
    // The last page cannot go; its children move to the page taking its place.
    bool removePage(int page);
    bool movePage(int from, int to);
    bool renamePage(int page, const QString &name);
    bool moveChildToTab(CanvasItem *child, int page);

    const WidgetMeta *meta = nullptr;
    QString id;
    // Edited in place by many callers; the counts of their edits tell toJson what to redo.
    CountedJsonObject properties;
    CountedJsonObject binding;
    int tabIndex = 0;
    int editorPage = 0;
    QSizeF itemSize;
    int gridSize = 10;
    CanvasItem *parentContainer = nullptr;
    QList<CanvasItem *> canvasChildren;
    bool dropHighlight = false;

    // The outline's line of this item as it was last written and what it was written from; the
    // outline writes every item's line after each recorded change, while one item changed.
    struct OutlineLine {
        QString text;
        QString id;
        const WidgetMeta *meta = nullptr;
        quint64 propertiesEdits = 0;
        quint64 translation = 0;
    };
    mutable OutlineLine outlineLine;

Q_SIGNALS:
    // At the end of a mouse gesture that moved the mouse: resized after a handle drag.
    void changed(tmsl::CanvasItem *item, bool resized = false);
    void editorPageChanged();

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent *event) override;

private:
    struct PendingWidget;

    // Builds the widget from what the item started with and hands it what reached the item since,
    // so that it ends as a widget built at once would. Invisible to callers, hence const.
    void buildWidget() const;
    // The first part of buildWidget: the widget, sized, not yet in its proxy.
    void makeWidget() const;
    // Numbers truncated toward zero (saturating), strings as base-10 integers, anything else 0.
    static int integerOf(const QJsonValue &value);
    QPointF snapped(const QPointF &point) const;

    // Whether the node toJson built last still describes this item and its descendants: a large
    // canvas is written out whole on every recorded change, while one item changed.
    bool storedJsonCurrent(bool ownBinding = true) const;

    mutable QJsonObject storedJson;
    mutable QString storedId;
    mutable QPointF storedPos;
    // Every position change is announced (the item sends geometry changes), so an unchanged count
    // spares reading the position of each item of a large canvas.
    quint64 positionChanges = 0;
    mutable quint64 storedPositionChanges = 0;
    mutable QSizeF storedSize;
    mutable QJsonObject storedProperties;
    mutable QJsonObject storedBinding;
    mutable quint64 storedPropertiesEdits = 0;
    mutable quint64 storedBindingEdits = 0;
    mutable int storedTabIndex = 0;
    mutable QList<CanvasItem *> storedChildren;
    // The children's generations their nodes had when storedJson took them in: a child whose node
    // was rebuilt through its own toJson is current itself, but the copy inside this node is not.
    mutable QList<JsonGenerations> storedChildGenerations;
    mutable JsonGenerations storedGenerations;
    mutable bool storedJsonValid = false;

    mutable HmiWidget *m_hostedWidget = nullptr;
    mutable QGraphicsProxyWidget *m_widgetProxy = nullptr;
    // Present until the widget is built.
    mutable std::unique_ptr<PendingWidget> m_pending;

    int activeHandle = 0;
    QPointF pressScenePos;
    QPointF pressPos;
    QSizeF pressSize{-1, -1};
    bool moved = false;
};

} // namespace tmsl
