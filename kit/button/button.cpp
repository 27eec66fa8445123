#include "kit/button/button.h"

#include "kit/button/button_p.h"
#include "kit/color.h"
#include "kit/config.h"
#include "kit/style_change_p.h"
#include "kit/style_sheet.h"
#include "kit/theme.h"

#include <QDialogButtonBox>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QSet>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionToolButton>
#include <QStylePainter>

#include <cmath>
#include <limits>

namespace LumoraQt {

namespace {

// Every button asks for it; the same request gives the same font, and buttons holding one shared
// font compare theirs at once.
QFont buttonKitFont()
{
    // The three statics form a one-entry cache without a lock, which suits widgets because they
    // are created on the GUI thread.
    static QList<QString> lastFamilies;
    static QFont last;
    static bool made = false;
    // The families are resolved on each call, so a changed configuration is noticed here and the
    // next button built gets a new font.
    const QList<QString> families = Private::resolvedFontFamilies(LumoraConfig::instance()->fontFamilies());
    // The made flag is needed because an empty family list would equal the initial lastFamilies
    // and return a font that was never set up.
    if (made && families == lastFamilies)
        return last;
    QFont font;
    font.setFamilies(families);
    font.setPixelSize(14);
    font.setWeight(QFont::Normal);
    lastFamilies = families;
    last = font;
    made = true;
    return font;
}

// Paints the icon in its own colours. The rectangle is rounded to whole pixels, and only the
// enabled state picks the mode; the pressed look comes from the opacity the caller has already set
// on the painter.
void buttonDrawPlainIcon(const QAbstractButton *button, const QIcon &icon, QPainter *painter, const QRectF &rect,
                         QIcon::State state)
{
    if (icon.isNull())
        return;
    icon.paint(painter, rect.toRect(), Qt::AlignCenter, button->isEnabled() ? QIcon::Normal : QIcon::Disabled, state);
}

// PushButton and ToolButton track the pointer alike; only the Qt base they hand the event on to
// differs. A pressed or clicked handler may delete the button, so it repaints only if it survived.
template <class HandOn>
void buttonTrackPointer(QWidget *button, bool &flag, bool value, HandOn &&handOn)
{
    // The flag is a member of the button taken by reference, so it has to be written before the
    // handler runs: afterwards the button may be gone. It also means that a slot called from the
    // handler already sees the new value.
    flag = value;
    const QPointer<QWidget> alive(button);
    handOn();
    if (alive)
        button->update();
}

Theme buttonTheme()
{
    return ThemeManager::instance()->effectiveTheme();
}

// The roles whose buttons draw only what their sheet and PushButton's or ToolButton's own paint
// give them, so a stand-in of their sheet can paint and measure them (see
// LumoraStyleSheet::setSharedRole).
bool sharesItsSheet(const QString &role)
{
    // Built once, on the first call. A role missing here still works, but its buttons are styled
    // through setRole instead of setSharedRole.
    static const QSet<QString> roles = {
        QStringLiteral("PushButton"),
        QStringLiteral("PrimaryPushButton"),
        QStringLiteral("TransparentPushButton"),
        QStringLiteral("TogglePushButton"),
        QStringLiteral("TransparentTogglePushButton"),
        QStringLiteral("PillPushButton"),
        QStringLiteral("DropDownPushButton"),
        QStringLiteral("TransparentDropDownPushButton"),
        QStringLiteral("PrimaryDropDownPushButton"),
        QStringLiteral("FilledPushButton"),
        QStringLiteral("OutlinedPushButton"),
        QStringLiteral("TextPushButton"),
        QStringLiteral("LuminaPushButton"),
        QStringLiteral("RoundPushButton"),
        QStringLiteral("HyperlinkButton"),
        QStringLiteral("Chip"),
        QStringLiteral("Tag"),
        QStringLiteral("ToolButton"),
        QStringLiteral("PrimaryToolButton"),
        QStringLiteral("TransparentToolButton"),
        QStringLiteral("ToggleToolButton"),
        QStringLiteral("TransparentToggleToolButton"),
        QStringLiteral("PillToolButton"),
        QStringLiteral("DropDownToolButton"),
        QStringLiteral("TransparentDropDownToolButton"),
        QStringLiteral("PrimaryDropDownToolButton"),
        QStringLiteral("FilledToolButton"),
        QStringLiteral("OutlinedToolButton"),
        QStringLiteral("TextToolButton"),
        QStringLiteral("RoundToolButton"),
        QStringLiteral("HyperlinkToolButton"),
    };
    return roles.contains(role);
}

// Whether a hint measured from `kept` serves a button that would be measured from `measured`: the
// states the hint depends on alike, and the rest the same.
template <class Measured>
bool measuresAlike(const Measured &kept, const Measured &measured)
{
    // XOR leaves the state bits that differ and the mask drops those the hint does not depend on.
    // With kept state 0101, measured state 0001 and mask 0011, the difference is 0100, the masked
    // result 0, and the hint serves. The mask must come from the kept side, since the new
    // measurement has not filled in its own yet. Pointers and integers are compared before strings
    // and fonts, so most mismatches end cheaply.
    return kept.styled == measured.styled && ((kept.state ^ measured.state) & kept.stateMask) == 0
           && kept.features == measured.features && kept.iconless == measured.iconless
           && kept.iconSize == measured.iconSize && kept.text == measured.text && kept.font == measured.font
           && kept.sheet == measured.sheet;
}

// A hint measured through a stand-in, with what it was measured from beyond what the button's own
// kept hint holds: the screen's resolution and the layout direction, which a button keeps for its
// life but two buttons need not share.
template <class Measured>
struct KeptButtonHint {
    QPointer<const QWidget> styled;
    Measured measured;
    int dpiX = 0;
    int dpiY = 0;
    Qt::LayoutDirection direction = Qt::LeftToRight;
};

// A panel holds hundreds of buttons of one kind and caption, and measuring one shapes its text twice
// and asks its sheet for its box twice: the last few hints serve every button measured from the same.
template <class Measured>
class KeptButtonHints {
public:
    // The result points into the list, so it holds only until the next keep(); copy what is needed
    // at once.
    const KeptButtonHint<Measured> *find(const Measured &measured, int dpiX, int dpiY,
                                         Qt::LayoutDirection direction) const
    {
        // A live guard: the stand-in measured is the one still at that address.
        for (const KeptButtonHint<Measured> &kept : m_hints) {
            if (kept.styled && kept.dpiX == dpiX && kept.dpiY == dpiY && kept.direction == direction
                && measuresAlike(kept.measured, measured))
                return &kept;
        }
        return nullptr;
    }

