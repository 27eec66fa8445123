// The TCP connections manager on a running card with loopback devices: rows and their state texts
// and colours, the actions per selection, the address editor and its validator, double clicks,
// closing with the card, and a card or rows that are gone.
#include "widgets/views/tcp_connections_view.h"

#include "kit/button/button.h"
#include "kit/edit/line_edit.h"
#include "kit/spin/spin_box.h"
#include "kit/theme.h"
#include "runtime/app_dialog.h"
#include "widgets/cards/link_cards.h"
#include "widgets/file_dialogs.h"
#include "tests/support/loopback_tcp_peer.h"
#include "tests/support/mouse_events.h"
#include "tests/support/never_accepting_listener.h"
#include "tests/support/test_main.h"
#include "tests/support/test_support.h"
#include "tests/widgets/cards/card_fixture.h"
#include "tests/widgets/support/language_scope.h"

#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace tmsl;
using namespace tmsl::test;

namespace {

QString endpointOf(quint16 port)
{
    return QStringLiteral("127.0.0.1:%1").arg(port);
}

// A running target-list card with four targets: two live devices, a port nobody listens on and a
// listener that never accepts.
struct TcpPlant {
    // The devices stand before the run, so they are destroyed after it: the card and its
    // connections go first, and no device vanishes under a live connection.
    LoopbackTcpPeer first;
    LoopbackTcpPeer second;
    // A port that was free when asked, with nothing listening on it. A connection to it is refused
    // quickly, which gives the failed state.
    quint16 refusedPort = freeTcpPort();
    // Keeps a connection attempt pending, so one row can stay in the connecting state for the
    // length of a test.
    NeverAcceptingListener stuck;
    CardRun run;
    // Owned by the running surface. It is null before start() and must not be used after the run
    // has been stopped.
    TcpConfigCardWidget *card = nullptr;

    // Returns false when the listener, the card or the window did not come up, so each test can
    // stop at its first check.
    bool start()
    {
        QString error;
        if (!stuck.start(&error)) {
            qWarning("%s", qPrintable(error));
            return false;
        }
        // The order of these rows is fixed, as the tests address them by index: 0 and 1 can
        // connect, 2 is refused and 3 hangs. Row 0 is the only one with a point map of its own.
        run.start(QJsonArray{cardNode("card", "TcpConfigCard",
                                      {{"tcpTargets", QJsonArray{targetRow("泵站", first.port(), "pump.mbmap.json"),
                                                                 targetRow("阀门", second.port()),
                                                                 targetRow("无人", refusedPort),
                                                                 targetRow("卡住", stuck.port())}}})});
        run.run.surface->resize(900, 700);
        run.run.surface->show();
        card = run.card<TcpConfigCardWidget>("card");
        // The window must really be on screen, because later checks look at visibility and send
        // mouse events to cell positions.
        return card && QTest::qWaitForWindowExposed(run.run.surface.get());
    }

    // The click opens the manager and openManager() then hands out the one that is open. The cast
    // gives null when there is none.
    ConnectionsDialog *openManager()
    {
        card->connectButtonWidget()->click();
        return qobject_cast<ConnectionsDialog *>(card->openManager());
    }
};

QTableWidget *connectionsTable(QWidget *dialog)
{
    return dialog->findChild<QTableWidget *>(QStringLiteral("tcpConnectionRows"));
}

// The position is in the coordinates of the table's viewport, so mouse events using it have to go
// to the viewport and not to the table.
QPointF cellCentre(QTableWidget *table, int row, int column)
{
    return table->visualRect(table->model()->index(row, column)).center();
}

// The label exists while it is hidden too, so it can be fetched before there is an error.
QLabel *editorError(AppDialog *editor)
{
    return editor->findChild<QLabel *>(QStringLiteral("tcpEditAddressError"));
}

// The states the rows of the plant take once rows 0, 2 and 3 were asked to connect.
bool reachMixedStates(TcpPlant &plant)
{
    // Row 1 is left out on purpose, so that an idle row remains.
    plant.card->connectEndpoint(0);
    plant.card->connectEndpoint(2);
    plant.card->connectEndpoint(3);
    return QTest::qWaitFor(
        [&plant] {
            // The four states at once: 2 is connected, 0 is idle, 3 is failed and 1 is connecting.
            // All must hold in the same moment, since the tests compare selections that mix them.
            return plant.card->connectionState(0) == 2 && plant.card->connectionState(1) == 0
                   && plant.card->connectionState(2) == 3 && plant.card->connectionState(3) == 1;
        },
        5000);
}

} // namespace

