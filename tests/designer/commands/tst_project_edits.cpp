/*
 * Tests the functions that edit a project's JSON in place or merge one edit into a state that has
 * since changed. The first group finds one logic row or one widget and writes the change back
 * through the nested values, leaving everything untouched when the match fails. The merge tests
 * work with three states: before and after describe an edit, and current receives only the
 * differences between them. Rows and children are matched by a key, not by position, and additions
 * or removals among them are not taken over.
 */
#include "designer/commands/project_edits.h"

#include "tests/support/json_text.h"
#include "tests/support/test_main.h"

#include <QTest>

using namespace tmsl;
using namespace tmsl::test;

class TestProjectEdits : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void logicRowMatchesTextExactly_data();
    void logicRowMatchesTextExactly();
    void editLogicEntryWritesTheEditedRowBack();
    void editLogicEntryWithoutMatchNeverCallsBack();
    void replaceCardPropertyIsCompareAndSet();
    void replaceCardPropertyWritesEveryNestingLevelBack();
    void replaceCardPropertyStopsAtTheFirstNodeWithTheId();
    void nextPointNameCountsInItsOwnWidth_data();
    void nextPointNameCountsInItsOwnWidth();
    void applyFieldChangesMergesThreeWays_data();
    void applyFieldChangesMergesThreeWays();
    void changedRowsNeitherAddsNorRemoves();
    void applyFormatChangesWithoutChangesLeavesCurrent();
    void applyFormatChangesMergesOnlyFormatParts();
};

void TestProjectEdits::logicRowMatchesTextExactly_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("index");
    QTest::newRow("first match") << "t" << 1;
    // Row 0 is the number 5, which has no name and so reads as empty text. It is reached before
    // the row whose name is the number 7.
    QTest::newRow("empty finds first row without key") << "" << 0;
    QTest::newRow("case-sensitive") << "T" << -1;
    QTest::newRow("absent") << "zz" << -1;
}

void TestProjectEdits::logicRowMatchesTextExactly()
{
    QFETCH(QString, value);
    QFETCH(int, index);
    // Two rows are named "t", at 1 and 2, and the first must win. The non-object at 0 still counts
    // as a position, so the index can be used directly on the original array.
    const QJsonArray rows = arrayFromJson(R"j([5, {"name":"t"}, {"name":"t","x":1}, {"name":7}])j");
    QCOMPARE(logicRow(rows, QStringLiteral("name"), value), index);
}

void TestProjectEdits::editLogicEntryWritesTheEditedRowBack()
{
    Project project;
    project.logic = objectFromJson(R"j({"points":[{"name":"a"},{"name":"b","unit":"V"}],"alarms":[]})j");
    // The callback edits a copy of the row, since Qt's JSON values are not references into their
    // container. The row, the array and the logic object must each be written back for the change
    // to show here.
    editLogicEntry(project, QStringLiteral("points"), QStringLiteral("name"), QStringLiteral("b"),
                   [](QJsonObject &row) { row.insert(QStringLiteral("unit"), QStringLiteral("mV")); });
    QCOMPARE(project.logic, objectFromJson(R"j({"points":[{"name":"a"},{"name":"b","unit":"mV"}],"alarms":[]})j"));
}

void TestProjectEdits::editLogicEntryWithoutMatchNeverCallsBack()
{
    Project project;
    project.logic = objectFromJson(R"j({"points":[{"name":"a"}]})j");
    const QJsonObject before = project.logic;
    int calls = 0;
    const auto edit = [&calls](QJsonObject &) { ++calls; };
    // The "alarms" list does not exist and "points" has no "b". Neither lookup may run the
    // callback, and the first must not leave an empty "alarms" array behind, which would alter the
    // project without an edit.
    editLogicEntry(project, QStringLiteral("alarms"), QStringLiteral("name"), QStringLiteral("a"), edit);
    editLogicEntry(project, QStringLiteral("points"), QStringLiteral("name"), QStringLiteral("b"), edit);
    QCOMPARE(calls, 0);
    QCOMPARE(project.logic, before);
    QVERIFY(!project.logic.contains(QStringLiteral("alarms")));
}

