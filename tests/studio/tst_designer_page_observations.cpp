// What the running preview reports to the design page, and how those hints, the data points'
// source cards and the automation rules follow a canvas id renamed through the real scene.

#include "studio/designer_page.h"

#include "tests/studio/designer_page_fixture.h"
#include "tests/support/json_text.h"
#include "tests/support/test_main.h"

using namespace tmsl;
using namespace tmsl::test;

namespace {

Message sample(const QString &key, const QString &value)
{
    // A record with a single entry, so a merge of two samples would show up as a second key in a
    // comparison.
    Message record;
    record.insert(key, value);
    return record;
}

// Two cards, a label, points bound to both cards and a rule that presses a button "tcpA" names.
Project renameProject()
{
    Project project = projectWith({widgetNode("TcpConfigCard", "tcpA", {}, {{"x", 20}, {"y", 20}, {"w", 300}, {"h", 200}}),
                                   widgetNode("TcpConfigCard", "tcpB", {}, {{"x", 400}, {"y", 20}, {"w", 300}, {"h", 200}}),
                                   widgetNode("PushButton", "button1", {}, {{"x", 20}, {"y", 300}, {"w", 120}, {"h", 40}})});
    // Only p1 names the card tcpA exactly. tcpAA shares its beginning and tcpa differs in case, so
    // a rename that matched by prefix or ignored case would change p2 or p3. p4 has no binding,
    // and a rename must not give it one.
    project.logic = objectFromJson(R"j({"points":[
        {"name":"p1","binding":{"sourceCardId":"tcpA","key":"t"}},
        {"name":"p2","binding":{"sourceCardId":"tcpAA","key":"t"}},
        {"name":"p3","binding":{"sourceCardId":"tcpa","key":"t"}},
        {"name":"p4","expression":"1"}],
      "rules":[{"id":"r1","actions":[{"kind":"triggerButton","target":"tcpA"},{"kind":"triggerButton","target":"button1"}]}]})j");
    return project;
}

// One entry per point, in the order of the array. Reading a missing key from a QJsonObject gives
// an undefined value that converts to an empty object and then an empty string, so p4 yields ""
// and the positions still line up with the points.
QStringList pointSources(const Project &project)
{
    QStringList sources;
    for (const QJsonValue &point : project.logic.value("points").toArray())
        sources.append(point.toObject().value("binding").toObject().value("sourceCardId").toString());
    return sources;
}

// Flattens the actions of all rules into one list, rule by rule. The rule in renameProject() gives
// {"tcpA", "button1"}.
QStringList ruleTargets(const Project &project)
{
    QStringList targets;
    const QJsonArray rules = project.logic.value("rules").toArray();
    for (const QJsonValue &rule : rules)
        for (const QJsonValue &action : rule.toObject().value("actions").toArray())
            targets.append(action.toObject().value("target").toString());
    return targets;
}

} // namespace

