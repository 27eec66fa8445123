// The simulated slave end to end over real transports: a libmodbus master over TCP against
// TcpServerLink and over RTU on a socat pty pair against SerialLink, and our own master against
// our slave over UDP and TCP.

#include "comm/comm_hub.h"
#include "comm/links/serial_link.h"
#include "comm/links/tcp_client_link.h"
#include "comm/links/tcp_server_link.h"
#include "comm/links/udp_link.h"
#include "comm/modbus/modbus_master.h"
#include "comm/modbus/modbus_slave.h"
#include "tests/support/modbus_client_peer.h"
#include "tests/support/socat_pair.h"
#include "tests/support/test_main.h"
#include "tests/support/test_support.h"

#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <QUdpSocket>

#include <memory>
#include <optional>

using namespace tmsl;
using Client = test::ModbusClientPeer;

namespace {

// Addresses missing from slaveInit read as 0: coils 0 to 3 come out as 1, 0, 1, 0. The expected
// values in the tests below rest on this map.
std::unique_ptr<ModbusSlave> linkSlave(int delayMs = 0)
{
    ModbusSlave::Settings settings;
    settings.delayMs = delayMs;
    const QJsonObject props{{"slaveInit", "co0=1\nco2=1\ndi1=1\nhr0=10\nhr1=20\nir3=33"}};
    return std::make_unique<ModbusSlave>(settings, ModbusSlaveStore::fromProperties(props));
}

// A slave on a link with a libmodbus master in front of it.
struct SlaveSetup {
    // The link gets only a raw pointer to the slave. Declared first, the slave is destroyed last
    // and outlives the link; the client, declared last, closes before both.
    std::unique_ptr<ModbusSlave> slave;
    test::SocatPair socat;
    std::unique_ptr<Link> link;
    Client client;

    // The slave and the parser are set before the link listens or opens, so no request can reach a
    // link that is not ready for it. The client comes last, as it needs the open port or the pty
    // pair. Any transport other than "tcp" means RTU.
    bool start(const QString &transport, int delayMs, QString *error)
    {
        slave = linkSlave(delayMs);
        if (transport == u"tcp") {
            auto server = std::make_unique<TcpServerLink>();
            server->setModbusSlave(slave.get());
            const quint16 port = test::freeTcpPort();
            if (!server->setParser(QStringLiteral("modbus_tcp"), {}, error)
                || !server->listen(QStringLiteral("127.0.0.1"), port, error))
                return false;
            // The link is stored before the client connects, since it has to live on after this
            // function returns.
            link = std::move(server);
            return client.openTcp(port, error);
        }
        if (!socat.start(error))
            return false;
        auto serial = std::make_unique<SerialLink>(nullptr, nullptr);
        serial->setModbusSlave(slave.get());
        SerialSettings settings;
        settings.portName = socat.deviceA();
        if (!serial->setParser(QStringLiteral("modbus"), {}, error) || !serial->open(settings, error))
            return false;
        link = std::move(serial);
        if (!client.openRtu(socat.deviceB(), error))
            return false;
        // On a serial bus the address in the frame selects the slave; 1 is the number the
        // simulated slave shows in its status.
        client.setSlave(1);
        return true;
    }
};

// Binding to port 0 lets the system choose a free port. The probe closes on return, which frees
// the number for the link that opens it next. If the bind failed, the result would be 0.
quint16 freeUdpPort()
{
    QUdpSocket probe;
    probe.bind(QHostAddress::LocalHost, 0);
    return probe.localPort();
}

// Waits 4 s for a request that times out after 1 s, so a missing reply comes back as a result with
// timedOut set. An empty optional means that the request was refused or never ended.
std::optional<ModbusResult> exchangeWith(ModbusMaster *master, const ModbusRequest &request)
{
    std::optional<ModbusResult> result;
    if (master->enqueue(request, 1000, ModbusMaster::Priority::Command,
                        [&result](const ModbusResult &done) { result = done; })
            .isEmpty())
        return std::nullopt;
    if (!QTest::qWaitFor([&result] { return result.has_value(); }, 4000))
        return std::nullopt;
    return result;
}

// For the reads and for function 16 value is the quantity, and with 16 it has to match the length
// of registers: masterRequest(16, 10, 2, {5, 6}) fills registers 10 and 11.
ModbusRequest masterRequest(int function, int address, int value, QList<quint16> registers = {})
{
    ModbusRequest made;
    made.function = function;
    made.address = address;
    made.value = value;
    made.registers = std::move(registers);
    return made;
}

} // namespace