    void keep(KeptButtonHint<Measured> hint)
    {
        // The hints of stand-ins gone go with them; a form shows a dozen kinds of button at most.
        m_hints.removeIf([](const KeptButtonHint<Measured> &kept) { return !kept.styled; });
        // Hints leave in the order they came, since find() does not move a used one to the back.
        // The seventeenth live hint pushes out the oldest.
        if (m_hints.size() >= kLimit)
            m_hints.removeFirst();
        m_hints.append(std::move(hint));
    }

    static KeptButtonHints &instance()
    {
        // One list per Measured type, created on first use and shared by all buttons measured with
        // that type.
        static KeptButtonHints hints;
        return hints;
    }

private:
    static constexpr qsizetype kLimit = 16;
    QList<KeptButtonHint<Measured>> m_hints;
};

} // namespace

// --- PushButton ---

PushButton::PushButton(QWidget *parent)
    : QPushButton(parent)
{
    initLumoraButton(QStringLiteral("PushButton"));
}

PushButton::PushButton(const QString &text, QWidget *parent)
    : QPushButton(text, parent)
{
    initLumoraButton(QStringLiteral("PushButton"));
}

PushButton::PushButton(const QIcon &icon, const QString &text, QWidget *parent)
    : PushButton(text, parent)
{
    // The delegated constructor has already styled the button without an icon, so setIcon has to
    // update the hasIcon property and polish again.
    setIcon(icon);
}

PushButton::PushButton(const QString &role, const QString &text, QWidget *parent)
    : QPushButton(text, parent)
{
    initLumoraButton(role);
}

// The icon goes straight into m_icon before the body runs, so the init function sees it and sets
// hasIcon correctly the first time. That spares the second polish which setIcon would cost.
PushButton::PushButton(const QString &role, const QIcon &icon, const QString &text, QWidget *parent, bool checkable)
    : QPushButton(text, parent), m_icon(icon)
{
    // Set ahead of the role, so the button is already checkable when the role's sheet is applied.
    setCheckable(checkable);
    initLumoraButton(role);
}

void PushButton::initLumoraButton(const QString &role)
{
    setCursor(Qt::PointingHandCursor);
    setIconSize(QSize(16, 16));
    setFont(buttonKitFont());
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Set before the role, so that the one styling the role gives already sees it: set after, it
    // re-polishes the button and chooses its stand-in again.
    setProperty("hasIcon", !icon().isNull());
    if (sharesItsSheet(role))
        LumoraStyleSheet::setSharedRole(this, role);
    else
        LumoraStyleSheet::setRole(this, role);
}

// Takes the icon over from Qt: m_icon keeps it and the base class is given a null one, otherwise
// the style would measure and draw it as well.
void PushButton::setIcon(const QIcon &icon)
{
    m_icon = icon;
    QAbstractButton::setIcon(QIcon());
    setProperty("hasIcon", !icon.isNull());
    // A style sheet does not re-evaluate selectors on a dynamic property by itself, so rules that
    // depend on hasIcon take effect only after unpolish and polish.
    style()->unpolish(this);
    style()->polish(this);
    update();
}

QSize PushButton::qtSizeHint(const QWidget *styled) const
{
    if (styled == this)
        return QPushButton::sizeHint();
    // As QPushButton, polished before the option is taken.
    ensurePolished();
    QStyleOptionButton option;
    initStyleOption(&option);
    return Private::pushButtonSizeHint(this, option, styled);
}

bool PushButton::hitButton(const QPoint &pos) const
{
    const QWidget *styled = LumoraStyleSheet::styledAs(this);
    if (styled == this)
        return QPushButton::hitButton(pos);
    QStyleOptionButton option;
    initStyleOption(&option);
    return styled->style()->subElementRect(QStyle::SE_PushButtonBevel, &option, styled).contains(pos);
}

// Tries three sources in order: the hint this button measured last, a hint another button measured
// from the same inputs, and a full measurement. A button styled by itself skips the first two and
// is measured on each call.
QSize PushButton::sizeHint() const
{
    const QWidget *styled = LumoraStyleSheet::styledAs(this);
    SharedHint measured;
    if (styled != this) {
        QStyleOptionButton option;
        initStyleOption(&option);
        // The state mask is 0 and the hint empty for now; both are filled in from a kept hint or
        // after measuring.
        measured = {styled, styled->styleSheet(), text(), font(), iconSize(), int(option.state), 0, int(option.features),
                    m_icon.isNull(), QSize()};
        const SharedHint &last = m_sharedHint;
        // A menu or a parent QDialogButtonBox can affect the size in ways the compared fields do
        // not cover, so such buttons are measured anew each time.
        const bool keepable = !menu() && !qobject_cast<QDialogButtonBox *>(parentWidget());
        if (keepable && measuresAlike(last, measured))
            return last.hint;
        // Measuring polishes the button first; one not yet polished measures itself.
        if (keepable && QAbstractButton::icon().isNull() && testAttribute(Qt::WA_WState_Polished)) {
            const auto *kept = KeptButtonHints<SharedHint>::instance().find(measured, logicalDpiX(), logicalDpiY(),
                                                                             layoutDirection());
            if (kept) {
                // Only the mask and the hint are copied. The state stays this button's own, so its
                // next call compares against what it really looked like now.
                measured.stateMask = kept->measured.stateMask;
                measured.hint = kept->measured.hint;
                m_sharedHint = measured;
                return measured.hint;
            }
        }
    }
    // Whether the hint may serve other buttons: measured polished, from nothing but what it is kept
    // with.
    const bool shareable = styled != this && !menu() && !qobject_cast<QDialogButtonBox *>(parentWidget())
                           && QAbstractButton::icon().isNull() && testAttribute(Qt::WA_WState_Polished);
    // This may polish the button and so change what was read from it above. That is why shareable
    // is settled before the call: a button polished only now keeps its hint to itself.
    const QSize qtHint = qtSizeHint(styled);
    QSize icon = iconSize();
    // An unset or invalid icon size counts as 16 by 16, otherwise it would shrink the height
    // below.
    if (icon.width() < 0 || icon.height() < 0)
        icon = QSize(16, 16);
    const int textWidth = fontMetrics().horizontalAdvance(text());
    // For a text 50 px wide the width is 50 + 24 = 74 without an icon and 50 + 16 + 32 = 98 with a
    // 16 px one. The height is 16 + 12 = 28 in both cases, as the icon size counts even when there
    // is no icon.
    const int width = m_icon.isNull() ? textWidth + 24 : textWidth + icon.width() + 32;
    const int height = icon.height() + 12;
    QSize hint(std::max(width, qtHint.width()), std::max(height, qtHint.height()));
    // The style draws the text in its contents rectangle, the button less the sheet's border and
    // padding, which is 2 px more than the 24 above: without it the text would end in "…".
    QStyleOptionButton option;
    initStyleOption(&option);
    // The contents rectangle is computed inside option.rect, so the option has to carry the
    // provisional size rather than the button's current one.
    option.rect = QRect(QPoint(0, 0), hint);
    const int frame =
        hint.width() - styled->style()->subElementRect(QStyle::SE_PushButtonContents, &option, styled).width();
    // With a 50 px text, a provisional width of 74 and contents of 48, the frame is 26 and the
    // hint grows to 76. A hint that already has room for the text stays as it is.
    hint.setWidth(std::max(hint.width(), textWidth + frame));
    if (styled != this) {
        // The mask is asked for only after the measurement and is stored with the hint, so that
        // later comparisons know which state bits matter.
        measured.stateMask = Private::measuredStateMask(styled);
        measured.hint = hint;
        m_sharedHint = measured;
        if (shareable) {
            KeptButtonHints<SharedHint>::instance().keep(
                {measured.styled, measured, logicalDpiX(), logicalDpiY(), layoutDirection()});
        }
    }
    return hint;
}

// Equal to the hint, so layouts that respect minimum sizes do not cut the text. paintButton() also
// relies on it to place the icon.
QSize PushButton::minimumSizeHint() const
{
    return sizeHint();
}

bool PushButton::event(QEvent *event)
{
    // Someone may have called the non-virtual Qt setIcon; the kit paints every icon itself.
    if (event->type() == QEvent::Paint && !QAbstractButton::icon().isNull())
        setIcon(QAbstractButton::icon());
    // Hands over two ways to process an event: through QPushButton, or past it straight to
    // QAbstractButton. Both calls are qualified, since a plain event(each) would dispatch back
    // into this override. m_styleChangeDue is a member because it has to outlive a single event.
    return Private::handleDeferringStyleChange(
        this, m_styleChangeDue, event, [this](QEvent *each) { return QPushButton::event(each); },
        [this](QEvent *each) { return QAbstractButton::event(each); });
}

void PushButton::mousePressEvent(QMouseEvent *event)
{
    buttonTrackPointer(this, m_isPressed, true, [&] { QPushButton::mousePressEvent(event); });
}

void PushButton::mouseReleaseEvent(QMouseEvent *event)
{
    // The clicked signal is emitted inside the Qt handler, so slots connected to it already find
    // the button no longer pressed.
    buttonTrackPointer(this, m_isPressed, false, [&] { QPushButton::mouseReleaseEvent(event); });
}

void PushButton::enterEvent(QEnterEvent *event)
{
    buttonTrackPointer(this, m_isHover, true, [&] { QPushButton::enterEvent(event); });
}

void PushButton::leaveEvent(QEvent *event)
{
    buttonTrackPointer(this, m_isHover, false, [&] { QPushButton::leaveEvent(event); });
}

void PushButton::paintEvent(QPaintEvent *)
{
    paintButton();
}

// Draws in two layers: first frame and text by the style, then the icon through drawIcon(), which
// subclasses override to change its colour.
void PushButton::paintButton()
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.icon = QIcon();
    const QWidget *styled = LumoraStyleSheet::styledAs(this);
    QStyle *style = styled->style();
    // A button squeezed below its text (a form narrower than its rows) ends its text in "…".
    const int room = style->subElementRect(QStyle::SE_PushButtonContents, &option, styled).width();
    // Text that fits is left untouched. The room can come out negative when the sheet's padding is
    // wider than the button, hence the lower limit of 0 for the elision.
    if (fontMetrics().horizontalAdvance(option.text) > room)
        option.text = fontMetrics().elidedText(option.text, Qt::ElideRight, std::max(0, room));
    style->drawControl(QStyle::CE_PushButton, &option, &painter, styled);
    if (m_icon.isNull())
        return;
    // Set after the control is drawn, so only the icon fades; the text gets its disabled and
    // pressed colours from the sheet.
    if (!isEnabled())
        painter.setOpacity(0.3628);
    else if (m_isPressed)
        painter.setOpacity(0.786);
    const QSize icon = iconSize();
    const int hintWidth = minimumSizeHint().width();
    // The icon starts 12 px into the hint's width, and that width is centred in the button. With a
    // button of 120 and a hint of 98 this gives 11 + 12 = 23. In a button squeezed to 80 it gives
    // -9 + 12 = 3, so the icon moves towards the edge.
    int x = hintWidth <= 0 ? 12 : (width() - hintWidth) / 2 + 12;
    // Mirrors the position for right-to-left layouts: 120 - 16 - 23 = 81, which leaves the same 23
    // px on the right.
    if (layoutDirection() == Qt::RightToLeft)
        x = width() - icon.width() - x;
    const int y = (height() - icon.height()) / 2;
    drawIcon(&painter, QRectF(x, y, icon.width(), icon.height()));
}

