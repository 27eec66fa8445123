// The kit's spin box machinery shared by the ten spin boxes: SpinBoxHelper gives a Qt spin box
// the kit's height, font and sheet, replaces the native arrows by kit buttons (two beside each
// other, or one compact button opening a flyout with both), keeps the edit field inside the
// sheet's padding, paints the focus underline, keeps the error state and shows the edit menu.
#pragma once

#include "kit/button/button.h"
#include "kit/flyout/flyout_view.h"

#include <QColor>
#include <QMetaType>
#include <QToolButton>

class QAbstractSpinBox;
class QHBoxLayout;
class QLineEdit;
class QPainter;
class QVBoxLayout;

namespace LumoraQt {

class Flyout;

enum class SpinIconType { Up = 0, Down = 1 };

// One arrow of a normal spin box: 31 × 23, the sheet paints hover and press, the glyph on top.
class SpinButton : public QToolButton {
    Q_OBJECT
    Q_PROPERTY(LumoraQt::SpinIconType iconType READ iconType WRITE setIconType)
    Q_PROPERTY(bool isPressed READ isPressed)
public:
    SpinButton(SpinIconType type, QWidget *parent = nullptr);

    SpinIconType iconType() const { return m_iconType; }
    // Repaints only when the type changes.
    void setIconType(SpinIconType type);
    bool isPressed() const { return m_isPressed; }

protected:
    // Waits with the first style change for the first polish (Private::deferStyleChange).
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    SpinIconType m_iconType = SpinIconType::Up;
    bool m_isPressed = false;
    bool m_styleChangeDue = false;
};

// The single 26 × 33 button of a compact spin box: both chevrons, no background.
class CompactSpinButton : public QToolButton {
    Q_OBJECT
public:
    explicit CompactSpinButton(QWidget *parent = nullptr);

protected:
    // Waits with the first style change for the first polish (Private::deferStyleChange).
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_styleChangeDue = false;
};

// A transparent tool button drawing one chevron. No meta-object of its own: it reports the kit
// tool button's class.
class SpinFlyoutButton : public TransparentToolButton {
public:
    SpinFlyoutButton(SpinIconType type, QWidget *parent = nullptr);

    SpinIconType iconType() const { return m_iconType; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    SpinIconType m_iconType;
};

// The content of a compact spin box's flyout: the up button above the down button, 48 × 84.
class SpinFlyoutView : public FlyoutViewBase {
    Q_OBJECT
public:
    explicit SpinFlyoutView(QWidget *parent = nullptr);

    SpinFlyoutButton *upButtonWidget() const { return m_upButton; }
    SpinFlyoutButton *downButtonWidget() const { return m_downButton; }
    QVBoxLayout *vBoxLayout() const { return m_vBoxLayout; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    SpinFlyoutButton *m_upButton = nullptr;
    SpinFlyoutButton *m_downButton = nullptr;
    QVBoxLayout *m_vBoxLayout = nullptr;
};

// Keeps a spin box's line edit on the style's contents rectangle of the box (the sheet's
// padding), instead of where the native spin box layout puts it. A child of the box; watches
// the box and its line edit and never consumes their events.
class EditFieldKeeper : public QObject {
public:
    EditFieldKeeper(QObject *parent, QAbstractSpinBox *box, QLineEdit *lineEdit);

    // Moves the line edit onto the contents rectangle now; nothing for an empty rectangle.
    void fit();
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QAbstractSpinBox *m_box;
    QLineEdit *m_lineEdit;
};

// Owned by its spin box, which deletes it in its destructor; everything it creates is a Qt child
// of the box, so the helper itself frees nothing. GUI thread only.
class SpinBoxHelper {
public:
    enum Mode { Normal = 0, Compact = 1 };

    SpinBoxHelper() = default;
    // Cuts the helper's application-wide connection: the box's Qt destructor still moves the
    // focus after the helper is gone.
    ~SpinBoxHelper();
    SpinBoxHelper(const SpinBoxHelper &) = delete;
    SpinBoxHelper &operator=(const SpinBoxHelper &) = delete;

    // Once, from the box's constructor; gives the box its style role first, so that its sheet is
    // rendered once and its buttons take their rules from it.
    void init(QAbstractSpinBox *box, Mode mode, const QString &role);

    Mode mode() const { return m_mode; }
    bool isError() const { return m_isError; }
    // Re-polishes and repaints on a change; emits nothing (the boxes emit errorChanged).
    void setError(bool error);
    bool isSymbolVisible() const { return m_symbolVisible; }
    // Shows or hides the kit buttons, sets the box's "symbolVisible" property for the sheet and
    // re-fits the edit field at once; hiding closes an open compact flyout.
    void setSymbolVisible(bool visible);
    // The Qt read-only flag; the buttons hide while read-only.
    void setReadOnly(bool readOnly);
    // Qt's acceleration plus auto-repeat of the stepping buttons (off by default: one step per
    // click).
    void setAccelerated(bool on);
    // Stored unchecked; an invalid colour stands for the accent.
    void setCustomFocusedBorderColor(const QColor &light, const QColor &dark);
    // The error colour in the error state, else the custom colour of the theme or the accent.
    QColor focusedBorderColor() const;
    // The 2 px underline along the rounded bottom edge, only while the box has focus.
    void drawBorderBottom(QPainter &painter) const;
    // Compact boxes: opens the flyout beside the compact button unless it is open already, the
    // box is read-only or its buttons are hidden.
    void onFocusIn();
    // The kit's edit menu for the box's line edit at that box point; nothing without a line edit.
    void showContextMenu(const QPoint &pos);

    QAbstractSpinBox *box() const { return m_box; }
    SpinButton *upButton() const { return m_upButton; }
    SpinButton *downButton() const { return m_downButton; }
    CompactSpinButton *compactSpinButton() const { return m_compactSpinButton; }
    SpinFlyoutView *spinFlyoutView() const { return m_spinFlyoutView; }
    Flyout *spinFlyout() const { return m_spinFlyout; }
    QHBoxLayout *hBoxLayout() const { return m_hBoxLayout; }

private:
    void onFocusChanged(QWidget *now);

    QAbstractSpinBox *m_box = nullptr;
    Mode m_mode = Normal;
    bool m_isError = false;
    bool m_symbolVisible = true;
    QColor m_customLightFocusedBorderColor;
    QColor m_customDarkFocusedBorderColor;
    QHBoxLayout *m_hBoxLayout = nullptr;
    EditFieldKeeper *m_editFieldKeeper = nullptr;
    SpinButton *m_upButton = nullptr;
    SpinButton *m_downButton = nullptr;
    CompactSpinButton *m_compactSpinButton = nullptr;
    SpinFlyoutView *m_spinFlyoutView = nullptr;
    Flyout *m_spinFlyout = nullptr;
    QMetaObject::Connection m_focusConnection;
};

} // namespace LumoraQt

Q_DECLARE_METATYPE(LumoraQt::SpinIconType)