void TestProjectEdits::replaceCardPropertyIsCompareAndSet()
{
    const QJsonArray original = arrayFromJson(R"j([{"id":"card1","type":"SerialCard","properties":{"port":"COM1"}}])j");
    QJsonArray widgets = original;
    // Each of the three refused calls has one thing wrong: the type, then the expected old value,
    // then the id. The array is compared after each, so a refusal cannot leave a partial write.
    QVERIFY(!replaceCardProperty(widgets, "card1", "TcpCard", "port", QStringLiteral("COM1"), QStringLiteral("COM2")));
    QCOMPARE(widgets, original);
    QVERIFY(!replaceCardProperty(widgets, "card1", "SerialCard", "port", QStringLiteral("COM9"), QStringLiteral("COM2")));
    QCOMPARE(widgets, original);
    QVERIFY(!replaceCardProperty(widgets, "nope", "SerialCard", "port", QStringLiteral("COM1"), QStringLiteral("COM2")));
    QCOMPARE(widgets, original);
    // A missing property is the undefined value.
    QVERIFY(replaceCardProperty(widgets, "card1", "SerialCard", "routes", QJsonValue(QJsonValue::Undefined),
                                QJsonArray{1}));
    // The expected "COM1" still matches because the call before changed only "routes". Repeating
    // this call would fail, as the port is then "COM2".
    QVERIFY(replaceCardProperty(widgets, "card1", "SerialCard", "port", QStringLiteral("COM1"), QStringLiteral("COM2")));
    QCOMPARE(widgets, arrayFromJson(R"j([{"id":"card1","type":"SerialCard","properties":{"port":"COM2","routes":[1]}}])j"));
}

void TestProjectEdits::replaceCardPropertyWritesEveryNestingLevelBack()
{
    // The card lies three groups deep. Nested JSON arrays are copies, so the new host reaches the
    // top only if every group on the way stores its changed children again; the sibling label must
    // stay as it is.
    QJsonArray widgets = arrayFromJson(R"j([{"id":"l","type":"Label"},
        {"id":"g1","type":"GroupBox","children":[{"id":"g2","type":"GroupBox","children":[
            {"id":"g3","type":"GroupBox","children":[{"id":"c","type":"TcpCard","properties":{"host":"a"}}]}]}]}])j");
    QVERIFY(replaceCardProperty(widgets, "c", "TcpCard", "host", QStringLiteral("a"), QStringLiteral("b")));
    QCOMPARE(widgets, arrayFromJson(R"j([{"id":"l","type":"Label"},
        {"id":"g1","type":"GroupBox","children":[{"id":"g2","type":"GroupBox","children":[
            {"id":"g3","type":"GroupBox","children":[{"id":"c","type":"TcpCard","properties":{"host":"b"}}]}]}]}])j"));
}

void TestProjectEdits::replaceCardPropertyStopsAtTheFirstNodeWithTheId()
{
    // The id "c" occurs three times, and the first is a group box. Its type does not fit, so the
    // search ends there with false, although its child and the later sibling would both match.
    const QJsonArray original = arrayFromJson(R"j([{"id":"c","type":"GroupBox","children":[
        {"id":"c","type":"TcpCard","properties":{"host":"a"}}]},
        {"id":"c","type":"TcpCard","properties":{"host":"a"}}])j");
    QJsonArray widgets = original;
    QVERIFY(!replaceCardProperty(widgets, "c", "TcpCard", "host", QStringLiteral("a"), QStringLiteral("b")));
    QCOMPARE(widgets, original);
}

void TestProjectEdits::nextPointNameCountsInItsOwnWidth_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty") << "" << QStringList() << "1";
    QTest::newRow("no digits") << "temp" << QStringList() << "temp1";
    // The number advances even when the base name itself is not taken: "temp1" with an empty list
    // gives "temp2".
    QTest::newRow("always advances") << "temp1" << QStringList() << "temp2";
    // Leading zeros are kept by padding to the old width: 009 becomes 010, not 10. The width is a
    // minimum, so 99 can still grow to 100 in the next row.
    QTest::newRow("keeps width") << "p009" << QStringList() << "p010";
    QTest::newRow("carry past first digit") << "x99" << QStringList() << "x100";
    QTest::newRow("a9") << "a9" << QStringList{"a9", "b10"} << "a10";
    // t2 and t3 are in use and are skipped. "T4" differs in case, so it does not block "t4".
    QTest::newRow("taken skipped") << "t1" << QStringList{"t2", "t3", "T4"} << "t4";
    // The 2 is followed by a letter and is not a counter. The name has no trailing digits, so
    // counting starts at 1 after the whole text.
    QTest::newRow("only trailing ascii digits") << "v2a" << QStringList() << "v2a1";
}

