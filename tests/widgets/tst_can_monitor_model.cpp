/*
 * Checks the CAN monitor's table model and its filter proxy. Frames enter through add, wait as
 * pending rows, and become visible rows and model signals when refresh runs; in the log mode a row
 * is one frame in arrival order, in the summary mode it gathers the frames of one key in display
 * order. Two long random runs back up the hand-written cases: one checks invariantProblem after
 * each step, the other compares the model with ScanningSummary, a slower and simpler version of
 * the same rules. LoopbackLink brings in a real link with a DBC file where names, signals or link
 * descriptions matter; elsewhere the link is null.
 */
#include "widgets/can_widgets.h"

#include "comm/can/can_link.h"
#include "comm/comm_hub.h"
#include "core/can/can_signal_set.h"
#include "tests/support/can_test_frames.h"
#include "tests/support/test_main.h"
#include "tests/support/test_support.h"
#include "tests/widgets/support/zone_scope.h"
#include "widgets/can_recorder.h"

#include <QAbstractItemModelTester>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QTextDocument>
#include <QUuid>

#include <algorithm>
#include <map>
#include <memory>
#include <tuple>

using namespace tmsl;
using Row = CanMonitorModel::Row;

namespace {

constexpr int kSortRole = CanMonitorModel::SortRole;
constexpr int kLineRole = CanMonitorModel::LineCountRole;

// The stream number, not the link id, separates the rows of two sources. Calls with the default
// arguments therefore describe the same source, and their frames of one identifier meet in one
// summary row.
DataSource canSource(const QString &linkId = QStringLiteral("can1"), quint64 stream = 1, const QString &endpoint = {})
{
    DataSource source;
    source.linkId = linkId;
    source.streamId = stream;
    source.endpoint = endpoint;
    source.isCan = true;
    return source;
}

// A time of 0 stands for a frame without a time: its time cell stays empty and it takes part in no
// period.
CanFrame frameAt(quint32 id, qint64 timeMs, bool extended = false, const char *hex = "01")
{
    CanFrame frame = canFrame(id, extended, hex);
    frame.timestampMs = timeMs;
    return frame;
}

// A transportFrames other than 0 is what marks a frame as reassembled and gives it a summary row
// apart from single frames of the same identifier. The type cell shows the number, here "TP (3)"
// by default.
CanFrame reassembled(quint32 id, qint64 timeMs, quint16 wireFrames = 3)
{
    CanFrame frame = frameAt(id, timeMs, false, "0102030405060708090A");
    frame.transportFrames = wireFrames;
    return frame;
}

// Expected texts further down depend on this file: standard identifier 0x100 must be MotorStatus
// with the signals Speed and Temp, and extended 0x18FF50FE must have a name containing "brake".
QString monitorDbcPath()
{
    return test::testDataDir(__FILE__) + QStringLiteral("/fixtures/can/monitor.dbc");
}

// A CAN link opened directly on the virtual adapter's loopback (its own bus), with the monitor's
// DBC file: the signal set and description that rows take from a real link.
struct LoopbackLink {
    // A failed open does not stop the construction, so a test has to check opened first and can
    // print error. Two instances given the same channel name sit on the same bus and hear each
    // other.
    explicit LoopbackLink(const QString &channel = QStringLiteral("Loopback"), const QString &dbcPath = monitorDbcPath())
    {
        CanSettings settings;
        settings.adapter = QStringLiteral("虚拟 CAN");
        settings.channel = channel;
        opened = link.open(settings, dbcPath, {}, {}, &error);
    }
    CanLink link;
    bool opened = false;
    QString error;
};

// The model's notifications as short texts, in the order they came.
struct Publications {
    // The lambdas keep the address of this object, and the connections last until the model is
    // destroyed. The object must therefore stay where it is, and the model must not publish
    // anything after it is gone. Tests create it after their setup steps, so that events holds
    // just the calls under test.
    explicit Publications(QAbstractItemModel *model)
    {
        QObject::connect(model, &QAbstractItemModel::rowsInserted, model, [this](const QModelIndex &, int first, int last) {
            events << QStringLiteral("insert %1-%2").arg(first).arg(last);
        });
        QObject::connect(model, &QAbstractItemModel::rowsRemoved, model, [this](const QModelIndex &, int first, int last) {
            events << QStringLiteral("remove %1-%2").arg(first).arg(last);
        });
        QObject::connect(model, &QAbstractItemModel::modelReset, model, [this] { events << QStringLiteral("reset"); });
        QObject::connect(model, &QAbstractItemModel::layoutChanged, model, [this] { events << QStringLiteral("layout"); });
        QObject::connect(model, &QAbstractItemModel::dataChanged, model,
                         [this](const QModelIndex &from, const QModelIndex &to, const QList<int> &roles) {
                             QStringList roleTexts;
                             for (const int role : roles)
                                 roleTexts << QString::number(role);
                             // Reads as first row, first column, last row, last column, then the
                             // role numbers: "changed 1,0-3,10 [0 256 257]" covers rows 1 to 3 and
                             // columns 0 to 10. In these texts 0 is the display role, 256 the sort
                             // role and 257 the line count role.
                             events << QStringLiteral("changed %1,%2-%3,%4 [%5]")
                                           .arg(from.row())
                                           .arg(from.column())
                                           .arg(to.row())
                                           .arg(to.column())
                                           .arg(roleTexts.join(QLatin1Char(' ')));
                         });
    }
    QStringList events;
};

// Sequence numbers count frames in order of arrival from 1, so this list shows which frames a
// model kept and how it ordered them.
QList<quint64> rowSequences(const QList<Row> &rows)
{
    QList<quint64> result;
    for (const Row &row : rows)
        result << row.sequence;
    return result;
}

// A single frame and a reassembled one with the same identifier give the same text, so a list may
// hold "0x012" twice for two different rows.
QStringList idTexts(const QList<Row> &rows)
{
    QStringList result;
    for (const Row &row : rows)
        result << Can::idText(row.id.value, row.id.extended) + (row.sent ? QStringLiteral(" TX") : QString());
    return result;
}

// A position outside the table becomes an invalid index and then an invalid variant, which
// headersAndRoles uses to test the edges.
QVariant modelCell(const CanMonitorModel &model, int row, int column, int role = Qt::DisplayRole)
{
    return model.data(model.index(row, column), role);
}

// The invariants between calls; an empty text when they hold.
QString invariantProblem(const CanMonitorModel &model)
{
    const QList<Row> &rows = model.rows();
    // Compared with the model's own maximum, not with the number passed to setMaxRows, because the
    // random run also passes zero, negative and very large numbers.
    if (rows.size() > model.maxRows())
        return QStringLiteral("%1 rows above the maximum %2").arg(rows.size()).arg(model.maxRows());
    // Pending rows are limited as well, so a view that is not refreshed for a long time does not
    // make the model grow without end.
    if (model.pendingLog().size() > model.maxRows() || model.pendingCount() > model.maxRows())
        return QStringLiteral("more rows pending than the maximum");
    for (const Row &row : rows) {
        // Sequence 0 would be a row that has never taken a frame; a number above lastSequence
        // would be one not yet given out.
        if (row.sequence == 0 || row.sequence > model.lastSequence())
            return QStringLiteral("sequence %1 outside 1..%2").arg(row.sequence).arg(model.lastSequence());
    }
    // The two modes use separate state. A log row is found by its position, so the key index and
    // the pending summary rows must be empty here, just as the pending log must be empty in the
    // summary mode below.
    if (model.scrolling()) {
        if (!model.rowIndex().isEmpty() || model.pendingCount() != 0)
            return QStringLiteral("summary state in the log mode");
        for (qsizetype i = 1; i < rows.size(); ++i) {
            // Strictly rising, so a frame published twice is caught as well as two frames in the
            // wrong order.
            if (rows.at(i - 1).sequence >= rows.at(i).sequence)
                return QStringLiteral("log rows out of sequence at %1").arg(i);
        }
        return {};
    }
    if (!model.pendingLog().isEmpty())
        return QStringLiteral("log rows pending in the summary mode");
    // Equal sizes together with the position check below prove a one-to-one match: each row is
    // found under its key, no two rows share a key, and no key of a removed row is left behind.
    if (model.rowIndex().size() != rows.size())
        return QStringLiteral("index of %1 keys for %2 rows").arg(model.rowIndex().size()).arg(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const CanMonitorModel::RowKey key = CanMonitorModel::rowKey(rows.at(i));
        if (model.rowIndex().value(key, -1) != i)
            return QStringLiteral("row %1 not indexed at its position").arg(i);
        // A key in both places would split its frames between two rows, and the next refresh would
        // insert a duplicate.
        if (model.isPending(key))
            return QStringLiteral("row %1 both published and pending").arg(i);
        // The order must be strict. Two neighbours that compare as equal would leave the place of
        // an inserted row undecided.
        if (i > 0 && !CanMonitorModel::displayLess(rows.at(i - 1), rows.at(i)))
            return QStringLiteral("summary rows out of display order at %1").arg(i);
    }
    return {};
}

// The summary mode as first written: the pending row to give way is found by a scan for the
// smallest sequence. The model keeps its pending rows in update order instead; both must publish
// the same rows.
class ScanningSummary {
public:
    // The first six fields are filled by position in add, so their order matters; sequence and
    // frameCount start at 0 and are set right after.
    struct Entry {
        quint64 stream = 0;
        QString linkId;
        quint32 id = 0;
        bool extended = false;
        bool sent = false;
        bool reassembled = false;
        quint64 sequence = 0;
        quint64 frameCount = 0;

