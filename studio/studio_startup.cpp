/*
 * Takes the program from its raw arguments to an exit code. The platform choice works on main's
 * argc and argv, because it must set the environment before a QApplication exists; runStudio then
 * works under that application. It sets up resources, style, identity, settings, language and key
 * store before it parses the command line, since the update, the export and the window all build
 * on them. Both parses share one option table, so the early choice and the real start agree on
 * which commands are valid. The export changes only Project objects in memory when it leaves
 * outside assets behind.
 */
#include "studio/studio_startup.h"

#include "core/catalog/widget_tree.h"
#include "core/text/program_version.h"
#include "core/text/translation.h"
#include "designer/ai/secret_store.h"
#include "designer/export/export_assets.h"
#include "designer/export/export_service.h"
#include "designer/update/update_controller.h"
#include "studio/main_window.h"
#include "widgets/language.h"
#include "widgets/widget_factory.h"

#include "kit/config.h"
#include "kit/scroll/focus_wheel_guard.h"
#include "kit/theme.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QStandardPaths>
#include <QStyleFactory>
#include <QTextStream>

#include <functional>
#include <memory>

// Resource initialisers live in the global namespace.
static void registerStudioResources()
{
    // Qt needs these calls for resources linked from a static library: nothing else refers to
    // their initialisers, so the linker may drop them.
    Q_INIT_RESOURCE(tamsel_app);
    Q_INIT_RESOURCE(tamsel_i18n);
    Q_INIT_RESOURCE(tamsel_help);
    Q_INIT_RESOURCE(lumora_qss);
    Q_INIT_RESOURCE(lumora_icons);
}

