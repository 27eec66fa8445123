#pragma once

#include <QHash>
#include <QSet>
#include <QString>

#include <utility>

namespace tmsl {

// The base with its first character lower-cased, followed by the smallest counter from 1 that the
// set does not hold: "PushButton" gives pushButton1, then pushButton2. Case-sensitive.
QString freeId(const QString &base, const QSet<QString> &taken);

// Hands out the ids freeId would give for a set that only grows: each id taken joins the set, and
// the search for a stem resumes where its last one stopped instead of from 1, since every counter
// below it is still taken. Given a base set, the set is the base and the ids held here: a paste
// beside thousands of widgets asks the scene's ids without copying them.
class FreeIds
{
public:
    explicit FreeIds(QSet<QString> taken = {}) : m_taken(std::move(taken)) {}
    // The base must outlive this and stay as it is while ids are taken.
    FreeIds(const QSet<QString> &base, QSet<QString> taken) : m_base(&base), m_taken(std::move(taken)) {}

    // freeId(base, the set), then inserted into the set.
    QString take(const QString &base);
    void insert(const QString &id) { m_taken.insert(id); }
    bool contains(const QString &id) const { return m_taken.contains(id) || (m_base && m_base->contains(id)); }
    // The ids held beside the base.
    const QSet<QString> &taken() const { return m_taken; }
    QSet<QString> release() { m_next.clear(); return std::exchange(m_taken, {}); }

private:
    // Where the search for a base resumes: its stem, made once, and the next counter to try.
    struct Next {
        QString stem;
        qsizetype counter = 1;
    };
    const QSet<QString> *m_base = nullptr;
    QSet<QString> m_taken;
    QHash<QString, Next> m_next;
};

} // namespace tmsl
