#pragma once

// Sets the process's time zone (the TZ variable) for as long as it lives.

#include <QByteArray>
#include <QtGlobal>

#include <ctime>

namespace tmsl::test {

class ZoneScope {
public:
    explicit ZoneScope(const QByteArray &zone) : m_had(qEnvironmentVariableIsSet("TZ")), m_previous(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~ZoneScope()
    {
        if (m_had)
            qputenv("TZ", m_previous);
        else
            qunsetenv("TZ");
        tzset();
    }
    ZoneScope(const ZoneScope &) = delete;
    ZoneScope &operator=(const ZoneScope &) = delete;

private:
    bool m_had;
    QByteArray m_previous;
};

} // namespace tmsl::test
