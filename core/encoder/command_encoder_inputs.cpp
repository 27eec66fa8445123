// Command inputs, template syntax and command templates filled from input lists.
#include "core/encoder/command_encoder.h"

#include "core/encoder/command_encoder_internal.h"
#include "core/encoder/frame_template_rules.h"
#include "core/encoder/input_ids.h"
#include "core/expression/expression.h"
#include "core/protocol/frame_templates.h"
#include "core/text/quoted_input.h"
#include "core/text/translation.h"
#include "core/text/vocabulary.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <array>
#include <charconv>

namespace tmsl::CommandEncoder {

namespace {

// The characters of kInputVariable, checked by hand: a send splits its template on every press.
bool isInputVariableStart(char16_t c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
}

bool isInputVariableChar(char16_t c)
{
    return isInputVariableStart(c) || (c >= u'0' && c <= u'9');
}

// The length of the variable name starting at from (0 when none starts there).
qsizetype inputVariableLength(QStringView text, qsizetype from)
{
    if (from >= text.size() || !isInputVariableStart(text[from].unicode()))
        return 0;
    qsizetype end = from + 1;
    while (end < text.size() && isInputVariableChar(text[end].unicode()))
        ++end;
    return end - from;
}

const QRegularExpression &signalSeparators()
{
    static const QRegularExpression pattern(QStringLiteral("[=,;\\r\\n]"));
    return pattern;
}

QString modeText(const QJsonObject &widget)
{
    return prop(widget, QStringLiteral("commandMode"));
}

// Rewrites the "inputId" of every object row of an array key; the key is written only on change.
void mapRows(QJsonObject &object, const QString &key, const std::function<QString(const QString &)> &rename)
{
    const QJsonValue value = object.value(key);
    if (!value.isArray())
        return;
    QJsonArray rows = value.toArray();
    bool changed = false;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (!rows.at(i).isObject())
            continue;
        QJsonObject row = rows.at(i).toObject();
        const QString id = row.value(QLatin1String("inputId")).toString();
        if (id.isEmpty())
            continue;
        const QString renamed = rename(id);
        if (renamed == id)
            continue;
        row.insert(QStringLiteral("inputId"), renamed);
        rows.replace(i, row);
        changed = true;
    }
    if (changed)
        object.insert(key, rows);
}

void appendBindingReferences(QList<CommandInputReference> &references, const QJsonValue &bindings, const QString &prefix)
{
    const QJsonArray list = bindings.toArray();
    for (qsizetype j = 0; j < list.size(); ++j) {
        const QString id = list.at(j).toObject().value(QLatin1String("inputId")).toString();
        if (!id.isEmpty())
            references.append({id, prefix % QStringLiteral("[%1].inputId").arg(j)});
    }
}

InputListMode inputsListMode(const QJsonObject &widget, QStringView modeText);
QList<CommandInput> inputsOfMode(const QJsonObject &widget, InputListMode mode);

bool inputsUseFrameFields(const QJsonObject &widget, QStringView modeText)
{
    if (!FrameTemplates::isBinarySend(modeText))
        return false;
    const QJsonValue enabled = widget.value(FrameTemplates::SendFieldsEnabled);
    return enabled.isBool() && enabled.toBool();
}

// A mode text of "HEX" comes only from the text "HEX", as the check on the value itself asks.
bool inputsUseFrameSequence(const QJsonObject &widget, QStringView modeText)
{
    if (modeText != u"HEX")
        return false;
    const QJsonValue sequence = widget.value(FrameTemplates::SendSequence);
    return sequence.isArray() && !sequence.toArray().isEmpty();
}

} // namespace

// ---- Inputs ----

InputListMode inputListMode(const QJsonObject &widget)
{
    return inputsListMode(widget, modeText(widget));
}

namespace {

InputListMode inputsListMode(const QJsonObject &widget, QStringView modeText)
{
    switch (commandMode(modeText)) {
    case CommandMode::Text:
        return InputListMode::Text;
    case CommandMode::Json:
        return InputListMode::Json;
    case CommandMode::Hex:
        return InputListMode::Hex;
    case CommandMode::Can:
        return InputListMode::Can;
    case CommandMode::Modbus:
        return functionCode(prop(widget, QStringLiteral("mbFunc"))) == 16 ? InputListMode::ModbusRegisters
                                                                         : InputListMode::ModbusSingle;
    case CommandMode::S7:
        return InputListMode::S7Single;
    default:
        return InputListMode::None;
    }
}

} // namespace

