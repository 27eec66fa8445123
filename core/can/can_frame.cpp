#include "core/can/can_frame.h"

#include "core/text/error_text.h"
#include "core/text/hex_digit.h"
#include "core/text/quoted_input.h"
#include "core/text/translation.h"

#include <QRegularExpression>

#include <algorithm>
#include <chrono>

namespace tmsl {

namespace {

constexpr int kMaxMultiFrameBytes = 4096;
constexpr int kFdLengths[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 16, 20, 24, 32, 48, 64};

// Payload hex: full stops and white space are skipped before the digits are paired, so
// "1 23 4" is 12 34 and "1 2 3" is invalid. Keeps at most maxBytes + 1 bytes, enough for the
// caller's size message, but reads on so that a bad character still invalidates the text.
std::optional<QByteArray> parsePayloadHex(QStringView text, qsizetype maxBytes)
{
    QByteArray bytes;
    int high = -1;
    for (const QChar c : text) {
        const int digit = hexDigitValue(c.unicode());
        if (digit < 0) {
            if (c == u'.' || c.isSpace())
                continue;
            return std::nullopt;
        }
        if (high < 0) {
            high = digit;
            continue;
        }
        if (bytes.size() <= maxBytes)
            bytes.append(char((high << 4) | digit));
        high = -1;
    }
    if (high >= 0)
        return std::nullopt;
    return bytes;
}

QString sendTextFormatMessage()
{
    return translated("CAN 链路请按 ID#数据 格式输入");
}

QString classicTooLongMessage()
{
    return translated("CAN 数据最多 8 字节，CAN FD 请用 ID##标志数据");
}

} // namespace

std::optional<CanFilter> CanFilter::parse(QStringView text, QString *error)
{
    static const QRegularExpression separators(QStringLiteral("[,;\\s]+"));
    QString normalized = text.toString();
    normalized.replace(QChar(0xFF0C), QLatin1Char(','));
    CanFilter filter;
    const QStringList items = normalized.split(separators, Qt::SkipEmptyParts);
    for (const QString &item : items) {
        const qsizetype dash = item.indexOf(QLatin1Char('-'));
        const QStringView firstText = dash < 0 ? QStringView(item) : QStringView(item).left(dash);
        const QStringView lastText = dash < 0 ? QStringView(item) : QStringView(item).mid(dash + 1);
        QString firstError;
        QString lastError;
        const auto first = Can::parseId(firstText, &firstError);
        const auto last = Can::parseId(lastText, &lastError);
        if (!last) {
            setError(error, lastError);
            return std::nullopt;
        }
        if (!first) {
            setError(error, firstError);
            return std::nullopt;
        }
        if (last->value < first->value) {
            setError(error, translated("CAN 过滤范围无效: %1").arg(quotedInput(item)));
            return std::nullopt;
        }
        filter.ranges.append(Range{first->value, last->value, first->extended || last->extended});
    }
    return filter;
}

bool CanFilter::accepts(quint32 id, bool extended) const
{
    if (ranges.isEmpty())
        return true;
    for (const Range &range : ranges) {
        if (range.extended == extended && range.first <= id && id <= range.last)
            return true;
    }
    return false;
}

namespace Can {

std::optional<CanId> parseId(QStringView text, QString *error)
{
    const QStringView trimmed = text.trimmed();
    QStringView digits = trimmed;
    if (digits.size() >= 2 && digits.at(0) == u'0' && (digits.at(1) == u'x' || digits.at(1) == u'X'))
        digits = digits.mid(2);
    bool valid = !digits.isEmpty() && digits.size() <= 8;
    quint32 value = 0;
    for (qsizetype i = 0; valid && i < digits.size(); ++i) {
        const int digit = hexDigitValue(digits.at(i).unicode());
        if (digit < 0)
            valid = false;
        else
            value = (value << 4) | quint32(digit);
    }
    if (!valid || value > 0x1FFFFFFF) {
        setError(error, translated("CAN ID 无效: %1（十六进制，如 102 或 18FF50E5）").arg(quotedInput(trimmed)));
        return std::nullopt;
    }
    return CanId{value, value > 0x7FF || digits.size() == 8};
}

QString idText(quint32 id, bool extended)
{
    QString text;
    text.reserve(10);
    text += u"0x";
    const int width = extended ? 8 : 3;
    int shown = 8;
    while (shown > width && ((id >> ((shown - 1) * 4)) & 0xF) == 0)
        --shown;
    for (int nibble = shown - 1; nibble >= 0; --nibble)
        text += QChar(u"0123456789ABCDEF"[(id >> (nibble * 4)) & 0xF]);
    return text;
}

QString frameLine(const CanFrame &frame)
{
    // On the per-frame path of monitors and logs: one allocation for the line.
    static constexpr char16_t digits[] = u"0123456789ABCDEF";
    QString line;
    line.reserve(48 + 3 * frame.data.size());
    line += u"0x";
    const int width = frame.extended ? 8 : 3;
    int shown = 8;
    while (shown > width && ((frame.id >> ((shown - 1) * 4)) & 0xF) == 0)
        --shown;
    for (int nibble = shown - 1; nibble >= 0; --nibble)
        line += QChar(digits[(frame.id >> (nibble * 4)) & 0xF]);
    if (frame.error)
        line += u" [ERR]";
    if (frame.fd)
        line += u" [FD]";
    if (frame.bitrateSwitch)
        line += u" [BRS]";
    if (frame.extended)
        line += u" [EXT]";
    if (frame.remote)
        line += u" [RTR]";
    if (frame.transportFrames != 0)
        line += u" [TP]";
    line += u" [";
    line += QString::number(frame.data.size());
    line += u']';
    if (!frame.remote) {
        for (const char byte : frame.data) {
            line += u' ';
            line += QChar(digits[quint8(byte) >> 4]);
            line += QChar(digits[quint8(byte) & 0x0F]);
        }
    }
    return line;
}

std::optional<CanFrame> parseSendText(QStringView text, QString *error, bool padFd, bool multiFrame)
{
    const QStringView trimmed = text.trimmed();
    const qsizetype hash = trimmed.indexOf(u'#');
    if (trimmed.isEmpty() || hash <= 0) {
        setError(error, sendTextFormatMessage());
        return std::nullopt;
    }
    const auto id = parseId(trimmed.left(hash), error);
    if (!id)
        return std::nullopt;
    CanFrame frame;
    frame.id = id->value;
    frame.extended = id->extended;
    const QStringView rest = trimmed.mid(hash + 1);

    if (rest.startsWith(u'#')) {
        const qsizetype limit = multiFrame ? kMaxMultiFrameBytes : 64;
        const int flags = rest.size() >= 2 ? hexDigitValue(rest.at(1).unicode()) : -1;
        const auto payload = flags < 0 ? std::nullopt : parsePayloadHex(rest.mid(2), limit);
        if (!payload) {
            setError(error, sendTextFormatMessage());
            return std::nullopt;
        }
        if (payload->size() > limit) {
            setError(error, multiFrame ? translated("CAN 多帧输入最多 4096 字节") : translated("CAN FD 数据最多 64 字节"));
            return std::nullopt;
        }
        frame.fd = true;
        frame.bitrateSwitch = (flags & 1) != 0;
        frame.data = *payload;
        if (padFd && frame.data.size() <= 64)
            padFdPayload(frame.data);
        return frame;
    }

    if (rest.startsWith(u'R') || rest.startsWith(u'r')) {
        const QStringView lengthText = rest.mid(1).trimmed();
        int length = 0;
        bool valid = true;
        for (const QChar c : lengthText) {
            if (c < u'0' || c > u'9') {
                valid = false;
                break;
            }
            // Capped, so that long digit runs cannot overflow.
            length = std::min(length * 10 + (c.unicode() - u'0'), 9);
        }
        if (!valid || length > 8) {
            setError(error, sendTextFormatMessage());
            return std::nullopt;
        }
        frame.remote = true;
        frame.data = QByteArray(length, '\0');
        return frame;
    }

    const qsizetype limit = multiFrame ? kMaxMultiFrameBytes : 8;
    const auto payload = parsePayloadHex(rest, limit);
    if (!payload) {
        setError(error, sendTextFormatMessage());
        return std::nullopt;
    }
    if (payload->size() > limit) {
        setError(error, multiFrame ? translated("CAN 多帧输入最多 4096 字节") : classicTooLongMessage());
        return std::nullopt;
    }
    frame.data = *payload;
    return frame;
}

FrameSample parseFrameSample(QStringView text)
{
    static const QRegularExpression frameLinePattern(
        QStringLiteral("^(\\S+)\\s+((?:\\[(?:ERR|FD|BRS|EXT|RTR|TP)\\]\\s*)*)\\[(\\d{1,4})\\]\\s*(.*)$"));
    const QStringView trimmed = text.trimmed();
    FrameSample sample;
    bool transport = false;
    bool lineForm = false;

    if (trimmed.contains(u'#')) {
        QString error;
        const auto frame = parseSendText(trimmed, &error, false, true);
        if (!frame) {
            sample.error = error;
            return sample;
        }
        if (frame->remote || frame->error) {
            sample.error = translated("远程帧或错误帧没有可解析的数据");
            return sample;
        }
        sample.id = CanId{frame->id, frame->extended};
        sample.fd = frame->fd;
        sample.data = frame->data;
    } else {
        const QRegularExpressionMatch match = frameLinePattern.match(trimmed);
        bool withoutData = false;
        int declared = -1;
        QStringView payloadText = trimmed;
        if (match.hasMatch()) {
            lineForm = true;
            QString error;
            auto id = parseId(match.capturedView(1), &error);
            if (!id) {
                sample.error = error;
                return sample;
            }
            const QStringView tags = match.capturedView(2);
            if (tags.contains(u"[EXT]"))
                id->extended = true;
            sample.fd = tags.contains(u"[FD]");
            transport = tags.contains(u"[TP]");
            withoutData = tags.contains(u"[RTR]") || tags.contains(u"[ERR]");
            sample.id = id;
            declared = match.capturedView(3).toInt();
            payloadText = match.capturedView(4);
        }
        const auto payload = parsePayloadHex(payloadText, kMaxMultiFrameBytes);
        if (!payload || payload->size() > kMaxMultiFrameBytes) {
            sample = FrameSample();
            sample.error = translated("请输入完整的 HEX 字节，最多 4096 字节");
            return sample;
        }
        if (withoutData) {
            sample = FrameSample();
            sample.error = translated("远程帧或错误帧没有可解析的数据");
            return sample;
        }
        if (declared >= 0 && declared != payload->size()) {
            sample = FrameSample();
            sample.error = translated("样例报文的字节数与标记不符");
            return sample;
        }
        sample.data = *payload;
        if (!lineForm)
            return sample;
    }

    const qsizetype size = sample.data.size();
    if (!sample.fd) {
        if (size > 8 && size <= 64 && !transport)
            sample.error = classicTooLongMessage();
    } else if (!transport) {
        if (size <= 64 && !isValidFdLength(int(size)))
            sample.error = translated("CAN FD 样例长度应为 0–8、12、16、20、24、32、48 或 64 字节");
        else if (size > 64 && lineForm)
            sample.error = translated("CAN FD 数据最多 64 字节");
    }
    return sample;
}

bool isValidFdLength(int length)
{
    return length >= 0 && length <= 64 && kFdLengths[lengthToDlc(length)] == length;
}

int fdPaddedLength(int length)
{
    if (length < 0 || length > 64)
        return -1;
    return kFdLengths[lengthToDlc(length)];
}

bool padFdPayload(QByteArray &payload)
{
    if (payload.size() > 64)
        return false;
    const int padded = fdPaddedLength(int(payload.size()));
    if (padded > payload.size())
        payload.append(QByteArray(padded - payload.size(), '\0'));
    return true;
}

int dlcToLength(int dlc)
{
    return kFdLengths[qBound(0, dlc, 15)];
}

int lengthToDlc(int length)
{
    if (length <= 8)
        return qMax(0, length);
    for (int dlc = 9; dlc < 16; ++dlc) {
        if (kFdLengths[dlc] >= length)
            return dlc;
    }
    return 15;
}

double estimatedFrameSeconds(const CanFrame &frame, double nominalBitrate, double dataBitrate)
{
    if (frame.error || frame.transportFrames != 0 || !(nominalBitrate > 0))
        return 0.0;
    const qint64 length = frame.data.size();
    const qint64 dataBits = frame.remote ? 0 : 8 * length;
    if (!frame.fd) {
        const qint64 base = dataBits + (frame.extended ? 54 : 34);
        const qint64 bits = base + (base - 1) / 4 + 13;
        return double(bits) / nominalBitrate;
    }
    const qint64 arbitration = frame.extended ? 57 : 34;
    qint64 dataPhase = dataBits + (dataBits + 8) / 4 + 32;
    if (length >= 17)
        dataPhase += 5;
    const double dataRate = frame.bitrateSwitch && dataBitrate > 0 ? dataBitrate : nominalBitrate;
    return double(arbitration) / nominalBitrate + double(dataPhase) / dataRate;
}

qint64 monotonicMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace Can

} // namespace tmsl
