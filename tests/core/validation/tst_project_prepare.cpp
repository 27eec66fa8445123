/*
 * Runs small projects, written as single-quoted JSON, through preparation and checks the answer
 * and the exact message. A table test covers most rules: each row gives a document, a kind of run
 * and the expected problem, and the test also checks that a refused document stays untouched and
 * that an accepted one does not change when prepared again. The remaining tests look at single
 * effects on the prepared tree, or go through the Project calls that load, save and validate. The
 * tests share no state, and those that write files use their own temporary folder.
 */
#include "core/validation/project_prepare.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include "tests/support/json_text.h"
#include "tests/support/nested_widgets.h"
#include "tests/support/test_main.h"

using namespace tmsl;
using namespace tmsl::test;

namespace {

// The kinds of run the tests tell apart. The values also index the names array in
// preparation_data, so both lists have to keep the same order.
enum Preparation { Load, Paste, Strict, Editing };

// Translates a kind of run into the mode and scope that prepareProject takes. Pasting is not a
// mode of its own: it is Load with the Pasted scope, so rows that differ between Load and Paste
// show the effect of the scope alone.
bool prepare(QJsonObject &doc, Preparation run, QString *error)
{
    const ValidationMode mode =
        run == Strict ? ValidationMode::Strict : (run == Editing ? ValidationMode::Editing : ValidationMode::Load);
    return prepareProject(doc, mode, run == Paste ? DocumentScope::Pasted : DocumentScope::Whole, error);
}

// There is no logic section, so no point can have the name ghost. Also used by
// unfinishedDesignOpensOnlyForEditing.
const char kMissingPoint[] = "{'version': '1.5', 'widgets': [{'id': 'n', 'type': 'NumericDisplay', "
                             "'binding': {'parseMode': '工程数据点', 'key': 'ghost'}}]}";
// Two missing points in one chart: ghost in the widget's own binding and ghost2 in its first
// curve. The message tells which of the two was looked at. With this timing source loading accepts
// the chart, and the strict run names ghost2.
const char kChannelChart[] = "{'version': '1.5', 'widgets': [{'id': 't', 'type': 'DigitalTimingChart', 'properties': {"
                             "'timingSource': '逐路绑定', 'curveCount': 1, '_curve_0_parseMode': '工程数据点', "
                             "'_curve_0_key': 'ghost2'}, 'binding': {'parseMode': '工程数据点', 'key': 'ghost'}}]}";
// The same chart with only the timing source changed. Now loading looks at the widget's own
// binding and names ghost, although the curve still names a missing point.
const char kStateWordChart[] = "{'version': '1.5', 'widgets': [{'id': 't', 'type': 'DigitalTimingChart', 'properties': {"
                               "'timingSource': '状态字', 'curveCount': 1, '_curve_0_parseMode': '工程数据点', "
                               "'_curve_0_key': 'ghost2'}, 'binding': {'parseMode': '工程数据点', 'key': 'ghost'}}]}";
// The point names no card and two cards could supply it. Loading accepts that, while the strict
// run asks for a choice.
const char kPointFromTwoCards[] = "{'version': '1.5', 'widgets': [{'id': 'a', 'type': 'SerialConfigCard'}, "
                                  "{'id': 'b', 'type': 'TcpConfigCard'}], 'logic': {'points': [{'name': 'x', "
                                  "'binding': {'parseMode': '键值匹配', 'key': 'x'}}]}}";
const char kRuleMissingButton[] = "{'version': '1.5', 'logic': {'rules': [{'name': 'r1', 'trigger': 'startup', "
                                  "'actions': [{'kind': 'triggerButton', 'target': 'go'}]}]}}";
// Curve keys count from 0 and messages from 1, so the problem in _curve_1 is reported for curve 2.
// The first curve has no settings.
const char kSecondCurve[] = "{'version': '1.5', 'widgets': [{'id': 'c', 'type': 'RealtimeChart', 'properties': {"
                            "'curveCount': 2, '_curve_1_parseMode': '工程数据点', '_curve_1_key': 'ghost'}}]}";
const char kBadTrigger[] = "{'version': '1.5', 'widgets': [{'id': 'b', 'type': 'PushButton', "
                           "'properties': {'triggerMode': '双击'}}]}";
// No widgets at all, so the card the point names can't exist.
const char kPointFromMissingCard[] = "{'version': '1.5', 'logic': {'points': [{'name': 'x', "
                                     "'binding': {'parseMode': '键值匹配', 'key': 'x', 'sourceCardId': 'ghost'}}]}}";

} // namespace

