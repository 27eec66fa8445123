// Every form the studio shows, walked in English and in Chinese in a main window of 1440 x 900:
// nothing a user reads is cut. Each run leaves a picture of every walked form in the build folder
// (form_fit/<language>-<form>.png) for a person to look at.

#include "core/catalog/widget_meta.h"
#include "designer/properties/property_editor.h"
#include "kit/dialog/message_box.h"
#include "kit/theme.h"
#include "studio/designer_page.h"
#include "studio/main_window.h"
#include "studio/project_data_page.h"
#include "studio/settings_page.h"
#include "tests/studio/designer_page_fixture.h"
#include "tests/studio/form_fit.h"
#include "tests/studio/main_window_fixture.h"
#include "tests/support/test_main.h"
#include "widgets/language.h"
#include "widgets/widget_factory.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScrollArea>

#include <memory>

using namespace tmsl;
using namespace tmsl::test;

namespace {

QString pictureFolder()
{
    return QStringLiteral(TMSL_FORM_FIT_FOLDER);
}

QJsonArray jsonArray(const char *text)
{
    return QJsonDocument::fromJson(text).array();
}

// One widget of every catalogue type, a point with an alarm and a rule that reads it.
Project everyWidget()
{
    QJsonArray widgets;
    int index = 0;
    for (const WidgetMeta &meta : builtinWidgets()) {
        widgets.append(widgetNode(meta.type, QStringLiteral("w%1").arg(index),
                                  {}, {{"x", 20 + (index % 10) * 130}, {"y", 20 + (index / 10) * 90}, {"w", 120}, {"h", 80}}));
        ++index;
    }
    Project project = projectWith(widgets);
    project.canvasWidth = 1400;
    project.canvasHeight = 1200;
    project.logic.insert(QStringLiteral("points"), jsonArray(R"([
        {"name": "T1", "initialValue": 0, "unit": "°C", "group": "Boiler"},
        {"name": "Pressure", "initialValue": 1}])"));
    project.logic.insert(QStringLiteral("alarms"), jsonArray(R"([
        {"id": "Alarm1", "condition": "T[\u0022T1\u0022] > 80", "level": 1, "ackRequired": true, "text": "Overheated"}])"));
    project.logic.insert(QStringLiteral("rules"), jsonArray(R"([
        {"name": "start", "enabled": true, "trigger": "startup"}])"));
    return project;
}

// The window at the size it opens with on a large screen, in the language given.
struct FitWindow {
    std::unique_ptr<MainWindow> window;

    explicit FitWindow(const QString &language)
    {
        installLanguage(qApp, language);
        window = std::make_unique<MainWindow>();
        window->resize(1440, 900);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        window->designPage()->load(everyWidget());
    }
    ~FitWindow()
    {
        window.reset();
        installLanguage(qApp, QStringLiteral("zh_CN"));
    }

    void settle() const
    {
        QCoreApplication::processEvents();
        QTest::qWait(1);
        QCoreApplication::processEvents();
    }
};

// The kit's dark theme for the scope's life, the light one after.
struct ThemeScope {
    explicit ThemeScope(bool dark)
    {
        LumoraQt::ThemeManager::instance()->setTheme(dark ? LumoraQt::Theme::Dark : LumoraQt::Theme::Light);
    }
    ~ThemeScope() { LumoraQt::ThemeManager::instance()->setTheme(LumoraQt::Theme::Light); }
    ThemeScope(const ThemeScope &) = delete;
    ThemeScope &operator=(const ThemeScope &) = delete;
};

} // namespace

class TestFormFit : public QObject {
    Q_OBJECT

    QStringList m_problems;
    QString m_language;

