#pragma once

// The tests' side of a fake vendor library (tmsl_add_fake_vendor_library in the tests' CMake):
// where the build put it, how to place a copy where a driver's loader looks, and how to reach
// the control function the fake exports, in the very instance the driver loaded.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QString>

namespace tmsl::test {

// The built fake lib<target>.so beside the test programs.
inline QString fakeVendorLibraryFile(const QString &target)
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/lib") + target + QStringLiteral(".so");
}

// Copies the built fake to path, making its folder; false when the fake was not built.
inline bool placeFakeVendorLibrary(const QString &target, const QString &path)
{
    const QString source = fakeVendorLibraryFile(target);
    if (!QFileInfo::exists(source) || !QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QFile::remove(path);
    return QFile::copy(source, path);
}

// Calls the exported control function of the library at path and returns its record; null when
// the library or the function is missing. The dynamic loader hands back the instance already
// loaded from that file, and the library stays loaded.
template <typename Control>
Control *fakeVendorControl(const QString &path, const char *symbol)
{
    QLibrary library(path);
    if (!library.load())
        return nullptr;
    using ControlFn = Control *(*)();
    const auto control = reinterpret_cast<ControlFn>(library.resolve(symbol));
    return control ? control() : nullptr;
}

} // namespace tmsl::test
