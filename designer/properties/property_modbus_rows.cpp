// The Modbus pieces of the binding form: the function code filter, the rule for the bit, type and
// register order rows, the point map picker and the 64-bit write value validator.
#include "designer/properties/property_editor.h"

#include "core/catalog/widget_meta.h"
#include "core/document/project.h"
#include "core/document/route_resolution.h"
#include "core/encoder/command_encoder.h"
#include "core/pointmap/modbus_map_table.h"
#include "core/protocol/modbus_area.h"
#include "core/protocol/tcp_targets.h"
#include "core/text/translation.h"
#include "core/text/value_text.h"
#include "core/text/vocabulary.h"
#include "designer/canvas/canvas_item.h"
#include "designer/canvas/design_scene.h"
#include "designer/properties/json_number.h"
#include "designer/properties/property_editor_p.h"
#include "designer/properties/property_rows.h"
#include "kit/combo/combo_box.h"
#include "kit/combo/editable_combo_box.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>

namespace tmsl {

ModbusIntegerValidator::ModbusIntegerValidator(const QString &pattern, const QString &dataType, QObject *parent)
    : QRegularExpressionValidator(QRegularExpression(pattern), parent), m_dataType(dataType)
{
}

// Runs in two stages: the pattern decides first, and its Invalid or Intermediate result is
// returned as it is. Only text that matches in full is handed to the encoder, which must be able
// to turn it into registers of the chosen type. A failure there gives Intermediate rather than
// Invalid, so the user can still edit the text, while a line edit does not treat it as finished
// input.
QValidator::State ModbusIntegerValidator::validate(QString &input, int &pos) const
{
    const State state = QRegularExpressionValidator::validate(input, pos);
    if (state != Acceptable)
        return state;
    // Digits past the type's range still match the pattern; they must not count as a value.
    return CommandEncoder::modbusRegisters(input, m_dataType, QString()) ? Acceptable : Intermediate;
}

// The code travels as item data and the visible text is only a label, so readers of this combo
// should use the data, not the text or the index.
LumoraQt::ComboBox *makeModbusFcCombo(QWidget *parent, int functionCode)
{
    auto *combo = new LumoraQt::ComboBox(parent);
    // The list is built once and holds untranslated source text; translation happens in the loop,
    // on each call.
    static const QList<QPair<int, const char *>> codes = {
        {-1, "不限功能码"}, {1, "01 读线圈"}, {2, "02 读离散输入"}, {3, "03 读保持寄存器"}, {4, "04 读输入寄存器"},
    };
    for (const auto &[code, text] : codes)
        combo->addItem(translated(text), QIcon(), code);
    // A stored code without an entry gets one of its own instead of being shown as another choice.
    // With functionCode 6, findData gives -1, a sixth item is appended and index becomes 5.
    int index = combo->findData(functionCode);
    if (index < 0) {
        combo->addItem(translated("功能码 %1").arg(functionCode), QIcon(), functionCode);
        index = combo->count() - 1;
    }
    combo->setCurrentIndex(index);
    return combo;
}

// Decides only which of the three rows are visible; the binding is not changed, so values in
// hidden rows stay stored.
void PropertyEditor::setModbusReadFields(const QJsonObject &binding, const QString &bitRow, const QString &typeRow,
                                         const QString &orderRow)
{
    const QJsonValue areaValue = binding.value(QStringLiteral("mbArea"));
    // A missing or non-string area counts as holding registers, just as a missing type below
    // counts as uint16, so an empty binding still gives a definite set of rows.
    const QString area = areaValue.isString() ? areaValue.toString() : ModbusArea::HoldingRegisters.toString();
    const QString code = ModbusArea::prefix(area);
    const bool registers = code == QLatin1String("hr") || code == QLatin1String("ir");
    const int bit = intPropertyOr(binding, QStringLiteral("mbBit"), -1);
    const QJsonValue typeValue = binding.value(QStringLiteral("mbDataType"));
    const QString dataType = typeValue.isString() ? typeValue.toString() : QStringLiteral("uint16");
    // A bit from 0 to 15 picks one bit out of a register, which leaves nothing for type and order
    // to describe. The default -1, or a value such as 16, means the whole register is read.
    const bool wholeRegister = registers && (bit < 0 || bit > 15);
    setRowVisible(bitRow, registers);
    setRowVisible(typeRow, wholeRegister);
    setRowVisible(orderRow, wholeRegister && CommandEncoder::usesRegisterOrder(dataType));
}

namespace {

// Returns null when the form has no such row: the hash then yields a pair of null pointers and
// qobject_cast passes null on. Callers must check the result.
LumoraQt::EditableComboBox *modbusMapPickerBox(const QHash<QString, QPair<QWidget *, QWidget *>> &rows)
{
    return qobject_cast<LumoraQt::EditableComboBox *>(rows.value(QStringLiteral("binding.mbMapSignal")).second);
}

} // namespace

// Works through two caches: the route leads to a map file path, and a changed path leads to a
// newly loaded map and a refilled picker. Without Modbus or a project the path stays empty, which
// drops the map and hides the row.
void PropertyEditor::updateModbusMapPicker(const QJsonArray &widgets, const DataRoute &route, bool modbus,
                                           quint64 widgetsRevision)
{
    QString path;
    if (modbus && project) {
        const QString parser = project->parserType();
        const QString assetBaseDir = project->assetBaseDir();
        // Resolving walks the whole tree; while typing in a row the tree and the route stay the same.
        if (widgetsRevision != 0 && modbusMapRoute && modbusMapRoute->widgetsRevision == widgetsRevision
            && modbusMapRoute->route == route && modbusMapRoute->parser == parser
            && modbusMapRoute->assetBaseDir == assetBaseDir) {
            path = modbusMapRoute->path;
        } else {
            RouteFilter filter;
            filter.transport = RouteTransport::Modbus;
            filter.modbusCriteria = false;
            const std::optional<DataRoute> resolved = resolveProjectRoute(
                widgets, parser, filter, route, RoutePurpose::Binding, nullptr, ModbusParserChoice::ChooseAtConnect);
            if (resolved && !resolved->linkId.isEmpty()) {
                const QJsonObject card = widgetById(widgets, resolved->linkId);
                const QString file =
                    modbusMapFileForEndpoint(card.value(QStringLiteral("properties")).toObject(), resolved->endpoint);
                // absoluteFilePath joins a relative file name to the asset directory and leaves an
                // absolute one unchanged.
                if (!file.isEmpty())
                    path = QDir(assetBaseDir).absoluteFilePath(file);
            }
            // Revision 0 is never stored or matched, so such calls resolve the route each time. An
            // empty path is remembered too, which spares repeating a search that found no map.
            if (widgetsRevision != 0)
                modbusMapRoute = ModbusMapRoute{widgetsRevision, route, parser, assetBaseDir, path};
        }
    }

    LumoraQt::EditableComboBox *picker = modbusMapPickerBox(rows);
    if (path != modbusMapPath) {
        // The path is recorded before loading, so a file that fails to load is not tried again on
        // each call, only after the path has changed.
        modbusMapPath = path;
        modbusMapCache.reset();
        if (!path.isEmpty() && loadModbusMap)
            modbusMapCache = loadModbusMap(path);
        if (picker) {
            // Clearing and filling would otherwise emit index changes that look like a choice by
            // the user. The earlier blocking state is restored at the end, so a block set by a
            // caller survives.
            const bool wasBlocked = picker->blockSignals(true);
            picker->clear();
            QStringList texts;
            if (modbusMapCache) {
                // Items must stay in the order of the points, without sorting or skipping, because
                // selectModbusMapPoint uses the combo index as the position in this list.
                for (const ModbusMapPoint &point : std::as_const(modbusMapCache->points)) {
                    const QString text = QStringLiteral("%1 · %2 · %3").arg(point.name, point.key, ModbusMapAddress{point.area, point.address, point.bit}.preview());
                    picker->addItem(text, QIcon(), point.key);
                    texts.append(text);
                }
            }
            complete(picker, texts);
            const QString selectedKey = item ? item->binding.value(QStringLiteral("mbMapKey")).toString() : QString();
            // An empty or unknown key selects nothing, and the edit text is then cleared
            // separately.
            const int index = selectedKey.isEmpty() ? -1 : picker->findData(selectedKey);
            picker->setCurrentIndex(index);
            if (index < 0)
                picker->setText(QString());
            picker->blockSignals(wasBlocked);
        }
    }
    setRowVisible(QStringLiteral("binding.mbMapSignal"), modbusMapCache && !modbusMapCache->points.isEmpty());
}

void PropertyEditor::selectModbusMapPoint(int index)
{
    if (rebuilding || !item || !modbusMapCache || index < 0 || index >= modbusMapCache->points.size())
        return;
    const InteractionScope scope(this);
    // The point below refers into this local copy, so it stays valid even if the cached map is
    // replaced while the item is being changed.
    const ModbusMap map = *modbusMapCache;
    const ModbusMapPoint &point = map.points.at(index);

    QJsonObject binding = item->binding;
    point.applyToBinding(binding, map.device);
    // Removed after the point is applied, so a function code filter from the earlier binding
    // cannot restrict the new one.
    binding.remove(QStringLiteral("mbFcFilter"));
    item->binding = binding;

    // The map only fills gaps: a unit, decimals or enum table the user has already set is kept,
    // and a property the widget does not declare is not touched.
    if (!bindingOnly && item->meta) {
        const WidgetMeta &meta = *item->meta;
        if (!point.unit.isEmpty() && meta.prop(u"unit")
            && item->propertyValue(QStringLiteral("unit")).toString().isEmpty())
            item->setPropertyValue(QStringLiteral("unit"), point.unit);
        if (point.decimals >= 0) {
            if (const PropDef *decimals = meta.prop(u"decimals")) {
                // Missing, null and "自动" (automatic) count as unset. A stored number such as 2
                // gives an empty string from toString(), matches none of these and is kept.
                const QJsonValue stored = item->properties.value(QStringLiteral("decimals"));
                if (stored.isUndefined() || stored.isNull() || stored.toString() == QStringLiteral("自动")) {
                    // The value must fit the declared kind: 2 is stored as a number for an integer
                    // property and as the text "2" otherwise.
                    if (decimals->kind == PropKind::Integer)
                        item->setPropertyValue(QStringLiteral("decimals"), point.decimals);
                    else
                        item->setPropertyValue(QStringLiteral("decimals"), QString::number(point.decimals));
                }
            }
        }
        if (!point.enumTable.isEmpty() && meta.prop(u"enumTable")
            && item->propertyValue(QStringLiteral("enumTable")).toString().isEmpty()) {
            QJsonObject source;
            for (auto it = map.enums.cbegin(); it != map.enums.cend(); ++it)
                source.insert(it.key(), it.value());
            QJsonObject tables = project ? project->enumTables : (scene ? scene->enumTables() : QJsonObject());
            // The property takes the name returned by the import, not the one in the map, so both
            // refer to the same entry in tables.
            const QString name = importEnumTable(point.enumTable, source, tables);
            if (project)
                project->enumTables = tables;
            item->setPropertyValue(QStringLiteral("enumTable"), name);
            if (scene)
                scene->setEnumTables(tables);
        }
    }
    // Emitted once, after binding, properties and enum tables are all in place, so listeners see
    // the finished change.
    Q_EMIT modified(QString());
    refreshForm();
}

} // namespace tmsl
