/*
 * Checks that the connections, data points, parameters and inputs that widgets refer to exist, and
 * that a named card can carry the transport in question. Each call builds one validator for a
 * single pass: it first indexes all records, then checks them in order and stops at the first
 * failure. For a widget the path goes from its own binding to its receive source, its send
 * settings, the sources it names and last its chart curves. A reference is first tested against
 * the card it names and then, where CAN, Modbus or a strict check calls for it, put to the route
 * resolver. Resolver, point index and earlier answers are kept for the whole pass, so the tree and
 * the logic must stay unchanged while it runs.
 */
#include "core/validation/route_validation.h"

#include "core/catalog/chart_curves.h"
#include "core/catalog/widget_properties.h"
#include "core/catalog/widget_records.h"
#include "core/catalog/widget_tree.h"
#include "core/document/route_resolution.h"
#include "core/encoder/command_encoder.h"
#include "core/logic/binding.h"
#include "core/logic/data_points.h"
#include "core/logic/project_logic.h"
#include "core/s7/s7_address.h"
#include "core/text/error_text.h"
#include "core/text/quoted_input.h"
#include "core/text/translation.h"
#include "core/text/vocabulary.h"

#include <QHash>
#include <QSet>

#include <array>
#include <optional>

namespace tmsl {

namespace {

// Receiving references use the two source keys and sends the two command keys; referenceCheck is
// told which pair to read.
const QString kSourceCardId = QStringLiteral("sourceCardId");
const QString kSourceEndpoint = QStringLiteral("sourceEndpoint");
const QString kCommandTargetId = QStringLiteral("commandTargetId");
const QString kCommandEndpoint = QStringLiteral("commandEndpoint");
const QString kParseMode = QStringLiteral("parseMode");

// One route question of a pass: what resolves() asks the resolver.
struct ResolutionKey {
    RouteFilter filter;
    QString cardId;
    QString endpoint;
    RoutePurpose purpose;
    // Part of the question because the CAN check asks with Configured and the strict checks with
    // ChooseAtConnect; without it one would be given the other's stored answer.
    ModbusParserChoice choice;

