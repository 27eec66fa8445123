/*
 * Collects the distinct card, endpoint and slave combinations that the project's Modbus points
 * read from, settles on one of them, and turns its points into a map that is saved to a file.
 * exportModbusPoints drives the run: modbusExportTargets builds a sorted list, chooseExportTarget
 * asks when it holds several entries, and the chosen index leads back into that same list. The map
 * is then extracted for that target and passed to saveMap. The project is only read.
 */
#include "designer/import/modbus_table_export.h"

#include "core/document/project.h"
#include "core/logic/data_points.h"
#include "core/pointmap/modbus_map_sync.h"
#include "core/protocol/data_route.h"
#include "core/text/translation.h"
#include "core/text/vocabulary.h"
#include "designer/import/modbus_point_maps.h"
#include "kit/combo/combo_box.h"
#include "runtime/app_dialog.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>

#include <algorithm>
#include <optional>

namespace tmsl {

namespace {

// The chooser over the targets; the chosen index, or nothing when the user cancelled.
std::optional<qsizetype> chooseExportTarget(const QList<ModbusExportTarget> &targets, const DataRoute &route,
                                            QWidget *parent)
{
    QPointer<AppDialog> dialog = new AppDialog(translated("选择导出的连接与从站"), parent);
    dialog->setObjectName(QStringLiteral("modbusExportRouteDialog"));
    dialog->setPreferredSize(QSize(560, 240));
    LumoraQt::ComboBox *choice = combo(dialog->widget(), QStringLiteral("modbusExportRoute"));
    // Items follow the targets one to one, so an item's index is its target's.
    for (const ModbusExportTarget &target : targets)
        choice->addItem(modbusExportTargetLabel(target));
    // The caller opens the chooser only for two or more targets, so the preferred index is never
    // -1 here.
    choice->setCurrentIndex(int(preferredExportTarget(targets, route)));
    dialog->viewLayout()->addWidget(choice);
    dialog->viewLayout()->addStretch(1);

    const int result = dialog->exec();
    std::optional<qsizetype> chosen;
    // The dialog must be tested first: the combo box is its child and is gone once the dialog has
    // been deleted during exec.
    if (dialog && result == QDialog::Accepted && choice->currentIndex() >= 0)
        chosen = choice->currentIndex();
    delete dialog.data();
    return chosen;
}

} // namespace

QList<ModbusExportTarget> modbusExportTargets(const Project &project)
{
    QList<ModbusExportTarget> targets;
    // Default slave by card id; points without a card share the entry of the empty id.
    QHash<QString, int> cardSlaves;
    const QJsonArray points = project.logic.value(QLatin1StringView("points")).toArray();
    for (const QJsonValue &value : points) {
        const QJsonObject point = value.toObject();
        if (!isDeviceDataPoint(point))
            continue;
        const QJsonObject binding = point.value(QLatin1StringView("binding")).toObject();
        if (binding.value(QLatin1StringView("parseMode")).toString() != ParseMode::Modbus)
            continue;
        ModbusExportTarget target;
        target.cardId = binding.value(QLatin1StringView("sourceCardId")).toString();
        target.endpoint = binding.value(QLatin1StringView("sourceEndpoint")).toString();
        // One walk of the widget tree per card, not per point.
        auto slave = cardSlaves.constFind(target.cardId);
        if (slave == cardSlaves.cend())
            slave = cardSlaves.insert(target.cardId,
                                      modbusRouteDefaultSlave(project, DataRoute{target.cardId, target.endpoint}));
        // The cached default is only the fallback passed along; the point's own binding is looked
        // at for each point, so one card can yield several slaves.
        target.slave = modbusPointSlave(binding, *slave);
        targets.append(target);
    }
    // std::unique drops only neighbouring duplicates, so the sort has to come first: points on
    // cards A, B, A with equal endpoint and slave leave A, B.
    std::sort(targets.begin(), targets.end());
    targets.erase(std::unique(targets.begin(), targets.end()), targets.end());
    return targets;
}

QString modbusExportTargetLabel(const ModbusExportTarget &target)
{
    QString connection = target.cardId.isEmpty() ? translated("自动连接") : target.cardId;
    if (!target.endpoint.isEmpty())
        connection += QStringLiteral(" · ") + target.endpoint;
    // Both values go into a single arg call, so a "%2" inside a card id is not taken for the
    // slave's placeholder. Card "c7" without endpoint and slave 3 gives "c7 · 从站 3".
    return translated("%1 · 从站 %2").arg(connection, QString::number(target.slave));
}

qsizetype preferredExportTarget(const QList<ModbusExportTarget> &targets, const DataRoute &route)
{
    if (targets.isEmpty())
        return -1;
    // Gives the position of the first match, or -1, so the two searches below can be chained.
    const auto first = [&targets](auto matches) -> qsizetype {
        const auto found = std::find_if(targets.cbegin(), targets.cend(), matches);
        return found == targets.cend() ? -1 : qsizetype(found - targets.cbegin());
    };
    qsizetype index = first([&route](const ModbusExportTarget &target) {
        return target.cardId == route.linkId && target.endpoint == route.endpoint;
    });
    // The list from modbusExportTargets is sorted, so this falls on the card's lowest endpoint,
    // and within it the lowest slave.
    if (index < 0)
        index = first([&route](const ModbusExportTarget &target) { return target.cardId == route.linkId; });
    return index < 0 ? 0 : index;
}

bool exportModbusPoints(const Project &project, const DataRoute &route, QWidget *parent)
{
    const QString title = translated("导出 Modbus 点表…");
    const QList<ModbusExportTarget> targets = modbusExportTargets(project);
    if (targets.isEmpty()) {
        notice(parent, title, translated("工程中还没有可导出的 Modbus 设备数据点。"));
        return false;
    }

    // A single target is exported without asking.
    qsizetype chosen = 0;
    if (targets.size() > 1) {
        const std::optional<qsizetype> picked = chooseExportTarget(targets, route, parent);
        if (!picked)
            return false;
        chosen = *picked;
    }
    const ModbusExportTarget &target = targets.at(chosen);

    QString error;
    // The slave is passed beside the route because targets may share card and endpoint and differ
    // only in it; the route alone would not tell them apart.
    const std::optional<ModbusMap> map =
        extractModbusMapFromProject(project, DataRoute{target.cardId, target.endpoint}, &error, target.slave);
    if (!map) {
        notice(parent, title, error);
        return false;
    }
    // An empty path means cancelled or failed, and saveMap has already shown a failure, so no
    // second notice is needed.
    return !saveMap(*map, project.assetBaseDir(), parent, MapSaveFormats::PointMapOrCsv).isEmpty();
}

} // namespace tmsl
