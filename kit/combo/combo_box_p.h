// Private to kit/combo: the arrow, menu and model helpers that every combo box of the family
// shares. Sections: combo_box.cpp (arrow, overlay bar, menu preparation and placement),
// model_combo_box.cpp (model items and icons).
#pragma once

#include <QEasingCurve>
#include <QIcon>
#include <QModelIndex>
#include <QPointer>
#include <QSize>
#include <QStringList>
#include <QVariant>

#include <functional>

class QAbstractItemModel;
class QEvent;
class QPainter;
class QPushButton;
class QRectF;
class QWidget;

namespace LumoraQt {

class ArrowAnimation;
class ComboBoxMenu;
struct ComboItem;

namespace Private {

// --- combo_box.cpp ---

// Restarts the animation from the arrow's present offset, so an interrupted spring continues.
void animateArrow(ArrowAnimation *ani, double endY, int durationMs, QEasingCurve::Type curve);
// The chevron: untinted white glyph in the dark theme, "#646464" in the light one; it ignores
// the disabled state.
void paintComboBoxArrow(QPainter *painter, const QRectF &rect);
// Paints the arrow of a push-button combo box 22 px from the right edge, dimmed while hovered
// or held.
void paintComboBoxButtonArrow(QWidget *box, const ArrowAnimation *ani, bool isHover, bool isPressed);
// Paints a push-button combo box's face with its text elided to the room the sheet leaves, so a
// box squeezed below its text's width by a narrow form still shows where its text goes on.
void paintComboBoxButtonFace(QPushButton *box);
// A push-button combo box may shrink to a few characters; its size hint keeps the whole text.
QSize comboBoxButtonMinimumSize(const QPushButton *box);
// Press, release, enter and leave of a push-button combo box: the hover and pressed flags and
// the arrow spring. Other events change nothing.
void handleComboBoxArrowEvent(QWidget *box, ArrowAnimation *ani, bool &isHover, bool &isPressed, QEvent *event);
// Unhides the vertical overlay bars that are direct children of the view.
void showVerticalOverlayScrollBar(QWidget *view);

// Width at least the box's, the row limit, delete-on-close and the current row as default.
// A null menu or a current index past the menu's rows only skips the matching step.
void prepareModelComboMenu(QWidget *box, ComboBoxMenu *menu, int currentIndex, int maxVisibleItems);
// Sizes the menu and opens it centred under the box, or over it when there is strictly more
// room above.
void execModelComboMenu(QWidget *box, ComboBoxMenu *menu);
// Where a box's drop-down comes from: the box's createComboMenu, its rows as they are now and
// the handler of a picked row. prepareAhead is for a box whose createComboMenu is the kit's own,
// so that its menu depends on nothing but the rows: after each opening of such a box closes, the
// next menu is built while the event loop is idle and kept hidden until the box opens again.
struct ComboMenuSource {
    std::function<ComboBoxMenu *()> create;
    std::function<QList<ComboItem>()> items;
    std::function<void(int)> onClicked;
    bool prepareAhead = false;
};
// Opens the box's drop-down of the source's rows: the menu prepared for the box when it still
// shows exactly these rows, else a fresh one filled with an action per item (icon, text,
// enabled) that reports its row to onClicked; then prepares and opens it as above, with dropMenu
// set to it before it shows. onClosed runs once it closes. Nothing without a create function.
void execComboItemsMenu(QWidget *box, const ComboMenuSource &source, QPointer<ComboBoxMenu> &dropMenu,
                        int currentIndex, int maxVisibleItems, const std::function<void()> &onClosed);
// Deletes the menu prepared for the box when the event changes what its menu is built from
// (font, palette, style, direction, language, enabled state or parent). Any other event, or a
// box without a prepared menu, costs a switch.
void dropPreparedComboMenuOn(QWidget *box, const QEvent *event);
// Deletes the menu prepared for the box, if any.
void dropPreparedComboMenu(QWidget *box);
// The menu prepared for the box, or null; it stays the box's.
ComboBoxMenu *preparedComboMenu(const QWidget *box);

// The first item whose text, or user data, equals the value; -1 when none.
int findComboItemText(const QList<ComboItem> &items, const QString &text);
int findComboItemData(const QList<ComboItem> &items, const QVariant &value);
// Enabled items of the texts, without icon or data.
QList<ComboItem> comboItemsFromTexts(const QStringList &texts);

// --- editable_combo_box.cpp ---

// Press, release, enter and leave of an editable combo box: the hover and pressed flags, with a
// repaint. Other events change nothing.
void trackEditableComboPointer(QWidget *box, bool &isHover, bool &isPressed, QEvent *event);

// --- model_combo_box.cpp ---

// A new top-level row at row (clamped) holding the text under the edit and display roles, the
// icon and the data when given. An invalid index without a model or when the model refuses.
QModelIndex insertModelComboItem(QAbstractItemModel *model, int row, const QString &text, const QIcon &icon,
                                 const QVariant &userData);
// The decoration of the index as an icon (from an icon or a pixmap); null otherwise.
QIcon modelIcon(QAbstractItemModel *model, const QModelIndex &index);
// The top-level row's edit-role text, else its display-role text; empty for a missing model or row.
QString modelComboItemText(const QAbstractItemModel *model, int row);
// The first top-level row (searched recursively) whose role matches; -1 without a model or rows.
int modelComboFindData(const QAbstractItemModel *model, const QVariant &value, int role, Qt::MatchFlags flags);

} // namespace Private
} // namespace LumoraQt
