/*
 * Tests SocketCanBackend without CAN hardware by handing it a table of system calls that
 * FakeKernel answers. Open runs against scripted results. Frames travel as raw kernel-layout
 * bytes, either through a socket pair that fires the real notifier or, with useScript, from a
 * queue that readAll() drains at once, which makes one activation repeatable. The tests then
 * compare written bytes, emitted signals and closed descriptors. The fake is declared before the
 * driver because the calls point back into it and the driver may use them until it is destroyed.
 */
#include "comm/can/socketcan_backend.h"
#include "tests/comm/support/can_settings_rows.h"
#include "tests/support/test_main.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QThread>

#include <linux/can.h>
#include <linux/can/raw.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <variant>

using namespace tmsl;

namespace {

// Stands in for the kernel: the raw CAN socket is one end of a SOCK_SEQPACKET pair, so message
// boundaries hold and a real socket notifier fires; interface requests are answered by script.
struct FakeKernel {
    // One recorded setsockopt call. The value is copied as raw bytes, since the caller's pointer
    // is good only during the call.
    struct Option {
        int level = 0;
        int name = 0;
        QByteArray value;
    };

    // Scripted answers; 0 means the call succeeds.
    int socketErrno = 0;
    int indexErrno = 0;
    // Any value that differs from the -1 of boundIndex will do; bind has to receive exactly this
    // one.
    int interfaceIndex = 7;
    int flagsErrno = 0;
    bool up = true;
    int mtuErrno = 0;
    // The classic size of 16 bytes. Tests that open with CAN FD set CANFD_MTU, 72, first.
    int mtu = CAN_MTU;
    int fdOptionErrno = 0;
    int errorFilterErrno = 0;
    int bindErrno = 0;
    int writeErrno = 0;
    // With useScript, reads come from here (bytes, or an errno to fail with) instead of the pair.
    bool useScript = false;
    // One entry per read. An exhausted script fails with EAGAIN, like a nonblocking socket without
    // data.
    std::deque<std::variant<QByteArray, int>> script;

    // What the driver did.
    int socketCalls = 0;
    // From here on -1 means that the call was not made.
    int socketDomain = -1;
    int socketType = -1;
    int socketProtocol = -1;
    // Name in the latest interface request, so it shows what the driver made of the name in the
    // settings.
    QByteArray requestedName;
    // Holds failed attempts too, because the call is recorded before its scripted answer is
    // chosen.
    QList<Option> options;
    int boundFamily = -1;
    // Set even if bind is scripted to fail, so a value of 0 or more means that bind was reached.
    int boundIndex = -1;
    // Counts attempts, including those that fail; tests use it to tell a refusal by the driver
    // from one by the kernel.
    int writes = 0;
    // Descriptors in the order in which the driver closed them.
    QList<int> closed;

    // Belongs to the driver once the socket call has returned it, while peerEnd stays with the
    // fake.
    int driverEnd = -1;
    int peerEnd = -1;

    ~FakeKernel()
    {
        // Skipped when the driver has closed its end, because the same number may belong to
        // another open file by then.
        if (driverEnd >= 0 && !closed.contains(driverEnd))
            ::close(driverEnd);
        if (peerEnd >= 0)
            ::close(peerEnd);
    }

    // Follows the convention of system calls, errno plus a result of -1, so a hook can return it
    // directly.
    static int failWith(int number)
    {
        errno = number;
        return -1;
    }

    // The hooks capture this object's address, so the fake must neither move nor die while a
    // driver still holds them.
    SocketCanBackend::SystemCalls calls()
    {
        SocketCanBackend::SystemCalls c;
        c.socket = [this](int domain, int type, int protocol) {
            // Arguments are noted before the scripted failure, so a socket call that fails still
            // counts as made.
            ++socketCalls;
            socketDomain = domain;
            socketType = type;
            socketProtocol = protocol;
            if (socketErrno)
                return failWith(socketErrno);
            // A second open gets a new pair. The old peer end is closed here, since peerEnd is
            // about to be overwritten.
            if (peerEnd >= 0)
                ::close(peerEnd);
            int pair[2];
            // Nonblocking ends let both the driver's read loop and written() stop with EAGAIN when
            // nothing is left, instead of hanging.
            if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, pair) != 0)
                return -1;
            driverEnd = pair[0];
            peerEnd = pair[1];
            return driverEnd;
        };
        c.ioctl = [this](int, unsigned long request, void *argument) {
            auto *ifr = static_cast<ifreq *>(argument);
            // An interface name may fill the field without a terminating zero, hence the bounded
            // length.
            requestedName = QByteArray(ifr->ifr_name, int(strnlen(ifr->ifr_name, IFNAMSIZ)));
            switch (request) {
            case SIOCGIFINDEX:
                if (indexErrno)
                    return failWith(indexErrno);
                ifr->ifr_ifindex = interfaceIndex;
                return 0;
            case SIOCGIFFLAGS:
                if (flagsErrno)
                    return failWith(flagsErrno);
                ifr->ifr_flags = short(up ? IFF_UP | IFF_RUNNING : 0);
                return 0;
            case SIOCGIFMTU:
                if (mtuErrno)
                    return failWith(mtuErrno);
                ifr->ifr_mtu = mtu;
                return 0;
            }
            // A request the fake does not know fails, so a new ioctl in the driver shows up in the
            // tests.
            return failWith(EINVAL);
        };
        c.setsockopt = [this](int, int level, int name, const void *value, socklen_t length) {
            // Recorded first: a refused CAN FD option therefore still counts as one option set.
            options.append({level, name, QByteArray(static_cast<const char *>(value), int(length))});
            if (level == SOL_CAN_RAW && name == CAN_RAW_FD_FRAMES && fdOptionErrno)
                return failWith(fdOptionErrno);
            if (level == SOL_CAN_RAW && name == CAN_RAW_ERR_FILTER && errorFilterErrno)
                return failWith(errorFilterErrno);
            return 0;
        };
        c.bind = [this](int, const sockaddr *address, socklen_t) {
            // The driver passes the generic address type; the CAN family and interface index sit
            // in the CAN form of it.
            const auto *can = reinterpret_cast<const sockaddr_can *>(address);
            boundFamily = can->can_family;
            boundIndex = can->can_ifindex;
            return bindErrno ? failWith(bindErrno) : 0;
        };
        c.read = [this](int fd, void *buffer, size_t size) -> ssize_t {
            // Without a script the bytes come from the pair, put there by deliver().
            if (!useScript)
                return ::read(fd, buffer, size);
            if (script.empty())
                return failWith(EAGAIN);
            // Copied before the pop, since a reference to the front would dangle afterwards.
            const auto next = script.front();
            script.pop_front();
            if (const int *number = std::get_if<int>(&next))
                return failWith(*number);
            const QByteArray &bytes = std::get<QByteArray>(next);
            // A message longer than the buffer is cut and its rest lost, as on a message socket.
            const size_t n = std::min(size, size_t(bytes.size()));
            std::memcpy(buffer, bytes.constData(), n);
            return ssize_t(n);
        };
        c.write = [this](int fd, const void *buffer, size_t size) -> ssize_t {
            ++writes;
            if (writeErrno)
                return failWith(writeErrno);
            return ::write(fd, buffer, size);
        };
        c.close = [this](int fd) {
            // Noted and then really closed, so that the pair does not leak and the peer sees the
            // end.
            closed.append(fd);
            return ::close(fd);
        };
        return c;
    }

    // Everything the driver wrote since the last call, one entry per write.
    QList<QByteArray> written()
    {
        QList<QByteArray> messages;
        // Larger than the biggest frame, 72 bytes, so one read takes one whole message.
        char buffer[256];
        for (;;) {
            const ssize_t n = ::read(peerEnd, buffer, sizeof buffer);
            // The pair is nonblocking, so a drained queue ends the loop with EAGAIN.
            if (n < 0)
                break;
            messages.append(QByteArray(buffer, int(n)));
        }
        return messages;
    }

    // One call makes one message, because the pair keeps message boundaries. The result is true
    // when all bytes were taken.
    bool deliver(const QByteArray &bytes) const
    {
        return ::write(peerEnd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    }
};

