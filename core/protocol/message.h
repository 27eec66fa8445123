#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QVarLengthArray>
#include <QMetaType>
#include <QPair>
#include <QString>
#include <QVariant>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <tuple>
#include <type_traits>
#include <utility>

namespace tmsl {

// The heap block of fields that the last large message of the thread gave back, kept for the next
// one that reserves about as many: a decoder that makes one record of two dozen fields per reply (a
// Modbus read of ten registers takes 1,288 bytes, past malloc's quick sizes) then allocates and
// frees nothing per reply. One block a thread, of at most kSpareMessageBlockBytes.
inline constexpr qsizetype kSpareMessageBlockBytes = 64 * 1024;
// A spare block of capacity from least up to twice least fields, taken; null when there is none.
void *takeSpareMessageBlock(qsizetype least, qsizetype *capacity);
// Keeps the malloc'ed block of capacity fields as the thread's spare one, or frees it.
void keepSpareMessageBlock(void *block, qsizetype capacity);

// The fields of a message. Most records have a few: they are kept in the message itself, so
// making one allocates nothing; more move to the heap.
class MessagePairs : public QVarLengthArray<std::pair<QString, QVariant>, 8> {
    using Base = QVarLengthArray<std::pair<QString, QVariant>, 8>;
    static constexpr qsizetype kInline = 8;

public:
    using Base::Base;
    MessagePairs() = default;
    MessagePairs(const MessagePairs &) = default;
    MessagePairs(MessagePairs &&) noexcept = default;
    MessagePairs &operator=(const MessagePairs &) = default;
    // Written out: Qt 6.4's takes the other's heap block without freeing its own, and clears
    // through a reallocation twice, which a record lent and given back pays for twice.
    MessagePairs &operator=(MessagePairs &&other) noexcept
    {
        if (this == &other)
            return *this;
        destroyFields();
        giveBackBlock();
        if (other.ptr != other.array) {
            this->a = std::exchange(other.a, kInline);
            this->ptr = std::exchange(other.ptr, other.array);
        } else {
            QtPrivate::q_uninitialized_relocate_n(other.data(), other.size(), data());
        }
        this->s = std::exchange(other.s, 0);
        return *this;
    }
    ~MessagePairs()
    {
        destroyFields();
        giveBackBlock();
    }

    // Room for count fields; an empty message takes the thread's spare block when it fits.
    void reserve(qsizetype count)
    {
        if (count <= capacity())
            return;
        if (isEmpty() && this->ptr == this->array) {
            qsizetype spareCapacity = 0;
            if (void *block = takeSpareMessageBlock(count, &spareCapacity)) {
                this->ptr = block;
                this->a = spareCapacity;
                return;
            }
        }
        Base::reserve(count);
    }

    // emplace_back made in place while there is room: Qt's own is a call for every field, which
    // decoders pay for every field of every record.
    template <typename... Args>
    Q_ALWAYS_INLINE value_type &emplaceBack(Args &&...args)
    {
        if (Q_UNLIKELY(size() == capacity()))
            return emplace_back(std::forward<Args>(args)...);
        value_type *made = new (end()) value_type(std::forward<Args>(args)...);
        ++s;
        return *made;
    }

    // Appends key with a value made from valueArgs. The key is copied with copyTextTo, inline.
    template <typename... ValueArgs>
    Q_ALWAYS_INLINE QVariant &appendKey(const QString &key, ValueArgs &&...valueArgs)
    {
        if (Q_UNLIKELY(size() == capacity())) {
            return emplace_back(std::piecewise_construct, std::forward_as_tuple(key),
                                std::forward_as_tuple(std::forward<ValueArgs>(valueArgs)...))
                .second;
        }
        value_type *made = end();
        copyTextTo(&made->first, key);
        new (&made->second) QVariant(std::forward<ValueArgs>(valueArgs)...);
        ++s;
        return made->second;
    }

    // Appends key with a 64-bit number, the value made inline as Qt's QVariant(qlonglong) makes it
    // out of line: a decoder of registers appends one for every register of every reply.
    Q_ALWAYS_INLINE void appendNumber(const QString &key, qint64 number)
    {
        if (Q_UNLIKELY(size() == capacity())) {
            emplace_back(key, QVariant(qlonglong(number)));
            return;
        }
        value_type *made = end();
        copyTextTo(&made->first, key);
        QVariant::Private &value = (new (&made->second) QVariant())->data_ptr();
        value = QVariant::Private(QMetaType::fromType<qlonglong>());
        value.set(qlonglong(number));
        ++s;
    }

