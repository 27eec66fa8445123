// Split buttons: a content button on the left and a narrow drop half on the right that opens a
// RoundMenu under the whole control. The menu is only referenced (guarded pointer).
#pragma once

#include "kit/button/button.h"

#include <QEasingCurve>
#include <QPointer>

class QHBoxLayout;
class QPropertyAnimation;

namespace LumoraQt {

// Only declared: the menu accessors are defined out of line, so this header compiles without
// round_menu.h.
class RoundMenu;

// The drop half: a chevron (or a custom drop icon) whose opacity follows the state table below.
class SplitDropButton : public ToolButton {
    Q_OBJECT
    Q_PROPERTY(qreal arrowOffset READ arrowOffset WRITE setArrowOffset)
    Q_PROPERTY(bool customDropIcon READ hasCustomDropIcon)
public:
    explicit SplitDropButton(QWidget *parent = nullptr);

    QIcon dropIcon() const { return m_dropIcon; }
    bool hasCustomDropIcon() const { return m_customDropIcon; }
    qreal arrowOffset() const { return m_arrowOffset; }
    // Without an animation the offset is set at once.
    void animateArrow(qreal endOffset, int durationMs, QEasingCurve::Type easing);

    virtual bool isPrimaryDropButton() const { return false; }
    virtual qreal idleOpacity() const { return 0.63; }
    virtual qreal hoverOpacity() const { return 1.0; }
    virtual qreal pressedOpacity() const { return 0.5; }

public Q_SLOTS:
    void setArrowOffset(qreal offset);
    // A custom icon replaces the chevron and stops its bounce.
    void setDropIcon(const QIcon &icon);
    void setDropIconSize(const QSize &size);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QIcon m_dropIcon;
    bool m_customDropIcon = false;
    qreal m_arrowOffset = 0;
    QPropertyAnimation *m_arrowAnimation = nullptr;
};

class PrimarySplitDropButton : public SplitDropButton {
    Q_OBJECT
public:
    explicit PrimarySplitDropButton(QWidget *parent = nullptr);

    bool isPrimaryDropButton() const override { return true; }
    qreal idleOpacity() const override { return 1.0; }
    qreal hoverOpacity() const override { return 0.9; }
    qreal pressedOpacity() const override { return 0.7; }
};

// The container of the two halves.
class SplitWidgetBase : public QWidget {
    Q_OBJECT
public:
    explicit SplitWidgetBase(QWidget *parent = nullptr);

    QToolButton *dropButton() const { return m_dropButton; }
    QWidget *contentWidget() const { return m_contentWidget; }
    QHBoxLayout *hBoxLayout() const { return m_layout; }
    RoundMenu *dropDownMenu() const;
    RoundMenu *flyout() const;
    // Opens the menu under the whole control, always downward; nothing without a live menu.
    void showMenu();
    // Gives both halves the content widget's height.
    void syncDropButtonSize();

Q_SIGNALS:
    // Every click of the drop half, before its menu opens.
    void dropDownClicked();

public Q_SLOTS:
    // The previous content stays a hidden child. Null is ignored.
    void setWidget(QWidget *widget);
    // The previous drop button is hidden and deleted later, since it may be inside its own
    // clicked. Null or the current button is ignored.
    void setDropButton(QToolButton *button);
    void setDropIcon(const QIcon &icon);
    void setDropIconSize(const QSize &size);
    void setFlyout(RoundMenu *flyout);
    void showFlyout() { showMenu(); }
    void setDropDownMenu(RoundMenu *menu);

private:
    void connectDropButton();

    QWidget *m_contentWidget = nullptr;
    QToolButton *m_dropButton = nullptr;
    QHBoxLayout *m_layout = nullptr;
    QPointer<RoundMenu> m_menu;
};

class SplitPushButton : public SplitWidgetBase {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)
    Q_PROPERTY(QIcon icon READ icon WRITE setIcon)
    Q_PROPERTY(QSize iconSize READ iconSize WRITE setIconSize)
public:
    explicit SplitPushButton(QWidget *parent = nullptr);
    explicit SplitPushButton(const QString &text, QWidget *parent = nullptr);
    SplitPushButton(const QIcon &icon, const QString &text, QWidget *parent = nullptr);

    QAbstractButton *button() const { return m_button; }
    QString text() const;
    QIcon icon() const;
    QSize iconSize() const;

Q_SIGNALS:
    void clicked();

public Q_SLOTS:
    void setText(const QString &text);
    void setIcon(const QIcon &icon);
    void setIconSize(const QSize &size);

protected:
    // For the primary twin: its own content button and drop half.
    SplitPushButton(PushButton *content, const QString &objectName, QWidget *parent);

private:
    PushButton *m_button = nullptr;
};

class PrimarySplitPushButton : public SplitPushButton {
    Q_OBJECT
public:
    explicit PrimarySplitPushButton(QWidget *parent = nullptr);
    explicit PrimarySplitPushButton(const QString &text, QWidget *parent = nullptr);
    PrimarySplitPushButton(const QIcon &icon, const QString &text, QWidget *parent = nullptr);
};

class SplitToolButton : public SplitWidgetBase {
    Q_OBJECT
    Q_PROPERTY(QIcon icon READ icon WRITE setIcon)
    Q_PROPERTY(QSize iconSize READ iconSize WRITE setIconSize)
public:
    explicit SplitToolButton(QWidget *parent = nullptr);
    explicit SplitToolButton(const QIcon &icon, QWidget *parent = nullptr);
    explicit SplitToolButton(const QString &iconPath, QWidget *parent = nullptr);

    QAbstractButton *button() const { return m_button; }
    QIcon icon() const;
    QSize iconSize() const;

Q_SIGNALS:
    void clicked();

public Q_SLOTS:
    void setIcon(const QIcon &icon);
    void setIconSize(const QSize &size);

protected:
    SplitToolButton(ToolButton *content, const QString &objectName, QWidget *parent);

private:
    ToolButton *m_button = nullptr;
};

class PrimarySplitToolButton : public SplitToolButton {
    Q_OBJECT
public:
    explicit PrimarySplitToolButton(QWidget *parent = nullptr);
    explicit PrimarySplitToolButton(const QIcon &icon, QWidget *parent = nullptr);
    explicit PrimarySplitToolButton(const QString &iconPath, QWidget *parent = nullptr);
};

} // namespace LumoraQt
