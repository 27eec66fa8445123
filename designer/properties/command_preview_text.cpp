/*
 * Turns an encoding result into the text a send preview shows. previewInputCommand feeds sample
 * values to the button encoder through a lookup and hands the result to previewText, which
 * describes the command by its kind; CAN signal messages go through canSignalLines, which prepares
 * the payload for each source in turn. An optional BinaryFrameExample is passed along and filled
 * on the way with bytes, length, layout and input text. modbusSwitchWriteSummary stands apart and
 * encodes both switch states itself.
 */
#include "designer/properties/command_preview_text.h"

#include "comm/can/can_initial_state.h"
#include "core/can/can_frame.h"
#include "core/can/can_signal_set.h"
#include "core/encoder/input_ids.h"
#include "core/text/translation.h"

#include <QStringList>

#include <bit>
#include <utility>

namespace tmsl {

namespace {

// The number of bits a signal payload writes.
int canWrittenBitCount(const QByteArray &mask)
{
    // A mask of FF 03 counts 8 + 2 = 10 bits. The cast is needed because std::popcount accepts
    // only unsigned types, and char may be signed.
    int count = 0;
    for (const char byte : mask)
        count += std::popcount(quint8(byte));
    return count;
}

// Bytes 0a and ff become "0A FF"; toHex writes lower case, hence the extra step.
QString canUpperHexPairs(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

// The lines of a CAN signal message over every source the send may use, or one refusal.
QString canSignalLines(const EncodedCommand &command, const QList<CanPreviewSource> &givenSources,
                       BinaryFrameExample *example)
{
    QList<CanPreviewSource> sources = givenSources;
    if (sources.isEmpty()) {
        // A command by raw identifier still previews without any CAN card.
        CanPreviewSource fallback;
        fallback.signalSet = CanSignalSet::build(nullptr, QString());
        sources.append(fallback);
    }

    QStringList lines{translated("CAN 报文 %1").arg(command.can.canId)};
    QByteArray lastData;
    bool allRaw = true;
    for (const CanPreviewSource &source : std::as_const(sources)) {
        const QString sourceLabel = source.displayName();
        // Starts with the source's own problem, so a source without a signal set, which never gets
        // a payload, is refused with that reason.
        QString error = source.signalProblem;
        std::optional<CanSignalSet::Payload> payload;
        if (source.signalSet) {
            const IsoTp::Rules *isoTp = source.isoTpRules ? &*source.isoTpRules : nullptr;
            payload = source.signalSet->preparePayload(command.can, &error, source.j1939Transport(), isoTp);
            if (payload && payload->frame.fd && source.refusesCanFd())
                error = translated("报文 %1 是 CAN FD 报文，请在 CAN 卡片上勾选 CAN FD 后重新连接").arg(payload->label);
        }
        // A stopped loop drops the lines of earlier sources: only the refusal is shown.
        if (!payload || !error.isEmpty())
            return sourceLabel.isEmpty() ? error : sourceLabel + QStringLiteral(" · ") + error;

        const CanFrame &frame = payload->frame;
        QString frameLine = QStringLiteral("%1 · %2 · %3")
                                .arg(Can::idText(frame.id, frame.extended),
                                     frame.fd ? QStringLiteral("CAN FD") : QStringLiteral("CAN"),
                                     frame.extended ? translated("扩展帧") : translated("标准帧"));
        if (!sourceLabel.isEmpty())
            frameLine = sourceLabel + QStringLiteral(" · ") + frameLine;
        // Sources that would send the same frame under the same name, or without one, share one
        // line. The data line below is merged the same way, so two named channels with equal data
        // give two frame lines and one data line.
        if (!lines.contains(frameLine))
            lines.append(frameLine);
        const QString content = payload->mask.isEmpty()
                                    ? translated("数据 %1").arg(canUpperHexPairs(frame.data))
                                    : translated("信号赋值 %1").arg(command.can.signalText);
        if (!lines.contains(content))
            lines.append(content);
        // An empty mask means the raw data fills the frame; otherwise only the masked bits are
        // assigned. Twelve mask bits in an 8-byte frame read as 12/64.
        if (!payload->mask.isEmpty())
            lines.append(translated("本次写入 %1/%2 位")
                             .arg(canWrittenBitCount(payload->mask))
                             .arg(qsizetype(8) * frame.data.size()));
        if (!source.initialState.isEmpty()) {
            QString stateError;
            const std::optional<CanInitialState> state
                = CanInitialState::build(*source.signalSet, source.initialState, &stateError);
            if (!state)
                return stateError;
            // The key combines the number with the extended flag, so a rule for a standard
            // identifier does not match an extended frame of the same number.
            if (state->rules().contains(canIdKey(CanId{frame.id, frame.extended})))
                lines.append(translated("首次发送需要有效反馈"));
        }
        lastData = frame.data;
        allRaw = allRaw && payload->mask.isEmpty();
    }

    if (example && allRaw) {
        // Without an assembled raw payload the data length stands in, so no padding is marked.
        example->frameLength = command.can.payload ? command.can.payload->size() : lastData.size();
        example->bytes = lastData;
        example->frameText = lines.value(lines.size() > 1 ? 1 : 0);
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace

// Builds the text in a fixed order: refusal or body, then the input values, then the send notice.
// A failed result returns before the example is touched.
QString previewText(const CommandResult &result, const QString &mode, const QList<CanPreviewSource> &sources,
                    bool showInputs, BinaryFrameExample *example)
{
    if (!result.command)
        return result.error.isEmpty() ? translated("未配置发送内容") : result.error;
    const EncodedCommand &command = *result.command;
    if (example && mode == u"HEX") {
        example->bytes = command.payload;
        example->frameLength = command.payload.size();
    }

    QString body;
    switch (command.kind) {
    case EncodedCommand::RawCanFrame: {
        if (command.canFrame.fd) {
            // One source on classic CAN is enough to refuse an FD frame, as the frame may go out
            // on any source in the list. With no sources there is nothing to check and the frame
            // is described as it is.
            for (const CanPreviewSource &source : sources) {
                if (source.refusesCanFd())
                    return translated("通道是经典 CAN，不能发送 CAN FD 报文（勾选 CAN FD 后重新连接）");
            }
        }
        body = CommandEncoder::describe(command, mode);
        break;
    }
    case EncodedCommand::Can:
        body = canSignalLines(command, sources, example);
        break;
    default:
        body = CommandEncoder::describe(command, mode);
        break;
    }

    QString text = body;
    if (!command.inputValues.isEmpty()) {
        bool converted = false;
        for (const CommandInputValue &value : command.inputValues)
            converted = converted || !value.converted.isEmpty();
        const QString inputs = CommandEncoder::inputValuesText(command, true);
        // A conversion changes what the user typed, so the values then go above the body and into
        // the example even when showInputs is false. Without one they follow the body, and only on
        // request.
        if (converted) {
            text = inputs + QStringLiteral("\n\n") + body;
            if (example)
                example->inputsText = inputs;
        } else if (showInputs) {
            text = body + QStringLiteral("\n\n") + inputs;
        }
    }
    if (!command.sendNotice.isEmpty())
        text += QStringLiteral("\n\n") + command.sendNotice;
    return text;
}

QString previewInputCommand(const QJsonObject &properties, const QList<CanPreviewSource> &sources,
                            const CommandInputSamples &samples, bool showInputs, BinaryFrameExample *example,
                            const QJsonObject &frameTemplates)
{
    // Clears what an earlier call left, since several paths below fill only part of the example.
    if (example)
        example->reset();
    QString lookupError;
    QStringList notes;
    // Called by the encoder for the inputs it needs. It captures local variables by reference, so
    // it must not be kept beyond this call. A missing sample yields no value and leaves the
    // wording of the error to the encoder.
    const InputLookup lookup = [&](const QString &inputId) -> std::optional<CommandEncoder::InputValue> {
        const auto found = samples.constFind(inputId);
        if (found == samples.constEnd())
            return std::nullopt;
        const CommandInputSample &sample = found.value();
        if (!sample.rules)
            return CommandEncoder::InputValue{sample.value, sample.label};
        const QString name = sample.label.isEmpty() ? widgetIdForInput(inputId) : sample.label;
        const LineInputValue checked = sample.rules->check(CommandEncoder::InputValue{sample.value, sample.label}.text());
        if (!checked.value) {
            // Returning no value alone would lose the reason, so the rule's message is kept aside
            // with the input's name. If several inputs fail, the last one looked up is reported.
            lookupError = QStringLiteral("%1 · %2").arg(name, checked.message);
            return std::nullopt;
        }
        // A value can be accepted and still carry a message; it becomes a note above the preview
        // and does not stop the encoding.
        if (!checked.message.isEmpty())
            notes.append(QStringLiteral("%1 · %2").arg(name, checked.message));
        return CommandEncoder::InputValue{*checked.value, sample.label};
    };

    CommandResult result = CommandEncoder::buttonFromProperties(properties, lookup, example ? &example->layout : nullptr,
                                                                frameTemplates);
    // The rule's message replaces whatever the encoder reported, because it tells the user which
    // input to correct and why.
    if (!lookupError.isEmpty())
        result = CommandResult{std::nullopt, lookupError};
    const QString text = previewText(result, CommandEncoder::prop(properties, QStringLiteral("commandMode")), sources,
                                     showInputs, example);
    if (notes.isEmpty())
        return text;
    const QString noteText = notes.join(QLatin1Char('\n'));
    // The notes go ahead of any converted input values that previewText has already stored,
    // matching their place at the top of the returned text.
    if (example)
        example->inputsText = example->inputsText.isEmpty() ? noteText : noteText + QLatin1Char('\n') + example->inputsText;
    return noteText + QStringLiteral("\n\n") + text;
}

// Encodes the on and off writes and puts both values under the function name. The first state that
// fails, on before off, returns its error instead of a summary.
QString modbusSwitchWriteSummary(const QJsonObject &properties)
{
    const CommandResult on = CommandEncoder::modbusSwitchFromProperties(properties, true);
    const CommandResult off = CommandEncoder::modbusSwitchFromProperties(properties, false);
    if (!on.command)
        return on.error;
    if (!off.command)
        return off.error;
    // The name is taken from the on command alone. value(0) gives an empty string if the function
    // has no entry, so the lookup cannot run past the list.
    const QString function = translated(CommandEncoder::functionOptions({on.command->modbus.function}).value(0));
    return translated("%1\n开 %2 · 关 %3")
        .arg(function, CommandEncoder::modbusValueText(on.command->modbus),
             CommandEncoder::modbusValueText(off.command->modbus));
}

} // namespace tmsl
