// The widgets that show a reading on a scale (the painted dial, the progress bar and the progress
// ring) and the image display with the transform that scales, turns and mirrors its image.
#pragma once

#include "core/text/value_text.h"
#include "runtime/hmi_widget.h"

#include <QImage>
#include <QList>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QTransform>

#include <optional>

namespace LumoraQt {
class BodyLabel;
class CaptionLabel;
class ProgressBar;
class ProgressRing;
} // namespace LumoraQt

namespace tmsl {

// The painter transform that draws an image of imageSize into a box: mirrored first, then turned
// clockwise by rotation degrees about its centre and scaled for scaleMode ("适应" fits the whole
// turned image, "拉伸" fills the box, "原始大小" fits but never enlarges), centred in the box.
QTransform imageTransform(const QSizeF &box, const QSize &imageSize, int rotation, bool mirrorH, bool mirrorV,
                          const QString &scaleMode);

// How far a dial value reaches from minimum to maximum, 0 to 1 (0 for an empty scale), and the
// clockwise span of its arc in sixteenths of a degree (a full dial is -4320).
double gaugeFraction(double value, double minimum, double maximum);
int gaugeValueSpan(double fraction);

// "GaugeMeter": a 270° dial with the value arc, threshold ticks at colour range bounds, the value,
// the unit and the title.
class GaugeWidget : public HmiWidget {
public:
    explicit GaugeWidget(const WidgetMeta &meta, QWidget *parent = nullptr);

    void applyBoundValue(const QVariant &value, const BindingEntry &binding) override;

    double value() const { return m_value; }
    bool isValueValid() const { return m_valueValid; }
    // Waiting or expired readings, and readings without a number under colour ranges, are grey.
    bool isDimmed() const;
    // The text the dial shows for the value.
    QString valueText() const;

protected:
    void apply() override;
    void bindingStatusChanged(BindingStatus status) override;
    void paintEvent(QPaintEvent *event) override;

private:
    double m_value = 0;
    QList<ColorRange> m_ranges;
    bool m_valueValid = true;
};

// "ProgressBar": the kit's thin bar from 0 to the maximum, coloured by colour ranges, with
// threshold ticks above it.
class ProgressBarWidget : public HmiWidget {
public:
    explicit ProgressBarWidget(const WidgetMeta &meta, QWidget *parent = nullptr);

    void applyBoundValue(const QVariant &value, const BindingEntry &binding) override;

    LumoraQt::ProgressBar *bar() const { return m_bar; }
    // The x of each threshold tick, in widget coordinates.
    QList<int> tickPositions() const;

protected:
    void apply() override;
    void bindingStatusChanged(BindingStatus status) override;
    void paintEvent(QPaintEvent *event) override;

private:
    LumoraQt::ProgressBar *m_bar = nullptr;
    QList<ColorRange> m_ranges;
    std::optional<double> m_value;
};

// "ProgressRingDisplay": the kit's ring with its value text and a caption underneath.
class ProgressRingWidget : public HmiWidget {
public:
    explicit ProgressRingWidget(const WidgetMeta &meta, QWidget *parent = nullptr);

    void applyBoundValue(const QVariant &value, const BindingEntry &binding) override;

    LumoraQt::ProgressRing *ring() const { return m_ring; }

protected:
    void apply() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    LumoraQt::ProgressRing *m_ring = nullptr;
    LumoraQt::BodyLabel *m_caption = nullptr;
};

// "ImageDisplay": an image file, absolute or relative to the project's asset folder, reloaded at
// every apply; a dashed frame with a notice while there is none.
class ImageWidget : public HmiWidget {
public:
    explicit ImageWidget(const WidgetMeta &meta, QWidget *parent = nullptr);

    const QImage &image() const { return m_image; }
    // The notice over the empty frame, hidden while an image shows.
    LumoraQt::CaptionLabel *placeholder() const { return m_placeholder; }

protected:
    void apply() override;
    void paintEvent(QPaintEvent *event) override;

private:
    LumoraQt::CaptionLabel *m_placeholder = nullptr;
    QImage m_image;
    QString m_scaleMode;
    int m_rotation = 0;
    bool m_mirrorH = false;
    bool m_mirrorV = false;
};

} // namespace tmsl
