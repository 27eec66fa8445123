#include "comm/can/can_link.h"
#include "comm/can/isotp_transport.h"
#include "comm/can/j1939_transport.h"
#include "core/can/j1939.h"
#include "tests/comm/support/link_recorder.h"
#include "tests/comm/support/test_can_link.h"
#include "tests/support/can_test_frames.h"
#include "tests/support/test_main.h"
#include "tests/support/test_support.h"

#include <QDateTime>
#include <QSignalSpy>
#include <QTest>

#include <functional>

Q_DECLARE_METATYPE(tmsl::CanCommand)

using namespace tmsl;
using tmsl::test::TestCanLink;

namespace {

QString sendDbc()
{
    return test::testDataDir(__FILE__) + QStringLiteral("/fixtures/can/send.dbc");
}

CanSettings sendSettings(const QString &transport = QString())
{
    CanSettings settings;
    settings.adapter = QStringLiteral("fake");
    settings.channel = QStringLiteral("fake0");
    settings.transport = transport;
    return settings;
}

bool openSendLink(TestCanLink &link, const CanSettings &settings = sendSettings(), const QString &signalLines = {})
{
    QString error;
    if (link.open(settings, sendDbc(), signalLines, {}, &error))
        return true;
    qWarning("%s", qPrintable(error));
    return false;
}

CanCommand signalCommand(const QString &target, const QString &assignments, std::optional<qint32> cycle = 0)
{
    CanCommand command;
    command.canId = target;
    command.signalText = assignments;
    command.cycleMs = cycle;
    return command;
}

CanFrame canFrameOf(quint32 id, const QByteArray &data, bool fd = false, bool extended = false)
{
    CanFrame frame;
    frame.id = id;
    frame.extended = extended;
    frame.fd = fd;
    frame.data = data;
    return frame;
}

// Every refusal must come back through the out-parameter alone.
struct Silence {
    explicit Silence(CanLink &link) : recorder(&link)
    {
        QObject::connect(&link, &CanLink::canFrames, &recorder, [this] { recorder.events.append(QStringLiteral("frames")); });
    }
    LinkRecorder recorder;
};

// A Feedback frame received now, so the initial state takes it.
CanFrame feedback(const char *payload)
{
    CanFrame frame = canFrame(0x200, false, payload);
    frame.monotonicMs = Can::monotonicMs();
    return frame;
}

QString spacedHex(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

} // namespace

class TestCanLinkSend : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void prepareBeforeAnyOpenIsRefused()
    {
        TestCanLink link;
        QString error;
        QVERIFY(!link.prepare(signalCommand(QStringLiteral("Command"), QStringLiteral("Mode=1")), &error));
        QCOMPARE(error, QStringLiteral("CAN 未连接"));
        QVERIFY(!link.prepareRawFrame(canFrameOf(0x100, "\x01"), &error));
        QCOMPARE(error, QStringLiteral("CAN 未连接"));
        QVERIFY(!link.sendFrame(canFrameOf(0x100, "\x01"), &error));
        QCOMPARE(error, QStringLiteral("CAN 未连接"));
    }

    void disconnectedClosingAndStaleAreRefused()
    {
        TestCanLink link;
        QVERIFY(openSendLink(link));
        Silence silence(link);
        QString error;
        const auto stale = link.prepare(signalCommand(QStringLiteral("Command"), QStringLiteral("Mode=1")), &error);
        QVERIFY2(stale, qPrintable(error));
        QVERIFY(link.canCommit(*stale, &error));

        link.fake()->transmitState()->closing = true;
        QVERIFY(!link.checkSendAvailable(&error));
        QCOMPARE(error, QStringLiteral("CAN 未连接"));
        QVERIFY(!link.canCommit(*stale, &error));
        QCOMPARE(error, QStringLiteral("CAN 未连接"));
        link.fake()->transmitState()->closing = false;

        QVERIFY(openSendLink(link));
        QVERIFY(!link.canCommit(*stale, &error));
        QCOMPARE(error, QStringLiteral("CAN 未连接"));
        QVERIFY(!link.commit(*stale, &error));
        QCOMPARE(error, QStringLiteral("CAN 未连接"));

        link.close();
        silence.recorder.events.clear();
        QVERIFY(!link.prepareRawFrame(canFrameOf(0x100, "\x01"), &error));
        QCOMPARE(error, QStringLiteral("CAN 未连接"));
        // The signal set outlives the close, so preparing still works; committing does not.
        const auto afterClose = link.prepare(signalCommand(QStringLiteral("Command"), QStringLiteral("Mode=1")), &error);
        QVERIFY2(afterClose, qPrintable(error));
        QVERIFY(!link.canCommit(*afterClose, &error));
        QCOMPARE(error, QStringLiteral("CAN 未连接"));
        QCOMPARE(silence.recorder.events, QStringList());
        QCOMPARE(link.log->count(QStringLiteral("send")), 0);
    }

