// Every form the studio shows, the periodic task list of its preview, and the message boxes, walked
// in English and in Chinese, light and dark, in a main window of 1440 x 900: nothing a user reads is
// cut. Each run leaves a picture of every walked form in the build folder
// (form_fit/<language>-<form>.png) for a person to look at. The dialogs of the property forms and
// of the data page are walked beside it (tst_studio_dialogs_fit and its siblings).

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
        const auto row = themedRow();
        FitWindow &fit = row->fit;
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

    // The periodic task list of the preview page at its start size, one task running.
    void periodicTasksFit_data() { themedLanguages_data(); }
    void periodicTasksFit()
    {
        const auto row = themedRow();
        FitWindow &fit = row->fit;
        CommHub hub;
        ScriptLink link;
        link.setConnected(true);
        hub.addLink(&link, QStringLiteral("a"));
        PeriodicSender sender(&hub);
        EncodedCommand command;
        command.kind = EncodedCommand::Bytes;
        command.payload = "P";
        QString error;
        QVERIFY2(sender.start(QStringLiteral("w0"), QStringLiteral("Pump"), command, QStringLiteral("Text"),
                              hub.sendTargets(command), 1000, {}, &error, {}),
                 qPrintable(error));
        DialogWatcher watcher([this](QDialog *dialog) { lookAtDialog(dialog, QStringLiteral("dialog periodic tasks")); });
        openPeriodicTasks(&sender, fit.window.get());
        QVERIFY(QTest::qWaitFor([&] { return watcher.seen() == 1 && !activeModalDialog(); }, 5000));
        sender.stopAll();
        report();
    }

    // The kit message boxes the studio shows besides the save question, with their longest texts.
    void otherMessageBoxesFit_data() { themedLanguages_data(); }
    void otherMessageBoxesFit()
    {
        const auto row = themedRow();
        FitWindow &fit = row->fit;
        QString name;
        DialogWatcher watcher([&](QDialog *dialog) { lookAtDialog(dialog, QStringLiteral("message %1").arg(name)); });
        name = QStringLiteral("can staging failure");
        canStagingFailureNotice()(fit.window.get(), translated("找不到连接卡 %1").arg(QStringLiteral("canCard1")));
        struct Box {
            const char *name;
            QString title;
            QString content;
            QString yes;
            bool cancel;
        };
        const QList<Box> boxes = {
            {"rule changed", translated("联动规则已变化"),
             translated("规则名称“%1”已被其他规则使用，本次修改没有保存。").arg(QStringLiteral("start")), translated("确定"), false},
            {"outside assets", translated("打包工程文件夹以外的文件？"),
             translated("以下文件不在工程文件夹中，导出时会被复制进应用包：\n%1").arg(QStringLiteral("/home/user/images/logo.png")),
             translated("仍然导出"), true},
            {"update restored", translated("更新已完成，部分原有文件已保留到备份目录"),
             QStringLiteral("/home/user/.local/share/TamselStudio/backup"), translated("确定"), false}};
        for (const Box &box : boxes) {
            name = QString::fromLatin1(box.name);
            LumoraQt::MessageBox message(box.title, box.content, fit.window.get());
            message.yesButton()->setText(box.yes);
            if (box.cancel)
                message.cancelButton()->setText(translated("取消"));
            else
                message.hideCancelButton();
            message.exec();
        }
        QCOMPARE(watcher.seen(), 1 + int(boxes.size()));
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
