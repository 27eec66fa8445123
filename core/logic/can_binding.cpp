/*
 * Turns a binding's JSON description into a CAN identifier, payload prefix and bit field, and
 * applies the parsed form to received frames. The templates prefixOf, bitFieldOf and signalOf hold
 * the reading rules once, and the public overloads for QJsonObject and JsonMembers only forward to
 * them. Reading stops at the first problem, which goes to the error pointer. On the receiving
 * side, extractCanSignal checks the kind of frame, the identifier and the prefix before it
 * decodes.
 */
#include "core/logic/can_binding.h"

#include "core/logic/binding.h"
#include "core/text/error_text.h"
#include "core/text/hex_text.h"
#include "core/text/json_number.h"
#include "core/text/quoted_input.h"
#include "core/text/translation.h"
#include "core/text/vocabulary.h"

#include <QJsonValue>

namespace tmsl {

namespace {

// A CAN prefix holds at most this many bytes, written as two hex digits each.
constexpr qsizetype kMaxPrefixDigits = 32;
// The three J1939 priority bits sit above these.
constexpr quint32 kBelowPriority = 0x03FFFFFF;

CanSignalDef::ValueType valueTypeOf(const QJsonValue &value)
{
    const QString text = value.toString();
    if (text == u"float")
        return CanSignalDef::ValueType::Float;
    if (text == u"double")
        return CanSignalDef::ValueType::Double;
    if (text == u"ASCII")
        return CanSignalDef::ValueType::Ascii;
    // Missing or unknown text is read as an integer type and raises no error.
    return CanSignalDef::ValueType::Integer;
}

// "<id> <start>|<length>", trimmed. Written piece by piece, as arg() would write it: arg() takes
// the lowest marker left, so an identifier with a marker of its own goes through arg() itself.
QString signalName(const QString &id, qint32 start, qint32 length)
{
    if (id.contains(QLatin1Char('%')))
        return QStringLiteral("%1 %2|%3").arg(id).arg(start).arg(length).trimmed();
    QString name;
    // Room for the two separators and two qint32 numbers of up to 11 characters each.
    name.reserve(id.size() + 24);
    name += id;
    name += QLatin1Char(' ');
    name += QString::number(start);
    name += QLatin1Char('|');
    name += QString::number(length);
    // With an empty identifier this removes the leading space, leaving for example "8|16".
    return std::move(name).trimmed();
}

// A transport's own wire frame, as opposed to the message it reassembled.
bool isTransportWireFrame(const CanFrame &frame)
{
    return frame.isoTp && frame.transportFrames == 0;
}

} // namespace

namespace {

// The readers below for a QJsonObject and for its members read out once.
template <class Binding>
std::optional<QByteArray> prefixOf(const Binding &binding, QString *error)
{
    const QJsonValue value = binding.value(QLatin1String("canPrefix"));
    // Only an absent member means "no prefix"; a JSON null is not undefined and ends in the error
    // below.
    if (value.isUndefined())
        return QByteArray();
    if (value.isString()) {
        const QString text = value.toString();
        qsizetype digits = 0;
        for (const QChar c : text) {
            if (!c.isSpace())
                ++digits;
        }
        // Spaces are not counted: "62 F1 90" has 6 digits, hence 3 bytes. Text that parseHex
        // rejects falls through to the same error as a wrong count.
        if (digits <= kMaxPrefixDigits && digits % 2 == 0) {
            if (auto bytes = parseHex(text))
                return bytes;
        }
    }
    setError(error, translated("报文前缀须为有效的 HEX 字节（最多 16 字节），如 62 F1 90"));
    return std::nullopt;
}

template <class Binding>
std::optional<CanSignalDef> bitFieldOf(const Binding &binding, QString *error)
{
    // The prefix is only checked here, as CanSignalDef does not receive it; callers that need the
    // bytes ask canBindingPrefix.
    if (!prefixOf(binding, error))
        return std::nullopt;
    CanSignalDef signal;
    const qint32 start = wholeNumberOr<qint32>(binding.value(QLatin1String("canStartBit")), 0);
    const qint32 length = wholeNumberOr<qint32>(binding.value(QLatin1String("canBitLength")), 0);
    signal.valueType = valueTypeOf(binding.value(QLatin1String("canValueType")));
    // The name is built from the start bit as entered, before the Motorola LSB conversion below
    // changes startBit.
    signal.name = signalName(binding.value(QLatin1String("canId")).toString(), start, length);
    signal.startBit = start;
    signal.length = length;

    const QJsonValue orderValue = binding.value(QLatin1String("canByteOrder"));
    // A byte order that is not text counts as Intel, while an unknown text is an error.
    const QString order = orderValue.isString() ? orderValue.toString() : QString(CanByteOrder::Intel);
    if (order == CanByteOrder::MotorolaLsb) {
        // The definition stores the most significant bit as the start for both Motorola orders, so
        // the LSB form is converted here and the MSB form is taken as it is.
        const auto msb = motorolaMsbStart(start, length);
        if (!msb) {
            setError(error, translated("按 Motorola LSB，起始位 %1、长度 %2 的信号会超出报文开头（第 0 字节之前）")
                                .arg(start)
                                .arg(length));
            return std::nullopt;
        }
        signal.startBit = *msb;
        signal.motorola = true;
    } else if (order == CanByteOrder::MotorolaMsb) {
        signal.motorola = true;
    } else if (order != CanByteOrder::Intel) {
        setError(error, translated("未知的字节序: %1").arg(quotedInput(order)));
        return std::nullopt;
    }

    // "canSigned" is consulted for integers only; for the other types isSigned keeps its initial
    // value.
    if (signal.valueType == CanSignalDef::ValueType::Integer)
        signal.isSigned = binding.value(QLatin1String("canSigned")).toBool(false);
    const QJsonValue factor = binding.value(QLatin1String("canFactor"));
    const QJsonValue offset = binding.value(QLatin1String("canOffset"));
    // Without numeric entries the factor 1 and offset 0 leave the value unscaled.
    signal.factor = factor.isDouble() ? factor.toDouble() : 1.0;
    signal.offset = offset.isDouble() ? offset.toDouble() : 0.0;
    // Must come last, since it judges the converted start bit together with type, length and
    // scaling.
    if (!signal.validate(error))
        return std::nullopt;
    return signal;
}

template <class Binding>
std::optional<std::pair<CanId, CanSignalDef>> signalOf(const Binding &binding, QString *error)
{
    const auto id = Can::parseId(binding.value(QLatin1String("canId")).toString(), error);
    if (!id)
        return std::nullopt;
    auto signal = bitFieldOf(binding, error);
    if (!signal)
        return std::nullopt;
    return std::pair{*id, std::move(*signal)};
}

} // namespace

std::optional<QByteArray> canBindingPrefix(const QJsonObject &binding, QString *error)
{
    return prefixOf(binding, error);
}

std::optional<QByteArray> canBindingPrefix(const JsonMembers &binding, QString *error)
{
    return prefixOf(binding, error);
}

std::optional<CanSignalDef> canBitField(const QJsonObject &binding, QString *error)
{
    return bitFieldOf(binding, error);
}

std::optional<CanSignalDef> canBitField(const JsonMembers &binding, QString *error)
{
    return bitFieldOf(binding, error);
}

std::optional<std::pair<CanId, CanSignalDef>> canSignalOf(const QJsonObject &binding, QString *error)
{
    return signalOf(binding, error);
}

std::optional<std::pair<CanId, CanSignalDef>> canSignalOf(const JsonMembers &binding, QString *error)
{
    return signalOf(binding, error);
}

QString canSignalProblem(const QJsonObject &binding)
{
    QString error;
    // The result is dropped on purpose: the error text stays empty on success, and that is what
    // callers test.
    canSignalOf(binding, &error);
    return error;
}

bool BindingEntry::matchesCanId(const CanFrame &frame) const
{
    // The same number in standard and extended format names two different identifiers.
    if (frame.extended != canId.extended)
        return false;
    if (frame.id == canId.value)
        return true;
    // From here on only reassembled extended messages remain; a frame that is not one needs the
    // exact identifier.
    if (!frame.extended || isTransportWireFrame(frame) || frame.transportFrames == 0)
        return false;
    // Ignores the priority, so a message with 0x0CFEF100 matches a binding for 0x18FEF100: both
    // leave 0x00FEF100.
    return (frame.id & kBelowPriority) == (canId.value & kBelowPriority);
}

QVariant BindingEntry::extractFromCan(const CanFrame &frame) const
{
    if (parseMode != ParseMode::CanSignal)
        return {};
    return extractCanSignal(frame);
}

// Does not look at parseMode; extractFromCan makes that check before calling it.
QVariant BindingEntry::extractCanSignal(const CanFrame &frame) const
{
    // Remote frames carry no payload, and a transport's wire frame holds just a piece of a
    // message, so the value is taken from the reassembled one.
    if (frame.remote || frame.error || isTransportWireFrame(frame))
        return {};
    if (!matchesCanId(frame))
        return {};
    if (!canPrefix.isEmpty() && !frame.data.startsWith(canPrefix))
        return {};
    // The payload is passed whole, so bit positions count from its first byte, prefix included.
    return canSignal.decode(frame.data);
}

} // namespace tmsl
