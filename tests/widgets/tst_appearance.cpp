/*
 * Saves the theme, accent colour and language to a JSON file in a temporary folder, loads them
 * again and checks what reaches the shared ThemeManager. That manager is a singleton, so init()
 * puts a known theme and accent back before each test and each data row. The table rows feed
 * handwritten JSON to applyAppearance and compare the outcome with those starting values. The
 * remaining tests cover a folder without the file and saves that cannot be completed.
 */
#include "tests/support/test_main.h"
#include "widgets/appearance.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace tmsl;
using LumoraQt::Theme;
using LumoraQt::ThemeManager;

Q_DECLARE_METATYPE(LumoraQt::Theme)

namespace {

// QVERIFY returns from this helper only: after a failed open the failure is recorded, but the
// calling test runs on. The file closes when the helper returns, so the content is on disk before
// it is read.
void writeAppearanceJson(const QString &folder, const QByteArray &content)
{
    QFile file(QDir(folder).filePath(QStringLiteral("appearance.json")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

} // namespace

class TstAppearance : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        ThemeManager::instance()->setTheme(Theme::Light);
        ThemeManager::instance()->setAccentColor(QColor(0x00, 0x78, 0xd4));
    }

    void roundTrip()
    {
        QTemporaryDir folder;
        QString error;
        QVERIFY(writeAppearance(folder.path(), Theme::Dark, QColor(0xAB, 0x12, 0xEF), QStringLiteral("en_US"), &error));
        QVERIFY(error.isEmpty());
        QFile file(QDir(folder.path()).filePath(QStringLiteral("appearance.json")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QCOMPARE(QJsonDocument::fromJson(text).object(),
                 (QJsonObject{{"Language", "en_US"}, {"ThemeColor", "\u0023ab12ef"}, {"ThemeMode", "Dark"}}));
        // Comparing the parsed objects says nothing about key order, so the order in the written
        // text is checked by position.
        QVERIFY(text.indexOf("Language") < text.indexOf("ThemeColor"));
        QVERIFY(text.indexOf("ThemeColor") < text.indexOf("ThemeMode"));

        // init() left the light theme and another accent, so the values checked below can only
        // come from the file.
        QVERIFY(applyAppearance(folder.path()));
        QCOMPARE(ThemeManager::instance()->theme(), Theme::Dark);
        QCOMPARE(ThemeManager::instance()->accentColor(), QColor(0xab, 0x12, 0xef));
        QCOMPARE(appearanceLanguage(folder.path()), QStringLiteral("en_US"));
    }

    void apply_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("applied");
        QTest::addColumn<Theme>("theme");
        QTest::addColumn<QColor>("accent");
        // The same accent as in init(); the two must change together, or rows that leave the
        // accent alone fail.
        const QColor kept(0x00, 0x78, 0xd4);
        // "\043" is the number sign: moc 6.4 stumbles over many literal ones in a file.
        QTest::newRow("lower-case mode") << QByteArray(R"({"ThemeMode": "dark"})") << true << Theme::Dark << kept;
        QTest::newRow("upper-case mode") << QByteArray(R"({"ThemeMode": "AUTO"})") << true << Theme::Auto << kept;
        QTest::newRow("unknown mode") << QByteArray(R"({"ThemeMode": "Night"})") << true << Theme::Light << kept;
        QTest::newRow("upper-case colour") << QByteArray("{\"ThemeColor\": \"\043FF8800\"}") << true << Theme::Light << QColor(0xff, 0x88, 0x00);
        QTest::newRow("colour name") << QByteArray(R"({"ThemeColor": "red"})") << true << Theme::Light << QColor(Qt::red);
        // "\043" takes three octal digits, so the text is the number sign and "12", too short for
        // a colour. The mode is a number, not a name. Neither value is used, yet the result is
        // true.
        QTest::newRow("malformed colour") << QByteArray("{\"ThemeColor\": \"\04312\", \"ThemeMode\": 3}") << true << Theme::Light << kept;
        // A valid object inside an array does not count: the top level must itself be an object.
        // An empty one is refused too, although unknown values in a filled one are not.
        QTest::newRow("array") << QByteArray(R"([{"ThemeMode": "Dark"}])") << false << Theme::Light << kept;
        QTest::newRow("empty object") << QByteArray("{}") << false << Theme::Light << kept;
        QTest::newRow("not json") << QByteArray("ThemeMode=Dark") << false << Theme::Light << kept;
    }
    void apply()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, applied);
        QFETCH(Theme, theme);
        QFETCH(QColor, accent);
        QTemporaryDir folder;
        writeAppearanceJson(folder.path(), content);
        QCOMPARE(applyAppearance(folder.path()), applied);
        QCOMPARE(ThemeManager::instance()->theme(), theme);
        QCOMPARE(ThemeManager::instance()->accentColor(), accent);
        QCOMPARE(appearanceLanguage(folder.path()), QString());
    }

    void missingFile()
    {
        QTemporaryDir folder;
        QVERIFY(!applyAppearance(folder.path()));
        QCOMPARE(appearanceLanguage(folder.path()), QString());
    }

    void failedWriteKeepsThePreviousFile()
    {
        QTemporaryDir folder;
        // This subfolder is never created, so the save has nowhere to put its file.
        const QString missing = QDir(folder.path()).filePath(QStringLiteral("absent"));
        QString error;
        QVERIFY(!writeAppearance(missing, Theme::Dark, Qt::red, QStringLiteral("zh_CN"), &error));
        QCOMPARE(error, QStringLiteral("无法写入 %1").arg(QDir::toNativeSeparators(QDir(missing).filePath(QStringLiteral("appearance.json")))));

        // A folder that refuses new files: the old file must survive the failed save.
        QVERIFY(writeAppearance(folder.path(), Theme::Dark, Qt::red, QStringLiteral("zh_CN")));
        // Without write permission on the folder, a Unix system lets an ordinary user create no
        // new file in it.
        QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        const bool refused = !writeAppearance(folder.path(), Theme::Light, Qt::blue, QStringLiteral("en_US"));
        // Restored before any check can leave the test, so that QTemporaryDir can delete the
        // folder's content.
        QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // Some systems and users, such as root, are not stopped by the permissions. The save then
        // succeeds and there is no old file to check.
        if (refused)
            QCOMPARE(appearanceLanguage(folder.path()), QStringLiteral("zh_CN"));
    }
};

TMSL_TEST_MAIN(TstAppearance)
#include "tst_appearance.moc"
