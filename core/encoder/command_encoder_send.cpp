// The encoding entry of one value, and the entries of buttons, switches and selections.
#include "core/encoder/command_encoder.h"

#include "core/encoder/command_encoder_internal.h"
#include "core/encoder/frame_template_rules.h"
#include "core/text/quoted_input.h"
#include "core/text/translation.h"
#include "core/text/value_text.h"

#include <QHash>

namespace tmsl::CommandEncoder {

namespace {

constexpr int kMaxFc16Registers = 123;

void resetLayout(BinaryFrameLayout *layout)
{
    if (layout)
        *layout = BinaryFrameLayout{};
}

QString withValue(QString templateText, const QString &value)
{
    return templateText.replace(QString(kPlaceholder), value);
}

// The byte count of each template part when they add up to the frame, for previews.
void recordSegments(BinaryFrameLayout *layout, const QString &templateText, const QString &valueHex,
                    const QString &frameText)
{
    QList<qint64> lengths;
    QByteArray joined;
    for (const TemplatePart &part : templateParts(templateText)) {
        const std::optional<QByteArray> bytes = parseHex(part.isVariable ? valueHex : part.text);
        if (!bytes)
            return;
        lengths.append(bytes->size());
        joined += *bytes;
    }
    if (parseHex(frameText) == std::optional<QByteArray>(joined))
        layout->segmentLengths = lengths;
}

QString plainCommandText(const QJsonObject &widget, const QString &key)
{
    return prop(widget, key).trimmed();
}

CommandResult plainPress(const QJsonObject &widget, BinaryFrameLayout *layout, const QJsonObject &templates)
{
    const QString command = plainCommandText(widget, QStringLiteral("command"));
    if (command.isEmpty())
        return {};
    return encode(widget, command, layout, templates);
}

CommandResult singleInputSend(const QJsonObject &widget, InputListMode mode, const InputLookup &lookup)
{
    const QList<CommandInput> rows = commandInputs(widget);
    std::optional<CommandInputValue> read;
    std::optional<QString> valueText;
    if (!rows.isEmpty()) {
        read = detail::readInput(rows.first(), lookup);
        if (!read)
            return detail::missingInput(0, rows.first());
        valueText = read->text.trimmed();
    }
    CommandResult result;
    if (mode == InputListMode::ModbusSingle) {
        QJsonObject copy = widget;
        if (!copy.contains(QLatin1String("mbFunc")))
            copy.insert(QStringLiteral("mbFunc"), functionOptions({3}).value(0));
        result = modbusFromProperties(copy, valueText);
    } else {
        result = s7FromProperties(widget, valueText);
    }
    if (read && result.command)
        result.command->inputValues.append(*read);
    return result;
}

CommandResult modbusInputList(const QJsonObject &widget, const QList<CommandInput> &rows, const InputLookup &lookup)
{
    const QString rangeText = translated("Modbus 从站地址或寄存器地址超出范围");
    const std::optional<qint64> slave = integerProp(widget, QStringLiteral("mbSlave"), 1);
    const std::optional<qint64> start = integerProp(widget, QStringLiteral("mbAddress"), 0);
    if (!slave || !start || *slave < 1 || *slave > 247 || *start < 0 || *start > 65535)
        return {std::nullopt, rangeText};
    const QString order = prop(widget, QStringLiteral("mbRegOrder"), registerOrders().value(0));
    QList<quint16> registers;
    QList<CommandInputValue> values;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        std::optional<CommandInputValue> value = detail::readInput(rows.at(i), lookup);
        if (!value)
            return detail::missingInput(i, rows.at(i));
        double scale = 1.0;
        double offset = 0.0;
        // Scale and offset describe the point, so they belong to its first value only.
        if (registers.isEmpty()) {
            const QJsonValue scaleValue = widget.value(QLatin1String("mbScale"));
            const QJsonValue offsetValue = widget.value(QLatin1String("mbOffset"));
            scale = scaleValue.isDouble() ? scaleValue.toDouble() : 1.0;
            offset = offsetValue.isDouble() ? offsetValue.toDouble() : 0.0;
        }
        QString error;
        const std::optional<QList<quint16>> written
            = modbusRegisters(value->text.trimmed(), rows.at(i).dataType, order, &error, scale, offset);
        if (!written)
            return {std::nullopt, translated("%1 的写入值无效：%2").arg(quotedInput(value->label), error)};
        value->address = qint32(*start + registers.size());
        values.append(*value);
        registers += *written;
        if (registers.size() > kMaxFc16Registers)
            return {std::nullopt, translated("FC16 每帧最多写入 123 个寄存器")};
        if (*start + registers.size() > 65536)
            return {std::nullopt, rangeText};
    }
    ModbusRequest request;
    request.slave = qint32(*slave);
    request.function = 16;
    request.address = qint32(*start);
    request.value = qint32(registers.size());
    request.registers = registers;
    request.bit = -1;
    EncodedCommand command = detail::modbusCommand(widget, request);
    command.inputValues = values;
    return {command, QString()};
}

} // namespace

