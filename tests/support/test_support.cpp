/*
 * Reserves loopback TCP ports for tests and locates their data files. Both port helpers bind
 * without naming a port, so the kernel picks a free one, and read the number back with
 * getsockname; neither ever listens. The file helpers build on each other: the data folder comes
 * from TMSL_TEST_DATA or the source file, the corpus folder is searched upwards from there, and
 * its seeds are read from the folder found.
 */
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tmsl::test {

quint16 freeTcpPort()
{
    // Never closed: a port handed back while a client of this process still reconnects to it
    // could reach another test's peer.
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0)
        return 0;
    const int reuse = 1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // SO_REUSEADDR has to be set before bind to count for it. On success the address then holds
    // the port the kernel chose.
    if (::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse) != 0
        || ::bind(socket, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0
        || ::getsockname(socket, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        ::close(socket);
        return 0;
    }
    return ntohs(address.sin_port);
}

ClosedTcpPort::ClosedTcpPort()
{
    // No SO_REUSEADDR: a server asking for this port then fails instead of sharing it.
    m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_socket < 0)
        return;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // On failure the port stays 0 and the destructor still closes the socket.
    if (::bind(m_socket, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0
        && ::getsockname(m_socket, reinterpret_cast<sockaddr *>(&address), &length) == 0)
        m_port = ntohs(address.sin_port);
}

ClosedTcpPort::~ClosedTcpPort()
{
    if (m_socket >= 0)
        ::close(m_socket);
}

QString testDataDir()
{
    return qEnvironmentVariable("TMSL_TEST_DATA");
}

QString testDataDir(const char *sourceFile)
{
    const QString dir = testDataDir();
    return dir.isEmpty() ? QFileInfo(QString::fromLocal8Bit(sourceFile)).absolutePath() : dir;
}

QString fuzzCorpusDir(const char *sourceFile, const QString &target)
{
    const QString path = QStringLiteral("fuzz/corpus/") + target;
    QDir dir(testDataDir(sourceFile));
    // Checks the start folder and up to five parents.
    for (int up = 0; up < 6; ++up) {
        if (dir.exists(path))
            return dir.filePath(path);
        if (!dir.cdUp())
            break;
    }
    return {};
}

QList<std::pair<QString, QByteArray>> fuzzCorpus(const char *sourceFile, const QString &target)
{
    const QString path = fuzzCorpusDir(sourceFile, target);
    if (path.isEmpty())
        return {};
    const QDir dir(path);
    QList<std::pair<QString, QByteArray>> seeds;
    for (const QString &name : dir.entryList(QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(name));
        // One unreadable seed empties the whole result, so a test never runs on part of a corpus.
        if (!file.open(QIODevice::ReadOnly))
            return {};
        seeds.append({name, file.readAll()});
    }
    return seeds;
}

} // namespace tmsl::test
