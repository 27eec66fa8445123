/*
 * Checks the functions that give pasted widget JSON ids that are free in a scene and then make the
 * references inside follow them. The tests show the order of calls: begin with the scene's ids,
 * add those of all pasted nodes, pass the nodes one by one through an id function with the same
 * reserved ids, map and kept set, and rewrite references with the finished map. Several tests run
 * two ways to the same result next to each other, each with its own state, and demand equal
 * output.
 */
#include "designer/canvas/widget_references.h"

#include "tests/support/json_text.h"
#include "tests/support/test_main.h"

#include <QJsonDocument>
#include <QTest>

using namespace tmsl;
using namespace tmsl::test;

// The class holds no state: each test builds its own sets, map and JSON, so the tests can run
// alone or in any order. A slot ending in _data supplies the rows for the slot of the same name.
class TestWidgetReferences : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void reservedIds_data();
    void reservedIds();
    void collectIdsReachesNestedChildren();
    void imagePathsBecomeAbsoluteAndClean_data();
    void imagePathsBecomeAbsoluteAndClean();
    void freeIdsHandedOutInTurn_data();
    void freeIdsHandedOutInTurn();
    void freeIdsKeepUnusedIdsAndNeverCollide();
    void idsRepeatedInThePastedDataBecomeFree();
    void freeChildIdsLeaveTheNodeItsOwnId_data();
    void freeChildIdsLeaveTheNodeItsOwnId();
    void referencesRewritten_data();
    void referencesRewritten();
    void emptyMapLeavesNodeUnchanged();
    void pastedHeadsMatchTheSeparateWalks_data();
    void pastedHeadsMatchTheSeparateWalks();
};

// The broadcast word is matched whole, so @all2 is an ordinary id. Line feed and tab make an id
// reserved wherever they stand in it, while characters outside ASCII do not.
void TestWidgetReferences::reservedIds_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("reserved");
    QTest::newRow("plain") << "gauge1" << false;
    QTest::newRow("broadcast") << "@all" << true;
    QTest::newRow("broadcast prefix only") << "@all2" << false;
    QTest::newRow("line feed") << "a\nb" << true;
    QTest::newRow("tab") << "a\tb" << true;
    QTest::newRow("chinese") << "按钮1" << false;
}

void TestWidgetReferences::reservedIds()
{
    QFETCH(QString, id);
    QFETCH(bool, reserved);
    QCOMPARE(isReservedWidgetId(id), reserved);
}

// The ids are added to the set passed in, at every depth of the children arrays.
void TestWidgetReferences::collectIdsReachesNestedChildren()
{
    // The entry 7 is no object. It reads as an empty one whose id is the empty string, which is
    // why the expected set holds an empty string although no widget here has such an id.
    const QJsonArray widgets = QJsonDocument::fromJson(R"j([{"id":"a","children":[{"id":"b","children":[{"id":"c"}]}]},
        {"id":"d"}, 7])j").array();
    // The x is there beforehand to show that ids already in the set stay.
    QSet<QString> ids{QStringLiteral("x")};
    collectIds(widgets, ids);
    QCOMPARE(ids, (QSet<QString>{"x", "a", "b", "c", "d", ""}));
}

// The rows are resolved against the directory /p that the test passes in.
void TestWidgetReferences::imagePathsBecomeAbsoluteAndClean_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    QTest::newRow("relative") << "img/a.png" << "/p/img/a.png";
    QTest::newRow("dot dot") << "img/../b.png" << "/p/b.png";
    QTest::newRow("doubled separators") << "./img//c.png" << "/p/img/c.png";
    // An absolute path is returned as written: its dot-dot part stays, while the relative rows
    // above are cleaned.
    QTest::newRow("absolute") << "/q/../x.png" << "/q/../x.png";
    // An empty path stays empty. Joined to the directory it would become the path of the directory
    // itself.
    QTest::newRow("empty") << "" << "";
}

