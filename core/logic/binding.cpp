#include "core/logic/binding.h"

#include "core/catalog/industrial_catalog.h"
#include "core/catalog/widget_meta.h"
#include "core/catalog/widget_properties.h"
#include "core/expression/expression.h"
#include "core/logic/can_binding.h"
#include "core/logic/value_format.h"
#include "core/text/hex_text.h"
#include "core/text/json_members.h"
#include "core/text/json_number.h"
#include "core/text/vocabulary.h"

#include <QJsonValue>
#include <QLocale>

namespace tmsl {

namespace {

// The readers take a QJsonObject or a binding's members read out once (JsonMembers).
template <class Object>
QString textOf(const Object &object, QLatin1StringView key, const QString &fallback = {})
{
    const QJsonValue value = object.value(key);
    return value.isString() ? value.toString() : fallback;
}

template <class Object>
qint32 integerOf(const Object &object, QLatin1StringView key, qint32 fallback)
{
    return wholeNumberOr<qint32>(object.value(key), fallback);
}

template <class Object>
double realOf(const Object &object, QLatin1StringView key, double fallback)
{
    const QJsonValue value = object.value(key);
    return value.isDouble() ? value.toDouble() : fallback;
}

// parseHexOrEmpty, with the empty bytes of an absent text made once: most bindings have neither
// frame header nor frame tail.
QByteArray hexBytesOf(const QString &text)
{
    static const QByteArray none = parseHexOrEmpty(QStringView());
    return text.isEmpty() ? none : parseHexOrEmpty(text);
}

// A property in the form a user typed it: the number 2 reads "2", not "2.0".
QString jsonText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double:
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return {};
    }
}

bool bindingComplete(QStringView mode, const QString &key, const QString &jsonPath, const QJsonObject &binding,
                     bool hasCanSignal)
{
    if (mode == ParseMode::KeyValue || mode == ParseMode::DataPoint || mode == ParseMode::CanField)
        return !key.isEmpty();
    if (mode == ParseMode::JsonPath)
        return !jsonPath.isEmpty();
    if (mode == ParseMode::HexBytes || mode == ParseMode::Modbus)
        return true;
    if (mode == ParseMode::S7)
        return S7::point(binding.value(QLatin1String("s7")).toObject()).has_value();
    if (mode == ParseMode::CanSignal)
        return hasCanSignal;
    return false;
}

} // namespace

bool supportsBindingMode(const QString &type, QStringView mode)
{
    // These modes suit every type, so the catalogue is asked only for the others.
    if (mode == ParseMode::None || mode == ParseMode::KeyValue || mode == ParseMode::JsonPath
        || mode == ParseMode::DataPoint)
        return true;
    return !industrialCapabilities(type, {}).structured;
}

const QStringList &rawBindingDataTypes()
{
    static const QStringList types = {QStringLiteral("uint8"),  QStringLiteral("int8"),  QStringLiteral("uint16"),
                                      QStringLiteral("int16"),  QStringLiteral("uint32"), QStringLiteral("int32"),
                                      QStringLiteral("float32"), QStringLiteral("ASCII")};
    return types;
}

namespace {

// The reading types the expression language takes as integers (a truth value as 0 or 1).
bool isIntegralReading(int type)
{
    switch (type) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: return true;
    default: return false;
    }
}

// The number an integral reading of that type holds, as the expression language widens it to a real.
// These types always fit in the QVariant itself.
double integralAsReal(const QVariant::Private &reading, int type)
{
    switch (type) {
    case QMetaType::Bool: return reading.get<bool>() ? 1.0 : 0.0;
    case QMetaType::Int: return double(reading.get<int>());
    case QMetaType::UInt: return double(reading.get<uint>());
    case QMetaType::LongLong: return double(reading.get<qlonglong>());
    case QMetaType::ULongLong: return double(reading.get<qulonglong>());
    default: return 0.0;
    }
}

// The full evaluation of a real reading, out of line: see evaluateUnanswered.
Q_NEVER_INLINE QVariant evaluateReal(const ExpressionProgram &program, double number)
{
    return program.evaluate(QVariant(number));
}

