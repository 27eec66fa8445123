// The TCP card against real peers on loopback: a client of one device, a server, and a list of
// targets driven the way the connections dialog drives it.
#include "widgets/cards/link_cards.h"

#include "comm/links/tcp_client_link.h"
#include "comm/links/tcp_server_link.h"
#include "core/pointmap/modbus_map.h"
#include "core/protocol/message.h"
#include "kit/button/button.h"
#include "kit/combo/combo_box.h"
#include "kit/edit/line_edit.h"
#include "kit/label/label.h"
#include "kit/spin/spin_box.h"
#include "runtime/app_dialog.h"
#include "tests/support/loopback_tcp_peer.h"
#include "tests/support/modbus_client_peer.h"
#include "tests/support/never_accepting_listener.h"
#include "tests/support/test_main.h"
#include "tests/support/test_support.h"
#include "tests/widgets/cards/card_fixture.h"
#include "widgets/language.h"

#include <QFileInfo>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// Properties for a one-endpoint card on loopback with the line parser. The extras go in last and
// QJsonObject::insert replaces an existing key, so {{"defaultHost", "  "}} overrides the address
// above, while {{"defaultMode", "服务端"}} adds a key and leaves the other three as they are.
QJsonObject clientOf(quint16 port, const QJsonObject &extra = {})
{
    QJsonObject properties{{"defaultHost", "127.0.0.1"}, {"defaultPort", int(port)}, {"defaultParser", "line"}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        properties.insert(it.key(), it.value());
    return properties;
}

// Counts by exact title, so a test can ask for none or one of a kind whatever other notices the
// run has recorded.
int noticesTitled(const CardRun &run, const QString &title)
{
    int count = 0;
    for (const RecordedNotice &notice : run.notices)
        count += notice.title == title ? 1 : 0;
    return count;
}

// A plain opener for the dialog test. QDialog::open() returns at once, so the test goes on while
// the dialog is up. With WA_DeleteOnClose the dialog destroys itself after closing, which is why a
// caller that looks at it later needs a QPointer.
QDialog *openPlainDialog(TcpConfigCardWidget *card)
{
    auto *dialog = new AppDialog(QStringLiteral("TCP"), visibleWindow(card));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

} // namespace

// The connectionState() numbers used throughout pair with the status texts: 0 is idle (未连接), 1 is
// connecting (连接中...), 2 is connected and 3 is failed (连接失败). A single client or server is session
// 0; with a target list the session index is the row of the target. Slots ending in _data feed
// their rows to the test of the same name.
class TstTcpCard : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before every test function and every data row, so an opener set by one
    // test does not reach the next.
    void init() { setTcpConnectionsDialogOpener(nullptr); }
    void theDesignFaceMakesNoLink();
    void clientConnectsReceivesSendsAndFailsWhenThePeerLeaves();
    void aClosedPortFailsWithTheSocketTextAndOneNotice();
    void theButtonCancelsAnAttempt();
    void anEmptyClientHostFailsAtOnce();
    void serverCountsItsClientsAndReportsAHeldPort();
    void serverAnswersAModbusMasterAsSlave();
    void serverModeIgnoresTheTargetList();
    void targetListShowsHowManyAreConnected();
    void theTargetSummaryFollowsTheLanguage();
    void setTargetAddressesRefusesAndChanges_data();
    void setTargetAddressesRefusesAndChanges();
    void indexesOutsideTheSessionsAreHarmless();
    void aReaddressedTargetKeepsItsProjectIdentity();
    void eachConnectJoinsTheHubUnderTheCardsIdOfNow();
    void eachTargetPollsWithItsOwnPointMap();
    void changedTargetsEndEverySessionEqualOnesKeepThem();
    void oneConnectionsDialogAtMost();
    void theSettingsRowsFollowEveryApply_data();
    void theSettingsRowsFollowEveryApply();
    void theCaptionsFollowTheLanguageOfTheLatestApply();
};

// The card is created straight from the factory and not in a CardRun, so there is no run it could
// connect in. The editors must still show the properties.
void TstTcpCard::theDesignFaceMakesNoLink()
{
    // Declared before the widget so that it is destroyed after it.
    WidgetFactoryScope factory;
    std::unique_ptr<HmiWidget> widget(createHmiWidget("TcpConfigCard", QJsonObject{{"defaultPort", 502}}, nullptr, {}));
    auto *card = qobject_cast<TcpConfigCardWidget *>(widget.get());
    QVERIFY(card);
    QCOMPARE(card->modeChoice()->count(), 2);
    QCOMPARE(card->modeChoice()->currentText(), QStringLiteral("客户端"));
    QCOMPARE(card->hostEditor()->text(), QStringLiteral("127.0.0.1"));
    QCOMPARE(card->portEditor()->value(), 502);
    QCOMPARE(card->portEditor()->minimum(), 1);
    QCOMPARE(card->portEditor()->maximum(), 65535);
    // Both ways into a connection are tried, the call by index and the button. Neither may create
    // a link or move the state, not even to failed.
    card->connectEndpoint(0);
    card->connectButtonWidget()->click();
    QVERIFY(!card->sessionLink(0));
    QCOMPARE(card->connectionState(0), 0);
    QCOMPARE(card->shownStatusText(), QStringLiteral("未连接"));
}

