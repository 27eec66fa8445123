#include "comm/can/pcan_backend.h"
#include "core/can/can_timing.h"
#include "tests/comm/support/fake_pcbusb.h"
#include "tests/comm/support/fake_vendor_library.h"
#include "tests/support/test_main.h"

#include <QSignalSpy>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstring>
#include <memory>
#include <tuple>

using namespace tmsl;
using test::FakePcbusb;
using test::FakePcbusbMessage;

namespace {

// The driver with the poll thread's operations in reach, for the cases that call them directly.
class PcanProbe : public PcanBackend {
public:
    using CanPollingBackend::stopWorker;
    using PcanBackend::readBusState;
    using PcanBackend::readFrames;
};

// Settings other than adapter and channel keep the defaults of CanSettings. The cases count on
// those defaults being a classic channel at 500k with a data rate of 2M, as the expected
// descriptions show.
CanSettings pcanSettings(const QString &channel = QStringLiteral("0x51"))
{
    CanSettings settings;
    settings.adapter = QStringLiteral("PCAN");
    settings.channel = channel;
    return settings;
}

// QStringList gives the cases contains, indexOf and count on the call log, and readable output
// when a comparison fails.
QStringList toStrings(const std::vector<std::string> &lines)
{
    QStringList result;
    for (const std::string &line : lines)
        result.append(QString::fromStdString(line));
    return result;
}

std::vector<std::uint8_t> byteVector(const QByteArray &text)
{
    return {text.begin(), text.end()};
}

// Lays the value out in the host's byte order, the form in which a 32-bit parameter sits in memory
// when the library hands it back.
std::vector<std::uint8_t> word(quint32 value)
{
    std::vector<std::uint8_t> bytes(4);
    std::memcpy(bytes.data(), &value, 4);
    return bytes;
}

FakePcbusbMessage pcanRead(quint32 id, std::uint8_t type, const QByteArray &payload, PcanBasic::Status status = 0)
{
    FakePcbusbMessage message;
    message.status = status;
    message.id = id;
    message.type = type;
    // This is the plain byte count. It equals a DLC only up to 8 bytes, so the FD case replaces it
    // with a real code afterwards.
    message.lengthOrDlc = std::uint8_t(payload.size());
    std::memcpy(message.data.data(), payload.constData(), std::size_t(payload.size()));
    return message;
}

// Gives a frame with identifier and payload set. The cases turn on extended, remote or FD
// afterwards.
CanFrame pcanFrame(quint32 id, const QByteArray &payload)
{
    CanFrame frame;
    frame.id = id;
    frame.data = payload;
    return frame;
}

} // namespace

class TestPcanBackend : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    // The program folder is a static setting that outlives this object, so it is put back to empty
    // before the temporary folder disappears.
    void cleanupTestCase() { PcanBackend::setProgramFolder({}); }

    void channelTextsGiveTheHandle_data();
    void channelTextsGiveTheHandle();
    void classicChannelUsesTheSja1000Timing();
    void fdChannelPassesItsTimingText_data();
    void fdChannelPassesItsTimingText();
    void badCustomTimingStopsTheOpen_data();
    void badCustomTimingStopsTheOpen();
    void unreachableRatesStopTheOpen_data();
    void unreachableRatesStopTheOpen();
    void refusedInitialisationNamesTheStatus_data();
    void refusedInitialisationNamesTheStatus();
    void automaticResetRefusal_data();
    void automaticResetRefusal();
    void listenOnly_data();
    void listenOnly();
    void hardwareName_data();
    void hardwareName();
    void openClosesThePreviousChannel();
    void writtenRecords_data();
    void writtenRecords();
    void refusedWritesArriveAsFrameFailures_data();
    void refusedWritesArriveAsFrameFailures();
    void writeDuringBusOffRecordsTheState();
    void oneReadCallTakesAtMost256Messages();
    void readsSkipWhatIsNoFrame();
    void fdReadsTakeTheirLengthFromTheDlc();
    void lostChannelBreaksDown();
    void busStateFromTheStatusWord_data();
    void busStateFromTheStatusWord();
    void channelsFromTheAttachedList_data();
    void channelsFromTheAttachedList();
    void closeWaitsForASlowRead();

private:
    std::vector<std::string> calls() const
    {
        std::lock_guard lock(m_fake->mutex);
        return m_fake->calls;
    }

    // Holds the library copy and the pretended program folder. QTemporaryDir removes the folder
    // when the test object is destroyed.
    QTemporaryDir m_root;
    // Points at the control object inside the loaded library. It is set once in initTestCase and
    // not deleted here.
    FakePcbusb *m_fake = nullptr;
};

// Puts the library in Frameworks next to the pretended bin folder, so the driver has to find it
// relative to its program folder. The control object is fetched from that same path, so that what
// a case scripts is what the driver meets.
void TestPcanBackend::initTestCase()
{
    const QString library = m_root.filePath(QStringLiteral("Frameworks/libPCBUSB.dylib"));
    QVERIFY(test::placeFakeVendorLibrary(QStringLiteral("tmsl_fake_pcbusb"), library));
    PcanBackend::setProgramFolder(m_root.filePath(QStringLiteral("bin")));
    m_fake = test::fakeVendorControl<FakePcbusb>(library, test::kFakePcbusbControl);
    QVERIFY(m_fake);
}

// Qt Test runs this before each data row as well as each plain case, so every row starts with an
// empty log and no scripted answers left from the row before.
void TestPcanBackend::init()
{
    m_fake->reset();
}

