/*
 * Turns MQTT packets into bytes and back. The encoders build a body of big-endian words and
 * length-prefixed texts and hand it to packet, which puts type, flags and length in front. In the
 * other direction StreamDecoder::feed cuts received bytes into packets, whose bodies decodePublish
 * and packetId then read. The decoder keeps an unfinished packet between calls, so streams must
 * not share one.
 */
#include "core/protocol/mqtt_codec.h"

#include "core/text/translation.h"

#include <QRegularExpression>
#include <QSet>

namespace tmsl::Mqtt {

namespace {

void appendMqttWord(QByteArray &buffer, quint16 value)
{
    buffer.append(char(value >> 8));
    buffer.append(char(value & 0xFF));
}

void appendString(QByteArray &buffer, const QString &text)
{
    const QByteArray bytes = text.toUtf8().left(0xFFFF);
    appendMqttWord(buffer, quint16(bytes.size()));
    buffer.append(bytes);
}

QByteArray packet(quint8 type, quint8 flags, const QByteArray &body)
{
    QByteArray bytes;
    bytes.reserve(body.size() + 5);
    bytes.append(char((type << 4) | (flags & 0x0F)));
    qint64 remaining = body.size();
    // Seven bits per byte, lowest first, with the high bit set while more follow: 321 gives 0xC1
    // 0x02. The loop tests at its end, so an empty body still gets its one length byte 0.
    do {
        quint8 digit = remaining % 128;
        remaining /= 128;
        if (remaining > 0)
            digit |= 0x80;
        bytes.append(char(digit));
    } while (remaining > 0);
    bytes.append(body);
    return bytes;
}

// The caller makes sure that at + 1 is inside bytes. Without the quint8 casts a byte from 0x80 up
// could be sign-extended and spoil the high half.
quint16 readWord(const QByteArray &bytes, qsizetype at)
{
    return quint16((quint8(bytes.at(at)) << 8) | quint8(bytes.at(at + 1)));
}

QString replaceLevels(const QString &topic, QStringView from, const QString &to)
{
    QStringList levels = topic.split(u'/');
    // split keeps empty levels, so the slashes of "/a//b" survive the join.
    for (QString &level : levels) {
        if (level == from)
            level = to;
    }
    return levels.join(u'/');
}

} // namespace

QList<Packet> StreamDecoder::feed(const QByteArray &bytes)
{
    QList<Packet> packets;
    if (broken)
        return packets;
    buffer.append(bytes);
    const qsizetype size = buffer.size();
    qsizetype pos = 0;
    // pos moves only past whole packets; an unfinished one is read again from its first byte on
    // the next call.
    while (size - pos >= 2) {
        qint64 remaining = 0;
        qint64 multiplier = 1;
        qsizetype lengthBytes = 0;
        bool complete = false;
        while (true) {
            if (pos + 1 + lengthBytes >= size)
                break; // a needed length byte has not arrived yet
            const quint8 digit = quint8(buffer.at(pos + 1 + lengthBytes));
            ++lengthBytes;
            // 0xC1 0x02 gives 65 + 2 * 128 = 321.
            remaining += (digit & 0x7F) * multiplier;
            multiplier *= 128;
            if (!(digit & 0x80)) {
                complete = true;
                break;
            }
            // A fourth byte that still announces another is malformed. Packets completed earlier
            // in this call are still returned.
            if (lengthBytes == 4) {
                broken = true;
                buffer.clear();
                return packets;
            }
        }
        if (!complete)
            break;
        // Tested before waiting for the body, so that an oversized packet is not collected in the
        // buffer first.
        if (remaining > kMaximumRemainingLength) {
            broken = true;
            buffer.clear();
            return packets;
        }
        const qint64 total = 1 + lengthBytes + remaining;
        if (size - pos < total)
            break;
        const quint8 first = quint8(buffer.at(pos));
        packets.append({quint8(first >> 4), quint8(first & 0x0F), buffer.sliced(pos + 1 + lengthBytes, remaining)});
        pos += total;
    }
    buffer.remove(0, pos);
    return packets;
}

void StreamDecoder::reset()
{
    buffer.clear();
    broken = false;
}

QByteArray encodeConnect(const ConnectOptions &options)
{
    QByteArray body;
    appendString(body, QStringLiteral("MQTT"));
    body.append(char(4));
    quint8 flags = options.cleanSession ? 0x02 : 0x00;
    const bool sendUser = !options.userName.isEmpty();
    // MQTT 3.1.1 allows no password without a user name, so a lone password is left out. The flags
    // announce the fields that follow in the fixed order client id, user name, password; both with
    // a clean session give 0xC2.
    const bool sendPassword = sendUser && !options.password.isEmpty();
    if (sendUser)
        flags |= 0x80;
    if (sendPassword)
        flags |= 0x40;
    body.append(char(flags));
    appendMqttWord(body, options.keepAlive);
    appendString(body, options.clientId);
    if (sendUser)
        appendString(body, options.userName);
    if (sendPassword)
        appendString(body, options.password);
    return packet(Connect, 0, body);
}

QByteArray encodePublish(const PublishMessage &message)
{
    QByteArray body;
    body.reserve(message.topic.size() + message.payload.size() + 4);
    appendString(body, message.topic);
    if (message.qos > 0)
        appendMqttWord(body, message.packetId);
    body.append(message.payload);
    // dup, QoS 1 and retain give 8 + 2 + 1 = 11.
    const quint8 flags = quint8((message.dup ? 8 : 0) + ((message.qos * 2) & 6) + (message.retain ? 1 : 0));
    return packet(Publish, flags, body);
}

QByteArray encodeAck(quint8 type, quint16 packetId)
{
    QByteArray body;
    appendMqttWord(body, packetId);
    // MQTT 3.1.1 fixes the flags of PUBREL at 2, as it does for SUBSCRIBE, and a receiver must
    // refuse other values.
    return packet(type, type == PubRel ? 2 : 0, body);
}

QByteArray encodeSubscribe(quint16 packetId, const QStringList &topics, int qos)
{
    QByteArray body;
    appendMqttWord(body, packetId);
    for (const QString &topic : topics) {
        appendString(body, topic);
        body.append(char(qos & 3));
    }
    return packet(Subscribe, 2, body);
}

QByteArray encodePingReq()
{
    return packet(PingReq, 0, {});
}

QByteArray encodeDisconnect()
{
    return packet(Disconnect, 0, {});
}

QString connAckText(int returnCode)
{
    switch (returnCode) {
    case 1:
        return translated("协议版本不支持");
    case 2:
        return translated("客户端ID无效");
    case 3:
        return translated("服务器不可用");
    case 4:
        return translated("用户名或密码错误");
    case 5:
        return translated("未授权，请检查用户名和密码");
    default:
        return translated("返回码 %1").arg(returnCode);
    }
}

std::optional<PublishMessage> decodePublish(const Packet &packet)
{
    if (packet.type != Publish || packet.body.size() < 2)
        return std::nullopt;
    PublishMessage message;
    message.retain = packet.flags & 1;
    message.qos = (packet.flags >> 1) & 3;
    message.dup = packet.flags & 8;
    if (message.qos == 3)
        return std::nullopt;
    const qsizetype topicSize = readWord(packet.body, 0);
    if (packet.body.size() < topicSize + 2)
        return std::nullopt;
    message.topic = QString::fromUtf8(packet.body.sliced(2, topicSize));
    // For topic "a/b" with QoS 1 the text fills bytes 2 to 4, the id 5 and 6, and the payload
    // starts at 7; a body that ends there gives an empty payload.
    qsizetype payloadStart = topicSize + 2;
    if (message.qos > 0) {
        if (packet.body.size() < topicSize + 4)
            return std::nullopt;
        message.packetId = readWord(packet.body, topicSize + 2);
        payloadStart += 2;
    }
    message.payload = packet.body.sliced(payloadStart);
    return message;
}

std::optional<quint16> packetId(const Packet &packet)
{
    if (packet.body.size() < 2)
        return std::nullopt;
    return readWord(packet.body, 0);
}

QStringList topics(const QString &text)
{
    static const QRegularExpression separators(QStringLiteral("[\n,;]"));
    QStringList result;
    QSet<QString> seen;
    for (const QString &part : text.split(separators)) {
        const QString topic = part.trimmed();
        if (topic.isEmpty() || seen.contains(topic))
            continue;
        // The set finds repeats while the list keeps the order: "a, b;a" gives a, then b.
        seen.insert(topic);
        result.append(topic);
    }
    return result;
}

QString expandTopicSession(const QString &topic, const QString &session)
{
    if (SessionTopicLevel.isEmpty() || session.isEmpty() || !topic.contains(SessionTopicLevel))
        return topic;
    return replaceLevels(topic, SessionTopicLevel, session);
}

QString restoreTopicSession(const QString &topic, const QString &session)
{
    // contains is only a quick test: a token inside a longer level passes it, and replaceLevels
    // then leaves that level as it is.
    if (session.isEmpty() || !topic.contains(session))
        return topic;
    return replaceLevels(topic, session, SessionTopicLevel);
}

} // namespace tmsl::Mqtt
