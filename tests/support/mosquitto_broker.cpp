/*
 * Runs a real mosquitto process for a test, with its configuration, password file, certificates
 * and log in one temporary folder. Starting goes through a preparation that does its work once and
 * remembers the configuration path, so later starts reuse that file and its ports. The openssl and
 * mosquitto_passwd helpers run to completion before the broker is launched. Failures come back as
 * false with a text for the test to show.
 */
#include "tests/support/mosquitto_broker.h"

#include "tests/support/test_support.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTcpSocket>
#include <QThread>

#include <pwd.h>
#include <unistd.h>

namespace tmsl::test {

namespace {

// Blocks until the program ends; only a normal exit with code 0 is success. Failing to start,
// crashing or running past 30 seconds all end in the same message, with whatever was printed.
bool run(const QString &program, const QStringList &arguments, QString *error)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        return true;
    *error = program + QStringLiteral(" failed: ") + QString::fromLocal8Bit(process.readAll());
    return false;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Tests only that a TCP connection opens within 200 ms; on the TLS port no handshake is made.
bool accepts(quint16 port)
{
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, port);
    return probe.waitForConnected(200);
}

} // namespace

MosquittoBroker::MosquittoBroker(Listeners listeners, Logging logging) : m_listeners(listeners), m_logging(logging)
{
    m_process.setProcessChannelMode(QProcess::MergedChannels);
}

// Runs before the members are destroyed, so the broker is dealt with before m_dir removes the
// folder it logs into.
MosquittoBroker::~MosquittoBroker()
{
    stop(Stop::Terminate);
}

