/*
 * Draws and drives horizontal and vertical sliders. Slider paints the groove and leaves the knob
 * to a child SliderHandle: a mouse position becomes a value through posToValue(), and the
 * resulting valueChanged signal brings the handle to its place through adjustHandlePos(). Presses
 * on the groove and on the handle share the m_isPressed flag, which decides whether mouse moves
 * change the value. ClickableSlider keeps the stock QSlider look and jumps to the pressed point,
 * while HollowHandleStyle repaints horizontal sliders with a ring-shaped handle.
 */
#include "kit/slider/slider.h"

#include "kit/color.h"
#include "kit/theme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QStyleOptionSlider>

namespace LumoraQt {

namespace {

// Asked anew at each paint, so a theme change shows with the next repaint.
bool sliderDark()
{
    return ThemeManager::instance()->effectiveTheme() == Theme::Dark;
}

} // namespace

// --- SliderHandle ---

SliderHandle::SliderHandle(QWidget *parent)
    : QWidget(parent)
{
    // paintEvent() centres the dot on a literal 11 and Slider's minimum thickness is a literal 22,
    // so this size can't change alone.
    setFixedSize(22, 22);
    m_radiusAnimation = new QPropertyAnimation(this, "radius", this);
    m_radiusAnimation->setDuration(100);
}

void SliderHandle::setRadius(double radius)
{
    m_radius = radius;
    update();
}

void SliderHandle::setLightHandleColor(const QColor &color)
{
    m_lightHandleColor = color;
    update();
}

void SliderHandle::setDarkHandleColor(const QColor &color)
{
    m_darkHandleColor = color;
    update();
}

void SliderHandle::setHandleColor(const QColor &light, const QColor &dark)
{
    m_lightHandleColor = light;
    m_darkHandleColor = dark;
    update();
}

// Starts from the radius currently shown, so a hover, press or release that interrupts a running
// animation continues from there without a jump.
void SliderHandle::startAnimation(double target)
{
    m_radiusAnimation->stop();
    m_radiusAnimation->setStartValue(m_radius);
    m_radiusAnimation->setEndValue(target);
    m_radiusAnimation->start();
}

void SliderHandle::enterEvent(QEnterEvent *)
{
    startAnimation(6.5);
}

void SliderHandle::leaveEvent(QEvent *)
{
    startAnimation(5);
}

void SliderHandle::mousePressEvent(QMouseEvent *event)
{
    startAnimation(4);
    Q_EMIT pressed();
    // Accepting makes the handle the receiver of the whole drag and keeps the press from Slider,
    // which learns of it through pressed(). The handle has no move handler here, so moves pass on
    // to Slider::mouseMoveEvent() in the slider's coordinates.
    event->accept();
}

void SliderHandle::mouseReleaseEvent(QMouseEvent *event)
{
    startAnimation(6.5);
    Q_EMIT released();
    event->accept();
}

void SliderHandle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = sliderDark();
    painter.setPen(dark ? QColor(0, 0, 0, 90) : QColor(0, 0, 0, 25));
    painter.setBrush(dark ? QColor(69, 69, 69) : QColor(255, 255, 255));
    // Inset by 1 px so the antialiased outline stays inside the widget.
    painter.drawEllipse(QRectF(1, 1, width() - 2, height() - 2));
    painter.setPen(Qt::NoPen);
    painter.setBrush(autoFallbackThemeColor(m_lightHandleColor, m_darkHandleColor));
    // At radius 5 the dot covers 6 to 16 of the 22 px; only its size animates, the disc behind it
    // stays.
    painter.drawEllipse(QRectF(11 - m_radius, 11 - m_radius, 2 * m_radius, 2 * m_radius));
}

// --- Slider ---

Slider::Slider(QWidget *parent)
    : QSlider(parent)
{
    postInit();
}

Slider::Slider(Qt::Orientation orientation, QWidget *parent)
    : QSlider(orientation, parent)
{
    postInit();
}

