/*
 * Builds PE images, configuration files and description strings by hand and checks what the
 * library reads out of them. The images come from peFixture and are then cut short or changed in
 * one field, so a failing row points at the check that handles that field. Tests that need files
 * write them through writeFile into a temporary folder that goes away with the test. The program
 * folder is state shared between tests, so it has to be cleared after use. User messages are
 * compared in full, so a change of wording in the library needs the same change here.
 */
#include "comm/can/zlg_library.h"
#include "tests/comm/support/pe_fixture.h"
#include "tests/support/test_main.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tmsl;
using test::PeFormat;
using test::peFixture;

namespace {

// Returns false when the file can't be opened or takes fewer bytes than given. The file closes on
// return, so a caller can read it back at once.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    // QFile doesn't create missing folders, so without this a path such as kerneldlls/dll_cfg.ini
    // would fail to open in a fresh temporary folder.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The line x has a DLL name but no number, so a lookup for 4 has to pass over it and take k. That
// line also has several spaces before the number and a CR at its end, which must not end up in the
// parsed values.
const QByteArray kKernelConfig = "; comment\n#x=1 2\n[KERNELDLL]\nx=usbcan.dll\nk = USBCAN.DLL   4\r\n";

} // namespace

// The readers of outside files the ZLG loader uses to explain a failure, and model detection.
class TestZlgFiles : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this after the last test. A failed QCOMPARE returns from its test at once and
    // skips the reset at that test's end, so the folder is cleared here as well.
    void cleanupTestCase() { zlg::setProgramFolder({}); }

    // Qt Test pairs a test with its rows by the _data suffix, so both names have to change
    // together.
    void peImagesGiveMachineAndImports_data();
    void peImagesGiveMachineAndImports();
    void notPeImagesGiveNoResult_data();
    void notPeImagesGiveNoResult();
    void unusableImportTablesGiveNoImports_data();
    void unusableImportTablesGiveNoImports();
    void unterminatedNameIsReadToTheEnd();
    void everyTruncationAndByteChangeIsSafe();
    void peFilesAreReadWhole();
    void machineTexts_data();
    void machineTexts();
    void shownPathsAreRelativeInsideTheProgramFolder();
    void kernelDllFromTheConfiguration();
    void unknownDeviceTypeNamesModelAndType();
    void missingConfigurationNamesTheFolder();
    void kernelNameWithoutFileIsNoError();
    void modelsFromDescriptions_data();
    void modelsFromDescriptions();
    void detectionNeedsWindows();
};

void TestZlgFiles::peImagesGiveMachineAndImports_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("machine");
    QTest::addColumn<QStringList>("imports");
    const QStringList names = {QStringLiteral("KERNEL32.dll"), QStringLiteral("MSVCR120.dll")};
    QTest::newRow("x64") << peFixture(0x8664, names) << 0x8664 << names;
    QTest::newRow("32-bit") << peFixture(0x14C, names, PeFormat::Pe32) << 0x14C << names;
    QTest::newRow("no imports") << peFixture(0xAA64, {}) << 0xAA64 << QStringList();
}

void TestZlgFiles::peImagesGiveMachineAndImports()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, machine);
    QFETCH(QStringList, imports);
    const std::optional<zlg::PeInfo> info = zlg::readPe(QByteArrayView(bytes));
    // Must come before the dereferences below: QVERIFY leaves the test when there is no result.
    QVERIFY(info);
    QCOMPARE(int(info->machine), machine);
    QCOMPARE(info->imports, imports);
}

void TestZlgFiles::notPeImagesGiveNoResult_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray good = peFixture(0x8664, {QStringLiteral("KERNEL32.dll")});
    QTest::newRow("empty") << QByteArray();
    // The header offset h is the four bytes at 0x3C, that is 60 to 63, so 63 bytes cut off its
    // last byte.
    QTest::newRow("63 bytes") << good.left(63);
    QByteArray noMz = good;
    noMz[0] = 'X';
    QTest::newRow("no MZ") << noMz;
    QByteArray badSignature = good;
    // The signature is P, E and two zero bytes. This changes the first zero, so a check of the two
    // letters alone would not pass.
    badSignature[test::kPeHeaderOffset + 2] = 'X';
    QTest::newRow("bad PE signature") << badSignature;
    QByteArray zeroHeader = good;
    test::putPeU32(zeroHeader, 0x3C, 0);
    QTest::newRow("h = 0") << zeroHeader;
    // h + 23 is the last byte of the file header.
    QByteArray shortHeader = good.left(test::kPeHeaderOffset + 23);
    QTest::newRow("h + 23 past the end") << shortHeader;
    QByteArray farHeader = good;
    // In 32 bits, 0xFFFFFFF0 + 24 wraps around to 8, which would look like an offset inside the
    // file. The bounds check has to hold for such values.
    test::putPeU32(farHeader, 0x3C, 0xFFFFFFF0);
    QTest::newRow("h far beyond") << farHeader;
}