// The painter arrives with its opacity already set for the disabled or pressed state. An override
// that changes painter state should restore it.
void PushButton::drawIcon(QPainter *painter, const QRectF &rect)
{
    buttonDrawPlainIcon(this, m_icon, painter, rect, QIcon::Off);
}

// --- ToolButton ---

ToolButton::ToolButton(QWidget *parent)
    : QToolButton(parent)
{
    initLumoraToolButton(QStringLiteral("ToolButton"));
}

ToolButton::ToolButton(const QIcon &icon, QWidget *parent)
    : QToolButton(parent)
{
    // During construction this calls ToolButton's own setIcon, even when a subclass overrides it.
    setIcon(icon);
    initLumoraToolButton(QStringLiteral("ToolButton"));
}

ToolButton::ToolButton(const QString &iconPath, QWidget *parent)
    : ToolButton(QIcon(iconPath), parent)
{
}

// Lets a subclass pass its role down, so the button is given a role once instead of first as a
// plain ToolButton.
ToolButton::ToolButton(const QString &role, const QIcon &icon, QWidget *parent)
    : QToolButton(parent)
{
    if (!icon.isNull())
        setIcon(icon);
    initLumoraToolButton(role);
}

// Some subclasses call this again from their own constructors after the base has run, so it has to
// cope with repeated calls; the most derived role comes last.
void ToolButton::initLumoraToolButton(const QString &role)
{
    setCursor(Qt::PointingHandCursor);
    setIconSize(QSize(16, 16));
    setFont(buttonKitFont());
    // Built inside a widget that carries a sheet, the button was styled by Qt from that sheet as
    // QToolButton was built. Dropping those rules while it has no sheet of its own parses nothing;
    // left in place, taking the role would unpolish it and so parse its new sheet, which Qt's
    // first polish then parses again.
    if (testAttribute(Qt::WA_StyleSheet) && !testAttribute(Qt::WA_WState_Polished) && styleSheet().isEmpty())
        style()->unpolish(this);
    if (sharesItsSheet(role))
        LumoraStyleSheet::setSharedRole(this, role);
    else
        LumoraStyleSheet::setRole(this, role);
}

