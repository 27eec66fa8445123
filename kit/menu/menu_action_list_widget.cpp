/*
 * Sizes a menu's list to its rows within the room on the screen, and paints those rows. Model
 * changes arrive in the overridden slots, which either add new rows to a stored maximum and sum or
 * mark these as stale; adjustItemsSize measures again if needed and then fixes the widget's size.
 * The delegates form a chain in which a derived class lets its base paint the row first and then
 * draws its own mark on top. They tell rows apart by item data: the separator marker in the
 * decoration role, the action in the user role.
 */
#include "kit/menu/menu_action_list_widget.h"

#include <limits>

#include "kit/config.h"
#include "kit/color.h"
#include "kit/icon.h"
#include "kit/scroll/scroll_bar.h"
#include "kit/scroll/smooth_scroll_delegate.h"
#include "kit/style_sheet.h"
#include "kit/theme.h"

#include <QAction>
#include <QFontMetricsF>
#include <QKeySequence>
#include <QPainter>
#include <QPen>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace LumoraQt {

namespace {

bool menuListIsDark()
{
    return ThemeManager::instance()->effectiveTheme() == Theme::Dark;
}

// RoundMenu::longestShortcutWidth measures with a font built the same way (families, 12 px, normal
// weight). Change both together, or the room kept for shortcuts no longer fits what is drawn.
QFont menuShortcutFont()
{
    QFont font;
    font.setFamilies(Private::resolvedFontFamilies(LumoraConfig::instance()->fontFamilies()));
    font.setPixelSize(12);
    font.setWeight(QFont::Normal);
    return font;
}

// Null for separators, which store nothing in the user role, and for sub-menu rows, whose stored
// RoundMenu pointer does not convert to an action.
QAction *menuRowAction(const QModelIndex &index)
{
    return index.data(Qt::UserRole).value<QAction *>();
}

} // namespace

MenuActionListWidget::MenuActionListWidget(QWidget *parent)
    : MenuActionListWidget(parent, RuleSource::OwnSheet)
{
}

MenuActionListWidget::MenuActionListWidget(QWidget *parent, RuleSource rules)
    : QListWidget(parent)
{
    // Styled before the scroll bars come: a new sheet on a list whose parts Qt already polished
    // polishes the whole list again, every bar and arrow included. Qt measured, and so polished,
    // the native bars while building the list, from the sheets above it alone; they are polished
    // again once the list has its own sheet instead. A parent that carries the list's rules
    // leaves it without a sheet, and the bars as Qt styled them.
    const QString role = QStringLiteral("MenuActionListWidget");
    // Asking for the parent's sheet is not enough: when the parent does not carry the role, the
    // bars are still unpolished and polished again as for an own sheet.
    const bool ownSheet = rules == RuleSource::OwnSheet || !LumoraStyleSheet::carriesRole(parent, role);
    const QList<QScrollBar *> nativeBars{verticalScrollBar(), horizontalScrollBar()};
    for (QScrollBar *bar : nativeBars) {
        if (ownSheet && bar->testAttribute(Qt::WA_StyleSheet))
            bar->style()->unpolish(bar);
    }
    if (rules == RuleSource::ParentSheet)
        LumoraStyleSheet::setRoleFromParent(this, role);
    else
        LumoraStyleSheet::setRole(this, role);
    for (QScrollBar *bar : nativeBars) {
        if (ownSheet && bar->testAttribute(Qt::WA_WState_Polished))
            bar->style()->polish(bar);
    }
    setAttribute(Qt::WA_StyledBackground);
    setViewportMargins(0, 6, 0, 6);
    setTextElideMode(Qt::ElideNone);
    setDragEnabled(false);
    setMouseTracking(true);
    setIconSize(QSize(14, 14));
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setItemDelegate(new ShortcutMenuItemDelegate(this));
    // A long menu scrolls with the wheel but shows no bar. The horizontal one is only ever
    // hidden, so it is built, hidden, only if something asks for it.
    auto *smoothScroll = new SmoothScrollDelegate(this, false, Qt::Vertical);
    if (ScrollBar *bar = smoothScroll->verticalScrollBar())
        bar->setForceHidden(true);
    // The new size has to wait for rowsRemoved. In rowsAboutToBeRemoved the leaving rows still
    // count, so measuring there would include them.
    connect(model(), &QAbstractItemModel::rowsRemoved, this,
            [this] { adjustItemsSize(QPoint(0, 0), MenuAnimationType::None); });
}