// The same path is put on the outer node and on a child two levels down, so each row checks both
// places.
void TestWidgetReferences::imagePathsBecomeAbsoluteAndClean()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QJsonObject child{{"id", "i2"}, {"type", "Image"}, {"properties", QJsonObject{{"imagePath", path}}}};
    // The node g2 in the middle has no properties at all, and the walk has to go on through it to
    // reach the image.
    QJsonObject node{{"id", "g"},
                     {"type", "GroupBox"},
                     {"properties", QJsonObject{{"imagePath", path}, {"title", "t"}}},
                     {"children", QJsonArray{QJsonObject{{"id", "g2"}, {"children", QJsonArray{child}}}}}};
    const QJsonObject result = withAbsoluteImages(node, QStringLiteral("/p"));
    QCOMPARE(result.value("properties").toObject().value("imagePath").toString(), expected);
    // A property other than the image path has to come through unchanged.
    QCOMPARE(result.value("properties").toObject().value("title").toString(), QStringLiteral("t"));
    const QJsonObject nested =
        result.value("children").toArray().at(0).toObject().value("children").toArray().at(0).toObject();
    QCOMPARE(nested.value("properties").toObject().value("imagePath").toString(), expected);
}

// An id is made of the base with a small first letter and the lowest number from 1 that is not
// taken. Ids handed out count as taken for the following ones.
void TestWidgetReferences::freeIdsHandedOutInTurn_data()
{
    QTest::addColumn<QStringList>("taken");
    QTest::addColumn<QStringList>("bases");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("empty set") << QStringList{} << QStringList{"Label", "Label", "Gauge"}
                               << QStringList{"label1", "label2", "gauge1"};
    // With 1, 3, 4 and 6 held, the four calls give 2, 5, 7 and 8: each gap is used before the
    // numbers go past the highest one held.
    QTest::newRow("holes filled first") << QStringList{"label1", "label3", "label4", "label6"}
                                        << QStringList{"Label", "Label", "Label", "Label"}
                                        << QStringList{"label2", "label5", "label7", "label8"};
    // Both spellings of the base count on one stem, but ids are compared with their case: the held
    // PushButton2 does not block pushButton2, which is handed out first.
    QTest::newRow("both cases share a stem") << QStringList{"pushButton1", "PushButton2"}
                                             << QStringList{"PushButton", "pushButton", "PushButton"}
                                             << QStringList{"pushButton2", "pushButton3", "pushButton4"};
    // label1 followed by a counter reads like label with a longer one.
    QTest::newRow("stem ending in a digit") << QStringList{"label11"}
                                            << QStringList{"Label1", "Label", "Label1"}
                                            << QStringList{"label12", "label1", "label13"};
    // The id a11 is stem a with 11 and also stem a1 with 1. The first call takes it for A, so A1
    // must go on to a12 and a13, and A must then skip those two and give a14. A counter remembered
    // for one stem cannot be trusted without looking at the ids taken through another.
    QTest::newRow("stem taking another stem's id")
        << QStringList{"a1", "a2", "a3", "a4", "a5", "a6", "a7", "a8", "a9", "a10"}
        << QStringList{"A", "A1", "A1", "A"} << QStringList{"a11", "a12", "a13", "a14"};
    // An empty base leaves the bare number as the id, so the held 1 and 3 block those numbers.
    QTest::newRow("empty base") << QStringList{"1", "3"} << QStringList{"", "", ""}
                                << QStringList{"2", "4", "5"};
    // A base without letter case is used as it stands.
    QTest::newRow("chinese base") << QStringList{"按钮1"} << QStringList{"按钮", "按钮"}
                                  << QStringList{"按钮2", "按钮3"};
}

