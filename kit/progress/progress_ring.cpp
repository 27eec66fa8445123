/*
 * Draws two circular indicators, one showing a value as a clockwise arc and one busy arc driven by
 * looping animations. The value ring takes its drawn value and colours from ProgressBar and adds
 * the geometry, while the busy ring is a plain QProgressBar whose angle properties are written by
 * four animations and read back at paint time. Both paint a full track circle first and the
 * coloured arc over it, sharing the same rectangle and pen helpers. Start, stop, show and hide of
 * the busy ring go through the shared loop helpers and one flag, so these calls must keep the flag
 * and the animation group in step.
 */
#include "kit/progress/progress_ring.h"
#include "kit/progress/progress_p.h"

#include "kit/color.h"
#include "kit/config.h"
#include "kit/style_sheet.h"

#include <QPainter>

namespace LumoraQt {

namespace {

// The round caps reach half the stroke past each end of an arc, so a drawn arc looks slightly
// longer than its angle.
QPen ringPen(const QColor &color, int width)
{
    QPen pen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    return pen;
}

} // namespace

namespace Private {

QRectF progressRingRect(const QSize &size, int strokeWidth)
{
    // The pen is centred on the arc line, so half a stroke lies outside the rectangle. A 100 x 100
    // widget with stroke 6 gives side 94 at (3, 3), and the outer edge just touches the border.
    const qreal side = std::min(size.width(), size.height()) - strokeWidth;
    return {strokeWidth / 2.0, size.height() / 2.0 - side / 2.0, side, side};
}

// Qt counts positive angles anticlockwise, hence the negative result. In a range of 0 to 100, 25
// gives -90, 33 gives -118 (118.8 cut off) and 120 gives a full -360.
int progressRingSpan(double value, int minimum, int maximum)
{
    // Widening before the subtraction keeps extreme int bounds from overflowing. Equal bounds
    // would divide by zero, so the caller rules out an empty range first.
    const double fraction = (value - minimum) / (double(maximum) - minimum);
    if (fraction > 1)
        return -360;
    if (fraction > 0)
        return -int(fraction * 360);
    return 0;
}

int indeterminateRingStart(int startAngle)
{
    // 0 maps to 180 (9 o'clock), 450 to -270 (12 o'clock) and 1080 to -180, which is 9 o'clock
    // again, so the loop joins without a jump.
    return (180 - startAngle) % 360;
}

} // namespace Private

// --- ProgressRing ---

ProgressRing::ProgressRing(QWidget *parent, bool useAni)
    : ProgressBar(parent, useAni, RoleOfSubclass{})
{
    setCustomBackgroundColor(QColor(0, 0, 0, 34), QColor(255, 255, 255, 34));
    setTextVisible(false);
    setFixedSize(100, 100);
    // The base constructor was told to leave the style role alone, so the font is set first and
    // the role given last.
    QFont font;
    font.setFamilies(Private::resolvedFontFamilies(LumoraConfig::instance()->fontFamilies()));
    font.setPixelSize(14);
    font.setWeight(QFont::Normal);
    setFont(font);
    LumoraStyleSheet::setSharedRole(this, QStringLiteral("ProgressRing"));
}

void ProgressRing::setStrokeWidth(int width)
{
    if (width == m_strokeWidth)
        return;
    m_strokeWidth = std::max(1, width);
    update();
}

void ProgressRing::drawText(QPainter *painter, const QString &text) const
{
    painter->setFont(font());
    painter->setPen(Private::progressDark() ? Qt::white : Qt::black);
    painter->drawText(rect(), Qt::AlignCenter, text);
}

void ProgressRing::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF arc = Private::progressRingRect(size(), m_strokeWidth);
    painter.setPen(ringPen(backgroundColor(), m_strokeWidth));
    painter.drawArc(arc, 0, 360 * 16);
    // An empty or reversed range shows the bare track, and progressRingSpan is not reached with a
    // zero divisor.
    if (minimum() >= maximum())
        return;
    painter.setPen(ringPen(barColor(), m_strokeWidth));
    // drawArc takes sixteenths of a degree; 90 * 16 is 12 o'clock.
    painter.drawArc(arc, 90 * 16, Private::progressRingSpan(val(), minimum(), maximum()) * 16);
    if (isTextVisible())
        drawText(&painter, valText());
}

// --- IndeterminateProgressRing ---

