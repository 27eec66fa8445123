// Every dialog the property forms open, walked in English and in Chinese, light and dark, in a
// main window of 1440 x 900: nothing a user reads is cut. The longest walk, so a test of its own.

#include "tests/studio/fit_walk.h"
#include "tests/support/test_main.h"

using namespace tmsl;
using namespace tmsl::test;

class TestStudioDialogsFit : public FitWalk {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { startWalk(); }
    void cleanupTestCase() { endWalk(); }
    void init() { resetWalk(); }

    // Every dialog the property forms open: one look per opener across all widget types.
    void propertyDialogsFit_data() { themedLanguages_data(); }
    void propertyDialogsFit()
    {
        const auto row = themedRow();
        FitWindow &fit = row->fit;
        DesignerPage *page = fit.window->designPage();
        PropertyEditor *panel = page->propertyPanel();
        QSet<QString> opened;
        const auto restore = [&] {
            fit.window->switchTo(page);
            fit.settle();
        };
        panel->showItem(nullptr);
        fit.settle();
        openDialogsOf(panel, opened, restore);
        QStringList ids;
        for (int index = 0; index < builtinWidgets().size(); ++index)
            ids.append(QStringLiteral("w%1").arg(index));
        ids.append(QStringLiteral("bound"));
        for (const QString &id : std::as_const(ids)) {
            // A dialog may have rebuilt the form: look the item up each time.
            CanvasItem *item = page->designScene()->findItem(id);
            QVERIFY(item);
            panel->showItem(item);
            fit.settle();
            openDialogsOf(panel, opened, restore);
        }
        // The project's frame format as HEX fields: the preview and the editor show their byte views.
        Project hex = everyWidget();
        hex.serial.insert(QStringLiteral("parser"), QStringLiteral("hex"));
        hex.serial.insert(QStringLiteral("parserConfig"), QJsonDocument::fromJson(R"({
            "header": "AA 55", "footer": "", "fixedLength": 8,
            "fields": [["temperature", 2, 2, "uint16"], ["pressure", 4, 2, "int16"], ["state", 6, 1, "uint8"],
                       ["checksum", 7, 1, "uint8"]]})").object());
        page->load(hex);
        panel->showItem(nullptr);
        fit.settle();
        QSet<QString> hexOpened;
        openDialogsOf(panel, hexOpened, restore, QStringLiteral("hex dialog"));
        page->load(openerStates());
        QSet<QString> statesOpened;
        for (const QString &id : {QStringLiteral("s7Button"), QStringLiteral("s7Chart"), QStringLiteral("s7Display"),
                                  QStringLiteral("s7card"), QStringLiteral("modbusDisplay")}) {
            CanvasItem *item = page->designScene()->findItem(id);
            QVERIFY(item);
            panel->showItem(item);
            fit.settle();
            look(panel, QStringLiteral("state properties %1").arg(id), panel->widget());
            openDialogsOf(panel, statesOpened, restore, QStringLiteral("state dialog"));
        }
        expectDialogs({QStringLiteral("s7AddressBuilderDialog"), QStringLiteral("modbusConnectionDialog")});
        expectDialogs({QStringLiteral("receiveFrameFormatEditor"), QStringLiteral("receiveTextPreview"),
                       QStringLiteral("receiveFramePreview"), QStringLiteral("canChannelsEditor"),
                       QStringLiteral("canChannelParametersEditor"), QStringLiteral("canSignalEditor"),
                       QStringLiteral("canSignalPicker"), QStringLiteral("enumMappingEditor"),
                       QStringLiteral("projectDataSourceDialog"), QStringLiteral("tcpBatchEndpointDialog")});
        report();
    }
};

TMSL_TEST_MAIN(TestStudioDialogsFit)
#include "tst_studio_dialogs_fit.moc"
