/*
 * Drives the real assistant panel against a local HTTP server that plays the model. For each test,
 * init() builds temporary settings, a server and a panel in that order, and cleanup() takes them
 * down in reverse. A typical test sets the answer with route(), sends through the prompt editor or
 * sendPrompt(), and lets the event loop run until the service is idle. It then compares what the
 * labels show, what history() keeps and what the recorded request bodies carried. Requests are
 * looked up by their position, so the order of sends within a test matters.
 */
#include "designer/ai/ai_assistant_panel.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "kit/theme.h"
#include "tests/designer/ai/ai_settings_scope.h"
#include "tests/support/fake_http_server.h"
#include "tests/support/test_main.h"

using namespace tmsl;
using tmsl::test::FakeHttpServer;
using tmsl::test::HttpAnswer;
using tmsl::test::HttpStep;

namespace {

// The base URL saved in init() ends in "/v1", so the path the server sees has that part in front
// of the endpoint's own.
const QByteArray kChat = "/v1/chat/completions";

// Builds one server-sent event in the shape of a streamed chat completion. For the text "a" it
// gives data: {"choices":[{"delta":{"content":"a"}}]} followed by a blank line.
QByteArray ssePiece(const QString &text)
{
    const QJsonObject delta{{QStringLiteral("content"), text}};
    const QJsonObject choice{{QStringLiteral("delta"), delta}};
    const QJsonObject chunk{{QStringLiteral("choices"), QJsonArray{choice}}};
    // Compact JSON keeps the event on one line, since a line break inside it would end the data
    // field early. The two line feeds close the event.
    return "data: " + QJsonDocument(chunk).toJson(QJsonDocument::Compact) + "\n\n";
}

// One answer streamed in pieces, each written delayMs after the one before.
HttpAnswer streamedAnswer(const QStringList &pieces, int delayMs = 30)
{
    QList<HttpStep> steps;
    for (const QString &piece : pieces)
        steps.append({ssePiece(piece), delayMs});
    // The end marker is a step of its own after the same delay, so n pieces make n + 1 writes.
    steps.append({"data: [DONE]\n\n", delayMs});
    return HttpAnswer::stream(steps, HttpAnswer::Framing::Chunked);
}

// Prose followed by a fenced tmsl-patch block that holds one widget and one point, hence the two
// changes counted on the proposal card. The widget id gaugeMeter1 is also what the conflict test
// puts into the project by hand.
const QString kPatchAnswer = QStringLiteral(
    "好的，已添加电流仪表。\n```tmsl-patch\n{\"title\":\"添加电流仪表\",\"upsertWidgets\":[{\"id\":\"gaugeMeter1\",\"type\":\"GaugeMeter\","
    "\"geometry\":{\"x\":40,\"y\":40,\"w\":180,\"h\":180},\"properties\":{\"title\":\"电流\",\"minimum\":0,\"maximum\":2000}}],"
    "\"points\":[{\"name\":\"总电流\",\"group\":\"电池包\",\"binding\":{\"parseMode\":\"键值匹配\",\"key\":\"current\"}}]}\n```");

// Cuts the text into equal pieces, the last one possibly shorter. Five pieces are certain only
// above 16 UTF-16 units: 12 units give four pieces of 3. An empty text gives no piece. The cut
// ignores surrogate pairs, so the text should hold none, as is the case for kPatchAnswer.
QStringList fivePieces(const QString &text)
{
    QStringList pieces;
    // Division rounded up: 21 units give a step of 5 and pieces of 5, 5, 5, 5 and 1. Rounding down
    // would give 4 and a sixth piece.
    const qsizetype step = (text.size() + 4) / 5;
    for (qsizetype at = 0; at < text.size(); at += step)
        pieces.append(text.mid(at, step));
    return pieces;
}

// The messages array of a request, counted from zero in the order the server got them. The request
// must have arrived already, as at() does not allow an index past the end.
QJsonArray sentMessages(const FakeHttpServer &server, qsizetype request)
{
    return QJsonDocument::fromJson(server.requests().at(request).body).object().value(QStringLiteral("messages")).toArray();
}

// Content may be one string or a list of parts. Parts without a "text" value, such as pictures,
// add an empty string, so only the written text comes back.
QString contentText(const QJsonValue &message)
{
    const QJsonValue content = message.toObject().value(QStringLiteral("content"));
    if (content.isString())
        return content.toString();
    QString text;
    for (const QJsonValue &part : content.toArray())
        text += part.toObject().value(QStringLiteral("text")).toString();
    return text;
}

// Sends the Return key with the given modifiers. The name fits the default only; the key test also
// passes Shift to get a line break.
void pressCtrlEnter(QWidget *editor, Qt::KeyboardModifiers modifiers = Qt::ControlModifier)
{
    QTest::keyClick(editor, Qt::Key_Return, modifiers);
}

} // namespace

