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
    void chineseInstallsTheKitTexts()
    {
        const qsizetype before = QCoreApplication::instance()->findChildren<LumoraQt::LumoraTranslator *>().size();
        QCOMPARE(installLanguage(QCoreApplication::instance(), QStringLiteral("zh_CN")), QStringLiteral("zh_CN"));
        QCOMPARE(language(), QStringLiteral("zh_CN"));
        QCOMPARE(QCoreApplication::instance()->findChildren<LumoraQt::LumoraTranslator *>().size(), before + 1);
        QCOMPARE(translated("未配置"), QStringLiteral("未配置"));
    }

    void englishInstallsTheTable()
    {
        const qsizetype before = QCoreApplication::instance()->findChildren<LumoraQt::LumoraTranslator *>().size();
        QCOMPARE(installLanguage(QCoreApplication::instance(), QStringLiteral("en_US")), QStringLiteral("en_US"));
        QCOMPARE(QCoreApplication::instance()->findChildren<LumoraQt::LumoraTranslator *>().size(), before);
        QCOMPARE(translated("未配置"), QStringLiteral("Not configured"));
    }

    void withoutApplication()
    {
        QCOMPARE(installLanguage(nullptr, QStringLiteral("zh_CN")), QStringLiteral("zh_CN"));
    }
};

TMSL_TEST_GUILESS_MAIN(TstLanguage)
#include "tst_language.moc"
