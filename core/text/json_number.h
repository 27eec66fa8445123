#pragma once

#include <QJsonValue>

#include <cmath>
#include <limits>
#include <optional>

namespace tmsl {

// Whole numbers read from files: a number that is finite, integral and within the range of T.
// Anything else (text, fraction, 1e300, NaN) gives no value, never a wrapped or clamped one.
template <typename T = int>
std::optional<T> wholeNumber(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (!std::isfinite(number) || number != std::floor(number))
        return std::nullopt;
    if (number < double(std::numeric_limits<T>::min()) || number > double(std::numeric_limits<T>::max()))
        return std::nullopt;
    return T(number);
}

// wholeNumber with a default for everything it refuses.
template <typename T = int>
T wholeNumberOr(const QJsonValue &value, T fallback)
{
    return wholeNumber<T>(value).value_or(fallback);
}

// A flag as properties store it: a boolean, or a number other than 0; anything else is false.
inline bool propertyFlag(const QJsonValue &value)
{
    if (value.isBool())
        return value.toBool();
    if (value.isDouble())
        return value.toDouble() != 0;
    return false;
}

} // namespace tmsl