// Runs three ways of finding an id in step: the single search over a growing set, a FreeIds
// holding all ids, and a FreeIds that looks part of them up in a separate base set. They must
// agree after every call, not just at the end.
void TestWidgetReferences::freeIdsHandedOutInTurn()
{
    QFETCH(QStringList, taken);
    QFETCH(QStringList, bases);
    QFETCH(QStringList, expected);
    QSet<QString> grown(taken.cbegin(), taken.cend());
    // The ids either held or asked of a base set that is not copied, split in two for the base.
    const QSet<QString> base(taken.cbegin(), taken.cbegin() + taken.size() / 2);
    // This one is given all the taken ids itself, so its taken() can be compared with the grown
    // set directly.
    FreeIds ids(grown);
    // The second half goes into its own set and the first half is looked up in base. With label1,
    // label3, label4 and label6 taken, base holds label1 and label3. Since base is not copied, it
    // has to outlive this object.
    FreeIds beside(base, QSet<QString>(taken.cbegin() + taken.size() / 2, taken.cend()));
    QStringList handedOut;
    for (const QString &stem : std::as_const(bases)) {
        // The same id the one-off search gives over the set as it has grown.
        const QString once = freeId(stem, grown);
        // The single search has already run at this point, on a set that does not yet hold the new
        // id. Inserting the id earlier would make that search answer with the next one.
        handedOut << ids.take(stem);
        QCOMPARE(handedOut.last(), once);
        QCOMPARE(beside.take(stem), once);
        // Inserted after the comparisons, so that the next round's search skips this id just as
        // the two objects do.
        grown.insert(once);
        QCOMPARE(ids.taken(), grown);
        // The split object need not report the ids it looks up in base, so base is added before
        // comparing.
        QCOMPARE(beside.taken() + base, grown);
        QVERIFY(beside.contains(once));
    }
    QCOMPARE(handedOut, expected);
}

// Takes one node through every case at once: a collision with the scene, an empty id, both kinds
// of reserved id and an id that may stay.
void TestWidgetReferences::freeIdsKeepUnusedIdsAndNeverCollide()
{
    // The scene holds serialCard1 and label1; the pasted data keeps gauge1 and pushButton1 elsewhere.
    const QSet<QString> scene{"serialCard1", "label1"};
    // Inside the raw string, backslash n is a JSON escape. The parser turns it into a real line
    // feed, which makes that id reserved.
    const QJsonObject node = objectFromJson(R"j({"id":"serialCard1","type":"SerialCard","children":[
        {"id":"label1","type":"Label"}, {"id":"","type":"Label"}, {"id":"@all","type":"Gauge"},
        {"id":"a\nb","type":"Gauge"}, {"id":"kept","type":"Label"}]})j");
    const QJsonArray pasted{node, objectFromJson(R"j({"id":"label2","type":"Label"})j")};
    // The ids of the whole pasted array join the scene's before the first node is changed.
    // Otherwise a new id could be one that a later pasted node is going to keep.
    QSet<QString> reserved = scene;
    collectIds(pasted, reserved);
    WidgetIdMap idMap;
    QSet<QString> kept;
    const QJsonObject result = withFreeIds(node, scene, reserved, idMap, kept);
    QCOMPARE(result.value("id").toString(), QStringLiteral("serialCard2"));
    const QJsonArray children = result.value("children").toArray();
    QStringList ids;
    for (const QJsonValue &child : children)
        ids << child.toObject().value("id").toString();
    // label2 is kept by the other pasted node, so the relabelled children skip it.
    QCOMPARE(ids, (QStringList{"label3", "label4", "gauge1", "gauge2", "kept"}));
    // The empty id and the two reserved ones were replaced as well but get no entry. An entry for
    // @all would make the rewriting turn references to @all into references to a single widget.
    QCOMPARE(idMap, (WidgetIdMap{{"serialCard1", "serialCard2"}, {"label1", "label3"}}));
    // Ids handed out are added to the caller's set, so a following call with the same set does not
    // give them again.
    QVERIFY(reserved.contains("label4"));
    // An id that stays is recorded here, which is how a later pasted node with the same id is
    // recognised as a repeat.
    QVERIFY(kept.contains("kept"));
}

