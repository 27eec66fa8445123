/*
 * Tests the ZLG CAN driver against a fake vendor library that logs its calls as text in order and
 * can be told to fail. The first step builds a program folder with the fake library and its kernel
 * files, then loads it once for all cases. Each case sets the fake's switches, opens drivers and
 * compares results, error texts and the call log. The driver's poll thread uses the fake as well,
 * so its fields are accessed under its mutex. Drivers on one adapter share an entry in a device
 * table, which must be empty after each case.
 */
#include "comm/can/zlg_backend.h"
#include "comm/can/zlg_library.h"
#include "tests/comm/support/fake_vendor_library.h"
#include "tests/comm/support/fake_zlgcan.h"
#include "tests/comm/support/pe_fixture.h"
#include "tests/support/test_main.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <cstring>
#include <memory>

using namespace tmsl;
using test::FakeZlgcan;

namespace {

// The driver with the poll thread's operations in reach, for the cases that call them directly.
class ZlgProbe : public ZlgBackend {
public:
    using CanPollingBackend::stopWorker;
    using ZlgBackend::readBusState;
    using ZlgBackend::readFrames;
    using ZlgBackend::recoverBus;
    using ZlgBackend::writeFrame;
};

CanSettings zlgSettings(const QString &model, int channel = 0, int device = 0)
{
    CanSettings settings;
    settings.adapter = QStringLiteral("ZLG");
    settings.zlgModel = model;
    settings.zlgChannel = channel;
    settings.zlgDeviceIndex = device;
    return settings;
}

// Creates the missing folders first. A short write counts as failure too, since the number of
// written bytes is compared with the size.
bool writeZlgTestFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The length field takes the size of the payload as it is, while at most 8 bytes are copied. The
// id word is stored unchanged, so callers put the flag bits into it themselves.
ZlgApi::Receive classicRecord(quint32 idWord, const QByteArray &payload)
{
    ZlgApi::Receive record{};
    record.id = idWord;
    record.length = std::uint8_t(payload.size());
    std::memcpy(record.data, payload.constData(), std::size_t(std::min<qsizetype>(payload.size(), 8)));
    return record;
}

// Fills all 64 data bytes with their index whatever length says, so a test may give a length that
// is shorter than the data or even above 64.
ZlgApi::ReceiveFd fdRecord(quint32 idWord, std::uint8_t length, std::uint8_t flags)
{
    ZlgApi::ReceiveFd record{};
    record.id = idWord;
    record.length = length;
    record.flags = flags;
    for (int i = 0; i < 64; ++i)
        record.data[i] = std::uint8_t(i);
    return record;
}

CanFrame zlgFrame(quint32 id, const QByteArray &payload)
{
    CanFrame frame;
    frame.id = id;
    frame.data = payload;
    return frame;
}

// Error texts show the path with the separators of the platform, so the expected text is built the
// same way.
QString kernelShown(const QString &file)
{
    return QDir::toNativeSeparators(QStringLiteral("zlgcan/kerneldlls/") + file);
}

} // namespace

class TestZlgBackend : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    // Runs after the last case and takes the program folder away from the temporary directory,
    // which is removed together with the test object.
    void cleanupTestCase() { zlg::setProgramFolder({}); }

    void channelsOfOneAdapterShareTheDevice();
    void aChannelInUseIsRefused();
    void channelIndexBounds_data();
    void channelIndexBounds();
    void refusalsBeforeTheDevice_data();
    void refusalsBeforeTheDevice();
    void thirtyTwoBitKernelFileIsRefused();
    void deviceThatDoesNotOpen_data();
    void deviceThatDoesNotOpen();
    void refusedTimingProperty_data();
    void refusedTimingProperty();
    void refusedPropertyKeepsAnotherChannelsDevice();
    void termination_data();
    void termination();
    void refusedTerminationIsOneWarning();
    void initialisationFailure();
    void startFailureResetsAndGivesTheChannelBack();
    void initialisationRecords_data();
    void initialisationRecords();
    void descriptionSurvivesClose();
    void atMostOneHundredRecordsPerCycle();
    void fdRecordsOnFdModels();
    void invalidCountsStopReading_data();
    void invalidCountsStopReading();
    void invalidCountStopsThePollThread();
    void writtenRecords();
    void refusedWrites_data();
    void refusedWrites();
    void busState_data();
    void busState();
    void recoverBusResetsThenStarts();
    void failedRecoveryIsReportedAboutOnceASecond();
    void capsOfTheZlgKind();
    void concurrentOpensKeepTheTableConsistent();

private:
    // Returns a copy made under the lock, because a poll thread may add calls at any time. Call it
    // without holding the fake's mutex, as it takes the lock itself.
    std::vector<std::string> calls() const
    {
        std::lock_guard lock(m_fake->mutex);
        return m_fake->calls;
    }
    // Matches the start of the logged text, so the prefix decides how narrow the count is:
    // "ZCAN_ResetCAN" counts resets of all channels, "ZCAN_ResetCAN(4, 0, 0)" those of one.
    int countCalls(const std::string &prefix) const
    {
        const std::vector<std::string> all = calls();
        return int(std::count_if(all.begin(), all.end(), [&](const std::string &call) { return call.rfind(prefix, 0) == 0; }));
    }

    QTemporaryDir m_root;
    // Belongs to the loaded fake library, not to this class. It is set at the end of initTestCase
    // and must not be used earlier.
    FakeZlgcan *m_fake = nullptr;
};

