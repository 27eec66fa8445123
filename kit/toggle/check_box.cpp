/*
 * Draws a check box and a radio button by hand while Qt's base classes keep the checked state and
 * handle clicks. The event handlers set hover, press and focus flags, pass the event on and ask
 * for a repaint. paintEvent then works out the look from those flags, the enabled state and the
 * effective theme, so indicator colours are looked up afresh on each paint. Both controls share
 * the focus frame and the rule for when it shows.
 */
#include "kit/toggle/check_box.h"

#include "kit/color.h"
#include "kit/config.h"
#include "kit/style_sheet.h"
#include "kit/theme.h"

#include <QFocusEvent>
#include <QHash>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>

namespace LumoraQt {

namespace {

bool toggleDark()
{
    return ThemeManager::instance()->effectiveTheme() == Theme::Dark;
}

// A mouse click gives another reason, so clicking a control focuses it without showing the frame.
bool toggleKeyboardFocus(Qt::FocusReason reason)
{
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
}

void paintFocusVisual(QPainter *painter, const QRectF &rect)
{
    painter->save();
    painter->setOpacity(1);
    painter->setPen(QPen(toggleDark() ? QColor(255, 255, 255) : QColor(0, 0, 0, 228), 2, Qt::SolidLine, Qt::SquareCap,
                         Qt::BevelJoin));
    painter->setBrush(Qt::NoBrush);
    // The 2 px pen is centred on the path, so moving the path in by 1 px keeps the whole stroke
    // inside the widget.
    painter->drawRoundedRect(rect.adjusted(1, 1, -1, -1), 4, 4);
    painter->restore();
}

// Loads each path once and keeps the icon until the process ends. The reference points into the
// hash, where a later insert can move entries, so use it before the next call.
const QIcon &checkMarkIcon(const QString &path)
{
    static QHash<QString, QIcon> cache;
    auto found = cache.find(path);
    if (found == cache.end())
        found = cache.insert(path, QIcon(path));
    return *found;
}

} // namespace

// --- CheckBox ---

CheckBox::CheckBox(QWidget *parent)
    : QCheckBox(parent)
{
    init();
}

CheckBox::CheckBox(const QString &text, QWidget *parent)
    : QCheckBox(parent)
{
    init();
    setText(text);
}

void CheckBox::init()
{
    QFont font;
    font.setFamilies(Private::resolvedFontFamilies(LumoraConfig::instance()->fontFamilies()));
    font.setPixelSize(14);
    font.setWeight(QFont::Normal);
    setFont(font);
    setCursor(Qt::PointingHandCursor);
    // Turns off the native macOS focus ring, which would show next to the frame drawn by
    // paintFocusVisual.
    setAttribute(Qt::WA_MacShowFocusRect, false);
    LumoraStyleSheet::setRole(this, QStringLiteral("CheckBox"));
}

void CheckBox::setLightTextColor(const QColor &color)
{
    m_lightTextColor = color;
    updateTextStyle();
}

void CheckBox::setDarkTextColor(const QColor &color)
{
    m_darkTextColor = color;
    updateTextStyle();
}

void CheckBox::setTextColor(const QColor &light, const QColor &dark)
{
    m_lightTextColor = light;
    m_darkTextColor = dark;
    updateTextStyle();
}

// Builds the light and the dark rule together, so changing one colour also passes on the other
// unchanged. HexArgb keeps the transparency: black with alpha 128 is written as "#80000000".
void CheckBox::updateTextStyle()
{
    const QString rule = QStringLiteral("QCheckBox[lqw=\"CheckBox\"]{color:%1;}");
    LumoraStyleSheet::setCustomStyleSheet(this, rule.arg(m_lightTextColor.name(QColor::HexArgb)),
                                          rule.arg(m_darkTextColor.name(QColor::HexArgb)));
    update();
}

void CheckBox::setLightCheckedColor(const QColor &color)
{
    m_lightCheckedColor = color;
    update();
}

void CheckBox::setDarkCheckedColor(const QColor &color)
{
    m_darkCheckedColor = color;
    update();
}

// An invalid colour gives that theme its accent-based colours back, since borderColor uses a
// custom colour only if it is valid.
void CheckBox::setCheckedColor(const QColor &light, const QColor &dark)
{
    m_lightCheckedColor = light;
    m_darkCheckedColor = dark;
    update();
}

QColor CheckBox::textColor() const
{
    const bool dark = toggleDark();
    QColor color = dark ? m_darkTextColor : m_lightTextColor;
    // Replaces the colour's own alpha instead of scaling it, so a half-transparent text colour
    // also ends up at about 36% when disabled.
    if (!isEnabled())
        color.setAlphaF(dark ? 0.3628f : 0.36f);
    return color;
}

CheckBox::State CheckBox::state() const
{
    // A partially checked box counts as checked here and shares its colours; only the icon tells
    // the two apart.
    const bool checked = checkState() != Qt::Unchecked;
    if (!isEnabled())
        return checked ? State::CheckedDisabled : State::Disabled;
    // Pressed is tested before hover because the pointer is normally still over the box during a
    // press.
    if (checked)
        return m_isPressed ? State::CheckedPressed : m_isHover ? State::CheckedHover : State::Checked;
    return m_isPressed ? State::Pressed : m_isHover ? State::Hover : State::Normal;
}

QRect CheckBox::indicatorRect() const
{
    // The division drops the remainder: a height of 33 puts the top at 7. The left edge at 1
    // leaves room for the outer half of the border pen.
    return {1, (height() - 18) / 2, 18, 18};
}

QRect CheckBox::textRect() const
{
    // The box ends at 19, which leaves a gap of 9 px before the text. A widget narrower than 28 px
    // gets a text width of 0, not a negative one.
    return {28, 0, std::max(width() - 28, 0), height()};
}

QString CheckBox::indicatorIconPath() const
{
    // A partially checked box in the dark theme gives the file name "PartialAccept_black.svg".
    return QStringLiteral(":/qlumorawidgets/images/check_box/%1_%2.svg")
        .arg(checkState() == Qt::PartiallyChecked ? QStringLiteral("PartialAccept") : QStringLiteral("Accept"),
             toggleDark() ? QStringLiteral("black") : QStringLiteral("white"));
}

QColor CheckBox::borderColor(State state) const
{
    const bool dark = toggleDark();
    // A valid custom colour stands for all three enabled checked states, so hovering and pressing
    // then cause no change of shade.
    const QColor custom = dark ? m_darkCheckedColor : m_lightCheckedColor;
    switch (state) {
    case State::Normal: return dark ? QColor(255, 255, 255, 141) : QColor(0, 0, 0, 122);
    case State::Hover: return dark ? QColor(255, 255, 255, 141) : QColor(0, 0, 0, 143);
    case State::Pressed: return dark ? QColor(255, 255, 255, 40) : QColor(0, 0, 0, 69);
    case State::Checked: return custom.isValid() ? custom : themeColor();
    case State::CheckedHover:
        if (custom.isValid())
            return custom;
        return dark ? derivedThemeColor(themeColor(), ThemeColor::Dark1, Theme::Dark)
                    : derivedThemeColor(themeColor(), ThemeColor::Light1, Theme::Light);
    case State::CheckedPressed:
        if (custom.isValid())
            return custom;
        return dark ? derivedThemeColor(themeColor(), ThemeColor::Dark2, Theme::Dark)
                    : derivedThemeColor(themeColor(), ThemeColor::Light2, Theme::Light);
    case State::Disabled: return dark ? QColor(255, 255, 255, 41) : QColor(0, 0, 0, 56);
    // The border vanishes here, and the disabled checked box is shown by its fill alone.
    case State::CheckedDisabled: return QColor(0, 0, 0, 0);
    }
    return QColor(0, 0, 0, 0);
}

QColor CheckBox::backgroundColor(State state) const
{
    const bool dark = toggleDark();
    switch (state) {
    case State::Normal: return dark ? QColor(0, 0, 0, 26) : QColor(0, 0, 0, 6);
    case State::Hover: return dark ? QColor(255, 255, 255, 11) : QColor(0, 0, 0, 13);
    case State::Pressed: return dark ? QColor(255, 255, 255, 18) : QColor(0, 0, 0, 31);
    case State::Checked:
    case State::CheckedHover:
    // Fill and border use the same colour, so an enabled checked box looks solid, and a custom
    // checked colour reaches the fill through this call.
    case State::CheckedPressed: return borderColor(state);
    case State::Disabled: return QColor(0, 0, 0, 0);
    case State::CheckedDisabled: return dark ? QColor(255, 255, 255, 41) : QColor(0, 0, 0, 56);
    }
    return QColor(0, 0, 0, 0);
}

void CheckBox::mousePressEvent(QMouseEvent *event)
{
    m_isPressed = true;
    QCheckBox::mousePressEvent(event);
    update();
}

void CheckBox::mouseReleaseEvent(QMouseEvent *event)
{
    // Cleared before the base call, which can emit clicked and toggled; a slot or repaint run from
    // there already finds the box released.
    m_isPressed = false;
    QCheckBox::mouseReleaseEvent(event);
    update();
}

void CheckBox::focusInEvent(QFocusEvent *event)
{
    // Set again on each focus gain, so a frame from earlier keyboard use does not come back when
    // the box is next clicked.
    m_focusVisible = toggleKeyboardFocus(event->reason());
    QCheckBox::focusInEvent(event);
    update();
}

void CheckBox::focusOutEvent(QFocusEvent *event)
{
    m_focusVisible = false;
    QCheckBox::focusOutEvent(event);
    update();
}

void CheckBox::enterEvent(QEnterEvent *event)
{
    m_isHover = true;
    QCheckBox::enterEvent(event);
    update();
}

void CheckBox::leaveEvent(QEvent *event)
{
    m_isHover = false;
    QCheckBox::leaveEvent(event);
    update();
}

void CheckBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect indicator = indicatorRect();
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    const State current = state();
    painter.setPen(QPen(borderColor(current), 1));
    painter.setBrush(backgroundColor(current));
    painter.drawRoundedRect(indicator, 4.5, 4.5);
    // Fades the check mark only. The box is already drawn, with its disabled look in the colours'
    // alpha, and the opacity goes back to 1 before the text, which textColor fades.
    if (!isEnabled())
        painter.setOpacity(0.8);
    if (checkState() != Qt::Unchecked)
        checkMarkIcon(indicatorIconPath()).paint(&painter, indicator, Qt::AlignCenter, QIcon::Normal, QIcon::Off);
    painter.setOpacity(1);
    painter.setPen(textColor());
    painter.setFont(font());
    painter.drawText(textRect(), Qt::AlignLeft | Qt::AlignVCenter, text());
    if (m_focusVisible && hasFocus())
        paintFocusVisual(&painter, QRectF(0, 0, width(), height()));
}