// The wording of system errors depends on the machine, so expected texts are built at run time
// from the same error number.
QString systemText(int number)
{
    return QString::fromLocal8Bit(std::strerror(number));
}

// Other settings keep their defaults. The name is passed on as given, blanks included, so that
// tests can check the trimming.
CanSettings channel(const QString &name, bool fd = false, bool autoRecover = false)
{
    CanSettings settings;
    settings.adapter = QStringLiteral("SocketCAN");
    settings.channel = name;
    settings.fd = fd;
    settings.autoRecover = autoRecover;
    return settings;
}

// The kernel's layout of a received frame, little-endian identifier word as on this machine.
QByteArray kernelFrameBytes(quint32 word, const QByteArray &data, int size = 16, quint8 length = 0xFF, quint8 flags = 0)
{
    QByteArray bytes(size, '\0');
    std::memcpy(bytes.data(), &word, 4);
    // The default 0xFF stands for the size of data. Another value writes a length byte that need
    // not match the payload.
    bytes[4] = char(length == 0xFF ? data.size() : length);
    bytes[5] = char(flags);
    // The payload starts at offset 8, so a 16-byte frame holds 8 bytes and a 72-byte frame 64;
    // longer data is cut there.
    std::memcpy(bytes.data() + 8, data.constData(), size_t(std::min<qsizetype>(data.size(), size - 8)));
    return bytes;
}

// Builds an error message as the kernel reports it: a frame whose identifier word has the error
// flag and the class bits. The controller status is data byte 1, and the length is 8.
QByteArray errorFrame(quint32 errorClass, quint8 status = 0)
{
    QByteArray data(8, '\0');
    data[1] = char(status);
    return kernelFrameBytes(CAN_ERR_FLAG | errorClass, data, 16, 8);
}

CanFrame hexFrame(quint32 id, const QByteArray &hex, bool extended = false)
{
    CanFrame f;
    f.id = id;
    f.extended = extended;
    f.data = QByteArray::fromHex(hex);
    return f;
}

} // namespace

class TestSocketCanBackend : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void openStepsAndTheirTexts_data();
    void openStepsAndTheirTexts();
    void openSetsUpTheRawSocket_data();
    void openSetsUpTheRawSocket();
    void descriptionAndStateSurviveCloseAndFailedOpen();
    void reopeningClosesThePreviousSocket();
    void sentFramesHaveTheKernelLayout_data();
    void sentFramesHaveTheKernelLayout();
    void refusedFramesAreNeverWrittenOrReported_data();
    void refusedFramesAreNeverWrittenOrReported();
    void framesArriveThroughTheNotifier();
    void oversizedLengthBytesAreCapped();
    void oneActivationReadsAtMost512Times();
    void errorFramesMoveTheBusState_data();
    void errorFramesMoveTheBusState();
    void busOffAndRestartInOneActivationReportNoChange();
    void twoBusOffsCountTwice();
    void everyOpenStartsNormalWithBusOffCleared();
    void readErrorDeliversTheFramesReadThenFails();
    void readErrorInsideTheNotifierClosesSafely();
    void channelsListCanInterfacesByName();
    void realKernelRefusalNamesTheSystemError();
    void allSignalsComeFromTheDriversThread();
};

// Each value but None changes one answer of the fake kernel. The table stores it as int, which a
// test column can hold without registering a type.
enum class Fault { None, Socket, Index, Flags, Down, Mtu, MtuFails, FdOption, ErrorFilter, Bind };

// The last three columns show how far open got. Row "index", for example, makes a socket but sets
// no option and does not bind.
void TestSocketCanBackend::openStepsAndTheirTexts_data()
{
    QTest::addColumn<CanSettings>("settings");
    QTest::addColumn<int>("fault");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("socketMade");
    QTest::addColumn<int>("optionsSet");
    QTest::addColumn<bool>("bindCalled");

    // The error text quotes a complete command for the user, so the expectation is the literal
    // line, here for classic CAN and below with the CAN FD part added.
    const QString command = QStringLiteral("sudo ip link set can0 up type can bitrate 500000 sample-point 0.875");
    const QString fdCommand = command + QStringLiteral(" dbitrate 2000000 dsample-point 0.75 fd on");
    QTest::newRow("empty") << channel(QString()) << int(Fault::None) << QStringLiteral("请先选择 CAN 接口") << false << 0
                           << false;
    QTest::newRow("blanks") << channel(QStringLiteral("   ")) << int(Fault::None) << QStringLiteral("请先选择 CAN 接口")
                            << false << 0 << false;
    // An interface name has room for 15 bytes and a terminating zero, so 16 is the first length
    // that is too long. It is refused before a socket is made.
    QTest::newRow("16 bytes") << channel(QStringLiteral("abcdefghijklmnop")) << int(Fault::None)
                              << QStringLiteral("接口名过长: abcdefghijklmnop") << false << 0 << false;
    // The limit counts UTF-8 bytes, not characters: five characters of three bytes and one x are
    // 16 bytes in only six characters.
    QTest::newRow("16 bytes of UTF-8") << channel(QStringLiteral("通道通道通x")) << int(Fault::None)
                                       << QStringLiteral("接口名过长: 通道通道通x") << false << 0 << false;
    QTest::newRow("15 bytes") << channel(QStringLiteral("abcdefghijklmno")) << int(Fault::None) << QString() << true << 1
                              << true;
    QTest::newRow("socket") << channel(QStringLiteral("can0")) << int(Fault::Socket)
                            << QStringLiteral("无法创建 CAN 套接字: ") + systemText(EAFNOSUPPORT) << true << 0 << false;
    QTest::newRow("index") << channel(QStringLiteral("can0")) << int(Fault::Index)
                           << QStringLiteral("没有 CAN 接口 can0: ") + systemText(ENODEV) << true << 0 << false;
    // Flags that cannot be read do not stop the open; only flags that were read and lack IFF_UP
    // do.
    QTest::newRow("flags unreadable") << channel(QStringLiteral("can0")) << int(Fault::Flags) << QString() << true << 1
                                      << true;
    QTest::newRow("down") << channel(QStringLiteral("can0")) << int(Fault::Down)
                          << QStringLiteral("can0 未启用，请先执行: ") + command << true << 0 << false;
    // With automatic recovery the suggested command gains the restart interval at its end.
    QTest::newRow("down with recovery") << channel(QStringLiteral("can0"), false, true) << int(Fault::Down)
                                        << QStringLiteral("can0 未启用，请先执行: ") + command
            + QStringLiteral(" restart-ms 1000")
                                        << true << 0 << false;
    // The MTU tells whether the interface takes CAN FD: 16 is classic, 72 is FD. An MTU that
    // cannot be read counts as no FD, as the next row shows.
    QTest::newRow("FD on MTU 16") << channel(QStringLiteral("can0"), true) << int(Fault::Mtu)
                                  << QStringLiteral("can0 没有开启 CAN FD，请执行: ") + fdCommand << true << 0 << false;
    QTest::newRow("FD, MTU unreadable") << channel(QStringLiteral("can0"), true) << int(Fault::MtuFails)
                                        << QStringLiteral("can0 没有开启 CAN FD，请执行: ") + fdCommand << true << 0 << false;
    // One option was attempted and refused, and open stops there, before the error filter and
    // bind.
    QTest::newRow("FD option") << channel(QStringLiteral("can0"), true) << int(Fault::FdOption)
                               << QStringLiteral("无法开启 CAN FD: ") + systemText(ENOPROTOOPT) << true << 1 << false;
    // Two options: CAN FD frames and the error filter. A classic channel sets just the filter.
    QTest::newRow("FD") << channel(QStringLiteral("can0"), true) << int(Fault::None) << QString() << true << 2 << true;
    // The channel opens even if the error filter is refused, unlike the CAN FD option, which the
    // user asked for.
    QTest::newRow("error filter refused") << channel(QStringLiteral("can0")) << int(Fault::ErrorFilter) << QString()
                                          << true << 1 << true;
    QTest::newRow("bind") << channel(QStringLiteral("can0")) << int(Fault::Bind)
                          << QStringLiteral("无法打开 can0: ") + systemText(ENETDOWN) << true << 1 << true;
}

