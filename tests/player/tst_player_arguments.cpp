// The command line rules of TamselRuntime and the look-up of a project beside the program.
#include "player/player_startup.h"

#include "tests/support/test_main.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace tmsl;

// The test table stores its cells by metatype, so the optional theme is declared as one here, at
// global scope and ahead of the first addColumn or QFETCH that names it.
Q_DECLARE_METATYPE(std::optional<LumoraQt::Theme>)

namespace {

// Makes a two-byte file holding "{}", with its parent folders. A folder that could not be made
// shows up as a failed open, so the one result covers both; an existing file is emptied first.
bool touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("{}") == 2;
}

} // namespace

// Calls the start-up functions directly, without starting a player. Qt Test runs
// argumentsFollowTheirRules once for each row its _data slot adds; the look-up test builds its own
// folder tree.
class TstPlayerArguments : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void argumentsFollowTheirRules_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("project");
        QTest::addColumn<QString>("screenshot");
        QTest::addColumn<bool>("check");
        QTest::addColumn<std::optional<LumoraQt::Theme>>("theme");

        // Both arguments carry the extension, one in capitals: the extension matches in any case
        // and the earlier argument is taken.
        QTest::newRow("first project in any case")
            << QStringList{"a.QDSN", "b.qdsn"} << "a.QDSN" << "" << false << std::optional<LumoraQt::Theme>();
        QTest::newRow("theme word is case-sensitive")
            << QStringList{"--theme", "Dark"} << "" << "" << false << std::optional<LumoraQt::Theme>();
        // With nothing after it, "--theme" yields no theme instead of reading past the end of the
        // list.
        QTest::newRow("theme as last argument") << QStringList{"x.qdsn", "--theme"} << "x.qdsn" << "" << false
                                                << std::optional<LumoraQt::Theme>();
        QTest::newRow("empty screenshot is off")
            << QStringList{"--screenshot", ""} << "" << "" << false << std::optional<LumoraQt::Theme>();
        QTest::newRow("check and dark anywhere") << QStringList{"x.qdsn", "--check", "--theme", "dark"} << "x.qdsn"
                                                 << "" << true << std::optional(LumoraQt::Theme::Dark);
        QTest::newRow("light") << QStringList{"--theme", "light"} << "" << "" << false
                               << std::optional(LumoraQt::Theme::Light);
        QTest::newRow("first screenshot wins") << QStringList{"--screenshot", "a.png", "--screenshot", "b.png"} << ""
                                               << "a.png" << false << std::optional<LumoraQt::Theme>();
        // The project search doesn't skip the values of options, so "x.qdsn" is returned by both
        // optionValue and positionalProject.
        QTest::newRow("screenshot value is also the project")
            << QStringList{"--screenshot", "x.qdsn"} << "x.qdsn" << "x.qdsn" << false
            << std::optional<LumoraQt::Theme>();
        QTest::newRow("check needs the exact text")
            << QStringList{"--Check", "-check", "--check=1"} << "" << "" << false << std::optional<LumoraQt::Theme>();
        QTest::newRow("a bare extension counts") << QStringList{".qdsn"} << ".qdsn" << "" << false
                                                 << std::optional<LumoraQt::Theme>();
    }
    void argumentsFollowTheirRules()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, project);
        QFETCH(QString, screenshot);
        QFETCH(bool, check);
        QFETCH(std::optional<LumoraQt::Theme>, theme);
        // The rows leave out the program name, which positionalProject passes over as entry 0;
        // without this line a project in first place would be missed.
        arguments.prepend(QStringLiteral("TamselRuntime"));
        QCOMPARE(positionalProject(arguments), project);
        QCOMPARE(optionValue(arguments, QStringLiteral("--screenshot")), screenshot);
        QCOMPARE(hasFlag(arguments, QStringLiteral("--check")), check);
        QCOMPARE(themeOption(arguments), theme);
    }

    void theProgramNameIsNeverTheProject()
    {
        QCOMPARE(positionalProject({QStringLiteral("/opt/app/run.qdsn")}), QString());
        // The option search covers the program name too, as the rule says.
        QCOMPARE(optionValue({QStringLiteral("--screenshot"), QStringLiteral("a.png")}, QStringLiteral("--screenshot")),
                 QStringLiteral("a.png"));
    }

    // One tree changes step by step and is asked again after each change, so the order of the
    // steps matters.
    void adjacentProjectPrefersTheOneBesideTheProgram()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString bin = root.filePath(QStringLiteral("app/bin"));
        QVERIFY(QDir().mkpath(bin));
        QCOMPARE(adjacentProject(bin), QString());

        // Resources is a sibling of the program's folder: for app/bin the second place looked at
        // is app/Resources.
        QVERIFY(touch(root.filePath(QStringLiteral("app/Resources/project.qdsn"))));
        QCOMPARE(adjacentProject(bin), root.filePath(QStringLiteral("app/Resources/project.qdsn")));

        // A folder of that name is no project; the Resources one still counts.
        QVERIFY(QDir().mkpath(bin + QStringLiteral("/project.qdsn")));
        QCOMPARE(adjacentProject(bin), root.filePath(QStringLiteral("app/Resources/project.qdsn")));
        // The folder has to go before a file can take the same path in the next step.
        QVERIFY(QDir(bin + QStringLiteral("/project.qdsn")).removeRecursively());

        // Both candidates exist from here on, so the answer shows which one is preferred and not
        // merely which one is there.
        QVERIFY(touch(bin + QStringLiteral("/project.qdsn")));
        QCOMPARE(adjacentProject(bin), bin + QStringLiteral("/project.qdsn"));
        // The path comes back cleaned.
        QCOMPARE(adjacentProject(bin + QStringLiteral("/../bin/.")), bin + QStringLiteral("/project.qdsn"));
    }

    void kitSettingsLiveUnderTheGenericConfigFolder()
    {
        // Only the path is compared; the settings file need not exist.
        QCOMPARE(kitSettingsPath(), QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                                        + QStringLiteral("/Tamsel/lumora.json"));
    }
};

TMSL_TEST_GUILESS_MAIN(TstPlayerArguments)
#include "tst_player_arguments.moc"