QSize ToolButton::sizeHint() const
{
    const QWidget *styled = LumoraStyleSheet::styledAs(this);
    if (styled == this)
        return QToolButton::sizeHint();
    // Polishing can change font and icon size, so it has to come before the option and the
    // comparison values are taken.
    ensurePolished();
    QStyleOptionToolButton option;
    initStyleOption(&option);
    SharedHint measured = {styled, styled->styleSheet(), text(), font(), option.iconSize, int(option.state),
                           int(option.features), int(option.toolButtonStyle), int(option.arrowType), QSize()};
    const SharedHint &last = m_sharedHint;
    // The whole state is compared here, without a mask, so a change in any state bit leads to a
    // new measurement. Tool buttons keep only their own last hint and do not use the shared list.
    if (last.styled == measured.styled && last.state == measured.state && last.features == measured.features
        && last.toolButtonStyle == measured.toolButtonStyle && last.arrowType == measured.arrowType
        && last.iconSize == measured.iconSize && last.text == measured.text && last.font == measured.font
        && last.sheet == measured.sheet)
        return last.hint;
    // QToolButton's own measure, asked of the style that paints the button.
    QStyle *style = styled->style();
    const QFontMetrics metrics = fontMetrics();
    int width = 0;
    int height = 0;
    if (option.toolButtonStyle != Qt::ToolButtonTextOnly) {
        width = option.iconSize.width();
        height = option.iconSize.height();
    }
    // Take a 16 by 16 icon, text of 40 by 17 and a space 4 px wide. The text counts as 48 with a
    // space on each side. Beside the icon this makes 16 + 4 + 48 = 68 by 17, under it 48 by 16 + 4
    // + 17 = 37, and text alone 48 by 17.
    if (option.toolButtonStyle != Qt::ToolButtonIconOnly) {
        QSize textSize = metrics.size(Qt::TextShowMnemonic, text());
        textSize.setWidth(textSize.width() + metrics.horizontalAdvance(QLatin1Char(' ')) * 2);
        if (option.toolButtonStyle == Qt::ToolButtonTextUnderIcon) {
            height += 4 + textSize.height();
            width = std::max(width, textSize.width());
        } else if (option.toolButtonStyle == Qt::ToolButtonTextBesideIcon) {
            width += 4 + textSize.width();
            height = std::max(height, textSize.height());
        } else {
            width = textSize.width();
            height = textSize.height();
        }
    }
    // Stored before the style is asked, because it is handed this option for both the indicator
    // width and the final size.
    option.rect.setSize(QSize(width, height));
    if (popupMode() == QToolButton::MenuButtonPopup)
        width += style->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, styled);
    // Up to here only icon, text and menu indicator are counted; this step lets the sheet add its
    // border and padding.
    measured.hint = style->sizeFromContents(QStyle::CT_ToolButton, &option, QSize(width, height), styled);
    m_sharedHint = measured;
    return measured.hint;
}

