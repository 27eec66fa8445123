#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace tmsl::test {

// A mosquitto broker for one test class, on free loopback ports only, ended by its own process id.
// Listeners: an anonymous one, one that wants the user kUser with kPassword, and with Tls a TLS
// one whose CA and server certificate (IP 127.0.0.1) are made here with the openssl program.
// Persistence is off; the broker logs every type into a file of its folder for the test to read,
// or, WithoutMessages, everything but its debug lines (one per message in and out: at tens of
// thousands of messages a second writing them is most of the broker's work); subscriptions are
// logged either way.
class MosquittoBroker {
public:
    enum class Listeners { Plain, WithTls };
    enum class Logging { Everything, WithoutMessages };

    static constexpr const char *kUser = "user";
    static constexpr const char *kPassword = "secret";

    explicit MosquittoBroker(Listeners listeners = Listeners::Plain, Logging logging = Logging::Everything);
    // Ends the broker.
    ~MosquittoBroker();

    // Makes the configuration (and certificates) on the first call, then starts the broker on the
    // same ports every time and waits until every listener accepts. False with the reason in error.
    bool start(QString *error);
    // Ends the broker: SIGTERM lets it say goodbye to its clients, SIGKILL drops them.
    enum class Stop { Terminate, Kill };
    void stop(Stop how = Stop::Terminate);
    bool isRunning() const;

    // Everything the broker logged since it was first started (restarts append to the same file).
    QString log();

    quint16 openPort = 0;
    quint16 passwordPort = 0;
    quint16 tlsPort = 0;   // 0 without TLS
    QString caFile;        // the CA that signed the server certificate; empty without TLS

private:
    bool prepare(QString *error);
    bool makeCertificates(QString *error);

    Listeners m_listeners;
    Logging m_logging;
    QTemporaryDir m_dir;
    QString m_config;
    QProcess m_process;
    QString m_log;
};

} // namespace tmsl::test
