/*
 * Tests the functions that carry widgets through the clipboard: reading the pasted bytes,
 * collecting the tables and templates the widgets name, pinning an inherited receive template,
 * rebasing asset paths and importing enum tables. Most tests feed JSON literals to one function
 * and compare the whole result, so an extra or lost key fails as well as a wrong value. The last
 * test chains the steps in the order a copy and paste needs them: pin templates, collect tables,
 * write and read back the JSON, rebase paths, then import tables into the target project. The
 * functions return new arrays; only the enum import also changes an argument, the target's table
 * object.
 */
#include "designer/commands/clipboard_document.h"

#include "core/document/project.h"
#include "tests/designer/support/widget_lookup.h"
#include "tests/support/json_text.h"
#include "tests/support/test_main.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// Builds a widget node with a fixed geometry, since the comparisons here depend only on the type,
// properties and children.
QJsonObject clipNode(const QString &id, const QString &type, const QJsonObject &properties, const QJsonArray &children = {})
{
    QJsonObject result{{"id", id}, {"type", type}, {"geometry", QJsonObject{{"x", 0}, {"y", 0}, {"w", 100}, {"h", 30}}},
                       {"properties", properties}};
    // A leaf gets no "children" key at all. Results are compared as whole objects, so an empty
    // array here would make a leaf differ from one that was written without children.
    if (!children.isEmpty())
        result.insert("children", children);
    return result;
}

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot ending in _data is not a
// test itself: it fills the table of rows for the slot of the same name, which then runs once per
// row, so the two names must stay in step.
class TestClipboardDocument : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsOnlyTheAcceptedShapes_data();
    void readsOnlyTheAcceptedShapes();
    void documentKeepsItsOwnKeysOnly();
    void missingVersionIsTheLowestThatHoldsTheWidgets();
    void referencedEnumsAreThoseTheWidgetsName();
    void referencedTemplatesAreThoseTheWidgetsReceiveAndSendWith();
    void importedTablesGetTheFirstFreeOrIdenticalName_data();
    void importedTablesGetTheFirstFreeOrIdenticalName();
    void enumImportKeepsTheTreeShape();
    void widgetsSharingPropertiesImportAsEachAlone();
    void assetPathsNameTheSameFileFromTheNewFolder_data();
    void assetPathsNameTheSameFileFromTheNewFolder();
    void rebasingWalksChildrenAndLeavesTheRestAlone();
    void rebasedPathIsWhatTheFoldersMakeOfIt_data();
    void rebasedPathIsWhatTheFoldersMakeOfIt();
    void inheritedReceiveTemplateIsPinned_data();
    void inheritedReceiveTemplateIsPinned();
    void copyAndPasteIntoAnotherFolderKeepsAssetsAndTables();
};

void TestClipboardDocument::readsOnlyTheAcceptedShapes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("acceptPlain");
    // A count of -1 stands for input that must be refused. Zero is a valid count: an empty widget
    // list is still a document, so it must not be confused with a refusal.
    QTest::addColumn<int>("widgetCount");
    const QByteArray document = R"j({"widgets":[{"type":"Label"},{"type":"PushButton"}]})j";
    const QByteArray bare = R"j([{"type":"Label"}])j";
    const QByteArray single = R"j({"type":"Label","id":"l1"})j";
    QTest::newRow("document from widget data") << document << false << 2;
    QTest::newRow("document from text") << document << true << 2;
    // A bare array or a single widget counts only when plain input is accepted. The same bytes
    // appear twice with the flag switched, so the flag alone decides the result.
    QTest::newRow("bare array from widget data") << bare << false << -1;
    QTest::newRow("bare array from text") << bare << true << 1;
    QTest::newRow("one widget from widget data") << single << false << -1;
    QTest::newRow("one widget from text") << single << true << 1;
    QTest::newRow("empty widget list") << QByteArray(R"j({"widgets":[]})j") << false << 0;
    // From here on plain input is accepted and the rows still fail, which shows that the flag
    // relaxes the outer shape only. A "widgets" key must hold an array, and an object without that
    // key needs a "type" to pass as one widget.
    QTest::newRow("widgets not an array") << QByteArray(R"j({"widgets":{}})j") << true << -1;
    QTest::newRow("object without widgets or type") << QByteArray(R"j({"name":"x"})j") << true << -1;
    QTest::newRow("invalid json") << QByteArray(R"j({"widgets":[)j") << true << -1;
    QTest::newRow("plain text") << QByteArray("hello") << true << -1;
    QTest::newRow("scalar") << QByteArray("42") << true << -1;
    QTest::newRow("nothing") << QByteArray() << true << -1;
}

