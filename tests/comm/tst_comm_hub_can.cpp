// The hub's CAN rows against real CAN links driving fake adapters: which links a route reaches,
// the re-emitted CAN traffic and its order, and commands prepared on every channel before any is
// committed.
#include "comm/comm_hub.h"
#include "core/can/can_frame.h"
#include "tests/comm/support/hub_recorder.h"
#include "tests/comm/support/script_link.h"
#include "tests/comm/support/test_can_link.h"
#include "tests/support/test_main.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace tmsl;
using tmsl::test::TestCanLink;

namespace {

// A failed open is only logged and the link is returned regardless, so the failure shows in the
// calling test's own checks, with the warning as the clue.
std::unique_ptr<TestCanLink> openCanLink(const QString &channelId, bool fd)
{
    auto link = std::make_unique<TestCanLink>(channelId);
    CanSettings settings;
    // The link under test builds its fake for any adapter word, so this one selects nothing; it
    // only appears again in the recorded events.
    settings.adapter = QStringLiteral("fake");
    settings.channel = QStringLiteral("fake0");
    // Decides whether the channel accepts CAN FD frames, which the test with one FD and one
    // classic channel rests on.
    settings.fd = fd;
    QString error;
    if (!link->open(settings, QString(), QString(), QString(), &error))
        qWarning("%s", qPrintable(error));
    return link;
}

// A frame only an FD channel can carry: it is flagged as FD, and its 12 bytes exceed the 8 a
// classic frame holds while being one of the lengths CAN FD allows.
CanFrame fdFrame()
{
    CanFrame frame;
    frame.id = 0x123;
    frame.fd = true;
    frame.data = QByteArray(12, '\x5A');
    return frame;
}

// Says it is CAN without being a CAN link.
class PretendCanLink : public ScriptLink {
public:
    bool isCan() const override { return true; }
};

// Names the card and the channel, because the CAN links here share one card id and could not be
// told apart by it.
QStringList linkEndpoints(const QList<CanLink *> &links)
{
    QStringList list;
    for (const CanLink *link : links)
        list.append(link->id() + u'/' + link->defaultEndpoint());
    return list;
}

} // namespace

