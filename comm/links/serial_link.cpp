/*
 * Connects a Link either to a system QSerialPort or to one side of a VirtualSerialPair, and
 * m_virtualSide tells which: below 0 it is the port, otherwise 0 or 1 is the side held. Opening
 * closes what was open before, and only then configures the port or claims the side. Received
 * bytes reach the base class through deliver, from the port in paced slices and from a virtual
 * peer by a queued call. Many calls here run foreign slots that may delete the link, so a QPointer
 * to it is checked before members are touched again. The rest words permission hints and lists
 * port names.
 */
#include "comm/links/serial_link.h"

#include "comm/links/socket_read.h"
#include "core/text/error_text.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QMetaObject>
#include <QRegularExpression>
#include <QSerialPortInfo>
#include <QThread>

#include <algorithm>
#include <optional>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tmsl {

namespace {

DeviceAccess systemDeviceAccess(const QString &devicePath)
{
    // This variable hides the POSIX function of the same name, hence the :: in the call below.
    DeviceAccess access;
    const QByteArray path = devicePath.toLocal8Bit();
    // errno counts only after a failed call, so the result is tested first. A missing file or any
    // other cause than EACCES leaves denied false, and no hint about groups is given.
    if (::access(path.constData(), R_OK | W_OK) == 0 || errno != EACCES)
        return access;
    access.denied = true;
    struct stat status {};
    if (::stat(path.constData(), &status) == 0) {
        access.groupId = status.st_gid;
        // getgrgid returns storage that a later call may overwrite, so the name is copied at once.
        // An id without an entry leaves the name empty.
        if (const group *entry = ::getgrgid(status.st_gid))
            access.groupName = QString::fromLocal8Bit(entry->gr_name);
    }
    return access;
}

// Not null at any time: setDeviceAccessProbe puts the system check in place of null, so
// permissionHint calls it untested.
DeviceAccessProbe g_accessProbe = &systemDeviceAccess;

// The group goes into a shell command the user copies: anything beyond the plain characters of a
// group name is quoted so the command cannot do more than it says.
QString shellWord(const QString &word)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_.-]+$"));
    if (plain.match(word).hasMatch())
        return word;
    QString quoted = word;
    // Inside single quotes a shell takes everything literally except the quote itself, so each one
    // closes the quoting, adds an escaped quote and opens it again: a'b ends up as 'a'\''b'.
    quoted.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + quoted + u'\'';
}

// The word tables are made once; a text they do not hold takes the fallback.
const QHash<QString, QSerialPort::DataBits> &dataBitsTable()
{
    static const QHash<QString, QSerialPort::DataBits> table{{QStringLiteral("5"), QSerialPort::Data5},
                                                             {QStringLiteral("6"), QSerialPort::Data6},
                                                             {QStringLiteral("7"), QSerialPort::Data7},
                                                             {QStringLiteral("8"), QSerialPort::Data8}};
    return table;
}

const QHash<QString, QSerialPort::Parity> &parityTable()
{
    static const QHash<QString, QSerialPort::Parity> table{{QStringLiteral("None"), QSerialPort::NoParity},
                                                           {QStringLiteral("Even"), QSerialPort::EvenParity},
                                                           {QStringLiteral("Odd"), QSerialPort::OddParity},
                                                           {QStringLiteral("Mark"), QSerialPort::MarkParity},
                                                           {QStringLiteral("Space"), QSerialPort::SpaceParity}};
    return table;
}

const QHash<QString, QSerialPort::StopBits> &stopBitsTable()
{
    static const QHash<QString, QSerialPort::StopBits> table{{QStringLiteral("1"), QSerialPort::OneStop},
                                                             {QStringLiteral("1.5"), QSerialPort::OneAndHalfStop},
                                                             {QStringLiteral("2"), QSerialPort::TwoStop}};
    return table;
}

// "DTR/DSR" also ends at NoFlowControl, since QSerialPort has no such mode; openSystemPort raises
// the DTR line for it after opening.
QSerialPort::FlowControl flowControlOf(const QString &text)
{
    if (text == u"RTS/CTS")
        return QSerialPort::HardwareControl;
    if (text == u"XON/XOFF")
        return QSerialPort::SoftwareControl;
    return QSerialPort::NoFlowControl;
}

const QString kDtrDsr = QStringLiteral("DTR/DSR");

} // namespace

DeviceAccessProbe setDeviceAccessProbe(DeviceAccessProbe probe)
{
    return std::exchange(g_accessProbe, probe ? probe : &systemDeviceAccess);
}

// A side other than 0 or 1 gives null instead of reading past the array. The QPointer turns null
// by itself once its link is destroyed.
SerialLink *VirtualSerialPair::holder(int side) const
{
    return side == 0 || side == 1 ? m_holders[side].data() : nullptr;
}

