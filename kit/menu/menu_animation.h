// How a kit menu opens: the animation types, the screen placement rules they share with the
// menu's list, and the short-lived managers that play an opening.
#pragma once

#include <QMargins>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>

class QParallelAnimationGroup;
class QPropertyAnimation;

namespace LumoraQt {

// The theme header owns the kit's meta namespace, so this one is registered as a plain meta type.
enum class MenuAnimationType { None = 0, DropDown = 1, PullUp = 2, FadeInDropDown = 3, FadeInPullUp = 4 };

class RoundMenu;

namespace Private {

// The available geometry of the screen at the point, else of the primary screen; with no screen
// at all a null rectangle (left 0, top 0, right -1, bottom -1), which the rules below accept.
QRect menuAvailableGeometry(const QPoint &pos);

// Room for a menu's list opened at pos on the available area: width available - 100; height
// below the point less 10 for the drop-down types, above it less 28 for the pull-up types (each
// at least 1), available height - 100 for any other type.
QSize menuAvailableViewSize(const QRect &available, const QPoint &pos, MenuAnimationType type);

// Where the top-left corner of a menu of the given size goes when asked to open at pos. The list
// starts at pos.x unless the menu would cross the right edge (then 5 px clear of it). Drop-down
// types hang below the point, ending at most 10 px below the available bottom; pull-up types end
// just above the point and stay at least 4 px below the available top.
QPoint menuEndPosition(const QRect &available, const QPoint &pos, const QSize &menuSize, const QMargins &margins,
                       MenuAnimationType type);

// Where a sub-menu of the given size opens beside its row (row's global top-left and width):
// right of the row, else left of it but never left of the available area; pulled up to fit.
QPoint subMenuPosition(const QRect &available, const QPoint &rowTopLeft, int rowWidth, const QSize &menuSize);

// An already placed menu moved back onto the screen (system-tray menus): topLeft is the menu's
// position, hint its layout's size hint.
QPoint fittedMenuPosition(const QRect &available, const QPoint &topLeft, const QSize &hint, const QMargins &margins);

// Places a menu and plays its opening; a child of the menu that deletes itself when done.
class MenuAnimationManager : public QObject {
public:
    explicit MenuAnimationManager(RoundMenu *menu);

    virtual QSize availableViewSize(const QPoint &pos) const;
    virtual QPoint endPosition(const QPoint &pos) const;
    virtual void exec(const QPoint &pos) = 0;

    QPropertyAnimation *positionAnimation() const { return m_positionAnimation; }
    QPropertyAnimation *opacityAnimation() const { return m_opacityAnimation; }
    QParallelAnimationGroup *group() const { return m_group; }

protected:
    QPoint endPositionFor(const QPoint &pos, MenuAnimationType type) const;
    // The shared slide of the list inside the placed menu (drop-down from above, pull-up from below).
    void slideViewIn(const QPoint &pos, bool fromAbove);
    void fadeIn(const QPoint &pos, int offsetY, int duration);
    bool menuReady() const;

    QPointer<RoundMenu> m_menu;
    QPropertyAnimation *m_positionAnimation = nullptr;
    QPropertyAnimation *m_opacityAnimation = nullptr;
    QParallelAnimationGroup *m_group = nullptr;
};

// The manager of a type, created as a child of the menu; null for None and unknown types.
MenuAnimationManager *createMenuAnimationManager(RoundMenu *menu, MenuAnimationType type);

} // namespace Private
} // namespace LumoraQt

Q_DECLARE_METATYPE(LumoraQt::MenuAnimationType)
