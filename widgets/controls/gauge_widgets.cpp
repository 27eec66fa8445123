/*
 * Paints a dial gauge, a progress bar, a progress ring and a picture from widget properties and
 * bound values. For each widget, apply() loads the configured state. In the three reading widgets,
 * applyBoundValue() then replaces the shown value, while a reading that cannot be converted leaves
 * the last length in place. The dial and the picture paint themselves from stored members through
 * the free functions for geometry; bar and ring hand their value to a child control. Colour
 * ranges, where set, decide the colour of dial and bar and add a tick at each range start inside
 * the scale.
 */
#include "widgets/controls/gauge_widgets.h"

#include "core/logic/value_format.h"
#include "core/text/translation.h"
#include "kit/label/label.h"
#include "kit/progress/progress_bar.h"
#include "kit/progress/progress_ring.h"
#include "widgets/display_helpers.h"
#include "widgets/quiet_layout.h"

#include <QDir>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tmsl {

namespace {

constexpr QStringView kImageStretchMode = u"拉伸";
constexpr QStringView kImageOwnSizeMode = u"原始大小";
// Degrees as Qt counts them, counter-clockwise from three o'clock: the dial starts at the lower
// left (225) and runs 270 clockwise to the lower right (-45), which leaves the open end at the
// bottom.
constexpr double kGaugeDialStart = 225;
constexpr double kGaugeDialSweep = 270;

bool isGreyGaugeReading(HmiWidget::BindingStatus status)
{
    return status == HmiWidget::BindingStatus::Waiting || status == HmiWidget::BindingStatus::Expired;
}

// The quarter turns exactly, so a turned image keeps sharp edges.
void imageQuarterExactTurn(int degrees, double &cosine, double &sine)
{
    switch (degrees) {
    case 0: cosine = 1; sine = 0; return;
    case 90: cosine = 0; sine = 1; return;
    case 180: cosine = -1; sine = 0; return;
    case 270: cosine = 0; sine = -1; return;
    default: break;
    }
    // Other angles go through floating point. For a quarter turn that would give a cosine near
    // 6e-17 instead of 0, hence the table above.
    const double radians = degrees * std::numbers::pi / 180.0;
    cosine = std::cos(radians);
    sine = std::sin(radians);
}

} // namespace

// Maps image pixels to box coordinates: scale, mirror, turn, then centre. Example: a 200x100 image
// turned by 90 in a 100x100 box, neither stretched nor in own size, gets v = min(100/200, 100/100)
// = 0.5. Its corner (0,0) lands on (75,0) and (200,100) on (25,100), so it fills the height and
// stands centred.
QTransform imageTransform(const QSizeF &box, const QSize &imageSize, int rotation, bool mirrorH, bool mirrorV,
                          const QString &scaleMode)
{
    const double boxW = box.width();
    const double boxH = box.height();
    const double w = imageSize.width();
    const double h = imageSize.height();
    // Nothing to draw, or nowhere to draw it: a transform that collapses everything.
    if (!(w > 0 && h > 0 && boxW > 0 && boxH > 0))
        return QTransform(0, 0, 0, 0, 0, 0);

    // C++ keeps the sign in a remainder, so a second step brings negative angles into 0..359: -90
    // becomes 270 and meets the exact quarter turns.
    const int r = ((rotation % 360) + 360) % 360;
    double cosine = 1;
    double sine = 0;
    imageQuarterExactTurn(r, cosine, sine);

    // l and m are the size the image should have before it is turned: its own size, or the box
    // when stretched.
    double l = w;
    double m = h;
    if (scaleMode == kImageStretchMode) {
        l = boxW;
        m = boxH;
        // Turned mostly sideways, the stretched image takes the box's height as its width.
        if (r % 180 >= 46 && r % 180 <= 134)
            std::swap(l, m);
    }
    const double absCos = std::abs(cosine);
    const double absSin = std::abs(sine);
    // A turned l x m rectangle needs l*absCos + m*absSin of width and l*absSin + m*absCos of
    // height. v is the largest factor at which both fit, so the corners stay inside the box at any
    // angle.
    double v = std::min(boxH / (l * absSin + m * absCos), boxW / (l * absCos + m * absSin));
    // Own size only forbids enlarging; an image larger than the box is still shrunk to fit.
    if (scaleMode == kImageOwnSizeMode)
        v = std::min(v, 1.0);

    // Scale per image axis; the two differ only when stretching. A negative scale mirrors along
    // the image's own axes, before the turn.
    double a = l * v / w;
    double b = m * v / h;
    if (mirrorH)
        a = -a;
    if (mirrorV)
        b = -b;
    // Chosen so that the image centre (w/2, h/2) lands on the box centre. It uses the signed a and
    // b, so it has to follow the mirroring.
    const double dx = boxW / 2 - (w / 2) * a * cosine + (h / 2) * b * sine;
    const double dy = boxH / 2 - (w / 2) * a * sine - (h / 2) * b * cosine;
    return QTransform(a * cosine, a * sine, -b * sine, b * cosine, dx, dy);
}