    void busOffRefusesUntilTheBusIsNormal()
    {
        TestCanLink link;
        QVERIFY(openSendLink(link));
        QString error;
        const auto before = link.prepare(signalCommand(QStringLiteral("Command"), QStringLiteral("Mode=1")), &error);
        QVERIFY(before);
        link.fake()->setBusState(CanBusState::BusOff);
        Silence silence(link);
        const QString busOff = QStringLiteral("CAN 总线关闭，未发送报文");
        QVERIFY(!link.checkSendAvailable(&error));
        QCOMPARE(error, busOff);
        QVERIFY(!link.prepareRawFrame(canFrameOf(0x100, "\x01"), &error));
        QCOMPARE(error, busOff);
        // Preparing does not look at the bus.
        const auto during = link.prepare(signalCommand(QStringLiteral("Command"), QStringLiteral("Mode=2")), &error);
        QVERIFY2(during, qPrintable(error));
        QVERIFY(!link.canCommit(*during, &error));
        QCOMPARE(error, busOff);
        QVERIFY(!link.commit(*before, &error));
        QCOMPARE(error, busOff);
        QCOMPARE(silence.recorder.events, QStringList());

        link.fake()->setBusState(CanBusState::Normal);
        QVERIFY(link.canCommit(*during, &error));
        QVERIFY(link.commit(*during, &error));
        QCOMPARE(link.log->sent().size(), 1);
    }

    void preparingRefuses_data()
    {
        QTest::addColumn<QString>("transport");
        QTest::addColumn<QString>("initialState");
        QTest::addColumn<CanCommand>("command");
        QTest::addColumn<QString>("expected");
        CanCommand inlineFd;
        inlineFd.canId = QStringLiteral("300");
        inlineFd.fd = true;
        inlineFd.payload = QByteArray(3, '\x01');
        CanCommand isoTpEmpty;
        isoTpEmpty.canId = QStringLiteral("7E0");
        isoTpEmpty.payload = QByteArray();
        QTest::newRow("FD DBC message on a classic channel")
            << QString() << QString() << signalCommand(QStringLiteral("Wide"), QStringLiteral("Value=1"))
            << QStringLiteral("报文 Wide 是 CAN FD 报文，请在 CAN 卡片上勾选 CAN FD 后重新连接");
        QTest::newRow("FD inline identifier on a classic channel")
            << QString() << QString() << inlineFd
            << QStringLiteral("报文 0x300 是 CAN FD 报文，请在 CAN 卡片上勾选 CAN FD 后重新连接");
        QTest::newRow("unknown message")
            << QString() << QString() << signalCommand(QStringLiteral("Nope"), QStringLiteral("Value=1"))
            << QStringLiteral("DBC 中没有报文 Nope，它也不是有效的 CAN ID");
        QTest::newRow("unknown signal")
            << QString() << QString() << signalCommand(QStringLiteral("Command"), QStringLiteral("Nope=1"))
            << QStringLiteral("报文 Command 没有信号 Nope");
        QTest::newRow("initial state without feedback")
            << QString() << QStringLiteral("Command=Feedback")
            << signalCommand(QStringLiteral("Command"), QStringLiteral("Level=1"))
            << QStringLiteral("尚未收到 Feedback 的完整状态，不能初始化 Command，请先接收反馈");
        QTest::newRow("ISO-TP refuses an empty message")
            << QStringLiteral("ISO-TP") << QString() << isoTpEmpty << QStringLiteral("ISO-TP 报文载荷不能为空");
    }

    void preparingRefuses()
    {
        QFETCH(QString, transport);
        QFETCH(QString, initialState);
        QFETCH(CanCommand, command);
        QFETCH(QString, expected);
        TestCanLink link;
        CanSettings settings = sendSettings(transport);
        settings.initialState = initialState;
        // Raw payloads need an identifier that no signal definition claims.
        QString openError;
        QVERIFY2(link.open(settings, command.payload ? QString() : sendDbc(), {}, {}, &openError),
                 qPrintable(openError));
        Silence silence(link);
        QString error;
        QVERIFY(!link.prepare(command, &error));
        QCOMPARE(error, expected);
        QCOMPARE(silence.recorder.events, QStringList());
    }

    void valueThatCannotBeEncodedGivesTheSignalSetText()
    {
        TestCanLink link;
        QVERIFY(openSendLink(link));
        const CanCommand command = signalCommand(QStringLiteral("Command"), QStringLiteral("Mode=abc"));
        QString expected;
        QVERIFY(!link.signalSet()->preparePayload(command, &expected));
        QVERIFY(!expected.isEmpty());
        QString error;
        QVERIFY(!link.prepare(command, &error));
        QCOMPARE(error, expected);
    }

