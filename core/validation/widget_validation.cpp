/*
 * Walks a widget tree depth first and stops at the first problem. validateWidgets() checks one
 * list and hands its elements to validateWidget(), which calls back for the children one level
 * deeper, so the two recurse together under kMaxWidgetDepth. The whole walk shares one set of ids,
 * one error text and one list of records. Editing mode looks at the JSON types of the properties,
 * while load mode builds a WidgetRecord and reports the first of its protocol issues.
 * widgetTreeWithinDepth() measures the nesting alone.
 */
#include "core/validation/widget_validation.h"

#include "core/catalog/chart_curves.h"
#include "core/catalog/widget_meta.h"
#include "core/catalog/widget_tree.h"
#include "core/document/project.h"
#include "core/text/error_text.h"
#include "core/text/quoted_input.h"
#include "core/text/translation.h"
#include "core/text/vocabulary.h"
#include "core/validation/modbus_validation.h"
#include "core/validation/widget_protocol_issues.h"

#include <QJsonObject>

#include <cmath>
#include <optional>

namespace tmsl {

namespace {

bool failType(QString *error, const QString &label, const QString &key)
{
    return fail(error, translated("%1 的字段 %2 类型错误").arg(quotedInput(label), key));
}

// Values that widgets store as numbers whatever the declared default's type.
bool isNumericValueKey(const QString &key)
{
    return key == u"mbValue" || key == u"onValue" || key == u"offValue" || key == u"decimals" || key == u"value";
}

// Compares each stored property with the JSON type of its declared default. Absent properties
// pass, and stored keys that the catalog does not declare are not looked at. An explicit null
// counts as a type of its own, so it fails against a string default.
bool declaredPropertyTypes(const WidgetMeta &meta, const QJsonObject &properties, const QString &label, QString *error)
{
    for (const PropDef &def : meta.props) {
        const auto it = properties.constFind(def.key);
        if (it == properties.constEnd())
            continue;
        const QJsonValue value = *it;
        // Has to come before the type comparison: "decimals" stored as 2 passes here even where
        // the declared default is a string.
        if (value.isDouble() && isNumericValueKey(def.key))
            continue;
        // A switch may be stored as a number. 0 and 1 pass, while 2 falls through to the type
        // comparison and fails against a true or false default.
        if (def.kind == PropKind::Boolean && value.isDouble() && (value.toDouble() == 0 || value.toDouble() == 1))
            continue;
        // Without a default there is no type to compare with, so whatever is stored is accepted.
        if (def.defaultValue.isNull() || def.defaultValue.isUndefined() || value.type() == def.defaultValue.type())
            continue;
        return failType(error, label, def.key);
    }
    return true;
}

// Names are compared trimmed and in upper case, so "can1" and " CAN1 " collide. The name set is
// local: two widgets may use the same channel names.
bool canChannelNames(const QJsonArray &rows, const QString &label, QString *error)
{
    QSet<QString> names;
    for (const QJsonValue &value : rows) {
        const QJsonObject row = value.toObject();
        if (!fieldsHaveType(row, QJsonValue::Double, {u"zlgChannel"}, label, error)
            || !fieldsHaveType(row, QJsonValue::Bool, {u"canFd"}, label, error))
            return false;
        QString name = row.value(QLatin1String("id")).toString().trimmed().toUpper();
        // Each accepted row adds exactly one name, so the set's size is the index of the current
        // row. An unnamed third row becomes CAN2. Generated names take part in the duplicate
        // check: after a first row named "can1", an unnamed second row also becomes CAN1 and is
        // refused.
        if (name.isEmpty())
            name = QStringLiteral("CAN%1").arg(names.size());
        if (names.contains(name))
            return fail(error, translated("重复的 CAN 子通道 %1").arg(quotedInput(name)));
        names.insert(name);
    }
    return true;
}

// Runs from the general to the particular: declared defaults first, then fields that need a fixed
// type whatever the catalog says, then rows inside arrays. Containers are checked before their
// elements, because toArray() and toObject() turn a wrong type into an empty value and the loops
// would then find nothing to refuse.
bool editingPropertyTypes(const WidgetMeta &meta, const QJsonObject &widget, QString *error)
{
    const QString label = widget.value(QLatin1String("id")).toString();
    const QJsonObject properties = widget.value(QLatin1String("properties")).toObject();
    const QJsonObject binding = widget.value(QLatin1String("binding")).toObject();

    if (!declaredPropertyTypes(meta, properties, label, error))
        return false;
    if (!fieldsHaveType(properties, QJsonValue::Array, {u"receiveFrameTemplateIds", u"colorRanges"}, label, error))
        return false;
    for (const QJsonValue &id : properties.value(QLatin1String("receiveFrameTemplateIds")).toArray()) {
        if (!id.isString())
            return failType(error, label, QStringLiteral("receiveFrameTemplateIds"));
    }
    if (!objectRows(properties, QStringLiteral("colorRanges"), {u"color"}, label, error))
        return false;
    // Only booleans, arrays and objects are refused as a lower bound. A missing or null "min"
    // passes, and so does text, whose content is not examined here.
    for (const QJsonValue &row : properties.value(QLatin1String("colorRanges")).toArray()) {
        const QJsonValue minimum = row.toObject().value(QLatin1String("min"));
        if (!(minimum.isUndefined() || minimum.isNull() || minimum.isString() || minimum.isDouble()))
            return failType(error, label, QStringLiteral("colorRanges.min"));
    }
    if (!bindingFieldTypes(binding, label, error))
        return false;
    if (!fieldsHaveType(properties, QJsonValue::String,
                        {u"commandTargetId", u"commandEndpoint", u"sourceCardId", u"sourceEndpoint", u"mbWritePoint",
                         u"s7WritePoint", u"s7InputId", u"mbInputId", u"parameterName", u"recordTriggerPoint",
                         u"enumTable", u"sendFrameTemplateId", u"receiveFrameTemplateId", u"sendValueExpression"},
                        label, error))
        return false;
    if (!fieldsHaveType(properties.value(QLatin1String("s7Command")).toObject(), QJsonValue::String,
                        {u"address", u"dataType"}, label, error))
        return false;
    // The container's own type needs a separate check, since toObject() on, say, a string gives an
    // empty object with no fields to complain about.
    if (!fieldsHaveType(properties, QJsonValue::Object, {u"sendConfiguration"}, label, error)
        || !fieldsHaveType(properties.value(QLatin1String("sendConfiguration")).toObject(), QJsonValue::String,
                           {u"commandMode", u"commandTargetId", u"commandEndpoint", u"onCommand", u"offCommand"}, label,
                           error))
        return false;
    for (const QString &key : {QStringLiteral("commandInputs"), QStringLiteral("mbWriteInputs"),
                               QStringLiteral("sendFrameFieldBindings")}) {
        if (!objectRows(properties, key, {u"inputId", u"dataType", u"variable", u"valueExpression"}, label, error))
            return false;
    }
    if (!objectRows(properties, QStringLiteral("recordColumns"), {u"field", u"label"}, label, error)
        || !objectRows(properties, QStringLiteral("tcpTargets"), {u"name", u"host", u"modbusMapFile"}, label, error)
        || !objectRows(properties, QStringLiteral("canChannels"),
                       {u"id", u"name", u"channel", u"bitrate", u"dataBitrate", u"dbcFile", u"canTransport",
                        u"canLocalAddress", u"canIsoTpRole"},
                       label, error)
        || !objectRows(properties, QStringLiteral("sendFrameSequence"), {u"sendFrameTemplateId"}, label, error))
        return false;
    for (const QJsonValue &row : properties.value(QLatin1String("tcpTargets")).toArray()) {
        if (!fieldsHaveType(row.toObject(), QJsonValue::Double, {u"port"}, label, error))
            return false;
    }
    // Runs after the objectRows() check of the same array, so the text fields of the rows have
    // been looked at before the names are compared.
    if (!canChannelNames(properties.value(QLatin1String("canChannels")).toArray(), label, error))
        return false;
    // Bindings also occur one level down, inside each step of the sequence, so the widget's own
    // "sendFrameFieldBindings" checked above does not cover them.
    for (const QJsonValue &row : properties.value(QLatin1String("sendFrameSequence")).toArray()) {
        if (!objectRows(row.toObject(), QStringLiteral("sendFrameFieldBindings"), {u"inputId", u"valueExpression"},
                        label, error))
            return false;
    }
    const QString &type = meta.type;
    if (type == WidgetType::RealtimeChart || isTimingChart(type)) {
        // Every curve slot, not just the configured ones: a hidden curve is read again when shown.
        const int curves = isTimingChart(type) ? 32 : 8;
        for (int curve = 0; curve < curves; ++curve) {
            if (!bindingFieldTypes(chartCurveBinding(properties, curve), label, error))
                return false;
        }
    }
    return true;
}

// A missing geometry, or a missing key inside it, is accepted, but an explicit null is not. x and
// y may be negative; w and h must be above zero, so a width of 0 is refused.
bool validGeometry(const QJsonObject &widget, QString *error)
{
    const auto it = widget.constFind(QLatin1String("geometry"));
    if (it == widget.constEnd())
        return true;
    if (!it->isObject())
        return fail(error, translated("控件位置必须是对象"));
    const QJsonObject geometry = it->toObject();
    for (const QStringView key : {u"x", u"y", u"w", u"h"}) {
        const QJsonValue value = geometry.value(key);
        if (value.isUndefined())
            continue;
        if (!value.isDouble() || !std::isfinite(value.toDouble()))
            return fail(error, translated("控件位置必须是有限数值"));
        if ((key == u"w" || key == u"h") && !(value.toDouble() > 0))
            return fail(error, translated("控件尺寸必须大于零"));
    }
    return true;
}

// Checks one widget completely before its children. Its id is already in the set when they are
// visited, so a child cannot repeat the id of its parent. Ids entered before a later failure stay
// in the set.
bool validateWidget(const QJsonValue &element, int depth, QSet<QString> &ids, const Project &project, QString *error,
                    bool editing, QList<WidgetRecord> *records)
{
    const QJsonObject widget = element.toObject();
    const QJsonValue typeValue = widget.value(QLatin1String("type"));
    if (!element.isObject() || !typeValue.isString())
        return fail(error, translated("控件缺少有效类型"));
    // Each text is copied out of the tree once: the checks and the record share the copies.
    const QString typeText = typeValue.toString();
    const WidgetMeta *meta = WidgetRegistry::instance().find(typeText);
    if (!meta)
        return fail(error, translated("未知控件类型: %1").arg(quotedInput(typeText)));

    const QJsonValue idValue = widget.value(QLatin1String("id"));
    const QString storedId = idValue.toString();
    const QString idText = editing ? storedId.trimmed() : storedId;
    // toString() gives empty text for a missing or non-string id, so an edited widget must have a
    // usable id. In load mode a missing or null id is accepted and the block below is skipped.
    if (editing && idText.isEmpty())
        return fail(error, translated("控件 ID 无效或重复"));
    if (!idValue.isUndefined() && !idValue.isNull()) {
        // "@all" is refused as an id in both modes. In editing mode the trimmed text is compared,
        // so " @all " is refused as well.
        if (!idValue.isString() || idText.isEmpty() || idText == u"@all")
            return fail(error, translated("控件 ID 无效或重复"));
        // One hash of the id: an insert that does not grow the set found it there already.
        const qsizetype known = ids.size();
        ids.insert(idText);
        if (ids.size() == known)
            return fail(error, translated("控件 ID 无效或重复"));
    }

    // An explicit null is refused here, unlike for the binding further down, where null counts as
    // no binding.
    const auto properties = widget.constFind(QLatin1String("properties"));
    if (properties != widget.constEnd() && !properties->isObject())
        return fail(error, translated("控件属性必须是对象"));

    const auto binding = widget.constFind(QLatin1String("binding"));
    // The load form's checks and the record share the fields read here.
    std::optional<WidgetRecord> record;
    if (editing) {
        if (!editingPropertyTypes(*meta, widget, error))
            return false;
    } else {
        record = widgetRecord(widget, typeText, storedId,
                              properties != widget.constEnd() ? properties->toObject() : QJsonObject(),
                              binding != widget.constEnd() ? binding->toObject() : QJsonObject());
        // The issue list is in a fixed order, so the same widget gives the same first message each
        // time.
        const QList<ProjectIssue> issues = widgetProtocolIssues(*record, project);
        if (!issues.isEmpty())
            return fail(error, issues.constFirst().message);
    }

    // The load record may have been built from an empty object in place of a binding of the wrong
    // type. This check comes before the record is appended, so such a record never reaches the
    // caller.
    if (binding != widget.constEnd() && !binding->isNull() && !binding->isObject())
        return fail(error, translated("控件绑定必须是对象"));
    if (!validGeometry(widget, error))
        return false;
    const auto tabIndex = widget.constFind(QLatin1String("tabIndex"));
    if (tabIndex != widget.constEnd() && !(isStrictInt(*tabIndex) && tabIndex->toDouble() >= 0))
        return fail(error, translated("无效选项卡索引"));
    // Parent before children, as widgetRecords lists them.
    if (records) {
        // Load mode already has its record from the protocol check; editing mode builds it only
        // when a list is wanted. The record gets the id as stored, not the trimmed text that was
        // entered in the set.
        if (!record) {
            record = widgetRecord(widget, typeText, storedId,
                                  properties != widget.constEnd() ? properties->toObject() : QJsonObject(),
                                  binding != widget.constEnd() ? binding->toObject() : QJsonObject());
        }
        records->append(std::move(*record));
    }
    const auto children = widget.constFind(QLatin1String("children"));
    // A present "children" that is not an array, null included, is refused by the callee.
    if (children != widget.constEnd())
        return validateWidgets(*children, depth + 1, ids, project, error,
                               editing ? ValidationMode::Editing : ValidationMode::Load, records);
    return true;
}

// Gives the depth of the deepest list at or below this one. A flat list at depth 0 gives 0, and a
// widget with a "children" array, even an empty one, makes it 1. The result is capped at
// kMaxWidgetDepth, which also bounds the recursion itself.
int listDepth(const QJsonArray &widgets, int depth)
{
    int deepest = depth;
    for (const QJsonValue &value : widgets) {
        // An element that is not an object simply has no children here; validateWidget() is what
        // refuses it.
        const QJsonValue children = value.toObject().value(QLatin1String("children"));
        if (!children.isArray())
            continue;
        // One list past the limit is enough to refuse; there is no need to go deeper.
        if (depth + 1 >= kMaxWidgetDepth)
            return depth + 1;
        deepest = std::max(deepest, listDepth(children.toArray(), depth + 1));
        if (deepest >= kMaxWidgetDepth)
            return deepest;
    }
    return deepest;
}

} // namespace

bool validateWidgets(const QJsonValue &widgets, int depth, QSet<QString> &ids, const Project &project, QString *error,
                     ValidationMode mode, QList<WidgetRecord> *records)
{
    const bool editing = mode == ValidationMode::Editing;
    // The depth is tested before any element is read, so even an empty list is refused once it
    // lies too deep. Within the limit an empty list is valid.
    if (!widgets.isArray() || depth >= kMaxWidgetDepth || depth < 0)
        return fail(error, translated("无效控件树"));
    for (const QJsonValue &element : widgets.toArray()) {
        if (!validateWidget(element, depth, ids, project, error, editing, records))
            return false;
    }
    return true;
}

bool widgetTreeWithinDepth(const QJsonArray &widgets)
{
    return listDepth(widgets, 0) < kMaxWidgetDepth;
}

} // namespace tmsl
