// The dialogs of the data page, the periodic task list of the preview and the kit message boxes the
// studio shows, walked in English and in Chinese, light and dark, in a main window of 1440 x 900:
// nothing a user reads is cut. Beside the forms' walk (tst_form_fit), which they would make too
// long.

#include "tests/studio/fit_walk.h"
#include "tests/support/test_main.h"

using namespace tmsl;
using namespace tmsl::test;

class TestStudioDialogsFitPages : public FitWalk {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { startWalk(); }
    void cleanupTestCase() { endWalk(); }
    void init() { resetWalk(); }

    // The dialogs of the data page's points, alarms and rules, a point selected.
    void dataDialogsFit_data() { themedLanguages_data(); }
    void dataDialogsFit()
    {
        const auto row = themedRow();
        FitWindow &fit = row->fit;
        ProjectDataPage *data = fit.window->dataPage();
        // The Modbus import reads a table from the clipboard, so that its column mapping opens.
        m_fills.insert(QStringLiteral("modbusPointImportDialog"), [](QDialog *dialog) {
            QApplication::clipboard()->setText(QString::fromUtf8(modbusClipboardTable()));
            if (auto *paste = dialog->findChild<QAbstractButton *>(QStringLiteral("pasteModbusClipboard")))
                paste->click();
        });
        QSet<QString> opened;
        const QList<std::pair<QString, QString>> places = {
            {QStringLiteral("points"), QStringLiteral("T1")},
            {QStringLiteral("alarms"), QStringLiteral("Alarm1")},
            {QStringLiteral("rules"), QStringLiteral("start")}};
        for (const auto &[tab, item] : places) {
            data->open(tab, item);
            fit.settle();
            // Named captures: clang 14 cannot capture a structured binding.
            openDialogsOf(fit.window.get(), opened, [&, &tab = tab, &item = item] {
                data->open(tab, item);
                fit.settle();
            });
        }
        expectDialogs({QStringLiteral("dbcPointImportDialog"), QStringLiteral("modbusPointImportDialog"),
                       QStringLiteral("modbusColumnMapDialog"), QStringLiteral("routeMigrationDialog"),
                       QStringLiteral("automationRuleDialog"), QStringLiteral("pointGroupDialog")});
        // Modbus points of two slaves: the export asks which one to write.
        fit.window->designPage()->load(openerStates());
        data->open(QStringLiteral("points"), QStringLiteral("T1"));
        fit.settle();
        QSet<QString> exportOnly;
        for (const QPointer<QAbstractButton> &button : dialogOpeners(fit.window.get())) {
            if (button->objectName() != QLatin1String("exportModbusPoints"))
                exportOnly.insert(openerKey(button));
        }
        openDialogsOf(fit.window.get(), exportOnly, {}, QStringLiteral("export dialog"));
        expectDialogs({QStringLiteral("modbusExportRouteDialog")});
        // A connection card of the topology view: its menu moves the card's points elsewhere.
        auto *mode = fit.window->findChild<LumoraQt::ComboBox *>(QStringLiteral("pointNavigationMode"));
        auto *tree = fit.window->findChild<QTreeWidget *>(QStringLiteral("pointGroups"));
        QVERIFY(mode && tree);
        mode->setCurrentIndex(1);
        fit.settle();
        QTreeWidgetItem *card = nullptr;
        for (QTreeWidgetItemIterator it(tree); *it && !card; ++it) {
            if ((*it)->data(0, Qt::UserRole).toStringList() == QStringList{QStringLiteral("card"), QStringLiteral("serial")})
                card = *it;
        }
        QVERIFY(card);
        const int looks = openMenuDialogs(
            [&] { Q_EMIT tree->customContextMenuRequested(tree->visualItemRect(card).center()); },
            QStringLiteral("topology card"));
        QCOMPARE(looks, 1);
        mode->setCurrentIndex(0);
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
        // Generous: the dialog's fades run late on a loaded machine.
        QVERIFY(QTest::qWaitFor([&] { return watcher.seen() == 1 && !activeModalDialog(); }, 30000));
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
};

TMSL_TEST_MAIN(TestStudioDialogsFitPages)
#include "tst_studio_dialogs_fit_pages.moc"