void TestSocketCanBackend::openStepsAndTheirTexts()
{
    QFETCH(CanSettings, settings);
    QFETCH(int, fault);
    QFETCH(QString, message);
    QFETCH(bool, socketMade);
    QFETCH(int, optionsSet);
    QFETCH(bool, bindCalled);

    FakeKernel kernel;
    // Starts with the FD size, so a row meets the MTU error only when its fault brings it about.
    // Classic channels open on such an interface as well.
    kernel.mtu = CANFD_MTU;
    switch (Fault(fault)) {
    case Fault::None:
        break;
    case Fault::Socket:
        kernel.socketErrno = EAFNOSUPPORT;
        break;
    case Fault::Index:
        kernel.indexErrno = ENODEV;
        break;
    case Fault::Flags:
        kernel.flagsErrno = EPERM;
        break;
    case Fault::Down:
        kernel.up = false;
        break;
    case Fault::Mtu:
        kernel.mtu = CAN_MTU;
        break;
    case Fault::MtuFails:
        kernel.mtuErrno = EINVAL;
        break;
    case Fault::FdOption:
        kernel.fdOptionErrno = ENOPROTOOPT;
        break;
    case Fault::ErrorFilter:
        kernel.errorFilterErrno = EINVAL;
        break;
    case Fault::Bind:
        kernel.bindErrno = ENETDOWN;
        break;
    }

    SocketCanBackend driver(kernel.calls());
    QSignalSpy failed(&driver, &CanBackend::failed);
    QSignalSpy state(&driver, &CanBackend::busStateChanged);
    QString error;
    const bool opened = driver.open(settings, &error);
    QCOMPARE(opened, message.isEmpty());
    QCOMPARE(error, message);
    QCOMPARE(driver.isOpen(), opened);
    // Counts calls, not sockets: the row in which the socket call fails expects one too.
    QCOMPARE(kernel.socketCalls, socketMade ? 1 : 0);
    QCOMPARE(kernel.options.size(), optionsSet);
    QCOMPARE(kernel.boundIndex >= 0, bindCalled);
    // A failed open leaves no socket behind.
    if (!opened && kernel.driverEnd >= 0)
        QVERIFY(kernel.closed.contains(kernel.driverEnd));
    // The descriptor must still be open, since the driver goes on using it.
    if (opened)
        QVERIFY(kernel.closed.isEmpty());
    // Open answers through its result and text. No signal goes out, neither for a failure nor for
    // the initial state.
    QCOMPARE(failed.size(), 0);
    QCOMPARE(state.size(), 0);
    // The error text is optional.
    SocketCanBackend quiet(kernel.calls());
    QCOMPARE(quiet.open(settings), opened);
}

void TestSocketCanBackend::openSetsUpTheRawSocket_data()
{
    QTest::addColumn<bool>("fd");
    QTest::newRow("classic") << false;
    QTest::newRow("FD") << true;
}

void TestSocketCanBackend::openSetsUpTheRawSocket()
{
    QFETCH(bool, fd);
    FakeKernel kernel;
    kernel.mtu = CANFD_MTU;
    // Unlike the fake's default, so the bind check below proves that the looked-up index was
    // passed on.
    kernel.interfaceIndex = 12;
    SocketCanBackend driver(kernel.calls());
    QVERIFY(driver.description().isEmpty());
    QString error;
    QVERIFY2(driver.open(channel(QStringLiteral("  can0 "), fd), &error), qPrintable(error));

    QCOMPARE(kernel.socketDomain, PF_CAN);
    // Nonblocking and close-on-exec are asked for in the socket call itself, so there is no moment
    // at which the descriptor lacks them.
    QCOMPARE(kernel.socketType, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC);
    QCOMPARE(kernel.socketProtocol, CAN_RAW);
    // The blanks around the name in the settings are cut before the kernel is asked.
    QCOMPARE(kernel.requestedName, QByteArray("can0"));
    QCOMPARE(kernel.boundFamily, AF_CAN);
    QCOMPARE(kernel.boundIndex, 12);

    QList<QByteArray> expected;
    if (fd) {
        QCOMPARE(kernel.options.first().level, SOL_CAN_RAW);
        QCOMPARE(kernel.options.first().name, CAN_RAW_FD_FRAMES);
        // The integer 1 in little-endian order.
        QCOMPARE(kernel.options.first().value, QByteArray::fromHex("01000000"));
    }
    // The filter is the last option in both rows; with CAN FD it follows the frame option.
    const FakeKernel::Option filter = kernel.options.last();
    QCOMPARE(kernel.options.size(), fd ? 2 : 1);
    QCOMPARE(filter.level, SOL_CAN_RAW);
    QCOMPARE(filter.name, CAN_RAW_ERR_FILTER);
    // Little-endian 0x144, which is 0x100 + 0x40 + 0x04: restarted, bus off and controller
    // problems, the classes that move the bus state.
    QCOMPARE(filter.value, QByteArray::fromHex("44010000"));

    // The description shows the name as it was entered, so the blanks survive here although the
    // kernel got the trimmed name.
    QCOMPARE(driver.description(), QStringLiteral("SocketCAN   can0 "));
    QVERIFY(driver.isOpen());
}

void TestSocketCanBackend::descriptionAndStateSurviveCloseAndFailedOpen()
{
    FakeKernel kernel;
    SocketCanBackend driver(kernel.calls());
    QVERIFY(driver.open(channel(QStringLiteral("can1"))));
    kernel.useScript = true;
    // Class 0x04 with status 0x04 is a receive warning, which moves the state away from Normal.
    kernel.script.push_back(errorFrame(0x04, 0x04));
    QSignalSpy state(&driver, &CanBackend::busStateChanged);
    // Called directly, this is one activation: it reads until the script is empty and reports the
    // result before it returns.
    driver.readAll();
    QCOMPARE(state.size(), 1);

    driver.close();
    driver.close();
    QVERIFY(!driver.isOpen());
    QCOMPARE(driver.description(), QStringLiteral("SocketCAN can1"));
    // The second close finds nothing open and must not close the descriptor number again.
    QCOMPARE(kernel.closed.size(), 1);

    // This open fails after the socket was made, so the test covers a late failure: the
    // description of the last successful open must stay.
    kernel.indexErrno = ENODEV;
    QVERIFY(!driver.open(channel(QStringLiteral("can9"))));
    QCOMPARE(driver.description(), QStringLiteral("SocketCAN can1"));
    QVERIFY(!driver.isOpen());

    QString error;
    QVERIFY(!driver.send(hexFrame(0x1, "01"), &error));
    QCOMPARE(error, QStringLiteral("CAN 通道未打开"));
}