    void rawFramesAreCheckedAndPadded_data()
    {
        QTest::addColumn<QString>("transport");
        QTest::addColumn<bool>("fdChannel");
        QTest::addColumn<CanFrame>("frame");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("length");
        const CanFrame j1939Long = canFrameOf(0x18EF2080, QByteArray(20, '\x22'), false, true);
        QTest::newRow("FD frame on a classic channel")
            << QString() << false << canFrameOf(0x100, QByteArray(9, '\x01'), true)
            << QStringLiteral("通道是经典 CAN，不能发送 CAN FD 报文（勾选 CAN FD 后重新连接）") << 0;
        QTest::newRow("FD 9 bytes padded to 12") << QString() << true << canFrameOf(0x100, QByteArray(9, '\x01'), true)
                                                 << QString() << 12;
        QTest::newRow("FD 65 bytes") << QString() << true << canFrameOf(0x100, QByteArray(65, '\x01'), true)
                                     << QStringLiteral("CAN FD 数据最多 64 字节") << 0;
        QTest::newRow("classic 20 bytes without a transport")
            << QString() << false << j1939Long
            << QStringLiteral("经典 CAN 单帧最多 8 字节；请勾选 CAN FD 或在 CAN 卡片中启用 J1939 / GB/T 27930 多帧传输") << 0;
        QTest::newRow("classic 20 bytes on J1939") << QStringLiteral("J1939") << false << j1939Long << QString() << 20;
        QTest::newRow("ISO-TP multi-frame on a functional identifier")
            << QStringLiteral("ISO-TP") << false << canFrameOf(0x7DF, QByteArray(20, '\x01'))
            << QStringLiteral("ISO-TP 功能寻址不支持发送多帧报文，请使用物理寻址 ID") << 0;
        QTest::newRow("classic 8 bytes as given") << QString() << false << canFrameOf(0x100, QByteArray(8, '\x05'))
                                                  << QString() << 8;
    }

    void rawFramesAreCheckedAndPadded()
    {
        QFETCH(QString, transport);
        QFETCH(bool, fdChannel);
        QFETCH(CanFrame, frame);
        QFETCH(QString, expected);
        QFETCH(int, length);
        TestCanLink link;
        CanSettings settings = sendSettings(transport);
        settings.fd = fdChannel;
        QVERIFY(openSendLink(link, settings));
        Silence silence(link);
        QString error;
        const auto prepared = link.prepareRawFrame(frame, &error);
        QCOMPARE(error, expected);
        QCOMPARE(bool(prepared), expected.isEmpty());
        if (prepared) {
            QCOMPARE(prepared->frame.data.size(), length);
            QVERIFY(prepared->frame.data.startsWith(frame.data));
            QVERIFY(prepared->writtenMask.isEmpty() && prepared->basePayload.isEmpty());
            QCOMPARE(prepared->cycle, 0);
            QVERIFY(!prepared->fromSignals);
            QCOMPARE(prepared->generation, link.connectionGeneration());
        }
        QCOMPARE(silence.recorder.events, QStringList());
    }

    void flagsOfPreparedCommands_data()
    {
        QTest::addColumn<bool>("switchOn");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("bitrateSwitch");
        QTest::addColumn<bool>("mapped");
        QTest::newRow("FD message, switch on") << true << QStringLiteral("Wide") << true << false;
        QTest::newRow("FD message, switch off") << false << QStringLiteral("Wide") << false << false;
        QTest::newRow("classic message, switch on, mapped") << true << QStringLiteral("Command") << false << true;
        QTest::newRow("unmapped classic message") << true << QStringLiteral("Other") << false << false;
    }

    void flagsOfPreparedCommands()
    {
        QFETCH(bool, switchOn);
        QFETCH(QString, target);
        QFETCH(bool, bitrateSwitch);
        QFETCH(bool, mapped);
        TestCanLink link;
        CanSettings settings = sendSettings();
        settings.fd = true;
        settings.bitrateSwitch = switchOn;
        settings.initialState = QStringLiteral("Command=Feedback");
        QVERIFY(openSendLink(link, settings));
        link.fake()->inject({feedback("0500000000000000")});
        const QString assignment = target == QStringLiteral("Command") ? QStringLiteral("Level=1")
                                                                       : QStringLiteral("Value=1");
        QString error;
        const auto prepared = link.prepare(signalCommand(target, assignment), &error);
        QVERIFY2(prepared, qPrintable(error));
        QCOMPARE(prepared->frame.bitrateSwitch, bitrateSwitch);
        QCOMPARE(prepared->frame.initialStateMapped, mapped);
        QVERIFY(prepared->fromSignals);
        QCOMPARE(prepared->writtenMask.size(), prepared->frame.data.size());

    }

