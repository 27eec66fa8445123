/*
 * Checks what a link does with outgoing bytes, using a scripted transport whose write results are
 * set beforehand and whose writes are counted. A send is checked for its return value, its writes
 * and the signals it raises, and those signals are tied to the stream of each endpoint. The rest
 * covers Modbus: whether the link answers or asks, how long the master of an endpoint lives, and
 * how a written request is kept in a book so that a later reply can be decoded with it.
 */
#include "comm/link.h"
#include "comm/modbus/modbus_master.h"
#include "comm/modbus/modbus_slave.h"
#include "core/protocol/modbus_parser.h"
#include "core/protocol/parser.h"
#include "core/text/hex_text.h"
#include "tests/comm/support/link_recorder.h"
#include "tests/comm/support/modbus_crc.h"
#include "tests/comm/support/script_link.h"
#include "tests/support/test_main.h"

#include <QPointer>
#include <QTest>

using namespace tmsl;
using namespace tmsl::test;

namespace {

void flushDeferredDeletes()
{
    // Objects given to deleteLater are destroyed by the event loop, which does not run between two
    // statements of a test. Sending the posted deletions by hand makes a QPointer null at once.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

// Every test sets up its own link on the stack. The link's public script fields, such as endpoints
// and writeResults, must be set before the call they are to affect.
class TstLinkSend : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void send_data()
    {
        QTest::addColumn<bool>("connected");
        QTest::addColumn<QStringList>("endpoints");
        QTest::addColumn<QString>("defaultEndpoint");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QList<qint64>>("results");
        QTest::addColumn<bool>("sent");
        // Counts calls to the transport, not receivers: one write can serve several endpoints and
        // raise an event for each.
        QTest::addColumn<int>("writes");
        QTest::addColumn<QStringList>("events");

        // A list with one null name stands for a single peer that has no name, which is why its
        // events end in a bare "@".
        const QStringList single{QString()};
        QTest::newRow("empty bytes") << true << single << QString() << QByteArray() << QString() << QList<qint64>{}
                                     << false << 0 << QStringList{};
        QTest::newRow("disconnected") << false << single << QString() << QByteArray("ping") << QString()
                                      << QList<qint64>{} << false << 0 << QStringList{};
        QTest::newRow("default peer") << true << single << QString() << QByteArray("ping") << QString()
                                      << QList<qint64>{} << true << 1 << QStringList{"sent:ping@"};
        // One write, two events, in the order of the list and not sorted by name.
        QTest::newRow("two send endpoints")
            << true << QStringList{"b:1", "a:2"} << QString() << QByteArray("ping") << QString() << QList<qint64>{}
            << true << 1 << QStringList{"sent:ping@b:1", "sent:ping@a:2"};
        // Naming the default endpoint is accepted even by a link without sub-channels, while the
        // row below shows that any other name is refused before a write is tried.
        QTest::newRow("the default endpoint by name")
            << true << QStringList{"dev"} << QString("dev") << QByteArray("ping") << QString("dev") << QList<qint64>{}
            << true << 1 << QStringList{"sent:ping@dev"};
        QTest::newRow("named endpoint without sub-channels")
            << true << single << QString() << QByteArray("ping") << QString("x") << QList<qint64>{} << false << 0
            << QStringList{"error:此连接没有可指定的子通道@x"};
        // The transport takes 5 of the 8 bytes. A partial write counts as a failure and is
        // reported with both numbers; no sent event is raised.
        QTest::newRow("short write") << true << single << QString() << QByteArray("12345678") << QString()
                                     << QList<qint64>{5} << false << 1 << QStringList{"error:只写入了 5/8 字节@"};
        QTest::newRow("nothing written") << true << single << QString() << QByteArray("12345678") << QString()
                                         << QList<qint64>{0} << false << 1 << QStringList{"error:只写入了 0/8 字节@"};
        // A result of -1 leaves the reporting to the link, which raises the general error. A
        // result of -2 in the next row means that the failure has been reported already, so the
        // link adds no event.
        QTest::newRow("transport failure") << true << single << QString() << QByteArray("ping") << QString()
                                           << QList<qint64>{-1} << false << 1 << QStringList{"error:写入失败@"};
        QTest::newRow("refused and reported") << true << single << QString() << QByteArray("ping") << QString()
                                              << QList<qint64>{-2} << false << 1 << QStringList{};
    }
    void send()
    {
        QFETCH(bool, connected);
        QFETCH(QStringList, endpoints);
        QFETCH(QString, defaultEndpoint);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, endpoint);
        QFETCH(QList<qint64>, results);
        QFETCH(bool, sent);
        QFETCH(int, writes);
        QFETCH(QStringList, events);
        ScriptLink link;
        link.setConnected(connected);
        link.endpoints = endpoints;
        link.defaultEndpointText = defaultEndpoint;
        link.writeResults = results;
        // Attached after the connection is set, so the recorder sees nothing but the events of the
        // send.
        LinkRecorder recorder(&link);
        QCOMPARE(link.send(bytes, endpoint), sent);
        QCOMPARE(link.written.size(), writes);
        QCOMPARE(recorder.events, events);
    }

