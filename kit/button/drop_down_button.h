// Buttons with a chevron that open a RoundMenu under (or over) themselves on a left click. The
// menu is only referenced: once it is destroyed, menu() is null and clicks open nothing.
#pragma once

#include "kit/button/button.h"
#include "kit/button/drop_down_button_p.h"

namespace LumoraQt {

class RoundMenu;

// Holds no menu or chevron state itself: the accessors below all go to m_dropDown, so a change in
// how the menu is kept or the arrow moves belongs in DropDownArrow.
class DropDownPushButton : public PushButton {
    Q_OBJECT
    Q_PROPERTY(int arrowOffset READ arrowOffset WRITE setArrowOffset)
public:
    explicit DropDownPushButton(QWidget *parent = nullptr);
    explicit DropDownPushButton(const QString &text, QWidget *parent = nullptr);
    DropDownPushButton(const QIcon &icon, const QString &text, QWidget *parent = nullptr);

    // Never the Qt button's menu: the button opens its RoundMenu itself on a left release inside.
    void setDropDownMenu(RoundMenu *menu) { m_dropDown.hold(menu); }
    // Same effect as setDropDownMenu: a second call through either name replaces the menu set
    // through the other.
    void setMenu(RoundMenu *menu) { m_dropDown.hold(menu); }
    RoundMenu *dropDownMenu() const { return m_dropDown.heldMenu(); }
    RoundMenu *menu() const { return m_dropDown.heldMenu(); }

    int arrowOffset() const { return m_dropDown.offset; }
    // WRITE side of the arrowOffset property, so each step of the chevron animation arrives here
    // as well as direct calls.
    void setArrowOffset(int offset);
    // Restarts the chevron animation from the current offset.
    void animateArrow(int endOffset, int durationMs, QEasingCurve::Type easing);

protected:
    // Press and release work as a pair on m_dropDown: the press has its own handler there, and the
    // release is what may open the menu. Overriding one of them alone would break the pair.
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void initDropDown();

    // Built after the PushButton base, so the button it is handed is already a working QWidget,
    // and destroyed before that base. It belongs to this one button and must not be shared.
    Private::DropDownArrow m_dropDown{this};
};

// The same delegation on a ToolButton. Four classes in this header carry their own m_dropDown and
// their own arrowOffset property, so a change to the menu or arrow members has to be repeated in
// each of them.
class DropDownToolButton : public ToolButton {
    Q_OBJECT
    Q_PROPERTY(int arrowOffset READ arrowOffset WRITE setArrowOffset)
public:
    explicit DropDownToolButton(QWidget *parent = nullptr);
    explicit DropDownToolButton(const QIcon &icon, QWidget *parent = nullptr);
    // A lone string is the icon path here, whereas in DropDownPushButton it is the caption.
    explicit DropDownToolButton(const QString &iconPath, QWidget *parent = nullptr);

    void setDropDownMenu(RoundMenu *menu) { m_dropDown.hold(menu); }
    // Not an override: QToolButton::setMenu is not virtual, so a call through a QToolButton
    // pointer sets Qt's own menu and leaves m_dropDown empty.
    void setMenu(RoundMenu *menu) { m_dropDown.hold(menu); }
    RoundMenu *dropDownMenu() const { return m_dropDown.heldMenu(); }
    RoundMenu *menu() const { return m_dropDown.heldMenu(); }
    // Opens the menu when it is set and alive.
    void showMenu();

    int arrowOffset() const { return m_dropDown.offset; }
    void setArrowOffset(int offset);
    void animateArrow(int endOffset, int durationMs, QEasingCurve::Type easing);

protected:
    // The icon sits 12 px from the left edge, leaving the right side to the chevron.
    void drawIcon(QPainter *painter, const QRectF &rect) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void initDropDown();

    Private::DropDownArrow m_dropDown{this};
};

// Adds constructors only. Menu, chevron, mouse handling and painting are inherited, so a change to
// DropDownPushButton shows here too.
class TransparentDropDownPushButton : public DropDownPushButton {
    Q_OBJECT
public:
    explicit TransparentDropDownPushButton(QWidget *parent = nullptr);
    explicit TransparentDropDownPushButton(const QString &text, QWidget *parent = nullptr);
    TransparentDropDownPushButton(const QIcon &icon, const QString &text, QWidget *parent = nullptr);
};

// Related to DropDownToolButton as TransparentDropDownPushButton is to DropDownPushButton,
// including the inherited icon position.
class TransparentDropDownToolButton : public DropDownToolButton {
    Q_OBJECT
public:
    explicit TransparentDropDownToolButton(QWidget *parent = nullptr);
    explicit TransparentDropDownToolButton(const QIcon &icon, QWidget *parent = nullptr);
    explicit TransparentDropDownToolButton(const QString &iconPath, QWidget *parent = nullptr);
};

// The accent twins: white chevron in the light theme, black in the dark theme while enabled.
class PrimaryDropDownPushButton : public PrimaryPushButton {
    Q_OBJECT
    Q_PROPERTY(int arrowOffset READ arrowOffset WRITE setArrowOffset)
public:
    explicit PrimaryDropDownPushButton(QWidget *parent = nullptr);
    explicit PrimaryDropDownPushButton(const QString &text, QWidget *parent = nullptr);
    PrimaryDropDownPushButton(const QIcon &icon, const QString &text, QWidget *parent = nullptr);

    void setDropDownMenu(RoundMenu *menu) { m_dropDown.hold(menu); }
    // Shares the one guarded pointer with setDropDownMenu. Passing null detaches the menu, after
    // which menu() returns null.
    void setMenu(RoundMenu *menu) { m_dropDown.hold(menu); }
    RoundMenu *dropDownMenu() const { return m_dropDown.heldMenu(); }
    RoundMenu *menu() const { return m_dropDown.heldMenu(); }
    void showMenu();

    int arrowOffset() const { return m_dropDown.offset; }
    void setArrowOffset(int offset);
    void animateArrow(int endOffset, int durationMs, QEasingCurve::Type easing);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void initDropDown();

    Private::DropDownArrow m_dropDown{this};
};

// Derives from PrimaryToolButton, not from DropDownToolButton, so a qobject_cast to
// DropDownToolButton yields null for it.
class PrimaryDropDownToolButton : public PrimaryToolButton {
    Q_OBJECT
    Q_PROPERTY(int arrowOffset READ arrowOffset WRITE setArrowOffset)
public:
    explicit PrimaryDropDownToolButton(QWidget *parent = nullptr);
    explicit PrimaryDropDownToolButton(const QIcon &icon, QWidget *parent = nullptr);
    explicit PrimaryDropDownToolButton(const QString &iconPath, QWidget *parent = nullptr);

    void setDropDownMenu(RoundMenu *menu) { m_dropDown.hold(menu); }
    void setMenu(RoundMenu *menu) { m_dropDown.hold(menu); }
    RoundMenu *dropDownMenu() const { return m_dropDown.heldMenu(); }
    RoundMenu *menu() const { return m_dropDown.heldMenu(); }
    void showMenu();

    int arrowOffset() const { return m_dropDown.offset; }
    void setArrowOffset(int offset);
    void animateArrow(int endOffset, int durationMs, QEasingCurve::Type easing);

protected:
    void drawIcon(QPainter *painter, const QRectF &rect) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void initDropDown();

    Private::DropDownArrow m_dropDown{this};
};

} // namespace LumoraQt
