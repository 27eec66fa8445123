// Every form the studio shows and every widget of the catalogue, walked in English and in Chinese,
// in a main window of 1440 x 900: nothing a user reads is cut. Each run leaves a picture of every
// walked form in the build folder (form_fit/<language>-<form>.png) for a person to look at. The
// dialogs and message boxes are walked beside it (tst_studio_dialogs_fit and its siblings).

#include "tests/studio/fit_walk.h"
#include "tests/support/test_main.h"

using namespace tmsl;
using namespace tmsl::test;

class TestFormFit : public FitWalk {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { startWalk(); }
    void cleanupTestCase() { endWalk(); }
    void init() { resetWalk(); }

    void propertyFormsFit_data() { languages_data(); }
    void propertyFormsFit()
    {
        QFETCH(QString, language);
        m_language = language;
        FitWindow fit(language);
        DesignerPage *page = fit.window->designPage();
        PropertyEditor *panel = page->propertyPanel();
        panel->showItem(nullptr);
        fit.settle();
        look(fit.window.get(), QStringLiteral("design page"));
        look(panel, QStringLiteral("project"), panel->widget());
        int index = 0;
        for (const WidgetMeta &meta : builtinWidgets()) {
            CanvasItem *item = page->designScene()->findItem(QStringLiteral("w%1").arg(index++));
            QVERIFY(item);
            panel->showItem(item);
            fit.settle();
            look(panel, QStringLiteral("properties %1").arg(meta.type), panel->widget());
        }
        // A few forms once more in the dark theme.
        const ThemeScope dark(true);
        for (const QString &id : {QString(), QStringLiteral("w0")}) {
            panel->showItem(id.isEmpty() ? nullptr : page->designScene()->findItem(id));
            fit.settle();
            look(panel, QStringLiteral("dark properties %1").arg(id.isEmpty() ? QStringLiteral("project") : id), panel->widget());
        }
        look(fit.window.get(), QStringLiteral("dark design page"));
        report();
    }

    void dataPagesFit_data() { themedLanguages_data(); }
    void dataPagesFit()
    {
        const auto row = themedRow();
        FitWindow &fit = row->fit;
        ProjectDataPage *data = fit.window->dataPage();
        data->open(QStringLiteral("points"), QStringLiteral("T1"));
        fit.settlePage(data);
        look(fit.window.get(), QStringLiteral("data points"));
        if (auto *points = fit.window->findChild<QWidget *>(QStringLiteral("projectDataPoints")))
            savePicture(points, QStringLiteral("%1/%2-data_points_table.png").arg(pictureFolder(), m_language));
        data->open(QStringLiteral("alarms"), QStringLiteral("Alarm1"));
        fit.settle();
        look(fit.window.get(), QStringLiteral("data alarms"));
        data->open(QStringLiteral("rules"), QStringLiteral("start"));
        fit.settle();
        look(fit.window.get(), QStringLiteral("data rules"));
        fit.window->switchTo(fit.window->settingsPage());
        fit.settlePage(fit.window->settingsPage());
        look(fit.window.get(), QStringLiteral("settings"));
        report();
    }

    // Every widget of the catalogue as the player builds it, at its own start size.
    void canvasWidgetsFit_data() { languages_data(); }
    void canvasWidgetsFit()
    {
        QFETCH(QString, language);
        m_language = language;
        installLanguage(qApp, language);
        for (const WidgetMeta &meta : builtinWidgets()) {
            QWidget host;
            std::unique_ptr<HmiWidget> widget(buildHmiWidget(meta.type, {}, &host, {}));
            QVERIFY2(widget, qPrintable(meta.type));
            host.resize(widget->size());
            host.show();
            QCoreApplication::processEvents();
            look(widget.get(), QStringLiteral("widget %1").arg(meta.type));
        }
        installLanguage(qApp, QStringLiteral("zh_CN"));
        report();
    }
};

TMSL_TEST_MAIN(TestFormFit)
#include "tst_form_fit.moc"
