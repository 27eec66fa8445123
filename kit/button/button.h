// The roots of the kit's button family and their look-only variants: primary (accent), transparent,
// toggle and pill buttons. Frame, background and text come from "button.qss" through the style
// role; the icon is always painted by the button itself so that it can be dimmed and recoloured.
#pragma once

#include <QIcon>
#include <QPushButton>
#include <QToolButton>

class QPainter;

namespace LumoraQt {

// The root of the push buttons. The kit keeps its own icon and leaves the Qt icon empty; an icon
// set through QAbstractButton::setIcon is taken over at the next paint.
class PushButton : public QPushButton {
    Q_OBJECT
    Q_PROPERTY(QIcon icon READ icon WRITE setIcon)
    Q_PROPERTY(bool isPressed READ isPressed)
    Q_PROPERTY(bool isHover READ isHover)
public:
    explicit PushButton(QWidget *parent = nullptr);
    explicit PushButton(const QString &text, QWidget *parent = nullptr);
    PushButton(const QIcon &icon, const QString &text, QWidget *parent = nullptr);

    QIcon icon() const { return m_icon; }
    bool isPressed() const { return m_isPressed; }
    bool isHover() const { return m_isHover; }

    // Text + 24 by icon height + 12; with an icon text + icon + 32. Never below Qt's own hint, and
    // always wide enough for the style's contents rectangle to hold the whole text.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

public Q_SLOTS:
    // Stores the icon, empties the Qt icon and re-polishes, since the padding depends on "hasIcon".
    virtual void setIcon(const QIcon &icon);

protected:
    // For a derived button that has a role of its own: taking the plain role first would style the
    // button once for that role and twice more for its own.
    PushButton(const QString &role, const QString &text, QWidget *parent);
    // The same with its icon and checkable state, both taken before the styling ("hasIcon"
    // selects the padding).
    PushButton(const QString &role, const QIcon &icon, const QString &text, QWidget *parent, bool checkable);

    // Paints the stored icon into the rectangle; variants recolour or move it.
    virtual void drawIcon(QPainter *painter, const QRectF &rect);
    // Through the sheet the button is drawn with (LumoraStyleSheet::styledAs).
    bool hitButton(const QPoint &pos) const override;
    // Pointing-hand cursor, 16 px icons, the kit font, fixed height, the role, "hasIcon".
    void initLumoraButton(const QString &role);
    // The root's own paint: style-sheet drawing without icon, then the icon.
    void paintButton();

    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // QPushButton's size hint, measured by the style of the widget that paints the button.
    QSize qtSizeHint(const QWidget *styled) const;

    // The last hint measured through a stand-in and what it was measured from: QPushButton keeps
    // its own hint the same way, and layouts ask for it many times.
    struct SharedHint {
        const QWidget *styled = nullptr;
        QString sheet;
        QString text;
        QFont font;
        QSize iconSize;
        int state = 0;
        int stateMask = 0;
        int features = 0;
        bool iconless = true;
        QSize hint;
    };
    mutable SharedHint m_sharedHint;

    QIcon m_icon;
    bool m_isPressed = false;
    bool m_isHover = false;
    // QPushButton's handling of the style change its first sheet sends waits for the first polish.
    bool m_styleChangeDue = false;
};

// The root of the tool buttons; as PushButton, but with Qt's size hints, no "hasIcon" and the
// icon centred.
class ToolButton : public QToolButton {
    Q_OBJECT
    Q_PROPERTY(QIcon icon READ icon WRITE setIcon)
    Q_PROPERTY(bool isPressed READ isPressed)
    Q_PROPERTY(bool isHover READ isHover)
public:
    explicit ToolButton(QWidget *parent = nullptr);
    explicit ToolButton(const QIcon &icon, QWidget *parent = nullptr);
    // The string is an icon file path, not a text.
    explicit ToolButton(const QString &iconPath, QWidget *parent = nullptr);

    QIcon icon() const { return m_icon; }
    bool isPressed() const { return m_isPressed; }
    bool isHover() const { return m_isHover; }

    // QToolButton's hint, measured by the style of the widget that paints the button.
    QSize sizeHint() const override;

public Q_SLOTS:
    virtual void setIcon(const QIcon &icon);

protected:
    // For a derived button that has a role of its own: taking the plain role first would make Qt
    // parse that role's sheet for nothing. A null icon leaves the button without one.
    ToolButton(const QString &role, const QIcon &icon, QWidget *parent);

    virtual void drawIcon(QPainter *painter, const QRectF &rect);
    // Pointing-hand cursor, 16 px icons, the kit font and the role.
    void initLumoraToolButton(const QString &role);
    void paintButton();
    // Forgets hover and press, for a button whose pointer went to a pop-up it opened.
    void clearHoverAndPressed();

    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // The last hint measured through a stand-in and what it was measured from, kept as QToolButton
    // keeps its own.
    struct SharedHint {
        const QWidget *styled = nullptr;
        QString sheet;
        QString text;
        QFont font;
        QSize iconSize;
        int state = 0;
        int features = 0;
        int toolButtonStyle = 0;
        int arrowType = 0;
        QSize hint;
    };
    mutable SharedHint m_sharedHint;

