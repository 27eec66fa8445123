/*
 * Detects S7 use in a widget tree and checks its S7 cards and references. Both tasks rest on
 * bindsS7, sendsS7 and s7CurveCount, so S7 settings that these treat as inactive neither count as
 * use nor get checked. usesS7 walks the JSON and needs one hit, while validateWidgets works on
 * flat records in two passes, first gathering the card ids and then testing the references against
 * them. A single problem text links the passes: the first failure fills it, and everything after
 * that is skipped.
 */
#include "core/document/s7_widgets.h"

#include "core/catalog/widget_meta.h"
#include "core/catalog/widget_properties.h"
#include "core/catalog/widget_tree.h"
#include "core/s7/s7_address.h"
#include "core/text/error_text.h"
#include "core/text/quoted_input.h"
#include "core/text/translation.h"
#include "core/text/vocabulary.h"

#include <QJsonObject>
#include <QSet>

#include <algorithm>
#include <array>
#include <optional>

namespace tmsl::S7 {

namespace {

// The mode words are compared first: they rule out most widgets without a registry look-up.
// parseMode: the binding's "parseMode" as toString() gives it.
bool bindsS7(const QString &parseMode, const QJsonObject &properties, const WidgetMeta *meta)
{
    // meta is null for a type the registry does not know; such a widget never counts as bound, and
    // neither does one without a bind property.
    return parseMode == ParseMode::S7 && meta && !meta->bindProperty().isEmpty()
        && widgetReadsStoredBinding(*meta, properties);
}

bool bindsS7(const QJsonObject &binding, const QJsonObject &properties, const WidgetMeta *meta)
{
    return bindsS7(binding.value(QLatin1String("parseMode")).toString(), properties, meta);
}

// commandMode: the properties' "commandMode" as toString() gives it.
bool sendsS7(const QString &type, const QString &commandMode, const QJsonObject &properties, const WidgetMeta *meta)
{
    // The type must declare a "commandMode" property itself, so a stray key left in the stored
    // JSON does not make a widget an S7 sender.
    return commandMode == ParseMode::S7 && meta && meta->prop(u"commandMode") && widgetSendsCommands(type, properties);
}

bool sendsS7(const QString &type, const QJsonObject &properties, const WidgetMeta *meta)
{
    return sendsS7(type, properties.value(QLatin1String("commandMode")).toString(), properties, meta);
}

// The number of curves of a chart whose S7 curves count, 0 for every other widget.
int s7CurveCount(const QString &type, const QJsonObject &properties)
{
    // A timing chart whose source is not Channels returns 0, so curve keys still stored in it are
    // ignored.
    if (type == WidgetType::RealtimeChart
        || (type == WidgetType::DigitalTimingChart && properties.value(TimingSource::Property).toString() == TimingSource::Channels))
        return chartCurveCount(type, properties);
    return 0;
}

// The values index the inner array built in curveKey, so their order must match the order of the
// three strings there.
enum CurveKey { CurveParseMode = 0, CurveSourceCard = 1, CurvePoint = 2 };

// The keys of every curve slot, built once: the project check reads them for every chart.
const QString &curveKey(int curve, CurveKey key)
{
    static constexpr int kSlots = 32;
    // Initialised on the first call and kept until the program ends, so the returned references
    // stay valid.
    static const std::array<std::array<QString, 3>, kSlots> keys = [] {
        std::array<std::array<QString, 3>, kSlots> built;
        for (int slot = 0; slot < kSlots; ++slot) {
            const QString prefix = QStringLiteral("_curve_%1_").arg(slot);
            built[slot] = {prefix + QLatin1String("parseMode"), prefix + QLatin1String("sourceCardId"),
                           prefix + QLatin1String("s7")};
        }
        return built;
    }();
    // The clamp keeps the index inside the table: -1 reads slot 0 and 40 reads slot 31.
    return keys[std::clamp(curve, 0, kSlots - 1)][key];
}

} // namespace

bool usesS7(const QJsonArray &widgets)
{
    const WidgetRegistry &registry = WidgetRegistry::instance();
    bool found = false;
    visitWidgets(widgets, [&](const QJsonObject &widget) {
        const QString type = widget.value(QLatin1String("type")).toString();
        const QJsonObject properties = widget.value(QLatin1String("properties")).toObject();
        const WidgetMeta *meta = registry.find(type);
        // found is assigned afresh for each widget, so the result depends on the false returned
        // below ending the walk at the first hit; a later widget would otherwise overwrite it.
        found = type == WidgetType::S7ConfigCard
            || bindsS7(widget.value(QLatin1String("binding")).toObject(), properties, meta)
            || sendsS7(type, properties, meta);
        const int curves = found ? 0 : s7CurveCount(type, properties);
        for (int curve = 0; !found && curve < curves; ++curve)
            found = properties.value(curveKey(curve, CurveParseMode)).toString() == ParseMode::S7;
        return !found;
    });
    return found;
}

bool validateWidgets(const QJsonArray &widgets, QString *error, DocumentScope scope)
{
    return validateWidgets(widgetRecords(widgets), error, scope);
}

bool validateWidgets(const QList<WidgetRecord> &records, QString *error, DocumentScope scope)
{
    QSet<QString> cards;
    QString problem;
    // Cards are collected first, so a card may stand anywhere in the tree.
    for (const WidgetRecord &record : records) {
        if (record.type != WidgetType::S7ConfigCard)
            continue;
        // References name cards by id alone, so an empty or repeated id would leave them without a
        // definite target.
        if (record.id.isEmpty() || cards.contains(record.id)) {
            problem = translated("S7 连接卡片需要唯一的控件 ID");
            break;
        }
        cards.insert(record.id);
        if (!config(record.properties, &problem))
            break;
    }
    // Shared by bindings, commands and curves. An empty card id is refused in either scope, while
    // an id missing from cards is refused only for a whole document. Only then is the point
    // parsed, with its own message going to problem. The result is the parsed point, which the
    // command check needs for its area and data type.
    const auto checkReference = [&](const QString &card, const QJsonObject &pointObject) -> std::optional<Point> {
        if (card.isEmpty() || (scope == DocumentScope::Whole && !cards.contains(card))) {
            problem = translated("S7 连接引用不存在或不是 S7 卡片：%1").arg(quotedInput(card));
            return std::nullopt;
        }
        return point(pointObject, &problem);
    };
    const WidgetRegistry &registry = WidgetRegistry::instance();
    const auto checkWidget = [&](const WidgetRecord &record) {
        const QString &type = record.type;
        const QJsonObject &properties = record.properties;
        const QJsonObject &binding = record.binding;
        const WidgetMeta *meta = registry.find(type);
        if (bindsS7(record.parseMode, properties, meta)
            && !checkReference(binding.value(QLatin1String("sourceCardId")).toString(),
                               binding.value(QLatin1String("s7")).toObject()))
            return false;
        // A command with a non-empty S7WritePoint is passed over here: its "commandTargetId" and
        // "s7Command" are not read.
        if (sendsS7(type, record.commandMode, properties, meta) && properties.value(S7WritePoint).toString().isEmpty()) {
            const std::optional<Point> target = checkReference(properties.value(QLatin1String("commandTargetId")).toString(),
                                                               properties.value(QLatin1String("s7Command")).toObject());
            if (!target)
                return false;
            // The area is tested before the value, so a write to an input area is reported as such
            // even when the fixed value is also bad.
            if (target->address.area == Inputs) {
                problem = translated("S7 输入区 I 只读，请选择 DB、M 或 Q 写入");
                return false;
            }
            // The value is judged against the data type of the point just parsed. An empty text
            // means it is acceptable, which leaves problem empty for the checks that follow.
            problem = writeValueProblem(properties, target->dataType, type);
            if (!problem.isEmpty())
                return false;
        }
        const int curves = s7CurveCount(type, properties);
        // Only curves within the chart's current count are checked; a broken S7 reference in a
        // slot beyond it does not fail the document.
        for (int curve = 0; curve < curves; ++curve) {
            if (properties.value(curveKey(curve, CurveParseMode)).toString() == ParseMode::S7
                && !checkReference(properties.value(curveKey(curve, CurveSourceCard)).toString(),
                                   properties.value(curveKey(curve, CurvePoint)).toObject()))
                return false;
        }
        return true;
    };
    // A failure in the first pass leaves cards incomplete, and checking references against it
    // would report cards that do exist as missing.
    if (problem.isEmpty()) {
        for (const WidgetRecord &record : records) {
            if (!checkWidget(record))
                break;
        }
    }
    // The outcome is read from problem alone, so each check that fails has to leave a text in it.
    if (problem.isEmpty())
        return true;
    return fail(error, problem);
}

} // namespace tmsl::S7
