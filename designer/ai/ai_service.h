#pragma once

// The designer's client of OpenAI-compatible chat-completion services: one streamed chat answer at a
// time, a short connection test and a provider's model list. Every user owns its own instance.

#include "designer/ai/ai_attachment.h"
#include "designer/ai/ai_config.h"
#include "designer/ai/ai_patch.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class QNetworkAccessManager;
class QNetworkReply;

namespace tmsl {

struct AiChatMessage {
    QString role; // "system", "user" or "assistant"; sent unchanged
    QString content;
    QList<AiAttachment> attachments;
};

class AiService : public QObject {
    Q_OBJECT

public:
    // Inactivity time-outs: a request is abandoned when no bytes move for this long.
    static constexpr int kChatTimeoutMs = 90000;
    static constexpr int kShortTimeoutMs = 15000;

    explicit AiService(QObject *parent = nullptr);
    ~AiService() override;

    // Each request first silently ends the one in flight (it emits nothing more). A request that
    // cannot start (an invalid address, a missing key) reports before the call returns, with
    // nothing sent.
    // Outcome: zero or more chunkReceived, then exactly one finished or failed.
    void sendChat(const AiConfig &config, const QList<AiChatMessage> &messages);
    // Outcome: exactly one testFinished.
    void testConnection(const AiConfig &config);
    // Outcome: exactly one modelsFetched.
    void fetchModels(const AiConfig &config);

    bool isBusy() const { return !m_reply.isNull(); }
    // Cancels the request in flight without emitting anything and clears the chat's buffers.
    void abort();

    // The user text of a reply that ended with an error; body is what the reply delivered.
    QString formatReplyError(QNetworkReply *reply, const QByteArray &body) const;
    // Hands the complete lines of the chat's stream buffer (with final, all of it) to the reader.
    void processStreamBuffer(bool final);

    // The "system" message that opens every chat of the assistant: its rules, the widget catalogue,
    // the selected ids and the whole project (the MQTT cards' default credentials left out). Always
    // the Chinese template, whatever the interface language.
    static QString buildSystemPrompt(const Project &project, const QStringList &selectedIds);
    // The first "tmsl-patch" (or "qdsn-patch") block of a finished answer, else its last json block
    // that holds a change, applied to the request project without a conflict check.
    static AiPatchProposal extractPatch(const QString &answer, const Project &project);
    // Applies a patch to a copy of project and validates the result strictly. On success writes
    // result, changes and widgetIds (each may be null) and returns true; on refusal writes only error
    // and returns false. With a basis (the project the proposal was made from) a change that would
    // overwrite an edit made since then is refused.
    static bool applyPatchObject(const Project &project, const QJsonObject &patch, Project *result,
                                 QStringList *changes, QStringList *widgetIds, QString *error,
                                 const Project *basis = nullptr);

    // Tests shorten the time-outs; production keeps kChatTimeoutMs and kShortTimeoutMs.
    void setTimeouts(int chatMs, int shortMs);

Q_SIGNALS:
    void chunkReceived(const QString &delta);
    void finished(const QString &fullText);
    void failed(const QString &error);
    void testFinished(bool ok, const QString &message);
    void modelsFetched(bool ok, const QStringList &models, const QString &message);

private:
    enum class RequestKind { Chat, Test, Models };

    // Steps common to the three requests; null after reporting a request that cannot start.
    QNetworkReply *startRequest(RequestKind kind, const AiConfig &config, const QByteArray &body);
    void reportStartFailure(RequestKind kind, const QString &text);
    void readChatBytes();
    void finishChat(QNetworkReply *reply);
    void finishTest(QNetworkReply *reply);
    void finishModels(QNetworkReply *reply);
    // A server may echo what it was sent; the key never reaches a message.
    QString withoutKey(const QString &text) const;

    QNetworkAccessManager *m_network = nullptr;
    QPointer<QNetworkReply> m_reply;
    QByteArray m_streamBuffer;
    QByteArray m_responseBody;
    QString m_replyText;
    bool m_streamSeen = false;
    // Counts abort()s: a slot that ends or replaces the request while its pieces are being handed
    // out stops the rest of them.
    quint64 m_generation = 0;
    QString m_requestKey;
    QString m_requestModel;
    int m_chatTimeoutMs = kChatTimeoutMs;
    int m_shortTimeoutMs = kShortTimeoutMs;
};

} // namespace tmsl
