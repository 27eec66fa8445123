/*
 * Works out from a widget's type and properties which property shows a bound value, whether the
 * widget sends commands or reads its binding, and which range its value has; it also rewrites the
 * properties into one canonical form. The queries only read, while normalizedWidgetProperties
 * edits its own copy and returns it. That function first applies the migrations for single types,
 * then brings limits, value and step into line with the registry's definitions. Queries and
 * normalisation share the helpers for the input-only rule and the configured range, so they follow
 * the same rules.
 */
#include "core/catalog/widget_properties.h"

#include "core/text/json_number.h"

#include "core/catalog/industrial_catalog.h"
#include "core/encoder/command_encoder.h"
#include "core/text/translation.h"
#include "core/text/vocabulary.h"

#include <QHash>

#include <cmath>

namespace tmsl {

namespace {

const QHash<QString, QString> &bindPropertyTable()
{
    static const QHash<QString, QString> table{
        {QStringLiteral("Label"), QStringLiteral("text")},
        {QStringLiteral("PushButton"), QStringLiteral("text")},
        {QStringLiteral("ComboBox"), QStringLiteral("currentIndex")},
        {QStringLiteral("LEDIndicator"), QStringLiteral("on")},
        {QStringLiteral("NumericDisplay"), QStringLiteral("value")},
        {QStringLiteral("ProgressBar"), QStringLiteral("value")},
        {QStringLiteral("ProgressRingDisplay"), QStringLiteral("value")},
        {QStringLiteral("GaugeMeter"), QStringLiteral("value")},
        {QStringLiteral("ToggleSwitch"), QStringLiteral("checked")},
        {QStringLiteral("Slider"), QStringLiteral("value")},
        {QStringLiteral("SpinBox"), QStringLiteral("value")},
    };
    return table;
}

bool parameterNameEmpty(const QJsonObject &properties)
{
    return properties.value(QLatin1String("parameterName")).toString().isEmpty();
}

// A stored inputOnly decides alone. Without it the answer comes from other keys in a fixed order:
// readOnly makes the field input-only, the Modbus and S7 modes make it a sending field, and in the
// remaining modes it sends only if sendOnEnter is set.
bool lineEditInputOnly(const QJsonObject &properties)
{
    const auto inputOnly = properties.constFind(QLatin1String("inputOnly"));
    if (inputOnly != properties.constEnd())
        return propertyFlag(*inputOnly);
    if (propertyFlag(properties.value(QLatin1String("readOnly"))))
        return true;
    const CommandEncoder::CommandMode mode =
        CommandEncoder::commandMode(properties.value(QLatin1String("commandMode")).toString());
    if (mode == CommandEncoder::CommandMode::Modbus || mode == CommandEncoder::CommandMode::S7)
        return false;
    return !propertyFlag(properties.value(QLatin1String("sendOnEnter")));
}

// A spin box counts as an integer one unless numberMode is exactly this text, so a missing mode
// means integer.
bool integerSpinBox(const WidgetMeta &meta, const QJsonObject &properties)
{
    return meta.type == WidgetType::SpinBox && properties.value(QLatin1String("numberMode")).toString() != u"小数";
}

double defaultNumber(const PropDef &def)
{
    return def.defaultValue.isDouble() ? def.defaultValue.toDouble() : 0.0;
}

// A stored value that is not a number is replaced by the default, which is then clamped too. With
// limits 0 and 100, a stored 250 gives 100.
double boundedNumber(const PropDef &def, const QJsonObject &properties)
{
    const QJsonValue member = properties.value(def.key);
    double number = member.isDouble() ? member.toDouble() : defaultNumber(def);
    if (def.minimum && *def.minimum > number)
        number = *def.minimum;
    if (def.maximum && *def.maximum < number)
        number = *def.maximum;
    return number;
}

// An absent key is compared with the definition's default and stays absent when the number equals
// it, so normalising does not write out defaults that were merely implied.
void storeNumber(QJsonObject &properties, const PropDef &def, double number)
{
    const QJsonValue stored(number);
    const auto found = properties.constFind(def.key);
    if (found == properties.constEnd() ? stored == def.defaultValue : QJsonValue(*found) == stored) {
        // JSON keeps a number in one form, so an equal one stored already is the same value; an
        // object shared with the widget's defaults stays shared.
        return;
    }
    properties.insert(def.key, stored);
}

// Halves away from zero.
double roundWhole(double number)
{
    return std::round(number);
}

// Gives no range for a type without both a "maximum" and a "value" property; a missing "minimum"
// counts as 0. The returned pair is never crossed.
std::optional<std::pair<double, double>> configuredValueRange(const WidgetMeta &meta, const QJsonObject &properties,
                                                               const QString &changedKey)
{
    const PropDef *maximumDef = meta.prop(u"maximum");
    if (!maximumDef || !meta.prop(u"value"))
        return std::nullopt;
    const PropDef *minimumDef = meta.prop(u"minimum");
    double lower = minimumDef ? boundedNumber(*minimumDef, properties) : 0.0;
    double upper = boundedNumber(*maximumDef, properties);
    if (maximumDef->kind == PropKind::Integer || integerSpinBox(meta, properties)) {
        lower = roundWhole(lower);
        upper = roundWhole(upper);
    }
    // If the limits cross, the one just edited wins and the other follows it. Minimum 80 and
    // maximum 50 become 50 to 50 when changedKey is "maximum", and 80 to 80 for any other key,
    // including an empty one.
    if (lower > upper) {
        if (changedKey == u"maximum")
            lower = upper;
        else
            upper = lower;
    }
    return std::make_pair(lower, upper);
}

// Escapes only a text that consists of a single line ending; longer texts pass unchanged. An
// already escaped text no longer matches, so a second pass changes nothing.
QString escapedNewline(const QString &text)
{
    if (text != u"\n" && text != u"\r" && text != u"\r\n")
        return text;
    QString escaped = text;
    escaped.replace(QLatin1String("\r"), QLatin1String("\\r"));
    escaped.replace(QLatin1String("\n"), QLatin1String("\\n"));
    return escaped;
}

} // namespace

QString WidgetMeta::bindProperty() const
{
    if (isIndustrialCategory(category))
        return QStringLiteral("value");
    // A type missing from the table yields an empty text, which widgetReadsStoredBinding takes as
    // having no bound property.
    return bindPropertyTable().value(type);
}

bool widgetSendsCommands(QStringView type, const QJsonObject &properties)
{
    if (type == WidgetType::LineEdit)
        return parameterNameEmpty(properties) && !lineEditInputOnly(properties);
    if (type == WidgetType::ToggleSwitch)
        return parameterNameEmpty(properties);
    const QString activation = commandActivationProperty(type);
    // With no activation property there is nothing to switch on, so such a type counts as sending;
    // otherwise the flag stored under that property decides.
    if (activation.isEmpty())
        return true;
    return propertyFlag(properties.value(activation));
}

bool widgetReadsStoredBinding(const WidgetMeta &meta, const QJsonObject &properties)
{
    if (meta.type == WidgetType::DigitalTimingChart && properties.value(TimingSource::Property).toString() == TimingSource::Channels)
        return false;
    // ToggleSwitch has the bind property "checked", so this test must come before the general one
    // below, which would accept it.
    if (meta.type == WidgetType::ToggleSwitch && !widgetSendsCommands(meta.type, properties))
        return false;
    if (!meta.bindProperty().isEmpty())
        return true;
    // A line edit has no entry in the bind table and is decided here. The readOnly test is needed
    // besides the input-only one, because a stored inputOnly or an unset sendOnEnter can also make
    // a field input-only.
    if (meta.type == WidgetType::LineEdit && lineEditInputOnly(properties)
        && propertyFlag(properties.value(QLatin1String("readOnly"))))
        return parameterNameEmpty(properties);
    return false;
}

IndustrialCapabilities widgetIndustrialCapabilities(const WidgetMeta &meta, const QJsonObject &properties)
{
    if (!isIndustrialCategory(meta.category))
        return {};
    return industrialCapabilities(meta.type, properties.value(QLatin1String("feedbackMode")).toString());
}

std::optional<std::pair<double, double>> widgetValueRange(const WidgetMeta &meta, const QJsonObject &properties)
{
    const IndustrialCapabilities capabilities = widgetIndustrialCapabilities(meta, properties);
    // Catalogue states take precedence over configured limits: a maxState of 3 gives 0 to 3
    // whatever minimum and maximum hold.
    if (capabilities.maxState >= 0)
        return std::make_pair(0.0, double(capabilities.maxState));
    return configuredValueRange(meta, properties, QString());
}

QJsonObject normalizedWidgetProperties(const QString &type, QJsonObject properties, const QString &changedKey)
{
    const auto newline = properties.constFind(QLatin1String("commandNewline"));
    if (newline != properties.constEnd() && newline->isString()) {
        const QString escaped = escapedNewline(newline->toString());
        // Writing only a changed text avoids detaching an object that may share its data with the
        // defaults.
        if (escaped != newline->toString())
            properties.insert(QStringLiteral("commandNewline"), escaped);
    }

    if (type == WidgetType::LineEdit) {
        // Must be worked out before the removals below, because it may depend on the keys they
        // delete. Once stored, inputOnly alone gives the same answer on the next pass. readOnly is
        // kept for an input-only field, where widgetReadsStoredBinding still needs it.
        const bool inputOnly = lineEditInputOnly(properties);
        properties.insert(QStringLiteral("inputOnly"), inputOnly);
        properties.remove(QStringLiteral("sendOnEnter"));
        if (!inputOnly)
            properties.remove(QStringLiteral("readOnly"));
    } else if (type == WidgetType::PushButton) {
        // mbFunc is filled in only if nothing stored settles the write already: an existing
        // mbFunc, a non-empty write point or a modbusBit result other than -1 each leaves the
        // object as it is.
        if (CommandEncoder::usesMomentaryRelease(properties)
            && properties.value(QLatin1String("commandMode")).toString() == u"Modbus"
            && !properties.contains(QLatin1String("mbFunc"))
            && properties.value(ModbusWritePoint).toString().isEmpty() && CommandEncoder::modbusBit(properties) == -1)
            properties.insert(QStringLiteral("mbFunc"), CommandEncoder::functionOptions({3}).value(0));
        // commandInputs wins if both lists exist, and the other one is dropped. If only
        // mbWriteInputs exists, it is moved to the new key in the ModbusRegisters mode and left
        // where it is in other modes.
        if (properties.contains(QLatin1String("commandInputs"))) {
            properties.remove(QStringLiteral("mbWriteInputs"));
        } else if (properties.contains(QLatin1String("mbWriteInputs"))
                   && CommandEncoder::inputListMode(properties) == CommandEncoder::InputListMode::ModbusRegisters) {
            properties.insert(QStringLiteral("commandInputs"), properties.take(QStringLiteral("mbWriteInputs")));
        }
    } else if (type == WidgetType::CanMonitor && !properties.contains(QLatin1String("autoSaveRows"))) {
        // Derives the missing row limit from maxMessages: 200000 gives 50000, 0 gives 1, and a
        // missing or fractional count such as 12.5 gives 1000.
        const double rows = properties.value(QLatin1String("maxMessages")).toDouble(1000);
        const double whole = std::isfinite(rows) && rows == std::floor(rows) ? rows : 1000;
        properties.insert(QStringLiteral("autoSaveRows"), qBound(1.0, whole, 50000.0));
    }

    const WidgetMeta *meta = WidgetRegistry::instance().find(type);
    if (!meta)
        return properties;
    const PropDef *valueDef = meta->prop(u"value");
    const IndustrialCapabilities capabilities = widgetIndustrialCapabilities(*meta, properties);
    if (capabilities.maxState < 0) {
        if (const auto range = configuredValueRange(*meta, properties, changedKey)) {
            if (const PropDef *minimumDef = meta->prop(u"minimum"))
                storeNumber(properties, *minimumDef, range->first);
            // A range exists only for a type with both "maximum" and "value", so neither this
            // lookup nor valueDef can be null here.
            storeNumber(properties, *meta->prop(u"maximum"), range->second);
            const QJsonValue member = properties.value(valueDef->key);
            double value = member.isDouble() ? member.toDouble() : defaultNumber(*valueDef);
            if (valueDef->kind == PropKind::Integer || integerSpinBox(*meta, properties))
                value = roundWhole(value);
            // Clamping follows rounding, so the result cannot leave the range: in an integer range
            // of 0 to 99, 99.6 rounds to 100 and ends as 99.
            value = std::min(std::max(value, range->first), range->second);
            storeNumber(properties, *valueDef, value);
        }
        if (meta->type == WidgetType::SpinBox) {
            const PropDef *stepDef = meta->prop(u"singleStep");
            const PropDef *decimalsDef = meta->prop(u"decimals");
            if (stepDef) {
                const double decimals =
                    integerSpinBox(*meta, properties) || !decimalsDef ? 0 : std::trunc(boundedNumber(*decimalsDef, properties));
                // More decimals than a double holds would make the scale overflow.
                const double scale = std::pow(10.0, qBound(0.0, decimals, 15.0));
                // The step becomes a whole number of smallest units, at least one. With 2 decimals
                // the scale is 100, so a step of 0.126 becomes 13 units and is stored as 0.13,
                // while 0.001 is raised to 0.01, provided the definition's own limits admit these
                // steps.
                const double steps = std::max(1.0, roundWhole(boundedNumber(*stepDef, properties) * scale));
                storeNumber(properties, *stepDef, steps / scale);
            }
        }
    } else if (valueDef) {
        const QJsonValue member = properties.value(QLatin1String("value"));
        double value = member.isDouble() ? member.toDouble() : capabilities.sampleValue;
        // An invalid state is replaced by the sample value, not clamped, since a neighbouring
        // state would mean something else. With maxState 3, both 7 and 1.5 become the sample,
        // while 3 stays.
        if (!std::isfinite(value) || value < 0 || value > capabilities.maxState || value != std::floor(value))
            value = capabilities.sampleValue;
        storeNumber(properties, *valueDef, value);
    }
    return properties;
}

} // namespace tmsl
