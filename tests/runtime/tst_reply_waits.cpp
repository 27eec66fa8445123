// Commands that wait for their device's reply: one wait per reply channel, fed by what the peers
// on loopback (a TCP device, a serial line, an ECU on the virtual CAN bus) answer.
#include "comm/can/can_link.h"
#include "core/encoder/command_encoder.h"
#include "runtime/runtime_context.h"
#include "tests/comm/support/script_link.h"
#include "tests/runtime/runtime_harness.h"
#include "tests/support/test_main.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace tmsl;
using namespace tmsl::test;

namespace {

using Notices = QList<QStringList>;

// Flattens each recorded signal into four strings, the number included, so that a test can compare
// the whole history in one go. The rows keep the order of emission, and a surplus notice fails the
// comparison just as a missing one does.
Notices replyNotices(const QSignalSpy &spy)
{
    Notices notices;
    for (const QList<QVariant> &call : spy)
        notices.append({call.at(0).toString(), call.at(1).toString(), call.at(2).toString(),
                        QString::number(call.at(3).toInt())});
    return notices;
}

// The row replyNotices() yields for an expected notice. Title and number are the same for every
// notice expected here; only text and level vary.
QStringList replyNotice(const QString &text, const QString &level)
{
    return {QStringLiteral("提示"), text, level, QStringLiteral("2000")};
}

// The reply settings of a text button with these patterns and time-out.
CommandEncoder::ReplyExpectation textExpectation(const QString &success, const QString &failure, int timeoutMs)
{
    // The settings go through the encoder as widget properties, so the notice texts in the result
    // are the encoder's own and not set here.
    const QJsonObject widget{{"commandMode", "文本"}, {"waitForReply", true}, {"replySuccess", success},
                             {"replyFailure", failure}, {"replyTimeoutMs", timeoutMs}};
    const auto expectation = CommandEncoder::replyExpectation(widget);
    // Without an expectation from the encoder a default one is returned, so a setting it does not
    // accept shows up only in the later checks of the test.
    return expectation.value_or(CommandEncoder::ReplyExpectation());
}

// "SET 1\r\n" to the card.
EncodedCommand textCommand(const QString &card)
{
    EncodedCommand command;
    command.kind = EncodedCommand::Bytes;
    command.payload = QByteArrayLiteral("SET 1\r\n");
    command.target = DataRoute{card, QString()};
    return command;
}

// A running project with one card whose link a transport peer (or the test) provides.
struct ReplyGround {
    RecordingFactory factory;
    RunningProject running;

    // Has to run before context(), hub() or send() are used, since all of them go through the
    // running project.
    void build(const QString &card = QStringLiteral("tcp1"))
    {
        running.build(projectOf({widgetNode(card, QString(WidgetType::TcpConfigCard))}));
    }
    RuntimeContext *context() const { return running.context(); }
    CommHub *hub() const { return running.context()->hub(); }
    // Sends the command to every target of its route, waiting for the reply.
    bool send(const EncodedCommand &command, const CommandEncoder::ReplyExpectation &expectation)
    {
        // The targets are looked up again on each call, so a link added after build() is found
        // too.
        return context()->sendAwaitingReply(command, context()->commandTargets(command), expectation);
    }
    // Null when no wait is open and also when there are several. The pointer leads into the
    // context's own container, so fetch it again after anything that may end the wait.
    const RuntimeContext::ReplyWait *onlyWait() const
    {
        const auto &waits = context()->replyWaits();
        return waits.size() == 1 ? &waits.constBegin().value() : nullptr;
    }
};

// A TCP device on loopback behind the card "tcp1".
struct TcpReplyGround : ReplyGround {
    // Not owned: start() hands the object to the running project and keeps only this pointer. It
    // is null until then.
    TcpTransportPeer *peer = nullptr;

    bool start(QString *reason)
    {
        build();
        auto owned = std::make_unique<TcpTransportPeer>();
        // Taken before the move below, which leaves the unique_ptr empty.
        peer = owned.get();
        return running.connect(std::move(owned), QStringLiteral("tcp1"), reason);
    }
    LoopbackTcpPeer *device() const { return peer->device(); }
    bool requestArrived() const
    {
        // Waiting this way keeps events running, which the socket needs to deliver. The test is
        // for containment, so the request may arrive in pieces.
        return QTest::qWaitFor([this] { return device()->received().contains("SET 1\r\n"); }, 5000);
    }
};

} // namespace

