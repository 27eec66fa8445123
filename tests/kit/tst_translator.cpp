/*
 * Checks which catalogue LumoraTranslator picks for a locale, what the catalogues contain, and how
 * installLumoraTranslator() hooks one into the application. The first two tests and most of the
 * third work on local translator objects that are never installed, so they cannot affect each
 * other. The last test does install one, for the whole process, and takes it out again before it
 * ends. Lookups go by context and source text together, so the strings in the tables must match
 * the catalogue entries exactly.
 */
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
        // Taiwan and Macau have no catalogue name of their own here and share zh_HK, while
        // Singapore, further down, falls to zh_CN.
        QTest::newRow("zh_TW") << QLocale(QStringLiteral("zh_TW")) << QStringLiteral("zh_HK");
        QTest::newRow("zh_MO") << QLocale(QStringLiteral("zh_MO")) << QStringLiteral("zh_HK");
        QTest::newRow("zh_HK") << QLocale(QStringLiteral("zh_HK")) << QStringLiteral("zh_HK");
        // With no territory given, the script alone has to lead to zh_HK.
        QTest::newRow("traditional script")
            << QLocale(QLocale::Chinese, QLocale::TraditionalHanScript, QLocale::AnyTerritory) << QStringLiteral("zh_HK");
        QTest::newRow("zh_SG") << QLocale(QStringLiteral("zh_SG")) << QStringLiteral("zh_CN");
    }
    void localesFindTheirCatalogue()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, catalogue);
        // The constructor already loads the catalogue, so no load() call is needed before the
        // checks.
        LumoraTranslator translator(locale);
        QVERIFY(!translator.isEmpty());
        // The name in the path is that of the chosen catalogue and not of the locale: zh_TW must
        // end in qlumorawidgets.zh_HK.qm. The leading colon marks a Qt resource, so the catalogues
        // have to be built into the test program.
        QCOMPARE(translator.filePath(), QStringLiteral(":/qlumorawidgets/i18n/qlumorawidgets.%1.qm").arg(catalogue));
    }

    void catalogueTexts_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("context");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("translation");
        // Qt Test turns the plain literals into QString by reading them as UTF-8, so this source
        // has to stay UTF-8 encoded.
        QTest::newRow("weekday") << "zh_CN" << "LumoraQt::CalendarView" << "Mo" << "一";
        QTest::newRow("sunday") << "zh_CN" << "LumoraQt::FastCalendarView" << "Su" << "日";
        QTest::newRow("month") << "zh_CN" << "LumoraQt::MonthFormatter" << "January" << "一月";
        QTest::newRow("switch on") << "zh_CN" << "LumoraQt::SwitchButton" << "On" << "开";
        QTest::newRow("switch off") << "zh_CN" << "LumoraQt::SwitchButton" << "Off" << "关";
        // The same source text, Cancel, means undo in the edit menus and dismiss in the dialogs.
        // Only the context tells them apart, so 撤销 is expected here and 取消 in the next row.
        QTest::newRow("undo") << "zh_CN" << "LumoraQt::LineEditMenu" << "Cancel" << "撤销";
        QTest::newRow("dialog cancel") << "zh_CN" << "LumoraQt::MessageBoxBase" << "Cancel" << "取消";
        // The %1 has to survive translation, or there would be no place left to put the page
        // number.
        QTest::newRow("page") << "zh_CN" << "LumoraQt::PipsPager" << "Page %1" << "第 %1 页";
        QTest::newRow("edit colour") << "zh_CN" << "LumoraQt::ColorDialog" << "Edit Color" << "编辑颜色";
        QTest::newRow("plot export") << "zh_CN" << "LumoraQt::RealtimePlotWidget" << "Export CSV" << "导出 CSV";
        QTest::newRow("hk switch on") << "zh_HK" << "LumoraQt::SwitchButton" << "On" << "開";
        QTest::newRow("hk switch off") << "zh_HK" << "LumoraQt::SwitchButton" << "Off" << "關";
        QTest::newRow("hk undo") << "zh_HK" << "LumoraQt::TextEditMenu" << "Cancel" << "復原";
        QTest::newRow("hk page") << "zh_HK" << "LumoraQt::PipsPager" << "Page %1" << "第 %1 頁";
        QTest::newRow("hk edit colour") << "zh_HK" << "LumoraQt::ColorDialog" << "Edit Color" << "編輯色彩";
        QTest::newRow("hk dialog cancel") << "zh_HK" << "LumoraQt::Dialog" << "Cancel" << "取消";
        // The plot's context menu and export texts, every one in both catalogues.
        QTest::newRow("plot zh_CN View All") << "zh_CN" << "LumoraQt::RealtimePlotWidget" << "View All" << "查看全部";
        QTest::newRow("plot zh_CN Auto Range") << "zh_CN" << "LumoraQt::RealtimePlotWidget" << "Auto Range" << "自动范围";
        QTest::newRow("plot zh_CN Maximum visible points") << "zh_CN" << "LumoraQt::RealtimePlotWidget" << "Maximum visible points" << "最大显示点数";
        QTest::newRow("plot zh_CN Auto-scroll X") << "zh_CN" << "LumoraQt::RealtimePlotWidget" << "Auto-scroll X" << "X 轴自动滚动";
        QTest::newRow("plot zh_CN Auto Y Range") << "zh_CN" << "LumoraQt::RealtimePlotWidget" << "Auto Y Range" << "Y 轴自动范围";
        QTest::newRow("plot zh_CN Grid") << "zh_CN" << "LumoraQt::RealtimePlotWidget" << "Grid" << "网格";
        QTest::newRow("plot zh_CN Fill under curves") << "zh_CN" << "LumoraQt::RealtimePlotWidget" << "Fill under curves" << "曲线下方填充";
        QTest::newRow("plot zh_CN Points") << "zh_CN" << "LumoraQt::RealtimePlotWidget" << "Points" << "数据点";
        QTest::newRow("plot zh_CN Crosshair") << "zh_CN" << "LumoraQt::RealtimePlotWidget" << "Crosshair" << "十字光标";
        QTest::newRow("plot zh_CN Legend") << "zh_CN" << "LumoraQt::RealtimePlotWidget" << "Legend" << "图例";
        QTest::newRow("plot zh_CN Export image") << "zh_CN" << "LumoraQt::RealtimePlotWidget" << "Export image" << "导出图片";
        QTest::newRow("plot zh_CN Save CSV") << "zh_CN" << "LumoraQt::RealtimePlotWidget" << "Save CSV" << "保存 CSV";
        // Only the words change in the file filters; the pattern in brackets must stay as it is in
        // the source text.
        QTest::newRow("plot zh_CN CSV files (*.csv)") << "zh_CN" << "LumoraQt::RealtimePlotWidget" << "CSV files (*.csv)" << "CSV 文件 (*.csv)";
        QTest::newRow("plot zh_CN Save image") << "zh_CN" << "LumoraQt::RealtimePlotWidget" << "Save image" << "保存图片";
        QTest::newRow("plot zh_CN PNG images (*.png)") << "zh_CN" << "LumoraQt::RealtimePlotWidget" << "PNG images (*.png)" << "PNG 图片 (*.png)";
        // Some texts, such as this one, read the same in both catalogues, so these rows alone
        // would not reveal a mix-up of the two. Rows such as Auto Range, 自动范围 against 自動範圍, do.
        QTest::newRow("plot zh_HK View All") << "zh_HK" << "LumoraQt::RealtimePlotWidget" << "View All" << "查看全部";
        QTest::newRow("plot zh_HK Auto Range") << "zh_HK" << "LumoraQt::RealtimePlotWidget" << "Auto Range" << "自動範圍";
        QTest::newRow("plot zh_HK Maximum visible points") << "zh_HK" << "LumoraQt::RealtimePlotWidget" << "Maximum visible points" << "最大顯示點數";
        QTest::newRow("plot zh_HK Auto-scroll X") << "zh_HK" << "LumoraQt::RealtimePlotWidget" << "Auto-scroll X" << "X 軸自動滾動";
        QTest::newRow("plot zh_HK Auto Y Range") << "zh_HK" << "LumoraQt::RealtimePlotWidget" << "Auto Y Range" << "Y 軸自動範圍";
        QTest::newRow("plot zh_HK Grid") << "zh_HK" << "LumoraQt::RealtimePlotWidget" << "Grid" << "網格";
        QTest::newRow("plot zh_HK Fill under curves") << "zh_HK" << "LumoraQt::RealtimePlotWidget" << "Fill under curves" << "曲線下方填充";
        QTest::newRow("plot zh_HK Points") << "zh_HK" << "LumoraQt::RealtimePlotWidget" << "Points" << "數據點";
        // The navigation panel's button tool tips.
        QTest::newRow("panel zh_CN Back") << "zh_CN" << "LumoraQt::NavigationPanel" << "Back" << "返回";
        QTest::newRow("panel zh_CN Open") << "zh_CN" << "LumoraQt::NavigationPanel" << "Open Navigation" << "打开导航";
        QTest::newRow("panel zh_CN Close") << "zh_CN" << "LumoraQt::NavigationPanel" << "Close Navigation" << "关闭导航";
        QTest::newRow("panel zh_HK Back") << "zh_HK" << "LumoraQt::NavigationPanel" << "Back" << "返回";
        QTest::newRow("panel zh_HK Open") << "zh_HK" << "LumoraQt::NavigationPanel" << "Open Navigation" << "開啟導覽";
        QTest::newRow("panel zh_HK Close") << "zh_HK" << "LumoraQt::NavigationPanel" << "Close Navigation" << "關閉導覽";
        // The zh_HK plot rows go on here after the panel rows; this half includes Export CSV.
        QTest::newRow("plot zh_HK Crosshair") << "zh_HK" << "LumoraQt::RealtimePlotWidget" << "Crosshair" << "十字光標";
        QTest::newRow("plot zh_HK Legend") << "zh_HK" << "LumoraQt::RealtimePlotWidget" << "Legend" << "圖例";
        QTest::newRow("plot zh_HK Export CSV") << "zh_HK" << "LumoraQt::RealtimePlotWidget" << "Export CSV" << "匯出 CSV";
        QTest::newRow("plot zh_HK Export image") << "zh_HK" << "LumoraQt::RealtimePlotWidget" << "Export image" << "匯出圖片";
        QTest::newRow("plot zh_HK Save CSV") << "zh_HK" << "LumoraQt::RealtimePlotWidget" << "Save CSV" << "儲存 CSV";
        QTest::newRow("plot zh_HK CSV files (*.csv)") << "zh_HK" << "LumoraQt::RealtimePlotWidget" << "CSV files (*.csv)" << "CSV 檔案 (*.csv)";
        QTest::newRow("plot zh_HK Save image") << "zh_HK" << "LumoraQt::RealtimePlotWidget" << "Save image" << "儲存圖片";
        QTest::newRow("plot zh_HK PNG images (*.png)") << "zh_HK" << "LumoraQt::RealtimePlotWidget" << "PNG images (*.png)" << "PNG 圖片 (*.png)";
    }
    void catalogueTexts()
    {
        QFETCH(QString, locale);
        QFETCH(QString, context);
        QFETCH(QString, source);
        QFETCH(QString, translation);
        // The braces are needed: with parentheses the line would declare a function taking a
        // QLocale named locale.
        LumoraTranslator translator{QLocale(locale)};
        // The translator is asked directly, so a missing entry gives an empty string and fails the
        // comparison instead of falling back to the source text. The temporary UTF-8 arrays live
        // until the whole expression ends, which keeps both pointers valid during the call.
        QCOMPARE(translator.translate(context.toUtf8().constData(), source.toUtf8().constData()), translation);
    }

    void localeWithoutCatalogueStaysEmpty()
    {
        LumoraTranslator translator{QLocale(QStringLiteral("en_US"))};
        // A locale without a catalogue is not an error: the object is merely empty. It can still
        // be used, as a failed load() for German does not stop the later one for zh_CN from
        // succeeding.
        QVERIFY(translator.isEmpty());
        QVERIFY(!translator.load(QLocale(QStringLiteral("de_DE"))));
        QVERIFY(translator.load(QLocale(QStringLiteral("zh_CN"))));
        // Two separate reasons give a null result: no catalogue for the locale here, and no
        // application in the next line, although zh_CN does have a catalogue. Callers therefore
        // have to check the pointer before using it.
        QCOMPARE(installLumoraTranslator(QCoreApplication::instance(), QLocale(QStringLiteral("en_US"))), nullptr);
        QCOMPARE(installLumoraTranslator(nullptr, QLocale(QStringLiteral("zh_CN"))), nullptr);
    }

    void installedTranslatorServesTheApplication()
    {
        LumoraTranslator *translator = installLumoraTranslator(QCoreApplication::instance(), QLocale(QStringLiteral("zh_CN")));
        QVERIFY(translator);
        // The application becomes the parent, so a translator that nobody removes is destroyed
        // along with it.
        QCOMPARE(translator->parent(), QCoreApplication::instance());
        // This goes through the application and not the translator object, which proves that the
        // catalogue is really installed.
        QCOMPARE(QCoreApplication::translate("LumoraQt::TimePicker", "hour"), QStringLiteral("时"));
        // The translator is taken out before it is deleted, so the application no longer consults
        // it. Deleting a child also detaches it from its parent, so the application will not
        // delete it a second time.
        QCoreApplication::removeTranslator(translator);
        delete translator;
        // With no translator left, Qt returns the source text, so "hour" shows that nothing of the
        // installation remains.
        QCOMPARE(QCoreApplication::translate("LumoraQt::TimePicker", "hour"), QStringLiteral("hour"));
    }
};

// The last two tests need a live QCoreApplication: without one, installLumoraTranslator() would be
// handed null and return null.
TMSL_TEST_GUILESS_MAIN(TstTranslator)
#include "tst_translator.moc"