void TestSocketCanBackend::reopeningClosesThePreviousSocket()
{
    FakeKernel kernel;
    SocketCanBackend driver(kernel.calls());
    QVERIFY(driver.open(channel(QStringLiteral("can0"))));
    // Kept here because the next open overwrites driverEnd in the fake.
    const int first = kernel.driverEnd;
    QVERIFY(driver.open(channel(QStringLiteral("can1"))));
    // Exactly one close, of the old descriptor; the new one stays in use.
    QCOMPARE(kernel.closed, QList<int>{first});
    QCOMPARE(driver.description(), QStringLiteral("SocketCAN can1"));
    QVERIFY(driver.isOpen());
}

// Expected bytes are in hex. A frame is the identifier word in little-endian order, the length at
// offset 4, the flags at 5, two zero bytes and the payload from offset 8, filled with zeros to 16
// bytes, or 72 for CAN FD.
void TestSocketCanBackend::sentFramesHaveTheKernelLayout_data()
{
    QTest::addColumn<CanFrame>("frame");
    QTest::addColumn<bool>("fdSocket");
    QTest::addColumn<QByteArray>("bytes");

    // Fills the 12-byte payload up to 64 bytes; each byte takes two hex digits.
    const QByteArray zeros52(52 * 2, '0');
    QTest::newRow("standard") << hexFrame(0x123, "112233") << false
                              << QByteArray("23010000030000001122330000000000");
    // The extended flag 0x80000000 joins the id: 0x18FEF100 becomes 0x98FEF100, stored as 00 f1 fe
    // 98.
    QTest::newRow("extended") << hexFrame(0x18FEF100, "0102", true) << false
                              << QByteArray("00f1fe98020000000102000000000000");
    // A remote frame keeps its length, 4, but its bytes must not go out: the payload is zero. The
    // flag 0x40000000 makes the fourth byte 40.
    CanFrame remote = hexFrame(0x7FF, "aabbccdd");
    remote.remote = true;
    QTest::newRow("remote of length 4") << remote << false << QByteArray("ff070040040000000000000000000000");
    CanFrame remoteExtended = hexFrame(0x1FFFFFFF, "00", true);
    remoteExtended.remote = true;
    // Both flags on the highest id: 0x1FFFFFFF with 0xC0000000 gives 0xDFFFFFFF.
    QTest::newRow("extended remote") << remoteExtended << false << QByteArray("ffffffdf010000000000000000000000");
    QTest::newRow("empty") << hexFrame(0x0, "") << false << QByteArray("00000000000000000000000000000000");
    QTest::newRow("eight bytes") << hexFrame(0x7FF, "0102030405060708") << false
                                 << QByteArray("ff070000080000000102030405060708");
    CanFrame switched = hexFrame(0x123, "000102030405060708090a0b");
    switched.fd = true;
    switched.bitrateSwitch = true;
    // Offset 5 holds 01 for the bit-rate switch. In the row for 64 bytes without the switch it is
    // 00.
    QTest::newRow("FD with bit-rate switch")
        << switched << true << QByteArray("230100000c010000000102030405060708090a0b") + zeros52;
    CanFrame plainFd = switched;
    plainFd.bitrateSwitch = false;
    plainFd.data = QByteArray(64, '\x5a');
    QTest::newRow("FD of 64 bytes") << plainFd << true
                                    << QByteArray("2301000040000000") + QByteArray(64, '\x5a').toHex();
    CanFrame oddFd = switched;
    // Nine is not a CAN FD length, yet the driver neither rounds nor pads: the length byte is 09
    // and 55 zero bytes follow. The switch flag is still set from the copied frame.
    oddFd.data = QByteArray::fromHex("010203040506070809");
    QTest::newRow("FD of 9 bytes as given")
        << oddFd << true << QByteArray("2301000009010000010203040506070809") + QByteArray(55 * 2, '0');
    // The frame's own fd flag decides the layout, not the socket: a classic frame stays at 16
    // bytes.
    QTest::newRow("classic on an FD socket") << hexFrame(0x123, "112233") << true
                                             << QByteArray("23010000030000001122330000000000");
}

void TestSocketCanBackend::sentFramesHaveTheKernelLayout()
{
    QFETCH(CanFrame, frame);
    QFETCH(bool, fdSocket);
    QFETCH(QByteArray, bytes);

    FakeKernel kernel;
    kernel.mtu = CANFD_MTU;
    SocketCanBackend driver(kernel.calls());
    QVERIFY(driver.open(channel(QStringLiteral("can0"), fdSocket)));
    QSignalSpy sent(&driver, &CanBackend::framesSent);
    // The two times bracket the send, so the stamp on the reported copy can be checked without
    // knowing it exactly.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    QString error;
    QVERIFY2(driver.send(frame, &error), qPrintable(error));
    const qint64 after = QDateTime::currentMSecsSinceEpoch();

    const QList<QByteArray> written = kernel.written();
    // One frame is one write; the kernel takes a frame only as a whole message.
    QCOMPARE(written.size(), 1);
    QCOMPARE(written.first().toHex(), bytes);

    // Already there without running the event loop, so framesSent is emitted inside send once the
    // write has succeeded.
    QCOMPARE(sent.size(), 1);
    const auto frames = sent.first().first().value<QList<CanFrame>>();
    QCOMPARE(frames.size(), 1);
    const CanFrame &copy = frames.first();
    QVERIFY(copy.timestampMs >= before && copy.timestampMs <= after);
    CanFrame expected = frame;
    expected.timestampMs = copy.timestampMs;
    QCOMPARE(copy.id, expected.id);
    QCOMPARE(copy.data, expected.data);
    QCOMPARE(copy.extended, expected.extended);
    QCOMPARE(copy.remote, expected.remote);
    QCOMPARE(copy.fd, expected.fd);
    QCOMPARE(copy.bitrateSwitch, expected.bitrateSwitch);
    // Only the wall-clock stamp is filled in for a sent frame; the monotonic time stays as the
    // caller gave it.
    QCOMPARE(copy.monotonicMs, expected.monotonicMs);
}

enum class Refusal { Closed, Closing, BusOff, FdOnClassic, ClassicTooLong, FdTooLong, NoBuffers, Again, Io };