// Walks one session through its whole life: idle, connecting, connected, data in both directions,
// failed, and idle again after an edit.
void TstTcpCard::clientConnectsReceivesSendsAndFailsWhenThePeerLeaves()
{
    LoopbackTcpPeer peer;
    CardRun run;
    run.start(QJsonArray{cardNode("card", "TcpConfigCard", clientOf(peer.port()))});
    auto *card = run.card<TcpConfigCardWidget>("card");
    QVERIFY(card);
    QCOMPARE(card->connectionState(0), 0);
    QCOMPARE(card->shownStatusText(), QStringLiteral("未连接"));
    QVERIFY(!card->currentLink());
    QSignalSpy changes(card, &TcpConfigCardWidget::connectionChanged);

    card->connectButtonWidget()->click();
    // Read straight after the click, with no event loop in between: the card goes to connecting
    // inside the click, and the socket's answer can arrive only later, in the waiting loop below.
    QCOMPARE(card->connectionState(0), 1);
    QCOMPARE(card->shownStatusText(), QStringLiteral("连接中..."));
    QCOMPARE(card->connectButtonWidget()->text(), QStringLiteral("取消"));
    QVERIFY(!card->hostEditor()->isEnabled());
    QVERIFY(!changes.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(card->connectionState(0), 2, 5000);
    QVERIFY(peer.waitForClient());
    // The signal carries the session index, not the state, so a single client reports 0 here
    // although its state is 2.
    QCOMPARE(changes.last().at(0).toInt(), 0);
    QVERIFY(card->isConnectedUi());
    // While connected the status shows the link's own description, so the expected text is taken
    // from the link and not spelled out.
    QCOMPARE(card->shownStatusText(), card->currentLink()->description());
    QCOMPARE(card->connectButtonWidget()->text(), QStringLiteral("断开"));
    QVERIFY(!card->portEditor()->isEnabled());
    QVERIFY(!card->modeChoice()->isEnabled());
    QVERIFY(!card->parserChoice()->isEnabled());

    QSignalSpy messages(run.hub(), &CommHub::messageReceived);
    // The newline completes a message for the line parser; "temp=253\n" arrives as the field temp
    // with the value 253.
    QVERIFY(peer.write("temp=253\n"));
    QTRY_VERIFY_WITH_TIMEOUT(!messages.isEmpty(), 5000);
    QCOMPARE(messages.first().at(0).value<Message>().value("temp").toString(), QStringLiteral("253"));
    QCOMPARE(messages.first().at(1).value<DataSource>().linkId, QStringLiteral("card"));
    // The route names the same id that the received message gave as its source. The hub must
    // return 1 for the one link of this run.
    QCOMPARE(run.hub()->send(QByteArray("set=1\n"), nullptr, DataRoute{"card", {}}), 1);
    QTRY_VERIFY_WITH_TIMEOUT(peer.received().contains("set=1\n"), 5000);

    // No reconnection: the session stays failed with the reason as tool tip.
    peer.dropClient();
    QTRY_COMPARE_WITH_TIMEOUT(card->connectionState(0), 3, 5000);
    // The failed session gives up its link, so the reason has to be read from the card, through
    // sessionError().
    QVERIFY(!card->currentLink());
    QCOMPARE(card->sessionError(0), QStringLiteral("远端已断开"));
    QCOMPARE(card->shownStatusText(), QStringLiteral("连接失败"));
    QCOMPARE(card->statusLabelWidget()->toolTip(), QStringLiteral("远端已断开"));
    QCOMPARE(card->connectButtonWidget()->text(), QStringLiteral("连接"));
    QVERIFY(card->hostEditor()->isEnabled());

    // Editing the endpoint takes the failure back.
    card->portEditor()->setValue(card->portEditor()->value() == 1 ? 2 : 1);
    // The port set above is 1, or 2 if it was 1 already, so it always differs from the old value.
    // Setting an equal value would not be an edit and would leave the failure standing.
    QCOMPARE(card->connectionState(0), 0);
    QCOMPARE(card->shownStatusText(), QStringLiteral("未连接"));
}

// Nothing listens on the port from freeTcpPort(), so the attempt is refused. The wording comes
// from the socket and depends on the platform, so the test compares the places it appears in with
// each other and not with a fixed text.
void TstTcpCard::aClosedPortFailsWithTheSocketTextAndOneNotice()
{
    CardRun run;
    run.start(QJsonArray{cardNode("card", "TcpConfigCard", clientOf(freeTcpPort()))});
    auto *card = run.card<TcpConfigCardWidget>("card");
    QVERIFY(card);
    card->connectButtonWidget()->click();
    QTRY_COMPARE_WITH_TIMEOUT(card->connectionState(0), 3, 5000);
    const QString error = card->sessionError(0);
    QVERIFY(!error.isEmpty());
    QCOMPARE(card->statusLabelWidget()->toolTip(), error);
    // Leaves time for a second notice about the same failure. Counting at once could pass before a
    // late duplicate arrived.
    QTest::qWait(50);
    QCOMPARE(noticesTitled(run, QStringLiteral("TCP 错误")), 1);
    QCOMPARE(run.notices.first().text, error);
    QCOMPARE(run.notices.first().durationMs, 4000);

    // Changing the mode also returns to idle.
    card->modeChoice()->setCurrentIndex(1);
    // Index 1 is the server, whose empty host field hints at 0.0.0.0. Index 0 is the client, which
    // has no such default, so its placeholder must be empty again.
    QCOMPARE(card->connectionState(0), 0);
    QCOMPARE(card->hostEditor()->placeholderText(), QStringLiteral("0.0.0.0"));
    card->modeChoice()->setCurrentIndex(0);
    QCOMPARE(card->hostEditor()->placeholderText(), QString());
}

// Needs a peer that neither accepts nor refuses, so that the attempt is still open when the button
// is clicked a second time.
void TstTcpCard::theButtonCancelsAnAttempt()
{
    NeverAcceptingListener listener;
    QString reason;
    QVERIFY2(listener.start(&reason), qPrintable(reason));
    CardRun run;
    run.start(QJsonArray{cardNode("card", "TcpConfigCard", clientOf(listener.port()))});
    auto *card = run.card<TcpConfigCardWidget>("card");
    QVERIFY(card);
    card->connectButtonWidget()->click();
    // The event loop runs for 100 ms and the state must still be 1. That shows the attempt is
    // really hanging and has not just had no chance to finish.
    QTest::qWait(100);
    QCOMPARE(card->connectionState(0), 1);
    QCOMPARE(card->connectButtonWidget()->text(), QStringLiteral("取消"));
    card->connectButtonWidget()->click();
    QCOMPARE(card->connectionState(0), 0);
    QVERIFY(!card->currentLink());
    QCOMPARE(card->shownStatusText(), QStringLiteral("未连接"));
    // Gives the abandoned attempt time to report. A late socket signal that still reached the card
    // would turn the state to 3 or raise a notice.
    QTest::qWait(100);
    QCOMPARE(card->connectionState(0), 0);
    QVERIFY(run.notices.isEmpty());
}

// The host is two blanks, which must count as empty. The check comes before any socket work, so
// state, error text and notice are all there when the click returns, without a wait.
void TstTcpCard::anEmptyClientHostFailsAtOnce()
{
    CardRun run;
    run.start(QJsonArray{cardNode("card", "TcpConfigCard", clientOf(freeTcpPort(), {{"defaultHost", "  "}}))});
    auto *card = run.card<TcpConfigCardWidget>("card");
    QVERIFY(card);
    card->connectButtonWidget()->click();
    QCOMPARE(card->connectionState(0), 3);
    QCOMPARE(card->shownStatusText(), QStringLiteral("连接失败"));
    QCOMPARE(card->sessionError(0), QStringLiteral("TCP 参数无效: 请填写服务器地址"));
    QCOMPARE(run.notices.size(), 1);
    QCOMPARE(run.notices.first().title, QStringLiteral("TCP 错误"));
    QCOMPARE(run.notices.first().text, QStringLiteral("TCP 参数无效: 请填写服务器地址"));
}

// Runs the same card through listening, counting, stopping and a failed listen on one port number,
// which both the card and the rival socket use in turn.
void TstTcpCard::serverCountsItsClientsAndReportsAHeldPort()
{
    const quint16 port = freeTcpPort();
    CardRun run;
    run.start(QJsonArray{cardNode("card", "TcpConfigCard", clientOf(port, {{"defaultMode", "服务端"}}))});
    auto *card = run.card<TcpConfigCardWidget>("card");
    QVERIFY(card);
    QVERIFY(card->isServer());
    QCOMPARE(card->hostEditor()->placeholderText(), QStringLiteral("0.0.0.0"));
    card->connectButtonWidget()->click();
    // Listening succeeds or fails inside the click, so unlike the client the server is at 2
    // without passing through a wait.
    QCOMPARE(card->connectionState(0), 2);
    QVERIFY(qobject_cast<TcpServerLink *>(card->currentLink()));

    QTcpSocket first;
    QTcpSocket second;
    first.connectToHost(QHostAddress::LocalHost, port);
    second.connectToHost(QHostAddress::LocalHost, port);
    // The device count is part of the status text and changes as clients join. With two sockets on
    // port 5000, for example, it would read "TCP 服务端 :5000 · 2 台设备".
    const QString expected = QStringLiteral("TCP 服务端 :%1 · 2 台设备").arg(port);
    QTRY_COMPARE_WITH_TIMEOUT(card->shownStatusText(), expected, 5000);
    QVERIFY(card->isConnectedUi());
    card->connectButtonWidget()->click();
    QCOMPARE(card->connectionState(0), 0);
    QVERIFY(!card->currentLink());

    // A port another socket holds.
    QTcpServer holder;
    // This works only because the second click above closed the card's own listener. If the port
    // had not been released, the test would stop here.
    QVERIFY(holder.listen(QHostAddress::LocalHost, port));
    card->connectButtonWidget()->click();
    QCOMPARE(card->connectionState(0), 3);
    QVERIFY(!card->sessionError(0).isEmpty());
    // One notice in the whole run, so the successful listen, the two clients and the stop before
    // it raised none. A failed listen has its own title, not the "TCP 错误" of a client.
    QCOMPARE(run.notices.size(), 1);
    QCOMPARE(run.notices.first().title, QStringLiteral("监听失败"));
    QCOMPARE(run.notices.first().text, card->sessionError(0));
}

// In the slave role the card answers from its own registers. slaveInit fills holding registers 0
// and 1, so function 3 from address 0 with a count of 2 must return 10 and 20 in that order.
void TstTcpCard::serverAnswersAModbusMasterAsSlave()
{
    const quint16 port = freeTcpPort();
    CardRun run;
    run.start(QJsonArray{cardNode("card", "TcpConfigCard",
                                  clientOf(port, {{"defaultMode", "服务端"}, {"defaultParser", "modbus_tcp"},
                                                  {"modbusRole", "从站"}, {"slaveInit", "hr0=10\nhr1=20"}}))});
    auto *card = run.card<TcpConfigCardWidget>("card");
    QVERIFY(card);
    QVERIFY(card->simulatedSlave());
    card->connectButtonWidget()->click();
    QCOMPARE(card->connectionState(0), 2);

    ModbusClientPeer master;
    QString reason;
    QVERIFY2(master.openTcp(port, &reason), qPrintable(reason));
    // The card's properties name no unit number, so the read relies on unit 1 being answered by
    // default.
    master.setSlave(1);
    const ModbusClientPeer::Result read = master.readRegisters(3, 0, 2);
    QVERIFY2(read.ok(), qPrintable(QString::number(read.error)));
    QCOMPARE(read.values, (QList<quint16>{10, 20}));
}

// A target list left in the properties must not turn a server into a list card: there are no
// targets, there is one session, and the mode row stays visible.
void TstTcpCard::serverModeIgnoresTheTargetList()
{
    const quint16 port = freeTcpPort();
    CardRun run;
    run.start(QJsonArray{cardNode("card", "TcpConfigCard",
                                  clientOf(port, {{"defaultMode", "服务端"},
                                                  {"tcpTargets", QJsonArray{targetRow("a", freeTcpPort())}}}))});
    auto *card = run.card<TcpConfigCardWidget>("card");
    QVERIFY(card);
    QVERIFY(card->currentTargets().isEmpty());
    QCOMPARE(card->sessionCount(), 1);
    QVERIFY(card->isServer());
    QVERIFY(card->modeChoice()->isVisibleTo(card));
    card->connectButtonWidget()->click();
    QCOMPARE(card->connectionState(0), 2);
    // With no client the text ends after the port; the device count appears only once there is
    // something to count.
    QCOMPARE(card->shownStatusText(), QStringLiteral("TCP 服务端 :%1").arg(port));
}

// Three targets, two with a peer and one on a closed port, show that sessions succeed and fail
// independently and that the summary counts just the connected ones.
void TstTcpCard::targetListShowsHowManyAreConnected()
{
    LoopbackTcpPeer first;
    LoopbackTcpPeer second;
    const quint16 closed = freeTcpPort();
    CardRun run;
    run.start(QJsonArray{cardNode(
        "card", "TcpConfigCard",
        {{"defaultParser", "line"},
         {"tcpTargets", QJsonArray{targetRow("a", first.port()), targetRow("b", second.port()), targetRow("c", closed)}}})});
    auto *card = run.card<TcpConfigCardWidget>("card");
    QVERIFY(card);
    QCOMPARE(card->sessionCount(), 3);
    QVERIFY(!card->currentLink());
    QVERIFY(!card->modeChoice()->isVisibleTo(card));
    QCOMPARE(card->shownStatusText(), QStringLiteral("已连接 0/3"));
    QCOMPARE(card->connectButtonWidget()->text(), QStringLiteral("连接管理…"));
    // The list caption is longer than 连接, so the minimum width has to follow the caption for the
    // text to fit.
    QCOMPARE(card->connectButtonWidget()->minimumWidth(), card->connectButtonWidget()->sizeHint().width());
    QVERIFY(card->parserChoice()->isEnabled());
    // Grey stands for no connected target and green for at least one; 1/3 is as green as 2/3.
    const QColor idle(0x80, 0x80, 0x80);
    const QColor linked(0x10, 0x7C, 0x10);
    // The status is shown on two labels, the card's and the strip's. Reading both together catches
    // one that was not recoloured.
    const auto statusColours = [card] {
        return QList<QColor>{card->statusLabelWidget()->lightColor(), card->stripStatusLabelWidget()->lightColor()};
    };
    QCOMPARE(statusColours(), (QList<QColor>{idle, idle}));

    QSignalSpy changes(card, &TcpConfigCardWidget::connectionChanged);
    for (int i = 0; i < 3; ++i)
        card->connectEndpoint(i);
    // One condition for all three, because the sockets may settle in any order.
    QTRY_VERIFY_WITH_TIMEOUT(card->connectionState(0) == 2 && card->connectionState(1) == 2
                                 && card->connectionState(2) == 3,
                             5000);
    QCOMPARE(card->shownStatusText(), QStringLiteral("已连接 2/3"));
    QVERIFY(card->isConnectedUi());
    QCOMPARE(statusColours(), (QList<QColor>{linked, linked}));
    QCOMPARE(card->connectButtonWidget()->text(), QStringLiteral("连接管理…"));
    // The parser is locked while targets are connected and must be free again once the last one
    // has gone, at 0/3 below.
    QVERIFY(!card->parserChoice()->isEnabled());
    QVERIFY(!card->sessionError(2).isEmpty());
    QList<int> indexes;
    for (const QList<QVariant> &change : changes)
        indexes.append(change.at(0).toInt());
    // The order and number of the signals depend on the sockets, so the test asks only that each
    // session has reported at least once.
    QVERIFY(indexes.contains(0) && indexes.contains(1) && indexes.contains(2));
    // The dialog shows failures while connecting; errors of a connected target are notices.
    QTest::qWait(50);
    // Target c has failed by now and its reason is kept in sessionError(2), but no notice may have
    // been raised for it.
    QCOMPARE(noticesTitled(run, QStringLiteral("TCP 错误")), 0);
    // The link's signal is raised by hand while the link stays up. This reaches the path for a
    // connected target without having to break a real socket.
    Q_EMIT card->sessionLink(0)->errorOccurred(QStringLiteral("write failed"), QString());
    QCOMPARE(noticesTitled(run, QStringLiteral("TCP 错误")), 1);

    card->disconnectEndpoint(0);
    QCOMPARE(card->shownStatusText(), QStringLiteral("已连接 1/3"));
    QCOMPARE(statusColours(), (QList<QColor>{linked, linked}));
    card->disconnectEndpoint(1);
    // Disconnecting on purpose leads to idle, not to failed, and target c's failure does not keep
    // the summary green.
    QCOMPARE(card->connectionState(0), 0);
    QCOMPARE(card->shownStatusText(), QStringLiteral("已连接 0/3"));
    QVERIFY(!card->isConnectedUi());
    QCOMPARE(statusColours(), (QList<QColor>{idle, idle}));
    QCOMPARE(card->connectButtonWidget()->text(), QStringLiteral("连接管理…"));
    QVERIFY(card->parserChoice()->isEnabled());

    // Connected again, the summary takes its colour again.
    card->connectEndpoint(1);
    // The attempt has only begun, so the count is still 0. The text and the colour must both
    // change when the socket connects, not when the connection is asked for.
    QCOMPARE(card->shownStatusText(), QStringLiteral("已连接 0/3"));
    QTRY_VERIFY_WITH_TIMEOUT(card->connectionState(1) == 2, 5000);
    QCOMPARE(card->shownStatusText(), QStringLiteral("已连接 1/3"));
    QCOMPARE(statusColours(), (QList<QColor>{linked, linked}));
    QCOMPARE(card->connectButtonWidget()->text(), QStringLiteral("连接管理…"));
}

// The summary keeps its last texts, so a new language with an unchanged count is the case where it
// could wrongly skip the update. It is checked in both directions, to English and back.
void TstTcpCard::theTargetSummaryFollowsTheLanguage()
{
    CardRun run;
    run.start(QJsonArray{cardNode(
        "card", "TcpConfigCard",
        {{"defaultParser", "line"},
         {"tcpTargets", QJsonArray{targetRow("a", freeTcpPort()), targetRow("b", freeTcpPort())}}})});
    auto *card = run.card<TcpConfigCardWidget>("card");
    QVERIFY(card);
    QCOMPARE(card->shownStatusText(), QStringLiteral("已连接 0/2"));
    installLanguage(QCoreApplication::instance(), QStringLiteral("en_US"));
    // A failing QCOMPARE returns from the function at once. The guard still puts Chinese back,
    // which the other tests need for the texts they compare.
    const auto restore = qScopeGuard([] { installLanguage(QCoreApplication::instance(), QStringLiteral("zh_CN")); });
    // The count is the same: only the language tells the texts kept from the last summary apart.
    card->refreshConnectionUi(0);
    QCOMPARE(card->shownStatusText(), QStringLiteral("0/2 connected"));
    QCOMPARE(card->connectButtonWidget()->text(), QStringLiteral("Manage connections…"));
    installLanguage(QCoreApplication::instance(), QStringLiteral("zh_CN"));
    card->refreshConnectionUi(0);
    QCOMPARE(card->shownStatusText(), QStringLiteral("已连接 0/2"));
    QCOMPARE(card->connectButtonWidget()->text(), QStringLiteral("连接管理…"));
}

// Each row is one change request: the session index, the new address, and the exact refusal, where
// an empty string means the change is accepted.
void TstTcpCard::setTargetAddressesRefusesAndChanges_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("refusal");
    // Target 0 is connected; target 1 failed; target 2 is idle on port 2002.
    QTest::newRow("connected target") << 0 << "127.0.0.1" << 3000 << "请先断开要修改的连接。";
    // Target 1 asks for the address that target 2 already has. The message names the endpoint and
    // not the row.
    QTest::newRow("duplicate endpoint") << 1 << "127.0.0.1" << 2002 << "重复的 TCP 目标地址 127.0.0.1:2002";
    // Keys count from 0 but the message counts rows from 1, so key 2 is reported as row 3, and key
    // 1 in the next case as row 2.
    QTest::newRow("bad host") << 2 << "bad host!" << 3000 << "第 3 行需要有效的主机名或 IP 地址及 1–65535 的端口";
    QTest::newRow("bad port") << 1 << "127.0.0.1" << 0 << "第 2 行需要有效的主机名或 IP 地址及 1–65535 的端口";
    // Three targets have the keys 0 to 2, so 3 and -1 are the nearest keys outside on either side.
    QTest::newRow("key past the end") << 3 << "127.0.0.1" << 3000 << "连接配置已更改";
    QTest::newRow("negative key") << -1 << "127.0.0.1" << 3000 << "连接配置已更改";
    // The blanks around the host must be trimmed away; target 1 has failed and is not connected,
    // so it may be changed.
    QTest::newRow("accepted") << 1 << " 127.0.0.1 " << 3001 << "";
}

