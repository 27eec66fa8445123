#pragma once

// How received and computed values read as numbers, truth values and lamp states, how they are
// shown as text, and how Modbus registers and poll periods become values. Every function is pure
// and thread-safe; none fails loudly: "no value" is an empty optional or the input unchanged.

#include "core/text/display_string.h"
#include "core/text/vocabulary.h"

#include <QList>
#include <QString>
#include <QStringView>
#include <QVariant>

#include <optional>

namespace tmsl {

// Stored words of a widget's "displayFormat".
namespace DisplayFormat {
inline constexpr Word Automatic = u"自动";
inline constexpr Word Decimal = u"十进制";
inline constexpr Word Hex = u"十六进制(HEX)";
inline constexpr Word Binary = u"二进制(BIN)";
} // namespace DisplayFormat

// The "decimals" word that keeps the value's own digits.
inline constexpr Word kAutomaticDecimals = u"自动";

// A bool as 1 or 0, any number, or a text holding a C-locale real or "nan"/"inf"/"infinity" with
// an optional sign (trimmed, any letter case). Nothing for any other text or type.
std::optional<double> toReal(const QVariant &value);

// toReal, kept only when finite.
std::optional<double> bindingFloat(const QVariant &value);

// A whole number within 32 bits: bools as 0/1, integers, reals cut toward zero, texts of an
// optional sign and decimal digits. Nothing for anything else or anything outside 32 bits.
std::optional<qint32> bindingInteger(const QVariant &value);

// "true"/"on"/"yes" and "false"/"off"/"no" (trimmed, any case), otherwise a finite number other
// than 0. Nothing when neither applies.
std::optional<bool> bindingBoolean(const QVariant &value);

// The lamp state: the display text equal to onValue or offValue, else a numeric comparison with
// onValue, else bindingBoolean. Nothing when none of these decides.
std::optional<bool> bindingLed(const QVariant &value, const QString &onValue, const QString &offValue);

// Applies a "decimals" setting: "自动" (or empty) rounds finite reals to 15 significant digits and
// returns a double; a count of 0 to 64 gives a text in fixed notation. A setting that is no such
// count, and a value that is no number, come back unchanged.
QVariant bindingDecimals(const QVariant &value, const QString &decimals);

// Applies a "displayFormat": "自动" means bindingDecimals; "十进制", "十六进制(HEX)" ("0xFF", "-0x0A")
// and "二进制(BIN)" ("0b00000101") give a text of the whole-number part. Any other format, and a
// value without a whole-number part, come back unchanged.
QVariant formatDisplayValue(const QVariant &value, const QString &displayFormat, const QString &decimals);

// Decodes a run of 16-bit Modbus registers as dataType ("uint16" … "float64") in registerOrder
// (one of the four register-order words), then scale × raw + offset. Scale 1 with offset 0 keeps
// the raw type: qint64 for integers (quint64 for "uint64" values of 2^63 and above), double for
// reals. Invalid for a wrong register count, an unknown data type or an unknown order.
QVariant decodeModbusRegisters(QList<quint16> registers, QStringView dataType, QStringView registerOrder,
                               double scale, double offset);

namespace ModbusPoll {
// A poll period that a project parameter supplies: a number (not a bool or text) that is whole
// and from 0 to 60000. Nothing otherwise.
std::optional<qint32> parameterPeriod(const QVariant &value);
} // namespace ModbusPoll

} // namespace tmsl
