/*
 * Runs AiService against a local HTTP server with scripted answers and checks both the requests
 * that arrive and the signals that come back. A test routes its answer, creates the service and a
 * ChatRun, and then starts a request; the spies must exist first because some failures are emitted
 * during the call itself. A chat reports pieces and then one end, finished or failed, while
 * connection tests and model lists have a signal of their own. Where silence is expected, the test
 * waits longer than the scripted delay before it counts signals.
 */
#include "designer/ai/ai_service.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkProxy>
#include <QSignalSpy>
#include <QTest>

#include "tests/support/fake_http_server.h"
#include "tests/support/test_main.h"
#include "tests/support/test_support.h"

using namespace tmsl;
using tmsl::test::FakeHttpServer;
using tmsl::test::HttpAnswer;
using tmsl::test::HttpStep;

namespace {

// The server's base address has no path, so the /v1 in these paths is added by the service.
const QByteArray kChatPath = "/v1/chat/completions";
const QByteArray kModelsPath = "/v1/models";

// The golden transcript: CRLF line ends, a comment, an event line, a usage-only chunk, text after
// [DONE] and a last line without a line feed.
const QByteArray kTranscript = "data: {\"choices\":[{\"delta\":{\"role\":\"assistant\"}}]}\n\n"
                               "data: {\"choices\":[{\"delta\":{\"content\":\"Hel\"}}]}\r\n\r\n"
                               ": keep-alive\n\n"
                               "event: message\n"
                               "data:{\"choices\":[{\"delta\":{\"content\":\"lo\"}}]}\n\n"
                               "data: {\"choices\":[{\"delta\":{\"content\":\"你好\"}}]}\n\n"
                               "data: {\"choices\":[],\"usage\":{\"total_tokens\":3}}\n\n"
                               "data: [DONE]\n\n"
                               "data: {\"choices\":[{\"message\":{\"content\":\"!\"}}]}";

// The nine entries of the transcript give four pieces. The role-only delta, the comment, the event
// line and the usage chunk add nothing, "data:" counts without a space after it, and the text
// after [DONE] is still delivered although it sits in message instead of delta.
const QStringList kTranscriptChunks{QStringLiteral("Hel"), QStringLiteral("lo"), QStringLiteral("你好"), QStringLiteral("!")};

// The model name m comes back in the success text of a connection test, and the default key in the
// expected Authorization header, so changing either breaks those literals.
AiConfig configFor(const FakeHttpServer &server, const QString &provider = QStringLiteral("deepseek"),
                   const QString &key = QStringLiteral("sk-test-1234"))
{
    AiConfig config;
    config.provider = provider;
    config.baseUrl = server.baseUrl();
    config.apiKey = key;
    config.model = QStringLiteral("m");
    return config;
}

// The empty third member means no attachments, in which case the content is sent as a plain string
// and not as a list of parts.
QList<AiChatMessage> oneQuestion()
{
    return {{QStringLiteral("user"), QStringLiteral("hi"), {}}};
}

// A body that is not a JSON object gives an empty object here, so the caller's comparison fails
// instead of the parser.
QJsonObject bodyOf(const test::HttpRequest &request)
{
    return QJsonDocument::fromJson(request.body).object();
}

// The spies of one chat and what they saw.
struct ChatRun {
    // A spy records from its construction on, so a ChatRun has to be created before the request is
    // started.
    explicit ChatRun(AiService &service)
        : chunks(&service, &AiService::chunkReceived), finished(&service, &AiService::finished),
          failed(&service, &AiService::failed), tests(&service, &AiService::testFinished),
          models(&service, &AiService::modelsFetched)
    {
    }
    QStringList chunkTexts() const
    {
        QStringList texts;
        for (const QList<QVariant> &arguments : chunks)
            texts.append(arguments.at(0).toString());
        return texts;
    }
    // True for either outcome, so a test that waits on it does not run into the timeout when the
    // chat fails; it must then check which of the two came.
    bool ended() const { return finished.size() + failed.size() > 0; }
    // Sums all five signals, which lets a test prove that nothing at all was emitted after a
    // certain moment.
    int signalCount() const { return chunks.size() + finished.size() + failed.size() + tests.size() + models.size(); }

    // The spies keep their own copies of the arguments and stay readable after the service is
    // deleted.
    QSignalSpy chunks;
    QSignalSpy finished;
    QSignalSpy failed;
    QSignalSpy tests;
    QSignalSpy models;
};

} // namespace

