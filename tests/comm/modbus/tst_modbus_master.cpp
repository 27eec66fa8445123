/*
 * Drives a ModbusMaster over a scripted link and checks what it writes, in which order, and what
 * its callbacks are told. A test builds a Harness, queues requests with enqueue, and plays the
 * device by feeding reply bytes or by letting time run out. Fed bytes pass through the link's
 * parser, which pairs a reply with the book of outstanding requests, and the master then matches
 * the decoded message to its request in flight. Callbacks and the idle signal land in one log, so
 * a single comparison shows their relative order. Feeding takes effect within the call, while
 * time-outs and scripted answers need the event loop to run.
 */
#include "comm/link.h"
#include "comm/modbus/modbus_master.h"
#include "core/text/hex_text.h"
#include "tests/comm/support/modbus_crc.h"
#include "tests/comm/support/script_link.h"
#include "tests/support/test_main.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTest>
#include <QTimer>

// Lets BitAction travel through QVariant, which is how addColumn and QFETCH carry test data.
Q_DECLARE_METATYPE(tmsl::BitAction)

using namespace tmsl;
using namespace tmsl::test;

namespace {

using Priority = ModbusMaster::Priority;

// Builds a holding-register read, function 3, where value carries the register count. Tests of
// other read functions overwrite function afterwards.
ModbusRequest read(int slave, int address, int quantity = 1)
{
    ModbusRequest request;
    request.slave = slave;
    request.function = 3;
    request.address = address;
    request.value = quantity;
    return request;
}

// Builds a function-6 request for one bit. The value 0 is not what reaches the device: the master
// reads the register first and writes back that value with the one bit changed.
ModbusRequest bitWrite(int address, int bit, BitAction action)
{
    ModbusRequest request;
    request.slave = 1;
    request.function = 6;
    request.address = address;
    request.value = 0;
    request.bit = bit;
    request.bitAction = action;
    return request;
}

// The RTU reply to an RTU read request: each register holds its own address.
QByteArray rtuReadReply(const QByteArray &request)
{
    // The casts to quint8 matter where char is signed: a byte of 0x80 or more would otherwise turn
    // negative and spoil the address. For the request 01 03 00 07 00 02 this gives address 7 and
    // quantity 2.
    const int address = (quint8(request.at(2)) << 8) | quint8(request.at(3));
    const int quantity = (quint8(request.at(4)) << 8) | quint8(request.at(5));
    // Slave and function are copied from the request, so the reply matches whatever was asked. For
    // address 7 and quantity 2 the body becomes 01 03 04 00 07 00 08, before the checksum.
    QByteArray body = request.first(2);
    // The byte count is a single byte, so the quantity must stay at or below 127.
    body.append(char(quantity * 2));
    for (int i = 0; i < quantity; ++i) {
        body.append(char((address + i) >> 8));
        body.append(char((address + i) & 0xFF));
    }
    return body + modbusCrc(body);
}

// A TCP reply with the transaction id of the request and the given PDU after the unit id.
QByteArray tcpReply(QByteArrayView transaction, quint8 unit, const QByteArray &pdu)
{
    QByteArray reply = transaction.toByteArray();
    reply.append(QByteArray::fromHex("0000"));
    // The length field counts the unit id and the PDU, hence the one added. A two-byte PDU such as
    // 83 02 gives length 3 and a frame of nine bytes.
    reply.append(char((pdu.size() + 1) >> 8));
    reply.append(char((pdu.size() + 1) & 0xFF));
    reply.append(char(unit));
    return reply + pdu;
}

// A connected link in a Modbus mode with its default master; records every callback and idle.
struct Harness {
    // The mode is set and the link connected before a test gets to enqueue, because a request
    // queued while disconnected is refused. A refused mode aborts the run, since no test could
    // mean anything after it.
    explicit Harness(const QString &mode = QStringLiteral("modbus"))
    {
        link = new ScriptLink;
        if (!link->setParser(mode, {}))
            qFatal("mode refused");
        link->setConnected(true);
        master = link->modbusMaster();
        // The link is the context object, so the connection goes away with either the master or
        // the link. Tests that delete one of them in a callback rely on this.
        QObject::connect(master.data(), &ModbusMaster::queueIdle, link, [this] { log.append(QStringLiteral("idle")); });
    }
    // The QPointer is null if a test has already deleted the link, and deleting null does nothing.
    // The log and results outlive this body, so a callback run while the link is destroyed still
    // has somewhere to write.
    ~Harness() { delete link.data(); }

    // Makes a callback that stores the result and logs its tag. It captures the harness by
    // pointer, so it must not run after the harness is gone.
    ModbusMaster::Callback record(const QString &tag)
    {
        return [this, tag](const ModbusResult &result) {
            results.append(result);
            log.append(QStringLiteral("done:") + tag);
        };
    }

    // Answers every read on the next pass of the event loop.
    void answerReads()
    {
        // The reply is computed now but fed from a zero timer, so enqueue has returned before its
        // callback can run. With the link as context, a pending answer is dropped if the link is
        // deleted first. Only RTU requests can be answered this way, because rtuReadReply reads
        // RTU offsets.
        link->onWrite = [this](const QByteArray &request) {
            const QByteArray reply = rtuReadReply(request);
            QTimer::singleShot(0, link, [this, reply] { link->feed(reply); });
        };
    }

    // Guarded pointers, because some tests delete the master or the link from inside a callback
    // and then check that these have become null.
    QPointer<ScriptLink> link;
    QPointer<ModbusMaster> master;
    // Holds completions only, while log also holds the idle entries. The two lists therefore do
    // not share indexes once the queue has gone idle.
    QList<ModbusResult> results;
    QStringList log;
};

} // namespace