void MenuActionListWidget::rowsInserted(const QModelIndex &parent, int start, int end)
{
    // On a list not yet measured the loop below does nothing, and adjustItemsSize measures all
    // rows at the end. On a measured one only the new rows are read: rows of 28 and 28 px plus a
    // new one of 33 px take the sum from 56 to 89.
    QListWidget::rowsInserted(parent, start, end);
    // Width and height are a maximum and a sum: a new row adds to them wherever it lands.
    for (int row = start; m_rowsMeasured && row <= end; ++row) {
        const QSize hint = item(row)->sizeHint();
        // An item without a size hint reports a height of -1 and ends up here too. Such rows need
        // the row-by-row rule in adjustItemsSize, so the stored values are given up.
        if (hint.height() < 2) {
            forgetRowMeasures();
            break;
        }
        m_widestRow = std::max(m_widestRow, hint.width());
        m_rowHeightSum += hint.height();
    }
    adjustItemsSize(QPoint(0, 0), MenuAnimationType::None);
}

// A maximum cannot be corrected by subtraction: if the widest row leaves, the next widest is
// unknown. The values are dropped here and measured again once the rows are gone.
void MenuActionListWidget::rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end)
{
    forgetRowMeasures();
    QListWidget::rowsAboutToBeRemoved(parent, start, end);
}

// An empty role list means that anything may have changed. This only marks the measures as stale;
// whoever changes a size hint calls adjustItemsSize afterwards, as RoundMenu::onActionChanged
// does.
void MenuActionListWidget::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles)
{
    if (roles.isEmpty() || roles.contains(Qt::SizeHintRole))
        forgetRowMeasures();
    QListWidget::dataChanged(topLeft, bottomRight, roles);
}

void MenuActionListWidget::reset()
{
    forgetRowMeasures();
    QListWidget::reset();
}

// Stops at the first row lower than 2 px and leaves the flag false. The partial maximum and sum
// left behind do no harm, because adjustItemsSize reads them only while the flag is set.
void MenuActionListWidget::measureRows()
{
    m_widestRow = -1;
    m_rowHeightSum = 0;
    m_rowsMeasured = true;
    for (int row = 0; row < count(); ++row) {
        const QSize hint = item(row)->sizeHint();
        if (hint.height() < 2) {
            m_rowsMeasured = false;
            return;
        }
        m_widestRow = std::max(m_widestRow, hint.width());
        m_rowHeightSum += hint.height();
    }
}

void MenuActionListWidget::setItemHeight(int height)
{
    if (height == m_itemHeight)
        return;
    m_itemHeight = height;
    for (int row = 0; row < count(); ++row) {
        QListWidgetItem *rowItem = item(row);
        if (!itemWidget(rowItem))
            rowItem->setSizeHint(QSize(rowItem->sizeHint().width(), height));
    }
    forgetRowMeasures();
    adjustItemsSize(QPoint(0, 0), MenuAnimationType::None);
}

void MenuActionListWidget::setMaxVisibleItems(int count)
{
    m_maxVisibleItems = count;
    adjustItemsSize(QPoint(0, 0), MenuAnimationType::None);
}

QMargins MenuActionListWidget::viewportPadding() const
{
    return viewportMargins();
}

void MenuActionListWidget::setViewportPadding(int left, int top, int right, int bottom)
{
    setViewportMargins(left, top, right, bottom);
    adjustItemsSize(QPoint(0, 0), MenuAnimationType::None);
}

// Sums the real hints of the first rows, while adjustItemsSize limits by the regular row height.
// With a limit of 3, default margins and rows of 28, 9, 28 and 28 px this gives 65 + 12 = 77;
// there the limit is 3 * 28 + 12 + 3 = 99.
int MenuActionListWidget::itemsHeight() const
{
    int rows = count();
    // 0 means no limit as everywhere else; a limit of 0 rows would open an empty menu.
    if (m_maxVisibleItems > 0)
        rows = std::min(rows, m_maxVisibleItems);
    int height = 0;
    for (int row = 0; row < rows; ++row)
        height += item(row)->sizeHint().height();
    const QMargins margins = viewportMargins();
    return height + margins.top() + margins.bottom();
}

