#pragma once

// Command encoding: a widget's send settings and its input values become one encoded command
// (text, JSON, HEX, CAN, Modbus or S7) with its destination, plus reply expectations, send route
// filters and the texts of previews and confirmations.
//
// Every encoder returns a CommandResult: a command, or one complete translated sentence, or
// neither, which means there is nothing to send. Nothing throws and no partial command is returned.

#include "core/can/can_command.h"
#include "core/can/can_frame.h"
#include "core/protocol/data_route.h"
#include "core/protocol/hex_frame.h"
#include "core/s7/s7_address.h"
#include "core/text/vocabulary.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>
#include <utility>

namespace tmsl {

// What a register-bit write does to its bit.
enum class BitAction : qint32 { Set = 0, Reset = 1, Toggle = 2 };

// The register word after the action on its bit (0 to 15).
constexpr quint16 applyBitAction(quint16 word, int bit, BitAction action)
{
    const quint16 mask = quint16(1u << bit);
    switch (action) {
    case BitAction::Set:
        return quint16(word | mask);
    case BitAction::Reset:
        return quint16(word & ~mask);
    case BitAction::Toggle:
        return quint16(word ^ mask);
    }
    return word;
}

// One Modbus request as built by the encoder and run by a master or a simulated slave.
struct ModbusRequest {
    qint32 slave = 1;
    qint32 function = 3;
    qint32 address = 0;
    // Reads: quantity; 5: 0xFF00 or 0; 6: the register (0 for a bit write); 16: register count.
    qint32 value = 1;
    QList<quint16> registers;
    // 0 to 15 for a register-bit write (function 6 only), -1 otherwise.
    qint32 bit = -1;
    BitAction bitAction = BitAction::Set;

    friend bool operator==(const ModbusRequest &, const ModbusRequest &) = default;
};

// One input value as it went into a built command.
struct CommandInputValue {
    QString label;
    QString dataType;
    QString text;
    std::optional<qint32> address;
    // The value after its send conversion; empty when none applied.
    QString converted;

    friend bool operator==(const CommandInputValue &, const CommandInputValue &) = default;
};

// One command ready to send.
struct EncodedCommand {
    enum Kind : qint32 { S7Write = 0, Bytes = 1, Modbus = 2, Can = 3, RawCanFrame = 4 };

    // One frame of a frame-sequence payload; sizes add up to the payload length.
    struct FramePart {
        QString label;
        qint64 size = 0;

        friend bool operator==(const FramePart &, const FramePart &) = default;
    };

