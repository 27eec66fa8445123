// The Modbus rows of the binding form: the function code filter, which read rows show, the point
// map picker with its cached map and what picking a point writes, and the 64-bit value validator.
#include "designer/properties/property_editor.h"

#include "core/pointmap/modbus_map.h"
#include "designer/canvas/canvas_item.h"
#include "designer/canvas/design_scene.h"
#include "designer/properties/connection_source_edit.h"
#include "designer/properties/property_editor_p.h"
#include "kit/combo/combo_box.h"
#include "kit/combo/editable_combo_box.h"
#include "kit/edit/line_edit.h"
#include "tests/designer/properties/property_form_fixture.h"
#include "tests/support/test_main.h"
#include "widgets/ui_helpers.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// Two points of one device, the second naming an enum table; a second table that no point uses.
ModbusMap pumpMap()
{
    ModbusMap map;
    map.device.name = QStringLiteral("Pump");
    // Picking a point carries this slave into the binding as mbSlaveFilter.
    map.device.defaultSlave = 3;
    ModbusMapPoint speed;
    speed.key = QStringLiteral("speed");
    speed.name = QStringLiteral("转速");
    speed.area = QStringLiteral("hr");
    speed.address = 100;
    speed.dataType = QStringLiteral("float32");
    speed.scale = 0.5;
    speed.decimals = 1;
    speed.unit = QStringLiteral("rpm");
    ModbusMapPoint mode;
    mode.key = QStringLiteral("mode");
    mode.name = QStringLiteral("模式");
    mode.area = QStringLiteral("ir");
    mode.address = 7;
    // Must equal a key of map.enums below, as the import after a pick finds the table's text by
    // this name.
    mode.enumTable = QStringLiteral("Modes");
    // The order matters to the tests: index 0 is speed and index 1 is mode, and removeLast() drops
    // mode to get a map that is told apart by its count of one.
    map.points = {speed, mode};
    map.enums.insert(QStringLiteral("Modes"), QStringLiteral("0=停止\n1=运行"));
    map.enums.insert(QStringLiteral("Faults"), QStringLiteral("0=正常\n1=故障"));
    return map;
}

// A saved pump map, a serial card mb1 that refers to it, and a display w1 bound to that card and
// shown in the editor. The count in reads lets tests tell a cached map from one loaded again. The
// folder is declared before the form, so it is destroyed after it and the map file exists as long
// as the editor does. The item pointer is the one returned by place().
struct MapFixture {
    QTemporaryDir dir;
    PropertyFormFixture form;
    int reads = 0;
    CanvasItem *item = nullptr;

    // The order is fixed: the file, project path, loader and card must be in place before
    // showItem, because building the form already resolves the map. A new fixture therefore starts
    // with reads at 1.
    explicit MapFixture(const QJsonObject &display = {})
    {
        QString error;
        // A QVERIFY here would merely return from the constructor and let the test go on without a
        // map, so a failed save ends the run.
        if (!pumpMap().save(dir.filePath(QStringLiteral("pump.mbmap.json")), &error))
            qFatal("map fixture: %s", qPrintable(error));
        // The card names its map by a relative path, which is resolved against the project's
        // folder, so both have to share the directory.
        form.project.filePath = dir.filePath(QStringLiteral("project.qdsn"));
        form.editor.loadModbusMap = [this](const QString &path) {
            ++reads;
            return ModbusMap::load(path);
        };
        form.place(QStringLiteral("SerialConfigCard"),
                   {{"defaultParser", "modbus"}, {"modbusMapFile", "pump.mbmap.json"}}, QStringLiteral("mb1"));
        item = form.place(QStringLiteral("NumericDisplay"), display, QStringLiteral("w1"));
        // The function code filter is set so that tests can see a pick remove it.
        item->binding = QJsonObject{{"parseMode", "Modbus"}, {"sourceCardId", "mb1"}, {"mbFcFilter", 3}};
        form.editor.showItem(item);
    }

    // Looked up on each call instead of being stored, because a pick or another showItem rebuilds
    // the form.
    LumoraQt::EditableComboBox *picker() const
    {
        return form.field<LumoraQt::EditableComboBox>(QStringLiteral("binding.mbMapSignal"));
    }

