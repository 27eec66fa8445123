// The list that shows a kit menu's rows, its item delegates and the chevron widget of sub-menu
// rows.
#pragma once

#include "kit/menu/menu_animation.h"

#include <QListWidget>
#include <QStyledItemDelegate>

namespace LumoraQt {

class RoundMenu;

// A list that sizes itself to its rows and to the screen room of an opening animation.
class MenuActionListWidget : public QListWidget {
    Q_OBJECT
public:
    // Where the list's rules come from: a sheet of its own, or the sheet of a parent menu that
    // carries them (see LumoraStyleSheet::setRoleFromParent), which spares restyling the list
    // once Qt has styled it under the menu's sheet while building it.
    enum class RuleSource { OwnSheet, ParentSheet };

    explicit MenuActionListWidget(QWidget *parent = nullptr);
    MenuActionListWidget(QWidget *parent, RuleSource rules);

    int itemHeight() const { return m_itemHeight; }
    // Every row without an item widget takes the new height; custom and sub-menu rows keep theirs.
    void setItemHeight(int height);
    // 0 or less: no limit.
    int maxVisibleItems() const { return m_maxVisibleItems; }
    void setMaxVisibleItems(int count);
    QMargins viewportPadding() const;
    void setViewportPadding(int left, int top, int right, int bottom);

    // The size-hint heights of the rows (the first maxVisibleItems when that is above 0) plus the
    // vertical viewport margins.
    int itemsHeight() const;
    QSize availableViewSize(const QPoint &pos, MenuAnimationType type) const;
    int heightForAnimation(const QPoint &pos, MenuAnimationType type) const;
    // Fixes the list's size to its rows, limited to the room at pos for the type.
    void adjustItemsSize(const QPoint &pos, MenuAnimationType type);

protected Q_SLOTS:
    void rowsInserted(const QModelIndex &parent, int start, int end) override;
    void rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end) override;
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles) override;
    void reset() override;

private:
    // The widest row and the sum of the row heights, kept up to date while rows are only added, so
    // that filling a long menu one row at a time costs linear, not quadratic, time. Valid only while
    // every row is at least 2 px high, where the size rule reduces to that sum.
    void measureRows();
    void forgetRowMeasures() { m_rowsMeasured = false; }

    int m_itemHeight = 28;
    int m_maxVisibleItems = -1;
    bool m_rowsMeasured = false;
    int m_widestRow = -1;
    qint64 m_rowHeightSum = 0;
};

// Paints separator rows ("seperator" in the decoration role) as a line, other rows by the base.
class MenuItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool isSeparator(const QModelIndex &index) const;
};

// Adds the action's shortcut 20 px before the row's right edge.
class ShortcutMenuItemDelegate : public MenuItemDelegate {
    Q_OBJECT
public:
    using MenuItemDelegate::MenuItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

// Adds a check mark for a checked action, in the left padding of checkable lists.
class CheckIndicatorMenuItemDelegate : public ShortcutMenuItemDelegate {
    Q_OBJECT
public:
    using ShortcutMenuItemDelegate::ShortcutMenuItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void drawIndicator(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;
};

// Adds a dot for a checked action, in the left padding of checkable lists.
class RadioIndicatorMenuItemDelegate : public ShortcutMenuItemDelegate {
    Q_OBJECT
public:
    using ShortcutMenuItemDelegate::ShortcutMenuItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void drawIndicator(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;
};

// Adds an accent pill on the selected row (pick lists of combo boxes and completers).
class IndicatorMenuItemDelegate : public MenuItemDelegate {
    Q_OBJECT
public:
    using MenuItemDelegate::MenuItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

// Sits on a sub-menu row, draws the chevron and reports the pointer entering it.
class SubMenuItemWidget : public QWidget {
    Q_OBJECT
public:
    SubMenuItemWidget(RoundMenu *menu, QListWidgetItem *item, QWidget *parent = nullptr);

    RoundMenu *menu() const { return m_menu; }
    QListWidgetItem *item() const { return m_item; }

Q_SIGNALS:
    void showMenuSignal(QListWidgetItem *item);

protected:
    void enterEvent(QEnterEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    RoundMenu *m_menu;
    QListWidgetItem *m_item;
};

} // namespace LumoraQt