    void bytesSentCarriesTheStreamOfItsEndpoint()
    {
        ScriptLink link;
        link.setId(QStringLiteral("card"));
        link.setConnected(true);
        link.acceptsEndpoints = true;
        // "p" gets a stream of its own below and "q" does not. A single send to both shows which
        // stream each event is credited to.
        link.endpoints = {QStringLiteral("p"), QStringLiteral("q")};
        std::unique_ptr<Parser> peer = link.createStreamParser(QStringLiteral("p"));
        link.registerStream(peer.get(), QStringLiteral("p"), QStringLiteral("id-p"));
        LinkRecorder recorder(&link);
        // No endpoint is named, so the bytes go to both in turn, and the recorded sources come in
        // the same order.
        QVERIFY(link.send("x"));
        QCOMPARE(recorder.events, (QStringList{"sent:x@p", "sent:x@q"}));
        const DataSource p = recorder.sources.at(0);
        const DataSource q = recorder.sources.at(1);
        QCOMPARE(p.streamId, link.streamIdForEndpoint(QStringLiteral("p")));
        QCOMPARE(p.deviceIdentity, QStringLiteral("id-p"));
        // An endpoint without a stream of its own is sent under the default stream.
        QCOMPARE(q.streamId, link.dataSource().streamId);
        QCOMPARE(q.linkId, QStringLiteral("card"));
        QVERIFY(q.streamId != p.streamId);
    }

    void sendPeriodic_data()
    {
        QTest::addColumn<bool>("connected");
        QTest::addColumn<bool>("pending");
        QTest::addColumn<QList<qint64>>("results");
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<SendStatus>("status");
        QTest::addColumn<int>("writes");
        QTest::newRow("sent") << true << false << QList<qint64>{} << QString() << SendStatus::Submitted << 1;
        // A write still under way makes the link skip this turn. No bytes are written, and the
        // status differs from a failure.
        QTest::newRow("write pending") << true << true << QList<qint64>{} << QString() << SendStatus::Skipped << 0;
        QTest::newRow("disconnected") << false << false << QList<qint64>{} << QString() << SendStatus::Failed << 0;
        // Fails without a write, as the endpoint is refused first. In the next row the write is
        // tried and fails, so the status is the same but the count is 1.
        QTest::newRow("unknown endpoint") << true << false << QList<qint64>{} << "z" << SendStatus::Failed << 0;
        QTest::newRow("write failed") << true << false << QList<qint64>{-1} << QString() << SendStatus::Failed << 1;
    }
    void sendPeriodic()
    {
        QFETCH(bool, connected);
        QFETCH(bool, pending);
        QFETCH(QList<qint64>, results);
        QFETCH(QString, endpoint);
        QFETCH(SendStatus, status);
        QFETCH(int, writes);
        ScriptLink link;
        link.setConnected(connected);
        link.pendingWrite = pending;
        link.writeResults = results;
        QCOMPARE(link.sendPeriodic("tick", endpoint), status);
        QCOMPARE(link.written.size(), writes);
    }

    void sendSessionChangesWithTheConnection()
    {
        ScriptLink link;
        link.endpoints = {QStringLiteral("a")};
        // A session of 0 means that sending is not possible. Here an endpoint is listed, but there
        // is no connection yet.
        QCOMPARE(link.sendSession(QString()), quint64(0));
        link.setConnected(true);
        const quint64 first = link.sendSession(QStringLiteral("a"));
        QVERIFY(first != 0);
        // The unnamed peer and the listed endpoint share the session of the connection; a name not
        // on the list gets 0.
        QCOMPARE(link.sendSession(QString()), first);
        QCOMPARE(link.sendSession(QStringLiteral("b")), quint64(0));
        link.setConnected(false);
        QCOMPARE(link.sendSession(QStringLiteral("a")), quint64(0));
        link.setConnected(true);
        const quint64 second = link.sendSession(QStringLiteral("a"));
        QVERIFY(second != 0);
        // A new connection gives a new session, so whoever kept the old number can tell that the
        // link was reconnected in between.
        QVERIFY(second != first);
    }

