/*
 * Draws the separators as plain widgets with one fixed side, leaving their length to the
 * surrounding layout. Both paint handlers ask for the line colour anew instead of storing it, so a
 * repaint is enough to pick up another theme.
 */
#include "kit/label/separator.h"

#include "kit/theme.h"

#include <QPainter>

namespace LumoraQt {

namespace Private {

QColor separatorLineColor()
{
    return ThemeManager::instance()->effectiveTheme() == Theme::Dark ? QColor(255, 255, 255, 51) : QColor(0, 0, 0, 22);
}

} // namespace Private

// No sheet styles the separators, so the role is a plain property and not registered.
HorizontalSeparator::HorizontalSeparator(QWidget *parent)
    : QWidget(parent)
{
    // Only the height is fixed; the line in paintEvent sits at y 1 of these 3 pixels, so the two
    // values belong together.
    setFixedHeight(3);
    setProperty("lqw", QStringLiteral("HorizontalSeparator"));
}

void HorizontalSeparator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Private::separatorLineColor(), 1));
    painter.drawLine(0, 1, width(), 1);
}

VerticalSeparator::VerticalSeparator(QWidget *parent)
    : QWidget(parent)
{
    setFixedWidth(3);
    setProperty("lqw", QStringLiteral("VerticalSeparator"));
}

void VerticalSeparator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Private::separatorLineColor(), 1));
    painter.drawLine(1, 0, 1, height());
}

} // namespace LumoraQt
