// Bytes from an MQTT broker, cut into packets in one piece and in chunks.
#include "core/protocol/mqtt_codec.h"

#include <cstdint>

using namespace tmsl;

// Decodes the same bytes in one piece and in chunks and demands equal packets and an equal broken
// state, then sends a message built from the input through the encoder and back.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray stream(reinterpret_cast<const char *>(data), qsizetype(size));
    Mqtt::StreamDecoder whole;
    const QList<Mqtt::Packet> expected = whole.feed(stream);

    Mqtt::StreamDecoder pieces;
    QList<Mqtt::Packet> packets;
    // Seeding from the size makes the cuts repeat exactly for the same input, so a failure can be
    // reproduced.
    quint32 seed = quint32(size);
    bool brokenBefore = false;
    for (qsizetype at = 0; at < stream.size();) {
        seed = seed * 1103515245u + 12345u;
        // Chunks are 1 to 29 bytes, cut to what remains; the minimum of 1 guarantees progress.
        const qsizetype length = std::min<qsizetype>(1 + (seed >> 16) % 29, stream.size() - at);
        const QList<Mqtt::Packet> got = pieces.feed(stream.mid(at, length));
        // Broken is final: a decoder that was broken before this chunk must stay so and give no
        // more packets.
        if (brokenBefore && (!got.isEmpty() || !pieces.broken))
            __builtin_trap();
        brokenBefore = pieces.broken;
        packets += got;
        at += length;
    }
    if (packets != expected || pieces.broken != whole.broken)
        __builtin_trap();
    // Even a well-formed packet is refused after the break, and nothing may pile up in the buffer.
    if (whole.broken && (!whole.feed(Mqtt::encodePingReq()).isEmpty() || !whole.buffer.isEmpty()))
        __builtin_trap();

    for (const Mqtt::Packet &packet : expected) {
        if (const auto message = Mqtt::decodePublish(packet)) {
            if (message->qos < 0 || message->qos > 2 || (message->qos == 0 && message->packetId != 0))
                __builtin_trap();
        }
        Mqtt::packetId(packet);
    }

    // What the codec encodes it decodes to the same message.
    Mqtt::PublishMessage message;
    message.topic = QString::fromUtf8(stream.left(20));
    message.payload = stream.mid(20);
    message.qos = size % 3;
    // QoS 0 carries no packet identifier, so it must be 0 here or the comparison after decoding
    // would fail. A size of 5 gives QoS 2, identifier 5, retain set and dup clear.
    message.packetId = message.qos > 0 ? quint16(size) : 0;
    message.retain = size & 1;
    message.dup = size & 2;
    Mqtt::StreamDecoder decoder;
    const QList<Mqtt::Packet> echoed = decoder.feed(Mqtt::encodePublish(message));
    if (echoed.size() != 1 || Mqtt::decodePublish(echoed.first()) != message)
        __builtin_trap();
    return 0;
}
