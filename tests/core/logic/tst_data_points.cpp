/*
 * Checks the functions that read, validate and rewrite a project's logic JSON: bit profiles, data
 * points and their groups, input ids, automation options and renaming. Most tests build small JSON
 * values in place and compare the whole result, so an unexpected change to a neighbouring key
 * fails as well. The rename test and the index test also read fixture files, where a before and an
 * after document describe the same project around one rename. Several tests pin down pairs of
 * functions that must agree, such as the point index with the linear search and the migration
 * question with the migration itself.
 */
#include "core/document/project.h"
#include "core/encoder/command_encoder.h"
#include "core/logic/automation.h"
#include "core/logic/bit_profiles.h"
#include "core/logic/data_point_rename.h"
#include "core/logic/data_points.h"
#include "tests/core/support/project_fixture.h"
#include "tests/support/json_text.h"
#include "tests/support/test_main.h"

#include <QFile>
#include <QJsonDocument>
#include <QTest>

using namespace tmsl;
using namespace tmsl::test;

// "#" is written "\043" ("\u0023" inside JSON): moc 6.4 loses track of files with many literal
// "#" characters in strings.

namespace {

// Reads one document from the rename fixtures. A file that cannot be opened gives an empty object
// instead of stopping the test, the same as one that does not parse.
QJsonObject renameFixture(const char *name)
{
    QFile file(QFINDTESTDATA(QStringLiteral("fixtures/rename/") + QLatin1String(name)));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

} // namespace

// The slots ending in _data fill the rows for the slot they are named after; the others run once.
class TstDataPoints : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void bitProfiles_data()
    {
        QTest::addColumn<QByteArray>("profiles");
        QTest::addColumn<QString>("problem");
        // One message covers a blank name, a value that is not an object and a width other than 8
        // or 16. The name is inserted as written, so two blanks appear as two blanks.
        const QString shape = QStringLiteral("位配置 %1 必须是8或16位对象");
        const QString colors = QStringLiteral("位配置 %1 的位名应为文本、颜色应为 \043RRGGBB");
        QTest::newRow("width 12") << QByteArray(R"({"p": {"width": 12}})") << shape.arg("p");
        QTest::newRow("blank name") << QByteArray(R"({"  ": {}})") << shape.arg("  ");
        QTest::newRow("number") << QByteArray(R"({"p": 5})") << shape.arg("p");
        // A width has to be a JSON number for validation, while bitProfileWidth quietly falls back
        // to 8 for the same text.
        QTest::newRow("width as text") << QByteArray(R"({"p": {"width": "16"}})") << shape.arg("p");
        QTest::newRow("bits not a list") << QByteArray(R"({"p": {"bits": {}}})") << QStringLiteral("位配置 p 的 bits 必须是数组");
        // Six characters follow the hash, but G is not a hex digit, so counting characters is not
        // enough.
        QTest::newRow("bad colour") << QByteArray(R"({"p": {"bits": [{"color": "\u002312345G"}]}})") << colors.arg("p");
        QTest::newRow("colour without hash") << QByteArray(R"({"p": {"bits": [{"color": "123456"}]}})") << colors.arg("p");
        QTest::newRow("numeric name") << QByteArray(R"({"p": {"bits": [{"name": 5}]}})") << colors.arg("p");
        // QJsonObject keeps its keys sorted, so b is visited before z whatever the order in the
        // text. That makes the reported fault predictable.
        QTest::newRow("first bad in name order") << QByteArray(R"({"z": {"width": 1}, "b": {"width": 2}})") << shape.arg("b");
        // Lower-case hex digits are accepted, and so is an empty profile: width and bits are both
        // optional.
        QTest::newRow("valid") << QByteArray(R"({"p": {"width": 16, "bits": [{"name": "run", "color": "\u002300aa00"}]}, "q": {}})")
                               << QString();
    }
    void bitProfiles()
    {
        QFETCH(QByteArray, profiles);
        QFETCH(QString, problem);
        QCOMPARE(bitProfilesProblem(QJsonDocument::fromJson(profiles).object()), problem);
    }