void TstTcpCard::setTargetAddressesRefusesAndChanges()
{
    QFETCH(int, key);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, refusal);
    LoopbackTcpPeer peer;
    CardRun run;
    run.start(QJsonArray{cardNode("card", "TcpConfigCard",
                                  {{"tcpTargets", QJsonArray{targetRow("a", peer.port()), targetRow("b", freeTcpPort()),
                                                             targetRow("c", 2002)}}})});
    auto *card = run.card<TcpConfigCardWidget>("card");
    QVERIFY(card);
    card->connectEndpoint(0);
    card->connectEndpoint(1);
    // Brings about the states the rows count on: target 0 connected, target 1 failed. Target 2 is
    // never connected, so it stays idle.
    QTRY_VERIFY_WITH_TIMEOUT(card->connectionState(0) == 2 && card->connectionState(1) == 3, 5000);
    const QList<TcpTarget> before = card->currentTargets();
    // Created after the connects, so it records only what setTargetAddresses() emits.
    QSignalSpy changes(card, &TcpConfigCardWidget::connectionChanged);

    QMap<int, TcpTarget> change;
    change.insert(key, TcpTarget{QStringLiteral("renamed"), host, port, QString()});
    QCOMPARE(card->setTargetAddresses(change), refusal);
    if (!refusal.isEmpty()) {
        // A refusal changes nothing at all: the list, the earlier failure of target 1 and the
        // signal count must be as they were.
        QCOMPARE(card->currentTargets(), before);
        QCOMPARE(card->connectionState(1), 3);
        QVERIFY(changes.isEmpty());
        return;
    }
    // The name stays, the host is normalised, the failure is cleared.
    QCOMPARE(card->currentTargets().at(1).name, QStringLiteral("b"));
    QCOMPARE(card->currentTargets().at(1).host, QStringLiteral("127.0.0.1"));
    QCOMPARE(card->currentTargets().at(1).port, 3001);
    // The new address lives in the current list only. The project's list still equals the one
    // taken before the change.
    QCOMPARE(card->projectTargetList(), before);
    QCOMPARE(card->connectionState(1), 0);
    // One signal for the one changed target, not one for each of the three sessions.
    QCOMPARE(changes.size(), 1);
    QCOMPARE(changes.first().at(0).toInt(), 1);
}

