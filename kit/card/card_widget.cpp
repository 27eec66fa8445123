/*
 * Draws cards that show hover, press and selection, and builds header and group cards on top of
 * them. Mouse events set the hovered and pressed flags, a short animation blends from the colour
 * on show to the one for the new state, and each step repaints the card. Colours are looked up by
 * theme at paint time, and later card types change the look through their own colour and paint
 * methods. The elevated card adds a shadow and a small lift, while header and group cards only
 * arrange child widgets.
 */
#include "kit/card/card_widget.h"

#include "kit/color.h"
#include "kit/config.h"
#include "kit/label/icon_widget.h"
#include "kit/label/label.h"
#include "kit/style_sheet.h"
#include "kit/theme.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace LumoraQt {

namespace {

// Asked anew for every colour, so a repaint is enough to pick up a changed theme.
bool cardDark()
{
    return ThemeManager::instance()->effectiveTheme() == Theme::Dark;
}

} // namespace

CardWidget::CardWidget(QWidget *parent)
    : QFrame(parent)
{
    setFrameShape(QFrame::NoFrame);
    // Has Qt repaint the card when the mouse enters or leaves it.
    setAttribute(Qt::WA_Hover);
    setAttribute(Qt::WA_StyledBackground);
    setAutoFillBackground(false);
    // The card paints itself; its rules only clear the frame's border and background, so a sheet
    // of its own would only make every widget inside it take the sheet-driven style and a sheet.
    LumoraStyleSheet::setSharedRole(this, QStringLiteral("CardWidget"));
    m_backgroundAnimation = new QVariantAnimation(this);
    m_backgroundAnimation->setDuration(120);
    // The animation only supplies values; each step asks for a repaint, and backgroundColor() then
    // reads the current one.
    connect(m_backgroundAnimation, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

// Governs the clicked() signal alone: a card that is not clickable still shows hover and press.
void CardWidget::setClickEnabled(bool enabled)
{
    m_clickEnabled = enabled;
    update();
}

void CardWidget::setBorderRadius(int radius)
{
    // Clamped before the comparison, so -5 on a card with radius 0 changes nothing and causes no
    // repaint.
    radius = std::max(radius, 0);
    if (radius == m_borderRadius)
        return;
    m_borderRadius = radius;
    update();
}

// The new state is stored and polished before the signal, so slots already see it. The selected
// colour appears at once, as backgroundColor() passes over the animation for a selected card.
void CardWidget::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    LumoraStyleSheet::polish(this);
    update();
    Q_EMIT selectedChanged(selected);
}

// White with low opacity lets the parent's background show through: 13 of 255 is about 5 %, 170
// about 67 %.
QColor CardWidget::normalBackgroundColor() const
{
    return cardDark() ? QColor(255, 255, 255, 13) : QColor(255, 255, 255, 170);
}

QColor CardWidget::hoverBackgroundColor() const
{
    return cardDark() ? QColor(255, 255, 255, 21) : QColor(255, 255, 255, 64);
}

// In the light theme this equals the base card's hover colour, so there a press shows in the
// bottom edge that paintEvent draws and not in the fill.
QColor CardWidget::pressedBackgroundColor() const
{
    return cardDark() ? QColor(255, 255, 255, 8) : QColor(255, 255, 255, 64);
}

QColor CardWidget::selectedBackgroundColor() const
{
    const Theme theme = ThemeManager::instance()->effectiveTheme();
    // Pressed is tested before hovered, because a card under a pressed mouse is normally both.
    if (m_pressed)
        return derivedThemeColor(themeColor(), ThemeColor::Dark1, theme);
    if (m_hovered)
        return derivedThemeColor(themeColor(), ThemeColor::Light1, theme);
    return themeColor();
}

// Gives the colour the card should settle on, without regard to selection or a running blend;
// updateBackgroundColor uses it as its target.
QColor CardWidget::stateBackgroundColor() const
{
    if (m_pressed)
        return pressedBackgroundColor();
    if (m_hovered)
        return hoverBackgroundColor();
    return normalBackgroundColor();
}

// Decides what is painted: selection first, then a blend under way, then the settled state. Asking
// for the state anew once the blend is over lets the colour follow a theme change.
QColor CardWidget::backgroundColor() const
{
    if (m_selected)
        return selectedBackgroundColor();
    if (m_backgroundAnimation->state() == QAbstractAnimation::Running)
        return m_backgroundAnimation->currentValue().value<QColor>();
    return stateBackgroundColor();
}

QColor CardWidget::borderColor() const
{
    return cardDark() ? QColor(0, 0, 0, 48) : QColor(0, 0, 0, 12);
}

// Starts a blend from the colour on show to that of the current flags, so the flags must be set
// before the call. Leaving halfway through the 120 ms hover blend starts from the half-blended
// colour and avoids a jump.
void CardWidget::updateBackgroundColor()
{
    // Read before stop(), because afterwards the state no longer tells whether the current value
    // was on show. When idle, the last target is the colour on show.
    QColor start = m_backgroundAnimation->state() == QAbstractAnimation::Running
                       ? m_backgroundAnimation->currentValue().value<QColor>()
                       : m_backgroundAnimation->endValue().value<QColor>();
    const QColor target = stateBackgroundColor();
    m_backgroundAnimation->stop();
    // Before the first run there is no colour shown by the animation.
    if (!start.isValid())
        start = normalBackgroundColor();
    m_backgroundAnimation->setStartValue(start);
    m_backgroundAnimation->setEndValue(target);
    m_backgroundAnimation->start();
    update();
}

void CardWidget::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    LumoraStyleSheet::polish(this);
    updateBackgroundColor();
    QWidget::enterEvent(event);
}