    // The default comparison covers each member, so a field added to the key takes part in
    // equality by itself.
    friend bool operator==(const ResolutionKey &, const ResolutionKey &) = default;
};

// A connection card a reference may name, with what the checks ask of it answered once a pass:
// many widgets name the same card the same way.
struct RouteCard {
    QJsonObject widget;
    bool can = false; // a CAN connection card
    // Whether it carries a transport (the index), with and without a sub-channel; unset until asked.
    std::array<std::optional<bool>, 12> supports;
};

// QHash finds this overload through the namespace of the key. A new key field should be added by
// hand; leaving it out would cause more collisions but no wrong answer, since equality decides in
// the end.
size_t qHash(const ResolutionKey &key, size_t seed = 0)
{
    return qHashMulti(seed, qint32(key.filter.transport), key.filter.modbusSlave, key.filter.modbusFunction,
                      key.filter.modbusCriteria, key.cardId, key.endpoint, qint32(key.purpose), qint32(key.choice));
}

// The send mode as the encoder reads it. A text mode is the record's text; only an empty one
// (absent, or a number or truth value that the encoder reads as text) is read again.
QString routeSendModeText(const WidgetRecord &record)
{
    if (!record.commandMode.isEmpty())
        return record.commandMode;
    return CommandEncoder::prop(record.properties, QStringLiteral("commandMode"));
}

// The send input ids of one widget, read on first use: two checks may ask for them.
class RouteInputIds {
public:
    // Keeps a reference to the record, so the object must not outlive it. checkWidget creates one
    // on its stack for each widget.
    explicit RouteInputIds(const WidgetRecord &record) : m_record(record) {}
    const QStringList &get()
    {
        // The optional tells "not read yet" from "read and empty", so a widget without inputs is
        // also read only once.
        if (!m_ids)
            m_ids = CommandEncoder::commandInputIds(m_record.properties, routeSendModeText(m_record));
        return *m_ids;
    }

private:
    const WidgetRecord &m_record;
    std::optional<QStringList> m_ids;
};

// Serves one pass. It refers to the caller's widgets, records, parser name and logic without
// copying them, so they must outlive it, and its checks fill the caches as they go.
class RouteValidator {
public:
    RouteValidator(const QJsonArray &widgets, const QList<WidgetRecord> &records, const QString &defaultParser,
                   const QJsonObject &logic, bool paste, bool strict, const RouteLookups &lookups)
        : m_widgets(widgets), m_records(records), m_defaultParser(defaultParser), m_logic(logic), m_paste(paste),
          m_strict(strict), m_shared(lookups)
    {
        // All records are indexed before the first check, so a widget may name a card or an input
        // that stands later in the tree.
        for (const WidgetRecord &record : records) {
            const QString &type = record.type;
            // A type counts as a card when it can carry messages or S7. With duplicate ids the
            // later record would replace the earlier one.
            if (supportsRouteTransport(type, RouteTransport::Messages) || supportsRouteTransport(type, RouteTransport::S7))
                m_cards.insert(record.id, RouteCard{record.widget, type == WidgetType::CanConfigCard, {}});
            // One CAN card with a non-empty channel list is enough. From then on a CAN binding or
            // send that names no card has to be resolved, see canRouteCheck.
            if (type == WidgetType::CanConfigCard
                && !record.properties.value(QLatin1String("canChannels")).toArray().isEmpty())
                m_multiChannel = true;
            // The type is stored with the id because the strict test for ambiguous sources
            // concerns line edits but not combo boxes.
            if (type == WidgetType::LineEdit || type == WidgetType::ComboBox)
                m_inputs.insert(record.id, type);
        }
        // Copying the caller's set is cheap, as Qt containers share their data until one is
        // changed.
        if (lookups.pointNames) {
            m_names = *lookups.pointNames;
        } else {
            const QStringList names = dataPointNames(logic, false);
            m_names = QSet<QString>(names.cbegin(), names.cend());
        }
        // The parameter names are read from the logic in each case; the caller's lookups offer
        // only point names.
        const QStringList parameters = dataPointNames(logic, true);
        m_parameters = QSet<QString>(parameters.cbegin(), parameters.cend());
    }

    // The first failing widget in record order ends the pass, so error holds its message alone.
    bool run(QString *error)
    {
        for (const WidgetRecord &record : m_records) {
            if (!checkWidget(record, error))
                return false;
        }
        return true;
    }

private:
    // Built on first use: most documents never need a resolution.
    const RouteResolver &resolver()
    {
        // A resolver lent by the caller wins. Otherwise the validator makes its own, at most once,
        // and keeps it to the end of the pass.
        if (m_shared.resolver)
            return *m_shared.resolver;
        if (!m_resolver)
            m_resolver.emplace(m_widgets, m_defaultParser);
        return *m_resolver;
    }

    // Follows the same order as resolver(): the caller's index first, then an own one made from
    // the logic on first need.
    const DataPointIndex &points()
    {
        if (m_shared.points)
            return *m_shared.points;
        if (!m_points)
            m_points.emplace(m_logic);
        return *m_points;
    }

    // Many widgets name the same card in the same way: each distinct question is resolved once
    // per pass, since the answer depends on nothing else.
    bool resolves(const RouteFilter &filter, const QString &cardId, const QString &endpoint, RoutePurpose purpose,
                  QString *problem, ModbusParserChoice choice)
    {
        const ResolutionKey key{filter, cardId, endpoint, purpose, choice};
        auto known = m_resolutions.constFind(key);
        if (known == m_resolutions.constEnd()) {
            QString answer;
            // A refusal is stored together with its text, so a repeated question gets the same
            // message without a new resolution. Forty widgets bound alike to one card cost one
            // resolution and thirty-nine look-ups.
            const bool resolved = resolver().resolve(filter, DataRoute{cardId, endpoint}, purpose, &answer, choice).has_value();
            // insert() returns the position of the new entry, so both branches continue with a
            // valid iterator.
            known = m_resolutions.insert(key, {resolved, answer});
        }
        // A resolved route leaves the problem as it was, as the resolver does.
        if (!known->first && problem)
            *problem = known->second;
        return known->first;
    }

