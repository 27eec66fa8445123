#include "comm/can/socketcan_backend.h"

#include "core/text/error_text.h"
#include "core/text/translation.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSocketNotifier>

#include <linux/can.h>
#include <linux/can/raw.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tmsl {

static_assert(sizeof(can_frame) == SocketCan::kClassicFrameSize);
static_assert(sizeof(canfd_frame) == SocketCan::kFdFrameSize);

namespace {

constexpr quint32 kExtendedBit = 0x80000000u;
constexpr quint32 kRemoteBit = 0x40000000u;
constexpr quint32 kErrorBit = 0x20000000u;
constexpr quint32 kStandardMask = 0x7FF;
constexpr quint32 kExtendedMask = 0x1FFFFFFF;
constexpr int kClassicMaxData = 8;
constexpr int kFdMaxData = 64;
constexpr quint8 kBitrateSwitchFlag = 0x01;

// Error classes in the identifier word of an error frame, and controller status in data byte 1.
constexpr quint32 kErrorController = 0x04;
constexpr quint32 kErrorBusOff = 0x40;
constexpr quint32 kErrorRestarted = 0x100;
constexpr quint8 kStatusWarning = 0x04 | 0x08;
constexpr quint8 kStatusPassive = 0x10 | 0x20;
constexpr quint8 kStatusActive = 0x40;
// The error frames the socket asks for: controller problems, bus off and restarted.
constexpr quint32 kErrorFilter = kErrorController | kErrorBusOff | kErrorRestarted;

// Each activation stops after this many reads, so a flooding bus cannot starve the owner's thread;
// the notifier fires again for what is left.
constexpr int kReadsPerActivation = 512;

// The interface type of CAN network interfaces in the system's interface folder.
constexpr int kCanInterfaceType = 280;

QString systemErrorText(int errorNumber)
{
    return QString::fromLocal8Bit(std::strerror(errorNumber));
}

void setBusOff(CanTransmitState &transmit, bool on)
{
    const bool was = transmit.busOff.exchange(on);
    if (on && !was)
        transmit.busOffCount.fetch_add(1);
}

// The next bus state after one error frame; the transmit flags follow it.
CanBusState applyErrorFrame(quint32 errorClass, quint8 status, CanBusState state, CanTransmitState &transmit)
{
    if (errorClass & kErrorBusOff) {
        setBusOff(transmit, true);
        return CanBusState::BusOff;
    }
    if (errorClass & kErrorRestarted) {
        setBusOff(transmit, false);
        return CanBusState::Normal;
    }
    if (errorClass & kErrorController) {
        std::optional<CanBusState> next;
        if (status & kStatusPassive)
            next = CanBusState::ErrorPassive;
        else if (status & kStatusWarning)
            next = CanBusState::ErrorWarning;
        else if (status & kStatusActive)
            next = CanBusState::Normal;
        if (next) {
            setBusOff(transmit, false);
            return *next;
        }
    }
    setBusOff(transmit, state == CanBusState::BusOff);
    return state;
}

} // namespace

namespace SocketCan {

QByteArray encodeFrame(const CanFrame &frame)
{
    quint32 word = frame.id & (frame.extended ? kExtendedMask : kStandardMask);
    if (frame.extended)
        word |= kExtendedBit;
    if (frame.remote)
        word |= kRemoteBit;
    if (frame.fd) {
        canfd_frame raw;
        std::memset(&raw, 0, sizeof raw);
        raw.can_id = word;
        raw.len = quint8(std::min<qsizetype>(frame.data.size(), kFdMaxData));
        raw.flags = frame.bitrateSwitch ? kBitrateSwitchFlag : 0;
        if (!frame.remote)
            std::memcpy(raw.data, frame.data.constData(), raw.len);
        return QByteArray(reinterpret_cast<const char *>(&raw), sizeof raw);
    }
    can_frame raw;
    std::memset(&raw, 0, sizeof raw);
    raw.can_id = word;
    raw.len = quint8(std::min<qsizetype>(frame.data.size(), kClassicMaxData));
    if (!frame.remote)
        std::memcpy(raw.data, frame.data.constData(), raw.len);
    return QByteArray(reinterpret_cast<const char *>(&raw), sizeof raw);
}

std::optional<CanFrame> convertRead(const unsigned char *bytes, qsizetype length, CanBusState &state,
                                    CanTransmitState &transmit)
{
    if (length != kClassicFrameSize && length != kFdFrameSize)
        return std::nullopt;
    // Both layouts share the first 8 bytes; the FD layout only adds data room.
    canfd_frame raw;
    std::memset(&raw, 0, sizeof raw);
    std::memcpy(&raw, bytes, size_t(length));
    const quint32 word = raw.can_id;
    if (word & kErrorBit) {
        state = applyErrorFrame(word & CAN_ERR_MASK, raw.data[1], state, transmit);
        return std::nullopt;
    }
    const bool fd = length == kFdFrameSize;
    CanFrame frame;
    frame.extended = (word & kExtendedBit) != 0;
    frame.id = word & (frame.extended ? kExtendedMask : kStandardMask);
    frame.remote = (word & kRemoteBit) != 0;
    frame.fd = fd;
    frame.bitrateSwitch = fd && (raw.flags & kBitrateSwitchFlag);
    const int size = std::min<int>(raw.len, fd ? kFdMaxData : kClassicMaxData);
    // A remote frame carries no data; its length is the length it asks for.
    frame.data = frame.remote ? QByteArray(size, '\0') : QByteArray(reinterpret_cast<const char *>(raw.data), size);
    return frame;
}

} // namespace SocketCan

