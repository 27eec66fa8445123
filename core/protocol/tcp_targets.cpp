/*
 * Reads the TCP devices of a card from JSON, checks them and finds the Modbus map for a
 * connection. parseTcpTargets collects the rows; normalizeTcpTargets brings hosts to one form and
 * refuses bad or repeated addresses. The map lookup compares endpoint texts, so its argument must
 * be written as endpointText writes it.
 */
#include "core/protocol/tcp_targets.h"

#include "core/text/json_number.h"
#include "core/text/quoted_input.h"
#include "core/text/translation.h"

#include <QJsonArray>
#include <QSet>
#include <QUrl>

namespace tmsl {

namespace {

QString rowAddressProblem(int row)
{
    return translated("第 %1 行需要有效的主机名或 IP 地址及 1–65535 的端口").arg(row);
}

} // namespace

QString endpointText(const QString &host, quint16 port)
{
    // An IPv6 address has colons of its own: "::1" with port 502 gives "[::1]:502".
    if (host.contains(u':'))
        return u'[' + host + QStringLiteral("]:") + QString::number(port);
    return host + u':' + QString::number(port);
}

QString TcpTarget::endpoint() const
{
    return endpointText(host, quint16(port));
}

QList<TcpTarget> parseTcpTargets(const QJsonValue &value, QString *error)
{
    // A missing list is no failure: error stays untouched, which sets it apart from the empty list
    // of a failed reading.
    if (value.isUndefined())
        return {};
    const auto fail = [error](const QString &problem) {
        if (error)
            *error = problem;
        return QList<TcpTarget>();
    };
    if (!value.isArray())
        return fail(translated("TCP 目标设备必须是列表"));
    QList<TcpTarget> targets;
    int row = 0;
    for (const QJsonValue &element : value.toArray()) {
        ++row;
        // An element that is not an object reads as an empty one; normalizeTcpTargets then refuses
        // its empty host under the same row number, as no row is skipped.
        const QJsonObject object = element.toObject();
        const QJsonValue mapFile = object.value(QLatin1String("modbusMapFile"));
        if (!mapFile.isUndefined() && !mapFile.isString())
            return fail(translated("第 %1 行的 %2 无效").arg(row).arg(QStringLiteral("modbusMapFile")));
        const QJsonValue name = object.value(QLatin1String("name"));
        if (!name.isUndefined() && !name.isString())
            return fail(rowAddressProblem(row));
        targets.append({name.toString().trimmed(), object.value(QLatin1String("host")).toString(),
                        wholeNumberOr<qint32>(object.value(QLatin1String("port")), 0), mapFile.toString()});
    }
    const QString problem = normalizeTcpTargets(targets);
    if (!problem.isEmpty())
        return fail(problem);
    return targets;
}

QString normalizeTcpTargets(QList<TcpTarget> &targets)
{
    QSet<QString> endpoints;
    for (qsizetype i = 0; i < targets.size(); ++i) {
        TcpTarget &target = targets[i];
        const int row = int(i + 1);
        QUrl url;
        // QUrl checks the host and lowers its case, so "PLC" and "plc" count as one address. An
        // empty host is still valid to it, hence the test below.
        url.setHost(target.host.trimmed(), QUrl::StrictMode);
        if (!url.isValid())
            return rowAddressProblem(row);
        const QString host = url.host(QUrl::FullyDecoded);
        if (host.isEmpty() || target.port < 1 || target.port > 65535)
            return rowAddressProblem(row);
        // Stored before endpoint() is called, so repeats are found in the normalized form. A
        // failure in a later row leaves this change in the list.
        target.host = host;
        target.modbusMapFile = target.modbusMapFile.trimmed();
        const QString endpoint = target.endpoint();
        if (endpoints.contains(endpoint))
            return translated("重复的 TCP 目标地址 %1").arg(quotedInput(endpoint));
        endpoints.insert(endpoint);
    }
    return {};
}

QList<TcpTarget> clientTcpTargets(const QJsonObject &card)
{
    if (card.value(QLatin1String("defaultMode")).toString() == u"服务端")
        return {};
    return parseTcpTargets(card.value(QLatin1String("tcpTargets")));
}

QString effectiveTcpTargetMap(const QJsonObject &card, const TcpTarget &target)
{
    if (!target.modbusMapFile.isEmpty())
        return target.modbusMapFile;
    return card.value(QLatin1String("modbusMapFile")).toString().trimmed();
}

QString modbusMapFileForEndpoint(const QJsonObject &card, const QString &endpoint)
{
    if (!endpoint.isEmpty()) {
        const QList<TcpTarget> targets = clientTcpTargets(card);
        if (!targets.isEmpty()) {
            for (const TcpTarget &target : targets) {
                if (target.endpoint() == endpoint)
                    return effectiveTcpTargetMap(card, target);
            }
            // With targets present, an endpoint outside them gets no map; the card's map below
            // serves an empty endpoint or a card without targets.
            return {};
        }
    }
    return card.value(QLatin1String("modbusMapFile")).toString().trimmed();
}

} // namespace tmsl
