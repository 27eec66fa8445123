// The Modbus master end to end over real transports: TcpClientLink to a libmodbus TCP server on
// loopback, and SerialLink to a libmodbus RTU slave on the other side of a socat pty pair.

#include "comm/links/serial_link.h"
#include "comm/links/tcp_client_link.h"
#include "comm/modbus/modbus_master.h"
#include "tests/support/modbus_peer.h"
#include "tests/support/socat_pair.h"
#include "tests/support/test_main.h"
#include "tests/support/test_support.h"

#include <QTest>

#include <memory>
#include <optional>

using namespace tmsl;
using Priority = ModbusMaster::Priority;

namespace {

using Peer = test::ModbusPeer;

// One transport with the libmodbus peer behind it.
struct Setup {
    // Members are destroyed in reverse order, so the link closes first, while the pty pair and the
    // peer it talks to still exist.
    Peer peer;
    test::SocatPair socat;
    std::unique_ptr<Link> link;

    // Brings the peer up before the link, so the link finds something to connect to. Any transport
    // other than "tcp" takes the serial branch. When an earlier step fails, link stays null; when
    // only the final wait fails, link is set but not connected. The error pointer must not be
    // null, as the wait's failure writes to it.
    bool start(const QString &transport, QString *error)
    {
        if (transport == u"tcp") {
            const quint16 port = test::freeTcpPort();
            if (!peer.startTcp(port, error))
                return false;
            // Held by its concrete type until it is configured, then moved into the base pointer
            // that the tests use for both transports.
            auto tcp = std::make_unique<TcpClientLink>(nullptr, QStringLiteral("127.0.0.1:%1").arg(port));
            if (!tcp->setParser(QStringLiteral("modbus_tcp"), {}, error))
                return false;
            tcp->connectTo(QStringLiteral("127.0.0.1"), port);
            link = std::move(tcp);
        } else {
            // The order of the two calls matters: the pty devices exist only once socat runs, and
            // the peer opens side B. The link takes side A further down.
            if (!socat.start(error) || !peer.startRtu(socat.deviceB(), 1, error))
                return false;
            auto serial = std::make_unique<SerialLink>(nullptr, nullptr);
            if (!serial->setParser(QStringLiteral("modbus"), {}, error))
                return false;
            SerialSettings settings;
            settings.portName = socat.deviceA();
            if (!serial->open(settings, error))
                return false;
            link = std::move(serial);
        }
        // The TCP connection completes in the event loop, which qWaitFor keeps running; nothing
        // may be enqueued before that.
        if (!QTest::qWaitFor([this] { return link->isConnected(); }, 5000)) {
            *error = QStringLiteral("the link did not connect");
            return false;
        }
        return true;
    }

    // Sends the request and waits for its one result; empty when it was refused or never ended.
    std::optional<ModbusResult> exchange(const ModbusRequest &request, int timeoutMs = 1000)
    {
        std::optional<ModbusResult> result;
        if (link->modbusMaster()->enqueue(request, timeoutMs, Priority::Command,
                                          [&result](const ModbusResult &done) { result = done; })
                .isEmpty())
            return std::nullopt;
        // The wait outlasts the request's own time-out by 3 s, so a silent peer yields a result
        // with timedOut set instead of an empty optional. With 300 ms the test gives up only after
        // 3300 ms.
        if (!QTest::qWaitFor([&result] { return result.has_value(); }, timeoutMs + 3000))
            return std::nullopt;
        return result;
    }
};

// What value means depends on the function: a quantity for the reads and for 16, the data itself
// for 5 and 6. So request(1, 0, 20) reads 20 coils, while request(6, 105, 4242) writes 4242. The
// slave address keeps the default of ModbusRequest.
ModbusRequest request(int function, int address, int value, QList<quint16> registers = {})
{
    ModbusRequest made;
    made.function = function;
    made.address = address;
    made.value = value;
    made.registers = std::move(registers);
    return made;
}

// Keys join a table prefix and the address, such as "hr104"; replies to writes use "address" and
// "value" instead.
qint64 item(const ModbusResult &result, const QString &key)
{
    return result.reply.value(key).toLongLong();
}

} // namespace

