// The dialogs the property forms open only in other states than the catalogue's defaults (a HEX
// frame format, S7 and CAN bindings, a Modbus slave, HEX templates), walked in English and in
// Chinese, light and dark, in a main window of 1440 x 900: nothing a user reads is cut.

#include "designer/can/can_signal_editor.h"
#include "tests/studio/fit_walk.h"
#include "tests/support/test_main.h"

using namespace tmsl;
using namespace tmsl::test;

class TestStudioDialogsFitStates : public FitWalk {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { startWalk(); }
    void cleanupTestCase() { endWalk(); }
    void init() { resetWalk(); }

    void stateDialogsFit_data() { themedLanguages_data(); }
    void stateDialogsFit()
    {
        const auto row = themedRow();
        FitWindow &fit = row->fit;
        DesignerPage *page = fit.window->designPage();
        PropertyEditor *panel = page->propertyPanel();
        const auto restore = [&] {
            fit.window->switchTo(page);
            fit.settle();
        };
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
        // The switch's signal is picked as the user would, so that its on and off values are asked.
        const auto pickSignal = panel->actionDialogs.canSignal;
        panel->actionDialogs.canSignal = [](auto &&...) {
            return std::optional<CanSignalSelection>(
                CanSignalSelection{QStringLiteral("can1"), QStringLiteral("Engine.Run"), QStringLiteral("Run"), QString()});
        };
        QSet<QString> statesOpened;
        // The line edit first: the send preview opens once per walk, and the others' are blocked.
        for (const QString &id : {QStringLiteral("sendLine"), QStringLiteral("s7Button"), QStringLiteral("s7Chart"), QStringLiteral("s7Display"),
                                  QStringLiteral("s7card"), QStringLiteral("modbusDisplay"), QStringLiteral("canDisplay"),
                                  QStringLiteral("canToggle"), QStringLiteral("tcpSlave"), QStringLiteral("tcp1"),
                                  QStringLiteral("rowTable")}) {
            CanvasItem *item = page->designScene()->findItem(id);
            QVERIFY(item);
            // The slave's registers show once it speaks Modbus TCP, which ends the Modbus offer.
            if (id == QLatin1String("tcpSlave"))
                item->setPropertyValue(QStringLiteral("defaultParser"), QStringLiteral("modbus_tcp"));
            panel->showItem(item);
            fit.settle();
            look(panel, QStringLiteral("state properties %1").arg(id), panel->widget());
            openDialogsOf(panel, statesOpened, restore, QStringLiteral("state dialog"));
        }
        panel->actionDialogs.canSignal = pickSignal;
        expectDialogs({QStringLiteral("receiveFramePreview"), QStringLiteral("s7AddressBuilderDialog"), QStringLiteral("modbusConnectionDialog"),
                       QStringLiteral("canBitBindingDialog"), QStringLiteral("switchWriteValuesDialog"),
                       QStringLiteral("modbusInitialValuesDialog"), QStringLiteral("receiveTemplateGroupDialog")});
        expectRowsOpened(statesOpened, {"记录列"});
        report();
    }
};

TMSL_TEST_MAIN(TestStudioDialogsFitStates)
#include "tst_studio_dialogs_fit_states.moc"