void TestZlgBackend::initTestCase()
{
    const QString program = m_root.filePath(QStringLiteral("app"));
    const QString library = QDir(program).filePath(QStringLiteral("zlgcan/zlgcan.dll"));
    QVERIFY(test::placeFakeVendorLibrary(QStringLiteral("tmsl_fake_zlgcan"), library));
    const QString kernel = QDir(program).filePath(QStringLiteral("zlgcan/kerneldlls/"));
    // Each entry ties a kernel file to a device type number, the number that is also the first
    // argument of ZCAN_OpenDevice: USBCAN-II opens as type 4 and so uses USBCAN.dll. The file
    // named for type 42 is left out on purpose for the case without a kernel file.
    QVERIFY(writeZlgTestFile(kernel + QStringLiteral("dll_cfg.ini"),
                             "[KERNELDLL]\n1=USBCAN.dll 4\n2=USBCANFD.dll 41\n3=USBCANFD_MINI.dll 43\n"
                             "4=USBCAN_E.dll 20\n5=USBCAN_4E.dll 31\n6=NOFILE.dll 42\n"));
    // The files on disk differ in letter case from the names in the configuration, so the lookup
    // has to ignore case even where the file system does not.
    QVERIFY(writeZlgTestFile(kernel + QStringLiteral("usbcan.dll"), "kernel"));
    QVERIFY(writeZlgTestFile(kernel + QStringLiteral("USBCANFD.dll"), "kernel"));
    QVERIFY(writeZlgTestFile(kernel + QStringLiteral("usbcanfd_mini.DLL"), "kernel"));
    QVERIFY(writeZlgTestFile(kernel + QStringLiteral("usbcan_4e.dll"), test::peFixture(0x8664, {QStringLiteral("KERNEL32.dll")})));
    // A 32-bit PE image (machine 0x14C), needed by the case in which the driver refuses a kernel
    // file of the wrong architecture.
    QVERIFY(writeZlgTestFile(kernel + QStringLiteral("usbcan_e.dll"),
                             test::peFixture(0x14C, {QStringLiteral("KERNEL32.dll")}, test::PeFormat::Pe32)));
    // The folder has to be set before loadApi, which looks for the library below it. The control
    // object is fetched afterwards from the same library path.
    zlg::setProgramFolder(program);
    QString error;
    QVERIFY2(zlg::loadApi(&error), qPrintable(error));
    m_fake = test::fakeVendorControl<FakeZlgcan>(library, test::kFakeZlgcanControl);
    QVERIFY(m_fake);
}

void TestZlgBackend::init()
{
    // Runs before every case and every data row, so refusals, fixed counts and logged calls do not
    // carry over.
    m_fake->reset();
}

void TestZlgBackend::cleanup()
{
    // Every case closes what it opened; a leftover entry would hide the next case's device open.
    QMutexLocker locker(&zlg::lifecycleMutex());
    QVERIFY(ZlgBackend::openDevices().empty());
}

// The device is opened with the first channel and closed with the last. Channel 0 leaving resets
// that channel alone, and ZCAN_CloseDevice comes only when channel 1 goes as well.
void TestZlgBackend::channelsOfOneAdapterShareTheDevice()
{
    ZlgBackend first;
    ZlgBackend second;
    QString error;
    QVERIFY2(first.open(zlgSettings(QStringLiteral("USBCAN-II"), 0), &error), qPrintable(error));
    QVERIFY2(second.open(zlgSettings(QStringLiteral("USBCAN-II"), 1), &error), qPrintable(error));
    QVERIFY(first.isOpen() && second.isOpen());
    QCOMPARE(countCalls("ZCAN_OpenDevice"), 1);
    QCOMPARE(calls().front(), std::string("ZCAN_OpenDevice(4, 0)"));
    first.close();
    QVERIFY(!first.isOpen());
    QCOMPARE(countCalls("ZCAN_CloseDevice"), 0);
    QCOMPARE(countCalls("ZCAN_ResetCAN(4, 0, 0)"), 1);
    second.close();
    QCOMPARE(calls().back(), std::string("ZCAN_CloseDevice(4, 0)"));
    // A second close is harmless.
    second.close();
    QCOMPARE(countCalls("ZCAN_CloseDevice"), 1);
}

void TestZlgBackend::aChannelInUseIsRefused()
{
    ZlgBackend first;
    ZlgBackend second;
    QVERIFY(first.open(zlgSettings(QStringLiteral("USBCAN-II"), 1)));
    QString error;
    QVERIFY(!second.open(zlgSettings(QStringLiteral("USBCAN-II"), 1), &error));
    QCOMPARE(error, QStringLiteral("该 ZLG 设备的 CAN 通道已被另一张连接卡使用"));
    QVERIFY(!second.isOpen());
    QVERIFY(first.isOpen());
    // The refused driver must not reset the channel or close the device, since both are in use by
    // the first one.
    QCOMPARE(countCalls("ZCAN_ResetCAN"), 0);
    QCOMPARE(countCalls("ZCAN_CloseDevice"), 0);
    {
        QMutexLocker locker(&zlg::lifecycleMutex());
        // The table key carries the device type in its upper 32 bits, here 4 for USBCAN-II, and
        // the lower half is 0 for this device. The channel set still holds just the first driver's
        // channel.
        QCOMPARE(ZlgBackend::openDevices().at(quint64(4) << 32).channels, QSet<int>{1});
    }
    // The first card keeps running: its frames still go out.
    QVERIFY(first.send(zlgFrame(0x123, "\x01")));
    // The frame goes out on the driver's own thread, so the result is polled. The lambda takes the
    // lock anew for each look and frees it in between, otherwise the driver could not write.
    QTRY_COMPARE(([&] { std::lock_guard lock(m_fake->mutex); return m_fake->transmitted.size(); }()), std::size_t(1));
    second.close();
    QVERIFY(first.isOpen());
    first.close();
    QCOMPARE(countCalls("ZCAN_CloseDevice"), 1);
}

void TestZlgBackend::channelIndexBounds_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("channel");
    QTest::addColumn<QString>("error");
    QTest::newRow("USBCAN-II channel 2") << QStringLiteral("USBCAN-II") << 2
                                         << QStringLiteral("USBCAN-II 只有 2 路 CAN（通道 0–1）");
    QTest::newRow("USBCANFD-200U channel 7") << QStringLiteral("USBCANFD-200U") << 7
                                             << QStringLiteral("USBCANFD-200U 只有 2 路 CAN（通道 0–1）");
    // This model is not held to an upper channel limit: channel 5 opens and shows up as the first
    // part of the property path.
    QTest::newRow("mini channel 5") << QStringLiteral("USBCANFD-100U-mini") << 5 << QString();
    QTest::newRow("negative channel") << QStringLiteral("USBCANFD-100U-mini") << -1
                                      << QStringLiteral("ZLG 设备号和通道号不能为负数");
}