// The writes column separates refusals by the driver itself (0) from those by the kernel (1).
void TestSocketCanBackend::refusedFramesAreNeverWrittenOrReported_data()
{
    QTest::addColumn<int>("refusal");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("writes");

    QTest::newRow("closed") << int(Refusal::Closed) << QStringLiteral("CAN 通道未打开") << 0;
    QTest::newRow("closing") << int(Refusal::Closing) << QStringLiteral("CAN 通道未打开") << 0;
    QTest::newRow("bus off") << int(Refusal::BusOff) << QStringLiteral("CAN 总线关闭，未发送报文") << 0;
    QTest::newRow("FD on a classic socket")
        << int(Refusal::FdOnClassic) << QStringLiteral("通道是经典 CAN，不能发送 CAN FD 报文（勾选 CAN FD 后重新连接）") << 0;
    QTest::newRow("classic of 12 bytes") << int(Refusal::ClassicTooLong) << QStringLiteral("经典 CAN 报文最多 8 字节") << 0;
    QTest::newRow("FD of 65 bytes") << int(Refusal::FdTooLong) << QStringLiteral("CAN FD 数据最多 64 字节") << 0;
    // ENOBUFS and EAGAIN both mean that there is no room to send, so they share a text. Other
    // errors name the system's reason.
    QTest::newRow("ENOBUFS") << int(Refusal::NoBuffers)
                             << QStringLiteral("发送缓冲区已满（总线上没有其他节点或总线关闭？）") << 1;
    QTest::newRow("EAGAIN") << int(Refusal::Again) << QStringLiteral("发送缓冲区已满（总线上没有其他节点或总线关闭？）")
                            << 1;
    QTest::newRow("EIO") << int(Refusal::Io) << QStringLiteral("发送失败: ") + systemText(EIO) << 1;
}

void TestSocketCanBackend::refusedFramesAreNeverWrittenOrReported()
{
    QFETCH(int, refusal);
    QFETCH(QString, message);
    QFETCH(int, writes);

    FakeKernel kernel;
    kernel.mtu = CANFD_MTU;
    SocketCanBackend driver(kernel.calls());
    // An FD socket for the 65-byte row alone: on a classic one the frame would be refused for
    // being FD before its length mattered.
    const bool fdSocket = Refusal(refusal) == Refusal::FdTooLong;
    if (Refusal(refusal) != Refusal::Closed)
        QVERIFY(driver.open(channel(QStringLiteral("can0"), fdSocket)));
    CanFrame toSend = hexFrame(0x321, "0102");
    switch (Refusal(refusal)) {
    case Refusal::Closing:
        // Set through the shared transmit state while the socket is still open, so send must look
        // at the flag and not just at the descriptor.
        driver.transmitState()->closing = true;
        break;
    case Refusal::BusOff:
        // The flag alone must stop the send; no error frame was read here.
        driver.transmitState()->busOff = true;
        break;
    case Refusal::FdOnClassic:
        toSend.fd = true;
        break;
    case Refusal::ClassicTooLong:
        toSend.data = QByteArray(12, '\x11');
        break;
    case Refusal::FdTooLong:
        toSend.fd = true;
        toSend.data = QByteArray(65, '\x11');
        break;
    case Refusal::NoBuffers:
        kernel.writeErrno = ENOBUFS;
        break;
    case Refusal::Again:
        kernel.writeErrno = EAGAIN;
        break;
    case Refusal::Io:
        kernel.writeErrno = EIO;
        break;
    case Refusal::Closed:
        break;
    }

    QSignalSpy sent(&driver, &CanBackend::framesSent);
    QSignalSpy frameFailed(&driver, &CanBackend::frameSendFailed);
    QSignalSpy sendFailed(&driver, &CanBackend::sendFailed);
    QSignalSpy failed(&driver, &CanBackend::failed);
    QString error;
    QVERIFY(!driver.send(toSend, &error));
    QCOMPARE(error, message);
    // Sent again without a place for the text, to cover the optional argument. That is why the
    // writes are doubled below.
    QVERIFY(!driver.send(toSend));
    QCOMPARE(kernel.writes, 2 * writes);
    // The row that never opened has no socket pair to read from.
    if (kernel.peerEnd >= 0)
        QVERIFY(kernel.written().isEmpty());
    // A refusal is told to the caller by result and text only; a signal as well would report the
    // same frame twice.
    QCOMPARE(sent.size() + frameFailed.size() + sendFailed.size() + failed.size(), 0);
    // Only the one frame is refused; the channel stays open.
    QCOMPARE(driver.isOpen(), Refusal(refusal) != Refusal::Closed);
}

void TestSocketCanBackend::framesArriveThroughTheNotifier()
{
    FakeKernel kernel;
    kernel.mtu = CANFD_MTU;
    SocketCanBackend driver(kernel.calls());
    QVERIFY(driver.open(channel(QStringLiteral("can0"), true)));
    QSignalSpy received(&driver, &CanBackend::framesReceived);
    QSignalSpy state(&driver, &CanBackend::busStateChanged);

    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    const qint64 monotonicBefore = Can::monotonicMs();
    QVERIFY(kernel.deliver(kernelFrameBytes(0x123, QByteArray::fromHex("112233"))));
    QVERIFY(kernel.deliver(kernelFrameBytes(CAN_EFF_FLAG | 0x18FEF100, QByteArray::fromHex("0102"))));
    // The payload bytes are there on purpose: for a remote frame just the length counts, and the
    // receiver must see four zero bytes.
    QVERIFY(kernel.deliver(kernelFrameBytes(CAN_RTR_FLAG | 0x7FF, QByteArray::fromHex("aabbccdd"), 16, 4)));
    // Twenty bytes are neither a classic nor an FD frame, so this message must be skipped without
    // harming those behind it.
    QVERIFY(kernel.deliver(QByteArray(20, '\x01')));
    QVERIFY(kernel.deliver(kernelFrameBytes(0x456, QByteArray(12, '\x77'), 72, 12, 0x01)));
    // A 72-byte message is an FD frame by its size, even with 8 bytes of data. Flag 0x04 does not
    // mean a bit-rate switch.
    QVERIFY(kernel.deliver(kernelFrameBytes(0x457, QByteArray(8, '\x66'), 72, 8, 0x04)));

    QList<CanFrame> frames;
    // How many batches arrive depends on when the notifier fires, so the frames of all signals are
    // joined and counted: five of the six messages.
    QTRY_VERIFY((frames = [&] {
        QList<CanFrame> all;
        for (const auto &arguments : std::as_const(received))
            all += arguments.first().value<QList<CanFrame>>();
        return all;
    }()).size() == 5);
    const qint64 after = QDateTime::currentMSecsSinceEpoch();
    // No error frame was among them, so the state did not move.
    QCOMPARE(state.size(), 0);

    QCOMPARE(frames[0].id, 0x123u);
    QVERIFY(!frames[0].extended && !frames[0].fd && !frames[0].remote && !frames[0].error);
    QCOMPARE(frames[0].data, QByteArray::fromHex("112233"));
    QCOMPARE(frames[1].id, 0x18FEF100u);
    QVERIFY(frames[1].extended);
    QCOMPARE(frames[2].id, 0x7FFu);
    QVERIFY(frames[2].remote);
    QCOMPARE(frames[2].data, QByteArray(4, '\0'));
    QVERIFY(frames[3].fd && frames[3].bitrateSwitch);
    QCOMPARE(frames[3].data, QByteArray(12, '\x77'));
    QVERIFY(frames[4].fd && !frames[4].bitrateSwitch);
    // Both clocks are checked against times taken before the frames were delivered; the wall clock
    // also has an upper bound.
    for (const CanFrame &f : std::as_const(frames)) {
        QVERIFY(f.timestampMs >= before && f.timestampMs <= after);
        QVERIFY(f.monotonicMs >= monotonicBefore);
    }
}

