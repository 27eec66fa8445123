#pragma once

// Loading the zlgcan library at run time (never linked), once per process, and the readers that
// turn a failed load into one sentence saying what to install or copy where: the PE header reader,
// the kernel-file lookup in "kerneldlls\dll_cfg.ini", and the detection of ZLG models.

#include "comm/can/zlg_api.h"

#include <QByteArrayView>
#include <QLibrary>
#include <QList>
#include <QRecursiveMutex>
#include <QString>
#include <QStringList>

#include <optional>

namespace tmsl::zlg {

// The resolved function table, in resolution order.
struct ApiFunctions {
    ZlgApi::OpenDeviceFn openDevice = nullptr;
    ZlgApi::CloseDeviceFn closeDevice = nullptr;
    ZlgApi::InitCanFn initCan = nullptr;
    ZlgApi::StartCanFn startCan = nullptr;
    ZlgApi::ResetCanFn resetCan = nullptr;
    ZlgApi::ReadChannelErrInfoFn readChannelErrInfo = nullptr;
    ZlgApi::ReadChannelStatusFn readChannelStatus = nullptr;
    ZlgApi::GetReceiveNumFn getReceiveNum = nullptr;
    ZlgApi::TransmitFn transmit = nullptr;
    ZlgApi::ReceiveFn receive = nullptr;
    ZlgApi::TransmitFdFn transmitFd = nullptr;
    ZlgApi::ReceiveFdFn receiveFd = nullptr;
    ZlgApi::SetValueFn setValue = nullptr;
};

// The process-wide library record. Written only under lifecycleMutex(); once loaded it is never
// changed again, so the poll threads read the functions without a lock.
struct Api {
    QLibrary library;
    bool loaded = false;
    // Absolute folder of the library file that loaded; the kernel files are looked for there.
    QString libraryFolder;
    ApiFunctions fn;
};

Api &api();

// The one process-wide recursive mutex of the ZLG driver: the library record, the table of shared
// devices and every open and close.
QRecursiveMutex &lifecycleMutex();

// Loads and resolves the library unless that is done; true when the table is ready, else false
// with one translated sentence. A success is permanent; a failure leaves the record unloaded, and
// the next call tries every candidate again.
bool loadApi(QString *error = nullptr);

// The folder the library candidates and shown paths are relative to;
// QCoreApplication::applicationDirPath() while empty. Tests point it at a folder of their own.
void setProgramFolder(const QString &folder);
QString programFolder();

// What a PE (Windows executable) header says: the machine code and the imported library names in
// table order.
struct PeInfo {
    quint16 machine = 0;
    QStringList imports;
};

inline constexpr quint16 kMachineX64 = 0x8664;

// The header of a PE image given as bytes; none when it is not one. Every read is bounds-checked,
// so any input gives a result or none; an unmappable or truncated import table gives the machine
// with the imports read so far (none when the table itself is unusable). Import names are never
// longer than the input.
std::optional<PeInfo> readPe(QByteArrayView bytes);
// The same, of the whole file at path; none when it cannot be read.
std::optional<PeInfo> readPe(const QString &path);

// "64 位 x64", "64 位 ARM64", "32 位", or "未知架构 0x01c4", translated.
QString machineText(quint16 machine);

// The path relative to the program folder unless that begins with "..", with native separators.
QString shownPath(const QString &path);

// The kernel library of a device type; error is empty when the lookup succeeded, path empty when
// "kerneldlls" holds no file of that name (which is not an error).
struct KernelDll {
    QString error;
    QString name;
    QString path;
};

// Looked up in folder/kerneldlls/dll_cfg.ini; modelName only feeds the messages.
KernelDll findKernelDll(const QString &folder, const QString &modelName, quint32 deviceType);

// The line rules of dll_cfg.ini over its decoded text: the kernel file name of the first line
// "<key> = <name> <device type> …" whose device type matches, or none.
std::optional<QString> kernelDllName(const QString &configText, quint32 deviceType);

} // namespace tmsl::zlg

namespace tmsl::CanAdapter {

// The ZLG models attached to this machine. On this platform always empty, with
// "ZLG 自动识别需要 Windows 和已安装的设备驱动".
QStringList detectedZlgModels(QString *error = nullptr);

// The model names that device descriptions mention, each once, in the order first met: per
// description the longest model name found as a whole word, ignoring case.
QStringList zlgModelsFromDescriptions(const QStringList &descriptions);

} // namespace tmsl::CanAdapter