// Each test builds its own page, so no observation carries over from one to the next. Hints go in
// through rememberEndpoint() and rememberTextSample() and are read back from currentProject();
// renames go through the scene, so the checks cover how the page reacts to it.
class TestDesignerPageObservations : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void endpointsKeepTheNewestSixteenInFirstSeenOrder()
    {
        ShownDesignerPage shown;
        for (int index = 1; index <= 17; ++index)
            shown.page.rememberEndpoint("tcp1", QStringLiteral("10.0.0.%1:502").arg(index));
        QStringList expected;
        for (int index = 2; index <= 17; ++index)
            expected.append(QStringLiteral("10.0.0.%1:502").arg(index));
        QCOMPARE(shown.page.currentProject().seenEndpoints.value("tcp1"), expected);
    }

    void endpointsAreKeptOnceByExactText()
    {
        ShownDesignerPage shown;
        shown.page.rememberEndpoint("tcp1", "A:1");
        shown.page.rememberEndpoint("tcp1", "B:2");
        // A repeat neither adds an entry nor moves the old one to the end: A:1 stays ahead of B:2.
        // The next line differs only in case and counts as a new endpoint.
        shown.page.rememberEndpoint("tcp1", "A:1");
        shown.page.rememberEndpoint("tcp1", "a:1");
        // An endpoint without a card id is dropped, while the same text under tcp2 is kept, since
        // each card has its own list.
        shown.page.rememberEndpoint("", "C:3");
        shown.page.rememberEndpoint("tcp2", "C:3");
        const auto seen = shown.page.currentProject().seenEndpoints;
        QCOMPARE(seen.value("tcp1"), QStringList({"A:1", "B:2", "a:1"}));
        QCOMPARE(seen.value("tcp2"), QStringList({"C:3"}));
        // Checked with contains(), because value() returns an empty list for a missing key as well
        // as for an empty entry.
        QVERIFY(!seen.contains(QString()));
        // Hints are never part of the document or of a step.
        QCOMPARE(shown.page.historySteps().size(), 1);
        QVERIFY(!shown.page.isModified());
    }

    void aLaterTextSampleReplacesTheEarlier()
    {
        ShownDesignerPage shown;
        shown.page.rememberTextSample("tcp1", sample("temp", "25"));
        // The new sample has a different key on purpose: a merge would leave both temp and hum,
        // while a replacement leaves hum alone.
        shown.page.rememberTextSample("tcp1", sample("hum", "40"));
        const Message kept = shown.page.currentProject().textSamples.value("tcp1");
        QCOMPARE(kept, sample("hum", "40"));
        QCOMPARE(shown.page.currentProject().textSamples.size(), 1);
    }

    void renamedCardTakesItsHintsPointsAndRules()
    {
        ShownDesignerPage shown(QJsonArray{});
        QVERIFY(shown.page.load(renameProject()));
        shown.page.rememberEndpoint("tcpA", "10.0.0.1:502");
        shown.page.rememberTextSample("tcpA", sample("t", "1"));
        shown.page.rememberEndpoint("tcpC", "10.0.0.9:502");
        shown.page.rememberTextSample("tcpC", sample("old", "9"));

        QVERIFY(shown.scene()->renameItem(shown.item("tcpA"), "tcpC"));
        Project renamed = shown.page.currentProject();
        // The observations under the new id are the card's own now.
        QCOMPARE(renamed.seenEndpoints.value("tcpC"), QStringList({"10.0.0.1:502"}));
        QCOMPARE(renamed.textSamples.value("tcpC"), sample("t", "1"));
        QVERIFY(!renamed.seenEndpoints.contains("tcpA"));
        QVERIFY(!renamed.textSamples.contains("tcpA"));
        QCOMPARE(pointSources(renamed), QStringList({"tcpC", "tcpAA", "tcpa", ""}));
        QCOMPARE(ruleTargets(renamed), QStringList({"tcpC", "button1"}));
        // The point without a binding is compared whole, so even an empty binding added by the
        // rename would fail here.
        QCOMPARE(renamed.logic.value("points").toArray().at(3), objectFromJson(R"j({"name":"p4","expression":"1"})j"));
        // One step, with the canvas change.
        QCOMPARE(shown.page.historySteps().size(), 2);
        // The newest step already holds the rewritten points and rules. Were they changed after
        // the step was recorded, its document would differ from the snapshot, and undoing would
        // not take back the card and its references together.
        QCOMPARE(shown.page.historySteps().at(1).document, shown.page.snapshot().toJson());

        shown.page.undo();
        const Project restored = shown.page.currentProject();
        QVERIFY(shown.item("tcpA"));
        QCOMPARE(pointSources(restored), QStringList({"tcpA", "tcpAA", "tcpa", ""}));
        QCOMPARE(ruleTargets(restored), QStringList({"tcpA", "button1"}));
        // History steps do not hold observations: they stay where the rename put them.
        QCOMPARE(restored.seenEndpoints.value("tcpC"), QStringList({"10.0.0.1:502"}));
        QVERIFY(!restored.seenEndpoints.contains("tcpA"));
    }

    void cardWithoutHintsLeavesThoseOfItsNewId()
    {
        ShownDesignerPage shown(QJsonArray{});
        QVERIFY(shown.page.load(renameProject()));
        // tcpB has no endpoints of its own, so there is nothing to put in place of this entry. An
        // empty list must not overwrite what is remembered under the new id.
        shown.page.rememberEndpoint("tcpC", "10.0.0.9:502");
        QVERIFY(shown.scene()->renameItem(shown.item("tcpB"), "tcpC"));
        QCOMPARE(shown.page.currentProject().seenEndpoints.value("tcpC"), QStringList({"10.0.0.9:502"}));
    }

    void plainWidgetRenameChangesOnlyTheRules()
    {
        ShownDesignerPage shown(QJsonArray{});
        Project project = renameProject();
        QVERIFY(shown.page.load(project));
        QVERIFY(shown.scene()->renameItem(shown.item("button1"), "button2"));
        const Project renamed = shown.page.currentProject();
        QCOMPARE(ruleTargets(renamed), QStringList({"tcpA", "button2"}));
        // Compares the whole array with the one loaded, so a change to any field of any point
        // would fail, not just one to the source card.
        QCOMPARE(renamed.logic.value("points"), project.logic.value("points"));
    }

    void emptyLogicStaysEmpty()
    {
        ShownDesignerPage shown(QJsonArray{});
        QVERIFY(shown.page.load(projectWith({widgetNode("TcpConfigCard", "tcpA", {}, {{"x", 20}, {"y", 20}, {"w", 300}, {"h", 200}})})));
        QVERIFY(shown.scene()->renameItem(shown.item("tcpA"), "tcpB"));
        // With no points or rules to follow, the rename must not leave empty arrays behind, or the
        // saved document would gain a "logic" entry nobody put there.
        QVERIFY(shown.page.currentProject().logic.isEmpty());
        QVERIFY(!shown.page.snapshot().toJson().contains("logic"));
    }
};

// The class has Q_OBJECT inside a .cpp file, so its moc output must be included after the class
// for the test slots to be found.
TMSL_TEST_MAIN(TestDesignerPageObservations)
#include "tst_designer_page_observations.moc"