    // The card of an id, or null. A reference is looked up by its check and again by the route
    // check after it, and neighbouring widgets often name the same card: the last answer is kept.
    RouteCard *findCard(const QString &cardId)
    {
        // An unset last id differs from an empty one, so the very first call does a real look-up.
        // A miss is remembered too, as a null card.
        if (!m_lastCardId || *m_lastCardId != cardId) {
            const auto found = m_cards.find(cardId);
            m_lastCard = found == m_cards.end() ? nullptr : &*found;
            m_lastCardId = cardId;
        }
        return m_lastCard;
    }

    // The card id and sub-channel read from object go to cardId and endpoint (as toString() gives
    // them) whenever the check gets past their types, so the caller need not read them again.
    bool referenceCheck(const QJsonObject &object, const QString &idKey, const QString &endpointKey,
                        RouteTransport transport, QString *error, QString &cardId, QString &endpoint)
    {
        // An absent member is allowed, but a JSON null is neither undefined nor text and is
        // refused.
        const QJsonValue idValue = object.value(idKey);
        const QJsonValue endpointValue = object.value(endpointKey);
        if (!(idValue.isUndefined() || idValue.isString()) || !(endpointValue.isUndefined() || endpointValue.isString()))
            return fail(error, translated("连接和子通道必须是文本"));
        cardId = idValue.toString();
        endpoint = endpointValue.toString();
        // Tested before the card id, so a sub-channel without any card is refused as well when the
        // transport has none, as with S7.
        if (!endpoint.isEmpty() && transport != RouteTransport::Messages && transport != RouteTransport::Bytes
            && transport != RouteTransport::Can && transport != RouteTransport::Modbus)
            return fail(error, translated("当前模式不支持子通道"));
        // No card named is not an error at this point. Whether a route can be found without one is
        // decided by the callers.
        if (cardId.isEmpty())
            return true;
        // For S7 and ModbusSlave the broadcast name gets no special treatment: it is looked up
        // like an ordinary card id.
        if (cardId == DataRoute::Broadcast && transport != RouteTransport::S7 && transport != RouteTransport::ModbusSlave)
            return true;
        RouteCard *const card = findCard(cardId);
        if (!card) {
            // The missing card may exist in the project that receives the paste.
            if (m_paste)
                return true;
            return fail(error, translated("连接引用不存在：%1").arg(quotedInput(cardId)));
        }
        RouteFilter filter;
        // Modbus is asked as Bytes and shares its stored answer. Whether a Modbus route really
        // resolves is settled later, in a strict whole check.
        filter.transport = transport == RouteTransport::Modbus ? RouteTransport::Bytes : transport;
        // The answer depends on nothing else.
        std::optional<bool> &supports = card->supports[qsizetype(filter.transport) * 2 + (endpoint.isEmpty() ? 0 : 1)];
        // Each transport has two slots, without and with a sub-channel: one with the enum value 3
        // uses slot 6 or 7. Twelve slots cover the enum values 0 to 5, so a further transport
        // needs a larger array.
        if (!supports)
            supports = routeCardSupports(card->widget, filter, !endpoint.isEmpty(), m_defaultParser);
        if (*supports)
            return true;
        // The question was put for Bytes, so Modbus gets its own text that names what the user has
        // to switch on.
        if (transport == RouteTransport::Modbus)
            return fail(error, translated("连接 %1 未启用 Modbus 解析").arg(quotedInput(cardId)));
        return fail(error, translated("连接 %1 与收发模式不匹配").arg(quotedInput(cardId)));
    }

