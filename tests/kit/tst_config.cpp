/*
 * Drives the one shared LumoraConfig instance through its setters, save() and load(), and checks
 * the stored values, the signals and the files on disk. A value passes through the same sort of
 * correction whether it comes from a setter or from JSON: it is trimmed, clamped or replaced by a
 * default. Because the instance outlives each test, init() resets it before every test function
 * and data row. The temporary folder is not emptied between tests, so each test that touches files
 * uses its own names in it.
 */
#include "kit/config.h"
#include "tests/kit/support/kit_test.h"
#include "tests/support/file_bytes.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/test_main.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>

using namespace LumoraQt;
using tmsl::test::writeBytes;

namespace {

// Gives an empty object when the file cannot be opened, does not parse or has no object at its
// root. A comparison with a non-empty expected object then fails instead of crashing.
QJsonObject readObject(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QJsonObject();
    return QJsonDocument::fromJson(file.readAll()).object();
}

} // namespace

class TstConfig : public QObject {
    Q_OBJECT
private:
    // Lives as long as the test object, and its destructor removes the folder with everything the
    // tests wrote.
    QTemporaryDir m_dir;
    LumoraConfig *config() const { return LumoraConfig::instance(); }
    QString path(const QString &name) const { return m_dir.filePath(name); }

private Q_SLOTS:
    void initTestCase()
    {
        // The default file name must never point into the user's real configuration folder.
        QStandardPaths::setTestModeEnabled(true);
        // Qt Test runs no test function once initTestCase() has failed, so nothing is written
        // without a valid folder.
        QVERIFY(m_dir.isValid());
    }
    void init()
    {
        // Runs before each data row too, so a row never starts from the values an earlier row
        // stored.
        test::resetKit();
        config()->reset();
    }

    void defaultsAreTheKitDefaults()
    {
        QCOMPARE(config()->themeMode(), Theme::Light);
        QCOMPARE(config()->themeColor(), QColor(0x00, 0x9f, 0xaa));
        QCOMPARE(config()->fontFamilies(),
                 QList<QString>({QStringLiteral("Segoe UI"), QStringLiteral("Microsoft YaHei UI"),
                                 QStringLiteral("PingFang SC")}));
        QCOMPARE(config()->localeName(), QStringLiteral("Auto"));
        QCOMPARE(config()->dpiScale(), QStringLiteral("Auto"));
        QCOMPARE(config()->downloadFolder(), QStringLiteral("app/download"));
        QCOMPARE(config()->isMicaEnabled(), false);
        QCOMPARE(config()->acrylicBlurRadius(), 15);
        QCOMPARE(config()->isAutoUpdateEnabled(), false);
        // Only the ending is compared, since the folder in front depends on the platform and the
        // account.
        QVERIFY(config()->fileName().endsWith(QStringLiteral("/lumoraqtwidgets.json")));
    }