void TestProjectEdits::nextPointNameCountsInItsOwnWidth()
{
    QFETCH(QString, base);
    QFETCH(QStringList, names);
    QFETCH(QString, expected);
    QCOMPARE(nextPointName(base, names), expected);
}

void TestProjectEdits::applyFieldChangesMergesThreeWays_data()
{
    QTest::addColumn<QJsonObject>("current");
    QTest::addColumn<QJsonObject>("before");
    QTest::addColumn<QJsonObject>("after");
    QTest::addColumn<QJsonObject>("expected");
    // before and after are equal, so there is no edit to apply and current keeps its 2, though it
    // differs from both.
    QTest::newRow("only current changed") << objectFromJson(R"j({"a":2})j") << objectFromJson(R"j({"a":1})j") << objectFromJson(R"j({"a":1})j")
                                          << objectFromJson(R"j({"a":2})j");
    QTest::newRow("current equals before gives after exactly")
        << objectFromJson(R"j({"a":1})j") << objectFromJson(R"j({"a":1})j") << objectFromJson(R"j({"a":3,"new":true})j")
        << objectFromJson(R"j({"a":3,"new":true})j");
    // The edit changed only "b", from 5 to 6. "a" keeps current's 2, and "c", which neither side
    // of the edit knows, stays.
    QTest::newRow("changed field wins, unchanged keeps current")
        << objectFromJson(R"j({"a":2,"b":5,"c":9})j") << objectFromJson(R"j({"a":1,"b":5})j") << objectFromJson(R"j({"a":1,"b":6})j")
        << objectFromJson(R"j({"a":2,"b":6,"c":9})j");
    // The edit removed "b", and that removal wins over current's own change from 5 to 7.
    QTest::newRow("removed key removed even when current changed it")
        << objectFromJson(R"j({"a":2,"b":7})j") << objectFromJson(R"j({"a":1,"b":5})j") << objectFromJson(R"j({"a":1})j") << objectFromJson(R"j({"a":2})j");
    // Inside "o" the edit changed "x" to 5 while current had changed "y" to 9. Both survive, which
    // replacing the object as a whole would not allow.
    QTest::newRow("nested objects merge field by field")
        << objectFromJson(R"j({"o":{"x":1,"y":9},"k":0})j") << objectFromJson(R"j({"o":{"x":1,"y":2},"k":1})j")
        << objectFromJson(R"j({"o":{"x":5,"y":2},"k":1})j") << objectFromJson(R"j({"o":{"x":5,"y":9},"k":0})j");
    // current holds the number 3 where the edit has an object. It is merged as if it were empty,
    // so only the changed "x" appears.
    QTest::newRow("non-object current counts as empty")
        << objectFromJson(R"j({"o":3,"k":0})j") << objectFromJson(R"j({"o":{"x":1},"k":1})j") << objectFromJson(R"j({"o":{"x":5},"k":1})j")
        << objectFromJson(R"j({"o":{"x":5},"k":0})j");
    // Children are matched by id. c1 takes the new text and keeps its own red, "mine" stays
    // although before does not have it, and "added" is not appended.
    QTest::newRow("added child not appended, changed child text wins")
        << objectFromJson(R"j({"id":"g","w":1,"children":[{"id":"c1","properties":{"text":"a","color":"red"}},{"id":"mine"}]})j")
        << objectFromJson(R"j({"id":"g","w":0,"children":[{"id":"c1","properties":{"text":"a","color":"blue"}}]})j")
        << objectFromJson(R"j({"id":"g","w":0,"children":[{"id":"c1","properties":{"text":"b","color":"blue"}},{"id":"added"}]})j")
        << objectFromJson(R"j({"id":"g","w":1,"children":[{"id":"c1","properties":{"text":"b","color":"red"}},{"id":"mine"}]})j");
}

void TestProjectEdits::applyFieldChangesMergesThreeWays()
{
    QFETCH(QJsonObject, current);
    QFETCH(QJsonObject, before);
    QFETCH(QJsonObject, after);
    QFETCH(QJsonObject, expected);
    QCOMPARE(applyFieldChanges(current, before, after), expected);
}

