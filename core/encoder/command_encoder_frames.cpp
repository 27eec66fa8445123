// Frame-template field sends and frame sequences.
#include "core/encoder/command_encoder.h"

#include "core/encoder/command_encoder_internal.h"
#include "core/encoder/frame_template_rules.h"
#include "core/protocol/frame_templates.h"
#include "core/text/quoted_input.h"
#include "core/text/translation.h"

#include <QHash>
#include <QSet>

namespace tmsl::CommandEncoder {

namespace {

CommandResult failure(const QString &text)
{
    return {std::nullopt, text};
}

// The bytes of one field value, or nothing; numeric conversions report into conversion.
std::optional<QByteArray> encodeField(const HexField &field, const QString &text, const QJsonValue &expression,
                                      detail::HexConversion *conversion)
{
    if (field.type == u"ASCII") {
        if (text.size() > field.size)
            return std::nullopt;
        QByteArray bytes(field.size, '\0');
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t code = text.at(i).unicode();
            if (code < 1 || code > 127)
                return std::nullopt;
            bytes[i] = char(code);
        }
        return bytes;
    }
    if (field.type == u"HEX") {
        const std::optional<QByteArray> bytes = parseHex(text);
        if (!bytes || bytes->size() != field.size)
            return std::nullopt;
        return bytes;
    }
    const std::optional<QByteArray> bytes = detail::packHexNumber(text, field.type, !field.littleEndian, expression, conversion);
    if (!bytes || bytes->size() != field.size)
        return std::nullopt;
    return bytes;
}

const HexField *findField(const QList<HexField> &fields, const QString &name)
{
    for (const HexField &field : fields) {
        if (field.name == name)
            return &field;
    }
    return nullptr;
}

} // namespace

