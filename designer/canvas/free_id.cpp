#include "designer/canvas/free_id.h"

namespace tmsl {

QString freeId(const QString &base, const QSet<QString> &taken)
{
    QString stem = base;
    if (!stem.isEmpty())
        stem[0] = stem.at(0).toLower();
    // At most taken.size() + 1 candidates: the set cannot hold them all.
    for (qsizetype counter = 1;; ++counter) {
        QString candidate = stem + QString::number(counter);
        if (!taken.contains(candidate))
            return candidate;
    }
}

} // namespace tmsl