void TestZlgBackend::channelIndexBounds()
{
    QFETCH(QString, model);
    QFETCH(int, channel);
    QFETCH(QString, error);
    ZlgBackend driver;
    QString openError;
    // An empty error column means that open must succeed, so one comparison serves both kinds of
    // rows.
    QCOMPARE(driver.open(zlgSettings(model, channel), &openError), error.isEmpty());
    QCOMPARE(openError, error);
    // Call 0 opens the device, so call 1 is the first property write. Refused channels make no
    // library call at all.
    if (error.isEmpty())
        QCOMPARE(calls().at(1), std::string("ZCAN_SetValue(5/canfd_abit_baud_rate, 500000)"));
    else
        QVERIFY(calls().empty());
}

void TestZlgBackend::refusalsBeforeTheDevice_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<bool>("fd");
    QTest::addColumn<quint32>("bitrate");
    QTest::addColumn<QString>("error");
    QTest::newRow("unknown model") << QStringLiteral("USBCAN-9") << false << 500000u
                                   << QStringLiteral("未知的 ZLG 型号: USBCAN-9");
    // An empty model takes the same path as an unknown one, and the message then ends after the
    // colon.
    QTest::newRow("no model") << QString() << false << 500000u << QStringLiteral("未知的 ZLG 型号: ");
    QTest::newRow("fd on a classic model") << QStringLiteral("USBCAN-II") << true << 500000u
                                           << QStringLiteral("USBCAN-II 不支持 CAN FD");
    QTest::newRow("timing refused") << QStringLiteral("USBCANFD-200U") << false << 20000u
                                    << QStringLiteral("USBCANFD-200U 不支持波特率 20k");
}

void TestZlgBackend::refusalsBeforeTheDevice()
{
    QFETCH(QString, model);
    QFETCH(bool, fd);
    QFETCH(quint32, bitrate);
    QFETCH(QString, error);
    CanSettings settings = zlgSettings(model);
    settings.fd = fd;
    settings.bitrate = bitrate;
    ZlgBackend driver;
    QString openError;
    QVERIFY(!driver.open(settings, &openError));
    QCOMPARE(openError, error);
    // These refusals follow from the settings alone, so they must come before the adapter is
    // touched.
    QVERIFY(calls().empty());
}

void TestZlgBackend::thirtyTwoBitKernelFileIsRefused()
{
    ZlgBackend driver;
    QString error;
    // This model is device type 20, which the configuration maps to USBCAN_E.dll. The lookup finds
    // it as usbcan_e.dll, and its 32-bit header makes open fail before ZCAN_OpenDevice is called.
    QVERIFY(!driver.open(zlgSettings(QStringLiteral("USBCAN-E-U")), &error));
    QCOMPARE(error, QStringLiteral("%1 为 32 位，本程序为 64 位 x64：kerneldlls 里的文件必须来自接口函数库的 zlgcan_x64 文件夹")
                        .arg(kernelShown(QStringLiteral("usbcan_e.dll"))));
    QVERIFY(calls().empty());
    // cleanup() checks that the new table entry went again.
}

void TestZlgBackend::deviceThatDoesNotOpen_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("device");
    QTest::addColumn<QString>("kernel");
    QTest::newRow("kernel file found") << QStringLiteral("USBCAN-II") << 3 << kernelShown(QStringLiteral("usbcan.dll"));
    // The configuration says USBCANFD_MINI.dll and the disk has usbcanfd_mini.DLL. The message
    // must show the name as it is on disk.
    QTest::newRow("letter case of the file") << QStringLiteral("USBCANFD-100U-mini") << 0
                                             << kernelShown(QStringLiteral("usbcanfd_mini.DLL"));
    // With no matching file on disk, the message falls back to the bare name from the
    // configuration, without a folder.
    QTest::newRow("no kernel file") << QStringLiteral("USBCANFD-100U") << 0 << QStringLiteral("NOFILE.dll");
}

void TestZlgBackend::deviceThatDoesNotOpen()
{
    QFETCH(QString, model);
    QFETCH(int, device);
    QFETCH(QString, kernel);
    {
        std::lock_guard lock(m_fake->mutex);
        m_fake->refuseOpenDevice = true;
    }
    ZlgBackend driver;
    QString error;
    QVERIFY(!driver.open(zlgSettings(model, 0, device), &error));
    QCOMPARE(error, QStringLiteral("无法打开 %1（设备 %2）：zlgcan.dll 和 %3 都已加载，请检查设备是否已连接、是否被 ZCANPRO "
                                   "等其他程序占用、驱动是否与这版接口函数库匹配")
                        .arg(model)
                        .arg(device)
                        .arg(kernel));
    // One attempt only: a refused device is not tried again within the same open.
    QCOMPARE(countCalls("ZCAN_OpenDevice"), 1);
}

void TestZlgBackend::refusedTimingProperty_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("customTiming");
    QTest::addColumn<QString>("error");
    QTest::newRow("rate table") << QStringLiteral("USBCANFD-200U") << QString()
                                << QStringLiteral("USBCANFD-200U 拒绝了波特率设置");
    // The custom timing is padded with blanks and must be taken as a custom value all the same,
    // which the different error text shows.
    QTest::newRow("custom") << QStringLiteral("USBCAN-4E-U") << QStringLiteral(" 250000 ")
                            << QStringLiteral("USBCAN-4E-U 拒绝了自定义位时序，请核对 ZCANPRO 中选择的型号及驱动版本");
}

void TestZlgBackend::refusedTimingProperty()
{
    QFETCH(QString, model);
    QFETCH(QString, customTiming);
    QFETCH(QString, error);
    {
        std::lock_guard lock(m_fake->mutex);
        m_fake->refuseEverySetValue = true;
    }
    CanSettings settings = zlgSettings(model);
    settings.customTiming = customTiming;
    ZlgBackend driver;
    QString openError;
    QVERIFY(!driver.open(settings, &openError));
    QCOMPARE(openError, error);
    QVERIFY(!driver.isOpen());
    // The first refused property ends the open: no second write follows and the channel is not
    // initialised. As no other channel uses the device, it is closed again.
    QCOMPARE(countCalls("ZCAN_SetValue"), 1);
    QCOMPARE(countCalls("ZCAN_InitCAN"), 0);
    QCOMPARE(countCalls("ZCAN_CloseDevice"), 1);
}