namespace detail {

CommandResult mappedFrame(const QJsonObject &widget, const QJsonValue &bindings, const InputLookup &lookup,
                          BinaryFrameLayout *layout, const std::optional<QJsonObject> &templateConfig, bool sendOnce,
                          FieldEncoding encoding)
{
    if (!templateConfig)
        return failure(translated("请选择包含字段的 HEX 帧模板"));
    QString error;
    const std::optional<HexFrameConfig> config = hexFrameConfig(*templateConfig, &error);
    if (!config)
        return failure(error);
    const QJsonArray bindingList = bindings.toArray();
    QSet<QString> boundFields;
    for (const QJsonValue &binding : bindingList)
        boundFields.insert(binding.toObject().value(QLatin1String("field")).toString());

    const QJsonValue defaultsValue = templateConfig->value(FrameTemplates::SendDefaults);
    if (!defaultsValue.isUndefined() && !defaultsValue.isObject())
        return failure(translated("HEX 模板的发送默认值必须是按字段名设置的对象"));
    const QJsonObject defaults = defaultsValue.toObject();

    const QStringList required
        = encoding == FieldEncoding::IgnoreRequired ? QStringList() : FrameTemplates::requiredFields(*templateConfig);
    for (const QString &name : required) {
        if (!boundFields.contains(name) && defaults.value(name).toString().trimmed().isEmpty())
            return failure(translated("必填字段 %1 缺少发送值").arg(quotedInput(name)));
    }

    QList<QJsonObject> entries;
    for (auto it = defaults.constBegin(); it != defaults.constEnd(); ++it) {
        if (!boundFields.contains(it.key()))
            entries.append(QJsonObject{{QStringLiteral("field"), it.key()}, {QStringLiteral("value"), it.value()}});
    }
    for (const QJsonValue &binding : bindingList)
        entries.append(binding.toObject());
    if (entries.isEmpty())
        return failure(translated("请为至少一个模板字段设置发送值"));

    const HexFrameLayout geometry = config->layout();
    const qint64 header = geometry.headerSize;
    const qint64 trailer = geometry.checksumSize + geometry.footerSize;
    qint64 lengthPosition = 0;
    if (config->lengthOffset >= 0) {
        lengthPosition = config->lengthOffset - header;
        if (lengthPosition < 0)
            return failure(translated("长度字段位置须在帧头之后、数据末尾以内"));
    }
    const qint64 largest = qint64(config->maxFrameLength) - header - trailer;
    qint64 payloadLength = 0;
    if (config->fixedLength > 0) {
        payloadLength = qint64(config->fixedLength) - header - trailer;
    } else {
        payloadLength = lengthPosition + geometry.lengthSize;
        for (const HexField &field : config->fields)
            payloadLength = std::max(payloadLength, qint64(field.offset) + field.size);
        if (!config->matchBytes.isEmpty())
            payloadLength = std::max(payloadLength, std::max(qint64(config->matchOffset) + config->matchBytes.size(), header) - header);
    }
    if (payloadLength < 0 || payloadLength > largest)
        return failure(translated("模板字段超出可发送的帧长度"));

    const bool canSend = prop(widget, QStringLiteral("commandMode")) == u"CAN";
    QByteArray payload(payloadLength, '\0');
    QByteArray mask(payloadLength, '\0');
    const QList<HexField> writable = FrameTemplates::writableFields(*config);
    QHash<QString, InputValue> inputCache;
    QList<CommandInputValue> values;
    QList<BinaryFrameLayout::FieldSpan> spans;

    for (const QJsonObject &entry : std::as_const(entries)) {
        const QString name = entry.value(QLatin1String("field")).toString();
        const HexField *field = findField(writable, name);
        if (!field || qint64(field->offset) + field->size > payloadLength)
            return failure(translated("模板字段 %1 不存在或不可写").arg(quotedInput(name)));
        for (qint32 i = field->offset; i < field->offset + field->size; ++i) {
            if (mask.at(i) != 0)
                return failure(translated("模板字段 %1 与另一发送字段的字节范围重叠").arg(quotedInput(name)));
        }
        mask.replace(field->offset, field->size, QByteArray(field->size, '\1'));

        const QString inputId = entry.value(QLatin1String("inputId")).toString();
        const QJsonValue fixedValue = entry.value(QLatin1String("value"));
        const bool isRequired = required.contains(name);
        if (inputId.isEmpty() && !fixedValue.isString() && !isRequired)
            return failure(translated("请为字段 %1 设置值来源").arg(quotedInput(name)));
        const QJsonValue expression = HexOptions::fieldSize(field->type) > 0 && !canSend
            ? entry.value(ValueExpression)
            : QJsonValue(QJsonValue::Undefined);
        if (encoding == FieldEncoding::CheckInputs && !inputId.isEmpty()) {
            const QString problem = valueExpressionProblem(expression);
            if (!problem.isEmpty())
                return failure(translated("字段 %1：%2").arg(quotedInput(name), problem));
            continue;
        }
        QString text = fixedValue.toString();
        if (!inputId.isEmpty()) {
            auto cached = inputCache.constFind(inputId);
            if (cached == inputCache.constEnd()) {
                const std::optional<InputValue> answer = lookup ? lookup(inputId) : std::nullopt;
                if (answer)
                    cached = inputCache.insert(inputId, *answer);
            }
            if (cached == inputCache.constEnd()) {
                return failure(isRequired ? translated("必填字段 %1 缺少发送值").arg(quotedInput(name))
                                          : translated("字段 %1 的输入来源 %2 没有有效值").arg(quotedInput(name), quotedInput(inputId)));
            }
            text = cached->text();
        }
        if (isRequired && text.trimmed().isEmpty())
            return failure(translated("必填字段 %1 缺少发送值").arg(quotedInput(name)));
        HexConversion conversion;
        const std::optional<QByteArray> bytes = encodeField(*field, text, expression, &conversion);
        if (!bytes) {
            if (!conversion.error.isEmpty())
                return failure(translated("字段 %1：%2").arg(quotedInput(name), conversion.error));
            return failure(translated("字段 %1 无法按 %2 编码，请检查输入值").arg(quotedInput(name), translated(field->type)));
        }
        payload.replace(field->offset, field->size, *bytes);
        values.append(CommandInputValue{name, field->type, text, std::nullopt, conversion.convertedText});
        spans.append(BinaryFrameLayout::FieldSpan{name, header + field->offset, field->size});
    }

    FrameTemplates::fillUnassignedMatchBytes(payload, mask, *config);
    if (geometry.lengthSize > 0)
        payload.remove(lengthPosition, geometry.lengthSize);

    CommandResult result;
    if (!canSend) {
        result = hexCommand(widget, payload, layout, templateConfig);
    } else {
        result = canCommand(widget, QString(), payload, QString(), layout, templateConfig, sendOnce);
        if (result.command) {
            CanCommand &can = result.command->can;
            if (!can.payload)
                return failure(can.payloadError);
            if (can.payload->size() > (can.fd ? 64 : 8))
                return failure(translated("发送数据超出 CAN 帧的载荷上限"));
            can.templateFields = true;
        }
    }
    if (!result.command)
        return result;
    if (layout)
        layout->fieldSpans = spans;
    result.command->inputValues = values;
    return result;
}

CommandResult frameSequence(const QJsonObject &widget, const QJsonObject &templates, const InputLookup &lookup,
                            FieldEncoding encoding)
{
    const QJsonArray sequence = widget.value(FrameTemplates::SendSequence).toArray();
    EncodedCommand combined;
    combined.target = targetOf(widget);
    QHash<QString, std::optional<InputValue>> cache;
    // Every frame of one sequence sees the same value of an input, a missing one included.
    const InputLookup cachedLookup = [&cache, &lookup](const QString &inputId) -> std::optional<InputValue> {
        auto it = cache.constFind(inputId);
        if (it == cache.constEnd())
            it = cache.insert(inputId, lookup ? lookup(inputId) : std::nullopt);
        return *it;
    };
    const QJsonObject hexWidget{{QStringLiteral("commandMode"), QStringLiteral("HEX")}};
    for (qsizetype j = 0; j < sequence.size(); ++j) {
        const QJsonObject entry = sequence.at(j).toObject();
        const std::optional<FrameTemplates::Entry> frameTemplate
            = FrameTemplates::find(templates, entry.value(FrameTemplates::SendId).toString());
        if (!frameTemplate || frameTemplate->parser != u"hex")
            return failure(translated("第 %1 帧缺少有效的 HEX 模板").arg(j + 1));
        const CommandResult frame = mappedFrame(hexWidget, entry.value(FrameTemplates::SendBindings), cachedLookup, nullptr,
                                                frameTemplate->parserConfig, true, encoding);
        if (!frame.command)
            return failure(translated("第 %1 帧 · %2：%3").arg(QString::number(j + 1), quotedInput(frameTemplate->name), frame.error));
        const QString label = QStringLiteral("%1. %2").arg(QString::number(j + 1), frameTemplate->name);
        combined.frameParts.append(EncodedCommand::FramePart{label, frame.command->payload.size()});
        combined.payload += frame.command->payload;
        if (!frame.command->sendNotice.isEmpty()) {
            if (!combined.sendNotice.isEmpty())
                combined.sendNotice += QLatin1Char('\n');
            combined.sendNotice += QStringLiteral("%1 · %2").arg(label, frame.command->sendNotice);
        }
        for (CommandInputValue value : frame.command->inputValues) {
            value.label = label % QStringLiteral(" · ") % value.label;
            combined.inputValues.append(value);
        }
    }
    return {combined, QString()};
}

} // namespace detail