void TestZlgFiles::notPeImagesGiveNoResult()
{
    QFETCH(QByteArray, bytes);
    QVERIFY(!zlg::readPe(QByteArrayView(bytes)));
}

// These rows damage only what follows the machine field, so the reader still gives a result with
// the machine and an empty import list. That differs from the rows above, where there is no result
// at all.
void TestZlgFiles::unusableImportTablesGiveNoImports_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray good = peFixture(0x8664, {QStringLiteral("KERNEL32.dll")});
    const int h = test::kPeHeaderOffset;
    QByteArray magic = good;
    // The magic at h + 24 is 0x10B for PE32 and 0x20B for PE32+. It decides where the directories
    // start, so with another value the imports can't be located.
    test::putPeU16(magic, h + 24, 0x107);
    QTest::newRow("unknown magic") << magic;
    // The optional header ends before the import directory.
    QByteArray smallOptional = good;
    // In PE32+ the directories start 112 bytes into the optional header and take 8 bytes each. A
    // size of 120 covers the export entry and ends just where the import entry begins.
    test::putPeU16(smallOptional, h + 20, 112 + 8);
    QTest::newRow("import directory outside the optional header") << smallOptional;
    QByteArray noDirectory = good;
    test::putPeU32(noDirectory, test::peDataDirectories(PeFormat::Pe32Plus) + 8, 0);
    QTest::newRow("no import directory") << noDirectory;
    QByteArray unmapped = good;
    test::putPeU32(unmapped, test::peDataDirectories(PeFormat::Pe32Plus) + 8, 0x9000);
    QTest::newRow("import address no section maps") << unmapped;
    QByteArray noSections = good;
    test::putPeU16(noSections, h + 6, 0);
    QTest::newRow("no sections") << noSections;
    QByteArray nameBeyond = good;
    // The name address is 12 bytes into an import descriptor. Here the descriptor can still be
    // reached, but its name can't.
    test::putPeU32(nameBeyond, test::kPeSectionData + 12, 0x1000 + 0x10000);
    QTest::newRow("name address no section maps") << nameBeyond;
    // Keeps the whole file header but only one of the two magic bytes.
    QTest::newRow("magic cut off") << good.left(h + 25);
}

void TestZlgFiles::unusableImportTablesGiveNoImports()
{
    QFETCH(QByteArray, bytes);
    const std::optional<zlg::PeInfo> info = zlg::readPe(QByteArrayView(bytes));
    QVERIFY(info);
    QCOMPARE(info->machine, quint16(0x8664));
    QCOMPARE(info->imports, QStringList());
}

void TestZlgFiles::unterminatedNameIsReadToTheEnd()
{
    const QByteArray bytes = peFixture(0x8664, {QStringLiteral("a.dll"), QStringLiteral("mfc90u.dll")},
                                       PeFormat::Pe32Plus, false);
    // Checks the fixture itself: with a zero at the end, the test would pass without reaching the
    // case it is for.
    QVERIFY(!bytes.endsWith('\0'));
    const std::optional<zlg::PeInfo> info = zlg::readPe(QByteArrayView(bytes));
    QVERIFY(info);
    QCOMPARE(info->imports, QStringList({QStringLiteral("a.dll"), QStringLiteral("mfc90u.dll")}));
}

// Either outcome of readPe is accepted, since a damaged image may still be readable. What counts
// is that the call returns and that no name is longer than the input it was read from.
void TestZlgFiles::everyTruncationAndByteChangeIsSafe()
{
    const QByteArray good = peFixture(0x8664, {QStringLiteral("KERNEL32.dll"), QStringLiteral("MSVCR120.dll")});
    for (qsizetype length = 0; length <= good.size(); ++length) {
        // A copy of exactly that length, so ASan sees any read past it.
        const QByteArray cut(good.constData(), length);
        const std::optional<zlg::PeInfo> info = zlg::readPe(QByteArrayView(cut));
        if (info) {
            for (const QString &name : info->imports)
                QVERIFY(name.size() <= length);
        }
    }
    // Covers the signature and file header (24 bytes), the optional header and one section header
    // (40 bytes), with all that comes before them.
    const int headerEnd = test::kPeHeaderOffset + 24 + test::peOptionalHeaderSize(PeFormat::Pe32Plus) + 40;
    for (int offset = 0; offset < headerEnd; ++offset) {
        // The values are the ends of the signed and unsigned byte ranges, which make sizes and
        // offsets zero, very large or negative if read as signed.
        for (const char value : {char(0x00), char(0x7F), char(0x80), char(0xFF)}) {
            QByteArray changed = good;
            changed[offset] = value;
            const std::optional<zlg::PeInfo> info = zlg::readPe(QByteArrayView(changed));
            if (info) {
                for (const QString &name : info->imports)
                    QVERIFY(name.size() <= changed.size());
            }
        }
    }
}

