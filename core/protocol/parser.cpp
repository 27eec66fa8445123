/*
 * Gives parsers pass-through defaults: a chunk is its own frame and nothing is buffered, so flush,
 * timeout and notice have nothing to report. feed sends each completed frame through parse, which
 * reduces the subclass's decoded records to their messages.
 */
#include "core/protocol/parser.h"

namespace tmsl {

Parser::~Parser() = default;

QList<QByteArray> Parser::frames(const QByteArray &bytes)
{
    return {bytes};
}

QList<QByteArray> Parser::flush()
{
    return {};
}

int Parser::idleTimeout() const
{
    return 0;
}

bool Parser::flushOnMessage() const
{
    return false;
}

std::optional<FrameNotice> Parser::takeFrameNotice()
{
    return std::nullopt;
}

FrameProgress Parser::frameProgress() const
{
    return {};
}

QList<Message> Parser::parse(const QByteArray &frame)
{
    QList<Message> messages;
    const QList<DecodedRecord> records = decodeRecords(frame);
    messages.reserve(records.size());
    for (const DecodedRecord &record : records)
        messages.append(record.message);
    return messages;
}

QList<Message> Parser::feed(const QByteArray &bytes)
{
    QList<Message> messages;
    // With the default frames, empty input still reaches decodeRecords once.
    for (const QByteArray &frame : frames(bytes))
        messages.append(parse(frame));
    return messages;
}

} // namespace tmsl