    Kind kind = Bytes;
    S7::Command s7;
    QByteArray payload;
    QString textEncoding;
    QString sendNotice;
    QList<FramePart> frameParts;
    ModbusRequest modbus;
    QList<CommandInputValue> inputValues;
    CanCommand can;
    CanFrame canFrame;
    DataRoute target;
};

// An encoder's outcome: a command, or an error sentence, or neither (nothing to send).
struct CommandResult {
    std::optional<EncodedCommand> command;
    QString error;
};

// The property that switches a widget's sending on; empty for types without one.
QString commandActivationProperty(QStringView type);

// The property naming the point a command writes: "s7WritePoint" for "S7", "mbWritePoint" for
// "Modbus", else empty.
QString writePointKey(QStringView commandMode);

namespace CommandEncoder {

// ---- Modes and property readers ----

enum class CommandMode : qint32 { Text = 0, Json = 1, Hex = 2, Can = 3, Modbus = 4, S7 = 5, Other = 6 };

// Placeholder of the single value in "commandTemplate", also its default.
inline constexpr Word kPlaceholder = u"{value}";
// Pattern of a template variable name.
inline constexpr Word kInputVariable = u"[A-Za-z_][A-Za-z0-9_]*";
// "dataType" of a value that already is HEX text.
inline constexpr Word kRawHex = u"HEX字符串";

// The mode of a "commandMode" text: exact and case-sensitive; "" and "文本" are Text.
CommandMode commandMode(QStringView text);
// Text, JSON, HEX and CAN modes only.
bool supportsPeriodicSend(QStringView modeText);
bool supportsReplyWait(QStringView modeText);
// "triggerMode" as a string, "单击发送" when empty; any other text unchanged.
QString buttonTriggerMode(const QJsonObject &widget);
bool usesMomentaryRelease(const QJsonObject &widget);
// The periodic interval in ms, 0 for none.
int periodicSendInterval(const QJsonObject &widget);
// The property as text: the default when missing or null; arrays and objects give "".
QString prop(const QJsonObject &widget, const QString &key, const QString &fallback = {});
bool bigEndian(const QJsonObject &widget);
// The line ending of a "commandNewline" setting.
QString newline(QStringView setting);
// A trimmed whole decimal number with an optional sign.
std::optional<qint64> integerText(QStringView text);
// The default when missing or null; numbers truncated toward zero (nothing when not finite or out
// of the 64-bit range); booleans 1 or 0; other values through integerText.
std::optional<qint64> integerProp(const QJsonObject &widget, const QString &key, std::optional<qint64> fallback);

// ---- Inputs and template syntax ----

enum class InputListMode : qint32 {
    None = 0, Text = 1, Json = 2, Hex = 3, Can = 4, ModbusRegisters = 5, ModbusSingle = 6, S7Single = 7
};

// One input row as the encoders use it.
struct CommandInput {
    QString inputId;
    QString dataType;
    QString variable;
    // As stored; Undefined when absent.
    QJsonValue valueExpression = QJsonValue(QJsonValue::Undefined);
};

// The current value of one input source.
struct InputValue {
    QVariant value;
    QString label;

    // "" for an invalid or null value, else its command text.
    QString text() const;
};

// Input id to its current value; nothing when the source is missing or has no value.
using InputLookup = std::function<std::optional<InputValue>(const QString &inputId)>;

// One place where a widget's properties name an input id.
struct CommandInputReference {
    QString inputId;
    QString path;

    friend bool operator==(const CommandInputReference &, const CommandInputReference &) = default;
};

struct TemplatePart {
    QString text;
    bool isVariable = false;

    friend bool operator==(const TemplatePart &, const TemplatePart &) = default;
};

InputListMode inputListMode(const QJsonObject &widget);
bool usesTemplate(InputListMode mode);
QString singleInputProperty(InputListMode mode);
QList<CommandInput> commandInputs(const QJsonObject &widget);
// "p%1" with index + 1.
QString defaultInputVariable(qsizetype index);
bool validInputVariable(QStringView name);
QString inputToken(const QString &name);
// Splits a template into literal and {name} parts; literal parts are never empty.
QList<TemplatePart> templateParts(const QString &text);
bool usesFrameFields(const QJsonObject &widget);
bool usesFrameSequence(const QJsonObject &widget);
QList<CommandInputReference> commandInputReferences(const QJsonObject &widget);
QStringList commandInputIds(const QJsonObject &widget);
// The same for a caller that has read the mode already: modeText must be what
// prop(widget, "commandMode") gives.
QStringList commandInputIds(const QJsonObject &widget, QStringView modeText);
bool supportsPeriodicInputs(const QJsonObject &widget);
// Rewrites every input id in place; rename is never called with an empty id, and keys are
// rewritten only when the id changes.
void mapInputIds(QJsonObject &widget, const std::function<QString(const QString &)> &rename);
// Empty when the conversion is acceptable.
QString valueExpressionProblem(const QJsonValue &expression);
bool hasConfiguredSendRoute(const QJsonObject &widget, QStringView widgetType);

// ---- HEX and CAN commands ----

// The byte layout of a built HEX or CAN send, for previews.
struct BinaryFrameLayout {
    struct FieldSpan {
        QString fieldName;
        qint64 offset = 0; // first byte in the built frame
        qint64 size = 0;