SerialLink::SerialLink(QObject *parent, VirtualSerialPair *pair) : Link(parent), m_pair(pair)
{
    m_port.react(this, &QSerialPort::readyRead, &SerialLink::onReadyRead);
    m_port.react(this, &QSerialPort::errorOccurred, &SerialLink::onError);
}

SerialLink::~SerialLink()
{
    // Cut first, so that closing the port cannot call handlers of a link being destroyed.
    m_port->disconnect(this);
    // The pair's QPointer to this link clears only in the QObject destructor, which runs later.
    // Giving the side back here lets the peer find it empty when it hears canSendChanged.
    releaseVirtualPort();
    m_port->close();
}

bool SerialLink::isVirtualPort(const QString &portName)
{
    return kVirtualPorts.contains(portName);
}

QString SerialLink::portLabel(const QString &portName)
{
    const qsizetype side = kVirtualPorts.indexOf(portName);
    if (side < 0)
        return portName;
    return tr("虚拟串口 %1").arg(side == 0 ? QStringLiteral("A") : QStringLiteral("B"));
}

QStringList SerialLink::availablePorts()
{
    const auto listed = [] {
        QStringList names;
        for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
            names.append(info.portName());
        return names;
    };
    // A listing walks every tty of the system (tens of ms), and the serial cards of a project all
    // ask for it while they attach in one pass; so on the GUI thread one listing serves until
    // control is back in the event loop, where a plugged-in port can first be asked for again.
    QCoreApplication *application = QCoreApplication::instance();
    if (!application || QThread::currentThread() != application->thread())
        return listed();
    // Used on the application's thread alone, so it needs no lock. The queued reset empties it on
    // a later pass of the event loop.
    static std::optional<QStringList> current;
    if (!current) {
        current = listed();
        QMetaObject::invokeMethod(application, [] { current.reset(); }, Qt::QueuedConnection);
    }
    return *current;
}

QStringList SerialLink::selectablePorts()
{
    return availablePorts() + kVirtualPorts;
}

QString SerialLink::permissionHint(const QString &portName)
{
    // A bare name such as ttyUSB0 becomes /dev/ttyUSB0; a full path stays as it is.
    const QString path = portName.startsWith(u'/') ? portName : QStringLiteral("/dev/") + portName;
    const DeviceAccess access = g_accessProbe(path);
    if (!access.denied)
        return {};
    const QString group = access.groupName.isEmpty() ? QString::number(access.groupId) : access.groupName;
    // Both texts go in with one arg call, so a % sequence within the path is not taken for the
    // second placeholder.
    return tr("没有权限打开 %1。请把当前用户加入拥有它的用户组：sudo usermod -aG %2 $USER，然后注销并重新登录")
        .arg(path, shellWord(group));
}

// ---- Opening and closing ----

bool SerialLink::open(const SerialSettings &settings, QString *error)
{
    // close emits connectedChanged(false), and a slot may delete this link. In that case open
    // returns false without filling in error.
    const QPointer<SerialLink> alive(this);
    close();
    if (!alive)
        return false;
    // A side left over from a pair that has gone is forgotten, so the new port is not taken for it.
    m_virtualSide = -1;
    m_settings = settings;
    const qsizetype side = kVirtualPorts.indexOf(settings.portName);
    return side < 0 ? openSystemPort(error) : openVirtualSide(int(side), error);
}

bool SerialLink::openSystemPort(QString *error)
{
    m_port->setPortName(m_settings.portName);
    // Words the error and returns false, so each setting below can leave with one statement.
    const auto refused = [this, error] {
        const QString reason = m_port->errorString();
        setError(error, reason.isEmpty() ? tr("串口参数不受支持") : tr("串口参数配置失败: %1").arg(reason));
        return false;
    };
    if (!m_port->setBaudRate(m_settings.baudRate, QSerialPort::AllDirections))
        return refused();
    // An unknown word takes the default given to value: "9" opens with 8 data bits, an unknown
    // parity with none, unknown stop bits with one.
    if (!m_port->setDataBits(dataBitsTable().value(m_settings.dataBits, QSerialPort::Data8)))
        return refused();
    if (!m_port->setParity(parityTable().value(m_settings.parity, QSerialPort::NoParity)))
        return refused();
    if (!m_port->setStopBits(stopBitsTable().value(m_settings.stopBits, QSerialPort::OneStop)))
        return refused();
    if (!m_port->setFlowControl(flowControlOf(m_settings.flowControl)))
        return refused();

    // A refused open raises the port's errorOccurred before it returns, so onError and the slots
    // behind it run inside the call.
    const QPointer<SerialLink> alive(this);
    if (!m_port->open(QIODevice::ReadWrite)) {
        if (!alive)
            return false;
        QString reason = m_port->errorString();
        // The port also reports PermissionError when another process holds the device. The hint is
        // then empty unless the access check says EACCES, and the port's own text stays.
        if (m_port->error() == QSerialPort::PermissionError) {
            const QString hint = permissionHint(m_settings.portName);
            if (!hint.isEmpty())
                reason = hint;
        }
        setError(error, reason);
        return false;
    }
    if (m_settings.flowControl == kDtrDsr) {
        // No line discipline does DTR/DSR handshaking; holding DTR on is what such devices wait for.
        m_port->setDataTerminalReady(true);
        if (!alive)
            return false;
        Q_EMIT infoMessage(tr("DTR/DSR 流控以常开 DTR 方式提供"), QString());
        if (!alive)
            return false;
    }
    // The parser starts afresh before anyone hears of the connection, so no rest of an earlier
    // frame mixes with the new bytes.
    resetDefaultParser();
    if (!alive)
        return false;
    Q_EMIT connectedChanged(true);
    return true;
}

