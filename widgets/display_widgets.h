// The display widgets that show one reading: the numeric display (a value with title and unit,
// or a coloured badge) and the LED lamp with its label.
#pragma once

#include "core/text/value_text.h"
#include "runtime/hmi_widget.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QString>
#include <QTimer>
#include <QVariant>

namespace LumoraQt {
class BodyLabel;
class CaptionLabel;
class InfoBadge;
} // namespace LumoraQt

namespace tmsl {

// "NumericDisplay". The runtime hands it values unformatted, so it applies its own display format
// and decimals; with colour ranges a rounded text never shows a different range than the value.
class NumericDisplayWidget : public HmiWidget {
public:
    explicit NumericDisplayWidget(const WidgetMeta &meta, QWidget *parent = nullptr);

    void applyBoundValue(const QVariant &value, const BindingEntry &binding) override;

protected:
    void apply() override;
    void bindingStatusChanged(BindingStatus status) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The text and the colour a value is shown in.
    struct Look {
        QString shown;
        QColor colour;
    };
    Look lookOf(const QVariant &value) const;
    void showValue(const QVariant &value);
    // Gives the reading the colours of the theme now in force; nothing else a display shows
    // depends on the theme.
    void recolour();
    void showColour(const QColor &colour);
    // Shows the reading a batch put off.
    void showDeferred();
    void fitValueFont();
    void updateThresholdMarkers();
    // The contents width less the layout's side margins, never negative.
    int availableWidth() const;
    // The badge of the badge style and the line of thresholds, made on the first call.
    LumoraQt::InfoBadge *badgeLabel();
    LumoraQt::CaptionLabel *thresholdsLabel();
    // The text colours of title, unit and thresholds.
    static QColor captionLightGrey();
    static QColor captionDarkGrey();

    QVariant m_value;
    // A batch of readings shows only its last one, at its end.
    bool m_showDeferred = false;
    QHash<QString, ValueText> m_enumTexts;
    QList<ColorRange> m_ranges;
    LumoraQt::CaptionLabel *m_title = nullptr;
    LumoraQt::BodyLabel *m_valueLabel = nullptr;
    LumoraQt::CaptionLabel *m_unit = nullptr;
    // Null until first needed.
    LumoraQt::InfoBadge *m_badge = nullptr;
    LumoraQt::CaptionLabel *m_thresholds = nullptr;
};

// "LEDIndicator": an on-off lamp driven by the on and off values, or a multi-state lamp whose
// states come from a value-text mapping with optional effects (dark, steady, slow or fast blink).
class LedWidget : public HmiWidget {
public:
    explicit LedWidget(const WidgetMeta &meta, QWidget *parent = nullptr);

    void applyBoundValue(const QVariant &value, const BindingEntry &binding) override;

    // The lamp's size in pixels for every shape but the pill.
    double lampDiameter() const;

protected:
    void apply() override;
    void bindingStatusChanged(BindingStatus status) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void showEnumValue(const QVariant &value);
    void updateBlinkTimer();
    void updateLayoutGeometry();
    QColor lampColor() const;

    LumoraQt::BodyLabel *m_label = nullptr;
    QTimer m_blinkTimer;
    QHash<QString, ValueText> m_stateTexts;
    QHash<QString, QString> m_effects;
    QVariant m_value;
    QString m_stateText;
    QColor m_stateColor;
    int m_blinkPeriod = 0;
    bool m_multiState = false;
    bool m_blinkPhase = true;
    bool m_on = true;
    bool m_known = true;
};

} // namespace tmsl
