// The send preview entry of the property form: the sample of every input source, the CAN cards of
// a command and the preview opened over the current canvas.
#include "designer/properties/send_preview_entry.h"

#include "core/document/project.h"
#include "core/logic/project_logic.h"
#include "designer/properties/property_editor.h"
#include "kit/edit/text_edit.h"
#include "kit/label/label.h"
#include "kit/theme.h"
#include "runtime/app_dialog.h"
#include "tests/designer/properties/property_form_fixture.h"
#include "tests/designer/properties/route_cards_fixture.h"
#include "tests/support/test_main.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QTest>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// Builds a widget node as the project file stores it: id, type and properties side by side.
// Position and children are left out.
QJsonObject lineEditNode(const QString &id, const QByteArray &properties)
{
    return QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("type"), QStringLiteral("LineEdit")},
                       {QStringLiteral("properties"), objectFromJson(properties)}};
}

// Text that is not valid JSON yields an empty array here, not an error, so a slip in a test
// literal shows up as a project without points.
Project projectWithPoints(const QByteArray &points)
{
    Project project;
    project.logic.insert(QStringLiteral("points"), QJsonDocument::fromJson(points).array());
    return project;
}

// Searches everything below the editor's top-level window by object name and returns null when no
// preview is open, a result that the last test relies on.
AppDialog *shownPreview(PropertyEditor &editor)
{
    return editor.window()->findChild<AppDialog *>(QStringLiteral("commandPreviewDialog"));
}

} // namespace

