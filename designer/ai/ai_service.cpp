/*
 * Talks to a chat-completions service over HTTP: it streams chat answers, tests a connection and
 * lists models. One request runs at a time, since each public call first aborts the previous one,
 * then startRequest checks the settings, sends and stores the reply. Chat bytes run from
 * readChatBytes through processStreamBuffer to chunkReceived, and finishChat drains the rest and
 * ends with failed or finished. Slots may abort, start another request or delete the service from
 * inside a signal, so code that continues after an emit compares m_generation, which abort()
 * raises, and a QPointer to itself.
 */
#include "designer/ai/ai_service.h"

#include "core/text/program_version.h"
#include "core/text/translation.h"
#include "designer/ai/ai_stream.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace tmsl {

namespace {

// The match is exact and case-sensitive. For any other provider a PDF contributes just its
// extracted text.
bool sendsPdfFiles(const QString &provider)
{
    return provider == QLatin1String("openai") || provider == QLatin1String("gemini")
           || provider == QLatin1String("custom");
}

// Text, then PDF files (for the providers that read them), then pictures.
QJsonValue chatMessageContent(const AiChatMessage &message, const QString &provider)
{
    // Without attachments the content is a plain string, otherwise an array of typed parts; the
    // chat format accepts both.
    if (message.attachments.isEmpty())
        return message.content;
    QString text = message.content;
    QJsonArray parts;
    for (const AiAttachment &attachment : message.attachments) {
        // Text attachments are appended to the message's own text instead of becoming parts. An
        // empty one is left out entirely, name included.
        if (attachment.kind == AiAttachment::Kind::Text && !attachment.text.isEmpty())
            text += QStringLiteral("\n\n[附件 %1 内容]:\n%2").arg(attachment.name, attachment.text);
        if (attachment.kind != AiAttachment::Kind::Pdf)
            continue;
        if (!attachment.text.isEmpty())
            text += QStringLiteral("\n\n[PDF 附件 %1 提取文本]:\n%2").arg(attachment.name, attachment.text);
        // Independent of the text above: a PDF with both text and data is sent twice, as extracted
        // text and as a file. One without text contributes nothing for a provider that takes no
        // files.
        if (!attachment.data.isEmpty() && sendsPdfFiles(provider)) {
            const QString fileData = QStringLiteral("data:application/pdf;base64,") + QString::fromLatin1(attachment.data.toBase64());
            parts.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("file")},
                                     {QStringLiteral("file"), QJsonObject{{QStringLiteral("filename"), attachment.name},
                                                                          {QStringLiteral("file_data"), fileData}}}});
        }
    }
    // Prepended after the loop because the text is complete only once every attachment has been
    // seen. A message of pictures alone gets no text part.
    if (!text.isEmpty())
        parts.prepend(QJsonObject{{QStringLiteral("type"), QStringLiteral("text")}, {QStringLiteral("text"), text}});
    // A second pass puts pictures last whatever their order in the message: a picture followed by
    // a PDF is sent as text, PDF, picture.
    for (const AiAttachment &attachment : message.attachments) {
        if (attachment.kind != AiAttachment::Kind::Image || attachment.data.isEmpty())
            continue;
        const QString url = QStringLiteral("data:%1;base64,%2").arg(attachment.mimeType, QString::fromLatin1(attachment.data.toBase64()));
        parts.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("image_url")},
                                 {QStringLiteral("image_url"), QJsonObject{{QStringLiteral("url"), url}}}});
    }
    return parts;
}

// What a finished reply still holds; a reply ended by its time-out is closed already.
QByteArray aiReplyRest(QNetworkReply *reply)
{
    // Reading a closed device yields no data and makes Qt print a warning, hence the check.
    return reply->isOpen() ? reply->readAll() : QByteArray();
}

// A blank model name, spaces included, falls back to the provider's preset.
QString requestModel(const AiConfig &config)
{
    const QString model = config.model.trimmed();
    return model.isEmpty() ? AiConfig::presetModel(config.provider) : model;
}

} // namespace

AiService::AiService(QObject *parent)
    : QObject(parent), m_network(new QNetworkAccessManager(this))
{
}