void TestZlgFiles::peFilesAreReadWhole()
{
    QTemporaryDir root;
    const QString path = root.filePath(QStringLiteral("zlgcan.dll"));
    QVERIFY(writeFile(path, peFixture(0x14C, {QStringLiteral("KERNEL32.dll")}, PeFormat::Pe32)));
    const std::optional<zlg::PeInfo> info = zlg::readPe(path);
    QVERIFY(info);
    QCOMPARE(info->machine, quint16(0x14C));
    QCOMPARE(info->imports, QStringList({QStringLiteral("KERNEL32.dll")}));
    // A file that can't be read gives no result, not a PeInfo with empty fields.
    QVERIFY(!zlg::readPe(root.filePath(QStringLiteral("missing.dll"))));
}

void TestZlgFiles::machineTexts_data()
{
    QTest::addColumn<int>("machine");
    QTest::addColumn<QString>("text");
    QTest::newRow("x64") << 0x8664 << QStringLiteral("64 位 x64");
    QTest::newRow("ARM64") << 0xAA64 << QStringLiteral("64 位 ARM64");
    QTest::newRow("i386") << 0x14C << QStringLiteral("32 位");
    // Unknown machines are shown in lower case hex padded to four digits, so 0x1C4 becomes 0x01c4.
    QTest::newRow("unknown") << 0x1C4 << QStringLiteral("未知架构 0x01c4");
    QTest::newRow("zero") << 0 << QStringLiteral("未知架构 0x0000");
}

void TestZlgFiles::machineTexts()
{
    QFETCH(int, machine);
    QFETCH(QString, text);
    QCOMPARE(zlg::machineText(quint16(machine)), text);
}

// None of these files is created, so shownPath has to work from the path alone.
void TestZlgFiles::shownPathsAreRelativeInsideTheProgramFolder()
{
    QTemporaryDir root;
    zlg::setProgramFolder(root.filePath(QStringLiteral("bin")));
    QCOMPARE(zlg::shownPath(root.filePath(QStringLiteral("bin/zlgcan/zlgcan.dll"))),
             QDir::toNativeSeparators(QStringLiteral("zlgcan/zlgcan.dll")));
    const QString outside = root.filePath(QStringLiteral("lib/zlgcan.dll"));
    QCOMPARE(zlg::shownPath(outside), QDir::toNativeSeparators(outside));
    zlg::setProgramFolder({});
}

void TestZlgFiles::kernelDllFromTheConfiguration()
{
    QTemporaryDir root;
    QVERIFY(writeFile(root.filePath(QStringLiteral("kerneldlls/dll_cfg.ini")), kKernelConfig));
    QVERIFY(writeFile(root.filePath(QStringLiteral("kerneldlls/usbcan.dll")), "kernel"));
    const zlg::KernelDll kernel = zlg::findKernelDll(root.path(), QStringLiteral("USBCAN-II"), 4);
    QCOMPARE(kernel.error, QString());
    QCOMPARE(kernel.name, QStringLiteral("USBCAN.DLL"));
    // The configuration says USBCAN.DLL and the disk has usbcan.dll. The name keeps the spelling
    // of the configuration, while the path has that of the disk, so the search must ignore case
    // even where the file system doesn't.
    QCOMPARE(kernel.path, QDir(root.path()).absoluteFilePath(QStringLiteral("kerneldlls/usbcan.dll")));

    // The line rules alone: the first matching line wins, other numbers and short lines do not.
    QCOMPARE(zlg::kernelDllName(QStringLiteral("a = first.dll 4 x\nb = second.dll 4\n"), 4), QStringLiteral("first.dll"));
    // The number is compared as a decimal value, not as text, so 04 matches 4, while -4 and 0x4
    // below do not.
    QCOMPARE(zlg::kernelDllName(QStringLiteral("a = first.dll 04\n"), 4), QStringLiteral("first.dll"));
    QVERIFY(!zlg::kernelDllName(QStringLiteral("a = first.dll -4\nb = x.dll 0x4\nc = 4\n"), 4));
    QVERIFY(!zlg::kernelDllName(QStringLiteral("  ; a = first.dll 4\n"), 4));
}

