#pragma once

#include "core/expression/expression_program.h"
#include "core/protocol/data_source.h"
#include "core/protocol/message.h"
#include "core/text/line_input.h"
#include "runtime/same_bits.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QVarLengthArray>

#include <atomic>
#include <functional>
#include <optional>
#include <vector>

class QTimer;

namespace tmsl {

// The quality of a published sample; stored and passed on as a 32-bit integer.
enum class DataQuality : qint32 {
    Waiting = 0,
    Valid = 1,
    Old = 2,
    Invalid = 3,
    ConversionFailed = 4,
    SourceNotUnique = 5,
    SourceMisconfigured = 6,
};

// The translated display text of a quality; empty for a value outside the enumeration.
QString dataQualityText(DataQuality quality);

// One sample of a point. The blank sample (default-constructed) has no value, a source naming
// nothing (encoding "utf-8"), no time, quality Waiting and no problem.
struct DataPointSample {
    QVariant value;
    DataSource source;
    QDateTime time; // UTC; null when not given
    DataQuality quality = DataQuality::Waiting;
    QString problem; // why the quality is not Valid; empty otherwise
};

// Milliseconds of a monotonic clock that never goes back and ignores system clock changes.
qint64 steadyClockMs();

// A new source stamp, never 0 and never given out before in the process. A caller that hands
// several consumers one source stamps it, and gives one stamp only to sources that are one
// source in the very texts they share (the same stream, flags and text blocks or places): a
// consumer that found its held source to be a source of a stamp then knows it for the next one
// of the same stamp without comparing their texts.
quint64 nextSourceStamp();

// The state of one consumer (a device point, a widget binding, a chart curve) that should take its
// data from exactly one source stream. It holds the first stream's samples, counts other streams
// as competitors while that stream is open, and waits for the held source to return once it
// closes. A source's identity is its device identity, or its endpoint when it has none.
//
// Ages are measured on a monotonic clock (milliseconds, as steadyClockMs gives them), so setting
// the system clock neither freezes nor ages a reading; the sample's time stays for display.
struct RoutedSample {
    std::optional<DataPointSample> held;
    QHash<quint64, DataSource> competitors; // by stream id
    quint64 reopenAfter = 0; // after a close only a newer stream may return from another endpoint
    bool streamOpen = false;
    qint64 heldSince = 0; // monotonic receipt of the held sample
    // The source stamp (see nextSourceStamp) of a source the held source was found to be, in the
    // very texts it shares; 0 for none. Cleared whenever the held source may change.
    quint64 heldSourceStamp = 0;

    // Feeds one sample received at receivedAt (monotonic ms). The first matching rule wins: hold
    // the first sample; another link or identity is a competitor; the held stream replaces; another
    // endpoint that is not newer than reopenAfter, or whose source is already a competitor, is a
    // competitor; while the held stream is open every other stream is a competitor; otherwise the
    // returning source takes over. Replacing never clears competitors.
    void update(DataPointSample sample, qint64 receivedAt = steadyClockMs());
    // The same for a sample given by its parts, which replaces the held one in place.
    void update(const QVariant &value, const DataSource &source, const QDateTime &time, DataQuality quality,
                const QString &problem, qint64 receivedAt);
    // That update when the source is the held stream's in the very texts it shares, which always
    // replaces itself; false, changing nothing, for any other source or before a held sample.
    // Inline where project_data_assign.h is included.
    bool takeHeldStream(const QVariant &value, const DataSource &source, const QDateTime &time, DataQuality quality,
                        const QString &problem, qint64 receivedAt);
    // The same for a source given with its stamp (0: none), which a held source found to be a
    // source of that stamp is without comparing its texts again. Inline as the form above.
    bool takeHeldStream(const QVariant &value, const DataSource &source, quint64 sourceStamp, const QDateTime &time,
                        DataQuality quality, const QString &problem, qint64 receivedAt);
    // Whether a held sample's source is the given one in the very texts it shares, told by the
    // stamp when the held source was found to be a source of it, and stamped when found so now.
    // Only with a held sample. Inline as takeHeldStream.
    bool holdsSourceOf(const DataSource &source, quint64 sourceStamp);