// --- RadioButton ---

RadioButton::RadioButton(QWidget *parent)
    : QRadioButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    LumoraStyleSheet::setRole(this, QStringLiteral("RadioButton"));
    setAttribute(Qt::WA_MacShowFocusRect, false);
}

RadioButton::RadioButton(const QString &text, QWidget *parent)
    : RadioButton(parent)
{
    setText(text);
}

QColor RadioButton::textColor() const
{
    // Returns the same colour for a disabled button, because drawText does the fading through the
    // painter's opacity.
    return toggleDark() ? m_darkTextColor : m_lightTextColor;
}

// The text colours are read only while painting, so a repaint is enough and no style sheet has to
// be rebuilt as in CheckBox.
void RadioButton::setLightTextColor(const QColor &color)
{
    m_lightTextColor = color;
    update();
}

void RadioButton::setDarkTextColor(const QColor &color)
{
    m_darkTextColor = color;
    update();
}

void RadioButton::setLightIndicatorColor(const QColor &color)
{
    m_lightIndicatorColor = color;
    update();
}

void RadioButton::setDarkIndicatorColor(const QColor &color)
{
    m_darkIndicatorColor = color;
    update();
}

void RadioButton::setTextColor(const QColor &light, const QColor &dark)
{
    m_lightTextColor = light;
    m_darkTextColor = dark;
    update();
}