// With a single target the only valid index is 0, so -1 and 1 are the values just outside. Queries
// give idle, connects and disconnects do nothing, and a change of address is refused.
void TstTcpCard::indexesOutsideTheSessionsAreHarmless()
{
    CardRun run;
    run.start(QJsonArray{cardNode("card", "TcpConfigCard", {{"tcpTargets", QJsonArray{targetRow("a", freeTcpPort())}}})});
    auto *card = run.card<TcpConfigCardWidget>("card");
    QVERIFY(card);
    for (const int index : {-1, 1}) {
        QCOMPARE(card->connectionState(index), 0);
        card->connectEndpoint(index);
        card->disconnectEndpoint(index);
        QCOMPARE(card->setTargetAddresses({{index, TcpTarget{{}, "127.0.0.1", 4000, {}}}}),
                 QStringLiteral("连接配置已更改"));
    }
    QVERIFY(!card->sessionLink(0));
    QCOMPARE(card->connectionState(0), 0);
}

// Two peers play the address in the project and the address used for this run. The socket must go
// to the run's peer, while everything that identifies the device still names the project's
// endpoint.
void TstTcpCard::aReaddressedTargetKeepsItsProjectIdentity()
{
    LoopbackTcpPeer projectPeer;
    LoopbackTcpPeer runPeer;
    CardRun run;
    run.start(QJsonArray{cardNode("card", "TcpConfigCard",
                                  {{"defaultParser", "line"}, {"tcpTargets", QJsonArray{targetRow("a", projectPeer.port())}}})});
    auto *card = run.card<TcpConfigCardWidget>("card");
    QVERIFY(card);
    const QString projectEndpoint = QStringLiteral("127.0.0.1:%1").arg(projectPeer.port());
    // Only the address matters here; the name and map file in the request are left empty.
    QCOMPARE(card->setTargetAddresses({{0, TcpTarget{{}, "127.0.0.1", runPeer.port(), {}}}}), QString());
    card->connectEndpoint(0);
    QTRY_COMPARE_WITH_TIMEOUT(card->connectionState(0), 2, 5000);
    QVERIFY(runPeer.waitForClient());
    QVERIFY(!projectPeer.hasClient());
    Link *link = card->sessionLink(0);
    // Identity and socket differ on purpose: the link is connected to runPeer's port but calls
    // itself by projectPeer's. Messages carry the same endpoint as their source, checked below, so
    // data stays tied to the project's target.
    QCOMPARE(link->deviceIdentity(), projectEndpoint);

    QSignalSpy messages(run.hub(), &CommHub::messageReceived);
    QVERIFY(runPeer.write("temp=7\n"));
    QTRY_VERIFY_WITH_TIMEOUT(!messages.isEmpty(), 5000);
    QCOMPARE(messages.first().at(1).value<DataSource>().linkId, QStringLiteral("card"));
    QCOMPARE(messages.first().at(1).value<DataSource>().endpoint, projectEndpoint);

    // The run's address lasts for the run only.
    card->detach();
    // Detaching drops the run's address and the session together, so the next run would start from
    // the project's list.
    QCOMPARE(card->currentTargets(), card->projectTargetList());
    QCOMPARE(card->currentTargets().first().port, int(projectPeer.port()));
    QCOMPARE(card->connectionState(0), 0);
}

