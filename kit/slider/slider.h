// The kit's sliders: Slider (own groove and a round handle widget whose dot grows on hover; a
// groove press jumps there), ClickableSlider (Qt's look, jumps to the clicked point) and
// HollowHandleStyle (a proxy style with a flat groove and a ring handle for horizontal sliders).
#pragma once

#include <QColor>
#include <QProxyStyle>
#include <QSlider>

class QPropertyAnimation;

namespace LumoraQt {

class SliderHandle : public QWidget {
    Q_OBJECT
    Q_PROPERTY(double radius READ radius WRITE setRadius)
    Q_PROPERTY(QColor lightHandleColor READ lightHandleColor WRITE setLightHandleColor)
    Q_PROPERTY(QColor darkHandleColor READ darkHandleColor WRITE setDarkHandleColor)
public:
    explicit SliderHandle(QWidget *parent = nullptr);

    double radius() const { return m_radius; }
    void setRadius(double radius);
    QColor lightHandleColor() const { return m_lightHandleColor; }
    QColor darkHandleColor() const { return m_darkHandleColor; }
    void setLightHandleColor(const QColor &color);
    void setDarkHandleColor(const QColor &color);
    void setHandleColor(const QColor &light, const QColor &dark);
    // Animates the dot's radius from where it is, in 100 ms.
    void startAnimation(double target);
    QPropertyAnimation *radiusAnimation() const { return m_radiusAnimation; }

Q_SIGNALS:
    void pressed();
    void released();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    double m_radius = 5.0;
    QColor m_lightHandleColor;
    QColor m_darkHandleColor;
    QPropertyAnimation *m_radiusAnimation = nullptr;
};

class Slider : public QSlider {
    Q_OBJECT
    Q_PROPERTY(QColor lightGrooveColor READ lightGrooveColor WRITE setLightGrooveColor)
    Q_PROPERTY(QColor darkGrooveColor READ darkGrooveColor WRITE setDarkGrooveColor)
    Q_PROPERTY(int grooveLength READ grooveLength)
    Q_PROPERTY(QPoint pressedPos READ pressedPos)
public:
    explicit Slider(QWidget *parent = nullptr);
    Slider(Qt::Orientation orientation, QWidget *parent = nullptr);

    SliderHandle *handle() const { return m_handle; }
    QPoint pressedPos() const { return m_pressedPos; }
    QColor lightGrooveColor() const { return m_lightGrooveColor; }
    QColor darkGrooveColor() const { return m_darkGrooveColor; }
    // The slider's length less the handle's width.
    int grooveLength() const;
    // The value under a point; may lie outside the range (setValue limits it).
    int posToValue(const QPoint &point) const;
    void setOrientation(Qt::Orientation orientation);
    // Also recolours the handle's dot. Invalid means the accent colour.
    void setLightGrooveColor(const QColor &color);
    void setDarkGrooveColor(const QColor &color);
    void setThemeColor(const QColor &light, const QColor &dark);
    QSize sizeHint() const override;

Q_SIGNALS:
    void clicked(int value);

public Q_SLOTS:
    void adjustHandlePos();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void postInit();

    SliderHandle *m_handle = nullptr;
    QColor m_lightGrooveColor;
    QColor m_darkGrooveColor;
    QPoint m_pressedPos;
    bool m_isPressed = false;
};

// Qt's slider whose value jumps to the clicked point; vertical ones have the minimum at the bottom.
class ClickableSlider : public QSlider {
    Q_OBJECT
public:
    explicit ClickableSlider(QWidget *parent = nullptr);
    ClickableSlider(Qt::Orientation orientation, QWidget *parent = nullptr);

Q_SIGNALS:
    // Any mouse button, after Qt's own press handling.
    void clicked(int value);

protected:
    void mousePressEvent(QMouseEvent *event) override;
};

// Paints horizontal sliders with a flat groove and a hollow ring handle; everything else is left to
// the base style.
class HollowHandleStyle : public QProxyStyle {
public:
    struct Config {
        int grooveHeight = 3;
        QColor filledGrooveColor{255, 255, 255, 255};
        QColor emptyGrooveColor{255, 255, 255, 64};
        QColor handleColor{255, 255, 255, 255};
        int ringWidth = 4;
        int holeRadius = 6;
        int handleMargin = 4;
    };

    HollowHandleStyle();
    explicit HollowHandleStyle(const Config &config);

    const Config &config() const { return m_config; }
    QSize handleSize() const;
    static int sliderPositionFromValue(int minimum, int maximum, int value, int span);

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl subControl,
                         const QWidget *widget = nullptr) const override;

private:
    Config m_config;
};

} // namespace LumoraQt
