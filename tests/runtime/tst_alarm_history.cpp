/*
 * Checks how alarm histories are merged, written, read back and saved, partly in memory and partly
 * on files in temporary folders. Small helpers build entries with known ids and times, and a
 * history is reduced to its list of ids so that one comparison covers content and order. The
 * static save() is tested through its result and output arguments, while the queued path through
 * append() and load() is watched by signal spies on ready and failed. Delayed saves need the event
 * loop, so those tests wait on a spy; checks made straight after a call show what it did
 * synchronously.
 */
#include "runtime/alarm_history.h"
#include "runtime/project_data.h"
#include "tests/support/file_bytes.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/test_main.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLockFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/file.h>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// An empty entryId leaves the key out altogether, which gives the merge tests entries that can't
// be matched by id. Apart from the event, the other fields are fixed, so two calls with equal
// arguments give equal objects.
QJsonObject entry(const QString &entryId, const QString &time, const QString &event = "raised")
{
    QJsonObject result{{"time", time}, {"id", "A1"}, {"text", "过温"}, {"level", 3}, {"event", event}};
    if (!entryId.isEmpty())
        result.insert("entryId", entryId);
    return result;
}

// Pads both numbers with zeros: at(1) gives 2025-03-14T09:30:01.000Z and at(15, 42) gives
// 2025-03-14T09:30:15.042Z. Keep second within 0 to 59, or the text is no valid time.
QString at(int second, int millisecond = 0)
{
    return QString("2025-03-14T09:30:%1.%2Z").arg(second, 2, 10, QChar('0')).arg(millisecond, 3, 10, QChar('0'));
}

// Keeps one item per element so positions still line up: "#" stands for an element that is no
// object, and an empty string for an object without an entryId.
QStringList ids(const QJsonArray &history)
{
    QStringList result;
    for (const QJsonValue &value : history)
        result.append(value.isObject() ? value.toObject().value("entryId").toString() : QString("#"));
    return result;
}

// QVERIFY and QCOMPARE return only from this helper when they fail; the calling test is marked as
// failed but runs on. The bytes are flushed when file goes out of scope, so the caller can read
// them at once.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Entry i lies i milliseconds after firstSecond, counted from midnight on 2025-03-15. That is the
// day after the times at() makes, so these entries sort behind those. numbered(501, 10, "f") runs
// from f0 at 00:00:10.000 to f500 at 00:00:10.500.
QJsonArray numbered(int count, int firstSecond = 0, const QString &prefix = "e")
{
    QJsonArray result;
    for (int i = 0; i < count; ++i)
        result.append(entry(prefix + QString::number(i), QDateTime(QDate(2025, 3, 15), QTime(0, 0), Qt::UTC)
                                                       .addMSecs(qint64(firstSecond) * 1000 + i)
                                                       .toString(Qt::ISODateWithMs)));
    return result;
}

} // namespace

