// The automation rules of a running project: which rules are kept, when edges, pages, periods,
// startup and shutdown fire them, what their actions do, and how runaway chains end. The projects
// run on a RuntimeSurface with recording widgets; parameters stand in for device values.
#include "core/document/project.h"
#include "runtime/automation_engine.h"
#include "runtime/project_data.h"
#include "runtime/runtime_context.h"
#include "tests/comm/support/script_link.h"
#include "tests/runtime/recording_widget.h"
#include "tests/runtime/runtime_harness.h"
#include "tests/support/json_text.h"
#include "tests/support/test_main.h"
#include "tests/support/test_support.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// A parameter with its initial value.
QJsonObject parameter(const QString &name, const QJsonValue &initial)
{
    // Without an initialValue a point starts with no value, as "dev" does in the
    // unevaluable-condition test. The JSON type given here also decides how later texts are read
    // back: a bool, a number or a text.
    return QJsonObject{{"name", name}, {"initialValue", initial}};
}

// A rule counting its executions in the number parameter count.
QJsonObject countingRule(const QString &trigger, const QString &condition, const QString &count = "count")
{
    // The expression reads and rewrites the same parameter, so each execution adds exactly one:
    // from 0, two firings give 2. The named parameter has to be among the project's points,
    // because a write to an unknown target is skipped. Tests that need another shape of rule call
    // this with an empty trigger and condition and take just the "actions" value.
    return QJsonObject{{"trigger", trigger},
                       {"condition", condition},
                       {"actions", QJsonArray{QJsonObject{{"kind", "setParameter"},
                                                          {"target", count},
                                                          {"expression", QStringLiteral("T['%1'] + 1").arg(count)}}}}};
}

// A project running live on a surface with recording widgets.
struct AutomationGround {
    // Members are destroyed in reverse order, so the running project is gone before the factory
    // whose widgets it used.
    RecordingFactory factory;
    RunningProject running;

    // Builds and starts in one call: when it returns, the start-up rules have run, edge rules have
    // had their first evaluation and the visible pages have been entered. Counts read right after
    // it therefore include the effects of the start.
    void build(const QJsonArray &points, const QJsonArray &rules, const QJsonArray &widgets = {})
    {
        Project project = projectOf(widgets);
        project.logic = QJsonObject{{"points", points}, {"rules", rules}};
        running.build(project);
    }
    RuntimeContext *context() const { return running.context(); }
    ProjectData *data() const { return context()->projectData(); }
    AutomationEngine *engine() const { return context()->automationEngine(); }
    QVariant value(const QString &name) const { return data()->sample(name).value; }
    // QVariant::toInt gives 0 for a value it cannot convert, so an expected 0 says something only
    // about a parameter the test has declared.
    int count(const QString &name = "count") const { return value(name).toInt(); }
    // A successful write has already run the edge rules it touches when the call returns, so tests
    // read the counts straight after it without an event loop. On a refused text QVERIFY leaves
    // just this helper: the test is marked as failed, but its next lines still run.
    void set(const QString &name, const QString &text) { QVERIFY(data()->setParameter(name, text)); }
    RecordingPageContainer *container(const QString &id) const
    {
        // Null when the widget has another type or was not created, so callers verify the pointer
        // before they switch pages.
        return dynamic_cast<RecordingPageContainer *>(factory.widget(id));
    }
};

using Pages = QList<AutomationEngine::Page>;

} // namespace