    // Resolves a route only when the reference names a CAN card or would have to find one by
    // itself. Anything else passes, since referenceCheck has already judged it. The arguments are
    // those that referenceCheck has read.
    bool canRouteCheck(RouteTransport transport, const QString &cardId, const QString &endpoint, RoutePurpose purpose,
                       QString *error)
    {
        const RouteCard *const card = cardId.isEmpty() ? nullptr : findCard(cardId);
        const bool known = card;
        // In a paste an empty card id counts as unknown too, so nothing is resolved implicitly
        // there.
        if (m_paste && !known)
            return true;
        const bool namesCanCard = known && card->can;
        // A CAN send with neither card nor sub-channel is resolved when some card lists channels
        // and passes when none does. A receive source in the same state passes in both cases; only
        // a sub-channel makes it resolve.
        const bool resolvesImplicitly = cardId.isEmpty() && transport == RouteTransport::Can
            && (!endpoint.isEmpty() || (purpose != RoutePurpose::ReceiveSource && m_multiChannel));
        // The broadcast name ends here as well when no card has it as id: it finds no card and is
        // not empty.
        if (!namesCanCard && !resolvesImplicitly)
            return true;
        RouteFilter filter;
        filter.transport = transport;
        return resolves(filter, cardId, endpoint, purpose, error, ModbusParserChoice::Configured);
    }

    // An empty name means that no parameter is chosen. The check needs the whole project, so it is
    // limited to strict mode outside a paste.
    bool parameterCheck(const QString &label, const QString &name, bool numeric, QString *error)
    {
        if (m_paste || !m_strict || name.isEmpty())
            return true;
        const QString problem = localControlParameterProblem(points().find(name), name, numeric);
        if (problem.isEmpty())
            return true;
        return fail(error, label + QStringLiteral(" · ") + problem);
    }

    bool bindingCheck(const QJsonObject &binding, const QString &parseMode, const QString &label, QString *error)
    {
        // The parameters are checked only in a strict whole check: only then are they read.
        if (parseMode == u"Modbus" && m_strict && !m_paste) {
            // The enabling parameter may be of another kind, but the period must be numeric, hence
            // the differing flags.
            if (!parameterCheck(label, binding.value(ModbusPoll::EnableParameter).toString(), false, error)
                || !parameterCheck(label, binding.value(ModbusPoll::PeriodParameter).toString(), true, error))
                return false;
        }
        // The parse mode alone decides the transport, and with it what the named card must be able
        // to carry.
        const RouteTransport transport = bindingRouteTransport(parseMode);
        QString cardId;
        QString endpoint;
        if (!referenceCheck(binding, kSourceCardId, kSourceEndpoint, transport, error, cardId, endpoint))
            return false;
        if (!canRouteCheck(transport, cardId, endpoint, RoutePurpose::Binding, error))
            return false;
        // In a strict check a Modbus binding has to resolve on any kind of card, also when it
        // names none. canRouteCheck would have let that pass.
        if (transport == RouteTransport::Modbus && m_strict && !m_paste) {
            RouteFilter filter;
            filter.transport = RouteTransport::Modbus;
            return resolves(filter, cardId, endpoint, RoutePurpose::Binding, error, ModbusParserChoice::ChooseAtConnect);
        }
        return true;
    }

    // Whether a send would put anything on the wire, so its missing route matters.
    // mode: the properties' "commandMode" as text.
    static bool sendsSomething(const QJsonObject &properties, const QString &mode, const QString &writePoint,
                               RouteInputIds &inputIds)
    {
        // Mode Modbus counts as sending at once, S7 only with an address. Plain commands count
        // only if something is left after trimming, so "  " sends nothing.
        return !writePoint.isEmpty() || CommandEncoder::usesFrameFields(properties)
            || CommandEncoder::usesFrameSequence(properties) || !inputIds.get().isEmpty()
            || mode == u"Modbus"
            || (mode == u"S7"
                && !properties.value(QLatin1String("s7Command")).toObject().value(QLatin1String("address")).toString().isEmpty())
            || !properties.value(QLatin1String("command")).toString().trimmed().isEmpty()
            || !properties.value(QLatin1String("releaseCommand")).toString().trimmed().isEmpty();
    }