        // The link id is no part of the key, since the stream already identifies the source. It
        // does count in displayKey, where it comes before the stream.
        auto key() const { return std::make_tuple(stream, id, extended, sent, reassembled); }
        auto displayKey() const { return std::make_tuple(id, extended, sent, reassembled, linkId, stream); }
    };

    explicit ScanningSummary(int maxRows) : m_maxRows(maxRows) {}

    void add(const QList<CanFrame> &frames, bool sent, const DataSource &source)
    {
        for (const CanFrame &frame : frames) {
            // Works as a search key first and becomes the new entry if neither list holds its key.
            Entry probe{source.streamId, source.linkId, frame.id, frame.extended, sent, frame.transportFrames != 0};
            Entry *entry = nullptr;
            // A published row takes its update in place, before any refresh. The pointer stays
            // valid because add never inserts into or removes from m_rows.
            for (Entry &row : m_rows) {
                if (row.key() == probe.key())
                    entry = &row;
            }
            // try_emplace returns an entry already pending under this key unchanged, so its frame
            // count goes on; otherwise it stores the probe with a count of 0.
            if (!entry)
                entry = &m_pending.try_emplace(probe.key(), probe).first->second;
            entry->sequence = ++m_lastSequence;
            ++entry->frameCount;
            // One frame adds at most one entry, so removing one is enough. The entry just touched
            // has the highest sequence and is safe from removal while the maximum is at least 1.
            // With a maximum of 2 and A #1 and B #2 pending, C #3 removes A; a later frame of A
            // starts again with a count of 1.
            if (qsizetype(m_pending.size()) > m_maxRows) {
                auto oldest = m_pending.begin();
                for (auto it = m_pending.begin(); it != m_pending.end(); ++it) {
                    if (it->second.sequence < oldest->second.sequence)
                        oldest = it;
                }
                m_pending.erase(oldest);
            }
        }
    }

    // Publishes in two sorts: by sequence to drop the rows updated longest ago, then by displayKey
    // for the final order. With a maximum of 2, rows 0x300 #3, 0x100 #2 and 0x200 #4 lose 0x100
    // and end as 0x200, 0x300. Both steps are needed, as the first leaves the rows in update
    // order.
    void refresh()
    {
        for (auto &[key, entry] : m_pending)
            m_rows.append(entry);
        m_pending.clear();
        if (m_rows.size() > m_maxRows) {
            std::sort(m_rows.begin(), m_rows.end(), [](const Entry &a, const Entry &b) { return a.sequence < b.sequence; });
            m_rows.remove(0, m_rows.size() - m_maxRows);
        }
        std::sort(m_rows.begin(), m_rows.end(), [](const Entry &a, const Entry &b) { return a.displayKey() < b.displayKey(); });
    }

    const QList<Entry> &rows() const { return m_rows; }

private:
    int m_maxRows;
    quint64 m_lastSequence = 0;
    QList<Entry> m_rows;
    std::map<std::tuple<quint64, quint32, bool, bool, bool>, Entry> m_pending;
};

// One line per row: stream, hexadecimal identifier, three flag letters, sequence and frame count.
// Stream 1, identifier 0x10, standard, received, not reassembled, last updated by frame 7 and
// holding three frames gives "1/10/SR- #7 x3".
QStringList describe(const QList<ScanningSummary::Entry> &entries)
{
    QStringList result;
    for (const auto &entry : entries) {
        result << QStringLiteral("%1/%2/%3%4%5 #%6 x%7")
                      .arg(entry.stream)
                      .arg(entry.id, 0, 16)
                      .arg(entry.extended ? "X" : "S", entry.sent ? "T" : "R", entry.reassembled ? "P" : "-")
                      .arg(entry.sequence)
                      .arg(entry.frameCount);
    }
    return result;
}

// Must produce exactly the same format as the overload above, because the two lists are compared
// as text. Whether a row is reassembled is read from its latest frame; that is reliable because
// frames of the two kinds never share a row.
QStringList describe(const QList<Row> &rows)
{
    QStringList result;
    for (const Row &row : rows) {
        result << QStringLiteral("%1/%2/%3%4%5 #%6 x%7")
                      .arg(row.source.streamId)
                      .arg(row.id.value, 0, 16)
                      .arg(row.id.extended ? "X" : "S", row.sent ? "T" : "R", row.frame.transportFrames != 0 ? "P" : "-")
                      .arg(row.sequence)
                      .arg(row.frameCount);
    }
    return result;
}

} // namespace

