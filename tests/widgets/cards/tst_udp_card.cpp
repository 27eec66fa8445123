// The UDP card against a QUdpSocket peer on loopback.
#include "widgets/cards/link_cards.h"

#include "comm/links/udp_link.h"
#include "core/protocol/message.h"
#include "kit/button/button.h"
#include "kit/combo/combo_box.h"
#include "kit/edit/line_edit.h"
#include "kit/spin/spin_box.h"
#include "tests/support/test_main.h"
#include "tests/widgets/cards/card_fixture.h"

#include <QGridLayout>
#include <QNetworkDatagram>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QUdpSocket>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// The port the card's link is bound to, as its description shows it.
quint16 boundPort(const UdpConfigCardWidget *card)
{
    // The description is the source of the port because a card set to port 0 gets its number only
    // on binding. "UDP :50123" gives 50123; text without a match gives 0, which callers treat as
    // not bound.
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("UDP :(\\d+)")).match(card->udpLink()->description());
    return match.hasMatch() ? quint16(match.captured(1).toUInt()) : 0;
}

// Binding to port 0 makes the system pick an unused port. The probe closes when the function
// returns, which frees the number for the card to bind, so ask for it just before the card starts.
quint16 freeUdpPort()
{
    QUdpSocket probe;
    probe.bind(QHostAddress::LocalHost, 0);
    return probe.localPort();
}

} // namespace

// Each test builds its own CardRun, presses the card's connect button and talks to the link
// through the run's hub, with a plain socket as the other end. Connecting and refusal show in the
// card as soon as click() returns; datagrams need the event loop, so those checks wait.
class TstUdpCard : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void anAutomaticLocalPortTalksToTheRemote();
    void anEmptyRemoteHostAnswersTheLastSender();
    void anEmptyRemoteWithoutLocalPortIsRefused();
    void compactHasNoParserRow();
};

void TstUdpCard::anAutomaticLocalPortTalksToTheRemote()
{
    QUdpSocket peer;
    // The peer is bound before the card is built because its port goes into the card's
    // defaultPort.
    QVERIFY(peer.bind(QHostAddress::LocalHost, 0));
    CardRun run;
    run.start(QJsonArray{cardNode("card", "UdpConfigCard",
                                  {{"defaultLocalPort", 0}, {"defaultHost", "127.0.0.1"},
                                   {"defaultPort", int(peer.localPort())}, {"defaultParser", "line"}})});
    auto *card = run.card<UdpConfigCardWidget>("card");
    QVERIFY(card);
    QCOMPARE(card->localPortEditor()->text(), QStringLiteral("自动"));
    QCOMPARE(card->remoteHostEditor()->placeholderText(), QStringLiteral("留空则回复最后发送方"));
    QCOMPARE(card->shownStatusText(), QStringLiteral("未连接"));

    card->connectButtonWidget()->click();
    QVERIFY(card->isConnectedUi());
    QCOMPARE(card->shownStatusText(), card->udpLink()->description());
    // With the local port left to the system, this is the only way for the peer to learn where to
    // send.
    const quint16 local = boundPort(card);
    QVERIFY(local != 0);
    // Locked while bound.
    QVERIFY(!card->localPortEditor()->isEnabled());
    QVERIFY(!card->remoteHostEditor()->isEnabled());
    QVERIFY(!card->remotePortEditor()->isEnabled());
    QVERIFY(!card->parserChoice()->isEnabled());

    // The route names the card's id, the same id that comes back as linkId on received messages.
    // The result 1 matches the single link addressed.
    QCOMPARE(run.hub()->send(QByteArray("set=1\n"), nullptr, DataRoute{"card", {}}), 1);
    QTRY_VERIFY_WITH_TIMEOUT(peer.hasPendingDatagrams(), 5000);
    QCOMPARE(peer.receiveDatagram().data(), QByteArray("set=1\n"));

    // The spy is in place before the peer writes, so the message cannot slip past it.
    QSignalSpy messages(run.hub(), &CommHub::messageReceived);
    peer.writeDatagram(QByteArray("temp=9\n"), QHostAddress::LocalHost, local);
    QTRY_VERIFY_WITH_TIMEOUT(!messages.isEmpty(), 5000);
    QCOMPARE(messages.first().at(0).value<Message>().value("temp").toString(), QStringLiteral("9"));
    QCOMPARE(messages.first().at(1).value<DataSource>().linkId, QStringLiteral("card"));

    // The same button disconnects. After it the fields must be editable again, and the whole round
    // must have raised no notice.
    card->connectButtonWidget()->click();
    QVERIFY(!card->isConnectedUi());
    QCOMPARE(card->shownStatusText(), QStringLiteral("未连接"));
    QVERIFY(card->localPortEditor()->isEnabled());
    QVERIFY(run.notices.isEmpty());
}

