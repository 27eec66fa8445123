/*
 * Tests validateWidgets, the check of a widget tree that runs in a load form and a stricter
 * editing form, along with the depth limit and the quoting of file text in messages. Most rows
 * give a tree, the form and the expected problem; for an accepted tree the test runs the check
 * again and compares the records it collected with those of widgetRecords. The set of ids belongs
 * to the caller and is filled during a check, so an independent run needs a new set. Errors from
 * Project::fromJson are covered too, since they repeat text taken from the document.
 */
#include "core/catalog/widget_meta.h"
#include "core/catalog/widget_records.h"
#include "core/document/project.h"
#include "core/validation/widget_validation.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include "tests/support/json_text.h"
#include "tests/support/nested_widgets.h"
#include "tests/support/test_main.h"

using namespace tmsl;
using namespace tmsl::test;

namespace {

// One message covers an id that is missing, of the wrong type, reserved or already used.
const char kIdProblem[] = "控件 ID 无效或重复";

// The records a successful check hands on are the ones a separate walk of the tree reads.
void compareRecordsWithWalk(const QJsonValue &tree, bool editing)
{
    // Must be a new set: with the ids of the caller's earlier run in it, the same tree would be
    // refused for duplicates.
    QSet<QString> ids;
    // Starts with one record already in the list, so the check has to append its records. Clearing
    // the list first would make the size comparison below fail.
    QList<WidgetRecord> records{WidgetRecord{QJsonObject{{QStringLiteral("kept"), true}}, {}, {}, {}, {}, {}, {}}};
    // Passes no error text, which validateWidgets has to accept. When QVERIFY fails it leaves this
    // helper, not the test that called it.
    QVERIFY(validateWidgets(tree, 0, ids, Project(), nullptr,
                            editing ? ValidationMode::Editing : ValidationMode::Load, &records));
    const QList<WidgetRecord> walked = widgetRecords(tree.toArray());
    QCOMPARE(records.size(), walked.size() + 1);
    // Compares position by position, shifted by one for the record put in first. Parents and
    // children must therefore appear in the same order as in the separate walk.
    for (qsizetype index = 0; index < walked.size(); ++index) {
        const WidgetRecord &record = records.at(index + 1);
        const WidgetRecord &expected = walked.at(index);
        QCOMPARE(record.widget, expected.widget);
        QCOMPARE(record.type, expected.type);
        QCOMPARE(record.id, expected.id);
        QCOMPARE(record.properties, expected.properties);
        QCOMPARE(record.binding, expected.binding);
        QCOMPARE(record.commandMode, expected.commandMode);
        QCOMPARE(record.parseMode, expected.parseMode);
        // The shared texts are what each check read from the node itself before.
        const QJsonObject node = expected.widget;
        QCOMPARE(expected.commandMode,
                 node.value(QLatin1String("properties")).toObject().value(QLatin1String("commandMode")).toString());
        QCOMPARE(expected.parseMode,
                 node.value(QLatin1String("binding")).toObject().value(QLatin1String("parseMode")).toString());
    }
}

} // namespace

