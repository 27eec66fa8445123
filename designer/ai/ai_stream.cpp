/*
 * Turns raw service bytes into text by two routes: a line reader for the streamed chat and
 * one-shot readers for whole JSON bodies. Both parse through chatJsonObject, so malformed JSON and
 * a non-object root end alike, with nothing delivered. No state of a chat is kept here: the unread
 * bytes and the streamSeen flag belong to the caller, who must pass the same ones to each call for
 * that chat.
 */
#include "designer/ai/ai_stream.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QSet>

namespace tmsl {

namespace {

// The object a payload holds, or false when it is malformed or not an object.
bool chatJsonObject(const QByteArray &bytes, QJsonObject &object)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return false;
    // Assigned only on success, so a failed parse leaves the caller's object as it was.
    object = document.object();
    return true;
}

// Handles one trimmed line; false when it is no "data:" line.
bool handleChatStreamLine(const QByteArray &line, bool &streamSeen, const std::function<void(const QString &)> &onPiece)
{
    static const QByteArray dataField = QByteArrayLiteral("data:");
    if (!line.startsWith(dataField))
        return false;
    // Trimming makes the blank after the colon optional.
    const QByteArray payload = line.sliced(dataField.size()).trimmed();
    // Must come before the parse: "[DONE]" is a JSON array, which chatJsonObject would refuse,
    // leaving streamSeen unset.
    if (payload == "[DONE]") {
        streamSeen = true;
        return true;
    }
    QJsonObject chunk;
    if (!chatJsonObject(payload, chunk))
        return true;
    // Set before choices is examined, so an object without any choices still marks the body as a
    // stream.
    streamSeen = true;
    const QJsonArray choices = chunk.value(QLatin1String("choices")).toArray();
    if (choices.isEmpty())
        return true;
    const QJsonObject choice = choices.first().toObject();
    QString piece = choice.value(QLatin1String("delta")).toObject().value(QLatin1String("content")).toString();
    // Covers chunks that carry a whole message: {"choices":[{"message":{"content":"Hi"}}]} yields
    // "Hi". Text in delta wins when both are present.
    if (piece.isEmpty() && choice.value(QLatin1String("message")).isObject())
        piece = choice.value(QLatin1String("message")).toObject().value(QLatin1String("content")).toString();
    if (!piece.isEmpty() && onPiece)
        onPiece(piece);
    return true;
}

} // namespace

void consumeChatStream(QByteArray &buffer, bool final, bool &streamSeen,
                       const std::function<void(const QString &)> &onPiece)
{
    // The lines are found by an index and the consumed front is dropped once at the end: removing
    // each line from the front would copy the rest of the buffer once a line.
    qsizetype start = 0;
    while (start < buffer.size()) {
        // No multi-byte UTF-8 character contains a line feed byte, so a character split between
        // two calls waits in buffer until its line is complete.
        const qsizetype lineFeed = buffer.indexOf('\n', start);
        if (lineFeed < 0)
            break;
        const QByteArray line = QByteArray(buffer.constData() + start, lineFeed - start).trimmed();
        start = lineFeed + 1;
        handleChatStreamLine(line, streamSeen, onPiece);
    }
    if (final) {
        // When the buffer ended with a line feed this is empty and is ignored as a line without
        // "data:". The slice is a copy, so it outlives the clear.
        const QByteArray line = buffer.sliced(start).trimmed();
        buffer.clear();
        handleChatStreamLine(line, streamSeen, onPiece);
        return;
    }
    // With "data: A\ndat" the line feed is at 7 and start is 8, so "dat" remains.
    if (start > 0)
        buffer.remove(0, start);
}

QString chatCompletionText(const QByteArray &body)
{
    QJsonObject object;
    if (!chatJsonObject(body, object))
        return {};
    const QJsonArray choices = object.value(QLatin1String("choices")).toArray();
    if (choices.isEmpty())
        return {};
    const QJsonObject choice = choices.first().toObject();
    // A missing key or a null content falls through the chain as an empty string.
    const QString content = choice.value(QLatin1String("message")).toObject().value(QLatin1String("content")).toString();
    if (!content.isEmpty())
        return content;
    return choice.value(QLatin1String("text")).toString();
}

QStringList chatModelIds(const QByteArray &body)
{
    QJsonObject object;
    if (!chatJsonObject(body, object))
        return {};
    QStringList ids;
    QSet<QString> seen;
    // Shared by both loops, so an id found in data and again in models keeps its first place.
    const auto add = [&ids, &seen](const QString &id) {
        if (!id.isEmpty() && !seen.contains(id)) {
            seen.insert(id);
            ids.append(id);
        }
    };
    static const QString modelsPrefix = QStringLiteral("models/");
    const QJsonArray data = object.value(QLatin1String("data")).toArray();
    for (const QJsonValue &entry : data) {
        QString id = entry.toObject().value(QLatin1String("id")).toString().trimmed();
        // Stripped before the duplicate check: "models/a" and "a" in data give one "a".
        if (id.startsWith(modelsPrefix))
            id.remove(0, modelsPrefix.size());
        add(id);
    }
    const QJsonArray models = object.value(QLatin1String("models")).toArray();
    for (const QJsonValue &entry : models) {
        const QJsonObject model = entry.toObject();
        const QString name = model.value(QLatin1String("name")).toString().trimmed();
        add(name.isEmpty() ? model.value(QLatin1String("model")).toString().trimmed() : name);
    }
    return ids;
}

QString chatErrorDetail(const QByteArray &body)
{
    QJsonObject object;
    if (!chatJsonObject(body, object))
        return {};
    const QJsonValue error = object.value(QLatin1String("error"));
    if (error.isObject())
        return error.toObject().value(QLatin1String("message")).toString();
    if (error.isString())
        return error.toString();
    // Reached when error is absent, null or another type: {"error":null,"message":"busy"} gives
    // "busy".
    const QJsonValue message = object.value(QLatin1String("message"));
    return message.isString() ? message.toString() : QString();
}

} // namespace tmsl
