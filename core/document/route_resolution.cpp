/*
 * Settles which connection card, and which sub-channel of it, a data route refers to in a
 * project's widget tree. The tree is read once into an Index held by RouteResolver: its connection
 * cards, the candidates for plain filters, and the first widget of a card id. resolve then takes a
 * filter, a partly filled route and a purpose through numbered steps, and hands back the route
 * with its blanks filled in, or nullopt with a translated reason. A tree without widgets gives
 * nothing to check against, so most steps let a route pass unchanged there. The free functions
 * answer the same questions for a single card or a single route.
 */
#include "core/document/route_resolution.h"

#include "core/can/can_channels.h"
#include "core/catalog/widget_tree.h"
#include "core/document/project.h"
#include "core/protocol/frame_templates.h"
#include "core/protocol/modbus_parser.h"
#include "core/protocol/tcp_targets.h"
#include "core/text/quoted_input.h"
#include "core/text/translation.h"
#include "core/text/vocabulary.h"

#include <QHash>
#include <QSet>

namespace tmsl {

namespace {

// The reason is dropped when the caller passed a null error; a caller that wants it must pass a
// string.
bool answerNone(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return false;
}

// The card's own parser wins unless it is missing, empty or set to inherit; in those cases the
// project's default applies.
QString cardParser(const QJsonObject &properties, const QString &defaultParser)
{
    const QString own = properties.value(QLatin1String("defaultParser")).toString();
    return own.isEmpty() || own == LinkParser::Inherit ? defaultParser : own;
}

// A slave address out of 1..247 counts as the nearer limit; anything but a whole number as 1.
qint32 limitedSlave(const QJsonObject &properties)
{
    // Examples: 300 gives 247, 0 gives 1, and 2.5 or a missing value gives 1.
    const QJsonValue value = properties.value(QLatin1String("modbusSlave"));
    if (!isStrictInt(value))
        return 1;
    return qint32(qBound(1.0, value.toDouble(), 247.0));
}

// A card is a local slave table only when three things hold together: its type can carry the
// ModbusSlave transport, its effective parser is exactly "modbus" or "modbus_tcp", and its role is
// the slave one. With "modbus_ascii" the role has no effect here.
bool isLocalSlaveTable(const QString &type, const QJsonObject &properties, const QString &parser)
{
    return supportsRouteTransport(type, RouteTransport::ModbusSlave) && (parser == u"modbus" || parser == u"modbus_tcp")
        && properties.value(QLatin1String("modbusRole")).toString() == u"从站";
}

// With modbusCriteria off, the card checks do not read the filter's function code and slave
// address, so those may stay at their defaults.
RouteFilter transportOnly(RouteTransport transport)
{
    RouteFilter filter;
    filter.transport = transport;
    filter.modbusCriteria = false;
    return filter;
}

// The connection cards of a tree in walk order, read once.
QList<RouteCard> collectCards(const QJsonArray &widgets, const QString &defaultParser)
{
    QList<RouteCard> cards;
    // The visitor returns true to go on with the walk; the cards inside containers count as well
    // as those at the top.
    visitWidgets(widgets, [&](const QJsonObject &widget) {
        if (isConnectionCard(widget.value(QLatin1String("type")).toString()))
            cards.append(RouteCard(widget, defaultParser));
        return true;
    });
    return cards;
}

// Cards without an id are left out, because a route names its card by id and an empty linkId means
// automatic choice. Cards sharing an id stay separate entries, so an automatic route between them
// counts as ambiguous.
QList<QPair<QString, QString>> connectionsOf(const QList<RouteCard> &cardList, const RouteFilter &filter,
                                             bool endpointGiven)
{
    QList<QPair<QString, QString>> cards;
    for (const RouteCard &card : cardList) {
        if (!card.id.isEmpty() && card.supports(filter, endpointGiven))
            cards.append({card.id, card.type});
    }
    return cards;
}

} // namespace

// The tree as one pass of route resolution sees it. It is filled by the constructor and then only
// read, which lets copies of a resolver share it.
struct RouteResolver::Index {
    // What resolve reads of the first widget of a card id: the widget, and the sub-channels of a
    // CAN or TCP card, parsed once for the pass rather than once per route.
    struct FirstWidget {
        QJsonObject widget;
        QList<CanChannelTarget> canChannels;
        QList<TcpTarget> tcpTargets;
    };
    // Takes ModbusSlave as the highest transport value. A transport numbered above it would get no
    // table here and no bit in RouteCard::transports, so no RouteCard would support it.
    static constexpr qint32 transportCount = qint32(RouteTransport::ModbusSlave) + 1;

