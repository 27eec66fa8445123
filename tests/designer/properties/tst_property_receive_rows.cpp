// The receive rows of the property form over a real design scene: the receive template choice and
// what it stores, the template field picker, the framing rows and the sub-channel row.
#include "designer/properties/property_editor.h"

#include "designer/properties/connection_source_edit.h"
#include "designer/properties/property_editor_p.h"
#include "designer/properties/property_rows.h"
#include "kit/combo/combo_box.h"
#include "kit/combo/editable_combo_box.h"
#include "kit/edit/line_edit.h"
#include "tests/designer/properties/property_form_fixture.h"
#include "tests/designer/properties/route_cards_fixture.h"
#include "tests/designer/support/combo_items.h"
#include "tests/designer/support/modal_dialog_driver.h"
#include "tests/support/test_main.h"
#include "widgets/ui_helpers.h"

#include <QApplication>
#include <QFormLayout>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// The differences between the templates carry the tests. The field "v" is in both h1 and h2,
// "temp" only in h1, "flow" only in h2, h3 shares none of them, and "bare" has no field list at
// all. Adding "temp" to h2, for instance, would stop the template switch test from breaking a
// reference.
const QByteArray hexTemplates = R"json({
  "h1": {"name": "Boiler", "parser": "hex", "parserConfig": {"header": "A1", "fields": [["temp", 0, 2, "uint16", "大端(BE)"], ["v", 2, 1, "uint8", "大端(BE)"]]}},
  "h2": {"name": "Pump", "parser": "hex", "parserConfig": {"header": "B2", "fields": [["flow", 0, 2, "uint16", "大端(BE)"], ["v", 2, 1, "uint8", "大端(BE)"]]}},
  "h3": {"name": "Valve", "parser": "hex", "parserConfig": {"header": "C3", "fields": [["open", 0, 1, "uint8", "大端(BE)"]]}},
  "bare": {"name": "Bare", "parser": "hex", "parserConfig": {"header": "D4"}}
})json";

using Target = PropertyEditor::ReceiveTarget;

// Text and data start out as the same standard word. The editor rewords some of the texts while a
// template is in force, and the tests compare the texts to see the change and its reversal.
LumoraQt::ComboBox *parseModeBox(QWidget *parent)
{
    auto *box = new LumoraQt::ComboBox(parent);
    for (const char *mode : {"键值匹配", "JSON路径", "HEX字节提取", "Modbus"})
        box->addItem(QString::fromUtf8(mode), QIcon(), QString::fromUtf8(mode));
    return box;
}

// A TCP card and a widget bound to it; the panel shows the widget with the value rows added.
struct BoundFixture : PropertyFormFixture {
    // The three pointers are filled in the constructor body, after the base fixture with its scene
    // and editor exists. The mode box is a child of the editor's content widget and is not deleted
    // here.
    CanvasItem *card = nullptr;
    CanvasItem *shown = nullptr;
    LumoraQt::ComboBox *modes = nullptr;

    // The order matters: templates, card and binding are in place before showItem, so the form is
    // built from the finished state. The value rows are then added by hand on top of it, and the
    // editor is shown last so that isVisible() says something about the rows.
    BoundFixture(const QJsonObject &cardProperties, const QJsonObject &binding)
    {
        project.frameTemplates = objectFromJson(hexTemplates);
        card = place(QStringLiteral("TcpConfigCard"), cardProperties, QStringLiteral("tcp1"));
        shown = place(QStringLiteral("NumericDisplay"), {}, QStringLiteral("n1"));
        shown->binding = binding;
        editor.showItem(shown);
        QFormLayout *layout = editor.addSection(QStringLiteral("values"));
        editor.addReceiveEditorRow(layout, QStringLiteral("binding.receiveFormat"), Target::Binding);
        modes = parseModeBox(editor.content);
        editor.show();
    }

    // Looks the box up by its row key at each call, so a test gets the one now in the form. The
    // key is the one given to addReceiveEditorRow with ".field" added.
    LumoraQt::ComboBox *picker() const { return field<LumoraQt::ComboBox>(QStringLiteral("binding.receiveFormat.field")); }

    // Reads the key from the binding at each call, so a test may change the binding or the card
    // and simply refresh again. The result is not the picker's visibility: with template h1, key
    // mode gives true and a visible picker, byte mode gives false with the picker still visible,
    // and JSON mode gives false and hides it.
    bool refresh(const QString &mode)
    {
        return editor.updateTemplateFieldPicker(QStringLiteral("binding.receiveFormat.field"), Target::Binding, modes,
                                                mode, shown->binding.value(QStringLiteral("key")).toString());
    }
};

// Names tcp1, the id BoundFixture gives its card. Tests use it both to set a binding and to
// compare the whole binding afterwards, so an unexpected extra key in the stored object makes them
// fail.
QJsonObject tcpKeyBinding(const QString &key, const QString &mode = QStringLiteral("键值匹配"))
{
    return QJsonObject{{"parseMode", mode}, {"key", key}, {"sourceCardId", "tcp1"}};
}

} // namespace