void TestClipboardDocument::readsOnlyTheAcceptedShapes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, acceptPlain);
    QFETCH(int, widgetCount);
    const std::optional<QJsonObject> document = clipboardDocument(bytes, acceptPlain);
    // QCOMPARE leaves the function when it fails, so the checks below run only for rows where
    // presence is as expected; the if then skips the refused rows, whose optional must not be
    // dereferenced.
    QCOMPARE(document.has_value(), widgetCount >= 0);
    if (document) {
        QCOMPARE(document->value("widgets").toArray().size(), widgetCount);
        // None of the accepted rows carries a version, so a string here was filled in by the
        // reader.
        QVERIFY(document->value("version").isString());
    }
}

void TestClipboardDocument::documentKeepsItsOwnKeysOnly()
{
    // The adjacent raw literals join into one JSON text. It holds five keys that belong to a
    // clipboard document and three, "appName", "logic" and "serial", that belong to a project and
    // must be dropped.
    const QByteArray bytes = R"j({"version":3,"widgets":[{"type":"Label"}],"assetBaseDir":"/p/a",)j"
                             R"j("frameTemplates":{"t1":{"name":"A"}},"enumTables":{"Mode":"1=a"},)j"
                             R"j("appName":"x","logic":{"points":[]},"serial":{"parser":"hex"}})j";
    const std::optional<QJsonObject> document = clipboardDocument(bytes, false);
    QVERIFY(document);
    // QJsonObject returns its keys sorted, so the expected list has to be alphabetical, not in the
    // order of the JSON text above.
    QCOMPARE(document->keys(), QStringList({"assetBaseDir", "enumTables", "frameTemplates", "version", "widgets"}));
    // Copied whatever its type; the project check judges it later.
    QCOMPARE(document->value("version"), QJsonValue(3));
    QCOMPARE(document->value("assetBaseDir").toString(), QStringLiteral("/p/a"));
    QCOMPARE(document->value("frameTemplates").toObject(), objectFromJson(R"j({"t1":{"name":"A"}})j"));
    QCOMPARE(document->value("enumTables").toObject(), objectFromJson(R"j({"Mode":"1=a"})j"));
}

void TestClipboardDocument::missingVersionIsTheLowestThatHoldsTheWidgets()
{
    const QJsonArray widgets = arrayFromJson(R"j([{"type":"Label","properties":{}}])j");
    const std::optional<QJsonObject> plain = clipboardDocument(QJsonDocument(widgets).toJson(), true);
    QVERIFY(plain);
    // The expected version is computed from the same widgets with the other parts empty rather
    // than written as a literal, so the test keeps holding when the format rules for widgets
    // change.
    QCOMPARE(plain->value("version").toString(), Project::formatVersion(widgets, {}, {}, {}));
    // A bare array brings no tables, and the reader must not add empty "enumTables" or
    // "frameTemplates" keys in their place.
    QCOMPARE(plain->keys(), QStringList({"version", "widgets"}));

    const std::optional<QJsonObject> withTables =
        clipboardDocument(R"j({"widgets":[{"type":"Label","properties":{}}],"enumTables":{"Mode":"1=a"}})j", false);
    QVERIFY(withTables);
    // Carried tables raise the lowest usable version. This compares text character by character:
    // "1.5" passes and "1.3" does not.
    QVERIFY(withTables->value("version").toString() >= QStringLiteral("1.4"));
}

void TestClipboardDocument::referencedEnumsAreThoseTheWidgetsName()
{
    // " Mode" with a leading space is a table of its own. It must stay out of the result although
    // "Mode" is named, so names are matched exactly and without trimming.
    const QJsonObject tables = objectFromJson(R"j({"Mode":"1=a","Unused":"1=u","Deep":"1=d"," Mode":"1=s"})j");
    // The nested c3 must be found through its group. "Missing" has no table and yields no entry,
    // and the number 5 is not a name, so of the four tables just "Mode" and "Deep" remain.
    const QJsonArray widgets{
        clipNode("c1", "ComboBox", {{"enumTable", "Mode"}}),
        clipNode("c2", "ComboBox", {{"enumTable", "Missing"}}),
        clipNode("g1", "GroupBox", {}, {clipNode("c3", "ComboBox", {{"enumTable", "Deep"}})}),
        clipNode("n1", "NumericDisplay", {{"enumTable", 5}}),
    };
    QCOMPARE(referencedEnums(tables, widgets), objectFromJson(R"j({"Mode":"1=a","Deep":"1=d"})j"));
}

