/*
 * Checks the translation from Chinese source text to English: loading JSON tables, looking texts
 * up, choosing a language and installing it in the application. The executable has two roles:
 * normally it runs the tests, and with --resolve it prints one resolved language and exits, which
 * lets a test try other system languages. The tests share one application object and its current
 * language, so their order matters.
 */
#include "core/text/translation.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <cstring>

using namespace tmsl;

namespace {

// Returns an empty path if the file cannot be opened or is written short. The QFile closes on
// return, so the table is complete on disk before a translator reads it. The directory must
// outlive the reading, because QTemporaryDir deletes its content when destroyed.
QString writeTable(const QTemporaryDir &dir, const char *name, const QByteArray &json)
{
    const QString path = dir.filePath(QString::fromLatin1(name));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(json) != json.size())
        return {};
    return path;
}

// The system language is read from the environment when the application starts, so each case
// runs in a process of its own.
QString resolveInProcess(const QString &setting, const QString &lang)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // LC_ALL and LC_MESSAGES take precedence over LANG. If they were inherited, the result would
    // follow the machine running the test and not the case.
    env.remove(QStringLiteral("LC_ALL"));
    env.remove(QStringLiteral("LC_MESSAGES"));
    env.insert(QStringLiteral("LANG"), lang + QStringLiteral(".UTF-8"));
    env.insert(QStringLiteral("LANGUAGE"), lang);
    process.setProcessEnvironment(env);
    // Starts this same executable. main() answers --resolve before it reaches the tests, so the
    // child does not start children of its own.
    process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--resolve"), setting});
    // A child that hangs or cannot be started gives a word that is no language code, so the
    // comparison in the caller fails and shows it.
    if (!process.waitForFinished(30000))
        return QStringLiteral("timeout");
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

} // namespace

