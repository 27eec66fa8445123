/*
 * Paints the plain containers and the separator line with QPainter. Each container is its own
 * child host whatever page is asked for, and its contentTop leaves room for the title that its
 * paintEvent draws. The paint code reads title, style and orientation anew each time, so apply has
 * nothing to store and only asks for a repaint. A title strip and the matching contentTop must
 * therefore be changed together.
 */
#include "widgets/containers/container_widgets.h"

#include "widgets/display_helpers.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPen>

namespace tmsl {

BoxContainerWidget::BoxContainerWidget(const WidgetMeta &meta, QWidget *parent) : HmiWidget(meta, parent)
{
    repaintOnThemeChange(this);
}

QWidget *BoxContainerWidget::childHost(int) const
{
    // The method is const, but a host must be able to take children, hence the cast.
    return const_cast<BoxContainerWidget *>(this);
}

int BoxContainerWidget::contentTop() const
{
    // The title strip ends at 3 + 16 = 19, which leaves 3 px above the children.
    return 22;
}

void BoxContainerWidget::apply()
{
    update();
}

void BoxContainerWidget::paintEvent(QPaintEvent *)
{
    const bool dark = isDarkTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(dark ? QColor(255, 255, 255, 40) : QColor(0, 0, 0, 36), 1.5, Qt::DashLine);
    painter.setPen(pen);
    painter.setBrush(dark ? QColor(255, 255, 255, 8) : QColor(0, 0, 0, 5));
    // The inset of 1 px keeps the 1.5 px pen, which reaches 0.75 px outwards, inside the widget.
    painter.drawRoundedRect(QRectF(1, 1, width() - 2, height() - 2), 6, 6);
    const QString title = text("title");
    if (title.isEmpty())
        return;
    QFont small = font();
    // Three points smaller than the widget's font but at least 8: 12 becomes 9, 10 becomes 8. A
    // font sized in pixels reports -1 and also gets 8.
    small.setPointSizeF(qMax(8.0, small.pointSizeF() - 3));
    painter.setFont(small);
    painter.setPen(dark ? QColor(179, 179, 179) : QColor(96, 96, 96));
    painter.drawText(QRect(8, 3, width() - 16, 16), Qt::AlignLeft | Qt::AlignVCenter, title);
}

GroupBoxWidget::GroupBoxWidget(const WidgetMeta &meta, QWidget *parent) : HmiWidget(meta, parent)
{
    repaintOnThemeChange(this);
}

QWidget *GroupBoxWidget::childHost(int) const
{
    return const_cast<GroupBoxWidget *>(this);
}

int GroupBoxWidget::contentTop() const
{
    return 28;
}

void GroupBoxWidget::apply()
{
    update();
}

void GroupBoxWidget::paintEvent(QPaintEvent *)
{
    const bool dark = isDarkTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont bold = font();
    bold.setWeight(QFont::Bold);
    painter.setFont(bold);
    const QString title = text("title");
    // A title 40 px wide gives a gap of 52 px, 6 px of air on each side. Without a title the gap
    // has no width and the edge stays whole.
    const QRect gap = title.isEmpty() ? QRect(10, 0, 0, 20)
                                      : QRect(10, 0, QFontMetrics(bold).horizontalAdvance(title) + 12, 20);
    // The frame's top edge breaks where the title sits.
    painter.setClipRegion(QRegion(rect()).subtracted(QRegion(gap)));
    painter.setPen(QPen(dark ? QColor(255, 255, 255, 45) : QColor(0, 0, 0, 40), 1.0));
    painter.setBrush(Qt::NoBrush);
    // The half pixels put the 1 px line exactly on one pixel row; the top edge at 10.5 runs
    // through the middle of the 20 px title strip.
    painter.drawRoundedRect(QRectF(0.5, 10.5, width() - 1, height() - 11), 6, 6);
    // The title lies inside the area just cut out, so it would not show while the clip is on.
    painter.setClipping(false);
    if (title.isEmpty())
        return;
    painter.setPen(dark ? QColor(Qt::white) : QColor(30, 30, 30));
    painter.drawText(gap, Qt::AlignCenter, title);
}

CardContainerWidget::CardContainerWidget(const WidgetMeta &meta, QWidget *parent) : HmiWidget(meta, parent)
{
    repaintOnThemeChange(this);
}

QWidget *CardContainerWidget::childHost(int) const
{
    return const_cast<CardContainerWidget *>(this);
}

int CardContainerWidget::contentTop() const
{
    // Without a title only a margin of 8 px remains; the title strip itself ends at 4 + 22 = 26.
    return text("title").isEmpty() ? 8 : 28;
}

void CardContainerWidget::apply()
{
    update();
}

void CardContainerWidget::paintEvent(QPaintEvent *)
{
    // Called before the painter below exists, since a widget takes only one active painter at a
    // time.
    paintCardSurface(this, text("cardStyle"));
    const QString title = text("title");
    if (title.isEmpty())
        return;
    QPainter painter(this);
    QFont bold = font();
    bold.setWeight(QFont::Bold);
    painter.setFont(bold);
    painter.setPen(isDarkTheme() ? QColor(Qt::white) : QColor(30, 30, 30));
    painter.drawText(QRect(12, 4, width() - 24, 22), Qt::AlignLeft | Qt::AlignVCenter, title);
}

SeparatorWidget::SeparatorWidget(const WidgetMeta &meta, QWidget *parent) : HmiWidget(meta, parent) {}

void SeparatorWidget::apply()
{
    update();
}

void SeparatorWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(QPen(QColor(128, 128, 128, 90), 1.0));
    const int w = width();
    const int h = height();
    // Any word other than "vertical" gives a horizontal line.
    if (text("orientation") == u"vertical")
        painter.drawLine(w / 2, 0, w / 2, h);
    else
        painter.drawLine(0, h / 2, w, h / 2);
}

} // namespace tmsl
