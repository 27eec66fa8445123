#pragma once

#include "core/protocol/message.h"

#include <QByteArray>
#include <QList>
#include <QMetaMethod>
#include <QPointer>

#include <array>

namespace tmsl {

class Link;

// The records of one received unit, handed on in one signal (recordsReceived of a link or of the
// hub) in place of the messageReceived and unitReceived that each record would give. Each record's
// frame holds the bytes its unitReceived would carry, its end where those bytes end in the unit.
//
// A listener takes the records in order and stops at the first refusal: the stream ended, or a
// listener joined or left the signals the batch stands in for, so that from there on the records
// must go one signal at a time again. The sender then emits the signals of every record not taken,
// so each listener sees the records, and whatever is emitted between them, in the order that one
// signal a record would give. A batch lives only for its emit, on the thread of the link.
class RecordBatch {
public:
    RecordBatch(QList<DecodedRecord> &records, Link *link, quint64 streamId, quint64 endedStreams);
    RecordBatch(const RecordBatch &) = delete;
    RecordBatch &operator=(const RecordBatch &) = delete;

    qsizetype size() const { return m_records.size(); }
    // The next record, taken whole; null when all are taken or the batch was refused.
    const DecodedRecord *next();
    // The next record with only its message step taken; null as next. takeUnit completes it.
    const DecodedRecord *nextMessage();
    // Takes the unit step of the record nextMessage gave; false when the batch was refused.
    bool takeUnit();
    // The record whose message step was taken without its unit step; null when none.
    const DecodedRecord *unitPending() const;
    // The records taken whole so far.
    qsizetype taken() const { return m_taken; }
    // The stream is still open on a living link (listeners joining or leaving do not matter here).
    bool streamOpen() const;

    // Refuses the batch from now on once the counter of the owner changes or the owner is gone;
    // a sender re-emitting the batch watches its own listeners while its listeners take it.
    void watch(const QObject *owner, const quint64 &changes);
    void unwatch(const QObject *owner);

private:
    struct Watch {
        QPointer<const QObject> owner;
        const quint64 *changes = nullptr;
        quint64 seen = 0;
    };
    bool mayGoOn() const;

    QList<DecodedRecord> &m_records;
    QPointer<Link> m_link;
    quint64 m_streamId = 0;
    quint64 m_endedStreams = 0;
    qsizetype m_taken = 0;
    bool m_messageTaken = false;
    // The link's own listeners and those of the hub that re-emits the batch.
    std::array<Watch, 2> m_watches;
};

// The listeners of a sender's record signals, counted from its connectNotify and disconnectNotify;
// changes grows with every join and leave, which is what a batch watches.
struct RecordListeners {
    int messages = 0;
    int units = 0;
    int batches = 0;
    quint64 changes = 0;

    // Counts a join (step 1) or leave (step -1) of one of the three signals; others are ignored.
    void note(const QMetaMethod &signal, int step, const QMetaMethod &message, const QMetaMethod &unit,
              const QMetaMethod &batch);
    // The signal as QObject::receivers takes it.
    static QByteArray signalCode(const QMetaMethod &signal);
};

// The meta-method of a signal, looked up once.
template <auto Signal>
const QMetaMethod &signalMethod()
{
    static const QMetaMethod method = QMetaMethod::fromSignal(Signal);
    return method;
}

} // namespace tmsl
