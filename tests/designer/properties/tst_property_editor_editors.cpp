// The generic property editors: which widget each kind and special key gets, its range, items and
// texts, and exactly what a user change commits; the shared choice and completer helpers; the
// stored form of chosen files; pictures of a form in both themes.
#include "designer/properties/property_editor.h"

#include "core/catalog/widget_meta.h"
#include "core/document/project.h"
#include "designer/canvas/canvas_item.h"
#include "designer/canvas/design_scene.h"
#include "designer/properties/binding_key_edit.h"
#include "designer/properties/connection_source_edit.h"
#include "designer/properties/property_editor_p.h"
#include "designer/properties/write_point_choice.h"
#include "kit/button/button.h"
#include "kit/combo/combo_box.h"
#include "kit/dialog/color_dialog.h"
#include "kit/edit/line_edit.h"
#include "kit/edit/text_edit.h"
#include "kit/spin/spin_box.h"
#include "kit/theme.h"
#include "kit/toggle/switch_button.h"
#include "tests/designer/support/combo_items.h"
#include "tests/support/test_main.h"

#include <QApplication>
#include <QCompleter>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QJsonArray>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStringListModel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// Members are destroyed in reverse order, so the editor goes while the scene and project it points
// to still exist. Keep the editor declared after both.
struct EditorFixture {
    Project project;
    DesignScene scene;
    PropertyEditor editor;
    // Committed values from all editors made by this fixture, in order. Tests that check a second
    // step either clear the list first or look at last().
    QList<QJsonValue> commits;

    // The editor points at the fixture's scene from the start. Tests that describe their widgets
    // in project.widgets instead set editor.scene back to null.
    EditorFixture()
    {
        editor.scene = &scene;
        editor.setProject(&project);
    }

    // Shows a widget with the catalogue's defaults for a new one, with the overrides replacing
    // single keys. The type must be registered, since the asserted pointer is used at once. A
    // second call adds another item and points the editor at it; the earlier item stays in the
    // scene.
    void show(const QString &type, const QJsonObject &overrides = {})
    {
        const WidgetMeta *meta = WidgetRegistry::instance().find(type);
        Q_ASSERT(meta);
        QJsonObject properties = meta->newWidgetProperties();
        for (auto it = overrides.begin(); it != overrides.end(); ++it)
            properties.insert(it.key(), it.value());
        // The scene takes ownership in addItem, so nothing here deletes the item. This is the
        // fixture's own scene, which works even when editor.scene has been set to null.
        auto *item = new CanvasItem(type, properties, QStringLiteral("shown"), QDir::currentPath());
        scene.addItem(item);
        editor.showItem(item);
    }

    // Calls createEditor directly, without building a form row, so a test can try any key and
    // value against the item shown last. The callback keeps the fixture's address, so an editor
    // must not be changed after its fixture is gone.
    QWidget *make(const PropDef &def, const QJsonValue &value)
    {
        return editor.createEditor(def, value, [this](const QJsonValue &committed) { commits.append(committed); });
    }
};

// Fills just the fields a test needs. Left-out bounds stay unset, which makes the number boxes use
// their own wide range, and options stay empty until a test assigns them to the returned
// definition.
PropDef propOf(const QString &key, PropKind kind, const QJsonValue &defaultValue = {},
               std::optional<double> minimum = std::nullopt, std::optional<double> maximum = std::nullopt)
{
    PropDef def;
    def.key = key;
    def.kind = kind;
    def.defaultValue = defaultValue;
    def.minimum = minimum;
    def.maximum = maximum;
    return def;
}

} // namespace

