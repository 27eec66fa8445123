// The kit's overlay scroll bars: a thin bar painted in code over the right or bottom edge of a
// scroll area, mirroring the area's hidden native QScrollBar in both directions.
#pragma once

#include "kit/icon.h"
#include "kit/theme.h"

#include <QColor>
#include <QEasingCurve>
#include <QPoint>
#include <QPointer>
#include <QToolButton>
#include <QWidget>

class QAbstractScrollArea;
class QPropertyAnimation;
class QScrollBar;

namespace LumoraQt {

enum class ScrollBarHandleDisplayMode {
    Always = 0, // the handle stays visible when the bar collapses
    OnHover = 1 // the whole bar fades out when the pointer leaves it
};

// "rgba(r, g, b, a)" with the alpha as a fraction with 3 decimals: white gives
// "rgba(255, 255, 255, 1.000)".
QString colorToRgba(const QColor &color);

// One chevron of the groove. Only the icon's direction counts; no icon image is drawn.
class ArrowButton : public QToolButton {
    Q_OBJECT
    Q_PROPERTY(double opacity READ opacity WRITE setOpacity)
    Q_PROPERTY(QColor lightColor READ lightColor WRITE setLightColor)
    Q_PROPERTY(QColor darkColor READ darkColor WRITE setDarkColor)
public:
    ArrowButton(LumoraIcon icon, QWidget *parent = nullptr);

    LumoraIcon iconType() const { return m_icon; }
    double opacity() const { return m_opacity; }
    QColor lightColor() const { return m_lightColor; }
    QColor darkColor() const { return m_darkColor; }

public Q_SLOTS:
    // Clamped to [0, 1].
    void setOpacity(double opacity);
    void setLightColor(const QColor &color);
    void setDarkColor(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    LumoraIcon m_icon;
    double m_opacity = 1.0;
    QColor m_lightColor{0, 0, 0, 114};
    QColor m_darkColor{255, 255, 255, 139};
};

// The rounded track with its two arrow buttons; created invisible (opacity 0).
class ScrollBarGroove : public QWidget {
    Q_OBJECT
    Q_PROPERTY(double opacity READ opacity WRITE setOpacity)
    Q_PROPERTY(QColor lightBackgroundColor READ lightBackgroundColor WRITE setLightBackgroundColor)
    Q_PROPERTY(QColor darkBackgroundColor READ darkBackgroundColor WRITE setDarkBackgroundColor)
public:
    ScrollBarGroove(Qt::Orientation orientation, QWidget *parent = nullptr);

    Qt::Orientation orientation() const { return m_orientation; }
    double opacity() const { return m_opacity; }
    QColor lightBackgroundColor() const { return m_lightBackground; }
    QColor darkBackgroundColor() const { return m_darkBackground; }
    ArrowButton *upButton() const { return m_upButton; }
    ArrowButton *downButton() const { return m_downButton; }

public Q_SLOTS:
    // Clamped to [0, 1]; also given to both buttons.
    void setOpacity(double opacity);
    void setLightBackgroundColor(const QColor &color);
    void setDarkBackgroundColor(const QColor &color);
    void fadeIn();
    void fadeOut();

Q_SIGNALS:
    void opacityChanged(double opacity);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Qt::Orientation m_orientation;
    double m_opacity = 1.0;
    QColor m_lightBackground{252, 252, 252, 217};
    QColor m_darkBackground{44, 44, 44, 245};
    ArrowButton *m_upButton = nullptr;
    ArrowButton *m_downButton = nullptr;
    QPropertyAnimation *m_fadeAnimation = nullptr;
};

// The rounded thumb.
class ScrollBarHandle : public QWidget {
    Q_OBJECT
    Q_PROPERTY(double opacity READ opacity WRITE setOpacity)
    Q_PROPERTY(QColor lightColor READ lightColor WRITE setLightColor)
    Q_PROPERTY(QColor darkColor READ darkColor WRITE setDarkColor)
public:
    ScrollBarHandle(Qt::Orientation orientation, QWidget *parent = nullptr);

