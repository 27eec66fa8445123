// A TCP card's "tcpTargets" (and its other keys) as a project file gives them.
#include "core/protocol/tcp_targets.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <cstdint>

using namespace tmsl;

// Parses the bytes as a card and traps if a target breaks the rules on port, host or repeated
// endpoints, or if the map found by endpoint differs from the one found from the target.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)));
    // Input that is not a JSON object becomes the target list of a card with no other keys; for
    // unparsable bytes that list is empty.
    const QJsonObject card = document.isObject() ? document.object() : QJsonObject{{"tcpTargets", document.array()}};
    QString error;
    const QList<TcpTarget> targets = parseTcpTargets(card.value(QLatin1String("tcpTargets")), &error);
    if (!targets.isEmpty() && !error.isEmpty())
        __builtin_trap();
    QSet<QString> endpoints;
    for (const TcpTarget &target : targets) {
        if (target.port < 1 || target.port > 65535 || target.host.isEmpty() || endpoints.contains(target.endpoint()))
            __builtin_trap();
        endpoints.insert(target.endpoint());
        if (modbusMapFileForEndpoint(card, target.endpoint()) != effectiveTcpTargetMap(card, target)
            && card.value(QLatin1String("defaultMode")).toString() != u"服务端")
            __builtin_trap();
    }
    clientTcpTargets(card);
    modbusMapFileForEndpoint(card, QString());
    return 0;
}
