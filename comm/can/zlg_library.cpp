/*
 * Resolves the zlgcan functions into one process-wide record and, when that fails, works out which
 * single sentence will help the operator. loadApi holds the lifecycle mutex, tries its candidates
 * in order and fills a local function table, which reaches the record only when complete. If a
 * file exists but will not load, readPe supplies its machine code and imports, and these choose
 * the message. findKernelDll is a separate step that works on a folder given by its caller and
 * reads dll_cfg.ini through kernelDllName. Matching model names in device descriptions uses
 * neither the library nor the mutex.
 */
#include "comm/can/zlg_library.h"

#include "core/can/zlg_tables.h"
#include "core/text/error_text.h"
#include "core/text/translation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QRegularExpression>

#include <cstring>
#include <type_traits>

namespace tmsl {

// A named namespace inside the anonymous one: the layer compiles in unity batches, where another
// vendor driver may use the same helper names ("zlg" itself names the public namespace).
namespace {
namespace zlglib {

// A real zlgcan.dll or kernel library is a few megabytes; a bigger file is not read into memory.
constexpr qint64 kMaxPeFileSize = 64 * 1024 * 1024;
// dll_cfg.ini holds a few dozen lines.
constexpr qint64 kMaxConfigFileSize = 1024 * 1024;
// A real library imports a few dozen others with names far below 260 characters. Without these
// bounds a crafted file of n bytes could make n/20 names of n bytes each.
constexpr int kMaxImports = 1024;
// A longer name is cut at this length, not refused.
constexpr qint64 kMaxImportNameLength = 4096;

// The stored override, empty until one is set. It has no lock of its own: setProgramFolder and
// programFolder both take lifecycleMutex() before touching it.
QString &programFolderSetting()
{
    static QString folder;
    return folder;
}

// Little-endian reads that say whether the bytes lie inside the input; offsets are 64-bit, so a
// 32-bit offset plus a sum of 16-bit fields never wraps.
bool peU16(QByteArrayView bytes, qint64 offset, quint32 &value)
{
    // The last byte read is offset + 1, so in a 64-byte input the highest valid offset is 62. On
    // failure value keeps what it held, which is why callers start theirs at zero.
    if (offset < 0 || offset + 2 > bytes.size())
        return false;
    // The quint8 casts matter because char may be signed: without them a byte such as 0x86 would
    // widen to a negative number and set the upper bits. The bytes 64 86 give 0x8664.
    value = quint32(quint8(bytes[offset])) | quint32(quint8(bytes[offset + 1])) << 8;
    return true;
}

bool peU32(QByteArrayView bytes, qint64 offset, quint32 &value)
{
    if (offset < 0 || offset + 4 > bytes.size())
        return false;
    // Cleared only after the bounds check; the loop then shifts bytes in from the highest offset
    // down, so the byte at offset ends up lowest.
    value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | quint8(bytes[offset + i]);
    return true;
}

// The four fields of a section header that are needed to turn a memory address into a file
// position.
struct PeSection {
    quint32 virtualSize = 0;
    quint32 virtualAddress = 0;
    quint32 rawSize = 0;
    quint32 rawOffset = 0;
};

// The file offset of a relative virtual address; -1 when no section holds it.
qint64 peOffsetOf(const QList<PeSection> &sections, quint32 address)
{
    for (const PeSection &section : sections) {
        const qint64 start = section.virtualAddress;
        // Either size may be the larger one, so the range covers both. The sum is 64-bit and
        // cannot wrap. An address past the raw data still maps, possibly beyond the end of the
        // file, so callers must check the result against the input size.
        const qint64 end = start + qMax(section.virtualSize, section.rawSize);
        // With virtualAddress 0x2000 and rawOffset 0x600, address 0x2010 becomes 0x610. The first
        // section that holds the address wins.
        if (address >= start && address < end)
            return qint64(address) - start + section.rawOffset;
    }
    return -1;
}

// The array length is deduced from the argument, so a prefix list needs no count or terminator.
// The comparison is case-sensitive: pass a lower-case name with lower-case prefixes.
template <std::size_t N>
bool startsWithAny(const QString &name, const char *const (&prefixes)[N])
{
    for (const char *prefix : prefixes) {
        if (name.startsWith(QLatin1StringView(prefix)))
            return true;
    }
    return false;
}

} // namespace zlglib
} // namespace

namespace zlg {

Api &api()
{
    static Api record;
    return record;
}

// It has to be recursive: loadApi holds it while calling programFolder and shownPath, which lock
// it again on the same thread. A plain mutex would deadlock there.
QRecursiveMutex &lifecycleMutex()
{
    static QRecursiveMutex mutex;
    return mutex;
}

// Affects later lookups only; a library that is already loaded stays as it is.
void setProgramFolder(const QString &folder)
{
    QMutexLocker locker(&lifecycleMutex());
    zlglib::programFolderSetting() = folder;
}

// Returns a copy, so the caller can go on using it after the lock is released and the setting
// changes.
QString programFolder()
{
    QMutexLocker locker(&lifecycleMutex());
    const QString &folder = zlglib::programFolderSetting();
    return folder.isEmpty() ? QCoreApplication::applicationDirPath() : folder;
}

std::optional<PeInfo> readPe(QByteArrayView bytes)
{
    using zlglib::peU16;
    using zlglib::peU32;
    // 64 bytes is the size of the DOS header, so the header offset at 0x3C to 0x3F is inside the
    // input and the result of the next read needs no check.
    if (bytes.size() < 64 || bytes[0] != 'M' || bytes[1] != 'Z')
        return std::nullopt;
    quint32 headerOffset = 0;
    peU32(bytes, 0x3C, headerOffset);
    const qint64 h = headerOffset;
    // Requires the 4-byte signature and the 20-byte file header after it. The reads at h + 4, h +
    // 6 and h + 20 therefore cannot fail, and their results are ignored.
    if (h == 0 || h + 23 >= bytes.size() || std::memcmp(bytes.data() + h, "PE\0\0", 4) != 0)
        return std::nullopt;

    PeInfo info;
    quint32 machine = 0, sectionCount = 0, optionalSize = 0;
    peU16(bytes, h + 4, machine);
    peU16(bytes, h + 6, sectionCount);
    peU16(bytes, h + 20, optionalSize);
    info.machine = quint16(machine);

    quint32 magic = 0;
    // From here on the machine code is known, so a failure returns info without imports instead of
    // nothing; loadApi can still report a wrong architecture.
    if (!peU16(bytes, h + 24, magic))
        return info;
    // The data directories start 112 bytes into a 64-bit optional header and 96 bytes into a
    // 32-bit one. Adding the 24 bytes before that header gives 136 and 120.
    qint64 directories = 0;
    if (magic == 0x20B)
        directories = h + 136;
    else if (magic == 0x10B)
        directories = h + 120;
    else
        return info;
    // The import directory (address and size) must lie inside the optional header.
    if (directories + 16 > h + 24 + qint64(optionalSize))
        return info;
    // Each directory entry takes 8 bytes and the import table is the second one, hence + 8.
    // Address zero means the image imports nothing.
    quint32 importAddress = 0;
    if (!peU32(bytes, directories + 8, importAddress) || importAddress == 0)
        return info;

    QList<zlglib::PeSection> sections;
    // The section table follows the optional header, whose length comes from the file itself, not
    // from the magic.
    const qint64 sectionTable = h + 24 + qint64(optionalSize);
    for (quint32 i = 0; i < sectionCount; ++i) {
        const qint64 entry = sectionTable + 40 * qint64(i);
        zlglib::PeSection section;
        // A header that runs past the end stops the loop whatever sectionCount claims; the
        // sections read before it are kept.
        if (!peU32(bytes, entry + 8, section.virtualSize) || !peU32(bytes, entry + 12, section.virtualAddress)
            || !peU32(bytes, entry + 16, section.rawSize) || !peU32(bytes, entry + 20, section.rawOffset)
            || entry + 40 > bytes.size())
            break;
        sections.append(section);
    }

    const qint64 table = zlglib::peOffsetOf(sections, importAddress);
    if (table < 0)
        return info;
    for (int index = 0; index < zlglib::kMaxImports; ++index) {
        const qint64 entry = table + 20 * qint64(index);
        quint32 nameAddress = 0;
        // Import descriptors are 20 bytes with the name address at offset 12. A zero name address
        // ends the table.
        if (entry + 20 > bytes.size() || !peU32(bytes, entry + 12, nameAddress) || nameAddress == 0)
            break;
        const qint64 name = zlglib::peOffsetOf(sections, nameAddress);
        if (name < 0 || name >= bytes.size())
            break;
        // Bounds the search for the terminator by the input and by the name limit, so an
        // unterminated name ends there.
        const qint64 limit = qMin<qint64>(bytes.size(), name + zlglib::kMaxImportNameLength);
        qint64 end = name;
        while (end < limit && bytes[end] != '\0')
            ++end;
        info.imports.append(QString::fromLatin1(bytes.data() + name, end - name));
    }
    return info;
}

std::optional<PeInfo> readPe(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > zlglib::kMaxPeFileSize)
        return std::nullopt;
    // Asks for one byte more than the limit, so a file that grew after the size check is still
    // noticed.
    const QByteArray bytes = file.read(zlglib::kMaxPeFileSize + 1);
    if (bytes.size() > zlglib::kMaxPeFileSize)
        return std::nullopt;
    // The explicit view selects the overload that parses bytes, not the one that takes a path.
    return readPe(QByteArrayView(bytes));
}

QString machineText(quint16 machine)
{
    switch (machine) {
    case 0x8664:
        return translated("64 位 x64");
    case 0xAA64:
        return translated("64 位 ARM64");
    case 0x14C:
        return translated("32 位");
    default:
        return translated("未知架构 0x%1").arg(machine, 4, 16, QLatin1Char('0'));
    }
}

QString shownPath(const QString &path)
{
    const QString relative = QDir(programFolder()).relativeFilePath(path);
    return QDir::toNativeSeparators(relative.startsWith(QLatin1StringView("..")) ? path : relative);
}

bool loadApi(QString *error)
{
    QMutexLocker locker(&lifecycleMutex());
    Api &record = api();
    if (record.loaded)
        return true;
    const QString folder = programFolder();
    // The two places beside the program come first; the bare name leaves the search to the system
    // loader.
    const QStringList candidates = {QDir(folder).filePath(QStringLiteral("zlgcan.dll")),
                                    QDir(folder).filePath(QStringLiteral("zlgcan/zlgcan.dll")),
                                    QStringLiteral("zlgcan")};
    QString failedFile;
    QString failedError;
    for (const QString &candidate : candidates) {
        QLibrary &library = record.library;
        library.setFileName(candidate);
        if (!library.load()) {
            // Remembers only the first file that exists but will not load. Its error text must be
            // copied now, because the next candidate reuses the same QLibrary object.
            if (failedFile.isEmpty() && QFileInfo::exists(candidate)) {
                failedFile = candidate;
                failedError = library.errorString();
            }
            continue;
        }
        // Taken from the library after loading, because the bare-name candidate carries no folder.
        record.libraryFolder = QFileInfo(library.fileName()).absolutePath();
        ApiFunctions entries;
        const char *missing = nullptr;
        // Casts each address to the pointer type of its target and keeps the first name that was
        // not found, for the message.
        const auto need = [&](const char *name, auto &target) {
            target = reinterpret_cast<std::remove_reference_t<decltype(target)>>(library.resolve(name));
            if (!target && !missing)
                missing = name;
        };
        need("ZCAN_OpenDevice", entries.openDevice);
        need("ZCAN_CloseDevice", entries.closeDevice);
        need("ZCAN_InitCAN", entries.initCan);
        need("ZCAN_StartCAN", entries.startCan);
        need("ZCAN_ResetCAN", entries.resetCan);
        need("ZCAN_ReadChannelErrInfo", entries.readChannelErrInfo);
        need("ZCAN_ReadChannelStatus", entries.readChannelStatus);
        need("ZCAN_GetReceiveNum", entries.getReceiveNum);
        need("ZCAN_Transmit", entries.transmit);
        need("ZCAN_Receive", entries.receive);
        need("ZCAN_TransmitFD", entries.transmitFd);
        need("ZCAN_ReceiveFD", entries.receiveFd);
        need("ZCAN_SetValue", entries.setValue);
        if (!missing) {
            // The table is copied before loaded is set, so a record marked loaded has every
            // function.
            record.fn = entries;
            record.loaded = true;
            return true;
        }
        // An incomplete library is refused as a whole; a further candidate would most likely be
        // another copy of the same outdated installation.
        library.unload();
        // Takes back the folder set above, so an unloaded record names none.
        record.libraryFolder.clear();
        return fail(error, translated("zlgcan.dll 缺少函数 %1，请换用新版接口函数库").arg(QLatin1StringView(missing)));
    }
    if (failedFile.isEmpty())
        return fail(error, translated("找不到 zlgcan.dll：请从致远电子官网下载 64 位的 CAN 接口卡二次开发接口函数库，把 "
                                      "zlgcan.dll 和 kerneldlls 文件夹放到 %1 或其中的 zlgcan 文件夹")
                               .arg(QDir::toNativeSeparators(folder)));

    // Tell the operator why the file would not load: the wrong architecture, a missing runtime,
    // or else the loader's own words.
    const QString shown = shownPath(failedFile);
    // If the file is not readable as a PE image, the loader's own text below is used.
    if (const std::optional<PeInfo> pe = readPe(failedFile)) {
        if (pe->machine != kMachineX64)
            return fail(error, translated("找到了 %1 但无法加载：它为 %2，本程序为 %3，请换用接口函数库 zlgcan_x64 "
                                          "文件夹里的 zlgcan.dll 和 kerneldlls")
                                   .arg(shown, machineText(pe->machine), machineText(kMachineX64)));
        static constexpr const char *runtime2013[] = {"msvcr120", "msvcp120"};
        static constexpr const char *runtime2008[] = {"msvcr90", "msvcp90", "mfc90"};
        for (const QString &import : pe->imports) {
            // Lower-cased because import names come in any case: "MSVCR120.dll" then matches
            // "msvcr120".
            const QString name = import.toLower();
            QString runtime;
            if (zlglib::startsWithAny(name, runtime2013))
                runtime = translated("Visual C++ 2013 运行库 (x64)");
            else if (zlglib::startsWithAny(name, runtime2008))
                runtime = translated("Visual C++ 2008 SP1 运行库 (x64，含 MFC)");
            if (!runtime.isEmpty())
                return fail(error, translated("找到了 %1 但无法加载：电脑缺少 %2，请从微软官网安装后重试").arg(shown, runtime));
        }
    }
    return fail(error, translated("找到了 %1 但无法加载：%2").arg(shown, failedError));
}

std::optional<QString> kernelDllName(const QString &configText, quint32 deviceType)
{
    const QStringList lines = configText.split(QLatin1Char('\n'));
    for (const QString &rawLine : lines) {
        // Trimming also removes the carriage return that splitting at newlines leaves behind.
        const QString line = rawLine.trimmed();
        if (!line.contains(QLatin1Char('=')) || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        // Everything after the first "=", with tabs and repeated blanks reduced to single spaces.
        // "a = b.dll 41" gives "b.dll" and "41"; further words are ignored.
        const QStringList parts =
            line.mid(line.indexOf(QLatin1Char('=')) + 1).simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (parts.size() < 2)
            continue;
        bool numeric = false;
        // Base 10 is fixed, so a value such as "0x29" is not numeric and its line is skipped.
        const uint type = parts.at(1).toUInt(&numeric, 10);
        if (numeric && type == deviceType)
            return parts.at(0);
    }
    return std::nullopt;
}

KernelDll findKernelDll(const QString &folder, const QString &modelName, quint32 deviceType)
{
    KernelDll result;
    const QDir kernelFolder(QDir(folder).filePath(QStringLiteral("kerneldlls")));
    const QString configPath = kernelFolder.filePath(QStringLiteral("dll_cfg.ini"));
    if (!QFileInfo::exists(configPath)) {
        result.error = translated("zlgcan.dll 旁边没有 kerneldlls\\dll_cfg.ini：请把接口函数库 zlgcan_x64 "
                                  "文件夹里的整个 kerneldlls 文件夹放到 %1")
                           .arg(QDir::toNativeSeparators(folder));
        return result;
    }
    std::optional<QString> name;
    QFile config(configPath);
    // A file that cannot be opened or is over the limit leaves name empty and ends in the same
    // message as an unlisted type.
    if (config.open(QIODevice::ReadOnly) && config.size() <= zlglib::kMaxConfigFileSize)
        name = kernelDllName(QString::fromLocal8Bit(config.read(zlglib::kMaxConfigFileSize)), deviceType);
    if (!name) {
        result.error = translated("这版 zlgcan.dll 不认识 %1（设备类型 %2）：kerneldlls\\dll_cfg.ini "
                                  "里没有它，请换用新版接口函数库")
                           .arg(modelName)
                           .arg(deviceType);
        return result;
    }
    result.name = *name;
    // Lists the folder and compares names, so that case is ignored on a case-sensitive file system
    // too, and path gets the spelling found on disk.
    const QFileInfoList files = kernelFolder.entryInfoList(QDir::Files, QDir::Name);
    for (const QFileInfo &file : files) {
        if (file.fileName().compare(result.name, Qt::CaseInsensitive) == 0) {
            result.path = file.absoluteFilePath();
            break;
        }
    }
    return result;
}

} // namespace zlg

namespace CanAdapter {

QStringList detectedZlgModels(QString *error)
{
    setError(error, translated("ZLG 自动识别需要 Windows 和已安装的设备驱动"));
    return {};
}

QStringList zlgModelsFromDescriptions(const QStringList &descriptions)
{
    QStringList result;
    for (const QString &description : descriptions) {
        QString best;
        for (const zlg::Model &model : zlg::kModels) {
            const QString name = QLatin1StringView(model.name);
            // Only a longer name can replace the best one, so shorter names cost no pattern and
            // the first of equal length stays.
            if (name.size() <= best.size())
                continue;
            // A name never matches inside a longer one: "USBCAN-I" is not found in "USBCAN-I+".
            const QRegularExpression pattern(
                QStringLiteral("(?<![A-Za-z0-9])%1(?![A-Za-z0-9+_-])").arg(QRegularExpression::escape(name)),
                QRegularExpression::CaseInsensitiveOption);
            // In front only a letter or digit blocks a match, so "X-USBCAN-I" still mentions
            // "USBCAN-I"; behind it "+", "_" and "-" block too. Escaping keeps a "+" in a model
            // name literal.
            if (pattern.match(description).hasMatch())
                best = name;
        }
        if (!best.isEmpty() && !result.contains(best))
            result.append(best);
    }
    return result;
}

} // namespace CanAdapter

} // namespace tmsl