void CardWidget::leaveEvent(QEvent *event)
{
    m_hovered = false;
    // A press ends with the hover, so a release that follows finds m_pressed false and does not
    // count as a click.
    m_pressed = false;
    LumoraStyleSheet::polish(this);
    updateBackgroundColor();
    QWidget::leaveEvent(event);
}

void CardWidget::mousePressEvent(QMouseEvent *event)
{
    // Any button gives the pressed look; which button counts as a click is decided on release.
    m_pressed = true;
    LumoraStyleSheet::polish(this);
    updateBackgroundColor();
    QWidget::mousePressEvent(event);
}

// A click needs the left button, a press that is still held and a release inside the card, so
// dragging out before letting go cancels it. The signal goes out while the card is still marked as
// pressed.
void CardWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && m_clickEnabled && m_pressed
        && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
    if (m_pressed) {
        m_pressed = false;
        LumoraStyleSheet::polish(this);
        updateBackgroundColor();
    }
    QWidget::mouseReleaseEvent(event);
}

// Draws the border as two open paths, so that the bottom edge can have its own colour, and then
// the fill. Subtracting 1 keeps the lines inside: at 200 x 100 with radius 5 the corner boxes are
// 10 px wide, the lower ones start at y = 89 and the right ones at x = 189.
void CardWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double w = width();
    const double h = height();
    const double r = m_borderRadius;
    const double d = 2 * r;
    const double yb = h - d - 1;
    const double xr = w - d - 1;
    const bool dark = cardDark();

    QPainterPath outline;
    // Qt counts angles anticlockwise from three o'clock. The path starts at 240 degrees on the
    // lower left corner, where the bottom path starts too, and runs clockwise over the left, top
    // and right sides.
    outline.arcMoveTo(QRectF(1, yb, d, d), 240);
    outline.arcTo(QRectF(1, yb, d, d), 225, -60);
    outline.lineTo(1, r);
    outline.arcTo(QRectF(1, 1, d, d), -180, -90);
    outline.lineTo(w - r, 1);
    outline.arcTo(QRectF(xr, 1, d, d), 90, -90);
    outline.lineTo(w - 1, h - r);
    // Ends at -60 degrees, the same point as the 300 degrees at which the bottom path ends, so no
    // gap remains between the two.
    outline.arcTo(QRectF(xr, yb, d, d), 0, -60);

    // In the light theme this one colour serves all states; in the dark theme the line turns from
    // faint black to white on hover and a little stronger on press.
    QColor outlineColor(0, 0, 0, 15);
    if (dark)
        outlineColor = m_pressed ? QColor(255, 255, 255, 18)
                                 : (m_hovered ? QColor(255, 255, 255, 13) : QColor(0, 0, 0, 20));
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(outlineColor, 1));
    painter.drawPath(outline);

    QPainterPath bottom;
    bottom.arcMoveTo(QRectF(1, yb, d, d), 240);
    bottom.arcTo(QRectF(1, yb, d, d), 240, 30);
    bottom.lineTo(w - r - 1, h - 1);
    bottom.arcTo(QRectF(xr, yb, d, d), 270, 30);
    // A hovered light card gets a darker bottom edge, alpha 27 instead of 15, and loses it again
    // while pressed.
    const bool lightHover = !dark && m_hovered && !m_pressed;
    painter.setPen(QPen(lightHover ? QColor(0, 0, 0, 27) : outlineColor, 1));
    painter.drawPath(bottom);

    // The pen is switched off so that the fill does not stroke the border a second time.
    painter.setPen(Qt::NoPen);
    painter.setBrush(backgroundColor());
    painter.drawRoundedRect(QRectF(1, 1, w - 2, h - 2), r, r);
}