void TestClipboardDocument::referencedTemplatesAreThoseTheWidgetsReceiveAndSendWith()
{
    const QJsonObject library = objectFromJson(R"j({"R1":{"name":"r1"},"R2":{"name":"r2"},"R3":{"name":"r3"},"S1":{"name":"s1"},)j"
                                       R"j("S2":{"name":"s2"},"Unused":{"name":"u"}})j");
    // Covers the four places a template id can stand: a single receive id, a list of receive ids,
    // a send id and the send id inside a sequence step. The button sits in a group box so that
    // children are searched too. "Missing" is not in the library and must not produce an empty
    // entry.
    const QJsonArray widgets{
        clipNode("s1", "SerialConfigCard", {{"receiveFrameTemplateId", "R1"}}),
        clipNode("t1", "TcpConfigCard", {{"receiveFrameTemplateIds", QJsonArray{"R2", "R3", "Missing"}}}),
        clipNode("g1", "GroupBox", {},
             {clipNode("b1", "PushButton",
                   {{"sendFrameTemplateId", "S1"}, {"sendFrameSequence", QJsonArray{QJsonObject{{"sendFrameTemplateId", "S2"}}}}})}),
    };
    QCOMPARE(referencedFrameTemplates(library, widgets),
             objectFromJson(R"j({"R1":{"name":"r1"},"R2":{"name":"r2"},"R3":{"name":"r3"},"S1":{"name":"s1"},"S2":{"name":"s2"}})j"));
}

void TestClipboardDocument::importedTablesGetTheFirstFreeOrIdenticalName_data()
{
    QTest::addColumn<QJsonObject>("target");
    QTest::addColumn<QString>("used");
    QTest::newRow("target without Mode") << objectFromJson(R"j({"Other":"1=o"})j") << QStringLiteral("Mode");
    QTest::newRow("identical Mode is shared") << objectFromJson(R"j({"Mode":"1=a"})j") << QStringLiteral("Mode");
    // The source table is "1=a" and the target's "Mode" is "1=b", so the name is taken by other
    // content. The next candidate, "Mode (2)", is free and gets used.
    QTest::newRow("different Mode") << objectFromJson(R"j({"Mode":"1=b"})j") << QStringLiteral("Mode (2)");
    // A numbered name is reused when its content is identical. Without this, pasting the same
    // widgets repeatedly would add another copy of the table each time.
    QTest::newRow("identical Mode (2) is reused") << objectFromJson(R"j({"Mode":"1=b","Mode (2)":"1=a"})j") << QStringLiteral("Mode (2)");
    // Both "Mode" and "Mode (2)" hold other content here, so the search goes on to "Mode (3)".
    QTest::newRow("different Mode (2)") << objectFromJson(R"j({"Mode":"1=b","Mode (2)":"1=c"})j") << QStringLiteral("Mode (3)");
}

void TestClipboardDocument::importedTablesGetTheFirstFreeOrIdenticalName()
{
    QFETCH(QJsonObject, target);
    QFETCH(QString, used);
    const QJsonObject source = objectFromJson(R"j({"Mode":"1=a"})j");
    // The import writes into target, so this copy keeps the earlier tables for the check below
    // that none of them was renamed or overwritten.
    const QJsonObject before = target;
    // The extra "x" shows that only the table name is rewritten and the other properties survive.
    const QJsonArray widgets{clipNode("c1", "ComboBox", {{"enumTable", "Mode"}, {"x", 1}})};
    const QJsonArray imported = importEnumReferences(widgets, source, target);
    QCOMPARE(propertiesAt(imported, 0).value("enumTable").toString(), used);
    QCOMPARE(propertiesAt(imported, 0).value("x").toInt(), 1);
    QCOMPARE(target.value(used).toString(), QStringLiteral("1=a"));
    for (const QString &name : before.keys())
        QCOMPARE(target.value(name), before.value(name));
    // When the table keeps its name nothing in the widget has to change, so the whole array must
    // equal the input.
    if (used == QLatin1String("Mode"))
        QCOMPARE(imported, widgets);
}

