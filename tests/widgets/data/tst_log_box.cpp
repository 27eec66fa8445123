// The log box: its tool bar, the event table with the lenient and strict route rules, level
// colours, literal text, the line limit, pausing and clearing.
#include "widgets/data/log_box.h"

#include "comm/comm_hub.h"
#include "core/protocol/message.h"
#include "kit/button/button.h"
#include "kit/edit/text_edit.h"
#include "runtime/runtime_context.h"
#include "tests/support/test_main.h"
#include "tests/widgets/cards/card_fixture.h"

#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// Drives a LogBoxWidget through a started card run and reads its document back as lines of text
// and colour. BoxRun starts a run with one log card; the tests then call appendLog or emit the
// hub's signals with a source from logSourceOf, and compare what logLines returns. Writing is
// deferred: appended lines wait until the event loop runs or flushLog is called, and logLines
// flushes first. A test about the waiting itself must therefore look at the document before it
// calls logLines.
DataSource logSourceOf(const QString &linkId, const QString &endpoint = {})
{
    DataSource source;
    source.linkId = linkId;
    source.endpoint = endpoint;
    source.streamId = 0x7fffffff;
    return source;
}

// Each line without its "[HH:mm:ss] " stamp, with the colour of its text, once what waits is written.
QStringList logLines(LogBoxWidget *box)
{
    box->flushLog();
    QStringList lines;
    const QTextDocument *document = box->terminalView()->document();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        // A cleared document still has one empty block; skipping it makes an empty log an empty
        // list.
        if (block.text().isEmpty())
            continue;
        QString colour;
        // The last fragment's colour wins, which is that of the text after the stamp.
        for (auto it = block.begin(); !it.atEnd(); ++it)
            colour = it.fragment().charFormat().foreground().color().name();
        // The stamp is 11 characters long: two brackets, the eight of HH:mm:ss and one blank.
        lines.append(block.text().mid(11) + QLatin1Char('|') + colour);
    }
    return lines;
}

// Starts a run whose only card is a log box with the given properties. box is a plain pointer to
// the run's card, found by the id "log" after start; use it only while this object lives.
struct BoxRun {
    explicit BoxRun(const QJsonObject &properties = {})
    {
        run.start(QJsonArray{cardNode("log", "LogBox", properties)});
        box = run.card<LogBoxWidget>("log");
    }
    CardRun run;
    LogBoxWidget *box = nullptr;
};

} // namespace

