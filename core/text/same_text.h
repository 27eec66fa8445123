#pragma once

#include <QString>

namespace tmsl {

// Whether two texts are equal, told without comparing characters when both refer to the same ones:
// a copy of a text shares them, and a raw text without a reference count (a literal, an interned
// key) is one that QString::isSharedWith never finds shared. Per-record and per-read paths compare
// such copies far more often than texts that merely happen to be equal.
inline bool sameText(const QString &a, const QString &b)
{
    return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
}

} // namespace tmsl
