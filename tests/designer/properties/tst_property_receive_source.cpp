// Which connection a receive row edits, and the field names the connections of a route publish.
#include "designer/properties/property_editor.h"

#include "core/document/project.h"
#include "designer/canvas/canvas_item.h"
#include "designer/properties/property_rows.h"
#include "tests/designer/properties/route_cards_fixture.h"
#include "tests/support/test_main.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include <memory>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// Both templates define a field named v, so a card that uses both needs names that tell them
// apart. The dot in the id a.b is deliberate: it must not be confused with the dot between
// template id and field name. In each, a two-byte uint16 starts at offset 0 and v follows at
// offset 2.
const QByteArray twoHexTemplates = R"json({
  "a.b": {"name": "Boiler", "parser": "hex", "parserConfig": {"header": "A1", "fields": [["temp", 0, 2, "uint16", "大端(BE)"], ["v", 2, 1, "uint8", "大端(BE)"]]}},
  "t2": {"name": "Pump", "parser": "hex", "parserConfig": {"header": "B2", "fields": [["flow", 0, 2, "uint16", "大端(BE)"], ["v", 2, 1, "uint8", "大端(BE)"]]}}
})json";

// A text template whose sample is a JSON record.
QJsonObject templates()
{
    QJsonObject all = objectFromJson(twoHexTemplates);
    // The sample covers the cases that the name lists treat differently: a plain key, an object
    // holding an array, and the key x.y, which has a dot of its own.
    all.insert(QStringLiteral("txt"),
               QJsonObject{{"name", "Text"}, {"parser", "line"}, {"parserConfig", QJsonObject()},
                           {"sample", QStringLiteral("{\"temp\": 1, \"data\": {\"a\": 2, \"b\": [5]}, \"x.y\": 3}")}});
    return all;
}

QJsonObject serialCard(const QString &id, const QJsonObject &properties = {})
{
    return cardNode(id, QStringLiteral("SerialConfigCard"), properties);
}

QJsonObject binding(const QString &card, const QString &endpoint = {}, const QString &mode = {})
{
    // Empty arguments leave their key out altogether, so binding({}) gives an empty object, like a
    // widget whose binding was never filled in.
    QJsonObject object;
    if (!mode.isEmpty())
        object.insert(QStringLiteral("parseMode"), mode);
    if (!card.isEmpty())
        object.insert(QStringLiteral("sourceCardId"), card);
    if (!endpoint.isEmpty())
        object.insert(QStringLiteral("sourceEndpoint"), endpoint);
    return object;
}

// The panel without a scene reads the project's widget tree; the item is shown without a form.
struct SourceFixture {
    Project project;
    PropertyEditor editor;
    std::unique_ptr<CanvasItem> shown;

