#pragma once

// Three small widgets of the basic set: the integer slider ("Slider"), the numeric input in an
// integer or a decimal mode ("SpinBox") and the static or bound text ("Label").
//
// The slider and the spin box send only with "sendOnChange" on; without it an operator's change is
// mirrored into the simulated Modbus slave registers their own bindings read, so such a control can
// set a simulated slave. Values the widget puts on its control itself (apply, bound values) are
// never sent. With "confirmBeforeSend" the control shows its previous value until the send went
// out, and takes the new one only when no bound value changed it meanwhile.

#include "runtime/hmi_widget.h"

class QAbstractSpinBox;

namespace LumoraQt {
class BodyLabel;
class CaptionLabel;
class DoubleSpinBox;
class Slider;
class SpinBox;
} // namespace LumoraQt

namespace tmsl {

class SliderWidget : public HmiWidget {
public:
    explicit SliderWidget(const WidgetMeta &meta, QWidget *parent = nullptr);

    // Shows the value without sending it; the slider clamps it to its range.
    void setValue(int value);
    // The operator's value: sent (or mirrored) through the shared send step.
    void sendValue(int value);
    void applyBoundValue(const QVariant &value, const BindingEntry &binding) override;

    LumoraQt::Slider *slider() const { return m_slider; }
    LumoraQt::CaptionLabel *minimumLabel() const { return m_minimumLabel; }
    LumoraQt::CaptionLabel *maximumLabel() const { return m_maximumLabel; }

protected:
    void apply() override;
    void onAttached() override;
    void onDetached() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    LumoraQt::Slider *m_slider = nullptr;
    LumoraQt::CaptionLabel *m_minimumLabel = nullptr;
    LumoraQt::CaptionLabel *m_maximumLabel = nullptr;
    bool m_updating = false;
    bool m_dragging = false;
    int m_dragStartValue = 0;
    int m_lastValue = 0;
};

class SpinBoxWidget : public HmiWidget {
public:
    explicit SpinBoxWidget(const WidgetMeta &meta, QWidget *parent = nullptr);

    // Switches between the integer editor (a kit SpinBox) and the decimal one (a kit
    // DoubleSpinBox); the same mode keeps the editor.
    void setNumberMode(bool decimal);
    // Shows the value without sending it; the editor rounds and clamps it. Non-finite values are
    // ignored.
    void setValue(double value);
    // The editor's value changed (a step, or a typed number once editing finished).
    void valueEdited(double value);
    void applyBoundValue(const QVariant &value, const BindingEntry &binding) override;

    QAbstractSpinBox *editor() const { return m_editor; }
    bool isDecimal() const { return m_decimalEditor != nullptr; }
    double currentValue() const { return m_currentValue; }

protected:
    void apply() override;

private:
    QAbstractSpinBox *m_editor = nullptr;
    LumoraQt::SpinBox *m_integerEditor = nullptr;
    LumoraQt::DoubleSpinBox *m_decimalEditor = nullptr;
    double m_currentValue = 0.0;
    double m_lastValueProperty = 0.0;
    bool m_appliedOnce = false;
    bool m_editing = false;
};

class LabelWidget : public HmiWidget {
public:
    explicit LabelWidget(const WidgetMeta &meta, QWidget *parent = nullptr);

    void applyBoundValue(const QVariant &value, const BindingEntry &binding) override;

    LumoraQt::BodyLabel *label() const { return m_label; }

protected:
    void apply() override;

private:
    LumoraQt::BodyLabel *m_label = nullptr;
};

} // namespace tmsl
