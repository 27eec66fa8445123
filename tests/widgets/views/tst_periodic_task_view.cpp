// The periodic task list: its button, the state texts, rows that keep their selection by task id,
// the details below the table, the stop buttons, and live jobs on a loopback TCP device and a CAN
// link's own cycle on the virtual bus.
#include "widgets/views/periodic_task_view.h"

#include "comm/can/can_link.h"
#include "comm/comm_hub.h"
#include "comm/links/tcp_client_link.h"
#include "core/encoder/command_encoder.h"
#include "kit/button/button.h"
#include "runtime/app_dialog.h"
#include "runtime/periodic_sender.h"
#include "runtime/runtime_context.h"
#include "widgets/cards/link_cards.h"
#include "tests/comm/support/script_link.h"
#include "tests/support/loopback_tcp_peer.h"
#include "tests/support/test_main.h"
#include "tests/widgets/cards/card_fixture.h"
#include "tests/widgets/support/language_scope.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// Builds a raw byte command by hand, without the encoder, so the tests fix the payload themselves.
// Ground::start() sends it, and a rebuild callback returns the same thing for a good round.
EncodedCommand bytesCommand(const QByteArray &payload)
{
    EncodedCommand command;
    command.kind = EncodedCommand::Bytes;
    command.payload = payload;
    return command;
}

// A window over a hub of connected scripted links and the sender of that hub.
struct Ground {
    // Members are destroyed from the bottom up: window, sender, links, hub. The sender holds a
    // pointer to the hub and the hub was given raw pointers to the links, so keep this order when
    // adding members.
    CommHub hub;
    std::vector<std::unique_ptr<ScriptLink>> links;
    std::unique_ptr<PeriodicSender> sender;
    QWidget window;

    // Links are named a, b, c and so on, one letter per index. A test with linkCount 3 can
    // therefore expect the names a, b and c in the target text.
    explicit Ground(int linkCount = 1)
    {
        for (int i = 0; i < linkCount; ++i) {
            links.push_back(std::make_unique<ScriptLink>());
            // Connected before any task starts, because start() asks the hub for its send targets
            // at that moment.
            links.back()->setConnected(true);
            hub.addLink(links.back().get(), QString(QChar('a' + i)));
        }
        // Held by pointer so that a test can destroy the sender with reset() while the window and
        // its widgets live on.
        sender = std::make_unique<PeriodicSender>(&hub);
        window.resize(1100, 760);
        window.show();
    }
    ~Ground()
    {
        // The sender is null here when a test has already reset it. Otherwise tasks are stopped
        // while the hub, the links and the widgets that watch them still exist.
        if (sender)
            sender->stopAll();
        // The widgets go before the sender they were built on. findChildren() returns its own
        // list, so deleting during the loop does not disturb it. Only direct children are taken: a
        // nested widget dies with its parent, and a pointer to it in the list would then be
        // deleted twice.
        for (QWidget *child : window.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            delete child;
    }

    // Starts a task that sends to the targets the hub reports right now. The default of 1000 ms
    // leaves a test time to look at the state after the first frame before a second one is due.
    bool start(const QString &key, const QString &name, int intervalMs = 1000,
               std::function<CommandResult()> rebuild = {})
    {
        const EncodedCommand command = bytesCommand("P");
        QString error;
        const bool started = sender->start(key, name, command, QStringLiteral("文本"), hub.sendTargets(command),
                                           intervalMs, {}, &error, std::move(rebuild));
        // QVERIFY in the tests reports just a false result, so the sender's reason is printed
        // here.
        if (!started)
            qWarning("%s", qPrintable(error));
        return started;
    }

    // Looks up the id the sender gave to a key, or 0 for an unknown key. selectedId() also gives 0
    // for no selection, so comparing the two proves something only when the task is known to
    // exist.
    quint64 idOf(const QString &key) const
    {
        for (const PeriodicTask &task : sender->tasks()) {
            if (task.key == key)
                return task.id;
        }
        return 0;
    }

    // Goes through the public function and then finds the dialog by object name, so calling it
    // twice gives the dialog that is already there. The result is null when nothing opened.
    AppDialog *open()
    {
        openPeriodicTasks(sender.get(), &window);
        return list();
    }
    AppDialog *list() const { return window.findChild<AppDialog *>(QStringLiteral("periodicTasksDialog")); }
};

// Returns null when the dialog holds no such table. Most tests use the result without a check, so
// a renamed table shows up as a crash rather than as a failed comparison.
QTableWidget *tasksTable(QWidget *dialog)
{
    return dialog->findChild<QTableWidget *>(QStringLiteral("periodicTasksTable"));
}

// Matches the whole text exactly and also finds hidden labels. Tests rely on that to get hold of a
// label and then check that it is not visible.
QLabel *labelWithText(QWidget *dialog, const QString &text)
{
    for (QLabel *label : dialog->findChildren<QLabel *>()) {
        if (label->text() == text)
            return label;
    }
    return nullptr;
}

// Found by name, since its text changes with whatever reason the last skipped cycle gave.
QLabel *skipReasonLabel(QWidget *dialog)
{
    return dialog->findChild<QLabel *>(QStringLiteral("periodicTaskSkipReason"));
}

// Found by type alone, so this works as long as the dialog has a single plain text box. A second
// one would need a name here.
QPlainTextEdit *previewBox(QWidget *dialog)
{
    return dialog->findChild<QPlainTextEdit *>();
}

// The id in column 0 of the first selected row; 0 with nothing selected.
quint64 selectedId(QTableWidget *table)
{
    // A selected row yields one item per cell, and the id sits in the cell of column 0, so the
    // other columns are passed over.
    const QList<QTableWidgetItem *> items = table->selectedItems();
    for (QTableWidgetItem *item : items) {
        if (item->column() == 0)
            return item->data(Qt::UserRole).toULongLong();
    }
    return 0;
}

// Sets the three fields the state text is tested against and leaves the rest at their defaults. No
// sender or link is needed for these cases.
PeriodicTask taskOf(bool takeover, quint64 submitted, const QString &skipReason)
{
    PeriodicTask task;
    task.takeover = takeover;
    task.submitted = submitted;
    task.skipReason = skipReason;
    return task;
}

} // namespace