bool usesTemplate(InputListMode mode)
{
    return mode == InputListMode::Text || mode == InputListMode::Json || mode == InputListMode::Hex
        || mode == InputListMode::Can;
}

QString singleInputProperty(InputListMode mode)
{
    if (mode == InputListMode::ModbusSingle)
        return QStringLiteral("mbInputId");
    if (mode == InputListMode::S7Single)
        return QStringLiteral("s7InputId");
    return {};
}

QList<CommandInput> commandInputs(const QJsonObject &widget)
{
    return inputsOfMode(widget, inputListMode(widget));
}

namespace {

QList<CommandInput> inputsOfMode(const QJsonObject &widget, InputListMode mode)
{
    if (mode == InputListMode::None)
        return {};
    if (mode == InputListMode::ModbusSingle || mode == InputListMode::S7Single) {
        // A register-bit write takes no value.
        if (mode == InputListMode::ModbusSingle && functionCode(prop(widget, QStringLiteral("mbFunc"))) == 6
            && modbusBit(widget) >= 0)
            return {};
        const QString id = widget.value(singleInputProperty(mode)).toString();
        if (id.isEmpty())
            return {};
        return {CommandInput{id, QString(), QString(), QJsonValue(QJsonValue::Undefined)}};
    }
    QList<CommandInput> rows;
    const QJsonArray list = detail::inputListProperty(widget, mode).value_or(QJsonValue()).toArray();
    rows.reserve(list.size());
    for (const QJsonValue &element : list) {
        const QJsonObject row = element.toObject();
        CommandInput input;
        QJsonValue dataType(QJsonValue::Undefined);
        // One walk over the row's few keys instead of a search per key (keys are unique).
        for (auto it = row.constBegin(); it != row.constEnd(); ++it) {
            const QString key = it.key();
            if (key == u"variable")
                input.variable = it.value().toString().trimmed();
            else if (key == u"inputId")
                input.inputId = it.value().toString();
            else if (key == u"dataType")
                dataType = it.value();
            else if (key == ValueExpression)
                input.valueExpression = it.value();
        }
        if (input.variable.isEmpty())
            input.variable = defaultInputVariable(rows.size());
        input.dataType = dataType.isString() ? dataType.toString() : QStringLiteral("uint16");
        rows.append(std::move(input));
    }
    return rows;
}

} // namespace

namespace {

QString inputsDefaultVariable(qsizetype index)
{
    // Written by hand: QString::number goes through the locale machinery.
    char digits[24];
    const auto written = std::to_chars(digits, digits + sizeof digits, qint64(index) + 1);
    QString name(1 + (written.ptr - digits), Qt::Uninitialized);
    QChar *out = name.data();
    *out++ = u'p';
    for (const char *digit = digits; digit != written.ptr; ++digit)
        *out++ = QLatin1Char(*digit);
    return name;
}

} // namespace

QString defaultInputVariable(qsizetype index)
{
    // Every press of a widget whose rows have no names asks for these: the usual ones are made once.
    static const std::array<QString, 64> common = [] {
        std::array<QString, 64> names;
        for (qsizetype i = 0; i < qsizetype(names.size()); ++i)
            names[i] = inputsDefaultVariable(i);
        return names;
    }();
    if (index >= 0 && index < qsizetype(common.size()))
        return common[index];
    return inputsDefaultVariable(index);
}

bool validInputVariable(QStringView name)
{
    return !name.isEmpty() && inputVariableLength(name, 0) == name.size();
}

QString inputToken(const QString &name)
{
    return QLatin1Char('{') % name % QLatin1Char('}');
}

QList<TemplatePart> templateParts(const QString &text)
{
    const detail::TemplatePartViews views = detail::templatePartViews(text);
    QList<TemplatePart> parts;
    parts.reserve(views.size());
    for (const detail::TemplatePartView &view : views)
        parts.append({view.text.toString(), view.isVariable});
    return parts;
}