// Each test builds its own project, so no wait carries over from one to the next. The notice spy
// is created once the link is up, which keeps notices from connecting out of the comparison. A
// time-out of 60000 ms is far beyond the waits in these tests, so there only a reply can decide.
class TestReplyWaits : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void timeoutsAreUsedUnchanged_data()
    {
        QTest::addColumn<int>("timeoutMs");
        QTest::newRow("10 ms") << 10;
        QTest::newRow("60000 ms") << 60000;
    }
    // Checks the timer as the send leaves it, then lets the short row run out to see the notice.
    // The two rows lie far apart to show that neither small nor large values are clamped or
    // rounded.
    void timeoutsAreUsedUnchanged()
    {
        QFETCH(int, timeoutMs);
        TcpReplyGround ground;
        QString reason;
        QVERIFY2(ground.start(&reason), qPrintable(reason));
        QSignalSpy notices(ground.context(), &RuntimeContext::notificationRequested);

        QVERIFY(ground.send(textCommand("tcp1"), textExpectation("OK", "", timeoutMs)));
        const RuntimeContext::ReplyWait *wait = ground.onlyWait();
        QVERIFY(wait);
        // The test has not gone back to the event loop since the send, so even the 10 ms timer is
        // still running here.
        QVERIFY(wait->timer->isActive());
        QVERIFY(wait->timer->isSingleShot());
        QCOMPARE(wait->timer->timerType(), Qt::PreciseTimer);
        QCOMPARE(wait->timer->interval(), timeoutMs);
        QCOMPARE(wait->timer->parent(), ground.context());
        QVERIFY(wait->buffer.isEmpty());
        // The 60000 ms row ends here, with its wait still open; running it out would take a
        // minute.
        if (timeoutMs > 1000)
            return;
        QVERIFY(QTest::qWaitFor([&] { return ground.context()->replyWaits().isEmpty(); }, 2000));
        QCOMPARE(replyNotices(notices), Notices{replyNotice("设备无响应", "警告")});
    }

    // Each entry of "after" is the full list of notices so far, not just the new ones, and must
    // have one entry for each chunk.
    void repliesDecideTheWait_data()
    {
        QTest::addColumn<QString>("success");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QList<QByteArray>>("chunks");
        // The notices after each chunk.
        QTest::addColumn<QList<Notices>>("after");

        const QStringList done = replyNotice("设置成功", "成功");
        const QStringList failed = replyNotice("设置失败", "错误");
        QTest::newRow("OK in two chunks") << "OK" << "" << QList<QByteArray>{"O", "K"}
                                          << QList<Notices>{Notices{}, Notices{done}};
        QTest::newRow("no patterns: any data") << "" << "" << QList<QByteArray>{"x"} << QList<Notices>{Notices{done}};
        QTest::newRow("failure wins in one buffer")
            << "OK" << "ERR" << QList<QByteArray>{"OK ERR\r\n"} << QList<Notices>{Notices{failed}};
        // The buffer grows from "O", which matches nothing, to "OERR", which holds the failure
        // pattern but not the success pattern.
        QTest::newRow("failure after a partial success")
            << "OK" << "ERR" << QList<QByteArray>{"O", "ERR"} << QList<Notices>{Notices{}, Notices{failed}};
        // "OK" closes the wait, so the later "ERR" has nothing left to decide and the list stays
        // as it was.
        QTest::newRow("the first decision ends the wait")
            << "OK" << "ERR" << QList<QByteArray>{"OK", "ERR"} << QList<Notices>{Notices{done}, Notices{done}};
    }
    void repliesDecideTheWait()
    {
        QFETCH(QString, success);
        QFETCH(QString, failure);
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(QList<Notices>, after);

        TcpReplyGround ground;
        QString reason;
        QVERIFY2(ground.start(&reason), qPrintable(reason));
        // Bytes from before the send are not part of the reply.
        QSignalSpy wire(ground.hub(), &CommHub::wireReceived);
        // This line holds both patterns. If it counted towards the reply, it would decide the wait
        // before the first chunk. The test waits until it has come through the hub, so that it
        // lies clearly before the send.
        QVERIFY(ground.device()->write("OK ERR old\r\n"));
        QVERIFY(QTest::qWaitFor([&] { return wire.size() == 1; }, 5000));
        QSignalSpy notices(ground.context(), &RuntimeContext::notificationRequested);

        QVERIFY(ground.send(textCommand("tcp1"), textExpectation(success, failure, 60000)));
        // The device answers only after it has the request, as a real one would.
        QVERIFY(ground.requestArrived());
        for (qsizetype i = 0; i < chunks.size(); ++i) {
            // Counted before the write, so the wait below ends on this chunk. Without that pause
            // two chunks could arrive joined, and the state between them would go unchecked.
            const qsizetype seen = wire.size();
            QVERIFY(ground.device()->write(chunks.at(i)));
            QVERIFY(QTest::qWaitFor([&] { return wire.size() > seen; }, 5000));
            QCOMPARE(replyNotices(notices), after.at(i));
            // The wait is open exactly as long as no notice has been given.
            QCOMPARE(ground.context()->replyWaits().isEmpty(), !after.at(i).isEmpty());
        }
    }

    void aWaitingChannelRefusesTheNextSend()
    {
        TcpReplyGround ground;
        QString reason;
        QVERIFY2(ground.start(&reason), qPrintable(reason));
        QSignalSpy notices(ground.context(), &RuntimeContext::notificationRequested);
        QVERIFY(ground.send(textCommand("tcp1"), textExpectation("OK", "", 60000)));
        QVERIFY(ground.requestArrived());
        // Kept to show below that the refused send neither replaced the first wait nor gave it a
        // new timer.
        QTimer *first = ground.onlyWait()->timer;

        EncodedCommand second = textCommand("tcp1");
        second.payload = "SET 2\r\n";
        // Both commands go to the same card and so to the same reply channel. The second one fails
        // with a warning instead of queueing.
        QVERIFY(!ground.send(second, textExpectation("OK", "", 60000)));
        QCOMPARE(replyNotices(notices), Notices{replyNotice("正在等待设备回复，请稍候", "警告")});
        // An empty argument names no channel, so nothing can be busy, even with a wait open.
        QVERIFY(ground.context()->replyChannelsAvailable({}));
        QCOMPARE(ground.onlyWait()->timer, first);
        // Gives a second request time to reach the device if it had been sent after all. The
        // comparison is with everything received, so any extra byte would fail it.
        QTest::qWait(100);
        QCOMPARE(ground.device()->received(), QByteArray("SET 1\r\n"));
    }

    void aDisconnectDropsTheWaitSilently()
    {
        TcpReplyGround ground;
        QString reason;
        QVERIFY2(ground.start(&reason), qPrintable(reason));
        QSignalSpy notices(ground.context(), &RuntimeContext::notificationRequested);
        QVERIFY(ground.send(textCommand("tcp1"), textExpectation("OK", "", 300)));
        QVERIFY(ground.requestArrived());
        // A QPointer turns null when its object is deleted. The timer's parent is the context,
        // which lives on here, so the timer goes only if dropping the wait deletes it.
        QPointer<QTimer> timer = ground.onlyWait()->timer;

        ground.device()->dropClient();
        QVERIFY(QTest::qWaitFor([&] { return ground.context()->replyWaits().isEmpty(); }, 5000));
        // Longer than the time-out: nothing speaks up afterwards, and the timer goes.
        QTest::qWait(500);
        QVERIFY(!timer);
        QVERIFY(replyNotices(notices).isEmpty());
    }

    // Ending the run has to clear the waits without a notice, as a time-out that fires later would
    // speak for a project that is no longer active.
    void deactivationDropsEveryWaitSilently()
    {
        TcpReplyGround ground;
        QString reason;
        QVERIFY2(ground.start(&reason), qPrintable(reason));
        QSignalSpy notices(ground.context(), &RuntimeContext::notificationRequested);
        QVERIFY(ground.send(textCommand("tcp1"), textExpectation("OK", "", 200)));
        QPointer<QTimer> timer = ground.onlyWait()->timer;

        ground.context()->setActive(false);
        // The waits are gone as soon as setActive() returns, whereas the timer object may need a
        // pass through the event loop before it is deleted.
        QVERIFY(ground.context()->replyWaits().isEmpty());
        QVERIFY(QTest::qWaitFor([&] { return timer.isNull(); }, 2000));
        // Outlasts the 200 ms time-out, so a timer still running would have given its notice by
        // now.
        QTest::qWait(300);
        QVERIFY(replyNotices(notices).isEmpty());
    }

    // Each row passes only if the right source of the encoding is used, because the reply has to
    // decode to the success text. With "line" the connection decides; with "modbus_tcp" the
    // command does, if it names an encoding.
    void textRepliesAreDecodedByTheParser_data()
    {
        QTest::addColumn<QString>("parser");
        QTest::addColumn<QString>("connectionEncoding");
        QTest::addColumn<QString>("commandEncoding");
        QTest::addColumn<QByteArray>("reply");

        const QByteArray gbk = QByteArray::fromHex("B3C9B9A6") + "\r\n";
        const QByteArray utf8 = QByteArray::fromHex("E68890E58A9F") + "\r\n";
        QTest::newRow("line: the connection's gbk") << "line" << "gbk" << "utf-8" << gbk;
        // The two settings disagree and the reply is in UTF-8, so using the command's encoding
        // would miss the pattern.
        QTest::newRow("line: never the command's gbk") << "line" << "utf-8" << "gbk" << utf8;
        QTest::newRow("modbus_tcp: the command's gbk") << "modbus_tcp" << "" << "gbk" << gbk;
        QTest::newRow("modbus_tcp: the connection's without one") << "modbus_tcp" << "" << "" << utf8;
    }
    void textRepliesAreDecodedByTheParser()
    {
        QFETCH(QString, parser);
        QFETCH(QString, connectionEncoding);
        QFETCH(QString, commandEncoding);
        QFETCH(QByteArray, reply);

        TcpReplyGround ground;
        QString reason;
        QVERIFY2(ground.start(&reason), qPrintable(reason));
        QJsonObject config;
        // An empty column leaves the key out altogether, so the parser sees a missing setting and
        // not an empty one.
        if (!connectionEncoding.isEmpty())
            config.insert("encoding", connectionEncoding);
        QVERIFY2(ground.peer->link()->setParser(parser, config, &reason), qPrintable(reason));
        QSignalSpy notices(ground.context(), &RuntimeContext::notificationRequested);

        EncodedCommand command = textCommand("tcp1");
        command.textEncoding = commandEncoding;
        QVERIFY(ground.send(command, textExpectation(QStringLiteral("成功"), "", 60000)));
        QVERIFY(ground.requestArrived());
        QVERIFY(ground.device()->write(reply));
        QVERIFY(QTest::qWaitFor([&] { return !notices.isEmpty(); }, 5000));
        QCOMPARE(replyNotices(notices), Notices{replyNotice("设置成功", "成功")});
    }

    void twoTargetsOnOneSerialLineMakeOneWait()
    {
        ReplyGround ground;
        ground.build(QStringLiteral("com1"));
        QString reason;
        auto owned = std::make_unique<SerialTransportPeer>();
        SerialTransportPeer *peer = owned.get();
        // Without a usable serial line the test is skipped, not failed, as that says nothing about
        // the waits.
        if (!owned->start(&reason))
            QSKIP(qPrintable(reason));
        // From here on the running project owns the peer, and the raw pointer is used for the rest
        // of the test.
        ground.running.peers.push_back(std::move(owned));
        QVERIFY2(peer->connectLink(ground.hub(), QStringLiteral("com1"), &reason), qPrintable(reason));
        QSignalSpy notices(ground.context(), &RuntimeContext::notificationRequested);

        const EncodedCommand command = textCommand("com1");
        RuntimeContext::CommandTargets targets = ground.context()->commandTargets(command);
        QCOMPARE(targets.sendTargets.size(), 1);
        // Doubles the single target, so the command has two targets that share one reply channel.
        targets.sendTargets.append(targets.sendTargets.constFirst());
        QVERIFY(ground.context()->sendAwaitingReply(command, targets, textExpectation("OK", "", 60000)));
        QCOMPARE(ground.context()->replyWaits().size(), 1);
        // The endpoint in the key is empty: on this link the wait belongs to the whole line, which
        // is why both targets fall together.
        QCOMPARE(ground.context()->replyWaits().constBegin().key(),
                 RuntimeContext::ReplyChannel(peer->link(), QString()));

        QVERIFY2(peer->deliver("OK\r\n", &reason), qPrintable(reason));
        QVERIFY(QTest::qWaitFor([&] { return !notices.isEmpty(); }, 5000));
        // Leaves time for a second notice, which would appear if each target had its own wait.
        QTest::qWait(50);
        QCOMPARE(replyNotices(notices), Notices{replyNotice("设置成功", "成功")});
        QVERIFY(ground.context()->replyWaits().isEmpty());
    }

    void replyChannelsFollowTheLink_data()
    {
        QTest::addColumn<bool>("addressed");
        QTest::addColumn<QString>("channelEndpoint");
        QTest::newRow("addressed replies: by endpoint") << true << "peer:1";
        QTest::newRow("unaddressed replies: the whole link") << false << "";
    }
    // The target is the same in both rows, and only the link's addressedReplies changes the key.
    // With it the key carries "peer:1", so other endpoints can wait at the same time; without it
    // the endpoint is dropped and all targets on the link share one wait.
    void replyChannelsFollowTheLink()
    {
        QFETCH(bool, addressed);
        QFETCH(QString, channelEndpoint);
        ScriptLink link;
        link.addressedReplies = addressed;
        const SendTarget target{&link, QStringLiteral("peer:1"), 7};
        QCOMPARE(RuntimeContext::replyChannel(target), RuntimeContext::ReplyChannel(&link, channelEndpoint));
    }

    // A link whose device is a script: it answers inside the write or takes chunks from the test.
    void scriptedExchanges_data()
    {
        QTest::addColumn<QList<qint64>>("writeResults");
        QTest::addColumn<QByteArray>("answerInsideTheSend");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<Notices>("expected");

        QTest::newRow("answer inside the send") << QList<qint64>{} << QByteArray("OK\r\n") << true
                                                << Notices{replyNotice("设置成功", "成功")};
        QTest::newRow("failure inside the send") << QList<qint64>{} << QByteArray("ERR\r\n") << true
                                                 << Notices{replyNotice("设置失败", "错误")};
        // The write reports -1, so the only target did not take the command. The send then returns
        // false, warns and leaves no wait behind.
        QTest::newRow("no target took it") << QList<qint64>{-1} << QByteArray() << false
                                           << Notices{replyNotice("没有链路接收该命令", "警告")};
    }
    void scriptedExchanges()
    {
        QFETCH(QList<qint64>, writeResults);
        QFETCH(QByteArray, answerInsideTheSend);
        QFETCH(bool, sent);
        QFETCH(Notices, expected);

        ReplyGround ground;
        ground.build(QStringLiteral("s1"));
        ScriptLink link;
        ground.hub()->addLink(&link, QStringLiteral("s1"));
        link.setConnected(true);
        link.writeResults = writeResults;
        // Runs inside the link's write, so the answer arrives before send() returns. It can be
        // matched only if the wait is already open when the bytes go out; opening it after the
        // write would lose the reply and leave the wait to its time-out.
        link.onWrite = [&](const QByteArray &) {
            if (!answerInsideTheSend.isEmpty())
                link.feed(answerInsideTheSend);
        };
        QSignalSpy notices(ground.context(), &RuntimeContext::notificationRequested);

        const EncodedCommand command = textCommand("s1");
        QCOMPARE(ground.send(command, textExpectation("OK", "ERR", 60000)), sent);
        // Checked without running the event loop: the notice has to be there, and the wait gone,
        // by the time send() returns.
        QCOMPARE(replyNotices(notices), expected);
        QVERIFY(ground.context()->replyWaits().isEmpty());
        // The link is destroyed before the ground, being declared after it, so the hub must let go
        // of it first.
        ground.hub()->removeLink(&link);
    }

    // A device that keeps talking without matching must not make the buffer grow for the whole
    // time-out. Trimming may not end the wait or give a notice either.
    void aNeverMatchingStreamStaysBounded()
    {
        ReplyGround ground;
        ground.build(QStringLiteral("s1"));
        ScriptLink link;
        ground.hub()->addLink(&link, QStringLiteral("s1"));
        link.setConnected(true);
        QSignalSpy notices(ground.context(), &RuntimeContext::notificationRequested);
        QVERIFY(ground.send(textCommand("s1"), textExpectation("NEVER", "", 60000)));

        const QByteArray chunk(1000, 'x');
        // 70 chunks make 70000 bytes, enough to pass the limit of 65536 once but not twice.
        for (int i = 0; i < 70; ++i)
            link.feed(chunk);
        const RuntimeContext::ReplyWait *wait = ground.onlyWait();
        QVERIFY(wait);
        QVERIFY(wait->buffer.size() <= 65536);
        // Cut to the newest 32768 bytes at 66000, then 4000 more.
        QCOMPARE(wait->buffer.size(), 32768 + 4000);
        QVERIFY(replyNotices(notices).isEmpty());
        ground.hub()->removeLink(&link);
    }

    // The extension acts as a lower limit of 5000 ms: a shorter time-out is raised to it, a longer
    // one is kept and not cut down.
    void responsePendingExtendsTheWait_data()
    {
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<int>("extendedMs");
        QTest::newRow("1000 ms becomes 5000 ms") << 1000 << 5000;
        QTest::newRow("8000 ms stays") << 8000 << 8000;
    }
    void responsePendingExtendsTheWait()
    {
        QFETCH(int, timeoutMs);
        QFETCH(int, extendedMs);
        ReplyGround ground;
        ground.build(QStringLiteral("can1"));
        // The random name keeps this exchange apart from others on the virtual bus, such as a
        // second run of the test at the same time.
        const QString bus = QStringLiteral("rtwait-%1").arg(QRandomGenerator::global()->generate());
        CanLink tester;
        CanLink ecu;
        QString error;
        QVERIFY2(tester.open(isoTpSettings(bus, IsoTpRole::Tester.toString()), {}, {}, {}, &error), qPrintable(error));
        QVERIFY2(ecu.open(isoTpSettings(bus, IsoTpRole::Ecu.toString()), {}, {}, {}, &error), qPrintable(error));
        ground.hub()->addLink(&tester, QStringLiteral("can1"));
        // The ECU asks for patience first; the test gives the positive response later.
        QByteArrayList requests;
        connect(&ecu, &CanLink::frameDecoded, &ecu, [&](const CanFrame &frame, const Message &) {
            // Only the tester's requests are answered; frames with another identifier are left
            // alone.
            if (frame.id != 0x7E0)
                return;
            requests.append(frame.data);
            // The answer to service 22 that says the real response is still to come. It must
            // neither fail the wait nor complete it.
            ecu.sendFrame(canFrameOf(0x7E8, "7F2278"));
        });
        QSignalSpy notices(ground.context(), &RuntimeContext::notificationRequested);

        EncodedCommand command;
        command.kind = EncodedCommand::RawCanFrame;
        command.canFrame = canFrameOf(0x7E0, "22F190");
        command.target = DataRoute{QStringLiteral("can1"), QString()};
        // The pattern is compared as a prefix: the response sent further down is 62F19001, one
        // byte longer.
        QVERIFY(ground.send(command, canExpectation("62F190", timeoutMs)));
        const RuntimeContext::ReplyWait *wait = ground.onlyWait();
        QVERIFY(wait);
        // The wait remembers the identifier it asked with, which theRequestsEchoIsNoReply()
        // depends on.
        QCOMPARE(wait->requestId, std::optional<CanId>(CanId{0x7E0, false}));
        // The wait is fetched anew on every pass and checked for null, since it may end while
        // events run. In the first row the pending answer has to arrive within the original 1000
        // ms.
        QVERIFY(QTest::qWaitFor([&] { return ground.onlyWait() && ground.onlyWait()->responsePending; }, 5000));
        // One request only: being told to wait does not make the tester ask again.
        QCOMPARE(requests, QByteArrayList{QByteArray::fromHex("22F190")});
        QVERIFY(ground.onlyWait()->timer->isActive());
        QCOMPARE(ground.onlyWait()->timer->interval(), extendedMs);
        QVERIFY(notices.isEmpty());

        // The final answer is sent only after the extended timer has been checked, since it ends
        // the wait and takes the timer with it.
        QVERIFY(ecu.sendFrame(canFrameOf(0x7E8, "62F19001"), &error));
        QVERIFY(QTest::qWaitFor([&] { return !notices.isEmpty(); }, 5000));
        QCOMPARE(replyNotices(notices), Notices{replyNotice("设置成功", "成功")});
        QVERIFY(ground.context()->replyWaits().isEmpty());
        // Only the tester was added to the hub; the ECU stands outside the project and needs no
        // removal.
        ground.hub()->removeLink(&tester);
    }

    // On this channel the link receives its own frame back. The echo must not count as the
    // device's answer, so the wait has to end by its time-out.
    void theRequestsEchoIsNoReply()
    {
        ReplyGround ground;
        ground.build(QStringLiteral("can1"));
        CanLink link;
        CanSettings settings;
        settings.adapter = CanAdapter::Virtual.toString();
        settings.channel = QStringLiteral("Loopback ");
        QString error;
        QVERIFY2(link.open(settings, {}, {}, {}, &error), qPrintable(error));
        ground.hub()->addLink(&link, QStringLiteral("can1"));
        QSignalSpy frames(ground.hub(), &CommHub::canFrameDecoded);
        QSignalSpy notices(ground.context(), &RuntimeContext::notificationRequested);

        EncodedCommand command;
        command.kind = EncodedCommand::RawCanFrame;
        command.canFrame = canFrameOf(0x123, "01");
        command.target = DataRoute{QStringLiteral("can1"), QString()};
        // Without prefixes any payload would do: only the identifier keeps the echo out.
        QVERIFY(ground.send(command, canExpectation("", 500)));
        // The echo has to be seen before the check for silence means anything; otherwise the test
        // would also pass with no echo at all.
        QVERIFY(QTest::qWaitFor([&] { return !frames.isEmpty(); }, 5000));
        QCOMPARE(frames.constFirst().at(0).value<CanFrame>().id, 0x123u);
        QVERIFY(notices.isEmpty());
        // With the echo ignored nothing else arrives, and the 500 ms time-out gives the one
        // warning.
        QVERIFY(QTest::qWaitFor([&] { return !notices.isEmpty(); }, 5000));
        QCOMPARE(replyNotices(notices), Notices{replyNotice("设备无响应", "警告")});
        ground.hub()->removeLink(&link);
    }

