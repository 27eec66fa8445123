/*
 * Exercises the serial link over two carriers: a pair of virtual sides inside the process, and
 * pseudo-terminals that socat joins. The virtual tests hand one pair to several links and open
 * them as "virtual:A" and "virtual:B"; the others open one pty and drive the far one with system
 * calls. A recorder turns a link's signals into texts such as "connected:1", and is often cleared
 * first so that only later events count. Bytes and device errors arrive through the event loop, so
 * tests wait for them, and let time pass before claiming that nothing came.
 */
#include "comm/links/serial_link.h"
#include "tests/comm/support/link_recorder.h"
#include "tests/support/socat_pair.h"
#include "tests/support/test_main.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <memory>

using namespace tmsl;

namespace {

// Everything but the name keeps its default, which is why the descriptions below show 115200.
SerialSettings serialSettings(const QString &portName)
{
    SerialSettings settings;
    settings.portName = portName;
    return settings;
}

// The far end of a socat pair, driven with plain system calls like a device would be.
class PeerDevice {
public:
    // O_NOCTTY keeps the pty from becoming the controlling terminal of the test, and O_NONBLOCK
    // keeps later calls from hanging. A failed open leaves a negative descriptor, so isOpen must
    // be checked before any traffic.
    explicit PeerDevice(const QString &path) : m_fd(::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK)) {}
    ~PeerDevice()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool isOpen() const { return m_fd >= 0; }
    // One call without a retry: a partial write counts as failure. The tests write only a few
    // bytes at a time.
    bool write(const QByteArray &bytes) const { return ::write(m_fd, bytes.constData(), size_t(bytes.size())) == bytes.size(); }
    // What arrives within the time, read until the count is reached.
    QByteArray read(qsizetype count, int timeoutMs = 3000) const
    {
        QByteArray bytes;
        // When the time runs out, the bytes so far are returned, so a failed comparison shows how
        // much arrived.
        QDeadlineTimer deadline(timeoutMs);
        while (bytes.size() < count && !deadline.hasExpired()) {
            pollfd readable{m_fd, POLLIN, 0};
            // The link under test lives in this thread and writes to its port from the event loop.
            // Without these turns its bytes would never leave, and the read would wait out its
            // whole time.
            if (::poll(&readable, 1, 20) <= 0) {
                QCoreApplication::processEvents();
                continue;
            }
            char buffer[4096];
            // Takes whatever is there, so the result can be longer than the count asked for;
            // surplus bytes then fail the comparison instead of staying hidden.
            const ssize_t size = ::read(m_fd, buffer, sizeof buffer);
            if (size > 0)
                bytes.append(buffer, qsizetype(size));
        }
        return bytes;
    }

private:
    int m_fd;
};

// The access check the permission tests put in place of the system's.
DeviceAccess g_fakeAccess;
// Emptied before each use, so a check that was never made shows up as an empty path.
QString g_checkedPath;

// A free function has no object to keep its data in, so the answer and the path it was asked about
// pass through the two globals.
DeviceAccess fakeAccess(const QString &path)
{
    g_checkedPath = path;
    return g_fakeAccess;
}

} // namespace

