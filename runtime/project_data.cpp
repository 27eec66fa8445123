#include "runtime/project_data.h"

#include "core/expression/expression.h"
#include "core/logic/data_points.h"
#include "core/logic/project_logic.h"
#include "core/logic/value_format.h"
#include "core/text/translation.h"
#include "runtime/alarm_history.h"
#include "runtime/project_data_assign.h"
#include "runtime/same_bits.h"

#include <QJsonValue>
#include <QMetaMethod>
#include <QStringList>
#include <QScopeGuard>
#include <QTimer>
#include <QUuid>
#include <QVarLengthArray>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <optional>
#include <type_traits>
#include <utility>

namespace tmsl {

namespace {

constexpr int kExpiryIntervalMs = 100;
// Rule conditions are a handful of texts per project; the bound only stops a caller that passes
// ever new texts from growing the cache without end.
constexpr qsizetype kCalculateCacheSize = 256;

const QString &identity(const DataSource &source)
{
    return source.deviceIdentity.isEmpty() ? source.endpoint : source.deviceIdentity;
}

QString label(const DataSource &source)
{
    const QString where = source.endpoint.isEmpty() ? source.deviceIdentity : source.endpoint;
    return where.isEmpty() ? source.linkId : source.linkId + QStringLiteral(" / ") + where;
}

DataPointSample ownSample(const QVariant &value, DataQuality quality, const QDateTime &time = QDateTime::currentDateTimeUtc())
{
    DataPointSample sample;
    sample.value = value;
    sample.time = time;
    sample.quality = quality;
    return sample;
}

void assignSource(DataSource &to, const DataSource &from)
{
    // Bound by structure, so that a field added to DataSource stops the build here.
    auto &[link, stream, endpoint, encoding, isCan, fromSlave, device, parsesModbus] = to;
    assignText(link, from.linkId);
    stream = from.streamId;
    assignText(endpoint, from.endpoint);
    assignText(encoding, from.encoding);
    isCan = from.isCan;
    fromSlave = from.fromModbusSlave;
    assignText(device, from.deviceIdentity);
    parsesModbus = from.parsesModbus;
}

bool isParameter(const ProjectData::Point &point) { return hasType(point.initialValue); }

// Whether two operands of a calculation are the same, bit for bit: both none, or one number or
// truth value of one type with the same bytes (a calculation tells 0 from -0).
bool sameOperand(const QVariant &a, const QVariant &b)
{
    if (!a.isValid() || !b.isValid())
        return a.isValid() == b.isValid();
    return sameScalarBits(a, b);
}

// The operands of a calculation as reals, when every one is a real (the numeric form takes only
// those); false otherwise.
bool realOperands(const QVarLengthArray<QVariant, 4> &operands, QVarLengthArray<double, 4> *reals)
{
    // Resized only when the count differs: a resize to the same count still calls the array's
    // reallocation.
    if (reals->size() != operands.size())
        reals->resize(operands.size());
    for (qsizetype i = 0; i < operands.size(); ++i) {
        const QVariant::Private &operand = operands.at(i).data_ptr();
        if (operand.is_null || operand.is_shared || operand.packedType == 0
            || operand.typeInterface()->typeId.loadRelaxed() != QMetaType::Double)
            return false;
        (*reals)[i] = *static_cast<const double *>(operand.storage());
    }
    return true;
}

// The source of a calculated point's sample, shared by all of them.
const DataSource &calculatedSource()
{
    static const DataSource source;
    return source;
}

// Generations of point tables start above the 0 of a handle that has found nothing.
quint64 nextPointsGeneration()
{
    static std::atomic<quint64> last{0};
    return ++last;
}

} // namespace

const QDateTime ProjectData::s_noTime;

namespace {

// assignReadingInGeneral for anything but a text replacing one, apart so that the text case, which
// a stream's readings take most, saves no registers for the calls made here.
Q_NEVER_INLINE void assignOtherReading(QVariant &to, const QVariant &from)
{
    // setValue reuses the target only for its own type and keeps its null mark, so null ones are
    // copied whole.
    if (from.data_ptr().is_null || to.data_ptr().is_null) {
        to = from;
        return;
    }
    switch (from.typeId()) {
    case QMetaType::Double:
        to.setValue(*static_cast<const double *>(from.constData()));
        return;
    case QMetaType::LongLong:
        to.setValue(*static_cast<const qlonglong *>(from.constData()));
        return;
    case QMetaType::Int:
        to.setValue(*static_cast<const int *>(from.constData()));
        return;
    case QMetaType::Bool:
        to.setValue(*static_cast<const bool *>(from.constData()));
        return;
    default:
        to = from;
    }
}

} // namespace

void assignReadingInGeneral(QVariant &to, const QVariant &from)
{
    // A number replacing one of its type in place never comes here (see assignReading).
    QVariant::Private &held = to.data_ptr();
    const QVariant::Private &given = from.data_ptr();
    if (!held.is_shared && !given.is_shared && !held.is_null && !given.is_null && held.packedType == given.packedType
        && held.packedType != 0 && held.typeInterface()->typeId.loadRelaxed() == QMetaType::QString) {
        // Held in place as well; the text is shared instead of copied through the type's calls.
        assignText(*static_cast<QString *>(static_cast<void *>(&held.data)),
                   *static_cast<const QString *>(static_cast<const void *>(&given.data)));
        return;
    }
    assignOtherReading(to, from);
}

QString dataQualityText(DataQuality quality)
{
    switch (quality) {
    case DataQuality::Waiting: return translated("等待数据");
    case DataQuality::Valid: return translated("有效");
    case DataQuality::Old: return translated("旧值");
    case DataQuality::Invalid: return translated("数据无效");
    case DataQuality::ConversionFailed: return translated("换算失败");
    case DataQuality::SourceNotUnique: return translated("来源不唯一");
    case DataQuality::SourceMisconfigured: return translated("来源配置错误");
    }
    return {};
}

quint64 nextSourceStamp()
{
    static std::atomic<quint64> last{0};
    return ++last;
}

qint64 steadyClockMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool RoutedSample::takes(const DataSource &source) const
{
    if (!held)
        return true;
    const DataSource &heldSource = held->source;
    // The held stream's next reading carries the very texts the held sample shares.
    const auto same = [](const QString &a, const QString &b) {
        return a.size() == b.size() && (a.constData() == b.constData() || a == b);
    };
    if (source.streamId == heldSource.streamId && same(source.linkId, heldSource.linkId)
        && same(source.endpoint, heldSource.endpoint) && same(source.deviceIdentity, heldSource.deviceIdentity))
        return true;
    if (source.linkId != heldSource.linkId || identity(source) != identity(heldSource))
        return false;
    if (source.streamId == heldSource.streamId && source.endpoint == heldSource.endpoint)
        return true;
    if (source.endpoint != heldSource.endpoint) {
        if (source.streamId <= reopenAfter)
            return false;
        for (auto it = competitors.cbegin(); it != competitors.cend(); ++it) {
            if (it->linkId == source.linkId && identity(*it) == identity(source))
                return false;
        }
    }
    return !streamOpen && !competitors.contains(source.streamId);
}

void RoutedSample::update(DataPointSample sample, qint64 receivedAt)
{
    if (!takes(sample.source)) {
        competitors.insert(sample.source.streamId, sample.source);
        return;
    }
    held = std::move(sample);
    heldSourceStamp = 0;
    streamOpen = true;
    heldSince = receivedAt;
}

void RoutedSample::update(const QVariant &value, const DataSource &source, const QDateTime &time, DataQuality quality,
                          const QString &problem, qint64 receivedAt)
{
    // The held stream always replaces itself, and its source is already the held one.
    if (takeHeldStream(value, source, time, quality, problem, receivedAt))
        return;
    if (!takes(source)) {
        competitors.insert(source.streamId, source);
        return;
    }
    // In place: the held sample of a stream is replaced for every reading it delivers.
    heldSourceStamp = 0;
    if (held) {
        assignReading(held->value, value);
        assignSource(held->source, source);
        held->time = time;
        held->quality = quality;
        assignText(held->problem, problem);
    } else {
        held = DataPointSample{value, source, time, quality, problem};
    }
    streamOpen = true;
    heldSince = receivedAt;
}

DataPointSample RoutedSample::sample() const
{
    if (!held)
        return {};
    if (streamOpen && competitors.isEmpty())
        return *held;
    DataPointSample result;
    result.source = held->source;
    if (streamOpen) {
        QStringList labels{label(held->source)};
        for (const DataSource &competitor : competitors)
            labels.append(label(competitor));
        labels.removeDuplicates();
        std::sort(labels.begin(), labels.end());
        result.quality = DataQuality::SourceNotUnique;
        result.problem = translated("收到多个来源的数据 · %1").arg(labels.join(QStringLiteral(", ")));
    } else {
        result.quality = DataQuality::Old;
        result.problem = translated("等待原来源 %1 重新送达数据").arg(label(held->source));
    }
    return result;
}

bool RoutedSample::close(quint64 stream)
{
    if (streamOpen && held && held->source.streamId == stream) {
        if (!held->source.deviceIdentity.isEmpty() && !held->source.endpoint.isEmpty())
            reopenAfter = nextDataStream();
        streamOpen = false;
        return true;
    }
    return competitors.remove(stream);
}

bool RoutedSample::markOld(quint64 stream)
{
    if (!streamOpen || !held || held->source.streamId != stream || held->quality == DataQuality::Old)
        return false;
    held->quality = DataQuality::Old;
    return true;
}

bool RoutedSample::expire(qint64 now, int maximumAgeMs)
{
    if (!streamOpen || !held || held->quality != DataQuality::Valid || now - heldSince < maximumAgeMs)
        return false;
    return markOld(held->source.streamId);
}

ProjectData::ProjectData(QObject *parent)
    : QObject(parent), m_pointsGeneration(nextPointsGeneration()), m_expiryTimer(new QTimer(this)),
      m_clock(steadyClockMs)
{
    // Coarse is right: each pass measures every sample's age on the clock, so an early pass only
    // finds nothing old yet.
    m_expiryTimer->setInterval(kExpiryIntervalMs);
    connect(m_expiryTimer, &QTimer::timeout, this, &ProjectData::expireSamples);
}

ProjectData::~ProjectData() = default;

void ProjectData::setMonotonicClock(std::function<qint64()> clock)
{
    m_clockRoundsDown = !clock;
    m_clock = clock ? std::move(clock) : std::function<qint64()>(steadyClockMs);
}

void ProjectData::setValuesListener(std::function<void(const Message &)> listener)
{
    m_valuesListener = std::move(listener);
}

Message ProjectData::reportOf(const qsizetype *positions, qsizetype count) const
{
    Message report;
    report.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        report.appendNew(m_values.keyAt(positions[i]), m_values.pairs.at(positions[i]).second);
    return report;
}

void ProjectData::reportValues(const Message &values)
{
    if (m_valuesListener)
        m_valuesListener(values);
    if (m_valuesWatched.load(std::memory_order_relaxed))
        Q_EMIT valuesChanged(values);
}

void ProjectData::connectNotify(const QMetaMethod &signal)
{
    if (signal == QMetaMethod::fromSignal(&ProjectData::valuesChanged))
        m_valuesWatched.store(true, std::memory_order_relaxed);
    QObject::connectNotify(signal);
}

void ProjectData::configure(const QJsonObject &logic, const QString &historyPath)
{
    // What the previous project queued is saved, whatever project comes next.
    flushHistory();
    m_historyPath = historyPath;
    ++m_generation;
    m_derivedPoints.clear();
    m_affected.clear();
    m_reportPositions.clear();
    m_reportDirtyKnown = false;
    m_alarmConditions.clear();
    m_alarmReferencePositions.clear();
    m_alarmsReading.clear();
    m_values = Message();
    m_points.clear();
    m_expiryTimer->stop();
    m_alarms.clear();
    m_alarmEntries.clear();
    m_history = QJsonArray();
    m_recordedEntries = QJsonArray();
    m_changedPositions.clear();
    m_changedCount = 0;
    m_changedFlags.clear();
    m_calculateCache.clear();

    // The last non-empty expression of a repeated name wins.
    QHash<QString, QString> expressions;
    const QJsonArray pointList = logic.value(QLatin1String("points")).toArray();
    for (const QJsonValue &element : pointList) {
        const QJsonObject object = element.toObject();
        const QString name = object.value(QLatin1String("name")).toString();
        Point &point = m_points[name];
        point.staleAfterMs = object.value(QLatin1String("staleAfterMs")).toInt(0);
        if (isProjectParameter(object)) {
            point.initialValue = object.value(QLatin1String("initialValue")).toVariant();
            point.current = ownSample(point.initialValue, DataQuality::Valid);
        } else if (point.staleAfterMs > 0 && !m_expiryTimer->isActive()) {
            m_expiryTimer->start();
        }
        m_values.insert(name, point.current.value);
        point.valuePosition = m_values.index.value(name);
        markChanged(point.valuePosition);
        const QString expression = object.value(QLatin1String("expression")).toString().trimmed();
        if (!expression.isEmpty())
            expressions.insert(name, expression);
    }
    // Every entry is new, and the inserts may have moved the earlier ones.
    m_pointsGeneration = nextPointsGeneration();

    // Dependency order; empty when the expressions form a cycle or read an unknown name, and
    // then nothing is calculated at all.
    for (const QString &name : dataPointOrder(logic)) {
        const auto found = expressions.constFind(name);
        if (found == expressions.constEnd())
            continue;
        m_derivedPoints.append({name, condition(*found), -1, {}, {}, false});
    }
    resolveDerivedPoints();
    configureAlarms(logic);
    m_fullEvaluation = true;
}

void ProjectData::resolveDerivedPoints()
{
    QHash<QString, qsizetype> derivedPosition;
    for (qsizetype position = 0; position < m_derivedPoints.size(); ++position)
        derivedPosition.insert(m_derivedPoints.at(position).name, position);
    // Names that are no points are never changed, so only the points' lists are kept.
    m_affected = QList<QList<qsizetype>>(m_values.size());
    const auto affect = [this](const QString &name, qsizetype position) {
        const qsizetype at = m_values.index.value(name);
        if (at >= 0)
            m_affected[at].append(position);
    };
    m_derivedRecords.clear();
    m_derivedPending.assign(size_t(m_derivedPoints.size()), false);
    m_derivedMemos.assign(size_t(m_derivedPoints.size()), DerivedMemo());
    for (qsizetype position = 0; position < m_derivedPoints.size(); ++position) {
        DerivedPoint &derived = m_derivedPoints[position];
        const ExpressionProgram &program = derived.condition.program;
        const qsizetype operands = program.references().size();
        m_derivedMemos[size_t(position)].operands.resize(operands);
        m_derivedMemos[size_t(position)].reals.resize(operands);
        derived.readsReals = program.readsPointsAsNumbers() || program.readsPointsAsTruth();
    }
    QHash<QString, Point> &points = writablePoints();
    m_derivedRecordsGeneration = m_pointsGeneration;
    for (qsizetype position = 0; position < m_derivedPoints.size(); ++position) {
        DerivedPoint &derived = m_derivedPoints[position];
        derived.valuePosition = m_values.index.value(derived.name);
        m_derivedRecords.append(&points[derived.name]);
        affect(derived.name, position);
        for (const QString &reference : derived.condition.program.references())
            derived.referencePositions.append(m_values.index.value(reference));
        for (const QString &reference : std::as_const(derived.condition.references)) {
            if (reference == derived.name)
                continue;
            affect(reference, position);
            const auto read = derivedPosition.constFind(reference);
            if (read != derivedPosition.constEnd())
                m_derivedPoints[*read].readers.append(position);
        }
    }
}

// Inline: a pass per record asks for the records.
Q_ALWAYS_INLINE const QList<ProjectData::Point *> &ProjectData::derivedRecords()
{
    // The records move only when the hash detaches from a caller's copy, which the pass is about
    // to write to.
    if (!m_derivedRecords.isEmpty() && (m_derivedRecordsGeneration != m_pointsGeneration || !m_points.isDetached()))
        findDerivedRecords();
    return m_derivedRecords;
}

void ProjectData::findDerivedRecords()
{
    QHash<QString, Point> &points = writablePoints();
    for (qsizetype position = 0; position < m_derivedPoints.size(); ++position)
        m_derivedRecords[position] = &points[m_derivedPoints.at(position).name];
    m_derivedRecordsGeneration = m_pointsGeneration;
}

const QDateTime &ProjectData::utcNow()
{
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    if (ms != m_utcNowMs || !m_utcNowMade) {
        m_utcNow = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
        m_utcNowMs = ms;
        m_utcNowMade = true;
    }
    return m_utcNow;
}

QHash<QString, ProjectData::Point> &ProjectData::writablePoints()
{
    if (!m_points.isDetached())
        m_pointsGeneration = nextPointsGeneration();
    return m_points;
}

void ProjectData::growChangedList()
{
    // Each position is listed once, so the table's size bounds the list.
    m_changedPositions.resize(std::max(m_changedCount + 1, size_t(m_values.size())));
}

void ProjectData::publish(const QString &name, Point &point, const DataPointSample &sample)
{
    point.publishesHeld = false;
    point.publishesCalculation = false;
    const bool valid = sample.quality == DataQuality::Valid;
    qsizetype position = point.valuePosition;
    if (position < 0) {
        m_values.insert(name, valid ? sample.value : QVariant());
        position = m_values.index.value(name);
        point.valuePosition = position;
    } else {
        QVariant &published = m_values.pairs[position].second;
        if (valid)
            assignReading(published, sample.value);
        else
            published = QVariant();
    }
    // Field by field, so that a sample held elsewhere is copied once. The last known value and
    // time stay visible with the new quality.
    DataPointSample &current = point.current;
    if (sample.value.isValid())
        assignReading(current.value, sample.value);
    assignSource(current.source, sample.source);
    if (sample.time.isValid())
        current.time = sample.time;
    current.quality = sample.quality;
    assignText(current.problem, sample.problem);
    markChanged(position);
}

void ProjectData::setSample(const QString &name, const QVariant &value, const DataSource &source, DataQuality quality,
                            const QDateTime &time, const QString &problem)
{
    QHash<QString, Point> &points = writablePoints();
    const auto found = points.find(name);
    if (found != points.end())
        takeSample(*found, name, value, source, 0, quality, time, problem);
}

void ProjectData::setSample(PointHandle &handle, const QString &name, const QVariant &value, const DataSource &source,
                            DataQuality quality, const QDateTime &time, const QString &problem)
{
    setSample(handle, name, value, source, 0, quality, time, problem);
}

void ProjectData::setSampleApart(PointHandle &handle, const QString &name, const QVariant &value,
                                 const DataSource &source, quint64 sourceStamp, DataQuality quality,
                                 const QDateTime &time, const QString &problem)
{
    // Written through, so the table must be this object's own as well as unmoved.
    if (handle.m_generation != m_pointsGeneration || !m_points.isDetached()) {
        QHash<QString, Point> &points = writablePoints();
        const auto found = points.find(name);
        handle.m_point = found == points.end() ? nullptr : &*found;
        handle.m_generation = m_pointsGeneration;
    }
    if (handle.m_point)
        takeSample(*handle.m_point, name, value, source, sourceStamp, quality, time, problem);
}

void ProjectData::takeNextText(Point &point, const QVariant::Private &given)
{
    if (!m_batch->timed)
        readBatchClocks();
    const auto text = [](QVariant &value) -> QString & {
        return *static_cast<QString *>(static_cast<void *>(&value.data_ptr().data));
    };
    const QString &givenText = *static_cast<const QString *>(static_cast<const void *>(&given.data));
    assignText(text(point.routed.held->value), givenText);
    assignText(text(m_values.pairs[point.valuePosition].second), givenText);
    assignText(text(point.current.value), givenText);
    stampNextReading(point);
}

void ProjectData::readBatchClocks()
{
    const bool steadyGiven = m_batch->steadyGiven && m_clockRoundsDown;
    // A reading kept for a steady millisecond was made after a unit of that millisecond began, so
    // for a unit that began in it the reading lies between a millisecond before its start and now;
    // a stream's units come far faster than one a millisecond.
    if (steadyGiven && m_batch->steadyReceivedAt == m_unitWallSteadyMs) {
        m_batch->time = m_unitWallTime;
    } else {
        m_batch->time = utcNow();
        if (steadyGiven) {
            m_unitWallTime = m_batch->time;
            m_unitWallSteadyMs = m_batch->steadyReceivedAt;
        }
    }
    m_batch->receivedAt = steadyGiven ? m_batch->steadyReceivedAt : m_clock();
    m_batch->timed = true;
}

// Inline into both setSample forms: a record's every point sample passes here.
Q_ALWAYS_INLINE void ProjectData::takeSample(Point &point, const QString &name, const QVariant &value,
                                             const DataSource &source, quint64 sourceStamp, DataQuality quality,
                                             const QDateTime &time, const QString &problem)
{
    if (isParameter(point))
        return;
    // One call of takeRouted, inline here, whichever clocks the sample takes.
    std::optional<QDateTime> now;
    const QDateTime *at = &time;
    qint64 receivedAt = 0;
    // A time of the null time's bytes is that null time, told without asking QDateTime.
    if (!sameTimeBytes(time, s_noTime) && time.isValid()) {
        receivedAt = m_clock();
    } else if (!m_batch) {
        at = &now.emplace(utcNow());
        receivedAt = m_clock();
    } else {
        if (!m_batch->timed)
            readBatchClocks();
        at = &m_batch->time;
        receivedAt = m_batch->receivedAt;
    }
    takeRouted(point, name, value, source, sourceStamp, *at, quality, problem, receivedAt);
}

// Inline into takeSample; the routed update of another source or state is made apart.
Q_ALWAYS_INLINE void ProjectData::takeRouted(Point &point, const QString &name, const QVariant &value,
                                             const DataSource &source, quint64 sourceStamp, const QDateTime &time,
                                             DataQuality quality, const QString &problem, qint64 receivedAt)
{
    RoutedSample &routed = point.routed;
    // The held stream's next reading while the held sample is the published one: both take it
    // where they stand, and the source both carry already is the reading's, in the very texts.
    // This is what the routed update and the publishing of its held sample do, without copying
    // the sample from one into the other.
    if (routed.held && routed.competitors.isEmpty() && point.publishesHeld && point.valuePosition >= 0
        && routed.holdsSourceOf(source, sourceStamp)) {
        DataPointSample &held = *routed.held;
        const bool plain = holdsPlainNumber(value.data_ptr());
        assignReading(held.value, value, plain);
        assignTime(held.time, time);
        held.quality = quality;
        assignText(held.problem, problem);
        routed.streamOpen = true;
        routed.heldSince = receivedAt;
        QVariant &published = m_values.pairs[point.valuePosition].second;
        if (quality == DataQuality::Valid)
            assignReading(published, value, plain);
        else
            published = QVariant();
        DataPointSample &current = point.current;
        if (hasType(value))
            assignReading(current.value, value, plain);
        if (!sameTimeBytes(current.time, time) && time.isValid())
            current.time = time;
        current.quality = quality;
        assignText(current.problem, problem);
        // Marked once per pass: most readings find their point marked already.
        const size_t position = size_t(point.valuePosition);
        if (position >= m_changedFlags.size() || !m_changedFlags[position])
            markChanged(point.valuePosition);
        return;
    }
    updateRouted(point, name, value, source, time, quality, problem, receivedAt);
}

void ProjectData::updateRouted(Point &point, const QString &name, const QVariant &value, const DataSource &source,
                               const QDateTime &time, DataQuality quality, const QString &problem, qint64 receivedAt)
{
    point.routed.update(value, source, time, quality, problem, receivedAt);
    publishRouted(name, point);
}

void ProjectData::publishRouted(const QString &name, Point &point)
{
    if (const DataPointSample *held = point.routed.heldAsIs()) {
        publish(name, point, *held);
        point.publishesHeld = true;
    } else {
        publish(name, point, point.routed.sample());
    }
}


void ProjectData::setProblem(const QString &name, DataQuality quality, const QString &problem)
{
    QHash<QString, Point> &points = writablePoints();
    const auto found = points.find(name);
    if (found == points.end())
        return;
    DataPointSample sample = found->current;
    sample.quality = quality;
    sample.problem = problem;
    publish(name, *found, std::move(sample));
}

void ProjectData::markOld(const QString &name, quint64 stream)
{
    QHash<QString, Point> &points = writablePoints();
    const auto found = points.find(name);
    if (found != points.end() && found->routed.markOld(stream))
        publishRouted(name, *found);
}

void ProjectData::invalidateStream(quint64 stream)
{
    QHash<QString, Point> &points = writablePoints();
    for (auto it = points.begin(); it != points.end(); ++it) {
        if (it->routed.close(stream))
            publishRouted(it.key(), *it);
    }
    evaluate();
}

void ProjectData::clearValues()
{
    QHash<QString, Point> &points = writablePoints();
    for (auto it = points.begin(); it != points.end(); ++it) {
        it->routed = RoutedSample();
        if (isParameter(*it) || it->current.quality == DataQuality::SourceMisconfigured)
            continue;
        DataPointSample sample = it->current;
        sample.quality = DataQuality::Waiting;
        sample.problem.clear();
        publish(it.key(), *it, std::move(sample));
    }
    evaluate();
}

void ProjectData::expireSamples()
{
    // Both readings of steadyClockMs are rounded down to the millisecond, so a difference of n may
    // be up to a millisecond less in truth: a sample counts as old only once it surely is.
    const qint64 now = m_clock() - (m_clockRoundsDown ? 1 : 0);
    QHash<QString, Point> &points = writablePoints();
    for (auto it = points.begin(); it != points.end(); ++it) {
        if (it->staleAfterMs > 0 && it->routed.expire(now, it->staleAfterMs))
            publishRouted(it.key(), *it);
    }
    evaluate();
}

DataPointSample ProjectData::sample(const QString &name) const
{
    const auto found = m_points.constFind(name);
    return found == m_points.constEnd() ? DataPointSample() : found->current;
}

const DataPointSample *ProjectData::publishedSample(const QString &name) const
{
    const auto found = m_points.constFind(name);
    return found == m_points.constEnd() ? nullptr : &found->current;
}

const DataPointSample *ProjectData::publishedSample(PointHandle &handle, const QString &name) const
{
    // Only read: a table shared with a copy holds the same entries until a write moves them.
    if (handle.m_generation != m_pointsGeneration) {
        const auto found = m_points.constFind(name);
        handle.m_point = found == m_points.constEnd() ? nullptr : const_cast<Point *>(&*found);
        handle.m_generation = m_pointsGeneration;
    }
    return handle.m_point ? &handle.m_point->current : nullptr;
}

ProjectData::Condition ProjectData::condition(const QString &expression)
{
    const QStringList names = Expression::references(expression);
    return {expression, QSet<QString>(names.cbegin(), names.cend()), ExpressionProgram(expression)};
}

namespace {

// How T["name"] reads a published value: a finite number, text holding one, a bool, or nothing.
QVariant expressionOperand(const QVariant &value)
{
    const std::optional<double> number = bindingFloat(value);
    if (!number)
        return {};
    if (value.typeId() == QMetaType::QString) {
        bool isInteger = false;
        const qint64 integer = value.toString().toLongLong(&isInteger, 10);
        return isInteger ? QVariant::fromValue<qint64>(integer) : QVariant(*number);
    }
    return value;
}

// expressionOperand of a published value, into the operand kept from the last pass; true when it
// is the same as that one, as sameOperand tells.
Q_ALWAYS_INLINE bool keepOperand(const QVariant &published, QVariant &kept)
{
    // A plain number, finite for a real, is its own operand: the kept one of its type takes its
    // bytes in place instead of through a QVariant made, compared and moved for every pass.
    const QVariant::Private &given = published.data_ptr();
    QVariant::Private &held = kept.data_ptr();
    if (given.packedType == held.packedType && holdsPlainNumber(given) && !held.is_shared && !held.is_null
        && (given.typeInterface()->typeId.loadRelaxed() != QMetaType::Double
            || std::isfinite(*static_cast<const double *>(given.storage())))) {
        const bool same = sameScalarBits(published, kept);
        held.data = given.data;
        return same;
    }
    QVariant operand = expressionOperand(published);
    if (sameOperand(operand, kept))
        return true;
    kept = std::move(operand);
    return false;
}

// The real a value holds in place; false for a value of any other type or form.
Q_ALWAYS_INLINE bool inPlaceReal(const QVariant::Private &value, double *real)
{
    if (value.is_shared || value.is_null || value.packedType == 0
        || value.typeInterface()->typeId.loadRelaxed() != QMetaType::Double)
        return false;
    std::memcpy(real, value.data.data, sizeof(double));
    return true;
}

// The operands of a condition read in place from the published values when each one is a finite
// real, which expressionOperand passes on as it is: the numeric forms then answer for them.
Q_ALWAYS_INLINE bool publishedReals(const Message &values, const QList<qsizetype> &slots,
                                    QVarLengthArray<double, 4> *reals)
{
    if (slots.isEmpty())
        return false;
    if (reals->size() != slots.size())
        reals->resize(slots.size());
    for (qsizetype i = 0; i < slots.size(); ++i) {
        const qsizetype slot = slots.at(i);
        double real = 0.0;
        if (slot < 0 || !inPlaceReal(values.pairs.at(slot).second.data_ptr(), &real) || !std::isfinite(real))
            return false;
        (*reals)[i] = real;
    }
    return true;
}

// to = QVariant(result), in place when to holds a value of that type already.
template <typename T>
Q_ALWAYS_INLINE void keepResult(QVariant &to, T result)
{
    static_assert(std::is_same_v<T, double> || std::is_same_v<T, bool>);
    // A constant: QMetaType::id() is a call even for a built-in type.
    constexpr int typeId = std::is_same_v<T, bool> ? QMetaType::Bool : QMetaType::Double;
    QVariant::Private &held = to.data_ptr();
    if (holdsPlainNumber(held) && held.typeInterface()->typeId.loadRelaxed() == typeId) {
        std::memcpy(held.data.data, &result, sizeof result);
        return;
    }
    to = QVariant(result);
}

// The word QVariant keeps after its data: its type with the shared and null marks.
Q_ALWAYS_INLINE quintptr typeWord(const QVariant::Private &value)
{
    static_assert(sizeof(QVariant::Private) == sizeof(value.data) + sizeof(quintptr));
    quintptr word;
    std::memcpy(&word, reinterpret_cast<const char *>(&value) + sizeof(value.data), sizeof word);
    return word;
}

// No value has it: a shared one always has a type.
constexpr quintptr kNoPlainWord = 1;

} // namespace

QVariant ProjectData::lookupValue(const QString &name) const { return expressionOperand(m_values.value(name)); }

QVariant ProjectData::calculate(const ExpressionProgram &program) const
{
    return program.evaluate(QVariant(), [this](const QString &name) { return lookupValue(name); });
}

QVariant ProjectData::calculate(const QString &expression) const
{
    auto found = m_calculateCache.constFind(expression);
    if (found == m_calculateCache.constEnd()) {
        if (m_calculateCache.size() >= kCalculateCacheSize)
            m_calculateCache.clear();
        found = m_calculateCache.insert(expression, ExpressionProgram(expression));
    }
    // A copy: the look-up never reaches calculate, but the program must outlive any cache change.
    const ExpressionProgram program = *found;
    return calculate(program);
}

// Inline into both passes: a pass per record recomputes the calculated points its changes reach.
Q_ALWAYS_INLINE void ProjectData::recomputeDerived(qsizetype position, Point &point, const QDateTime &now)
{
    const DerivedPoint &derived = m_derivedPoints.at(position);
    const QList<qsizetype> &slots = derived.referencePositions;
    DerivedMemo &memo = m_derivedMemos[size_t(position)];
    bool same = memo.valid;
    // The operands as reals too while each one is a real kept as one, so that the numeric
    // form needs no second look at them; any other operand leaves that to realOperands.
    bool allReals = derived.readsReals;
    for (qsizetype i = 0; i < slots.size(); ++i) {
        const qsizetype slot = slots.at(i);
        if (slot < 0) {
            allReals = false;
            continue;
        }
        const QVariant::Private &published = m_values.pairs.at(slot).second.data_ptr();
        QVariant::Private &kept = memo.operands[i].data_ptr();
        double real = 0.0;
        double keptReal = 0.0;
        if (inPlaceReal(published, &real) && std::isfinite(real) && inPlaceReal(kept, &keptReal)) {
            // What keepOperand does for a real kept as one.
            if (std::memcmp(&real, &keptReal, sizeof real) != 0) {
                same = false;
                kept.data = published.data;
            }
            memo.reals[i] = real;
            continue;
        }
        allReals = false;
        if (!keepOperand(m_values.pairs.at(slot).second, memo.operands[i]))
            same = false;
    }
    if (!same) {
        const ExpressionProgram &program = derived.condition.program;
        const QVarLengthArray<QVariant, 4> &operands = memo.operands;
        double number = 0.0;
        bool holds = false;
        // A comparison of reals gives its truth in the numeric form too.
        const bool reals = derived.readsReals && (allReals || realOperands(operands, &memo.reals));
        // A text gives a real or a truth value for given operands, never both, so the truth
        // form goes first for a point whose last result was one.
        const bool truthFirst = memo.result.data_ptr().packedType != 0
                                && memo.result.data_ptr().typeInterface()->typeId.loadRelaxed()
                                       == QMetaType::Bool;
        if (reals && truthFirst && program.evaluatePointTruth(memo.reals.constData(), &holds)) {
            keepResult(memo.result, holds);
        } else if (reals && program.evaluatePointNumbers(memo.reals.constData(), &number)) {
            keepResult(memo.result, number);
        } else if (reals && !truthFirst && program.evaluatePointTruth(memo.reals.constData(), &holds)) {
            keepResult(memo.result, holds);
        } else {
            memo.result = program.evaluate(QVariant(),
                                           [&operands](qsizetype reference) { return operands.at(reference); });
        }
        memo.valid = true;
    }
    // Read in place: nothing below evaluates or reconfigures, and the next point's pass
    // writes into its own memo.
    const QVariant &result = memo.result;
    // Told once for both targets: a calculation mostly gives a number or a truth value.
    const bool plain = holdsPlainNumber(result.data_ptr());
    // What publish does, by position; the name is not marked changed, since this pass reports it.
    assignReading(m_values.pairs[derived.valuePosition].second, result, plain);
    // The sample a calculation makes: its value (the last one kept when it has none), no
    // source, the pass's time, no problem; written field by field into the one held.
    DataPointSample &current = point.current;
    point.publishesHeld = false;
    const bool hasValue = hasType(result);
    if (hasValue)
        assignReading(current.value, result, plain);
    // Source and problem stay what the last calculation wrote until another publish.
    if (!point.publishesCalculation) {
        if (!holdsSameSource(current.source, calculatedSource()))
            assignSource(current.source, calculatedSource());
        assignText(current.problem, QString());
        point.publishesCalculation = true;
    }
    assignTime(current.time, now);
    current.quality = hasValue ? DataQuality::Valid : DataQuality::Invalid;
}

// Inline into every pass that reports the kept message again.
Q_ALWAYS_INLINE void ProjectData::copyIntoReport(const qsizetype *positions, qsizetype count)
{
    if (m_reportPlainWords.size() != size_t(count))
        m_reportPlainWords.assign(size_t(count), kNoPlainWord);
    quintptr *plainWords = m_reportPlainWords.data();
    for (qsizetype i = 0; i < count; ++i) {
        QVariant::Private &kept = m_report.pairs[i].second.data_ptr();
        const QVariant &given = m_values.pairs.at(positions[i]).second;
        // The word of a plain number both hold is the whole of their type: the bytes are the value.
        const quintptr word = typeWord(given.data_ptr());
        if (word == plainWords[i] && typeWord(kept) == word) {
            kept.data = given.data_ptr().data;
            continue;
        }
        assignReading(m_report.pairs[i].second, given);
        plainWords[i] = holdsPlainNumber(given.data_ptr()) ? word : kNoPlainWord;
    }
}

void ProjectData::evaluate()
{
    const bool full = m_fullEvaluation;
    m_fullEvaluation = false;
    if (!full && m_changedCount == 0)
        return;
    if (!full && (reportAgain() || recomputeAgain()))
        return;
    evaluatePass(full);
}

bool ProjectData::recomputeAgain()
{
    const size_t count = m_changedCount;
    if (!m_reportDirtyKnown || !m_alarms.isEmpty() || m_reporting || m_reportGeneration != m_generation
        || count != m_reportDirty.size())
        return false;
    const qsizetype *changed = m_changedPositions.data();
    if (!std::equal(changed, changed + count, m_reportDirty.cbegin()))
        return false;
    takeChangeMarks();
    if (!m_derivedPoints.isEmpty()) {
        // Asked for as the general pass asks, which finds the records anew after a detach.
        const QList<Point *> &records = derivedRecords();
        if (!m_reportRecomputed.empty()) {
            // One time for the whole pass, as in the general one.
            const QDateTime &now = utcNow();
            for (const qsizetype position : m_reportRecomputed)
                recomputeDerived(position, *records.at(position), now);
        }
    }
    copyIntoReport(m_reportPositions.constData(), m_reportPositions.size());
    reportKept();
    return true;
}

bool ProjectData::reportAgain()
{
    const size_t count = m_changedCount;
    if (!m_derivedPoints.isEmpty() || !m_alarms.isEmpty() || m_reporting || m_reportGeneration != m_generation
        || qsizetype(count) != m_reportPositions.size())
        return false;
    const qsizetype *changed = m_changedPositions.data();
    if (!std::equal(changed, changed + count, m_reportPositions.cbegin()))
        return false;
    takeChangeMarks();
    // The positions are still there: nothing marks a change before the copy.
    copyIntoReport(changed, qsizetype(count));
    reportKept();
    return true;
}

// Inline into both passes that report the kept message again.
Q_ALWAYS_INLINE void ProjectData::takeChangeMarks()
{
    const qsizetype *changed = m_changedPositions.data();
    for (size_t i = 0; i < m_changedCount; ++i)
        m_changedFlags[size_t(changed[i])] = false;
    // Taken before anything is heard: what a slot changes belongs to a pass of its own.
    m_changedCount = 0;
}

Q_ALWAYS_INLINE void ProjectData::reportKept()
{
    m_reporting = true;
    reportValues(m_report);
    m_reporting = false;
}

void ProjectData::evaluatePass(bool full)
{
    std::vector<qsizetype> dirty;
    dirty.swap(m_changedPositions);
    // Shortened in place: the positions are plain numbers.
    dirty.resize(std::exchange(m_changedCount, 0));
    for (const qsizetype position : std::as_const(dirty))
        m_changedFlags[size_t(position)] = false;
    // The list goes back for the next pass unless a nested pass has started another, so that a
    // pass per record does not allocate it anew.
    const auto keepList = qScopeGuard([&] {
        if (m_changedPositions.empty())
            m_changedPositions.swap(dirty);
    });
    if (!full && dirty.empty())
        return;
    const bool outermost = !m_reporting;
    // A pass of the very changes the kept report was made from reaches the same calculated points
    // and so reports the same names, which need neither listing nor comparing again.
    const bool sameReport = !full && outermost && m_reportDirtyKnown && m_reportGeneration == m_generation
                            && dirty == m_reportDirty;
    const size_t changedCount = dirty.size();

    // Which calculated points to recompute: all in a full pass, else those a dirty name reaches.
    // Readers always come later in the list, so marking them while walking forward suffices.
    const qsizetype count = m_derivedPoints.size();
    QVarLengthArray<qsizetype, 64> recomputed;
    // Most projects calculate nothing, and then a pass only reports what changed.
    if (count > 0) {
        // Every entry is false between passes: the walk below clears each one it passes.
        std::vector<char> &pending = m_derivedPending;
        if (!full) {
            for (const qsizetype position : std::as_const(dirty)) {
                if (position < m_affected.size()) {
                    for (const qsizetype reader : m_affected.at(position))
                        pending[reader] = true;
                }
            }
        }
        // One time for the whole pass: every point it computes was computed at this moment. Read
        // where utcNow keeps it, which nothing in the pass calls again.
        const QDateTime *now = nullptr;
        const QList<Point *> &records = derivedRecords();
        for (qsizetype position = 0; position < count; ++position) {
            const bool due = full || pending[size_t(position)];
            pending[size_t(position)] = false;
            if (!due)
                continue;
            if (!now)
                now = &utcNow();
            recomputeDerived(position, *records.at(position), *now);
            // Later points that read this one are recomputed in this pass and its value is reported.
            recomputed.append(position);
            for (const qsizetype reader : m_derivedPoints.at(position).readers)
                pending[size_t(reader)] = true;
        }
    }

    // The changed names with their published values: what changed before the pass, then the
    // calculated points in the order they were computed, each once where it first appears.
    QVarLengthArray<qsizetype, 32> merged;
    if (!recomputed.isEmpty() && !sameReport) {
        merged.append(dirty.data(), qsizetype(dirty.size()));
        // The change flags serve as the marks of the listed names: nothing in the pass so far has
        // marked a change, so every flag is clear, and each one set here is cleared again.
        if (m_changedFlags.size() < size_t(m_values.size()))
            m_changedFlags.resize(size_t(m_values.size()));
        for (const qsizetype position : std::as_const(dirty))
            m_changedFlags[size_t(position)] = true;
        for (const qsizetype position : recomputed) {
            const qsizetype at = m_derivedPoints.at(position).valuePosition;
            if (!m_changedFlags[size_t(at)]) {
                m_changedFlags[size_t(at)] = true;
                merged.append(at);
            }
        }
        for (const qsizetype position : merged)
            m_changedFlags[size_t(position)] = false;
    }
    // Without calculated points the changed positions are the report's, in their order (nothing
    // is added to them below then).
    const qsizetype *reported = sameReport            ? m_reportPositions.constData()
                                : recomputed.isEmpty() ? dirty.data()
                                                       : merged.constData();
    const qsizetype reportedCount = sameReport            ? m_reportPositions.size()
                                    : recomputed.isEmpty() ? qsizetype(dirty.size())
                                                           : merged.size();
    const bool sameNames = sameReport
                           || (outermost && m_reportGeneration == m_generation
                               && std::equal(reported, reported + reportedCount, m_reportPositions.cbegin(),
                                             m_reportPositions.cend()));
    if (sameNames)
        copyIntoReport(reported, reportedCount);
    // Alarm conditions may read calculated points: they see them among the changed names.
    if (!m_alarmConditions.isEmpty()) {
        for (const qsizetype position : recomputed)
            dirty.push_back(m_derivedPoints.at(position).valuePosition);
    }
    const quint64 generation = m_generation;
    if (sameNames || outermost) {
        if (!sameNames) {
            m_report = reportOf(reported, reportedCount);
            m_reportPlainWords.assign(size_t(reportedCount), kNoPlainWord);
            m_reportPositions = QList<qsizetype>(reported, reported + reportedCount);
            m_reportGeneration = m_generation;
            // A full pass reaches every calculated point, which the same changes need not.
            m_reportDirty.assign(dirty.cbegin(), dirty.cbegin() + qsizetype(changedCount));
            m_reportRecomputed.assign(recomputed.cbegin(), recomputed.cend());
            m_reportDirtyKnown = !full;
        }
        reportKept();
    } else {
        // Made only when needed: even an empty message costs a pass a fair part of its work.
        reportValues(reportOf(reported, reportedCount));
    }
    // A slot that configured a new project ends this pass: its names belong to the old one.
    if (generation == m_generation && !m_alarms.isEmpty())
        evaluateAlarms(full, dirty);
}

bool ProjectData::setParameter(const QString &name, const QString &text, ParameterErrors errors,
                               const std::optional<LineInputRules> &rules)
{
    const auto found = m_points.constFind(name);
    if (found == m_points.constEnd() || !isParameter(*found))
        return false;
    const bool report = errors == ParameterErrors::Report;
    const bool integerMode = rules && rules->type == 1;
    const QMetaType::Type type = QMetaType::Type(found->initialValue.typeId());

    QVariant converted;
    if (type == QMetaType::Bool) {
        if (const std::optional<bool> truth = bindingBoolean(QVariant(text)))
            converted = *truth;
    } else if (type == QMetaType::QString) {
        converted = text;
    } else if (!integerMode) {
        if (const std::optional<double> number = bindingFloat(QVariant(text)))
            converted = *number;
    } else {
        const QString trimmed = text.trimmed();
        bool ok = false;
        const qint64 integer = trimmed.toLongLong(&ok, 10);
        if (ok) {
            converted = QVariant::fromValue<qint64>(integer);
        } else if (!trimmed.startsWith(u'-')) {
            const quint64 unsignedInteger = trimmed.toULongLong(&ok, 10);
            if (ok)
                converted = QVariant::fromValue<quint64>(unsignedInteger);
        }
    }
    if (!converted.isValid()) {
        if (report) {
            setProblem(name, DataQuality::Invalid, translated("工程参数的值与类型不匹配"));
            evaluate();
        }
        return false;
    }

    if (rules) {
        const LineInputValue checked = rules->check(dataPointCommandText(converted));
        if (!checked.value || !checked.message.isEmpty()) {
            if (report)
                invalidateParameter(name, translated("工程参数转换后的值超出输入范围或类型"));
            return false;
        }
    }

    const DataPointSample &current = m_points.constFind(name)->current;
    if (current.quality == DataQuality::Valid) {
        const bool same = integerMode ? current.value.metaType() == converted.metaType() && current.value == converted
                                      : current.value == converted;
        if (same)
            return true;
    }
    publish(name, writablePoints()[name], ownSample(converted, DataQuality::Valid));
    evaluate();
    return true;
}

void ProjectData::invalidateParameter(const QString &name, const QString &problem)
{
    const auto found = m_points.constFind(name);
    if (found == m_points.constEnd() || !isParameter(*found))
        return;
    if (found->current.quality == DataQuality::Invalid && found->current.problem == problem)
        return;
    setProblem(name, DataQuality::Invalid, problem);
    evaluate();
}

DataPointSample ProjectData::parameterSample(const QString &name) const
{
    const auto found = m_points.constFind(name);
    return found == m_points.constEnd() || !isParameter(*found) ? DataPointSample() : found->current;
}

void ProjectData::configureAlarms(const QJsonObject &logic)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QJsonArray alarmList = logic.value(QLatin1String("alarms")).toArray();
    for (const QJsonValue &element : alarmList) {
        const QJsonObject object = element.toObject();
        AlarmState alarm;
        alarm.id = object.value(QLatin1String("id")).toString();
        alarm.text = object.value(QLatin1String("text")).toString();
        if (alarm.text.isEmpty())
            alarm.text = alarm.id;
        alarm.level = object.value(QLatin1String("level")).toInt(kDefaultAlarmLevel);
        alarm.ackRequired = object.value(QLatin1String("ackRequired")).toBool(true);
        alarm.invalidSince = now;
        const qsizetype position = m_alarms.size();
        m_alarms.append(alarm);
        m_alarmEntries.append(alarmEntryShape(alarm));
        const Condition &alarmCondition =
            m_alarmConditions.emplace_back(condition(object.value(QLatin1String("condition")).toString()));
        QList<qsizetype> &positions = m_alarmReferencePositions.emplace_back();
        for (const QString &reference : alarmCondition.program.references())
            positions.append(m_values.index.value(reference));
        for (const QString &reference : alarmCondition.references) {
            const qsizetype at = m_values.index.value(reference);
            if (at < 0)
                continue;
            if (m_alarmsReading.size() < m_values.size())
                m_alarmsReading.resize(m_values.size());
            m_alarmsReading[at].append(position);
        }
    }
    if (m_historyPath.isEmpty())
        return;
    AlarmHistoryWriter *writer = historyWriter();
    if (!writer)
        return;
    // Unique, so that configuring again never doubles the deliveries.
    connect(writer, &AlarmHistoryWriter::ready, this, &ProjectData::updateHistory, Qt::UniqueConnection);
    connect(writer, &AlarmHistoryWriter::failed, this, &ProjectData::reportHistoryError, Qt::UniqueConnection);
    QMetaObject::invokeMethod(writer, [writer, path = m_historyPath] { writer->load(path); }, Qt::QueuedConnection);
}

