/*
 * Feeds hand-built Modbus request frames into the log and asks it for the read range that a later
 * reply belongs to. noteFrame records a read, take looks one up by slave, function and transaction
 * id, and expireRequest withdraws one that got no answer in time. RTU and ASCII lookups pass -1 as
 * the transaction and see the newest read, while TCP lookups go by id. The longest test replays
 * scripted notes and expiries against a small ordered model, then compares the two id by id.
 */
#include "core/protocol/modbus_frames.h"
#include "core/protocol/modbus_requests.h"
#include "core/text/hex_text.h"
#include "tests/support/test_main.h"

#include <QHash>
#include <QSet>
#include <QTest>

using namespace tmsl;

namespace {

using Range = ModbusRequests::Range;

// The count goes in twice because the builder takes one more argument than a read needs; the write
// rows further down use the same builder with function 6.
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
        // Two reads for slave 1 are noted and the second, start 100 with count 2, hides the first.
        // An exception reply carries the function with its top bit set, so 0x83 has to find the
        // same read as 3. Passing nullptr leaves the pairing in place, which is why the second
        // take still succeeds. Another slave or another function finds nothing.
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
        // The hex reads as slave 1, function 4, start 0x000A = 10, count 3. The first take stores
        // in answered which request was used, so a second take with the same object is refused,
        // even as exception 0x84. A caller passing nullptr isn't bound by that and still gets the
        // range. Noting the same bytes again makes a new request, so answered no longer blocks it.
        ModbusRequests log;
        log.noteFrame(modbusAsciiFrame(QByteArray::fromHex("0104000A0003")), u"modbus_ascii");
        ModbusRequests::Answered answered;
        QCOMPARE(log.take(1, 4, -1, &answered), std::optional<Range>(Range{10, 3}));
        QVERIFY(!log.take(1, 0x84, -1, &answered));
        QCOMPARE(log.take(1, 4, -1, nullptr), std::optional<Range>(Range{10, 3}));
        log.noteFrame(modbusAsciiFrame(QByteArray::fromHex("0104000A0003")), u"modbus_ascii");
        QCOMPARE(log.take(1, 4, -1, &answered), std::optional<Range>(Range{10, 3}));
    }

    // Qt Test calls this function first and then runs the test of the same name once per row.
    void onlyVerifiedReadsAreNoted_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("noted");
        QTest::newRow("rtu read") << rtuRead(1, 3, 0, 1) << "modbus" << true;
        QTest::newRow("rtu write") << buildModbusRtuFrame(1, 6, 0, 1, 1) << "modbus" << false;
        // The last two bytes are the checksum. 0000 is not the CRC of 010300000001, so the frame
        // has to be ignored although its fields form a valid read.
        QTest::newRow("rtu bad crc") << QByteArray::fromHex("0103000000010000") << "modbus" << false;
        QTest::newRow("rtu read as other mode") << rtuRead(1, 3, 0, 1) << "hex" << false;
        // The bytes 01 03 00 00 00 01 add up to 5, so the right LRC is FB, the two's complement of
        // 5, and not FF.
        QTest::newRow("ascii bad lrc") << QByteArray(":010300000001FF\r\n") << "modbus_ascii" << false;
        QTest::newRow("tcp read") << tcpRead(7, 1, 3, 0, 1) << "modbus_tcp" << true;
        // The length field says 7, but only six bytes follow it: 01 03 00 00 00 01.
        QTest::newRow("tcp bad length") << QByteArray::fromHex("000700000007010300000001") << "modbus_tcp" << false;
        // The length is right here; the protocol field is 0001, where Modbus TCP requires 0.
        QTest::newRow("tcp bad protocol") << QByteArray::fromHex("000700010006010300000001") << "modbus_tcp" << false;
        // Function 23 reads and writes in one request: read 2 registers from 0, write 1 register
        // at 0x10, then 2 data bytes AA BB. It counts as a read because its reply carries
        // registers.
        const QByteArray readWrite = QByteArray::fromHex("0117000000020010000102AABB");
        QTest::newRow("function 23") << readWrite + modbusCrc(readWrite) << "modbus" << true;
        // The CRC is valid, but writing 2 registers needs 4 data bytes and the byte count says 2.
        // A good checksum alone must not get a frame noted.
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
        // A TCP frame starts with a seven-byte header that includes the slave, which puts the
        // function at index 7. In RTU only the slave byte comes before it.
        const int function = quint8(mode == u"modbus_tcp" ? frame.at(7) : frame.at(1));
        // 7 is the transaction id built into the TCP rows; the serial modes have none and pass -1.
        const bool found = log.take(1, function, mode == u"modbus_tcp" ? 7 : -1, nullptr).has_value();
        QCOMPARE(found, noted);
    }

    void expiryNeedsTheSameRange()
    {
        // An expiry may arrive after a newer request was sent, so it must name the range it
        // withdraws. Count 5 doesn't match the noted count 4, and start 0 doesn't match the newer
        // start 8; both leave the read usable. The exact match, start 8 with count 4, removes it.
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
        // An expired TCP id is remembered, not just forgotten: take refuses it and expiredTcpReply
        // reports it, so a late reply can be recognised. Noting a new read under id 5 lifts the
        // mark and supplies the new range. Id 6 was not seen at all and so is not expired. The
        // slave must match as well as the id.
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
        // Ids 0 to 256 make 257 reads, one more than fits, so id 0 is dropped. The start address
        // equals the id, which lets the returned range show that the right entry was found.
        ModbusRequests log;
        for (int id = 0; id < 257; ++id)
            log.noteFrame(tcpRead(id, 1, 3, id, 1), u"modbus_tcp");
        QCOMPARE(log.tcpCount(), 256);
        QVERIFY(!log.take(1, 3, 0, nullptr));
        QCOMPARE(log.take(1, 3, 1, nullptr), std::optional<Range>(Range{1, 1}));
        QCOMPARE(log.take(1, 3, 256, nullptr), std::optional<Range>(Range{256, 1}));
    }

    void tcpLogKeepsTheNewest256InNotedOrder_data()
    {
        QTest::addColumn<QList<int>>("steps");
        QTest::addColumn<QList<int>>("held");
        QTest::addColumn<QList<int>>("expired");
        // A step n >= 0 notes a read with id n (start n); -1 - n expires id n.
        QList<int> wrapped;
        for (int id = 0; id < 300; ++id)
            wrapped.append(id);
        QList<int> heldAfterWrap;
        // 300 reads less the 256 kept leaves 44 dropped, ids 0 to 43.
        for (int id = 44; id < 300; ++id)
            heldAfterWrap.append(id);
        QTest::newRow("wrapped") << wrapped << heldAfterWrap << QList<int>{};

        // A reused id becomes the newest, so the next read drops the oldest, not it.
        QList<int> reused = wrapped + QList<int>{100, 300};
        QList<int> heldAfterReuse;
        for (int id = 45; id < 301; ++id)
            heldAfterReuse.append(id);
        QTest::newRow("reused id after wrap") << reused << heldAfterReuse << QList<int>{};

        // An expiry keeps the id where it stands; an unknown id's expiry is noted as the newest.
        QList<int> expiredOldest = wrapped + QList<int>{-1 - 44, 300};
        QList<int> heldAfterExpiry;
        for (int id = 45; id < 301; ++id)
            heldAfterExpiry.append(id);
        QTest::newRow("expired oldest still goes first") << expiredOldest << heldAfterExpiry << QList<int>{};
        QTest::newRow("expiry of an unknown id")
            << QList<int>{1, 2, -1 - 9} << QList<int>{1, 2} << QList<int>{9};
        QTest::newRow("expiry then reuse") << QList<int>{7, -1 - 7, 7} << QList<int>{7} << QList<int>{};

        // Ids 1,024 apart land in the same bucket and are still told apart.
        QTest::newRow("same bucket")
            << QList<int>{5, 5 + 1024, 5 + 2048, 5 + 1024} << QList<int>{5, 5 + 2048, 5 + 1024} << QList<int>{};
        QList<int> sameBucketWrap;
        // 260 steps go round 64 ids, from 3 to 64515, so all fit in 16 bits and no more than 64
        // are held at once. The empty lists are no claim that nothing is held; the comparison with
        // the model at the end does the checking.
        for (int i = 0; i < 260; ++i)
            sameBucketWrap.append(3 + 1024 * (i % 64));
        QTest::newRow("same bucket reused while wrapping") << sameBucketWrap << QList<int>{} << QList<int>{};
    }
    void tcpLogKeepsTheNewest256InNotedOrder()
    {
        QFETCH(QList<int>, steps);
        QFETCH(QList<int>, held);
        QFETCH(QList<int>, expired);
        ModbusRequests log;
        // The order the log keeps, worked out step by step: oldest first.
        QList<int> order;
        QHash<int, bool> expiredIds;
        for (const int step : std::as_const(steps)) {
            const int id = step >= 0 ? step : -1 - step;
            if (step >= 0) {
                log.noteFrame(tcpRead(id, 1, 3, id % 65536, 1), u"modbus_tcp");
                // Removing before appending moves a reused id to the newest place and keeps it
                // from being listed twice.
                order.removeOne(id);
                order.append(id);
                expiredIds.insert(id, false);
            } else {
                // The expiry is sent as a write under the same id, not as the read noted before;
                // the model marks the id expired all the same.
                log.expireRequest(buildModbusTcpFrame(1, 6, 0, 1, 1, id), u"modbus_tcp");
                if (!order.contains(id))
                    order.append(id);
                expiredIds.insert(id, true);
            }
            // An id pushed out loses its expired mark too, so afterwards it counts as neither held
            // nor expired.
            while (order.size() > ModbusRequests::kMaximumTcpReads)
                expiredIds.remove(order.takeFirst());
        }
        QCOMPARE(log.tcpCount(), order.size());
        for (const int id : std::as_const(held)) {
            // Checks the hand-written list against the model first, so a mistake in a row isn't
            // taken for a fault of the log.
            QVERIFY2(order.contains(id) && !expiredIds.value(id), qPrintable(QString::number(id)));
            QCOMPARE(log.take(1, 3, id, nullptr), std::optional<Range>(Range{id % 65536, 1}));
            QVERIFY(!log.expiredTcpReply(id));
        }
        for (const int id : std::as_const(expired)) {
            QVERIFY(log.expiredTcpReply(id));
            QVERIFY(!log.take(1, 3, id, nullptr));
        }
        // Every id the model holds is held, every other is not.
        QSet<int> candidates;
        // The fixed span includes ids that no step used and ids that were pushed out; the steps
        // add the ones above 599. The set spares checking an id twice.
        for (int id = 0; id < 600; ++id)
            candidates.insert(id);
        for (const int step : std::as_const(steps))
            candidates.insert(step >= 0 ? step : -1 - step);
        for (const int id : std::as_const(candidates)) {
            const bool inModel = order.contains(id);
            const bool expiredInModel = inModel && expiredIds.value(id);
            QCOMPARE(log.expiredTcpReply(id), expiredInModel);
            QCOMPARE(log.take(1, 3, id, nullptr).has_value(), inModel && !expiredInModel);
        }
    }

    void clearEmptiesTheSharedLog()
    {
        // Both pointers refer to one log, so clearing through one must show through the other, for
        // the serial read and for the TCP reads. answered outlives the clear on purpose: the same
        // read noted afterwards has to count as new.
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