void TestClipboardDocument::enumImportKeepsTheTreeShape()
{
    const QJsonObject source = objectFromJson(R"j({"Mode":"1=a","Speed":"1=s"})j");
    QJsonObject target = objectFromJson(R"j({"Mode":"1=b"})j");
    // Mixes what an import can meet: a non-object entry, two levels of nesting, and a name the
    // source does not carry. Each entry must come back at its own index, since the checks below
    // address them by position.
    const QJsonArray widgets{
        clipNode("c1", "ComboBox", {{"enumTable", "Mode"}}),
        QJsonValue(7),
        clipNode("g1", "GroupBox", {},
             {clipNode("c2", "ComboBox", {{"enumTable", "Mode"}}),
              clipNode("g2", "GroupBox", {}, {clipNode("c3", "ComboBox", {{"enumTable", "Speed"}})})}),
        clipNode("l1", "Label", {{"enumTable", "NotCarried"}}),
    };
    // c1 finds "Mode" taken by "1=b" and adds "Mode (2)". The nested c2 then meets that entry with
    // identical text and shares it, so target gains one table for both. "Speed" is free and keeps
    // its name.
    const QJsonArray imported = importEnumReferences(widgets, source, target);
    QCOMPARE(imported.size(), widgets.size());
    QCOMPARE(propertiesAt(imported, 0).value("enumTable").toString(), QStringLiteral("Mode (2)"));
    QCOMPARE(imported.at(1), QJsonValue(7));
    const QJsonArray children = imported.at(2).toObject().value("children").toArray();
    QCOMPARE(children.size(), 2);
    QCOMPARE(propertiesAt(children, 0).value("enumTable").toString(), QStringLiteral("Mode (2)"));
    QCOMPARE(children.at(1).toObject().value("id").toString(), QStringLiteral("g2"));
    QCOMPARE(propertiesAt(children.at(1).toObject().value("children").toArray(), 0).value("enumTable").toString(),
             QStringLiteral("Speed"));
    // "NotCarried" has no table in the source, so the label keeps its reference as it was and
    // nothing is added to the target for it.
    QCOMPARE(imported.at(3), widgets.at(3));
    QCOMPARE(target, objectFromJson(R"j({"Mode":"1=b","Mode (2)":"1=a","Speed":"1=s"})j"));
}

// Widgets holding the same properties share one rewritten object; each ends as if imported alone
// into the target the earlier widgets left.
void TestClipboardDocument::widgetsSharingPropertiesImportAsEachAlone()
{
    const QJsonObject source = objectFromJson(R"j({"Mode":"1=a","Speed":"1=s","":"1=e"})j");
    const QJsonObject target = objectFromJson(R"j({"Mode":"1=b","":"1=f"})j");
    // c1, c3 and c7 hold equal properties, and so do c2 and the nested c4, while c6 differs only
    // in "x". A rewritten object may be shared within the first two sets, but c6 must not receive
    // the "x" of another widget.
    const QJsonArray widgets{
        clipNode("c1", "ComboBox", {{"enumTable", "Mode"}}),
        clipNode("c2", "ComboBox", {{"enumTable", "Mode"}, {"x", 1}}),
        clipNode("c3", "ComboBox", {{"enumTable", "Mode"}}),
        clipNode("g1", "GroupBox", {}, {clipNode("c4", "ComboBox", {{"enumTable", "Mode"}, {"x", 1}}),
                                    clipNode("c5", "ComboBox", {{"enumTable", "Speed"}})}),
        clipNode("c6", "ComboBox", {{"enumTable", "Mode"}, {"x", 2}}),
        clipNode("c7", "ComboBox", {{"enumTable", "Mode"}}),
        clipNode("e1", "Label", {}),
        clipNode("e2", "Label", {{"enumTable", ""}}),
        clipNode("e3", "Label", {}),
    };
    QJsonObject together = target;
    const QJsonArray imported = importEnumReferences(widgets, source, together);

    // This target is carried from one call to the next. Starting each widget from the original
    // target would leave out the tables that earlier widgets had already added, and the two
    // results could then not be compared.
    QJsonObject alone = target;
    QJsonArray expected;
    for (const QJsonValue &widget : widgets)
        expected.append(importEnumReferences(QJsonArray{widget}, source, alone).at(0));
    QCOMPARE(imported, expected);
    // The tables must match as well as the widgets: sharing must not skip or repeat an addition to
    // the target.
    QCOMPARE(together, alone);
}