// Qt Test runs the private slots, calling a test once for each row of its matching _data slot. The
// class has no members, and each run builds its own Harness, so no test depends on the state left
// by another.
class TstModbusMaster : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void enqueueSendsAtOnceAndTheReplyCompletesIt()
    {
        Harness h;
        // With nothing in flight the request is written inside enqueue, and the returned bytes are
        // exactly the frame that was written. An empty return means that the request was refused.
        const QByteArray bytes = h.master->enqueue(read(1, 0, 2), 1000, Priority::Poll, h.record("a"));
        QCOMPARE(bytes, QByteArray::fromHex("010300000002C40B"));
        QCOMPARE(h.link->written, QList<QByteArray>{bytes});
        QVERIFY(h.log.isEmpty());
        // Two registers, 0x000A and 0x0014, come back as hr0 = 10 and hr1 = 20. The log is
        // complete right after feed, with no event loop in between, and the callback comes before
        // idle.
        h.link->feed(QByteArray::fromHex("010304000A0014DA3E"));
        QCOMPARE(h.log, (QStringList{"done:a", "idle"}));
        const ModbusResult &result = h.results.constFirst();
        QVERIFY(result.ok);
        QCOMPARE(result.error, QString());
        QCOMPARE(result.reply.value("hr0").toInt(), 10);
        QCOMPARE(result.reply.value("hr1").toInt(), 20);
        QVERIFY(result.source.streamId != 0);
        QVERIFY(result.source.parsesModbus);
        QVERIFY(!result.timedOut);
        QVERIFY(!result.cancelled);
        QCOMPARE(result.master.data(), h.master.data());
    }

    // Every row starts from the register value 0x00F0. Setting bit 3 gives 0x00F8, clearing bit 4
    // gives 0x00E0 and toggling bit 15 gives 0x80F0. Setting bit 4, which is already set, still
    // writes 0x00F0: an unchanged value does not cut the sequence short.
    void singleBitWriteReadsThenWrites_data()
    {
        QTest::addColumn<int>("bit");
        QTest::addColumn<BitAction>("action");
        QTest::addColumn<QByteArray>("readReply");
        QTest::addColumn<QByteArray>("write");
        QTest::newRow("set bit 3 of 00F0") << 3 << BitAction::Set << QByteArray::fromHex("01030200F0B800")
                                           << QByteArray::fromHex("0106000500F89849");
        QTest::newRow("clear bit 4 of 00F0")
            << 4 << BitAction::Reset << withCrc("01030200F0") << withCrc("0106000500E0");
        QTest::newRow("toggle bit 15 of 00F0")
            << 15 << BitAction::Toggle << withCrc("01030200F0") << withCrc("01060005 80F0");
        QTest::newRow("set a bit already set") << 4 << BitAction::Set << withCrc("01030200F0") << withCrc("0106000500F0");
    }
    void singleBitWriteReadsThenWrites()
    {
        QFETCH(int, bit);
        QFETCH(BitAction, action);
        QFETCH(QByteArray, readReply);
        QFETCH(QByteArray, write);
        Harness h;
        const QByteArray bytes = h.master->enqueue(bitWrite(5, bit, action), 1000, Priority::Command, h.record("w"));
        // The caller asked for function 6 but gets back the bytes of the read that goes out first.
        // The blank inside the hex text is skipped by fromHex.
        QCOMPARE(bytes, QByteArray::fromHex("0103000500 01940B"));
        // Stays true while only the read has gone out, and turns false once the write has been
        // sent, even though the write is not yet answered.
        QVERIFY(h.master->hasUnsentWrite());
        h.link->feed(readReply);
        QCOMPARE(h.link->written, (QList<QByteArray>{bytes, write}));
        // The read's reply is internal to the bit write. The callback waits for the echo of the
        // write, so the caller sees one completion for the two exchanges.
        QVERIFY(h.results.isEmpty());
        QVERIFY(!h.master->hasUnsentWrite());
        // A device echoes a function-6 request as its reply.
        h.link->feed(write);
        QCOMPARE(h.log, (QStringList{"done:w", "idle"}));
        const ModbusResult &result = h.results.constFirst();
        QVERIFY(result.ok);
        QCOMPARE(result.reply.value("fc").toInt(), 6);
        QCOMPARE(result.reply.value("address").toInt(), 5);
    }

    void bitWriteWhoseReadTimesOutWritesNothing()
    {
        Harness h;
        const QByteArray bytes = h.master->enqueue(bitWrite(5, 3, BitAction::Set), 20, Priority::Command, h.record("w"));
        QVERIFY(!bytes.isEmpty());
        // The read was entered in the link's book when it was sent: slave 1, function 3 finds it
        // there.
        QVERIFY(h.link->requestsFor(QString())->take(1, 3, -1, nullptr));
        QTRY_COMPARE(h.results.size(), 1);
        const ModbusResult &result = h.results.constFirst();
        QVERIFY(!result.ok);
        QVERIFY(result.timedOut);
        QVERIFY(!result.cancelled);
        QCOMPARE(result.error, QStringLiteral("无响应（20 ms 超时）"));
        // A time-out has no reply to pass on, so both the message and the source keep their
        // default values.
        QCOMPARE(result.reply, Message());
        QCOMPARE(result.source, DataSource());
        // One frame only. Without a value from the device the other fifteen bits are unknown, so
        // no write may follow.
        QCOMPARE(h.link->written.size(), 1);
        // The timed-out read is expired in the book, so a late reply is not decoded against it.
        QVERIFY(!h.link->requestsFor(QString())->take(1, 3, -1, nullptr));
    }

    void bitWriteWithoutAUsableRegisterValueFails_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::newRow("missing") << QVariant();
        QTest::newRow("negative") << QVariant(-1);
        // 65536 is the first value past 0xFFFF, the largest a 16-bit register can hold.
        QTest::newRow("above 16 bits") << QVariant(65536);
        QTest::newRow("not a number") << QVariant(QStringLiteral("x"));
    }
    void bitWriteWithoutAUsableRegisterValueFails()
    {
        QFETCH(QVariant, value);
        Harness h;
        QVERIFY(!h.master->enqueue(bitWrite(5, 3, BitAction::Set), 1000, Priority::Command, h.record("w")).isEmpty());
        Message reply;
        reply.insert(QStringLiteral("slave"), 1);
        reply.insert(QStringLiteral("fc"), 3);
        reply.insert(QStringLiteral("start"), 5);
        // An invalid QVariant stands for the missing case, where the key is left out of the
        // message altogether.
        if (value.isValid())
            reply.insert(QStringLiteral("hr5"), value);
        // The message is emitted directly because two bytes on the wire could not decode to -1,
        // 65536 or a text. Slave, function and start match the read, so it is accepted as the
        // reply and only the value of hr5 can make it fail.
        Q_EMIT h.link->messageReceived(reply, h.link->dataSource());
        QCOMPARE(h.log, (QStringList{"done:w", "idle"}));
        QCOMPARE(h.results.constFirst().error, QStringLiteral("读取保持寄存器 5 失败"));
        // The failure is reported at once, under its own text, and is not left to run into the
        // 1000 ms time-out.
        QVERIFY(!h.results.constFirst().timedOut);
        QCOMPARE(h.link->written.size(), 1);
    }

    void bitWriteStopsAtAnExceptionReply()
    {
        Harness h;
        QVERIFY(!h.master->enqueue(bitWrite(5, 3, BitAction::Set), 1000, Priority::Command, h.record("w")).isEmpty());
        // 0x83 is function 3 with the top bit set, which marks an exception, and 02 is its code.
        // The exception ends the whole bit write during its read, so the write is not sent.
        h.link->feed(withCrc("018302"));
        QCOMPARE(h.results.size(), 1);
        QCOMPARE(h.results.constFirst().error, QStringLiteral("设备返回异常 02 非法数据地址"));
        QCOMPARE(h.link->written.size(), 1);
    }

    // An exception reply has to match on the slave or unit id, and over TCP on the transaction id
    // as well.
    void exceptionReplyMatching_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("slave");
        QTest::addColumn<bool>("ownTransaction");
        QTest::addColumn<bool>("matches");
        QTest::newRow("rtu") << "modbus" << 1 << true << true;
        QTest::newRow("rtu, other slave") << "modbus" << 2 << true << false;
        QTest::newRow("tcp, own transaction") << "modbus_tcp" << 1 << true << true;
        QTest::newRow("tcp, foreign transaction") << "modbus_tcp" << 1 << false << false;
        QTest::newRow("tcp, other unit") << "modbus_tcp" << 2 << true << false;
    }
    void exceptionReplyMatching()
    {
        QFETCH(QString, mode);
        QFETCH(int, slave);
        QFETCH(bool, ownTransaction);
        QFETCH(bool, matches);
        Harness h(mode);
        // The time-out is short because the rows that do not match have to wait it out.
        const QByteArray request = h.master->enqueue(read(1, 7), 40, Priority::Command, h.record("r"));
        QVERIFY(!request.isEmpty());
        // The book no longer knows the request, so the reply carries neither "start" nor "address".
        h.link->requestsFor(QString())->clear();
        QByteArray pdu = QByteArray::fromHex("8302");
        QByteArray reply;
        if (mode == u"modbus") {
            reply = char(slave) + pdu;
            reply += modbusCrc(reply);
        } else {
            QByteArray transaction = request.first(2);
            if (!ownTransaction)
                transaction[1] = char(transaction.at(1) + 1);
            reply = tcpReply(transaction, quint8(slave), pdu);
        }
        h.link->feed(reply);
        if (matches) {
            QCOMPARE(h.results.size(), 1);
            QVERIFY(!h.results.constFirst().ok);
            QVERIFY(!h.results.constFirst().timedOut);
            QCOMPARE(h.results.constFirst().error, QStringLiteral("设备返回异常 02 非法数据地址"));
            QCOMPARE(h.results.constFirst().reply.value("error").toInt(), 2);
        } else {
            // Nothing happens on feed, and the later time-out proves that the request stayed in
            // flight instead of being completed by the foreign reply.
            QVERIFY(h.results.isEmpty());
            QTRY_COMPARE(h.results.size(), 1);
            QVERIFY(h.results.constFirst().timedOut);
        }
    }

    // Several replies in one read: each is paired by the transaction of its own bytes, whichever
    // comes first and however the read is cut.
    void tcpRepliesOfOneReadArePairedByTheirOwnBytes_data()
    {
        QTest::addColumn<bool>("ownFirst");
        QTest::addColumn<int>("cut");
        QTest::newRow("foreign, then own, one chunk") << false << 0;
        QTest::newRow("own, then foreign, one chunk") << true << 0;
        // Each reply is nine bytes long, so a cut at 12 leaves the second one split after its
        // third byte, before the parser can know its length.
        QTest::newRow("foreign, then own, cut inside the own") << false << 12;
        QTest::newRow("foreign, then own, a byte at a time") << false << 1;
    }
    void tcpRepliesOfOneReadArePairedByTheirOwnBytes()
    {
        QFETCH(bool, ownFirst);
        QFETCH(int, cut);
        Harness h(QStringLiteral("modbus_tcp"));
        const QByteArray request = h.master->enqueue(read(1, 7), 40, Priority::Command, h.record("r"));
        QVERIFY(!request.isEmpty());
        h.link->requestsFor(QString())->clear();
        QByteArray foreign = request.first(2);
        foreign[1] = char(foreign.at(1) + 1);
        const QByteArray own = tcpReply(request.first(2), 1, QByteArray::fromHex("8302"));
        // The two replies carry different codes, 02 and 04, so the error shows which one the
        // master took. With equal codes a wrong pairing would go unnoticed.
        const QByteArray other = tcpReply(foreign, 1, QByteArray::fromHex("8304"));
        const QByteArray stream = ownFirst ? own + other : other + own;
        if (cut == 0) {
            h.link->feed(stream);
        } else {
            // A cut of 1 makes eighteen calls, one for each byte of the two frames. The parser has
            // to keep a partial frame between calls.
            for (qsizetype at = 0; at < stream.size(); at += cut)
                h.link->feed(stream.mid(at, cut));
        }
        QCOMPARE(h.log, (QStringList{"done:r", "idle"}));
        QCOMPARE(h.results.constFirst().error, QStringLiteral("设备返回异常 02 非法数据地址"));
        QCOMPARE(h.results.constFirst().reply.value("error").toInt(), 2);
    }

    // A normal read reply holds no address on the wire; its start comes from the book. With the
    // book cleared, a reply whose slave, function and length all fit is still not accepted, unlike
    // an exception reply, which completes its request without a start.
    void readReplyWithoutStartIsIgnored()
    {
        Harness h;
        QVERIFY(!h.master->enqueue(read(1, 0, 2), 30, Priority::Poll, h.record("r")).isEmpty());
        h.link->requestsFor(QString())->clear();
        h.link->feed(QByteArray::fromHex("010304000A0014DA3E"));
        QVERIFY(h.results.isEmpty());
        QTRY_COMPARE(h.results.size(), 1);
        QVERIFY(h.results.constFirst().timedOut);
        QCOMPARE(h.results.constFirst().error, QStringLiteral("无响应（30 ms 超时）"));
    }

    void repliesThatMatchNothingAreIgnored_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::newRow("other slave") << withCrc("020302002A");
        QTest::newRow("other function") << withCrc("010402002A");
        QTest::newRow("write echo of another address") << withCrc("010600090001");
    }
    void repliesThatMatchNothingAreIgnored()
    {
        QFETCH(QByteArray, reply);
        Harness h;
        // The time-out of a minute keeps it from ending the request, so only a reply can do so.
        QVERIFY(!h.master->enqueue(read(1, 0, 1), 60000, Priority::Poll, h.record("r")).isEmpty());
        h.link->feed(reply);
        QVERIFY(h.results.isEmpty());
        // The request is still waiting for its own reply.
        h.link->feed(withCrc("01030200AA"));
        QCOMPARE(h.log, (QStringList{"done:r", "idle"}));
        QCOMPARE(h.results.constFirst().reply.value("hr0").toInt(), 0xAA);
    }

    // Two endpoints of one link have separate masters and separate streams. The same bytes are fed
    // to both streams, so nothing but the stream they arrive on can tell them apart.
    void replyFromAnotherEndpointIsIgnored()
    {
        Harness h;
        h.link->acceptsEndpoints = true;
        h.link->endpoints = {QStringLiteral("p"), QStringLiteral("q")};
        // The test owns both parsers; registerStream is handed plain pointers together with the
        // endpoint each one serves.
        std::unique_ptr<Parser> p = h.link->createStreamParser(QStringLiteral("p"));
        std::unique_ptr<Parser> q = h.link->createStreamParser(QStringLiteral("q"));
        h.link->registerStream(p.get(), QStringLiteral("p"));
        h.link->registerStream(q.get(), QStringLiteral("q"));
        ModbusMaster *master = h.link->modbusMaster(QStringLiteral("p"));
        const QByteArray request = master->enqueue(read(1, 0, 1), 60000, Priority::Poll, h.record("p"));
        QCOMPARE(h.link->writtenTo, QStringList{"p"});
        h.link->feed(q.get(), withCrc("01030200AA"));
        QVERIFY(h.results.isEmpty());
        h.link->feed(p.get(), withCrc("01030200AA"));
        QCOMPARE(h.results.size(), 1);
        QCOMPARE(h.results.constFirst().source.endpoint, QStringLiteral("p"));
        QCOMPARE(h.results.constFirst().reply.value("start").toInt(), 0);
    }

    // ---- Queue ----

    void commandsOvertakeWaitingPolls()
    {
        Harness h;
        h.answerReads();
        for (const auto &[tag, address, priority] :
             {std::tuple{"p1", 1, Priority::Poll}, {"p2", 2, Priority::Poll}, {"p3", 3, Priority::Poll},
              {"c1", 10, Priority::Command}, {"c2", 11, Priority::Command}}) {
            QVERIFY(!h.master->enqueue(read(1, address), 1000, priority, h.record(tag)).isEmpty());
        }
        // True although all five requests are reads, so the answer does not depend on a write
        // function code.
        QVERIFY(h.master->hasUnsentWrite());
        // Five completions and a single idle make six entries. Idle comes only when nothing is
        // waiting, not between requests.
        QTRY_COMPARE(h.log.size(), 6);
        QCOMPARE(h.log, (QStringList{"done:p1", "done:c1", "done:c2", "done:p2", "done:p3", "idle"}));
        QVERIFY(!h.master->hasUnsentWrite());
        for (const ModbusResult &result : std::as_const(h.results))
            QVERIFY(result.ok);
    }

    // Two reads of the same register are both sent, and each callback gets its own completion.
    // Merging them would leave only one frame in written.
    void equalRequestsAreNeverMerged()
    {
        Harness h;
        h.answerReads();
        QVERIFY(!h.master->enqueue(read(1, 4), 1000, Priority::Poll, h.record("a")).isEmpty());
        QVERIFY(!h.master->enqueue(read(1, 4), 1000, Priority::Poll, h.record("b")).isEmpty());
        QTRY_COMPARE(h.log, (QStringList{"done:a", "done:b", "idle"}));
        QCOMPARE(h.link->written.size(), 2);
    }

    // Request 0 is in flight and does not count as waiting, so 1 to 256 fill the queue exactly. A
    // further poll is refused, while a command takes the place of the newest poll, number 256.
    void fullQueueEvictsTheNewestPoll()
    {
        Harness h;
        QVERIFY(!h.master->enqueue(read(1, 0), 60000, Priority::Poll, h.record("0")).isEmpty());
        for (int i = 1; i <= ModbusMaster::kMaximumWaiting; ++i)
            QVERIFY(!h.master->enqueue(read(1, i), 60000, Priority::Poll, h.record(QString::number(i))).isEmpty());
        QCOMPARE(h.master->waitingCount(), 256);
        QVERIFY(h.master->enqueue(read(1, 999), 60000, Priority::Poll, h.record("refused")).isEmpty());
        QVERIFY(!h.master->enqueue(read(1, 1000), 60000, Priority::Command, h.record("c")).isEmpty());
        QCOMPARE(h.master->waitingCount(), 256);
        h.master->cancelAll();
        QStringList expected{"done:0", "done:c"};
        // The loop stops at 255: the evicted poll 256 gets no callback, neither when it is pushed
        // out nor on cancelAll. A caller cannot count on one callback for every accepted poll.
        for (int i = 1; i < ModbusMaster::kMaximumWaiting; ++i)
            expected.append(QStringLiteral("done:%1").arg(i));
        QCOMPARE(h.log, expected);
    }

    // A command makes room only by pushing out a poll. With 256 commands waiting there is none, so
    // commands and polls alike are refused and the count stays put.
    void fullQueueOfCommandsRefusesEverything()
    {
        Harness h;
        QVERIFY(!h.master->enqueue(read(1, 0), 60000, Priority::Command, h.record("0")).isEmpty());
        // An empty callback is accepted, for callers that do not need the outcome.
        for (int i = 1; i <= ModbusMaster::kMaximumWaiting; ++i)
            QVERIFY(!h.master->enqueue(read(1, i), 60000, Priority::Command, {}).isEmpty());
        QVERIFY(h.master->enqueue(read(1, 999), 60000, Priority::Command, h.record("c")).isEmpty());
        QVERIFY(h.master->enqueue(read(1, 999), 60000, Priority::Poll, h.record("p")).isEmpty());
        QCOMPARE(h.master->waitingCount(), 256);
    }

    // A refusal is told only by the empty return value. Here it has three causes: a disconnected
    // link, a failed write, and a last argument of "zz" on a link that is connected again.
    void refusedRequestsNeverCallBack()
    {
        Harness h;
        h.link->setConnected(false);
        QVERIFY(h.master->enqueue(read(1, 0), 1000, Priority::Command, h.record("offline")).isEmpty());
        h.link->setConnected(true);
        // Makes the next write report failure. The request is sent within enqueue, so the failure
        // can still be told by the return value.
        h.link->writeResults = {-1};
        QVERIFY(h.master->enqueue(read(1, 0), 1000, Priority::Command, h.record("failed")).isEmpty());
        QVERIFY(h.master->enqueue(read(1, 0), 1000, Priority::Command, h.record("unknown"), QStringLiteral("zz")).isEmpty());
        // Runs the event loop for a moment, so that a callback posted for later would show up in
        // the log too.
        QTest::qWait(20);
        QVERIFY(h.log.isEmpty());
    }

    void failedSendOfAQueuedRequestMovesOn()
    {
        Harness h;
        QVERIFY(!h.master->enqueue(read(1, 0), 60000, Priority::Poll, h.record("a")).isEmpty());
        QVERIFY(!h.master->enqueue(read(1, 1), 60000, Priority::Poll, h.record("b")).isEmpty());
        QVERIFY(!h.master->enqueue(read(1, 2), 60000, Priority::Poll, h.record("c")).isEmpty());
        // Set after the first request has gone out, so the failure hits the second. Its enqueue
        // had already returned bytes, so the failure can only be told through the callback.
        h.link->writeResults = {-1};
        h.link->feed(withCrc("01030200AA"));
        QCOMPARE(h.log, (QStringList{"done:a", "done:b"}));
        QCOMPARE(h.results.at(1).error, QStringLiteral("发送失败"));
        QVERIFY(!h.results.at(1).timedOut);
        // The scripted link lists the failed write as well, which makes three. The third request
        // is now in flight, which is why the log has no idle.
        QCOMPARE(h.link->written.size(), 3);
    }

    // Guards against a timer left over from the first request. In the first row a kept deadline of
    // 5000 ms would be far too late. In the second it would fire 40 ms into a wait of 250, and in
    // the third 120 ms into a wait of 200.
    void eachRequestWaitsOutItsOwnTimeOut_data()
    {
        QTest::addColumn<int>("firstTimeout");
        QTest::addColumn<int>("pause");
        QTest::addColumn<int>("secondTimeout");
        // The first request is answered at once; the second never is.
        QTest::newRow("after a longer one") << 5000 << 20 << 150;
        QTest::newRow("after a shorter one") << 100 << 60 << 250;
        QTest::newRow("after an equal one") << 200 << 80 << 200;
    }
    void eachRequestWaitsOutItsOwnTimeOut()
    {
        QFETCH(int, firstTimeout);
        QFETCH(int, pause);
        QFETCH(int, secondTimeout);
        Harness h;
        QVERIFY(!h.master->enqueue(read(1, 0), firstTimeout, Priority::Poll, h.record("first")).isEmpty());
        h.link->feed(rtuReadReply(h.link->written.constLast()));
        QCOMPARE(h.log, (QStringList{"done:first", "idle"}));
        QTest::qWait(pause);

        QElapsedTimer clock;
        // Started before enqueue, so the measured time covers the whole wait and must not be
        // shorter than the time-out.
        clock.start();
        QVERIFY(!h.master->enqueue(read(1, 1), secondTimeout, Priority::Poll, h.record("second")).isEmpty());
        // Far below the first request's time-out, far above the second's.
        QTRY_COMPARE_WITH_TIMEOUT(h.results.size(), 2, 3000);
        QVERIFY2(clock.elapsed() >= secondTimeout, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(h.results.constLast().timedOut);
        QCOMPARE(h.results.constLast().error, QStringLiteral("无响应（%1 ms 超时）").arg(secondTimeout));
    }

    // Zero and negative time-outs are raised to 1 ms. The error text shows the raised value, not
    // the one passed in, and the request is sent instead of refused.
    void timeoutBelowOneMillisecondIsOne_data()
    {
        QTest::addColumn<int>("timeout");
        QTest::newRow("0") << 0;
        QTest::newRow("-5") << -5;
    }
    void timeoutBelowOneMillisecondIsOne()
    {
        QFETCH(int, timeout);
        Harness h;
        QVERIFY(!h.master->enqueue(read(1, 0), timeout, Priority::Poll, h.record("r")).isEmpty());
        QTRY_COMPARE(h.results.size(), 1);
        QCOMPARE(h.results.constFirst().error, QStringLiteral("无响应（1 ms 超时）"));
    }

    // The code is printed as two upper-case hex digits, so 10 reads 0A. A known code is followed
    // by its meaning; 12 and 255 have none and end after the digits, without a trailing space. A
    // reply without an error gives an empty text.
    void modbusExceptionText_data()
    {
        QTest::addColumn<QVariant>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("2") << QVariant(2) << "异常 02 非法数据地址";
        QTest::newRow("1") << QVariant(1) << "异常 01 非法功能码";
        QTest::newRow("6") << QVariant(6) << "异常 06 从站忙";
        QTest::newRow("10") << QVariant(10) << "异常 0A 网关路径不可用";
        QTest::newRow("11") << QVariant(11) << "异常 0B 网关目标设备无响应";
        QTest::newRow("12") << QVariant(12) << "异常 0C";
        QTest::newRow("255") << QVariant(255) << "异常 FF";
        QTest::newRow("no error") << QVariant() << "";
    }
    void modbusExceptionText()
    {
        QFETCH(QVariant, code);
        QFETCH(QString, text);
        Message reply;
        reply.insert(QStringLiteral("slave"), 1);
        if (code.isValid())
            reply.insert(QStringLiteral("error"), code);
        QCOMPARE(modbusException(reply), text);
    }

    // An "error" is found wherever it stands, among keys of its length and in replies of many keys,
    // and nothing else is taken for one: the text is there exactly when Message::contains says so.
    void modbusExceptionIsFoundByItsKeyAlone_data()
    {
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("none") << QStringList{};
        QTest::newRow("a read's keys") << QStringList{"slave", "fc", "hr100", "start"};
        QTest::newRow("error first") << QStringList{"error", "slave", "fc"};
        QTest::newRow("error after keys of its length") << QStringList{"slave", "start", "hr100", "error"};
        // None of these may count as an error: they differ in case, have a letter more or fewer,
        // or share only the first letter.
        QTest::newRow("keys like it") << QStringList{"Error", "errors", "erro", "eRror", "e", "erroR"};
        QTest::newRow("eight keys, error last")
            << QStringList{"slave", "fc", "start", "count", "hr1", "hr2", "hr3", "error"};
        QTest::newRow("nine keys, error last")
            << QStringList{"slave", "fc", "start", "count", "hr1", "hr2", "hr3", "hr4", "error"};
        QTest::newRow("twenty keys without error") << [] {
            QStringList keys;
            // The number is padded to two digits, giving e00rr to e19rr. These have the same
            // length, first letter and last two letters as the real key, so a comparison that
            // looks at only part of the key would be caught.
            for (int i = 0; i < 20; ++i)
                keys.append(QStringLiteral("e%1rr").arg(i, 2, 10, QLatin1Char('0')));
            return keys;
        }();
        QTest::newRow("twenty keys, error among them") << [] {
            QStringList keys;
            // The real key stands at index 13 among its look-alikes, away from both ends.
            for (int i = 0; i < 20; ++i)
                keys.append(i == 13 ? QStringLiteral("error") : QStringLiteral("e%1rr").arg(i, 2, 10, QLatin1Char('0')));
            return keys;
        }();
    }
    void modbusExceptionIsFoundByItsKeyAlone()
    {
        QFETCH(QStringList, keys);
        Message reply;
        // Every key gets the value 2, itself a valid exception code. If a wrong key were taken for
        // the error, a text would appear and the checks below would fail.
        for (const QString &key : std::as_const(keys))
            reply.insert(key, 2);
        const QString text = modbusException(reply);
        QCOMPARE(!text.isEmpty(), reply.contains(QStringLiteral("error")));
        // Compared with the plain list of inserted keys too, so the check does not rest on
        // Message::contains alone.
        QCOMPARE(!text.isEmpty(), keys.contains(QStringLiteral("error")));
        if (!text.isEmpty())
            QCOMPARE(text, QStringLiteral("异常 02 非法数据地址"));
    }

    // ---- Cancellation ----

    void disconnectionCancelsEveryRequestInOrder()
    {
        Harness h;
        QVERIFY(!h.master->enqueue(read(1, 0), 10000, Priority::Poll, h.record("in flight")).isEmpty());
        QVERIFY(!h.master->enqueue(read(1, 1), 20000, Priority::Poll, h.record("poll")).isEmpty());
        QVERIFY(!h.master->enqueue(read(1, 2), 30000, Priority::Command, h.record("command")).isEmpty());
        h.link->setConnected(false);
        QCOMPARE(h.log, (QStringList{"done:in flight", "done:command", "done:poll"}));
        // A cancelled request is also flagged as timed out, with the text for its own time-out,
        // although that time has not passed. Code that needs to tell the two apart has to look at
        // cancelled.
        const QStringList texts{"无响应（10000 ms 超时）", "无响应（30000 ms 超时）", "无响应（20000 ms 超时）"};
        for (int i = 0; i < 3; ++i) {
            QVERIFY(h.results.at(i).timedOut);
            QVERIFY(h.results.at(i).cancelled);
            QVERIFY(!h.results.at(i).ok);
            QCOMPARE(h.results.at(i).error, texts.at(i));
        }
        QCOMPARE(h.master->waitingCount(), 0);
    }

    void cancelAllLeavesTheBookAlone()
    {
        Harness h;
        QVERIFY(!h.master->enqueue(read(1, 0, 2), 10000, Priority::Poll, h.record("r")).isEmpty());
        h.master->cancelAll();
        QCOMPARE(h.log, QStringList{"done:r"});
        // Cancelling ends the wait in the master only. The book still holds address 0 and quantity
        // 2, so a reply that arrives late can still be decoded.
        QCOMPARE(h.link->requestsFor(QString())->take(1, 3, -1, nullptr), (ModbusRequests::Range{0, 2}));
        // The master is idle again: the next request goes out at once.
        QVERIFY(!h.master->enqueue(read(1, 5), 10000, Priority::Poll, {}).isEmpty());
        QCOMPARE(h.link->written.size(), 2);
    }

    // Dropping the stream of one endpoint cancels the requests of that endpoint's master alone.
    // The default master has a request in flight at the same time, and its callback does not run.
    void endOfTheEndpointStreamCancelsItsMaster()
    {
        Harness h;
        h.link->acceptsEndpoints = true;
        h.link->endpoints = {QStringLiteral("p")};
        std::unique_ptr<Parser> p = h.link->createStreamParser(QStringLiteral("p"));
        h.link->registerStream(p.get(), QStringLiteral("p"));
        ModbusMaster *master = h.link->modbusMaster(QStringLiteral("p"));
        QVERIFY(!master->enqueue(read(1, 0), 10000, Priority::Poll, h.record("p")).isEmpty());
        QVERIFY(!h.master->enqueue(read(1, 0), 10000, Priority::Poll, h.record("default")).isEmpty());
        h.link->dropStream(p.get());
        QCOMPARE(h.log, QStringList{"done:p"});
        QVERIFY(h.results.constFirst().cancelled);
    }

    // ---- Re-entrancy ----

    void callbackThatDeletesTheMaster()
    {
        Harness h;
        QVERIFY(!h.master->enqueue(read(1, 0), 10000, Priority::Poll,
                                   [&](const ModbusResult &result) {
                                       h.log.append(QStringLiteral("done:a"));
                                       delete result.master.data();
                                   })
                     .isEmpty());
        QVERIFY(!h.master->enqueue(read(1, 1), 10000, Priority::Poll, h.record("b")).isEmpty());
        h.link->feed(withCrc("01030200AA"));
        QVERIFY(h.master.isNull());
        QCOMPARE(h.log, QStringList{"done:a"});
        QCOMPARE(h.link->written.size(), 1);
        // The link does not hold on to the deleted master; asking again gives a non-null one.
        QVERIFY(h.link->modbusMaster());
    }

    // The same deletion, but from within the cancelling of several requests. The walk over the
    // waiting requests has to stop there, so b gets no callback.
    void cancellationCallbackThatDeletesTheMaster()
    {
        Harness h;
        QVERIFY(!h.master->enqueue(read(1, 0), 10000, Priority::Poll,
                                   [&](const ModbusResult &result) {
                                       h.log.append(QStringLiteral("done:a"));
                                       delete result.master.data();
                                   })
                     .isEmpty());
        QVERIFY(!h.master->enqueue(read(1, 1), 10000, Priority::Poll, h.record("b")).isEmpty());
        h.link->setConnected(false);
        QCOMPARE(h.log, QStringList{"done:a"});
    }

    // Deletes the link while its own feed is still on the call stack, and the master goes with it.
    // The waiting request is dropped without a callback, and the harness destructor later finds a
    // null pointer.
    void callbackThatDeletesTheLink()
    {
        Harness h;
        QVERIFY(!h.master->enqueue(read(1, 0), 10000, Priority::Poll,
                                   [&](const ModbusResult &) { delete h.link.data(); })
                     .isEmpty());
        QVERIFY(!h.master->enqueue(read(1, 1), 10000, Priority::Poll, h.record("b")).isEmpty());
        h.link->feed(withCrc("01030200AA"));
        QVERIFY(h.link.isNull());
        QVERIFY(h.master.isNull());
        QVERIFY(h.log.isEmpty());
    }

    // By the time a callback runs, its request no longer occupies the line, so a request queued
    // inside it is sent before feed returns. Idle is held back until that one is done too, instead
    // of being signalled after the first.
    void callbackThatEnqueues()
    {
        Harness h;
        QVERIFY(!h.master->enqueue(read(1, 0), 10000, Priority::Poll,
                                   [&](const ModbusResult &) {
                                       h.log.append(QStringLiteral("done:a"));
                                       h.master->enqueue(read(1, 1), 10000, Priority::Command, h.record("b"));
                                   })
                     .isEmpty());
        h.link->feed(withCrc("01030200AA"));
        QCOMPARE(h.link->written.size(), 2);
        QCOMPARE(h.link->written.at(1), withCrc("010300010001"));
        h.link->feed(withCrc("01030200BB"));
        QCOMPARE(h.log, (QStringList{"done:a", "done:b", "idle"}));
    }

    void replyDuringTheWriteKeepsTheQueueMoving()
    {
        Harness h;
        QVERIFY(!h.master->enqueue(read(1, 0), 10000, Priority::Poll, h.record("a")).isEmpty());
        QVERIFY(!h.master->enqueue(read(1, 1), 10000, Priority::Poll, h.record("b")).isEmpty());
        QVERIFY(!h.master->enqueue(read(1, 2), 10000, Priority::Poll, h.record("c")).isEmpty());
        // A transport that hands the reply back while the request is still being written.
        h.link->onWrite = [&](const QByteArray &request) {
            // The reply arrives before the write has returned, so the frame is entered in the book
            // by hand first. Without an entry the reply would have no start and would be ignored.
            h.link->requestsFor(QString())->noteFrame(request, u"modbus");
            h.link->feed(rtuReadReply(request));
        };
        // One call sets off the whole chain: the first reply sends the second request, whose reply
        // arrives within the write and sends the third. No event loop is run, so the master must
        // be ready for a reply before the write returns.
        h.link->feed(withCrc("01030200AA"));
        QCOMPARE(h.log, (QStringList{"done:a", "done:b", "done:c", "idle"}));
    }

    void listenersAfterTheMasterHearTheWholeReply_data()
    {
        QTest::addColumn<int>("quantity");
        QTest::addColumn<bool>("nestedReply");
        QTest::newRow("few fields") << 2 << false;
        QTest::newRow("many fields") << 10 << false;
        QTest::newRow("next reply delivered inside the callback") << 10 << true;
    }

    void listenersAfterTheMasterHearTheWholeReply()
    {
        QFETCH(int, quantity);
        QFETCH(bool, nestedReply);
        Harness h;
        // Connected after the master: they hear each record after its request's callback ran.
        QList<Message> heard;
        QList<Message> units;
        // Qt calls directly connected slots in the order they were connected. These run after the
        // master's, so they would notice if the master had emptied or changed the message they
        // share.
        QObject::connect(h.link, &Link::messageReceived, h.link,
                         [&](const Message &message) { heard.append(message); });
        QObject::connect(h.link, &Link::unitReceived, h.link,
                         [&](const QByteArray &, const Message &message) { units.append(message); });
        QList<Message> inCallback;
        const auto done = [&](const ModbusResult &result) {
            // The copy is taken before the nested reply is fed, so it can later show whether the
            // nesting disturbed the outer message.
            inCallback.append(result.reply);
            if (!nestedReply)
                return;
            h.master->enqueue(read(1, 0), 10000, Priority::Poll, h.record("b"));
            // Feeds a second reply while the first is still being delivered, so the link and its
            // parser are entered again from within their own signal.
            h.link->feed(withCrc("01030200BB"));
        };
        QVERIFY(!h.master->enqueue(read(1, 100, quantity), 10000, Priority::Poll, done).isEmpty());
        h.link->feed(rtuReadReply(h.link->written.constFirst()));

        QCOMPARE(inCallback.size(), 1);
        const Message &reply = inCallback.constFirst();
        // slave, fc, reg0.., start, hr100..
        QCOMPARE(reply.size(), 3 + 2 * quantity);
        QCOMPARE(reply.value("hr100").toInt(), 100);
        QCOMPARE(reply.value(QStringLiteral("hr%1").arg(99 + quantity)).toInt(), 99 + quantity);
        QCOMPARE(heard.size(), nestedReply ? 2 : 1);
        QCOMPARE(units.size(), heard.size());
        // The nested reply is delivered completely before the outer one reaches these listeners.
        // The outer message is therefore last in both lists and the nested one first.
        QCOMPARE(heard.constLast(), reply);
        QCOMPARE(units.constLast(), reply);
        if (nestedReply) {
            // Only the nested request uses record; the outer one has its own callback, so a single
            // result is expected here.
            QCOMPARE(h.results.size(), 1);
            QCOMPARE(h.results.constFirst().reply.value("hr0").toInt(), 0xBB);
            QCOMPARE(heard.constFirst(), h.results.constFirst().reply);
            QCOMPARE(units.constFirst(), h.results.constFirst().reply);
        }
    }

    // Runs the read functions with few and many values, so that the start is found however many
    // fields stand before it. Each case is run with and without the reply being passed on.
    void readRepliesPairByTheirStart_data()
    {
        QTest::addColumn<int>("function");
        QTest::addColumn<int>("quantity");
        QTest::addColumn<bool>("okOnly");
        // Bits come in whole bytes: eight values or more before the start.
        for (const bool okOnly : {false, true}) {
            const char *how = okOnly ? ", ok alone" : "";
            QTest::addRow("one register%s", how) << 3 << 1 << okOnly;
            QTest::addRow("five input registers%s", how) << 4 << 5 << okOnly;
            QTest::addRow("one coil%s", how) << 1 << 1 << okOnly;
            QTest::addRow("eight coils%s", how) << 1 << 8 << okOnly;
            QTest::addRow("nine discrete inputs%s", how) << 2 << 9 << okOnly;
        }
    }
    void readRepliesPairByTheirStart()
    {
        QFETCH(int, function);
        QFETCH(int, quantity);
        QFETCH(bool, okOnly);
        Harness h;
        ModbusRequest request = read(1, 40, quantity);
        request.function = function;
        const ModbusMaster::Success success = okOnly ? ModbusMaster::Success::OkOnly : ModbusMaster::Success::WithReply;
        QVERIFY(!h.master->enqueue(request, 10000, Priority::Poll, h.record("r"), QString(), success).isEmpty());
        const bool bits = function <= 2;
        // Bits are packed eight to a byte and rounded up, so nine inputs take (9 + 7) / 8 = 2
        // bytes. Registers take two bytes each, so five take 10.
        const int bytes = bits ? (quantity + 7) / 8 : 2 * quantity;
        QByteArray body = QByteArray::fromHex("01");
        body.append(char(function));
        body.append(char(bytes));
        // Gives the bytes 0x11, 0x22, 0x33 and so on, up to 0xAA for ten bytes, all different so
        // that a shifted value would show.
        for (int i = 0; i < bytes; ++i)
            body.append(char(0x11 * (i + 1)));
        h.link->feed(body + modbusCrc(body));
        QCOMPARE(h.log, (QStringList{"done:r", "idle"}));
        const ModbusResult &result = h.results.constFirst();
        QVERIFY(result.ok);
        QCOMPARE(result.reply.isEmpty(), okOnly);
        if (!okOnly) {
            QCOMPARE(result.reply.value("start").toInt(), 40);
            // The prefix of the value keys follows the function: co for 1, di for 2, hr for 3 and
            // ir for 4.
            const char *area = bits ? (function == 1 ? "co" : "di") : (function == 3 ? "hr" : "ir");
            const QString first = QLatin1String(area) + QStringLiteral("40");
            // The first bit is the lowest bit of 0x11, which is 1. The first register joins the
            // first two bytes, high byte first, into 0x1122.
            QCOMPARE(result.reply.value(first).toInt(), bits ? 1 : 0x1122);
        }
    }

    // With OkOnly a success reports ok but leaves the reply and its source empty. Only the
    // callback's result is cut down; listeners on the link still get the decoded message.
    void successAskedForItsOkAloneCarriesNoReply_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("rtu") << "modbus";
        QTest::newRow("tcp") << "modbus_tcp";
    }
    void successAskedForItsOkAloneCarriesNoReply()
    {
        QFETCH(QString, mode);
        Harness h(mode);
        // Connected after the master: the reply reaches them whole.
        QList<Message> heard;
        QObject::connect(h.link, &Link::messageReceived, h.link,
                         [&](const Message &message) { heard.append(message); });
        const QByteArray request = h.master->enqueue(read(1, 4, 2), 10000, Priority::Poll, h.record("r"), QString(),
                                                     ModbusMaster::Success::OkOnly);
        QVERIFY(!request.isEmpty());
        // Function 3 with four data bytes: registers 4 and 5 hold 5 and 6, which the listener
        // finds as hr4 and hr5.
        const QByteArray pdu = QByteArray::fromHex("030400050006");
        QByteArray reply;
        if (mode == u"modbus") {
            reply = char(1) + pdu;
            reply += modbusCrc(reply);
        } else {
            reply = tcpReply(request.first(2), 1, pdu);
        }
        h.link->feed(reply);
        QCOMPARE(h.log, (QStringList{"done:r", "idle"}));
        const ModbusResult &result = h.results.constFirst();
        QVERIFY(result.ok);
        QVERIFY(result.reply.isEmpty());
        // Stream id 0 belongs to an empty source. A caller that needs to know where a reply came
        // from has to ask for the reply as well.
        QCOMPARE(result.source.streamId, quint64(0));
        QCOMPARE(result.error, QString());
        QVERIFY(!result.timedOut);
        QCOMPARE(result.master.data(), h.master.data());
        QCOMPARE(heard.size(), 1);
        QCOMPARE(heard.constFirst().value("hr4").toInt(), 5);
        QCOMPARE(heard.constFirst().value("hr5").toInt(), 6);
    }

    // OkOnly shortens successes only. On a failure the caller still gets the exception message and
    // its source, so the cause can be examined.
    void failureAskedForItsOkAloneCarriesItsReply()
    {
        Harness h;
        QVERIFY(!h.master->enqueue(read(1, 7), 10000, Priority::Poll, h.record("r"), QString(),
                                   ModbusMaster::Success::OkOnly)
                     .isEmpty());
        h.link->feed(withCrc("018302"));
        QCOMPARE(h.results.size(), 1);
        const ModbusResult &result = h.results.constFirst();
        QVERIFY(!result.ok);
        QVERIFY(!result.timedOut);
        QCOMPARE(result.error, QStringLiteral("设备返回异常 02 非法数据地址"));
        QCOMPARE(result.reply.value("error").toInt(), 2);
        QVERIFY(result.source.streamId != 0);
    }

    void bitWriteAskedForItsOkAloneReadsThenWrites()
    {
        Harness h;
        const QByteArray bytes = h.master->enqueue(bitWrite(5, 3, BitAction::Set), 1000, Priority::Command,
                                                   h.record("w"), QString(), ModbusMaster::Success::OkOnly);
        QCOMPARE(bytes, QByteArray::fromHex("0103000500 01940B"));
        // The master needs the value of this inner read even though the caller asked for no reply:
        // 0x00F0 with bit 3 set gives the 0x00F8 in the write. OkOnly must affect only the final
        // result.
        h.link->feed(withCrc("01030200F0"));
        const QByteArray write = QByteArray::fromHex("0106000500F89849");
        QCOMPARE(h.link->written, (QList<QByteArray>{bytes, write}));
        QVERIFY(h.results.isEmpty());
        h.link->feed(write);
        QCOMPARE(h.log, (QStringList{"done:w", "idle"}));
        QVERIFY(h.results.constFirst().ok);
        QVERIFY(h.results.constFirst().reply.isEmpty());
    }

    // ---- TCP framing ----

    void everyTcpRequestHasItsOwnTransaction()
    {
        Harness h(QStringLiteral("modbus_tcp"));
        const QByteArray first = h.master->enqueue(read(1, 0), 10000, Priority::Poll, h.record("a"));
        const QByteArray second = h.master->enqueue(read(1, 0), 10000, Priority::Poll, h.record("b"));
        // Behind the transaction id come protocol 0 and length 6, which is the unit id plus the
        // five bytes of the PDU. The rest of the two frames is the same, so the id alone tells
        // them apart.
        QCOMPARE(first.mid(2), QByteArray::fromHex("000000060103000000 01"));
        QVERIFY(first.first(2) != second.first(2));
        h.link->feed(tcpReply(first.first(2), 1, QByteArray::fromHex("03020011")));
        // The waiting request goes out with the same bytes its enqueue returned, so its
        // transaction id was already fixed while it waited.
        QCOMPARE(h.link->written, (QList<QByteArray>{first, second}));
        // The reply to the first request does not complete the second.
        h.link->feed(tcpReply(first.first(2), 1, QByteArray::fromHex("03020022")));
        QCOMPARE(h.log, QStringList{"done:a"});
        h.link->feed(tcpReply(second.first(2), 1, QByteArray::fromHex("03020033")));
        QCOMPARE(h.log, (QStringList{"done:a", "done:b", "idle"}));
        // 0x33 comes from the third reply. A value of 0x22 would mean that the repeated reply to
        // the first transaction had been taken for the second request.
        QCOMPARE(h.results.at(1).reply.value("hr0").toInt(), 0x33);
    }

    // A waiting request is framed for the mode in force when it is sent. The bytes returned by
    // enqueue can therefore differ from those written if the mode changes in between.
    void parserModeChangeReframesAWaitingRequest()
    {
        Harness h;
        h.link->acceptsEndpoints = true;
        h.link->endpoints = {QStringLiteral("p")};
        std::unique_ptr<Parser> p = h.link->createStreamParser(QStringLiteral("p"));
        h.link->registerStream(p.get(), QStringLiteral("p"));
        ModbusMaster *master = h.link->modbusMaster(QStringLiteral("p"));
        QVERIFY(!master->enqueue(read(1, 0), 20, Priority::Poll, h.record("a")).isEmpty());
        const QByteArray queued = master->enqueue(read(1, 7, 2), 10000, Priority::Poll, h.record("b"));
        QCOMPARE(queued, withCrc("010300070002"));
        QVERIFY(h.link->setParser(QStringLiteral("modbus_tcp"), {}));
        // Nothing answers the first request, so the second leaves once the first has ended, at the
        // latest by its time-out of 20 ms.
        QTRY_COMPARE(h.link->written.size(), 2);
        const QByteArray sent = h.link->written.at(1);
        // Address 7 and quantity 2 are unchanged, but the frame now has a TCP header and no
        // checksum.
        QCOMPARE(sent.mid(2), QByteArray::fromHex("0000000601030007 0002"));
    }
};

// The class with Q_OBJECT is declared in a source file, so its generated moc code has to be
// included at the end, after the class is complete.
TMSL_TEST_GUILESS_MAIN(TstModbusMaster)
#include "tst_modbus_master.moc"
