#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <utility>

namespace tmsl::test {

// A TCP port on 127.0.0.1 that was free a moment ago (the peer started on it may still race).
quint16 freeTcpPort();

// A TCP port on 127.0.0.1 where nothing listens for as long as this lives: a bound socket without
// a listen holds it, so a connection to it is refused and no other test's server is handed it (a
// port merely free a moment ago may meet another test's peer, which then records the strays).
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
