#pragma once

#include <QProcess>
#include <QString>

namespace tmsl::test {

// Two joined pseudo-terminals made by socat ("socat -d -d pty,raw,echo=0 pty,raw,echo=0"): bytes
// written to one device come out of the other. Stopped by its own pid, at the latest by the
// destructor.
class SocatPair {
public:
    SocatPair() = default;
    ~SocatPair();
    SocatPair(const SocatPair &) = delete;
    SocatPair &operator=(const SocatPair &) = delete;

    // Starts socat and waits (at most 5 s) for both device paths on its stderr; false with a reason.
    bool start(QString *error);
    // Terminates socat and waits for it; the devices vanish with it.
    void stop();
    // Kills socat at once, as a device that is unplugged.
    void kill();
    const QString &deviceA() const { return m_deviceA; }
    const QString &deviceB() const { return m_deviceB; }

private:
    QProcess m_process;
    QString m_deviceA;
    QString m_deviceB;
};

} // namespace tmsl::test