    Qt::Orientation orientation() const { return m_orientation; }
    double opacity() const { return m_opacity; }
    QColor lightColor() const { return m_lightColor; }
    QColor darkColor() const { return m_darkColor; }

public Q_SLOTS:
    void setOpacity(double opacity);
    void setLightColor(const QColor &color);
    void setDarkColor(const QColor &color);
    void fadeIn();
    void fadeOut();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Qt::Orientation m_orientation;
    double m_opacity = 1.0;
    QColor m_lightColor{0, 0, 0, 114};
    QColor m_darkColor{255, 255, 255, 139};
    QPropertyAnimation *m_fadeAnimation = nullptr;
};

// The overlay bar. It works alone as a value model (minimum ≤ value ≤ maximum) or, once attached
// to a scroll area, follows the area's native bar of its orientation. Area and native bar are
// held weakly: when either is destroyed the overlay operations do nothing.
class ScrollBar : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int value READ value WRITE setValue)
    Q_PROPERTY(bool forceHidden READ isForceHidden WRITE setForceHidden)
    Q_PROPERTY(double paintOpacity READ paintOpacity WRITE setPaintOpacity)
public:
    explicit ScrollBar(QWidget *parent = nullptr);
    ScrollBar(Qt::Orientation orientation, QWidget *parent = nullptr);

    // Binds the bar to the area once in its life: a null area or a second call does nothing.
    // The bar becomes a child of the area, hides nothing itself (the owner switches the native
    // bar off) and lies 1 px inside the area's right or bottom edge.
    void attachToScrollArea(QAbstractScrollArea *area, Qt::Orientation orientation);

    int value() const { return m_value; }
    int minimum() const { return m_minimum; }
    int maximum() const { return m_maximum; }
    int pageStep() const { return m_pageStep; }
    int singleStep() const { return m_singleStep; }
    Qt::Orientation orientation() const { return m_orientation; }
    bool isSliderDown() const { return m_sliderDown; }
    ScrollBarHandleDisplayMode handleDisplayMode() const { return m_handleDisplayMode; }
    bool isForceHidden() const { return m_forceHidden; }
    double paintOpacity() const { return m_paintOpacity; }
    ScrollBarGroove *groove() const { return m_groove; }
    ScrollBarHandle *handle() const { return m_handle; }
    ArrowButton *upButton() const;
    ArrowButton *downButton() const;
    // Auto is resolved now; Dark gives the dark colour, anything else the light one.
    QColor handleColor(Theme theme) const;
    QColor arrowColor(Theme theme) const;
    QColor grooveColor(Theme theme) const;

    bool eventFilter(QObject *watched, QEvent *event) override;

public Q_SLOTS:
    // Clamped into the range; an unchanged value emits nothing.
    void setValue(int value);
    void setMinimum(int minimum);
    void setMaximum(int maximum);
    // Ignored when maximum < minimum; clamps the value without emitting valueChanged.
    void setRange(int minimum, int maximum);
    // Steps below 1 become 1.
    void setPageStep(int step);
    void setSingleStep(int step);
    void setSliderDown(bool down);
    void setHandleDisplayMode(LumoraQt::ScrollBarHandleDisplayMode mode);
    void setForceHidden(bool hidden);
    void setPaintOpacity(double opacity);
    void setHandleColor(const QColor &light, const QColor &dark);
    void setArrowColor(const QColor &light, const QColor &dark);
    void setGrooveColor(const QColor &light, const QColor &dark);
    void expand();
    void collapse();

Q_SIGNALS:
    void rangeChanged(int minimum, int maximum);
    void valueChanged(int value);
    void sliderPressed();
    void sliderReleased();
    void sliderMoved();

protected:
    // A subclass names its own sheet role here: set while the bar is built, before its parts
    // exist, it spares the sheet of a role that would be replaced at once.
    ScrollBar(Qt::Orientation orientation, QWidget *parent, const QString &role);

    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