// An empty second column means that the text must be refused. The first four texts are one number
// in different spellings: 0x51 = 5 * 16 + 1 = 81, and octal 0121 = 64 + 16 + 1 = 81.
void TestPcanBackend::channelTextsGiveTheHandle_data()
{
    QTest::addColumn<QString>("channel");
    QTest::addColumn<QString>("initialise");
    QTest::newRow("hexadecimal") << QStringLiteral("0x51") << QStringLiteral("CAN_Initialize(0x51, 0x401c)");
    QTest::newRow("decimal") << QStringLiteral("81") << QStringLiteral("CAN_Initialize(0x51, 0x401c)");
    QTest::newRow("blanks around") << QStringLiteral(" 0x51 ") << QStringLiteral("CAN_Initialize(0x51, 0x401c)");
    QTest::newRow("octal") << QStringLiteral("0121") << QStringLiteral("CAN_Initialize(0x51, 0x401c)");
    // The handle has 16 bits, so 65535 is the last value accepted and 65536 below must be refused,
    // not cut down to 0.
    QTest::newRow("largest") << QStringLiteral("65535") << QStringLiteral("CAN_Initialize(0xffff, 0x401c)");
    // Zero parses as a number but is no usable handle, so it gets the same refusal as text that is
    // no number.
    QTest::newRow("zero") << QStringLiteral("0") << QString();
    QTest::newRow("too large") << QStringLiteral("65536") << QString();
    QTest::newRow("no number") << QStringLiteral("x") << QString();
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("negative") << QStringLiteral("-81") << QString();
}

// The expected result of open follows from the row: an initialise text means success, an empty one
// means refusal.
void TestPcanBackend::channelTextsGiveTheHandle()
{
    QFETCH(QString, channel);
    QFETCH(QString, initialise);
    PcanBackend driver;
    QString error;
    const bool opened = driver.open(pcanSettings(channel), &error);
    QCOMPARE(opened, !initialise.isEmpty());
    QCOMPARE(driver.isOpen(), opened);
    if (opened) {
        QVERIFY(toStrings(calls()).contains(initialise));
    } else {
        QCOMPARE(error, QStringLiteral("请先选择 PCAN 通道"));
        // The text is checked before the library is used, so a refused channel leaves no call at
        // all, not even a parameter setting.
        QVERIFY(calls().empty());
    }
}

// Follows a classic channel from open to close and pins the whole order of library calls.
void TestPcanBackend::classicChannelUsesTheSja1000Timing()
{
    // Works out the expected register value apart from the driver: 8 MHz / (1 * (1 + 13 + 2)) =
    // 500 kbit/s, sampled at (1 + 13) / 16 = 0.875.
    const quint16 btr = CanBitTiming::sja1000Btr(CanBitTiming::compute(8000000, 500000, 0.875, CanBitTiming::Sja1000, 16));
    // BRP 1, TSEG1 13, TSEG2 2, SJW 2: BTR0 = (SJW - 1) << 6 = 0x40, BTR1 = 0x0C | 0x10 = 0x1C.
    QCOMPARE(btr, quint16(0x401C));
    {
        std::lock_guard lock(m_fake->mutex);
        m_fake->values[{0x51, PcanBasic::kParameterHardwareName}] = {0, byteVector("PCAN-USB")};
    }
    PcanBackend driver;
    QString error;
    QVERIFY2(driver.open(pcanSettings(), &error), qPrintable(error));
    // The order matters: listen-only (parameter 8) is set before the channel is initialised and
    // automatic reset (parameter 7) after it. The list is compared whole, so the check holds only
    // as long as the polling reads leave no entry in the log.
    QCOMPARE(toStrings(calls()), QStringList({QStringLiteral("CAN_SetValue(0x51, 8, 0)"),
                                              QStringLiteral("CAN_Initialize(0x51, 0x401c)"),
                                              QStringLiteral("CAN_SetValue(0x51, 7, 0)")}));
    QCOMPARE(driver.description(), QStringLiteral("PCAN-USB 0x51 @ 500k"));
    driver.close();
    QVERIFY(!driver.isOpen());
    QCOMPARE(calls().back(), std::string("CAN_Uninitialize(0x51)"));
    // The description is kept after close, so a closed channel can still be named.
    QCOMPARE(driver.description(), QStringLiteral("PCAN-USB 0x51 @ 500k"));
}

// The texts follow from the 80 MHz clock. Nominal: 80 / (10 * (1 + 13 + 2)) = 0.5 Mbit/s. Data: 80
// / (5 * (1 + 5 + 2)) = 2 Mbit/s.
void TestPcanBackend::fdChannelPassesItsTimingText_data()
{
    QTest::addColumn<QString>("custom");
    QTest::addColumn<QString>("timing");
    QTest::addColumn<QString>("rates");
    QTest::newRow("computed 500k/2M")
        << QString()
        << QStringLiteral("f_clock_mhz=80,nom_brp=10,nom_tseg1=13,nom_tseg2=2,nom_sjw=2,data_brp=5,data_tseg1=5,data_tseg2=2,data_sjw=2")
        << QStringLiteral("500k/2M");
    // A custom text with one group replaces the nominal phase alone, and the data phase is still
    // computed from the data rate. The description shows the rate the custom values give, 80 / (1
    // * 16) = 5 Mbit/s, and not the configured 500k.
    QTest::newRow("custom nominal only")
        << QStringLiteral("1,13,2,1")
        << QStringLiteral("f_clock_mhz=80,nom_brp=1,nom_tseg1=13,nom_tseg2=2,nom_sjw=1,data_brp=5,data_tseg1=5,data_tseg2=2,data_sjw=2")
        << QStringLiteral("5M/2M");
    // The semicolon parts the nominal group from the data group, and blanks around either are
    // accepted. The data values give 80 / (2 * (1 + 15 + 4)) = 2 Mbit/s.
    QTest::newRow("custom both phases")
        << QStringLiteral(" 10,13,2,2 ; 2,15,4,4 ")
        << QStringLiteral("f_clock_mhz=80,nom_brp=10,nom_tseg1=13,nom_tseg2=2,nom_sjw=2,data_brp=2,data_tseg1=15,data_tseg2=4,data_sjw=4")
        << QStringLiteral("500k/2M");
}