    // Whether the field is its own bitwise copy: a key without a reference count (a literal or
    // other raw text) and a 64-bit number.
    static bool isTrivialField(const value_type &field)
    {
        return !const_cast<QString &>(field.first).data_ptr().d_ptr() && !field.second.data_ptr().is_shared
               && field.second.metaType() == QMetaType::fromType<qlonglong>();
    }
    // Appends count fields copied as they lie; every one must be trivial (isTrivialField). A
    // decoder copies a shape's keys with zeros so and writes its numbers over them (setNumber).
    void appendTrivialFields(const value_type *fields, qsizetype count)
    {
        reserve(size() + count);
        std::memcpy(static_cast<void *>(end()), static_cast<const void *>(fields), size_t(count) * sizeof(value_type));
        s += count;
    }
    // The number of a trivial field replaced in place.
    static void setNumber(value_type &field, qint64 number) { field.second.data_ptr().set(qlonglong(number)); }

    // Makes a copy of text at where, as QString's copy makes it. GCC leaves that copy a call, and
    // decoders copy a shared key or text for every field: QString is relocatable, so its bytes
    // and one more reference to its text are the same copy.
    static Q_ALWAYS_INLINE void copyTextTo(void *where, const QString &text)
    {
        // The increment QArrayData::ref makes, written out: GCC leaves that a call too.
        if (QArrayData *shared = const_cast<QString &>(text).data_ptr().d_ptr())
            shared->ref_._q_value.fetch_add(1, std::memory_order_acq_rel);
        std::memcpy(where, static_cast<const void *>(&text), sizeof(QString));
    }

private:
    // Destroys every field as its destructors would, inline: GCC calls out for each key and each
    // value, and a value of a type without a destructor (every number) then does nothing at all.
    void destroyFields()
    {
        // Most values are the decoders' numbers, told apart by their type alone; texts are held
        // in place and freed as Qt frees them.
        const QtPrivate::QMetaTypeInterface *const number = QMetaType::fromType<qlonglong>().iface();
        const QtPrivate::QMetaTypeInterface *const text = QMetaType::fromType<QString>().iface();
        for (value_type &field : *this) {
            freeText(field.first);
            QVariant::Private &value = field.second.data_ptr();
            const QtPrivate::QMetaTypeInterface *type = value.typeInterface();
            if (!value.is_shared && type == text)
                freeText(*reinterpret_cast<QString *>(&value.data));
            else if (value.is_shared || (type != number && type && type->dtor))
                field.second.~QVariant();
        }
        this->s = 0;
    }

    static void freeText(QString &text)
    {
        if (QArrayData *held = text.data_ptr().d_ptr(); held && !held->deref())
            QTypedArrayData<char16_t>::deallocate(held);
    }

    // With no fields left: the heap block, if any, goes to the thread's spare and the fields back
    // into the message.
    void giveBackBlock()
    {
        if (this->ptr == this->array)
            return;
        void *block = this->ptr;
        const qsizetype blockCapacity = this->a;
        this->ptr = this->array;
        this->a = kInline;
        keepSpareMessageBlock(block, blockCapacity);
    }
};

// The positions of a message's keys, read like a QHash<QString, qsizetype> (constFind, constEnd,
// contains, value). A small message has no table: its few keys are compared in place, which costs
// neither memory nor an allocation per record; from kLinearKeys keys on a hash takes over.
class MessageIndex {
public:
    static constexpr qsizetype kLinearKeys = 8;

    class const_iterator {
    public:
        const qsizetype &operator*() const { return m_position; }
        friend bool operator==(const const_iterator &a, const const_iterator &b) { return a.m_position == b.m_position; }
        friend bool operator!=(const const_iterator &a, const const_iterator &b) { return !(a == b); }

    private:
        friend class MessageIndex;
        explicit const_iterator(qsizetype position) : m_position(position) {}
        qsizetype m_position;
    };

    const_iterator constFind(const QString &key) const { return const_iterator(position(key)); }
    const_iterator constEnd() const { return const_iterator(-1); }
    bool contains(const QString &key) const { return position(key) >= 0; }
    qsizetype value(const QString &key, qsizetype defaultValue = -1) const
    {
        const qsizetype found = position(key);
        return found < 0 ? defaultValue : found;
    }
    qsizetype size() const { return list().size(); }
    bool isEmpty() const { return list().isEmpty(); }

    // An index exists only inside its message: copied alone it would read foreign memory.
    MessageIndex(const MessageIndex &) = delete;
    MessageIndex &operator=(const MessageIndex &) = delete;

private:
    friend struct Message;
    // The pairs live in the same message object, so their distance from the index is the same
    // constant in every message; every message computes it afresh in its constructors.
    explicit MessageIndex(const MessagePairs *pairs)
        : m_pairsOffset(reinterpret_cast<const char *>(pairs) - reinterpret_cast<const char *>(this))
    {
    }
    const MessagePairs &list() const
    {
        return *reinterpret_cast<const MessagePairs *>(reinterpret_cast<const char *>(this) + m_pairsOffset);
    }