    // Percent texts are divided by 100, so "125%" becomes "1.25". The number must then lie close
    // to a known step: 2.0004 is 0.0004 away from 2 and is stored as "2", while 1.3 is near no
    // step and gives "Auto". Text without a number also ends at "Auto", never at the previous
    // scale.
    void dpiScaleIsNormalised_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("scale");
        QTest::newRow("percent") << QStringLiteral("125%") << QStringLiteral("1.25");
        QTest::newRow("blank before percent") << QStringLiteral("125 %") << QStringLiteral("1.25");
        QTest::newRow("one point zero") << QStringLiteral("1.0") << QStringLiteral("1");
        QTest::newRow("within tolerance") << QStringLiteral("2.0004") << QStringLiteral("2");
        QTest::newRow("padded") << QStringLiteral(" 1.75 ") << QStringLiteral("1.75");
        QTest::newRow("not a step") << QStringLiteral("1.3") << QStringLiteral("Auto");
        QTest::newRow("lone percent") << QStringLiteral("%") << QStringLiteral("Auto");
        QTest::newRow("word") << QStringLiteral("large") << QStringLiteral("Auto");
        QTest::newRow("empty") << QString() << QStringLiteral("Auto");
        QTest::newRow("capitals") << QStringLiteral("AUTO") << QStringLiteral("Auto");
    }
    void dpiScaleIsNormalised()
    {
        QFETCH(QString, text);
        QFETCH(QString, scale);
        // Starts from a scale that no row expects. A setter that merely ignored bad text would
        // leave "1.5" behind and fail the rows that expect "Auto".
        config()->setDpiScale(QStringLiteral("1.5"));
        config()->setDpiScale(text);
        QCOMPARE(config()->dpiScale(), scale);
    }

    void settersCorrectValues()
    {
        // The radius is held within 0 to 40. It goes from the default 15 to 0 and then to 40,
        // which makes two signals; setting 40 again changes nothing and adds none.
        QSignalSpy blurSpy(config(), &LumoraConfig::acrylicBlurRadiusChanged);
        config()->setAcrylicBlurRadius(-5);
        QCOMPARE(config()->acrylicBlurRadius(), 0);
        config()->setAcrylicBlurRadius(100);
        QCOMPARE(config()->acrylicBlurRadius(), 40);
        config()->setAcrylicBlurRadius(40);
        QCOMPARE(blurSpy.count(), 2);

        QSignalSpy micaSpy(config(), &LumoraConfig::micaEnabledChanged);
        // The request is corrected back to false before it is compared with the stored value, so
        // there is no change to announce.
        config()->setMicaEnabled(true);
        QCOMPARE(config()->isMicaEnabled(), false);
        QCOMPARE(micaSpy.count(), 0);

        config()->setLocaleName(QStringLiteral("  zh_CN "));
        QCOMPARE(config()->localeName(), QStringLiteral("zh_CN"));
        // A name of nothing but white space counts as no choice and returns to "Auto".
        config()->setLocaleName(QStringLiteral(" \t"));
        QCOMPARE(config()->localeName(), QStringLiteral("Auto"));

        // The text is trimmed and then cleaned as a path: the double slash collapses and "a/.."
        // cancels out, leaving "files/b". A blank folder returns to the default instead of being
        // stored as empty.
        config()->setDownloadFolder(QStringLiteral(" files//a/../b/ "));
        QCOMPARE(config()->downloadFolder(), QStringLiteral("files/b"));
        config()->setDownloadFolder(QStringLiteral("  "));
        QCOMPARE(config()->downloadFolder(), QStringLiteral("app/download"));

        QSignalSpy colorSpy(config(), &LumoraConfig::themeColorChanged);
        // An invalid colour is ignored. The signal count matters here, because the stored colour
        // is already the default.
        config()->setThemeColor(QColor());
        QCOMPARE(colorSpy.count(), 0);
        QCOMPARE(config()->themeColor(), QColor(0x00, 0x9f, 0xaa));

        QSignalSpy nameSpy(config(), &LumoraConfig::fileNameChanged);
        const QString before = config()->fileName();
        // An empty name leaves the current file in place, so a later save still has a target.
        config()->setFileName(QString());
        QCOMPARE(config()->fileName(), before);
        QCOMPARE(nameSpy.count(), 0);
    }

    // Trimming can expose a slash and cleaning can expose a blank, so one pass of each is not
    // enough. "a/ / /" cleans to "a/ / ", trims to "a/ /", cleans to "a/ ", trims to "a/" and only
    // then cleans to "a". A lone dot is a real path and must not shrink to nothing.
    void downloadFolderIsStable_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("stored");
        QTest::newRow("blank before a slash") << QStringLiteral("c /") << QStringLiteral("c");
        QTest::newRow("blank after a dot") << QStringLiteral("./ x") << QStringLiteral("x");
        QTest::newRow("blanks between slashes") << QStringLiteral("a/ / /") << QStringLiteral("a");
        QTest::newRow("only a dot") << QStringLiteral(" . ") << QStringLiteral(".");
    }
    void downloadFolderIsStable()
    {
        // A stored folder must read back the same on every load.
        QFETCH(QString, folder);
        QFETCH(QString, stored);
        config()->setDownloadFolder(folder);
        QCOMPARE(config()->downloadFolder(), stored);
        // Feeding the result back in must change nothing; otherwise the folder would drift with
        // each save and load.
        config()->setDownloadFolder(stored);
        QCOMPARE(config()->downloadFolder(), stored);
    }

    void fontFamiliesAreCleaned()
    {
        // Names are trimmed, empty ones dropped and repeats removed with the first place kept. The
        // comparison is case-sensitive, so "A" and "a" both stay. A list with nothing left is
        // ignored, and "B " trims to the stored "B", so only the first of the three calls emits.
        QSignalSpy spy(config(), &LumoraConfig::fontFamiliesChanged);
        config()->setFontFamilies({QStringLiteral(" A "), QStringLiteral("A"), QString(), QStringLiteral("B"),
                                   QStringLiteral("a")});
        QCOMPARE(config()->fontFamilies(), QList<QString>({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("a")}));
        config()->setFontFamilies({QStringLiteral("  "), QString()});
        QCOMPARE(config()->fontFamilies(), QList<QString>({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("a")}));
        config()->setFontFamilies({QStringLiteral("A"), QStringLiteral("B "), QStringLiteral("a")});
        QCOMPARE(spy.count(), 1);
    }

    void themeSettingsReachTheThemeManager()
    {
        QSignalSpy modeSpy(config(), &LumoraConfig::themeModeChanged);
        // The configuration passes mode and colour on to ThemeManager, and reset() must do so too,
        // or the manager would keep showing the old theme.
        config()->setThemeMode(Theme::Dark);
        QCOMPARE(ThemeManager::instance()->theme(), Theme::Dark);
        QCOMPARE(modeSpy.count(), 1);
        config()->setThemeColor(QColor(QStringLiteral("red")));
        QCOMPARE(ThemeManager::instance()->accentColor(), QColor(Qt::red));
        config()->reset();
        QCOMPARE(ThemeManager::instance()->theme(), Theme::Light);
        QCOMPARE(ThemeManager::instance()->accentColor(), QColor(0x00, 0x9f, 0xaa));
    }

    void saveWritesEveryGroup()
    {
        // Neither "nested" nor "folder" exists yet, so save() has to create both.
        const QString file = path(QStringLiteral("nested/folder/lumora.json"));
        QSignalSpy saved(config(), &LumoraConfig::configSaved);
        const QString before = config()->fileName();
        config()->setDownloadFolder(QStringLiteral("/data/downloads"));
        QVERIFY(config()->save(file));
        QCOMPARE(saved.count(), 1);
        // Saving to a given path is a one-off copy and leaves the configured name alone, unlike
        // load(), which takes over the name it is given.
        QCOMPARE(config()->fileName(), before);

        const QByteArray expected = R"({
            "Folders": {"Download": "/data/downloads"},
            "LumoraQtWidgets": {
                "AcrylicBlurRadius": 15, "AutoUpdateEnabled": false, "DpiScale": "Auto",
                "FontFamilies": ["Segoe UI", "Microsoft YaHei UI", "PingFang SC"],
                "LocaleName": "Auto", "MicaEnabled": false, "ThemeColor": "\u0023009faa", "ThemeMode": "Light"
            },
            "MainWindow": {"DpiScale": "Auto", "MicaEnabled": false},
            "Material": {"AcrylicBlurRadius": 15},
            "QLumoraWidgets": {
                "FontFamilies": ["Segoe UI", "Microsoft YaHei UI", "PingFang SC"],
                "ThemeColor": "\u0023ff009faa", "ThemeMode": "Light"
            }
        })";
        // Comparing parsed objects ignores key order and spacing, yet one missing or extra key
        // still fails.
        QCOMPARE(readObject(file), QJsonDocument::fromJson(expected).object());

        // Puts the folder back to its default first, so the value checked below can only have come
        // from the file.
        config()->reset();
        QVERIFY(config()->load(file));
        QCOMPARE(config()->downloadFolder(), QStringLiteral("/data/downloads"));
        QCOMPARE(config()->fileName(), file);
    }

    void saveFailureLeavesNothing()
    {
        // A plain file stands where the path needs a folder, so the folder cannot be created. The
        // file must keep its content and no configSaved may be sent.
        const QString blocker = path(QStringLiteral("blocker"));
        QVERIFY(writeBytes(blocker, "not a folder"));
        QSignalSpy saved(config(), &LumoraConfig::configSaved);
        QVERIFY(!config()->save(blocker + QStringLiteral("/lumora.json")));
        QCOMPARE(saved.count(), 0);
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("not a folder"));
    }

    void saveFailureSaysWhyAndTakesBackItsFolders()
    {
        const QString folder = path(QStringLiteral("made/for/save"));
        const QString file = folder + QStringLiteral("/lumora.json");
        QSignalSpy saved(config(), &LumoraConfig::configSaved);
        QString error;
        // Declared outside the block so that the checks run after the size limit object is gone.
        bool written = true;
        {
            // The settings file is far larger than 16 bytes, so the write itself fails.
            tmsl::test::FileSizeLimit limit(16);
            written = config()->save(file, &error);
        }
        QVERIFY(!written);
        QCOMPARE(saved.count(), 0);
        // The message must name the file in the platform's own path style and carry the system's
        // text for the error, here EFBIG for a file that is too large.
        QVERIFY2(error.contains(QDir::toNativeSeparators(file)), qPrintable(error));
        QVERIFY2(error.contains(QString::fromLocal8Bit(std::strerror(EFBIG))), qPrintable(error));
        // save() made "made", "made/for" and "made/for/save" itself and must remove them after
        // failing. Checking the topmost one covers all three.
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("made"))));
    }

    void loadPrefersTheKitGroup()
    {
        const QString file = path(QStringLiteral("own.json"));
        // A key present in the kit group wins even when its value is unusable. The number 5 is no
        // colour, yet "red" from the other group is not taken; likewise 7.5 is no whole radius,
        // and the default 15 stands rather than 7 or 3. Mode names ignore case, and the scale may
        // be a number as well as text.
        QVERIFY(writeBytes(file, R"({
            "LumoraQtWidgets": {"ThemeColor": 5, "ThemeMode": "dark", "DpiScale": 1.25, "AcrylicBlurRadius": 7.5,
                                "LocaleName": "en_US", "AutoUpdateEnabled": true},
            "QLumoraWidgets": {"ThemeColor": "red", "ThemeMode": "Light"},
            "Material": {"AcrylicBlurRadius": 3}
        })"));
        QSignalSpy loaded(config(), &LumoraConfig::configLoaded);
        QVERIFY(config()->load(file));
        QCOMPARE(loaded.count(), 1);
        QCOMPARE(config()->themeColor(), QColor(0x00, 0x9f, 0xaa));
        QCOMPARE(config()->themeMode(), Theme::Dark);
        QCOMPARE(config()->dpiScale(), QStringLiteral("1.25"));
        QCOMPARE(config()->acrylicBlurRadius(), 15);
        QCOMPARE(config()->localeName(), QStringLiteral("en_US"));
        QCOMPARE(config()->isAutoUpdateEnabled(), true);
    }

    void loadFallsBackToCompatibilityGroups()
    {
        const QString file = path(QStringLiteral("legacy.json"));
        // Without a kit group, values come from the other groups but pass the same corrections:
        // "150%" becomes "1.5", 99 is cut to 40 and the Mica request stays false.
        QVERIFY(writeBytes(file, R"({
            "QLumoraWidgets": {"ThemeMode": "dark", "ThemeColor": "\u0023ff0078d7", "FontFamilies": ["Ubuntu"]},
            "MainWindow": {"DpiScale": "150%", "MicaEnabled": true},
            "Folders": {"Download": "/srv/files"},
            "Material": {"AcrylicBlurRadius": 99}
        })"));
        // Switched on first, so that the load can be seen turning it off.
        config()->setAutoUpdateEnabled(true);
        QVERIFY(config()->load(file));
        QCOMPARE(config()->themeMode(), Theme::Dark);
        QCOMPARE(config()->themeColor(), QColor(0x00, 0x78, 0xd7));
        QCOMPARE(config()->fontFamilies(), QList<QString>({QStringLiteral("Ubuntu")}));
        QCOMPARE(config()->dpiScale(), QStringLiteral("1.5"));
        QCOMPARE(config()->isMicaEnabled(), false);
        QCOMPARE(config()->downloadFolder(), QStringLiteral("/srv/files"));
        QCOMPARE(config()->acrylicBlurRadius(), 40);
        // Only the kit group can keep automatic updates on.
        QCOMPARE(config()->isAutoUpdateEnabled(), false);
    }

    void loadCorrectsOddValues()
    {
        const QString file = path(QStringLiteral("odd.json"));
        QVERIFY(writeBytes(file, R"({
            "LumoraQtWidgets": {"ThemeMode": "Purple", "ThemeColor": "not a colour", "LocaleName": 3,
                                "DownloadFolder": 12, "FontFamilies": [" A ", "A", "", 4, "B"],
                                "AutoUpdateEnabled": "yes", "DpiScale": null}
        })"));
        // Most settings start away from their defaults, which shows whether an odd value resets a
        // setting or leaves it alone.
        config()->setThemeMode(Theme::Dark);
        config()->setLocaleName(QStringLiteral("zh_CN"));
        config()->setDownloadFolder(QStringLiteral("/tmp/x"));
        config()->setAutoUpdateEnabled(true);
        config()->setDpiScale(QStringLiteral("2"));
        QVERIFY(config()->load(file));
        QCOMPARE(config()->themeMode(), Theme::Light);
        QCOMPARE(config()->themeColor(), QColor(0x00, 0x9f, 0xaa));
        // The locale is the exception here: a value that is not text keeps the current name,
        // whereas mode, folder, automatic updates and scale return to their defaults.
        QCOMPARE(config()->localeName(), QStringLiteral("zh_CN"));
        QCOMPARE(config()->downloadFolder(), QStringLiteral("app/download"));
        // The number 4 is skipped like an empty name, and the rest of the list still counts.
        QCOMPARE(config()->fontFamilies(), QList<QString>({QStringLiteral("A"), QStringLiteral("B")}));
        QCOMPARE(config()->isAutoUpdateEnabled(), false);
        QCOMPARE(config()->dpiScale(), QStringLiteral("Auto"));
    }

    void emptyFontListKeepsFamilies()
    {
        const QString file = path(QStringLiteral("fonts.json"));
        // The kit group has the key, so "X" is not looked up although cleaning leaves the kit list
        // empty. The current families stay.
        QVERIFY(writeBytes(file, R"({"LumoraQtWidgets": {"FontFamilies": ["  "]}, "QLumoraWidgets": {"FontFamilies": ["X"]}})"));
        const QList<QString> before = config()->fontFamilies();
        QVERIFY(config()->load(file));
        QCOMPARE(config()->fontFamilies(), before);
    }

    void loadRefusesWhatIsNoSettingsObject_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("array root") << QByteArray(R"([{"LumoraQtWidgets": {"ThemeMode": "Dark"}}])");
        QTest::newRow("broken json") << QByteArray(R"({"LumoraQtWidgets": {"ThemeMode": "Dark")");
        QTest::newRow("empty") << QByteArray();
        // This row is well-formed JSON, so its size of more than 5 MiB is the reason for the
        // refusal, not a parse error.
        QTest::newRow("oversized") << QByteArray(R"({"a": ")") + QByteArray(5 * 1024 * 1024, 'x') + QByteArray(R"("})");
    }
    void loadRefusesWhatIsNoSettingsObject()
    {
        QFETCH(QByteArray, bytes);
        const QString file = path(QStringLiteral("refused.json"));
        QVERIFY(writeBytes(file, bytes));
        // Every row uses the same file name, so another one is set first to make load() cause a
        // real change. It happens before the spies exist, which therefore count only what load()
        // sends.
        config()->setFileName(path(QStringLiteral("other.json")));
        QSignalSpy loaded(config(), &LumoraConfig::configLoaded);
        QSignalSpy mode(config(), &LumoraConfig::themeModeChanged);
        QSignalSpy name(config(), &LumoraConfig::fileNameChanged);
        QVERIFY(!config()->load(file));
        QCOMPARE(loaded.count(), 0);
        QCOMPARE(mode.count(), 0);
        // Two of the rows ask for the dark mode; a refused file must not be applied even in part.
        QCOMPARE(config()->themeMode(), Theme::Light);
        // The name is taken before reading, so it sticks although nothing was read.
        QCOMPARE(name.count(), 1);
        QCOMPARE(config()->fileName(), file);
    }

    void loadNamesTheFileEvenWhenMissing()
    {
        const QString missing = path(QStringLiteral("missing.json"));
        QSignalSpy name(config(), &LumoraConfig::fileNameChanged);
        QVERIFY(!config()->load(missing));
        QCOMPARE(name.count(), 1);
        // The signal carries the new name. A failed load must not create the file either, as the
        // next check shows.
        QCOMPARE(name.first().first().toString(), missing);
        QVERIFY(!QFile::exists(missing));
    }
};

// The test class is declared in a source file, so its .moc file has to be included after it.
TMSL_TEST_MAIN(TstConfig)
#include "tst_config.moc"