class TstTranslation : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Has to stay the first test: Qt Test runs the slots in the order of declaration, and later
    // ones call applyLanguage(), which changes what language() returns.
    void languageIsChineseBeforeApply()
    {
        QCOMPARE(language(), QStringLiteral("zh_CN"));
    }

    void tableAnswersEveryContextExactly()
    {
        QTemporaryDir dir;
        TableTranslator translator;
        QVERIFY(translator.isEmpty());
        // Besides one normal entry the table holds an empty text and a number; neither prevents
        // loading.
        QVERIFY(translator.loadTable(writeTable(dir, "en.json", R"({"未绑定": "Unbound", "空": "", "数": 3})")));
        QVERIFY(!translator.isEmpty());
        QCOMPARE(translator.translate("tmsl", "未绑定"), QStringLiteral("Unbound"));
        QCOMPARE(translator.translate("tmsl::CanMonitor", "未绑定"), QStringLiteral("Unbound"));
        // Source texts must match to the last character: a trailing blank is enough to miss. The
        // checks ask for a null string because Qt moves on to the next translator, or to the
        // source text, only on null; an empty but non-null string would be shown as the
        // translation.
        QVERIFY(translator.translate("tmsl", "未绑定 ").isNull());
        QVERIFY(translator.translate("tmsl", "空").isNull());
        QVERIFY(translator.translate("tmsl", nullptr).isNull());
    }

    void disambiguatedEntryComesFirst()
    {
        QTemporaryDir dir;
        TableTranslator translator;
        // A disambiguated key is the source text, a bar and the disambiguation. The lookup tries
        // that key first and then the plain one, and an empty disambiguation counts as none.
        QVERIFY(translator.loadTable(writeTable(dir, "en.json", R"({"关闭": "Off", "关闭|dialog button": "Close"})")));
        QCOMPARE(translator.translate("tmsl", "关闭", "dialog button"), QStringLiteral("Close"));
        QCOMPARE(translator.translate("tmsl", "关闭", ""), QStringLiteral("Off"));
        QCOMPARE(translator.translate("tmsl", "关闭"), QStringLiteral("Off"));
        // A disambiguation without an entry of its own falls back to the plain text.
        QCOMPARE(translator.translate("tmsl", "关闭", "menu"), QStringLiteral("Off"));
        QVERIFY(translator.translate("tmsl", "打开", "dialog button").isNull());
    }

    void badTableKeepsThePreviousOne_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("array") << QByteArray(R"(["未绑定", "Unbound"])");
        QTest::newRow("syntax error") << QByteArray(R"({"未绑定": )");
    }
    void badTableKeepsThePreviousOne()
    {
        QFETCH(QByteArray, json);
        QTemporaryDir dir;
        TableTranslator translator;
        QVERIFY(translator.loadTable(writeTable(dir, "good.json", R"({"上位机": "HMI"})")));
        QVERIFY(!translator.loadTable(writeTable(dir, "bad.json", json)));
        QVERIFY(!translator.loadTable(dir.filePath(QStringLiteral("missing.json"))));
        // Both failed loads, a bad file and a missing one, must leave the first table in use, so
        // its entry still answers.
        QCOMPARE(translator.translate("tmsl", "上位机"), QStringLiteral("HMI"));
    }

    void builtInTableHoldsTheExamples()
    {
        TableTranslator translator;
        QVERIFY(translator.loadTable(QString::fromLatin1(kEnglishTable)));
        QCOMPARE(translator.translate("tmsl", "上位机"), QStringLiteral("HMI"));
        // One Chinese word, two meanings: the switch state and the dialog button.
        QCOMPARE(translator.translate("tmsl", "关闭"), QStringLiteral("Off"));
        QCOMPARE(translator.translate("tmsl", "关闭", kDialogButton), QStringLiteral("Close"));
        QCOMPARE(translator.translate("tmsl", "请输入整数"), QStringLiteral("Enter a whole number"));
        // The placeholder %1 has to survive in the English text, or there would be no place to
        // insert the line number.
        QCOMPARE(translator.translate("tmsl", "枚举映射第 %1 行无效：使用 数值=文字|#RRGGBB，数值不能重复"),
                 QStringLiteral("Invalid enum mapping at line %1: use value=text|#RRGGBB with unique numeric values"));
    }

    void resolveLanguage_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("system");
        QTest::addColumn<QString>("resolved");
        // A Chinese system of another region still resolves to zh_CN, the one Chinese code used
        // here, while German falls back to English.
        QTest::newRow("Auto on Taiwanese Chinese") << "Auto" << "zh_TW" << "zh_CN";
        QTest::newRow("Auto on German") << "Auto" << "de_DE" << "en_US";
        QTest::newRow("empty on Chinese") << "" << "zh_CN" << "zh_CN";
        // Codes are matched exactly, so "zh_cn" acts like Auto. The German system makes this
        // visible: had the code been accepted, the result would be zh_CN and not en_US.
        QTest::newRow("lower-case code follows system") << "zh_cn" << "de_DE" << "en_US";
        QTest::newRow("explicit English on Chinese") << "en_US" << "zh_CN" << "en_US";
        QTest::newRow("explicit Chinese on German") << "zh_CN" << "de_DE" << "zh_CN";
    }
    void resolveLanguage()
    {
        QFETCH(QString, setting);
        QFETCH(QString, system);
        QFETCH(QString, resolved);
        QCOMPARE(resolveInProcess(setting, system), resolved);
    }

    void englishIsInstalledAndEmptyTextNotLookedUp()
    {
        QCOMPARE(applyLanguage(QCoreApplication::instance(), QStringLiteral("en_US")), QStringLiteral("en_US"));
        QCOMPARE(language(), QStringLiteral("en_US"));
        QCOMPARE(translated("未绑定"), QStringLiteral("Unbound"));
        QCOMPARE(translated(QStringLiteral("上位机")), QStringLiteral("HMI"));
        // Goes through Qt's own lookup with an unrelated context, which proves that the translator
        // is installed in the application and ignores the context.
        QCOMPARE(QCoreApplication::translate("SomeWidget", "上位机"), QStringLiteral("HMI"));
        QVERIFY(translated(QString()).isEmpty());
        // A text without an entry comes back unchanged.
        QCOMPARE(translated(QStringLiteral("不在表中")), QStringLiteral("不在表中"));
    }

    void generationMovesWithEveryChangeOfTexts_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("language applied") << QStringLiteral("apply");
        QTest::newRow("same language applied again") << QStringLiteral("apply again");
        QTest::newRow("translator installed") << QStringLiteral("install");
        QTest::newRow("translator removed") << QStringLiteral("remove");
        QTest::newRow("table loaded into an installed translator") << QStringLiteral("load");
    }
    void generationMovesWithEveryChangeOfTexts()
    {
        QFETCH(QString, change);
        QCoreApplication *app = QCoreApplication::instance();
        QTemporaryDir dir;
        const QString path = writeTable(dir, "t.json", R"({"未绑定": "Unbound"})");
        QVERIFY(!path.isEmpty());
        TableTranslator translator;
        // Each row needs its own start: "remove" begins with a loaded and installed translator,
        // "install" with a loaded one, "load" with an installed but empty one. For an empty
        // translator installTranslator() returns false although it keeps it, so that result is not
        // verified.
        if (change == QLatin1String("remove") || change == QLatin1String("install"))
            QVERIFY(translator.loadTable(path));
        if (change == QLatin1String("remove"))
            QVERIFY(QCoreApplication::installTranslator(&translator));
        // An empty translator is held all the same and answers once it has a table.
        if (change == QLatin1String("load"))
            QCoreApplication::installTranslator(&translator);
        applyLanguage(app, QStringLiteral("zh_CN"));

        // Read after all the preparation, since installing, loading and applying move the number
        // themselves. Reading it again or translating a text must not move it, or the final check
        // would pass without the change under test.
        const quint64 before = translationGeneration();
        QCOMPARE(translationGeneration(), before);
        // Only the "remove" row already has a filled translator installed, which answers in
        // English even though the language is Chinese.
        QCOMPARE(translated("未绑定"), change == QLatin1String("remove") ? QStringLiteral("Unbound") : QStringLiteral("未绑定"));
        QCOMPARE(translationGeneration(), before);

        // "apply again" sets zh_CN, which is already in force; the number must move all the same.
        if (change == QLatin1String("apply") || change == QLatin1String("apply again"))
            applyLanguage(app, change == QLatin1String("apply") ? QStringLiteral("en_US") : QStringLiteral("zh_CN"));
        else if (change == QLatin1String("install"))
            QVERIFY(QCoreApplication::installTranslator(&translator));
        else if (change == QLatin1String("remove"))
            QVERIFY(QCoreApplication::removeTranslator(&translator));
        else
            QVERIFY(translator.loadTable(path));
        QVERIFY(translationGeneration() != before);
        // Puts Chinese back for the next row. The local translator needs no cleanup, as
        // QTranslator removes itself from the application when destroyed.
        applyLanguage(app, QStringLiteral("zh_CN"));
    }

    void switchingLanguageKeepsOneTable()
    {
        QCoreApplication *app = QCoreApplication::instance();
        applyLanguage(app, QStringLiteral("en_US"));
        applyLanguage(app, QStringLiteral("en_US"));
        // The translator set by applyLanguage() is a direct child of the application, so counting
        // children shows that a second call does not add another.
        QCOMPARE(app->findChildren<TableTranslator *>(Qt::FindDirectChildrenOnly).size(), 1);
        QCOMPARE(translated("未绑定"), QStringLiteral("Unbound"));

        applyLanguage(app, QStringLiteral("zh_CN"));
        // Chinese is the source language and needs no table, so the child must be gone. Applying
        // English afterwards has to create a working one again.
        QVERIFY(app->findChildren<TableTranslator *>(Qt::FindDirectChildrenOnly).isEmpty());
        QCOMPARE(translated("未绑定"), QStringLiteral("未绑定"));

        applyLanguage(app, QStringLiteral("en_US"));
        QCOMPARE(translated("未绑定"), QStringLiteral("Unbound"));
    }
};

// The application object comes first in both roles: resolving depends on the system language read
// at its start, and the tests install translators into it.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "--resolve") == 0) {
        // The parent takes the whole standard output as the answer, so nothing else may be printed
        // in this role.
        std::printf("%s\n", qPrintable(tmsl::resolveLanguage(QString::fromUtf8(argv[2]))));
        return 0;
    }
    TstTranslation test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_translation.moc"
