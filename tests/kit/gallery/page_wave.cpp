/*
 * Shows the waveform widget in three forms: partly played with default looks, without samples, and
 * with its own bar sizes and colours. The samples are computed, so no audio file is needed.
 */
#include "gallery_pages.h"

#include "kit/wave/audio_waveform_widget.h"

#include <QVBoxLayout>
#include <QWidget>

#include <cmath>

namespace LumoraQt::gallery {

namespace {

// A struck tone: a sine whose loudness decays along the list, the same on every run.
QList<qreal> waveDecayingSine(int count, double cycles, double decay)
{
    QList<qreal> levels;
    levels.reserve(count);
    for (int index = 0; index < count; ++index) {
        // Runs from 0 to just below 1. A count of 0 skips the loop and gives an empty list, so
        // nothing is divided by zero.
        const double t = double(index) / count;
        // The values stay within -1 and 1. With a decay of 2.5 the loudness falls from 1 to about
        // 0.08 at the end.
        levels.append(std::sin(2 * M_PI * cycles * t) * std::exp(-decay * t));
    }
    return levels;
}

} // namespace

QWidget *wavePage()
{
    auto *page = new QWidget;
    page->setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(page);
    layout->setSpacing(16);

    auto *played = new AudioWaveformWidget(page);
    played->setSamples(waveDecayingSine(2000, 23.5, 2.5));
    played->setProgress(0.4);
    layout->addWidget(played);

    // No samples: the dotted centre line.
    layout->addWidget(new AudioWaveformWidget(page));

    auto *custom = new AudioWaveformWidget(page);
    custom->setSamples(waveDecayingSine(600, 9.25, 1.2));
    custom->setBarWidth(4);
    custom->setBarGap(2);
    custom->setCustomWaveformColor(QColor(0, 159, 170), QColor(76, 194, 203), QColor(0, 159, 170, 56),
                                   QColor(76, 194, 203, 64));
    custom->setProgress(0.65);
    layout->addWidget(custom);

    // Three widgets of 180 and the two gaps of 16 set above, plus the margins, make 594.
    page->resize(720, 3 * 180 + 2 * 16 + 2 * 11);
    return page;
}

} // namespace LumoraQt::gallery