// evaluateStrict for a reading of that type (a registered one) that the numeric form has not
// answered: out of line, so that the readings it answers never set up what this path needs.
Q_NEVER_INLINE QVariant evaluateUnanswered(const ExpressionProgram &program, const QString &expression,
                                           const QVariant &value, int type)
{
    if (type == QMetaType::Nullptr)
        return value;
    // A blank text never parses, so only a text that does not is trimmed to tell.
    if (!program.parses() && QStringView(expression).trimmed().isEmpty())
        return value;
    if (isIntegralReading(type))
        return program.evaluate(value);
    // A double's number, in place, has met the numeric form already.
    const QVariant::Private &reading = value.data_ptr();
    if (type == QMetaType::Double && !reading.is_null)
        return evaluateReal(program, reading.get<double>());
    const std::optional<double> number = toReal(value);
    if (!number)
        return {};
    // A number in a text needs no QVariant on the way through; anything the numeric form
    // cannot answer exactly is left to the full evaluation.
    double result = 0.0;
    if (program.evaluateNumber(*number, &result))
        return result;
    return evaluateReal(program, *number);
}

// What decides whether a widget has a usable reading binding, read once for both the yes/no
// question and the full entry.
struct BindingEntryHead {
    QJsonObject binding;
    QString mode;
    QString type;
    QJsonObject properties;
    QString key;
    QString jsonPath;
    std::optional<std::pair<CanId, CanSignalDef>> canSignal;
    QString sourceEndpoint;
    // For an entry, the binding's members, read out once for the thirty fields it asks for.
    std::optional<JsonMembers> members;
};

// How much of the head a caller needs: the yes/no question reads only the fields its answer
// depends on.
enum class BindingHeadUse { Decision, Entry };

// knownMode: the binding's "parseMode" as toString() gives it, or null when not read yet.
std::optional<BindingEntryHead> bindingEntryHead(const QString &widgetType, const QJsonObject &properties,
                                                const QJsonObject &widgetBinding,
                                                BindingHeadUse use = BindingHeadUse::Entry,
                                                const QString *knownMode = nullptr)
{
    BindingEntryHead head;
    head.binding = widgetBinding;
    const QJsonObject &binding = head.binding;
    if (binding.isEmpty())
        return std::nullopt;
    const bool entry = use == BindingHeadUse::Entry;
    // A yes/no question reads a few members and asks the object itself.
    if (entry)
        head.members.emplace(binding);
    const auto text = [&head, &binding](QLatin1StringView key, const QString &fallback = QString()) {
        return head.members ? textOf(*head.members, key, fallback) : textOf(binding, key, fallback);
    };
    // An empty text may stand for an absent or non-text mode, which reads as key-value.
    if (knownMode && !knownMode->isEmpty())
        head.mode = *knownMode;
    else
        head.mode = text(QLatin1String("parseMode"), ParseMode::KeyValue);
    head.type = widgetType;
    head.properties = properties;
    const QString &mode = head.mode;
    const QString &type = head.type;

    if (type == WidgetType::ToggleSwitch && !widgetSendsCommands(type, head.properties))
        return std::nullopt;
    if (mode == ParseMode::Modbus) {
        for (const QStringView name : {QStringView(ModbusPoll::EnableParameter), QStringView(ModbusPoll::PeriodParameter)}) {
            const auto it = binding.constFind(name);
            if (it != binding.constEnd() && !it->isString())
                return std::nullopt;
        }
    }
    if (!supportsBindingMode(type, mode))
        return std::nullopt;

    if (entry || mode == ParseMode::KeyValue || mode == ParseMode::DataPoint || mode == ParseMode::CanField)
        head.key = text(QLatin1String("key"));
    if (entry || mode == ParseMode::JsonPath)
        head.jsonPath = text(QLatin1String("jsonPath"));
    if (mode == ParseMode::CanSignal)
        head.canSignal = entry ? canSignalOf(*head.members) : canSignalOf(binding);
    if (!bindingComplete(mode, head.key, head.jsonPath, binding, head.canSignal.has_value()))
        return std::nullopt;

    if (entry || mode == ParseMode::S7)
        head.sourceEndpoint = text(QLatin1String("sourceEndpoint"));
    if (mode == ParseMode::S7 && !head.sourceEndpoint.isEmpty())
        return std::nullopt;
    return head;
}