// Resets the flags without asking for a repaint, so the old look stays on screen until something
// else updates the button.
void ToolButton::clearHoverAndPressed()
{
    m_isHover = false;
    m_isPressed = false;
}

// Cheaper than PushButton's version: there is no hasIcon property to keep in step, so a repaint is
// enough and nothing is polished again.
void ToolButton::setIcon(const QIcon &icon)
{
    m_icon = icon;
    QAbstractButton::setIcon(QIcon());
    update();
}

bool ToolButton::event(QEvent *event)
{
    // Qt's setIcon is not virtual, so a call through a QAbstractButton pointer bypasses the kit.
    // The icon is picked up here just before painting. The update() this causes leads to one more
    // paint, by which time Qt's icon is null, so it does not repeat.
    if (event->type() == QEvent::Paint && !QAbstractButton::icon().isNull())
        setIcon(QAbstractButton::icon());
    return QToolButton::event(event);
}

void ToolButton::mousePressEvent(QMouseEvent *event)
{
    buttonTrackPointer(this, m_isPressed, true, [&] { QToolButton::mousePressEvent(event); });
}

void ToolButton::mouseReleaseEvent(QMouseEvent *event)
{
    // Release clears the flag before Qt's handler runs, so the clicked signal finds it already
    // false.
    buttonTrackPointer(this, m_isPressed, false, [&] { QToolButton::mouseReleaseEvent(event); });
}

void ToolButton::enterEvent(QEnterEvent *event)
{
    buttonTrackPointer(this, m_isHover, true, [&] { QToolButton::enterEvent(event); });
}

void ToolButton::leaveEvent(QEvent *event)
{
    buttonTrackPointer(this, m_isHover, false, [&] { QToolButton::leaveEvent(event); });
}

void ToolButton::paintEvent(QPaintEvent *)
{
    paintButton();
}

// Same two layers as in PushButton, but without eliding the text.
void ToolButton::paintButton()
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    option.icon = QIcon();
    const QWidget *styled = LumoraStyleSheet::styledAs(this);
    styled->style()->drawComplexControl(QStyle::CC_ToolButton, &option, &painter, styled);
    if (m_icon.isNull())
        return;
    if (!isEnabled())
        painter.setOpacity(0.43);
    else if (m_isPressed)
        painter.setOpacity(0.63);
    const QSize icon = iconSize();
    // Integer division centres the icon on whole pixels: a 33 px wide button and a 16 px icon give
    // 8 on the left and 9 on the right.
    drawIcon(&painter, QRectF((width() - icon.width()) / 2, (height() - icon.height()) / 2, icon.width(), icon.height()));
}

void ToolButton::drawIcon(QPainter *painter, const QRectF &rect)
{
    buttonDrawPlainIcon(this, m_icon, painter, rect, QIcon::Off);
}

// --- Recolouring ---