void TestZlgBackend::refusedPropertyKeepsAnotherChannelsDevice()
{
    ZlgBackend first;
    QVERIFY(first.open(zlgSettings(QStringLiteral("USBCANFD-200U"), 0)));
    {
        std::lock_guard lock(m_fake->mutex);
        // Only the data rate of channel 1 is refused, so channel 0 is not affected and the second
        // open fails partway, after joining the shared device.
        m_fake->refusedPaths.insert("1/canfd_dbit_baud_rate");
    }
    ZlgBackend second;
    QString error;
    QVERIFY(!second.open(zlgSettings(QStringLiteral("USBCANFD-200U"), 1), &error));
    QCOMPARE(error, QStringLiteral("USBCANFD-200U 拒绝了波特率设置"));
    QCOMPARE(countCalls("ZCAN_CloseDevice"), 0);
    QVERIFY(first.isOpen());
    {
        QMutexLocker locker(&zlg::lifecycleMutex());
        // Channel 1 must be taken out of the set again while the entry stays for channel 0. Type
        // 41 is in the upper half of the key.
        QCOMPARE(ZlgBackend::openDevices().at(quint64(41) << 32).channels, QSet<int>{0});
    }
    first.close();
    QCOMPARE(countCalls("ZCAN_CloseDevice"), 1);
}

void TestZlgBackend::termination_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<bool>("termination");
    QTest::addColumn<QString>("written");
    QTest::newRow("200U on") << QStringLiteral("USBCANFD-200U") << true << QStringLiteral("1");
    QTest::newRow("200U off") << QStringLiteral("USBCANFD-200U") << false << QStringLiteral("0");
    // An empty text in the last column means that the model has no termination write, even when
    // the setting is on.
    QTest::newRow("USBCAN-II") << QStringLiteral("USBCAN-II") << true << QString();
    QTest::newRow("mini") << QStringLiteral("USBCANFD-100U-mini") << true << QString();
}

void TestZlgBackend::termination()
{
    QFETCH(QString, model);
    QFETCH(bool, termination);
    QFETCH(QString, written);
    // Channel 1 is used so that the channel number in the property path can be told from a default
    // of 0.
    CanSettings settings = zlgSettings(model, 1);
    settings.termination = termination;
    ZlgBackend driver;
    QSignalSpy warnings(&driver, &CanBackend::sendFailed);
    QVERIFY(driver.open(settings));
    // Despite its name, this list gathers the termination writes that the driver really made.
    std::vector<std::string> expected;
    for (const std::string &call : calls()) {
        if (call.find("initenal_resistance") != std::string::npos)
            expected.push_back(call);
    }
    if (written.isEmpty()) {
        QVERIFY(expected.empty());
    } else {
        QCOMPARE(expected.size(), std::size_t(1));
        QCOMPARE(QString::fromStdString(expected.front()), QStringLiteral("ZCAN_SetValue(1/initenal_resistance, %1)").arg(written));
        // Written after the channel is initialised and before it starts.
        const std::vector<std::string> all = calls();
        // Gives the position of the first call with this prefix. It works on one saved copy,
        // because each calls() returns a new vector and iterators of two copies must not be mixed.
        const auto at = [&](const std::string &prefix) {
            return std::find_if(all.begin(), all.end(), [&](const std::string &call) { return call.rfind(prefix, 0) == 0; }) - all.begin();
        };
        QVERIFY(at("ZCAN_InitCAN") < at("ZCAN_SetValue(1/initenal") && at("ZCAN_SetValue(1/initenal") < at("ZCAN_StartCAN"));
    }
    QCOMPARE(warnings.count(), 0);
}

void TestZlgBackend::refusedTerminationIsOneWarning()
{
    {
        std::lock_guard lock(m_fake->mutex);
        m_fake->refusedPaths.insert("1/initenal_resistance");
    }
    CanSettings settings = zlgSettings(QStringLiteral("USBCANFD-200U"), 1);
    settings.termination = true;
    ZlgBackend driver;
    // The warning is emitted while open is still running, so the spy has to exist before that
    // call.
    QSignalSpy warnings(&driver, &CanBackend::sendFailed);
    // A refused termination does not fail the open. The channel runs, and the user gets a single
    // warning.
    QVERIFY(driver.open(settings));
    QVERIFY(driver.isOpen());
    QCOMPARE(warnings.count(), 1);
    QCOMPARE(warnings.at(0).at(0).toString(), QStringLiteral("终端电阻设置失败"));
}

void TestZlgBackend::initialisationFailure()
{
    {
        std::lock_guard lock(m_fake->mutex);
        m_fake->refuseInitCan = true;
    }
    ZlgBackend driver;
    QString error;
    QVERIFY(!driver.open(zlgSettings(QStringLiteral("USBCAN-II"), 1), &error));
    QCOMPARE(error, QStringLiteral("USBCAN-II 通道 1 初始化失败"));
    QVERIFY(!driver.isOpen());
    // The device had been opened for this channel alone, so a failed initialisation has to close
    // it again.
    QCOMPARE(countCalls("ZCAN_CloseDevice"), 1);
}

void TestZlgBackend::startFailureResetsAndGivesTheChannelBack()
{
    {
        std::lock_guard lock(m_fake->mutex);
        m_fake->startResult = 0;
    }
    ZlgBackend driver;
    QString error;
    QVERIFY(!driver.open(zlgSettings(QStringLiteral("USBCAN-II"), 0), &error));
    QCOMPARE(error, QStringLiteral("USBCAN-II 通道 0 启动失败"));
    QVERIFY(!driver.isOpen());
    const std::vector<std::string> all = calls();
    const std::vector<std::string> tail(all.end() - 3, all.end());
    // Order matters here: the channel was already initialised, so it is reset after the failed
    // start, and then the device is closed because nobody else uses it.
    QCOMPARE(tail, (std::vector<std::string>{"ZCAN_StartCAN(4, 0, 0)", "ZCAN_ResetCAN(4, 0, 0)", "ZCAN_CloseDevice(4, 0)"}));
    // Nothing is reset twice by a later close.
    driver.close();
    QCOMPARE(countCalls("ZCAN_ResetCAN"), 1);
}

