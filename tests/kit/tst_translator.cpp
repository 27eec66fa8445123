#include "kit/translator.h"
#include "tests/support/test_main.h"

#include <QCoreApplication>
#include <QTest>

using namespace LumoraQt;

class TstTranslator : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void localesFindTheirCatalogue_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("catalogue");
        QTest::newRow("zh_CN") << QLocale(QStringLiteral("zh_CN")) << QStringLiteral("zh_CN");
        QTest::newRow("zh_TW") << QLocale(QStringLiteral("zh_TW")) << QStringLiteral("zh_HK");
        QTest::newRow("zh_MO") << QLocale(QStringLiteral("zh_MO")) << QStringLiteral("zh_HK");
        QTest::newRow("zh_HK") << QLocale(QStringLiteral("zh_HK")) << QStringLiteral("zh_HK");
        QTest::newRow("traditional script")
            << QLocale(QLocale::Chinese, QLocale::TraditionalHanScript, QLocale::AnyTerritory) << QStringLiteral("zh_HK");
        QTest::newRow("zh_SG") << QLocale(QStringLiteral("zh_SG")) << QStringLiteral("zh_CN");
    }
    void localesFindTheirCatalogue()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, catalogue);
        LumoraTranslator translator(locale);
        QVERIFY(!translator.isEmpty());
        QCOMPARE(translator.filePath(), QStringLiteral(":/qlumorawidgets/i18n/qlumorawidgets.%1.qm").arg(catalogue));
    }

    void catalogueTexts_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("context");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("translation");
        QTest::newRow("weekday") << "zh_CN" << "LumoraQt::CalendarView" << "Mo" << "一";
        QTest::newRow("sunday") << "zh_CN" << "LumoraQt::FastCalendarView" << "Su" << "日";
        QTest::newRow("month") << "zh_CN" << "LumoraQt::MonthFormatter" << "January" << "一月";
        QTest::newRow("switch on") << "zh_CN" << "LumoraQt::SwitchButton" << "On" << "开";
        QTest::newRow("switch off") << "zh_CN" << "LumoraQt::SwitchButton" << "Off" << "关";
        QTest::newRow("undo") << "zh_CN" << "LumoraQt::LineEditMenu" << "Cancel" << "撤销";
        QTest::newRow("dialog cancel") << "zh_CN" << "LumoraQt::MessageBoxBase" << "Cancel" << "取消";
        QTest::newRow("page") << "zh_CN" << "LumoraQt::PipsPager" << "Page %1" << "第 %1 页";
        QTest::newRow("edit colour") << "zh_CN" << "LumoraQt::ColorDialog" << "Edit Color" << "编辑颜色";
        QTest::newRow("plot export") << "zh_CN" << "LumoraQt::RealtimePlotWidget" << "Export CSV" << "导出 CSV";
        QTest::newRow("hk switch on") << "zh_HK" << "LumoraQt::SwitchButton" << "On" << "開";
        QTest::newRow("hk switch off") << "zh_HK" << "LumoraQt::SwitchButton" << "Off" << "關";
        QTest::newRow("hk undo") << "zh_HK" << "LumoraQt::TextEditMenu" << "Cancel" << "復原";
        QTest::newRow("hk page") << "zh_HK" << "LumoraQt::PipsPager" << "Page %1" << "第 %1 頁";
        QTest::newRow("hk edit colour") << "zh_HK" << "LumoraQt::ColorDialog" << "Edit Color" << "編輯色彩";
        QTest::newRow("hk dialog cancel") << "zh_HK" << "LumoraQt::Dialog" << "Cancel" << "取消";
    }
    void catalogueTexts()
    {
        QFETCH(QString, locale);
        QFETCH(QString, context);
        QFETCH(QString, source);
        QFETCH(QString, translation);
        LumoraTranslator translator{QLocale(locale)};
        QCOMPARE(translator.translate(context.toUtf8().constData(), source.toUtf8().constData()), translation);
    }

    void localeWithoutCatalogueStaysEmpty()
    {
        LumoraTranslator translator{QLocale(QStringLiteral("en_US"))};
        QVERIFY(translator.isEmpty());
        QVERIFY(!translator.load(QLocale(QStringLiteral("de_DE"))));
        QVERIFY(translator.load(QLocale(QStringLiteral("zh_CN"))));
        QCOMPARE(installLumoraTranslator(QCoreApplication::instance(), QLocale(QStringLiteral("en_US"))), nullptr);
        QCOMPARE(installLumoraTranslator(nullptr, QLocale(QStringLiteral("zh_CN"))), nullptr);
    }

    void installedTranslatorServesTheApplication()
    {
        LumoraTranslator *translator = installLumoraTranslator(QCoreApplication::instance(), QLocale(QStringLiteral("zh_CN")));
        QVERIFY(translator);
        QCOMPARE(translator->parent(), QCoreApplication::instance());
        QCOMPARE(QCoreApplication::translate("LumoraQt::TimePicker", "hour"), QStringLiteral("时"));
        QCoreApplication::removeTranslator(translator);
        delete translator;
        QCOMPARE(QCoreApplication::translate("LumoraQt::TimePicker", "hour"), QStringLiteral("hour"));
    }
};

TMSL_TEST_GUILESS_MAIN(TstTranslator)
#include "tst_translator.moc"