// Each private slot is one test that builds its own Ground or links, so the tests share no tasks
// and can run in any order or alone.
class TestPeriodicTaskView : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void stateTextFollowsTakeoverFirstCycleAndSkipReason_data()
    {
        // The column types must match what the rows stream in and what QFETCH reads. That is why
        // the counts are written as quint64(0): a plain 0 would be an int, which Qt Test rejects.
        QTest::addColumn<bool>("takeover");
        QTest::addColumn<quint64>("submitted");
        QTest::addColumn<QString>("skipReason");
        QTest::addColumn<QString>("expected");
        QTest::newRow("takeover pending") << true << quint64(0) << QString() << QStringLiteral("等待接管");
        // The rows fix the order of precedence. A skip reason wins over a pending takeover, and a
        // takeover wins over the cycle count: takeover with 3 submitted still reads as waiting for
        // takeover, while adding a reason turns it into waiting for valid input.
        QTest::newRow("takeover wins over cycles") << true << quint64(3) << QString() << QStringLiteral("等待接管");
        QTest::newRow("nothing submitted yet") << false << quint64(0) << QString() << QStringLiteral("等待首帧");
        QTest::newRow("submitted") << false << quint64(1) << QString() << QStringLiteral("运行中");
        QTest::newRow("skipped before first") << false << quint64(0) << QStringLiteral("无效") << QStringLiteral("等待有效输入");
        QTest::newRow("skipped after cycles") << false << quint64(9) << QStringLiteral("无效") << QStringLiteral("等待有效输入");
        QTest::newRow("skipped while pending") << true << quint64(0) << QStringLiteral("无效") << QStringLiteral("等待有效输入");
    }
    void stateTextFollowsTakeoverFirstCycleAndSkipReason()
    {
        QFETCH(bool, takeover);
        QFETCH(quint64, submitted);
        QFETCH(QString, skipReason);
        QFETCH(QString, expected);
        QCOMPARE(periodicTaskStateText(taskOf(takeover, submitted, skipReason)), expected);
    }

    void buttonShowsTheCountOnlyWhileTasksRun()
    {
        Ground ground;
        LumoraQt::PushButton *button = createPeriodicTasksButton(ground.sender.get(), &ground.window);
        QCOMPARE(button->parentWidget(), &ground.window);
        QCOMPARE(button->objectName(), QStringLiteral("openPeriodicTasks"));
        // isHidden() tells whether the button itself is hidden, whereas isVisible() would also be
        // false because of a hidden parent.
        QVERIFY(button->isHidden());

        QVERIFY(ground.start(QStringLiteral("w1"), QStringLiteral("灯")));
        QVERIFY(!button->isHidden());
        // Checked without waiting, so the button has to follow the sender's change within start()
        // itself.
        QCOMPARE(button->text(), QStringLiteral("周期任务 · 1"));
        QVERIFY(ground.start(QStringLiteral("w2"), QStringLiteral("泵")));
        QCOMPARE(button->text(), QStringLiteral("周期任务 · 2"));

        ground.sender->stopAll();
        QVERIFY(button->isHidden());
        // The text is brought up to date even though the button is hidden, so no old count can
        // flash up when it is shown again.
        QCOMPARE(button->text(), QStringLiteral("周期任务 · 0"));
    }

    void aClickOpensOneListPerWindowAndASecondOpenRaisesIt()
    {
        Ground ground;
        LumoraQt::PushButton *button = createPeriodicTasksButton(ground.sender.get(), &ground.window);
        QVERIFY(ground.start(QStringLiteral("w1"), QStringLiteral("灯")));
        button->click();
        AppDialog *first = ground.list();
        // QVERIFY leaves the test function on failure, so the lines below never use a null dialog.
        QVERIFY(first);
        QVERIFY(first->isVisible());
        QCOMPARE(first->parentWidget(), &ground.window);
        QCOMPARE(first->windowTitle(), QStringLiteral("周期任务"));
        // The dialog deletes itself after closing. Code that keeps a pointer past a close
        // therefore needs a QPointer.
        QVERIFY(first->testAttribute(Qt::WA_DeleteOnClose));
        QCOMPARE(first->preferredSize().width(), 840);
        QVERIFY(first->preferredSize().height() >= 455);
        // The list keeps room for three rows above the preview, whatever the fonts.
        auto *table = first->findChild<QTableWidget *>(QStringLiteral("periodicTasksTable"));
        QVERIFY(table);
        // Three rows of 42 pixels take 126 pixels, on top of the header's own height.
        QVERIFY(table->height() >= table->horizontalHeader()->height() + 3 * 42);
        auto *preview = first->findChild<QPlainTextEdit *>();
        QVERIFY(preview);
        // geometry() is relative to the parent widget, so this comparison means something only
        // while the table and the preview share one parent.
        QVERIFY(table->geometry().bottom() < preview->geometry().top());
        // The list has nothing to cancel: the cancel button is hidden and the yes button takes the
        // role of closing.
        QVERIFY(!first->cancelButton()->isVisible());
        QCOMPARE(first->yesButton()->text(), QStringLiteral("关闭"));

        // Both ways to open are tried while the first list is up, the button and the direct call.
        // A single dialog must remain under the window afterwards.
        button->click();
        openPeriodicTasks(ground.sender.get(), &ground.window);
        QCOMPARE(ground.window.findChildren<AppDialog *>(QStringLiteral("periodicTasksDialog")).size(), 1);

        // Without a sender nothing opens.
        QWidget other;
        // A null sender is allowed input and has to be a plain no-op.
        openPeriodicTasks(nullptr, &other);
        QVERIFY(!other.findChild<AppDialog *>());
    }

    void anEmptyListShowsTheNoticeAndNoDetails()
    {
        Ground ground;
        AppDialog *dialog = ground.open();
        QVERIFY(dialog);
        QTableWidget *table = tasksTable(dialog);
        QCOMPARE(table->rowCount(), 0);
        QCOMPARE(table->columnCount(), 6);
        const QStringList headers{QStringLiteral("任务"), QStringLiteral("发送目标"), QStringLiteral("间隔(ms)"),
                                  QStringLiteral("状态"), QStringLiteral("已提交"), QStringLiteral("跳过")};
        for (int column = 0; column < headers.size(); ++column)
            QCOMPARE(table->horizontalHeaderItem(column)->text(), headers.at(column));
        QLabel *notice = labelWithText(dialog, QStringLiteral("当前没有周期任务"));
        // This pointer is used again once a task has started, so the notice has to be hidden then
        // and not deleted.
        QVERIFY(notice && notice->isVisible());
        QVERIFY(!previewBox(dialog)->isVisible());
        // The heading exists even in an empty list and is just hidden, so the lookup by text finds
        // it here.
        QVERIFY(!labelWithText(dialog, QStringLiteral("最近组帧内容"))->isVisible());
        QVERIFY(!skipReasonLabel(dialog)->isVisible());
        QVERIFY(!buttonOf(dialog, "stopPeriodicTask")->isEnabled());
        QVERIFY(!buttonOf(dialog, "stopAllPeriodicTasks")->isEnabled());

        // The first task arrives through the change signal.
        QVERIFY(ground.start(QStringLiteral("w1"), QStringLiteral("灯")));
        // No event loop runs between start() and this check: the row has to appear while the
        // change signal is being delivered.
        QCOMPARE(table->rowCount(), 1);
        QVERIFY(!notice->isVisible());
        QVERIFY(buttonOf(dialog, "stopAllPeriodicTasks")->isEnabled());
    }

    void rowsCarryTheTaskAndItsDetails()
    {
        Ground ground;
        QVERIFY(ground.start(QStringLiteral("w1"), QStringLiteral("灯"), 1000));
        AppDialog *dialog = ground.open();
        QTableWidget *table = tasksTable(dialog);
        QCOMPARE(table->rowCount(), 1);
        // A copy, so the expected values stay as they were even if the sender's own record moves
        // on.
        const PeriodicTask task = ground.sender->tasks().at(0);
        QCOMPARE(tableCellText(table, 0, 0), QStringLiteral("灯"));
        // Column 0 carries more than the name: the id under UserRole and the frame text under the
        // next role. The id is what ties a row to its task when rows shift.
        QCOMPARE(table->item(0, 0)->data(Qt::UserRole).toULongLong(), task.id);
        QCOMPARE(table->item(0, 0)->data(Qt::UserRole + 1).toString(), task.frameText);
        QCOMPARE(table->item(0, 0)->data(Qt::UserRole + 2).toString(), QString());
        QCOMPARE(table->item(0, 0)->toolTip(), QStringLiteral("w1"));
        QCOMPARE(tableCellText(table, 0, 2), QStringLiteral("1000"));
        QCOMPARE(tableCellText(table, 0, 3), QStringLiteral("运行中"));
        // The first frame goes out with start() itself, so the count is already 1. The next one is
        // due only after 1000 ms.
        QCOMPARE(tableCellText(table, 0, 4), QStringLiteral("1"));
        QCOMPARE(tableCellText(table, 0, 5), QStringLiteral("0"));
        QVERIFY(!(table->item(0, 0)->flags() & Qt::ItemIsEditable));

        // The first row is selected on opening, and its content shows below.
        QCOMPARE(selectedId(table), task.id);
        // Without this, the comparison of the preview with the frame text below could pass with
        // both of them empty.
        QVERIFY(!task.frameText.isEmpty());
        QVERIFY(previewBox(dialog)->isVisible());
        QVERIFY(previewBox(dialog)->isReadOnly());
        QCOMPARE(previewBox(dialog)->height(), 72);
        QCOMPARE(previewBox(dialog)->toPlainText(), task.frameText);
        QVERIFY(buttonOf(dialog, "stopPeriodicTask")->isEnabled());
        QVERIFY(!skipReasonLabel(dialog)->isVisible());
    }

    void aDestinationOfSeveralLinesShowsOnOneLine()
    {
        Ground ground(3);
        QVERIFY(ground.start(QStringLiteral("w1"), QStringLiteral("灯")));
        const QString targets = ground.sender->tasks().at(0).target;
        // Three links give three destinations, separated by two line breaks.
        QCOMPARE(targets.count(QLatin1Char('\n')), 2);
        QTableWidget *table = tasksTable(ground.open());
        // Each line break becomes a space in the cell, so the row keeps its height. The tooltip
        // still has the text with its breaks.
        QCOMPARE(tableCellText(table, 0, 1), QStringLiteral("a · script b · script c · script"));
        QCOMPARE(table->item(0, 1)->toolTip(), targets);
    }

    void selectionStaysOnItsTaskAndClearsWhenTheTaskEnds()
    {
        Ground ground;
        QVERIFY(ground.start(QStringLiteral("w1"), QStringLiteral("灯")));
        QVERIFY(ground.start(QStringLiteral("w2"), QStringLiteral("泵")));
        QVERIFY(ground.start(QStringLiteral("w3"), QStringLiteral("阀")));
        AppDialog *dialog = ground.open();
        QTableWidget *table = tasksTable(dialog);
        table->selectRow(1);
        // The id is noted rather than the row number, because the row of this task changes below.
        const quint64 second = ground.idOf(QStringLiteral("w2"));
        QCOMPARE(selectedId(table), second);

        // A task above ends: the selection moves up with its task.
        ground.sender->stop(QStringLiteral("w1"));
        QCOMPARE(table->rowCount(), 2);
        QCOMPARE(selectedId(table), second);
        // The task sat in row 1 and is now in row 0. A selection kept by row number would have
        // landed on the third task instead.
        QCOMPARE(table->currentRow(), 0);
        QCOMPARE(tableCellText(table, 0, 0), QStringLiteral("泵"));

        // The selected task ends: selection, details and "stop selected" clear.
        ground.sender->stop(QStringLiteral("w2"));
        QCOMPARE(table->rowCount(), 1);
        // The selection does not fall back to the remaining row. If it did, the next click on
        // "stop selected" would end a task the user never picked.
        QCOMPARE(selectedId(table), quint64(0));
        // Qt keeps the current index apart from the selection, so clearing one does not clear the
        // other and both are checked.
        QVERIFY(!table->selectionModel()->currentIndex().isValid());
        QVERIFY(!previewBox(dialog)->isVisible());
        QCOMPARE(previewBox(dialog)->toPlainText(), QString());
        QVERIFY(!buttonOf(dialog, "stopPeriodicTask")->isEnabled());
        QVERIFY(buttonOf(dialog, "stopAllPeriodicTasks")->isEnabled());
    }

    void aSkippedCycleShowsItsReasonAfterEarlierCycles()
    {
        Ground ground;
        int rounds = 0;
        // The first rebuilt round is fine, every later one has an invalid input.
        QVERIFY(ground.start(QStringLiteral("w1"), QStringLiteral("灯"), 10, [&rounds]() -> CommandResult {
            // The first frame is sent by start() and this round adds the second, so at least 2 are
            // submitted before the first skip. That is what the check on column 4 below counts on.
            if (++rounds == 1)
                return CommandResult{bytesCommand("P"), QString()};
            // No command plus a message is how a rebuild refuses a round. The task goes on
            // running, and the message is what the details show.
            return CommandResult{std::nullopt, QStringLiteral("输入 温度 不是数字")};
        }));
        AppDialog *dialog = ground.open();
        QTableWidget *table = tasksTable(dialog);
        // The cycles need the event loop, so the state is polled. It passes through the running
        // state before the first refusal arrives.
        QTRY_COMPARE(tableCellText(table, 0, 3), QStringLiteral("等待有效输入"));
        QVERIFY(tableCellText(table, 0, 4).toULongLong() >= 2);
        QTRY_VERIFY(tableCellText(table, 0, 5).toULongLong() >= 1);
        QLabel *reason = skipReasonLabel(dialog);
        QVERIFY(reason->isVisible());
        QCOMPARE(reason->text(), QStringLiteral("输入 温度 不是数字"));
        // A reason can quote text from the project, such as the name of an input. With automatic
        // format detection a label would render markup in it instead of showing it as written.
        QCOMPARE(reason->textFormat(), Qt::PlainText);
    }

    void stopButtonsStopTheSelectedTaskOrAll()
    {
        Ground ground;
        LumoraQt::PushButton *button = createPeriodicTasksButton(ground.sender.get(), &ground.window);
        QVERIFY(ground.start(QStringLiteral("w1"), QStringLiteral("灯")));
        QVERIFY(ground.start(QStringLiteral("w2"), QStringLiteral("泵")));
        QVERIFY(ground.start(QStringLiteral("w3"), QStringLiteral("阀")));
        AppDialog *dialog = ground.open();
        QTableWidget *table = tasksTable(dialog);
        // Row 1 is the second task, in the order the tasks were started.
        table->selectRow(1);
        buttonOf(dialog, "stopPeriodicTask")->click();
        QVERIFY(!ground.sender->contains(QStringLiteral("w2")));
        QVERIFY(ground.sender->contains(QStringLiteral("w1")));
        QVERIFY(ground.sender->contains(QStringLiteral("w3")));
        QCOMPARE(table->rowCount(), 2);
        QCOMPARE(selectedId(table), quint64(0));
        // The button outside the dialog watches the same sender, so it follows a stop made from
        // the list.
        QCOMPARE(button->text(), QStringLiteral("周期任务 · 2"));

        // Stopping an id that is gone changes nothing.
        ground.sender->stopTask(999999);
        QCOMPARE(ground.sender->count(), 2);

        // Nothing is selected at this point, so stopping all must not depend on the selection.
        buttonOf(dialog, "stopAllPeriodicTasks")->click();
        QCOMPARE(ground.sender->count(), 0);
        QCOMPARE(table->rowCount(), 0);
        QVERIFY(button->isHidden());
        QVERIFY(labelWithText(dialog, QStringLiteral("当前没有周期任务"))->isVisible());
    }

    void theListClosesWithItsSenderAndIgnoresClicksMeanwhile()
    {
        Ground ground;
        LumoraQt::PushButton *button = createPeriodicTasksButton(ground.sender.get(), &ground.window);
        QVERIFY(ground.start(QStringLiteral("w1"), QStringLiteral("灯")));
        // A QPointer, because the dialog deletes itself once it has closed and the test has to
        // notice that.
        const QPointer<AppDialog> dialog = ground.open();
        QVERIFY(dialog);
        // Fetched while the dialog surely exists. They are plain pointers to its children, so they
        // may be clicked only while the QPointer above is still set.
        QPushButton *stopSelected = buttonOf(dialog, "stopPeriodicTask");
        QPushButton *stopAll = buttonOf(dialog, "stopAllPeriodicTasks");
        // The sender goes while its tasks, the button and the list are all still in use. The list
        // has to start closing by itself from here.
        ground.sender.reset();
        // The fade-out may still be running: its buttons and timer must not reach the old sender.
        if (dialog) {
            stopSelected->click();
            stopAll->click();
        }
        // Gives the event loop time for the fade-out and for a refresh that was already due, so
        // that a late access to the sender would show up here.
        QTest::qWait(300);
        QTRY_VERIFY(!dialog);
        // The button outlives its sender, and a click on it must open nothing.
        button->click();
        QVERIFY(!ground.list());
    }

    void aButtonOfARunningProjectRepeatsToATcpDeviceUntilStoppedFromTheList()
    {
        LoopbackTcpPeer device;
        CardRun run;
        // The spaces around the button's text are deliberate: the list has to show the name
        // trimmed.
        run.start(QJsonArray{cardNode("tcp1", "TcpConfigCard", {{"defaultHost", "127.0.0.1"}, {"defaultPort", int(device.port())}}),
                             widgetNode("b1", "PushButton", geometryOf(400, 10, 120, 40), {}, {{"text", " 心跳 "}})});
        run.run.surface->resize(1100, 760);
        run.run.surface->show();
        auto *card = run.card<TcpConfigCardWidget>("tcp1");
        auto *button = run.card<HmiWidget>("b1");
        QVERIFY(card && button);
        card->connectEndpoint(0);
        QVERIFY(device.waitForClient());
        // State 2 is connected. The repeated send is requested only afterwards, so its first frame
        // has a connection to go out on.
        QTRY_COMPARE(card->connectionState(0), 2);
        // This sender belongs to the running project and not to the test, so it is neither created
        // nor destroyed here.
        PeriodicSender *sender = run.context()->periodicSender();
        LumoraQt::PushButton *tasksButton = createPeriodicTasksButton(sender, run.run.surface.get());
        QVERIFY(tasksButton->isHidden());

        const QJsonObject send{{"commandMode", "文本"}, {"commandTemplate", "PING"}, {"commandTargetId", "tcp1"}};
        // The button is passed as the source of the send: its id b1 becomes the row's tooltip and
        // its text the task name. The last argument is the interval of 100 ms shown in column 2.
        run.context()->requestSend(button, CommandEncoder::encode(send, QString(), nullptr, {}), false, false,
                                   QStringLiteral("文本"), {}, 100);
        QTRY_VERIFY(!tasksButton->isHidden());
        QCOMPARE(tasksButton->text(), QStringLiteral("周期任务 · 1"));
        tasksButton->click();
        // The list is parented to the visible window around the button, so the search starts there
        // and not at the button.
        auto *dialog = visibleWindow(tasksButton)->findChild<AppDialog *>(QStringLiteral("periodicTasksDialog"));
        QVERIFY(dialog);
        QTableWidget *table = tasksTable(dialog);
        QCOMPARE(table->rowCount(), 1);
        QCOMPARE(tableCellText(table, 0, 0), QStringLiteral("心跳"));
        QCOMPARE(table->item(0, 0)->toolTip(), QStringLiteral("b1"));
        QCOMPARE(tableCellText(table, 0, 2), QStringLiteral("100"));
        QTRY_COMPARE(tableCellText(table, 0, 3), QStringLiteral("运行中"));

        // Later cycles are not announced; the list still shows them.
        QSignalSpy changed(sender, &PeriodicSender::changed);
        const quint64 before = tableCellText(table, 0, 4).toULongLong();
        // Two more cycles than the count read above. At 100 ms each that takes a fraction of a
        // second, and the long limit only serves slow machines.
        QTRY_VERIFY_WITH_TIMEOUT(tableCellText(table, 0, 4).toULongLong() >= before + 2, 3000);
        // The counts grew without a single change signal, so the list cannot depend on that signal
        // alone to stay current.
        QCOMPARE(changed.count(), 0);
        QVERIFY(device.received().count("PING") >= 2);

        buttonOf(dialog, "stopPeriodicTask")->click();
        QCOMPARE(sender->count(), 0);
        QCOMPARE(table->rowCount(), 0);
        QVERIFY(tasksButton->isHidden());
        // A frame written just before the stop may still be on its way over loopback (slowly, on a
        // loaded machine under the sanitizers).
        QTest::qWait(500);
        const qsizetype sent = device.received().count("PING");
        QTest::qWait(300);
        // The wait before this covers three intervals of 100 ms, so a task that was still running
        // would have raised the count.
        QCOMPARE(device.received().count("PING"), sent);
        delete dialog;
    }

    void theListSpeaksEnglish()
    {
        // Set before the window and the sender exist, so the button and the dialog are built with
        // English texts from the start.
        LanguageScope english(kLanguageEnglish.toString());
        Ground ground;
        LumoraQt::PushButton *button = createPeriodicTasksButton(ground.sender.get(), &ground.window);
        AppDialog *dialog = ground.open();
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Periodic tasks"));
        QCOMPARE(dialog->yesButton()->text(), QStringLiteral("Close"));
        QVERIFY(labelWithText(dialog, QStringLiteral("No active periodic tasks")));
        QCOMPARE(buttonOf(dialog, "stopAllPeriodicTasks")->text(), QStringLiteral("Stop all"));
        QCOMPARE(tasksTable(dialog)->horizontalHeaderItem(2)->text(), QStringLiteral("Interval (ms)"));
        // The list is already open when this task starts, so texts made later, like the state and
        // the count, are covered as well.
        QVERIFY(ground.start(QStringLiteral("w1"), QStringLiteral("灯")));
        QCOMPARE(button->text(), QStringLiteral("Periodic tasks · 1"));
        QCOMPARE(tableCellText(tasksTable(dialog), 0, 3), QStringLiteral("Running"));
        QCOMPARE(periodicTaskStateText(taskOf(false, 0, QStringLiteral("x"))), QStringLiteral("Waiting for valid input"));
    }

    void aCanLinkCycleIsListedAndStoppedOnItsLink()
    {
        CommHub hub;
        CanLink link;
        // A second link on the same bus counts what really arrives there. The state of the sending
        // link alone would not prove that frames go out.
        CanLink observer;
        qsizetype observed = 0;
        QObject::connect(&observer, &CanLink::canFrames, &observer, [&observed](const QList<CanFrame> &frames, bool sent) {
            // Frames the observer sent itself and frames with other ids are left out, so the count
            // holds only cycles received from the other link.
            if (!sent)
                observed += std::count_if(frames.cbegin(), frames.cend(), [](const CanFrame &f) { return f.id == 0x123; });
        });
        // Opening is asynchronous. A false from openAsync() is an immediate refusal with a reason,
        // while true just means it has begun, so the lambda then waits up to 5 seconds for the
        // connection.
        auto openOn = [](CanLink &can) {
            CanSettings settings;
            settings.adapter = QStringLiteral("虚拟 CAN");
            // Both links have to use the same channel name to see each other's frames.
            settings.channel = QStringLiteral("task-view-cycle");
            QString error;
            if (!can.openAsync(settings, {}, {}, {}, &error)) {
                qWarning("%s", qPrintable(error));
                return false;
            }
            return QTest::qWaitFor([&can] { return can.isConnected(); }, 5000);
        };
        QVERIFY(openOn(link));
        QVERIFY(openOn(observer));
        hub.addLink(&link, QStringLiteral("can1"));
        // Declared after the links and before the sender, so at the end of the test the sender and
        // the window are gone before this runs. It then waits for both closes to finish, as the
        // link objects are destroyed right after. The result is dropped because a failure could no
        // longer be reported.
        auto closeLinks = qScopeGuard([&] {
            hub.removeLink(&link);
            link.close();
            observer.close();
            static_cast<void>(QTest::qWaitFor([&] { return !link.isClosing() && !observer.isClosing(); }, 5000));
        });
        PeriodicSender sender(&hub);
        QWidget window;
        window.resize(1100, 760);
        window.show();

        EncodedCommand cyclic;
        cyclic.kind = EncodedCommand::Can;
        cyclic.can.canId = QStringLiteral("0x123");
        cyclic.can.payload = QByteArray::fromHex("AABB");
        // The cycle time makes the link repeat the frame itself. No task is started on the sender
        // for it.
        cyclic.can.cycleMs = 20;
        QString error;
        // send() returns the number of targets it reached, and the hub has one link.
        QCOMPARE(hub.send(cyclic, hub.sendTargets(cyclic), nullptr, &error), 1);
        QTRY_COMPARE(link.legacyCycles().size(), 1);
        // Two frames received show a repetition, which a single frame would not.
        QTRY_VERIFY(observed >= 2);

        openPeriodicTasks(&sender, &window);
        auto *dialog = window.findChild<AppDialog *>(QStringLiteral("periodicTasksDialog"));
        QVERIFY(dialog);
        QTableWidget *table = tasksTable(dialog);
        // The sender lists the link's cycle next to its own tasks, although it did not start it.
        QCOMPARE(table->rowCount(), 1);
        QCOMPARE(tableCellText(table, 0, 0), QStringLiteral("CAN 报文 0x123 周期"));
        QCOMPARE(tableCellText(table, 0, 1), QStringLiteral("can1 · 0x123"));
        QCOMPARE(tableCellText(table, 0, 2), QStringLiteral("20"));
        const QString preview = sender.tasks().at(0).frameText;
        QVERIFY(preview.startsWith(QStringLiteral("0x123")));
        QCOMPARE(previewBox(dialog)->toPlainText(), preview);

        buttonOf(dialog, "stopPeriodicTask")->click();
        // The stop has to reach the link, where the cycle lives. The row disappears once the link
        // reports the end, so both are polled.
        QTRY_VERIFY(link.legacyCycles().isEmpty());
        QTRY_COMPARE(table->rowCount(), 0);
        // What was on its way arrives; then the bus stays quiet.
        QTest::qWait(100);
        const qsizetype settled = observed;
        QTest::qWait(200);
        // The 200 ms before this check would hold ten cycles of 20 ms, so an unchanged count means
        // the cycle has really ended.
        QCOMPARE(observed, settled);
        delete dialog;
    }
};

// The include below is needed because a class with Q_OBJECT is declared in a source file, so its
// generated code has to be compiled in here.
TMSL_TEST_MAIN(TestPeriodicTaskView)
#include "tst_periodic_task_view.moc"