SimpleCardWidget::SimpleCardWidget(QWidget *parent)
    : CardWidget(parent)
{
    LumoraStyleSheet::setSharedRole(this, QStringLiteral("SimpleCardWidget"));
}

// With hover and press both giving the normal colour, the inherited blend runs between equal
// colours and the card looks still.
QColor SimpleCardWidget::hoverBackgroundColor() const
{
    return normalBackgroundColor();
}

QColor SimpleCardWidget::pressedBackgroundColor() const
{
    return normalBackgroundColor();
}

// One closed shape takes fill and border together, since this card has no bottom edge that changes
// by itself.
void SimpleCardWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(backgroundColor());
    painter.setPen(QPen(borderColor(), 1));
    const double r = borderRadius();
    painter.drawRoundedRect(QRectF(1, 1, width() - 2, height() - 2), r, r);
}

ElevatedCardWidget::ElevatedCardWidget(QWidget *parent)
    : SimpleCardWidget(parent)
{
    // Has no target yet: the shadow effect is created on the first hover, and fadeShadow sets it
    // as the target.
    m_shadowAnimation = new QPropertyAnimation(this);
    m_shadowAnimation->setPropertyName("color");
    m_shadowAnimation->setDuration(150);
    connect(m_shadowAnimation, &QPropertyAnimation::finished, this, [this] {
        // A card with an effect is drawn through an extra pixmap, so a faded-out shadow is
        // removed, which also deletes it. The flag keeps a shadow that is wanted again, and the
        // comparison leaves an effect set by someone else alone.
        if (!m_shadowWanted && m_shadowEffect && graphicsEffect() == m_shadowEffect)
            setGraphicsEffect(nullptr);
    });
    m_elevateAnimation = new QPropertyAnimation(this, "pos", this);
    m_elevateAnimation->setDuration(100);
    setBorderRadius(8);
}

// In the light theme the raised card turns fully opaque white and so stands out from what lies
// behind it.
QColor ElevatedCardWidget::hoverBackgroundColor() const
{
    return cardDark() ? QColor(255, 255, 255, 16) : QColor(255, 255, 255, 255);
}

QColor ElevatedCardWidget::pressedBackgroundColor() const
{
    return cardDark() ? QColor(255, 255, 255, 6) : QColor(255, 255, 255, 118);
}

// Fades the shadow in or out, creating it when needed. Fading out without a shadow of its own has
// nothing to do and returns.
void ElevatedCardWidget::fadeShadow(bool visible)
{
    m_shadowWanted = visible;
    if (!m_shadowEffect || graphicsEffect() != m_shadowEffect) {
        if (!visible)
            return;
        auto *effect = new QGraphicsDropShadowEffect(this);
        effect->setOffset(0, 5);
        effect->setBlurRadius(38);
        // Starts fully transparent, so the first fade begins from nothing instead of flashing in.
        effect->setColor(QColor(0, 0, 0, 0));
        // Qt deletes the effect a widget had before, so a hover replaces any other effect set on
        // the card.
        setGraphicsEffect(effect);
        m_shadowEffect = effect;
    }
    // Stopped first because the target of a running property animation cannot be changed.
    m_shadowAnimation->stop();
    m_shadowAnimation->setTargetObject(m_shadowEffect);
    // Starting from the present colour lets a fade turn round midway without a jump.
    m_shadowAnimation->setStartValue(m_shadowEffect->color());
    m_shadowAnimation->setEndValue(visible ? QColor(0, 0, 0, 20) : QColor(0, 0, 0, 0));
    m_shadowAnimation->start();
}

void ElevatedCardWidget::startElevateAnimation(const QPoint &from, const QPoint &to)
{
    m_elevateAnimation->setStartValue(from);
    m_elevateAnimation->setEndValue(to);
    m_elevateAnimation->start();
}