namespace {

// The events as JSON values, made once: a value made from a text allocates storage of its own,
// which an entry's slot then copies.
struct AlarmEventValues {
    QJsonValue raised{QString(AlarmEvent::Raised)};
    QJsonValue cleared{QString(AlarmEvent::Cleared)};
    QJsonValue acknowledged{QString(AlarmEvent::Acknowledged)};
    QJsonValue silenced{QString(AlarmEvent::Silenced)};
};

const AlarmEventValues &alarmEventValues()
{
    static const AlarmEventValues values;
    return values;
}

// Where the keys an entry gets at recording stand among an entry shape's keys, the same for every
// shape: filled by position, no key is searched for.
struct AlarmEntrySlots {
    qsizetype entryId = 0;
    qsizetype time = 0;
    qsizetype event = 0;
};

} // namespace

void ProjectData::evaluateAlarms(bool full, const std::vector<qsizetype> &dirty)
{
    if (m_alarms.isEmpty())
        return;
    const QDateTime now = utcNow();
    const quint64 generation = m_generation;
    bool changed = false;
    // Which alarms to evaluate: all in a full pass, else those reading a dirty name.
    const qsizetype count = m_alarms.size();
    QVarLengthArray<bool, 256> pending(count);
    std::fill(pending.begin(), pending.end(), full);
    if (!full) {
        for (const qsizetype position : dirty) {
            if (position >= m_alarmsReading.size())
                continue;
            for (const qsizetype reader : m_alarmsReading.at(position))
                pending[reader] = true;
        }
    }
    QVarLengthArray<double, 4> reals;
    for (qsizetype position = 0; position < count && position < m_alarms.size(); ++position) {
        if (!pending[position])
            continue;
        const QList<qsizetype> &slots = m_alarmReferencePositions.at(position);
        const ExpressionProgram &program = m_alarmConditions.at(position).program;
        // A condition on reals ("T['temp'] > 25") has its truth, or its number, in the numeric
        // form: what bindingBoolean makes of the QVariant the full evaluation would give.
        std::optional<bool> value;
        bool holds = false;
        double number = 0.0;
        const bool onReals = publishedReals(m_values, slots, &reals);
        if (onReals && program.evaluatePointTruth(reals.constData(), &holds)) {
            value = holds;
        } else if (onReals && program.evaluatePointNumbers(reals.constData(), &number)) {
            if (std::isfinite(number))
                value = number != 0.0;
        } else {
            value = bindingBoolean(program.evaluate(QVariant(), [this, &slots](qsizetype reference) {
                const qsizetype slot = slots.at(reference);
                return slot < 0 ? QVariant() : expressionOperand(m_values.pairs.at(slot).second);
            }));
        }
        AlarmState &alarm = m_alarms[position];
        const bool wasValid = alarm.conditionValid;
        alarm.conditionValid = value.has_value();
        if (!value) {
            if (full || wasValid || alarm.invalidSince.isNull()) {
                alarm.invalidSince = now;
                changed = true;
            }
            continue;
        }
        alarm.invalidSince = QDateTime();
        if (*value == alarm.active) {
            changed = changed || !wasValid;
            continue;
        }
        changed = true;
        if (*value) {
            alarm.active = true;
            alarm.silenced = false;
            alarm.acknowledged = !alarm.ackRequired;
            alarm.raisedAt = now;
            alarm.clearedAt = QDateTime();
            record(position, alarmEventValues().raised, now);
            // A slot may flush or configure, which must find the writer holding every entry so far.
            static const QMetaMethod raisedSignal = QMetaMethod::fromSignal(&ProjectData::alarmRaised);
            if (isSignalConnected(raisedSignal))
                postRecorded();
            // A copy: a slot may acknowledge, silence or even configure another project.
            const AlarmState raised = alarm;
            Q_EMIT alarmRaised(raised);
            if (generation != m_generation)
                return;
        } else {
            alarm.active = false;
            alarm.clearedAt = now;
            record(position, alarmEventValues().cleared, now);
        }
    }
    postRecorded();
    if (changed)
        Q_EMIT alarmsChanged();
}

