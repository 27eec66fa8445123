// TamselRuntime's command line, run as the built program.
#include "tests/player/player_process.h"
#include "tests/support/test_main.h"
#include "tests/support/test_support.h"

#include "kit/window/lumora_window.h"
#include "kit/window/title_bar.h"

#include <QDateTime>
#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QTest>

using namespace tmsl::test;

namespace {

// A 400 by 300 canvas with one label. The name comes back in the "ok:" line of a check, so tests
// can tell by it which of several projects was loaded; the screenshot test counts on the canvas
// size.
QJsonObject demoProject(const QString &appName = QStringLiteral("Demo"))
{
    return QJsonObject{{"version", "1.0"},
                       {"appName", appName},
                       {"canvas", QJsonObject{{"width", 400}, {"height", 300}}},
                       {"widgets", QJsonArray{QJsonObject{{"id", "l1"},
                                                          {"type", "Label"},
                                                          {"geometry", QJsonObject{{"x", 10}, {"y", 10}, {"w", 120}, {"h", 40}}},
                                                          {"properties", QJsonObject{{"text", "hello"}}}}}}};
}

// Measured on a kit window made in the test process, so the expected screenshot height follows the
// kit instead of a fixed number.
int titleBarHeight()
{
    LumoraQt::LumoraWidget window;
    return window.titleBar()->height();
}

// The player's output is compared as UTF-8 text because the loader's sentences contain Chinese.
QString text(const QByteArray &bytes)
{
    return QString::fromUtf8(bytes);
}

// The lightness of the title bar's stretch area in a screenshot.
int titleBarLightness(const QString &file)
{
    // Takes one pixel, halfway across and 12 pixels down. Lightness runs from 0 to 255, so -1 for
    // an unreadable image can't be mistaken for black.
    const QImage image(file);
    return image.isNull() ? -1 : image.pixelColor(image.width() / 2, 12).lightness();
}

} // namespace