void TestZlgBackend::initialisationRecords_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<bool>("listenOnly");
    QTest::addColumn<QByteArray>("record");
    // QByteArray::fromHex skips the blanks, which just group the bytes. The two USBCAN-II rows
    // differ in a single byte, the one after 1c, which is 01 for listen-only and 00 otherwise.
    QTest::newRow("USBCAN-II 500k listen-only")
        << QStringLiteral("USBCAN-II") << true
        << QByteArray::fromHex("00000000 00000000 ffffffff 00000000 00001c01 000000000000000000000000");
    QTest::newRow("USBCAN-II normal") << QStringLiteral("USBCAN-II") << false
                                      << QByteArray::fromHex("00000000 00000000 ffffffff 00000000 00001c00 "
                                                             "000000000000000000000000");
    // The same layout as above, but the byte that holds 1c for USBCAN-II stays 0 here.
    QTest::newRow("kind 1 has no register pair")
        << QStringLiteral("USBCAN-4E-U") << false
        << QByteArray::fromHex("00000000 00000000 ffffffff 00000000 00000000 000000000000000000000000");
    QTest::newRow("USBCANFD-200U listen-only")
        << QStringLiteral("USBCANFD-200U") << true
        << QByteArray::fromHex("01000000 0000000000000000000000000000000000000000 00 01 000000000000");
    QTest::newRow("USBCANFD-200U normal")
        << QStringLiteral("USBCANFD-200U") << false
        << QByteArray::fromHex("01000000 0000000000000000000000000000000000000000 00 00 000000000000");
}

void TestZlgBackend::initialisationRecords()
{
    QFETCH(QString, model);
    QFETCH(bool, listenOnly);
    QFETCH(QByteArray, record);
    CanSettings settings = zlgSettings(model);
    settings.listenOnly = listenOnly;
    ZlgBackend driver;
    QVERIFY(driver.open(settings));
    // Declared after the driver, so the lock is released first when the case ends. The driver's
    // destructor still calls the library and would otherwise block on this mutex. Other cases
    // below keep the same order.
    std::lock_guard lock(m_fake->mutex);
    QCOMPARE(m_fake->initRecords.size(), std::size_t(1));
    // Both sides are turned into spaced hex so that a mismatch shows the differing byte in the
    // test output.
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(m_fake->initRecords.front().data()), 32).toHex(' '),
             record.toHex(' '));
}

void TestZlgBackend::descriptionSurvivesClose()
{
    ZlgBackend driver;
    // Empty until the first successful open. After that the text stays through close and is
    // replaced by the next open, here on another model.
    QCOMPARE(driver.description(), QString());
    QVERIFY(driver.open(zlgSettings(QStringLiteral("USBCAN-II"), 1)));
    QCOMPARE(driver.description(), QStringLiteral("USBCAN-II #0 CAN1 @ 500k · 87.5% · BTR 00,1C"));
    driver.close();
    QCOMPARE(driver.description(), QStringLiteral("USBCAN-II #0 CAN1 @ 500k · 87.5% · BTR 00,1C"));
    CanSettings settings = zlgSettings(QStringLiteral("USBCANFD-200U"), 0, 2);
    settings.listenOnly = true;
    settings.fd = true;
    QVERIFY(driver.open(settings));
    QCOMPARE(driver.description(), QStringLiteral("USBCANFD-200U #2 CAN0 @ 500k/2M 只听"));
}

void TestZlgBackend::atMostOneHundredRecordsPerCycle()
{
    ZlgProbe driver;
    QVERIFY(driver.open(zlgSettings(QStringLiteral("USBCAN-II"))));
    // With the poll thread ended, this thread is the only reader, and each readFrames call stands
    // for exactly one cycle.
    driver.stopWorker();
    {
        std::lock_guard lock(m_fake->mutex);
        for (quint32 i = 0; i < 250; ++i)
            m_fake->classicWaiting.push_back(classicRecord(i, QByteArray(1, char(i))));
        // Error-marked records never become frames; an over-long length is cut to 8.
        m_fake->classicWaiting[3].id |= ZlgApi::kErrorMark;
        m_fake->classicWaiting[4] = classicRecord(0x1234567 | ZlgApi::kExtendedFlag | ZlgApi::kRemoteFlag, {});
        m_fake->classicWaiting[5] = classicRecord(5, "12345678");
        m_fake->classicWaiting[5].length = 200;
    }
    QList<CanFrame> frames;
    QVERIFY(driver.readFrames(frames));
    // The first cycle takes records 0 to 99, and record 3 is dropped for its error mark, which
    // leaves 99 frames. From there on the index is one behind the record number: frame 3 is record
    // 4 and frame 5 is record 6.
    QCOMPARE(frames.size(), 99);
    QCOMPARE(frames.at(3).id, 0x1234567u);
    QVERIFY(frames.at(3).extended && frames.at(3).remote && !frames.at(3).fd);
    QCOMPARE(frames.at(3).data, QByteArray());
    QCOMPARE(frames.at(4).data, QByteArray("12345678"));
    QCOMPARE(frames.at(5).id, 6u);
    QVERIFY(!frames.at(5).extended && !frames.at(5).remote);
    QCOMPARE(frames.at(5).data, QByteArray(1, char(6)));
    // Classic models ask for no FD records.
    QVERIFY(driver.readFrames(frames));
    QVERIFY(driver.readFrames(frames));
    QVERIFY(driver.readFrames(frames));
    // readFrames appends, so the list holds 99, then 199, then 249 frames. The fourth call finds
    // nothing waiting and adds none.
    QCOMPARE(frames.size(), 249);
    QCOMPARE(frames.last().id, 249u);
    std::lock_guard lock(m_fake->mutex);
    // Each request asks for what is waiting, up to 100. An empty queue leads to no receive call,
    // so four cycles leave just three entries.
    QCOMPARE(m_fake->receiveAsked, (std::vector<std::uint32_t>{100, 100, 50}));
    QCOMPARE(m_fake->receiveWaits, (std::vector<int>{10, 10, 10}));
    QVERIFY(m_fake->receiveFdAsked.empty());
}