void TestWidgetReferences::idsRepeatedInThePastedDataBecomeFree()
{
    // Text pasted by hand may carry one id twice; the first keeps it and references stay with it.
    const QSet<QString> scene;
    // With an empty scene, the repeated id within the pasted text is the one collision left to
    // find.
    const QJsonArray pasted = QJsonDocument::fromJson(R"j([{"id":"a","type":"Label"},
        {"id":"g","type":"GroupBox","children":[{"id":"a","type":"Label"}]}])j").array();
    QSet<QString> reserved = scene;
    collectIds(pasted, reserved);
    WidgetIdMap idMap;
    QSet<QString> kept;
    // The order of the calls decides who keeps the id: the first node through records it as kept,
    // and the nested one in the second call finds it used.
    const QJsonObject first = withFreeIds(pasted.at(0).toObject(), scene, reserved, idMap, kept);
    const QJsonObject second = withFreeIds(pasted.at(1).toObject(), scene, reserved, idMap, kept);
    QCOMPARE(first.value("id").toString(), QStringLiteral("a"));
    // The replacement is built from the widget's type and not from its old id, so the second a
    // becomes label1.
    QCOMPARE(second.value("children").toArray().at(0).toObject().value("id").toString(), QStringLiteral("label1"));
    // An entry from a to label1 would pull the references away from the first widget, which still
    // is a.
    QVERIFY(idMap.isEmpty());
}

// The test's scene holds label1, so the first label that needs a new id gets label2.
void TestWidgetReferences::freeChildIdsLeaveTheNodeItsOwnId_data()
{
    QTest::addColumn<QString>("pasted");
    // The ids the nodes take, in order; a node's children follow it in brackets.
    QTest::addColumn<QStringList>("taken");
    QTest::newRow("free ids stay") << R"j([{"id":"x","type":"Label"},{"id":"y","type":"Gauge"}])j"
                                   << QStringList{"x", "y"};
    QTest::newRow("a scene id is replaced")
        << R"j([{"id":"label1","type":"Label"},{"id":"gauge9","type":"Gauge"}])j" << QStringList{"label2", "gauge9"};
    // The empty id gives label2 and @all gives label3, both from the type Label, while the id with
    // the line feed takes gauge1 from its own type.
    QTest::newRow("empty and reserved ids")
        << R"j([{"id":"","type":"Label"},{"id":"@all","type":"Label"},{"id":"a\nb","type":"Gauge"}])j"
        << QStringList{"label2", "label3", "gauge1"};
    QTest::newRow("an id twice") << R"j([{"id":"x","type":"Label"},{"id":"x","type":"Label"}])j"
                                 << QStringList{"x", "label2"};
    // The outer label1 collides with the scene and becomes groupBox1, and its child of the same
    // name becomes label2. The child c is the first to use that id and keeps it, so the c after
    // the group has to become label3.
    QTest::newRow("children")
        << R"j([{"id":"label1","type":"GroupBox","children":[{"id":"label1","type":"Label"},{"id":"c","type":"Label"}]},
               {"id":"c","type":"Label"}])j"
        << QStringList{"groupBox1", "[label2", "c]", "label3"};
}

// One function leaves the node's own id as pasted and hands the new one out separately, the other
// writes it into the node. Apart from that, both must give the same children, map and kept ids.
void TestWidgetReferences::freeChildIdsLeaveTheNodeItsOwnId()
{
    QFETCH(QString, pasted);
    QFETCH(QStringList, taken);
    const QSet<QString> scene{"label1"};
    const QJsonArray nodes = QJsonDocument::fromJson(pasted.toUtf8()).array();
    QSet<QString> reservedIds = scene;
    collectIds(nodes, reservedIds);
    // Both sides start from the same ids but in separate objects. With a shared one, the second
    // call would find the first call's new ids already taken.
    FreeIds reserved(reservedIds);
    FreeIds reservedAgain(reservedIds);
    WidgetIdMap idMap;
    WidgetIdMap idMapAgain;
    QSet<QString> kept;
    QSet<QString> keptAgain;
    QStringList ids;
    for (const QJsonValue &value : nodes) {
        const QJsonObject node = value.toObject();
        QString id;
        const QJsonObject own = withFreeChildIds(node, scene, reserved, idMap, kept, id);
        QJsonObject written = withFreeIds(node, scene, reservedAgain, idMapAgain, keptAgain);
        QCOMPARE(own.value("id"), node.value("id"));
        QCOMPARE(written.value("id").toString(), id);
        // Putting the pasted id back removes the one intended difference, so the complete objects
        // can be compared.
        written.insert("id", node.value("id"));
        QCOMPARE(own, written);
        ids << id;
        const QJsonArray children = own.value("children").toArray();
        for (qsizetype i = 0; i < children.size(); ++i) {
            const QString child = children.at(i).toObject().value("id").toString();
            // The brackets mark the first and last child: label2 and c become "[label2" and "c]",
            // and a single child would carry both brackets.
            ids << (i == 0 ? "[" : "") + child + (i == children.size() - 1 ? "]" : "");
        }
    }
    QCOMPARE(ids, taken);
    QCOMPARE(idMap, idMapAgain);
    QCOMPARE(kept, keptAgain);
}