void TestPcanBackend::fdChannelPassesItsTimingText()
{
    QFETCH(QString, custom);
    QFETCH(QString, timing);
    QFETCH(QString, rates);
    CanSettings settings = pcanSettings();
    settings.fd = true;
    settings.customTiming = custom;
    PcanBackend driver;
    QString error;
    QVERIFY2(driver.open(settings, &error), qPrintable(error));
    // Entry 0 is the listen-only setting made before initialising, so the initialise call is entry
    // 1.
    QCOMPARE(toStrings(calls()).at(1), QStringLiteral("CAN_InitializeFD(0x51, %1)").arg(timing));
    // No hardware name is scripted here, so the description falls back to plain PCAN.
    QCOMPARE(driver.description(), QStringLiteral("PCAN 0x51 @ ") + rates);
}

// The upper limit for TSEG1 depends on the phase and the kind of channel: 256 for FD nominal, 32
// for FD data and 16 for classic. Each value lies above its own limit, and 20 and 40 would pass as
// an FD nominal value.
void TestPcanBackend::badCustomTimingStopsTheOpen_data()
{
    QTest::addColumn<bool>("fd");
    QTest::addColumn<QString>("custom");
    QTest::addColumn<QString>("message");
    QTest::newRow("unreadable") << true << QStringLiteral("1,13,x")
                                << QStringLiteral("自定义位时序格式错误: 1,13,x（应为 BRP,TSEG1,TSEG2,SJW）");
    QTest::newRow("FD nominal outside") << true << QStringLiteral("1,300,2,1")
                                        << QStringLiteral("自定义位时序 TSEG1=300 超出此适配器的范围 1–256");
    QTest::newRow("FD data outside") << true << QStringLiteral("10,13,2,2;5,40,2,2")
                                     << QStringLiteral("自定义位时序 TSEG1=40 超出此适配器的范围 1–32");
    QTest::newRow("classic outside SJA1000") << false << QStringLiteral("1,20,2,1")
                                             << QStringLiteral("自定义位时序 TSEG1=20 超出此适配器的范围 1–16");
    // A prescaler of 0 yields no bit rate to work with. The classic channel reports this as an
    // unreachable rate, naming the configured 500k, and not as a value out of range.
    QTest::newRow("classic no prescaler") << false << QStringLiteral("0,13,2,1")
                                          << QStringLiteral("此适配器无法实现波特率 500k");
}

void TestPcanBackend::badCustomTimingStopsTheOpen()
{
    QFETCH(bool, fd);
    QFETCH(QString, custom);
    QFETCH(QString, message);
    CanSettings settings = pcanSettings();
    settings.fd = fd;
    settings.customTiming = custom;
    PcanBackend driver;
    QString error;
    QVERIFY(!driver.open(settings, &error));
    QCOMPARE(error, message);
    QVERIFY(!driver.isOpen());
    // The prefix also matches CAN_InitializeFD, so neither way of initialising may appear.
    // Parameter settings made earlier are allowed.
    for (const QString &call : toStrings(calls()))
        QVERIFY2(!call.startsWith(QLatin1String("CAN_Initialize")), qPrintable(call));
}

// The nominal and the data rate have separate messages, so the last row keeps a reachable nominal
// rate of 500k to get as far as the data rate.
void TestPcanBackend::unreachableRatesStopTheOpen_data()
{
    QTest::addColumn<bool>("fd");
    QTest::addColumn<quint32>("bitrate");
    QTest::addColumn<quint32>("dataBitrate");
    QTest::addColumn<QString>("message");
    // 8 MHz and 80 MHz are not whole multiples of 3 Mbit/s.
    QTest::newRow("classic") << false << 3000000u << 2000000u << QStringLiteral("此适配器无法实现波特率 3M");
    QTest::newRow("FD nominal") << true << 3000000u << 2000000u << QStringLiteral("此适配器无法实现波特率 3M");
    QTest::newRow("FD data") << true << 500000u << 3000000u << QStringLiteral("此适配器无法实现数据域波特率 3M");
}

void TestPcanBackend::unreachableRatesStopTheOpen()
{
    QFETCH(bool, fd);
    QFETCH(quint32, bitrate);
    QFETCH(quint32, dataBitrate);
    QFETCH(QString, message);
    CanSettings settings = pcanSettings();
    settings.fd = fd;
    settings.bitrate = bitrate;
    settings.dataBitrate = dataBitrate;
    PcanBackend driver;
    QString error;
    QVERIFY(!driver.open(settings, &error));
    QCOMPARE(error, message);
    QVERIFY(!driver.isOpen());
}

// The shown text is the library's own text followed by the status in hexadecimal, or the bare
// status when the library has no text for it.
void TestPcanBackend::refusedInitialisationNamesTheStatus_data()
{
    QTest::addColumn<QString>("libraryText");
    QTest::addColumn<bool>("fillBuffer");
    QTest::addColumn<QString>("shown");
    QTest::newRow("no library text") << QString() << false << QStringLiteral("0x20");
    QTest::newRow("library text") << QStringLiteral("Receive queue empty") << false
                                  << QStringLiteral("Receive queue empty (0x20)");
    // A library that fills the whole buffer leaves no closing zero byte.
    QTest::newRow("text fills the buffer") << QString() << true << QString(512, QLatin1Char('E')) + QStringLiteral(" (0x20)");
}

