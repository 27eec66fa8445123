/*
 * Checks that installing a language returns its name and swaps the translated texts. The
 * application object holds one kit translator for Chinese and none for English. The tests share
 * that object, so each sets the language it needs first.
 */
#include "widgets/language.h"

#include "core/text/translation.h"
#include "kit/translator.h"
#include "tests/support/test_main.h"

#include <QCoreApplication>
#include <QTest>

using namespace tmsl;

class TstLanguage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void chineseInstallsTheKitTextsOnce()
    {
        QCoreApplication *app = QCoreApplication::instance();
        QCOMPARE(installLanguage(app, QStringLiteral("zh_CN")), QStringLiteral("zh_CN"));
        // Installing the same language again must leave a single translator, not stack a second
        // one.
        QCOMPARE(installLanguage(app, QStringLiteral("zh_CN")), QStringLiteral("zh_CN"));
        QCOMPARE(language(), QStringLiteral("zh_CN"));
        QCOMPARE(app->findChildren<LumoraQt::LumoraTranslator *>().size(), 1);
        QCOMPARE(translated("未配置"), QStringLiteral("未配置"));
    }

    void switchingLanguagesSwapsTheTexts()
    {
        QCoreApplication *app = QCoreApplication::instance();
        QCOMPARE(installLanguage(app, QStringLiteral("en_US")), QStringLiteral("en_US"));
        QVERIFY(app->findChildren<LumoraQt::LumoraTranslator *>().isEmpty());
        QCOMPARE(translated("未配置"), QStringLiteral("Not configured"));

        installLanguage(app, QStringLiteral("zh_CN"));
        QCOMPARE(app->findChildren<LumoraQt::LumoraTranslator *>().size(), 1);
        QCOMPARE(translated("未配置"), QStringLiteral("未配置"));
    }

    void withoutApplication()
    {
        // Without an application to hold a translator, the call still returns the language.
        QCOMPARE(installLanguage(nullptr, QStringLiteral("zh_CN")), QStringLiteral("zh_CN"));
    }
};

TMSL_TEST_GUILESS_MAIN(TstLanguage)
#include "tst_language.moc"