void Slider::postInit()
{
    // Must come first: the connections below and the geometry methods dereference the handle.
    m_handle = new SliderHandle(this);
    setProperty("lqw", QStringLiteral("Slider"));
    // The base constructor has already stored the orientation; this call is for the minimum
    // thickness that only this class's setOrientation() sets.
    setOrientation(orientation());
    // Slots run in the order they were connected, so the flag is already up to date when
    // sliderPressed or sliderReleased goes out below.
    connect(m_handle, &SliderHandle::pressed, this, [this] { m_isPressed = true; });
    connect(m_handle, &SliderHandle::released, this, [this] { m_isPressed = false; });
    connect(m_handle, &SliderHandle::pressed, this, &QAbstractSlider::sliderPressed);
    connect(m_handle, &SliderHandle::released, this, &QAbstractSlider::sliderReleased);
    connect(this, &QAbstractSlider::valueChanged, this, &Slider::adjustHandlePos);
}

void Slider::setOrientation(Qt::Orientation orientation)
{
    QSlider::setOrientation(orientation);
    if (orientation == Qt::Horizontal)
        setMinimumHeight(22);
    else
        setMinimumWidth(22);
}

void Slider::setLightGrooveColor(const QColor &color)
{
    m_lightGrooveColor = color;
    // The handle's dot gets the same colour as the filled part of the groove, so the two match.
    if (m_handle)
        m_handle->setLightHandleColor(color);
    update();
}

void Slider::setDarkGrooveColor(const QColor &color)
{
    m_darkGrooveColor = color;
    if (m_handle)
        m_handle->setDarkHandleColor(color);
    update();
}

void Slider::setThemeColor(const QColor &light, const QColor &dark)
{
    m_lightGrooveColor = light;
    m_darkGrooveColor = dark;
    if (m_handle)
        m_handle->setHandleColor(light, dark);
    update();
}

// The distance the handle can travel, one handle width less than the slider: 200 px for a slider
// 222 px wide.
int Slider::grooveLength() const
{
    const int length = orientation() == Qt::Horizontal ? width() : height();
    return length - m_handle->width();
}

// Inverse of adjustHandlePos(), measured to the handle's centre. At 222 px and range 0 to 100, x =
// 61 gives (61 - 11) / 200 * 100 = 25. The fraction is cut off, and a point within half a handle
// of either end can give a value outside the range, which setValue() clamps. In a vertical slider
// the minimum is at the top.
int Slider::posToValue(const QPoint &point) const
{
    const int coordinate = orientation() == Qt::Horizontal ? point.x() : point.y();
    int length = grooveLength();
    // Keeps the division valid while the slider is no longer than its handle.
    if (length <= 0)
        length = 1;
    // The range is computed in double because maximum minus minimum can overflow an int.
    return int(minimum() + (coordinate - m_handle->width() / 2.0) / length * (double(maximum()) - minimum()));
}

void Slider::adjustHandlePos()
{
    double range = double(maximum()) - minimum();
    // With an empty range the value equals the minimum, so the offset becomes 0 instead of a
    // division by zero.
    if (range <= 0)
        range = 1;
    const int offset = int(grooveLength() * ((value() - minimum()) / range));
    if (orientation() == Qt::Horizontal)
        m_handle->move(offset, 0);
    else
        m_handle->move(0, offset);
}

// Limits only the thickness, to that of the handle; the length stays the base class's choice.
QSize Slider::sizeHint() const
{
    QSize hint = QSlider::sizeHint();
    if (orientation() == Qt::Horizontal)
        hint.setHeight(std::min(hint.height(), m_handle->height()));
    else
        hint.setWidth(std::min(hint.width(), m_handle->width()));
    return hint;
}

void Slider::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QSlider::mousePressEvent(event);
        return;
    }
    // The base handler is skipped for the left button, so the value jumps straight to the pressed
    // point and the handle's centre follows it. Setting the flag lets the drag go on from the
    // groove.
    m_pressedPos = event->position().toPoint();
    setValue(posToValue(m_pressedPos));
    m_isPressed = true;
    // Reports value(), which is clamped, rather than the raw result of posToValue(); it is emitted
    // even if the value did not move.
    Q_EMIT clicked(value());
    event->accept();
}

