// The binding form: which parse modes it offers, what it shows for stored values it cannot offer,
// and how each edit rewrites the widget's binding (or refuses to).
#include "designer/properties/property_editor.h"

#include "core/text/vocabulary.h"
#include "designer/canvas/canvas_item.h"
#include "designer/properties/connection_source_edit.h"
#include "designer/properties/binding_key_edit.h"
#include "kit/button/button.h"
#include "kit/combo/combo_box.h"
#include "kit/edit/line_edit.h"
#include "kit/spin/spin_box.h"
#include "tests/designer/properties/property_form_fixture.h"
#include "tests/designer/properties/route_cards_fixture.h"
#include "tests/designer/support/combo_items.h"
#include "tests/support/json_text.h"
#include "tests/support/test_main.h"
#include "widgets/ui_helpers.h"

#include <QJsonObject>
#include <QLabel>
#include <QSignalBlocker>
#include <QTest>

#include <algorithm>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// What the visibility pass decides about every row: shown or not, enabled or not, and the text of
// a shown caption or problem. Editors keep the values they were built with until the next build.
QStringList formState(const PropertyEditor &editor)
{
    // Two of these lists are compared to tell whether the form after an edit is the one a new
    // build would give.
    QStringList state;
    for (auto it = editor.rows.cbegin(); it != editor.rows.cend(); ++it) {
        // A row is a pair and its second part is the field widget. Rows without one have no state
        // to compare.
        const QWidget *field = it.value().second;
        if (!field)
            continue;
        const auto *label = qobject_cast<const QLabel *>(field);
        // The text of a hidden label is left out: nobody sees it, and an old message kept there
        // would make equal forms look different.
        const QString text = label && !field->isHidden() ? label->text() : QString();
        // isHidden() gives the row's own state even when the editor was never shown on screen;
        // isVisible() would be false for all rows then. A usual entry reads "binding.key shown
        // enabled", followed by the label text if there is one.
        state.append(QStringLiteral("%1 %2 %3 %4")
                         .arg(it.key(), field->isHidden() ? QStringLiteral("hidden") : QStringLiteral("shown"),
                              field->isEnabled() ? QStringLiteral("enabled") : QStringLiteral("disabled"), text));
    }
    // Sorting makes the comparison independent of the order in which the rows are stored.
    std::sort(state.begin(), state.end());
    return state;
}

} // namespace