    void composingKeepsTheBitsLastWritten()
    {
        TestCanLink link;
        CanSettings settings = sendSettings();
        settings.initialState = QStringLiteral("Command=Feedback");
        QVERIFY(openSendLink(link, settings));
        link.fake()->inject({feedback("0500000000000000")});
        QString error;
        // The first command takes the unwritten Mode from the initial state.
        QVERIFY2(link.commit(*link.prepare(signalCommand(QStringLiteral("Command"), QStringLiteral("Level=1")), &error),
                             &error),
                 qPrintable(error));
        QCOMPARE(spacedHex(link.log->sent().at(0).data), QStringLiteral("05 01 00 00 00 00 00 00"));
        QVERIFY(link.log->sent().at(0).initialStateMapped);
        link.fake()->confirm();

        // The feedback changes, but the second command keeps the first one's Mode.
        link.fake()->inject({feedback("0700000000000000")});
        const auto second = link.prepare(signalCommand(QStringLiteral("Command"), QStringLiteral("Level=2")), &error);
        QVERIFY2(second, qPrintable(error));
        QCOMPARE(spacedHex(second->frame.data), QStringLiteral("05 02 00 00 00 00 00 00"));
        QVERIFY(link.commit(*second, &error));
        QCOMPARE(spacedHex(link.log->sent().at(1).data), QStringLiteral("05 02 00 00 00 00 00 00"));

        // A raw frame goes as given.
        link.fake()->confirm();
        QVERIFY(link.sendFrame(canFrameOf(0x100, QByteArray::fromHex("0AFF")), &error));
        QCOMPARE(spacedHex(link.log->sent().at(2).data), QStringLiteral("0A FF"));
    }

    void secondCommandWaitsAndSeesTheFirstBits()
    {
        TestCanLink link;
        QVERIFY(openSendLink(link));
        QString error;
        QVERIFY(link.commit(*link.prepare(signalCommand(QStringLiteral("Command"), QStringLiteral("Mode=3"))), &error));
        QVERIFY(link.commit(*link.prepare(signalCommand(QStringLiteral("Command"), QStringLiteral("Level=9"))), &error));
        // Another message never waits behind it.
        QVERIFY(link.commit(*link.prepare(signalCommand(QStringLiteral("Other"), QStringLiteral("Value=4"))), &error));
        QCOMPARE(link.log->sent().size(), 2);
        QCOMPARE(link.log->sent().at(1).id, 0x302u);
        QVERIFY(link.hasPendingWrite(QString()));

        link.fake()->confirm(1);
        // The next frame is dispatched later, never inside the completion.
        QCOMPARE(link.log->sent().size(), 2);
        QTRY_COMPARE(link.log->sent().size(), 3);
        const CanFrame second = link.log->sent().at(2);
        QCOMPARE(second.id, 0x100u);
        QCOMPARE(spacedHex(second.data), QStringLiteral("03 09 00 00 00 00 00 00"));
        QVERIFY(second.submissionId > link.log->sent().at(1).submissionId);
        link.fake()->confirm();
        QTRY_VERIFY(!link.hasPendingWrite(QString()));
    }

    void fullQueueRefusesOnlyBusyMessages()
    {
        TestCanLink link;
        QVERIFY(openSendLink(link));
        QString error;
        const auto busy = link.prepareRawFrame(canFrameOf(0x100, "\x01"), &error);
        QVERIFY(busy);
        for (int i = 0; i <= 4096; ++i)
            QVERIFY2(link.commit(*busy, &error), qPrintable(error));
        QCOMPARE(link.log->sent().size(), 1);
        Silence silence(link);
        QVERIFY(!link.canCommit(*busy, &error));
        QCOMPARE(error, QStringLiteral("CAN 发送队列已满"));
        QVERIFY(!link.commit(*busy, &error));
        QCOMPARE(error, QStringLiteral("CAN 发送队列已满"));
        const auto idle = link.prepareRawFrame(canFrameOf(0x101, "\x01"), &error);
        QVERIFY(link.canCommit(*idle, &error));
        QCOMPARE(silence.recorder.events, QStringList());
        // One waiting command leaves the queue, and the message may queue again.
        link.fake()->confirm();
        QTRY_COMPARE(link.log->sent().size(), 2);
        QVERIFY(link.canCommit(*busy, &error));
    }

    void busOffDropsWaitingCommandsSilently()
    {
        TestCanLink link;
        QVERIFY(openSendLink(link));
        QString error;
        const auto prepared = link.prepareRawFrame(canFrameOf(0x100, "\x01"), &error);
        for (int i = 0; i < 3; ++i)
            QVERIFY(link.commit(*prepared, &error));
        LinkRecorder events(&link);
        link.fake()->setBusState(CanBusState::BusOff);
        link.fake()->setBusState(CanBusState::Normal);
        QCOMPARE(events.only(QStringLiteral("error:")),
                 QStringList{QStringLiteral("error:CAN 总线状态: 总线关闭（fake），断开后重新连接可恢复@")});
        link.fake()->confirm();
        QTRY_VERIFY(!link.hasPendingWrite(QString()));
        QTest::qWait(20);
        QCOMPARE(link.log->sent().size(), 1);
        QCOMPARE(events.only(QStringLiteral("error:")).size(), 1);
        // The message is idle again.
        QVERIFY(link.commit(*prepared, &error));
        QCOMPARE(link.log->sent().size(), 2);
    }

