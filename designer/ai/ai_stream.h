#pragma once

// Readers of a chat service's answers: the server-sent event stream of a chat, a single JSON
// completion, a model list and the error detail of a failed reply. All take outside bytes and never
// fail: what cannot be read contributes nothing.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

namespace tmsl {

// Consumes the complete lines at the front of buffer; the incomplete last line stays for the next
// call. With final the rest is handled as the last line and buffer ends empty. Every non-empty piece
// of reply text of a "data:" line goes to onPiece, in order; streamSeen becomes true at a "data:"
// line holding "[DONE]" or a JSON object. Other lines, malformed JSON and non-object payloads are
// ignored. Linear in the size of buffer; memory beyond buffer is that of one line.
void consumeChatStream(QByteArray &buffer, bool final, bool &streamSeen,
                       const std::function<void(const QString &)> &onPiece);

// The answer text of a non-streaming completion: choices[0].message.content, else choices[0].text,
// else empty.
QString chatCompletionText(const QByteArray &body);

// The model ids of a model-list body in order, without duplicates: data[].id (a leading "models/"
// removed), then models[].name, else models[].model; trimmed, empty ones skipped.
QStringList chatModelIds(const QByteArray &body);

// The detail of an error body: error.message, else error as text, else message; empty when the body
// is no JSON object or has none of them.
QString chatErrorDetail(const QByteArray &body);

} // namespace tmsl