class TstLogBox : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theDesignFaceHasAHiddenToolBar()
    {
        // Declared before the widget, so it is destroyed after it.
        WidgetFactoryScope factory;
        std::unique_ptr<HmiWidget> widget(createHmiWidget("LogBox", {}, nullptr, {}));
        auto *box = qobject_cast<LogBoxWidget *>(widget.get());
        QVERIFY(box);
        QVERIFY(box->toolBarWidget()->isHidden());
        QCOMPARE(box->pauseButtonWidget()->objectName(), QStringLiteral("logPause"));
        QVERIFY(box->pauseButtonWidget()->isCheckable());
        QCOMPARE(box->pauseButtonWidget()->size(), QSize(24, 24));
        QCOMPARE(box->pauseButtonWidget()->toolTip(), QStringLiteral("暂停日志"));
        QCOMPARE(box->clearButtonWidget()->objectName(), QStringLiteral("logClear"));
        QCOMPARE(box->clearButtonWidget()->toolTip(), QStringLiteral("清空日志"));
        QCOMPARE(box->terminalView()->lineWrapMode(), QTextEdit::WidgetWidth);
        QVERIFY(box->terminalView()->isReadOnly());
        QCOMPARE(box->terminalView()->document()->maximumBlockCount(), 500);
        // Appending works without an attach: this box was created without a run.
        box->appendLog("x", "info");
        QCOMPARE(logLines(box).size(), 1);
    }

    void theLineLimitIsAtLeastFifty()
    {
        BoxRun run(QJsonObject{{"maxLines", 20}});
        QCOMPARE(run.box->terminalView()->document()->maximumBlockCount(), 50);
        for (int i = 0; i < 80; ++i)
            run.box->appendLog(QStringLiteral("line %1\nsecond part").arg(i), "info");
        run.box->flushLog();
        QCOMPARE(run.box->terminalView()->document()->blockCount(), 50);
        QVERIFY(logLines(run.box).last().startsWith(QStringLiteral("line 79\u2028second part")));
        // A limit beyond the editor's range, from a hand-edited file, keeps the editor's maximum.
        QJsonObject properties = run.box->properties();
        // Still fits a 32-bit int, so the check is about the upper cap and not about number
        // conversion.
        properties.insert("maxLines", 2000000000);
        run.box->setProperties(properties);
        QCOMPARE(run.box->terminalView()->document()->maximumBlockCount(), 50000);
    }

    void linesOfOneTurnAreWrittenTogetherInOrder()
    {
        BoxRun run;
        QTextDocument *document = run.box->terminalView()->document();
        for (const char *text : {"a", "b", "c"})
            run.box->appendLog(QString::fromLatin1(text), "ok");
        // Nothing is written yet. This must stand before logLines, whose flush would hide the
        // delay.
        QVERIFY(document->isEmpty());
        // Three entries give exactly three blocks, so no empty block is left before or after them.
        QTRY_COMPARE(document->blockCount(), 3);
        QCOMPARE(logLines(run.box), (QStringList{"a|#81c784", "b|#81c784", "c|#81c784"}));
        // Clearing also drops what waits.
        run.box->appendLog("d", "ok");
        run.box->clearButtonWidget()->click();
        // Gives the event loop the turn in which a "d" that was still waiting would be written.
        QTest::qWait(10);
        QVERIFY(logLines(run.box).isEmpty());
    }

    void eventsFollowTheirRuleAndLevel_data()
    {
        QTest::addColumn<QString>("event");
        QTest::addColumn<QString>("routeLink");
        QTest::addColumn<QString>("routeEndpoint");
        QTest::addColumn<QString>("sourceEndpoint");
        QTest::addColumn<QString>("line");

        // An empty line column means that nothing may be logged. This route names an endpoint but
        // the source has none: link events pass on the link alone, while the decoded row with the
        // same mismatch further down is refused.
        QTest::newRow("error without endpoint, any-endpoint route") << "error" << "tcp1" << "10.0.0.9:1" << ""
                                                                    << "[tcp1] 错误: 断开|#ef5350";
        QTest::newRow("error for every connection") << "error" << "" << "" << "" << "[tcp1] 错误: 断开|#ef5350";
        QTest::newRow("error of another link") << "error" << "tcp2" << "" << "" << "";
        QTest::newRow("connected") << "connected" << "" << "" << "" << "[tcp1] 已连接: 断开|#81c784";
        QTest::newRow("disconnected") << "disconnected" << "" << "" << "" << "[tcp1] 已断开: 断开|#ffd54f";
        QTest::newRow("warning") << "warning" << "" << "" << "" << "[tcp1] 警告: 断开|#ffd54f";
        QTest::newRow("info") << "info" << "" << "" << "" << "[tcp1] 断开|#a8d8ea";
        QTest::newRow("slave sent") << "slave:sent" << "" << "" << "" << "[tcp1] 断开|#f9e2af";
        // An unknown or empty slave level falls back to the colour of info.
        QTest::newRow("slave unknown level") << "slave:loud" << "" << "" << "" << "[tcp1] 断开|#a8d8ea";
        QTest::newRow("slave empty level") << "slave:" << "" << "" << "" << "[tcp1] 断开|#a8d8ea";
        QTest::newRow("decoded from the routed peer") << "decoded" << "tcp1" << "10.0.0.2:502" << "10.0.0.2:502"
                                                      << "[tcp1/10.0.0.2:502] temp=25.0|#a8d8ea";
        QTest::newRow("decoded from another peer") << "decoded" << "tcp1" << "10.0.0.3:502" << "10.0.0.2:502" << "";
        QTest::newRow("decoded without endpoint, endpoint route") << "decoded" << "tcp1" << "10.0.0.2:502" << "" << "";
        QTest::newRow("markup shows as typed") << "info:<b>x</b> & y" << "" << "" << "" << "[tcp1] <b>x</b> & y|#a8d8ea";
    }
    void eventsFollowTheirRuleAndLevel()
    {
        QFETCH(QString, event);
        QFETCH(QString, routeLink);
        QFETCH(QString, routeEndpoint);
        QFETCH(QString, sourceEndpoint);
        QFETCH(QString, line);

        BoxRun run(QJsonObject{{"sourceCardId", routeLink}, {"sourceEndpoint", routeEndpoint}});
        // Drops whatever the start of the run may have written, so the final compare sees this
        // event alone.
        run.box->terminalView()->clear();
        CommHub *hub = run.run.hub();
        const DataSource source = logSourceOf("tcp1", sourceEndpoint);
        const QString text = QStringLiteral("断开");
        if (event == u"error")
            Q_EMIT hub->linkError(text, source);
        else if (event == u"connected")
            Q_EMIT hub->linkConnected(text, source);
        else if (event == u"disconnected")
            Q_EMIT hub->linkDisconnected(text, source);
        else if (event == u"warning")
            Q_EMIT hub->linkWarning(text, source);
        else if (event == u"info")
            Q_EMIT hub->linkInfo(text, source);
        else if (event.startsWith(u"info:"))
            Q_EMIT hub->linkInfo(event.mid(5), source);
        else if (event.startsWith(u"slave:"))
            Q_EMIT hub->slaveLog(text, event.mid(6), source);
        else if (event == u"decoded") {
            Message message;
            message.insert("temp", 25.0);
            // Decoded records are logged only while the context is active. Without this check the
            // rows that expect no line could pass for the wrong reason.
            QVERIFY(run.run.context()->isActive());
            Q_EMIT hub->messageReceived(message, source);
        }
        // The whole list is compared, so an event logged twice fails as well.
        QCOMPARE(logLines(run.box), line.isEmpty() ? QStringList() : QStringList{line});
    }

    void decodedRecordsShowOnlyWhileActive()
    {
        BoxRun run;
        Message message;
        message.insert("ok", true);
        run.run.context()->setActive(false);
        Q_EMIT run.run.hub()->messageReceived(message, logSourceOf("tcp1"));
        // logLines flushes, so a record that was merely waiting would show up here.
        QVERIFY(logLines(run.box).isEmpty());
        run.run.context()->setActive(true);
        Q_EMIT run.run.hub()->messageReceived(message, logSourceOf("tcp1"));
        // One line after two equal messages: the one sent while inactive is dropped, not kept for
        // later.
        QCOMPARE(logLines(run.box), QStringList{"[tcp1] ok=True|#a8d8ea"});
    }

    void pausedEventsNeverAppearAndClearingWorksWhilePaused()
    {
        BoxRun run;
        LogBoxWidget *box = run.box;
        // isVisibleTo asks about the tool bar relative to the box, so it does not depend on a
        // window being on screen.
        QVERIFY(box->toolBarWidget()->isVisibleTo(box));
        Q_EMIT run.run.hub()->linkInfo("a", logSourceOf("tcp1"));
        box->pauseButtonWidget()->click();
        QVERIFY(box->isPaused());
        QCOMPARE(box->pauseButtonWidget()->toolTip(), QStringLiteral("恢复日志"));
        Q_EMIT run.run.hub()->linkInfo("b", logSourceOf("tcp1"));
        // "a" arrived before the pause and is kept even if it was still waiting to be written; "b"
        // arrived during it and is discarded.
        QCOMPARE(logLines(box), QStringList{"[tcp1] a|#a8d8ea"});
        box->clearButtonWidget()->click();
        QVERIFY(logLines(box).isEmpty());
        box->pauseButtonWidget()->click();
        QCOMPARE(box->pauseButtonWidget()->toolTip(), QStringLiteral("暂停日志"));
        Q_EMIT run.run.hub()->linkInfo("c", logSourceOf("tcp1"));
        // Resuming brings back neither "b", which was never stored, nor "a", which was cleared.
        QCOMPARE(logLines(box), QStringList{"[tcp1] c|#a8d8ea"});

        // Detached the tool bar hides and the lines stay; a new attach resumes.
        box->pauseButtonWidget()->click();
        // Detached while paused on purpose, so that the next attach has a pause to undo.
        box->detach();
        QVERIFY(box->toolBarWidget()->isHidden());
        QCOMPARE(logLines(box).size(), 1);
        box->attach(run.run.context());
        // The paused state and the button's check mark are tested separately because both must be
        // reset.
        QVERIFY(!box->isPaused());
        QVERIFY(!box->pauseButtonWidget()->isChecked());
    }
};

TMSL_TEST_MAIN(TstLogBox)
#include "tst_log_box.moc"
