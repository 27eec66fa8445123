/*
 * Draws a list of sound levels as bars and turns clicks and drags into a progress value. The
 * single-value setters return early when nothing would change; otherwise they store the value,
 * schedule a repaint and emit a signal, in that order, so slots read the new state. The mouse
 * handlers convert the pointer's x into a progress and go through the same setter. At paint time
 * the stored samples are reduced to as many bars as fit, and each bar's colour follows from its
 * place relative to the progress.
 */
#include "kit/wave/audio_waveform_widget.h"

#include "kit/theme.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

namespace LumoraQt {

namespace {

constexpr double waveInset = 16.0;
constexpr double waveCornerRadius = 8.0;

// Equal when 1 + each differs by no more than a 10^-12 share, so changes below about 10^-12 of a
// pixel or of the progress do not repaint or announce anything.
bool waveFuzzyEqual(double oldValue, double newValue)
{
    // Infinities compare equal to themselves only here: their difference is NaN.
    if (oldValue == newValue)
        return true;
    // Adding 1 keeps the relative test usable at 0, where a share of the value itself would be 0.
    // For 0.5 against 0.5 + 10^-13 the left side below is about 0.1 and the right side 1.5, so
    // they count as equal; 0 against 10^-6 gives 10^6 against 1 and differs.
    const double a = 1.0 + oldValue;
    const double b = 1.0 + newValue;
    return std::abs(a - b) * 1e12 <= std::min(a, b);
}

qreal waveLevel(qreal value)
{
    // Without this test an infinity would become 1 and NaN would stay NaN. Finite values are
    // folded and capped: -0.4 gives 0.4 and 3 gives 1.
    if (!std::isfinite(value))
        return 0.0;
    return std::min(std::abs(value), qreal(1.0));
}

bool waveIsDark()
{
    return ThemeManager::instance()->effectiveTheme() == Theme::Dark;
}

} // namespace

AudioWaveformWidget::AudioWaveformWidget(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_MouseTracking);
    setAttribute(Qt::WA_StyledBackground);
    // The fixed vertical policy holds the height at sizeHint's 180 inside a layout, while the
    // width may grow.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The stored colours stay; the other variant is picked at the next paint.
    connect(ThemeManager::instance(), &ThemeManager::effectiveThemeChanged, this, qOverload<>(&QWidget::update));
}

QVariantList AudioWaveformWidget::sampleLevels() const
{
    QVariantList levels;
    levels.reserve(m_samples.size());
    for (const qreal level : m_samples)
        levels.append(double(level));
    return levels;
}

QColor AudioWaveformWidget::playedColor() const
{
    return waveIsDark() ? m_darkPlayedColor : m_lightPlayedColor;
}

QColor AudioWaveformWidget::remainingColor() const
{
    return waveIsDark() ? m_darkRemainingColor : m_lightRemainingColor;
}

QColor AudioWaveformWidget::backgroundColor() const
{
    return waveIsDark() ? m_darkBackgroundColor : m_lightBackgroundColor;
}

QSize AudioWaveformWidget::sizeHint() const
{
    return QSize(640, 180);
}

QSize AudioWaveformWidget::minimumSizeHint() const
{
    return QSize(180, 72);
}

void AudioWaveformWidget::setSamples(QList<qreal> samples)
{
    // Normalising before the comparison means that a list differing in form alone, such as {-0.5}
    // against a stored {0.5}, changes nothing and emits nothing. The parameter is a copy, so the
    // caller's list keeps its raw values.
    for (qreal &value : samples)
        value = waveLevel(value);
    // Not QList's ==: for doubles it hands memcmp a null pointer when one list is empty.
    if (samples.size() == m_samples.size() && std::equal(samples.cbegin(), samples.cend(), m_samples.cbegin()))
        return;
    m_samples = std::move(samples);
    update();
    Q_EMIT samplesChanged();
}

void AudioWaveformWidget::setSampleLevels(QVariantList samples)
{
    QList<qreal> values;
    values.reserve(samples.size());
    for (const QVariant &sample : std::as_const(samples))
        values.append(sample.toReal());
    setSamples(std::move(values));
}

void AudioWaveformWidget::setProgress(double progress)
{
    // Both comparisons are false for NaN, so it falls through to 0.
    const double stored = progress > 1.0 ? 1.0 : (progress > 0.0 ? progress : 0.0);
    if (waveFuzzyEqual(m_progress, stored))
        return;
    m_progress = stored;
    update();
    Q_EMIT progressChanged(m_progress);
}

