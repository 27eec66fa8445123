/*
 * Turns what the operator does with a push button or a switch into commands and hands them to the
 * runtime. Both resolve their properties, let CommandEncoder build a command or an error, and pass
 * the result on; without a runtime nothing is sent. For the button, m_held marks a momentary press
 * in progress, and the ways it can end meet in finishMomentaryRelease, which sends the release
 * once per press. For the switch, m_state is the state shown: setChecked changes it silently,
 * while checkedEdited handles a change made on the control itself. Sending may delete the widget,
 * so code that goes on afterwards checks a QPointer first.
 */
#include "widgets/controls/button_widgets.h"

#include "core/logic/value_format.h"
#include "core/text/display_string.h"
#include "core/text/translation.h"
#include "core/text/vocabulary.h"
#include "kit/button/button.h"
#include "kit/button/status_button.h"
#include "kit/label/label.h"
#include "kit/style_sheet.h"
#include "kit/toggle/check_box.h"
#include "kit/toggle/switch_button.h"
#include "runtime/project_data.h"
#include "runtime/runtime_context.h"
#include "widgets/quiet_layout.h"
#include "widgets/ui_helpers.h"

#include <QAbstractButton>
#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>

namespace tmsl {

namespace {

// The command properties with a data-point write made concrete; only the error when the point
// cannot be written.
std::optional<QJsonObject> resolvedSendProperties(const HmiWidget &widget, QString *error)
{
    // Without a runtime the properties come back unchanged, so an empty result always means that
    // the write could not be resolved and that error tells why.
    RuntimeContext *runtime = widget.context();
    if (!runtime)
        return widget.properties();
    return runtime->pointWriteProperties(widget.properties(), widget.typeName(), error);
}

bool sendsAnything(const CommandResult &result)
{
    // An error counts too, so it is passed on to requestSend instead of being taken for a button
    // with nothing configured.
    return result.command.has_value() || !result.error.isEmpty();
}

} // namespace

// ---- Push button ----

PushButtonWidget::PushButtonWidget(const WidgetMeta &meta, QWidget *parent) : HmiWidget(meta, parent)
{
    m_layout = quietLayout<QHBoxLayout>(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    // Gives the widget a button from the start, so later code can use m_button without a check.
    setButtonStyle(QStringLiteral("标准"));
}

PushButtonWidget::~PushButtonWidget()
{
    // A container deleted while the button is held would otherwise leave a jogging drive running.
    finishMomentaryRelease();
}

// Replaces the inner button when the style word changes. Unknown words, the empty one included,
// mean the standard style. The check for m_button lets the first call through, when there is no
// button yet.
void PushButtonWidget::setButtonStyle(const QString &style)
{
    static const QStringList kept{QStringLiteral("强调"), QStringLiteral("轻量"), QStringLiteral("描边")};
    const QString word = kept.contains(style) ? style : QStringLiteral("标准");
    if (word == m_style && m_button)
        return;

    QPushButton *button = nullptr;
    if (word == u"强调") {
        button = new LumoraQt::PrimaryPushButton(this);
    } else if (word == u"轻量") {
        button = new LumoraQt::TransparentPushButton(this);
    } else if (word == u"描边") {
        button = new LumoraQt::OutlinedPushButton(this);
        // This button only triggers something, so it must not stay checked after a click.
        button->setCheckable(false);
    } else {
        button = new LumoraQt::PushButton(this);
    }

    if (m_button) {
        // A held press of the old button ends with it.
        m_button->removeEventFilter(this);
        // replaceWidget hands back the old layout item, which now belongs to the caller; the old
        // button is deleted separately.
        delete m_layout->replaceWidget(m_button, button);
        delete m_button;
    } else {
        m_layout->addWidget(button);
    }
    m_button = button;
    m_style = word;
    button->installEventFilter(this);
    showNewChild(button);
    // The trigger mode is read at each click, so a changed property takes effect without
    // connecting again.
    connect(button, &QAbstractButton::clicked, this, [this] {
        if (CommandEncoder::buttonTriggerMode(properties()) == ButtonTrigger::Click)
            sendCommand();
    });
    connect(button, &QAbstractButton::pressed, this, [this] { buttonPressed(); });
    // Connected for all trigger modes; outside a momentary press m_held is false and the call does
    // nothing.
    connect(button, &QAbstractButton::released, this, [this] { finishMomentaryRelease(); });
}

// The style comes first because it may replace the button on which caption and enabled state are
// then set. The caption is stored before periodicSendChanged, which decides whether it is shown.
void PushButtonWidget::apply()
{
    setButtonStyle(text("buttonStyle"));
    m_caption = text("text");
    periodicSendChanged(isPeriodicSending());
    m_button->setEnabled(flag("enabled"));
}

// While a periodic send starts or runs, the button offers to cancel or stop it; m_caption is kept
// aside and returns when sending ends.
void PushButtonWidget::periodicSendChanged(bool running)
{
    if (!running)
        m_button->setText(m_caption);
    else if (isPeriodicStarting())
        m_button->setText(translated("取消启动"));
    else
        m_button->setText(translated("停止周期发送"));
}

void PushButtonWidget::applyBoundValue(const QVariant &value, const BindingEntry &binding)
{
    Q_UNUSED(binding);
    // Only stored here: during a periodic send the stop text stays, and the new caption appears
    // afterwards.
    m_caption = displayString(value);
    periodicSendChanged(isPeriodicSending());
}

void PushButtonWidget::setProperties(const QJsonObject &properties)
{
    // The release is built from the current properties, so it must go out before they are
    // replaced. Otherwise the release of another command could follow the press.
    finishMomentaryRelease();
    HmiWidget::setProperties(properties);
}

void PushButtonWidget::onDetached()
{
    // Done before the base class detaches, because the release needs the runtime context.
    finishMomentaryRelease();
    HmiWidget::onDetached();
}

// Builds the command from the present properties and inputs but sends nothing, so a periodic send
// can call it again for each repeat.
CommandResult PushButtonWidget::pressCommand() const
{
    RuntimeContext *runtime = context();
    if (!runtime)
        return {};
    QString error;
    const std::optional<QJsonObject> resolved = resolvedSendProperties(*this, &error);
    if (!resolved)
        return {std::nullopt, error};
    // The lookup holds the runtime through a guard and answers with nothing once it is gone, just
    // as for an input without a value.
    const QPointer<RuntimeContext> guard(runtime);
    const CommandEncoder::InputLookup lookup = [guard](const QString &id) -> std::optional<CommandEncoder::InputValue> {
        if (!guard)
            return std::nullopt;
        const auto answer = guard->inputValue(id);
        if (!answer)
            return std::nullopt;
        return CommandEncoder::InputValue{answer->first, answer->second};
    };
    return CommandEncoder::buttonFromProperties(*resolved, lookup, nullptr, frameTemplates());
}

// Handles a click. The notification is passed along as a callback where a reply, a confirmation or
// inputs may stand between click and sending; for a plain command it follows the call directly.
void PushButtonWidget::sendCommand()
{
    if (!context())
        return;
    // A click while a periodic send is active stops it and does nothing else.
    if (stopPeriodicSend())
        return;
    CommandResult command = pressCommand();
    const QJsonObject &props = properties();
    const int interval = CommandEncoder::periodicSendInterval(props);
    const auto notify = [this] { notifyPress(); };
    if (interval <= 0) {
        if (CommandEncoder::waitsForReply(props)) {
            requestSend(command, notify);
        } else if (!sendsAnything(command)) {
            // A button with nothing to send still shows its notification, so it can serve as a
            // plain message button.
            notifyPress();
        } else if (flag("confirmBeforeSend") || CommandEncoder::usesFrameFields(props)
                   || CommandEncoder::usesFrameSequence(props) || !CommandEncoder::commandInputs(props).isEmpty()) {
            requestSend(command, notify);
        } else {
            // The widget may be gone once requestSend returns; notifyPress must then not run.
            const QPointer<PushButtonWidget> self(this);
            requestSend(command);
            if (self)
                notifyPress();
        }
        return;
    }

    // Stays empty unless the properties support periodic inputs. When set, it builds the command
    // from the inputs as they are at that moment, and gives an empty result once the button is
    // gone.
    std::function<CommandResult()> rebuild;
    if (CommandEncoder::supportsPeriodicInputs(props)) {
        const QPointer<PushButtonWidget> self(this);
        rebuild = [self]() -> CommandResult { return self ? self->pressCommand() : CommandResult{}; };
    }
    // Repeating nothing makes no sense, so an empty command becomes an error that asks for
    // something to send.
    if (!sendsAnything(command))
        command = {std::nullopt, translated("请配置发送内容")};
    requestSend(command, notify, QString(), interval, std::move(rebuild));
}

void PushButtonWidget::buttonPressed()
{
    RuntimeContext *runtime = context();
    const QString trigger = CommandEncoder::buttonTriggerMode(properties());
    // Click mode is served by the clicked signal. While a press is held a second one is ignored,
    // so each press is matched by one release.
    if (!runtime || trigger == ButtonTrigger::Click || m_held)
        return;
    if (trigger == ButtonTrigger::Momentary) {
        const CommandResult command = pressCommand();
        // A press that could not be built is reported and does not count as held, so no release
        // follows it.
        if (!command.error.isEmpty()) {
            requestSend(command);
            return;
        }
        // Set before sending, so a release that arrives while send is running still finds the
        // hold. It is also set when there is no press command, because the release may have one of
        // its own.
        m_held = true;
        const QPointer<PushButtonWidget> self(this);
        if (command.command)
            runtime->send(command);
        if (self)
            notifyPress();
    } else if (trigger == ButtonTrigger::Press) {
        const CommandResult command = pressCommand();
        if (sendsAnything(command) || CommandEncoder::waitsForReply(properties()))
            runtime->requestSend(this, command, false, false, text("commandMode"), [this] { notifyPress(); });
        else
            notifyPress();
    }
}

// Called from the released signal, the event filter, hiding, disabling, new properties, detaching
// and the destructor.
void PushButtonWidget::finishMomentaryRelease()
{
    // The flag is cleared before anything is sent. Several of these events can follow one press,
    // for example lost focus and then hiding, and only the first sends the release.
    if (!std::exchange(m_held, false))
        return;
    RuntimeContext *runtime = context();
    if (!runtime)
        return;
    QString error;
    const std::optional<QJsonObject> resolved = resolvedSendProperties(*this, &error);
    const CommandResult release = resolved
                                      ? CommandEncoder::buttonReleaseFromProperties(*resolved, nullptr, frameTemplates())
                                      : CommandResult{std::nullopt, error};
    if (release.command)
        runtime->sendMomentaryRelease(release);
    else if (!release.error.isEmpty())
        requestSend(release);
}

void PushButtonWidget::notifyPress()
{
    RuntimeContext *runtime = context();
    if (runtime && flag("notify"))
        runtime->notify(text("notifyTitle"), text("notifyContent"), text("notifyType"), integer("notifyDuration"));
}

// Sends the press command once, without the confirmation, periodic repeat or notification of a
// click, and returns what the runtime reports.
bool PushButtonWidget::triggerProgrammatically()
{
    RuntimeContext *runtime = context();
    if (!runtime)
        return false;
    CommandResult command = pressCommand();
    // A repeating CAN command would otherwise keep sending after a single trigger.
    if (command.command && command.command->kind == EncodedCommand::Can)
        command.command->can.cycleMs = 0;
    return runtime->send(command);
}

// Ends a held press when the button may no longer see the mouse being released. The event itself
// is passed on unchanged.
bool PushButtonWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (m_held && watched == m_button) {
        bool ends = false;
        switch (event->type()) {
        case QEvent::FocusOut:
            // A popup takes the focus only for a while, so it does not count as letting go.
            ends = static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason;
            break;
        case QEvent::WindowDeactivate:
        case QEvent::UngrabMouse:
            ends = true;
            break;
        default:
            break;
        }
        if (ends) {
            // setDown emits no released signal, so the release has to be sent explicitly.
            m_button->setDown(false);
            finishMomentaryRelease();
        }
    }
    return HmiWidget::eventFilter(watched, event);
}

void PushButtonWidget::hideEvent(QHideEvent *event)
{
    finishMomentaryRelease();
    HmiWidget::hideEvent(event);
}

void PushButtonWidget::changeEvent(QEvent *event)
{
    // Also reached when a parent is disabled, since Qt passes that state down to its children.
    if (event->type() == QEvent::EnabledChange && !isEnabled())
        finishMomentaryRelease();
    HmiWidget::changeEvent(event);
}

// ---- Toggle switch ----

ToggleSwitchWidget::ToggleSwitchWidget(const WidgetMeta &meta, QWidget *parent) : HmiWidget(meta, parent)
{
    m_layout = quietLayout<QHBoxLayout>(this);
    m_layout->setContentsMargins(4, 0, 4, 0);
    m_layout->setSpacing(0);
    setSwitchStyle(QStringLiteral("开关"));
}

// Replaces the inner control when the style word changes; unknown words mean the plain switch. The
// new control starts unchecked, and apply sets state and caption right afterwards.
void ToggleSwitchWidget::setSwitchStyle(const QString &style)
{
    static const QStringList kept{QStringLiteral("复选框"), QStringLiteral("自锁按钮"), QStringLiteral("胶囊自锁")};
    const QString word = kept.contains(style) ? style : QStringLiteral("开关");
    if (word == m_style && m_content)
        return;

    // Afterwards exactly one of m_switch and m_button is set, and the caption label only together
    // with the switch. setChecked and updateCaption choose their path by that.
    m_captionLabel = nullptr;
    m_switch = nullptr;
    m_button = nullptr;
    // Kept until the new control is ready, so that it can take the old one's place in the layout.
    QWidget *old = m_content;
    m_style = word;
    const bool latching = word == u"自锁按钮" || word == u"胶囊自锁";
    if (latching)
        m_layout->setContentsMargins(0, 0, 0, 0);
    else
        m_layout->setContentsMargins(4, 0, 4, 0);

    if (word == u"复选框") {
        auto *box = new LumoraQt::CheckBox(this);
        box->setTristate(false);
        box->setObjectName(QStringLiteral("hmiCheckBox"));
        m_button = box;
        m_content = box;
    } else if (word == u"自锁按钮") {
        auto *button = new LumoraQt::TogglePushButton(this);
        button->setObjectName(QStringLiteral("hmiLatchButton"));
        m_button = button;
        m_content = button;
    } else if (word == u"胶囊自锁") {
        auto *button = new LumoraQt::PillPushButton(this);
        button->setObjectName(QStringLiteral("hmiPillButton"));
        // The accent capsule needs a text colour of its own once checked.
        LumoraQt::LumoraStyleSheet::setCustomStyleSheet(
            button, QStringLiteral("QPushButton[lqw=\"PillPushButton\"]:checked { color: white; }"),
            QStringLiteral("QPushButton[lqw=\"PillPushButton\"]:checked { color: black; }"));
        m_button = button;
        m_content = button;
    } else {
        auto *container = new QWidget(this);
        auto *row = quietLayout<QHBoxLayout>(container);
        row->setContentsMargins(0, 0, 0, 0);
        m_captionLabel = new LumoraQt::BodyLabel(container);
        // The caption is project text, never markup.
        m_captionLabel->setTextFormat(Qt::PlainText);
        m_switch = new LumoraQt::SwitchButton(container, LumoraQt::IndicatorPosition::Left);
        m_switch->setObjectName(QStringLiteral("hmiToggleSwitch"));
        row->addWidget(m_captionLabel);
        row->addStretch(1);
        row->addWidget(m_switch);
        m_content = container;
    }

    if (m_switch)
        connect(m_switch, &LumoraQt::SwitchButton::checkedChanged, this, [this](bool on) { checkedEdited(on); });
    else
        connect(m_button, &QAbstractButton::toggled, this, [this](bool on) { checkedEdited(on); });

    if (old) {
        delete m_layout->replaceWidget(old, m_content);
        delete old;
    } else {
        m_layout->addWidget(m_content);
    }
    showNewChild(m_content);
}

// Shows a state without treating it as an operator's edit: the blocked signals keep checkedEdited,
// and with it any command, from running.
void ToggleSwitchWidget::setChecked(bool on)
{
    m_state = on;
    if (m_switch) {
        const QSignalBlocker blocker(m_switch);
        m_switch->setChecked(on);
    } else if (m_button) {
        const QSignalBlocker blocker(m_button);
        m_button->setChecked(on);
    }
    updateCaption();
}

void ToggleSwitchWidget::updateCaption()
{
    if (m_captionLabel) {
        m_captionLabel->setText(text("label"));
        return;
    }
    if (!m_button)
        return;
    const QString onText = text("checkedLabel");
    // Only the two latching buttons change their text when on. A blank text for the on state falls
    // back to the label.
    const bool showsOnText = m_state && m_style != u"复选框" && !onText.trimmed().isEmpty();
    m_button->setText(showsOnText ? onText : text("label"));
}

void ToggleSwitchWidget::apply()
{
    const bool checked = flag("checked");
    // On a running widget the shown state survives unless the "checked" property itself changed.
    // If it is false, the operator has switched on and only the label changes, false equals the
    // last false and the switch stays on. Must be worked out before m_lastCheckedProperty is
    // overwritten.
    const bool shown = context() && m_appliedOnce && checked == m_lastCheckedProperty ? m_state : checked;
    setSwitchStyle(text("switchStyle"));
    m_lastCheckedProperty = checked;
    m_appliedOnce = true;
    setChecked(shown);
    // A bound parameter has the last word over the property.
    if (context() && !text("parameterName").isEmpty())
        syncParameter();
}

void ToggleSwitchWidget::onAttached()
{
    // The signal below reports only changes, so the present value is fetched once here.
    syncParameter();
    RuntimeContext *runtime = context();
    if (!runtime || !runtime->projectData())
        return;
    keepConnection(connect(runtime->projectData(), &ProjectData::valuesChanged, this, [this](const Message &changes) {
        // The name is read for each change, so another parameter can be chosen without connecting
        // again.
        const QString name = text("parameterName");
        if (!name.isEmpty() && changes.contains(name))
            syncParameter();
    }));
}

// Makes the switch show the project parameter. A parameter that is missing or not a real boolean
// disables the control; one of doubtful quality shows off with the problem, but can still be
// operated.
void ToggleSwitchWidget::syncParameter()
{
    const QString name = text("parameterName");
    RuntimeContext *runtime = context();
    if (name.isEmpty() || !runtime || !runtime->projectData())
        return;
    const DataPointSample sample = runtime->projectData()->parameterSample(name);
    QString problem;
    QString detail;
    if (sample.value.isValid() && sample.value.typeId() == QMetaType::Bool) {
        m_content->setEnabled(true);
        if (sample.quality == DataQuality::Valid) {
            setChecked(sample.value.toBool());
        } else {
            setChecked(false);
            problem = dataQualityText(sample.quality);
        }
        detail = sample.problem;
    } else {
        m_content->setEnabled(false);
        setChecked(false);
        problem = dataQualityText(DataQuality::SourceMisconfigured);
        detail = translated("请选择布尔工程参数：%1").arg(name);
    }
    // Also called when all is well; the empty problem then takes back an earlier one.
    setBindingProblem(problem, detail);
}

void ToggleSwitchWidget::applyBoundValue(const QVariant &value, const BindingEntry &binding)
{
    Q_UNUSED(binding);
    // With a parameter chosen, only syncParameter decides the state.
    if (!text("parameterName").isEmpty())
        return;
    if (text("onCondition") == u"等于指定值") {
        const std::optional<double> reading = bindingFloat(value);
        const std::optional<double> on = bindingFloat(text("onValue"));
        if (!reading || !on)
            return;
        // Without an off value, anything but the on value means off. With on 1 and off 0, a
        // reading of 1 switches on, 0 switches off and 2 changes nothing. An off value that is no
        // number, or equals the on value, also leaves the state alone.
        const QString offText = text("offFeedbackValue").trimmed();
        if (offText.isEmpty()) {
            setChecked(*reading == *on);
            return;
        }
        const std::optional<double> off = bindingFloat(offText);
        // Readings between the two states (a moving valve, a status code) leave the switch alone.
        if (!off || *off == *on || (*reading != *on && *reading != *off))
            return;
        setChecked(*reading == *on);
        return;
    }
    // A value that cannot be read as a boolean leaves the switch as it is.
    if (const std::optional<bool> on = bindingBoolean(value))
        setChecked(*on);
}

// Runs after the control has already flipped, while m_state still holds the state before. Without
// a runtime the new state is simply accepted.
void ToggleSwitchWidget::checkedEdited(bool on)
{
    RuntimeContext *runtime = context();
    if (!runtime) {
        setChecked(on);
        return;
    }
    const QString name = text("parameterName");
    if (!name.isEmpty()) {
        ProjectData *data = runtime->projectData();
        bool ok = false;
        // Only an existing boolean parameter is written. A missing one gives an invalid value,
        // whose type is not Bool, and ok stays false.
        if (data && data->parameterSample(name).value.typeId() == QMetaType::Bool)
            ok = data->setParameter(name, on ? QStringLiteral("true") : QStringLiteral("false"));
        const QPointer<ToggleSwitchWidget> self(this);
        if (ok)
            notifyChange();
        // Reads the parameter back whether or not the write succeeded, so a refused change flips
        // the switch back to the stored value.
        if (self)
            syncParameter();
        return;
    }

    QString error;
    const std::optional<QJsonObject> resolved = resolvedSendProperties(*this, &error);
    const CommandResult command = resolved ? CommandEncoder::switchFromProperties(*resolved, on, frameTemplates())
                                           : CommandResult{std::nullopt, error};
    const bool sends = sendsAnything(command);
    if (sends && flag("confirmBeforeSend")) {
        const bool previous = m_state;
        // Puts the control back until the operator confirms; the callback then shows the new
        // state.
        setChecked(previous);
        requestSend(command, [this, on, previous] {
            // A bound value that arrived while the operator decided stays.
            if (m_state == previous)
                setChecked(on);
            notifyChange();
        });
        return;
    }
    setChecked(on);
    const QPointer<ToggleSwitchWidget> self(this);
    // The state goes out as 1.0 or 0.0, together with whether a command of the switch's own
    // follows.
    runtime->writeModbusSlaves(this, on ? 1.0 : 0.0, sends);
    if (sends && self)
        requestSend(command);
    // Notifies even when there was no command to send, since the switch did change.
    if (self)
        notifyChange();
}

void ToggleSwitchWidget::notifyChange()
{
    RuntimeContext *runtime = context();
    if (runtime && flag("notify"))
        runtime->notify(text("notifyTitle"), text("notifyContent"), text("notifyType"), integer("notifyDuration"));
}

} // namespace tmsl
