// The S7 card against the snap7 server running in the test process on loopback.
#include "widgets/cards/s7_config_card.h"

#include "comm/s7/s7_client.h"
#include "comm/s7/s7_worker.h"
#include "kit/button/button.h"
#include "kit/combo/combo_box.h"
#include "kit/edit/line_edit.h"
#include "kit/label/label.h"
#include "kit/spin/spin_box.h"
#include "tests/support/test_main.h"
#include "tests/widgets/cards/card_fixture.h"

#include <QGridLayout>
#include <QScopeGuard>
#include <QTest>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// Upper bound for each wait on the server. The QTRY macros return as soon as their condition
// holds, so the full ten seconds are spent only when a check is about to fail.
constexpr int kPlcWaitMs = 10000;

// Expected both as the tooltip of the failed status and as the text of the notice, so the two
// tests with bad settings compare against one string.
const QString kInvalid = QStringLiteral("S7 连接参数无效，请检查 IPv4 地址、机架、插槽、端口与周期");

// The cell of a widget in the grid: row, column, row span, column span.
QList<int> cellOf(QGridLayout *grid, QWidget *widget)
{
    const int index = grid->indexOf(widget);
    // indexOf() gives -1 for a widget that is not in the layout. The empty list then differs from
    // any expected cell, which has four numbers, whereas four zeros could be taken for a position.
    if (index < 0)
        return {};
    int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
    grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
    return {row, column, rowSpan, columnSpan};
}

// Reads the stretch of indexes 0 to 5 along one axis. Six entries reach the last column of the
// wide grid (the button, column 5) and the empty row 5 below the narrow one.
QList<int> stretches(QGridLayout *grid, bool columns)
{
    QList<int> values;
    for (int i = 0; i <= 5; ++i)
        values.append(columns ? grid->columnStretch(i) : grid->rowStretch(i));
    return values;
}

// Lays more over base: insert() replaces a key that is already there, so more wins. base is a
// copy, so the caller's object keeps its values.
QJsonObject withProperties(QJsonObject base, const QJsonObject &more)
{
    for (auto it = more.begin(); it != more.end(); ++it)
        base.insert(it.key(), it.value());
    return base;
}

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot ending in _data is not a
// test itself; it fills the rows for the slot of the same name without the suffix, which then runs
// once for each row.
class TstS7Card : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theDesignFaceIsIdleAndLocked();
    void theGridFollowsTheWidth_data();
    void theGridFollowsTheWidth();
    void theConnectionTypeIsTheSelectorIndexPlusOne();

    void autoConnectConnectsAndTheButtonToggles();
    void aLostServerIsRetriedOnlyWithAutomaticReconnection_data();
    void aLostServerIsRetriedOnlyWithAutomaticReconnection();
    void invalidSettingsNeverReachTheClient();
    void invalidStoredSettingsFailAtRunStart();
    void twoCardsKeepTheirOwnStatus();
};

