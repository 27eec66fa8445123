// TamselStudio's start-up in process: when it picks the platform itself, what a headless export
// leaves out of a project, and the window a project that cannot be opened still gets.
#include "studio/studio_startup.h"

#include "designer/export/export_service.h"
#include "kit/notice/info_bar.h"
#include "studio/main_window.h"
#include "tests/support/test_main.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QJsonArray>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QTimer>

#include <optional>

using namespace tmsl;

namespace {

// Positions here match the value lists of the rows: {"", ":5", ""} sets DISPLAY alone and unsets
// the other two.
const char *const kPlatformVariables[] = {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"};

// Sets the three variables for its lifetime and puts the previous values back.
class PlatformEnvironment {
public:
    // Expects one value per variable, in the order of kPlatformVariables. An empty string unsets
    // the variable instead of setting it to an empty value, so a row can describe a machine with
    // no display at all.
    explicit PlatformEnvironment(const QStringList &values)
    {
        for (int index = 0; index < 3; ++index) {
            const char *name = kPlatformVariables[index];
            // qgetenv returns an empty array both for an unset variable and for one set to
            // nothing; the optional keeps the two apart, so that the destructor can restore either
            // state.
            m_previous.append(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
            if (values.at(index).isEmpty())
                qunsetenv(name);
            else
                qputenv(name, values.at(index).toUtf8());
        }
    }
    ~PlatformEnvironment()
    {
        for (int index = 0; index < 3; ++index) {
            if (m_previous.at(index))
                qputenv(kPlatformVariables[index], *m_previous.at(index));
            else
                qunsetenv(kPlatformVariables[index]);
        }
    }

private:
    // Parallel to kPlatformVariables; nullopt stands for a variable that was not set before.
    QList<std::optional<QByteArray>> m_previous;
};

// A widget as it stands in the project's JSON. The children key is added only for a non-empty
// list, because the test compares whole arrays and an extra empty key would count as a difference.
QJsonObject startupNode(const QString &id, const QString &type, const QJsonObject &properties,
                       const QJsonArray &children = {})
{
    QJsonObject node{{"id", id},
                     {"type", type},
                     {"geometry", QJsonObject{{"x", 0}, {"y", 0}, {"w", 100}, {"h", 60}}},
                     {"properties", properties}};
    if (!children.isEmpty())
        node.insert("children", children);
    return node;
}

// False when the file cannot be opened or takes fewer bytes than given. The result of mkpath needs
// no check of its own, as a folder that could not be made lets the open fail. The file is closed
// on return, so a later reader finds the full content.
bool writeFileCreatingFolder(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

} // namespace

class TstStudioStartup : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void headlessModesPickTheirPlatform_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("environment"); // QT_QPA_PLATFORM, DISPLAY, WAYLAND_DISPLAY
        QTest::addColumn<bool>("offscreen");

        const QStringList bare{"", "", ""};
        QTest::newRow("export") << QStringList{"TamselStudio", "--export", "out", "a.qdsn"} << bare << true;
        QTest::newRow("export with its value") << QStringList{"TamselStudio", "--export=out", "a.qdsn"} << bare << true;
        QTest::newRow("update") << QStringList{"TamselStudio", "--update"} << bare << true;
        // The spelling doubles as the row name, so a failure names the option that was misjudged.
        for (const char *option : {"--help", "-h", "-?", "--help-all", "--version", "-v"})
            QTest::newRow(option) << QStringList{"TamselStudio", QString::fromLatin1(option)} << bare << true;
        // A window is expected to get false even with all three variables unset: the absence of a
        // display alone does not choose the platform.
        QTest::newRow("window") << QStringList{"TamselStudio", "a.qdsn"} << bare << false;
        QTest::newRow("no arguments") << QStringList{"TamselStudio"} << bare << false;
        // The parser prints its error and ends the process; that needs no window.
        QTest::newRow("unknown option") << QStringList{"TamselStudio", "--bogus"} << bare << true;
        QTest::newRow("unknown short option") << QStringList{"TamselStudio", "-x", "a.qdsn"} << bare << true;
        // A missing value is a parse error like the unknown options above, so the same answer is
        // expected although no export could run.
        QTest::newRow("export without its value") << QStringList{"TamselStudio", "--export"} << bare << true;
        // Qt's own options leave the arguments inside the application, before the parser.
        QTest::newRow("Qt's style option") << QStringList{"TamselStudio", "-style", "Fusion", "a.qdsn"} << bare
                                           << false;
        // Qt's option is passed over and --version decides; compare the style row, where only a
        // project is left and the answer is false.
        QTest::newRow("Qt's platform option with --version")
            << QStringList{"TamselStudio", "-platform=offscreen", "--version"} << bare << true;
        QTest::newRow("Qt's flag option") << QStringList{"TamselStudio", "-reverse"} << bare << false;
        // After -- an argument is positional, so --version is a project's file name here and a
        // window is wanted.
        QTest::newRow("project after --") << QStringList{"TamselStudio", "--", "--version"} << bare << false;
        // A platform already named in the environment wins over the mode: the same arguments give
        // true when the variable is unset.
        QTest::newRow("platform named") << QStringList{"TamselStudio", "--version"} << QStringList{"xcb", "", ""}
                                        << false;
        // With a display to connect to, even an export keeps the usual platform; either kind of
        // display is enough, as the next row shows for Wayland.
        QTest::newRow("X display") << QStringList{"TamselStudio", "--export", "out", "a.qdsn"}
                                   << QStringList{"", ":5", ""} << false;
        QTest::newRow("Wayland display") << QStringList{"TamselStudio", "--update"}
                                         << QStringList{"", "", "wayland-0"} << false;
    }
    void headlessModesPickTheirPlatform()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, environment);
        QFETCH(bool, offscreen);
        // Must precede the call under test. A failing QCOMPARE returns from the function, and the
        // destructor still restores the environment for the next row.
        const PlatformEnvironment scope(environment);
        QCOMPARE(needsHeadlessPlatform(arguments), offscreen);
    }

    // Exactly what the export would list goes, nested rows and children included; references
    // inside the folder and every other property stay.
    void referencesOutsideTheFolderAreCleared()
    {
        // Only paths matter here: none of the images, maps or the project itself is ever written
        // to this folder.
        QTemporaryDir folder;
        Project project;
        // The project's folder is panel, so ../icon.png already lies outside it although it is
        // still within the temporary folder.
        project.filePath = folder.filePath(QStringLiteral("panel/p.qdsn"));
        project.icon = QStringLiteral("../icon.png");
        // Only the first target's map varies. The second stays inside the folder and has to
        // survive, which shows that targets are judged one by one.
        const auto tcpTargets = [](const QString &first) {
            return QJsonArray{QJsonObject{{"host", "10.0.0.1"}, {"modbusMapFile", first}},
                              QJsonObject{{"host", "10.0.0.2"}, {"modbusMapFile", "maps/b.mbmap.json"}}};
        };
        // Builds both the input and the expected result. Whatever is not a parameter is therefore
        // the same in both, and any other property changed by the clearing fails the comparison.
        const auto widgets = [&](const QString &outsideImage, const QString &absoluteImage, const QString &childImage,
                                 const QString &target, const QString &dbc) {
            return QJsonArray{
                startupNode("inside", "ImageDisplay", {{"imagePath", "images/inside.png"}, {"fit", "contain"}}),
                startupNode("up", "ImageDisplay", {{"imagePath", outsideImage}, {"fit", "contain"}}),
                startupNode("absolute", "ImageDisplay", {{"imagePath", absoluteImage}}),
                startupNode("box", "GroupBox", {{"title", "box"}},
                           {startupNode("child", "ImageDisplay", {{"imagePath", childImage}})}),
                startupNode("tcp", "TcpConfigCard", {{"modbusMapFile", "maps/a.mbmap.json"}, {"tcpTargets", tcpTargets(target)}}),
                startupNode("can", "CanConfigCard",
                           {{"dbcFile", dbc}, {"canChannels", QJsonArray{QJsonObject{{"id", "CAN0"}, {"dbcFile", "ch.dbc"}}}}})};
        };
        project.widgets = widgets("../up.png", "/srv/elsewhere.png", "../../child.png", "../t.mbmap.json", "../can.dbc");
        // Five references passed to widgets plus the icon make six. The maps, images and channel
        // file inside the folder are not counted.
        QCOMPARE(ExportService::outsideAssets(project).size(), qsizetype(6));

        const Project kept = withoutOutsideAssets(project);
        QCOMPARE(kept.icon, QString());
        // Cleared references stay as empty strings; a removed key would make the arrays differ.
        QCOMPARE(kept.widgets, widgets("", "", "", "", ""));
        QVERIFY(ExportService::outsideAssets(kept).isEmpty());
        // The project passed in keeps its values, as the clearing works on a copy.
        QCOMPARE(project.icon, QStringLiteral("../icon.png"));

        // The widgets still refer outside, yet an icon within the folder stays: the icon is judged
        // by its own path.
        project.icon = QStringLiteral("icon.png");
        QCOMPARE(withoutOutsideAssets(project).icon, QStringLiteral("icon.png"));
    }

    // The design page reports the file it cannot open; the window comes up all the same.
    void aMissingProjectStillShowsTheWindow()
    {
        QTemporaryDir folder;
        const QString config = folder.filePath(QStringLiteral("config"));
        qputenv("XDG_CONFIG_HOME", config.toUtf8());
        // Has to come before runStudio creates its settings, since setPath does not affect
        // QSettings objects that already exist.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config);
        // Fixes the language, because the window title and the bar's title are compared as Chinese
        // texts below.
        QVERIFY(writeFileCreatingFolder(config + QStringLiteral("/Tamsel/lumora.json"),
                          R"({"LumoraQtWidgets": {"LocaleName": "zh_CN", "ThemeMode": "Light"}})"));
        QVERIFY(writeFileCreatingFolder(config + QStringLiteral("/Tamsel/Tamsel Studio.conf"), "[update]\ncheckAtStartup=false\n"));
        const test::ClosedTcpPort closed;
        QVERIFY(closed.port() != 0);
        // Points the update address at a loopback port, so that a lookup would not leave the
        // machine.
        qputenv("TMSL_UPDATE_URL", QStringLiteral("http://127.0.0.1:%1/releases/latest").arg(closed.port()).toUtf8());
        // No credential store to wait for.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + folder.filePath(QStringLiteral("no-bus")).toUtf8());

        QString title;
        QStringList bars;
        QTimer look;
        look.setInterval(50);
        // runStudio blocks until its event loop ends, so the window can only be inspected from a
        // timer that fires inside that loop. The captured locals outlive the timer's use, as
        // runStudio returns before they go.
        connect(&look, &QTimer::timeout, this, [&] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                auto *window = qobject_cast<MainWindow *>(widget);
                // Ticks before the window is shown do nothing; the next one tries again after 50
                // ms.
                if (!window || !window->isVisible())
                    continue;
                title = window->windowTitle();
                for (const LumoraQt::InfoBar *bar : window->findChildren<LumoraQt::InfoBar *>())
                    bars.append(bar->title());
                // Title and bars are read first. Closing hides the window, so a later tick skips
                // it and does not append the same bars twice.
                window->close();
            }
        });
        look.start();
        // If the window never appears or closing it does not end the loop, the run stops after 60
        // seconds with code 3, and the comparison of the code fails instead of the test hanging.
        QTimer guard;
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, this, [] { QCoreApplication::exit(3); });
        guard.start(60000);

        QString outText;
        QString errText;
        QTextStream out(&outText);
        QTextStream err(&errText);
        const QString missing = folder.filePath(QStringLiteral("missing.qdsn"));
        const int code = runStudio({QStringLiteral("TamselStudio"), missing}, out, err);
        QCOMPARE(code, 0);
        // The window shows an untitled project: the name of the file that could not be opened is
        // not taken over.
        QCOMPARE(title, QStringLiteral("未命名 — Tamsel Studio"));
        // Compares the whole list, so a second bar, or the same one shown twice, fails as well.
        QCOMPARE(bars, QStringList{QStringLiteral("无法打开工程")});
        // The failure is reported in the window only; both text streams stay empty.
        QCOMPARE(outText, QString());
        QCOMPARE(errText, QString());
        QVERIFY(QFileInfo(config + QStringLiteral("/Tamsel")).isDir());
    }
};

TMSL_TEST_MAIN(TstStudioStartup)
#include "tst_studio_startup.moc"
