/*
 * Drives a TcpClientLink over real loopback sockets and checks the states it reports, what it
 * refuses and which signals it emits, in which order. A test usually lets a QTcpServer pick a
 * port, connects the link, takes the accepted socket as the peer and compares the texts a
 * LinkRecorder has collected. Where an attempt has to stay pending the link goes to a stalled
 * listener, and where it has to be refused to a port nobody listens on. Link and peer share one
 * thread, so data moves between them when a QTRY_ macro, qWait or processEvents turns the event
 * loop. A recorder hears what is emitted after its construction, so the place where it is declared
 * decides what a test compares.
 */
#include "comm/links/tcp_client_link.h"
#include "comm/modbus/modbus_master.h"
#include "core/protocol/line_parser.h"
#include "tests/comm/support/link_recorder.h"
#include "tests/support/never_accepting_listener.h"
#include "tests/support/test_main.h"
#include "tests/support/test_support.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QNetworkInterface>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <memory>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace tmsl;

namespace {

QString loopbackTarget(quint16 port)
{
    return QStringLiteral("127.0.0.1:%1").arg(port);
}

// Port 0 lets the system choose, so a port in use elsewhere cannot make the probe fail. The probe
// stops listening when it goes out of scope.
bool canListenOnIpv6Loopback()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHostIPv6, 0);
}

} // namespace

