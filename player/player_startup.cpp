#include "player/player_startup.h"

#include "core/document/project.h"
#include "core/document/safe_path_name.h"
#include "core/text/program_version.h"
#include "core/text/translation.h"
#include "player/player_window.h"
#include "runtime/runtime_surface.h"
#include "widgets/appearance.h"
#include "widgets/file_dialogs.h"
#include "widgets/language.h"
#include "widgets/widget_factory.h"

#include "kit/config.h"
#include "kit/dialog/message_box.h"
#include "kit/scroll/focus_wheel_guard.h"
#include "kit/style_sheet.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QGraphicsView>
#include <QFileInfo>
#include <QPixmap>
#include <QStandardPaths>
#include <QTextStream>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

// Resource initialisers live in the global namespace.
static void registerPlayerResources()
{
    Q_INIT_RESOURCE(tamsel_app);
    Q_INIT_RESOURCE(tamsel_i18n);
    Q_INIT_RESOURCE(lumora_qss);
    Q_INIT_RESOURCE(lumora_icons);
}

namespace tmsl {

namespace {

constexpr int kScreenshotDelayMs = 1000;

// Defers the kit's styling for its lifetime when asked (LumoraStyleSheet::setStylingDeferred).
class DeferredStyling {
public:
    explicit DeferredStyling(bool deferred) : m_deferred(deferred)
    {
        if (m_deferred)
            LumoraQt::LumoraStyleSheet::setStylingDeferred(true);
    }
    ~DeferredStyling()
    {
        if (m_deferred)
            LumoraQt::LumoraStyleSheet::setStylingDeferred(false);
    }
    DeferredStyling(const DeferredStyling &) = delete;
    DeferredStyling &operator=(const DeferredStyling &) = delete;

private:
    bool m_deferred;
};

// The benchmarks time the start up to the canvas' first frame: once the canvas view has painted,
// "first frame" goes to out and the event loop ends with 0.
class FirstFrameExit : public QObject {
public:
    FirstFrameExit(QTextStream &out, QObject *parent)
        : QObject(parent)
        , m_out(out)
    {
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_painted) {
            m_painted = true;
            // Queued, so it runs after the paint this event starts has ended.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    m_out << "first frame\n";
                    m_out.flush();
                    QCoreApplication::exit(0);
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    QTextStream &m_out;
    bool m_painted = false;
};

// Builds the project's widgets as the window's not-live surface does, connecting nothing, and
// says so. The window itself would never be shown: its canvas surface is built on its own, never
// visible, so no widget is polished, laid out or styled for a screen nobody sees.
int checkProject(const Project &project, QTextStream &out, QTextStream &err, CheckEnd checkEnd)
{
    // A check never shows nor paints a widget, so their sheets are never rendered nor parsed; the
    // next run in the same process styles as usual.
    const DeferredStyling styling(true);
    RuntimeSurface surface(nullptr);
    surface.setShowsBuiltWidgets(false);
    surface.build(project, false);
    if (!project.icon.isEmpty())
        QApplication::setWindowIcon(playerWindowIcon(project));
    out << "ok: " << project.appName << '\n';
    out.flush();
    if (checkEnd == CheckEnd::EndProcess) {
        err.flush();
        std::fflush(nullptr);
        std::_Exit(0);
    }
    // No event loop ran the events the build posted; dropped at once, they spare each of the
    // widgets going with the surface a walk of them all.
    QCoreApplication::removePostedEvents(nullptr);
    return 0;
}

} // namespace

QString positionalProject(const QStringList &arguments)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments.at(i).endsWith(QStringLiteral(".qdsn"), Qt::CaseInsensitive))
            return arguments.at(i);
    }
    return {};
}

QString optionValue(const QStringList &arguments, const QString &option)
{
    const qsizetype at = arguments.indexOf(option);
    if (at < 0 || at + 1 >= arguments.size())
        return {};
    return arguments.at(at + 1);
}

bool hasFlag(const QStringList &arguments, const QString &flag)
{
    return arguments.contains(flag);
}

std::optional<LumoraQt::Theme> themeOption(const QStringList &arguments)
{
    const QString value = optionValue(arguments, QStringLiteral("--theme"));
    if (value == QStringLiteral("dark"))
        return LumoraQt::Theme::Dark;
    if (value == QStringLiteral("light"))
        return LumoraQt::Theme::Light;
    return std::nullopt;
}

