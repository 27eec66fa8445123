// The S7 address builder and the S7 rows of the property form: the address text of its parts,
// what the builder opens on and hands back, and how each row commits the whole S7 object.
#include "designer/properties/property_editor.h"

#include "core/catalog/widget_meta.h"
#include "designer/canvas/canvas_item.h"
#include "designer/canvas/design_scene.h"
#include "designer/properties/property_rows.h"
#include "kit/button/button.h"
#include "kit/combo/combo_box.h"
#include "kit/edit/line_edit.h"
#include "kit/spin/spin_box.h"
#include "kit/theme.h"
#include "tests/designer/support/modal_dialog_driver.h"
#include "tests/support/test_main.h"
#include "widgets/ui_helpers.h"

#include <QDir>
#include <QJsonObject>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <optional>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// Turns a type name from a test row into the data type that s7ButtonSummary() takes. The name has
// to be one S7::parseDataType() accepts; the assertion stops the test on an unknown one, so no
// check goes on with a default-made type.
S7::DataType s7TestType(const QString &name)
{
    S7::DataType type;
    const bool known = S7::parseDataType(name, &type);
    Q_ASSERT(known);
    return type;
}

// What the builder showed when it opened.
struct BuilderView {
    // Item data of the area box in list order; inputAreaOnlyForReading() compares the order as
    // well as the content.
    QStringList areas;
    QString area;
    int dbNumber = 0;
    // Kept apart from dbNumber because a hidden field still holds a number: "MW10" opens with
    // dbNumber 1 and dbShown false.
    bool dbShown = false;
    QString dataType;
    int byteOffset = 0;
    int bit = 0;
    bool bitShown = false;
    QString preview;
};

// Copies the state of the controls into plain values, so the view can still be checked after the
// dialog has closed. It has to be called from a step while the dialog is open; a test that changes
// a control and wants the effect calls it again.
BuilderView readBuilder(QDialog *dialog)
{
    BuilderView view;
    auto *area = dialogControl<LumoraQt::ComboBox>(dialog, QStringLiteral("s7BuilderArea"));
    for (int i = 0; i < area->count(); ++i)
        view.areas << area->itemData(i).toString();
    view.area = selectedValue(area);
    auto *db = dialogControl<LumoraQt::SpinBox>(dialog, QStringLiteral("s7BuilderDbNumber"));
    view.dbNumber = db->value();
    // isHidden() tells whether the field itself was hidden, whatever the state of its parents, so
    // the answer does not depend on the dialog being on screen.
    view.dbShown = !db->isHidden();
    view.dataType = selectedValue(dialogControl<LumoraQt::ComboBox>(dialog, QStringLiteral("s7BuilderDataType")));
    view.byteOffset = dialogControl<LumoraQt::SpinBox>(dialog, QStringLiteral("s7BuilderByteOffset"))->value();
    auto *bit = dialogControl<LumoraQt::SpinBox>(dialog, QStringLiteral("s7BuilderBit"));
    view.bit = bit->value();
    view.bitShown = !bit->isHidden();
    view.preview = dialogControl<QLabel>(dialog, QStringLiteral("s7BuilderPreview"))->text();
    return view;
}

// Opens the builder, runs step on it, and gives what the callback received (nothing when it was
// not called).
std::optional<QPair<QString, QString>> runBuilder(const QString &address, const QString &type, bool forWriting,
                                                  const std::function<void(QDialog *)> &step, QWidget *parent = nullptr)
{
    // Stays empty until the callback runs, which keeps "not called" apart from a call with empty
    // texts.
    std::optional<QPair<QString, QString>> received;
    int calls = 0;
    // The driver has to exist before the builder opens: the assertions right after the opening
    // call already read its answer, so the step must have run by the time that call returns.
    ModalDialogDriver driver(step);
    openS7AddressBuilder(parent, address, type, forWriting, [&](const QString &text, const QString &name) {
        ++calls;
        received = qMakePair(text, name);
    });
    Q_ASSERT(driver.answered());
    // Accepting calls back once and cancelling not at all; a second call would overwrite the first
    // result unnoticed without this count.
    Q_ASSERT(calls <= 1);
    return received;
}

// A scene and the panel with one placed widget.
struct S7PanelFixture {
    // Declared before the editor, so it is destroyed after it and the editor's scene pointer stays
    // valid for the editor's whole life.
    DesignScene scene;
    PropertyEditor editor;

    S7PanelFixture()
    {
        editor.scene = &scene;
        editor.resize(380, 640);
        editor.show();
    }