// Builds the card from properties alone, with no run behind it. Each setting differs from its
// neighbours (port 1102, rack 2, slot 3, type 2), so two editors swapped by mistake would show up.
void TstS7Card::theDesignFaceIsIdleAndLocked()
{
    WidgetFactoryScope factory;
    std::unique_ptr<HmiWidget> widget(
        buildHmiWidget("S7ConfigCard", {{"title", "<b>PLC</b>"}, {"host", "10.0.0.5"}, {"port", 1102}, {"rack", 2},
                                        {"slot", 3}, {"connectionType", 2}},
                       nullptr, {}));
    auto *card = qobject_cast<S7ConfigCardWidget *>(widget.get());
    QVERIFY(card);
    QCOMPARE(card->titleLabelWidget()->text(), QStringLiteral("<b>PLC</b>"));
    // With PlainText the tags in the title stay visible as typed. QLabel's automatic detection
    // would take the same string for rich text and show it bold.
    QCOMPARE(card->titleLabelWidget()->textFormat(), Qt::PlainText);
    QCOMPARE(card->statusLabelWidget()->textFormat(), Qt::PlainText);
    QCOMPARE(card->hostEditor()->objectName(), QStringLiteral("s7Host"));
    QCOMPARE(card->hostEditor()->text(), QStringLiteral("10.0.0.5"));
    QCOMPARE(card->portEditor()->objectName(), QStringLiteral("s7Port"));
    QCOMPARE(card->portEditor()->value(), 1102);
    // The editor limits are part of what the card accepts: both ends are compared at once, as a
    // pair of minimum and maximum.
    QCOMPARE(QList<int>({card->portEditor()->minimum(), card->portEditor()->maximum()}), QList<int>({1, 65535}));
    QCOMPARE(card->rackEditor()->value(), 2);
    QCOMPARE(QList<int>({card->rackEditor()->minimum(), card->rackEditor()->maximum()}), QList<int>({0, 7}));
    QCOMPARE(card->slotEditor()->value(), 3);
    QCOMPARE(QList<int>({card->slotEditor()->minimum(), card->slotEditor()->maximum()}), QList<int>({0, 31}));
    QCOMPARE(card->connectionTypeChoice()->count(), 3);
    QCOMPARE(card->connectionTypeChoice()->itemText(0), QStringLiteral("PG"));
    QCOMPARE(card->connectionTypeChoice()->itemText(2), QStringLiteral("S7 Basic"));
    // The stored type 2 selects index 1, the second of the three items.
    QCOMPARE(card->connectionTypeChoice()->currentText(), QStringLiteral("OP"));
    QStringList captions;
    for (QLabel *caption : card->captionLabels())
        captions << caption->text();
    // The order matters beyond this test: the cell table of the grid test lists the captions in
    // this same order.
    QCOMPARE(captions, (QStringList{"地址", "端口", "机架", "插槽", "连接类型"}));

    QCOMPARE(card->statusLabelWidget()->objectName(), QStringLiteral("s7Status"));
    QCOMPARE(card->statusLabelWidget()->text(), QStringLiteral("S7 未连接"));
    // Ignored leaves the width of the text out of the layout, so a long status cannot widen the
    // card. Without word wrap it cannot make the card taller either.
    QCOMPARE(card->statusLabelWidget()->sizePolicy().horizontalPolicy(), QSizePolicy::Ignored);
    QCOMPARE(card->statusLabelWidget()->sizePolicy().verticalPolicy(), QSizePolicy::Preferred);
    QVERIFY(!card->statusLabelWidget()->wordWrap());
    QCOMPARE(card->connectButtonWidget()->objectName(), QStringLiteral("s7ConnectButton"));
    QCOMPARE(card->connectButtonWidget()->text(), QStringLiteral("连接"));
    QCOMPARE(card->connectButtonWidget()->minimumWidth(), 96);
    // Without a run there is nothing to connect through, so the button is locked while the editors
    // stay usable.
    QVERIFY(!card->connectButtonWidget()->isEnabled());
    QVERIFY(card->hostEditor()->isEnabled());
    QVERIFY(card->fitsContentHeight());
    QCOMPARE(card->gridLayout()->contentsMargins(), QMargins(12, 8, 12, 8));
    QCOMPARE(card->gridLayout()->spacing(), 4);
    // With this constraint the layout keeps the card's minimum size in step with its content, and
    // the grid test compares the card's height with that minimum.
    QCOMPARE(card->gridLayout()->sizeConstraint(), QLayout::SetMinimumSize);
    // Not attached: the click does nothing.
    card->toggle();
    QVERIFY(!card->isConnectionWanted());
}

