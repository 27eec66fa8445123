#pragma once

#include <QMetaType>
#include <QVariant>

#include <cstring>

namespace tmsl {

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
    switch (x.typeInterface()->typeId.loadRelaxed()) {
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

} // namespace tmsl
