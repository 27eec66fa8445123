#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <utility>

namespace tmsl::test {

// A free TCP port on 127.0.0.1, kept for this process until it ends; 0 when none could be bound.
// A socket bound to it with SO_REUSEADDR and never listening holds it: the kernel gives it to no
// socket that asks for any port, so no other test's peer or client is handed it, and a client
// that reconnects to it while its server is down is refused. A server of this process that sets
// SO_REUSEADDR (QTcpServer, libmodbus, snap7, mosquitto all do) still listens on it, again and
// again.
quint16 freeTcpPort();

// A TCP port on 127.0.0.1 where nothing listens for as long as this lives: a socket bound without
// SO_REUSEADDR and never listening holds it, so a connection to it is refused and no server, not
// even one of this process, listens on it.
class ClosedTcpPort {
public:
    ClosedTcpPort();
    ~ClosedTcpPort();
    ClosedTcpPort(const ClosedTcpPort &) = delete;
    ClosedTcpPort &operator=(const ClosedTcpPort &) = delete;
    // 0 when no socket could be bound.
    quint16 port() const { return m_port; }

private:
    int m_socket = -1;
    quint16 m_port = 0;
};

// Folder of the test's own fixtures (tests/<layer>/), as passed by CTest.
QString testDataDir();
// The same, and for a run by hand the folder of the given source file (pass __FILE__).
QString testDataDir(const char *sourceFile);
// The seed corpus of a fuzz target (fuzz/corpus/<target>), found upwards from the test's data
// folder; empty when there is none.
QString fuzzCorpusDir(const char *sourceFile, const QString &target);
// The seeds of that corpus by file name, in name order; empty when it is missing or unreadable.
QList<std::pair<QString, QByteArray>> fuzzCorpus(const char *sourceFile, const QString &target);

} // namespace tmsl::test
