#include "comm/record_batch.h"

#include "comm/link.h"

namespace tmsl {

RecordBatch::RecordBatch(QList<DecodedRecord> &records, Link *link, quint64 streamId, quint64 endedStreams)
    : m_records(records), m_link(link), m_streamId(streamId), m_endedStreams(endedStreams)
{
}

bool RecordBatch::streamOpen() const
{
    // While no stream of the link ended since the batch was made, its own is open still.
    return m_link && (m_link->m_endedStreams == m_endedStreams || m_link->ownsStream(m_streamId));
}

bool RecordBatch::mayGoOn() const
{
    for (const Watch &watch : m_watches) {
        if (watch.changes && (!watch.owner || *watch.changes != watch.seen))
            return false;
    }
    return streamOpen();
}

const DecodedRecord *RecordBatch::next()
{
    const DecodedRecord *record = nextMessage();
    return record && takeUnit() ? record : nullptr;
}

const DecodedRecord *RecordBatch::nextMessage()
{
    if (m_messageTaken || m_taken >= m_records.size() || !mayGoOn())
        return nullptr;
    m_messageTaken = true;
    return &m_records.at(m_taken);
}

bool RecordBatch::takeUnit()
{
    if (!m_messageTaken || !mayGoOn())
        return false;
    m_messageTaken = false;
    ++m_taken;
    return true;
}

const DecodedRecord *RecordBatch::unitPending() const
{
    return m_messageTaken ? &m_records.at(m_taken) : nullptr;
}

void RecordBatch::watch(const QObject *owner, const quint64 &changes)
{
    for (Watch &watch : m_watches) {
        if (!watch.changes) {
            watch = Watch{owner, &changes, changes};
            return;
        }
    }
    Q_ASSERT_X(false, "RecordBatch::watch", "more watches than a link and its hub need");
}

void RecordBatch::unwatch(const QObject *owner)
{
    for (Watch &watch : m_watches) {
        if (watch.changes && watch.owner == owner)
            watch = Watch{};
    }
}

void RecordListeners::note(const QMetaMethod &signal, int step, const QMetaMethod &message, const QMetaMethod &unit,
                           const QMetaMethod &batch)
{
    if (signal == message)
        messages += step;
    else if (signal == unit)
        units += step;
    else if (signal == batch)
        batches += step;
    else
        return;
    ++changes;
}

QByteArray RecordListeners::signalCode(const QMetaMethod &signal)
{
    return QByteArray::number(QSIGNAL_CODE) + signal.methodSignature();
}

} // namespace tmsl
