#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QLatin1StringView>
#include <QList>
#include <QString>

#include <utility>

namespace tmsl {

// The members of a small JSON object read out once, for code that asks it for many keys, most of
// them absent: QJsonObject::value decodes and compares the stored keys on every call, and a
// binding of a few members was asked for some thirty. Answers are QJsonObject's own.
class JsonMembers {
public:
    explicit JsonMembers(const QJsonObject &object);

    // As QJsonObject::value: undefined for a missing key.
    QJsonValue value(QLatin1StringView key) const;
    bool contains(QLatin1StringView key) const { return !value(key).isUndefined(); }

private:
    // A larger object is asked directly, where a look-up compares few keys.
    QJsonObject m_object;
    QList<std::pair<QString, QJsonValue>> m_members;
    bool m_read = false;
};

} // namespace tmsl
