/*
 * Lists the stored routes of a project and resolves them against its connection cards. One walk
 * over data points and widgets turns each route into a use carrying the filter and purpose needed
 * to resolve it, and planning, applying and the list of used routes all build on that walk. The
 * lookup copies the cards once, then answers from a cache keyed by what affects the resolution.
 * Its answers belong to the project as it was at construction, so a new lookup is needed after an
 * edit to the cards.
 */
#include "core/diagnostics/route_migration_uses.h"

#include "core/can/can_channels.h"
#include "core/catalog/chart_curves.h"
#include "core/catalog/widget_meta.h"
#include "core/catalog/widget_properties.h"
#include "core/catalog/widget_tree.h"
#include "core/diagnostics/project_diagnostics.h"
#include "core/document/project.h"
#include "core/document/route_resolution.h"
#include "core/encoder/command_encoder.h"
#include "core/logic/binding.h"
#include "core/logic/data_points.h"
#include "core/protocol/tcp_targets.h"
#include "core/text/quoted_input.h"
#include "core/text/translation.h"
#include "core/text/vocabulary.h"

namespace tmsl {
namespace route_internal {
namespace {

bool isEmptyRoute(const DataRoute &route)
{
    return route.linkId.isEmpty() && route.endpoint.isEmpty();
}

// A reading binding holds a route unless it reads a project point or is unbound; outside device
// points an empty route counts only for a binding that could read a value.
void appendReadingUse(QList<Use> &uses, RouteUseKind kind, const QString &owner, const QJsonObject &binding,
                      qint32 index)
{
    const QJsonValue modeValue = binding.value(QLatin1String("parseMode"));
    // A missing mode counts as key-value. A value that is present but not text becomes an empty
    // mode, which is not skipped here.
    const QString mode = modeValue.isUndefined() ? QString(ParseMode::KeyValue) : modeValue.toString();
    if (mode == ParseMode::DataPoint || mode == ParseMode::None)
        return;
    const DataRoute route = readRoute(binding, false);
    if (kind != RouteUseKind::DevicePoint && isEmptyRoute(route)) {
        // Wraps the binding in a stand-alone numeric display node so that BindingEntry can judge
        // it apart from its real widget. A route that names a card or an endpoint is listed
        // without this test.
        const QJsonObject probe{{QStringLiteral("type"), WidgetType::NumericDisplay.toString()},
                                {QStringLiteral("binding"), binding}};
        if (!BindingEntry::accepts(probe))
            return;
    }
    Use use;
    use.kind = kind;
    use.owner = owner;
    use.index = index;
    use.route = route;
    // The Modbus criteria are off, so RouteLookup::get leaves slave and function out of its key,
    // and bindings with the same transport, purpose and route share one result.
    use.filter = RouteFilter{bindingRouteTransport(mode), 1, 3, false};
    use.purpose = kind == RouteUseKind::DevicePoint ? RoutePurpose::DataPoint : RoutePurpose::Binding;
    uses.append(use);
}

QString memberText(const QJsonObject &object, QLatin1String key)
{
    return object.value(key).toString();
}

} // namespace

// The key names must agree with those in writeRoute, or a migrated route would not be read back.
DataRoute readRoute(const QJsonObject &object, bool command)
{
    if (command)
        return DataRoute{memberText(object, QLatin1String("commandTargetId")), memberText(object, QLatin1String("commandEndpoint"))};
    return DataRoute{memberText(object, QLatin1String("sourceCardId")), memberText(object, QLatin1String("sourceEndpoint"))};
}

// One widget can give several uses, in the order binding, curves, listen, send, and plans keep
// this order. Applying finds its places through this same walk, so a new kind of route must be
// added both here and in writeRoute.
QList<Use> routeUses(const Project &project)
{
    QList<Use> uses;
    for (const QJsonValue &value : project.logic.value(QLatin1String("points")).toArray()) {
        const QJsonObject point = value.toObject();
        if (!isDeviceDataPoint(point))
            continue;
        appendReadingUse(uses, RouteUseKind::DevicePoint, memberText(point, QLatin1String("name")),
                         point.value(QLatin1String("binding")).toObject(), -1);
    }
    const WidgetRegistry &registry = WidgetRegistry::instance();
    visitWidgets(project.widgets, [&](const QJsonObject &node) {
        const QString type = memberText(node, QLatin1String("type"));
        const QString id = memberText(node, QLatin1String("id"));
        const QJsonObject properties = node.value(QLatin1String("properties")).toObject();
        // A timing chart that reads channels takes its routes from its curves, so its node binding
        // is passed over.
        const bool timingChannels = type == WidgetType::DigitalTimingChart && TimingSource::usesChannels(properties);
        if (node.contains(QLatin1String("binding")) && !timingChannels)
            appendReadingUse(uses, RouteUseKind::WidgetBinding, id, node.value(QLatin1String("binding")).toObject(), -1);
        if (type == WidgetType::RealtimeChart || timingChannels) {
            // The curve number becomes the index of the use, which tells apart the curves of one
            // chart.
            const int curves = chartCurveCount(type, properties);
            for (int curve = 0; curve < curves; ++curve)
                appendReadingUse(uses, RouteUseKind::ChartCurve, id, chartCurveBinding(properties, curve), curve);
        }
        const WidgetMeta *meta = registry.find(type);
        // A type unknown to the registry has had its binding listed above, but its properties are
        // not searched for listen or send routes.
        if (!meta)
            return true;
        if (meta->prop(u"sourceCardId")) {
            const DataRoute route = readRoute(properties, false);
            // An unset listen route is no use at all, whereas a binding that could read a value is
            // listed even when its route is empty.
            if (!isEmptyRoute(route)) {
                Use use;
                use.kind = RouteUseKind::ListenRoute;
                use.owner = id;
                use.route = route;
                use.filter = RouteFilter{widgetReceiveTransport(type), 1, 3, false};
                use.purpose = RoutePurpose::ReceiveSource;
                uses.append(use);
            }
        }
        // A send route counts when the widget sends commands itself; one that names a Modbus or S7
        // write point is left out, even if send keys are still stored. The filter depends on the
        // widget's properties here.
        if (meta->prop(u"commandMode") && widgetSendsCommands(type, properties)
            && properties.value(ModbusWritePoint).toString().isEmpty()
            && properties.value(S7WritePoint).toString().isEmpty()
            && CommandEncoder::hasConfiguredSendRoute(properties, type)) {
            Use use;
            use.kind = RouteUseKind::DirectSend;
            use.owner = id;
            use.route = readRoute(properties, true);
            use.filter = CommandEncoder::sendRouteFilter(properties, type);
            use.purpose = RoutePurpose::Send;
            uses.append(use);
        }
        return true;
    });
    return uses;
}

RouteLookup::RouteLookup(const Project &project)
    : m_parserType(project.parserType())
{
    visitWidgets(project.widgets, [this](const QJsonObject &node) {
        if (isConnectionCard(memberText(node, QLatin1String("type")))) {
            m_cardIds.insert(memberText(node, QLatin1String("id")));
            QJsonObject card = node;
            // The copy leaves out nested widgets; cards among them are still collected, because
            // the walk visits them as nodes of their own.
            card.remove(QLatin1String("children"));
            m_cards.append(card);
        }
        return true;
    });
    m_resolver = std::make_unique<RouteResolver>(m_cards, m_parserType);
}

// Defined here because the header just forward-declares RouteResolver, and unique_ptr needs the
// complete type to delete it.
RouteLookup::~RouteLookup() = default;

RouteLookup::Result RouteLookup::get(const Use &use, const DataRoute &route)
{
    const bool modbus = use.filter.modbusCriteria;
    // Slave and function are set to -1 when they play no part, so uses that differ in nothing else
    // share an entry.
    const Key key{qint32(use.purpose), qint32(use.filter.transport), modbus ? use.filter.modbusSlave : -1,
                  modbus ? use.filter.modbusFunction : -1, route.linkId, route.endpoint};
    const auto found = m_cache.constFind(key);
    if (found != m_cache.constEnd())
        return found.value();
    Result result;
    // Unassigned and broadcast routes name no card but still go to the resolver. An unknown id
    // does not, so it gets its own message and is not counted as a resolution.
    if (route.linkId.isEmpty() || route.linkId == DataRoute::Broadcast || m_cardIds.contains(route.linkId)) {
        ++m_resolutions;
        result.route = m_resolver->resolve(use.filter, route, use.purpose, &result.problem,
                                           ModbusParserChoice::ChooseAtConnect);
    } else {
        result.problem = translated("连接引用不存在：%1").arg(quotedInput(route.linkId));
    }
    // Failures are stored too, so asking again returns the same problem text without another
    // resolution.
    m_cache.insert(key, result);
    return result;
}

// A migrated route has to name one card, so unassigned and broadcast routes are refused here
// although get accepts them. An empty endpoint passes this test and is left to the resolver.
QString RouteLookup::targetProblem(const Use &use, const DataRoute &route)
{
    if (route.linkId.isEmpty() || route.linkId == DataRoute::Broadcast)
        return translated("请选择目标连接");
    return get(use, route).problem;
}

} // namespace route_internal

// Routes are compared as stored: an unassigned route and one naming the card it resolves to are
// two entries.
QList<DataRoute> usedProjectRoutes(const Project &project)
{
    QList<DataRoute> routes;
    for (const route_internal::Use &use : route_internal::routeUses(project)) {
        if (!routes.contains(use.route))
            routes.append(use.route);
    }
    return routes;
}

// The order matters, because cardRouteMigrationSpec falls back to the first endpoint of the new
// card. A repeated endpoint stays repeated in the list, while labels keeps its last label.
QStringList cardRouteEndpoints(const QJsonObject &card, QHash<QString, QString> *labels)
{
    if (labels)
        labels->clear();
    QStringList endpoints;
    const QString type = card.value(QLatin1String("type")).toString();
    const QJsonObject properties = card.value(QLatin1String("properties")).toObject();
    if (type == WidgetType::CanConfigCard) {
        for (const CanChannelTarget &channel : configuredCanChannels(properties)) {
            endpoints.append(channel.id);
            if (labels)
                labels->insert(channel.id, canChannelLabel(channel));
        }
    } else if (type == WidgetType::TcpConfigCard) {
        for (const TcpTarget &target : clientTcpTargets(properties)) {
            const QString endpoint = target.endpoint();
            endpoints.append(endpoint);
            // A target named Pump is labelled "Pump · " followed by its endpoint; one without a
            // name shows the endpoint alone.
            if (labels)
                labels->insert(endpoint, target.name.isEmpty() ? endpoint : QString(target.name + u" · " + endpoint));
        }
    }
    return endpoints;
}

} // namespace tmsl
