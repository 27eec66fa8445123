// Expandable setting cards: a header row like a setting card with an arrow button, over a content
// view revealed by animating the card's height; and the card whose view lists groups with a line
// between neighbours.
#pragma once

#include "kit/settings/setting_card.h"

#include <QPainterPath>
#include <QScrollArea>
#include <QToolButton>

class QPropertyAnimation;
class QVariantAnimation;

namespace LumoraQt {

// The 30 × 30 arrow button: down while collapsed, turned to up over 200 ms while expanded.
class ExpandButton : public QToolButton {
    Q_OBJECT
    Q_PROPERTY(double angle READ angle WRITE setAngle)
    Q_PROPERTY(bool hover READ isHover WRITE setHover)
    Q_PROPERTY(bool pressed READ isPressed WRITE setPressed)
public:
    explicit ExpandButton(QWidget *parent = nullptr);

    double angle() const { return m_angle; }
    bool isHover() const { return m_hover; }
    bool isPressed() const { return m_pressed; }
    QPropertyAnimation *angleAnimation() const { return m_angleAnimation; }

public Q_SLOTS:
    void setAngle(double angle);
    void setHover(bool hover);
    void setPressed(bool pressed);
    void setExpand(bool expanded);

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    double m_angle = 0;
    bool m_hover = false;
    bool m_pressed = false;
    QPropertyAnimation *m_angleAnimation = nullptr;
};

// The header row; a click anywhere on it clicks the arrow button.
class HeaderSettingCard : public SettingCard {
    Q_OBJECT
public:
    HeaderSettingCard(const QIcon &icon, const QString &title, const QString &content = QString(),
                      QWidget *parent = nullptr);
    HeaderSettingCard(LumoraIcon icon, const QString &title, const QString &content = QString(),
                      QWidget *parent = nullptr);

    ExpandButton *expandButton() const { return m_expandButton; }

public Q_SLOTS:
    // Inserted before the arrow button, 19 px from its neighbours.
    void addWidget(QWidget *widget);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    ExpandButton *m_expandButton = nullptr;
    bool m_pressed = false;
    // The filled outline for the size and state it was made for: simplifying it takes longer than
    // filling it, and an unfolding card repaints its header in most steps.
    QPainterPath m_shape;
    QSize m_shapeSize;
    bool m_shapeOpen = false;
};

// The mouse-transparent overlay that draws the card's border and the line under the header.
class ExpandBorderWidget : public QWidget {
    Q_OBJECT
public:
    explicit ExpandBorderWidget(QWidget *parent);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};

// A scroll area that never scrolls: height H collapsed, H + D expanded (D the content height),
// animated over 200 ms. Wheel events go on to the page behind the card.
class ExpandSettingCard : public QScrollArea {
    Q_OBJECT
    Q_PROPERTY(bool expanded READ isExpanded WRITE setExpanded NOTIFY expandedChanged)
public:
    ExpandSettingCard(const QIcon &icon, const QString &title, const QString &content = QString(),
                      QWidget *parent = nullptr);
    ExpandSettingCard(LumoraIcon icon, const QString &title, const QString &content = QString(),
                      QWidget *parent = nullptr);

    HeaderSettingCard *card() const { return m_header; }
    QFrame *view() const { return m_view; }
    QVBoxLayout *viewLayout() const { return m_viewLayout; }
    ExpandButton *expandButton() const { return m_header ? m_header->expandButton() : nullptr; }
    bool isExpanded() const { return m_expanded; }
    QVariantAnimation *expandAnimation() const { return m_expandAnimation; }

    SettingIconLabel *iconLabel() const;
    QLabel *titleLabel() const;
    QLabel *contentLabel() const;
    QHBoxLayout *mainLayout() const;
    QVBoxLayout *textLayout() const;
    QHBoxLayout *actionLayout() const;