// Every test builds its own ground, so no rule, count or page state passes from one to the next.
// Qt Test pairs a function named with the suffix _data with the test of the same name and runs
// that test once per row.
class TestAutomation : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void configureKeepsTheEnabledRulesWithTheirDefaults()
    {
        AutomationGround ground;
        // The first rule is dropped, so the kept ones move up by one: the second JSON entry is
        // rules.at(0), the last is rules.at(3). The values "no" and 0 are not the boolean false,
        // hence those rules stay enabled.
        ground.build({}, arrayFromJson(R"([
            {"trigger": "startup", "enabled": false},
            {"trigger": "conditionRising", "enabled": "no", "condition": "  T['a'] > T['b']  ", "tabIndex": 1.5},
            {"trigger": "pageEnter", "enabled": 0, "condition": "T['a'] > 0", "tabWidgetId": "t", "tabIndex": 1},
            {"trigger": "periodic", "intervalMs": 250, "tabWidgetId": "t"},
            {"trigger": "bogus", "actions": [{"kind": "setParameter"}]}
        ])"));
        const QList<AutomationEngine::Rule> &rules = ground.engine()->rules();
        // Only the boolean false disables a rule.
        QCOMPARE(rules.size(), 4);

        QCOMPARE(rules.at(0).trigger, QStringLiteral("conditionRising"));
        // The spaces around the condition are trimmed away, while those inside it stay.
        QCOMPARE(rules.at(0).condition, QStringLiteral("T['a'] > T['b']"));
        QCOMPARE(rules.at(0).references, (QStringList{"a", "b"}));
        // The index 1.5 is not a whole number and falls back to 0; the absent widget id becomes an
        // empty string, which means no page scope.
        QCOMPARE(rules.at(0).page, AutomationEngine::Page(QString(), 0));
        QVERIFY(rules.at(0).timer == nullptr);

        // References are kept for edge rules only.
        QVERIFY(rules.at(1).references.isEmpty());
        QCOMPARE(rules.at(1).page, AutomationEngine::Page("t", 1));

        QVERIFY(rules.at(2).timer != nullptr);
        QCOMPARE(rules.at(2).timer->interval(), 250);
        // The engine is the timer's QObject parent, so the timer is deleted with it at the latest.
        QCOMPARE(rules.at(2).timer->parent(), ground.engine());
        // An unknown trigger and an action without target or expression both survive
        // configuration. They are passed over later, when rules are fired and actions executed.
        QCOMPARE(rules.at(3).actions.size(), 1);
        QVERIFY(rules.at(3).timer == nullptr);
    }

    void pageContainersAreCollectedDepthFirstOnlyWhenRulesNeedPages_data()
    {
        QTest::addColumn<QJsonArray>("rules");
        QTest::addColumn<QStringList>("containers");
        // Depth first means that a container comes before those nested in it, and these before its
        // next sibling: "inner" precedes "second". The label between them is no page container and
        // is left out.
        const QStringList all{"outer", "inner", "second"};
        // No container is called "x", yet all three are collected: the need for pages is decided
        // by the rules, not by whether the id they name exists.
        QTest::newRow("page rule") << arrayFromJson(R"([{"trigger": "pageLeave", "tabWidgetId": "x"}])") << all;
        QTest::newRow("page-scoped timer")
            << arrayFromJson(R"([{"trigger": "periodic", "tabWidgetId": "outer"}])") << all;
        QTest::newRow("timer without page") << arrayFromJson(R"([{"trigger": "periodic"}])") << QStringList();
        // A page given on an edge rule does not make the engine track pages; just page rules and
        // page-scoped periodic rules do.
        QTest::newRow("edge rule with a page")
            << arrayFromJson(R"([{"trigger": "conditionRising", "tabWidgetId": "outer"}])") << QStringList();
        QTest::newRow("disabled page rule")
            << arrayFromJson(R"([{"trigger": "pageEnter", "enabled": false}])") << QStringList();
    }
    void pageContainersAreCollectedDepthFirstOnlyWhenRulesNeedPages()
    {
        QFETCH(QJsonArray, rules);
        QFETCH(QStringList, containers);
        const QString tabs(WidgetType::TabWidget);
        AutomationGround ground;
        // "outer" holds "label" and "inner", and "second" is its sibling, so the tree has both a
        // nested and a top-level container to order.
        ground.build({}, rules,
                     {widgetNode("outer", tabs, geometryOf(0, 0, 400, 300),
                                 {widgetNode("label", "Label"), widgetNode("inner", tabs)}),
                      widgetNode("second", tabs)});
        QCOMPARE(ground.engine()->pageContainers(), containers);
    }

    // Two different paths are covered. Whole numbers are clamped to the range 50 to 86400000 ms,
    // so 10 becomes 50. Anything that is not a whole number, or is absent, takes the default of
    // 1000 instead.
    void ruleIntervalsStayWithinTheLogicLimits_data()
    {
        QTest::addColumn<QJsonValue>("interval");
        QTest::addColumn<int>("expected");
        QTest::newRow("10 ms") << QJsonValue(10) << 50;
        QTest::newRow("0 ms") << QJsonValue(0) << 50;
        QTest::newRow("negative") << QJsonValue(-5) << 50;
        QTest::newRow("250 ms") << QJsonValue(250) << 250;
        QTest::newRow("a day") << QJsonValue(86400000) << 86400000;
        // This and the next row exceed the range of int, so the limit has to be applied before the
        // number is narrowed; otherwise the result would not be the upper limit.
        QTest::newRow("1e12") << QJsonValue(1e12) << 86400000;
        QTest::newRow("1e300") << QJsonValue(1e300) << 86400000;
        // A fraction is not rounded and then clamped, which would give 50; it counts as no valid
        // interval and yields the default.
        QTest::newRow("1.5") << QJsonValue(1.5) << 1000;
        QTest::newRow("text") << QJsonValue("500") << 1000;
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << 1000;
    }
    void ruleIntervalsStayWithinTheLogicLimits()
    {
        QFETCH(QJsonValue, interval);
        QFETCH(int, expected);
        QJsonObject rule{{"trigger", "periodic"}};
        // Undefined marks the row whose rule has no intervalMs key at all.
        if (!interval.isUndefined())
            rule.insert("intervalMs", interval);
        AutomationGround ground;
        ground.build({}, QJsonArray{rule});
        // A periodic rule gets its timer during configuration, whether or not it is running, so
        // the pointer can be used here directly.
        QCOMPARE(ground.engine()->rules().first().timer->interval(), expected);
    }

    void edgesFireOnChangesOfTheirCondition_data()
    {
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<int>("initial");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<int>("firings");
        const QString rising = "conditionRising";
        const QString falling = "conditionFalling";
        // The state before the start counts as not true, so a condition that holds at the first
        // evaluation is already a rising edge.
        QTest::newRow("rising, true at start") << rising << 1 << QStringList() << 1;
        // A falling edge needs an earlier true. Without one, a condition that is false from the
        // start fires nothing.
        QTest::newRow("falling, false at start") << falling << 0 << QStringList() << 0;
        QTest::newRow("falling, true at start") << falling << 1 << QStringList() << 0;
        // Going from 1 to 2 changes the value but not the truth of x > 0, so the second write is
        // no edge.
        QTest::newRow("rising, true, true") << rising << 0 << QStringList{"1", "2"} << 1;
        QTest::newRow("rising, true, false, true") << rising << 0 << QStringList{"1", "0", "1"} << 2;
        QTest::newRow("falling, true, false") << falling << 0 << QStringList{"1", "0"} << 1;
        // Traced: the start finds 1, true, and does not fire; 0 falls and fires; 3 is true again;
        // 0 falls and fires a second time; -1 is still false. That makes two.
        QTest::newRow("falling, false, true, false, false") << falling << 1 << QStringList{"0", "3", "0", "-1"} << 2;
    }
    void edgesFireOnChangesOfTheirCondition()
    {
        QFETCH(QString, trigger);
        QFETCH(int, initial);
        QFETCH(QStringList, values);
        QFETCH(int, firings);
        AutomationGround ground;
        ground.build({parameter("x", initial), parameter("count", 0)},
                     {countingRule(trigger, "T['x'] > 0")});
        QCOMPARE(ground.engine()->state(), AutomationEngine::State::Running);
        // The first evaluation took place in build(), so these writes are compared with the truth
        // of the initial value.
        for (const QString &value : std::as_const(values))
            ground.set("x", value);
        QCOMPARE(ground.count(), firings);
    }

    void anUnevaluableConditionWaitsForItsFirstValidValue()
    {
        AutomationGround ground;
        // "dev" has neither an initial value nor a binding, so the condition cannot be evaluated
        // at the start and the rule has no last result to compare with.
        ground.build({QJsonObject{{"name", "dev"}}, parameter("count", 0)},
                     {countingRule("conditionRising", "T['dev'] > 0")});
        QCOMPARE(ground.count(), 0);
        QVERIFY(!ground.engine()->rules().first().lastKnown);

        // A sample that is not Valid cannot be read yet.
        ground.data()->setSample("dev", 5, DataSource(), DataQuality::ConversionFailed);
        ground.data()->evaluate();
        QCOMPARE(ground.count(), 0);
        QVERIFY(!ground.engine()->rules().first().lastKnown);

        // Same value, now readable. The first result that is known is true and counts as a rising
        // edge, just as it would at the start.
        ground.data()->setSample("dev", 5, DataSource(), DataQuality::Valid);
        ground.data()->evaluate();
        QCOMPARE(ground.count(), 1);
        QVERIFY(ground.engine()->rules().first().lastKnown);
    }

    void onlyRulesReadingAChangedNameAreEvaluated()
    {
        AutomationGround ground;
        // Both rules read x, neither reads y or count. The second can never fire here, since x
        // stays below 5 and its condition is never true first.
        ground.build({parameter("x", 0), parameter("y", 0), parameter("count", 0)},
                     {countingRule("conditionRising", "T['x'] > 0"), countingRule("conditionFalling", "T['x'] > 5")});
        // The start evaluates both once.
        const quint64 atStart = ground.engine()->edgeEvaluations();
        QCOMPARE(atStart, quint64(2));
        // y really changes, from 0 to 7, so the unchanged counter shows selection by name and not
        // a skipped write.
        ground.set("y", "7");
        QCOMPARE(ground.engine()->edgeEvaluations(), atStart);
        ground.set("x", "1");
        // One evaluation for each of the two rules that read x. The firing rule then writes count,
        // which no condition refers to, so nothing more is added.
        QCOMPARE(ground.engine()->edgeEvaluations(), atStart + 2);
        QCOMPARE(ground.count(), 1);
    }

    void startupRulesRunWhenTheirConditionHolds()
    {
        AutomationGround ground;
        // One rule for each way a condition can turn out: false, empty and numeric. An empty
        // condition counts as holding, and with x at 0 the last one yields 1.
        const QJsonArray rules{countingRule("startup", "T['x'] > 0", "a"), countingRule("startup", "", "b"),
                               countingRule("startup", "T['x'] + 1", "c")};
        ground.build({parameter("x", 0), parameter("a", 0), parameter("b", 0), parameter("c", 0)}, rules);
        QCOMPARE(ground.count("a"), 0);
        QCOMPARE(ground.count("b"), 1);
        // A number counts as true when it is not 0.
        QCOMPARE(ground.count("c"), 1);
        // Startup fires once only.
        ground.engine()->pagesChanged();
        QCOMPARE(ground.count("b"), 1);
    }

    void aProjectWithoutRulesDoesNothing()
    {
        AutomationGround ground;
        // The single rule is disabled, so none is kept and the engine never leaves Stopped,
        // although a page container is present.
        ground.build({parameter("x", 0)}, arrayFromJson(R"([{"trigger": "startup", "enabled": false}])"),
                     {widgetNode("t", QString(WidgetType::TabWidget))});
        AutomationEngine *engine = ground.engine();
        QCOMPARE(engine->state(), AutomationEngine::State::Stopped);
        // While stopped, a page update is ignored: the list of visible pages stays empty even
        // though the tab widget has a current page.
        engine->pagesChanged();
        QVERIFY(engine->visiblePages().isEmpty());
        ground.set("x", "3");
        QCOMPARE(engine->edgeEvaluations(), quint64(0));
        engine->stop();
        QCOMPARE(engine->state(), AutomationEngine::State::Stopped);
    }

    void unknownTriggersKindsAndInvalidValuesAreSkipped()
    {
        AutomationGround ground;
        // Every skipped action has its own reason: an unknown kind, a division by zero, an unknown
        // name, a syntax error, an unknown target, a boolean for a number, a point write to a
        // plain parameter, and a button press on a display or on no widget. Trigger names are
        // case-sensitive, so "Startup" never fires. The last action is the proof that one failure
        // does not end the rule.
        ground.build({parameter("a", 0), parameter("b", 0), parameter("n", 5)}, arrayFromJson(R"([
            {"trigger": "Startup", "actions": [{"kind": "setParameter", "target": "a", "expression": "1"}]},
            {"trigger": "startup", "actions": [
                {"kind": "bogus", "target": "a", "expression": "2"},
                {"kind": "setParameter", "target": "a", "expression": "1 / 0"},
                {"kind": "setParameter", "target": "a", "expression": "T['missing'] + 1"},
                {"kind": "setParameter", "target": "a", "expression": "1 +"},
                {"kind": "setParameter", "target": "nope", "expression": "4"},
                {"kind": "setParameter", "target": "n", "expression": "1 > 0"},
                {"kind": "writePoint", "target": "n", "expression": "1"},
                {"kind": "triggerButton", "target": "shown"},
                {"kind": "triggerButton", "target": "missing"},
                {"kind": "setParameter", "target": "b", "expression": "9"}
            ]}
        ])"),
                     {widgetNode("shown", QString(WidgetType::NumericDisplay))});
        // Had "Startup" or the unknown kind been accepted, a would now be 1 or 2.
        QCOMPARE(ground.count("a"), 0);
        // A refused text leaves the parameter as it was, without marking it.
        QCOMPARE(ground.count("n"), 5);
        QCOMPARE(ground.data()->sample("n").quality, DataQuality::Valid);
        QCOMPARE(ground.factory.widget("shown")->triggers, 0);
        // The actions after the skipped ones still ran.
        QCOMPARE(ground.count("b"), 9);
    }

    // The result of the expression is turned into text, and the parameter reads that text back in
    // its own type, which follows from its initial value. So 3.0 arrives as "3" in a text
    // parameter, while 6 / 2 ends as the number 3 in a numeric one. The initial values differ from
    // the results, so an action that did nothing would show.
    void setParameterWritesTheValueAsText_data()
    {
        QTest::addColumn<QJsonValue>("initial");
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("bool into text") << QJsonValue("") << "1 > 0" << QVariant("true");
        QTest::newRow("false into text") << QJsonValue("x") << "1 > 2" << QVariant("false");
        QTest::newRow("false into bool") << QJsonValue(true) << "1 > 2" << QVariant(false);
        QTest::newRow("3.0 into text") << QJsonValue("") << "3.0" << QVariant("3");
        QTest::newRow("2.5 into text") << QJsonValue("") << "5 / 2" << QVariant("2.5");
        QTest::newRow("3.0 into number") << QJsonValue(1) << "6 / 2" << QVariant(3.0);
    }
    void setParameterWritesTheValueAsText()
    {
        QFETCH(QJsonValue, initial);
        QFETCH(QString, expression);
        QFETCH(QVariant, expected);
        AutomationGround ground;
        // A startup rule without a condition has written its value by the time build() returns.
        ground.build({parameter("p", initial)},
                     {QJsonObject{{"trigger", "startup"},
                                  {"actions", QJsonArray{QJsonObject{
                                                  {"kind", "setParameter"}, {"target", "p"}, {"expression", expression}}}}}});
        QCOMPARE(ground.value("p"), expected);
    }

    // A write inside a rule runs the rules it triggers before the outer rule has finished, so a
    // chain nests instead of queuing. The depth limit is what ends a loop of rules that keep
    // triggering each other.
    void ruleChainsEndEightExecutionsDeep()
    {
        // Rule i raises p(i+1), which rule i+1 rises on.
        QJsonArray points;
        QJsonArray rules;
        // The parameters are p0 to p11. The last rule writes to p12, which does not exist, so that
        // write is skipped and the chain ends there.
        for (int i = 0; i < 12; ++i) {
            points.append(parameter(QStringLiteral("p%1").arg(i), 0));
            rules.append(QJsonObject{
                {"trigger", "conditionRising"},
                {"condition", QStringLiteral("T['p%1'] > 0").arg(i)},
                {"actions", QJsonArray{QJsonObject{
                                {"kind", "setParameter"}, {"target", QStringLiteral("p%1").arg(i + 1)}, {"expression", "1"}}}}});
        }
        AutomationGround ground;
        ground.build(points, rules);
        QSignalSpy notices(ground.context(), &RuntimeContext::notificationRequested);
        // Rule 0 runs at depth 1 and sets p1, rule 1 at depth 2 sets p2, and so on until rule 7 at
        // depth 8 sets p8. Rule 8 would be the ninth level, so p9 stays 0.
        ground.set("p0", "1");
        for (int i = 1; i <= 8; ++i)
            QCOMPARE(ground.count(QStringLiteral("p%1").arg(i)), 1);
        // The ninth nested execution is dropped.
        QCOMPARE(ground.count("p9"), 0);
        // Each execution gives its level back when it returns, also after a dropped one. A level
        // left behind would shorten every later chain.
        QCOMPARE(ground.engine()->executionDepth(), 0);
        // Reaching the limit raises no notification for the user.
        QCOMPARE(notices.size(), 0);
        // The depth is free again: the rest of the chain runs from the top.
        ground.set("p9", "1");
        // Rule 9 now starts at depth 1 and sets p10, and rule 10 sets p11 at depth 2, well within
        // the limit.
        QCOMPARE(ground.count("p10"), 1);
        QCOMPARE(ground.count("p11"), 1);
        QCOMPARE(ground.engine()->executionDepth(), 0);
    }

    void triggerButtonPressesPushButtonsOnly()
    {
        AutomationGround ground;
        // The button is named twice with a display in between, which shows that repeated targets
        // are pressed each time and that a widget of another type does not end the list.
        ground.build({parameter("x", 0)}, arrayFromJson(R"([
            {"trigger": "conditionRising", "condition": "T['x'] > 0", "actions": [
                {"kind": "triggerButton", "target": "b1"},
                {"kind": "triggerButton", "target": "shown"},
                {"kind": "triggerButton", "target": "b1"}
            ]}
        ])"),
                     {widgetNode("b1", QString(WidgetType::PushButton)),
                      widgetNode("shown", QString(WidgetType::NumericDisplay))});
        RecordingWidget *button = ground.factory.widget("b1");
        QVERIFY(button);
        ground.set("x", "1");
        QCOMPARE(button->triggers, 2);
        QCOMPARE(ground.factory.widget("shown")->triggers, 0);
    }

    // A page counts as visible when its container is showing it and each container around it shows
    // the page that holds the inner one. Enter and leave rules follow from comparing that list
    // before and after a change, not from the switch of a single container.
    void nestedPagesAreVisibleOnlyOnTheCurrentPagesAroundThem()
    {
        const QString tabs(WidgetType::TabWidget);
        QJsonObject inner = widgetNode("inner", tabs, geometryOf(0, 0, 200, 100));
        QJsonObject other = widgetNode("other", tabs, geometryOf(0, 0, 200, 100));
        // This puts "other" on the second page of "outer"; "inner" has no index and lies on the
        // first.
        other.insert("tabIndex", 1);
        AutomationGround ground;
        ground.build({parameter("count", 0), parameter("left", 0), parameter("outer1", 0)},
                     {QJsonObject{{"trigger", "pageEnter"}, {"tabWidgetId", "inner"}, {"tabIndex", 0},
                                  {"actions", countingRule("", "").value("actions")}},
                      QJsonObject{{"trigger", "pageLeave"}, {"tabWidgetId", "inner"}, {"tabIndex", 0},
                                  {"actions", countingRule("", "", "left").value("actions")}},
                      QJsonObject{{"trigger", "pageEnter"}, {"tabWidgetId", "outer"}, {"tabIndex", 1},
                                  {"actions", countingRule("", "", "outer1").value("actions")}}},
                     {widgetNode("outer", tabs, geometryOf(0, 0, 400, 300), {inner, other})});
        AutomationEngine *engine = ground.engine();
        RecordingPageContainer *outer = ground.container("outer");
        RecordingPageContainer *innerContainer = ground.container("inner");
        QVERIFY(outer && innerContainer);

        QCOMPARE(engine->visiblePages(), (Pages{{"outer", 0}, {"inner", 0}}));
        // The pages visible at the start count as entered, so pageEnter rules fire in build()
        // already.
        QCOMPARE(ground.count(), 1);

        // The current page of "inner" does not change here, but it is hidden along with the page
        // around it and is therefore left. The same switch enters page 1 of "outer" and page 0 of
        // "other".
        outer->setCurrentPage(1);
        QCOMPARE(engine->visiblePages(), (Pages{{"outer", 1}, {"other", 0}}));
        QCOMPARE(ground.count("left"), 1);
        QCOMPARE(ground.count("outer1"), 1);

        // The inner container's page changes while it is hidden: nothing is entered or left.
        innerContainer->setCurrentPage(1);
        // Back on page 0, so that "inner" will show the page the rules watch once "outer" reveals
        // it again.
        innerContainer->setCurrentPage(0);
        QCOMPARE(ground.count(), 1);
        QCOMPARE(ground.count("left"), 1);

        // Showing the outer page again enters the nested one anew: the second entry after the one
        // at the start.
        outer->setCurrentPage(0);
        QCOMPARE(engine->visiblePages(), (Pages{{"outer", 0}, {"inner", 0}}));
        QCOMPARE(ground.count(), 2);

        innerContainer->setCurrentPage(1);
        QCOMPARE(engine->visiblePages(), (Pages{{"outer", 0}, {"inner", 1}}));
        // The first leave came from hiding the outer page, this one from the container's own
        // switch.
        QCOMPARE(ground.count("left"), 2);

        // A detached container shows no page.
        innerContainer->detach();
        // The update is called for explicitly, and the visible list is worked out afresh from the
        // containers.
        engine->pagesChanged();
        QCOMPARE(engine->visiblePages(), (Pages{{"outer", 0}}));
    }

    void pageScopedTimersTickOnlyWhileTheirPageIsVisible()
    {
        AutomationGround ground;
        // Scoped to page 1 while the widget starts on page 0, so this timer has to stay still at
        // first. The unscoped 50 ms rule is the control that proves timers do run during the
        // waits.
        QJsonObject periodic = countingRule("periodic", "");
        periodic.insert("intervalMs", 200);
        periodic.insert("tabWidgetId", "t");
        periodic.insert("tabIndex", 1);
        QJsonObject unscoped = countingRule("periodic", "", "free");
        unscoped.insert("intervalMs", 50);
        ground.build({parameter("count", 0), parameter("free", 0)}, {periodic, unscoped},
                     {widgetNode("t", QString(WidgetType::TabWidget), geometryOf(0, 0, 400, 300))});
        RecordingPageContainer *container = ground.container("t");
        QVERIFY(container);
        QTimer *timer = ground.engine()->rules().at(0).timer;
        // Timers without page scope start with the run.
        QVERIFY(ground.engine()->rules().at(1).timer->isActive());
        QVERIFY(!timer->isActive());
        // Longer than the 200 ms interval, so a timer wrongly started would have ticked by now.
        QTest::qWait(300);
        QCOMPARE(ground.count(), 0);
        QVERIFY(ground.count("free") > 0);

        container->setCurrentPage(1);
        QVERIFY(timer->isActive());
        // Waits for the condition with a generous upper bound, so a slow machine delays the test
        // but does not fail it.
        QVERIFY(QTest::qWaitFor([&ground] { return ground.count() >= 1; }, 5000));
        // A page update that leaves its page visible keeps the timer's phase: a restart would put
        // the next tick a full interval away again.
        QTRY_VERIFY(timer->remainingTime() < 150);
        const int remaining = timer->remainingTime();
        ground.engine()->pagesChanged();
        QVERIFY2(timer->remainingTime() <= remaining, qPrintable(QString::number(timer->remainingTime())));

        container->setCurrentPage(0);
        QVERIFY(!timer->isActive());
        const int ticks = ground.count();
        // More than two intervals, so a timer that was still running would have raised the count.
        QTest::qWait(450);
        QCOMPARE(ground.count(), ticks);

        // Back on the page, the first tick is one full interval away.
        container->setCurrentPage(1);
        // The bound of 100 leaves room for delays after the start of a 200 ms interval.
        QVERIFY2(timer->remainingTime() > 100, qPrintable(QString::number(timer->remainingTime())));
        QVERIFY(QTest::qWaitFor([&ground, ticks] { return ground.count() > ticks; }, 5000));
    }

    void stopEndsTimersThenLeavesPagesThenRunsShutdownRules()
    {
        AutomationGround ground;
        QJsonObject periodic = countingRule("periodic", "");
        periodic.insert("intervalMs", 50);
        // The shutdown rule is listed first on purpose of the check: the recorded order must come
        // from the phases of stopping, not from the order of the rules.
        QJsonArray rules = arrayFromJson(R"([
            {"trigger": "shutdown", "tabWidgetId": "t", "tabIndex": 1, "actions": [{"kind": "triggerButton", "target": "b2"}]},
            {"trigger": "pageLeave", "tabWidgetId": "t", "tabIndex": 0, "actions": [{"kind": "triggerButton", "target": "b1"}]},
            {"trigger": "pageLeave", "tabWidgetId": "t", "tabIndex": 1, "actions": [{"kind": "triggerButton", "target": "b1"}]}
        ])");
        // Appended last, so its index is 3, which the timer lookup below depends on.
        rules.append(periodic);
        ground.build({parameter("count", 0)}, rules,
                     {widgetNode("t", QString(WidgetType::TabWidget), geometryOf(0, 0, 400, 300)),
                      widgetNode("b1", QString(WidgetType::PushButton)),
                      widgetNode("b2", QString(WidgetType::PushButton))});
        AutomationEngine *engine = ground.engine();
        QTimer *timer = engine->rules().at(3).timer;
        QVERIFY(timer->isActive());
        QStringList order;
        // Each entry holds the rule's kind, whether the timer still runs and how many pages are
        // still listed, all read at the moment the button is pressed.
        const auto record = [&order, engine, timer](const QString &what) {
            order << QStringLiteral("%1 %2 %3")
                         .arg(what, timer->isActive() ? "timer running" : "timer stopped",
                              QString::number(engine->visiblePages().size()));
            return true;
        };
        ground.factory.widget("b1")->onTrigger = [record] { return record("leave"); };
        // While shutdown rules run, the state must be Stopping and not yet Stopped; otherwise the
        // text differs and the comparison fails.
        ground.factory.widget("b2")->onTrigger = [record, engine] {
            return record(engine->state() == AutomationEngine::State::Stopping ? "shutdown" : "shutdown too late");
        };

        // Deactivating the context stops the engine before it returns. Page 0 is showing, so just
        // the leave rule for page 0 presses b1, and the one for page 1 stays silent.
        ground.context()->setActive(false);
        // Shutdown rules ignore their page scope; the pages are left before the list empties.
        QCOMPARE(order, (QStringList{"leave timer stopped 1", "shutdown timer stopped 0"}));
        QCOMPARE(engine->state(), AutomationEngine::State::Stopped);
        QVERIFY(engine->visiblePages().isEmpty());
        // Stopping twice does nothing.
        engine->stop();
        QCOMPARE(order.size(), 2);
    }

    void configureWhileRunningStopsWithTheOldRules()
    {
        AutomationGround ground;
        ground.build({parameter("count", 0)}, {countingRule("shutdown", "")});
        QCOMPARE(ground.engine()->state(), AutomationEngine::State::Running);
        // The new project has no rules, so the count can come only from the old shutdown rule:
        // stopping has to happen before the rule list is replaced.
        ground.engine()->configure(Project());
        QCOMPARE(ground.count(), 1);
        QCOMPARE(ground.engine()->state(), AutomationEngine::State::Stopped);
        QVERIFY(ground.engine()->rules().isEmpty());
        // Without rules a start does nothing.
        ground.engine()->start();
        QCOMPARE(ground.engine()->state(), AutomationEngine::State::Stopped);
    }

    // Rules writing through a card that is not connected: the notice names the rule and the card,
    // once per cause; a periodic rule does not repeat it every period, a change of the links does.
    void undeliveredRuleWritesNameTheRuleOnce()
    {
        AutomationGround ground;
        // The register is bound to the card "mb", which exists in the project but has no
        // connection. The source can thus be resolved and the write fails at delivery, unlike in
        // the next test.
        ground.build(arrayFromJson(R"([
            {"name": "reg", "binding": {"parseMode": "Modbus", "sourceCardId": "mb", "mbRegIndex": 101}}
        ])"),
                     arrayFromJson(R"([
            {"name": "启动写入", "trigger": "startup", "actions": [{"kind": "writePoint", "target": "reg", "expression": "1"}]},
            {"name": "周期写入", "trigger": "periodic", "intervalMs": 50,
             "actions": [{"kind": "writePoint", "target": "reg", "expression": "2"}]}
        ])"),
                     {widgetNode("mb", QString(WidgetType::TcpConfigCard), {}, {},
                                 QJsonObject{{"defaultParser", "modbus_tcp"}, {"title", "温控器"}})});
        QSignalSpy spy(ground.context(), &RuntimeContext::notificationRequested);
        // Keeps the message text of those notifications that have this title and the warning
        // level, so other notices do not disturb the counts.
        const auto texts = [&spy] {
            QStringList found;
            for (const QList<QVariant> &call : std::as_const(spy)) {
                if (call.at(0).toString() == QStringLiteral("提示") && call.at(2).toString() == QString(NotifyType::Warning))
                    found.append(call.at(1).toString());
            }
            return found;
        };
        const QString card = QStringLiteral("未连接，命令未发送\n目标 温控器（mb） · 未连接");
        const QString periodic = QStringLiteral("联动规则 周期写入 · ") + card;

        // The start-up write was made when the run started, before the spy: run it again.
        ground.engine()->stop();
        ground.engine()->start();
        // The start-up rule reports first, because the periodic one needs the event loop for its
        // first tick; the retrying comparison runs that loop.
        QTRY_COMPARE(texts(), (QStringList{QStringLiteral("联动规则 启动写入 · ") + card, periodic}));
        // Many periods later the periodic rule has still told it once.
        QTest::qWait(300);
        QCOMPARE(texts().size(), 2);

        // A link that comes and goes is a new cause.
        ScriptLink passing;
        // The link has an id other than "mb", so the card stays unconnected throughout. A change
        // of the set of links is enough to let a cause be told again.
        ground.context()->hub()->addLink(&passing, QStringLiteral("other"));
        ground.context()->hub()->removeLink(&passing);
        // One more notice and not two: the periodic rule writes again at its next tick, while the
        // start-up rule does not run a second time.
        QTRY_COMPARE(texts().size(), 3);
        QCOMPARE(texts().last(), periodic);
    }

    void anUnresolvablePointWriteIsAWarning()
    {
        // A project without connection cards: the point's source cannot be resolved.
        AutomationGround ground;
        // "dev" names no source card and the project has none to fall back on, so the write fails
        // before any link is looked for.
        ground.build(arrayFromJson(R"([
            {"name": "x", "initialValue": 0},
            {"name": "dev", "binding": {"parseMode": "Modbus", "mbRegIndex": 100}}
        ])"),
                     arrayFromJson(R"([{"trigger": "conditionRising", "condition": "T['x'] > 0",
                                              "actions": [{"kind": "writePoint", "target": "dev", "expression": "7"}]}])"));
        QSignalSpy warnings(ground.context(), &RuntimeContext::notificationRequested);
        ground.set("x", "1");
        // The warning is raised within the write to x, so no waiting is needed. The count is
        // checked first because the lines below read entry 0.
        QCOMPARE(warnings.size(), 1);
        QCOMPARE(warnings.at(0).at(0).toString(), QStringLiteral("联动规则"));
        QCOMPARE(warnings.at(0).at(1).toString(), QStringLiteral("数据点 dev · 请选择来源连接"));
        QCOMPARE(warnings.at(0).at(2).toString(), QString(NotifyType::Warning));
        QCOMPARE(warnings.at(0).at(3).toInt(), 2000);
    }
};

// The class with Q_OBJECT is declared in a .cpp file, so its moc output has to be included here,
// after the full declaration.
TMSL_TEST_MAIN(TestAutomation)
#include "tst_automation.moc"