// The fixture members are rebuilt for each test function and each data row, so history, request
// positions and picture numbers start afresh every time.
class TstAiAssistantPanel : public QObject {
    Q_OBJECT

private:
    // Has to exist before the configuration is saved or the panel is built, because it points
    // QSettings at a temporary folder and installs the credential store.
    std::unique_ptr<test::AiSettingsScope> m_settings;
    std::unique_ptr<FakeHttpServer> m_server;
    std::unique_ptr<AiAssistantPanel> m_panel;
    // What the panel gets from its project provider. A test changes it to play an edit the user
    // makes while an answer is pending or on show.
    Project m_project;

    // Finds a widget at any depth below the panel by object name and type. It gives null when
    // there is none, which some tests use to show that a card was not made.
    template <typename T>
    T *child(const char *name) const
    {
        return m_panel->findChild<T *>(QString::fromLatin1(name));
    }
    // The last reply label found, taken as the one of the newest answer, or null before the first.
    // Labels of earlier answers stay in the panel, so a plain findChild could return an old one.
    QLabel *replyLabel() const
    {
        const QList<QLabel *> labels = m_panel->findChildren<QLabel *>(QStringLiteral("aiReplyLabel"));
        return labels.isEmpty() ? nullptr : labels.last();
    }
    // QApplication routes drops only during a real drag; the panel's own handling is what counts.
    void deliverDrop(QDropEvent *drop) const { static_cast<QObject *>(m_panel.get())->event(drop); }
    QPlainTextEdit *editor() const { return child<QPlainTextEdit>("aiPromptInput"); }
    // Runs the event loop until the service is idle, for 10 seconds at most. The condition is
    // tested before any waiting, so this works only because a send makes the service busy before
    // it returns.
    bool waitIdle() const
    {
        return QTest::qWaitFor([this] { return !m_panel->aiService()->isBusy(); }, 10000);
    }

private Q_SLOTS:
    // The order counts: the server must be listening before its address goes into the
    // configuration, and the configuration must be saved before the panel is built, since the
    // status label names the model from the start.
    void init()
    {
        m_settings = std::make_unique<test::AiSettingsScope>();
        m_server = std::make_unique<FakeHttpServer>();
        AiConfig config;
        config.provider = QStringLiteral("ollama");
        config.baseUrl = m_server->baseUrl() + QStringLiteral("/v1");
        config.model = QStringLiteral("qwen-test");
        QVERIFY(AiConfig::save(config));
        m_project = Project();
        m_panel = std::make_unique<AiAssistantPanel>();
        // The lambda reads m_project at the moment of the call, so later changes to the member
        // reach the panel without setting the provider again.
        m_panel->setProjectProvider([this] { return m_project; });
        m_panel->resize(380, 640);
        // Without a shown panel isVisible() would be false for every child, and the attachment bar
        // is tested with it.
        m_panel->show();
    }
    // The panel goes first because its service may still be waiting for a held-back answer, as
    // after the key test. The settings scope goes last, so the previous credential store returns
    // only when no panel is left to use the temporary one.
    void cleanup()
    {
        m_panel.reset();
        m_server.reset();
        m_settings.reset();
    }

