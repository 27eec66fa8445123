// Rounded, theme-aware panels: a card whose background follows hover, press and selection, a
// plain card, one that lifts with a shadow under the pointer, the thin separator and a card with
// a header line.
#pragma once

#include <QColor>
#include <QFrame>
#include <QIcon>
#include <QGraphicsDropShadowEffect>
#include <QPointer>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class QPropertyAnimation;
class QVariantAnimation;

namespace LumoraQt {

class BodyLabel;
class CaptionLabel;
class IconWidget;

// Clicks are off until setClickEnabled(true); every state change animates for 120 ms from the
// colour shown.
class CardWidget : public QFrame {
    Q_OBJECT
    Q_PROPERTY(int borderRadius READ borderRadius WRITE setBorderRadius)
    Q_PROPERTY(bool selected READ isSelected WRITE setSelected NOTIFY selectedChanged)
public:
    explicit CardWidget(QWidget *parent = nullptr);

    int borderRadius() const { return m_borderRadius; }
    bool isClickEnabled() const { return m_clickEnabled; }
    void setClickEnabled(bool enabled);
    bool isSelected() const { return m_selected; }
    bool isHovered() const { return m_hovered; }
    bool isPressed() const { return m_pressed; }

    virtual QColor normalBackgroundColor() const;
    virtual QColor hoverBackgroundColor() const;
    virtual QColor pressedBackgroundColor() const;
    virtual QColor selectedBackgroundColor() const;
    QColor stateBackgroundColor() const;
    // The selection colour, else the running animation's value, else the state colour.
    QColor backgroundColor() const;
    QColor borderColor() const;
    QVariantAnimation *backgroundAnimation() const { return m_backgroundAnimation; }

public Q_SLOTS:
    // Negative radii count as 0.
    void setBorderRadius(int radius);
    void setSelected(bool selected);

Q_SIGNALS:
    void clicked();
    void selectedChanged(bool selected);

protected:
    void updateBackgroundColor();
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_hovered = false;
    bool m_pressed = false;
    bool m_selected = false;
    int m_borderRadius = 5;
    bool m_clickEnabled = false;
    QVariantAnimation *m_backgroundAnimation = nullptr;
};

// Keeps one background under hover and press; drawn with a plain border.
class SimpleCardWidget : public CardWidget {
    Q_OBJECT
public:
    explicit SimpleCardWidget(QWidget *parent = nullptr);

    QColor hoverBackgroundColor() const override;
    QColor pressedBackgroundColor() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// Lifts 3 px and fades a soft shadow in while the pointer is over it; the shadow effect is
// removed when a fade-out completes. Moves made while not lifting become the resting place.
class ElevatedCardWidget : public SimpleCardWidget {
    Q_OBJECT
public:
    explicit ElevatedCardWidget(QWidget *parent = nullptr);

    QColor hoverBackgroundColor() const override;
    QColor pressedBackgroundColor() const override;
    QGraphicsDropShadowEffect *shadowEffect() const { return m_shadowEffect; }
    QPropertyAnimation *shadowAnimation() const { return m_shadowAnimation; }
    QPropertyAnimation *elevateAnimation() const { return m_elevateAnimation; }
    QPoint restingPosition() const { return m_restingPosition; }

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void moveEvent(QMoveEvent *event) override;

private:
    void fadeShadow(bool visible);
    void startElevateAnimation(const QPoint &from, const QPoint &to);

    QPointer<QGraphicsDropShadowEffect> m_shadowEffect;
    QPropertyAnimation *m_shadowAnimation = nullptr;
    bool m_shadowWanted = false;
    QPropertyAnimation *m_elevateAnimation = nullptr;
    QPoint m_restingPosition;
};

// The 3 px high line inside cards.
class CardSeparator : public QWidget {
    Q_OBJECT
public:
    explicit CardSeparator(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A 48 px header with a bold title over a separator; callers fill viewLayout().
class HeaderCardWidget : public SimpleCardWidget {
    Q_OBJECT
    Q_PROPERTY(QString title READ title WRITE setTitle)
public:
    explicit HeaderCardWidget(QWidget *parent = nullptr);
    explicit HeaderCardWidget(const QString &title, QWidget *parent = nullptr);

    QString title() const;
    QLabel *titleLabel() const { return m_headerLabel; }
    QLabel *headerLabel() const { return m_headerLabel; }
    QWidget *headerView() const { return m_headerView; }
    CardSeparator *separator() const { return m_separator; }
    QWidget *view() const { return m_view; }
    QHBoxLayout *headerLayout() const { return m_headerLayout; }
    QHBoxLayout *viewLayout() const { return m_viewLayout; }

public Q_SLOTS:
    void setTitle(const QString &title);

private:
    QWidget *m_headerView = nullptr;
    QLabel *m_headerLabel = nullptr;
    CardSeparator *m_separator = nullptr;
    QWidget *m_view = nullptr;
    QHBoxLayout *m_headerLayout = nullptr;
    QHBoxLayout *m_viewLayout = nullptr;
};

// One row of a group header card: icon, title over caption, trailing controls at the right end
// and a separator under the row, hidden until another row follows.
class CardGroupWidget : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString title READ title WRITE setTitle)
    Q_PROPERTY(QString content READ content WRITE setContent)
public:
    CardGroupWidget(const QIcon &icon, const QString &title, const QString &content, QWidget *parent = nullptr);

    QString title() const;
    QString content() const;
    QIcon icon() const;
    void setTitle(const QString &title);
    void setContent(const QString &content);
    void setIcon(const QIcon &icon);
    // Fixes the icon widget to the size.
    void setIconSize(const QSize &size);
    void setSeparatorVisible(bool visible);
    // True unless the separator is explicitly hidden.
    bool isSeparatorVisible() const;
    // Appended after the row's stretch, so it sits at the right end. A null widget is ignored.
    void addWidget(QWidget *widget, int stretch = 0);

    IconWidget *iconWidget() const { return m_iconWidget; }
    BodyLabel *titleLabel() const { return m_titleLabel; }
    CaptionLabel *contentLabel() const { return m_contentLabel; }
    CardSeparator *separator() const { return m_separator; }
    QHBoxLayout *hBoxLayout() const { return m_hBoxLayout; }
    QVBoxLayout *textLayout() const { return m_textLayout; }

private:
    IconWidget *m_iconWidget = nullptr;
    BodyLabel *m_titleLabel = nullptr;
    CaptionLabel *m_contentLabel = nullptr;
    QHBoxLayout *m_hBoxLayout = nullptr;
    QVBoxLayout *m_textLayout = nullptr;
    QVBoxLayout *m_vBoxLayout = nullptr;
    CardSeparator *m_separator = nullptr;
};

// A header card whose body lists rows, with separators between rows only.
class GroupHeaderCardWidget : public HeaderCardWidget {
    Q_OBJECT
public:
    explicit GroupHeaderCardWidget(QWidget *parent = nullptr);
    explicit GroupHeaderCardWidget(const QString &title, QWidget *parent = nullptr);

    // The new row, a child of the card, with the widget (when given) at its right end.
    CardGroupWidget *addGroup(const QIcon &icon, const QString &title, const QString &content,
                              QWidget *widget = nullptr, int stretch = 0);
    int groupCount() const { return int(m_groups.size()); }
    QList<CardGroupWidget *> groupWidgets() const { return m_groups; }
    QVBoxLayout *groupLayout() const { return m_groupLayout; }

private:
    QList<CardGroupWidget *> m_groups;
    QVBoxLayout *m_groupLayout = nullptr;
};

} // namespace LumoraQt
