/*
 * Builds the dialog that shows where a widget's command goes and what it would send for example
 * input. openCommandPreview first settles the target line and the reply note, stops early when
 * either rules out a preview, then picks one builder by widget type. A builder places sample
 * editors, connects them to a refresh lambda that encodes the current example and writes the text
 * into the shared read-only output, and runs that lambda once by hand for the first text.
 * PreviewContext is copied into these lambdas, so they refer neither to the canvas item nor to the
 * caller's arguments once the dialog is open.
 */
#include "designer/properties/command_preview_dialog.h"

#include "core/can/can_frame.h"
#include "core/catalog/widget_meta.h"
#include "core/encoder/command_encoder.h"
#include "core/encoder/frame_template_rules.h"
#include "core/encoder/manual_command.h"
#include "core/text/line_input.h"
#include "core/text/translation.h"
#include "designer/canvas/canvas_item.h"
#include "designer/properties/command_preview_text.h"
#include "designer/properties/json_number.h"
#include "kit/button/button.h"
#include "kit/combo/combo_box.h"
#include "kit/edit/line_edit.h"
#include "kit/edit/text_edit.h"
#include "kit/label/label.h"
#include "kit/scroll/scroll_area.h"
#include "kit/spin/spin_box.h"
#include "runtime/app_dialog.h"
#include "widgets/frames/send_frame_fields.h"

#include <QColor>
#include <QFormLayout>
#include <QFrame>
#include <QJsonArray>
#include <QLocale>
#include <QMap>
#include <QPointer>
#include <QVBoxLayout>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

namespace tmsl {

namespace {

// Everything a change handler needs, copied so the dialog outlives the caller's values.
struct PreviewContext {
    // These Qt value types share their data until one copy is written to, so copying the whole
    // context into several handlers costs little.
    QJsonObject properties;
    QList<CanPreviewSource> sources;
    QString mode;
    QJsonObject frameTemplates;

