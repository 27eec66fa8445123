/*
 * Plays a Modbus slave on top of a register store. A received frame is checked for its address,
 * reduced to its PDU and executed against the store; the result is wrapped into a reply frame of
 * the same framing, along with log lines and change messages. The ModbusSlave object adds
 * settings, counters and signals, but sends nothing: request returns the answer, and replied is to
 * be called once the reply is written. Local writes go through the same store and announce their
 * changes with the same signal.
 */
#include "comm/modbus/modbus_slave.h"

#include "core/text/hex_text.h"
#include "core/text/json_number.h"
#include "core/text/translation.h"

#include <QMetaMethod>
#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tmsl {

namespace {

// Quantity limits of the Modbus application protocol: they keep every reply PDU within 253 bytes.
constexpr int kSlaveMaxReadBits = 2000;
// 125 registers make a reply PDU of 252 bytes: function, byte count and 250 data bytes.
constexpr int kSlaveMaxReadWords = 125;
// 1968 coils pack into 246 bytes, so the request PDU, with its 6 leading bytes, is 252 long.
constexpr int kSlaveMaxWriteBits = 1968;
constexpr int kSlaveMaxWriteWords = 123;

// Ties a function code to its untranslated name and to the store area it works on.
struct SlaveFunction {
    int code;
    const char *name;
    // UTF-16, so that the store is asked without a text made per request.
    const char16_t *area;
};

// The macro only marks the names for translation; functionName translates them on use. A new row
// also needs a case in executePdu, whose default branch would otherwise run it as function 16.
constexpr SlaveFunction kSlaveFunctions[] = {
    {1, QT_TRANSLATE_NOOP("tmsl", "读线圈"), u"co"},         {2, QT_TRANSLATE_NOOP("tmsl", "读离散输入"), u"di"},
    {3, QT_TRANSLATE_NOOP("tmsl", "读保持寄存器"), u"hr"},   {4, QT_TRANSLATE_NOOP("tmsl", "读输入寄存器"), u"ir"},
    {5, QT_TRANSLATE_NOOP("tmsl", "写单线圈"), u"co"},       {6, QT_TRANSLATE_NOOP("tmsl", "写单寄存器"), u"hr"},
    {15, QT_TRANSLATE_NOOP("tmsl", "写多个线圈"), u"co"},    {16, QT_TRANSLATE_NOOP("tmsl", "写多个寄存器"), u"hr"},
};

// Null for a code outside the table, which executePdu turns into exception 1.
const SlaveFunction *slaveFunction(int code)
{
    for (const SlaveFunction &function : kSlaveFunctions) {
        if (function.code == code)
            return &function;
    }
    return nullptr;
}

QString functionName(int code)
{
    const SlaveFunction *function = slaveFunction(code);
    return function ? translated(function->name) : QString();
}

// Covers the three codes that executePdu raises; any other code gives an empty text.
QString exceptionText(int code)
{
    switch (code) {
    case 1:
        return translated("非法功能码");
    case 2:
        return translated("非法数据地址");
    case 3:
        return translated("非法数据值");
    default:
        return {};
    }
}

// Reads a big-endian word: the bytes 01 2C give 300. Both bytes must lie within the view.
int slaveWordAt(QByteArrayView bytes, qsizetype pos)
{
    return (quint8(bytes.at(pos)) << 8) | quint8(bytes.at(pos + 1));
}

QString twoHexDigits(int code)
{
    return QStringLiteral("%1").arg(code, 2, 16, QLatin1Char('0')).toUpper();
}

// Runs before the PDU is validated, so it must cope with any length: an unknown function shows its
// code only, and a PDU under 5 bytes its name only.
QString describe(QByteArrayView pdu)
{
    const int code = pdu.isEmpty() ? 0 : quint8(pdu.at(0));
    const QString name = functionName(code);
    if (name.isEmpty())
        return translated("功能码 %1").arg(twoHexDigits(code));
    if (pdu.size() < 5)
        return name;
    const int address = slaveWordAt(pdu, 1);
    const int value = slaveWordAt(pdu, 3);
    // A coil value is shown in hex because its two legal values, FF00 and 0000, are bit patterns
    // rather than numbers.
    if (code == 5) {
        return name + QLatin1Char(' ')
               + translated("地址 %1 值 %2").arg(address).arg(QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0')).toUpper());
    }
    // Both numbers in one pass: a chained arg scans and copies the text twice.
    if (code == 6)
        return name + QLatin1Char(' ') + translated("地址 %1 值 %2").arg(QString::number(address), QString::number(value));
    return name + QLatin1Char(' ') + translated("地址 %1 数量 %2").arg(QString::number(address), QString::number(value));
}

// The outcome of executing one PDU.
struct Handled {
    // 0 means the PDU was executed; otherwise response and written stay empty.
    int exceptionCode = 0;
    // The response PDU behind the room for the frame's head (see responseRoom).
    QByteArray response;
    // One of the function table's codes.
    QStringView area;
    // The addresses the PDU wrote, empty for reads and exceptions; request handling builds a
    // change message only when there are some.
    QList<int> written;
};

Handled slaveException(int code)
{
    Handled handled;
    handled.exceptionCode = code;
    return handled;
}

QList<int> slaveAddressRun(int start, int count)
{
    QList<int> addresses;
    addresses.reserve(count);
    for (int i = 0; i < count; ++i)
        addresses.append(start + i);
    return addresses;
}

// A response of size bytes behind lead bytes for the frame's head, with room for a CRC after it,
// so that the reply frame is written around the response rather than copied from it. Neither part
// is filled in.
QByteArray responseRoom(qsizetype lead, qsizetype size)
{
    // The two spare bytes let the RTU CRC be appended without a new allocation.
    QByteArray bytes;
    bytes.reserve(lead + size + 2);
    bytes.resize(lead + size);
    return bytes;
}

// For replies that repeat the request, in whole or in its first 5 bytes.
QByteArray responseCopy(qsizetype lead, QByteArrayView pdu)
{
    QByteArray bytes = responseRoom(lead, pdu.size());
    std::copy(pdu.cbegin(), pdu.cend(), bytes.begin() + lead);
    return bytes;
}

// lead: the bytes of the frame's head the response leaves room for.
Handled executePdu(ModbusSlaveStore &store, QByteArrayView pdu, qsizetype lead)
{
    // The PDU must not be empty; answerRequest has ruled that out by the frame size.
    const int code = quint8(pdu.at(0));
    const SlaveFunction *function = slaveFunction(code);
    if (!function)
        return slaveException(1);
    // Functions 1 to 6 carry exactly 5 bytes: code and two words. The others add a byte count and
    // that many data bytes, so the size must exceed 5 before byte 5 may be read. These checks make
    // every later read by position stay within the PDU.
    if (code <= 6) {
        if (pdu.size() != 5)
            return slaveException(3);
    } else if (pdu.size() <= 5 || pdu.size() != 6 + quint8(pdu.at(5))) {
        return slaveException(3);
    }
    const QStringView area(function->area);
    const int start = slaveWordAt(pdu, 1);
    // The second word is a quantity for reads and multiple writes, but the value itself for
    // functions 5 and 6.
    const int quantity = slaveWordAt(pdu, 3);
    Handled handled;
    switch (code) {
    case 1:
    case 2: {
        // The quantity is judged before the address, so a request wrong in both gets exception 3,
        // not 2.
        if (quantity < 1 || quantity > kSlaveMaxReadBits)
            return slaveException(3);
        if (!store.contains(area, start, quantity))
            return slaveException(2);
        // Rounds up to whole bytes: 10 bits need 2.
        const int byteCount = (quantity + 7) / 8;
        handled.response = responseRoom(lead, 2 + byteCount);
        char *out = handled.response.data() + lead;
        *out++ = char(code);
        *out++ = char(byteCount);
        // The room comes unfilled and the loop below only sets bits, so the zeros, including the
        // padding of the last byte, must be written first.
        std::fill(out, out + byteCount, '\0');
        const QList<quint16> words = store.values(area, start, quantity);
        // The first address goes to the lowest bit of the first byte; the bit with i = 9 lands in
        // byte 1 as bit 1.
        for (int i = 0; i < quantity; ++i) {
            if (words.at(i) != 0)
                out[i / 8] = char(quint8(out[i / 8]) | (1 << (i % 8)));
        }
        return handled;
    }
    case 3:
    case 4: {
        if (quantity < 1 || quantity > kSlaveMaxReadWords)
            return slaveException(3);
        if (!store.contains(area, start, quantity))
            return slaveException(2);
        // Function, byte count and two bytes a register: 3 registers give 8 bytes.
        handled.response = responseRoom(lead, 2 + 2 * quantity);
        char *out = handled.response.data() + lead;
        *out++ = char(code);
        *out++ = char(2 * quantity);
        // Registers go out high byte first.
        for (const quint16 word : store.values(area, start, quantity)) {
            *out++ = char(word >> 8);
            *out++ = char(word & 0xFF);
        }
        return handled;
    }
    case 5:
        // Only these two patterns are legal for a coil; the store receives them as 0 and 1.
        if (quantity != 0x0000 && quantity != 0xFF00)
            return slaveException(3);
        if (!store.contains(area, start, 1))
            return slaveException(2);
        store.write(area, start, {quint16(quantity == 0xFF00 ? 1 : 0)});
        // A single write is confirmed by repeating its request PDU unchanged.
        handled.response = responseCopy(lead, pdu);
        handled.area = area;
        handled.written = {start};
        return handled;
    // Any 16-bit value is legal here, so only the address can be refused.
    case 6:
        if (!store.contains(area, start, 1))
            return slaveException(2);
        store.write(area, start, {quint16(quantity)});
        handled.response = responseCopy(lead, pdu);
        handled.area = area;
        handled.written = {start};
        return handled;
    case 15: {
        const int byteCount = quint8(pdu.at(5));
        // The byte count was already matched with the PDU size; here it must also fit the
        // quantity, so that the unpacking loop finds each of its bits. 10 coils require a count of
        // 2.
        if (quantity < 1 || quantity > kSlaveMaxWriteBits || byteCount != (quantity + 7) / 8)
            return slaveException(3);
        // The whole range is checked before anything is written, so a refused request changes
        // nothing.
        if (!store.contains(area, start, quantity))
            return slaveException(2);
        QList<quint16> coils;
        coils.reserve(quantity);
        // Data starts at PDU byte 6, lowest bit first: coil 9 of the run is bit 1 of byte 7.
        for (int i = 0; i < quantity; ++i)
            coils.append(quint16((quint8(pdu.at(6 + i / 8)) >> (i % 8)) & 1));
        store.write(area, start, coils);
        break;
    }
    default: { // 16
        const int byteCount = quint8(pdu.at(5));
        // Two bytes a register: a quantity of 3 requires a byte count of 6.
        if (quantity < 1 || quantity > kSlaveMaxWriteWords || byteCount != 2 * quantity)
            return slaveException(3);
        if (!store.contains(area, start, quantity))
            return slaveException(2);
        QList<quint16> words;
        words.reserve(quantity);
        for (int i = 0; i < quantity; ++i)
            words.append(quint16(slaveWordAt(pdu, 6 + 2 * i)));
        store.write(area, start, words);
        break;
    }
    }
    // Functions 15 and 16 meet here. Their confirmation is the first 5 bytes of the request:
    // function, start and quantity, without the data.
    handled.response = responseCopy(lead, pdu.first(5));
    handled.area = area;
    handled.written = slaveAddressRun(start, quantity);
    return handled;
}

QString exceptionLine(int code)
{
    return translated("异常 %1 %2").arg(twoHexDigits(code), exceptionText(code));
}

// The line reported once a reply is written; exceptionCode 0 for a normal reply.
QString sentLine(const QString &linePattern, const QByteArray &reply, int exceptionCode)
{
    const QString summary = exceptionCode != 0 ? exceptionLine(exceptionCode) : translated("正常");
    // The three texts are filled in by one arg call, so a percent sign within one of them is not
    // taken for a placeholder.
    return linePattern.arg(translated("发"), toHexString(reply), summary);
}

// Whether an answer gets its log lines and sent line written.
enum class AnswerLines : qint32 { Written = 0, Skipped = 1 };

// Leaves handled false for a frame that is too short or addressed to another slave. A handled
// request can still end with an empty reply: a broadcast, or an exception while exceptions are
// switched off.
ModbusSlaveAnswer answerRequest(ModbusSlaveStore &store, ModbusFraming framing, int slave, bool exceptions,
                                const QByteArray &frame, AnswerLines lines)
{
    ModbusSlaveAnswer answer;
    // A view: the request is only read.
    QByteArrayView pdu;
    bool broadcast = false;
    if (framing == ModbusFraming::Rtu) {
        // Address and CRC take 3 bytes, so anything longer leaves at least the function code in
        // the PDU.
        if (frame.size() <= 3)
            return answer;
        const int address = quint8(frame.at(0));
        if (address != 0 && address != slave)
            return answer;
        broadcast = address == 0;
        // The CRC is only cut off here, so the frame has to arrive already checked. An 8-byte
        // request leaves a PDU of 5 bytes.
        pdu = QByteArrayView(frame).sliced(1, frame.size() - 3);
    } else {
        if (frame.size() <= 7)
            return answer;
        const int unit = quint8(frame.at(6));
        // Units 0 and 255 are accepted beside the slave's own number. Unlike address 0 in RTU,
        // unit 0 is no broadcast and gets a reply.
        if (unit != 0 && unit != 255 && unit != slave)
            return answer;
        pdu = QByteArrayView(frame).sliced(7);
    }
    answer.handled = true;

    // The hex text of a long reply and the translated parts cost more than answering the request:
    // a caller that has nobody to show them to is spared them.
    const bool withLines = lines == AnswerLines::Written;
    // One lookup of the line pattern serves both lines of the request.
    const QString linePattern = withLines ? translated("%1 %2 · %3") : QString();
    const QString received =
        withLines ? linePattern.arg(translated("收"), toHexString(frame), describe(pdu)) : QString();
    const auto broadcastSuffix = [] { return translated(" · %1 · %2").arg(translated("广播"), translated("不应答")); };
    const QString info = QStringLiteral("info");
    const QString warn = QStringLiteral("warn");
    const int code = quint8(pdu.at(0));
    // A broadcast read has no effect and no reply, so it ends before reaching the store.
    if (broadcast && code >= 1 && code <= 4) {
        if (withLines)
            answer.log.append({received + broadcastSuffix(), info});
        return answer;
    }

    // The head of a reply frame: the RTU address, or the TCP MBAP header.
    const qsizetype lead = framing == ModbusFraming::Rtu ? 1 : 7;
    Handled handled = executePdu(store, pdu, lead);
    // Built after the store was written, and before the broadcast exits below, since a broadcast
    // write changes registers as well.
    if (!handled.written.isEmpty())
        answer.changes.append(store.changeMessage(slave, handled.area, handled.written));

    QByteArray reply;
    if (handled.exceptionCode != 0) {
        // Set even when no reply follows, so refused broadcasts and suppressed exceptions are
        // counted too.
        answer.exception = true;
        if (broadcast) {
            if (withLines) {
                const QString refused = exceptionLine(handled.exceptionCode);
                answer.log.append({received + QStringLiteral(" · ") + refused + broadcastSuffix(), warn});
            }
            return answer;
        }
        // The request stays unanswered and the master sees a time-out; only the log line tells
        // why.
        if (!exceptions) {
            if (withLines) {
                answer.log.append({QStringLiteral("%1 · %2 · %3").arg(received, exceptionLine(handled.exceptionCode),
                                                                      translated("不应答")),
                                   warn});
            }
            return answer;
        }
        reply = responseRoom(lead, 2);
        // An exception reply returns the function with its top bit set: 3 becomes 0x83, followed
        // by the exception code.
        reply[lead] = char(code | 0x80);
        reply[lead + 1] = char(handled.exceptionCode);
    } else {
        if (broadcast) {
            if (withLines)
                answer.log.append({received + broadcastSuffix(), info});
            return answer;
        }
        // The response already has room for the head in front, so the steps below fill that room
        // instead of shifting the PDU.
        reply = std::move(handled.response);
    }

    if (framing == ModbusFraming::Rtu) {
        // The address must be in place before the next line, because the CRC covers it.
        reply[0] = frame.at(0);
        reply.append(modbusCrc(reply));
    } else {
        // The MBAP length counts the unit and the PDU.
        const int length = int(reply.size()) - 6;
        // Returns the transaction and protocol ids so that the master can pair the reply. Reading
        // one register gives 11 reply bytes, hence a length of 5. The unit is echoed as received,
        // so a request to 255 is answered as 255.
        std::copy(frame.cbegin(), frame.cbegin() + 4, reply.begin());
        reply[4] = char(length >> 8);
        reply[5] = char(length & 0xFF);
        reply[6] = frame.at(6);
    }
    answer.reply = std::move(reply);
    if (withLines) {
        answer.log.append({received, info});
        answer.sentText = sentLine(linePattern, answer.reply, handled.exceptionCode);
    }
    // Set even when the lines are skipped, because replied may still have to write the sent line
    // with this level.
    answer.sentLevel = handled.exceptionCode != 0 ? warn : QStringLiteral("ok");
    return answer;
}

// The code of an exception reply, which ends with it: RTU frames it as address, function, code
// and CRC (5 bytes), TCP as the MBAP header, function and code (9 bytes).
int replyExceptionCode(const QByteArray &reply)
{
    return quint8(reply.at(reply.size() == 5 ? 2 : reply.size() - 1));
}

// The signal is looked up once and kept, as it is needed for each request.
const QMetaMethod &loggedSignal()
{
    static const QMetaMethod method = QMetaMethod::fromSignal(&ModbusSlave::logged);
    return method;
}

} // namespace

// For callers without a ModbusSlave object: works on the given store, emits nothing and always
// fills in the log lines.
ModbusSlaveAnswer answerModbusRequest(ModbusSlaveStore &store, ModbusFraming framing, int slave, bool exceptions,
                                      const QByteArray &frame)
{
    return answerRequest(store, framing, slave, exceptions, frame, AnswerLines::Written);
}

// ---- ModbusSlave ----

namespace {

// A card value read as a whole number: fractions are cut, huge numbers saturate so that the
// clamping that follows still applies; anything not a finite number takes the fallback.
qint64 slaveSettingNumber(const QJsonValue &value, qint64 fallback)
{
    if (!value.isDouble() || !std::isfinite(value.toDouble()))
        return fallback;
    // The bound of 1e15 lies well within 64 bits, so the conversion to an integer is defined for
    // whatever number comes in.
    const double number = std::trunc(value.toDouble());
    return qint64(std::clamp(number, -1e15, 1e15));
}

// Rounds half away from zero and prints without exponent, as the register encoder reads it.
QString slaveWholeText(double value)
{
    return QString::number(std::round(value), 'f', 0);
}

} // namespace

ModbusSlave::Settings ModbusSlave::settingsFromProperties(const QJsonObject &props)
{
    Settings settings;
    // Out-of-range settings are moved to the nearest limit rather than refused: slave 0 becomes 1
    // and 300 becomes 247.
    settings.slave = int(std::clamp<qint64>(slaveSettingNumber(props.value(QStringLiteral("modbusSlave")), 1), 1, 247));
    settings.delayMs =
        int(std::clamp<qint64>(slaveSettingNumber(props.value(QStringLiteral("modbusDelay")), 0), 0, 5000));
    const QJsonValue exceptions = props.value(QStringLiteral("modbusExceptions"));
    // Exceptions stay on when the property is missing or is neither a boolean nor a number.
    settings.exceptions = exceptions.isBool() || exceptions.isDouble() ? propertyFlag(exceptions) : true;
    settings.mapFile = props.value(QStringLiteral("modbusMapFile")).toString().trimmed();
    return settings;
}

ModbusSlave::ModbusSlave(const Settings &settings, ModbusSlaveStore store, QObject *parent)
    : QObject(parent), m_settings(settings), m_store(std::move(store))
{
}

// Executes the request and emits its signals, but leaves sending to the caller. The store is
// already changed when the first signal goes out, so a listener sees the new values. The order is
// log lines, status, changes. Members are used between the signals, so a listener must not delete
// the slave directly.
ModbusSlaveAnswer ModbusSlave::request(ModbusFraming framing, const QByteArray &frame, const QString &endpoint,
                                       Lines lines)
{
    // The request's lines are the first signals it emits, so nobody can start listening before.
    const AnswerLines answerLines =
        lines == Lines::Always || isSignalConnected(loggedSignal()) ? AnswerLines::Written : AnswerLines::Skipped;
    ModbusSlaveAnswer answer =
        answerRequest(m_store, framing, m_settings.slave, m_settings.exceptions, frame, answerLines);
    // A frame meant for another slave leaves no trace: no line, no count and no signal.
    if (!answer.handled)
        return answer;
    for (const auto &[text, level] : std::as_const(answer.log))
        Q_EMIT logged(text, level, endpoint);
    if (answer.exception) {
        ++m_exceptionCount;
        Q_EMIT statusChanged();
    }
    for (const Message &change : std::as_const(answer.changes))
        Q_EMIT changed(change);
    return answer;
}

// Kept apart from request so that the count and the sent line stand for replies written, not
// merely prepared. Exception replies count as replies too.
void ModbusSlave::replied(const ModbusSlaveAnswer &answer, const QString &endpoint)
{
    ++m_replyCount;
    if (answer.sentText.isEmpty() && !answer.reply.isEmpty()) {
        // An answer made while nobody listened: its line is written now if someone listens by now.
        if (isSignalConnected(loggedSignal())) {
            // The answer keeps no exception code of its own, so the code is read back from the
            // reply bytes.
            const int exceptionCode = answer.exception ? replyExceptionCode(answer.reply) : 0;
            Q_EMIT logged(sentLine(translated("%1 %2 · %3"), answer.reply, exceptionCode), answer.sentLevel,
                          endpoint);
        }
    } else {
        Q_EMIT logged(answer.sentText, answer.sentLevel, endpoint);
    }
    Q_EMIT statusChanged();
}

// Writes all values or none. The change is announced after the store holds it, and without
// comparing old and new values, so rewriting the same value is announced as well.
bool ModbusSlave::write(const QString &area, int start, const QList<quint16> &values)
{
    if (!m_store.contains(area, start, values.size()))
        return false;
    m_store.write(area, start, values);
    Q_EMIT changed(m_store.changeMessage(m_settings.slave, area, slaveAddressRun(start, int(values.size()))));
    return true;
}

// Turns a number into registers by way of text, the form the command encoder takes. Values beyond
// the range of the data type are limited to it instead of refused; NaN, infinity and an unknown
// data type return false with nothing written.
bool ModbusSlave::writeValue(const QString &area, int address, double value, const QString &dataType,
                             const QString &regOrder)
{
    if (!std::isfinite(value))
        return false;
    // Single-bit areas ignore the data type and the register order: any value but 0 sets the bit.
    if (area == QLatin1String("co") || area == QLatin1String("di"))
        return write(area, address, {quint16(value != 0 ? 1 : 0)});
    const std::optional<std::pair<double, double>> range = CommandEncoder::modbusValueRange(dataType);
    if (!range)
        return false;
    const auto [minimum, maximum] = *range;
    QString text;
    if (dataType == QLatin1String("float32")) {
        // Limited to the largest finite float32, so that a larger double does not turn into
        // infinity. 17 significant digits are enough to carry a double through text without loss.
        text = QString::number(std::clamp(value, -3.4028234663852886e38, 3.4028234663852886e38), 'g', 17);
    } else if (dataType == QLatin1String("float64")) {
        text = QString::number(value, 'g', 17);
    } else if (dataType == QLatin1String("uint64")) {
        // The range's maximum as a double lies past the largest 64-bit value; say it exactly.
        text = value > maximum ? QStringLiteral("18446744073709551615") : slaveWholeText(std::max(value, minimum));
    } else if (dataType == QLatin1String("int64")) {
        text = value > maximum ? QStringLiteral("9223372036854775807")
                               : slaveWholeText(std::clamp(value, minimum, maximum));
    } else {
        // Limits first, then rounds to a whole number: 2.5 becomes 3 and -2.5 becomes -3.
        text = slaveWholeText(std::clamp(value, minimum, maximum));
    }
    const std::optional<QList<quint16>> words = CommandEncoder::modbusRegisters(text, dataType, regOrder, nullptr, 1.0, 0.0);
    if (!words)
        return false;
    // The number of words follows from the data type; write refuses the value when they do not all
    // fit at the address.
    return write(area, address, *words);
}

// Reads the register, changes one bit and writes the whole word back, so the other 15 bits keep
// their values and listeners get an ordinary register change.
bool ModbusSlave::writeBit(const QString &area, int address, int bit, BitAction action)
{
    if (area != QLatin1String("hr") && area != QLatin1String("ir"))
        return false;
    // The address has to be checked here, before the old value is read; the check inside write
    // would come too late.
    if (bit < 0 || bit > 15 || !m_store.contains(area, address, 1))
        return false;
    return write(area, address, {applyBitAction(m_store.value(area, address), bit, action)});
}

// Tells whether a command can be carried out locally: it must name this slave and be a write with
// function 5, 6 or 16. Reads and function 15 are not accepted.
bool ModbusSlave::acceptsCommand(const ModbusRequest &request) const
{
    return request.slave == m_settings.slave
           && (request.function == 5 || request.function == 6 || request.function == 16);
}

// Applies a command directly to the store, with no frame, no reply and no change to the counters.
// False when the command is not accepted or its address lies outside the store.
bool ModbusSlave::execute(const ModbusRequest &request)
{
    if (!acceptsCommand(request))
        return false;
    switch (request.function) {
    case 5:
        // Here the coil value is a plain number, not the FF00 pattern of the wire: anything but 0
        // switches it on.
        return write(QStringLiteral("co"), request.address, {quint16(request.value != 0 ? 1 : 0)});
    case 6:
        // A bit from 0 to 15 selects a single-bit change; any other bit number means that the
        // value replaces the whole register.
        if (request.bit >= 0 && request.bit <= 15)
            return writeBit(QStringLiteral("hr"), request.address, request.bit, request.bitAction);
        return write(QStringLiteral("hr"), request.address, {quint16(request.value)});
    // Only function 16 can get here, since acceptsCommand has filtered out the rest.
    default:
        return write(QStringLiteral("hr"), request.address, request.registers);
    }
}

// The exception part appears only once there has been one. Its number includes exceptions that
// were not answered, so it can exceed the number of replies.
QString ModbusSlave::status() const
{
    QString text = tr("从站 %1 · 应答 %2").arg(m_settings.slave).arg(m_replyCount);
    if (m_exceptionCount > 0)
        text += tr(" · 异常 %1").arg(m_exceptionCount);
    return text;
}

// Clears both counters before the signal, so a listener that calls status at once reads the new
// numbers.
void ModbusSlave::resetCounts()
{
    m_replyCount = 0;
    m_exceptionCount = 0;
    Q_EMIT statusChanged();
}

} // namespace tmsl
