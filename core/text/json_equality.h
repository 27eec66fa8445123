#pragma once

#include <QJsonObject>
#include <QJsonValue>

namespace tmsl {

// Whether the two values are equal. QJsonValue's own equality compares two objects key by key even
// when they share their data; the objects' equality sees that first, so a value kept unchanged (an
// implicitly shared copy) is told equal at once.
inline bool sameJsonValue(const QJsonValue &left, const QJsonValue &right)
{
    if (left.isObject() && right.isObject())
        return left.toObject() == right.toObject();
    return left == right;
}

} // namespace tmsl
