// A link that plays a simulated slave: requests are answered through the slave, replies wait
// for the slave's delay in arrival order, go to the stream they came from and are dropped with it.

#include "comm/link.h"
#include "comm/modbus/modbus_slave.h"
#include "core/protocol/parser.h"
#include "core/text/hex_text.h"
#include "tests/comm/support/link_recorder.h"
#include "tests/comm/support/script_link.h"
#include "tests/support/test_main.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <optional>

using namespace tmsl;

namespace {

// Completes an RTU frame: the requests below are written as hex without their checksum, and
// modbusCrc supplies the trailing bytes. "010300000001" is slave 1, function 03, start register 0,
// count 1.
QByteArray slaveRtu(const QByteArray &hexBody)
{
    const QByteArray body = QByteArray::fromHex(hexBody);
    return body + modbusCrc(body);
}

// The two registers hold different values, so a reply shows which one was read: hr0=10 appears as
// 00 0A and hr1=20 as 00 14 in the expected frames.
std::unique_ptr<ModbusSlave> slaveWithDelay(int delayMs, QObject *parent = nullptr)
{
    ModbusSlave::Settings settings;
    settings.delayMs = delayMs;
    return std::make_unique<ModbusSlave>(settings,
                                         ModbusSlaveStore::fromProperties(QJsonObject{{"slaveInit", "hr0=10\nhr1=20"}}),
                                         parent);
}

// A connected link in the mode with the slave attached first, as a slave card does it.
void attach(ScriptLink &link, ModbusSlave *slave, const QString &mode)
{
    link.setModbusSlave(slave);
    QVERIFY(link.setParser(mode, {}));
    link.setConnected(true);
}

} // namespace

