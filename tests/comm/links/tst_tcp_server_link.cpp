/*
 * Drives a TcpServerLink over real loopback sockets and checks what it reports and what reaches
 * the clients. Most link tests listen on port 0, read the chosen port back from the description,
 * connect QTcpSocket clients to it and compare the recorded signal texts in exact order. The link,
 * its clients and the recorder share one thread, so nothing is accepted or read until the event
 * loop runs, which is why the waits are polling ones. A recorder sees only what is emitted after
 * it is attached, so the point where a test creates it decides which events it must list.
 */
#include "comm/links/tcp_server_link.h"
#include "core/protocol/line_parser.h"
#include "tests/comm/support/link_recorder.h"
#include "tests/support/test_main.h"

#include <QChildEvent>
#include <QCoreApplication>
#include <QPointer>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <memory>

using namespace tmsl;

namespace {

const QHostAddress kLocalHost(QHostAddress::LocalHost);

// The port a listening link reports in its description.
quint16 listenPort(const TcpServerLink &link)
{
    // The pattern is anchored to the end, so only the final digits after a colon count: "TCP 服务端
    // :5025" gives 5025. A link that has not listened ends in ":0" and gives 0, the same value as
    // a text that does not match.
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral(":(\\d+)$")).match(link.description());
    return match.hasMatch() ? quint16(match.captured(1).toUInt()) : 0;
}

// A recorder that also writes "clients:N" for every clientCountChanged, in line with the rest.
struct Recorded {
    explicit Recorded(TcpServerLink *link) : recorder(link)
    {
        // The recorder is the context object, so this connection ends with it. The lambda appends
        // to events alone and leaves the recorder's sources untouched, so after a client count the
        // two lists no longer line up by index.
        QObject::connect(link, &TcpServerLink::clientCountChanged, &recorder,
                         [this](int count) { recorder.events.append(QStringLiteral("clients:%1").arg(count)); });
    }
    LinkRecorder recorder;
};

// Catches the sockets a QTcpServer makes for its clients, so a test can spoil one of them.
class ServerSocketSpy : public QObject {
public:
    // A filter on the application object sees the events of the objects in its thread, so the
    // server need not be known. The spy must exist before a client is accepted, because a socket's
    // ChildAdded event is sent once, when it gets its parent.
    ServerSocketSpy() { QCoreApplication::instance()->installEventFilter(this); }
    ~ServerSocketSpy() override { QCoreApplication::instance()->removeEventFilter(this); }

    // The server-side socket whose peer is the client.
    QTcpSocket *serverSideOf(const QTcpSocket &client) const
    {
        // Both ends of a connection share the client's port: it is the local port there and the
        // peer port here. Sockets deleted since then read as null through QPointer and are
        // skipped.
        for (const QPointer<QObject> &object : m_children) {
            auto *socket = qobject_cast<QTcpSocket *>(object.data());
            if (socket && socket->peerPort() == client.localPort())
                return socket;
        }
        return nullptr;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The event arrives while the child is still inside the QObject constructor, when a cast
        // to QTcpSocket would fail. So the plain QObject is stored, and serverSideOf casts it
        // later.
        if (event->type() == QEvent::ChildAdded && qobject_cast<QTcpServer *>(watched))
            m_children.append(static_cast<QChildEvent *>(event)->child());
        // Returning false lets the event go on to its receiver; the spy only watches.
        return false;
    }

private:
    QList<QPointer<QObject>> m_children;
};

bool serverHasIpv6Loopback()
{
    // Port 0 asks the system for a free port, so the bind fails for want of the address and not
    // because a port is taken. The probe stops listening when it goes out of scope.
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHostIPv6, 0);
}

} // namespace

// Qt Test runs each private slot as a test, and a slot with the same name plus _data supplies its
// rows. A failed QCOMPARE or QVERIFY returns from the slot at once, so later lines may rely on
// what was checked above them.
class TstTcpServerLink : public QObject {
    Q_OBJECT

