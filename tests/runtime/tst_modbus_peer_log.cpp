// The device the runtime tests poll: libmodbus serving on loopback keeps a log of what it was
// asked, can play dead, and shows its tables.
#include "tests/support/modbus_client_peer.h"
#include "tests/support/modbus_peer.h"
#include "tests/support/test_main.h"
#include "tests/support/test_support.h"

#include <QTest>

using namespace tmsl::test;

// Both tests start a libmodbus server on a free loopback port, drive it with a separate client and
// compare the log and tables it kept. The second leaves the server silent first and then lets it
// answer over the same connection.
class TestModbusPeerLog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void requestsAreLoggedInOrderAndWritesReachTheTables()
    {
        ModbusPeer peer;
        QString error;
        const quint16 port = freeTcpPort();
        if (!peer.startTcp(port, &error))
            QSKIP(qPrintable(error));
        ModbusClientPeer client;
        QVERIFY2(client.openTcp(port, &error), qPrintable(error));
        QVERIFY(client.readRegisters(3, 100, 2).ok());
        QVERIFY(client.writeRegister(101, 0x1234).ok());
        QVERIFY(client.writeRegisters(102, {7, 8}).ok());
        QVERIFY(client.writeBit(1, true).ok());
        QVERIFY(client.writeBits(4, {1, 0, 1}).ok());
        QVERIFY(client.readBits(1, 0, 5).ok());

        using Request = ModbusPeer::Request;
        // The fields are function, address, count and values. A read logs its count and no values,
        // a single write logs count 0 and its one value, and a multiple write logs both.
        const QList<Request> expected{Request{3, 100, 2, {}},          Request{6, 101, 0, {0x1234}},
                                      Request{16, 102, 2, {7, 8}},     Request{5, 1, 0, {1}},
                                      Request{15, 4, 3, {1, 0, 1}},    Request{1, 0, 5, {}}};
        QCOMPARE(peer.requests(), expected);

        const ModbusPeer::Tables tables = peer.snapshot();
        // Index 0 stands for address 100, so the writes to 101, 102 and 103 land at indexes 1 to
        // 3.
        QCOMPARE(tables.holdingRegisters.mid(1, 3), (QList<quint16>{0x1234, 7, 8}));
        // Coils start at address 0. The writes set coil 1 and coils 4 to 6; coils 0, 2 and 3 show
        // what the table held before.
        QCOMPARE(tables.coils.mid(0, 7), (QList<bool>{true, true, false, true, true, false, true}));
        QCOMPARE(tables.inputRegisters, (QList<quint16>{0, 7, 14, 21, 28}));
    }

    void aSilentPeerReadsButNeverAnswers()
    {
        ModbusPeer peer;
        QString error;
        const quint16 port = freeTcpPort();
        if (!peer.startTcp(port, &error))
            QSKIP(qPrintable(error));
        peer.setSilent(true);
        ModbusClientPeer client;
        QVERIFY2(client.openTcp(port, &error), qPrintable(error));
        client.setResponseTimeout(300);
        QVERIFY(!client.readRegisters(3, 100, 1).ok());
        // The request is logged although the client got no reply within its 300 ms.
        QCOMPARE(peer.requests().size(), 1);
        QCOMPARE(peer.snapshot().holdingRegisters.value(0), quint16(1000));

        peer.setSilent(false);
        const ModbusClientPeer::Result answered = client.readRegisters(3, 100, 1);
        QVERIFY(answered.ok());
        QCOMPARE(answered.values, QList<quint16>{1000});
    }
};

TMSL_TEST_MAIN(TestModbusPeerLog)
#include "tst_modbus_peer_log.moc"