// Qt Test calls a slot ending in _data first to fill a table, then runs the slot of the same name
// once per row, where QFETCH reads the columns by name.
class TestAlarmHistory : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void mergeKeepsTheFirstCopyAndSortsByTime_data()
    {
        QTest::addColumn<QJsonArray>("first");
        QTest::addColumn<QJsonArray>("second");
        QTest::addColumn<QStringList>("expected");
        // b is in both lists but comes out once, and c from the second list is sorted between a
        // and b.
        QTest::newRow("file and queue")
            << QJsonArray{entry("a", at(1)), entry("b", at(3))} << QJsonArray{entry("c", at(2)), entry("b", at(3))}
            << QStringList{"a", "c", "b"};
        // Neither "gestern" nor the empty string parses as a time. Both entries go ahead of a and
        // keep their order, first list before second.
        QTest::newRow("unparsable time first")
            << QJsonArray{entry("a", at(1)), entry("b", "gestern")} << QJsonArray{entry("c", "")}
            << QStringList{"b", "c", "a"};
        // Two of these entries are identical, yet all three survive because a missing id never
        // counts as a duplicate. The expected list shows only their number, not their order.
        QTest::newRow("entries without id always kept")
            << QJsonArray{entry("", at(2)), entry("", at(2))} << QJsonArray{entry("", at(1))}
            << QStringList{"", "", ""};
        // The sort has to be stable: with one shared time the result is the first list followed by
        // the second, not an order by id.
        QTest::newRow("equal times keep their order")
            << QJsonArray{entry("z", at(5)), entry("y", at(5))} << QJsonArray{entry("x", at(5))}
            << QStringList{"z", "y", "x"};
        // The number and the string have no time, so they sort to the front like entries with an
        // unparsable one.
        QTest::newRow("non-objects are kept as they are")
            << QJsonArray{entry("a", at(1)), QJsonValue(7)} << QJsonArray{QJsonValue("x")}
            << QStringList{"#", "#", "a"};
        // Times are compared as instants, not as text: 09:30:02+01:00 is 08:30:02 UTC and so comes
        // before 09:30:01Z, although its text is greater.
        QTest::newRow("other time forms")
            << QJsonArray{entry("a", "2025-03-14T09:30:02+01:00"), entry("b", "2025-03-14T09:30:01Z")}
            << QJsonArray{} << QStringList{"a", "b"};
    }

    void mergeKeepsTheFirstCopyAndSortsByTime()
    {
        QFETCH(QJsonArray, first);
        QFETCH(QJsonArray, second);
        QFETCH(QStringList, expected);
        const QJsonArray merged = mergeHistory(first, second);
        QCOMPARE(ids(merged), expected);
    }

    // The two copies share the id a but differ in their text. The copy in the first argument wins,
    // so callers must pass the file's content first and the queue second.
    void mergeKeepsTheFileVersion()
    {
        QJsonObject queued = entry("a", at(1));
        queued.insert("text", "changed");
        const QJsonArray merged = mergeHistory({entry("a", at(1))}, {queued});
        QCOMPARE(merged, QJsonArray{entry("a", at(1))});
    }

    // 1500 and 501 distinct entries make 2001, one over the limit. The oldest, e0, is dropped,
    // which leaves e1 first and f500 last.
    void mergeKeepsTheNewest2000()
    {
        const QJsonArray merged = mergeHistory(numbered(1500), numbered(501, 10, "f"));
        QCOMPARE(merged.size(), 2000);
        QCOMPARE(merged.first().toObject().value("entryId").toString(), QString("e1"));
        QCOMPARE(merged.last().toObject().value("entryId").toString(), QString("f500"));
    }

    // The known keys come out in a fixed order, entryId, time, id, text, level, event, whereas
    // QJsonObject itself iterates its keys sorted. Keys outside that set follow in sorted order.
    void entriesAreWrittenInTheirKeyOrder()
    {
        QJsonObject one = entry("3f2c1e0a-8b7d-4c6e-9f10-2a3b4c5d6e7f", "2025-03-14T09:30:15.042Z");
        QCOMPARE(historyBytes({one}),
                 QByteArray(R"([{"entryId":"3f2c1e0a-8b7d-4c6e-9f10-2a3b4c5d6e7f","time":"2025-03-14T09:30:15.042Z",)"
                            R"("id":"A1","text":"过温","level":3,"event":"raised"}])"));
        one.insert("zone", QJsonObject{{"b", 1.5}, {"a", QJsonArray{true, QJsonValue()}}});
        one.insert("alpha", "x\"\\\n\t\x01");
        one.remove("text");
        QCOMPARE(historyBytes({one, 12}),
                 QByteArray(R"([{"entryId":"3f2c1e0a-8b7d-4c6e-9f10-2a3b4c5d6e7f","time":"2025-03-14T09:30:15.042Z",)"
                            R"("id":"A1","level":3,"event":"raised",)"
                            "\"alpha\":\"x\\\"\\\\\\n\\t\\u0001\","
                            R"("zone":{"a":[true,null],"b":1.5}},12])"));
        QCOMPARE(historyBytes({}), QByteArray("[]"));
        // The reader must restore what the writer wrote, including the element 12, which is no
        // object.
        QCOMPARE(parseHistory(historyBytes({one, 12})), (QJsonArray{one, 12}));
    }

    void readingTellsMissingEmptyAndDamagedFilesApart_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("error");
        QTest::newRow("zero length") << QByteArray("") << 0 << "";
        QTest::newRow("array") << QByteArray(R"([{"entryId":"a"},3])") << 2 << "";
        // This is valid JSON, but its top level is no array, so it gets the same error as a
        // truncated file.
        QTest::newRow("object") << QByteArray("{}") << 0 << "报警历史文件格式无效";
        QTest::newRow("cut off") << QByteArray(R"([{"entryId":"a"})") << 0 << "报警历史文件格式无效";
        QTest::newRow("not json") << QByteArray("\xff\xfe garbage") << 0 << "报警历史文件格式无效";
    }

    void readingTellsMissingEmptyAndDamagedFilesApart()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, size);
        QFETCH(QString, error);
        QTemporaryDir folder;
        const QString path = folder.filePath("h.json");
        QString problem = "untouched";
        // No file exists yet. That counts as an empty history, and the error argument isn't even
        // cleared, so a caller has to start with an empty string to tell the cases apart.
        QVERIFY(readHistory(path, &problem).isEmpty());
        QCOMPARE(problem, QString("untouched"));
        writeFile(path, bytes);
        problem.clear();
        QCOMPARE(readHistory(path, &problem).size(), size);
        QCOMPARE(problem, error);
        // Only damaged content counts as a format error; an empty error text must not.
        QCOMPARE(isHistoryFormatError(problem), !error.isEmpty());
    }

    void savesMergeWithTheFileUnderTheLock()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath("deep/er/h.json");
        QJsonArray merged;
        QString error;
        // The folders deep/er don't exist yet, so the first save has to create them.
        QVERIFY(AlarmHistoryWriter::save(path, {entry("b", at(2))}, 0, &merged, &error));
        // b is already in the file, so only a is new, and it is sorted in front of b.
        QVERIFY(AlarmHistoryWriter::save(path, {entry("a", at(1)), entry("b", at(2))}, 0, &merged, &error));
        QVERIFY(error.isEmpty());
        QCOMPARE(ids(merged), QStringList({"a", "b"}));
        QCOMPARE(readHistory(path), merged);
        // The file holds exactly the bytes historyBytes() makes from the merged result handed
        // back.
        QCOMPARE(fileBytes(path), historyBytes(merged));
        QVERIFY(!QFile::exists(path + ".lock"));
        // Only the history itself may remain; a leftover lock or temporary file would show up in
        // this listing.
        QCOMPARE(QDir(folder.filePath("deep/er")).entryList(QDir::Files), QStringList({"h.json"}));

        // The 2001st entry pushes the first out of the file.
        QVERIFY(AlarmHistoryWriter::save(path, numbered(1999, 100), 0, &merged, &error));
        // a, b and the 1999 new entries make 2001. The oldest is a, so b becomes the first.
        QCOMPARE(merged.size(), 2000);
        QCOMPARE(readHistory(path).size(), 2000);
        QCOMPARE(ids(readHistory(path)).first(), QString("b"));
    }

    // A lock held elsewhere makes save() return false with an empty error, which is how a caller
    // tells "try again later" from a real failure. The third argument is the time to wait for the
    // lock in milliseconds: 0 gives up at once, and 300 must use up the whole wait.
    void aBusyLockIsNoError()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath("h.json");
        QLockFile holder(path + ".lock");
        QVERIFY(holder.tryLock(0));
        QString error;
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!AlarmHistoryWriter::save(path, {entry("a", at(1))}, 0, nullptr, &error));
        QVERIFY(error.isEmpty());
        QVERIFY(!AlarmHistoryWriter::save(path, {entry("a", at(1))}, 300, nullptr, &error));
        QVERIFY(clock.elapsed() >= 300);
        QVERIFY(error.isEmpty());
        QVERIFY(!QFile::exists(path));
    }

    // QLockFile writes its owner into the lock file only after creating it: a holder killed in
    // between leaves an empty file, which is taken over once it is clearly nobody's.
    void aLockLeftEmptyIsTakenOverOnceItIsNobodys_data()
    {
        QTest::addColumn<int>("ageMs");
        QTest::addColumn<bool>("flocked");
        QTest::addColumn<bool>("saved");
        QTest::newRow("left by a killed holder") << 5000 << false << true;
        // A live holder between creating its file and locking it.
        QTest::newRow("just made") << 0 << false << false;
        // A live holder that has locked it and is about to write its owner.
        QTest::newRow("locked, owner not yet written") << 5000 << true << false;
    }
    // A takeover needs both an old modification time and no flock on the file. In each row the
    // error stays empty, since a lock that can't be taken over is merely busy.
    void aLockLeftEmptyIsTakenOverOnceItIsNobodys()
    {
        QFETCH(int, ageMs);
        QFETCH(bool, flocked);
        QFETCH(bool, saved);
        QTemporaryDir folder;
        const QString path = folder.filePath("h.json");
        QFile lock(path + ".lock");
        QVERIFY(lock.open(QIODevice::WriteOnly));
        // Backdating the file stands in for waiting: 5000 makes it five seconds old, 0 leaves it
        // new.
        QVERIFY(lock.setFileTime(QDateTime::currentDateTimeUtc().addMSecs(-ageMs), QFileDevice::FileModificationTime));
        // flock locks belong to the open file description, so this one conflicts with a second
        // open of the file even within the same process. It lasts as long as lock stays open, thus
        // through the save below.
        if (flocked)
            QCOMPARE(::flock(lock.handle(), LOCK_EX | LOCK_NB), 0);
        QString error;
        QJsonArray merged;
        QCOMPARE(AlarmHistoryWriter::save(path, {entry("a", at(1))}, 0, &merged, &error), saved);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(ids(readHistory(path)), saved ? QStringList({"a"}) : QStringList());
        QCOMPARE(QFile::exists(path + ".lock"), !saved);
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), saved ? QStringList({"h.json"}) : QStringList({"h.json.lock"}));
    }

    void aDamagedFileIsMovedAsideAndKept_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("object") << QByteArray("{}");
        QTest::newRow("cut off") << QByteArray(R"([{"entryId":"a","time":)");
    }

    // Damaged content doesn't block saving: the old bytes are renamed out of the way, the new
    // entry starts a fresh file, and movedTo tells the caller where the old one went.
    void aDamagedFileIsMovedAsideAndKept()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryDir folder;
        const QString path = folder.filePath("h.json");
        writeFile(path, bytes);
        // The stamp stops at the minute, so the seconds in the new name are not compared.
        const QString stamp = QDateTime::currentDateTimeUtc().toString("yyyyMMdd'T'HHmm");
        QJsonArray merged;
        QString error;
        QString movedTo;
        QVERIFY(AlarmHistoryWriter::save(path, {entry("a", at(1))}, 0, &merged, &error, &movedTo));
        QVERIFY2(movedTo.startsWith(path + ".bad-" + stamp), qPrintable(movedTo));
        QVERIFY(movedTo.endsWith('Z'));
        QCOMPARE(fileBytes(movedTo), bytes);
        QCOMPARE(ids(readHistory(path)), QStringList({"a"}));

        // A second damaged file in the same second gets a numbered name; neither is overwritten.
        writeFile(path, bytes);
        QString second;
        QVERIFY(AlarmHistoryWriter::save(path, {entry("b", at(2))}, 0, &merged, &error, &second));
        // The clock may have moved on to another second since the first save, in which case the
        // name carries a new stamp and no number.
        QVERIFY(second == movedTo + "-1" || second.startsWith(path + ".bad-"));
        QVERIFY(second != movedTo);
        QCOMPARE(fileBytes(movedTo), bytes);
        QCOMPARE(fileBytes(second), bytes);
    }

    // An error other than a format error must stop the save, because the content could still be
    // good. Nothing is moved, and whatever is at the path stays there.
    void anUnreadableFileIsNeverReplaced()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath("h.json");
        QVERIFY(QDir().mkpath(path)); // a folder where the file should be
        QString error;
        QString movedTo;
        QVERIFY(!AlarmHistoryWriter::save(path, {entry("a", at(1))}, 0, nullptr, &error, &movedTo));
        QVERIFY(!error.isEmpty());
        QVERIFY(!isHistoryFormatError(error));
        QVERIFY(movedTo.isEmpty());
        QVERIFY(QFileInfo(path).isDir());
    }

    void queuedEntriesGoOutInOneWrite()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath("h.json");
        AlarmHistoryWriter writer;
        QSignalSpy ready(&writer, &AlarmHistoryWriter::ready);
        QSignalSpy failed(&writer, &AlarmHistoryWriter::failed);
        // The counter is static and so shared by all writers in the process; only its difference
        // says something about this test.
        const quint64 before = AlarmHistoryWriter::committedSaves();
        writer.append(path, entry("a", at(1)));
        writer.append(path, entry("b", at(2)));
        // The event loop hasn't run since the two calls, so append() has only queued the entries.
        QVERIFY(!QFile::exists(path));
        QVERIFY(ready.wait(1000));
        QCOMPARE(AlarmHistoryWriter::committedSaves() - before, 1u);
        QCOMPARE(ready.at(0).at(0).toString(), path);
        QCOMPARE(ids(ready.at(0).at(1).toJsonArray()), QStringList({"a", "b"}));
        QCOMPARE(ids(readHistory(path)), QStringList({"a", "b"}));
        QVERIFY(failed.isEmpty());

        // A long queue is saved at once.
        const QJsonArray many = numbered(256, 60);
        // No event loop runs in this loop or before the checks, so the save must happen inside
        // append(). One more ready signal and 2 + 256 = 258 entries in the file show that a single
        // write took them all.
        for (qsizetype i = 0; i < many.size(); ++i)
            writer.append(path, many.at(i).toObject());
        QCOMPARE(ready.size(), 2);
        QCOMPARE(readHistory(path).size(), 258);
    }

    // load() emits ready before it returns and includes queued entries that are not on disk yet.
    // For a, which is in both, the file's text is shown rather than the queued one.
    void loadingMergesWhatIsStillQueued()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath("h.json");
        writeFile(path, historyBytes({entry("a", at(1)), entry("c", at(3))}));
        AlarmHistoryWriter writer;
        QSignalSpy ready(&writer, &AlarmHistoryWriter::ready);
        QJsonObject queuedCopy = entry("a", at(1));
        queuedCopy.insert("text", "queued");
        writer.append(path, queuedCopy);
        writer.append(path, entry("b", at(2)));
        writer.load(path);
        QCOMPARE(ready.size(), 1);
        const QJsonArray loaded = ready.at(0).at(1).toJsonArray();
        QCOMPARE(ids(loaded), QStringList({"a", "b", "c"}));
        QCOMPARE(loaded.at(0).toObject().value("text").toString(), QString("过温"));
        writer.flush(0);
    }

    // Loading only reports the damage and leaves the file in place; the next save moves it aside.
    // That save succeeds, so it emits ready as well as a failed signal that names the new path.
    void aDamagedFileIsReportedAtLoadAndMovedAtTheFirstSave()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath("h.json");
        writeFile(path, "{}");
        AlarmHistoryWriter writer;
        QSignalSpy ready(&writer, &AlarmHistoryWriter::ready);
        QSignalSpy failed(&writer, &AlarmHistoryWriter::failed);
        writer.load(path);
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.at(0), QVariantList({path, "报警历史读取失败：报警历史文件格式无效"}));
        QVERIFY(ready.isEmpty());

        writer.append(path, entry("a", at(1)));
        QVERIFY(ready.wait(1000));
        QCOMPARE(failed.size(), 2);
        const QString message = failed.at(1).at(1).toString();
        QVERIFY2(message.startsWith("报警历史文件格式无效，已移至 " + path + ".bad-"), qPrintable(message));
        // The path starts after the first space of the message. section(' ', 1) takes everything
        // from there to the end, so spaces within the path do no harm.
        QCOMPARE(fileBytes(message.section(' ', 1)), QByteArray("{}"));
        QCOMPARE(ids(readHistory(path)), QStringList({"a"}));
    }

    // An empty file has nothing worth keeping, so it is neither reported nor moved aside, and the
    // next save simply fills it.
    void aZeroLengthFileIsAnEmptyHistory()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath("h.json");
        writeFile(path, "");
        AlarmHistoryWriter writer;
        QSignalSpy ready(&writer, &AlarmHistoryWriter::ready);
        QSignalSpy failed(&writer, &AlarmHistoryWriter::failed);
        writer.load(path);
        QCOMPARE(ready.size(), 1);
        QVERIFY(ready.at(0).at(1).toJsonArray().isEmpty());
        writer.append(path, entry("a", at(1)));
        QVERIFY(ready.wait(1000));
        QVERIFY(failed.isEmpty());
        QCOMPARE(ids(readHistory(path)), QStringList({"a"}));
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList({"h.json"}));
    }

    void aBusyLockDelaysTheSaveSilently()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath("h.json");
        AlarmHistoryWriter writer;
        QSignalSpy ready(&writer, &AlarmHistoryWriter::ready);
        QSignalSpy failed(&writer, &AlarmHistoryWriter::failed);
        {
            QLockFile holder(path + ".lock");
            QVERIFY(holder.tryLock(0));
            writer.append(path, entry("a", at(1)));
            // Long enough for the writer to try and find the lock taken. It must report neither
            // success nor failure meanwhile.
            QTest::qWait(900);
            QVERIFY(ready.isEmpty());
        }
        QElapsedTimer released;
        released.start();
        QVERIFY(ready.wait(2000));
        // Bounds the pause between attempts: once the lock is free, the entry has to be saved
        // within 600 ms.
        QVERIFY2(released.elapsed() < 600, qPrintable(QString::number(released.elapsed())));
        QVERIFY(failed.isEmpty());
        QCOMPARE(ids(readHistory(path)), QStringList({"a"}));
    }

    void aFailingSaveIsReportedOnceAndRetried()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath("h.json");
        AlarmHistoryWriter writer;
        QSignalSpy ready(&writer, &AlarmHistoryWriter::ready);
        QSignalSpy failed(&writer, &AlarmHistoryWriter::failed);
        {
            // Room for the lock file, not for three entries.
            test::FileSizeLimit limit(256);
            // Each entry takes 102 bytes, so three with brackets and commas need 310, over the
            // limit of 256. Two would need only 207 and fit.
            writer.append(path, entry("a", at(1)));
            writer.append(path, entry("b", at(2)));
            writer.append(path, entry("c", at(3)));
            QTest::qWait(1500); // the first save and two retries
            // The repeated failures give one message, not one per attempt.
            QCOMPARE(failed.size(), 1);
            QCOMPARE(failed.at(0), QVariantList({path, "报警历史保存失败：文件超出系统允许的大小"}));
            QVERIFY(ready.isEmpty());
            QVERIFY(!QFile::exists(path));
        }
        // The limit ended with the block above. The entries stayed queued, so the next retry saves
        // all three without another append().
        QVERIFY(ready.wait(1000));
        QCOMPARE(ids(readHistory(path)), QStringList({"a", "b", "c"}));
        QCOMPARE(failed.size(), 1);
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList({"h.json"}));
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so its moc output has to be included below
// it.
TMSL_TEST_GUILESS_MAIN(TestAlarmHistory)
#include "tst_alarm_history.moc"