// Each test fills a PlayerSandbox of its own with files, starts the player in it and judges the
// run from outside, by its output streams, exit code and saved files. A slot ending in _data
// supplies the rows for the slot of the same name, which runs once for each row with a new
// sandbox.
class TstPlayerCommandLine : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void checkPrintsTheAppNameAndNothingElse()
    {
        PlayerSandbox box;
        QVERIFY(box.writeJson("work/good.qdsn", demoProject()));
        // The bare file name works because run() starts the program in the sandbox's "work"
        // folder.
        const PlayerResult result = box.run({"--check", "good.qdsn"});
        QVERIFY(result.finished);
        QCOMPARE(result.status, QProcess::NormalExit);
        QCOMPARE(text(result.out), QStringLiteral("ok: Demo\n"));
        QCOMPARE(text(result.err), QString());
        QCOMPARE(result.code, 0);
    }

    // The benchmarks' seam: the run ends with 0 once the canvas has been painted, having said so.
    void firstFrameEndsTheRunWhenAsked()
    {
        PlayerSandbox box;
        QVERIFY(box.writeJson("work/good.qdsn", demoProject()));
        // The variable is set in the test's own process around this single run. It is cleared
        // before the first check, since a failing check leaves the function at once and would let
        // the setting reach later tests.
        qputenv("TMSL_EXIT_AFTER_FIRST_FRAME", "1");
        const PlayerResult result = box.run({"good.qdsn"});
        qunsetenv("TMSL_EXIT_AFTER_FIRST_FRAME");
        QVERIFY(result.finished);
        QCOMPARE(result.status, QProcess::NormalExit);
        QCOMPARE(text(result.out), QStringLiteral("first frame\n"));
        QCOMPARE(result.code, 0);
    }

    void checkNeedsNoDisplay()
    {
        PlayerSandbox box;
        // Set ahead of run(), which puts the child's environment together at each start.
        box.withoutDisplay = true;
        QVERIFY(box.writeJson("work/good.qdsn", demoProject()));
        const PlayerResult result = box.run({"--check", "good.qdsn"});
        QVERIFY(result.finished);
        QCOMPARE(result.status, QProcess::NormalExit);
        QCOMPARE(text(result.out), QStringLiteral("ok: Demo\n"));
        QCOMPARE(result.code, 0);
    }

    // Without a display a screenshot runs offscreen: the image, the missing project and a project
    // that does not load end as they do on a desktop, never in the platform plugin.
    void screenshotNeedsNoDisplay_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("errStart");
        QTest::newRow("saved") << QStringList{"--screenshot", "out.png", "good.qdsn"} << 0
                               << QStringLiteral("saved out.png\n") << QString();
        QTest::newRow("no project") << QStringList{"--screenshot", "out.png"} << 1 << QString()
                                    << QStringLiteral("no project.qdsn found\n");
        // The sentence goes on with a reason after the colon, so the row gives only its beginning.
        QTest::newRow("missing project") << QStringList{"--screenshot", "out.png", "missing.qdsn"} << 1 << QString()
                                         << QStringLiteral("无法读取 missing.qdsn: ");
    }
    void screenshotNeedsNoDisplay()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, code);
        QFETCH(QString, out);
        QFETCH(QString, errStart);
        PlayerSandbox box;
        box.withoutDisplay = true;
        // The language is pinned because the missing project row expects the Chinese sentence.
        QVERIFY(box.writeKitSettings("Light", "zh_CN"));
        QVERIFY(box.writeJson("work/good.qdsn", demoProject()));
        // Beside a copy of the program no project lies, so only the command line names one.
        const QString program = box.copyProgram("bin");
        QVERIFY(!program.isEmpty());
        const PlayerResult result = box.run(arguments, program);
        QVERIFY(result.finished);
        QCOMPARE(result.status, QProcess::NormalExit);
        QCOMPARE(text(result.out), out);
        // Every text starts with an empty string, so a row without an expected error needs the
        // separate test that stderr is empty.
        QVERIFY2(errStart.isEmpty() ? result.err.isEmpty() : text(result.err).startsWith(errStart), result.err.constData());
        QCOMPARE(result.code, code);
        // The image has to be readable exactly when the code is 0: a missing file gives a null
        // image, which fits code 1 only.
        QCOMPARE(QImage(box.path("work/out.png"), "PNG").isNull(), code != 0);
    }

    // The guide's examples, as the build copies them beside the program, load and build.
    void theShippedExamplesPassTheCheck_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("out");
        // The expected text carries the application name from inside the project, not the file
        // name.
        QTest::newRow("round trip") << QStringLiteral("tcp_round_trip.qdsn") << QStringLiteral("ok: TCP round trip\n");
        QTest::newRow("card reader") << QStringLiteral("card_reader.qdsn") << QStringLiteral("ok: Card reader\n");
    }
    void theShippedExamplesPassTheCheck()
    {
        QFETCH(QString, file);
        QFETCH(QString, out);
        PlayerSandbox box;
        box.withoutDisplay = true;
        // The path is built from the program's own location because the run starts in the
        // sandbox's "work" folder, where a relative "examples/" would not be found.
        const QString shipped = QFileInfo(QStringLiteral(TMSL_PLAYER_BINARY)).dir().filePath(QStringLiteral("examples/") + file);
        const PlayerResult result = box.run({"--check", shipped});
        QVERIFY(result.finished);
        QCOMPARE(text(result.out), out);
        QCOMPARE(text(result.err), QString());
        QCOMPARE(result.code, 0);
    }

    void checkPrintsTheLoadersSentence_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QStringList>("options");
        const QStringList check{"--check"};
        // A screenshot is unattended too: the sentence on stderr, no message box to hang on.
        const QStringList screenshot{"--screenshot", "x.png"};
        QTest::newRow("broken JSON") << QByteArray("{\"appName\": ") << QStringLiteral("JSON 格式错误: ") << check;
        // This is valid JSON with the wrong kind of root. The sentence has no variable part, so
        // the row includes the line break and fixes the whole line.
        QTest::newRow("array root") << QByteArray("[]") << QStringLiteral("项目根节点必须是对象\n") << check;
        // Empty content stands for a file that is never written; the test puts the file name in
        // place of %1.
        QTest::newRow("missing file") << QByteArray() << QStringLiteral("无法读取 %1: ") << check;
        // Text from the file stays on the one line, without the terminal's colour escape.
        QTest::newRow("type with a line break and a colour escape")
            << QByteArray("{\"widgets\": [{\"id\": \"a\", \"type\": \"x\\ny\\u001b[31mred\"}]}")
            << QStringLiteral("未知控件类型: x\\x0Ay\\x1B[31mred\n") << check;
        // The character takes three bytes in UTF-8, so 90 of them make 270 bytes, over the limit
        // of 248. By that limit 82 characters (246 bytes) would fit and 83 (249 bytes) would not.
        QTest::newRow("name too long for a file name")
            << (QByteArray("{\"appName\": \"") + QString(90, QChar(0x6309)).toUtf8() + QByteArray("\"}"))
            << QStringLiteral("应用名称过长：用作文件名时为 270 字节，最多 248 字节\n") << check;
        // Same content and same sentence as the first row, reached through the screenshot path
        // instead of the check.
        QTest::newRow("screenshot of broken JSON") << QByteArray("{\"appName\": ")
                                                   << QStringLiteral("JSON 格式错误: ") << screenshot;
        QTest::newRow("screenshot of a missing file") << QByteArray() << QStringLiteral("无法读取 %1: ") << screenshot;
    }
    void checkPrintsTheLoadersSentence()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, start);
        QFETCH(QStringList, options);
        PlayerSandbox box;
        QVERIFY(box.writeKitSettings("Light", "zh_CN"));
        // Writing an empty file here would turn the missing file rows into a JSON error.
        if (!content.isEmpty())
            QVERIFY(box.write("work/bad.qdsn", content));
        const PlayerResult result = box.run(options + QStringList{"bad.qdsn"});
        QCOMPARE(result.status, QProcess::NormalExit);
        QCOMPARE(result.code, 1);
        QCOMPARE(text(result.out), QString());
        const QString err = text(result.err);
        // Only the missing file rows hold a %1; calling arg() on a text without one makes Qt print
        // a warning.
        const QString expected = start.contains("%1") ? start.arg(QStringLiteral("bad.qdsn")) : start;
        QVERIFY2(err.startsWith(expected), qPrintable(err));
        // One line break in all, together with the next check that the text ends in one, means
        // exactly one complete line.
        QCOMPARE(err.count(QLatin1Char('\n')), 1);
        QVERIFY(err.endsWith(QLatin1Char('\n')));
    }

    void checkWithoutAProjectBesideTheProgramFails_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::newRow("check") << QStringList{"--check"};
        QTest::newRow("screenshot") << QStringList{"--screenshot", "x.png"};
    }
    void checkWithoutAProjectBesideTheProgramFails()
    {
        QFETCH(QStringList, options);
        PlayerSandbox box;
        // The player looks for a project beside its own program, so the copy gets a folder with
        // nothing else in it; the result then doesn't depend on what lies in the build folder.
        const QString program = box.copyProgram("bin");
        QVERIFY(!program.isEmpty());
        const PlayerResult result = box.run(options, program);
        QCOMPARE(result.status, QProcess::NormalExit);
        // Compared in full although no language was set up: this line is not translated, unlike
        // the loader's sentences.
        QCOMPARE(text(result.err), QStringLiteral("no project.qdsn found\n"));
        QCOMPARE(text(result.out), QString());
        QCOMPARE(result.code, 1);
    }

    void checkWinsOverScreenshot()
    {
        PlayerSandbox box;
        QVERIFY(box.writeJson("work/good.qdsn", demoProject()));
        const PlayerResult result = box.run({"--check", "--screenshot", "x.png", "good.qdsn"});
        QCOMPARE(text(result.out), QStringLiteral("ok: Demo\n"));
        QCOMPARE(result.code, 0);
        // The output alone would not rule out a screenshot taken as well, so the file itself is
        // looked for.
        QVERIFY(!QFile::exists(box.path("work/x.png")));
    }

    void screenshotSavesTheWholeWindow()
    {
        PlayerSandbox box;
        QVERIFY(box.writeJson("work/good.qdsn", demoProject()));
        const PlayerResult result = box.run({"--screenshot", "out.png", "good.qdsn"});
        QCOMPARE(result.status, QProcess::NormalExit);
        QCOMPARE(text(result.out), QStringLiteral("saved out.png\n"));
        QCOMPARE(result.code, 0);
        const QImage image(box.path("work/out.png"), "PNG");
        QVERIFY(!image.isNull());
        // The window is 24 pixels larger than the canvas each way, plus the title bar in height:
        // 424 wide and 324 plus the bar high.
        QCOMPARE(image.size(), QSize(400 + 24, 300 + 24 + titleBarHeight()));
    }

    void screenshotIntoAMissingFolderFails()
    {
        PlayerSandbox box;
        QVERIFY(box.writeJson("work/good.qdsn", demoProject()));
        // The project is good, so the failure can only come from saving: the player doesn't create
        // the folders of the target. The message repeats the path as it was given.
        const PlayerResult result = box.run({"--screenshot", "/no/such/dir/x.png", "good.qdsn"});
        QCOMPARE(result.status, QProcess::NormalExit);
        QCOMPARE(text(result.err), QStringLiteral("cannot save /no/such/dir/x.png\n"));
        QCOMPARE(text(result.out), QString());
        QCOMPARE(result.code, 1);
    }

    // Kit theme, the appearance file of an adjacent project and "--theme", in that order of strength;
    // a named project never reads the appearance file.
    void theLookFollowsItsPrecedence_data()
    {
        QTest::addColumn<QString>("kitTheme");
        QTest::addColumn<QString>("appearanceTheme");
        QTest::addColumn<bool>("adjacent");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<bool>("dark");
        // The kit says dark and the project's appearance file says light, with no option given:
        // light shows that the appearance file wins.
        QTest::newRow("appearance light") << "Dark" << "Light" << true << QStringList() << false;
        QTest::newRow("theme dark beats appearance light") << "Light" << "Light" << true << QStringList{"--theme", "dark"}
                                                           << true;
        QTest::newRow("appearance dark beats the kit") << "Light" << "Dark" << true << QStringList() << true;
        // Same settings as the first row, but the project is named on the command line. The
        // appearance file then doesn't count and the result turns to the kit's dark.
        QTest::newRow("named project keeps the kit's dark") << "Dark" << "Light" << false << QStringList() << true;
        // The capital D makes the option's value unknown, so it is passed over and the appearance
        // file's light stays.
        QTest::newRow("theme Dark is not dark") << "Light" << "Light" << true << QStringList{"--theme", "Dark"} << false;
    }
    void theLookFollowsItsPrecedence()
    {
        QFETCH(QString, kitTheme);
        QFETCH(QString, appearanceTheme);
        QFETCH(bool, adjacent);
        QFETCH(QStringList, options);
        QFETCH(bool, dark);
        PlayerSandbox box;
        // The program is copied into the folder that also gets project.qdsn and appearance.json,
        // which makes them the adjacent project and its look.
        const QString program = box.copyProgram("app");
        QVERIFY(box.writeKitSettings(kitTheme, "zh_CN"));
        QVERIFY(box.writeJson("app/project.qdsn", demoProject()));
        QVERIFY(box.writeJson("app/appearance.json", QJsonObject{{"ThemeMode", appearanceTheme}}));
        QStringList arguments = options;
        arguments << "--screenshot" << box.path("shot.png");
        // Both kinds of row use the same files in the same places. Naming the project is the only
        // difference, so it alone decides whether the appearance file is read.
        if (!adjacent)
            arguments << box.path("app/project.qdsn");
        const PlayerResult result = box.run(arguments, program);
        QCOMPARE(result.code, 0);
        const int lightness = titleBarLightness(box.path("shot.png"));
        // Without this a missing screenshot, reported as -1, would pass as dark.
        QVERIFY(lightness >= 0);
        // The two limits leave a gap from 100 to 150 that fails either way, so an in-between grey
        // is accepted as neither theme.
        if (dark)
            QVERIFY2(lightness < 100, qPrintable(QString::number(lightness)));
        else
            QVERIFY2(lightness > 150, qPrintable(QString::number(lightness)));
    }

    // Seen through the loader's sentence, which is translated; the result lines are not.
    void theLanguageFollowsItsPrecedence_data()
    {
        QTest::addColumn<QString>("kitLocale");
        QTest::addColumn<QString>("appearanceLanguage");
        QTest::addColumn<bool>("adjacent");
        QTest::addColumn<QString>("start");
        QTest::newRow("named project takes the kit's language")
            << "en_US" << "zh_CN" << false << QStringLiteral("JSON format error: ");
        QTest::newRow("adjacent project takes its own") << "en_US" << "zh_CN" << true << QStringLiteral("JSON 格式错误: ");
        // The empty text means that the appearance file gets no "Language" entry at all, not an
        // empty one.
        QTest::newRow("adjacent without a language falls back to the kit")
            << "en_US" << "" << true << QStringLiteral("JSON format error: ");
        QTest::newRow("adjacent in English") << "zh_CN" << "en_US" << true << QStringLiteral("JSON format error: ");
    }
    void theLanguageFollowsItsPrecedence()
    {
        QFETCH(QString, kitLocale);
        QFETCH(QString, appearanceLanguage);
        QFETCH(bool, adjacent);
        QFETCH(QString, start);
        PlayerSandbox box;
        const QString program = box.copyProgram("app");
        QVERIFY(box.writeKitSettings("Light", kitLocale));
        // A lone brace is broken JSON, so the loader has to complain, and the language of its
        // sentence is what the test reads.
        QVERIFY(box.write("app/project.qdsn", "{"));
        QJsonObject appearance{{"ThemeMode", "Light"}};
        if (!appearanceLanguage.isEmpty())
            appearance.insert("Language", appearanceLanguage);
        QVERIFY(box.writeJson("app/appearance.json", appearance));
        QStringList arguments{"--check"};
        // As with the theme, the file stays beside the program in every row; only naming it takes
        // the appearance file out of play.
        if (!adjacent)
            arguments << box.path("app/project.qdsn");
        const PlayerResult result = box.run(arguments, program);
        QCOMPARE(result.code, 1);
        QVERIFY2(text(result.err).startsWith(start), result.err.constData());
    }

    // Three runs of one copied program, with the files around it changed between them. The
    // application name in the output tells which project was taken.
    void theAdjacentProjectBesideTheProgramBeatsTheResourcesOne()
    {
        PlayerSandbox box;
        const QString program = box.copyProgram("app/bin");
        QVERIFY(box.writeJson("app/Resources/project.qdsn", demoProject("Resources")));
        PlayerResult result = box.run({"--check"}, program);
        QCOMPARE(text(result.out), QStringLiteral("ok: Resources\n"));

        // A folder with the project's name must be passed over, so the answer stays with
        // Resources.
        QVERIFY(QDir().mkpath(box.path("app/bin/project.qdsn")));
        result = box.run({"--check"}, program);
        QCOMPARE(text(result.out), QStringLiteral("ok: Resources\n"));
        // Removed again because the next step writes a file at this very path.
        QVERIFY(QDir(box.path("app/bin/project.qdsn")).removeRecursively());

        // Now both places hold a project with different names, and the one beside the program has
        // to win.
        QVERIFY(box.writeJson("app/bin/project.qdsn", demoProject("Beside")));
        result = box.run({"--check"}, program);
        QCOMPARE(text(result.out), QStringLiteral("ok: Beside\n"));
        QCOMPARE(result.code, 0);
    }

    void kitSettingsAreNeverWritten()
    {
        PlayerSandbox box;
        QVERIFY(box.writeJson("work/good.qdsn", demoProject()));
        // The first run starts without a settings file and must not create one, even with a theme
        // given on the command line.
        const PlayerResult absent = box.run({"--screenshot", "a.png", "--theme", "dark", "good.qdsn"});
        QCOMPARE(absent.code, 0);
        QVERIFY(!QFileInfo::exists(box.kitSettings()));

        QVERIFY(box.writeKitSettings("Light", "zh_CN"));
        QFile settings(box.kitSettings());
        QVERIFY(settings.open(QIODevice::ReadOnly));
        const QByteArray before = settings.readAll();
        settings.close();
        // Moves the file's time three days back. A rewrite with the same bytes would leave the
        // content equal, but it would bring the time forward and be noticed.
        const QDateTime stamp = QDateTime::currentDateTime().addDays(-3);
        // A file's time can be set only while it is open. ReadWrite keeps the content, where
        // WriteOnly alone would empty the file.
        QVERIFY(settings.open(QIODevice::ReadWrite));
        QVERIFY(settings.setFileTime(stamp, QFileDevice::FileModificationTime));
        settings.close();
        // The time is read back rather than taken from the stamp, since a file system may store it
        // more coarsely than it was asked to.
        const QDateTime modified = QFileInfo(box.kitSettings()).lastModified();

        // The option asks for dark while the file says light, so a player that saved its current
        // theme would change the file.
        const PlayerResult present = box.run({"--screenshot", "b.png", "--theme", "dark", "good.qdsn"});
        QCOMPARE(present.code, 0);
        QVERIFY(settings.open(QIODevice::ReadOnly));
        QCOMPARE(settings.readAll(), before);
        QCOMPARE(QFileInfo(box.kitSettings()).lastModified(), modified);
    }

    // Every damaged project of the fuzz corpus through the program: a clean exit with one line.
    void damagedProjectsEndWithOneLine()
    {
        const auto corpus = fuzzCorpus(__FILE__, QStringLiteral("player_check"));
        // With an empty corpus the loop below would run no check and the test would still pass.
        QVERIFY(!corpus.isEmpty());
        PlayerSandbox box;
        // One sandbox and one file name serve every input, so the failure messages carry the name
        // of the corpus entry.
        for (const auto &[name, bytes] : corpus) {
            QVERIFY(box.write("work/input.qdsn", bytes));
            // The 10,000-widget tree takes a while under the sanitizers on a busy machine.
            const PlayerResult result = box.run({"--check", "input.qdsn"}, {}, 120000);
            QVERIFY2(result.finished, qPrintable(name));
            // Tells a crash from an ordinary exit, which the exit code alone can't do.
            QVERIFY2(result.status == QProcess::NormalExit, qPrintable(name));
            // Damage doesn't always stop a project from loading, so 0 is as good as 1 here; what
            // matters is that the output below agrees with the code.
            QVERIFY2(result.code == 0 || result.code == 1, qPrintable(name + QString::number(result.code)));
            if (result.code == 0) {
                QVERIFY2(result.out.startsWith("ok: ") && result.out.endsWith('\n'), qPrintable(name));
                QVERIFY2(result.err.isEmpty(), qPrintable(name + ": " + text(result.err)));
            } else {
                // A refused project leaves stdout empty and puts its single line on stderr, the
                // reverse of a loaded one, so a script can rely on either stream.
                QVERIFY2(result.out.isEmpty(), qPrintable(name));
                QVERIFY2(result.err.count('\n') == 1 && result.err.endsWith('\n'),
                         qPrintable(name + ": " + text(result.err)));
            }
        }
    }
};

TMSL_TEST_MAIN(TstPlayerCommandLine)
#include "tst_player_command_line.moc"
