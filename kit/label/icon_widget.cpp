/*
 * Paints one QIcon into a rectangle worked out from the widget's size and the optional icon size,
 * which is also the size hint. The setters only store a value and request a repaint; the icon is
 * drawn in paintEvent, where a kit glyph made for Theme::Auto picks up the current theme.
 */
#include "kit/label/icon_widget.h"

#include "kit/style_sheet.h"

#include <QPainter>

namespace LumoraQt {

namespace Private {

QRect iconWidgetTarget(const QSize &widgetSize, const QSize &iconSize)
{
    if (iconSize.width() < 0 || iconSize.height() < 0)
        return QRect(QPoint(0, 0), widgetSize);
    // Each side is limited on its own: a 64 x 64 icon in a 100 x 40 widget gets a 64 x 40
    // rectangle at (18, 0).
    const int w = qMin(iconSize.width(), widgetSize.width());
    const int h = qMin(iconSize.height(), widgetSize.height());
    return QRect((widgetSize.width() - w) / 2, (widgetSize.height() - h) / 2, w, h);
}

} // namespace Private

IconWidget::IconWidget(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_StyledBackground);
    LumoraStyleSheet::setRole(this, QStringLiteral("IconWidget"));
}

IconWidget::IconWidget(const QIcon &icon, QWidget *parent)
    : IconWidget(parent)
{
    setIcon(icon);
}

IconWidget::IconWidget(LumoraIcon icon, QWidget *parent)
    : IconWidget(LumoraQt::icon(icon, Theme::Auto), parent)
{
}

QSize IconWidget::sizeHint() const
{
    if (m_iconSize.width() < 0 || m_iconSize.height() < 0)
        return QWidget::sizeHint();
    return m_iconSize;
}

void IconWidget::setIcon(const QIcon &icon)
{
    // Copies of one QIcon share a key, but LumoraQt::icon builds a new engine per call, so setting
    // the same LumoraIcon again still repaints and emits.
    if (icon.cacheKey() == m_icon.cacheKey())
        return;
    m_icon = icon;
    update();
    Q_EMIT iconChanged(m_icon);
}

void IconWidget::setIcon(LumoraIcon icon)
{
    setIcon(LumoraQt::icon(icon, Theme::Auto));
}

void IconWidget::setIconSize(const QSize &size)
{
    const QSize bounded(qMax(1, size.width()), qMax(1, size.height()));
    if (bounded == m_iconSize)
        return;
    m_iconSize = bounded;
    updateGeometry();
    update();
}

void IconWidget::paintEvent(QPaintEvent *)
{
    if (m_icon.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    m_icon.paint(&painter, Private::iconWidgetTarget(size(), m_iconSize), Qt::AlignCenter, QIcon::Normal, QIcon::Off);
}

} // namespace LumoraQt