namespace Private {

// An icon engine that recolours another icon each time it is asked. It stores no pixmap, so a
// theme change shows at the next paint.
PrimaryButtonIconEngine::PrimaryButtonIconEngine(const QIcon &icon)
    : m_icon(icon)
{
}

// Renders the wrapped icon, then replaces its colours with a single one while keeping its outline.
// Gives a null pixmap for a null icon, a negative size or an icon that yields nothing.
QPixmap PrimaryButtonIconEngine::tinted(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal ratio) const
{
    if (m_icon.isNull() || size.width() < 0 || size.height() < 0)
        return {};
    const QPixmap source = m_icon.pixmap(size, ratio, mode, state);
    if (source.isNull())
        return {};
    QPixmap result(source.size());
    // With the ratio set, the painter below works in logical units: a 16 by 16 request at ratio 2
    // gives 32 by 32 pixels, which a target of 16 by 16 covers.
    result.setDevicePixelRatio(source.devicePixelRatio());
    result.fill(Qt::transparent);
    const bool dark = buttonTheme() == Theme::Dark;
    // Black in the dark theme and white in the light one, the reverse of what one might expect.
    QColor tint = dark ? QColor(Qt::black) : QColor(Qt::white);
    if (mode == QIcon::Disabled)
        tint.setAlphaF(dark ? 0.43f : 0.9f);
    else if (mode == QIcon::Selected)
        tint.setAlphaF(0.63f);
    QPainter painter(&result);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const QRect target(0, 0, size.width(), size.height());
    painter.drawPixmap(target, source);
    // SourceIn multiplies the tint by the alpha already there, so transparent areas stay empty and
    // soft edges stay soft. An edge pixel of alpha 0.5 under a tint of alpha 0.9 ends up at 0.45.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(target, tint);
    return result;
}

void PrimaryButtonIconEngine::paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state)
{
    if (!painter || !rect.isValid())
        return;
    // The ratio comes from the device painted on, so the icon stays sharp on high-density screens;
    // a ratio that is not finite and positive falls back to 1.
    qreal ratio = 1.0;
    if (const QPaintDevice *device = painter->device()) {
        const qreal deviceRatio = device->devicePixelRatioF();
        if (std::isfinite(deviceRatio) && deviceRatio > 0)
            ratio = deviceRatio;
    }
    const QPixmap pixmap = tinted(rect.size(), mode, state, ratio);
    if (!pixmap.isNull())
        painter->drawPixmap(rect, pixmap);
}

QPixmap PrimaryButtonIconEngine::pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state)
{
    return tinted(size, mode, state, 1.0);
}

// The caller owns the new engine. It wraps the same icon, and nothing else needs copying.
QIconEngine *PrimaryButtonIconEngine::clone() const
{
    return new PrimaryButtonIconEngine(m_icon);
}

QPixmap PrimaryButtonIconEngine::scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale)
{
    return tinted(size, mode, state, std::isfinite(scale) && scale > 0 ? scale : 1.0);
}

// Paints the icon in the contrast colour through a temporary tinting icon. The given icon itself
// is not changed.
void drawPrimaryIcon(const QWidget *button, const QIcon &icon, QPainter *painter, const QRectF &rect,
                     QIcon::State state)
{
    const bool dark = buttonTheme() == Theme::Dark;
    const bool enabled = button->isEnabled();
    if (!enabled) {
        painter->save();
        // setOpacity replaces the value paintButton() chose rather than multiplying it. Together
        // with the tint's own alpha, a disabled icon ends at 0.786 × 0.43, about 0.34, in the dark
        // theme and 0.9 × 0.9 = 0.81 in the light one.
        painter->setOpacity(dark ? 0.786 : 0.9);
    }
    // QIcon takes ownership of the engine, so it is freed together with this local icon.
    const QIcon tinted = icon.isNull() ? QIcon() : QIcon(new PrimaryButtonIconEngine(icon));
    tinted.paint(painter, rect.toRect(), Qt::AlignCenter, enabled ? QIcon::Normal : QIcon::Disabled, state);
    if (!enabled)
        painter->restore();
}

// Like the primary tint, but with a colour chosen by the caller and no look at the theme. The mode
// only selects the source pixmap; the colour is used as given.
void paintTintedIcon(QPainter *painter, const QIcon &icon, const QRectF &rect, const QColor &color, QIcon::Mode mode,
                     QIcon::State state)
{
    if (!painter || icon.isNull() || rect.width() <= 0 || rect.height() <= 0)
        return;
    // Rounds to the nearest integer, so 16.4 becomes 16 and 16.5 becomes 17. Lengths beyond the
    // int range are capped first, because converting them would overflow.
    const auto pixels = [](qreal length) {
        return length >= qreal(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max() : qRound(length);
    };
    const QSize size(pixels(rect.width()), pixels(rect.height()));
    qreal ratio = 1.0;
    if (const QPaintDevice *device = painter->device()) {
        const qreal deviceRatio = device->devicePixelRatioF();
        if (std::isfinite(deviceRatio) && deviceRatio > 0)
            ratio = deviceRatio;
    }
    const QPixmap source = icon.pixmap(size, ratio, mode, state);
    if (source.isNull())
        return;
    QPixmap tinted(source.size());
    tinted.setDevicePixelRatio(source.devicePixelRatio());
    tinted.fill(Qt::transparent);
    {
        // The inner scope ends this painter before the pixmap is drawn with the outer one; a
        // pixmap should not be read while a painter is still active on it.
        QPainter tint(&tinted);
        tint.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        const QRect target(QPoint(0, 0), size);
        tint.drawPixmap(target, source);
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(target, color);
    }
    // The source rectangle is in device pixels, so at ratio 2 all 32 by 32 of them map onto a 16
    // by 16 target. The target keeps its fractional position, unlike the icons drawn through
    // toRect().
    painter->drawPixmap(rect, tinted, QRectF(QPointF(0, 0), QSizeF(tinted.size())));
}

} // namespace Private

// --- Primary ---

PrimaryPushButton::PrimaryPushButton(QWidget *parent)
    : PushButton(QStringLiteral("PrimaryPushButton"), QString(), parent)
{
}

PrimaryPushButton::PrimaryPushButton(const QString &text, QWidget *parent)
    : PushButton(QStringLiteral("PrimaryPushButton"), text, parent)
{
}