void TestZlgBackend::fdRecordsOnFdModels()
{
    ZlgProbe driver;
    CanSettings settings = zlgSettings(QStringLiteral("USBCANFD-200U"));
    settings.fd = true;
    QVERIFY(driver.open(settings));
    driver.stopWorker();
    {
        std::lock_guard lock(m_fake->mutex);
        m_fake->classicWaiting.push_back(classicRecord(0x10, "ab"));
        for (int i = 0; i < 120; ++i)
            m_fake->fdWaiting.push_back(fdRecord(0x200 + quint32(i), 12, 0));
        // The length of 200 must be cut to 64, and the remote flag must be ignored, as CAN FD has
        // no remote frames.
        m_fake->fdWaiting[0] = fdRecord(0x18FF0001 | ZlgApi::kExtendedFlag | ZlgApi::kRemoteFlag, 200, ZlgApi::kFdBitrateSwitch);
        m_fake->fdWaiting[1].id |= ZlgApi::kErrorMark;
    }
    QList<CanFrame> frames;
    QVERIFY(driver.readFrames(frames));
    // One classic frame comes first, then 100 FD records less the one with the error mark. Of the
    // 120 waiting records 20 stay for the next cycle.
    QCOMPARE(frames.size(), 1 + 99);
    QCOMPARE(frames.at(0).data, QByteArray("ab"));
    QVERIFY(!frames.at(0).fd);
    const CanFrame &fd = frames.at(1);
    QCOMPARE(fd.id, 0x18FF0001u);
    QVERIFY(fd.fd && fd.extended && fd.bitrateSwitch && !fd.remote);
    QCOMPARE(fd.data.size(), 64);
    // FD record 1 was dropped, so this is record 2 with its own length of 12.
    QCOMPARE(frames.at(2).data.size(), 12);
    QVERIFY(!frames.at(2).bitrateSwitch);
    std::lock_guard lock(m_fake->mutex);
    QCOMPARE(m_fake->receiveFdAsked, (std::vector<std::uint32_t>{100}));
    QCOMPARE(m_fake->fdWaiting.size(), std::size_t(20));
}

void TestZlgBackend::invalidCountsStopReading_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("frameType");
    // False makes the count of waiting records itself invalid. True gives a plausible count and
    // then an answer larger than the request.
    QTest::addColumn<bool>("fromReceive");
    QTest::addColumn<QString>("error");
    // The invalid count has all 32 bits set and is printed as an unsigned number, hence
    // 4294967295.
    QTest::newRow("count") << QStringLiteral("USBCAN-II") << 0 << false
                           << QStringLiteral("ZLG ZCAN_GetReceiveNum 返回无效接收数量 4294967295，通道可能已断开；已停止接收");
    QTest::newRow("more than asked") << QStringLiteral("USBCAN-II") << 0 << true
                                     << QStringLiteral("ZLG ZCAN_Receive 返回无效接收数量 101，通道可能已断开；已停止接收");
    QTest::newRow("FD count") << QStringLiteral("USBCANFD-200U") << 1 << false
                              << QStringLiteral("ZLG ZCAN_GetReceiveNum(FD) 返回无效接收数量 4294967295，通道可能已断开；已停止接收");
    QTest::newRow("FD more than asked")
        << QStringLiteral("USBCANFD-200U") << 1 << true
        << QStringLiteral("ZLG ZCAN_ReceiveFD 返回无效接收数量 101，通道可能已断开；已停止接收");
}

void TestZlgBackend::invalidCountsStopReading()
{
    QFETCH(QString, model);
    QFETCH(int, frameType);
    QFETCH(bool, fromReceive);
    QFETCH(QString, error);
    ZlgProbe driver;
    QVERIFY(driver.open(zlgSettings(model)));
    driver.stopWorker();
    {
        std::lock_guard lock(m_fake->mutex);
        if (fromReceive) {
            // The driver sees 100 waiting and asks for 100, and the fake claims to have delivered
            // 101. Believing that would mean reading past the records asked for, so the whole
            // batch is refused and no frame is returned.
            m_fake->fixedReceiveNum[std::uint8_t(frameType)] = 100;
            m_fake->fixedReceiveAnswer[std::uint8_t(frameType)] = 101;
        } else {
            m_fake->fixedReceiveNum[std::uint8_t(frameType)] = ZlgApi::kInvalidCount;
        }
    }
    QList<CanFrame> frames;
    QString readError;
    QVERIFY(!driver.readFrames(frames, &readError));
    QCOMPARE(readError, error);
    QVERIFY(frames.isEmpty());
}

void TestZlgBackend::invalidCountStopsThePollThread()
{
    ZlgBackend driver;
    QSignalSpy failures(&driver, &CanBackend::failed);
    QVERIFY(driver.open(zlgSettings(QStringLiteral("USBCAN-II"))));
    {
        std::lock_guard lock(m_fake->mutex);
        // Set after open, while the poll thread is already running, so that it meets the bad count
        // in one of its normal cycles.
        m_fake->fixedReceiveNum[0] = ZlgApi::kInvalidCount;
    }
    QTRY_COMPARE(failures.count(), 1);
    QCOMPARE(failures.at(0).at(0).toString(),
             QStringLiteral("ZLG ZCAN_GetReceiveNum 返回无效接收数量 4294967295，通道可能已断开；已停止接收"));
    {
        std::lock_guard lock(m_fake->mutex);
        // The fake now behaves again and offers a record. It must still be waiting after 50 ms,
        // which shows that polling has ended and does not resume by itself.
        m_fake->fixedReceiveNum.clear();
        m_fake->classicWaiting.push_back(classicRecord(1, "x"));
    }
    QTest::qWait(50);
    std::lock_guard lock(m_fake->mutex);
    QCOMPARE(m_fake->classicWaiting.size(), std::size_t(1));
}

