#include "core/can/can_signal_set.h"

#include "core/can/can_command.h"
#include "core/can/isotp.h"
#include "core/text/display_string.h"
#include "core/text/error_text.h"
#include "core/text/quoted_input.h"
#include "core/text/translation.h"

#include <QMap>
#include <QtEndian>
#include <QRegularExpression>
#include <QSet>
#include <QVarLengthArray>

#include <algorithm>
#include <cstring>
#include <limits>

namespace tmsl {

namespace {

constexpr int kMaxIsoTpLength = 16384;
constexpr int kMaxFdLength = 64;
constexpr int kMaxJ1939Length = 1785;
constexpr int kClassicLength = 8;

} // namespace

// The plan's types have a name outside the anonymous namespace because CanSignalSet::Plans holds
// them; only this file uses them.
namespace can_signal_plan {

// One signal of a defined identifier with the keys it is published under.
// One value-table entry with a text, as a decoded message holds it.
struct TableText {
    qint64 raw = 0;
    QVariant text;
};

struct SignalPlan {
    CanSignalDef def;
    QString key;
    // Empty when the signal gives no ".text" keys.
    QString textKey;
    QString nameTextKey;
    // The value table's non-empty texts by raw value, when the signal is an integer (other
    // types have no value text): one array instead of a tree of nodes to walk for every frame.
    QList<TableText> tableTexts;
};

// What decoding a signal reads of it for every frame, packed apart from the rest of its plan:
// with many messages a frame's plans are seldom cached, and a signal plan spans several lines.
struct SignalDecode {
    double factor = 1.0;
    double offset = 0.0;
    // The bytes an integer signal that can fit a payload needs, and whether its factor and offset
    // are whole so that decode gives a qint64 where no overflow intervenes; -1 for others.
    qint32 integerBytes = -1;
    // Its value texts in the plan's texts, by raw value; -1 for a table too long for the count,
    // which is read from the signal plan.
    qint32 textBegin = 0;
    quint16 textCount = 0;
    quint8 start = 0;  // the start bit when inFirstWord
    quint8 length = 0; // 1 to 64 for an integer signal
    bool inFirstWord = false; // Intel, within the first 64 bits: one shift of a full payload
    bool isSigned = false;
    bool wholeScale = false;
    bool hasText = false; // it publishes ".text" keys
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
    // No later place takes the same value, so it can be moved into this one.
    bool lastUse = false;
    qint32 index = 0;
};

// A place of the full message: its key beside its source, in one array that a frame reads in
// order (the full message's pairs are more than twice as wide).
struct Place {
    QString key;
    PlaceSource source;
};

// What every frame reads comes first, so it shares the plan's first lines.
struct FramePlan {
    // One a signal plan.
    QList<SignalDecode> decodes;
    // The signals' value tables one after the other, as their decodes place them: the raw
    // values, which a search reads, apart from the texts, of which a frame reads one a table.
    QList<qint64> tableRaws;
    QList<QVariant> tableValues;
    // One a place of full: a complete frame's message is built pair by pair from these.
    QList<Place> places;
    // Memory every decoded frame reads or writes but that lies apart from the plan: the shared
    // headers of full's keys and of the value texts (their reference counts are written), and the
    // flat value tables.
    QList<const void *> coldLines;
    QList<SignalPlan> signalPlans;
    QList<GroupPlan> groups;
    // The message of a frame in which every signal has a value and every value-table signal a
    // text, with null values: copying it and filling the values in place costs no key lookups.
    Message full;
    QList<SignalPlaces> signalPlaces;
    QList<GroupPlaces> groupPlaces;
    // No key is published twice: every insert of decode has a place of its own, so any frame's
    // message is full without the keys the frame lacks.
    bool distinctKeys = false;
};

} // namespace can_signal_plan

using namespace can_signal_plan;

namespace {

quint64 lowBits(int length)
{
    return length >= 64 ? ~quint64(0) : (quint64(1) << length) - 1;
}

// CanSignalDef::rawBits of an integer signal, sign extended as decode extends it; def is read
// only for a signal outside one shift of the first eight bytes.
quint64 integerRaw(const SignalDecode &decode, const CanSignalDef &def, const QByteArray &payload)
{
    quint64 raw = 0;
    if (decode.inFirstWord && payload.size() >= 8) {
        std::memcpy(&raw, payload.constData(), sizeof raw);
        raw = (qFromLittleEndian(raw) >> decode.start) & lowBits(decode.length);
    } else {
        raw = def.rawBits(payload);
    }
    if (decode.isSigned && decode.length < 64 && ((raw >> (decode.length - 1)) & 1))
        raw |= ~lowBits(decode.length);
    return raw;
}

// CanSignalDef::decode of the raw bits of an integer signal, with its scale test made once when
// the plan was built.
QVariant scaledInteger(const SignalDecode &decode, quint64 raw)
{
    if (!decode.isSigned && (raw >> 63) != 0)
        return double(raw) * decode.factor + decode.offset;
    const auto value = qint64(raw);
    if (decode.wholeScale) {
        qint64 product = 0;
        qint64 sum = 0;
        if (!__builtin_mul_overflow(value, qint64(decode.factor), &product)
            && !__builtin_add_overflow(product, qint64(decode.offset), &sum))
            return QVariant(qlonglong(sum));
    }
    return double(value) * decode.factor + decode.offset;
}

// Works out what decoding needs to know of the signal.
SignalDecode planDecode(const CanSignalDef &def, bool hasText)
{
    SignalDecode decode;
    decode.hasText = hasText;
    decode.factor = def.factor;
    decode.offset = def.offset;
    if (def.valueType != CanSignalDef::ValueType::Integer || !def.fits(std::numeric_limits<qint64>::max()))
        return decode;
    decode.integerBytes = def.bytesNeeded();
    decode.length = quint8(def.length);
    decode.isSigned = def.isSigned;
    decode.inFirstWord = !def.motorola && def.startBit + def.length <= 64;
    decode.start = decode.inFirstWord ? quint8(def.startBit) : 0;
    // Raw 0 cannot overflow, so decode gives a qint64 for it exactly when the scale is whole.
    decode.wholeScale = def.decode(QByteArray(decode.integerBytes, '\0')).typeId() == QMetaType::LongLong;
    return decode;
}

// What CanSignalDef::valueText gives for raw bits of a payload the signal fits, from the flat
// table of its texts; null where that is an empty text.
const QVariant *tableText(const TableText *begin, const TableText *end, quint64 raw)
{
    const TableText *found = std::lower_bound(begin, end, qint64(raw),
                                              [](const TableText &entry, qint64 value) { return entry.raw < value; });
    return found != end && found->raw == qint64(raw) ? &found->text : nullptr;
}

// What decode works out of one frame before the message is built.
struct FrameValues {
    explicit FrameValues(const FramePlan &plan)
        : values(plan.signalPlans.size()), textValues(plan.signalPlans.size()), lists(plan.groups.size())
    {
    }
    QVarLengthArray<QVariant, 32> values;
    // The value-table texts as the message holds them; null where a signal has none.
    QVarLengthArray<QVariant, 32> textValues;
    QVarLengthArray<QVariant, 8> lists;
    // Every signal has a value and every value-table signal a text.
    bool complete = true;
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
    qsizetype inserts = 0;
    for (const SignalPlaces &places : std::as_const(plan.signalPlaces))
        inserts += places.textKey >= 0 ? 4 : 2;
    for (const GroupPlaces &places : std::as_const(plan.groupPlaces))
        inserts += (places.base >= 0 ? 1 : 0) + (places.prefixed >= 0 ? 1 : 0);
    plan.distinctKeys = inserts == plan.full.size();
    QSet<const void *> headers;
    const auto addHeader = [&plan, &headers](QString shared) {
        // The copy shares the original's header, which texts shared between signals share too.
        if (const void *header = shared.data_ptr().d_ptr(); header && !headers.contains(header)) {
            headers.insert(header);
            plan.coldLines.append(header);
        }
    };
    for (qsizetype place = 0; place < plan.full.size(); ++place)
        addHeader(plan.full.keyAt(place));
    for (qsizetype i = 0; i < plan.decodes.size(); ++i) {
        const SignalDecode &decode = plan.decodes.at(i);
        const QList<TableText> &own = plan.signalPlans.at(i).tableTexts;
        if (own.isEmpty())
            continue;
        // The lines of a short table's raw values; of a long one only the first few, as a search
        // reads few. Lines that tables share are asked for once.
        const char *const table = decode.textBegin >= 0
                                      ? reinterpret_cast<const char *>(plan.tableRaws.constData() + decode.textBegin)
                                      : reinterpret_cast<const char *>(own.constData());
        const qsizetype entry = decode.textBegin >= 0 ? qsizetype(sizeof(qint64)) : qsizetype(sizeof(TableText));
        const qsizetype bytes = std::min<qsizetype>(own.size() * entry, 4 * 64);
        for (qsizetype offset = 0; offset < bytes; offset += 64) {
            const void *line = reinterpret_cast<const void *>(quintptr(table + offset) & ~quintptr(63));
            if (!headers.contains(line)) {
                headers.insert(line);
                plan.coldLines.append(line);
            }
        }
        for (const TableText &entry : own)
            addHeader(entry.text.toString());
    }
    // The writes in the same order as well, so a repeated key ends with its last value.
    plan.places.resize(plan.full.size());
    for (qsizetype place = 0; place < plan.full.size(); ++place)
        plan.places[place].key = plan.full.keyAt(place);
    for (qsizetype i = 0; i < plan.signalPlaces.size(); ++i) {
        const SignalPlaces &places = plan.signalPlaces.at(i);
        plan.places[places.key].source = {PlaceSource::Value, false, qint32(i)};
        plan.places[places.name].source = {PlaceSource::Value, false, qint32(i)};
        if (places.textKey >= 0) {
            plan.places[places.textKey].source = {PlaceSource::Text, false, qint32(i)};
            plan.places[places.nameTextKey].source = {PlaceSource::Text, false, qint32(i)};
        }
    }
    for (qsizetype g = 0; g < plan.groupPlaces.size(); ++g) {
        const GroupPlaces &places = plan.groupPlaces.at(g);
        if (places.base >= 0)
            plan.places[places.base].source = {PlaceSource::List, false, qint32(g)};
        if (places.prefixed >= 0)
            plan.places[places.prefixed].source = {PlaceSource::List, false, qint32(g)};
    }
    QSet<QPair<int, qsizetype>> usedLater;
    for (qsizetype place = plan.places.size() - 1; place >= 0; --place) {
        PlaceSource &source = plan.places[place].source;
        const QPair<int, qsizetype> value{int(source.kind), source.index};
        source.lastUse = source.kind != PlaceSource::Null && !usedLater.contains(value);
        usedLater.insert(value);
    }
}

// One copy of each text that the plans of a set publish: signal names and value texts repeat
// from message to message, and a decoded frame writes the reference count of every key and text
// it holds, so shared copies keep those counts in a few lines that stay cached.
class SharedTexts {
public:
    QString shared(const QString &text)
    {
        const auto found = m_texts.constFind(text);
        if (found != m_texts.constEnd())
            return *found;
        m_texts.insert(text);
        return text;
    }

private:
    QSet<QString> m_texts;
};

FramePlan makeFramePlan(const CanMessageDef *message, const QList<CanSignalDef> &inlineDefs, const CanId &id,
                        SharedTexts &texts)
{
    FramePlan plan;
    const QString prefix = message ? message->name : Can::idText(id.value, id.extended);
    QSet<QString> produced;
    if (message) {
        for (const CanSignalDef &def : message->signalDefs) {
            SignalPlan signalPlan{def, prefix % u'.' % def.name, {}, {}, {}};
            signalPlan.def.name = texts.shared(def.name);
            if (!def.valueTable.isEmpty()) {
                signalPlan.textKey = signalPlan.key % u".text";
                signalPlan.nameTextKey = texts.shared(def.name % u".text");
            }
            if (def.valueType == CanSignalDef::ValueType::Integer) {
                for (auto it = def.valueTable.cbegin(); it != def.valueTable.cend(); ++it) {
                    if (!it.value().isEmpty())
                        signalPlan.tableTexts.append({it.key(), QVariant(texts.shared(it.value()))});
                }
            }
            plan.signalPlans.append(signalPlan);
        }
    }
    for (const CanSignalDef &def : inlineDefs) {
        SignalPlan signalPlan{def, inlineSignalKey(id, def.name), {}, {}, {}};
        signalPlan.def.name = texts.shared(def.name);
        plan.signalPlans.append(signalPlan);
    }
    for (const SignalPlan &signalPlan : std::as_const(plan.signalPlans)) {
        SignalDecode decode = planDecode(signalPlan.def, !signalPlan.textKey.isEmpty());
        if (signalPlan.tableTexts.size() > std::numeric_limits<quint16>::max()) {
            decode.textBegin = -1;
        } else {
            decode.textBegin = qint32(plan.tableRaws.size());
            decode.textCount = quint16(signalPlan.tableTexts.size());
            for (const TableText &entry : signalPlan.tableTexts) {
                plan.tableRaws.append(entry.raw);
                plan.tableValues.append(entry.text);
            }
        }
        plan.decodes.append(decode);
    }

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
    // So many messages that a frame's plan is seldom cached: its arrays are prefetched too.
    bool manyMessages = false;
};

namespace {

const FramePlan *planOf(const CanSignalSet::Plans *plans, const CanId &definition)
{
    const auto found = plans->byKey.constFind(canIdKey(definition));
    return found == plans->byKey.constEnd() ? nullptr : &*found;
}

} // namespace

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
            setError(error, translated("CAN 信号 %1 定义了两次").arg(quotedInput(name)));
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
    SharedTexts texts;
    const auto addPlan = [&](const CanId &id) {
        const quint64 key = canIdKey(id);
        if (plans->byKey.contains(key))
            return;
        const CanMessageDef *message = set.m_database ? set.m_database->findExact(id) : nullptr;
        plans->byKey.insert(key, makeFramePlan(message, set.m_inlineSignals.value(key), id, texts));
    };
    if (set.m_database) {
        for (const CanMessageDef &message : set.m_database->messages)
            addPlan(message.id);
    }
    for (const CanId &id : std::as_const(set.m_inlineIds))
        addPlan(id);
    // A text that many plans share (a signal name in every message) is cached whenever their
    // frames come in: each plan prefetches only the lines that few plans touch.
    QHash<const void *, qsizetype> uses;
    for (const FramePlan &plan : std::as_const(plans->byKey)) {
        for (const void *line : plan.coldLines)
            ++uses[line];
    }
    // A few hundred plans stay cached between their frames.
    plans->manyMessages = plans->byKey.size() > 512;
    const qsizetype widely = std::max<qsizetype>(2, plans->byKey.size() / 16);
    for (FramePlan &plan : plans->byKey)
        plan.coldLines.removeIf([&](const void *line) { return uses.value(line) >= widely; });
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

namespace {

// How values and texts are read: with what the plan worked out in advance, or with the signal's
// own decode and value table, as the plain form does.
enum class ReadForm { Planned, Plain };

void decodeValues(const FramePlan &plan, const CanFrame &frame, FrameValues &out, ReadForm form)
{
    const qsizetype count = plan.signalPlans.size();
    for (qsizetype i = 0; i < count; ++i) {
        const SignalDecode &decode = plan.decodes.at(i);
        // The plan of an integer signal is read only where the packed form does not suffice.
        const SignalPlan &signalPlan = plan.signalPlans.at(i);
        if (form == ReadForm::Planned && decode.integerBytes >= 0) {
            if (frame.data.size() < decode.integerBytes) {
                out.complete = false;
                continue;
            }
            const quint64 raw = integerRaw(decode, signalPlan.def, frame.data);
            out.values[i] = scaledInteger(decode, raw);
            if (!decode.hasText)
                continue;
            const QVariant *text = nullptr;
            if (decode.textBegin >= 0) {
                const qint64 *const raws = plan.tableRaws.constData() + decode.textBegin;
                const qint64 *const rawsEnd = raws + decode.textCount;
                const qint64 *const found = std::lower_bound(raws, rawsEnd, qint64(raw));
                if (found != rawsEnd && *found == qint64(raw))
                    text = &plan.tableValues.at(decode.textBegin + (found - raws));
            } else {
                text = tableText(signalPlan.tableTexts.constData(),
                                 signalPlan.tableTexts.constData() + signalPlan.tableTexts.size(), raw);
            }
            if (text)
                out.textValues[i] = *text;
            else
                out.complete = false;
            continue;
        }
        out.values[i] = signalPlan.def.decode(frame.data);
        if (!out.values[i].isValid()) {
            out.complete = false;
            continue;
        }
        if (!decode.hasText)
            continue;
        if (form == ReadForm::Plain) {
            const QString text = signalPlan.def.valueText(frame.data);
            if (!text.isEmpty())
                out.textValues[i] = QVariant(text);
            else
                out.complete = false;
        } else {
            // Only integer signals have table texts, and one that could not be planned never has a
            // value.
            Q_ASSERT(signalPlan.tableTexts.isEmpty());
            out.complete = false;
        }
    }
    for (qsizetype g = 0; g < plan.groups.size(); ++g) {
        const GroupPlan &group = plan.groups.at(g);
        QVariantList list;
        list.reserve(group.members.size());
        for (qsizetype i = 0; i < group.members.size();) {
            const quint64 index = group.members.at(i).first;
            QVariant newest;
            for (; i < group.members.size() && group.members.at(i).first == index; ++i) {
                const QVariant &value = out.values.at(group.members.at(i).second);
                if (value.isValid())
                    newest = value;
            }
            if (newest.isValid())
                list.append(newest);
        }
        if (list.size() >= 2)
            out.lists[g] = QVariant(list);
    }
}

// The value a place takes from the frame; null for a place nothing writes.
QVariant *placeValue(const PlaceSource &source, FrameValues &in)
{
    switch (source.kind) {
    case PlaceSource::Value: return &in.values[source.index];
    case PlaceSource::Text: return &in.textValues[source.index];
    case PlaceSource::List: return &in.lists[source.index];
    case PlaceSource::Null: break;
    }
    return nullptr;
}

// Every key of the full message is present: its pairs are written once each, in place order,
// and its key index is shared with the plan.
Message completeMessage(const FramePlan &plan, FrameValues &in)
{
    // Filled where it is returned: a small message holds its pairs in itself.
    Message message;
    MessagePairs &pairs = message.pairs;
    pairs.reserve(plan.places.size());
    for (const Place &place : plan.places) {
        QVariant *value = placeValue(place.source, in);
        if (!value)
            pairs.appendKey(place.key);
        else if (place.source.lastUse)
            pairs.appendKey(place.key, std::move(*value));
        else
            pairs.appendKey(place.key, *value);
    }
    message.takeKeysOf(plan.full);
    return message;
}

// A frame lacking some values or texts, when every key has a place of its own: the places it
// has, in order, under the plan's shared key table.
Message selectedMessage(const FramePlan &plan, FrameValues &in)
{
    const qsizetype places = plan.places.size();
    QVarLengthArray<quint64, 4> held((places + 63) / 64);
    std::fill(held.begin(), held.end(), quint64(0));
    Message message;
    MessagePairs &pairs = message.pairs;
    pairs.reserve(places);
    for (qsizetype place = 0; place < places; ++place) {
        const Place &at = plan.places.at(place);
        QVariant *value = placeValue(at.source, in);
        if (!value || !value->isValid())
            continue;
        if (at.source.lastUse)
            pairs.appendKey(at.key, std::move(*value));
        else
            pairs.appendKey(at.key, *value);
        held[place / 64] |= quint64(1) << (place % 64);
    }
    message.takePlacesOf(plan.full, held);
    return message;
}

// The message built as its definition reads: one insert per published key, in signal order and
// then group order, a repeated key keeping its first place and its last value.
Message insertedMessage(const FramePlan &plan, const FrameValues &in)
{
    const qsizetype count = plan.signalPlans.size();
    Message message;
    message.reserve(count * 2 + plan.groups.size() * 2);
    for (qsizetype i = 0; i < count; ++i) {
        const SignalPlan &signalPlan = plan.signalPlans.at(i);
        if (!in.values.at(i).isValid())
            continue;
        message.insert(signalPlan.key, in.values.at(i));
        message.insert(signalPlan.def.name, in.values.at(i));
        if (in.textValues.at(i).isValid()) {
            message.insert(signalPlan.textKey, in.textValues.at(i));
            message.insert(signalPlan.nameTextKey, in.textValues.at(i));
        }
    }
    for (qsizetype g = 0; g < plan.groups.size(); ++g) {
        if (!in.lists.at(g).isValid())
            continue;
        const GroupPlan &group = plan.groups.at(g);
        if (group.publishBase)
            message.insert(group.base, in.lists.at(g));
        if (group.publishPrefixed)
            message.insert(group.prefixedKey, in.lists.at(g));
    }
    return message;
}

} // namespace

Message CanSignalSet::decode(const CanFrame &frame) const
{
    if (isWireFrameOnly(frame) || !m_plans || m_plans->byKey.isEmpty())
        return {};
    const FramePlan *plan = planOf(m_plans.get(), definitionId(CanId{frame.id, frame.extended}));
    if (!plan)
        return {};
    // With many messages a frame's keys and texts are seldom cached, and the locked reference
    // count increments of its pairs would wait for them one by one: their lines are requested
    // together first, while the values are worked out.
    const auto prefetchArray = [](const auto &list) {
        const char *const begin = reinterpret_cast<const char *>(list.constData());
        const char *const end = reinterpret_cast<const char *>(list.constData() + list.size());
        for (const char *line = begin; line < end; line += 64)
            __builtin_prefetch(line);
    };
    if (m_plans->manyMessages) {
        prefetchArray(plan->decodes);
        prefetchArray(plan->places);
    }
    for (const void *line : plan->coldLines)
        __builtin_prefetch(line, 1);
    FrameValues values(*plan);
    decodeValues(*plan, frame, values, ReadForm::Planned);
    if (values.complete)
        return completeMessage(*plan, values);
    if (plan->distinctKeys)
        return selectedMessage(*plan, values);
    return insertedMessage(*plan, values);
}

Message CanSignalSet::decodeKeyByKey(const CanFrame &frame) const
{
    if (isWireFrameOnly(frame) || !m_plans || m_plans->byKey.isEmpty())
        return {};
    const FramePlan *plan = planOf(m_plans.get(), definitionId(CanId{frame.id, frame.extended}));
    if (!plan)
        return {};
    FrameValues values(*plan);
    decodeValues(*plan, frame, values, ReadForm::Plain);
    return insertedMessage(*plan, values);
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
            setError(error, m_database ? translated("DBC 中没有报文 %1，它也不是有效的 CAN ID").arg(quotedInput(trimmed)) : idError);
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
        setError(error, translated("报文 %1 使用 CAN 信号定义，无法按 HEX 模板字段发送").arg(quotedInput(payload.label)));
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
            setError(error, translated("报文 %1 没有信号 %2").arg(quotedInput(payload.label), quotedInput(name)));
            return std::nullopt;
        }
        if (!def->fits(n)) {
            setError(error, translated("信号 %1 超出报文 %2 的 %3 字节").arg(quotedInput(name), quotedInput(payload.label), QString::number(n)));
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
                setError(error, translated("报文 %1 的信号 %2 与同帧其他赋值在重叠位上冲突").arg(quotedInput(payload.label), quotedInput(name)));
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