void ProjectData::acknowledge(const QString &id)
{
    bool changed = false;
    for (qsizetype position = 0; position < m_alarms.size(); ++position) {
        AlarmState &alarm = m_alarms[position];
        if ((!id.isEmpty() && alarm.id != id) || alarm.acknowledged)
            continue;
        alarm.acknowledged = true;
        record(position, alarmEventValues().acknowledged, QDateTime::currentDateTimeUtc());
        changed = true;
    }
    postRecorded();
    if (changed)
        Q_EMIT alarmsChanged();
}

void ProjectData::silence()
{
    bool changed = false;
    for (qsizetype position = 0; position < m_alarms.size(); ++position) {
        AlarmState &alarm = m_alarms[position];
        if ((!alarm.active && alarm.acknowledged) || alarm.silenced)
            continue;
        alarm.silenced = true;
        record(position, alarmEventValues().silenced, QDateTime::currentDateTimeUtc());
        changed = true;
    }
    postRecorded();
    if (changed)
        Q_EMIT alarmsChanged();
}

namespace {

void alarmAppendLimited(QJsonArray &entries, const QJsonObject &entry)
{
    entries.append(entry);
    if (entries.size() > kAlarmHistoryLimit)
        entries.removeFirst();
}

} // namespace

// An entry of the alarm with its own keys filled and the others null: copying it and filling the
// rest costs a recorded event far less than inserting every key anew.
QJsonObject ProjectData::alarmEntryShape(const AlarmState &alarm)
{
    return QJsonObject{{AlarmHistoryKey::EntryId, QJsonValue()}, {AlarmHistoryKey::Time, QJsonValue()},
                       {AlarmHistoryKey::Id, alarm.id},          {AlarmHistoryKey::Text, alarm.text},
                       {AlarmHistoryKey::Level, alarm.level},    {AlarmHistoryKey::Event, QJsonValue()}};
}