void AudioWaveformWidget::setBarWidth(double width)
{
    // NaN fails the comparison and gives 1; infinity passes and is stored, which paintEvent allows
    // for.
    const double stored = width > 1.0 ? width : 1.0;
    if (waveFuzzyEqual(m_barWidth, stored))
        return;
    m_barWidth = stored;
    update();
    Q_EMIT metricsChanged();
}

void AudioWaveformWidget::setBarGap(double gap)
{
    const double stored = gap > 0.0 ? gap : 0.0;
    if (waveFuzzyEqual(m_barGap, stored))
        return;
    m_barGap = stored;
    update();
    Q_EMIT metricsChanged();
}

void AudioWaveformWidget::setMinBarHeight(double height)
{
    const double stored = height > 1.0 ? height : 1.0;
    if (waveFuzzyEqual(m_minBarHeight, stored))
        return;
    m_minBarHeight = stored;
    update();
    Q_EMIT metricsChanged();
}

// Shared by the six single-colour setters. The pointer must refer to one of this widget's own
// colour fields, since the repaint and the signal are this widget's.
void AudioWaveformWidget::storeColor(QColor *member, const QColor &color)
{
    if (*member == color)
        return;
    *member = color;
    update();
    Q_EMIT colorsChanged();
}

void AudioWaveformWidget::setLightPlayedColor(QColor color)
{
    storeColor(&m_lightPlayedColor, color);
}

void AudioWaveformWidget::setDarkPlayedColor(QColor color)
{
    storeColor(&m_darkPlayedColor, color);
}

void AudioWaveformWidget::setLightRemainingColor(QColor color)
{
    storeColor(&m_lightRemainingColor, color);
}

void AudioWaveformWidget::setDarkRemainingColor(QColor color)
{
    storeColor(&m_darkRemainingColor, color);
}

void AudioWaveformWidget::setLightBackgroundColor(QColor color)
{
    storeColor(&m_lightBackgroundColor, color);
}

void AudioWaveformWidget::setDarkBackgroundColor(QColor color)
{
    storeColor(&m_darkBackgroundColor, color);
}

void AudioWaveformWidget::setCustomWaveformColor(QColor lightPlayed, QColor darkPlayed, QColor lightRemaining,
                                                 QColor darkRemaining)
{
    m_lightPlayedColor = lightPlayed;
    m_darkPlayedColor = darkPlayed;
    // The remaining colours are optional: an invalid one keeps the stored colour.
    if (lightRemaining.isValid())
        m_lightRemainingColor = lightRemaining;
    if (darkRemaining.isValid())
        m_darkRemainingColor = darkRemaining;
    update();
    Q_EMIT colorsChanged();
}

void AudioWaveformWidget::clear()
{
    if (m_samples.isEmpty())
        return;
    m_samples.clear();
    update();
    Q_EMIT samplesChanged();
}

// Taking the maximum of each bucket keeps a short peak visible where an average would flatten it.
// Ten samples on four bars have the boundaries 0, 2.5, 5, 7.5 and 10, rounded down, which gives
// the buckets 0 to 1, 2 to 4, 5 to 6 and 7 to 9.
QList<qreal> AudioWaveformWidget::displaySamples(int barCount) const
{
    const qsizetype count = m_samples.size();
    if (barCount <= 0 || count == 0)
        return {};
    if (barCount >= count)
        return m_samples;
    QList<qreal> levels;
    levels.reserve(barCount);
    const double total = double(count);
    const qreal *data = m_samples.constData();
    for (int bar = 0; bar < barCount; ++bar) {
        // Floor boundaries in double: exact for any list a process can hold, and the last bucket
        // ends at the list's end.
        const qsizetype start = qsizetype(std::floor(bar * total / barCount));
        qsizetype end = qsizetype(std::floor((bar + 1) * total / barCount));
        // Holds each bucket at one sample or more and inside the list, whatever the rounding gave.
        end = std::min(std::max(end, start + 1), count);
        qreal level = 0.0;
        for (qsizetype index = start; index < end; ++index)
            level = std::max(level, data[index]);
        levels.append(level);
    }
    return levels;
}

// With a widget width of 640 the content is 608 wide, so x = 320 gives 304 / 608 = 0.5, while x =
// 8 lies in the inset and gives 0.
double AudioWaveformWidget::progressForPosition(double x) const
{
    const double contentWidth = width() - 2 * waveInset;
    if (contentWidth <= 0.0)
        return 0.0;
    const double progress = (x - waveInset) / contentWidth;
    // std::clamp would hand NaN back unchanged, so it is caught before.
    if (std::isnan(progress))
        return 0.0;
    return std::clamp(progress, 0.0, 1.0);
}

