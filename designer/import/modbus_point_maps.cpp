/*
 * Records a map file in a Modbus connection card and saves a map to a file the user names. Saving
 * runs in one line: ask for a name, settle format and ending in mapSaveTarget, confirm an
 * overwrite if the name changed, write, and report a failure through notice. Associating never
 * asks anything; it derives the old and new property values from one card snapshot and hands both
 * to replaceCardProperty. The message dialogs share runTextDialog, and no state is kept between
 * calls.
 */
#include "designer/import/modbus_point_maps.h"

#include "core/document/project.h"
#include "core/pointmap/modbus_map.h"
#include "core/protocol/data_route.h"
#include "core/protocol/tcp_targets.h"
#include "core/text/translation.h"
#include "designer/commands/project_edits.h"
#include "kit/button/button.h"
#include "kit/combo/combo_box.h"
#include "kit/label/label.h"
#include "runtime/app_dialog.h"
#include "widgets/file_dialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QPointer>
#include <QPushButton>

namespace tmsl {

namespace {

// The same key is used directly in the card's properties and inside a row of "tcpTargets".
constexpr QLatin1StringView kMapFileKey("modbusMapFile");
constexpr QLatin1StringView kPointMapSuffix(".mbmap.json");
constexpr QLatin1StringView kJsonSuffix(".json");
constexpr QLatin1StringView kCsvSuffix(".csv");

enum class TextDialogButtons { OkOnly, OkCancel };

// A modal dialog of a fixed preferred size holding one plain, wrapped text; true when accepted.
// Held weakly: whoever owns the parent may delete it while exec waits.
bool runTextDialog(QWidget *parent, const QString &title, const QString &text, const QString &objectName,
                   TextDialogButtons buttons)
{
    QPointer<AppDialog> dialog = new AppDialog(title, parent);
    dialog->setObjectName(objectName);
    dialog->setPreferredSize(QSize(480, 240));
    // Paths and error texts carry user names: never read as markup.
    auto *label = new LumoraQt::BodyLabel(text, dialog->widget());
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    dialog->viewLayout()->addWidget(label);
    if (buttons == TextDialogButtons::OkOnly)
        dialog->cancelButton()->hide();
    const int result = dialog->exec();
    // A dialog destroyed during exec counts as not accepted, whatever exec returned; the delete
    // below is then a no-op on null.
    const bool accepted = dialog && result == QDialog::Accepted;
    delete dialog.data();
    return accepted;
}

struct MapSaveTarget {
    QString path;
    bool csv = false;
};

// The file and format that an answered name and the picked filter stand for.
MapSaveTarget mapSaveTarget(const QString &answered, bool csvFilterChosen, MapSaveFormats formats)
{
    const bool endsCsv = answered.endsWith(kCsvSuffix, Qt::CaseInsensitive);
    const bool endsJson = answered.endsWith(kJsonSuffix, Qt::CaseInsensitive);
    MapSaveTarget target;
    // A typed ending outranks the picked filter: "a.json" under the CSV filter stays a point map,
    // while plain "a" becomes CSV. With PointMap this is false even for "a.csv", which ends up as
    // "a.csv.mbmap.json".
    target.csv = formats == MapSaveFormats::PointMapOrCsv && (endsCsv || (!endsJson && csvFilterChosen));
    target.path = answered;
    const QLatin1StringView suffix = target.csv ? kCsvSuffix : kPointMapSuffix;
    if (!target.path.endsWith(suffix, Qt::CaseInsensitive)) {
        // Only a plain ".json" gets here, since ".mbmap.json" already passed the suffix test:
        // "plant.json" is cut to "plant" and becomes "plant.mbmap.json".
        if (!target.csv && endsJson)
            target.path.chop(kJsonSuffix.size());
        target.path += suffix;
    }
    return target;
}

} // namespace

LumoraQt::PushButton *button(QWidget *parent, const QString &objectName, const QString &text)
{
    auto *created = new LumoraQt::PushButton(text, parent);
    created->setObjectName(objectName);
    return created;
}

LumoraQt::ComboBox *combo(QWidget *parent, const QString &objectName)
{
    auto *created = new LumoraQt::ComboBox(parent);
    created->setObjectName(objectName);
    return created;
}

void notice(QWidget *parent, const QString &title, const QString &text)
{
    runTextDialog(parent, title, text, QStringLiteral("modbusMapNotice"), TextDialogButtons::OkOnly);
}

bool associateMap(Project &project, const QJsonObject &card, const DataRoute &route, const QString &file)
{
    const QJsonObject properties = card.value(QLatin1StringView("properties")).toObject();
    // Relative even when it climbs out of the folder ("../"), so the project moves with its maps.
    const QString stored = QDir(project.assetBaseDir()).relativeFilePath(file);

    QString key = kMapFileKey;
    QJsonValue value = stored;
    if (!route.endpoint.isEmpty()) {
        const QList<TcpTarget> targets = clientTcpTargets(properties);
        qsizetype position = -1;
        // Stops at the first match, so of two targets with the same endpoint the earlier one gets
        // the map.
        for (qsizetype i = 0; i < targets.size() && position < 0; ++i) {
            if (targets.at(i).endpoint() == route.endpoint)
                position = i;
        }
        if (position < 0)
            return false;
        // The parsed list keeps every element in array order, so the positions agree.
        QJsonArray rows = properties.value(QLatin1StringView("tcpTargets")).toArray();
        // QJsonArray and QJsonObject hand out copies, so the changed row has to be put back into
        // rows, and rows into value.
        QJsonObject row = rows.at(position).toObject();
        row.insert(kMapFileKey, stored);
        rows[position] = row;
        key = QStringLiteral("tcpTargets");
        value = rows;
    }
    // The expected old value comes from the card snapshot and is undefined if the key was absent.
    // For an endpoint it is the whole "tcpTargets" array, so a change to another target since the
    // snapshot also makes the write fail.
    return replaceCardProperty(project.widgets, route.linkId, card.value(QLatin1StringView("type")).toString(), key,
                               properties.value(key), value);
}

QString saveMap(const ModbusMap &map, const QString &startPath, QWidget *parent, MapSaveFormats formats)
{
    const bool allowCsv = formats == MapSaveFormats::PointMapOrCsv;
    const QString title = allowCsv ? translated("导出 Modbus 点表…") : translated("另存为标准点表 (.mbmap.json)…");
    const QString pointMapFilter = translated("Tamsel Modbus 点表 (*.mbmap.json)");
    const QString csvFilter = translated("CSV 点表 (*.csv)");
    const QString filters = allowCsv ? pointMapFilter + QStringLiteral(";;") + csvFilter : pointMapFilter;

    // Without a file dialog hook the save ends like a cancel, with no notice.
    const auto ask = fileDialogs().saveFileNameWithFilter;
    if (!ask)
        return {};
    // Preset to the point map filter, so a name without an ending becomes a point map unless the
    // dialog reports the CSV filter. The choice is recognised by comparing the filter texts.
    QString chosenFilter = pointMapFilter;
    const QString answered = ask(parent, title, startPath, filters, &chosenFilter);
    if (answered.isEmpty())
        return {};

    const MapSaveTarget target = mapSaveTarget(answered, chosenFilter == csvFilter, formats);
    // The file dialog asked about the name it gave back, not about one with an ending added.
    if (target.path != answered && QFileInfo::exists(target.path)
        && !runTextDialog(parent, translated("覆盖现有文件？"), QDir::toNativeSeparators(target.path),
                          QStringLiteral("modbusMapOverwrite"), TextDialogButtons::OkCancel))
        return {};

    QString error;
    const bool written = target.csv ? map.saveCsv(target.path, &error) : map.save(target.path, &error);
    if (!written) {
        notice(parent, title, error);
        return {};
    }
    // May differ from the name the user typed, so callers should use this path.
    return target.path;
}

} // namespace tmsl
