/*
 * Builds a control of two buttons side by side: the content on the left and a narrow drop half on
 * the right. A click on the content is passed on as the control's own clicked signal; a click on
 * the drop half emits dropDownClicked and then opens the referenced menu under the whole control.
 * Setters that change the content or the drop half end in syncDropButtonSize, which keeps both at
 * one height. The primary variants reuse the same constructors and are told apart by the object
 * name they pass down.
 */
#include "kit/button/split_button.h"

#include "kit/button/button_p.h"
#include "kit/icon.h"
#include "kit/menu/menu_action_list_widget.h"
#include "kit/menu/round_menu.h"
#include "kit/style_sheet.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>

namespace LumoraQt {

// --- SplitDropButton ---

SplitDropButton::SplitDropButton(QWidget *parent)
    : ToolButton(parent)
{
    // Painted by ToolButton's paint through its stand-in, with the chevron over it.
    LumoraStyleSheet::setSharedRole(this, QStringLiteral("SplitDropButton"));
    // The button's own icon stays empty: paintEvent draws the chevron or m_dropIcon itself, on top
    // of what the base painted.
    setIcon(QIcon());
    setIconSize(QSize(10, 10));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The animation finds the property by its name, so renaming arrowOffset would stop the bounce
    // without a compile error. Each step calls setArrowOffset, which repaints.
    m_arrowAnimation = new QPropertyAnimation(this, "arrowOffset", this);
    m_arrowAnimation->setStartValue(0.0);
    m_arrowAnimation->setEndValue(0.0);
}

void SplitDropButton::setArrowOffset(qreal offset)
{
    // qFuzzyCompare is relative and fails near zero, the resting offset; adding 1 to both sides
    // cures that. For 0 against 1e-14 the plain test says different, while 1 against 1 + 1e-14
    // counts as equal and saves a repaint.
    if (qFuzzyCompare(offset + 1.0, m_arrowOffset + 1.0))
        return;
    m_arrowOffset = offset;
    update();
}

// The flag set here decides between icon and chevron in the press, release and paint handlers. A
// null icon clears it and brings the chevron back.
void SplitDropButton::setDropIcon(const QIcon &icon)
{
    m_dropIcon = icon;
    m_customDropIcon = !icon.isNull();
    if (m_customDropIcon && m_arrowAnimation) {
        // Stopped before the reset, or a bounce still running would write its next step over the
        // 0.
        m_arrowAnimation->stop();
        setArrowOffset(0);
    }
    update();
}

// Affects a custom drop icon only; the chevron is drawn at a fixed 10 by 10.
void SplitDropButton::setDropIconSize(const QSize &size)
{
    setIconSize(size);
    update();
}

void SplitDropButton::animateArrow(qreal endOffset, int durationMs, QEasingCurve::Type easing)
{
    if (!m_arrowAnimation) {
        setArrowOffset(endOffset);
        return;
    }
    // start() does nothing on a running animation, so it has to be stopped first. Starting from
    // the current offset avoids a jump: released when the chevron is at 1.2, it moves from 1.2
    // back to 0, not from 2.
    m_arrowAnimation->stop();
    m_arrowAnimation->setStartValue(m_arrowOffset);
    m_arrowAnimation->setEndValue(endOffset);
    m_arrowAnimation->setDuration(durationMs);
    m_arrowAnimation->setEasingCurve(easing);
    m_arrowAnimation->start();
}

void SplitDropButton::mousePressEvent(QMouseEvent *event)
{
    if (!m_customDropIcon)
        animateArrow(2.0, 150, QEasingCurve::OutQuad);
    ToolButton::mousePressEvent(event);
}

void SplitDropButton::mouseReleaseEvent(QMouseEvent *event)
{
    // Started before the base call, because the base release handler emits clicked, and the menu
    // opens inside that signal.
    if (!m_customDropIcon)
        animateArrow(0.0, 500, QEasingCurve::OutElastic);
    ToolButton::mouseReleaseEvent(event);
}

void SplitDropButton::paintEvent(QPaintEvent *event)
{
    // The base must be done before the painter below is created, since a widget can have only one
    // active painter.
    ToolButton::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = ThemeManager::instance()->effectiveTheme() == Theme::Dark;
    const bool enabled = isEnabled();
    // The order matters: a pressed button is normally under the mouse too, so isDown is tested
    // before hover, giving 0.5 and not 1.0. A disabled primary half skips the first case; its
    // chevron is told about the disabled state through the enabled argument below.
    if (!enabled && !isPrimaryDropButton())
        painter.setOpacity(dark ? 0.43 : 0.36);
    else if (isDown())
        painter.setOpacity(pressedOpacity());
    else if (underMouse() || isHover())
        painter.setOpacity(hoverOpacity());
    else
        painter.setOpacity(idleOpacity());

    if (m_customDropIcon) {
        QSize size = iconSize();
        if (!size.isValid())
            size = QSize(10, 10);
        const QRect rect((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(), size.height());
        m_dropIcon.paint(&painter, rect, Qt::AlignCenter, enabled ? QIcon::Normal : QIcon::Disabled, QIcon::Off);
        return;
    }
    // Integer division places the chevron on whole pixels before the offset is added: at 31 by 33
    // with offset 2, x is 10 and y is 16 - 5 + 2 = 13. A disabled button ignores the offset. The
    // plain chevron is rounded by toRect, so it moves in whole pixels.
    const QRectF rect((width() - 10) / 2, height() / 2 - 5 + (enabled ? m_arrowOffset : 0.0), 10, 10);
    if (isPrimaryDropButton())
        Private::drawChevronIcon(&painter, rect, true, enabled);
    else
        LumoraQt::icon(LumoraIcon::ArrowDown, dark ? Theme::Dark : Theme::Light)
            .paint(&painter, rect.toRect(), Qt::AlignCenter, QIcon::Normal, QIcon::Off);
}

PrimarySplitDropButton::PrimarySplitDropButton(QWidget *parent)
    : SplitDropButton(parent)
{
    // Replaces the role the SplitDropButton constructor has just set.
    LumoraStyleSheet::setSharedRole(this, QStringLiteral("PrimarySplitDropButton"));
}

// --- SplitWidgetBase ---

SplitWidgetBase::SplitWidgetBase(QWidget *parent)
    : QWidget(parent)
{
    // A plain drop half is built first for all variants; the primary ones swap it through
    // setDropButton afterwards.
    m_dropButton = new SplitDropButton(this);
    m_layout = new QHBoxLayout(this);
    m_layout->setSpacing(0);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->addWidget(m_dropButton);
    connectDropButton();
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SplitWidgetBase::connectDropButton()
{
    // Binds to whichever button m_dropButton holds now, so it has to run once after each
    // assignment of that member. The signal goes out first, which lets a directly connected
    // handler set or replace the menu before it is shown.
    connect(m_dropButton, &QAbstractButton::clicked, this, [this] {
        Q_EMIT dropDownClicked();
        showFlyout();
    });
}

void SplitWidgetBase::setWidget(QWidget *widget)
{
    if (!widget || !m_layout)
        return;
    if (m_contentWidget) {
        m_layout->removeWidget(m_contentWidget);
        m_contentWidget->hide();
    }
    m_contentWidget = widget;
    widget->setParent(this);
    // Index 0 keeps the content left of the drop half, whatever was added before it. The show()
    // after it is needed because setParent hides a widget that it moves.
    m_layout->insertWidget(0, widget, 1, Qt::AlignLeft);
    widget->show();
    syncDropButtonSize();
}

void SplitWidgetBase::setDropButton(QToolButton *button)
{
    // Passing the current button must stop here, or it would be scheduled for deletion below and
    // then put back into the layout.
    if (!button || !m_layout || button == m_dropButton)
        return;
    if (m_dropButton) {
        m_layout->removeWidget(m_dropButton);
        m_dropButton->hide();
        m_dropButton->deleteLater();
    }
    m_dropButton = button;
    button->setParent(this);
    connectDropButton();
    m_layout->addWidget(button);
    button->show();
    syncDropButtonSize();
}

void SplitWidgetBase::setDropIcon(const QIcon &icon)
{
    // Any QToolButton may serve as drop half. A SplitDropButton needs its own setter, which
    // switches off the chevron; another button just takes an ordinary icon.
    if (auto *drop = qobject_cast<SplitDropButton *>(m_dropButton))
        drop->setDropIcon(icon);
    else if (m_dropButton)
        m_dropButton->setIcon(icon);
    syncDropButtonSize();
}

void SplitWidgetBase::setDropIconSize(const QSize &size)
{
    if (auto *drop = qobject_cast<SplitDropButton *>(m_dropButton))
        drop->setDropIconSize(size);
    else if (m_dropButton)
        m_dropButton->setIconSize(size);
    syncDropButtonSize();
}

void SplitWidgetBase::syncDropButtonSize()
{
    // During construction there is no content yet, so nothing is sized until setWidget has run.
    if (!m_dropButton || !m_contentWidget)
        return;
    // Polishing first lets style sheet padding and fonts count in the size hint. setFixedHeight
    // also sets the minimum height, so on a later call the maximum starts from the height reached
    // before: after 40, a hint of 32 still gives 40.
    m_contentWidget->ensurePolished();
    const int height = std::max(m_contentWidget->minimumHeight(), m_contentWidget->sizeHint().height());
    m_contentWidget->setFixedHeight(height);
    m_dropButton->setFixedHeight(height);
}

void SplitWidgetBase::showMenu()
{
    RoundMenu *menu = m_menu;
    if (!menu)
        return;
    // The view gets its minimum width before the two adjustSize calls, so the menu measures itself
    // at least as wide as the control.
    menu->view()->setMinimumWidth(width());
    menu->view()->adjustSize();
    menu->adjustSize();
    const int left = menu->layout() ? menu->layout()->contentsMargins().left() : 0;
    // Centres the menu on the control, shifted by its left margin: margin 12, control 120 and menu
    // 144 give 12 + 60 - 72 = 0. The widths are only right after adjustSize.
    const int x = left + width() / 2 - menu->width() / 2;
    menu->exec(mapToGlobal(QPoint(x, height())), true, MenuAnimationType::DropDown);
}

// --- Content classes ---

SplitPushButton::SplitPushButton(PushButton *content, const QString &objectName, QWidget *parent)
    : SplitWidgetBase(parent)
    , m_button(content)
{
    // The name doubles as the variant switch and must match the literal in PrimarySplitPushButton
    // exactly; with any other name the plain drop half stays.
    if (objectName == QLatin1String("primarySplitPushButton"))
        setDropButton(new PrimarySplitDropButton(this));
    content->setParent(this);
    // Named before setWidget, which polishes and measures the content, so that style rules
    // selecting by object name already apply.
    content->setObjectName(objectName);
    setWidget(content);
    connect(content, &QAbstractButton::clicked, this, &SplitPushButton::clicked);
}

SplitPushButton::SplitPushButton(QWidget *parent)
    : SplitPushButton(new PushButton, QStringLiteral("splitPushButton"), parent)
{
}

SplitPushButton::SplitPushButton(const QString &text, QWidget *parent)
    : SplitPushButton(parent)
{
    setText(text);
}

SplitPushButton::SplitPushButton(const QIcon &icon, const QString &text, QWidget *parent)
    : SplitPushButton(text, parent)
{
    setIcon(icon);
}

QString SplitPushButton::text() const
{
    return m_button->text();
}

void SplitPushButton::setText(const QString &text)
{
    m_button->setText(text);
    syncDropButtonSize();
    // The control has a fixed size policy; outside a layout nothing else would resize it to the
    // new text.
    adjustSize();
}

QIcon SplitPushButton::icon() const
{
    return m_button->icon();
}

void SplitPushButton::setIcon(const QIcon &icon)
{
    m_button->setIcon(icon);
    syncDropButtonSize();
}

QSize SplitPushButton::iconSize() const
{
    return m_button->iconSize();
}

void SplitPushButton::setIconSize(const QSize &size)
{
    m_button->setIconSize(size);
    syncDropButtonSize();
}

// Goes straight to the protected constructor with its own content button. The two constructors
// below chain through this one, so the swap of the drop half happens once.
PrimarySplitPushButton::PrimarySplitPushButton(QWidget *parent)
    : SplitPushButton(new PrimaryPushButton, QStringLiteral("primarySplitPushButton"), parent)
{
}

PrimarySplitPushButton::PrimarySplitPushButton(const QString &text, QWidget *parent)
    : PrimarySplitPushButton(parent)
{
    setText(text);
}

PrimarySplitPushButton::PrimarySplitPushButton(const QIcon &icon, const QString &text, QWidget *parent)
    : PrimarySplitPushButton(text, parent)
{
    setIcon(icon);
}

// Same steps and same order as in SplitPushButton, with a name literal of its own to match.
SplitToolButton::SplitToolButton(ToolButton *content, const QString &objectName, QWidget *parent)
    : SplitWidgetBase(parent)
    , m_button(content)
{
    if (objectName == QLatin1String("primarySplitToolButton"))
        setDropButton(new PrimarySplitDropButton(this));
    content->setParent(this);
    content->setObjectName(objectName);
    setWidget(content);
    connect(content, &QAbstractButton::clicked, this, &SplitToolButton::clicked);
}

SplitToolButton::SplitToolButton(QWidget *parent)
    : SplitToolButton(new ToolButton, QStringLiteral("splitToolButton"), parent)
{
}

SplitToolButton::SplitToolButton(const QIcon &icon, QWidget *parent)
    : SplitToolButton(parent)
{
    setIcon(icon);
}

SplitToolButton::SplitToolButton(const QString &iconPath, QWidget *parent)
    : SplitToolButton(QIcon(iconPath), parent)
{
}

QIcon SplitToolButton::icon() const
{
    return m_button->icon();
}

void SplitToolButton::setIcon(const QIcon &icon)
{
    m_button->setIcon(icon);
    syncDropButtonSize();
}

QSize SplitToolButton::iconSize() const
{
    return m_button->iconSize();
}

void SplitToolButton::setIconSize(const QSize &size)
{
    m_button->setIconSize(size);
    syncDropButtonSize();
}

PrimarySplitToolButton::PrimarySplitToolButton(QWidget *parent)
    : SplitToolButton(new PrimaryToolButton, QStringLiteral("primarySplitToolButton"), parent)
{
}

PrimarySplitToolButton::PrimarySplitToolButton(const QIcon &icon, QWidget *parent)
    : PrimarySplitToolButton(parent)
{
    setIcon(icon);
}

PrimarySplitToolButton::PrimarySplitToolButton(const QString &iconPath, QWidget *parent)
    : PrimarySplitToolButton(QIcon(iconPath), parent)
{
}

RoundMenu *SplitWidgetBase::dropDownMenu() const
{
    return m_menu;
}

RoundMenu *SplitWidgetBase::flyout() const
{
    return m_menu;
}

// flyout and dropDownMenu are two names for one pointer, so this also replaces a menu given to
// setDropDownMenu. The menu replaced is neither hidden nor deleted.
void SplitWidgetBase::setFlyout(RoundMenu *flyout)
{
    m_menu = flyout;
}

void SplitWidgetBase::setDropDownMenu(RoundMenu *menu)
{
    m_menu = menu;
}

} // namespace LumoraQt