void RadioButton::setIndicatorColor(const QColor &light, const QColor &dark)
{
    m_lightIndicatorColor = light;
    m_darkIndicatorColor = dark;
    update();
}

// The position is the centre of the circle, not its corner. The text does not move with it, since
// drawText starts at a fixed 29 px.
void RadioButton::setIndicatorPos(const QPoint &pos)
{
    if (pos == m_indicatorPos)
        return;
    m_indicatorPos = pos;
    update();
}

// Fills a ring and the disc inside it. radius is the outer edge and thickness is taken off
// inwards, so radius 10 with thickness 4 gives a disc of radius 6. A transparent centreColor
// leaves what was painted there before. The painter is left without a pen.
void RadioButton::drawCircle(QPainter *painter, const QPointF &centre, int radius, int thickness, const QColor &ringColor,
                             const QColor &centreColor)
{
    painter->setPen(Qt::NoPen);
    const qreal inner = radius - thickness;
    QPainterPath ring;
    // With the odd-even rule the inner ellipse becomes a hole, so a translucent ring colour does
    // not tint the centre.
    ring.setFillRule(Qt::OddEvenFill);
    ring.addEllipse(centre, radius, radius);
    ring.addEllipse(centre, inner, inner);
    painter->fillPath(ring, ringColor);
    QPainterPath disc;
    disc.addEllipse(centre, inner, inner);
    painter->fillPath(disc, centreColor);
}