// QtTest runs the private slots. One whose name ends in _data fills the table for the slot of the
// same name, which then runs once per row. Every slot builds its own link, so no connection
// carries over from one to the next.
class TstTcpClientLink : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Follows one connection through its whole life: attempt, connected, a record in, bytes out,
    // end by the peer.
    void trafficUntilThePeerCloses()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        const QString target = loopbackTarget(server.serverPort());
        TcpClientLink link(nullptr, target);
        LinkRecorder events(&link);
        link.connectTo("127.0.0.1", server.serverPort());
        QVERIFY(link.isConnecting());
        // An early send is refused and not queued for later: the peer further down reads exactly
        // "set=1\n", with no "early\n" before it.
        QVERIFY(!link.send("early\n"));
        QCOMPARE(link.description(), "TCP 127.0.0.1:" + QString::number(server.serverPort()));
        QTRY_VERIFY(link.isConnected());
        QVERIFY(!link.isConnecting());
        QCOMPARE(events.only("connected"), QStringList{"connected:1"});
        // The link can be connected before the server object has taken the connection in, so the
        // two are waited for separately. Without this wait nextPendingConnection() could return
        // null.
        QTRY_VERIFY(server.hasPendingConnections());
        // The socket is also a child of the server. Being declared after the server, the
        // unique_ptr goes first and takes the socket off its parent, so it is not deleted twice.
        std::unique_ptr<QTcpSocket> peer(server.nextPendingConnection());
        QCOMPARE(link.canSendTo(target), true);
        QCOMPARE(link.canSendTo("127.0.0.1:1"), false);

        peer->write("t=1,h=2\n");
        QTRY_COMPARE(events.only("message"), QStringList{"message:t=1;h=2"});
        // The recorder's texts and sources run in parallel: the index of a text is also the index
        // of its source.
        const int index = events.events.indexOf("message:t=1;h=2");
        QCOMPARE(events.sources.at(index).endpoint, target);
        QCOMPARE(events.sources.at(index).deviceIdentity, target);

        QVERIFY(link.send("set=1\n"));
        // Has to be asked before the event loop runs again, while the bytes still wait in the
        // socket. The endpoint name makes no difference here: an unknown name and, below, an empty
        // one both get the answer for the single stream.
        QVERIFY(link.hasPendingWrite("any endpoint"));
        QTRY_COMPARE(peer->bytesAvailable(), qint64(6));
        QCOMPARE(peer->readAll(), QByteArray("set=1\n"));
        QVERIFY(!link.hasPendingWrite(QString()));

        // Drops "connected:1" and the message, so that the comparisons below see just what the end
        // of the connection adds.
        events.events.clear();
        peer->close();
        QTRY_VERIFY(!link.isConnected());
        // Leaves time for a second "connected:0" or a late error, which an immediate comparison
        // would not notice. An end by the peer counts as a normal end, hence no error.
        QTest::qWait(50);
        QCOMPARE(events.only("connected"), QStringList{"connected:0"});
        QCOMPARE(events.only("error"), QStringList());
        // Closing an ended link reports nothing more.
        link.close();
        QCOMPARE(events.only("connected"), QStringList{"connected:0"});
    }

    void recordsDoNotDependOnHowTheStreamIsCut_data()
    {
        QTest::addColumn<int>("chunk");
        QTest::newRow("one byte at a time") << 1;
        QTest::newRow("3 bytes") << 3;
        QTest::newRow("64 bytes") << 64;
        QTest::newRow("a TCP segment") << 1460;
        // 0 stands for the whole stream in one write; the test turns it into the stream's size.
        QTest::newRow("all at once") << 0;
    }
    void recordsDoNotDependOnHowTheStreamIsCut()
    {
        QFETCH(int, chunk);
        QByteArray stream;
        // Each line has 24 bytes, as 200 + i % 37 stays within 200 to 236. With the 22 bytes added
        // below the stream has 120 * 24 + 22 = 2902 bytes, so pieces of 1460 make two writes and
        // the cut falls 20 bytes into a line (1460 = 60 * 24 + 20).
        for (int i = 0; i < 120; ++i)
            stream += "temp=" + QByteArray::number(200 + i % 37) + ",hum=40.5,st=OK\n";
        // Odd lines: one ended by CR LF, one without "=", one of separators alone and one with a
        // repeated key. What they decode to is left to the reference parser, not spelled out here.
        stream += "t=1\r\nlone\n,=,\nx=1,x=2\n";
        // The records the line parser makes of the whole stream at once.
        QStringList expected;
        // The link below gets no setParser call, so the comparison also relies on its initial
        // parser behaving like a LineParser with the default frame settings.
        LineParser reference{LineFrameConfig{}};
        for (const DecodedRecord &record : reference.decodeRecords(stream))
            expected.append(QStringLiteral("message:") + LinkRecorder::text(record.message));

        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        TcpClientLink link(nullptr, loopbackTarget(server.serverPort()));
        LinkRecorder events(&link);
        QByteArray raw;
        QByteArray units;
        connect(&link, &Link::rawReceived, this, [&raw](const QByteArray &bytes) { raw += bytes; });
        connect(&link, &Link::unitReceived, this, [&units](const QByteArray &bytes) { units += bytes; });
        link.connectTo("127.0.0.1", server.serverPort());
        QTRY_VERIFY(link.isConnected());
        QTRY_VERIFY(server.hasPendingConnections());
        std::unique_ptr<QTcpSocket> peer(server.nextPendingConnection());
        // A step of 0 would never advance the loop below, so "all at once" becomes one step of the
        // full size.
        const qsizetype step = chunk > 0 ? chunk : stream.size();
        for (qsizetype at = 0; at < stream.size(); at += step) {
            peer->write(stream.mid(at, step));
            peer->flush();
            // Lets the link read each piece as it comes.
            QCoreApplication::processEvents();
        }
        // Waiting for the size is enough: the comparisons after it check the content without
        // another wait. They hold because the stream ends with a newline, which leaves no partial
        // line behind, and because the units of a read come in the same turn as its raw bytes.
        // Equal sums show that no byte is lost, doubled or reordered.
        QTRY_COMPARE(raw.size(), stream.size());
        QCOMPARE(raw, stream);
        QCOMPARE(units, stream);
        QCOMPARE(events.only("message:"), expected);
    }

    void keptRecordBytesHoldOnlyTheirOwnRead()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        TcpClientLink link(nullptr, loopbackTarget(server.serverPort()));
        QList<QByteArray> kept;
        // Appending a QByteArray shares its block instead of copying it, so the capacity measured
        // below is that of the block the link handed out, not of a fresh four-byte copy.
        connect(&link, &Link::unitReceived, this, [&kept](const QByteArray &bytes) { kept.append(bytes); });
        link.connectTo("127.0.0.1", server.serverPort());
        QTRY_VERIFY(link.isConnected());
        QTRY_VERIFY(server.hasPendingConnections());
        std::unique_ptr<QTcpSocket> peer(server.nextPendingConnection());
        peer->write("t=1\n");
        peer->flush();
        QTRY_COMPARE(kept.size(), 1);
        QCOMPARE(kept.constFirst(), QByteArray("t=1\n"));
        // A listener that keeps many records must not keep a socket-sized block for each.
        QVERIFY2(kept.constFirst().capacity() < 1024, qPrintable(QString::number(kept.constFirst().capacity())));
    }

    // Small reads go into one block while nobody holds the last; a listener that keeps a read
    // keeps it as it came.
    void keptReadsOutliveTheNextReads()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        TcpClientLink link(nullptr, loopbackTarget(server.serverPort()));
        QList<QByteArray> contents;
        QList<QByteArray> kept;
        // Every other read is kept whole; the one after it is then read into a block of its own,
        // which the read after that is read into again.
        connect(&link, &Link::wireReceived, this, [&](const QByteArray &bytes) {
            // Building from pointer and size makes a deep copy. It records the bytes as they were
            // on arrival and holds no reference to the link's block, whereas the append to kept
            // shares the block and so keeps it in use.
            contents.append(QByteArray(bytes.constData(), bytes.size()));
            if (contents.size() % 2 == 1)
                kept.append(bytes);
        });
        link.connectTo("127.0.0.1", server.serverPort());
        QTRY_VERIFY(link.isConnected());
        QTRY_VERIFY(server.hasPendingConnections());
        std::unique_ptr<QTcpSocket> peer(server.nextPendingConnection());
        // The lines differ in length, for example "r=3\n", "r=4.\n" and "r=5..\n", so bytes left
        // over from an earlier read in the same block would show. The stated return type makes the
        // sum a QByteArray of its own before the temporaries are gone.
        const auto line = [](int i) -> QByteArray { return "r=" + QByteArray::number(i) + QByteArray(i % 3, '.') + "\n"; };
        for (int i = 0; i < 8; ++i) {
            peer->write(line(i));
            peer->flush();
            // Waiting for each read before the next write keeps one line per read. Two lines
            // merged into one read would upset both this count and the choice of every other read.
            QTRY_COMPARE(contents.size(), i + 1);
        }
        for (int i = 0; i < 8; ++i)
            QCOMPARE(contents.at(i), line(i));
        QCOMPARE(kept.size(), 4);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(kept.at(i), line(2 * i));
    }

    void aForeignEndpointIsRefused()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        TcpClientLink link(nullptr, loopbackTarget(server.serverPort()));
        link.connectTo("127.0.0.1", server.serverPort());
        QTRY_VERIFY(link.isConnected());
        // Created once the link is connected, so that the refusal is the one event in the list.
        // Its text is followed by "@" and the endpoint that was asked for.
        LinkRecorder events(&link);
        QVERIFY(!link.send("x", "10.0.0.1:502"));
        QCOMPARE(events.events, QStringList{"error:此连接没有可指定的子通道@10.0.0.1:502"});
    }

    void connectingAgainEndsTheOldConnectionFirst()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        TcpClientLink link(nullptr, QString());
        link.connectTo("127.0.0.1", server.serverPort());
        QTRY_VERIFY(link.isConnected());
        // The number identifies one connection of the link. The comparison at the end shows that
        // reconnecting to the same host and port gives a new one, so work begun on the old
        // connection can be told apart.
        const quint64 firstSession = link.sendSession(QString());
        LinkRecorder events(&link);
        link.connectTo("127.0.0.1", server.serverPort());
        // Compared without waiting: the old connection's end is reported inside connectTo(),
        // before it returns, and the link is already connecting again. Such an intended end brings
        // no error.
        QCOMPARE(events.only("connected"), QStringList{"connected:0"});
        QVERIFY(link.isConnecting());
        QTRY_VERIFY(link.isConnected());
        QCOMPARE(events.only("connected"), (QStringList{"connected:0", "connected:1"}));
        QVERIFY(link.sendSession(QString()) != firstSession);
        QCOMPARE(events.only("error"), QStringList());
    }

    // A link that waits for its parser makes its master with a Modbus parser, before anyone else
    // listens, and none for another mode: a request still open when the connection ends fails
    // before the later listeners hear of the end, as with a master made with the link.
    void theMasterComesWithAModbusParser_data()
    {
        QTest::addColumn<int>("creation");
        QTest::addColumn<QString>("mode");
        // Whether a master exists after setParser() and before anybody calls modbusMaster(). It is
        // false just for a link that waits for its parser and gets a line parser.
        QTest::addColumn<bool>("masterBeforeAsked");
        QTest::newRow("with the link, line") << int(Link::MasterCreation::WithLink) << "line" << true;
        QTest::newRow("with the link, Modbus TCP") << int(Link::MasterCreation::WithLink) << "modbus_tcp" << true;
        QTest::newRow("with the parser, line") << int(Link::MasterCreation::WithModbusParser) << "line" << false;
        QTest::newRow("with the parser, Modbus TCP")
            << int(Link::MasterCreation::WithModbusParser) << "modbus_tcp" << true;
        QTest::newRow("with the parser, Modbus RTU") << int(Link::MasterCreation::WithModbusParser) << "modbus" << true;
    }
    void theMasterComesWithAModbusParser()
    {
        QFETCH(int, creation);
        QFETCH(QString, mode);
        QFETCH(bool, masterBeforeAsked);
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        TcpClientLink link(nullptr, QString(), Link::MasterCreation(creation));
        QVERIFY(link.setParser(mode, QJsonObject()));
        // Looks among the link's children instead of calling modbusMaster(), so that the check
        // itself cannot bring a master into being.
        QCOMPARE(link.findChild<ModbusMaster *>() != nullptr, masterBeforeAsked);
        if (!masterBeforeAsked)
            return;
        QStringList order;
        // Qt calls slots in the order they were connected. This one is connected after
        // setParser(), so a master made there hears the end first and "failed" precedes
        // "disconnected". A master made after this point would turn the order round.
        connect(&link, &Link::connectedChanged, &link, [&order](bool connected) {
            if (!connected)
                order.append(QStringLiteral("disconnected"));
        });
        link.connectTo("127.0.0.1", server.serverPort());
        QTRY_VERIFY(link.isConnected());
        ModbusMaster *master = link.modbusMaster();
        QCOMPARE(link.findChildren<ModbusMaster *>().size(), 1);
        // Nobody answers on the server side and the request has 5000 ms, so it is still open when
        // close() follows right away. Its failure therefore comes from the end of the connection,
        // not from its own time-out.
        const QByteArray sent = master->enqueue(ModbusRequest{}, 5000, ModbusMaster::Priority::Command,
                                                [&order](const ModbusResult &) { order.append(QStringLiteral("failed")); });
        QVERIFY(!sent.isEmpty());
        link.close();
        QTRY_COMPARE(order, (QStringList{"failed", "disconnected"}));
    }

    void closeReportsExactlyOnce_data()
    {
        QTest::addColumn<QString>("state");
        QTest::newRow("connecting") << "connecting";
        QTest::newRow("connected") << "connected";
        QTest::newRow("unconnected") << "unconnected";
    }
    void closeReportsExactlyOnce()
    {
        QFETCH(QString, state);
        test::NeverAcceptingListener stalled;
        QTcpServer server;
        QString error;
        QVERIFY2(stalled.start(&error), qPrintable(error));
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        TcpClientLink link(nullptr, QString());
        // Short enough to run out within the test: after 50 ms of connecting and the close, about
        // 250 ms remain, and the 500 ms wait below goes well past that.
        link.setConnectTimeoutMs(300);
        if (state == "connecting") {
            link.connectTo("127.0.0.1", stalled.port());
            QTest::qWait(50);
            QVERIFY(link.isConnecting());
        } else if (state == "connected") {
            link.connectTo("127.0.0.1", server.serverPort());
            QTRY_VERIFY(link.isConnected());
        }
        // Starts after the state is reached, so "connected:1" of the connected row is not in the
        // list.
        LinkRecorder events(&link);
        link.close();
        QVERIFY(!link.isConnected());
        QVERIFY(!link.isConnecting());
        // A later time-out of the ended attempt does nothing.
        QTest::qWait(500);
        // Closing a pending attempt reports "connected:0" too, although "connected:1" never came.
        // A listener must not take the two as pairs.
        const QStringList expected = state == "unconnected" ? QStringList() : QStringList{"connected:0"};
        QCOMPARE(events.only("connected"), expected);
        QCOMPARE(events.only("error"), QStringList());
    }

    void aRefusedPortGivesTheSocketsText()
    {
        const quint16 port = test::freeTcpPort();
        TcpClientLink link(nullptr, loopbackTarget(port));
        LinkRecorder events(&link);
        link.connectTo("127.0.0.1", port);
        QTRY_COMPARE(events.only("error").size(), 1);
        QTest::qWait(50);
        // The text is Qt's own, passed on unchanged. Nothing follows the "@": the error names no
        // endpoint, even though the link has a target.
        QCOMPARE(events.only("error"), QStringList{"error:Connection refused@"});
        // A refused attempt gives the error alone, unlike a timed-out or closed one, which also
        // reports "connected:0".
        QCOMPARE(events.only("connected"), QStringList());
        QVERIFY(!link.isConnected());
        QVERIFY(!link.isConnecting());
        QCOMPARE(link.description(), "TCP 127.0.0.1:" + QString::number(port));
    }

    // The tests' own ports: while a server there is down, the link's next attempt is refused
    // rather than handed to another test's peer, and the server listens there again.
    void aTestPortStaysHeldWhileItsServerIsDown()
    {
        const quint16 port = test::freeTcpPort();
        QVERIFY(port != 0);
        TcpClientLink link(nullptr, loopbackTarget(port));
        LinkRecorder events(&link);
        // The second round shows that a server can listen on the port again after the first one
        // went down and an attempt there was refused.
        for (int round = 0; round < 2; ++round) {
            // Held by pointer so that it can be taken down in the middle of the round while the
            // link lives on.
            auto server = std::make_unique<QTcpServer>();
            QVERIFY(server->listen(QHostAddress::LocalHost, port));
            link.connectTo("127.0.0.1", port);
            QTRY_VERIFY(link.isConnected());
            QTRY_VERIFY(server->hasPendingConnections());
            link.close();
            server.reset();

            // Held: a socket that does not ask to share the port cannot bind it.
            const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            QVERIFY(socket >= 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            address.sin_port = htons(port);
            const int bound = ::bind(socket, reinterpret_cast<const sockaddr *>(&address), sizeof address);
            // Saved at once, since the close that follows may overwrite errno.
            const int bindError = errno;
            ::close(socket);
            QCOMPARE(bound, -1);
            QCOMPARE(bindError, EADDRINUSE);

            // Removes what this round's connect and close recorded, so the refusal has to be the
            // one error in the list.
            events.events.clear();
            link.connectTo("127.0.0.1", port);
            QTRY_COMPARE(events.only("error"), QStringList{"error:Connection refused@"});
        }
    }

    void anAttemptTimesOut()
    {
        test::NeverAcceptingListener stalled;
        QString error;
        QVERIFY2(stalled.start(&error), qPrintable(error));
        TcpClientLink link(nullptr, QString());
        link.setConnectTimeoutMs(300);
        LinkRecorder events(&link);
        link.connectTo("127.0.0.1", stalled.port());
        // Half of the 300 ms limit: the attempt must still be pending and silent. This also
        // catches a time-out that fires too early.
        QTest::qWait(150);
        QVERIFY(link.isConnecting());
        QCOMPARE(events.events, QStringList());
        // The order counts: listeners get the reason first and the change of state after it. The
        // text names host and port itself, and the endpoint after "@" is empty.
        QTRY_COMPARE(events.events, (QStringList{QStringLiteral("error:TCP 连接超时 (127.0.0.1:%1)@").arg(stalled.port()),
                                                "connected:0"}));
        QVERIFY(!link.isConnecting());
    }

    void withoutTimeOutTheAttemptWaits_data()
    {
        QTest::addColumn<int>("timeout");
        QTest::newRow("zero") << 0;
        QTest::newRow("negative") << -5;
    }
    void withoutTimeOutTheAttemptWaits()
    {
        QFETCH(int, timeout);
        test::NeverAcceptingListener stalled;
        QString error;
        QVERIFY2(stalled.start(&error), qPrintable(error));
        TcpClientLink link(nullptr, QString());
        QCOMPARE(link.connectTimeoutMs(), 10000);
        link.setConnectTimeoutMs(timeout);
        // Zero and negative values both read back as 0, which means no limit.
        QCOMPARE(link.connectTimeoutMs(), 0);
        LinkRecorder events(&link);
        link.connectTo("127.0.0.1", stalled.port());
        // Long enough to catch a timer started with 0, which would fire at once. It stays below
        // the default of 10000 ms, so it is the value read back above that shows the default was
        // replaced.
        QTest::qWait(1000);
        QVERIFY(link.isConnecting());
        QCOMPARE(events.events, QStringList());
    }

    // Qt still uses the socket after each of its signals returns, so a link deleted by a slot
    // inside one must leave its socket until then.
    void slotsMayDeleteTheLinkDuringASocketSignal_data()
    {
        QTest::addColumn<QString>("signal");
        QTest::newRow("a message of its readyRead") << "message";
        QTest::newRow("its connected") << "connected";
        QTest::newRow("its disconnected") << "disconnected";
    }
    void slotsMayDeleteTheLinkDuringASocketSignal()
    {
        QFETCH(QString, signal);
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        // A bare new, because a slot deletes the link during the test and an owning pointer would
        // delete it again. The QPointer turns null at that moment, which is what the test waits
        // for.
        QPointer<TcpClientLink> link = new TcpClientLink(nullptr, loopbackTarget(server.serverPort()));
        const auto deleteLink = [&] { delete link.data(); };
        if (signal == u"message")
            connect(link, &Link::messageReceived, this, deleteLink);
        connect(link, &Link::connectedChanged, this, [&](bool connected) {
            // Picks the row to match by the new state: true deletes the link in the "connected"
            // row, false in the "disconnected" row. In the "message" row neither matches and the
            // other slot does the work.
            if (connected ? signal == u"connected" : signal == u"disconnected")
                deleteLink();
        });
        link->connectTo("127.0.0.1", server.serverPort());
        // Waits on the server and not on the link, since in the "connected" row the link may be
        // gone before this returns. For the same reason link is tested again before each use
        // below.
        QTRY_VERIFY(server.hasPendingConnections());
        std::unique_ptr<QTcpSocket> peer(server.nextPendingConnection());
        if (link && signal == u"message")
            QTRY_VERIFY(link->isConnected());
        if (link) {
            // Both records go out in one write, so the first can delete the link while the second
            // is still waiting in the same read.
            peer->write("a=1\nb=2\n");
            peer->flush();
            if (signal == u"disconnected")
                peer->disconnectFromHost();
        }
        QTRY_VERIFY(!link);
        // Whatever Qt does with the socket after the signal, and the socket's own deletion.
        QTest::qWait(20);
    }

    void destructionEmitsNothing_data()
    {
        QTest::addColumn<bool>("connected");
        QTest::newRow("during an attempt") << false;
        QTest::newRow("while connected") << true;
    }
    void destructionEmitsNothing()
    {
        QFETCH(bool, connected);
        test::NeverAcceptingListener stalled;
        QTcpServer server;
        QString error;
        QVERIFY2(stalled.start(&error), qPrintable(error));
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        auto link = std::make_unique<TcpClientLink>(nullptr, QString());
        // Runs out during the 200 ms wait below, so a timer that outlived its link would have the
        // time to fire.
        link->setConnectTimeoutMs(100);
        link->connectTo("127.0.0.1", connected ? server.serverPort() : stalled.port());
        if (connected)
            QTRY_VERIFY(link->isConnected());
        // Created last, so the list covers the destruction and what comes after it. Neither a
        // dropped attempt nor a live connection may report its end from the destructor.
        LinkRecorder events(link.get());
        link.reset();
        QTest::qWait(200);
        QCOMPARE(events.events, QStringList());
    }

    void endpointsFollowTheTargetText_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("connect");
        QTest::addColumn<QString>("identity");

        // "%1" stands for the server's port, which is known only once it listens. The target is
        // free text: "plc-1" is never looked up, as the host to connect to is a column of its own.
        QTest::newRow("target text") << "plc-1:%1" << "127.0.0.1" << true << "plc-1:%1";
        QTest::newRow("target text while unconnected") << "plc-1:%1" << "127.0.0.1" << false << "plc-1:%1";
        QTest::newRow("no target, IPv4 peer") << "" << "127.0.0.1" << true << "127.0.0.1:%1";
        QTest::newRow("no target, IPv6 peer") << "" << "::1" << true << "[::1]:%1";
        // With neither target nor peer the identity is made of an empty host and port 0.
        QTest::newRow("no target, unconnected") << "" << "127.0.0.1" << false << ":0";
    }
    void endpointsFollowTheTargetText()
    {
        QFETCH(QString, target);
        QFETCH(QString, host);
        // The fetched variable hides QObject::connect within this function.
        QFETCH(bool, connect);
        QFETCH(QString, identity);
        const bool ipv6 = host.contains(u':');
        if (ipv6 && !canListenOnIpv6Loopback())
            QSKIP("this machine has no ::1");
        QTcpServer server;
        QVERIFY(server.listen(ipv6 ? QHostAddress::LocalHostIPv6 : QHostAddress::LocalHost, 0));
        const QString port = QString::number(server.serverPort());
        // The empty target and ":0" have no place for the port, and QString::arg() prints a
        // warning for a text without a marker.
        if (target.contains("%1"))
            target = target.arg(port);
        if (identity.contains("%1"))
            identity = identity.arg(port);
        TcpClientLink link(nullptr, target);
        LinkRecorder events(&link);
        if (connect) {
            link.connectTo(host, server.serverPort());
            QTRY_VERIFY(link.isConnected());
            QTRY_VERIFY(server.hasPendingConnections());
            std::unique_ptr<QTcpSocket> peer(server.nextPendingConnection());
            peer->write("t=1\n");
            QTRY_COMPARE(events.only("message").size(), 1);
            const DataSource &source = events.sources.at(events.events.indexOf("message:t=1"));
            // The endpoint stays the target text even when that is empty, while the identity falls
            // back to the peer's address, with brackets for IPv6.
            QCOMPARE(source.endpoint, target);
            QCOMPARE(source.deviceIdentity, identity);
        }
        // The peer socket was destroyed at the end of the block above, but the event loop has not
        // run since. The link still counts as connected, and the identity without a target can
        // still come from the peer's address. A wait put in before these lines would change that.
        QCOMPARE(link.deviceIdentity(), identity);
        QCOMPARE(link.defaultEndpoint(), target);
        // An empty target still gives a list of one entry, the empty endpoint.
        QCOMPARE(link.sendEndpoints(), QStringList{target});
        QCOMPARE(link.hasPeerStreams(), !target.isEmpty());
        // The description uses the host passed to connectTo() and not the target, and puts no
        // brackets round IPv6: "TCP ::1:5020" for port 5020, and "TCP :0" before any attempt.
        QCOMPARE(link.description(), QStringLiteral("TCP %1:%2").arg(connect ? host : QString(), connect ? port : "0"));
    }
};

// As a class with Q_OBJECT is defined in this .cpp, its moc output has to be included below, after
// the class.
TMSL_TEST_GUILESS_MAIN(TstTcpClientLink)
#include "tst_tcp_client_link.moc"
