/*
 * Paints buttons whose colours express a status, along with neutral round buttons and link
 * buttons. For the filled, outlined and text kinds, paintEvent hands the button and its status to
 * a template that picks colours from theme, enabled, hover and pressed state and then calls the
 * shared content painters, which place icon and text. setSeverity is translated to a status and
 * ends in setStatus, which stores it and polishes the widget again. Widget colours are worked out
 * during each paint, so a repaint is enough after a theme change. Link buttons test their URL
 * against a scheme list when clicked.
 */
#include "kit/button/status_button.h"

#include "kit/button/button_p.h"
#include "kit/color.h"
#include "kit/label/label.h"
#include "kit/style_sheet.h"

#include <QDesktopServices>
#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QStyle>

namespace LumoraQt {

namespace {

// Asks the theme manager on each call and caches nothing, so callers see a theme switch at their
// next paint.
bool statusDark()
{
    return ThemeManager::instance()->effectiveTheme() == Theme::Dark;
}

// Turns a value outside the enumeration, such as one cast from an integer, into Information. A new
// enumerator needs a case here as well, or it is shown as Information.
ButtonStatus statusChecked(ButtonStatus status)
{
    switch (status) {
    case ButtonStatus::Information:
    case ButtonStatus::Success:
    case ButtonStatus::Attention:
    case ButtonStatus::Warning:
    case ButtonStatus::Error:
        return status;
    }
    return ButtonStatus::Information;
}

QColor statusInk()
{
    return statusDark() ? QColor(255, 255, 255) : QColor(0, 0, 0);
}

// Takes the alpha as a fraction, while statusWithAlpha below takes 0 to 255: 0.43 here is about
// 110 there. Both replace the alpha instead of scaling it, and both work on a copy.
QColor statusWithAlphaF(QColor color, qreal alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

QColor statusWithAlpha(QColor color, int alpha)
{
    color.setAlpha(alpha);
    return color;
}

// The opaque colour of content on no fill: the status colour, Information in the ink.
QColor statusContentBase(ButtonStatus status)
{
    return statusChecked(status) == ButtonStatus::Information ? statusInk() : statusColor(status);
}

// The colour of the kit icons that status buttons draw through their drawIcon.
QColor statusDrawIconColor(const QColor &base, const QAbstractButton *button, bool pressed)
{
    // Disabled wins over pressed. The factors match those in statusIconColor, so an icon drawn
    // through drawIcon is dimmed like one painted by paintEvent.
    if (!button->isEnabled())
        return statusWithAlphaF(base, 0.43);
    return pressed ? statusWithAlphaF(base, 0.63) : base;
}

void statusRoundedRect(QPainter &painter, const QWidget *widget, const QColor &border, const QColor &background,
                       qreal radius)
{
    painter.setPen(QPen(border, 1));
    painter.setBrush(background);
    // The one pixel pen is centred on the widget's edge, so its outer half falls outside and is
    // clipped.
    painter.drawRoundedRect(QRectF(0, 0, widget->width(), widget->height()), radius, radius);
}

QIcon::Mode statusMode(const QWidget *widget)
{
    return widget->isEnabled() ? QIcon::Normal : QIcon::Disabled;
}

// The outlined look, shared by the push and tool twins.
struct OutlinedLook {
    QColor border;
    QColor background;
    // Used for both text and icon.
    QColor content;
};

OutlinedLook outlinedLook(const QAbstractButton *button, ButtonStatus status, bool hover)
{
    const bool enabled = button->isEnabled();
    const bool down = button->isDown();
    const bool dark = statusDark();
    // Information would otherwise give the plain ink as accent, and a checked button would hardly
    // differ from an unchecked one; it borrows the Attention colour instead.
    const ButtonStatus shown = status == ButtonStatus::Information ? ButtonStatus::Attention : status;
    const QColor accent = Private::statusIconColor(shown, false, enabled, down);
    OutlinedLook look;
    look.background = Qt::transparent;
    // Checked is tested before hover, so a checked button keeps its tint under the mouse. A
    // disabled one stays transparent in either case. The tint replaces the alpha that accent may
    // carry from the pressed state.
    if (enabled && button->isChecked())
        look.background = statusWithAlpha(accent, dark ? 34 : 22);
    else if (enabled && hover)
        look.background = Private::neutralButtonBackground(true, true, down);
    look.border = button->isChecked() ? accent : Private::neutralButtonBorder(enabled, down);
    look.content = button->isChecked() ? accent : statusInk();
    // Overwrites whatever alpha the colours had, so checked and unchecked buttons are equally
    // faint when disabled: a checked accent arrives with 0.43 and leaves with 0.36.
    if (!enabled) {
        look.border.setAlphaF(0.36f);
        look.content.setAlphaF(0.36f);
    }
    return look;
}

// The push and tool twins differ only in their content: icon and text, or the icon alone. Both
// take the kit's own icon, never QAbstractButton's (which the kit leaves empty).
void statusPaintContent(QPainter &painter, PushButton *button, const QColor &text, const QColor &icon)
{
    // The templates below pick this overload or the next from the static type of the button, which
    // is what lets one template serve both twins.
    Private::paintPushButtonContent(&painter, button, button->icon(), text, icon);
}

void statusPaintContent(QPainter &painter, ToolButton *button, const QColor &color, const QColor &)
{
    // Only the icon colour counts here; the last argument exists to keep the two signatures alike.
    if (!button->icon().isNull())
        Private::paintToolButtonContent(&painter, button, button->icon(), color);
}

// The drawIcon of the status twins: the opaque base dimmed while disabled or pressed.
template <class Button>
void statusDrawIcon(Button *button, QPainter *painter, const QRectF &rect, const QColor &base, bool followChecked)
{
    // Reads isPressed(), whereas the paint templates read isDown(). With followChecked false the
    // icon is drawn in its Off state even on a checked button.
    Private::paintTintedIcon(painter, button->icon(), rect, statusDrawIconColor(base, button, button->isPressed()),
                             statusMode(button), followChecked && button->isChecked() ? QIcon::On : QIcon::Off);
}

template <class Button>
void statusPaintFilled(Button *button, ButtonStatus status)
{
    QPainter painter(button);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const bool enabled = button->isEnabled();
    // Hover and press change the fill, and the content on top is black or white by theme. The fill
    // is also used for the border, so no outline shows.
    const QColor fill = Private::stateAdjustedColor(statusColor(status), enabled, button->underMouse(), button->isDown());
    statusRoundedRect(painter, button, fill, fill, 5);
    const QColor content = Private::statusIconColor(status, true, enabled, button->isDown());
    statusPaintContent(painter, button, content, content);
}

// The radius comes from the caller, because the push twin rounds by its height and the tool twin
// by its shorter side.
template <class Button>
void statusPaintOutlined(Button *button, ButtonStatus status, qreal radius)
{
    QPainter painter(button);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const OutlinedLook look = outlinedLook(button, status, button->underMouse());
    statusRoundedRect(painter, button, look.border, look.background, radius);
    statusPaintContent(painter, button, look.content, look.content);
}

// The status colours only the text and icon; the background is neutral and appears on hover.
template <class Button>
void statusPaintText(Button *button, ButtonStatus status)
{
    QPainter painter(button);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    Private::paintTextButtonBackground(&painter, button);
    const QColor content = Private::statusIconColor(status, false, button->isEnabled(), button->isDown());
    statusPaintContent(painter, button, content, content);
}

} // namespace

QColor statusColor(ButtonStatus status)
{
    const bool dark = statusDark();
    // Success, Warning and Error come from the kit's system colours, Attention and Information
    // from literals here. Since statusChecked has run, the return after the switch is reached for
    // Information alone.
    switch (statusChecked(status)) {
    case ButtonStatus::Success:
        return color(LumoraSystemColor::SuccessForeground, Theme::Auto);
    case ButtonStatus::Attention:
        return QColor(dark ? QStringLiteral("#00d7ff") : QStringLiteral("#00a2b7"));
    case ButtonStatus::Warning:
        return color(LumoraSystemColor::CautionForeground, Theme::Auto);
    case ButtonStatus::Error:
        return color(LumoraSystemColor::CriticalForeground, Theme::Auto);
    case ButtonStatus::Information:
        break;
    }
    return dark ? QColor(138, 138, 138) : QColor(128, 128, 128);
}

// The word becomes the value of the widget's severity property, so a style rule that selects on
// that property depends on its exact spelling.
QString statusWord(ButtonStatus status)
{
    switch (statusChecked(status)) {
    case ButtonStatus::Success: return QStringLiteral("success");
    case ButtonStatus::Attention: return QStringLiteral("attention");
    case ButtonStatus::Warning: return QStringLiteral("warning");
    case ButtonStatus::Error: return QStringLiteral("error");
    case ButtonStatus::Information: break;
    }
    return QStringLiteral("information");
}

// Attention has no severity of its own and falls to Information. The round trip is therefore
// lossy: Attention becomes Information and comes back as ButtonStatus::Information.
InfoBarSeverity severityForStatus(ButtonStatus status)
{
    switch (status) {
    case ButtonStatus::Success: return InfoBarSeverity::Success;
    case ButtonStatus::Warning: return InfoBarSeverity::Warning;
    case ButtonStatus::Error: return InfoBarSeverity::Error;
    default: return InfoBarSeverity::Information;
    }
}

// Never yields Attention, so that status can be chosen through setStatus but not through
// setSeverity.
ButtonStatus statusForSeverity(InfoBarSeverity severity)
{
    switch (severity) {
    case InfoBarSeverity::Success: return ButtonStatus::Success;
    case InfoBarSeverity::Warning: return ButtonStatus::Warning;
    case InfoBarSeverity::Error: return ButtonStatus::Error;
    default: return ButtonStatus::Information;
    }
}

namespace Private {

QColor statusIconColor(ButtonStatus status, bool onFilled, bool enabled, bool pressed)
{
    const bool dark = statusDark();
    QColor color;
    // On a filled button the status is ignored: the content has to contrast with the fill, so it
    // is black in the dark theme and white in the light one.
    if (onFilled)
        color = dark ? QColor(0, 0, 0) : QColor(255, 255, 255);
    else if (statusChecked(status) == ButtonStatus::Information)
        color = statusInk();
    else
        color = statusColor(status);
    // The alpha is set on an opaque colour, 0.43 giving about 110 of 255 and 0.63 about 161.
    // Disabled is tested first, so a button disabled while held down looks disabled.
    if (!enabled)
        color.setAlphaF(0.43f);
    else if (pressed)
        color.setAlphaF(0.63f);
    return color;
}

QColor stateAdjustedColor(const QColor &color, bool enabled, bool hover, bool pressed)
{
    // Disabled drops the passed colour for a theme grey, so all statuses look alike. Pressed comes
    // before hover because a held button is normally under the mouse too.
    if (!enabled)
        return statusDark() ? QColor(52, 52, 52) : QColor(205, 205, 205);
    if (pressed)
        return derivedThemeColor(color, -28, 0);
    if (hover)
        return derivedThemeColor(color, 16, 0);
    return color;
}

// These are thin translucent layers over whatever lies behind the button; hover in the dark theme
// is white at 21 of 255, about 8 percent. The tests run from disabled through pressed to hover,
// and the first match wins.
QColor neutralButtonBackground(bool enabled, bool hover, bool pressed)
{
    const bool dark = statusDark();
    if (!enabled)
        return dark ? QColor(255, 255, 255, 11) : QColor(249, 249, 249, 75);
    if (pressed)
        return dark ? QColor(255, 255, 255, 8) : QColor(249, 249, 249, 77);
    if (hover)
        return dark ? QColor(255, 255, 255, 21) : QColor(249, 249, 249, 128);
    return dark ? QColor(255, 255, 255, 15) : QColor(255, 255, 255, 179);
}

// Takes no hover argument: hovering changes the background only.
QColor neutralButtonBorder(bool enabled, bool pressed)
{
    const bool dark = statusDark();
    if (!enabled)
        return dark ? QColor(255, 255, 255, 13) : QColor(0, 0, 0, 15);
    if (pressed)
        return dark ? QColor(255, 255, 255, 13) : QColor(0, 0, 0, 18);
    return dark ? QColor(255, 255, 255, 14) : QColor(0, 0, 0, 19);
}

void paintTextButtonBackground(QPainter *painter, QWidget *widget)
{
    painter->setPen(Qt::NoPen);
    // Pressing does not alter this background; callers show it by dimming the content.
    if (widget->isEnabled() && widget->underMouse())
        painter->setBrush(statusDark() ? QColor(255, 255, 255, 21) : QColor(0, 0, 0, 10));
    else
        painter->setBrush(Qt::transparent);
    painter->drawRoundedRect(QRectF(0, 0, widget->width(), widget->height()), 5, 5);
}

void paintToolButtonContent(QPainter *painter, QAbstractButton *button, const QIcon &icon, const QColor &color)
{
    QSize size = button->iconSize();
    // A negative side means no usable icon size, and 16 by 16 is taken. A size of zero is kept and
    // leaves nothing to draw.
    if (size.width() < 0 || size.height() < 0)
        size = QSize(16, 16);
    // Multiplying by 0.5 keeps half pixels: a 16 px icon in a button 33 px wide starts at 8.5.
    const QRectF rect((button->width() - size.width()) * 0.5, (button->height() - size.height()) * 0.5, size.width(),
                      size.height());
    paintTintedIcon(painter, icon, rect, color, statusMode(button), button->isChecked() ? QIcon::On : QIcon::Off);
}

// Centres icon and text as one group inside 12 px of padding on each side and elides the text when
// the group does not fit. The order is: measure the group, find its start, place the icon, then
// give the text what remains. Changing the padding means changing each 12 and 24 below together.
void paintPushButtonContent(QPainter *painter, QAbstractButton *button, const QIcon &icon, const QColor &textColor,
                            const QColor &iconColor)
{
    const int width = button->width();
    const int height = button->height();
    // Clamped because a button narrower than 24 px would give a negative width: 20 px would yield
    // -4.
    const QRect padded(12, 0, std::max(0, width - 24), height);
    const QFontMetrics metrics = painter->fontMetrics();
    const QString text = button->text();
    if (icon.isNull()) {
        painter->setPen(textColor);
        painter->drawText(padded, Qt::AlignCenter, metrics.elidedText(text, Qt::ElideRight, padded.width()));
        return;
    }
    QSize size = button->iconSize();
    if (size.width() < 0 || size.height() < 0)
        size = QSize(16, 16);
    // Without text there is no gap, so a lone icon is centred exactly and not 4 px to the left.
    const int gap = text.isEmpty() ? 0 : 8;
    const int textWidth = text.isEmpty() ? 0 : metrics.horizontalAdvance(text);
    int contentWidth = textWidth + gap + size.width();
    const int available = width - 24;
    int start = 12;
    // In a button 120 px wide, a 16 px icon and 50 px of text make 74 of the 96 available, so the
    // group starts at 12 + 11 = 23. In one 80 px wide only 56 are available; the group is cut to
    // 56 and starts at the padding.
    if (contentWidth > available)
        contentWidth = available;
    else
        start = 12 + (available - contentWidth) / 2;
    const bool rightToLeft = button->layoutDirection() == Qt::RightToLeft;
    // Right to left puts the icon at the far end of the group: in the 120 px example at 23 + 74 -
    // 16 = 81, with the text in the 50 px from 23.
    const int iconX = rightToLeft && !text.isEmpty() ? start + contentWidth - size.width() : start;
    const QRectF iconRect(iconX, (height - size.height()) / 2, size.width(), size.height());
    paintTintedIcon(painter, icon, iconRect, iconColor, statusMode(button), button->isChecked() ? QIcon::On : QIcon::Off);
    QRect textRect;
    if (rightToLeft)
        textRect = QRect(start, 0, std::max(0, contentWidth - size.width() - gap), height);
    else {
        const int left = start + size.width() + gap;
        // QRect::right() is the last pixel inside, hence the + 1. In the 80 px example padded ends
        // at 67 and the text starts at 36, leaving 32 px. When the group fits, the rectangle runs
        // on to the padding, so the text has room to spare.
        textRect = QRect(left, 0, std::max(0, padded.right() + 1 - left), height);
    }
    painter->setPen(textColor);
    painter->drawText(textRect, (rightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter,
                      metrics.elidedText(text, Qt::ElideRight, textRect.width()));
}

void polishStatusWidget(QWidget *widget, ButtonStatus status)
{
    // The property is set before the repolish because Qt does not re-evaluate style sheet property
    // selectors when a dynamic property changes; unpolish followed by polish makes it do so.
    widget->setProperty("severity", statusWord(status));
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

} // namespace Private

// --- Filled ---

FilledPushButton::FilledPushButton(QWidget *parent)
    : PrimaryPushButton(parent)
{
    initLumoraButton(QStringLiteral("FilledPushButton"));
    // Comes after initLumoraButton, since setStatus ends by polishing the widget and should find
    // the role in place.
    setStatus(ButtonStatus::Information);
}

FilledPushButton::FilledPushButton(const QString &text, QWidget *parent)
    : PrimaryPushButton(text, parent)
{
    initLumoraButton(QStringLiteral("FilledPushButton"));
    setStatus(ButtonStatus::Information);
}

FilledPushButton::FilledPushButton(const QIcon &icon, const QString &text, QWidget *parent)
    : PrimaryPushButton(icon, text, parent)
{
    initLumoraButton(QStringLiteral("FilledPushButton"));
    setStatus(ButtonStatus::Information);
}

void FilledPushButton::setSeverity(InfoBarSeverity severity)
{
    setStatus(statusForSeverity(severity));
}

void FilledPushButton::setStatus(ButtonStatus status)
{
    // Stored as given, even when outside the enumeration; statusWord and statusColor normalize it
    // when they read it.
    m_status = status;
    Private::polishStatusWidget(this, status);
}

void FilledPushButton::drawIcon(QPainter *painter, const QRectF &rect)
{
    // paintEvent does not come through here but colours the icon by way of statusIconColor. The
    // black and white pair has to stay the same in both places.
    statusDrawIcon(this, painter, rect, statusDark() ? QColor(0, 0, 0) : QColor(255, 255, 255), false);
}

void FilledPushButton::paintEvent(QPaintEvent *)
{
    statusPaintFilled(this, m_status);
}

FilledToolButton::FilledToolButton(QWidget *parent)
    : PrimaryToolButton(parent)
{
    initLumoraToolButton(QStringLiteral("FilledToolButton"));
    setStatus(ButtonStatus::Information);
}

FilledToolButton::FilledToolButton(const QIcon &icon, QWidget *parent)
    : PrimaryToolButton(icon, parent)
{
    initLumoraToolButton(QStringLiteral("FilledToolButton"));
    setStatus(ButtonStatus::Information);
}

// Becomes a QIcon and joins the icon constructor, so role and status are set in one place.
FilledToolButton::FilledToolButton(const QString &iconPath, QWidget *parent)
    : FilledToolButton(QIcon(iconPath), parent)
{
}

void FilledToolButton::setSeverity(InfoBarSeverity severity)
{
    setStatus(statusForSeverity(severity));
}

void FilledToolButton::setStatus(ButtonStatus status)
{
    m_status = status;
    Private::polishStatusWidget(this, status);
}

void FilledToolButton::drawIcon(QPainter *painter, const QRectF &rect)
{
    statusDrawIcon(this, painter, rect, statusDark() ? QColor(0, 0, 0) : QColor(255, 255, 255), false);
}

void FilledToolButton::paintEvent(QPaintEvent *)
{
    statusPaintFilled(this, m_status);
}

// --- Outlined ---

OutlinedPushButton::OutlinedPushButton(QWidget *parent)
    : PushButton(QStringLiteral("OutlinedPushButton"), QString(), parent)
{
    // Checkable because the accent border, tint and content colour appear in the checked state
    // only.
    setCheckable(true);
    setStatus(ButtonStatus::Attention);
}

OutlinedPushButton::OutlinedPushButton(const QString &text, QWidget *parent)
    : PushButton(QStringLiteral("OutlinedPushButton"), text, parent)
{
    setCheckable(true);
    setStatus(ButtonStatus::Attention);
}

OutlinedPushButton::OutlinedPushButton(const QIcon &icon, const QString &text, QWidget *parent)
    : PushButton(icon, text, parent)
{
    setCheckable(true);
    // The icon constructor of PushButton is given no role name, unlike the name and text one used
    // above, so the role is set here.
    initLumoraButton(QStringLiteral("OutlinedPushButton"));
    setStatus(ButtonStatus::Attention);
}

void OutlinedPushButton::setSeverity(InfoBarSeverity severity)
{
    setStatus(statusForSeverity(severity));
}

void OutlinedPushButton::setStatus(ButtonStatus status)
{
    m_status = status;
    Private::polishStatusWidget(this, status);
}

void OutlinedPushButton::drawIcon(QPainter *painter, const QRectF &rect)
{
    // Passes true so that a checked button uses the icon's On state. The other status buttons pass
    // false.
    statusDrawIcon(this, painter, rect, statusContentBase(m_status), true);
}

void OutlinedPushButton::paintEvent(QPaintEvent *)
{
    // Half the height gives fully round ends: 16 for a button 32 px high.
    statusPaintOutlined(this, m_status, height() / 2.0);
}

OutlinedToolButton::OutlinedToolButton(QWidget *parent)
    : ToolButton(parent)
{
    setCheckable(true);
    initLumoraToolButton(QStringLiteral("OutlinedToolButton"));
    setStatus(ButtonStatus::Attention);
}

OutlinedToolButton::OutlinedToolButton(const QIcon &icon, QWidget *parent)
    : ToolButton(icon, parent)
{
    setCheckable(true);
    initLumoraToolButton(QStringLiteral("OutlinedToolButton"));
    setStatus(ButtonStatus::Attention);
}

OutlinedToolButton::OutlinedToolButton(const QString &iconPath, QWidget *parent)
    : OutlinedToolButton(QIcon(iconPath), parent)
{
}

void OutlinedToolButton::setSeverity(InfoBarSeverity severity)
{
    setStatus(statusForSeverity(severity));
}

void OutlinedToolButton::setStatus(ButtonStatus status)
{
    m_status = status;
    Private::polishStatusWidget(this, status);
}

void OutlinedToolButton::drawIcon(QPainter *painter, const QRectF &rect)
{
    statusDrawIcon(this, painter, rect, statusContentBase(m_status), true);
}

void OutlinedToolButton::paintEvent(QPaintEvent *)
{
    // Uses the shorter side, so the radius never exceeds half of either side: 40 by 32 gives 16,
    // and a square button becomes a circle.
    statusPaintOutlined(this, m_status, std::min(width(), height()) / 2.0);
}

// --- Text ---

TextPushButton::TextPushButton(QWidget *parent)
    : PushButton(parent)
{
    initLumoraButton(QStringLiteral("TextPushButton"));
    // Information makes the default text and icon plain ink, because statusIconColor replaces the
    // grey of statusColor when there is no fill.
    setStatus(ButtonStatus::Information);
}

TextPushButton::TextPushButton(const QString &text, QWidget *parent)
    : PushButton(text, parent)
{
    initLumoraButton(QStringLiteral("TextPushButton"));
    setStatus(ButtonStatus::Information);
}

TextPushButton::TextPushButton(const QIcon &icon, const QString &text, QWidget *parent)
    : PushButton(icon, text, parent)
{
    initLumoraButton(QStringLiteral("TextPushButton"));
    setStatus(ButtonStatus::Information);
}

void TextPushButton::setSeverity(InfoBarSeverity severity)
{
    setStatus(statusForSeverity(severity));
}

void TextPushButton::setStatus(ButtonStatus status)
{
    m_status = status;
    Private::polishStatusWidget(this, status);
}

void TextPushButton::drawIcon(QPainter *painter, const QRectF &rect)
{
    // The opaque base goes in and statusDrawIcon applies the dimming. Passing a colour from
    // statusIconColor would also work only by chance, since the dimming overwrites an alpha and
    // does not multiply it.
    statusDrawIcon(this, painter, rect, statusContentBase(m_status), false);
}

void TextPushButton::paintEvent(QPaintEvent *)
{
    statusPaintText(this, m_status);
}

TextToolButton::TextToolButton(QWidget *parent)
    : ToolButton(parent)
{
    initLumoraToolButton(QStringLiteral("TextToolButton"));
    setStatus(ButtonStatus::Information);
}

TextToolButton::TextToolButton(const QIcon &icon, QWidget *parent)
    : ToolButton(icon, parent)
{
    initLumoraToolButton(QStringLiteral("TextToolButton"));
    setStatus(ButtonStatus::Information);
}

TextToolButton::TextToolButton(const QString &iconPath, QWidget *parent)
    : TextToolButton(QIcon(iconPath), parent)
{
}

void TextToolButton::setSeverity(InfoBarSeverity severity)
{
    setStatus(statusForSeverity(severity));
}

void TextToolButton::setStatus(ButtonStatus status)
{
    m_status = status;
    Private::polishStatusWidget(this, status);
}

void TextToolButton::drawIcon(QPainter *painter, const QRectF &rect)
{
    statusDrawIcon(this, painter, rect, statusContentBase(m_status), false);
}

void TextToolButton::paintEvent(QPaintEvent *)
{
    statusPaintText(this, m_status);
}

// --- Lumina ---

LuminaPushButton::LuminaPushButton(QWidget *parent)
    : FilledPushButton(parent)
{
    initLumoraButton(QStringLiteral("LuminaPushButton"));
    // The FilledPushButton constructor has already called setStatus, but during base construction
    // that cannot reach the version in this class, so the glow is created here.
    updateGlow();
}

LuminaPushButton::LuminaPushButton(const QString &text, QWidget *parent)
    : FilledPushButton(text, parent)
{
    initLumoraButton(QStringLiteral("LuminaPushButton"));
    updateGlow();
}

LuminaPushButton::LuminaPushButton(const QIcon &icon, const QString &text, QWidget *parent)
    : FilledPushButton(icon, text, parent)
{
    initLumoraButton(QStringLiteral("LuminaPushButton"));
    updateGlow();
}

void LuminaPushButton::setSeverity(InfoBarSeverity severity)
{
    FilledPushButton::setSeverity(severity);
}

void LuminaPushButton::setStatus(ButtonStatus status)
{
    FilledPushButton::setStatus(status);
    // After the base call, because updateGlow reads status(), which must already return the new
    // value.
    updateGlow();
}

void LuminaPushButton::updateGlow()
{
    // The cast gives null both when there is no effect and when there is one of another type; in
    // the second case setGraphicsEffect deletes the old effect. An existing shadow is only
    // recoloured, keeping its blur and offset.
    auto *glow = qobject_cast<QGraphicsDropShadowEffect *>(graphicsEffect());
    if (!glow) {
        glow = new QGraphicsDropShadowEffect(this);
        glow->setBlurRadius(20);
        glow->setOffset(0, 0);
        setGraphicsEffect(glow);
    }
    // This colour is stored in the effect and not worked out per paint like the others; it changes
    // when this method runs.
    glow->setColor(statusWithAlpha(statusColor(status()), 120));
}

// Paints itself without statusPaintFilled: the status appears as a faint tint, a border and the
// icon colour, while the text stays in ink.
void LuminaPushButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const bool dark = statusDark();
    const bool enabled = isEnabled();
    const bool down = isDown();
    const QColor base = statusColor(status());
    QColor background;
    QColor border;
    if (statusChecked(status()) != ButtonStatus::Information) {
        background = statusWithAlpha(base, dark ? 28 : 14);
        if (underMouse())
            background.setAlpha(dark ? 36 : 22);
        // Written after the hover value so that pressed wins: in the dark theme the alpha goes
        // from 28 to 36 on hover and down to 22 while held.
        if (down)
            background.setAlpha(dark ? 22 : 10);
        border = statusWithAlpha(base, dark ? 96 : 80);
    } else {
        // Information has no tint and takes the neutral background and border, leaving its grey to
        // the icon.
        background = Private::neutralButtonBackground(enabled, underMouse(), down);
        border = Private::neutralButtonBorder(enabled, down);
    }
    QColor text = statusInk();
    QColor iconColor = base;
    // These alphas replace earlier ones, so a disabled border ends at 0.24 whether it came from
    // the status or the neutral branch.
    if (!enabled) {
        text.setAlphaF(0.36f);
        iconColor.setAlphaF(0.43f);
        border.setAlphaF(0.24f);
    } else if (down) {
        text.setAlphaF(0.63f);
        iconColor.setAlphaF(0.63f);
    }
    statusRoundedRect(painter, this, border, background, 7);
    Private::paintPushButtonContent(&painter, this, icon(), text, iconColor);
}

// --- Round ---

namespace {

// Disabled content uses 0.36, fainter than the 0.43 of statusIconColor; pressed is the same 0.63.
QColor roundContentColor(const QAbstractButton *button)
{
    QColor color = statusInk();
    if (!button->isEnabled())
        color.setAlphaF(0.36f);
    else if (button->isDown())
        color.setAlphaF(0.63f);
    return color;
}

// Takes no status: the round buttons use neutral colours throughout and call only the role setup
// in their constructors.
template <class Button>
void statusPaintRound(Button *button)
{
    QPainter painter(button);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const bool enabled = button->isEnabled();
    statusRoundedRect(painter, button, Private::neutralButtonBorder(enabled, button->isDown()),
                      Private::neutralButtonBackground(enabled, button->underMouse(), button->isDown()),
                      button->height() / 2.0);
    const QColor content = roundContentColor(button);
    statusPaintContent(painter, button, content, content);
}

} // namespace

RoundPushButton::RoundPushButton(QWidget *parent)
    : PushButton(parent)
{
    initLumoraButton(QStringLiteral("RoundPushButton"));
}

RoundPushButton::RoundPushButton(const QString &text, QWidget *parent)
    : PushButton(text, parent)
{
    initLumoraButton(QStringLiteral("RoundPushButton"));
}

RoundPushButton::RoundPushButton(const QIcon &icon, const QString &text, QWidget *parent)
    : PushButton(icon, text, parent)
{
    initLumoraButton(QStringLiteral("RoundPushButton"));
}

void RoundPushButton::paintEvent(QPaintEvent *)
{
    statusPaintRound(this);
}

RoundToolButton::RoundToolButton(QWidget *parent)
    : ToolButton(parent)
{
    initLumoraToolButton(QStringLiteral("RoundToolButton"));
}

RoundToolButton::RoundToolButton(const QIcon &icon, QWidget *parent)
    : ToolButton(icon, parent)
{
    initLumoraToolButton(QStringLiteral("RoundToolButton"));
}

RoundToolButton::RoundToolButton(const QString &iconPath, QWidget *parent)
    : RoundToolButton(QIcon(iconPath), parent)
{
}

void RoundToolButton::paintEvent(QPaintEvent *)
{
    statusPaintRound(this);
}

// --- Hyperlink ---

HyperlinkButton::HyperlinkButton(QWidget *parent)
    : PushButton(parent)
    , m_allowedSchemes(defaultLinkUrlSchemes())
{
    setCursor(Qt::PointingHandCursor);
    setFlat(true);
    initLumoraButton(QStringLiteral("HyperlinkButton"));
    // Listening to clicked, and not to the mouse, means that keyboard activation opens the link
    // too.
    connect(this, &QAbstractButton::clicked, this, &HyperlinkButton::onLinkClicked);
}

// Delegates to the parent-only constructor, so the connection and the default schemes are set up
// once; a second connection would open the link twice per click.
HyperlinkButton::HyperlinkButton(const QString &url, const QString &text, QWidget *parent)
    : HyperlinkButton(parent)
{
    setText(text);
    setUrl(url);
}

HyperlinkButton::HyperlinkButton(const QIcon &icon, const QString &url, const QString &text, QWidget *parent)
    : HyperlinkButton(parent)
{
    setIcon(icon);
    setText(text);
    setUrl(url);
}

void HyperlinkButton::setAllowedUrlSchemes(const QStringList &schemes)
{
    // Replaces the whole list instead of adding to it. The current URL is left alone and is
    // measured against the new list at the next click.
    m_allowedSchemes = normalizedLinkUrlSchemes(schemes);
}

void HyperlinkButton::setUrl(const QString &url)
{
    // Tolerant mode repairs common slips, such as encoding a space as %20. No scheme is tested
    // here, so a URL that will not open is still stored.
    m_url = QUrl(url, QUrl::TolerantMode);
}

void HyperlinkButton::setIcon(const QIcon &icon)
{
    PushButton::setIcon(icon);
}

void HyperlinkButton::drawIcon(QPainter *painter, const QRectF &rect)
{
    statusDrawIcon(this, painter, rect, themeColor(), false);
}

void HyperlinkButton::onLinkClicked()
{
    // Tested at click time, so setUrl and setAllowedUrlSchemes may be called in either order. A
    // refused URL opens nothing and gives no notice, while other receivers of clicked still run.
    if (isLinkUrlAllowed(m_url, m_allowedSchemes))
        QDesktopServices::openUrl(m_url);
}

HyperlinkToolButton::HyperlinkToolButton(QWidget *parent)
    : ToolButton(parent)
    , m_allowedSchemes(defaultLinkUrlSchemes())
{
    initLumoraToolButton(QStringLiteral("HyperlinkToolButton"));
    // The other constructors chain through this one, which keeps it the single connection.
    connect(this, &QAbstractButton::clicked, this, &HyperlinkToolButton::onLinkClicked);
}

HyperlinkToolButton::HyperlinkToolButton(const QIcon &icon, const QString &url, QWidget *parent)
    : HyperlinkToolButton(parent)
{
    setIcon(icon);
    setUrl(url);
}

HyperlinkToolButton::HyperlinkToolButton(const QString &iconPath, const QString &url, QWidget *parent)
    : HyperlinkToolButton(QIcon(iconPath), url, parent)
{
}

void HyperlinkToolButton::setAllowedUrlSchemes(const QStringList &schemes)
{
    m_allowedSchemes = normalizedLinkUrlSchemes(schemes);
}

void HyperlinkToolButton::setUrl(const QString &url)
{
    m_url = QUrl(url, QUrl::TolerantMode);
}

void HyperlinkToolButton::drawIcon(QPainter *painter, const QRectF &rect)
{
    statusDrawIcon(this, painter, rect, themeColor(), false);
}

void HyperlinkToolButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    Private::paintTextButtonBackground(&painter, this);
    // The theme colour stands in for a status colour and is dimmed by the same 0.43 and 0.63 rule.
    // It is read per paint, so a new accent shows at the next repaint.
    const QColor color = statusDrawIconColor(themeColor(), this, isDown());
    statusPaintContent(painter, this, color, color);
}

void HyperlinkToolButton::onLinkClicked()
{
    // Same test as in HyperlinkButton, against this button's own list; a change to one button's
    // schemes does not affect another.
    if (isLinkUrlAllowed(m_url, m_allowedSchemes))
        QDesktopServices::openUrl(m_url);
}

} // namespace LumoraQt
