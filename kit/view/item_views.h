// The kit's item views and the row delegates that paint their cells: a translucent row tint by
// state, an accent bar before the selected row, the kit's own check boxes, font and text colours.
#pragma once

#include "kit/theme.h"
#include "kit/tooltip/tool_tip_filter.h"

#include <QListView>
#include <QListWidget>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QSet>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTableWidget>
#include <QTreeView>
#include <QTreeWidget>

#include <memory>

namespace LumoraQt {

class SmoothScrollDelegate;

namespace Private {
// Pure geometry of the delegates, shared with the tests.
// The vertical inset of the indicator bar in a shrunk row of the given height.
int indicatorInset(int rowHeight, bool pressed);
// The alpha of the row tint (black in light, white in dark); the first matching state wins.
int rowTintAlpha(bool selected, bool pressed, bool hovered, bool alternate, bool dark);
// The shape a table cell fills, in the cell's shrunk rectangle; together the cells of a row form
// one shape inset 4 px at both ends with 5 px corners. `rounded` tells whether radius 5 applies.
QRectF tableCellShape(const QRect &rect, int column, int lastColumn, bool *rounded);
// The resource path of the mark drawn into a checked or partly checked box.
QString checkBoxIconPath(Qt::CheckState state);
// Whether the row delegates draw plain cell texts (no icon, check box or line break) from their
// laid-out text cache (on by default); off, every text goes through the style as a plain delegate
// draws it. The pixels are the same either way: the tests compare both.
void setCellTextCacheEnabled(bool enabled);
bool isCellTextCacheEnabled();
class CellTextCache;
} // namespace Private

// Delegate of the kit tables and base of program delegates: they construct it with the view as
// parent, call initStyleOption, sizeHint and paint as base steps and drive setHoverRow and
// setPressedRow from their own mouse tracking. Rows are numbers, not tracked through model
// changes: they keep their numbers until the next mouse event.
class TableItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // With an item view as parent, cell tool tips show after 100 ms, placed as for a table when
    // the view is a QTableView and as for a list otherwise.
    explicit TableItemDelegate(QObject *parent = nullptr);
    ~TableItemDelegate() override;

