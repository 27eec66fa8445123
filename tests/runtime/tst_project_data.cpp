/*
 * Checks the store of project points by feeding it events and comparing the outcome with tables,
 * with a simple model, or with a second store fed the same events another way. Helpers build
 * sources and table rows; the Qt Test slots then set readings, close streams or set parameters,
 * run evaluate(), and inspect samples, published values and the valuesChanged reports. A reading
 * changes its own point at once, while calculated points wait for a pass, so most tests call
 * evaluate() between feeding and checking them. Stream numbers come from a process-wide counter,
 * which makes the order of their first use part of several cases. Where the exact type or bits
 * matter, tests compare through sameReading, because QVariant equality treats 3 and 3.0 as equal.
 */
#include "runtime/project_data.h"
#include "tests/support/json_text.h"
#include "tests/support/test_main.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// Builds a 64-bit integer variant. A plain literal such as 5 would give a variant of int, a
// different metatype from the qint64 that integer calculations and integer parameters are expected
// to carry.
QVariant integer(qint64 number) { return QVariant::fromValue<qint64>(number); }

// Fills in the four fields the routing tests vary and leaves the rest of DataSource at its
// defaults, so encoding stays "utf-8". An omitted identity is empty, which decides whether a point
// may move to another endpoint after its stream closes.
DataSource source(const QString &link, quint64 stream, const QString &endpoint, const QString &identity = {})
{
    DataSource result;
    result.linkId = link;
    result.streamId = stream;
    result.endpoint = endpoint;
    result.deviceIdentity = identity;
    return result;
}

// One step of a RoutedSample row and the effective sample expected after it. Streams are named;
// a name gets its id from the process-wide counter when first used, so later names are newer.
struct RoutedStep {
    // Update is the default kind, so update() below doesn't set it. Open changes no routed state:
    // it draws a stream number early, to make that stream older than a later close.
    enum Kind { Open, Update, Close, MarkOld, Expire } kind = Update;
    QString stream;
    QString link;
    QString endpoint;
    QString identity;
    QVariant value;
    // The quality the reading arrives with. The quality seen afterwards is expectedQuality, and
    // the two differ when a Valid reading competes with another source.
    DataQuality quality = DataQuality::Valid;
    qint64 at = 0;     // monotonic ms of an update or an expiry check
    // Age limit in milliseconds handed to expire(), compared with the time since the held reading
    // was received.
    int maximumAge = 0;
    // Update has no return value to check, so this field is left alone for such steps.
    bool changes = true; // what close, markOld and expire return
    DataQuality expectedQuality = DataQuality::Valid;
    QString expectedProblem;
    QVariant expectedValue;
};

// A row is a whole history rather than a single case: the steps run in order on one RoutedSample,
// and a step's expectation depends on those before it.
struct RoutedRow {
    const char *name;
    QList<RoutedStep> steps;
};

// The runner skips the checks after an Open step, so no expectation is filled in here.
RoutedStep open(const QString &stream)
{
    RoutedStep step;
    step.kind = RoutedStep::Open;
    step.stream = stream;
    return step;
}

// The expected outcome comes before the optional time and quality, because most rows use a Valid
// reading at time 0. A row about ageing or failure has to give the later arguments.
RoutedStep update(const QString &stream, const QString &link, const QString &endpoint, const QString &identity,
                  const QVariant &value, DataQuality expectedQuality, const QString &expectedProblem,
                  const QVariant &expectedValue, qint64 at = 0, DataQuality quality = DataQuality::Valid)
{
    RoutedStep step;
    step.stream = stream;
    step.link = link;
    step.endpoint = endpoint;
    step.identity = identity;
    step.value = value;
    step.quality = quality;
    step.at = at;
    step.expectedQuality = expectedQuality;
    step.expectedProblem = expectedProblem;
    step.expectedValue = expectedValue;
    return step;
}

// Serves Close and MarkOld, which both take a stream and report whether the effective sample
// changed. Passing false with an unchanged expectation states that repeating the call has no
// effect.
RoutedStep change(RoutedStep::Kind kind, const QString &stream, bool changes, DataQuality expectedQuality,
                  const QString &expectedProblem, const QVariant &expectedValue)
{
    RoutedStep step;
    step.kind = kind;
    step.stream = stream;
    step.changes = changes;
    step.expectedQuality = expectedQuality;
    step.expectedProblem = expectedProblem;
    step.expectedValue = expectedValue;
    return step;
}

// Expiry concerns the held reading whatever its stream, so no stream is named. expectedProblem
// stays empty: a reading that grows old by age carries no problem text, unlike one whose stream
// closed.
RoutedStep expire(qint64 at, int maximumAge, bool changes, DataQuality expectedQuality, const QVariant &expectedValue)
{
    RoutedStep step;
    step.kind = RoutedStep::Expire;
    step.at = at;
    step.maximumAge = maximumAge;
    step.changes = changes;
    step.expectedQuality = expectedQuality;
    step.expectedValue = expectedValue;
    return step;
}

const QString kTcp = QStringLiteral("tcp1");
const QString kFirst = QStringLiteral("10.0.0.1:502");
const QString kSecond = QStringLiteral("10.0.0.2:502");
// The problem text while sources compete: labels of the form "link / endpoint", sorted and joined
// by commas. The same text results whichever of the two sources spoke last.
const QString kBoth = QStringLiteral("收到多个来源的数据 · tcp1 / 10.0.0.1:502, tcp1 / 10.0.0.2:502");
// The problem text after the held stream has closed. It names the source that was held, not one
// that has competed since.
const QString kWaitFirst = QStringLiteral("等待原来源 tcp1 / 10.0.0.1:502 重新送达数据");
constexpr DataQuality kValid = DataQuality::Valid;
constexpr DataQuality kOld = DataQuality::Old;
constexpr DataQuality kNotUnique = DataQuality::SourceNotUnique;

// Expected histories of the routing rules. The first source to deliver is held, a different stream
// competes with it, and closing a stream either removes a competitor or leaves the point waiting
// for its source. Rows are independent, since the runner starts each from an empty RoutedSample
// and an empty name-to-stream map.
QList<RoutedRow> routedRows()
{
    // The effective sample has no value while sources compete or the point waits for its source.
    // The held reading isn't lost by that, as the first row shows.
    const QVariant none;
    return {
        {"second endpoint competes until it closes",
         {update("s1", kTcp, kFirst, {}, 1, kValid, {}, 1),
          update("s2", kTcp, kSecond, {}, 2, kNotUnique, kBoth, none),
          update("s1", kTcp, kFirst, {}, 3, kNotUnique, kBoth, none),
          change(RoutedStep::Close, "s2", true, kValid, {}, 3),
          change(RoutedStep::Close, "s2", false, kValid, {}, 3)}},
        {"held stream closes and waits",
         {update("s1", kTcp, kFirst, {}, 1, kValid, {}, 1),
          change(RoutedStep::Close, "s1", true, kOld, kWaitFirst, none),
          change(RoutedStep::Close, "s1", false, kOld, kWaitFirst, none)}},
        {"same identity returns from another endpoint on a newer stream",
         {update("s1", kTcp, kFirst, QStringLiteral("dev1"), 1, kValid, {}, 1),
          change(RoutedStep::Close, "s1", true, kOld, kWaitFirst, none),
          update("s2", kTcp, kSecond, QStringLiteral("dev1"), 2, kValid, {}, 2)}},
        {"same identity on a stream older than the close only competes",
         {update("s1", kTcp, kFirst, QStringLiteral("dev1"), 1, kValid, {}, 1),
          open("s2"),
          change(RoutedStep::Close, "s1", true, kOld, kWaitFirst, none),
          update("s2", kTcp, kSecond, QStringLiteral("dev1"), 2, kOld, kWaitFirst, none),
          // While the old stream is a competitor of the same source, a newer one competes too.
          update("s3", kTcp, kSecond, QStringLiteral("dev1"), 3, kOld, kWaitFirst, none),
          change(RoutedStep::Close, "s2", true, kOld, kWaitFirst, none),
          change(RoutedStep::Close, "s3", true, kOld, kWaitFirst, none),
          update("s4", kTcp, kSecond, QStringLiteral("dev1"), 4, kValid, {}, 4)}},
        {"no identity from another endpoint after the close only competes",
         {update("s1", kTcp, kFirst, {}, 1, kValid, {}, 1),
          change(RoutedStep::Close, "s1", true, kOld, kWaitFirst, none),
          update("s2", kTcp, kSecond, {}, 2, kOld, kWaitFirst, none)}},
        {"same endpoint without identity returns on a new stream",
         {update("s1", kTcp, kFirst, {}, 1, kValid, {}, 1),
          change(RoutedStep::Close, "s1", true, kOld, kWaitFirst, none),
          update("s2", kTcp, kFirst, {}, 2, kValid, {}, 2)}},
        {"labels of empty endpoints use the identity or the link alone",
         {update("s1", kTcp, {}, QStringLiteral("dev9"), 1, kValid, {}, 1),
          update("s2", QStringLiteral("mqtt"), {}, {}, 2, kNotUnique,
                 QStringLiteral("收到多个来源的数据 · mqtt, tcp1 / dev9"), none)}},
        {"labels are sorted case-sensitively without duplicates",
         {update("s1", QStringLiteral("b"), QStringLiteral("x"), {}, 1, kValid, {}, 1),
          update("s2", QStringLiteral("B"), QStringLiteral("x"), {}, 2, kNotUnique,
                 QStringLiteral("收到多个来源的数据 · B / x, b / x"), none),
          update("s3", QStringLiteral("B"), QStringLiteral("x"), {}, 3, kNotUnique,
                 QStringLiteral("收到多个来源的数据 · B / x, b / x"), none)}},
        {"markOld only for the held open stream",
         {update("s1", kTcp, kFirst, {}, 1, kValid, {}, 1),
          change(RoutedStep::MarkOld, "s9", false, kValid, {}, 1),
          change(RoutedStep::MarkOld, "s1", true, kOld, {}, 1),
          change(RoutedStep::MarkOld, "s1", false, kOld, {}, 1),
          update("s1", kTcp, kFirst, {}, 5, kValid, {}, 5)}},
        {"expiry ages valid samples only",
         {update("s1", kTcp, kFirst, {}, 1, kValid, {}, 1, 1000),
          expire(1499, 500, false, kValid, 1),
          expire(1500, 500, true, kOld, 1),
          expire(9000, 500, false, kOld, 1),
          update("s1", kTcp, kFirst, {}, QVariant(), DataQuality::Invalid, {}, none, 9000, DataQuality::Invalid),
          expire(99000, 500, false, DataQuality::Invalid, none)}},
    };
}

// One value of one type, numbers bit for bit (0 is not -0).
bool sameReading(const QVariant &a, const QVariant &b)
{
    // Comparing the metatypes first keeps apart values that QVariant would call equal, such as int
    // 3 and qint64 3.
    if (a.metaType() != b.metaType() || a.isNull() != b.isNull())
        return false;
    // Comparing bytes rather than numbers treats 0.0 and -0.0 as different and two NaNs of the
    // same bits as equal. Operator == would decide both the other way round and hide a lost sign
    // or fail on a NaN passed on correctly.
    if (a.typeId() == QMetaType::Double)
        return std::memcmp(a.constData(), b.constData(), sizeof(double)) == 0;
    // The metatypes are equal here, so an invalid a means that b is invalid too, and the pair
    // counts as equal without comparing contents.
    return !a.isValid() || a == b;
}

// Text for failure messages. It starts with the type name because two readings can print the same
// and still differ: 3 as int, as qint64 and as double all show "3".
QString describe(const DataPointSample &sample)
{
    // Chained arg() calls fill the lowest marker left, so the calls must stay in marker order. The
    // three flags print as adjacent digits: 010, for example, means that fromModbusSlave alone is
    // set.
    return QStringLiteral("%1 %2 [%3 %4 %5 %6 %7 %8%9%10] %11 q%12 \"%13\"")
        .arg(QString::fromLatin1(sample.value.typeName()), sample.value.toString(), sample.source.linkId)
        .arg(sample.source.streamId)
        .arg(sample.source.endpoint, sample.source.deviceIdentity, sample.source.encoding)
        .arg(int(sample.source.isCan))
        .arg(int(sample.source.fromModbusSlave))
        .arg(int(sample.source.parsesModbus))
        .arg(sample.time.toString(Qt::ISODateWithMs))
        .arg(int(sample.quality))
        .arg(sample.problem);
}

// Compares the time and problem as well as the reading, so a point that shows the right value with
// a stale time or leftover text still counts as different.
bool sameSample(const DataPointSample &a, const DataPointSample &b)
{
    return sameReading(a.value, b.value) && a.source == b.source && a.time == b.time && a.quality == b.quality
           && a.problem == b.problem;
}

// One step of a stamped and a named feed of a point: a reading of one of three sources, or
// another event of its stream.
struct StampedStep {
    // For the kinds other than Reading the value fields are ignored; source picks the stream that
    // is closed or marked old.
    enum Kind { Reading, CloseStream, MarkOld, CopyPoints } kind = Reading;
    QVariant value;
    DataQuality quality = DataQuality::Valid;
    QString problem;
    // Index into both the list of sources and the list of stamps, which therefore have to stay
    // parallel.
    int source = 0;
    // When false, the reading is sent with a null time, and the batch it belongs to supplies one.
    bool timeGiven = false;

    StampedStep() = default;
    // Left implicit so that a table row can write a reading as {1.0} or {2.0, kValid, {}, 1}.
    StampedStep(const QVariant &value, DataQuality quality = DataQuality::Valid, const QString &problem = {},
                int source = 0, bool timeGiven = false)
        : value(value), quality(quality), problem(problem), source(source), timeGiven(timeGiven)
    {
    }
    // Rows such as {StampedStep::CloseStream, 1} pick this overload: the other one would need a
    // DataQuality second, and an int doesn't convert to an enum.
    StampedStep(Kind kind, int source) : kind(kind), source(source) {}
};

// A device point as its contract tells it: the routed state fed whole samples, and the published
// sample keeping the last value and time when the effective one has none.
struct PointModel {
    // Survives setProblem, which overlays the published sample without touching the routing. The
    // next reading is therefore judged against the source held before the problem.
    RoutedSample routed;
    DataPointSample current;
    // What values() should show for the point. It is kept apart from current.value because a point
    // that isn't Valid publishes no value while its sample still carries the last one.
    QVariant published;

    // For example, after a Valid 5 an Invalid sample without a value leaves current.value at 5 and
    // published empty. The source, quality and problem are replaced unconditionally; the value and
    // time are replaced where the new sample has them.
    void publish(const DataPointSample &sample)
    {
        published = sample.quality == DataQuality::Valid ? sample.value : QVariant();
        if (sample.value.isValid())
            current.value = sample.value;
        current.source = sample.source;
        if (sample.time.isValid())
            current.time = sample.time;
        current.quality = sample.quality;
        current.problem = sample.problem;
    }
};

} // namespace

// The steps travel to the test slot inside a QVariant, as a QTest column of QList<StampedStep>,
// which requires a metatype for the element.
Q_DECLARE_METATYPE(StampedStep)

