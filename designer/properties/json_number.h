#pragma once

// The one way designer rows read a stored JSON number as an int: a value that is not finite, not a
// number, or outside the int range never reaches a cast.

#include <QJsonObject>
#include <QString>

#include <optional>

namespace tmsl {

// The property as an int (numbers truncated toward zero, whole-number texts, booleans 1 or 0);
// nothing when it is absent or null, not a whole number, not finite, or outside the int range.
std::optional<int> checkedIntProperty(const QJsonObject &properties, const QString &key);

// The same with a fallback for every case without a usable value.
int intPropertyOr(const QJsonObject &properties, const QString &key, int fallback);

} // namespace tmsl
