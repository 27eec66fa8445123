// The dialogs of the data page, walked in English and in Chinese, light and dark, in a main window
// of 1440 x 900: nothing a user reads is cut. Beside the forms' walk (tst_form_fit), which it would
// make too long.

#include "tests/studio/fit_walk.h"
#include "tests/support/test_main.h"

using namespace tmsl;
using namespace tmsl::test;

class TestStudioDialogsFitData : public FitWalk {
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
            openDialogsOf(fit.window.get(), opened, [&] {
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
};

TMSL_TEST_MAIN(TestStudioDialogsFitData)
#include "tst_studio_dialogs_fit_data.moc"