void TestSocketCanBackend::oversizedLengthBytesAreCapped()
{
    FakeKernel kernel;
    SocketCanBackend driver(kernel.calls());
    QVERIFY(driver.open(channel(QStringLiteral("can0"))));
    kernel.useScript = true;
    // Length byte 15 in a frame that has room for 8: the driver must cap it, or it would read past
    // the payload.
    kernel.script.push_back(kernelFrameBytes(0x1, QByteArray(8, '\x01'), 16, 15));
    kernel.script.push_back(kernelFrameBytes(0x2, QByteArray(64, '\x02'), 72, 255));
    // The cap holds for remote frames too, where the length only sets the number of zero bytes:
    // 200 becomes 8.
    kernel.script.push_back(kernelFrameBytes(CAN_RTR_FLAG | 0x3, QByteArray(), 16, 200));
    QSignalSpy received(&driver, &CanBackend::framesReceived);
    driver.readAll();
    QCOMPARE(received.size(), 1);
    const auto frames = received.first().first().value<QList<CanFrame>>();
    QCOMPARE(frames.size(), 3);
    QCOMPARE(frames[0].data, QByteArray(8, '\x01'));
    QCOMPARE(frames[1].data, QByteArray(64, '\x02'));
    QCOMPARE(frames[2].data, QByteArray(8, '\0'));
}

void TestSocketCanBackend::oneActivationReadsAtMost512Times()
{
    FakeKernel kernel;
    SocketCanBackend driver(kernel.calls());
    QVERIFY(driver.open(channel(QStringLiteral("can0"))));
    kernel.useScript = true;
    // 600 waiting frames against a limit of 512 reads: the first activation takes ids 0 to 511,
    // the second the other 88. The limit bounds how long one activation can keep the thread busy.
    for (int i = 0; i < 600; ++i)
        kernel.script.push_back(kernelFrameBytes(quint32(i), QByteArray(1, char(i))));
    QSignalSpy received(&driver, &CanBackend::framesReceived);

    driver.readAll();
    driver.readAll();
    driver.readAll();
    // Three activations but two signals: the third found nothing, and an empty batch is not
    // emitted.
    QCOMPARE(received.size(), 2);
    const auto first = received[0].first().value<QList<CanFrame>>();
    const auto second = received[1].first().value<QList<CanFrame>>();
    QCOMPARE(first.size(), 512);
    QCOMPARE(second.size(), 88);
    QCOMPARE(first.first().id, 0u);
    QCOMPARE(second.first().id, 512u);
    QCOMPARE(second.last().id, 599u);
    // One wall-clock time per activation.
    QCOMPARE(first.last().timestampMs, first.first().timestampMs);
}

// Each row starts in a state, feeds one error frame of a class and status, and names the state,
// the bus-off flag and the growth of the bus-off count that must follow.
void TestSocketCanBackend::errorFramesMoveTheBusState_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<bool>("freshTransmitState");
    QTest::addColumn<quint32>("errorClass");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("busOff");
    QTest::addColumn<int>("busOffCountGrowth");

    const int normal = int(CanBusState::Normal);
    const int warning = int(CanBusState::ErrorWarning);
    const int passive = int(CanBusState::ErrorPassive);
    const int off = int(CanBusState::BusOff);
    QTest::newRow("bus off") << normal << false << 0x40u << 0 << off << true << 1;
    // A repeated report while the bus is already off is not a new event, so the count does not
    // grow.
    QTest::newRow("bus off again") << off << false << 0x40u << 0 << off << true << 0;
    // 0x140 holds bus off (0x40) and restarted (0x100) in one frame; the worse one decides.
    QTest::newRow("bus off wins over restarted") << normal << false << 0x140u << 0 << off << true << 1;
    QTest::newRow("restarted") << off << false << 0x100u << 0 << normal << false << 0;
    QTest::newRow("receive passive") << normal << false << 0x04u << 0x10 << passive << false << 0;
    QTest::newRow("transmit passive") << warning << false << 0x04u << 0x20 << passive << false << 0;
    // Status 0x14 is 0x10 plus 0x04, passive and warning at once; passive decides.
    QTest::newRow("passive wins over warning") << normal << false << 0x04u << 0x14 << passive << false << 0;
    QTest::newRow("receive warning") << normal << false << 0x04u << 0x04 << warning << false << 0;
    QTest::newRow("transmit warning") << passive << false << 0x04u << 0x08 << warning << false << 0;
    // This 0x40 is a status bit meaning error-active again, not the bus-off class of the same
    // value.
    QTest::newRow("back to active") << passive << false << 0x04u << 0x40 << normal << false << 0;
    // A controller report with a usable status also ends bus off, without a restarted frame, and
    // clears the flag that blocks sending.
    QTest::newRow("controller leaves bus off") << off << false << 0x04u << 0x04 << warning << false << 0;
    // A status of zero carries no information, so the state is kept rather than reset to Normal.
    QTest::newRow("controller without status") << warning << false << 0x04u << 0x00 << warning << false << 0;
    // The status byte counts only for class 0x04. Here it says passive under another class and
    // must be ignored.
    QTest::newRow("other class") << passive << false << 0x02u << 0x10 << passive << false << 0;
    QTest::newRow("other class while off") << off << false << 0x08u << 0 << off << true << 0;
    // A new transmit state (a new owner) learns from the next error frame that the bus is off.
    QTest::newRow("other class, fresh state while off") << off << true << 0x08u << 0 << off << true << 1;
}

void TestSocketCanBackend::errorFramesMoveTheBusState()
{
    QFETCH(int, start);
    QFETCH(bool, freshTransmitState);
    QFETCH(quint32, errorClass);
    QFETCH(int, status);
    QFETCH(int, state);
    QFETCH(bool, busOff);
    QFETCH(int, busOffCountGrowth);

    FakeKernel kernel;
    SocketCanBackend driver(kernel.calls());
    QVERIFY(driver.open(channel(QStringLiteral("can0"))));
    kernel.useScript = true;
    // The start state is reached by an error frame of its own, so the driver gets there the way it
    // would in use.
    switch (CanBusState(start)) {
    case CanBusState::BusOff:
        kernel.script.push_back(errorFrame(0x40));
        break;
    case CanBusState::ErrorPassive:
        kernel.script.push_back(errorFrame(0x04, 0x10));
        break;
    case CanBusState::ErrorWarning:
        kernel.script.push_back(errorFrame(0x04, 0x08));
        break;
    case CanBusState::Normal:
        break;
    }
    driver.readAll();
    // Swapped in after the driver has reached its start state, so the new object knows nothing of
    // an earlier bus off.
    if (freshTransmitState)
        driver.setTransmitState(std::make_shared<CanTransmitState>());
    // A start in bus off has already counted once, so only the growth from here on is compared.
    const quint64 countBefore = driver.transmitState()->busOffCount;

    QSignalSpy changed(&driver, &CanBackend::busStateChanged);
    QSignalSpy received(&driver, &CanBackend::framesReceived);
    kernel.script.push_back(errorFrame(errorClass, quint8(status)));
    driver.readAll();

    // Error frames are used up by the state tracking and not delivered as traffic.
    QCOMPARE(received.size(), 0);
    if (state == start) {
        QCOMPARE(changed.size(), 0);
    } else {
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first().first().value<CanBusState>(), CanBusState(state));
    }
    QCOMPARE(driver.transmitState()->busOff.load(), busOff);
    QCOMPARE(driver.transmitState()->busOffCount - countBefore, quint64(busOffCountGrowth));
}

