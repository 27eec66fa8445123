#pragma once

// Private to the command encoder's own .cpp files: the steps they share. Not for other callers.

#include "core/encoder/command_encoder.h"

#include <QHash>
#include <QVarLengthArray>

#include <span>

namespace tmsl::CommandEncoder::detail {

// A JSON value as text: strings as they are, numbers in shortest form, "true"/"false"; fallback for
// missing and null values, "" for arrays and objects.
QString valueText(const QJsonValue &value, const QString &fallback = {});

// Route of a command: "commandTargetId" and "commandEndpoint" when they are JSON strings.
DataRoute targetOf(const QJsonObject &widget);

// A command of kind Modbus for the request, routed like the widget.
EncodedCommand modbusCommand(const QJsonObject &widget, const ModbusRequest &request);
// The function code of a switch write: 5, 6 or 16 by "mbArea".
int modbusSwitchFunction(const QJsonObject &widget);

// ---- Text and JSON commands ----

// One text line: the send template's line settings when given, else "commandNewline", UTF-8.
CommandResult textCommand(const QJsonObject &widget, const QString &text, const std::optional<QJsonObject> &settings);
// The "commandTemplate" filled with JSON texts by variable name, validated strictly first.
CommandResult jsonCommand(const QJsonObject &widget, const QHash<QString, QString> &values,
                          const std::optional<QJsonObject> &settings);
// A template part viewed in the template text: an input-list send splits its template on every
// press and needs no copy of each part.
struct TemplatePartView {
    QStringView text;
    bool isVariable = false;
};
using TemplatePartViews = QVarLengthArray<TemplatePartView, 64>;
// templateParts as views into text, which must outlive them.
TemplatePartViews templatePartViews(QStringView text);
// jsonCommand for an input list: templateText is the widget's "commandTemplate" (not blank),
// parts its split, and variableValues the JSON text of each variable part in order, so every
// variable is known. Same command and errors as jsonCommand with those values by name.
CommandResult jsonInputCommand(const QJsonObject &widget, const QString &templateText,
                               std::span<const TemplatePartView> parts, std::span<const QString *const> variableValues,
                               const std::optional<QJsonObject> &settings);
// Nothing when a known variable stands inside a JSON string.
std::optional<QString> fillJson(const QString &templateText, const QHash<QString, QString> &values);
// Valid JSON as written (blanks outside strings dropped), anything else as an escaped JSON string.
QString jsonValue(const QString &text);
// Whether the whole text is one strict JSON value (surrounding blanks allowed).
bool isJsonText(const QString &text);
// A default command of kind Bytes with the widget's target and the bytes.
CommandResult bytesCommand(const QJsonObject &widget, const QByteArray &bytes);

// ---- HEX and CAN commands ----

struct HexConversion {
    QString convertedText;
    QString error;
};

// A number text packed in a data type and byte order; nothing when it does not fit.
std::optional<QByteArray> packedPayload(const QString &text, const QString &dataType, bool bigEndian);
// packedPayload after the send conversion (absent or an expression text); conversion reports
// the converted text or why the conversion failed.
std::optional<QByteArray> packHexNumber(const QString &valueText, const QString &dataType, bool bigEndian,
                                        const QJsonValue &conversionExpression, HexConversion *conversion);
// Frames a payload with the send template, or with the widget's header, footer and "txFrame".
std::optional<QByteArray> assembleBytes(const QJsonObject &widget, const QByteArray &payload, bool withoutHeaderAndFooter,
                                        const std::optional<QJsonObject> &settings, QString *error,
                                        BinaryFrameLayout *layout);
CommandResult hexCommand(const QJsonObject &widget, const std::optional<QByteArray> &payload, BinaryFrameLayout *layout,
                         const std::optional<QJsonObject> &settings);
CommandResult canCommand(const QJsonObject &widget, const QString &text, const std::optional<QByteArray> &payload,
                         const QString &payloadError, BinaryFrameLayout *layout,
                         const std::optional<QJsonObject> &settings, bool sendOnce);
QString canHexError(const QString &text);

// ---- Frame-template sends ----

enum class FieldEncoding { Full = 0, CheckInputs = 1, IgnoreRequired = 2 };

CommandResult mappedFrame(const QJsonObject &widget, const QJsonValue &bindings, const InputLookup &lookup,
                          BinaryFrameLayout *layout, const std::optional<QJsonObject> &templateConfig, bool sendOnce,
                          FieldEncoding encoding);
CommandResult frameSequence(const QJsonObject &widget, const QJsonObject &templates, const InputLookup &lookup,
                            FieldEncoding encoding);

// ---- Inputs and templates ----

// The JSON value that holds the input list; nothing when the mode reads none.
std::optional<QJsonValue> inputListProperty(const QJsonObject &widget);
// The same for a widget whose input list mode is already known.
std::optional<QJsonValue> inputListProperty(const QJsonObject &widget, InputListMode mode);
CommandResult templateFromInputs(const QJsonObject &widget, InputListMode mode, const QList<CommandInput> &rows,
                                 const InputLookup &lookup, BinaryFrameLayout *layout,
                                 const std::optional<QJsonObject> &settings);
std::optional<CommandInputValue> readInput(const CommandInput &row, const InputLookup &lookup);
CommandResult missingInput(qint64 index, const CommandInput &row);

} // namespace tmsl::CommandEncoder::detail
