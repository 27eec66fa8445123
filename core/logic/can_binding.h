#pragma once

// The inline CAN signal of a "CAN信号" binding: identifier, payload prefix and bit field read from
// the binding's "canId", "canPrefix", "canStartBit", "canBitLength", "canByteOrder", "canValueType",
// "canSigned", "canFactor" and "canOffset". Errors are written only when a pointer is given, and
// left untouched on success.

#include "core/can/can_frame.h"
#include "core/can/can_signal.h"
#include "core/text/json_members.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>
#include <utility>

namespace tmsl {

// The bytes a payload must start with: empty when "canPrefix" is absent or blank. Nothing, with
// "报文前缀须为有效的 HEX 字节（最多 16 字节），如 62 F1 90", for a value that is not text, an odd
// digit count, more than 16 bytes or a character that is not hex.
std::optional<QByteArray> canBindingPrefix(const QJsonObject &binding, QString *error = nullptr);

// The bit field as a signal definition, its start bit converted to the most significant bit for
// "Motorola LSB". Nothing, with the first problem (prefix, byte order, length or position), when
// the binding does not describe a usable signal.
std::optional<CanSignalDef> canBitField(const QJsonObject &binding, QString *error = nullptr);

// The identifier and bit field; nothing with the first problem, the identifier checked first.
std::optional<std::pair<CanId, CanSignalDef>> canSignalOf(const QJsonObject &binding, QString *error = nullptr);

// The same three over a binding's members read out once.
std::optional<QByteArray> canBindingPrefix(const JsonMembers &binding, QString *error = nullptr);
std::optional<CanSignalDef> canBitField(const JsonMembers &binding, QString *error = nullptr);
std::optional<std::pair<CanId, CanSignalDef>> canSignalOf(const JsonMembers &binding, QString *error = nullptr);

// The first problem of the inline signal; empty when it is usable.
QString canSignalProblem(const QJsonObject &binding);

} // namespace tmsl
