/*
 * Decides when a hover tip appears and disappears, for plain widgets and for item view cells. In
 * both classes hovering sets m_entered and starts a single-shot timer, whose slot checks the state
 * again before it creates or updates the tip, places it and shows it; hideToolTip clears the flag
 * and stops the timer. ToolTipFilter starts on Enter, while the delegate waits for helpEvent to
 * supply the cell's text and index. Tips belong to the window, and the QPointers turn null when it
 * is destroyed.
 */
#include "kit/tooltip/tool_tip_filter.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QScrollBar>
#include <QTableView>

namespace LumoraQt {

// m_text stays empty, which makes textFor ask the hovered widget. The constructor does not install
// the filter; the caller does that with installEventFilter.
ToolTipFilter::ToolTipFilter(QWidget *parent, int showDelay, ToolTipPosition position)
    : QObject(parent), m_position(position), m_showDelay(qMax(0, showDelay))
{
    m_showTimer.setSingleShot(true);
    connect(&m_showTimer, &QTimer::timeout, this, &ToolTipFilter::showToolTip);
}

ToolTipFilter::ToolTipFilter(const QString &text, int showDelay, ToolTipPosition position, QObject *parent)
    : QObject(parent), m_text(text), m_position(position), m_showDelay(qMax(0, showDelay))
{
    m_showTimer.setSingleShot(true);
    connect(&m_showTimer, &QTimer::timeout, this, &ToolTipFilter::showToolTip);
}

ToolTipFilter::ToolTipFilter(const QString &text, ToolTipPosition position, QObject *parent)
    : ToolTipFilter(text, 300, position, parent)
{
}

void ToolTipFilter::setToolTipDelay(int delay)
{
    m_showDelay = qMax(0, delay);
}

QString ToolTipFilter::textFor(const QWidget *widget) const
{
    if (!m_text.isEmpty())
        return m_text;
    return widget ? widget->toolTip() : QString();
}

bool ToolTipFilter::eventFilter(QObject *watched, QEvent *event)
{
    // Qt's own tip would show beside ours.
    if (event->type() == QEvent::ToolTip)
        return true;
    if (watched && watched->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(watched);
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::Leave:
        case QEvent::Hide:
            hideToolTip();
            break;
        case QEvent::Enter:
            m_entered = true;
            m_watched = widget;
            if (canShowToolTip(widget)) {
                // The tip is made on entering so its duration can be set now: a toolTipDuration()
                // of 2000 is passed on, while Qt's default of -1 gives -1, a tip without a
                // countdown that stays until something hides it.
                if (ToolTip *tip = toolTipFor(widget, textFor(widget)))
                    tip->setDuration(widget->toolTipDuration() > 0 ? widget->toolTipDuration() : -1);
                m_showTimer.start(m_showDelay);
            }
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void ToolTipFilter::hideToolTip()
{
    m_entered = false;
    m_showTimer.stop();
    if (m_toolTip)
        m_toolTip->hide();
}

void ToolTipFilter::showToolTip()
{
    if (!m_entered)
        return;
    // Null when the hovered widget was destroyed during the delay; the parent then stands in if it
    // is a widget.
    QWidget *widget = m_watched;
    if (!widget && parent() && parent()->isWidgetType())
        widget = static_cast<QWidget *>(parent());
    if (!widget)
        return;
    // Asked again because the widget's toolTip() may have changed or been cleared during the
    // delay.
    const QString text = textFor(widget);
    if (text.isEmpty())
        return;
    ToolTip *tip = toolTipFor(widget, text);
    if (!tip)
        return;
    // Text first, since it sets the size that adjustPos works from; show() last, so the tip
    // appears in place.
    tip->setText(text);
    tip->adjustPos(widget, m_position);
    tip->show();
}

bool ToolTipFilter::canShowToolTip(QWidget *widget) const
{
    return widget && widget->isEnabled() && !textFor(widget).isEmpty();
}

ToolTip *ToolTipFilter::createToolTip(const QString &text, QWidget *parent) const
{
    return new ToolTip(text, parent);
}

ToolTip *ToolTipFilter::toolTipFor(QWidget *widget, const QString &text)
{
    if (!widget)
        return m_toolTip;
    QWidget *window = widget->window();
    if (m_toolTip && m_toolTip->parentWidget() == window)
        return m_toolTip;
    // The duration has to be read before the old tip is deleted. A tip destroyed with its window
    // leaves the QPointer null, so its successor starts with ToolTip's own default of 1000 ms.
    int keptDuration = 0;
    const bool hadTip = !m_toolTip.isNull();
    if (hadTip) {
        keptDuration = m_toolTip->duration();
        delete m_toolTip.data();
    }
    m_toolTip = createToolTip(text, window);
    if (m_toolTip && hadTip)
        m_toolTip->setDuration(keptDuration);
    return m_toolTip;
}

ToolTip *AcrylicToolTipFilter::createToolTip(const QString &text, QWidget *parent) const
{
    return new AcrylicToolTip(text, parent);
}

ItemViewToolTipDelegate::ItemViewToolTipDelegate(QAbstractItemView *view, int showDelay, ItemViewToolTipType type)
    : QObject(view), m_view(view), m_type(type), m_showDelay(showDelay)
{
    m_showTimer.setSingleShot(true);
    connect(&m_showTimer, &QTimer::timeout, this, &ItemViewToolTipDelegate::showToolTip);
    if (!view)
        return;
    // Two filters are needed: enter, leave and hide are watched on the view, but mouse presses go
    // to its viewport.
    view->installEventFilter(this);
    m_viewport = view->viewport();
    if (m_viewport)
        m_viewport->installEventFilter(this);
    if (QScrollBar *bar = view->horizontalScrollBar())
        connect(bar, &QScrollBar::valueChanged, this, &ItemViewToolTipDelegate::hideToolTip);
    if (QScrollBar *bar = view->verticalScrollBar())
        connect(bar, &QScrollBar::valueChanged, this, &ItemViewToolTipDelegate::hideToolTip);
}

void ItemViewToolTipDelegate::setToolTipDelay(int delay)
{
    m_showDelay = qMax(0, delay);
}

void ItemViewToolTipDelegate::setToolTipDuration(int duration)
{
    m_duration = duration;
    if (m_toolTip)
        m_toolTip->setDuration(duration);
}

bool ItemViewToolTipDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &,
                                        const QModelIndex &index)
{
    if (!event || !view)
        return false;
    if (event->type() != QEvent::ToolTip)
        return false;
    const QString text = index.model() ? index.data(Qt::ToolTipRole).toString() : QString();
    if (text.isEmpty()) {
        hideToolTip();
        return false;
    }
    m_text = text;
    // The persistent index follows the cell when rows move and turns invalid when the cell is
    // removed, in which case showToolTip gives up.
    m_index = index;
    m_entered = true;
    m_showTimer.start(m_showDelay);
    return true;
}

bool ItemViewToolTipDelegate::eventFilter(QObject *watched, QEvent *event)
{
    if (m_view && watched == m_view) {
        if (event->type() == QEvent::Enter)
            m_entered = true;
        else if (event->type() == QEvent::Leave || event->type() == QEvent::Hide)
            hideToolTip();
    } else if (m_viewport && watched == m_viewport && event->type() == QEvent::MouseButtonPress) {
        hideToolTip();
    }
    // Nothing is swallowed here: the view has to receive its tool-tip event so that its delegate
    // can forward it to helpEvent, which answers true.
    return QObject::eventFilter(watched, event);
}

void ItemViewToolTipDelegate::hideToolTip()
{
    m_entered = false;
    m_showTimer.stop();
    if (m_toolTip)
        m_toolTip->hide();
}

void ItemViewToolTipDelegate::showToolTip()
{
    if (!m_entered || !m_view || !m_index.isValid())
        return;
    // The view may have moved to another window since. Deleting clears the QPointer, so the branch
    // below builds a new tip there.
    if (m_toolTip && m_toolTip->parentWidget() != m_view->window())
        delete m_toolTip.data();
    if (m_toolTip) {
        m_toolTip->setText(m_text);
    } else {
        m_toolTip = new ToolTip(m_text, m_view->window());
        m_toolTip->setDuration(m_duration);
    }
    m_toolTip->move(calculatePosition(m_view, m_view->visualRect(m_index)));
    m_toolTip->show();
}

QPoint ItemViewToolTipDelegate::calculatePosition(QAbstractItemView *view, const QRect &cellRect) const
{
    if (!view)
        return {};
    const QPoint origin = view->mapToGlobal(cellRect.topLeft());
    int x = origin.x();
    // The tip's 12 px bottom margin puts the visible box 2 px above the cell's top.
    int y = m_toolTip ? origin.y() - m_toolTip->height() + 10 : origin.y() + 10;
    // The cell rectangle is relative to the viewport, which starts after the headers, but it was
    // mapped from the view's corner. With a cell mapped to global y 200, a 50 px tip and a 25 px
    // header, y is 200 - 50 + 10 + 25 = 185.
    if (m_type == ItemViewToolTipType::Table) {
        if (auto *table = qobject_cast<QTableView *>(view)) {
            QHeaderView *vertical = table->verticalHeader();
            if (vertical && vertical->isVisible())
                x += vertical->width();
            QHeaderView *horizontal = table->horizontalHeader();
            if (horizontal && horizontal->isVisible())
                y += horizontal->height();
        }
    }
    const QRect available = Private::toolTipScreenArea(origin);
    if (available.isNull() || !m_toolTip)
        return {x, y};
    x = qMax(available.left(), qMin(x, available.right() - m_toolTip->width() - 4));
    y = qMax(available.top(), qMin(y, available.bottom() - m_toolTip->height() - 4));
    return {x, y};
}

} // namespace LumoraQt