    void staleConfirmationChangesNothing()
    {
        TestCanLink link;
        QVERIFY(openSendLink(link));
        QString error;
        const auto prepared = link.prepareRawFrame(canFrameOf(0x100, "\x01"), &error);
        QVERIFY(link.commit(*prepared, &error));
        QVERIFY(link.commit(*prepared, &error));
        CanFrame stale = link.fake()->pending().constFirst();
        stale.submissionId += 100;
        Q_EMIT link.fake()->framesSent({stale});
        CanFrame none = stale;
        none.submissionId = 0;
        Q_EMIT link.fake()->framesSent({none});
        QTest::qWait(20);
        QCOMPARE(link.log->sent().size(), 1);
        QVERIFY(link.hasPendingWrite(QString()));
        QCOMPARE(link.sentFrames, quint64(2));
        link.fake()->confirm();
        QTRY_COMPARE(link.log->sent().size(), 2);
    }

    void queuedComposeFailureIsReportedAndTheNextGoes()
    {
        TestCanLink link;
        CanSettings settings = sendSettings();
        settings.initialState = QStringLiteral("Command=Feedback");
        settings.initialStateMaxAgeMs = 150;
        QVERIFY(openSendLink(link, settings));
        link.fake()->inject({feedback("0500000000000000")});
        QString error;
        QVERIFY(link.sendFrame(canFrameOf(0x100, "\x01"), &error));
        const auto command = link.prepare(signalCommand(QStringLiteral("Command"), QStringLiteral("Level=1")), &error);
        QVERIFY2(command, qPrintable(error));
        QVERIFY(link.commit(*command, &error));
        QVERIFY(link.sendFrame(canFrameOf(0x100, "\x02"), &error));
        LinkRecorder events(&link);
        QTest::qWait(250);
        link.fake()->confirm();
        QTRY_COMPARE(link.log->sent().size(), 2);
        QCOMPARE(spacedHex(link.log->sent().at(1).data), QStringLiteral("02"));
        QCOMPARE(events.only(QStringLiteral("error:")),
                 QStringList{QStringLiteral("error:Feedback 的反馈已过期，不能初始化 Command，请等待新反馈@")});
    }

    void framesAreRoutedByTransport()
    {
        TestCanLink isoTpLink;
        QVERIFY(openSendLink(isoTpLink, sendSettings(QStringLiteral("ISO-TP"))));
        QList<CanFrame> reported;
        connect(&isoTpLink, &CanLink::canFrames, this, [&reported](const QList<CanFrame> &frames, bool sent) {
            if (sent)
                reported += frames;
        });
        QString error;
        // An ISO-TP single frame goes through the transport too.
        QVERIFY2(isoTpLink.sendFrame(canFrameOf(0x7E0, QByteArray::fromHex("0201")), &error), qPrintable(error));
        const CanFrame wire = isoTpLink.log->sent().constFirst();
        QVERIFY(wire.isoTp);
        QVERIFY(wire.transportSequence != 0);
        QCOMPARE(spacedHex(wire.data), QStringLiteral("02 02 01 CC CC CC CC CC"));
        isoTpLink.fake()->confirm();
        QCOMPARE(reported.size(), 2);
        QCOMPARE(reported.at(1).id, 0x7E0u);
        QVERIFY(reported.at(1).isoTp);
        QCOMPARE(reported.at(1).transportFrames, quint16(1));
        QCOMPARE(spacedHex(reported.at(1).data), QStringLiteral("02 01"));
        QVERIFY(!isoTpLink.hasPendingWrite(QString()));

        // FD frames and frames of up to 8 bytes go to the driver as they are.
        TestCanLink plain;
        CanSettings fd = sendSettings();
        fd.fd = true;
        QVERIFY(openSendLink(plain, fd));
        QVERIFY(plain.sendFrame(canFrameOf(0x101, QByteArray(12, '\x03'), true), &error));
        QVERIFY(plain.sendFrame(canFrameOf(0x102, QByteArray(8, '\x04')), &error));
        QCOMPARE(plain.log->sent().size(), 2);
        QCOMPARE(plain.log->sent().at(0).data.size(), 12);
        QVERIFY(plain.log->sent().at(0).submissionId != 0);
        QCOMPARE(plain.log->sent().at(1).transportSequence, quint64(0));
    }

