#include "comm/s7/s7_client.h"
#include "comm/s7/s7_worker.h"
#include "comm/s7/snap7_api.h"
#include "tests/comm/support/s7_points.h"
#include "tests/support/test_main.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QSignalSpy>
#include <QThread>
#include <QTest>

#include <cstring>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// A library that answers from scripted result codes, for the faults a real server cannot be made
// to produce on demand.
struct FakeLibrary {
    QMutex lock;
    int connects = 0;
    int reads = 0;
    int readDelayMs = 0;
    int readDelayUs = 0;
    // Monotonic clock times (ns) at which each read began.
    QList<qint64> readTimes;
    QList<int> writtenStarts;
    QList<int> readCodes;
    QList<int> writeCodes;
    QList<int> connectCodes;
};
FakeLibrary fake;

qint64 monotonicNs()
{
    static QElapsedTimer clock;
    static const bool started = (clock.start(), true);
    Q_UNUSED(started);
    return clock.nsecsElapsed();
}

constexpr int TransportCode = 0x00000002;
constexpr int RefusalCode = 0x00500000;

S7Object fakeCreate() { return 1; }
void fakeDestroy(S7Object *client) { *client = 0; }
int fakeSetParam(S7Object, int, void *) { return 0; }
int fakeSetConnectionType(S7Object, std::uint16_t) { return 0; }
int fakeConnectTo(S7Object, const char *, int, int)
{
    QMutexLocker locked(&fake.lock);
    ++fake.connects;
    return fake.connectCodes.isEmpty() ? 0 : fake.connectCodes.takeFirst();
}
int fakeReadArea(S7Object, int, int, int, int, int, void *)
{
    int delay = 0;
    int delayUs = 0;
    int code = 0;
    {
        QMutexLocker locked(&fake.lock);
        ++fake.reads;
        fake.readTimes.append(monotonicNs());
        delay = fake.readDelayMs;
        delayUs = fake.readDelayUs;
        code = fake.readCodes.isEmpty() ? 0 : fake.readCodes.takeFirst();
    }
    QThread::msleep(delay);
    QThread::usleep(delayUs);
    return code;
}
int fakeWriteArea(S7Object, int, int, int start, int, int, void *)
{
    QMutexLocker locked(&fake.lock);
    fake.writtenStarts.append(start);
    return fake.writeCodes.isEmpty() ? 0 : fake.writeCodes.takeFirst();
}
int fakeDisconnect(S7Object) { return 0; }
int fakeErrorText(int, char *text, int size)
{
    std::strncpy(text, "fake error", size_t(size));
    return 0;
}

int readsSoFar()
{
    QMutexLocker locked(&fake.lock);
    return fake.reads;
}

QJsonObject workerSettings()
{
    return {{"host", "127.0.0.1"}, {"port", 10200}, {"period", 50}, {"reconnectInterval", 100}};
}

} // namespace