// Aborting here cuts the reply's connections before the members go, so no handler runs on a
// half-destroyed service.
AiService::~AiService()
{
    abort();
}

// Both values are in milliseconds and are read when a request starts, so one already running keeps
// its old limit.
void AiService::setTimeouts(int chatMs, int shortMs)
{
    m_chatTimeoutMs = chatMs;
    m_shortTimeoutMs = shortMs;
}

// Drops the current request without any signal and resets the per-request state; harmless when
// idle. m_requestKey and m_requestModel stay until a later request overwrites them.
void AiService::abort()
{
    if (QNetworkReply *reply = m_reply.data()) {
        m_reply = nullptr;
        // Disconnected first, so the cancellation reports nothing (and never reads as a time-out).
        disconnect(reply, nullptr, this, nullptr);
        // QNetworkReply::abort() emits finished before it returns, which would run the finish
        // handler from here if the connections were still in place.
        reply->abort();
        reply->deleteLater();
    }
    // Raised even when no reply is held, because finishChat clears m_reply before it emits. If a
    // slot of its last chunk starts a new chat, this counter is the only sign by which the old
    // finishChat knows to stop.
    ++m_generation;
    m_streamBuffer.clear();
    m_responseBody.clear();
    m_replyText.clear();
    m_streamSeen = false;
}

// Each kind of request reports through its own signal, so the chat view never receives the failure
// of a test or a model query.
void AiService::reportStartFailure(RequestKind kind, const QString &text)
{
    switch (kind) {
    case RequestKind::Chat:
        Q_EMIT failed(text);
        break;
    case RequestKind::Test:
        Q_EMIT testFinished(false, text);
        break;
    case RequestKind::Models:
        Q_EMIT modelsFetched(false, {}, text);
        break;
    }
}

// Returns null when the settings do not allow a request. The failure has then already been
// emitted, during the caller's own call, so the caller simply leaves without reporting again.
QNetworkReply *AiService::startRequest(RequestKind kind, const AiConfig &config, const QByteArray &body)
{
    const QUrl url = kind == RequestKind::Models ? AiConfig::modelsUrl(config.baseUrl)
                                                 : AiConfig::chatCompletionsUrl(config.baseUrl);
    // QUrl accepts a text without a scheme as a valid relative address, so validity alone would
    // let it through.
    if (!url.isValid() || url.scheme().isEmpty()) {
        reportStartFailure(kind, translated("AI 接口地址无效"));
        return nullptr;
    }
    const QString key = config.apiKey.trimmed();
    // A provider that needs no key passes with an empty one, and the request then carries no
    // Authorization header.
    if (AiConfig::requiresApiKey(config.provider) && key.isEmpty()) {
        reportStartFailure(kind, kind == RequestKind::Chat ? translated("请先在“设置 → AI 助手”中配置 API 密钥")
                                                           : translated("请先填写 API 密钥"));
        return nullptr;
    }
    QNetworkRequest request(url);
    if (kind != RequestKind::Models)
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    // Chat names both forms because a service may ignore the wish for a stream and answer with one
    // JSON document, which finishChat handles.
    request.setRawHeader("Accept", kind == RequestKind::Chat ? QByteArrayLiteral("text/event-stream, application/json")
                                                             : QByteArrayLiteral("application/json"));
    request.setHeader(QNetworkRequest::UserAgentHeader, QString(QStringLiteral("Tamsel-Studio/") + programVersion()));
    if (!key.isEmpty())
        request.setRawHeader("Authorization", QByteArrayLiteral("Bearer ") + key.toUtf8());
    // The transfer time-out restarts whenever bytes move, so a long answer that keeps coming is
    // never cut.
    request.setTransferTimeout(kind == RequestKind::Chat ? m_chatTimeoutMs : m_shortTimeoutMs);
    // The key goes with every redirected request, so only the service's own origin may redirect.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    // Remembered in the trimmed form actually sent, so that withoutKey can find it in error texts.
    m_requestKey = key;
    QNetworkReply *reply = kind == RequestKind::Models ? m_network->get(request) : m_network->post(request, body);
    m_reply = reply;
    return reply;
}