PrimaryPushButton::PrimaryPushButton(const QIcon &icon, const QString &text, QWidget *parent)
    : PushButton(QStringLiteral("PrimaryPushButton"), icon, text, parent, false)
{
}

void PrimaryPushButton::setIcon(const QIcon &icon)
{
    PushButton::setIcon(icon);
}

// Runs from PushButton::paintButton(), which has already placed the icon; only the colouring
// differs from the base.
void PrimaryPushButton::drawIcon(QPainter *painter, const QRectF &rect)
{
    Private::drawPrimaryIcon(this, icon(), painter, rect, QIcon::Off);
}

PrimaryToolButton::PrimaryToolButton(QWidget *parent)
    : ToolButton(parent)
{
    // The base constructor has already applied the ToolButton role, and this call puts the primary
    // one in its place.
    initLumoraToolButton(QStringLiteral("PrimaryToolButton"));
}

PrimaryToolButton::PrimaryToolButton(const QIcon &icon, QWidget *parent)
    : ToolButton(icon, parent)
{
    initLumoraToolButton(QStringLiteral("PrimaryToolButton"));
}

PrimaryToolButton::PrimaryToolButton(const QString &iconPath, QWidget *parent)
    : PrimaryToolButton(QIcon(iconPath), parent)
{
}

void PrimaryToolButton::setIcon(const QIcon &icon)
{
    ToolButton::setIcon(icon);
}

void PrimaryToolButton::drawIcon(QPainter *painter, const QRectF &rect)
{
    Private::drawPrimaryIcon(this, icon(), painter, rect, QIcon::Off);
}

// --- Transparent ---

TransparentPushButton::TransparentPushButton(QWidget *parent)
    : PushButton(QStringLiteral("TransparentPushButton"), QString(), parent)
{
}

TransparentPushButton::TransparentPushButton(const QString &text, QWidget *parent)
    : PushButton(QStringLiteral("TransparentPushButton"), text, parent)
{
}

TransparentPushButton::TransparentPushButton(const QIcon &icon, const QString &text, QWidget *parent)
    : PushButton(QStringLiteral("TransparentPushButton"), icon, text, parent, false)
{
}

// Hands role and a null icon to the base, which leaves a null icon unset. With no drawIcon
// override, the icon keeps its own colours.
TransparentToolButton::TransparentToolButton(QWidget *parent)
    : ToolButton(QStringLiteral("TransparentToolButton"), QIcon(), parent)
{
}

TransparentToolButton::TransparentToolButton(const QIcon &icon, QWidget *parent)
    : ToolButton(QStringLiteral("TransparentToolButton"), icon, parent)
{
}

TransparentToolButton::TransparentToolButton(const QString &iconPath, QWidget *parent)
    : TransparentToolButton(QIcon(iconPath), parent)
{
}

// --- Toggle ---

TogglePushButton::TogglePushButton(QWidget *parent)
    : TogglePushButton(QStringLiteral("TogglePushButton"), QIcon(), QString(), parent)
{
}

TogglePushButton::TogglePushButton(const QString &text, QWidget *parent)
    : TogglePushButton(QStringLiteral("TogglePushButton"), QIcon(), text, parent)
{
}

TogglePushButton::TogglePushButton(const QIcon &icon, const QString &text, QWidget *parent)
    : TogglePushButton(QStringLiteral("TogglePushButton"), icon, text, parent)
{
}

// The constructor the other toggle kinds build on: it makes the button checkable and passes their
// role through, so it is styled once under that role.
TogglePushButton::TogglePushButton(const QString &role, const QIcon &icon, const QString &text, QWidget *parent)
    : PushButton(role, icon, text, parent, true)
{
}

// Unchecked, the icon looks as on a plain button. Checked, it takes the contrast colour and the
// icon's On variant, so an icon with separate On pictures switches to them.
void TogglePushButton::drawIcon(QPainter *painter, const QRectF &rect)
{
    if (!isChecked())
        PushButton::drawIcon(painter, rect);
    else
        Private::drawPrimaryIcon(this, icon(), painter, rect, QIcon::On);
}

ToggleToolButton::ToggleToolButton(QWidget *parent)
    : ToolButton(parent)
{
    // Comes before the role is applied, but after the base constructor has styled the button as a
    // plain ToolButton.
    setCheckable(true);
    initLumoraToolButton(QStringLiteral("ToggleToolButton"));
}

ToggleToolButton::ToggleToolButton(const QIcon &icon, QWidget *parent)
    : ToolButton(icon, parent)
{
    setCheckable(true);
    initLumoraToolButton(QStringLiteral("ToggleToolButton"));
}

ToggleToolButton::ToggleToolButton(const QString &iconPath, QWidget *parent)
    : ToggleToolButton(QIcon(iconPath), parent)
{
}

void ToggleToolButton::drawIcon(QPainter *painter, const QRectF &rect)
{
    if (!isChecked())
        ToolButton::drawIcon(painter, rect);
    else
        Private::drawPrimaryIcon(this, icon(), painter, rect, QIcon::On);
}

// Adds only constructors: role and behaviour are those of TogglePushButton.
ToggleButton::ToggleButton(QWidget *parent)
    : TogglePushButton(parent)
{
}

ToggleButton::ToggleButton(const QString &text, QWidget *parent)
    : TogglePushButton(text, parent)
{
}

ToggleButton::ToggleButton(const QIcon &icon, const QString &text, QWidget *parent)
    : TogglePushButton(icon, text, parent)
{
}