class S7WorkerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        QMutexLocker locked(&fake.lock);
        fake.connects = 0;
        fake.reads = 0;
        fake.writtenStarts.clear();
        fake.readCodes.clear();
        fake.writeCodes.clear();
        fake.connectCodes.clear();
        fake.readDelayMs = 0;
        fake.readDelayUs = 0;
        fake.readTimes.clear();
        S7::Snap7Api api;
        api.Cli_Create = &fakeCreate;
        api.Cli_Destroy = &fakeDestroy;
        api.Cli_SetParam = &fakeSetParam;
        api.Cli_SetConnectionType = &fakeSetConnectionType;
        api.Cli_ConnectTo = &fakeConnectTo;
        api.Cli_ReadArea = &fakeReadArea;
        api.Cli_WriteArea = &fakeWriteArea;
        api.Cli_Disconnect = &fakeDisconnect;
        api.Cli_ErrorText = &fakeErrorText;
        S7::setSnap7Api(api);
    }
    void cleanup()
    {
        QTRY_COMPARE_WITH_TIMEOUT(S7Worker::alive(), 0, 5000);
        QTest::qWait(20);
        S7::setSnap7Api(S7::Snap7Api());
    }

    void transportFailureOnWriteIsNeverResent()
    {
        S7Client client;
        QStringList events;
        connect(&client, &S7Client::writeFinished, this, [&](const QString &, bool ok, const QString &error) {
            events.append(QStringLiteral("written %1 %2").arg(ok).arg(error));
        });
        connect(&client, &S7Client::statusChanged, this, [&](const QString &, bool up, const QString &status) {
            events.append(QStringLiteral("state %1 %2").arg(up).arg(status));
        });
        client.configure("c1", workerSettings());
        client.setNeeds({{"c1", s7Point("DB1.DBW0", "WORD")}});
        client.open("c1");
        QTRY_VERIFY(client.connected("c1"));
        int readsBefore = 0;
        {
            QMutexLocker locked(&fake.lock);
            fake.writeCodes = {TransportCode};
            fake.readDelayMs = 400;
            readsBefore = fake.reads;
        }
        // Posted while a slow read blocks the worker, the three writes are all queued before the
        // first of them is sent.
        const auto readsNow = [] {
            QMutexLocker locked(&fake.lock);
            return fake.reads;
        };
        QTRY_VERIFY(readsNow() > readsBefore);
        for (int start : {0, 1, 2})
            QVERIFY(client.write({"c1", s7Point(QStringLiteral("DB1.DBB%1").arg(start), "BYTE"), QByteArray(1, 7)}));
        QTRY_VERIFY(events.size() >= 2 + 3 + 1);
        QCOMPARE(events.mid(2, 4), (QStringList{"written 0 S7 写入结果未知，未自动重发：fake error",
                                             "written 0 S7 未连接，写入未发送", "written 0 S7 未连接，写入未发送",
                                             "state 0 S7 连接断开：fake error"}));
        QTRY_VERIFY(client.connected("c1"));
        QCOMPARE(client.sendSession("c1"), (quint64(1) << 32) + 2);
        QTest::qWait(200);
        QMutexLocker locked(&fake.lock);
        QCOMPARE(fake.writtenStarts, QList<int>{0});
    }

    void refusedReadKeepsTheConnection()
    {
        {
            QMutexLocker locked(&fake.lock);
            fake.readCodes = {RefusalCode, RefusalCode, RefusalCode, 0, RefusalCode};
        }
        S7Client client;
        QSignalSpy received(&client, &S7Client::sampleReceived);
        QSignalSpy log(&client, &S7Client::logMessage);
        QSignalSpy status(&client, &S7Client::statusChanged);
        client.configure("c1", workerSettings());
        client.setNeeds({{"c1", s7Point("DB1.DBW0", "WORD")}});
        client.open("c1");
        QTRY_VERIFY(received.size() >= 6);
        QStringList qualities;
        for (int i = 0; i < 6; ++i)
            qualities.append(received.at(i).at(0).value<S7::Sample>().quality);
        QCOMPARE(qualities, (QStringList{"bad", "bad", "bad", "good", "bad", "good"}));
        QStringList problems;
        for (const QList<QVariant> &args : log) {
            if (args.at(0).toString().contains("读取"))
                problems.append(args.at(0).toString());
        }
        QCOMPARE(problems, (QStringList{"c1: S7 读取 DB1.DBW0 失败：fake error",
                                        "c1: S7 读取 DB1.DBW0 失败：fake error"}));
        QCOMPARE(status.size(), 2);
        QVERIFY(client.connected("c1"));
        QMutexLocker locked(&fake.lock);
        QCOMPARE(fake.connects, 1);
    }

    void reopeningReconnectsUnderTheNewLife()
    {
        S7Client client;
        QSignalSpy received(&client, &S7Client::sampleReceived);
        client.configure("c1", workerSettings());
        client.setNeeds({{"c1", s7Point("DB1.DBW0", "WORD")}});
        client.open("c1");
        QTRY_VERIFY(client.connected("c1"));
        client.open("c1");
        QVERIFY(!client.connected("c1"));
        QTRY_VERIFY(client.connected("c1"));
        QCOMPARE(client.sendSession("c1"), (quint64(2) << 32) + 1);
        received.clear();
        // The reads table survived the restart.
        QTRY_VERIFY(!received.isEmpty());
        QCOMPARE(received.at(0).at(0).value<S7::Sample>().epoch, (quint64(2) << 32) + 1);
        QMutexLocker locked(&fake.lock);
        QCOMPARE(fake.connects, 2);
    }

    void readsNeverComeBeforeTheirPeriod()
    {
        // A read that ends in the next millisecond used to set its due time from the truncated
        // start, so the next one could come up to 1 ms early.
        {
            QMutexLocker locked(&fake.lock);
            fake.readDelayUs = 500;
        }
        S7Client client;
        client.configure("c1", workerSettings());
        client.setNeeds({{"c1", s7Point("DB1.DBW0", "WORD", 3)}});
        client.open("c1");
        const auto reads = [] {
            QMutexLocker locked(&fake.lock);
            return fake.readTimes.size();
        };
        QTRY_VERIFY_WITH_TIMEOUT(reads() >= 41, 10000);
        client.close("c1");
        QMutexLocker locked(&fake.lock);
        // The fake notes its time a little after the worker takes its own; the old fault was 500 µs.
        constexpr qint64 slackNs = 200000;
        for (qsizetype i = 1; i < fake.readTimes.size(); ++i) {
            const qint64 gap = fake.readTimes.at(i) - fake.readTimes.at(i - 1);
            QVERIFY2(gap >= 3000000 - slackNs, qPrintable(QStringLiteral("read %1 after %2 ns").arg(i).arg(gap)));
        }
    }

    void noPointsMeansNoReads()
    {
        S7Client client;
        client.configure("c1", workerSettings());
        client.setNeeds({{"c1", s7Point("DB1.DBW0", "WORD")}});
        client.open("c1");
        QTRY_VERIFY(client.connected("c1"));
        client.setNeeds({});
        QTest::qWait(100);
        int before = 0;
        {
            QMutexLocker locked(&fake.lock);
            before = fake.reads;
        }
        QTest::qWait(1200);
        QMutexLocker locked(&fake.lock);
        QCOMPARE(fake.reads, before);
    }
    void failedConnectIsALoss()
    {
        {
            QMutexLocker locked(&fake.lock);
            fake.connectCodes = {TransportCode};
        }
        S7Client client;
        QSignalSpy status(&client, &S7Client::statusChanged);
        QSignalSpy errors(&client, &S7Client::errorOccurred);
        client.configure("c1", workerSettings());
        client.setNeeds({{"c1", s7Point("DB1.DBW0", "WORD")}});
        client.open("c1");
        QTRY_VERIFY(client.connected("c1"));
        QStringList states;
        for (const QList<QVariant> &args : status)
            states.append(args.at(2).toString());
        QCOMPARE(states, (QStringList{"正在连接 S7…", "S7 连接断开：fake error", "正在连接 S7…", "S7 已连接"}));
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors.at(0), (QList<QVariant>{"c1", "S7 连接断开：fake error"}));
        // The failed attempt made no connection of its own.
        QCOMPARE(client.sendSession("c1"), (quint64(1) << 32) + 1);
        QMutexLocker locked(&fake.lock);
        QCOMPARE(fake.connects, 2);
    }

    void unchangedNeedsAreNotSentAgain()
    {
        S7Client client;
        client.configure("c1", workerSettings());
        client.open("c1");
        QTRY_VERIFY(client.connected("c1"));
        const int before = S7Worker::needsJobs();
        const QList<S7::Need> needs{{"c1", s7Point("DB1.DBW0", "WORD")}, {"c1", s7Point("M0.0", "BOOL")}};
        client.setNeeds(needs);
        client.setNeeds(needs);
        QTRY_COMPARE(S7Worker::needsJobs(), before + 1);
        // Only the period changed: a new list.
        client.setNeeds({{"c1", s7Point("DB1.DBW0", "WORD", 200)}, {"c1", s7Point("M0.0", "BOOL")}});
        QTRY_COMPARE(S7Worker::needsJobs(), before + 2);
        client.setNeeds({});
        client.setNeeds({});
        client.setNeeds({{"other", s7Point("DB1.DBW0", "WORD")}});
        QTRY_COMPARE(S7Worker::needsJobs(), before + 3);
        QTest::qWait(100);
        QCOMPARE(S7Worker::needsJobs(), before + 3);
    }

    // A write accepted just before the client heard of a reconnection comes back under the old
    // epoch; it is reported, but must not count down a write of the new connection.
    void olderEpochWriteLeavesNewWritesPending()
    {
        S7Client client;
        client.configure("c1", workerSettings());
        client.setNeeds({{"c1", s7Point("DB1.DBW0", "WORD")}});
        client.open("c1");
        QTRY_VERIFY(client.connected("c1"));
        const quint64 first = client.sendSession("c1");
        const int readsBefore = readsSoFar();
        {
            QMutexLocker locked(&fake.lock);
            fake.readCodes = {TransportCode};
        }
        // The GUI thread hears nothing while the worker loses and regains the connection.
        QElapsedTimer clock;
        clock.start();
        while (readsSoFar() < readsBefore + 3 && clock.elapsed() < 5000)
            QThread::msleep(10);
        QCOMPARE(client.sendSession("c1"), first);
        QVERIFY(client.write({"c1", s7Point("DB1.DBB0", "BYTE"), QByteArray(1, 1)}));

        bool secondAccepted = false;
        connect(&client, &S7Client::statusChanged, this, [&](const QString &, bool up) {
            if (up && !secondAccepted)
                secondAccepted = client.write({"c1", s7Point("DB1.DBB1", "BYTE"), QByteArray(1, 2)});
        });
        QList<bool> pendingAtFinish;
        QStringList results;
        connect(&client, &S7Client::writeFinished, this, [&](const QString &, bool, const QString &error) {
            results.append(error);
            pendingAtFinish.append(client.hasPendingWrites("c1", first + 1));
        });
        QTRY_COMPARE(results.size(), 2);
        QVERIFY(secondAccepted);
        QCOMPARE(client.sendSession("c1"), first + 1);
        QCOMPARE(results, (QStringList{"S7 未连接，写入未发送", QString()}));
        QCOMPARE(pendingAtFinish, (QList<bool>{true, false}));
        QMutexLocker locked(&fake.lock);
        QCOMPARE(fake.writtenStarts, QList<int>{1});
    }
};

TMSL_TEST_GUILESS_MAIN(S7WorkerTest)
#include "tst_s7_worker.moc"