namespace tmsl {

namespace {

const QString kKitSettingsFile = QStringLiteral("lumora.json");
// The reverse-domain name of the desktop entry a package installs; desktops match windows to it.
const QString kDesktopFileName = QStringLiteral("org.tamsel.TamselStudio");

// Clears every listed asset path of the tree, children included, down to the depth walks stop at.
void clearAssetPaths(QJsonArray &widgets, const std::function<bool(const QString &)> &listed, int depth)
{
    // Recursion starts at depth 0 and enters children only while depth + 1 is below
    // kMaxWidgetDepth, so widgets at depth kMaxWidgetDepth - 1 are still handled and anything
    // below them stays as it is.
    for (qsizetype index = 0; index < widgets.size(); ++index) {
        if (!widgets.at(index).isObject())
            continue;
        QJsonObject widget = widgets.at(index).toObject();
        // The callback receives the path by reference, so clearing it here is what changes the
        // widget object. The asset kind plays no part.
        exporting::mapAssetPaths(widget, [&](QString &path, const exporting::BundledAssetKind &) {
            if (listed(path))
                path.clear();
            return true;
        });
        QJsonArray children = widget.value(QLatin1String("children")).toArray();
        if (!children.isEmpty() && depth + 1 < kMaxWidgetDepth) {
            clearAssetPaths(children, listed, depth + 1);
            widget.insert(QLatin1String("children"), children);
        }
        // toObject() and toArray() return copies. Without the insert above and this replace, the
        // cleared paths would be lost with the locals.
        widgets.replace(index, widget);
    }
}

// The command line of the designer, shared by the start and by the choice of its platform.
void addStudioOptions(QCommandLineParser &parser)
{
    parser.setApplicationDescription(QStringLiteral("Tamsel Studio"));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption(QCommandLineOption(
        QStringLiteral("export"), QStringLiteral("Export <project> as a standalone application into <dir>, then exit."),
        QStringLiteral("dir")));
    parser.addOption(QCommandLineOption(
        QStringLiteral("update"), QStringLiteral("Install the latest release if it is newer, then exit. The "
                                                 "installation is replaced once this process has ended.")));
    parser.addOption(QCommandLineOption(QStringLiteral("include-outside-assets"),
                                        QStringLiteral("Also bundle asset files that lie outside the project folder.")));
    parser.addPositionalArgument(QStringLiteral("project"), QStringLiteral("A .qdsn project to open."));
}

// The options QGuiApplication and QApplication take out of the arguments themselves, before the
// parser sees them: with a value, and without.
const QStringList kQtValueOptions = {
    QStringLiteral("platform"), QStringLiteral("platformpluginpath"), QStringLiteral("platformtheme"),
    QStringLiteral("plugin"),   QStringLiteral("qwindowgeometry"),    QStringLiteral("qwindowicon"),
    QStringLiteral("qwindowtitle"), QStringLiteral("session"),        QStringLiteral("style"),
    QStringLiteral("stylesheet"), QStringLiteral("display"),          QStringLiteral("geometry"),
    QStringLiteral("title"),    QStringLiteral("name")};
// These names are compared whole, unlike the options with values: "-sync" is dropped, while
// "-sync=1" stays for the parser.
const QStringList kQtFlagOptions = {QStringLiteral("reverse"), QStringLiteral("widgetcount"),
                                    QStringLiteral("nograb"), QStringLiteral("dograb"), QStringLiteral("sync")};

// Turns {"studio", "-platform", "offscreen", "--export=out", "a.qdsn"} into {"studio",
// "--export=out", "a.qdsn"}. Otherwise the parser would count Qt's options as unknown, and that
// would look like an argument error.
QStringList withoutQtOptions(const QStringList &arguments)
{
    QStringList kept = arguments.mid(0, 1);
    for (qsizetype index = 1; index < arguments.size(); ++index) {
        const QString &argument = arguments.at(index);
        // What follows "--" is positional even with a leading dash, so it is kept unread, together
        // with the "--" the parser itself needs to see.
        if (argument == QStringLiteral("--")) {
            kept += arguments.mid(index);
            break;
        }
        QString name = argument;
        while (name.startsWith(u'-'))
            name.remove(0, 1);
        // Without "=" this is -1 and left(-1) returns the whole name; the value is then the next
        // argument and is skipped too. "-platform=offscreen" carries its value along, so only one
        // argument goes.
        const qsizetype equals = name.indexOf(u'=');
        if (argument.startsWith(u'-') && kQtValueOptions.contains(name.left(equals))) {
            if (equals < 0)
                ++index;
            continue;
        }
        if (argument.startsWith(u'-') && kQtFlagOptions.contains(name))
            continue;
        kept.append(argument);
    }
    return kept;
}

} // namespace

bool needsHeadlessPlatform(const QStringList &arguments)
{
    // A variable that is set but empty counts as unset. The first one with a value settles the
    // answer before the arguments are looked at.
    for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        if (!qEnvironmentVariableIsEmpty(name))
            return false;
    }
    // parse() only reports success or failure, whereas process() would print and end the process
    // here, before an application exists.
    QCommandLineParser parser;
    addStudioOptions(parser);
    // An argument error is printed by the parser and needs no window either.
    if (!parser.parse(withoutQtOptions(arguments)))
        return true;
    for (const char *name : {"export", "update", "help", "help-all", "version"}) {
        if (parser.isSet(QString::fromLatin1(name)))
            return true;
    }
    return false;
}