void ProjectData::record(qsizetype position, const QJsonValue &event, const QDateTime &time)
{
    // The alarms of one pass share its time: its text is made once for all of them.
    if (!time.isValid() || !m_recordTimeMade || time.toMSecsSinceEpoch() != m_recordTimeMs) {
        m_recordTimeText = time.toUTC().toString(Qt::ISODateWithMs);
        m_recordTimeValue = m_recordTimeText;
        m_recordTimeMade = time.isValid();
        m_recordTimeMs = m_recordTimeMade ? time.toMSecsSinceEpoch() : 0;
    }
    static const AlarmEntrySlots slots = [] {
        const QJsonObject shape = alarmEntryShape(AlarmState());
        const auto at = [&shape](const QString &key) { return shape.constFind(key) - shape.constBegin(); };
        return AlarmEntrySlots{at(AlarmHistoryKey::EntryId), at(AlarmHistoryKey::Time), at(AlarmHistoryKey::Event)};
    }();
    QJsonObject entry = m_alarmEntries.at(position);
    const QJsonObject::iterator first = entry.begin();
    (first + slots.entryId).value() = QUuid::createUuid().toString(QUuid::WithoutBraces);
    (first + slots.time).value() = m_recordTimeValue;
    (first + slots.event).value() = event;
    alarmAppendLimited(m_history, entry);
    if (m_historyPath.isEmpty())
        return;
    alarmAppendLimited(m_recordedEntries, entry);
    m_unpostedEntries.append(entry);
}

