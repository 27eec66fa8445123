#include "core/can/can_signal_set.h"

#include "core/can/can_command.h"
#include "core/can/isotp.h"
#include "core/text/display_string.h"
#include "core/text/error_text.h"
#include "core/text/translation.h"

#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QVarLengthArray>

#include <algorithm>

namespace tmsl {

namespace {

constexpr int kMaxIsoTpLength = 16384;
constexpr int kMaxFdLength = 64;
constexpr int kMaxJ1939Length = 1785;
constexpr int kClassicLength = 8;

// One signal of a defined identifier with the keys it is published under.
struct SignalPlan {
    CanSignalDef def;
    QString key;
    // Empty when the signal gives no ".text" keys.
    QString textKey;
    QString nameTextKey;
};

// Indexed signals (base_1, base_2, …) gathered into one list.
struct GroupPlan {
    QString base;
    QString prefixedKey;
    bool publishBase = false;
    bool publishPrefixed = false;
    // (index, signal position), by index; equal indexes keep signal order so the later wins.
    QList<QPair<quint64, int>> members;
};

// Where one signal's values land in the full message; -1 for a key it does not publish.
struct SignalPlaces {
    qsizetype key = -1;
    qsizetype name = -1;
    qsizetype textKey = -1;
    qsizetype nameTextKey = -1;
};

struct GroupPlaces {
    qsizetype base = -1;
    qsizetype prefixed = -1;
};

// What the full message holds at one place: the last value decode writes there.
struct PlaceSource {
    enum Kind : quint8 { Null, Value, Text, List };
    Kind kind = Null;
    qsizetype index = 0;
};

struct FramePlan {
    QList<SignalPlan> signalPlans;
    QList<GroupPlan> groups;
    // The message of a frame in which every signal has a value and every value-table signal a
    // text, with null values: copying it and filling the values in place costs no key lookups.
    Message full;
    QList<SignalPlaces> signalPlaces;
    QList<GroupPlaces> groupPlaces;
    // One a place of full: a complete frame's message is built pair by pair from these.
    QList<PlaceSource> placeSources;
};

bool isWireFrameOnly(const CanFrame &frame)
{
    return frame.error || frame.remote || (frame.isoTp && frame.transportFrames == 0);
}

// The first length rule a payload of n bytes breaks; empty when it passes.
QString lengthProblem(qsizetype n, bool isoTp, bool fd, bool extended)
{
    if (isoTp)
        return n > kMaxIsoTpLength ? translated("ISO-TP 报文最大支持 16384 字节") : QString();
    if (fd)
        return n > kMaxFdLength ? translated("CAN FD 数据最多 64 字节") : QString();
    if (n > kMaxJ1939Length)
        return translated("J1939 / GB/T 27930 多帧报文最大支持 1785 字节");
    if (n > kClassicLength && !extended)
        return translated("J1939 / GB/T 27930 多帧报文必须使用 29 位扩展帧 ID");
    return {};
}

int largestBytesNeeded(const QList<CanSignalDef> &signalDefs)
{
    int largest = 0;
    for (const CanSignalDef &def : signalDefs)
        largest = std::max(largest, def.bytesNeeded());
    return largest;
}

qsizetype insertPlace(Message &message, const QString &key)
{
    message.insert(key, QVariant());
    return message.index.value(key);
}

// The inserts of decode in the same order, so later inserts of a repeated key land where decode
// would put them.
void fillFullMessage(FramePlan &plan)
{
    for (const SignalPlan &signalPlan : std::as_const(plan.signalPlans)) {
        SignalPlaces places;
        places.key = insertPlace(plan.full, signalPlan.key);
        places.name = insertPlace(plan.full, signalPlan.def.name);
        if (!signalPlan.textKey.isEmpty()) {
            places.textKey = insertPlace(plan.full, signalPlan.textKey);
            places.nameTextKey = insertPlace(plan.full, signalPlan.nameTextKey);
        }
        plan.signalPlaces.append(places);
    }
    for (const GroupPlan &group : std::as_const(plan.groups)) {
        GroupPlaces places;
        if (group.publishBase)
            places.base = insertPlace(plan.full, group.base);
        if (group.publishPrefixed)
            places.prefixed = insertPlace(plan.full, group.prefixedKey);
        plan.groupPlaces.append(places);
    }
    // The writes in the same order as well, so a repeated key ends with its last value.
    plan.placeSources.fill(PlaceSource{}, plan.full.size());
    for (qsizetype i = 0; i < plan.signalPlaces.size(); ++i) {
        const SignalPlaces &places = plan.signalPlaces.at(i);
        plan.placeSources[places.key] = {PlaceSource::Value, i};
        plan.placeSources[places.name] = {PlaceSource::Value, i};
        if (places.textKey >= 0) {
            plan.placeSources[places.textKey] = {PlaceSource::Text, i};
            plan.placeSources[places.nameTextKey] = {PlaceSource::Text, i};
        }
    }
    for (qsizetype g = 0; g < plan.groupPlaces.size(); ++g) {
        const GroupPlaces &places = plan.groupPlaces.at(g);
        if (places.base >= 0)
            plan.placeSources[places.base] = {PlaceSource::List, g};
        if (places.prefixed >= 0)
            plan.placeSources[places.prefixed] = {PlaceSource::List, g};
    }
}

FramePlan makeFramePlan(const CanMessageDef *message, const QList<CanSignalDef> &inlineDefs, const CanId &id)
{
    FramePlan plan;
    const QString prefix = message ? message->name : Can::idText(id.value, id.extended);
    QSet<QString> produced;
    if (message) {
        for (const CanSignalDef &def : message->signalDefs) {
            SignalPlan signalPlan{def, prefix % u'.' % def.name, {}, {}};
            if (!def.valueTable.isEmpty()) {
                signalPlan.textKey = signalPlan.key % u".text";
                signalPlan.nameTextKey = def.name % u".text";
            }
            plan.signalPlans.append(signalPlan);
        }
    }
    for (const CanSignalDef &def : inlineDefs)
        plan.signalPlans.append(SignalPlan{def, inlineSignalKey(id, def.name), {}, {}});

    static const QRegularExpression indexed(QStringLiteral("^(.+)_(\\d+)$"));
    QMap<QString, QList<QPair<quint64, int>>> groups;
    for (int i = 0; i < plan.signalPlans.size(); ++i) {
        const SignalPlan &signalPlan = plan.signalPlans.at(i);
        produced.insert(signalPlan.def.name);
        produced.insert(signalPlan.key);
        if (signalPlan.def.valueType == CanSignalDef::ValueType::Ascii)
            continue;
        const QRegularExpressionMatch match = indexed.match(signalPlan.def.name);
        if (!match.hasMatch())
            continue;
        bool ok = false;
        const quint64 index = match.capturedView(2).toULongLong(&ok, 10);
        if (ok)
            groups[match.captured(1)].append({index, i});
    }
    for (auto it = groups.begin(); it != groups.end(); ++it) {
        QList<QPair<quint64, int>> members = it.value();
        std::stable_sort(members.begin(), members.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        qsizetype distinct = 0;
        for (qsizetype i = 0; i < members.size(); ++i) {
            if (i == 0 || members.at(i).first != members.at(i - 1).first)
                ++distinct;
        }
        if (distinct < 2)
            continue;
        GroupPlan group;
        group.base = it.key();
        group.prefixedKey = prefix % u'.' % it.key();
        group.publishBase = !produced.contains(group.base);
        group.publishPrefixed = !produced.contains(group.prefixedKey);
        group.members = members;
        if (group.publishBase || group.publishPrefixed)
            plan.groups.append(group);
    }
    fillFullMessage(plan);
    return plan;
}

} // namespace

struct CanSignalSet::Plans {
    QHash<quint64, FramePlan> byKey;
};

std::optional<CanSignalSet> CanSignalSet::build(CanDatabasePtr database, const QString &inlineText, QString *error)
{
    const auto parsed = parseInlineSignals(inlineText, error);
    if (!parsed)
        return std::nullopt;

    CanSignalSet set;
    set.m_database = std::move(database);
    if (set.m_database) {
        for (const CanMessageDef &message : set.m_database->messages) {
            if (message.id.extended)
                set.m_pgnIndex.add(message.id.value);
        }
    }

    QSet<QString> names;
    for (const InlineSignal &line : *parsed) {
        const QString &name = line.signal.name;
        bool twice = names.contains(name);
        if (!twice && set.m_database) {
            if (const CanMessageDef *message = set.m_database->findExact(line.id)) {
                twice = std::any_of(message->signalDefs.cbegin(), message->signalDefs.cend(),
                                    [&](const CanSignalDef &def) { return def.name == name; });
            }
        }
        if (twice) {
            setError(error, translated("CAN 信号 %1 定义了两次").arg(name));
            return std::nullopt;
        }
        names.insert(name);
        const quint64 key = canIdKey(line.id);
        auto it = set.m_inlineSignals.find(key);
        if (it == set.m_inlineSignals.end()) {
            set.m_inlineIds.append(line.id);
            if (line.id.extended)
                set.m_pgnIndex.add(line.id.value);
            it = set.m_inlineSignals.insert(key, {});
        }
        it->append(line.signal);
    }

    auto plans = std::make_shared<Plans>();
    const auto addPlan = [&](const CanId &id) {
        const quint64 key = canIdKey(id);
        if (plans->byKey.contains(key))
            return;
        const CanMessageDef *message = set.m_database ? set.m_database->findExact(id) : nullptr;
        plans->byKey.insert(key, makeFramePlan(message, set.m_inlineSignals.value(key), id));
    };
    if (set.m_database) {
        for (const CanMessageDef &message : set.m_database->messages)
            addPlan(message.id);
    }
    for (const CanId &id : std::as_const(set.m_inlineIds))
        addPlan(id);
    set.m_plans = std::move(plans);
    return set;
}

bool CanSignalSet::isEmpty() const
{
    return m_inlineSignals.isEmpty() && (!m_database || m_database->messages.isEmpty());
}

CanId CanSignalSet::definitionId(const CanId &id) const
{
    if (!id.extended)
        return id;
    return CanId{m_pgnIndex.find(id.value).value_or(id.value), true};
}

quint32 CanSignalSet::resolveJ1939Id(quint8 priority, quint32 pgn, quint8 destination, quint8 source) const
{
    const quint32 id = J1939::makeId(priority, pgn, destination, source);
    const auto defined = m_pgnIndex.find(id);
    if (!defined)
        return id;
    return J1939::makeId(J1939::unpack(*defined).priority, pgn, destination, source);
}

QString CanSignalSet::messageName(const CanId &id) const
{
    if (!m_database)
        return {};
    const CanMessageDef *message = m_database->findExact(definitionId(id));
    return message ? message->name : QString();
}

QStringList CanSignalSet::messageNames() const
{
    QStringList names;
    if (!m_database)
        return names;
    names.reserve(m_database->messages.size());
    for (const CanMessageDef &message : m_database->messages)
        names.append(message.name);
    return names;
}

QStringList CanSignalSet::warnings() const
{
    return m_database ? m_database->warnings : QStringList();
}

bool CanSignalSet::definesSignal(const CanId &id, const QString &name) const
{
    const CanId definition = definitionId(id);
    if (m_database) {
        if (const CanMessageDef *message = m_database->findExact(definition)) {
            for (const CanSignalDef &def : message->signalDefs) {
                if (def.name == name || (name.size() == message->name.size() + 1 + def.name.size()
                                         && name == QString(message->name % u'.' % def.name)))
                    return true;
            }
        }
    }
    const auto it = m_inlineSignals.constFind(canIdKey(definition));
    if (it == m_inlineSignals.constEnd())
        return false;
    for (const CanSignalDef &def : *it) {
        if (def.name == name || name == inlineSignalKey(definition, def.name))
            return true;
    }
    return false;
}

Message CanSignalSet::decode(const CanFrame &frame) const
{
    if (isWireFrameOnly(frame) || !m_plans || m_plans->byKey.isEmpty())
        return {};
    const auto found = m_plans->byKey.constFind(canIdKey(definitionId(CanId{frame.id, frame.extended})));
    if (found == m_plans->byKey.constEnd())
        return {};
    const FramePlan &plan = *found;

    const qsizetype count = plan.signalPlans.size();
    QVarLengthArray<QVariant, 32> values(count);
    QVarLengthArray<QString, 32> texts(count);
    bool complete = true;
    for (qsizetype i = 0; i < count; ++i) {
        const SignalPlan &signalPlan = plan.signalPlans.at(i);
        values[i] = signalPlan.def.decode(frame.data);
        if (!values[i].isValid()) {
            complete = false;
            continue;
        }
        if (!signalPlan.textKey.isEmpty()) {
            texts[i] = signalPlan.def.valueText(frame.data);
            complete = complete && !texts[i].isEmpty();
        }
    }
    QVarLengthArray<QVariant, 8> lists(plan.groups.size());
    for (qsizetype g = 0; g < plan.groups.size(); ++g) {
        const GroupPlan &group = plan.groups.at(g);
        QVariantList list;
        list.reserve(group.members.size());
        for (qsizetype i = 0; i < group.members.size();) {
            const quint64 index = group.members.at(i).first;
            QVariant newest;
            for (; i < group.members.size() && group.members.at(i).first == index; ++i) {
                const QVariant &value = values.at(group.members.at(i).second);
                if (value.isValid())
                    newest = value;
            }
            if (newest.isValid())
                list.append(newest);
        }
        if (list.size() >= 2)
            lists[g] = QVariant(list);
    }

    if (complete) {
        // Every key of the full message is present: its pairs are written once each, in place
        // order, and its key index is shared with the plan.
        QVarLengthArray<QVariant, 32> textValues(count);
        for (qsizetype i = 0; i < count; ++i) {
            if (!texts.at(i).isEmpty())
                textValues[i] = QVariant(texts.at(i));
        }
        MessagePairs pairs;
        pairs.reserve(plan.placeSources.size());
        for (qsizetype place = 0; place < plan.placeSources.size(); ++place) {
            const PlaceSource &source = plan.placeSources.at(place);
            const QString &key = plan.full.keyAt(place);
            switch (source.kind) {
            case PlaceSource::Value: pairs.emplace_back(key, values.at(source.index)); break;
            case PlaceSource::Text: pairs.emplace_back(key, textValues.at(source.index)); break;
            case PlaceSource::List: pairs.emplace_back(key, lists.at(source.index)); break;
            case PlaceSource::Null: pairs.emplace_back(key, QVariant()); break;
            }
        }
        Message message = plan.full;
        message.pairs = std::move(pairs);
        return message;
    }

    Message message;
    message.reserve(count * 2 + plan.groups.size() * 2);
    for (qsizetype i = 0; i < count; ++i) {
        const SignalPlan &signalPlan = plan.signalPlans.at(i);
        if (!values.at(i).isValid())
            continue;
        message.insert(signalPlan.key, values.at(i));
        message.insert(signalPlan.def.name, values.at(i));
        if (!texts.at(i).isEmpty()) {
            message.insert(signalPlan.textKey, texts.at(i));
            message.insert(signalPlan.nameTextKey, texts.at(i));
        }
    }
    for (qsizetype g = 0; g < plan.groups.size(); ++g) {
        if (!lists.at(g).isValid())
            continue;
        const GroupPlan &group = plan.groups.at(g);
        if (group.publishBase)
            message.insert(group.base, lists.at(g));
        if (group.publishPrefixed)
            message.insert(group.prefixedKey, lists.at(g));
    }
    return message;
}

QString CanSignalSet::signalsText(const CanFrame &frame) const
{
    if (isWireFrameOnly(frame) || !m_plans)
        return {};
    const auto found = m_plans->byKey.constFind(canIdKey(definitionId(CanId{frame.id, frame.extended})));
    if (found == m_plans->byKey.constEnd())
        return {};
    QStringList parts;
    for (const SignalPlan &signalPlan : found->signalPlans) {
        const QVariant value = signalPlan.def.decode(frame.data);
        if (!value.isValid())
            continue;
        QString text = signalPlan.def.valueText(frame.data);
        if (text.isEmpty()) {
            text = displayString(value);
            if (!signalPlan.def.unit.isEmpty())
                text = text % u' ' % signalPlan.def.unit;
        }
        parts.append(signalPlan.def.name % u'=' % text);
    }
    return parts.join(QStringLiteral(", "));
}

QStringList CanSignalSet::signalKeys() const
{
    QStringList keys;
    QSet<QString> listed;
    const auto add = [&](const QString &key) {
        if (!listed.contains(key)) {
            listed.insert(key);
            keys.append(key);
        }
    };
    if (m_database) {
        for (const CanMessageDef &message : m_database->messages) {
            for (const CanSignalDef &def : message.signalDefs) {
                const QString key = message.name % u'.' % def.name;
                add(key);
                add(def.name);
                if (!def.valueTable.isEmpty()) {
                    add(key % u".text");
                    add(def.name % u".text");
                }
            }
        }
    }
    for (const CanId &id : m_inlineIds) {
        for (const CanSignalDef &def : m_inlineSignals.value(canIdKey(id))) {
            add(inlineSignalKey(id, def.name));
            add(def.name);
        }
    }
    return keys;
}

std::optional<CanSignalSet::Target> CanSignalSet::target(const QString &text, QString *error) const
{
    const QString trimmed = text.trimmed();
    Target target;
    const CanMessageDef *message = m_database ? m_database->findByName(trimmed) : nullptr;
    if (message) {
        target.id = message->id;
        target.definitionId = message->id;
    } else {
        QString idError;
        const auto id = Can::parseId(trimmed, &idError);
        if (!id) {
            setError(error, m_database ? translated("DBC 中没有报文 %1，它也不是有效的 CAN ID").arg(trimmed) : idError);
            return std::nullopt;
        }
        target.id = *id;
        target.definitionId = definitionId(*id);
        if (m_database)
            message = m_database->findExact(target.definitionId);
    }
    if (message) {
        target.name = message->name;
        target.fd = message->fd;
        target.length = message->length;
        target.cycleMs = message->cycleMs;
        target.j1939 = message->j1939;
        target.signals = message->signalDefs;
    }
    const QList<CanSignalDef> inlineDefs = m_inlineSignals.value(canIdKey(target.definitionId));
    target.signals.append(inlineDefs);
    target.hasSignals = !target.signals.isEmpty();
    if (message || !target.hasSignals)
        return target;

    // Only inline signals: the frame format follows from how far they reach.
    const int reach = largestBytesNeeded(inlineDefs);
    const bool longAscii = std::any_of(inlineDefs.cbegin(), inlineDefs.cend(), [](const CanSignalDef &def) {
        return def.valueType == CanSignalDef::ValueType::Ascii && def.bytesNeeded() > kClassicLength;
    });
    if (reach <= kClassicLength) {
        target.fd = false;
        target.length = kClassicLength;
    } else if (reach <= kMaxFdLength && !(target.id.extended && longAscii)) {
        target.fd = true;
        target.length = Can::fdPaddedLength(reach);
    } else if (!target.id.extended) {
        target.fd = true;
        target.length = reach;
    } else {
        target.fd = false;
        target.length = reach;
        target.j1939 = true;
    }
    return target;
}

std::optional<CanSignalSet::Payload> CanSignalSet::preparePayload(const CanCommand &command, QString *error,
                                                                  bool j1939Transport,
                                                                  const IsoTp::Rules *isoTpRules) const
{
    const auto found = target(command.canId, error);
    if (!found)
        return std::nullopt;
    const Target &target = *found;
    const bool isoTp = isoTpRules && isoTpRules->managesFrame(target.id);

    Payload payload;
    payload.frame.id = target.id.value;
    payload.frame.extended = target.id.extended;
    payload.label = target.name.isEmpty() ? Can::idText(target.id.value, target.id.extended) : target.name;
    payload.cycleMs = command.cycleMs.value_or(target.cycleMs);

    if (!target.hasSignals) {
        if (!command.payload) {
            setError(error, command.payloadError);
            return std::nullopt;
        }
        QByteArray data = *command.payload;
        const QString problem = lengthProblem(data.size(), isoTp, command.fd, target.id.extended);
        if (!problem.isEmpty()) {
            setError(error, problem);
            return std::nullopt;
        }
        if (command.fd && !isoTp)
            Can::padFdPayload(data);
        payload.frame.fd = command.fd;
        payload.frame.data = data;
        return payload;
    }

    if (command.templateFields) {
        setError(error, translated("报文 %1 使用 CAN 信号定义，无法按 HEX 模板字段发送").arg(payload.label));
        return std::nullopt;
    }
    const auto assignments = parseAssignments(command.signalText, error);
    if (!assignments)
        return std::nullopt;

    bool fd = target.fd;
    int n = target.length;
    if (!target.name.isEmpty()) {
        // A DBC message sends as the file defines it.
    } else if (isoTp) {
        fd = command.fd;
        n = largestBytesNeeded(target.signals);
    } else if (command.fd) {
        fd = true;
    } else if (target.fd && target.id.extended && j1939Transport) {
        // Sent as a J1939 multi-frame message rather than a CAN FD frame.
        fd = false;
        n = std::max(kClassicLength, largestBytesNeeded(target.signals));
    }
    const QString problem = lengthProblem(n, isoTp, fd, target.id.extended);
    if (!problem.isEmpty()) {
        setError(error, problem);
        return std::nullopt;
    }
    const int size = fd && !isoTp ? Can::fdPaddedLength(n) : n;
    if (size < 0) {
        setError(error, translated("CAN FD 数据最多 64 字节"));
        return std::nullopt;
    }

    QByteArray data(size, '\0');
    QByteArray mask(size, '\0');
    QByteArray initial(size, '\0');
    for (const CanSignalDef &def : target.signals) {
        if (def.valueType != CanSignalDef::ValueType::Ascii && def.fits(n))
            def.putRawBits(initial, def.initialBits());
    }
    for (const auto &assignment : *assignments) {
        const QString &name = assignment.first;
        const auto def = std::find_if(target.signals.cbegin(), target.signals.cend(),
                                      [&name](const CanSignalDef &candidate) { return candidate.name == name; });
        if (def == target.signals.cend()) {
            setError(error, translated("报文 %1 没有信号 %2").arg(payload.label, name));
            return std::nullopt;
        }
        if (!def->fits(n)) {
            setError(error, translated("信号 %1 超出报文 %2 的 %3 字节").arg(name, payload.label, QString::number(n)));
            return std::nullopt;
        }
        QByteArray bytes(size, '\0');
        QByteArray bits(size, '\0');
        if (!def->encode(QVariant(assignment.second), bytes, bits, error))
            return std::nullopt;
        const int first = def->startBit / 8;
        const int last = def->bytesNeeded() - 1;
        for (int i = first; i <= last; ++i) {
            if ((mask.at(i) & bits.at(i) & (data.at(i) ^ bytes.at(i))) != 0) {
                setError(error, translated("报文 %1 的信号 %2 与同帧其他赋值在重叠位上冲突").arg(payload.label, name));
                return std::nullopt;
            }
        }
        for (int i = first; i <= last; ++i) {
            data[i] = char((data.at(i) & ~bits.at(i)) | bytes.at(i));
            mask[i] = char(mask.at(i) | bits.at(i));
        }
    }
    payload.frame.fd = fd;
    payload.frame.data = data;
    payload.mask = mask;
    payload.initial = initial;
    return payload;
}

} // namespace tmsl