    SourceFixture(const QJsonArray &widgets, const QString &type, const QJsonObject &properties = {})
    {
        project.widgets = widgets;
        project.frameTemplates = templates();
        // The editor gets plain pointers to project and shown, so the fixture must stay where it
        // was constructed for as long as the editor is used.
        editor.project = &project;
        // The id shown1 is not among the widgets. A source that reports it was taken from the
        // displayed item, not from a search of the tree.
        shown = std::make_unique<CanvasItem>(type, properties, QStringLiteral("shown1"), QDir::currentPath());
        editor.item = shown.get();
    }
};

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills the table for the slot of
// the same name, which then runs once per row.
class TestPropertyReceiveSource : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void bindingSourceFollowsTheCandidateCards_data()
    {
        QTest::addColumn<QJsonArray>("widgets");
        QTest::addColumn<QJsonObject>("binding");
        QTest::addColumn<QString>("cardId");
        QTest::addColumn<QString>("parser");
        QTest::addColumn<bool>("problem");

        // No candidate card is not a problem: the source falls back to the project's format, line
        // here, with an empty card id.
        QTest::newRow("no card: project default") << QJsonArray{} << binding({}) << QString() << "line" << false;
        QTest::newRow("one TCP card") << QJsonArray{tcpClient("tcp1")} << binding({}) << "tcp1" << "line" << false;
        // With two candidates and no named card the choice is ambiguous, so card and parser stay
        // empty and a problem is reported.
        QTest::newRow("two TCP cards") << QJsonArray{tcpClient("tcp1"), tcpClient("tcp2")} << binding({}) << QString()
                                       << QString() << true;
        // A binding to @all is a problem even when a single card exists, because it names no one
        // connection to edit.
        QTest::newRow("@all with one card") << QJsonArray{tcpClient("tcp1")} << binding("@all") << QString() << QString()
                                            << true;
        // The endpoint rules out the serial card, which leaves tcp1 as the only candidate although
        // two cards are present.
        QTest::newRow("endpoint counts only cards with sub-channels")
            << QJsonArray{serialCard("ser1"), tcpClient("tcp1")} << binding({}, "10.0.0.1:502") << "tcp1" << "line" << false;
        // A card named in the binding is returned as it stands, without falling back to tcp1. The
        // empty parser shows that it has no frame format to edit, and that is not reported as a
        // problem.
        QTest::newRow("CAN card named: its id only")
            << QJsonArray{canCard("can1"), tcpClient("tcp1")} << binding("can1") << "can1" << QString() << false;
        QTest::newRow("unknown id: its id only") << QJsonArray{tcpClient("tcp1")} << binding("gone") << "gone" << QString()
                                                 << false;
        // The card sits inside a GroupBox, so the search has to descend into children. The parser
        // hex comes from the card's own defaultParser.
        QTest::newRow("nested hex card")
            << QJsonArray{withChildren(cardNode("box", "GroupBox"),
                                       QJsonArray{serialCard("ser1", QJsonObject{{"defaultParser", "hex"}})})}
            << binding("ser1") << "ser1" << "hex" << false;
        // The byte extraction mode drops the CAN card from the candidates, so ser1 is the only one
        // left and is chosen without being named.
        QTest::newRow("HEX bytes count byte cards")
            << QJsonArray{canCard("can1"), serialCard("ser1")} << binding({}, {}, QStringLiteral("HEX字节提取")) << "ser1"
            << "line" << false;
    }

    void bindingSourceFollowsTheCandidateCards()
    {
        QFETCH(QJsonArray, widgets);
        // QFETCH declares a local variable called binding, which hides the helper function of that
        // name in the rest of this slot.
        QFETCH(QJsonObject, binding);
        SourceFixture fixture(widgets, QStringLiteral("NumericDisplay"));
        fixture.shown->binding = binding;
        const FrameSource source = fixture.editor.receiveSource(PropertyEditor::ReceiveTarget::Binding);
        QTEST(source.cardId, "cardId");
        QTEST(source.format.parser, "parser");
        QFETCH(bool, problem);
        // The message is compared in full, and rows without a problem need an empty string, so a
        // stray message fails them too.
        QCOMPARE(source.problem, problem ? QStringLiteral("请先选定要编辑的来源连接") : QString());
    }

    void observersResolveAgainstTheirTransport()
    {
        // The monitor and the slave table get the same two cards and no binding. Only the widget
        // type differs, so it alone decides between can1 and the project default.
        const QJsonArray widgets{tcpClient("tcp1"), canCard("can1")};
        SourceFixture monitor(widgets, QStringLiteral("CanMonitor"));
        const FrameSource can = monitor.editor.receiveSource(PropertyEditor::ReceiveTarget::Observer);
        QCOMPARE(can.cardId, QStringLiteral("can1"));
        QVERIFY(can.format.parser.isEmpty());

        SourceFixture log(QJsonArray{tcpClient("tcp1")}, QStringLiteral("LogBox"));
        QCOMPARE(log.editor.receiveSource(PropertyEditor::ReceiveTarget::Observer).cardId, QStringLiteral("tcp1"));

        // No Modbus slave table exists: the project default.
        SourceFixture slave(widgets, QStringLiteral("ModbusSlaveTable"));
        const FrameSource none = slave.editor.receiveSource(PropertyEditor::ReceiveTarget::Observer);
        QVERIFY(none.cardId.isEmpty());
        QCOMPARE(none.format.parser, QStringLiteral("line"));
    }

    void curveSourceReadsTheEditedCurve()
    {
        SourceFixture fixture(QJsonArray{tcpClient("tcp1"), tcpClient("tcp2")}, QStringLiteral("RealtimeChart"));
        fixture.shown->properties.insert(QStringLiteral("curveCount"), 3);
        fixture.shown->properties.insert(QStringLiteral("currentCurve"), 1);
        // The number in the key matches currentCurve, so curve 1 reads _curve_1_sourceCardId. With
        // two TCP cards present, a fallback to a lone card could not yield tcp2 by accident.
        fixture.shown->properties.insert(QStringLiteral("_curve_1_sourceCardId"), QStringLiteral("tcp2"));
        QCOMPARE(fixture.editor.receiveSource(PropertyEditor::ReceiveTarget::Curve).cardId, QStringLiteral("tcp2"));
    }

    void cardAndProjectSourcesNameTheirTemplates()
    {
        SourceFixture fixture(QJsonArray{}, QStringLiteral("TcpConfigCard"),
                              QJsonObject{{"defaultParser", "项目设置"}});
        // The card defers to the project, whose template t2 uses the hex parser. The result
        // therefore has templateId t2 and parser hex, while storedTemplateId stays empty because
        // the card itself stores no template.
        fixture.project.serial.insert(QStringLiteral("receiveFrameTemplateId"), QStringLiteral("t2"));
        const FrameSource inherited = fixture.editor.receiveSource(PropertyEditor::ReceiveTarget::Card);
        QCOMPARE(inherited.cardId, QStringLiteral("shown1"));
        QCOMPARE(inherited.templateId, QStringLiteral("t2"));
        QVERIFY(inherited.storedTemplateId.isEmpty());
        QCOMPARE(inherited.format.parser, QStringLiteral("hex"));

        const FrameSource project = fixture.editor.receiveSource(PropertyEditor::ReceiveTarget::ProjectDefault);
        QVERIFY(project.cardId.isEmpty());
        QCOMPARE(project.templateId, QStringLiteral("t2"));
        // For the project default the template is stored at the very place being edited, so both
        // ids are t2.
        QCOMPARE(project.storedTemplateId, QStringLiteral("t2"));

        // Without a project even the Card target gives an entirely empty source, with no card id
        // and no message, although the item is still shown.
        fixture.editor.project = nullptr;
        const FrameSource none = fixture.editor.receiveSource(PropertyEditor::ReceiveTarget::Card);
        QVERIFY(none.cardId.isEmpty() && none.format.parser.isEmpty() && none.problem.isEmpty());
    }

    void frameFormatWithoutProjectReadsTheCard()
    {
        // A card that defers to the project gets line with an empty config when there is no
        // project; its own parserConfig is dropped, not combined with line. The extra parentheses
        // keep the commas inside the braces from splitting the macro's arguments.
        QCOMPARE(frameFormat(nullptr, QJsonObject{{"defaultParser", "项目设置"}, {"parserConfig", QJsonObject{{"a", 1}}}}),
                 (LinkParser::Format{QStringLiteral("line"), {}}));
        QCOMPARE(frameFormat(nullptr, QJsonObject{}), (LinkParser::Format{QStringLiteral("line"), {}}));
        const QJsonObject config{{"header", "A1"}};
        // With a parser of its own, the card keeps its config as well.
        QCOMPARE(frameFormat(nullptr, QJsonObject{{"defaultParser", "hex"}, {"parserConfig", config}}),
                 (LinkParser::Format{QStringLiteral("hex"), config}));
    }

    void updateFramePropertiesWritesBackAtEveryLevel()
    {
        const QJsonObject card = serialCard("ser1", QJsonObject{{"baud", 9600}, {"defaultParser", "line"}});
        // QJsonArray and QJsonObject hand out copies, so a change to ser1 has to be stored back
        // into inner, then outer, then widgets. If one level were skipped, the lookup below would
        // still find line.
        QJsonArray widgets{tcpClient("tcp1"),
                           withChildren(cardNode("outer", "GroupBox"),
                                        QJsonArray{withChildren(cardNode("inner", "GroupBox"), QJsonArray{card})})};
        const QJsonArray before = widgets;
        // An unknown id returns false and must leave the tree equal to the copy taken before.
        QVERIFY(!updateFrameProperties(widgets, QStringLiteral("nobody"), QJsonObject{{"defaultParser", "hex"}}));
        QCOMPARE(widgets, before);

        QVERIFY(updateFrameProperties(widgets, QStringLiteral("ser1"), QJsonObject{{"defaultParser", "hex"}}));
        const QJsonObject changed = widgetById(widgets, QStringLiteral("ser1"));
        // The new properties are merged into the old ones: defaultParser is replaced and baud
        // keeps 9600.
        QCOMPARE(changed.value("properties").toObject(), (QJsonObject{{"baud", 9600}, {"defaultParser", "hex"}}));
        QCOMPARE(widgetById(widgets, QStringLiteral("tcp1")), before.at(0).toObject());
        QVERIFY(widgetById(widgets, QStringLiteral("nobody")).isEmpty());
    }

    void widgetByIdTakesTheFirstMatchParentFirst()
    {
        // Three widgets share the id x: a group, its child and a later sibling. Only the group is
        // a GroupBox, so the type tells which one was found.
        const QJsonArray widgets{withChildren(cardNode("x", "GroupBox"), QJsonArray{tcpClient("x")}), tcpClient("x")};
        QCOMPARE(widgetById(widgets, QStringLiteral("x")).value("type").toString(), QStringLiteral("GroupBox"));
    }

    void freeFrameModes()
    {
        QVERIFY(usesFreeFrame(u"键值匹配"));
        QVERIFY(usesFreeFrame(u"JSON路径"));
        QVERIFY(usesFreeFrame(u"HEX字节提取"));
        QVERIFY(!usesFreeFrame(u"Modbus"));
        QVERIFY(!usesFreeFrame(u"CAN信号"));
        QVERIFY(!usesFreeFrame(u""));
    }

    void receivedNamesSplitKeysAndJsonPaths()
    {
        Project project;
        project.frameTemplates = templates();
        const QJsonArray widgets{tcpClient("tcp1", "{\"receiveFrameTemplateId\": \"txt\"}")};
        const DataRoute route{QStringLiteral("tcp1"), {}};
        // Without JSON paths only top-level keys are listed, x.y unchanged. The order is that of
        // the sample text; going through QJsonObject, which sorts its keys, would put data before
        // temp.
        QCOMPARE(receivedFieldNames(&project, widgets, route, false),
                 (QStringList{"temp", "data", "x.y"}));
        // As paths, each parent comes before its children and array elements go by index, so the 5
        // in b is data.b.0. The key x.y is left out, since as a path it would read as y inside x.
        QCOMPARE(receivedFieldNames(&project, widgets, route, true),
                 (QStringList{"temp", "data", "data.a", "data.b", "data.b.0"}));
        // Text samples need the project.
        QVERIFY(receivedFieldNames(nullptr, widgets, route, false).isEmpty());
    }

    void receivedNamesOfTemplatesAndHexCards()
    {
        Project project;
        project.frameTemplates = templates();
        const QJsonObject hex{{"defaultParser", "hex"},
                              {"parserConfig", objectFromJson("{\"header\": \"C3\", \"fields\": [[\"flow\", 0, 1, \"uint8\", \"大端(BE)\"], [\"w\", 1, 1, \"uint8\", \"大端(BE)\"]]}")}};
        const QJsonArray widgets{tcpClient("tcp1", "{\"receiveFrameTemplateIds\": [\"a.b\", \"t2\"]}"),
                                 withChildren(cardNode("box", "GroupBox"), QJsonArray{serialCard("ser1", hex)}),
                                 canCard("can1")};
        // The card with two templates prefixes each field with the template id, and the dot in a.b
        // becomes %2E, so the remaining dot separates id from field. The serial card has its own
        // parser and publishes bare names, so t2.flow and flow stand side by side.
        QCOMPARE(receivedFieldNames(&project, widgets, DataRoute{QStringLiteral("@all"), {}}, false),
                 (QStringList{"a%2Eb.temp", "a%2Eb.v", "t2.flow", "t2.v", "flow", "w"}));
        QCOMPARE(receivedFieldNames(&project, widgets, DataRoute{QStringLiteral("ser1"), {}}, false),
                 (QStringList{"flow", "w"}));
        // Hex fields are not JSON, so asking for paths gives an empty list.
        QVERIFY(receivedFieldNames(&project, widgets, DataRoute{QStringLiteral("ser1"), {}}, true).isEmpty());
    }

    void receivedNamesListCanSignalsBeforeTheTree()
    {
        Project project;
        project.frameTemplates = templates();
        QJsonObject can = canCard("can1");
        // This replaces the card's whole properties object. Both signals belong to id 123: Speed
        // starts at bit 0 and Mode at bit 8, each 8 bits long.
        can.insert("properties", QJsonObject{{"canSignals", "123 Speed : 0|8@1+ (1,0) [0|0] \"\"\n"
                                                            "123 Mode : 8|8@1+ (1,0) [0|0] \"\""}});
        // The text card comes first in the tree; the signals still lead the list.
        const QJsonArray widgets{tcpClient("tcp1", "{\"receiveFrameTemplateId\": \"txt\"}"), can};
        const DataRoute all{QStringLiteral("@all"), {}};
        const QStringList signalKeys = canNames(&project, widgets, all).signalKeys;
        // Without this check an empty signal list would let the next comparison pass while proving
        // nothing about the order.
        QVERIFY(!signalKeys.isEmpty());
        QCOMPARE(receivedFieldNames(&project, widgets, all, false), (signalKeys + QStringList{"temp", "data", "x.y"}));
        // JSON paths name no CAN signal.
        QCOMPARE(receivedFieldNames(&project, widgets, all, true),
                 (QStringList{"temp", "data", "data.a", "data.b", "data.b.0"}));
    }

    void receivedNamesIgnoreABrokenTemplateSample()
    {
        Project project;
        project.frameTemplates = QJsonObject{
            {"bad", QJsonObject{{"name", "Bad"}, {"parser", "line"}, {"parserConfig", QJsonObject{{"terminator", ""}}},
                                {"sample", "a=1"}}}};
        const QJsonArray widgets{tcpClient("tcp1", "{\"receiveFrameTemplateId\": \"bad\"}")};
        // A template whose sample cannot be split adds no names, and the call still returns
        // normally with an empty list.
        QVERIFY(receivedFieldNames(&project, widgets, DataRoute{}, false).isEmpty());
    }
};

// The class declares Q_OBJECT in a source file, so the moc output has to be included at the end;
// without it the meta-object code would be missing at link time.
TMSL_TEST_MAIN(TestPropertyReceiveSource)
#include "tst_property_receive_source.moc"