    void layoutHoldsTheNamedWidgets()
    {
        for (const char *name : {"aiContextLabel", "aiClearChatButton", "aiWelcomeCard", "aiAttachmentBar", "aiPromptInput",
                                 "aiAttachFileButton", "aiModelStatusLabel", "aiStopButton", "aiSendButton"})
            QVERIFY2(child<QWidget>(name), name);
        QCOMPARE(m_panel->objectName(), QStringLiteral("aiAssistantPanel"));
        QCOMPARE(child<QLabel>("aiContextLabel")->text(), QStringLiteral("上下文：全工程（未选中控件）"));
        QCOMPARE(child<QLabel>("aiModelStatusLabel")->text(),
                 QStringLiteral("%1 · qwen-test").arg(AiConfig::providerDisplayName(QStringLiteral("ollama"))));
        // isHidden() looks at the widget's own state, not at that of its parents, so it tells that
        // the panel itself hid the bar.
        QVERIFY(child<QWidget>("aiAttachmentBar")->isHidden());
        QVERIFY(child<QWidget>("aiStopButton")->isHidden());
        QCOMPARE(editor()->height(), 78);
    }

    void sendingStreamsTheAnswerAndApplyingHandsOverTheProject()
    {
        m_server->route(kChat, streamedAnswer(fivePieces(kPatchAnswer), 40));
        QStringList seen;
        // Slots run in the order they were connected, and the panel made its connection earlier.
        // The label read here therefore already holds the new piece, on which the comparison of
        // the last reading with the whole answer depends.
        connect(m_panel->aiService(), &AiService::chunkReceived, this, [this, &seen] {
            if (QLabel *label = replyLabel())
                seen.append(label->text());
        });
        // The blanks around the text are there to show that the question is sent trimmed.
        editor()->setPlainText(QStringLiteral("  加一个电流仪表  "));
        pressCtrlEnter(editor());
        QVERIFY(editor()->toPlainText().isEmpty());
        QVERIFY(child<QWidget>("aiWelcomeCard")->isHidden());
        QVERIFY(!child<QWidget>("aiSendButton")->isEnabled());
        QVERIFY(waitIdle());
        // One signal for each of the five content events; the [DONE] marker gives none.
        QCOMPARE(seen.size(), 5);
        // Each reading must extend the one before, so the label grows in place and is never
        // restarted or shown out of order.
        for (qsizetype i = 1; i < seen.size(); ++i)
            QVERIFY(seen.at(i).startsWith(seen.at(i - 1)) && seen.at(i).size() > seen.at(i - 1).size());
        QCOMPARE(seen.last(), kPatchAnswer);

        // A first request carries the system message and the question, nothing else.
        const QJsonArray messages = sentMessages(*m_server, 0);
        QCOMPARE(messages.size(), 2);
        QCOMPARE(messages.at(0).toObject().value(QStringLiteral("role")).toString(), QStringLiteral("system"));
        QCOMPARE(contentText(messages.at(1)), QStringLiteral("加一个电流仪表"));
        QCOMPARE(m_panel->history().size(), 2);
        // The history keeps the answer word for word, patch block included.
        QCOMPARE(m_panel->history().last().content, kPatchAnswer);

        auto *card = child<QWidget>("aiPatchProposalCard");
        QVERIFY(card);
        // The changes label is missing when the card has something else to show, so the text of
        // the card's last label serves as the failure message.
        auto *changesLabel = card->findChild<QLabel *>(QStringLiteral("aiPatchChangesLabel"));
        QVERIFY2(changesLabel, qPrintable(card->findChildren<QLabel *>().last()->text()));
        const QString changes = changesLabel->text();
        // One bullet for the added widget and one for the added point.
        QCOMPARE(changes.count(QStringLiteral("• ")), 2);
        QVERIFY(m_panel->findChildren<QLabel *>(QStringLiteral("aiReplyLabel")).last()->text().startsWith(QStringLiteral("好的")));

        // The spy has to be in place before the click, as the signal comes while the click is
        // handled. Its first argument is the changed project, its second the ids of the widgets
        // touched.
        QSignalSpy applied(m_panel.get(), &AiAssistantPanel::applyProjectRequested);
        auto *apply = child<QPushButton>("aiApplyPatchButton");
        QVERIFY(apply);
        QTest::mouseClick(apply, Qt::LeftButton);
        QCOMPARE(applied.size(), 1);
        QCOMPARE(applied.at(0).at(1).value<QList<QString>>(), QList<QString>{QStringLiteral("gaugeMeter1")});
        const Project result = applied.at(0).at(0).value<Project>();
        QCOMPARE(result.widgets.size(), 1);
        QCOMPARE(result.widgets.at(0).toObject().value(QStringLiteral("type")).toString(), QStringLiteral("GaugeMeter"));
        // After a successful apply the button is disabled, so the same patch cannot be handed over
        // twice.
        QVERIFY(!apply->isEnabled());
        QCOMPARE(apply->text(), QStringLiteral("已应用（可 Ctrl+Z 撤销）"));
    }

