/*
 * Reads a property as a 64-bit number first and narrows it to int only after a range check; the
 * fallback variant replaces an empty result.
 */
#include "designer/properties/json_number.h"

#include "core/encoder/command_encoder.h"

#include <limits>

namespace tmsl {

std::optional<int> checkedIntProperty(const QJsonObject &properties, const QString &key)
{
    // integerProp already refuses non-finite numbers and those beyond 64 bits.
    const std::optional<qint64> wide = CommandEncoder::integerProp(properties, key, std::nullopt);
    // With a 32-bit int, 2147483648 passes the wide read but gives nothing here.
    if (!wide || *wide < std::numeric_limits<int>::min() || *wide > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(*wide);
}

int intPropertyOr(const QJsonObject &properties, const QString &key, int fallback)
{
    return checkedIntProperty(properties, key).value_or(fallback);
}

} // namespace tmsl
