#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMetaType>
#include <QPair>
#include <QString>
#include <QVariant>

namespace tmsl {

// One decoded record: fields in insertion order, with an index by key (exact, case-sensitive).
struct Message {
    QList<QPair<QString, QVariant>> pairs;
    QHash<QString, qsizetype> index;

    // Replaces the value of an existing key where it stands; otherwise appends.
    void insert(const QString &key, const QVariant &value)
    {
        const auto it = index.constFind(key);
        if (it != index.constEnd()) {
            pairs[*it].second = value;
            return;
        }
        index.insert(key, pairs.size());
        pairs.append({key, value});
    }

    // The stored value (even when null or invalid), or defaultValue when the key is absent.
    QVariant value(const QString &key, const QVariant &defaultValue = {}) const
    {
        const auto it = index.constFind(key);
        return it == index.constEnd() ? defaultValue : pairs.at(*it).second;
    }

    bool contains(const QString &key) const { return index.contains(key); }
    qsizetype size() const { return pairs.size(); }
    bool isEmpty() const { return pairs.isEmpty(); }
    const QString &keyAt(qsizetype position) const { return pairs.at(position).first; }

    // Makes room for that many fields, so a decoder that knows its count allocates once.
    void reserve(qsizetype count)
    {
        pairs.reserve(count);
        index.reserve(count);
    }

    friend bool operator==(const Message &a, const Message &b) { return a.pairs == b.pairs; }
    friend bool operator!=(const Message &a, const Message &b) { return !(a == b); }
};

// One record as a parser hands it out. end is the offset, in the bytes given to decodeRecords,
// just past the record: their length minus what the parser still holds after taking the record
// out. frame holds the record's own bytes when the parser knows them; when it is empty the
// record's unit is the input from the previous record's end up to this end.
struct DecodedRecord {
    Message message;
    qint64 end = 0;
    QByteArray frame;
};

// Received bytes that a parser rejected or gave up on. The HEX receivers define the kinds:
// 0 invalid length, 1 assembly given up on a flush, 2 checksum mismatch, 3 footer mismatch.
// bytes holds at most the first 2048 of them, received how many there were, declared the length
// that the first rejected frame announced (-1 when none).
struct FrameNotice {
    qint32 kind = 0;
    QByteArray bytes;
    qint64 received = 0;
    qint32 declared = -1;

    friend bool operator==(const FrameNotice &a, const FrameNotice &b)
    {
        return a.kind == b.kind && a.bytes == b.bytes && a.received == b.received && a.declared == b.declared;
    }
};

// The frame being assembled: expected 0 means none is (received is then 0 too), -1 that its length
// cannot be read yet.
struct FrameProgress {
    qint64 received = 0;
    qint32 expected = 0;

    friend bool operator==(const FrameProgress &a, const FrameProgress &b)
    {
        return a.received == b.received && a.expected == b.expected;
    }
};

} // namespace tmsl

Q_DECLARE_METATYPE(tmsl::Message)
Q_DECLARE_METATYPE(tmsl::FrameNotice)