// As with the scripted links, the tests own the CAN links and declare the hub first, so it
// outlives them.
class TestCommHubCan : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void canRoutesReachOnlyCanLinks_data()
    {
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QStringList>("reached");
        QTest::newRow("whole card") << "" << QStringList{"can/CAN0", "can/CAN1"};
        QTest::newRow("one channel") << "CAN1" << QStringList{"can/CAN1"};
        QTest::newRow("a channel the card lacks") << "CAN7" << QStringList{};
    }
    // For CAN links the endpoint of a route selects the channel: "CAN1" reaches one link of the
    // card, "CAN7" none. The same route given to connectedLinks ignores it.
    void canRoutesReachOnlyCanLinks()
    {
        QFETCH(QString, endpoint);
        QFETCH(QStringList, reached);
        CommHub hub;
        auto first = openCanLink(QStringLiteral("CAN0"), false);
        auto second = openCanLink(QStringLiteral("CAN1"), false);
        // A link that only says it is CAN is not a CAN link.
        PretendCanLink pretender;
        // Connected and on the same card, so its absence from the CAN links can only be due to its
        // type.
        pretender.setConnected(true);
        hub.addLink(first.get(), QStringLiteral("can"));
        hub.addLink(second.get(), QStringLiteral("can"));
        hub.addLink(&pretender, QStringLiteral("can"));
        QCOMPARE(linkEndpoints(hub.connectedCanLinks(DataRoute{QStringLiteral("can"), endpoint})), reached);
        // Three in each row, even for "CAN7": this lookup disregards the endpoint and accepts the
        // link that merely claims to be CAN.
        QCOMPARE(hub.connectedLinks(DataRoute{QStringLiteral("can"), endpoint}).size(), 3);
    }

    void connectingACanLinkIsAnnouncedFirst()
    {
        CommHub hub;
        HubRecorder recorder(&hub);
        TestCanLink link(QStringLiteral("CAN0"));
        // Registered before it is opened, because the hub can only announce a connection that
        // happens while it knows the link.
        hub.addLink(&link, QStringLiteral("can"));
        // Drops what registration itself recorded, so the comparison below starts with the first
        // event of the open.
        recorder.clear();
        CanSettings settings;
        settings.adapter = QStringLiteral("fake");
        settings.channel = QStringLiteral("fake0");
        QVERIFY(link.open(settings, QString(), QString(), QString()));
        // The CAN announcement has to precede the general ones. Only the first four events are
        // fixed; later ones may follow without breaking the test.
        QCOMPARE(recorder.events.mid(0, 4), (QStringList{"canConnected:can", "connected:fake", "state:1", "links"}));
    }

    void canTrafficIsReemittedWithTheLinkAndItsSource()
    {
        CommHub hub;
        HubRecorder recorder(&hub);
        auto link = openCanLink(QStringLiteral("CAN0"), false);
        hub.addLink(link.get(), QStringLiteral("can"));
        recorder.clear();

        CanFrame frame;
        frame.id = 0x321;
        frame.data = QByteArray("\x01\x02", 2);
        // Feeds the frame in at the adapter, so it passes through the link's own receive path
        // before the hub re-emits it. Delivery may take a turn of the event loop, hence the
        // waiting check.
        link->fake()->inject({frame});
        QTRY_VERIFY(recorder.events.contains(QStringLiteral("canFrames:can|1|0")));
        // The recorder keeps events and sources in parallel, so the index of an event also finds
        // its source.
        const qsizetype at = recorder.events.indexOf(QStringLiteral("canFrames:can|1|0"));
        QCOMPARE(recorder.sources.at(at).linkId, QStringLiteral("can"));
        QCOMPARE(recorder.sources.at(at).streamId, link->dataSource().streamId);

        recorder.clear();
        // Emitted directly on the link to test the hub's forwarding alone. The result is compared
        // without waiting, so the hub has to forward these signals synchronously.
        Q_EMIT link->periodicResult(7, SendStatus::Skipped, QStringLiteral("忙"));
        Q_EMIT link->legacyCyclesChanged();
        // In "7|1|忙" the parts are the id passed above, the numeric value of SendStatus::Skipped
        // and the text.
        QCOMPARE(recorder.events, (QStringList{"periodic:7|1|忙", "legacyCycles"}));
    }

    // One FD and one classic channel get the same FD frame. The first could take it and the second
    // cannot, so the hub must ask both before it commits on either; otherwise half the card would
    // have sent.
    void aCommandOneChannelCannotTakeReachesNone()
    {
        CommHub hub;
        auto fd = openCanLink(QStringLiteral("CAN0"), true);
        auto classic = openCanLink(QStringLiteral("CAN1"), false);
        hub.addLink(fd.get(), QStringLiteral("can"));
        hub.addLink(classic.get(), QStringLiteral("can"));
        HubRecorder recorder(&hub);

        EncodedCommand command;
        command.kind = EncodedCommand::RawCanFrame;
        command.canFrame = fdFrame();
        command.target = DataRoute{QStringLiteral("can"), QString()};
        const QList<SendTarget> targets = hub.sendTargets(command);
        QCOMPARE(targets.size(), 2);
        QString error;
        QList<QByteArray> sent;
        QCOMPARE(hub.send(command, targets, &sent, &error), 0);
        const QString reason = QStringLiteral("通道是经典 CAN，不能发送 CAN FD 报文（勾选 CAN FD 后重新连接）");
        // The caller's text names the refusing target, the second one, in front of the reason. The
        // event below carries the bare reason, since its source already says which card it came
        // from.
        QCOMPARE(error, targets.at(1).label() + QStringLiteral(" · ") + reason);
        QVERIFY(sent.isEmpty());
        // The channel that could have sent is the telling one: its adapter queue must be empty
        // too.
        QVERIFY(fd->fake()->pending().isEmpty());
        QVERIFY(classic->fake()->pending().isEmpty());
        QCOMPARE(recorder.events, QStringList{QStringLiteral("error:") + reason});
        QCOMPARE(recorder.sources.first().linkId, QStringLiteral("can"));
    }

    void committedFramesAreRecordedAsTextLines()
    {
        CommHub hub;
        auto first = openCanLink(QStringLiteral("CAN0"), true);
        auto second = openCanLink(QStringLiteral("CAN1"), true);
        hub.addLink(first.get(), QStringLiteral("can"));
        hub.addLink(second.get(), QStringLiteral("can"));

        EncodedCommand command;
        command.kind = EncodedCommand::RawCanFrame;
        command.canFrame = fdFrame();
        command.target = DataRoute{QStringLiteral("can"), QString()};
        QList<QByteArray> sent;
        QString error;
        QCOMPARE(hub.send(command, hub.sendTargets(command), &sent, &error), 2);
        QVERIFY(error.isEmpty());
        // For CAN the list of sent frames holds the readable line of each frame in UTF-8, not its
        // payload bytes.
        const QByteArray line = Can::frameLine(fdFrame()).toUtf8();
        QCOMPARE(sent, (QList<QByteArray>{line, line}));
        // The frame may reach the fake's queue only after send has returned, so this check waits.
        QTRY_COMPARE(first->fake()->pending().size(), 1);
        QCOMPARE(second->fake()->pending().size(), 1);
        QCOMPARE(first->fake()->pending().first().data, fdFrame().data);

        // The route entry of one raw frame reaches one channel only.
        QCOMPARE(hub.sendCanFrame(fdFrame(), &error, DataRoute{QStringLiteral("can"), QStringLiteral("CAN1")}), 1);
    }

    void bytesNeverReachACanLink()
    {
        CommHub hub;
        auto link = openCanLink(QStringLiteral("CAN0"), false);
        // An id that merely begins like the broadcast word. The link is reached through "@all" as
        // part of the broadcast, so what keeps the bytes away is the kind of link.
        hub.addLink(link.get(), QStringLiteral("@all-card"));
        QCOMPARE(hub.send(QByteArray("x"), nullptr, DataRoute{QStringLiteral("@all"), QString()}), 0);
        QVERIFY(link->fake()->pending().isEmpty());
    }
};

TMSL_TEST_MAIN(TestCommHubCan)
#include "tst_comm_hub_can.moc"