// One row on each side of the switch between the two arrangements. The narrow grid stacks the
// editors in rows 1 to 3 and gives the spare width to the editor columns 1 and 3; the wide one
// puts captions in row 1 above editors in row 2 and stretches the host column 0. In both, the
// stretched row lies below the last used one and takes the spare height.
void TstS7Card::theGridFollowsTheWidth_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<QList<QList<int>>>("cells");
    QTest::addColumn<QList<int>>("columnStretches");
    QTest::addColumn<QList<int>>("rowStretches");
    // Title, captions (address, port, rack, slot, type), host, port, rack, slot, type, status, button.
    QTest::newRow("narrow 700") << 700
                                << QList<QList<int>>{{0, 0, 1, 4}, {1, 0, 1, 1}, {2, 0, 1, 1}, {3, 0, 1, 1},
                                                     {3, 2, 1, 1}, {2, 2, 1, 1}, {1, 1, 1, 3}, {2, 1, 1, 1},
                                                     {3, 1, 1, 1}, {3, 3, 1, 1}, {2, 3, 1, 1}, {4, 0, 1, 3},
                                                     {4, 3, 1, 1}}
                                << QList<int>{0, 1, 0, 1, 0, 0} << QList<int>{0, 0, 0, 0, 0, 1};
    // 760 is the first wide width, so this row also pins the limit as inclusive.
    QTest::newRow("wide 760") << 760
                              << QList<QList<int>>{{0, 0, 1, 2}, {1, 0, 1, 1}, {1, 1, 1, 1}, {1, 2, 1, 1},
                                                   {1, 3, 1, 1}, {1, 4, 1, 1}, {2, 0, 1, 1}, {2, 1, 1, 1},
                                                   {2, 2, 1, 1}, {2, 3, 1, 1}, {2, 4, 1, 1}, {0, 2, 1, 4},
                                                   {2, 5, 1, 1}}
                              << QList<int>{1, 0, 0, 0, 0, 0} << QList<int>{0, 0, 0, 1, 0, 0};
}

// Resizes the card across the limit, then reads back where each widget ended up and compares it
// with the row.
void TstS7Card::theGridFollowsTheWidth()
{
    QFETCH(int, width);
    QFETCH(QList<QList<int>>, cells);
    QFETCH(QList<int>, columnStretches);
    QFETCH(QList<int>, rowStretches);
    WidgetFactoryScope factory;
    // From wide to narrow and back, so the test also sees the grid rebuilt.
    std::unique_ptr<HmiWidget> widget(buildHmiWidget("S7ConfigCard", {}, nullptr, {}));
    auto *card = qobject_cast<S7ConfigCardWidget *>(widget.get());
    QVERIFY(card);
    card->show();
    // The first size is on the other side of the limit: 700 starts from 900, 760 starts from 400.
    // The second resize therefore has to move the widgets instead of finding them already in
    // place.
    card->resize(width < 760 ? 900 : 400, card->height());
    card->resize(width, card->height());
    // A minimum width could hold the card wider than asked, and the row would then test the wrong
    // arrangement.
    QCOMPARE(card->width(), width);
    // The order has to match the table in the data slot: title, five captions, five editors,
    // status, button, thirteen in all.
    QList<QWidget *> widgets{card->titleLabelWidget()};
    for (QLabel *caption : card->captionLabels())
        widgets << caption;
    widgets << card->hostEditor() << card->portEditor() << card->rackEditor() << card->slotEditor()
            << card->connectionTypeChoice() << card->statusLabelWidget() << card->connectButtonWidget();
    QList<QList<int>> shown;
    for (QWidget *item : widgets)
        shown << cellOf(card->gridLayout(), item);
    QCOMPARE(shown, cells);
    // The count catches an item left in the layout by a rebuild, which the cell comparison alone
    // would miss.
    QCOMPARE(card->gridLayout()->count(), widgets.size());
    QCOMPARE(stretches(card->gridLayout(), true), columnStretches);
    QCOMPARE(stretches(card->gridLayout(), false), rowStretches);
    // The height follows the content.
    QVERIFY(card->minimumHeight() > 0);
    QCOMPARE(card->height(), card->minimumHeight());
}