QSize MenuActionListWidget::availableViewSize(const QPoint &pos, MenuAnimationType type) const
{
    return Private::menuAvailableViewSize(Private::menuAvailableGeometry(pos), pos, type);
}

int MenuActionListWidget::heightForAnimation(const QPoint &pos, MenuAnimationType type) const
{
    return std::min(itemsHeight(), availableViewSize(pos, type).height());
}

// Fixes the size in three steps: the rows' own size, the margins with a little slack, then the
// limits. Three rows of 28 px with 6 px margins above and below give 84 - 1 + 12 + 3 = 98 px,
// before the limits. For the None type, pos only selects the screen.
void MenuActionListWidget::adjustItemsSize(const QPoint &pos, MenuAnimationType type)
{
    if (!m_rowsMeasured)
        measureRows();
    int width = -1;
    int height = -1;
    if (m_rowsMeasured && count() > 0) {
        // Every row is at least 2 px high, so the running height never drops to the floor of 1.
        width = m_widestRow;
        // The - 1 is the start value of the loop below, so both ways give the same height. The sum
        // is 64 bits wide and is cut to the int range before the conversion.
        height = int(std::min<qint64>(m_rowHeightSum - 1, std::numeric_limits<int>::max()));
    } else {
        // Reached by an empty list or one with a row under 2 px. The floor of 1 applies after each
        // row, so order matters: heights 0 then 28 give 29, but 28 then 0 give 27, which a plain
        // sum cannot express. An empty list keeps -1 for both and ends up 1 px wide and 14 px high
        // with the default margins.
        for (int row = 0; row < count(); ++row) {
            const QSize hint = item(row)->sizeHint();
            width = std::max(width, hint.width());
            height += hint.height();
            if (height <= 0)
                height = 1;
        }
    }
    const QMargins margins = viewportMargins();
    const QSize available = availableViewSize(pos, type);
    width += margins.left() + margins.right() + 2;
    height = std::min(height + margins.top() + margins.bottom() + 3, available.height());
    // The minimum width is applied last, so it wins over the room on the screen.
    width = std::max(std::min(width, available.width()), minimumWidth());
    // The smaller of screen room and row limit decides. Ten rows of 28 px ask for 294 px with the
    // default margins; a limit of 5 cuts that to 5 * 28 + 12 + 3 = 155.
    if (m_maxVisibleItems > 0)
        height = std::min(height, m_maxVisibleItems * m_itemHeight + margins.top() + margins.bottom() + 3);
    setFixedSize(width, height);
}

// The spelling is part of the contract: RoundMenu stores the same text as its separator marker. An
// icon in this role does not convert to a string and so never matches.
bool MenuItemDelegate::isSeparator(const QModelIndex &index) const
{
    return index.data(Qt::DecorationRole).toString() == QLatin1String("seperator");
}

void MenuItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (!isSeparator(index)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    painter->save();
    QColor lineColor = menuListIsDark() ? QColor(Qt::white) : QColor(Qt::black);
    lineColor.setAlpha(25);
    QPen pen(lineColor, 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    pen.setCosmetic(true);
    painter->setPen(pen);
    const QRect r = option.rect;
    // x starts at 0 rather than at the row's left edge and runs 12 px past the row's width, so the
    // line also crosses any padding beside the row. In a 9 px high row, top + 4 is the middle
    // pixel.
    painter->drawLine(0, r.top() + 4, r.right() - r.left() + 13, r.top() + 4);
    painter->restore();
}

void ShortcutMenuItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                     const QModelIndex &index) const
{
    MenuItemDelegate::paint(painter, option, index);
    if (isSeparator(index))
        return;
    QAction *action = menuRowAction(index);
    if (!action || action->shortcut().isEmpty())
        return;
    painter->save();
    const bool dark = menuListIsDark();
    if (!(option.state & QStyle::State_Enabled))
        painter->setOpacity(dark ? 0.5 : 0.6);
    const QFont font = menuShortcutFont();
    painter->setFont(font);
    painter->setPen(dark ? QColor(255, 255, 255, 200) : QColor(0, 0, 0, 153));
    const QString text = action->shortcut().toString(QKeySequence::PortableText);
    const qreal width = QFontMetricsF(font).horizontalAdvance(text);
    const QRect r = option.rect;
    // For a row from x 0 to 199 and a 40 px text, the text runs from 139 to 179. Shortcuts of
    // different length therefore end at the same x.
    painter->drawText(QRectF(r.right() - width - 20, r.top(), width, r.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      text);
    painter->restore();
}

void CheckIndicatorMenuItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                           const QModelIndex &index) const
{
    ShortcutMenuItemDelegate::paint(painter, option, index);
    QAction *action = menuRowAction(index);
    if (isSeparator(index) || !action || !action->isChecked())
        return;
    painter->save();
    drawIndicator(painter, option, index);
    painter->restore();
}