// The share of the scale the value covers, held within 0..1: 30 on a scale of 20..60 gives 0.25.
// An empty or reversed scale gives 0 and avoids the division.
double gaugeFraction(double value, double minimum, double maximum)
{
    if (!(maximum > minimum))
        return 0;
    const double f = (value - minimum) / (maximum - minimum);
    // A NaN reading reaches nowhere.
    if (!(f > 0))
        return 0;
    return std::min(f, 1.0);
}

// The arc length in Qt's sixteenths of a degree, negative for clockwise: a fraction of 0.5 gives
// -2160, which is 135 degrees.
int gaugeValueSpan(double fraction)
{
    return int(fraction * -kGaugeDialSweep * 16);
}

// ---- GaugeWidget ----

GaugeWidget::GaugeWidget(const WidgetMeta &meta, QWidget *parent) : HmiWidget(meta, parent)
{
    repaintOnThemeChange(this);
}

void GaugeWidget::apply()
{
    m_ranges = parseColorRanges(prop("colorRanges"));
    m_valueValid = true;
    m_value = real("value");
    update();
}

// A reading that cannot be converted keeps the old number and only clears the valid flag. With
// colour ranges the dial then turns grey and shows a dash; without them the old number stays as it
// was.
void GaugeWidget::applyBoundValue(const QVariant &value, const BindingEntry &binding)
{
    Q_UNUSED(binding);
    const std::optional<double> x = bindingFloat(value);
    m_valueValid = x.has_value();
    if (x)
        m_value = *x;
    update();
}

// The status is not stored here; isDimmed() asks for it again during the repaint.
void GaugeWidget::bindingStatusChanged(BindingStatus status)
{
    Q_UNUSED(status);
    update();
}

bool GaugeWidget::isDimmed() const
{
    return isGreyGaugeReading(bindingStatus()) || (!m_valueValid && !m_ranges.isEmpty());
}

QString GaugeWidget::valueText() const
{
    if (!m_valueValid && !m_ranges.isEmpty())
        return QStringLiteral("—");
    const QString text = QString::number(m_value, 'f', 1);
    return m_ranges.isEmpty() ? text : rangeDisplayText(m_ranges, m_value, text);
}