    // The effective sample: blank before the first update; SourceNotUnique (no value, no time)
    // while the held stream is open and competitors deliver; the held sample; or Old (no value,
    // no time) while waiting for the held source to return.
    DataPointSample sample() const;
    // The held sample when it is the effective one as it stands (its stream open, no competitors),
    // so that a caller can read it without a copy; null otherwise.
    const DataPointSample *heldAsIs() const
    {
        return held && streamOpen && competitors.isEmpty() ? &*held : nullptr;
    }

    // A stream has closed; true when the state changed. Closing the held stream of a source with
    // both a device identity and an endpoint arms reopenAfter from the process-wide stream counter.
    bool close(quint64 stream);
    // Marks the held sample Old when it came from that still-open stream; true when it changed.
    bool markOld(quint64 stream);
    // Marks the held sample Old when its stream is open, it is Valid and it was received at least
    // maximumAgeMs before now (both monotonic ms); true when it changed.
    bool expire(qint64 now, int maximumAgeMs);

private:
    // Whether a sample from that source replaces the held one (else the source is a competitor).
    bool takes(const DataSource &source) const;
};

// The state of one alarm, kept by ProjectData.
struct AlarmState {
    QString id;
    QString text;
    qint32 level = 2;
    bool active = false;
    bool conditionValid = false;
    bool acknowledged = true;
    bool silenced = false;
    bool ackRequired = true;
    QDateTime raisedAt;
    QDateTime clearedAt;
    QDateTime invalidSince;
};

// The live data of a running project: its data points with their samples and qualities, operator
// parameters, calculated points and alarms. Configured from the project's logic object; GUI thread
// only. Nothing here throws: problems become qualities and problem texts on the points.
//
// valuesChanged is emitted synchronously from evaluate. A slot may call back into this object
// (set a parameter, which evaluates again); the outer pass then finishes with what it had taken.
class ProjectData : public QObject {
    Q_OBJECT
public:
    struct Point {
        DataPointSample current; // the published sample
        RoutedSample routed;     // the source-following state of a device point
        QVariant initialValue;   // valid exactly for a parameter
        qint32 staleAfterMs = 0; // above 0: valid device samples turn Old after this age
        qsizetype valuePosition = -1; // in values(), found once instead of by name per sample
        // The published sample was last written from the routed held one, so its source holds the
        // held source's very texts and fields.
        bool publishesHeld = false;
        // The published sample was last written by a calculation, so its source is a calculated
        // point's and its problem is empty.
        bool publishesCalculation = false;
    };

    // A point found once by its name, for a caller that reaches the same point with every record.
    // The calls taking one reach the point without a look-up while the table's entries stay where
    // they were, and look the name up again after a configure or after a copy of points() held
    // elsewhere made the next write move the entries. Every handle is found anew for another
    // ProjectData; a default one has found nothing yet.
    class PointHandle {
    private:
        friend class ProjectData;
        Point *m_point = nullptr;
        quint64 m_generation = 0;
    };

    // While one lives, the samples setSample takes without a time share one reading of the clocks
    // (the time of the record that carries them) instead of reading them for every point.
    class SampleBatch {
    public:
        explicit SampleBatch(ProjectData *data);
        // The batch of a unit read at steadyReceivedAt on the steady clock: its samples take that
        // reading while the data's clock is the steady one, instead of reading it again.
        SampleBatch(ProjectData *data, qint64 steadyReceivedAt);
        ~SampleBatch();
        SampleBatch(const SampleBatch &) = delete;
        SampleBatch &operator=(const SampleBatch &) = delete;

    private:
        friend class ProjectData;
        struct Clocks {
            QDateTime time; // null until the first sample of the batch
            qint64 receivedAt = 0;
            bool timed = false; // time and receivedAt were read
            bool steadyGiven = false; // steadyReceivedAt was given
            qint64 steadyReceivedAt = 0;
        };
        ProjectData *m_data;
        Clocks *m_outer;
        Clocks m_clocks;
    };

    // An expression with the point names it reads, prepared once.
    struct Condition {
        QString expression;
        QSet<QString> references;
        ExpressionProgram program;
    };

