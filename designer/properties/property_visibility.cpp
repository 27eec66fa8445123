// Which rows of the property form are shown, enabled and what their problem rows say, decided
// from the values the shown item (or, without one, the project) holds now. Groups run in a fixed
// order and a later group overrides an earlier one for the same key.
#include "designer/properties/property_editor.h"

#include "core/catalog/industrial_catalog.h"
#include "core/catalog/widget_properties.h"
#include "core/document/project.h"
#include "core/text/line_input.h"
#include "core/text/translation.h"
#include "core/text/value_text.h"
#include "designer/canvas/canvas_item.h"
#include "designer/properties/property_editor_p.h"
#include "designer/properties/property_rows.h"

#include <QJsonObject>
#include <QVarLengthArray>
#include <QVariant>

#include <algorithm>
#include <limits>

namespace tmsl {

const QHash<QString, QSet<QString>> &modeVisibility()
{
    static const QHash<QString, QSet<QString>> table = {
        {QStringLiteral("文本"),
         {"command", "onCommand", "offCommand", "commandNewline", "commandTemplate"}},
        {QStringLiteral("HEX"),
         {"command", "onCommand", "offCommand", "commandTemplate", "frameHeader", "frameTail", "dataType",
          "byteOrder", "sendValueExpression"}},
        {QStringLiteral("JSON"), {"command", "onCommand", "offCommand", "commandTemplate", "commandJsonNewline"}},
        {QStringLiteral("S7"), {"s7Command"}},
        {QStringLiteral("Modbus"),
         {"mbSlave", "mbFunc", "mbAddress", "mbBit", "mbBitAction", "mbValue", "mbDataType", "mbRegOrder",
          "mbArea"}},
        {QStringLiteral("CAN"),
         {"command", "onCommand", "offCommand", "commandTemplate", "dataType", "byteOrder", "canId", "canFd",
          "canCycle"}},
    };
    return table;
}

const QSet<QString> &modeFields()
{
    static const QSet<QString> fields = [] {
        QSet<QString> all = {QStringLiteral("releaseCommand"), QStringLiteral("releaseMbBitAction")};
        for (const QSet<QString> &keys : modeVisibility())
            all.unite(keys);
        return all;
    }();
    return fields;
}

bool conditionShowsRow(const PropDef &def, const QJsonValue &conditionValue)
{
    if (def.visibleKey.isEmpty())
        return true;
    bool matched = false;
    for (const QJsonValue &candidate : def.visibleValues) {
        // QJsonValue compares type and value: the text "1" is not the number 1.
        if (candidate == conditionValue) {
            matched = true;
            break;
        }
    }
    return def.hideOnMatch ? !matched : matched;
}

namespace {

// The readings of the rule tables: text, flag and number of a key's value with its default.
struct RuleValues {
    const CanvasItem *item;

