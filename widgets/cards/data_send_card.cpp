/*
 * Turns what the operator enters into commands and hands them to requestSend(). apply() loads the
 * stored properties into the controls, inputProperties() lays the controls' state back over them,
 * and that merged object drives the encoding, the interval and the choice of visible options.
 * sendInput() and sendFields() encode a first command and pass along a rebuild callback that
 * encodes anew from the card's state. periodicSendChanged() locks controls during a run and reads
 * sendingFields, so that flag has to be set before requestSend() is called.
 */
#include "widgets/cards/data_send_card.h"

#include "comm/comm_hub.h"
#include "core/encoder/frame_template_rules.h"
#include "core/encoder/manual_command.h"
#include "core/text/translation.h"
#include "core/text/vocabulary.h"
#include "kit/button/button.h"
#include "kit/combo/combo_box.h"
#include "kit/edit/line_edit.h"
#include "kit/icon.h"
#include "kit/label/label.h"
#include "kit/toggle/check_box.h"
#include "runtime/app_dialog.h"
#include "runtime/runtime_context.h"
#include "widgets/cards/link_cards.h"
#include "widgets/data/receive_log.h"
#include "widgets/frames/send_frame_fields.h"
#include "widgets/ui_helpers.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

namespace tmsl {

namespace {

// These are four visible characters, backslash r backslash n, not a carriage return and a line
// feed.
const QString kDefaultNewline = QStringLiteral("\\r\\n");

} // namespace

DataSendCardWidget::DataSendCardWidget(const WidgetMeta &meta, QWidget *parent)
    : HmiWidget(meta, parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(8);

    titleLabel = new LumoraQt::StrongBodyLabel(this);
    titleLabel->setTextFormat(Qt::PlainText);
    descriptionLabel = new LumoraQt::CaptionLabel(this);
    descriptionLabel->setTextFormat(Qt::PlainText);

    auto *inputRow = new QHBoxLayout;
    inputRow->setSpacing(8);
    input = new LumoraQt::LineEdit(this);
    input->setClearButtonEnabled(true);
    sendButton = new LumoraQt::PrimaryPushButton(this);
    sendButton->setIcon(LumoraQt::icon(LumoraQt::LumoraIcon::Send, LumoraQt::Theme::Auto));
    inputRow->addWidget(input, 1);
    inputRow->addWidget(sendButton);

    optionsRow = new QWidget(this);
    auto *options = new QHBoxLayout(optionsRow);
    options->setContentsMargins(0, 0, 0, 0);
    options->setSpacing(8);
    hexBox = new LumoraQt::CheckBox(translated("HEX模式"), optionsRow);
    fieldsButton = new LumoraQt::PushButton(translated("按字段发送…"), optionsRow);
    fieldsButton->setObjectName(QStringLiteral("manualSendFields"));
    newlineGroup = new QWidget(optionsRow);
    auto *newline = new QHBoxLayout(newlineGroup);
    newline->setContentsMargins(0, 0, 0, 0);
    newline->addWidget(new LumoraQt::BodyLabel(translated("换行符"), newlineGroup));
    newlineBox = new LumoraQt::ComboBox(newlineGroup);
    newlineBox->setAccessibleName(translated("换行符"));
    newlineBox->setFixedWidth(80);
    // The default stands at index 1, which the constructor and apply() select by number; a
    // reordering here has to change both.
    addValueItems(newlineBox, {QStringLiteral("无"), kDefaultNewline, QStringLiteral("\\n"), QStringLiteral("\\r")});
    newlineBox->setCurrentIndex(1);
    newline->addWidget(newlineBox);
    options->addWidget(hexBox);
    options->addWidget(fieldsButton);
    options->addStretch(1);
    options->addWidget(newlineGroup);

    layout->addWidget(titleLabel);
    layout->addWidget(descriptionLabel);
    layout->addLayout(inputRow);
    layout->addWidget(optionsRow);
    layout->addStretch(1);

    // Connected only after newlineBox and fieldsButton exist, since refreshInputOptions() reads
    // and changes them.
    connect(hexBox, &QAbstractButton::toggled, this, &DataSendCardWidget::refreshInputOptions);
}

DataSendCardWidget::~DataSendCardWidget()
{
    // Done here rather than left to the base destructor, where virtual calls no longer reach this
    // class's overrides.
    detach();
}

QJsonObject DataSendCardWidget::inputProperties() const
{
    // The local hides the inherited method of the same name, so the call needs this->.
    QJsonObject properties = this->properties();
    // CAN mode comes from the stored property alone and outranks the HEX box, which is hidden with
    // its row then.
    const QString mode = canMode ? QString(ManualCommand::Can)
                                 : (hexBox->isChecked() ? QString(ManualCommand::Hex) : QString(ManualCommand::Text));
    properties.insert(QStringLiteral("commandMode"), mode);
    properties.insert(QStringLiteral("commandNewline"), selectedValue(newlineBox));
    return properties;
}

int DataSendCardWidget::inputInterval() const
{
    return CommandEncoder::periodicSendInterval(inputProperties());
}

void DataSendCardWidget::apply()
{
    const QString mode = text("commandMode");
    canMode = mode == ManualCommand::Can;
    titleLabel->setText(text("title"));
    const QString target = text("commandTargetId");
    // The stored id, or the text for an empty one, stands in until refreshDescription() can ask
    // the context for the target.
    showDescription(target.isEmpty() ? translated("自动匹配唯一连接") : target);
    input->setAccessibleName(canMode ? translated("CAN 报文") : translated("数据发送"));
    optionsRow->setVisible(!canMode);
    {
        // Setting the box from the property is not an operator's toggle; the refresh below covers it.
        const QSignalBlocker blocker(hexBox);
        hexBox->setChecked(mode == ManualCommand::Hex);
    }
    if (!selectValue(newlineBox, text("commandNewline")))
        newlineBox->setCurrentIndex(1);
    refreshInputOptions();
    // Called by hand because the interval may have changed with the properties, and with it the
    // button's caption. It comes after the controls are set, as inputInterval() reads them.
    periodicSendChanged(isPeriodicSending());
}

// Text mode without a template shows the newline choice; HEX mode shows the field button instead,
// provided there are fields to send. In text mode with a template, or HEX mode without fields,
// both are hidden.
void DataSendCardWidget::refreshInputOptions()
{
    const QJsonObject properties = inputProperties();
    const QJsonObject &templates = frameTemplates();
    const bool hasTemplate = FrameTemplates::sendSettings(templates, properties).has_value();
    const bool hex = hexBox->isChecked();
    fieldsButton->setVisible(!canMode && hex && !FrameTemplates::sendFields(templates, properties).isEmpty());
    newlineGroup->setVisible(!canMode && !hex && !hasTemplate);
    if (canMode)
        input->setPlaceholderText(hasTemplate ? translated("输入 CAN ID#载荷…") : translated("CAN 链路请按 ID#数据 格式输入"));
    else if (hex && (hasTemplate || ManualCommand::hasFraming(properties)))
        input->setPlaceholderText(translated("输入 HEX 载荷…"));
    else
        input->setPlaceholderText(text("placeholder"));
}

void DataSendCardWidget::refreshDescription()
{
    RuntimeContext *running = context();
    if (!running)
        return;
    const DataRoute route{text("commandTargetId"), text("commandEndpoint")};
    showDescription(running->commandTargetText(canMode ? EncodedCommand::RawCanFrame : EncodedCommand::Bytes, route));
}

// The card keeps its height, so a description that would wrap past it shows on one line,
// shortened, with the whole text as tool tip.
void DataSendCardWidget::showDescription(const QString &text)
{
    // The whole text is kept so that a card that grows again can show more of it: resizeEvent()
    // shortens from this, not from the label.
    description = text;
    const QMargins margins = layout()->contentsMargins();
    // A card 300 wide with 16 on both sides leaves 268. In a very narrow card the difference can
    // be negative, hence the floor of 0.
    const int room = std::max(0, contentsRect().width() - margins.left() - margins.right());
    const QString shown = descriptionLabel->fontMetrics().elidedText(description, Qt::ElideRight, room);
    descriptionLabel->setText(shown);
    descriptionLabel->setToolTip(shown == description ? QString() : description);
}

void DataSendCardWidget::resizeEvent(QResizeEvent *event)
{
    HmiWidget::resizeEvent(event);
    showDescription(description);
}

void DataSendCardWidget::onAttached()
{
    refreshDescription();
    refreshInputOptions();
    keepConnection(connect(context()->hub(), &CommHub::linksChanged, this, &DataSendCardWidget::refreshDescription));
    keepConnection(connect(sendButton, &QAbstractButton::clicked, this, &DataSendCardWidget::sendInput));
    keepConnection(connect(fieldsButton, &QAbstractButton::clicked, this, &DataSendCardWidget::sendFields));
    // Enter never stops a periodic send: only the button does.
    keepConnection(connect(input, &QLineEdit::returnPressed, this, [this] {
        if (!isPeriodicSending())
            sendInput();
    }));
}

void DataSendCardWidget::sendInput()
{
    if (!context())
        return;
    // Of the two handlers made in onAttached(), only the button's gets here during a run.
    if (isPeriodicSending()) {
        stopPeriodicSend();
        return;
    }
    // Marks the send as typed input, so periodicSendChanged() keeps the field button disabled
    // during a run.
    sendingFields = false;
    // Mode, newline and interval are frozen in this copy for the whole run, while the rebuild
    // callback reads the input text and the templates afresh.
    const QJsonObject properties = inputProperties();
    const int interval = CommandEncoder::periodicSendInterval(properties);
    const CommandResult command = ManualCommand::encode(properties, input->text(), frameTemplates(), true);
    // The callbacks may outlive the card; the guarded pointer then reads null and rebuild returns
    // a result without a command.
    QPointer<DataSendCardWidget> self(this);
    // Every repetition sends what the input holds at that moment.
    auto rebuild = [self, properties]() -> CommandResult {
        if (!self)
            return {std::nullopt, QString()};
        return ManualCommand::encode(properties, self->input->text(), self->frameTemplates(), true);
    };
    std::function<void()> done;
    // Only a single send selects the text, ready to be typed over. In a periodic run the operator
    // may be editing it between repetitions, and a selection would disturb that.
    if (interval == 0) {
        done = [self] {
            if (self)
                self->input->selectAll();
        };
    }
    requestSend(command, std::move(done), properties.value(QStringLiteral("commandMode")).toString(), interval,
                std::move(rebuild));
}

void DataSendCardWidget::sendFields()
{
    QPointer<DataSendCardWidget> self(this);
    const QJsonObject properties = inputProperties();
    const int interval = CommandEncoder::periodicSendInterval(properties);
    const bool running = isPeriodicSending();
    // A run in progress wins over the interval. Otherwise an interval of 0 gives SendOnce and one
    // of 1000 gives StartPeriodic.
    const SendFrameAction action = running        ? SendFrameAction::ApplyPeriodic
                                   : interval < 1 ? SendFrameAction::SendOnce
                                                  : SendFrameAction::StartPeriodic;
    const std::optional<QJsonObject> values =
        editSendFrameFields(properties, frameTemplates(), lastFieldValues, visibleWindow(this), action);
    // The dialog's event loop may have deleted or detached the card.
    if (!values || !self || !self->context())
        return;
    // Stored before the check for a run: the rebuild callback of a run started from fields reads
    // these values at its next repetition, so nothing has to be requested anew.
    lastFieldValues = *values;
    if (running)
        return;
    sendingFields = true;
    const CommandResult command = CommandEncoder::frameFromFieldValues(properties, lastFieldValues, frameTemplates());
    auto rebuild = [self, properties]() -> CommandResult {
        if (!self)
            return {std::nullopt, QString()};
        return CommandEncoder::frameFromFieldValues(properties, self->lastFieldValues, self->frameTemplates());
    };
    // There is no completion callback, as no input text has to be selected.
    requestSend(command, {}, QString(ManualCommand::Hex), interval, std::move(rebuild));
}

void DataSendCardWidget::periodicSendChanged(bool running)
{
    if (running)
        sendButton->setText(isPeriodicStarting() ? translated("取消启动") : translated("停止周期发送"));
    else
        sendButton->setText(inputInterval() == 0 ? translated("发送") : translated("开始周期发送"));
    // A run works from the copy of the properties taken at its start, so a change of these
    // controls would show a state that is not being sent.
    hexBox->setEnabled(!running);
    newlineGroup->setEnabled(!running);
    if (running) {
        // Fields can be edited during a run only if sendFields() started it, since a typed run
        // does not read lastFieldValues.
        fieldsButton->setEnabled(sendingFields && !isPeriodicStarting());
        fieldsButton->setText(sendingFields ? translated("编辑发送字段…") : translated("按字段发送…"));
    } else {
        fieldsButton->setEnabled(true);
        fieldsButton->setText(translated("按字段发送…"));
    }
}

void DataSendCardWidget::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    paintLinkCardFace(this);
}

} // namespace tmsl
