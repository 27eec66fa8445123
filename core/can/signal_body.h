#pragma once

// The two readers of a signal body behind parseSignalBody: the grammar as a regular expression and
// a scanner of the same grammar for the common case. Kept apart so that tests can hold one against
// the other, as they hold the short decimals read from the characters against the general number
// conversion and the DBC reader's entry against parseSignalBody.

#include <QHash>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace tmsl {

struct CanSignalDef;

namespace SignalBody {

// The parts of a trimmed body, by group of the grammar: 1 name, 2 multiplexer, 3 start bit,
// 4 length, 5 byte order, 6 value type, 7 factor, 8 offset, 9 minimum, 10 maximum, 11 unit
// (quoted text, escapes kept), 12 the rest (receivers). Absent parts are empty; 0 is unused.
using Groups = std::array<QStringView, 13>;

// False when the body does not match; the views point into trimmed.
bool match(QStringView trimmed, Groups &groups);

// The same groups without a regular expression. False when the scanner cannot be sure of the
// answer (no match, control characters, numbers of ten digits and more): then ask match().
bool scan(QStringView trimmed, Groups &groups);

// A short decimal ("-12.5": an optional minus, 1 to 15 digits in all, an optional fraction) read
// exactly from the characters: the same double as the general conversion, which every other
// spelling is left to (none).
std::optional<double> shortDecimal(QStringView text);

// Units already met in one file, by their text: repeated units share one string. The views
// point into text that outlives the table.
struct UnitTable {
    QHash<QStringView, QString> known;
    // The unit of the signal before, which the next one mostly repeats.
    QStringView lastText;
    QString last;
};

// parseSignalBody with the DBC rules for a reader that keeps neither the multiplexer nor the
// receivers: the same signal and message; multiplexed when the grammar matched with a
// multiplexer group that starts with "m".
bool readDbcSignal(QStringView body, CanSignalDef &out, bool &multiplexed, QString *error, UnitTable &units);

} // namespace SignalBody

} // namespace tmsl
