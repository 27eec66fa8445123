#pragma once

#include <QStringView>
#include <QtGlobal>

#include <optional>

namespace tmsl::PlainNumber {

// Numbers in their plain spelling, read straight from the characters with std::from_chars instead
// of the locale machinery of QString's conversions. Each gives exactly what Qt's conversion gives,
// or nothing: then the caller asks Qt, so the result never depends on which path read it.

// An optional minus and 1 to 18 digits (always inside 64 bits): QStringView::toLongLong(base 10).
std::optional<qlonglong> integer(QStringView text);

// An optional minus, digits, an optional fraction and exponent, at most 32 characters, whose
// value is a zero written with zero digits or a normal double: QStringView::toDouble. Blanks,
// plus signs, hex, NaN and inf texts, overflow and underflow are left to Qt.
std::optional<double> real(QStringView text);

// True when text is an optional minus and digits only.
bool hasIntegerShape(QStringView text);

} // namespace tmsl::PlainNumber
