// Broker bytes through the MQTT link's packet handling, in a session and before CONNACK, with sends
// in between. The transport is replaced, so no socket is opened. Checks: no crash, records only in a
// session, at most 256 topic streams, sends accepted only while the window of 8 has room, and loss
// reports only after a session.
#include "comm/links/mqtt_link.h"
#include "fuzz_check.h"

#include <QCoreApplication>
#include <QSet>

#include <cstdint>

using namespace tmsl;

namespace {

class FuzzLink : public MqttLink {
public:
    using MqttLink::receive;

    bool up = false;

protected:
    bool tlsSupported() const override { return false; }
    void openTransport() override { up = true; }
    void abortTransport() override { up = false; }
    bool transportConnected() const override { return up; }
    qint64 transportWrite(const QByteArray &bytes) override { return bytes.size(); }
    qint64 transportBacklog() const override { return 0; }
};


} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ensureApplication();
    if (size < 2)
        return 0;
    // Byte 0: bit 0 starts a session first, bits 1-2 choose the QoS. Byte 1 seeds the chunking.
    const bool session = data[0] & 1;
    MqttSettings settings;
    settings.qos = (data[0] >> 1) % 3;
    settings.topics = {QStringLiteral("#"), QStringLiteral("a/{session}/+")};
    settings.publishTopic = QStringLiteral("out/{session}");
    settings.session = QStringLiteral("S");
    settings.clientId = QStringLiteral("fuzz");
    quint32 seed = data[1];
    const QByteArray stream(reinterpret_cast<const char *>(data + 2), qsizetype(size - 2));

    FuzzLink link;
    check(link.connectTo(settings));
    QSet<quint64> open;
    bool hadSession = false;
    QObject::connect(&link, &Link::connectedChanged, [&](bool connected) { hadSession = hadSession || connected; });
    QObject::connect(&link, &Link::messageReceived, [&](const Message &, const DataSource &source) {
        check(link.isConnected());
        // The token never shows in an endpoint: it is put back as "{session}".
        check(!source.endpoint.split(u'/').contains(QStringLiteral("S")));
        open.insert(source.streamId);
        check(open.size() <= 256);
    });
    QObject::connect(&link, &Link::streamClosed, [&](const DataSource &source) { open.remove(source.streamId); });
    QObject::connect(&link, &Link::errorOccurred, [&](const QString &text, const QString &) {
        if (text.startsWith(QStringLiteral("MQTT 连接断开")))
            check(hadSession);
    });
    if (session)
        link.receive(QByteArray::fromHex("20020000"));

    for (qsizetype at = 0; at < stream.size();) {
        seed = seed * 1103515245u + 12345u;
        const qsizetype length = std::min<qsizetype>(1 + (seed >> 16) % 64, stream.size() - at);
        const QByteArray chunk = stream.mid(at, length);
        at += length;
        switch ((seed >> 8) % 8) {
        case 0: {
            const bool room = !link.hasPendingWrite(QString());
            const bool sent = link.send(chunk);
            check(!sent || room);
            continue;
        }
        case 1:
            check(!link.send(chunk, QStringLiteral("a/+")));
            continue;
        case 2:
            // A dropped link starts again, as its owner (or its reconnection timer) would.
            if (!link.up) {
                check(link.connectTo(settings));
                if (session)
                    link.receive(QByteArray::fromHex("20020000"));
            }
            break;
        default:
            break;
        }
        // A real socket delivers nothing once the link has aborted it.
        if (link.up)
            link.receive(chunk);
    }
    link.close();
    check(!link.isConnected() && !link.isActive());
    check(open.isEmpty());
    return 0;
}
