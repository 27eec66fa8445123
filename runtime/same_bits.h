#pragma once

#include <QMetaType>
#include <QString>
#include <QStringView>
#include <QVariant>

#include <cstring>
#include <new>

namespace tmsl {

// Whether two texts hold the same characters. Meant for the few characters of a record's keys and
// a source's names, fewer than a call of memcmp costs: up to eight characters are compared as two
// overlapping words a side, never reading outside either text.
Q_ALWAYS_INLINE bool sameCharacters(const QString &a, const QString &b)
{
    const qsizetype size = a.size();
    if (size != b.size())
        return false;
    // A null text has no characters to point at.
    if (size == 0)
        return true;
    const char *left = reinterpret_cast<const char *>(QStringView(a).utf16());
    const char *right = reinterpret_cast<const char *>(QStringView(b).utf16());
    if (left == right)
        return true;
    const size_t bytes = size_t(size) * sizeof(char16_t);
    const auto differ = [&](size_t at, auto word) {
        decltype(word) x;
        decltype(word) y;
        std::memcpy(&x, left + at, sizeof(x));
        std::memcpy(&y, right + at, sizeof(y));
        return x ^ y;
    };
    if (bytes > 2 * sizeof(quint64))
        return std::memcmp(left, right, bytes) == 0;
    if (bytes >= sizeof(quint64))
        return (differ(0, quint64()) | differ(bytes - sizeof(quint64), quint64())) == 0;
    if (bytes >= sizeof(quint32))
        return (differ(0, quint32()) | differ(bytes - sizeof(quint32), quint32())) == 0;
    return differ(0, quint16()) == 0;
}

// Whether the value is a number or truth value held in place, whose bytes are the whole of it.
Q_ALWAYS_INLINE bool holdsPlainNumber(const QVariant::Private &value)
{
    if (value.is_shared || value.is_null || value.packedType == 0)
        return false;
    // Built-in types carry their id in the interface itself.
    switch (value.typeInterface()->typeId.loadRelaxed()) {
    case QMetaType::Double:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

// Whether the value is a text held in place, as QVariant keeps every QString.
Q_ALWAYS_INLINE bool holdsTextInPlace(const QVariant::Private &value)
{
    return !value.is_shared && value.packedType != 0
           && value.typeInterface()->typeId.loadRelaxed() == QMetaType::QString;
}

// A copy of a reading, for one that a nested walk may replace where it lies. A plain number is
// copied as its bytes and needs no destruction; a text is copied as its bytes with its block
// counted once more, which is what QVariant's copy does through two calls of the type's
// interface; anything else is copied by QVariant.
class KeptReading {
public:
    Q_ALWAYS_INLINE explicit KeptReading(const QVariant &value)
    {
        const QVariant::Private &given = value.data_ptr();
        if (holdsPlainNumber(given)) {
            m_kind = Kind::Bytes;
            new (&m_value) QVariant();
            m_value.data_ptr() = given;
        } else if (holdsTextInPlace(given)) {
            m_kind = Kind::Text;
            new (&m_value) QVariant();
            QVariant::Private &kept = m_value.data_ptr();
            kept = given;
            new (static_cast<void *>(&kept.data)) QString(*static_cast<const QString *>(given.storage()));
        } else {
            m_kind = Kind::General;
            new (&m_value) QVariant(value);
        }
    }
    Q_ALWAYS_INLINE ~KeptReading()
    {
        if (m_kind == Kind::Text)
            static_cast<QString *>(static_cast<void *>(&m_value.data_ptr().data))->~QString();
        else if (m_kind == Kind::General)
            m_value.~QVariant();
    }
    KeptReading(const KeptReading &) = delete;
    KeptReading &operator=(const KeptReading &) = delete;

    const QVariant &value() const { return m_value; }

private:
    union {
        QVariant m_value;
    };
    enum class Kind : quint8 { Bytes, Text, General };
    Kind m_kind;
};

// sameScalarBits for two values of one interface, neither of them null, whose type is typeId.
Q_ALWAYS_INLINE bool sameScalarBytes(const QVariant::Private &x, const QVariant::Private &y, int typeId)
{
    switch (typeId) {
    case QMetaType::Bool:
        return *static_cast<const bool *>(x.storage()) == *static_cast<const bool *>(y.storage());
    case QMetaType::Int:
    case QMetaType::UInt:
        return std::memcmp(x.storage(), y.storage(), sizeof(int)) == 0;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return std::memcmp(x.storage(), y.storage(), sizeof(qint64)) == 0;
    default:
        return false;
    }
}

// Whether a and b hold one number or truth value of one type with the same bytes, so that a kept
// result of a calculation or conversion may stand for a new one (0 and -0 differ). False for every
// other type and for null values.
Q_ALWAYS_INLINE bool sameScalarBits(const QVariant &a, const QVariant &b)
{
    // One interface is one type; the numbers and truth values live in place, so their bytes are
    // compared without asking for the meta type, which is a call for every reading.
    const QVariant::Private &x = a.data_ptr();
    const QVariant::Private &y = b.data_ptr();
    if (x.packedType != y.packedType || x.packedType == 0 || x.is_null || y.is_null)
        return false;
    return sameScalarBytes(x, y, x.typeInterface()->typeId.loadRelaxed());
}

} // namespace tmsl