void TestZlgBackend::writtenRecords()
{
    ZlgProbe driver;
    QVERIFY(driver.open(zlgSettings(QStringLiteral("USBCANFD-200U"))));
    driver.stopWorker();
    CanFrame data = zlgFrame(0x123, QByteArray::fromHex("0102030405060708"));
    CanFrame remote = zlgFrame(0x1ABCDEF, QByteArray(4, 'r'));
    remote.extended = true;
    remote.remote = true;
    CanFrame fd = zlgFrame(0x7FF, QByteArray(64, char(0x5A)));
    fd.fd = true;
    fd.bitrateSwitch = true;
    // Writes directly, without the send queue, so the records are in the fake as soon as the calls
    // return.
    QVERIFY(driver.writeFrame(data));
    QVERIFY(driver.writeFrame(remote));
    QVERIFY(driver.writeFrame(fd));

    std::lock_guard lock(m_fake->mutex);
    QCOMPARE(m_fake->transmitted.size(), std::size_t(2));
    // Compares the whole record with its padding and trailing fields, so a change in layout or a
    // field that was not cleared is noticed too.
    const auto bytesOf = [](const auto &record) {
        return QByteArray(reinterpret_cast<const char *>(&record), int(sizeof record)).toHex(' ');
    };
    // The id is stored with its low byte first: 0x123 becomes 23 01 00 00. The next byte is the
    // length.
    QCOMPARE(bytesOf(m_fake->transmitted[0]),
             QByteArray::fromHex("23010000 08 000000 0102030405060708 00000000").toHex(' '));
    // A remote frame sends its length and no data bytes.
    QCOMPARE(bytesOf(m_fake->transmitted[1]),
             QByteArray::fromHex("efcdabc1 04 000000 0000000000000000 00000000").toHex(' '));
    QCOMPARE(m_fake->transmittedFd.size(), std::size_t(1));
    // The length 64 appears as 40, followed by 01 for the bit rate switch and then the 64 data
    // bytes.
    QCOMPARE(bytesOf(m_fake->transmittedFd[0]),
             QByteArray(QByteArray::fromHex("ff070000 40 01 0000") + QByteArray(64, char(0x5A)) + QByteArray(4, 0)).toHex(' '));
}

void TestZlgBackend::refusedWrites_data()
{
    QTest::addColumn<quint32>("id");
    QTest::addColumn<bool>("extended");
    QTest::addColumn<bool>("fd");
    QTest::addColumn<int>("length");
    QTest::addColumn<quint32>("answer");
    QTest::addColumn<QString>("error");
    QTest::newRow("answered 0") << 0x123u << false << false << 2 << 0u << QStringLiteral("ZLG 发送失败（0x123）");
    // Exactly one record is written, so an answer of 2 is a failure just like 0. Extended ids are
    // printed with eight hex digits and standard ids with three, as in 0x010 below.
    QTest::newRow("answered 2") << 0x1ABCDEFu << true << false << 2 << 2u << QStringLiteral("ZLG 发送失败（0x01ABCDEF）");
    QTest::newRow("FD answered 0") << 0x10u << false << true << 12 << 0u << QStringLiteral("ZLG 发送失败（0x010）");
    // The answer 1 means that the library would have accepted the frame, so in this row and the
    // next the refusal has to come from the driver's own length check.
    QTest::newRow("classic 12 bytes") << 0x123u << false << false << 12 << 1u << QStringLiteral("经典 CAN 报文最多 8 字节");
    QTest::newRow("FD 70 bytes") << 0x123u << false << true << 70 << 1u << QStringLiteral("CAN FD 数据最多 64 字节");
}

void TestZlgBackend::refusedWrites()
{
    QFETCH(quint32, id);
    QFETCH(bool, extended);
    QFETCH(bool, fd);
    QFETCH(int, length);
    QFETCH(quint32, answer);
    QFETCH(QString, error);
    ZlgProbe driver;
    QVERIFY(driver.open(zlgSettings(QStringLiteral("USBCANFD-200U"))));
    driver.stopWorker();
    {
        std::lock_guard lock(m_fake->mutex);
        m_fake->transmitResult = answer;
    }
    CanFrame frame = zlgFrame(id, QByteArray(length, 'x'));
    frame.extended = extended;
    frame.fd = fd;
    QString writeError;
    QVERIFY(!driver.writeFrame(frame, &writeError));
    QCOMPARE(writeError, error);
    if (answer == 1) {
        // Refused before the library: nothing cut and sent.
        std::lock_guard lock(m_fake->mutex);
        QVERIFY(m_fake->transmitted.empty() && m_fake->transmittedFd.empty());
    }
}

void TestZlgBackend::busState_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<quint32>("errorInfoResult");
    QTest::addColumn<quint32>("errorCode");
    QTest::addColumn<quint32>("statusResult");
    QTest::addColumn<int>("receiveErrors");
    QTest::addColumn<int>("transmitErrors");
    QTest::addColumn<CanBusState>("state");
    const QString fd = QStringLiteral("USBCANFD-200U");
    const QString ii = QStringLiteral("USBCAN-II");
    const QString e = QStringLiteral("USBCAN-4E-U");
    // The bus-off bit comes before everything else: with both counters at 0 the state is still
    // BusOff.
    QTest::newRow("bus off whatever the counters") << fd << 1u << 0x20u << 1u << 0 << 0 << CanBusState::BusOff;
    // The larger counter decides, whichever direction it belongs to. By these rows 95 is still
    // normal, 100 and 127 are a warning, and 128 is passive.
    QTest::newRow("kind 2 counters 100 and 20") << fd << 1u << 0u << 1u << 100 << 20 << CanBusState::ErrorWarning;
    QTest::newRow("kind 2 counters 20 and 128") << fd << 1u << 0u << 1u << 20 << 128 << CanBusState::ErrorPassive;
    // When the counters can be read they outrank the error bits: the passive bit is set here, but
    // 95 gives Normal.
    QTest::newRow("kind 2 counters 95") << fd << 1u << 0x04u << 1u << 95 << 95 << CanBusState::Normal;
    QTest::newRow("kind 1 counters 127") << e << 1u << 0u << 1u << 127 << 0 << CanBusState::ErrorWarning;
    // Without a status read the counters do not count, although they are set to 200, and the
    // passive bit in the error code decides.
    QTest::newRow("kind 1 status fails, error bit") << e << 1u << 0x04u << 0u << 200 << 0 << CanBusState::ErrorPassive;
    // If both reads fail, the values they left behind must be ignored and the state is Normal.
    QTest::newRow("kind 2 both reads fail") << fd << 0u << 0x20u << 0u << 200 << 0 << CanBusState::Normal;
    // This model is judged by the error bits alone. The last row confirms it: with a failed error
    // read, counters of 200 still give Normal.
    QTest::newRow("USBCAN-II passive bit") << ii << 1u << 0x04u << 1u << 200 << 200 << CanBusState::ErrorPassive;
    QTest::newRow("USBCAN-II warning bit") << ii << 1u << 0x02u << 1u << 0 << 0 << CanBusState::ErrorWarning;
    QTest::newRow("USBCAN-II no bits") << ii << 1u << 0x01u << 1u << 0 << 0 << CanBusState::Normal;
    QTest::newRow("USBCAN-II failed error read") << ii << 0u << 0x24u << 1u << 200 << 200 << CanBusState::Normal;
}