void TestSocketCanBackend::busOffAndRestartInOneActivationReportNoChange()
{
    FakeKernel kernel;
    SocketCanBackend driver(kernel.calls());
    QVERIFY(driver.open(channel(QStringLiteral("can0"))));
    QSignalSpy changed(&driver, &CanBackend::busStateChanged);
    kernel.useScript = true;
    kernel.script.push_back(errorFrame(0x40));
    kernel.script.push_back(errorFrame(0x100));
    driver.readAll();
    // The state is Normal before and after the activation, so there is no change to report.
    QCOMPARE(changed.size(), 0);
    // The count still grows although the flag is clear again, so the bus off between two looks at
    // the flag can be noticed.
    QCOMPARE(driver.transmitState()->busOffCount.load(), quint64(1));
    QVERIFY(!driver.transmitState()->busOff);

    // Several changes in one activation report only the last state.
    kernel.script.push_back(errorFrame(0x04, 0x04));
    kernel.script.push_back(errorFrame(0x04, 0x10));
    driver.readAll();
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.first().first().value<CanBusState>(), CanBusState::ErrorPassive);
}

void TestSocketCanBackend::twoBusOffsCountTwice()
{
    FakeKernel kernel;
    SocketCanBackend driver(kernel.calls());
    QVERIFY(driver.open(channel(QStringLiteral("can0"))));
    QSignalSpy changed(&driver, &CanBackend::busStateChanged);
    kernel.useScript = true;
    // Bus off, restart, bus off, each read in an activation of its own; hence three state signals
    // here, where a joint activation would report only the end.
    for (quint32 errorClass : {0x40u, 0x100u, 0x40u}) {
        kernel.script.push_back(errorFrame(errorClass));
        driver.readAll();
    }
    QCOMPARE(driver.transmitState()->busOffCount.load(), quint64(2));
    QVERIFY(driver.transmitState()->busOff);
    QCOMPARE(changed.size(), 3);

    QString error;
    QVERIFY(!driver.send(hexFrame(0x1, "00"), &error));
    // The refusal uses the text shared by the backends, so it is compared with the function and
    // not a copy.
    QCOMPARE(error, CanBackend::busOffSendError());
}

void TestSocketCanBackend::everyOpenStartsNormalWithBusOffCleared()
{
    FakeKernel kernel;
    SocketCanBackend driver(kernel.calls());
    QVERIFY(driver.open(channel(QStringLiteral("can0"))));
    kernel.useScript = true;
    kernel.script.push_back(errorFrame(0x40));
    driver.readAll();
    QVERIFY(driver.transmitState()->busOff);

    QSignalSpy changed(&driver, &CanBackend::busStateChanged);
    // The new socket starts with an empty pair and no script, so nothing read after the reopen
    // disturbs the state.
    kernel.useScript = false;
    QVERIFY(driver.open(channel(QStringLiteral("can0"))));
    // Going back to Normal by reopening is not announced; a listener has to take a successful open
    // as the start from Normal.
    QCOMPARE(changed.size(), 0);
    QVERIFY(!driver.transmitState()->busOff);
    // Reopening clears the flag but not the count, so a count remembered from before the reopen
    // still compares correctly.
    QCOMPARE(driver.transmitState()->busOffCount.load(), quint64(1));
    QVERIFY(driver.send(hexFrame(0x1, "00")));

    // The state starts again from Normal, so bus off is reported anew.
    kernel.useScript = true;
    kernel.script.push_back(errorFrame(0x40));
    driver.readAll();
    QCOMPARE(changed.size(), 1);
    QCOMPARE(driver.transmitState()->busOffCount.load(), quint64(2));
}

void TestSocketCanBackend::readErrorDeliversTheFramesReadThenFails()
{
    FakeKernel kernel;
    SocketCanBackend driver(kernel.calls());
    QVERIFY(driver.open(channel(QStringLiteral("can0"))));
    const int socket = kernel.driverEnd;
    kernel.useScript = true;
    kernel.script.push_back(kernelFrameBytes(0x10, QByteArray::fromHex("01")));
    kernel.script.push_back(errorFrame(0x04, 0x10));
    kernel.script.push_back(kernelFrameBytes(0x11, QByteArray::fromHex("02")));
    kernel.script.push_back(EIO);
    // Queued behind the error to show that reading stops there; it must still be in the script at
    // the end.
    kernel.script.push_back(kernelFrameBytes(0x12, QByteArray::fromHex("03")));

    QStringList order;
    QList<CanFrame> frames;
    QString failure;
    // Both slots run directly in the emitting call, so the list holds the true order of the
    // signals.
    connect(&driver, &CanBackend::framesReceived, this, [&](const QList<CanFrame> &batch) {
        order << QStringLiteral("frames");
        frames = batch;
    });
    connect(&driver, &CanBackend::failed, this, [&](const QString &text) {
        order << QStringLiteral("failed");
        failure = text;
    });
    QSignalSpy changed(&driver, &CanBackend::busStateChanged);
    driver.readAll();

    // Frames read before the error are delivered first, so a listener that drops the channel on
    // failed does not lose them.
    QCOMPARE(order, (QStringList{QStringLiteral("frames"), QStringLiteral("failed")}));
    QCOMPARE(frames.size(), 2);
    QCOMPARE(frames[1].id, 0x11u);
    QCOMPARE(failure, QStringLiteral("CAN 接口读取失败: ") + systemText(EIO));
    // The passive state was read in the same activation, but the failure ends the channel, so the
    // change is not reported.
    QCOMPARE(changed.size(), 0);
    QVERIFY(!driver.isOpen());
    // The driver closes the socket itself, exactly once, without waiting for its owner.
    QCOMPARE(kernel.closed, QList<int>{socket});
    // Nothing after the error was read.
    QCOMPARE(kernel.script.size(), size_t(1));
}

void TestSocketCanBackend::readErrorInsideTheNotifierClosesSafely()
{
    FakeKernel kernel;
    SocketCanBackend driver(kernel.calls());
    QVERIFY(driver.open(channel(QStringLiteral("can0"))));
    QSignalSpy failed(&driver, &CanBackend::failed);
    QSignalSpy received(&driver, &CanBackend::framesReceived);
    kernel.useScript = true;
    kernel.script.push_back(ENETDOWN);
    // Readable data makes the real notifier fire; the fake read then fails.
    QVERIFY(kernel.deliver(kernelFrameBytes(0x1, QByteArray())));
    // Here the failure happens inside the notifier's own signal, so the driver shuts the notifier
    // down while it is still being called.
    QTRY_COMPARE(failed.size(), 1);
    QCOMPARE(failed.first().first().toString(), QStringLiteral("CAN 接口读取失败: ") + systemText(ENETDOWN));
    QCOMPARE(received.size(), 0);
    QVERIFY(!driver.isOpen());
    // The closed driver reads no more and can open again.
    QTest::qWait(20);
    // The delivered message was never taken from the pair, so a notifier left active would have
    // had a reason to fire again.
    QCOMPARE(failed.size(), 1);
    kernel.useScript = false;
    // A new open makes a new pair, so the unread message is gone and only the next frame arrives.
    QVERIFY(driver.open(channel(QStringLiteral("can0"))));
    QVERIFY(kernel.deliver(kernelFrameBytes(0x2, QByteArray::fromHex("aa"))));
    QTRY_COMPARE(received.size(), 1);
}

