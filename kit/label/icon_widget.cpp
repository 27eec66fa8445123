#include "kit/label/icon_widget.h"

#include "kit/style_sheet.h"

#include <QPainter>

namespace LumoraQt {

IconWidget::IconWidget(QWidget *parent)
    : IconWidget(QIcon(), parent)
{
}

IconWidget::IconWidget(const QIcon &icon, QWidget *parent)
    : QWidget(parent)
    , m_icon(icon)
{
    setAttribute(Qt::WA_StyledBackground);
    LumoraStyleSheet::setRole(this, QStringLiteral("IconWidget"));
}

QSize IconWidget::sizeHint() const
{
    return m_iconSize.isValid() ? m_iconSize : QWidget::sizeHint();
}

void IconWidget::setIcon(const QIcon &icon)
{
    if (icon.cacheKey() == m_icon.cacheKey())
        return;
    m_icon = icon;
    update();
    Q_EMIT iconChanged(m_icon);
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
    QRect target = rect();
    if (m_iconSize.isValid()) {
        target = QRect(QPoint(), m_iconSize);
        target.moveCenter(rect().center());
    }
    m_icon.paint(&painter, target, Qt::AlignCenter, QIcon::Normal, QIcon::Off);
}

} // namespace LumoraQt