    qsizetype position(const QString &key) const
    {
        if (!m_placeTable.isEmpty())
            return heldPosition(m_placeTable.value(key, 0) - 1);
        if (!m_hash.isEmpty())
            return m_hash.value(key, 0) - 1;
        const MessagePairs &pairs = list();
        for (qsizetype i = 0; i < pairs.size(); ++i) {
            if (pairs.at(i).first == key)
                return i;
        }
        return -1;
    }

    // Called after a pair was appended to a message still without a table.
    void added()
    {
        const MessagePairs &pairs = list();
        if (pairs.size() <= kLinearKeys)
            return;
        // A decoder that reserved room for its fields gets a table of that size at once.
        m_hash.reserve(std::max(pairs.size() * 2, pairs.capacity()));
        for (qsizetype i = 0; i < pairs.size(); ++i)
            m_hash.insert(pairs.at(i).first, i + 1);
    }

    // The position among the held places of a place of the shared table; -1 when not held.
    qsizetype heldPosition(qsizetype place) const
    {
        if (place < 0)
            return -1;
        const qsizetype word = place / 64;
        const quint64 bit = quint64(1) << (place % 64);
        const quint64 bits = word == 0 ? m_heldPlaces : m_moreHeldPlaces.value(word - 1);
        if (!(bits & bit))
            return -1;
        qsizetype before = std::popcount(bits & (bit - 1));
        if (word > 0) {
            before += std::popcount(m_heldPlaces);
            for (qsizetype i = 0; i + 1 < word; ++i)
                before += std::popcount(m_moreHeldPlaces.at(i));
        }
        return before;
    }

    // Before a message with a shared table takes an insert: it gets the index of its own pairs.
    void ownKeys()
    {
        m_placeTable = {};
        m_heldPlaces = 0;
        m_moreHeldPlaces = {};
        added();
    }

    void copyKeys(const MessageIndex &other)
    {
        m_hash = other.m_hash;
        m_placeTable = other.m_placeTable;
        m_heldPlaces = other.m_heldPlaces;
        m_moreHeldPlaces = other.m_moreHeldPlaces;
    }

    void moveKeys(MessageIndex &other) noexcept
    {
        m_hash = std::move(other.m_hash);
        m_placeTable = std::move(other.m_placeTable);
        m_heldPlaces = std::exchange(other.m_heldPlaces, 0);
        m_moreHeldPlaces = std::move(other.m_moreHeldPlaces);
    }

    qptrdiff m_pairsOffset;
    // Position + 1 of each key, so that the 0 a lookup inserts means "new key".
    QHash<QString, qsizetype> m_hash;
    // A message given its places by Message::takePlacesOf: the key table of its shape (shared,
    // not copied) and which of the shape's places it holds, places 0-63 in the first word.
    QHash<QString, qsizetype> m_placeTable;
    quint64 m_heldPlaces = 0;
    QList<quint64> m_moreHeldPlaces;
};

// One decoded record: fields in insertion order, with an index by key (exact, case-sensitive).
// Fields are added with insert only, so that the index stays true.
struct Message {
    MessagePairs pairs;
    MessageIndex index{&pairs};

    // Written out, so that a value-initialised message does not clear its field storage first.
    Message() {}
    Message(const Message &other) : pairs(other.pairs) { index.copyKeys(other.index); }
    Message(Message &&other) noexcept : pairs(std::move(other.pairs)) { index.moveKeys(other.index); }
    Message &operator=(const Message &other)
    {
        pairs = other.pairs;
        index.copyKeys(other.index);
        return *this;
    }
    Message &operator=(Message &&other) noexcept
    {
        pairs = std::move(other.pairs);
        index.moveKeys(other.index);
        return *this;
    }

    // For a decoder that filled pairs itself, and only them, with exactly shape's keys in shape's
    // order: the message takes shape's key index, shared, instead of building its own.
    void takeKeysOf(const Message &shape) { index.copyKeys(shape.index); }

    // For a decoder that filled pairs itself, and only them, with those places of shape that
    // held marks (bit p % 64 of word p / 64), in place order, with their own values. shape's keys
    // are distinct, so the message equals inserting those pairs one by one; its key index is
    // shape's table, shared, so it hashes and searches no key.
    void takePlacesOf(const Message &shape, std::span<const quint64> held)
    {
        // A small shape has no table; the few keys are then compared in place as usual.
        if (shape.index.m_hash.isEmpty() || held.empty())
            return;
        index.m_placeTable = shape.index.m_hash;
        index.m_heldPlaces = held.front();
        if (held.size() > 1)
            index.m_moreHeldPlaces = QList<quint64>(held.begin() + 1, held.end());
    }