void TestSocketCanBackend::channelsListCanInterfacesByName()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    QDir dir(root.path());
    // Makes a folder for one interface; a null type leaves out the type file. A failed QVERIFY in
    // here ends only the lambda, not the test.
    const auto makeInterface = [&](const QString &name, const QByteArray *type) {
        QVERIFY(dir.mkpath(name));
        if (!type)
            return;
        QFile file(dir.filePath(name + QStringLiteral("/type")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(*type);
    };
    // 280 is the number by which Linux marks a CAN interface; 1 is Ethernet and 772 the loopback.
    const QByteArray can = "280\n";
    const QByteArray canBare = "280";
    const QByteArray ethernet = "1\n";
    const QByteArray loopback = "772\n";
    // Starts with the right digits but is not a number as a whole, so it must not match.
    const QByteArray junk = "280x\n";
    makeInterface(QStringLiteral("vcan1"), &canBare);
    makeInterface(QStringLiteral("eth0"), &ethernet);
    makeInterface(QStringLiteral("can0"), &can);
    makeInterface(QStringLiteral("lo"), &loopback);
    makeInterface(QStringLiteral("broken"), &junk);
    makeInterface(QStringLiteral("notype"), nullptr);
    // The system folder holds symbolic links to the device folders.
    QTemporaryDir devices;
    QDir(devices.path()).mkpath(QStringLiteral("slcan0"));
    QFile linkedType(devices.path() + QStringLiteral("/slcan0/type"));
    QVERIFY(linkedType.open(QIODevice::WriteOnly));
    // Blanks around the number are allowed, as is the missing newline in canBare.
    linkedType.write(" 280 \n");
    // Closed before the listing so that the content is flushed to disk; it would read as empty
    // otherwise.
    linkedType.close();
    QVERIFY(QFile::link(devices.path() + QStringLiteral("/slcan0"), dir.filePath(QStringLiteral("slcan0"))));
    // A plain file beside the folders must be passed over.
    QFile plainFile(dir.filePath(QStringLiteral("bonding_masters")));
    QVERIFY(plainFile.open(QIODevice::WriteOnly));

    const QList<CanChannel> channels = SocketCanBackend::channels(root.path());
    QStringList names;
    for (const CanChannel &c : channels) {
        QCOMPARE(c.label, c.name);
        names << c.name;
    }
    // Created in another order, so the result shows the sorting by name. The link counts like a
    // real folder.
    QCOMPARE(names, (QStringList{QStringLiteral("can0"), QStringLiteral("slcan0"), QStringLiteral("vcan1")}));
    // A folder that does not exist gives an empty list and no error.
    QVERIFY(SocketCanBackend::channels(root.path() + QStringLiteral("/missing")).isEmpty());
}

void TestSocketCanBackend::realKernelRefusalNamesTheSystemError()
{
    // The result depends on the machine, so the test first asks the kernel itself and then expects
    // the driver to agree.
    const int probe = ::socket(PF_CAN, SOCK_RAW, CAN_RAW);
    // Saved at once, because later calls may change errno.
    const int probeErrno = errno;
    // Built without a call table, so this driver talks to the real kernel.
    SocketCanBackend driver;
    QString error;
    // The system refuses raw CAN sockets, so the driver must fail at its first step with the same
    // reason.
    if (probe < 0) {
        QVERIFY(!driver.open(channel(QStringLiteral("can0")), &error));
        QCOMPARE(error, QStringLiteral("无法创建 CAN 套接字: ") + systemText(probeErrno));
        QVERIFY(!driver.isOpen());
        return;
    }
    ifreq request;
    std::memset(&request, 0, sizeof request);
    std::strcpy(request.ifr_name, "can0");
    const bool hasCan0 = ::ioctl(probe, SIOCGIFINDEX, &request) == 0;
    ::close(probe);
    // With a real can0 the outcome would depend on its configuration, so there is nothing definite
    // to check.
    if (hasCan0)
        QSKIP("this machine has a can0 interface");
    QVERIFY(!driver.open(channel(QStringLiteral("can0")), &error));
    QVERIFY2(error.startsWith(QStringLiteral("没有 CAN 接口 can0: ")), qPrintable(error));
}

void TestSocketCanBackend::allSignalsComeFromTheDriversThread()
{
    FakeKernel kernel;
    // On the heap and without a parent: an object with a parent cannot be moved to another thread,
    // and this one is deleted there.
    auto *driver = new SocketCanBackend(kernel.calls());
    QThread worker;
    driver->moveToThread(&worker);
    // The deletion runs on the worker as it finishes, so the driver and its notifier go away on
    // the thread they belong to.
    connect(&worker, &QThread::finished, driver, &QObject::deleteLater);
    worker.start();

    QMutex mutex;
    QList<QThread *> emittedOn;
    // Runs on whichever thread emits, while the list is read here, hence the mutex.
    const auto record = [&] {
        QMutexLocker lock(&mutex);
        emittedOn << QThread::currentThread();
    };
    // A direct connection calls the recorder in the emitting thread, which is what the test wants
    // to learn. A queued one would always show the receiver's thread.
    connect(driver, &CanBackend::framesReceived, driver, record, Qt::DirectConnection);
    connect(driver, &CanBackend::framesSent, driver, record, Qt::DirectConnection);
    connect(driver, &CanBackend::busStateChanged, driver, record, Qt::DirectConnection);
    connect(driver, &CanBackend::failed, driver, record, Qt::DirectConnection);
    // Queued to this thread: the values cross as registered meta-types.
    QList<CanFrame> received;
    QList<CanBusState> states;
    QString failure;
    connect(driver, &CanBackend::framesReceived, this, [&](const QList<CanFrame> &frames) { received += frames; });
    connect(driver, &CanBackend::busStateChanged, this, [&](CanBusState state) { states << state; });
    connect(driver, &CanBackend::failed, this, [&](const QString &text) { failure = text; });

    bool opened = false;
    // Runs open on the worker and waits for it, so the captured locals are valid and set on
    // return. This must not be called from the worker itself, which would wait forever.
    QMetaObject::invokeMethod(driver, [&] { opened = driver->open(channel(QStringLiteral("can0"))); },
                              Qt::BlockingQueuedConnection);
    QVERIFY(opened);
    bool sent = false;
    QMetaObject::invokeMethod(driver, [&] { sent = driver->send(hexFrame(0x7E0, "0210")); }, Qt::BlockingQueuedConnection);
    QVERIFY(sent);
    QCOMPARE(kernel.written().size(), 1);

    QVERIFY(kernel.deliver(kernelFrameBytes(0x7E8, QByteArray::fromHex("0650"))));
    // Class 0x04 with status 0x08 is a transmit warning. Whether it is read together with the
    // frame above or apart, each gives one signal.
    QVERIFY(kernel.deliver(errorFrame(0x04, 0x08)));
    QTRY_COMPARE(received.size(), 1);
    QTRY_COMPARE(states.size(), 1);
    QCOMPARE(received.first().id, 0x7E8u);
    QCOMPARE(states.first(), CanBusState::ErrorWarning);

    // The script is changed on the worker, where the read hook uses it, so the two threads do not
    // touch it at once.
    QMetaObject::invokeMethod(driver, [&] {
        kernel.useScript = true;
        kernel.script.push_back(EIO);
    }, Qt::BlockingQueuedConnection);
    // Serves only to wake the notifier; the read then takes EIO from the script.
    QVERIFY(kernel.deliver(kernelFrameBytes(0x1, QByteArray())));
    QTRY_VERIFY(!failure.isEmpty());

    worker.quit();
    // After this the worker has ended, so no more entries can be added to the list.
    QVERIFY(worker.wait(5000));
    QMutexLocker lock(&mutex);
    // One entry each for the sent frame, the received frame, the state change and the failure.
    QCOMPARE(emittedOn.size(), 4);
    for (QThread *thread : std::as_const(emittedOn))
        QCOMPARE(thread, &worker);
}

TMSL_TEST_GUILESS_MAIN(TestSocketCanBackend)
#include "tst_socketcan_backend.moc"