CommandResult frameFromTemplateDefaults(const QJsonObject &config)
{
    return detail::mappedFrame(QJsonObject{{QStringLiteral("commandMode"), QStringLiteral("HEX")}},
                               QJsonValue(QJsonValue::Undefined), {}, nullptr, config, true,
                               detail::FieldEncoding::IgnoreRequired);
}

CommandResult frameFromFieldValues(const QJsonObject &widget, const QJsonObject &values, const QJsonObject &templates,
                                   BinaryFrameLayout *layout)
{
    QJsonArray bindings;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        bindings.append(QJsonObject{{QStringLiteral("field"), it.key()}, {QStringLiteral("value"), it.value()}});
    return detail::mappedFrame(widget, bindings, {}, layout, FrameTemplates::sendSettings(templates, widget), false,
                               detail::FieldEncoding::Full);
}

QString frameFieldConfigurationProblem(const QJsonObject &widget, const QJsonObject &templates)
{
    if (usesFrameSequence(widget))
        return detail::frameSequence(widget, templates, {}, detail::FieldEncoding::CheckInputs).error;
    if (usesFrameFields(widget))
        return detail::mappedFrame(widget, widget.value(FrameTemplates::SendBindings), {}, nullptr,
                                   FrameTemplates::sendSettings(templates, widget), true,
                                   detail::FieldEncoding::CheckInputs)
            .error;
    return {};
}

} // namespace tmsl::CommandEncoder
