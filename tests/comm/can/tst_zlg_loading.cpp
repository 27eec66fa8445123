/*
 * Exercises the search for the vendor library and its loading through zlg::setProgramFolder,
 * zlg::loadApi and the shared record behind zlg::api(). The cases point the loader at folders
 * below one temporary root, holding nothing, crafted PE files or a fake library, and compare the
 * exact error sentence. A failed load must leave the record unloaded, because the next case starts
 * from that state. The single successful load comes last, since afterwards a failure can no longer
 * be provoked.
 */
#include "comm/can/zlg_backend.h"
#include "comm/can/zlg_library.h"
#include "tests/comm/support/fake_vendor_library.h"
#include "tests/comm/support/pe_fixture.h"
#include "tests/support/test_main.h"

#include <QDir>
#include <QFile>
#include <QLibrary>
#include <QTemporaryDir>
#include <QTest>

using namespace tmsl;
using test::PeFormat;
using test::peFixture;

namespace {

// Creates the parent folders first, because QFile::open does not. False means that the file did
// not open or that fewer bytes were taken than given.
bool writeZlgFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

// The library record stays loaded once complete, so the cases run in this order in a program of
// their own: nothing found, files that do not load, an incomplete library, then the complete one.
class TestZlgLoading : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The program folder outlives a single case, so it is cleared before the temporary root
    // disappears.
    void cleanupTestCase() { zlg::setProgramFolder({}); }

    void nothingFoundNamesTheProgramFolder();
    void unloadableFilesAreExplained_data();
    void unloadableFilesAreExplained();
    void loaderErrorTextForAnythingElse_data();
    void loaderErrorTextForAnythingElse();
    void missingFunctionRefusesTheWholeLibrary();
    void completeLibraryStaysLoaded();

private:
    // Only composes a path below the root; nothing is created on disk.
    QString folder(const QString &name) const { return m_root.filePath(name); }

    QTemporaryDir m_root;
};

void TestZlgLoading::nothingFoundNamesTheProgramFolder()
{
    // A bare name goes through the system's library search. If that succeeds, the "not found"
    // sentence cannot be expected on this machine.
    if (QLibrary(QStringLiteral("zlgcan")).load())
        QSKIP("a zlgcan library is installed on this machine");
    const QString program = folder(QStringLiteral("empty"));
    QVERIFY(QDir().mkpath(program));
    zlg::setProgramFolder(program);
    const QString expected = QStringLiteral("找不到 zlgcan.dll：请从致远电子官网下载 64 位的 CAN 接口卡二次开发接口函数库，把 "
                                            "zlgcan.dll 和 kerneldlls 文件夹放到 %1 或其中的 zlgcan 文件夹")
                                 .arg(QDir::toNativeSeparators(program));
    QString error;
    QVERIFY(!zlg::loadApi(&error));
    QCOMPARE(error, expected);
    QVERIFY(!zlg::api().loaded);

    // The driver gives the same sentence and opens nothing.
    ZlgBackend driver;
    // The settings are complete, so that the missing library is the one reason left for open() to
    // fail.
    CanSettings settings;
    settings.adapter = QStringLiteral("ZLG");
    settings.zlgModel = QStringLiteral("USBCAN-II");
    settings.bitrate = 500000;
    QString openError;
    QVERIFY(!driver.open(settings, &openError));
    QCOMPARE(openError, expected);
    QVERIFY(!driver.isOpen());
    QVERIFY(ZlgBackend::openDevices().empty());
}

void TestZlgLoading::unloadableFilesAreExplained_data()
{
    QTest::addColumn<QString>("relativePath");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");
    // The second field of a PE file is the machine type: 0x14C is 32-bit x86, 0xAA64 is ARM64 and
    // 0x8664 is x64. Only the last matches this program, so the first two rows expect the
    // architecture as the explanation.
    QTest::newRow("32-bit")
        << QStringLiteral("zlgcan.dll") << peFixture(0x14C, {QStringLiteral("KERNEL32.dll")}, PeFormat::Pe32)
        << QStringLiteral("找到了 zlgcan.dll 但无法加载：它为 32 位，本程序为 64 位 x64，请换用接口函数库 zlgcan_x64 "
                          "文件夹里的 zlgcan.dll 和 kerneldlls");
    // A file in the subfolder is named by its path relative to the program folder, with native
    // separators.
    QTest::newRow("ARM64 in the zlgcan folder")
        << QStringLiteral("zlgcan/zlgcan.dll") << peFixture(0xAA64, {})
        << QStringLiteral("找到了 %1 但无法加载：它为 64 位 ARM64，本程序为 64 位 x64，请换用接口函数库 zlgcan_x64 "
                          "文件夹里的 zlgcan.dll 和 kerneldlls")
               .arg(QDir::toNativeSeparators(QStringLiteral("zlgcan/zlgcan.dll")));
    QTest::newRow("2013 runtime")
        << QStringLiteral("zlgcan.dll")
        << peFixture(0x8664, {QStringLiteral("KERNEL32.dll"), QStringLiteral("MSVCR120.dll")})
        << QStringLiteral("找到了 zlgcan.dll 但无法加载：电脑缺少 Visual C++ 2013 运行库 (x64)，请从微软官网安装后重试");
    // Two runtimes are imported, but the sentence names only the 2008 one, with MFC because of
    // mfc90u.dll.
    QTest::newRow("2008 runtime")
        << QStringLiteral("zlgcan.dll") << peFixture(0x8664, {QStringLiteral("mfc90u.dll"), QStringLiteral("msvcp120.dll")})
        << QStringLiteral("找到了 zlgcan.dll 但无法加载：电脑缺少 Visual C++ 2008 SP1 运行库 (x64，含 MFC)，请从微软官网安装后重试");
}