// The first tests call inputDefaults and commandCanSources on plain JSON and need no form. The
// later ones build a form with a canvas, select a button and look at the dialog that opens. Each
// of those has its own fixture, so nothing carries over between them.
class TestSendPreviewEntry : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this before every test function and every data row, so the theme is fixed
    // before any widget is created.
    void init() { LumoraQt::ThemeManager::instance()->setTheme(LumoraQt::Theme::Light); }

    // The line edit in the test names the parameter speed and holds the text 7, so an expected 7
    // always means that the parameter gave no value and the text was used.
    void aLineEditSamplesItsParameterElseItsText_data()
    {
        QTest::addColumn<QByteArray>("points");
        QTest::addColumn<bool>("withProject");
        QTest::addColumn<QString>("value");

        const QByteArray widget = R"({"parameterName": "speed", "text": "7"})";
        // The expected values are strings because the test compares the sample through toString,
        // where the number 3 reads as 3.
        QTest::newRow("initial value 3") << QByteArray(R"([{"name": "speed", "initialValue": 3}])") << true
                                         << QStringLiteral("3");
        QTest::newRow("text initial value") << QByteArray(R"([{"name": "speed", "initialValue": "fast"}])") << true
                                            << QStringLiteral("fast");
        // An explicit null is treated like a missing initial value; it must not become an empty
        // sample.
        QTest::newRow("null initial value") << QByteArray(R"([{"name": "speed", "initialValue": null}])") << true
                                            << QStringLiteral("7");
        QTest::newRow("absent initial value") << QByteArray(R"([{"name": "speed"}])") << true << QStringLiteral("7");
        QTest::newRow("no such parameter") << QByteArray(R"([{"name": "other", "initialValue": 1}])") << true
                                           << QStringLiteral("7");
        // The lookup by name stops at the first match, giving 1 and not 9. The samples of the
        // points themselves behave differently: there the later duplicate wins.
        QTest::newRow("the first of two equal names")
            << QByteArray(R"([{"name": "speed", "initialValue": 1}, {"name": "speed", "initialValue": 9}])") << true
            << QStringLiteral("1");
        // The points still hold speed with 3, but the test passes a null project, so they cannot
        // be consulted and the text is used.
        QTest::newRow("no project") << QByteArray(R"([{"name": "speed", "initialValue": 3}])") << false
                                    << QStringLiteral("7");
    }
    void aLineEditSamplesItsParameterElseItsText()
    {
        QFETCH(QByteArray, points);
        QFETCH(bool, withProject);
        const Project project = projectWithPoints(points);
        // The title has spaces on both sides so that the label comparison below also proves that
        // it is trimmed.
        const QJsonArray widgets{lineEditNode(QStringLiteral("in1"),
                                          R"({"parameterName": "speed", "text": "7", "title": "  速度 "})")};
        const CommandInputSamples samples = inputDefaults(widgets, withProject ? &project : nullptr);
        QVERIFY(samples.contains(QStringLiteral("in1")));
        const CommandInputSample sample = samples.value(QStringLiteral("in1"));
        QTEST(sample.value.toString(), "value");
        QCOMPARE(sample.label, QStringLiteral("速度"));
    }

    // The numbers are the type stored in the sample's rules; -1 is the test's own mark for a
    // sample without rules, as for plain text or an absent input type.
    void onlyNumberOrInvalidInputTypesCarryRules_data()
    {
        QTest::addColumn<QByteArray>("properties");
        QTest::addColumn<int>("rulesType");
        QTest::newRow("absent") << QByteArray(R"({})") << -1;
        QTest::newRow("text") << QByteArray(R"({"inputType": "text"})") << -1;
        QTest::newRow("integer") << QByteArray(R"({"inputType": "integer", "minimum": 1})") << 1;
        QTest::newRow("decimal") << QByteArray(R"({"inputType": "decimal"})") << 2;
        // An unknown input type is not quietly treated as text: it carries rules with a type of
        // their own, so it can be told apart from a field that accepts anything.
        QTest::newRow("invalid") << QByteArray(R"({"inputType": "hex"})") << 3;
    }
    void onlyNumberOrInvalidInputTypesCarryRules()
    {
        QFETCH(QByteArray, properties);
        const CommandInputSamples samples = inputDefaults(QJsonArray{lineEditNode(QStringLiteral("e"), properties)}, nullptr);
        const CommandInputSample sample = samples.value(QStringLiteral("e"));
        QTEST(sample.rules ? sample.rules->type : -1, "rulesType");
    }

    // Puts the awkward cases into one tree: nested nodes, repeated and empty names, an empty id,
    // an id that looks like a point key and a widget that takes no input. The exact key list then
    // shows which of them count.
    void comboBoxesPointsAndNestedNodesAllCount()
    {
        // Four points but three distinct names: the empty name counts, gain appears twice with 2
        // and then 5, and flag has no initial value.
        Project project = projectWithPoints(R"([{"name": "", "initialValue": 1}, {"name": "gain", "initialValue": 2},
                                                {"name": "gain", "initialValue": 5}, {"name": "flag"}])");
        // Index 1 selects the second option, which has both a label and a value. The sample must
        // be the value B, not the label 乙.
        const QJsonObject combo{{QStringLiteral("id"), QStringLiteral("pick")}, {QStringLiteral("type"), QStringLiteral("ComboBox")},
                                {QStringLiteral("properties"),
                                 objectFromJson(R"({"title": "选择", "currentIndex": 1,
                                              "options": [{"label": "甲"}, {"label": "乙", "value": "B"}]})")}};
        // The group box has neither an id nor an input of its own, but its children must still be
        // visited.
        const QJsonObject anonymous{{QStringLiteral("type"), QStringLiteral("GroupBox")},
                                    {QStringLiteral("children"), QJsonArray{combo, lineEditNode(QStringLiteral("twice"), R"({"text": "a"})")}}};
        // The id twice occurs inside the group with a and again here with b. The node visited
        // later replaces the earlier one, so b is expected.
        const QJsonArray widgets{anonymous,
                                 QJsonObject{{QStringLiteral("id"), QString()}, {QStringLiteral("type"), QStringLiteral("LineEdit")}},
                                 lineEditNode(QStringLiteral("twice"), R"({"text": "b"})"),
                                 lineEditNode(QStringLiteral("@point:gain"), R"({"text": "w"})"),
                                 QJsonObject{{QStringLiteral("id"), QStringLiteral("lamp")}, {QStringLiteral("type"), QStringLiteral("Label")}}};
        const CommandInputSamples samples = inputDefaults(widgets, &project);
        // A widget whose id is @point:gain would collide with the key of the point gain, so its
        // key gets the prefix @widget: and both survive. Since the list is exact, the empty id and
        // the label lamp must add nothing.
        QCOMPARE(samples.keys(), (QStringList{QStringLiteral("@point:"), QStringLiteral("@point:flag"),
                                              QStringLiteral("@point:gain"), QStringLiteral("@widget:@point:gain"),
                                              QStringLiteral("pick"), QStringLiteral("twice")}));
        // The title 选择 of the combo box is not taken over as its label, unlike the title of a line
        // edit.
        QCOMPARE(samples.value(QStringLiteral("pick")).label, QString());
        QCOMPARE(samples.value(QStringLiteral("pick")).value.toString(), QStringLiteral("B"));
        QVERIFY(!samples.value(QStringLiteral("pick")).rules);
        QCOMPARE(samples.value(QStringLiteral("twice")).value.toString(), QStringLiteral("b"));
        // The second gain replaces the first, so the sample is 5 and not 2.
        QCOMPARE(samples.value(QStringLiteral("@point:gain")).value.toInt(), 5);
        QCOMPARE(samples.value(QStringLiteral("@point:gain")).label, QStringLiteral("gain"));
        QCOMPARE(samples.value(QStringLiteral("@point:")).value.toInt(), 1);
        // The point is listed although it has no initial value; its sample just holds an invalid
        // value, which differs from the key being absent.
        QVERIFY(!samples.value(QStringLiteral("@point:flag")).value.isValid());
    }

    // The target is the same existing CAN card in all rows, so the mode text alone decides. The
    // comparison is case-sensitive: can in lower case gives no source.
    void onlyAnExactCanModeHasCanSources_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QStringList>("cards");
        QTest::newRow("CAN to a CAN card") << QStringLiteral("CAN") << QStringLiteral("can1") << QStringList{QStringLiteral("can1")};
        QTest::newRow("lower case can") << QStringLiteral("can") << QStringLiteral("can1") << QStringList();
        QTest::newRow("text") << QStringLiteral("文本") << QStringLiteral("can1") << QStringList();
    }
    void onlyAnExactCanModeHasCanSources()
    {
        QFETCH(QString, mode);
        QFETCH(QString, target);
        Project project;
        // The TCP card is there to show that the result names the CAN card alone and not every
        // connection on the canvas.
        const QJsonArray widgets{canCard(QStringLiteral("can1")), tcpClient(QStringLiteral("tcp1"))};
        const QJsonObject properties{{QStringLiteral("commandMode"), mode}, {QStringLiteral("commandTargetId"), target}};
        QStringList cards;
        for (const CanPreviewSource &source : commandCanSources(&project, widgets, properties))
            cards << source.cardId;
        QTEST(cards, "cards");
    }

    // A command that cannot be resolved must still open the dialog, with the reason in place of
    // the output.
    void anUnresolvableWritePointStillOpensThePreview()
    {
        PropertyFormFixture form;
        form.editor.show();
        // The project has no point called nope, so resolving the write has to fail.
        CanvasItem *button = form.place(QStringLiteral("PushButton"),
                                        objectFromJson(R"({"commandMode": "Modbus", "mbWritePoint": "nope"})"));
        form.editor.showItem(button);
        // The call returns while the dialog is still open, which lets the test examine it and
        // close it itself.
        form.editor.showSendPreview();
        AppDialog *dialog = shownPreview(form.editor);
        QVERIFY(dialog);
        QString problem;
        // Resolves the same write with the button's own data to obtain the expected message, so
        // the test does not depend on its wording.
        QVERIFY(!resolvePointWrite(button->properties, form.project.logic, form.scene.widgetsJson(),
                                   form.project.parserType(), &problem, QStringLiteral("PushButton"),
                                   ModbusParserChoice::ChooseAtConnect));
        QVERIFY(!problem.isEmpty());
        auto *label = dialog->findChild<LumoraQt::BodyLabel *>(QStringLiteral("commandPreviewTarget"));
        QCOMPARE(label->text(), problem);
        QCOMPARE(dialog->preferredSize(), QSize(540, 215));
        // With nothing to send there is no output box at all, not an empty one.
        QVERIFY(!dialog->findChild<LumoraQt::PlainTextEdit *>(QStringLiteral("commandPreviewOutput")));
        dialog->close();
    }

    // Follows one value from canvas to preview: the line edit target holds 42, the input entry
    // binds it to p1, and the template T={p1} becomes T=42.
    void aButtonPreviewsTheCurrentCanvasInputs()
    {
        PropertyFormFixture form;
        form.editor.show();
        form.place(QStringLiteral("TcpConfigCard"), {}, QStringLiteral("tcp1"));
        form.place(QStringLiteral("LineEdit"), objectFromJson(R"({"text": "42", "title": "目标"})"), QStringLiteral("target"));
        CanvasItem *button = form.place(
            QStringLiteral("PushButton"),
            objectFromJson(R"({"commandMode": "文本", "commandTargetId": "tcp1", "commandTemplate": "T={p1}",
                           "commandInputs": [{"inputId": "target", "variable": "p1"}]})"));
        form.editor.showItem(button);
        form.editor.showSendPreview();
        AppDialog *dialog = shownPreview(form.editor);
        QVERIFY(dialog);
        auto *output = dialog->findChild<LumoraQt::PlainTextEdit *>(QStringLiteral("commandPreviewOutput"));
        QVERIFY(output);
        // Looks for the text anywhere in the output instead of comparing all of it, and prints the
        // whole output if it is not found.
        QVERIFY2(output->toPlainText().contains(QStringLiteral("T=42")), qPrintable(output->toPlainText()));
        QVERIFY(dialog->findChild<QLineEdit *>());
        dialog->close();
    }

    // No item is selected before the call, so there is no command to preview and the lookup must
    // come back null.
    void nothingShownOpensNothing()
    {
        PropertyFormFixture form;
        form.editor.show();
        form.editor.showSendPreview();
        QVERIFY(!shownPreview(form.editor));
    }
};

TMSL_TEST_MAIN(TestSendPreviewEntry)
#include "tst_send_preview_entry.moc"