QString adjacentProject(const QString &programFolder)
{
    const QDir folder(programFolder);
    for (const QString &candidate : {QStringLiteral("project.qdsn"), QStringLiteral("../Resources/project.qdsn")}) {
        const QString path = QDir::cleanPath(folder.filePath(candidate));
        if (QFileInfo(path).isFile())
            return path;
    }
    return {};
}

QString kitSettingsPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/Tamsel/lumora.json");
}

int runPlayer(const QStringList &arguments, QTextStream &out, QTextStream &err, CheckEnd checkEnd)
{
    registerPlayerResources();
    QApplication::setStyle(QStringLiteral("Fusion"));
    QCoreApplication::setOrganizationName(QStringLiteral("Tamsel"));
    QCoreApplication::setApplicationVersion(programVersion());
    installHmiWidgetFactory();
    LumoraQt::installFocusWheelGuard();

    LumoraQt::LumoraConfig *config = LumoraQt::LumoraConfig::instance();
    const QString settingsPath = kitSettingsPath();
    if (QFileInfo::exists(settingsPath)) {
        config->setFileName(settingsPath);
        config->load();
    }
    LumoraQt::ThemeManager::instance()->setTheme(config->themeMode());
    LumoraQt::ThemeManager::instance()->setAccentColor(config->themeColor());

    QString projectPath = positionalProject(arguments);
    QString adjacent;
    QString appearanceFolder;
    QString language;
    if (projectPath.isEmpty()) {
        adjacent = adjacentProject(QCoreApplication::applicationDirPath());
        if (!adjacent.isEmpty()) {
            appearanceFolder = QFileInfo(adjacent).absolutePath();
            language = appearanceLanguage(appearanceFolder);
        }
    }
    installLanguage(qApp, language.isEmpty() ? config->localeName() : language);
    if (!adjacent.isEmpty()) {
        projectPath = adjacent;
        applyAppearance(appearanceFolder);
        QGuiApplication::setDesktopFileName(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    }
    if (const std::optional<LumoraQt::Theme> theme = themeOption(arguments))
        LumoraQt::ThemeManager::instance()->setTheme(*theme);

    const QString screenshot = optionValue(arguments, QStringLiteral("--screenshot"));
    const bool check = hasFlag(arguments, QStringLiteral("--check"));
    // A check or a screenshot runs without anyone at the screen: a failure is a line on stderr,
    // never a box waiting for a click.
    const bool unattended = check || !screenshot.isEmpty();

    if (projectPath.isEmpty()) {
        if (unattended) {
            err << "no project.qdsn found\n";
            err.flush();
            return 1;
        }
        const auto &openFileName = fileDialogs().openFileName;
        if (openFileName)
            projectPath = openFileName(nullptr, translated("打开工程"), QDir::currentPath(),
                                       translated("Tamsel 工程 (*.qdsn)"));
        if (projectPath.isEmpty())
            return 0;
    }

    Project project;
    QString error;
    if (!Project::load(projectPath, &project, &error)) {
        if (unattended) {
            err << error << '\n';
            err.flush();
        } else {
            LumoraQt::MessageBox box(translated("无法加载工程"), error, nullptr);
            box.hideCancelButton();
            box.exec();
        }
        return 1;
    }
    // The name keys the settings store and the alarm folder, so it must stay one folder name; the
    // title and the check line keep the name as written.
    QCoreApplication::setApplicationName(safePathName(project.appName));

    if (check)
        return checkProject(project, out, err, checkEnd);

    PlayerWindow window(project, nullptr, true);
    if (!project.icon.isEmpty())
        QApplication::setWindowIcon(window.windowIcon());

    if (!qEnvironmentVariableIsEmpty("TMSL_EXIT_AFTER_FIRST_FRAME"))
        window.canvasView()->viewport()->installEventFilter(new FirstFrameExit(out, &window));
    window.show();
    if (!screenshot.isEmpty()) {
        QTimer::singleShot(kScreenshotDelayMs, &window, [&window, &screenshot, &out, &err] {
            const QPixmap image = window.grab(QRect(QPoint(0, 0), window.size()));
            const bool saved = image.save(screenshot);
            if (saved) {
                out << "saved " << screenshot << '\n';
                out.flush();
            } else {
                err << "cannot save " << screenshot << '\n';
                err.flush();
            }
            QCoreApplication::exit(saved ? 0 : 1);
        });
    }
    return QApplication::exec();
}

} // namespace tmsl