void TestZlgFiles::unknownDeviceTypeNamesModelAndType()
{
    QTemporaryDir root;
    QVERIFY(writeFile(root.filePath(QStringLiteral("kerneldlls/dll_cfg.ini")), kKernelConfig));
    // The configuration has type 4 only, so 41 also shows that a number isn't matched by its first
    // digit.
    const zlg::KernelDll kernel = zlg::findKernelDll(root.path(), QStringLiteral("USBCANFD-200U"), 41);
    QCOMPARE(kernel.error, QStringLiteral("这版 zlgcan.dll 不认识 USBCANFD-200U（设备类型 41）：kerneldlls\\dll_cfg.ini "
                                          "里没有它，请换用新版接口函数库"));
    QCOMPARE(kernel.path, QString());
}

void TestZlgFiles::missingConfigurationNamesTheFolder()
{
    QTemporaryDir root;
    const zlg::KernelDll kernel = zlg::findKernelDll(root.path(), QStringLiteral("USBCAN-II"), 4);
    QCOMPARE(kernel.error, QStringLiteral("zlgcan.dll 旁边没有 kerneldlls\\dll_cfg.ini：请把接口函数库 zlgcan_x64 "
                                          "文件夹里的整个 kerneldlls 文件夹放到 %1")
                               .arg(QDir::toNativeSeparators(root.path())));
}

// A caller can't take an empty error as proof that the DLL was found; it has to look at the path
// too.
void TestZlgFiles::kernelNameWithoutFileIsNoError()
{
    QTemporaryDir root;
    QVERIFY(writeFile(root.filePath(QStringLiteral("kerneldlls/dll_cfg.ini")), kKernelConfig));
    // A folder of that name is not a file.
    QVERIFY(QDir().mkpath(root.filePath(QStringLiteral("kerneldlls/USBCAN.dll"))));
    const zlg::KernelDll kernel = zlg::findKernelDll(root.path(), QStringLiteral("USBCAN-II"), 4);
    QCOMPARE(kernel.error, QString());
    QCOMPARE(kernel.name, QStringLiteral("USBCAN.DLL"));
    QCOMPARE(kernel.path, QString());
}

void TestZlgFiles::modelsFromDescriptions_data()
{
    QTest::addColumn<QStringList>("descriptions");
    QTest::addColumn<QStringList>("models");
    // The third description repeats the first model and adds nothing. The second is matched
    // without regard to case, comes back in the library's spelling, and gives USBCAN-II+ rather
    // than the shorter USBCAN-II inside it.
    QTest::newRow("each once, longest wins")
        << QStringList{QStringLiteral("ZLG USBCANFD-200U (2)"), QStringLiteral("usbcan-ii+"), QStringLiteral("USBCANFD-200U")}
        << QStringList{QStringLiteral("USBCANFD-200U"), QStringLiteral("USBCAN-II+")};
    // USBCAN-I is the start of all three names, so a following + or - has to count as part of the
    // name, just like a letter.
    QTest::newRow("USBCAN-I never inside longer names")
        << QStringList{QStringLiteral("USBCAN-I+"), QStringLiteral("USBCAN-II"), QStringLiteral("USBCAN-I-mini")}
        << QStringList{QStringLiteral("USBCAN-I+"), QStringLiteral("USBCAN-II"), QStringLiteral("USBCAN-I-mini")};
    // A letter before the name, or an underscore or digit after it, rules out a match. The null
    // string gives no model either.
    QTest::newRow("whole words only")
        << QStringList{QStringLiteral("XUSBCAN-II"), QStringLiteral("USBCAN-I_x"), QStringLiteral("USBCAN-I2"), QString()}
        << QStringList();
    QTest::newRow("plain USBCAN-I") << QStringList{QStringLiteral("Device: usbcan-i (1)")}
                                    << QStringList{QStringLiteral("USBCAN-I")};
}

void TestZlgFiles::modelsFromDescriptions()
{
    QFETCH(QStringList, descriptions);
    QFETCH(QStringList, models);
    QCOMPARE(CanAdapter::zlgModelsFromDescriptions(descriptions), models);
}

// Expects the answer of a build for another platform than Windows: no models, and a message that
// says why.
void TestZlgFiles::detectionNeedsWindows()
{
    QString error;
    QVERIFY(CanAdapter::detectedZlgModels(&error).isEmpty());
    QCOMPARE(error, QStringLiteral("ZLG 自动识别需要 Windows 和已安装的设备驱动"));
    // The error pointer may be left out, so the message must only be written when there is
    // somewhere to put it.
    QVERIFY(CanAdapter::detectedZlgModels().isEmpty());
}

// The test class is defined in this .cpp, so the moc output has to be included below it; otherwise
// its meta-object code would be missing at link time.
TMSL_TEST_GUILESS_MAIN(TestZlgFiles)
#include "tst_zlg_files.moc"
