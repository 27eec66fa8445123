/*
 * Answers, from raw widget and logic JSON, which document features are in use, so that a version
 * level can be chosen. Small field readers feed per-widget tests such as v13Widget, v14Widget and
 * v15Widget, which anyWidget applies down the tree until one matches. Chart curves are put through
 * binding tests much like those for a widget's own binding, by way of anyCurve. The 1.4 tests also
 * need the ids of the tree's CAN cards, so canCardIds has to run over the whole tree before a
 * single widget can be judged. The tests keep no state between calls.
 */
#include "core/document/format_version.h"

#include "core/catalog/chart_curves.h"
#include "core/catalog/widget_tree.h"
#include "core/document/s7_widgets.h"
#include "core/encoder/command_encoder.h"
#include "core/encoder/manual_command.h"
#include "core/expression/expression.h"
#include "core/protocol/data_route.h"
#include "core/protocol/frame_templates.h"
#include "core/s7/s7_address.h"
#include "core/text/json_number.h"
#include "core/text/value_text.h"
#include "core/text/vocabulary.h"

#include <QSet>

#include <optional>

namespace tmsl {

namespace {

// Reading rules of the level tests: texts only count when they are JSON strings, flags only when
// they are JSON true, integers only when whole and within 32 bits.
QString textField(const QJsonObject &object, QStringView key)
{
    return object.value(key).toString();
}

// Text made of spaces counts as absent here, while tests written as !textField(...).isEmpty()
// count it as present. Swapping one form for the other changes the version level of documents
// holding blank fields.
bool trimmedText(const QJsonObject &object, QStringView key)
{
    return !textField(object, key).trimmed().isEmpty();
}

bool flag(const QJsonObject &object, QStringView key)
{
    return object.value(key).toBool(false);
}

int integerField(const QJsonObject &object, QStringView key, int fallback)
{
    return wholeNumberOr(object.value(key), fallback);
}

bool nonEmptyArray(const QJsonObject &object, QStringView key)
{
    const QJsonValue value = object.value(key);
    return value.isArray() && !value.toArray().isEmpty();
}

bool nonEmptyObject(const QJsonObject &object, QStringView key)
{
    const QJsonValue value = object.value(key);
    return value.isObject() && !value.toObject().isEmpty();
}

QString widgetType(const QJsonObject &widget)
{
    return textField(widget, u"type");
}

QJsonObject widgetProperties(const QJsonObject &widget)
{
    return widget.value(QLatin1String("properties")).toObject();
}

QJsonObject widgetBinding(const QJsonObject &widget)
{
    return widget.value(QLatin1String("binding")).toObject();
}


// Runs test on the binding of curve 0, 1 and so on up to the slot count of the chart type,
// stopping at the first match. A type with no slots answers false before its properties are read.
template <typename Test>
bool anyCurve(const QJsonObject &widget, Test &&test)
{
    const QString type = widgetType(widget);
    const int slots = chartCurveSlots(type);
    if (slots == 0)
        return false;
    const QJsonObject properties = widgetProperties(widget);
    for (int curve = 0; curve < slots; ++curve) {
        if (test(chartCurveBinding(properties, curve)))
            return true;
    }
    return false;
}

// The two negations belong together: a visitor stops the walk by returning false, and visitWidgets
// then returns false itself. A match therefore ends the walk and comes out as true; an empty array
// gives false.
template <typename Test>
bool anyWidget(const QJsonArray &widgets, Test &&test)
{
    return !visitWidgets(widgets, [&](const QJsonObject &widget) { return !test(widget); });
}

// anyWidget over an array holding only widget, without building the array.
template <typename Test>
bool anyWidgetFrom(const QJsonValue &widget, Test &&test)
{
    const QJsonObject object = widget.toObject();
    if (test(object))
        return true;
    // The widget itself was tested above as depth 0, so its children start at depth 1. Comparing 1
    // with kMaxWidgetDepth first keeps the depth limit the same as for a walk that starts from an
    // array.
    auto visitor = [&](const QJsonObject &node) { return !test(node); };
    return 1 < kMaxWidgetDepth && !detail::visitWidgetsAt(object.value(QLatin1String("children")).toArray(), visitor, 1);
}

bool conditional(const QJsonObject &object, QStringView key)
{
    return Expression::usesConditional(textField(object, key));
}

bool usesPollParameters(const QJsonObject &binding)
{
    return !textField(binding, ModbusPoll::EnableParameter).isEmpty() || !textField(binding, ModbusPoll::PeriodParameter).isEmpty();
}

bool hasCanPrefix(const QJsonObject &binding)
{
    return trimmedText(binding, u"canPrefix");
}

// An endpoint name alone does not decide: it must be tied to CAN, either by a CAN parse mode or by
// a source card whose id is in canCards. With no parse mode and a source card outside the set, the
// answer is false.
bool usesCanChannelEndpoint(const QJsonObject &binding, const QSet<QString> &canCards)
{
    if (textField(binding, u"sourceEndpoint").isEmpty())
        return false;
    const QString mode = textField(binding, u"parseMode");
    return mode == ParseMode::CanSignal || mode == ParseMode::CanField || canCards.contains(textField(binding, u"sourceCardId"));
}

bool usesV14CanBinding(const QJsonObject &binding, const QSet<QString> &canCards)
{
    if (hasCanPrefix(binding) || usesCanChannelEndpoint(binding, canCards))
        return true;
    if (textField(binding, u"parseMode") != ParseMode::CanSignal)
        return false;
    // Only values past the limits count: start bit 511 with length 64 stays below this level,
    // start bit 512 or length 65 reaches it. Missing or fractional numbers read as 0 and do not
    // count.
    return integerField(binding, u"canStartBit", 0) > 511 || integerField(binding, u"canBitLength", 0) > 64
        || !textField(binding, u"canValueType").isEmpty();
}

// Either part is enough: a type that fills four registers counts in any order, and the two
// byte-swapped orders count for any type.
bool isV14ModbusTypeOrOrder(const QString &type, const QString &order)
{
    return CommandEncoder::registerCount(type) == 4 || order == u"大端字节交换(BA DC)" || order == u"小端字节交换(DC BA)";
}

bool usesV14ModbusFields(const QJsonObject &object)
{
    return isV14ModbusTypeOrOrder(textField(object, u"mbDataType"), textField(object, u"mbRegOrder"));
}

bool usesV14ModbusBinding(const QJsonObject &binding)
{
    // For these keys mere presence counts, whatever the value and whatever the parse mode; even a
    // null mbScale is a match. The data type and register order below count only when the parse
    // mode is Modbus.
    for (const char16_t *key : {u"mbScale", u"mbOffset", u"mbAccess", u"mbWriteFunc", u"mbMapKey"}) {
        if (binding.contains(QStringView(key)))
            return true;
    }
    return textField(binding, u"parseMode") == ParseMode::Modbus && usesV14ModbusFields(binding);
}

// An endpoint counts in every mode, but a card id counts only outside S7 mode. Routing is asked
// before S7 when the version is chosen, so without this exception an S7 binding that merely names
// its card would be stamped 1.2 instead of being left to the S7 test.
bool usesRouteFields(const QJsonObject &object, const QString &modeKey, const QString &cardKey, const QString &endpointKey)
{
    if (!textField(object, endpointKey).isEmpty())
        return true;
    if (textField(object, modeKey) == ParseMode::S7)
        return false;
    return !textField(object, cardKey).isEmpty();
}

bool v13BindingRow(const QJsonObject &binding)
{
    const QString mode = textField(binding, u"parseMode");
    if (mode == ParseMode::DataPoint || mode == ParseMode::CanField)
        return true;
    // The fallback of -1 stands for no bit, so a Modbus binding without mbBit does not match,
    // while bit 0 does.
    return mode == ParseMode::Modbus && integerField(binding, u"mbBit", -1) >= 0;
}

// canCards must hold the ids of the whole tree, not of the widget's own branch, because a widget
// may name a card placed anywhere. The tests run in turn and the first match returns.
bool v14Widget(const QJsonObject &widget, const QSet<QString> &canCards)
{
    const QString type = widgetType(widget);
    const QJsonObject p = widgetProperties(widget);
    const QJsonObject b = widgetBinding(widget);
    if (supportsRouteTransport(type, RouteTransport::Modbus) && trimmedText(p, u"modbusMapFile"))
        return true;
    if (type == WidgetType::PushButton) {
        // An empty release action and "复位" both stay below this level; any other action text
        // reaches it, as does a trigger mode other than Click or a release command that is not
        // blank.
        const QString release = textField(p, u"releaseMbBitAction");
        if (CommandEncoder::buttonTriggerMode(p) != ButtonTrigger::Click || trimmedText(p, u"releaseCommand")
            || (!release.isEmpty() && release != u"复位"))
            return true;
    }
    if (type == WidgetType::ToggleSwitch) {
        const QString style = textField(p, u"switchStyle");
        if (style == u"自锁按钮" || style == u"胶囊自锁" || trimmedText(p, u"checkedLabel"))
            return true;
    }
    if (type == WidgetType::CanConfigCard) {
        const QString transport = textField(p, u"canTransport");
        if ((!transport.isEmpty() && transport != CanTransportMode::Off) || nonEmptyArray(p, u"canChannels"))
            return true;
    }
    // A CanMonitor needs no more than an endpoint, whatever card it names. Other types must also
    // name a source card that is in canCards.
    if (!textField(p, u"sourceEndpoint").isEmpty() && (type == WidgetType::CanMonitor || canCards.contains(textField(p, u"sourceCardId"))))
        return true;
    if (!textField(p, u"commandEndpoint").isEmpty()
        && (textField(p, u"commandMode") == u"CAN" || canCards.contains(textField(p, u"commandTargetId"))))
        return true;
    if (conditional(b, u"expression") || usesV14CanBinding(b, canCards) || usesV14ModbusBinding(b))
        return true;
    if (textField(p, u"commandMode") == u"Modbus") {
        if (usesV14ModbusFields(p))
            return true;
        const QString order = textField(p, u"mbRegOrder");
        // By this point the widget's own type and order have not matched, so a row can match only
        // through its own dataType. A row that is not an object reads as an empty type.
        for (const QJsonValue &row : modbusRegisterInputs(p)) {
            if (isV14ModbusTypeOrOrder(row.toObject().value(QLatin1String("dataType")).toString(), order))
                return true;
        }
    }
    // Each curve faces the same three tests as the widget's own binding above. A new binding test
    // has to be added in both places to cover charts as well.
    if (anyCurve(widget, [&](const QJsonObject &curve) {
            return conditional(curve, u"expression") || usesV14CanBinding(curve, canCards) || usesV14ModbusBinding(curve);
        }))
        return true;
    if (nonEmptyArray(p, u"colorRanges") || !textField(p, u"enumTable").isEmpty() || flag(p, u"waitForReply")
        || trimmedText(p, u"replyCanId"))
        return true;
    if (type == WidgetType::LEDIndicator && usesMultiStateLed(p))
        return true;
    return type == WidgetType::TcpConfigCard && nonEmptyArray(p, u"tcpTargets");
}

bool usesFrameTemplates(const QJsonObject &properties)
{
    return !FrameTemplates::receiveIds(properties).isEmpty() || !FrameTemplates::sendIds(properties).isEmpty()
        || flag(properties, FrameTemplates::SendFieldsEnabled) || nonEmptyArray(properties, FrameTemplates::SendBindings)
        || !textField(properties, FrameTemplates::SendValueField).isEmpty();
}

bool v13Widget(const QJsonObject &widget)
{
    const QString type = widgetType(widget);
    const QJsonObject p = widgetProperties(widget);
    if (type.startsWith(QLatin1String("Alarm")))
        return true;
    if (type == WidgetType::DigitalTimingChart && textField(p, TimingSource::Property) == TimingSource::Channels)
        return true;
    // v13BindingRow is used for the widget's own binding here and for chart curves in the last
    // statement, so both follow one rule.
    if (v13BindingRow(widgetBinding(widget)) || usesModbusBitWrite(type, p))
        return true;
    if (textField(p, u"displayFormat") == u"枚举")
        return true;
    if (type == WidgetType::SpinBox && textField(p, u"numberMode") == u"小数")
        return true;
    if (type == WidgetType::LineEdit && (flag(p, u"inputOnly") || trimmedText(p, u"title")))
        return true;
    if (type == WidgetType::PushButton
        && (nonEmptyArray(p, u"commandInputs") || nonEmptyArray(p, u"mbWriteInputs") || !textField(p, u"s7InputId").isEmpty()
            || !textField(p, u"mbInputId").isEmpty()))
        return true;
    if (nonEmptyObject(p, u"txFrame"))
        return true;
    if (type == WidgetType::DataSendCard && ManualCommand::hasFraming(p))
        return true;
    if (CommandEncoder::periodicSendInterval(p) > 0)
        return true;
    // autoSave on its own is left to usesRouting, which belongs to level 1.2. It reaches this
    // level only together with an autoSaveRows key, whose value is not looked at.
    if (flag(p, u"chargeColors") || (flag(p, u"autoSave") && p.contains(QLatin1String("autoSaveRows")))
        || flag(p, u"confirmBeforeSend") || flag(p, u"autoRecover"))
        return true;
    return anyCurve(widget, v13BindingRow);
}

} // namespace

// The choice between the two keys goes by presence, not content: an empty commandInputs array
// hides a filled mbWriteInputs. If the chosen key does not hold an array, the result is empty.
QJsonArray modbusRegisterInputs(const QJsonObject &properties)
{
    if (CommandEncoder::inputListMode(properties) != CommandEncoder::InputListMode::ModbusRegisters)
        return {};
    if (properties.contains(QLatin1String("commandInputs")))
        return properties.value(QLatin1String("commandInputs")).toArray();
    return properties.value(QLatin1String("mbWriteInputs")).toArray();
}

// A ToggleSwitch is judged by its mbArea alone. Other types need function code 6, the Modbus write
// of a single register, together with a modbusBit result other than -1. Nothing matches unless
// commandMode is exactly "Modbus".
bool usesModbusBitWrite(QStringView type, const QJsonObject &properties)
{
    if (textField(properties, u"commandMode") != u"Modbus")
        return false;
    if (type == WidgetType::ToggleSwitch)
        return textField(properties, u"mbArea") == ModbusArea::HoldingRegisterBit;
    return CommandEncoder::functionCode(textField(properties, u"mbFunc")) == 6 && CommandEncoder::modbusBit(properties) != -1;
}

bool logicUsesV15Features(const QJsonObject &logic)
{
    for (const QJsonValue &point : logic.value(QLatin1String("points")).toArray()) {
        const QJsonValue binding = point.toObject().value(QLatin1String("binding"));
        if (binding.isObject() && usesPollParameters(binding.toObject()))
            return true;
    }
    return false;
}

namespace {

// Shared by the tree walk in widgetsUseV15Features and the single-widget path in widgetUses, so an
// answer remembered per widget agrees with a walk over the tree.
const auto v15Widget = [](const QJsonObject &widget) {
    const QString type = widgetType(widget);
    const QJsonObject p = widgetProperties(widget);
    if (type == WidgetType::LineEdit) {
        const QString inputType = textField(p, u"inputType");
        if (inputType == u"integer" || inputType == u"decimal" || !textField(p, u"inputHint").isEmpty())
            return true;
    }
    if (type == WidgetType::ToggleSwitch && !textField(p, u"parameterName").isEmpty())
        return true;
    if (usesPollParameters(widgetBinding(widget)) || trimmedText(p, CommandEncoder::SendValueExpression))
        return true;
    // The callback returns true to go on while expressions are blank, so the visit ends early, and
    // the negation yields true, at the first one with content. A value that is not a string reads
    // as blank.
    const bool expressions = !visitSendExpressions(p, [](const QString &, const QJsonValue &value) {
        return value.toString().trimmed().isEmpty();
    });
    return expressions || anyCurve(widget, usesPollParameters);
};

} // namespace

bool widgetsUseV15Features(const QJsonArray &widgets)
{
    return anyWidget(widgets, v15Widget);
}

bool usesV15Features(const QJsonArray &widgets, const QJsonObject &logic)
{
    return logicUsesV15Features(logic) || widgetsUseV15Features(widgets);
}

QSet<QString> canCardIds(const QJsonArray &widgets)
{
    QSet<QString> canCards;
    // The visitor returns true for every widget, which keeps the walk going to the end; stopping
    // at the first card would lose the ids of the others.
    visitWidgets(widgets, [&](const QJsonObject &widget) {
        if (widgetType(widget) == WidgetType::CanConfigCard)
            canCards.insert(textField(widget, u"id"));
        return true;
    });
    return canCards;
}

// Rules decide first, then points, then alarm conditions. canCards is a function so that the ids
// can be collected on demand, and the set it returns must outlive the call because it is passed by
// reference.
bool logicUsesV14Features(const QJsonObject &logic, const std::function<const QSet<QString> &()> &canCards)
{
    if (nonEmptyArray(logic, u"rules"))
        return true;
    for (const QJsonValue &value : logic.value(QLatin1String("points")).toArray()) {
        const QJsonObject point = value.toObject();
        const QJsonObject binding = point.value(QLatin1String("binding")).toObject();
        if (conditional(point, u"expression") || conditional(binding, u"expression") || hasCanPrefix(binding)
            || usesV14ModbusBinding(binding))
            return true;
        // The endpoint is tested here although usesCanChannelEndpoint tests it again: arguments
        // are evaluated before a call, so without this check canCards() would run, and perhaps
        // walk the tree, for points that name no endpoint.
        if (!textField(binding, u"sourceEndpoint").isEmpty() && usesCanChannelEndpoint(binding, canCards()))
            return true;
    }
    for (const QJsonValue &alarm : logic.value(QLatin1String("alarms")).toArray()) {
        if (conditional(alarm.toObject(), u"condition"))
            return true;
    }
    return false;
}

bool widgetsUseV14Features(const QJsonArray &widgets, const QSet<QString> &canCards)
{
    return anyWidget(widgets, [&](const QJsonObject &widget) { return v14Widget(widget, canCards); });
}

bool usesV14Features(const QJsonArray &widgets, const QJsonObject &logic)
{
    // The optional tells "not collected yet" from "no CAN cards", so a tree without such cards is
    // still walked for ids only once.
    std::optional<QSet<QString>> canCards;
    // The explicit reference return type matters: without it the lambda would return a copy, and
    // the std::function that wraps it would hand out a reference to a temporary.
    const auto cards = [&]() -> const QSet<QString> & {
        if (!canCards)
            canCards = canCardIds(widgets);
        return *canCards;
    };
    return logicUsesV14Features(logic, cards) || widgetsUseV14Features(widgets, cards());
}

bool usesV13Features(const QJsonArray &widgets)
{
    bool matched = false;
    visitWidgets(widgets, [&](const QJsonObject &widget) {
        if (usesFrameTemplates(widgetProperties(widget))) {
            matched = true;
            return false;
        }
        // With matched on the left, v13Widget is skipped once a match is known, and a later widget
        // without the feature cannot reset the result.
        matched = matched || v13Widget(widget);
        return true;
    });
    return matched;
}

bool hasNewCanConfiguration(const QJsonArray &widgets)
{
    return anyWidget(widgets, [](const QJsonObject &widget) {
        if (widgetType(widget) != WidgetType::CanConfigCard)
            return false;
        const QJsonObject p = widgetProperties(widget);
        const QString samplePoint = textField(p, u"zlgSamplePoint");
        // A sample point of "设备标准" means the same as none for this test, so only other texts
        // count. The two fields before it count as soon as they are not blank.
        return trimmedText(p, u"canTxInitialState") || trimmedText(p, u"zlgCustomTiming")
            || (!samplePoint.isEmpty() && samplePoint != u"设备标准");
    });
}

bool usesStructuredRows(const QJsonArray &widgets)
{
    return anyWidget(widgets, [](const QJsonObject &widget) {
        const QString type = widgetType(widget);
        const QJsonObject p = widgetProperties(widget);
        // The JSON type decides, not the content: an empty options array counts, while options
        // stored in another form do not.
        return (type == WidgetType::ComboBox && p.value(QLatin1String("options")).isArray())
            || (type == WidgetType::DataTable && p.value(QLatin1String("recordColumns")).isArray());
    });
}

bool usesRouting(const QJsonArray &widgets)
{
    const QString parseMode = QStringLiteral("parseMode");
    const QString sourceCard = QStringLiteral("sourceCardId");
    const QString sourceEndpoint = QStringLiteral("sourceEndpoint");
    return anyWidget(widgets, [&](const QJsonObject &widget) {
        const QJsonObject p = widgetProperties(widget);
        // The command fields pass through usesRouteFields with commandMode as their mode, so an S7
        // command naming only a target card does not count. The source card and endpoint in the
        // properties count in any mode.
        if (usesRouteFields(widgetBinding(widget), parseMode, sourceCard, sourceEndpoint)
            || !textField(p, sourceCard).isEmpty() || !textField(p, sourceEndpoint).isEmpty() || flag(p, u"autoSave")
            || usesRouteFields(p, QStringLiteral("commandMode"), QStringLiteral("commandTargetId"),
                               QStringLiteral("commandEndpoint")))
            return true;
        const int slots = chartCurveSlots(widgetType(widget));
        for (int curve = 0; curve < slots; ++curve) {
            // Curve routes are stored as flat keys among the chart's properties: for curve 0 the
            // card is read from "_curve_0_sourceCardId". Types without curve slots skip the loop.
            const QString prefix = QStringLiteral("_curve_%1_").arg(curve);
            if (usesRouteFields(p, prefix + parseMode, prefix + sourceCard, prefix + sourceEndpoint))
                return true;
        }
        return false;
    });
}

bool widgetsUse(WidgetTreeFeatures::Feature feature, const QJsonArray &widgets)
{
    using Feature = WidgetTreeFeatures::Feature;
    // V15 covers the widgets' part only; the caller has to ask the logic separately. Having no
    // default label lets a compiler warn when Feature gains a value without a case here.
    switch (feature) {
    case Feature::V15:
        return widgetsUseV15Features(widgets);
    case Feature::V13:
        return usesV13Features(widgets);
    case Feature::NewCanConfiguration:
        return hasNewCanConfiguration(widgets);
    case Feature::StructuredRows:
        return usesStructuredRows(widgets);
    case Feature::Routing:
        return usesRouting(widgets);
    case Feature::S7:
        return S7::usesS7(widgets);
    }
    return false;
}

// The answer must equal widgetsUse over an array holding just this widget, including its children,
// whichever path is taken.
bool widgetUses(WidgetTreeFeatures::Feature feature, const QJsonValue &widget)
{
    // The one test every save asks of each new widget reads it in place.
    if (feature == WidgetTreeFeatures::Feature::V15)
        return anyWidgetFrom(widget, v15Widget);
    return widgetsUse(feature, QJsonArray{widget});
}

} // namespace tmsl
