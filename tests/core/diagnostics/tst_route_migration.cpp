/*
 * Checks how data routes, each a link id plus an endpoint, are found in a project, offered for
 * cards, replanned and rewritten. Projects come from a JSON fixture or from inline JSON, and
 * results are flattened into bar-separated strings so that a whole list is compared at once. The
 * tests follow the path of the data: route uses are collected, mappings select among them,
 * planning turns the matches into changes with an optional problem text, and applying writes the
 * changes back into the widget and logic JSON. Refusal tests compare the serialized project before
 * and after, since a refused plan must leave nothing half written. No project is shared between
 * tests; each builds its own.
 */
#include "core/diagnostics/route_migration.h"
#include "core/document/project.h"
#include "tests/core/support/project_fixture.h"
#include "tests/support/json_text.h"
#include "tests/support/test_main.h"

#include <QFile>
#include <QJsonDocument>
#include <QTest>

using namespace tmsl;
using namespace tmsl::test;
using route_internal::RouteLookup;
using route_internal::Use;

// QTest stores data columns in QVariant, so these list types must be declared as metatypes before
// addColumn and QFETCH can use them. The declarations have to stay at global scope, outside the
// unnamed namespace.
Q_DECLARE_METATYPE(QList<RouteMapping>)
Q_DECLARE_METATYPE(QList<RouteChange>)

namespace {

// Loads the shared fixture from the directory named by TMSL_TEST_DATA. If the file can't be opened
// an empty project comes back instead of an abort, so a wrong directory shows up as mismatched
// lists in the tests that use it.
Project plant()
{
    const QByteArray root = qgetenv("TMSL_TEST_DATA");
    QFile file(QString::fromLocal8Bit(root) + QStringLiteral("/fixtures/routes/plant.json"));
    if (!file.open(QIODevice::ReadOnly))
        return Project();
    return projectOf(objectFromJson(file.readAll()));
}

// Builds a project from inline JSON with just widgets and logic filled in. Text that doesn't parse
// as an array gives an empty widget list without any error, so a typo in a literal shows up as
// missing uses.
Project widgetsOnly(const QByteArray &widgets, const QByteArray &logic = "{}")
{
    Project project;
    project.widgets = QJsonDocument::fromJson(widgets).array();
    project.logic = objectFromJson(logic);
    return project;
}

// kind|owner|index|link|endpoint|transport|purpose
QStringList useLines(const QList<Use> &uses)
{
    // Enums are printed as integers, so reordering their values breaks the expected strings. In
    // the rows below, kind 0 comes from a logic point, 1 from a widget binding, 2 from a chart
    // curve, 3 from a monitor and 4 from a button's direct send. Index is the curve number, or -1
    // where there is no curve.
    QStringList lines;
    for (const Use &use : uses)
        lines.append(QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
                         .arg(int(use.kind))
                         .arg(use.owner)
                         .arg(use.index)
                         .arg(use.route.linkId, use.route.endpoint)
                         .arg(int(use.filter.transport))
                         .arg(int(use.purpose)));
    return lines;
}

// Prints kind|owner|index|from link/from endpoint>to link/to endpoint|problem. Moving point p1
// from link ser to link tcp, both without endpoint, gives "0|p1|-1|ser/>tcp/|"; the bare bar at
// the end means the change has no problem.
QStringList changeLines(const QList<RouteChange> &changes)
{
    QStringList lines;
    for (const RouteChange &change : changes)
        lines.append(QStringLiteral("%1|%2|%3|%4/%5>%6/%7|%8")
                         .arg(int(change.kind))
                         .arg(change.owner)
                         .arg(change.index)
                         .arg(change.from.linkId, change.from.endpoint, change.to.linkId, change.to.endpoint,
                              change.problem));
    return lines;
}

// Snapshot for before and after comparisons. QJsonObject keeps its keys sorted, so equal content
// gives equal bytes whatever the insertion order. Widgets and logic are the two parts covered; a
// change to another member of the project would not show here.
QByteArray documentBytes(const Project &project)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("widgets"), project.widgets},
                                     {QStringLiteral("logic"), project.logic}})
        .toJson(QJsonDocument::Compact);
}

// Shorthand for one mapping. With allEndpoints left false the source endpoint has to match
// exactly, and an empty one stands for the empty endpoint, not for any endpoint.
RouteMapping mapping(const QString &fromCard, const QString &fromEndpoint, const QString &toCard,
                     const QString &toEndpoint, bool allEndpoints = false)
{
    return RouteMapping{DataRoute{fromCard, fromEndpoint}, DataRoute{toCard, toEndpoint}, allEndpoints};
}

} // namespace

