/*
 * Turns loosely typed values into numbers, truth values, lamp states and display text, and raw
 * Modbus registers into values. Reading as a real goes through toReal, and bindingFloat drops its
 * NaN and infinities before the boolean and lamp rules use the result. Whole numbers take separate
 * integer paths, because a double cannot hold 64-bit integers exactly. Display formatting either
 * hands over to bindingDecimals or splits the value into sign and magnitude and writes that in the
 * chosen base. No state is kept between calls, so the order of calls does not matter.
 */
#include "core/logic/value_format.h"

#include "core/encoder/command_encoder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QLocale>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace tmsl {

namespace {

// Beyond this a real no longer has a whole part that fits in 64 bits.
constexpr double kWholeLimit = 9.2e18;
// Fixed notation needs one character per digit; a stored count must not be able to ask for
// gigabytes of zeros.
constexpr qint64 kMaxDecimals = 64;

// Tests the stored type, not the content: a text such as "1.5" is not a real here.
bool isReal(const QVariant &value)
{
    const int type = value.typeId();
    return type == QMetaType::Double || type == QMetaType::Float;
}

bool isText(const QVariant &value)
{
    return value.typeId() == QMetaType::QString;
}

// An optional sign and ASCII digits, nothing else; nothing on overflow of 64 bits.
std::optional<qint64> parseDecimal(QStringView text)
{
    if (text.isEmpty())
        return std::nullopt;
    bool negative = false;
    qsizetype position = 0;
    if (text.front() == u'+' || text.front() == u'-') {
        negative = text.front() == u'-';
        position = 1;
    }
    // A sign with no digits after it is not a number.
    if (position == text.size())
        return std::nullopt;
    // Accumulate the magnitude as unsigned so the most negative value is reachable.
    quint64 magnitude = 0;
    const quint64 largest = quint64(std::numeric_limits<qint64>::max());
    // The negative range reaches one further than the positive one, so the limit depends on the
    // sign.
    const quint64 limit = negative ? largest + 1 : largest;
    for (; position < text.size(); ++position) {
        const char16_t c = text.at(position).unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const quint64 digit = c - u'0';
        // Tested before multiplying, so the magnitude cannot wrap. For a positive text that has
        // reached 922337203685477580, a final 7 still passes, while an 8 lowers the right side to
        // 922337203685477579 and is refused.
        if (magnitude > (limit - digit) / 10)
            return std::nullopt;
        magnitude = magnitude * 10 + digit;
    }
    // The magnitude 2^63 has no positive qint64 counterpart to negate, so it maps straight to the
    // minimum.
    if (negative)
        return magnitude == quint64(1) << 63 ? std::numeric_limits<qint64>::min() : -qint64(magnitude);
    return qint64(magnitude);
}

bool equalsFolded(QStringView text, QStringView word)
{
    return text.compare(word, Qt::CaseInsensitive) == 0;
}

// Sign and magnitude of a whole number, so that unsigned values above 2^63 survive.
struct WholeNumber {
    bool negative = false;
    quint64 magnitude = 0;
};

std::optional<WholeNumber> wholeNumberOf(const QVariant &value)
{
    switch (value.typeId()) {
    // Handled apart from the other integers, because reading it as signed would lose values from
    // 2^63 up.
    case QMetaType::ULongLong:
        return WholeNumber{false, value.toULongLong()};
    case QMetaType::Bool:
        return WholeNumber{false, value.toBool() ? 1u : 0u};
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt: {
        const qint64 number = value.toLongLong();
        // Subtracting in unsigned arithmetic gives the magnitude even for the smallest qint64,
        // whose plain negation would overflow: -10 becomes 10 with the negative flag set.
        return number < 0 ? WholeNumber{true, 0 - quint64(number)} : WholeNumber{false, quint64(number)};
    }
    default:
        break;
    }
    // Reals and numeric texts arrive here. The limit check has to come before the cast, since
    // converting a double outside the qint64 range is undefined. The fraction is cut, so -0.5
    // becomes a plain 0 without a sign.
    const auto real = toReal(value);
    if (!real || !std::isfinite(*real) || std::fabs(*real) >= kWholeLimit)
        return std::nullopt;
    const qint64 number = qint64(std::trunc(*real));
    return number < 0 ? WholeNumber{true, 0 - quint64(number)} : WholeNumber{false, quint64(number)};
}

// Pads on the left with zeros and never shortens a longer text. The width counts digits only, as
// the caller adds sign and prefix afterwards.
QString padded(const QString &text, qsizetype width)
{
    if (text.size() >= width)
        return text;
    return QString(width - text.size(), u'0') + text;
}

// Rounds to 15 significant digits, which removes the noise of the binary representation.
double roundedToFifteenDigits(double number)
{
    // Goes through text and back, so 0.30000000000000004 returns as 0.3. Fifteen digits with sign,
    // point and exponent fit well within the buffer, and both calls use the same C locale, so the
    // decimal sign is read back as written.
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.15g", number);
    return std::strtod(buffer, nullptr);
}

} // namespace