        friend bool operator==(const FieldSpan &, const FieldSpan &) = default;
    };

    HexFrameLayout frameLayout;
    // Byte count of each command template part, in template order.
    QList<qint64> segmentLengths;
    QList<FieldSpan> fieldSpans;
};

// The data types offered for HEX values: "HEX字符串", then the packable number types.
QStringList hexDataTypes();
// header + payload + footer; nothing when any of the three is not hex text.
std::optional<QByteArray> hexFrame(QStringView payload, QStringView header, QStringView footer);

// ---- Frame-template sends ----

// A frame from a HEX template's send defaults alone (required fields not enforced).
CommandResult frameFromTemplateDefaults(const QJsonObject &config);
// A frame of the widget's send template with explicit field values (name to value).
CommandResult frameFromFieldValues(const QJsonObject &widget, const QJsonObject &values, const QJsonObject &templates,
                                   BinaryFrameLayout *layout = nullptr);
// The configuration problem of a frame-field or frame-sequence send, input values not read;
// empty when fine or when the widget sends neither way.
QString frameFieldConfigurationProblem(const QJsonObject &widget, const QJsonObject &templates);

// ---- Buttons, switches and selections ----

struct SelectionOption {
    QString label;
    // Empty means the label is sent.
    QString value;

    friend bool operator==(const SelectionOption &, const SelectionOption &) = default;
};

// The press command. layout (may be null) is reset and filled for previews.
CommandResult buttonFromProperties(const QJsonObject &widget, const InputLookup &lookup, BinaryFrameLayout *layout,
                                   const QJsonObject &templates);
// The release command of a hold-to-jog button; an empty result when it has none.
CommandResult buttonReleaseFromProperties(const QJsonObject &widget, BinaryFrameLayout *layout,
                                          const QJsonObject &templates);
CommandResult switchFromProperties(const QJsonObject &widget, bool on, const QJsonObject &templates);
QList<SelectionOption> selectionOptions(const QJsonArray &options);
// From the project enumeration when enumName is not empty (then options is ignored).
QList<SelectionOption> selectionOptions(const QJsonArray &options, const QString &enumName,
                                        const QJsonObject &enumTables);
CommandResult selectionFromProperties(const QJsonObject &widget, const SelectionOption &option,
                                      const QJsonObject &templates);

// ---- Encoding entry ----

// One value through the widget's send settings in any mode. layout (may be null) is reset on
// entry and filled by the HEX and CAN paths.
CommandResult encode(const QJsonObject &widget, const QString &value, BinaryFrameLayout *layout,
                     const QJsonObject &templates);

// ---- Modbus vocabulary ----

enum class ModbusFunctionKind : qint32 { None = 0, Read = 1, WriteCoil = 2, WriteRegisters = 3 };

struct ModbusFunctionSpec {
    ModbusFunctionKind kind = ModbusFunctionKind::None;
    qint32 maxCount = 0;
    QStringList dataTypes;
};

// The code of a function label; 6 for anything that is not a label.
int functionCode(QStringView label);
// Labels of the listed codes in table order; all seven for an empty list.
QStringList functionOptions(const QList<int> &codes);
ModbusFunctionSpec modbusFunctionSpec(qint64 code);
QStringList dataTypes();
QStringList registerOrders();
QStringList bitActions();
// Registers of a data type, 0 for an unknown name.
int registerCount(QStringView dataType);
bool usesRegisterOrder(QStringView dataType);
std::optional<std::pair<double, double>> modbusValueRange(QStringView dataType);
// area "co", "hr", "ir" or "di"; bit -1 for a whole register or coil.
bool acceptsPointWriteFunction(QStringView area, int bit, QStringView dataType, int function);
// Reset for "复位", Toggle for "取反", Set for anything else.
BitAction bitAction(QStringView label);
// The registers to write for a value (reading = raw * scale + offset is inverted). On failure
// nothing, with one message in error.
std::optional<QList<quint16>> modbusRegisters(const QString &valueText, const QString &dataType,
                                              const QString &registerOrder, QString *error = nullptr,
                                              double scale = 1.0, double offset = 0.0);
// Read-back registers in a register order combined into one integer; nothing for an unknown order.
std::optional<quint64> modbusRegisterBits(const QList<quint16> &registers, QStringView registerOrder);

// ---- Modbus writes ----

// A read, coil write or single-register write from integers.
std::optional<ModbusRequest> modbusRequest(qint64 slave, qint64 function, qint64 address, qint64 value,
                                           QString *error = nullptr);
// Any function, the value as text, converted with modbusRegisters for register writes.
std::optional<ModbusRequest> modbusRequest(qint64 slave, qint64 function, qint64 address, const QString &valueText,
                                           const QString &dataType, const QString &registerOrder, QString *error,
                                           double scale = 1.0, double offset = 0.0);
// "mbBit" when it is 0 to 15, else -1.
int modbusBit(const QJsonObject &widget);
// value, when given, replaces "mbValue".
CommandResult modbusFromProperties(const QJsonObject &widget, const std::optional<QString> &value);
CommandResult modbusSwitchFromProperties(const QJsonObject &widget, bool on);
QByteArray rtuFrame(const ModbusRequest &request);
QByteArray asciiFrame(const ModbusRequest &request);
QByteArray tcpFrame(const ModbusRequest &request, int transactionId);
// Process-wide atomic counter; the first call gives 1, and the low 16 bits wrap to 0.
int nextTransaction();

// ---- S7 writes ----

// value, when given, replaces the "value" of "s7Command".
CommandResult s7FromProperties(const QJsonObject &widget, const std::optional<QString> &value);

// ---- Replies and routes ----

enum class ReplyMatch : qint32 { NotMatched = 0, Succeeded = 1, Failed = 2 };

// The reply settings of one widget.
struct ReplyExpectation {
    qint32 timeoutMs = 1000;
    bool bytePatterns = false;
    bool can = false;
    std::optional<CanId> replyCanId;
    QString successText;
    QString failureText;
    QByteArray successBytes;
    QByteArray failureBytes;
    QString successMessage;
    QString failureMessage;

