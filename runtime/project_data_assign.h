#pragma once

// Assignments in place of a sample's parts, for a stream's next reading of a point or widget:
// the held and published parts keep their types and texts from one reading to the next.

#include "core/protocol/data_source.h"
#include "runtime/project_data.h"
#include "runtime/same_bits.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <cstring>

namespace tmsl {

// Any other assignment of a reading: texts shared in place, numbers set, the rest copied.
void assignReadingInGeneral(QVariant &to, const QVariant &from);

// QVariant::isValid without the call: a value has a type exactly when its interface is set.
Q_ALWAYS_INLINE bool hasType(const QVariant &value)
{
    return value.data_ptr().packedType != 0;
}

// A stream's readings keep their type: a number goes into the held one in place instead of
// through QVariant's general copy.
Q_ALWAYS_INLINE void assignReading(QVariant &to, const QVariant &from)
{
    QVariant::Private &held = to.data_ptr();
    const QVariant::Private &given = from.data_ptr();
    if (held.packedType == given.packedType && holdsPlainNumber(given) && !held.is_shared && !held.is_null) {
        held.data = given.data;
        return;
    }
    assignReadingInGeneral(to, from);
}

// assignReading into several targets of one reading, told a plain number once for all of them.
Q_ALWAYS_INLINE void assignReading(QVariant &to, const QVariant &from, bool plainFrom)
{
    QVariant::Private &held = to.data_ptr();
    const QVariant::Private &given = from.data_ptr();
    if (plainFrom && held.packedType == given.packedType && !held.is_shared && !held.is_null) {
        held.data = given.data;
        return;
    }
    assignReadingInGeneral(to, from);
}

Q_ALWAYS_INLINE bool sameTimeBytes(const QDateTime &a, const QDateTime &b)
{
    return std::memcmp(static_cast<const void *>(&a), static_cast<const void *>(&b), sizeof(QDateTime)) == 0;
}

// Equal bytes are one short time or one shared block, which assigning would leave as it is.
Q_ALWAYS_INLINE void assignTime(QDateTime &to, const QDateTime &from)
{
    if (!sameTimeBytes(to, from))
        to = from;
}

// Whether the source is the held one in the very texts it shares: the held stream's next reading,
// which neither the source rules nor a copy of the source need to look at.
Q_ALWAYS_INLINE bool holdsSameSource(const DataSource &held, const DataSource &given)
{
    // Bound by structure, so that a field added to DataSource stops the build here.
    const auto &[link, stream, endpoint, encoding, isCan, fromSlave, device, parsesModbus] = held;
    return stream == given.streamId && isCan == given.isCan && fromSlave == given.fromModbusSlave
           && parsesModbus == given.parsesModbus && holdsSameText(link, given.linkId)
           && holdsSameText(endpoint, given.endpoint) && holdsSameText(device, given.deviceIdentity)
           && holdsSameText(encoding, given.encoding);
}


Q_ALWAYS_INLINE bool RoutedSample::holdsSourceOf(const DataSource &source, quint64 sourceStamp)
{
    // Sources of one stamp are one source in their texts, so one found so stands for all of them.
    if (sourceStamp != 0 && heldSourceStamp == sourceStamp)
        return true;
    if (!holdsSameSource(held->source, source))
        return false;
    if (sourceStamp != 0)
        heldSourceStamp = sourceStamp;
    return true;
}

Q_ALWAYS_INLINE bool RoutedSample::takeHeldStream(const QVariant &value, const DataSource &source,
                                                  const QDateTime &time, DataQuality quality, const QString &problem,
                                                  qint64 receivedAt)
{
    return takeHeldStream(value, source, 0, time, quality, problem, receivedAt);
}

Q_ALWAYS_INLINE bool RoutedSample::takeHeldStream(const QVariant &value, const DataSource &source,
                                                  quint64 sourceStamp, const QDateTime &time, DataQuality quality,
                                                  const QString &problem, qint64 receivedAt)
{
    if (!held || !holdsSourceOf(source, sourceStamp))
        return false;
    assignReading(held->value, value);
    assignTime(held->time, time);
    held->quality = quality;
    assignText(held->problem, problem);
    streamOpen = true;
    heldSince = receivedAt;
    return true;
}

} // namespace tmsl