void ElevatedCardWidget::enterEvent(QEnterEvent *event)
{
    SimpleCardWidget::enterEvent(event);
    fadeShadow(true);
    // While a move is running, pos() is a point on the way. Taking that as the resting place would
    // let the card creep with each quick pass of the mouse.
    if (m_elevateAnimation->state() != QAbstractAnimation::Running)
        m_restingPosition = pos();
    // A card resting at (20, 100) rises to (20, 97), and leaving brings it back to the stored (20,
    // 100).
    startElevateAnimation(pos(), pos() - QPoint(0, 3));
}

void ElevatedCardWidget::leaveEvent(QEvent *event)
{
    SimpleCardWidget::leaveEvent(event);
    fadeShadow(false);
    startElevateAnimation(pos(), m_restingPosition);
}

// Pressing drops the card to its resting place and fades the shadow, as if it were pushed down.
void ElevatedCardWidget::mousePressEvent(QMouseEvent *event)
{
    SimpleCardWidget::mousePressEvent(event);
    fadeShadow(false);
    startElevateAnimation(pos(), m_restingPosition);
}

// Moves made by a layout or a caller set a new resting place. Those of the lift arrive while it is
// running and are left out, so the raised position is not stored.
void ElevatedCardWidget::moveEvent(QMoveEvent *event)
{
    SimpleCardWidget::moveEvent(event);
    if (m_elevateAnimation->state() != QAbstractAnimation::Running)
        m_restingPosition = pos();
}

CardSeparator::CardSeparator(QWidget *parent)
    : QWidget(parent)
{
    setFixedHeight(3);
}

void CardSeparator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(cardDark() ? QColor(255, 255, 255, 46) : QColor(0, 0, 0, 12), 1));
    // The line keeps 2 px away from both ends and 1 px from the top of the 3 px strip.
    painter.drawLine(QPointF(2, 1), QPointF(width() - 2, 1));
}

// Stacks a 48 px header, a separator and a body. Content belongs in m_viewLayout, whose margins
// set it 24 px from the body's edges.
HeaderCardWidget::HeaderCardWidget(QWidget *parent)
    : SimpleCardWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_headerView = new QWidget(this);
    m_headerView->setObjectName(QStringLiteral("headerView"));
    m_headerView->setFixedHeight(48);
    m_headerLayout = new QHBoxLayout(m_headerView);
    m_headerLayout->setContentsMargins(24, 0, 16, 0);
    m_headerLabel = new QLabel(m_headerView);
    m_headerLabel->setObjectName(QStringLiteral("headerLabel"));
    QFont font;
    // The font families are read from the configuration once, at construction.
    font.setFamilies(Private::resolvedFontFamilies(LumoraConfig::instance()->fontFamilies()));
    font.setPixelSize(15);
    font.setWeight(QFont::DemiBold);
    m_headerLabel->setFont(font);
    // The title gets its own sheet for each theme, black text for light and white for dark.
    LumoraStyleSheet::setCustomStyleSheet(m_headerLabel, QStringLiteral("QLabel{color:black;}"),
                                          QStringLiteral("QLabel{color:white;}"));
    m_headerLayout->addWidget(m_headerLabel);
    m_separator = new CardSeparator(this);
    m_view = new QWidget(this);
    m_view->setObjectName(QStringLiteral("view"));
    m_viewLayout = new QHBoxLayout(m_view);
    m_viewLayout->setContentsMargins(24, 24, 24, 24);
    layout->addWidget(m_headerView);
    layout->addWidget(m_separator);
    layout->addWidget(m_view);
    LumoraStyleSheet::setSharedRole(this, QStringLiteral("HeaderCardWidget"));
}

HeaderCardWidget::HeaderCardWidget(const QString &title, QWidget *parent)
    : HeaderCardWidget(parent)
{
    // The delegated constructor has already created the label that this writes to.
    setTitle(title);
}

QString HeaderCardWidget::title() const
{
    return m_headerLabel->text();
}

void HeaderCardWidget::setTitle(const QString &title)
{
    m_headerLabel->setText(title);
}

