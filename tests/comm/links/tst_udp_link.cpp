#include "comm/links/udp_link.h"
#include "tests/comm/support/link_recorder.h"
#include "tests/support/test_main.h"

#include <QNetworkDatagram>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>
#include <QUdpSocket>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

using namespace tmsl;

namespace {

const QHostAddress kLoopback(QHostAddress::LocalHost);

// The local port a link shows in its description ("UDP :port → …").
quint16 boundPort(const UdpLink &link)
{
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("^UDP :(\\d+) ")).match(link.description());
    return match.hasMatch() ? quint16(match.captured(1).toUInt()) : 0;
}

// A port nobody holds right now on the address.
quint16 freePort(const QHostAddress &address = kLoopback)
{
    QUdpSocket probe;
    if (!probe.bind(address, 0))
        qFatal("no free UDP port: %s", qPrintable(probe.errorString()));
    return probe.localPort();
}

// A peer socket bound to the loopback address.
std::unique_ptr<QUdpSocket> peer(const QHostAddress &address = kLoopback)
{
    auto socket = std::make_unique<QUdpSocket>();
    if (!socket->bind(address, 0))
        qFatal("peer cannot bind: %s", qPrintable(socket->errorString()));
    return socket;
}

// The payloads a peer has received so far.
QList<QByteArray> drain(QUdpSocket &socket)
{
    QList<QByteArray> payloads;
    while (socket.hasPendingDatagrams())
        payloads.append(socket.receiveDatagram().data());
    return payloads;
}

QString endpointOf(const QUdpSocket &socket)
{
    const QString host = socket.localAddress().toString();
    return (host.contains(u':') ? u'[' + host + u']' : host) + u':' + QString::number(socket.localPort());
}

bool canBindIpv6Loopback()
{
    QUdpSocket probe;
    return probe.bind(QHostAddress::LocalHostIPv6, 0);
}

// A link bound to the loopback address only, so nothing of a test is reachable from outside.
std::unique_ptr<UdpLink> loopbackLink(const QHostAddress &address = kLoopback)
{
    auto link = std::make_unique<UdpLink>();
    link->setLocalAddress(address);
    return link;
}

// The source of the first event that starts with the prefix.
DataSource sourceOf(const LinkRecorder &recorder, const QString &prefix)
{
    for (qsizetype i = 0; i < recorder.events.size(); ++i) {
        if (recorder.events.at(i).startsWith(prefix))
            return recorder.sources.at(i);
    }
    return {};
}

} // namespace