// Refuses the initialise call with status 0x20 and checks how the error text is put together from
// the library's answer.
void TestPcanBackend::refusedInitialisationNamesTheStatus()
{
    QFETCH(QString, libraryText);
    QFETCH(bool, fillBuffer);
    QFETCH(QString, shown);
    {
        std::lock_guard lock(m_fake->mutex);
        m_fake->initializeStatus = 0x20;
        if (!libraryText.isEmpty())
            m_fake->errorTexts[0x20] = libraryText.toStdString();
        m_fake->fillErrorText = fillBuffer;
    }
    PcanBackend driver;
    QString error;
    QVERIFY(!driver.open(pcanSettings(), &error));
    QCOMPARE(error, QStringLiteral("PCAN 通道 0x51 打开失败: ") + shown);
    QVERIFY(!driver.isOpen());
    // The channel was not initialised, so there is nothing to release and the driver must not try.
    for (const QString &call : toStrings(calls()))
        QVERIFY2(!call.startsWith(QLatin1String("CAN_Uninitialize")), qPrintable(call));
}

void TestPcanBackend::automaticResetRefusal_data()
{
    QTest::addColumn<bool>("wanted");
    QTest::newRow("recovery wanted") << true;
    QTest::newRow("recovery not wanted") << false;
}

// A refused automatic reset matters only to a user who asked for recovery. If it is wanted, open
// fails; if not, the channel stays open in spite of the refusal.
void TestPcanBackend::automaticResetRefusal()
{
    QFETCH(bool, wanted);
    {
        std::lock_guard lock(m_fake->mutex);
        // The statuses are a list per parameter, so this one entry answers the first
        // automatic-reset call.
        m_fake->setValueStatus[PcanBasic::kParameterAutoReset] = {0x4000};
    }
    CanSettings settings = pcanSettings();
    settings.autoRecover = wanted;
    PcanBackend driver;
    QString error;
    QCOMPARE(driver.open(settings, &error), !wanted);
    const QStringList made = toStrings(calls());
    // The parameter is written in both rows, with 1 or 0, so the channel does not depend on what
    // the device had set before.
    QVERIFY(made.contains(QStringLiteral("CAN_SetValue(0x51, 7, %1)").arg(wanted ? 1 : 0)));
    if (wanted) {
        QCOMPARE(error, QStringLiteral("PCAN 自动恢复设置失败：0x4000"));
        // The refusal comes after a successful initialise, so the driver has to release the
        // channel before it reports the failure.
        QCOMPARE(made.last(), QStringLiteral("CAN_Uninitialize(0x51)"));
        QVERIFY(!driver.isOpen());
    } else {
        QVERIFY(driver.isOpen());
        QVERIFY(!made.contains(QStringLiteral("CAN_Uninitialize(0x51)")));
    }
}

// The driver asks for listen-only before initialising and, if refused, once more afterwards. No
// refusal makes one call, one refusal makes two calls and still opens, and two refusals make the
// open fail.
void TestPcanBackend::listenOnly_data()
{
    QTest::addColumn<int>("refusals");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<int>("listenCalls");
    QTest::newRow("accepted before initialising") << 0 << true << 1;
    QTest::newRow("accepted after initialising") << 1 << true << 2;
    QTest::newRow("refused before and after") << 2 << false << 2;
}

void TestPcanBackend::listenOnly()
{
    QFETCH(int, refusals);
    QFETCH(bool, opens);
    QFETCH(int, listenCalls);
    {
        std::lock_guard lock(m_fake->mutex);
        // Each entry refuses one call. Once the list is used up the setting is accepted, which is
        // how one refusal leads to success on the second attempt.
        for (int i = 0; i < refusals; ++i)
            m_fake->setValueStatus[PcanBasic::kParameterListenOnly].push_back(0x8000000);
    }
    CanSettings settings = pcanSettings();
    settings.listenOnly = true;
    PcanBackend driver;
    QString error;
    QCOMPARE(driver.open(settings, &error), opens);
    const QStringList made = toStrings(calls());
    QCOMPARE(made.count(QStringLiteral("CAN_SetValue(0x51, 8, 1)")), listenCalls);
    if (opens) {
        QCOMPARE(driver.description(), QStringLiteral("PCAN 0x51 @ 500k 只听"));
    } else {
        QCOMPARE(error, QStringLiteral("此 PCAN 设备不支持只听模式"));
        // The second attempt is made on an initialised channel, so failing there must release it.
        // Leaving it open would let a device that can disturb the bus run when listening only was
        // asked for.
        QCOMPARE(made.last(), QStringLiteral("CAN_Uninitialize(0x51)"));
        QVERIFY(!driver.isOpen());
    }
}

// The name sits in a field of 33 bytes and ends at the first zero byte, or at the end of the field
// if there is none. A failed call and an empty name both fall back to PCAN.
void TestPcanBackend::hardwareName_data()
{
    QTest::addColumn<quint32>("status");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("name");
    // The 20 bytes are 15 for the name, one zero and four of junk, so the junk would show if the
    // driver took the whole answer.
    QTest::newRow("named") << 0u << QByteArray("PCAN-USB Pro FD\0junk", 20) << QStringLiteral("PCAN-USB Pro FD");
    QTest::newRow("call fails") << 0x8000000u << QByteArray("Ignored") << QStringLiteral("PCAN");
    QTest::newRow("empty name") << 0u << QByteArray(33, '\0') << QStringLiteral("PCAN");
    QTest::newRow("all 33 bytes used") << 0u << QByteArray(33, 'N') << QString(33, QLatin1Char('N'));
}