bool SerialLink::openVirtualSide(int side, QString *error)
{
    // Both refusals come before any state changes, so a failed attempt leaves the pair and its
    // other holder as they were.
    if (!m_pair)
        return fail(error, tr("虚拟串口需要工程内的连接卡片"));
    if (m_pair->holder(side))
        return fail(error, tr("%1 已由另一张连接卡片打开").arg(portLabel(kVirtualPorts.at(side))));
    // The link's side and the pair's entry are set together and before any signal, so slots
    // already find the link connected.
    m_virtualSide = side;
    m_pair->m_holders[side] = this;
    const QPointer<SerialLink> alive(this);
    resetDefaultParser();
    if (!alive)
        return false;
    Q_EMIT connectedChanged(true);
    // The side was taken and reported, so the answer is true even though the link is gone; its
    // members must not be touched any more.
    if (!alive)
        return true;
    // Looked up only now, as the slots above may have changed who holds the other side. With both
    // sides held, the peer's canSend turns true.
    if (SerialLink *peer = virtualPeer())
        Q_EMIT peer->canSendChanged();
    return true;
}

void SerialLink::close()
{
    // Closing a closed link is silent, so connectedChanged(false) is not repeated.
    if (!isConnected())
        return;
    const QPointer<SerialLink> alive(this);
    if (m_virtualSide < 0) {
        drainPort();
        // Delivering the last bytes can run a slot that closes or deletes the link. The nested
        // close has then done the work and reported it.
        if (!alive || !isConnected())
            return;
    }
    // Asked again rather than kept from above, because a slot run while draining may have reopened
    // the link on a virtual side.
    if (m_virtualSide >= 0)
        releaseVirtualPort();
    else
        m_port->close();
    resetDefaultParser();
    if (alive)
        Q_EMIT connectedChanged(false);
}

// Works for close and the destructor alike and reports nothing about this link itself; close emits
// connectedChanged after it.
void SerialLink::releaseVirtualPort()
{
    if (m_virtualSide < 0)
        return;
    // Cleared before the peer is told, so a nested call returns at once and this link no longer
    // counts as a holder.
    const int side = std::exchange(m_virtualSide, -1);
    if (!m_pair)
        return;
    const QPointer<SerialLink> peer = m_pair->holder(1 - side);
    m_pair->m_holders[side] = nullptr;
    if (!peer)
        return;
    // A frame this side had begun at the peer can never be finished now.
    peer->resetDefaultParser();
    if (peer)
        Q_EMIT peer->canSendChanged();
}

SerialLink *SerialLink::virtualPeer() const
{
    if (m_virtualSide < 0 || !m_pair)
        return nullptr;
    return m_pair->holder(1 - m_virtualSide);
}

// ---- Link overrides ----

QString SerialLink::description() const
{
    if (isVirtualPort(m_settings.portName))
        return portLabel(m_settings.portName);
    return QStringLiteral("%1 @ %2").arg(m_settings.portName).arg(m_settings.baudRate);
}

// A virtual side counts only while the pair lives. Once the pair is gone the closed system port
// answers, and close then has nothing to report.
bool SerialLink::isConnected() const
{
    if (m_virtualSide >= 0 && m_pair)
        return true;
    return m_port->isOpen();
}

// A virtual side may be connected yet unable to send, until another link holds the opposite side.
bool SerialLink::canSend() const
{
    if (m_virtualSide >= 0)
        return virtualPeer() != nullptr;
    return m_port->isOpen();
}

