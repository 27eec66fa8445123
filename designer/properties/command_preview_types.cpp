#include "designer/properties/command_preview_types.h"

#include "core/catalog/widget_tree.h"
#include "core/document/project.h"
#include "core/document/route_resolution.h"
#include "core/text/translation.h"

#include <QSet>
#include <QStringList>

namespace tmsl {

CommandTargetPreview previewCommandTarget(const QJsonObject &properties, const QString &widgetType,
                                          const Project &project)
{
    CommandTargetPreview preview;
    const QString parser = project.parserType();
    const QString mode = CommandEncoder::prop(properties, QStringLiteral("commandMode"));
    const QString targetId = CommandEncoder::prop(properties, QStringLiteral("commandTargetId"));
    const QString requestedEndpoint = CommandEncoder::prop(properties, QStringLiteral("commandEndpoint"));
    const RouteFilter filter = CommandEncoder::sendRouteFilter(properties, widgetType);
    const QJsonArray &widgets = project.widgets;

    const std::optional<DataRoute> route
        = resolveProjectRoute(widgets, parser, filter, DataRoute{targetId, requestedEndpoint}, RoutePurpose::Send,
                              &preview.problem, ModbusParserChoice::ChooseAtConnect);
    if (!route) {
        preview.blocked = true;
        return preview;
    }
    preview.problem.clear();
    preview.connection = route->linkId;
    preview.endpoint = route->endpoint;
    const bool broadcast = preview.connection == DataRoute::Broadcast;
    if (broadcast && CommandEncoder::waitsForReply(properties)) {
        preview.blocked = true;
        preview.problem = translated("等待设备回复不支持广播发送，请选择具体连接");
        return preview;
    }

    QSet<QString> candidates;
    if (broadcast) {
        const bool endpointGiven = !requestedEndpoint.isEmpty();
        QList<QPair<QString, QString>> cards = routeConnections(widgets, filter, endpointGiven, parser);
        if (cards.isEmpty() && filter.transport == RouteTransport::Modbus) {
            // Cards that cannot speak Modbus can still carry its frames as plain bytes.
            RouteFilter bytes;
            bytes.transport = RouteTransport::Bytes;
            bytes.modbusCriteria = false;
            cards = routeConnections(widgets, bytes, endpointGiven, parser);
        }
        for (const auto &card : std::as_const(cards))
            candidates.insert(card.first);
    }

    const bool modbusMode = mode == u"Modbus";
    QStringList names;
    visitWidgets(widgets, [&](const QJsonObject &widget) {
        const QString id = widget.value(QLatin1String("id")).toString();
        const bool matches = broadcast ? candidates.contains(id) : id == preview.connection;
        if (matches) {
            QString name = id;
            if (modbusMode)
                name += QStringLiteral(" · ") + modbusRouteDescription(widget, project);
            names.append(name);
        }
        return true;
    });
    if (names.isEmpty()) {
        preview.problem = translated("尚未配置发送连接");
        return preview;
    }
    preview.text = (broadcast ? translated("广播到 %1") : translated("目标连接 %1")).arg(names.join(QStringLiteral(", ")));
    if (!preview.endpoint.isEmpty())
        preview.text += QStringLiteral(" · ") + preview.endpoint;
    return preview;
}

} // namespace tmsl