// The name is scripted before open and checked through the description, which begins with it.
void TestPcanBackend::hardwareName()
{
    QFETCH(quint32, status);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, name);
    {
        std::lock_guard lock(m_fake->mutex);
        m_fake->values[{0x51, PcanBasic::kParameterHardwareName}] = {status, byteVector(bytes)};
    }
    PcanBackend driver;
    QVERIFY(driver.open(pcanSettings()));
    QCOMPARE(driver.description(), name + QStringLiteral(" 0x51 @ 500k"));
}

// One driver holds one channel at a time, so a second open must release the first channel before
// it initialises the next.
void TestPcanBackend::openClosesThePreviousChannel()
{
    PcanBackend driver;
    QVERIFY(driver.open(pcanSettings()));
    QVERIFY(driver.open(pcanSettings(QStringLiteral("0x509"))));
    const QStringList made = toStrings(calls());
    const qsizetype closed = made.indexOf(QStringLiteral("CAN_Uninitialize(0x51)"));
    // indexOf gives -1 when the call is absent, so this also proves that the release took place.
    QVERIFY(closed > 0);
    QVERIFY(made.indexOf(QStringLiteral("CAN_Initialize(0x509, 0x401c)")) > closed);
    QCOMPARE(driver.description(), QStringLiteral("PCAN 0x509 @ 500k"));
}

// The type is a set of bits: 0x01 remote, 0x02 extended, and 0x0C for an FD frame with bit rate
// switch. An extended FD frame with switch is therefore 0x0C + 0x02 = 0x0E.
void TestPcanBackend::writtenRecords_data()
{
    QTest::addColumn<bool>("fdChannel");
    QTest::addColumn<bool>("extended");
    QTest::addColumn<bool>("remote");
    QTest::addColumn<bool>("fdFrame");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("lengthOrDlc");
    QTest::addColumn<QByteArray>("recordData");
    QTest::newRow("classic standard") << false << false << false << false << QByteArray::fromHex("112233") << 0x00 << 3
                                      << QByteArray::fromHex("1122330000000000");
    // A remote frame carries a length but no data, so the four payload bytes give length 4 and
    // must not reach the record.
    QTest::newRow("classic extended remote") << false << true << true << false << QByteArray(4, '\x55') << 0x03 << 4
                                             << QByteArray(8, '\0');
    // Above 8 bytes the length field holds a DLC code and no byte count: 12 bytes have code 9. The
    // rest of the 64-byte field must be zero.
    QTest::newRow("FD frame with switch") << true << true << false << true << QByteArray(12, '\x7E') << 0x0E << 9
                                          << QByteArray(12, '\x7E') + QByteArray(52, '\0');
    QTest::newRow("classic frame on FD channel") << true << false << false << false << QByteArray::fromHex("0102")
                                                 << 0x00 << 2 << QByteArray::fromHex("0102") + QByteArray(62, '\0');
    // CAN FD has no length of 18, so the next larger one, 20, is taken with code 11. The two added
    // bytes go out as zero.
    QTest::newRow("FD 18 bytes take the code of 20") << true << false << false << true << QByteArray(18, '\x01') << 0x0C
                                                     << 11 << QByteArray(18, '\x01') + QByteArray(46, '\0');
}

// Sends one frame through an open channel and compares the record that reached the library field
// by field.
void TestPcanBackend::writtenRecords()
{
    QFETCH(bool, fdChannel);
    QFETCH(bool, extended);
    QFETCH(bool, remote);
    QFETCH(bool, fdFrame);
    QFETCH(QByteArray, payload);
    QFETCH(int, type);
    QFETCH(int, lengthOrDlc);
    QFETCH(QByteArray, recordData);
    CanSettings settings = pcanSettings();
    settings.fd = fdChannel;
    PcanBackend driver;
    QSignalSpy sent(&driver, &CanBackend::framesSent);
    QVERIFY(driver.open(settings));
    CanFrame frame = pcanFrame(extended ? 0x18DAF110 : 0x123, payload);
    frame.extended = extended;
    frame.remote = remote;
    frame.fd = fdFrame;
    frame.bitrateSwitch = fdFrame;
    QVERIFY(driver.send(frame));
    // send only accepts the frame. The write happens on the driver's thread, so the record may be
    // read once framesSent has arrived.
    QTRY_COMPARE(sent.size(), 1);

    // Taken after the wait, since the awaited write fills this same list. Being declared after the
    // driver, the lock is released before the driver's destructor closes the channel through the
    // same library.
    std::lock_guard lock(m_fake->mutex);
    QCOMPARE(m_fake->written.size(), std::size_t(1));
    const FakePcbusbMessage &record = m_fake->written.front();
    QCOMPARE(record.fd, fdChannel);
    QCOMPARE(record.id, frame.id);
    QCOMPARE(int(record.type), type);
    QCOMPARE(int(record.lengthOrDlc), lengthOrDlc);
    // The whole data field is compared, 64 bytes on an FD channel and 8 on a classic one, so stray
    // bytes after the payload would be noticed.
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(record.data.data()), fdChannel ? 64 : 8), recordData);
}

