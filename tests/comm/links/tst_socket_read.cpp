// How much of a buffer a stream link hands over in one turn: the pace of the slices, and a TCP
// client whose listener is slow handing a large buffer over in smaller slices, every record in order.
#include "comm/links/socket_read.h"
#include "comm/links/tcp_client_link.h"
#include "tests/support/test_main.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

using namespace tmsl;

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
        link.connectTo("127.0.0.1", server.serverPort());
        QTRY_VERIFY(link.isConnected());
        QTRY_VERIFY(server.hasPendingConnections());
        std::unique_ptr<QTcpSocket> peer(server.nextPendingConnection());
        constexpr qint64 kLines = 40000;
        QByteArray burst;
        for (qint64 n = 0; n < kLines; ++n)
            burst += "n=" + QByteArray::number(n) + ",pad=0123456789\n";
        QVERIFY(burst.size() > 4 * kReadSliceBytes);
        peer->write(burst);
        QTRY_COMPARE_WITH_TIMEOUT(next, kLines, 30000);
        QVERIFY(inOrder);
        QVERIFY(!units.isEmpty());
        QVERIFY(*std::max_element(units.cbegin(), units.cend()) <= kReadSliceBytes);
        // Behind, the slices were cut to the turn: many more than whole slices would have taken.
        QVERIFY2(units.size() >= 4 * (burst.size() / kReadSliceBytes), qPrintable(QString::number(units.size())));
    }
};

TMSL_TEST_GUILESS_MAIN(TstSocketRead)
#include "tst_socket_read.moc"
