// How much of a buffer a stream link hands over in one turn: the pace of the slices, a TCP client
// whose listener is slow handing a large buffer over in smaller slices, every record in order, and
// the links' reads of a thread sharing the turns of its event loop.
#include "comm/links/socket_read.h"
#include "comm/links/tcp_client_link.h"
#include "tests/support/test_main.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QElapsedTimer>
#include <QMap>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

using namespace tmsl;

namespace {

// Numbered key-value lines "n=<seq>,pad=…", so a listener can tell order and loss.
QByteArray numberedBurst(qint64 lines)
{
    QByteArray burst;
    for (qint64 n = 0; n < lines; ++n)
        burst += "n=" + QByteArray::number(n) + ",pad=0123456789\n";
    return burst;
}

// Connects the link to the server and hands over the server's end of it; null when the link did not
// connect or the server saw no connection within QTRY_VERIFY's five seconds.
QTcpSocket *connectedPeer(TcpClientLink &link, QTcpServer &server)
{
    link.connectTo("127.0.0.1", server.serverPort());
    if (!QTest::qWaitFor([&] { return link.isConnected() && server.hasPendingConnections(); }, 5000))
        return nullptr;
    return server.nextPendingConnection();
}

} // namespace

class TstSocketRead : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aSliceFitsTheTurnWhileBehind_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<qint64>("ns");
        QTest::addColumn<bool>("behind");
        QTest::addColumn<qint64>("slice");
        QTest::newRow("slow and behind") << kReadSliceBytes << 10 * kReadTurnNs << true << kReadSliceBytes / 10;
        QTest::newRow("fast and behind") << kReadSliceBytes << kReadTurnNs / 4 << true << kReadSliceBytes;
        QTest::newRow("very slow and behind") << qint64(8192) << 1000 * kReadTurnNs << true << kLeastReadSliceBytes;
        QTest::newRow("slow, caught up") << qint64(10000) << 10 * kReadTurnNs << false << kReadSliceBytes;
        QTest::newRow("nothing handed") << qint64(0) << 10 * kReadTurnNs << true << kReadSliceBytes;
        QTest::newRow("no time measured") << qint64(5000) << qint64(0) << true << kReadSliceBytes;
    }
    void aSliceFitsTheTurnWhileBehind()
    {
        QFETCH(qint64, bytes);
        QFETCH(qint64, ns);
        QFETCH(bool, behind);
        QFETCH(qint64, slice);
        ReadPace pace;
        QCOMPARE(pace.slice(), kReadSliceBytes);
        pace.handed(bytes, ns, behind);
        QCOMPARE(pace.slice(), slice);
        // Caught up, the next slice is whole again.
        pace.handed(slice, ns, false);
        QCOMPARE(pace.slice(), kReadSliceBytes);
    }

    void aSlowListenerTakesABurstInSmallerSlicesInOrder()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        TcpClientLink link(nullptr, QStringLiteral("127.0.0.1:%1").arg(server.serverPort()));
        QList<qsizetype> units;
        qint64 next = 0;
        bool inOrder = true;
        connect(&link, &Link::rawReceived, this, [&](const QByteArray &bytes) { units.append(bytes.size()); });
        connect(&link, &Link::messageReceived, this, [&](const Message &message) {
            inOrder = inOrder && message.value(QStringLiteral("n")).toLongLong() == next;
            ++next;
            // Each record costs the listener a while: a burst is handed over more slowly than it came.
            if (next % 50 == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
        std::unique_ptr<QTcpSocket> peer(connectedPeer(link, server));
        QVERIFY(peer);
        constexpr qint64 kLines = 40000;
        const QByteArray burst = numberedBurst(kLines);
        QVERIFY(burst.size() > 4 * kReadSliceBytes);
        peer->write(burst);
        QTRY_COMPARE_WITH_TIMEOUT(next, kLines, 30000);
        QVERIFY(inOrder);
        QVERIFY(!units.isEmpty());
        QVERIFY(*std::max_element(units.cbegin(), units.cend()) <= kReadSliceBytes);
        // Behind, the slices were cut to the turn: many more than whole slices would have taken.
        QVERIFY2(units.size() >= 4 * (burst.size() / kReadSliceBytes), qPrintable(QString::number(units.size())));
    }

    // Reads that each cost more than half the longest share of a turn: a turn makes at most two of
    // them and the rest come first in the next turns, each once and in the order they were asked for.
    void theTurnsShareTheQueuedReadsInOrder()
    {
        constexpr int kLinks = 6;
        std::vector<std::unique_ptr<QObject>> links;
        bool queued[kLinks] = {};
        QList<int> calls;
        QList<int> turnOfCall;
        int turns = 0;
        QTimer tick;
        tick.setInterval(0);
        connect(&tick, &QTimer::timeout, this, [&] { ++turns; });
        tick.start();
        const auto cost = std::chrono::nanoseconds(kLongestReadTurnShareNs / 2 + 1'000'000);
        for (int i = 0; i < kLinks; ++i) {
            links.push_back(std::make_unique<QObject>());
            readInNextTurn(links.back().get(), queued[i], [&, i, cost] {
                calls.append(i);
                turnOfCall.append(turns);
                std::this_thread::sleep_for(cost);
            });
        }
        // Asked again while its read waits: still one read.
        readInNextTurn(links.front().get(), queued[0], [&] { calls.append(-1); });
        QVERIFY(calls.isEmpty());
        QTRY_COMPARE(calls.size(), kLinks);
        QCOMPARE(calls, (QList<int>{0, 1, 2, 3, 4, 5}));
        QMap<int, int> callsPerTurn;
        for (const int turn : std::as_const(turnOfCall))
            ++callsPerTurn[turn];
        QVERIFY2(callsPerTurn.size() >= kLinks / 2, qPrintable(QString::number(callsPerTurn.size())));
        for (const int each : std::as_const(callsPerTurn))
            QVERIFY(each <= 2);
        for (const bool each : queued)
            QVERIFY(!each);
    }

    // One link behind for many turns reads again and again within a turn while its share lasts, and
    // the share grows past the usual one; its reads stay in order.
    void aLinkStayingBehindTakesAGrowingShare()
    {
        QTest::qWait(int(kReadTurnShareNs / 1'000'000) + 2);
        QObject link;
        bool queued = false;
        constexpr int kReads = 120;
        const auto cost = std::chrono::nanoseconds(1'000'000);
        int turns = 0;
        QTimer tick;
        tick.setInterval(0);
        connect(&tick, &QTimer::timeout, this, [&] { ++turns; });
        tick.start();
        QList<int> order;
        // The first and last moment of the reads of each turn.
        QMap<int, std::pair<qint64, qint64>> spans;
        QElapsedTimer clock;
        clock.start();
        std::function<void()> read = [&] {
            const qint64 start = clock.nsecsElapsed();
            order.append(int(order.size()));
            std::this_thread::sleep_for(cost);
            auto found = spans.find(turns);
            if (found == spans.end())
                spans.insert(turns, {start, clock.nsecsElapsed()});
            else
                found->second = clock.nsecsElapsed();
            if (order.size() < kReads)
                readInNextTurn(&link, queued, read);
        };
        readInNextTurn(&link, queued, read);
        QTRY_COMPARE(order.size(), kReads);
        QList<int> expected;
        for (int i = 0; i < kReads; ++i)
            expected.append(i);
        QCOMPARE(order, expected);
        qint64 longest = 0;
        for (const auto &[first, last] : std::as_const(spans))
            longest = std::max(longest, last - first);
        // More than the usual share and its last read.
        QVERIFY2(longest > kReadTurnShareNs + 2 * cost.count(), qPrintable(QString::number(longest)));
        QVERIFY(spans.size() < kReads);
    }

    void aReadOfALinkThatWentDoesNotCome()
    {
        auto gone = std::make_unique<QObject>();
        QObject stays;
        bool goneQueued = false;
        bool staysQueued = false;
        int goneCalls = 0;
        int staysCalls = 0;
        readInNextTurn(gone.get(), goneQueued, [&] { ++goneCalls; });
        readInNextTurn(&stays, staysQueued, [&] { ++staysCalls; });
        gone.reset();
        QTRY_COMPARE(staysCalls, 1);
        QCOMPARE(goneCalls, 0);
    }

    void aReadyReadReadsAtOnceUnlessItsLinkWaits()
    {
        // A turn's share spent by an earlier test is over by now.
        QTest::qWait(int(kReadTurnShareNs / 1'000'000) + 2);
        QObject link;
        bool queued = false;
        QList<int> calls;
        readInTurn(&link, queued, [&] { calls.append(1); });
        QCOMPARE(calls, QList<int>{1});
        // The waiting read reads what the socket holds then.
        readInNextTurn(&link, queued, [&] { calls.append(2); });
        readInTurn(&link, queued, [&] { calls.append(3); });
        QCOMPARE(calls, QList<int>{1});
        QTRY_COMPARE(calls, (QList<int>{1, 2}));
        QVERIFY(!queued);
    }

    // Ready-reads one after another, each costing a good part of the share: they read at once until
    // the share is spent, however long that took, and the rest wait for a turn of the timer.
    void readyReadsInARowStopAtTheShare()
    {
        constexpr int kLinks = 6;
        const auto cost = std::chrono::nanoseconds(kReadTurnShareNs * 3 / 8);
        // Reads that come once a share's time has passed since the first, while the reads before
        // them spent less than the share, rightly begin a share of their own: the thread was set
        // aside between two of them. Such a row shows nothing about where the share stops, so it
        // is read to its end and made again.
        for (int attempt = 0; attempt < 20; ++attempt) {
            // A turn's share spent by an earlier row is over by now.
            QTest::qWait(int(kReadTurnShareNs / 1'000'000) + 2);
            std::vector<std::unique_ptr<QObject>> links;
            bool queued[kLinks] = {};
            QList<int> calls;
            qint64 spent = 0;
            bool ownShareBegan = false;
            // Started before the first read, so that the share's time counted here is never shorter
            // than the time the reads count.
            QElapsedTimer clock;
            clock.start();
            for (int i = 0; i < kLinks; ++i) {
                links.push_back(std::make_unique<QObject>());
                readInTurn(links.back().get(), queued[i], [&, i, cost] {
                    calls.append(i);
                    const qint64 start = clock.nsecsElapsed();
                    if (start >= kReadTurnShareNs && spent < kReadTurnShareNs)
                        ownShareBegan = true;
                    std::this_thread::sleep_for(cost);
                    spent += clock.nsecsElapsed() - start;
                });
            }
            const qsizetype atOnce = calls.size();
            const bool paused = ownShareBegan;
            QTRY_COMPARE(calls.size(), kLinks);
            QCOMPARE(calls, (QList<int>{0, 1, 2, 3, 4, 5}));
            if (paused)
                continue;
            QVERIFY2(atOnce >= 1 && atOnce <= 3, qPrintable(QString::number(atOnce)));
            return;
        }
        QSKIP("The thread was set aside between two reads of every row");
    }

    // A link told between two turns, while reads still wait and the turn's share is spent, waits
    // behind them instead of reading at once.
    void aReadyReadWaitsBehindTheQueuedReadsOnceTheShareIsSpent_data()
    {
        QTest::addColumn<qint64>("costNs");
        // Even the longest share is spent after two reads.
        QTest::newRow("spent by two reads") << kLongestReadTurnShareNs / 2 + 1'000'000;
        // The first read spends the usual share, though not the larger one the next turn gets.
        QTest::newRow("spent by one read") << kReadTurnShareNs + 1'000'000;
    }
    void aReadyReadWaitsBehindTheQueuedReadsOnceTheShareIsSpent()
    {
        QFETCH(qint64, costNs);
        // A turn that serves all its reads leaves the usual share to the next.
        QObject settle;
        bool settleQueued = false;
        bool settled = false;
        readInNextTurn(&settle, settleQueued, [&] { settled = true; });
        QTRY_VERIFY(settled);

        constexpr int kLinks = 3;
        std::vector<std::unique_ptr<QObject>> links;
        bool queued[kLinks] = {};
        QObject late;
        bool lateQueued = false;
        QList<int> calls;
        bool toldLate = false;
        bool lateReadAtOnce = false;
        QTimer tick;
        tick.setInterval(0);
        connect(&tick, &QTimer::timeout, this, [&] {
            if (toldLate || calls.isEmpty() || calls.size() == kLinks)
                return;
            toldLate = true;
            readInTurn(&late, lateQueued, [&] { calls.append(9); });
            lateReadAtOnce = calls.size() == 3;
        });
        tick.start();
        const auto cost = std::chrono::nanoseconds(costNs);
        for (int i = 0; i < kLinks; ++i) {
            links.push_back(std::make_unique<QObject>());
            readInNextTurn(links.back().get(), queued[i], [&, i, cost] {
                calls.append(i);
                std::this_thread::sleep_for(cost);
            });
        }
        QTRY_COMPARE(calls.size(), kLinks + 1);
        QVERIFY(toldLate);
        QVERIFY(!lateReadAtOnce);
        QCOMPARE(calls, (QList<int>{0, 1, 2, 9}));
    }

    // Three TCP clients behind on bursts of several slices each, with a listener that takes a while:
    // every record of each comes, in order, in slices, while the loop still gets its turns.
    void linksBehindTakeTheirBurstsInTurnsInOrder()
    {
        constexpr int kLinks = 3;
        constexpr qint64 kLines = 20000;
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        std::vector<std::unique_ptr<TcpClientLink>> links;
        std::vector<std::unique_ptr<QTcpSocket>> peers;
        qint64 next[kLinks] = {};
        bool inOrder[kLinks] = {true, true, true};
        qsizetype largestUnit = 0;
        int turns = 0;
        int firstTurn = -1;
        int lastTurn = -1;
        QTimer tick;
        tick.setInterval(0);
        connect(&tick, &QTimer::timeout, this, [&] { ++turns; });
        for (int i = 0; i < kLinks; ++i) {
            links.push_back(std::make_unique<TcpClientLink>(nullptr, QStringLiteral("127.0.0.1:%1").arg(server.serverPort())));
            TcpClientLink *link = links.back().get();
            connect(link, &Link::rawReceived, this, [&](const QByteArray &bytes) { largestUnit = std::max(largestUnit, bytes.size()); });
            connect(link, &Link::messageReceived, this, [&, i](const Message &message) {
                inOrder[i] = inOrder[i] && message.value(QStringLiteral("n")).toLongLong() == next[i];
                ++next[i];
                if (firstTurn < 0)
                    firstTurn = turns;
                lastTurn = turns;
                if (next[i] % 100 == 0)
                    std::this_thread::sleep_for(std::chrono::microseconds(500));
            });
            peers.emplace_back(connectedPeer(*link, server));
            QVERIFY(peers.back());
        }
        const QByteArray burst = numberedBurst(kLines);
        QVERIFY(burst.size() > 2 * kReadSliceBytes);
        for (const auto &peer : peers)
            peer->write(burst);
        tick.start();
        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(std::begin(next), std::end(next), [](qint64 n) { return n == kLines; }),
                                 60000);
        for (int i = 0; i < kLinks; ++i) {
            QVERIFY2(inOrder[i], qPrintable(QString::number(i)));
            QCOMPARE(next[i], kLines);
        }
        QVERIFY(largestUnit <= kReadSliceBytes);
        QVERIFY2(lastTurn - firstTurn >= 4, qPrintable(QString::number(lastTurn - firstTurn)));
    }

    // The connection of a link behind on a burst ends between two of its slices: the records before
    // the end come in order and none after it; a link deleted meanwhile takes its waiting read along.
    void aConnectionEndingWhileTheLinkIsBehind_data()
    {
        QTest::addColumn<QString>("end");
        QTest::newRow("the peer closes") << "peer";
        QTest::newRow("the link closes") << "close";
        QTest::newRow("the link is deleted") << "delete";
    }
    void aConnectionEndingWhileTheLinkIsBehind()
    {
        QFETCH(QString, end);
        constexpr qint64 kLines = 20000;
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        auto link = std::make_unique<TcpClientLink>(nullptr, QStringLiteral("127.0.0.1:%1").arg(server.serverPort()));
        qint64 next = 0;
        bool inOrder = true;
        int ends = 0;
        bool recordAfterEnd = false;
        bool endAsked = false;
        std::unique_ptr<QTcpSocket> peer;
        connect(link.get(), &Link::messageReceived, this, [&](const Message &message) {
            inOrder = inOrder && message.value(QStringLiteral("n")).toLongLong() == next;
            ++next;
            recordAfterEnd = recordAfterEnd || ends > 0;
            if (next % 50 == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (next < kLines / 2 || endAsked || end == u"peer")
                return;
            endAsked = true;
            // Between two turns, while the rest of the burst waits in the link's buffer.
            QTimer::singleShot(0, this, [&] {
                if (end == u"close")
                    link->close();
                else
                    link.reset();
            });
        });
        connect(link.get(), &Link::connectedChanged, this, [&](bool connected) { ends += connected ? 0 : 1; });
        peer.reset(connectedPeer(*link, server));
        QVERIFY(peer);
        const QByteArray burst = numberedBurst(kLines);
        QVERIFY(burst.size() > 2 * kReadSliceBytes);
        peer->write(burst);
        if (end == u"peer") {
            // The socket still writes what it holds before it closes.
            peer->disconnectFromHost();
            QTRY_VERIFY_WITH_TIMEOUT(ends > 0, 30000);
            QCOMPARE(next, kLines);
        } else if (end == u"close") {
            QTRY_VERIFY_WITH_TIMEOUT(ends > 0, 30000);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(!link, 30000);
        }
        // The turns after the end bring nothing more.
        const qint64 atEnd = next;
        QTest::qWait(50);
        QCOMPARE(next, atEnd);
        QVERIFY(inOrder);
        QVERIFY(!recordAfterEnd);
        QCOMPARE(ends, end == u"delete" ? 0 : 1);
        if (end == u"delete")
            QVERIFY2(next < kLines, qPrintable(QString::number(next)));
    }
};

TMSL_TEST_GUILESS_MAIN(TstSocketRead)
#include "tst_socket_read.moc"
