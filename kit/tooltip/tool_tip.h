// The kit's tool tip: a frameless, shadowed window holding one label, placed at one of eight
// spots around a widget, fading in over 150 ms and hiding itself after its duration.
#pragma once

#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMargins>
#include <QPoint>
#include <QPropertyAnimation>
#include <QRect>
#include <QSize>

// The Qt properties of the tip hand out these types, so they are complete here.
class QPainterPath;
class QTimer;

namespace LumoraQt {

class AcrylicBrush;

enum class ToolTipPosition { Top = 0, Bottom = 1, Left = 2, Right = 3, TopLeft = 4, TopRight = 5, BottomLeft = 6, BottomRight = 7 };

namespace Private {
// Where a tip of that size goes beside a widget occupying the global rectangle, with the tip
// layout's margins. A value outside 0..7 gives (0, 0). With an available screen geometry the
// point is kept 4 px inside its right and bottom edges and never left of or above it; with a null
// geometry it is returned as computed.
QPoint toolTipPlacement(const QRect &widgetRect, const QSize &tipSize, const QMargins &tipMargins,
                        ToolTipPosition position, const QRect &available);
// The available geometry of the screen under the point, else of the primary screen; null when
// there is no screen at all.
QRect toolTipScreenArea(const QPoint &globalPoint);
} // namespace Private

class ToolTip : public QFrame {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)
    Q_PROPERTY(int duration READ duration WRITE setDuration)
    Q_PROPERTY(QFrame *container READ container)
    Q_PROPERTY(QHBoxLayout *containerLayout READ containerLayout)
    Q_PROPERTY(QLabel *label READ label)
    Q_PROPERTY(QPropertyAnimation *opacityAni READ opacityAni)
    Q_PROPERTY(QGraphicsDropShadowEffect *shadowEffect READ shadowEffect)
public:
    // The tip adopts the container (object name "container").
    ToolTip(QFrame *container, QWidget *parent = nullptr);
    explicit ToolTip(QWidget *parent = nullptr);
    explicit ToolTip(const QString &text, QWidget *parent = nullptr);

    QString text() const;
    // Resizes the container, then the tip, to the new text.
    void setText(const QString &text);
    // Milliseconds; 0 or less means the tip stays until it is hidden.
    int duration() const { return m_duration; }
    void setDuration(int duration) { m_duration = duration; }

    QFrame *container() const { return m_container; }
    QHBoxLayout *containerLayout() const { return m_containerLayout; }
    QLabel *label() const { return m_label; }
    QPropertyAnimation *opacityAni() const { return m_opacityAni; }
    QGraphicsDropShadowEffect *shadowEffect() const { return m_shadowEffect; }
    QTimer *hideTimer() const { return m_hideTimer; }
    bool isDeleteOnHide() const { return m_deleteOnHide; }

    // The top-left corner for the tip beside the widget, clamped to that widget's screen.
    QPoint calculatePosition(QWidget *widget, ToolTipPosition position) const;
    // A null widget does nothing.
    void adjustPos(QWidget *widget, ToolTipPosition position);
    void showFor(QWidget *widget, ToolTipPosition position, int duration);

    // A tip in the widget's window that deletes itself when it hides. A null widget gives null
    // and creates nothing: such a tip could never be shown nor deleted.
    static ToolTip *showText(QWidget *widget, const QString &text, ToolTipPosition position = ToolTipPosition::Top,
                             int duration = 1000);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QFrame *m_container = nullptr;
    QHBoxLayout *m_containerLayout = nullptr;
    QLabel *m_label = nullptr;
    QGraphicsDropShadowEffect *m_shadowEffect = nullptr;
    QTimer *m_hideTimer = nullptr;
    QPropertyAnimation *m_opacityAni = nullptr;
    int m_duration = 1000;
    bool m_deleteOnHide = false;
};

// A container painting the blurred screen behind it instead of the sheet's background.
class AcrylicToolTipContainer : public QFrame {
    Q_OBJECT
public:
    explicit AcrylicToolTipContainer(QWidget *parent = nullptr);
    ~AcrylicToolTipContainer() override;

    AcrylicBrush *acrylicBrush() const { return m_brush; }
    QPainterPath acrylicClipPath() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    AcrylicBrush *m_brush = nullptr;
};

class AcrylicToolTip : public ToolTip {
    Q_OBJECT
public:
    explicit AcrylicToolTip(QWidget *parent = nullptr);
    explicit AcrylicToolTip(const QString &text, QWidget *parent = nullptr);

    AcrylicToolTipContainer *acrylicContainer() const;

protected:
    // Grabs the screen under the visible box before the fade-in starts.
    void showEvent(QShowEvent *event) override;
};

} // namespace LumoraQt
