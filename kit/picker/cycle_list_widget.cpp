#include "kit/picker/cycle_list_widget.h"

#include "kit/scroll/scroll_bar.h"
#include "kit/style_sheet.h"
#include "kit/theme.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QResizeEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

namespace LumoraQt {

namespace {

// The arrow buttons span the column's width and this height.
constexpr int cycleButtonHeight = 34;
constexpr int cycleRepeatDelayMs = 500;
constexpr int cycleRepeatIntervalMs = 50;
// A step that follows the previous one this quickly while an arrow is held is an auto-repeat.
constexpr int cycleRepeatStepMs = 200;
constexpr int cycleRepeatAnimationMs = 100;

} // namespace

ScrollButton::ScrollButton(LumoraIcon icon, QWidget *parent)
    : QToolButton(parent)
    , m_icon(icon)
{
    setIcon(QIcon());
    LumoraStyleSheet::setRole(this, QStringLiteral("ScrollButton"));
    installEventFilter(this);
}

QColor ScrollButton::arrowColor()
{
    return ThemeManager::instance()->effectiveTheme() == Theme::Dark ? QColor(255, 255, 255, 255)
                                                                      : QColor(94, 94, 94, 255);
}

void ScrollButton::setLumoraIcon(LumoraIcon icon)
{
    if (icon == m_icon)
        return;
    m_icon = icon;
    update();
}

bool ScrollButton::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == this) {
        if (event->type() == QEvent::MouseButtonPress) {
            m_pressed = true;
            update();
        } else if (event->type() == QEvent::MouseButtonRelease) {
            m_pressed = false;
            update();
        }
    }
    return QToolButton::eventFilter(watched, event);
}