    // The problems of the root's visible widgets, and its picture.
    void look(QWidget *root, const QString &form, QWidget *picture = nullptr)
    {
        m_problems += formFitProblems(root, QStringLiteral("%1 %2").arg(m_language, form));
        QString name = form;
        name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_]+")), QStringLiteral("_"));
        (picture ? picture : root)->grab().save(QStringLiteral("%1/%2-%3.png").arg(pictureFolder(), m_language, name));
    }

    // Fails with the count and the first problems; all of them go to "<test>-<language>.txt"
    // beside the pictures.
    void report()
    {
        QFile list(QStringLiteral("%1/%2-%3.txt").arg(pictureFolder(), QString::fromLatin1(QTest::currentTestFunction()), m_language));
        if (list.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
            list.write(m_problems.join(u'\n').toUtf8());
        const QString summary =
            QStringLiteral("%1 problems, the first:\n%2").arg(m_problems.size()).arg(m_problems.mid(0, 20).join(u'\n'));
        QVERIFY2(m_problems.isEmpty(), qPrintable(summary));
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_settings = std::make_unique<MainWindowSettings>();
        QDir().mkpath(pictureFolder());
    }
    void cleanupTestCase() { m_settings.reset(); }
    void init() { m_problems.clear(); }

    void languages_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("en_US") << QStringLiteral("en_US");
        QTest::newRow("zh_CN") << QStringLiteral("zh_CN");
    }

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

    // The pages in both themes: the dark sheets must not change what fits.
    void themedLanguages_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("dark");
        for (const QString &language : {QStringLiteral("en_US"), QStringLiteral("zh_CN")}) {
            QTest::newRow(qPrintable(language + QStringLiteral(" light"))) << language << false;
            QTest::newRow(qPrintable(language + QStringLiteral(" dark"))) << language << true;
        }
    }

    void dataPagesFit_data() { themedLanguages_data(); }
    void dataPagesFit()
    {
        QFETCH(QString, language);
        QFETCH(bool, dark);
        m_language = dark ? language + QStringLiteral("-dark") : language;
        const ThemeScope theme(dark);
        FitWindow fit(language);
        ProjectDataPage *data = fit.window->dataPage();
        data->open(QStringLiteral("points"), QStringLiteral("T1"));
        fit.settle();
        look(fit.window.get(), QStringLiteral("data points"));
        if (auto *points = fit.window->findChild<QWidget *>(QStringLiteral("projectDataPoints")))
            points->grab().save(QStringLiteral("%1/%2-data_points_table.png").arg(pictureFolder(), m_language));
        data->open(QStringLiteral("alarms"), QStringLiteral("Alarm1"));
        fit.settle();
        look(fit.window.get(), QStringLiteral("data alarms"));
        data->open(QStringLiteral("rules"), QStringLiteral("start"));
        fit.settle();
        look(fit.window.get(), QStringLiteral("data rules"));
        fit.window->switchTo(fit.window->settingsPage());
        fit.settle();
        look(fit.window.get(), QStringLiteral("settings"));
        report();
    }

    void messageBoxesFit_data() { themedLanguages_data(); }
    void messageBoxesFit()
    {
        QFETCH(QString, language);
        QFETCH(bool, dark);
        m_language = dark ? language + QStringLiteral("-dark") : language;
        const ThemeScope theme(dark);
        FitWindow fit(language);
        DesignerPage *page = fit.window->designPage();
        page->designScene()->findItem(QStringLiteral("w0"))->setPropertyValue(QStringLiteral("text"), QStringLiteral("changed"));
        page->recordChange(QStringLiteral("edit"));
        ModalDialogDriver driver([this](QDialog *dialog) {
            // The box fades in: its panel is drawn without the dialog's opacity.
            auto *box = qobject_cast<LumoraQt::MessageBox *>(dialog);
            look(dialog, QStringLiteral("save question"), box ? box->widget() : nullptr);
            dialog->reject();
        });
        page->maybeSave();
        QVERIFY(driver.answered());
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

private:
    std::unique_ptr<MainWindowSettings> m_settings;
};

TMSL_TEST_MAIN(TestFormFit)
#include "tst_form_fit.moc"