// Each test function builds its own Setup for every row, so a row's writes are not seen by the
// next one.
class TstModbusOverLinks : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Not a test of its own: Qt Test does not run slots whose names end in _data as tests. The
    // data slots of the tests that run on both transports call it.
    void transports_data()
    {
        QTest::addColumn<QString>("transport");
        QTest::newRow("tcp client") << "tcp";
        QTest::newRow("rtu over a pty") << "rtu";
    }

    void theMapIsReadAndWritten_data() { transports_data(); }
    // The first reads compare against the peer's initial map, so they have to come before the
    // writes. Each later read checks a write together with its untouched neighbours.
    void theMapIsReadAndWritten()
    {
        QFETCH(QString, transport);
        Setup setup;
        QString error;
        QVERIFY2(setup.start(transport, &error), qPrintable(error));

        std::optional<ModbusResult> result = setup.exchange(request(1, 0, 20));
        QVERIFY(result && result->ok);
        for (int i = 0; i < 20; ++i)
            QCOMPARE(item(*result, QStringLiteral("co%1").arg(i)), Peer::coil(i) ? 1 : 0);
        result = setup.exchange(request(3, 100, 10));
        QVERIFY(result && result->ok);
        for (int i = 100; i < 110; ++i)
            QCOMPARE(item(*result, QStringLiteral("hr%1").arg(i)), Peer::holdingRegister(i));
        result = setup.exchange(request(4, 0, 5));
        QVERIFY(result && result->ok);
        for (int i = 0; i < 5; ++i)
            QCOMPARE(item(*result, QStringLiteral("ir%1").arg(i)), Peer::inputRegister(i));

        // Function 5: coil 1 is off in the map.
        result = setup.exchange(request(5, 1, 0xFF00));
        QVERIFY(result && result->ok);
        // The reply to function 5 echoes the request. 0xFF00 is the protocol's value for on, and
        // it comes back as it is, not as 1.
        QCOMPARE(item(*result, "address"), 1);
        QCOMPARE(item(*result, "value"), 0xFF00);
        // Coils 0 to 3 start as 1, 0, 0, 1, so only coil 1 may differ now.
        result = setup.exchange(request(1, 0, 4));
        QVERIFY(result && result->ok);
        QCOMPARE(item(*result, "co0"), 1);
        QCOMPARE(item(*result, "co1"), 1);
        QCOMPARE(item(*result, "co2"), 0);
        QCOMPARE(item(*result, "co3"), 1);

        // Function 6, then 16 over three registers.
        result = setup.exchange(request(6, 105, 4242));
        QVERIFY(result && result->ok);
        result = setup.exchange(request(16, 107, 3, {7, 8, 9}));
        QVERIFY(result && result->ok);
        // A reply to function 16 holds the start address and the number of registers written, not
        // their contents: 107 and 3.
        QCOMPARE(item(*result, "address"), 107);
        QCOMPARE(item(*result, "value"), 3);
        result = setup.exchange(request(3, 104, 6));
        QVERIFY(result && result->ok);
        QCOMPARE(item(*result, "hr104"), 1004);
        QCOMPARE(item(*result, "hr105"), 4242);
        QCOMPARE(item(*result, "hr106"), 1006);
        QCOMPARE(item(*result, "hr107"), 7);
        QCOMPARE(item(*result, "hr108"), 8);
        QCOMPARE(item(*result, "hr109"), 9);

        // A single bit of a register: read, change bit 4, write back.
        ModbusRequest bit = request(6, 100, 0);
        // Register 100 holds 1000, where bit 4 (worth 16) is clear, so setting it gives 1016. The
        // request's value of 0 is not what ends up in the register; a plain write would have left
        // 0 there.
        bit.bit = 4;
        bit.bitAction = BitAction::Set;
        result = setup.exchange(bit);
        QVERIFY(result && result->ok);
        result = setup.exchange(request(3, 100, 2));
        QVERIFY(result && result->ok);
        QCOMPARE(item(*result, "hr100"), 1016);
        QCOMPARE(item(*result, "hr101"), 1001);
    }

    void exceptionsAreNamed_data()
    {
        QTest::addColumn<QString>("transport");
        QTest::addColumn<int>("function");
        QTest::addColumn<int>("address");
        QTest::addColumn<int>("quantity");
        for (const QString transport : {"tcp", "rtu"}) {
            // The map's last holding register is 109, so address 110 is the first one that must be
            // refused.
            QTest::addRow("%s: past the holding registers", qPrintable(transport)) << transport << 3 << 110 << 1;
            QTest::addRow("%s: no discrete inputs", qPrintable(transport)) << transport << 2 << 0 << 1;
        }
    }
    void exceptionsAreNamed()
    {
        QFETCH(QString, transport);
        QFETCH(int, function);
        QFETCH(int, address);
        QFETCH(int, quantity);
        Setup setup;
        QString error;
        QVERIFY2(setup.start(transport, &error), qPrintable(error));
        std::optional<ModbusResult> result = setup.exchange(request(function, address, quantity));
        QVERIFY(result);
        // An exception is an answer: the request fails without timing out, which tells a refusal
        // from silence.
        QVERIFY(!result->ok);
        QVERIFY(!result->timedOut);
        QCOMPARE(result->error, "设备返回异常 02 非法数据地址");
        // The link goes on serving.
        result = setup.exchange(request(3, 100, 1));
        QVERIFY(result && result->ok);
    }

    void aStoppedPeerCancelsTheRequests_data() { transports_data(); }
    void aStoppedPeerCancelsTheRequests()
    {
        QFETCH(QString, transport);
        Setup setup;
        QString error;
        QVERIFY2(setup.start(transport, &error), qPrintable(error));
        // A good exchange first, so that the failures below can only come from the peer's going
        // away.
        std::optional<ModbusResult> result = setup.exchange(request(3, 100, 1));
        QVERIFY(result && result->ok);

        // The peer goes before the link has heard of it: the request is written into the void.
        setup.peer.stop();
        // The pty pair is a process apart from the peer and has to go as well for the serial port
        // to be lost.
        if (transport == u"rtu")
            setup.socat.kill();
        QList<ModbusResult> results;
        // With a time-out of 60 s and a wait of 5 s, results can arrive in time only through
        // cancellation. Two requests are used so that one still queued behind another has to be
        // ended too.
        for (int i = 0; i < 2; ++i) {
            QVERIFY(!setup.link->modbusMaster()
                         ->enqueue(request(3, 100, 1), 60000, Priority::Command,
                                   [&results](const ModbusResult &done) { results.append(done); })
                         .isEmpty());
        }
        QTRY_COMPARE_WITH_TIMEOUT(results.size(), 2, 5000);
        for (const ModbusResult &done : std::as_const(results)) {
            QVERIFY(!done.ok);
            // A cancelled request has timedOut set as well, so code that wants to tell the two
            // apart has to look at cancelled.
            QVERIFY(done.cancelled);
            QVERIFY(done.timedOut);
        }
        QVERIFY(!setup.link->isConnected());
    }

    // Runs over RTU only, where slaves share a bus and one must stay silent when another address
    // is called. The peer was started as slave 1, the request goes to slave 2.
    void anIgnoredSlaveTimesOutAndTheNextRequestSucceeds()
    {
        Setup setup;
        QString error;
        QVERIFY2(setup.start("rtu", &error), qPrintable(error));
        ModbusRequest other = request(3, 100, 1);
        other.slave = 2;
        std::optional<ModbusResult> result = setup.exchange(other, 300);
        QVERIFY(result);
        QVERIFY(!result->ok);
        QVERIFY(result->timedOut);
        QVERIFY(!result->cancelled);
        // The text contains the time-out passed to exchange above, so the two have to be changed
        // together.
        QCOMPARE(result->error, "无响应（300 ms 超时）");
        // libmodbus's RTU slave takes the first frame after a request it ignored for the other
        // slave's reply, for up to its 500 ms response time; the bus stays quiet that long.
        QTest::qWait(400);
        // The 300 ms time-out and the 400 ms pause make about 700 ms since the ignored request,
        // which is past the 500 ms. A shorter pause could make the peer swallow this request.
        result = setup.exchange(request(3, 101, 1));
        QVERIFY(result);
        QVERIFY2(result->ok, qPrintable(result->error));
        QCOMPARE(item(*result, "hr101"), 1001);
    }
};

// The Q_OBJECT class is defined in this source file, so its moc output has to be included here,
// after the class.
TMSL_TEST_GUILESS_MAIN(TstModbusOverLinks)
#include "tst_modbus_over_links.moc"
