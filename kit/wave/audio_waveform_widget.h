// The kit's waveform bar view: sound levels as a row of round-ended bars standing symmetrically
// on a centre line, the bars up to the playback position in the "played" colour and the rest in
// the "remaining" colour. A click or a drag picks a position. Each colour has a light and a dark
// variant; the one of the kit's effective theme is chosen at every paint.
#pragma once

#include <QColor>
#include <QList>
#include <QVariantList>
#include <QWidget>

class QMouseEvent;
class QPaintEvent;

namespace LumoraQt {

// No operation fails: out-of-range and non-finite arguments are brought into range by the setters
// below, and nothing is cached, so every paint reduces the whole sample list again.
class AudioWaveformWidget : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QVariantList sampleLevels READ sampleLevels WRITE setSampleLevels NOTIFY samplesChanged)
    Q_PROPERTY(double progress READ progress WRITE setProgress NOTIFY progressChanged)
    Q_PROPERTY(double barWidth READ barWidth WRITE setBarWidth NOTIFY metricsChanged)
    Q_PROPERTY(double barGap READ barGap WRITE setBarGap NOTIFY metricsChanged)
    Q_PROPERTY(double minBarHeight READ minBarHeight WRITE setMinBarHeight NOTIFY metricsChanged)
    Q_PROPERTY(QColor lightPlayedColor READ lightPlayedColor WRITE setLightPlayedColor NOTIFY colorsChanged)
    Q_PROPERTY(QColor darkPlayedColor READ darkPlayedColor WRITE setDarkPlayedColor NOTIFY colorsChanged)
    Q_PROPERTY(QColor lightRemainingColor READ lightRemainingColor WRITE setLightRemainingColor NOTIFY colorsChanged)
    Q_PROPERTY(QColor darkRemainingColor READ darkRemainingColor WRITE setDarkRemainingColor NOTIFY colorsChanged)
    Q_PROPERTY(QColor lightBackgroundColor READ lightBackgroundColor WRITE setLightBackgroundColor NOTIFY colorsChanged)
    Q_PROPERTY(QColor darkBackgroundColor READ darkBackgroundColor WRITE setDarkBackgroundColor NOTIFY colorsChanged)

public:
    explicit AudioWaveformWidget(QWidget *parent = nullptr);

    // The stored levels, each in 0..1.
    QList<qreal> samples() const { return m_samples; }
    // The same levels as doubles in a variant list.
    QVariantList sampleLevels() const;
    double progress() const { return m_progress; }
    double barWidth() const { return m_barWidth; }
    double barGap() const { return m_barGap; }
    double minBarHeight() const { return m_minBarHeight; }
    QColor lightPlayedColor() const { return m_lightPlayedColor; }
    QColor darkPlayedColor() const { return m_darkPlayedColor; }
    QColor lightRemainingColor() const { return m_lightRemainingColor; }
    QColor darkRemainingColor() const { return m_darkRemainingColor; }
    QColor lightBackgroundColor() const { return m_lightBackgroundColor; }
    QColor darkBackgroundColor() const { return m_darkBackgroundColor; }

    // The dark variant while the kit's effective theme is Dark, the light one otherwise.
    QColor playedColor() const;
    QColor remainingColor() const;
    QColor backgroundColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

public Q_SLOTS:
    // Each value becomes its magnitude limited to 1; NaN and infinities become 0. Emits
    // samplesChanged only when the resulting list differs from the stored one.
    void setSamples(QList<qreal> samples);
    // Every element through QVariant::toReal (0 for what is not a number), then setSamples.
    void setSampleLevels(QVariantList samples);
    // Above 1 gives 1, 0 < p <= 1 is kept, anything else (NaN included) gives 0.
    void setProgress(double progress);
    // At least 1.
    void setBarWidth(double width);
    // At least 0.
    void setBarGap(double gap);
    // At least 1.
    void setMinBarHeight(double height);
    // Each stores the colour as given, an invalid one included, and emits only on a change.
    void setLightPlayedColor(QColor color);
    void setDarkPlayedColor(QColor color);
    void setLightRemainingColor(QColor color);
    void setDarkRemainingColor(QColor color);
    void setLightBackgroundColor(QColor color);
    void setDarkBackgroundColor(QColor color);
    // Stores both played colours as given and each remaining colour only when it is valid; emits
    // colorsChanged exactly once, even when nothing changed.
    void setCustomWaveformColor(QColor lightPlayed, QColor darkPlayed, QColor lightRemaining = QColor(),
                                QColor darkRemaining = QColor());
    // Emits samplesChanged only when there were samples.
    void clear();

Q_SIGNALS:
    void samplesChanged();
    void progressChanged(double progress);
    void metricsChanged();
    void colorsChanged();
    // A left-button press, with the progress under the pointer.
    void waveformClicked(double progress);
    // A move while dragging and the release that ends the drag.
    void waveformMoved(double progress);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

    // The level of each of barCount bars: empty for no bars or no samples, the samples themselves
    // when there are no more of them than bars, else the maximum of each of barCount consecutive
    // buckets.
    QList<qreal> displaySamples(int barCount) const;
    // The progress a widget x coordinate stands for, in 0..1; 0 when the content has no width.
    double progressForPosition(double x) const;
    // Sets the progress under x, then always announces it: waveformMoved when moved, else
    // waveformClicked.
    void updateProgressFromPosition(double x, bool moved);

    QList<qreal> m_samples;
    double m_progress = 0.0;
    double m_barWidth = 2.0;
    double m_barGap = 3.0;
    double m_minBarHeight = 2.0;
    QColor m_lightPlayedColor{36, 36, 36, 190};
    QColor m_darkPlayedColor{255, 255, 255, 210};
    QColor m_lightRemainingColor{36, 36, 36, 36};
    QColor m_darkRemainingColor{255, 255, 255, 46};
    QColor m_lightBackgroundColor{255, 255, 255};
    QColor m_darkBackgroundColor{32, 32, 32};
    bool m_dragging = false;

private:
    void storeColor(QColor *member, const QColor &color);
};

} // namespace LumoraQt
