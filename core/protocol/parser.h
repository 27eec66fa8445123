#pragma once

#include "core/protocol/message.h"
#include "core/text/vocabulary.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace tmsl {

namespace LinkParser {

// The receive format of one connection: a parse mode that createParser takes and its
// configuration.
struct Format {
    QString parser;
    QJsonObject config;

    friend bool operator==(const Format &a, const Format &b) { return a.parser == b.parser && a.config == b.config; }
    friend bool operator!=(const Format &a, const Format &b) { return !(a == b); }
};

} // namespace LinkParser

// The stream decoder of one connection stream. An owner drives it per received chunk: frames
// (plus flush when a transport message ended and flushOnMessage is true), then idleTimeout to
// (re)arm a flush timer, then takeFrameNotice, then decodeRecords for every frame. No operation
// throws or fails; bad input gives no record (or a notice). Made on the heap, owned by one holder
// and never copied; used by one thread at a time.
class Parser {
public:
    Parser() = default;
    Parser(const Parser &) = delete;
    Parser &operator=(const Parser &) = delete;
    virtual ~Parser();

    // Takes received bytes and returns the frames now complete, in order. By default the input,
    // also when empty, is the only frame and nothing is kept.
    virtual QList<QByteArray> frames(const QByteArray &bytes);
    // Decodes one frame into records, in input order (their ends never decrease).
    virtual QList<DecodedRecord> decodeRecords(const QByteArray &frame) = 0;
    // Hands out what is still buffered as frames and empties the buffer; none by default.
    virtual QList<QByteArray> flush();
    // Milliseconds of silence after which the owner calls flush; 0 or less: never.
    virtual int idleTimeout() const;
    // Whether the end of a transport message (datagram, MQTT message) completes what is buffered.
    virtual bool flushOnMessage() const;
    // The pending notice, once; taking it clears it.
    virtual std::optional<FrameNotice> takeFrameNotice();
    // Progress of the frame being assembled; {0, 0} when none is.
    virtual FrameProgress frameProgress() const;
    // Forgets every buffered byte and every framing state.
    virtual void reset() = 0;

    // The messages of decodeRecords(frame), in order; nothing added or dropped.
    QList<Message> parse(const QByteArray &frame);
    // parse of every frame that frames(bytes) completes. Never flushes: an unfinished frame stays
    // buffered for the next call.
    QList<Message> feed(const QByteArray &bytes);
};

} // namespace tmsl