void GaugeWidget::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    const bool dim = isDimmed();
    const bool dark = isDarkTheme();
    const QColor textColour = dim ? (dark ? QColor(255, 255, 255, 125) : QColor(0, 0, 0, 115))
                                  : (dark ? QColor(Qt::white) : QColor(0x1A, 0x1A, 0x1A));
    const QColor secondary = dark ? QColor(255, 255, 255, 150) : QColor(0, 0, 0, 140);
    const QColor track = dark ? QColor(255, 255, 255, 30) : QColor(0, 0, 0, 22);

    const int side = std::min(width(), height());
    const double pen = std::max(side / 14.0, 6.0);
    // The pen straddles the dial line, so the stroke spans d + pen = side - 8. For a side of 140
    // the pen is 10 and d is 122; with the shift of 4, a square widget has 8 pixels free above and
    // the stroke touches the lower edge.
    const double d = side - pen - 8;
    if (d <= 0)
        return;
    // A little below centre, leaving room for the title under the open end of the dial.
    const QRectF dial((width() - d) * 0.5, (height() - d) * 0.5 + 4, d, d);

    const double minimum = real("minimum");
    const double maximum = real("maximum");
    const double fraction = gaugeFraction(m_value, minimum, maximum);

    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(track, pen, Qt::SolidLine, Qt::RoundCap));
    painter.drawArc(dial, int(kGaugeDialStart * 16), int(-kGaugeDialSweep * 16));

    if (fraction > 0) {
        QColor arc = secondary;
        if (!dim) {
            // The range's colour wins; a value without one falls back to the accent colour.
            arc = QColor(rangeColor(m_ranges, m_value));
            if (!arc.isValid())
                arc = accentColor();
        }
        painter.setPen(QPen(arc, pen, Qt::SolidLine, Qt::RoundCap));
        painter.drawArc(dial, int(kGaugeDialStart * 16), gaugeValueSpan(fraction));
    }

    painter.save();
    painter.translate(dial.center());
    painter.setPen(QPen(secondary, 1.5));
    // The inner edge of the track; the ticks reach 3 pixels inwards from it.
    const double r = d / 2 - pen / 2;
    for (const ColorRange &range : std::as_const(m_ranges)) {
        const double t = range.min;
        // Starts on or beyond the ends of the scale get no tick. With an empty or reversed scale
        // nothing passes, so the division below never sees a zero span.
        if (!(t > minimum && t < maximum))
            continue;
        // A range starting at 50 on a scale of 0..100 gives 225 - 135 = 90 degrees, the top of the
        // dial. The sines below are negated because y grows downwards.
        const double a = (kGaugeDialStart - (t - minimum) * kGaugeDialSweep / (maximum - minimum)) * std::numbers::pi / 180.0;
        painter.drawLine(QPointF((r - 3) * std::cos(a), -(r - 3) * std::sin(a)), QPointF(r * std::cos(a), -r * std::sin(a)));
    }
    painter.restore();

    const QString shown = valueText();
    QFont valueFont = font();
    valueFont.setWeight(QFont::Bold);
    int size = std::max(10, int(std::floor(d / 5.5)));
    valueFont.setPixelSize(size);
    // Range texts can be longer than a number, so the font shrinks to keep them within 84 % of the
    // dial, though never below 8 pixels. With d = 122 and size 22, a text 150 wide gets size 15.
    if (!m_ranges.isEmpty()) {
        const double advance = QFontMetricsF(valueFont).horizontalAdvance(shown);
        if (advance > 0.84 * d) {
            size = std::max(8, int(std::floor(size * d * 0.84 / advance)));
            valueFont.setPixelSize(size);
        }
    }
    painter.setFont(valueFont);
    painter.setPen(textColour);
    painter.drawText(dial, Qt::AlignCenter, shown);

    QFont smallFont = font();
    smallFont.setWeight(QFont::Normal);
    smallFont.setPixelSize(std::max(9, int(std::floor(d / 11))));
    painter.setFont(smallFont);
    painter.setPen(secondary);
    // The unit is centred at 0.66 of the dial's height, below the value; the title starts at 0.8,
    // towards the open end.
    painter.drawText(QRectF(dial.x(), dial.y() + 0.32 * d, d, d - 0.32 * d), Qt::AlignCenter, text("unit"));
    painter.drawText(QRectF(dial.x(), dial.y() + d - 0.2 * d, d, 0.2 * d), Qt::AlignHCenter | Qt::AlignTop, text("title"));
}

// ---- ProgressBarWidget ----