TransparentTogglePushButton::TransparentTogglePushButton(QWidget *parent)
    : TogglePushButton(QStringLiteral("TransparentTogglePushButton"), QIcon(), QString(), parent)
{
}

TransparentTogglePushButton::TransparentTogglePushButton(const QString &text, QWidget *parent)
    : TogglePushButton(QStringLiteral("TransparentTogglePushButton"), QIcon(), text, parent)
{
}

TransparentTogglePushButton::TransparentTogglePushButton(const QIcon &icon, const QString &text, QWidget *parent)
    : TogglePushButton(QStringLiteral("TransparentTogglePushButton"), icon, text, parent)
{
}

TransparentToggleToolButton::TransparentToggleToolButton(QWidget *parent)
    : ToggleToolButton(parent)
{
    // The third role in a row, after ToolButton and ToggleToolButton from the base constructors.
    // Checkability and the checked icon colouring are inherited.
    initLumoraToolButton(QStringLiteral("TransparentToggleToolButton"));
}

TransparentToggleToolButton::TransparentToggleToolButton(const QIcon &icon, QWidget *parent)
    : ToggleToolButton(icon, parent)
{
    initLumoraToolButton(QStringLiteral("TransparentToggleToolButton"));
}

TransparentToggleToolButton::TransparentToggleToolButton(const QString &iconPath, QWidget *parent)
    : TransparentToggleToolButton(QIcon(iconPath), parent)
{
}

// --- Pill ---

namespace {

// The capsule: unchecked outlined and inset by 1 px, checked filled edge to edge with the accent.
void pillPaintCapsule(QAbstractButton *button, bool hover)
{
    // This painter has to end before the base class paints, since a widget takes only one active
    // painter at a time. It does so when the function returns, which is why the capsule has a
    // function of its own.
    QPainter painter(button);
    painter.setRenderHint(QPainter::Antialiasing);
    const Theme theme = buttonTheme();
    const bool dark = theme == Theme::Dark;
    const bool enabled = button->isEnabled();
    const bool down = button->isDown();
    QColor fill;
    if (!button->isChecked()) {
        painter.setPen(dark ? QColor(255, 255, 255, 18) : QColor(0, 0, 0, 15));
        // Disabled is tested first, so a disabled pill shows no hover or pressed look. Unchecked,
        // hover and pressed share one fill.
        if (!enabled)
            fill = dark ? QColor(255, 255, 255, 11) : QColor(249, 249, 249, 75);
        else if (down || hover)
            fill = dark ? QColor(255, 255, 255, 21) : QColor(249, 249, 249, 128);
        else
            fill = dark ? QColor(255, 255, 255, 15) : QColor(243, 243, 243, 194);
        painter.setBrush(fill);
        // The radius is half the height drawn, which makes the ends full half circles: a button 32
        // px high gives an outline 30 high with radius 15, or radius 16 when checked.
        const qreal radius = (button->height() - 2) / 2.0;
        painter.drawRoundedRect(QRectF(1, 1, button->width() - 2, button->height() - 2), radius, radius);
        return;
    }
    painter.setPen(Qt::NoPen);
    // A disabled checked pill drops the accent for a neutral grey. Otherwise pressed wins over
    // hover, each with its own shade derived from the accent for the current theme.
    if (!enabled)
        fill = dark ? QColor(255, 255, 255, 40) : QColor(0, 0, 0, 55);
    else if (down)
        fill = derivedThemeColor(themeColor(), ThemeColor::Dark2, theme);
    else if (hover)
        fill = derivedThemeColor(themeColor(), ThemeColor::Dark1, theme);
    else
        fill = themeColor();
    painter.setBrush(fill);
    const qreal radius = button->height() / 2.0;
    painter.drawRoundedRect(QRectF(0, 0, button->width(), button->height()), radius, radius);
}

} // namespace

PillPushButton::PillPushButton(QWidget *parent)
    : TogglePushButton(QStringLiteral("PillPushButton"), QIcon(), QString(), parent)
{
}

PillPushButton::PillPushButton(const QString &text, QWidget *parent)
    : TogglePushButton(QStringLiteral("PillPushButton"), QIcon(), text, parent)
{
}

PillPushButton::PillPushButton(const QIcon &icon, const QString &text, QWidget *parent)
    : TogglePushButton(QStringLiteral("PillPushButton"), icon, text, parent)
{
}

// The order matters: the capsule goes first, as the base class then draws text and icon over it.
// Reversed, the fill would cover them.
void PillPushButton::paintEvent(QPaintEvent *event)
{
    pillPaintCapsule(this, isHover());
    PushButton::paintEvent(event);
}

PillToolButton::PillToolButton(QWidget *parent)
    : ToggleToolButton(parent)
{
    // Replaces the toggle role set by the base constructor; the button is already checkable by
    // then.
    initLumoraToolButton(QStringLiteral("PillToolButton"));
}

PillToolButton::PillToolButton(const QIcon &icon, QWidget *parent)
    : ToggleToolButton(icon, parent)
{
    initLumoraToolButton(QStringLiteral("PillToolButton"));
}

void PillToolButton::paintEvent(QPaintEvent *event)
{
    // Uses the hover flag kept by the enter and leave handlers, while the pressed look comes from
    // Qt's isDown().
    pillPaintCapsule(this, isHover());
    ToolButton::paintEvent(event);
}

} // namespace LumoraQt