void Slider::mouseMoveEvent(QMouseEvent *event)
{
    if (m_isPressed) {
        const QPoint point = event->position().toPoint();
        setValue(posToValue(point));
        m_pressedPos = point;
        Q_EMIT sliderMoved(value());
    }
    event->accept();
}

void Slider::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QSlider::mouseReleaseEvent(event);
        return;
    }
    m_isPressed = false;
    event->accept();
}

void Slider::resizeEvent(QResizeEvent *event)
{
    QSlider::resizeEvent(event);
    // A resize changes the groove length but not the value, so valueChanged would not reposition
    // the handle.
    adjustHandlePos();
}

void Slider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(sliderDark() ? QColor(255, 255, 255, 115) : QColor(0, 0, 0, 100));
    // The groove is inset by half a handle at both ends, so it spans exactly the path of the
    // handle's centre.
    const qreal r = m_handle->width() / 2.0;
    const bool horizontal = orientation() == Qt::Horizontal;
    if (horizontal)
        painter.drawRoundedRect(QRectF(r, r - 2, width() - 2 * r, 4), 2, 2);
    else
        painter.drawRoundedRect(QRectF(r - 2, r, 4, height() - 2 * r), 2, 2);
    // An empty range has no filled part, and the fraction below would divide by zero.
    if (maximum() == minimum())
        return;
    painter.setBrush(autoFallbackThemeColor(m_lightGrooveColor, m_darkGrooveColor));
    // At 222 px and value 25 of 0 to 100 the fill is 50 px long and ends at x = 61, under the
    // handle's centre.
    const double fraction = (double(value()) - minimum()) / (double(maximum()) - minimum());
    if (horizontal)
        painter.drawRoundedRect(QRectF(r, r - 2, fraction * (width() - 2 * r), 4), 2, 2);
    else
        painter.drawRoundedRect(QRectF(r - 2, r, 4, fraction * (height() - 2 * r)), 2, 2);
}

// --- ClickableSlider ---

ClickableSlider::ClickableSlider(QWidget *parent)
    : QSlider(parent)
{
}

ClickableSlider::ClickableSlider(Qt::Orientation orientation, QWidget *parent)
    : QSlider(orientation, parent)
{
}

void ClickableSlider::mousePressEvent(QMouseEvent *event)
{
    // The base class goes first so that its own press handling cannot move the value away from the
    // clicked point afterwards.
    QSlider::mousePressEvent(event);
    const QPointF point = event->position();
    double fraction;
    if (orientation() == Qt::Horizontal)
        fraction = point.x() / (width() > 0 ? width() : 1);
    else
        fraction = (height() - point.y()) / (height() > 0 ? height() : 1);
    fraction = std::clamp(fraction, 0.0, 1.0);
    const double range = double(maximum()) - minimum();
    // Rounds to the nearest value: x = 130 of 200 px in a range of 0 to 10 gives 6.5 and so 7.
    const int value = int(std::clamp(minimum() + std::round(fraction * range), double(minimum()), double(maximum())));
    setValue(value);
    Q_EMIT clicked(this->value());
}

// --- HollowHandleStyle ---

HollowHandleStyle::HollowHandleStyle() = default;

HollowHandleStyle::HollowHandleStyle(const Config &config)
    : m_config(config)
{
}

// The side is always even, which drawComplexControl() relies on to find the exact centre. Ring 3,
// hole 6 and margin 4 give 26.
QSize HollowHandleStyle::handleSize() const
{
    const int side = 2 * (m_config.ringWidth + m_config.holeRadius + m_config.handleMargin);
    return {side, side};
}

int HollowHandleStyle::sliderPositionFromValue(int minimum, int maximum, int value, int span)
{
    if (minimum >= maximum)
        return 0;
    // Doubles avoid overflow in the differences and the product; the result is cut off, not
    // rounded. The value is not clamped, so one outside the range lands outside the span.
    return int((double(value) - minimum) / (double(maximum) - minimum) * span);
}

