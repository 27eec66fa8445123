// The manual send card ("DataSendCard"): the operator types a text line, HEX bytes or a CAN frame
// and sends it to the card's target once or periodically, or fills the fields of the card's HEX
// send template in a dialog. Sends go through the runtime context, which confirms, routes, repeats
// and reports; a card that is not attached sends nothing and shows nothing.
#pragma once

#include "core/encoder/command_encoder.h"
#include "runtime/hmi_widget.h"

#include <QJsonObject>

class QCheckBox;
class QLabel;
class QPushButton;

namespace LumoraQt {
class ComboBox;
class LineEdit;
class PrimaryPushButton;
} // namespace LumoraQt

namespace tmsl {

class DataSendCardWidget : public HmiWidget {
    Q_OBJECT
public:
    explicit DataSendCardWidget(const WidgetMeta &meta, QWidget *parent = nullptr);
    ~DataSendCardWidget() override;

    // The stored properties with "commandMode" and "commandNewline" as the card's controls show
    // them; every send, interval query and option refresh reads these.
    QJsonObject inputProperties() const;
    // The send button and Enter: stops a running periodic send, else encodes the input and sends.
    void sendInput();
    // The field-send button: the send-fields dialog, then a frame built from the confirmed values.
    void sendFields();

    QLabel *titleText() const { return titleLabel; }
    QLabel *descriptionText() const { return descriptionLabel; }
    LumoraQt::LineEdit *inputLine() const { return input; }
    LumoraQt::PrimaryPushButton *sendButtonWidget() const { return sendButton; }
    QCheckBox *hexModeBox() const { return hexBox; }
    QPushButton *fieldsButtonWidget() const { return fieldsButton; }
    LumoraQt::ComboBox *newlineChoice() const { return newlineBox; }
    QWidget *optionsRowWidget() const { return optionsRow; }
    QWidget *newlineGroupWidget() const { return newlineGroup; }
    const QJsonObject &confirmedFieldValues() const { return lastFieldValues; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void apply() override;
    void onAttached() override;
    void periodicSendChanged(bool running) override;

private:
    void refreshInputOptions();
    void refreshDescription();
    void showDescription(const QString &text);
    int inputInterval() const;

    QLabel *titleLabel = nullptr;
    QLabel *descriptionLabel = nullptr;
    LumoraQt::LineEdit *input = nullptr;
    LumoraQt::PrimaryPushButton *sendButton = nullptr;
    QWidget *optionsRow = nullptr;
    QCheckBox *hexBox = nullptr;
    QPushButton *fieldsButton = nullptr;
    QWidget *newlineGroup = nullptr;
    LumoraQt::ComboBox *newlineBox = nullptr;

    QJsonObject lastFieldValues;
    // The description as composed; the label may show it shortened.
    QString description;
    bool sendingFields = false;
    bool canMode = false;
};

} // namespace tmsl
