#include "kit/button/chip.h"

#include "kit/button/button_p.h"
#include "kit/icon.h"

#include <QMouseEvent>
#include <QPainter>

namespace LumoraQt {

namespace {

bool chipDark()
{
    return ThemeManager::instance()->effectiveTheme() == Theme::Dark;
}

bool chipIsInformation(ButtonStatus status)
{
    return statusWord(status) == QLatin1String("information");
}

} // namespace

Chip::Chip(QWidget *parent)
    : PushButton(parent)
{
    setCheckable(true);
    initLumoraButton(QStringLiteral("Chip"));
}

Chip::Chip(const QString &text, QWidget *parent)
    : PushButton(text, parent)
{
    setCheckable(true);
    initLumoraButton(QStringLiteral("Chip"));
}

Chip::Chip(const QIcon &icon, const QString &text, QWidget *parent)
    : PushButton(icon, text, parent)
{
    setCheckable(true);
    initLumoraButton(QStringLiteral("Chip"));
}

void Chip::setClosable(bool closable)
{
    if (closable == m_closable)
        return;
    m_closable = closable;
    updateGeometry();
    update();
}

void Chip::setStatus(ButtonStatus status)
{
    m_status = status;
    Private::polishStatusWidget(this, status);
}

QRect Chip::closeButtonRect() const
{
    const int side = std::clamp(height() - 18, 10, 14);
    const int x = layoutDirection() == Qt::RightToLeft ? 10 : width() - side - 12;
    return {x, (height() - side) / 2, side, side};
}

QSize Chip::sizeHint() const
{
    QSize hint = PushButton::sizeHint();
    if (m_closable)
        hint.rwidth() += 18;
    return hint;
}

void Chip::mousePressEvent(QMouseEvent *event)
{
    if (event && m_closable && closeButtonRect().contains(event->position().toPoint())) {
        m_closePressed = true;
        update();
        return;
    }
    PushButton::mousePressEvent(event);
}

void Chip::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_closePressed) {
        PushButton::mouseReleaseEvent(event);
        return;
    }
    m_closePressed = false;
    update();
    if (event && closeButtonRect().contains(event->position().toPoint())) {
        Q_EMIT closedSignal();
        hide();
    }
}

void Chip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const bool enabled = isEnabled();
    const bool hover = underMouse();
    const bool pressed = isDown() || m_closePressed;
    QColor content;
    QColor border;
    QColor background;
    if (!chipIsInformation(m_status)) {
        content = Private::statusIconColor(m_status, true, enabled, pressed);
        if (!enabled)
            content.setAlphaF(0.36f);
        background = border = Private::stateAdjustedColor(statusColor(m_status), enabled, hover, pressed);
    } else {
        content = chipDark() ? QColor(255, 255, 255) : QColor(0, 0, 0);
        if (!enabled)
            content.setAlphaF(0.36f);
        else if (pressed)
            content.setAlphaF(0.63f);
        background = Private::neutralButtonBackground(enabled, hover, pressed);
        border = Private::neutralButtonBorder(enabled, pressed);
    }
    painter.setPen(QPen(border, 1));
    painter.setBrush(background);
    painter.drawRoundedRect(QRectF(0, 0, width(), height()), 5, 5);

    QColor glyph = content;
    if (enabled)
        glyph.setAlphaF(m_closePressed ? 0.55f : 0.72f);

    QRect textRect(12, 0, std::max(0, (m_closable ? width() - 35 : width() - 13) - 12), height());
    const QIcon::Mode mode = enabled ? QIcon::Normal : QIcon::Disabled;
    if (!icon().isNull()) {
        QSize size = iconSize();
        if (size.width() < 0 || size.height() < 0)
            size = QSize(16, 16);
        Private::paintTintedIcon(&painter, icon(), QRectF(12, (height() - size.height()) / 2, size.width(), size.height()),
                                 content, mode, isChecked() ? QIcon::On : QIcon::Off);
        textRect.setLeft(size.width() + 19);
    }
    painter.setPen(content);
    const QString text = fontMetrics().elidedText(this->text(), Qt::ElideRight, std::max(0, textRect.width()));
    painter.drawText(textRect, icon().isNull() ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter, text);
    if (m_closable)
        Private::paintTintedIcon(&painter, LumoraQt::icon(LumoraIcon::Close), closeButtonRect(), glyph, mode);
}

// --- Tag ---

Tag::Tag(QWidget *parent)
    : OutlinedPushButton(parent)
{
    setCheckable(false);
    initLumoraButton(QStringLiteral("Tag"));
    OutlinedPushButton::setStatus(ButtonStatus::Information);
}

Tag::Tag(const QString &text, QWidget *parent)
    : OutlinedPushButton(text, parent)
{
    setCheckable(false);
    initLumoraButton(QStringLiteral("Tag"));
    OutlinedPushButton::setStatus(ButtonStatus::Information);
}

Tag::Tag(const QIcon &icon, const QString &text, QWidget *parent)
    : OutlinedPushButton(icon, text, parent)
{
    setCheckable(false);
    initLumoraButton(QStringLiteral("Tag"));
    OutlinedPushButton::setStatus(ButtonStatus::Information);
}

void Tag::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const bool enabled = isEnabled();
    const bool down = isDown();
    const bool dark = chipDark();
    QColor content = Private::statusIconColor(status(), false, enabled, down);
    QColor border;
    QColor background;
    if (!chipIsInformation(status())) {
        border = content;
        background = statusColor(status());
        background.setAlpha(dark ? 38 : 24);
        if (underMouse())
            background.setAlpha(dark ? 48 : 32);
        if (down)
            background.setAlpha(dark ? 30 : 18);
    } else {
        border = Private::neutralButtonBorder(enabled, down);
        background = Private::neutralButtonBackground(enabled, underMouse(), down);
    }
    if (!enabled) {
        content.setAlphaF(0.36f);
        border.setAlphaF(0.24f);
    }
    painter.setPen(QPen(border, 1));
    painter.setBrush(background);
    painter.drawRoundedRect(QRectF(0, 0, width(), height()), 5, 5);
    Private::paintPushButtonContent(&painter, this, icon(), content, content);
}

} // namespace LumoraQt