// Every test works on its own fixture. A binding has to be set before showItem() or followed by
// rebuild(), because the editors take their values when the form is built.
class PropertyBindingFormTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A conversion is checked as it is typed: the problem row above it tells what is wrong while
    // the field keeps the text for mending; a text that parses clears the row.
    void aConversionIsCheckedWhenCommitted_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("problem");
        QTest::newRow("unfinished") << QStringLiteral("value * (2 +") << QStringLiteral("数值换算表达式无效");
        // This text is well formed but reads a data point, which a conversion may not do, so it
        // gets a message of its own instead of the general one.
        QTest::newRow("a data point") << QStringLiteral("T['p'] * 2")
                                      << QStringLiteral("数值换算表达式只支持用 value 引用当前输入值");
        QTest::newRow("mended") << QStringLiteral("value * (2 + 1)") << QString();
        QTest::newRow("empty") << QString() << QString();
    }
    void aConversionIsCheckedWhenCommitted()
    {
        QFETCH(QString, typed);
        QFETCH(QString, problem);
        PropertyFormFixture fixture;
        fixture.place(QStringLiteral("SerialConfigCard"), {{"defaultParser", "modbus"}}, QStringLiteral("mb1"));
        CanvasItem *item = fixture.place(QStringLiteral("NumericDisplay"), {}, QStringLiteral("w1"));
        // The form starts with a valid expression, so the problem row is hidden at first and
        // anything it shows later comes from the typing.
        item->binding = QJsonObject{{"parseMode", "Modbus"}, {"sourceCardId", "mb1"}, {"expression", "value * 2"}};
        fixture.editor.showItem(item);
        // bindingFields is keyed by the bare member name, while the fixture's field() takes the
        // row key with "binding." in front.
        auto *expression = qobject_cast<QLineEdit *>(fixture.editor.bindingFields.value(QStringLiteral("expression")));
        auto *problemLabel = qobject_cast<QLabel *>(fixture.editor.bindingFields.value(QStringLiteral("problem")));
        QVERIFY(expression && problemLabel);
        QVERIFY(!expression->isHidden());
        QVERIFY2(problemLabel->isHidden(), qPrintable(problemLabel->text()));
        // Typed a key at a time, as the user does; each key commits.
        expression->clear();
        // The keys pass through unfinished states: "value * (2 + 1)" is invalid from the open
        // parenthesis until the closing one. The "mended" case therefore also proves that a
        // message disappears again.
        for (const QChar character : typed)
            expression->insert(QString(character));
        fixture.settle();
        QCOMPARE(expression->text(), typed);
        // An invalid text is stored too. The check only informs; it neither blocks the commit nor
        // restores the last valid expression.
        QCOMPARE(item->binding.value(QLatin1String("expression")).toString(), typed);
        // The row is shown exactly when there is a problem, so an empty expected text stands for a
        // hidden row.
        QCOMPARE(problemLabel->isHidden(), problem.isEmpty());
        if (!problem.isEmpty())
            QCOMPARE(problemLabel->text(), problem);
    }

    void parseModesFollowTheProjectAndTheForm_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("canCard");
        QTest::addColumn<QByteArray>("binding");
        QTest::addColumn<bool>("bindingOnly");
        QTest::addColumn<QStringList>("modes");
        QTest::addColumn<QString>("shown");

        // These are the modes offered to an ordinary widget without a CAN card in the project. The
        // cases below add to this list or take from it.
        const QStringList base{"未绑定", "键值匹配", "工程数据点", "JSON路径", "HEX字节提取", "Modbus", "S7"};
        QTest::newRow("no CAN card") << "NumericDisplay" << false << QByteArray("{}") << false << base << "未绑定";
        // The binding has a key but no parse mode, and it shows as key matching; an empty binding
        // shows as unbound. The card adds both CAN modes.
        QTest::newRow("CAN card") << "NumericDisplay" << true << QByteArray(R"({"key":"t"})") << false
                                  << base + QStringList{"CAN 信号名称", "CAN信号"} << "键值匹配";
        // Without a card the stored CAN mode is still listed, but the other CAN mode is not. The
        // box shows a caption that differs from the stored value, which is why values and shown
        // text are compared separately.
        QTest::newRow("CAN mode kept without a card")
            << "NumericDisplay" << false << QByteArray(R"({"parseMode":"CAN信号"})") << false
            << base + QStringList{"CAN信号"} << "CAN 按位取值";
        // A form for the binding alone leaves out the project data point mode and keeps the order
        // of the others.
        QStringList pointless = base;
        pointless.removeAll(QStringLiteral("工程数据点"));
        QTest::newRow("binding only") << "NumericDisplay" << false << QByteArray("{}") << true << pointless << "未绑定";
        QTest::newRow("industrial") << "DcPowerSupply" << false << QByteArray(R"({"parseMode":"JSON路径"})") << false
                                    << QStringList{"未绑定", "键值匹配", "工程数据点", "JSON路径"} << "JSON路径";
        // This widget type offers no CAN mode even with a card in the project, and the
        // binding-only form takes the data point mode away as well, which leaves three.
        QTest::newRow("industrial binding only") << "DcPowerSupply" << true << QByteArray("{}") << true
                                                 << QStringList{"未绑定", "键值匹配", "JSON路径"} << "未绑定";
    }

    void parseModesFollowTheProjectAndTheForm()
    {
        QFETCH(QString, type);
        QFETCH(bool, canCard);
        QFETCH(QByteArray, binding);
        QFETCH(bool, bindingOnly);
        QFETCH(QStringList, modes);
        QFETCH(QString, shown);

        PropertyFormFixture fixture;
        if (canCard)
            fixture.place(QStringLiteral("CanConfigCard"), {}, QStringLiteral("can1"));
        CanvasItem *item = fixture.place(type, {}, QStringLiteral("w1"));
        item->binding = objectFromJson(binding);
        // Must be set before showItem(), which builds the mode list and decides about the save
        // button.
        fixture.editor.bindingOnly = bindingOnly;
        fixture.editor.showItem(item);

        auto *box = fixture.field<LumoraQt::ComboBox>(QStringLiteral("binding.parseMode"));
        QVERIFY(box);
        QCOMPARE(itemValues(box), modes);
        QCOMPARE(box->text(), shown);
        // The button that saves the binding as a data point exists only in the full form.
        QCOMPARE(fixture.child<QAbstractButton>(QStringLiteral("saveBindingAsDataPoint")) != nullptr, !bindingOnly);
        // Showing a widget must not announce a change, whatever its stored binding looks like.
        QVERIFY(fixture.modified.isEmpty());
    }

    // The first commit writes every always-written key with what its (hidden) editor shows.
    void firstCommitWritesEveryEditor()
    {
        PropertyFormFixture fixture;
        CanvasItem *item = fixture.place(QStringLiteral("NumericDisplay"), {}, QStringLiteral("w1"));
        fixture.editor.showItem(item);
        auto *box = fixture.field<LumoraQt::ComboBox>(QStringLiteral("binding.parseMode"));
        QVERIFY(selectValue(box, QStringLiteral("键值匹配")));

        // The keys are in alphabetical order because QJsonObject keeps them sorted. The delimiter
        // j is needed, since values such as "大端(BE)" contain a parenthesis followed by a quote.
        // Members such as "expression", "mbScale" and "sourceEndpoint" are absent: they are not
        // among the keys that every commit writes.
        const QByteArray golden = R"j({"byteOffset":0,"byteOrder":"大端(BE)","dataType":"uint16","frameHeader":"",)j"
                                  R"j("frameTail":"","jsonPath":"","key":"","mbArea":"保持寄存器","mbBit":-1,)j"
                                  R"j("mbDataType":"uint16","mbFcFilter":-1,"mbPeriod":0,"mbRegIndex":0,)j"
                                  R"j("mbRegOrder":"大端(AB CD)","mbSlaveFilter":-1,"parseMode":"键值匹配",)j"
                                  R"j("s7":{"address":"DB1.DBD4","dataType":"REAL","period":0},"sourceCardId":""})j";
        QCOMPARE(compactJson(item->binding), golden);
        // Many keys were written, but it was one edit, so one change is announced, named after the
        // row that was edited.
        QCOMPARE(fixture.modifiedLabels(), QStringList{"binding:w1:parseMode"});
    }

    // "stored" is the value expected afterwards, starting from a scale of 2 and an offset of 5. A
    // refused text leaves the old number; a neutral one, scale 1 or offset 0, removes the key.
    void scaleAndOffsetAreChecked_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("error");
        QTest::addColumn<QJsonValue>("stored");

        QTest::newRow("scale zero") << "mbScale" << "0" << true << QJsonValue(2);
        QTest::newRow("scale empty") << "mbScale" << "" << true << QJsonValue(2);
        // QJsonObject::value() gives Undefined for a missing key, so this expects the key to be
        // gone and not to hold null.
        QTest::newRow("scale one") << "mbScale" << "1" << false << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("scale thousandth") << "mbScale" << "0.001" << false << QJsonValue(0.001);
        QTest::newRow("offset zero") << "mbOffset" << "0" << false << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("offset text") << "mbOffset" << "abc" << true << QJsonValue(5);
        // An empty text is refused and not read as zero, so emptying the field on the way to a new
        // number does not lose the stored one.
        QTest::newRow("offset empty") << "mbOffset" << "" << true << QJsonValue(5);
    }

    void scaleAndOffsetAreChecked()
    {
        QFETCH(QString, key);
        QFETCH(QString, text);
        QFETCH(bool, error);
        QFETCH(QJsonValue, stored);

        PropertyFormFixture fixture;
        CanvasItem *item = fixture.place(QStringLiteral("NumericDisplay"), {}, QStringLiteral("w1"));
        // Both numbers are set so that each case also shows that the other one is not touched when
        // a text is refused.
        const QJsonObject before{{"parseMode", "Modbus"}, {"mbScale", 2}, {"mbOffset", 5}};
        item->binding = before;
        fixture.editor.showItem(item);
        auto *edit = fixture.field<LumoraQt::LineEdit>(QStringLiteral("binding.") + key);
        QVERIFY(edit);
        QCOMPARE(edit->text(), key == QLatin1String("mbScale") ? QStringLiteral("2") : QStringLiteral("5"));

        edit->setText(text);
        QCOMPARE(edit->isError(), error);
        QCOMPARE(item->binding.value(key), stored);
        if (error) {
            // A refused text stops the whole commit. Not even the keys a first commit would add
            // are written, so the binding equals the one before.
            QCOMPARE(item->binding, before);
            QVERIFY(fixture.modified.isEmpty());
        } else {
            QCOMPARE(fixture.modifiedLabels(), QStringList{QStringLiteral("binding:w1:") + key});
        }
    }

    void numbersShowTheirShortestText()
    {
        PropertyFormFixture fixture;
        CanvasItem *item = fixture.place(QStringLiteral("NumericDisplay"), {}, QStringLiteral("w1"));
        item->binding = QJsonObject{{"parseMode", "Modbus"}, {"mbScale", 0.001}};
        fixture.editor.showItem(item);
        // 0.001 has no exact binary form, yet the field must not show a long row of digits that
        // the next commit would read back.
        QCOMPARE(fixture.field<LumoraQt::LineEdit>(QStringLiteral("binding.mbScale"))->text(), QStringLiteral("0.001"));
        QCOMPARE(fixture.field<LumoraQt::LineEdit>(QStringLiteral("binding.mbOffset"))->text(), QStringLiteral("0"));
        // A binding taken from a point map may poll slower than a minute.
        QCOMPARE(fixture.field<LumoraQt::SpinBox>(QStringLiteral("binding.mbPeriod"))->maximum(), 60000);
        // The key is put in directly, which tells the editor nothing. The limit is set while the
        // form is built, so rebuild() is needed, and the field is looked up again afterwards
        // because a build may replace it.
        item->binding.insert(QStringLiteral("mbMapKey"), QStringLiteral("p1"));
        fixture.editor.rebuild();
        // This is the largest 32-bit int, so a binding from a point map has no limit of its own
        // here.
        QCOMPARE(fixture.field<LumoraQt::SpinBox>(QStringLiteral("binding.mbPeriod"))->maximum(), 2147483647);
    }

    void anotherConnectionDropsTheSubChannel()
    {
        PropertyFormFixture fixture;
        fixture.place(QStringLiteral("TcpConfigCard"), {}, QStringLiteral("tcp1"));
        fixture.place(QStringLiteral("TcpConfigCard"), {}, QStringLiteral("tcp2"));
        CanvasItem *item = fixture.place(QStringLiteral("NumericDisplay"), {}, QStringLiteral("w1"));
        // The sub-channel belongs to the first connection and means nothing on another one.
        item->binding = QJsonObject{{"parseMode", "键值匹配"}, {"sourceCardId", "tcp1"}, {"sourceEndpoint", "10.0.0.1:502"}};
        fixture.editor.showItem(item);
        auto *source = fixture.field<ConnectionSourceEdit>(QStringLiteral("binding.sourceCardId"));
        auto *endpoint = fixture.field<LumoraQt::LineEdit>(QStringLiteral("binding.sourceEndpoint"));
        QVERIFY(source && endpoint);
        QCOMPARE(endpoint->text(), QStringLiteral("10.0.0.1:502"));

        // One choice has two effects: the new connection is stored and the old sub-channel is
        // removed.
        QVERIFY(selectValue(source, QStringLiteral("tcp2")));
        QCOMPARE(item->binding.value(QStringLiteral("sourceCardId")).toString(), QStringLiteral("tcp2"));
        QVERIFY(!item->binding.contains(QStringLiteral("sourceEndpoint")));
        // The editor has to be emptied along with the key. A later commit stores what the editors
        // show, so a text left here would bring the old sub-channel back.
        QCOMPARE(endpoint->text(), QString());
        // Emptying the editor is part of the same edit and must not be announced as a second one.
        QCOMPARE(fixture.modifiedLabels(), QStringList{"binding:w1:sourceCardId"});
    }

    void blankExpressionIsRemoved()
    {
        PropertyFormFixture fixture;
        CanvasItem *item = fixture.place(QStringLiteral("NumericDisplay"), {}, QStringLiteral("w1"));
        item->binding = QJsonObject{{"parseMode", "键值匹配"}, {"key", "t"}, {"expression", "value * 2"}};
        fixture.editor.showItem(item);
        auto *expression = fixture.field<LumoraQt::LineEdit>(QStringLiteral("binding.expression"));
        // The expression is trimmed at both ends before it is stored; the spaces inside it stay.
        expression->setText(QStringLiteral(" value / 2 "));
        QCOMPARE(item->binding.value(QStringLiteral("expression")).toString(), QStringLiteral("value / 2"));
        // Nothing is left after trimming, so the key is removed instead of being stored empty.
        // Both edits are announced, the removal as well.
        expression->setText(QStringLiteral("   "));
        QVERIFY(!item->binding.contains(QStringLiteral("expression")));
        QCOMPARE(fixture.modifiedLabels(), (QStringList{"binding:w1:expression", "binding:w1:expression"}));
    }

    // Widgets and the project are edited in place by many callers that announce nothing; an
    // expression typed after such an edit still shows the form a new build would show.
    void expressionEditsShowEditsMadeMeanwhile_data()
    {
        // Each case names a place the form depends on besides the expression: the widget's own
        // properties, the mode box, another widget's id and the project's templates.
        QTest::addColumn<QString>("edit");

        QTest::newRow("own property") << "own property";
        QTest::newRow("quiet mode choice") << "quiet mode choice";
        QTest::newRow("other widget") << "other widget";
        QTest::newRow("project") << "project";
    }

    void expressionEditsShowEditsMadeMeanwhile()
    {
        QFETCH(QString, edit);

        PropertyFormFixture fixture;
        CanvasItem *card = fixture.place(QStringLiteral("TcpConfigCard"), {}, QStringLiteral("tcp1"));
        CanvasItem *item = fixture.place(QStringLiteral("NumericDisplay"), {}, QStringLiteral("w1"));
        item->binding = QJsonObject{{"parseMode", "键值匹配"}, {"sourceCardId", "tcp1"}, {"key", "t"}};
        fixture.editor.showItem(item);
        auto *expression = fixture.field<LumoraQt::LineEdit>(QStringLiteral("binding.expression"));
        QVERIFY(expression);
        // The first keystroke brings the form up to date, so the state taken next is a fair
        // starting point.
        expression->setText(QStringLiteral("value * 2"));
        const QStringList before = formState(fixture.editor);

        if (edit == QLatin1String("own property")) {
            item->properties.insert(QStringLiteral("displayFormat"), QStringLiteral("枚举"));
        } else if (edit == QLatin1String("quiet mode choice")) {
            auto *mode = fixture.field<LumoraQt::ComboBox>(QStringLiteral("binding.parseMode"));
            // With its signals blocked, the box shows the new mode while the binding still holds
            // the old one, and no handler has run. Only the next commit can notice it.
            const QSignalBlocker blocker(mode);
            QVERIFY(selectValue(mode, QStringLiteral("JSON路径")));
        } else if (edit == QLatin1String("other widget")) {
            // The widget's binding still names "tcp1", which no placed card is called any more.
            card->id = QStringLiteral("tcp9");
        } else {
            fixture.project.frameTemplates.insert(QStringLiteral("tpl1"),
                                                  QJsonObject{{"name", "Sample"}, {"parser", "line"}});
        }
        expression->setText(QStringLiteral("value * 3"));
        const QStringList typed = formState(fixture.editor);
        // Makes sure the edit really changes the form. If it did not, the comparison with the
        // rebuilt form would hold even if the keystroke had missed the edit.
        QVERIFY(typed != before);

        fixture.editor.rebuild();
        QCOMPARE(typed, formState(fixture.editor));
        // The rebuild reads the binding again, so the typed expression must have been stored by
        // then.
        QCOMPARE(item->binding.value(QStringLiteral("expression")).toString(), QStringLiteral("value * 3"));
    }

    // Editors refilled quietly and bindings edited in place between expression keystrokes: the
    // next keystroke stores what the editors show, as the first one did, and the form a new build
    // shows.
    void expressionKeystrokesStoreEditsMadeMeanwhile_data()
    {
        // "member" is the key to look at after the next keystroke and "stored" is what it must
        // hold then. In the quiet cases that is the text put into the editor; in the cases changed
        // in place it is the value the editor still shows.
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("member");
        QTest::addColumn<QJsonValue>("stored");

        QTest::newRow("quiet key") << "quiet key" << "key" << QJsonValue("u");
        // An emptied key is stored as an empty string. The comparison would fail if the member
        // were removed, as an Undefined value is not equal to an empty one.
        QTest::newRow("quiet blank key") << "quiet blank key" << "key" << QJsonValue("");
        QTest::newRow("quiet sub-channel") << "quiet sub-channel" << "sourceEndpoint" << QJsonValue("ch2");
        QTest::newRow("quiet byte offset") << "quiet byte offset" << "byteOffset" << QJsonValue(3);
        // The binding is changed to "u" while the editor still shows "t". The editor wins, so the
        // keystroke writes "t" back.
        QTest::newRow("key in place") << "key in place" << "key" << QJsonValue("t");
        // The whole object is exchanged for a copy with a frame header. The header's editor is
        // still empty, so the keystroke stores the empty text again.
        QTest::newRow("binding replaced") << "binding replaced" << "frameHeader" << QJsonValue("");
        // The other widget now has the same connection and key as this one. Its change must not
        // alter this widget's own key.
        QTest::newRow("other widget's binding") << "other widget's binding" << "key" << QJsonValue("t");
    }

    void expressionKeystrokesStoreEditsMadeMeanwhile()
    {
        QFETCH(QString, edit);
        QFETCH(QString, member);
        QFETCH(QJsonValue, stored);

        PropertyFormFixture fixture;
        fixture.place(QStringLiteral("TcpConfigCard"), {}, QStringLiteral("tcp1"));
        CanvasItem *other = fixture.place(QStringLiteral("NumericDisplay"), {}, QStringLiteral("w2"));
        // The second widget shares the connection but starts with another key, so the two only
        // meet in the last case.
        other->binding = QJsonObject{{"parseMode", "键值匹配"}, {"sourceCardId", "tcp1"}, {"key", "v"}};
        CanvasItem *item = fixture.place(QStringLiteral("NumericDisplay"), {}, QStringLiteral("w1"));
        item->binding = QJsonObject{{"parseMode", "键值匹配"}, {"sourceCardId", "tcp1"}, {"key", "t"}};
        fixture.editor.showItem(item);
        auto *expression = fixture.field<LumoraQt::LineEdit>(QStringLiteral("binding.expression"));
        QVERIFY(expression);
        // Two keystrokes, so that whatever the second one kept is in force for the third.
        expression->setText(QStringLiteral("value * 2"));
        expression->setText(QStringLiteral("value * 3"));

        if (edit == QLatin1String("quiet key") || edit == QLatin1String("quiet blank key")) {
            auto *key = fixture.field<BindingKeyEdit>(QStringLiteral("binding.key"));
            // The blocker keeps the new text from being committed by the key's own handler. It
            // ends with this branch, before the expression is typed.
            const QSignalBlocker blocker(key);
            key->setText(edit == QLatin1String("quiet key") ? QStringLiteral("u") : QString());
        } else if (edit == QLatin1String("quiet sub-channel")) {
            auto *endpoint = fixture.field<LumoraQt::LineEdit>(QStringLiteral("binding.sourceEndpoint"));
            const QSignalBlocker blocker(endpoint);
            endpoint->setText(QStringLiteral("ch2"));
        } else if (edit == QLatin1String("quiet byte offset")) {
            auto *offset = fixture.field<LumoraQt::SpinBox>(QStringLiteral("binding.byteOffset"));
            const QSignalBlocker blocker(offset);
            offset->setValue(3);
        } else if (edit == QLatin1String("key in place")) {
            item->binding.insert(QStringLiteral("key"), QStringLiteral("u"));
        } else if (edit == QLatin1String("binding replaced")) {
            QJsonObject binding = item->binding;
            binding.insert(QStringLiteral("frameHeader"), QStringLiteral("AA"));
            item->binding = binding;
        } else {
            other->binding.insert(QStringLiteral("key"), QStringLiteral("t"));
        }
        expression->setText(QStringLiteral("value * 4"));
        QCOMPARE(item->binding.value(member), stored);
        QCOMPARE(item->binding.value(QStringLiteral("expression")).toString(), QStringLiteral("value * 4"));
        // A copy, so the keystroke at the end of the test cannot change what is compared with.
        const QJsonObject typed = item->binding;
        const QStringList typedForm = formState(fixture.editor);

        fixture.editor.rebuild();
        QCOMPARE(typedForm, formState(fixture.editor));
        // Building the form only reads the binding. A build that wrote something would show up
        // here.
        QCOMPARE(item->binding, typed);
        // A keystroke on the new form stores the same binding with the new expression.
        fixture.field<LumoraQt::LineEdit>(QStringLiteral("binding.expression"))->setText(QStringLiteral("value * 5"));
        QJsonObject expected = typed;
        expected.insert(QStringLiteral("expression"), QStringLiteral("value * 5"));
        QCOMPARE(item->binding, expected);
    }

    void commitsWaitForTheRebuild()
    {
        PropertyFormFixture fixture;
        CanvasItem *item = fixture.place(QStringLiteral("NumericDisplay"), {}, QStringLiteral("w1"));
        item->binding = QJsonObject{{"parseMode", "键值匹配"}, {"key", "t"}};
        fixture.editor.showItem(item);
        // The flag is set by hand to stand for a build in progress, during which editors are being
        // filled and their signals are not edits by the user.
        fixture.editor.rebuilding = true;
        fixture.field<BindingKeyEdit>(QStringLiteral("binding.key"))->setText(QStringLiteral("u"));
        fixture.editor.rebuilding = false;
        // The text put in meanwhile is neither stored nor announced, and clearing the flag does
        // not make up for it.
        QCOMPARE(item->binding, (QJsonObject{{"parseMode", "键值匹配"}, {"key", "t"}}));
        QVERIFY(fixture.modified.isEmpty());
    }

    // Values the rows cannot offer stay in the binding until their own row is edited.
    void storedValuesTheFormCannotOfferAreKept()
    {
        PropertyFormFixture fixture;
        CanvasItem *item = fixture.place(QStringLiteral("DcPowerSupply"), {}, QStringLiteral("w1"));
        // Each member has a form its row does not offer: a mode this widget type lacks, an
        // unlisted byte order, a number stored as text and a data type in lower case.
        const QJsonObject before{{"parseMode", "Modbus"},
                                 {"byteOrder", "中端"},
                                 {"mbRegIndex", "5"},
                                 {"s7", QJsonObject{{"address", "DB1.DBD4"}, {"dataType", "real"}, {"period", 0}}}};
        item->binding = before;
        fixture.editor.showItem(item);
        // A value that cannot be offered is still shown, with a note after it, so the user sees
        // what is stored and not the first entry of the list.
        QCOMPARE(fixture.field<LumoraQt::ComboBox>(QStringLiteral("binding.parseMode"))->text(),
                 QStringLiteral("Modbus（当前模式不可用）"));
        QCOMPARE(fixture.field<LumoraQt::ComboBox>(QStringLiteral("binding.s7DataType"))->text(),
                 QStringLiteral("real（当前模式不可用）"));
        QCOMPARE(fixture.field<LumoraQt::ComboBox>(QStringLiteral("binding.byteOrder"))->text(),
                 QStringLiteral("中端（当前模式不可用）"));
        auto *index = fixture.field<LumoraQt::SpinBox>(QStringLiteral("binding.mbRegIndex"));
        // A number stored as text is read as that number for display.
        QCOMPARE(index->value(), 5);

        fixture.field<LumoraQt::LineEdit>(QStringLiteral("binding.expression"))->setText(QStringLiteral("value"));
        // The commit goes through all the editors, but these members must keep their exact stored
        // form: the index stays the text "5", and the data type stays "real" without the note
        // shown in the box.
        for (const char *key : {"parseMode", "byteOrder", "mbRegIndex", "s7"})
            QCOMPARE(item->binding.value(QLatin1String(key)), before.value(QLatin1String(key)));

        index->setValue(6);
        // Editing the row itself replaces the text with a real JSON number, while the mode next to
        // it is still the stored one, without the note.
        QCOMPARE(item->binding.value(QStringLiteral("mbRegIndex")), QJsonValue(6));
        QCOMPARE(item->binding.value(QStringLiteral("parseMode")).toString(), QStringLiteral("Modbus"));
    }

    // A row may be hidden in the current mode. Focus then goes to the parse mode, the row from
    // which the user can bring the other rows back.
    void focusFallsBackToTheParseMode()
    {
        PropertyFormFixture fixture;
        CanvasItem *item = fixture.place(QStringLiteral("NumericDisplay"), {}, QStringLiteral("w1"));
        item->binding = QJsonObject{{"parseMode", "键值匹配"}};
        fixture.editor.showItem(item);
        fixture.editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fixture.editor));

        // Visibility is forced for both rows, so the test does not depend on which rows this parse
        // mode shows.
        fixture.editor.setRowVisible(QStringLiteral("binding.key"), true);
        fixture.editor.focusBindingField(QStringLiteral("key"));
        // focusWidget() gives the child that last received focus in the window, so this holds even
        // if the window is not the active one.
        QCOMPARE(fixture.editor.focusWidget(), fixture.field<QWidget>(QStringLiteral("binding.key")));
        fixture.editor.setRowVisible(QStringLiteral("binding.jsonPath"), false);
        fixture.editor.focusBindingField(QStringLiteral("jsonPath"));
        QCOMPARE(fixture.editor.focusWidget(), fixture.field<QWidget>(QStringLiteral("binding.parseMode")));
    }
};

TMSL_TEST_MAIN(PropertyBindingFormTest)
#include "tst_property_binding_form.moc"