quint64 SerialLink::sendSession(const QString &endpoint) const
{
    if (m_virtualSide < 0)
        return Link::sendSession(endpoint);
    const SerialLink *peer = virtualPeer();
    if (!peer || !endpoint.isEmpty())
        return 0;
    // Both sides answer with the same number, and it changes whenever either side reconnects.
    return std::max(peer->Link::sendSession(QString()), Link::sendSession(QString()));
}

bool SerialLink::hasPendingWrite(const QString &) const
{
    // Bytes queued for a virtual peer are not counted; only the system port's write buffer is.
    return m_virtualSide < 0 && m_port->bytesToWrite() > 0;
}

qint64 SerialLink::writeBytes(const QByteArray &bytes)
{
    if (m_virtualSide < 0)
        return m_port->write(bytes);
    SerialLink *peer = virtualPeer();
    if (!peer)
        return -1;
    // Noted at the time of writing, so that handOver can tell whether the connection is still the
    // same when the bytes arrive.
    const quint64 session = sendSession(QString());
    const QPointer<SerialLink> writer(this);
    // The peer is the context: when it goes first, the queued hand-over goes with it.
    QMetaObject::invokeMethod(
        peer, [peer, bytes, session, writer] { peer->handOver(bytes, session, writer); }, Qt::QueuedConnection);
    // Tells that the bytes were accepted, not that they arrived: handOver may still drop them.
    return bytes.size();
}

void SerialLink::handOver(const QByteArray &bytes, quint64 session, const QPointer<SerialLink> &writer)
{
    // Runs on the receiving link. Bytes written in session 9 are dropped if the writer is gone or
    // either side now answers another number, so nothing from an old connection enters a new one.
    if (!writer || writer->sendSession(QString()) != session || sendSession(QString()) != session)
        return;
    deliver(nullptr, bytes, Boundary::Chunk);
}

// ---- Port events ----

void SerialLink::onReadyRead()
{
    const QPointer<SerialLink> alive(this);
    // Times the read and the delivery together, since slow listeners are part of what a slice
    // costs.
    QElapsedTimer clock;
    clock.start();
    const QByteArray bytes = m_port->read(m_readPace.slice());
    deliver(nullptr, bytes, Boundary::Chunk);
    if (!alive)
        return;
    const bool behind = m_port->isOpen() && m_port->bytesAvailable() > 0;
    // Sets the size of the next read. If this slice took twice kReadTurnNs and more is waiting,
    // the next is half as long, within the limits of ReadPace; once caught up, it is a whole slice
    // again.
    m_readPace.handed(bytes.size(), clock.nsecsElapsed(), behind);
    if (!behind)
        return;
    // readyRead announces new data only, so bytes left in the buffer need this queued read or they
    // would wait for the device to send more. m_readQueued keeps it to one request at a time, and
    // the port may have closed by the time it runs.
    readInNextTurn(this, m_readQueued, [this] {
        if (m_port->isOpen())
            onReadyRead();
    });
}

void SerialLink::drainPort()
{
    const QPointer<SerialLink> alive(this);
    for (qint64 left = m_port->bytesAvailable(); alive && left > 0;) {
        deliver(nullptr, m_port->read(kReadSliceBytes), Boundary::Chunk);
        const qint64 rest = alive && m_port->isOpen() ? m_port->bytesAvailable() : 0;
        // Goes on only while the rest shrinks, so a device that keeps sending cannot hold close up
        // forever: after 5000 bytes a rest of 1000 continues, a rest of 5000 or more ends the
        // loop.
        left = rest < left ? rest : 0;
    }
}

bool SerialLink::deviceHungUp() const
{
    if (!m_port->isOpen())
        return false;
    // A timeout of 0 makes poll return at once, and it reports POLLHUP whether or not it was
    // requested.
    pollfd state{int(m_port->handle()), POLLIN, 0};
    return ::poll(&state, 1, 0) > 0 && (state.revents & POLLHUP);
}

void SerialLink::onError(QSerialPort::SerialPortError error)
{
    if (error == QSerialPort::NoError)
        return;
    QString text = m_port->errorString();
    // A device that vanished (unplugged adapter, ended pty) reads end-of-file, which the port calls
    // a read error with a stale system text and reports again on every pass. It is the loss of
    // the device.
    if (error == QSerialPort::ReadError && deviceHungUp()) {
        // A plain ReadError would leave the link open; as a ResourceError it reaches the close
        // below.
        error = QSerialPort::ResourceError;
        text = QString::fromLocal8Bit(std::strerror(EIO));
    }
    const QPointer<SerialLink> alive(this);
    Q_EMIT errorOccurred(text, QString());
    // The error is emitted first, so listeners know the cause before connectedChanged(false).
    // Other errors leave the port open, and after a refused open close finds nothing to do.
    if (alive && (error == QSerialPort::PermissionError || error == QSerialPort::ResourceError))
        close();
}

} // namespace tmsl