    void j1939MessagesReportTheSourceUsed()
    {
        TestCanLink link;
        CanSettings settings = sendSettings(QStringLiteral("J1939"));
        settings.localAddress = QStringLiteral("80");
        settings.tpIntervalMs = 0;
        QVERIFY(openSendLink(link, settings));
        QList<CanFrame> messages;
        connect(&link, &CanLink::canFrames, this, [&messages](const QList<CanFrame> &frames, bool sent) {
            for (const CanFrame &frame : frames) {
                if (sent && frame.transportFrames != 0)
                    messages.append(frame);
            }
        });
        QString error;
        // A broadcast from source 0xFE: the transport sends it from the local address.
        const CanFrame message = canFrameOf(0x18FEF1FE, QByteArray(20, '\x5A'), false, true);
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        QVERIFY2(link.sendFrame(message, &error), qPrintable(error));
        QCOMPARE(J1939::unpack(link.log->sent().constFirst().id).pgn, 0xEC00u);
        QVERIFY(link.hasPendingWrite(QString()) == false);
        QVERIFY(QTest::qWaitFor(
            [&] {
                link.fake()->confirm();
                return !messages.isEmpty();
            },
            5000));
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.at(0).id, 0x18FEF180u);
        QCOMPARE(messages.at(0).transportFrames, quint16(3));
        QVERIFY(messages.at(0).timestampMs >= before);
        QCOMPARE(link.sentFrames, quint64(4));
    }

    void completionSignalsFollowTheDriver()
    {
        TestCanLink link;
        QVERIFY(openSendLink(link));
        LinkRecorder events(&link);
        QString error;
        QVERIFY(link.sendFrame(canFrameOf(0x100, QByteArray::fromHex("0102")), &error));
        QVERIFY(link.sendFrame(canFrameOf(0x101, QByteArray::fromHex("03")), &error));
        QCOMPARE(events.events, QStringList());
        link.fake()->confirm();
        QCOMPARE(link.sentFrames, quint64(2));
        QCOMPARE(events.only(QStringLiteral("sent:")),
                 (QStringList{QStringLiteral("sent:") + Can::frameLine(link.log->sent().at(0)) + u'@',
                              QStringLiteral("sent:") + Can::frameLine(link.log->sent().at(1)) + u'@'}));
        QCOMPARE(events.sources.at(0).encoding, QStringLiteral("utf-8"));

        // A frame the driver loses later fails its submission and is reported.
        QVERIFY(link.sendFrame(canFrameOf(0x100, QByteArray::fromHex("05")), &error));
        QVERIFY(link.sendFrame(canFrameOf(0x100, QByteArray::fromHex("06")), &error));
        events.events.clear();
        link.fake()->refuse(QStringLiteral("发送超时"));
        QCOMPARE(events.events, QStringList{QStringLiteral("error:发送超时@")});
        QTRY_COMPARE(link.log->sent().size(), 4);
        QCOMPARE(spacedHex(link.log->sent().at(3).data), QStringLiteral("06"));
    }

    void refusedWireFrameGoesToTheTransport()
    {
        TestCanLink link;
        QVERIFY(openSendLink(link, sendSettings(QStringLiteral("ISO-TP"))));
        LinkRecorder events(&link);
        QString error;
        QVERIFY(link.sendFrame(canFrameOf(0x7E0, QByteArray(20, '\x11')), &error));
        QCOMPARE(link.isoTpTransport()->transmissionCount(), 1);
        link.fake()->refuse(QStringLiteral("发送超时"));
        QCOMPARE(link.isoTpTransport()->transmissionCount(), 0);
        QCOMPARE(events.only(QStringLiteral("error:")).size(), 1);
        QVERIFY(!link.hasPendingWrite(QString()));
        QVERIFY(link.sendFrame(canFrameOf(0x7E0, QByteArray::fromHex("0201")), &error));
        QCOMPARE(link.log->sent().size(), 2);
    }

    void busOffEndsATransferOnce()
    {
        TestCanLink link;
        QVERIFY(openSendLink(link, sendSettings(QStringLiteral("ISO-TP"))));
        QString error;
        QVERIFY(link.sendFrame(canFrameOf(0x7E0, QByteArray(20, '\x11')), &error));
        link.fake()->confirm();
        QCOMPARE(link.isoTpTransport()->transmissionCount(), 1);
        LinkRecorder events(&link);
        link.fake()->setBusState(CanBusState::BusOff);
        QCOMPARE(events.only(QStringLiteral("error:")),
                 (QStringList{QStringLiteral("error:CAN 总线关闭，未发送报文@"),
                              QStringLiteral("error:CAN 总线状态: 总线关闭（fake），断开后重新连接可恢复@")}));
        QCOMPARE(link.isoTpTransport()->transmissionCount(), 0);
        QVERIFY(!link.hasPendingWrite(QString()));
    }

    void pendingWritesAreOneShotsAndQueues()
    {
        TestCanLink link;
        QVERIFY(openSendLink(link));
        QString error;
        // A cyclic command in flight does not count, nor does its legacy resend.
        QVERIFY(link.commit(*link.prepare(signalCommand(QStringLiteral("Cyclic"), QStringLiteral("Value=1"),
                                                        std::nullopt)),
                            &error));
        QVERIFY(!link.hasPendingWrite(QString()));
        link.fake()->confirm();
        QTRY_VERIFY(link.log->sent().size() >= 2);
        QVERIFY(!link.fake()->pending().isEmpty());
        QVERIFY(!link.hasPendingWrite(QString()));
        QCOMPARE(link.log->sent().at(1).data, link.log->sent().at(0).data);

        // A raw frame in flight does not count; anything queued does.
        QVERIFY(link.sendFrame(canFrameOf(0x101, "\x01"), &error));
        QVERIFY(!link.hasPendingWrite(QString()));
        QVERIFY(link.sendFrame(canFrameOf(0x101, "\x02"), &error));
        QVERIFY(link.hasPendingWrite(QString()));
        link.close();
        QVERIFY(!link.hasPendingWrite(QString()));

        // A one-shot signal command in flight counts.
        QVERIFY(openSendLink(link));
        QVERIFY(link.commit(*link.prepare(signalCommand(QStringLiteral("Other"), QStringLiteral("Value=1"))), &error));
        QVERIFY(link.hasPendingWrite(QString()));
        link.fake()->confirm();
        QVERIFY(!link.hasPendingWrite(QString()));
    }

    void transportWireFramesAreRecognised_data()
    {
        QTest::addColumn<QString>("transport");
        QTest::addColumn<CanFrame>("frame");
        QTest::addColumn<bool>("wire");
        CanFrame reassembled = canFrameOf(0x7E8, QByteArray(20, '\x01'));
        reassembled.transportFrames = 3;
        reassembled.isoTp = true;
        CanFrame flagged = canFrameOf(0x321, "\x01");
        flagged.isoTp = true;
        QTest::newRow("reassembled message") << QStringLiteral("ISO-TP") << reassembled << false;
        QTest::newRow("isoTp flag") << QString() << flagged << true;
        QTest::newRow("identifier the rules manage") << QStringLiteral("ISO-TP") << canFrameOf(0x7E8, "\x01") << true;
        QTest::newRow("same identifier without ISO-TP") << QString() << canFrameOf(0x7E8, "\x01") << false;
        QTest::newRow("TP.CM") << QStringLiteral("J1939") << canFrameOf(0x1CEC2080, "\x10", false, true) << true;
        QTest::newRow("TP.DT") << QString() << canFrameOf(0x1CEBFF80, "\x01", false, true) << true;
        QTest::newRow("other extended") << QStringLiteral("J1939") << canFrameOf(0x18FEF180, "\x01", false, true)
                                        << false;
        QTest::newRow("standard 0x2EC") << QString() << canFrameOf(0x2EC, "\x01") << false;
    }

    void transportWireFramesAreRecognised()
    {
        QFETCH(QString, transport);
        QFETCH(CanFrame, frame);
        QFETCH(bool, wire);
        TestCanLink link;
        QVERIFY(openSendLink(link, sendSettings(transport)));
        QCOMPARE(link.isTransportWireFrame(frame), wire);
    }

    void isoTpReplyIdentifiersNeedIsoTp()
    {
        TestCanLink isoTp;
        QVERIFY(openSendLink(isoTp, sendSettings(QStringLiteral("ISO-TP"))));
        QList<CanId> expected;
        for (quint32 id = 0x7E8; id <= 0x7EF; ++id)
            expected.append(CanId{id, false});
        QCOMPARE(isoTp.expectedIsoTpReplyIds(CanId{0x7DF, false}), expected);
        QCOMPARE(isoTp.matchesIsoTpReplyId(CanId{0x7E0, false}, CanId{0x7E8, false}), std::optional<bool>(true));
        QCOMPARE(isoTp.matchesIsoTpReplyId(CanId{0x7E0, false}, CanId{0x7E9, false}), std::optional<bool>(false));
        // A physical request the pairs do not list: the rules cannot tell.
        QCOMPARE(isoTp.matchesIsoTpReplyId(CanId{0x123, false}, CanId{0x7E8, false}), std::optional<bool>());

        TestCanLink j1939;
        QVERIFY(openSendLink(j1939, sendSettings(QStringLiteral("J1939"))));
        QCOMPARE(j1939.expectedIsoTpReplyIds(CanId{0x7DF, false}), QList<CanId>());
        QCOMPARE(j1939.matchesIsoTpReplyId(CanId{0x7E0, false}, CanId{0x7E8, false}), std::optional<bool>());
    }

    void teardownDuringSendsIsClean()
    {
        QString error;
        {
            TestCanLink link;
            QVERIFY(openSendLink(link));
            const auto prepared = link.prepareRawFrame(canFrameOf(0x100, "\x01"), &error);
            for (int i = 0; i < 3; ++i)
                QVERIFY(link.commit(*prepared, &error));
            QPointer<test::FakeCanBackend> fake = link.fake();
            const QList<CanFrame> pending = fake->pending();
            link.close();
            QVERIFY(!link.hasPendingWrite(QString()));
            QVERIFY(openSendLink(link));
            // A confirmation of the old connection reaches the new one: nothing moves.
            Q_EMIT link.fake()->framesSent(pending);
            QTest::qWait(20);
            QCOMPARE(link.log->sent().size(), 1);
            QVERIFY(link.commit(*link.prepareRawFrame(canFrameOf(0x100, "\x01"), &error), &error));
            QCOMPARE(link.log->sent().size(), 2);
        }
        {
            auto *link = new TestCanLink;
            QVERIFY(openSendLink(*link));
            QPointer<TestCanLink> guard(link);
            connect(link, &CanLink::canFrames, this, [link](const QList<CanFrame> &, bool sent) {
                if (sent)
                    delete link;
            });
            const auto prepared = link->prepareRawFrame(canFrameOf(0x100, "\x01"), &error);
            QVERIFY(link->commit(*prepared, &error));
            QVERIFY(link->commit(*prepared, &error));
            link->fake()->confirm();
            QVERIFY(!guard);
            QTest::qWait(20);
        }
    }

    void twoLinksOnTheVirtualBus()
    {
        const auto settingsOn = [](const QString &transport, const QString &address) {
            CanSettings settings;
            settings.adapter = QStringLiteral("虚拟 CAN");
            settings.channel = QStringLiteral("link-send-e2e");
            settings.transport = transport;
            settings.localAddress = address;
            settings.tpIntervalMs = 0;
            settings.isoTpPairs = QStringLiteral("7E0:7E8");
            return settings;
        };
        const auto openOn = [](CanLink &link, const CanSettings &settings) {
            QString error;
            if (!link.openAsync(settings, sendDbc(), {}, {}, &error))
                return false;
            return QTest::qWaitFor([&link] { return link.isConnected(); }, 5000);
        };
        struct Seen {
            QList<CanFrame> sent;
            QList<CanFrame> delivered;
            QList<Message> messages;
        };
        const auto watch = [](CanLink &link, Seen &seen) {
            QObject::connect(&link, &CanLink::canFrames, &link, [&seen](const QList<CanFrame> &frames, bool sent) {
                for (const CanFrame &frame : frames) {
                    if (sent && frame.transportFrames != 0)
                        seen.sent.append(frame);
                }
            });
            QObject::connect(&link, &CanLink::frameDecoded, &link, [&seen](const CanFrame &frame, const Message &message) {
                if (frame.transportFrames != 0)
                    seen.delivered.append(frame);
                if (!message.pairs.isEmpty())
                    seen.messages.append(message);
            });
        };
        QString error;

        {
            CanLink tester;
            CanLink ecu;
            CanSettings ecuSettings = settingsOn(QStringLiteral("ISO-TP"), QString());
            ecuSettings.isoTpRole = QStringLiteral("模拟节点 (ECU)");
            QVERIFY(openOn(tester, settingsOn(QStringLiteral("ISO-TP"), QString())));
            QVERIFY(openOn(ecu, ecuSettings));
            Seen testerSeen;
            Seen ecuSeen;
            watch(tester, testerSeen);
            watch(ecu, ecuSeen);
            QVERIFY2(tester.sendFrame(canFrameOf(0x7E0, QByteArray(20, '\x11')), &error), qPrintable(error));
            QTRY_COMPARE(testerSeen.sent.size(), 1);
            QCOMPARE(testerSeen.sent.at(0).transportFrames, quint16(3));
            // The tester's confirmation and the ECU's reassembly come in separate turns of the loop.
            QTRY_COMPARE(ecuSeen.delivered.size(), 1);
            QCOMPARE(ecuSeen.delivered.at(0).data, QByteArray(20, '\x11'));
            QCOMPARE(ecuSeen.delivered.at(0).transportFrames, quint16(3));
            QVERIFY(!tester.hasPendingWrite(QString()));
        }
        {
            CanLink a;
            CanLink b;
            QVERIFY(openOn(a, settingsOn(QStringLiteral("J1939"), QStringLiteral("80"))));
            QVERIFY(openOn(b, settingsOn(QStringLiteral("J1939"), QStringLiteral("20"))));
            Seen aSeen;
            Seen bSeen;
            watch(a, aSeen);
            watch(b, bSeen);
            QByteArray payload(1785, '\0');
            for (int i = 0; i < payload.size(); ++i)
                payload[i] = char(i * 7);
            QVERIFY2(a.sendFrame(canFrameOf(0x18EF20FE, payload, false, true), &error), qPrintable(error));
            QTRY_COMPARE_WITH_TIMEOUT(aSeen.sent.size(), 1, 10000);
            QCOMPARE(aSeen.sent.at(0).id & 0xFF, 0x80u);
            QTRY_COMPARE(bSeen.delivered.size(), 1);
            QCOMPARE(bSeen.delivered.at(0).transportFrames, quint16(255));
            QCOMPARE(bSeen.delivered.at(0).data, payload);

            // A DBC command from one link is decoded on the other.
            QVERIFY(a.commit(*a.prepare(signalCommand(QStringLiteral("Command"), QStringLiteral("Mode=3, Level=9")),
                                        &error),
                             &error));
            QTRY_COMPARE(bSeen.messages.size(), 1);
            QCOMPARE(LinkRecorder::text(bSeen.messages.at(0)), QStringLiteral("Command.Mode=3;Mode=3;Command.Level=9;Level=9"));
        }
    }
};

TMSL_TEST_GUILESS_MAIN(TestCanLinkSend)
#include "tst_can_link_send.moc"