// Every test builds its own plant with fresh ports, so connections never carry over from one test
// to the next. What is shared by the whole process is put back in cleanup().
class TestTcpConnectionsView : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this after each test function and after each data row, also when one has
    // failed.
    void cleanup()
    {
        LumoraQt::ThemeManager::instance()->setTheme(LumoraQt::Theme::Light);
        // The replaced chooser is a lambda that refers to locals of the finished test, so it must
        // not stay installed.
        fileDialogs() = FileDialogs{};
        // Dialogs that have closed are deleted later through the event loop. Running those
        // deletions now keeps them out of the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void opensWithARowPerTargetAndTheFirstSelected()
    {
        TcpPlant plant;
        QVERIFY(plant.start());
        ConnectionsDialog *manager = plant.openManager();
        QVERIFY(manager);
        QVERIFY(manager->isVisible());
        QCOMPARE(manager->objectName(), QStringLiteral("tcpConnectionsDialog"));
        QCOMPARE(manager->windowTitle(), QStringLiteral("TCP 连接管理"));
        QCOMPARE(manager->preferredSize(), QSize(790, 650));
        // The parent is the card's window and not the card, so the dialog is laid out over the
        // whole surface.
        QCOMPARE(manager->parentWidget(), plant.card->window());
        QVERIFY(manager->testAttribute(Qt::WA_DeleteOnClose));
        QVERIFY(!manager->cancelButton()->isVisible());
        QCOMPARE(manager->yesButton()->text(), QStringLiteral("关闭"));

        QTableWidget *table = connectionsTable(manager);
        QCOMPARE(table->rowCount(), 4);
        // Several rows can be selected, which the connect, disconnect and edit actions on a
        // selection depend on.
        QCOMPARE(table->selectionMode(), QAbstractItemView::ExtendedSelection);
        QCOMPARE(table->columnWidth(0), 140);
        QCOMPARE(table->columnWidth(1), 172);
        QCOMPARE(table->columnWidth(2), 150);
        QVERIFY(table->horizontalHeader()->stretchLastSection());
        const QStringList names{QStringLiteral("泵站"), QStringLiteral("阀门"), QStringLiteral("无人"), QStringLiteral("卡住")};
        for (int row = 0; row < 4; ++row) {
            QCOMPARE(tableCellText(table, row, 0), names.at(row));
            QCOMPARE(tableCellText(table, row, 1), plant.card->currentTargets().at(row).endpoint());
            QCOMPARE(table->item(row, 1)->toolTip(), tableCellText(table, row, 1));
            QCOMPARE(tableCellText(table, row, 2), QStringLiteral("未连接"));
            // An idle row sets no colour at all, so its text uses the normal colour of the table.
            // An invalid value is what tells this apart from a colour that happens to look the
            // same.
            QVERIFY(!table->item(row, 2)->data(Qt::ForegroundRole).isValid());
            QCOMPARE(tableCellText(table, row, 3), QString());
        }
        QCOMPARE(table->selectionModel()->selectedRows().size(), 1);
        QCOMPARE(table->currentRow(), 0);
        QVERIFY(buttonOf(manager, "tcpConnectAll")->isEnabled());
        QVERIFY(buttonOf(manager, "tcpConnectSelected")->isEnabled());
        // The selected row 0 is idle, so there is nothing to disconnect.
        QVERIFY(!buttonOf(manager, "tcpDisconnectSelected")->isEnabled());
        QVERIFY(buttonOf(manager, "tcpEditAddresses")->isEnabled());
        QCOMPARE(buttonOf(manager, "tcpEditAddresses")->toolTip(), QStringLiteral("断开后可修改地址和端口"));

        // The card's button opens no second one.
        plant.card->connectButtonWidget()->click();
        // Asking the card again gives the same dialog, and the count below shows that no second
        // one is hidden in the window.
        QCOMPARE(plant.card->openManager(), manager);
        QCOMPARE(plant.card->window()->findChildren<ConnectionsDialog *>().size(), 1);
    }

    void connectAllShowsEachOutcomeAndDisconnectSelectedWorks()
    {
        TcpPlant plant;
        QVERIFY(plant.start());
        ConnectionsDialog *manager = plant.openManager();
        QVERIFY(manager);
        QTableWidget *table = connectionsTable(manager);
        buttonOf(manager, "tcpConnectAll")->click();
        QTRY_COMPARE(tableCellText(table, 0, 2), QStringLiteral("已连接"));
        QTRY_COMPARE(tableCellText(table, 1, 2), QStringLiteral("已连接"));
        QTRY_COMPARE(tableCellText(table, 2, 2), QStringLiteral("连接失败"));
        // Needs no polling: the listener never accepts, so this row is still trying once the other
        // three have settled.
        QCOMPARE(tableCellText(table, 3, 2), QStringLiteral("连接中..."));
        // Checks the other end as well, so the state text is backed by a connection the device has
        // seen.
        QVERIFY(plant.first.waitForClient());
        QVERIFY(plant.second.waitForClient());
        // The socket's own reason, only for the failed row.
        QVERIFY(!tableCellText(table, 2, 3).isEmpty());
        // The text comes from the card's session and is not made up by the table. Column 3 stays
        // empty for the connected and the connecting row.
        QCOMPARE(tableCellText(table, 2, 3), plant.card->sessionError(2));
        QCOMPARE(table->item(2, 3)->toolTip(), tableCellText(table, 2, 3));
        QCOMPARE(tableCellText(table, 0, 3), QString());
        QCOMPARE(tableCellText(table, 3, 3), QString());
        // The colours belong to the light theme, one each for connected, failed and connecting.
        QCOMPARE(table->item(0, 2)->foreground().color(), QColor("#0f7b0f"));
        QCOMPARE(table->item(2, 2)->foreground().color(), QColor("#c42b1c"));
        QCOMPARE(table->item(3, 2)->foreground().color(), QColor("#9d5d00"));
        // The failed row may be tried again.
        QVERIFY(buttonOf(manager, "tcpConnectAll")->isEnabled());

        selectRows(table, {0, 1});
        QVERIFY(buttonOf(manager, "tcpDisconnectSelected")->isEnabled());
        buttonOf(manager, "tcpDisconnectSelected")->click();
        QTRY_COMPARE(tableCellText(table, 0, 2), QStringLiteral("未连接"));
        QTRY_COMPARE(tableCellText(table, 1, 2), QStringLiteral("未连接"));
        // Going back to idle has to remove the colour. Otherwise a row would read as not connected
        // in the colour of a connected one.
        QVERIFY(!table->item(0, 2)->data(Qt::ForegroundRole).isValid());
        // The selection has not changed since the click, so the buttons have to follow the states
        // of the rows as well as the selection.
        QVERIFY(!buttonOf(manager, "tcpDisconnectSelected")->isEnabled());
        QVERIFY(buttonOf(manager, "tcpEditAddresses")->isEnabled());
        // The failed row was not selected and keeps its failure.
        QCOMPARE(plant.card->connectionState(2), 3);

        selectRows(table, {1});
        buttonOf(manager, "tcpConnectSelected")->click();
        QTRY_COMPARE(tableCellText(table, 1, 2), QStringLiteral("已连接"));
        // Row 0 is idle too but not selected, so connecting the selection must leave it alone.
        QCOMPARE(tableCellText(table, 0, 2), QStringLiteral("未连接"));
    }

    void actionsFollowTheStatesOfTheSelection_data()
    {
        QTest::addColumn<QList<int>>("rows");
        QTest::addColumn<bool>("connectSelected");
        QTest::addColumn<bool>("disconnectSelected");
        QTest::addColumn<bool>("editAddresses");
        // Rows: 0 connected, 1 idle, 2 failed, 3 connecting.
        QTest::newRow("idle") << QList<int>{1} << true << false << true;
        QTest::newRow("failed") << QList<int>{2} << true << false << true;
        QTest::newRow("connected") << QList<int>{0} << false << true << false;
        // A connecting row counts as busy: it can be disconnected, which gives up the attempt, and
        // its address cannot be edited.
        QTest::newRow("connecting") << QList<int>{3} << false << true << false;
        // Connecting and disconnecting need one fitting row in the selection, while editing needs
        // all rows to fit. With rows 0 and 1, the idle row allows connecting, the connected row
        // allows disconnecting, and that same row blocks editing.
        QTest::newRow("connected and idle") << QList<int>{0, 1} << true << true << false;
        QTest::newRow("idle and failed") << QList<int>{1, 2} << true << false << true;
        QTest::newRow("both busy") << QList<int>{0, 3} << false << true << false;
        // An empty selection has no row that would block editing, yet the action must be off.
        QTest::newRow("nothing") << QList<int>{} << false << false << false;
    }
    void actionsFollowTheStatesOfTheSelection()
    {
        QFETCH(QList<int>, rows);
        QFETCH(bool, connectSelected);
        QFETCH(bool, disconnectSelected);
        QFETCH(bool, editAddresses);
        TcpPlant plant;
        QVERIFY(plant.start());
        ConnectionsDialog *manager = plant.openManager();
        QVERIFY(manager);
        // The manager is already open while the rows change, so it has to learn the states from
        // the card as they happen.
        QVERIFY(reachMixedStates(plant));
        QTableWidget *table = connectionsTable(manager);
        // Makes sure the table has caught up with the card before the buttons are judged.
        QCOMPARE(tableCellText(table, 3, 2), QStringLiteral("连接中..."));
        selectRows(table, rows);
        QCOMPARE(buttonOf(manager, "tcpConnectSelected")->isEnabled(), connectSelected);
        QCOMPARE(buttonOf(manager, "tcpDisconnectSelected")->isEnabled(), disconnectSelected);
        QCOMPARE(buttonOf(manager, "tcpEditAddresses")->isEnabled(), editAddresses);
        // This button ignores the selection. Rows 1 and 2 can be connected in every case, so it
        // stays enabled throughout.
        QVERIFY(buttonOf(manager, "tcpConnectAll")->isEnabled());
    }

    void connectAllNeedsAnIdleOrFailedRow()
    {
        TcpPlant plant;
        QVERIFY(plant.start());
        ConnectionsDialog *manager = plant.openManager();
        QVERIFY(manager);
        plant.card->connectEndpoint(0);
        plant.card->connectEndpoint(1);
        plant.card->connectEndpoint(3);
        QTRY_COMPARE(plant.card->connectionState(1), 2);
        // Row 2 is the last idle one here, as rows 0, 1 and 3 have been asked to connect. One such
        // row is enough.
        QVERIFY(buttonOf(manager, "tcpConnectAll")->isEnabled());
        plant.card->connectEndpoint(2);
        QTRY_COMPARE(plant.card->connectionState(2), 3);
        // No row is idle any more, but a failed one may be tried again and keeps the button
        // enabled.
        QVERIFY(buttonOf(manager, "tcpConnectAll")->isEnabled());

        // A manager without rows has nothing to connect.
        CardRun empty;
        // A card with just a default port has no target list, so its manager gets no rows.
        empty.start(QJsonArray{cardNode("single", "TcpConfigCard", {{"defaultPort", 2000}})});
        auto *single = empty.card<TcpConfigCardWidget>("single");
        QVERIFY(single);
        // Created without a parent, so the guard below has to delete it. The guard is declared
        // after the card's run and therefore works before the card is gone.
        auto *bare = new ConnectionsDialog(single, nullptr);
        auto deleteBare = qScopeGuard([bare] { delete bare; });
        QCOMPARE(connectionsTable(bare)->rowCount(), 0);
        QVERIFY(!buttonOf(bare, "tcpConnectAll")->isEnabled());
        QVERIFY(!buttonOf(bare, "tcpEditAddresses")->isEnabled());
    }

    void aThemeSwitchRecoloursEveryStateText()
    {
        // The colours below are those of a known theme, so the test does not depend on what was
        // set before it.
        LumoraQt::ThemeManager::instance()->setTheme(LumoraQt::Theme::Light);
        TcpPlant plant;
        QVERIFY(plant.start());
        ConnectionsDialog *manager = plant.openManager();
        QVERIFY(manager);
        QVERIFY(reachMixedStates(plant));
        QTableWidget *table = connectionsTable(manager);
        QCOMPARE(table->item(0, 2)->foreground().color(), QColor("#0f7b0f"));
        LumoraQt::ThemeManager::instance()->setTheme(LumoraQt::Theme::Dark);
        // Read directly after the switch: the rows are recoloured during the theme change and not
        // at the next state change.
        QCOMPARE(table->item(0, 2)->foreground().color(), QColor("#6ccb5f"));
        QCOMPARE(table->item(2, 2)->foreground().color(), QColor("#ff99a4"));
        QCOMPARE(table->item(3, 2)->foreground().color(), QColor("#fce100"));
        // An idle row must not gain a colour of its own through the switch.
        QVERIFY(!table->item(1, 2)->data(Qt::ForegroundRole).isValid());
        LumoraQt::ThemeManager::instance()->setTheme(LumoraQt::Theme::Light);
        QCOMPARE(table->item(0, 2)->foreground().color(), QColor("#0f7b0f"));
        QCOMPARE(table->item(2, 2)->foreground().color(), QColor("#c42b1c"));
    }

    void theAddressValidatorRefusesOrAppliesAll_data()
    {
        QTest::addColumn<QList<int>>("rows");
        QTest::addColumn<QString>("input");
        // Ports are known only at run time, so a row can only ask for the first device's port
        // here. In the next column, -1 means that nothing connects meanwhile, and an empty error
        // means that the input is accepted.
        QTest::addColumn<bool>("portOfFirstDevice");
        QTest::addColumn<int>("connectMeanwhile");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QStringList>("hosts");
        // Blank lines inside the text are not skipped, so this is three lines for two rows.
        // Skipping them could silently give an address to the wrong row.
        QTest::newRow("inner empty line counts")
            << QList<int>{1, 2} << QStringLiteral("a\n\nb") << false << -1 << QStringLiteral("请填写 2 行地址。") << QStringList();
        QTest::newRow("too few lines")
            << QList<int>{1, 2} << QStringLiteral("127.0.0.5") << false << -1 << QStringLiteral("请填写 2 行地址。") << QStringList();
        // Splitting this text gives five pieces, the last three of them blank, one with spaces in
        // it. Dropping those leaves the two lines that are needed.
        QTest::newRow("trailing blank lines go")
            << QList<int>{1, 2} << QStringLiteral("127.0.0.5\n127.0.0.6\n\n  \n") << false << -1 << QString()
            << QStringList{QStringLiteral("127.0.0.5"), QStringLiteral("127.0.0.6")};
        // With the port of the first device, row 1 would get the same endpoint as row 0. The
        // placeholder in the message is filled in by the test once the port is known.
        QTest::newRow("endpoint of another target")
            << QList<int>{1} << QStringLiteral("127.0.0.1") << true << -1 << QStringLiteral("重复的 TCP 目标地址 %1")
            << QStringList();
        QTest::newRow("bad host")
            << QList<int>{2} << QStringLiteral("bad host!") << false << -1
            << QStringLiteral("第 3 行需要有效的主机名或 IP 地址及 1–65535 的端口") << QStringList();
        QTest::newRow("bad host among several")
            << QList<int>{1, 2} << QStringLiteral("127.0.0.5\nbad host!") << false << -1
            << QStringLiteral("第 3 行需要有效的主机名或 IP 地址及 1–65535 的端口") << QStringList();
        // The row was idle when the editor opened and is not when it is confirmed, so the state
        // has to be checked again at that point.
        QTest::newRow("connected meanwhile")
            << QList<int>{1} << QStringLiteral("127.0.0.9") << false << 1 << QStringLiteral("请先断开要修改的连接。")
            << QStringList();
    }
    void theAddressValidatorRefusesOrAppliesAll()
    {
        QFETCH(QList<int>, rows);
        QFETCH(QString, input);
        QFETCH(bool, portOfFirstDevice);
        QFETCH(int, connectMeanwhile);
        QFETCH(QString, error);
        QFETCH(QStringList, hosts);
        TcpPlant plant;
        QVERIFY(plant.start());
        // Only the message with a placeholder is filled in; calling arg() on the others would just
        // produce a warning.
        if (error.contains(QLatin1String("%1")))
            error = error.arg(endpointOf(plant.first.port()));
        ConnectionsDialog *manager = plant.openManager();
        QVERIFY(manager);
        QTableWidget *table = connectionsTable(manager);
        selectRows(table, rows);
        buttonOf(manager, "tcpEditAddresses")->click();
        const QPointer<AppDialog> editor = manager->openAddressEditor();
        QVERIFY(editor);
        QCOMPARE(editor->objectName(), QStringLiteral("tcpEditAddressesDialog"));
        QCOMPARE(editor->windowTitle(), QStringLiteral("修改地址"));
        // One row gets a form with host, port and point map. Several rows share a text box with
        // one host per line, hence the other size.
        QCOMPARE(editor->preferredSize(), rows.size() == 1 ? QSize(540, 380) : QSize(488, 530));
        // The manager is locked while its editor is up, so rows and selection cannot change under
        // it.
        QVERIFY(!table->isEnabled());
        QVERIFY(!buttonOf(manager, "tcpConnectAll")->isEnabled());
        QLabel *errorLabel = editorError(editor);
        QVERIFY(errorLabel && !errorLabel->isVisible());

        // Just one of these two exists, depending on the number of rows, and the other is null.
        // The branches below check both sides of that.
        auto *hostEdit = editor->findChild<LumoraQt::LineEdit *>(QStringLiteral("tcpEditAddress"));
        auto *lines = editor->findChild<QPlainTextEdit *>(QStringLiteral("tcpEditAddressLines"));
        if (rows.size() == 1) {
            QVERIFY(hostEdit && !lines);
            QCOMPARE(hostEdit->text(), QStringLiteral("127.0.0.1"));
            hostEdit->setText(input);
            if (portOfFirstDevice)
                editor->findChild<LumoraQt::SpinBox *>(QStringLiteral("tcpEditPort"))->setValue(plant.first.port());
        } else {
            QVERIFY(lines && !hostEdit);
            // The lines hold hosts without ports, so editing several rows cannot change their
            // ports.
            QCOMPARE(lines->toPlainText(), QStringLiteral("127.0.0.1\n127.0.0.1"));
            lines->setPlainText(input);
        }
        if (connectMeanwhile >= 0) {
            plant.card->connectEndpoint(connectMeanwhile);
            // Checked at once, without waiting. The connection need not succeed, as leaving the
            // idle state is enough to make the edit invalid.
            QVERIFY(plant.card->connectionState(connectMeanwhile) != 0);
        }
        // A copy taken before the click, used below both to show that nothing changed and to
        // compare the fields that must be kept.
        const QList<TcpTarget> before = plant.card->currentTargets();
        editor->yesButton()->click();

        if (!error.isEmpty()) {
            // Refused: nothing applied, the editor stays with the input.
            QCOMPARE(errorLabel->text(), error);
            QVERIFY(errorLabel->isVisible());
            // The whole list is compared, so a partly applied edit would be noticed too.
            QCOMPARE(plant.card->currentTargets(), before);
            QVERIFY(editor && editor->isVisible());
            QCOMPARE(manager->openAddressEditor(), editor.data());
            QCOMPARE(rows.size() == 1 ? hostEdit->text() : lines->toPlainText(), input);
            return;
        }
        QTRY_VERIFY(!manager->openAddressEditor());
        QVERIFY(table->isEnabled());
        const QList<TcpTarget> &after = plant.card->currentTargets();
        for (int i = 0; i < rows.size(); ++i) {
            const int row = rows.at(i);
            QCOMPARE(after.at(row).host, hosts.at(i));
            // Only the host is replaced. The port and the point map stay as they were in that row.
            QCOMPARE(after.at(row).port, before.at(row).port);
            QCOMPARE(after.at(row).modbusMapFile, before.at(row).modbusMapFile);
            // The edit applies to the running card. The project's own list keeps the old address,
            // which is also what the second line of the tooltip shows.
            QCOMPARE(plant.card->projectTargetList().at(row), before.at(row));
            QCOMPARE(tableCellText(table, row, 1), after.at(row).endpoint());
            QCOMPARE(table->item(row, 1)->toolTip(),
                     QStringLiteral("%1\n工程地址 %2").arg(after.at(row).endpoint(), before.at(row).endpoint()));
        }
        // Row 0 was not in any of the accepted selections and must be untouched.
        QCOMPARE(after.at(0), before.at(0));
    }

    void oneRowEditsHostPortAndPointMap()
    {
        TcpPlant plant;
        QVERIFY(plant.start());
        QTemporaryDir assets;
        QVERIFY(assets.isValid());
        QVERIFY(QDir(assets.path()).mkpath(QStringLiteral("maps")));
        // Point map names are relative to this folder, so it has to be set before the editor turns
        // names into paths and back.
        plant.card->setAssetBaseDir(assets.path());
        ConnectionsDialog *manager = plant.openManager();
        QVERIFY(manager);
        selectRows(connectionsTable(manager), {0});
        buttonOf(manager, "tcpEditAddresses")->click();
        AppDialog *editor = manager->openAddressEditor();
        QVERIFY(editor);
        auto *map = editor->findChild<LumoraQt::LineEdit *>(QStringLiteral("tcpEditModbusMapFile"));
        QVERIFY(map);
        QCOMPARE(map->text(), QStringLiteral("pump.mbmap.json"));
        // An empty field is a valid choice: the target then uses the card's point map, as the
        // placeholder says.
        QCOMPARE(map->placeholderText(), QStringLiteral("跟随卡片"));
        QVERIFY(map->isClearButtonEnabled());
        auto *port = editor->findChild<LumoraQt::SpinBox *>(QStringLiteral("tcpEditPort"));
        QCOMPARE(port->minimum(), 1);
        QCOMPARE(port->maximum(), 65535);
        QCOMPARE(port->value(), int(plant.first.port()));

        QString caption, folder, filter;
        // Takes the place of the native file dialog, which a test could not operate. It records
        // what it was asked and returns a full path inside the asset folder.
        fileDialogs().openFileName = [&](QWidget *, const QString &c, const QString &f, const QString &x) {
            caption = c;
            folder = f;
            filter = x;
            return QDir(assets.path()).filePath(QStringLiteral("maps/line.mbmap.json"));
        };
        auto *browse = editor->findChild<QAbstractButton *>(QStringLiteral("tcpEditModbusMapBrowse"));
        QVERIFY(browse);
        browse->click();
        QCOMPARE(caption, QStringLiteral("选择点表文件…"));
        QCOMPARE(filter, QStringLiteral("JSON 点表 (*.mbmap.json *.json)"));
        // The chooser starts at the current file: the relative name from the field is joined to
        // the asset folder.
        QCOMPARE(folder, QDir(assets.path()).filePath(QStringLiteral("pump.mbmap.json")));
        // A chosen file inside the asset folder is written back relative to it, so the full path
        // becomes maps/line.mbmap.json.
        QCOMPARE(map->text(), QStringLiteral("maps/line.mbmap.json"));

        // The spaces around the host are meant to be there, as the applied value below has none.
        editor->findChild<LumoraQt::LineEdit *>(QStringLiteral("tcpEditAddress"))->setText(QStringLiteral(" 127.0.0.3 "));
        port->setValue(4567);
        editor->yesButton()->click();
        QTRY_VERIFY(!manager->openAddressEditor());
        const TcpTarget target = plant.card->currentTargets().at(0);
        QCOMPARE(target.host, QStringLiteral("127.0.0.3"));
        QCOMPARE(target.port, 4567);
        QCOMPARE(target.modbusMapFile, QStringLiteral("maps/line.mbmap.json"));
        // The project keeps the point map it was loaded with, just as it keeps its address.
        QCOMPARE(plant.card->projectTargetList().at(0).modbusMapFile, QStringLiteral("pump.mbmap.json"));
    }

    void theFileChooserWritesNothingBackOnceTheEditorIsGone()
    {
        TcpPlant plant;
        QVERIFY(plant.start());
        ConnectionsDialog *manager = plant.openManager();
        QVERIFY(manager);
        // Both dialogs are deleted during the click further down, so QPointers are needed to ask
        // about them afterwards.
        const QPointer<ConnectionsDialog> guardedManager = manager;
        buttonOf(manager, "tcpEditAddresses")->click();
        const QPointer<AppDialog> editor = manager->openAddressEditor();
        QVERIFY(editor);
        // A real chooser runs its own event loop, in which the card can close the manager. This
        // replacement does the same before it returns a file.
        fileDialogs().openFileName = [&](QWidget *, const QString &, const QString &, const QString &) {
            // The card closes the manager while the chooser is up.
            plant.card->closeManager();
            QTest::qWait(400);
            // Makes sure that closed dialogs are really deleted before the chooser returns. The
            // code that opened it then continues with its editor gone, which is the case under
            // test.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return QStringLiteral("/tmp/elsewhere.mbmap.json");
        };
        editor->findChild<QAbstractButton *>(QStringLiteral("tcpEditModbusMapBrowse"))->click();
        QTRY_VERIFY(!guardedManager);
        QTRY_VERIFY(!editor);
        // The returned file must not reach the target, since no editor was left to confirm it.
        QCOMPARE(plant.card->currentTargets().at(0).modbusMapFile, QStringLiteral("pump.mbmap.json"));
    }

    void doubleClicksEditOnlyTheAddressOfADisconnectedRow()
    {
        TcpPlant plant;
        QVERIFY(plant.start());
        ConnectionsDialog *manager = plant.openManager();
        QVERIFY(manager);
        QTableWidget *table = connectionsTable(manager);
        plant.card->connectEndpoint(0);
        QTRY_COMPARE(plant.card->connectionState(0), 2);

        // The right column, but row 0 is connected and its address is locked.
        doubleClickLeft(table->viewport(), cellCentre(table, 0, 1));
        QVERIFY(!manager->openAddressEditor());
        // Row 1 is idle, but column 0 is the name and not the address.
        doubleClickLeft(table->viewport(), cellCentre(table, 1, 0));
        QVERIFY(!manager->openAddressEditor());
        // An idle row and the address column together open the editor.
        doubleClickLeft(table->viewport(), cellCentre(table, 1, 1));
        QVERIFY(manager->openAddressEditor());
        // Only one editor at a time.
        manager->editAddresses();
        // The direct call goes past the disabled buttons, so the manager itself has to refuse a
        // second editor.
        QCOMPARE(manager->window()->findChildren<AppDialog *>(QStringLiteral("tcpEditAddressesDialog")).size(), 1);
    }

    void aFailedTargetEditedToALiveDeviceConnects()
    {
        TcpPlant plant;
        LoopbackTcpPeer third;
        QVERIFY(plant.start());
        ConnectionsDialog *manager = plant.openManager();
        QVERIFY(manager);
        QTableWidget *table = connectionsTable(manager);
        selectRows(table, {2});
        buttonOf(manager, "tcpConnectSelected")->click();
        QTRY_COMPARE(tableCellText(table, 2, 2), QStringLiteral("连接失败"));

        buttonOf(manager, "tcpEditAddresses")->click();
        AppDialog *editor = manager->openAddressEditor();
        QVERIFY(editor);
        // Only the port changes, from the refused one to that of the third device. The host stays
        // 127.0.0.1.
        editor->findChild<LumoraQt::SpinBox *>(QStringLiteral("tcpEditPort"))->setValue(third.port());
        editor->yesButton()->click();
        QTRY_VERIFY(!manager->openAddressEditor());
        QCOMPARE(tableCellText(table, 2, 1), endpointOf(third.port()));
        QCOMPARE(table->item(2, 1)->toolTip(),
                 QStringLiteral("%1\n工程地址 %2").arg(endpointOf(third.port()), endpointOf(plant.refusedPort)));
        // The old failure went with the old address.
        QCOMPARE(tableCellText(table, 2, 2), QStringLiteral("未连接"));
        // The reason is cleared along with the state, as it described the address that is no
        // longer in use.
        QCOMPARE(tableCellText(table, 2, 3), QString());

        selectRows(table, {2});
        buttonOf(manager, "tcpConnectSelected")->click();
        // The new device sees the connection, so the edited address is used for connecting and not
        // just for display.
        QVERIFY(third.waitForClient());
        QTRY_COMPARE(tableCellText(table, 2, 2), QStringLiteral("已连接"));
    }

    void hidingTheCardClosesTheManagerAndItsEditorUnapplied()
    {
        TcpPlant plant;
        QVERIFY(plant.start());
        const QPointer<ConnectionsDialog> manager = plant.openManager();
        QVERIFY(manager);
        selectRows(connectionsTable(manager), {1, 2});
        buttonOf(manager, "tcpEditAddresses")->click();
        const QPointer<AppDialog> editor = manager->openAddressEditor();
        QVERIFY(editor);
        // This input is valid and would be applied in an open editor. If it is refused below, the
        // closing is the only reason.
        editor->findChild<QPlainTextEdit *>(QStringLiteral("tcpEditAddressLines"))->setPlainText(QStringLiteral("127.0.0.5\n127.0.0.6"));
        const QList<TcpTarget> before = plant.card->currentTargets();

        plant.card->hide();
        // Closing already: the fading editor's validator applies nothing.
        QVERIFY(editor);
        // The editor still exists while it fades out, but it is disabled, so a late click cannot
        // confirm it.
        QVERIFY(!editor->isEnabled());
        // Called directly to go past the disabled button: the validator itself has to refuse once
        // the manager is closing.
        QVERIFY(!editor->validate());
        QTRY_VERIFY(!manager);
        QTRY_VERIFY(!editor);
        QCOMPARE(plant.card->currentTargets(), before);
        // The card has let go of the closed manager and does not hand out a pointer to a deleted
        // one.
        QVERIFY(!plant.card->openManager());
    }

    void theManagerAndItsEditorSpeakEnglish()
    {
        LanguageScope english(kLanguageEnglish.toString());
        TcpPlant plant;
        QVERIFY(plant.start());
        ConnectionsDialog *manager = plant.openManager();
        QVERIFY(manager);
        QCOMPARE(manager->windowTitle(), QStringLiteral("TCP Connection Manager"));
        QCOMPARE(buttonOf(manager, "tcpEditAddresses")->text(), QStringLiteral("Edit address…"));
        QCOMPARE(tableCellText(connectionsTable(manager), 0, 2), QStringLiteral("Not connected"));
        selectRows(connectionsTable(manager), {1, 2});
        buttonOf(manager, "tcpEditAddresses")->click();
        AppDialog *editor = manager->openAddressEditor();
        QVERIFY(editor);
        QCOMPARE(editor->windowTitle(), QStringLiteral("Edit address"));
        // One line for two selected rows gives the message about the number of lines, with the 2
        // filled in.
        editor->findChild<QPlainTextEdit *>(QStringLiteral("tcpEditAddressLines"))->setPlainText(QStringLiteral("x"));
        editor->yesButton()->click();
        QCOMPARE(editorError(editor)->text(), QStringLiteral("Enter 2 lines of addresses."));
    }

    void aGoneCardOrAnUnknownRowChangesNothing()
    {
        TcpPlant plant;
        QVERIFY(plant.start());
        ConnectionsDialog *manager = plant.openManager();
        QVERIFY(manager);
        const QPointer<ConnectionsDialog> guarded = manager;
        QTableWidget *table = connectionsTable(manager);

        // Rows the manager does not have are ignored.
        Q_EMIT plant.card->connectionChanged(4);
        // The table has rows 0 to 3, so 4 lies just past the end and -1 before the start. Row 9
        // comes in through the direct call below.
        Q_EMIT plant.card->connectionChanged(-1);
        manager->refreshRow(9);
        QCOMPARE(table->rowCount(), 4);

        // A card deleted under an open manager (the manager may survive it on another window).
        auto *host = new QWidget;
        // The host is a window of its own and owns the second manager. If a check fails early, the
        // guard deletes both.
        auto deleteHost = qScopeGuard([host] { delete host; });
        host->resize(800, 600);
        host->show();
        // A second manager for the same card, but with another parent. It is not deleted together
        // with the card's window.
        auto *orphan = new ConnectionsDialog(plant.card, host);
        const QPointer<ConnectionsDialog> guardedOrphan = orphan;
        orphan->open();
        // Destroys the card, so plant.card must not be used from here on. The orphan has to notice
        // by itself that its card is gone.
        plant.run.stop();
        QVERIFY(guardedOrphan);
        for (const char *name : {"tcpConnectAll", "tcpConnectSelected", "tcpDisconnectSelected", "tcpEditAddresses"})
            buttonOf(orphan, name)->click();
        // These calls go past buttons that may be disabled, so each method has to cope with a
        // missing card by itself.
        orphan->refreshRow(0);
        orphan->updateActions();
        orphan->editAddresses();
        QVERIFY(!orphan->openAddressEditor());
        // The row keeps the text it had last, because there is no card left to ask.
        QCOMPARE(tableCellText(connectionsTable(orphan), 0, 2), QStringLiteral("未连接"));
        orphan->done(0);
        // Closing again while the first close is still under way must do no harm.
        orphan->done(1);
        QTRY_VERIFY(!guardedOrphan);
        QTRY_VERIFY(!guarded);
    }
};

// The include below brings in the generated code for the Q_OBJECT class above, which is declared
// in this source file and not in a header.
TMSL_TEST_MAIN(TestTcpConnectionsView)
#include "tst_tcp_connections_view.moc"