    // Covers profiles that validation would refuse: the effective profile must still be complete,
    // with one name and colour for each bit of its width.
    void effectiveProfiles()
    {
        // Only 3 of 16 bits are described. Entry 1 has an unusable name and colour and gets both
        // defaults; entry 2 lacks only the name, so it becomes B2 and keeps its colour. Defaults
        // are thus chosen per field, not per entry.
        const QJsonObject profiles = objectFromJson(R"({"wide": {"width": 16, "bits": [{"name": "run"}, {"name": 5, "color": "bad"}, {"color": "\u0023ABCDEF"}]},
                                               "text": {"width": "16"}, "plain": {}})");
        // Both a width of the wrong type and an unknown profile name come out as 8.
        QCOMPARE(bitProfileWidth(profiles, QStringLiteral("text")), 8);
        QCOMPARE(bitProfileWidth(profiles, QStringLiteral("missing")), 8);
        const QJsonObject wide = effectiveBitProfile(profiles, QStringLiteral("wide"));
        QCOMPARE(wide.value(u"width").toInt(), 16);
        const QJsonArray bits = wide.value(u"bits").toArray();
        QCOMPARE(bits.size(), 16);
        QCOMPARE(bits.at(0).toObject(), objectFromJson(R"({"name": "run", "color": "\u0023228866"})"));
        QCOMPARE(bits.at(1).toObject(), objectFromJson(R"({"name": "B1", "color": "\u0023228866"})"));
        QCOMPARE(bits.at(2).toObject(), objectFromJson(R"({"name": "B2", "color": "\u0023ABCDEF"})"));
        QCOMPARE(bits.at(15).toObject(), objectFromJson(R"({"name": "B15", "color": "\u0023228866"})"));
        // Without a width or bits the result has 8 entries, and names count from B0, so the last
        // is B7.
        const QJsonArray plain = effectiveBitProfile(profiles, QStringLiteral("plain")).value(u"bits").toArray();
        QCOMPARE(plain.size(), 8);
        QCOMPARE(plain.at(7).toObject().value(u"name").toString(), QStringLiteral("B7"));
    }

    void pointKindsAndGroups()
    {
        // The presence of initialValue makes a project parameter, not its content; null is enough.
        QVERIFY(isProjectParameter(objectFromJson(R"({"initialValue": null})")));
        // An expression of blanks counts as none, so the point still belongs to a device. A real
        // expression or an initialValue takes it out of that kind even if it has a binding.
        QVERIFY(isDeviceDataPoint(objectFromJson(R"({"binding": {}, "expression": "   "})")));
        QVERIFY(!isDeviceDataPoint(objectFromJson(R"({"binding": {}, "expression": "T['x']"})")));
        QVERIFY(!isDeviceDataPoint(objectFromJson(R"({"binding": {}, "initialValue": 1})")));

        // Normalising trims text and nothing more: the repeated B stays in the list and entries of
        // another type are left as they are. A point's group that is blank after trimming loses
        // its key, so q ends up with no group at all.
        const QJsonObject logic = normalizedGroups(objectFromJson(R"({
            "dataPointGroups": [" A", "B ", 3, "B"],
            "points": [{"name": "p", "group": "  Pumps "}, {"name": "q", "group": "   "}, {"name": "r", "group": 5}]})"));
        QCOMPARE(logic.value(u"dataPointGroups").toArray(), QJsonDocument::fromJson(R"(["A", "B", 3, "B"])").array());
        QCOMPARE(logic.value(u"points").toArray(),
                 QJsonDocument::fromJson(R"([{"name": "p", "group": "Pumps"}, {"name": "q"}, {"name": "r", "group": 5}])").array());

        Project project;
        // Adding a group trims first and compares afterwards, so the second call finds Pumps
        // already there. A blank name adds nothing.
        addDataPointGroup(project, QStringLiteral("  Pumps "));
        addDataPointGroup(project, QStringLiteral("Pumps"));
        addDataPointGroup(project, QStringLiteral("   "));
        QCOMPARE(project.logic.value(u"dataPointGroups").toArray(), QJsonArray{QStringLiteral("Pumps")});
    }

    // Names are compared exactly, with neither trimming nor case folding. This matters because a
    // point named " a" is different from one named "a".
    void findsPointsExactly()
    {
        const QJsonObject logic = objectFromJson(R"({"points": [{"initialValue": 0}, {"name": "a", "unit": "1"}, {"name": "a", "unit": "2"}]})");
        QCOMPARE(findDataPoint(logic, QStringLiteral("a")).value(u"unit").toString(), QStringLiteral("1"));
        QVERIFY(findDataPoint(logic, QStringLiteral("A")).isEmpty());
        QVERIFY(findDataPoint(logic, QStringLiteral(" a")).isEmpty());
        // A point with no name reads as the empty string, so searching for an empty name reaches
        // the first entry.
        QCOMPARE(findDataPoint(logic, QString()).value(u"initialValue").toInt(), 0);
        // With a repeated name the map keeps the last point, while findDataPoint returns the
        // first. The two cannot be swapped where names may repeat.
        QCOMPARE(pointsByName(logic).value(u"a").toObject().value(u"unit").toString(), QStringLiteral("2"));
    }

    // The index a validation pass looks names up in answers as the linear search, over the logic of
    // the fixtures and over lists with repeated, missing and non-text names and non-object entries.
    void pointIndexAnswersAsTheSearch()
    {
        QList<QJsonObject> logics{
            objectFromJson(R"({"points": [{"initialValue": 0}, {"name": "a", "unit": "1"}, {"name": "a", "unit": "2"}]})"),
            objectFromJson(R"({"points": [7, {"name": 5}, {"name": ""}, {"name": "b"}, "b", {"name": "b", "unit": "x"}, []]})"),
            objectFromJson(R"({"points": {"name": "a"}})"),
            objectFromJson(R"({})"),
            renameFixture("before.json").value(u"logic").toObject(),
            renameFixture("after.json").value(u"logic").toObject(),
        };
        // These fixtures come in two shapes: some hold a project with a logic key, others are the
        // logic object itself.
        for (const char *path : {"fixtures/logic/writes.json", "fixtures/routes/plant.json", "fixtures/diagnostics/rules.json",
                                 "fixtures/diagnostics/cycles.json"}) {
            QFile file(QFINDTESTDATA(QString::fromLatin1(path)));
            QVERIFY2(file.open(QIODevice::ReadOnly), path);
            const QJsonObject document = QJsonDocument::fromJson(file.readAll()).object();
            logics.append(document.contains(u"logic") ? document.value(u"logic").toObject() : document);
        }
        for (const QJsonObject &logic : std::as_const(logics)) {
            // Fixed probes cover an empty name, wrong case, a leading blank, an absent name and
            // the text "5", which must not be confused with a numeric name 5. The names found in
            // the list are added below; entries that are not objects contribute an empty name.
            QStringList names{QString(), QStringLiteral("A"), QStringLiteral(" a"), QStringLiteral("missing"), QStringLiteral("5")};
            for (const QJsonValue &point : logic.value(u"points").toArray())
                names.append(point.toObject().value(u"name").toString());
            // One index serves all lookups for this logic. Comparing whole objects, not just
            // whether something was found, shows which of several points with the same name was
            // picked.
            const DataPointIndex index(logic);
            for (const QString &name : std::as_const(names))
                QCOMPARE(index.find(name), findDataPoint(logic, name));
        }
    }

    void pollControlParameters_data()
    {
        QTest::addColumn<QByteArray>("point");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("numeric");
        QTest::addColumn<QString>("problem");
        // This message is for a parameter that is a number but not a whole one from 0 to 60000,
        // both ends included.
        const QString period = QStringLiteral("采集周期参数 p 的初始值必须为 0–60000 毫秒的整数");
        // An empty name means no parameter was chosen, so there is nothing to complain about even
        // though the point is empty too.
        QTest::newRow("no name") << QByteArray("{}") << QString() << true << QString();
        QTest::newRow("60000") << QByteArray(R"({"initialValue": 60000})") << "p" << true << QString();
        QTest::newRow("60001") << QByteArray(R"({"initialValue": 60001})") << "p" << true << period;
        QTest::newRow("1.5") << QByteArray(R"({"initialValue": 1.5})") << "p" << true << period;
        QTest::newRow("-1") << QByteArray(R"({"initialValue": -1})") << "p" << true << period;
        // Text that looks like a number is not a number parameter. It gets the same request to
        // choose another parameter as a point that does not exist.
        QTest::newRow("text 100") << QByteArray(R"({"initialValue": "100"})") << "p" << true << QStringLiteral("请选择数值工程参数：p");
        QTest::newRow("missing point") << QByteArray("{}") << "p" << true << QStringLiteral("请选择数值工程参数：p");
        // With numeric set to false a boolean is required. Its value does not matter, so false is
        // as good as true, but the number 1 is refused.
        QTest::newRow("boolean") << QByteArray(R"({"initialValue": false})") << "p" << false << QString();
        QTest::newRow("number for boolean") << QByteArray(R"({"initialValue": 1})") << "p" << false << QStringLiteral("请选择布尔工程参数：p");
    }
    void pollControlParameters()
    {
        QFETCH(QByteArray, point);
        QFETCH(QString, name);
        QFETCH(bool, numeric);
        QFETCH(QString, problem);
        QCOMPARE(localControlParameterProblem(QJsonDocument::fromJson(point).object(), name, numeric), problem);
    }

    void inputIds()
    {
        // A widget id that itself looks like a point input is escaped with "@widget:", and
        // widgetIdForInput removes that again. An ordinary id such as Btn1 passes unchanged.
        QCOMPARE(widgetInputId(QStringLiteral("@point:x")), QStringLiteral("@widget:@point:x"));
        QCOMPARE(widgetIdForInput(QStringLiteral("@widget:@point:x")), QStringLiteral("@point:x"));
        QCOMPARE(widgetInputId(QStringLiteral("Btn1")), QStringLiteral("Btn1"));
        // The escaped form refers to a widget, so it has no point name. The older "@data:" form
        // does give one.
        QCOMPARE(pointNameForInput(QStringLiteral("@widget:x")), QString());
        QCOMPARE(pointNameForInput(QStringLiteral("@data:t")), QStringLiteral("t"));
        // The blank stays in the id, as point names are matched exactly.
        QCOMPARE(pointInputId(QStringLiteral(" t")), QStringLiteral("@point: t"));
        QVERIFY(isLegacyPointInput(u"@data:"));
        QCOMPARE(writePointKey(u"Modbus"), QStringLiteral("mbWritePoint"));
        QCOMPARE(writePointKey(u"S7"), QStringLiteral("s7WritePoint"));
        // Protocol names are case-sensitive, and an unknown one gives an empty key.
        QVERIFY(writePointKey(u"modbus").isEmpty());
    }

    void legacyInputMigration_data()
    {
        QTest::addColumn<bool>("point");
        QTest::addColumn<bool>("lineEdit");
        QTest::addColumn<QString>("migrated");
        // "@data:t" could mean a point or a line edit with that very id. It is rewritten only if
        // exactly one of them exists; with both or neither the text stays as it was.
        QTest::newRow("point only") << true << false << "@point:t";
        QTest::newRow("line edit only") << false << true << "@widget:@data:t";
        QTest::newRow("both") << true << true << "@data:t";
        QTest::newRow("neither") << false << false << "@data:t";
    }
    void legacyInputMigration()
    {
        QFETCH(bool, point);
        QFETCH(bool, lineEdit);
        QFETCH(QString, migrated);
        // The button sits inside a GroupBox, so the migration has to descend into children. The
        // Slider carries the same input but must be left alone.
        const QJsonArray widgets = QJsonDocument::fromJson(R"([
            {"type": "GroupBox", "children": [{"type": "PushButton", "properties": {"commandInputs": [{"inputId": "@data:t"}]}}]},
            {"type": "Slider", "properties": {"commandInputs": [{"inputId": "@data:t"}]}}])").array();
        const QSet<QString> points = point ? QSet<QString>{QStringLiteral("t")} : QSet<QString>();
        // The two sets hold different things: points contains the bare name t, line edits the full
        // widget id "@data:t".
        const QSet<QString> lineEdits = lineEdit ? QSet<QString>{QStringLiteral("@data:t")} : QSet<QString>();
        const QJsonArray result = migrateLegacyInputIds(widgets, lineEdits, points);
        const QJsonObject button = result.at(0).toObject().value(u"children").toArray().at(0).toObject();
        QCOMPARE(button.value(u"properties").toObject().value(u"commandInputs").toArray().at(0).toObject().value(u"inputId").toString(),
                 migrated);
        QCOMPARE(result.at(1), widgets.at(1));
        // The question asked of the records answers as the migration does.
        QCOMPARE(hasLegacyInputIdsToMigrate(widgetRecords(widgets), lineEdits, points), result != widgets);
    }

    void commandTexts_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("text");
        // A boolean is sent as a digit and not as the word true.
        QTest::newRow("true") << QVariant(true) << "1";
        QTest::newRow("7.0") << QVariant(7.0) << "7";
        // The sign of a negative zero must not reach the command text.
        QTest::newRow("-0.0") << QVariant(-0.0) << "0";
        QTest::newRow("7.25") << QVariant(7.25) << "7.25";
        // 1e19 is above the largest qint64, about 9.22e18, so it cannot take the whole-number
        // route that turns 7.0 into 7 and stays in exponent form.
        QTest::newRow("1e19") << QVariant(1e19) << "1e+19";
        // The largest quint64 needs 64 bits and a double holds 53, so these digits survive only if
        // the value is not converted to double on the way.
        QTest::newRow("uint64") << QVariant(quint64(18446744073709551615ULL)) << "18446744073709551615";
    }
    void commandTexts()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, text);
        QCOMPARE(dataPointCommandText(value), text);
    }

    void automationLists()
    {
        const auto &triggers = AutomationTrigger::options();
        // Comparing addresses shows that repeated calls return the same list, so a caller may keep
        // the reference.
        QCOMPARE(&triggers, &AutomationTrigger::options());
        // Size, first and last entry fix the order of the list as well as its content.
        QCOMPARE(triggers.size(), 7);
        QCOMPARE(triggers.first().value, QStringLiteral("startup"));
        QCOMPARE(QString::fromUtf8(triggers.last().label), QStringLiteral("定时循环"));
        QCOMPARE(AutomationActionKind::options().at(1).value, QStringLiteral("writePoint"));
        QVERIFY(AutomationTrigger::isPage(u"pageLeave"));
        // Option values match in exact case and untrimmed, so PageEnter and " pageEnter" are both
        // unknown.
        QVERIFY(!AutomationTrigger::isPage(u"PageEnter"));
        QVERIFY(!AutomationTrigger::isPage(u"periodic"));
        QVERIFY(AutomationTrigger::isEdge(u"conditionFalling"));
        QVERIFY(!hasOption(triggers, u" pageEnter"));
        QVERIFY(!hasOption(triggers, u""));
        QVERIFY(hasOption(AutomationActionKind::options(), u"triggerButton"));
    }

    void renameRewritesEveryReference()
    {
        // The fixture pair decides what counts as a reference: logic and widgets are compared in
        // full, so a missed reference fails, and so does text changed by mistake.
        Project project = projectOf(renameFixture("before.json"));
        renameDataPoint(project, QStringLiteral("a"), QStringLiteral("b"));
        const QJsonObject expected = renameFixture("after.json");
        QCOMPARE(project.logic, expected.value(u"logic").toObject());
        QCOMPARE(project.widgets, expected.value(u"widgets").toArray());
    }

    void renameEdgeCases()
    {
        Project same = projectOf(renameFixture("before.json"));
        // Renaming a point to its own name must leave the logic as it was.
        renameDataPoint(same, QStringLiteral("a"), QStringLiteral("a"));
        QCOMPARE(same.logic, renameFixture("before.json").value(u"logic").toObject());

        Project twice;
        // Only the first of two points with the same name is renamed, the one findDataPoint
        // returns. The second keeps its name.
        twice.logic = objectFromJson(R"({"points": [{"name": "a"}, {"name": "a"}]})");
        renameDataPoint(twice, QStringLiteral("a"), QStringLiteral("b"));
        QCOMPARE(twice.logic.value(u"points").toArray(), QJsonDocument::fromJson(R"([{"name": "b"}, {"name": "a"}])").array());

        // A line edit whose id is the legacy input keeps "@data:a" pointing at that widget.
        Project legacy;
        legacy.widgets = QJsonDocument::fromJson(R"([{"id": "@data:a", "type": "LineEdit"},
            {"id": "btn", "type": "PushButton", "properties": {"commandInputs": [{"inputId": "@data:a"}, {"inputId": "@point:a"}]}}])").array();
        // "@point:a" can only mean the point, so it follows the rename to c while the ambiguous
        // form beside it does not.
        replaceDataPointReferences(legacy, QStringLiteral("a"), QStringLiteral("c"));
        const QJsonArray inputs = legacy.widgets.at(1).toObject().value(u"properties").toObject().value(u"commandInputs").toArray();
        QCOMPARE(inputs.at(0).toObject().value(u"inputId").toString(), QStringLiteral("@data:a"));
        QCOMPARE(inputs.at(1).toObject().value(u"inputId").toString(), QStringLiteral("@point:c"));
        // Replacing references neither creates nor renames a point; the list is still missing and
        // reads as an empty array.
        QCOMPARE(legacy.logic.value(u"points").toArray(), QJsonArray());

        // The parameter in the second action happens to share its name with the widget. Only the
        // tab widget id and the target of triggerButton refer to widgets, so a plain text
        // replacement of Btn1 would wrongly change setParameter too.
        QJsonObject logic = objectFromJson(R"({"rules": [{"tabWidgetId": "Btn1", "actions": [
            {"kind": "triggerButton", "target": "Btn1"}, {"kind": "setParameter", "target": "Btn1"}]}]})");
        renameAutomationWidget(logic, QStringLiteral("Btn1"), QStringLiteral("Btn2"));
        QCOMPARE(logic, objectFromJson(R"({"rules": [{"tabWidgetId": "Btn2", "actions": [
            {"kind": "triggerButton", "target": "Btn2"}, {"kind": "setParameter", "target": "Btn1"}]}]})"));
    }
};

TMSL_TEST_GUILESS_MAIN(TstDataPoints)
#include "tst_data_points.moc"