// The test maps card1 to card9, in1 to in9 and odd to @point:odd. Each row pairs a node with what
// must come out under that map.
void TestWidgetReferences::referencesRewritten_data()
{
    QTest::addColumn<QString>("node");
    QTest::addColumn<QString>("expected");
    // The same text stands under two keys and changes under one: the key decides whether a value
    // is a reference, not the value.
    QTest::newRow("binding source")
        << R"j({"type":"Label","binding":{"sourceCardId":"card1","key":"card1"}})j"
        << R"j({"type":"Label","binding":{"sourceCardId":"card9","key":"card1"}})j";
    QTest::newRow("card source and command target")
        << R"j({"type":"DataTable","properties":{"sourceCardId":"card1","commandTargetId":"card1","text":"card1"}})j"
        << R"j({"type":"DataTable","properties":{"sourceCardId":"card9","commandTargetId":"card9","text":"card1"}})j";
    QTest::newRow("outside the map untouched")
        << R"j({"type":"Label","properties":{"sourceCardId":"card2"}})j"
        << R"j({"type":"Label","properties":{"sourceCardId":"card2"}})j";
    QTest::newRow("absent stays absent") << R"j({"type":"Label","properties":{}})j"
                                         << R"j({"type":"Label","properties":{}})j";
    // Curve 7 is the last one rewritten for this type, so curve 8 keeps card1 although the map
    // knows it.
    QTest::newRow("realtime chart curves 0 to 7")
        << R"j({"type":"RealtimeChart","properties":{"_curve_0_sourceCardId":"card1","_curve_7_sourceCardId":"card1",
               "_curve_8_sourceCardId":"card1"}})j"
        << R"j({"type":"RealtimeChart","properties":{"_curve_0_sourceCardId":"card9","_curve_7_sourceCardId":"card9",
               "_curve_8_sourceCardId":"card1"}})j";
    // This type goes further than the chart above: the last curve rewritten is 31, and 32 stays.
    QTest::newRow("timing chart curves 0 to 31")
        << R"j({"type":"DigitalTimingChart","properties":{"_curve_31_sourceCardId":"card1","_curve_32_sourceCardId":"card1"}})j"
        << R"j({"type":"DigitalTimingChart","properties":{"_curve_31_sourceCardId":"card9","_curve_32_sourceCardId":"card1"}})j";
    // The curve key alone is not enough; the node's type has to be a chart as well.
    QTest::newRow("curve keys only on charts")
        << R"j({"type":"Label","properties":{"_curve_0_sourceCardId":"card1"}})j"
        << R"j({"type":"Label","properties":{"_curve_0_sourceCardId":"card1"}})j";
    // A bare id and one with @widget: both name a widget, and both come out as plain in9. Behind
    // @point: or @data: the same letters name something else and must stay.
    QTest::newRow("input ids naming a widget, not a point")
        << R"j({"type":"PushButton","properties":{"commandInputs":[{"inputId":"in1"},{"inputId":"@widget:in1"},
               {"inputId":"@point:in1"},{"inputId":"@data:in1"},{"inputId":"other"}],"s7InputId":"in1"}})j"
        << R"j({"type":"PushButton","properties":{"commandInputs":[{"inputId":"in9"},{"inputId":"in9"},
               {"inputId":"@point:in1"},{"inputId":"@data:in1"},{"inputId":"other"}],"s7InputId":"in9"}})j";
    // Written bare, the new id @point:odd would read as a point and no longer as a widget. The
    // prefix put in front keeps its meaning.
    QTest::newRow("new id that looks prefixed gets the widget prefix")
        << R"j({"type":"PushButton","properties":{"mbInputId":"odd"}})j"
        << R"j({"type":"PushButton","properties":{"mbInputId":"@widget:@point:odd"}})j";
    // The frame bindings are found directly under the properties and again inside each step of the
    // sequence; in2 is not in the map and stays.
    QTest::newRow("send frame bindings and sequence steps")
        << R"j({"type":"PushButton","properties":{"sendFrameFieldBindings":[{"inputId":"in1"}],
               "sendFrameSequence":[{"sendFrameFieldBindings":[{"inputId":"@widget:in1"},{"inputId":"in2"}]}]}})j"
        << R"j({"type":"PushButton","properties":{"sendFrameFieldBindings":[{"inputId":"in9"}],
               "sendFrameSequence":[{"sendFrameFieldBindings":[{"inputId":"in9"},{"inputId":"in2"}]}]}})j";
    // Rebuilding the sequence reads each entry as an object, so the text x becomes an empty one.
    // The number of entries and their order stay the same.
    QTest::newRow("sequence entries that are no object become empty ones")
        << R"j({"type":"PushButton","properties":{"sendFrameSequence":["x",{"sendFrameTemplateId":"t"}]}})j"
        << R"j({"type":"PushButton","properties":{"sendFrameSequence":[{},{"sendFrameTemplateId":"t"}]}})j";
    // The 300 texts stand in front of the reference, so a search that gives up after some number
    // of values would miss it.
    QTest::newRow("a reference after many other values")
        << QStringLiteral(R"j({"type":"DataTable","properties":{"rows":[%1],"sourceCardId":"card1"}})j")
               .arg(QStringList(300, QStringLiteral("\"row\"")).join(QLatin1Char(',')))
        << QStringLiteral(R"j({"type":"DataTable","properties":{"rows":[%1],"sourceCardId":"card9"}})j")
               .arg(QStringList(300, QStringLiteral("\"row\"")).join(QLatin1Char(',')));
    // Both texts are ids in the map, yet neither stands under a key that holds references, so the
    // node must come back equal.
    QTest::newRow("a mapped text under a key that is no reference")
        << R"j({"type":"Label","properties":{"text":"card1","options":[{"label":"in1"}]}})j"
        << R"j({"type":"Label","properties":{"text":"card1","options":[{"label":"in1"}]}})j";
    // The inner group has nothing to rewrite itself, and the walk still has to pass through it.
    QTest::newRow("children recursively")
        << R"j({"type":"GroupBox","children":[{"type":"GroupBox","children":[{"type":"Label",
               "binding":{"sourceCardId":"card1"}}]}]})j"
        << R"j({"type":"GroupBox","children":[{"type":"GroupBox","children":[{"type":"Label",
               "binding":{"sourceCardId":"card9"}}]}]})j";
}

