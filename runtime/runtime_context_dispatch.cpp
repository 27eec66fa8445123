// The receive half of the runtime context: records, raw frames and CAN frames from the hub reach
// the bindings, the data points and the bound widgets here.

#include "core/catalog/industrial_catalog.h"
#include "core/logic/value_format.h"
#include "core/text/vocabulary.h"
#include "runtime/hmi_widget.h"
#include "runtime/modbus_poller.h"
#include "runtime/project_data_assign.h"
#include "runtime/runtime_context.h"
#include "runtime/same_bits.h"

#include <QScopeGuard>

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <utility>

namespace tmsl {

namespace {

// Three J1939 priority bits above the 26 bits that name the message.
constexpr quint32 kDispatchPriorityMask = 0x1C000000u;
constexpr int kDispatchPriorityShift = 26;

size_t dispatchKeyHash(const QString &key)
{
    return qHash(QStringView(key), size_t(0));
}

bool dispatchIsEmpty(const QVariant &value)
{
    return !value.isValid() || value.isNull();
}

// Points and widgets of these modes are fed by frames, bytes or reads, never by decoded records.
bool dispatchModeReadsMessages(const QString &mode)
{
    return mode != ParseMode::DataPoint && mode != ParseMode::HexBytes && mode != ParseMode::CanSignal
           && mode != ParseMode::S7;
}

// Widgets of these modes show a reading as it comes, without following its source.
bool dispatchShowsAsIs(const QString &mode)
{
    return mode == ParseMode::DataPoint || mode == ParseMode::S7;
}

// Made once for the widget samples, which carry neither time nor problem: a temporary of each
// would be built and destroyed for every binding a record reaches.
const QDateTime kDispatchNoTime;
const QString kDispatchNoText;
// The source of the readings a report of changed points hands on: it names nothing.
const DataSource kDispatchPointSource;

bool dispatchRouteAccepts(const BindingEntry &entry, const DataSource &source)
{
    return DataRoute{entry.sourceCardId, entry.sourceEndpoint}.accepts(source);
}

quint64 dispatchCanKey(quint32 id, bool extended)
{
    return quint64(id) | (quint64(extended) << 32);
}

// Widgets that take a present but empty reading as "no data" rather than ignoring it.
bool dispatchTakesEmptyReadings(const QString &type)
{
    return type == WidgetType::DigitalTimingChart || type == WidgetType::RotaryEncoder
           || type == WidgetType::StatusWordPanel || type == WidgetType::BmsCellMatrix
           || type == WidgetType::DcPowerSupply;
}

bool dispatchShowsUnformatted(const QString &type)
{
    return type == WidgetType::BmsCellMatrix || type == WidgetType::DcPowerSupply
           || type == WidgetType::StatusWordPanel || type == WidgetType::DigitalTimingChart
           || type == WidgetType::RotaryEncoder || type == WidgetType::NumericDisplay;
}

// Two texts of two interfaces, which dispatchSameReading leaves to this call.
Q_NEVER_INLINE bool dispatchSameTextsApart(const QVariant::Private &x, const QVariant::Private &y)
{
    return x.packedType != 0 && y.packedType != 0 && !x.is_null && !y.is_null
           && x.typeInterface()->typeId.loadRelaxed() == QMetaType::QString
           && y.typeInterface()->typeId.loadRelaxed() == QMetaType::QString
           && *static_cast<const QString *>(x.storage()) == *static_cast<const QString *>(y.storage());
}

// Whether two readings are one value of one type, numbers bit for bit (a conversion tells 0 from -0).
Q_ALWAYS_INLINE bool dispatchSameReading(const QVariant &a, const QVariant &b)
{
    // Types are told by their interfaces (built-in ones carry their id), without asking each
    // reading for its meta type; a steady reading has the interface of the last.
    const QVariant::Private &x = a.data_ptr();
    const QVariant::Private &y = b.data_ptr();
    if (x.packedType != y.packedType)
        return dispatchSameTextsApart(x, y);
    if (x.packedType == 0 || x.is_null || y.is_null)
        return false;
    // One look at the type, which sameScalarBits would test again with the rest.
    const int type = x.typeInterface()->typeId.loadRelaxed();
    if (type == QMetaType::QString)
        return *static_cast<const QString *>(x.storage()) == *static_cast<const QString *>(y.storage());
    return sameScalarBytes(x, y, type);
}

// Whether the record holds the binding's reading at all, so that an empty one still counts.
bool dispatchReadingPresent(const BindingEntry &entry, const Message &message, const QVariant &value)
{
    if (entry.parseMode == ParseMode::KeyValue)
        return message.contains(entry.key);
    if (!dispatchIsEmpty(value) || entry.parseMode != ParseMode::JsonPath || entry.jsonPath.isEmpty())
        return false;
    const qsizetype dot = entry.jsonPath.indexOf(QLatin1Char('.'));
    const QString first = dot < 0 ? entry.jsonPath : entry.jsonPath.left(dot);
    if (!message.contains(first))
        return false;
    if (dot < 0)
        return true;
    bool found = false;
    BindingEntry::resolvePath(message.value(first), QStringView(entry.jsonPath).mid(dot + 1), &found);
    return found;
}

// A conversion without a result: the widget shows the failure and no value.
Q_NEVER_INLINE void dispatchShowConversionFailure(const BindingEntry &entry, const HmiWidgetGuard &widget)
{
    widget->setBindingProblem(dataQualityText(DataQuality::ConversionFailed), entry.expression);
    if (widget)
        widget->applyBoundValue(QVariant(), entry);
}

// Whether held is a text in a block of its own with the characters of the text given. A stream
// repeats its texts ("OK"), each in a block of its own record: such a held text stays as it is,
// as one value with the given one, instead of counting references in and out of every widget's
// sample. Raw data may change in place, so a held text over it is replaced as before.
Q_ALWAYS_INLINE bool dispatchHoldsSameOwnedText(const QVariant &held, const QVariant &given)
{
    const QVariant::Private &x = held.data_ptr();
    const QVariant::Private &y = given.data_ptr();
    if (x.packedType != y.packedType || x.is_null || y.is_null || !holdsTextInPlace(x))
        return false;
    const QString &heldText = *static_cast<const QString *>(x.storage());
    return heldText.data_ptr().d != nullptr
           && sameCharacters(heldText, *static_cast<const QString *>(y.storage()));
}

// What takeHeldStream does with a Valid reading from a source of the held stamp, after which the
// held sample is the effective one as it stands; unitClockMs is the unit's receive time (-1:
// none).
Q_ALWAYS_INLINE void dispatchTakeStreamedReading(RoutedSample &routed, const QVariant &value, bool plain,
                                                 qint64 unitClockMs)
{
    DataPointSample &held = *routed.held;
    if (plain || !dispatchHoldsSameOwnedText(held.value, value))
        assignReading(held.value, value, plain);
    assignTime(held.time, kDispatchNoTime);
    held.quality = DataQuality::Valid;
    // assignText(held.problem, kDispatchNoText), told without reading the null text: it points
    // at nothing and holds nothing.
    const QString::DataPointer &problem = held.problem.data_ptr();
    if (problem.d || problem.ptr || problem.size)
        held.problem = kDispatchNoText;
    routed.streamOpen = true;
    routed.heldSince = unitClockMs >= 0 ? unitClockMs : steadyClockMs();
}

} // namespace

// Inline into every push to a binding's widget.
Q_ALWAYS_INLINE HmiWidget *RuntimeContext::liveDispatchWidget(const BindingDispatch &dispatch,
                                                              const BindingEntry &entry) const
{
    if (dispatch.widgetGeneration != m_registryGeneration)
        return dispatchWidget(dispatch, entry).data();
    return dispatch.widget.data();
}

// Inline into the pushes of a binding's valid readings, the most frequent way to a widget.
Q_ALWAYS_INLINE void RuntimeContext::showLiveReading(const BindingEntry &entry, const QVariant &value,
                                                     const HmiWidgetGuard &widget, const BindingDispatch &dispatch)
{
    widget->setBindingStatus(HmiWidget::BindingStatus::Live);
    if (!widget)
        return;
    const bool rawComposite = dispatch.showsComposites
                              && (value.typeId() == QMetaType::QVariantMap || value.typeId() == QMetaType::QVariantList);
    if (rawComposite || !dispatch.converts) {
        showWidgetValue(entry, value, *widget, dispatch);
        return;
    }
    // The kept result of the same reading, copied: a reaction of the widget may convert anew.
    const BindingDispatch::Conversion *conversion = dispatch.conversion.get();
    if (conversion && dispatchSameReading(value, conversion->from)) {
        const KeptReading converted(conversion->result);
        if (converted.value().data_ptr().packedType == 0)
            dispatchShowConversionFailure(entry, widget);
        else
            showWidgetValue(entry, converted.value(), *widget, dispatch);
        return;
    }
    const QVariant converted = convertReading(entry, &dispatch, value);
    if (converted.data_ptr().packedType == 0)
        dispatchShowConversionFailure(entry, widget);
    else
        showWidgetValue(entry, converted, *widget, dispatch);
}

// Inline for the types that show a reading as it is; the others format it apart.
Q_ALWAYS_INLINE void RuntimeContext::showWidgetValue(const BindingEntry &entry, const QVariant &shown,
                                                     HmiWidget &widget, const BindingDispatch &dispatch)
{
    widget.setBindingProblem(kDispatchNoText, kDispatchNoText);
    if (dispatch.shows == BindingDispatch::Shows::Unformatted) {
        widget.applyBoundValue(shown, entry);
        return;
    }
    showFormattedValue(entry, shown, widget, dispatch);
}

void RuntimeContext::onUnit(const QByteArray &bytes, const Message &message, const DataSource &source)
{
    if (!m_active)
        return;
    const qint64 outerClock = std::exchange(m_unitClockMs, steadyClockMs());
    const ProjectData::SampleBatch batch(m_projectData, m_unitClockMs);
    const auto restoreClock = qScopeGuard([&] { m_unitClockMs = outerClock; });
    // Most projects have no raw-byte bindings, which the call would only find out.
    if (!bytes.isEmpty() && !m_hexBindings.isEmpty())
        applyRaw(bytes, source, message.isEmpty());
    if (!message.isEmpty()) {
        applyMessage(message, source);
        m_projectData->evaluate();
    }
}

bool RuntimeContext::acceptsMessage(const BindingEntry &entry, const Message &message, const DataSource &source) const
{
    const QString &mode = entry.parseMode;
    if (!dispatchModeReadsMessages(mode))
        return false;
    if (!dispatchRouteAccepts(entry, source))
        return false;
    if (mode != ParseMode::Modbus)
        return true;
    if (source.fromModbusSlave)
        return true;
    if (!source.parsesModbus)
        return false;
    // With a filter the slave is checked when the value is extracted.
    if (entry.mbSlaveFilter >= 0)
        return true;
    const Link *link = m_hub->sourceLink(source);
    if (!link)
        return false;
    return message.value(QStringLiteral("slave"), 0).toInt() == m_modbusPoller->settings(link).defaultSlave;
}

// Inline into applyMessage, which asks it for every record; a new source is stamped apart.
Q_ALWAYS_INLINE quint64 RuntimeContext::sourceStamp(const DataSource &source)
{
    if (m_sourceStamp == 0 || !holdsSameSource(m_stampedSource, source))
        stampSource(source);
    return m_sourceStamp;
}

Q_NEVER_INLINE void RuntimeContext::stampSource(const DataSource &source)
{
    m_stampedSource = source;
    m_sourceStamp = nextSourceStamp();
}

RuntimeContext::BindingDispatch RuntimeContext::bindingDispatch(const BindingEntry &entry)
{
    BindingDispatch dispatch;
    dispatch.route = DataRoute{entry.sourceCardId, entry.sourceEndpoint};
    dispatch.readsKey = entry.parseMode == ParseMode::KeyValue;
    dispatch.readsMessages = dispatchModeReadsMessages(entry.parseMode);
    dispatch.keyHash = dispatchKeyHash(entry.key);
    dispatch.takesEmptyReadings = !entry.pointName.isEmpty() || dispatchTakesEmptyReadings(entry.widgetType);
    const QString &type = entry.widgetType;
    if (dispatchShowsUnformatted(type))
        dispatch.shows = BindingDispatch::Shows::Unformatted;
    else if (type == WidgetType::ProgressBar || type == WidgetType::GaugeMeter)
        dispatch.shows = BindingDispatch::Shows::RangesOrFormatted;
    dispatch.showsComposites = type == WidgetType::BmsCellMatrix || type == WidgetType::DcPowerSupply;
    dispatch.converts = !QStringView(entry.expression).trimmed().isEmpty();
    dispatch.showsAsIs = dispatchShowsAsIs(entry.parseMode);
    dispatch.streamsUnformatted = dispatch.readsKey && entry.pointName.isEmpty()
                                  && dispatch.shows == BindingDispatch::Shows::Unformatted
                                  && !dispatch.showsComposites && !dispatch.showsAsIs;
    return dispatch;
}

RuntimeContext::RecordKeyHashes::RecordKeyHashes(const Message &message)
{
    const qsizetype size = message.pairs.size();
    if (size > qsizetype(hashes.size()))
        return;
    for (qsizetype i = 0; i < size; ++i) {
        hashes[size_t(i)] = dispatchKeyHash(message.pairs.at(i).first);
        bits |= quint64(1) << (hashes[size_t(i)] % 64);
        if (isEmptyReading(message.pairs.at(i).second))
            empties |= quint64(1) << i;
        if (holdsPlainNumber(message.pairs.at(i).second.data_ptr()))
            plains |= quint64(1) << i;
    }
    pairs = message.pairs.constData();
    count = size;
}

// A stream's records mostly bring the last record's keys, whose hashes are then taken as they
// are; other keys are hashed and kept apart.
RuntimeContext::RecordKeyHashes::RecordKeyHashes(const Message &message, LastRecordKeys &last)
{
    const qsizetype size = message.pairs.size();
    if (size > qsizetype(hashes.size()))
        return;
    const auto *const given = message.pairs.constData();
    bool same = last.count == size;
    for (qsizetype i = 0; i < size && same; ++i)
        same = sameKey(given[i].first, last.keys[size_t(i)]);
    sameKeys = same;
    if (same) {
        // All of them, a fixed copy without a call of memmove (those past the keys are unread).
        hashes = last.hashes;
        bits = last.bits;
    } else {
        hashAndKeep(message, last);
    }
    for (qsizetype i = 0; i < size; ++i) {
        if (isEmptyReading(given[i].second))
            empties |= quint64(1) << i;
        if (holdsPlainNumber(given[i].second.data_ptr()))
            plains |= quint64(1) << i;
    }
    pairs = given;
    count = size;
}

Q_NEVER_INLINE void RuntimeContext::RecordKeyHashes::hashAndKeep(const Message &message, LastRecordKeys &last)
{
    const qsizetype size = message.pairs.size();
    for (qsizetype i = 0; i < size; ++i) {
        hashes[size_t(i)] = dispatchKeyHash(message.pairs.at(i).first);
        bits |= quint64(1) << (hashes[size_t(i)] % 64);
    }
    for (qsizetype i = 0; i < size; ++i) {
        const QString &key = message.pairs.at(i).first;
        // A text over raw data owns nothing, and its bytes may be another key's later at the
        // same address: such a key is kept as an owned copy, matched by its bytes.
        if (key.data_ptr().isMutable())
            last.keys[size_t(i)] = key;
        else
            last.keys[size_t(i)] = QString(key.constData(), key.size());
    }
    std::copy(hashes.cbegin(), hashes.cbegin() + size, last.hashes.begin());
    last.bits = bits;
    last.count = size;
}

// Inline into applyMessage, which asks it for every record.
Q_ALWAYS_INLINE bool RuntimeContext::RecordPlan::fits(const DataSource &source, qsizetype bindingCount) const
{
    return valid && bindings == bindingCount && isCan == source.isCan
           && RecordKeyHashes::sameKey(linkId, source.linkId) && RecordKeyHashes::sameKey(endpoint, source.endpoint)
           && RecordKeyHashes::sameKey(deviceIdentity, source.deviceIdentity);
}

void RuntimeContext::applyMessage(const Message &message, const DataSource &source)
{
    // Hashing the record's keys is most of the work: a run whose readers are all polled curves
    // would pay it for every reply.
    if (m_bindings.isEmpty())
        return;
    // By index: a push may evaluate, and the refresh walks the bindings again in between.
    const RecordKeyHashes keys(message, m_lastRecordKeys);
    // The record's source is told once for every consumer it reaches; a nested record has its own.
    const quint64 stamp = sourceStamp(source);
    const StampedSource outerSource = std::exchange(m_recordSource, StampedSource{&source, stamp});
    const auto restoreSource = qScopeGuard([&] { m_recordSource = outerSource; });
    // Made when a walk first meets a route: a planned record of key bindings meets none.
    RouteVerdicts routes;
    const auto verdicts = [&]() -> RouteVerdicts & {
        if (routes.isEmpty() && !m_dispatchRoutes.isEmpty()) {
            routes.resize(m_dispatchRoutes.size());
            std::fill(routes.begin(), routes.end(), qint8(-1));
        }
        return routes;
    };
    qsizetype next = 0;
    if (keys.holds(message)) {
        // A hashed record reaches only the bindings of its keys' hashes and those reading no key,
        // walked in binding order as the full walk would reach them.
        const qsizetype known = m_bindings.size();
        if (!keys.sameKeys || !m_recordPlan.fits(source, known))
            makeRecordPlan(message, source, keys, verdicts());
        // A nested record may make the plan anew while this one walks it; the full walk then goes on
        // from where the plan was left.
        const quint64 made = m_recordPlan.made;
        for (qsizetype at = 0; at < m_recordPlan.steps.size(); ++at) {
            // A record changed by a push is walked in full after the binding that changed it.
            if (!keys.holds(message) || m_recordPlan.made != made)
                break;
            const RecordStep step = m_recordPlan.steps.at(at);
            if (step.position < 0) {
                applyBindingMessage(step.binding, message, source, keys, verdicts());
            } else {
                // What applyBindingMessage does for a key binding once its key and route are known.
                const BindingDispatch &dispatch = m_bindingDispatch.at(step.binding);
                const QVariant &value = message.pairs.at(step.position).second;
                // The record is as it was hashed (tested above).
                const bool empty = keys.empties & (quint64(1) << step.position);
                if (!empty && dispatch.streamsUnformatted
                    && showStreamedReading(m_bindings.at(step.binding), dispatch, value, stamp,
                                           keys.plains & (quint64(1) << step.position))) {
                    // Shown as the push below would show it.
                } else if (!empty || dispatch.takesEmptyReadings) {
                    const BindingEntry &entry = m_bindings.at(step.binding);
                    if (!entry.pointName.isEmpty())
                        pushPointSample(entry, &dispatch, value, source, stamp, empty);
                    else
                        pushKeyReading(entry, dispatch, value, source, stamp, empty);
                }
            }
            next = step.binding + 1;
        }
        if (keys.holds(message) && m_recordPlan.made == made)
            next = known;
    }
    // Bindings added by a push, or every binding of a record too large to hash.
    for (qsizetype i = next; i < m_bindings.size(); ++i) {
        // Most bindings of a project read keys that this record lacks, which the hashes of its few
        // keys mostly tell without a look-up.
        const BindingDispatch &dispatch = m_bindingDispatch.at(i);
        if (dispatch.readsKey && !keys.mayHold(message, dispatch.keyHash))
            continue;
        applyBindingMessage(i, message, source, keys, verdicts());
    }
}

namespace {

// A source text kept by a record plan: a text over raw data owns nothing and its bytes may change
// in place, so such a text is kept as an owned copy, matched by its characters.
QString keptSourceText(const QString &text)
{
    return text.data_ptr().isMutable() ? text : QString(text.constData(), text.size());
}

} // namespace

void RuntimeContext::makeRecordPlan(const Message &message, const DataSource &source, const RecordKeyHashes &keys,
                                    RouteVerdicts &routes)
{
    RecordPlan &plan = m_recordPlan;
    plan.valid = false;
    plan.steps.clear();
    ++plan.made;
    // The same tests as applyBindingMessage makes for a key binding before it takes the reading.
    for (const qsizetype i : reachedBindings(keys)) {
        const BindingDispatch &dispatch = m_bindingDispatch.at(i);
        if (!dispatch.readsKey) {
            // The route is all acceptsMessage asks of the source that the plan keeps: bindings of
            // other cards stay out of the walk of every record.
            if (routeTakes(dispatch, source, routes))
                plan.steps.append({i, -1});
            continue;
        }
        const qsizetype position = keys.position(message, dispatch.keyHash, m_bindings.at(i).key);
        if (position < 0 || (!m_bindings.at(i).pointName.isEmpty() && source.isCan))
            continue;
        if (routeTakes(dispatch, source, routes))
            plan.steps.append({i, position});
    }
    plan.bindings = m_bindings.size();
    plan.linkId = keptSourceText(source.linkId);
    plan.endpoint = keptSourceText(source.endpoint);
    plan.deviceIdentity = keptSourceText(source.deviceIdentity);
    plan.isCan = source.isCan;
    plan.valid = true;
}

const QList<qsizetype> &RuntimeContext::reachedBindings(const RecordKeyHashes &keys)
{
    ReachedBindings &cache = m_reachedBindings;
    const auto hashes = keys.hashes.cbegin();
    if (cache.valid && cache.count == keys.count && std::equal(hashes, hashes + keys.count, cache.hashes.cbegin()))
        return cache.indices;
    cache.valid = true;
    cache.count = keys.count;
    std::copy(hashes, hashes + keys.count, cache.hashes.begin());
    QList<qsizetype> &reached = cache.indices;
    reached = m_keylessMessageBindings;
    int lists = reached.isEmpty() ? 0 : 1;
    for (qsizetype k = 0; k < keys.count; ++k) {
        const auto found = m_keyBindings.constFind(keys.hashes[size_t(k)]);
        if (found == m_keyBindings.constEnd())
            continue;
        reached.append(*found);
        ++lists;
    }
    if (lists > 1) {
        std::sort(reached.begin(), reached.end());
        reached.erase(std::unique(reached.begin(), reached.end()), reached.end());
    }
    return reached;
}

bool RuntimeContext::routeTakes(const BindingDispatch &dispatch, const DataSource &source, RouteVerdicts &routes) const
{
    // Most bindings of a record share a route, which is tested once.
    if (dispatch.routeIndex >= routes.size())
        return dispatch.route.accepts(source);
    qint8 &verdict = routes[dispatch.routeIndex];
    if (verdict < 0)
        verdict = dispatch.route.accepts(source) ? 1 : 0;
    return verdict != 0;
}

qsizetype RuntimeContext::keyPosition(const BindingDispatch &dispatch, const Message &message,
                                      const RecordKeyHashes &keys, const QString &key)
{
    // The records of a stream share their key texts: the text the key matched last is held here,
    // so its storage can be neither reused nor changed (raw data must stay as it is while a copy
    // lives), and is the key wherever a record holds it.
    const qsizetype last = dispatch.keyPosition;
    if (last >= 0 && last < keys.count && keys.holds(message)) {
        const QString &there = message.pairs.at(last).first;
        if (there.constData() == dispatch.matchedKey.constData() && there.size() == dispatch.matchedKey.size())
            return last;
    }
    const qsizetype position = keys.position(message, dispatch.keyHash, key);
    if (position >= 0 && keys.holds(message)) {
        dispatch.matchedKey = message.pairs.at(position).first;
        dispatch.keyPosition = position;
    }
    return position;
}

void RuntimeContext::applyBindingMessage(qsizetype i, const Message &message, const DataSource &source,
                                         const RecordKeyHashes &keys, RouteVerdicts &routes)
{
    const BindingEntry &entry = m_bindings.at(i);
    const BindingDispatch &dispatch = m_bindingDispatch.at(i);
    const bool feedsPoint = !entry.pointName.isEmpty();
    if (dispatch.readsKey) {
        // The key first: most bindings of a project read keys that this record lacks.
        const qsizetype position = keyPosition(dispatch, message, keys, entry.key);
        // Points read from CAN messages are fed by onCanFrame.
        if (position < 0 || (feedsPoint && source.isCan))
            return;
        if (!routeTakes(dispatch, source, routes))
            return;
        const QVariant &value = message.pairs.at(position).second;
        const bool empty = keys.emptyAt(message, position);
        if (!empty || dispatch.takesEmptyReadings)
            pushReading(entry, &dispatch, value, source, empty);
        return;
    }
    if (!acceptsMessage(entry, message, source))
        return;
    if (feedsPoint && source.isCan)
        return;
    const QVariant value = entry.extractFromParsed(message);
    const bool present = dispatch.takesEmptyReadings && dispatchReadingPresent(entry, message, value);
    if (!dispatchIsEmpty(value) || present)
        push(entry, value, source);
}

void RuntimeContext::applyRaw(const QByteArray &bytes, const DataSource &source, bool evaluateEach)
{
    // Points framed alike are grouped, so the points filled from one frame are evaluated together.
    if (m_hexBindings.isEmpty())
        return;
    using Group = QList<std::pair<qsizetype, QList<QVariant>>>;
    std::map<std::pair<QByteArray, QByteArray>, Group> groups;
    for (qsizetype i = 0; i < m_bindings.size(); ++i) {
        if (m_bindings.at(i).parseMode != ParseMode::HexBytes || !dispatchRouteAccepts(m_bindings.at(i), source))
            continue;
        if (m_bindings.at(i).pointName.isEmpty()) {
            const QList<QVariant> values = m_bindings[i].extractAllFromRaw(bytes, source.streamId, false);
            for (const QVariant &value : values)
                push(m_bindings.at(i), value, source);
            continue;
        }
        QList<QVariant> values = m_bindings[i].extractAllFromRaw(bytes, source.streamId, true);
        const BindingEntry &entry = m_bindings.at(i);
        groups[{entry.frameHeader, entry.frameTail}].append({i, std::move(values)});
    }
    for (const auto &[framing, group] : groups) {
        qsizetype frames = 0;
        for (const auto &member : group)
            frames = qMax(frames, member.second.size());
        for (qsizetype frame = 0; frame < frames; ++frame) {
            for (const auto &[index, values] : group) {
                if (frame < values.size())
                    push(m_bindings.at(index), values.at(frame), source);
            }
            if (evaluateEach)
                m_projectData->evaluate();
        }
    }
}

void RuntimeContext::onCanFrame(const CanFrame &frame, const Message &message, const DataSource &source)
{
    if (!m_active)
        return;
    const qint64 outerClock = std::exchange(m_unitClockMs, steadyClockMs());
    const ProjectData::SampleBatch batch(m_projectData, m_unitClockMs);
    const auto restoreClock = qScopeGuard([&] { m_unitClockMs = outerClock; });
    for (qsizetype i = 0; i < m_messageFedPointBindings.size(); ++i) {
        const BindingEntry &entry = m_bindings.at(m_messageFedPointBindings.at(i));
        if (!acceptsMessage(entry, message, source))
            continue;
        const QVariant value = entry.extractFromParsed(message);
        if (value.isValid())
            push(entry, value, source);
    }
    RouteVerdicts routes(m_dispatchRoutes.size());
    std::fill(routes.begin(), routes.end(), qint8(-1));
    pushCanSignals(frame, frame.id, source, routes);
    // A reassembled J1939 message reaches the bindings of its message at every priority.
    if (frame.extended && frame.transportFrames > 0) {
        for (quint32 priority = 0; priority < 8; ++priority) {
            const quint32 id = (frame.id & ~kDispatchPriorityMask) | (priority << kDispatchPriorityShift);
            if (id != frame.id)
                pushCanSignals(frame, id, source, routes);
        }
    }
    if (!message.isEmpty())
        applyMessage(message, source);
    m_projectData->evaluate();
    onReplyCanFrame(frame, source);
}

void RuntimeContext::pushCanSignals(const CanFrame &frame, quint32 id, const DataSource &source, RouteVerdicts &routes)
{
    const auto found = m_canSignalIndex.constFind(dispatchCanKey(id, frame.extended));
    if (found == m_canSignalIndex.constEnd())
        return;
    const QList<qsizetype> indices = *found;
    for (const qsizetype index : indices) {
        const BindingEntry &entry = m_bindings.at(index);
        const BindingDispatch &dispatch = m_bindingDispatch.at(index);
        if (!routeTakes(dispatch, source, routes))
            continue;
        if (!entry.canPrefix.isEmpty() && !frame.data.startsWith(entry.canPrefix))
            continue;
        // The index holds CAN-signal bindings only.
        const QVariant value = entry.extractCanSignal(frame);
        // A remote or error frame carries no reading, so it never marks a point invalid.
        if (value.isValid() || (!entry.pointName.isEmpty() && !frame.remote && !frame.error))
            pushReading(entry, &dispatch, value, source, dispatchIsEmpty(value));
    }
}

void RuntimeContext::push(const BindingEntry &entry, const QVariant &value, const DataSource &source)
{
    pushReading(entry, dispatchOf(entry), value, source, dispatchIsEmpty(value));
}

void RuntimeContext::pushReading(const BindingEntry &entry, const BindingDispatch *dispatch, const QVariant &value,
                                 const DataSource &source, bool empty)
{
    const quint64 stamp = m_recordSource.source == &source ? m_recordSource.stamp : 0;
    if (!entry.pointName.isEmpty()) {
        pushPointSample(entry, dispatch, value, source, stamp, empty);
        return;
    }
    // The kept widget and routed sample are taken in place while nothing moved them.
    const HmiWidgetGuard widget(!dispatch ? registeredWidget(entry.widgetId) : liveDispatchWidget(*dispatch, entry));
    if (!widget)
        return;
    const bool showsAsIs = dispatch ? dispatch->showsAsIs : dispatchShowsAsIs(entry.parseMode);
    if (showsAsIs) {
        if (empty)
            return;
        // Copied: the reading may live in a record that a nested walk replaces.
        const KeptReading shown(value);
        if (dispatch && widget)
            showLiveReading(entry, shown.value(), widget, *dispatch);
        else
            applyWidgetReading(entry, shown.value(), DataQuality::Valid, kDispatchNoText, widget, dispatch);
        return;
    }
    pushRoutedReading(entry, dispatch, value, source, stamp, empty, widget);
}

// Inline into the walk of a planned record: a stream's steady state, the most frequent step.
Q_ALWAYS_INLINE bool RuntimeContext::showStreamedReading(const BindingEntry &entry, const BindingDispatch &dispatch,
                                                         const QVariant &value, quint64 stamp, bool plain)
{
    if (dispatch.routedGeneration != m_routedGeneration)
        return false;
    HmiWidget *const widget = liveDispatchWidget(dispatch, entry);
    if (!widget || !widget->showsLiveWithoutProblem() || !m_routedSamples.isDetached())
        return false;
    RoutedSample &routed = *dispatch.routed;
    if (!routed.held || stamp == 0 || routed.heldSourceStamp != stamp || !routed.competitors.isEmpty())
        return false;
    if (!dispatch.converts) {
        dispatchTakeStreamedReading(routed, value, plain, m_unitClockMs);
        widget->applyBoundValue(value, entry);
        return true;
    }
    const BindingDispatch::Conversion *conversion = dispatch.conversion.get();
    if (!conversion)
        return false;
    if (dispatchSameReading(value, conversion->from)) {
        // A failed conversion shows its problem, which the push does.
        if (!hasType(conversion->result))
            return false;
        dispatchTakeStreamedReading(routed, value, plain, m_unitClockMs);
        // Copied: a reaction of the widget may convert anew.
        const KeptReading converted(conversion->result);
        widget->applyBoundValue(converted.value(), entry);
        return true;
    }
    // Converting first changes nothing the push sees but the kept conversion it would make alike.
    const QVariant converted = convertReading(entry, &dispatch, value);
    if (!hasType(converted))
        return false;
    dispatchTakeStreamedReading(routed, value, plain, m_unitClockMs);
    widget->applyBoundValue(converted, entry);
    return true;
}

// Inline into the walk of a planned record, whose widget steps are most of its work.
Q_ALWAYS_INLINE void RuntimeContext::pushKeyReading(const BindingEntry &entry, const BindingDispatch &dispatch,
                                                    const QVariant &value, const DataSource &source, quint64 stamp,
                                                    bool empty)
{
    // pushReading for a widget with what a planned step knows: the dispatch, the record's stamp,
    // and a mode that never shows a reading as it is.
    const HmiWidgetGuard widget(liveDispatchWidget(dispatch, entry));
    if (widget)
        pushRoutedReading(entry, &dispatch, value, source, stamp, empty, widget);
}

Q_ALWAYS_INLINE void RuntimeContext::pushPointSample(const BindingEntry &entry, const BindingDispatch *dispatch,
                                                     const QVariant &value, const DataSource &source, quint64 stamp,
                                                     bool empty)
{
    // A point takes the kept result where it lies: setSample reaches nothing that converts.
    // A steady reading, the most frequent one, needs nothing else, so all else is apart.
    if (!empty && dispatch && dispatch->conversion && dispatchSameReading(value, dispatch->conversion->from)) {
        const QVariant &converted = dispatch->conversion->result;
        if (converted.data_ptr().packedType == 0)
            m_projectData->setSample(dispatch->point, entry.pointName, converted, source, stamp,
                                     DataQuality::ConversionFailed, kDispatchNoTime, entry.expression);
        else
            m_projectData->setSample(dispatch->point, entry.pointName, converted, source, stamp, DataQuality::Valid,
                                     kDispatchNoTime, kDispatchNoText);
        return;
    }
    pushPointReading(entry, dispatch, value, source, stamp, empty);
}

Q_ALWAYS_INLINE void RuntimeContext::pushRoutedReading(const BindingEntry &entry, const BindingDispatch *dispatch,
                                                       const QVariant &value, const DataSource &source, quint64 stamp,
                                                       bool empty, const HmiWidgetGuard &widget)
{
    RoutedSample &routed = dispatch ? dispatch->routedGeneration == m_routedGeneration && m_routedSamples.isDetached()
                                          ? *dispatch->routed
                                          : dispatchRoutedSample(*dispatch, entry.widgetId)
                                    : [&]() -> RoutedSample & {
        ++m_routedGeneration;
        return m_routedSamples[entry.widgetId];
    }();
    const DataQuality quality = empty ? DataQuality::Invalid : DataQuality::Valid;
    const qint64 receivedAt = m_unitClockMs >= 0 ? m_unitClockMs : steadyClockMs();
    if (!routed.takeHeldStream(value, source, stamp, kDispatchNoTime, quality, kDispatchNoText, receivedAt))
        routed.update(value, source, kDispatchNoTime, quality, kDispatchNoText, receivedAt);
    // A held sample that is the effective one took this very reading, quality and empty problem
    // (a refused reading would have made its source a competitor). The reading is copied first:
    // the insertion of another widget's entry during a nested walk may move the held one.
    if (routed.heldAsIs()) {
        const KeptReading shown(value);
        if (dispatch && widget && quality == DataQuality::Valid)
            showLiveReading(entry, shown.value(), widget, *dispatch);
        else
            applyWidgetReading(entry, shown.value(), quality, kDispatchNoText, widget, dispatch);
        return;
    }
    const DataPointSample effective = routed.sample();
    applyWidgetReading(entry, effective.value, effective.quality, effective.problem, widget, dispatch);
}

void RuntimeContext::pushPointReading(const BindingEntry &entry, const BindingDispatch *dispatch, const QVariant &value,
                                      const DataSource &source, quint64 stamp, bool empty)
{
    ProjectData::PointHandle unkept;
    ProjectData::PointHandle &point = dispatch ? dispatch->point : unkept;
    if (empty) {
        m_projectData->setSample(point, entry.pointName, QVariant(), source, stamp, DataQuality::Invalid,
                                 kDispatchNoTime, kDispatchNoText);
        return;
    }
    // A binding without a conversion gives the reading itself, which is neither empty nor null here.
    if (dispatch && !dispatch->converts) {
        m_projectData->setSample(point, entry.pointName, value, source, stamp, DataQuality::Valid, kDispatchNoTime,
                                 kDispatchNoText);
        return;
    }
    std::optional<QVariant> made;
    const QVariant *converted = nullptr;
    if (dispatch && dispatch->conversion && dispatchSameReading(value, dispatch->conversion->from))
        converted = &dispatch->conversion->result;
    else
        converted = &made.emplace(convertReading(entry, dispatch, value));
    if (converted->data_ptr().packedType == 0)
        m_projectData->setSample(point, entry.pointName, *converted, source, stamp, DataQuality::ConversionFailed,
                                 kDispatchNoTime, entry.expression);
    else
        m_projectData->setSample(point, entry.pointName, *converted, source, stamp, DataQuality::Valid,
                                 kDispatchNoTime, kDispatchNoText);
}

RoutedSample &RuntimeContext::dispatchRoutedSample(const BindingDispatch &dispatch, const QString &widgetId)
{
    // A copy of the table handed out shares its entries until one side changes; then this side
    // detaches and its entries move.
    if (dispatch.routedGeneration == m_routedGeneration && m_routedSamples.isDetached())
        return *dispatch.routed;
    const qsizetype before = m_routedSamples.size();
    const bool detached = m_routedSamples.isDetached();
    RoutedSample &routed = m_routedSamples[widgetId];
    if (!detached || m_routedSamples.size() != before)
        ++m_routedGeneration;
    dispatch.routed = &routed;
    dispatch.routedGeneration = m_routedGeneration;
    return routed;
}

QVariant RuntimeContext::convertReading(const BindingEntry &entry, const BindingDispatch *dispatch,
                                        const QVariant &value)
{
    if (!dispatch || !dispatch->conversion)
        return entry.evaluateStrict(value);
    // A conversion reads nothing but its text and the reading, so the same reading gives the same
    // result.
    BindingDispatch::Conversion &conversion = *dispatch->conversion;
    if (dispatchSameReading(value, conversion.from))
        return conversion.result;
    QVariant converted = entry.evaluateStrict(value);
    // A stream's readings and results keep their types, which are then assigned in place.
    assignReading(conversion.from, value);
    assignReading(conversion.result, converted);
    return converted;
}

const RuntimeContext::BindingDispatch *RuntimeContext::dispatchOf(const BindingEntry &entry) const
{
    // Compared as addresses: an entry from elsewhere lies outside the list's storage.
    const auto at = reinterpret_cast<quintptr>(&entry);
    const auto first = reinterpret_cast<quintptr>(m_bindings.constData());
    const auto end = reinterpret_cast<quintptr>(m_bindings.constData() + m_bindings.size());
    if (at < first || at >= end || m_bindingDispatch.size() != m_bindings.size())
        return nullptr;
    return &m_bindingDispatch.at(qsizetype((at - first) / sizeof(BindingEntry)));
}

const QPointer<HmiWidget> &RuntimeContext::dispatchWidget(const BindingDispatch &dispatch,
                                                         const BindingEntry &entry) const
{
    if (dispatch.widgetGeneration != m_registryGeneration) {
        dispatch.widget = registeredWidget(entry.widgetId);
        dispatch.widgetGeneration = m_registryGeneration;
    }
    return dispatch.widget;
}

void RuntimeContext::applyWidgetSample(const BindingEntry &entry, const DataPointSample &sample)
{
    applyWidgetSample(entry, sample, registeredWidget(entry.widgetId));
}

void RuntimeContext::applyWidgetSample(const BindingEntry &entry, const DataPointSample &sample, HmiWidget *widget,
                                       const BindingDispatch *dispatch)
{
    const HmiWidgetGuard guard(widget);
    // Copied: the sample may be one that showing it changes.
    const QVariant value = sample.value;
    const QString problem = sample.problem;
    applyWidgetReading(entry, value, sample.quality, problem, guard, dispatch);
}

// Guarded: a widget may delete itself from one of its own reactions.
void RuntimeContext::applyWidgetReading(const BindingEntry &entry, const QVariant &value, DataQuality quality,
                                        const QString &problem, const HmiWidgetGuard &widget,
                                        const BindingDispatch *dispatch)
{
    if (!widget)
        return;
    if (quality == DataQuality::Invalid) {
        widget->setBindingStatus(HmiWidget::BindingStatus::Live);
        if (widget)
            widget->setBindingProblem(dataQualityText(DataQuality::Invalid), problem);
        if (widget)
            widget->applyBoundValue(QVariant(), entry);
        return;
    }
    if (quality != DataQuality::Valid) {
        widget->setBindingStatus(HmiWidget::BindingStatus::Expired);
        if (widget)
            widget->setBindingProblem(dataQualityText(quality), problem);
        return;
    }

    if (!dispatch) {
        // Without the entry's dispatch, what it would hold is worked out here.
        const BindingDispatch made = bindingDispatch(entry);
        applyWidgetReading(entry, value, quality, problem, widget, &made);
        return;
    }
    showLiveReading(entry, value, widget, *dispatch);
}

void RuntimeContext::showFormattedValue(const BindingEntry &entry, const QVariant &shown, HmiWidget &widget,
                                        const BindingDispatch &dispatch)
{
    if (dispatch.shows == BindingDispatch::Shows::RangesOrFormatted
        && !widget.prop("colorRanges").toArray().isEmpty()) {
        widget.applyBoundValue(shown, entry);
        return;
    }
    if (isIndustrialCategory(widget.meta().category)) {
        const std::optional<double> number = bindingFloat(shown);
        widget.applyBoundValue(number ? QVariant(*number) : QVariant(), entry);
        return;
    }
    widget.applyBoundValue(entry.formatValue(shown), entry);
}

// Inline into the refresh, which asks it for every binding of a report.
Q_ALWAYS_INLINE qsizetype RuntimeContext::reportedPosition(const Message &values, const BindingEntry &entry,
                                                          const BindingDispatch *dispatch)
{
    // The very text kept from the last report is the entry's name, and the report's keys are
    // distinct, so it stands nowhere else.
    if (dispatch && dispatch->reportedAt >= 0 && dispatch->reportedAt < values.size()
        && values.keyAt(dispatch->reportedAt).isSharedWith(dispatch->reportedName))
        return dispatch->reportedAt;
    const qsizetype position = values.index.value(entry.key);
    if (dispatch && position >= 0) {
        dispatch->reportedAt = position;
        dispatch->reportedName = values.keyAt(position);
    }
    return position;
}

void RuntimeContext::refreshDataPointBindings(const Message &values)
{
    // Most projects show no data point, and a pass per record would walk nothing.
    if (m_dataPointBindings.isEmpty())
        return;
    // By index: a push may evaluate and nest another refresh.
    for (qsizetype i = 0; i < m_dataPointBindings.size(); ++i) {
        const qsizetype index = m_dataPointBindings.at(i);
        const BindingEntry &entry = m_bindings.at(index);
        // Each binding's dispatch is added with it, at its position.
        const BindingDispatch *dispatch = entry.pointName.isEmpty() && index < m_bindingDispatch.size()
                                              ? &m_bindingDispatch.at(index)
                                              : nullptr;
        const qsizetype position = reportedPosition(values, entry, dispatch);
        if (position < 0)
            continue;
        // The message is the pass's own and stays as it is while it is reported.
        const QVariant &value = values.pairs.at(position).second;
        const bool empty = RecordKeyHashes::isEmptyReading(value);
        const HmiWidgetGuard widget(!dispatch ? registeredWidget(entry.widgetId)
                                              : liveDispatchWidget(*dispatch, entry));
        if (widget) {
            // Only its quality and problem are read, taken out before a widget reacts to them.
            ProjectData::PointHandle unkept;
            const DataPointSample *sample =
                m_projectData->publishedSample(dispatch ? dispatch->point : unkept, entry.key);
            const DataQuality quality = sample ? sample->quality : DataQuality::Waiting;
            if (int(quality) > int(DataQuality::Valid)) {
                const QString problem = sample->problem;
                widget->setBindingProblem(dataQualityText(quality), problem);
                if (widget)
                    widget->setBindingStatus(HmiWidget::BindingStatus::Expired);
            } else if (empty || !dispatch || !dispatch->showsAsIs || dispatch->converts
                       || widget->bindingStatus() != HmiWidget::BindingStatus::Live) {
                // Without a problem the detail is dropped.
                widget->setBindingProblem(kDispatchNoText, kDispatchNoText);
            } else {
                // What the push would do: nothing ran since the widget was found, so it is the
                // push's widget, and the reading is shown as it is. A live widget without a
                // problem changes neither state nor badge, so nothing of it runs before it takes
                // the reading, which then stays where it lies while it is reported.
                if (dispatch->shows == BindingDispatch::Shows::Unformatted && !dispatch->showsComposites
                    && widget->showsLiveWithoutProblem()) {
                    widget->applyBoundValue(value, entry);
                    continue;
                }
                // Otherwise copied as the push copies it; showing it clears the badge before
                // anything else reaches the widget.
                const KeptReading shown(value);
                showLiveReading(entry, shown.value(), widget, *dispatch);
                continue;
            }
        }
        pushReading(entry, dispatch, value, kDispatchPointSource, empty);
    }
}

} // namespace tmsl