// All rows move from /p/a to /p/b. A relative path is resolved against the first folder and
// expressed from the second: "can/x.dbc" is /p/a/can/x.dbc, which from /p/b is "../a/can/x.dbc".
void TestClipboardDocument::assetPathsNameTheSameFileFromTheNewFolder_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QJsonObject>("properties");
    QTest::addColumn<QJsonObject>("rebased");
    QTest::newRow("dbc file") << "CanConfigCard" << objectFromJson(R"j({"dbcFile":"can/x.dbc","bitrate":500})j")
                              << objectFromJson(R"j({"dbcFile":"../a/can/x.dbc","bitrate":500})j");
    // The path leads to /p/shared/x.dbc, which lies beside both folders, so the leading ".." stays
    // and only the "." part disappears.
    QTest::newRow("dbc file beside the folder") << "CanConfigCard" << objectFromJson(R"j({"dbcFile":"../shared/./x.dbc"})j")
                                                << objectFromJson(R"j({"dbcFile":"../shared/x.dbc"})j");
    QTest::newRow("absolute dbc file") << "CanConfigCard" << objectFromJson(R"j({"dbcFile":"/abs/x.dbc"})j")
                                       << objectFromJson(R"j({"dbcFile":"/abs/x.dbc"})j");
    // An empty or non-string value names no file and stays as it is. Rebasing an empty path would
    // turn it into a path to the old folder.
    QTest::newRow("empty dbc file") << "CanConfigCard" << objectFromJson(R"j({"dbcFile":""})j") << objectFromJson(R"j({"dbcFile":""})j");
    QTest::newRow("numeric dbc file") << "CanConfigCard" << objectFromJson(R"j({"dbcFile":5})j") << objectFromJson(R"j({"dbcFile":5})j");
    // Channel entries are handled one by one: only the first has a file to rebase. The empty path,
    // the plain string and the entry without the key must pass through unchanged and in place.
    QTest::newRow("channel dbc files")
        << "CanConfigCard" << objectFromJson(R"j({"canChannels":[{"dbcFile":"c0.dbc","id":0},{"dbcFile":""},"CAN2",{"id":3}]})j")
        << objectFromJson(R"j({"canChannels":[{"dbcFile":"../a/c0.dbc","id":0},{"dbcFile":""},"CAN2",{"id":3}]})j");
    QTest::newRow("channels not an array") << "CanConfigCard" << objectFromJson(R"j({"canChannels":"c0.dbc"})j")
                                           << objectFromJson(R"j({"canChannels":"c0.dbc"})j");
    QTest::newRow("serial point map") << "SerialConfigCard" << objectFromJson(R"j({"modbusMapFile":"maps/m.mbmap.json"})j")
                                      << objectFromJson(R"j({"modbusMapFile":"../a/maps/m.mbmap.json"})j");
    QTest::newRow("udp point map") << "UdpConfigCard" << objectFromJson(R"j({"modbusMapFile":"m.mbmap.json"})j")
                                   << objectFromJson(R"j({"modbusMapFile":"../a/m.mbmap.json"})j");
    QTest::newRow("mqtt point map") << "MqttConfigCard" << objectFromJson(R"j({"modbusMapFile":"m.mbmap.json"})j")
                                    << objectFromJson(R"j({"modbusMapFile":"../a/m.mbmap.json"})j");
    // A TCP card can name a point map on the card itself and in each target, and both levels are
    // rebased.
    QTest::newRow("tcp point maps")
        << "TcpConfigCard" << objectFromJson(R"j({"modbusMapFile":"m.mbmap.json","tcpTargets":[{"host":"h","modbusMapFile":"t.mbmap.json"}]})j")
        << objectFromJson(R"j({"modbusMapFile":"../a/m.mbmap.json","tcpTargets":[{"host":"h","modbusMapFile":"../a/t.mbmap.json"}]})j");
    // An empty list must stay an empty list; dropping the key would change the widget.
    QTest::newRow("empty tcp targets") << "TcpConfigCard" << objectFromJson(R"j({"tcpTargets":[]})j") << objectFromJson(R"j({"tcpTargets":[]})j");
    QTest::newRow("image") << "ImageDisplay" << objectFromJson(R"j({"imagePath":"img/logo.png"})j")
                           << objectFromJson(R"j({"imagePath":"../a/img/logo.png"})j");
    // A path starting with ":/" addresses a file inside Qt's resource system, which does not
    // depend on any folder.
    QTest::newRow("resource image") << "ImageDisplay" << objectFromJson(R"j({"imagePath":":/img/logo.png"})j")
                                    << objectFromJson(R"j({"imagePath":":/img/logo.png"})j");
    // Which keys count as paths depends on the widget type. In this row and the next ones the key
    // or the type does not fit, so the text stays even though it looks like a relative path.
    QTest::newRow("key of another type") << "ImageDisplay" << objectFromJson(R"j({"dbcFile":"x.dbc"})j") << objectFromJson(R"j({"dbcFile":"x.dbc"})j");
    QTest::newRow("unknown type") << "Label" << objectFromJson(R"j({"imagePath":"img/logo.png"})j")
                                  << objectFromJson(R"j({"imagePath":"img/logo.png"})j");
    QTest::newRow("s7 card") << "S7ConfigCard" << objectFromJson(R"j({"modbusMapFile":"m.mbmap.json"})j")
                             << objectFromJson(R"j({"modbusMapFile":"m.mbmap.json"})j");
    // Type names are matched with their case, so this is not treated as an "ImageDisplay".
    QTest::newRow("type in other case") << "imagedisplay" << objectFromJson(R"j({"imagePath":"img/logo.png"})j")
                                        << objectFromJson(R"j({"imagePath":"img/logo.png"})j");
}