void TstUdpCard::anEmptyRemoteHostAnswersTheLastSender()
{
    // Without a remote host the other side has to speak first, so the card needs a local port that
    // is known in advance.
    const quint16 local = freeUdpPort();
    CardRun run;
    run.start(QJsonArray{cardNode("card", "UdpConfigCard",
                                  {{"defaultLocalPort", int(local)}, {"defaultHost", ""}, {"defaultParser", "line"}})});
    auto *card = run.card<UdpConfigCardWidget>("card");
    QVERIFY(card);
    card->connectButtonWidget()->click();
    QVERIFY(card->isConnectedUi());
    QCOMPARE(boundPort(card), local);

    QUdpSocket sender;
    QVERIFY(sender.bind(QHostAddress::LocalHost, 0));
    QSignalSpy messages(run.hub(), &CommHub::messageReceived);
    // This datagram has to arrive before the hub sends: the sender's address is the only
    // destination the link can learn. The reply must then reach this very socket.
    sender.writeDatagram(QByteArray("hello=1\n"), QHostAddress::LocalHost, local);
    QTRY_VERIFY_WITH_TIMEOUT(!messages.isEmpty(), 5000);
    QCOMPARE(run.hub()->send(QByteArray("ack\n"), nullptr, DataRoute{"card", {}}), 1);
    QTRY_VERIFY_WITH_TIMEOUT(sender.hasPendingDatagrams(), 5000);
    QCOMPARE(sender.receiveDatagram().data(), QByteArray("ack\n"));
}

void TstUdpCard::anEmptyRemoteWithoutLocalPortIsRefused()
{
    CardRun run;
    run.start(QJsonArray{cardNode("card", "UdpConfigCard", {{"defaultLocalPort", 0}, {"defaultHost", ""}})});
    auto *card = run.card<UdpConfigCardWidget>("card");
    QVERIFY(card);
    // With neither a local port nor a remote host the click must leave the card unconnected, raise
    // exactly one notice and keep the fields editable for a correction.
    card->connectButtonWidget()->click();
    QVERIFY(!card->isConnectedUi());
    QCOMPARE(run.notices.size(), 1);
    QCOMPARE(run.notices.first().title, QStringLiteral("UDP"));
    QVERIFY2(run.notices.first().text.startsWith(QStringLiteral("UDP 参数无效")), qPrintable(run.notices.first().text));
    QCOMPARE(run.notices.first().durationMs, 4000);
    QVERIFY(card->localPortEditor()->isEnabled());
}

void TstUdpCard::compactHasNoParserRow()
{
    CardRun run;
    // The second card keeps the default display mode and acts as the control: its visible parser
    // row shows that the compact mode is what hides the other one.
    run.start(QJsonArray{cardNode("card", "UdpConfigCard", {{"displayMode", "简洁"}}),
                         cardNode("full", "UdpConfigCard")});
    auto *card = run.card<UdpConfigCardWidget>("card");
    auto *full = run.card<UdpConfigCardWidget>("full");
    QVERIFY(card && full);
    // isVisibleTo() asks whether the widget would show along with its card, so the answer does not
    // depend on the window being on screen.
    QVERIFY(!card->parserChoice()->isVisibleTo(card));
    QVERIFY(full->parserChoice()->isVisibleTo(full));
    // The button shares the last row with the remote editors.
    QLayout *row = nullptr;
    // layout() is null for items that hold a plain widget, so only nested rows are searched.
    // indexOf() gives -1 when the row does not contain the remote editors.
    for (int i = 0; i < card->fieldLayout()->count(); ++i) {
        if (QLayout *inner = card->fieldLayout()->itemAt(i)->layout(); inner && inner->indexOf(card->remoteRowWidget()) >= 0)
            row = inner;
    }
    QVERIFY(row);
    QCOMPARE(row->indexOf(card->remoteRowWidget()), 0);
    QCOMPARE(row->indexOf(card->connectButtonWidget()), 1);
}

TMSL_TEST_MAIN(TstUdpCard)
#include "tst_udp_card.moc"
