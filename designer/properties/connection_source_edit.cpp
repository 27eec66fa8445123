#include "designer/properties/connection_source_edit.h"

#include "core/can/can_channels.h"
#include "core/catalog/widget_meta.h"
#include "core/catalog/widget_tree.h"
#include "core/document/project.h"
#include "core/document/route_resolution.h"
#include "core/protocol/tcp_targets.h"
#include "core/text/kept_translation.h"
#include "core/text/translation.h"
#include "core/text/vocabulary.h"
#include "designer/canvas/design_scene.h"
#include "kit/edit/line_edit.h"
#include "widgets/ui_helpers.h"

#include <QSignalBlocker>

namespace tmsl {

namespace {

using Endpoint = ConnectionSourceEdit::Endpoint;
using Purpose = ConnectionSourceEdit::Purpose;

Endpoint cardEndpointKind(const QString &type)
{
    if (type == WidgetType::TcpConfigCard || type == WidgetType::UdpConfigCard)
        return Endpoint::NetworkPeer;
    if (type == WidgetType::MqttConfigCard)
        return Endpoint::MqttTopic;
    if (type == WidgetType::CanConfigCard)
        return Endpoint::CanSubChannel;
    return Endpoint::None;
}

RoutePurpose chooserRoutePurpose(Purpose purpose)
{
    switch (purpose) {
    case Purpose::Binding:
        return RoutePurpose::Binding;
    case Purpose::PointSource:
        return RoutePurpose::DataPoint;
    case Purpose::CommandTarget:
        return RoutePurpose::Send;
    case Purpose::ReceiveSource:
        return RoutePurpose::ReceiveSource;
    }
    return RoutePurpose::Send;
}

// Transports whose cards may take a sub-channel; S7 and the slave table never do.
bool endpointTransport(RouteTransport transport)
{
    return transport == RouteTransport::Messages || transport == RouteTransport::Bytes
        || transport == RouteTransport::Can || transport == RouteTransport::Modbus;
}

QString chooserParser(const Project *project)
{
    return project ? project->parserType() : QStringLiteral("line");
}

QString cardTypeName(const QString &type)
{
    const WidgetMeta *meta = WidgetRegistry::instance().find(type);
    return meta ? translated(meta->displayName) : type;
}

bool isTcpClientWithoutTargets(const QJsonObject &properties)
{
    return properties.value(QLatin1String("defaultMode")).toString() != u"服务端"
        && clientTcpTargets(properties).isEmpty();
}

} // namespace

QJsonArray currentWidgets(const Project *project, const DesignScene *scene)
{
    return currentWidgets(project, scene, nullptr);
}

QJsonArray currentWidgets(const Project *project, const DesignScene *scene, quint64 *revision)
{
    if (revision)
        *revision = 0;
    if (scene)
        return scene->widgetsJson(revision);
    if (project)
        return project->widgets;
    return {};
}

QString networkEndpoint(const QString &host, quint16 port)
{
    return endpointText(host, port);
}

ConnectionSourceEdit::ConnectionSourceEdit(QWidget *parent, Purpose purpose)
    : LumoraQt::ComboBox(parent)
    , m_purpose(purpose)
{
}

ConnectionSourceEdit::Endpoint ConnectionSourceEdit::combine(Endpoint common, Endpoint kind)
{
    if (common == Endpoint::None || common == kind)
        return kind;
    return Endpoint::Mixed;
}

bool ConnectionSourceEdit::sameFilter(const RouteFilter &filter) const
{
    if (!m_filter)
        return false;
    const RouteFilter &held = *m_filter;
    if (held.transport != filter.transport || held.modbusCriteria != filter.modbusCriteria)
        return false;
    return !held.modbusCriteria
        || (held.modbusSlave == filter.modbusSlave && held.modbusFunction == filter.modbusFunction);
}

void ConnectionSourceEdit::setSources(const Project *project, const DesignScene *scene, const RouteFilter &filter,
                                      const QString &currentId)
{
    if (sameFilter(filter))
        return;
    m_project = project;
    m_scene = scene;
    m_filter = filter;
    // QSignalBlocker restores the previous blocking state on every way out.
    const QSignalBlocker blocker(this);

    clear();
    m_endpointKinds.clear();
    m_offeringCards.clear();
    m_matchingKind = Endpoint::None;
    m_offeringKind = Endpoint::None;

    const RouteTransport transport = filter.transport;
    const QString broadcast = DataRoute::Broadcast.toString();
    if (transport == RouteTransport::S7) {
        addItem(translated("请选择 S7 连接"), QIcon(), QString());
    } else if (transport == RouteTransport::ModbusSlave) {
        addItem(translated("自动匹配唯一连接"), QIcon(), QString());
    } else {
        switch (m_purpose) {
        case Purpose::Binding:
            addItem(translated("自动匹配唯一连接"), QIcon(), QString());
            addItem(translated("全部匹配连接"), QIcon(), broadcast);
            break;
        case Purpose::PointSource:
            addItem(translated("自动匹配唯一连接"), QIcon(), QString());
            break;
        case Purpose::CommandTarget:
            addItem(translated("自动匹配唯一连接"), QIcon(), QString());
            addItem(translated("广播到全部匹配连接"), QIcon(), broadcast);
            break;
        case Purpose::ReceiveSource:
            addItem(translated("全部匹配连接"), QIcon(), QString());
            break;
        }
    }

    const QJsonArray widgets = currentWidgets(project, scene);
    const bool modbus = transport == RouteTransport::Modbus;
    const QList<QPair<QString, QString>> matches = routeConnections(widgets, filter, false, chooserParser(project));
    m_matchCount = int(matches.size());

    // Only the widgets that carry a listed id matter; reading nothing else of the others keeps a
    // fill over a large canvas cheap.
    QHash<QString, QJsonObject> modbusCards;
    QSet<QString> canCardsWithChannels;
    QSet<QString> tcpClientsWithoutTargets;
    if (endpointTransport(transport) && !matches.isEmpty()) {
        QSet<QString> listed;
        for (const auto &match : matches)
            listed.insert(match.first);
        visitWidgets(widgets, [&](const QJsonObject &widget) {
            const QString id = widget.value(QLatin1String("id")).toString();
            if (!listed.contains(id))
                return true;
            if (modbus && !modbusCards.contains(id))
                modbusCards.insert(id, widget);
            const QString type = widget.value(QLatin1String("type")).toString();
            if (type == WidgetType::CanConfigCard) {
                if (!configuredCanChannels(widget.value(QLatin1String("properties")).toObject()).isEmpty())
                    canCardsWithChannels.insert(id);
            } else if (type == WidgetType::TcpConfigCard) {
                if (isTcpClientWithoutTargets(widget.value(QLatin1String("properties")).toObject()))
                    tcpClientsWithoutTargets.insert(id);
            }
            return true;
        });
    }

    const bool pollingNote = modbus && (m_purpose == Purpose::Binding || m_purpose == Purpose::PointSource);
    for (const auto &[id, type] : matches) {
        QString description = modbus && project ? modbusRouteDescription(modbusCards.value(id), *project)
                                                : cardTypeName(type);
        if (pollingNote && description.startsWith(QLatin1String("Modbus")))
            description += QStringLiteral(" · ") + translated("可轮询");
        addItem(id + QStringLiteral(" · ") + description, QIcon(), id);

        const Endpoint kind = cardEndpointKind(type);
        if (!endpointTransport(transport) || kind == Endpoint::None)
            continue;
        m_endpointKinds.insert(id, kind);
        m_matchingKind = combine(m_matchingKind, kind);
        bool offers = true;
        if (type == WidgetType::CanConfigCard)
            offers = canCardsWithChannels.contains(id);
        else if (tcpClientsWithoutTargets.contains(id))
            offers = project && project->seenEndpoints.contains(id);
        if (offers) {
            m_offeringCards.insert(id);
            m_offeringKind = combine(m_offeringKind, kind);
        }
    }

    m_unavailableId.clear();
    if (!currentId.isEmpty() && findData(currentId) < 0) {
        m_unavailableId = currentId;
        addItem(translated("%1（当前模式不可用）").arg(currentId), QIcon(), currentId);
        setItemEnabled(count() - 1, false);
    }
    selectValue(this, currentId);
}

ConnectionSourceEdit::Endpoint ConnectionSourceEdit::endpointKind() const
{
    const QString selected = selectedValue(this);
    if (selected.isEmpty() || selected == DataRoute::Broadcast)
        return m_offeringKind != Endpoint::None ? m_offeringKind : m_matchingKind;
    return m_endpointKinds.value(selected, Endpoint::None);
}

bool ConnectionSourceEdit::offersEndpoint() const
{
    const QString selected = selectedValue(this);
    if (selected.isEmpty() || selected == DataRoute::Broadcast)
        return m_offeringKind != Endpoint::None;
    return m_offeringCards.contains(selected);
}

bool ConnectionSourceEdit::ambiguous() const
{
    if (!selectedValue(this).isEmpty() || m_matchCount < 2)
        return false;
    return m_purpose != Purpose::ReceiveSource
        || (m_filter && m_filter->transport == RouteTransport::ModbusSlave);
}

QString ConnectionSourceEdit::endpointPlaceholder() const
{
    // Asked on every pass of the form's rules.
    static KeptTranslation peer([] { return translated("如 192.168.1.20:502"); });
    static KeptTranslation topic([] { return translated("如 device/data"); });
    static KeptTranslation subChannel([] { return translated("如 CAN0"); });
    static KeptTranslation anyEndpoint([] { return translated("地址:端口或 MQTT Topic"); });
    switch (endpointKind()) {
    case Endpoint::NetworkPeer:
        return peer.text();
    case Endpoint::MqttTopic:
        return topic.text();
    case Endpoint::CanSubChannel:
        return subChannel.text();
    case Endpoint::None:
    case Endpoint::Mixed:
        break;
    }
    return anyEndpoint.text();
}

QString ConnectionSourceEdit::selectionProblem() const
{
    if (!m_filter)
        return {};
    const QString selected = selectedValue(this);
    if (m_filter->transport == RouteTransport::Modbus) {
        if (m_matchCount == 0 || (!m_unavailableId.isEmpty() && m_unavailableId == selected))
            return translated("请选择启用 Modbus RTU、ASCII 或 TCP 的连接");
        return {};
    }
    if (endpointKind() != Endpoint::CanSubChannel || selected == DataRoute::Broadcast)
        return {};
    const QString endpoint = m_endpointEditor ? m_endpointEditor->text().trimmed() : QString();
    if (m_purpose == Purpose::ReceiveSource && selected.isEmpty() && endpoint.isEmpty())
        return {};
    QString error;
    const auto route = resolveProjectRoute(currentWidgets(m_project, m_scene), chooserParser(m_project), *m_filter,
                                           DataRoute{selected, endpoint}, chooserRoutePurpose(m_purpose), &error,
                                           ModbusParserChoice::Configured);
    return route ? QString() : error;
}

} // namespace tmsl