void TestWidgetReferences::referencesRewritten()
{
    QFETCH(QString, node);
    QFETCH(QString, expected);
    // The ids card2, in2 and other are left out of the map on purpose for the rows that expect
    // them unchanged.
    const WidgetIdMap idMap{{"card1", "card9"}, {"in1", "in9"}, {"odd", "@point:odd"}};
    QCOMPARE(remapWidgetReferences(objectFromJson(node.toUtf8().constData()), idMap),
             objectFromJson(expected.toUtf8().constData()));
}

void TestWidgetReferences::emptyMapLeavesNodeUnchanged()
{
    const QJsonObject node = objectFromJson(R"j({"type":"Label","binding":{"sourceCardId":"card1"}})j");
    QCOMPARE(remapWidgetReferences(node, {}), node);
}

// The scene in the test holds label1, card1, in1 and groupBox1, so pasted nodes with those ids
// have to change and references to them have to follow.
void TestWidgetReferences::pastedHeadsMatchTheSeparateWalks_data()
{
    QTest::addColumn<QString>("pasted");
    // The node y stands outside the group, yet it refers to the card1 nested within it. The map
    // therefore has to be shared by all pasted nodes and not kept per node.
    QTest::newRow("nested children")
        << R"j([{"id":"groupBox1","type":"GroupBox","children":[{"id":"label1","type":"Label"},
               {"id":"inner","type":"GroupBox","children":[{"id":"card1","type":"SerialConfigCard"},
               {"id":"x","type":"Label","binding":{"sourceCardId":"card1"}}]}]},
               {"id":"y","type":"Label","binding":{"sourceCardId":"card1"}}])j";
    // The first a keeps its id, the second becomes label2 and the one in the group label3. The
    // binding to a stays as it is, because repeats make no map entry.
    QTest::newRow("duplicate ids")
        << R"j([{"id":"a","type":"Label"},{"id":"a","type":"Label","binding":{"sourceCardId":"a"}},
               {"id":"g","type":"GroupBox","children":[{"id":"a","type":"Label"},{"id":"g","type":"Label"}]},
               {"id":"label1","type":"Label"},{"id":"label1","type":"Label"}])j";
    // None of these ids makes a map entry: the reserved, empty and absent ones are replaced
    // without one, and b is free. This row thus covers rewriting with an empty map.
    QTest::newRow("reserved and empty ids")
        << R"j([{"id":"@all","type":"Label"},{"id":"","type":"Gauge"},{"id":"a\nb","type":"Label"},
               {"type":"Label"},{"id":"b","type":"PushButton","properties":{"commandTargetId":"@all"}}])j";
    // The id serial9 belongs to no pasted node, so references to it stay as they are, while those
    // to card1 follow its new id.
    QTest::newRow("references to pasted and unpasted widgets")
        << R"j([{"id":"card1","type":"SerialConfigCard"},
               {"id":"t","type":"DataTable","properties":{"sourceCardId":"card1","commandTargetId":"serial9"}},
               {"id":"u","type":"Label","binding":{"sourceCardId":"serial9","key":"card1"}}])j";
    QTest::newRow("chart curve sources")
        << R"j([{"id":"card1","type":"SerialConfigCard"},
               {"id":"c","type":"RealtimeChart","properties":{"_curve_0_sourceCardId":"card1",
               "_curve_7_sourceCardId":"card1","_curve_8_sourceCardId":"card1"}},
               {"id":"d","type":"DigitalTimingChart","properties":{"_curve_31_sourceCardId":"card1"}},
               {"id":"e","type":"Label","properties":{"_curve_0_sourceCardId":"card1"}}])j";
    QTest::newRow("command inputs")
        << R"j([{"id":"in1","type":"NumericInput"},
               {"id":"p","type":"PushButton","properties":{"commandInputs":[{"inputId":"in1"},
               {"inputId":"@widget:in1"},{"inputId":"@point:in1"},{"inputId":"other"}],"s7InputId":"in1",
               "mbInputId":"in1"}}])j";
    // The tabIndex and note keys have no field of their own in the head. A binding of 7 and
    // properties given as an array are of the wrong kind, and must pass through unchanged.
    QTest::newRow("pages, geometry and keys of no meaning")
        << R"j([{"id":"card1","type":"SerialConfigCard","geometry":{"x":5,"y":6},"tabIndex":1},
               {"id":"label1","type":"Label","geometry":{"x":1},"binding":{"sourceCardId":"card1"},"note":"x"},
               {"id":"k","type":"Label","binding":7,"properties":[1]}])j";
    // The number and the object under children count as no children, while the empty array does
    // count.
    QTest::newRow("children that are not an array")
        << R"j([{"id":"label1","type":"GroupBox","children":5},{"id":"h","type":"GroupBox","children":[]},
               {"id":"i","type":"GroupBox","children":{"id":"label1"}}])j";
}