// Sends the messages in the given order and adds none, so a system prompt has to be in the list
// already.
void AiService::sendChat(const AiConfig &config, const QList<AiChatMessage> &messages)
{
    abort();
    QJsonArray wireMessages;
    for (const AiChatMessage &message : messages) {
        wireMessages.append(QJsonObject{{QStringLiteral("role"), message.role},
                                        {QStringLiteral("content"), chatMessageContent(message, config.provider)}});
    }
    const QJsonObject body{{QStringLiteral("model"), requestModel(config)},
                           {QStringLiteral("messages"), wireMessages},
                           {QStringLiteral("stream"), true}};
    QNetworkReply *reply = startRequest(RequestKind::Chat, config, QJsonDocument(body).toJson(QJsonDocument::Compact));
    if (!reply)
        return;
    connect(reply, &QIODevice::readyRead, this, &AiService::readChatBytes);
    // Passing this as context ties the lambda to the service, which is what lets the disconnect in
    // abort() remove it as well.
    connect(reply, &QNetworkReply::finished, this, [this, reply] { finishChat(reply); });
}

void AiService::testConnection(const AiConfig &config)
{
    abort();
    // Kept for the success message in finishTest, where the config is no longer at hand.
    m_requestModel = requestModel(config);
    const QJsonObject body{{QStringLiteral("model"), m_requestModel},
                           {QStringLiteral("messages"),
                            QJsonArray{QJsonObject{{QStringLiteral("role"), QStringLiteral("user")},
                                                   {QStringLiteral("content"), QStringLiteral("Reply with OK")}}}},
                           {QStringLiteral("stream"), false}};
    QNetworkReply *reply = startRequest(RequestKind::Test, config, QJsonDocument(body).toJson(QJsonDocument::Compact));
    if (reply)
        connect(reply, &QNetworkReply::finished, this, [this, reply] { finishTest(reply); });
}

void AiService::fetchModels(const AiConfig &config)
{
    abort();
    QNetworkReply *reply = startRequest(RequestKind::Models, config, {});
    if (reply)
        connect(reply, &QNetworkReply::finished, this, [this, reply] { finishModels(reply); });
}

// Hands the buffered bytes to the stream parser and emits each piece of text. The parser works on
// local copies because a slot may abort, start another chat or delete the service midway; state is
// written back only if this request is still the current one.
void AiService::processStreamBuffer(bool final)
{
    const quint64 generation = m_generation;
    QPointer<AiService> self(this);
    QByteArray buffer = std::move(m_streamBuffer);
    m_streamBuffer.clear();
    bool streamSeen = m_streamSeen;
    consumeChatStream(buffer, final, streamSeen, [self, generation](const QString &piece) {
        // The pointer is tested before the counter, which lives in the object. Once a slot has
        // ended the request, the remaining pieces of the same batch are dropped here.
        if (!self || self->m_generation != generation)
            return;
        // Appended before the signal, so m_replyText already includes the piece while slots run.
        self->m_replyText += piece;
        Q_EMIT self->chunkReceived(piece);
    });
    if (!self || m_generation != generation)
        return;
    // What the parser left unread waits here for the next bytes, such as an event split between
    // two network reads.
    m_streamBuffer = std::move(buffer);
    m_streamSeen = streamSeen;
}

void AiService::readChatBytes()
{
    if (!m_reply)
        return;
    const QByteArray bytes = m_reply->readAll();
    if (bytes.isEmpty())
        return;
    // Two copies with different lives: m_responseBody keeps the whole raw answer for error details
    // and the non-stream case, while m_streamBuffer is used up by the parser.
    m_responseBody += bytes;
    m_streamBuffer += bytes;
    processStreamBuffer(false);
}