    // A client connected to the link and accepted by it.
    std::unique_ptr<QTcpSocket> connectClient(TcpServerLink &link, const QHostAddress &host = kLocalHost)
    {
        auto client = std::make_unique<QTcpSocket>();
        // The count is taken before connecting, so the wait below also works for a second or third
        // client: with one already accepted, it waits for two.
        const int before = int(link.sendEndpoints().size());
        client->connectToHost(host, listenPort(link));
        if (!client->waitForConnected(5000))
            qFatal("client did not connect: %s", qPrintable(client->errorString()));
        // waitForConnected returns once the system has completed the handshake, which can be
        // before the link has accepted anything. qWaitFor runs the event loop so that the server
        // can announce the client and the link can list it.
        if (!QTest::qWaitFor([&] { return int(link.sendEndpoints().size()) > before; }, 5000))
            qFatal("the link did not accept the client");
        return client;
    }

    static QString endpointOf(const QTcpSocket &client)
    {
        // The link names a client by peer address and port, and the peer port is the client's own
        // local port. The address is fixed, so this suits only clients on the IPv4 loopback.
        return QStringLiteral("127.0.0.1:%1").arg(client.localPort());
    }

private Q_SLOTS:
    // ---- listen ----

    void listenAddressReadsOnlyIpLiterals_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("address");
        QTest::newRow("empty") << "" << true << "0.0.0.0";
        QTest::newRow("every IPv4 address with blanks") << " 0.0.0.0 " << true << "0.0.0.0";
        QTest::newRow("IPv4 literal") << "127.0.0.1" << true << "127.0.0.1";
        QTest::newRow("IPv6 literal with blanks") << " ::1 " << true << "::1";
        QTest::newRow("host name") << "localhost" << false << "";
        QTest::newRow("bad IPv4") << "300.1.2.3" << false << "";
        QTest::newRow("with port") << "127.0.0.1:80" << false << "";
    }
    void listenAddressReadsOnlyIpLiterals()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(QString, address);
        const std::optional<QHostAddress> parsed = tcpListenAddress(text);
        QCOMPARE(parsed.has_value(), valid);
        // Rows that must be refused carry an empty address, which is not compared.
        if (valid)
            QCOMPARE(parsed->toString(), address);
        if (text.trimmed().isEmpty() || text.trimmed() == u"0.0.0.0")
            QCOMPARE(*parsed, QHostAddress(QHostAddress::AnyIPv4));
    }

    void listenRefusesHostNamesWithoutSignals()
    {
        TcpServerLink link;
        Recorded recorded(&link);
        QString error;
        // The blanks around the name are part of the check: the error text must show the trimmed
        // name. A refused call also leaves the description at port 0.
        QVERIFY(!link.listen(QStringLiteral(" localhost "), 0, &error));
        QCOMPARE(error, QStringLiteral("无效的监听地址: localhost"));
        QVERIFY(recorded.recorder.events.isEmpty());
        QVERIFY(!link.isConnected());
        QCOMPARE(link.description(), QStringLiteral("TCP 服务端 :0"));
    }

    void listenReportsTheBoundPort()
    {
        TcpServerLink link;
        Recorded recorded(&link);
        QVERIFY(link.listen(QStringLiteral("127.0.0.1"), 0));
        const quint16 port = listenPort(link);
        QVERIFY(port != 0);
        QCOMPARE(link.description(), QStringLiteral("TCP 服务端 :%1").arg(port));
        // A recorded text ends in "@" and the endpoint, so a bare "@" marks a message about the
        // link itself. The connected state is told before the listening message.
        QCOMPARE(recorded.recorder.events,
                 (QStringList{"connected:1", QStringLiteral("info:正在监听 127.0.0.1:%1@").arg(port)}));
        // Listening alone counts as connected, but sending needs at least one client; canSend
        // turns true only after the connection below.
        QVERIFY(link.isConnected());
        QVERIFY(!link.canSend());
        // The port in the texts is the one clients reach.
        auto client = connectClient(link);
        QVERIFY(link.canSend());
    }

    void listenOnAHeldPortFailsWithTheServerText()
    {
        QTcpServer holder;
        QVERIFY(holder.listen(kLocalHost, 0));
        QTcpServer probe;
        // A second plain server fails on the same held port, which yields the system's own error
        // text to compare with. The holder stays in scope, so the port is still taken when the
        // link tries it.
        QVERIFY(!probe.listen(kLocalHost, holder.serverPort()));

        TcpServerLink link;
        Recorded recorded(&link);
        QString error;
        QVERIFY(!link.listen(QStringLiteral("127.0.0.1"), holder.serverPort(), &error));
        QCOMPARE(error, probe.errorString());
        QVERIFY(!error.isEmpty());
        QVERIFY(recorded.recorder.events.isEmpty());
        QVERIFY(!link.isConnected());
    }

    // ---- Clients ----

    void recordsDoNotDependOnHowTheStreamIsCut_data()
    {
        QTest::addColumn<int>("chunk");
        QTest::newRow("one byte at a time") << 1;
        QTest::newRow("5 bytes") << 5;
        QTest::newRow("a TCP segment") << 1460;
        QTest::newRow("all at once") << 0;
    }
    void recordsDoNotDependOnHowTheStreamIsCut()
    {
        QFETCH(int, chunk);
        QByteArray stream;
        for (int i = 0; i < 120; ++i)
            stream += "temp=" + QByteArray::number(200 + i % 37) + ",hum=40.5,st=OK\n";
        // The tail adds the uneven cases: a CR LF ending, a word without "=", a line of bare
        // separators and a key given twice. Whatever the reference parser makes of them is what
        // the link must deliver.
        stream += "t=1\r\nlone\n,=,\nx=1,x=2\n";
        // The records the line parser makes of the whole stream at once.
        QStringList expected;
        LineParser reference{LineFrameConfig{}};
        for (const DecodedRecord &record : reference.decodeRecords(stream))
            expected.append(QStringLiteral("message:") + LinkRecorder::text(record.message));

        TcpServerLink link;
        QVERIFY(link.listen(QStringLiteral("127.0.0.1"), 0));
        auto client = connectClient(link);
        LinkRecorder recorder(&link);
        QByteArray raw;
        connect(&link, &Link::rawReceived, this, [&raw](const QByteArray &bytes) { raw += bytes; });
        // A chunk of 0 stands for the whole stream; used as the step itself, it would never
        // advance the loop.
        const qsizetype step = chunk > 0 ? chunk : stream.size();
        for (qsizetype at = 0; at < stream.size(); at += step) {
            client->write(stream.mid(at, step));
            client->flush();
            // Lets the link read each piece as it comes.
            QCoreApplication::processEvents();
        }
        // The check runs between events, not inside a read. Once the last byte is in raw, the read
        // that brought it has returned, and the messages compared below are expected to be out by
        // then.
        QTRY_COMPARE(raw.size(), stream.size());
        QCOMPARE(raw, stream);
        QCOMPARE(recorder.only("message:"), expected);
    }

    void keptRecordBytesHoldOnlyTheirOwnRead()
    {
        TcpServerLink link;
        QVERIFY(link.listen(QStringLiteral("127.0.0.1"), 0));
        auto client = connectClient(link);
        QList<QByteArray> kept;
        // Copying a QByteArray shares its block, so the kept copy holds on to the very memory the
        // link emitted. That is why its capacity, and not just its 4 bytes of content, is checked.
        connect(&link, &Link::unitReceived, this, [&kept](const QByteArray &bytes) { kept.append(bytes); });
        client->write("t=1\n");
        client->flush();
        QTRY_COMPARE(kept.size(), 1);
        QCOMPARE(kept.constFirst(), QByteArray("t=1\n"));
        // A listener that keeps many records must not keep a socket-sized block for each.
        QVERIFY2(kept.constFirst().capacity() < 1024, qPrintable(QString::number(kept.constFirst().capacity())));
    }

    void clientsFromOneHostKeepTheirOwnStreams()
    {
        TcpServerLink link;
        QVERIFY(link.listen(QStringLiteral("127.0.0.1"), 0));
        auto first = connectClient(link);
        auto second = connectClient(link);
        LinkRecorder recorder(&link);

        // Halves of two lines, interleaved: neither may continue the other's line.
        const QList<std::pair<QTcpSocket *, QByteArray>> pieces{
            {first.get(), "temp=2"}, {second.get(), "hum=4"}, {first.get(), "5\n"}, {second.get(), "0\n"}};
        for (const auto &[client, bytes] : pieces) {
            // Waiting for one more "wire:" event after each write makes the link read the pieces
            // in this order. Otherwise "temp=2" and "5\n" could arrive together and the lines
            // would not be interleaved. A parser shared by both clients would see
            // "temp=2hum=45\n0\n" in place of temp=25 and hum=40.
            const int wires = int(recorder.only("wire:").size());
            client->write(bytes);
            QTRY_COMPARE(recorder.only("wire:").size(), wires + 1);
        }
        QCOMPARE(recorder.only("message:"), (QStringList{"message:temp=25", "message:hum=40"}));
        // The source of an event sits at the same index in the recorder's sources. This holds for
        // a plain LinkRecorder but not for Recorded, which adds client counts to events only.
        QList<DataSource> sources;
        for (qsizetype i = 0; i < recorder.events.size(); ++i) {
            if (recorder.events.at(i).startsWith(u"message:"))
                sources.append(recorder.sources.at(i));
        }
        QCOMPARE(sources.at(0).endpoint, endpointOf(*first));
        QCOMPARE(sources.at(1).endpoint, endpointOf(*second));
        // The identity is the host without the port, so both clients share it, and only the
        // endpoint and the stream id tell them apart.
        QCOMPARE(sources.at(0).deviceIdentity, QStringLiteral("127.0.0.1"));
        QVERIFY(sources.at(0).streamId != sources.at(1).streamId);
        QVERIFY(sources.at(0).streamId != 0);

        // A send session names a client's stream; the empty endpoint has none.
        QCOMPARE(link.sendSession(QString()), quint64(0));
        QCOMPARE(link.sendSession(endpointOf(*first)), sources.at(0).streamId);
        // Port 1 belongs to no connected client, so an unknown endpoint gets 0 just as the empty
        // one does. Real stream ids must therefore never be 0.
        QCOMPARE(link.sendSession(QStringLiteral("127.0.0.1:1")), quint64(0));
        const QStringList endpoints = link.sendEndpoints();
        // Compared as sets, since the order of the endpoints is not part of what is checked.
        QCOMPARE(QSet<QString>(endpoints.cbegin(), endpoints.cend()), (QSet<QString>{endpointOf(*first), endpointOf(*second)}));
    }

    void ipv6ClientsAreBracketedButIdentifiedBare()
    {
        if (!serverHasIpv6Loopback())
            QSKIP("this machine has no IPv6 loopback");
        TcpServerLink link;
        LinkRecorder recorder(&link);
        QVERIFY(link.listen(QStringLiteral("::1"), 0));
        // The listening text has the address without brackets, as in "::1:5025", while client
        // endpoints are written "[::1]:5025".
        QCOMPARE(recorder.events.last(), QStringLiteral("info:正在监听 ::1:%1@").arg(listenPort(link)));
        auto client = connectClient(link, QHostAddress::LocalHostIPv6);
        const QString endpoint = QStringLiteral("[::1]:%1").arg(client->localPort());
        // arg replaces both occurrences of %1, so the endpoint must appear in the message text and
        // again as the endpoint after "@".
        QVERIFY(recorder.events.contains(QStringLiteral("info:设备已连入: %1@%1").arg(endpoint)));
        client->write("v=1\n");
        QTRY_COMPARE(recorder.only("message:"), QStringList{"message:v=1"});
        const DataSource source = recorder.sources.at(recorder.events.indexOf(QStringLiteral("message:v=1")));
        QCOMPARE(source.endpoint, endpoint);
        QCOMPARE(source.deviceIdentity, QStringLiteral("::1"));
        QCOMPARE(link.sendEndpoints(), QStringList{endpoint});

        // The endpoint text reaches the client back.
        QVERIFY(link.send("pong", endpoint));
        QTRY_COMPARE(client->bytesAvailable(), qint64(4));
        QCOMPARE(client->readAll(), QByteArray("pong"));
    }

    // ---- Signals per event ----

    void signalsPerEvent()
    {
        TcpServerLink link;
        Recorded recorded(&link);
        // A reference to the recorder's own list, so clearing it starts a new step without
        // attaching again.
        QStringList &events = recorded.recorder.events;
        QVERIFY(link.listen(QStringLiteral("127.0.0.1"), 0));
        QCOMPARE(events, (QStringList{"connected:1", QStringLiteral("info:正在监听 127.0.0.1:%1@").arg(listenPort(link))}));

        events.clear();
        auto client = connectClient(link);
        const QString endpoint = endpointOf(*client);
        QCOMPARE(events, (QStringList{QStringLiteral("info:设备已连入: %1@%1").arg(endpoint), "clients:1", "canSend"}));

        events.clear();
        client->disconnectFromHost();
        // With its only client gone the link can no longer send, so this turns true when the
        // departure has been handled. The compare below then also fixes the order: message, closed
        // stream, new count, canSend.
        QTRY_VERIFY(!link.canSend());
        QCOMPARE(events, (QStringList{QStringLiteral("info:设备已断开: %1@%1").arg(endpoint),
                                      QStringLiteral("closed:") + endpoint, "clients:0", "canSend"}));

        auto again = connectClient(link);
        const QString againEndpoint = endpointOf(*again);
        events.clear();
        // close does its work before it returns, so the events are compared without a wait. Only
        // the client's side needs the event loop to notice the end, hence the polling check on its
        // state.
        link.close();
        // close drops its clients without telling of a device that left.
        QCOMPARE(events, (QStringList{QStringLiteral("closed:") + againEndpoint, "clients:0", "canSend", "connected:0"}));
        QVERIFY(!link.isConnected());
        QTRY_COMPARE(again->state(), QAbstractSocket::UnconnectedState);

        // Closing a closed link says nothing.
        events.clear();
        link.close();
        QVERIFY(events.isEmpty());
    }

    void listenAgainDropsEveryClientFirst()
    {
        TcpServerLink link;
        QVERIFY(link.listen(QStringLiteral("127.0.0.1"), 0));
        auto first = connectClient(link);
        auto second = connectClient(link);
        Recorded recorded(&link);
        QVERIFY(link.listen(QStringLiteral("127.0.0.1"), 0));
        const QStringList &events = recorded.recorder.events;
        // Two clients give three events each (closed, count, canSend), then come connected:0,
        // connected:1 and the listening message: 3 + 3 + 2 + 1 = 9. The clients may be dropped in
        // either order, so the entries at 0 and 3 are compared as a set.
        QCOMPARE(events.size(), 9);
        const QSet<QString> closed{events.at(0), events.at(3)};
        const QSet<QString> expected{QStringLiteral("closed:") + endpointOf(*first),
                                     QStringLiteral("closed:") + endpointOf(*second)};
        QCOMPARE(closed, expected);
        QCOMPARE(events.mid(1, 2), (QStringList{"clients:1", "canSend"}));
        QCOMPARE(events.mid(4, 4), (QStringList{"clients:0", "canSend", "connected:0", "connected:1"}));
        QCOMPARE(events.at(8), QStringLiteral("info:正在监听 127.0.0.1:%1@").arg(listenPort(link)));
        // Clients dropped by a new listen are not announced as devices that left, just as with
        // close.
        QVERIFY(recorded.recorder.only("info:设备已断开").isEmpty());
    }

    // ---- Writing ----

    void writeToAnUnknownEndpointFailsSilently()
    {
        TcpServerLink link;
        QVERIFY(link.listen(QStringLiteral("127.0.0.1"), 0));
        auto client = connectClient(link);
        LinkRecorder recorder(&link);
        // The link itself stays silent; the one message is the base's "write failed".
        QVERIFY(!link.send("x", QStringLiteral("127.0.0.1:1")));
        QCOMPARE(recorder.events, QStringList{"error:写入失败@127.0.0.1:1"});
        QVERIFY(!link.canSendTo(QStringLiteral("127.0.0.1:1")));
        QVERIFY(link.canSendTo(endpointOf(*client)));
    }

    void writesReachOneClientOrAll()
    {
        TcpServerLink link;
        QVERIFY(link.listen(QStringLiteral("127.0.0.1"), 0));
        auto first = connectClient(link);
        auto second = connectClient(link);
        // An endpoint picks one client and no endpoint means all of them. The second client
        // therefore gets "one" and then "all", 6 bytes in that order, and the first gets only the
        // 3 bytes of "all".
        QVERIFY(link.send("one", endpointOf(*second)));
        QVERIFY(link.send("all"));
        QTRY_COMPARE(second->bytesAvailable(), qint64(6));
        QCOMPARE(second->readAll(), QByteArray("oneall"));
        QTRY_COMPARE(first->bytesAvailable(), qint64(3));
        QCOMPARE(first->readAll(), QByteArray("all"));
    }

    void writeBytesSucceedsWhenOneClientTakesEverything_data()
    {
        QTest::addColumn<bool>("spoilBoth");
        QTest::addColumn<bool>("sent");
        QTest::newRow("one refuses, one accepts") << false << true;
        QTest::newRow("both refuse") << true << false;
    }
    void writeBytesSucceedsWhenOneClientTakesEverything()
    {
        QFETCH(bool, spoilBoth);
        QFETCH(bool, sent);
        // Created before the link accepts anyone, or the server-side sockets would be missed.
        ServerSocketSpy spy;
        TcpServerLink link;
        QVERIFY(link.listen(QStringLiteral("127.0.0.1"), 0));
        auto refusing = connectClient(link);
        auto accepting = connectClient(link);
        // A server-side socket that went down without the link hearing of it refuses every write.
        QList<QTcpSocket *> spoilt{spy.serverSideOf(*refusing)};
        if (spoilBoth)
            spoilt.append(spy.serverSideOf(*accepting));
        for (QTcpSocket *socket : spoilt) {
            QVERIFY(socket);
            // Signals are blocked before the abort, so the link never hears of the disconnection
            // and keeps the socket among its clients. In the other order it would drop the client,
            // and there would be no refused write to test.
            socket->blockSignals(true);
            socket->abort();
        }
        // Each call absorbs one warning, and Qt Test fails the test if an announced warning does
        // not come. So the send below has to try each spoilt socket once.
        for (qsizetype i = 0; i < spoilt.size(); ++i)
            QTest::ignoreMessage(QtWarningMsg, "QIODevice::write (QTcpSocket): device not open");
        LinkRecorder recorder(&link);
        QCOMPARE(link.send("hello\n"), sent);
        if (sent) {
            QCOMPARE(recorder.only("error:"), QStringList());
            QTRY_COMPARE(accepting->bytesAvailable(), qint64(6));
            QCOMPARE(accepting->readAll(), QByteArray("hello\n"));
        } else {
            // When no client takes the bytes, one error is reported for the whole send, with an
            // empty endpoint, not one per client.
            QCOMPARE(recorder.only("error:"), QStringList{"error:写入失败@"});
        }
    }

    // ---- Teardown in the middle of things ----

    void slotsMayEndTheClientDuringItsDelivery_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("close") << "close";
        QTest::newRow("listen again") << "listen";
        QTest::newRow("delete the link") << "delete";
        QTest::newRow("close, then delete the link") << "close+delete";
    }
    void slotsMayEndTheClientDuringItsDelivery()
    {
        QFETCH(QString, action);
        // The pointer turns null when a slot deletes the link, so the final delete does nothing in
        // those rows and frees the link in the others.
        QPointer<TcpServerLink> link = new TcpServerLink;
        QVERIFY(link->listen(QStringLiteral("127.0.0.1"), 0));
        auto client = connectClient(*link);
        QStringList messages;
        // The message is recorded before the action runs. Both ends of the action name are tested,
        // so "close+delete" closes and then deletes, while "close" and "delete" do one step each.
        // Nothing of the link is touched after the delete.
        connect(link, &Link::messageReceived, this, [&](const Message &message) {
            messages.append(LinkRecorder::text(message));
            if (action == u"listen")
                link->listen(QStringLiteral("127.0.0.1"), 0);
            if (action.startsWith(u"close"))
                link->close();
            if (action.endsWith(u"delete"))
                delete link.data();
        });
        // Both lines go out in one write, so that "b=2" can already be in the link's hands while
        // the slot for "a=1" ends the stream.
        client->write("a=1\nb=2\n");
        QTRY_COMPARE(messages, QStringList{"a=1"});
        // The rest of the chunk belonged to a stream that has ended.
        QTest::qWait(20);
        // The first check passes as soon as "a=1" is in, so a late "b=2" would go unseen. The
        // second look after the wait is what catches it.
        QCOMPARE(messages, QStringList{"a=1"});
        QTRY_COMPARE(client->state(), QAbstractSocket::UnconnectedState);
        delete link.data();
    }

    // The link tells of a client that came from within the server's newConnection signal, and of
    // one that left from within the socket's disconnected signal; Qt still uses each after it.
    void aSlotMayDeleteTheLinkWhenAClientComesOrLeaves_data()
    {
        QTest::addColumn<bool>("leaves");
        QTest::newRow("comes") << false;
        QTest::newRow("leaves") << true;
    }
    void aSlotMayDeleteTheLinkWhenAClientComesOrLeaves()
    {
        QFETCH(bool, leaves);
        QPointer<TcpServerLink> link = new TcpServerLink;
        QVERIFY(link->listen(QStringLiteral("127.0.0.1"), 0));
        QTcpSocket client;
        // connectClient is not used here because it reads the link while waiting for the client to
        // be accepted, and in the "comes" row the link is deleted at just that moment.
        client.connectToHost(kLocalHost, listenPort(*link));
        QVERIFY(client.waitForConnected(5000));
        const QString told = (leaves ? QStringLiteral("设备已断开: ") : QStringLiteral("设备已连入: ")) + endpointOf(client);
        // waitForConnected does not run the event loop, so the link has not yet announced the
        // client and connecting now still catches the arrival. Comparing the full text keeps other
        // messages, such as the arrival in the "leaves" row, from triggering the delete.
        connect(link, &Link::infoMessage, this, [&](const QString &text) {
            if (text == told)
                delete link.data();
        });
        if (leaves) {
            // The client must be accepted before it leaves, or the link would have no departure to
            // tell of.
            QTRY_COMPARE(link->sendEndpoints().size(), 1);
            client.disconnectFromHost();
        }
        QTRY_VERIFY(!link);
        // Whatever Qt does with the server or the socket after the signal, and their deletion.
        QTest::qWait(20);
    }

    void destructionWithClientsEmitsNothing()
    {
        auto *link = new TcpServerLink;
        QVERIFY(link->listen(QStringLiteral("127.0.0.1"), 0));
        auto first = connectClient(*link);
        auto second = connectClient(*link);
        Recorded recorded(link);
        // Unlike close, which reports each dropped stream and the new state, the destructor must
        // stay silent. The recorder outlives the link, so its list can still be read. The clients
        // still have to see their connections end.
        delete link;
        QVERIFY(recorded.recorder.events.isEmpty());
        QTRY_COMPARE(first->state(), QAbstractSocket::UnconnectedState);
        QTRY_COMPARE(second->state(), QAbstractSocket::UnconnectedState);
    }
};

TMSL_TEST_GUILESS_MAIN(TstTcpServerLink)
#include "tst_tcp_server_link.moc"
