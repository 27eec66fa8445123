// The project-wide review after a receive format changes: which references are migrated, which
// places are listed, in which order and with which texts.
#include "designer/frames/template_references.h"

#include "core/document/project.h"
#include "tests/designer/frames/template_review_fixture.h"
#include "tests/support/json_text.h"
#include "tests/support/test_main.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// Parsed anew on each call, so a test can change its project without touching what the next test
// sees.
Project fixture()
{
    return Project::fromTrustedJson(objectFromJson(kTemplateReviewProject));
}

// One rename, temp to temperature, with an empty label and the unavailable flag off. formatChanged
// keeps its default, so rows built from this come from the renamed key itself.
FieldChanges renameTemp()
{
    FieldChanges changes;
    changes.changes.insert("temp", {"temperature", QString(), false});
    return changes;
}

// Inputs of one review run. refs holds pointers to the three members above it, so a copied Review
// would still point into the object it was copied from; build a fresh one in each test instead.
struct Review {
    Project before = fixture();
    FieldChanges defaults;
    QHash<QString, FieldChanges> cards;
    ReceiveReferences refs;

    Review()
    {
        // Pointers, so cards, defaults and project edits made after construction are seen by the
        // review. projectParser, by contrast, is set once here and does not follow later changes
        // to before.
        refs.project = &before;
        refs.defaultChanges = &defaults;
        refs.cardChanges = &cards;
        refs.projectParser = before.parserType();
    }
};

// A value that is not an object reads as an empty one and a missing key as undefined, so a broken
// chain of calls ends in an empty string and a failed comparison, not a crash.
QJsonValue member(const QJsonValue &value, const char *key)
{
    return value.toObject().value(QLatin1String(key));
}

QJsonObject widgetAt(const Project &project, int index)
{
    return project.widgets.at(index).toObject();
}

} // namespace

class TemplateReferencesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Renames temp on both cards, so even a binding that listens to several cards has one answer.
    // The expected rows pin three things at once: the order of places, the label of each place and
    // the joined reasons.
    void renameMigratesEveryPlaceInDepthFirstOrder()
    {
        Review review;
        review.cards.insert("tcp1", renameTemp());
        review.cards.insert("tcp2", renameTemp());
        // The review writes its migrations into the project it is given. Working on a copy keeps
        // review.before, which refs reads, as the unchanged state to compare with at the end.
        Project kept = review.before;
        QList<ReferenceRow> rows;
        reviewReferences(kept, review.refs, rows, "T", renameTemp());

        const QString rename = QStringLiteral("temp → temperature");
        // Points come first, then alarms, then widgets. The effect travels along the chain: A
        // reads temp, B depends on A, C on B, and the alarm hot on C. Several reasons for one
        // place are joined with " · " in a single row, as for send, which both writes the field
        // and uses point A.
        const QList<ReferenceRow> expected{
            {"数据点", "A", "读取字段 " + rename},
            {"数据点", "B", "依赖数据点 A"},
            {"数据点", "C", "依赖数据点 B"},
            {"报警", "hot", "依赖数据点 C"},
            {"显示控件", widgetLabel(widgetAt(kept, 2)), "读取字段 " + rename},
            {"实时曲线", widgetLabel(widgetAt(kept, 3)) + " · 炉温 (1)", "读取字段 " + rename},
            {"数据表格", widgetLabel(widgetAt(kept, 4)), "读取字段 " + rename},
            {"发送控件", "send", "写入字段 " + rename + " · 使用数据点 A"},
            {"数据表格", "log", "使用数据点 C · 使用数据点 B"},
            {"显示控件", "shown", "使用数据点 B"},
        };
        QCOMPARE(rows, expected);

        const QJsonArray points = kept.logic.value("points").toArray();
        QCOMPARE(member(member(points.at(1), "binding"), "key").toString(), QStringLiteral("temperature"));
        // This point reads rpm, which no change names, so its key has to survive.
        QCOMPARE(member(member(points.at(3), "binding"), "key").toString(), QStringLiteral("rpm"));
        QCOMPARE(member(widgetAt(kept, 2)["binding"], "key").toString(), QStringLiteral("temperature"));
        const QJsonObject chart = widgetAt(kept, 3)["properties"].toObject();
        // Stored curve keys count from 0 while the row shows them from 1: _curve_0_key is listed
        // as "炉温 (1)".
        QCOMPARE(chart.value("_curve_0_key").toString(), QStringLiteral("temperature"));
        QCOMPARE(chart.value("_curve_1_key").toString(), QStringLiteral("rpm"));
        // The column review replaces the field name in place: the title, the column order, the
        // @time column and even an entry that is not an object stay.
        QCOMPARE(member(widgetAt(kept, 4)["properties"], "recordColumns").toArray(),
                 (QJsonArray{QJsonObject{{"field", "@time"}}, QJsonObject{{"field", "temperature"}, {"title", "温度"}}, "junk"}));
        // The button is a child of widget 5, so this also proves that a change made in a nested
        // widget is written back through its parent. The field is renamed, while inputId keeps
        // naming the point.
        const QJsonObject button = member(widgetAt(kept, 5)["children"].toArray().at(0), "properties").toObject();
        QCOMPARE(button.value("sendFrameFieldBindings").toArray(),
                 (QJsonArray{QJsonObject{{"field", "temperature"}, {"inputId", "@point:A"}}, QJsonObject{{"field", "rpm"}}}));
        // The cards and everything not read are left as they were.
        QCOMPARE(widgetAt(kept, 0), widgetAt(review.before, 0));
        // The alarm got a row because it depends on C, but it refers to the point and not to the
        // field, so there is nothing in it to rewrite.
        QCOMPARE(kept.logic.value("alarms"), review.before.logic.value("alarms"));
    }

    void pointsReadFromBroadcastGetNoRow()
    {
        // Only W reads "@all": as a point it resolves to no card, so nothing is affected and the
        // calculated points and alarms are not looked at.
        Review review;
        review.cards.insert("tcp1", renameTemp());
        review.cards.insert("tcp2", renameTemp());
        // Qt's JSON types are values: the array is taken out, edited and put back at each level,
        // otherwise the project would keep the old points. Index 1 is A, the point that reads temp
        // from a card and starts the chain of dependent points.
        QJsonObject logic = review.before.logic;
        QJsonArray points = logic.value("points").toArray();
        points.removeAt(1);
        logic.insert("points", points);
        review.before.logic = logic;
        review.before.widgets = QJsonArray{widgetAt(review.before, 0), widgetAt(review.before, 1)};
        // Copied after the edits, so that kept and review.before start equal and the last
        // comparison shows what the review itself did.
        Project kept = review.before;
        QList<ReferenceRow> rows;
        reviewReferences(kept, review.refs, rows, QString(), {});
        // QList::value gives a default row for an empty list, so the message can be built in
        // either case.
        QVERIFY2(rows.isEmpty(), qPrintable(rows.value(0).reference));
        QCOMPARE(kept.logic, review.before.logic);
    }

    // Checks the upper bound of the curve loop. Index 31 is the 32nd curve, shown as 曲线32, and is
    // migrated; index 32 lies past the end and keeps temp although its card has the same rename.
    void timingChartsReviewAllThirtyTwoCurves()
    {
        Review review;
        review.cards.insert("tcp1", renameTemp());
        const QJsonArray widgets{objectFromJson(R"({"id": "dtc", "type": "DigitalTimingChart", "properties": {
            "_curve_31_key": "temp", "_curve_31_sourceCardId": "tcp1", "_curve_32_key": "temp",
            "_curve_32_sourceCardId": "tcp1"}})")};
        QList<ReferenceRow> rows;
        const QJsonArray reviewed = reviewWidgetReferences(widgets, review.refs, {}, rows, QString(), {});
        QCOMPARE(rows, (QList<ReferenceRow>{{"数字时序图", "dtc · 曲线32", "读取字段 temp → temperature"}}));
        const QJsonObject properties = member(reviewed.at(0), "properties").toObject();
        QCOMPARE(properties.value("_curve_31_key").toString(), QStringLiteral("temperature"));
        QCOMPARE(properties.value("_curve_32_key").toString(), QStringLiteral("temp"));
    }

    // An empty text means the binding gets no row. Where nothing can be migrated, the migrated
    // column repeats the binding, which proves it was left alone.
    void bindingReview_data()
    {
        QTest::addColumn<QJsonObject>("binding");
        QTest::addColumn<bool>("allowBroadcast");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QJsonObject>("migrated");

        // Joining the group turns temp into T.temp. A path with a dot would mean nesting, so the
        // binding changes its mode as well: jsonPath goes and key takes its place.
        QTest::newRow("JSON path that becomes a group key turns into a key-value binding")
            << objectFromJson(R"({"parseMode": "JSON路径", "jsonPath": "temp", "sourceCardId": "tcp1"})") << false
            << "读取字段 Boiler · temp · 自动迁移"
            << objectFromJson(R"({"parseMode": "键值匹配", "key": "T.temp", "sourceCardId": "tcp1"})");
        QTest::newRow("dotted JSON path is never rewritten")
            << objectFromJson(R"({"parseMode": "JSON路径", "jsonPath": "a.b", "sourceCardId": "tcp1"})") << false
            << "接收帧格式将变更，请核对取值"
            << objectFromJson(R"({"parseMode": "JSON路径", "jsonPath": "a.b", "sourceCardId": "tcp1"})");
        // There is no field name to look up here, so the general notice about the changed format
        // is what remains.
        QTest::newRow("HEX bytes without a key")
            << objectFromJson(R"({"parseMode": "HEX字节提取", "sourceCardId": "tcp1"})") << false
            << "接收帧格式将变更，请核对取值" << objectFromJson(R"({"parseMode": "HEX字节提取", "sourceCardId": "tcp1"})");
        QTest::newRow("other modes are not reviewed")
            << objectFromJson(R"({"parseMode": "Modbus", "key": "temp", "sourceCardId": "tcp1"})") << false << ""
            << objectFromJson(R"({"parseMode": "Modbus", "key": "temp", "sourceCardId": "tcp1"})");
        // Without a parseMode the key is used as in key-value matching. The card gone has no entry
        // in the card changes, so there is nothing to apply.
        QTest::newRow("unknown card gives no row")
            << objectFromJson(R"({"key": "temp", "sourceCardId": "gone"})") << false << ""
            << objectFromJson(R"({"key": "temp", "sourceCardId": "gone"})");
        QTest::newRow("card whose changes do not touch the field")
            << objectFromJson(R"({"key": "temp", "sourceCardId": "tcp2"})") << false << ""
            << objectFromJson(R"({"key": "temp", "sourceCardId": "tcp2"})");
        // tcp1 moves temp to a group key while tcp2 still sends temp. One binding cannot hold both
        // keys, so it is kept and the row asks for a check by hand.
        QTest::newRow("broadcast where not every card follows")
            << objectFromJson(R"({"key": "temp", "sourceCardId": "@all"})") << true << "读取字段 temp · 多来源，需核对"
            << objectFromJson(R"({"key": "temp", "sourceCardId": "@all"})");
        QTest::newRow("broadcast with cards that disagree")
            << objectFromJson(R"({"key": "rpm", "sourceCardId": "@all", "sourceEndpoint": ""})") << true
            << "读取字段 rpm · 多来源，需核对" << objectFromJson(R"({"key": "rpm", "sourceCardId": "@all", "sourceEndpoint": ""})");
        QTest::newRow("broadcast by path with a dot, framing changed on one card only")
            << objectFromJson(R"({"parseMode": "JSON路径", "jsonPath": "a.b", "sourceCardId": "@all"})") << true
            << "接收帧格式将变更，请核对取值"
            << objectFromJson(R"({"parseMode": "JSON路径", "jsonPath": "a.b", "sourceCardId": "@all"})");
        // The same binding as in the first broadcast row, but with broadcast not allowed: the
        // source then stands for no card at all, and the result is silence instead of a request to
        // check.
        QTest::newRow("broadcast on a point resolves to no card")
            << objectFromJson(R"({"key": "temp", "sourceCardId": "@all"})") << false << ""
            << objectFromJson(R"({"key": "temp", "sourceCardId": "@all"})");
    }
    void bindingReview()
    {
        QFETCH(QJsonObject, binding);
        QFETCH(bool, allowBroadcast);
        QFETCH(QString, text);
        QFETCH(QJsonObject, migrated);

        // tcp1 switches from T alone to the group of T and U; tcp2 keeps its format.
        Review review;
        const QJsonObject templates = review.before.frameTemplates;
        // The changes come from comparing the fields published before and after the switch, so the
        // group keys and labels expected above are those the real code produces and not a copy
        // written by hand.
        FieldChanges toGroup =
            receiveFieldChanges(publishedFields({"hex", member(templates["T"], "parserConfig").toObject()}, "T", templates),
                                publishedFields(review.before.linkReceiveFormat(QJsonObject{
                                                    {"receiveFrameTemplateIds", QJsonArray{"T", "U"}}}),
                                                QString(), templates),
                                {}, true);
        review.cards.insert("tcp1", toGroup);
        FieldChanges unchanged;
        // Touches rpm alone, so a binding that reads temp from tcp2 stays unaffected while an rpm
        // broadcast meets two different answers.
        unchanged.changes.insert("rpm", {"speed", QString(), false});
        review.cards.insert("tcp2", unchanged);
        // reviewBinding returns the row text and migrates its argument in place, so the call has
        // to come before the comparison of binding.
        QCOMPARE(review.refs.reviewBinding(binding, allowBroadcast), text);
        QCOMPARE(binding, migrated);
    }

    // Each row is a case where a shortcut that skips widgets by the values they hold could wrongly
    // skip one, or wrongly change one. No expected JSON is listed, because the full review
    // supplies it.
    void cardReviewSkipsOnlyWidgetsItCannotChange_data()
    {
        QTest::addColumn<QJsonArray>("widgets");
        QTest::addColumn<QStringList>("cards");
        QTest::addColumn<QStringList>("renames"); // old value, new value (empty: label only), ...
        QTest::addColumn<bool>("unavailable");
        QTest::addColumn<bool>("formatChanged");
        QTest::addColumn<bool>("defaultAffected");

        const QJsonArray project = fixture().widgets;
        // Bindings two groups deep, a group without properties, array entries that are not
        // objects, and a widget whose properties and binding have the wrong type. All of these
        // have to pass through unchanged in shape and position.
        const QJsonArray groupKeys = QJsonDocument::fromJson(R"J([
          {"id": "tcp1", "type": "TcpConfigCard", "properties": {"receiveFrameTemplateIds": ["T", "U"]}},
          {"id": "box", "type": "GroupBox", "properties": {}, "children": [
            {"id": "deep", "type": "GroupBox", "children": [
              {"id": "lbl", "type": "Label", "properties": {},
               "binding": {"parseMode": "JSON路径", "jsonPath": "T.temp", "sourceCardId": "tcp1"}},
              {"id": "path", "type": "Label", "properties": {},
               "binding": {"parseMode": "JSON路径", "jsonPath": "temp", "sourceCardId": "tcp1"}}]}]},
          "stray", 4,
          {"id": "odd", "type": "Label", "properties": "text", "binding": ["temp"]}
        ])J").array();
        QTest::newRow("a held value renamed") << project << QStringList{"tcp1"} << QStringList{"temp", "temperature"} << false
                                              << false << false;
        QTest::newRow("a held value renamed on the other card")
            << project << QStringList{"tcp2"} << QStringList{"temp", "temperature"} << false << false << false;
        // No widget holds the value, but formatChanged is set, so a shortcut that looks at values
        // alone is tested against a change that has more to it than renames.
        QTest::newRow("a value no widget holds") << project << QStringList{"tcp1"} << QStringList{"absent", "present"} << false
                                                 << true << false;
        QTest::newRow("labels only") << project << QStringList{"tcp1"} << QStringList{"temp", "", "rpm", ""} << false << true
                                     << false;
        QTest::newRow("unavailable") << project << QStringList{"tcp1"} << QStringList{"temp", ""} << true << false << false;
        QTest::newRow("renamed to a template field key")
            << project << QStringList{"tcp1"} << QStringList{"rpm", "T.rpm"} << false << false << false;
        QTest::newRow("no changes") << project << QStringList() << QStringList() << false << false << false;
        // No card is listed here; the changes reach the review through the defaults instead.
        QTest::newRow("default format renamed") << project << QStringList() << QStringList{"temp", "temperature"}
                                                << false << false << true;
        QTest::newRow("nested template field key")
            << groupKeys << QStringList{"tcp1"} << QStringList{"T.temp", "temp"} << false << false << false;
        QTest::newRow("nested path turning into a group key")
            << groupKeys << QStringList{"tcp1"} << QStringList{"temp", "T.temp"} << false << true << false;
        const QJsonArray chart{project.at(0), project.at(3)};
        const QJsonArray table{project.at(0), project.at(1), project.at(4)};
        QTest::newRow("a chart curve alone") << chart << QStringList{"tcp1"} << QStringList{"rpm", "speed"} << false
                                             << false << false;
        QTest::newRow("a table column alone") << table << QStringList{"tcp1", "tcp2"}
                                              << QStringList{"temp", "temperature"} << false << false << false;
        QTest::newRow("a table column on one card of two")
            << table << QStringList{"tcp1"} << QStringList{"temp", "temperature"} << false << false << false;
        // A missing JSON string also reads as empty, so an empty old value could seem to match
        // nearly any widget.
        QTest::newRow("the empty value renamed")
            << groupKeys << QStringList{"tcp1"} << QStringList{"", "temp"} << false << false << false;
        // "text" occurs here just as the malformed properties of odd. A search through the raw
        // values finds it, yet the result still has to equal the full review.
        QTest::newRow("a value held only where no review reads")
            << groupKeys << QStringList{"tcp1"} << QStringList{"text", "words"} << false << false << false;
    }

    void cardReviewSkipsOnlyWidgetsItCannotChange()
    {
        QFETCH(QJsonArray, widgets);
        QFETCH(QStringList, cards);
        QFETCH(QStringList, renames);
        QFETCH(bool, unavailable);
        QFETCH(bool, formatChanged);
        QFETCH(bool, defaultAffected);

        FieldChanges changes;
        changes.formatChanged = formatChanged;
        // Takes old and new values in pairs; {"temp", "", "rpm", ""} gives two entries with an
        // empty new name. An empty list runs no round, and an unpaired last value would be
        // dropped.
        for (qsizetype i = 0; i + 1 < renames.size(); i += 2)
            changes.changes.insert(renames.at(i), {renames.at(i + 1), QStringLiteral("字段"), unavailable});
        Review review;
        for (const QString &card : cards)
            review.cards.insert(card, changes);
        if (defaultAffected) {
            review.defaults = changes;
            review.refs.defaultAffected = true;
        }
        QList<ReferenceRow> rows;
        const QJsonArray full = reviewWidgetReferences(widgets, review.refs, {}, rows, QString(), FieldChanges());
        // The full review is the reference: the shorter one may save work but has to return the
        // same array. Its rows are not compared, since it does not return any.
        QCOMPARE(reviewChangedCardReferences(widgets, review.refs), full);
    }
};

TMSL_TEST_MAIN(TemplateReferencesTest)
#include "tst_template_references.moc"