    void canSendTo_data()
    {
        QTest::addColumn<bool>("connected");
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<bool>("expected");
        QTest::newRow("empty endpoint") << true << QString() << true;
        QTest::newRow("listed endpoint") << true << "Peer" << true;
        // Endpoint names are compared with regard to case, so "peer" does not find "Peer".
        QTest::newRow("other case") << true << "peer" << false;
        QTest::newRow("disconnected") << false << QString() << false;
    }
    void canSendTo()
    {
        QFETCH(bool, connected);
        QFETCH(QString, endpoint);
        QFETCH(bool, expected);
        ScriptLink link;
        link.endpoints = {QStringLiteral("Peer")};
        link.setConnected(connected);
        QCOMPARE(link.canSendTo(endpoint), expected);
    }

    // ---- Modbus roles ----

    void modbusRoles_data()
    {
        // Answering and parsing exclude each other: a link with a slave answers requests, one
        // without decodes replies. The line mode does neither, with or without a slave.
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("withSlave");
        QTest::addColumn<bool>("answers");
        QTest::addColumn<bool>("parses");
        QTest::newRow("line") << "line" << false << false << false;
        QTest::newRow("rtu master") << "modbus" << false << false << true;
        QTest::newRow("tcp master") << "modbus_tcp" << false << false << true;
        QTest::newRow("ascii master") << "modbus_ascii" << false << false << true;
        QTest::newRow("rtu slave") << "modbus" << true << true << false;
        QTest::newRow("tcp slave") << "modbus_tcp" << true << true << false;
        // A slave is attached but has no effect in this mode: the link still decodes replies.
        QTest::newRow("ascii is always a master") << "modbus_ascii" << true << false << true;
        QTest::newRow("line with a slave") << "line" << true << false << false;
    }
    void modbusRoles()
    {
        QFETCH(QString, mode);
        QFETCH(bool, withSlave);
        QFETCH(bool, answers);
        QFETCH(bool, parses);
        ScriptLink link;
        auto slave = std::make_unique<ModbusSlave>(ModbusSlave::Settings{}, ModbusSlaveStore());
        if (withSlave)
            link.setModbusSlave(slave.get());
        QVERIFY(link.setParser(mode, {}));
        QCOMPARE(link.answersModbus(), answers);
        QCOMPARE(link.parsesModbus(), parses);
        // The data source has to report the same role as the link, since receivers go by the
        // source.
        QCOMPARE(link.dataSource().parsesModbus, parses);
        // The link never owns the slave, and forgets it when it is destroyed.
        slave.reset();
        QCOMPARE(link.modbusSlave(), nullptr);
        QVERIFY(!link.answersModbus());
        QCOMPARE(link.parsesModbus(), isModbusParser(mode));
    }

    void endpointMasterLivesUntilItsStreamEnds()
    {
        ScriptLink link;
        link.setConnected(true);
        QVERIFY(link.setParser(QStringLiteral("modbus_tcp"), {}));
        std::unique_ptr<Parser> peer = link.createStreamParser(QStringLiteral("p"));
        link.registerStream(peer.get(), QStringLiteral("p"));
        // A QPointer watches the master without owning it, so the test can see when the link has
        // destroyed it.
        QPointer<ModbusMaster> first = link.modbusMaster(QStringLiteral("p"));
        QVERIFY(first);
        QCOMPARE(first->endpoint(), QStringLiteral("p"));
        // The second request returns the same master; the default master is a different object
        // with a null endpoint.
        QCOMPARE(link.modbusMaster(QStringLiteral("p")), first.data());
        QVERIFY(link.modbusMaster(QString()) != first.data());
        QCOMPARE(link.modbusMaster(QString())->endpoint(), QString());
        // Holding the shared pointer keeps the old book alive. Its address cannot be reused for a
        // new one, which makes the comparison after the stream has ended meaningful.
        const std::shared_ptr<ModbusRequests> book = link.requestsFor(QStringLiteral("p"));
        QCOMPARE(link.requestsFor(QStringLiteral("p")), book);
        QVERIFY(link.requestsFor(QString()) != book);

        // The end of the stream also ends the endpoint's master, but by a deferred deletion, so
        // the queue must be flushed before the check.
        link.dropStream(peer.get());
        flushDeferredDeletes();
        QVERIFY(first.isNull());
        // Asking again makes a new master and a new book for "p", even though no stream is
        // registered for it now.
        QPointer<ModbusMaster> second = link.modbusMaster(QStringLiteral("p"));
        QVERIFY(second);
        QCOMPARE(second->endpoint(), QStringLiteral("p"));
        QVERIFY(link.requestsFor(QStringLiteral("p")) != book);

        // A disconnection ends every endpoint master.
        link.setConnected(false);
        flushDeferredDeletes();
        QVERIFY(second.isNull());
        // The default master can still be obtained while the link is disconnected.
        QVERIFY(link.modbusMaster(QString()));
    }