    // There are three cases. Without a write point the widget's own target is checked. With one in
    // a strict whole check, the point is resolved first and the resulting settings are checked.
    // With one in any other check, the target is merely read, because it has not been resolved.
    bool sendCheck(const WidgetRecord &record, RouteInputIds &inputIds, QString *error)
    {
        const QString &id = record.id;
        const QString &type = record.type;
        const QJsonObject &properties = record.properties;
        QJsonObject command = properties;
        const QString &commandMode = record.commandMode;
        // An empty key means that the mode has no write point, so the properties are not searched
        // for one.
        const QString writeKey = writePointKey(commandMode);
        const QString writePoint = writeKey.isEmpty() ? QString() : properties.value(writeKey).toString();
        const bool checkWrite = !writePoint.isEmpty() && m_strict && !m_paste;
        if (checkWrite) {
            QString problem;
            const std::optional<QJsonObject> answer = resolvePointWrite(properties, points(), resolver(), &problem, type,
                                                                        ModbusParserChoice::ChooseAtConnect);
            if (!answer)
                return fail(error, translated("%1 · %2").arg(quotedInput(id), problem));
            if (commandMode == u"S7") {
                // The text is cleared because the test below takes any content as a failure. A
                // point that cannot be read leaves its reason in the same variable, so both kinds
                // of failure reach the same return.
                problem.clear();
                const auto point = S7::point(answer->value(QLatin1String("s7Command")).toObject(), &problem);
                if (point)
                    problem = S7::writeValueProblem(*answer, point->dataType, type);
                if (!problem.isEmpty())
                    return fail(error, translated("%1 · %2").arg(quotedInput(id), problem));
            }
            // From here on the target card and the sub-channel come from the resolved answer, not
            // from what the widget stores.
            command = *answer;
        }
        // A resolved write sends the answer's settings; otherwise they are the record's own.
        const RouteFilter filter = checkWrite ? CommandEncoder::sendRouteFilter(command, type)
                                              : CommandEncoder::sendRouteFilter(properties, type, routeSendModeText(record));
        // Kept apart from filter, so that the change for old send cards below reaches the
        // reference and CAN checks and leaves the filter as it was.
        RouteTransport transport = filter.transport;
        // A send card of the old form carries no mode and sends its text as a message.
        if (!m_strict && type == WidgetType::DataSendCard && !properties.contains(QLatin1String("commandMode")))
            transport = RouteTransport::Messages;
        QString targetId;
        QString endpoint;
        if (writePoint.isEmpty() || checkWrite) {
            if (!referenceCheck(command, kCommandTargetId, kCommandEndpoint, transport, error, targetId, endpoint))
                return false;
        } else {
            // toString() gives empty text for a wrong type, so nothing is refused on this path.
            targetId = command.value(kCommandTargetId).toString();
            endpoint = command.value(kCommandEndpoint).toString();
        }
        // With a write point this step is left out: a strict whole check has already put it
        // through resolvePointWrite.
        if (writePoint.isEmpty() && !canRouteCheck(transport, targetId, endpoint, RoutePurpose::Send, error))
            return false;
        // A real resolution is asked for Modbus sends and for push buttons that name no card. A
        // button with nothing to send passes even when the project has no fitting connection.
        if (m_strict && !m_paste && (filter.modbusCriteria || (targetId.isEmpty() && type == WidgetType::PushButton))
            && sendsSomething(properties, commandMode, writePoint, inputIds)) {
            QString problem;
            // The reason goes to a local text first, so that the message can begin with the
            // widget's id.
            if (!resolves(filter, targetId, endpoint, RoutePurpose::Send, &problem, ModbusParserChoice::ChooseAtConnect))
                return fail(error, translated("%1 · %2").arg(quotedInput(id), problem));
        }
        return true;
    }