private:
    // Takes the payload as hex text, two digits for each byte: "22F190" gives three bytes. Fields
    // other than identifier and data keep their defaults.
    static CanFrame canFrameOf(quint32 id, const char *hex)
    {
        CanFrame frame;
        frame.id = id;
        frame.data = QByteArray::fromHex(hex);
        return frame;
    }
    // Tester and ECU get the same bus name and differ only in their role, which is what lets them
    // talk to each other.
    static CanSettings isoTpSettings(const QString &bus, const QString &role)
    {
        CanSettings settings;
        settings.adapter = CanAdapter::Virtual.toString();
        settings.channel = bus;
        settings.transport = CanTransportMode::IsoTp.toString();
        settings.isoTpRole = role;
        return settings;
    }
    // Filled in by hand, without the encoder, so the notice texts have to be set here to match
    // what the tests expect. Empty hex text gives an empty success pattern, which accepts any
    // payload, and no failure pattern is set.
    static CommandEncoder::ReplyExpectation canExpectation(const char *successHex, int timeoutMs)
    {
        CommandEncoder::ReplyExpectation expectation;
        expectation.can = true;
        expectation.bytePatterns = true;
        expectation.timeoutMs = timeoutMs;
        expectation.successBytes = QByteArray::fromHex(successHex);
        expectation.successMessage = QStringLiteral("设置成功");
        expectation.failureMessage = QStringLiteral("设置失败");
        return expectation;
    }
};

TMSL_TEST_MAIN(TestReplyWaits)
#include "tst_reply_waits.moc"