// Each test builds its own pair, links and ptys. The access probe is the one thing shared across
// tests, so whoever replaces it must put it back.
class TstSerialLink : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The prefix is compared with its case, so "Virtual:A" is an ordinary port name. Only ordinary
    // ports carry a speed in their description.
    void portNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("isVirtual");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("description");

        QTest::newRow("side A") << "virtual:A" << true << "虚拟串口 A" << "虚拟串口 A";
        QTest::newRow("side B") << "virtual:B" << true << "虚拟串口 B" << "虚拟串口 B";
        QTest::newRow("other case is a system port") << "Virtual:A" << false << "Virtual:A" << "Virtual:A @ 115200";
        QTest::newRow("system port") << "ttyUSB0" << false << "ttyUSB0" << "ttyUSB0 @ 115200";
        QTest::newRow("device path") << "/dev/ttyS1" << false << "/dev/ttyS1" << "/dev/ttyS1 @ 115200";
    }
    void portNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, isVirtual);
        QFETCH(QString, label);
        QFETCH(QString, description);
        QCOMPARE(SerialLink::isVirtualPort(name), isVirtual);
        QCOMPARE(SerialLink::portLabel(name), label);
        // The description comes from the stored settings, also after an open that failed.
        SerialLink link(nullptr, nullptr);
        // The result is ignored, since only the stored settings matter here. The virtual names
        // fail for lack of a pair; the others need a machine on which they do not open.
        link.open(serialSettings(name));
        QCOMPARE(link.description(), description);
        QVERIFY(!link.isConnected());
    }

    void selectablePortsEndWithTheVirtualPair()
    {
        QCOMPARE(kVirtualPorts, (QStringList{"virtual:A", "virtual:B"}));
        const QStringList ports = SerialLink::selectablePorts();
        // Keeps the index below from going negative. With three system ports the list has five
        // entries and the pair starts at index 3; with none, the pair is the whole list.
        QVERIFY(ports.size() >= 2);
        QCOMPARE(ports.mid(ports.size() - 2), kVirtualPorts);
        QCOMPARE(ports.mid(0, ports.size() - 2), SerialLink::availablePorts());
        // The settings are matched as texts: no flow control is the Chinese word, while no parity
        // is the English "None".
        const SerialSettings defaults;
        QCOMPARE(defaults.portName, QString());
        QCOMPARE(defaults.baudRate, 115200);
        QCOMPARE(defaults.dataBits, "8");
        QCOMPARE(defaults.parity, "None");
        QCOMPARE(defaults.stopBits, "1");
        QCOMPARE(defaults.flowControl, "无");
    }

    // The refusal is reported through the out parameter alone; no signal is emitted.
    void virtualSideWithoutPairIsRefused()
    {
        SerialLink link(nullptr, nullptr);
        LinkRecorder recorder(&link);
        QString error;
        QVERIFY(!link.open(serialSettings("virtual:A"), &error));
        QCOMPARE(error, "虚拟串口需要工程内的连接卡片");
        QVERIFY(!link.isConnected());
        QCOMPARE(recorder.events, QStringList());
    }

    // A side has one holder at a time. A second link is turned away without disturbing the first
    // and can take the side as soon as the holder closes.
    void aTakenSideIsRefusedUntilItIsFree()
    {
        VirtualSerialPair pair;
        SerialLink first(nullptr, &pair);
        SerialLink second(nullptr, &pair);
        SerialLink other(nullptr, &pair);
        QVERIFY(other.open(serialSettings("virtual:B")));
        LinkRecorder otherEvents(&other);
        QVERIFY(first.open(serialSettings("virtual:A")));
        // Opening side A has just told this link that it can send. That event is dropped so that
        // anything recorded from here on comes from the refused attempt.
        otherEvents.events.clear();
        QString error;
        QVERIFY(!second.open(serialSettings("virtual:A"), &error));
        QCOMPARE(error, "虚拟串口 A 已由另一张连接卡片打开");
        QVERIFY(!second.isConnected());
        // The refusal touched neither the holder nor the other side.
        QCOMPARE(pair.holder(0), &first);
        QCOMPARE(first.virtualPeer(), &other);
        QCOMPARE(otherEvents.events, QStringList());

        first.close();
        QVERIFY(!first.isConnected());
        // The side is free when close returns, with no turn of the event loop, so the next open
        // can follow directly.
        QCOMPARE(pair.holder(0), nullptr);
        QVERIFY(second.open(serialSettings("virtual:A"), &error));
        QCOMPARE(pair.holder(0), &second);
        QCOMPARE(second.virtualPeer(), &other);
    }

    // Being connected and being able to send are separate states: an open side is connected on its
    // own, but sending needs the other side as well.
    void aLonelySideIsConnectedButCannotSend()
    {
        VirtualSerialPair pair;
        SerialLink a(nullptr, &pair);
        SerialLink b(nullptr, &pair);
        LinkRecorder aEvents(&a);
        QVERIFY(a.open(serialSettings("virtual:A")));
        QVERIFY(a.isConnected());
        QVERIFY(!a.canSend());
        QCOMPARE(a.virtualPeer(), nullptr);
        // Zero stands for no session, so code that compares session numbers must not take it for a
        // real one.
        QCOMPARE(a.sendSession(QString()), quint64(0));
        QCOMPARE(aEvents.only("connected"), QStringList{"connected:1"});
        aEvents.events.clear();

        QVERIFY(b.open(serialSettings("virtual:B")));
        // The side that was already open learns of its new peer through this single event; it does
        // not report being connected again.
        QCOMPARE(aEvents.events, QStringList{"canSend"});
        QVERIFY(a.canSend());
        QVERIFY(b.canSend());
        QCOMPARE(a.virtualPeer(), &b);
        QCOMPARE(b.virtualPeer(), &a);
        QVERIFY(!a.hasPendingWrite(QString()));

        aEvents.events.clear();
        b.close();
        // Filtered, because a peer that closes causes other events too, such as the "closed:" that
        // releasingASideResetsThePeersParser expects.
        QCOMPARE(aEvents.only("canSend"), QStringList{"canSend"});
        QVERIFY(a.isConnected());
        QVERIFY(!a.canSend());
        // Without a peer the write itself fails.
        QVERIFY(!a.send("x"));
        QCOMPARE(aEvents.only("error"), QStringList{"error:写入失败@"});
    }

    // The writer reports its bytes as sent at once, while the reader gets them from the event
    // loop. Each send stays a piece of its own: two lines arrive as two raw events, not one.
    void virtualBytesArriveOnALaterPass()
    {
        VirtualSerialPair pair;
        SerialLink a(nullptr, &pair);
        SerialLink b(nullptr, &pair);
        QVERIFY(a.open(serialSettings("virtual:A")));
        QVERIFY(b.open(serialSettings("virtual:B")));
        LinkRecorder aEvents(&a);
        LinkRecorder bEvents(&b);
        QVERIFY(a.send("t=1\n"));
        QVERIFY(a.send("t=2\n"));
        QCOMPARE(aEvents.only("sent"), (QStringList{"sent:t=1\\n@", "sent:t=2\\n@"}));
        // No event loop has run since the sends, so anything here would mean that the reader was
        // called from inside send.
        QCOMPARE(bEvents.events, QStringList());
        QTRY_COMPARE(bEvents.only("raw"), (QStringList{"raw:t=1\\n", "raw:t=2\\n"}));
        QCOMPARE(bEvents.only("wire"), (QStringList{"wire:t=1\\n", "wire:t=2\\n"}));
        QCOMPARE(bEvents.only("message").size(), 2);
        QVERIFY(b.send("back\n"));
        QTRY_COMPARE(aEvents.only("raw"), QStringList{"raw:back\\n"});
    }

    // Bytes on their way belong to the joining they were sent in. If either side closes, reopens
    // or disappears before they are delivered, they are dropped, even when both sides are open
    // again by then.
    void handOverIsDroppedWhenASideChanged_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("reader closed") << "close reader";
        QTest::newRow("reader reopened") << "reopen reader";
        QTest::newRow("writer reopened") << "reopen writer";
        QTest::newRow("writer destroyed") << "destroy writer";
    }
    void handOverIsDroppedWhenASideChanged()
    {
        QFETCH(QString, change);
        VirtualSerialPair pair;
        // Held by pointer so that one row can destroy the writer while its bytes are still under
        // way.
        auto a = std::make_unique<SerialLink>(nullptr, &pair);
        SerialLink b(nullptr, &pair);
        QVERIFY(a->open(serialSettings("virtual:A")));
        QVERIFY(b.open(serialSettings("virtual:B")));
        LinkRecorder bEvents(&b);
        QVERIFY(a->send("lost\n"));
        if (change == "close reader") {
            b.close();
        } else if (change == "reopen reader") {
            // Opening a link that is already open releases its side and takes it again, which
            // makes a new joining although the same two links take part.
            QVERIFY(b.open(serialSettings("virtual:B")));
        } else if (change == "reopen writer") {
            QVERIFY(a->open(serialSettings("virtual:A")));
        } else {
            a.reset();
        }
        // Gives the queued delivery its chance. Without the wait the empty lists below would prove
        // nothing.
        QTest::qWait(50);
        QCOMPARE(bEvents.only("raw"), QStringList());
        QCOMPARE(bEvents.only("wire"), QStringList());
        // In the row that destroys the writer nothing is left to send from.
        if (a) {
            // The joining that follows carries bytes again.
            QVERIFY(b.isConnected() || b.open(serialSettings("virtual:B")));
            QVERIFY(a->send("kept\n"));
            QTRY_COMPARE(bEvents.only("raw"), QStringList{"raw:kept\\n"});
        }
    }

    // The counterpart of the destroyed writer: the pending delivery must not reach for the reader
    // that is gone, and the writer stays open without a peer.
    void handOverToADestroyedPeerIsDiscarded()
    {
        VirtualSerialPair pair;
        SerialLink a(nullptr, &pair);
        auto b = std::make_unique<SerialLink>(nullptr, &pair);
        QVERIFY(a.open(serialSettings("virtual:A")));
        QVERIFY(b->open(serialSettings("virtual:B")));
        QVERIFY(a.send("gone\n"));
        b.reset();
        QTest::qWait(20);
        QVERIFY(a.isConnected());
        QVERIFY(!a.canSend());
    }

    void releasingASideResetsThePeersParser()
    {
        VirtualSerialPair pair;
        SerialLink a(nullptr, &pair);
        SerialLink b(nullptr, &pair);
        QVERIFY(a.open(serialSettings("virtual:A")));
        QVERIFY(b.open(serialSettings("virtual:B")));
        LinkRecorder aEvents(&a);
        QVERIFY(b.send("half="));
        // The bytes have arrived, but without a line end they wait in the parser, which is the
        // state that the release has to clear.
        QTRY_COMPARE(aEvents.only("wire"), QStringList{"wire:half="});
        b.close();
        QVERIFY(b.open(serialSettings("virtual:B")));
        QVERIFY(b.send("t=5\n"));
        // Without the reset the buffered "half=" would have joined the line.
        QTRY_COMPARE(aEvents.only("message"), QStringList{"message:t=5"});
        // Recorded by the side that stayed open, once for the peer's close; the reopening adds no
        // second one.
        QCOMPARE(aEvents.only("closed"), QStringList{"closed:"});
    }

    // The number identifies one joining of the two sides. Both report the same one, and it changes
    // when either side reopens, so a number kept from before no longer matches.
    void sendSessionNamesOneJoining()
    {
        VirtualSerialPair pair;
        SerialLink a(nullptr, &pair);
        SerialLink b(nullptr, &pair);
        QVERIFY(a.open(serialSettings("virtual:A")));
        QVERIFY(b.open(serialSettings("virtual:B")));
        const quint64 first = a.sendSession(QString());
        QVERIFY(first != 0);
        QCOMPARE(b.sendSession(QString()), first);
        // A virtual side has a session only for the empty endpoint; a named one gets zero.
        QCOMPARE(a.sendSession("COM1"), quint64(0));

        QVERIFY(a.open(serialSettings("virtual:A")));
        const quint64 second = a.sendSession(QString());
        // Only difference is required, not order, so nothing should rely on the numbers growing.
        QVERIFY(second != 0 && second != first);
        QCOMPARE(b.sendSession(QString()), second);

        QVERIFY(b.open(serialSettings("virtual:B")));
        const quint64 third = b.sendSession(QString());
        QVERIFY(third != 0 && third != second && third != first);
        QCOMPARE(a.sendSession(QString()), third);
    }

    // The pair may end before its links. They then behave like links that were given no pair, down
    // to the text of the refusal.
    void thePairsEndLeavesTheSidesUnconnected()
    {
        auto pair = std::make_unique<VirtualSerialPair>();
        SerialLink a(nullptr, pair.get());
        SerialLink b(nullptr, pair.get());
        QVERIFY(a.open(serialSettings("virtual:A")));
        QVERIFY(b.open(serialSettings("virtual:B")));
        pair.reset();
        QVERIFY(!a.isConnected());
        QVERIFY(!a.canSend());
        QCOMPARE(a.virtualPeer(), nullptr);
        QCOMPARE(a.sendSession(QString()), quint64(0));
        QVERIFY(!a.send("x"));
        // Attached after the pair's end and the failed send, so the empty list covers only the
        // close and the refused open.
        LinkRecorder aEvents(&a);
        a.close();
        QString error;
        QVERIFY(!a.open(serialSettings("virtual:A"), &error));
        QCOMPARE(error, "虚拟串口需要工程内的连接卡片");
        QCOMPARE(aEvents.events, QStringList());
    }

    // A link that is destroyed emits nothing itself, because its listeners would be called on a
    // half-destroyed object. The peer is still told that it can no longer send.
    void destructionReleasesTheSideSilently()
    {
        VirtualSerialPair pair;
        auto a = std::make_unique<SerialLink>(nullptr, &pair);
        SerialLink b(nullptr, &pair);
        QVERIFY(a->open(serialSettings("virtual:A")));
        QVERIFY(b.open(serialSettings("virtual:B")));
        // Outlives its link, and is read only for the events it has stored.
        LinkRecorder aEvents(a.get());
        LinkRecorder bEvents(&b);
        a.reset();
        QCOMPARE(aEvents.events, QStringList());
        QCOMPARE(bEvents.only("canSend"), QStringList{"canSend"});
        QCOMPARE(pair.holder(0), nullptr);
        QVERIFY(!b.canSend());
        SerialLink c(nullptr, &pair);
        // The side is free again at once, and the waiting peer joins the new link without being
        // reopened.
        QVERIFY(c.open(serialSettings("virtual:A")));
        QCOMPARE(b.virtualPeer(), &c);
    }

    // Texts that match no known choice fall back instead of failing: "9" gives eight data bits,
    // "even" in lower case gives no parity, and "1,5" gives one stop bit.
    void settingsReachThePort_data()
    {
        QTest::addColumn<QString>("dataBits");
        QTest::addColumn<QString>("parity");
        QTest::addColumn<QString>("stopBits");
        QTest::addColumn<QString>("flowControl");
        QTest::addColumn<int>("expectedDataBits");
        QTest::addColumn<int>("expectedParity");
        QTest::addColumn<int>("expectedStopBits");
        QTest::addColumn<int>("expectedFlowControl");

        QTest::newRow("defaults") << "8" << "None" << "1" << "无" << 8 << int(QSerialPort::NoParity)
                                  << int(QSerialPort::OneStop) << int(QSerialPort::NoFlowControl);
        QTest::newRow("nine data bits mean eight") << "9" << "None" << "1" << "无" << 8 << int(QSerialPort::NoParity)
                                                   << int(QSerialPort::OneStop) << int(QSerialPort::NoFlowControl);
        QTest::newRow("seven even two") << "7" << "Even" << "2" << "无" << 7 << int(QSerialPort::EvenParity)
                                        << int(QSerialPort::TwoStop) << int(QSerialPort::NoFlowControl);
        QTest::newRow("odd") << "8" << "Odd" << "1" << "无" << 8 << int(QSerialPort::OddParity)
                             << int(QSerialPort::OneStop) << int(QSerialPort::NoFlowControl);
        QTest::newRow("lower-case parity means none") << "8" << "even" << "1" << "无" << 8 << int(QSerialPort::NoParity)
                                                      << int(QSerialPort::OneStop) << int(QSerialPort::NoFlowControl);
        QTest::newRow("decimal comma stop bits mean one") << "8" << "None" << "1,5" << "无" << 8
                                                          << int(QSerialPort::NoParity) << int(QSerialPort::OneStop)
                                                          << int(QSerialPort::NoFlowControl);
        QTest::newRow("rts/cts") << "8" << "None" << "1" << "RTS/CTS" << 8 << int(QSerialPort::NoParity)
                                 << int(QSerialPort::OneStop) << int(QSerialPort::HardwareControl);
        QTest::newRow("xon/xoff") << "8" << "None" << "1" << "XON/XOFF" << 8 << int(QSerialPort::NoParity)
                                  << int(QSerialPort::OneStop) << int(QSerialPort::SoftwareControl);
        // QSerialPort has no DTR/DSR mode, so the port itself is set to no flow control and the
        // link provides a substitute, which the test checks separately.
        QTest::newRow("dtr/dsr") << "8" << "None" << "1" << "DTR/DSR" << 8 << int(QSerialPort::NoParity)
                                 << int(QSerialPort::OneStop) << int(QSerialPort::NoFlowControl);
    }
    void settingsReachThePort()
    {
        QFETCH(QString, dataBits);
        QFETCH(QString, parity);
        QFETCH(QString, stopBits);
        QFETCH(QString, flowControl);
        QFETCH(int, expectedDataBits);
        QFETCH(int, expectedParity);
        QFETCH(int, expectedStopBits);
        QFETCH(int, expectedFlowControl);
        test::SocatPair socat;
        QString error;
        QVERIFY2(socat.start(&error), qPrintable(error));
        SerialLink link(nullptr, nullptr);
        LinkRecorder events(&link);
        // The speed differs from the default of 115200, so the checks cannot pass with settings
        // that were never applied.
        SerialSettings settings{socat.deviceA(), 9600, dataBits, parity, stopBits, flowControl};
        QVERIFY2(link.open(settings, &error), qPrintable(error));
        QVERIFY(link.isConnected());
        QVERIFY(link.canSend());
        QCOMPARE(link.description(), socat.deviceA() + " @ 9600");
        // Read back from the port object, which shows what the link asked for.
        const QSerialPort &port = link.port();
        QCOMPARE(port.baudRate(), 9600);
        QCOMPARE(int(port.dataBits()), expectedDataBits);
        QCOMPARE(int(port.parity()), expectedParity);
        QCOMPARE(int(port.stopBits()), expectedStopBits);
        QCOMPARE(int(port.flowControl()), expectedFlowControl);

        // A pty keeps no line hardware settings, so only the speed is checked on the terminal.
        termios attributes{};
        // Asks the terminal itself instead of the values QSerialPort remembers.
        QCOMPARE(::tcgetattr(port.handle(), &attributes), 0);
        // Both sides are speed constants of termios, which on Linux are codes and not the number
        // 9600.
        QCOMPARE(int(cfgetospeed(&attributes)), int(B9600));

        if (flowControl == "DTR/DSR") {
            QCOMPARE(events.only("info"), QStringList{"info:DTR/DSR 流控以常开 DTR 方式提供@"});
            // A pty may refuse the modem lines: then the port's own message comes, and the link stays.
            const QStringList errors = events.only("error");
            // The recorder puts the text between "error:" and "@", so "error:@" would be an error
            // without any text.
            QVERIFY(errors.isEmpty() || !errors.first().startsWith("error:@"));
            int lines = 0;
            const bool readable = ::ioctl(port.handle(), TIOCMGET, &lines) == 0;
            // Three outcomes pass: the port reported an error, the modem lines cannot be read, or
            // DTR is on. Only a silent failure to raise a readable line is rejected.
            QVERIFY(!errors.isEmpty() || !readable || (lines & TIOCM_DTR));
            QVERIFY(link.isConnected());
        } else {
            QCOMPARE(events.only("info"), QStringList());
            QCOMPARE(events.only("error"), QStringList());
        }
        // Counts for every row: opening announces the connection once, whatever else it reports.
        QCOMPARE(events.only("connected"), QStringList{"connected:1"});
    }

    void aMissingDeviceFailsAndStaysClosed()
    {
        SerialLink link(nullptr, nullptr);
        LinkRecorder events(&link);
        QString error;
        QVERIFY(!link.open(serialSettings("/dev/tmsl-no-such-port"), &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!link.isConnected());
        QVERIFY(!link.canSend());
        // No "connected:0" either: the state never changed, so there is nothing to announce.
        QCOMPARE(events.only("connected"), QStringList());
        // The port reports the same failure as a signal.
        QCOMPARE(events.only("error"), QStringList{"error:" + error + "@"});
    }

    // Carries one line in and two out, with an ordinary process standing between the ends instead
    // of the virtual pair.
    void trafficOverAPty()
    {
        test::SocatPair socat;
        QString error;
        QVERIFY2(socat.start(&error), qPrintable(error));
        SerialLink link(nullptr, nullptr);
        LinkRecorder events(&link);
        QVERIFY2(link.open(serialSettings(socat.deviceA()), &error), qPrintable(error));
        PeerDevice device(socat.deviceB());
        QVERIFY(device.isOpen());

        QVERIFY(device.write("t=1,h=2\n"));
        QTRY_COMPARE(events.only("message"), QStringList{"message:t=1;h=2"});
        QCOMPARE(events.only("raw"), QStringList{"raw:t=1,h=2\\n"});

        QVERIFY(link.send("set=3\n"));
        // This read also runs the event loop, which lets the link write out what send has only
        // queued.
        QCOMPARE(device.read(6), QByteArray("set=3\n"));
        // Submitted because the earlier bytes have left the port. With bytes still waiting the
        // round is skipped, as in aBlockedPortSkipsPeriodicRounds.
        QCOMPARE(link.sendPeriodic("p\n"), SendStatus::Submitted);
        QCOMPARE(device.read(2), QByteArray("p\n"));
    }

    void aVanishedDeviceClosesTheLink()
    {
        test::SocatPair socat;
        QString error;
        QVERIFY2(socat.start(&error), qPrintable(error));
        SerialLink link(nullptr, nullptr);
        LinkRecorder events(&link);
        QVERIFY2(link.open(serialSettings(socat.deviceA()), &error), qPrintable(error));
        // Drops the "connected:1" of the opening, so the list below holds only what the loss
        // caused.
        events.events.clear();
        // Ending socat closes its ends of both ptys, which the port sees much like an unplugged
        // device.
        socat.kill();
        QTRY_VERIFY_WITH_TIMEOUT(!link.isConnected(), 5000);
        QCOMPARE(events.only("connected"), QStringList{"connected:0"});
        const QStringList errors = events.only("error");
        // One loss gives one error, even if the port would go on failing on every further attempt
        // to read.
        QCOMPARE(errors.size(), 1);
        QVERIFY(errors.first() != "error:@");
        QVERIFY(!link.send("x"));
        // Failed, not Skipped: a closed link differs from one that is merely busy.
        QCOMPARE(link.sendPeriodic("x"), SendStatus::Failed);
    }

    // Qt still uses the port after its readyRead and error signals return, so a link deleted by a
    // slot inside one must leave its port until then.
    void slotsMayDeleteTheLinkDuringAPortSignal_data()
    {
        QTest::addColumn<bool>("vanished");
        QTest::newRow("a message of its readyRead") << false;
        QTest::newRow("the error of a vanished device") << true;
    }
    void slotsMayDeleteTheLinkDuringAPortSignal()
    {
        QFETCH(bool, vanished);
        test::SocatPair socat;
        QString error;
        QVERIFY2(socat.start(&error), qPrintable(error));
        // Turns null when the link is deleted. The wait below relies on that, and a second call of
        // the slot would delete a null pointer, which does nothing.
        QPointer<SerialLink> link = new SerialLink(nullptr, nullptr);
        QVERIFY2(link->open(serialSettings(socat.deviceA()), &error), qPrintable(error));
        const auto deleteLink = [&] { delete link.data(); };
        if (vanished)
            connect(link, &Link::errorOccurred, this, deleteLink);
        else
            connect(link, &Link::messageReceived, this, deleteLink);
        if (vanished) {
            socat.kill();
        } else {
            PeerDevice device(socat.deviceB());
            QVERIFY(device.isOpen());
            // Two lines in one write: the first message deletes the link while the second line may
            // still be waiting to be handled.
            QVERIFY(device.write("t=1\nh=2\n"));
        }
        QTRY_VERIFY_WITH_TIMEOUT(!link, 5000);
        // Whatever Qt does with the port after the signal, and the port's own deletion.
        QTest::qWait(20);
    }

    void aBlockedPortSkipsPeriodicRounds()
    {
        test::SocatPair socat;
        QString error;
        QVERIFY2(socat.start(&error), qPrintable(error));
        SerialLink link(nullptr, nullptr);
        QVERIFY2(link.open(serialSettings(socat.deviceA()), &error), qPrintable(error));
        // Nobody reads side B: the ptys and socat's buffer fill, the rest waits in the port.
        const QByteArray mebibyte(1 << 20, 'x');
        // Accepted in full although most of it cannot leave yet; success means queued, not
        // delivered.
        QVERIFY(link.send(mebibyte));
        // Lets the port write until the path is full. After that the number of waiting bytes
        // stands still and can be compared.
        QTest::qWait(200);
        QVERIFY(link.hasPendingWrite(QString()));
        // A serial port has one queue, so the answer is the same for whatever endpoint is named.
        QVERIFY(link.hasPendingWrite("any endpoint"));
        const qint64 waiting = link.port().bytesToWrite();
        LinkRecorder events(&link);
        QCOMPARE(link.sendPeriodic("tick\n"), SendStatus::Skipped);
        // Had the round been queued, the count would have grown by the five bytes of "tick\n".
        QCOMPARE(link.port().bytesToWrite(), waiting);
        QCOMPARE(events.events, QStringList());
    }

    // Each row gives the access result to pretend, the path that must have been checked and the
    // hint expected. A hint is made only when access is denied.
    void permissionHint_data()
    {
        QTest::addColumn<QString>("portName");
        QTest::addColumn<bool>("denied");
        QTest::addColumn<QString>("groupName");
        QTest::addColumn<quint32>("groupId");
        QTest::addColumn<QString>("checkedPath");
        QTest::addColumn<QString>("hint");

        // Both places are filled by one call to arg, so a percent sign within a value would not be
        // taken for a place of its own.
        const QString text = "没有权限打开 %1。请把当前用户加入拥有它的用户组：sudo usermod -aG %2 $USER，然后注销并重新登录";
        QTest::newRow("name gets /dev/") << "ttyUSB0" << true << "dialout" << 20u << "/dev/ttyUSB0"
                                         << text.arg("/dev/ttyUSB0", "dialout");
        QTest::newRow("path stays") << "/dev/ttyS1" << true << "uucp" << 14u << "/dev/ttyS1"
                                    << text.arg("/dev/ttyS1", "uucp");
        // usermod also takes a number, so a group without a name is shown by its id.
        QTest::newRow("unnamed group shows its id") << "ttyACM0" << true << "" << 986u << "/dev/ttyACM0"
                                                    << text.arg("/dev/ttyACM0", "986");
        // Unquoted, the shell would split this name into two arguments.
        QTest::newRow("odd group name is quoted") << "ttyUSB0" << true << "serial users" << 5u << "/dev/ttyUSB0"
                                                  << text.arg("/dev/ttyUSB0", "'serial users'");
        // Each quote in the name becomes '\'' in the command: it ends the quoted text, adds an
        // escaped quote and starts quoting again. The shell therefore reads the whole name as one
        // argument and runs nothing from it.
        QTest::newRow("a quote cannot end the quoting") << "ttyUSB0" << true << "a';rm -rf ~;'" << 5u << "/dev/ttyUSB0"
                                                        << text.arg("/dev/ttyUSB0", "'a'\\'';rm -rf ~;'\\'''");
        QTest::newRow("plain punctuation stays") << "ttyUSB0" << true << "lab.serial-1_x" << 5u << "/dev/ttyUSB0"
                                                 << text.arg("/dev/ttyUSB0", "lab.serial-1_x");
        // The path is checked here too; only the hint stays empty.
        QTest::newRow("access allowed") << "ttyUSB0" << false << "dialout" << 20u << "/dev/ttyUSB0" << "";
    }
    void permissionHint()
    {
        QFETCH(QString, portName);
        QFETCH(bool, denied);
        QFETCH(QString, groupName);
        QFETCH(quint32, groupId);
        QFETCH(QString, checkedPath);
        QFETCH(QString, hint);
        g_fakeAccess = DeviceAccess{denied, groupName, groupId};
        g_checkedPath.clear();
        // The fake is in place for a single call. It is taken out before the comparisons, because
        // a failed one leaves the function and would pass the fake on to later tests.
        const DeviceAccessProbe system = setDeviceAccessProbe(&fakeAccess);
        const QString made = SerialLink::permissionHint(portName);
        setDeviceAccessProbe(system);
        QCOMPARE(made, hint);
        QCOMPARE(g_checkedPath, checkedPath);
    }

    void theSystemAccessCheckAllowsAnOpenableDevice()
    {
        // Tests run as root or as a user owning the pty, so no hint is made for a real device.
        test::SocatPair socat;
        QString error;
        QVERIFY2(socat.start(&error), qPrintable(error));
        QCOMPARE(SerialLink::permissionHint(socat.deviceA()), QString());
        // A device that does not exist is not a matter of permission, so it gets no hint about
        // groups.
        QCOMPARE(SerialLink::permissionHint("tmsl-no-such-port"), QString());
    }
};

TMSL_TEST_GUILESS_MAIN(TstSerialLink)
#include "tst_serial_link.moc"