std::optional<BindingEntryHead> bindingEntryHead(const QJsonObject &widget)
{
    const QJsonObject binding = widget.value(QLatin1String("binding")).toObject();
    if (binding.isEmpty())
        return std::nullopt;
    return bindingEntryHead(textOf(widget, QLatin1String("type")), widget.value(QLatin1String("properties")).toObject(),
                            binding);
}

} // namespace

bool BindingEntry::accepts(const QJsonObject &widget)
{
    return bindingEntryHead(widget).has_value();
}

bool BindingEntry::accepts(const QString &type, const QJsonObject &properties, const QJsonObject &binding)
{
    return bindingEntryHead(type, properties, binding, BindingHeadUse::Decision).has_value();
}

bool BindingEntry::accepts(const QString &type, const QJsonObject &properties, const QJsonObject &binding,
                           const QString &parseMode)
{
    return bindingEntryHead(type, properties, binding, BindingHeadUse::Decision, &parseMode).has_value();
}

namespace {

// The entry of a head read from widget (whose "id" names the entry's widget).
std::optional<BindingEntry> bindingEntryOfHead(std::optional<BindingEntryHead> head, const QJsonObject &widget)
{
    if (!head)
        return std::nullopt;
    const JsonMembers &binding = *head->members;
    const QString &mode = head->mode;
    const QString &type = head->type;
    const QJsonObject &properties = head->properties;
    const QString &key = head->key;
    const QString &jsonPath = head->jsonPath;
    const QString &sourceEndpoint = head->sourceEndpoint;
    const auto &canSignal = head->canSignal;

    BindingEntry entry;
    if (mode != ParseMode::DataPoint) {
        entry.sourceCardId = textOf(binding, QLatin1String("sourceCardId"));
        entry.sourceEndpoint = sourceEndpoint;
    }
    if (mode == ParseMode::S7)
        entry.s7Point = S7::point(head->binding.value(QLatin1String("s7")).toObject());
    entry.widgetId = textOf(widget, QLatin1String("id"));
    entry.widgetType = type;
    if (const WidgetMeta *meta = WidgetRegistry::instance().find(type)) {
        const QString property = meta->bindProperty();
        if (!property.isEmpty())
            entry.boundProperty = property;
    }

    entry.parseMode = mode;
    entry.key = key;
    entry.jsonPath = jsonPath;
    entry.byteOffset = integerOf(binding, QLatin1String("byteOffset"), entry.byteOffset);
    entry.dataType = textOf(binding, QLatin1String("dataType"), entry.dataType);
    entry.byteOrder = textOf(binding, QLatin1String("byteOrder"), entry.byteOrder);
    entry.expression = textOf(binding, QLatin1String("expression"));
    entry.frameHeader = hexBytesOf(textOf(binding, QLatin1String("frameHeader")));
    entry.frameTail = hexBytesOf(textOf(binding, QLatin1String("frameTail")));
    entry.mbRegIndex = integerOf(binding, QLatin1String("mbRegIndex"), entry.mbRegIndex);
    entry.mbBit = integerOf(binding, QLatin1String("mbBit"), entry.mbBit);
    entry.mbSlaveFilter = integerOf(binding, QLatin1String("mbSlaveFilter"), entry.mbSlaveFilter);
    entry.mbDataType = textOf(binding, QLatin1String("mbDataType"), entry.mbDataType);
    entry.mbRegOrder = textOf(binding, QLatin1String("mbRegOrder"), entry.mbRegOrder);
    entry.mbScale = realOf(binding, QLatin1String("mbScale"), entry.mbScale);
    entry.mbOffset = realOf(binding, QLatin1String("mbOffset"), entry.mbOffset);
    entry.mbAccess = textOf(binding, QLatin1String("mbAccess"));
    entry.mbMapKey = textOf(binding, QLatin1String("mbMapKey"));
    entry.mbWriteFunc = integerOf(binding, QLatin1String("mbWriteFunc"), entry.mbWriteFunc);
    entry.mbFcFilter = integerOf(binding, QLatin1String("mbFcFilter"), entry.mbFcFilter);
    entry.mbArea = textOf(binding, QLatin1String("mbArea"), entry.mbArea);
    entry.mbPeriod = integerOf(binding, QLatin1String("mbPeriod"), entry.mbPeriod);
    entry.mbPollEnableParameter = textOf(binding, QLatin1String("mbPollEnableParameter"));
    entry.mbPollPeriodParameter = textOf(binding, QLatin1String("mbPollPeriodParameter"));

    if (canSignal) {
        entry.canId = canSignal->first;
        entry.canSignal = canSignal->second;
        entry.canPrefix = canBindingPrefix(binding).value_or(QByteArray());
    }

    entry.displayFormat = textOf(properties, QLatin1String("displayFormat"), entry.displayFormat);
    const QString decimals = jsonText(properties.value(QLatin1String("decimals")));
    if (!decimals.isEmpty())
        entry.decimals = decimals;
    if (properties.contains(QLatin1String("onValue")))
        entry.onValue = jsonText(properties.value(QLatin1String("onValue")));
    if (properties.contains(QLatin1String("offValue")))
        entry.offValue = jsonText(properties.value(QLatin1String("offValue")));
    return entry;
}

} // namespace

