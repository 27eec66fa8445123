/*
 * Checks how PcanBackend finds, checks and keeps its driver library, using fake libraries copied
 * into a temporary folder tree. Each case points the backend at a different bin folder through the
 * static setProgramFolder(), and the library, if there is one, sits in the Frameworks folder
 * beside it. The first two cases compare the exact error text from channels(). The last drives the
 * fake through its control object and expects one channel.
 */
#include "comm/can/pcan_backend.h"
#include "tests/comm/support/fake_pcbusb.h"
#include "tests/comm/support/fake_vendor_library.h"
#include "tests/support/test_main.h"

#include <QDir>
#include <QFile>
#include <QLibrary>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>

using namespace tmsl;

// The library record stays loaded once complete, so the cases run in this order in a program of
// their own: nothing found, an incomplete library, then the complete one.
class TestPcanLibrary : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void nothingFoundNamesTheLibraryAndItsFolder();
    void missingFunctionRefusesTheWholeLibrary();
    void completeLibraryStaysLoaded();
    // The folder setting is static and would otherwise outlive the temporary tree it points into.
    void cleanupTestCase() { PcanBackend::setProgramFolder({}); }

private:
    // Shared by the cases, each with its own subfolder (empty, old, app), and deleted with the
    // test object.
    QTemporaryDir m_root;
};

void TestPcanLibrary::nothingFoundNamesTheLibraryAndItsFolder()
{
    // An installed library could be loaded here, and the not-found message would never appear.
    if (QFile::exists(QStringLiteral("/usr/local/lib/libPCBUSB.dylib")) || QLibrary(QStringLiteral("PCBUSB")).load())
        QSKIP("a real PCBUSB library is installed on this machine");
    // Nothing creates this folder, so the search beside it comes up empty.
    PcanBackend::setProgramFolder(m_root.filePath(QStringLiteral("empty/bin")));
    QString error;
    QVERIFY(PcanBackend::channels(&error).isEmpty());
    QCOMPARE(error, QStringLiteral("找不到 PCAN 驱动库 libPCBUSB.dylib，请从 www.mac-can.com 下载 PCBUSB 库并安装到 "
                                   "/usr/local/lib"));

    PcanBackend driver;
    CanSettings settings;
    settings.channel = QStringLiteral("0x51");
    QString openError;
    QVERIFY(!driver.open(settings, &openError));
    // open() has to report the same text as channels(), so both ways in explain the failure alike.
    QCOMPARE(openError, error);
    QVERIFY(!driver.isOpen());
}

void TestPcanLibrary::missingFunctionRefusesTheWholeLibrary()
{
    const QString library = m_root.filePath(QStringLiteral("old/Frameworks/libPCBUSB.dylib"));
    QVERIFY(test::placeFakeVendorLibrary(QStringLiteral("tmsl_fake_pcbusb_no_error_text"), library));
    PcanBackend::setProgramFolder(m_root.filePath(QStringLiteral("old/bin")));
    // The message carries the full path, which shows that the copy under old/Frameworks was the
    // one examined.
    const QString expected = QStringLiteral("%1 缺少函数 CAN_GetErrorText，请更新 PEAK 驱动").arg(library);
    QString error;
    QVERIFY(PcanBackend::channels(&error).isEmpty());
    QCOMPARE(error, expected);
    // Not kept: the next attempt loads and checks again.
    error.clear();
    QVERIFY(PcanBackend::channels(&error).isEmpty());
    QCOMPARE(error, expected);
}

void TestPcanLibrary::completeLibraryStaysLoaded()
{
    const QString library = m_root.filePath(QStringLiteral("app/Frameworks/libPCBUSB.dylib"));
    QVERIFY(test::placeFakeVendorLibrary(QStringLiteral("tmsl_fake_pcbusb"), library));
    PcanBackend::setProgramFolder(m_root.filePath(QStringLiteral("app/bin")));
    auto *fake = test::fakeVendorControl<test::FakePcbusb>(library, test::kFakePcbusbControl);
    QVERIFY(fake);
    fake->reset();
    {
        // The inner block releases the lock before channels() runs.
        std::lock_guard lock(fake->mutex);
        // After the reset only 0x51 is given a condition, hence the single entry labelled
        // "PCAN-USB 1 0x51" below.
        fake->values[{0x51, PcanBasic::kParameterChannelCondition}] = {0, {1, 0, 0, 0}};
    }

    QString error;
    QList<CanChannel> channels = PcanBackend::channels(&error);
    QCOMPARE(error, QString());
    QCOMPARE(channels.size(), 1);
    QCOMPARE(channels.first().label, QStringLiteral("PCAN-USB 1 0x51"));

    // Loaded for good: no candidate is looked at again.
    PcanBackend::setProgramFolder(m_root.filePath(QStringLiteral("empty/bin")));
    channels = PcanBackend::channels(&error);
    QCOMPARE(error, QString());
    QCOMPARE(channels.size(), 1);
}

TMSL_TEST_GUILESS_MAIN(TestPcanLibrary)
#include "tst_pcan_library.moc"