    QJsonArray widgets;
    QList<RouteCard> cards;
    // The first widget of every card id: a resolved route names a card, and another widget
    // earlier in the tree may carry the same id. Other ids are looked up by a walk.
    QHash<QString, FirstWidget> firstByCardId;
    // connectionsOf for every transport without Modbus criteria, by transport and whether an
    // endpoint is given: the candidates of nearly every route, which would otherwise be collected
    // anew for each one.
    QList<QPair<QString, QString>> plainCandidates[transportCount][2];
    // Their card ids: an explicit route is looked up among them, and a transport may have a
    // hundred candidates.
    QSet<QString> plainCandidateIds[transportCount][2];

    // The order matters: the first walk gathers the cards and reserves an entry for their ids, the
    // tables are then built from those cards, and the second walk fills the reserved entries.
    Index(const QJsonArray &tree, const QString &defaultParser)
        : widgets(tree)
    {
        visitWidgets(tree, [&](const QJsonObject &widget) {
            if (isConnectionCard(widget.value(QLatin1String("type")).toString())) {
                RouteCard card(widget, defaultParser);
                // Only a placeholder. The card at hand may not be the first widget with this id,
                // so what the entry holds is decided by the second walk.
                firstByCardId.insert(card.id, FirstWidget());
                cards.append(std::move(card));
            }
            return true;
        });
        for (qint32 transport = 0; transport < transportCount; ++transport) {
            for (int endpointGiven = 0; endpointGiven < 2; ++endpointGiven) {
                plainCandidates[transport][endpointGiven] =
                    connectionsOf(cards, transportOnly(RouteTransport(transport)), endpointGiven != 0);
                for (const auto &candidate : std::as_const(plainCandidates[transport][endpointGiven]))
                    plainCandidateIds[transport][endpointGiven].insert(candidate.first);
            }
        }
        if (firstByCardId.isEmpty())
            return;
        // Cards usually stand early in the tree, so this second walk mostly stops after a few widgets.
        qsizetype open = firstByCardId.size();
        // With a label "A" standing before a card "A", the label is what gets stored. The isEmpty
        // test keeps later widgets of the same id from replacing it, and the count in open ends
        // the walk once no entry is waiting.
        visitWidgets(tree, [&](const QJsonObject &widget) {
            const auto found = firstByCardId.find(widget.value(QLatin1String("id")).toString());
            if (found != firstByCardId.end() && found->widget.isEmpty()) {
                *found = firstWidget(widget);
                if (--open == 0)
                    return false;
            }
            return true;
        });
    }

    // The sub-channel lists stay empty for other widget types, so resolve must look at the type
    // before it draws a conclusion from an empty list.
    static FirstWidget firstWidget(const QJsonObject &widget)
    {
        FirstWidget first{widget, {}, {}};
        const QString type = widget.value(QLatin1String("type")).toString();
        const QJsonObject properties = widget.value(QLatin1String("properties")).toObject();
        if (type == WidgetType::CanConfigCard)
            first.canChannels = configuredCanChannels(properties);
        else if (type == WidgetType::TcpConfigCard)
            first.tcpTargets = clientTcpTargets(properties);
        return first;
    }

    // The candidates of a filter, as connectionsOf gives them.
    QList<QPair<QString, QString>> candidates(const RouteFilter &filter, bool endpointGiven) const
    {
        const qint32 transport = qint32(filter.transport);
        // Modbus criteria bring in a function code and a slave address, which the tables are not
        // keyed by, so such filters go through the cards again. candidateIds must keep the very
        // same condition, or its ids would not match this list.
        if (filter.modbusCriteria || transport < 0 || transport >= transportCount)
            return connectionsOf(cards, filter, endpointGiven);
        return plainCandidates[transport][endpointGiven ? 1 : 0];
    }

    // The card ids of candidates(filter, endpointGiven), or null where those are collected anew.
    const QSet<QString> *candidateIds(const RouteFilter &filter, bool endpointGiven) const
    {
        const qint32 transport = qint32(filter.transport);
        if (filter.modbusCriteria || transport < 0 || transport >= transportCount)
            return nullptr;
        // Points into the index, so it is valid only as long as the index lives; resolve uses it
        // within one call while m_index holds on to it.
        return &plainCandidateIds[transport][endpointGiven ? 1 : 0];
    }

