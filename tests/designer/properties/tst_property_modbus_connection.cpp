// The dialog that switches a byte-stream connection to a Modbus parser, answered as a user would.
#include "designer/properties/property_editor.h"

#include "designer/canvas/canvas_item.h"
#include "kit/combo/combo_box.h"
#include "tests/designer/properties/property_form_fixture.h"
#include "tests/designer/support/modal_dialog_driver.h"
#include "tests/support/test_main.h"
#include "widgets/ui_helpers.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

using namespace tmsl;
using namespace tmsl::test;

// Runs the Modbus connection dialog through the property editor and checks what it offers, what
// accepting it writes and when it must leave the card alone. Each test places connection cards and
// a NumericDisplay on the fixture's canvas, shows the display in the editor, and then calls
// editModbusConnection. The dialog is answered by the callback of a ModalDialogDriver, which has
// to be constructed before that call. The checks come after the call returns: first that the
// dialog was answered at all, then the card's properties and the settings the fixture recorded.
class PropertyModbusConnectionTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A card whose parser is not a Modbus one gets the default of its type, so TCP with "line"
    // expects modbus_tcp and a serial card without a parser expects modbus. A Modbus parser that
    // is already set, such as modbus_ascii, is kept.
    void preselectsTheParserOfTheCard_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QJsonObject>("properties");
        QTest::addColumn<QString>("parser");
        QTest::newRow("TCP on line") << "TcpConfigCard" << QJsonObject{{"defaultParser", "line"}} << "modbus_tcp";
        QTest::newRow("serial") << "SerialConfigCard" << QJsonObject{} << "modbus";
        QTest::newRow("ASCII kept") << "SerialConfigCard" << QJsonObject{{"defaultParser", "modbus_ascii"}}
                                    << "modbus_ascii";
    }

    void preselectsTheParserOfTheCard()
    {
        QFETCH(QString, type);
        QFETCH(QJsonObject, properties);
        QFETCH(QString, parser);
        PropertyFormFixture fixture;
        // The UDP card comes first so that card1 is the second entry; a dialog that just took the
        // first entry would fail the check on the selected card.
        fixture.place(QStringLiteral("UdpConfigCard"), {}, QStringLiteral("udp1"));
        fixture.place(type, properties, QStringLiteral("card1"));
        fixture.editor.showItem(fixture.place(QStringLiteral("NumericDisplay"), {}, QStringLiteral("w1")));
        fixture.editor.show();

        QString card;
        QString preselected;
        QStringList cards;
        // The controls are read while the dialog is open and their values copied into locals,
        // because the comparisons run only after editModbusConnection has returned.
        ModalDialogDriver driver([&](QDialog *dialog) {
            auto *connection = dialogControl<LumoraQt::ComboBox>(dialog, QStringLiteral("modbusConnectionCard"));
            card = selectedValue(connection);
            for (int i = 0; i < connection->count(); ++i)
                cards << connection->itemData(i).toString();
            preselected = selectedValue(dialogControl<LumoraQt::ComboBox>(dialog, QStringLiteral("modbusConnectionParser")));
            cancelDialog(dialog);
        });
        fixture.editor.editModbusConnection(QStringLiteral("card1"));
        QVERIFY(driver.answered());
        QCOMPARE(cards, (QStringList{"udp1", "card1"}));
        QCOMPARE(card, QStringLiteral("card1"));
        QCOMPARE(preselected, parser);
        // The dialog was cancelled, so no setting may have been recorded.
        QVERIFY(fixture.settings.isEmpty());
    }

    void acceptingSwitchesTheCard()
    {
        PropertyFormFixture fixture;
        CanvasItem *card = fixture.place(QStringLiteral("TcpConfigCard"),
                                         {{"defaultParser", "hex"}, {"parserConfig", QJsonObject{{"header", "AA"}}}},
                                         QStringLiteral("tcp1"));
        fixture.project.widgets = fixture.scene.widgetsJson();
        fixture.editor.showItem(fixture.place(QStringLiteral("NumericDisplay"), {}, QStringLiteral("w1")));
        fixture.editor.show();
        ModalDialogDriver driver([](QDialog *dialog) { acceptDialog(dialog); });
        // No card id is passed; tcp1 is the only connection on the canvas, and it is the one that
        // must change.
        fixture.editor.editModbusConnection(QString());
        QVERIFY(driver.answered());
        QCOMPARE(card->properties.value(QStringLiteral("defaultParser")).toString(), QStringLiteral("modbus_tcp"));
        // The header "AA" belonged to the hex parser and must not survive the switch. An absent
        // key and an empty object both pass, since toObject() gives an empty object for either.
        QCOMPARE(card->properties.value(QStringLiteral("parserConfig")).toObject(), QJsonObject());
        QCOMPARE(card->properties.value(QStringLiteral("receiveFrameTemplateIds")).toArray(), QJsonArray());
        // One entry with an empty key: the whole switch is recorded as a single setting change.
        QCOMPARE(fixture.settingKeys(), QStringList{QString()});
    }

    void theSameParserChangesNothing()
    {
        PropertyFormFixture fixture;
        CanvasItem *card =
            fixture.place(QStringLiteral("SerialConfigCard"), {{"defaultParser", "modbus"}}, QStringLiteral("com1"));
        fixture.editor.showItem(fixture.place(QStringLiteral("NumericDisplay"), {}, QStringLiteral("w1")));
        fixture.editor.show();
        // The copy keeps the old values even if the card is written to later, so the comparison
        // covers every property and not just the parser.
        const QJsonObject before = card->properties;
        ModalDialogDriver driver([](QDialog *dialog) { acceptDialog(dialog); });
        fixture.editor.editModbusConnection(QStringLiteral("com1"));
        QVERIFY(driver.answered());
        QCOMPARE(card->properties, before);
        QVERIFY(fixture.settings.isEmpty());
    }
};

TMSL_TEST_MAIN(PropertyModbusConnectionTest)
#include "tst_property_modbus_connection.moc"