class TestPropertyEditorEditors : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this before every test function and every data row, so a picture test that
    // stops halfway in the dark theme can't affect the next one.
    void init() { LumoraQt::ThemeManager::instance()->setTheme(LumoraQt::Theme::Light); }

    // Modbus lets one request read at most 125 registers or 2000 coils, so 1500 fits the coil row
    // but would not fit the register row. The text "x" is no number and must show 1, the smallest
    // quantity.
    void modbusReadQuantitiesFollowTheFunction_data()
    {
        QTest::addColumn<QString>("function");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("shown");
        QTest::newRow("holding registers") << QStringLiteral("03 读保持寄存器") << QStringLiteral("10") << 125 << 10;
        QTest::newRow("coils") << QStringLiteral("01 读线圈") << QStringLiteral("1500") << 2000 << 1500;
        QTest::newRow("no number shows the minimum") << QStringLiteral("03 读保持寄存器") << QStringLiteral("x") << 125
                                                     << 1;
    }
    // The same key gets a spin box here and other editors in the tests below; the choice comes
    // from the function stored in the shown widget, so show() has to run before make().
    void modbusReadQuantitiesFollowTheFunction()
    {
        QFETCH(QString, function);
        QFETCH(QString, value);
        EditorFixture fixture;
        fixture.show(QStringLiteral("PushButton"), {{"mbFunc", function}});
        auto *box = qobject_cast<QSpinBox *>(fixture.make(propOf("mbValue", PropKind::String), value));
        QVERIFY(box);
        QCOMPARE(box->minimum(), 1);
        QTEST(box->maximum(), "maximum");
        QTEST(box->value(), "shown");
        // Creating an editor must not commit. Otherwise just selecting a widget would change the
        // document.
        QVERIFY(fixture.commits.isEmpty());
        box->setValue(7);
        // The property is of kind String, so the spin box's 7 is committed as the text "7" and not
        // as a number.
        QCOMPARE(fixture.commits, QList<QJsonValue>{QJsonValue(QStringLiteral("7"))});
    }

    // Function 05 writes one coil, so the row becomes a two-item choice. The items show 关 and 开,
    // while the commits are the texts "0" and "1" that the property stores.
    void aSingleCoilWriteChoosesOffOrOn()
    {
        EditorFixture fixture;
        fixture.show(QStringLiteral("PushButton"), {{"mbFunc", QStringLiteral("05 写单线圈")}});
        auto *box = qobject_cast<LumoraQt::ComboBox *>(fixture.make(propOf("mbValue", PropKind::String), "0"));
        QVERIFY(box);
        QCOMPARE(itemTexts(box), (QStringList{"关", "开"}));
        QCOMPARE(box->currentIndex(), 0);
        box->setCurrentIndex(1);
        QCOMPARE(fixture.commits, QList<QJsonValue>{QJsonValue(QStringLiteral("1"))});
        // A stored "5" matches neither item. It shows as on, index 1, and not as the first item,
        // which is what other choices fall back to.
        auto *other = qobject_cast<LumoraQt::ComboBox *>(fixture.make(propOf("mbValue", PropKind::String), "5"));
        QCOMPARE(other->currentIndex(), 1);
    }

    // The field checks the number as text for the full unsigned 64-bit range. An error only marks
    // the field: the text is still committed, so the stored value keeps matching what the user
    // sees.
    void sixtyFourBitRegisterValuesAreCheckedButStillCommitted()
    {
        EditorFixture fixture;
        fixture.show(QStringLiteral("PushButton"),
                     {{"mbFunc", QStringLiteral("16 写多个寄存器")}, {"mbDataType", QStringLiteral("uint64")}});
        auto *edit = qobject_cast<LumoraQt::LineEdit *>(fixture.make(propOf("mbValue", PropKind::String), "12"));
        QVERIFY(edit);
        QVERIFY(!edit->isError());
        edit->clear();
        fixture.commits.clear();
        // Typed keys pass through the validator, which refuses the minus sign for an unsigned
        // type, so "-5" leaves "5".
        QTest::keyClicks(edit, QStringLiteral("-5"));
        QCOMPARE(edit->text(), QStringLiteral("5"));
        // This is 2^64, one more than uint64 can hold. setText does not go through the validator's
        // key filter, so the text gets in and the error mark has to report it.
        edit->setText(QStringLiteral("18446744073709551616"));
        QVERIFY(edit->isError());
        QCOMPARE(fixture.commits.last(), QJsonValue(QStringLiteral("18446744073709551616")));
        // 2^64 - 1 is the largest allowed value. A check done in double could not tell it from
        // 2^64, since both round to the same number.
        edit->setText(QStringLiteral("18446744073709551615"));
        QVERIFY(!edit->isError());
    }

    // Covers a widget with no function of its own. The editor then follows the named write point
    // through its binding to the source card and lets the point's area pick the function.
    void aWritePointDecidesTheModbusFunction()
    {
        EditorFixture fixture;
        // The binding's sourceCardId names this card by its id, and the card's parser is Modbus
        // TCP. The two ids must stay equal for the point to resolve.
        fixture.project.widgets = QJsonArray{QJsonObject{
            {"id", "srv"}, {"type", "TcpConfigCard"}, {"properties", QJsonObject{{"defaultParser", "modbus_tcp"}}}}};
        fixture.project.logic = QJsonObject{
            {"points", QJsonArray{QJsonObject{{"name", "pump"},
                                              {"binding", QJsonObject{{"parseMode", "Modbus"},
                                                                      {"sourceCardId", "srv"},
                                                                      {"mbArea", "线圈"},
                                                                      {"mbRegIndex", 3}}}}}}};
        // The fixture's scene holds no card named "srv". With a null scene the editor has to take
        // the widgets from the project, where the card is.
        fixture.editor.scene = nullptr;
        // Without a function of its own the widget writes with the one the point's area needs.
        fixture.show(QStringLiteral("PushButton"), {{"commandMode", QStringLiteral("Modbus")},
                                                    {"mbFunc", QString()},
                                                    {"mbWritePoint", QStringLiteral("pump")}});
        // mbFunc is empty, so the off and on items can come only from the point's coil area. They
        // are the same two items that function 05 gives.
        auto *coil = qobject_cast<LumoraQt::ComboBox *>(fixture.make(propOf("mbValue", PropKind::String), "1"));
        QVERIFY(coil);
        QCOMPARE(itemTexts(coil), (QStringList{"关", "开"}));
        // A point that no longer resolves leaves the widget's own settings: a register write.
        fixture.show(QStringLiteral("PushButton"), {{"commandMode", QStringLiteral("Modbus")},
                                                    {"mbFunc", QString()},
                                                    {"mbWritePoint", QStringLiteral("gone")}});
        // The empty function plus an unknown point must not end in an empty or missing editor. A
        // plain line edit shows that the value is treated as a register value.
        QVERIFY(qobject_cast<LumoraQt::LineEdit *>(fixture.make(propOf("mbValue", PropKind::String), "1")));
    }

    // With a scale the user enters a scaled quantity and not the raw register word, so the uint16
    // checks for whole numbers and for at most 65535 do not apply to the text.
    void registerValuesWithScalingTakeAnyNumber()
    {
        EditorFixture fixture;
        fixture.show(QStringLiteral("PushButton"), {{"mbFunc", QStringLiteral("16 写多个寄存器")},
                                                    {"mbDataType", QStringLiteral("uint16")},
                                                    {"mbScale", 0.1}});
        // The value arrives as a JSON number although the property is a String. The editor must
        // print it as "1.5" and not show an empty field.
        auto *edit = qobject_cast<LumoraQt::LineEdit *>(fixture.make(propOf("mbValue", PropKind::String), 1.5));
        QVERIFY(edit);
        QCOMPARE(edit->text(), QStringLiteral("1.5"));
        QVERIFY(!edit->isError());
        // 70000.25 has a fraction and exceeds 65535, so either check on the raw type would flag
        // it.
        edit->setText(QStringLiteral("70000.25"));
        QVERIFY(!edit->isError());
    }

    // Each row names a key, its minimum, and the text shown in place of that minimum. The bit keys
    // start at -1 for the whole register. With a minimum of 0 the text must be missing, because 0
    // is then a real bit number.
    void integerBoxesShowTheirSpecialTexts_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<double>("minimum");
        QTest::addColumn<QString>("special");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("send interval") << QStringLiteral("sendIntervalMs") << 0.0 << QStringLiteral("单次发送")
                                       << QStringLiteral(" ms");
        QTest::newRow("poll period") << QStringLiteral("curveMbPeriod") << 0.0 << QStringLiteral("默认周期") << QString();
        QTest::newRow("whole register bit") << QStringLiteral("mbBit") << -1.0 << QStringLiteral("整个寄存器")
                                            << QString();
        QTest::newRow("bit without a negative minimum") << QStringLiteral("mbBit") << 0.0 << QString() << QString();
        QTest::newRow("curve bit") << QStringLiteral("curveMbBit") << -1.0 << QStringLiteral("整个寄存器")
                                   << QString();
        QTest::newRow("DBC cycle") << QStringLiteral("canCycle") << 0.0 << QStringLiteral("沿用 DBC 周期") << QString();
    }
    // QSpinBox shows its special text when the value equals the minimum. The box is therefore
    // created with the minimum as its value, which makes the text visible at once.
    void integerBoxesShowTheirSpecialTexts()
    {
        QFETCH(QString, key);
        QFETCH(double, minimum);
        QFETCH(QString, special);
        QFETCH(QString, suffix);
        EditorFixture fixture;
        auto *box = qobject_cast<LumoraQt::SpinBox *>(
            fixture.make(propOf(key, PropKind::Integer, 0, minimum, 60000), QJsonValue(minimum)));
        QVERIFY(box);
        QCOMPARE(box->specialValueText(), special);
        QCOMPARE(box->suffix(), suffix);
        // Without keyboard tracking, typing reports a value when editing ends and not after each
        // digit. Typing 100 would otherwise commit 1, 10 and 100 in turn.
        QCOMPARE(box->keyboardTracking(), false);
        if (!special.isEmpty())
            QCOMPARE(box->text(), special);
        // setValue reports its change at once whatever the keyboard tracking, so no focus change
        // is needed here. Leaving the minimum also brings back the number and suffix, such as "100
        // ms" for the send interval.
        box->setValue(100);
        QCOMPARE(box->text(), QStringLiteral("100") + suffix);
        QCOMPARE(fixture.commits, QList<QJsonValue>{QJsonValue(100)});
    }

    // A number with a fraction is not rounded: 4.5 falls back to 0 and does not become 4. Text
    // counts if it is an integer, so "12" gives 12 while "twelve" and a boolean give 0.
    void integerBoxesFallBackOnOddValues_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<int>("shown");
        QTest::newRow("integral number") << QJsonValue(42) << 42;
        QTest::newRow("non-integral number") << QJsonValue(4.5) << 0;
        QTest::newRow("integer text") << QJsonValue(QStringLiteral("12")) << 12;
        QTest::newRow("other text") << QJsonValue(QStringLiteral("twelve")) << 0;
        QTest::newRow("boolean") << QJsonValue(true) << 0;
    }
    // The definition has no bounds, so the box uses its own range of -999999 to 999999.
    void integerBoxesFallBackOnOddValues()
    {
        QFETCH(QJsonValue, value);
        EditorFixture fixture;
        auto *box = qobject_cast<QSpinBox *>(fixture.make(propOf("count", PropKind::Integer, 0), value));
        QVERIFY(box);
        QCOMPARE(box->minimum(), -999999);
        QCOMPARE(box->maximum(), 999999);
        QTEST(box->value(), "shown");
        // Showing a fallback must leave the stored value alone. The odd value is replaced only
        // once the user changes the box.
        QVERIFY(fixture.commits.isEmpty());
    }

    // An integer box cannot hold fractional bounds, so they move inward: 0.5 becomes 1 and 99.9
    // becomes 99. Rounding the other way would offer 0 or 100, which lie outside the property's
    // range.
    void integerRangesRoundTheMinimumUpAndTruncateTheMaximum()
    {
        EditorFixture fixture;
        auto *box = qobject_cast<QSpinBox *>(fixture.make(propOf("count", PropKind::Integer, 0, 0.5, 99.9), 3));
        QCOMPARE(box->minimum(), 1);
        QCOMPARE(box->maximum(), 99);
        QCOMPARE(box->value(), 3);
    }

    // One catalogue property gets two kinds of editor. The shown spin box widget's numberMode
    // picks an integer or a decimal box, and its decimals set the precision of the decimal one.
    void aSpinBoxWidgetEditsItsLimitsByNumberMode()
    {
        EditorFixture fixture;
        const WidgetMeta *meta = WidgetRegistry::instance().find(u"SpinBox");
        // This takes the catalogue's real definition and not one from propOf, so its own kind and
        // bounds take part in the test. The copy remains usable across both calls of show().
        const PropDef step = *meta->prop(u"singleStep");
        fixture.show(QStringLiteral("SpinBox"), {{"numberMode", QStringLiteral("整数")}});
        QWidget *integer = fixture.make(step, 1.0);
        QVERIFY(qobject_cast<QSpinBox *>(integer));
        fixture.show(QStringLiteral("SpinBox"), {{"numberMode", QStringLiteral("小数")}, {"decimals", 3}});
        auto *decimal = qobject_cast<QDoubleSpinBox *>(fixture.make(step, 0.25));
        QVERIFY(decimal);
        QCOMPARE(decimal->decimals(), 3);
        // The step follows from the decimals: 3 places give 10^-3 = 0.001. The same amount is the
        // minimum for singleStep, because a step of zero would never move the widget's value.
        QCOMPARE(decimal->singleStep(), 0.001);
        QCOMPARE(decimal->minimum(), 0.001);
        QCOMPARE(decimal->value(), 0.25);
        auto *maximum = qobject_cast<QDoubleSpinBox *>(fixture.make(*meta->prop(u"maximum"), 10));
        QVERIFY(maximum);
        QCOMPARE(maximum->singleStep(), 0.001);
        // The positive minimum belongs to singleStep alone. The widget's maximum may be negative,
        // so its box must reach below zero.
        QVERIFY(maximum->minimum() < 0);
        // Three editors have been made so far, and none of them may have committed anything.
        QVERIFY(fixture.commits.isEmpty());
        decimal->setValue(0.5);
        QCOMPARE(fixture.commits, QList<QJsonValue>{QJsonValue(0.5)});
    }

    // A plain QDoubleSpinBox with 3 decimals would print "1.500", "2.000" and "-40.000". The rows
    // expect the padding to go, and with it a decimal point that has nothing after it.
    void decimalBoxesPrintNoTrailingZeros_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("1.5") << 1.5 << QStringLiteral("1.5");
        QTest::newRow("2") << 2.0 << QStringLiteral("2");
        QTest::newRow("0.125") << 0.125 << QStringLiteral("0.125");
        QTest::newRow("-40") << -40.0 << QStringLiteral("-40");
    }
    void decimalBoxesPrintNoTrailingZeros()
    {
        QFETCH(double, value);
        EditorFixture fixture;
        auto *box = qobject_cast<QDoubleSpinBox *>(fixture.make(propOf("ratio", PropKind::Real), value));
        QVERIFY(box);
        QCOMPARE(box->decimals(), 3);
        // textFromValue is asked directly, so the check covers the formatting alone and not a
        // prefix or suffix.
        QTEST(box->textFromValue(value), "text");
        QCOMPARE(box->minimum(), -999999.0);
        QCOMPARE(box->maximum(), 999999.0);
        QCOMPARE(box->keyboardTracking(), false);
    }

    // The shown item's category raises the precision from 3 to 6 decimals for the same "ratio"
    // property that the test above checks with no item shown.
    void industrialItemsGetSixDecimals()
    {
        EditorFixture fixture;
        const WidgetMeta *industrial = nullptr;
        for (const WidgetMeta &meta : WidgetRegistry::instance().all()) {
            // The cut rests on the numeric order of the category enum. Adding a category before
            // these, or reordering them, moves the border and has to be matched here.
            if (int(meta.category) >= 5) {
                industrial = &meta;
                break;
            }
        }
        QVERIFY(industrial);
        fixture.show(industrial->type);
        auto *box = qobject_cast<QDoubleSpinBox *>(fixture.make(propOf("ratio", PropKind::Real), 1));
        QCOMPARE(box->decimals(), 6);
    }

    // These optional numbers use a line edit because a spin box cannot be empty. Empty means that
    // no value is stored, and the default appears as the placeholder.
    void canScalingClearedCommitsUndefined()
    {
        EditorFixture fixture;
        auto *edit = qobject_cast<LumoraQt::LineEdit *>(
            fixture.make(propOf("curveCanOffset", PropKind::Real, 0.1234567), QJsonValue(0.1)));
        QVERIFY(edit);
        QCOMPARE(edit->text(), QStringLiteral("0.1"));
        // The placeholder rounds the default 0.1234567 to 0.123457.
        QCOMPARE(edit->placeholderText(), QStringLiteral("0.123457"));
        edit->clear();
        QCOMPARE(fixture.commits.size(), 1);
        // Undefined differs from 0 and from null: inserting it into a QJsonObject removes the key.
        // A cleared field can thus drop the setting and not store a zero.
        QVERIFY(fixture.commits.last().isUndefined());
        // Exponent notation is accepted and committed as a number, here -2.5 times 10, or -25.
        edit->setText(QStringLiteral("-2.5e1"));
        QCOMPARE(fixture.commits.last(), QJsonValue(-25.0));
        edit->clear();
        // The validator refuses the "x" while typing, so the "1" before it stays.
        QTest::keyClicks(edit, QStringLiteral("1x"));
        QCOMPARE(edit->text(), QStringLiteral("1"));
    }

    // The swatch follows QColor's parsing. "#12345" has five digits, which is none of the lengths
    // Qt accepts, so its centre stays transparent, while names such as "red" work.
    void colourRowsDrawTheirSwatch_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("centre");
        QTest::newRow("valid colour") << QStringLiteral("#12ab34") << QColor(0x12, 0xab, 0x34);
        QTest::newRow("five hex digits") << QStringLiteral("#12345") << QColor(Qt::transparent);
        QTest::newRow("named colour") << QStringLiteral("red") << QColor(Qt::red);
    }
    void colourRowsDrawTheirSwatch()
    {
        QFETCH(QString, text);
        QFETCH(QColor, centre);
        EditorFixture fixture;
        // The row starts with black, which none of the data rows use, so each setText below is a
        // real change that commits.
        QWidget *row = fixture.make(propOf("color", PropKind::Color), QStringLiteral("#000000"));
        auto *edit = row->findChild<LumoraQt::LineEdit *>();
        auto *button = row->findChild<LumoraQt::ToolButton *>();
        QVERIFY(edit && button);
        QCOMPARE(button->toolTip(), QStringLiteral("选择颜色"));
        QCOMPARE(button->accessibleName(), QStringLiteral("选择颜色"));
        edit->setText(text);
        // The text is committed as typed, even "#12345", which is no colour. Only the swatch shows
        // the difference.
        QCOMPARE(fixture.commits.last(), QJsonValue(text));
        const QImage swatch = button->icon().pixmap(24, 24).toImage();
        // The pixel positions below assume exactly 24 by 24 pixels. At another size (12, 12) would
        // not be the centre.
        QCOMPARE(swatch.size(), QSize(24, 24));
        // The corner stays transparent, so the swatch does not fill its whole icon.
        QCOMPARE(swatch.pixelColor(0, 0).alpha(), 0);
        const QColor middle = swatch.pixelColor(12, 12);
        // A transparent pixel has no meaningful red, green and blue, so that row compares the
        // alpha alone.
        if (centre.alpha() == 0)
            QCOMPARE(middle.alpha(), 0);
        else
            QCOMPARE(middle.rgb(), centre.rgb());
        // The outline is drawn whether or not the text is a colour.
        QVERIFY(swatch.pixelColor(1, 12).alpha() > 0);
    }

    // The button's click runs the dialog and does not return until it is closed. The test
    // therefore answers from a timer, and it also rebuilds the form in the meantime to check that
    // the row survives the wait.
    void theColourDialogWritesTheChosenColour()
    {
        EditorFixture fixture;
        fixture.editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fixture.editor));
        QFormLayout *layout = fixture.editor.addSection(QStringLiteral("颜色"));
        QWidget *row = fixture.make(propOf("color", PropKind::Color), QStringLiteral("#0000ff"));
        // Adding the row to a section places it in the editor's current content, the form that
        // rebuild() replaces. A loose widget would not test the lifetime of the form.
        fixture.editor.addRow(layout, QStringLiteral("color"), QStringLiteral("颜色"), row);
        // The QPointer turns null when the form is deleted, so it shows both that the form lives
        // on and that it goes away later.
        QPointer<QWidget> form = fixture.editor.content;
        bool answered = false;
        // The timer fires inside the dialog's own event loop. It must be set before the click,
        // because the lines after the click run once the dialog has closed.
        QTimer::singleShot(0, this, [&] {
            // The dialog may be a modal window or a child inside the editor's window, so the wait
            // accepts either form.
            QTRY_VERIFY(QApplication::activeModalWidget() || !form->findChildren<QDialog *>().isEmpty()
                        || !fixture.editor.window()->findChildren<LumoraQt::ColorDialog *>().isEmpty());
            const QList<LumoraQt::ColorDialog *> dialogs = fixture.editor.window()->findChildren<LumoraQt::ColorDialog *>();
            QVERIFY(!dialogs.isEmpty());
            // A rebuild while the dialog runs keeps the old form alive until it has closed.
            fixture.editor.rebuild();
            // The clicked row, its line edit and its button belong to the old form. Deleting it
            // now would leave the waiting click handler with dangling widgets.
            QVERIFY(form);
            dialogs.last()->setColor(QColor(255, 0, 0));
            QTest::mouseClick(dialogs.last()->yesButton(), Qt::LeftButton);
            // A failed check in this lambda leaves the lambda but not the test. The flag is set
            // last, so the outer test can tell whether all steps ran.
            answered = true;
        });
        QTest::mouseClick(row->findChild<LumoraQt::ToolButton *>(), Qt::LeftButton);
        QVERIFY(answered);
        // The row is read next, so the form must still exist right after the dialog closes.
        QVERIFY(form);
        QCOMPARE(row->findChild<LumoraQt::LineEdit *>()->text(), QStringLiteral("#ff0000"));
        QCOMPARE(fixture.commits.last(), QJsonValue(QStringLiteral("#ff0000")));
        // The old form is released through the event loop and not at once, so the test waits until
        // the pointer turns null.
        QTRY_VERIFY(!form);
    }

    // Page names are held back until editing ends, while other multi-line texts commit with each
    // key. Both kinds sit side by side here, which also gives the focus a place to go.
    void pageNamesCommitOnlyWhenTheFocusLeaves()
    {
        EditorFixture fixture;
        fixture.editor.show();
        // Keyboard focus needs a window that is really on screen; without it the hasFocus() wait
        // below would time out.
        QVERIFY(QTest::qWaitForWindowExposed(&fixture.editor));
        auto *names = qobject_cast<QPlainTextEdit *>(fixture.make(propOf("tabNames", PropKind::Text), "A\nB"));
        auto *other = qobject_cast<QPlainTextEdit *>(fixture.make(propOf("notes", PropKind::Text), "x"));
        QVERIFY(names && other);
        QCOMPARE(names->height(), 84);
        // Both fields must be in the shown window, since setFocus has no effect on a widget that
        // is not part of a visible one.
        fixture.editor.contentLayout->addWidget(names);
        fixture.editor.contentLayout->addWidget(other);
        QApplication::processEvents();
        names->setFocus();
        QTRY_VERIFY(names->hasFocus());
        QTest::keyClicks(names, QStringLiteral("C"));
        // The typed letter is already in the field but must not be committed while the focus is
        // still there.
        QVERIFY(fixture.commits.isEmpty());
        other->setFocus();
        QTRY_VERIFY(!fixture.commits.isEmpty());
        // The text cursor starts at the beginning, so typing "C" into "A\nB" gives "CA\nB". The
        // whole text is committed, not just the changed line.
        QCOMPARE(fixture.commits.first(), QJsonValue(QStringLiteral("CA\nB")));
        fixture.commits.clear();
        QTest::keyClicks(other, QStringLiteral("y"));
        // The ordinary text field commits during typing, with the focus still in it; "y" lands
        // before "x" for the same reason as above.
        QCOMPARE(fixture.commits, QList<QJsonValue>{QJsonValue(QStringLiteral("yx"))});
    }

    // A stored name that is no longer offered is added to the end of the list and selected.
    // Without that the box would show another entry, and the form would hide what is stored.
    void stalePortsAndPointsStaySelected()
    {
        EditorFixture fixture;
        // The type of initialValue decides where a point is offered: "speed" counts as a number
        // and "run" as a switch. "temp" has no initial value, so none of the lists below offers it
        // by itself.
        fixture.project.logic = QJsonObject{
            {"points", QJsonArray{QJsonObject{{"name", "speed"}, {"initialValue", 3}},
                                  QJsonObject{{"name", "run"}, {"initialValue", false}},
                                  QJsonObject{{"name", "temp"}}}}};
        auto *port = qobject_cast<LumoraQt::ComboBox *>(
            fixture.make(propOf("defaultPortName", PropKind::String), QStringLiteral("ttyGONE9")));
        QVERIFY(port);
        QCOMPARE(port->itemText(0), QStringLiteral("运行时选择"));
        QCOMPARE(port->itemData(0).toString(), QString());
        // The ports differ from machine to machine, so the test asks for the selected item's data
        // and not for a fixed index.
        QCOMPARE(port->itemData(port->currentIndex()).toString(), QStringLiteral("ttyGONE9"));

        fixture.show(QStringLiteral("LineEdit"));
        auto *parameter = qobject_cast<PointChoiceBox *>(
            fixture.make(propOf("parameterName", PropKind::String), QStringLiteral("removed")));
        QVERIFY(parameter);
        // A line edit can take a number or a switch, so both points are offered. The missing
        // "removed" follows them at index 3, and the empty first entry means no point.
        QCOMPARE(itemValues(parameter), (QStringList{"", "speed", "run", "removed"}));
        QCOMPARE(parameter->itemText(0), QStringLiteral("独立输入"));
        QCOMPARE(parameter->currentIndex(), 3);
        auto *trigger = qobject_cast<PointChoiceBox *>(
            fixture.make(propOf("recordTriggerPoint", PropKind::String), QStringLiteral("temp")));
        // "temp" exists in the project but is not among the offered points. It appears here just
        // because it is the stored value, in the same last place as a deleted point.
        QCOMPARE(itemValues(trigger), (QStringList{"", "speed", "run", "temp"}));
        QCOMPARE(trigger->itemText(0), QStringLiteral("任一记录点收到有效值"));
        QCOMPARE(trigger->currentIndex(), 3);
        QVERIFY(fixture.commits.isEmpty());
        trigger->setCurrentIndex(1);
        QCOMPARE(fixture.commits, QList<QJsonValue>{QJsonValue(QStringLiteral("speed"))});

        fixture.show(QStringLiteral("ToggleSwitch"));
        auto *feedback = qobject_cast<PointChoiceBox *>(
            fixture.make(propOf("parameterName", PropKind::String), QStringLiteral("speed")));
        // A toggle's list offers the switch point alone. The stored number point "speed" is
        // therefore appended after "run", at index 2.
        QCOMPARE(itemValues(feedback), (QStringList{"", "run", "speed"}));
        QCOMPARE(feedback->itemText(0), QStringLiteral("设备反馈与命令"));
        QCOMPARE(feedback->currentIndex(), 2);
        auto *period = qobject_cast<PointChoiceBox *>(
            fixture.make(propOf("curveMbPollPeriodParameter", PropKind::String), QString()));
        // A poll period needs a number, so "run" is left out. The enable row below is the opposite
        // and leaves out "speed".
        QCOMPARE(itemValues(period), (QStringList{"", "speed"}));
        QCOMPARE(period->itemText(0), QStringLiteral("沿用采集周期"));
        QCOMPARE(period->currentIndex(), 0);
        auto *enable = qobject_cast<PointChoiceBox *>(
            fixture.make(propOf("curveMbPollEnableParameter", PropKind::String), QString()));
        QCOMPARE(itemValues(enable), (QStringList{"", "run"}));
        QCOMPARE(enable->itemText(0), QStringLiteral("始终自动读取"));
    }

    // The first rows have no catalogue options, so the editor supplies its own items, with a shown
    // text apart from the stored word. The value "odd" matches no item and selects the first.
    void choicesOfferTheirFixedItems_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QStringList>("data");
        QTest::addColumn<int>("selected");
        QTest::newRow("input type") << QStringLiteral("inputType") << QStringList() << QStringLiteral("decimal")
                                    << QStringList{"文本", "整数", "小数"} << QStringList{"text", "integer", "decimal"}
                                    << 2;
        QTest::newRow("out of range") << QStringLiteral("outOfRange") << QStringList() << QStringLiteral("clamp")
                                      << QStringList{"拒绝输入", "调整至边界值"} << QStringList{"reject", "clamp"} << 1;
        QTest::newRow("record source") << QStringLiteral("recordSource") << QStringList() << QStringLiteral("odd")
                                       << QStringList{"接收报文", "工程数据点"} << QStringList{"messages", "points"}
                                       << 0;
        QTest::newRow("catalogue options") << QStringLiteral("align") << QStringList{"左", "右"} << QStringLiteral("右")
                                           << QStringList{"左", "右"} << QStringList{"左", "右"} << 1;
        // The project has no CAN card here, so the CAN modes are dropped. In the next row one of
        // them is the stored value: that mode alone stays, with a clearer text, while its data
        // keeps the stored word.
        QTest::newRow("CAN modes left out without a CAN card")
            << QStringLiteral("curveParseMode") << QStringList{"键值匹配", "CAN信号", "CAN 信号名称"}
            << QStringLiteral("键值匹配") << QStringList{"键值匹配"} << QStringList{"键值匹配"} << 0;
        QTest::newRow("a CAN mode in use stays")
            << QStringLiteral("curveParseMode") << QStringList{"键值匹配", "CAN信号", "CAN 信号名称"}
            << QStringLiteral("CAN信号") << QStringList{"键值匹配", "CAN 按位取值"} << QStringList{"键值匹配", "CAN信号"}
            << 1;
    }
    // QTEST reads the "texts" column by name, so that column is not fetched here.
    void choicesOfferTheirFixedItems()
    {
        QFETCH(QString, key);
        QFETCH(QStringList, options);
        QFETCH(QString, value);
        QFETCH(QStringList, data);
        QFETCH(int, selected);
        EditorFixture fixture;
        PropDef def = propOf(key, PropKind::Choice);
        def.options = options;
        auto *box = qobject_cast<LumoraQt::ComboBox *>(fixture.make(def, value));
        QVERIFY(box);
        QTEST(itemTexts(box), "texts");
        QCOMPARE(itemValues(box), data);
        QCOMPARE(box->currentIndex(), selected);
        QVERIFY(fixture.commits.isEmpty());
        // The row with a single item has nothing to change to. For the others the new index is 1
        // if 0 was selected and 0 otherwise, so the index really changes and exactly one commit
        // follows.
        if (box->count() > 1) {
            box->setCurrentIndex(selected == 0 ? 1 : 0);
            // The commit must be the item's stored word and not its shown text, such as "integer"
            // and not "整数".
            QCOMPARE(fixture.commits, QList<QJsonValue>{QJsonValue(data.value(selected == 0 ? 1 : 0))});
        }
    }

    // The counterpart of the row without a card: all three modes are offered although the stored
    // value is not a CAN mode.
    void canParseModesAppearWithACanCard()
    {
        EditorFixture fixture;
        const WidgetMeta *card = WidgetRegistry::instance().find(u"CanConfigCard");
        // The card sits inside a group box and not at the top level, so the search has to go down
        // through the children.
        QJsonObject node{{"type", "GroupBox"},
                         {"id", "group"},
                         {"children", QJsonArray{QJsonObject{{"type", "CanConfigCard"},
                                                             {"id", "can1"},
                                                             {"properties", card->newWidgetProperties()}}}}};
        fixture.project.widgets = QJsonArray{node};
        // The fixture's scene is empty. Without this the editor could not see the card in
        // project.widgets.
        fixture.editor.scene = nullptr;
        PropDef def = propOf("curveParseMode", PropKind::Choice);
        def.options = {"键值匹配", "CAN信号", "CAN 信号名称"};
        auto *box = qobject_cast<LumoraQt::ComboBox *>(fixture.make(def, QStringLiteral("键值匹配")));
        QCOMPARE(itemValues(box), def.options);
    }

    // Any number but zero counts as on, so 2 is checked. Text is not interpreted, so "yes" is off.
    void switchesReadNumbersAsTruth_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<bool>("checked");
        QTest::newRow("true") << QJsonValue(true) << true;
        QTest::newRow("false") << QJsonValue(false) << false;
        QTest::newRow("non-zero number") << QJsonValue(2) << true;
        QTest::newRow("zero") << QJsonValue(0) << false;
        QTest::newRow("text") << QJsonValue(QStringLiteral("yes")) << false;
    }
    void switchesReadNumbersAsTruth()
    {
        QFETCH(QJsonValue, value);
        EditorFixture fixture;
        auto *toggle = qobject_cast<LumoraQt::SwitchButton *>(fixture.make(propOf("on", PropKind::Boolean), value));
        QVERIFY(toggle);
        QTEST(toggle->isChecked(), "checked");
        QCOMPARE(toggle->onText(), QStringLiteral("开"));
        QCOMPARE(toggle->offText(), QStringLiteral("关"));
        QVERIFY(fixture.commits.isEmpty());
        // The toggle is turned to the opposite of what it shows, and the commit is a real boolean.
        // A stored 2 thus becomes false and not 0.
        toggle->setChecked(!toggle->isChecked());
        QCOMPARE(fixture.commits, QList<QJsonValue>{QJsonValue(toggle->isChecked())});
    }

    // Plain text rows differ by key and by the shown widget: a hint for an empty field, hidden
    // input, a syntax check or a number filter. Each part below makes its own editor for one such
    // key.
    void textRowsGetTheirPlaceholdersAndChecks()
    {
        EditorFixture fixture;
        auto *minimum = qobject_cast<LumoraQt::LineEdit *>(fixture.make(propOf("inputMin", PropKind::String), ""));
        QCOMPARE(minimum->placeholderText(), QStringLiteral("留空时不限"));
        auto *hint = qobject_cast<LumoraQt::LineEdit *>(fixture.make(propOf("inputHint", PropKind::String), ""));
        QCOMPARE(hint->placeholderText(), QStringLiteral("可填写允许范围或输入说明"));
        QVERIFY(qobject_cast<LumoraQt::PasswordLineEdit *>(
            fixture.make(propOf("defaultPassword", PropKind::String), QStringLiteral("secret"))));

        // The open bracket makes the expression invalid from the start, so the check has to run
        // when the editor is created and not only after a change.
        auto *expression = qobject_cast<LumoraQt::LineEdit *>(
            fixture.make(propOf("sendValueExpression", PropKind::String), QStringLiteral("value * (")));
        QCOMPARE(expression->objectName(), QStringLiteral("sendValueExpression"));
        QCOMPARE(expression->placeholderText(), QStringLiteral("如 round(value * 100)"));
        QVERIFY(expression->isError());
        // The tool tip explains the error, so it must appear and vanish together with the error
        // mark.
        QVERIFY(!expression->toolTip().isEmpty());
        expression->setText(QStringLiteral("round(value * 100)"));
        QVERIFY(!expression->isError());
        QVERIFY(expression->toolTip().isEmpty());
        QCOMPARE(fixture.commits.last(), QJsonValue(QStringLiteral("round(value * 100)")));

        // The on and off values below are checked with a toggle as the shown item, whose feedback
        // is compared as numbers.
        fixture.show(QStringLiteral("ToggleSwitch"));
        auto *onValue = qobject_cast<LumoraQt::LineEdit *>(fixture.make(propOf("onValue", PropKind::String), "1"));
        QCOMPARE(onValue->placeholderText(), QStringLiteral("输入数字"));
        // The field starts with "1". Without clearing it the typed text would follow that digit.
        onValue->clear();
        QTest::keyClicks(onValue, QStringLiteral("1a.5"));
        // The filter drops the letter key alone; the keys after it still count, so "1a.5" ends as
        // "1.5".
        QCOMPARE(onValue->text(), QStringLiteral("1.5"));
        auto *offValue =
            qobject_cast<LumoraQt::LineEdit *>(fixture.make(propOf("offFeedbackValue", PropKind::String), ""));
        // An empty off value is allowed and has a meaning of its own, given by the placeholder:
        // every value other than the on value counts as off.
        QCOMPARE(offValue->placeholderText(), QStringLiteral("留空时其余值为关"));
        QVERIFY(offValue->validator());
    }

    // This number is committed when editing ends, so the values on the way to 2000 (2, 20 and 200)
    // never reach the document.
    void pulsesPerTurnCommitsWhenEditingFinishes()
    {
        EditorFixture fixture;
        // The value is a JSON null, so the field shows its fallback of 1024.
        auto *edit = qobject_cast<LumoraQt::LineEdit *>(fixture.make(propOf("pulsesPerTurn", PropKind::Real), {}));
        QVERIFY(edit);
        QCOMPARE(edit->text(), QStringLiteral("1024"));
        edit->clear();
        QTest::keyClicks(edit, QStringLiteral("2000"));
        QVERIFY(fixture.commits.isEmpty());
        // Return ends the editing without moving the focus, so this test needs no visible window.
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(fixture.commits, QList<QJsonValue>{QJsonValue(2000.0)});
        // setText does not end the editing, so this checks the error mark alone. Zero pulses in a
        // turn is not a usable value.
        edit->setText(QStringLiteral("0"));
        QVERIFY(edit->isError());
    }

    // Both rows are integers shown as a list of names, and the position in the list is the value.
    // An index outside the list moves to the nearest end.
    void curveAndSelectionChoosersCommitAnIndex()
    {
        EditorFixture fixture;
        // The property keys count from 0 but the default names count from 1. "_curve_1_name"
        // therefore renames the second curve, between 曲线1 and 曲线3.
        fixture.show(QStringLiteral("RealtimeChart"), {{"curveCount", 3}, {"_curve_1_name", QStringLiteral("压力")}});
        auto *curves = qobject_cast<LumoraQt::ComboBox *>(fixture.make(propOf("currentCurve", PropKind::Integer), 9));
        QVERIFY(curves);
        QCOMPARE(itemTexts(curves), (QStringList{"曲线1", "压力", "曲线3"}));
        // With three curves the stored 9 is too large and becomes the last index, 2.
        QCOMPARE(curves->currentIndex(), 2);
        curves->setCurrentIndex(1);
        QCOMPARE(fixture.commits, QList<QJsonValue>{QJsonValue(1)});

        fixture.commits.clear();
        fixture.show(QStringLiteral("ComboBox"),
                     {{"options", QJsonArray{QJsonObject{{"label", "低"}, {"value", "0"}},
                                             QJsonObject{{"label", "高"}, {"value", "1"}}}}});
        auto *selection =
            qobject_cast<LumoraQt::ComboBox *>(fixture.make(propOf("currentIndex", PropKind::Integer), -4));
        QCOMPARE(itemTexts(selection), (QStringList{"低", "高"}));
        // -4 lies below the list and becomes index 0.
        QCOMPARE(selection->currentIndex(), 0);
        // The items carry no data, so the option's own value, such as "1", cannot be mistaken for
        // what is stored. The commit is the number 1, the index.
        QVERIFY(!selection->itemData(0).isValid());
        selection->setCurrentIndex(1);
        QCOMPARE(fixture.commits, QList<QJsonValue>{QJsonValue(1)});
    }

    // Keys that name a connection or a data key get the project's own chooser widgets and not a
    // plain line edit.
    void sourceAndKeyRowsUseTheirOwnChoosers()
    {
        EditorFixture fixture;
        fixture.show(QStringLiteral("PushButton"));
        auto *target = qobject_cast<ConnectionSourceEdit *>(
            fixture.make(propOf("commandTargetId", PropKind::String), QString()));
        QVERIFY(target);
        // The same widget class serves both kinds of source row. The purpose tells the row that
        // picks where commands go from the one that picks where data comes from.
        QCOMPARE(target->purpose(), ConnectionSourceEdit::Purpose::CommandTarget);
        QVERIFY(qobject_cast<ConnectionSourceEdit *>(fixture.make(propOf("sourceCardId", PropKind::String), "")));
        auto *key = qobject_cast<BindingKeyEdit *>(fixture.make(propOf("curveKey", PropKind::String), "temp"));
        QVERIFY(key);
        QCOMPARE(key->text(), QStringLiteral("temp"));
        QVERIFY(fixture.commits.isEmpty());
        key->setText(QStringLiteral("temp2"));
        QCOMPARE(fixture.commits.last(), QJsonValue(QStringLiteral("temp2")));
    }

    // In a mode with state labels the numeric value is chosen by name, and its index is stored.
    // The stored 7.0 is past the three states and shows as the last one, index 2.
    void industrialStatesAreChosenByIndex()
    {
        EditorFixture fixture;
        fixture.show(QStringLiteral("Cylinder"), {{"feedbackMode", QStringLiteral("端位状态")}});
        auto *states = qobject_cast<LumoraQt::ComboBox *>(fixture.make(propOf("value", PropKind::Real), 7.0));
        QVERIFY(states);
        QCOMPARE(itemTexts(states), (QStringList{"两端未到位", "缩回", "伸出"}));
        QCOMPARE(states->currentIndex(), 2);
        states->setCurrentIndex(1);
        // The property is of kind Real, but choosing a state commits its plain index.
        QCOMPARE(fixture.commits, QList<QJsonValue>{QJsonValue(1)});
        // Without state labels the value is an ordinary number.
        fixture.show(QStringLiteral("Cylinder"), {{"feedbackMode", QStringLiteral("无")}});
        QVERIFY(qobject_cast<QDoubleSpinBox *>(fixture.make(propOf("value", PropKind::Real), 7.0)));
    }

    // The first entry stands for inheriting the project's setting and names the format that it
    // gives at present, so the user need not look it up.
    void theInheritedParserNamesTheProjectsFormat()
    {
        EditorFixture fixture;
        PropDef def = propOf("defaultParser", PropKind::Choice);
        def.options = {"项目设置", "line", "hex"};
        auto *box = qobject_cast<LumoraQt::ComboBox *>(fixture.make(def, QStringLiteral("项目设置")));
        QVERIFY(box);
        // Pins what the test relies on: a new project uses "line", and that is the source of 文本 in
        // the text below.
        QCOMPARE(fixture.project.parserType(), QStringLiteral("line"));
        QCOMPARE(box->itemText(0), QStringLiteral("跟随工程（文本）"));
        QCOMPARE(box->currentIndex(), 0);
        // The shown text changes with the project, so the stored word has to stay in the item's
        // data.
        QCOMPARE(box->itemData(0).toString(), QStringLiteral("项目设置"));
    }

    // The parse modes show their names; the row commits the stored mode word.
    void parserChoicesShowNamesAndCommitTheMode()
    {
        EditorFixture fixture;
        PropDef def = propOf("defaultParser", PropKind::Choice);
        def.options = {"项目设置", "line", "hex", "modbus", "modbus_tcp", "modbus_ascii"};
        auto *box = qobject_cast<LumoraQt::ComboBox *>(fixture.make(def, QStringLiteral("modbus_tcp")));
        QVERIFY(box);
        // "hex" has no separate name and shows as its stored word.
        QCOMPARE(itemTexts(box), (QStringList{"跟随工程（文本）", "文本", "hex", "Modbus RTU", "Modbus TCP", "Modbus ASCII"}));
        QCOMPARE(box->currentData().toString(), QStringLiteral("modbus_tcp"));
        box->setCurrentIndex(3);
        // Index 3 shows "Modbus RTU" but commits "modbus", so existing documents keep their
        // meaning if a shown name changes.
        QCOMPARE(fixture.commits.last(), QJsonValue(QStringLiteral("modbus")));
    }

    // Refilling a box with the list it already has must leave the items alone, and no call may
    // send a change signal. Otherwise refreshing a form would look like a choice made by the user.
    void replacingTheSameChoicesOnlyMovesTheSelection()
    {
        // The host is declared first, so the box on the stack is destroyed before its parent. In
        // the other order the parent would delete a stack object.
        QWidget host;
        LumoraQt::ComboBox box(&host);
        replaceChoices(&box, {"a", "b", "c"}, QStringLiteral("b"));
        QCOMPARE(itemValues(&box), (QStringList{"a", "b", "c"}));
        QCOMPARE(box.currentIndex(), 1);
        QSignalSpy changed(&box, &LumoraQt::ComboBox::currentIndexChanged);
        // This marks the first item. A refill would bring back "a", so the kept text proves that
        // the items were not replaced. It also shows that the lists are compared by their data and
        // not by their texts.
        box.setItemText(0, QStringLiteral("kept"));
        replaceChoices(&box, {"a", "b", "c"}, QStringLiteral("c"));
        QCOMPARE(box.itemText(0), QStringLiteral("kept"));
        QCOMPARE(box.currentIndex(), 2);
        // The list differs, so the items are replaced. "missing" is not among them, and unlike a
        // stale point it is not added: the first item is selected.
        replaceChoices(&box, {"x", "y"}, QStringLiteral("missing"));
        QCOMPARE(itemValues(&box), (QStringList{"x", "y"}));
        QCOMPARE(box.currentIndex(), 0);
        // An empty list leaves nothing to select, so the index is -1 and not 0.
        replaceChoices(&box, {}, QString());
        QCOMPARE(box.currentIndex(), -1);
        // The spy started after the first fill. Since then the index has gone from 1 to 2, 0 and
        // -1, and none of these moves may be reported.
        QCOMPARE(changed.count(), 0);
        // The signals must work again afterwards, or the user's next choice would be lost.
        QVERIFY(!box.signalsBlocked());
    }

    // complete() can run again each time a form refreshes. It has to reuse the completer, because
    // each new one would remain as another child of the line edit.
    void completingTwiceKeepsOneCompleter()
    {
        QWidget host;
        LumoraQt::LineEdit edit(&host);
        // With no words and no completer yet, nothing is created.
        complete(&edit, {});
        QVERIFY(!edit.completer());
        complete(&edit, {"alpha", "beta"});
        QCompleter *completer = edit.completer();
        QVERIFY(completer);
        QCOMPARE(completer->caseSensitivity(), Qt::CaseInsensitive);
        // The typed text may match anywhere in a word, so "ET" finds "beta" together with the
        // case-insensitive setting.
        QCOMPARE(completer->filterMode(), Qt::MatchContains);
        QCOMPARE(completer->maxVisibleItems(), 12);
        auto *model = qobject_cast<QStringListModel *>(completer->model());
        complete(&edit, {"alpha", "beta"});
        QCOMPARE(edit.completer(), completer);
        QCOMPARE(completer->model(), model);
        // New words go into the existing model. The pointers taken above stay valid, which the
        // next two checks use.
        complete(&edit, {"gamma"});
        QCOMPARE(edit.completer(), completer);
        QCOMPARE(model->stringList(), QStringList{"gamma"});
        // Counts the children as well, since a replaced completer could stay behind unseen.
        QCOMPARE(edit.findChildren<QCompleter *>().size(), 1);
    }

    // The labels are keyed by point name and must agree with pointChoiceLabel, so both ways of
    // naming a point read the same. A point without an initial value is included too, unlike in
    // the point lists.
    void pointLabelsCoverEveryPoint()
    {
        Project project;
        project.logic = QJsonObject{{"points", QJsonArray{QJsonObject{{"name", "a"}, {"unit", "V"}},
                                                          QJsonObject{{"name", "b"}, {"initialValue", 1}}}}};
        const QHash<QString, QString> labels = pointChoiceLabels(&project);
        QCOMPARE(labels.size(), 2);
        QCOMPARE(labels.value("a"), pointChoiceLabel(project.logic["points"].toArray()[0].toObject()));
        // Without a project the result is empty, so callers need no check of their own.
        QVERIFY(pointChoiceLabels(nullptr).isEmpty());
    }

    // "Whole" means that the entire text has to be one number, not that it has to be an integer:
    // "-1.5" and "+2e-3" pass, while "1 2" fails although each part is a number.
    void theNumberPatternAcceptsWholeNumbersOnly_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("number");
        QTest::newRow("integer") << QStringLiteral("42") << true;
        QTest::newRow("signed decimal") << QStringLiteral("-1.5") << true;
        QTest::newRow("leading point") << QStringLiteral(".5") << true;
        QTest::newRow("trailing point") << QStringLiteral("3.") << true;
        QTest::newRow("exponent") << QStringLiteral("+2e-3") << true;
        QTest::newRow("point alone") << QStringLiteral(".") << false;
        QTest::newRow("two numbers") << QStringLiteral("1 2") << false;
        QTest::newRow("hex") << QStringLiteral("0x10") << false;
    }
    void theNumberPatternAcceptsWholeNumbersOnly()
    {
        QFETCH(QString, text);
        QRegularExpressionValidator validator(numberPattern());
        int position = 0;
        // Only Acceptable counts. A text such as "." may be a valid beginning while typing, but it
        // is not yet a number.
        QTEST(validator.validate(text, position) == QValidator::Acceptable, "number");
    }

    // An expected path that starts with "@" is absolute below the temporary folder, whose name is
    // not known until the test runs.
    void chosenFilesAreStoredByKind_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("hasProject");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<QString>("stored");
        const int map = int(ChosenFileKind::PointMap);
        const int asset = int(ChosenFileKind::Asset);
        // A map file is stored relative to the project's folder, even through "..", and even if
        // the project is unsaved. Without a project there is no folder to refer to, so the path
        // stays absolute.
        QTest::newRow("map file in a sibling folder") << "sibling/points.mbmap.json" << map << true << true
                                                      << "../sibling/points.mbmap.json";
        QTest::newRow("map file of an unsaved project") << "sibling/points.mbmap.json" << map << true << false
                                                        << "../sibling/points.mbmap.json";
        QTest::newRow("map file without a project") << "sibling/points.mbmap.json" << map << false << false
                                                    << "@sibling/points.mbmap.json";
        // Other files become relative only inside the folder of a saved project. A sibling folder
        // or an unsaved project gives an absolute path.
        QTest::newRow("image in a sibling folder") << "sibling/logo.png" << asset << true << true
                                                   << "@sibling/logo.png";
        QTest::newRow("image in a subfolder") << "project/images/logo.png" << asset << true << true
                                              << "images/logo.png";
        QTest::newRow("image of an unsaved project") << "project/images/logo.png" << asset << true << false
                                                     << "@project/images/logo.png";
        QTest::newRow("DBC file of an unsaved project") << "project/bus.dbc" << asset << true << false
                                                        << "@project/bus.dbc";
    }
    // Neither the project folder nor the chosen files are created. The stored form is worked out
    // from the paths and the two flags.
    void chosenFilesAreStoredByKind()
    {
        QFETCH(QString, chosen);
        QFETCH(int, kind);
        QFETCH(bool, hasProject);
        QFETCH(bool, saved);
        QFETCH(QString, stored);
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString base = root.filePath(QStringLiteral("project"));
        // Turns the "@" marker into the real temporary folder; the other expectations are compared
        // as written.
        if (stored.startsWith(QLatin1Char('@')))
            stored = root.filePath(stored.mid(1));
        QCOMPARE(storedFilePath(base, root.filePath(chosen), ChosenFileKind(kind), hasProject, saved), stored);
    }

    // Runs the whole way from the button through the file dialog to the commit, with real files,
    // since the dialog must find the map on disk.
    void theFileButtonStoresTheMapRelativeToTheProject()
    {
        QTemporaryDir root;
        QVERIFY(QDir(root.path()).mkpath(QStringLiteral("project")));
        QVERIFY(QDir(root.path()).mkpath(QStringLiteral("maps")));
        const QString mapPath = root.filePath(QStringLiteral("maps/line.mbmap.json"));
        QFile map(mapPath);
        QVERIFY(map.open(QIODevice::WriteOnly));
        map.write(R"({"version":1,"devices":[],"points":[]})");
        map.close();
        EditorFixture fixture;
        // The project's folder is taken from this path, so the map in the neighbouring "maps"
        // folder becomes "../maps/line.mbmap.json".
        fixture.project.filePath = root.filePath(QStringLiteral("project/panel.tamsel"));
        fixture.editor.show();
        QWidget *row = fixture.make(propOf("modbusMapFile", PropKind::String), QString());
        fixture.editor.contentLayout->addWidget(row);
        // The line edit inside the row carries the property key as its object name.
        auto *edit = row->findChild<LumoraQt::LineEdit *>(QStringLiteral("modbusMapFile"));
        QVERIFY(edit);
        QVERIFY(edit->isClearButtonEnabled());
        QString caption;
        // The click below blocks inside the dialog. The timer has to be set first, so that it
        // fires within the dialog's event loop.
        QTimer::singleShot(0, this, [&] {
            QTRY_VERIFY(qobject_cast<QFileDialog *>(QApplication::activeModalWidget()));
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            // The title is kept in a variable, because the dialog is gone when the check runs.
            caption = dialog->windowTitle();
            dialog->selectFile(mapPath);
            // accept() is protected in QFileDialog, so it is called by name through the
            // meta-object.
            QMetaObject::invokeMethod(dialog, "accept");
        });
        QTest::mouseClick(row->findChild<LumoraQt::ToolButton *>(), Qt::LeftButton);
        QCOMPARE(caption, QStringLiteral("选择点表文件…"));
        QCOMPARE(edit->text(), QStringLiteral("../maps/line.mbmap.json"));
        QCOMPARE(fixture.commits.last(), QJsonValue(QStringLiteral("../maps/line.mbmap.json")));
    }

    // Writes one picture per theme into the current folder, for a person to look at. The test
    // itself checks that the files can be saved and does not compare pixels.
    void picturesOfAFormInBothThemes()
    {
        for (const auto theme : {LumoraQt::Theme::Light, LumoraQt::Theme::Dark}) {
            // The theme is set before the fixture exists, so its widgets are created in that
            // theme.
            LumoraQt::ThemeManager::instance()->setTheme(theme);
            EditorFixture fixture;
            fixture.editor.resize(380, 900);
            fixture.show(QStringLiteral("ProgressBar"));
            QFormLayout *extra = fixture.editor.addSection(QStringLiteral("示例"));
            fixture.editor.addRow(extra, QStringLiteral("color"), QStringLiteral("颜色"),
                                  fixture.make(propOf("color", PropKind::Color), QStringLiteral("#2266cc")),
                                  QStringLiteral("widget.appearance"));
            fixture.editor.addRow(extra, QStringLiteral("sourceEndpoint"), QStringLiteral("子通道"),
                                  new LumoraQt::LineEdit(fixture.editor.content));
            // Adding the "sourceEndpoint" row also registers a row for its message under the key
            // with "Problem" at the end. The second part of the entry is the label itself.
            auto *problem = qobject_cast<ProblemLabel *>(
                fixture.editor.rows.value(QStringLiteral("sourceEndpointProblem")).second);
            problem->setText(QStringLiteral("当前连接或模式不支持子通道。清空此项，或重新选择连接。"));
            // The height depends on how the text wraps, so it is fitted after the text is set and
            // before the picture is drawn.
            problem->fitHeight();
            fixture.editor.show();
            QVERIFY(QTest::qWaitForWindowExposed(&fixture.editor));
            QApplication::processEvents();
            const QString name = theme == LumoraQt::Theme::Dark ? QStringLiteral("dark") : QStringLiteral("light");
            // The panel is transparent; the studio's window colour lies behind it.
            QImage picture(fixture.editor.size(), QImage::Format_ARGB32);
            picture.fill(theme == LumoraQt::Theme::Dark ? QColor(0x20, 0x20, 0x20) : QColor(0xf3, 0xf3, 0xf3));
            // DrawChildren without DrawWindowBackground leaves the filled colour visible behind
            // the transparent panel.
            fixture.editor.render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
            QVERIFY(picture.save(QDir::current().filePath(QStringLiteral("property_editor-%1.png").arg(name))));
        }
        // Leaves the shared theme manager in the light theme, the same one that init() sets.
        LumoraQt::ThemeManager::instance()->setTheme(LumoraQt::Theme::Light);
    }
};

// Creates the program's entry point for this class. As the class is declared in a .cpp file, the
// moc output is included after it; without that the meta-object code would be missing at link
// time.
TMSL_TEST_MAIN(TestPropertyEditorEditors)
#include "tst_property_editor_editors.moc"
