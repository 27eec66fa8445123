#pragma once

#include <QList>
#include <QString>

namespace tmsl::test {

// A TCP listener on 127.0.0.1 that never accepts, made with listen(fd, 0) and its backlog filled
// by raw connects of its own: the kernel then drops further SYNs, so a client's attempt hangs in
// connecting state without any packet leaving loopback. Everything closes with the object.
class NeverAcceptingListener {
public:
    NeverAcceptingListener() = default;
    ~NeverAcceptingListener();
    NeverAcceptingListener(const NeverAcceptingListener &) = delete;
    NeverAcceptingListener &operator=(const NeverAcceptingListener &) = delete;

    // Listens on a port held for the process (freeTcpPort) and fills the backlog; false with a reason.
    bool start(QString *error);
    quint16 port() const { return m_port; }

private:
    void closeAll();

    int m_listener = -1;
    QList<int> m_fillers;
    quint16 m_port = 0;
};

} // namespace tmsl::test