// Each slot builds its own models and links, so the cases do not depend on the order in which they
// run. Slots ending in _data supply the rows for the slot of the same name.
class TestCanMonitorModel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Throws random calls at a model with a sorted and filtered proxy on top. The model testers
    // check the signals and indexes Qt expects, and invariantProblem checks the model's own
    // bookkeeping after each step, also while frames are still pending.
    void modelCheckerAcceptsEveryChangeOfARandomRun()
    {
        LoopbackLink named;
        QVERIFY2(named.opened, qPrintable(named.error));
        auto model = std::make_unique<CanMonitorModel>();
        CanMonitorProxy proxy;
        proxy.setSortRole(kSortRole);
        proxy.setDynamicSortFilter(true);
        proxy.setSourceModel(model.get());
        // Column 2 holds the identifier. Its sort role also encodes the flags, so the proxy agrees
        // with the model's summary order as far as the link.
        proxy.sort(2);
        // In this mode a broken rule is recorded as a test failure without leaving the loop, which
        // is why currentTestFailed is asked after each step. The tester sits in a pointer so that
        // it can be replaced when the model is.
        auto modelTester = std::make_unique<QAbstractItemModelTester>(model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QAbstractItemModelTester proxyTester(&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);

        const QStringList queries{QString(), QStringLiteral("100-1FF"), QStringLiteral("motor, 7E8"), QStringLiteral("1FF-100, 2")};
        // The first and third source share the link id but differ in stream and endpoint, so their
        // frames must never end up in one summary row.
        const QList<DataSource> sources{canSource(QStringLiteral("a"), 1), canSource(QStringLiteral("b"), 2),
                                        canSource(QStringLiteral("a"), 3, QStringLiteral("10.0.0.1:5000"))};
        // The fixed seed makes the run repeatable, so the step named in a failure can be reached
        // again.
        QRandomGenerator random(20240611);
        qint64 clock = 1000;
        for (int step = 0; step < 3000; ++step) {
            const int choice = int(random.bounded(100));
            // Of 100 choices, 55 add frames, 17 refresh, 5 switch the mode, 6 set the maximum, 5
            // switch the signals, 2 clear, 5 set a query and 5 hand over. Adding outweighs
            // refreshing, so several batches are often pending when a rarer call comes.
            if (choice < 55) {
                QList<CanFrame> frames;
                const int size = 1 + int(random.bounded(8));
                for (int i = 0; i < size; ++i) {
                    // About one frame in ten has no time. For the others the clock moves on by 0
                    // to 19 ms, so equal times occur too. With just 24 identifiers, keys repeat
                    // often enough to test updates as well as insertions.
                    CanFrame frame = frameAt(0x100 + random.bounded(24), random.bounded(10) == 0 ? 0 : (clock += random.bounded(20)),
                                             random.bounded(4) == 0, random.bounded(5) == 0 ? "0102030405060708090A0B0C" : "0102");
                    frame.remote = random.bounded(12) == 0;
                    frame.fd = random.bounded(6) == 0;
                    frame.transportFrames = random.bounded(8) == 0 ? 2 : 0;
                    frames << frame;
                }
                model->add(random.bounded(2) ? &named.link : nullptr, frames, random.bounded(3) == 0,
                           sources.at(random.bounded(int(sources.size()))));
            } else if (choice < 72) {
                model->refresh();
            } else if (choice < 77) {
                const bool log = random.bounded(2) == 0;
                model->setScrolling(log);
                // Sorting by column -1 returns the proxy to the order of its source, which the log
                // needs; column 2 restores the identifier order for the summary.
                proxy.sort(log ? -1 : 2);
            } else if (choice < 83) {
                // One call in three draws from -5 to 59999 to reach the limits of what the model
                // accepts. The others stay between 1 and 12, small enough for rows to be pushed
                // out all the time.
                model->setMaxRows(random.bounded(3) == 0 ? int(random.bounded(-5, 60000)) : 1 + int(random.bounded(12)));
            } else if (choice < 88) {
                model->setShowSignals(random.bounded(2) == 0);
            } else if (choice < 90) {
                model->clear();
            } else if (choice < 95) {
                proxy.setQuery(MonitorQuery::parse(queries.at(random.bounded(int(queries.size())))), int(random.bounded(6)));
            } else {
                // The widget's hand-over: the view moves to the successor once it shows live rows.
                std::unique_ptr<CanMonitorModel> successor(model->handOver());
                QCOMPARE(successor->rows().size(), model->rows().size());
                QVERIFY(!model->dirty());
                QVERIFY(model->pendingLog().isEmpty() && model->pendingCount() == 0);
                // The order matters. The proxy leaves the old model first, then the old tester is
                // replaced, and the assignment to model comes last because it destroys the old
                // model that both were watching.
                proxy.setSourceModel(successor.get());
                modelTester = std::make_unique<QAbstractItemModelTester>(successor.get(),
                                                                         QAbstractItemModelTester::FailureReportingMode::QtTest);
                model = std::move(successor);
            }
            if (QTest::currentTestFailed())
                QFAIL(qPrintable(QStringLiteral("at step %1").arg(step)));
            const QString problem = invariantProblem(*model);
            QVERIFY2(problem.isEmpty(), qPrintable(QStringLiteral("step %1: %2").arg(step).arg(problem)));
        }
        named.link.close();
    }

    void logModePublishesOneRemovalThenOneInsertion()
    {
        CanMonitorModel model;
        model.setScrolling(true);
        // With room for three rows, five frames lose their first two while still pending. Those
        // two have used up their numbers, so the published rows are 3, 4 and 5.
        model.setMaxRows(3);
        Publications publications(&model);
        QList<CanFrame> five;
        for (int i = 0; i < 5; ++i)
            five << frameAt(0x100 + i, 1000 + i);
        model.add(nullptr, five, false, canSource());
        QCOMPARE(model.pendingLog().size(), 3);
        QVERIFY(publications.events.isEmpty());
        QVERIFY(model.refresh());
        QCOMPARE(publications.events, QStringList{QStringLiteral("insert 0-2")});
        QCOMPARE(rowSequences(model.rows()), (QList<quint64>{3, 4, 5}));

        publications.events.clear();
        model.add(nullptr, {frameAt(0x200, 2000), frameAt(0x201, 2001)}, false, canSource());
        QVERIFY(model.refresh());
        // Three rows plus two new ones exceed the maximum by two, so rows 0 and 1 go first. Row 5
        // moves up to position 0 and the new rows enter at 1 and 2. Removing before inserting
        // keeps the table within its maximum even between the two signals.
        QCOMPARE(publications.events, (QStringList{QStringLiteral("remove 0-1"), QStringLiteral("insert 1-2")}));
        QCOMPARE(rowSequences(model.rows()), (QList<quint64>{5, 6, 7}));
        // The changed mark belongs to summary updates; log rows are published without it.
        for (const Row &row : model.rows())
            QVERIFY(!row.changed);
    }

    void summaryModeResetsWhenTheMaximumWouldBeExceeded()
    {
        CanMonitorModel model;
        model.setMaxRows(2);
        model.add(nullptr, {frameAt(0x300, 1), frameAt(0x100, 2)}, false, canSource());
        model.refresh();
        // Gives 0x300 sequence 3, so that 0x100 with sequence 2 becomes the row updated longest
        // ago even though it arrived after 0x300.
        model.add(nullptr, {frameAt(0x300, 3)}, false, canSource());
        model.refresh();
        Publications publications(&model);
        model.add(nullptr, {frameAt(0x200, 4)}, false, canSource());
        QVERIFY(model.refresh());
        // Several rows may have to leave from scattered positions here, so the model announces one
        // reset in place of single removals and insertions.
        QCOMPARE(publications.events, QStringList{QStringLiteral("reset")});
        // 0x100 was updated longest ago; the two newest stay, in display order.
        QCOMPARE(idTexts(model.rows()), (QStringList{QStringLiteral("0x200"), QStringLiteral("0x300")}));
        QCOMPARE(rowSequences(model.rows()), (QList<quint64>{4, 3}));
        QCOMPARE(invariantProblem(model), QString());
    }

    void refreshWithoutNewFramesReportsNothing()
    {
        CanMonitorModel model;
        QVERIFY(!model.refresh());
        // An empty batch is no news: it must not mark the model as dirty, or the next refresh
        // would report a change without one.
        model.add(nullptr, {}, false, canSource());
        QVERIFY(!model.dirty());
        model.add(nullptr, {frameAt(0x100, 1)}, false, canSource());
        QVERIFY(model.dirty());
        QVERIFY(model.refresh());
        Publications publications(&model);
        // The return value says whether something was published. Nothing has arrived since the
        // refresh before, so it is false and no signal is sent.
        QVERIFY(!model.refresh());
        QVERIFY(publications.events.isEmpty());
    }

    void summaryUpdatesAreOneDataChangedSpan()
    {
        CanMonitorModel model;
        // The identifiers arrive unsorted but are published as 0x100 to 0x500 in rows 0 to 4.
        for (quint32 id : {0x500u, 0x100u, 0x400u, 0x200u, 0x300u})
            model.add(nullptr, {frameAt(id, 10)}, false, canSource());
        model.refresh();
        Publications publications(&model);
        model.add(nullptr, {frameAt(0x300, 20), frameAt(0x200, 20), frameAt(0x400, 20)}, false, canSource());
        QVERIFY(model.refresh());
        // The updates hit rows 2, 1 and 3 in that order and are reported as one span from row 1 to
        // row 3. Column 10 is the last one while the signals are hidden.
        QCOMPARE(publications.events, QStringList{QStringLiteral("changed 1,0-3,10 [0 256 257]")});

        // New rows go in one at a time at their place and are reported with the updated ones.
        publications.events.clear();
        model.setShowSignals(true);
        // Drops whatever switching the signal column on has published, so that the next comparison
        // sees the refresh alone.
        publications.events.clear();
        model.add(nullptr, {frameAt(0x250, 30), frameAt(0x500, 30)}, false, canSource());
        QVERIFY(model.refresh());
        // 0x250 enters at row 2 and pushes 0x500 from row 4 to row 5. The span from 2 to 5
        // therefore also covers 0x300 and 0x400, which did not change, and it now reaches column
        // 11, the signals.
        QCOMPARE(publications.events, (QStringList{QStringLiteral("insert 2-2"), QStringLiteral("changed 2,0-5,11 [0 256 257]")}));
        QCOMPARE(idTexts(model.rows()), (QStringList{QStringLiteral("0x100"), QStringLiteral("0x200"), QStringLiteral("0x250"),
                                                     QStringLiteral("0x300"), QStringLiteral("0x400"), QStringLiteral("0x500")}));
        QCOMPARE(invariantProblem(model), QString());
    }

    void periodsFollowTheFrameTimes()
    {
        Row row;
        // Three times give two intervals, 200 - 100 = 100 and 310 - 200 = 110, with an average of
        // 105. The first frame has no predecessor and adds none.
        for (qint64 time : {100, 200, 310})
            CanMonitorModel::updateRow(row, frameAt(0x100, time), nullptr);
        QCOMPARE(row.periodCount, 2);
        QCOMPARE(row.periods[0], 100.0);
        QCOMPARE(row.periods[1], 110.0);
        QCOMPARE(row.averagePeriod(), std::optional<double>(105.0));
        QCOMPARE(row.frameCount, quint64(3));
        QCOMPARE(row.lastTimeMs, qint64(310));
        QVERIFY(row.changed);

        // Nine more intervals of 10 ms: the eleventh overwrites the first (100 ms).
        for (int i = 1; i <= 9; ++i)
            CanMonitorModel::updateRow(row, frameAt(0x100, 310 + i * 10), nullptr);
        QCOMPARE(row.periodCount, 10);
        // The ten slots work as a ring and periodIndex is the slot written next. Intervals 3 to 10
        // fill slots 2 to 9, the eleventh goes into slot 0, and the index then stands at 1.
        QCOMPARE(row.periodIndex, 1);
        QCOMPARE(row.periods[0], 10.0);
        // Slot 1 still holds 110 and the other nine hold 10, so the average is 200 / 10 = 20 ms.
        QCOMPARE(*row.averagePeriod(), (110.0 + 9 * 10.0) / 10);

        // An earlier time adds no interval but counts and becomes the latest.
        const Row before = row;
        // The latest time is 400 by now, so a frame at 50 would give a negative interval. It is
        // left out of the ring, yet 50 becomes the base for the next interval.
        CanMonitorModel::updateRow(row, frameAt(0x100, 50), nullptr);
        QCOMPARE(row.periodCount, before.periodCount);
        QCOMPARE(row.periodIndex, before.periodIndex);
        QCOMPARE(row.periods, before.periods);
        QCOMPARE(row.frameCount, before.frameCount + 1);
        QCOMPARE(row.lastTimeMs, qint64(50));

        // Frames without a time add no interval either.
        Row untimed;
        CanMonitorModel::updateRow(untimed, frameAt(0x100, 0), nullptr);
        CanMonitorModel::updateRow(untimed, frameAt(0x100, 0), nullptr);
        // The step from 0 to 500 must not count as a period of 500 ms, because 0 means that the
        // time is unknown.
        CanMonitorModel::updateRow(untimed, frameAt(0x100, 500), nullptr);
        QCOMPARE(untimed.periodCount, 0);
        QCOMPARE(untimed.averagePeriod(), std::nullopt);
        QCOMPARE(untimed.frameCount, quint64(3));
    }

    // In each row the first frame is the one that must be shown on top; the slot below adds the
    // two in the opposite order.
    void summaryRowsFollowTheDisplayOrder_data()
    {
        QTest::addColumn<CanFrame>("firstFrame");
        QTest::addColumn<bool>("firstSent");
        QTest::addColumn<DataSource>("firstSource");
        QTest::addColumn<CanFrame>("secondFrame");
        QTest::addColumn<bool>("secondSent");
        QTest::addColumn<DataSource>("secondSource");

        const DataSource source = canSource();
        QTest::newRow("received before sent") << frameAt(0x123, 1) << false << source << frameAt(0x123, 1) << true << source;
        QTest::newRow("standard before extended") << frameAt(0x123, 1) << false << source << frameAt(0x123, 1, true) << false << source;
        QTest::newRow("single before reassembled") << frameAt(0x7E8, 1) << false << source << reassembled(0x7E8, 1) << false << source;
        // The identifier outranks the flags: 0x0FF comes first although it is both extended and
        // sent, each of which would put it last among equal identifiers.
        QTest::newRow("smaller identifier first") << frameAt(0x0FF, 1, true) << true << source << frameAt(0x100, 1) << false << source;
        // "B" sorts before "a" by character code, while ignoring case would turn them round. The
        // streams 9 and 1 point the other way, which shows that the link id is compared before the
        // stream.
        QTest::newRow("link ids case-sensitively") << frameAt(0x123, 1) << false << canSource(QStringLiteral("B"), 9)
                                                   << frameAt(0x123, 1) << false << canSource(QStringLiteral("a"), 1);
        // Streams compare as numbers; as text, "10" would come before "2".
        QTest::newRow("then the stream") << frameAt(0x123, 1) << false << canSource(QStringLiteral("a"), 2)
                                         << frameAt(0x123, 1) << false << canSource(QStringLiteral("a"), 10);
    }

    void summaryRowsFollowTheDisplayOrder()
    {
        QFETCH(CanFrame, firstFrame);
        QFETCH(bool, firstSent);
        QFETCH(DataSource, firstSource);
        QFETCH(CanFrame, secondFrame);
        QFETCH(bool, secondSent);
        QFETCH(DataSource, secondSource);
        // Covers both ways to the same order: the two rows published together, and the upper row
        // inserted above one that is already visible.
        for (const bool publishFirstApart : {false, true}) {
            CanMonitorModel model;
            model.add(nullptr, {secondFrame}, secondSent, secondSource);
            if (publishFirstApart)
                model.refresh();
            model.add(nullptr, {firstFrame}, firstSent, firstSource);
            model.refresh();
            QCOMPARE(model.rows().size(), 2);
            // The upper row was added last and so has sequence 2, which shows that arrival order
            // plays no part.
            QCOMPARE(model.rows().at(0).sequence, quint64(2));
            QCOMPARE(model.rows().at(1).sequence, quint64(1));
            QVERIFY(CanMonitorModel::displayLess(model.rows().at(0), model.rows().at(1)));
            // Checks the reverse as well, since a comparison that says yes both ways would be no
            // valid sort order.
            QVERIFY(!CanMonitorModel::displayLess(model.rows().at(1), model.rows().at(0)));
        }
    }

    void modeSwitchFoldsAndUnfoldsRows()
    {
        CanMonitorModel model;
        model.setScrolling(true);
        model.add(nullptr, {frameAt(0x123, 1000), frameAt(0x123, 1100), frameAt(0x123, 1200)}, false, canSource());
        model.refresh();
        QCOMPARE(model.rows().size(), 3);

        Publications publications(&model);
        // The three log rows share one key and fold into one row. It has two periods of 100 ms, a
        // count of 3 and the sequence and time of the newest frame, as if the frames had been
        // added in the summary mode.
        model.setScrolling(false);
        QCOMPARE(publications.events, QStringList{QStringLiteral("reset")});
        QCOMPARE(model.rows().size(), 1);
        // The reference points into the model's row list and is not used after the next mode
        // switch, which rebuilds that list.
        const Row &summary = model.rows().at(0);
        QCOMPARE(summary.frameCount, quint64(3));
        QCOMPARE(summary.periodCount, 2);
        QCOMPARE(summary.averagePeriod(), std::optional<double>(100.0));
        QCOMPARE(summary.sequence, quint64(3));
        QCOMPARE(summary.lastTimeMs, qint64(1200));
        QVERIFY(!summary.changed);
        QCOMPARE(invariantProblem(model), QString());

        // The way back cannot recover the single frames. The summary row becomes one log row for
        // its latest frame, with a count of 1, no periods and the old sequence.
        model.setScrolling(true);
        QCOMPARE(model.rows().size(), 1);
        QCOMPARE(model.rows().at(0).frameCount, quint64(1));
        QCOMPARE(model.rows().at(0).periodCount, 0);
        QCOMPARE(modelCell(model, 0, 7), QVariant(QString()));
        QCOMPARE(model.rows().at(0).sequence, quint64(3));
        QCOMPARE(invariantProblem(model), QString());
    }

    void pendingEvictionMatchesTheSmallestSequenceScan()
    {
        // 20 identifiers, two sources and the three flags allow 320 different keys for six places,
        // so rows are pushed out constantly.
        constexpr int kMaxRows = 6;
        CanMonitorModel model;
        model.setMaxRows(kMaxRows);
        ScanningSummary reference(kMaxRows);
        QRandomGenerator random(77);
        const QList<DataSource> sources{canSource(QStringLiteral("a"), 1), canSource(QStringLiteral("b"), 2)};
        for (int step = 0; step < 4000; ++step) {
            QList<CanFrame> frames;
            const int size = 1 + int(random.bounded(10));
            for (int i = 0; i < size; ++i) {
                CanFrame frame = frameAt(random.bounded(20), 1 + step, random.bounded(3) == 0);
                frame.transportFrames = random.bounded(5) == 0 ? 4 : 0;
                frames << frame;
            }
            const bool sent = random.bounded(4) == 0;
            const DataSource &source = sources.at(random.bounded(2));
            model.add(nullptr, frames, sent, source);
            reference.add(frames, sent, source);
            // A refresh follows about one batch in four, so pending rows are often evicted and
            // created again between two comparisons. The compared text includes sequence and
            // count, so a row that wrongly kept the count of an evicted one would show.
            if (random.bounded(4) == 0) {
                model.refresh();
                reference.refresh();
                QCOMPARE(describe(model.rows()), describe(reference.rows()));
            }
        }
    }

    // The two numbers are the device index and channel used for ZLG; the other adapters are named
    // by their channel text. Where no short name can be formed, the text is kept as entered,
    // without the blanks around it.
    void channelTexts_data()
    {
        QTest::addColumn<QString>("adapter");
        QTest::addColumn<QString>("channel");
        QTest::addColumn<int>("zlgDevice");
        QTest::addColumn<int>("zlgChannel");
        QTest::addColumn<QString>("expected");

        const QString pcan = QStringLiteral("PCAN");
        // Two ranges have a short name: 0x51 to 0x58 are USB1 to USB8, and 0x509 to 0x510 are USB9
        // to USB16. The rows test both ends of each range, and 0x59 just past the first.
        QTest::newRow("PCAN 0x51") << pcan << QStringLiteral("0x51") << 0 << 0 << QStringLiteral("USB1");
        QTest::newRow("PCAN 0X58") << pcan << QStringLiteral(" 0X58 ") << 0 << 0 << QStringLiteral("USB8");
        QTest::newRow("PCAN 0x509") << pcan << QStringLiteral("0x509") << 0 << 0 << QStringLiteral("USB9");
        QTest::newRow("PCAN 0x510") << pcan << QStringLiteral("0x510") << 0 << 0 << QStringLiteral("USB16");
        QTest::newRow("PCAN 0x1") << pcan << QStringLiteral("0x1") << 0 << 0 << QStringLiteral("0x1");
        QTest::newRow("PCAN 0x59") << pcan << QStringLiteral("0x59") << 0 << 0 << QStringLiteral("0x59");
        // Cut to 32 bits this number would be 0x51 and be shown as USB1, so the conversion must
        // notice the overflow and leave the text alone.
        QTest::newRow("PCAN beyond 32 bits") << pcan << QStringLiteral("0x100000051") << 0 << 0 << QStringLiteral("0x100000051");
        QTest::newRow("PCAN not hex") << pcan << QStringLiteral("0xZZ") << 0 << 0 << QStringLiteral("0xZZ");
        QTest::newRow("PCAN name") << pcan << QStringLiteral("PCAN_USBBUS1") << 0 << 0 << QStringLiteral("PCAN_USBBUS1");
        QTest::newRow("PCAN empty") << pcan << QStringLiteral("  ") << 0 << 0 << QStringLiteral("PCAN");
        // Device 0 is left out of the name and other devices appear as "#2". The channel text
        // plays no part here, even when it is filled in.
        QTest::newRow("ZLG device 0") << QStringLiteral("ZLG") << QString() << 0 << 1 << QStringLiteral("CAN1");
        QTest::newRow("ZLG device 2") << QStringLiteral("ZLG") << QStringLiteral("ignored") << 2 << 1 << QStringLiteral("#2 CAN1");
        QTest::newRow("virtual Loopback") << QStringLiteral("虚拟 CAN") << QStringLiteral("Loopback") << 0 << 0 << QStringLiteral("vcan");
        QTest::newRow("virtual empty") << QStringLiteral("虚拟 CAN") << QString() << 0 << 0 << QStringLiteral("vcan");
        QTest::newRow("virtual bus") << QStringLiteral("虚拟 CAN") << QStringLiteral(" bench-a ") << 0 << 0 << QStringLiteral("bench-a");
        QTest::newRow("SocketCAN") << QStringLiteral("SocketCAN") << QStringLiteral("can0") << 0 << 0 << QStringLiteral("can0");
        // With neither a channel nor a fixed name to show, the description passed by the caller is
        // used.
        QTest::newRow("SocketCAN empty") << QStringLiteral("SocketCAN") << QString() << 0 << 0 << QStringLiteral("the description");
        QTest::newRow("slcan") << QStringLiteral("slcan") << QStringLiteral(" /dev/ttyUSB0 ") << 0 << 0 << QStringLiteral("/dev/ttyUSB0");
    }

    void channelTexts()
    {
        QFETCH(QString, adapter);
        QFETCH(QString, channel);
        QFETCH(int, zlgDevice);
        QFETCH(int, zlgChannel);
        QFETCH(QString, expected);
        CanSettings settings;
        settings.adapter = adapter;
        settings.channel = channel;
        settings.zlgDeviceIndex = zlgDevice;
        settings.zlgChannel = zlgChannel;
        QCOMPARE(CanMonitorModel::shortCanChannel(settings, QStringLiteral("the description")), expected);
    }

    void channelTextsOfLinksAndSources()
    {
        LoopbackLink loopback;
        QVERIFY2(loopback.opened, qPrintable(loopback.error));
        QCOMPARE(CanMonitorModel::shortCanChannel(&loopback.link, canSource()), QStringLiteral("vcan"));
        // Without a link there are no settings to derive a name from, so the link id takes its
        // place.
        QCOMPARE(CanMonitorModel::shortCanChannel(nullptr, canSource(QStringLiteral("card_7"))), QStringLiteral("card_7"));
        // An endpoint always wins.
        const DataSource withEndpoint = canSource(QStringLiteral("card_7"), 1, QStringLiteral("10.0.0.2:502"));
        QCOMPARE(CanMonitorModel::shortCanChannel(&loopback.link, withEndpoint), QStringLiteral("10.0.0.2:502"));
        QCOMPARE(CanMonitorModel::shortCanChannel(nullptr, withEndpoint), QStringLiteral("10.0.0.2:502"));

        CanMonitorModel model;
        // The identifiers rise from 0x100 to 0x103, so the summary order equals the order of these
        // calls and rows 0 to 3 can be addressed directly.
        model.add(&loopback.link, {frameAt(0x100, 1)}, false, canSource(QStringLiteral("L")));
        model.add(&loopback.link, {frameAt(0x101, 1)}, false, canSource(QStringLiteral("L"), 2, QStringLiteral("E")));
        model.add(nullptr, {frameAt(0x102, 1)}, false, canSource(QStringLiteral("L"), 3, QStringLiteral("E")));
        model.add(nullptr, {frameAt(0x103, 1)}, false, canSource(QStringLiteral("<b>L</b>"), 4));
        model.refresh();
        const QString description = loopback.link.description();
        QCOMPARE(description, QStringLiteral("虚拟 CAN 回环"));
        QCOMPARE(modelCell(model, 0, 10), QVariant(QStringLiteral("vcan")));
        QCOMPARE(modelCell(model, 0, 10, Qt::ToolTipRole), QVariant(QStringLiteral("L / 虚拟 CAN 回环")));
        QCOMPARE(modelCell(model, 1, 10), QVariant(QStringLiteral("E")));
        // The cell has room for the endpoint alone; the tip gives link id, endpoint and link
        // description. The next row has no link, so its tip ends after the endpoint.
        QCOMPARE(modelCell(model, 1, 10, Qt::ToolTipRole), QVariant(QStringLiteral("L · E / 虚拟 CAN 回环")));
        QCOMPARE(modelCell(model, 2, 10, Qt::ToolTipRole), QVariant(QStringLiteral("L · E")));
        // Outside text never becomes markup in the tip.
        const QString markupTip = modelCell(model, 3, 10, Qt::ToolTipRole).toString();
        // A tip that looks like HTML would be drawn as formatted text. The raw string must
        // therefore differ from the link id, and rendering it as HTML must give the link id back
        // character by character.
        QVERIFY(markupTip != QStringLiteral("<b>L</b>"));
        QTextDocument shown;
        shown.setHtml(markupTip);
        QCOMPARE(shown.toPlainText(), QStringLiteral("<b>L</b>"));
        QCOMPARE(model.rows().at(0).linkDescription, description);
        QCOMPARE(model.rows().at(2).linkDescription, QString());
        loopback.link.close();
    }

    void remoteFrameCells()
    {
        CanMonitorModel model;
        // The frame carries eight bytes on purpose. A remote frame only requests data, so neither
        // the cell nor the CSV may show these bytes.
        CanFrame remote = frameAt(0x123, 1, false, "0000000000000000");
        remote.remote = true;
        model.add(nullptr, {remote}, false, canSource());
        model.refresh();
        QCOMPARE(modelCell(model, 0, 6), QVariant(QString()));
        QCOMPARE(modelCell(model, 0, 0, kLineRole), QVariant(1));
        QCOMPARE(modelCell(model, 0, 4), QVariant(QStringLiteral("RTR")));
        const QList<QString> fields = model.csvRow(0);
        QCOMPARE(fields.at(4), QStringLiteral("RTR"));
        QCOMPARE(fields.at(6), QString());
    }

    // Eight bytes go on a line and twelve lines are the limit, so 96 bytes still fit. From 97
    // bytes on, the twelfth line is an ellipsis and the tip tells the user to double-click for the
    // full message, with its size in bytes.
    void payloadLinesAndTheirCut_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("lines");
        QTest::addColumn<QString>("lastLine");
        QTest::addColumn<QString>("toolTip");

        QTest::newRow("empty") << 0 << 1 << QString() << QString();
        QTest::newRow("one line") << 8 << 1 << QStringLiteral("00 01 02 03 04 05 06 07") << QString();
        QTest::newRow("short second line") << 9 << 2 << QStringLiteral("08") << QString();
        QTest::newRow("64 bytes") << 64 << 8 << QStringLiteral("38 39 3A 3B 3C 3D 3E 3F") << QString();
        QTest::newRow("96 bytes") << 96 << 12 << QStringLiteral("58 59 5A 5B 5C 5D 5E 5F") << QString();
        QTest::newRow("97 bytes") << 97 << 12 << QStringLiteral("\u2026") << QStringLiteral("双击查看完整报文（97 字节）");
        QTest::newRow("ISO-TP maximum") << 16384 << 12 << QStringLiteral("\u2026")
                                        << QStringLiteral("双击查看完整报文（16384 字节）");
    }

    void payloadLinesAndTheirCut()
    {
        QFETCH(int, size);
        QFETCH(int, lines);
        QFETCH(QString, lastLine);
        QFETCH(QString, toolTip);
        CanFrame frame = frameAt(0x7E8, 1, false, "");
        // Each byte holds its own position, so the last line shows where the text ends: 64 bytes
        // end with 3F, which is 63. Above 255 the values start again at 00.
        for (int i = 0; i < size; ++i)
            frame.data.append(char(i));
        CanMonitorModel model;
        model.add(nullptr, {frame}, false, canSource());
        model.refresh();
        const QString text = modelCell(model, 0, 6).toString();
        // Splitting an empty text would give a list with one empty string, so no payload is mapped
        // to no lines here. The line count role still answers 1, as a row needs the height of one
        // line.
        const QStringList shown = text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
        QCOMPARE(modelCell(model, 0, 6, kLineRole), QVariant(lines));
        QCOMPARE(shown.size(), size == 0 ? 0 : lines);
        QCOMPARE(shown.value(shown.size() - 1), lastLine);
        if (size > 96)
            QCOMPARE(shown.at(10), QStringLiteral("50 51 52 53 54 55 56 57"));
        QCOMPARE(modelCell(model, 0, 6, Qt::ToolTipRole).toString(), toolTip);
        QCOMPARE(modelCell(model, 0, 5), QVariant(size));
        // The CSV keeps the whole payload on one line.
        const QString csvData = model.csvRow(0).at(6);
        QVERIFY(!csvData.contains(QLatin1Char('\n')));
        // Two digits a byte with a blank between neighbours: 9 bytes make 9 * 3 - 1 = 26
        // characters.
        QCOMPARE(csvData.size(), size == 0 ? 0 : size * 3 - 1);
    }

    void numberCells()
    {
        CanMonitorModel model;
        model.add(nullptr, {frameAt(0x012, 0), frameAt(0x1ABC, 0, true)}, false, canSource());
        model.add(nullptr, {frameAt(0x012, 0)}, true, canSource());
        model.add(nullptr, {reassembled(0x012, 0)}, false, canSource());
        model.refresh();
        QCOMPARE(idTexts(model.rows()), (QStringList{QStringLiteral("0x012"), QStringLiteral("0x012"), QStringLiteral("0x012 TX"),
                                                     QStringLiteral("0x00001ABC")}));
        // The sort value is the identifier times 8, plus 4 for extended, 2 for sent and 1 for
        // reassembled. For 0x012 (18) the three rows give 144, 145 and 146. The flags stay below 8
        // and cannot reach the next identifier, so sorting by this number follows the display
        // order.
        QCOMPARE(modelCell(model, 0, 2, kSortRole), QVariant(quint64(0x012 * 8)));
        QCOMPARE(modelCell(model, 1, 2, kSortRole), QVariant(quint64(0x012 * 8 + 1)));
        QCOMPARE(modelCell(model, 2, 2, kSortRole), QVariant(quint64(0x012 * 8 + 2)));
        QCOMPARE(modelCell(model, 3, 2, kSortRole), QVariant(quint64(0x1ABC * 8 + 4)));
        QCOMPARE(modelCell(model, 3, 2), QVariant(QStringLiteral("0x00001ABC")));
        QCOMPARE(modelCell(model, 1, 4), QVariant(QStringLiteral("TP (3)")));
        // The cell texts are the Chinese words for received and sent; the CSV writes RX and TX.
        QCOMPARE(modelCell(model, 0, 3), QVariant(QStringLiteral("收")));
        QCOMPARE(modelCell(model, 2, 3), QVariant(QStringLiteral("发")));
        QCOMPARE(modelCell(model, 2, 3, kSortRole), QVariant(true));

        // No time and no period yet.
        QCOMPARE(modelCell(model, 0, 1), QVariant(QString()));
        QCOMPARE(modelCell(model, 0, 1, kSortRole), QVariant(qint64(0)));
        QCOMPARE(modelCell(model, 0, 7), QVariant(QString()));
        // No real period is negative, so -1 keeps rows without a period together at one end when
        // sorting.
        QCOMPARE(modelCell(model, 0, 7, kSortRole), QVariant(-1.0));
        QCOMPARE(model.csvRow(0).at(1), QString());
        QCOMPARE(model.csvRow(0).at(7), QString());
        // The CSV leaves the readable time empty but still writes the raw timestamp, here 0. Field
        // 10 is timestamp_ms in the CSV, while column 10 of the table is the channel.
        QCOMPARE(model.csvRow(0).at(10), QStringLiteral("0"));

        QCOMPARE(tmsl::count(1234567), QStringLiteral("1,234,567"));
        QCOMPARE(tmsl::count(0), QStringLiteral("0"));
        // The largest 64-bit value must keep all its digits, so the grouping may not pass through
        // a signed or floating-point number.
        QCOMPARE(tmsl::count(18446744073709551615ull), QStringLiteral("18,446,744,073,709,551,615"));
        // Row 0 has one frame; 1,234,566 more.
        const QList<CanFrame> batch(4096, frameAt(0x012, 0));
        // 301 full batches of 4096 leave 1670 frames for the last round, which first() cuts to
        // size. Subtracting a full batch then makes remaining negative and ends the loop, so the
        // counter has to be signed.
        for (qsizetype remaining = 1234566; remaining > 0; remaining -= batch.size())
            model.add(nullptr, remaining >= batch.size() ? batch : batch.first(remaining), false, canSource());
        model.refresh();
        QCOMPARE(model.rows().at(0).frameCount, quint64(1234567));
        QCOMPARE(modelCell(model, 0, 8), QVariant(QStringLiteral("1,234,567")));
        QCOMPARE(modelCell(model, 0, 8, kSortRole), QVariant(quint64(1234567)));
        // Grouping commas are for the screen; the export writes plain digits that other programs
        // can read as a number.
        QCOMPARE(model.csvRow(0).at(8), QStringLiteral("1234567"));
    }

    void headersAndRoles()
    {
        CanMonitorModel model;
        model.add(nullptr, {frameAt(0x100, 1)}, false, canSource());
        model.refresh();
        QCOMPARE(model.columnCount(), 11);
        QCOMPARE(model.rowCount(), 1);
        // The table is flat: a cell has no rows or columns below it, as the model tester also
        // demands.
        QCOMPARE(model.rowCount(model.index(0, 0)), 0);
        QCOMPARE(model.columnCount(model.index(0, 0)), 0);
        // From 0 to 11: sequence, time, identifier, direction, type, length, data, period in ms,
        // count, name, channel, signals. The column numbers used throughout these tests refer to
        // this list.
        const QStringList headers{QStringLiteral("序号"), QStringLiteral("时间"), QStringLiteral("ID"), QStringLiteral("方向"),
                                  QStringLiteral("类型"), QStringLiteral("长度"), QStringLiteral("数据"), QStringLiteral("周期(ms)"),
                                  QStringLiteral("次数"), QStringLiteral("名称"), QStringLiteral("通道"), QStringLiteral("信号")};
        // Header 11 answers even while the signal column is hidden and columnCount is 11, so
        // headers are not limited by the visible columns.
        for (int section = 0; section < 12; ++section)
            QCOMPARE(model.headerData(section, Qt::Horizontal).toString(), headers.at(section));
        QVERIFY(!model.headerData(12, Qt::Horizontal).isValid());
        QVERIFY(!model.headerData(-1, Qt::Horizontal).isValid());
        QVERIFY(!model.headerData(0, Qt::Vertical).isValid());
        QVERIFY(!model.headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());

        for (int column = 0; column < 11; ++column) {
            // 0x81 is Qt::AlignLeft (0x01) together with Qt::AlignVCenter (0x80).
            QCOMPARE(modelCell(model, 0, column, Qt::TextAlignmentRole).toInt(), 0x81);
            // Roles the model does not serve must give an invalid variant, because a view or
            // delegate would use any valid value it gets. The number after the line count role
            // checks that there is no further role of the model's own.
            for (const int role : {int(Qt::EditRole), int(Qt::DecorationRole), int(Qt::ForegroundRole), int(Qt::FontRole),
                                   int(Qt::CheckStateRole), int(Qt::BackgroundRole), kLineRole + 1})
                QVERIFY2(!modelCell(model, 0, column, role).isValid(), qPrintable(QStringLiteral("column %1 role %2").arg(column).arg(role)));
        }
        QCOMPARE(modelCell(model, 0, 0), QVariant(QStringLiteral("1")));
        QCOMPARE(modelCell(model, 0, 0, kSortRole), QVariant(quint64(1)));
        QCOMPARE(modelCell(model, 0, 4, kSortRole), QVariant(QStringLiteral("Data")));
        QVERIFY(!model.data(QModelIndex()).isValid());
        QVERIFY(!modelCell(model, 1, 0).isValid());
        QVERIFY(!modelCell(model, 0, 11).isValid());
        QCOMPARE(model.flags(model.index(0, 6)), Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren);

        model.setShowSignals(true);
        QCOMPARE(model.columnCount(), 12);
        // Without a link nothing can be decoded. The cell is then an empty text but the tip is
        // invalid, so no empty tip pops up.
        QCOMPARE(modelCell(model, 0, 11), QVariant(QString()));
        QVERIFY(!modelCell(model, 0, 11, Qt::ToolTipRole).isValid());
        // The model has one row, so 1 and -1 are just outside on either side and give an empty
        // list.
        QCOMPARE(model.csvRow(1), QList<QString>());
        QCOMPARE(model.csvRow(-1), QList<QString>());
    }

    void csvLinesAreGolden()
    {
        // Sets the local zone for this test, so that the local times in the expected lines hold on
        // any machine. In this notation the sign is reversed: CST-8 is eight hours ahead of UTC.
        test::ZoneScope zone("CST-8");
        constexpr qint64 instant = 1700000000123; // 2023-11-14T22:13:20.123Z
        LoopbackLink loopback;
        QVERIFY2(loopback.opened, qPrintable(loopback.error));
        const DataSource plain = canSource(QStringLiteral("can1"));
        const DataSource remote = canSource(QStringLiteral("can_card_1"), 7, QStringLiteral("192.168.1.5:4000"));

        CanMonitorModel summary;
        // Two frames 100 ms apart form one row with count 2, period 100.0 and the sequence and
        // time of the second. The row for 0x100 is added later but comes out as row 0, because the
        // summary orders by identifier.
        summary.add(nullptr, {frameAt(0x123, instant, false, "0102030405060708"), frameAt(0x123, instant + 100, false, "0102030405060708")},
                    false, plain);
        summary.add(&loopback.link, {frameAt(0x100, instant, false, "E8035A0000000000")}, true, remote);
        summary.refresh();
        QCOMPARE(canCsvLine(summary.csvHeaders()),
                 QByteArray("\"sequence\",\"time\",\"id\",\"direction\",\"type\",\"length\",\"data\",\"period_ms\",\"count\",\"name\","
                            "\"timestamp_ms\",\"connection_id\",\"channel\"\r\n"));
        // The CSV channel field joins endpoint and link description, while the table cell would
        // show the endpoint alone. A single frame leaves period_ms empty.
        QCOMPARE(canCsvLine(summary.csvRow(0)),
                 QByteArray("\"3\",\"2023-11-15T06:13:20.123+08:00\",\"0x100\",\"TX\",\"Data\",\"8\",\"E8 03 5A 00 00 00 00 00\",\"\","
                            "\"1\",\"MotorStatus\",\"1700000000123\",\"can_card_1\",\"192.168.1.5:4000 · 虚拟 CAN 回环\"\r\n"));
        QCOMPARE(canCsvLine(summary.csvRow(1)),
                 QByteArray("\"2\",\"2023-11-15T06:13:20.223+08:00\",\"0x123\",\"RX\",\"Data\",\"8\",\"01 02 03 04 05 06 07 08\","
                            "\"100.0\",\"2\",\"\",\"1700000000223\",\"can1\",\"\"\r\n"));
        // The rows are already published, so switching the signals on has to decode them
        // afterwards from their last frame. E8 03 read low byte first is 1000 for Speed, and the
        // byte 5A gives a Temp of 50. The new field goes in after the name, ahead of the
        // timestamp.
        summary.setShowSignals(true);
        QCOMPARE(canCsvLine(summary.csvHeaders()),
                 QByteArray("\"sequence\",\"time\",\"id\",\"direction\",\"type\",\"length\",\"data\",\"period_ms\",\"count\",\"name\","
                            "\"signals\",\"timestamp_ms\",\"connection_id\",\"channel\"\r\n"));
        QCOMPARE(canCsvLine(summary.csvRow(0)),
                 QByteArray("\"3\",\"2023-11-15T06:13:20.123+08:00\",\"0x100\",\"TX\",\"Data\",\"8\",\"E8 03 5A 00 00 00 00 00\",\"\","
                            "\"1\",\"MotorStatus\",\"Speed=1000 rpm, Temp=50 C\",\"1700000000123\",\"can_card_1\","
                            "\"192.168.1.5:4000 · 虚拟 CAN 回环\"\r\n"));
        // Row 1 came without a link and has nothing to decode, but it must still have 14 fields to
        // stay in line with the headers.
        QCOMPARE(summary.csvRow(1).size(), 14);

        CanMonitorModel log;
        log.setScrolling(true);
        log.add(&loopback.link, {frameAt(0x100, instant, false, "E8035A0000000000")}, false, plain);
        log.refresh();
        // The log has no period_ms and count fields, since a row stands for a single frame. That
        // leaves 11 fields, or 12 with signals.
        QCOMPARE(canCsvLine(log.csvHeaders()),
                 QByteArray("\"sequence\",\"time\",\"id\",\"direction\",\"type\",\"length\",\"data\",\"name\",\"timestamp_ms\","
                            "\"connection_id\",\"channel\"\r\n"));
        QCOMPARE(canCsvLine(log.csvRow(0)),
                 QByteArray("\"1\",\"2023-11-15T06:13:20.123+08:00\",\"0x100\",\"RX\",\"Data\",\"8\",\"E8 03 5A 00 00 00 00 00\","
                            "\"MotorStatus\",\"1700000000123\",\"can1\",\"虚拟 CAN 回环\"\r\n"));
        log.setShowSignals(true);
        QCOMPARE(canCsvLine(log.csvHeaders()),
                 QByteArray("\"sequence\",\"time\",\"id\",\"direction\",\"type\",\"length\",\"data\",\"name\",\"signals\","
                            "\"timestamp_ms\",\"connection_id\",\"channel\"\r\n"));
        QCOMPARE(canCsvLine(log.csvRow(0)),
                 QByteArray("\"1\",\"2023-11-15T06:13:20.123+08:00\",\"0x100\",\"RX\",\"Data\",\"8\",\"E8 03 5A 00 00 00 00 00\","
                            "\"MotorStatus\",\"Speed=1000 rpm, Temp=50 C\",\"1700000000123\",\"can1\",\"虚拟 CAN 回环\"\r\n"));
        QCOMPARE(modelCell(log, 0, 11), QVariant(QStringLiteral("Speed=1000 rpm, Temp=50 C")));
        QCOMPARE(modelCell(log, 0, 11, Qt::ToolTipRole), QVariant(QStringLiteral("Speed=1000 rpm, Temp=50 C")));
        // The table shows just the local time of day; the date and the zone offset appear in the
        // export.
        QCOMPARE(modelCell(log, 0, 1), QVariant(QStringLiteral("06:13:20.123")));
        log.setShowSignals(false);
        // Switching the column off also discards the decoded text, so it is built again when the
        // column returns.
        QCOMPARE(log.rows().at(0).signalsText, QString());
        loopback.link.close();
    }

    void queryWordsBecomeTerms_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("terms");
        QTest::addColumn<QString>("error");

        // Each term as kind:text, kind R (range), I (identifier) or T (text).
        QTest::newRow("empty") << QString() << QStringList() << QString();
        QTest::newRow("blank") << QStringLiteral(" ,; \t") << QStringList() << QString();
        QTest::newRow("extended identifier") << QStringLiteral("18FF") << QStringList{QStringLiteral("I:18FF")} << QString();
        QTest::newRow("range") << QStringLiteral("100-1FF") << QStringList{QStringLiteral("R:100-1FF")} << QString();
        QTest::newRow("name") << QStringLiteral("motor") << QStringList{QStringLiteral("T:motor")} << QString();
        // A rejected range becomes a text term with empty text instead of vanishing. Dropping it
        // would turn a mistyped filter into no filter and show every row.
        QTest::newRow("rejected range") << QStringLiteral("1FF-100") << QStringList{QStringLiteral("T:")}
                                        << QStringLiteral("CAN 过滤范围无效: 1FF-100");
        // Both bad ranges leave an empty term, but the message names the first one. The valid word
        // between them is still parsed.
        QTest::newRow("first error only") << QStringLiteral("1FF-100, 123 300-200")
                                          << QStringList{QStringLiteral("T:"), QStringLiteral("I:123"), QStringLiteral("T:")}
                                          << QStringLiteral("CAN 过滤范围无效: 1FF-100");
        // A range needs an identifier on both sides of the dash; with one side missing or not
        // hexadecimal, the whole word is searched as text.
        QTest::newRow("leading dash") << QStringLiteral("-5") << QStringList{QStringLiteral("T:-5")} << QString();
        QTest::newRow("trailing dash") << QStringLiteral("100-") << QStringList{QStringLiteral("T:100-")} << QString();
        QTest::newRow("range of a name") << QStringLiteral("100-abcx") << QStringList{QStringLiteral("T:100-abcx")} << QString();
        // Full-width commas, semicolons and line breaks separate words too, and several in a row
        // leave no empty terms. The words keep their spelling, including the capital letter and
        // the 0x.
        QTest::newRow("full-width commas and runs") << QStringLiteral("Motor，，0x7E8;; \n 100-1FF")
                                                    << QStringList{QStringLiteral("T:Motor"), QStringLiteral("I:0x7E8"),
                                                                   QStringLiteral("R:100-1FF")}
                                                    << QString();
    }

    void queryWordsBecomeTerms()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, terms);
        QFETCH(QString, error);
        QString reported;
        QStringList parsed;
        for (const MonitorQuery::Term &term : MonitorQuery::parse(text, &reported)) {
            // At most one of filter and id may be set; a term with neither is a text search.
            QVERIFY(!(term.filter && term.id));
            parsed << (term.filter ? QStringLiteral("R:") : term.id ? QStringLiteral("I:") : QStringLiteral("T:")) + term.text;
        }
        QCOMPARE(parsed, terms);
        QCOMPARE(reported, error);
        // The error argument is optional, and leaving it out must not change the terms.
        QCOMPARE(MonitorQuery::parse(text).size(), terms.size());
    }

    void queryFiltersRows_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("type");
        QTest::addColumn<QStringList>("shown");

        // In the summary order: identifier first, then standard before extended.
        const QStringList all{QStringLiteral("0x0AB"), QStringLiteral("0x100"), QStringLiteral("0x00000100"),
                              QStringLiteral("0x123"), QStringLiteral("0x1FF"), QStringLiteral("0x200"),
                              QStringLiteral("0x300"), QStringLiteral("0x7E8"), QStringLiteral("0x000018FF"),
                              QStringLiteral("0x18FF50FE")};
        QTest::newRow("no filter") << QString() << 0 << all;
        // A type number without a meaning filters nothing, just like 0.
        QTest::newRow("unknown type") << QString() << 9 << all;
        // The digits match the extended identifier 0x000018FF itself and also the start of
        // 0x18FF50FE.
        QTest::newRow("18FF") << QStringLiteral("18FF") << 0
                              << QStringList{QStringLiteral("0x000018FF"), QStringLiteral("0x18FF50FE")};
        // The same numbers mean different frames by their width: 100-1FF covers standard
        // identifiers, and an end written with eight digits makes the range extended. The extended
        // 0x00000100 therefore appears in the second case and not in the first.
        QTest::newRow("standard range") << QStringLiteral("100-1FF") << 0
                                        << QStringList{QStringLiteral("0x100"), QStringLiteral("0x123"), QStringLiteral("0x1FF")};
        QTest::newRow("extended range") << QStringLiteral("100-000001FF") << 0 << QStringList{QStringLiteral("0x00000100")};
        QTest::newRow("motor") << QStringLiteral("motor") << 0 << QStringList{QStringLiteral("0x100")};
        QTest::newRow("MOTOR") << QStringLiteral("MOTOR") << 0 << QStringList{QStringLiteral("0x100")};
        QTest::newRow("name of an extended message") << QStringLiteral("brake") << 0 << QStringList{QStringLiteral("0x18FF50FE")};
        QTest::newRow("rejected range") << QStringLiteral("1FF-100") << 0 << QStringList();
        // Terms are alternatives, so the row for 123 is shown although the other term matches
        // nothing.
        QTest::newRow("rejected range beside an identifier") << QStringLiteral("1FF-100, 123") << 0
                                                             << QStringList{QStringLiteral("0x123")};
        QTest::newRow("leading dash") << QStringLiteral("-5") << 0 << QStringList();
        QTest::newRow("trailing dash") << QStringLiteral("100-") << 0 << QStringList();
        QTest::newRow("full-width comma") << QStringLiteral("1FF，0x300") << 0
                                          << QStringList{QStringLiteral("0x1FF"), QStringLiteral("0x300")};
        // Data is what remains after remote, FD and reassembled frames; the error frame 0x0AB
        // counts among it.
        QTest::newRow("Data") << QString() << 1
                              << QStringList{QStringLiteral("0x0AB"), QStringLiteral("0x100"), QStringLiteral("0x00000100"),
                                             QStringLiteral("0x1FF"), QStringLiteral("0x200"), QStringLiteral("0x000018FF"),
                                             QStringLiteral("0x18FF50FE")};
        QTest::newRow("RTR") << QString() << 2 << QStringList{QStringLiteral("0x123")};
        QTest::newRow("FD") << QString() << 3 << QStringList{QStringLiteral("0x300")};
        QTest::newRow("TP") << QString() << 4 << QStringList{QStringLiteral("0x7E8")};
        // Query and type must both hold: the range lets three rows through and the type leaves the
        // remote one.
        QTest::newRow("range and type") << QStringLiteral("100-1FF") << 2 << QStringList{QStringLiteral("0x123")};
    }

    void queryFiltersRows()
    {
        QFETCH(QString, text);
        QFETCH(int, type);
        QFETCH(QStringList, shown);
        LoopbackLink loopback;
        QVERIFY2(loopback.opened, qPrintable(loopback.error));
        CanMonitorModel model;
        CanFrame remote = frameAt(0x123, 1);
        remote.remote = true;
        CanFrame fd = frameAt(0x300, 1, false, "0102030405060708090A0B0C");
        fd.fd = true;
        CanFrame error = frameAt(0x0AB, 1);
        error.error = true;
        model.add(&loopback.link,
                  {frameAt(0x100, 1), frameAt(0x100, 1, true), frameAt(0x1FF, 1), frameAt(0x200, 1),
                   frameAt(0x18FF50FE, 1, true), frameAt(0x18FF, 1, true), remote, fd, reassembled(0x7E8, 1), error},
                  false, canSource());
        model.refresh();
        // Row 0 is 0x0AB, so row 1 is the standard 0x100. The name has to be there before the
        // proxy can search for "motor".
        QCOMPARE(model.rows().at(1).messageName, QStringLiteral("MotorStatus"));

        CanMonitorProxy proxy;
        proxy.setSortRole(kSortRole);
        proxy.setDynamicSortFilter(true);
        proxy.setSourceModel(&model);
        proxy.sort(2);
        QString problem;
        proxy.setQuery(MonitorQuery::parse(text, &problem), type);
        // Among the data rows, the texts containing 1FF-100 are the ones that parse has to report
        // as a problem.
        QCOMPARE(problem.isEmpty(), !text.contains(QStringLiteral("1FF-100")));
        QStringList visible;
        for (int row = 0; row < proxy.rowCount(); ++row)
            visible << proxy.index(row, 2).data().toString();
        QCOMPARE(visible, shown);

        // The export of a held view applies the same rule to the live rows.
        QStringList accepted;
        // accepts is asked directly, without going through the proxy's own source model. The order
        // matches too, since the model's rows are already in display order.
        for (const Row &row : model.rows()) {
            if (proxy.accepts(row))
                accepted << Can::idText(row.id.value, row.id.extended);
        }
        QCOMPARE(accepted, shown);
        loopback.link.close();
    }

    void proxyRefusesRowsItCannotRead()
    {
        CanMonitorModel model;
        model.add(nullptr, {frameAt(0x100, 1)}, false, canSource());
        model.refresh();
        CanMonitorProxy proxy;
        proxy.setSourceModel(&model);
        QCOMPARE(proxy.rowCount(), 1);
        // The filter reads rows of CanMonitorModel. Over a foreign model it must hide the rows
        // rather than treat them as something they are not.
        QStandardItemModel other(3, 2);
        proxy.setSourceModel(&other);
        QCOMPARE(proxy.rowCount(), 0);
    }

    void framesFromTheVirtualBusReachTheModel()
    {
        // A fresh name for each run gives the two links a bus of their own, with no other listener
        // or sender on it.
        const QString bus = QStringLiteral("monitor-") + QUuid::createUuid().toString(QUuid::Id128);
        LoopbackLink sender(bus);
        LoopbackLink receiver(bus);
        QVERIFY2(sender.opened, qPrintable(sender.error));
        QVERIFY2(receiver.opened, qPrintable(receiver.error));
        CommHub hub;
        hub.addLink(&sender.link, QStringLiteral("canA"));
        hub.addLink(&receiver.link, QStringLiteral("canB"));
        CanMonitorModel model;
        model.setShowSignals(true);
        // The hub's signal feeds add directly, so their parameters must stay compatible: link,
        // frames, sent flag, source.
        QObject::connect(&hub, &CommHub::canFrames, &model, &CanMonitorModel::add);

        QString error;
        QVERIFY2(sender.link.sendFrame(canFrame(0x100, false, "E8035A0000000000"), &error), qPrintable(error));
        QVERIFY2(sender.link.sendFrame(canFrame(0x100, false, "E803640000000000"), &error), qPrintable(error));
        // The macro runs the event loop and evaluates the expression again until it holds. The
        // refresh has to be part of it, because frames arriving in the meantime stay pending and
        // rows() would not change. Two frames seen by two links give two rows with a count of 2.
        QTRY_VERIFY((model.refresh(), model.rows().size() == 2 && model.rows().at(0).frameCount == 2
                                          && model.rows().at(1).frameCount == 2));

        // Received comes before sent for the same identifier, which fixes the two positions. The
        // references stay usable because the model is not refreshed again.
        const Row &received = model.rows().at(0);
        const Row &sent = model.rows().at(1);
        QVERIFY(!received.sent);
        QVERIFY(sent.sent);
        QCOMPARE(received.source.linkId, QStringLiteral("canB"));
        QCOMPARE(received.source.streamId, receiver.link.dataSource().streamId);
        QCOMPARE(sent.source.linkId, QStringLiteral("canA"));
        QCOMPARE(sent.source.streamId, sender.link.dataSource().streamId);
        QVERIFY(received.source.streamId != sent.source.streamId);
        for (const Row &row : model.rows()) {
            QCOMPARE(row.channel, bus);
            QCOMPARE(row.messageName, QStringLiteral("MotorStatus"));
            // The texts follow the second frame: its byte 64 gives a Temp of 60, where 5A in the
            // first would have given 50.
            QCOMPARE(row.signalsText, QStringLiteral("Speed=1000 rpm, Temp=60 C"));
            QCOMPARE(row.frame.data, QByteArray::fromHex("E803640000000000"));
            // The description holds the bus name in case-folded form, while the channel cell keeps
            // the name as it was entered.
            QCOMPARE(row.linkDescription, QStringLiteral("虚拟 CAN ") + bus.toCaseFolded());
        }
        QCOMPARE(modelCell(model, 0, 3), QVariant(QStringLiteral("收")));
        QCOMPARE(modelCell(model, 1, 3), QVariant(QStringLiteral("发")));
        sender.link.close();
        receiver.link.close();
    }
};

TMSL_TEST_MAIN(TestCanMonitorModel)
#include "tst_can_monitor_model.moc"