// The id is read from the card's property at each connect, not once for all. No listener is needed
// on 2001 and 2002: the link exists as soon as connectEndpoint() returns, and the event loop does
// not run in between.
void TstTcpCard::eachConnectJoinsTheHubUnderTheCardsIdOfNow()
{
    CardRun run;
    run.start(QJsonArray{cardNode("card", "TcpConfigCard",
                                  {{"defaultParser", "line"}, {"tcpTargets", QJsonArray{targetRow("a", 2001), targetRow("b", 2002)}}})});
    auto *card = run.card<TcpConfigCardWidget>("card");
    QVERIFY(card);
    card->connectEndpoint(0);
    QVERIFY(card->sessionLink(0));
    QCOMPARE(card->sessionLink(0)->id(), QStringLiteral("card"));
    card->setProperty("tmslWidgetId", QStringLiteral("renamed"));
    card->connectEndpoint(1);
    QVERIFY(card->sessionLink(1));
    QCOMPARE(card->sessionLink(1)->id(), QStringLiteral("renamed"));
    // Renaming the card does not touch a link made earlier; it keeps the id it joined with.
    QCOMPARE(card->sessionLink(0)->id(), QStringLiteral("card"));
}

// An apply compares the new target list with the project's list, not with the run's addresses. If
// it is equal, the sessions go on; if it differs in any field, even one that does not concern the
// connection, they end.
void TstTcpCard::changedTargetsEndEverySessionEqualOnesKeepThem()
{
    LoopbackTcpPeer peer;
    const QJsonArray rows{targetRow("a", peer.port()), targetRow("b", 2002)};
    CardRun run;
    run.start(QJsonArray{cardNode("card", "TcpConfigCard", {{"defaultParser", "line"}, {"tcpTargets", rows}})});
    auto *card = run.card<TcpConfigCardWidget>("card");
    QVERIFY(card);
    // Moves target 1 from 2002 to 2003 as a marker: later its port tells whether the list was kept
    // (2003) or read anew (2002).
    QCOMPARE(card->setTargetAddresses({{1, TcpTarget{{}, "127.0.0.1", 2003, {}}}}), QString());
    card->connectEndpoint(0);
    QTRY_COMPARE_WITH_TIMEOUT(card->connectionState(0), 2, 5000);
    Link *link = card->sessionLink(0);

    // Equal targets (another title only): sessions and run addresses stay.
    QJsonObject properties = card->properties();
    properties.insert("title", "Devices");
    card->setProperties(properties);
    // The link must be the very same object, so the session was not ended and started again behind
    // an unchanged state.
    QCOMPARE(card->sessionLink(0), link);
    QCOMPARE(card->connectionState(0), 2);
    QCOMPARE(card->currentTargets().at(1).port, 2003);
    QCOMPARE(card->titleLabelWidget()->text(), QStringLiteral("Devices"));

    // A changed map file is a changed list: every session ends and the list is read anew.
    QJsonArray changed = rows;
    // Address and name stay as in the project and only the map file is new, the smallest change
    // that still makes the list a different one.
    changed[1] = targetRow("b", 2002, "other.csv");
    properties.insert("tcpTargets", changed);
    card->setProperties(properties);
    QVERIFY(!card->sessionLink(0));
    QCOMPARE(card->connectionState(0), 0);
    QCOMPARE(card->sessionCount(), 2);
    QCOMPARE(card->currentTargets().at(1).port, 2002);
    QCOMPARE(card->currentTargets().at(1).modbusMapFile, QStringLiteral("other.csv"));
    QCOMPARE(card->shownStatusText(), QStringLiteral("已连接 0/2"));

    // Without targets the card is a single client again.
    properties.insert("tcpTargets", QJsonArray());
    card->setProperties(properties);
    QCOMPARE(card->sessionCount(), 1);
    QVERIFY(card->modeChoice()->isVisibleTo(card));
    QCOMPARE(card->connectButtonWidget()->text(), QStringLiteral("连接"));
}

