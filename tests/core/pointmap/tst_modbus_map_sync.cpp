/*
 * Checks how a Modbus point map is synced into a project and read back out of it. A project loaded
 * from a JSON fixture and a seven-point map built in code are fed to planModbusPointSync, whose
 * plan lists one change per map point; applyModbusPointSync then writes such a plan into the
 * project, and extractModbusMapFromProject goes the opposite way. The tests tie these together:
 * applied points are compared with planned ones, and an applied project is extracted and planned
 * again to show that nothing is left to change. Serialized project bytes taken before a call show
 * that planning, extraction and refused applies leave the project as it was. Many expectations
 * address points by position, so the order of points in the fixture and in the map matters.
 */
#include "core/pointmap/modbus_map_sync.h"

#include "core/document/project.h"
#include "tests/support/test_main.h"
#include "tests/support/test_support.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace tmsl;

namespace {

// Register order text as stored in a binding. mergedPoint and the plan write it when neither the
// map point nor the device of these tests names another order.
const QString kWordsBigEndian = QStringLiteral("大端(AB CD)");
// Route used by most tests: card mb1 with an empty endpoint. With an empty endpoint, merged
// bindings carry no sourceEndpoint key.
const DataRoute kRoute{QStringLiteral("mb1"), QString()};

// Loads a fresh project for each caller, so a test may change its copy freely. If the file can't
// be opened the result is a default Project with no points, which initTestCase turns into a clear
// failure.
Project fixtureProject()
{
    QFile file(test::testDataDir(__FILE__) + QStringLiteral("/fixtures/modbus_map/sync_project.json"));
    if (!file.open(QIODevice::ReadOnly))
        return Project();
    return Project::fromTrustedJson(QJsonDocument::fromJson(file.readAll()).object());
}

// Serializes the whole project so that two states can be compared in one step. QJsonObject keeps
// its keys sorted, so the order in which keys were inserted does not affect the bytes.
QByteArray bytesOf(const Project &project)
{
    return QJsonDocument(project.toJson()).toJson(QJsonDocument::Compact);
}

// Returns the points by value; a missing or non-array "points" entry gives an empty array. Edits
// to the result reach the project only through setPoints.
QJsonArray pointsOf(const Project &project)
{
    return project.logic.value(QLatin1String("points")).toArray();
}

void setPoints(Project &project, const QJsonArray &points)
{
    project.logic.insert(QStringLiteral("points"), points);
}

// Fills the identity, location and type of a map point and leaves scale, offset, access, poll
// period and the rest at their defaults, so a test sets just the fields it is about.
ModbusMapPoint mapPoint(const QString &key, const QString &name, const QString &area, int address,
                        const QString &dataType = QStringLiteral("uint16"))
{
    ModbusMapPoint point;
    point.key = key;
    point.name = name;
    point.area = area;
    point.address = address;
    point.dataType = dataType;
    return point;
}

// The map the fixture project is planned against.
ModbusMap fixtureMap()
{
    // Tests pick these points by index: 0 T1, 1 P1, 2 F1, 3 S1, 4 N1, 5 X1, 6 C1. Reordering or
    // inserting points shifts those lookups as well as the expected summaries; append new ones at
    // the end.
    ModbusMap map;
    // Equals the slave that modbusRouteDefaultSlave gives for card mb1, so project points on that
    // card without their own slave filter fall within this map.
    map.device.defaultSlave = 3;
    ModbusMapPoint temperature = mapPoint(QStringLiteral("T1"), QStringLiteral("温度计"), QStringLiteral("hr"), 100,
                                          QStringLiteral("float32"));
    temperature.scale = 0.1;
    temperature.unit = QStringLiteral("℃");
    temperature.min = -40;
    ModbusMapPoint pressure = mapPoint(QStringLiteral("P1"), QStringLiteral("压力"), QStringLiteral("hr"), 9);
    pressure.access = ModbusAccess::RW;
    pressure.group = QStringLiteral("测量");
    ModbusMapPoint flow = mapPoint(QStringLiteral("F1"), QStringLiteral("flow"), QStringLiteral("ir"), 20);
    ModbusMapPoint state = mapPoint(QStringLiteral("S1"), QStringLiteral("状态"), QStringLiteral("hr"), 40);
    state.enumTable = QStringLiteral("state");
    ModbusMapPoint fresh = mapPoint(QStringLiteral("N1"), QStringLiteral("Temp"), QStringLiteral("hr"), 60);
    fresh.decimals = 2;
    ModbusMapPoint otherSlave = mapPoint(QStringLiteral("X1"), QStringLiteral("x1"), QStringLiteral("hr"), 30);
    ModbusMapPoint coil = mapPoint(QStringLiteral("C1"), QStringLiteral("线圈点"), QStringLiteral("co"), 5,
                                   QStringLiteral("bool"));
    coil.access = ModbusAccess::RW;
    map.points = {temperature, pressure, flow, state, fresh, otherSlave, coil};
    map.enums.insert(QStringLiteral("state"), QStringLiteral("0=停\n1=开"));
    return map;
}

// "kind index name" of each change.
QStringList summary(const ModbusPointSyncPlan &plan)
{
    // Indexed by the numeric value of ModbusPointChange::Kind, so the order must follow the enum's
    // declaration; a new kind needs an entry here, or the lookup runs past the array.
    static const char *kinds[] = {"Add", "Update", "Unchanged", "Invalid"};
    QStringList result;
    // Each entry reads kind, map key, project index, name, as in "Update T1 0 温度". An added point
    // has index -1. An invalid change has an empty data point, so its text ends in a space:
    // "Invalid T1 -1 ".
    for (const ModbusPointChange &change : plan.changes)
        result.append(QStringLiteral("%1 %2 %3 %4")
                          .arg(QLatin1String(kinds[int(change.kind)]), change.key)
                          .arg(change.projectIndex)
                          .arg(change.dataPoint.value(QLatin1String("name")).toString()));
    return result;
}

QJsonObject bindingOf(const QJsonObject &dataPoint)
{
    return dataPoint.value(QLatin1String("binding")).toObject();
}

// Builds a project point on card mb1. The parse mode and card are inserted after the copy, so they
// override the same keys in the given binding; sourceEndpoint is present only if the caller
// supplies it.
QJsonObject modbusPoint(const QString &name, const QJsonObject &binding)
{
    QJsonObject full = binding;
    full.insert(QStringLiteral("parseMode"), QStringLiteral("Modbus"));
    full.insert(QStringLiteral("sourceCardId"), QStringLiteral("mb1"));
    return QJsonObject{{QStringLiteral("name"), name}, {QStringLiteral("binding"), full}};
}

} // namespace

