#include "core/protocol/modbus_frames.h"
#include "core/protocol/modbus_requests.h"
#include "core/text/hex_text.h"
#include "tests/support/test_main.h"

#include <QTest>

using namespace tmsl;

namespace {

using Range = ModbusRequests::Range;

QByteArray rtuRead(int slave, int function, int start, int count)
{
    return buildModbusRtuFrame(slave, function, start, count, count);
}

QByteArray tcpRead(int transaction, int slave, int function, int start, int count)
{
    return buildModbusTcpFrame(slave, function, start, count, count, transaction);
}

} // namespace

class TstModbusRequests : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void newestReadWinsAndExceptionsPair()
    {
        ModbusRequests log;
        log.noteFrame(rtuRead(1, 3, 0, 10), u"modbus");
        log.noteFrame(rtuRead(1, 3, 100, 2), u"modbus");
        QCOMPARE(log.take(1, 3, -1, nullptr), std::optional<Range>(Range{100, 2}));
        QCOMPARE(log.take(1, 0x83, -1, nullptr), std::optional<Range>(Range{100, 2}));
        QVERIFY(!log.take(2, 3, -1, nullptr));
        QVERIFY(!log.take(1, 4, -1, nullptr));
    }

    void answeredMakesPairingOneShot()
    {
        ModbusRequests log;
        log.noteFrame(modbusAsciiFrame(QByteArray::fromHex("0104000A0003")), u"modbus_ascii");
        ModbusRequests::Answered answered;
        QCOMPARE(log.take(1, 4, -1, &answered), std::optional<Range>(Range{10, 3}));
        QVERIFY(!log.take(1, 0x84, -1, &answered));
        QCOMPARE(log.take(1, 4, -1, nullptr), std::optional<Range>(Range{10, 3}));
        log.noteFrame(modbusAsciiFrame(QByteArray::fromHex("0104000A0003")), u"modbus_ascii");
        QCOMPARE(log.take(1, 4, -1, &answered), std::optional<Range>(Range{10, 3}));
    }

    void onlyVerifiedReadsAreNoted_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("noted");
        QTest::newRow("rtu read") << rtuRead(1, 3, 0, 1) << "modbus" << true;
        QTest::newRow("rtu write") << buildModbusRtuFrame(1, 6, 0, 1, 1) << "modbus" << false;
        QTest::newRow("rtu bad crc") << QByteArray::fromHex("0103000000010000") << "modbus" << false;
        QTest::newRow("rtu read as other mode") << rtuRead(1, 3, 0, 1) << "hex" << false;
        QTest::newRow("ascii bad lrc") << QByteArray(":010300000001FF\r\n") << "modbus_ascii" << false;
        QTest::newRow("tcp read") << tcpRead(7, 1, 3, 0, 1) << "modbus_tcp" << true;
        QTest::newRow("tcp bad length") << QByteArray::fromHex("000700000007010300000001") << "modbus_tcp" << false;
        QTest::newRow("tcp bad protocol") << QByteArray::fromHex("000700010006010300000001") << "modbus_tcp" << false;
        const QByteArray readWrite = QByteArray::fromHex("0117000000020010000102AABB");
        QTest::newRow("function 23") << readWrite + modbusCrc(readWrite) << "modbus" << true;
        const QByteArray shortWrite = QByteArray::fromHex("0117000000020010000202AABB");
        QTest::newRow("function 23 wrong count") << shortWrite + modbusCrc(shortWrite) << "modbus" << false;
    }
    void onlyVerifiedReadsAreNoted()
    {
        QFETCH(QByteArray, frame);
        QFETCH(QString, mode);
        QFETCH(bool, noted);
        ModbusRequests log;
        log.noteFrame(frame, mode);
        const int function = quint8(mode == u"modbus_tcp" ? frame.at(7) : frame.at(1));
        const bool found = log.take(1, function, mode == u"modbus_tcp" ? 7 : -1, nullptr).has_value();
        QCOMPARE(found, noted);
    }

    void expiryNeedsTheSameRange()
    {
        ModbusRequests log;
        log.noteFrame(rtuRead(1, 3, 0, 4), u"modbus");
        log.expireRequest(rtuRead(1, 3, 0, 5), u"modbus");
        QVERIFY(log.take(1, 3, -1, nullptr));
        log.noteFrame(rtuRead(1, 3, 8, 4), u"modbus");
        log.expireRequest(rtuRead(1, 3, 0, 4), u"modbus");
        QCOMPARE(log.take(1, 3, -1, nullptr), std::optional<Range>(Range{8, 4}));
        log.expireRequest(rtuRead(1, 3, 8, 4), u"modbus");
        QVERIFY(!log.take(1, 3, -1, nullptr));
    }

    void tcpExpiryAndReuse()
    {
        ModbusRequests log;
        log.noteFrame(tcpRead(5, 1, 3, 0, 2), u"modbus_tcp");
        log.expireRequest(tcpRead(5, 1, 3, 0, 2), u"modbus_tcp");
        QVERIFY(log.expiredTcpReply(5));
        QVERIFY(!log.take(1, 3, 5, nullptr));
        log.noteFrame(tcpRead(5, 1, 3, 40, 2), u"modbus_tcp");
        QVERIFY(!log.expiredTcpReply(5));
        QCOMPARE(log.take(1, 3, 5, nullptr), std::optional<Range>(Range{40, 2}));
        QVERIFY(!log.take(2, 3, 5, nullptr));
        QVERIFY(!log.expiredTcpReply(6));
        // Writes are expired too, so their late replies are dropped.
        log.expireRequest(buildModbusTcpFrame(1, 6, 0, 1, 1, 9), u"modbus_tcp");
        QVERIFY(log.expiredTcpReply(9));
    }

    void tcpLogKeeps256Ids()
    {
        ModbusRequests log;
        for (int id = 0; id < 257; ++id)
            log.noteFrame(tcpRead(id, 1, 3, id, 1), u"modbus_tcp");
        QCOMPARE(log.tcpCount(), 256);
        QVERIFY(!log.take(1, 3, 0, nullptr));
        QCOMPARE(log.take(1, 3, 1, nullptr), std::optional<Range>(Range{1, 1}));
        QCOMPARE(log.take(1, 3, 256, nullptr), std::optional<Range>(Range{256, 1}));
    }

    void clearEmptiesTheSharedLog()
    {
        auto log = std::make_shared<ModbusRequests>();
        const std::shared_ptr<ModbusRequests> holder = log;
        ModbusRequests::Answered answered;
        log->noteFrame(rtuRead(1, 3, 0, 1), u"modbus");
        QVERIFY(holder->take(1, 3, -1, &answered));
        log->noteFrame(tcpRead(1, 1, 3, 0, 1), u"modbus_tcp");
        log->clear();
        QVERIFY(!holder->take(1, 3, -1, nullptr));
        QVERIFY(!holder->take(1, 3, 1, nullptr));
        QCOMPARE(holder->tcpCount(), 0);
        // A request noted after clearing is not mistaken for the one already answered.
        log->noteFrame(rtuRead(1, 3, 0, 1), u"modbus");
        QVERIFY(holder->take(1, 3, -1, &answered));
    }
};

TMSL_TEST_APPLESS_MAIN(TstModbusRequests)
#include "tst_modbus_requests.moc"
