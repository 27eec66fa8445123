// Two drivers on a real virtual CAN interface of the kernel. Runs only where TMSL_TEST_VCAN names
// an interface that is up (for example after "ip link add vcan0 type vcan; ip link set vcan0 up").
#include "comm/can/socketcan_backend.h"
#include "tests/support/test_main.h"

#include <linux/can.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace tmsl;

class TestSocketCanVcan : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void framesCrossTheInterface_data();
    void framesCrossTheInterface();

private:
    // Filled once in initTestCase and used as the channel of both drivers.
    QString m_interface;
};

void TestSocketCanVcan::initTestCase()
{
    m_interface = qEnvironmentVariable("TMSL_TEST_VCAN");
    if (m_interface.isEmpty())
        QSKIP("TMSL_TEST_VCAN does not name a vcan interface");
    // Opening a raw CAN socket is enough to learn whether the kernel knows the protocol, so the
    // probe is closed at once. QSKIP inside initTestCase skips the whole class: no test function
    // runs without an interface name and SocketCAN.
    const int probe = ::socket(PF_CAN, SOCK_RAW, CAN_RAW);
    if (probe < 0)
        QSKIP("this kernel has no SocketCAN");
    ::close(probe);
}

void TestSocketCanVcan::framesCrossTheInterface_data()
{
    QTest::addColumn<bool>("fd");
    QTest::newRow("classic") << false;
    QTest::newRow("FD") << true;
}

void TestSocketCanVcan::framesCrossTheInterface()
{
    QFETCH(bool, fd);
    CanSettings settings;
    settings.adapter = QStringLiteral("SocketCAN");
    settings.channel = m_interface;
    settings.fd = fd;
    SocketCanBackend sender;
    SocketCanBackend receiver;
    QString error;
    if (!sender.open(settings, &error)) {
        // An interface can be up and still not take FD frames, so in the FD row an open error that
        // mentions CAN FD skips the row. Any other open error fails the test.
        if (fd && error.contains(QStringLiteral("CAN FD")))
            QSKIP("the interface is not in CAN FD mode");
        QFAIL(qPrintable(error));
    }
    QVERIFY2(receiver.open(settings, &error), qPrintable(error));
    QSignalSpy received(&receiver, &CanBackend::framesReceived);
    QSignalSpy sent(&sender, &CanBackend::framesSent);

    CanFrame frame;
    frame.id = 0x18DA10F1;
    frame.extended = true;
    frame.fd = fd;
    frame.bitrateSwitch = fd;
    // Twelve bytes is a valid CAN FD length that a classic frame, limited to 8, could not carry.
    frame.data = fd ? QByteArray(12, '\x42') : QByteArray::fromHex("0210030000000000");
    QVERIFY2(sender.send(frame, &error), qPrintable(error));
    // The sent report must be there as soon as send returns. Reception needs turns of the event
    // loop, so the next check polls.
    QCOMPARE(sent.size(), 1);
    QTRY_COMPARE(received.size(), 1);
    const auto frames = received.first().first().value<QList<CanFrame>>();
    QCOMPARE(frames.size(), 1);
    QCOMPARE(frames.first().id, frame.id);
    QVERIFY(frames.first().extended);
    QCOMPARE(frames.first().fd, fd);
    QCOMPARE(frames.first().data, frame.data);
}

TMSL_TEST_GUILESS_MAIN(TestSocketCanVcan)
#include "tst_socketcan_vcan.moc"
