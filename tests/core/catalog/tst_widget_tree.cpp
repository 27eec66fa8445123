/*
 * Covers the helpers that walk and check widget JSON: the tree walk, the search for send
 * expressions, the curve count and the field validators. Both walkers take a callback that returns
 * false to stop, and they report that stop through their own result. The validators return false
 * and write a message that names the owner and the field. The inputs are small JSON texts, except
 * for one deep tree built in memory.
 */
#include "core/catalog/widget_tree.h"
#include "tests/support/json_text.h"
#include "tests/support/test_main.h"

#include <QTest>

using namespace tmsl;
using namespace tmsl::test;

class TstWidgetTree : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // No widget has an empty id, so the first row never stops. Stopping at D visits the same four
    // widgets yet still returns false: the result says that the callback stopped, not that
    // something was left over.
    void walksDepthFirstPreOrder_data()
    {
        QTest::addColumn<QString>("stopAt");
        QTest::addColumn<QStringList>("visited");
        QTest::addColumn<bool>("result");
        QTest::newRow("whole walk") << QString() << QStringList{"A", "B", "C", "D"} << true;
        QTest::newRow("stop at B") << QStringLiteral("B") << QStringList{"A", "B"} << false;
        QTest::newRow("stop at D") << QStringLiteral("D") << QStringList{"A", "B", "C", "D"} << false;
    }
    void walksDepthFirstPreOrder()
    {
        QFETCH(QString, stopAt);
        QFETCH(QStringList, visited);
        QFETCH(bool, result);
        const QJsonArray widgets =
            arrayFromJson(R"([{"id":"A","children":[{"id":"B"},{"id":"C"}]},{"id":"D"}])");
        QStringList seen;
        // The id is noted before the decision, which is why the widget that stops the walk is
        // itself in the visited list.
        const bool walked = visitWidgets(widgets, [&](const QJsonObject &widget) {
            seen << widget.value(u"id").toString();
            return widget.value(u"id").toString() != stopAt;
        });
        QCOMPARE(seen, visited);
        QCOMPARE(walked, result);
        // With nothing to visit the callback isn't called, so its false has no effect and the walk
        // counts as complete.
        QVERIFY(visitWidgets(QJsonArray(), [](const QJsonObject &) { return false; }));
    }

    void nonObjectElementsAreVisitedEmpty()
    {
        int empty = 0;
        // The number and the text reach the callback as empty objects instead of being skipped,
        // which gives two. A callback must therefore cope with a widget that has no id or type.
        visitWidgets(arrayFromJson(R"([1, "x", {"id":"a"}])"), [&](const QJsonObject &widget) {
            empty += widget.isEmpty() ? 1 : 0;
            return true;
        });
        QCOMPARE(empty, 2);
    }

    void deepTreeDoesNotOverflow()
    {
        // A tree far deeper than any file may hold, built in memory.
        QJsonObject node{{QStringLiteral("id"), QStringLiteral("leaf")}};
        // Each pass wraps the previous node as the only child of a new one, so the chain ends up
        // 20001 levels deep, the leaf included.
        for (int depth = 0; depth < 20000; ++depth)
            node = QJsonObject{{QStringLiteral("id"), QString::number(depth)}, {QStringLiteral("children"), QJsonArray{node}}};
        int visits = 0;
        // The callback returns true on each call, so only the depth limit can end the descent. A
        // chain has one widget per level, hence the visits equal the limit, and cutting off at
        // that depth still counts as a full walk.
        QVERIFY(visitWidgets(QJsonArray{node}, [&](const QJsonObject &) { return ++visits > 0; }));
        QCOMPARE(visits, kMaxWidgetDepth);
    }

    void sendExpressionLocations()
    {
        // Rows without a valueExpression key, such as {}, {"inputId": "a"} and {"x": 1}, are
        // passed over. An empty expression is reported, since what counts is that the key is
        // there.
        const QJsonObject properties = objectFromJson(R"({
            "commandInputs": [{"inputId": "a"}, {"valueExpression": "value*2"}],
            "sendFrameFieldBindings": [{"valueExpression": ""}],
            "sendFrameSequence": [{}, {"sendFrameFieldBindings": [{"x": 1}, {"valueExpression": "value+1"}]}]
        })");
        QStringList locations;
        QVERIFY(visitSendExpressions(properties, [&](const QString &location, const QJsonValue &) {
            locations << location;
            return true;
        }));
        // Indexes are zero-based positions in the JSON arrays, so skipped rows still count: the
        // first reported command input is number 1. A nested binding carries the path of its
        // sequence step in front.
        QCOMPARE(locations, (QStringList{QStringLiteral("commandInputs[1].valueExpression"),
                                         QStringLiteral("sendFrameFieldBindings[0].valueExpression"),
                                         QStringLiteral("sendFrameSequence[1].sendFrameFieldBindings[1].valueExpression")}));
        int calls = 0;
        // The second of the three expressions makes the callback return false, so the third is not
        // visited.
        QVERIFY(!visitSendExpressions(properties, [&](const QString &, const QJsonValue &) { return ++calls < 2; }));
        QCOMPARE(calls, 2);
    }

    // JSON numbers have no separate integer type, so 3.0 counts as an integer. Text and booleans
    // are refused, not converted. 1e300 is accepted as it has no fraction, so a caller still has
    // to check the range before converting to int.
    void strictInt_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<bool>("strict");
        QTest::newRow("zero") << QJsonValue(0) << true;
        QTest::newRow("negative") << QJsonValue(-7) << true;
        QTest::newRow("whole double") << QJsonValue(3.0) << true;
        QTest::newRow("fraction") << QJsonValue(3.5) << false;
        QTest::newRow("text") << QJsonValue(QStringLiteral("3")) << false;
        QTest::newRow("boolean") << QJsonValue(true) << false;
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << false;
        QTest::newRow("huge") << QJsonValue(1e300) << true;
    }
    void strictInt()
    {
        QFETCH(QJsonValue, value);
        QFETCH(bool, strict);
        QCOMPARE(isStrictInt(value), strict);
    }

    // The count is held within 1 to 8 for the realtime chart and 1 to 32 for the timing chart, so
    // 20 becomes 8 for one and stays 20 for the other. The huge rows need the bound applied before
    // any conversion to int, as that conversion is undefined for a double out of range.
    void curveCount_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QJsonValue>("count");
        QTest::addColumn<int>("curves");
        QTest::newRow("zero") << "RealtimeChart" << QJsonValue(0) << 1;
        QTest::newRow("negative") << "RealtimeChart" << QJsonValue(-3) << 1;
        QTest::newRow("missing") << "RealtimeChart" << QJsonValue(QJsonValue::Undefined) << 1;
        QTest::newRow("above chart bound") << "RealtimeChart" << QJsonValue(20) << 8;
        QTest::newRow("timing 20") << "DigitalTimingChart" << QJsonValue(20) << 20;
        QTest::newRow("timing 40") << "DigitalTimingChart" << QJsonValue(40) << 32;
        QTest::newRow("huge") << "RealtimeChart" << QJsonValue(1e300) << 8;
    }
    void curveCount()
    {
        QFETCH(QString, type);
        QFETCH(QJsonValue, count);
        QFETCH(int, curves);
        QJsonObject properties;
        // An undefined count stands for a property object that lacks the key.
        if (!count.isUndefined())
            properties.insert(QStringLiteral("curveCount"), count);
        QCOMPARE(chartCurveCount(type, properties), curves);
        QCOMPARE(isTimingChart(type), type == u"DigitalTimingChart");
    }

    void fieldChecks()
    {
        QString error;
        const QJsonObject widget = objectFromJson(R"({"name": null, "text": "t", "rows": [{"label": "a"}, {"label": 3}], "bad": [1]})");
        // An absent field passes, but one that is present as null fails, because null is a type of
        // its own.
        QVERIFY(fieldsHaveType(widget, QJsonValue::String, {u"text", u"absent"}, QStringLiteral("w"), &error));
        QVERIFY(!fieldsHaveType(widget, QJsonValue::String, {u"text", u"name"}, QStringLiteral("w"), &error));
        QCOMPARE(error, QStringLiteral("w 的字段 name 类型错误"));

        QVERIFY(objectRows(widget, QStringLiteral("missing"), {u"label"}, QStringLiteral("w"), &error));
        // Three kinds of failure are told apart: a value that is no list, a list holding something
        // other than objects, and a row whose field has the wrong type. The last names the inner
        // field label, not the list rows; the second row with its 3 is enough to trigger it.
        QVERIFY(!objectRows(widget, QStringLiteral("text"), {u"label"}, QStringLiteral("w"), &error));
        QCOMPARE(error, QStringLiteral("w 的字段 text 类型错误"));
        QVERIFY(!objectRows(widget, QStringLiteral("bad"), {u"label"}, QStringLiteral("w"), &error));
        QCOMPARE(error, QStringLiteral("w 的字段 bad 必须是对象列表"));
        QVERIFY(!objectRows(widget, QStringLiteral("rows"), {u"label"}, QStringLiteral("w"), &error));
        QCOMPARE(error, QStringLiteral("w 的字段 label 类型错误"));
        // The error pointer may be null when the check succeeds.
        QVERIFY(objectRows(objectFromJson(R"({"rows": []})"), QStringLiteral("rows"), {u"label"}, QStringLiteral("w"), nullptr));
    }

    void choices()
    {
        QString error;
        const QStringList allowed{QStringLiteral("客户端"), QStringLiteral("服务端")};
        // Null and a missing key both mean that no choice was made, and they pass. A value that is
        // there must be one of the allowed texts, so the number 1 is refused and the message lists
        // the choices.
        QVERIFY(validateChoice(objectFromJson(R"({"mode": null})"), QStringLiteral("mode"), allowed, QStringLiteral("tcp1"), &error));
        QVERIFY(validateChoice(objectFromJson(R"({})"), QStringLiteral("mode"), allowed, QStringLiteral("tcp1"), &error));
        QVERIFY(validateChoice(objectFromJson(R"({"mode": "客户端"})"), QStringLiteral("mode"), allowed, QStringLiteral("tcp1"), &error));
        QVERIFY(!validateChoice(objectFromJson(R"({"mode": 1})"), QStringLiteral("mode"), allowed, QStringLiteral("tcp1"), &error));
        QCOMPARE(error, QStringLiteral("控件 tcp1 的 mode 只能是 客户端、服务端"));
        // A number has no text of its own and is compared as empty text, so it passes once the
        // allowed list contains that.
        QVERIFY(validateChoice(objectFromJson(R"({"mode": 1})"), QStringLiteral("mode"), {QString()}, QStringLiteral("tcp1"), nullptr));
    }

    void templateReferences()
    {
        const QJsonObject templates = objectFromJson(R"({"t1": {}})");
        QString error;
        // No reference at all is valid, whether the value is undefined or empty, and so is a name
        // that is a key of the templates object.
        QVERIFY(validateTemplateReference(QJsonValue(QJsonValue::Undefined), templates, QStringLiteral("工程默认"), &error));
        QVERIFY(validateTemplateReference(QStringLiteral(""), templates, QStringLiteral("工程默认"), &error));
        QVERIFY(validateTemplateReference(QStringLiteral("t1"), templates, QStringLiteral("工程默认"), &error));
        QVERIFY(!validateTemplateReference(QStringLiteral("t2"), templates, QStringLiteral("工程默认"), &error));
        QCOMPARE(error, QStringLiteral("工程默认 引用的帧格式模板不存在：t2"));
        // A value of the wrong type is not the same as no reference: 5 is refused, and the message
        // ends without a name because there is no text to show.
        QVERIFY(!validateTemplateReference(QJsonValue(5), templates, QStringLiteral("a"), &error));
        QCOMPARE(error, QStringLiteral("a 引用的帧格式模板不存在："));
    }
};

TMSL_TEST_APPLESS_MAIN(TstWidgetTree)
#include "tst_widget_tree.moc"
