#pragma once

#include <QHash>
#include <QList>
#include <QMetaType>
#include <QPair>
#include <QString>
#include <QVariant>

namespace tmsl {

// One decoded record: fields in insertion order, with an index by key (exact, case-sensitive).
struct Message {
    QList<QPair<QString, QVariant>> pairs;
    QHash<QString, qsizetype> index;

    // Replaces the value of an existing key where it stands; otherwise appends.
    void insert(const QString &key, const QVariant &value)
    {
        const auto it = index.constFind(key);
        if (it != index.constEnd()) {
            pairs[*it].second = value;
            return;
        }
        index.insert(key, pairs.size());
        pairs.append({key, value});
    }

    // The stored value (even when null or invalid), or defaultValue when the key is absent.
    QVariant value(const QString &key, const QVariant &defaultValue = {}) const
    {
        const auto it = index.constFind(key);
        return it == index.constEnd() ? defaultValue : pairs.at(*it).second;
    }

    bool contains(const QString &key) const { return index.contains(key); }
    qsizetype size() const { return pairs.size(); }
    bool isEmpty() const { return pairs.isEmpty(); }

    friend bool operator==(const Message &a, const Message &b) { return a.pairs == b.pairs; }
    friend bool operator!=(const Message &a, const Message &b) { return !(a == b); }
};

} // namespace tmsl

Q_DECLARE_METATYPE(tmsl::Message)
