// The state every drop-down button carries: the guarded menu and the animated chevron offset.
#pragma once

#include <QEasingCurve>
#include <QPointer>

class QMouseEvent;
class QPropertyAnimation;
class QWidget;

namespace LumoraQt {

class RoundMenu;

namespace Private {

class DropDownArrow {
public:
    // The button must carry an "arrowOffset" property; the chevron animation drives it.
    explicit DropDownArrow(QWidget *button);

    QPointer<RoundMenu> menu;
    int offset = 0;

    // Out of line, so the buttons' inline accessors need no complete RoundMenu.
    void hold(RoundMenu *value);
    RoundMenu *heldMenu() const;

    void setOffset(int value);
    void animate(int endOffset, int durationMs, QEasingCurve::Type easing);
    void showMenu();
    void press();
    // Only a left release inside the button opens the menu; keyboard clicks never get here.
    void release(const QMouseEvent *event);
    void paint(bool hover, bool pressed, bool white);

private:
    QWidget *m_button;
    QPropertyAnimation *m_animation;
};

} // namespace Private
} // namespace LumoraQt
