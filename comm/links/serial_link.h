#pragma once

#include "comm/link.h"
#include "comm/links/device_holder.h"
#include "comm/links/socket_read.h"

#include <QObject>
#include <QPointer>
#include <QSerialPort>
#include <QString>
#include <QStringList>

namespace tmsl {

class SerialLink;

// The line settings of a serial connection card, as the card stores them. Texts outside the
// known words fall back silently (see SerialLink::open).
struct SerialSettings {
    // A system port name or device path, or one of kVirtualPorts.
    QString portName;
    qint32 baudRate = 115200;
    // "5" to "8".
    QString dataBits = QStringLiteral("8");
    // "None", "Even", "Odd", "Mark" or "Space".
    QString parity = QStringLiteral("None");
    // "1", "1.5" or "2".
    QString stopBits = QStringLiteral("1");
    // "RTS/CTS", "XON/XOFF" or "DTR/DSR"; anything else means none.
    QString flowControl = QStringLiteral("无");
};

// The two ends of the project's virtual serial pair; a name's index is its side (0 A, 1 B).
// Compared exactly and case-sensitively.
inline const QStringList kVirtualPorts{QStringLiteral("virtual:A"), QStringLiteral("virtual:B")};

// The project's pair of virtual ports: which living link holds side A and which side B. It carries
// no bytes itself; a link writes straight into its peer. Owned by the hub, one per running project.
class VirtualSerialPair : public QObject {
    Q_OBJECT
public:
    explicit VirtualSerialPair(QObject *parent = nullptr) : QObject(parent) {}

    // The living link holding the side (0 or 1); null when the side is free.
    SerialLink *holder(int side) const;

private:
    friend class SerialLink;
    QPointer<SerialLink> m_holders[2];
};

// What the access check of a device file found; the seam behind the permission hint.
struct DeviceAccess {
    // Opening the file for reading and writing failed with EACCES.
    bool denied = false;
    // The owning group; its name may be empty when the system has none for the id.
    QString groupName;
    quint32 groupId = 0;
};
using DeviceAccessProbe = DeviceAccess (*)(const QString &devicePath);

// Replaces the access check (null restores the system's) and returns the one in use before.
DeviceAccessProbe setDeviceAccessProbe(DeviceAccessProbe probe);

// The link over a system serial port, or over one side of a VirtualSerialPair. Everything runs on
// the owning thread; bytes written to a virtual side reach the peer on a later event-loop pass.
class SerialLink : public Link {
    Q_OBJECT
public:
    // The pair may be null; a link without pair cannot open a virtual port.
    SerialLink(QObject *parent, VirtualSerialPair *pair);
    // Gives a held virtual side back (the peer hears canSendChanged) and closes the port; this
    // link emits nothing.
    ~SerialLink() override;

    // Closes the link (reporting connectedChanged(false) when it was open), stores the settings and
    // opens the port or takes the virtual side. False with one sentence in error on failure, and
    // then the link is closed; a taken or missing virtual side never touches the other links.
    bool open(const SerialSettings &settings, QString *error = nullptr);
    // Frees the held virtual side; the peer gets a reset parser and canSendChanged.
    void releaseVirtualPort();
    // The living link on the other side, while this link holds a side of a living pair.
    SerialLink *virtualPeer() const;
    const SerialSettings &settings() const { return m_settings; }
    // The system port, for its state and line settings.
    const QSerialPort &port() const { return *m_port; }

    static bool isVirtualPort(const QString &portName);
    // "虚拟串口 A" / "虚拟串口 B" for the virtual ports; other names unchanged.
    static QString portLabel(const QString &portName);
    // The system's serial ports in enumeration order. On the GUI thread the system is asked once
    // per pass of the event loop: calls before control returns to it get the same list.
    static QStringList availablePorts();
    // availablePorts followed by the two virtual ports: the choice offered for a serial card.
    static QStringList selectablePorts();
    // The text shown when the system refuses the port for lack of permission: the device path and
    // the command that adds the user to the owning group. Empty unless the access check says
    // EACCES.
    static QString permissionHint(const QString &portName);

    QString description() const override;
    bool isConnected() const override;
    bool canSend() const override;
    void close() override;
    quint64 sendSession(const QString &endpoint) const override;
    bool hasPendingWrite(const QString &endpoint) const override;

protected:
    qint64 writeBytes(const QByteArray &bytes) override;

private:
    void onReadyRead();
    // Hands over everything the port still holds, before it closes.
    void drainPort();
    void onError(QSerialPort::SerialPortError error);
    // The open device reports a hang-up: it is gone for good.
    bool deviceHungUp() const;
    bool openSystemPort(QString *error);
    bool openVirtualSide(int side, QString *error);
    void handOver(const QByteArray &bytes, quint64 session, const QPointer<SerialLink> &writer);

    DeviceHolder<QSerialPort> m_port;
    SerialSettings m_settings;
    QPointer<VirtualSerialPair> m_pair;
    qint32 m_virtualSide = -1;
    bool m_readQueued = false;
    ReadPace m_readPace;
};

} // namespace tmsl
