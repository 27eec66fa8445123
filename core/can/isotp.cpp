#include "core/can/isotp.h"

#include "core/text/quoted_input.h"
#include "core/text/translation.h"

#include <QRegularExpression>
#include <QSet>

namespace tmsl {

namespace IsoTp {

namespace {

// Wider reply ranges are refused: listing their identifiers would take unbounded memory.
constexpr quint32 kMaxRangeIds = 4096;
constexpr quint32 kPriorityMask = 0x1Cu << 24;

quint8 pduFormat(const CanId &id)
{
    return quint8(id.value >> 16);
}

bool isPhysicalFixed(const CanId &id)
{
    return id.extended && pduFormat(id) == 0xDA;
}

bool isFunctionalFixed(const CanId &id)
{
    return id.extended && pduFormat(id) == 0xDB;
}

quint8 targetAddress(const CanId &id)
{
    return quint8(id.value >> 8);
}

quint8 sourceAddress(const CanId &id)
{
    return quint8(id.value);
}

QString ruleError(const QString &item)
{
    return translated("ISO-TP 通道配对规则无效：%1").arg(quotedInput(item));
}

} // namespace

std::optional<Rules> Rules::parse(QStringView text, QString *error)
{
    static const QRegularExpression comments(QStringLiteral("(?:#|//)[^\\r\\n]*"));
    static const QRegularExpression separatorBlanks(QStringLiteral("\\s*(->|[:=-])\\s*"));
    static const QRegularExpression itemSeparators(QStringLiteral("[,;\\s]+"));
    static const QRegularExpression itemPattern(QStringLiteral("^(.+?)(?:->|:|=)([^-]+)(?:-(.+))?$"));

    QString normalized = text.toString();
    normalized.remove(comments);
    normalized.replace(separatorBlanks, QStringLiteral("\\1"));
    const QStringList items = normalized.split(itemSeparators, Qt::SkipEmptyParts);

    Rules rules;
    QList<QPair<CanId, CanId>> pairsInOrder;
    auto fail = [error](const QString &item) {
        if (error)
            *error = ruleError(item);
        return std::nullopt;
    };
    for (const QString &item : items) {
        if (item.compare(QLatin1String("18DA"), Qt::CaseInsensitive) == 0
            || item.compare(QLatin1String("18DA/18DB"), Qt::CaseInsensitive) == 0) {
            rules.normalFixed = true;
            continue;
        }
        const QRegularExpressionMatch match = itemPattern.match(item);
        if (!match.hasMatch())
            return fail(item);
        const auto request = Can::parseId(match.capturedView(1));
        const auto first = Can::parseId(match.capturedView(2));
        if (!request || !first || request->extended != first->extended || *request == *first)
            return fail(item);
        if (match.hasCaptured(3)) {
            const auto last = Can::parseId(match.capturedView(3));
            if (!last || last->extended != first->extended || last->value < first->value
                || last->value - first->value >= kMaxRangeIds)
                return fail(item);
            rules.functionalRanges.append({*request, *first, last->value});
            continue;
        }
        const auto knownResponse = rules.responses.constFind(canIdKey(*request));
        if (knownResponse != rules.responses.constEnd() && *knownResponse != *first)
            return fail(item);
        const auto knownRequest = rules.requests.constFind(canIdKey(*first));
        if (knownRequest != rules.requests.constEnd() && *knownRequest != *request)
            return fail(item);
        if (knownResponse == rules.responses.constEnd()) {
            rules.responses.insert(canIdKey(*request), *first);
            rules.requests.insert(canIdKey(*first), *request);
            pairsInOrder.append({*request, *first});
        }
    }
    for (const FunctionalRange &range : std::as_const(rules.functionalRanges)) {
        const quint64 key = canIdKey(range.request);
        if (rules.inResponseRange(range.request) || rules.responses.contains(key) || rules.requests.contains(key))
            return fail(Can::idText(range.request.value, range.request.extended));
    }
    if (rules.normalFixed) {
        for (const auto &pair : std::as_const(pairsInOrder)) {
            if (isFunctionalFixed(pair.first) || isFunctionalFixed(pair.second))
                return fail(Can::idText(pair.first.value, pair.first.extended));
        }
    }
    return rules;
}

QString Rules::configurationProblem(QStringView role, std::optional<quint8> localAddress, bool listenOnly) const
{
    const bool onlyFixed = responses.isEmpty() && functionalRanges.isEmpty();
    if (onlyFixed && !normalFixed)
        return translated("启用 ISO-TP 时请配置至少一条通道配对规则（如 7E0:7E8 或 18DA）");
    if (!listenOnly && role == IsoTpRole::Ecu && !localAddress && onlyFixed)
        return translated("ISO-TP 模拟节点使用 18DA 通道时请配置本地节点地址");
    return {};
}

bool Rules::isFunctionalId(const CanId &id) const
{
    if (normalFixed && isFunctionalFixed(id))
        return true;
    for (const FunctionalRange &range : functionalRanges) {
        if (range.request == id)
            return true;
    }
    return false;
}

bool Rules::inResponseRange(const CanId &id) const
{
    for (const FunctionalRange &range : functionalRanges) {
        if (range.first.extended == id.extended && range.first.value <= id.value && id.value <= range.last)
            return true;
    }
    return false;
}

bool Rules::managesFrame(const CanId &id) const
{
    if (isFunctionalId(id) || responseForRequest(id) || requestForResponse(id) || inResponseRange(id))
        return true;
    return normalFixed && isPhysicalFixed(id);
}

std::optional<CanId> Rules::responseForRequest(const CanId &id) const
{
    const auto explicitPair = responses.constFind(canIdKey(id));
    if (explicitPair != responses.constEnd())
        return *explicitPair;
    if (!id.extended && id.value >= 0x7E0 && id.value <= 0x7E7 && !isFunctionalId(id)) {
        const CanId candidate{id.value + 8, false};
        if (!requests.contains(canIdKey(candidate)) && inResponseRange(candidate))
            return candidate;
    }
    return std::nullopt;
}

std::optional<CanId> Rules::requestForResponse(const CanId &id) const
{
    const auto explicitPair = requests.constFind(canIdKey(id));
    if (explicitPair != requests.constEnd())
        return *explicitPair;
    if (!id.extended && id.value >= 0x7E8 && id.value <= 0x7EF && inResponseRange(id)) {
        const CanId candidate{id.value - 8, false};
        if (!responses.contains(canIdKey(candidate)) && !isFunctionalId(candidate))
            return candidate;
    }
    return std::nullopt;
}

std::optional<CanId> Rules::normalFixedPeer(const CanId &id) const
{
    if (!normalFixed || !isPhysicalFixed(id))
        return std::nullopt;
    const quint8 target = targetAddress(id);
    const quint8 source = sourceAddress(id);
    if (target == source || target > 0xFD || source > 0xFD)
        return std::nullopt;
    return CanId{(id.value & 0x1FFF0000u) | (quint32(source) << 8) | target, true};
}

std::optional<CanId> Rules::flowControlTxIdForRx(const CanId &rxId, QStringView role,
                                                 std::optional<quint8> localAddress) const
{
    if (isFunctionalId(rxId))
        return std::nullopt;
    std::optional<quint8> address;
    if (role == IsoTpRole::Tester) {
        if (const auto request = requestForResponse(rxId))
            return request;
        address = localAddress.value_or(0xF1);
    } else if (role == IsoTpRole::Ecu) {
        if (const auto response = responseForRequest(rxId))
            return response;
        address = localAddress;
    } else {
        return std::nullopt;
    }
    const quint64 key = canIdKey(rxId);
    if (responses.contains(key) || requests.contains(key))
        return std::nullopt;
    if (!address || *address != targetAddress(rxId))
        return std::nullopt;
    auto peer = normalFixedPeer(rxId);
    if (peer)
        peer->value = (peer->value & ~kPriorityMask) | (quint32(6) << 26);
    return peer;
}

std::optional<CanId> Rules::flowControlRxIdForTx(const CanId &txId) const
{
    if (isFunctionalId(txId))
        return std::nullopt;
    if (const auto response = responseForRequest(txId))
        return response;
    if (const auto request = requestForResponse(txId))
        return request;
    return normalFixedPeer(txId);
}

std::optional<CanId> Rules::peerDataIdForFc(const CanId &fcId) const
{
    if (isFunctionalId(fcId))
        return std::nullopt;
    if (const auto request = requestForResponse(fcId))
        return request;
    if (const auto response = responseForRequest(fcId))
        return response;
    return normalFixedPeer(fcId);
}

quint64 Rules::flowControlKey(const CanId &id) const
{
    const quint64 key = canIdKey(id);
    if (normalFixedPeer(id) && !responses.contains(key) && !requests.contains(key))
        return (key & ~quint64(kPriorityMask)) | (quint64(1) << 63);
    return key;
}

QList<CanId> Rules::expectedReplyIds(const CanId &requestId) const
{
    if (!isFunctionalId(requestId)) {
        if (const auto reply = flowControlRxIdForTx(requestId))
            return {*reply};
        return {};
    }
    QList<CanId> replies;
    QSet<quint64> listed;
    const auto add = [&](const CanId &id) {
        if (!listed.contains(canIdKey(id))) {
            listed.insert(canIdKey(id));
            replies.append(id);
        }
    };
    for (const FunctionalRange &range : functionalRanges) {
        if (range.request != requestId)
            continue;
        for (quint64 value = range.first.value; value <= range.last; ++value)
            add(CanId{quint32(value), range.first.extended});
    }
    const quint8 source = sourceAddress(requestId);
    if (normalFixed && isFunctionalFixed(requestId) && source <= 0xFD) {
        for (quint32 node = 0; node <= 0xFD; ++node) {
            if (node != source)
                add(CanId{0x18DA0000u + quint32(source) * 256 + node, true});
        }
    }
    return replies;
}

std::optional<bool> Rules::matchesExpectedReplyId(const CanId &requestId, const CanId &replyId) const
{
    if (!isFunctionalId(requestId)) {
        const auto reply = flowControlRxIdForTx(requestId);
        if (!reply)
            return std::nullopt;
        return *reply == replyId;
    }
    if (normalFixed && isFunctionalFixed(requestId))
        return normalFixedPeer(replyId).has_value() && targetAddress(replyId) == sourceAddress(requestId);
    for (const FunctionalRange &range : functionalRanges) {
        if (range.request == requestId && range.first.extended == replyId.extended
            && range.first.value <= replyId.value && replyId.value <= range.last)
            return true;
    }
    return false;
}

std::optional<Pci> decodePci(const CanFrame &frame)
{
    const auto *bytes = reinterpret_cast<const quint8 *>(frame.data.constData());
    const qsizetype size = frame.data.size();
    if (size == 0)
        return std::nullopt;
    if (frame.fd ? (size > 64 || !Can::isValidFdLength(int(size))) : size > 8)
        return std::nullopt;
    const quint8 first = bytes[0];
    Pci pci;
    switch (first >> 4) {
    case 0x2:
        pci.type = PciType::ConsecutiveFrame;
        pci.sequence = first & 0x0F;
        pci.data = frame.data.sliced(1);
        return pci;
    case 0x0: {
        if (size <= 8) {
            const int length = first & 0x0F;
            if (length < 1 || length > 7 || size < length + 1)
                return std::nullopt;
            pci.data = frame.data.sliced(1, length);
        } else {
            const int length = bytes[1];
            if (first != 0x00 || length < 8 || length > 62 || size < length + 2)
                return std::nullopt;
            pci.data = frame.data.sliced(2, length);
        }
        pci.type = PciType::SingleFrame;
        return pci;
    }
    case 0x1: {
        if (size < 8)
            return std::nullopt;
        const quint32 announced = quint32(first & 0x0F) * 256 + bytes[1];
        if (announced != 0) {
            const qsizetype singleCapacity = size == 8 ? 7 : size - 2;
            if (announced <= quint32(singleCapacity))
                return std::nullopt;
            pci.type = PciType::FirstFrame;
            pci.length = announced;
            pci.data = frame.data.sliced(2);
            return pci;
        }
        const quint32 length = (quint32(bytes[2]) << 24) | (quint32(bytes[3]) << 16) | (quint32(bytes[4]) << 8)
            | quint32(bytes[5]);
        if (length <= 4095)
            return std::nullopt;
        pci.length = length;
        if (length > quint32(kMaxMessageLength)) {
            pci.type = PciType::FirstFrameTooLong;
            return pci;
        }
        pci.type = PciType::FirstFrame;
        pci.data = frame.data.sliced(6);
        return pci;
    }
    case 0x3:
        if (size < 3 || (first & 0x0F) > 2)
            return std::nullopt;
        pci.type = PciType::FlowControl;
        pci.status = FlowStatus(first & 0x0F);
        pci.blockSize = bytes[1];
        pci.stMin = bytes[2];
        return pci;
    default:
        return std::nullopt;
    }
}

QByteArray encodeSf(const QByteArray &data, bool fd)
{
    const qsizetype size = data.size();
    if (size == 0 || size > (fd ? 62 : 7))
        return {};
    QByteArray frame;
    frame.reserve(size + 2);
    if (size >= 8) {
        frame.append(char(0x00));
        frame.append(char(size));
    } else {
        frame.append(char(size));
    }
    frame.append(data);
    return frame;
}

QByteArray encodeFf(const QByteArray &data, int frameSize)
{
    const qsizetype size = data.size();
    if (frameSize < 8 || !Can::isValidFdLength(frameSize) || size > kMaxMessageLength)
        return {};
    if (size <= (frameSize == 8 ? 7 : frameSize - 2))
        return {};
    QByteArray frame;
    frame.reserve(frameSize);
    if (size <= 4095) {
        frame.append(char(0x10 | (size >> 8)));
        frame.append(char(size & 0xFF));
    } else {
        frame.append(char(0x10));
        frame.append(char(0x00));
        frame.append(char((size >> 24) & 0xFF));
        frame.append(char((size >> 16) & 0xFF));
        frame.append(char((size >> 8) & 0xFF));
        frame.append(char(size & 0xFF));
    }
    frame.append(data.constData(), frameSize - frame.size());
    return frame;
}

QByteArray encodeCf(int sequence, const QByteArray &chunk)
{
    QByteArray frame;
    frame.reserve(chunk.size() + 1);
    frame.append(char(0x20 | (sequence & 0x0F)));
    frame.append(chunk);
    return frame;
}

QByteArray encodeFc(FlowStatus status, quint8 blockSize, quint8 stMin)
{
    const char bytes[3] = {char(0x30 | (quint8(status) & 0x0F)), char(blockSize), char(stMin)};
    return QByteArray(bytes, 3);
}

int stMinMs(quint8 stMin)
{
    if (stMin <= 0x7F)
        return stMin;
    if (stMin >= 0xF1 && stMin <= 0xF9)
        return 1;
    return 127;
}

void padFrame(QByteArray &bytes, bool fd, std::optional<quint8> padByte)
{
    const qsizetype size = bytes.size();
    if (size > 8) {
        if (!fd || size > 64)
            return;
        const int padded = Can::fdPaddedLength(int(size));
        if (padded > size)
            bytes.append(QByteArray(padded - size, char(padByte.value_or(0xCC))));
        return;
    }
    if (padByte && size < 8)
        bytes.append(QByteArray(8 - size, char(*padByte)));
}

} // namespace IsoTp

namespace IsoTpPadding {

std::optional<quint8> padByte(QStringView text)
{
    if (text == PadCC)
        return 0xCC;
    if (text == PadFF)
        return 0xFF;
    if (text == Pad00)
        return 0x00;
    if (text == PadAA)
        return 0xAA;
    return std::nullopt;
}

} // namespace IsoTpPadding

} // namespace tmsl