ProgressBarWidget::ProgressBarWidget(const WidgetMeta &meta, QWidget *parent) : HmiWidget(meta, parent)
{
    auto *layout = quietLayout<QHBoxLayout>(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_bar = new LumoraQt::ProgressBar(this, false);
    layout->addWidget(m_bar, 0, Qt::AlignVCenter);
}

void ProgressBarWidget::apply()
{
    m_ranges = parseColorRanges(prop("colorRanges"));
    m_value = integer("value");
    // The range has to be set before the value, which is clamped to the bar's new limits. A
    // maximum of at least 1 keeps the range from collapsing to 0..0.
    m_bar->setRange(0, std::max(1, integer("maximum")));
    // The bar ignores a value outside its range and would keep showing the old one.
    m_bar->setValue(std::clamp(integer("value"), m_bar->minimum(), m_bar->maximum()));
    m_bar->setVal(m_bar->value());
    bindingStatusChanged(bindingStatus());
}

void ProgressBarWidget::applyBoundValue(const QVariant &value, const BindingEntry &binding)
{
    Q_UNUSED(binding);
    // The length is clamped but the colour is not: with a maximum of 100, a reading of 120 fills
    // the bar and takes the colour for 120. A failed conversion empties m_value, which turns the
    // bar grey at its last length.
    if (!m_ranges.isEmpty()) {
        // The bar paints the exact reading, so its colour matches the range the reading lies in.
        m_value = bindingFloat(value);
        if (m_value) {
            const double c = std::clamp(*m_value, 0.0, double(m_bar->maximum()));
            m_bar->setValue(int(std::lround(c)));
            m_bar->setVal(c);
        }
        bindingStatusChanged(bindingStatus());
        return;
    }
    // Without ranges only whole numbers count, and m_value stays as apply() set it because the
    // colour does not depend on it.
    const std::optional<qint32> n = bindingInteger(value);
    if (n)
        m_bar->setValue(std::clamp(int(*n), m_bar->minimum(), m_bar->maximum()));
}

// Grey needs colour ranges together with a missing value or a waiting or expired binding. A bar
// without ranges keeps the accent colour in every state.
void ProgressBarWidget::bindingStatusChanged(BindingStatus status)
{
    if (m_value && (!isGreyGaugeReading(status) || m_ranges.isEmpty())) {
        // No range for the value: an invalid colour, so the bar takes the accent colour.
        const QColor colour(rangeColor(m_ranges, *m_value));
        m_bar->setCustomBarColor(colour, colour);
    } else if (!m_value && m_ranges.isEmpty()) {
        m_bar->setCustomBarColor(QColor(), QColor());
    } else {
        m_bar->setCustomBarColor(QColor(0x80, 0x80, 0x80), QColor(0xA0, 0xA0, 0xA0));
    }
    update();
}

// Pixel columns of the range starts in this widget's coordinates. The width less 1 puts the
// maximum on the bar's last pixel: with x 0, width 201 and maximum 100, a start at 25 gives 50.
// Starts at 0 or at the maximum are left out.
QList<int> ProgressBarWidget::tickPositions() const
{
    QList<int> positions;
    const QRect bar = m_bar->geometry();
    const int maximum = m_bar->maximum();
    for (const ColorRange &range : m_ranges) {
        const double t = range.min;
        if (t > 0 && t < maximum)
            positions.append(int(std::lround(bar.x() + (bar.width() - 1) * t / maximum)));
    }
    return positions;
}

void ProgressBarWidget::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    const QList<int> ticks = tickPositions();
    if (ticks.isEmpty())
        return;
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Mid));
    const QRect bar = m_bar->geometry();
    // The ticks stand just above the bar's middle line. Qt paints a child after its parent, so
    // anything the bar draws there covers them.
    const int cy = (bar.top() + bar.bottom()) / 2;
    for (const int x : ticks)
        painter.drawLine(x, cy - 5, x, cy - 2);
}

// ---- ProgressRingWidget ----