void chooseStudioPlatform(int argc, char **argv)
{
    // QCoreApplication::arguments() is not available yet, so the list is built from argv by hand.
    QStringList arguments;
    for (int index = 0; index < argc; ++index)
        arguments.append(QString::fromLocal8Bit(argv[index]));
    if (needsHeadlessPlatform(arguments))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

QString studioSettingsFolder()
{
    // The generic location does not depend on the organisation or application name, so the folder
    // is the same before and after runStudio sets them.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Tamsel");
}

Project withoutOutsideAssets(const Project &project)
{
    const QString base = project.assetBaseDir();
    // An empty path means that no asset is set and never counts as outside. The icon and the
    // widget tree are judged by this same test.
    const auto outside = [&base](const QString &path) {
        return !path.isEmpty() && exporting::outsideProjectFolder(path, base);
    };
    Project copy = project;
    if (outside(copy.icon))
        copy.icon.clear();
    clearAssetPaths(copy.widgets, outside, 0);
    return copy;
}

int exportFromCommandLine(const QStringList &projects, const QString &folder, bool includeOutsideAssets,
                          QTextStream &out, QTextStream &err)
{
    if (projects.isEmpty()) {
        err << "--export needs a project file\n";
        err.flush();
        return 2;
    }
    Project project;
    QString error;
    if (!Project::load(projects.first(), &project, &error)) {
        err << error << '\n';
        err.flush();
        return 1;
    }
    // The window asks before files from elsewhere leave the machine; here nobody can answer, so
    // they stay behind unless the command line said otherwise.
    if (!includeOutsideAssets) {
        // Listed from the unstripped project; after withoutOutsideAssets there would be nothing
        // left to name.
        const QStringList outside = ExportService::outsideAssets(project);
        for (const QString &path : outside)
            err << translated("未打包工程文件夹以外的文件: %1").arg(path) << '\n';
        if (!outside.isEmpty()) {
            err << translated("使用 --include-outside-assets 可一并打包") << '\n';
            project = withoutOutsideAssets(project);
        }
        err.flush();
    }
    // Absolute, so the printed package and any message name the place whatever the reader's
    // working folder.
    const QString target = QDir::cleanPath(QDir::current().absoluteFilePath(folder));
    const QString package = ExportService::exportApplication(project, target, &error, false);
    if (package.isEmpty()) {
        err << error << '\n';
        err.flush();
        return 1;
    }
    out << QDir::toNativeSeparators(package) << '\n';
    out.flush();
    return 0;
}

int runStudio(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    registerStudioResources();
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QCoreApplication::setOrganizationName(QStringLiteral("Tamsel"));
    QCoreApplication::setApplicationName(QStringLiteral("Tamsel Studio"));
    // The parser's version option prints this value, so it has to be set before process() below.
    QCoreApplication::setApplicationVersion(programVersion());
    QGuiApplication::setDesktopFileName(kDesktopFileName);
    installHmiWidgetFactory();
    LumoraQt::installFocusWheelGuard();

    // A folder that cannot be made or a file that does not read leaves the kit's defaults: the
    // designer still starts.
    const QString settingsFolder = studioSettingsFolder();
    QDir().mkpath(settingsFolder);
    LumoraQt::LumoraConfig *config = LumoraQt::LumoraConfig::instance();
    config->setFileName(settingsFolder + u'/' + kKitSettingsFile);
    // This stays before load(): set afterwards, it would override the theme the user has saved.
    config->setThemeMode(LumoraQt::Theme::Auto);
    config->load();
    // Needs the locale from the loaded settings, and comes before the command line is handled so
    // that the export's translated messages appear in the user's language.
    installLanguage(qApp, config->localeName());
    LumoraQt::ThemeManager::instance()->setTheme(config->themeMode());
    LumoraQt::ThemeManager::instance()->setAccentColor(config->themeColor());
    // Before any window: the AI settings read their keys through it.
    installSecretStore(std::make_unique<KeychainSecretStore>());

    QCommandLineParser parser;
    addStudioOptions(parser);
    parser.process(arguments);

    if (parser.isSet(QStringLiteral("update")))
        return UpdateController::runHeadless();
    const QStringList projects = parser.positionalArguments();
    if (parser.isSet(QStringLiteral("export"))) {
        return exportFromCommandLine(projects, parser.value(QStringLiteral("export")),
                                     parser.isSet(QStringLiteral("include-outside-assets")), out, err);
    }

    // The window lives on the stack until the event loop returns, and so is destroyed while the
    // caller's QApplication still exists. Only the first project is opened; further positional
    // arguments are ignored.
    MainWindow window;
    window.show();
    if (!projects.isEmpty())
        window.openProject(projects.first());
    return QApplication::exec();
}

} // namespace tmsl
