#pragma once

// The bit-timing calculator of the CAN card for ZLG adapters programmed like an SJA1000 (16 MHz
// crystal, 8 MHz bit-timing clock): every register pair near a typed bit rate, best first, to copy
// or to put into the card's custom-timing field.

#include "comm/can/zlg_timing.h"
#include "core/can/can_settings.h"
#include "runtime/app_dialog.h"

#include <QList>
#include <QString>

namespace LumoraQt {
class CaptionLabel;
class CheckBox;
class DoubleSpinBox;
class LineEdit;
class PushButton;
class SpinBox;
class TableWidget;
} // namespace LumoraQt

class QPushButton;

namespace tmsl {

// Starts from the settings' bit rate and sample point, or from their custom timing when the
// settings' ZLG model is an SJA1000 one and that text gives a register pair. OK ("应用到卡片")
// accepts only with a selected row; the caller reads selectedTiming() then. The dialog itself
// never touches a card or a connection.
class CanTimingDialog : public AppDialog {
    Q_OBJECT
public:
    explicit CanTimingDialog(const CanSettings &settings, QWidget *parent = nullptr);
    ~CanTimingDialog() override;

    // "BTR0,BTR1" of the current row (SAM bit set while triple sampling is on); empty when no
    // row is current.
    QString selectedTiming() const;

public Q_SLOTS:
    // Rebuilds the candidates, the table (first row selected) and the status text from the inputs.
    void calculate();
    // Copy and apply are enabled exactly while selectedTiming() is not empty.
    void updateSelection();

private:
    LumoraQt::LineEdit *rateEdit = nullptr;
    LumoraQt::DoubleSpinBox *samplePointBox = nullptr;
    LumoraQt::SpinBox *sjwBox = nullptr;
    LumoraQt::DoubleSpinBox *errorBox = nullptr;
    LumoraQt::CheckBox *tripleBox = nullptr;
    LumoraQt::TableWidget *table = nullptr;
    LumoraQt::CaptionLabel *statusLabel = nullptr;
    LumoraQt::PushButton *copyButton = nullptr;
    QPushButton *applyButton = nullptr;
    QList<zlg::SjaTimingCandidate> candidates;
};

} // namespace tmsl