    // Geometry along the bar, in bar coordinates.
    int grooveLength() const;
    int handleLength() const;
    int slideLength() const;
    QRect handleRect() const;
    QRect subLineRect() const;
    QRect addLineRect() const;
    bool isSlideRegion(const QPoint &point) const;
    int valueFromHandleOffset(int offset) const;

private:
    void setUp(const QString &role);
    void initOverlay();
    void schedulePartnerSync();
    void syncFromPartner(int value);
    void adjustOverlayGeometry(const QSize &areaSize);
    void updateVisibility();
    void updateHandleGeometry();
    void updateExpanded(bool expanded);
    void updateCustomStyleSheet();
    void fadeTo(double opacity);
    int along(const QPoint &point) const;
    int barLength() const;

    Qt::Orientation m_orientation = Qt::Vertical;
    int m_minimum = 0;
    int m_maximum = 0;
    int m_value = 0;
    int m_pageStep = 50;
    int m_singleStep = 1;
    int m_arrowZone = 14;
    bool m_sliderDown = false;
    QPoint m_lastMousePos;
    ScrollBarHandleDisplayMode m_handleDisplayMode = ScrollBarHandleDisplayMode::Always;
    bool m_forceHidden = false;
    bool m_attached = false;
    bool m_syncPending = false;
    bool m_hovered = false;
    double m_paintOpacity = 1.0;
    QColor m_lightHandleColor{0, 0, 0, 114};
    QColor m_darkHandleColor{255, 255, 255, 139};
    QColor m_lightArrowColor{0, 0, 0, 114};
    QColor m_darkArrowColor{255, 255, 255, 139};
    QColor m_lightGrooveColor{252, 252, 252, 217};
    QColor m_darkGrooveColor{44, 44, 44, 245};
    ScrollBarGroove *m_groove = nullptr;
    ScrollBarHandle *m_handle = nullptr;
    QPointer<QAbstractScrollArea> m_area;
    // The same area and its viewport seen as plain widgets: their events still arrive while the
    // area is being destroyed, when it is no longer a QAbstractScrollArea.
    QPointer<QWidget> m_areaWidget;
    QPointer<QWidget> m_viewport;
    QPointer<QScrollBar> m_partner;
    QPropertyAnimation *m_fadeAnimation = nullptr;
};

// A bar whose value glides to its target; short jumps take proportionally less time.
class SmoothScrollBar : public ScrollBar {
    Q_OBJECT
    Q_PROPERTY(int val READ value WRITE setAnimatedValue)
public:
    explicit SmoothScrollBar(QWidget *parent = nullptr);
    SmoothScrollBar(Qt::Orientation orientation, QWidget *parent = nullptr);

    int scrollAnimationDuration() const { return m_duration; }
    QEasingCurve::Type scrollAnimationEasing() const { return m_easing; }
    int targetValue() const { return m_targetValue; }
    QPropertyAnimation *valueAnimation() const { return m_valueAnimation; }

public Q_SLOTS:
    // A negative duration becomes 0, which switches the animation off.
    void setScrollAnimation(int durationMs, QEasingCurve::Type easing = QEasingCurve::OutCubic);
    // The writer of every animation frame.
    void setAnimatedValue(int value);
    void setValueWithAnimation(int value, bool useAnimation = true);
    // Moves the target by delta and heads for it.
    void scrollValue(int delta, bool useAnimation = true);
    void scrollTo(int value, bool useAnimation = true);
    // Stops the animation and sets the value at once.
    void resetValue(int value);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void setUpSmooth();
    void applyValue(int value, bool useAnimation);
    int clamped(int value) const;

    int m_duration = 500;
    QEasingCurve::Type m_easing = QEasingCurve::OutCubic;
    int m_targetValue = 0;
    QPropertyAnimation *m_valueAnimation = nullptr;
};

} // namespace LumoraQt
