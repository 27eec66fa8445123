/*
 * Runs socat as a child process and learns the two device paths by reading its messages. The paths
 * are set only when both have been found, and stopping clears them again.
 */
#include "tests/support/socat_pair.h"

#include <QDeadlineTimer>
#include <QRegularExpression>

#include <csignal>
#include <sys/types.h>

namespace tmsl::test {

SocatPair::~SocatPair()
{
    stop();
}

bool SocatPair::start(QString *error)
{
    stop();
    // waitForReadyRead wakes only for the current read channel, and socat reports its devices on
    // standard error.
    m_process.setReadChannel(QProcess::StandardError);
    m_process.start(QStringLiteral("socat"), {"-d", "-d", "pty,raw,echo=0", "pty,raw,echo=0"});
    if (!m_process.waitForStarted(3000)) {
        *error = m_process.errorString();
        return false;
    }
    static const QRegularExpression pty(QStringLiteral("PTY is (\\S+)"));
    QStringList devices;
    QByteArray log;
    QDeadlineTimer deadline(5000);
    while (devices.size() < 2 && !deadline.hasExpired()
           && m_process.waitForReadyRead(int(deadline.remainingTime()))) {
        log += m_process.readAllStandardError();
        // The whole log is matched again after each read, so earlier finds must go first: with one
        // path in each of two reads, the list would otherwise hold the first path twice.
        devices.clear();
        for (auto it = pty.globalMatch(QString::fromLocal8Bit(log)); it.hasNext();)
            devices.append(it.next().captured(1));
    }
    if (devices.size() < 2) {
        *error = QStringLiteral("socat gave no pty pair: ") + QString::fromLocal8Bit(log);
        stop();
        return false;
    }
    m_deviceA = devices.at(0);
    m_deviceB = devices.at(1);
    return true;
}

void SocatPair::stop()
{
    // The check is needed: without a process processId is 0, and signalling pid 0 would hit the
    // test's own process group.
    if (m_process.state() != QProcess::NotRunning) {
        ::kill(pid_t(m_process.processId()), SIGTERM);
        if (!m_process.waitForFinished(3000)) {
            ::kill(pid_t(m_process.processId()), SIGKILL);
            m_process.waitForFinished(3000);
        }
    }
    m_deviceA.clear();
    m_deviceB.clear();
}

// Unlike stop, this keeps the device paths, so a test can still name the devices that vanished.
void SocatPair::kill()
{
    if (m_process.state() != QProcess::NotRunning) {
        ::kill(pid_t(m_process.processId()), SIGKILL);
        m_process.waitForFinished(3000);
    }
}

} // namespace tmsl::test