    // As CanvasItem::propertyValue, without a string made for the key.
    QJsonValue value(const char16_t *key) const
    {
        const QString name = literalKey(key);
        const auto stored = item->properties.constFind(name);
        if (stored != item->properties.constEnd())
            return *stored;
        if (const PropDef *definition = item->meta->prop(name))
            return definition->defaultValue;
        return QJsonValue(QJsonValue::Null);
    }
    QString text(const char16_t *key) const
    {
        const QJsonValue v = value(key);
        return v.isString() ? v.toString() : QString();
    }
    bool flag(const char16_t *key) const { return value(key).toBool(false); }
    // Numbers and flags read directly; texts (and doubles no int holds) convert as QVariant does.
    int number(const char16_t *key) const
    {
        const QJsonValue v = value(key);
        if (v.isDouble()) {
            const double d = v.toDouble();
            if (d > double(std::numeric_limits<int>::min()) - 0.5 && d < double(std::numeric_limits<int>::max()) + 0.5)
                return int(qRound64(d));
        } else if (v.isBool()) {
            return v.toBool() ? 1 : 0;
        } else if (v.isNull() || v.isUndefined()) {
            return 0;
        }
        return v.toVariant().toInt();
    }
    double real(const char16_t *key) const
    {
        const QJsonValue v = value(key);
        if (v.isDouble())
            return v.toDouble();
        if (v.isBool())
            return v.toBool() ? 1.0 : 0.0;
        if (v.isNull() || v.isUndefined())
            return 0.0;
        return v.toVariant().toDouble();
    }
};

void setRuleProblemText(QWidget *field, const QString &text)
{
    auto *problem = qobject_cast<ProblemLabel *>(field);
    if (!problem)
        return;
    problem->setText(text);
    problem->fitHeight();
}

} // namespace

void PropertyEditor::updateVisibility()
{
    // Later groups override earlier ones, so a row may be hidden and shown again within one pass;
    // every show of a row lays the whole form out at once. Only each row's last decision is
    // applied, after the pass.
    if (pendingRowVisibility) {
        updateRowRules();
        return;
    }
    // The rules add and remove no rows, so the widgets noted stay alive until applied.
    std::vector<RowDecision> decided;
    decided.reserve(size_t(rows.size()) * 2);
    QList<std::pair<ReceiveTarget, FrameSource>> receiveSources;
    pendingRowVisibility = &decided;
    passReceiveSources = &receiveSources;
    passCurve.reset();
    passCurveRoute.reset();
    updateRowRules();
    pendingRowVisibility = nullptr;
    passReceiveSources = nullptr;
    passCurve.reset();
    passCurveRoute.reset();
    // Each row's last decision wins: an open table from the row's label, which every row has of
    // its own, to the index of its last decision; no allocation for a form of a few hundred rows.
    const qsizetype count = qsizetype(decided.size());
    int bits = 4;
    while ((qsizetype(1) << bits) < 2 * count)
        ++bits;
    const qsizetype mask = (qsizetype(1) << bits) - 1;
    QVarLengthArray<qsizetype, 1024> last(mask + 1, -1);
    for (qsizetype index = 0; index < count; ++index) {
        const QWidget *label = decided[size_t(index)].label;
        qsizetype slot = qsizetype((quint64(quintptr(label)) * 0x9E3779B97F4A7C15ull) >> (64 - bits));
        while (last[slot] != -1 && decided[size_t(last[slot])].label != label)
            slot = (slot + 1) & mask;
        last[slot] = index;
    }
    for (const qsizetype index : std::as_const(last)) {
        if (index == -1)
            continue;
        const RowDecision &decision = decided[size_t(index)];
        setRowPartVisible(decision.label, decision.visible);
        setRowPartVisible(decision.field, decision.visible);
    }
}

void PropertyEditor::updateRowRules()
{
    if (!item) {
        if (project)
            updateProjectRows();
        return;
    }
    if (!item->meta)
        return;
    const WidgetMeta &meta = *item->meta;
    const QString &type = meta.type;

    // 1. Catalogue conditions; many rows follow the same few keys, each read once.
    const ConditionRows &conditions = conditionRowsOf(meta);
    QVarLengthArray<QJsonValue, 16> conditionValues;
    for (const QString &key : conditions.keys)
        conditionValues.append(item->propertyValue(key));
    for (const ConditionRow &condition : conditions.rows)
        setKeyedRowVisible(condition.row, conditionShowsRow(*condition.definition, conditionValues[condition.keyIndex]));
    // 2. Display and input widget types.
    updateTypeRows();
    // 3. The help of the command template row.
    updateCommandHelpButton();
    // 4. A switch that sends commands reads its state back.
    if (type == QLatin1String("ToggleSwitch")) {
        const RuleValues values{item.data()};
        const bool sends = widgetSendsCommands(type, item->properties);
        setRowVisible(QStringLiteral("checked"), sends);
        setRowVisible(QStringLiteral("onCondition"), sends);
        const bool byValue = sends && values.text(u"onCondition") == QStringLiteral("等于指定值");
        setRowVisible(QStringLiteral("onValue"), byValue);
        setRowVisible(QStringLiteral("offFeedbackValue"), byValue);
    }
    // 5. Connection cards.
    if (meta.prop(u"parserConfig"))
        updateCardRows();
    // 6. Sending and commands.
    if (meta.prop(u"commandMode"))
        updateSendRows();
    else
        updateCommandRouteEndpoint();
    // 7. Where the widget receives from.
    if (type != QLatin1String("DataTable"))
        updateSourceEndpoint();
    // 8. CAN monitor.
    if (type == QLatin1String("CanMonitor")) {
        const RuleValues values{item.data()};
        setRowVisible(QStringLiteral("autoScroll"), values.text(u"displayMode") == QStringLiteral("滚动日志"));
        const bool autoSave = values.flag(u"autoSave");
        setRowVisible(QStringLiteral("autoSaveRows"), autoSave);
        setRowVisible(QStringLiteral("autoSaveDirectory"), autoSave);
    }
    // 9. CAN configuration cards.
    if (type == QLatin1String("CanConfigCard"))
        updateCanConfigRows();
    // 10. Notifications after sending.
    if (meta.prop(u"notify")) {
        const bool notify = RuleValues{item.data()}.flag(u"notify");
        for (const char16_t *key : {u"notifyTitle", u"notifyContent", u"notifyType", u"notifyDuration"})
            setRowVisible(literalKey(key), notify);
    }
    // 11. Chart curves.
    const bool perChannel = type == QLatin1String("DigitalTimingChart")
        && item->properties.value(QStringLiteral("timingSource")).toString() == QStringLiteral("逐路绑定");
    if (type == QLatin1String("RealtimeChart") || perChannel)
        updateCurveRows();
    // 12. Receive format of widgets with a source of their own.
    updateOwnReceiveFormat();
    // 13. The binding form.
    if (!bindingFields.isEmpty())
        updateBindingRows();
}

void PropertyEditor::updateTypeRows()
{
    const WidgetMeta &meta = *item->meta;
    const QString &type = meta.type;
    const RuleValues values{item.data()};
    const auto show = [this](const char16_t *key, bool visible) { setRowVisible(literalKey(key), visible); };

    if (type == QLatin1String("LineEdit")) {
        const bool free = values.text(u"parameterName").isEmpty();
        show(u"text", free);
        show(u"inputOnly", free);
        const auto problem = rows.constFind(QStringLiteral("lineInputProblem"));
        if (problem != rows.cend()) {
            const QString text = lineInputProblem();
            setRuleProblemText(problem->second, text);
            show(u"lineInputProblem", !text.isEmpty());
        }
    }
    if (type == QLatin1String("DataTable")) {
        const bool rowMode = values.text(u"recordMode") == QStringLiteral("逐行记录");
        const bool points = rowMode && values.text(u"recordSource") == QLatin1String("points");
        show(u"recordSource", rowMode);
        show(u"recordIntervalMs", points);
        show(u"recordTriggerPoint", points && values.number(u"recordIntervalMs") == 0);
        show(u"sourceCardId", !points);
        updateRouteEndpoint(QStringLiteral("sourceCardId"), QStringLiteral("sourceEndpoint"), !points);
    }
    if (isIndustrialCategory(meta.category)) {
        const IndustrialCapabilities caps = industrialCapabilities(type, values.text(u"feedbackMode"));
        show(u"minimum", caps.usesRange);
        show(u"maximum", caps.usesRange);
        show(u"decimals", caps.numeric);
        show(u"unit", caps.numeric);
        const bool limits = values.flag(u"showLimits");
        show(u"lowLimit", limits);
        show(u"highLimit", limits);
        const auto problem = rows.constFind(QStringLiteral("limitsProblem"));
        if (problem != rows.cend()) {
            const bool bad = limits && !industrialLimitsValid(values.real(u"lowLimit"), values.real(u"highLimit"));
            setRuleProblemText(problem->second, bad ? translated("低限必须小于高限") : QString());
            show(u"limitsProblem", bad);
        }
    }
    if (meta.prop(u"textLayout")) {
        const bool title = values.flag(u"showTitle");
        const bool value = values.flag(u"showValue");
        const bool offset = values.text(u"textLayout") == QStringLiteral("中心偏移");
        show(u"title", title);
        show(u"textLayout", title || value);
        show(u"titleOffsetX", title && offset);
        show(u"titleOffsetY", title && offset);
        show(u"valueOffsetX", value && offset);
        show(u"valueOffsetY", value && offset);
        // The lock only greys the layout fields; they stay visible so the user sees why.
        const bool locked = values.flag(u"textPositionLocked");
        for (const char16_t *key : {u"textLayout", u"titleOffsetX", u"titleOffsetY", u"valueOffsetX", u"valueOffsetY"}) {
            const auto row = rows.constFind(literalKey(key));
            if (row != rows.cend() && row->second)
                row->second->setEnabled(!locked);
        }
    }
    if (type == QLatin1String("ComboBox"))
        show(u"options", values.text(u"enumTable").isEmpty());
    if (type == QLatin1String("LEDIndicator")) {
        const bool multi = usesMultiStateLed(item->properties);
        for (const char16_t *key : {u"color", u"on", u"onValue", u"offValue", u"blink"})
            show(key, !multi);
        show(u"textList", multi);
        show(u"stateValue", multi);
    }
    if (type == QLatin1String("Label")) {
        // Only an explicit "未绑定" unbinds; a binding without a parse mode still reads a value.
        const bool bound = !item->binding.isEmpty()
            && item->binding.value(QStringLiteral("parseMode")).toString() != QStringLiteral("未绑定");
        show(u"displayFormat", bound);
        show(u"decimals", bound && values.text(u"displayFormat") == QStringLiteral("自动"));
    }
    if (type == QLatin1String("NumericDisplay")) {
        const QString format = values.text(u"displayFormat");
        const bool enumerated = format == QStringLiteral("枚举");
        show(u"textList", enumerated);
        show(u"unknownText", enumerated);
        show(u"unknownColor", enumerated);
        show(u"decimals", format == QStringLiteral("自动"));
        show(u"unit", !enumerated);
        show(u"fontSize", values.text(u"displayStyle") != QStringLiteral("状态徽标"));
    }
    if (type == QLatin1String("SpinBox"))
        show(u"decimals", values.text(u"numberMode") == QStringLiteral("小数"));
    if (type == QLatin1String("TractionBattery")) {
        const bool colors = values.flag(u"chargeColors");
        for (const char16_t *key : {u"chargeLow", u"chargeWarning", u"chargeLowColor", u"chargeWarningColor", u"chargeNormalColor"})
            show(key, colors);
    }
}

QString PropertyEditor::lineInputProblem()
{
    LineInputRead read;
    read.inputType = item->properties.value(QLatin1String("inputType"));
    read.outOfRange = item->properties.value(QLatin1String("outOfRange"));
    read.inputMin = item->properties.value(QLatin1String("inputMin"));
    read.inputMax = item->properties.value(QLatin1String("inputMax"));
    read.translation = translationGeneration();
    // A keystroke in any other row leaves the rules as they were.
    if (lineInputRead && lineInputRead->inputType == read.inputType && lineInputRead->outOfRange == read.outOfRange
        && lineInputRead->inputMin == read.inputMin && lineInputRead->inputMax == read.inputMax
        && lineInputRead->translation == read.translation)
        return lineInputRead->problem;
    read.problem = LineInputRules(item->properties).error;
    lineInputRead = std::move(read);
    return lineInputRead->problem;
}

void PropertyEditor::updateProjectRows()
{
    updateReceiveTemplateRow(QStringLiteral("project.receiveTemplate"), ReceiveTarget::ProjectDefault, true);
    setRowVisible(QStringLiteral("parser"),
                  project->serial.value(QStringLiteral("receiveFrameTemplateId")).toString().isEmpty());
    setFrameRowsVisible(QString(), project->parserType());
}

} // namespace tmsl