    // Called for whole documents only, since a fragment may lack the named sources. The kinds of
    // widget not handled here pass.
    bool documentReferences(const QString &id, const QString &type, const QJsonObject &properties, RouteInputIds &inputIdList,
                            QString *error)
    {
        if (type == WidgetType::PushButton) {
            const QStringList &inputIds = inputIdList.get();
            for (qsizetype row = 0; row < inputIds.size(); ++row) {
                const QString &inputId = inputIds.at(row);
                // An id in the old form for points that is also the id of a line edit could mean
                // either, so a strict check asks the user to choose again. Other modes accept it.
                if (m_strict && isLegacyPointInput(inputId) && m_inputs.value(inputId) == WidgetType::LineEdit)
                    return fail(error, translated("%1 的发送来源 %2 有歧义，请重新选择").arg(quotedInput(id), quotedInput(inputId)));
                // An empty point name means that the input is a widget, and the id is then looked
                // up among the line edits and combo boxes.
                const QString pointName = pointNameForInput(inputId);
                const bool found = pointName.isEmpty() ? m_inputs.contains(widgetIdForInput(inputId))
                                                       : m_names.contains(pointName);
                if (!found) {
                    return fail(error, translated("%1 的发送配置第 %2 行来源不存在：%3")
                                           .arg(quotedInput(id), QString::number(row + 1),
                                                quotedInput(pointName.isEmpty() ? inputId : pointName)));
                }
            }
        } else if (type == WidgetType::LineEdit) {
            const QString parameter = properties.value(QLatin1String("parameterName")).toString();
            if (!parameter.isEmpty() && !m_parameters.contains(parameter))
                return fail(error, translated("工程参数不存在：%1").arg(quotedInput(parameter)));
        } else if (type == WidgetType::DataTable && properties.value(QLatin1String("recordSource")).toString() == u"points") {
            // Trigger and columns matter only when the table records points; with another record
            // source these settings may be stale and are ignored.
            const QString trigger = properties.value(QLatin1String("recordTriggerPoint")).toString();
            if (!trigger.isEmpty() && !m_names.contains(trigger))
                return fail(error, translated("记录触发点不存在：%1").arg(quotedInput(trigger)));
            for (const QJsonValue &column : properties.value(QLatin1String("recordColumns")).toArray()) {
                const QString field = column.toObject().value(QLatin1String("field")).toString();
                // "@time" is not looked up as a point, and a column without a field counts as not
                // yet filled in.
                if (!field.isEmpty() && field != u"@time" && !m_names.contains(field))
                    return fail(error, translated("记录数据点不存在：%1").arg(quotedInput(field)));
            }
        }
        return true;
    }

