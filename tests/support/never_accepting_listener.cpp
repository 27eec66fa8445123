/*
 * Sets up a loopback port on which a client's connect hangs. The listening socket is opened first,
 * then two sockets of its own connect to it and stay open, since they are what keeps the queue
 * full. Each failure on the way records its reason and closes everything opened so far.
 */
#include "tests/support/never_accepting_listener.h"

#include "tests/support/test_support.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tmsl::test {

namespace {

sockaddr_in loopback(quint16 port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// Reads errno, so it must be called before closeAll or another system call can overwrite the
// value.
QString systemError(const char *what)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
}

} // namespace

NeverAcceptingListener::~NeverAcceptingListener()
{
    closeAll();
}

// Returns the object to its initial state, so it can run repeatedly: at the top of start, on
// failure and in the destructor.
void NeverAcceptingListener::closeAll()
{
    for (const int fd : std::as_const(m_fillers))
        ::close(fd);
    m_fillers.clear();
    if (m_listener >= 0)
        ::close(m_listener);
    m_listener = -1;
    m_port = 0;
}

bool NeverAcceptingListener::start(QString *error)
{
    closeAll();
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listener < 0) {
        *error = systemError("socket");
        return false;
    }
    // A held port: a client still retrying its handshake after this listener is gone is refused,
    // not handed to another test's peer.
    const int reuse = 1;
    sockaddr_in address = loopback(freeTcpPort());
    socklen_t length = sizeof address;
    // SO_REUSEADDR has to be set before bind to have an effect on it. getsockname then reads back
    // the port actually bound, which the fillers connect to.
    if (::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse) != 0
        || ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), length) != 0 || ::listen(m_listener, 0) != 0
        || ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        *error = systemError("listen");
        closeAll();
        return false;
    }
    m_port = ntohs(address.sin_port);
    // A backlog of 0 still queues one finished handshake; the first filler takes that place, the
    // second waits in SYN-SENT like the client under test will.
    for (int i = 0; i < 2; ++i) {
        // Non-blocking, because the second connect is not expected to finish and would otherwise
        // hang start; EINPROGRESS is therefore no error below.
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) {
            *error = systemError("socket");
            closeAll();
            return false;
        }
        // Stored before connecting, so that closeAll also closes it when the connect fails.
        m_fillers.append(fd);
        const sockaddr_in target = loopback(m_port);
        if (::connect(fd, reinterpret_cast<const sockaddr *>(&target), sizeof target) != 0 && errno != EINPROGRESS) {
            *error = systemError("connect");
            closeAll();
            return false;
        }
        // Only the first filler is waited for: it must hold the queue's place before the second
        // one tries. poll gives 0 after 2 seconds and -1 on error, and both count as failure.
        if (i == 0) {
            pollfd writable{fd, POLLOUT, 0};
            if (::poll(&writable, 1, 2000) <= 0) {
                *error = QStringLiteral("the first filler did not connect");
                closeAll();
                return false;
            }
        }
    }
    return true;
}

} // namespace tmsl::test