void TestZlgLoading::unloadableFilesAreExplained()
{
    QFETCH(QString, relativePath);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    // The row's tag becomes the folder name, for example "explained/2013 runtime", so no row finds
    // a file left by another.
    const QString program = folder(QStringLiteral("explained/") + QLatin1String(QTest::currentDataTag()));
    QVERIFY(writeZlgFile(QDir(program).filePath(relativePath), bytes));
    zlg::setProgramFolder(program);
    QString error;
    QVERIFY(!zlg::loadApi(&error));
    QCOMPARE(error, expected);
    QVERIFY(!zlg::api().loaded);
}

void TestZlgLoading::loaderErrorTextForAnythingElse_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // Shorter than the 64-byte DOS header, so there is no machine type or import list to explain
    // the failure with.
    QTest::newRow("40 bytes") << QByteArray(40, 'x');
    QTest::newRow("x64 without a known runtime") << peFixture(0x8664, {QStringLiteral("KERNEL32.dll")});
}

void TestZlgLoading::loaderErrorTextForAnythingElse()
{
    QFETCH(QByteArray, bytes);
    const QString program = folder(QStringLiteral("other/") + QLatin1String(QTest::currentDataTag()));
    const QString library = QDir(program).filePath(QStringLiteral("zlgcan.dll"));
    QVERIFY(writeZlgFile(library, bytes));
    // The system's error text depends on platform and language, so a second QLibrary on the same
    // path supplies the expected wording. The path must be identical, as the text can contain it.
    QLibrary probe(library);
    QVERIFY(!probe.load());
    zlg::setProgramFolder(program);
    QString error;
    QVERIFY(!zlg::loadApi(&error));
    QCOMPARE(error, QStringLiteral("找到了 zlgcan.dll 但无法加载：%1").arg(probe.errorString()));
}

void TestZlgLoading::missingFunctionRefusesTheWholeLibrary()
{
    const QString program = folder(QStringLiteral("old"));
    QVERIFY(test::placeFakeVendorLibrary(QStringLiteral("tmsl_fake_zlgcan_no_set_value"),
                                         QDir(program).filePath(QStringLiteral("zlgcan.dll"))));
    zlg::setProgramFolder(program);
    const QString expected = QStringLiteral("zlgcan.dll 缺少函数 ZCAN_SetValue，请换用新版接口函数库");
    QString error;
    QVERIFY(!zlg::loadApi(&error));
    QCOMPARE(error, expected);
    QVERIFY(!zlg::api().loaded);
    // The handle is released as well: one unresolved function refuses everything that did resolve.
    QVERIFY(!zlg::api().library.isLoaded());
    // Not kept: the next attempt loads and checks again.
    error.clear();
    QVERIFY(!zlg::loadApi(&error));
    QCOMPARE(error, expected);
}

void TestZlgLoading::completeLibraryStaysLoaded()
{
    const QString program = folder(QStringLiteral("app"));
    // Placed in the zlgcan subfolder, which covers the second search location; the case before
    // used the program folder itself.
    QVERIFY(test::placeFakeVendorLibrary(QStringLiteral("tmsl_fake_zlgcan"), QDir(program).filePath(QStringLiteral("zlgcan/zlgcan.dll"))));
    zlg::setProgramFolder(program);
    QString error;
    QVERIFY2(zlg::loadApi(&error), qPrintable(error));
    QVERIFY(zlg::api().loaded);
    // The recorded folder is the one holding the library, not the program folder that was set.
    QCOMPARE(zlg::api().libraryFolder, QDir(program).absoluteFilePath(QStringLiteral("zlgcan")));
    QVERIFY(zlg::api().fn.setValue);

    // Permanent: a folder without any library no longer matters.
    zlg::setProgramFolder(folder(QStringLiteral("empty")));
    QVERIFY(zlg::loadApi(&error));
}

// The test class is declared in a .cpp file, so its meta-object code has to be included below;
// without it the program does not link.
TMSL_TEST_GUILESS_MAIN(TestZlgLoading)
#include "tst_zlg_loading.moc"