    // Builds the properties in three layers: what a new widget of the type gets, then the
    // overrides, then the removals. Since the removals come last, a key named in both ends up
    // absent. Passing {"s7Command"} as removed gives a button with no stored S7 object, which is
    // how the tests reach the default object.
    CanvasItem *place(const QString &type, const QJsonObject &overrides, const QStringList &removed = {})
    {
        const WidgetMeta *meta = WidgetRegistry::instance().find(type);
        Q_ASSERT(meta);
        QJsonObject properties = meta->newWidgetProperties();
        for (auto it = overrides.begin(); it != overrides.end(); ++it)
            properties.insert(it.key(), it.value());
        for (const QString &key : removed)
            properties.remove(key);
        // The id "w1" comes back in the labels of the modified signal, as in
        // "property:w1:s7Command:onValue".
        auto *item = new CanvasItem(type, properties, QStringLiteral("w1"), QDir::currentPath());
        scene.addItem(item);
        editor.showItem(item);
        return item;
    }

    // Finds the control of a row by its key. Gives null when there is no such row, when its widget
    // is null, or when neither the widget nor anything inside it is a Control, so a test can use
    // it to ask for a control that may not be there.
    template <typename Control>
    Control *row(const QString &key) const
    {
        const auto found = editor.rows.constFind(key);
        if (found == editor.rows.cend() || !found->second)
            return nullptr;
        // The widget itself is tried first because findChild() looks only at descendants; a row
        // whose widget is the control would otherwise not be found.
        if (auto *control = qobject_cast<Control *>(found->second))
            return control;
        return found->second->findChild<Control *>();
    }
};

} // namespace

