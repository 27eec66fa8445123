// The one widget class behind the industrial catalogue (pumps, valves, tanks, meters, motors,
// automotive and embedded indicators): what each type accepts as a reading, the texts that describe
// it, the state its picture is drawn from and the clock of its moving parts.
#pragma once

#include "core/catalog/industrial_catalog.h"
#include "runtime/hmi_widget.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QTimer>
#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace tmsl {

// On the design canvas (detached) it shows the design sample of its properties and never moves;
// attached, it shows what its binding delivers and animates while the project runs and it can be
// seen. A rejected value leaves no reading and shows the fault text until a good one arrives;
// nothing is reported and nothing throws.
class IndustrialWidget : public HmiWidget {
public:
    // Reads no property: the factory's setProperties runs apply() next.
    explicit IndustrialWidget(const WidgetMeta &meta, QWidget *parent = nullptr);
    ~IndustrialWidget() override;

    // Decodes and validates a value by the catalogue mode, then refreshes texts, animation and
    // picture. Anything unusable leaves no reading and sets the data fault.
    void setReading(const QVariant &value);
    // The binding entry is not consulted; RotaryEncoder and StatusWordPanel refuse bools.
    void applyBoundValue(const QVariant &value, const BindingEntry &binding) override;
    // The project's bit profiles. A detached StatusWordPanel reads its design value again (a wider
    // profile can make it valid); otherwise the present reading is checked against the new width.
    void setBitProfiles(const QJsonObject &profiles);

    // ---- State the picture is drawn from ----
    bool active() const;
    // |reading| over the larger of |minimum| and |maximum|, at most 1; 0 without a reading.
    double magnitude() const;
    // "pulsesPerTurn", or 1024 when it is no positive whole number within 2^53 − 1.
    double encoderPulses() const;
    // The named project profile with its defaults; an unknown name gives 8 bits.
    QJsonObject bitProfile() const;
    // Phase cycles per second; negative turns backwards, 0 stands still.
    double animationRate() const;
    bool moving() const;
    bool limitsEnabled() const;
    // "低于限值" at or below the low limit, "高于限值" at or above the high one, else empty.
    QString limitText(double value) const;
    // The reading as text, numbers in the C locale.
    QString sampleText() const;
    // sampleText, marked as stale while the binding has expired.
    QString readingText() const;

    const std::optional<double> &reading() const { return m_reading; }
    bool dataFault() const { return m_dataFault; }
    double phase() const { return m_phase; }
    const std::optional<int> &encoderDirection() const { return m_encoderDirection; }
    const QList<double> &cellVoltages() const { return m_cellVoltages; }
    // 0-based indexes of the first lowest and first highest cell; -1 without cells.
    int lowestCell() const { return m_lowestCell; }
    int highestCell() const { return m_highestCell; }
    const QVariantMap &supplyReading() const { return m_supplyReading; }
    const QJsonObject &definition() const { return m_definition; }
    const IndustrialCapabilities &capabilities() const { return m_capabilities; }
    bool isAnimating() const { return m_animationTimer.isActive(); }

    // ---- The picture ----
    // The named numbers the template's slots are driven by; every name is always present.
    QHash<QString, double> svgDrivers() const;
    // The entry's template with every slot, colour, text and item filled, as UTF-8. Empty when the
    // entry has no drawing.
    QByteArray renderedSvg() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void apply() override;
    void onAttached() override;
    void onDetached() override;
    void bindingStatusChanged(BindingStatus status) override;

    // Runs the timer exactly while the motion can be seen: visible and not covered, attached to an
    // active context, not expired and moving. A running timer keeps its clock.
    void updateAnimation();

private:
    QString modeWord() const;
    // Drops a reading outside the mode's range; never touches the data fault.
    void validateReading();
    void updateReadingDescription();
    void advancePhase();

    bool m_dataFault = false;
    QJsonObject m_bitProfiles;
    std::optional<double> m_previousReading;
    std::optional<int> m_encoderDirection;
    QList<double> m_cellVoltages;
    // Found once per accepted list, so texts and paints never walk the cells again.
    int m_lowestCell = -1;
    int m_highestCell = -1;
    QVariantMap m_supplyReading;
    const QJsonObject m_definition;
    IndustrialCapabilities m_capabilities;
    std::optional<double> m_reading;
    QTimer m_animationTimer;
    double m_phase = 0;
    QElapsedTimer m_frameClock;
};

} // namespace tmsl