IndeterminateProgressRing::IndeterminateProgressRing(QWidget *parent, bool start)
    : QProgressBar(parent)
{
    // The animations write through the Qt property of the given name, so the strings must match
    // the Q_PROPERTY declarations.
    const auto step = [this](const char *property, int from, int to) {
        auto *animation = new QPropertyAnimation(this, property, this);
        animation->setDuration(1000);
        animation->setStartValue(from);
        animation->setEndValue(to);
        return animation;
    };
    // The arc grows from 0 to 180 degrees in the first second while its start moves 450, then
    // shrinks to 0 while the start moves another 630. Together that is 1080 degrees, three whole
    // turns per loop.
    m_startAngleAni1 = step("startAngle", 0, 450);
    m_startAngleAni2 = step("startAngle", 450, 1080);
    m_spanAngleAni1 = step("spanAngle", 0, 180);
    m_spanAngleAni2 = step("spanAngle", 180, 0);
    m_startAngleAniGroup = new QSequentialAnimationGroup(this);
    m_spanAngleAniGroup = new QSequentialAnimationGroup(this);
    m_aniGroup = new QParallelAnimationGroup(this);
    m_startAngleAniGroup->addAnimation(m_startAngleAni1);
    m_startAngleAniGroup->addAnimation(m_startAngleAni2);
    m_spanAngleAniGroup->addAnimation(m_spanAngleAni1);
    m_spanAngleAniGroup->addAnimation(m_spanAngleAni2);
    m_aniGroup->addAnimation(m_startAngleAniGroup);
    m_aniGroup->addAnimation(m_spanAngleAniGroup);
    // The endless loop sits on the outer group, which keeps the angle and span sequences in step.
    m_aniGroup->setLoopCount(-1);

    setTextVisible(false);
    setFixedSize(80, 80);
    LumoraStyleSheet::setSharedRole(this, QStringLiteral("IndeterminateProgressRing"));
    if (start)
        this->start();
}

QColor IndeterminateProgressRing::lightBarColor() const
{
    return Private::progressBarColor(m_lightBarColor);
}

QColor IndeterminateProgressRing::darkBarColor() const
{
    return Private::progressBarColor(m_darkBarColor);
}

QColor IndeterminateProgressRing::barColor() const
{
    return Private::progressDark() ? darkBarColor() : lightBarColor();
}

QColor IndeterminateProgressRing::backgroundColor() const
{
    return Private::progressDark() ? m_darkBackgroundColor : m_lightBackgroundColor;
}

bool IndeterminateProgressRing::isStarted() const
{
    return Private::progressLoopStarted(m_aniGroup, m_resumeOnShow);
}

void IndeterminateProgressRing::setStartAngle(int angle)
{
    m_startAngle = angle;
    update();
}

void IndeterminateProgressRing::setSpanAngle(int angle)
{
    m_spanAngle = angle;
    update();
}

void IndeterminateProgressRing::setStrokeWidth(int width)
{
    if (width == m_strokeWidth)
        return;
    m_strokeWidth = std::max(1, width);
    update();
}

void IndeterminateProgressRing::setLightBarColor(const QColor &color)
{
    m_lightBarColor = color;
    update();
}

void IndeterminateProgressRing::setDarkBarColor(const QColor &color)
{
    m_darkBarColor = color;
    update();
}

void IndeterminateProgressRing::setLightBackgroundColor(const QColor &color)
{
    m_lightBackgroundColor = color;
    update();
}

void IndeterminateProgressRing::setDarkBackgroundColor(const QColor &color)
{
    m_darkBackgroundColor = color;
    update();
}

void IndeterminateProgressRing::setCustomBarColor(const QColor &light, const QColor &dark)
{
    m_lightBarColor = light;
    m_darkBarColor = dark;
    update();
}

void IndeterminateProgressRing::setCustomBackgroundColor(const QColor &light, const QColor &dark)
{
    m_lightBackgroundColor = light;
    m_darkBackgroundColor = dark;
    update();
}

void IndeterminateProgressRing::start()
{
    // The fields are written directly, leaving one repaint at the end instead of one per setter.
    m_startAngle = 0;
    m_spanAngle = 0;
    Private::restartProgressLoop(m_aniGroup, this, m_resumeOnShow);
    update();
}

void IndeterminateProgressRing::stop()
{
    // The flag is cleared so that a later show does not resume a stopped ring. The angles are
    // reset after the group has stopped, so no animation step overwrites them.
    m_resumeOnShow = false;
    m_aniGroup->stop();
    setStartAngle(0);
    setSpanAngle(0);
}

void IndeterminateProgressRing::showEvent(QShowEvent *event)
{
    QProgressBar::showEvent(event);
    Private::resumeProgressLoopOnShow(m_aniGroup, m_resumeOnShow);
}

void IndeterminateProgressRing::hideEvent(QHideEvent *event)
{
    Private::pauseProgressLoopOnHide(m_aniGroup, m_resumeOnShow);
    QProgressBar::hideEvent(event);
}

void IndeterminateProgressRing::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF arc = Private::progressRingRect(size(), m_strokeWidth);
    painter.setPen(ringPen(backgroundColor(), m_strokeWidth));
    painter.drawArc(arc, 0, 360 * 16);
    painter.setPen(ringPen(barColor(), m_strokeWidth));
    // The negative span draws clockwise from the start angle, the direction in which a growing
    // m_startAngle moves it.
    painter.drawArc(arc, Private::indeterminateRingStart(m_startAngle) * 16, -m_spanAngle * 16);
}

} // namespace LumoraQt
