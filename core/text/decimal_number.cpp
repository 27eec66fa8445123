#include "core/text/decimal_number.h"

#include <QtGlobal>

#include <algorithm>
#include <charconv>
#include <limits>

namespace tmsl {

namespace {

// Magnitude of a decimal number text as a power of ten; only told apart by sign when the
// conversion is out of range, so saturating is enough.
qint64 decimalMagnitude(const char *p, const char *end)
{
    constexpr qint64 kSaturation = qint64(1) << 40;
    while (p != end && *p == '0')
        ++p;
    qint64 magnitude = 0;
    if (p != end && *p >= '1' && *p <= '9') {
        qint64 integerDigits = 0;
        while (p != end && *p >= '0' && *p <= '9') {
            integerDigits = std::min(integerDigits + 1, kSaturation);
            ++p;
        }
        magnitude = integerDigits - 1;
        if (p != end && *p == '.')
            ++p;
        while (p != end && *p >= '0' && *p <= '9')
            ++p;
    } else {
        if (p != end && *p == '.')
            ++p;
        qint64 zeros = 0;
        while (p != end && *p == '0') {
            zeros = std::min(zeros + 1, kSaturation);
            ++p;
        }
        magnitude = -(zeros + 1);
        while (p != end && *p >= '0' && *p <= '9')
            ++p;
    }
    if (p != end && (*p == 'e' || *p == 'E')) {
        ++p;
        bool negative = false;
        if (p != end && (*p == '+' || *p == '-'))
            negative = *p++ == '-';
        qint64 exponent = 0;
        while (p != end && *p >= '0' && *p <= '9')
            exponent = std::min(exponent * 10 + (*p++ - '0'), kSaturation);
        magnitude += negative ? -exponent : exponent;
    }
    return magnitude;
}

} // namespace

double decimalToDouble(QByteArrayView text)
{
    const char *begin = text.data();
    const char *end = begin + text.size();
    bool negative = false;
    if (begin != end && (*begin == '+' || *begin == '-'))
        negative = *begin++ == '-';
    double magnitude = 0.0;
    // from_chars is locale-independent, unlike strtod once an application has set its locale.
    const auto result = std::from_chars(begin, end, magnitude, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        // No value comes with it: the exponent tells overflow from underflow.
        magnitude = decimalMagnitude(begin, end) > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (result.ec != std::errc()) {
        magnitude = 0.0;
    }
    return negative ? -magnitude : magnitude;
}

} // namespace tmsl