    void withoutAddressedRepliesEveryEndpointSharesTheDefaults()
    {
        ScriptLink link;
        link.addressedReplies = false;
        link.setConnected(true);
        // If replies do not say which endpoint they come from, they cannot be told apart, so every
        // endpoint must use the default master and book.
        QCOMPARE(link.modbusMaster(QStringLiteral("t/1")), link.modbusMaster(QString()));
        QCOMPARE(link.requestsFor(QStringLiteral("t/1")), link.requestsFor(QString()));
        link.defaultEndpointText = QStringLiteral("dev");
        link.addressedReplies = true;
        // With addressed replies the endpoint "dev" still gets the defaults, because it is the
        // default endpoint under its own name.
        QCOMPARE(link.modbusMaster(QStringLiteral("dev")), link.modbusMaster(QString()));
        QCOMPARE(link.requestsFor(QStringLiteral("dev")), link.requestsFor(QString()));
    }

    void writtenRequestIsNotedInTheEndpointBook()
    {
        ScriptLink link;
        link.setConnected(true);
        link.acceptsEndpoints = true;
        link.endpoints = {QStringLiteral("p"), QStringLiteral("q")};
        QVERIFY(link.setParser(QStringLiteral("modbus"), {}));
        // The start address 00 64 is 100 and the count 00 02 is 2, which gives the range {100, 2}
        // looked up below for slave 1 and function 3.
        const QByteArray read = withCrc("010300640002");
        QVERIFY(link.send(read, QStringLiteral("p")));
        QCOMPARE(link.requestsFor(QStringLiteral("p"))->take(1, 3, -1, nullptr), (ModbusRequests::Range{100, 2}));
        // A request sent to "p" must not appear in another endpoint's book or in the default one,
        // or a reply from elsewhere would be matched to it.
        QVERIFY(!link.requestsFor(QStringLiteral("q"))->take(1, 3, -1, nullptr));
        QVERIFY(!link.requestsFor(QString())->take(1, 3, -1, nullptr));

        // A send to every endpoint notes the request in each book; a reply through a peer's parser is
        // then decoded against it.
        QVERIFY(link.send(withCrc("0203000A0001")));
        QCOMPARE(link.requestsFor(QStringLiteral("q"))->take(2, 3, -1, nullptr), (ModbusRequests::Range{10, 1}));
        std::unique_ptr<Parser> peer = link.createStreamParser(QStringLiteral("q"));
        link.registerStream(peer.get(), QStringLiteral("q"));
        LinkRecorder recorder(&link);
        // The reply holds just the value 00 2A, which is 42, and no address. start=10 and hr10 in
        // the record can come only from the request noted for "q".
        link.feed(peer.get(), withCrc("020302002A"));
        QCOMPARE(recorder.only("message:"), QStringList{"message:slave=2;fc=3;reg0=42;start=10;hr10=42"});

        // A failed write notes nothing; a line link notes nothing either.
        link.writeResults = {-1};
        // Slave 5 appears in no earlier request, so an entry for it could stem only from this
        // failed write.
        QVERIFY(!link.send(withCrc("050300000001"), QStringLiteral("p")));
        QVERIFY(!link.requestsFor(QStringLiteral("p"))->take(5, 3, -1, nullptr));
    }

    void disconnectionEmptiesTheSharedBookInPlace()
    {
        ScriptLink link;
        link.setConnected(true);
        QVERIFY(link.setParser(QStringLiteral("modbus"), {}));
        // The pointer is kept across the disconnection. The link must go on using the same book
        // object, so that others holding it do not end up with one that is no longer filled.
        const std::shared_ptr<ModbusRequests> book = link.requestsFor(QString());
        QVERIFY(link.send(withCrc("010300000002")));
        QVERIFY(book->take(1, 3, -1, nullptr));
        link.setConnected(false);
        QCOMPARE(link.requestsFor(QString()), book);
        QVERIFY(!book->take(1, 3, -1, nullptr));
    }

    void deletedDefaultMasterIsMadeAgain()
    {
        ScriptLink link;
        // Deletes the master behind the link's back. The link has to notice this and make another
        // instead of handing out the dead pointer.
        delete link.modbusMaster();
        ModbusMaster *master = link.modbusMaster();
        QVERIFY(master);
        // As a child of the link, the new master is destroyed along with it.
        QCOMPARE(master->parent(), &link);
    }
};

// The moc output must follow the class, because the meta-object of a Q_OBJECT class defined in a
// source file is compiled as part of that file.
TMSL_TEST_GUILESS_MAIN(TstLinkSend)
#include "tst_link_send.moc"