void ScrollButton::paintEvent(QPaintEvent *event)
{
    QToolButton::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const int side = m_pressed ? 8 : 10;
    const QRectF box((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    const QIcon tinted = LumoraQt::icon(m_icon, arrowColor());
    tinted.paint(&painter, box.toRect(), Qt::AlignCenter, QIcon::Normal, QIcon::Off);
}

CycleListWidget::CycleListWidget(const QStringList &items, const QSize &itemSize, Qt::Alignment alignment,
                                 QWidget *parent)
    : QListWidget(parent)
    , m_itemSize(itemSize)
    , m_alignment(alignment)
{
    // The column's rules come with the sheet of the panel's view, which selects columns by this
    // property; a sheet of the column's own would repeat them and be parsed once per column. Set
    // before the first polish, which inside a styled parent computes those rules.
    setProperty("cycleColumn", true);
    setProperty("lqw", QStringLiteral("CycleListWidget"));
    // Built without a parent, the column and its parts are polished plainly here and have Qt
    // compute their rules once, as they join a styled view.
    ensurePolished();

    m_stepTimer.start();

    // Outside a picker panel no sheet rule removes the frame, and a frame would shift the middle
    // slot off the rows' grid.
    setFrameShape(QFrame::NoFrame);
    // Making a row current must not scroll by itself: every scroll of a column is one of its own.
    setAutoScroll(false);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Every row has the same size hint; measuring each through the sheet would make a year column
    // slow to fill.
    setUniformItemSizes(true);
    setViewportMargins(0, 0, 0, 0);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    horizontalScrollBar()->setFixedHeight(0);

    connect(this, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        if (!item || !(item->flags() & Qt::ItemIsEnabled))
            return;
        setCurrentIndex(row(item));
        scrollToItem(currentItem());
    });
    installEventFilter(this);

    setItems(items);
    setScrollButtonRepeatEnabled(true);
}

// The last focusable widget of the column's own part of the focus chain, leaving out the smooth
// bar and the arrows; the column itself when none of its parts takes focus.
QWidget *CycleListWidget::ownFocusAnchor() const
{
    QWidget *anchor = const_cast<CycleListWidget *>(this);
    for (QWidget *widget = nextInFocusChain(); widget != this && isAncestorOf(widget);
         widget = widget->nextInFocusChain()) {
        const bool later = widget == m_upButton || widget == m_downButton
            || (m_scrollBar && (widget == m_scrollBar || m_scrollBar->isAncestorOf(widget)));
        if (!later && widget->focusPolicy() != Qt::NoFocus)
            anchor = widget;
    }
    return anchor;
}

// The smooth bar never shows and only drives animated steps, so a panel opening builds none.
// Built later, it takes the places that building it with the column gave it: above the column's
// own parts, and in the focus chain right after them (Qt orders only focusable widgets, and only
// those take part in tabbing).
SmoothScrollBar *CycleListWidget::smoothScrollBar()
{
    if (m_scrollBar)
        return m_scrollBar;
    QWidget *previous = ownFocusAnchor();
    m_scrollBar = new SmoothScrollBar(Qt::Vertical, this);
    m_scrollBar->attachToScrollArea(this, Qt::Vertical);
    m_scrollBar->setScrollAnimation(m_barAnimationMs, m_barEasing);
    m_scrollBar->setForceHidden(true);
    QList<QWidget *> parts;
    for (QWidget *widget = m_scrollBar; widget == m_scrollBar || m_scrollBar->isAncestorOf(widget);
         widget = widget->nextInFocusChain()) {
        if (widget->focusPolicy() != Qt::NoFocus)
            parts.append(widget);
    }
    for (QWidget *part : std::as_const(parts)) {
        QWidget::setTabOrder(previous, part);
        previous = part;
    }
    return m_scrollBar;
}

SmoothScrollBar *CycleListWidget::verticalSmoothScrollBar() const
{
    return const_cast<CycleListWidget *>(this)->smoothScrollBar();
}

void CycleListWidget::setBarAnimation(int durationMs, QEasingCurve::Type easing)
{
    m_barAnimationMs = durationMs;
    m_barEasing = easing;
    if (m_scrollBar)
        m_scrollBar->setScrollAnimation(durationMs, easing);
}

// The arrows only show while the mouse is over the column, so a panel opening builds none of
// them. Built later, they take the places that building them before the bar gave them: below
// the bar, and in the focus chain right after the column's own parts, before the bar's.
void CycleListWidget::ensureScrollButtons()
{
    if (m_upButton)
        return;
    SmoothScrollBar *bar = smoothScrollBar();
    QWidget *beforeBar = ownFocusAnchor();
    m_upButton = new ScrollButton(LumoraIcon::CareUpSolid, this);
    m_downButton = new ScrollButton(LumoraIcon::CareDownSolid, this);
    connect(m_upButton, &QToolButton::clicked, this, &CycleListWidget::scrollUp);
    connect(m_downButton, &QToolButton::clicked, this, &CycleListWidget::scrollDown);
    for (ScrollButton *button : {m_upButton, m_downButton}) {
        button->setAutoRepeatDelay(cycleRepeatDelayMs);
        button->setAutoRepeatInterval(cycleRepeatIntervalMs);
        button->setAutoRepeat(m_scrollButtonRepeatEnabled);
        button->hide();
        button->stackUnder(bar);
    }
    QWidget::setTabOrder(beforeBar, m_upButton);
    QWidget::setTabOrder(m_upButton, m_downButton);
    placeScrollButtons();
}

void CycleListWidget::placeScrollButtons()
{
    if (!m_upButton)
        return;
    m_upButton->resize(width(), cycleButtonHeight);
    m_downButton->resize(width(), cycleButtonHeight);
    m_upButton->move(0, 0);
    m_downButton->move(0, height() - cycleButtonHeight);
}

ScrollButton *CycleListWidget::upButton() const
{
    const_cast<CycleListWidget *>(this)->ensureScrollButtons();
    return m_upButton;
}

ScrollButton *CycleListWidget::downButton() const
{
    const_cast<CycleListWidget *>(this)->ensureScrollButtons();
    return m_downButton;
}

void CycleListWidget::addColumnItems(const QStringList &texts, bool disabled)
{
    for (const QString &text : texts) {
        auto *item = new QListWidgetItem(text);
        if (m_itemSize.width() >= 0 && m_itemSize.height() >= 0)
            item->setSizeHint(m_itemSize);
        item->setTextAlignment(m_alignment | Qt::AlignVCenter);
        if (disabled)
            item->setFlags(Qt::NoItemFlags);
        addItem(item);
    }
}

void CycleListWidget::createItems(const QStringList &items)
{
    const int n = int(items.size());
    const int v = m_visibleNumber;
    m_cycle = v < n;
    if (m_cycle) {
        addColumnItems(items);
        addColumnItems(items);
        m_currentCycleIndex = n;
        // Row n in the middle slot: row n - v / 2 at the top, at once and without a current row.
        const int topRow = std::max(0, n - v / 2);
        if (QListWidgetItem *top = item(topRow))
            QListWidget::scrollToItem(top, QAbstractItemView::PositionAtTop);
        return;
    }
    const QStringList padding(v / 2, QString());
    addColumnItems(padding, true);
    addColumnItems(items);
    addColumnItems(padding, true);
    m_currentCycleIndex = v / 2;
    if (QListWidgetItem *first = item(m_currentCycleIndex))
        QListWidget::setCurrentItem(first, QItemSelectionModel::NoUpdate);
}

void CycleListWidget::setItems(const QStringList &items)
{
    m_originItems = items;
    clear();
    createItems(items);
    updateGeometryForVisibleItems();
}

void CycleListWidget::updateGeometryForVisibleItems()
{
    setFixedSize(m_itemSize.width() + 8, m_visibleNumber * m_itemSize.height());
    setViewportMargins(viewportMargins());
}

void CycleListWidget::setItemSize(const QSize &size)
{
    if (size == m_itemSize || size.width() < 0 || size.height() < 0)
        return;
    m_itemSize = size;
    setItems(m_originItems);
}

void CycleListWidget::setVisibleNumber(int visibleNumber)
{
    visibleNumber = std::max(1, visibleNumber);
    if (visibleNumber == m_visibleNumber)
        return;
    m_visibleNumber = visibleNumber;
    setItems(m_originItems);
}

void CycleListWidget::setAlignment(Qt::Alignment alignment)
{
    if (alignment == m_alignment)
        return;
    m_alignment = alignment;
    for (int i = 0; i < count(); ++i)
        item(i)->setTextAlignment(alignment | Qt::AlignVCenter);
}

void CycleListWidget::setScrollDuration(int durationMs)
{
    m_scrollDuration = std::max(0, durationMs);
    setBarAnimation(m_scrollDuration, QEasingCurve::OutCubic);
}

void CycleListWidget::setScrollButtonRepeatEnabled(bool enabled)
{
    if (enabled == m_scrollButtonRepeatEnabled)
        return;
    m_scrollButtonRepeatEnabled = enabled;
    if (!m_upButton)
        return;
    m_upButton->setAutoRepeat(enabled);
    m_downButton->setAutoRepeat(enabled);
}

void CycleListWidget::centreRowAtOnce(int row)
{
    QListWidgetItem *target = item(row);
    if (!target)
        return;
    // A column is filled and centred before its panel shows it; the viewport and the bar's range
    // only take their true size from a resize event, which a hidden widget still has pending.
    if (testAttribute(Qt::WA_PendingResizeEvent)) {
        QResizeEvent resize(size(), QSize());
        QCoreApplication::sendEvent(this, &resize);
        setAttribute(Qt::WA_PendingResizeEvent, false);
    }
    executeDelayedItemsLayout();
    QListWidget::scrollToItem(target, QAbstractItemView::PositionAtCenter);
}

void CycleListWidget::setCurrentIndex(int index)
{
    const int rows = count();
    if (rows == 0) {
        m_currentCycleIndex = 0;
        return;
    }
    const int v = m_visibleNumber;
    if (!m_cycle) {
        const int n = int(m_originItems.size());
        if (n == 0)
            return;
        m_currentCycleIndex = std::clamp(index, v / 2, n + v / 2 - 1);
    } else {
        const int half = rows / 2;
        const int edge = (v + 1) / 2;
        if (index >= rows - edge) {
            m_currentCycleIndex = index - half;
            centreRowAtOnce(std::max(0, m_currentCycleIndex - 1));
        } else if (index < edge) {
            m_currentCycleIndex = index + half;
            centreRowAtOnce(std::min(rows - 1, m_currentCycleIndex + 1));
        } else {
            m_currentCycleIndex = std::clamp(index, 0, rows - 1);
        }
    }
    if (QListWidgetItem *current = item(m_currentCycleIndex))
        QListWidget::setCurrentItem(current, QItemSelectionModel::NoUpdate);
}

void CycleListWidget::scrollToItem(QListWidgetItem *item, QAbstractItemView::ScrollHint)
{
    if (!item)
        return;
    const int itemHeight = item->sizeHint().height();
    const int target = itemHeight * (row(item) - m_visibleNumber / 2);
    SmoothScrollBar *bar = smoothScrollBar();
    // The bar's own glide shortens short jumps; a step must last the whole configured time.
    QPropertyAnimation *animation = bar->valueAnimation();
    animation->stop();
    const int clamped = std::clamp(target, bar->minimum(), bar->maximum());
    if (bar->scrollAnimationDuration() > 0 && clamped != bar->value()) {
        animation->setDuration(bar->scrollAnimationDuration());
        animation->setEasingCurve(bar->scrollAnimationEasing());
        animation->setStartValue(bar->value());
        animation->setEndValue(clamped);
        animation->start();
    } else {
        bar->resetValue(clamped);
    }
    clearSelection();
    item->setSelected(false);
    Q_EMIT cycleCurrentItemChanged(item);
    Q_EMIT currentItemChanged(item);
}

void CycleListWidget::scrollWithAnimation(int index)
{
    const qint64 sinceLastStep = m_stepTimer.restart();
    const bool repeating = m_upButton && (m_upButton->isDown() || m_downButton->isDown())
        && sinceLastStep < cycleRepeatStepMs;
    if (repeating)
        setBarAnimation(cycleRepeatAnimationMs, QEasingCurve::Linear);
    else
        setBarAnimation(m_scrollDuration, QEasingCurve::OutQuad);
    setCurrentIndex(index);
    scrollToItem(currentItem());
}

void CycleListWidget::scrollUp()
{
    scrollWithAnimation(m_currentCycleIndex - 1);
}

void CycleListWidget::scrollDown()
{
    scrollWithAnimation(m_currentCycleIndex + 1);
}

void CycleListWidget::setSelectedItem(const QString &text)
{
    if (text.isEmpty())
        return;
    const QList<QListWidgetItem *> matches = findItems(text, Qt::MatchExactly);
    if (matches.isEmpty())
        return;
    // In cycle mode the second copy, so the column can step both ways before it wraps.
    QListWidgetItem *match = matches.size() >= 2 ? matches.at(1) : matches.first();
    setCurrentIndex(row(match));
    // A bar not built yet runs no animation.
    if (m_scrollBar)
        m_scrollBar->valueAnimation()->stop();
    centreRowAtOnce(m_currentCycleIndex);
}

void CycleListWidget::setButtonsVisible(bool visible)
{
    // Arrows not built yet are hidden already.
    if (!visible && !m_upButton)
        return;
    ensureScrollButtons();
    m_upButton->setVisible(visible);
    m_downButton->setVisible(visible);
}

bool CycleListWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == this && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Down) {
            scrollDown();
            return true;
        }
        if (key == Qt::Key_Up) {
            scrollUp();
            return true;
        }
    }
    return QListWidget::eventFilter(watched, event);
}

void CycleListWidget::wheelEvent(QWheelEvent *event)
{
    const int delta = event->angleDelta().y();
    if (delta < 0)
        scrollDown();
    else if (delta > 0)
        scrollUp();
    event->accept();
}

void CycleListWidget::enterEvent(QEnterEvent *event)
{
    QListWidget::enterEvent(event);
    setButtonsVisible(true);
}

void CycleListWidget::leaveEvent(QEvent *event)
{
    QListWidget::leaveEvent(event);
    setButtonsVisible(false);
}

void CycleListWidget::resizeEvent(QResizeEvent *event)
{
    QListWidget::resizeEvent(event);
    placeScrollButtons();
}

} // namespace LumoraQt