std::optional<BindingEntry> BindingEntry::fromWidget(const QJsonObject &widget)
{
    return bindingEntryOfHead(bindingEntryHead(widget), widget);
}

std::optional<BindingEntry> BindingEntry::fromBinding(const QString &type, const QJsonObject &properties,
                                                      const QJsonObject &binding)
{
    return bindingEntryOfHead(bindingEntryHead(type, properties, binding), QJsonObject());
}


QVariant BindingEntry::evaluateStrict(const QVariant &value) const
{
    // One counted block holding the same characters is the same text, told without comparing
    // them: a binding converts every reading with the text it was made with.
    const QString &prepared = preparedExpression.text();
    const QString::DataPointer &held = prepared.data_ptr();
    const QString::DataPointer &given = expression.data_ptr();
    const bool shared = held.d && held.d == given.d && held.ptr == given.ptr && held.size == given.size;
    if (!shared && prepared != expression)
        preparedExpression = ExpressionProgram(expression);
    // The type from the reading's interface, as isNoValue and typeId would tell it, without their
    // calls: built-in types carry their id there, and an unregistered one (0) is none of them.
    const QVariant::Private &reading = value.data_ptr();
    if (reading.packedType == 0)
        return value;
    const int type = reading.typeInterface()->typeId.loadRelaxed();
    // A number the numeric form answers needs nothing else: a text that has that form parses and
    // is not blank. Everything else takes the general path below.
    double result = 0.0;
    if (isIntegralReading(type)) {
        // A device's integer through "value / 10" computes on reals all the same.
        if (preparedExpression.evaluateIntegralAsReal(integralAsReal(reading, type), &result))
            return result;
    } else if (type == QMetaType::Double) {
        // A double's number is in place; toReal would give the same for it through two calls.
        if (!reading.is_null && preparedExpression.evaluateNumber(reading.get<double>(), &result))
            return result;
    }
    return evaluateUnanswered(preparedExpression, expression, value, type);
}

QVariant BindingEntry::evaluate(const QVariant &value) const
{
    const QVariant result = evaluateStrict(value);
    return result.isValid() ? result : value;
}

std::optional<double> BindingEntry::chartSample(const QVariant &value) const
{
    const auto number = bindingFloat(value);
    if (!number)
        return std::nullopt;
    if (QStringView(expression).trimmed().isEmpty())
        return number;
    return bindingFloat(evaluateStrict(value));
}

QVariant BindingEntry::formatValue(const QVariant &value) const
{
    if (widgetType != WidgetType::SpinBox && (boundProperty == u"text" || boundProperty == u"value"))
        return formatDisplayValue(value, displayFormat, decimals);
    return value;
}

} // namespace tmsl