ProgressRingWidget::ProgressRingWidget(const WidgetMeta &meta, QWidget *parent) : HmiWidget(meta, parent)
{
    auto *layout = quietLayout<QVBoxLayout>(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    m_ring = new LumoraQt::ProgressRing(this, false);
    m_ring->setTextVisible(true);
    m_ring->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    layout->addWidget(m_ring, 1, Qt::AlignHCenter);
    m_caption = new LumoraQt::BodyLabel(this);
    m_caption->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_caption, 0, Qt::AlignHCenter);
}

void ProgressRingWidget::apply()
{
    m_caption->setText(text("label"));
    m_ring->setRange(0, std::max(1, integer("maximum")));
    m_ring->setValue(std::clamp(integer("value"), m_ring->minimum(), m_ring->maximum()));
}

void ProgressRingWidget::applyBoundValue(const QVariant &value, const BindingEntry &binding)
{
    Q_UNUSED(binding);
    // A value that is not an integer leaves the ring as it was.
    const std::optional<qint32> n = bindingInteger(value);
    if (n)
        m_ring->setValue(std::clamp(int(*n), m_ring->minimum(), m_ring->maximum()));
}

void ProgressRingWidget::resizeEvent(QResizeEvent *event)
{
    HmiWidget::resizeEvent(event);
    // Room for the margins and the caption; never smaller than a readable ring.
    const int s = std::max(40, std::min(width() - 8, height() - 36));
    m_ring->setFixedSize(s, s);
}

// ---- ImageWidget ----

ImageWidget::ImageWidget(const WidgetMeta &meta, QWidget *parent) : HmiWidget(meta, parent)
{
    auto *layout = quietLayout<QVBoxLayout>(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Made in its greys, so it is styled once.
    m_placeholder = new LumoraQt::CaptionLabel(QColor(0x60, 0x60, 0x60), QColor(0xb3, 0xb3, 0xb3), this);
    layout->addWidget(m_placeholder, 0, Qt::AlignCenter);
    repaintOnThemeChange(this);
}

void ImageWidget::apply()
{
    // A relative path is looked up in the asset folder. An empty one skips loading and leaves a
    // null image, the same state as a failed load; only the placeholder text tells them apart.
    QString path = text("imagePath");
    if (!path.isEmpty() && QDir::isRelativePath(path))
        path = QDir(assetBaseDir()).filePath(path);
    // Read anew every time: the file or the asset folder may have changed.
    m_image = path.isEmpty() ? QImage() : QImage(path);
    m_scaleMode = text("scaleMode");
    m_rotation = integer("rotation");
    m_mirrorH = flag("mirrorH");
    m_mirrorV = flag("mirrorV");

    m_placeholder->setVisible(m_image.isNull());
    m_placeholder->setText(path.isEmpty() ? translated("未选择图片") : translated("无法加载图片"));
    update();
}

void ImageWidget::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    if (m_image.isNull()) {
        const bool dark = isDarkTheme();
        QPen frame(dark ? QColor(0x60, 0x60, 0x60) : QColor(0xC8, 0xC8, 0xC8), 1, Qt::DashLine);
        painter.setPen(frame);
        painter.setBrush(dark ? QColor(0x29, 0x29, 0x29) : QColor(0xF5, 0xF5, 0xF5));
        // The half-pixel inset centres the 1-pixel pen on the outermost pixels, so the frame is
        // not cut off at the edge.
        painter.drawRoundedRect(QRectF(0.5, 0.5, width() - 1, height() - 1), 6, 6);
        return;
    }
    // Computed at each paint from the current size, so a resize needs no extra handling. The image
    // is drawn at the origin in its own pixels; the transform does all the placing.
    painter.setTransform(imageTransform(QSizeF(width(), height()), m_image.size(), m_rotation, m_mirrorH, m_mirrorV, m_scaleMode));
    painter.drawImage(0, 0, m_image);
}

} // namespace tmsl