std::optional<double> toReal(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? 1.0 : 0.0;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble();
    case QMetaType::QString: {
        const QString text = value.toString().trimmed();
        // The special words are matched before the general conversion, and a sign on "nan" has no
        // effect.
        if (equalsFolded(text, u"nan") || equalsFolded(text, u"+nan") || equalsFolded(text, u"-nan"))
            return std::numeric_limits<double>::quiet_NaN();
        if (equalsFolded(text, u"inf") || equalsFolded(text, u"+inf") || equalsFolded(text, u"infinity"))
            return std::numeric_limits<double>::infinity();
        if (equalsFolded(text, u"-inf") || equalsFolded(text, u"-infinity"))
            return -std::numeric_limits<double>::infinity();
        bool ok = false;
        // A number too large for a double, such as "1e999", clears ok and so gives nothing instead
        // of infinity.
        const double number = text.toDouble(&ok);
        if (!ok)
            return std::nullopt;
        return number;
    }
    default:
        return std::nullopt;
    }
}

std::optional<double> bindingFloat(const QVariant &value)
{
    const auto number = toReal(value);
    if (!number || !std::isfinite(*number))
        return std::nullopt;
    return number;
}

std::optional<qint32> bindingInteger(const QVariant &value)
{
    std::optional<qint64> number;
    switch (value.typeId()) {
    case QMetaType::Bool:
        number = value.toBool() ? 1 : 0;
        break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
        number = value.toLongLong();
        break;
    case QMetaType::ULongLong: {
        // Read as signed, the values above 2^63 would wrap to small negative numbers.
        const quint64 unsignedNumber = value.toULongLong();
        if (unsignedNumber <= quint64(std::numeric_limits<qint64>::max()))
            number = qint64(unsignedNumber);
        break;
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        const double real = value.toDouble();
        // Keeps NaN, infinities and reals too large for 64 bits away from the cast below; number
        // then stays empty and the final check refuses it.
        if (std::isfinite(real) && std::fabs(real) < kWholeLimit)
            number = qint64(std::trunc(real));
        break;
    }
    case QMetaType::QString:
        // Stricter than the real case: the text "3.0" gives nothing although the double 3.0 gives
        // 3. The view points into a temporary string that lives only until the end of this
        // statement, so it must not be stored.
        number = parseDecimal(QStringView(value.toString()).trimmed());
        break;
    default:
        break;
    }
    // The range is checked while the number is still 64 bits wide, so 2147483648 is refused
    // instead of wrapping to a negative value.
    if (!number || *number < std::numeric_limits<qint32>::min() || *number > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return qint32(*number);
}

std::optional<bool> bindingBoolean(const QVariant &value)
{
    if (isText(value)) {
        const QString text = value.toString().trimmed().toCaseFolded();
        if (text == u"true" || text == u"on" || text == u"yes")
            return true;
        if (text == u"false" || text == u"off" || text == u"no")
            return false;
    }
    // Texts that are none of the six words also get here, so "0.0" reads as false and "2" as true,
    // while "nan" gives nothing.
    const auto number = bindingFloat(value);
    if (!number)
        return std::nullopt;
    return *number != 0.0;
}

std::optional<bool> bindingLed(const QVariant &value, const QString &onValue, const QString &offValue)
{
    const QString text = displayString(value).trimmed();
    // The on text is compared first and wins when both settings are the same.
    if (text == onValue)
        return true;
    if (text == offValue)
        return false;
    const auto number = bindingFloat(value);
    const auto onNumber = bindingFloat(QVariant(onValue));
    // With two numbers the comparison is final: for an on value of "1", the real 1.0 lights the
    // lamp and 2 does not, although bindingBoolean would call 2 true.
    if (number && onNumber)
        return *number == *onNumber;
    return bindingBoolean(value);
}

QVariant bindingDecimals(const QVariant &value, const QString &decimals)
{
    // A bool takes this branch whatever the setting is, so it stays a bool instead of becoming
    // "1.00".
    if (decimals.isEmpty() || decimals == kAutomaticDecimals || value.typeId() == QMetaType::Bool) {
        if (isReal(value)) {
            const double number = value.toDouble();
            if (std::isfinite(number))
                return roundedToFifteenDigits(number);
        }
        return value;
    }
    const auto count = parseDecimal(decimals);
    if (!count || *count < 0 || *count > kMaxDecimals)
        return value;
    const int digits = int(*count);
    if (digits <= 6) {
        // Builds the text from the integer itself, because a double would lose digits above 2^53:
        // 9007199254740993 with two decimals becomes "9007199254740993.00". The 32-bit types fit a
        // double exactly and use the general path below.
        if (value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::ULongLong) {
            QString text = value.typeId() == QMetaType::LongLong ? QString::number(value.toLongLong())
                                                                 : QString::number(value.toULongLong());
            if (digits > 0)
                text += u'.' + QString(digits, u'0');
            return text;
        }
    }
    // Numeric texts are formatted too: "3.14159" with two decimals becomes "3.14".
    const auto number = toReal(value);
    if (!number || !std::isfinite(*number))
        return value;
    return QString::number(*number, 'f', digits);
}

QVariant formatDisplayValue(const QVariant &value, const QString &displayFormat, const QString &decimals)
{
    // Only the automatic format looks at decimals; the number bases ignore it.
    if (displayFormat == DisplayFormat::Automatic)
        return bindingDecimals(value, decimals);
    int base = 0;
    QString prefix;
    qsizetype width = 0;
    if (displayFormat == DisplayFormat::Decimal) {
        base = 10;
    } else if (displayFormat == DisplayFormat::Hex) {
        base = 16;
        prefix = QStringLiteral("0x");
        width = 2;
    } else if (displayFormat == DisplayFormat::Binary) {
        base = 2;
        prefix = QStringLiteral("0b");
        width = 8;
    } else {
        return value;
    }
    const auto whole = wholeNumberOf(value);
    if (!whole)
        return value;
    // Upper case is applied before the prefix is joined, which keeps the "x" and "b" small.
    // Negative values show a sign and their magnitude, not two's complement: -10 goes from "A"
    // over "0A" to "-0x0A".
    const QString digits = padded(QString::number(whole->magnitude, base).toUpper(), width);
    return QString((whole->negative ? QStringLiteral("-") : QString()) + prefix + digits);
}

QVariant decodeModbusRegisters(QList<quint16> registers, QStringView dataType, QStringView registerOrder,
                               double scale, double offset)
{
    const int count = CommandEncoder::registerCount(dataType);
    if (count == 0 || registers.size() != count)
        return {};
    const auto bits = CommandEncoder::modbusRegisterBits(registers, registerOrder);
    if (!bits)
        return {};
    const quint64 raw = *bits;

    QVariant rawValue;
    // Kept beside rawValue for the scaling step; where long double is wider than double, large
    // 64-bit integers lose less before the final rounding.
    long double rawNumber = 0;
    if (dataType == u"uint16" || dataType == u"uint32") {
        rawValue = qint64(raw);
        rawNumber = raw;
    } else if (dataType == u"int16") {
        // Cutting to 16 bits and then reading them as signed extends the sign: 0xFFFE becomes -2.
        const qint64 number = qint16(quint16(raw));
        rawValue = number;
        rawNumber = number;
    } else if (dataType == u"int32") {
        const qint64 number = qint32(quint32(raw));
        rawValue = number;
        rawNumber = number;
    } else if (dataType == u"int64") {
        const qint64 number = qint64(raw);
        rawValue = number;
        rawNumber = number;
    } else if (dataType == u"uint64") {
        if (raw > quint64(std::numeric_limits<qint64>::max()))
            rawValue = raw;
        else
            rawValue = qint64(raw);
        rawNumber = raw;
    } else if (dataType == u"float32") {
        // The bits are reinterpreted, not converted: 0x3F800000 becomes 1.0.
        const double number = std::bit_cast<float>(quint32(raw));
        rawValue = number;
        rawNumber = number;
    } else if (dataType == u"float64") {
        const double number = std::bit_cast<double>(raw);
        rawValue = number;
        rawNumber = number;
    } else {
        return {};
    }
    // Neutral scaling returns early so that integers keep their type and all their digits.
    // Anything else yields a double: raw 215 with scale 0.1 and offset -5 gives 16.5.
    if (scale == 1.0 && offset == 0.0)
        return rawValue;
    return double(static_cast<long double>(scale) * rawNumber + static_cast<long double>(offset));
}

namespace ModbusPoll {

std::optional<qint32> parameterPeriod(const QVariant &value)
{
    double number = 0;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
        number = double(value.toLongLong());
        break;
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        number = double(value.toULongLong());
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        number = value.toDouble();
        break;
    default:
        return std::nullopt;
    }
    // A fraction is refused, not cut, so 250.5 gives nothing while 250.0 gives 250. Zero is
    // accepted.
    if (!std::isfinite(number) || number < 0 || number > 60000 || number != std::floor(number))
        return std::nullopt;
    return qint32(number);
}

} // namespace ModbusPoll

} // namespace tmsl