void TestProjectEdits::changedRowsNeitherAddsNorRemoves()
{
    // Starts from current and keeps its order. "a" goes from 0 to 2 and keeps "mine"; "b" stays
    // although after lacks it. "gone" changed but is no longer in current, "new" was not in
    // before, and neither is added. The non-object entry passes through.
    const QJsonArray current = arrayFromJson(R"j([{"name":"b","v":0},{"name":"a","v":0,"mine":1},"junk"])j");
    const QJsonArray before = arrayFromJson(R"j([{"name":"a","v":0},{"name":"b","v":0},{"name":"gone","v":0}])j");
    const QJsonArray after = arrayFromJson(R"j([{"name":"new","v":1},{"name":"a","v":2},{"name":"gone","v":3}])j");
    QCOMPARE(changedRows(current, before, after, QStringLiteral("name")),
             arrayFromJson(R"j([{"name":"b","v":0},{"name":"a","v":2,"mine":1},"junk"])j"));
}

void TestProjectEdits::applyFormatChangesWithoutChangesLeavesCurrent()
{
    Project current;
    current.serial.insert(QStringLiteral("baudRate"), 19200);
    current.widgets = arrayFromJson(R"j([{"id":"w","type":"Label","properties":{"text":"x"}}])j");
    current.logic = objectFromJson(R"j({"points":[{"name":"p","unit":"V"}]})j");
    current.frameTemplates = objectFromJson(R"j({"t":{"name":"T"}})j");
    Project before;
    // The widget's text differs between before and current on purpose. With before equal to after,
    // that difference must not be mistaken for an edit, so "x" stays.
    before.widgets = arrayFromJson(R"j([{"id":"w","type":"Label","properties":{"text":"old"}}])j");
    const Project after = before;
    const QJsonObject document = current.toJson();
    applyFormatChanges(current, before, after);
    QCOMPARE(current.toJson(), document);
}

void TestProjectEdits::applyFormatChangesMergesOnlyFormatParts()
{
    Project before;
    before.widgets = arrayFromJson(R"j([{"id":"w","type":"Label","properties":{"text":"a","color":"red"}}])j");
    before.frameTemplates = objectFromJson(R"j({"t1":{"name":"T1","hex":"01"}})j");
    before.enumTables = objectFromJson(R"j({"E":"0=a"})j");
    // current and after both begin as copies of before and then change on their own, so each
    // difference below belongs to exactly one side.
    Project current = before;
    // This side recolours the widget and adds "v"; the edit below changes the text of the same
    // widget and adds "n". The merge must keep blue and "v", take the text "b" and leave "n" out.
    current.widgets = arrayFromJson(R"j([{"id":"w","type":"Label","properties":{"text":"a","color":"blue"}},{"id":"v"}])j");
    current.serial.insert(QStringLiteral("parity"), QStringLiteral("even"));
    Project after = before;
    after.widgets = arrayFromJson(R"j([{"id":"w","type":"Label","properties":{"text":"b","color":"red"}},{"id":"n"}])j");
    after.frameTemplates = objectFromJson(R"j({"t1":{"name":"T1","hex":"02"}})j");
    after.serial.insert(QStringLiteral("baudRate"), 115200);
    // Enum tables are changed by the edit but are not among the merged parts, so current must
    // still hold the old table at the end.
    after.enumTables = objectFromJson(R"j({"E":"0=b"})j");
    after.logic = objectFromJson(R"j({"points":[{"name":"p"}],"alarms":[{"name":"x"}]})j");

    applyFormatChanges(current, before, after);
    QCOMPARE(current.widgets, arrayFromJson(R"j([{"id":"w","type":"Label","properties":{"text":"b","color":"blue"}},{"id":"v"}])j"));
    QCOMPARE(current.frameTemplates, after.frameTemplates);
    // The two sides set different serial keys, and both must be present afterwards: the settings
    // are merged per key, not replaced.
    QCOMPARE(current.serial.value(QStringLiteral("parity")).toString(), QStringLiteral("even"));
    QCOMPARE(current.serial.value(QStringLiteral("baudRate")).toInt(), 115200);
    QCOMPARE(current.enumTables, before.enumTables);
    // The points array is written even when current had none; added rows are not taken over.
    QCOMPARE(current.logic, objectFromJson(R"j({"points":[]})j"));
}

TMSL_TEST_GUILESS_MAIN(TestProjectEdits)
#include "tst_project_edits.moc"
