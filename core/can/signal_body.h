#pragma once

// The two readers of a signal body behind parseSignalBody: the grammar as a regular expression and
// a scanner of the same grammar for the common case. Kept apart so that tests can hold one against
// the other.

#include <QStringView>

#include <array>

namespace tmsl::SignalBody {

// The parts of a trimmed body, by group of the grammar: 1 name, 2 multiplexer, 3 start bit,
// 4 length, 5 byte order, 6 value type, 7 factor, 8 offset, 9 minimum, 10 maximum, 11 unit
// (quoted text, escapes kept), 12 the rest (receivers). Absent parts are empty; 0 is unused.
using Groups = std::array<QStringView, 13>;

// False when the body does not match; the views point into trimmed.
bool match(QStringView trimmed, Groups &groups);

// The same groups without a regular expression. False when the scanner cannot be sure of the
// answer (no match, control characters, numbers of ten digits and more): then ask match().
bool scan(QStringView trimmed, Groups &groups);

} // namespace tmsl::SignalBody