// The tests call the editor's methods directly and choose with Target whose format is meant: the
// project default, the shown card, the source of the shown widget's binding, or the edited curve.
// Template choices and accepted editor dialogs are announced through fixture.settings, picks in
// the field picker through fixture.modified. Modal dialogs are answered by a driver that must
// exist before the blocking call.
class TestPropertyReceiveRows : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // One id is stored as receiveFrameTemplateId and several as the list receiveFrameTemplateIds;
    // in no row are both filled afterwards. stepRecorded says whether the choice differs from what
    // the card already had.
    void storingATemplateChoice_data()
    {
        QTest::addColumn<QJsonObject>("card");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<bool>("stepRecorded");
        QTest::addColumn<QString>("storedId");
        QTest::addColumn<QJsonArray>("storedIds");

        QTest::newRow("the id the card names") << QJsonObject{{"receiveFrameTemplateId", "h1"}} << QStringList{"h1"} << false
                                               << "h1" << QJsonArray();
        // The same templates in another order count as no change: nothing is announced and the
        // stored order stays h1, h2.
        QTest::newRow("the same group in another order")
            << QJsonObject{{"receiveFrameTemplateIds", QJsonArray{"h1", "h2"}}} << QStringList{"h2", "h1"} << false
            << QString() << QJsonArray{"h1", "h2"};
        // When one of two ids is left, it moves from the list to the single field and the list is
        // emptied.
        QTest::newRow("a group reduced to one id")
            << QJsonObject{{"receiveFrameTemplateIds", QJsonArray{"h1", "h2"}}} << QStringList{"h1"} << true << "h1"
            << QJsonArray();
        // A new group keeps the order in which it was chosen, h3 first.
        QTest::newRow("three ids") << QJsonObject{{"receiveFrameTemplateId", "h1"}} << QStringList{"h3", "h1", "h2"}
                                   << true << QString() << QJsonArray{"h3", "h1", "h2"};
        // An empty list means no template of its own, so both fields end up empty.
        QTest::newRow("the leading entry clears the card's own template")
            << QJsonObject{{"receiveFrameTemplateId", "h1"}} << QStringList() << true << QString() << QJsonArray();
    }

    void storingATemplateChoice()
    {
        QFETCH(QJsonObject, card);
        QFETCH(QStringList, ids);
        QFETCH(bool, stepRecorded);
        PropertyFormFixture fixture;
        fixture.project.frameTemplates = objectFromJson(hexTemplates);
        CanvasItem *tcp = fixture.place(QStringLiteral("TcpConfigCard"), card, QStringLiteral("tcp1"));
        fixture.editor.showItem(tcp);
        // True also in the rows that change nothing: the result says the choice was accepted, and
        // only the announced keys tell whether a step was made.
        QVERIFY(fixture.editor.setReceiveTemplates(Target::Card, ids));
        QCOMPARE(fixture.settingKeys(), stepRecorded ? QStringList{QString()} : QStringList());
        // A missing key and an empty value read the same through toString() and toArray(), so
        // these checks do not fix which of the two is stored.
        QTEST(tcp->properties.value(QStringLiteral("receiveFrameTemplateId")).toString(), "storedId");
        QTEST(tcp->properties.value(QStringLiteral("receiveFrameTemplateIds")).toArray(), "storedIds");
        fixture.settle();
    }

    // Two ways to have no card to store on: an automatic choice with two candidates, and a binding
    // that names a card the scene does not have. Both are refused with false, and nothing is
    // announced.
    void withoutAnEditableFormatNothingIsStored()
    {
        PropertyFormFixture fixture;
        fixture.project.frameTemplates = objectFromJson(hexTemplates);
        fixture.place(QStringLiteral("TcpConfigCard"), {}, QStringLiteral("tcp1"));
        fixture.place(QStringLiteral("TcpConfigCard"), {}, QStringLiteral("tcp2"));
        CanvasItem *display = fixture.place(QStringLiteral("NumericDisplay"), {}, QStringLiteral("n1"));
        fixture.editor.showItem(display);
        // Two candidates and no card chosen: no source to store on.
        QVERIFY(!fixture.editor.setReceiveTemplates(Target::Binding, QStringList{"h1"}));
        // Gives the widget a complete binding; the next line then points it at can1, an id that no
        // placed card has.
        display->binding = tcpKeyBinding(QStringLiteral("temp"));
        display->binding.insert(QStringLiteral("sourceCardId"), QStringLiteral("can1"));
        QVERIFY(!fixture.editor.setReceiveTemplates(Target::Binding, QStringList{"h1"}));
        QVERIFY(fixture.settings.isEmpty());
    }

    void aBindingStoresOnItsSourceCard()
    {
        // No key yet: no reference to review.
        BoundFixture fixture(QJsonObject{}, QJsonObject{{"parseMode", "键值匹配"}, {"sourceCardId", "tcp1"}});
        QVERIFY(fixture.editor.setReceiveTemplates(Target::Binding, QStringList{"h1"}));
        // The target was the binding, but the template lands on the card the binding names, so
        // whatever else reads from tcp1 gets the new format too.
        QCOMPARE(fixture.card->properties.value(QStringLiteral("receiveFrameTemplateId")).toString(), QStringLiteral("h1"));
        QCOMPARE(fixture.settingKeys(), QStringList{QString()});
    }

    // The text tells the origin of the format: the project's template by name, the card's own
    // settings, its own template, or the number of templates in its group.
    void theCardChoiceRowNamesWhereTheFormatComesFrom_data()
    {
        QTest::addColumn<QJsonObject>("card");
        QTest::addColumn<QString>("projectTemplate");
        QTest::addColumn<QString>("current");
        QTest::addColumn<bool>("editable");

        // The card stores nothing itself, so the project's h2 applies and its name, Pump, appears
        // in the brackets.
        QTest::newRow("inherits the project template") << QJsonObject{} << "h2" << "跟随工程（Pump）" << true;
        QTest::newRow("own settings") << QJsonObject{{"defaultParser", "line"}} << QString() << "独立配置" << true;
        QTest::newRow("own template") << QJsonObject{{"receiveFrameTemplateId", "h3"}} << QString() << "Valve · HEX" << true;
        QTest::newRow("template group") << QJsonObject{{"receiveFrameTemplateIds", QJsonArray{"h1", "h2", "h3"}}}
                                        << QString() << "接收模板组 · 3 个" << true;
        // The text is the same as for other settings of the card's own; only the result of the
        // update tells that this format cannot be edited as a frame.
        QTest::newRow("a Modbus parser is no editable format") << QJsonObject{{"defaultParser", "modbus_tcp"}}
                                                               << QString() << "独立配置" << false;
    }

    void theCardChoiceRowNamesWhereTheFormatComesFrom()
    {
        QFETCH(QJsonObject, card);
        QFETCH(QString, projectTemplate);
        QFETCH(QString, current);
        PropertyFormFixture fixture;
        fixture.project.frameTemplates = objectFromJson(hexTemplates);
        // Inserted only when the row names one, so the other rows run without the key and not with
        // an empty id.
        if (!projectTemplate.isEmpty())
            fixture.project.serial.insert(QStringLiteral("receiveFrameTemplateId"), projectTemplate);
        CanvasItem *tcp = fixture.place(QStringLiteral("TcpConfigCard"), card, QStringLiteral("tcp1"));
        fixture.editor.showItem(tcp);
        fixture.editor.show();
        const QString key = QStringLiteral("connection.receiveTemplate");
        QVERIFY(fixture.editor.rows.contains(key));
        // The result answers whether the format can be edited. The box itself stays enabled in
        // each row, the Modbus one included, so that a template can still be chosen there.
        QTEST(fixture.editor.updateReceiveTemplateRow(key, Target::Card, true), "editable");
        auto *choice = fixture.child<LumoraQt::ComboBox>(key);
        QVERIFY(choice);
        auto *multi = fixture.child<QWidget>(QStringLiteral("chooseReceiveTemplateGroup"));
        QVERIFY(multi);
        QVERIFY(multi->isVisible());
        QCOMPARE(choice->currentText(), current);
        QCOMPARE(choice->toolTip(), QStringLiteral("此选择应用到来源连接 tcp1"));
        QCOMPARE(choice->isEnabled(), true);
        // Leaves out the leading entry, whose text depends on the project, and whatever follows
        // the four templates, such as an entry for a group.
        QCOMPARE(itemTexts(choice).mid(1, 4), (QStringList{"Bare · HEX", "Boiler · HEX", "Pump · HEX", "Valve · HEX"}));
        QVERIFY(fixture.settings.isEmpty());
    }

    // A group of templates can be chosen for a connection but not for the project default, so the
    // project form has the choice box without the extra button. Its tooltip is empty because no
    // source connection is named there.
    void theProjectRowOffersNoMultipleChoice()
    {
        PropertyFormFixture fixture;
        fixture.project.frameTemplates = objectFromJson(hexTemplates);
        fixture.editor.rebuild();
        fixture.editor.show();
        QVERIFY(fixture.child<LumoraQt::ComboBox>(QStringLiteral("project.receiveTemplate")));
        QVERIFY(!fixture.child<QWidget>(QStringLiteral("chooseReceiveTemplateGroup")));
        auto *choice = fixture.child<LumoraQt::ComboBox>(QStringLiteral("project.receiveTemplate"));
        QCOMPARE(choice->currentText(), QStringLiteral("独立配置"));
        QVERIFY(choice->toolTip().isEmpty());
    }

    void aProblemSourceAsksForAConnection()
    {
        BoundFixture fixture(QJsonObject{}, tcpKeyBinding(QStringLiteral("temp")));
        fixture.place(QStringLiteral("TcpConfigCard"), {}, QStringLiteral("tcp2"));
        // "@all" stands for no single card, so there is nothing whose template the row could show:
        // the update gives false and hides the row.
        fixture.shown->binding.insert(QStringLiteral("sourceCardId"), QStringLiteral("@all"));
        const QString key = QStringLiteral("binding.receiveFormat.template");
        QVERIFY(!fixture.editor.updateReceiveTemplateRow(key, Target::Binding, true));
        QVERIFY(!fixture.field<QWidget>(key)->isVisible());
        // The source template button follows a named card and the project's templates.
        fixture.shown->binding.insert(QStringLiteral("sourceCardId"), QStringLiteral("tcp1"));
        QVERIFY(fixture.editor.updateReceiveTemplateRow(key, Target::Binding, true));
        QVERIFY(fixture.field<QWidget>(key)->isVisible());
        // The last argument switches the row off although the source is fine.
        QVERIFY(!fixture.editor.updateReceiveTemplateRow(key, Target::Binding, false));
        QVERIFY(!fixture.field<QWidget>(key)->isVisible());
        // With no templates in the project the row is hidden, yet the result is still true. It
        // speaks of the source, while the row's visibility also needs the argument and at least
        // one template.
        fixture.project.frameTemplates = {};
        QVERIFY(fixture.editor.updateReceiveTemplateRow(key, Target::Binding, true));
        QVERIFY(!fixture.field<QWidget>(key)->isVisible());
    }

    // The binding asks for "gone", which h1 does not define. The picker adds it as a last entry
    // marked as unavailable and selects it, so the user sees what is stored instead of a different
    // field or an empty choice.
    void thePickerShowsAKeyTheTemplateNoLongerHas()
    {
        BoundFixture fixture(QJsonObject{{"receiveFrameTemplateId", "h1"}}, tcpKeyBinding(QStringLiteral("gone")));
        QVERIFY(fixture.refresh(QStringLiteral("键值匹配")));
        LumoraQt::ComboBox *picker = fixture.picker();
        QVERIFY(picker->isVisible());
        QVERIFY(picker->isEnabled());
        QCOMPARE(itemTexts(picker), (QStringList{"选择模板字段", "temp", "v", "gone（字段不可用）"}));
        QCOMPARE(picker->currentIndex(), 3);
        // The mark belongs to the text alone; the value behind the entry is still the plain key.
        QCOMPARE(selectedValue(picker), QStringLiteral("gone"));
        // The parse modes read as template choices while the template is in force.
        QCOMPARE(itemTexts(fixture.modes), (QStringList{"按模板字段取值", "JSON路径", "手动按字节取值", "Modbus"}));
        // A refresh only displays: the binding with the unknown key stays as it was.
        QCOMPARE(fixture.shown->binding, tcpKeyBinding(QStringLiteral("gone")));
        QVERIFY(fixture.modified.isEmpty());
    }

    // The template is in force but has no fields. In key mode the picker stays with a single
    // disabled entry that says so and the result is true; in byte mode it is hidden.
    void aTemplateWithoutFieldsSaysSo()
    {
        BoundFixture fixture(QJsonObject{{"receiveFrameTemplateId", "bare"}}, tcpKeyBinding(QString()));
        QVERIFY(fixture.refresh(QStringLiteral("键值匹配")));
        QCOMPARE(itemTexts(fixture.picker()), QStringList{"模板尚未定义字段"});
        QVERIFY(!fixture.picker()->isEnabled());
        // Nothing to pick by bytes either.
        QVERIFY(!fixture.refresh(QStringLiteral("HEX字节提取")));
        QVERIFY(!fixture.picker()->isVisible());
    }

    void otherModesAndSourcesHideThePicker()
    {
        BoundFixture fixture(QJsonObject{{"receiveFrameTemplateId", "h1"}}, tcpKeyBinding(QStringLiteral("temp")));
        QVERIFY(!fixture.refresh(QStringLiteral("JSON路径")));
        QVERIFY(!fixture.picker()->isVisible());
        // The reworded mode names depend on the card's template and not on the chosen mode, so
        // they stay while the picker is hidden.
        QCOMPARE(fixture.modes->itemText(0), QStringLiteral("按模板字段取值"));
        // A card without templates puts the standard words back.
        fixture.card->properties.remove(QStringLiteral("receiveFrameTemplateId"));
        QVERIFY(!fixture.refresh(QStringLiteral("键值匹配")));
        QVERIFY(!fixture.picker()->isVisible());
        QCOMPARE(itemTexts(fixture.modes), (QStringList{"键值匹配", "JSON路径", "HEX字节提取", "Modbus"}));
    }

    // The binding reads bytes at offset 3 and names no card; tcp1 is the only candidate and is
    // found by itself. A pick turns it into a key binding.
    void aPickInByteModeBindsTheTemplateField()
    {
        BoundFixture fixture(QJsonObject{{"receiveFrameTemplateId", "h1"}},
                             QJsonObject{{"parseMode", "HEX字节提取"}, {"byteOffset", 3}});
        QVERIFY(!fixture.refresh(QStringLiteral("HEX字节提取")));
        LumoraQt::ComboBox *picker = fixture.picker();
        QVERIFY(picker->isVisible());
        // Entry 0 is the prompt. A byte binding has no key, so no field is selected yet.
        QCOMPARE(picker->currentIndex(), 0);
        // Found by its data and not by its position, so the test does not depend on the order of
        // the fields.
        picker->setCurrentIndex(picker->findData(QStringLiteral("temp")));
        // The pick writes mode, key and source card together. The old byteOffset is kept, so a
        // return to byte mode finds it again.
        QCOMPARE(fixture.shown->binding, (QJsonObject{{"parseMode", "键值匹配"}, {"byteOffset", 3}, {"key", "temp"},
                                                      {"sourceCardId", "tcp1"}}));
        QCOMPARE(fixture.modifiedLabels(), QStringList{QString()});
        // Runs the deferred form work while the fixture still exists.
        fixture.settle();
    }

    // Both templates define "v", so a group needs keys with the template id in front: h1.v and
    // h2.v are different fields.
    void aGroupListsEachTemplatesFieldsUnderTheirKeys()
    {
        BoundFixture fixture(QJsonObject{{"receiveFrameTemplateIds", QJsonArray{"h1", "h2"}}},
                             tcpKeyBinding(QStringLiteral("temp")));
        QVERIFY(fixture.refresh(QStringLiteral("键值匹配")));
        LumoraQt::ComboBox *picker = fixture.picker();
        // "Boiler · temp" appears twice on purpose. Entry 1 holds h1.temp, entry 2 the bare "temp"
        // that the binding stores, so the stored key has an entry of its own and is not rewritten
        // just by showing it.
        QCOMPARE(itemTexts(picker), (QStringList{"选择模板字段", "Boiler · temp", "Boiler · temp", "Boiler · v",
                                                 "Pump · flow", "Pump · v"}));
        QCOMPARE(picker->itemData(1).toString(), QStringLiteral("h1.temp"));
        QCOMPARE(picker->itemData(3).toString(), QStringLiteral("h1.v"));
        QCOMPARE(picker->itemData(5).toString(), QStringLiteral("h2.v"));
        // The bare key that only one template has is that template's field, not an unavailable one.
        QCOMPARE(picker->currentIndex(), 2);
        QCOMPARE(selectedValue(picker), QStringLiteral("temp"));
    }

    void aCurvePickWritesTheEditedCurve()
    {
        PropertyFormFixture fixture;
        fixture.project.frameTemplates = objectFromJson(hexTemplates);
        fixture.place(QStringLiteral("TcpConfigCard"), QJsonObject{{"receiveFrameTemplateId", "h1"}}, QStringLiteral("tcp1"));
        // The edited curve is number 2 of 3, and that number goes into the property names as it
        // is: _curve_2_key and so on.
        CanvasItem *chart = fixture.place(QStringLiteral("RealtimeChart"), QJsonObject{{"curveCount", 3}, {"currentCurve", 2}},
                                          QStringLiteral("chart1"));
        fixture.editor.showItem(chart);
        // The false marks a plain field: it goes to the key property and sets the key mode. The
        // true further down marks a path, which goes to jsonPath and sets the JSON mode.
        fixture.editor.bindReceiveField(Target::Curve, ReceivedField{QStringLiteral("temp"), false}, QStringLiteral("tcp1"));
        QCOMPARE(chart->properties.value(QStringLiteral("_curve_2_key")).toString(), QStringLiteral("temp"));
        QCOMPARE(chart->properties.value(QStringLiteral("_curve_2_parseMode")).toString(), QStringLiteral("键值匹配"));
        QCOMPARE(chart->properties.value(QStringLiteral("_curve_2_sourceCardId")).toString(), QStringLiteral("tcp1"));
        // The other curves must not be touched by the pick.
        QVERIFY(!chart->properties.contains(QStringLiteral("_curve_1_key")));
        fixture.editor.bindReceiveField(Target::Curve, ReceivedField{QStringLiteral("a.b"), true}, QString());
        QCOMPARE(chart->properties.value(QStringLiteral("_curve_2_jsonPath")).toString(), QStringLiteral("a.b"));
        QCOMPARE(chart->properties.value(QStringLiteral("_curve_2_parseMode")).toString(), QStringLiteral("JSON路径"));
    }

    // Whether the sub-channel edit is shown and whether a problem is named are separate questions.
    // Leftover text that does not fit the connection keeps the edit visible, so that the user can
    // clear it. An ambiguous choice names its problem with the edit hidden.
    void theSubChannelRowExplainsWhatIsWrong_data()
    {
        QTest::addColumn<QJsonArray>("cards");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("endpointText");
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("endpointShown");
        QTest::addColumn<QString>("problem");

        const QJsonArray serialAndTcp{cardNode("ser1", "SerialConfigCard"), tcpClient("tcp1")};
        QTest::newRow("leftover text on a serial port")
            << serialAndTcp << "ser1" << "10.0.0.2:502" << true << true
            << "当前连接或模式不支持子通道。清空此项，或重新选择连接。";
        QTest::newRow("two TCP cards on automatic")
            << QJsonArray{tcpClient("tcp1"), tcpClient("tcp2")} << QString() << QString() << true << false
            << "有多个匹配的连接，请明确选择。";
        // The same cards and text as in the first row, but switched off: the edit and the message
        // both vanish although the leftover text is still there.
        QTest::newRow("inactive hides everything") << serialAndTcp << "ser1" << "10.0.0.2:502" << false << false << QString();
        // Compared with the first row only the text is missing. There is nothing to clear, so the
        // edit is hidden and no problem is named.
        QTest::newRow("serial without text") << serialAndTcp << "ser1" << QString() << true << false << QString();
    }

    void theSubChannelRowExplainsWhatIsWrong()
    {
        QFETCH(QJsonArray, cards);
        QFETCH(QString, chosen);
        QFETCH(bool, active);
        QFETCH(QString, problem);
        PropertyFormFixture fixture;
        // The cards must be in the scene before setSources() is called, since the chooser is given
        // the scene to find them in.
        for (const QJsonValue &card : cards) {
            const QJsonObject node = card.toObject();
            fixture.place(node.value("type").toString(), node.value("properties").toObject(), node.value("id").toString());
        }
        CanvasItem *display = fixture.place(QStringLiteral("NumericDisplay"), {}, QStringLiteral("n1"));
        fixture.editor.showItem(display);
        QFormLayout *layout = fixture.editor.addSection(QStringLiteral("route"));
        auto *chooser = new ConnectionSourceEdit(fixture.editor.content, ConnectionSourceEdit::Purpose::Binding);
        chooser->setSources(&fixture.project, &fixture.scene, RouteFilter{}, chosen);
        auto *endpoint = new LumoraQt::LineEdit(fixture.editor.content);
        QFETCH(QString, endpointText);
        endpoint->setText(endpointText);
        ProblemLabel *label = newProblemLabel(fixture.editor.content);
        fixture.editor.addRow(layout, QStringLiteral("src"), QStringLiteral("来源连接"), chooser);
        fixture.editor.addRow(layout, QStringLiteral("ep"), QStringLiteral("子通道"), endpoint);
        // updateRouteEndpoint is told only "src" and "ep". It finds this label by the endpoint key
        // with "Problem" added, so the row key has to follow that pattern.
        fixture.editor.addRow(layout, QStringLiteral("epProblem"), QString(), label);
        fixture.editor.show();

        fixture.editor.updateRouteEndpoint(QStringLiteral("src"), QStringLiteral("ep"), active);
        // Depends on the show() above; in a hidden editor each row would report itself as not
        // visible.
        QTEST(endpoint->isVisible(), "endpointShown");
        QCOMPARE(label->isVisible(), !problem.isEmpty());
        if (!problem.isEmpty())
            QCOMPARE(label->text(), problem);
        // Only the unsuitable sub-channel text marks the edit as wrong. The ambiguous source is a
        // fault of the chooser, and an empty problem fails the startsWith test as well.
        QCOMPARE(endpoint->isError(), problem.startsWith(QStringLiteral("当前连接")));
        // The update also connects the two widgets: from now on the chooser knows the endpoint
        // edit that belongs to it.
        QCOMPARE(chooser->endpointEditor(), endpoint);
    }

    // Serial, TCP, UDP and MQTT cards can lead to the configure button; a project with only a CAN
    // card cannot.
    void theModbusConfigureButtonNeedsAByteCard_data()
    {
        QTest::addColumn<QString>("cardType");
        QTest::addColumn<bool>("offered");
        QTest::newRow("serial") << "SerialConfigCard" << true;
        QTest::newRow("TCP") << "TcpConfigCard" << true;
        QTest::newRow("UDP") << "UdpConfigCard" << true;
        QTest::newRow("MQTT") << "MqttConfigCard" << true;
        QTest::newRow("only CAN") << "CanConfigCard" << false;
    }

    void theModbusConfigureButtonNeedsAByteCard()
    {
        QFETCH(QString, cardType);
        PropertyFormFixture fixture;
        fixture.place(cardType, {}, QStringLiteral("card1"));
        CanvasItem *display = fixture.place(QStringLiteral("NumericDisplay"), {}, QStringLiteral("n1"));
        fixture.editor.showItem(display);
        QFormLayout *layout = fixture.editor.addSection(QStringLiteral("route"));
        auto *chooser = new ConnectionSourceEdit(fixture.editor.content, ConnectionSourceEdit::Purpose::Binding);
        // The filter asks for Modbus connections. The plain card does not provide one, so the
        // chooser reports a problem, which is the state in which the button is offered.
        RouteFilter modbus;
        modbus.transport = RouteTransport::Modbus;
        chooser->setSources(&fixture.project, &fixture.scene, modbus, QString());
        QVERIFY(!chooser->selectionProblem().isEmpty());
        // A plain widget is enough in place of the button, because only its visibility and one
        // property are checked.
        auto *configure = new QWidget(fixture.editor.content);
        fixture.editor.addRow(layout, QStringLiteral("src"), QStringLiteral("来源连接"), chooser);
        fixture.editor.addRow(layout, QStringLiteral("ep"), QStringLiteral("子通道"), new LumoraQt::LineEdit(fixture.editor.content));
        // Found like the problem label, by the endpoint key with "Configure" added.
        fixture.editor.addRow(layout, QStringLiteral("epConfigure"), QString(), configure);
        fixture.editor.show();
        fixture.editor.updateRouteEndpoint(QStringLiteral("src"), QStringLiteral("ep"), true);
        QTEST(configure->isVisible(), "offered");
        // No connection was chosen, so the property reads as empty even though card1 is the only
        // card there.
        QCOMPARE(configure->property("preferredConnection").toString(), QString());
    }

    void aCardWithItsOwnTemplateShowsNoFramingRows()
    {
        PropertyFormFixture fixture;
        fixture.project.frameTemplates = objectFromJson(hexTemplates);
        CanvasItem *tcp = fixture.place(QStringLiteral("TcpConfigCard"), QJsonObject{{"receiveFrameTemplateId", "h1"}},
                                        QStringLiteral("tcp1"));
        fixture.editor.showItem(tcp);
        QFormLayout *layout = fixture.editor.addSection(QStringLiteral("frame"));
        QJsonObject config;
        // Reads and writes a local object instead of a card's stored parserConfig. The prefix goes
        // in front of each row key, as in parserConfig.separator.
        fixture.editor.addFrameRows(layout, QStringLiteral("parserConfig."), [&config] { return config; },
                                    [&config](const QJsonObject &value, const QString &) { config = value; });
        fixture.editor.show();
        // Looks the row up again at each call, with the same prefix that addFrameRows was given.
        const auto shown = [&fixture](const char *key) {
            return fixture.field<QWidget>(QStringLiteral("parserConfig.") + QLatin1String(key))->isVisible();
        };
        // The parser passed in is "line", but the card's own template decides: neither separator
        // nor header appears, and only the preview stays.
        fixture.editor.setFrameRowsVisible(QStringLiteral("parserConfig."), QStringLiteral("line"));
        QVERIFY(!shown("separator"));
        QVERIFY(!shown("header"));
        QVERIFY(shown("preview"));

        // Inheriting the project's format: the rows follow the parser the form shows.
        tcp->properties.remove(QStringLiteral("receiveFrameTemplateId"));
        fixture.editor.setFrameRowsVisible(QStringLiteral("parserConfig."), QStringLiteral("line"));
        QVERIFY(shown("separator"));
        QVERIFY(shown("preview"));
        // Switching between line and hex swaps separator and header, while a Modbus parser, tried
        // last, hides even the preview row.
        fixture.editor.setFrameRowsVisible(QStringLiteral("parserConfig."), QStringLiteral("hex"));
        QVERIFY(shown("header"));
        QVERIFY(!shown("separator"));
        fixture.editor.setFrameRowsVisible(QStringLiteral("parserConfig."), QStringLiteral("modbus_tcp"));
        QVERIFY(!shown("preview"));
    }

    // Adds the row to the project form by hand and finds both buttons inside it by object name.
    // They are looked up as QAbstractButton, so the test does not depend on which button class the
    // row uses.
    void thePreviewRowHoldsTwoButtons()
    {
        PropertyFormFixture fixture;
        fixture.editor.rebuild();
        QFormLayout *layout = fixture.editor.addSection(QStringLiteral("frame"));
        fixture.editor.addReceivePreviewRow(layout, QStringLiteral("samplePreview"));
        QWidget *row = fixture.field<QWidget>(QStringLiteral("samplePreview"));
        QVERIFY(row);
        auto *edit = row->findChild<QAbstractButton *>(QStringLiteral("editReceiveFrameFormat"));
        auto *preview = row->findChild<QAbstractButton *>(QStringLiteral("previewReceiveFrame"));
        QVERIFY(edit && preview);
        QCOMPARE(edit->text(), QStringLiteral("编辑帧格式…"));
        QCOMPARE(preview->text(), QStringLiteral("解析预览…"));
    }

    // The caption tells who is affected by an edit: connections using the project settings, the
    // users of one connection, or whatever refers to a template. The target travels through the
    // table as an int and is cast back in the test.
    void theEditorCaptionNamesWhoSharesTheFormat_data()
    {
        QTest::addColumn<QJsonObject>("card");
        QTest::addColumn<int>("target");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("accept");

        QTest::newRow("project default") << QJsonObject() << int(Target::ProjectDefault)
                                         << "编辑工程默认帧格式 · 使用项目设置的连接共用" << false;
        QTest::newRow("connection, cancelled") << QJsonObject{{"defaultParser", "项目设置"}} << int(Target::Binding)
                                               << "编辑连接 tcp1 的帧格式 · 该连接上的数据点、控件和曲线共用" << false;
        // Differs from the row above only in the answer. Accepting a dialog in which nothing was
        // changed must store as little as cancelling it.
        QTest::newRow("connection, unchanged") << QJsonObject{{"defaultParser", "项目设置"}} << int(Target::Binding)
                                               << "编辑连接 tcp1 的帧格式 · 该连接上的数据点、控件和曲线共用" << true;
        QTest::newRow("template") << QJsonObject{{"receiveFrameTemplateId", "h1"}} << int(Target::Card)
                                  << "模板 Boiler · 引用它的接收和发送共用" << false;
    }

    void theEditorCaptionNamesWhoSharesTheFormat()
    {
        QFETCH(QJsonObject, card);
        QFETCH(bool, accept);
        QFETCH(int, target);
        const auto receiveTarget = Target(target);
        BoundFixture fixture(card, tcpKeyBinding(QStringLiteral("temp")));
        // The fixture starts with the widget shown, which suits the binding rows. The card target
        // needs the card itself to be shown, and a null item brings up the project form.
        if (receiveTarget == Target::Card)
            fixture.editor.showItem(fixture.card);
        else if (receiveTarget == Target::ProjectDefault)
            fixture.editor.showItem(nullptr);
        const QJsonObject cardBefore = fixture.card->properties;
        QString shownCaption;
        // Must be set up before openReceiveEditor, which blocks until its dialog is closed. The
        // driver answers from inside that call.
        ModalDialogDriver driver([&shownCaption, accept](QDialog *dialog) {
            // If the label is missing, the text stays empty and the comparison with the expected
            // caption fails.
            if (auto *caption = dialog->findChild<QLabel *>(QStringLiteral("receiveFrameSubtitle")))
                shownCaption = caption->text();
            if (accept)
                acceptDialog(dialog);
            else
                cancelDialog(dialog);
        });
        fixture.editor.openReceiveEditor(receiveTarget, &fixture.editor);
        QVERIFY(driver.answered());
        // The dialog was closed by the answer above and did not have to be forced shut by the
        // driver.
        QVERIFY(!driver.forcedClosed());
        QTEST(shownCaption, "caption");
        QVERIFY(fixture.settings.isEmpty());
        QVERIFY(fixture.modified.isEmpty());
        // Comparing the whole property object also catches keys that were merely added, such as an
        // empty parserConfig.
        QCOMPARE(fixture.card->properties, cardBefore);
        QCOMPARE(fixture.shown->binding, tcpKeyBinding(QStringLiteral("temp")));
    }

    // The card follows the project settings at first. Changing the mode in the dialog must give
    // the card a format of its own and leave the project default, which other connections share,
    // at "line".
    void anInheritingCardGetsItsOwnFormat()
    {
        BoundFixture fixture(QJsonObject{{"defaultParser", "项目设置"}}, tcpKeyBinding(QStringLiteral("temp")));
        ModalDialogDriver driver([](QDialog *dialog) {
            auto *mode = dialog->findChild<LumoraQt::ComboBox *>(QStringLiteral("receiveFrameMode"));
            // On failure this returns from the lambda only, not from the test function.
            QVERIFY(mode);
            // Entry 1 is the one that ends up stored as "hex" below.
            mode->setCurrentIndex(1);
            acceptDialog(dialog);
        });
        fixture.editor.openReceiveEditor(Target::Binding, &fixture.editor);
        QVERIFY(driver.answered());
        // The old word for following the project is replaced by the parser itself, with its
        // settings stored next to it as an object.
        QCOMPARE(fixture.card->properties.value(QStringLiteral("defaultParser")).toString(), QStringLiteral("hex"));
        QVERIFY(fixture.card->properties.value(QStringLiteral("parserConfig")).isObject());
        QCOMPARE(fixture.settingKeys(), QStringList{QString()});
        // The project default stays as it was.
        QCOMPARE(fixture.project.parserType(), QStringLiteral("line"));
        fixture.settle();
    }

    // The binding names no card and finds tcp1 by itself. Setting only the byte offset must keep
    // it that way. A pick of a template field, by contrast, writes the source card into the
    // binding.
    void aByteOffsetAloneAddsNoSourceCard()
    {
        BoundFixture fixture(QJsonObject{{"defaultParser", "hex"}}, QJsonObject{{"parseMode", "HEX字节提取"}});
        ModalDialogDriver driver([](QDialog *dialog) {
            auto *offset = dialog->findChild<QSpinBox *>(QStringLiteral("receiveValueOffset"));
            QVERIFY(offset);
            offset->setValue(4);
            acceptDialog(dialog);
        });
        fixture.editor.openReceiveEditor(Target::Binding, &fixture.editor);
        QVERIFY(driver.answered());
        QCOMPARE(fixture.shown->binding.value(QStringLiteral("byteOffset")).toInt(), 4);
        QVERIFY(!fixture.shown->binding.contains(QStringLiteral("sourceCardId")));
        // The new offset belongs to the binding, but it is announced as a settings step with an
        // empty key, because it was stored through the editor dialog.
        QCOMPARE(fixture.settingKeys(), QStringList{QString()});
        fixture.settle();
    }

    // Switching the card to a template without the bound field asks first; cancelling keeps everything.
    void aTemplateSwitchThatBreaksAReferenceAsksFirst_data()
    {
        // The two rows share their set-up and differ only in the answer to the dialog.
        QTest::addColumn<bool>("confirm");
        QTest::newRow("cancelled") << false;
        QTest::newRow("continued") << true;
    }

    void aTemplateSwitchThatBreaksAReferenceAsksFirst()
    {
        QFETCH(bool, confirm);
        // The widget reads "temp" from h1. The switch to h2, which has only "flow" and "v", would
        // leave that reference without a field.
        BoundFixture fixture(QJsonObject{{"receiveFrameTemplateId", "h1"}}, tcpKeyBinding(QStringLiteral("temp")));
        const QJsonObject cardBefore = fixture.card->properties;
        QString shown;
        ModalDialogDriver driver([&shown, confirm](QDialog *dialog) {
            // Noted so that the test can tell the impact question from any other dialog that might
            // be answered by mistake.
            shown = dialog->objectName();
            confirm ? acceptDialog(dialog) : cancelDialog(dialog);
        });
        // The result follows the answer: true once the switch is made, false when the user
        // cancels.
        QCOMPARE(fixture.editor.setReceiveTemplates(Target::Binding, QStringList{"h2"}), confirm);
        QVERIFY(driver.answered());
        QVERIFY(!driver.forcedClosed());
        QCOMPARE(shown, QStringLiteral("frameTemplateImpact"));
        if (confirm) {
            QCOMPARE(fixture.card->properties.value(QStringLiteral("receiveFrameTemplateId")).toString(),
                     QStringLiteral("h2"));
            QCOMPARE(fixture.settingKeys(), QStringList{QString()});
            // The field is gone: the reference keeps naming it through its template, to be mended later.
            QCOMPARE(fixture.shown->binding, tcpKeyBinding(QStringLiteral("h1.temp")));
        } else {
            // A cancelled switch leaves card, binding and both lists of announcements as they
            // were; the key does not get the template prefix either.
            QCOMPARE(fixture.card->properties, cardBefore);
            QVERIFY(fixture.settings.isEmpty());
            QVERIFY(fixture.modified.isEmpty());
            QCOMPARE(fixture.shown->binding, tcpKeyBinding(QStringLiteral("temp")));
        }
        fixture.settle();
    }

    // In a template group the editor sees the bare field name and the binding gets the prefix back.
    void aGroupEditorWorksOnTheBareFieldName()
    {
        // The key h2.flow names the template and the field, so the editor can tell which of the
        // two templates in the group is meant.
        BoundFixture fixture(QJsonObject{{"receiveFrameTemplateIds", QJsonArray{"h1", "h2"}}},
                             tcpKeyBinding(QStringLiteral("h2.flow")));
        QStringList checked;
        // The menu that asks for the template opens inside the blocking call to openReceiveEditor,
        // before the dialog. A repeating timer looks for it every 20 milliseconds, since no code
        // of the test runs in between.
        QTimer menuAnswer;
        menuAnswer.setInterval(20);
        QObject::connect(&menuAnswer, &QTimer::timeout, [&] {
            for (QWidget *top : QApplication::topLevelWidgets()) {
                auto *menu = qobject_cast<QMenu *>(top);
                if (!menu || !menu->isVisible())
                    continue;
                // Stopped before anything is triggered, so the handler cannot start again from
                // events handled during the answer.
                menuAnswer.stop();
                QAction *pick = nullptr;
                for (QAction *action : menu->actions()) {
                    // The actions carry template ids as data. Collecting the checked ones shows
                    // which template the menu proposes: h2, taken from the prefix of the key.
                    if (action->isChecked())
                        checked.append(action->data().toString());
                    if (action->data().toString() == QStringLiteral("h2"))
                        pick = action;
                }
                if (pick)
                    pick->trigger();
                // Triggering an action from code does not close an open menu, so it is hidden
                // explicitly to let the waiting call go on.
                menu->hide();
                return;
            }
        });
        // Started before the editor is opened; afterwards would be too late, because the call
        // returns only once both menu and dialog are answered.
        menuAnswer.start();
        QString fieldShown;
        ModalDialogDriver driver([&fieldShown](QDialog *dialog) {
            auto *field = dialog->findChild<LumoraQt::EditableComboBox *>(QStringLiteral("receiveValueField"));
            QVERIFY(field);
            fieldShown = field->text();
            // "v" exists in h1 as well as h2, so the stored result also shows that the prefix
            // comes from the chosen template and not from a search for the field name.
            field->setText(QStringLiteral("v"));
            acceptDialog(dialog);
        });
        fixture.editor.openReceiveEditor(Target::Binding, &fixture.editor);
        QVERIFY(driver.answered());
        QCOMPARE(checked, QStringList{"h2"});
        // The dialog shows "flow" without its prefix, and the new name "v" is stored as h2.v.
        QCOMPARE(fieldShown, QStringLiteral("flow"));
        QCOMPARE(fixture.shown->binding.value(QStringLiteral("key")).toString(), QStringLiteral("h2.v"));
        fixture.settle();
    }

    // With two TCP cards and a binding that names neither, there is no single format to open.
    void anUnresolvedSourceIsReported()
    {
        BoundFixture fixture(QJsonObject{}, QJsonObject{{"parseMode", "键值匹配"}, {"key", "temp"}});
        fixture.place(QStringLiteral("TcpConfigCard"), {}, QStringLiteral("tcp2"));
        QSignalSpy messages(&fixture.editor, &PropertyEditor::message);
        // No driver is set up, because no dialog is expected: the call reports the problem and
        // returns.
        fixture.editor.openReceiveEditor(Target::Binding, &fixture.editor);
        QCOMPARE(messages.size(), 1);
        // The message carries a title, the text and a flag that is true here.
        QCOMPARE(messages.first(), (QList<QVariant>{"接收帧格式", "请先选定要编辑的来源连接", true}));
        QVERIFY(fixture.settings.isEmpty());
    }
};

TMSL_TEST_MAIN(TestPropertyReceiveRows)
#include "tst_property_receive_rows.moc"