SocketCanBackend::SystemCalls SocketCanBackend::SystemCalls::library()
{
    SystemCalls calls;
    calls.socket = [](int domain, int type, int protocol) { return ::socket(domain, type, protocol); };
    calls.ioctl = [](int fd, unsigned long request, void *argument) { return ::ioctl(fd, request, argument); };
    calls.setsockopt = [](int fd, int level, int name, const void *value, socklen_t length) {
        return ::setsockopt(fd, level, name, value, length);
    };
    calls.bind = [](int fd, const sockaddr *address, socklen_t length) { return ::bind(fd, address, length); };
    calls.read = [](int fd, void *buffer, size_t size) { return ::read(fd, buffer, size); };
    calls.write = [](int fd, const void *buffer, size_t size) { return ::write(fd, buffer, size); };
    calls.close = [](int fd) { return ::close(fd); };
    return calls;
}

SocketCanBackend::SocketCanBackend(SystemCalls calls)
    : m_calls(std::move(calls))
{
}

SocketCanBackend::~SocketCanBackend()
{
    SocketCanBackend::close();
}

bool SocketCanBackend::open(const CanSettings &settings, QString *error)
{
    close();

    const QString name = settings.channel.trimmed();
    const QByteArray nameBytes = name.toLocal8Bit();
    if (nameBytes.isEmpty())
        return fail(error, translated("请先选择 CAN 接口"));
    // The kernel keeps interface names in IFNAMSIZ bytes including the terminating zero.
    if (nameBytes.size() >= IFNAMSIZ)
        return fail(error, translated("接口名过长: %1").arg(settings.channel));

    // Only shown in the messages of a down interface or one without CAN FD.
    const QString setupCommand = CanAdapter::socketCanCommand(name, settings);

    const int fd = m_calls.socket(PF_CAN, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, CAN_RAW);
    if (fd < 0)
        return fail(error, translated("无法创建 CAN 套接字: %1").arg(systemErrorText(errno)));
    const auto giveUp = [&](const QString &text) {
        m_calls.close(fd);
        return fail(error, text);
    };

    ifreq interfaceRequest;
    std::memset(&interfaceRequest, 0, sizeof interfaceRequest);
    std::memcpy(interfaceRequest.ifr_name, nameBytes.constData(), size_t(nameBytes.size()));
    if (m_calls.ioctl(fd, SIOCGIFINDEX, &interfaceRequest) < 0)
        return giveUp(translated("没有 CAN 接口 %1: %2").arg(name, systemErrorText(errno)));
    const int interfaceIndex = interfaceRequest.ifr_ifindex;

    // Without the flags the interface may still work, so only a definite "down" stops here.
    if (m_calls.ioctl(fd, SIOCGIFFLAGS, &interfaceRequest) == 0 && !(interfaceRequest.ifr_flags & IFF_UP))
        return giveUp(translated("%1 未启用，请先执行: %2").arg(name, setupCommand));

    const bool fdMode = settings.fd;
    if (fdMode) {
        if (m_calls.ioctl(fd, SIOCGIFMTU, &interfaceRequest) < 0 || interfaceRequest.ifr_mtu != CANFD_MTU)
            return giveUp(translated("%1 没有开启 CAN FD，请执行: %2").arg(name, setupCommand));
        const int enable = 1;
        if (m_calls.setsockopt(fd, SOL_CAN_RAW, CAN_RAW_FD_FRAMES, &enable, sizeof enable) < 0)
            return giveUp(translated("无法开启 CAN FD: %1").arg(systemErrorText(errno)));
    }

    // Bus states come from these error frames; a socket without them still carries traffic.
    const can_err_mask_t errorMask = kErrorFilter;
    m_calls.setsockopt(fd, SOL_CAN_RAW, CAN_RAW_ERR_FILTER, &errorMask, sizeof errorMask);

    sockaddr_can address;
    std::memset(&address, 0, sizeof address);
    address.can_family = AF_CAN;
    address.can_ifindex = interfaceIndex;
    if (m_calls.bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) < 0)
        return giveUp(translated("无法打开 %1: %2").arg(name, systemErrorText(errno)));

    m_socket = fd;
    m_fdMode = fdMode;
    m_busState = CanBusState::Normal;
    transmitState()->busOff.store(false);
    m_description = QStringLiteral("SocketCAN %1").arg(settings.channel);
    m_notifier = new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SocketCanBackend::readAll);
    return true;
}