class TstAiService : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Keeps a proxy configured on the machine from taking the requests meant for the local server.
    void initTestCase() { QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy); }

    // Covers three cases of the key: surrounding blanks are cut off, so " sk-abc \t" becomes
    // "Bearer sk-abc"; a provider that needs no key sends no header when it is empty; and a key
    // given to such a provider is still sent.
    void chatRequestCarriesTheHeadersOfTheTable_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("authorization");
        QTest::newRow("deepseek, key trimmed") << "deepseek" << " sk-abc \t" << QByteArray("Bearer sk-abc");
        QTest::newRow("ollama without key") << "ollama" << "" << QByteArray();
        QTest::newRow("lmstudio with a key") << "lmstudio" << "local" << QByteArray("Bearer local");
    }
    void chatRequestCarriesTheHeadersOfTheTable()
    {
        QFETCH(QString, provider);
        QFETCH(QString, key);
        QFETCH(QByteArray, authorization);
        FakeHttpServer server;
        // A stream that holds nothing but [DONE] is a complete answer without pieces and ends in
        // finished.
        server.route(kChatPath, HttpAnswer::stream({{"data: [DONE]\n\n", 0}}));
        AiService service;
        ChatRun run(service);
        AiConfig config = configFor(server, provider, key);
        config.model = QStringLiteral("  my-model ");
        service.sendChat(config, oneQuestion());
        // The service has to be busy as soon as sendChat returns, before the event loop has run.
        QVERIFY(service.isBusy());
        QTRY_VERIFY(run.ended());
        QVERIFY(!service.isBusy());
        QCOMPARE(run.failed.size(), 0);
        QCOMPARE(server.requests().size(), 1);
        const test::HttpRequest &request = server.requests().first();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.path, kChatPath);
        QCOMPARE(request.headers.value("content-type"), QByteArray("application/json"));
        QCOMPARE(request.headers.value("accept"), QByteArray("text/event-stream, application/json"));
        QCOMPARE(request.headers.value("user-agent"), QByteArray("Tamsel-Studio/0.10.6"));
        // Presence is checked apart from the value, since a missing header and an empty one both
        // read as an empty byte array.
        QCOMPARE(request.headers.contains("authorization"), !authorization.isEmpty());
        QCOMPARE(request.headers.value("authorization"), authorization);
        // Indented JSON would contain line feeds, so this holds the body to the compact form.
        QVERIFY2(!request.body.contains('\n'), request.body.constData());
        const QJsonObject body = bodyOf(request);
        QCOMPARE(body.value("model").toString(), QStringLiteral("my-model"));
        QCOMPARE(body.value("stream"), QJsonValue(true));
        const QJsonArray messages = body.value("messages").toArray();
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.at(0).toObject(), (QJsonObject{{"role", "user"}, {"content", "hi"}}));
    }

    // A model name made only of blanks counts as not set. The preset of the provider is then used
    // both in the request and in the success text, so the user sees which model answered.
    void blankModelSendsThePresetModel()
    {
        FakeHttpServer server;
        server.route(kChatPath, HttpAnswer::json(200, R"({"choices":[{"message":{"content":"OK"}}]})"));
        AiService service;
        ChatRun run(service);
        AiConfig config = configFor(server);
        config.model = QStringLiteral("  ");
        service.testConnection(config);
        QTRY_COMPARE(run.tests.size(), 1);
        QCOMPARE(bodyOf(server.requests().first()).value("model").toString(), AiConfig::presetModel("deepseek"));
        QCOMPARE(run.tests.first().at(1).toString(), QStringLiteral("连接成功（模型：%1）").arg(AiConfig::presetModel("deepseek")));
    }

    // The flag says whether the provider is sent the PDF itself as a file part. The extracted text
    // of the PDF goes out in either case.
    void attachmentsBecomeTextFileAndImageParts_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<bool>("withFile");
        QTest::newRow("openai reads PDF files") << "openai" << true;
        QTest::newRow("gemini reads PDF files") << "gemini" << true;
        QTest::newRow("custom reads PDF files") << "custom" << true;
        QTest::newRow("deepseek gets the text only") << "deepseek" << false;
    }
    void attachmentsBecomeTextFileAndImageParts()
    {
        QFETCH(QString, provider);
        QFETCH(bool, withFile);
        FakeHttpServer server;
        server.route(kChatPath, HttpAnswer::stream({{"data: [DONE]\n", 0}}));
        // Six bytes encode to eight base64 characters without padding, here iVBORw0K, which the
        // expected data URL below repeats.
        AiAttachment image{AiAttachment::Kind::Image, "p.png", "image/png", QByteArray("\x89PNG\r\n", 6), {}};
        AiAttachment text{AiAttachment::Kind::Text, "a.txt", "text/plain", {}, "line"};
        AiAttachment pdf{AiAttachment::Kind::Pdf, "d.pdf", "application/pdf", "%PDF-1", "pdf words"};
        // An attachment without text must leave no trace, not even its heading line.
        AiAttachment emptyText{AiAttachment::Kind::Text, "e.txt", "text/plain", {}, {}};
        // Images are listed first on purpose: the parts still come text, files, pictures.
        const QList<AiChatMessage> messages{{"system", "rules", {}}, {"user", "look", {image, text, emptyText, pdf}}};
        AiService service;
        ChatRun run(service);
        service.sendChat(configFor(server, provider), messages);
        QTRY_VERIFY(run.ended());
        const QJsonArray sent = bodyOf(server.requests().first()).value("messages").toArray();
        // A message without attachments keeps its plain string even when another message of the
        // same chat is sent as parts.
        QCOMPARE(sent.at(0).toObject().value("content"), QJsonValue("rules"));
        // The question and the attachment texts are joined into one part with a blank line between
        // them, in the order of the attachments.
        QJsonArray expected{QJsonObject{{"type", "text"},
                                        {"text", "look\n\n[附件 a.txt 内容]:\nline\n\n[PDF 附件 d.pdf 提取文本]:\npdf words"}}};
        if (withFile) {
            expected.append(QJsonObject{{"type", "file"},
                                        {"file", QJsonObject{{"filename", "d.pdf"}, {"file_data", "data:application/pdf;base64,JVBERi0x"}}}});
        }
        // The picture comes last and is sent to each of the four providers, unlike the PDF file.
        expected.append(QJsonObject{{"type", "image_url"}, {"image_url", QJsonObject{{"url", "data:image/png;base64,iVBORw0K"}}}});
        QCOMPARE(sent.at(1).toObject().value("content").toArray(), expected);
    }

    // With an empty question and an image without bytes there is nothing to send, yet the content
    // must remain a list with no entries and not turn into an empty string.
    void attachmentsThatAddNothingLeaveAnEmptyPartList()
    {
        FakeHttpServer server;
        server.route(kChatPath, HttpAnswer::stream({{"data: [DONE]\n", 0}}));
        AiService service;
        ChatRun run(service);
        AiAttachment blank{AiAttachment::Kind::Image, "x.png", "image/png", {}, {}};
        service.sendChat(configFor(server), {{"user", "", {blank}}});
        QTRY_VERIFY(run.ended());
        const QJsonObject message = bodyOf(server.requests().first()).value("messages").toArray().at(0).toObject();
        QVERIFY(message.value("content").isArray());
        QCOMPARE(message.value("content").toArray().size(), 0);
    }

    // The whole transcript arrives in a single write, so the service has to split it into lines
    // itself and keep the pieces in order. The text passed with finished is the pieces joined
    // together.
    void goldenTranscriptGivesItsPiecesInOrder()
    {
        FakeHttpServer server;
        server.route(kChatPath, HttpAnswer::stream({{kTranscript, 0}}));
        AiService service;
        ChatRun run(service);
        service.sendChat(configFor(server), oneQuestion());
        QTRY_COMPARE(run.finished.size(), 1);
        QCOMPARE(run.chunkTexts(), kTranscriptChunks);
        QCOMPARE(run.finished.first().at(0).toString(), QStringLiteral("Hello你好!"));
        QCOMPARE(run.failed.size(), 0);
        // Gives a second finished the time to show up, for instance one for [DONE] and another for
        // the end of the reply.
        QTest::qWait(50);
        QCOMPARE(run.finished.size(), 1);
    }

    void splitWritesGiveTheSamePieces_data()
    {
        QTest::addColumn<qsizetype>("at");
        // The lambda returns where the text begins, and the number added moves the cut into it.
        // Three bytes into "data: " the first write ends with "dat"; one byte into 你 it ends after
        // the first of three UTF-8 bytes.
        const auto after = [](const char *text) { return qsizetype(kTranscript.indexOf(text)); };
        QTest::newRow("inside data:") << after("data: {\"choices\":[{\"delta\":{\"content\":\"Hel") + 3;
        QTest::newRow("inside the JSON") << after("\"Hel\"") + 2;
        QTest::newRow("between CR and LF") << after("\r\n") + 1;
        QTest::newRow("inside the bytes of 你") << after("你") + 1;
        QTest::newRow("before the last line") << after("data: {\"choices\":[{\"message\"");
    }
    // Cuts the transcript in two at the given byte and expects the same pieces as from one write.
    // A parser that decoded each write by itself would break the character or lose the line at the
    // cut.
    void splitWritesGiveTheSamePieces()
    {
        QFETCH(qsizetype, at);
        FakeHttpServer server;
        server.route(kChatPath, HttpAnswer::stream({{kTranscript.first(at), 0}, {kTranscript.sliced(at), 50}},
                                                   HttpAnswer::Framing::Chunked));
        AiService service;
        ChatRun run(service);
        QStringList beforeSecondWrite;
        // Copies the pieces seen by the time the server reports its second write, which has index
        // 1.
        connect(&server, &FakeHttpServer::stepWritten, this, [&](int index) {
            if (index == 1)
                beforeSecondWrite = run.chunkTexts();
        });
        service.sendChat(configFor(server), oneQuestion());
        QTRY_COMPARE(run.finished.size(), 1);
        QCOMPARE(run.chunkTexts(), kTranscriptChunks);
        QCOMPARE(run.finished.first().at(0).toString(), QStringLiteral("Hello你好!"));
        // Only whole lines of the first write may have been handed out before the second arrived.
        QCOMPARE(beforeSecondWrite, kTranscriptChunks.first(beforeSecondWrite.size()));
        // Counts the content fields in the first write and takes one off when its last line is
        // unfinished. The cut inside 你 has seen three fields and allows two pieces; the cut inside
        // "data:" has seen none, and qMax lifts the -1 to 0.
        const qsizetype wholeLines = kTranscript.first(at).count("content\":\"")
                                     - (kTranscript.first(at).endsWith('\n') ? 0 : 1);
        QVERIFY(beforeSecondWrite.size() <= qMax<qsizetype>(wholeLines, 0));
    }

    // Each row gives the same result signals for a different shape of answer: server-sent lines,
    // one JSON document, or a body that holds no text.
    void framingsOfTheAnswer_data()
    {
        QTest::addColumn<HttpAnswer>("answer");
        QTest::addColumn<QStringList>("chunks");
        QTest::addColumn<QString>("text");
        const QList<HttpStep> lines{{"data: {\"choices\":[{\"delta\":{\"content\":\"a\"}}]}\n\n", 0},
                                    {"data: {\"choices\":[{\"delta\":{\"content\":\"b\"}}]}\n\ndata: [DONE]\n\n", 20}};
        QTest::newRow("chunked") << HttpAnswer::stream(lines, HttpAnswer::Framing::Chunked) << QStringList{"a", "b"} << "ab";
        QTest::newRow("close-delimited") << HttpAnswer::stream(lines, HttpAnswer::Framing::CloseDelimited)
                                         << QStringList{"a", "b"} << "ab";
        // A service may ignore the wish for a stream and answer with one JSON document; its text
        // is then handed out as a single piece.
        QTest::newRow("one JSON completion")
            << HttpAnswer::json(200, R"({"choices":[{"message":{"role":"assistant","content":"whole answer"}}]})")
            << QStringList{"whole answer"} << "whole answer";
        QTest::newRow("older completion text") << HttpAnswer::json(200, R"({"choices":[{"text":"old"}]})")
                                               << QStringList{"old"} << "old";
        // A successful answer with no text is no failure: the chat finishes with an empty string
        // and without pieces.
        QTest::newRow("empty body") << HttpAnswer::json(200, "") << QStringList{} << "";
        QTest::newRow("usage only") << HttpAnswer::stream({{"data: {\"choices\":[]}\n\n", 0}}) << QStringList{} << "";
        // Cut-off JSON, an array and a bare string are each skipped, and the valid line after them
        // still counts.
        QTest::newRow("malformed lines are ignored")
            << HttpAnswer::stream({{"data: {\"choices\":\n\ndata: [1,2]\n\ndata: \"x\"\n\ndata: {\"choices\":[{\"delta\":{\"content\":\"ok\"}}]}\n", 0}})
            << QStringList{"ok"} << "ok";
    }
    void framingsOfTheAnswer()
    {
        QFETCH(HttpAnswer, answer);
        QFETCH(QStringList, chunks);
        QFETCH(QString, text);
        FakeHttpServer server;
        server.route(kChatPath, answer);
        AiService service;
        ChatRun run(service);
        service.sendChat(configFor(server), oneQuestion());
        QTRY_COMPARE(run.finished.size(), 1);
        QCOMPARE(run.failed.size(), 0);
        QCOMPARE(run.chunkTexts(), chunks);
        QCOMPARE(run.finished.first().at(0).toString(), text);
    }

    // The text depends on the status and on whether the body offers a detail. The detail may be
    // error.message, error as a plain string, or a message at the top level; without one, the
    // status has a general sentence.
    void failedRepliesReadAsTheirTableText_data()
    {
        QTest::addColumn<HttpAnswer>("answer");
        QTest::addColumn<QString>("text");
        HttpAnswer html = HttpAnswer::json(502, "<html><body>Bad gateway</body></html>");
        // Replaces the JSON content type, so the row covers an error page in HTML, whose markup
        // must not reach the user.
        html.headers = {{"Content-Type", "text/html"}};
        QTest::newRow("401 with error.message") << HttpAnswer::json(401, R"({"error":{"message":"bad key"}})")
                                                << "认证失败 (HTTP 401): bad key";
        QTest::newRow("403 empty") << HttpAnswer::json(403, "") << "API 密钥无效或无权限 (HTTP 403)";
        QTest::newRow("404 error string") << HttpAnswer::json(404, R"({"error":"no model"})")
                                          << "接口或模型不存在 (HTTP 404): no model";
        QTest::newRow("404 no detail") << HttpAnswer::json(404, "{}") << "接口地址或模型不存在 (HTTP 404)";
        QTest::newRow("429 with detail") << HttpAnswer::json(429, R"({"message":"slow down"})")
                                         << "请求受限 (HTTP 429): slow down";
        QTest::newRow("429 empty object") << HttpAnswer::json(429, "{}") << "请求过于频繁或额度不足 (HTTP 429)";
        QTest::newRow("500 message") << HttpAnswer::json(500, R"({"message":"boom"})") << "HTTP 500: boom";
        QTest::newRow("502 html") << html << "服务器返回 HTTP 502";
        // An error object hides the message beside it: the result is the general sentence for HTTP
        // 500 and not "HTTP 500: m".
        QTest::newRow("error object without message") << HttpAnswer::json(500, R"({"error":{"code":1},"message":"m"})")
                                                      << "服务器返回 HTTP 500";
    }
    // Sends the same answer to both paths and runs chat, connection test and model list one after
    // the other on one service. All three must word the failure alike, each through its own
    // signal.
    void failedRepliesReadAsTheirTableText()
    {
        QFETCH(HttpAnswer, answer);
        QFETCH(QString, text);
        FakeHttpServer server;
        server.route(kChatPath, answer);
        server.route(kModelsPath, answer);
        AiService service;
        ChatRun run(service);
        service.sendChat(configFor(server), oneQuestion());
        QTRY_COMPARE(run.failed.size(), 1);
        QCOMPARE(run.failed.first().at(0).toString(), text);
        QCOMPARE(run.finished.size(), 0);
        service.testConnection(configFor(server));
        QTRY_COMPARE(run.tests.size(), 1);
        QCOMPARE(run.tests.first(), (QList<QVariant>{false, text}));
        service.fetchModels(configFor(server));
        QTRY_COMPARE(run.models.size(), 1);
        QCOMPARE(run.models.first(), (QList<QVariant>{false, QStringList(), text}));
        // The two later failures must not be reported as a failed chat as well, so the count stays
        // at one.
        QTest::qWait(30);
        QCOMPARE(run.failed.size(), 1);
    }

    void stalledAnswerTimesOut()
    {
        FakeHttpServer server;
        HttpAnswer stall = HttpAnswer::stream({{"data: {\"choices\":[{\"delta\":{\"content\":\"x\"}}]}\n", 0}});
        stall.stallAfterHeaders = true;
        server.route(kChatPath, stall);
        AiService service;
        // Shortens the timeouts so that the test ends quickly; the wait below is raised to ten
        // seconds to leave a slow machine some room.
        service.setTimeouts(300, 300);
        ChatRun run(service);
        service.sendChat(configFor(server), oneQuestion());
        QTRY_COMPARE_WITH_TIMEOUT(run.failed.size(), 1, 10000);
        // A timeout has a text of its own and is not reported with the prefix of network errors.
        QCOMPARE(run.failed.first().at(0).toString(), QStringLiteral("AI 请求超时"));
        QCOMPARE(run.finished.size(), 0);
    }

    // A piece that was handed out cannot be taken back, so the broken connection adds failed after
    // it and no finished.
    void piecesSentBeforeADroppedConnectionStaySent()
    {
        FakeHttpServer server;
        // The padding has no line feed and so gives no further piece. Its delay leaves time to
        // read the first event before the connection drops.
        HttpAnswer answer = HttpAnswer::stream({{"data: {\"choices\":[{\"delta\":{\"content\":\"x\"}}]}\n\n", 0},
                                                {QByteArray(1000, ' '), 30}});
        // Past the head and the first event, inside the padding.
        answer.dropAfterBytes = 400;
        server.route(kChatPath, answer);
        AiService service;
        ChatRun run(service);
        service.sendChat(configFor(server), oneQuestion());
        QTRY_COMPARE(run.failed.size(), 1);
        QCOMPARE(run.chunkTexts(), QStringList{"x"});
        QVERIFY2(run.failed.first().at(0).toString().startsWith(QStringLiteral("网络错误: ")),
                 qPrintable(run.failed.first().at(0).toString()));
        QCOMPARE(run.finished.size(), 0);
    }

    void refusedConnectionIsANetworkError()
    {
        const test::ClosedTcpPort closed;
        const quint16 port = closed.port();
        QVERIFY(port != 0);
        // This provider needs no key, so the request gets past the checks made beforehand and
        // really tries to connect.
        AiConfig config;
        config.provider = QStringLiteral("ollama");
        config.baseUrl = QStringLiteral("http://127.0.0.1:%1").arg(port);
        AiService service;
        ChatRun run(service);
        service.sendChat(config, oneQuestion());
        QTRY_COMPARE(run.failed.size(), 1);
        const QString text = run.failed.first().at(0).toString();
        // The prefix is six characters long, so a longer text proves that a reason follows it.
        QVERIFY2(text.startsWith(QStringLiteral("网络错误: ")) && text.size() > 6, qPrintable(text));
    }

    // The service runs one request at a time. Starting a connection test drops the running chat
    // without finished or failed, so a caller that waits for the end of the chat gets no signal.
    void newRequestSilencesTheStreamingChat()
    {
        FakeHttpServer server;
        server.route(kChatPath, HttpAnswer::stream({{"data: {\"choices\":[{\"delta\":{\"content\":\"a\"}}]}\n\n", 0},
                                                    {"data: {\"choices\":[{\"delta\":{\"content\":\"b\"}}]}\n\n", 400}}));
        AiService service;
        ChatRun run(service);
        service.sendChat(configFor(server), oneQuestion());
        QTRY_COMPARE(run.chunks.size(), 1);
        // The route is changed while the first answer is still being streamed, so the connection
        // test gets the JSON answer.
        server.route(kChatPath, HttpAnswer::json(200, R"({"choices":[{"message":{"content":"OK"}}]})"));
        service.testConnection(configFor(server));
        QTRY_COMPARE(run.tests.size(), 1);
        QCOMPARE(run.tests.first(), (QList<QVariant>{true, QStringLiteral("连接成功（模型：m）")}));
        // Outlasts the 400 of the second step; piece "b" would have arrived by now if the old
        // reply were still being read.
        QTest::qWait(600);
        QCOMPARE(run.chunks.size(), 1);
        QCOMPARE(run.finished.size() + run.failed.size(), 0);
        QCOMPARE(run.tests.size(), 1);
    }

    // An abort is the caller's own decision and is not reported, neither as an end nor as a
    // failure.
    void abortEmitsNothing()
    {
        FakeHttpServer server;
        server.route(kChatPath, HttpAnswer::stream({{"data: {\"choices\":[{\"delta\":{\"content\":\"a\"}}]}\n\n", 0},
                                                    {"data: [DONE]\n\n", 300}}));
        AiService service;
        service.setTimeouts(100, 100);
        ChatRun run(service);
        service.sendChat(configFor(server), oneQuestion());
        QTRY_COMPARE(run.chunks.size(), 1);
        service.abort();
        QVERIFY(!service.isBusy());
        // The wait is longer than both the shortened timeouts and the delay of [DONE], so a timer
        // or a reply left running would show up as a second signal.
        QTest::qWait(500);
        QCOMPARE(run.signalCount(), 1);
    }

    // Calls abort from inside chunkReceived, while the service may still hold parsed lines. It has
    // to notice this after each emit and drop the other three pieces and finished.
    void abortFromAPieceStopsTheRestOfTheBatch()
    {
        FakeHttpServer server;
        server.route(kChatPath, HttpAnswer::stream({{kTranscript, 0}}));
        AiService service;
        ChatRun run(service);
        // Connected after the spies, so the first piece is recorded before the abort runs.
        connect(&service, &AiService::chunkReceived, &service, [&service] { service.abort(); });
        service.sendChat(configFor(server), oneQuestion());
        QTRY_COMPARE(run.chunks.size(), 1);
        QTest::qWait(100);
        QCOMPARE(run.signalCount(), 1);
    }

    void deletingTheServiceMidStreamIsQuiet()
    {
        FakeHttpServer server;
        server.route(kChatPath, HttpAnswer::stream({{"data: {\"choices\":[{\"delta\":{\"content\":\"a\"}}]}\n\n", 0},
                                                    {"data: [DONE]\n\n", 200}}));
        // Created on the heap so that it can be destroyed while the spies and the server are still
        // alive.
        auto *service = new AiService;
        ChatRun run(*service);
        service->sendChat(configFor(server), oneQuestion());
        QTRY_COMPARE(run.chunks.size(), 1);
        delete service;
        // Waits past the delay of the second step, when a reply that outlived the service would
        // have had its last data.
        QTest::qWait(400);
        QCOMPARE(run.signalCount(), 1);
    }

    // The ids come from data first and from models second, are trimmed, and blank or repeated ones
    // are left out. The number in the message counts what remains.
    void modelListIds_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QString>("message");
        // Three entries leave one id: "models/x" and "x" end up as a single "x", and the blank one
        // is skipped.
        QTest::newRow("data ids") << QByteArray(R"({"data":[{"id":"models/x"},{"id":"x"},{"id":" "}]})") << true
                                  << QStringList{"x"} << "已获取 1 个模型";
        // An empty name falls back to the model field, which gives m1, and the second n2 is a
        // duplicate.
        QTest::newRow("models by name or model")
            << QByteArray(R"({"models":[{"name":"","model":"m1"},{"name":"n2"},{"name":"n2"}]})") << true
            << QStringList{"m1", "n2"} << "已获取 2 个模型";
        // The id " b " is trimmed before the comparison, so the later name "b" is a duplicate. The
        // name "models/a" keeps its prefix here.
        QTest::newRow("both lists in order")
            << QByteArray(R"({"data":[{"id":" b "}],"models":[{"name":"models/a"},{"name":"b"}]})") << true
            << QStringList{"b", "models/a"} << "已获取 2 个模型";
        // A successful reply without usable entries counts as a failure and carries a message for
        // the user.
        QTest::newRow("array") << QByteArray("[]") << false << QStringList{} << "服务端未返回可用模型列表";
        QTest::newRow("no entries") << QByteArray(R"({"data":[]})") << false << QStringList{} << "服务端未返回可用模型列表";
    }
    void modelListIds()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, ok);
        QFETCH(QStringList, ids);
        QFETCH(QString, message);
        FakeHttpServer server;
        server.route(kModelsPath, HttpAnswer::json(200, body));
        AiService service;
        ChatRun run(service);
        service.fetchModels(configFor(server));
        QTRY_COMPARE(run.models.size(), 1);
        QCOMPARE(run.models.first(), (QList<QVariant>{ok, ids, message}));
        const test::HttpRequest &request = server.requests().first();
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.path, kModelsPath);
        // A GET request has no body, so it must not announce a content type either.
        QVERIFY(!request.headers.contains("content-type"));
        QCOMPARE(request.headers.value("accept"), QByteArray("application/json"));
        QCOMPARE(request.headers.value("authorization"), QByteArray("Bearer sk-test-1234"));
    }

    // Status 200 is not enough for success; the reply must also be a JSON completion whose text is
    // not blank.
    void connectionTestRequestAndOutcomes_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("message");
        QTest::newRow("reply") << QByteArray(R"({"choices":[{"message":{"content":"OK"}}]})") << true << "连接成功（模型：m）";
        QTest::newRow("blank reply") << QByteArray(R"({"choices":[{"message":{"content":"  "}}]})") << false
                                     << "接口未返回有效的模型回复，请检查接口地址和模型。";
        QTest::newRow("no JSON") << QByteArray("OK") << false << "接口未返回有效的模型回复，请检查接口地址和模型。";
    }
    void connectionTestRequestAndOutcomes()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, ok);
        QFETCH(QString, message);
        FakeHttpServer server;
        server.route(kChatPath, HttpAnswer::json(200, body));
        AiService service;
        ChatRun run(service);
        service.testConnection(configFor(server));
        QTRY_COMPARE(run.tests.size(), 1);
        QCOMPARE(run.tests.first(), (QList<QVariant>{ok, message}));
        const test::HttpRequest &request = server.requests().first();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.headers.value("accept"), QByteArray("application/json"));
        QCOMPARE(request.headers.value("content-type"), QByteArray("application/json"));
        QCOMPARE(request.headers.value("user-agent"), QByteArray("Tamsel-Studio/0.10.6"));
        // The whole body is compared, so an additional field in the request fails the test too.
        // Unlike a chat, the connection test asks for no stream and accepts JSON only.
        const QJsonObject expected{{"model", "m"},
                                   {"messages", QJsonArray{QJsonObject{{"role", "user"}, {"content", "Reply with OK"}}}},
                                   {"stream", false}};
        QCOMPARE(bodyOf(request), expected);
    }

    // A missing key is worded differently for a chat, which points to the settings page, than for
    // the two calls that ask for the key to be filled in. An invalid address reads the same
    // everywhere.
    void requestsThatCannotStartReportAtOnce_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("baseUrl");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("chatText");
        QTest::addColumn<QString>("otherText");
        const QString hint = QStringLiteral("请先在“设置 → AI 助手”中配置 API 密钥");
        const QString enterKey = QStringLiteral("请先填写 API 密钥");
        const QString invalid = QStringLiteral("AI 接口地址无效");
        QTest::newRow("custom without key") << "custom" << "server" << "" << hint << enterKey;
        QTest::newRow("deepseek blank key") << "deepseek" << "server" << " \t" << hint << enterKey;
        // No key is needed here and the last row has one, so both rows get as far as the address
        // check. A blank address is an error and is not replaced by a preset.
        QTest::newRow("blank address") << "ollama" << "  " << "" << invalid << invalid;
        QTest::newRow("address without scheme") << "custom" << "127.0.0.1:1/v1" << "k" << invalid << invalid;
    }
    void requestsThatCannotStartReportAtOnce()
    {
        QFETCH(QString, provider);
        QFETCH(QString, baseUrl);
        QFETCH(QString, key);
        QFETCH(QString, chatText);
        QFETCH(QString, otherText);
        FakeHttpServer server;
        AiConfig config = configFor(server, provider, key);
        // The word "server" in a row stands for the address of the running server, which is not
        // known when the rows are built.
        if (baseUrl != QLatin1String("server"))
            config.baseUrl = baseUrl;
        AiService service;
        ChatRun run(service);
        service.sendChat(config, oneQuestion());
        // Compared without waiting, because the signal has to be emitted before sendChat returns.
        // The calls below rely on the same rule when they read first() at once.
        QCOMPARE(run.failed.size(), 1);
        QCOMPARE(run.failed.first().at(0).toString(), chatText);
        QVERIFY(!service.isBusy());
        service.testConnection(config);
        QCOMPARE(run.tests.first(), (QList<QVariant>{false, otherText}));
        service.fetchModels(config);
        QCOMPARE(run.models.first(), (QList<QVariant>{false, QStringList(), otherText}));
        QTest::qWait(50);
        QCOMPARE(server.requests().size(), 0);
        // One signal for each of the three calls, and the wait before shows that none is repeated
        // later.
        QCOMPARE(run.signalCount(), 3);
    }

    // A redirect is followed only within the same origin. The first chat ends at /moved on the
    // same server, with the key still in its header; the second is sent towards another server and
    // must fail.
    void redirectsStayWithTheOrigin()
    {
        FakeHttpServer server;
        FakeHttpServer elsewhere;
        server.route("/v1/chat/completions", HttpAnswer::redirect(server.baseUrl().toUtf8() + "/moved"));
        server.route("/moved", HttpAnswer::json(200, R"({"choices":[{"message":{"content":"here"}}]})"));
        // If the redirect were followed, this answer would let the chat finish with "there".
        elsewhere.route("/v1/chat/completions", HttpAnswer::json(200, R"({"choices":[{"message":{"content":"there"}}]})"));
        AiService service;
        ChatRun run(service);
        service.sendChat(configFor(server), oneQuestion());
        QTRY_COMPARE(run.finished.size(), 1);
        QCOMPARE(run.finished.first().at(0).toString(), QStringLiteral("here"));
        QCOMPARE(server.requests().last().headers.value("authorization"), QByteArray("Bearer sk-test-1234"));

        // The key would travel to the other host with the redirected request.
        server.route("/v1/chat/completions", HttpAnswer::redirect(elsewhere.baseUrl().toUtf8() + "/v1/chat/completions"));
        service.sendChat(configFor(server), oneQuestion());
        QTRY_COMPARE(run.failed.size(), 1);
        QVERIFY2(run.failed.first().at(0).toString().startsWith(QStringLiteral("网络错误: ")),
                 qPrintable(run.failed.first().at(0).toString()));
        // It is not enough that the chat fails: the other server must not have received a request
        // at all.
        QCOMPARE(elsewhere.requests().size(), 0);
    }

    // Error details are shown to the user, so the key is replaced by *** wherever the service's
    // answer quotes it. The rest of the sentence, down to its full stop, stays as it was.
    void keyNeverReachesAMessage()
    {
        const QString key = QStringLiteral("sk-secret-4711");
        FakeHttpServer server;
        // Some services quote the key they refused.
        server.route(kChatPath, HttpAnswer::json(401, R"({"error":{"message":"Incorrect API key provided: sk-secret-4711."}})"));
        AiService service;
        ChatRun run(service);
        service.sendChat(configFor(server, QStringLiteral("custom"), key), oneQuestion());
        QTRY_COMPARE(run.failed.size(), 1);
        const QString text = run.failed.first().at(0).toString();
        QVERIFY2(!text.contains(key), qPrintable(text));
        QCOMPARE(text, QStringLiteral("认证失败 (HTTP 401): Incorrect API key provided: ***."));
    }
};

TMSL_TEST_GUILESS_MAIN(TstAiService)
#include "tst_ai_service.moc"
