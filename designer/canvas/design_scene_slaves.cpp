// The design preview of every Modbus slave table: the registers of the card that serves as its
// simulated slave, or a notice when none or several qualify.
#include "designer/canvas/design_scene.h"

#include "core/catalog/widget_meta.h"
#include "core/protocol/data_route.h"
#include "core/text/vocabulary.h"
#include "designer/canvas/canvas_item.h"
#include "widgets/tables/modbus_slave_table.h"

namespace tmsl {

namespace {

QString slaveCardText(const CanvasItem *item, const QString &key)
{
    const QJsonValue value = item->propertyValue(key);
    return value.isString() ? value.toString() : QString();
}

bool isSlaveCard(const CanvasItem *item, const QString &projectParser)
{
    const QString &type = item->meta->type;
    if (type != QLatin1String("SerialConfigCard") && type != QLatin1String("TcpConfigCard")
        && type != QLatin1String("UdpConfigCard"))
        return false;
    if (slaveCardText(item, QStringLiteral("modbusRole")) != u"从站")
        return false;
    QString parser = slaveCardText(item, QStringLiteral("defaultParser"));
    if (parser.isEmpty() || parser == LinkParser::Inherit)
        parser = projectParser;
    return parser == QLatin1String("modbus") || parser == QLatin1String("modbus_tcp");
}

} // namespace

void DesignScene::refreshSlaveTables()
{
    QList<const CanvasItem *> slaves;
    QList<ModbusSlaveTableWidget *> tables;
    // The tree is walked in place, in all-items order: this runs on every edit, and listing each
    // item of a large canvas first adds up, as casting each widget would.
    const auto visit = [&](const auto &self, const CanvasItem *item) -> void {
        if (isSlaveCard(item, m_projectParser)) {
            slaves.append(item);
        } else if (item->meta->type == QLatin1String("ModbusSlaveTable")) {
            if (auto *table = qobject_cast<ModbusSlaveTableWidget *>(item->builtWidget()))
                tables.append(table);
        }
        for (const CanvasItem *child : std::as_const(item->canvasChildren))
            self(self, child);
    };
    const QList<CanvasItem *> roots = topLevelItems();
    for (const CanvasItem *item : roots)
        visit(visit, item);
    for (ModbusSlaveTableWidget *table : std::as_const(tables)) {
        const QString source = table->text("sourceCardId");
        const QString endpoint = table->text("sourceEndpoint");
        QList<const CanvasItem *> matches;
        if (endpoint.isEmpty()) {
            for (const CanvasItem *card : std::as_const(slaves)) {
                if (source.isEmpty() || source == DataRoute::Broadcast || card->id == source)
                    matches.append(card);
            }
        }
        if (matches.size() == 1) {
            const CanvasItem *card = matches.constFirst();
            QJsonObject properties = card->meta->defaultProperties();
            for (auto it = card->properties.constBegin(); it != card->properties.constEnd(); ++it)
                properties.insert(it.key(), it.value());
            table->showDesign(&properties, false, false);
        } else {
            table->showDesign(nullptr, matches.size() > 1, false);
        }
    }
}

} // namespace tmsl