    QIcon m_icon;
    bool m_isPressed = false;
    bool m_isHover = false;
};

// Accent background; the icon becomes a white (light theme) or black (dark theme) silhouette.
// No meta-object of its own: it reports itself as a PushButton, only the role differs.
class PrimaryPushButton : public PushButton {
public:
    explicit PrimaryPushButton(QWidget *parent = nullptr);
    explicit PrimaryPushButton(const QString &text, QWidget *parent = nullptr);
    PrimaryPushButton(const QIcon &icon, const QString &text, QWidget *parent = nullptr);

    void setIcon(const QIcon &icon) override;

protected:
    void drawIcon(QPainter *painter, const QRectF &rect) override;
};

class PrimaryToolButton : public ToolButton {
public:
    explicit PrimaryToolButton(QWidget *parent = nullptr);
    explicit PrimaryToolButton(const QIcon &icon, QWidget *parent = nullptr);
    explicit PrimaryToolButton(const QString &iconPath, QWidget *parent = nullptr);

    void setIcon(const QIcon &icon) override;

protected:
    void drawIcon(QPainter *painter, const QRectF &rect) override;
};

// Frameless until hovered. No meta-object of its own.
class TransparentPushButton : public PushButton {
public:
    explicit TransparentPushButton(QWidget *parent = nullptr);
    explicit TransparentPushButton(const QString &text, QWidget *parent = nullptr);
    TransparentPushButton(const QIcon &icon, const QString &text, QWidget *parent = nullptr);
};

class TransparentToolButton : public ToolButton {
public:
    explicit TransparentToolButton(QWidget *parent = nullptr);
    explicit TransparentToolButton(const QIcon &icon, QWidget *parent = nullptr);
    explicit TransparentToolButton(const QString &iconPath, QWidget *parent = nullptr);
};

// Checkable; while checked it looks primary and shows the recoloured On-state image of its icon.
class TogglePushButton : public PushButton {
    Q_OBJECT
public:
    explicit TogglePushButton(QWidget *parent = nullptr);
    explicit TogglePushButton(const QString &text, QWidget *parent = nullptr);
    TogglePushButton(const QIcon &icon, const QString &text, QWidget *parent = nullptr);

protected:
    // For a variant with a role of its own, styled once in that role.
    TogglePushButton(const QString &role, const QIcon &icon, const QString &text, QWidget *parent);

    void drawIcon(QPainter *painter, const QRectF &rect) override;
};

class ToggleToolButton : public ToolButton {
    Q_OBJECT
public:
    explicit ToggleToolButton(QWidget *parent = nullptr);
    explicit ToggleToolButton(const QIcon &icon, QWidget *parent = nullptr);
    explicit ToggleToolButton(const QString &iconPath, QWidget *parent = nullptr);

protected:
    void drawIcon(QPainter *painter, const QRectF &rect) override;
};

// A second name for TogglePushButton.
class ToggleButton : public TogglePushButton {
    Q_OBJECT
public:
    explicit ToggleButton(QWidget *parent = nullptr);
    explicit ToggleButton(const QString &text, QWidget *parent = nullptr);
    ToggleButton(const QIcon &icon, const QString &text, QWidget *parent = nullptr);
};

class TransparentTogglePushButton : public TogglePushButton {
    Q_OBJECT
public:
    explicit TransparentTogglePushButton(QWidget *parent = nullptr);
    explicit TransparentTogglePushButton(const QString &text, QWidget *parent = nullptr);
    TransparentTogglePushButton(const QIcon &icon, const QString &text, QWidget *parent = nullptr);
};

class TransparentToggleToolButton : public ToggleToolButton {
    Q_OBJECT
public:
    explicit TransparentToggleToolButton(QWidget *parent = nullptr);
    explicit TransparentToggleToolButton(const QIcon &icon, QWidget *parent = nullptr);
    explicit TransparentToggleToolButton(const QString &iconPath, QWidget *parent = nullptr);
};

// A checkable capsule painted by the button behind a transparent style-sheet drawing.
class PillPushButton : public TogglePushButton {
    Q_OBJECT
public:
    explicit PillPushButton(QWidget *parent = nullptr);
    explicit PillPushButton(const QString &text, QWidget *parent = nullptr);
    PillPushButton(const QIcon &icon, const QString &text, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

class PillToolButton : public ToggleToolButton {
    Q_OBJECT
public:
    explicit PillToolButton(QWidget *parent = nullptr);
    explicit PillToolButton(const QIcon &icon, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace LumoraQt