// The limits follow the frame as well as the channel: 12 bytes are a valid FD length, yet a
// classic frame of 12 bytes is refused on an FD channel too.
void TestPcanBackend::refusedWritesArriveAsFrameFailures_data()
{
    QTest::addColumn<bool>("fdChannel");
    QTest::addColumn<bool>("fdFrame");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("message");
    QTest::newRow("FD frame on a classic channel")
        << false << true << 8 << QStringLiteral("通道是经典 CAN，不能发送 CAN FD 报文（勾选 CAN FD 后重新连接）");
    QTest::newRow("classic payload over 8 bytes") << false << false << 9 << QStringLiteral("经典 CAN 报文最多 8 字节");
    QTest::newRow("classic payload over 8 bytes on FD") << true << false << 12 << QStringLiteral("经典 CAN 报文最多 8 字节");
    QTest::newRow("FD payload over 64 bytes") << true << true << 65 << QStringLiteral("CAN FD 数据最多 64 字节");
}

void TestPcanBackend::refusedWritesArriveAsFrameFailures()
{
    QFETCH(bool, fdChannel);
    QFETCH(bool, fdFrame);
    QFETCH(int, length);
    QFETCH(QString, message);
    CanSettings settings = pcanSettings();
    settings.fd = fdChannel;
    PcanBackend driver;
    QSignalSpy sent(&driver, &CanBackend::framesSent);
    QSignalSpy refused(&driver, &CanBackend::frameSendFailed);
    QVERIFY(driver.open(settings));
    CanFrame frame = pcanFrame(0x321, QByteArray(length, '\x01'));
    frame.fd = fdFrame;
    // send accepts the frame even though it cannot be written. The refusal comes later through
    // frameSendFailed, which carries the frame and the reason.
    QVERIFY(driver.send(frame));
    QTRY_COMPARE(refused.size(), 1);
    QCOMPARE(refused.first().at(1).toString(), message);
    QCOMPARE(refused.first().at(0).value<CanFrame>().id, 0x321u);
    // Gives a wrong framesSent signal time to arrive, because checking at once could pass before
    // it was delivered.
    QTest::qWait(20);
    QVERIFY(sent.isEmpty());
    std::lock_guard lock(m_fake->mutex);
    QVERIFY(m_fake->written.empty());
}

// A write answered with bus off must do two things: report the frame as failed and record the
// state, so that later sends are stopped early.
void TestPcanBackend::writeDuringBusOffRecordsTheState()
{
    {
        std::lock_guard lock(m_fake->mutex);
        m_fake->writeStatus = {PcanBasic::kBusOff};
        m_fake->errorTexts[PcanBasic::kBusOff] = "Bus off";
    }
    PcanBackend driver;
    QSignalSpy refused(&driver, &CanBackend::frameSendFailed);
    QSignalSpy states(&driver, &CanBackend::busStateChanged);
    QVERIFY(driver.open(pcanSettings()));
    QVERIFY(driver.send(pcanFrame(0x100, QByteArray::fromHex("01"))));
    QTRY_COMPARE(refused.size(), 1);
    QCOMPARE(refused.first().at(1).toString(), QStringLiteral("PCAN 发送失败: Bus off (0x10)"));
    QTRY_COMPARE(states.size(), 1);
    QCOMPARE(states.first().first().value<CanBusState>(), CanBusState::BusOff);
    QVERIFY(driver.transmitState()->busOff.load());
    QString error;
    // Unlike the first frame, this one is turned down by send itself, with the reason in the error
    // argument and no wait for the driver's thread.
    QVERIFY(!driver.send(pcanFrame(0x101, {}), &error));
    QCOMPARE(error, QStringLiteral("CAN 总线关闭，未发送报文"));
}

// A limit per call keeps a flood of messages from holding the polling loop in one read. The
// messages left over must stay queued for the next call.
void TestPcanBackend::oneReadCallTakesAtMost256Messages()
{
    PcanProbe driver;
    QVERIFY(driver.open(pcanSettings()));
    // Stopped before the messages are queued, so the driver's thread cannot take them or run
    // readFrames at the same time as the test.
    driver.stopWorker();
    {
        std::lock_guard lock(m_fake->mutex);
        for (int i = 0; i < 257; ++i)
            m_fake->reads.push_back(pcanRead(quint32(i), 0, QByteArray(1, char(i))));
    }
    QList<CanFrame> frames;
    QVERIFY(driver.readFrames(frames));
    QCOMPARE(frames.size(), 256);
    QCOMPARE(frames.at(255).id, 255u);
    frames.clear();
    QVERIFY(driver.readFrames(frames));
    QCOMPARE(frames.size(), 1);
    QCOMPARE(frames.first().id, 256u);
    // The payload is the index cut to one byte, so message 256 carries 0.
    QCOMPARE(frames.first().data, QByteArray(1, '\0'));
}

// Three of the six records are no frames: a status message, a record of type 0x80 and one whose
// read returned a status other than 0. They must be dropped without ending the read, since the
// frames queued behind them are expected in the same batch.
void TestPcanBackend::readsSkipWhatIsNoFrame()
{
    {
        std::lock_guard lock(m_fake->mutex);
        m_fake->reads = {pcanRead(0x7FF, PcanBasic::kMessageStatus, QByteArray::fromHex("0102")),
                         pcanRead(0x1, 0x80, {}),
                         pcanRead(0x2, 0, QByteArray::fromHex("aa"), PcanBasic::kBusPassive),
                         pcanRead(0x18FF0001, PcanBasic::kMessageExtended, QByteArray::fromHex("0102030405060708")),
                         pcanRead(0x3, PcanBasic::kMessageRemote, QByteArray(2, '\0'))};
        // A classic record claiming more than 8 bytes still gives its 8.
        m_fake->reads.push_back(pcanRead(0x4, 0, QByteArray(8, '\x44')));
        // The length is set by hand because the record holds 8 bytes. Taking 200 at its word would
        // read past the classic data field.
        m_fake->reads.back().lengthOrDlc = 200;
    }
    PcanBackend driver;
    QSignalSpy received(&driver, &CanBackend::framesReceived);
    QVERIFY(driver.open(pcanSettings()));
    QTRY_VERIFY(!received.isEmpty());
    // The records were queued before open, so one read collects them and the first signal holds
    // all three frames.
    const QList<CanFrame> frames = received.first().first().value<QList<CanFrame>>();
    QCOMPARE(frames.size(), 3);
    QCOMPARE(frames.at(0).id, 0x18FF0001u);
    QVERIFY(frames.at(0).extended);
    QCOMPARE(frames.at(0).data, QByteArray::fromHex("0102030405060708"));
    QVERIFY(frames.at(0).timestampMs > 0);
    // The monotonic time may still be 0, whereas the wall-clock time above may not.
    QVERIFY(frames.at(0).monotonicMs >= 0);
    QCOMPARE(frames.at(1).id, 0x3u);
    QVERIFY(frames.at(1).remote);
    QCOMPARE(frames.at(1).data.size(), 2);
    QCOMPARE(frames.at(2).data, QByteArray(8, '\x44'));
}

