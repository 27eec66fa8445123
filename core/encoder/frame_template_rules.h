#pragma once

// The send side of shared frame templates: which template a widget sends with, which fields a
// send may fill, required fields, building a send frame, and the checks of the template library.

#include "core/protocol/hex_frame.h"
#include "core/protocol/parser.h"
#include "core/text/vocabulary.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tmsl::FrameTemplates {

// The parser a command mode sends with: "hex" for HEX and CAN, "line" for text and JSON, "" else.
QString sendParser(QStringView mode);
bool isBinarySend(QStringView mode);

// The parserConfig of the widget's send template when that template sends in the widget's mode;
// nothing otherwise (also for an unknown id).
std::optional<QJsonObject> sendSettings(const QJsonObject &templates, const QJsonObject &widget);

// The fields the widget's byte-frame sends may fill; empty unless it sends through a valid HEX
// template.
QList<HexField> sendFields(const QJsonObject &templates, const QJsonObject &widget);

// Whether a send may fill the field: named, inside the frame's limit and clear of the length field.
bool writableField(const HexFrameConfig &config, const HexField &field);
// Writable fields in template order; a name used by two fields is never writable.
QList<HexField> writableFields(const HexFrameConfig &config);

// "sendRequiredFields" as texts, duplicates and empty names kept.
QStringList requiredFields(const QJsonObject &config);

// The complete frame around the payload (data bytes after the header, without the length
// field). Nothing, with the reason in error, when the template does not parse, the payload ends
// before a required field, or the frame breaks the template's settings.
std::optional<QByteArray> buildSendFrame(const QByteArray &payload, const QJsonObject &config, QString *error = nullptr,
                                         HexFrameLayout *layout = nullptr);

// Writes the template's command bytes into payload positions (frame position less the header)
// that the mask leaves unassigned (a non-zero mask byte marks a taken position).
void fillUnassignedMatchBytes(QByteArray &payload, QByteArrayView assigned, const HexFrameConfig &config);

// A notice when the frame does not carry the template's command bytes; empty otherwise.
QString sendMatchNotice(const QByteArray &frame, const QJsonObject &config);

// The first problem of the template map in key order; empty when every template is valid.
QString problem(const QJsonObject &templates);
// The problem of a template's "sendDefaults"; empty when valid or absent.
QString defaultValuesProblem(const LinkParser::Format &format);
// The problem of a template's "sendRequiredFields" and "sendDefaults"; empty when valid.
QString sendFieldRulesProblem(const LinkParser::Format &format);

} // namespace tmsl::FrameTemplates