bool usesFrameFields(const QJsonObject &widget)
{
    return inputsUseFrameFields(widget, modeText(widget));
}

bool usesFrameSequence(const QJsonObject &widget)
{
    return inputsUseFrameSequence(widget, modeText(widget));
}

QList<CommandInputReference> commandInputReferences(const QJsonObject &widget)
{
    QList<CommandInputReference> references;
    if (usesFrameSequence(widget)) {
        const QJsonArray sequence = widget.value(FrameTemplates::SendSequence).toArray();
        for (qsizetype i = 0; i < sequence.size(); ++i) {
            const QString prefix = QString(FrameTemplates::SendSequence) % QStringLiteral("[%1].").arg(i)
                % QString(FrameTemplates::SendBindings);
            appendBindingReferences(references, sequence.at(i).toObject().value(FrameTemplates::SendBindings), prefix);
        }
        return references;
    }
    if (usesFrameFields(widget)) {
        appendBindingReferences(references, widget.value(FrameTemplates::SendBindings), FrameTemplates::SendBindings);
        return references;
    }
    const InputListMode mode = inputListMode(widget);
    const QList<CommandInput> rows = commandInputs(widget);
    if (mode == InputListMode::ModbusSingle || mode == InputListMode::S7Single) {
        for (const CommandInput &row : rows)
            references.append({row.inputId, singleInputProperty(mode)});
        return references;
    }
    const QString listKey = mode == InputListMode::ModbusRegisters && !widget.contains(QLatin1String("commandInputs"))
        ? QStringLiteral("mbWriteInputs")
        : QStringLiteral("commandInputs");
    for (qsizetype i = 0; i < rows.size(); ++i)
        references.append({rows.at(i).inputId, listKey % QStringLiteral("[%1].inputId").arg(i)});
    return references;
}

QStringList commandInputIds(const QJsonObject &widget)
{
    return commandInputIds(widget, modeText(widget));
}

QStringList commandInputIds(const QJsonObject &widget, QStringView modeText)
{
    QStringList ids;
    if (inputsUseFrameSequence(widget, modeText) || inputsUseFrameFields(widget, modeText)) {
        for (const CommandInputReference &reference : commandInputReferences(widget))
            ids.append(reference.inputId);
        ids.removeDuplicates();
        return ids;
    }
    // The rows in their order, without building the location of each as the references do.
    const QList<CommandInput> rows = inputsOfMode(widget, inputsListMode(widget, modeText));
    ids.reserve(rows.size());
    for (const CommandInput &row : rows)
        ids.append(row.inputId);
    return ids;
}

bool supportsPeriodicInputs(const QJsonObject &widget)
{
    if (periodicSendInterval(widget) == 0)
        return false;
    const QStringList ids = commandInputIds(widget);
    return std::any_of(ids.begin(), ids.end(), [](const QString &id) { return !id.isEmpty(); });
}

void mapInputIds(QJsonObject &widget, const std::function<QString(const QString &)> &rename)
{
    for (const QString &key : {QStringLiteral("s7InputId"), QStringLiteral("mbInputId")}) {
        const QString id = widget.value(key).toString();
        if (id.isEmpty())
            continue;
        const QString renamed = rename(id);
        if (renamed != id)
            widget.insert(key, renamed);
    }
    mapRows(widget, QStringLiteral("commandInputs"), rename);
    mapRows(widget, QStringLiteral("mbWriteInputs"), rename);
    FrameTemplates::mapSendFrames(widget, [&rename](QJsonObject &frame) { mapRows(frame, FrameTemplates::SendBindings, rename); });
}

QString valueExpressionProblem(const QJsonValue &expression)
{
    if (!expression.isString() && !expression.isUndefined())
        return translated("数值换算表达式必须是文本");
    const QString text = expression.toString().trimmed();
    if (text.isEmpty())
        return {};
    bool ok = false;
    const QStringList points = Expression::references(text, &ok);
    if (!ok)
        return translated("数值换算表达式无效");
    if (!points.isEmpty())
        return translated("数值换算表达式只支持用 value 引用当前输入值");
    return {};
}