class TstLinkSlave : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Three requests arrive in one chunk, so the framer has to split them and each needs its own
    // queued reply. The first two replies carry registers 0 and 1 and the third carries both,
    // which makes a swapped order visible.
    void repliesWaitForTheDelayInOrder()
    {
        ScriptLink link;
        auto slave = slaveWithDelay(100);
        attach(link, slave.get(), QStringLiteral("modbus"));
        QList<qint64> writtenAfter;
        QElapsedTimer clock;
        // The hook notes the time of each write. The clock starts before feed, so a noted time
        // can't come out shorter than the real wait.
        link.onWrite = [&](const QByteArray &) { writtenAfter.append(clock.elapsed()); };
        QSignalSpy sent(&link, &Link::bytesSent);
        clock.start();
        link.feed(slaveRtu("010300000001") + slaveRtu("010300010001") + slaveRtu("010300000002"));
        QVERIFY(link.written.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(link.written.size(), 3, 5000);
        // In 01 03 02 00 0A 38 43 the 02 counts the data bytes, 00 0A is the value 10 and the last
        // two bytes are the CRC. The 95 ms bound below leaves 5 ms for a timer that fires a little
        // early.
        QCOMPARE(hexTexts(link.written), (QStringList{"01 03 02 00 0A 38 43", "01 03 02 00 14 B8 4B",
                                                      "01 03 04 00 0A 00 14 DA 3E"}));
        // All three arrived together, so none goes before its delay.
        for (qint64 after : std::as_const(writtenAfter))
            QVERIFY2(after >= 95, qPrintable(QString::number(after)));
        QCOMPARE(sent.size(), 3);
        QCOMPARE(slave->status(), QStringLiteral("从站 1 · 应答 3"));
    }

    // Even a delay of 0 goes through the event loop: nothing is written inside feed. The slave
    // logs two lines while the requests are handled and two more when the replies go out, so index
    // 2 is the line of the first reply.
    void noDelayRepliesOnTheNextPass()
    {
        ScriptLink link;
        auto slave = slaveWithDelay(0);
        attach(link, slave.get(), QStringLiteral("modbus"));
        QSignalSpy logged(slave.get(), &ModbusSlave::logged);
        link.feed(slaveRtu("010300000002") + slaveRtu("010300000001"));
        QVERIFY(link.written.isEmpty());
        QCOMPARE(logged.size(), 2);
        QTRY_COMPARE(link.written.size(), 2);
        QCOMPARE(toHexString(link.written.constFirst()), QStringLiteral("01 03 04 00 0A 00 14 DA 3E"));
        QCOMPARE(logged.size(), 4);
        QCOMPARE(logged.at(2).at(1).toString(), QStringLiteral("ok"));
    }

    // The line of a reply is emitted when it is written, not when it is queued. A spy connected
    // after feed therefore misses both request lines but hears both reply lines.
    void aLogListenerJoiningWhileTheReplyWaitsHearsItsLine()
    {
        ScriptLink link;
        auto slave = slaveWithDelay(0);
        attach(link, slave.get(), QStringLiteral("modbus"));
        link.feed(slaveRtu("010300000002") + slaveRtu("010300000000"));
        QVERIFY(link.written.isEmpty());
        QSignalSpy logged(slave.get(), &ModbusSlave::logged);
        QTRY_COMPARE(link.written.size(), 2);
        QCOMPARE(logged.size(), 2);
        QCOMPARE(logged.at(0), (QVariantList{"发 01 03 04 00 0A 00 14 DA 3E · 正常", "ok", QString()}));
        // The second request asks for zero registers, which gets exception 03. The function byte
        // 83 is 03 with the high bit set. The status counts this reply among the 2 answers and
        // also as 1 exception.
        QCOMPARE(logged.at(1), (QVariantList{"发 01 83 03 01 31 · 异常 03 非法数据值", "warn", QString()}));
        QCOMPARE(slave->status(), QStringLiteral("从站 1 · 应答 2 · 异常 1"));
    }

    // A listener may delete the link while its feed call is still running. The first frame has
    // then been carried out (hr0 becomes 7), but the second frame of the same chunk must not be
    // touched, so hr1 keeps 20.
    void aLinkDeletedByTheSlavesListenerAnswersNoMore()
    {
        auto slave = slaveWithDelay(0);
        // The link lives on the heap because the listener deletes it. QPointer turns null at that
        // moment, so a second call of the lambda would delete a null pointer, which does nothing.
        QPointer<ScriptLink> link = new ScriptLink;
        attach(*link, slave.get(), QStringLiteral("modbus"));
        int requests = 0;
        connect(slave.get(), &ModbusSlave::logged, slave.get(), [&] {
            ++requests;
            delete link.data();
        });
        link->feed(slaveRtu("010600000007") + slaveRtu("010600010008"));
        QVERIFY(link.isNull());
        QCOMPARE(requests, 1);
        QCOMPARE(slave->store().value(u"hr", 0), quint16(7));
        QCOMPARE(slave->store().value(u"hr", 1), quint16(20));
    }

    // Address 0 is the Modbus broadcast: the write is carried out, but no reply may follow. The
    // wait is needed because a wrongly queued reply would only appear on a later pass of the event
    // loop.
    void broadcastsQueueNothing()
    {
        ScriptLink link;
        auto slave = slaveWithDelay(0);
        attach(link, slave.get(), QStringLiteral("modbus"));
        link.feed(slaveRtu("000600010007"));
        QCOMPARE(slave->store().value(u"hr", 1), quint16(7));
        QTest::qWait(20);
        QVERIFY(link.written.isEmpty());
    }

    // Two streams share one link and one slave. Transactions 1 and 3 come from b and 2 from a, so
    // dropping b has to remove the replies on both sides of the one that stays.
    void anEndedStreamLosesItsReplies()
    {
        ScriptLink link;
        auto slave = slaveWithDelay(30);
        attach(link, slave.get(), QStringLiteral("modbus_tcp"));
        std::unique_ptr<Parser> first = link.createStreamParser(QStringLiteral("a"));
        std::unique_ptr<Parser> second = link.createStreamParser(QStringLiteral("b"));
        link.registerStream(first.get(), QStringLiteral("a"));
        link.registerStream(second.get(), QStringLiteral("b"));
        QSignalSpy logged(slave.get(), &ModbusSlave::logged);
        link.feed(second.get(), QByteArray::fromHex("000100000006010300000001"));
        link.feed(first.get(), QByteArray::fromHex("000200000006010300000001"));
        link.feed(second.get(), QByteArray::fromHex("000300000006010300010001"));
        QCOMPARE(logged.at(0).at(2).toString(), QStringLiteral("b"));
        // The stream is dropped before its parser is destroyed, since the link was given only a
        // raw pointer and the test owns the object.
        link.dropStream(second.get());
        second.reset();
        QTRY_COMPARE(link.written.size(), 1);
        // Waits twice the 30 ms delay, so that a reply left over from the dropped stream would
        // have time to show up.
        QTest::qWait(60);
        QCOMPARE(hexTexts(link.written), QStringList{"00 02 00 00 00 05 01 03 02 00 0A"});
        // The requests were answered at once; only the replies of the ended stream are gone.
        QCOMPARE(slave->status(), QStringLiteral("从站 1 · 应答 1"));
        // The parsers are declared after the link and so are destroyed before it; the registration
        // has to end first.
        link.dropStream(first.get());
    }

    void aWrittenReplyNamesItsPeer_data()
    {
        QTest::addColumn<bool>("sentHeard");
        QTest::newRow("bytesSent heard") << true;
        QTest::newRow("bytesSent unheard") << false;
    }
    // The peer has to reach the slave's log line whether or not anyone listens to bytesSent, hence
    // the two rows.
    void aWrittenReplyNamesItsPeer()
    {
        QFETCH(bool, sentHeard);
        ScriptLink link;
        link.setId(QStringLiteral("tcp1"));
        auto slave = slaveWithDelay(0);
        attach(link, slave.get(), QStringLiteral("modbus_tcp"));
        std::unique_ptr<Parser> peer = link.createStreamParser(QStringLiteral("10.0.0.5:502"));
        link.registerStream(peer.get(), QStringLiteral("10.0.0.5:502"), QStringLiteral("10.0.0.5"));
        // Constructing a spy already connects it, so the optional stays empty in the unheard row
        // and the signal has no listener there.
        std::optional<QSignalSpy> sent;
        if (sentHeard)
            sent.emplace(&link, &Link::bytesSent);
        link.feed(peer.get(), QByteArray::fromHex("000700000006010300000002"));
        QSignalSpy logged(slave.get(), &ModbusSlave::logged);
        QTRY_COMPARE(link.written.size(), 1);
        QCOMPARE(hexTexts(link.written), QStringList{"00 07 00 00 00 07 01 03 04 00 0A 00 14"});
        QCOMPARE(logged.size(), 1);
        QCOMPARE(logged.at(0), (QVariantList{"发 00 07 00 00 00 07 01 03 04 00 0A 00 14 · 正常", "ok", "10.0.0.5:502"}));
        if (sent) {
            QCOMPARE(sent->size(), 1);
            // The second argument of bytesSent describes the source: endpoint and deviceIdentity
            // are the two texts given to registerStream, and linkId is the id set on the link.
            const auto source = sent->at(0).at(1).value<DataSource>();
            QCOMPARE(source.endpoint, QStringLiteral("10.0.0.5:502"));
            QCOMPARE(source.deviceIdentity, QStringLiteral("10.0.0.5"));
            QCOMPARE(source.linkId, QStringLiteral("tcp1"));
        }
        QCOMPARE(slave->status(), QStringLiteral("从站 1 · 应答 1"));
        link.dropStream(peer.get());
    }

    // A queued reply doesn't depend on the slave staying alive. The slave is destroyed within the
    // 20 ms wait, yet the frame is written and bytesSent emitted; afterwards the link no longer
    // answers.
    void replyWaitingWhenTheSlaveGoesIsStillWritten()
    {
        ScriptLink link;
        auto slave = slaveWithDelay(20);
        attach(link, slave.get(), QStringLiteral("modbus"));
        QSignalSpy sent(&link, &Link::bytesSent);
        link.feed(slaveRtu("010300000002"));
        slave.reset();
        QTRY_COMPARE(link.written.size(), 1);
        QCOMPARE(sent.size(), 1);
        QVERIFY(!link.answersModbus());
    }

    void shortReplyWritesAreDroppedSilently()
    {
        ScriptLink link;
        auto slave = slaveWithDelay(0);
        attach(link, slave.get(), QStringLiteral("modbus"));
        // Scripts the first two writes: 3 of the 9 reply bytes accepted, then a failure. The third
        // write has no entry and goes through in full, so it alone counts as sent and as answered,
        // and no error is reported for the others.
        link.writeResults = {3, -1};
        LinkRecorder recorder(&link);
        link.feed(slaveRtu("010300000002") + slaveRtu("010300000001") + slaveRtu("010300000001"));
        QTRY_COMPARE(link.written.size(), 3);
        QCOMPARE(recorder.only("sent:").size(), 1);
        QVERIFY(recorder.only("error").isEmpty());
        QCOMPARE(slave->status(), QStringLiteral("从站 1 · 应答 1"));
    }

    void framerFollowsTheModeAndTheSlave_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("withSlave");
        QTest::addColumn<bool>("answers");
        QTest::newRow("rtu") << "modbus" << true << true;
        QTest::newRow("ascii") << "modbus_ascii" << true << false;
        QTest::newRow("rtu without slave") << "modbus" << false << false;
    }
    // Only RTU with a slave attached answers here. The ASCII request is valid, so framing is not
    // the reason for its silence: its bytes add up to 06 and the check byte FA is the two's
    // complement of that.
    void framerFollowsTheModeAndTheSlave()
    {
        QFETCH(QString, mode);
        QFETCH(bool, withSlave);
        QFETCH(bool, answers);
        ScriptLink link;
        auto slave = slaveWithDelay(0);
        attach(link, withSlave ? slave.get() : nullptr, mode);
        QSignalSpy logged(slave.get(), &ModbusSlave::logged);
        QSignalSpy messages(&link, &Link::messageReceived);
        // A request as RTU, or the same as an ASCII line.
        const QByteArray request = mode == u"modbus_ascii" ? QByteArray(":010300000002FA\r\n") : slaveRtu("010300000002");
        link.feed(request);
        // A fixed wait, because two of the rows expect no reply and so have no event to wait for.
        QTest::qWait(10);
        QCOMPARE(!link.written.isEmpty(), answers);
        QCOMPARE(logged.size() > 0, answers);
        QCOMPARE(link.answersModbus(), answers);
        // Without answering, the link still parses Modbus as a listener. The message check below
        // binds only the answering row, where requests must not also come out as received
        // messages.
        if (!answers)
            QVERIFY(link.parsesModbus());
        QVERIFY(messages.isEmpty() || !answers);
    }

private:
    // Stands outside the slots section so that Qt Test doesn't run it as a test.
    static QStringList hexTexts(const QList<QByteArray> &frames)
    {
        QStringList texts;
        for (const QByteArray &frame : frames)
            texts.append(toHexString(frame));
        return texts;
    }
};

// QTRY and qWait spin the event loop, so these tests need a main with a core application object.
TMSL_TEST_GUILESS_MAIN(TstLinkSlave)
#include "tst_link_slave.moc"