    // Binding, receive source and sending are checked separately because a widget may use several
    // of them at once, each with its own card.
    bool checkWidget(const WidgetRecord &record, QString *error)
    {
        const QJsonObject &properties = record.properties;
        const QJsonObject &binding = record.binding;
        const QString &type = record.type;
        const QString &id = record.id;

        const bool sends = widgetSendsCommands(type, properties);
        // A switch that sends nothing only sets a parameter. Returning here means that connection
        // fields left over from another setting cannot fail the document.
        if (type == WidgetType::ToggleSwitch && !sends)
            return parameterCheck(id, properties.value(QLatin1String("parameterName")).toString(), false, error);

        const bool channelChart = type == WidgetType::DigitalTimingChart
            && properties.value(TimingSource::Property).toString() == TimingSource::Channels;
        const QString &parseMode = record.parseMode;
        // A DataPoint binding names a point and no card, so there is no route to check. The
        // point's own connection is covered when the caller adds probe records for the points.
        if (parseMode != ParseMode::DataPoint && !channelChart && BindingEntry::accepts(type, properties, binding, parseMode)
            && !bindingCheck(binding, parseMode, id, error))
            return false;

        // Taken from the type alone: this source belongs to widgets that receive directly, apart
        // from any binding.
        const RouteTransport receiveTransport = widgetReceiveTransport(type);
        QString sourceCardId;
        QString sourceEndpoint;
        if (!referenceCheck(properties, kSourceCardId, kSourceEndpoint, receiveTransport, error, sourceCardId, sourceEndpoint)
            || !canRouteCheck(receiveTransport, sourceCardId, sourceEndpoint, RoutePurpose::ReceiveSource, error))
            return false;

        // One object serves both checks below, so the input ids are worked out once at most.
        RouteInputIds inputIds(record);
        if (sends && !sendCheck(record, inputIds, error))
            return false;

        if (!m_paste && !documentReferences(id, type, properties, inputIds, error))
            return false;

        // The curves of a channel chart count only in strict mode, while those of a realtime chart
        // are checked in each mode.
        if (type == WidgetType::RealtimeChart || (channelChart && m_strict)) {
            const int curves = chartCurveCount(type, properties);
            // Counts from 1 for the label and subtracts 1 for the stored list: curve 1 is read
            // from index 0.
            for (int curve = 1; curve <= curves; ++curve) {
                const QJsonObject curveBinding = chartCurveBinding(properties, curve - 1);
                const QString curveMode = curveBinding.value(kParseMode).toString();
                if (curveMode == ParseMode::DataPoint)
                    continue;
                // The properties are left empty on purpose of the question: the curve's own
                // binding alone decides whether it is an entry to check.
                if (!BindingEntry::accepts(type, QJsonObject(), curveBinding, curveMode))
                    continue;
                const QString label = translated("%1 的曲线 %2").arg(quotedInput(id), QString::number(curve));
                if (!bindingCheck(curveBinding, curveMode, label, error))
                    return false;
            }
        }
        return true;
    }

    const QJsonArray &m_widgets;
    const QList<WidgetRecord> &m_records;
    const QString &m_defaultParser;
    const QJsonObject &m_logic;
    const bool m_paste;
    const bool m_strict;
    // A copy of the struct, but it holds pointers, so the lent resolver, index and names must
    // still live until run() has ended.
    const RouteLookups m_shared;
    QHash<QString, RouteCard> m_cards; // not changed after construction, so pointers into it stay valid
    std::optional<QString> m_lastCardId;
    RouteCard *m_lastCard = nullptr;
    bool m_multiChannel = false;
    QHash<QString, QString> m_inputs;
    QSet<QString> m_names;
    QSet<QString> m_parameters;
    std::optional<RouteResolver> m_resolver;
    // Each value pairs whether the route resolved with the problem text, which matters only for a
    // refusal.
    QHash<ResolutionKey, QPair<bool, QString>> m_resolutions;
    std::optional<DataPointIndex> m_points;
};

} // namespace

bool validateRoutes(const QJsonArray &widgets, const QString &defaultParser, const QJsonObject &logic, QString *error,
                    DocumentScope scope, ValidationMode mode)
{
    // The temporary records and the empty lookups live until the whole call has returned, so the
    // references the validator keeps to them hold. With empty lookups it builds its own helpers on
    // demand.
    return validateRoutes(widgets, widgetRecords(widgets), defaultParser, logic, RouteLookups(), error, scope, mode);
}

// records must describe the same tree as widgets: cards and references are read from the records,
// while an own resolver is built from widgets.
bool validateRoutes(const QJsonArray &widgets, const QList<WidgetRecord> &records, const QString &defaultParser,
                    const QJsonObject &logic, const RouteLookups &lookups, QString *error, DocumentScope scope,
                    ValidationMode mode)
{
    // The mode is reduced to strict or not, so Editing and Load get the same checks here.
    RouteValidator validator(widgets, records, defaultParser, logic, scope == DocumentScope::Pasted,
                             mode == ValidationMode::Strict, lookups);
    return validator.run(error);
}

} // namespace tmsl