bool hasConfiguredSendRoute(const QJsonObject &widget, QStringView widgetType)
{
    if (widgetType == WidgetType::DataSendCard || !commandActivationProperty(widgetType).isEmpty())
        return true;
    const QString mode = modeText(widget);
    if (mode == u"S7" || mode == u"CAN" || mode == u"Modbus")
        return true;
    if (!widget.value(QLatin1String("commandTargetId")).toString().isEmpty()
        || !widget.value(QLatin1String("commandEndpoint")).toString().isEmpty())
        return true;
    for (const char *key : {"command", "commandTemplate", "releaseCommand", "onCommand", "offCommand"}) {
        if (!prop(widget, QString::fromLatin1(key)).trimmed().isEmpty())
            return true;
    }
    return !commandInputIds(widget).isEmpty() || usesFrameFields(widget) || usesFrameSequence(widget);
}

// ---- Templates ----

namespace detail {

TemplatePartViews templatePartViews(QStringView text)
{
    TemplatePartViews parts;
    qsizetype position = 0;
    // Text that is not valid UTF-16 (a lone surrogate) has always been one literal part.
    qsizetype brace = text.isValidUtf16() ? text.indexOf(u'{') : -1;
    while (brace >= 0) {
        const qsizetype length = inputVariableLength(text, brace + 1);
        const qsizetype close = brace + 1 + length;
        if (length == 0 || close >= text.size() || text.at(close) != u'}') {
            brace = text.indexOf(u'{', brace + 1);
            continue;
        }
        if (brace > position)
            parts.append({text.mid(position, brace - position), false});
        parts.append({text.mid(brace + 1, length), true});
        position = close + 1;
        brace = text.indexOf(u'{', position);
    }
    if (position < text.size())
        parts.append({text.mid(position), false});
    return parts;
}

std::optional<QJsonValue> inputListProperty(const QJsonObject &widget)
{
    return inputListProperty(widget, inputListMode(widget));
}

std::optional<QJsonValue> inputListProperty(const QJsonObject &widget, InputListMode mode)
{
    if (mode == InputListMode::Json) {
        const QJsonValue useInputs = widget.value(QLatin1String("jsonUseInputs"));
        if (!useInputs.isBool() || !useInputs.toBool())
            return std::nullopt;
    }
    if (widget.contains(QLatin1String("commandInputs")))
        return widget.value(QLatin1String("commandInputs"));
    if (mode == InputListMode::ModbusRegisters && widget.contains(QLatin1String("mbWriteInputs")))
        return widget.value(QLatin1String("mbWriteInputs"));
    return std::nullopt;
}

std::optional<CommandInputValue> readInput(const CommandInput &row, const InputLookup &lookup)
{
    if (!lookup || row.inputId.isEmpty())
        return std::nullopt;
    const std::optional<InputValue> answer = lookup(row.inputId);
    if (!answer)
        return std::nullopt;
    CommandInputValue value;
    value.label = answer->label.isEmpty() ? widgetIdForInput(row.inputId) : answer->label;
    value.dataType = row.dataType;
    value.text = answer->text();
    return value;
}

CommandResult missingInput(qint64 index, const CommandInput &row)
{
    const QString point = pointNameForInput(row.inputId);
    if (!point.isEmpty())
        return {std::nullopt, translated("第 %1 行的工程数据点 %2 没有有效值").arg(QString::number(index + 1), quotedInput(point))};
    return {std::nullopt, translated("输入列表第 %1 行没有可用的输入值（%2）")
                              .arg(QString::number(index + 1), widgetIdForInput(row.inputId))};
}

CommandResult templateFromInputs(const QJsonObject &widget, InputListMode mode, const QList<CommandInput> &rows,
                                 const InputLookup &lookup, BinaryFrameLayout *layout,
                                 const std::optional<QJsonObject> &settings)
{
    // Views of the rows' own names: the template's parts are views too.
    QHash<QStringView, qsizetype> variables;
    variables.reserve(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QString &variable = rows.at(i).variable;
        if (!validInputVariable(variable) || variables.contains(variable))
            return {std::nullopt, translated("输入列表第 %1 行的模板变量无效或重复").arg(i + 1)};
        variables.insert(variable, i);
    }
    const bool byteMode = mode == InputListMode::Hex || mode == InputListMode::Can;
    // Only text and CAN commands are built from the filled text.
    const bool keepsText = mode == InputListMode::Text || mode == InputListMode::Can;
    const bool big = bigEndian(widget);
    const QString templateText = prop(widget, QStringLiteral("commandTemplate"), kPlaceholder);
    QList<std::optional<CommandInputValue>> cache(rows.size());
    QString text;
    QByteArray bytes;
    QString payloadError;
    // The JSON text of each row, made once however often its variable appears.
    QList<std::optional<QString>> jsonTexts;
    QVarLengthArray<const QString *, 32> variableJson;
    if (mode == InputListMode::Json)
        jsonTexts.resize(rows.size());
    bool metVariable = false;

    const TemplatePartViews parts = templatePartViews(templateText);
    for (const TemplatePartView &part : parts) {
        if (!part.isVariable) {
            if (keepsText)
                text += part.text;
            if (byteMode && payloadError.isEmpty()) {
                if (const std::optional<QByteArray> literal = parseHex(part.text)) {
                    bytes += *literal;
                    if (layout)
                        layout->segmentLengths.append(literal->size());
                } else {
                    payloadError = mode == InputListMode::Can ? canHexError(part.text.toString())
                                                              : translated("HEX 格式错误，请检查内容、帧头和帧尾");
                }
            }
            continue;
        }
        metVariable = true;
        const auto found = variables.constFind(part.text);
        if (found == variables.constEnd())
            return {std::nullopt, translated("发送模板中的变量 %1 未在输入列表中定义").arg(quotedInput(inputToken(part.text.toString())))};
        const qsizetype index = *found;
        const CommandInput &row = rows.at(index);
        if (!cache[index])
            cache[index] = readInput(row, lookup);
        if (!cache[index])
            return missingInput(index, row);
        CommandInputValue &value = *cache[index];
        if (mode == InputListMode::Json) {
            // jsonTexts is never resized after this, so the pointers into it stay valid.
            std::optional<QString> &json = jsonTexts[index];
            if (!json)
                json = jsonValue(value.text);
            variableJson.append(&*json);
            continue;
        }
        if (mode == InputListMode::Can && value.text.contains(signalSeparators()))
            return {std::nullopt, translated("%1 的输入值包含 CAN 信号分隔符").arg(quotedInput(value.label))};
        if (keepsText)
            text += value.text;
        if (!byteMode || !payloadError.isEmpty())
            continue;
        HexConversion conversion;
        const std::optional<QByteArray> packed = row.dataType == kRawHex
            ? parseHex(value.text)
            : packHexNumber(value.text, row.dataType, big,
                            mode == InputListMode::Hex ? row.valueExpression : QJsonValue(QJsonValue::Undefined),
                            &conversion);
        if (packed) {
            value.converted = conversion.convertedText;
            bytes += *packed;
            if (layout)
                layout->segmentLengths.append(packed->size());
        } else if (!conversion.error.isEmpty()) {
            payloadError = translated("输入列表第 %1 行（%2）：%3").arg(QString::number(index + 1), quotedInput(value.label), conversion.error);
        } else {
            payloadError = translated("%1 无法按 %2 编码，请检查输入值").arg(quotedInput(value.label), translated(row.dataType));
        }
    }
    if (!metVariable)
        return {std::nullopt, translated("发送模板至少需要引用一个输入列表变量，如 {p1}")};

    CommandResult result;
    switch (mode) {
    case InputListMode::Text:
        result = textCommand(widget, text, settings);
        break;
    case InputListMode::Json:
        result = jsonInputCommand(widget, templateText, parts, variableJson, settings);
        break;
    case InputListMode::Can:
        result = canCommand(widget, text, payloadError.isEmpty() ? std::optional<QByteArray>(bytes) : std::nullopt,
                            payloadError, layout, settings, true);
        break;
    default:
        if (!payloadError.isEmpty())
            return {std::nullopt, payloadError};
        result = hexCommand(widget, bytes, layout, settings);
        break;
    }
    if (result.command) {
        result.command->inputValues.reserve(result.command->inputValues.size() + cache.size());
        for (const std::optional<CommandInputValue> &value : std::as_const(cache)) {
            if (value)
                result.command->inputValues.append(*value);
        }
    }
    return result;
}

} // namespace detail

} // namespace tmsl::CommandEncoder