// Lets the enum be used as a column type in the test tables. The macro has to stand outside any
// namespace and before the first use of the type in addColumn or QFETCH.
Q_DECLARE_METATYPE(Preparation)

class TstProjectPrepare : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // An empty problem means the run has to accept the document; any other text is the message it
    // has to give. Rows made with all expect the same outcome from the four runs, rows made with
    // row pin down where the runs differ.
    void preparation_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<Preparation>("run");
        QTest::addColumn<QString>("problem");
        // The expected messages are Chinese text in char literals, so they are read as UTF-8 and
        // not as Latin-1.
        const auto row = [](const char *name, const char *json, Preparation run, const char *problem) {
            QTest::newRow(name) << QByteArray(json) << run << QString::fromUtf8(problem);
        };
        // Adds four rows for one document and appends the run to the name, as in "grid 1001,
        // strict", so a failure tells which run it came from.
        const auto all = [](const char *name, const char *json, const char *problem) {
            // Indexed by the value of Preparation: Load is 0 and Editing is 3.
            const char *names[] = {"load", "paste", "strict", "editing"};
            for (const Preparation run : {Load, Paste, Strict, Editing}) {
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QString::fromUtf8(name), QLatin1String(names[run]))))
                    << QByteArray(json) << run << QString::fromUtf8(problem);
            }
        };

        all("empty document", "{}", "");
        all("no version and a logic section", "{'logic': {'points': []}}", "此工程需要使用 QDSN 1.3 格式");
        all("no version and an S7 card", "{'widgets': [{'id': 'plc', 'type': 'S7ConfigCard'}]}", "S7 工程需要使用 1.1 格式");
        // A version given as a number is not read as 1.5. Loading and the strict run take the
        // document as 1.0, while editing refuses the wrong type. Editing is therefore not simply
        // the more lenient run.
        row("version as a number reads 1.0 when loading", "{'version': 1.5}", Load, "");
        row("version as a number reads 1.0 in strict mode", "{'version': 1.5}", Strict, "");
        row("version as a number when editing", "{'version': 1.5}", Editing, "QDSN 的字段 version 类型错误");
        all("version 1.6", "{'version': '1.6'}", "不支持的项目版本");
        all("version 2.0", "{'version': '2.0'}", "不支持的项目版本");
        // The width has to be a whole number above 0 and below 10000. The three rows break one of
        // these conditions each.
        all("canvas width 1200.5", "{'canvas': {'width': 1200.5}}", "无效画布参数: width");
        all("canvas width 0", "{'canvas': {'width': 0}}", "无效画布参数: width");
        all("canvas width 10000", "{'canvas': {'width': 10000}}", "无效画布参数: width");
        // Both sides of the limit: a grid of 1000 is accepted, 1001 is not.
        all("grid 1000", "{'canvas': {'gridSize': 1000}}", "");
        all("grid 1001", "{'canvas': {'gridSize': 1001}}", "无效画布参数: gridSize");
        all("canvas without keys", "{'canvas': {}}", "");
        // The pair of rows fixes 1.3 as the first version that may hold a logic section; the row
        // after them does the same for enumeration tables, which 1.3 may not hold yet.
        all("1.2 with logic", "{'version': '1.2', 'logic': {'points': []}}", "此工程需要使用 QDSN 1.3 格式");
        all("1.3 with logic", "{'version': '1.3', 'logic': {'points': []}}", "");
        all("1.3 with enumeration tables", "{'version': '1.3', 'enumTables': {'t': '1=a'}}", "此工程需要使用 QDSN 1.4 格式");
        // Blanks around a name do not make it a different one, so the second group counts as a
        // repeat of the first.
        all("groups differing in blanks", "{'version': '1.3', 'logic': {'dataPointGroups': ['A', ' A ']}}",
            "分类名称不能为空或重复");
        all("two groups", "{'version': '1.3', 'logic': {'dataPointGroups': ['A', 'B']}}", "");
        all("enumeration table with a leading blank", "{'version': '1.4', 'enumTables': {' x': '1=a'}}",
            "枚举表需要有效的名称和映射文本");
        all("enumeration table that is not text", "{'version': '1.4', 'enumTables': {'x': 1}}",
            "枚举表需要有效的名称和映射文本");
        all("bit profiles not an object", "{'bitProfiles': []}", "bitProfiles 必须是对象");
        all("bad bit profile", "{'bitProfiles': {'p': 3}}", "位配置 p 必须是8或16位对象");
        all("missing default receive template", "{'version': '1.3', 'serial': {'receiveFrameTemplateId': 'nope'}}",
            "工程默认 引用的帧格式模板不存在：nope");
        all("unknown default parser", "{'serial': {'parser': 'bogus'}}", "未知解析模式: bogus");
        all("widgets not a list", "{'widgets': {}}", "无效控件树");
        // Four runs of one document. A reference to a missing point stops loading and the strict
        // run, but passes when pasting and when editing.
        row("missing point when loading", kMissingPoint, Load, "n 绑定的数据点不存在：ghost");
        row("missing point when pasting", kMissingPoint, Paste, "");
        row("missing point in strict mode", kMissingPoint, Strict, "n 绑定的数据点不存在：ghost");
        row("missing point when editing", kMissingPoint, Editing, "");
        row("second curve bound to a missing point", kSecondCurve, Load, "c 的曲线 2 绑定的数据点不存在：ghost");
        row("second curve bound to a missing point when pasting", kSecondCurve, Paste, "");
        // The same chart is accepted by one run and refused by the other, so a change that merges
        // the two checks fails in one of these rows.
        row("channel chart when loading", kChannelChart, Load, "");
        row("channel chart in strict mode", kChannelChart, Strict, "t 的曲线 1 绑定的数据点不存在：ghost2");
        row("state word chart when loading", kStateWordChart, Load, "t 绑定的数据点不存在：ghost");
        row("protocol issue when loading", kBadTrigger, Load, "控件 b 的 triggerMode 只能是 单击发送、按住点动、按下即发");
        row("protocol issue when editing", kBadTrigger, Editing, "");
        // Here editing asks for more than loading does: the widget without an id passes one and is
        // refused by the other.
        row("widget without id when loading", "{'widgets': [{'type': 'Label'}]}", Load, "");
        row("widget without id when editing", "{'widgets': [{'type': 'Label'}]}", Editing, "控件 ID 无效或重复");
        all("1.2 with structured rows",
            "{'version': '1.2', 'widgets': [{'id': 'c', 'type': 'ComboBox', 'properties': {'options': []}}]}", "");
        row("device point from a missing card when loading", kPointFromMissingCard, Load, "连接引用不存在：ghost");
        row("device point from a missing card when pasting", kPointFromMissingCard, Paste, "");
        row("device point from a missing card in strict mode", kPointFromMissingCard, Strict, "连接引用不存在：ghost");
        // Only the strict run refuses an ambiguous source. A missing card, in the rows above,
        // already stops loading.
        row("device point with two possible sources when loading", kPointFromTwoCards, Load, "");
        row("device point with two possible sources in strict mode", kPointFromTwoCards, Strict,
            "数据点 x · 有多个匹配的来源连接，请明确选择");
        row("device point from a missing card when editing", kPointFromMissingCard, Editing, "");
        // The rule names a button and the document has no widgets. As with missing points, only
        // the two runs over a whole document outside editing refuse it.
        row("rule pressing a missing button when loading", kRuleMissingButton, Load, "联动规则 r1 · 找不到按钮控件 go");
        row("rule pressing a missing button in strict mode", kRuleMissingButton, Strict, "联动规则 r1 · 找不到按钮控件 go");
        row("rule pressing a missing button when pasting", kRuleMissingButton, Paste, "");
        row("rule pressing a missing button when editing", kRuleMissingButton, Editing, "");
        row("logic problem when loading", "{'version': '1.3', 'logic': {'points': [{'name': ''}]}}", Load,
            "数据点名称不能为空或重复");
    }
    void preparation()
    {
        QFETCH(QByteArray, json);
        QFETCH(Preparation, run);
        QFETCH(QString, problem);
        const QJsonObject original = objectFromSingleQuotedJson(json);
        // Keeps a typing error in a row from passing quietly. Text that did not parse would give
        // an empty object, which is accepted as a valid document; only the row that is meant to be
        // empty may be one.
        QVERIFY(!original.isEmpty() || json == "{}");
        // Preparation changes its argument, so the original is kept for the comparison after a
        // refusal.
        QJsonObject doc = original;
        QString error;
        const bool accepted = prepare(doc, run, &error);
        if (problem.endsWith(QStringLiteral(" · "))) {
            QVERIFY(!accepted);
            QVERIFY2(error.startsWith(problem) && error.size() > problem.size(), qPrintable(error));
        } else {
            // Compared in both cases: an accepted document has to leave the message empty.
            QCOMPARE(error, problem);
            QCOMPARE(accepted, problem.isEmpty());
        }
        if (!accepted) {
            // A caller may go on using a document that was refused, so no pass may leave partial
            // changes in it.
            QCOMPARE(doc, original);
            return;
        }
        // A prepared document is a fixed point.
        QJsonObject again = doc;
        // Prepared again with the same kind of run. A pass that rewrote its own output, or a later
        // pass that undid an earlier one, would show as a difference here.
        QVERIFY(prepare(again, run, &error));
        QCOMPARE(again, doc);
    }

    // Preparation must not add an empty list where the document had no widgets key. The null in
    // place of the message also covers callers that do not ask for one.
    void absentWidgetsStayAbsent()
    {
        for (const Preparation run : {Load, Strict, Editing}) {
            QJsonObject doc = objectFromSingleQuotedJson("{'version': '1.3'}");
            QVERIFY(prepare(doc, run, nullptr));
            QVERIFY(!doc.contains(QLatin1String("widgets")));
        }
    }

    // Pasting is left out of this table; the other three kinds of run are covered.
    void deepTreeRefusedBeforeAnyWalk_data()
    {
        QTest::addColumn<Preparation>("run");
        QTest::newRow("load") << Load;
        QTest::newRow("strict") << Strict;
        QTest::newRow("editing") << Editing;
    }
    // A tree asked for with a depth of 5000 has to be refused with the ordinary message for an
    // invalid widget tree. A pass that went down it by recursion before the depth check could use
    // up the stack and end the test program instead of failing the test.
    void deepTreeRefusedBeforeAnyWalk()
    {
        QFETCH(Preparation, run);
        QJsonObject doc{{QStringLiteral("widgets"), nestedWidgetLists(5000)}};
        QString error;
        QVERIFY(!prepare(doc, run, &error));
        QCOMPARE(error, QStringLiteral("无效控件树"));
        // The lower side of the limit: 65 levels still have to pass, so tightening the limit below
        // that breaks this line.
        QJsonObject fits{{QStringLiteral("widgets"), nestedWidgetLists(65)}};
        QVERIFY2(prepare(fits, run, &error), qPrintable(error));
    }

    // A 1.1 document whose display names the card gone, which does not exist. Preparation removes
    // the id, and the document is then accepted.
    void oldFormatLosesCardIdsOutsideS7()
    {
        QJsonObject doc = objectFromSingleQuotedJson("{'version': '1.1', 'widgets': ["
                                   "{'id': 'ser', 'type': 'SerialConfigCard'}, "
                                   "{'id': 'n', 'type': 'NumericDisplay', 'binding': {'parseMode': '键值匹配', 'key': 'k', "
                                   "'sourceCardId': 'gone'}}]}");
        QString error;
        QVERIFY2(prepare(doc, Load, &error), qPrintable(error));
        // The display is the second widget, after the serial card.
        const QJsonObject binding =
            doc.value(QLatin1String("widgets")).toArray().at(1).toObject().value(QLatin1String("binding")).toObject();
        QVERIFY(!binding.contains(QLatin1String("sourceCardId")));

        // A surviving id names a real card, and so needs the routing format.
        QJsonObject routed = objectFromSingleQuotedJson("{'version': '1.1', 'widgets': ["
                                      "{'id': 'ser', 'type': 'SerialConfigCard'}, "
                                      "{'id': 'n', 'type': 'NumericDisplay', 'binding': {'parseMode': '键值匹配', 'key': 'k', "
                                      "'sourceCardId': 'ser'}}]}");
        // The only difference from the first document is the id ser, which names an existing card.
        // It is kept, and keeping it makes the document one that only format 1.2 can hold, so
        // version 1.1 is refused.
        QVERIFY(!prepare(routed, Load, &error));
        QCOMPARE(error, QStringLiteral("多通道配置需要使用 1.2 格式"));
    }

    // The three runs over a whole document expect the point form of the id. Pasting expects the
    // text as it was written.
    void legacyInputIdsMigrateUnlessPasting_data()
    {
        QTest::addColumn<Preparation>("run");
        QTest::addColumn<QString>("inputId");
        QTest::newRow("load") << Load << QStringLiteral("@point:x");
        QTest::newRow("strict") << Strict << QStringLiteral("@point:x");
        QTest::newRow("editing") << Editing << QStringLiteral("@point:x");
        QTest::newRow("paste") << Paste << QStringLiteral("@data:x");
    }
    // The id '@data:x' is rewritten to '@point:x' because the logic has a point named x and no
    // widget with that id exists. The document holds that point in the pasting run too, so it is
    // the scope and not a missing point that keeps the old form there.
    void legacyInputIdsMigrateUnlessPasting()
    {
        QFETCH(Preparation, run);
        QFETCH(QString, inputId);
        QJsonObject doc = objectFromSingleQuotedJson("{'version': '1.3', 'logic': {'points': [{'name': 'x', 'initialValue': 1}]}, "
                                   "'widgets': [{'id': 'ser', 'type': 'SerialConfigCard'}, {'id': 'b', 'type': 'PushButton', "
                                   "'properties': {'commandMode': '文本', 'command': '{v}', 'commandTargetId': 'ser', "
                                   "'commandInputs': [{'inputId': '@data:x', 'variable': 'v'}]}}]}");
        QString error;
        QVERIFY2(prepare(doc, run, &error), qPrintable(error));
        const QJsonObject button = doc.value(QLatin1String("widgets")).toArray().at(1).toObject();
        const QJsonArray inputs =
            button.value(QLatin1String("properties")).toObject().value(QLatin1String("commandInputs")).toArray();
        QCOMPARE(inputs.at(0).toObject().value(QLatin1String("inputId")).toString(), inputId);
    }

    // Follows one unfinished project through both ways of saving and loading. The plain calls
    // refuse it with the same message, and the editing calls write it and read it back.
    void unfinishedDesignOpensOnlyForEditing()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("p.qdsn"));
        Project project;
        // Set directly on the project, so the widgets have gone through no check before save sees
        // them.
        project.widgets = objectFromSingleQuotedJson(kMissingPoint).value(QLatin1String("widgets")).toArray();
        QString error;
        QVERIFY(!project.save(path, &error));
        QCOMPARE(error, QStringLiteral("n 绑定的数据点不存在：ghost"));
        QVERIFY2(project.saveForEditing(path, &error), qPrintable(error));
        Project loaded;
        // Being written by saveForEditing does not make the file acceptable to the plain load,
        // which still names the missing point.
        QVERIFY(!Project::load(path, &loaded, &error));
        QCOMPARE(error, QStringLiteral("n 绑定的数据点不存在：ghost"));
        QVERIFY2(Project::loadForEditing(path, &loaded, &error), qPrintable(error));
        // The missing reference has to come back as it was, neither dropped nor mended on the way.
        QCOMPARE(loaded.widgets, project.widgets);
    }

    // A name too long for the export's and the player's files: checks and saves refuse it, an
    // existing file with it still opens for editing so the name can be mended.
    void appNameMustFitAsAFileName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("problem");
        // One character that takes three bytes in UTF-8, since the limit counts bytes and not
        // characters. Repeated 82 times it makes 246 bytes and fits within 248; 90 times makes
        // 270. The ASCII row, at 249 bytes, is one over.
        const QString press(1, QChar(0x6309));
        QTest::newRow("82 CJK") << press.repeated(82) << QString();
        QTest::newRow("90 CJK") << press.repeated(90)
                                << QStringLiteral("应用名称过长：用作文件名时为 270 字节，最多 248 字节");
        QTest::newRow("ASCII one over") << QString(249, QLatin1Char('n'))
                                        << QStringLiteral("应用名称过长：用作文件名时为 249 字节，最多 248 字节");
    }
    void appNameMustFitAsAFileName()
    {
        QFETCH(QString, name);
        QFETCH(QString, problem);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("p.qdsn"));
        Project project;
        project.appName = name;
        QString error;
        // Called without a project to fill, so the calls can be used purely as a check.
        QCOMPARE(Project::fromJson(project.toJson(), nullptr, &error), problem.isEmpty());
        QCOMPARE(problem.isEmpty() ? QString() : error, problem);
        // Without this, a message left by fromJson could satisfy the comparison for validate,
        // which expects the same text.
        error.clear();
        QCOMPARE(Project::validate(project.toJson(), nullptr, &error), problem.isEmpty());
        QCOMPARE(error, problem);
        QCOMPARE(project.save(path, &error), problem.isEmpty());
        QCOMPARE(error, problem);
        // Saving for editing is no way round the limit, although it accepts a missing point. Only
        // reading for editing, in the last line, takes the long name.
        QCOMPARE(project.saveForEditing(path, &error), problem.isEmpty());
        QCOMPARE(error, problem);
        QVERIFY2(Project::fromJsonForEditing(project.toJson(), nullptr, &error), qPrintable(error));
    }

    // The version column is the format the project has to write after the round trip, so a change
    // that raises the format of a sample shows up here.
    void samplesSurviveSaveAndLoad_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("version");
        QTest::newRow("empty") << QStringLiteral("empty.qdsn") << QStringLiteral("1.0");
        QTest::newRow("serial text display") << QStringLiteral("serial_display.qdsn") << QStringLiteral("1.0");
        QTest::newRow("S7 reading") << QStringLiteral("s7_reading.qdsn") << QStringLiteral("1.1");
        QTest::newRow("routed TCP display") << QStringLiteral("tcp_routed.qdsn") << QStringLiteral("1.2");
        QTest::newRow("parameter and alarm") << QStringLiteral("logic_parameter.qdsn") << QStringLiteral("1.3");
        QTest::newRow("enumeration table") << QStringLiteral("enum_table.qdsn") << QStringLiteral("1.4");
        QTest::newRow("decimal line input") << QStringLiteral("decimal_input.qdsn") << QStringLiteral("1.5");
        QTest::newRow("group with children") << QStringLiteral("group_children.qdsn") << QStringLiteral("1.0");
        QTest::newRow("chart curves") << QStringLiteral("chart_curves.qdsn") << QStringLiteral("1.2");
        QTest::newRow("button with input rows") << QStringLiteral("button_inputs.qdsn") << QStringLiteral("1.3");
    }
    void samplesSurviveSaveAndLoad()
    {
        QFETCH(QString, file);
        QFETCH(QString, version);
        // QFINDTESTDATA gives an empty string for a missing file; checking it names the sample
        // instead of failing later in load.
        const QString source = QFINDTESTDATA(QStringLiteral("fixtures/prepare/") + file);
        QVERIFY2(!source.isEmpty(), qPrintable(file));
        QString error;
        Project first;
        QVERIFY2(Project::load(source, &first, &error), qPrintable(error));
        QTemporaryDir dir;
        const QString copy = dir.filePath(file);
        QVERIFY2(first.save(copy, &error), qPrintable(error));
        Project second;
        QVERIFY2(Project::load(copy, &second, &error), qPrintable(error));
        // The second load is compared with the first and not with the sample's text, because
        // loading may bring a document into another form. What counts is that saving and loading
        // again loses nothing from it.
        QCOMPARE(second.toJson(), first.toJson());
        QCOMPARE(second.toJson().value(QLatin1String("version")).toString(), version);
    }
};

// As the test class with Q_OBJECT is defined in this source file, its moc output has to be
// included after it.
TMSL_TEST_GUILESS_MAIN(TstProjectPrepare)
#include "tst_project_prepare.moc"