    // Subclasses call this after changing the view's content.
    void refreshExpandedGeometry();
    // The view layout's size-hint height; callers clamp it at 0.
    virtual int expandedContentHeight() const;

public Q_SLOTS:
    void addWidget(QWidget *widget);
    void setExpanded(bool expanded);
    void toggleExpanded();

Q_SIGNALS:
    void expandedChanged(bool expanded);

protected:
    void adjustViewSize(bool animate);
    void onExpandValueChanged(int value);
    bool eventFilter(QObject *watched, QEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    int headerHeight() const;
    int contentHeight() const;

    QFrame *m_scrollWidget = nullptr;
    QFrame *m_view = nullptr;
    QWidget *m_spaceWidget = nullptr;
    HeaderSettingCard *m_header = nullptr;
    QVBoxLayout *m_scrollLayout = nullptr;
    QVBoxLayout *m_viewLayout = nullptr;
    ExpandBorderWidget *m_borderWidget = nullptr;
    QVariantAnimation *m_expandAnimation = nullptr;
    bool m_expanded = false;
    bool m_adjusting = false;
};

// The 1 px line between neighbouring groups.
class GroupSeparator : public QWidget {
    Q_OBJECT
public:
    explicit GroupSeparator(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// One row of a group card: icon, title and description, a stretch, and an optional trailing widget.
class GroupWidget : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString title READ title WRITE setTitle)
    Q_PROPERTY(QString content READ content WRITE setContent)
public:
    // A given widget is re-parented to the row and added with the stretch.
    GroupWidget(const QIcon &icon, const QString &title, const QString &content, QWidget *widget = nullptr,
                int stretch = 0, QWidget *parent = nullptr);
    GroupWidget(LumoraIcon icon, const QString &title, const QString &content, QWidget *widget = nullptr,
                int stretch = 0, QWidget *parent = nullptr);

    QString title() const;
    QString content() const;
    QIcon icon() const;
    SettingIconWidget *iconWidget() const { return m_iconWidget; }
    QLabel *titleLabel() const { return m_titleLabel; }
    QLabel *contentLabel() const { return m_contentLabel; }
    QWidget *widget() const { return m_widget; }
    QHBoxLayout *hBoxLayout() const { return m_hBoxLayout; }
    QVBoxLayout *textLayout() const { return m_textLayout; }

public Q_SLOTS:
    void setTitle(const QString &title);
    // The label shows only a non-empty text.
    void setContent(const QString &content);
    // A null icon hides the icon widget.
    void setIcon(const QIcon &icon);
    void setIcon(LumoraQt::LumoraIcon icon);
    void setIconSize(const QSize &size);

private:
    SettingIconWidget *m_iconWidget = nullptr;
    QLabel *m_titleLabel = nullptr;
    QLabel *m_contentLabel = nullptr;
    QPointer<QWidget> m_widget;
    QHBoxLayout *m_hBoxLayout = nullptr;
    QVBoxLayout *m_textLayout = nullptr;
};

// An expandable card whose view lists groups, with n − 1 separators rebuilt on every change.
class ExpandGroupSettingCard : public ExpandSettingCard {
    Q_OBJECT
public:
    ExpandGroupSettingCard(const QIcon &icon, const QString &title, const QString &content = QString(),
                           QWidget *parent = nullptr);
    ExpandGroupSettingCard(LumoraIcon icon, const QString &title, const QString &content = QString(),
                           QWidget *parent = nullptr);

    QList<QWidget *> groupWidgets() const { return m_groups; }
    int groupCount() const { return int(m_groups.size()); }
    // A new row in the view, added as a group.
    GroupWidget *addGroup(const QIcon &icon, const QString &title, const QString &content,
                          QWidget *widget = nullptr, int stretch = 0);
    GroupWidget *addGroup(LumoraIcon icon, const QString &title, const QString &content,
                          QWidget *widget = nullptr, int stretch = 0);

public Q_SLOTS:
    // Null or repeated widgets are ignored; an explicitly hidden widget stays hidden.
    void addGroupWidget(QWidget *widget);
    // The widget is un-parented, not deleted: the caller owns it afterwards.
    void removeGroupWidget(QWidget *widget);

private:
    void rebuildGroupSeparators();

    QList<QWidget *> m_groups;
};

class SimpleExpandGroupSettingCard : public ExpandGroupSettingCard {
    Q_OBJECT
public:
    SimpleExpandGroupSettingCard(const QIcon &icon, const QString &title, const QString &content = QString(),
                                 QWidget *parent = nullptr);
    SimpleExpandGroupSettingCard(LumoraIcon icon, const QString &title, const QString &content = QString(),
                                 QWidget *parent = nullptr);
};

} // namespace LumoraQt
