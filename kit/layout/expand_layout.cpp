/*
 * Stacks widgets from top to bottom at full width, taking each one's current height instead of its
 * size hint. One routine both measures and places, so the reported height and the real positions
 * agree. An event filter on each widget turns a change of its height into the same change of the
 * parent's height, and the parent's resize then brings a new placement.
 */
#include "kit/layout/expand_layout.h"

#include <QEvent>
#include <QResizeEvent>
#include <QWidget>

#include <algorithm>

namespace LumoraQt {

ExpandLayout::ExpandLayout(QWidget *parent)
    : QLayout(parent)
{
}

// Going through takeAt also removes the event filter from each widget, which may live on after the
// layout.
ExpandLayout::~ExpandLayout()
{
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

// The base call ends in addItem below, which stores the item and starts watching the widget.
void ExpandLayout::addWidget(QWidget *widget)
{
    if (!widget)
        return;
    for (QLayoutItem *item : std::as_const(m_items)) {
        if (item->widget() == widget)
            return;
    }
    // QLayout's own item keeps the widget's size hints until the widget's geometry is declared
    // changed, so a card unfolding in a long list asks only itself for them again.
    QLayout::addWidget(widget);
}

void ExpandLayout::addItem(QLayoutItem *item)
{
    if (!item)
        return;
    m_items.append(item);
    if (QWidget *widget = item->widget())
        widget->installEventFilter(this);
    invalidate();
}

QLayoutItem *ExpandLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    QLayoutItem *item = m_items.takeAt(index);
    if (QWidget *widget = item->widget())
        widget->removeEventFilter(this);
    invalidate();
    return item;
}

int ExpandLayout::count() const
{
    return int(m_items.size());
}

QLayoutItem *ExpandLayout::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

Qt::Orientations ExpandLayout::expandingDirections() const
{
    return Qt::Vertical;
}

bool ExpandLayout::hasHeightForWidth() const
{
    return true;
}

// A dry run that moves nothing. The width has no influence on the answer, because doLayout adds up
// the heights the widgets have now.
int ExpandLayout::heightForWidth(int width) const
{
    return doLayout(QRect(0, 0, width, 0), false);
}

// The largest single minimum in each direction, not the sum of the stack; the full height is what
// heightForWidth reports.
QSize ExpandLayout::minimumSize() const
{
    QSize size(-1, -1);
    for (QLayoutItem *item : m_items)
        size = size.expandedTo(item->minimumSize());
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize ExpandLayout::sizeHint() const
{
    return minimumSize();
}

void ExpandLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    doLayout(rect, true);
}

// With margins of 10, spacing 6 and widgets 50 and 70 high in a rect at y 0, the widgets go to y
// 10 and 66, and the answer is 66 + 70 + 10 = 146. Spacing is added before every shown widget but
// the first, so hidden ones leave no gap.
int ExpandLayout::doLayout(const QRect &rect, bool apply) const
{
    const QMargins margins = contentsMargins();
    int y = rect.y() + margins.top();
    const int x = rect.x() + margins.left();
    const int width = std::max(0, rect.width() - margins.left() - margins.right());
    bool first = true;
    for (QLayoutItem *item : m_items) {
        QWidget *widget = item->widget();
        // A widget not yet shown counts; only one hidden on purpose is left out.
        if (!widget || widget->isHidden())
            continue;
        if (!first)
            y += spacing();
        first = false;
        if (apply)
            widget->setGeometry(x, y, width, widget->height());
        y += widget->height();
    }
    return y + margins.bottom() - rect.y();
}

bool ExpandLayout::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Resize)
        return QLayout::eventFilter(watched, event);
    for (QLayoutItem *item : std::as_const(m_items)) {
        if (item->widget() != watched)
            continue;
        const auto *resize = static_cast<QResizeEvent *>(event);
        // A card unfolding from 70 to 190 gives 120, which the parent gains; folding gives a
        // negative number and shrinks it.
        const int growth = resize->size().height() - resize->oldSize().height();
        // A width change comes from the layout itself placing the widget, not from its content.
        if (growth != 0 && resize->size().width() == resize->oldSize().width()) {
            if (QWidget *parent = parentWidget())
                parent->resize(parent->width(), parent->height() + growth);
        }
        break;
    }
    return QLayout::eventFilter(watched, event);
}

} // namespace LumoraQt
