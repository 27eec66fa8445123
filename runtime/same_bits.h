#pragma once

#include <QMetaType>
#include <QVariant>

#include <cstring>

namespace tmsl {

// Whether a and b hold one number or truth value of one type with the same bytes, so that a kept
// result of a calculation or conversion may stand for a new one (0 and -0 differ). False for every
// other type and for null values.
inline bool sameScalarBits(const QVariant &a, const QVariant &b)
{
    const int type = a.typeId();
    if (type != b.typeId() || a.data_ptr().is_null || b.data_ptr().is_null)
        return false;
    switch (type) {
    case QMetaType::Bool:
        return *static_cast<const bool *>(a.constData()) == *static_cast<const bool *>(b.constData());
    case QMetaType::Int:
    case QMetaType::UInt:
        return std::memcmp(a.constData(), b.constData(), sizeof(int)) == 0;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return std::memcmp(a.constData(), b.constData(), sizeof(qint64)) == 0;
    default:
        return false;
    }
}

} // namespace tmsl