void AiService::finishChat(QNetworkReply *reply)
{
    // Cleared first so that an abort() from a slot leaves this finished reply alone. deleteLater
    // waits for the event loop, so the reply can still be read below.
    m_reply = nullptr;
    reply->deleteLater();
    const QByteArray rest = aiReplyRest(reply);
    if (!rest.isEmpty()) {
        m_responseBody += rest;
        m_streamBuffer += rest;
    }
    const quint64 generation = m_generation;
    QPointer<AiService> self(this);
    // Passing true tells the parser that no more bytes will come. It runs before the error check,
    // so text received ahead of a broken connection still reaches the listeners.
    processStreamBuffer(true);
    if (!self || m_generation != generation)
        return;
    if (reply->error() != QNetworkReply::NoError) {
        Q_EMIT failed(withoutKey(formatReplyError(reply, m_responseBody)));
        return;
    }
    // Covers a service that answered with one JSON document. Its text is emitted as a single
    // chunk, so a listener that gathers chunks ends up with the same text as finished carries.
    if (!m_streamSeen && m_replyText.isEmpty()) {
        m_replyText = chatCompletionText(m_responseBody);
        if (!m_replyText.isEmpty()) {
            Q_EMIT chunkReceived(m_replyText);
            if (!self || m_generation != generation)
                return;
        }
    }
    Q_EMIT finished(m_replyText);
}

void AiService::finishTest(QNetworkReply *reply)
{
    m_reply = nullptr;
    reply->deleteLater();
    const QByteArray body = aiReplyRest(reply);
    if (reply->error() != QNetworkReply::NoError) {
        Q_EMIT testFinished(false, withoutKey(formatReplyError(reply, body)));
        return;
    }
    // An answer without an HTTP error is not enough: the reply must hold some non-blank text,
    // otherwise the test fails.
    if (!chatCompletionText(body).trimmed().isEmpty())
        Q_EMIT testFinished(true, translated("连接成功（模型：%1）").arg(m_requestModel));
    else
        Q_EMIT testFinished(false, translated("接口未返回有效的模型回复，请检查接口地址和模型。"));
}

void AiService::finishModels(QNetworkReply *reply)
{
    m_reply = nullptr;
    reply->deleteLater();
    const QByteArray body = aiReplyRest(reply);
    if (reply->error() != QNetworkReply::NoError) {
        Q_EMIT modelsFetched(false, {}, withoutKey(formatReplyError(reply, body)));
        return;
    }
    const QStringList ids = chatModelIds(body);
    // An empty list counts as a failure, whether the service has no models or the body yielded no
    // ids.
    if (ids.isEmpty())
        Q_EMIT modelsFetched(false, {}, translated("服务端未返回可用模型列表"));
    else
        Q_EMIT modelsFetched(true, ids, translated("已获取 %1 个模型").arg(ids.size()));
}

QString AiService::formatReplyError(QNetworkReply *reply, const QByteArray &body) const
{
    const int status = reply ? reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() : 0;
    // Without an HTTP answer the attribute is missing and reads as 0, so a refused connection
    // lands here, as does a transfer that broke off after status 200.
    if (status < 400) {
        const QNetworkReply::NetworkError error = reply ? reply->error() : QNetworkReply::UnknownNetworkError;
        // Qt reports an expired transfer time-out as a cancelled operation. The service's own
        // abort() disconnects first and never gets here, so a cancellation can be told to the user
        // as a time-out.
        if (error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError)
            return translated("AI 请求超时");
        return translated("网络错误: %1").arg(reply ? reply->errorString() : QString());
    }
    const QString detail = chatErrorDetail(body);
    if (status == 401 || status == 403) {
        return detail.isEmpty() ? translated("API 密钥无效或无权限 (HTTP %1)").arg(status)
                                : translated("认证失败 (HTTP %1): %2").arg(QString::number(status), detail);
    }
    if (status == 404)
        return detail.isEmpty() ? translated("接口地址或模型不存在 (HTTP 404)") : translated("接口或模型不存在 (HTTP 404): %1").arg(detail);
    if (status == 429)
        return detail.isEmpty() ? translated("请求过于频繁或额度不足 (HTTP 429)") : translated("请求受限 (HTTP 429): %1").arg(detail);
    return detail.isEmpty() ? translated("服务器返回 HTTP %1").arg(status)
                            : QStringLiteral("HTTP %1: %2").arg(QString::number(status), detail);
}

// A service or a network error text may quote the key back, so the finish handlers pass their
// error texts through here before showing them.
QString AiService::withoutKey(const QString &text) const
{
    // Replacing an empty text would insert the mask around every character.
    if (m_requestKey.isEmpty())
        return text;
    QString masked = text;
    return masked.replace(m_requestKey, QStringLiteral("***"));
}

} // namespace tmsl