// Pasting can read each node once into a head and reuse those values, or walk the JSON anew for
// every step. This runs both ways over the same input and compares them after each step.
void TestWidgetReferences::pastedHeadsMatchTheSeparateWalks()
{
    QFETCH(QString, pasted);
    const QSet<QString> scene{"label1", "card1", "in1", "groupBox1"};
    const QJsonArray nodes = QJsonDocument::fromJson(pasted.toUtf8()).array();
    // A typing error in a row's JSON would give an empty array, and every loop below would then
    // pass without checking anything.
    QVERIFY(!nodes.isEmpty());

    QSet<QString> separateIds = scene;
    collectIds(nodes, separateIds);
    QSet<QString> headIds = scene;
    // One call does two jobs: it adds the ids of all nested nodes to the set, as collectIds()
    // does, and returns one head for each top-level node in order.
    const QList<PastedNodeHead> heads = collectPastedHeads(nodes, headIds);
    QCOMPARE(headIds, separateIds);
    QCOMPARE(heads.size(), nodes.size());

    FreeIds separateReserved(separateIds);
    FreeIds headReserved(headIds);
    WidgetIdMap separateMap;
    WidgetIdMap headMap;
    QSet<QString> separateKept;
    QSet<QString> headKept;
    QList<QJsonObject> separateNodes;
    QList<QJsonObject> headNodes;
    for (qsizetype i = 0; i < nodes.size(); ++i) {
        const QJsonObject node = nodes.at(i).toObject();
        const PastedNodeHead &head = heads.at(i);
        QCOMPARE(head.id, node.value("id").toString());
        QCOMPARE(head.type, node.value("type").toString());
        QCOMPARE(head.hasChildren, node.value("children").isArray());
        QVERIFY(head.valuesRead);
        // A key missing from the node gives an undefined value on both sides, so absence is
        // compared here too, and likewise in the next two lines.
        QCOMPARE(head.geometry, node.value("geometry"));
        QCOMPARE(head.properties, node.value("properties"));
        QCOMPARE(head.binding, node.value("binding"));
        // What remains after removing the five keys read into the head decides the flag. The
        // children key is not among the five, so a group with an empty children array also counts
        // as having other keys.
        QStringList otherKeys = node.keys();
        for (const char *read : {"id", "type", "geometry", "properties", "binding"})
            otherKeys.removeAll(QLatin1String(read));
        QCOMPARE(head.hasOtherKeys, !otherKeys.isEmpty());
        QString separateId;
        separateNodes.append(withFreeChildIds(node, scene, separateReserved, separateMap, separateKept, separateId));
        // A copy, because the call below changes the children's ids inside the object it is given.
        // The node's own new id comes back as the return value and is not written into the object.
        QJsonObject own = node;
        QCOMPARE(takeFreeIdForHead(own, head, scene, headReserved, headMap, headKept), separateId);
        QCOMPARE(own, separateNodes.constLast());
        headNodes.append(own);
    }
    QCOMPARE(headMap, separateMap);
    QCOMPARE(headKept, separateKept);
    // The ids handed out have to match as well; a difference here would show up as different ids
    // in a following paste.
    QCOMPARE(headReserved.taken(), separateReserved.taken());
    // A second loop, because the map is complete only after all nodes have their ids: a node may
    // refer to one that comes after it.
    for (qsizetype i = 0; i < nodes.size(); ++i) {
        const QJsonObject separate = remapWidgetReferences(separateNodes.at(i), separateMap);
        // This overload takes the head as a source of values already read, and must give what the
        // plain walk over the node gives.
        QCOMPARE(remapWidgetReferences(headNodes.at(i), heads.at(i), headMap), separate);
        // The head keeps the values of the rewritten node, and one made by hand reads its own.
        PastedNodeHead followed = heads.at(i);
        QCOMPARE(remapHeadReferences(headNodes.at(i), followed, headMap), separate);
        QCOMPARE(followed.binding, separate.value("binding"));
        QCOMPARE(followed.properties, separate.value("properties"));
        // With nothing but the type and the children flag set, the values have to be read from the
        // node. The type is needed because the curve keys are rewritten on charts alone.
        PastedNodeHead byHand;
        byHand.type = heads.at(i).type;
        byHand.hasChildren = heads.at(i).hasChildren;
        QCOMPARE(remapHeadReferences(headNodes.at(i), byHand, headMap), separate);
        // With an empty map there is nothing to rewrite, and the head made by hand is not required
        // to have its values filled in.
        if (!headMap.isEmpty())
            QCOMPARE(byHand.properties, separate.value("properties"));
    }
    // The same with no id changed, as when nothing collides.
    for (qsizetype i = 0; i < nodes.size(); ++i)
        QCOMPARE(remapWidgetReferences(headNodes.at(i), heads.at(i), {}), headNodes.at(i));
}

TMSL_TEST_GUILESS_MAIN(TestWidgetReferences)
#include "tst_widget_references.moc"