// QTest runs each private slot as a test and feeds it the rows of the slot with the same name plus
// _data, so such pairs must be renamed together. Because the class is defined in a .cpp file, the
// moc output has to be included at the bottom.
class TstRouteMigration : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Pins the order as well as the content: the point comes before the widgets. Widget n2 is
    // listed although its link and endpoint are both empty, while the fixture's calculated point
    // calc gives no line.
    void usesOfAProjectInWalkOrder()
    {
        QCOMPARE(useLines(route_internal::routeUses(plant())),
                 QStringList({QStringLiteral("0|p1|-1|ser||0|2"), QStringLiteral("1|n1|-1|ser||0|1"),
                              QStringLiteral("1|n2|-1|||0|1"), QStringLiteral("2|chart|0|ser|x|0|1"),
                              QStringLiteral("3|mon|-1|can|CAN1|2|3"), QStringLiteral("4|btn|-1|ser||1|0")}));
    }

    // Each row holds the widget array, the logic object and the expected use lines. An empty
    // expected list means that the configuration must not count as using a route at all, even
    // where a leftover sourceCardId is present.
    void usesOfSingleWidgets_data()
    {
        QTest::addColumn<QByteArray>("widgets");
        QTest::addColumn<QByteArray>("logic");
        QTest::addColumn<QStringList>("expected");
        // The parse mode says that the value comes from a project point, so the route belongs to
        // the point. The sourceCardId still stored in the binding must be ignored.
        QTest::newRow("project point binding") << QByteArray(R"([{"id": "w", "type": "NumericDisplay", "properties": {},
            "binding": {"parseMode": "工程数据点", "pointName": "p", "sourceCardId": "ser"}}])") << QByteArray("{}")
                                              << QStringList();
        QTest::newRow("unbound") << QByteArray(R"([{"id": "w", "type": "NumericDisplay", "properties": {},
            "binding": {"parseMode": "未绑定", "sourceCardId": "ser"}}])") << QByteArray("{}") << QStringList();
        // An empty binding object on a widget is no use at all. Points differ: one with an empty
        // binding still counts, as usedRoutesAreDistinct shows.
        QTest::newRow("empty binding") << QByteArray(R"([{"id": "w", "type": "NumericDisplay", "properties": {}, "binding": {}}])")
                                       << QByteArray("{}") << QStringList();
        // A point that has a parse mode but no link is still listed, with link and endpoint empty,
        // so that a later mapping can reach it.
        QTest::newRow("device point with empty route")
            << QByteArray("[]") << QByteArray(R"({"points": [{"name": "p", "binding": {"parseMode": "Modbus"}}]})")
            << QStringList{QStringLiteral("0|p|-1|||4|2")};
        // With timingSource set to per-channel binding, the curve's own route counts and the
        // widget's binding to ser is ignored. The next row drops timingSource, and the same data
        // then gives the opposite result: the binding counts and the curve does not.
        QTest::newRow("per-channel timing chart") << QByteArray(R"([{"id": "tc", "type": "DigitalTimingChart",
            "properties": {"timingSource": "逐路绑定", "curveCount": 1, "_curve_0_parseMode": "CAN信号", "_curve_0_sourceCardId": "can"},
            "binding": {"key": "k", "sourceCardId": "ser"}}])") << QByteArray("{}")
                                                  << QStringList{QStringLiteral("2|tc|0|can||2|1")};
        QTest::newRow("state-word timing chart") << QByteArray(R"([{"id": "tc", "type": "DigitalTimingChart",
            "properties": {"curveCount": 1, "_curve_0_parseMode": "CAN信号", "_curve_0_sourceCardId": "can"},
            "binding": {"key": "k", "sourceCardId": "ser"}}])") << QByteArray("{}")
                                                 << QStringList{QStringLiteral("1|tc|-1|ser||0|1")};
        // For a type the program doesn't know, the generic binding is the one part read. Its
        // sourceCardId and command properties would be routes on a monitor or a button, but here
        // they have no known meaning and give no line.
        QTest::newRow("unregistered type") << QByteArray(R"([{"id": "x", "type": "NoSuchWidget",
            "properties": {"sourceCardId": "can", "commandMode": "HEX", "command": "01", "commandTargetId": "ser"},
            "binding": {"parseMode": "S7", "sourceCardId": "plc"}}])") << QByteArray("{}")
                                           << QStringList{QStringLiteral("1|x|-1|plc||3|1")};
        QTest::newRow("monitor without route") << QByteArray(R"([{"id": "m", "type": "CanMonitor",
            "properties": {"sourceCardId": "", "sourceEndpoint": ""}}])") << QByteArray("{}") << QStringList();
        // One non-empty half is enough to make a monitor's route count. The row above has both
        // halves empty and gives nothing.
        QTest::newRow("monitor with endpoint only") << QByteArray(R"([{"id": "m", "type": "CanMonitor",
            "properties": {"sourceEndpoint": "CAN1"}}])") << QByteArray("{}") << QStringList{QStringLiteral("3|m|-1||CAN1|2|3")};
        // The button writes through point p, so the point's route decides where the data goes. The
        // leftover commandTargetId must not be reported as a second route; the next row, without
        // mbWritePoint, does report it.
        QTest::newRow("button writing a point") << QByteArray(R"([{"id": "b", "type": "PushButton",
            "properties": {"commandMode": "Modbus", "mbWritePoint": "p", "commandTargetId": "tcp"}}])") << QByteArray("{}")
                                                << QStringList();
        QTest::newRow("button with direct Modbus") << QByteArray(R"([{"id": "b", "type": "PushButton",
            "properties": {"commandMode": "Modbus", "mbSlave": 7, "mbFunc": "06", "commandTargetId": "tcp"}}])")
                                                   << QByteArray("{}") << QStringList{QStringLiteral("4|b|-1|tcp||4|0")};
        // Members of the wrong JSON type, such as a numeric id, a string as binding or a bare
        // number in place of a widget, must be passed over without a crash and without a line.
        QTest::newRow("malformed members") << QByteArray(R"([{"id": 5, "type": "NumericDisplay", "properties": 3, "binding": "x"}, 7])")
                                           << QByteArray(R"({"points": [{"name": "p", "binding": 4}, "q"]})")
                                           << QStringList();
    }

    void usesOfSingleWidgets()
    {
        QFETCH(QByteArray, widgets);
        QFETCH(QByteArray, logic);
        QFETCH(QStringList, expected);
        QCOMPARE(useLines(route_internal::routeUses(widgetsOnly(widgets, logic))), expected);
    }

    // The Modbus details are not part of the printed lines, so they are checked here. The function
    // is stored as the string "06" and must arrive as the number 6, next to slave 7.
    void directModbusSendCarriesSlaveAndFunction()
    {
        const Project project = widgetsOnly(R"([{"id": "b", "type": "PushButton",
            "properties": {"commandMode": "Modbus", "mbSlave": 7, "mbFunc": "06", "commandTargetId": "tcp"}}])");
        const QList<Use> uses = route_internal::routeUses(project);
        // QCOMPARE returns from the test on a mismatch, which keeps first() below from running on
        // an empty list.
        QCOMPARE(uses.size(), 1);
        QVERIFY(uses.first().filter.modbusCriteria);
        QCOMPARE(uses.first().filter.modbusSlave, 7);
        QCOMPARE(uses.first().filter.modbusFunction, 6);
    }

    // Uses the resolution counter to show what the lookup caches on. Two uses that differ in owner
    // share one resolution, while a different purpose needs its own, because the same route may
    // resolve differently for sending and for reading.
    void lookupResolvesEachKeyOnce()
    {
        const Project project = plant();
        RouteLookup lookup(project);
        Use a;
        a.kind = RouteUseKind::WidgetBinding;
        a.owner = QStringLiteral("one");
        Use b = a;
        b.owner = QStringLiteral("two");
        const DataRoute ser{QStringLiteral("ser"), QString()};
        QVERIFY(lookup.get(a, ser).route.has_value());
        QVERIFY(lookup.get(b, ser).route.has_value());
        QCOMPARE(lookup.resolutions(), 1);
        Use send = a;
        send.purpose = RoutePurpose::Send;
        lookup.get(send, ser);
        QCOMPARE(lookup.resolutions(), 2);

        // The broadcast id is not the id of a card, yet it must not be reported as a missing link.
        // It goes through the resolver and raises the count to 3.
        const RouteLookup::Result all = lookup.get(a, DataRoute{QString(DataRoute::Broadcast), QString()});
        QVERIFY(!all.problem.startsWith(QStringLiteral("连接引用不存在")));
        QCOMPARE(lookup.resolutions(), 3);
        // A link id that matches no card is answered straight away with the missing-link message.
        // The resolver isn't asked, so the count stays at 3.
        const RouteLookup::Result gone = lookup.get(a, DataRoute{QStringLiteral("deleted"), QString()});
        QVERIFY(!gone.route);
        QCOMPARE(gone.problem, QStringLiteral("连接引用不存在：deleted"));
        QCOMPARE(lookup.resolutions(), 3);
        // As the target of a migration, broadcast and the empty route are both turned down with
        // the request to choose a target link, since neither names one particular card. An empty
        // string means that the target is acceptable.
        QCOMPARE(lookup.targetProblem(a, DataRoute{QString(DataRoute::Broadcast), QString()}), QStringLiteral("请选择目标连接"));
        QCOMPARE(lookup.targetProblem(a, DataRoute()), QStringLiteral("请选择目标连接"));
        QCOMPARE(lookup.targetProblem(a, ser), QString());
    }

    // Duplicates collapse and the order of first appearance is kept. An empty project has no
    // routes, whereas two points with empty bindings give one entry, the empty route.
    void usedRoutesAreDistinct()
    {
        QCOMPARE(usedProjectRoutes(Project()), QList<DataRoute>());
        const Project emptyOnly = widgetsOnly("[]", R"({"points": [{"name": "a", "binding": {}}, {"name": "b", "binding": {}}]})");
        QCOMPARE(usedProjectRoutes(emptyOnly), QList<DataRoute>{DataRoute()});
        const QList<DataRoute> routes = usedProjectRoutes(plant());
        // The fixture's six uses shrink to four routes, because ser without endpoint is used by
        // p1, n1 and btn. The extra parentheses are needed: the preprocessor would otherwise split
        // the braced list into several macro arguments at its commas.
        QCOMPARE(routes, (QList<DataRoute>{{QStringLiteral("ser"), QString()}, {}, {QStringLiteral("ser"), QStringLiteral("x")},
                                            {QStringLiteral("can"), QStringLiteral("CAN1")}}));
    }

    // The label map starts with a stale entry to show that the call replaces the contents instead
    // of adding to them. A named channel gets "id · name" as its label, an unnamed one just its
    // id.
    void cardEndpointsWithLabels()
    {
        QHash<QString, QString> labels{{QStringLiteral("stale"), QStringLiteral("x")}};
        const QJsonObject can = objectFromJson(R"({"id": "can", "type": "CanConfigCard", "properties": {"canChannels": [{"id": "CAN0"}, {"id": "CAN1", "name": "Motor"}]}})");
        QCOMPARE(cardRouteEndpoints(can, &labels), (QStringList{QStringLiteral("CAN0"), QStringLiteral("CAN1")}));
        QCOMPARE(labels, (QHash<QString, QString>{{QStringLiteral("CAN0"), QStringLiteral("CAN0")},
                                                  {QStringLiteral("CAN1"), QStringLiteral("CAN1 · Motor")}}));
        const QJsonObject tcp = objectFromJson(R"({"id": "tcp", "type": "TcpConfigCard", "properties": {"tcpTargets": [
            {"name": "Pump", "host": "10.0.0.1", "port": 502}, {"host": "10.0.0.2", "port": 503}]}})");
        // TCP targets are identified by host:port, so the name appears in the label but not in the
        // endpoint. Renaming a target therefore leaves stored routes valid.
        QCOMPARE(cardRouteEndpoints(tcp, &labels), (QStringList{QStringLiteral("10.0.0.1:502"), QStringLiteral("10.0.0.2:503")}));
        QCOMPARE(labels.value(QStringLiteral("10.0.0.1:502")), QStringLiteral("Pump · 10.0.0.1:502"));
        QCOMPARE(labels.value(QStringLiteral("10.0.0.2:503")), QStringLiteral("10.0.0.2:503"));
        // QJsonObject hands out copies of nested objects, so the changed properties have to be
        // inserted back into the card. In server mode the listed targets no longer count as
        // endpoints, and the label map must come back empty too.
        QJsonObject server = tcp;
        QJsonObject properties = server.value(QLatin1String("properties")).toObject();
        properties.insert(QStringLiteral("defaultMode"), QStringLiteral("服务端"));
        server.insert(QStringLiteral("properties"), properties);
        QCOMPARE(cardRouteEndpoints(server, &labels), QStringList());
        QVERIFY(labels.isEmpty());
        // The label pointer may be left out, and a card without a properties member simply has no
        // endpoints.
        QCOMPARE(cardRouteEndpoints(objectFromJson(R"({"id": "s", "type": "SerialConfigCard"})")), QStringList());
    }

    // Expected lines read from>to. Each case edits the channel list of one CAN card and asks which
    // stored routes have to move as a result.
    void cardSpecMapsVanishedChannels_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<QStringList>("expected");
        const QByteArray none = "[]";
        const QByteArray can0 = R"([{"id": "CAN0"}])";
        const QByteArray both = R"([{"id": "CAN0"}, {"id": "CAN1"}])";
        // CAN1 disappears and CAN0 is the single channel left, so routes to CAN1 move there.
        QTest::newRow("CAN0,CAN1 to CAN0") << both << can0 << QStringList{QStringLiteral("card/CAN1>card/CAN0")};
        QTest::newRow("none to CAN0") << none << can0 << QStringList{QStringLiteral("card/>card/CAN0")};
        // While CAN0 was alone, an empty endpoint could mean nothing else. Once CAN1 is added it
        // would be ambiguous, so the empty endpoint is pinned to CAN0, the channel it stood for
        // before the edit.
        QTest::newRow("CAN0 to CAN0,CAN1") << can0 << both << QStringList{QStringLiteral("card/>card/CAN0")};
        QTest::newRow("unchanged") << can0 << can0 << QStringList();
        // With no channel left there is nothing to choose, so each vanished channel falls back to
        // the empty endpoint on the same card.
        QTest::newRow("all removed") << both << none
                                     << QStringList{QStringLiteral("card/CAN0>card/"), QStringLiteral("card/CAN1>card/")};
    }

    void cardSpecMapsVanishedChannels()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        QFETCH(QStringList, expected);
        const auto card = [](const QByteArray &channels) {
            return objectFromJson(R"({"id": "card", "type": "CanConfigCard", "properties": {"canChannels": )" + channels + "}}");
        };
        // The project is empty on purpose: the mappings can then come from the two card states
        // alone, not from endpoints stored in points.
        const RouteMigrationSpec migration = cardRouteMigrationSpec(Project(), card(before), card(after));
        QVERIFY(migration.includeCanvas);
        QVERIFY(migration.cardChange);
        // An unset selection means that the points are not restricted. That differs from a set but
        // empty selection, which excludes them.
        QVERIFY(!migration.selectedPoints);
        QStringList lines;
        for (const RouteMapping &mapping : migration.mappings) {
            QVERIFY(!mapping.allEndpoints);
            lines.append(QStringLiteral("%1/%2>%3/%4").arg(mapping.from.linkId, mapping.from.endpoint, mapping.to.linkId,
                                                          mapping.to.endpoint));
        }
        QCOMPARE(lines, expected);
    }

    // Neither card state lists the endpoint stored in p and q, so it has to be learned from the
    // points that use it. Both store the same one and it is mapped once. The empty endpoint gets
    // its own mapping, because the card now has exactly one target.
    void cardSpecTakesEndpointsLearnedFromPeers()
    {
        const QJsonObject before = objectFromJson(R"({"id": "tcp", "type": "TcpConfigCard", "properties": {}})");
        const QJsonObject after = objectFromJson(R"({"id": "tcp", "type": "TcpConfigCard", "properties": {"tcpTargets": [{"host": "10.0.0.1", "port": 502}]}})");
        const Project project = widgetsOnly("[" + QJsonDocument(before).toJson() + "]",
                                            R"({"points": [{"name": "p", "binding": {"key": "a", "sourceCardId": "tcp", "sourceEndpoint": "10.0.0.9:502"}},
            {"name": "q", "binding": {"key": "b", "sourceCardId": "tcp", "sourceEndpoint": "10.0.0.9:502"}}]})");
        const RouteMigrationSpec migration = cardRouteMigrationSpec(project, before, after);
        QStringList lines;
        for (const RouteMapping &mapping : migration.mappings)
            lines.append(QStringLiteral("%1/%2>%3/%4").arg(mapping.from.linkId, mapping.from.endpoint, mapping.to.linkId,
                                                          mapping.to.endpoint));
        QCOMPARE(lines, (QStringList{QStringLiteral("tcp/10.0.0.9:502>tcp/10.0.0.1:502"), QStringLiteral("tcp/>tcp/10.0.0.1:502")}));
    }

    // Applying must be complete: once the changes are written, the same spec finds nothing left to
    // move. The mapping covers all endpoints, which brings in the chart's ser/x and makes four
    // changes: p1, n1, chart and btn.
    void replanningAfterApplyingFindsNothing()
    {
        Project project = plant();
        RouteMigrationSpec migration;
        migration.includeCanvas = true;
        migration.mappings = {mapping(QStringLiteral("ser"), QString(), QStringLiteral("tcp"), QString(), true)};
        const RouteMigrationPlan plan = planRouteMigration(project, migration);
        QCOMPARE(plan.changes.size(), 4);
        for (const RouteChange &change : plan.changes)
            QVERIFY2(change.problem.isEmpty(), qPrintable(change.problem));
        QString error;
        QVERIFY2(applyRouteMigration(project, plan, &error), qPrintable(error));
        QCOMPARE(changeLines(planRouteMigration(project, migration).changes), QStringList());
        // Parse mode and key survive the rewrite. As the target endpoint is empty, the binding has
        // no sourceEndpoint member at all rather than an empty string.
        QCOMPARE(project.logic.value(QLatin1String("points")).toArray().at(0).toObject().value(QLatin1String("binding")).toObject(),
                 objectFromJson(R"({"parseMode": "键值匹配", "key": "x", "sourceCardId": "tcp"})"));
    }

    // The selected and select columns together stand for an optional set: select false leaves the
    // selection unset, while select true with an empty list means that no point is chosen.
    void planMatchesMappings_data()
    {
        QTest::addColumn<QList<RouteMapping>>("mappings");
        QTest::addColumn<bool>("includeCanvas");
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<bool>("select");
        QTest::addColumn<QStringList>("expected");
        const QString ser = QStringLiteral("ser");
        const QString tcp = QStringLiteral("tcp");
        QTest::newRow("no mappings") << QList<RouteMapping>() << true << QStringList{QStringLiteral("p1")} << true
                                     << QStringList();
        QTest::newRow("points only") << QList<RouteMapping>{mapping(ser, {}, tcp, {})} << false << QStringList() << false
                                     << QStringList{QStringLiteral("0|p1|-1|ser/>tcp/|")};
        // The chart is absent here because its route is ser/x and the mapping names ser with an
        // empty endpoint. The row above leaves the canvas out, so just the point remains.
        QTest::newRow("canvas too") << QList<RouteMapping>{mapping(ser, {}, tcp, {})} << true << QStringList() << false
                                    << QStringList{QStringLiteral("0|p1|-1|ser/>tcp/|"), QStringLiteral("1|n1|-1|ser/>tcp/|"),
                                                   QStringLiteral("4|btn|-1|ser/>tcp/|")};
        // With allEndpoints set the source endpoint is ignored. The value "?" matches nothing
        // stored, yet every use of ser is found, including the chart's ser/x.
        QTest::newRow("all endpoints") << QList<RouteMapping>{mapping(ser, QStringLiteral("?"), tcp, {}, true)} << true
                                       << QStringList() << false
                                       << QStringList{QStringLiteral("0|p1|-1|ser/>tcp/|"), QStringLiteral("1|n1|-1|ser/>tcp/|"),
                                                      QStringLiteral("2|chart|0|ser/x>tcp/|"), QStringLiteral("4|btn|-1|ser/>tcp/|")};
        QTest::newRow("already the target") << QList<RouteMapping>{mapping(ser, {}, ser, {})} << true << QStringList()
                                            << false << QStringList();
        // Two mappings send the same source to different places. The change is still listed, with
        // the first target and a problem text, so the conflict is visible instead of being settled
        // silently. The next row repeats one identical mapping, which is no conflict and gives one
        // change.
        QTest::newRow("conflicting targets")
            << QList<RouteMapping>{mapping(ser, {}, tcp, {}), mapping(ser, {}, QStringLiteral("can"), QStringLiteral("CAN0"))}
            << false << QStringList() << false << QStringList{QStringLiteral("0|p1|-1|ser/>tcp/|同一原路由指定了多个目标")};
        QTest::newRow("same target twice") << QList<RouteMapping>{mapping(ser, {}, tcp, {}), mapping(ser, {}, tcp, {})} << false
                                           << QStringList() << false << QStringList{QStringLiteral("0|p1|-1|ser/>tcp/|")};
        QTest::newRow("selection excludes") << QList<RouteMapping>{mapping(ser, {}, tcp, {})} << false << QStringList()
                                            << true << QStringList();
        // A bad target doesn't drop the change from the plan. It stays listed with the reason,
        // here a missing link and in the next row a broadcast target.
        QTest::newRow("target card gone") << QList<RouteMapping>{mapping(ser, {}, QStringLiteral("gone"), {})} << false
                                          << QStringList() << false
                                          << QStringList{QStringLiteral("0|p1|-1|ser/>gone/|连接引用不存在：gone")};
        QTest::newRow("target names every card") << QList<RouteMapping>{mapping(ser, {}, QStringLiteral("@all"), {})} << false
                                                 << QStringList() << false
                                                 << QStringList{QStringLiteral("0|p1|-1|ser/>@all/|请选择目标连接")};
    }

    void planMatchesMappings()
    {
        QFETCH(QList<RouteMapping>, mappings);
        QFETCH(bool, includeCanvas);
        QFETCH(QStringList, selected);
        QFETCH(bool, select);
        QFETCH(QStringList, expected);
        RouteMigrationSpec migration;
        migration.mappings = mappings;
        migration.includeCanvas = includeCanvas;
        // The set is assigned just when the row asks for it. Assigning an empty set in the other
        // rows would exclude p1 from all of them.
        if (select)
            migration.selectedPoints = QSet<QString>(selected.cbegin(), selected.cend());
        QCOMPARE(changeLines(planRouteMigration(plant(), migration).changes), expected);
    }

    // The point stores no link id and reaches ser because that card is the one it resolves to; the
    // S7 card beside it doesn't get in the way. The from side of the change keeps the stored empty
    // route, not the resolved one, since applying compares it with what the project holds.
    void emptyLinkIdMatchedThroughTheOnlyCard()
    {
        const Project project = widgetsOnly(R"([{"id": "ser", "type": "SerialConfigCard", "properties": {}},
            {"id": "plc", "type": "S7ConfigCard", "properties": {}}])",
                                            R"({"points": [{"name": "p", "binding": {"key": "k"}}]})");
        RouteMigrationSpec migration;
        migration.mappings = {mapping(QStringLiteral("ser"), {}, QStringLiteral("ser"), {})};
        // Reaching the target only through resolution still writes it explicitly.
        QCOMPARE(changeLines(planRouteMigration(project, migration).changes), QStringList{QStringLiteral("0|p|-1|/>ser/|")});
    }

    // A Modbus point can't move to a CAN channel. Planning lists the change with a problem, and
    // applying that plan must fail with the very same text, so what was shown in the plan and what
    // is reported later agree.
    void incompatibleTargetIsListedWithTheResolverProblem()
    {
        const Project project = widgetsOnly(R"([{"id": "tcp", "type": "TcpConfigCard", "properties": {}},
            {"id": "can", "type": "CanConfigCard", "properties": {"canChannels": [{"id": "CAN0"}]}}])",
                                            R"({"points": [{"name": "p", "binding": {"parseMode": "Modbus", "sourceCardId": "tcp"}}]})");
        RouteMigrationSpec migration;
        migration.mappings = {mapping(QStringLiteral("tcp"), {}, QStringLiteral("can"), QStringLiteral("CAN0"))};
        const QList<RouteChange> changes = planRouteMigration(project, migration).changes;
        QCOMPARE(changes.size(), 1);
        QVERIFY(!changes.first().problem.isEmpty());
        QString error;
        // Applying takes a project it may modify, so it is given a copy of the const one.
        Project copy = project;
        QVERIFY(!applyRouteMigration(copy, RouteMigrationPlan{changes, {}}, &error));
        QCOMPARE(error, changes.first().problem);
    }

    // The card's single channel changes from CAN0 to CAN1. Monitor mon1 names CAN0 and has to
    // follow. Monitor mon has no endpoint and listens to the whole card, so pinning it to CAN1
    // would narrow what it shows.
    void cardChangeLeavesWholeCardListenersAlone()
    {
        const QByteArray before = R"([{"id": "can", "type": "CanConfigCard", "properties": {"canChannels": [{"id": "CAN0"}]}},
            {"id": "mon", "type": "CanMonitor", "properties": {"sourceCardId": "can"}},
            {"id": "mon1", "type": "CanMonitor", "properties": {"sourceCardId": "can", "sourceEndpoint": "CAN0"}}])";
        const QByteArray after = R"([{"id": "can", "type": "CanConfigCard", "properties": {"canChannels": [{"id": "CAN1"}]}},
            {"id": "mon", "type": "CanMonitor", "properties": {"sourceCardId": "can"}},
            {"id": "mon1", "type": "CanMonitor", "properties": {"sourceCardId": "can", "sourceEndpoint": "CAN0"}}])";
        const Project current = widgetsOnly(before);
        const Project changed = widgetsOnly(after);
        const RouteMigrationSpec migration = cardRouteMigrationSpec(current, current.widgets.at(0).toObject(),
                                                               changed.widgets.at(0).toObject());
        // Uses are taken from the current project, but CAN1 exists just in the changed one.
        // Passing that as the third argument lets the target be judged against the edited card,
        // and the expected line accordingly ends without a problem.
        const RouteMigrationPlan plan = planRouteMigration(current, migration, &changed);
        QCOMPARE(changeLines(plan.changes), QStringList{QStringLiteral("3|mon1|-1|can/CAN0>can/CAN1|")});
    }

    // Followers are owners whose data moves because a point they depend on moves, without a route
    // of their own being rewritten. Changing p1 affects the calculated point calc, the owner A1
    // and the added button that writes p1.
    void followersThroughCalculatedPointsAndWritingWidgets()
    {
        Project project = plant();
        QJsonArray widgets = project.widgets;
        widgets.append(objectFromJson(R"({"id": "wr", "type": "PushButton", "properties": {"commandMode": "Modbus", "mbWritePoint": "p1"}})"));
        project.widgets = widgets;
        RouteMigrationSpec migration;
        migration.mappings = {mapping(QStringLiteral("ser"), {}, QStringLiteral("tcp"), {})};
        const RouteMigrationPlan plan = planRouteMigration(project, migration);
        QStringList lines;
        for (const RouteFollower &follower : plan.followers)
            lines.append(QStringLiteral("%1|%2|%3").arg(int(follower.ownerKind)).arg(follower.ownerId, follower.points.join(u',')));
        // The checks use contains, so further followers in the fixture don't break the test. The
        // joined list is printed on failure to show what was found instead.
        QVERIFY2(lines.contains(QStringLiteral("0|calc|p1")), qPrintable(lines.join(u';')));
        QVERIFY2(lines.contains(QStringLiteral("1|A1|p1")), qPrintable(lines.join(u';')));
        QVERIFY2(lines.contains(QStringLiteral("3|wr|p1")), qPrintable(lines.join(u';')));
        // The button has to appear as a follower and not as a change. Its writes go through p1, so
        // there is no route in the button to rewrite.
        for (const RouteChange &change : plan.changes)
            QVERIFY(change.owner != u"wr");
    }

    // Plans are built by hand here to reach states that planning would not produce, such as a
    // project edited after the preview. The base change moves p1 from ser to tcp and is valid by
    // itself; the other rows alter one aspect of it or put a bad change after it.
    void applyRefusesAndLeavesTheProjectUntouched_data()
    {
        QTest::addColumn<QList<RouteChange>>("changes");
        QTest::addColumn<QString>("error");
        const DataRoute ser{QStringLiteral("ser"), QString()};
        const DataRoute tcp{QStringLiteral("tcp"), QString()};
        const RouteChange good{RouteUseKind::DevicePoint, QStringLiteral("p1"), -1, ser, tcp, QString()};
        RouteChange withProblem = good;
        withProblem.owner = QStringLiteral("n1");
        withProblem.kind = RouteUseKind::WidgetBinding;
        withProblem.problem = QStringLiteral("坏");
        // The valid change comes first on purpose. If changes were written one by one as they were
        // checked, p1 would already be altered when the second one fails, and the comparison of
        // the project bytes would show it.
        QTest::newRow("planned problem") << QList<RouteChange>{good, withProblem} << QStringLiteral("坏");
        // The point exists but is calculated, so it has no device route to replace. It is reported
        // like an object that has changed since the preview.
        QTest::newRow("calculated point") << QList<RouteChange>{RouteChange{RouteUseKind::DevicePoint, QStringLiteral("calc"), -1,
                                                                             ser, tcp, QString()}}
                                           << QStringLiteral("迁移对象已变化，请重新预览");
        QTest::newRow("duplicate in plan") << QList<RouteChange>{good, good} << QStringLiteral("迁移对象重复：p1");
        RouteChange moved = good;
        moved.from = DataRoute{QStringLiteral("can"), QString()};
        // The change claims to start from can while p1 still stores ser. Comparing the recorded
        // source with the stored route keeps an old plan from overwriting a newer edit.
        QTest::newRow("route edited") << QList<RouteChange>{moved} << QStringLiteral("原路由已变化，请重新预览");
        RouteChange noTarget = good;
        noTarget.to = DataRoute{QStringLiteral("@all"), QString()};
        // These targets carry no recorded problem, so the refusal shows that applying checks the
        // target again and doesn't rely on what the plan says.
        QTest::newRow("broadcast target") << QList<RouteChange>{noTarget} << QStringLiteral("请选择目标连接");
        RouteChange gone = good;
        gone.to = DataRoute{QStringLiteral("gone"), QString()};
        QTest::newRow("target deleted") << QList<RouteChange>{gone} << QStringLiteral("连接引用不存在：gone");
        RouteChange widgetGone{RouteUseKind::WidgetBinding, QStringLiteral("deleted"), -1, ser, tcp, QString()};
        QTest::newRow("widget deleted") << QList<RouteChange>{good, widgetGone} << QStringLiteral("迁移对象已变化，请重新预览");
    }

    void applyRefusesAndLeavesTheProjectUntouched()
    {
        QFETCH(QList<RouteChange>, changes);
        QFETCH(QString, error);
        Project project = plant();
        const QByteArray before = documentBytes(project);
        // Starts with a stale text to prove that the message is replaced and not appended to or
        // left as it was.
        QString message = QStringLiteral("stale");
        QVERIFY(!applyRouteMigration(project, RouteMigrationPlan{changes, {}}, &message));
        QCOMPARE(message, error);
        QCOMPARE(documentBytes(project), before);
        // The error pointer is optional, and leaving it out must not turn the refusal into a
        // success.
        QVERIFY(!applyRouteMigration(project, RouteMigrationPlan{changes, {}}));
    }

    // Two widgets carry the id w and both match the recorded source route, so the change could
    // mean either. Applying refuses instead of picking the first one.
    void applyRefusesWidgetsSharingAnId()
    {
        Project project = widgetsOnly(R"([{"id": "ser", "type": "SerialConfigCard", "properties": {}},
            {"id": "tcp", "type": "TcpConfigCard", "properties": {}},
            {"id": "w", "type": "NumericDisplay", "properties": {}, "binding": {"key": "a", "sourceCardId": "ser"}},
            {"id": "w", "type": "NumericDisplay", "properties": {}, "binding": {"key": "b", "sourceCardId": "ser"}}])");
        const QByteArray before = documentBytes(project);
        const RouteChange change{RouteUseKind::WidgetBinding, QStringLiteral("w"), -1, {QStringLiteral("ser"), {}},
                                 {QStringLiteral("tcp"), {}}, QString()};
        QString error;
        QVERIFY(!applyRouteMigration(project, RouteMigrationPlan{{change}, {}}, &error));
        QCOMPARE(error, QStringLiteral("迁移对象重复：w"));
        QCOMPARE(documentBytes(project), before);
    }

    // The second p is calculated and has no binding, so it would not be found among the route
    // uses. The duplicate check must therefore look at all points by name and not just at those
    // with a route.
    void applyRefusesAPointWhoseNameAnotherPointShares()
    {
        Project project = widgetsOnly(R"([{"id": "ser", "type": "SerialConfigCard", "properties": {}},
            {"id": "tcp", "type": "TcpConfigCard", "properties": {}}])",
                                      R"({"points": [{"name": "p", "binding": {"key": "a", "sourceCardId": "ser"}},
            {"name": "p", "expression": "1"}]})");
        const QByteArray before = documentBytes(project);
        const RouteChange change{RouteUseKind::DevicePoint, QStringLiteral("p"), -1, {QStringLiteral("ser"), {}},
                                 {QStringLiteral("tcp"), {}}, QString()};
        QString error;
        QVERIFY(!applyRouteMigration(project, RouteMigrationPlan{{change}, {}}, &error));
        QCOMPARE(error, QStringLiteral("迁移对象重复：p"));
        QCOMPARE(documentBytes(project), before);
    }

    // Same rule for widgets: the second w is a label without any route, but sharing the id is
    // enough to make the owner ambiguous.
    void applyRefusesAWidgetWhoseIdAnotherNodeShares()
    {
        Project project = widgetsOnly(R"([{"id": "ser", "type": "SerialConfigCard", "properties": {}},
            {"id": "tcp", "type": "TcpConfigCard", "properties": {}},
            {"id": "w", "type": "NumericDisplay", "properties": {}, "binding": {"key": "a", "sourceCardId": "ser"}},
            {"id": "w", "type": "Label", "properties": {"text": "x"}}])");
        const QByteArray before = documentBytes(project);
        const RouteChange change{RouteUseKind::WidgetBinding, QStringLiteral("w"), -1, {QStringLiteral("ser"), {}},
                                 {QStringLiteral("tcp"), {}}, QString()};
        QString error;
        QVERIFY(!applyRouteMigration(project, RouteMigrationPlan{{change}, {}}, &error));
        QCOMPARE(error, QStringLiteral("迁移对象重复：w"));
        QCOMPARE(documentBytes(project), before);
    }

    // An empty plan counts as success and clears the old error text. After that, one call writes
    // the applicable part of a plan built from three mappings, including a chart curve and a
    // monitor.
    void applyWritesEveryKindInOneCall()
    {
        Project project = plant();
        QString error = QStringLiteral("stale");
        QVERIFY(applyRouteMigration(project, RouteMigrationPlan(), &error));
        QVERIFY(error.isEmpty());

        RouteMigrationSpec migration;
        migration.includeCanvas = true;
        migration.mappings = {mapping(QStringLiteral("ser"), {}, QStringLiteral("can"), QStringLiteral("CAN0")),
                         mapping(QStringLiteral("ser"), QStringLiteral("x"), QStringLiteral("tcp"), {}),
                         mapping(QStringLiteral("can"), QStringLiteral("CAN1"), QStringLiteral("can"), QStringLiteral("CAN0"))};
        RouteMigrationPlan plan = planRouteMigration(project, migration);
        // Key-value readings do not fit a CAN channel; keep only changes that can be applied.
        QList<RouteChange> usable;
        for (const RouteChange &change : plan.changes) {
            if (change.problem.isEmpty())
                usable.append(change);
        }
        QVERIFY2(applyRouteMigration(project, RouteMigrationPlan{usable, {}}, &error), qPrintable(error));

        // Index 4 is the chart and 5 the monitor in the fixture's widget array, so inserting a
        // widget before them in the fixture breaks these lookups.
        const QJsonObject chart = project.widgets.at(4).toObject().value(QLatin1String("properties")).toObject();
        QCOMPARE(chart.value(QLatin1String("_curve_0_sourceCardId")).toString(), QStringLiteral("tcp"));
        // The curve moved from ser/x to tcp without endpoint, so the old endpoint member has to be
        // gone. A leftover x would be read as an endpoint of tcp. The curve's name is untouched.
        QVERIFY(!chart.contains(QLatin1String("_curve_0_sourceEndpoint")));
        QCOMPARE(chart.value(QLatin1String("_curve_0_name")).toString(), QStringLiteral("A"));
        const QJsonObject monitor = project.widgets.at(5).toObject().value(QLatin1String("properties")).toObject();
        QCOMPARE(monitor.value(QLatin1String("sourceEndpoint")).toString(), QStringLiteral("CAN0"));
        // The changes filtered out earlier were not written, so a second plan finds them again
        // with their problems. Those that were applied must not come back.
        QVERIFY(!planRouteMigration(project, migration).changes.contains(usable.first()));
        for (const RouteChange &change : planRouteMigration(project, migration).changes)
            QVERIFY(!change.problem.isEmpty());
    }

    // The button has two routes, one in its binding and one for sending. Two changes with the same
    // owner are no duplicates when their kinds differ. A binding is rewritten in the binding
    // object, while send and listen routes live in the properties under different member names.
    void applyWritesSendBindingAndListenRoutesInOneCall()
    {
        Project project = widgetsOnly(R"([{"id": "ser", "type": "SerialConfigCard", "properties": {}},
            {"id": "tcp", "type": "TcpConfigCard", "properties": {}},
            {"id": "can", "type": "CanConfigCard", "properties": {"canChannels": [{"id": "CAN0"}, {"id": "CAN1"}]}},
            {"id": "btn", "type": "PushButton", "binding": {"key": "k", "sourceCardId": "ser"},
             "properties": {"commandMode": "HEX", "command": "01", "commandTargetId": "ser", "commandEndpoint": "old"}},
            {"id": "mon", "type": "CanMonitor", "properties": {"sourceCardId": "can", "sourceEndpoint": "CAN1", "displayMode": "滚动日志"}}])");
        const DataRoute ser{QStringLiteral("ser"), QString()};
        const DataRoute tcp{QStringLiteral("tcp"), QString()};
        // The tcp card lists no targets, yet the host:port endpoint of the send change is accepted
        // and written as given.
        const QList<RouteChange> changes{
            {RouteUseKind::WidgetBinding, QStringLiteral("btn"), -1, ser, tcp, QString()},
            {RouteUseKind::DirectSend, QStringLiteral("btn"), -1, {QStringLiteral("ser"), QStringLiteral("old")},
             {QStringLiteral("tcp"), QStringLiteral("10.0.0.1:502")}, QString()},
            {RouteUseKind::ListenRoute, QStringLiteral("mon"), -1, {QStringLiteral("can"), QStringLiteral("CAN1")},
             {QStringLiteral("can"), QStringLiteral("CAN0")}, QString()}};
        QString error;
        QVERIFY2(applyRouteMigration(project, RouteMigrationPlan{changes, {}}, &error), qPrintable(error));
        const QJsonObject button = project.widgets.at(3).toObject();
        QCOMPARE(button.value(QLatin1String("binding")).toObject(), objectFromJson(R"({"key": "k", "sourceCardId": "tcp"})"));
        QCOMPARE(button.value(QLatin1String("properties")).toObject(),
                 objectFromJson(R"({"commandMode": "HEX", "command": "01", "commandTargetId": "tcp", "commandEndpoint": "10.0.0.1:502"})"));
        QCOMPARE(project.widgets.at(4).toObject().value(QLatin1String("properties")).toObject(),
                 objectFromJson(R"({"sourceCardId": "can", "sourceEndpoint": "CAN0", "displayMode": "滚动日志"})"));
    }

    // The widget sits in the children of a group box. JSON values are copies, so the edited child
    // has to be stored back through the children array and the box up to the top-level list; the
    // checks therefore read it again from the project. Its sibling must stay as it was and keep
    // its position.
    void applyChangesANestedWidgetInPlace()
    {
        Project project = widgetsOnly(R"([{"id": "tcp", "type": "TcpConfigCard", "properties": {}},
            {"id": "ser", "type": "SerialConfigCard", "properties": {}},
            {"id": "box", "type": "GroupBox", "properties": {"title": "A"}, "children": [
                {"id": "keep", "type": "Label", "properties": {"text": "x"}},
                {"id": "n", "type": "NumericDisplay", "properties": {}, "binding": {"key": "k", "sourceCardId": "ser", "sourceEndpoint": "e"}}]}])");
        const QJsonObject keep = project.widgets.at(2).toObject().value(QLatin1String("children")).toArray().at(0).toObject();
        const RouteChange nested{RouteUseKind::WidgetBinding, QStringLiteral("n"), -1,
                                 {QStringLiteral("ser"), QStringLiteral("e")}, {QStringLiteral("tcp"), {}}, QString()};
        QString error;
        QVERIFY2(applyRouteMigration(project, RouteMigrationPlan{{nested}, {}}, &error), qPrintable(error));
        const QJsonArray children = project.widgets.at(2).toObject().value(QLatin1String("children")).toArray();
        QCOMPARE(children.at(0).toObject(), keep);
        // The source had endpoint e and the target has none, so sourceEndpoint disappears from the
        // binding while the key stays.
        QCOMPARE(children.at(1).toObject().value(QLatin1String("binding")).toObject(),
                 objectFromJson(R"({"key": "k", "sourceCardId": "tcp"})"));
    }
};

TMSL_TEST_APPLESS_MAIN(TstRouteMigration)
#include "tst_route_migration.moc"