void TestClipboardDocument::assetPathsNameTheSameFileFromTheNewFolder()
{
    QFETCH(QString, type);
    QFETCH(QJsonObject, properties);
    QFETCH(QJsonObject, rebased);
    QCOMPARE(rebasedAssetProperties(type, properties, QDir(QStringLiteral("/p/a")), QDir(QStringLiteral("/p/b"))), rebased);
}

void TestClipboardDocument::rebasingWalksChildrenAndLeavesTheRestAlone()
{
    // The group carries an "imagePath" too, but its type has no asset key, so only its child image
    // may change. The last node has a string where "children" should be an array and no
    // properties, so there is nothing to walk or rewrite.
    const QJsonArray widgets{
        clipNode("i1", "ImageDisplay", {{"imagePath", "logo.png"}}),
        QJsonValue(QStringLiteral("not a widget")),
        clipNode("g1", "GroupBox", {{"imagePath", "logo.png"}},
             {clipNode("i2", "ImageDisplay", {{"imagePath", "deep/logo.png"}}), clipNode("l1", "Label", {{"text", "x"}})}),
        QJsonObject{{"type", "ImageDisplay"}, {"children", "none"}},
    };
    const QJsonArray rebased = rebasedAssets(widgets, QDir(QStringLiteral("/p/a")), QDir(QStringLiteral("/p/b")));
    QCOMPARE(rebased.size(), widgets.size());
    QCOMPARE(propertiesAt(rebased, 0).value("imagePath").toString(), QStringLiteral("../a/logo.png"));
    QCOMPARE(rebased.at(1), widgets.at(1));
    const QJsonObject group = rebased.at(2).toObject();
    QCOMPARE(group.value("properties"), widgets.at(2).toObject().value("properties"));
    const QJsonArray children = group.value("children").toArray();
    QCOMPARE(propertiesAt(children, 0).value("imagePath").toString(), QStringLiteral("../a/deep/logo.png"));
    QCOMPARE(children.at(1), widgets.at(2).toObject().value("children").toArray().at(1));
    // No properties to rebase: the node is not rewritten (no empty "properties" appears).
    QCOMPARE(rebased.at(3), widgets.at(3));
    // The same folder on both sides changes nothing.
    QCOMPARE(rebasedAssets(widgets, QDir(QStringLiteral("/p/a")), QDir(QStringLiteral("/p/a"))), widgets);
}

void TestClipboardDocument::rebasedPathIsWhatTheFoldersMakeOfIt_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("rebased");
    QTest::newRow("sibling folders") << "/p/a" << "/p/b" << "img/x.png" << "../a/img/x.png";
    QTest::newRow("same folder") << "/p/a" << "/p/a" << "img/x.png" << "img/x.png";
    // /p/img/x.png seen from /p/img is just "x.png": the shared folder part must be removed, not
    // answered with "../img/x.png".
    QTest::newRow("into a subfolder") << "/p" << "/p/img" << "img/x.png" << "x.png";
    QTest::newRow("into a deeper subfolder") << "/p" << "/p/a/b" << "img/x.png" << "../../img/x.png";
    QTest::newRow("into the parent") << "/p/a" << "/p" << "img/x.png" << "a/img/x.png";
    QTest::newRow("from the root") << "/" << "/p" << "img/x.png" << "../img/x.png";
    QTest::newRow("into the root") << "/p/a" << "/" << "img/x.png" << "p/a/img/x.png";
    // The folders share nothing but the root, so the path climbs both levels of /q/c and then
    // descends through the whole source folder.
    QTest::newRow("unrelated trees") << "/p/a/b" << "/q/c" << "x.png" << "../../p/a/b/x.png";
    QTest::newRow("folder with a trailing slash") << "/p/a/" << "/p/b//" << "x.png" << "../a/x.png";
    // ".." cancels the "a" of the source folder. The result, /p/b/x.png, lies directly in the
    // target folder.
    QTest::newRow("parent step") << "/p/a" << "/p/b" << "../b/x.png" << "x.png";
    QTest::newRow("dot part") << "/p/a" << "/p/b" << "./img/./x.png" << "../a/img/x.png";
    QTest::newRow("doubled slash") << "/p/a" << "/p/b" << "img//x.png" << "../a/img/x.png";
    QTest::newRow("trailing slash") << "/p/a" << "/p/b" << "img/" << "../a/img";
    // Only a part that is exactly "." or ".." is a step. Names that merely begin or end with dots
    // are ordinary and must be kept whole.
    QTest::newRow("dotted names") << "/p/a" << "/p/b" << "..x/.y/z.." << "../a/..x/.y/z..";
    QTest::newRow("folder named with dots") << "/p/a.." << "/p/b" << "x.png" << "../a../x.png";
    // The file lies in a folder below the source that is itself the target: /p/a/img/x.png becomes
    // "x.png".
    QTest::newRow("back into the target") << "/p/a" << "/p/a/img" << "img/x.png" << "x.png";
}

