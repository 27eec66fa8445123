// Commands of a running project through confirmation, route completion, targets and submission,
// to devices on loopback behind the cards' links.
#include "core/encoder/command_encoder.h"
#include "runtime/app_dialog.h"
#include "runtime/periodic_sender.h"
#include "runtime/runtime_context.h"
#include "runtime/runtime_surface.h"
#include "tests/runtime/recording_widget.h"
#include "tests/runtime/runtime_harness.h"
#include "tests/support/loopback_tcp_peer.h"
#include "tests/support/test_main.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// A text command "SET <value>\r\n" as a push button encodes it, routed to the card (may be empty).
CommandResult sendTextCommand(const QString &card, const QString &value = QStringLiteral("1"))
{
    // The template carries no line ending; the encoder adds it. With the default value, "SET
    // {value}" becomes "SET 1\r\n", which is the 7 bytes the confirmation summary quotes. An empty
    // card leaves the target unnamed, so the resolver has to pick one.
    const QJsonObject widget{{"commandMode", "文本"}, {"commandTemplate", "SET {value}"}, {"commandTargetId", card}};
    return CommandEncoder::encode(widget, value, nullptr, {});
}

// A project with the TCP cards and one push button "b1", built live; the cards' links connect to
// their own loopback peers.
struct SendGround {
    // Declared before the running project and so destroyed after it: the factory outlives the
    // project whose widgets are looked up in it.
    RecordingFactory factory;
    RunningProject running;
    // Non-owning pointers. Ownership moves into the running project in start(), and the index here
    // is the card's position in the list given to start().
    QList<TcpTransportPeer *> peers;

    // Stops at the first card whose peer does not connect and returns false, with the reason left
    // by connect(). An empty list is valid: it builds a project with the button alone and no
    // peers, which the tests of unconnected cards then replace with a build of their own.
    bool start(const QStringList &cards, QString *reason)
    {
        QJsonArray nodes;
        for (const QString &card : cards)
            nodes.append(widgetNode(card, QString(WidgetType::TcpConfigCard)));
        nodes.append(widgetNode("b1", QString(WidgetType::PushButton), geometryOf(10, 10, 120, 40)));
        running.build(projectOf(nodes));
        // The kit's dialog is drawn inside the window, so the window must be up.
        visibleWindow(button())->show();
        // Runs after the build because connect() ties a peer to a card by its id, so the card has
        // to be part of the project already.
        for (const QString &card : cards) {
            auto peer = std::make_unique<TcpTransportPeer>();
            // The raw pointer is taken before the move below, since a moved-from unique_ptr is
            // null.
            peers.append(peer.get());
            if (!running.connect(std::move(peer), card, reason))
                return false;
        }
        return true;
    }
    RuntimeContext *context() const { return running.context(); }
    RecordingWidget *button() const { return factory.widget("b1"); }
    // Everything the device has received so far, not just the last message. A test that wants only
    // the bytes of a later send has to remember the size and compare from there, as
    // repeatedSendsFollowEveryChange does.
    QByteArray received(int index) const { return peers.at(index)->device()->received(); }
    // A target's label: the card id and the peer's endpoint.
    QString label(int index) const
    {
        return QStringLiteral("%1 · 127.0.0.1:%2").arg(peers.at(index)->link()->id()).arg(peers.at(index)->device()->port());
    }
};

// The notifications as (title, text, level, duration) rows.
QList<QStringList> sendNotices(const QSignalSpy &spy)
{
    // The indices follow the parameter order of notificationRequested. The duration is turned into
    // text so that a whole call fits in one QStringList, and one QCOMPARE then checks the number,
    // the order and the content of the notices together.
    QList<QStringList> notices;
    for (const QList<QVariant> &call : spy)
        notices.append({call.at(0).toString(), call.at(1).toString(), call.at(2).toString(),
                        QString::number(call.at(3).toInt())});
    return notices;
}