// The manager is opened by the button or by openManager(), and both must lead to one shared
// dialog, which closes when the card is hidden or its targets change.
void TstTcpCard::oneConnectionsDialogAtMost()
{
    CardRun run;
    // After the factory, which installs the real manager.
    setTcpConnectionsDialogOpener(openPlainDialog);
    run.start(QJsonArray{cardNode("card", "TcpConfigCard",
                                  {{"tcpTargets", QJsonArray{targetRow("a", 2001), targetRow("b", 2002)}}})});
    run.run.surface->show();
    auto *card = run.card<TcpConfigCardWidget>("card");
    QVERIFY(card);
    // The checks below ask whether the dialog is visible, so the window has to be really on screen
    // first.
    QVERIFY(QTest::qWaitForWindowExposed(run.run.surface.get()));

    card->connectButtonWidget()->click();
    // The click has already opened the dialog, so this call returns that one. The QPointer turns
    // null when the dialog deletes itself on closing.
    QPointer<QDialog> dialog = card->openManager();
    QVERIFY(dialog);
    card->connectButtonWidget()->click();
    QCOMPARE(card->openManager(), dialog.data());
    QCOMPARE(card->window()->findChildren<AppDialog *>().size(), 1);

    // Hiding the card closes it.
    card->hide();
    // Closing hides the dialog first and deletes it later through the event loop, so either state
    // counts as closed, and the pointer is tested before it is used.
    QTRY_VERIFY(!dialog || !dialog->isVisible());
    card->show();

    // So does an apply that changes the targets.
    card->connectButtonWidget()->click();
    dialog = card->openManager();
    QVERIFY(dialog && dialog->isVisible());
    QJsonObject properties = card->properties();
    properties.insert("tcpTargets", QJsonArray{targetRow("a", 2001)});
    card->setProperties(properties);
    QTRY_VERIFY(!dialog || !dialog->isVisible());
    QCOMPARE(card->sessionCount(), 1);
}

