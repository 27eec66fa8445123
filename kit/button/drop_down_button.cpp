#include "kit/button/drop_down_button.h"

#include "kit/button/button_p.h"
#include "kit/icon.h"
#include "kit/menu/menu_action_list_widget.h"
#include "kit/menu/round_menu.h"

#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>

namespace LumoraQt {

namespace Private {

void drawChevronIcon(QPainter *painter, const QRectF &rect, bool white, bool enabled)
{
    const bool dark = ThemeManager::instance()->effectiveTheme() == Theme::Dark;
    QIcon glyph;
    if (white)
        glyph = icon(LumoraIcon::ArrowDown, dark && enabled ? Theme::Light : Theme::Dark);
    else if (dark)
        glyph = icon(LumoraIcon::ArrowDown, Theme::Dark);
    else
        glyph = icon(LumoraIcon::ArrowDown, Theme::Light, QColor(QStringLiteral("#646464")));
    glyph.paint(painter, rect.toRect(), Qt::AlignCenter, QIcon::Normal, QIcon::Off);
}

void drawDropDownChevron(QWidget *button, int offset, bool hover, bool pressed, bool white)
{
    QPainter painter(button);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool enabled = button->isEnabled();
    if (!enabled) {
        painter.setOpacity(ThemeManager::instance()->effectiveTheme() == Theme::Dark ? 0.43 : 0.6);
        offset = 0;
    } else if (hover) {
        painter.setOpacity(0.8);
    } else if (pressed) {
        painter.setOpacity(0.7);
    }
    drawChevronIcon(&painter, QRectF(button->width() - 22, button->height() / 2 - 5 + offset, 10, 10), white, enabled);
}

MenuAnimationType dropDownMenuType(const QRect &available, const QPoint &below, const QPoint &above, int itemsHeight)
{
    const int roomBelow = std::min(itemsHeight, menuAvailableViewSize(available, below, MenuAnimationType::DropDown).height());
    const int roomAbove = std::min(itemsHeight, menuAvailableViewSize(available, above, MenuAnimationType::PullUp).height());
    return roomBelow >= roomAbove ? MenuAnimationType::DropDown : MenuAnimationType::PullUp;
}

void openDropDownMenu(QWidget *button, RoundMenu *menu)
{
    if (!menu)
        return;
    menu->view()->setMinimumWidth(button->width());
    menu->adjustContentSize(QPoint(0, 0), MenuAnimationType::None);
    const int left = menu->layout() ? menu->layout()->contentsMargins().left() : 0;
    const int x = left + button->width() / 2 - menu->width() / 2;
    const QPoint below = button->mapToGlobal(QPoint(x, button->height()));
    const QPoint above = button->mapToGlobal(QPoint(x, 0));
    const MenuAnimationType type =
        dropDownMenuType(menuAvailableGeometry(below), below, above, menu->view()->itemsHeight());
    const QPoint point = type == MenuAnimationType::DropDown ? below : above;
    menu->adjustContentSize(point, type);
    menu->exec(point, true, type);
}

DropDownArrow::DropDownArrow(QWidget *button)
    : m_button(button)
    , m_animation(new QPropertyAnimation(button, "arrowOffset", button))
{
}

void DropDownArrow::hold(RoundMenu *value)
{
    menu = value;
}

RoundMenu *DropDownArrow::heldMenu() const
{
    return menu;
}

void DropDownArrow::setOffset(int value)
{
    offset = value;
    m_button->update();
}

void DropDownArrow::animate(int endOffset, int durationMs, QEasingCurve::Type easing)
{
    m_animation->stop();
    m_animation->setStartValue(offset);
    m_animation->setEndValue(endOffset);
    m_animation->setDuration(durationMs);
    m_animation->setEasingCurve(easing);
    m_animation->start();
}

void DropDownArrow::showMenu()
{
    openDropDownMenu(m_button, menu);
}

void DropDownArrow::press()
{
    animate(2, 150, QEasingCurve::OutQuad);
}

void DropDownArrow::release(const QMouseEvent *event)
{
    animate(0, 500, QEasingCurve::OutElastic);
    if (event->button() == Qt::LeftButton && m_button->rect().contains(event->position().toPoint()))
        showMenu();
}

void DropDownArrow::paint(bool hover, bool pressed, bool white)
{
    drawDropDownChevron(m_button, offset, hover, pressed, white);
}

} // namespace Private

// --- DropDownPushButton ---

DropDownPushButton::DropDownPushButton(QWidget *parent)
    : PushButton(parent)
{
    initDropDown();
}

DropDownPushButton::DropDownPushButton(const QString &text, QWidget *parent)
    : PushButton(text, parent)
{
    initDropDown();
}

DropDownPushButton::DropDownPushButton(const QIcon &icon, const QString &text, QWidget *parent)
    : PushButton(icon, text, parent)
{
    initDropDown();
}

void DropDownPushButton::initDropDown()
{
    initLumoraButton(QStringLiteral("DropDownPushButton"));
}

void DropDownPushButton::setArrowOffset(int offset)
{
    m_dropDown.setOffset(offset);
}

void DropDownPushButton::animateArrow(int endOffset, int durationMs, QEasingCurve::Type easing)
{
    m_dropDown.animate(endOffset, durationMs, easing);
}

void DropDownPushButton::mousePressEvent(QMouseEvent *event)
{
    PushButton::mousePressEvent(event);
    m_dropDown.press();
}

void DropDownPushButton::mouseReleaseEvent(QMouseEvent *event)
{
    // A clicked handler may delete the menu (the guarded pointer clears) or the button itself.
    const QPointer<QWidget> alive(this);
    PushButton::mouseReleaseEvent(event);
    if (!alive)
        return;
    m_dropDown.release(event);
}

void DropDownPushButton::paintEvent(QPaintEvent *event)
{
    PushButton::paintEvent(event);
    m_dropDown.paint(isHover(), isPressed(), false);
}

// --- DropDownToolButton ---

DropDownToolButton::DropDownToolButton(QWidget *parent)
    : ToolButton(parent)
{
    initDropDown();
}

DropDownToolButton::DropDownToolButton(const QIcon &icon, QWidget *parent)
    : ToolButton(icon, parent)
{
    initDropDown();
}

DropDownToolButton::DropDownToolButton(const QString &iconPath, QWidget *parent)
    : DropDownToolButton(QIcon(iconPath), parent)
{
}

void DropDownToolButton::initDropDown()
{
    initLumoraToolButton(QStringLiteral("DropDownToolButton"));
}

void DropDownToolButton::showMenu()
{
    m_dropDown.showMenu();
}

void DropDownToolButton::setArrowOffset(int offset)
{
    m_dropDown.setOffset(offset);
}

void DropDownToolButton::animateArrow(int endOffset, int durationMs, QEasingCurve::Type easing)
{
    m_dropDown.animate(endOffset, durationMs, easing);
}

void DropDownToolButton::drawIcon(QPainter *painter, const QRectF &rect)
{
    ToolButton::drawIcon(painter, QRectF(12, rect.y(), rect.width(), rect.height()));
}

void DropDownToolButton::mousePressEvent(QMouseEvent *event)
{
    ToolButton::mousePressEvent(event);
    m_dropDown.press();
}

void DropDownToolButton::mouseReleaseEvent(QMouseEvent *event)
{
    const QPointer<QWidget> alive(this);
    ToolButton::mouseReleaseEvent(event);
    if (!alive)
        return;
    m_dropDown.release(event);
}

void DropDownToolButton::paintEvent(QPaintEvent *event)
{
    ToolButton::paintEvent(event);
    m_dropDown.paint(isHover(), isPressed(), false);
}

// --- Transparent twins ---

TransparentDropDownPushButton::TransparentDropDownPushButton(QWidget *parent)
    : DropDownPushButton(parent)
{
    initLumoraButton(QStringLiteral("TransparentDropDownPushButton"));
}

TransparentDropDownPushButton::TransparentDropDownPushButton(const QString &text, QWidget *parent)
    : DropDownPushButton(text, parent)
{
    initLumoraButton(QStringLiteral("TransparentDropDownPushButton"));
}

TransparentDropDownPushButton::TransparentDropDownPushButton(const QIcon &icon, const QString &text, QWidget *parent)
    : DropDownPushButton(icon, text, parent)
{
    initLumoraButton(QStringLiteral("TransparentDropDownPushButton"));
}

TransparentDropDownToolButton::TransparentDropDownToolButton(QWidget *parent)
    : DropDownToolButton(parent)
{
    initLumoraToolButton(QStringLiteral("TransparentDropDownToolButton"));
}

TransparentDropDownToolButton::TransparentDropDownToolButton(const QIcon &icon, QWidget *parent)
    : DropDownToolButton(icon, parent)
{
    initLumoraToolButton(QStringLiteral("TransparentDropDownToolButton"));
}

TransparentDropDownToolButton::TransparentDropDownToolButton(const QString &iconPath, QWidget *parent)
    : TransparentDropDownToolButton(QIcon(iconPath), parent)
{
}

// --- PrimaryDropDownPushButton ---

PrimaryDropDownPushButton::PrimaryDropDownPushButton(QWidget *parent)
    : PrimaryPushButton(parent)
{
    initDropDown();
}

PrimaryDropDownPushButton::PrimaryDropDownPushButton(const QString &text, QWidget *parent)
    : PrimaryPushButton(text, parent)
{
    initDropDown();
}

PrimaryDropDownPushButton::PrimaryDropDownPushButton(const QIcon &icon, const QString &text, QWidget *parent)
    : PrimaryPushButton(icon, text, parent)
{
    initDropDown();
}

void PrimaryDropDownPushButton::initDropDown()
{
    initLumoraButton(QStringLiteral("PrimaryDropDownPushButton"));
}

void PrimaryDropDownPushButton::showMenu()
{
    m_dropDown.showMenu();
}

void PrimaryDropDownPushButton::setArrowOffset(int offset)
{
    m_dropDown.setOffset(offset);
}

void PrimaryDropDownPushButton::animateArrow(int endOffset, int durationMs, QEasingCurve::Type easing)
{
    m_dropDown.animate(endOffset, durationMs, easing);
}

void PrimaryDropDownPushButton::mousePressEvent(QMouseEvent *event)
{
    PrimaryPushButton::mousePressEvent(event);
    m_dropDown.press();
}

void PrimaryDropDownPushButton::mouseReleaseEvent(QMouseEvent *event)
{
    const QPointer<QWidget> alive(this);
    PrimaryPushButton::mouseReleaseEvent(event);
    if (!alive)
        return;
    m_dropDown.release(event);
}

void PrimaryDropDownPushButton::paintEvent(QPaintEvent *event)
{
    PrimaryPushButton::paintEvent(event);
    m_dropDown.paint(isHover(), isPressed(), true);
}

// --- PrimaryDropDownToolButton ---

PrimaryDropDownToolButton::PrimaryDropDownToolButton(QWidget *parent)
    : PrimaryToolButton(parent)
{
    initDropDown();
}

PrimaryDropDownToolButton::PrimaryDropDownToolButton(const QIcon &icon, QWidget *parent)
    : PrimaryToolButton(icon, parent)
{
    initDropDown();
}

PrimaryDropDownToolButton::PrimaryDropDownToolButton(const QString &iconPath, QWidget *parent)
    : PrimaryDropDownToolButton(QIcon(iconPath), parent)
{
}

void PrimaryDropDownToolButton::initDropDown()
{
    initLumoraToolButton(QStringLiteral("PrimaryDropDownToolButton"));
}

void PrimaryDropDownToolButton::showMenu()
{
    m_dropDown.showMenu();
}

void PrimaryDropDownToolButton::setArrowOffset(int offset)
{
    m_dropDown.setOffset(offset);
}

void PrimaryDropDownToolButton::animateArrow(int endOffset, int durationMs, QEasingCurve::Type easing)
{
    m_dropDown.animate(endOffset, durationMs, easing);
}

void PrimaryDropDownToolButton::drawIcon(QPainter *painter, const QRectF &rect)
{
    PrimaryToolButton::drawIcon(painter, QRectF(12, rect.y(), rect.width(), rect.height()));
}

void PrimaryDropDownToolButton::mousePressEvent(QMouseEvent *event)
{
    PrimaryToolButton::mousePressEvent(event);
    m_dropDown.press();
}

void PrimaryDropDownToolButton::mouseReleaseEvent(QMouseEvent *event)
{
    const QPointer<QWidget> alive(this);
    PrimaryToolButton::mouseReleaseEvent(event);
    if (!alive)
        return;
    m_dropDown.release(event);
}

void PrimaryDropDownToolButton::paintEvent(QPaintEvent *event)
{
    PrimaryToolButton::paintEvent(event);
    m_dropDown.paint(isHover(), isPressed(), true);
}

} // namespace LumoraQt