void TestZlgBackend::busState()
{
    QFETCH(QString, model);
    QFETCH(quint32, errorInfoResult);
    QFETCH(quint32, errorCode);
    QFETCH(quint32, statusResult);
    QFETCH(int, receiveErrors);
    QFETCH(int, transmitErrors);
    QFETCH(CanBusState, state);
    ZlgProbe driver;
    QVERIFY(driver.open(zlgSettings(model)));
    driver.stopWorker();
    {
        std::lock_guard lock(m_fake->mutex);
        m_fake->errorInfoResult = errorInfoResult;
        m_fake->errorCode = errorCode;
        m_fake->statusResult = statusResult;
        m_fake->receiveErrors = std::uint8_t(receiveErrors);
        m_fake->transmitErrors = std::uint8_t(transmitErrors);
    }
    QCOMPARE(driver.readBusState(), state);
}

void TestZlgBackend::recoverBusResetsThenStarts()
{
    ZlgProbe driver;
    QVERIFY(driver.open(zlgSettings(QStringLiteral("USBCAN-II"), 1)));
    driver.stopWorker();
    // Marks where the log ends after open, so that only the calls made by the recovery are
    // compared.
    const std::size_t before = calls().size();
    QVERIFY(driver.recoverBus());
    std::vector<std::string> all = calls();
    QCOMPARE(std::vector<std::string>(all.begin() + std::ptrdiff_t(before), all.end()),
             (std::vector<std::string>{"ZCAN_ResetCAN(4, 0, 1)", "ZCAN_StartCAN(4, 0, 1)"}));
    {
        std::lock_guard lock(m_fake->mutex);
        // The reset still succeeds and just the start fails, which must be enough for recoverBus
        // to report a failure.
        m_fake->startResult = 0;
    }
    QString error;
    QVERIFY(!driver.recoverBus(&error));
    QCOMPARE(error, QStringLiteral("CAN 总线自动恢复失败，将在 1 秒后重试"));
}

void TestZlgBackend::failedRecoveryIsReportedAboutOnceASecond()
{
    CanSettings settings = zlgSettings(QStringLiteral("USBCAN-II"));
    settings.autoRecover = true;
    {
        std::lock_guard lock(m_fake->mutex);
        // Both values are set before open because the poll thread starts there. The bus then looks
        // off from the first check, and each attempt fails at the reset.
        m_fake->errorCode = ZlgApi::kBusOffBit;
        m_fake->resetResult = 0;
    }
    ZlgBackend driver;
    QSignalSpy reports(&driver, &CanBackend::sendFailed);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(driver.open(settings));
    QTRY_VERIFY_WITH_TIMEOUT(reports.count() >= 1, 3000);
    const qint64 first = clock.elapsed();
    QTRY_VERIFY_WITH_TIMEOUT(reports.count() >= 2, 3000);
    const qint64 second = clock.elapsed();
    // The limit lies below one second because the first report may be noticed late by the polling
    // wait, which makes the measured gap shorter than the real one.
    QVERIFY2(second - first >= 800, qPrintable(QString::number(second - first)));
    for (const QList<QVariant> &report : std::as_const(reports))
        QCOMPARE(report.at(0).toString(), QStringLiteral("CAN 总线自动恢复失败，将在 1 秒后重试"));
}

void TestZlgBackend::capsOfTheZlgKind()
{
    // Goes through the whole model table, so a new model is covered here without a change to this
    // case.
    for (const zlg::Model &model : zlg::kModels) {
        const QString name = QLatin1StringView(model.name);
        const CanAdapter::Caps caps = ZlgBackend::caps(name);
        const CanAdapter::Caps expected = CanAdapter::caps(u"ZLG", name);
        QCOMPARE(caps.fd, expected.fd);
        QCOMPARE(caps.termination, expected.termination);
        QCOMPARE(caps.channelCount, expected.channelCount);
        QCOMPARE(caps.nominalBitrates, expected.nominalBitrates);
    }
}

void TestZlgBackend::concurrentOpensKeepTheTableConsistent()
{
    const auto churn = [](int channel) {
        return QThread::create([channel] {
            for (int round = 0; round < 40; ++round) {
                // Built, used and destroyed on the same thread, with a new driver in each round,
                // so the two threads share nothing but the device table and the library.
                ZlgBackend driver;
                // Both threads use device 1 on different channels, so at any moment either of them
                // may be the first to open the device or the last to leave it.
                if (driver.open(zlgSettings(QStringLiteral("USBCAN-II"), channel, 1)))
                    driver.close();
            }
        });
    };
    std::unique_ptr<QThread> first(churn(0));
    std::unique_ptr<QThread> second(churn(1));
    first->start();
    second->start();
    QVERIFY(first->wait(30000));
    QVERIFY(second->wait(30000));
    // How often the device is opened depends on how the rounds overlap, so only the balance with
    // the closes can be checked.
    QCOMPARE(countCalls("ZCAN_OpenDevice"), countCalls("ZCAN_CloseDevice"));
    // Two threads with 40 rounds each make 80. A failed open or a missing reset in any round would
    // change one of these counts.
    QCOMPARE(countCalls("ZCAN_InitCAN"), 80);
    QCOMPARE(countCalls("ZCAN_ResetCAN"), 80);
}

TMSL_TEST_GUILESS_MAIN(TestZlgBackend)
#include "tst_zlg_backend.moc"