    // Replaces the value of an existing key where it stands; otherwise appends.
    void insert(const QString &key, const QVariant &value)
    {
        if (!index.m_placeTable.isEmpty())
            index.ownKeys();
        if (!index.m_hash.isEmpty()) {
            // One probe finds the key or makes its slot.
            qsizetype &slot = index.m_hash[key];
            if (slot > 0) {
                pairs[slot - 1].second = value;
            } else {
                pairs.append({key, value});
                slot = pairs.size();
            }
            return;
        }
        const qsizetype found = index.position(key);
        if (found >= 0) {
            pairs[found].second = value;
            return;
        }
        pairs.append({key, value});
        index.added();
    }

    // Appends a field whose key the caller knows to be absent (a decoder's distinct column names),
    // without the search insert makes. A key already present would break the index.
    void appendNew(QString key, QVariant value) { emplaceNew(std::move(key), std::move(value)); }

    // appendNew with the value made from valueArgs in its place, without a QVariant to move there.
    // Inline for the first few fields of a message without a table, which decoders append for
    // every field of every record.
    // The key is copied or moved straight into its place.
    template <typename Key, typename... ValueArgs>
        requires std::is_same_v<std::remove_cvref_t<Key>, QString>
    Q_ALWAYS_INLINE void emplaceNew(Key &&key, ValueArgs &&...valueArgs)
    {
        Q_ASSERT(!contains(key));
        if (Q_LIKELY(pairs.size() < MessageIndex::kLinearKeys && index.m_placeTable.isEmpty()
                     && index.m_hash.isEmpty())) {
            if constexpr (std::is_lvalue_reference_v<Key>)
                pairs.appendKey(key, std::forward<ValueArgs>(valueArgs)...);
            else
                pairs.emplaceBack(std::piecewise_construct, std::forward_as_tuple(std::forward<Key>(key)),
                                  std::forward_as_tuple(std::forward<ValueArgs>(valueArgs)...));
            return;
        }
        emplaceNewIndexed(QString(std::forward<Key>(key)), std::forward<ValueArgs>(valueArgs)...);
    }

private:
    template <typename... ValueArgs>
    Q_NEVER_INLINE void emplaceNewIndexed(QString key, ValueArgs &&...valueArgs)
    {
        if (!index.m_placeTable.isEmpty())
            index.ownKeys();
        pairs.emplace_back(std::piecewise_construct, std::forward_as_tuple(std::move(key)),
                          std::forward_as_tuple(std::forward<ValueArgs>(valueArgs)...));
        if (!index.m_hash.isEmpty())
            index.m_hash.insert(pairs.last().first, pairs.size());
        else if (pairs.size() > MessageIndex::kLinearKeys)
            index.added();
    }

public:

    // The stored value (even when null or invalid), or defaultValue when the key is absent.
    QVariant value(const QString &key, const QVariant &defaultValue = {}) const
    {
        const qsizetype found = index.position(key);
        return found < 0 ? defaultValue : pairs.at(found).second;
    }

    bool contains(const QString &key) const { return index.position(key) >= 0; }
    qsizetype size() const { return pairs.size(); }
    bool isEmpty() const { return pairs.isEmpty(); }
    const QString &keyAt(qsizetype position) const { return pairs.at(position).first; }

    // Makes room for that many fields, so a decoder that knows its count allocates once.
    void reserve(qsizetype count) { pairs.reserve(count); }

    friend bool operator==(const Message &a, const Message &b) { return a.pairs == b.pairs; }
    friend bool operator!=(const Message &a, const Message &b) { return !(a == b); }
};

// One record as a parser hands it out. end is the offset, in the bytes given to decodeRecords,
// just past the record: their length minus what the parser still holds after taking the record
// out. frame holds the record's own bytes when the parser knows them; when it is empty the
// record's unit is the input from the previous record's end up to this end.
struct DecodedRecord {
    // Written out, so that a record made in a list does not clear its message's storage first.
    DecodedRecord() {}
    DecodedRecord(Message message, qint64 end, QByteArray frame)
        : message(std::move(message)), end(end), frame(std::move(frame))
    {
    }

    Message message;
    qint64 end = 0;
    QByteArray frame;
};

// Received bytes that a parser rejected or gave up on. The HEX receivers define the kinds (Kind;
// the field stays a plain 32-bit number because receive cards and signals carry it as one).
// bytes holds at most the first 2048 of them, received how many there were, declared the length
// that the first rejected frame announced (-1 when none).
struct FrameNotice {
    enum Kind : qint32 { InvalidLength = 0, GivenUp = 1, ChecksumMismatch = 2, FooterMismatch = 3 };

    qint32 kind = InvalidLength;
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

// Message and DecodedRecord are not relocatable: a message with few fields holds them inside
// itself, and the array keeps a pointer to them.
Q_DECLARE_METATYPE(tmsl::Message)
Q_DECLARE_METATYPE(tmsl::FrameNotice)
