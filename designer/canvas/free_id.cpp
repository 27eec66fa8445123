#include "designer/canvas/free_id.h"

namespace tmsl {

namespace {

QString idStem(const QString &base)
{
    QString stem = base;
    if (!stem.isEmpty())
        stem[0] = stem.at(0).toLower();
    return stem;
}

} // namespace

QString freeId(const QString &base, const QSet<QString> &taken)
{
    const QString stem = idStem(base);
    // At most taken.size() + 1 candidates: the set cannot hold them all.
    for (qsizetype counter = 1;; ++counter) {
        QString candidate = stem + QString::number(counter);
        if (!taken.contains(candidate))
            return candidate;
    }
}

QString FreeIds::take(const QString &base)
{
    const QString stem = idStem(base);
    qsizetype &counter = m_nextCounter[stem];
    if (counter < 1)
        counter = 1;
    for (;; ++counter) {
        QString candidate = stem + QString::number(counter);
        if (!contains(candidate)) {
            m_taken.insert(candidate);
            ++counter;
            return candidate;
        }
    }
}

} // namespace tmsl
