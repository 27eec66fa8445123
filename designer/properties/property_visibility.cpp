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

#include <QJsonObject>
#include <QVariant>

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

    QJsonValue value(const char *key) const { return item->propertyValue(QString::fromUtf8(key)); }
    QString text(const char *key) const
    {
        const QJsonValue v = value(key);
        return v.isString() ? v.toString() : QString();
    }
    bool flag(const char *key) const { return value(key).toBool(false); }
    int number(const char *key) const { return value(key).toVariant().toInt(); }
    double real(const char *key) const { return value(key).toVariant().toDouble(); }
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
    QHash<QString, bool> decided;
    pendingRowVisibility = &decided;
    updateRowRules();
    pendingRowVisibility = nullptr;
    for (auto it = decided.cbegin(); it != decided.cend(); ++it)
        setRowVisible(it.key(), it.value());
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

    // 1. Catalogue conditions.
    for (const PropDef &def : meta.props) {
        if (def.visibleKey.isEmpty())
            continue;
        setRowVisible(def.key, conditionShowsRow(def, item->propertyValue(def.visibleKey)));
    }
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
        const bool byValue = sends && values.text("onCondition") == QStringLiteral("等于指定值");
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
        setRowVisible(QStringLiteral("autoScroll"), values.text("displayMode") == QStringLiteral("滚动日志"));
        const bool autoSave = values.flag("autoSave");
        setRowVisible(QStringLiteral("autoSaveRows"), autoSave);
        setRowVisible(QStringLiteral("autoSaveDirectory"), autoSave);
    }
    // 9. CAN configuration cards.
    if (type == QLatin1String("CanConfigCard"))
        updateCanConfigRows();
    // 10. Notifications after sending.
    if (meta.prop(u"notify")) {
        const bool notify = RuleValues{item.data()}.flag("notify");
        for (const char *key : {"notifyTitle", "notifyContent", "notifyType", "notifyDuration"})
            setRowVisible(QString::fromUtf8(key), notify);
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
    const auto show = [this](const char *key, bool visible) { setRowVisible(QString::fromUtf8(key), visible); };

    if (type == QLatin1String("LineEdit")) {
        const bool free = values.text("parameterName").isEmpty();
        show("text", free);
        show("inputOnly", free);
        const auto problem = rows.constFind(QStringLiteral("lineInputProblem"));
        if (problem != rows.cend()) {
            const QString text = LineInputRules(item->properties).error;
            setRuleProblemText(problem->second, text);
            show("lineInputProblem", !text.isEmpty());
        }
    }
    if (type == QLatin1String("DataTable")) {
        const bool rowMode = values.text("recordMode") == QStringLiteral("逐行记录");
        const bool points = rowMode && values.text("recordSource") == QLatin1String("points");
        show("recordSource", rowMode);
        show("recordIntervalMs", points);
        show("recordTriggerPoint", points && values.number("recordIntervalMs") == 0);
        show("sourceCardId", !points);
        updateRouteEndpoint(QStringLiteral("sourceCardId"), QStringLiteral("sourceEndpoint"), !points);
    }
    if (isIndustrialCategory(meta.category)) {
        const IndustrialCapabilities caps = industrialCapabilities(type, values.text("feedbackMode"));
        show("minimum", caps.usesRange);
        show("maximum", caps.usesRange);
        show("decimals", caps.numeric);
        show("unit", caps.numeric);
        const bool limits = values.flag("showLimits");
        show("lowLimit", limits);
        show("highLimit", limits);
        const auto problem = rows.constFind(QStringLiteral("limitsProblem"));
        if (problem != rows.cend()) {
            const bool bad = limits && !industrialLimitsValid(values.real("lowLimit"), values.real("highLimit"));
            setRuleProblemText(problem->second, bad ? translated("低限必须小于高限") : QString());
            show("limitsProblem", bad);
        }
    }
    if (meta.prop(u"textLayout")) {
        const bool title = values.flag("showTitle");
        const bool value = values.flag("showValue");
        const bool offset = values.text("textLayout") == QStringLiteral("中心偏移");
        show("title", title);
        show("textLayout", title || value);
        show("titleOffsetX", title && offset);
        show("titleOffsetY", title && offset);
        show("valueOffsetX", value && offset);
        show("valueOffsetY", value && offset);
        // The lock only greys the layout fields; they stay visible so the user sees why.
        const bool locked = values.flag("textPositionLocked");
        for (const char *key : {"textLayout", "titleOffsetX", "titleOffsetY", "valueOffsetX", "valueOffsetY"}) {
            const auto row = rows.constFind(QString::fromUtf8(key));
            if (row != rows.cend() && row->second)
                row->second->setEnabled(!locked);
        }
    }
    if (type == QLatin1String("ComboBox"))
        show("options", values.text("enumTable").isEmpty());
    if (type == QLatin1String("LEDIndicator")) {
        const bool multi = usesMultiStateLed(item->properties);
        for (const char *key : {"color", "on", "onValue", "offValue", "blink"})
            show(key, !multi);
        show("textList", multi);
        show("stateValue", multi);
    }
    if (type == QLatin1String("Label")) {
        // Only an explicit "未绑定" unbinds; a binding without a parse mode still reads a value.
        const bool bound = !item->binding.isEmpty()
            && item->binding.value(QStringLiteral("parseMode")).toString() != QStringLiteral("未绑定");
        show("displayFormat", bound);
        show("decimals", bound && values.text("displayFormat") == QStringLiteral("自动"));
    }
    if (type == QLatin1String("NumericDisplay")) {
        const QString format = values.text("displayFormat");
        const bool enumerated = format == QStringLiteral("枚举");
        show("textList", enumerated);
        show("unknownText", enumerated);
        show("unknownColor", enumerated);
        show("decimals", format == QStringLiteral("自动"));
        show("unit", !enumerated);
        show("fontSize", values.text("displayStyle") != QStringLiteral("状态徽标"));
    }
    if (type == QLatin1String("SpinBox"))
        show("decimals", values.text("numberMode") == QStringLiteral("小数"));
    if (type == QLatin1String("TractionBattery")) {
        const bool colors = values.flag("chargeColors");
        for (const char *key : {"chargeLow", "chargeWarning", "chargeLowColor", "chargeWarningColor", "chargeNormalColor"})
            show(key, colors);
    }
}

void PropertyEditor::updateProjectRows()
{
    updateReceiveTemplateRow(QStringLiteral("project.receiveTemplate"), ReceiveTarget::ProjectDefault, true);
    setRowVisible(QStringLiteral("parser"),
                  project->serial.value(QStringLiteral("receiveFrameTemplateId")).toString().isEmpty());
    setFrameRowsVisible(QString(), project->parserType());
}

} // namespace tmsl
