// Cutting a slave link's received bytes into requests: resynchronisation after garbage, chunked
// requests, the buffer bounds and the TCP header checks.

#include "comm/modbus/modbus_request_framers.h"

#include "core/text/hex_text.h"
#include "tests/support/test_main.h"

#include <QTest>

using namespace tmsl;

namespace {

QByteArray withFramerCrc(const QByteArray &hexBody)
{
    const QByteArray body = QByteArray::fromHex(hexBody);
    return body + modbusCrc(body);
}

QStringList hexFrames(const QList<QByteArray> &frames)
{
    QStringList texts;
    for (const QByteArray &frame : frames)
        texts.append(toHexString(frame));
    return texts;
}

} // namespace

class TstModbusRequestFramers : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void rtuCutsRequests_data()
    {
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<QStringList>("frames");
        const QByteArray read = withFramerCrc("010300000002");
        const QByteArray write = withFramerCrc("01100000000306000100020003");
        QTest::newRow("two in one chunk") << QList<QByteArray>{read + read}
                                          << QStringList{toHexString(read), toHexString(read)};
        QTest::newRow("garbage byte first") << QList<QByteArray>{QByteArray::fromHex("55") + read}
                                            << QStringList{toHexString(read)};
        QTest::newRow("garbage with a known function")
            << QList<QByteArray>{QByteArray::fromHex("0103") + read} << QStringList{toHexString(read)};
        QTest::newRow("16 in three chunks") << QList<QByteArray>{write.left(3), write.mid(3, 5), write.mid(8)}
                                            << QStringList{toHexString(write)};
        QTest::newRow("split read") << QList<QByteArray>{read.left(1), read.mid(1)} << QStringList{toHexString(read)};
        QTest::newRow("unknown function waits") << QList<QByteArray>{withFramerCrc("012B0E01")} << QStringList{};
    }
    void rtuCutsRequests()
    {
        QFETCH(QList<QByteArray>, chunks);
        ModbusRtuRequestFramer framer;
        QList<QByteArray> frames;
        for (const QByteArray &chunk : chunks)
            frames += framer.frames(chunk);
        QTEST(hexFrames(frames), "frames");
        QVERIFY(framer.decodeRecords(chunks.constFirst()).isEmpty());
    }

    void rtuConsidersOnlyTheLast1024Bytes()
    {
        const QByteArray read = withFramerCrc("010300000002");
        // The first request lies before the last 1024 bytes; the second one at their very start.
        QByteArray chunk = read + QByteArray(1100 - 1024 - read.size(), '\xFF') + read;
        chunk += QByteArray(1100 - chunk.size(), '\0');
        QCOMPARE(chunk.size(), 1100);
        ModbusRtuRequestFramer framer;
        QCOMPARE(hexFrames(framer.frames(chunk)), QStringList{toHexString(read)});
        QVERIFY(framer.bufferedSize() <= ModbusRtuRequestFramer::kWaitLimit);
    }

    void rtuFlushOffersARequestWithItsCrc()
    {
        ModbusRtuRequestFramer framer;
        QCOMPARE(framer.idleTimeout(), 50);
        const QByteArray unknown = withFramerCrc("012B0E01");
        QVERIFY(framer.frames(unknown).isEmpty());
        QCOMPARE(hexFrames(framer.flush()), QStringList{toHexString(unknown)});
        QCOMPARE(framer.bufferedSize(), 0);
        QVERIFY(framer.frames(QByteArray::fromHex("012B0E0102")).isEmpty());
        QVERIFY(framer.flush().isEmpty());
        QCOMPARE(framer.bufferedSize(), 0);
    }

    void rtuKnownLength_data()
    {
        QTest::addColumn<QByteArray>("buffered");
        QTest::addColumn<int>("length");
        QTest::newRow("one byte") << QByteArray::fromHex("01") << -1;
        QTest::newRow("read") << QByteArray::fromHex("0104") << 8;
        QTest::newRow("16 short") << QByteArray::fromHex("011000000002") << -1;
        QTest::newRow("16 byte count") << QByteArray::fromHex("01100000000204") << 13;
        QTest::newRow("unknown") << QByteArray::fromHex("0141") << 0;
    }
    void rtuKnownLength()
    {
        QFETCH(QByteArray, buffered);
        ModbusRtuRequestFramer framer;
        // Nothing of these is whole, so frames keeps them as they are.
        QVERIFY(framer.frames(buffered).isEmpty());
        QTEST(framer.knownLength(0), "length");
        QVERIFY(!framer.wholeAt(0));
    }

    void rtuResetForgets()
    {
        const QByteArray read = withFramerCrc("010300000002");
        ModbusRtuRequestFramer framer;
        framer.frames(read.left(5));
        framer.reset();
        QVERIFY(framer.frames(read.mid(5)).isEmpty());
        QCOMPARE(hexFrames(framer.frames(read)), QStringList{toHexString(read)});
    }

    void tcpCutsRequests_data()
    {
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<QStringList>("frames");
        QTest::addColumn<int>("left");
        const QByteArray read = QByteArray::fromHex("000100000006FF0300000002");
        QTest::newRow("whole") << QList<QByteArray>{read} << QStringList{toHexString(read)} << 0;
        QTest::newRow("split") << QList<QByteArray>{read.left(4), read.mid(4, 5), read.mid(9)}
                               << QStringList{toHexString(read)} << 0;
        QTest::newRow("two and a half") << QList<QByteArray>{read + read + read.left(7)}
                                        << QStringList{toHexString(read), toHexString(read)} << 7;
        QTest::newRow("protocol 1") << QList<QByteArray>{QByteArray::fromHex("000100010006FF0300000002") + read}
                                    << QStringList{} << 0;
        QTest::newRow("length 255") << QList<QByteArray>{QByteArray::fromHex("0001000000FF") + read} << QStringList{}
                                    << 0;
        QTest::newRow("length 1") << QList<QByteArray>{QByteArray::fromHex("000100000001FF")} << QStringList{} << 0;
        QTest::newRow("bad after good") << QList<QByteArray>{read + QByteArray::fromHex("0001000200060000")}
                                        << QStringList{toHexString(read)} << 0;
    }
    void tcpCutsRequests()
    {
        QFETCH(QList<QByteArray>, chunks);
        ModbusTcpRequestFramer framer;
        QList<QByteArray> frames;
        for (const QByteArray &chunk : chunks)
            frames += framer.frames(chunk);
        QTEST(hexFrames(frames), "frames");
        QTEST(int(framer.bufferedSize()), "left");
        QVERIFY(framer.decodeRecords(chunks.constFirst()).isEmpty());
        QVERIFY(framer.flush().isEmpty());
        QCOMPARE(framer.idleTimeout(), 0);
        framer.reset();
        QCOMPARE(framer.bufferedSize(), 0);
    }
};

TMSL_TEST_APPLESS_MAIN(TstModbusRequestFramers)
#include "tst_modbus_request_framers.moc"