    struct DerivedPoint {
        QString name;
        Condition condition;
        // Resolved at configure, so a pass hashes no names: the position in values() of the
        // point and of each name its program reads (-1: not a point), and the positions in
        // derivedPoints() of the calculated points that read this one.
        qsizetype valuePosition = -1;
        QList<qsizetype> referencePositions;
        QList<qsizetype> readers;
        // The program has a numeric form over reals read from points, for a number or a truth.
        bool readsReals = false;
    };

    // How setParameter treats a refused text.
    enum class ParameterErrors { Ignore, Report };

    // Creates everything empty; the expiry timer (100 ms) is created but not started.
    explicit ProjectData(QObject *parent = nullptr);
    // Destroys the state only: nothing is flushed or saved.
    ~ProjectData() override;

    // Rebuilds every point, calculated point and alarm from the logic object ("points", "alarms"),
    // dropping everything of the previous project. Parameters start Valid with their initial value,
    // other points Waiting. Does not evaluate; the next evaluate recomputes everything.
    void configure(const QJsonObject &logic, const QString &historyPath);

    // A device reading for a point; ignored for names that are not points and for parameters. A
    // null time stands for now. Callers evaluate once after a batch.
    void setSample(const QString &name, const QVariant &value, const DataSource &source, DataQuality quality,
                   const QDateTime &time = {}, const QString &problem = {});
    // The same for the point the handle finds for name; the handle must always be given the same name.
    void setSample(PointHandle &handle, const QString &name, const QVariant &value, const DataSource &source,
                   DataQuality quality, const QDateTime &time = {}, const QString &problem = {});
    // The same for a source given with its stamp (see nextSourceStamp; 0: none). Inline: a
    // stream's next valid reading of a number or a text is taken where it is called.
    void setSample(PointHandle &handle, const QString &name, const QVariant &value, const DataSource &source,
                   quint64 sourceStamp, DataQuality quality, const QDateTime &time, const QString &problem);
    // Republishes a point with a new quality and problem, keeping its value and time. Callers
    // evaluate once after a batch.
    void setProblem(const QString &name, DataQuality quality, const QString &problem);
    // A failed read of that stream: the point turns Old when it holds a sample of it.
    void markOld(const QString &name, quint64 stream);
    // A stream has closed; every point that followed it waits or loses a competitor. Evaluates.
    void invalidateStream(quint64 stream);
    // Forgets every source and turns every point Waiting, except parameters and points whose source
    // is misconfigured; last values stay in the points but no longer in values(). Evaluates.
    void clearValues();

    // A copy of the point's published sample; the blank sample for a name that is not a point.
    DataPointSample sample(const QString &name) const;
    // The point's published sample in place; null for a name that is not a point. It changes with
    // the next sample or configuration: copy what is kept beyond that.
    const DataPointSample *publishedSample(const QString &name) const;
    // The same through a handle that is always given the same name.
    const DataPointSample *publishedSample(PointHandle &handle, const QString &name) const;

    // The value of an expression against the published values (T["name"] reads Valid points only;
    // text that holds a number reads as that number); an invalid QVariant on any error.
    QVariant calculate(const QString &expression) const;
    static Condition condition(const QString &expression);

    // Recomputes the calculated points that read something changed since the last pass (all of
    // them after configure), in dependency order, then emits valuesChanged once with every changed
    // name. Does nothing when nothing changed.
    void evaluate();

    // Sets a parameter from operator text converted to the parameter's type (integer rules make a
    // numeric parameter take whole numbers only; with rules, the value must pass them unchanged).
    // True when the parameter now holds the value; false for a name that is not a parameter and for
    // a refused text, which with ParameterErrors::Report also marks the parameter Invalid.
    bool setParameter(const QString &name, const QString &text, ParameterErrors errors = ParameterErrors::Ignore,
                      const std::optional<LineInputRules> &rules = std::nullopt);
    // Marks a parameter Invalid with the problem (an input check failed elsewhere). Evaluates.
    void invalidateParameter(const QString &name, const QString &problem);
    // A copy of the parameter's published sample; the blank sample for a name that is not one.
    DataPointSample parameterSample(const QString &name) const;

    // Point name to published value: the value of Valid points, null for every other point.
    const Message &values() const { return m_values; }
    const QHash<QString, Point> &points() const { return m_points; }
    const QList<DerivedPoint> &derivedPoints() const { return m_derivedPoints; }
    const QList<AlarmState> &alarms() const { return m_alarms; }
    const QJsonArray &history() const { return m_history; }
    // Whether the alarm sound should play now: an active, unsilenced alarm that either needs no
    // acknowledgement or is not acknowledged yet.
    bool audible() const;
    // Asks the history writer to save what is queued; nothing without a history path.
    void flushHistory();