// Follows the type both ways: stored 3 shows the item at index 2, and choosing index 1 gives 2 in
// the settings. The settings are read from the editors at the time of the call, so the new host is
// in them without a connect.
void TstS7Card::theConnectionTypeIsTheSelectorIndexPlusOne()
{
    CardRun run;
    run.start(QJsonArray{cardNode("plc", "S7ConfigCard", {{"connectionType", 3}, {"period", 250}})});
    auto *card = run.card<S7ConfigCardWidget>("plc");
    QVERIFY(card);
    QCOMPARE(card->connectionTypeChoice()->currentText(), QStringLiteral("S7 Basic"));
    QCOMPARE(card->connectionSettings().value("connectionType").toInt(), 3);
    card->connectionTypeChoice()->setCurrentIndex(1);
    card->hostEditor()->setText("192.168.0.9");
    const QJsonObject settings = card->connectionSettings();
    QCOMPARE(settings.value("connectionType").toInt(), 2);
    QCOMPARE(settings.value("host").toString(), QStringLiteral("192.168.0.9"));
    // Stored properties pass through; the button never connects automatically.
    QCOMPARE(settings.value("period").toInt(), 250);
    // The node above names no timeout, yet the settings carry one.
    QCOMPARE(settings.value("timeout").toInt(), 1000);
    QCOMPARE(settings.value("autoConnect").toBool(), false);
}