void TestClipboardDocument::rebasedPathIsWhatTheFoldersMakeOfIt()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, path);
    QFETCH(QString, rebased);
    const QDir source(from);
    const QDir target(to);
    // One widget alone and the second of two widgets, whose folders are known by then.
    const QJsonObject alone =
        rebasedAssetProperties(QStringLiteral("ImageDisplay"), QJsonObject{{"imagePath", path}}, source, target);
    QCOMPARE(alone.value("imagePath").toString(), rebased);
    const QJsonArray widgets{clipNode("i1", "ImageDisplay", {{"imagePath", "first.png"}}),
                             clipNode("i2", "ImageDisplay", {{"imagePath", path}})};
    QCOMPARE(propertiesAt(rebasedAssets(widgets, source, target), 1).value("imagePath").toString(), rebased);
    // Checks the expected text of the row itself against QDir, so the rebasing is held to the same
    // answer that Qt gives for the two folders.
    QCOMPARE(rebased, target.relativeFilePath(source.absoluteFilePath(path)));
}

void TestClipboardDocument::inheritedReceiveTemplateIsPinned_data()
{
    QTest::addColumn<QJsonObject>("card");
    QTest::addColumn<bool>("projectHasTemplate");
    QTest::addColumn<QString>("pinned");
    // This parser value marks a card that follows the project's setting. Such a card must get the
    // project's template id written into it, because another project may have a different template
    // or none.
    const QJsonObject inheriting = clipNode("s1", "SerialConfigCard", {{"defaultParser", "项目设置"}});
    QTest::newRow("serial card set to the project's") << inheriting << true << QStringLiteral("T1");
    QTest::newRow("tcp card without a parser") << clipNode("t1", "TcpConfigCard", {}) << true << QStringLiteral("T1");
    // "hex" is also the parser of the project's template T1, so naming it does not make the card
    // independent and it is still pinned.
    QTest::newRow("udp card on the project's parser")
        << clipNode("u1", "UdpConfigCard", {{"defaultParser", "hex"}}) << true << QStringLiteral("T1");
    QTest::newRow("mqtt card") << clipNode("m1", "MqttConfigCard", {{"defaultParser", "项目设置"}}) << true << QStringLiteral("T1");
    // A card with its own template keeps it. T2 is not in the project's library here, and that
    // does not cause a replacement by T1.
    QTest::newRow("own template") << clipNode("s1", "SerialConfigCard", {{"defaultParser", "项目设置"}, {"receiveFrameTemplateId", "T2"}})
                                  << true << QString();
    QTest::newRow("own template group")
        << clipNode("s1", "SerialConfigCard", {{"receiveFrameTemplateIds", QJsonArray{"T2", "T3"}}}) << true << QString();
    // "line" differs from T1's "hex", so the card parses in its own way and must not be pinned.
    QTest::newRow("own parser") << clipNode("s1", "SerialConfigCard", {{"defaultParser", "line"}}) << true << QString();
    // The parser name matches T1, but the card has its own settings, so pinning T1 would replace
    // header "AA" with "AA 55".
    QTest::newRow("own parser settings")
        << clipNode("s1", "SerialConfigCard", {{"defaultParser", "hex"}, {"parserConfig", QJsonObject{{"header", "AA"}}}}) << true
        << QString();
    QTest::newRow("project without template") << inheriting << false << QString();
    QTest::newRow("not a link card") << clipNode("c1", "CanConfigCard", {{"defaultParser", "项目设置"}}) << true << QString();
}