    // Passes true so that the input values are listed with the result, and null because this
    // dialog needs only the text, not the byte-level example. A failed result comes back as its
    // error sentence, so callers can show the return value without checking it first.
    QString render(const CommandResult &result) const
    {
        return previewText(result, mode, sources, true, nullptr);
    }
    // A typed value as a widget of its own type would send it.
    QString encodeTyped(const QString &text) const
    {
        // Blank text gets a hint instead of going to the encoder. Other text is trimmed first, so
        // " 12 " is encoded as "12".
        if (text.trimmed().isEmpty())
            return translated("请输入示例值");
        return render(CommandEncoder::encode(properties, text.trimmed(), nullptr, frameTemplates));
    }
};

// Gives the name label the same parent as the editor, because the form may not be installed in a
// widget yet and would not supply a parent. The accessible name is more than decoration: the push
// button preview reads it back as the label of the sample, so it must stay equal to the visible
// name.
void addSampleField(QFormLayout *form, const QString &label, QWidget *editor)
{
    auto *name = new LumoraQt::BodyLabel(label, editor->parentWidget());
    name->setBuddy(editor);
    editor->setAccessibleName(label);
    form->addRow(name, editor);
}

// A spin box bound: rounded half away from zero; a value no int can hold gives the control's limit
// on its side, a missing one the fallback.
int previewSpinBound(const QJsonValue &value, int fallback, int limit)
{
    if (value.isUndefined() || value.isNull())
        return fallback;
    const double number = value.toDouble(double(fallback));
    // Rounding comes before the range check, so 99.5 becomes 100 and -2.5 becomes -3. Values that
    // are not finite skip the rounding and reach the check unchanged.
    const std::optional<int> rounded = checkedIntProperty(
        QJsonObject{{QStringLiteral("bound"), std::isfinite(number) ? std::round(number) : number}},
        QStringLiteral("bound"));
    if (rounded)
        return *rounded;
    // Reached only when the rounded number was refused, so the sign picks the side: 3000000000
    // gives 2147483647 and -3000000000 gives -2147483648.
    if (number > 0)
        return std::numeric_limits<int>::max();
    if (number < 0)
        return std::numeric_limits<int>::min();
    return limit;
}

// Accepts only a finite JSON number. Missing, textual, infinite and NaN values all give the
// fallback, so the decimal spin box is never handed a bound it cannot compare against.
double previewDoubleValue(const QJsonValue &value, double fallback)
{
    const double number = value.isDouble() ? value.toDouble() : fallback;
    return std::isfinite(number) ? number : fallback;
}

// Joins both halves of a momentary button. An empty release means the button sends nothing on
// release, and the press text then stands alone without headings. A release that failed to encode
// is not empty, since its error sentence is rendered, so it still appears under its heading.
QString pressReleaseText(const QString &press, const QString &release)
{
    if (release.isEmpty())
        return press;
    return translated("按下发送\n%1\n\n松开发送\n%2").arg(press, release);
}

// The reply note, or the reply expectation's error in problem.
QString replyNote(const PreviewContext &context, const CommandTargetPreview &target, QString *problem)
{
    // A command that does not wait for a reply has no note and no problem, whatever its other
    // reply settings hold.
    if (!CommandEncoder::waitsForReply(context.properties))
        return {};
    QString error;
    const std::optional<CommandEncoder::ReplyExpectation> expectation
        = CommandEncoder::replyExpectation(context.properties, &error);
    // Checked before the target, so an invalid reply setting is reported even when the target has
    // a problem of its own. The caller depends on this order to choose between the short dialog
    // and the error output.
    if (!expectation) {
        *problem = error.isEmpty() ? translated("回复设置无效") : error;
        return {};
    }
    // With a target problem the label shows only that problem, so a valid expectation adds no note
    // to it.
    if (!target.problem.isEmpty())
        return {};
    QString note = translated("等待回复 %1 ms").arg(expectation->timeoutMs);
    // An explicit reply identifier wins over automatic matching. Only a CAN expectation without
    // one looks through the sources; for other links the note ends after the timeout.
    if (expectation->replyCanId) {
        note += QStringLiteral(" · ")
            + translated("回复报文 ID %1")
                  .arg(Can::idText(expectation->replyCanId->value, expectation->replyCanId->extended));
    } else if (expectation->can) {
        const QString canId = CommandEncoder::prop(context.properties, QStringLiteral("canId"));
        bool paired = false;
        for (const CanPreviewSource &source : context.sources) {
            // Pairing needs both a signal set, to resolve the configured identifier to a message,
            // and ISO-TP rules. A source lacking either is passed over, and one source that
            // matches is enough to settle the wording for the whole list.
            if (!source.signalSet || !source.isoTpRules)
                continue;
            const auto message = source.signalSet->target(canId);
            if (message && source.isoTpRules->matchesExpectedReplyId(message->id, message->id).has_value()) {
                paired = true;
                break;
            }
        }
        note += QStringLiteral(" · ") + (paired ? translated("自动匹配 ISO-TP 响应 ID") : translated("匹配任意 CAN ID"));
    }
    return note;
}

// Fills form for a manual send card; the output follows the typed example.
void buildSendCardEditors(AppDialog *dialog, QFormLayout *form, LumoraQt::PlainTextEdit *output,
                          const PreviewContext &context)
{
    // The field view is offered only in HEX mode and only when the chosen frame template has
    // fields to send. Its button goes straight into the dialog's layout, which places it between
    // the target line and the form, since the form is added later.
    if (context.mode == u"HEX" && !FrameTemplates::sendFields(context.frameTemplates, context.properties).isEmpty()) {
        auto *fields = new LumoraQt::PushButton(translated("按模板字段预览…"), dialog);
        fields->setObjectName(QStringLiteral("previewSendFrameFields"));
        dialog->viewLayout()->addWidget(fields, 0, Qt::AlignLeft);
        QObject::connect(fields, &QPushButton::clicked, dialog, [dialog, context] {
            editSendFrameFields(context.properties, context.frameTemplates, QJsonObject(), dialog,
                                SendFrameAction::View);
        });
    }
    bool multiFrame = false;
    // One source with ISO-TP rules is enough to let the encoder accept multi-frame data. Which
    // source will carry the command is not decided here; previewText checks them one by one
    // afterwards.
    for (const CanPreviewSource &source : context.sources)
        multiFrame = multiFrame || source.isoTpRules.has_value();
    auto *edit = new LumoraQt::LineEdit(dialog);
    addSampleField(form, translated("示例值"), edit);
    const auto refresh = [output, context, multiFrame](const QString &text) {
        // Empty input gets a hint instead of an encoder error, and on a CAN link the hint names
        // the expected ID#data form.
        if (text.trimmed().isEmpty()) {
            output->setPlainText(context.mode == u"CAN" ? translated("CAN 链路请按 ID#数据 格式输入")
                                                         : translated("请输入示例值"));
            return;
        }
        output->setPlainText(
            context.render(ManualCommand::encode(context.properties, text, context.frameTemplates, multiFrame)));
    };
    QObject::connect(edit, &QLineEdit::textChanged, output, refresh);
    // The edit starts empty, so textChanged has not fired; this call puts the hint into the
    // output.
    refresh(QString());
}

// Offers the options the widget would show and encodes the chosen one. The handler keeps its own
// copy of the list, in the same order as the box entries, so the box index can be used directly as
// the list index.
void buildComboBoxEditors(const CanvasItem &item, AppDialog *dialog, QFormLayout *form,
                          LumoraQt::PlainTextEdit *output, const PreviewContext &context, const QJsonObject &enumTables)
{
    const QList<CommandEncoder::SelectionOption> options = CommandEncoder::selectionOptions(
        item.propertyValue(QStringLiteral("options")).toArray(),
        item.propertyValue(QStringLiteral("enumTable")).toString(), enumTables);
    auto *box = new LumoraQt::ComboBox(dialog);
    for (const CommandEncoder::SelectionOption &option : options)
        box->addItem(option.label);
    int index = intPropertyOr(QJsonObject{{QStringLiteral("currentIndex"), item.propertyValue(QStringLiteral("currentIndex"))}},
                              QStringLiteral("currentIndex"), 0);
    // A stored index outside the list falls back to the first option: index 5 with three options
    // becomes 0. With no options it becomes -1, which the refresh below turns into the hint to
    // configure options.
    if (index < 0 || index >= options.size())
        index = options.isEmpty() ? -1 : 0;
    box->setCurrentIndex(index);
    addSampleField(form, translated("示例选项"), box);
    const auto refresh = [output, context, options](int chosen) {
        if (chosen < 0 || chosen >= options.size()) {
            output->setPlainText(translated("请先配置选项"));
            return;
        }
        output->setPlainText(context.render(
            CommandEncoder::selectionFromProperties(context.properties, options.at(chosen), context.frameTemplates)));
    };
    QObject::connect(box, &LumoraQt::ComboBox::currentIndexChanged, output, refresh);
    // The index was set before the signal was connected, so the first text needs this explicit
    // call.
    refresh(index);
}

// Runs the typed text through the widget's own input rules before encoding, so a refused example
// shows the reason in place of a command.
void buildLineEditEditors(const CanvasItem &item, AppDialog *dialog, QFormLayout *form,
                          LumoraQt::PlainTextEdit *output, const PreviewContext &context)
{
    auto *edit = new LumoraQt::LineEdit(dialog);
    edit->setText(item.propertyValue(QStringLiteral("text")).toString());
    addSampleField(form, translated("示例值"), edit);
    // Shared ownership keeps the rules alive for as long as the connection holds the lambda, well
    // past the end of this function, and lets copies of the lambda use one rule object.
    const auto rules = std::make_shared<const LineInputRules>(context.properties);
    const QPointer<LumoraQt::LineEdit> guarded = edit;
    const auto refresh = [output, context, rules, guarded](const QString &text) {
        const LineInputValue checked = rules->check(text);
        // The error mark and the tooltip are set on both outcomes, so a correction clears the mark
        // left by the previous keystroke. An accepted value can still carry a message, which then
        // appears only in the tooltip.
        if (guarded) {
            guarded->setError(!checked.value);
            guarded->setToolTip(checked.message);
        }
        if (!checked.value) {
            output->setPlainText(checked.message);
            return;
        }
        // Encodes the value the rules returned, not the raw text, so whatever the check changed
        // shows up in the preview.
        output->setPlainText(context.encodeTyped(*checked.value));
    };
    QObject::connect(edit, &QLineEdit::textChanged, output, refresh);
    refresh(edit->text());
}

// Any other widget previews its number value.
void buildNumberEditors(const CanvasItem &item, AppDialog *dialog, QFormLayout *form, LumoraQt::PlainTextEdit *output,
                        const PreviewContext &context)
{
    const QJsonValue minimum = item.propertyValue(QStringLiteral("minimum"));
    const QJsonValue maximum = item.propertyValue(QStringLiteral("maximum"));
    const QJsonValue value = item.propertyValue(QStringLiteral("value"));
    // Both spin box kinds end here with their number as text, so they share encodeTyped with the
    // line edit and differ only in how that text is formed.
    const auto show = [output, context](const QString &text) { output->setPlainText(context.encodeTyped(text)); };
    if (item.propertyValue(QStringLiteral("numberMode")).toString() == u"小数") {
        auto *box = new LumoraQt::DoubleSpinBox(dialog);
        const int decimals = intPropertyOr(
            QJsonObject{{QStringLiteral("decimals"), item.propertyValue(QStringLiteral("decimals"))}},
            QStringLiteral("decimals"), 2);
        // Decimals must be set before range and value, because QDoubleSpinBox rounds both to the
        // decimals in force: a maximum of 0.126 set at two decimals would turn into 0.13. The
        // bound keeps the count between 0 and 15, so -1 becomes 0 and 20 becomes 15.
        box->setDecimals(qBound(0, decimals, 15));
        box->setRange(previewDoubleValue(minimum, 0), previewDoubleValue(maximum, 100));
        box->setValue(previewDoubleValue(value, 0));
        addSampleField(form, translated("示例值"), box);
        const auto refresh = [show](double number) {
            // Writes the shortest text that reads back as the same double, so 0.1 is encoded from
            // "0.1" and not from a long binary expansion.
            show(QString::number(number, 'g', QLocale::FloatingPointShortest));
        };
        QObject::connect(box, &QDoubleSpinBox::valueChanged, output, refresh);
        refresh(box->value());
        return;
    }
    auto *box = new LumoraQt::SpinBox(dialog);
    // The range goes in before the value, because setValue clamps to the range then in force. With
    // a range of 0 to 1000, a stored 500 survives only in this order.
    box->setRange(previewSpinBound(minimum, 0, box->minimum()), previewSpinBound(maximum, 100, box->maximum()));
    box->setValue(previewSpinBound(value, 0, 0));
    addSampleField(form, translated("示例值"), box);
    const auto refresh = [show](int number) { show(QString::number(number)); };
    QObject::connect(box, &QSpinBox::valueChanged, output, refresh);
    refresh(box->value());
}

// A push button: one editor per sampled input in a scroll area; none when nothing is sampled.
// Returns the scroll area to place, or null.
QWidget *buildPushButtonEditors(AppDialog *dialog, LumoraQt::PlainTextEdit *output, const PreviewContext &context,
                                const CommandInputSamples &samples)
{
    QString release;
    // The release command takes no input values, so it is rendered once here and reused by every
    // refresh. Buttons that are not momentary leave it empty.
    if (CommandEncoder::usesMomentaryRelease(context.properties))
        release = context.render(
            CommandEncoder::buttonReleaseFromProperties(context.properties, nullptr, context.frameTemplates));
    const QStringList inputIds = CommandEncoder::commandInputIds(context.properties);
    // Without inputs the text can never change, so it is written once and no editors are made. The
    // null return makes the caller place its empty form instead.
    if (inputIds.isEmpty()) {
        const QString press = context.render(
            CommandEncoder::buttonFromProperties(context.properties, {}, nullptr, context.frameTemplates));
        output->setPlainText(pressReleaseText(press, release));
        return nullptr;
    }

    auto *area = new LumoraQt::ScrollArea(dialog);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setMaximumHeight(150);
    auto *inner = new QWidget(area);
    auto *form = new QFormLayout(inner);
    form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    area->setWidget(inner);
    area->enableTransparentBackground();

    CommandInputSamples sampled;
    QMap<QString, QPointer<LumoraQt::LineEdit>> editors;
    for (const QString &inputId : inputIds) {
        const auto found = samples.constFind(inputId);
        // Skips inputs that have no sample and repeated ids: a command that reads one widget twice
        // gets a single editor, whose text serves both places.
        if (found == samples.constEnd() || editors.contains(inputId))
            continue;
        auto *edit = new LumoraQt::LineEdit(inner);
        edit->setPlaceholderText(translated("请输入示例值"));
        edit->setText(CommandEncoder::InputValue{found->value, found->label}.text());
        addSampleField(form, found->label.isEmpty() ? inputId : found->label, edit);
        editors.insert(inputId, edit);
        // Keeps the whole sample, so its input rules still apply to the edited text when the
        // preview is refreshed.
        sampled.insert(inputId, found.value());
    }

    const auto refresh = [output, context, sampled, editors, release] {
        // Starts from the original samples each time and overwrites only value and label, then
        // encodes again with all editors. Changing one field therefore refreshes the full command,
        // as its inputs may share one frame.
        CommandInputSamples current = sampled;
        for (auto it = editors.cbegin(); it != editors.cend(); ++it) {
            if (!it.value())
                continue;
            CommandInputSample &sample = current[it.key()];
            sample.value = it.value()->text();
            sample.label = it.value()->accessibleName();
        }
        const QString press = previewInputCommand(context.properties, context.sources, current, true, nullptr,
                                                  context.frameTemplates);
        output->setPlainText(pressReleaseText(press, release));
    };
    for (const QPointer<LumoraQt::LineEdit> &edit : std::as_const(editors))
        QObject::connect(edit.data(), &QLineEdit::textChanged, output, refresh);
    // Must run before the empty check below: when no input has a sample, no editor exists to
    // trigger it, yet the output still has to show what the encoder makes of the missing inputs.
    refresh();
    if (editors.isEmpty()) {
        // Deleting the area also deletes the inner widget and its form, which belong to it.
        delete area;
        return nullptr;
    }
    return area;
}

} // namespace

// Decides in a fixed order: target line, blocked target, invalid reply settings, then the editors
// for the widget type. Every path opens and returns the dialog, so the caller never gets null.
AppDialog *openCommandPreview(const CanvasItem &item, const QList<CanPreviewSource> &sources,
                              const CommandTargetPreview &target, const CommandInputSamples &samples, QWidget *parent,
                              const QJsonObject &properties, const QJsonObject &frameTemplates,
                              const QJsonObject &enumTables)
{
    PreviewContext context{properties, sources, item.propertyValue(QStringLiteral("commandMode")).toString(),
                           frameTemplates};
    // An item without metadata gets an empty type, matches no named branch below and is previewed
    // as a number.
    const QString type = item.meta ? item.meta->type : QString();

    auto *dialog = new AppDialog(translated("发送预览"), parent);
    dialog->setObjectName(QStringLiteral("commandPreviewDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setPreferredSize(QSize(580, 390));
    dialog->hideCancelButton();
    dialog->yesButton()->setText(translated("关闭", kDialogButton));

    QString labelText = target.problem.isEmpty() ? target.text : target.problem;
    const int interval = CommandEncoder::periodicSendInterval(properties);
    // The period is mentioned only for a usable target: an interval of 500 adds "手动周期 500 ms",
    // while 0 adds nothing. The remark that each round takes the current value is limited to send
    // cards and to commands whose inputs can be read periodically.
    if (target.problem.isEmpty() && interval > 0) {
        labelText += QStringLiteral(" · ") + translated("手动周期 %1 ms").arg(interval);
        if (type == u"DataSendCard" || CommandEncoder::supportsPeriodicInputs(properties))
            labelText += QStringLiteral(" · ") + translated("每轮取当前值");
    }
    QString replyProblem;
    const QString reply = replyNote(context, target, &replyProblem);
    if (!reply.isEmpty())
        labelText += QStringLiteral(" · ") + reply;
    auto *label = new LumoraQt::BodyLabel(labelText, dialog);
    label->setObjectName(QStringLiteral("commandPreviewTarget"));
    if (!target.problem.isEmpty())
        label->setTextColor(QColor(QStringLiteral("#c42b1c")), QColor(QStringLiteral("#ff99a4")));
    label->setWordWrap(true);
    dialog->viewLayout()->addWidget(label);

    // A blocked target leaves nothing to encode, so the dialog shrinks to the message alone. An
    // invalid reply setting takes precedence and goes on to the output below, which lets the user
    // see both problems.
    if (target.blocked && replyProblem.isEmpty()) {
        dialog->setPreferredSize(QSize(540, 215));
        dialog->viewLayout()->addStretch(1);
        dialog->open();
        return dialog;
    }

    auto *output = new LumoraQt::PlainTextEdit(dialog);
    output->setObjectName(QStringLiteral("commandPreviewOutput"));
    output->setAccessibleName(translated("发送预览"));
    output->setReadOnly(true);
    // The reply error takes the place of the command text, and no sample editors are built, since
    // no example could make the command valid.
    if (!replyProblem.isEmpty()) {
        output->setPlainText(replyProblem);
        dialog->viewLayout()->addWidget(output, 1);
        dialog->open();
        return dialog;
    }

    // The form has no parent until it is added to the dialog's layout at the end, so exactly one
    // of the two branches there must take it over or delete it.
    auto *form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QWidget *scroll = nullptr;
    if (type == u"DataSendCard") {
        buildSendCardEditors(dialog, form, output, context);
    } else if (type == u"ToggleSwitch") {
        // A switch has just two states and no example to type, so both commands are rendered once
        // and shown together.
        const QString on = context.render(CommandEncoder::switchFromProperties(properties, true, frameTemplates));
        const QString off = context.render(CommandEncoder::switchFromProperties(properties, false, frameTemplates));
        output->setPlainText(translated("拨到开\n%1\n\n拨到关\n%2").arg(on, off));
    } else if (type == u"PushButton") {
        scroll = buildPushButtonEditors(dialog, output, context, samples);
    } else if (type == u"ComboBox") {
        buildComboBoxEditors(item, dialog, form, output, context, enumTables);
    } else if (type == u"LineEdit") {
        buildLineEditEditors(item, dialog, form, output, context);
    } else {
        buildNumberEditors(item, dialog, form, output, context);
    }
    // The push button builder brings its own form inside the scroll area, which leaves the outer
    // one unused; it is deleted here because nothing owns it.
    if (scroll) {
        delete form;
        dialog->viewLayout()->addWidget(scroll);
    } else {
        dialog->viewLayout()->addLayout(form);
    }
    // Added last with the only stretch, so the output sits below the editors and takes the spare
    // height.
    dialog->viewLayout()->addWidget(output, 1);
    dialog->open();
    return dialog;
}

} // namespace tmsl