void TestPcanBackend::fdReadsTakeTheirLengthFromTheDlc()
{
    {
        std::lock_guard lock(m_fake->mutex);
        FakePcbusbMessage message = pcanRead(0x123, PcanBasic::kMessageFd | PcanBasic::kMessageBitrateSwitch,
                                             QByteArray(64, '\x5A'));
        // DLC 13 stands for 32 bytes. The record holds 64 filled bytes, so using the code as a
        // count would give 13 and ignoring it would give 64.
        message.lengthOrDlc = 13;
        m_fake->reads.push_back(message);
        // A DLC has four bits, so 0xFF is outside its range. The driver must end at the largest
        // length, 64 bytes, and not index past its table or buffer.
        message.lengthOrDlc = 0xFF;
        m_fake->reads.push_back(message);
    }
    CanSettings settings = pcanSettings();
    settings.fd = true;
    PcanBackend driver;
    QSignalSpy received(&driver, &CanBackend::framesReceived);
    QVERIFY(driver.open(settings));
    QTRY_VERIFY(!received.isEmpty());
    const QList<CanFrame> frames = received.first().first().value<QList<CanFrame>>();
    QCOMPARE(frames.size(), 2);
    QVERIFY(frames.at(0).fd && frames.at(0).bitrateSwitch);
    QCOMPARE(frames.at(0).data, QByteArray(32, '\x5A'));
    QCOMPARE(frames.at(1).data, QByteArray(64, '\x5A'));
}

// Status 0x800 after one good frame means that the channel is gone. The frame read before the loss
// must still be delivered, and ahead of the failure.
void TestPcanBackend::lostChannelBreaksDown()
{
    {
        std::lock_guard lock(m_fake->mutex);
        m_fake->reads = {pcanRead(0x10, 0, QByteArray::fromHex("01")), pcanRead(0, 0, {}, 0x800)};
        m_fake->errorTexts[0x800] = "Hardware missing";
    }
    PcanBackend driver;
    // Both signals write to one list, because two separate spies would not show which came first.
    QStringList events;
    connect(&driver, &CanBackend::framesReceived, this,
            [&](const QList<CanFrame> &frames) { events.append(QStringLiteral("received:%1").arg(frames.size())); });
    connect(&driver, &CanBackend::failed, this, [&](const QString &text) { events.append(text); });
    QVERIFY(driver.open(pcanSettings()));
    QTRY_COMPARE(events.size(), 2);
    QCOMPARE(events, QStringList({QStringLiteral("received:1"), QStringLiteral("PCAN 通道已断开: Hardware missing (0x800)")}));
    // The channel stays initialised until the owner closes.
    QVERIFY(!toStrings(calls()).contains(QStringLiteral("CAN_Uninitialize(0x51)")));
    driver.close();
    QCOMPARE(calls().back(), std::string("CAN_Uninitialize(0x51)"));
}

// When several bits are set the worst state wins: 0x40008 is passive plus heavy warning and counts
// as passive, and 0x4001C adds bus off (0x10) and counts as bus off. Bit 0x20 says nothing about
// the bus.
void TestPcanBackend::busStateFromTheStatusWord_data()
{
    QTest::addColumn<quint32>("status");
    QTest::addColumn<CanBusState>("state");
    QTest::newRow("clear") << 0u << CanBusState::Normal;
    QTest::newRow("queue empty only") << 0x20u << CanBusState::Normal;
    QTest::newRow("light warning") << 0x04u << CanBusState::ErrorWarning;
    QTest::newRow("heavy warning") << 0x08u << CanBusState::ErrorWarning;
    QTest::newRow("passive") << 0x40000u << CanBusState::ErrorPassive;
    QTest::newRow("passive over warning") << 0x40008u << CanBusState::ErrorPassive;
    QTest::newRow("bus off") << 0x10u << CanBusState::BusOff;
    QTest::newRow("bus off over passive") << 0x4001Cu << CanBusState::BusOff;
}

void TestPcanBackend::busStateFromTheStatusWord()
{
    QFETCH(quint32, status);
    QFETCH(CanBusState, state);
    PcanProbe driver;
    QVERIFY(driver.open(pcanSettings()));
    // With the thread stopped, the status set below is read by the direct call alone.
    driver.stopWorker();
    {
        std::lock_guard lock(m_fake->mutex);
        m_fake->busStatus = status;
    }
    QCOMPARE(driver.readBusState(), state);
}