    // The answer was asked for with an empty project. By the time of the click the project holds a
    // widget with the id the patch wants to write, so the panel sends a notice in place of the
    // apply signal and leaves the user's widget alone.
    void anEditMadeAfterTheRequestRefusesTheApply()
    {
        m_server->route(kChat, streamedAnswer({kPatchAnswer}, 0));
        m_panel->sendPrompt(QStringLiteral("go"));
        QVERIFY(waitIdle());
        m_project.widgets.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("gaugeMeter1")},
                                             {QStringLiteral("type"), QStringLiteral("GaugeMeter")},
                                             {QStringLiteral("geometry"), QJsonObject{{QStringLiteral("x"), 0}, {QStringLiteral("y"), 0}, {QStringLiteral("w"), 180}, {QStringLiteral("h"), 180}}},
                                             {QStringLiteral("properties"), QJsonObject{{QStringLiteral("title"), QStringLiteral("手改")}}}});
        QSignalSpy notices(m_panel.get(), &AiAssistantPanel::notify);
        QSignalSpy applied(m_panel.get(), &AiAssistantPanel::applyProjectRequested);
        auto *apply = child<QPushButton>("aiApplyPatchButton");
        QVERIFY(apply);
        QTest::mouseClick(apply, Qt::LeftButton);
        QCOMPARE(applied.size(), 0);
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.at(0).at(0).toString(), QStringLiteral("无法应用 AI 变更"));
        QVERIFY(!notices.at(0).at(1).toString().isEmpty());
        QVERIFY(notices.at(0).at(2).toBool());
        // A refused apply does not use up the proposal: the button stays enabled, unlike after a
        // success.
        QVERIFY(apply->isEnabled());
    }

    // Every request carries the system message, up to eight earlier messages and the new question.
    // The picture goes with the second question, so it shows whether attachments leave the request
    // together with their message.
    void aRequestCarriesTheLastEightMessages()
    {
        m_server->route(kChat, streamedAnswer({QStringLiteral("ok")}, 0));
        QTemporaryDir folder;
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::red);
        const QString picturePath = folder.filePath(QStringLiteral("shot.png"));
        QVERIFY(picture.save(picturePath));
        for (int i = 1; i <= 6; ++i) {
            if (i == 2)
                QVERIFY(m_panel->addAttachmentFile(picturePath));
            m_panel->sendPrompt(QStringLiteral("q%1").arg(i));
            // The wait makes sure the answer is in the history before the next question; each turn
            // then adds exactly two messages, and six turns make 12.
            QVERIFY(waitIdle());
        }
        QCOMPARE(m_panel->history().size(), 12);
        QCOMPARE(m_panel->history().at(2).attachments.size(), 1);
        // The third request: system, q1, its answer, q2, its answer and q3 make 6, still below the
        // limit.
        QVERIFY(sentMessages(*m_server, 2).toVariantList().size() == 6);
        m_panel->sendPrompt(QStringLiteral("q7"));
        QVERIFY(waitIdle());
        const QJsonArray messages = sentMessages(*m_server, 6);
        // Before q7 the history holds 12 messages. The last eight start at q3, and with the system
        // message and q7 that makes 10. The message with the picture, q2, has just dropped out.
        QCOMPARE(messages.size(), 10);
        QCOMPARE(contentText(messages.at(1)), QStringLiteral("q3"));
        QCOMPARE(contentText(messages.at(9)), QStringLiteral("q7"));
        QVERIFY(!QJsonDocument(messages).toJson().contains("image_url"));
        QVERIFY(QJsonDocument(sentMessages(*m_server, 2)).toJson().contains("image_url"));
        QCOMPARE(m_panel->history().size(), 14);
    }

    // The number of pieces to wait for before stopping, and the text the reply label must show
    // afterwards.
    void stoppingKeepsTheQuestion_data()
    {
        QTest::addColumn<int>("piecesBeforeStop");
        QTest::addColumn<QString>("shown");
        QTest::newRow("before the first byte") << 0 << QStringLiteral("已取消生成");
        QTest::newRow("after two pieces") << 2 << QStringLiteral("ab");
    }
    // Stopping ends the request within the click and keeps the question in the history, but not
    // the partial answer. The 60 second delay holds back the remaining output far longer than the
    // test waits, so the answer cannot finish by itself.
    void stoppingKeepsTheQuestion()
    {
        QFETCH(int, piecesBeforeStop);
        QFETCH(QString, shown);
        QList<HttpStep> steps{{ssePiece(QStringLiteral("a")), 0}, {ssePiece(QStringLiteral("b")), 0},
                              {ssePiece(QStringLiteral("c")), 60000}};
        m_server->route(kChat, HttpAnswer::stream(piecesBeforeStop ? steps : QList<HttpStep>{{ssePiece(QStringLiteral("x")), 60000}},
                                                  HttpAnswer::Framing::Chunked));
        QSignalSpy chunks(m_panel->aiService(), &AiService::chunkReceived);
        m_panel->sendPrompt(QStringLiteral("first"));
        // The first request must have reached the server before the stop; otherwise the second
        // would take position 0 and the lookup at 1 would fail.
        QVERIFY(QTest::qWaitFor([this] { return !m_server->requests().isEmpty(); }, 5000));
        if (piecesBeforeStop)
            QVERIFY(QTest::qWaitFor([&] { return chunks.size() == piecesBeforeStop; }, 5000));
        // Taken before the stop, so the check is on the very label that showed the running answer.
        QLabel *label = replyLabel();
        QTest::mouseClick(child<QPushButton>("aiStopButton"), Qt::LeftButton);
        QVERIFY(!m_panel->aiService()->isBusy());
        QVERIFY(child<QWidget>("aiStopButton")->isHidden());
        QCOMPARE(label->text(), shown);
        QCOMPARE(m_panel->history().size(), 1);

        // A new answer for the same path takes the place of the one held back.
        m_server->route(kChat, streamedAnswer({QStringLiteral("ok")}, 0));
        m_panel->sendPrompt(QStringLiteral("second"));
        QVERIFY(waitIdle());
        const QJsonArray messages = sentMessages(*m_server, 1);
        // System message, "first" and "second": the shown "ab" is not sent back as an answer.
        QCOMPARE(messages.size(), 3);
        QCOMPARE(contentText(messages.at(1)), QStringLiteral("first"));
    }

    // Unlike a stop, a server error takes the question out of the history, so the next request
    // does not repeat it. The error text stays in the panel as a reply, which is why two reply
    // labels are counted at the end.
    void aFailedRequestLeavesTheHistory()
    {
        m_server->route(kChat, HttpAnswer::json(500, R"({"error":{"message":"boom"}})"));
        m_panel->sendPrompt(QStringLiteral("doomed"));
        QVERIFY(waitIdle());
        QLabel *label = replyLabel();
        QVERIFY2(label->text().startsWith(QStringLiteral("请求失败：HTTP 500")), qPrintable(label->text()));
        QVERIFY(m_panel->history().isEmpty());
        m_server->route(kChat, streamedAnswer({QStringLiteral("ok")}, 0));
        m_panel->sendPrompt(QStringLiteral("again"));
        QVERIFY(waitIdle());
        const QJsonArray messages = sentMessages(*m_server, 1);
        QCOMPARE(messages.size(), 2);
        QCOMPARE(contentText(messages.at(1)), QStringLiteral("again"));
        QCOMPARE(m_panel->findChildren<QLabel *>(QStringLiteral("aiReplyLabel")).size(), 2);
    }

    void answersAreShownAsPlainText_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("shown");
        QTest::newRow("markup") << QStringLiteral("<b>x</b><img src=\"file:///etc/passwd\">")
                                << QStringLiteral("<b>x</b><img src=\"file:///etc/passwd\">");
        QTest::newRow("empty") << QString() << QStringLiteral("（无文本回复）");
    }
    void answersAreShownAsPlainText()
    {
        QFETCH(QString, answer);
        QFETCH(QString, shown);
        // The empty answer is a stream with only the end marker; streamedAnswer() would still send
        // a piece, with empty content.
        m_server->route(kChat, answer.isEmpty() ? HttpAnswer::stream({{"data: [DONE]\n\n", 0}})
                                                : streamedAnswer({answer}, 0));
        m_panel->sendPrompt(QStringLiteral("q"));
        QVERIFY(waitIdle());
        QLabel *label = replyLabel();
        QCOMPARE(label->text(), shown);
        // text() returns the same string in either format, so only this check shows that the
        // markup is not rendered. A label's default format would detect it as rich text.
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QVERIFY(!child<QWidget>("aiPatchProposalCard"));
    }

    void keysSendOnlyWithControlEnterWhenIdle()
    {
        // Held back for a minute, so the service stays busy for the rest of the test.
        m_server->route(kChat, HttpAnswer::stream({{ssePiece(QStringLiteral("x")), 60000}}, HttpAnswer::Framing::Chunked));
        editor()->setPlainText(QStringLiteral("line"));
        // setPlainText() leaves the cursor at the start, and the line break would go in front of
        // the text.
        editor()->moveCursor(QTextCursor::End);
        pressCtrlEnter(editor(), Qt::ShiftModifier);
        QCOMPARE(editor()->toPlainText(), QStringLiteral("line\n"));
        QVERIFY(!m_panel->aiService()->isBusy());
        pressCtrlEnter(editor());
        QVERIFY(m_panel->aiService()->isBusy());
        QVERIFY(editor()->isReadOnly());
        // Read-only stops typing, not setPlainText(), so there is text that a second send could
        // take. That it stays, and that the history has one entry, shows the key press was
        // ignored.
        editor()->setPlainText(QStringLiteral("more"));
        pressCtrlEnter(editor());
        QCOMPARE(editor()->toPlainText(), QStringLiteral("more"));
        QCOMPARE(m_panel->history().size(), 1);
    }

    // Pasted and dropped pictures share one counter, and clearing the conversation sets it back to
    // 1.
    void picturesAreNumberedWithinAConversation()
    {
        QImage picture(16, 16, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        QApplication::clipboard()->setImage(picture);
        editor()->setFocus();
        QTest::keySequence(editor(), QKeySequence::Paste);
        QTest::keySequence(editor(), QKeySequence::Paste);
        QMimeData dropped;
        dropped.setImageData(picture);
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
        deliverDrop(&drop);
        QVERIFY(drop.isAccepted());
        QCOMPARE(m_panel->attachments().size(), 3);
        // The expected names come from fromClipboardImage() itself, so the test does not depend on
        // the wording or the language.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(m_panel->attachments().at(i).name, AiAttachment::fromClipboardImage(picture, i + 1).name);
        QVERIFY(child<QWidget>("aiAttachmentBar")->isVisible());
        m_panel->clearConversation();
        QVERIFY(m_panel->attachments().isEmpty());
        QVERIFY(child<QWidget>("aiAttachmentBar")->isHidden());
        QTest::keySequence(editor(), QKeySequence::Paste);
        QCOMPARE(m_panel->attachments().at(0).name, AiAttachment::fromClipboardImage(picture, 1).name);
        QVERIFY(editor()->toPlainText().isEmpty());
    }

    void dropsOfFoldersAndWebLinksAddNothing()
    {
        QTemporaryDir folder;
        QSignalSpy notices(m_panel.get(), &AiAssistantPanel::notify);
        QMimeData local;
        local.setUrls({QUrl::fromLocalFile(folder.path())});
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &local, Qt::LeftButton, Qt::NoModifier);
        // Starts as not accepted, so the later check tells what the panel did and not how the
        // event was made.
        drop.setAccepted(false);
        deliverDrop(&drop);
        QVERIFY(!drop.isAccepted());
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.at(0).at(0).toString(), QStringLiteral("无法添加附件"));
        // A folder gets the same message as a missing file, with its full path.
        QCOMPARE(notices.at(0).at(1).toString(), QStringLiteral("文件不存在：%1").arg(folder.path()));

        QMimeData web;
        web.setUrls({QUrl(QStringLiteral("https://example.com/a.png"))});
        QDropEvent webDrop(QPointF(10, 10), Qt::CopyAction, &web, Qt::LeftButton, Qt::NoModifier);
        webDrop.setAccepted(false);
        deliverDrop(&webDrop);
        QVERIFY(!webDrop.isAccepted());
        QVERIFY(m_panel->attachments().isEmpty());
    }

    // Two sends with a key to the same unencrypted host give one warning. It names the host
    // without the port, and no label in the panel may show the key.
    void plainHttpKeyIsWarnedOncePerHost()
    {
        AiConfig config;
        config.provider = QStringLiteral("custom");
        config.baseUrl = QStringLiteral("http://10.0.0.1:1/v1");
        config.apiKey = QStringLiteral("sk-secret-9");
        config.model = QStringLiteral("m");
        QVERIFY(AiConfig::save(config));
        for (int i = 0; i < 2; ++i) {
            // Stopped before the event loop runs, so no connection is ever attempted.
            m_panel->sendPrompt(QStringLiteral("q"));
            child<QPushButton>("aiStopButton")->click();
        }
        const QList<QLabel *> warnings = m_panel->findChildren<QLabel *>(QStringLiteral("aiPlainHttpWarning"));
        QCOMPARE(warnings.size(), 1);
        QCOMPARE(warnings.at(0)->text(), QStringLiteral("API 密钥将通过未加密的 HTTP 发送到 10.0.0.1"));
        for (QLabel *label : m_panel->findChildren<QLabel *>())
            QVERIFY(!label->text().contains(QStringLiteral("sk-secret-9")));
    }

    void chosenFilesBecomeAttachmentsAndGoAlongWithTheDefaultText()
    {
        QTemporaryDir folder;
        const QString notes = folder.filePath(QStringLiteral("notes.txt"));
        QFile file(notes);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("AA 55 01 02");
        file.close();
        const QString missing = folder.filePath(QStringLiteral("gone.txt"));
        QString caption;
        QString filter;
        // The chooser is shared by all panels, so the previous one is kept and put back right
        // after the click. The replacement refers to local variables and must not outlive this
        // test.
        const AiAssistantPanel::FilesChooser previous = AiAssistantPanel::filesChooser();
        AiAssistantPanel::filesChooser() = [&](QWidget *, const QString &c, const QString &f) {
            caption = c;
            filter = f;
            // One file that exists, given twice, and one that does not. The duplicate is kept,
            // making two attachments, and the missing file gives the single notice.
            return QStringList{notes, missing, notes};
        };
        QSignalSpy notices(m_panel.get(), &AiAssistantPanel::notify);
        QTest::mouseClick(child<QWidget>("aiAttachFileButton"), Qt::LeftButton);
        AiAssistantPanel::filesChooser() = previous;
        QCOMPARE(caption, QStringLiteral("选择图片或协议文档"));
        QVERIFY(filter.endsWith(QStringLiteral(";;所有文件 (*)")));
        QCOMPARE(notices.size(), 1);
        QCOMPARE(m_panel->attachments().size(), 2);

        // The close button of the second row takes that attachment away.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Rows replaced while files were added have been deleted by now, so only the close buttons
        // of the two current rows are found.
        QList<QAbstractButton *> closers = child<QWidget>("aiAttachmentBar")->findChildren<QAbstractButton *>();
        QCOMPARE(closers.size(), 2);
        closers.at(1)->click();
        QCOMPARE(m_panel->attachments().size(), 1);

        m_server->route(kChat, streamedAnswer({QStringLiteral("ok")}, 0));
        // Blank text is still sent because an attachment is waiting; a default question takes its
        // place.
        m_panel->sendPrompt(QStringLiteral("   "));
        QVERIFY(waitIdle());
        QVERIFY(m_panel->attachments().isEmpty());
        QVERIFY(child<QWidget>("aiAttachmentBar")->isHidden());
        const QJsonArray messages = sentMessages(*m_server, 0);
        QVERIFY(contentText(messages.at(1)).contains(QStringLiteral("请解析附件中的内容，并协助配置当前 HMI 工程。")));
        QVERIFY(QJsonDocument(messages).toJson().contains("AA 55 01 02"));
        // The attachment has moved from the panel into the message. It is one, as the other copy
        // was removed above.
        QCOMPARE(m_panel->history().at(0).attachments.size(), 1);
    }

    void quickActionsPrepareOrSend()
    {
        auto button = [this](const QString &text) {
            for (QPushButton *candidate : m_panel->findChildren<QPushButton *>())
                if (candidate->text() == text)
                    return candidate;
            // Both returns of the lambda must have the same type for it to be deduced, so a bare
            // nullptr would not do.
            return static_cast<QPushButton *>(nullptr);
        };
        // The first two actions replace whatever the editor holds and wait for the user. The third
        // sends at once and leaves the editor empty.
        editor()->setPlainText(QStringLiteral("old"));
        button(QStringLiteral("生成界面"))->click();
        QVERIFY(editor()->toPlainText().startsWith(QStringLiteral("帮我设计一个监控面板")));
        button(QStringLiteral("配置绑定"))->click();
        QVERIFY(editor()->toPlainText().startsWith(QStringLiteral("帮我将画布上的显示控件")));
        m_server->route(kChat, streamedAnswer({QStringLiteral("ok")}, 0));
        button(QStringLiteral("诊断工程"))->click();
        QVERIFY(editor()->toPlainText().isEmpty());
        QVERIFY(waitIdle());
        QVERIFY(m_panel->history().at(0).content.startsWith(QStringLiteral("请全面检查当前工程")));
    }

    void pastedLocalFilesBecomeAttachments()
    {
        QTemporaryDir folder;
        const QString notes = folder.filePath(QStringLiteral("regs.csv"));
        QFile file(notes);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("40001,voltage");
        file.close();
        // The clipboard takes ownership of the data, so it is not deleted here.
        auto *data = new QMimeData;
        data->setUrls({QUrl::fromLocalFile(notes), QUrl(QStringLiteral("https://example.com/x.png"))});
        QApplication::clipboard()->setMimeData(data);
        QTest::keySequence(editor(), QKeySequence::Paste);
        // Only the local file is taken; the web link in the same paste is passed over.
        QCOMPARE(m_panel->attachments().size(), 1);
        QCOMPARE(m_panel->attachments().at(0).name, QStringLiteral("regs.csv"));
        QVERIFY(m_panel->findChildren<QLabel *>(QStringLiteral("aiPlainHttpWarning")).isEmpty());
    }

    // Saves a picture of the panel with an answer, a proposal card and an attachment in each theme
    // to the working directory. Only the saving is checked, not how the pictures look.
    void grabsInBothThemes()
    {
        m_server->route(kChat, streamedAnswer({kPatchAnswer}, 0));
        m_panel->sendPrompt(QStringLiteral("加一个电流仪表"));
        QVERIFY(waitIdle());
        QImage picture(16, 16, QImage::Format_RGB32);
        picture.fill(Qt::green);
        QApplication::clipboard()->setImage(picture);
        QTest::keySequence(editor(), QKeySequence::Paste);
        for (const auto theme : {LumoraQt::Theme::Light, LumoraQt::Theme::Dark}) {
            LumoraQt::ThemeManager::instance()->setTheme(theme);
            QTest::qWait(50);
            const QString name = theme == LumoraQt::Theme::Dark ? QStringLiteral("dark") : QStringLiteral("light");
            QVERIFY(m_panel->grab().save(QDir::current().filePath(QStringLiteral("ai_panel-%1.png").arg(name))));
        }
        // The theme manager is one object for the whole process, so the light theme is set again
        // for the tests that follow.
        LumoraQt::ThemeManager::instance()->setTheme(LumoraQt::Theme::Light);
    }
};

TMSL_TEST_MAIN(TstAiAssistantPanel)
#include "tst_ai_assistant_panel.moc"
