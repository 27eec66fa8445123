#pragma once

// Values as text: the form a value is shown and compared by, and the form it takes inside a
// command. Both are pure and thread-safe.

#include <QString>
#include <QVariant>

namespace tmsl {

// True for an invalid or null value, which reads as no value everywhere.
bool isNoValue(const QVariant &value);

// The text a value is shown and compared by: "None" (invalid or null), "True"/"False", reals as
// "3.0", "nan", "inf", "-inf" or their shortest round-trip form ("0.1", "1e+16"), maps and lists
// as compact JSON, everything else in its plain text form.
QString displayString(const QVariant &value);

// A point value as it goes into a command template: booleans as 1 or 0, whole reals without a
// fraction, everything else as displayString gives it.
QString dataPointCommandText(const QVariant &value);

} // namespace tmsl