namespace {

// The horizontal slider option this style draws, or null when the base style should.
const QStyleOptionSlider *hollowSliderOption(QStyle::ComplexControl control, const QStyleOptionComplex *option,
                                             const QWidget *widget)
{
    if (control != QStyle::CC_Slider || !widget)
        return nullptr;
    const auto *slider = qstyleoption_cast<const QStyleOptionSlider *>(option);
    if (!slider || slider->version < 1 || slider->orientation != Qt::Horizontal)
        return nullptr;
    return slider;
}

} // namespace

QRect HollowHandleStyle::subControlRect(ComplexControl control, const QStyleOptionComplex *option,
                                        SubControl subControl, const QWidget *widget) const
{
    const QStyleOptionSlider *slider = hollowSliderOption(control, option, widget);
    // Tick marks and other parts, as well as vertical sliders, keep the base style's geometry.
    if (!slider || (subControl != SC_SliderGroove && subControl != SC_SliderHandle))
        return QProxyStyle::subControlRect(control, option, subControl, widget);
    const QRect rect = slider->rect;
    const int w = rect.width();
    const int h = rect.height();
    if (subControl == SC_SliderGroove)
        return QRectF(0, (h - m_config.grooveHeight) / 2.0, w, m_config.grooveHeight).toRect();
    const int side = handleSize().width();
    // Scales the position from the full width down to the handle's travel, so the handle never
    // passes the right end: with w = 226, side 26 and value 50 of 0 to 100, the position 113
    // becomes x = 100.
    const int x = w > 0 ? int(double(w - side) * sliderPositionFromValue(slider->minimum, slider->maximum,
                                                                         slider->sliderPosition, w) / w)
                        : 0;
    return QRectF(x, 0, side, side).toRect();
}

void HollowHandleStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                                           QPainter *painter, const QWidget *widget) const
{
    const QStyleOptionSlider *slider = hollowSliderOption(control, option, widget);
    if (!slider || !painter) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    const QRect groove = subControlRect(control, option, SC_SliderGroove, widget);
    const QRect handle = subControlRect(control, option, SC_SliderHandle, widget);
    // Set before save(), so the hint and the missing pen still hold for the handle after
    // restore().
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->save();
    painter->translate(groove.topLeft());
    const int handleX = handle.x() - groove.x();
    painter->setBrush(m_config.filledGrooveColor);
    // The filled part stops at the handle's left edge and the empty part starts at its right edge,
    // so no groove shows through the hole of the ring.
    painter->drawRect(QRect(0, 0, handleX, m_config.grooveHeight));
    painter->setBrush(m_config.emptyGrooveColor);
    painter->drawRect(QRect(handleX + handle.width(), 0, groove.width() - handleX, m_config.grooveHeight));
    painter->restore();

    // QRect::center() rounds down for an even side: 26 px from 0 gives 12, and the added 1 makes
    // it the true centre, 13.
    const QPointF centre = handle.center() + QPoint(1, 1);
    QPainterPath ring;
    // The inner circle lies in both ellipses, so the odd-even rule leaves it unpainted.
    ring.setFillRule(Qt::OddEvenFill);
    const qreal outer = m_config.ringWidth + m_config.holeRadius;
    ring.addEllipse(centre, outer, outer);
    ring.addEllipse(centre, m_config.holeRadius, m_config.holeRadius);
    QColor color = m_config.handleColor;
    const auto *qslider = qobject_cast<const QSlider *>(widget);
    // While dragged, the handle is a full disc over its whole rectangle, margin included.
    if (qslider && qslider->isSliderDown()) {
        color.setAlpha(255);
        painter->setBrush(color);
        painter->drawEllipse(handle);
        return;
    }
    // Replaces the configured colour's own alpha: 153 of 255 is 60 % opacity while the handle is
    // the active part.
    color.setAlpha(slider->activeSubControls == SC_SliderHandle ? 153 : 255);
    painter->fillPath(ring, color);
}

} // namespace LumoraQt