// Each run starts with a new slave, so its store and the counters in its status begin afresh.
class TstModbusSlaveLinks : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void transports_data()
    {
        QTest::addColumn<QString>("transport");
        QTest::newRow("tcp server") << "tcp";
        QTest::newRow("rtu over a pty") << "rtu";
    }

    void aLibmodbusMasterReadsAndWrites_data() { transports_data(); }
    // The status at the end counts every request made here: four reads, four writes, one read back
    // and one refused read make ten replies, one of them an exception. Adding or removing a
    // request changes the expected text.
    void aLibmodbusMasterReadsAndWrites()
    {
        QFETCH(QString, transport);
        SlaveSetup setup;
        QString error;
        QVERIFY2(setup.start(transport, 0, &error), qPrintable(error));
        Client &client = setup.client;
        // Created before the first request, so the count further down also shows that reads do not
        // emit changed.
        QSignalSpy changed(setup.slave.get(), &ModbusSlave::changed);

        Client::Result result = client.readBits(1, 0, 4);
        QVERIFY2(result.ok(), qPrintable(QString::number(result.error)));
        QCOMPARE(result.values, (QList<quint16>{1, 0, 1, 0}));
        result = client.readBits(2, 0, 3);
        QCOMPARE(result.values, (QList<quint16>{0, 1, 0}));
        result = client.readRegisters(3, 0, 2);
        QCOMPARE(result.values, (QList<quint16>{10, 20}));
        result = client.readRegisters(4, 3, 1);
        QCOMPARE(result.values, QList<quint16>{33});

        QVERIFY(client.writeBit(5, true).ok());
        // Four coils from address 8: coils 8, 9 and 11 go on and coil 10 stays off, which the
        // store has to show at 10 and 11.
        QVERIFY(client.writeBits(8, {1, 1, 0, 1}).ok());
        QVERIFY(client.writeRegister(4, 1234).ok());
        QVERIFY(client.writeRegisters(6, {7, 8, 9}).ok());
        // The store is read directly, so these checks do not depend on the slave's own encoding of
        // a reply.
        const ModbusSlaveStore &store = setup.slave->store();
        QCOMPARE(store.value(u"co", 5), quint16(1));
        QCOMPARE(store.value(u"co", 11), quint16(1));
        QCOMPARE(store.value(u"co", 10), quint16(0));
        QCOMPARE(store.value(u"hr", 4), quint16(1234));
        QCOMPARE(store.value(u"hr", 8), quint16(9));
        // One signal per write request, not per item: four writes touch nine items but give four
        // signals.
        QCOMPARE(changed.size(), 4);
        // The last write put 7, 8 and 9 into registers 6 to 8, so the last message holds hr8 as 9.
        QCOMPARE(changed.constLast().at(0).value<Message>().value("hr8").toLongLong(), 9);
        // Register 5 was never written and reads as 0 between the two writes.
        QCOMPARE(client.readRegisters(3, 4, 5).values, (QList<quint16>{1234, 0, 7, 8, 9}));

        // Registers 99 and 100 are asked for together; the range leaves the map, so the whole
        // request is refused with exception 2.
        result = client.readRegisters(3, 99, 2);
        QVERIFY(!result.ok());
        QCOMPARE(result.error, Client::exceptionErrno(2));
        QTRY_COMPARE(setup.slave->status(), QStringLiteral("从站 1 · 应答 10 · 异常 1"));
    }

    // Address 0 is the broadcast address: each slave on the bus carries out the write and none
    // replies. TCP has no shared bus, so only RTU is used.
    void aRtuBroadcastWritesWithoutReply()
    {
        SlaveSetup setup;
        QString error;
        QVERIFY2(setup.start(QStringLiteral("rtu"), 0, &error), qPrintable(error));
        QSignalSpy sent(setup.link.get(), &Link::bytesSent);
        setup.client.setSlave(0);
        setup.client.setResponseTimeout(200);
        // Some libmodbus versions wait for a reply to a broadcast and time out; none may come.
        const Client::Result result = setup.client.writeRegister(2, 77);
        QVERIFY2(result.ok() || result.error == ETIMEDOUT, qPrintable(QString::number(result.error)));
        // Without a reply, the client's return does not prove that the slave has handled the
        // frame, so the store is polled.
        QTRY_COMPARE(setup.slave->store().value(u"hr", 2), quint16(77));
        // Gives a wrongly sent reply time to appear; checked at once, a count of 0 would prove
        // little.
        QTest::qWait(50);
        QCOMPARE(sent.size(), 0);
    }

    // The slave's delay is 200 ms in both rows: a client waiting 100 ms gives up before the reply,
    // one waiting 500 ms gets it.
    void theDelayMeetsTheClientTimeout_data()
    {
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<bool>("answered");
        QTest::newRow("too short") << 100 << false;
        QTest::newRow("long enough") << 500 << true;
    }
    void theDelayMeetsTheClientTimeout()
    {
        QFETCH(int, timeoutMs);
        SlaveSetup setup;
        QString error;
        QVERIFY2(setup.start(QStringLiteral("tcp"), 200, &error), qPrintable(error));
        setup.client.setResponseTimeout(timeoutMs);
        const Client::Result result = setup.client.readRegisters(3, 0, 2);
        // QTEST compares with the row's "answered" column, so the short row passes only if the
        // read fails.
        QTEST(result.ok(), "answered");
        if (!result.ok())
            QCOMPARE(result.error, ETIMEDOUT);
    }

    void logLinesNameTheClient()
    {
        SlaveSetup setup;
        QString error;
        QVERIFY2(setup.start(QStringLiteral("tcp"), 0, &error), qPrintable(error));
        // Declared after the setup and so destroyed before it: the slave exists for as long as the
        // hub does.
        CommHub hub;
        hub.addModbusSlave(setup.slave.get(), QStringLiteral("slaveCard"));
        QList<DataSource> sources;
        connect(&hub, &CommHub::slaveLog, this,
                [&](const QString &, const QString &, const DataSource &source) { sources.append(source); });
        QVERIFY(setup.client.readRegisters(3, 0, 1).ok());
        // A single read gives two log lines, and both must name the same client.
        QTRY_COMPARE(sources.size(), 2);
        // The client's port is chosen by the system, so the expected endpoint is taken from the
        // link; only its address part can be checked against a constant.
        const QStringList endpoints = setup.link->sendEndpoints();
        QCOMPARE(endpoints.size(), 1);
        QVERIFY(endpoints.constFirst().startsWith("127.0.0.1:"));
        for (const DataSource &source : std::as_const(sources)) {
            QCOMPARE(source.endpoint, endpoints.constFirst());
            QCOMPARE(source.linkId, QStringLiteral("slaveCard"));
        }
        // The endpoint belongs to the request being served. Asked for outside of one, the slave's
        // source names no client.
        QVERIFY(hub.slaveSource(setup.slave.get()).endpoint.isEmpty());
    }

    void ourMasterTalksToOurSlave_data()
    {
        QTest::addColumn<QString>("transport");
        QTest::newRow("udp") << "udp";
        QTest::newRow("tcp") << "tcp";
    }
    void ourMasterTalksToOurSlave()
    {
        QFETCH(QString, transport);
        // Declared before both links, which are therefore destroyed first; the slave's link holds
        // only a raw pointer to it.
        auto slave = linkSlave();
        std::unique_ptr<Link> slaveLink;
        std::unique_ptr<Link> masterLink;
        QString error;
        if (transport == u"udp") {
            const quint16 slavePort = freeUdpPort();
            auto slaveUdp = std::make_unique<UdpLink>();
            slaveUdp->setLocalAddress(QHostAddress::LocalHost);
            slaveUdp->setModbusSlave(slave.get());
            QVERIFY(slaveUdp->setParser(QStringLiteral("modbus_tcp"), {}));
            // The slave's side has a fixed port and no remote address, so its replies have to go
            // to whoever sent the request. The master's side below does the reverse: port 0 for a
            // system-chosen port, and the slave as its fixed remote.
            QVERIFY2(slaveUdp->open(slavePort, QString(), 0, &error), qPrintable(error));
            auto masterUdp = std::make_unique<UdpLink>();
            masterUdp->setLocalAddress(QHostAddress::LocalHost);
            QVERIFY(masterUdp->setParser(QStringLiteral("modbus_tcp"), {}));
            QVERIFY2(masterUdp->open(0, QStringLiteral("127.0.0.1"), slavePort, &error), qPrintable(error));
            slaveLink = std::move(slaveUdp);
            masterLink = std::move(masterUdp);
        } else {
            const quint16 port = test::freeTcpPort();
            auto server = std::make_unique<TcpServerLink>();
            server->setModbusSlave(slave.get());
            QVERIFY(server->setParser(QStringLiteral("modbus_tcp"), {}));
            QVERIFY2(server->listen(QStringLiteral("127.0.0.1"), port, &error), qPrintable(error));
            auto client = std::make_unique<TcpClientLink>(nullptr, QStringLiteral("127.0.0.1:%1").arg(port));
            QVERIFY(client->setParser(QStringLiteral("modbus_tcp"), {}));
            client->connectTo(QStringLiteral("127.0.0.1"), port);
            slaveLink = std::move(server);
            masterLink = std::move(client);
        }
        // Both ends live in this thread, so the waits must keep the event loop running for either
        // to make progress. The TCP connection is also completed there.
        QTRY_VERIFY(masterLink->isConnected());
        ModbusMaster *master = masterLink->modbusMaster();

        std::optional<ModbusResult> result = exchangeWith(master, masterRequest(3, 0, 2));
        QVERIFY(result && result->ok);
        QCOMPARE(result->reply.value("hr1").toLongLong(), 20);
        result = exchangeWith(master, masterRequest(16, 10, 2, {5, 6}));
        QVERIFY(result && result->ok);
        // Looks into the slave's store, not just at the reply: the second of the two values, 6,
        // has to be in register 11.
        QCOMPARE(slave->store().value(u"hr", 11), quint16(6));
        result = exchangeWith(master, masterRequest(1, 0, 3));
        QVERIFY(result && result->ok);
        QCOMPARE(result->reply.value("co2").toLongLong(), 1);
        result = exchangeWith(master, masterRequest(3, 99, 2));
        // The refusal arrives as a result with ok false; timedOut must stay false, since the slave
        // did answer.
        QVERIFY(result && !result->ok);
        QVERIFY(!result->timedOut);
    }
};

// The moc output is included after the class, as the class is defined in this source file and not
// in a header.
TMSL_TEST_GUILESS_MAIN(TstModbusSlaveLinks)
#include "tst_modbus_slave_links.moc"
