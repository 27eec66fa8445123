// A chat service's answer as the client reads it: the event stream in two arbitrary pieces gives the
// same text as in one, and the completion, model-list and error readers take any body.
#include "designer/ai/ai_stream.h"

#include <QSet>

#include "fuzz_check.h"

#include <cstdint>

using namespace tmsl;

namespace {

QStringList streamPieces(const QList<QByteArray> &writes, bool &streamSeen)
{
    QStringList pieces;
    QByteArray buffer;
    streamSeen = false;
    const auto collect = [&pieces](const QString &piece) {
        check(!piece.isEmpty());
        pieces.append(piece);
    };
    for (const QByteArray &bytes : writes) {
        buffer += bytes;
        consumeChatStream(buffer, false, streamSeen, collect);
        check(!buffer.contains('\n'));
    }
    consumeChatStream(buffer, true, streamSeen, collect);
    check(buffer.isEmpty());
    return pieces;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    bool wholeSeen = false;
    const QStringList whole = streamPieces({input}, wholeSeen);
    const qsizetype at = input.isEmpty() ? 0 : qsizetype(uchar(input.front())) * input.size() / 256;
    bool splitSeen = false;
    check(streamPieces({input.first(at), input.sliced(at)}, splitSeen) == whole);
    check(splitSeen == wholeSeen);

    chatCompletionText(input);
    chatErrorDetail(input);
    const QStringList ids = chatModelIds(input);
    check(QSet<QString>(ids.begin(), ids.end()).size() == ids.size());
    for (const QString &id : ids)
        check(!id.isEmpty());
    return 0;
}