    // Each setter repaints the view's viewport only when the parent is an item view.
    void setHoverRow(int row);
    void setPressedRow(int row);
    bool isRowHovered(int row) const { return m_hoverRow == row; }
    bool isRowPressed(int row) const { return m_pressedRow == row; }
    int hoverRow() const { return m_hoverRow; }
    int pressedRow() const { return m_pressedRow; }
    // The fallback selection for a parent without a usable selection model; a pressed row inside
    // the new set is cleared. An unchanged set does nothing.
    void setSelectedRows(const QList<QModelIndex> &indexes);
    QSet<int> selectedRows() const { return m_selectedRows; }
    bool isRowSelected(int row) const;
    bool isIndexRowSelected(const QModelIndex &index) const;
    // Invalid colours stand for the accent colour.
    void setCheckedColor(const QColor &light, const QColor &dark);
    QColor checkedColor(Theme theme = Theme::Auto) const;
    int margin() const { return m_margin; }
    // Null without an item-view parent.
    ItemViewToolTipDelegate *toolTipDelegate() const { return m_toolTipDelegate; }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

protected:
    // For derived delegates that place their tips another way.
    TableItemDelegate(QObject *parent, ItemViewToolTipType toolTipType);

    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
    virtual void drawBackground(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;
    virtual void drawIndicator(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;
    virtual void drawCheckBox(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;

    // The parent as an item view, null when it is none.
    QAbstractItemView *parentView() const;
    void repaintView() const;
    // The checkbox outline and fill around the box, then the mark for a checked or partial state.
    void paintCheckBox(QPainter *painter, const QRectF &box, int state) const;

private:
    // The style's item drawing of an initialised option, the text from the cache when the cache
    // can hold it.
    void drawItem(QPainter *painter, const QStyleOptionViewItem &option) const;

    std::unique_ptr<Private::CellTextCache> m_textCache;
    QPointer<ItemViewToolTipDelegate> m_toolTipDelegate;
    int m_margin = 2;
    int m_hoverRow = -1;
    int m_pressedRow = -1;
    QSet<int> m_selectedRows;
    QColor m_lightCheckedColor;
    QColor m_darkCheckedColor;
};

// The list views' delegate: one rounded highlight per item, the bar at the viewport's left edge.
class ListItemDelegate : public TableItemDelegate {
    Q_OBJECT
public:
    explicit ListItemDelegate(QObject *parent = nullptr);

protected:
    void drawBackground(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void drawIndicator(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

// The tree views' delegate: content first, then a faint highlight over hovered or selected cells.
class TreeItemDelegate : public TableItemDelegate {
    Q_OBJECT
public:
    explicit TreeItemDelegate(QObject *parent = nullptr);

    void setHoverIndex(const QModelIndex &index);
    bool isIndexHovered(const QModelIndex &index) const { return m_hoverIndex == index; }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
    void drawBackground(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void drawIndicator(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void drawCheckBox(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    QPersistentModelIndex m_hoverIndex;
};

namespace Private {
// What the six kit views share; each public view derives from the kind that fits and calls
// initView from its own constructor, so the view's role sheet is set on the final class.
// Native scroll bars never show: the scroll delegate lays overlay bars on top.
// setVerticalScrollBarPolicy and setHorizontalScrollBarPolicy hide the base functions: the native
// policy stays off and only ScrollBarAlwaysOff force-hides the overlay bar. A call through a
// QAbstractScrollArea pointer bypasses this and may bring the native bar back.
template <class Base, class Delegate>
class ItemViewCommon : public Base {
public:
    using Base::Base;

    void setCheckedColor(const QColor &light, const QColor &dark);
    Delegate *lumoraItemDelegate() const { return m_delegate; }
    Delegate *delegate() const { return m_delegate; }
    SmoothScrollDelegate *scrollDelegate() const { return m_scrollDelegate; }
    void setVerticalScrollBarPolicy(Qt::ScrollBarPolicy policy);
    void setHorizontalScrollBarPolicy(Qt::ScrollBarPolicy policy);
    bool isBorderVisible() const;
    void setBorderVisible(bool visible);
    // Appended to the role's sheet, the same text for both themes.
    void setBorderRadius(int radius);

protected:
    void initView(const QString &role);

    Delegate *m_delegate = nullptr;
    SmoothScrollDelegate *m_scrollDelegate = nullptr;
};

// The list and table kinds: row tints follow the mouse, other presses than the left one only
// tint the row unless selectRightClickedRow is set.
template <class Base, class Delegate>
class RowItemView : public ItemViewCommon<Base, Delegate> {
public:
    using ItemViewCommon<Base, Delegate>::ItemViewCommon;

    bool isSelectRightClickedRow() const { return m_selectRightClickedRow; }
    void setSelectRightClickedRow(bool select) { m_selectRightClickedRow = select; }
    void updateSelectedRows();

protected:
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    // A table widens each column that is narrower than its header text or its cell widgets.
    void showEvent(QShowEvent *event) override;
    void selectionChanged(const QItemSelection &selected, const QItemSelection &deselected) override;

private:
    bool m_selectRightClickedRow = false;
};

// The tree kind: the branch arrow moved right, a press on its band toggles the item.
template <class Base>
class TreeItemView : public ItemViewCommon<Base, TreeItemDelegate> {
public:
    using ItemViewCommon<Base, TreeItemDelegate>::ItemViewCommon;

    // Kept under this spelling too: callers and the property use it.
    SmoothScrollDelegate *scrollDelagate() const { return this->m_scrollDelegate; }

protected:
    void leaveEvent(QEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void drawBranches(QPainter *painter, const QRect &rect, const QModelIndex &index) const override;
};

extern template class ItemViewCommon<QListView, ListItemDelegate>;
extern template class ItemViewCommon<QListWidget, ListItemDelegate>;
extern template class ItemViewCommon<QTableView, TableItemDelegate>;
extern template class ItemViewCommon<QTableWidget, TableItemDelegate>;
extern template class ItemViewCommon<QTreeView, TreeItemDelegate>;
extern template class ItemViewCommon<QTreeWidget, TreeItemDelegate>;
extern template class RowItemView<QListView, ListItemDelegate>;
extern template class RowItemView<QListWidget, ListItemDelegate>;
extern template class RowItemView<QTableView, TableItemDelegate>;
extern template class RowItemView<QTableWidget, TableItemDelegate>;
extern template class TreeItemView<QTreeView>;
extern template class TreeItemView<QTreeWidget>;
} // namespace Private

// The view- and widget-based class of a kind behave alike.

class ListView : public Private::RowItemView<QListView, ListItemDelegate> {
    Q_OBJECT
    Q_PROPERTY(bool selectRightClickedRow READ isSelectRightClickedRow WRITE setSelectRightClickedRow)
    Q_PROPERTY(bool borderVisible READ isBorderVisible WRITE setBorderVisible)
    Q_PROPERTY(LumoraQt::ListItemDelegate *delegate READ delegate)
    Q_PROPERTY(LumoraQt::SmoothScrollDelegate *scrollDelegate READ scrollDelegate)
public:
    explicit ListView(QWidget *parent = nullptr);
};

class ListWidget : public Private::RowItemView<QListWidget, ListItemDelegate> {
    Q_OBJECT
    Q_PROPERTY(bool selectRightClickedRow READ isSelectRightClickedRow WRITE setSelectRightClickedRow)
    Q_PROPERTY(bool borderVisible READ isBorderVisible WRITE setBorderVisible)
    Q_PROPERTY(LumoraQt::ListItemDelegate *delegate READ delegate)
    Q_PROPERTY(LumoraQt::SmoothScrollDelegate *scrollDelegate READ scrollDelegate)
public:
    explicit ListWidget(QWidget *parent = nullptr);
};

class TableView : public Private::RowItemView<QTableView, TableItemDelegate> {
    Q_OBJECT
    Q_PROPERTY(bool selectRightClickedRow READ isSelectRightClickedRow WRITE setSelectRightClickedRow)
    Q_PROPERTY(bool borderVisible READ isBorderVisible WRITE setBorderVisible)
    Q_PROPERTY(LumoraQt::TableItemDelegate *delegate READ delegate)
    Q_PROPERTY(LumoraQt::SmoothScrollDelegate *scrollDelagate READ scrollDelagate)
public:
    explicit TableView(QWidget *parent = nullptr);

    // Kept under this spelling too: callers and the property use it.
    SmoothScrollDelegate *scrollDelagate() const { return m_scrollDelegate; }
};

class TableWidget : public Private::RowItemView<QTableWidget, TableItemDelegate> {
    Q_OBJECT
    Q_PROPERTY(bool selectRightClickedRow READ isSelectRightClickedRow WRITE setSelectRightClickedRow)
    Q_PROPERTY(bool borderVisible READ isBorderVisible WRITE setBorderVisible)
    Q_PROPERTY(LumoraQt::TableItemDelegate *delegate READ delegate)
    Q_PROPERTY(LumoraQt::SmoothScrollDelegate *scrollDelagate READ scrollDelagate)
public:
    explicit TableWidget(QWidget *parent = nullptr);

    // Kept under this spelling too: callers and the property use it.
    SmoothScrollDelegate *scrollDelagate() const { return m_scrollDelegate; }
};

class TreeView : public Private::TreeItemView<QTreeView> {
    Q_OBJECT
    Q_PROPERTY(bool borderVisible READ isBorderVisible WRITE setBorderVisible)
    Q_PROPERTY(LumoraQt::TreeItemDelegate *delegate READ delegate)
    Q_PROPERTY(LumoraQt::SmoothScrollDelegate *scrollDelagate READ scrollDelagate)
public:
    explicit TreeView(QWidget *parent = nullptr);
};

class TreeWidget : public Private::TreeItemView<QTreeWidget> {
    Q_OBJECT
    Q_PROPERTY(bool borderVisible READ isBorderVisible WRITE setBorderVisible)
    Q_PROPERTY(LumoraQt::TreeItemDelegate *delegate READ delegate)
    Q_PROPERTY(LumoraQt::SmoothScrollDelegate *scrollDelagate READ scrollDelagate)
public:
    explicit TreeWidget(QWidget *parent = nullptr);
};

} // namespace LumoraQt