class TstUdpLink : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // ---- open ----

    void openRefusesBadSettingsAndKeepsTheLinkOpen_data()
    {
        QTest::addColumn<int>("localPort");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("remotePort");
        QTest::addColumn<QString>("error");
        QTest::newRow("neither host nor local port") << 0 << "" << 0 << "UDP 参数无效: 请填写远程地址或本地端口";
        QTest::newRow("blank host, no local port") << 0 << "   " << 5000 << "UDP 参数无效: 请填写远程地址或本地端口";
        QTest::newRow("remote port 0") << 0 << "127.0.0.1" << 0 << "UDP 参数无效: 端口必须在 1–65535 之间";
        QTest::newRow("remote port 65536") << 7000 << "127.0.0.1" << 65536 << "UDP 参数无效: 端口必须在 1–65535 之间";
        QTest::newRow("negative remote port") << 7000 << "127.0.0.1" << -1 << "UDP 参数无效: 端口必须在 1–65535 之间";
        // A label of 64 characters is refused by the name check before any query is made.
        const QString longLabel(64, u'a');
        QTest::newRow("name that cannot resolve") << 0 << longLabel << 9000
                                                  << QStringLiteral("UDP 参数无效: 无法解析地址 %1").arg(longLabel);
    }
    void openRefusesBadSettingsAndKeepsTheLinkOpen()
    {
        QFETCH(int, localPort);
        QFETCH(QString, host);
        QFETCH(int, remotePort);
        QFETCH(QString, error);
        auto link = loopbackLink();
        auto fixed = peer();
        QVERIFY(link->open(0, QStringLiteral("127.0.0.1"), fixed->localPort()));
        const QString description = link->description();
        LinkRecorder recorder(link.get());
        QString text;
        QVERIFY(!link->open(quint16(localPort), host, remotePort, &text));
        QCOMPARE(text, error);
        QVERIFY(recorder.events.isEmpty());
        QVERIFY(link->isConnected());
        QCOMPARE(link->description(), description);
        // The old fixed peer is still the target.
        QVERIFY(link->send("still"));
        QTRY_VERIFY(fixed->hasPendingDatagrams());
        QCOMPARE(drain(*fixed), QList<QByteArray>{"still"});
    }

    void bindFailureLeavesTheLinkClosed()
    {
        // Held without SO_REUSEADDR, as another program would hold it.
        const int holder = ::socket(AF_INET, SOCK_DGRAM, 0);
        QVERIFY(holder >= 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        QCOMPARE(::bind(holder, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
        socklen_t length = sizeof address;
        QCOMPARE(::getsockname(holder, reinterpret_cast<sockaddr *>(&address), &length), 0);
        const quint16 heldPort = ntohs(address.sin_port);
        const auto release = qScopeGuard([holder] { ::close(holder); });

        QUdpSocket probe;
        QVERIFY(!probe.bind(kLoopback, heldPort));

        auto link = loopbackLink();
        QVERIFY(link->open(freePort(), QString(), 0));
        LinkRecorder recorder(link.get());
        QString error;
        QVERIFY(!link->open(heldPort, QString(), 0, &error));
        QCOMPARE(error, QStringLiteral("UDP 绑定失败: %1").arg(probe.errorString()));
        // The earlier binding was released first.
        QCOMPARE(recorder.events, QStringList{"connected:0"});
        QVERIFY(!link->isConnected());
        QVERIFY(!link->canSend());
    }

    void descriptionShowsTheChosenPortAndThePeerAsEntered()
    {
        auto link = loopbackLink();
        // Nothing is ever sent to this address.
        QVERIFY(link->open(0, QStringLiteral(" 10.0.0.5 "), 9000));
        const quint16 port = boundPort(*link);
        QVERIFY(port != 0);
        QCOMPARE(link->description(), QStringLiteral("UDP :%1 → 10.0.0.5:9000").arg(port));
        QCOMPARE(link->sendEndpoints(), QStringList{"10.0.0.5:9000"});
        // The port shown is the one bound.
        LinkRecorder recorder(link.get());
        auto sender = peer();
        sender->writeDatagram("k=1", kLoopback, port);
        QTRY_COMPARE(recorder.only("message:"), QStringList{"message:k=1"});

        link->close();
        QCOMPARE(link->description(), QStringLiteral("UDP :0 → 10.0.0.5:9000"));
        QVERIFY(!link->canSend());

        QVERIFY(link->open(freePort(), QString(), 0));
        QCOMPARE(link->description(), QStringLiteral("UDP :%1 → 最后发送方").arg(boundPort(*link)));
        QCOMPARE(link->sendEndpoints(), QStringList());
    }

    // ---- Peers ----

    void theLastSenderBecomesTheTarget()
    {
        auto link = loopbackLink();
        QVERIFY(link->open(freePort(), QString(), 0));
        const quint16 port = boundPort(*link);
        QVERIFY(!link->canSend());
        LinkRecorder recorder(link.get());
        auto first = peer();
        auto second = peer();

        const auto sendFrom = [&](QUdpSocket &from, const QByteArray &bytes) {
            const qsizetype wires = recorder.only("wire:").size();
            from.writeDatagram(bytes, kLoopback, port);
            return QTest::qWaitFor([&] { return recorder.only("wire:").size() == wires + 1; }, 5000);
        };
        QVERIFY(sendFrom(*first, "a=1"));
        QCOMPARE(recorder.only("canSend"), QStringList{"canSend"});
        QVERIFY(link->canSend());
        QCOMPARE(link->sendEndpoints(), QStringList{endpointOf(*first)});
        QVERIFY(sendFrom(*first, "a=2"));
        QCOMPARE(recorder.only("canSend").size(), 1);
        QVERIFY(sendFrom(*second, "b=1"));
        QCOMPARE(recorder.only("canSend").size(), 2);

        QVERIFY(link->send("hi"));
        QTRY_VERIFY(second->hasPendingDatagrams());
        QCOMPARE(drain(*second), QList<QByteArray>{"hi"});
        QVERIFY(!first->hasPendingDatagrams());
        QCOMPARE(recorder.only("sent:"), QStringList{"sent:hi@" + endpointOf(*second)});
    }

    void aFixedPeerIsNeverReplacedBySenders()
    {
        auto link = loopbackLink();
        auto fixed = peer();
        QVERIFY(link->open(0, QStringLiteral("127.0.0.1"), fixed->localPort()));
        const quint16 port = boundPort(*link);
        LinkRecorder recorder(link.get());
        auto first = peer();
        auto second = peer();
        first->writeDatagram("a=1", kLoopback, port);
        QTRY_COMPARE(recorder.only("message:").size(), 1);
        second->writeDatagram("b=2", kLoopback, port);
        QTRY_COMPARE(recorder.only("message:").size(), 2);
        QCOMPARE(recorder.only("message:"), (QStringList{"message:a=1", "message:b=2"}));
        QVERIFY(recorder.only("canSend").isEmpty());

        const DataSource a = sourceOf(recorder, QStringLiteral("message:a=1"));
        const DataSource b = sourceOf(recorder, QStringLiteral("message:b=2"));
        QCOMPARE(a.endpoint, endpointOf(*first));
        QCOMPARE(b.endpoint, endpointOf(*second));
        QVERIFY(a.streamId != b.streamId);
        QVERIFY(a.deviceIdentity.isEmpty());

        QCOMPARE(link->sendEndpoints(), QStringList{endpointOf(*fixed)});
        QVERIFY(link->send("to fixed"));
        QTRY_VERIFY(fixed->hasPendingDatagrams());
        QCOMPARE(drain(*fixed), QList<QByteArray>{"to fixed"});
        QVERIFY(!second->hasPendingDatagrams());

        // A named sender is reached although it is not the fixed peer.
        QVERIFY(link->send("to first", a.endpoint));
        QTRY_VERIFY(first->hasPendingDatagrams());
        QCOMPARE(drain(*first), QList<QByteArray>{"to first"});
    }

    void anIpv6SendersEndpointReachesItBack()
    {
        if (!canBindIpv6Loopback())
            QSKIP("this machine has no IPv6 loopback");
        auto link = loopbackLink(QHostAddress::LocalHostIPv6);
        QVERIFY(link->open(freePort(QHostAddress::LocalHostIPv6), QString(), 0));
        LinkRecorder recorder(link.get());
        auto sender = peer(QHostAddress::LocalHostIPv6);
        sender->writeDatagram("v=1", QHostAddress::LocalHostIPv6, boundPort(*link));
        QTRY_COMPARE(recorder.only("message:"), QStringList{"message:v=1"});
        const DataSource source = sourceOf(recorder, QStringLiteral("message:"));
        QCOMPARE(source.endpoint, QStringLiteral("[::1]:%1").arg(sender->localPort()));
        QVERIFY(link->canSendTo(source.endpoint));
        QVERIFY(link->send("back", source.endpoint));
        QTRY_VERIFY(sender->hasPendingDatagrams());
        QCOMPARE(drain(*sender), QList<QByteArray>{"back"});
    }

    void datagramsAreLimitedTo65507Bytes()
    {
        auto link = loopbackLink();
        auto target = peer();
        target->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 1 << 20);
        QVERIFY(link->open(0, QStringLiteral("127.0.0.1"), target->localPort()));
        LinkRecorder recorder(link.get());
        const QByteArray largest(65507, 'x');
        QVERIFY(link->send(largest));
        QTRY_VERIFY(target->hasPendingDatagrams());
        QCOMPARE(target->receiveDatagram().data().size(), 65507);

        recorder.events.clear();
        QVERIFY(!link->send(QByteArray(65508, 'x')));
        // Reported once: the link's own text, no second "write failed".
        QCOMPARE(recorder.events, QStringList{"error:UDP 数据报过大: 65508 字节（最多 65507）@"});
    }

    void aDatagramTheSocketRefusesIsReportedOnce()
    {
        auto link = loopbackLink();
        QVERIFY(link->open(freePort(), QString(), 0));
        LinkRecorder recorder(link.get());
        // An IPv4 socket cannot send to an IPv6 address; the socket's own error is not repeated.
        QVERIFY(!link->send("x", QStringLiteral("[::1]:9")));
        QCOMPARE(recorder.events.size(), 1);
        QVERIFY2(recorder.events.at(0).startsWith(u"error:发送失败: "), qPrintable(recorder.events.at(0)));
        QVERIFY(link->isConnected());
    }

    void endpointsMustNameAnAddressAndAPort_data()
    {
        QTest::addColumn<QString>("endpoint");
        QTest::newRow("host name") << "host:9000";
        QTest::newRow("no port") << "127.0.0.1";
        QTest::newRow("port 0") << "127.0.0.1:0";
        QTest::newRow("port 65536") << "127.0.0.1:65536";
        QTest::newRow("IPv6 without brackets") << "::1:9000";
        QTest::newRow("IPv6 without port") << "[::1]";
    }
    void endpointsMustNameAnAddressAndAPort()
    {
        QFETCH(QString, endpoint);
        auto link = loopbackLink();
        QVERIFY(link->open(freePort(), QString(), 0));
        QVERIFY(!link->canSendTo(endpoint));
        LinkRecorder recorder(link.get());
        QVERIFY(!link->send("x", endpoint));
        QCOMPARE(recorder.events, QStringList{"error:写入失败@" + endpoint});
    }

    void anEmptyDatagramChangesNothing()
    {
        auto link = loopbackLink();
        QVERIFY(link->open(freePort(), QString(), 0));
        const quint16 port = boundPort(*link);
        LinkRecorder recorder(link.get());
        auto first = peer();
        auto silent = peer();
        first->writeDatagram("a=1", kLoopback, port);
        QTRY_COMPARE(recorder.only("wire:").size(), 1);
        silent->writeDatagram(QByteArray(), kLoopback, port);
        // Loopback keeps the order of sends, so once this arrives the empty one has been read.
        first->writeDatagram("a=2", kLoopback, port);
        QTRY_COMPARE(recorder.only("wire:").size(), 2);
        QCOMPARE(recorder.only("canSend").size(), 1);
        QCOMPARE(link->sendEndpoints(), QStringList{endpointOf(*first)});
        for (const DataSource &source : std::as_const(recorder.sources))
            QVERIFY(source.endpoint.isEmpty() || source.endpoint == endpointOf(*first));
    }

    void the257thSenderEndsEveryStreamFirst()
    {
        auto link = loopbackLink();
        QVERIFY(link->open(freePort(), QString(), 0));
        const quint16 port = boundPort(*link);
        LinkRecorder recorder(link.get());
        std::vector<std::unique_ptr<QUdpSocket>> senders;
        for (int i = 0; i < UdpLink::kMaxSenderStreams + 1; ++i) {
            senders.push_back(peer());
            senders.back()->writeDatagram(QByteArray("n=") + QByteArray::number(i), kLoopback, port);
            // A few at a time, so the receive buffer never overflows.
            if (i % 16 == 15 || i == UdpLink::kMaxSenderStreams)
                QTRY_COMPARE(recorder.only("message:").size(), i + 1);
        }
        const qsizetype last = recorder.events.indexOf(QStringLiteral("wire:n=256"));
        QVERIFY(last > 0);
        QCOMPARE(recorder.only("closed:").size(), UdpLink::kMaxSenderStreams);
        const QStringList beforeLast = recorder.events.mid(0, last);
        QCOMPARE(beforeLast.filter(QRegularExpression(QStringLiteral("^closed:"))).size(), UdpLink::kMaxSenderStreams);
        const DataSource newest = recorder.sources.at(last);
        QCOMPARE(newest.endpoint, endpointOf(*senders.back()));
        // The senders before can come back and get fresh streams.
        const qsizetype messages = recorder.only("message:").size();
        senders.front()->writeDatagram("n=0", kLoopback, port);
        QTRY_COMPARE(recorder.only("message:").size(), messages + 1);
    }

    void aLineDatagramWithoutLineEndIsOneRecord()
    {
        auto link = loopbackLink();
        QVERIFY(link->open(freePort(), QString(), 0));
        LinkRecorder recorder(link.get());
        auto sender = peer();
        sender->writeDatagram("temp=25", kLoopback, boundPort(*link));
        QTRY_COMPARE(recorder.only("message:"), QStringList{"message:temp=25"});
        QCOMPARE(recorder.only("unit:"), QStringList{"unit:temp=25|temp=25"});
    }

    // ---- Teardown in the middle of things ----

    void slotsMayEndTheLinkDuringADelivery_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("close") << "close";
        QTest::newRow("open again") << "open";
        QTest::newRow("delete the link") << "delete";
    }
    void slotsMayEndTheLinkDuringADelivery()
    {
        QFETCH(QString, action);
        QPointer<UdpLink> link = new UdpLink;
        link->setLocalAddress(kLoopback);
        QVERIFY(link->open(freePort(), QString(), 0));
        const quint16 port = boundPort(*link);
        QStringList messages;
        connect(link, &Link::messageReceived, this, [&](const Message &message) {
            messages.append(LinkRecorder::text(message));
            if (action == u"close")
                link->close();
            else if (action == u"open")
                link->open(freePort(), QString(), 0);
            else
                delete link.data();
        });
        auto sender = peer();
        // Two lines in one datagram and a second datagram queued behind it.
        sender->writeDatagram("a=1\nb=2\n", kLoopback, port);
        sender->writeDatagram("c=3\n", kLoopback, port);
        QTRY_COMPARE(messages, QStringList{"a=1"});
        QTest::qWait(20);
        QCOMPARE(messages, QStringList{"a=1"});
        delete link.data();
    }

    void destructionEmitsNothing()
    {
        auto link = loopbackLink();
        QVERIFY(link->open(freePort(), QString(), 0));
        auto sender = peer();
        LinkRecorder recorder(link.get());
        sender->writeDatagram("a=1", kLoopback, boundPort(*link));
        QTRY_COMPARE(recorder.only("message:").size(), 1);
        recorder.events.clear();
        link.reset();
        QVERIFY(recorder.events.isEmpty());
    }
};

TMSL_TEST_GUILESS_MAIN(TstUdpLink)
#include "tst_udp_link.moc"