void TestClipboardDocument::inheritedReceiveTemplateIsPinned()
{
    QFETCH(QJsonObject, card);
    QFETCH(bool, projectHasTemplate);
    QFETCH(QString, pinned);
    Project project;
    // The template is in the library for all rows. What the flag switches is whether the project
    // selects it for receiving, and only a selected template can be inherited.
    project.frameTemplates = objectFromJson(R"j({"T1":{"name":"帧 A","parser":"hex","parserConfig":{"header":"AA 55"}}})j");
    if (projectHasTemplate)
        project.serial.insert("receiveFrameTemplateId", "T1");
    // The same card alone and inside a group box.
    const QJsonArray widgets{card, clipNode("g1", "GroupBox", {}, {card})};
    const QJsonArray result = copyTemplateReferences(project, widgets);
    QCOMPARE(result.size(), 2);
    const QJsonObject inside = result.at(1).toObject().value("children").toArray().at(0).toObject();
    for (const QJsonObject &copied : {result.at(0).toObject(), inside}) {
        // An empty expectation means the copy must equal the card exactly, without an empty
        // template key being added.
        if (pinned.isEmpty()) {
            QCOMPARE(copied, card);
        } else {
            // Pinning adds one key and keeps the rest, including the "defaultParser" value that
            // marked the card as inheriting.
            QJsonObject expected = card;
            QJsonObject properties = expected.value("properties").toObject();
            properties.insert("receiveFrameTemplateId", pinned);
            expected.insert("properties", properties);
            QCOMPARE(copied, expected);
        }
    }
}

void TestClipboardDocument::copyAndPasteIntoAnotherFolderKeepsAssetsAndTables()
{
    QTemporaryDir folderA;
    QTemporaryDir folderB;
    QVERIFY(QDir(folderA.path()).mkpath("can"));
    // The file has to exist on disk, because the final check resolves canonical paths and
    // QFileInfo returns an empty one for a missing file.
    QFile dbc(folderA.filePath("can/x.dbc"));
    QVERIFY(dbc.open(QIODevice::WriteOnly));
    QVERIFY(dbc.write("VERSION \"\"\n") > 0);
    dbc.close();

    Project source;
    source.filePath = folderA.filePath("a.qdsn");
    source.enumTables = objectFromJson(R"j({"Mode":"0=停止;1=运行","Spare":"1=x"})j");
    const QJsonArray selection{
        clipNode("can1", "CanConfigCard", {{"dbcFile", "can/x.dbc"}}),
        clipNode("box1", "GroupBox", {}, {clipNode("combo1", "ComboBox", {{"enumTable", "Mode"}})}),
    };

    // Copy: what the design page writes.
    const QJsonArray copied = copyTemplateReferences(source, selection);
    // The version and the tables are computed from the copied widgets, not from the selection, so
    // they describe what is actually written after templates have been pinned.
    QJsonObject written{{"version", Project::formatVersion(copied, {}, {}, {})},
                        {"widgets", copied},
                        {"assetBaseDir", source.assetBaseDir()}};
    // "Spare" is not named by any selected widget and must stay behind; "Mode" is found through
    // the group box.
    const QJsonObject carried = referencedEnums(source.enumTables, copied);
    QCOMPARE(carried, objectFromJson(R"j({"Mode":"0=停止;1=运行"})j"));
    written.insert("enumTables", carried);

    // Paste into a project of another folder with its own, different "Mode".
    const std::optional<QJsonObject> document =
        clipboardDocument(QJsonDocument(written).toJson(QJsonDocument::Compact), false);
    QVERIFY(document);
    Project target;
    target.filePath = folderB.filePath("b.qdsn");
    target.enumTables = objectFromJson(R"j({"Mode":"0=关;1=开"})j");
    // The written folder is the only link back to the source's files. Paths are rebased from it to
    // the target's folder before the widgets are used there.
    QJsonArray widgets = rebasedAssets(document->value("widgets").toArray(),
                                       QDir(document->value("assetBaseDir").toString()), QDir(target.assetBaseDir()));
    // This also adds the carried table to the target project, so its result and the changed tables
    // belong together: the widgets name "Mode (2)", which exists only after this call.
    widgets = importEnumReferences(widgets, document->value("enumTables").toObject(), target.enumTables);

    const QString dbcPath = propertiesAt(widgets, 0).value("dbcFile").toString();
    QVERIFY(QDir::isRelativePath(dbcPath));
    // Compares the files rather than the path text, since the temporary folders have different
    // names on each run and may be reached through symbolic links.
    QCOMPARE(QFileInfo(QDir(folderB.path()).absoluteFilePath(dbcPath)).canonicalFilePath(),
             QFileInfo(dbc).canonicalFilePath());
    const QJsonObject combo = widgets.at(1).toObject().value("children").toArray().at(0).toObject();
    QCOMPARE(combo.value("properties").toObject().value("enumTable").toString(), QStringLiteral("Mode (2)"));
    QCOMPARE(target.enumTables, objectFromJson(R"j({"Mode":"0=关;1=开","Mode (2)":"0=停止;1=运行"})j"));
}

// The class with Q_OBJECT is defined in this source file, so its moc output has to be included
// here, after the class.
TMSL_TEST_GUILESS_MAIN(TestClipboardDocument)
#include "tst_clipboard_document.moc"
