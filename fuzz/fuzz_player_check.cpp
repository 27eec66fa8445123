// TamselRuntime's check of a damaged project: whatever the file holds, the start-up ends with 0 and
// one "ok: " line, or with 1 and one error line, and never shows a window or dialog.
#include "player/player_startup.h"

#include <QApplication>
#include <QFile>
#include <QWidget>
#include <QString>
#include <QTemporaryDir>
#include <QTextStream>

#include "fuzz_check.h"

#include <cstdint>

namespace {

// Widgets need a QApplication on the offscreen platform; the settings and data folders point into
// a folder of the run, so no input reaches the user's own.
QTemporaryDir &runFolder()
{
    static QTemporaryDir folder;
    return folder;
}

void ensurePlayerApplication()
{
    static const bool foldersSet = [] {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(runFolder().filePath("config")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(runFolder().filePath("data")));
        return true;
    }();
    Q_UNUSED(foldersSet);
    if (QCoreApplication::instance())
        return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "TamselRuntime";
    static char *argv[] = {name, nullptr};
    static QApplication application(argc, argv);
}

// A project far beyond a real one only slows the run down; 4 MiB holds the corpus's largest tree.
constexpr size_t playerInputLimit = 4 * 1024 * 1024;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ensurePlayerApplication();
    if (size > playerInputLimit)
        return 0;
    const QString path = runFolder().filePath(QStringLiteral("project.qdsn"));
    {
        QFile file(path);
        check(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        check(file.write(reinterpret_cast<const char *>(data), qint64(size)) == qint64(size));
    }
    QString outText;
    QString errText;
    QTextStream out(&outText);
    QTextStream err(&errText);
    const int code = tmsl::runPlayer({QStringLiteral("TamselRuntime"), QStringLiteral("--check"), path}, out, err);
    out.flush();
    err.flush();
    check(code == 0 || code == 1);
    if (code == 0) {
        check(outText.startsWith(QStringLiteral("ok: ")) && outText.endsWith(QLatin1Char('\n')));
        check(errText.isEmpty());
    } else {
        check(outText.isEmpty());
        check(!errText.isEmpty() && errText.endsWith(QLatin1Char('\n')));
    }
    for (const QWidget *window : QApplication::topLevelWidgets())
        check(!window->isVisible());
    return 0;
}
