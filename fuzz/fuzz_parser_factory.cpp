// The receive parser a project asks for, made from its settings and fed a device's stream: the
// first line is the project's {"parser": …, "parserConfig": {…}}, the rest the received bytes,
// cut into chunks by the last byte of the first line.
#include "core/protocol/parser.h"
#include "core/protocol/protocol_parser.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "fuzz_check.h"

#include <cstdint>

using namespace tmsl;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype newline = bytes.indexOf('\n');
    if (newline < 1)
        return 0;
    const QJsonObject settings = QJsonDocument::fromJson(bytes.left(newline)).object();
    const QString mode = settings.value(QLatin1String("parser")).toString(QStringLiteral("line"));
    QString error;
    const std::unique_ptr<Parser> parser =
        createParser(mode, settings.value(QLatin1String("parserConfig")).toObject(), &error);
    check(bool(parser) == error.isEmpty());
    if (!parser)
        return 0;

    const QByteArray stream = bytes.mid(newline + 1);
    const qsizetype chunk = 1 + uchar(bytes.at(newline - 1)) % 64;
    for (qsizetype at = 0; at < stream.size(); at += chunk) {
        for (const QByteArray &frame : parser->frames(stream.mid(at, chunk))) {
            qint64 previous = 0;
            for (const DecodedRecord &record : parser->decodeRecords(frame)) {
                check(record.end >= previous && record.end <= frame.size());
                previous = record.end;
            }
            parser->takeFrameNotice();
        }
        parser->frameProgress();
    }
    for (const QByteArray &frame : parser->flush())
        parser->decodeRecords(frame);
    parser->reset();
    return 0;
}