// The allowed register gap serves as a label for each map: 3, 5 and 7 are all different, so the
// value in the poller's settings tells which file a target was given.
void TstTcpCard::eachTargetPollsWithItsOwnPointMap()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // Returns the path, or the error text if saving fails. For the first map the check for an
    // absolute path then fails and prints that text.
    const auto mapWithGap = [&folder](const QString &name, int gap) {
        ModbusMap map;
        map.device.maxGapRegisters = gap;
        const QString path = folder.filePath(name);
        QString error;
        return map.save(path, &error) ? path : error;
    };
    const QString mapA = mapWithGap("a.json", 3);
    const QString mapB = mapWithGap("b.json", 5);
    const QString mapCard = mapWithGap("card.json", 7);
    QVERIFY2(QFileInfo(mapA).isAbsolute(), qPrintable(mapA));

    LoopbackTcpPeer first;
    LoopbackTcpPeer second;
    LoopbackTcpPeer third;
    CardRun run;
    run.start(QJsonArray{cardNode("card", "TcpConfigCard",
                                  {{"defaultParser", "modbus_tcp"},
                                   {"modbusMapFile", mapCard},
                                   {"tcpTargets", QJsonArray{targetRow("a", first.port(), mapA), targetRow("b", second.port(), mapB),
                                                             targetRow("c", third.port())}}})});
    auto *card = run.card<TcpConfigCardWidget>("card");
    QVERIFY(card);
    for (int i = 0; i < 3; ++i)
        card->connectEndpoint(i);
    // A target's poll entry is filed under its own link, as card and as link both. Without such an
    // entry the result is nullopt, so a missing entry fails the comparison like a wrong gap.
    const auto gapOf = [&run](const Link *link) -> std::optional<int> {
        for (const ModbusPoller::LinkCard &entry : run.context()->modbusPoller()->linkCards()) {
            if (entry.card == link && entry.link == link)
                return entry.settings.registerGapLimit;
        }
        return std::nullopt;
    };
    // The entries are there as soon as the connects are made, before any socket has answered.
    // Target c names no map and falls back to the card's, hence 7.
    QCOMPARE(gapOf(card->sessionLink(0)), std::optional<int>(3));
    QCOMPARE(gapOf(card->sessionLink(1)), std::optional<int>(5));
    QCOMPARE(gapOf(card->sessionLink(2)), std::optional<int>(7));

    // The card's own map, changed for the run, reaches the targets without one at the next apply.
    const QString mapOther = mapWithGap("other.json", 9);
    QJsonObject properties = card->properties();
    properties.insert("modbusMapFile", mapOther);
    card->setProperties(properties);
    // The target list is unchanged, so the sessions stay and only the settings move: target a
    // keeps 3 from its own map, while target c goes from 7 to 9 with the card's.
    QCOMPARE(gapOf(card->sessionLink(0)), std::optional<int>(3));
    QCOMPARE(gapOf(card->sessionLink(2)), std::optional<int>(9));

    // Disconnecting a target takes its entry out.
    const Link *dropped = card->sessionLink(1);
    // The link's address is noted before this call, as the session gives the link up here.
    // Afterwards the pointer is only compared, never followed.
    card->disconnectEndpoint(1);
    for (const ModbusPoller::LinkCard &entry : run.context()->modbusPoller()->linkCards())
        QVERIFY(entry.card != dropped);
}

