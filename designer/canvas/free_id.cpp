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
    // Kept by base rather than by stem: a paste asks for a few types hundreds of times each. Two
    // bases of one stem each resume their own search, which still skips only taken counters.
    auto next = m_next.find(base);
    if (next == m_next.end())
        next = m_next.insert(base, Next{idStem(base), 1});
    for (;; ++next->counter) {
        QString candidate = next->stem + QString::number(next->counter);
        if (!contains(candidate)) {
            m_taken.insert(candidate);
            ++next->counter;
            return candidate;
        }
    }
}

} // namespace tmsl