// The arguments come as text, level, title, while the row it returns is title, text, level,
// duration. The title is last here only so that it can have a default.
QStringList sendNotice(const QString &text, const QString &level, const QString &title = QStringLiteral("提示"))
{
    return {title, text, level, QStringLiteral("2000")};
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name. The tests share no fixture: each builds its own context, links and
// devices, so their order does not matter.
class TestCommandSend : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void routesAreCompletedOrRefused_data()
    {
        QTest::addColumn<int>("links");
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("resolved");
        QTest::addColumn<QString>("error");

        QTest::newRow("unnamed, one link") << 1 << "" << "tcp1" << "";
        QTest::newRow("named") << 2 << "tcp2" << "tcp2" << "";
        // With two cards an empty target is ambiguous and is refused rather than sent to the first
        // card or to both. Sending to both has to be asked for with "@all", as in the next row.
        QTest::newRow("unnamed, two links") << 2 << "" << "" << "有多个匹配的发送连接，请选择目标连接或明确启用广播";
        // The resolver passes "@all" through unchanged. It becomes single links only when the
        // targets of the send are collected.
        QTest::newRow("broadcast") << 2 << "@all" << "@all" << "";
    }
    void routesAreCompletedOrRefused()
    {
        QFETCH(int, links);
        QFETCH(QString, card);
        QFETCH(QString, resolved);
        QFETCH(QString, error);

        SendGround ground;
        QString reason;
        const QStringList cards = links == 1 ? QStringList{"tcp1"} : QStringList{"tcp1", "tcp2"};
        QVERIFY2(ground.start(cards, &reason), qPrintable(reason));
        const CommandResult result = sendTextCommand(card);
        QVERIFY(result.command);

        QString problem;
        const std::optional<DataRoute> route = ground.context()->resolveCommandRoute(*result.command, &problem);
        // Checked for the successful rows too: the resolver must leave no text behind when it
        // returns a route. An untouched null QString compares equal to the empty text of the row.
        QCOMPARE(problem, error);
        QCOMPARE(route.has_value(), error.isEmpty());
        if (route)
            QCOMPARE(route->linkId, resolved);
    }

    // A route resolved once is resolved anew against the next project's cards.
    void routesFollowTheProjectOfTheMoment()
    {
        // A bare context without links or widgets is enough here, because resolving depends on the
        // configured cards and not on what is connected.
        RuntimeContext context;
        const auto configure = [&](const QString &card) {
            Project project;
            project.widgets = QJsonArray{widgetNode(card, QString(WidgetType::TcpConfigCard))};
            context.configureData(project);
        };
        const CommandResult result = sendTextCommand("tcp1");
        QVERIFY(result.command);
        configure("tcp1");
        QString problem;
        const std::optional<DataRoute> first = context.resolveCommandRoute(*result.command, &problem);
        QVERIFY2(first, qPrintable(problem));
        QCOMPARE(first->linkId, QString("tcp1"));
        // Resolving the same command again before the project changes puts any kept result to use,
        // so a stale one would show in the next step.
        QVERIFY(context.resolveCommandRoute(*result.command));
        configure("tcp2");
        // The command still names tcp1 while the project now has only tcp2. A result kept from the
        // earlier project would wrongly succeed here.
        QVERIFY(!context.resolveCommandRoute(*result.command, &problem));
        QVERIFY(!problem.isEmpty());
        // The refusal must not stick either: once the card is back, the same command resolves
        // again.
        configure("tcp1");
        QVERIFY(context.resolveCommandRoute(*result.command));
    }

    void sendsReachExactlyTheRoutedDevices_data()
    {
        QTest::addColumn<QString>("card");
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<QByteArray>("second");

        // The empty first column matters as much as the second: it proves that tcp1 gets nothing
        // when only tcp2 is addressed.
        QTest::newRow("one card") << "tcp2" << QByteArray() << QByteArray("SET 1\r\n");
        QTest::newRow("broadcast") << "@all" << QByteArray("SET 1\r\n") << QByteArray("SET 1\r\n");
    }
    void sendsReachExactlyTheRoutedDevices()
    {
        QFETCH(QString, card);
        QFETCH(QByteArray, first);
        QFETCH(QByteArray, second);

        SendGround ground;
        QString reason;
        QVERIFY2(ground.start({"tcp1", "tcp2"}, &reason), qPrintable(reason));
        QList<QByteArray> frames;
        QVERIFY(ground.context()->send(sendTextCommand(card), &frames));
        // Both rows send to the second device, so its bytes are the signal to wait for. The first
        // device cannot serve, because in the "one card" row it is expected to stay empty and the
        // wait would end at once.
        QVERIFY(QTest::qWaitFor([&] { return ground.received(1) == second; }, 5000));
        // Gives stray bytes time to reach the first device; without the pause the comparison with
        // an empty array could pass before a wrong send had arrived.
        QTest::qWait(50);
        QCOMPARE(ground.received(0), first);
        // One frame is reported per link reached, so a broadcast over two links gives two even
        // though their bytes are equal.
        QCOMPARE(frames.size(), card == "@all" ? 2 : 1);
    }

    void failuresAreNotifiedOnce_data()
    {
        QTest::addColumn<int>("case_");
        QTest::addColumn<QList<QStringList>>("notices");

        QTest::newRow("encoding failed") << 0 << QList<QStringList>{sendNotice("坏的命令", "错误")};
        // Case 1 leaves the result as constructed, with neither a command nor an error. The send
        // returns false but tells the operator nothing, since there is no failure to report.
        QTest::newRow("nothing to send") << 1 << QList<QStringList>{};
        QTest::newRow("link not connected")
            << 2 << QList<QStringList>{sendNotice("未连接，命令未发送\n目标 tcp1 · 未连接", "警告")};
        // The empty list is not an expectation. Case 3 returns before the notices are compared and
        // checks the count, the level and a non-empty text itself, so the resolver's wording is
        // not fixed here.
        QTest::newRow("unknown card") << 3 << QList<QStringList>{};
    }
    void failuresAreNotifiedOnce()
    {
        QFETCH(int, case_);
        QFETCH(QList<QStringList>, notices);

        SendGround ground;
        QString reason;
        QVERIFY2(ground.start({}, &reason), qPrintable(reason));
        // A card without a link: routes resolve, but nothing is connected.
        ground.running.build(projectOf({widgetNode("tcp1", QString(WidgetType::TcpConfigCard)),
                                        widgetNode("b1", QString(WidgetType::PushButton))}));
        // Created after the second build, so that notifications raised while building are not
        // counted as failures of the send.
        QSignalSpy spy(ground.context(), &RuntimeContext::notificationRequested);
        CommandResult result;
        if (case_ == 0)
            result.error = QStringLiteral("坏的命令");
        else if (case_ == 2)
            result = sendTextCommand("tcp1");
        else if (case_ == 3)
            result = sendTextCommand("nowhere");
        QVERIFY(!ground.context()->send(result));
        if (case_ == 3) {
            // The resolver's own text, as a warning.
            QCOMPARE(spy.size(), 1);
            QCOMPARE(spy.at(0).at(2).toString(), QStringLiteral("警告"));
            QVERIFY(!spy.at(0).at(1).toString().isEmpty());
            return;
        }
        QCOMPARE(sendNotices(spy), notices);
    }

    // A card that is not connected: a press and a periodic send tell which card and why, each time
    // the operator asks; the periodic send starts no job that would wait unseen.
    void undeliveredSendsNameTheCard_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("intervalMs");
        QTest::addColumn<QString>("text");
        QTest::newRow("button, titled card") << "温控器" << 0 << "未连接，命令未发送\n目标 温控器（tcp1） · 未连接";
        QTest::newRow("button, untitled card") << "" << 0 << "未连接，命令未发送\n目标 tcp1 · 未连接";
        // A non-zero interval makes the request periodic, and the first line of the notice then
        // differs from that of a single press.
        QTest::newRow("periodic send") << "温控器" << 100 << "没有可发送的目标连接\n目标 温控器（tcp1） · 未连接";
        // The title is escaped before it goes into the notice: "a", line break, "b" comes out as
        // the visible characters a\x0Ab. A raw break would split the target line and upset the
        // two-line layout of the notice.
        QTest::newRow("title with a line break") << "a\nb" << 0 << "未连接，命令未发送\n目标 a\\x0Ab（tcp1） · 未连接";
    }
    void undeliveredSendsNameTheCard()
    {
        QFETCH(QString, title);
        QFETCH(int, intervalMs);
        QFETCH(QString, text);

        SendGround ground;
        QString reason;
        QVERIFY2(ground.start({}, &reason), qPrintable(reason));
        ground.running.build(projectOf({widgetNode("tcp1", QString(WidgetType::TcpConfigCard), {}, {},
                                                   title.isEmpty() ? QJsonObject() : QJsonObject{{"title", title}}),
                                        widgetNode("b1", QString(WidgetType::PushButton))}));
        RuntimeContext *context = ground.context();
        QVERIFY(context->isActive());
        QSignalSpy spy(context, &RuntimeContext::notificationRequested);
        int done = 0;
        // Two identical requests must give two notices, so repeated failures are not merged. The
        // callback stays uncalled both times, because it reports a send that went out and not
        // merely one that was requested.
        for (int press = 0; press < 2; ++press)
            context->requestSend(ground.button(), sendTextCommand("tcp1"), false, false, "文本", [&done] { ++done; },
                                 intervalMs);
        QCOMPARE(sendNotices(spy), (QList<QStringList>{sendNotice(text, "警告"), sendNotice(text, "警告")}));
        QCOMPARE(done, 0);
        // An unconnected card must not leave a periodic job behind, which would start sending by
        // itself once the card connected.
        QCOMPARE(context->periodicSender()->count(), 0);
    }

    void targetTextTellsWhereACommandGoes()
    {
        SendGround ground;
        QString reason;
        QVERIFY2(ground.start({"tcp1"}, &reason), qPrintable(reason));
        RuntimeContext *context = ground.context();
        QCOMPARE(context->commandTargetText(EncodedCommand::Bytes, {"tcp1", {}}),
                 QStringLiteral("目标连接 ") + ground.label(0));
        // The link leaves: the card is known but unreachable.
        context->hub()->removeLink(ground.peers.at(0)->link());
        QCOMPARE(context->commandTargetText(EncodedCommand::Bytes, {"tcp1", {}}), QStringLiteral("目标 tcp1 · 未连接"));
        // A route that also names an endpoint shows it after a slash, so the operator can tell
        // which of the card's remotes was meant.
        QCOMPARE(context->commandTargetText(EncodedCommand::Bytes, {"tcp1", "10.0.0.9:502"}),
                 QStringLiteral("目标 tcp1 / 10.0.0.9:502 · 未连接"));
        // The resolver names the only card for an empty route; a broadcast has no card to name.
        QCOMPARE(context->commandTargetText(EncodedCommand::Bytes, {}), QStringLiteral("目标 tcp1 · 未连接"));
        QCOMPARE(context->commandTargetText(EncodedCommand::Bytes, {"@all", {}}), QStringLiteral("没有可发送的目标连接"));
    }

    void targetsCompareByLinkEndpointAndSession()
    {
        SendGround ground;
        QString reason;
        QVERIFY2(ground.start({"tcp1"}, &reason), qPrintable(reason));
        EncodedCommand command = *sendTextCommand("tcp1").command;
        const RuntimeContext::CommandTargets before = ground.context()->commandTargets(command);
        QCOMPARE(before.count(), 1);
        QVERIFY(before == ground.context()->commandTargets(command));
        RuntimeContext::CommandTargets other = before;
        // Only the session differs while link and endpoint stay equal, and that alone must make
        // the two sets of targets unequal.
        other.sendTargets[0].session += 1;
        QVERIFY(!(before == other));
        other = before;
        // A set s7Session counts as a target of its own beside the list: one send target plus this
        // session gives the count of 2 checked below.
        other.s7Session = 7;
        QVERIFY(!(before == other));
        QCOMPARE(other.count(), 2);
    }

    void aConfirmedSendWaitsForTheOperator()
    {
        SendGround ground;
        QString reason;
        QVERIFY2(ground.start({"tcp1"}, &reason), qPrintable(reason));
        RecordingWidget *button = ground.button();
        QVERIFY(button);
        QSignalSpy spy(ground.context(), &RuntimeContext::notificationRequested);
        int done = 0;
        const CommandResult result = sendTextCommand({});
        // The first flag asks for confirmation and the second for the details pane. The call
        // returns while the dialog is still open, so the operator's answer arrives later through
        // the event loop and the callback runs only after it.
        ground.context()->requestSend(button, result, true, false, "文本", [&done] { ++done; });

        AppDialog *dialog = shownConfirmation(button);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("确认下发"));
        QCOMPARE(dialog->yesButton()->text(), QStringLiteral("确认发送"));
        // Cancel is both the default button and the focused one, so a stray Enter or Space
        // dismisses the dialog and sends nothing.
        QVERIFY(!dialog->yesButton()->isDefault());
        QVERIFY(dialog->cancelButton()->isDefault());
        QCOMPARE(dialog->cancelButton()->objectName(), QStringLiteral("appDialogCancel"));
        QCOMPARE(dialog->yesButton()->objectName(), QStringLiteral("appDialogAccept"));
        QCOMPARE(dialog->focusWidget(), dialog->cancelButton());
        QCOMPARE(dialog->preferredSize(), QSize(460, 275));
        // The unnamed route is shown as completed: the one connected link.
        auto *summary = dialog->findChild<QLabel *>(QStringLiteral("sendConfirmationSummary"));
        QVERIFY(summary);
        // "SET 1" is 5 characters and the line ending adds 2, hence 7 bytes.
        QCOMPARE(summary->text(), QStringLiteral("发送目标 %1\n操作 文本 · 7 字节").arg(ground.label(0)));
        QVERIFY(!dialog->findChild<QPlainTextEdit *>());

        // Nothing goes out, and a second press meanwhile is dropped without a word.
        ground.context()->requestSend(button, result, false, false, "文本");
        QTest::qWait(50);
        QCOMPARE(ground.received(0), QByteArray());
        QCOMPARE(spy.size(), 0);

        QTest::mouseClick(dialog->yesButton(), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return ground.received(0) == "SET 1\r\n"; }, 5000));
        // Exactly one send completed, the confirmed one. The press made while the dialog was open
        // was not queued for later.
        QCOMPARE(done, 1);
        QCOMPARE(spy.size(), 0);
        QVERIFY(!ground.context()->confirmationDialog());
    }

    void aConfirmationThatOutlivesItsTargetsSendsNothing_data()
    {
        QTest::addColumn<int>("change");
        QTest::addColumn<QList<QStringList>>("notices");

        // Only a changed connection is reported, because the operator is still there to send
        // again. After a stop or the deletion of the widget the request simply ends.
        QTest::newRow("peer reconnected") << 0 << QList<QStringList>{sendNotice("发送目标已变化，请重新下发", "警告")};
        QTest::newRow("run stopped") << 1 << QList<QStringList>{};
        QTest::newRow("widget deleted") << 2 << QList<QStringList>{};
    }
    void aConfirmationThatOutlivesItsTargetsSendsNothing()
    {
        QFETCH(int, change);
        QFETCH(QList<QStringList>, notices);

        SendGround ground;
        QString reason;
        QVERIFY2(ground.start({"tcp1"}, &reason), qPrintable(reason));
        RecordingWidget *button = ground.button();
        int done = 0;
        ground.context()->requestSend(button, sendTextCommand("tcp1"), true, true, "文本", [&done] { ++done; });
        // A QPointer, because the stop or the deletion below may destroy the dialog, and it must
        // then read as null rather than dangle.
        QPointer<AppDialog> dialog = shownConfirmation(button);
        QVERIFY(dialog);
        QCOMPARE(dialog->preferredSize(), QSize(520, 440));
        auto *details = dialog->findChild<QPlainTextEdit *>(QStringLiteral("sendConfirmationDetails"));
        QVERIFY(details);
        QVERIFY(details->isReadOnly());
        QCOMPARE(details->accessibleName(), QStringLiteral("下发详情"));
        QVERIFY(details->toPlainText().startsWith(QStringLiteral("发送目标\n%1\n\n发送内容\n").arg(ground.label(0))));

        QSignalSpy spy(ground.context(), &RuntimeContext::notificationRequested);
        if (change == 0) {
            auto *link = static_cast<TcpClientLink *>(ground.peers.at(0)->link());
            // The device drops the connection and the link then returns to the same address and
            // port. The target looks identical by name and endpoint, yet the confirmation was
            // given for the earlier connection. Both waits are needed, or the link might never be
            // seen as disconnected.
            ground.peers.at(0)->device()->dropClient();
            QVERIFY(QTest::qWaitFor([&] { return !link->isConnected(); }, 5000));
            link->connectTo(QStringLiteral("127.0.0.1"), ground.peers.at(0)->device()->port());
            QVERIFY(QTest::qWaitFor([&] { return link->isConnected(); }, 5000));
        } else if (change == 1) {
            ground.context()->setActive(false);
            QVERIFY(!ground.context()->confirmationDialog());
        } else {
            delete button;
        }
        // Confirms late wherever the dialog is still there, so the test shows that even a "yes"
        // sends nothing once the targets, the run or the widget are gone.
        if (dialog)
            dialog->accept();
        // The kit's dialog fades out before it finishes and goes.
        QVERIFY(QTest::qWaitFor([&dialog] { return dialog.isNull(); }, 2000));
        QTest::qWait(50);
        QCOMPARE(ground.received(0), QByteArray());
        QCOMPARE(done, 0);
        QCOMPARE(sendNotices(spy), notices);
    }

    // A widget sends one command, the command, its route or the connections change, and it sends
    // again: what the devices receive is what a first send of the second command would give.
    void repeatedSendsFollowEveryChange_data()
    {
        QTest::addColumn<QString>("firstCard");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("secondCard");
        QTest::addColumn<QString>("secondValue");
        // These two columns hold only what arrives after the change; the bytes of the two opening
        // sends are cut off by the recorded sizes.
        QTest::addColumn<QByteArray>("toFirst");
        QTest::addColumn<QByteArray>("toSecond");
        QTest::addColumn<QList<QStringList>>("notices");

        const QByteArray one("SET 1\r\n");
        QTest::newRow("same command") << "tcp1" << "" << "tcp1" << "1" << one << QByteArray() << QList<QStringList>();
        QTest::newRow("value edited") << "tcp1" << "" << "tcp1" << "2" << QByteArray("SET 2\r\n") << QByteArray()
                                      << QList<QStringList>();
        QTest::newRow("route edited") << "tcp1" << "" << "tcp2" << "1" << QByteArray() << one << QList<QStringList>();
        QTest::newRow("route to every link") << "tcp1" << "" << "@all" << "1" << one << one << QList<QStringList>();
        QTest::newRow("broadcast after a link left") << "@all" << "remove tcp2" << "@all" << "1" << one << QByteArray()
                                                     << QList<QStringList>();
        // The configured cards decide, not the links that happen to be connected.
        QTest::newRow("unnamed route, two cards, one link")
            << "tcp1" << "remove tcp2" << "" << "1" << QByteArray() << QByteArray()
            << QList<QStringList>{sendNotice("有多个匹配的发送连接，请选择目标连接或明确启用广播", "警告")};
        QTest::newRow("link reconnected") << "tcp1" << "reconnect tcp1" << "tcp1" << "1" << one << QByteArray()
                                          << QList<QStringList>();
        // The card still has its link, only closed, and so the notice differs from the one for a
        // card that never had a link, "未连接，命令未发送".
        QTest::newRow("link closed") << "tcp1" << "close tcp1" << "tcp1" << "1" << QByteArray() << QByteArray()
                                     << QList<QStringList>{sendNotice("没有链路接收该命令\n目标 tcp1 · 未连接", "警告")};
    }
    void repeatedSendsFollowEveryChange()
    {
        QFETCH(QString, firstCard);
        QFETCH(QString, change);
        QFETCH(QString, secondCard);
        QFETCH(QString, secondValue);
        QFETCH(QByteArray, toFirst);
        QFETCH(QByteArray, toSecond);
        QFETCH(QList<QStringList>, notices);

        SendGround ground;
        QString reason;
        QVERIFY2(ground.start({"tcp1", "tcp2"}, &reason), qPrintable(reason));
        int done = 0;
        const auto send = [&](const QString &card, const QString &value) {
            ground.context()->requestSend(ground.button(), sendTextCommand(card, value), false, false,
                                          QStringLiteral("文本"), [&done] { ++done; });
        };
        // Twice, so that whatever a send keeps from the one before is in use.
        send(firstCard, "1");
        send(firstCard, "1");
        // No event loop runs between the requests and this check, so an unconfirmed send has to
        // call its callback before requestSend returns.
        QCOMPARE(done, 2);
        const auto arrived = [&](int index, qsizetype from) { return ground.received(index).mid(from); };
        const QByteArray firstWire = QByteArray("SET 1\r\n").repeated(2);
        QVERIFY(QTest::qWaitFor(
            [&] {
                // A device is waited for only if the first card addresses it: "tcp1" excuses the
                // second device, while "@all" requires both to hold the two messages.
                return (firstCard == "tcp2" || ground.received(0) == firstWire)
                       && (firstCard == "tcp1" || ground.received(1) == firstWire);
            },
            5000));
        // Taken only after the opening sends have arrived, or late bytes would count as part of
        // the next send. For "tcp1" the sizes are 14 and 0, for "@all" 14 and 14.
        const qsizetype sizes[2] = {ground.received(0).size(), ground.received(1).size()};

        Link *first = ground.peers.at(0)->link();
        if (change == "remove tcp2") {
            ground.context()->hub()->removeLink(ground.peers.at(1)->link());
        } else if (change == "close tcp1" || change == "reconnect tcp1") {
            first->close();
            QVERIFY(QTest::qWaitFor([first] { return !first->isConnected(); }, 5000));
            if (change == "reconnect tcp1") {
                static_cast<TcpClientLink *>(first)->connectTo(QStringLiteral("127.0.0.1"),
                                                              ground.peers.at(0)->device()->port());
                QVERIFY(QTest::qWaitFor([first] { return first->isConnected(); }, 5000));
            }
        }

        QSignalSpy spy(ground.context(), &RuntimeContext::notificationRequested);
        send(secondCard, secondValue);
        // The two opening sends are already counted, so a delivered third makes 3, and a refused
        // one, recognised by its expected notice, leaves 2.
        QCOMPARE(done, notices.isEmpty() ? 3 : 2);
        QVERIFY(QTest::qWaitFor([&] { return arrived(0, sizes[0]) == toFirst && arrived(1, sizes[1]) == toSecond; },
                                5000));
        // Rows that expect nothing satisfy the wait above immediately. The pause and the second
        // comparison catch bytes that arrive late or twice.
        QTest::qWait(50);
        QCOMPARE(arrived(0, sizes[0]), toFirst);
        QCOMPARE(arrived(1, sizes[1]), toSecond);
        QCOMPARE(sendNotices(spy), notices);
    }

    // A listener of a send's bytes sends to every link before that send has returned: each send
    // reaches exactly its own targets.
    void aSendInsideAnotherLeavesItsTargetsAlone()
    {
        SendGround ground;
        QString reason;
        QVERIFY2(ground.start({"tcp1", "tcp2"}, &reason), qPrintable(reason));
        int done = 0;
        const auto send = [&](const QString &card, const QString &value) {
            ground.context()->requestSend(ground.button(), sendTextCommand(card, value), false, false,
                                          QStringLiteral("文本"), [&done] { ++done; });
        };
        // The first send leaves its target kept; the second goes to it as kept.
        send("tcp1", "1");
        // The inner send emits bytesSent as well, so without this flag the listener would call
        // itself without end. std::exchange sets it before the inner send starts.
        bool inner = false;
        QObject::connect(ground.context()->hub(), &CommHub::bytesSent, ground.context(), [&] {
            if (!std::exchange(inner, true))
                send("@all", "9");
        });
        send("tcp1", "2");
        QVERIFY(inner);
        QCOMPARE(done, 3);
        // The 9 follows the 2 because the listener runs once the outer bytes are handed over. If
        // the inner broadcast had disturbed the outer targets, the second device would also hold
        // "SET 2".
        const QByteArray toFirst("SET 1\r\nSET 2\r\nSET 9\r\n");
        const QByteArray toSecond("SET 9\r\n");
        QVERIFY(QTest::qWaitFor([&] { return ground.received(0) == toFirst && ground.received(1) == toSecond; }, 5000));
        QTest::qWait(50);
        QCOMPARE(ground.received(0), toFirst);
        QCOMPARE(ground.received(1), toSecond);
    }

    void canDetailsShowWhatEachChannelWouldSend()
    {
        RecordingFactory factory;
        RunningProject running;
        running.build(projectOf({widgetNode("can1", QString(WidgetType::CanConfigCard)),
                                 widgetNode("b1", QString(WidgetType::PushButton), geometryOf(10, 10, 120, 40))}));
        visibleWindow(factory.widget("b1"))->show();
        QString reason;
        auto peer = std::make_unique<CanTransportPeer>();
        CanTransportPeer *can = peer.get();
        QVERIFY2(running.connect(std::move(peer), "can1", &reason), qPrintable(reason));

        // Built by hand instead of through the encoder, so that the identifier and the payload are
        // known exactly.
        EncodedCommand command;
        command.kind = EncodedCommand::Can;
        command.can.canId = QStringLiteral("0x321");
        // A message the channel has no signals for: its payload goes as written.
        command.can.payload = QByteArray::fromHex("0102");
        command.target = DataRoute{QStringLiteral("can1"), QString()};
        CommandResult result;
        result.command = command;
        const QList<SendTarget> targets = running.context()->hub()->sendTargets(command);
        QCOMPARE(targets.size(), 1);
        // The part shows the frame the channel itself prepares.
        QString error;
        const auto prepared = static_cast<CanLink *>(can->link())->prepare(command.can, &error);
        QVERIFY2(prepared, qPrintable(error));
        QString content = Can::frameLine(prepared->frame);
        // The description is expected as a second line only when the channel reports that it wrote
        // signals into the frame; otherwise the frame line stands alone.
        if (!prepared->writtenMask.isEmpty())
            content += u'\n' + CommandEncoder::describe(command, u"CAN");

        running.context()->requestSend(factory.widget("b1"), result, true, true, "CAN");
        QPointer<AppDialog> dialog = shownConfirmation(factory.widget("b1"));
        QVERIFY(dialog);
        auto *details = dialog->findChild<QPlainTextEdit *>(QStringLiteral("sendConfirmationDetails"));
        QVERIFY(details);
        QCOMPARE(details->toPlainText(), QStringLiteral("发送目标\n%1\n\n发送内容\n%2").arg(targets.first().label(), content));
        // The expected text above comes from the same functions the dialog may use, so this checks
        // it against the literal identifier and payload: 0x321 and the bytes 01 02.
        QVERIFY(content.startsWith(QStringLiteral("0x321 ")) && content.contains(QStringLiteral("01 02")));
        dialog->reject();
    }
};

// Supplies main() for the test class. The moc include after it is needed because a class with
// Q_OBJECT is defined in this source file and not in a header.
TMSL_TEST_MAIN(TestCommandSend)
#include "tst_command_send.moc"