    // A received byte or text reply (decoded in encoding): failure looked for first, anywhere.
    ReplyMatch match(const QByteArray &reply, const QString &encoding) const;
    // A CAN payload compared by prefix; pending (may be null) is set for a UDS response-pending
    // answer that the patterns do not claim.
    ReplyMatch matchCanPayload(const QByteArray &payload, bool *pending = nullptr) const;
};

bool supportsReplyWait(const QJsonObject &widget);
bool waitsForReply(const QJsonObject &widget);
// Nothing, with one message in error, for a bad reply CAN id or HEX pattern.
std::optional<ReplyExpectation> replyExpectation(const QJsonObject &widget, QString *error = nullptr);
RouteFilter sendRouteFilter(const QJsonObject &widget, QStringView widgetType);
// The same with the mode read already: modeText must be what prop(widget, "commandMode") gives.
RouteFilter sendRouteFilter(const QJsonObject &widget, QStringView widgetType, QStringView modeText);
RouteFilter sendRouteFilter(const EncodedCommand &command);

// ---- Descriptions ----

// The multi-line summary of a command for confirmations and previews; only the mode "HEX" matters.
QString describe(const EncodedCommand &command, QStringView commandMode);
// "label = value" lines, with "(type · 地址 n)" when withAddresses and the value has an address.
QString inputValuesText(const EncodedCommand &command, bool withAddresses);
QString modbusValueText(const ModbusRequest &request);

} // namespace CommandEncoder

using InputLookup = CommandEncoder::InputLookup;

} // namespace tmsl
