// The operator's two-state and command controls: the push button (click, press or hold-to-jog,
// once or periodically) and the toggle switch (switch, check box or latching button), which sends
// its on and off commands or sets a Boolean project parameter.
#pragma once

#include "runtime/hmi_widget.h"

#include <QString>

class QAbstractButton;
class QHBoxLayout;
class QPushButton;

namespace LumoraQt {
class BodyLabel;
class SwitchButton;
} // namespace LumoraQt

namespace tmsl {

// "PushButton". A hold-to-jog press is followed by exactly one release, whichever way the press
// ends: the mouse, a lost focus or window, a hidden or disabled page, new properties, the end of
// the run or the widget's destruction.
class PushButtonWidget : public HmiWidget {
public:
    explicit PushButtonWidget(const WidgetMeta &meta, QWidget *parent = nullptr);
    ~PushButtonWidget() override;

    // Builds the kit button for a style word; the same word keeps the button.
    void setButtonStyle(const QString &style);
    // The encoded press command; an unresolvable point write gives only its error.
    CommandResult pressCommand() const;
    // The click action.
    void sendCommand();
    // The press action.
    void buttonPressed();
    // Shows the press notification when the button asks for one.
    void notifyPress();

    void setProperties(const QJsonObject &properties) override;
    void applyBoundValue(const QVariant &value, const BindingEntry &binding) override;
    void finishMomentaryRelease() override;
    bool triggerProgrammatically() override;

    QPushButton *button() const { return m_button; }
    const QString &buttonStyle() const { return m_style; }
    bool isHeld() const { return m_held; }

protected:
    void apply() override;
    void onDetached() override;
    void periodicSendChanged(bool running) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QPushButton *m_button = nullptr;
    QString m_style;
    QString m_caption;
    bool m_held = false;
    QHBoxLayout *m_layout = nullptr;
};

// "ToggleSwitch". With "parameterName" it shows and sets a Boolean project parameter and ignores
// its binding; without one it sends its on and off commands and follows device feedback.
class ToggleSwitchWidget : public HmiWidget {
public:
    explicit ToggleSwitchWidget(const WidgetMeta &meta, QWidget *parent = nullptr);

    // Builds the control for a style word; the same word keeps the control.
    void setSwitchStyle(const QString &style);
    // Shows a state without sending.
    void setChecked(bool on);
    void updateCaption();
    // Shows the state and health of the parameter of a parameter switch.
    void syncParameter();
    // The operator flipped the control.
    void checkedEdited(bool on);

    void applyBoundValue(const QVariant &value, const BindingEntry &binding) override;

    bool isChecked() const { return m_state; }
    const QString &switchStyle() const { return m_style; }
    QWidget *content() const { return m_content; }
    LumoraQt::BodyLabel *captionLabel() const { return m_captionLabel; }
    LumoraQt::SwitchButton *switchButton() const { return m_switch; }
    QAbstractButton *button() const { return m_button; }

protected:
    void apply() override;
    void onAttached() override;

private:
    void notifyChange();

    QWidget *m_content = nullptr;
    LumoraQt::BodyLabel *m_captionLabel = nullptr;
    LumoraQt::SwitchButton *m_switch = nullptr;
    QAbstractButton *m_button = nullptr;
    QString m_style;
    bool m_state = false;
    bool m_lastCheckedProperty = false;
    bool m_appliedOnce = false;
    QHBoxLayout *m_layout = nullptr;
};

} // namespace tmsl