void AudioWaveformWidget::updateProgressFromPosition(double x, bool moved)
{
    const double progress = progressForPosition(x);
    // Set before the signals below, so a slot that reads progress() finds the new position.
    setProgress(progress);
    if (moved)
        Q_EMIT waveformMoved(progress);
    else
        Q_EMIT waveformClicked(progress);
}

void AudioWaveformWidget::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_dragging = true;
    updateProgressFromPosition(event->position().x(), false);
    event->accept();
}

void AudioWaveformWidget::mouseReleaseEvent(QMouseEvent *event)
{
    // A release counts only if the left press was seen here too. Releasing another button leaves a
    // running drag alone.
    if (event->button() != Qt::LeftButton || !m_dragging) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    m_dragging = false;
    // A plain click therefore emits waveformClicked on the press and waveformMoved on the release.
    updateProgressFromPosition(event->position().x(), true);
    event->accept();
}

void AudioWaveformWidget::mouseMoveEvent(QMouseEvent *event)
{
    // Mouse tracking delivers moves without a button too; only a drag follows them.
    if (!m_dragging) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    updateProgressFromPosition(event->position().x(), true);
    event->accept();
}

void AudioWaveformWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double fullWidth = width();
    const double fullHeight = height();
    painter.setPen(Qt::NoPen);
    painter.setBrush(backgroundColor());
    painter.drawRoundedRect(QRectF(0, 0, fullWidth, fullHeight), waveCornerRadius, waveCornerRadius);

    const double contentWidth = fullWidth - 2 * waveInset;
    const double contentHeight = fullHeight - 2 * waveInset;
    if (contentWidth <= 0.0 || contentHeight <= 0.0)
        return;

    // The pitch is never 0, because the width is at least 1 and the gap at least 0. A row of n
    // bars takes n widths and n - 1 gaps, so one extra gap is added to the content before
    // dividing: 608 pixels with width 2 and gap 3 give 611 / 5, which is 122 bars.
    const double pitch = m_barWidth + m_barGap;
    // An infinite width or gap makes the quotient NaN or 0; one bar is the least there is.
    double bars = std::floor((contentWidth + m_barGap) / pitch);
    if (!(bars >= 1.0))
        bars = 1.0;
    // The cast to int below is undefined for values beyond its range.
    bars = std::min(bars, double(std::numeric_limits<int>::max()));
    const QList<qreal> levels = displaySamples(int(bars));
    const double centreY = waveInset + contentHeight / 2;
    const double playbackX = waveInset + m_progress * contentWidth;
    const double right = waveInset + contentWidth;
    // Strokes are limited to a size that already covers the whole widget, so an enormous width
    // or height draws the same picture without handing the rasteriser coordinates it cannot hold.
    const double coveringSize = 2 * (fullWidth + fullHeight);

    if (levels.isEmpty()) {
        QPen dotted(remainingColor(), std::min(std::max(m_barWidth, 1.0), coveringSize), Qt::DotLine, Qt::RoundCap,
                    Qt::BevelJoin);
        painter.setPen(dotted);
        painter.drawLine(QPointF(waveInset, centreY), QPointF(right, centreY));
        return;
    }

    const QColor played = playedColor();
    const QColor remaining = remainingColor();
    QPen pen(remaining, m_barWidth, Qt::SolidLine, Qt::RoundCap, Qt::BevelJoin);
    const qsizetype count = levels.size();
    for (qsizetype bar = 0; bar < count; ++bar) {
        // Bar 0 is not multiplied, so an infinite pitch still places it (0 × ∞ is NaN).
        const double x = waveInset + m_barWidth / 2 + (bar == 0 ? 0.0 : double(bar) * pitch);
        // Stops at the first bar centre past the content's right edge; the negated form also stops
        // on NaN.
        if (!(x <= right))
            break;
        // The level spans the range from the minimum height to the content height: with 148 pixels
        // of content, a minimum of 2 and a level of 0.5 the bar is 2 + 146 × 0.5 = 75 high. The
        // outer maximum lets a minimum larger than the content win. The round caps add half the
        // pen width at each end.
        double barHeight = std::max(m_minBarHeight,
                                    std::min(contentHeight, m_minBarHeight + (contentHeight - m_minBarHeight) * levels.at(bar)));
        barHeight = std::min(barHeight, coveringSize);
        // A bar changes colour as a whole, once the playback position reaches its centre.
        pen.setColor(playbackX >= x ? played : remaining);
        painter.setPen(pen);
        painter.drawLine(QPointF(x, centreY - barHeight / 2), QPointF(x, centreY + barHeight / 2));
    }
}

} // namespace LumoraQt