class TestPropertyS7Rows : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function and each data row, so they all start in the
    // light theme, the saved picture included.
    void init() { LumoraQt::ThemeManager::instance()->setTheme(LumoraQt::Theme::Light); }

    // The rows fix how the text is put together. One-byte types give B, INT and WORD give W, and
    // REAL, DWORD and DINT give D; BOOL is the one type that adds the bit. The data block number
    // appears only for the DB area.
    void addressTextsFollowAreaAndType_data()
    {
        QTest::addColumn<QString>("area");
        QTest::addColumn<int>("dbNumber");
        QTest::addColumn<int>("byteOffset");
        QTest::addColumn<int>("bit");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("address");
        QTest::newRow("DB REAL") << "DB" << 1 << 4 << 0 << "REAL" << "DB1.DBD4";
        QTest::newRow("DB BOOL") << "DB" << 3 << 12 << 5 << "BOOL" << "DB3.DBX12.5";
        // The block number 7 and bit 3 are there to be ignored: neither a marker address nor an
        // INT uses them, so the text is just "MW10".
        QTest::newRow("M INT") << "M" << 7 << 10 << 3 << "INT" << "MW10";
        // Bit 0 is still written out, and a marker bit has no letter X, unlike "DB3.DBX12.5".
        QTest::newRow("M BOOL") << "M" << 1 << 10 << 0 << "BOOL" << "M10.0";
        QTest::newRow("DB SINT") << "DB" << 1 << 4 << 0 << "SINT" << "DB1.DBB4";
        QTest::newRow("DB WORD") << "DB" << 1 << 4 << 0 << "WORD" << "DB1.DBW4";
        QTest::newRow("Q WORD") << "Q" << 1 << 2 << 0 << "WORD" << "QW2";
        QTest::newRow("I BYTE") << "I" << 1 << 9 << 0 << "BYTE" << "IB9";
        QTest::newRow("DB DWORD") << "DB" << 2 << 0 << 0 << "DWORD" << "DB2.DBD0";
        // An offset squeezed into 16 bits would come out as 70000 - 65536 = 4464, so this row
        // shows that the full number is kept.
        QTest::newRow("offset beyond 65535") << "DB" << 1 << 70000 << 0 << "DINT" << "DB1.DBD70000";
    }
    void addressTextsFollowAreaAndType()
    {
        QFETCH(QString, area);
        QFETCH(int, dbNumber);
        QFETCH(int, byteOffset);
        QFETCH(int, bit);
        QFETCH(QString, type);
        QTEST(s7ButtonSummary(area, dbNumber, byteOffset, bit, s7TestType(type)), "address");
    }

    // The first three columns go into the builder, the next six are what it has to show on
    // opening, and the last two are what it hands back when accepted unchanged.
    void builderOpensOnTheGivenAddressAndHandsItBack_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("forWriting");
        QTest::addColumn<QString>("area");
        QTest::addColumn<int>("dbNumber");
        QTest::addColumn<int>("byteOffset");
        QTest::addColumn<int>("bit");
        QTest::addColumn<bool>("dbShown");
        QTest::addColumn<bool>("bitShown");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("resultType");
        QTest::newRow("data block word") << "DB1.DBD4" << "REAL" << true << "DB" << 1 << 4 << 0 << true << false
                                         << "DB1.DBD4" << "REAL";
        // The address is rebuilt from its parsed parts, so lower case input comes back in
        // capitals.
        QTest::newRow("lower case") << "db2.dbw6" << "WORD" << true << "DB" << 2 << 6 << 0 << true << false
                                    << "DB2.DBW6" << "WORD";
        QTest::newRow("data block bit") << "DB3.DBX12.5" << "BOOL" << true << "DB" << 3 << 12 << 5 << true << true
                                        << "DB3.DBX12.5" << "BOOL";
        QTest::newRow("marker word") << "MW10" << "INT" << true << "M" << 1 << 10 << 0 << false << false << "MW10"
                                     << "INT";
        // The input area is not offered for writing, so the address falls back to data block 1 at
        // offset 0. The type is kept, which turns "I0.0" into "DB1.DBX0.0". The next row opens the
        // same address for reading and gets it back as it was.
        QTest::newRow("input for writing") << "I0.0" << "BOOL" << true << "DB" << 1 << 0 << 0 << true << true
                                           << "DB1.DBX0.0" << "BOOL";
        QTest::newRow("input for reading") << "I0.0" << "BOOL" << false << "I" << 1 << 0 << 0 << false << true
                                           << "I0.0" << "BOOL";
        QTest::newRow("nothing given") << "" << "" << true << "DB" << 1 << 0 << 0 << true << false << "DB1.DBD0"
                                       << "REAL";
        // The address falls back as it does for empty input, but the type does not: a name that is
        // given and not known, here because of its lower case, leads to BOOL, while the empty name
        // in the row above leads to REAL.
        QTest::newRow("unparsable address, unknown type")
            << "DB0.XYZ" << "real" << false << "DB" << 1 << 0 << 0 << true << true << "DB1.DBX0.0" << "BOOL";
        QTest::newRow("offset beyond 65535 stays") << "DB1.DBD70000" << "DINT" << true << "DB" << 1 << 70000 << 0
                                                   << true << false << "DB1.DBD70000" << "DINT";
        // 2097151 is 2^21 - 1. At eight bits a byte its last bit has the index 2097151 * 8 + 7 =
        // 16777215, the largest number that fits in 24 bits.
        QTest::newRow("last byte of the address space")
            << "MB2097151" << "BYTE" << true << "M" << 1 << 2097151 << 0 << false << false << "MB2097151" << "BYTE";
    }
    void builderOpensOnTheGivenAddressAndHandsItBack()
    {
        QFETCH(QString, address);
        QFETCH(QString, type);
        QFETCH(bool, forWriting);
        BuilderView view;
        // The view is taken before accepting, so it holds the opening state and not something the
        // accept changed.
        const auto received = runBuilder(address, type, forWriting, [&view](QDialog *dialog) {
            view = readBuilder(dialog);
            QCOMPARE(dialog->objectName(), QStringLiteral("s7AddressBuilderDialog"));
            acceptDialog(dialog);
        });
        QTEST(view.area, "area");
        QTEST(view.dbNumber, "dbNumber");
        QTEST(view.byteOffset, "byteOffset");
        QTEST(view.bit, "bit");
        QTEST(view.dbShown, "dbShown");
        QTEST(view.bitShown, "bitShown");
        QVERIFY(received.has_value());
        QTEST(received->first, "result");
        QTEST(received->second, "resultType");
        // The expected name and size are derived from the type handed back, so the preview is
        // checked against the result and not against the input. The two differ in the rows where
        // the builder falls back.
        const S7::DataType shownType = s7TestType(received->second);
        // The first arg() call fills %1 and %2 together and the second fills %3, so "DB1.DBD4"
        // with REAL reads "地址预览：DB1.DBD4（REAL · 4 字节）".
        QCOMPARE(view.preview, QStringLiteral("地址预览：%1（%2 · %3 字节）")
                                   .arg(received->first, shownType.name)
                                   .arg(shownType.size));
    }

    // Opens the builder once for each direction with empty input. The lists are compared in order,
    // so "I" has to come after the areas that both directions share.
    void inputAreaOnlyForReading()
    {
        BuilderView writing;
        runBuilder(QString(), QString(), true, [&writing](QDialog *dialog) {
            writing = readBuilder(dialog);
            cancelDialog(dialog);
        });
        QCOMPARE(writing.areas, (QStringList{"DB", "M", "Q"}));
        BuilderView reading;
        runBuilder(QString(), QString(), false, [&reading](QDialog *dialog) {
            reading = readBuilder(dialog);
            cancelDialog(dialog);
        });
        QCOMPARE(reading.areas, (QStringList{"DB", "M", "Q", "I"}));
    }

    void changedControlsComposeTheAddress()
    {
        BuilderView afterBool;
        // Going from INT to BOOL brings up the bit field and keeps byte 10, so "MW10" becomes
        // "M10.0" with the bit at 0.
        const auto marker = runBuilder(QStringLiteral("MW10"), QStringLiteral("INT"), true, [&](QDialog *dialog) {
            selectValue(dialogControl<LumoraQt::ComboBox>(dialog, QStringLiteral("s7BuilderDataType")),
                        QStringLiteral("BOOL"));
            afterBool = readBuilder(dialog);
            acceptDialog(dialog);
        });
        QVERIFY(afterBool.bitShown);
        QCOMPARE(marker->first, QStringLiteral("M10.0"));
        QCOMPARE(marker->second, QStringLiteral("BOOL"));

        for (const auto &[type, expected] : {std::pair{"SINT", "DB1.DBB4"}, std::pair{"WORD", "DB1.DBW4"}}) {
            // type = type gives the lambda its own copy, since C++17 does not allow a structured
            // binding to be captured directly. Only the type changes in this step; offset 4 stays,
            // so "DB1.DBD4" turns into "DB1.DBB4" or "DB1.DBW4".
            const auto result = runBuilder(QStringLiteral("DB1.DBD4"), QStringLiteral("REAL"), true, [&, type = type](QDialog *dialog) {
                selectValue(dialogControl<LumoraQt::ComboBox>(dialog, QStringLiteral("s7BuilderDataType")),
                            QString::fromLatin1(type));
                acceptDialog(dialog);
            });
            QCOMPARE(result->first, QString::fromLatin1(expected));
        }

        // A data block number chosen before survives a trip through another area.
        BuilderView back;
        runBuilder(QStringLiteral("DB9.DBD4"), QStringLiteral("REAL"), true, [&](QDialog *dialog) {
            auto *area = dialogControl<LumoraQt::ComboBox>(dialog, QStringLiteral("s7BuilderArea"));
            selectValue(area, QStringLiteral("M"));
            // Checked between the two switches, to prove that the area really changed: offset 4
            // and REAL give "MD4" with no block number. Without it the number 9 below could
            // survive simply because nothing happened.
            QVERIFY(readBuilder(dialog).preview.contains(QStringLiteral("MD4")));
            selectValue(area, QStringLiteral("DB"));
            back = readBuilder(dialog);
            cancelDialog(dialog);
        });
        QCOMPARE(back.dbNumber, 9);
        QVERIFY(back.dbShown);
    }

    // Offset and area are changed before cancelling, so the test also covers edits that have to be
    // dropped, not just an untouched dialog.
    void cancelNeverCallsBack()
    {
        const auto received = runBuilder(QStringLiteral("DB1.DBD4"), QStringLiteral("REAL"), true, [](QDialog *dialog) {
            dialogControl<LumoraQt::SpinBox>(dialog, QStringLiteral("s7BuilderByteOffset"))->setValue(8);
            selectValue(dialogControl<LumoraQt::ComboBox>(dialog, QStringLiteral("s7BuilderArea")), QStringLiteral("Q"));
            cancelDialog(dialog);
        });
        QVERIFY(!received.has_value());
    }

    // A picture of the builder over a panel, for a look by eye (written into the working folder).
    void builderPicture()
    {
        // Shown first and passed as the builder's parent; the picture is grabbed from this window,
        // not from the dialog.
        QWidget window;
        window.resize(520, 420);
        window.show();
        runBuilder(QStringLiteral("DB3.DBX12.5"), QStringLiteral("BOOL"), false, [&window](QDialog *dialog) {
            // Keeps the event loop running for a while, so pending show and paint events are
            // handled before the grab.
            QTest::qWait(300);
            // Only the saving is checked, not what the picture shows. Each run writes to the same
            // name.
            QVERIFY(window.grab().save(QDir::current().filePath(QStringLiteral("s7-address-builder.png"))));
            cancelDialog(dialog);
        }, &window);
    }

    void rowsStartFromTheDefaultObjectOnlyWhenNothingIsStored()
    {
        S7PanelFixture fixture;
        // With "s7Command" removed the rows have no stored object to read and show the members of
        // the default one.
        CanvasItem *button = fixture.place(QStringLiteral("PushButton"), {{"commandMode", "S7"}}, {"s7Command"});
        QStringList shown;
        for (const char *member : {"address", "value", "onValue", "offValue"})
            shown << fixture.row<QLineEdit>(QStringLiteral("s7Command.") + QLatin1String(member))->text();
        QCOMPARE(shown, (QStringList{"DB1.DBD4", "1", "1", "0"}));
        QCOMPARE(selectedValue(fixture.row<LumoraQt::ComboBox>(QStringLiteral("s7Command.dataType"))),
                 QStringLiteral("REAL"));

        // Created after the widget is placed, so signals sent while the form was built do not
        // count.
        QSignalSpy modified(&fixture.editor, &PropertyEditor::modified);
        fixture.row<QLineEdit>(QStringLiteral("s7Command.onValue"))->setText(QStringLiteral("5"));
        // The first edit stores the complete default object with the one member changed, not just
        // {"onValue": "5"}. The other four members become stored values here.
        const QJsonObject expected{{"address", "DB1.DBD4"}, {"dataType", "REAL"}, {"value", "1"}, {"onValue", "5"},
                                   {"offValue", "0"}};
        QCOMPARE(button->properties.value(QStringLiteral("s7Command")).toObject(), expected);
        // One edit gives one signal, although five members were written. Its label names the
        // widget id, the property and the edited member.
        QCOMPARE(modified.size(), 1);
        QCOMPARE(modified.at(0).at(0).toString(), QStringLiteral("property:w1:s7Command:onValue"));
    }

    // The counterpart of the test above: once an object is stored, even an incomplete one, missing
    // members are not filled in on commit. The value row shows "1", yet choosing a type adds only
    // dataType beside the stored address.
    void rowsKeepTheMembersOfAStoredObject()
    {
        S7PanelFixture fixture;
        CanvasItem *button =
            fixture.place(QStringLiteral("PushButton"), {{"commandMode", "S7"}, {"s7Command", QJsonObject{{"address", "DB9.DBW2"}}}});
        QCOMPARE(fixture.row<QLineEdit>(QStringLiteral("s7Command.value"))->text(), QStringLiteral("1"));
        selectValue(fixture.row<LumoraQt::ComboBox>(QStringLiteral("s7Command.dataType")), QStringLiteral("INT"));
        QCOMPARE(button->properties.value(QStringLiteral("s7Command")).toObject(),
                 (QJsonObject{{"address", "DB9.DBW2"}, {"dataType", "INT"}}));
    }

    // The box offers "REAL" but the stored name is "real". It is shown as an extra entry marked as
    // not available, while its item value stays the raw name. Editing another member must write
    // "real" back unchanged and not swap it for a listed type.
    void anUnlistedStoredTypeStaysAsStored()
    {
        S7PanelFixture fixture;
        CanvasItem *button = fixture.place(QStringLiteral("PushButton"),
                                           {{"commandMode", "S7"},
                                            {"s7Command", QJsonObject{{"address", "DB1.DBD4"}, {"dataType", "real"}}}});
        auto *types = fixture.row<LumoraQt::ComboBox>(QStringLiteral("s7Command.dataType"));
        QCOMPARE(selectedValue(types), QStringLiteral("real"));
        QCOMPARE(types->text(), QStringLiteral("real（当前模式不可用）"));
        fixture.row<QLineEdit>(QStringLiteral("s7Command.value"))->setText(QStringLiteral("7"));
        QCOMPARE(button->properties.value(QStringLiteral("s7Command")).toObject(),
                 (QJsonObject{{"address", "DB1.DBD4"}, {"dataType", "real"}, {"value", "7"}}));
    }

    // Every row starts from the default DB1.DBD4 with REAL. INT at offset 6 changes both members
    // and gives two labels, the address first; REAL at 8 changes only the address; REAL at 4
    // equals the start, so accepting must send no signal.
    void builderResultsCommitOnlyWhatChanged_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("address and type") << "INT" << 6
                                          << QStringList{"property:w1:s7Command:address", "property:w1:s7Command:dataType"};
        QTest::newRow("address only") << "REAL" << 8 << QStringList{"property:w1:s7Command:address"};
        QTest::newRow("nothing") << "REAL" << 4 << QStringList();
    }
    void builderResultsCommitOnlyWhatChanged()
    {
        QFETCH(QString, type);
        QFETCH(int, offset);
        S7PanelFixture fixture;
        CanvasItem *button = fixture.place(QStringLiteral("PushButton"), {{"commandMode", "S7"}}, {"s7Command"});
        // The button's object name ends in the key of the property that its rows belong to; the
        // curve test finds its own by "curveS7".
        auto *builder = fixture.editor.findChild<QAbstractButton *>(QStringLiteral("s7AddressBuilderButton_s7Command"));
        QVERIFY(builder);
        QSignalSpy modified(&fixture.editor, &PropertyEditor::modified);
        QStringList areas;
        // Has to be in place before the click below, which opens the builder and is followed at
        // once by the check for an answer.
        ModalDialogDriver driver([&](QDialog *dialog) {
            areas = readBuilder(dialog).areas;
            selectValue(dialogControl<LumoraQt::ComboBox>(dialog, QStringLiteral("s7BuilderDataType")), type);
            dialogControl<LumoraQt::SpinBox>(dialog, QStringLiteral("s7BuilderByteOffset"))->setValue(offset);
            acceptDialog(dialog);
        });
        builder->click();
        QVERIFY(driver.answered());
        // A button's command writes to the address, so the builder must open without the input
        // area.
        QVERIFY(!areas.contains(QStringLiteral("I")));
        QStringList labels;
        // std::as_const keeps the range loop from detaching the spy's list.
        for (const QList<QVariant> &emission : std::as_const(modified))
            labels << emission.at(0).toString();
        QTEST(labels, "labels");
        // Read through propertyValue() and not from properties: in the "nothing" row no change is
        // committed, yet the checks below still expect DB1.DBD4 and REAL.
        const QJsonObject stored = button->propertyValue(QStringLiteral("s7Command")).toObject();
        const S7::DataType chosen = s7TestType(type);
        QCOMPARE(stored.value(QStringLiteral("address")).toString(), s7ButtonSummary("DB", 1, offset, 0, chosen));
        QCOMPARE(stored.value(QStringLiteral("dataType")).toString(), type);
    }

    // Curve rows are named "curveS7.…" without a number, while the values are stored under the
    // current curve, here "_curve_1_s7" for currentCurve 1. They have a period in place of the
    // values to write.
    void curveRowsHaveAPeriodAndReadInputs()
    {
        S7PanelFixture fixture;
        CanvasItem *chart = fixture.place(QStringLiteral("RealtimeChart"),
                                          {{"curveCount", 2}, {"currentCurve", 1}, {"_curve_1_parseMode", "S7"}});
        auto *period = fixture.row<QSpinBox>(QStringLiteral("curveS7.period"));
        QVERIFY(period);
        QCOMPARE(period->minimum(), 0);
        QCOMPARE(period->maximum(), 60000);
        // At its minimum of 0 the box shows this text instead of a number, meaning the default
        // period applies.
        QCOMPARE(period->text(), QStringLiteral("默认周期"));
        QVERIFY(!fixture.editor.rows.contains(QStringLiteral("curveS7.value")));
        QVERIFY(!fixture.editor.rows.contains(QStringLiteral("curveS7.onValue")));

        // The first edit stores the default address and type along with the period. The members
        // value, onValue and offValue must not appear, as a curve has no rows for them.
        period->setValue(250);
        QCOMPARE(chart->properties.value(QStringLiteral("_curve_1_s7")).toObject(),
                 (QJsonObject{{"address", "DB1.DBD4"}, {"dataType", "REAL"}, {"period", 250}}));

        auto *builder = fixture.editor.findChild<QAbstractButton *>(QStringLiteral("s7AddressBuilderButton_curveS7"));
        QVERIFY(builder);
        QStringList areas;
        ModalDialogDriver driver([&areas](QDialog *dialog) {
            areas = readBuilder(dialog).areas;
            cancelDialog(dialog);
        });
        builder->click();
        QVERIFY(driver.answered());
        // A curve only reads its address, so inputs are offered here, unlike for the button's
        // command.
        QVERIFY(areas.contains(QStringLiteral("I")));
    }
};

TMSL_TEST_MAIN(TestPropertyS7Rows)
#include "tst_property_s7_rows.moc"