class TstWidgetValidation : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void checksTree_data()
    {
        QTest::addColumn<QByteArray>("widgets");
        QTest::addColumn<bool>("editing");
        // An empty problem means that the tree has to be accepted.
        QTest::addColumn<QString>("problem");
        // Rows that hold in both forms.
        const auto both = [](const char *name, const char *widgets, const char *problem) {
            // Adds the same tree twice, once per form, with the form in front of the name so that
            // the two rows can be told apart. The temporary text behind qPrintable lives until the
            // end of the statement, long enough for newRow to copy it.
            QTest::newRow(qPrintable(QStringLiteral("load: ") + QString::fromUtf8(name)))
                << QByteArray(widgets) << false << QString::fromUtf8(problem);
            QTest::newRow(qPrintable(QStringLiteral("editing: ") + QString::fromUtf8(name)))
                << QByteArray(widgets) << true << QString::fromUtf8(problem);
        };
        // For trees where the two forms differ; the name has to state the form itself.
        const auto row = [](const char *name, const char *widgets, bool editing, const char *problem) {
            QTest::newRow(name) << QByteArray(widgets) << editing << QString::fromUtf8(problem);
        };

        both("empty list", "[]", "");
        both("not a list", "{}", "无效控件树");
        both("element not an object", "[3]", "控件缺少有效类型");
        both("type missing", R"([{"id": "a"}])", "控件缺少有效类型");
        both("type not text", R"([{"id": "a", "type": 1}])", "控件缺少有效类型");
        both("unknown type", R"([{"id": "a", "type": "Nope"}])", "未知控件类型: Nope");
        // Ids must be unique across the whole tree, not just among siblings.
        both("same id twice at different depths",
             R"([{"id": "a", "type": "GroupBox", "children": [{"id": "a", "type": "Label"}]}])", kIdProblem);
        // @all is refused as an id although it is ordinary, non-empty text.
        both("id @all", R"([{"id": "@all", "type": "Label"}])", kIdProblem);
        // The number is not converted to the text 5.
        both("id a number", R"([{"id": 5, "type": "Label"}])", kIdProblem);
        both("id empty", R"([{"id": "", "type": "Label"}])", kIdProblem);
        // Loading compares ids as they are stored, so " a" and "a " differ. Editing trims both to
        // a, and the second becomes a duplicate.
        row("load: ids differing in blanks are two ids", R"([{"id": " a", "type": "Label"}, {"id": "a ", "type": "Label"}])",
            false, "");
        row("editing: ids are trimmed before comparing",
            R"([{"id": " a", "type": "Label"}, {"id": "a ", "type": "Label"}])", true, kIdProblem);
        // Loading accepts a widget whose id is absent or null, while empty text, tested above, is
        // refused in both forms. Editing requires an id, and blanks alone trim to nothing.
        row("load: no id", R"([{"type": "Label"}])", false, "");
        row("load: null id", R"([{"id": null, "type": "Label"}])", false, "");
        row("editing: no id", R"([{"type": "Label"}])", true, kIdProblem);
        row("editing: blank id", R"([{"id": "  ", "type": "Label"}])", true, kIdProblem);
        // Null is refused for properties but accepted for the binding in the next row.
        both("properties null", R"([{"id": "a", "type": "Label", "properties": null}])", "控件属性必须是对象");
        both("binding null", R"([{"id": "a", "type": "Label", "binding": null}])", "");
        both("binding text", R"([{"id": "a", "type": "Label", "binding": "x"}])", "控件绑定必须是对象");
        both("geometry text", R"([{"id": "a", "type": "Label", "geometry": "x"}])", "控件位置必须是对象");
        both("geometry empty", R"([{"id": "a", "type": "Label", "geometry": {}}])", "");
        both("geometry negative x", R"([{"id": "a", "type": "Label", "geometry": {"x": -5}}])", "");
        // A coordinate that is present must be a number: neither text nor null is read as zero. An
        // empty geometry object passes, since it has nothing to check.
        both("geometry y as text", R"([{"id": "a", "type": "Label", "geometry": {"y": "3"}}])", "控件位置必须是有限数值");
        both("geometry x null", R"([{"id": "a", "type": "Label", "geometry": {"x": null}}])", "控件位置必须是有限数值");
        // Zero is already too small for a size, whereas a position may be negative.
        both("geometry w zero", R"([{"id": "a", "type": "Label", "geometry": {"w": 0}}])", "控件尺寸必须大于零");
        both("geometry h negative", R"([{"id": "a", "type": "Label", "geometry": {"h": -1}}])", "控件尺寸必须大于零");
        // Both values are finite and pass, although their sum of 2e308 would overflow a double to
        // infinity. The limits apply to the single values, not to the right edge.
        both("geometry huge", R"([{"id": "a", "type": "Label", "geometry": {"x": 1e308, "w": 1e308}}])", "");
        both("tabIndex 0", R"([{"id": "a", "type": "Label", "tabIndex": 0}])", "");
        both("tabIndex 2", R"([{"id": "a", "type": "Label", "tabIndex": 2}])", "");
        // A tab index has to be a whole number from 0 up, stored as a number.
        both("tabIndex -1", R"([{"id": "a", "type": "Label", "tabIndex": -1}])", "无效选项卡索引");
        both("tabIndex 1.5", R"([{"id": "a", "type": "Label", "tabIndex": 1.5}])", "无效选项卡索引");
        both("tabIndex text", R"([{"id": "a", "type": "Label", "tabIndex": "1"}])", "无效选项卡索引");
        // Null is not taken as having no children; the message is the one for a top level that is
        // not a list.
        both("children null", R"([{"id": "a", "type": "GroupBox", "children": null}])", "无效控件树");
        both("bad child", R"([{"id": "a", "type": "GroupBox", "children": [{"id": "b", "type": "Nope"}]}])",
             "未知控件类型: Nope");

        // Protocol settings belong to the load form; property types to the editing form.
        const char *badTrigger = R"([{"id": "b", "type": "PushButton", "properties": {"triggerMode": "双击"}}])";
        row("load: protocol issue", badTrigger, false, "控件 b 的 triggerMode 只能是 单击发送、按住点动、按下即发");
        row("editing: protocol issue opens", badTrigger, true, "");
        // The binding is wrong as well, but the protocol issue is found first and a problem names
        // one fault. Swapping the two checks would change the message.
        row("load: protocol issue before binding type",
            R"([{"id": "b", "type": "PushButton", "properties": {"triggerMode": "双击"}, "binding": 1}])", false,
            "控件 b 的 triggerMode 只能是 单击发送、按住点动、按下即发");
        const char *wrongBoolean = R"([{"id": "a", "type": "Label", "properties": {"bold": 2}}])";
        // 0 and 1 count as booleans in the editing form; 2 and the text "true" do not. Loading
        // lets even the 2 through.
        row("editing: boolean stored as 1", R"([{"id": "a", "type": "Label", "properties": {"bold": 1}}])", true, "");
        row("editing: boolean stored as 0", R"([{"id": "a", "type": "Label", "properties": {"bold": 0}}])", true, "");
        row("editing: boolean stored as 2", wrongBoolean, true, "a 的字段 bold 类型错误");
        row("load: boolean stored as 2", wrongBoolean, false, "");
        row("editing: boolean stored as text", R"([{"id": "a", "type": "Label", "properties": {"bold": "true"}}])", true,
            "a 的字段 bold 类型错误");
        row("editing: decimals as a number", R"([{"id": "a", "type": "Label", "properties": {"decimals": 2}}])", true, "");
        // Text that looks like a number is not converted.
        row("editing: integer as text", R"([{"id": "a", "type": "Label", "properties": {"fontSize": "14"}}])", true,
            "a 的字段 fontSize 类型错误");
        row("editing: undeclared keys are not checked", R"([{"id": "a", "type": "Label", "properties": {"zz": []}}])",
            true, "");
        // The id is trimmed for comparison but quoted as stored. Its trailing blank and the blank
        // of the message give two blanks in the expected text.
        row("editing: label is the id as stored",
            R"([{"id": " a ", "type": "Label", "properties": {"bold": "x"}}])", true, " a  的字段 bold 类型错误");
        row("editing: template ids not a list",
            R"([{"id": "a", "type": "SerialConfigCard", "properties": {"receiveFrameTemplateIds": "x"}}])", true,
            "a 的字段 receiveFrameTemplateIds 类型错误");
        // A wrong element gives the same message as a value that is not a list at all, without its
        // index.
        row("editing: template id not text",
            R"([{"id": "a", "type": "SerialConfigCard", "properties": {"receiveFrameTemplateIds": [1]}}])", true,
            "a 的字段 receiveFrameTemplateIds 类型错误");
        row("editing: colour range row not an object", R"([{"id": "a", "type": "Label", "properties": {"colorRanges": [1]}}])",
            true, "a 的字段 colorRanges 必须是对象列表");
        // Inside a colour range a boolean is no valid minimum, though the text "1" in the next row
        // is.
        row("editing: colour range min boolean",
            R"([{"id": "a", "type": "Label", "properties": {"colorRanges": [{"min": true}]}}])", true,
            "a 的字段 colorRanges.min 类型错误");
        row("editing: colour range min text", R"([{"id": "a", "type": "Label", "properties": {"colorRanges": [{"min": "1"}]}}])",
            true, "");
        row("editing: binding key not text", R"([{"id": "a", "type": "Label", "binding": {"key": 3}}])", true,
            "a 的字段 key 类型错误");
        row("editing: command target not text",
            R"([{"id": "a", "type": "PushButton", "properties": {"commandTargetId": 1}}])", true,
            "a 的字段 commandTargetId 类型错误");
        // For nested settings the message names the inner field, address, and not the object
        // around it.
        row("editing: S7 address not text",
            R"([{"id": "a", "type": "PushButton", "properties": {"s7Command": {"address": 1}}}])", true,
            "a 的字段 address 类型错误");
        // Here the outer value itself has the wrong type, so the outer name is reported. In the
        // next row the object is fine and its member onCommand is named.
        row("editing: send configuration not an object",
            R"([{"id": "a", "type": "PushButton", "properties": {"sendConfiguration": []}}])", true,
            "a 的字段 sendConfiguration 类型错误");
        row("editing: send configuration member not text",
            R"([{"id": "a", "type": "PushButton", "properties": {"sendConfiguration": {"onCommand": 1}}}])", true,
            "a 的字段 onCommand 类型错误");
        row("editing: input rows of numbers", R"([{"id": "a", "type": "PushButton", "properties": {"commandInputs": [3]}}])",
            true, "a 的字段 commandInputs 必须是对象列表");
        row("editing: TCP target port as text",
            R"([{"id": "a", "type": "TcpConfigCard", "properties": {"tcpTargets": [{"host": "h", "port": "502"}]}}])",
            true, "a 的字段 port 类型错误");
        // Channel ids are compared trimmed and in capitals: can1 and "CAN1 " both become CAN1,
        // which is also how the message writes it.
        row("editing: CAN channel ids differing in case and blanks",
            R"([{"id": "a", "type": "CanConfigCard", "properties": {"canChannels": [{"id": "can1"}, {"id": "CAN1 "}]}}])",
            true, "重复的 CAN 子通道 CAN1");
        // Two channels without an id do not count as duplicates of each other.
        row("editing: CAN channels without ids",
            R"([{"id": "a", "type": "CanConfigCard", "properties": {"canChannels": [{}, {}]}}])", true, "");
        // x cannot clash with can1, so the clash comes from the unnamed second row, which stands
        // for CAN1 at that place. A row without an id still takes up a name.
        row("editing: unnamed row after CAN1",
            R"([{"id": "a", "type": "CanConfigCard", "properties": {"canChannels": [{"id": "x"}, {}, {"id": "can1"}]}}])",
            true, "重复的 CAN 子通道 CAN1");
        // Channel ids need to be unique within one card, not across cards.
        row("editing: same channel on two cards",
            R"([{"id": "a", "type": "CanConfigCard", "properties": {"canChannels": [{"id": "CAN1"}]}},
                {"id": "b", "type": "CanConfigCard", "properties": {"canChannels": [{"id": "CAN1"}]}}])",
            true, "");
        // The number 1 is refused for this flag, unlike for the property bold above.
        row("editing: CAN FD flag as number",
            R"([{"id": "a", "type": "CanConfigCard", "properties": {"canChannels": [{"canFd": 1}]}}])", true,
            "a 的字段 canFd 类型错误");
        // The check reaches the rows inside a sequence entry and names the innermost field.
        row("editing: sequence field bindings not rows",
            R"([{"id": "a", "type": "PushButton", "properties": {"sendFrameSequence": [{"sendFrameFieldBindings": [1]}]}}])",
            true, "a 的字段 sendFrameFieldBindings 必须是对象列表");
        // The chart is set to one curve, yet curve 7 is checked as well, so a wrong value cannot
        // stay hidden until the count is raised. The message gives the field without its curve
        // prefix: _curve_7_key becomes key.
        row("editing: hidden chart curve is checked",
            R"([{"id": "a", "type": "RealtimeChart", "properties": {"curveCount": 1, "_curve_7_key": 5}}])", true,
            "a 的字段 key 类型错误");
        row("editing: timing chart curve 31 is checked",
            R"([{"id": "a", "type": "DigitalTimingChart", "properties": {"_curve_31_key": 5}}])", true,
            "a 的字段 key 类型错误");
    }
    void checksTree()
    {
        QFETCH(QByteArray, widgets);
        QFETCH(bool, editing);
        QFETCH(QString, problem);
        const QJsonValue tree = valueFromJson(widgets);
        // Stops a row whose literal is not readable JSON before the check can refuse it for
        // another reason.
        QVERIFY(!tree.isUndefined());
        QSet<QString> ids;
        // A marker that shows whether the check writes to the error text.
        QString error = QStringLiteral("untouched");
        const bool accepted = validateWidgets(tree, 0, ids, Project(), &error, editing ? ValidationMode::Editing : ValidationMode::Load);
        // Covers both outcomes in one comparison: an accepted tree counts as empty text and fails
        // a row that expects a problem, and a refused tree fails a row that expects none.
        QCOMPARE(accepted ? QString() : error, problem);
        if (accepted) {
            // A successful check must leave the caller's error text alone.
            QCOMPARE(error, QStringLiteral("untouched"));
            compareRecordsWithWalk(tree, editing);
        }
    }

    // Text from the file is quoted in the problem: on one line, without terminal controls, short.
    void outsideTextInProblemsIsQuoted_data()
    {
        QTest::addColumn<QJsonObject>("document");
        QTest::addColumn<QString>("problem");
        // Builds a document with one widget whose type is unknown, because that message repeats
        // the type from the document.
        const auto typed = [](const QString &type) {
            return QJsonObject{{"widgets", QJsonArray{QJsonObject{{"id", "a"}, {"type", type}}}}};
        };
        // The newline becomes \x0A and the escape character \x1B. The rest of the colour sequence,
        // [31m, is printable and stays as it is.
        QTest::newRow("newline and colour") << typed(QStringLiteral("x\ny\u001b[31mred"))
                                            << QStringLiteral("未知控件类型: x\\x0Ay\\x1B[31mred");
        // The b after the NUL must survive: the text is not cut off there.
        QTest::newRow("NUL") << typed(QStringLiteral("a") + QChar(0) + QStringLiteral("b"))
                             << QStringLiteral("未知控件类型: a\\x00b");
        QTest::newRow("bidi override") << typed(QStringLiteral("tnuoc\u202Eabc"))
                                       << QStringLiteral("未知控件类型: tnuoc\\u202Eabc");
        // Of the 3000 characters 80 remain, followed by the ellipsis U+2026.
        QTest::newRow("3000 characters") << typed(QString(3000, QLatin1Char('W')))
                                         << QStringLiteral("未知控件类型: ") + QString(80, QLatin1Char('W')) + QChar(0x2026);
        // Escaping must not touch ordinary characters outside ASCII.
        QTest::newRow("CJK as is") << typed(QStringLiteral("按钮控件")) << QStringLiteral("未知控件类型: 按钮控件");
    }
    void outsideTextInProblemsIsQuoted()
    {
        QFETCH(QJsonObject, document);
        QFETCH(QString, problem);
        Project project;
        QString error;
        // Goes through the reading of a whole project, so it also shows that the widget problem
        // reaches the caller unchanged.
        QVERIFY(!Project::fromJson(document, &project, &error));
        QCOMPARE(error, problem);
        // States the rule apart from the expected texts, so a row with a raw control character in
        // its expectation would still fail.
        QVERIFY(!error.contains(QLatin1Char('\n')));
        QVERIFY(!error.contains(QChar(0x1B)));
    }

    void depthLimit_data()
    {
        QTest::addColumn<int>("lists");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("64 lists") << 64 << true;
        // 65 nested lists are the most that pass and 66 the fewest that fail. As counting starts
        // at depth 0, the 65th list lies at depth 64.
        QTest::newRow("65 lists") << 65 << true;
        QTest::newRow("66 lists") << 66 << false;
        QTest::newRow("300 lists") << 300 << false;
    }
    void depthLimit()
    {
        QFETCH(int, lists);
        QFETCH(bool, accepted);
        const QJsonArray tree = nestedWidgetLists(lists);
        // The separate depth test and validateWidgets must agree on the limit in both forms;
        // otherwise a tree could pass one and be refused by the other.
        QCOMPARE(widgetTreeWithinDepth(tree), accepted);
        for (const bool editing : {false, true}) {
            // Created anew for each form, because the ids collected in the load run would be
            // duplicates in the editing run.
            QSet<QString> ids;
            QString error;
            QCOMPARE(validateWidgets(tree, 0, ids, Project(), &error, editing ? ValidationMode::Editing : ValidationMode::Load),
                     accepted);
            // A tree that is too deep gets the same message as a value that is not a list.
            QCOMPARE(error, accepted ? QString() : QStringLiteral("无效控件树"));
            if (accepted)
                compareRecordsWithWalk(tree, editing);
        }
    }

    void idsAreSharedAcrossCalls()
    {
        QSet<QString> ids;
        QVERIFY(validateWidgets(valueFromJson(R"([{"id": " a ", "type": "Label"}])"), 0, ids, Project(), nullptr, ValidationMode::Editing));
        // The set receives the trimmed id. With " a " stored in it, the next call would not
        // recognise a as taken.
        QCOMPARE(ids, QSet<QString>{QStringLiteral("a")});
        QString error;
        // The tree is valid by itself and fails because of the id left by the first call. Lists
        // checked in separate calls can share one set this way.
        QVERIFY(!validateWidgets(valueFromJson(R"([{"id": "a", "type": "Label"}])"), 0, ids, Project(), &error, ValidationMode::Editing));
        QCOMPARE(error, QString::fromUtf8(kIdProblem));
    }

    void nullDefaultAcceptsAnyValue()
    {
        for (const WidgetMeta &meta : WidgetRegistry::instance().all()) {
            for (const PropDef &def : meta.props) {
                // Skips properties that have a default. One without a default gives no type to
                // compare with, so the array put in below must be accepted even in the editing
                // form.
                if (!def.defaultValue.isNull() && !def.defaultValue.isUndefined())
                    continue;
                const QJsonObject widget{{QStringLiteral("id"), QStringLiteral("a")},
                                         {QStringLiteral("type"), meta.type},
                                         {QStringLiteral("properties"), QJsonObject{{def.key, QJsonArray{1}}}}};
                QSet<QString> ids;
                QString error;
                QVERIFY2(validateWidgets(QJsonArray{widget}, 0, ids, Project(), &error, ValidationMode::Editing),
                         qPrintable(error));
                // The first property found decides the test. The QSKIP below is reached when the
                // registry holds none, so the rule is then reported as untested and not as passed.
                return;
            }
        }
        QSKIP("no widget type declares a property without a default");
    }
};

TMSL_TEST_APPLESS_MAIN(TstWidgetValidation)
#include "tst_widget_validation.moc"