    // Acknowledges the alarm with exactly that id (every alarm for an empty id), cleared ones too,
    // recording "acknowledged" for each; emits alarmsChanged when one changed.
    void acknowledge(const QString &id = {});
    // Silences every alarm that is active or unacknowledged and not yet silenced, recording
    // "silenced" for each; emits alarmsChanged when one changed.
    void silence();

    // Replaces the monotonic clock (steadyClockMs by default), so replays and tests can age
    // samples without waiting. The clock must never go back.
    void setMonotonicClock(std::function<qint64()> clock);
    // The owner's listener of the changed values, called with each report just before
    // valuesChanged is emitted, as a connection made before every other one would be: a pass per
    // record would pay a connection's work for it. An empty function removes it.
    void setValuesListener(std::function<void(const Message &)> listener);

public Q_SLOTS:
    // The writer's history of a file: shown merged with what this run recorded, when it is the
    // current file. historyChanged only when the shown history changes.
    void updateHistory(const QString &path, const QJsonArray &history);
    // The writer's error for a file, passed on as storageError when it is the current file.
    void reportHistoryError(const QString &path, const QString &message);

protected:
    // Notes the first connection to valuesChanged: until one is made, a pass emits nothing.
    void connectNotify(const QMetaMethod &signal) override;

Q_SIGNALS:
    void valuesChanged(const tmsl::Message &values);
    void alarmsChanged();
    void historyChanged();
    void alarmRaised(const tmsl::AlarmState &alarm);
    void storageError(const QString &message);

private:
    // The inline part of setSample: a valid number or text without a time, inside a SampleBatch,
    // from a source of the stamp the held source was found to be, for a point that publishes its
    // held valid sample of that value's type with the same problem. Such a reading only replaces
    // the value and the time where they stand, which is what the general way ends in; false,
    // changing nothing, for any other reading.
    bool takeNextReading(PointHandle &handle, const QVariant &value, quint64 sourceStamp, DataQuality quality,
                        const QDateTime &time, const QString &problem);
    // takeNextReading's end for a text, shared into the held, published and current values as the
    // general way's assignments share it. Apart, so that the inline part stays small.
    void takeNextText(Point &point, const QVariant::Private &given);
    // The time of the live batch into the held and current samples, and the point marked changed.
    void stampNextReading(Point &point);
    // setSample for every other reading.
    void setSampleApart(PointHandle &handle, const QString &name, const QVariant &value, const DataSource &source,
                        quint64 sourceStamp, DataQuality quality, const QDateTime &time, const QString &problem);
    // Reads the clocks of the live batch for its first sample.
    void readBatchClocks();
    void publish(const QString &name, Point &point, const DataPointSample &sample);
    // The table for a write: one shared with a copy held elsewhere is about to move its entries.
    QHash<QString, Point> &writablePoints();
    void takeSample(Point &point, const QString &name, const QVariant &value, const DataSource &source,
                    quint64 sourceStamp, DataQuality quality, const QDateTime &time, const QString &problem);
    // Feeds the routed state of a device point and publishes its effective sample.
    void takeRouted(Point &point, const QString &name, const QVariant &value, const DataSource &source,
                    quint64 sourceStamp, const QDateTime &time, DataQuality quality, const QString &problem,
                    qint64 receivedAt);
    // The routed update and publishing of takeRouted, for a reading its fast path does not take.
    void updateRouted(Point &point, const QString &name, const QVariant &value, const DataSource &source,
                      const QDateTime &time, DataQuality quality, const QString &problem, qint64 receivedAt);
    // Publishes the effective sample of the point's routed state.
    void publishRouted(const QString &name, Point &point);
    void expireSamples();
    QVariant calculate(const ExpressionProgram &program) const;
    QVariant lookupValue(const QString &name) const;
    void resolveDerivedPoints();
    const QList<Point *> &derivedRecords();
    void findDerivedRecords();
    void configureAlarms(const QJsonObject &logic);
    void markChanged(qsizetype position);
    void growChangedList();
    void evaluateAlarms(bool full, const std::vector<qsizetype> &dirty);
    // Adds one history entry of the alarm at position in m_alarms, shown at once and queued for the
    // writer; emits nothing.
    // event is one of AlarmEvent's words as a JSON value, made once (see alarmEventValues).
    void record(qsizetype position, const QJsonValue &event, const QDateTime &time);
    // Posts the queued entries to the writer in one call, before anything is emitted.
    void postRecorded();
    static QJsonObject alarmEntryShape(const AlarmState &alarm);