// Each slot builds its own project and map, so the tests share no state and can run singly or in
// any order.
class TstModbusMapSync : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test skips the remaining tests when initTestCase fails, so an absent fixture is reported
    // once here instead of as a series of confusing mismatches.
    void initTestCase()
    {
        QVERIFY2(!pointsOf(fixtureProject()).isEmpty(), "fixtures/modbus_map/sync_project.json not found");
    }

    // The slave comes from mbSlaveFilter if that is a whole number of at least 0; otherwise the
    // fallback passed by the caller, here 9, is used. The string "4" is not converted and 2.5 is
    // not rounded. 0 is a real value and must not be mistaken for "not set".
    void pointSlave_data()
    {
        QTest::addColumn<QJsonObject>("binding");
        QTest::addColumn<int>("slave");
        QTest::newRow("missing") << QJsonObject() << 9;
        QTest::newRow("-1") << QJsonObject{{"mbSlaveFilter", -1}} << 9;
        QTest::newRow("text") << QJsonObject{{"mbSlaveFilter", "4"}} << 9;
        QTest::newRow("fraction") << QJsonObject{{"mbSlaveFilter", 2.5}} << 9;
        QTest::newRow("0") << QJsonObject{{"mbSlaveFilter", 0}} << 0;
        QTest::newRow("4") << QJsonObject{{"mbSlaveFilter", 4}} << 4;
    }
    void pointSlave()
    {
        QFETCH(QJsonObject, binding);
        QFETCH(int, slave);
        QCOMPARE(modbusPointSlave(binding, 9), slave);
    }

    // The default slave is read from the card the route names, including a card nested inside
    // another structure. An unknown card, the broadcast id "@all", an empty id and a card without
    // modbusSlave all give 1.
    void routeDefaultSlave_data()
    {
        QTest::addColumn<QString>("linkId");
        QTest::addColumn<int>("slave");
        QTest::newRow("nested card") << QStringLiteral("mb1") << 3;
        QTest::newRow("card without modbusSlave") << QStringLiteral("mb2") << 1;
        QTest::newRow("missing card") << QStringLiteral("mb9") << 1;
        QTest::newRow("broadcast") << QStringLiteral("@all") << 1;
        QTest::newRow("empty") << QString() << 1;
    }
    void routeDefaultSlave()
    {
        QFETCH(QString, linkId);
        QFETCH(int, slave);
        QCOMPARE(modbusRouteDefaultSlave(fixtureProject(), DataRoute{linkId, QString()}), slave);
    }

    // applyToBinding edits an existing binding in place: it overwrites or removes the mb* keys it
    // owns and leaves foreign keys such as "other" alone.
    void applyToBindingWritesTheMapKeys()
    {
        ModbusMapDevice device;
        device.defaultSlave = 7;
        device.defaultPollMs = 250;
        device.defaultRegOrder = QStringLiteral("小端(CD AB)");
        ModbusMapPoint coil = mapPoint(QStringLiteral("C1"), QStringLiteral("c"), QStringLiteral("co"), 5, QStringLiteral("bool"));
        coil.access = ModbusAccess::W;
        coil.writeFunction = 5;
        coil.scale = 2;
        coil.offset = -1;
        // The old mbScale of 9 must be replaced by 2, which shows that stale scaling does not
        // survive.
        QJsonObject binding{{"mbScale", 9}, {"other", "kept"}};
        coil.applyToBinding(binding, device);
        // The map's short codes are translated for the project: area "co" becomes "线圈", and type
        // "bool" on a coil is stored as "uint16" with mbBit -1. Slave 7, period 250 and the
        // register order come from the device, since the point sets none of its own.
        QCOMPARE(binding, (QJsonObject{{"other", "kept"},
                                       {"mbMapKey", "C1"},
                                       {"mbArea", "线圈"},
                                       {"mbRegIndex", 5},
                                       {"mbBit", -1},
                                       {"mbDataType", "uint16"},
                                       {"mbRegOrder", "小端(CD AB)"},
                                       {"mbSlaveFilter", 7},
                                       {"mbPeriod", 250},
                                       {"mbAccess", "W"},
                                       {"mbWriteFunc", 5},
                                       {"mbScale", 2},
                                       {"mbOffset", -1}}));

        // Neutral values remove their keys; an own poll period and register order win.
        ModbusMapPoint plain = mapPoint(QStringLiteral("P"), QStringLiteral("p"), QStringLiteral("ir"), 3, QStringLiteral("int32"));
        plain.pollMs = 40;
        plain.regOrder = QStringLiteral("大端字节交换(BA DC)");
        // Applied to the binding the coil just filled, so the keys for write function, scale and
        // offset exist beforehand and their absence below proves removal.
        plain.applyToBinding(binding, device);
        QCOMPARE(binding.value(QLatin1String("mbArea")), QJsonValue(QStringLiteral("输入寄存器")));
        QCOMPARE(binding.value(QLatin1String("mbDataType")), QJsonValue(QStringLiteral("int32")));
        QCOMPARE(binding.value(QLatin1String("mbPeriod")), QJsonValue(40));
        QCOMPARE(binding.value(QLatin1String("mbRegOrder")), QJsonValue(QStringLiteral("大端字节交换(BA DC)")));
        QCOMPARE(binding.value(QLatin1String("mbAccess")), QJsonValue(QStringLiteral("R")));
        QVERIFY(!binding.contains(QLatin1String("mbWriteFunc")));
        QVERIFY(!binding.contains(QLatin1String("mbScale")));
        QVERIFY(!binding.contains(QLatin1String("mbOffset")));

        // An area code with no translation writes an empty mbArea; the "输入寄存器" left by the
        // previous call must not linger and make the binding look valid.
        plain.area = QStringLiteral("xx");
        plain.applyToBinding(binding, device);
        QCOMPARE(binding.value(QLatin1String("mbArea")), QJsonValue(QString()));
    }

    // mergedPoint lays a map point over an existing project point. Fields the map governs are set
    // or removed to match it, while fields it knows nothing about, such as id, staleAfterMs and
    // jsonKey, pass through.
    void mergedPointSetsOrRemovesTheMapFields()
    {
        const QJsonObject existing{{"id", "p7"},
                                   {"name", "旧名"},
                                   {"group", "g"},
                                   {"unit", "V"},
                                   {"enumTable", "t"},
                                   {"description", "d"},
                                   {"decimals", 3},
                                   {"defaultValue", 1},
                                   {"min", 0},
                                   {"max", 9},
                                   {"staleAfterMs", 100},
                                   {"binding", QJsonObject{{"parseMode", "JSON"},
                                                           {"sourceCardId", "old"},
                                                           {"sourceEndpoint", "COM3"},
                                                           {"jsonKey", "v"}}}};
        ModbusMapPoint plain = mapPoint(QStringLiteral("K"), QStringLiteral("k"), QStringLiteral("hr"), 7);
        // -1 stands for "no decimals given", so the existing value 3 is removed. Compare decimals
        // 0 further down, which is a real setting and is written.
        plain.decimals = -1;
        ModbusMapDevice device;
        device.defaultSlave = 4;
        // Group, unit, enum table, description, default value, min and max are dropped because the
        // map point leaves them unset. The old endpoint COM3 goes too, since the route has none. A
        // period of 0 is still written, unlike neutral scale and offset.
        QCOMPARE(mergedPoint(existing, QStringLiteral("新名"), plain, device, kRoute),
                 (QJsonObject{{"id", "p7"},
                              {"name", "新名"},
                              {"staleAfterMs", 100},
                              {"binding", QJsonObject{{"parseMode", "Modbus"},
                                                      {"sourceCardId", "mb1"},
                                                      {"jsonKey", "v"},
                                                      {"mbMapKey", "K"},
                                                      {"mbArea", "保持寄存器"},
                                                      {"mbRegIndex", 7},
                                                      {"mbBit", -1},
                                                      {"mbDataType", "uint16"},
                                                      {"mbRegOrder", kWordsBigEndian},
                                                      {"mbSlaveFilter", 4},
                                                      {"mbPeriod", 0},
                                                      {"mbAccess", "R"}}}}));

        ModbusMapPoint full = plain;
        full.group = QStringLiteral("测量");
        full.unit = QStringLiteral("kPa");
        full.enumTable = QStringLiteral("state");
        full.description = QStringLiteral("说明");
        full.decimals = 0;
        full.defaultValue = 2.5;
        full.min = -1;
        full.max = 1e6;
        // Merging into an empty object is how a new point comes about. This route has an endpoint,
        // so sourceEndpoint is expected in the binding.
        const QJsonObject fresh = mergedPoint(QJsonObject(), QStringLiteral("n"), full, device,
                                              DataRoute{QStringLiteral("tcp1"), QStringLiteral("10.0.0.2:502")});
        QCOMPARE(fresh.value(QLatin1String("group")), QJsonValue(QStringLiteral("测量")));
        QCOMPARE(fresh.value(QLatin1String("unit")), QJsonValue(QStringLiteral("kPa")));
        QCOMPARE(fresh.value(QLatin1String("enumTable")), QJsonValue(QStringLiteral("state")));
        QCOMPARE(fresh.value(QLatin1String("description")), QJsonValue(QStringLiteral("说明")));
        QCOMPARE(fresh.value(QLatin1String("decimals")), QJsonValue(0));
        QCOMPARE(fresh.value(QLatin1String("defaultValue")), QJsonValue(2.5));
        QCOMPARE(fresh.value(QLatin1String("min")), QJsonValue(-1));
        QCOMPARE(fresh.value(QLatin1String("max")), QJsonValue(1e6));
        QCOMPARE(bindingOf(fresh).value(QLatin1String("sourceCardId")), QJsonValue(QStringLiteral("tcp1")));
        QCOMPARE(bindingOf(fresh).value(QLatin1String("sourceEndpoint")), QJsonValue(QStringLiteral("10.0.0.2:502")));
    }

    // A map point is looked up in the project by its stored map key, then by name, then by
    // register location. F1 shows the last step: its map name is "flow" while project point 2 is
    // called "流量", yet area and address agree.
    void planMatchesByKeyNameAndLocation()
    {
        const Project project = fixtureProject();
        const QByteArray before = bytesOf(project);
        QString error;
        const auto plan = planModbusPointSync(project, fixtureMap(), kRoute, &error);
        QVERIFY2(plan, qPrintable(error));
        QCOMPARE(bytesOf(project), before);
        // Updates keep the project's name, even where the map differs ("温度" against "温度计") or the
        // name has spaces around it. New points take the map's name, made unique with a suffix:
        // N1's "Temp" becomes "Temp_3".
        QCOMPARE(summary(*plan), (QStringList{QStringLiteral("Update T1 0 温度"), QStringLiteral("Update P1 1  压力 "),
                                              QStringLiteral("Update F1 2 流量"), QStringLiteral("Update S1 7 状态"),
                                              QStringLiteral("Add N1 -1 Temp_3"), QStringLiteral("Add X1 -1 x1"),
                                              QStringLiteral("Add C1 -1 线圈点")}));
        // The plan carries enum tables apart from the points. S1 is reported as an update because
        // of its table, although its data point stays the same.
        QCOMPARE(plan->enumTables, (QJsonObject{{"state", "0=停\n1=开"}}));

        const QJsonObject temperature = plan->changes.at(0).dataPoint;
        // Comparing the whole object also catches leftover keys. staleAfterMs and expression
        // survive from the project, while T1's key, location, scale, unit and min come from the
        // map.
        QCOMPARE(temperature,
                 (QJsonObject{{"name", "温度"},
                              {"unit", "℃"},
                              {"min", -40},
                              {"staleAfterMs", 5000},
                              {"binding", QJsonObject{{"parseMode", "Modbus"},
                                                      {"sourceCardId", "mb1"},
                                                      {"expression", "value"},
                                                      {"mbMapKey", "T1"},
                                                      {"mbArea", "保持寄存器"},
                                                      {"mbRegIndex", 100},
                                                      {"mbBit", -1},
                                                      {"mbDataType", "float32"},
                                                      {"mbRegOrder", kWordsBigEndian},
                                                      {"mbSlaveFilter", 3},
                                                      {"mbPeriod", 0},
                                                      {"mbAccess", "R"},
                                                      {"mbScale", 0.1}}}}));
        const QJsonObject pressure = plan->changes.at(1).dataPoint;
        QCOMPARE(pressure.value(QLatin1String("group")), QJsonValue(QStringLiteral("测量")));
        QCOMPARE(bindingOf(pressure).value(QLatin1String("mbMapKey")), QJsonValue(QStringLiteral("P1")));
        QCOMPARE(bindingOf(pressure).value(QLatin1String("mbAccess")), QJsonValue(QStringLiteral("RW")));
        // The state point itself is unchanged; only its enum table differs.
        QCOMPARE(plan->changes.at(3).dataPoint, pointsOf(project).at(7).toObject());

        const QJsonObject coil = plan->changes.at(6).dataPoint;
        QCOMPARE(bindingOf(coil).value(QLatin1String("mbDataType")), QJsonValue(QStringLiteral("uint16")));
        QCOMPARE(bindingOf(coil).value(QLatin1String("mbArea")), QJsonValue(QStringLiteral("线圈")));
        QCOMPARE(plan->changes.at(4).dataPoint.value(QLatin1String("decimals")), QJsonValue(2));
    }

    // Multiplying by 1 changes nothing, so a scale of 1 is expressed by leaving mbScale out rather
    // than by storing 1. The same holds for a default offset and write function.
    void planRemovesNeutralScaling()
    {
        ModbusMap map = fixtureMap();
        map.points[0].scale = 1;
        const auto plan = planModbusPointSync(fixtureProject(), map, kRoute);
        QVERIFY(plan);
        const QJsonObject binding = bindingOf(plan->changes.at(0).dataPoint);
        QVERIFY(!binding.contains(QLatin1String("mbScale")));
        QVERIFY(!binding.contains(QLatin1String("mbOffset")));
        QVERIFY(!binding.contains(QLatin1String("mbWriteFunc")));
    }

    // Matching is confined to the map's slave. With slave 5, X1 finds project point 5, which a map
    // for slave 3 does not see and adds anew. T1 goes the other way: the point holding that key
    // belongs to slave 3, so here it is added.
    void planSeesOnlyTheMapSlave()
    {
        ModbusMap map;
        map.device.defaultSlave = 5;
        map.points = {mapPoint(QStringLiteral("X1"), QStringLiteral("其他"), QStringLiteral("hr"), 31),
                      mapPoint(QStringLiteral("T1"), QStringLiteral("t"), QStringLiteral("hr"), 50)};
        const auto plan = planModbusPointSync(fixtureProject(), map, kRoute);
        QVERIFY(plan);
        QCOMPARE(summary(*plan), (QStringList{QStringLiteral("Update X1 5 其他从站"), QStringLiteral("Add T1 -1 t")}));
        QCOMPARE(bindingOf(plan->changes.at(0).dataPoint).value(QLatin1String("mbSlaveFilter")), QJsonValue(5));
    }

    // The endpoint is part of what a point is matched on, so the same map key may exist once per
    // endpoint without being ambiguous.
    void planWithEndpointRoute()
    {
        Project project = fixtureProject();
        QJsonArray points = pointsOf(project);
        // This point has no mbSlaveFilter and therefore counts as the card's default slave 3, the
        // same as the map's.
        QJsonObject onEndpoint = modbusPoint(QStringLiteral("端点"), QJsonObject{{"mbMapKey", "T1"}, {"sourceEndpoint", "10.0.0.2:502"}});
        points.append(onEndpoint);
        setPoints(project, points);
        const DataRoute route{QStringLiteral("mb1"), QStringLiteral("10.0.0.2:502")};
        const auto plan = planModbusPointSync(project, fixtureMap(), route);
        QVERIFY(plan);
        // The fixture holds nine points, 0 to 8, so the appended one is 9. T1 picks it over point
        // 0, which has the same key but no endpoint.
        QCOMPARE(plan->changes.at(0).projectIndex, 9);
        QCOMPARE(bindingOf(plan->changes.at(0).dataPoint).value(QLatin1String("sourceEndpoint")),
                 QJsonValue(QStringLiteral("10.0.0.2:502")));
        // Planned on the route without endpoint, a new point carries no endpoint key.
        const auto plain = planModbusPointSync(project, fixtureMap(), kRoute);
        QVERIFY(plain);
        QVERIFY(!bindingOf(plain->changes.at(4).dataPoint).contains(QLatin1String("sourceEndpoint")));
    }

    // Two project points that fit one map point make that map point invalid instead of letting the
    // first one win. A caller that passes an issue list still gets a plan for the rest; without a
    // list the same finding makes planning fail.
    void planReportsConflicts()
    {
        Project project = fixtureProject();
        QJsonArray points = pointsOf(project);
        points.append(modbusPoint(QStringLiteral("温度2"), QJsonObject{{"mbMapKey", "T1"}, {"mbSlaveFilter", 3}}));
        // A second "流量" does no harm yet, because the map calls F1 "flow" and finds it by
        // location. The renamed map further down makes the name ambiguous.
        points.append(modbusPoint(QStringLiteral("流量"), QJsonObject{{"mbRegIndex", 77}}));
        setPoints(project, points);
        const QByteArray before = bytesOf(project);

        QList<ModbusMapIssue> issues;
        const auto plan = planModbusPointSync(project, fixtureMap(), kRoute, nullptr, &issues);
        QVERIFY(plan);
        QCOMPARE(summary(*plan).mid(0, 3), (QStringList{QStringLiteral("Invalid T1 -1 "), QStringLiteral("Update P1 1  压力 "),
                                                        QStringLiteral("Update F1 2 流量")}));
        QCOMPARE(issues.size(), 1);
        // The fields are the map point's index, the field concerned and the message.
        QCOMPARE(issues.at(0), (ModbusMapIssue{0, QStringLiteral("binding"), QStringLiteral("多个工程数据点匹配 T1")}));
        QVERIFY(plan->changes.at(0).dataPoint.isEmpty());

        QString error;
        QVERIFY(!planModbusPointSync(project, fixtureMap(), kRoute, &error));
        QCOMPARE(error, QStringLiteral("多个工程数据点匹配 T1"));
        QCOMPARE(bytesOf(project), before);

        ModbusMap byName = fixtureMap();
        // The leading space is trimmed before comparing and is absent from the message. Both
        // project points named "流量" now fit, and the ambiguous name is reported even though the
        // location alone would have singled out point 2.
        byName.points[2].name = QStringLiteral(" 流量");
        // The issue list is also an input: entries already in it count as earlier findings, so it
        // has to be emptied before it is reused.
        issues.clear();
        const auto nameConflict = planModbusPointSync(project, byName, kRoute, nullptr, &issues);
        QVERIFY(nameConflict);
        // T1 is still ambiguous and comes first in map order, so F1's conflict is the last entry.
        QCOMPARE(issues.last(), (ModbusMapIssue{2, QStringLiteral("binding"), QStringLiteral("多个工程数据点匹配 流量")}));
        QCOMPARE(nameConflict->changes.at(2).kind, ModbusPointChange::Kind::Invalid);
    }

    // An invalid map point still claims the project point it matches. Otherwise another map point
    // could take that project point over by name or location and overwrite its key.
    void planClaimsPointsOfInvalidMapPoints()
    {
        Project project = fixtureProject();
        QJsonArray points = pointsOf(project);
        QJsonObject pressure = points.at(1).toObject();
        QJsonObject binding = bindingOf(pressure);
        binding.insert(QStringLiteral("mbMapKey"), QStringLiteral("K9"));
        pressure.insert(QStringLiteral("binding"), binding);
        points.replace(1, pressure);
        setPoints(project, points);

        ModbusMap map = fixtureMap();
        ModbusMapPoint broken = mapPoint(QStringLiteral("K9"), QStringLiteral("坏点"), QStringLiteral("hr"), 200);
        // A scale must be finite and nonzero, so K9 is invalid although project point 1 carries
        // its key.
        broken.scale = 0;
        map.points.append(broken);
        QList<ModbusMapIssue> issues;
        const auto plan = planModbusPointSync(project, map, kRoute, nullptr, &issues);
        QVERIFY(plan);
        // Point 1 is claimed by K9, so P1 becomes a new point. The name "压力" is still in use
        // there, hence "压力_2".
        QCOMPARE(summary(*plan).at(1), QStringLiteral("Add P1 -1 压力_2"));
        QCOMPARE(summary(*plan).at(7), QStringLiteral("Invalid K9 -1 "));
        QCOMPARE(issues, (QList<ModbusMapIssue>{{7, QStringLiteral("scale"), QStringLiteral("缩放系数必须为有限非零数值")}}));

        QString error;
        QVERIFY(!planModbusPointSync(project, map, kRoute, &error));
        // Without an issue list the finding becomes the error text, prefixed with the map point's
        // name so the user can locate it.
        QCOMPARE(error, QStringLiteral("数据点 坏点 · 缩放系数必须为有限非零数值"));
    }

    // Findings that can't be tied to one map point stop planning altogether, even when an issue
    // list is passed.
    void planFailsOnMapLevelFindings()
    {
        ModbusMap map = fixtureMap();
        // The default poll period must be 0 or at least 20 ms, so 5 is refused. It belongs to the
        // device, not to a point.
        map.device.defaultPollMs = 5;
        QString error;
        QList<ModbusMapIssue> issues;
        QVERIFY(!planModbusPointSync(fixtureProject(), map, kRoute, &error, &issues));
        QCOMPARE(error, QStringLiteral("默认采集周期必须为 0 或至少 20 毫秒"));

        error.clear();
        // Index 42 lies outside the seven map points, so there is no change to mark invalid and
        // the plan fails with this message.
        issues = {{42, QStringLiteral("address"), QStringLiteral("点表第 43 行的 address 无效")}};
        QVERIFY(!planModbusPointSync(fixtureProject(), fixtureMap(), kRoute, &error, &issues));
        QCOMPARE(error, QStringLiteral("点表第 43 行的 address 无效"));

        // Earlier point findings make their points invalid and are kept first.
        issues = {{2, QStringLiteral("address"), QStringLiteral("点表第 4 行的 address 无效")}};
        const auto plan = planModbusPointSync(fixtureProject(), fixtureMap(), kRoute, &error, &issues);
        // Index 2 does belong to a map point, F1, so only that change turns invalid. The size
        // check shows that the earlier finding isn't reported twice.
        QVERIFY(plan);
        QCOMPARE(plan->changes.at(2).kind, ModbusPointChange::Kind::Invalid);
        QCOMPARE(issues.size(), 1);
    }

    // Applying writes what planning announced: updates replace points in place, additions follow
    // at the end in map order, and the remaining points keep their positions and contents.
    void applyChangesPointsAndTables()
    {
        Project project = fixtureProject();
        const QJsonArray before = pointsOf(project);
        const auto plan = planModbusPointSync(project, fixtureMap(), kRoute);
        QVERIFY(plan);
        QString error;
        QVERIFY2(applyModbusPointSync(project, fixtureMap(), kRoute, &error), qPrintable(error));
        const QJsonArray after = pointsOf(project);
        // Three more points: N1, X1 and C1, which land at 9, 10 and 11.
        QCOMPARE(after.size(), before.size() + 3);
        QCOMPARE(after.at(0).toObject(), plan->changes.at(0).dataPoint);
        QCOMPARE(after.at(2).toObject(), plan->changes.at(2).dataPoint);
        for (int untouched : {3, 4, 5, 6, 8})
            QCOMPARE(after.at(untouched), before.at(untouched));
        QCOMPARE(after.at(9).toObject(), plan->changes.at(4).dataPoint);
        QCOMPARE(after.at(11).toObject().value(QLatin1String("name")), QJsonValue(QStringLiteral("线圈点")));
        QCOMPARE(project.enumTables, (QJsonObject{{"state", "0=停\n1=开"}}));

        // Applying the same map again changes nothing.
        const QByteArray applied = bytesOf(project);
        // The first run stored each map key in the bindings, so the second finds all seven points
        // again, including N1 under its altered name "Temp_3", instead of adding them once more.
        QVERIFY(applyModbusPointSync(project, fixtureMap(), kRoute));
        QCOMPARE(bytesOf(project), applied);
    }

    // One bad point blocks the entire apply. T1's conflict would leave six usable changes, yet
    // none of them may reach the project.
    void applyIsAllOrNothing()
    {
        Project project = fixtureProject();
        QJsonArray points = pointsOf(project);
        points.append(modbusPoint(QStringLiteral("温度2"), QJsonObject{{"mbMapKey", "T1"}}));
        setPoints(project, points);
        const QByteArray before = bytesOf(project);
        QString error;
        QVERIFY(!applyModbusPointSync(project, fixtureMap(), kRoute, &error));
        QCOMPARE(error, QStringLiteral("多个工程数据点匹配 T1"));
        QCOMPARE(bytesOf(project), before);

        ModbusMap invalid = fixtureMap();
        invalid.points[3].enumTable = QStringLiteral("missing");
        QVERIFY(!applyModbusPointSync(project, invalid, kRoute, &error));
        // The project still contains the T1 conflict, but the missing enum table is what gets
        // reported: findings about the map itself come before conflicts with the project.
        QCOMPARE(error, QStringLiteral("数据点 状态 · 枚举表不存在：missing"));
        QCOMPARE(bytesOf(project), before);
    }

    // A map describes one slave, so points of several slaves need a filter. The keys and slave
    // columns of the failing rows are placeholders, because the test returns before reading them.
    void extractTheRoutePoints_data()
    {
        QTest::addColumn<QJsonArray>("points");
        QTest::addColumn<int>("filter"); // -1 for none
        QTest::addColumn<QString>("error");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<int>("slave");
        // The project in this test has no cards, so "a", which lacks a slave filter, counts as
        // slave 1, while "b" is slave 2.
        const QJsonArray twoSlaves{modbusPoint(QStringLiteral("a"), QJsonObject{{"mbRegIndex", 1}}),
                                   modbusPoint(QStringLiteral("b"), QJsonObject{{"mbRegIndex", 2}, {"mbSlaveFilter", 2}})};
        QTest::newRow("two slaves") << twoSlaves << -1 << QStringLiteral("同一点表只能包含一个从站地址") << QStringList() << 0;
        QTest::newRow("filter 2") << twoSlaves << 2 << QString() << QStringList{QStringLiteral("b")} << 2;
        // A filter that matches nothing still yields a valid, empty map. Its device slave is the
        // route default 1, not the filter value 3.
        QTest::newRow("filter 3") << twoSlaves << 3 << QString() << QStringList() << 1;
        // Without mbMapKey the point's name serves as its key, so two points named "a" give a
        // duplicate key, which a map does not allow.
        const QJsonArray invalid{modbusPoint(QStringLiteral("a"), QJsonObject{{"mbRegIndex", 1}}),
                                 modbusPoint(QStringLiteral("a"), QJsonObject{{"mbRegIndex", 2}})};
        QTest::newRow("repeated names") << invalid << -1 << QStringLiteral("数据点 a · 点表标识不能为空或重复") << QStringList() << 0;
    }
    void extractTheRoutePoints()
    {
        QFETCH(QJsonArray, points);
        QFETCH(int, filter);
        QFETCH(QString, error);
        QFETCH(QStringList, keys);
        QFETCH(int, slave);
        Project project;
        setPoints(project, points);
        const QByteArray before = bytesOf(project);
        QString text;
        // The data column is an int, so -1 is turned into an empty optional here; 0 remains usable
        // as a real filter.
        const auto map = extractModbusMapFromProject(project, kRoute, &text,
                                                     filter < 0 ? std::nullopt : std::optional<int>(filter));
        QCOMPARE(bytesOf(project), before);
        QCOMPARE(text, error);
        QCOMPARE(map.has_value(), error.isEmpty());
        if (!map)
            return;
        QStringList found;
        for (const ModbusMapPoint &point : map->points)
            found.append(point.key);
        QCOMPARE(found, keys);
        QCOMPARE(map->device.defaultSlave, slave);
    }

    // Extraction translates stored binding values back into map codes, fills in what a binding
    // omits and takes along just what the route's points use.
    void extractFillsMapPoints()
    {
        Project project;
        project.enumTables = QJsonObject{{"onoff", "0=关\n1=开"}, {"unused", "0=x"}};
        setPoints(project,
                  QJsonArray{modbusPoint(QStringLiteral("线圈"), QJsonObject{{"mbArea", "线圈"}, {"mbRegIndex", 4},
                                                                             {"mbRegOrder", "小端(CD AB)"}}),
                             modbusPoint(QStringLiteral("输入"), QJsonObject{{"mbArea", "输入寄存器"}, {"mbRegIndex", 4},
                                                                             {"mbDataType", "float32"}, {"mbScale", 0.5},
                                                                             {"mbOffset", 2}, {"mbPeriod", 100},
                                                                             {"mbMapKey", "IN"}}),
                             modbusPoint(QStringLiteral("位"), QJsonObject{{"mbRegIndex", 9}, {"mbBit", 2}, {"mbAccess", "w"},
                                                                           {"mbWriteFunc", 6}, {"mbRegOrder", "大端(AB CD)"}}),
                             QJsonObject{{"name", "参数"}, {"initialValue", 1}}});
        // JSON values are copies, so the point is taken out, extended, put back into the array and
        // the array stored in the project again.
        QJsonArray points = pointsOf(project);
        QJsonObject withExtras = points.at(1).toObject();
        withExtras.insert(QStringLiteral("unit"), QStringLiteral("kPa"));
        withExtras.insert(QStringLiteral("group"), QStringLiteral("g"));
        withExtras.insert(QStringLiteral("decimals"), 2);
        withExtras.insert(QStringLiteral("enumTable"), QStringLiteral("onoff"));
        withExtras.insert(QStringLiteral("min"), 0);
        // The text "10" is no number, so the map point ends up without a max. The min of 0, by
        // contrast, is a real limit and must not read as unset.
        withExtras.insert(QStringLiteral("max"), QStringLiteral("10"));
        withExtras.insert(QStringLiteral("description"), QStringLiteral("说明"));
        points.replace(1, withExtras);
        setPoints(project, points);

        QString error;
        const auto map = extractModbusMapFromProject(project, kRoute, &error);
        QVERIFY2(map, qPrintable(error));
        // The register order of the first point becomes the device default, although the other two
        // resolve to "大端(AB CD)". Slave 1 is the fallback for a project without cards.
        QCOMPARE(map->device, (ModbusMapDevice{QString(), QString(), 1, QStringLiteral("小端(CD AB)"), 0, 8}));
        // "参数" has no binding, so it is not on the route and is left out.
        QCOMPARE(map->points.size(), 3);
        const ModbusMapPoint &coil = map->points.at(0);
        QCOMPARE(coil.key, QStringLiteral("线圈"));
        QCOMPARE(coil.area, QStringLiteral("co"));
        QCOMPARE(coil.dataType, QStringLiteral("bool"));
        // Access not stated in the binding follows from the area: read and write for a coil, read
        // for an input register.
        QCOMPARE(coil.access, ModbusAccess::RW);
        // Equal to the device default, so the point's own order stays empty. The input point
        // differs from it and therefore names its order, although its binding had none.
        QCOMPARE(coil.regOrder, QString());
        const ModbusMapPoint &input = map->points.at(1);
        QCOMPARE(input.key, QStringLiteral("IN"));
        QCOMPARE(input.access, ModbusAccess::R);
        QCOMPARE(input.dataType, QStringLiteral("float32"));
        QCOMPARE(input.regOrder, QStringLiteral("大端(AB CD)"));
        QCOMPARE(input.scale, 0.5);
        QCOMPARE(input.offset, 2.0);
        QCOMPARE(input.pollMs, 100);
        QCOMPARE(input.unit, QStringLiteral("kPa"));
        QCOMPARE(input.group, QStringLiteral("g"));
        QCOMPARE(input.decimals, 2);
        QCOMPARE(input.min, std::optional<double>(0));
        QVERIFY(!input.max);
        QCOMPARE(input.description, QStringLiteral("说明"));
        const ModbusMapPoint &bit = map->points.at(2);
        // A register with a bit number of 0 or more is a single bit, so its type is bool. Its
        // access "w" is accepted in lower case.
        QCOMPARE(bit.dataType, QStringLiteral("bool"));
        QCOMPARE(bit.access, ModbusAccess::W);
        QCOMPARE(bit.writeFunction, 6);
        // No extracted point refers to "unused", so that table is not exported.
        QCOMPARE(map->enums, (QHash<QString, QString>{{QStringLiteral("onoff"), QStringLiteral("0=关\n1=开")}}));
    }

    // Round trip: the map extracted from a synced project must describe it exactly, or each export
    // followed by an import would show changes nobody made.
    void extractThenPlanIsUnchanged()
    {
        Project project = fixtureProject();
        QVERIFY(applyModbusPointSync(project, fixtureMap(), kRoute));
        QString error;
        // The filter is required, since card mb1 also carries a point of slave 5 and extraction
        // would refuse the mix. Seven points remain: four updated and three added.
        const auto map = extractModbusMapFromProject(project, kRoute, &error, 3);
        QVERIFY2(map, qPrintable(error));
        QCOMPARE(map->points.size(), 7);
        const auto plan = planModbusPointSync(project, *map, kRoute, &error);
        QVERIFY2(plan, qPrintable(error));
        for (const ModbusPointChange &change : plan->changes)
            QCOMPARE(change.kind, ModbusPointChange::Kind::Unchanged);
        // The plan lists enum tables that need writing, so an empty object means the project's
        // tables already agree with the map.
        QVERIFY(plan->enumTables.isEmpty());
    }
};

// The class is declared in a .cpp file with Q_OBJECT, so the moc output has to be included after
// it.
TMSL_TEST_APPLESS_MAIN(TstModbusMapSync)
#include "tst_modbus_map_sync.moc"