CommandResult encode(const QJsonObject &widget, const QString &value, BinaryFrameLayout *layout,
                     const QJsonObject &templates)
{
    resetLayout(layout);
    const QString modeWord = prop(widget, QStringLiteral("commandMode"));
    const CommandMode mode = commandMode(modeWord);
    const QString templateText = prop(widget, QStringLiteral("commandTemplate"), kPlaceholder);
    const std::optional<QJsonObject> settings = FrameTemplates::sendSettings(templates, widget);
    const QString fieldName = widget.value(FrameTemplates::SendValueField).toString();
    switch (mode) {
    case CommandMode::Text:
        return detail::textCommand(widget, withValue(templateText, value), settings);
    case CommandMode::Json:
        return detail::jsonCommand(widget, {{QStringLiteral("value"), detail::jsonValue(value)}}, settings);
    case CommandMode::Modbus:
        return modbusFromProperties(widget, value);
    case CommandMode::S7:
        return s7FromProperties(widget, value);
    case CommandMode::Hex:
    case CommandMode::Can:
        break;
    default:
        return {std::nullopt, translated("未知发送模式：%1").arg(quotedInput(modeWord))};
    }

    const QJsonValue expression = widget.value(SendValueExpression);
    if (!fieldName.isEmpty()) {
        QJsonObject binding{{QStringLiteral("field"), fieldName}, {QStringLiteral("value"), value}};
        if (!expression.isUndefined())
            binding.insert(ValueExpression, expression);
        return detail::mappedFrame(widget, QJsonArray{binding}, {}, layout, settings, false, detail::FieldEncoding::Full);
    }
    const bool converts = mode == CommandMode::Hex && templateText.contains(kPlaceholder);
    const QString dataType = prop(widget, QStringLiteral("dataType"), kRawHex);
    QString valueHex = value;
    bool packed = true;
    detail::HexConversion conversion;
    if (dataType != kRawHex) {
        const std::optional<QByteArray> bytes = detail::packHexNumber(
            value, dataType, bigEndian(widget), converts ? expression : QJsonValue(QJsonValue::Undefined), &conversion);
        packed = bytes.has_value();
        if (bytes)
            valueHex = QString::fromLatin1(bytes->toHex());
    }
    const QString frameText = packed ? withValue(templateText, valueHex) : QString();
    if (layout && packed)
        recordSegments(layout, templateText, valueHex, frameText);
    const auto defaultError = [] { return translated("数值无效或超出数据类型范围"); };

    if (mode == CommandMode::Can) {
        std::optional<QByteArray> payload;
        QString payloadError;
        if (!packed) {
            payloadError = defaultError();
        } else if (const std::optional<QByteArray> bytes = parseHex(frameText)) {
            payload = *bytes;
        } else {
            payloadError = detail::canHexError(frameText);
        }
        return detail::canCommand(widget, withValue(templateText, value), payload, payloadError, layout, settings, false);
    }
    if (!packed)
        return {std::nullopt, conversion.error.isEmpty() ? defaultError() : conversion.error};
    CommandResult result = detail::hexCommand(widget, parseHex(frameText), layout, settings);
    if (result.command && !conversion.convertedText.isEmpty()) {
        result.command->inputValues.append(CommandInputValue{translated("输入值"), prop(widget, QStringLiteral("dataType")),
                                                             value, std::nullopt, conversion.convertedText});
    }
    return result;
}