class TstProjectData : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The rows pin the numeric values of the qualities as well as their texts. The last two lie
    // just outside the range on either side and must give an empty text rather than a wrong label.
    void qualityTexts_data()
    {
        QTest::addColumn<int>("quality");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0 << QStringLiteral("等待数据");
        QTest::newRow("1") << 1 << QStringLiteral("有效");
        QTest::newRow("2") << 2 << QStringLiteral("旧值");
        QTest::newRow("3") << 3 << QStringLiteral("数据无效");
        QTest::newRow("4") << 4 << QStringLiteral("换算失败");
        QTest::newRow("5") << 5 << QStringLiteral("来源不唯一");
        QTest::newRow("6") << 6 << QStringLiteral("来源配置错误");
        QTest::newRow("7") << 7 << QString();
        QTest::newRow("-1") << -1 << QString();
    }
    void qualityTexts()
    {
        QFETCH(int, quality);
        QFETCH(QString, text);
        QCOMPARE(dataQualityText(DataQuality(quality)), text);
    }

    // An empty RoutedSample and a name the store doesn't know must look alike: Waiting, no value,
    // no time, default source. Callers can then show an unknown point without a separate check.
    void blankSample()
    {
        const DataPointSample blank = RoutedSample().sample();
        QVERIFY(!blank.value.isValid());
        QCOMPARE(blank.source, DataSource());
        QCOMPARE(blank.source.encoding, QStringLiteral("utf-8"));
        QVERIFY(blank.time.isNull());
        QCOMPARE(blank.quality, DataQuality::Waiting);
        QVERIFY(blank.problem.isEmpty());
        ProjectData data;
        QCOMPARE(data.sample(QStringLiteral("nothing")).quality, DataQuality::Waiting);
        QCOMPARE(data.parameterSample(QStringLiteral("nothing")).source, DataSource());
    }

    // The row number is passed rather than the row itself, so RoutedRow needs no metatype.
    // routedRows() builds the same list again in the test slot.
    void routedSampleFollowsOneSource_data()
    {
        QTest::addColumn<int>("row");
        const QList<RoutedRow> rows = routedRows();
        for (int i = 0; i < rows.size(); ++i)
            QTest::newRow(rows.at(i).name) << i;
    }
    // Runs one history on two objects: one takes whole samples, the other takes their parts, which
    // replace a held sample in place. After each step that isn't Open it compares both with each
    // other and then with the table, so a failure tells whether the in-place path or the rule
    // itself is at fault.
    void routedSampleFollowsOneSource()
    {
        QFETCH(int, row);
        const RoutedRow routedRow = routedRows().at(row);
        QHash<QString, quint64> streams;
        // Numbers are drawn on first use, which ties a stream's age to the step that names it
        // first. Drawing them up front would make every stream older than the close and turn the
        // takeover rows into competitions.
        auto streamId = [&streams](const QString &name) {
            if (!streams.contains(name))
                streams.insert(name, nextDataStream());
            return streams.value(name);
        };
        RoutedSample routed;
        // The same steps given by parts, which replace the held sample in place: same states.
        RoutedSample byParts;
        for (int i = 0; i < routedRow.steps.size(); ++i) {
            const RoutedStep &step = routedRow.steps.at(i);
            const QByteArray where = QByteArray("step ").append(QByteArray::number(i));
            switch (step.kind) {
            case RoutedStep::Open:
                streamId(step.stream);
                // Continues the outer loop, past the checks below; the state is the one the
                // previous step already verified.
                continue;
            case RoutedStep::Update: {
                DataPointSample sample;
                sample.value = step.value;
                sample.source = source(step.link, streamId(step.stream), step.endpoint, step.identity);
                // The time is real but isn't compared with the table. Ageing works on step.at,
                // which the rows control.
                sample.time = QDateTime::currentDateTimeUtc();
                sample.quality = step.quality;
                routed.update(sample, step.at);
                byParts.update(sample.value, sample.source, sample.time, sample.quality, sample.problem, step.at);
                break;
            }
            case RoutedStep::Close:
                // Both objects are given the same stream number. The call to streamId also covers
                // a name that hasn't appeared before, which then simply matches no held stream.
                QVERIFY2(routed.close(streamId(step.stream)) == step.changes, where.constData());
                QVERIFY2(byParts.close(streamId(step.stream)) == step.changes, where.constData());
                break;
            case RoutedStep::MarkOld:
                QVERIFY2(routed.markOld(streamId(step.stream)) == step.changes, where.constData());
                QVERIFY2(byParts.markOld(streamId(step.stream)) == step.changes, where.constData());
                break;
            case RoutedStep::Expire:
                QVERIFY2(routed.expire(step.at, step.maximumAge) == step.changes, where.constData());
                QVERIFY2(byParts.expire(step.at, step.maximumAge) == step.changes, where.constData());
                break;
            }
            const DataPointSample effective = routed.sample();
            const DataPointSample partsEffective = byParts.sample();
            // Compares with plain equality, which is enough here because the rows hold no NaN and
            // no signed zero.
            QVERIFY2(partsEffective.value == effective.value && partsEffective.source == effective.source
                         && partsEffective.time == effective.time && partsEffective.quality == effective.quality
                         && partsEffective.problem == effective.problem,
                     QByteArray(where).append(" by parts").constData());
            // Equal effective samples can hide different state, for example a competitor missed on
            // one side while the point waits anyway. Comparing the competitors, the receipt time
            // and the open flag shows such a split before a later step exposes it.
            QVERIFY2(byParts.competitors.keys() == routed.competitors.keys() && byParts.heldSince == routed.heldSince
                         && byParts.streamOpen == routed.streamOpen,
                     QByteArray(where).append(" by parts state").constData());
            // The held sample as it stands is the effective one whenever it is offered.
            if (const DataPointSample *asIs = routed.heldAsIs()) {
                QVERIFY2(asIs->value == effective.value && asIs->quality == effective.quality
                             && asIs->problem == effective.problem && asIs->time == effective.time,
                         QByteArray(where).append(" as is").constData());
            } else {
                // The shortcut may be refused for three reasons: nothing is held, the held stream
                // has closed, or there are competitors. In those states the effective sample has
                // to be built rather than lent out.
                QVERIFY2(!routed.held || !routed.streamOpen || !routed.competitors.isEmpty(), where.constData());
            }
            QVERIFY2(effective.quality == step.expectedQuality,
                     QByteArray(where).append(" quality ").append(QByteArray::number(int(effective.quality))).constData());
            QVERIFY2(effective.problem == step.expectedProblem, QByteArray(where).append(" problem ").append(effective.problem.toUtf8()).constData());
            QVERIFY2(effective.value == step.expectedValue, QByteArray(where).append(" value ").append(effective.value.toString().toUtf8()).constData());
            // In these rows a problem text means competition or waiting. The effective sample then
            // has no time of its own and still names the link of the held source, so that a
            // publisher can keep the last time.
            if (!effective.problem.isEmpty())
                QVERIFY2(effective.time.isNull() && effective.source.linkId == routed.held->source.linkId, where.constData());
        }
    }

    // The held stream's next reading replaces it in place; whatever of its source changed with it
    // (or is equal text in a block of its own) is held from then on, as a whole sample would be.
    void aStreamsNextReadingHoldsItsWholeSource_data()
    {
        // The numbers select a case in the test slot below; 0 has no case and leaves the second
        // source identical to the first.
        QTest::addColumn<int>("change");
        QTest::newRow("nothing") << 0;
        QTest::newRow("encoding") << 1;
        QTest::newRow("CAN") << 2;
        QTest::newRow("from a slave") << 3;
        QTest::newRow("parses Modbus") << 4;
        QTest::newRow("link, same text apart") << 5;
        QTest::newRow("endpoint, same text apart") << 6;
        QTest::newRow("identity") << 7;
        QTest::newRow("problem") << 8;
    }

    // Sends two readings of one stream by parts and as whole samples and requires the same held
    // state. The risk it covers is an in-place update that compares the stream number alone and
    // keeps an old encoding, flag or identity.
    void aStreamsNextReadingHoldsItsWholeSource()
    {
        QFETCH(int, change);
        const DataSource first = source(kTcp, nextDataStream(), kFirst, QStringLiteral("dev"));
        DataSource next = first;
        QString problem;
        switch (change) {
        case 1: next.encoding = QStringLiteral("gbk"); break;
        case 2: next.isCan = true; break;
        case 3: next.fromModbusSlave = true; break;
        case 4: next.parsesModbus = true; break;
        // Constructing a QString from a pointer and a length copies the characters, so the text is
        // equal but lives in another block. A comparison by address would see a change here where
        // a comparison by content sees none.
        case 5: next.linkId = QString(kTcp.constData(), kTcp.size()); break;
        case 6: next.endpoint = QString(kFirst.constData(), kFirst.size()); break;
        case 7: next.deviceIdentity = QStringLiteral("dev2"); break;
        case 8: problem = QStringLiteral("p"); break;
        default: break;
        }
        const QDateTime time = QDateTime::currentDateTimeUtc();
        RoutedSample byParts;
        byParts.update(1.5, first, time, DataQuality::Valid, QString(), 1);
        // The second reading differs in value, time, quality and receipt time as well, so a field
        // left over from the first would show in the comparison below.
        byParts.update(2.5, next, time.addMSecs(5), DataQuality::Old, problem, 6);
        RoutedSample whole;
        whole.update(DataPointSample{1.5, first, time, DataQuality::Valid, QString()}, 1);
        whole.update(DataPointSample{2.5, next, time.addMSecs(5), DataQuality::Old, problem}, 6);

        QVERIFY(byParts.held && whole.held);
        QCOMPARE(byParts.held->source, whole.held->source);
        QCOMPARE(byParts.held->value, whole.held->value);
        QCOMPARE(byParts.held->time, whole.held->time);
        QCOMPARE(byParts.held->quality, whole.held->quality);
        QCOMPARE(byParts.held->problem, whole.held->problem);
        QCOMPARE(byParts.competitors.keys(), whole.competitors.keys());
        QCOMPARE(byParts.heldSince, whole.heldSince);
        QCOMPARE(byParts.streamOpen, whole.streamOpen);
        // A different identity on the same stream is held to agreement between the two forms only.
        // For the other changes the new source itself must be the one held.
        if (change != 7)
            QCOMPARE(byParts.held->source, next);
    }

    // Points fed by streams, through every operation that moves their routed state, publish what
    // the routed state alone gives, whichever way a reading reaches them: by name, by handle, with
    // the source's very texts or equal copies, with a copy of the table held elsewhere.
    void pointsPublishWhatTheirRoutedStateGives_data()
    {
        QTest::addColumn<quint32>("seed");
        // Fixed seeds make a failing sequence repeatable: the row name gives the seed and the
        // message gives the step.
        for (quint32 seed = 1; seed <= 8; ++seed)
            QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed;
    }

    // Applies random operations to a store and to a PointModel per point, then compares everything
    // visible plus the routed state after each step. The model calls RoutedSample directly, so
    // what is under test is the store around it: lookup by handle or name, table sharing, and
    // which samples it publishes.
    void pointsPublishWhatTheirRoutedStateGives()
    {
        QFETCH(quint32, seed);
        QRandomGenerator random(seed);
        const QStringList names{QStringLiteral("p"), QStringLiteral("q")};
        ProjectData data;
        data.configure(objectFromJson(R"({"points": [{"name": "p"}, {"name": "q"}, {"name": "k", "initialValue": 2},
                                                {"name": "c", "expression": "T['p'] * 2"}]})"),
                       QString());
        // The calculated point c depends on p, so later passes have real work while readings go on
        // arriving. The model covers p and q, the names that are fed.
        data.evaluate();
        qint64 now = 1000;
        // The lambda captures now by reference, so store and model read the same receipt time once
        // the loop has advanced it. Otherwise heldSince could not be compared exactly.
        data.setMonotonicClock([&] { return now; });

        // Sources of two streams from two endpoints and links, some differing in one field only.
        const QString link2 = QStringLiteral("tcp2");
        QList<DataSource> sources{source(kTcp, nextDataStream(), kFirst), source(kTcp, nextDataStream(), kSecond),
                                  source(link2, nextDataStream(), kFirst, QStringLiteral("dev"))};
        // This source and the slave one below keep the stream number of the first source. They
        // arrive as further readings of the held stream with one field changed, not as
        // competitors.
        DataSource otherEncoding = sources.at(0);
        otherEncoding.encoding = QStringLiteral("gbk");
        sources.append(otherEncoding);
        DataSource fromSlave = sources.at(0);
        fromSlave.fromModbusSlave = true;
        sources.append(fromSlave);
        const auto equalCopy = [](const DataSource &from) {
            DataSource copy = from;
            copy.linkId = QString(from.linkId.constData(), from.linkId.size());
            copy.endpoint = QString(from.endpoint.constData(), from.endpoint.size());
            return copy;
        };
        const QString text = QStringLiteral("OK");
        // The mix forces type changes, a signed zero, equal text in separate blocks and a missing
        // value onto the path that updates a point in place.
        const QList<QVariant> readings{1.5, -0.0, 0.0, integer(7), 3, true, text, QString(text.constData(), 2),
                                       QVariant()};
        const QDateTime base = QDateTime::fromString(QStringLiteral("2024-05-01T10:00:00.000Z"), Qt::ISODateWithMs);

        // Entries appear when a name is first picked, so the checks below cover the points touched
        // so far.
        QHash<QString, PointModel> model;
        QHash<QString, ProjectData::PointHandle> handles;
        // Holding a copy makes the store's table shared, so the next write has to detach it. The
        // copy lives for a random number of steps, which covers writes before, during and after
        // sharing.
        std::optional<QHash<QString, ProjectData::Point>> heldCopy;
        for (int step = 0; step < 600; ++step) {
            const QString name = names.at(random.bounded(int(names.size())));
            PointModel &expected = model[name];
            // Splits a roll of 0 to 99: 80 in 100 are readings, 5 mark a stream old, 4 close one,
            // 4 set a problem, 2 clear the store, 3 take a copy of the points and 2 drop it.
            const quint32 kind = random.bounded(100u);
            // Advances by 0, 1 or 2 ms, so some neighbouring readings share a receipt time.
            now += random.bounded(3);
            if (kind < 80) {
                DataSource from = sources.at(random.bounded(int(sources.size())));
                if (random.bounded(4) == 0)
                    from = equalCopy(from);
                const QVariant value = readings.at(random.bounded(int(readings.size())));
                const quint32 outcome = random.bounded(10u);
                // A missing value is always Invalid. Of the rest, outcome 0 gives an Invalid
                // reading that still has a value and outcome 1 a failed conversion with a problem
                // text; the other eight are Valid.
                const DataQuality quality = !value.isValid() || outcome == 0 ? DataQuality::Invalid
                                            : outcome == 1                 ? DataQuality::ConversionFailed
                                                                           : DataQuality::Valid;
                const QString problem = quality == DataQuality::ConversionFailed ? QStringLiteral("value / 0") : QString();
                const QDateTime time = base.addMSecs(step);
                // The model doesn't know which way was taken, so a handle left stale by an earlier
                // operation shows up as a difference.
                if (random.bounded(2) == 0)
                    data.setSample(handles[name], name, value, from, quality, time, problem);
                else
                    data.setSample(name, value, from, quality, time, problem);
                expected.routed.update(DataPointSample{value, from, time, quality, problem}, now);
                expected.publish(expected.routed.sample());
            } else if (kind < 85) {
                const quint64 stream = sources.at(random.bounded(int(sources.size()))).streamId;
                data.markOld(name, stream);
                // The store is told in either case, but the model publishes only when the routed
                // state changed. This keeps an overlaid problem in place when the named stream
                // isn't the held one.
                if (expected.routed.markOld(stream))
                    expected.publish(expected.routed.sample());
            } else if (kind < 89) {
                const quint64 stream = sources.at(random.bounded(int(sources.size()))).streamId;
                data.invalidateStream(stream);
                // Closing affects the points fed by that stream, not just the name picked for this
                // step. A point the model hasn't seen has received nothing, so it has nothing to
                // close.
                for (auto it = model.begin(); it != model.end(); ++it) {
                    if (it->routed.close(stream))
                        it->publish(it->routed.sample());
                }
            } else if (kind < 93) {
                data.setProblem(name, DataQuality::SourceMisconfigured, QStringLiteral("bad"));
                // Starts from the published sample rather than the routed one: the value, source
                // and time stay visible, and the routing isn't told of the problem.
                DataPointSample sample = expected.current;
                sample.quality = DataQuality::SourceMisconfigured;
                sample.problem = QStringLiteral("bad");
                expected.publish(sample);
            } else if (kind < 95) {
                data.clearValues();
                for (auto it = model.begin(); it != model.end(); ++it) {
                    // Forgets the source before looking at the quality, so a misconfigured point
                    // keeps its text but not its held source. The other points go to Waiting, with
                    // the last value kept in the sample and withdrawn from the published values.
                    it->routed = RoutedSample();
                    if (it->current.quality == DataQuality::SourceMisconfigured)
                        continue;
                    DataPointSample sample = it->current;
                    sample.quality = DataQuality::Waiting;
                    sample.problem.clear();
                    it->publish(sample);
                }
            } else if (kind < 98) {
                heldCopy = data.points();
            } else {
                heldCopy.reset();
            }
            // Two out of three steps skip the pass, so the comparison also sees points with
            // several changes pending.
            if (random.bounded(3) == 0)
                data.evaluate();

            for (auto it = model.cbegin(); it != model.cend(); ++it) {
                const DataPointSample published = data.sample(it.key());
                QVERIFY2(sameSample(published, it->current), qPrintable(QStringLiteral("step %1 %2: %3, not %4")
                                                                      .arg(step)
                                                                      .arg(it.key(), describe(published),
                                                                           describe(it->current))));
                QVERIFY2(sameReading(data.values().value(it.key()), it->published), qPrintable(QString::number(step)));
                // Looks beneath the published sample: two routed states can publish alike now and
                // diverge on the next reading.
                const RoutedSample &routed = data.points().value(it.key()).routed;
                QCOMPARE(routed.held.has_value(), it->routed.held.has_value());
                if (routed.held)
                    QVERIFY2(sameSample(*routed.held, *it->routed.held), qPrintable(QString::number(step)));
                QCOMPARE(routed.streamOpen, it->routed.streamOpen);
                QCOMPARE(routed.heldSince, it->routed.heldSince);
                // Only zero against non-zero is compared. A close takes its limit from the shared
                // stream counter, and store and model each close separately, so their numbers
                // differ while the armed state has to agree.
                QCOMPARE(routed.reopenAfter == 0, it->routed.reopenAfter == 0);
                QCOMPARE(routed.competitors.keys().size(), it->routed.competitors.size());
                for (const quint64 stream : it->routed.competitors.keys())
                    QCOMPARE(routed.competitors.value(stream), it->routed.competitors.value(stream));
            }
        }
    }

    // reopenAfter stays 0 for a source without identity, even though its endpoint is known. With
    // an identity it is set to a number above every stream opened before the close and below those
    // opened later, which is how a takeover tells a fresh stream from an old one.
    void closeArmsReopenOnlyForIdentifiedEndpoints()
    {
        RoutedSample routed;
        DataPointSample sample;
        sample.quality = DataQuality::Valid;
        sample.source = source(kTcp, nextDataStream(), kFirst);
        routed.update(sample, 0);
        QVERIFY(routed.close(sample.source.streamId));
        QCOMPARE(routed.reopenAfter, quint64(0));

        RoutedSample identified;
        sample.source = source(kTcp, nextDataStream(), kFirst, QStringLiteral("dev"));
        identified.update(sample, 0);
        // Drawn after the source's own stream and before the close, so it stands for a stream that
        // was already open at that moment. It must fall below the limit.
        const quint64 before = nextDataStream();
        QVERIFY(identified.close(sample.source.streamId));
        QVERIFY(identified.reopenAfter > before);
        QVERIFY(nextDataStream() > identified.reopenAfter);
    }

    // The owner's listener hears each report where a connection made before all others would: a
    // report set off by the listener reaches everyone before the outer one reaches the signal.
    void theListenerHearsEachReportBeforeTheSignal()
    {
        ProjectData data;
        data.configure(objectFromJson(R"({"points": [
            {"name": "k", "initialValue": 5},
            {"name": "c", "expression": "T['k'] * 2"}
        ]})"), QString());
        QStringList heard;
        // Reduces a report to the value of c, enough to tell the outer pass (10, from k = 5) from
        // the nested one (14, from k = 7).
        const auto shown = [](const Message &values) { return values.value(QStringLiteral("c")).toString(); };
        data.setValuesListener([&](const Message &values) {
            heard.append(QStringLiteral("listener ") + shown(values));
            // Only the first report triggers the nested change. Without this guard the listener
            // would be called for its own change and set the parameter again.
            if (heard.size() == 1)
                data.setParameter(QStringLiteral("k"), QStringLiteral("7"));
        });
        connect(&data, &ProjectData::valuesChanged, &data,
                [&](const Message &values) { heard.append(QStringLiteral("signal ") + shown(values)); });
        data.evaluate();
        // The nested pass runs to its end inside the listener, hence "signal 14" before "signal
        // 10". The last entry also shows that the outer report still holds its own value after the
        // nested pass.
        QCOMPARE(heard, (QStringList{"listener 10", "listener 14", "signal 14", "signal 10"}));

        heard.clear();
        // An empty function removes the listener; setting k to 8 then reaches the signal alone, as
        // 8 * 2 = 16.
        data.setValuesListener({});
        data.setParameter(QStringLiteral("k"), QStringLiteral("8"));
        QCOMPARE(heard, QStringList{"signal 16"});
    }

    void configureBuildsPointsWithoutEvaluating()
    {
        ProjectData data;
        // Connected before configure(), so a report sent while the points are being built would be
        // counted.
        QSignalSpy spy(&data, &ProjectData::valuesChanged);
        const QDateTime before = QDateTime::currentDateTimeUtc();
        data.configure(objectFromJson(R"({"points": [
            {"name": "d", "binding": {"mode": "键值匹配", "key": "d"}},
            {"name": "k", "initialValue": 5, "staleAfterMs": 300},
            {"name": "c", "expression": " T['k'] * 2 "}
        ]})"), QString());
        QCOMPARE(spy.count(), 0);
        QCOMPARE(data.points().size(), 3);
        const DataPointSample parameter = data.parameterSample(QStringLiteral("k"));
        QCOMPARE(parameter.quality, DataQuality::Valid);
        QCOMPARE(parameter.value, integer(5));
        QCOMPARE(parameter.source, DataSource());
        QVERIFY(parameter.time >= before && parameter.time.timeSpec() == Qt::UTC);
        // The parameter is Valid and published straight away, but the point calculated from it
        // stays Waiting until a pass runs.
        QCOMPARE(data.sample(QStringLiteral("c")).quality, DataQuality::Waiting);
        QCOMPARE(data.values().value(QStringLiteral("k")), integer(5));
        // A device point without data is present in the published values with a null value, which
        // differs from a name that isn't a point at all.
        QVERIFY(data.values().contains(QStringLiteral("d")));
        QVERIFY(data.values().value(QStringLiteral("d")).isNull());
        QCOMPARE(data.derivedPoints().size(), 1);
        // The stored expression has lost the surrounding blanks of the project text.
        // ProjectData::condition, tested further down, keeps them.
        QCOMPARE(data.derivedPoints().first().condition.expression, QStringLiteral("T['k'] * 2"));
        // A parameter never expires, so no timer runs for it.
        QVERIFY(!data.findChild<QTimer *>()->isActive());
        QVERIFY(!data.parameterSample(QStringLiteral("d")).value.isValid());

        data.evaluate();
        QCOMPARE(spy.count(), 1);
        const Message message = spy.first().first().value<Message>();
        // The first pass after configure() reports all three points, including d, which has no
        // value yet. A second pass with nothing changed is silent.
        QCOMPARE(message.size(), 3);
        QCOMPARE(message.value(QStringLiteral("c")), integer(10));
        QCOMPARE(data.sample(QStringLiteral("c")).quality, DataQuality::Valid);
        data.evaluate();
        QCOMPARE(spy.count(), 1);
    }

    // Later entries of a name overwrite earlier ones, with an exception for a blank expression: c
    // ends with staleAfterMs 0, neither 100 nor 200, yet still calculates "2". For the parameter k
    // the last initial value wins, even though it changes the type from number to text.
    void repeatedNamesMakeOnePoint()
    {
        ProjectData data;
        data.configure(objectFromJson(R"({"points": [
            {"name": "c", "expression": "1", "staleAfterMs": 100},
            {"name": "c", "expression": "2", "staleAfterMs": 200},
            {"name": "c", "expression": "  "},
            {"name": "k", "initialValue": 1},
            {"name": "k", "initialValue": "x"}
        ]})"), QString());
        QCOMPARE(data.points().size(), 2);
        QCOMPARE(data.points().value(QStringLiteral("c")).staleAfterMs, 0);
        data.evaluate();
        QCOMPARE(data.sample(QStringLiteral("c")).value, integer(2));
        QCOMPARE(data.points().value(QStringLiteral("k")).initialValue, QVariant(QStringLiteral("x")));
        QCOMPARE(data.parameterSample(QStringLiteral("k")).value, QVariant(QStringLiteral("x")));
    }

    // Separates the two clocks involved. The QTimer really ticks, while the age of a sample comes
    // from the injected clock, so the test can place the limit exactly without waiting for it.
    void samplesExpireOnTheMonotonicClock()
    {
        ProjectData data;
        qint64 now = 1000;
        data.setMonotonicClock([&now] { return now; });
        data.configure(objectFromJson(R"({"points": [
            {"name": "never", "staleAfterMs": 0},
            {"name": "half", "staleAfterMs": 500}
        ]})"), QString());
        auto *timer = data.findChild<QTimer *>();
        // One point with a limit above 0 is enough to start the timer; the point with 0 does not
        // take part.
        QVERIFY(timer->isActive());
        QCOMPARE(timer->interval(), 100);
        const DataSource from = source(kTcp, nextDataStream(), kFirst);
        // Wall-clock times far in the past or future do not matter: ages are taken on receipt.
        data.setSample(QStringLiteral("never"), 1, from, DataQuality::Valid, QDateTime::currentDateTimeUtc().addDays(-3));
        data.setSample(QStringLiteral("half"), 2, from, DataQuality::Valid, QDateTime::currentDateTimeUtc().addDays(3));
        data.evaluate();

        QSignalSpy ticks(timer, &QTimer::timeout);
        // Both samples were received at 1000. At 1499 the age is 499, one below the limit, so this
        // tick must leave the point Valid.
        now = 1499;
        QVERIFY(ticks.wait(1000));
        QCOMPARE(data.sample(QStringLiteral("half")).quality, DataQuality::Valid);
        now = 1500;
        // Created after the first tick, so its count covers just the tick on which the point
        // expires.
        QSignalSpy changes(&data, &ProjectData::valuesChanged);
        QVERIFY(ticks.wait(1000));
        QCOMPARE(data.sample(QStringLiteral("half")).quality, DataQuality::Old);
        QCOMPARE(data.sample(QStringLiteral("half")).value, QVariant(2));
        // Expiry keeps the value 2 in the sample and withdraws it from the published values. The
        // tick runs its own pass, since the report arrives without a call to evaluate().
        QVERIFY(data.values().value(QStringLiteral("half")).isNull());
        QCOMPARE(changes.count(), 1);
        // The report names the expired point alone; the other device point, fed at the same
        // moment, is not in it.
        QCOMPARE(changes.first().first().value<Message>().size(), 1);
        now = 1000000;
        QVERIFY(ticks.wait(1000));
        QCOMPARE(data.sample(QStringLiteral("never")).quality, DataQuality::Valid);
    }

    // The points of one record share one reading of the clocks; a given time stays the sample's.
    void samplesOfOneBatchShareTheirTime()
    {
        ProjectData data;
        data.configure(objectFromJson(R"({"points": [{"name": "p", "staleAfterMs": 100}, {"name": "q", "staleAfterMs": 100},
                                                {"name": "r"}]})"),
                       QString());
        qint64 clockReads = 0;
        qint64 now = 1000;
        // Counts its calls, so that the end of the test can tell a sample that reads the clock
        // from one that reuses the batch's reading.
        data.setMonotonicClock([&] {
            ++clockReads;
            return now;
        });
        const QDateTime taken = QDateTime::fromString(QStringLiteral("2024-05-01T10:00:00.000Z"), Qt::ISODateWithMs);
        const quint64 stream = nextDataStream();
        {
            // The inner braces end the batch before anything is checked. Samples set while it
            // exists share its clock reading.
            const ProjectData::SampleBatch batch(&data);
            data.setSample(QStringLiteral("p"), 1, source(kTcp, stream, kFirst), DataQuality::Valid);
            // Both clocks move on between p and q: the injected one by 50 ms and the wall clock by
            // at least 2 ms. Without sharing, q would get a later time and an expiry at 1150
            // instead of 1100.
            now = 1050;
            QTest::qSleep(2);
            data.setSample(QStringLiteral("q"), 2, source(kTcp, stream, kFirst), DataQuality::Valid);
            data.setSample(QStringLiteral("r"), 3, source(kTcp, stream, kFirst), DataQuality::Valid, taken);
        }
        QCOMPARE(data.sample(QStringLiteral("q")).time, data.sample(QStringLiteral("p")).time);
        QCOMPARE(data.sample(QStringLiteral("r")).time, taken);
        // Both were received at 1000: both are old at 1100.
        now = 1100;
        // Lets the event loop run so that the real timer can tick; the injected clock stands still
        // at 1100 meanwhile.
        QTest::qWait(150);
        QCOMPARE(data.sample(QStringLiteral("p")).quality, DataQuality::Old);
        QCOMPARE(data.sample(QStringLiteral("q")).quality, DataQuality::Old);

        // Outside a batch every sample reads the clocks.
        const QDateTime before = data.sample(QStringLiteral("p")).time;
        QTest::qSleep(2);
        clockReads = 0;
        // No batch is open here, so two samples must cause two clock reads. The sleep above makes
        // the new wall time later than the batch's.
        data.setSample(QStringLiteral("p"), 4, source(kTcp, stream, kFirst), DataQuality::Valid);
        data.setSample(QStringLiteral("q"), 5, source(kTcp, stream, kFirst), DataQuality::Valid);
        QCOMPARE(clockReads, 2);
        QVERIFY(data.sample(QStringLiteral("p")).time > before);
    }

    // Units read on the steady clock: those of one millisecond take the wall time the first of them
    // read, the next millisecond reads it again. A clock of the data's own reads it every unit.
    void unitsOfOneSteadyMillisecondShareTheWallTime()
    {
        ProjectData data;
        data.configure(objectFromJson(R"({"points": [{"name": "p"}, {"name": "q"}]})"), QString());
        const quint64 stream = nextDataStream();
        // Opens a batch with a given steady time, sets one sample and returns the time it was
        // stamped with. The batch ends when the lambda returns, so two calls are two separate
        // units.
        const auto unit = [&](ProjectData &into, qint64 steadyMs, const QString &name, int value) {
            const ProjectData::SampleBatch batch(&into, steadyMs);
            into.setSample(name, value, source(kTcp, stream, kFirst), DataQuality::Valid);
            return into.sample(name).time;
        };
        const QDateTime first = unit(data, 5000, QStringLiteral("p"), 1);
        QTest::qSleep(3);
        // The real clock has moved by 3 ms, but the steady time is again 5000, so q takes the wall
        // time that p read.
        QCOMPARE(unit(data, 5000, QStringLiteral("q"), 2), first);
        const QDateTime before = QDateTime::currentDateTimeUtc();
        const QDateTime next = unit(data, 5001, QStringLiteral("p"), 3);
        QVERIFY2(next >= before && next > first, qPrintable(next.toString(Qt::ISODateWithMs)));

        ProjectData own;
        own.configure(objectFromJson(R"({"points": [{"name": "p"}]})"), QString());
        // With a clock of its own installed, the steady time passed by the caller no longer serves
        // as the key for sharing, even though both units pass 5000 and the clock itself stands at
        // 7000.
        own.setMonotonicClock([] { return qint64(7000); });
        const QDateTime ownFirst = unit(own, 5000, QStringLiteral("p"), 1);
        QTest::qSleep(3);
        QVERIFY(unit(own, 5000, QStringLiteral("p"), 2) > ownFirst);
    }

    // A sample shows the last known value and time next to the current quality, whereas the
    // published values offer a value while the point is Valid. A screen can thus show an old
    // number marked as such, while a calculation doesn't use it.
    void publishingKeepsLastValueAndTime()
    {
        ProjectData data;
        data.configure(objectFromJson(R"({"points": [{"name": "p"}, {"name": "q"}]})"), QString());
        const QDateTime taken = QDateTime::fromString(QStringLiteral("2024-05-01T10:00:00.000Z"), Qt::ISODateWithMs);
        const quint64 stream = nextDataStream();
        data.setSample(QStringLiteral("p"), 5, source(kTcp, stream, kFirst), DataQuality::Valid, taken);
        QCOMPARE(data.sample(QStringLiteral("p")).time, taken);
        QCOMPARE(data.values().value(QStringLiteral("p")), QVariant(5));

        data.setSample(QStringLiteral("p"), QVariant(), source(kTcp, stream, kFirst), DataQuality::Invalid);
        QCOMPARE(data.sample(QStringLiteral("p")).quality, DataQuality::Invalid);
        QCOMPARE(data.sample(QStringLiteral("p")).value, QVariant(5));
        QVERIFY(data.values().value(QStringLiteral("p")).isNull());

        // A second source gives a sample with neither value nor time: both stay.
        data.setSample(QStringLiteral("q"), 7, source(kTcp, stream, kFirst), DataQuality::Valid, taken);
        // A different stream and endpoint, so this reading competes rather than replaces. The 8
        // appears nowhere; the sample keeps 7 and its time.
        data.setSample(QStringLiteral("q"), 8, source(kTcp, nextDataStream(), kSecond), DataQuality::Valid);
        const DataPointSample ambiguous = data.sample(QStringLiteral("q"));
        QCOMPARE(ambiguous.quality, DataQuality::SourceNotUnique);
        QCOMPARE(ambiguous.problem, kBoth);
        QCOMPARE(ambiguous.value, QVariant(7));
        QCOMPARE(ambiguous.time, taken);
        QVERIFY(data.values().value(QStringLiteral("q")).isNull());

        // Names that are not points are ignored everywhere.
        data.setSample(QStringLiteral("nope"), 1, source(kTcp, stream, kFirst), DataQuality::Valid);
        data.setProblem(QStringLiteral("nope"), DataQuality::SourceMisconfigured, QStringLiteral("x"));
        data.markOld(QStringLiteral("nope"), stream);
        // An unknown name must not create an entry, neither in the published values nor among the
        // points.
        QVERIFY(!data.values().contains(QStringLiteral("nope")));
        QCOMPARE(data.points().size(), 2);
    }

    void streamsCloseAndReadsFail()
    {
        ProjectData data;
        data.configure(objectFromJson(R"({"points": [{"name": "p"}, {"name": "c", "expression": "T['p'] + 1"}]})"), QString());
        data.evaluate();
        const quint64 stream = nextDataStream();
        data.setSample(QStringLiteral("p"), 1, source(kTcp, stream, kFirst), DataQuality::Valid);
        // A number this point has not been fed from. A failed read reported for another stream
        // must leave the point Valid.
        data.markOld(QStringLiteral("p"), stream + 1000);
        QCOMPARE(data.sample(QStringLiteral("p")).quality, DataQuality::Valid);
        data.evaluate();
        QCOMPARE(data.sample(QStringLiteral("c")).value, integer(2));

        data.markOld(QStringLiteral("p"), stream);
        // The stream is still open, so a failed read leaves the point Old with its value 1.
        // Closing the stream below adds the waiting text.
        QCOMPARE(data.sample(QStringLiteral("p")).quality, DataQuality::Old);
        QCOMPARE(data.sample(QStringLiteral("p")).value, QVariant(1));

        QSignalSpy spy(&data, &ProjectData::valuesChanged);
        // Closing a stream runs its own pass: the report has arrived and c is already Invalid
        // without a call to evaluate(). Closing it again changes no point and sends no second
        // report.
        data.invalidateStream(stream);
        QCOMPARE(spy.count(), 1);
        const DataPointSample waiting = data.sample(QStringLiteral("p"));
        QCOMPARE(waiting.quality, DataQuality::Old);
        QCOMPARE(waiting.problem, kWaitFirst);
        QCOMPARE(data.sample(QStringLiteral("c")).quality, DataQuality::Invalid);
        // The calculated point turns Invalid without a text; the reason is found on its operand p.
        QVERIFY(data.sample(QStringLiteral("c")).problem.isEmpty());
        data.invalidateStream(stream);
        QCOMPARE(spy.count(), 1);
    }

    // Clearing drops what the devices delivered, not what the project defines. The parameter keeps
    // its value, the misconfigured point keeps its text because no reading would bring that back,
    // and the device point returns to Waiting.
    void clearValuesKeepsParametersAndMisconfiguredPoints()
    {
        ProjectData data;
        data.configure(objectFromJson(R"({"points": [
            {"name": "k", "initialValue": 3},
            {"name": "m"},
            {"name": "d"},
            {"name": "c", "expression": "T['d'] + T['k']"}
        ]})"), QString());
        data.evaluate();
        const quint64 stream = nextDataStream();
        data.setSample(QStringLiteral("d"), 5, source(kTcp, stream, kFirst), DataQuality::Valid);
        data.setProblem(QStringLiteral("m"), DataQuality::SourceMisconfigured, QStringLiteral("没有与绑定模式匹配的连接"));
        data.evaluate();
        QCOMPARE(data.sample(QStringLiteral("c")).value, integer(8));

        data.clearValues();
        QCOMPARE(data.parameterSample(QStringLiteral("k")).quality, DataQuality::Valid);
        QCOMPARE(data.values().value(QStringLiteral("k")), integer(3));
        QCOMPARE(data.sample(QStringLiteral("m")).quality, DataQuality::SourceMisconfigured);
        QCOMPARE(data.sample(QStringLiteral("m")).problem, QStringLiteral("没有与绑定模式匹配的连接"));
        const DataPointSample device = data.sample(QStringLiteral("d"));
        QCOMPARE(device.quality, DataQuality::Waiting);
        QVERIFY(device.problem.isEmpty());
        QCOMPARE(device.value, QVariant(5));
        QVERIFY(data.values().value(QStringLiteral("d")).isNull());
        // clearValues() has already recalculated the points when it returns, so c is Invalid
        // because d no longer has a Valid sample.
        QCOMPARE(data.sample(QStringLiteral("c")).quality, DataQuality::Invalid);

        // The source was forgotten: another endpoint now takes the point without competing.
        data.setSample(QStringLiteral("d"), 6, source(kTcp, nextDataStream(), kSecond), DataQuality::Valid);
        QCOMPARE(data.sample(QStringLiteral("d")).quality, DataQuality::Valid);
    }

    // The points are listed in the reverse of their dependencies, so the store has to work out the
    // order itself: A = 3 gives B = 6, and then C = 7. Computing C first would use the old B and
    // need a second pass.
    void chainRecomputesInOnePass()
    {
        ProjectData data;
        data.configure(objectFromJson(R"({"points": [
            {"name": "C", "expression": "T['B'] + 1"},
            {"name": "B", "expression": "T['A'] * 2"},
            {"name": "A"},
            {"name": "other"},
            {"name": "Z", "expression": "T['other']"}
        ]})"), QString());
        data.evaluate();
        QSignalSpy spy(&data, &ProjectData::valuesChanged);
        data.setSample(QStringLiteral("A"), 3, source(kTcp, nextDataStream(), kFirst), DataQuality::Valid);
        data.evaluate();
        QCOMPARE(spy.count(), 1);
        const Message message = spy.first().first().value<Message>();
        // The names are sorted because this test is about which points are reported. Z and other
        // are absent, since nothing they depend on has changed.
        QStringList names;
        for (qsizetype i = 0; i < message.size(); ++i)
            names.append(message.keyAt(i));
        names.sort();
        QCOMPARE(names, (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
        QCOMPARE(message.value(QStringLiteral("B")), integer(6));
        QCOMPARE(message.value(QStringLiteral("C")), integer(7));
        QCOMPARE(data.sample(QStringLiteral("C")).quality, DataQuality::Valid);
    }

    // points() returns a hash that shares its data with the store until one of them is written.
    // The store must detach before it changes an entry, for calculated points as well as for those
    // it is fed.
    void copiesOfThePointsStayAsTheyWere()
    {
        ProjectData data;
        data.configure(objectFromJson(R"({"points": [{"name": "A"}, {"name": "B", "expression": "T['A'] * 2"}]})"), QString());
        data.evaluate();
        const QHash<QString, ProjectData::Point> before = data.points();
        const DataSource from = source(kTcp, nextDataStream(), kFirst);
        data.setSample(QStringLiteral("A"), 4, from, DataQuality::Valid);
        data.evaluate();
        QCOMPARE(data.sample(QStringLiteral("B")).value, integer(8));
        // Taken before A had a value, so B was calculated without its operand and the copy keeps
        // that Invalid state.
        QCOMPARE(before.value(QStringLiteral("B")).current.quality, DataQuality::Invalid);
        const QHash<QString, ProjectData::Point> during = data.points();
        data.setSample(QStringLiteral("A"), 5, from, DataQuality::Valid);
        data.evaluate();
        QCOMPARE(data.sample(QStringLiteral("B")).value, integer(10));
        QCOMPARE(during.value(QStringLiteral("B")).current.value, integer(8));
    }

    // A handle found before the change keeps reaching the point of its name, or nothing once the
    // name is gone, and never writes into a copy of the table held elsewhere.
    void pointHandlesFollowTheTable_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("byName"); // the write after the change goes by name, not by handle
        QTest::addColumn<bool>("exists"); // "A" is still a point after the change
        QTest::newRow("nothing") << "none" << false << true;
        QTest::newRow("point renamed") << "rename" << false << false;
        QTest::newRow("point removed") << "remove" << false << false;
        QTest::newRow("points added") << "grow" << false << true;
        QTest::newRow("copy held, handle writes") << "copy" << false << true;
        QTest::newRow("copy held, name writes") << "copy" << true << true;
        QTest::newRow("copy dropped, name writes") << "dropped" << true << true;
        QTest::newRow("another project data") << "other" << false << true;
    }

    // Fills a handle by writing through it, changes the table, then writes 2 and checks where it
    // landed. A handle is a shortcut beside the name, so a stale one has to fall back to looking
    // up the name instead of writing through an outdated entry.
    void pointHandlesFollowTheTable()
    {
        QFETCH(QString, change);
        QFETCH(bool, byName);
        QFETCH(bool, exists);
        const QString a = QStringLiteral("A");
        const QJsonObject logic = objectFromJson(R"({"points": [{"name": "A"}, {"name": "B", "expression": "T['A'] * 2"}]})");
        ProjectData data;
        data.configure(logic, QString());
        data.evaluate();
        ProjectData::PointHandle handle;
        const DataSource from = source(kTcp, nextDataStream(), kFirst);
        // The handle starts empty, and this first write by name and handle is what makes it point
        // at the entry of A.
        data.setSample(handle, a, 1, from, kValid);
        data.evaluate();
        QCOMPARE(data.sample(a).value, QVariant(1));
        QCOMPARE(data.publishedSample(handle, a)->value, QVariant(1));

        ProjectData other;
        ProjectData *target = &data;
        QHash<QString, ProjectData::Point> copy;
        if (change == QLatin1String("rename")) {
            data.configure(objectFromJson(R"({"points": [{"name": "A2"}, {"name": "B", "expression": "T['A2'] * 2"}]})"),
                           QString());
        } else if (change == QLatin1String("remove")) {
            data.configure(objectFromJson(R"({"points": [{"name": "B"}]})"), QString());
        } else if (change == QLatin1String("grow")) {
            QJsonArray points;
            // Two hundred further points make the hash grow, so the entry of A doesn't stay where
            // the handle found it, although the name still exists.
            for (int i = 0; i < 200; ++i)
                points.append(QJsonObject{{"name", QStringLiteral("p%1").arg(i)}});
            points.append(QJsonObject{{"name", a}});
            data.configure(QJsonObject{{"points", points}}, QString());
        } else if (change == QLatin1String("copy") || change == QLatin1String("dropped")) {
            copy = data.points();
            if (change == QLatin1String("dropped")) {
                // Written while shared, then the copy goes: the entries moved once.
                data.setSample(QStringLiteral("B"), 7, from, kValid);
                copy = {};
            }
        } else if (change == QLatin1String("other")) {
            other.configure(logic, QString());
            // The handle was filled from the first store and is now used with the second. The
            // write must reach the second one, and the first must still show 1 at the end.
            target = &other;
        }
        data.evaluate();

        if (byName)
            target->setSample(a, 2, from, kValid);
        else
            target->setSample(handle, a, 2, from, kValid);
        target->evaluate();
        // Returns a pointer into the table, or null when the name isn't a point. It is read before
        // the store is changed again.
        const DataPointSample *published = target->publishedSample(handle, a);
        QCOMPARE(published != nullptr, exists);
        if (exists) {
            QCOMPARE(target->sample(a).value, QVariant(2));
            QCOMPARE(published->value, QVariant(2));
            QCOMPARE(published->quality, kValid);
        }
        if (change == QLatin1String("rename"))
            QCOMPARE(data.sample(QStringLiteral("A2")).quality, DataQuality::Waiting);
        if (change == QLatin1String("copy")) {
            // The copy keeps A = 1 and B = 2, while the store has A = 2 and B = 4. A write through
            // the handle into the shared entry would have changed both.
            QCOMPARE(copy.value(a).current.value, QVariant(1));
            QCOMPARE(copy.value(QStringLiteral("B")).current.value, integer(2));
            QCOMPARE(data.sample(QStringLiteral("B")).value, integer(4));
        }
        if (change == QLatin1String("other"))
            QCOMPARE(data.sample(a).value, QVariant(1));
    }

    // A point fed a stream's readings through a handle and the source's stamp, inside batches,
    // publishes what the same readings fed by name without a stamp publish: every value bit for
    // bit with its type, source, time, quality and problem, the published values and the reports.
    void stampedReadingsPublishWhatReadingsByNamePublish_data()
    {
        QTest::addColumn<QList<StampedStep>>("steps");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const QString bad = QStringLiteral("value / 0");
        // The rows keep repeating a value and then disturb it, since a fast path for steady
        // readings is most at risk at the change: another type, a sign bit, a new quality or
        // problem, another source, or a table that has become shared.
        QList<std::pair<const char *, QList<StampedStep>>> rows{
            {"steady values", {{25.0}, {25.0}, {25.0}, {25.0}}},
            {"changing values", {{1.0}, {2.0}, {3.5}, {1e300}, {-7.25}, {integer(4)}, {integer(5)}}},
            {"signed zeros and NaN", {{0.0}, {-0.0}, {0.0}, {nan}, {nan}, {-0.0}, {1.0}}},
            {"type changes", {{3}, {3.0}, {integer(3)}, {QStringLiteral("3")}, {true}, {3.0}, {false}, {3.0}}},
            {"steady texts", {{QStringLiteral("OK")}, {QStringLiteral("OK")}, {QStringLiteral("OK")}}},
            {"changing texts",
             {{QStringLiteral("OK")}, {QStringLiteral("on")}, {QString()}, {QStringLiteral("")}, {QStringLiteral("長")},
              {QStringLiteral("on")}, {QStringLiteral("on"), DataQuality::ConversionFailed, bad}, {QStringLiteral("x")}}},
            {"texts and numbers",
             {{QStringLiteral("1")}, {1.0}, {QStringLiteral("1")}, {QStringLiteral("2")}, {integer(2)}, {QStringLiteral("2")}}},
            {"failing readings",
             {{1.0}, {QVariant(), DataQuality::ConversionFailed, bad}, {1.0}, {QVariant(), DataQuality::Invalid},
              {2.0}, {2.0, DataQuality::ConversionFailed, bad}, {2.0}, {2.0}}},
            {"quality changes", {{1.0}, {1.0, DataQuality::Old}, {1.0}, {2.0, DataQuality::Invalid}, {2.0}}},
            {"problem changes", {{1.0}, {1.0, kValid, QStringLiteral("x")}, {1.0}, {1.0, kValid, QStringLiteral("")}}},
            {"sources changing",
             {{1.0}, {2.0, kValid, {}, 1}, {3.0}, {3.0}, {StampedStep::CloseStream, 1}, {4.0}, {4.0}, {5.0, kValid, {}, 2},
              {StampedStep::CloseStream, 0}, {6.0, kValid, {}, 2}, {6.0, kValid, {}, 2}, {7.0}}},
            {"times given",
             {{1.0}, {2.0, kValid, {}, 0, true}, {3.0}, {3.0}, {4.0, kValid, {}, 0, true}, {4.0, kValid, {}, 0, true},
              {5.0}}},
            {"a failed read and a copy of the points",
             {{1.0}, {StampedStep::MarkOld, 0}, {1.0}, {2.0}, {StampedStep::CopyPoints, 0}, {3.0}, {3.0}, {4.0}}},
        };
        for (const auto &[name, steps] : rows)
            QTest::newRow(name) << steps;
    }

    // Two stores of the same project get the same steps, one by handle and stamp, the other by
    // name. After each step the samples, the published values, the number of reports and the
    // contents of the last report have to agree; no absolute result is stated, because the plain
    // path serves as the reference.
    void stampedReadingsPublishWhatReadingsByNamePublish()
    {
        QFETCH(QList<StampedStep>, steps);
        const QString a = QStringLiteral("a");
        const QJsonObject logic = objectFromJson(R"({"points": [{"name": "a"}, {"name": "b"}]})");
        ProjectData stamped;
        ProjectData byName;
        stamped.configure(logic, QString());
        byName.configure(logic, QString());
        stamped.evaluate();
        byName.evaluate();
        QSignalSpy stampedReports(&stamped, &ProjectData::valuesChanged);
        QSignalSpy byNameReports(&byName, &ProjectData::valuesChanged);
        // The held stream, another endpoint of the link, and a new stream of the held endpoint.
        const QList<DataSource> sources{source(kTcp, nextDataStream(), kFirst), source(kTcp, nextDataStream(), kSecond),
                                        source(kTcp, nextDataStream(), kFirst)};
        // One stamp per source, used whenever that source is sent, so equal stamps go with equal
        // sources.
        const QList<quint64> stamps{nextSourceStamp(), nextSourceStamp(), nextSourceStamp()};
        const QDateTime given = QDateTime::fromMSecsSinceEpoch(1'700'000'000'123, Qt::UTC);
        ProjectData::PointHandle handle;
        QHash<QString, ProjectData::Point> copy;
        // Each side's batch times by step, which the other point takes: a kept time is one of an
        // earlier step, and the two sides' batches of one step may fall into two milliseconds.
        QList<std::pair<QDateTime, QDateTime>> batchTimes;
        for (qsizetype i = 0; i < steps.size(); ++i) {
            const StampedStep &step = steps.at(i);
            const QString where = QStringLiteral("step %1: ").arg(i);
            if (step.kind == StampedStep::CloseStream) {
                stamped.invalidateStream(sources.at(step.source).streamId);
                byName.invalidateStream(sources.at(step.source).streamId);
            } else if (step.kind == StampedStep::MarkOld) {
                stamped.markOld(a, sources.at(step.source).streamId);
                byName.markOld(a, sources.at(step.source).streamId);
            } else if (step.kind == StampedStep::CopyPoints) {
                copy = stamped.points();
            } else {
                // A given time differs from step to step through the added index, so a time kept
                // from an earlier step can be told apart. A null time leaves the stamp to the
                // batch.
                const QDateTime time = step.timeGiven ? given.addMSecs(i) : QDateTime();
                {
                    const ProjectData::SampleBatch batch(&stamped);
                    // The other point first, so that the batch has read its clocks.
                    stamped.setSample(QStringLiteral("b"), 1.0, sources.at(0), kValid);
                    stamped.setSample(handle, a, step.value, sources.at(step.source), stamps.at(step.source),
                                      step.quality, time, step.problem);
                }
                {
                    const ProjectData::SampleBatch batch(&byName);
                    byName.setSample(QStringLiteral("b"), 1.0, sources.at(0), kValid);
                    byName.setSample(a, step.value, sources.at(step.source), step.quality, time, step.problem);
                }
                stamped.evaluate();
                byName.evaluate();
            }
            batchTimes.append({stamped.sample(QStringLiteral("b")).time, byName.sample(QStringLiteral("b")).time});
            const DataPointSample fast = stamped.sample(a);
            const DataPointSample plain = byName.sample(a);
            // The time is left out here and checked separately, because the two stores read the
            // wall clock at slightly different moments.
            QVERIFY2(sameReading(fast.value, plain.value) && fast.source == plain.source && fast.quality == plain.quality
                         && fast.problem == plain.problem,
                     qPrintable(where + describe(fast) + QStringLiteral(" instead of ") + describe(plain)));
            // Each took the time of its own batch of one step: the same one unless the clock moved
            // on between the two sides' batches.
            QVERIFY2(fast.time == plain.time
                         || std::any_of(batchTimes.cbegin(), batchTimes.cend(),
                                        [&](const auto &times) {
                                            return times.first == fast.time && times.second == plain.time;
                                        }),
                     qPrintable(where + describe(fast) + QStringLiteral(" instead of ") + describe(plain)));
            QVERIFY2(sameReading(stamped.values().value(a), byName.values().value(a)), qPrintable(where));
            // Compares the number of reports so far, so a step that is silent on one side must be
            // silent on the other too.
            QCOMPARE(stampedReports.size(), byNameReports.size());
            if (!stampedReports.isEmpty()) {
                const Message fastReport = stampedReports.last().first().value<Message>();
                const Message plainReport = byNameReports.last().first().value<Message>();
                QCOMPARE(fastReport.size(), plainReport.size());
                for (qsizetype k = 0; k < fastReport.size(); ++k) {
                    QCOMPARE(fastReport.keyAt(k), plainReport.keyAt(k));
                    QVERIFY2(sameReading(fastReport.pairs.at(k).second, plainReport.pairs.at(k).second),
                             qPrintable(where + fastReport.keyAt(k)));
                }
            }
        }
        // Filled by the one row with a CopyPoints step, where 2.0 was the last reading before the
        // copy. The later 3.0 and 4.0 must not show up in it.
        if (!copy.isEmpty())
            QCOMPARE(copy.value(a).current.value, QVariant(2.0));
    }

    // A calculation whose operands did not change keeps its result; any change of type or of a
    // single bit (0 and -0), and a new text after a configure, computes it anew.
    void calculationsFollowTheirOperandsBitForBit()
    {
        ProjectData data;
        data.configure(objectFromJson(R"({"points": [{"name": "A"}, {"name": "B", "expression": "T['A'] * 2"}]})"), QString());
        data.evaluate();
        QSignalSpy spy(&data, &ProjectData::valuesChanged);
        const DataSource from = source(kTcp, nextDataStream(), kFirst);
        // Feeds one value to A, runs a pass and returns the value of B. It returns an invalid
        // variant when B isn't Valid or when the report and the sample disagree in type, so such a
        // failure shows up in the caller's comparison. takeLast() relies on the pass having sent a
        // report.
        const auto calculated = [&](const QVariant &value) {
            data.setSample(QStringLiteral("A"), value, from, kValid);
            data.evaluate();
            const Message message = spy.takeLast().first().value<Message>();
            // The calculated point is reported with every pass that reaches it.
            const QVariant reported = message.value(QStringLiteral("B"));
            const DataPointSample sample = data.sample(QStringLiteral("B"));
            if (reported.metaType() != sample.value.metaType() || sample.quality != kValid)
                return QVariant();
            return sample.value;
        };
        QCOMPARE(calculated(3), integer(6));
        // The same operand again: the result may be reused, but B still appears in the report with
        // its value.
        QCOMPARE(calculated(3), integer(6));
        // 3 and 3.0 are equal as numbers, yet the result must change from integer 6 to real 6.0.
        // Reusing the kept result here would publish the wrong type.
        const QVariant fromDouble = calculated(3.0);
        QCOMPARE(fromDouble.typeId(), QMetaType::Double);
        QCOMPARE(fromDouble.toDouble(), 6.0);
        // Text that reads as an integer calculates as one, so "3" * 2 is the integer 6, not 6.0.
        QCOMPARE(calculated(QStringLiteral("3")), integer(6));
        QCOMPARE(calculated(QStringLiteral("3")).typeId(), QMetaType::LongLong);
        // -0.0 * 2 is -0.0 and 0.0 * 2 is 0.0. The two operands compare equal, so the sign is what
        // shows whether the result was computed anew after the switch.
        QVERIFY(std::signbit(calculated(-0.0).toDouble()));
        QVERIFY(!std::signbit(calculated(0.0).toDouble()));
        QVERIFY(std::signbit(calculated(-0.0).toDouble()));
        // The helper returns an invalid variant for more than one reason; the next line confirms
        // that here the reason is B's quality.
        QCOMPARE(calculated(QVariant()), QVariant());
        QCOMPARE(data.sample(QStringLiteral("B")).quality, DataQuality::Invalid);
        QCOMPARE(calculated(3), integer(6));

        data.configure(objectFromJson(R"({"points": [{"name": "A"}, {"name": "B", "expression": "T['A'] * 3"}]})"), QString());
        data.evaluate();
        spy.clear();
        // The operand is the same 3 as before the project changed, so a result kept from the old
        // expression would give 6 instead of 9.
        QCOMPARE(calculated(3), integer(9));
    }

    // A calculated point over points that hold reals gives what the full evaluation of its formula
    // gives against the same values, bit for bit, with the quality that follows from it.
    void calculatedPointsGiveWhatTheFullEvaluationGives_data()
    {
        QTest::addColumn<QString>("formula");
        // The formulas mix shapes that could be computed directly on doubles with ones that need
        // more care, such as division, remainder, powers, rounding, truth values and a branch.
        for (const char *formula :
             {"T['a'] * 1.8 + 32", "T['a'] > 25", "T['a'] / T['b']", "(T['a'] + T['b']) / 2", "T['a'] * 2",
              "T['a'] // 0.5 + T['b'] % 3", "T['a'] ** T['b']", "T['a'] - T['b'] if T['a'] > T['b'] else 0.0",
              "min(T['a'], T['b'], 1.5)", "clamp(T['a'], T['b'], 10.0)", "round(T['a'] * 0.1, 2)", "T['a'] / 0",
              "T['a'] and T['b']", "round(T['a'])"})
            QTest::newRow(formula) << QString::fromLatin1(formula);
    }

    // calculate() evaluates the formula text against the values just published and acts as the
    // reference. The test holds no expected numbers of its own.
    void calculatedPointsGiveWhatTheFullEvaluationGives()
    {
        QFETCH(QString, formula);
        QJsonObject calculated{{"name", "c"}, {"expression", formula}};
        ProjectData data;
        data.configure(QJsonObject{{"points", QJsonArray{QJsonObject{{"name", "a"}}, QJsonObject{{"name", "b"}},
                                                         calculated}}},
                       QString());
        data.evaluate();
        // Signed zeros, magnitudes whose products overflow, a subnormal and a value without an
        // exact binary form: the places where two ways of computing one formula drift apart in
        // their last bits.
        const QList<double> reals{0.0, -0.0, 1.5, -2.5, 26.0, 3.0, 1e300, -1e300, 1e-320, 0.1};
        const DataSource from = source(kTcp, nextDataStream(), kFirst);
        // Visits the 10 x 10 pairs with a changing fastest. At i = 25, a is reals[5] = 3.0 and b
        // is reals[2] = 1.5.
        for (qsizetype i = 0; i < reals.size() * reals.size(); ++i) {
            const double a = reals.at(i % reals.size());
            const double b = reals.at(i / reals.size());
            data.setSample(QStringLiteral("a"), a, from, kValid);
            data.setSample(QStringLiteral("b"), b, from, kValid);
            data.evaluate();
            const QVariant expected = data.calculate(formula);
            const DataPointSample sample = data.sample(QStringLiteral("c"));
            // Seventeen significant digits identify a double uniquely, so the message is enough to
            // repeat the failing pair.
            const QString where = QStringLiteral("a %1, b %2: ").arg(a, 0, 'g', 17).arg(b, 0, 'g', 17);
            QCOMPARE(sample.quality, expected.isValid() ? kValid : DataQuality::Invalid);
            if (expected.isValid()) {
                QVERIFY2(sameReading(sample.value, expected),
                         qPrintable(where + describe(sample) + QStringLiteral(" instead of ") + expected.toString()));
                QVERIFY2(sameReading(data.values().value(QStringLiteral("c")), expected), qPrintable(where));
            }
        }
    }

    // The same for operands of every kind a point may publish, in an order that changes their
    // types and repeats them: integers at their limits, truth values, texts, reals that are not
    // finite, and points without a valid sample. The kept result of a pass must never stand for
    // a new one unless the full evaluation gives that very value of that very type.
    void calculatedPointsFollowOperandsOfEveryKind_data()
    {
        QTest::addColumn<QString>("formula");
        for (const char *formula :
             {"T['a'] * 1.8 + 32", "T['a'] > 25", "T['a'] / T['b']", "T['a'] * 2", "T['a'] + T['b']",
              "T['a'] // T['b']", "T['a'] % 7", "T['a'] > T['b']", "T['a'] if T['b'] else -T['a']",
              "T['a'] == T['b']", "not T['a']", "T['a'] and T['b']", "T['a'] * T['b'] + 0.5",
              "T['b']", "abs(T['a']) - 1", "T['a'] & 255"})
            QTest::newRow(formula) << QString::fromLatin1(formula);
    }

    // Drives the calculation with operands that change type, value and quality between passes. The
    // same points are used throughout, so what one pass keeps is present when the next one starts;
    // fresh points per pair would not test that.
    void calculatedPointsFollowOperandsOfEveryKind()
    {
        QFETCH(QString, formula);
        QJsonObject calculated{{"name", "c"}, {"expression", formula}};
        ProjectData data;
        data.configure(QJsonObject{{"points", QJsonArray{QJsonObject{{"name", "a"}}, QJsonObject{{"name", "b"}},
                                                         calculated}}},
                       QString());
        data.evaluate();
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        // Each operand with the quality it is published with; a quality other than Valid
        // publishes no value. Reals that are not finite follow finite ones, which the kept
        // operand then holds.
        const QList<std::pair<QVariant, DataQuality>> operands{
            {26.0, kValid}, {26.0, kValid}, {3, kValid}, {3, kValid}, {3.0, kValid}, {-0.0, kValid},
            {0.0, kValid}, {true, kValid}, {false, kValid}, {integer(std::numeric_limits<qint64>::max()), kValid},
            {integer(std::numeric_limits<qint64>::min()), kValid}, {QVariant::fromValue<quint64>(~0ULL), kValid},
            {uint(4294967295u), kValid}, {1.5, kValid}, {nan, kValid}, {nan, kValid}, {2.0, kValid},
            {inf, kValid}, {-1.0, kValid}, {-inf, kValid}, {26.0, kValid},
            {QStringLiteral("12"), kValid}, {QStringLiteral("2.5"), kValid}, {QStringLiteral("x"), kValid},
            {QStringLiteral("nan"), kValid}, {2.5, kValid}, {2.5, DataQuality::Invalid}, {2.5, kValid},
            {QVariant(), kValid}, {1e300, kValid}, {-7, kValid}, {-7.0, kValid}, {0, kValid}};
        const DataSource from = source(kTcp, nextDataStream(), kFirst);
        // Every pair of operands in two orders: a walks fast and b slowly, then the other way.
        const qsizetype n = operands.size();
        // With 33 operands this makes 2 * 33 * 33 = 2178 passes. At step 40, a is operands[7]
        // (true) and b is operands[1] (26.0); 1089 steps later the two are exchanged.
        for (qsizetype i = 0; i < 2 * n * n; ++i) {
            const qsizetype step = i % (n * n);
            const bool swapped = i >= n * n;
            const auto &first = operands.at(swapped ? step / n : step % n);
            const auto &second = operands.at(swapped ? step % n : step / n);
            data.setSample(QStringLiteral("a"), first.first, from, first.second);
            data.setSample(QStringLiteral("b"), second.first, from, second.second);
            data.evaluate();
            // Evaluated after the pass, against the same published values the pass used, so an
            // operand that isn't Valid is missing for both.
            const QVariant expected = data.calculate(formula);
            const DataPointSample sample = data.sample(QStringLiteral("c"));
            const QString where =
                QStringLiteral("step %1, a %2 %3, b %4 %5: ")
                    .arg(i)
                    .arg(QString::fromLatin1(first.first.typeName()), first.first.toString(),
                         QString::fromLatin1(second.first.typeName()), second.first.toString());
            QVERIFY2(sample.quality == (expected.isValid() ? kValid : DataQuality::Invalid),
                     qPrintable(where + describe(sample)));
            const QVariant published = data.values().value(QStringLiteral("c"));
            // After an invalid result the sample may still carry an older value, so just the
            // quality and the published value are judged in that case.
            if (expected.isValid()) {
                QVERIFY2(sameReading(sample.value, expected),
                         qPrintable(where + describe(sample) + QStringLiteral(" instead of ") + expected.toString()));
                QVERIFY2(sameReading(published, expected), qPrintable(where));
            } else {
                QVERIFY2(!published.isValid() || published.isNull(), qPrintable(where));
            }
        }
    }

    // Neither point can be computed before the other, so both are left out of the derived points
    // and stay Waiting. They don't become Invalid, because no calculation ran for them.
    void cyclesCalculateNothing()
    {
        ProjectData data;
        data.configure(objectFromJson(R"({"points": [
            {"name": "A", "expression": "T['B'] + 1"},
            {"name": "B", "expression": "T['A'] + 1"}
        ]})"), QString());
        QVERIFY(data.derivedPoints().isEmpty());
        data.evaluate();
        QCOMPARE(data.sample(QStringLiteral("A")).quality, DataQuality::Waiting);
        QCOMPARE(data.sample(QStringLiteral("B")).quality, DataQuality::Waiting);
    }

    // Four qualities other than Valid, each brought about in a different way below. The calculated
    // point must react to all four in the same manner.
    void missingOperandsMakeCalculationsInvalid_data()
    {
        QTest::addColumn<int>("trouble");
        QTest::newRow("old") << int(DataQuality::Old);
        QTest::newRow("waiting") << int(DataQuality::Waiting);
        QTest::newRow("source not unique") << int(DataQuality::SourceNotUnique);
        QTest::newRow("conversion failed") << int(DataQuality::ConversionFailed);
    }
    // Starts from a working calculation (1 + 1 = 2), spoils the operand and then restores it. The
    // calculated point turns Invalid while keeping 2 in its sample, and it comes back once the
    // operand is Valid again.
    void missingOperandsMakeCalculationsInvalid()
    {
        QFETCH(int, trouble);
        ProjectData data;
        data.configure(objectFromJson(R"({"points": [{"name": "a"}, {"name": "x", "expression": "T['a']+1"}]})"), QString());
        const quint64 stream = nextDataStream();
        data.setSample(QStringLiteral("a"), 1, source(kTcp, stream, kFirst), DataQuality::Valid);
        data.evaluate();
        QCOMPARE(data.sample(QStringLiteral("x")).value, integer(2));

        switch (DataQuality(trouble)) {
        case DataQuality::Old:
            data.markOld(QStringLiteral("a"), stream);
            break;
        case DataQuality::Waiting:
            data.setProblem(QStringLiteral("a"), DataQuality::Waiting, QString());
            break;
        case DataQuality::SourceNotUnique:
            // A second endpoint while the first stream is open. The 9 is not taken over; the point
            // becomes ambiguous and keeps 1.
            data.setSample(QStringLiteral("a"), 9, source(kTcp, nextDataStream(), kSecond), DataQuality::Valid);
            break;
        default:
            data.setSample(QStringLiteral("a"), QVariant(), source(kTcp, stream, kFirst), DataQuality::ConversionFailed,
                           {}, QStringLiteral("换算失败"));
            break;
        }
        // Confirms that the branch really produced the quality of the row; otherwise the checks
        // below could pass for another reason.
        QCOMPARE(data.sample(QStringLiteral("a")).quality, DataQuality(trouble));
        data.evaluate();
        const DataPointSample calculated = data.sample(QStringLiteral("x"));
        QCOMPARE(calculated.quality, DataQuality::Invalid);
        QVERIFY(calculated.problem.isEmpty());
        QCOMPARE(calculated.value, integer(2));
        QVERIFY(data.values().value(QStringLiteral("x")).isNull());

        // Sets the quality back without a new reading. The operand kept its value 1 in each of the
        // four cases, so publishing it as Valid is enough for the calculation to work again.
        data.setProblem(QStringLiteral("a"), DataQuality::Valid, QString());
        data.evaluate();
        QCOMPARE(data.sample(QStringLiteral("x")).quality, DataQuality::Valid);
    }

    void textValuesReadAsNumbers_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("integer text") << QVariant(QStringLiteral("42")) << integer(42);
        QTest::newRow("real text") << QVariant(QStringLiteral("4.5")) << QVariant(4.5);
        QTest::newRow("word") << QVariant(QStringLiteral("abc")) << QVariant();
        // 9223372036854775808 is 2^63, one more than the largest qint64, so the text can't be held
        // as a signed integer and reads as a real.
        QTest::newRow("huge integer text") << QVariant(QStringLiteral("9223372036854775808")) << QVariant(9223372036854775808.0);
        QTest::newRow("bool") << QVariant(true) << QVariant(true);
        QTest::newRow("double") << QVariant(0.25) << QVariant(0.25);
        QTest::newRow("infinite") << QVariant(qInf()) << QVariant();
    }
    // Reads the value back through the plainest expression, T['t'], once with calculate() and once
    // as a calculated point. Text is turned into a number when it reads as one; a word or an
    // infinite real gives no result and makes the calculated point Invalid.
    void textValuesReadAsNumbers()
    {
        QFETCH(QVariant, value);
        QFETCH(QVariant, expected);
        ProjectData data;
        data.configure(objectFromJson(R"({"points": [{"name": "t"}, {"name": "c", "expression": "T['t']"}]})"), QString());
        data.setSample(QStringLiteral("t"), value, source(kTcp, nextDataStream(), kFirst), DataQuality::Valid);
        data.evaluate();
        const QVariant result = data.calculate(QStringLiteral("T['t']"));
        QCOMPARE(result, expected);
        // Needed beside the comparison of values, which would accept 42.0 for the integer 42.
        QCOMPARE(result.metaType(), expected.metaType());
        QCOMPARE(data.sample(QStringLiteral("c")).quality, expected.isValid() ? DataQuality::Valid : DataQuality::Invalid);
        QVERIFY(!data.calculate(QStringLiteral("T['t'] +")).isValid());
        QVERIFY(!data.calculate(QStringLiteral("T['nothing']")).isValid());
    }

    // A store that was never configured has nothing to report. Configuring an empty project still
    // counts as a change, so the next pass sends one report with no names, and the pass after it
    // is silent.
    void evaluatesOnlyWhenSomethingChanged()
    {
        ProjectData data;
        QSignalSpy spy(&data, &ProjectData::valuesChanged);
        data.evaluate();
        QCOMPARE(spy.count(), 0);
        data.configure(QJsonObject(), QString());
        data.evaluate();
        QCOMPARE(spy.count(), 1);
        QVERIFY(spy.first().first().value<Message>().isEmpty());
        data.evaluate();
        QCOMPARE(spy.count(), 1);
    }

    // The references list each name once, whichever kind of quotes the text uses, and the text
    // itself keeps its blanks. An expression that can't be parsed yields no references.
    void conditionsListTheirReferences()
    {
        const ProjectData::Condition condition = ProjectData::condition(QStringLiteral(" T['a'] > 1 and T[\"b\"] or T['a'] "));
        QCOMPARE(condition.expression, QStringLiteral(" T['a'] > 1 and T[\"b\"] or T['a'] "));
        QCOMPARE(condition.references, (QSet<QString>{QStringLiteral("a"), QStringLiteral("b")}));
        QVERIFY(ProjectData::condition(QStringLiteral("1 +")).references.isEmpty());
    }

    // The type of the initial value decides how the text is read, and integer rules refine that
    // for numbers. Refusals come in two kinds: text that doesn't read as the required type, and a
    // value the input rules don't accept.
    void setsParameters_data()
    {
        QTest::addColumn<QString>("initial");   // JSON of "initialValue"
        QTest::addColumn<QString>("rules");     // JSON of the input rules; empty for none
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QVariant>("stored");   // also the type; invalid when refused
        QTest::addColumn<QString>("problem");   // of a refusal with errors reported
        const QString noRules;
        const QString integerRules = QStringLiteral(R"({"inputType": "integer"})");
        const QString mismatch = QStringLiteral("工程参数的值与类型不匹配");
        const QString outOfRange = QStringLiteral("工程参数转换后的值超出输入范围或类型");
        // The initial 0 is an integer in the project, yet without rules a number is stored as a
        // real: "12" becomes 12.0.
        QTest::newRow("numeric") << "0" << noRules << "12" << true << QVariant(12.0) << QString();
        QTest::newRow("numeric real") << "0.5" << noRules << " 2.5 " << true << QVariant(2.5) << QString();
        QTest::newRow("numeric word") << "0" << noRules << "twelve" << false << QVariant() << mismatch;
        QTest::newRow("integer rules") << "0" << integerRules << "12" << true << integer(12) << QString();
        QTest::newRow("integer rules negative") << "0" << integerRules << "-5" << true << integer(-5) << QString();
        QTest::newRow("integer rules fraction") << "0" << integerRules << "1.5" << false << QVariant() << mismatch;
        // 2^64 - 1 is too large for qint64 and is kept as quint64. On the negative side there is
        // no wider type, so one below the smallest qint64 is refused in the row after this.
        QTest::newRow("integer rules unsigned") << "0" << integerRules << "18446744073709551615" << true
                                                << QVariant::fromValue<quint64>(18446744073709551615ULL) << QString();
        QTest::newRow("integer rules below signed range") << "0" << integerRules << "-9223372036854775809" << false
                                                          << QVariant() << mismatch;
        QTest::newRow("decimal rules keep reals") << "0" << QStringLiteral(R"({"inputType": "decimal"})") << "7"
                                                  << true << QVariant(7.0) << QString();
        QTest::newRow("bool on") << "false" << noRules << "on" << true << QVariant(true) << QString();
        // The boolean initial value takes precedence over the integer rules: "0" is stored as
        // false, not as the integer 0.
        QTest::newRow("bool with integer rules") << "false" << integerRules << "0" << true << QVariant(false) << QString();
        QTest::newRow("bool maybe") << "false" << noRules << "maybe" << false << QVariant() << mismatch;
        // Blanks belong to a text parameter and are kept, while the numeric row " 2.5 " above has
        // them ignored.
        QTest::newRow("string") << "\"a\"" << noRules << " b " << true << QVariant(QStringLiteral(" b ")) << QString();
        // Even with "clamp" the value 150 is refused against a maximum of 100, in the same way as
        // with "reject"; it is not stored as 100.
        QTest::newRow("clamped maximum") << "0"
                                         << QStringLiteral(R"({"inputType": "integer", "inputMax": 100, "outOfRange": "clamp"})")
                                         << "150" << false << QVariant() << outOfRange;
        QTest::newRow("rejected maximum") << "0"
                                          << QStringLiteral(R"({"inputType": "integer", "inputMax": 100, "outOfRange": "reject"})")
                                          << "150" << false << QVariant() << outOfRange;
        QTest::newRow("within maximum") << "0" << QStringLiteral(R"({"inputType": "integer", "inputMax": 100})") << "100"
                                        << true << integer(100) << QString();
        QTest::newRow("bad rules") << "0" << QStringLiteral(R"({"inputType": "colour"})") << "1" << false << QVariant()
                                   << outOfRange;
    }
    // Runs every row twice, with refusals ignored and with refusals reported. The return value is
    // the same in both modes; what differs is whether a refusal leaves a trace on the parameter.
    void setsParameters()
    {
        QFETCH(QString, initial);
        QFETCH(QString, rules);
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QFETCH(QVariant, stored);
        QFETCH(QString, problem);
        const QJsonObject logic = objectFromJson(QStringLiteral(R"({"points": [{"name": "k", "initialValue": %1}]})")
                                                .arg(initial).toUtf8().constData());
        // Empty when the row has no rules, which is distinct from rules with nothing set.
        std::optional<LineInputRules> inputRules;
        if (!rules.isEmpty())
            inputRules.emplace(QJsonDocument::fromJson(rules.toUtf8()).object());

        for (const auto errors : {ProjectData::ParameterErrors::Ignore, ProjectData::ParameterErrors::Report}) {
            // A new store for each mode, so an outcome of the first round can't be the starting
            // point of the second.
            ProjectData data;
            data.configure(logic, QString());
            data.evaluate();
            const DataPointSample before = data.parameterSample(QStringLiteral("k"));
            QCOMPARE(data.setParameter(QStringLiteral("k"), text, errors, inputRules), accepted);
            const DataPointSample after = data.parameterSample(QStringLiteral("k"));
            if (accepted) {
                QCOMPARE(after.quality, DataQuality::Valid);
                QCOMPARE(after.value, stored);
                // The value comparison above accepts 12.0 for 12, so the stored type is checked on
                // its own.
                QCOMPARE(after.value.metaType(), stored.metaType());
                QCOMPARE(data.values().value(QStringLiteral("k")), stored);
            } else if (errors == ProjectData::ParameterErrors::Report) {
                QCOMPARE(after.quality, DataQuality::Invalid);
                QCOMPARE(after.problem, problem);
                // A reported refusal keeps the last good value in the sample but withdraws it from
                // the published values, so calculations stop using the parameter until a valid
                // text arrives.
                QCOMPARE(after.value, before.value);
                QVERIFY(data.values().value(QStringLiteral("k")).isNull());
            } else {
                QCOMPARE(after.quality, DataQuality::Valid);
                QCOMPARE(after.value, before.value);
                // An unchanged time shows that nothing was published, not that the same value was
                // published again.
                QCOMPARE(after.time, before.time);
            }
        }
    }

    // Setting a parameter to what it already holds succeeds without a report. Equality is looser
    // in the default mode, where a number is read as a real and compared by value, and stricter
    // with integer rules, where the type counts as well.
    void unchangedParametersPublishNothing()
    {
        ProjectData data;
        data.configure(objectFromJson(R"({"points": [{"name": "k", "initialValue": 12}, {"name": "b", "initialValue": true}]})"),
                       QString());
        data.evaluate();
        QSignalSpy spy(&data, &ProjectData::valuesChanged);
        // 12.0 equals the integer 12 as a value; in integer mode only the same type is equal.
        QVERIFY(data.setParameter(QStringLiteral("k"), QStringLiteral("12")));
        QCOMPARE(spy.count(), 0);
        const LineInputRules integerRules(QJsonObject{{QStringLiteral("inputType"), QStringLiteral("integer")}});
        // The parameter still holds the integer 12 from the project, because the call before this
        // one stored nothing. The type matches and the call is silent.
        QVERIFY(data.setParameter(QStringLiteral("k"), QStringLiteral("12"), ProjectData::ParameterErrors::Report, integerRules));
        QCOMPARE(spy.count(), 0);
        QVERIFY(data.setParameter(QStringLiteral("k"), QStringLiteral("13")));
        QCOMPARE(spy.count(), 1);
        // The previous call stored 13.0. In integer mode the result is the integer 13, a different
        // type, so this publishes although the number is the same.
        QVERIFY(data.setParameter(QStringLiteral("k"), QStringLiteral("13"), ProjectData::ParameterErrors::Report, integerRules));
        QCOMPARE(spy.count(), 2);
        QCOMPARE(data.parameterSample(QStringLiteral("k")).value, integer(13));

        // After a refusal the same value publishes again, since the parameter is no longer Valid.
        QVERIFY(!data.setParameter(QStringLiteral("b"), QStringLiteral("maybe"), ProjectData::ParameterErrors::Report));
        QCOMPARE(spy.count(), 3);
        // The value is true as before, but the refusal had made the parameter Invalid, and the
        // publish is what restores Valid.
        QVERIFY(data.setParameter(QStringLiteral("b"), QStringLiteral("true")));
        QCOMPARE(spy.count(), 4);
        QCOMPARE(data.parameterSample(QStringLiteral("b")).quality, DataQuality::Valid);
    }

    // Keeps the two ways of writing apart: setParameter() and invalidateParameter() refuse device
    // points and unknown names without a report, and setSample() leaves a parameter as it is.
    void onlyParametersAreSet()
    {
        ProjectData data;
        data.configure(objectFromJson(R"({"points": [{"name": "d"}, {"name": "k", "initialValue": 1}]})"), QString());
        data.evaluate();
        QSignalSpy spy(&data, &ProjectData::valuesChanged);
        for (const QString &name : {QStringLiteral("d"), QStringLiteral("unknown")}) {
            QVERIFY(!data.setParameter(name, QStringLiteral("x"), ProjectData::ParameterErrors::Report));
            // The text "1" would be acceptable as a number, so this refusal is about the kind of
            // point and not about the text.
            QVERIFY(!data.setParameter(name, QStringLiteral("1"), ProjectData::ParameterErrors::Report));
            data.invalidateParameter(name, QStringLiteral("bad"));
        }
        QCOMPARE(spy.count(), 0);
        QCOMPARE(data.sample(QStringLiteral("d")).quality, DataQuality::Waiting);
        QVERIFY(!data.values().contains(QStringLiteral("unknown")));
        QVERIFY(!data.parameterSample(QStringLiteral("d")).value.isValid());

        // Device readings never reach a parameter.
        data.setSample(QStringLiteral("k"), 99, source(kTcp, nextDataStream(), kFirst), DataQuality::Valid);
        QCOMPARE(data.parameterSample(QStringLiteral("k")).value, integer(1));

        data.invalidateParameter(QStringLiteral("k"), QStringLiteral("请输入整数"));
        QCOMPARE(spy.count(), 1);
        // The same problem text a second time changes nothing and sends no further report.
        data.invalidateParameter(QStringLiteral("k"), QStringLiteral("请输入整数"));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(data.parameterSample(QStringLiteral("k")).quality, DataQuality::Invalid);
        QCOMPARE(data.parameterSample(QStringLiteral("k")).problem, QStringLiteral("请输入整数"));
    }

    // A slot that changes a parameter from within a report starts a nested pass. At each report
    // the published values must already fit together, and the nested pass must not be lost or
    // merged into the outer one.
    void slotsMaySetParametersDuringAPass()
    {
        ProjectData data;
        data.configure(objectFromJson(R"({"points": [
            {"name": "a"},
            {"name": "k", "initialValue": 1},
            {"name": "twice", "expression": "T['k'] * 2"},
            {"name": "sum", "expression": "T['a'] + T['twice']"}
        ]})"), QString());
        data.evaluate();
        QList<Message> seen;
        bool consistent = true;
        connect(&data, &ProjectData::valuesChanged, &data, [&](const Message &message) {
            seen.append(message);
            const Message &values = data.values();
            const QVariant k = values.value(QStringLiteral("k"));
            // The calculated value has to match the parameter published beside it at every report.
            // A report sent between storing k and recalculating twice would break this.
            if (k.isValid() && values.value(QStringLiteral("twice")) != QVariant::fromValue<qint64>(k.toLongLong() * 2))
                consistent = false;
            // Limits the change to the first report, since the nested one comes through this slot
            // too.
            if (seen.size() == 1)
                data.setParameter(QStringLiteral("k"), QStringLiteral("5"));
        });
        data.setSample(QStringLiteral("a"), 10, source(kTcp, nextDataStream(), kFirst), DataQuality::Valid);
        data.evaluate();
        QVERIFY(consistent);
        QCOMPARE(seen.size(), 2);
        QVERIFY(seen.at(0).contains(QStringLiteral("sum")));
        QVERIFY(seen.at(1).contains(QStringLiteral("twice")));
        // After the slot k is 5, so twice is 10 and sum is 10 + 10 = 20. The variants are compared
        // by number here, not by type.
        QCOMPARE(data.sample(QStringLiteral("sum")).value, QVariant(20.0));
    }

    // Passes of the same names, of other names, of a new project at the same places, and one run
    // from a slot amid another's report: each listener hears exactly the pass's own names and
    // values, and the outer report stays as it was for the listeners after the slot.
    // A calculated point's sample is the calculation's whole (no source, no problem, the result or
    // the last value kept) whatever published it between passes, and every pass reports each
    // changed name once: those changed before the pass in the order of their first change, then
    // the calculated ones.
    void calculatedSamplesStayWholeBetweenOtherPublishes_data()
    {
        QTest::addColumn<QString>("formula");
        QTest::addColumn<QString>("between");
        for (const char *formula : {"T['a'] * 1.8 + 32", "T['a'] > 25"}) {
            // Each word names something that happens to the calculated point, or to the whole
            // store, between two passes. The position of a reading, before or after the one of a,
            // shows in the order of the reported names.
            for (const char *between : {"nothing", "reading after", "reading before", "failed reading", "problem",
                                        "clear"})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(formula), QLatin1String(between))))
                    << QString::fromLatin1(formula) << QString::fromLatin1(between);
        }
    }

    // Calculated points normally come from passes, but a reading or a problem can be published to
    // them as well. The next pass must then replace the whole sample, including the device source
    // and the problem text, and not just the value.
    void calculatedSamplesStayWholeBetweenOtherPublishes()
    {
        QFETCH(QString, formula);
        QFETCH(QString, between);
        const QString a = QStringLiteral("a");
        const QString c = QStringLiteral("c");
        ProjectData data;
        data.configure(QJsonObject{{"points", QJsonArray{QJsonObject{{"name", a}},
                                                         QJsonObject{{"name", c}, {"expression", formula}}}}},
                       QString());
        data.evaluate();
        QSignalSpy spy(&data, &ProjectData::valuesChanged);
        const DataSource from = source(kTcp, nextDataStream(), kFirst);
        // Has a link, an endpoint and an identity that differ from those of a, so a source left
        // over on the calculated point is easy to notice.
        const DataSource device = source(QStringLiteral("dev"), nextDataStream(), kSecond, QStringLiteral("id7"));
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const QList<std::pair<QVariant, DataQuality>> readings{
            {3.0, kValid}, {3.0, kValid}, {26.0, kValid}, {26.0, kValid}, {-0.0, kValid}, {0.0, kValid},
            {nan, kValid}, {QStringLiteral("12"), kValid}, {QVariant(), DataQuality::Invalid}, {3, kValid},
            {2.5, kValid}, {2.5, kValid}, {QVariant(), DataQuality::Invalid}, {30.0, kValid}};
        QVariant kept; // the value the calculated sample keeps when a pass gives none
        // Goes through the 14 readings twice, so the second round meets points that already carry
        // a history.
        for (qsizetype i = 0; i < 2 * readings.size(); ++i) {
            const auto &reading = readings.at(i % readings.size());
            // Every other pass, so that a calculation follows a calculation and another publish.
            const bool touch = i % 2 == 1;
            // The names the coming report should list. It starts with a, and c goes in front or
            // behind depending on when it was touched.
            QStringList order{a};
            if (touch && between == QLatin1String("clear")) {
                data.clearValues();
            } else if (touch && between == QLatin1String("reading before")) {
                data.setSample(c, 7.5, device, kValid);
                // A value published to the calculated point becomes its last value. If the pass
                // then gives no result, the sample shows this 7.5 and not the previous
                // calculation.
                kept = 7.5;
                order.prepend(c);
            }
            data.setSample(a, reading.first, from, reading.second);
            if (touch && between == QLatin1String("reading after")) {
                data.setSample(c, integer(-4), device, kValid);
                kept = integer(-4);
                order.append(c);
            } else if (touch && between == QLatin1String("failed reading")) {
                data.setSample(c, QVariant(), device, DataQuality::ConversionFailed, {}, QStringLiteral("换算失败"));
                order.append(c);
            } else if (touch && between == QLatin1String("problem")) {
                data.setProblem(c, DataQuality::SourceMisconfigured, QStringLiteral("来源配置错误"));
                order.append(c);
            }
            // An untouched calculated point joins at the end, as one the pass reaches. One that
            // was touched keeps its earlier place and isn't listed twice.
            if (!order.contains(c))
                order.append(c);
            data.evaluate();
            const QString where = QStringLiteral("step %1: ").arg(i);
            const QVariant expected = data.calculate(formula);
            if (expected.isValid())
                kept = expected;
            const DataPointSample sample = data.sample(c);
            QVERIFY2(sample.quality == (expected.isValid() ? kValid : DataQuality::Invalid),
                     qPrintable(where + describe(sample)));
            // The source is the default one even when a device reading was published to c just
            // before the pass.
            QVERIFY2(sample.source == DataSource(), qPrintable(where + describe(sample)));
            QVERIFY2(sample.problem.isEmpty() && sample.time.isValid(), qPrintable(where + describe(sample)));
            QVERIFY2(sameReading(sample.value, kept), qPrintable(where + describe(sample)));
            // clearValues() can send a report of its own, so the last report is taken and not the
            // number of them.
            const Message report = spy.last().first().value<Message>();
            QStringList names;
            for (qsizetype k = 0; k < report.size(); ++k)
                names.append(report.keyAt(k));
            QCOMPARE(names, order);
            QVERIFY2(sameReading(report.value(c), expected.isValid() ? expected : QVariant()), qPrintable(where));
            QVERIFY2(sameReading(data.values().value(c), report.value(c)), qPrintable(where));
            QVERIFY2(sameReading(report.value(a), data.values().value(a)), qPrintable(where));
        }
    }

    // Passes report what changed before each of them, each name once in the order of its first
    // change, then the calculated points they reach, with the published values: passes of the
    // same names, of other orders, fewer or more names, repeated samples and values of changing
    // types, and a pass that a slot starts from inside another.
    void passesReportWhatChangedBeforeThem_data()
    {
        QTest::addColumn<QList<QStringList>>("passes");
        QTest::addColumn<bool>("alarm");
        QTest::addColumn<bool>("calculated");
        // The words "nest" and "configure" are not points: the first arms a parameter change
        // inside the report, the second replaces the project. The other words are points to be fed
        // in that order.
        const QList<std::pair<const char *, QList<QStringList>>> rows{
            {"same names", {{"a", "b"}, {"a", "b"}, {"a", "b"}, {"a", "b"}}},
            {"order changes", {{"a", "b"}, {"b", "a"}, {"a", "b"}, {"a", "b"}}},
            {"fewer and more names", {{"a", "b"}, {"a"}, {"a", "b"}, {"b", "a", "d"}, {"a", "b"}, {"a", "b"}}},
            {"repeated samples", {{"a", "b", "a"}, {"a", "b"}, {"b", "b", "a"}, {"a", "b", "b"}}},
            {"slot sets a parameter", {{"a", "b"}, {"a", "b", "nest"}, {"a", "b"}, {"a", "b", "nest"}, {"a", "b"}}},
            {"names after a new project", {{"a", "b"}, {"a", "b"}, {"configure"}, {"a", "b"}, {"a", "b"}}},
        };
        for (const auto &[name, passes] : rows) {
            // Every list of passes runs with and without an alarm and a calculated point, because
            // both add work to a pass. The alarm must not change which names are reported.
            QTest::addRow("%s", name) << passes << false << false;
            QTest::addRow("%s, with an alarm", name) << passes << true << false;
            QTest::addRow("%s, with a calculated point", name) << passes << false << true;
            QTest::addRow("%s, with both", name) << passes << true << true;
        }
    }

    // Builds the expected list of names beside the events and compares it with what the slot
    // heard. Values are checked inside the slot, while the report is being delivered, against the
    // values published at that moment.
    void passesReportWhatChangedBeforeThem()
    {
        QFETCH(QList<QStringList>, passes);
        QFETCH(bool, alarm);
        QFETCH(bool, calculated);
        QJsonObject logic = objectFromJson(R"({"points": [
            {"name": "a"}, {"name": "b"}, {"name": "d"}, {"name": "k", "initialValue": 1}
        ]})");
        if (calculated) {
            QJsonArray points = logic.value("points").toArray();
            points.append(QJsonObject{{"name", "c"}, {"expression", "T['a'] + T['k']"}});
            logic.insert("points", points);
        }
        // Separate from the column value because the "configure" step replaces the project by one
        // without the calculated point, after which c must no longer be expected.
        bool calculates = calculated;
        if (alarm)
            logic.insert("alarms", QJsonArray{QJsonObject{{"id", "x"}, {"condition", "T['d'] > 1"}}});
        ProjectData data;
        data.configure(logic, QString());
        data.evaluate();
        QList<QStringList> heardNames;
        bool nest = false;
        int parameter = 1;
        connect(&data, &ProjectData::valuesChanged, &data, [&](const Message &message) {
            QStringList names;
            for (qsizetype i = 0; i < message.size(); ++i) {
                const QString &name = message.keyAt(i);
                names.append(name);
                QVERIFY2(sameReading(message.pairs.at(i).second, data.values().value(name)), qPrintable(name));
            }
            heardNames.append(names);
            // Clears the flag before changing the parameter. The nested report runs this same
            // slot, and a flag still set would start another change without end.
            if (std::exchange(nest, false))
                data.setParameter(QStringLiteral("k"), QString::number(++parameter));
        });
        const QList<QVariant> values{1, 1, 2.5, -0.0, 0.0, QStringLiteral("x"), QVariant(), 2.5, integer(7), 7.0};
        const DataSource from = source(kTcp, nextDataStream(), kFirst);
        QList<QStringList> expected;
        qsizetype step = 0;
        for (const QStringList &pass : std::as_const(passes)) {
            if (pass == QStringList{QStringLiteral("configure")}) {
                data.configure(objectFromJson(R"({"points": [{"name": "b"}, {"name": "a"}, {"name": "d"}]})"), QString());
                data.evaluate();
                // The first pass of a new project reports its points in the order they are
                // defined: b, a, d.
                expected.append({QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("d")});
                calculates = false;
                continue;
            }
            QStringList names;
            for (const QString &name : pass) {
                if (name == QLatin1String("nest")) {
                    nest = true;
                    continue;
                }
                // The position in the list of values runs on from pass to pass, so the same names
                // arrive with other values and types each time.
                const QVariant &value = values.at(step++ % values.size());
                data.setSample(name, value, from, value.isValid() ? kValid : DataQuality::Invalid);
                // A point fed twice in one pass is reported once, at the place of its first
                // change: b, b, a gives b, a.
                if (!names.contains(name))
                    names.append(name);
            }
            data.evaluate();
            if (calculates && names.contains(QStringLiteral("a")))
                names.append(QStringLiteral("c"));
            expected.append(names);
            // The slot notes the outer names before it changes the parameter, so the nested report
            // with k, and c if it is calculated, follows in the list.
            if (pass.contains(QStringLiteral("nest")))
                expected.append(calculates ? QStringList{QStringLiteral("k"), QStringLiteral("c")}
                                           : QStringList{QStringLiteral("k")});
        }
        QCOMPARE(heardNames, expected);
    }

    // Passes of the same changes as an earlier one recompute the calculated points that one
    // reached, from operands as published, and report the same names: with values of changing
    // types, a copy of the points held across the pass, passes inside batches (nested ones too)
    // and a pass that a slot starts from inside another. Every calculated sample is what its
    // expression gives against the published values, stamped with its pass's time.
    void repeatedPassesCalculateFromWhatIsPublished_data()
    {
        QTest::addColumn<QList<QStringList>>("passes");
        QTest::addColumn<QString>("around");
        const QList<std::pair<const char *, QList<QStringList>>> rows{
            {"same names", {{"a"}, {"a"}, {"a"}, {"a"}, {"a"}, {"a"}, {"a"}, {"a"}, {"a"}, {"a"}, {"a"}, {"a"}}},
            {"two names", {{"a", "b"}, {"a", "b"}, {"a", "b"}, {"a", "b"}, {"a", "b"}, {"a", "b"}, {"a", "b"}}},
            {"names alternate", {{"a"}, {"a"}, {"b"}, {"b"}, {"a"}, {"a"}, {"a", "b"}, {"a", "b"}, {"b", "a"}, {"a"}}},
            {"a slot sets a parameter",
             {{"a"}, {"a"}, {"a", "nest"}, {"a"}, {"a"}, {"a", "nest"}, {"a", "nest"}, {"a"}, {"a"}}},
            {"parameter between", {{"a"}, {"a"}, {"k"}, {"a"}, {"a"}, {"k"}, {"k"}, {"a"}, {"a"}}},
        };
        for (const auto &[name, passes] : rows) {
            // The last word describes what surrounds each pass: nothing, one or two open batches,
            // a copy that keeps the table shared, or a pause that separates the passes in time.
            for (const char *around : {"nothing", "batch", "nested batches", "copy held", "milliseconds apart"})
                QTest::addRow("%s, %s", name, around) << passes << QString::fromLatin1(around);
        }
    }

    // The three calculated points form a chain: c1 depends on a and k, c2 on c1 and b, c3 on c2
    // and b. A change of a or k therefore reaches all three, while b alone reaches c2 and c3. The
    // set of reported names tells which part of the chain a pass covered.
    void repeatedPassesCalculateFromWhatIsPublished()
    {
        QFETCH(QList<QStringList>, passes);
        QFETCH(QString, around);
        const QStringList calculated{QStringLiteral("c1"), QStringLiteral("c2"), QStringLiteral("c3")};
        // The same expressions as in the project below, in the order of the names in calculated.
        // They are evaluated anew by calculate() and have to be edited together with the project
        // text.
        const QStringList formulas{QStringLiteral("T['a'] * 2 + T['k']"), QStringLiteral("T['c1'] > T['b']"),
                                   QStringLiteral("T['c2'] + T['b']")};
        ProjectData data;
        data.configure(objectFromJson(R"({"points": [
            {"name": "a"}, {"name": "b"}, {"name": "k", "initialValue": 1},
            {"name": "c1", "expression": "T['a'] * 2 + T['k']"}, {"name": "c2", "expression": "T['c1'] > T['b']"},
            {"name": "c3", "expression": "T['c2'] + T['b']"}
        ]})"), QString());
        data.evaluate();
        QList<QStringList> heardNames;
        bool nest = false;
        int parameter = 1;
        connect(&data, &ProjectData::valuesChanged, &data, [&](const Message &message) {
            QStringList names;
            for (qsizetype i = 0; i < message.size(); ++i) {
                const QString &name = message.keyAt(i);
                names.append(name);
                QVERIFY2(sameReading(message.pairs.at(i).second, data.values().value(name)), qPrintable(name));
            }
            heardNames.append(names);
            if (std::exchange(nest, false))
                data.setParameter(QStringLiteral("k"), QString::number(++parameter));
        });
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const QList<QVariant> values{2.5,  3.5, 3.5, -0.0, 0.0, integer(7), 7.0, QStringLiteral("12"),
                                     QStringLiteral("x"), QVariant(), nan, 1, true, 40.25};
        const DataSource from = source(kTcp, nextDataStream(), kFirst);
        QList<QStringList> expected;
        qsizetype step = 0;
        // Belongs to c3, the end of the chain. Each pass that changes an input reaches it, so its
        // time stands for the time of the last pass.
        QDateTime lastTime = data.sample(calculated.last()).time;
        for (qsizetype p = 0; p < passes.size(); ++p) {
            const QStringList &pass = passes.at(p);
            const QString where = QStringLiteral("pass %1: ").arg(p);
            QStringList names;
            if (around == QLatin1String("milliseconds apart"))
                QTest::qSleep(2);
            {
                // The outer batch is declared first, so the inner one is destroyed before it and
                // they close in the reverse of the order in which they opened.
                std::optional<ProjectData::SampleBatch> outer;
                std::optional<ProjectData::SampleBatch> inner;
                if (around != QLatin1String("nothing"))
                    outer.emplace(&data);
                for (const QString &name : pass) {
                    if (name == QLatin1String("nest")) {
                        nest = true;
                        continue;
                    }
                    // Opened at the first point of the pass and kept open to its end, so the
                    // readings and evaluate() run inside both batches.
                    if (around == QLatin1String("nested batches") && !inner)
                        inner.emplace(&data);
                    if (name == QLatin1String("k")) {
                        // Setting a parameter runs a pass immediately. If the list holds nothing
                        // else, names stays empty and the evaluate() below has nothing left to
                        // report.
                        data.setParameter(name, QString::number(++parameter));
                        // The parameter's own pass reports it with the points it reaches.
                        expected.append(QStringList{name} + calculated);
                        continue;
                    }
                    const QVariant &value = values.at(step++ % values.size());
                    data.setSample(name, value, from, value.isValid() ? kValid : DataQuality::Invalid);
                    if (!names.contains(name))
                        names.append(name);
                }
                // Has to stay alive across evaluate(): the shared table forces the pass to detach
                // before it writes its results.
                const QHash<QString, ProjectData::Point> held = around == QLatin1String("copy held")
                                                                    ? data.points()
                                                                    : QHash<QString, ProjectData::Point>();
                const DataPointSample calculatedBefore = data.sample(calculated.first());
                const QDateTime before = QDateTime::currentDateTimeUtc();
                data.evaluate();
                const QDateTime after = QDateTime::currentDateTimeUtc();
                if (!names.isEmpty()) {
                    // mid(1) drops c1 when only b was fed, because c1 doesn't depend on b.
                    expected.append(names
                                    + (names.contains(QStringLiteral("a")) ? calculated : calculated.mid(1)));
                    if (pass.contains(QStringLiteral("nest")))
                        expected.append(QStringList{QStringLiteral("k")} + calculated);
                }
                // Each calculated sample is its expression against what is published now; those
                // the last pass reached (c3 always among them) share its time.
                const QDateTime time = data.sample(calculated.last()).time;
                // When b alone changed, c1 isn't recalculated and keeps the time of an earlier
                // pass. It is then left out of the comparison of times below.
                const bool reachesFirst = names.isEmpty() || names.contains(QStringLiteral("a"))
                                          || pass.contains(QStringLiteral("nest"));
                for (qsizetype i = 0; i < calculated.size(); ++i) {
                    const DataPointSample sample = data.sample(calculated.at(i));
                    const QVariant value = data.calculate(formulas.at(i));
                    const QString described = where + describe(sample);
                    QVERIFY2(sample.quality == (value.isValid() ? kValid : DataQuality::Invalid), qPrintable(described));
                    // Without a result the sample shows whatever value it last had, so it is
                    // compared only when there is one. The published value is checked in both
                    // cases.
                    if (value.isValid())
                        QVERIFY2(sameReading(sample.value, value), qPrintable(described));
                    QVERIFY2(sameReading(data.values().value(calculated.at(i)), value.isValid() ? value : QVariant()),
                             qPrintable(described));
                    QVERIFY2(sample.source == DataSource() && sample.problem.isEmpty(), qPrintable(described));
                    if (i > 0 || reachesFirst)
                        QVERIFY2(sample.time == time, qPrintable(described));
                }
                // Leaves out passes where a parameter change set the last time, and requires the
                // stamp to lie between the wall clock readings taken around evaluate().
                if (!names.isEmpty() && !pass.contains(QStringLiteral("nest")))
                    QVERIFY2(time >= before && time <= after, qPrintable(where + time.toString(Qt::ISODateWithMs)));
                // A pass a few milliseconds after the last one never keeps that one's time.
                if (around == QLatin1String("milliseconds apart"))
                    QVERIFY2(time > lastTime, qPrintable(where + time.toString(Qt::ISODateWithMs)));
                lastTime = time;
                // A copy held across the pass keeps what the points were before it.
                if (around == QLatin1String("copy held"))
                    QVERIFY2(sameSample(held.value(calculated.first()).current, calculatedBefore),
                             qPrintable(where + describe(held.value(calculated.first()).current)));
            }
        }
        QCOMPARE(heardNames, expected);
    }

    // Spells out the reports of a short history in full. The second slot is connected after the
    // one that starts the nested pass, so it shows whether the outer report survives a pass that
    // runs in the middle of its delivery.
    void everyPassReportsItsOwnNames()
    {
        ProjectData data;
        data.configure(objectFromJson(R"({"points": [
            {"name": "a"}, {"name": "b"}, {"name": "k", "initialValue": 1},
            {"name": "c", "expression": "T['a'] + T['k']"}
        ]})"), QString());
        data.evaluate();
        // Writes a report as "name=value" in its own order, so one comparison covers the names,
        // the order and the values.
        const auto report = [](const Message &message) {
            QStringList parts;
            for (qsizetype i = 0; i < message.size(); ++i)
                parts.append(message.keyAt(i) + QLatin1Char('=') + message.pairs.at(i).second.toString());
            return parts.join(QLatin1Char(' '));
        };
        QStringList heard;
        QStringList heardAfter;
        bool nest = false;
        connect(&data, &ProjectData::valuesChanged, &data, [&](const Message &message) {
            heard.append(report(message));
            if (std::exchange(nest, false))
                data.setParameter(QStringLiteral("k"), QStringLiteral("5"));
        });
        connect(&data, &ProjectData::valuesChanged, &data,
                [&](const Message &message) { heardAfter.append(report(message)); });
        const DataSource from = source(kTcp, nextDataStream(), kFirst);
        data.setSample(QStringLiteral("a"), 1, from, kValid);
        data.setSample(QStringLiteral("b"), QStringLiteral("x"), from, kValid);
        data.evaluate();
        data.setSample(QStringLiteral("a"), 2, from, kValid);
        data.setSample(QStringLiteral("b"), QStringLiteral("y"), from, kValid);
        data.evaluate();
        // b feeds no calculation, so this pass reports it alone, without c and without the names
        // of the pass before.
        data.setSample(QStringLiteral("b"), QStringLiteral("z"), from, kValid);
        data.evaluate();
        // The outer pass gives c = 3 + 1 = 4. The slot then sets k to 5, and the nested pass gives
        // c = 3 + 5 = 8.
        nest = true;
        data.setSample(QStringLiteral("a"), 3, from, kValid);
        data.setSample(QStringLiteral("b"), QStringLiteral("w"), from, kValid);
        data.evaluate();
        QCOMPARE(heard,
                 (QStringList{QStringLiteral("a=1 b=x c=2"), QStringLiteral("a=2 b=y c=3"), QStringLiteral("b=z"),
                              QStringLiteral("a=3 b=w c=4"), QStringLiteral("k=5 c=8")}));
        // The nested pass is heard by the later listener first, then the outer one as it was.
        QCOMPARE(heardAfter,
                 (QStringList{QStringLiteral("a=1 b=x c=2"), QStringLiteral("a=2 b=y c=3"), QStringLiteral("b=z"),
                              QStringLiteral("k=5 c=8"), QStringLiteral("a=3 b=w c=4")}));

        // A new project with other names at the same places.
        data.configure(objectFromJson(R"({"points": [{"name": "p"}, {"name": "q"}, {"name": "r"}]})"), QString());
        data.evaluate();
        heard.clear();
        // p and q take the places a and b had in the old project. A report reused by position
        // would still carry the old names.
        data.setSample(QStringLiteral("p"), 7, from, kValid);
        data.setSample(QStringLiteral("q"), 8, from, kValid);
        data.evaluate();
        QCOMPARE(heard, QStringList{QStringLiteral("p=7 q=8")});
    }

    // The slot replaces the project while its report is being delivered, so the pass has to finish
    // without relying on the points it started with. configure() sends no report itself, which is
    // why the count stays at 1 until the next evaluate() reports the new project.
    void slotsMayReconfigureDuringAPass()
    {
        ProjectData data;
        const QJsonObject logic = objectFromJson(R"({"points": [{"name": "a"}, {"name": "b", "expression": "T['a']"}]})");
        data.configure(logic, QString());
        int passes = 0;
        connect(&data, &ProjectData::valuesChanged, &data, [&] {
            if (++passes == 1)
                data.configure(objectFromJson(R"({"points": [{"name": "z", "initialValue": 1}]})"), QString());
        });
        data.evaluate();
        QCOMPARE(passes, 1);
        QCOMPARE(data.points().size(), 1);
        data.evaluate();
        QCOMPARE(passes, 2);
    }
};

// Supplies the program's entry point for this test class. The moc include after it is needed
// because the Q_OBJECT class is defined in this source file: its meta-object code has to be
// compiled together with it for the test slots to be found.
TMSL_TEST_GUILESS_MAIN(TstProjectData)
#include "tst_project_data.moc"