// One row: icon, then title above content, then free space, with a separator below. The inner
// layouts are created without a parent and pass to the row through addLayout.
CardGroupWidget::CardGroupWidget(const QIcon &icon, const QString &title, const QString &content, QWidget *parent)
    : QWidget(parent)
{
    m_vBoxLayout = new QVBoxLayout(this);
    m_vBoxLayout->setSpacing(0);
    m_vBoxLayout->setContentsMargins(0, 0, 0, 0);
    m_hBoxLayout = new QHBoxLayout;
    m_hBoxLayout->setSpacing(15);
    m_hBoxLayout->setContentsMargins(24, 10, 24, 10);
    m_hBoxLayout->setAlignment(Qt::AlignLeft);
    m_textLayout = new QVBoxLayout;
    m_textLayout->setContentsMargins(0, 0, 0, 0);
    m_textLayout->setSpacing(0);
    m_textLayout->setAlignment(Qt::AlignCenter);

    m_separator = new CardSeparator(this);
    // A single row needs no line; GroupHeaderCardWidget::addGroup shows it once another row
    // follows.
    m_separator->hide();
    m_iconWidget = new IconWidget(icon, this);
    m_iconWidget->setFixedSize(20, 20);
    m_titleLabel = new BodyLabel(title, this);
    m_contentLabel = new CaptionLabel(content, this);
    m_contentLabel->setTextColor(QColor(96, 96, 96), QColor(206, 206, 206));

    m_textLayout->addWidget(m_titleLabel);
    m_textLayout->addWidget(m_contentLabel);
    m_hBoxLayout->addWidget(m_iconWidget);
    m_hBoxLayout->addLayout(m_textLayout);
    // Takes up the free width, so widgets appended later through addWidget end up at the right
    // edge.
    m_hBoxLayout->addStretch(1);
    m_vBoxLayout->addLayout(m_hBoxLayout);
    m_vBoxLayout->addWidget(m_separator);
}

QString CardGroupWidget::title() const
{
    return m_titleLabel->text();
}

QString CardGroupWidget::content() const
{
    return m_contentLabel->text();
}

QIcon CardGroupWidget::icon() const
{
    return m_iconWidget->icon();
}

void CardGroupWidget::setTitle(const QString &title)
{
    m_titleLabel->setText(title);
}

void CardGroupWidget::setContent(const QString &content)
{
    m_contentLabel->setText(content);
}

void CardGroupWidget::setIcon(const QIcon &icon)
{
    m_iconWidget->setIcon(icon);
}

void CardGroupWidget::setIconSize(const QSize &size)
{
    m_iconWidget->setFixedSize(size);
}

void CardGroupWidget::setSeparatorVisible(bool visible)
{
    m_separator->setVisible(visible);
}

// Asks whether the separator was hidden explicitly. isVisible() would also be false whenever the
// row itself is not on screen.
bool CardGroupWidget::isSeparatorVisible() const
{
    return !m_separator->isHidden();
}

// Null is ignored, so addGroup can pass on its widget argument untested. A stretch above 0 shares
// the free width with the spacer, whose factor is 1.
void CardGroupWidget::addWidget(QWidget *widget, int stretch)
{
    if (widget)
        m_hBoxLayout->addWidget(widget, stretch);
}

GroupHeaderCardWidget::GroupHeaderCardWidget(QWidget *parent)
    : HeaderCardWidget(parent)
{
    m_groupLayout = new QVBoxLayout;
    m_groupLayout->setSpacing(0);
    m_groupLayout->setContentsMargins(0, 0, 0, 0);
    // The body's 24 px margins go, so rows and their separators reach the card's edges; each row
    // brings its own padding.
    viewLayout()->setContentsMargins(0, 0, 0, 0);
    viewLayout()->addLayout(m_groupLayout);
}

GroupHeaderCardWidget::GroupHeaderCardWidget(const QString &title, QWidget *parent)
    : GroupHeaderCardWidget(parent)
{
    setTitle(title);
}

// Appends a row and turns on the separator of the one before it, so the last row has none: with
// three rows, the first two show a line. The row stays owned by the card, and the returned pointer
// serves to adjust it.
CardGroupWidget *GroupHeaderCardWidget::addGroup(const QIcon &icon, const QString &title, const QString &content,
                                                 QWidget *widget, int stretch)
{
    auto *group = new CardGroupWidget(icon, title, content, this);
    group->addWidget(widget, stretch);
    // Runs before the append, while last() is still the previous row.
    if (!m_groups.isEmpty())
        m_groups.last()->setSeparatorVisible(true);
    m_groupLayout->addWidget(group);
    m_groups.append(group);
    return group;
}

} // namespace LumoraQt