// Runs the whole cycle against a live server: connected at run start, closed by one click, opened
// again by the next.
void TstS7Card::autoConnectConnectsAndTheButtonToggles()
{
    S7ServerPeer plc;
    QString reason;
    QVERIFY2(plc.start(&reason), qPrintable(reason));
    // Locals are destroyed in reverse order: first the run with its card, then this guard, then
    // the server. The wait thus starts after the card is gone and while the peer still exists.
    // Declaring the guard after the run would make it wait for a session the card still holds.
    const auto sessionsEnded = qScopeGuard([] { QVERIFY(S7ServerPeer::waitForSessionsToEnd()); });
    CardRun run;
    run.start(QJsonArray{cardNode("plc", "S7ConfigCard", plc.cardProperties())});
    auto *card = run.card<S7ConfigCardWidget>("plc");
    QVERIFY(card);
    QVERIFY(card->isConnectionWanted());
    // The button follows the wish to connect, not the state of the link. It already offers to
    // disconnect here, before the status is known to have reached connected.
    QCOMPARE(card->connectButtonWidget()->text(), QStringLiteral("断开"));
    QVERIFY(card->connectButtonWidget()->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(card->statusLabelWidget()->text(), QStringLiteral("S7 已连接"), kPlcWaitMs);
    QVERIFY(run.context()->s7Client()->connected("plc"));
    // The connection editors stay locked while the card is connected, so what they show remains
    // what the session was opened with.
    for (QWidget *control : std::initializer_list<QWidget *>{card->hostEditor(), card->portEditor(), card->rackEditor(),
                                                             card->slotEditor(), card->connectionTypeChoice()})
        QVERIFY(!control->isEnabled());

    card->connectButtonWidget()->click();
    // Closing shows at once in the card and in the client, so none of these checks waits;
    // connecting needs the server's answer and is polled.
    QVERIFY(!card->isConnectionWanted());
    QCOMPARE(card->connectButtonWidget()->text(), QStringLiteral("连接"));
    QCOMPARE(card->statusLabelWidget()->text(), QStringLiteral("S7 未连接"));
    QVERIFY(card->hostEditor()->isEnabled());
    QVERIFY(!run.context()->s7Client()->connected("plc"));

    card->connectButtonWidget()->click();
    QCOMPARE(card->connectButtonWidget()->text(), QStringLiteral("断开"));
    QTRY_COMPARE_WITH_TIMEOUT(card->statusLabelWidget()->text(), QStringLiteral("S7 已连接"), kPlcWaitMs);
    QVERIFY(card->statusLabelWidget()->toolTip().isEmpty());
    // Neither connecting nor a disconnect by the button is worth a notice.
    QVERIFY(run.notices.isEmpty());

    // The peer's own connect still works beside the card.
    QVERIFY2(plc.connectCard(run.context(), "plc", &reason), qPrintable(reason));
    run.stop();
}

void TstS7Card::aLostServerIsRetriedOnlyWithAutomaticReconnection_data()
{
    QTest::addColumn<bool>("autoReconnect");
    QTest::newRow("reconnecting") << true;
    QTest::newRow("giving up") << false;
}

// Takes the server away under a connected card. With automatic reconnection the card keeps its
// wish and comes back without a click; without it the card drops the wish and stays idle even when
// the server returns.
void TstS7Card::aLostServerIsRetriedOnlyWithAutomaticReconnection()
{
    QFETCH(bool, autoReconnect);
    S7ServerPeer plc;
    QString reason;
    QVERIFY2(plc.start(&reason), qPrintable(reason));
    const auto sessionsEnded = qScopeGuard([] { QVERIFY(S7ServerPeer::waitForSessionsToEnd()); });
    CardRun run;
    // A shown reading keeps the session busy, so a lost server is noticed.
    const QJsonObject reading{{"parseMode", "S7"},
                              {"sourceCardId", "plc"},
                              {"s7", QJsonObject{{"address", "DB1.DBW0"}, {"dataType", "INT"}}}};
    run.start(QJsonArray{cardNode("plc", "S7ConfigCard",
                                  withProperties(plc.cardProperties(), {{"autoReconnect", autoReconnect}})),
                         boundNode("value", "NumericDisplay", reading)});
    // The display must be visible for its reading to count as shown; the reading names the card
    // through sourceCardId.
    run.run.surface->show();
    auto *card = run.card<S7ConfigCardWidget>("plc");
    QVERIFY(card);
    QTRY_COMPARE_WITH_TIMEOUT(card->statusLabelWidget()->text(), QStringLiteral("S7 已连接"), kPlcWaitMs);

    plc.server.stop();
    QTRY_VERIFY_WITH_TIMEOUT(card->statusLabelWidget()->text() != QStringLiteral("S7 已连接"), kPlcWaitMs);
    if (autoReconnect) {
        QVERIFY(card->isConnectionWanted());
        QCOMPARE(card->connectButtonWidget()->text(), QStringLiteral("断开"));
        // The editors stay locked between attempts too, since the card still wants the connection.
        QVERIFY(!card->hostEditor()->isEnabled());
        QVERIFY(plc.server.start());
        QTRY_COMPARE_WITH_TIMEOUT(card->statusLabelWidget()->text(), QStringLiteral("S7 已连接"), kPlcWaitMs);
        QCOMPARE(card->connectButtonWidget()->text(), QStringLiteral("断开"));
    } else {
        // Polled, because the status text may change before the wish is dropped.
        QTRY_VERIFY_WITH_TIMEOUT(!card->isConnectionWanted(), kPlcWaitMs);
        QCOMPARE(card->connectButtonWidget()->text(), QStringLiteral("连接"));
        QVERIFY(card->hostEditor()->isEnabled());
        QVERIFY(plc.server.start());
        // That nothing happens cannot be polled for, so the test gives a stray retry a fixed
        // second to show itself against the running server.
        QTest::qWait(1000);
        QVERIFY(!run.context()->s7Client()->connected("plc"));
        QCOMPARE(card->connectButtonWidget()->text(), QStringLiteral("连接"));
    }
    run.stop();
}

// A host name is not an IPv4 address, so the click fails in the card itself. The results are there
// when click() returns, with no wait for a network.
void TstS7Card::invalidSettingsNeverReachTheClient()
{
    CardRun run;
    run.start(QJsonArray{cardNode("plc", "S7ConfigCard", {{"title", "Line 3 PLC"}})});
    auto *card = run.card<S7ConfigCardWidget>("plc");
    QVERIFY(card);
    QVERIFY(!card->isConnectionWanted());
    QCOMPARE(card->connectButtonWidget()->text(), QStringLiteral("连接"));
    QVERIFY(card->connectButtonWidget()->isEnabled());
    card->hostEditor()->setText("plc.local");
    card->connectButtonWidget()->click();
    QCOMPARE(card->statusLabelWidget()->text(), QStringLiteral("连接失败"));
    QCOMPARE(card->statusLabelWidget()->toolTip(), kInvalid);
    QVERIFY(!card->isConnectionWanted());
    QCOMPARE(card->connectButtonWidget()->text(), QStringLiteral("连接"));
    QVERIFY(card->hostEditor()->isEnabled());
    QCOMPARE(run.notices.size(), 1);
    // The notice carries the card's own title, which tells the user which of several cards failed.
    QCOMPARE(run.notices.first().title, QStringLiteral("Line 3 PLC"));
    QCOMPARE(run.notices.first().text, kInvalid);
    QCOMPARE(run.notices.first().level, QStringLiteral("错误"));
    QCOMPARE(run.notices.first().durationMs, 4000);
    QVERIFY(!run.context()->s7Client()->connected("plc"));
    // The session made at attach time (host 127.0.0.1, not connecting) stays as it was.
    QCOMPARE(run.context()->s7Client()->sendSession("plc"), quint64(0));

    // The same failure again adds no second notice; the count stays at 1.
    card->connectButtonWidget()->click();
    QCOMPARE(run.notices.size(), 1);
}

// The same check applies when the run connects by itself: start() returns with the failure already
// shown and reported once. With no title in the node, the notice is headed "S7 PLC".
void TstS7Card::invalidStoredSettingsFailAtRunStart()
{
    CardRun run;
    run.start(QJsonArray{cardNode("plc", "S7ConfigCard", {{"host", "plc.local"}, {"autoConnect", true}})});
    auto *card = run.card<S7ConfigCardWidget>("plc");
    QVERIFY(card);
    QVERIFY(!card->isConnectionWanted());
    QCOMPARE(card->statusLabelWidget()->text(), QStringLiteral("连接失败"));
    QCOMPARE(card->statusLabelWidget()->toolTip(), kInvalid);
    QCOMPARE(run.notices.size(), 1);
    QCOMPARE(run.notices.first().title, QStringLiteral("S7 PLC"));
    QCOMPARE(card->connectButtonWidget()->text(), QStringLiteral("连接"));
}

// Both cards point at one server, but only the first connects. Each must follow the session of its
// own id.
void TstS7Card::twoCardsKeepTheirOwnStatus()
{
    S7ServerPeer plc;
    QString reason;
    QVERIFY2(plc.start(&reason), qPrintable(reason));
    const auto sessionsEnded = qScopeGuard([] { QVERIFY(S7ServerPeer::waitForSessionsToEnd()); });
    CardRun run;
    run.start(QJsonArray{cardNode("a", "S7ConfigCard", plc.cardProperties()),
                         cardNode("b", "S7ConfigCard", withProperties(plc.cardProperties(), {{"autoConnect", false}}))});
    auto *a = run.card<S7ConfigCardWidget>("a");
    auto *b = run.card<S7ConfigCardWidget>("b");
    QVERIFY(a && b);
    QTRY_COMPARE_WITH_TIMEOUT(a->statusLabelWidget()->text(), QStringLiteral("S7 已连接"), kPlcWaitMs);
    // Two clicks close and reopen the first card's session, so its status changes twice while the
    // second card must not move.
    a->connectButtonWidget()->click();
    a->connectButtonWidget()->click();
    QTRY_COMPARE_WITH_TIMEOUT(a->statusLabelWidget()->text(), QStringLiteral("S7 已连接"), kPlcWaitMs);
    QCOMPARE(b->statusLabelWidget()->text(), QStringLiteral("S7 未连接"));
    QCOMPARE(b->connectButtonWidget()->text(), QStringLiteral("连接"));

    // Detached, a card leaves no session behind.
    const int workers = S7Worker::alive();
    a->detach();
    QVERIFY(!run.context()->s7Client()->connected("a"));
    QCOMPARE(run.context()->s7Client()->sendSession("a"), quint64(0));
    // The client has forgotten the session by now, but its worker ends a little later, so this is
    // polled.
    QTRY_COMPARE_WITH_TIMEOUT(S7Worker::alive(), workers - 1, kPlcWaitMs);
    QCOMPARE(a->statusLabelWidget()->text(), QStringLiteral("S7 未连接"));
    // Detached, the card has the same face as on the design canvas: button locked, editors free.
    QVERIFY(!a->connectButtonWidget()->isEnabled());
    QVERIFY(a->hostEditor()->isEnabled());
    run.stop();
}

// The class is declared in a .cpp file, so the moc output for its Q_OBJECT has to be included
// after it.
TMSL_TEST_MAIN(TstS7Card)
#include "tst_s7_card.moc"