void RadioButton::drawIndicator(QPainter *painter)
{
    const bool dark = toggleDark();
    const QPointF centre(m_indicatorPos);
    const QColor indicator = autoFallbackThemeColor(m_lightIndicatorColor, m_darkIndicatorColor);
    const QColor faint = dark ? QColor(255, 255, 255, 40) : QColor(0, 0, 0, 55);
    const QColor ink = dark ? QColor(0, 0, 0) : QColor(255, 255, 255);
    if (isChecked()) {
        // The dot has radius 5 at rest, grows to 6 under the pointer and goes back to 5 while
        // pressed.
        const int thickness = m_isHover && !isDown() ? 4 : 5;
        drawCircle(painter, centre, 10, thickness, isEnabled() ? indicator : faint, ink);
        return;
    }
    // The order of the cases matters: a disabled button ignores press and hover, and a press wins
    // over the hover that usually comes with it.
    if (!isEnabled()) {
        drawCircle(painter, centre, 10, 1, faint, Qt::transparent);
    } else if (isDown()) {
        drawCircle(painter, centre, 10, 1, faint, ink);
        // Lays a second ring from radius 9 to 5 over the ink disc just drawn. Its transparent
        // centre lets that ink show as a dot of radius 5, the size of the checked one.
        drawCircle(painter, centre, 9, 4, dark ? QColor(255, 255, 255, 40) : QColor(0, 0, 0, 24), Qt::transparent);
    } else if (m_isHover) {
        drawCircle(painter, centre, 10, 1, dark ? QColor(255, 255, 255, 153) : QColor(0, 0, 0, 153),
                   dark ? QColor(255, 255, 255, 11) : QColor(0, 0, 0, 15));
    } else {
        drawCircle(painter, centre, 10, 1, dark ? QColor(255, 255, 255, 153) : QColor(0, 0, 0, 153),
                   dark ? QColor(0, 0, 0, 26) : QColor(0, 0, 0, 6));
    }
}

void RadioButton::drawText(QPainter *painter)
{
    // Opacity multiplies with the colour's alpha, so a text colour at 50% is drawn at 18%. It is
    // reset below so that later drawing is not faded.
    if (!isEnabled())
        painter->setOpacity(0.36);
    painter->setFont(font());
    painter->setPen(textColor());
    painter->drawText(QRect(29, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    painter->setOpacity(1);
}

void RadioButton::focusInEvent(QFocusEvent *event)
{
    m_focusVisible = toggleKeyboardFocus(event->reason());
    QRadioButton::focusInEvent(event);
    update();
}

void RadioButton::focusOutEvent(QFocusEvent *event)
{
    m_focusVisible = false;
    QRadioButton::focusOutEvent(event);
    update();
}

void RadioButton::enterEvent(QEnterEvent *event)
{
    // Hover is tracked by hand, while the pressed look comes from the base class through isDown.
    m_isHover = true;
    QRadioButton::enterEvent(event);
    update();
}

void RadioButton::leaveEvent(QEvent *event)
{
    m_isHover = false;
    QRadioButton::leaveEvent(event);
    update();
}

// Does not call the base class, so no native indicator or label is drawn underneath. The focus
// frame comes last and lies over both parts.
void RadioButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    drawIndicator(&painter);
    drawText(&painter);
    if (m_focusVisible && hasFocus())
        paintFocusVisual(&painter, QRectF(0, 0, width(), height()));
}

} // namespace LumoraQt