// Makes a CA, then a server key with a signing request, then the certificate, which needs the
// files of both earlier steps. caFile is set only once all three have succeeded.
bool MosquittoBroker::makeCertificates(QString *error)
{
    const QString ca = m_dir.filePath(QStringLiteral("ca.crt"));
    const QString caKey = m_dir.filePath(QStringLiteral("ca.key"));
    const QString key = m_dir.filePath(QStringLiteral("server.key"));
    const QString request = m_dir.filePath(QStringLiteral("server.csr"));
    const QString certificate = m_dir.filePath(QStringLiteral("server.crt"));
    const QString extensions = m_dir.filePath(QStringLiteral("server.ext"));
    // -nodes leaves the private keys unencrypted; otherwise a passphrase would be asked for with
    // nobody there to type it.
    const QStringList ecKey{QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                            QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
    if (!writeFile(extensions, "basicConstraints=CA:FALSE\nsubjectAltName=IP:127.0.0.1\n"
                               "keyUsage=digitalSignature,keyEncipherment\nextendedKeyUsage=serverAuth\n")) {
        *error = QStringLiteral("cannot write ") + extensions;
        return false;
    }
    if (!run(QStringLiteral("openssl"),
             QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ecKey
                 + QStringList{QStringLiteral("-keyout"), caKey, QStringLiteral("-out"), ca, QStringLiteral("-days"),
                               QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=Tamsel test CA")},
             error))
        return false;
    if (!run(QStringLiteral("openssl"),
             QStringList{QStringLiteral("req")} + ecKey
                 + QStringList{QStringLiteral("-keyout"), key, QStringLiteral("-out"), request, QStringLiteral("-subj"),
                               QStringLiteral("/CN=127.0.0.1")},
             error))
        return false;
    if (!run(QStringLiteral("openssl"),
             {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), request, QStringLiteral("-CA"), ca,
              QStringLiteral("-CAkey"), caKey, QStringLiteral("-CAcreateserial"), QStringLiteral("-out"), certificate,
              QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-extfile"), extensions},
             error))
        return false;
    caFile = ca;
    return true;
}

bool MosquittoBroker::prepare(QString *error)
{
    // m_config is filled at the very end of a successful run and so doubles as the done mark:
    // after a failure the next start repeats everything, port choice included.
    if (!m_config.isEmpty())
        return true;
    if (!m_dir.isValid()) {
        *error = QStringLiteral("no temporary folder");
        return false;
    }
    const QString passwords = m_dir.filePath(QStringLiteral("passwords"));
    if (!run(QStringLiteral("mosquitto_passwd"),
             {QStringLiteral("-c"), QStringLiteral("-b"), passwords, QString::fromLatin1(kUser), QString::fromLatin1(kPassword)},
             error))
        return false;
    openPort = freeTcpPort();
    passwordPort = freeTcpPort();
    // Started as root, the broker would switch to its own user, who cannot read this folder.
    const passwd *account = ::getpwuid(::geteuid());
    // The log goes to a file: on a pipe the broker's standard output is block-buffered and would
    // show nothing while the test reads it.
    const QString logTypes = m_logging == Logging::Everything
                                 ? QStringLiteral("log_type all\n")
                                 : QStringLiteral("log_type error\nlog_type warning\nlog_type notice\nlog_type information\n"
                                                  "log_type subscribe\nlog_type unsubscribe\n");
    // Each arg call fills the lowest-numbered place left, so the calls follow the numbers, not the
    // positions in the text: the fifth call gives the log path to %5, though that stands above %2.
    // With per_listener_settings, allow_anonymous and password_file belong to the listener line
    // above them, so the line order matters.
    QString config = QStringLiteral("user %1\nper_listener_settings true\npersistence false\n"
                                    "log_dest file %5\n%6"
                                    "listener %2 127.0.0.1\nallow_anonymous true\n"
                                    "listener %3 127.0.0.1\nallow_anonymous false\npassword_file %4\n")
                         .arg(QString::fromLocal8Bit(account ? account->pw_name : "root"))
                         .arg(openPort)
                         .arg(passwordPort)
                         .arg(passwords)
                         .arg(m_dir.filePath(QStringLiteral("mosquitto.log")))
                         .arg(logTypes);
    if (m_listeners == Listeners::WithTls) {
        if (!makeCertificates(error))
            return false;
        // Stays 0 until the certificates exist; start probes a third port only when this is set.
        tlsPort = freeTcpPort();
        config += QStringLiteral("listener %1 127.0.0.1\nallow_anonymous true\ncafile %2\ncertfile %3\nkeyfile %4\n")
                      .arg(tlsPort)
                      .arg(caFile, m_dir.filePath(QStringLiteral("server.crt")), m_dir.filePath(QStringLiteral("server.key")));
    }
    const QString path = m_dir.filePath(QStringLiteral("mosquitto.conf"));
    if (!writeFile(path, config.toUtf8())) {
        *error = QStringLiteral("cannot write ") + path;
        return false;
    }
    m_config = path;
    return true;
}

bool MosquittoBroker::start(QString *error)
{
    if (!prepare(error))
        return false;
    m_process.start(QStringLiteral("mosquitto"), {QStringLiteral("-c"), m_config});
    // Started means only that the program runs; its listeners may not be open yet, hence the
    // probing below.
    if (!m_process.waitForStarted(3000)) {
        *error = QStringLiteral("mosquitto did not start");
        return false;
    }
    QList<quint16> ports{openPort, passwordPort};
    if (tlsPort != 0)
        ports.append(tlsPort);
    QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired() && m_process.state() == QProcess::Running) {
        if (std::all_of(ports.cbegin(), ports.cend(), accepts))
            return true;
        QThread::msleep(50);
    }
    *error = QStringLiteral("mosquitto does not accept: ") + QString::fromLocal8Bit(m_process.readAll()) + log();
    return false;
}

void MosquittoBroker::stop(Stop how)
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    if (how == Stop::Kill)
        m_process.kill();
    else
        m_process.terminate();
    // A broker still running 3 seconds after SIGTERM is killed. The wait also lets QProcess reach
    // NotRunning, which the next start needs.
    if (!m_process.waitForFinished(3000)) {
        m_process.kill();
        m_process.waitForFinished(1000);
    }
}

// QProcess updates this state while events are handled or in its own wait calls, so an exit the
// test has not waited for can show late.
bool MosquittoBroker::isRunning() const
{
    return m_process.state() == QProcess::Running;
}

// Reads the whole file anew each time; if it cannot be opened, the text of the last successful
// read is returned, at first empty.
QString MosquittoBroker::log()
{
    QFile file(m_dir.filePath(QStringLiteral("mosquitto.log")));
    if (file.open(QIODevice::ReadOnly))
        m_log = QString::fromLocal8Bit(file.readAll());
    return m_log;
}

} // namespace tmsl::test