// Each step is a complete set of properties and not a change on top of the last, so an empty
// object means back to the defaults. The captions list has one entry for each step, in the same
// order.
void TstTcpCard::theSettingsRowsFollowEveryApply_data()
{
    QTest::addColumn<QJsonArray>("steps");
    QTest::addColumn<QList<QStringList>>("captions");

    const QStringList full{"模式", "地址", "端口", "解析模式"};
    const QJsonArray oneTarget{targetRow("a", 2001)};
    QTest::newRow("a new title keeps the rows")
        << QJsonArray{QJsonObject{{"title", "A"}}, QJsonObject{{"title", "B"}}} << QList<QStringList>{full, full};
    QTest::newRow("the compact face drops the parser and brings it back")
        << QJsonArray{QJsonObject{}, QJsonObject{{"displayMode", "简洁"}}, QJsonObject{{"displayMode", "完整"}}}
        << QList<QStringList>{full, {"模式", "地址", "端口"}, full};
    // The list takes away mode, address and port; the compact face takes away the parser. Both
    // together leave no row, hence the empty list in the middle, and the steps then undo them one
    // at a time.
    QTest::newRow("a target list replaces the endpoint rows")
        << QJsonArray{QJsonObject{}, QJsonObject{{"tcpTargets", oneTarget}},
                      QJsonObject{{"tcpTargets", oneTarget}, {"displayMode", "简洁"}},
                      QJsonObject{{"tcpTargets", oneTarget}}, QJsonObject{}}
        << QList<QStringList>{full, {"解析模式"}, {}, {"解析模式"}, full};
}

// One card goes through all the steps and is compared each time with a card newly made from the
// same properties. Anything left over from an earlier step shows up as a difference.
void TstTcpCard::theSettingsRowsFollowEveryApply()
{
    QFETCH(QJsonArray, steps);
    QFETCH(QList<QStringList>, captions);

    WidgetFactoryScope factory;
    std::unique_ptr<HmiWidget> widget(createHmiWidget("TcpConfigCard", QJsonObject(), nullptr, {}));
    auto *card = qobject_cast<TcpConfigCardWidget *>(widget.get());
    QVERIFY(card);
    for (qsizetype step = 0; step < steps.size(); ++step) {
        const QJsonObject properties = steps.at(step).toObject();
        card->setProperties(properties);
        QCOMPARE(gridCaptions(card->fieldLayout()), captions.at(step));
        // Laid out again or kept, the card looks like one made with these properties.
        std::unique_ptr<HmiWidget> freshWidget(createHmiWidget("TcpConfigCard", properties, nullptr, {}));
        auto *fresh = qobject_cast<TcpConfigCardWidget *>(freshWidget.get());
        QVERIFY(fresh);
        QCOMPARE(gridCaptions(card->fieldLayout()), gridCaptions(fresh->fieldLayout()));
        const QList<QPair<QString, QWidget *>> editors{{"模式", card->modeChoice()},
                                                        {"地址", card->hostEditor()},
                                                        {"端口", card->portEditor()},
                                                        {"解析模式", card->parserChoice()}};
        // Taking an editor out of the grid does not hide it, so its visibility is checked
        // separately. isVisibleTo() gives the answer although the card itself is never shown.
        for (const auto &[caption, editor] : editors)
            QCOMPARE(editor->isVisibleTo(card), captions.at(step).contains(caption));
        QVERIFY(card->connectButtonWidget()->isVisibleTo(card));
        // The button's caption differs between a list and a single client, so a width kept from
        // the other caption would show here, as a leftover row would in the height.
        QCOMPARE(card->connectButtonWidget()->minimumWidth(), fresh->connectButtonWidget()->minimumWidth());
        QCOMPARE(card->contentMinimumHeight(360), fresh->contentMinimumHeight(360));
    }
}

// The set of rows is the same before and after, so an apply that only compared rows would keep the
// old captions. The new language alone must be enough to renew them.
void TstTcpCard::theCaptionsFollowTheLanguageOfTheLatestApply()
{
    WidgetFactoryScope factory;
    std::unique_ptr<HmiWidget> widget(createHmiWidget("TcpConfigCard", QJsonObject{{"title", "A"}}, nullptr, {}));
    auto *card = qobject_cast<TcpConfigCardWidget *>(widget.get());
    QVERIFY(card);
    QCOMPARE(gridCaptions(card->fieldLayout()), (QStringList{"模式", "地址", "端口", "解析模式"}));
    installLanguage(QCoreApplication::instance(), QStringLiteral("en_US"));
    const auto restore = qScopeGuard([] { installLanguage(QCoreApplication::instance(), QStringLiteral("zh_CN")); });
    // The language change by itself is not what is tested; the captions are read after the next
    // apply, here one with another title.
    card->setProperties(QJsonObject{{"title", "B"}});
    QCOMPARE(gridCaptions(card->fieldLayout()), (QStringList{"Mode", "Address", "Port", "Parse mode"}));
}

// The class with Q_OBJECT is defined in this source file, so its moc output has to be included
// here, below the definition.
TMSL_TEST_MAIN(TstTcpCard)
#include "tst_tcp_card.moc"