    QList<DerivedPoint> m_derivedPoints;
    // By position in values(), the positions in m_derivedPoints of the calculated points that read
    // that point, or are it, so a pass visits only what a change reaches instead of testing every
    // calculated point, and hashes no name to find them.
    QList<QList<qsizetype>> m_affected;
    // The point record of each calculated point, by position, found without hashing its name. A
    // copy of points() taken by a caller makes the next write detach, which moves every record;
    // the pass then looks them up again (see derivedRecords).
    QList<Point *> m_derivedRecords;
    // By position in m_derivedPoints, the operands of the last evaluation and its result: a
    // calculation reads nothing but its operands, so a pass that finds them the same, bit for
    // bit, takes the result without evaluating again.
    struct DerivedMemo {
        QVarLengthArray<QVariant, 4> operands;
        QVarLengthArray<double, 4> reals; // the operands as the numeric form takes them
        QVariant result;
        bool valid = false;
    };
    std::vector<DerivedMemo> m_derivedMemos;
    // By position in m_derivedPoints, whether a pass is due to recompute it; all clear between
    // passes, kept so that a pass per record does not make and fill a list.
    std::vector<char> m_derivedPending;
    QList<Condition> m_alarmConditions;
    // Resolved at configure like the calculated points, so that a pass hashes no names: for each
    // alarm the position in values() of each name its program reads (-1: not a point), and by
    // position in values() the alarms that read that point (names that are no points never change).
    QList<QList<qsizetype>> m_alarmReferencePositions;
    QList<QList<qsizetype>> m_alarmsReading;
    Message m_values;
    // The positions in m_values changed since the last pass, in the order of their first change
    // (the first m_changedCount entries), and a flag per position that keeps each once: a pass
    // runs for every received record, and a set of names would hash, allocate and free for each
    // of them. The list is kept at least as long as its count, so that marking a position is a
    // store instead of a call of the vector's growth.
    std::vector<qsizetype> m_changedPositions;
    size_t m_changedCount = 0;
    std::vector<char> m_changedFlags;
    // The message of the last outermost pass, kept with the positions in m_values it reports: a
    // pass of the same names (a stream's records change the same points) takes their values in
    // place instead of making a message. Never changed while it is being reported; a pass run
    // from a slot reports a message of its own.
    Message m_report;
    QList<qsizetype> m_reportPositions;
    // By entry of m_report, the type word (the word QVariant keeps after its data) of the plain
    // number the entry was last given, or a word no value has: the next value of that word goes
    // in as its bytes, without asking its type.
    std::vector<quintptr> m_reportPlainWords;
    quint64 m_reportGeneration = 0;
    // The changes before the pass that made the kept report, when it was not a full pass.
    std::vector<qsizetype> m_reportDirty;
    // The positions in m_derivedPoints that pass recomputed, in its order: the same changes reach
    // the same calculated points, so a pass of them walks this list instead of marking and testing.
    std::vector<qsizetype> m_reportRecomputed;
    bool m_reportDirtyKnown = false;
    bool m_reporting = false;
    QHash<QString, Point> m_points;
    // Changes whenever the entries of m_points may have moved (configure, a write detaching the
    // table from a copy); drawn from a process-wide counter, so no two tables ever share a value.
    quint64 m_pointsGeneration = 0;
    // The generation m_derivedRecords was found in.
    quint64 m_derivedRecordsGeneration = 0;
    QTimer *m_expiryTimer = nullptr;
    QList<AlarmState> m_alarms;
    // For each alarm, its history entry with the alarm's own keys filled.
    QList<QJsonObject> m_alarmEntries;
    QJsonArray m_history;
    QJsonArray m_recordedEntries;
    // Recorded, not yet posted to the writer.
    QList<QJsonObject> m_unpostedEntries;
    // The text of the last time an entry was recorded at, and the same as a JSON value, which
    // every entry of that time shares.
    QString m_recordTimeText;
    QJsonValue m_recordTimeValue;
    qint64 m_recordTimeMs = 0;
    bool m_recordTimeMade = false;
    QString m_historyPath;
    bool m_fullEvaluation = false;
    // Counts configure calls, so a pass interrupted by a reconfiguring slot stops there.
    quint64 m_generation = 0;
    std::function<qint64()> m_clock;
    std::function<void(const Message &)> m_valuesListener;
    // Set by the first connection to valuesChanged and kept: an emission that no connection
    // ever heard costs a pass per record a tenth of its work.
    std::atomic<bool> m_valuesWatched{false};
    // The pass of a project that calculates nothing and has no alarms, for the very names its
    // last outermost pass reported in the same order (a stream's records change the same points):
    // their values go into the kept report in place, and nothing else is due. False, changing
    // nothing, for any other pass.
    bool reportAgain();
    // The same for a project without alarms whose changes are the very ones (in the same order)
    // the kept report was made from: they reach the calculated points that pass recomputed and
    // report the same names. False, changing nothing, for any other pass.
    bool recomputeAgain();
    // Recomputes the calculated point at that position in m_derivedPoints from its operands as
    // published and publishes its sample with the pass's time, leaving the change marks alone.
    void recomputeDerived(qsizetype position, Point &point, const QDateTime &now);
    // Any other pass; full recomputes every calculated point and alarm.
    void evaluatePass(bool full);
    // The values at those positions in values() into the kept report, entry by entry.
    void copyIntoReport(const qsizetype *positions, qsizetype count);
    // Clears the marks of the changes before this pass; their positions stay in the list.
    void takeChangeMarks();
    // Hands the kept report to the listener and to valuesChanged, marked as being reported.
    void reportKept();
    // Hands the values to the listener, then emits valuesChanged.
    void reportValues(const Message &values);
    // The message of the values at those positions in values(), in that order.
    Message reportOf(const qsizetype *positions, qsizetype count) const;
    bool m_clockRoundsDown = true; // the clock is steadyClockMs
    // QDateTime::currentDateTimeUtc, made once per millisecond of the clock it reads: records
    // and passes come faster than that.
    const QDateTime &utcNow();
    QDateTime m_utcNow;
    qint64 m_utcNowMs = 0;
    bool m_utcNowMade = false;
    // The wall time the first unit of a steady millisecond read, and that millisecond: the units
    // after it in the same millisecond take it instead of reading the wall clock again.
    QDateTime m_unitWallTime;
    qint64 m_unitWallSteadyMs = -1;
    // The clocks of the innermost live SampleBatch; null outside one.
    SampleBatch::Clocks *m_batch = nullptr;
    // The time of a sample given without one, told by its bytes.
    static const QDateTime s_noTime;
    // Prepared forms of the texts given to calculate; bounded, since rule texts are few.
    mutable QHash<QString, ExpressionProgram> m_calculateCache;
};

// Inline: a batch is made for every unit a link delivers.
inline ProjectData::SampleBatch::SampleBatch(ProjectData *data) : m_data(data), m_outer(data->m_batch)
{
    m_data->m_batch = &m_clocks;
}

inline ProjectData::SampleBatch::SampleBatch(ProjectData *data, qint64 steadyReceivedAt) : SampleBatch(data)
{
    m_clocks.steadyGiven = true;
    m_clocks.steadyReceivedAt = steadyReceivedAt;
}

inline ProjectData::SampleBatch::~SampleBatch() { m_data->m_batch = m_outer; }

// Assigning a text that already shares the target's data would still count its reference up and
// down; a stream delivers the same link, endpoint and identity with every reading.
// Whether both hold the same data: shared, or the same literal or null text, which share no
// counted block and so are never "shared with" each other.
Q_ALWAYS_INLINE bool holdsSameText(const QString &to, const QString &from)
{
    const QString::DataPointer &held = to.data_ptr();
    const QString::DataPointer &given = from.data_ptr();
    // One counted block is shared. Without one, the same characters at the same place are that
    // literal or raw text. The same characters owned by two blocks lie in one block after all;
    // owned by one only, they differ as before.
    if (held.d == given.d)
        return held.d || (held.ptr == given.ptr && held.size == given.size);
    return held.d && given.d && held.ptr == given.ptr && held.size == given.size;
}

Q_ALWAYS_INLINE void assignText(QString &to, const QString &from)
{
    if (!holdsSameText(to, from))
        to = from;
}

// Inline: a pass per record marks every point the record changed.
Q_ALWAYS_INLINE void ProjectData::markChanged(qsizetype position)
{
    if (size_t(position) >= m_changedFlags.size())
        m_changedFlags.resize(size_t(m_values.size()));
    char &flag = m_changedFlags[size_t(position)];
    if (flag)
        return;
    flag = true;
    if (m_changedCount >= m_changedPositions.size())
        growChangedList();
    m_changedPositions[m_changedCount++] = position;
}

Q_ALWAYS_INLINE bool ProjectData::takeNextReading(PointHandle &handle, const QVariant &value, quint64 sourceStamp,
                                                 DataQuality quality, const QDateTime &time, const QString &problem)
{
    // Written through, so the table must be this object's own as well as unmoved.
    Point *point = handle.m_point;
    if (!point || handle.m_generation != m_pointsGeneration || !m_points.isDetached() || !point->publishesHeld
        || !m_batch || quality != DataQuality::Valid || sourceStamp == 0)
        return false;
    RoutedSample &routed = point->routed;
    if (!routed.held || routed.heldSourceStamp != sourceStamp || !routed.competitors.isEmpty()
        || point->valuePosition < 0)
        return false;
    DataPointSample &held = *routed.held;
    const QVariant::Private &given = value.data_ptr();
    QVariant::Private &heldValue = held.value.data_ptr();
    // The held sample is the published one, so the published value and the current one hold the
    // held value's type in place as well.
    if (held.quality != DataQuality::Valid || heldValue.packedType != given.packedType || heldValue.is_shared
        || heldValue.is_null
        || std::memcmp(static_cast<const void *>(&time), static_cast<const void *>(&s_noTime), sizeof(QDateTime)) != 0)
        return false;
    const QString::DataPointer &heldProblem = held.problem.data_ptr();
    const QString::DataPointer &givenProblem = problem.data_ptr();
    if (heldProblem.d != givenProblem.d || heldProblem.ptr != givenProblem.ptr
        || heldProblem.size != givenProblem.size)
        return false;
    if (!holdsPlainNumber(given)) {
        if (given.is_null || !holdsTextInPlace(given))
            return false;
        takeNextText(*point, given);
        return true;
    }
    if (!m_batch->timed)
        readBatchClocks();
    heldValue.data = given.data;
    m_values.pairs[point->valuePosition].second.data_ptr().data = given.data;
    point->current.value.data_ptr().data = given.data;
    stampNextReading(*point);
    return true;
}

Q_ALWAYS_INLINE void ProjectData::stampNextReading(Point &point)
{
    const QDateTime &at = m_batch->time;
    DataPointSample &held = *point.routed.held;
    if (std::memcmp(static_cast<const void *>(&held.time), static_cast<const void *>(&at), sizeof(QDateTime)) != 0)
        held.time = at;
    point.routed.heldSince = m_batch->receivedAt;
    DataPointSample &current = point.current;
    if (std::memcmp(static_cast<const void *>(&current.time), static_cast<const void *>(&at), sizeof(QDateTime)) != 0)
        current.time = at;
    markChanged(point.valuePosition);
}

// Always inline: the compiler kept it apart, and the call saved and restored registers for
// every reading of a stream.
Q_ALWAYS_INLINE void ProjectData::setSample(PointHandle &handle, const QString &name, const QVariant &value,
                                            const DataSource &source, quint64 sourceStamp, DataQuality quality,
                                            const QDateTime &time, const QString &problem)
{
    if (!takeNextReading(handle, value, sourceStamp, quality, time, problem))
        setSampleApart(handle, name, value, source, sourceStamp, quality, time, problem);
}

} // namespace tmsl

Q_DECLARE_METATYPE(tmsl::DataQuality)
Q_DECLARE_METATYPE(tmsl::DataPointSample)
Q_DECLARE_METATYPE(tmsl::AlarmState)
