/*
 * Computes where a menu goes and how much room its list has, and plays the opening. The free
 * functions are pure arithmetic on an available rectangle, apart from the one that looks up the
 * screen, so the list and the managers share the same rules. A manager is made for one opening:
 * exec works out the end position, then either slides the list inside a window that stands still
 * or moves and fades the whole window. The menu needs its final size before that, since the end
 * position depends on it.
 */
#include "kit/menu/menu_animation.h"

#include "kit/menu/round_menu.h"

#include <QGuiApplication>
#include <QLayout>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QScreen>

#include <algorithm>

namespace LumoraQt::Private {

QRect menuAvailableGeometry(const QPoint &pos)
{
    QScreen *screen = QGuiApplication::screenAt(pos);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

// On an available area from y 0 to 1039, a point at y 500 leaves 1039 - 500 - 10 = 529 px for a
// drop-down and 500 - 28 = 472 px for a pull-up. At y 1035 the drop-down room would be -6 and
// becomes 1.
QSize menuAvailableViewSize(const QRect &available, const QPoint &pos, MenuAnimationType type)
{
    const int width = available.width() - 100;
    switch (type) {
    case MenuAnimationType::DropDown:
    case MenuAnimationType::FadeInDropDown:
        return {width, std::max(1, available.bottom() - pos.y() - 10)};
    case MenuAnimationType::PullUp:
    case MenuAnimationType::FadeInPullUp:
        return {width, std::max(1, pos.y() - available.top() - 28)};
    default:
        return {width, available.height() - 100};
    }
}

// Works on the window, whose margins hold the shadow. With RoundMenu's margins of 12 and 8, a
// drop-down list starts at pos.x and 4 px below pos.y. Near a right edge of 1919, a 224 px wide
// menu asked for at x 1800 goes to 1919 - 224 - 5 = 1690.
QPoint menuEndPosition(const QRect &available, const QPoint &pos, const QSize &menuSize, const QMargins &margins,
                       MenuAnimationType type)
{
    const int x = std::min(available.right() - menuSize.width() - 5, pos.x() - margins.left());
    switch (type) {
    case MenuAnimationType::PullUp:
        // A 134 px high menu opened at y 600 starts at 479 and ends at 613; less the 20 px bottom
        // margin, the list ends 7 px above the point. The fading type ends 5 px above it.
        return {x, std::max(available.top() + 4, pos.y() - menuSize.height() + 13)};
    case MenuAnimationType::FadeInPullUp:
        return {x, std::max(available.top() + 4, pos.y() - menuSize.height() + 15)};
    default:
        // The window may end 10 px below the bottom: its lower 20 px are shadow margin.
        return {x, std::min(pos.y() - 4, available.bottom() - menuSize.height() + 10)};
    }
}

// With a right edge of 1919, a row at x 1700 that is 150 px wide and a 224 px menu, 1855 + 224
// does not fit, so the menu goes to 1700 - 224 - 5 = 1471.
QPoint subMenuPosition(const QRect &available, const QPoint &rowTopLeft, int rowWidth, const QSize &menuSize)
{
    int x = rowTopLeft.x() + rowWidth + 5;
    int y = rowTopLeft.y() - 5;
    if (x + menuSize.width() > available.right())
        x = std::max(available.left(), rowTopLeft.x() - menuSize.width() - 5);
    if (y + menuSize.height() > available.bottom())
        y = available.bottom() - menuSize.height();
    // The top limit comes last, so a menu higher than the screen loses its lower end rather than
    // its first rows.
    return {x, std::max(available.top(), y)};
}

QPoint fittedMenuPosition(const QRect &available, const QPoint &topLeft, const QSize &hint, const QMargins &margins)
{
    const int x = std::min(topLeft.x() - margins.left(), available.right() - hint.width() - 5);
    int y = topLeft.y();
    // Flips the menu above its point instead of just pushing it up. With a bottom of 1039, a hint
    // of 134 px and y 1000, it goes to 1000 - 134 + 20 = 886, which puts the end of the list back
    // at 1000.
    if (y > available.bottom() - hint.height())
        y = y - hint.height() + margins.bottom();
    return {x, y};
}

// The opacity animation stays out of the group until fadeIn adds it, so a slide leaves the opacity
// alone. The animations are children of the manager and go with it.
MenuAnimationManager::MenuAnimationManager(RoundMenu *menu)
    : QObject(menu)
    , m_menu(menu)
{
    m_positionAnimation = new QPropertyAnimation(menu, "pos", this);
    m_positionAnimation->setDuration(250);
    m_positionAnimation->setEasingCurve(QEasingCurve::OutQuad);
    m_opacityAnimation = new QPropertyAnimation(menu, "windowOpacity", this);
    m_opacityAnimation->setDuration(150);
    m_opacityAnimation->setEasingCurve(QEasingCurve::OutQuad);
    m_group = new QParallelAnimationGroup(this);
    m_group->addAnimation(m_positionAnimation);
}

bool MenuAnimationManager::menuReady() const
{
    return m_menu && m_menu->layout() && m_menu->view();
}

QSize MenuAnimationManager::availableViewSize(const QPoint &pos) const
{
    return menuAvailableViewSize(menuAvailableGeometry(pos), pos, MenuAnimationType::None);
}

// Uses the menu's current size, so the menu must be sized to its rows before it is placed. Without
// a usable menu the point comes back unchanged.
QPoint MenuAnimationManager::endPositionFor(const QPoint &pos, MenuAnimationType type) const
{
    if (!menuReady())
        return pos;
    return menuEndPosition(menuAvailableGeometry(pos), pos, m_menu->size(), m_menu->layout()->contentsMargins(), type);
}

QPoint MenuAnimationManager::endPosition(const QPoint &pos) const
{
    return endPositionFor(pos, MenuAnimationType::DropDown);
}

// The window goes to its final place at once and only the list moves within it, clipped by the
// window. For a 134 px high menu the list starts (134 + 5) / 2 = 69 px away from its place. The
// opacity is set to full because an earlier fade starts from 0.
void MenuAnimationManager::slideViewIn(const QPoint &end, bool fromAbove)
{
    if (!menuReady())
        return;
    const int height = m_menu->height();
    m_menu->setWindowOpacity(1);
    m_menu->move(end);
    // Lay the list out once, then freeze the layout so that moving the list is not undone.
    QLayout *layout = m_menu->layout();
    layout->setEnabled(true);
    layout->invalidate();
    layout->activate();
    layout->setEnabled(false);

    QWidget *view = m_menu->view();
    const QPoint inside = view->pos();
    const int shift = (height + 5) / 2;
    // The constructor aimed this animation at the menu itself; a slide moves the list instead.
    m_positionAnimation->setTargetObject(view);
    m_positionAnimation->setStartValue(inside + QPoint(0, fromAbove ? -shift : shift));
    m_positionAnimation->setEndValue(inside);
    const QPointer<RoundMenu> menu = m_menu;
    // The menu paints the shadow around the list's current position, so it has to repaint at each
    // step for the shadow to follow.
    connect(m_positionAnimation, &QPropertyAnimation::valueChanged, this, [menu] {
        if (menu)
            menu->update();
    });
    // Unfreezes the layout, which from then on places the list again, and ends the manager.
    connect(m_positionAnimation, &QPropertyAnimation::finished, this, [this] {
        if (menuReady()) {
            QLayout *menuLayout = m_menu->layout();
            menuLayout->setEnabled(true);
            menuLayout->invalidate();
            menuLayout->activate();
        }
        deleteLater();
    });
    m_positionAnimation->start();
}

// Moves the whole window over a few pixels while it becomes opaque. The opacity is 0 before
// RoundMenu::exec shows the window, so no full frame flashes up first. The group finishes with its
// longer part: a pull-up moves for 200 ms but fades for 150.
void MenuAnimationManager::fadeIn(const QPoint &end, int offsetY, int duration)
{
    if (!menuReady())
        return;
    m_positionAnimation->setStartValue(end + QPoint(0, offsetY));
    m_positionAnimation->setEndValue(end);
    m_positionAnimation->setDuration(duration);
    m_menu->setWindowOpacity(0);
    m_opacityAnimation->setStartValue(0.0);
    m_opacityAnimation->setEndValue(1.0);
    m_group->addAnimation(m_opacityAnimation);
    connect(m_group, &QParallelAnimationGroup::finished, this, &QObject::deleteLater);
    m_group->start();
}

namespace {

class DropDownMenuAnimationManager : public MenuAnimationManager {
public:
    using MenuAnimationManager::MenuAnimationManager;
    QSize availableViewSize(const QPoint &pos) const override
    {
        return menuAvailableViewSize(menuAvailableGeometry(pos), pos, MenuAnimationType::DropDown);
    }
    void exec(const QPoint &pos) override { slideViewIn(endPosition(pos), true); }
};

class PullUpMenuAnimationManager : public MenuAnimationManager {
public:
    using MenuAnimationManager::MenuAnimationManager;
    QSize availableViewSize(const QPoint &pos) const override
    {
        return menuAvailableViewSize(menuAvailableGeometry(pos), pos, MenuAnimationType::PullUp);
    }
    QPoint endPosition(const QPoint &pos) const override { return endPositionFor(pos, MenuAnimationType::PullUp); }
    // The qualified call bypasses virtual dispatch, so a derived endPosition has no effect on this
    // exec. The fading class below overrides exec too and calls its own.
    void exec(const QPoint &pos) override { slideViewIn(PullUpMenuAnimationManager::endPosition(pos), false); }
};

// Inherits both the room and the end position of the drop-down; only the way it appears differs.
// It starts 8 px above its place.
class FadeInDropDownMenuAnimationManager : public DropDownMenuAnimationManager {
public:
    using DropDownMenuAnimationManager::DropDownMenuAnimationManager;
    void exec(const QPoint &pos) override { fadeIn(endPosition(pos), -8, 150); }
};

class FadeInPullUpMenuAnimationManager : public PullUpMenuAnimationManager {
public:
    using PullUpMenuAnimationManager::PullUpMenuAnimationManager;
    QPoint endPosition(const QPoint &pos) const override
    {
        return endPositionFor(pos, MenuAnimationType::FadeInPullUp);
    }
    void exec(const QPoint &pos) override { fadeIn(endPosition(pos), 8, 200); }
};

} // namespace

// RoundMenu::exec takes a null result as an opening without animation and moves the menu itself.
MenuAnimationManager *createMenuAnimationManager(RoundMenu *menu, MenuAnimationType type)
{
    switch (type) {
    case MenuAnimationType::DropDown:
        return new DropDownMenuAnimationManager(menu);
    case MenuAnimationType::PullUp:
        return new PullUpMenuAnimationManager(menu);
    case MenuAnimationType::FadeInDropDown:
        return new FadeInDropDownMenuAnimationManager(menu);
    case MenuAnimationType::FadeInPullUp:
        return new FadeInPullUpMenuAnimationManager(menu);
    default:
        return nullptr;
    }
}

} // namespace LumoraQt::Private