void ProjectData::postRecorded()
{
    if (m_unpostedEntries.isEmpty())
        return;
    QList<QJsonObject> entries;
    entries.swap(m_unpostedEntries);
    if (AlarmHistoryWriter *writer = historyWriter()) {
        QMetaObject::invokeMethod(
            writer,
            [writer, path = m_historyPath, entries = std::move(entries)] {
                for (const QJsonObject &entry : entries)
                    writer->append(path, entry);
            },
            Qt::QueuedConnection);
    }
}

void ProjectData::updateHistory(const QString &path, const QJsonArray &history)
{
    if (path != m_historyPath)
        return;
    const QJsonArray merged = mergeHistory(history, m_recordedEntries);
    if (merged == m_history)
        return;
    m_history = merged;
    Q_EMIT historyChanged();
}

void ProjectData::reportHistoryError(const QString &path, const QString &message)
{
    if (path == m_historyPath)
        Q_EMIT storageError(message);
}

bool ProjectData::audible() const
{
    return std::any_of(m_alarms.cbegin(), m_alarms.cend(), [](const AlarmState &alarm) {
        return alarm.active && !alarm.silenced && (!alarm.ackRequired || !alarm.acknowledged);
    });
}

void ProjectData::flushHistory()
{
    if (m_historyPath.isEmpty())
        return;
    if (AlarmHistoryWriter *writer = historyWriter())
        QMetaObject::invokeMethod(writer, [writer] { writer->flush(0); }, Qt::QueuedConnection);
}

} // namespace tmsl
