// Application names as file names: the two safe forms and the length a name may have so that
// every file an export or the player makes from it can be created.
#include "core/document/safe_path_name.h"
#include "tests/support/test_main.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tmsl;

class TstSafePathName : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void appNamesFitAsFileNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qsizetype>("bytes");
        const QString press(1, QChar(0x6309)); // 3 bytes in UTF-8
        QTest::newRow("default") << QStringLiteral("上位机") << qsizetype(0);
        QTest::newRow("ASCII at the limit") << QString(248, QLatin1Char('a')) << qsizetype(0);
        QTest::newRow("ASCII one over") << QString(249, QLatin1Char('a')) << qsizetype(249);
        QTest::newRow("82 CJK, 246 bytes") << press.repeated(82) << qsizetype(0);
        QTest::newRow("82 CJK and two letters, 248 bytes") << press.repeated(82) + QStringLiteral("ab") << qsizetype(0);
        QTest::newRow("83 CJK, 249 bytes") << press.repeated(83) << qsizetype(249);
        QTest::newRow("90 CJK, 270 bytes") << press.repeated(90) << qsizetype(270);
        // The safe steps change the name: blanks around it go, forbidden characters become "_".
        QTest::newRow("trimmed blanks do not count") << QStringLiteral("   ") + QString(248, QLatin1Char('a')) + QStringLiteral("\t")
                                                     << qsizetype(0);
        QTest::newRow("forbidden characters keep their byte")
            << QString(124, QLatin1Char(':')) + QString(124, QLatin1Char('/')) << qsizetype(0);
        // The export drops trailing dots, the player keeps them: the longer form counts.
        QTest::newRow("trailing dots") << QString(248, QLatin1Char('a')) + QStringLiteral("....") << qsizetype(252);
        QTest::newRow("leading dots stay in the export form") << QStringLiteral("..") + QString(247, QLatin1Char('a')) << qsizetype(249);
    }
    void appNamesFitAsFileNames()
    {
        QFETCH(QString, name);
        QFETCH(qsizetype, bytes);
        const QString problem = appNameProblem(name);
        if (bytes > 0) {
            QCOMPARE(problem, QStringLiteral("应用名称过长：用作文件名时为 %1 字节，最多 248 字节").arg(bytes));
            return;
        }
        QCOMPARE(problem, QString());
        // Every name the check accepts gives files and folders the system can make.
        QTemporaryDir root;
        QVERIFY(root.isValid());
        // Joined by hand: a name starting with ":" would read as a resource path.
        const QString base = root.path() + QLatin1Char('/');
        const QString package = safeFileName(name);
        QVERIFY(QDir().mkdir(base + package));
        QFile archive(base + package + QStringLiteral(".tar.gz"));
        QVERIFY2(archive.open(QIODevice::WriteOnly), qPrintable(archive.errorString()));
        QFile icon(base + package + QLatin1Char('/') + package + QStringLiteral(".png"));
        QVERIFY2(icon.open(QIODevice::WriteOnly), qPrintable(icon.errorString()));
        const QString player = safePathName(name);
        QVERIFY(QDir().mkpath(base + QStringLiteral("data/") + player + QStringLiteral("/alarms")));
        QFile settings(base + player + QStringLiteral(".conf"));
        QVERIFY2(settings.open(QIODevice::WriteOnly), qPrintable(settings.errorString()));
    }

    void safeFileNameFollowsTheExportRules()
    {
        QCOMPARE(safeFileName(QStringLiteral("  a:b/c..  ")), QStringLiteral("a_b_c"));
        QCOMPARE(safeFileName(QStringLiteral("...")), QStringLiteral("Tamsel App"));
        QCOMPARE(safePathName(QStringLiteral("...")), QStringLiteral("TamselRuntime"));
    }
};

TMSL_TEST_APPLESS_MAIN(TstSafePathName)
#include "tst_safe_path_name.moc"
