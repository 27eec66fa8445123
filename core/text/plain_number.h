#pragma once

#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <optional>
#include <variant>

namespace tmsl::PlainNumber {

// Numbers in their plain spelling, read straight from the characters with std::from_chars instead
// of the locale machinery of QString's conversions; the Latin-1 forms read received bytes without
// widening them to a QString first. Each gives exactly what Qt's conversion gives,
// or nothing: then the caller asks Qt, so the result never depends on which path read it.

// An optional minus and 1 to 18 digits (always inside 64 bits): QStringView::toLongLong(base 10).
std::optional<qlonglong> integer(QStringView text);
std::optional<qlonglong> integer(QLatin1StringView text);

// An optional minus, digits, an optional fraction and exponent, at most 32 characters, whose
// value is a zero written with zero digits or a normal double: QStringView::toDouble. Blanks,
// plus signs, hex, NaN and inf texts, overflow and underflow are left to Qt.
std::optional<double> real(QStringView text);
std::optional<double> real(QLatin1StringView text);

// True when text is an optional minus and digits only.
bool hasIntegerShape(QStringView text);
bool hasIntegerShape(QLatin1StringView text);

// integer, else (for a text not of integer shape) real, from one reading of the characters.
std::optional<std::variant<qlonglong, double>> number(QLatin1StringView text);

} // namespace tmsl::PlainNumber