CommandResult buttonFromProperties(const QJsonObject &widget, const InputLookup &lookup, BinaryFrameLayout *layout,
                                   const QJsonObject &templates)
{
    resetLayout(layout);
    if (usesFrameSequence(widget))
        return detail::frameSequence(widget, templates, lookup, detail::FieldEncoding::Full);
    if (usesFrameFields(widget)) {
        return detail::mappedFrame(widget, widget.value(FrameTemplates::SendBindings), lookup, layout,
                                   FrameTemplates::sendSettings(templates, widget), true, detail::FieldEncoding::Full);
    }
    const InputListMode mode = inputListMode(widget);
    switch (mode) {
    case InputListMode::ModbusSingle:
        if (functionCode(prop(widget, QStringLiteral("mbFunc"))) == 6 && modbusBit(widget) >= 0) {
            QJsonObject copy = widget;
            if (!copy.contains(QLatin1String("mbBitAction")))
                copy.insert(QStringLiteral("mbBitAction"), bitActions().value(0));
            return modbusFromProperties(copy, std::nullopt);
        }
        return singleInputSend(widget, mode, lookup);
    case InputListMode::S7Single:
        return singleInputSend(widget, mode, lookup);
    case InputListMode::None:
        return plainPress(widget, layout, templates);
    default:
        break;
    }
    const std::optional<QJsonValue> list = detail::inputListProperty(widget);
    if (list && !list->isArray())
        return {std::nullopt, translated("输入列表必须是数组")};
    const QList<CommandInput> rows = commandInputs(widget);
    if (rows.isEmpty()) {
        if (mode == InputListMode::ModbusRegisters)
            return modbusFromProperties(widget, std::nullopt);
        return plainPress(widget, layout, templates);
    }
    // One press asks the lookup once per input id.
    QHash<QString, InputValue> cache;
    cache.reserve(rows.size());
    const InputLookup cachedLookup = [&cache, &lookup](const QString &inputId) -> std::optional<InputValue> {
        const auto it = cache.constFind(inputId);
        if (it != cache.constEnd())
            return *it;
        std::optional<InputValue> answer = lookup ? lookup(inputId) : std::nullopt;
        if (answer)
            cache.insert(inputId, *answer);
        return answer;
    };
    if (mode == InputListMode::ModbusRegisters)
        return modbusInputList(widget, rows, cachedLookup);
    return detail::templateFromInputs(widget, mode, rows, cachedLookup, layout, FrameTemplates::sendSettings(templates, widget));
}

CommandResult buttonReleaseFromProperties(const QJsonObject &widget, BinaryFrameLayout *layout,
                                          const QJsonObject &templates)
{
    resetLayout(layout);
    const QString release = plainCommandText(widget, QStringLiteral("releaseCommand"));
    const CommandMode mode = commandMode(prop(widget, QStringLiteral("commandMode")));
    if (mode == CommandMode::Modbus) {
        const int code = functionCode(prop(widget, QStringLiteral("mbFunc")));
        if (code == 6 && modbusBit(widget) >= 0) {
            QJsonObject copy = widget;
            copy.insert(QStringLiteral("mbBitAction"), prop(widget, QStringLiteral("releaseMbBitAction"), bitActions().value(1)));
            return modbusFromProperties(copy, std::nullopt);
        }
        if ((code == 5 || code == 6 || code == 16) && !release.isEmpty())
            return modbusFromProperties(widget, release);
        return {};
    }
    if (release.isEmpty())
        return {};
    if (mode == CommandMode::S7)
        return s7FromProperties(widget, release);
    return encode(widget, release, layout, templates);
}

CommandResult switchFromProperties(const QJsonObject &widget, bool on, const QJsonObject &templates)
{
    const QString mode = prop(widget, QStringLiteral("commandMode"));
    if (mode == ParseMode::Modbus)
        return modbusSwitchFromProperties(widget, on);
    if (mode == ParseMode::S7) {
        const QJsonObject command = widget.value(QLatin1String("s7Command")).toObject();
        const QString key = on ? QStringLiteral("onValue") : QStringLiteral("offValue");
        const QString value = command.contains(key) ? detail::valueText(command.value(key))
                                                    : (on ? QStringLiteral("1") : QStringLiteral("0"));
        return s7FromProperties(widget, value);
    }
    const QString text = plainCommandText(widget, on ? QStringLiteral("onCommand") : QStringLiteral("offCommand"));
    if (text.isEmpty())
        return {};
    return encode(widget, text, nullptr, templates);
}

QList<SelectionOption> selectionOptions(const QJsonArray &options)
{
    QList<SelectionOption> result;
    for (const QJsonValue &element : options) {
        const QJsonObject option = element.toObject();
        const QString label = option.value(QLatin1String("label")).toString().trimmed();
        if (label.isEmpty())
            continue;
        result.append({label, option.value(QLatin1String("value")).toString().trimmed()});
    }
    return result;
}

QList<SelectionOption> selectionOptions(const QJsonArray &options, const QString &enumName, const QJsonObject &enumTables)
{
    if (enumName.isEmpty())
        return selectionOptions(options);
    const QJsonValue mapping = enumTables.value(enumName);
    if (!mapping.isString())
        return {};
    QList<SelectionOption> result;
    for (const EnumEntry &entry : orderedEnumEntries(mapping.toString()))
        result.append({entry.text, entry.value});
    return result;
}

CommandResult selectionFromProperties(const QJsonObject &widget, const SelectionOption &option,
                                      const QJsonObject &templates)
{
    return encode(widget, option.value.isEmpty() ? option.label : option.value, nullptr, templates);
}

} // namespace tmsl::CommandEncoder