// Not virtual: a delegate that derives from this one must override paint as well to get another
// mark drawn.
void CheckIndicatorMenuItemDelegate::drawIndicator(QPainter *painter, const QStyleOptionViewItem &option,
                                                   const QModelIndex &) const
{
    const QRect r = option.rect;
    const int cy = (r.top() + r.bottom()) / 2;
    painter->setRenderHint(QPainter::Antialiasing);
    if (!(option.state & QStyle::State_MouseOver))
        painter->setOpacity(0.75);
    // A QRect built from two points includes both, so the mark is 11 px wide and high. In a 28 px
    // row at top 0, cy is 13 and the mark covers y 8 to 18.
    icon(LumoraIcon::Accept, Theme::Auto).paint(painter, QRect(QPoint(r.left() + 19, cy - 5), QPoint(r.left() + 29, cy + 5)));
}

void RadioIndicatorMenuItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                           const QModelIndex &index) const
{
    ShortcutMenuItemDelegate::paint(painter, option, index);
    QAction *action = menuRowAction(index);
    if (isSeparator(index) || !action || !action->isChecked())
        return;
    painter->save();
    drawIndicator(painter, option, index);
    painter->restore();
}

void RadioIndicatorMenuItemDelegate::drawIndicator(QPainter *painter, const QStyleOptionViewItem &option,
                                                   const QModelIndex &) const
{
    const QRect r = option.rect;
    const int cy = (r.top() + r.bottom()) / 2;
    const bool dark = menuListIsDark();
    painter->setRenderHint(QPainter::Antialiasing);
    if (!(option.state & QStyle::State_MouseOver))
        painter->setOpacity(dark ? 0.75 : 0.65);
    painter->setPen(Qt::NoPen);
    painter->setBrush(dark ? Qt::white : Qt::black);
    // The 5 px dot is centred at 24.5 px from the row's left edge, in the same column as the check
    // mark.
    painter->drawEllipse(QRectF(r.left() + 22, cy - 2.5, 5, 5));
}

void IndicatorMenuItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                      const QModelIndex &index) const
{
    MenuItemDelegate::paint(painter, option, index);
    if (!(option.state & QStyle::State_Selected))
        return;
    painter->save();
    painter->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    painter->setPen(Qt::NoPen);
    painter->setBrush(themeColor());
    // The offsets are fixed: 11 px above and 15 px of pill centre it in a row of 37 px, and it
    // does not follow other row heights. The radius of half the width makes the ends round.
    painter->drawRoundedRect(QRectF(6, option.rect.top() + 11, 3, 15), 1.5, 1.5);
    painter->restore();
}

// Keeps plain pointers and owns neither the menu nor the item. RoundMenu removes the row, and this
// widget with it, when the menu is destroyed.
SubMenuItemWidget::SubMenuItemWidget(RoundMenu *menu, QListWidgetItem *item, QWidget *parent)
    : QWidget(parent)
    , m_menu(menu)
    , m_item(item)
{
}

// The signal is connected to RoundMenu::showSubMenu, which starts the hover delay rather than
// opening the menu at once.
void SubMenuItemWidget::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    Q_EMIT showMenuSignal(m_item);
}

void SubMenuItemWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF target(width() - 10, height() / 2.0 - 4.5, 9, 9);
    const Theme theme = menuListIsDark() ? Theme::Dark : Theme::Light;
    const QPixmap chevron = icon(LumoraIcon::ChevronRight, theme)
                                .pixmap(QSize(9, 9), devicePixelRatioF(), QIcon::Normal, QIcon::Off);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The source rectangle is in the pixmap's device pixels and the target in logical ones. At a
    // pixel ratio of 2 an 18 px image lands in 9 logical px and stays sharp.
    painter.drawPixmap(target, chevron, QRectF(chevron.rect()));
}

} // namespace LumoraQt
