#pragma once

// The designer's structure view of the canvas: a searchable tree of the scene's widgets, nested like
// their containers, whose selection follows the canvas and back. Buttons move the selected widget
// among its siblings or out of its container. The outline does not watch the scene: the design page
// calls rebuild and syncSelection.

#include <QHash>
#include <QIcon>
#include <QPointer>
#include <QWidget>

class QTreeWidget;
class QTreeWidgetItem;

namespace LumoraQt {
class SearchLineEdit;
class TransparentToolButton;
} // namespace LumoraQt

namespace tmsl {

class CanvasItem;
class DesignScene;
struct WidgetMeta;

class WidgetOutline : public QWidget {
    Q_OBJECT
public:
    // Where a node keeps its canvas item.
    static constexpr int itemRole = Qt::UserRole + 1;

    explicit WidgetOutline(QWidget *parent = nullptr);

    void setScene(DesignScene *scene);
    DesignScene *scene() const { return m_scene; }
    void rebuild();
    // The same as rebuild when the scene only gained the given items at the end of its top level
    // since the last rebuild: only their rows are built. labels, when given, holds nodeLabel of
    // every item of those branches, each item before its children, as the caller has just made
    // them; otherwise they are made here.
    void appendTopLevel(const QList<CanvasItem *> &roots, const QStringList *labels = nullptr);
    // Selects the nodes of the scene's selected items and scrolls to the first; a hidden tree
    // scrolls when it is next shown.
    void syncSelection();
    // Switches every enclosing page container, outermost first, to the page holding the item.
    static void revealItem(CanvasItem *item);
    void filter(const QString &text);
    void moveSelectedBy(int delta);
    void moveSelectedOut();
    void updateActionButtons();
    // The scene's only selected item, else null.
    CanvasItem *selectedOutlineItem() const;

    // "[page] id · caption" (the prefix only under a page container), in the current language.
    static QString nodeLabel(const CanvasItem *item);

    LumoraQt::SearchLineEdit *searchBox() const { return m_search; }
    QTreeWidget *tree() const { return m_tree; }
    LumoraQt::TransparentToolButton *moveUpButton() const { return m_up; }
    LumoraQt::TransparentToolButton *moveDownButton() const { return m_down; }
    LumoraQt::TransparentToolButton *pullOutButton() const { return m_out; }
    QTreeWidgetItem *nodeOf(CanvasItem *item) const { return m_nodes.value(item); }

Q_SIGNALS:
    void itemContextMenuRequested(tmsl::CanvasItem *item, const QPoint &globalPos);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // A node for the item and its children; a top-level node is not yet in the tree. With labels,
    // each node takes the label at next, which moves on by one.
    QTreeWidgetItem *addNode(CanvasItem *item, QTreeWidgetItem *parentNode, const QStringList *labels = nullptr,
                             qsizetype *next = nullptr);
    // What rebuild does once the rows stand: expanding, filtering, selecting.
    void finishRows();
    // The node's item when it still belongs to the scene, else null.
    CanvasItem *liveItem(const QTreeWidgetItem *node) const;
    void onTreeSelectionChanged();
    void onContextMenu(const QPoint &pos);
    // updateActionButtons for the sole selected item (null when not exactly one) the caller knows.
    void updateActionButtonsFor(CanvasItem *sole);

    QPointer<DesignScene> m_scene;
    LumoraQt::SearchLineEdit *m_search = nullptr;
    LumoraQt::TransparentToolButton *m_up = nullptr;
    LumoraQt::TransparentToolButton *m_down = nullptr;
    LumoraQt::TransparentToolButton *m_out = nullptr;
    QTreeWidget *m_tree = nullptr;
    QHash<CanvasItem *, QTreeWidgetItem *> m_nodes;
    QHash<QString, QIcon> m_icons;
    // Each type's name as the rows built now show it; emptied before each build, so that a build
    // after a language change looks the names up again.
    QHash<const WidgetMeta *, QString> m_typeNames;
    // The node a hidden tree scrolls to when it is shown; null when there is none.
    QTreeWidgetItem *m_pendingScroll = nullptr;
    bool m_syncing = false;
};

} // namespace tmsl