    void refreshPicker()
    {
        // Updates the picker directly for the route to mb1, without an edit in the form.
        form.editor.updateModbusMapPicker(currentWidgets(&form.project, &form.scene), DataRoute{"mb1", {}}, true);
    }
};

} // namespace

// Covers the Modbus rows at three levels: helpers used on their own, such as the function code
// combo and the integer validator, row visibility on a plain form, and the map picker on a
// MapFixture. Picker tests work either by calling the editor's methods directly or by setting text
// in the expression field, which stands for typing and makes the editor look at the route again.
class PropertyModbusRowsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void functionCodeFilterKeepsAnUnknownCode()
    {
        QWidget parent;
        // The parent is declared first and so outlives both combos; each one is deleted by its
        // unique_ptr and leaves the parent's child list before the parent is destroyed.
        std::unique_ptr<LumoraQt::ComboBox> known(makeModbusFcCombo(&parent, 3));
        QCOMPARE(known->count(), 5);
        QCOMPARE(known->currentData().toInt(), 3);
        QCOMPARE(known->itemText(0), QStringLiteral("不限功能码"));
        std::unique_ptr<LumoraQt::ComboBox> unknown(makeModbusFcCombo(&parent, 16));
        // Code 3 is among the five standard entries, while 16 is not and gets a sixth entry of its
        // own, so that a stored code is still shown and selected.
        QCOMPARE(unknown->count(), 6);
        QCOMPARE(unknown->text(), QStringLiteral("功能码 16"));
        QCOMPARE(unknown->currentData().toInt(), 16);
    }

    void readRowsFollowAreaBitAndType_data()
    {
        QTest::addColumn<QByteArray>("binding");
        QTest::addColumn<bool>("bit");
        QTest::addColumn<bool>("type");
        QTest::addColumn<bool>("order");
        // The rows narrow down step by step: coils need neither bit nor type, bit 3 of a register
        // leaves no type to choose, and with mbBit at -1 the type is shown. The register order
        // appears for float32, which spans two registers, but not for uint16, which fits in one.
        QTest::newRow("coils") << QByteArray(R"({"mbArea":"线圈"})") << false << false << false;
        QTest::newRow("register bit") << QByteArray(R"({"mbArea":"保持寄存器","mbBit":3})") << true << false << false;
        QTest::newRow("float32") << QByteArray(R"({"mbBit":-1,"mbDataType":"float32"})") << true << true << true;
        QTest::newRow("uint16") << QByteArray(R"({"mbArea":"输入寄存器","mbBit":-1,"mbDataType":"uint16"})") << true
                                << true << false;
    }

    void readRowsFollowAreaBitAndType()
    {
        QFETCH(QByteArray, binding);
        QFETCH(bool, bit);
        QFETCH(bool, type);
        QFETCH(bool, order);
        PropertyFormFixture fixture;
        fixture.editor.showItem(fixture.place(QStringLiteral("NumericDisplay")));
        // Called after showItem, since it works on rows that must already have been built.
        fixture.editor.setModbusReadFields(QJsonDocument::fromJson(binding).object(), QStringLiteral("binding.mbBit"),
                                           QStringLiteral("binding.mbDataType"), QStringLiteral("binding.mbRegOrder"));
        const auto shown = [&](const char *key) {
            // The editor is never shown in this test, so isVisible() would be false for every row;
            // isHidden() tells whether the row itself was hidden.
            return !fixture.editor.rows.value(QString::fromLatin1(key)).second->isHidden();
        };
        QCOMPARE(shown("binding.mbBit"), bit);
        QCOMPARE(shown("binding.mbDataType"), type);
        QCOMPARE(shown("binding.mbRegOrder"), order);
    }

    void pickerReadsTheMapOncePerPath()
    {
        MapFixture fixture;
        fixture.refreshPicker();
        fixture.refreshPicker();
        // The one read happened while the fixture built the form; both refreshes find the same
        // path in the cache.
        QCOMPARE(fixture.reads, 1);
        LumoraQt::EditableComboBox *picker = fixture.picker();
        QCOMPARE(picker->count(), 2);
        QCOMPARE(picker->itemText(0), QStringLiteral("转速 · speed · HR 100 (0x0064)"));
        QCOMPARE(picker->itemData(1).toString(), QStringLiteral("mode"));
        // The binding has no mbMapKey yet, so the picker lists the points without selecting one.
        QCOMPARE(picker->currentIndex(), -1);
        QVERIFY(!picker->isHidden());
        // Filling the picker must not count as an edit by the user.
        QVERIFY(fixture.form.modified.isEmpty());
    }

    void keystrokesFollowTheCardsOnTheCanvas()
    {
        MapFixture fixture;
        QCOMPARE(fixture.reads, 1);
        auto *expression = fixture.form.field<LumoraQt::LineEdit>(QStringLiteral("binding.expression"));
        QVERIFY(expression);
        expression->setText(QStringLiteral("value * 2"));
        expression->setText(QStringLiteral("value * 3"));
        // Both edits reach the binding, yet neither reads the file again.
        QCOMPARE(fixture.reads, 1);
        QCOMPARE(fixture.item->binding.value(QStringLiteral("expression")).toString(), QStringLiteral("value * 3"));

        // A card given another map on the canvas is what the next keystroke reads.
        ModbusMap other = pumpMap();
        other.points.removeLast();
        QString error;
        QVERIFY2(other.save(fixture.dir.filePath(QStringLiteral("other.mbmap.json")), &error), qPrintable(error));
        fixture.form.scene.findItem(QStringLiteral("mb1"))->properties.insert(QStringLiteral("modbusMapFile"),
                                                                             QStringLiteral("other.mbmap.json"));
        // The property was written straight into the item, so the test emits the scene's change
        // signal itself.
        Q_EMIT fixture.form.scene.modified(QString());
        expression->setText(QStringLiteral("value * 4"));
        // The path differs from the cached one, which costs one more read; the single point shows
        // that the list came from the new map.
        QCOMPARE(fixture.reads, 2);
        QCOMPARE(fixture.picker()->count(), 1);

        // So is a card added beside it: the binding no longer finds one connection alone.
        fixture.item->binding.remove(QStringLiteral("sourceCardId"));
        fixture.form.editor.showItem(nullptr);
        fixture.form.editor.showItem(fixture.item);
        QCOMPARE(fixture.picker()->count(), 1);
        // The form was rebuilt by the two showItem calls, so the field has to be looked up again.
        expression = fixture.form.field<LumoraQt::LineEdit>(QStringLiteral("binding.expression"));
        expression->setText(QStringLiteral("value * 6"));
        QVERIFY(!fixture.picker()->isHidden());
        fixture.form.place(QStringLiteral("SerialConfigCard"),
                           {{"defaultParser", "modbus"}, {"modbusMapFile", "pump.mbmap.json"}}, QStringLiteral("mb2"));
        Q_EMIT fixture.form.scene.modified(QString());
        expression->setText(QStringLiteral("value * 7"));
        // With mb1 and mb2 both possible, the route is no longer unique and there is no map to
        // offer.
        QVERIFY(fixture.picker()->isHidden());
    }

    // Typing keeps the route it resolved while the tree apart from bindings stays the same; every
    // change that can lead the route elsewhere shows the map it leads to on the next keystroke.
    void routingChangesAfterTypingShowTheirMap_data()
    {
        QTest::addColumn<QString>("change");
        // The number of points expected in the picker; a negative value means that the picker must
        // be hidden.
        QTest::addColumn<int>("points");
        QTest::newRow("card map file") << QStringLiteral("map") << 1;
        QTest::newRow("card id") << QStringLiteral("id") << -1;
        QTest::newRow("source connection") << QStringLiteral("source") << 1;
        QTest::newRow("project folder") << QStringLiteral("folder") << -1;
    }

    void routingChangesAfterTypingShowTheirMap()
    {
        QFETCH(QString, change);
        QFETCH(int, points);
        MapFixture fixture;
        ModbusMap other = pumpMap();
        other.points.removeLast();
        QString error;
        QVERIFY2(other.save(fixture.dir.filePath(QStringLiteral("other.mbmap.json")), &error), qPrintable(error));
        fixture.form.place(QStringLiteral("SerialConfigCard"),
                           {{"defaultParser", "modbus"}, {"modbusMapFile", "other.mbmap.json"}}, QStringLiteral("mb2"));
        fixture.form.editor.showItem(nullptr);
        fixture.form.editor.showItem(fixture.item);
        auto *expression = fixture.form.field<LumoraQt::LineEdit>(QStringLiteral("binding.expression"));
        QVERIFY(expression);
        // Two edits before the change make sure that a route has been resolved and used again, so
        // that the later keystroke has something outdated to replace.
        expression->setText(QStringLiteral("value * 2"));
        expression->setText(QStringLiteral("value * 3"));
        // Starting from two points makes the later count of one a real change.
        QCOMPARE(fixture.picker()->count(), 2);
        QVERIFY(!fixture.picker()->isHidden());

        CanvasItem *card = fixture.form.scene.findItem(QStringLiteral("mb1"));
        // Declared outside the branch so that the folder still exists when the keystroke below
        // looks for the map in it.
        QTemporaryDir elsewhere;
        if (change == QLatin1String("map")) {
            card->properties.insert(QStringLiteral("modbusMapFile"), QStringLiteral("other.mbmap.json"));
        } else if (change == QLatin1String("id")) {
            // The binding still names mb1, which no longer exists. No signal is emitted here or in
            // the map case, so the keystroke itself has to notice the difference.
            card->id = QStringLiteral("mb9");
        } else if (change == QLatin1String("source")) {
            auto *source = fixture.form.field<ConnectionSourceEdit>(QStringLiteral("binding.sourceCardId"));
            QVERIFY(source);
            QVERIFY(selectValue(source, QStringLiteral("mb2")));
            // Choosing the connection must have reached the binding first, since the route is
            // resolved from there.
            QCOMPARE(fixture.item->binding.value(QStringLiteral("sourceCardId")).toString(), QStringLiteral("mb2"));
        } else if (change == QLatin1String("folder")) {
            // The new folder holds no pump.mbmap.json, so the relative path of the unchanged card
            // leads nowhere.
            fixture.form.project.filePath = elsewhere.filePath(QStringLiteral("project.qdsn"));
        }
        expression->setText(QStringLiteral("value * 4"));
        if (points < 0) {
            QVERIFY(fixture.picker()->isHidden());
        } else {
            QVERIFY(!fixture.picker()->isHidden());
            QCOMPARE(fixture.picker()->count(), points);
        }
    }

    void missingMapHidesThePicker()
    {
        MapFixture fixture;
        fixture.form.place(QStringLiteral("SerialConfigCard"), {{"defaultParser", "modbus"}, {"modbusMapFile", "gone.json"}},
                           QStringLiteral("mb2"));
        // The route to mb2 is passed in directly; the item's binding still names mb1, whose map
        // was loaded when the form was built.
        fixture.form.editor.updateModbusMapPicker(currentWidgets(&fixture.form.project, &fixture.form.scene),
                                                  DataRoute{"mb2", {}}, true);
        QCOMPARE(fixture.picker()->count(), 0);
        QVERIFY(fixture.picker()->isHidden());
        // A failed load must also drop the earlier map, or the points of mb1 would remain
        // available under mb2.
        QVERIFY(!fixture.form.editor.modbusMapCache);
    }

    void pickingAPointWritesTheBinding()
    {
        // An empty unit and "自动" for the decimals count as not chosen, so the point may fill both
        // in.
        MapFixture fixture({{"unit", ""}, {"decimals", "自动"}});
        fixture.refreshPicker();
        // Goes through the picker as a user would, moving the index from -1 to 0, rather than
        // calling selectModbusMapPoint.
        fixture.picker()->setCurrentIndex(0);

        // QJsonObject keeps its keys sorted, so the compact text is stable and can be compared
        // whole. The area hr turns into "保持寄存器", address 100 into mbRegIndex and the map's slave 3
        // into mbSlaveFilter, while the fixture's mbFcFilter is gone.
        const QByteArray golden = R"j({"mbAccess":"R","mbArea":"保持寄存器","mbBit":-1,"mbDataType":"float32",)j"
                                  R"j("mbMapKey":"speed","mbPeriod":0,"mbRegIndex":100,"mbRegOrder":"大端(AB CD)",)j"
                                  R"j("mbScale":0.5,"mbSlaveFilter":3,)j"
                                  R"j("parseMode":"Modbus","sourceCardId":"mb1"})j";
        QCOMPARE(QJsonDocument(fixture.item->binding).toJson(QJsonDocument::Compact), golden);
        QCOMPARE(fixture.item->properties.value(QStringLiteral("unit")).toString(), QStringLiteral("rpm"));
        QCOMPARE(fixture.item->properties.value(QStringLiteral("decimals")).toString(), QStringLiteral("1"));
        // The binding and two properties change, but the pick is reported as one modification with
        // an empty label.
        QCOMPARE(fixture.form.modifiedLabels(), QStringList{QString()});
    }

    void pickingKeepsWhatTheWidgetHas()
    {
        // All three properties already hold a choice, so picking may change the binding but not
        // these. The table "Mine" stays even though the second point names "Modes".
        MapFixture fixture({{"unit", "m/s"}, {"decimals", "2"}, {"enumTable", "Mine"}});
        fixture.refreshPicker();
        fixture.form.editor.selectModbusMapPoint(0);
        fixture.refreshPicker();
        fixture.form.editor.selectModbusMapPoint(1);
        // Read when the form is built and once per rebuild after a pick; the refreshes in between
        // find the map of the same path and read nothing.
        QCOMPARE(fixture.reads, 3);
        QCOMPARE(fixture.item->properties.value(QStringLiteral("unit")).toString(), QStringLiteral("m/s"));
        QCOMPARE(fixture.item->properties.value(QStringLiteral("decimals")).toString(), QStringLiteral("2"));
        QCOMPARE(fixture.item->properties.value(QStringLiteral("enumTable")).toString(), QStringLiteral("Mine"));
        // The second pick replaces the key of the first.
        QCOMPARE(fixture.item->binding.value(QStringLiteral("mbMapKey")).toString(), QStringLiteral("mode"));
    }

    void anEnumClashImportsUnderAFreeName()
    {
        MapFixture fixture({{"enumTable", ""}});
        // The project has a table of the same name with other texts, so the map's table can
        // neither overwrite it nor be taken as the same.
        fixture.form.project.enumTables.insert(QStringLiteral("Modes"), QStringLiteral("0=关\n1=开"));
        fixture.refreshPicker();
        fixture.form.editor.selectModbusMapPoint(1);
        QCOMPARE(fixture.item->properties.value(QStringLiteral("enumTable")).toString(), QStringLiteral("Modes (2)"));
        QCOMPARE(fixture.form.project.enumTables.value(QStringLiteral("Modes (2)")).toString(),
                 QStringLiteral("0=停止\n1=运行"));
        // The scene has its own enum tables, which must receive the import along with the project.
        QCOMPARE(fixture.form.scene.enumTables(), fixture.form.project.enumTables);
        // The filter was 3, the code that reads holding registers, whereas mode lies in the input
        // registers; it must not remain beside the new point.
        QVERIFY(!fixture.item->binding.contains(QStringLiteral("mbFcFilter")));
    }

    void wideIntegersStayIntermediateOutOfRange_data()
    {
        QTest::addColumn<QString>("dataType");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("state");
        // The limits are exact: 2^64 - 1 is accepted and one more is not. For int64 the range runs
        // from -2^63 to 2^63 - 1, so 9223372036854775808 is acceptable only with its minus sign.
        // Being out of range gives Intermediate, which lets the user keep editing, while a
        // character the pattern forbids gives Invalid.
        QTest::newRow("uint64 max") << "uint64" << "18446744073709551615" << int(QValidator::Acceptable);
        QTest::newRow("uint64 over") << "uint64" << "18446744073709551616" << int(QValidator::Intermediate);
        QTest::newRow("uint64 minus") << "uint64" << "-1" << int(QValidator::Invalid);
        QTest::newRow("int64 min") << "int64" << "-9223372036854775808" << int(QValidator::Acceptable);
        QTest::newRow("int64 over") << "int64" << "9223372036854775808" << int(QValidator::Intermediate);
    }

    void wideIntegersStayIntermediateOutOfRange()
    {
        QFETCH(QString, dataType);
        QFETCH(QString, text);
        QFETCH(int, state);
        // The unsigned pattern leaves out the minus, which is why "-1" is refused as text before
        // its range matters.
        const QString pattern = dataType == QLatin1String("uint64") ? QStringLiteral("[+]?[0-9]*")
                                                                    : QStringLiteral("[+-]?[0-9]*");
        ModbusIntegerValidator validator(pattern, dataType);
        // validate() takes the cursor position by reference, so it needs a variable.
        int position = 0;
        QCOMPARE(int(validator.validate(text, position)), state);
    }
};

TMSL_TEST_MAIN(PropertyModbusRowsTest)
#include "tst_property_modbus_rows.moc"
