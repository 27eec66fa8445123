#include "kit/label/avatar_widget.h"

#include "kit/color.h"
#include "kit/config.h"
#include "kit/style_sheet.h"
#include "kit/theme.h"

#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>

namespace LumoraQt {

AvatarWidget::AvatarWidget(QWidget *parent)
    : QLabel(parent)
{
    LumoraStyleSheet::setRole(this, QStringLiteral("AvatarWidget"));
    m_radius = 0;
    setRadius(48);
}

void AvatarWidget::setRadius(int radius)
{
    radius = qMax(1, radius);
    const bool changed = radius != m_radius;
    m_radius = radius;
    setFixedSize(2 * radius, 2 * radius);
    QFont font;
    font.setFamilies(Private::resolvedFontFamilies(LumoraConfig::instance()->fontFamilies()));
    font.setPixelSize(radius);
    font.setWeight(QFont::Normal);
    setFont(font);
    update();
    if (changed)
        Q_EMIT radiusChanged(radius);
}

void AvatarWidget::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    update();
}

void AvatarWidget::setBackgroundColor(const QColor &light, const QColor &dark)
{
    m_lightBackground = light;
    m_darkBackground = dark;
    update();
}

void AvatarWidget::setImage(const QImage &image)
{
    m_image = image;
    setFixedSize(2 * m_radius, 2 * m_radius);
    update();
}

void AvatarWidget::setPixmap(const QPixmap &pixmap)
{
    setImage(pixmap.toImage());
}

bool AvatarWidget::setImagePath(const QString &path)
{
    const QUrl url(path);
    if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))
        return false;
    // The reader's allocation limit refuses absurd pictures instead of exhausting memory.
    QImageReader reader(path);
    const QImage image = reader.read();
    if (image.isNull())
        return false;
    setImage(image);
    return true;
}

void AvatarWidget::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    const QRectF disc(0, 0, 2 * m_radius, 2 * m_radius);
    QPainterPath circle;
    circle.addEllipse(disc);
    painter.setClipPath(circle);
    if (!m_image.isNull()) {
        // Fill the disc, cropping the longer side of the picture.
        const QImage scaled = m_image.scaled(disc.size().toSize() * devicePixelRatioF(), Qt::KeepAspectRatioByExpanding,
                                             Qt::SmoothTransformation);
        const QRectF source((scaled.width() - disc.width() * devicePixelRatioF()) / 2,
                            (scaled.height() - disc.height() * devicePixelRatioF()) / 2,
                            disc.width() * devicePixelRatioF(), disc.height() * devicePixelRatioF());
        painter.drawImage(disc, scaled, source);
        return;
    }
    const bool dark = ThemeManager::instance()->effectiveTheme() == Theme::Dark;
    const QColor wanted = dark ? m_darkBackground : m_lightBackground;
    painter.setPen(Qt::NoPen);
    painter.setBrush(wanted.isValid() ? wanted : themeColor());
    painter.drawEllipse(disc);
    if (m_text.isEmpty())
        return;
    painter.setPen(dark ? Qt::black : Qt::white);
    painter.setFont(font());
    painter.drawText(disc, Qt::AlignCenter, m_text.left(1).toUpper());
}

} // namespace LumoraQt
