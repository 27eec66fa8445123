#include "core/text/json_members.h"

namespace tmsl {

namespace {

// Up to this many members a scan of the decoded keys beats QJsonObject's search.
constexpr qsizetype kMostMembersRead = 24;

} // namespace

JsonMembers::JsonMembers(const QJsonObject &object) : m_object(object)
{
    if (object.size() > kMostMembersRead)
        return;
    m_read = true;
    m_members.reserve(object.size());
    for (auto it = object.constBegin(); it != object.constEnd(); ++it)
        m_members.append({it.key(), it.value()});
}

QJsonValue JsonMembers::value(QLatin1StringView key) const
{
    if (!m_read)
        return m_object.value(key);
    for (const auto &[name, value] : m_members) {
        if (name == key)
            return value;
    }
    return QJsonValue(QJsonValue::Undefined);
}

} // namespace tmsl
