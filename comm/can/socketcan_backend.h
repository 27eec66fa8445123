#pragma once

// The driver of one raw CAN socket of the Linux kernel, bound to a network interface such as can0.

#include "comm/can/can_backend.h"
#include "core/can/can_channels.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <sys/socket.h>
#include <sys/types.h>

#include <functional>
#include <optional>

class QSocketNotifier;

namespace tmsl {

namespace SocketCan {

// Bytes of the kernel's classic and FD frame layouts.
inline constexpr int kClassicFrameSize = 16;
inline constexpr int kFdFrameSize = 72;

// The frame in the kernel's layout: 16 bytes classic, 72 bytes FD. Identifier word with bit 31 for
// an extended and bit 30 for a remote frame; FD flags bit 0 for the bit-rate switch; reserved bytes
// and a remote frame's data zero. The payload is cut at 8 (classic) or 64 (FD) bytes: callers
// refuse longer payloads first.
QByteArray encodeFrame(const CanFrame &frame);

// One read from the socket turned into a frame or a bus-state step. A data or remote frame comes
// back without its times. An error frame moves state and the transmit flags (busOff, and
// busOffCount once per false-to-true change) and gives none; so does a read of any size but 16 or
// 72 bytes, which changes nothing. Never reads past length bytes.
std::optional<CanFrame> convertRead(const unsigned char *bytes, qsizetype length, CanBusState &state,
                                    CanTransmitState &transmit);

} // namespace SocketCan

class SocketCanBackend : public CanBackend {
    Q_OBJECT
public:
    // The system calls the driver makes. Each has the C library's contract (-1 and errno on
    // failure); tests put a fake kernel in their place.
    struct SystemCalls {
        std::function<int(int domain, int type, int protocol)> socket;
        std::function<int(int fd, unsigned long request, void *argument)> ioctl;
        std::function<int(int fd, int level, int name, const void *value, socklen_t length)> setsockopt;
        std::function<int(int fd, const sockaddr *address, socklen_t length)> bind;
        std::function<ssize_t(int fd, void *buffer, size_t size)> read;
        std::function<ssize_t(int fd, const void *buffer, size_t size)> write;
        std::function<int(int fd)> close;

        // The C library's own functions.
        static SystemCalls library();
    };

    explicit SocketCanBackend(SystemCalls calls = SystemCalls::library());
    // Closes the socket.
    ~SocketCanBackend() override;

    // Opens settings.channel (trimmed) as a raw socket for classic, or with settings.fd for FD
    // frames too. The interface is never configured: when it is down or not in FD mode the error
    // names the command that would bring it up. Starts from the Normal bus state with busOff
    // cleared and describes itself as "SocketCAN " and the channel as given.
    bool open(const CanSettings &settings, QString *error = nullptr) override;
    // Closes the socket; the description and the bus state stay.
    void close() override;
    bool isOpen() const override { return m_socket >= 0; }
    // Writes at once; a full write emits framesSent with this one frame. Refuses while closed or
    // closing, while the bus is off, an FD frame on a classic socket, and payloads over 8 bytes
    // classic or 64 bytes FD; nothing is written then.
    bool send(const CanFrame &frame, QString *error = nullptr) override;
    QString description() const override { return m_description; }

    // Reads what the socket holds, at most 512 reads (one batch of framesReceived, then at most
    // one busStateChanged). A read error delivers the frames already read, closes the driver and
    // emits failed. Runs on each activation of the read notifier.
    void readAll();

    // The CAN interfaces of the machine: entries of folder whose "type" file holds 280, sorted by
    // name, each with its name as name and label. Entries without a readable type are skipped.
    static QList<CanChannel> channels(const QString &folder = QStringLiteral("/sys/class/net"));

private:
    SystemCalls m_calls;
    int m_socket = -1;
    bool m_fdMode = false;
    QSocketNotifier *m_notifier = nullptr;
    QString m_description;
    CanBusState m_busState = CanBusState::Normal;
};

} // namespace tmsl