namespace {

// Packs the channels as consecutive ChannelInformation structures, the way the library fills the
// caller's buffer.
std::vector<std::uint8_t> channelRecords(const QList<std::tuple<quint16, QByteArray, quint32>> &channels)
{
    std::vector<std::uint8_t> bytes;
    for (const auto &[handle, name, condition] : channels) {
        // Zeroed first, so a name shorter than the field is closed by a zero byte. A name that
        // fills the field has none, which the 33-letter row relies on.
        PcanBasic::ChannelInformation record{};
        record.channelHandle = handle;
        std::memcpy(record.deviceName, name.constData(), std::min<std::size_t>(std::size_t(name.size()), sizeof record.deviceName));
        record.channelCondition = condition;
        const auto *raw = reinterpret_cast<const std::uint8_t *>(&record);
        bytes.insert(bytes.end(), raw, raw + sizeof record);
    }
    return bytes;
}

} // namespace

// Condition 1 is available, 2 occupied and 3 both. In the attached list only condition 2 adds the
// occupied mark to the label.
void TestPcanBackend::channelsFromTheAttachedList_data()
{
    QTest::addColumn<bool>("countAnswered");
    QTest::addColumn<quint32>("count");
    QTest::addColumn<bool>("recordsAnswered");
    QTest::addColumn<QStringList>("labels");
    QTest::newRow("attached list") << true << 3u << true
                                   << QStringList({QStringLiteral("PCAN-USB 0x51"),
                                                   QStringLiteral("PCAN-USB FD 0x52（已占用）"),
                                                   QString(33, QLatin1Char('D')) + QStringLiteral(" 0x509")});
    // An answered count settles the method: if the records are then refused the result is empty,
    // and the driver does not turn to probing.
    QTest::newRow("records refused") << true << 3u << false << QStringList();
    QTest::newRow("no channels") << true << 0u << true << QStringList();
    // The count sets the size of the record buffer, so an implausible one must give an empty list
    // and no huge allocation.
    QTest::newRow("count beyond reason") << true << 100000u << true << QStringList();
    // Without a count the driver asks handles one by one for their condition. The label then
    // carries a running number: 0x51 is 1, 0x509 is 9 and 0x510 is 16.
    QTest::newRow("probing") << false << 0u << false
                             << QStringList({QStringLiteral("PCAN-USB 1 0x51"), QStringLiteral("PCAN-USB 9 0x509"),
                                             QStringLiteral("PCAN-USB 16 0x510")});
}

void TestPcanBackend::channelsFromTheAttachedList()
{
    QFETCH(bool, countAnswered);
    QFETCH(quint32, count);
    QFETCH(bool, recordsAnswered);
    QFETCH(QStringList, labels);
    {
        std::lock_guard lock(m_fake->mutex);
        if (countAnswered)
            m_fake->values[{0, PcanBasic::kParameterAttachedCount}] = {0, word(count)};
        if (recordsAnswered)
            m_fake->values[{0, PcanBasic::kParameterAttachedChannels}] = {
                0, channelRecords({{0x51, "PCAN-USB", 1}, {0x52, "PCAN-USB FD", 2}, {0x509, QByteArray(33, 'D'), 3}})};
        // Used only while probing: available, occupied, neither, both.
        m_fake->values[{0x51, PcanBasic::kParameterChannelCondition}] = {0, word(1)};
        // Condition 0 means not available, so 0x52 is left out when probing although it appears in
        // the attached list.
        m_fake->values[{0x52, PcanBasic::kParameterChannelCondition}] = {0, word(0)};
        m_fake->values[{0x509, PcanBasic::kParameterChannelCondition}] = {0, word(2)};
        m_fake->values[{0x510, PcanBasic::kParameterChannelCondition}] = {0, word(3)};
    }
    QString error;
    const QList<CanChannel> channels = PcanBackend::channels(&error);
    // An empty list is a normal answer, so even the rows without channels must leave the error
    // text empty.
    QCOMPARE(error, QString());
    QStringList shown;
    for (const CanChannel &channel : channels) {
        shown.append(channel.label);
        QVERIFY(channel.label.contains(channel.name));
    }
    QCOMPARE(shown, labels);
    if (!channels.isEmpty())
        QCOMPARE(channels.first().name, QStringLiteral("0x51"));
}

// Releasing a channel while another thread is still inside a read on it would pull it away from
// under that read, so both close and the destructor must wait for the thread first.
void TestPcanBackend::closeWaitsForASlowRead()
{
    {
        std::lock_guard lock(m_fake->mutex);
        m_fake->readDelayMs = 150;
    }
    PcanBackend driver;
    QVERIFY(driver.open(pcanSettings()));
    // 30 ms is well inside the 150 ms a read takes, so close is likely to arrive while the thread
    // is in the middle of one.
    QTest::qWait(30);
    driver.close();
    QVERIFY(!driver.isOpen());
    QCOMPARE(calls().back(), std::string("CAN_Uninitialize(0x51)"));
    // Destroyed while open, inside a slow read as well.
    {
        auto other = std::make_unique<PcanBackend>();
        QVERIFY(other->open(pcanSettings(QStringLiteral("0x52"))));
        QVERIFY(other->send(pcanFrame(0x1, QByteArray::fromHex("01"))));
        QTest::qWait(30);
    }
    // The destructor ran at the end of the block without an explicit close, yet its release of
    // 0x52 must be the last call.
    QCOMPARE(calls().back(), std::string("CAN_Uninitialize(0x52)"));
}

// Supplies main without a GUI application. The class is declared in a source file and uses
// Q_OBJECT, so its generated moc code has to be included after it.
TMSL_TEST_GUILESS_MAIN(TestPcanBackend)
#include "tst_pcan_backend.moc"