    // The first widget whose "id" is id; empty when none.
    QJsonObject widgetObject(const QString &id) const
    {
        const auto found = firstByCardId.constFind(id);
        if (found != firstByCardId.constEnd())
            return found->widget;
        QJsonObject first;
        // Returning false ends the walk at the first match, which gives the same "first in tree
        // order" rule as the stored entries.
        visitWidgets(widgets, [&](const QJsonObject &widget) {
            if (widget.value(QLatin1String("id")).toString() != id)
                return true;
            first = widget;
            return false;
        });
        return first;
    }

    // The same with its sub-channels, read once per pass for card ids.
    FirstWidget widgetById(const QString &id) const
    {
        const auto found = firstByCardId.constFind(id);
        if (found != firstByCardId.constEnd())
            return *found;
        // An id that belongs to no card has no stored entry, so its widget is searched for and
        // parsed on each call.
        const QJsonObject widget = widgetObject(id);
        return widget.isEmpty() ? FirstWidget() : firstWidget(widget);
    }
};

// Works out in advance what supports needs, so that testing many filters against a card does not
// read its JSON again.
RouteCard::RouteCard(const QJsonObject &card, const QString &defaultParser)
    : widget(card),
      id(card.value(QLatin1String("id")).toString()),
      type(card.value(QLatin1String("type")).toString())
{
    // One bit per transport, at the position of its enum value: the transport with value 2 sets
    // bit 4.
    for (qint32 transport = 0; transport <= qint32(RouteTransport::ModbusSlave); ++transport) {
        if (supportsRouteTransport(type, RouteTransport(transport)))
            transports |= 1u << transport;
    }
    acceptsEndpoint = cardAcceptsEndpoint(type);
    const bool modbusCard = (transports & (1u << qint32(RouteTransport::Modbus)))
        || (transports & (1u << qint32(RouteTransport::ModbusSlave)));
    // The Modbus fields keep their defaults for such a card. supports does not reach them: the two
    // Modbus transports already fail its bit test, and the others return before it reads them.
    if (!modbusCard)
        return;
    const QJsonObject properties = card.value(QLatin1String("properties")).toObject();
    const QString parser = cardParser(properties, defaultParser);
    // A card that receives through frame templates does not count as parsing Modbus, even when its
    // parser is a Modbus one.
    modbusParsed = FrameTemplates::receiveIds(properties).isEmpty() && isModbusParser(parser);
    slaveTable = isLocalSlaveTable(type, properties, parser);
    slave = limitedSlave(properties);
}

// The tests go from general to narrow: transport, sub-channel, then the Modbus details.
// routeCardSupports applies the same rules to a JSON card, so a change here has to be made there
// too.
bool RouteCard::supports(const RouteFilter &filter, bool endpointGiven) const
{
    if (!(transports & (1u << qint32(filter.transport))))
        return false;
    if (endpointGiven && !acceptsEndpoint)
        return false;
    if (filter.transport != RouteTransport::Modbus && filter.transport != RouteTransport::ModbusSlave)
        return true;
    if (!modbusParsed)
        return false;
    if (filter.transport == RouteTransport::ModbusSlave)
        return slaveTable;
    // An ordinary Modbus card talks to remote devices, so function code and slave address do not
    // limit it; the tests below concern only a local slave table.
    if (!slaveTable)
        return true;
    // A local slave table used for Modbus traffic is addressed as a whole, so a route with a
    // sub-channel cannot mean it.
    if (endpointGiven)
        return false;
    if (!filter.modbusCriteria)
        return true;
    // A local table takes part only for function codes 5, 6 and 16, and only under its own
    // address. With a table at slave 1, function 6 to slave 1 fits, while function 3 to slave 1 or
    // function 6 to slave 2 does not.
    const bool writes = filter.modbusFunction == 5 || filter.modbusFunction == 6 || filter.modbusFunction == 16;
    return writes && slave == filter.modbusSlave;
}

// The rules of RouteCard::supports for one card at hand, without building a RouteCard. The
// properties are read only for the two Modbus transports. The id is not looked at, so a card
// without one can pass here and still be missing from routeConnections.
bool routeCardSupports(const QJsonObject &card, const RouteFilter &filter, bool endpointGiven,
                       const QString &defaultParser)
{
    const QString type = card.value(QLatin1String("type")).toString();
    if (!supportsRouteTransport(type, filter.transport))
        return false;
    if (endpointGiven && !cardAcceptsEndpoint(type))
        return false;
    if (filter.transport != RouteTransport::Modbus && filter.transport != RouteTransport::ModbusSlave)
        return true;
    const QJsonObject properties = card.value(QLatin1String("properties")).toObject();
    const QString parser = cardParser(properties, defaultParser);
    if (!FrameTemplates::receiveIds(properties).isEmpty() || !isModbusParser(parser))
        return false;
    const bool slaveTable = isLocalSlaveTable(type, properties, parser);
    if (filter.transport == RouteTransport::ModbusSlave)
        return slaveTable;
    if (!slaveTable)
        return true;
    if (endpointGiven)
        return false;
    if (!filter.modbusCriteria)
        return true;
    const bool writes = filter.modbusFunction == 5 || filter.modbusFunction == 6 || filter.modbusFunction == 16;
    return writes && limitedSlave(properties) == filter.modbusSlave;
}

// Collects the cards afresh on each call; no Index is built, as a single filter would not repay
// its tables.
QList<QPair<QString, QString>> routeConnections(const QJsonArray &widgets, const RouteFilter &filter, bool endpointGiven,
                                                const QString &defaultParser)
{
    return connectionsOf(collectCards(widgets, defaultParser), filter, endpointGiven);
}

// Builds a whole index for one route and drops it again. To resolve many routes of the same tree,
// keep one RouteResolver and call resolve on it.
std::optional<DataRoute> resolveProjectRoute(const QJsonArray &widgets, const QString &defaultParser,
                                             const RouteFilter &filter, DataRoute route, RoutePurpose purpose,
                                             QString *error, ModbusParserChoice choice)
{
    return RouteResolver(widgets, defaultParser).resolve(filter, std::move(route), purpose, error, choice);
}

// The index keeps its own copy of the array, so later changes to the project's tree are not seen;
// a changed tree needs a new resolver.
RouteResolver::RouteResolver(const QJsonArray &widgets, const QString &defaultParser)
    : m_index(std::make_shared<const Index>(widgets, defaultParser)), m_defaultParser(defaultParser)
{
}

// On failure the result is nullopt and the reason goes to error; on success error is left as it
// was, so callers must judge by the result and not by the text. The steps depend on their order,
// since later ones rely on what earlier ones have ruled out.
std::optional<DataRoute> RouteResolver::resolve(const RouteFilter &filter, DataRoute route, RoutePurpose purpose,
                                                QString *error, ModbusParserChoice choice) const
{
    const QJsonArray &widgets = m_index->widgets;
    const QString &defaultParser = m_defaultParser;
    const RouteTransport transport = filter.transport;
    const bool endpointGiven = !route.endpoint.isEmpty();
    // 1. Sub-channels only where the traffic has them.
    if (endpointGiven && transport != RouteTransport::Messages && transport != RouteTransport::Bytes
        && transport != RouteTransport::Can && transport != RouteTransport::Modbus) {
        answerNone(error, translated("当前模式不支持子通道"));
        return std::nullopt;
    }
    // S7 has no automatic choice: the link must be named, even in a tree with a single S7 card or
    // with no widgets at all.
    if (!endpointGiven && transport == RouteTransport::S7 && route.linkId.isEmpty()) {
        answerNone(error, translated("请选择 S7 连接"));
        return std::nullopt;
    }

    // 2. Candidates.
    QList<QPair<QString, QString>> candidates = m_index->candidates(filter, endpointGiven);
    const QSet<QString> *candidateIds = m_index->candidateIds(filter, endpointGiven);
    // Marks where the precomputed candidates end. Step 3 may append more, which candidateIds does
    // not know, and step 7 searches those separately.
    const qsizetype collected = candidates.size();
    const bool broadcast = route.linkId == DataRoute::Broadcast;
    const bool explicitCard = !route.linkId.isEmpty() && !broadcast;

    // 3. Cards that carry bytes but parse Modbus only once connected.
    if (transport == RouteTransport::Modbus && choice == ModbusParserChoice::ChooseAtConnect
        && (explicitCard || candidates.isEmpty())) {
        // A named card is the only one considered; with automatic choice, all cards are, but only
        // because no candidate parses Modbus already.
        for (const RouteCard &card : m_index->cards) {
            if (card.id.isEmpty() || (explicitCard && card.id != route.linkId))
                continue;
            // Modbus support is asked without the endpoint and without criteria on purpose. A
            // local slave table refuses Modbus once an endpoint is given, so asking with the
            // endpoint could admit it here as a card that merely carries bytes.
            if (card.supports(transportOnly(RouteTransport::Bytes), endpointGiven)
                && !card.supports(transportOnly(RouteTransport::Modbus), false))
                candidates.append({card.id, card.type});
        }
    }

    // 4.
    if (transport == RouteTransport::Modbus && !explicitCard && candidates.isEmpty() && !widgets.isEmpty()) {
        // A broadcast also ends here when no card fits, because explicitCard is false for it.
        answerNone(error, translated("请选择启用 Modbus RTU、ASCII 或 TCP 的连接"));
        return std::nullopt;
    }

    // 5. Broadcast.
    if (broadcast) {
        if (purpose == RoutePurpose::DataPoint) {
            answerNone(error, translated("工程数据点需要唯一来源，可用计算点汇总多路数据"));
            return std::nullopt;
        }
        if (transport == RouteTransport::S7) {
            answerNone(error, translated("连接 %1 与收发模式不匹配").arg(quotedInput(route.linkId)));
            return std::nullopt;
        }
        // Returned as given: a broadcast names no single card, so an endpoint in it is not
        // compared with any card's sub-channels.
        return route;
    }

    // From here on the link is either empty or an explicit card id.
    if (route.linkId.isEmpty()) {
        // 6. Automatic.
        if (purpose == RoutePurpose::Binding && candidates.isEmpty() && !widgets.isEmpty()) {
            answerNone(error, translated("没有与绑定模式匹配的连接"));
            return std::nullopt;
        }
        if (candidates.size() > 1) {
            answerNone(error, purpose == RoutePurpose::Send
                                  ? translated("有多个匹配的发送连接，请选择目标连接或明确启用广播")
                                  : translated("有多个匹配的来源连接，请明确选择"));
            return std::nullopt;
        }
        // Left open without an error: the purpose is not a binding, or the tree has no widgets.
        // The link stays empty and step 8 is skipped.
        if (candidates.isEmpty())
            return route;
        route.linkId = candidates.constFirst().first;
    } else {
        // 7. Explicit.
        // The candidates collected for the pass by their ids, those added since one by one.
        const auto named = [&](const auto &candidate) { return candidate.first == route.linkId; };
        // With a table at hand, the id set answers for the first collected entries and only the
        // appended ones are scanned. Without one (Modbus criteria), the whole list is scanned.
        const bool listed = candidateIds ? candidateIds->contains(route.linkId)
                                               || std::any_of(candidates.cbegin() + collected, candidates.cend(), named)
                                         : std::any_of(candidates.cbegin(), candidates.cend(), named);
        if (!listed) {
            if (widgets.isEmpty())
                return route;
            // Tells a slave table that failed the criteria from a card that does not parse Modbus
            // at all. For example, function 3 aimed at a local table gets this message, not the
            // one about Modbus parsing being off.
            if (filter.modbusCriteria) {
                const auto slaves = connectionsOf(m_index->cards, transportOnly(RouteTransport::ModbusSlave), false);
                const bool localSlave = std::any_of(slaves.cbegin(), slaves.cend(),
                                                    [&](const auto &slave) { return slave.first == route.linkId; });
                if (localSlave) {
                    answerNone(error, translated("本机 Modbus 从站 %1 不匹配此功能码、从站地址或子通道").arg(quotedInput(route.linkId)));
                    return std::nullopt;
                }
            }
            answerNone(error, transport == RouteTransport::Modbus
                                  ? translated("连接 %1 未启用 Modbus 解析").arg(quotedInput(route.linkId))
                                  : translated("连接 %1 与收发模式不匹配").arg(quotedInput(route.linkId)));
            return std::nullopt;
        }
    }

    // 8. Sub-channel of the chosen card.
    if (transport == RouteTransport::ModbusSlave)
        return route;
    // The id is looked up in tree order, so the type tested below is that of the first widget with
    // this id. Types other than CAN and TCP cards leave the route as it is.
    const Index::FirstWidget first = m_index->widgetById(route.linkId);
    const QJsonObject &card = first.widget;
    if (card.isEmpty())
        return route;
    const QString type = card.value(QLatin1String("type")).toString();
    if (type == WidgetType::CanConfigCard) {
        const QList<CanChannelTarget> &channels = first.canChannels;
        if (!channels.isEmpty() && !route.endpoint.isEmpty()) {
            const bool known = std::any_of(channels.cbegin(), channels.cend(),
                                           [&](const CanChannelTarget &channel) { return channel.id == route.endpoint; });
            if (!known) {
                answerNone(error, translated("CAN 连接 %1 中没有子通道 %2").arg(quotedInput(route.linkId), quotedInput(route.endpoint)));
                return std::nullopt;
            }
        } else if (!channels.isEmpty()) {
            // A receive source without an endpoint stands for the whole card, so it is not
            // narrowed, even when there is just one channel.
            if (purpose == RoutePurpose::ReceiveSource)
                return route;
            if (channels.size() != 1) {
                answerNone(error, translated("CAN 连接 %1 配置了多个通道，请选择子通道").arg(quotedInput(route.linkId)));
                return std::nullopt;
            }
            // The only channel is written into the route, so the caller gets a complete address: a
            // card with the single channel "c1" turns an empty endpoint into "c1".
            route.endpoint = channels.constFirst().id;
        } else if (!route.endpoint.isEmpty()) {
            answerNone(error, translated("CAN 连接 %1 未启用多通道，请清空子通道").arg(quotedInput(route.linkId)));
            return std::nullopt;
        }
    } else if (type == WidgetType::TcpConfigCard) {
        const QList<TcpTarget> &targets = first.tcpTargets;
        // Unlike a CAN card without channels, a TCP card without client targets does not refuse a
        // given endpoint; the route goes back as it came.
        if (targets.isEmpty())
            return route;
        if (purpose == RoutePurpose::ReceiveSource && route.endpoint.isEmpty())
            return route;
        // A local slave table keeps its endpoint empty. Filling in its single target would produce
        // a route that the Modbus rules above refuse for this card.
        if (transport == RouteTransport::Modbus && route.endpoint.isEmpty()
            && routeCardSupports(card, transportOnly(RouteTransport::ModbusSlave), false, defaultParser))
            return route;
        if (!route.endpoint.isEmpty()) {
            // Targets are compared by the text endpoint() gives, the same text that is filled in
            // below for a single target; stored routes depend on that form.
            const bool known = std::any_of(targets.cbegin(), targets.cend(),
                                           [&](const TcpTarget &target) { return target.endpoint() == route.endpoint; });
            if (!known) {
                answerNone(error, translated("TCP 连接 %1 中没有子通道 %2").arg(quotedInput(route.linkId), quotedInput(route.endpoint)));
                return std::nullopt;
            }
        } else if (targets.size() == 1) {
            route.endpoint = targets.constFirst().endpoint();
        } else {
            answerNone(error, translated("TCP 连接 %1 配置了多台设备，请选择子通道").arg(quotedInput(route.linkId)));
            return std::nullopt;
        }
    }
    return route;
}

QJsonObject RouteResolver::widgetById(const QString &id) const
{
    return m_index->widgetObject(id);
}

// Gives the label for how a card would carry Modbus traffic.
QString modbusRouteDescription(const QJsonObject &card, const Project &project)
{
    const QJsonObject properties = card.value(QLatin1String("properties")).toObject();
    const QString parser = project.linkReceiveFormat(properties).parser;
    if (!isModbusParser(parser))
        return translated("连接时选择 Modbus 解析");
    // Must come before the parser names: a slave table's parser is itself "modbus" or
    // "modbus_tcp", so it would otherwise be labelled as an ordinary connection.
    if (routeCardSupports(card, transportOnly(RouteTransport::ModbusSlave), false, project.parserType()))
        return translated("本机 Modbus 从站表");
    if (parser == u"modbus_tcp")
        return QStringLiteral("Modbus TCP");
    if (parser == u"modbus_ascii")
        return QStringLiteral("Modbus ASCII");
    // What remains is RTU framing, so only the card type decides: on a TCP card the RTU frames
    // travel over a TCP connection.
    return card.value(QLatin1String("type")).toString() == WidgetType::TcpConfigCard ? QStringLiteral("Modbus RTU over TCP")
                                                                            : QStringLiteral("Modbus RTU");
}

} // namespace tmsl