void SocketCanBackend::close()
{
    if (m_notifier) {
        // close may run inside the notifier's own activation (a read error), so it is only
        // switched off here and deleted once that activation has returned.
        m_notifier->setEnabled(false);
        m_notifier->disconnect(this);
        m_notifier->deleteLater();
        m_notifier = nullptr;
    }
    if (m_socket >= 0) {
        m_calls.close(m_socket);
        m_socket = -1;
    }
}

bool SocketCanBackend::send(const CanFrame &frame, QString *error)
{
    const auto transmit = transmitState();
    if (m_socket < 0 || transmit->closing.load())
        return fail(error, translated("CAN 通道未打开"));
    if (transmit->busOff.load())
        return fail(error, busOffSendError());
    if (frame.fd && !m_fdMode)
        return fail(error, translated("通道是经典 CAN，不能发送 CAN FD 报文（勾选 CAN FD 后重新连接）"));
    // Cutting a longer payload would put a different frame on the bus than the one reported sent.
    if (frame.fd && frame.data.size() > kFdMaxData)
        return fail(error, translated("CAN FD 数据最多 64 字节"));
    if (!frame.fd && frame.data.size() > kClassicMaxData)
        return fail(error, translated("经典 CAN 报文最多 8 字节"));

    const QByteArray bytes = SocketCan::encodeFrame(frame);
    const ssize_t written = m_calls.write(m_socket, bytes.constData(), size_t(bytes.size()));
    if (written == ssize_t(bytes.size())) {
        CanFrame sent = frame;
        sent.timestampMs = QDateTime::currentMSecsSinceEpoch();
        Q_EMIT framesSent({sent});
        return true;
    }
    if (written >= 0) {
        // A raw CAN socket writes whole frames or nothing; a short write means the frame is lost.
        return fail(error, translated("发送失败: %1").arg(translated("只写入了 %1/%2 字节").arg(written).arg(bytes.size())));
    }
    const int errorNumber = errno;
    if (errorNumber == ENOBUFS || errorNumber == EAGAIN || errorNumber == EWOULDBLOCK)
        return fail(error, translated("发送缓冲区已满（总线上没有其他节点或总线关闭？）"));
    return fail(error, translated("发送失败: %1").arg(systemErrorText(errorNumber)));
}

void SocketCanBackend::readAll()
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    CanBusState state = m_busState;
    QList<CanFrame> batch;
    CanTransmitState &transmit = *transmitState();
    unsigned char buffer[SocketCan::kFdFrameSize];

    for (int reads = 0; reads < kReadsPerActivation && m_socket >= 0; ++reads) {
        const ssize_t length = m_calls.read(m_socket, buffer, sizeof buffer);
        if (length < 0) {
            const int errorNumber = errno;
            if (errorNumber == EAGAIN || errorNumber == EWOULDBLOCK)
                break;
            if (errorNumber == EINTR)
                continue;
            const QString text = translated("CAN 接口读取失败: %1").arg(systemErrorText(errorNumber));
            // The frames read before the error are sound; they are delivered before the channel
            // is given up. The state change of this activation is not reported.
            QPointer<SocketCanBackend> alive(this);
            if (!batch.isEmpty())
                Q_EMIT framesReceived(batch);
            if (!alive)
                return;
            close();
            Q_EMIT failed(text);
            return;
        }
        if (auto frame = SocketCan::convertRead(buffer, qsizetype(length), state, transmit)) {
            frame->timestampMs = now;
            frame->monotonicMs = Can::monotonicMs();
            batch.append(*frame);
        }
    }

    QPointer<SocketCanBackend> alive(this);
    if (!batch.isEmpty())
        Q_EMIT framesReceived(batch);
    if (!alive)
        return;
    if (state != m_busState) {
        m_busState = state;
        Q_EMIT busStateChanged(state);
    }
}

QList<CanChannel> SocketCanBackend::channels(const QString &folder)
{
    QDir dir(folder);
    QStringList names = dir.entryList(QDir::Dirs | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    std::sort(names.begin(), names.end());
    QList<CanChannel> found;
    for (const QString &name : std::as_const(names)) {
        QFile typeFile(dir.filePath(name + QStringLiteral("/type")));
        if (!typeFile.open(QIODevice::ReadOnly))
            continue;
        // A type is a short number; nothing longer is read from a folder the caller may choose.
        bool ok = false;
        const int type = QString::fromLatin1(typeFile.read(32)).trimmed().toInt(&ok, 10);
        if (ok && type == kCanInterfaceType)
            found.append({name, name});
    }
    return found;
}

} // namespace tmsl
