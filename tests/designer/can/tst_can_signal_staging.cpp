// Staging a CAN card's edited inline signals on a project: which references follow a renamed
// signal, which are only listed, and the review that asks before the staged project is taken.
#include "tests/designer/can/can_dialog_fixture.h"
#include "tests/support/json_text.h"

#include "core/can/can_signal_set.h"
#include "designer/can/project_can_signals.h"
#include "kit/dialog/message_box.h"

#include <QJsonDocument>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// Decodes as UTF-8 a signal line written as a C string, where the empty unit has to appear as
// \"\". No newline is added, so tests that need several signals join the pieces with u'\n'
// themselves.
QString line(const char *text)
{
    return QString::fromUtf8(text);
}

// The leading number is hexadecimal without a prefix: the text "100 speed" is addressed by the key
// 0x100.speed in the tests below.
const QString kSpeed = line("100 speed : 0|8@1+ (1,0) [0|255] \"\"");
const QString kMode = line("100 mode : 8|8@1+ (1,0) [0|255] \"\"");
// Differs from kSpeed in the name alone. Bits, factor and range are equal, which lets the layout
// rule pair the two when no rename was recorded.
const QString kVelocity = line("100 velocity : 0|8@1+ (1,0) [0|255] \"\"");
const QString kFeedback = line("200 fb : 0|8@1+ (1,0) [0|255] \"\"");

// The binding member is left out when empty instead of being written as an empty object. Several
// tests compare whole widgets, and an extra member would make them differ.
QJsonObject widgetNode(const QString &type, const QString &id, const QJsonObject &properties,
                       const QJsonObject &binding = {})
{
    QJsonObject node{{QStringLiteral("type"), type}, {QStringLiteral("id"), id}, {QStringLiteral("properties"), properties}};
    if (!binding.isEmpty())
        node.insert(QStringLiteral("binding"), binding);
    return node;
}

// The card argument becomes sourceCardId even when it is empty. Passing QString() therefore builds
// a binding that names no card, which one row below uses to reach more than one connection.
QJsonObject canKeyBinding(const QString &key, const QString &mode = QStringLiteral("键值匹配"),
                       const QString &card = QStringLiteral("can1"))
{
    return QJsonObject{{QStringLiteral("parseMode"), mode}, {QStringLiteral("key"), key},
                       {QStringLiteral("sourceCardId"), card}};
}

QJsonObject display(const QString &id, const QJsonObject &binding)
{
    return widgetNode(QStringLiteral("NumericDisplay"), id, QJsonObject{}, binding);
}

// Keeps the row order, so comparing the result with a list checks both the number of rows and
// their sequence.
QStringList changeTexts(const QList<ReferenceRow> &rows)
{
    QStringList texts;
    for (const ReferenceRow &row : rows)
        texts << row.change;
    return texts;
}

// "category | reference | change" per row, so a difference prints readably.
QStringList referenceRowTexts(const QList<ReferenceRow> &rows)
{
    QStringList texts;
    for (const ReferenceRow &row : rows)
        texts << row.category + QStringLiteral(" | ") + row.reference + QStringLiteral(" | ") + row.change;
    return texts;
}

// Index 0 is the CAN card in projects built by the fixture method, so the first bound widget is 1.
// A missing object or key on the way yields an empty string and a failed comparison, but the index
// itself must be in range.
QString bindingKey(const Project &project, int widget)
{
    return project.widgets.at(widget).toObject().value(QStringLiteral("binding")).toObject().value(QStringLiteral("key")).toString();
}

// Aggregate initialisation, so the order matters: the new text first, then the map from old key to
// new key. Without a map, nothing is recorded and pairing is left to equal keys and layouts.
CanSignalEdit signalEdit(const QString &text, const QHash<QString, QString> &keyChanges = {})
{
    return CanSignalEdit{text, keyChanges};
}

} // namespace

// Most tests build a project, let stageCanSignalEdit change it in place, and then check the
// returned rows together with the rewritten widgets. The review tests pass a project that must
// stay as it is and receive an optional copy: empty means the edit was not taken. Staging reports
// failure through the error string, since an empty row list is also the result of an edit that
// touches no reference.
class CanSignalStagingTest : public QObject {
    Q_OBJECT

    CanDialogFiles files;

    // A CAN card with the given inline text and the fixture's DBC file, then the widgets.
    Project project(const QString &inlineText, const QJsonArray &widgets = {}) const
    {
        // The card must be appended first. The tests read it at index 0 and find widget n of their
        // own list at index n + 1.
        Project result;
        result.widgets.append(canCardWith(QStringLiteral("can1"), files.card(inlineText)));
        for (const QJsonValue &widget : widgets)
            result.widgets.append(widget);
        return result;
    }

private Q_SLOTS:
    // The recorded column is a flat list of old key, new key, old key, new key. References and
    // keysAfter run in parallel: entry i is the key of display d<i> before and after staging.
    // Changes has entries just for displays that are reported, so it can be shorter than
    // references.
    void signalsAreMatchedBySameKeyRecordedRenameOrUniqueLayout_data()
    {
        QTest::addColumn<QString>("oldText");
        QTest::addColumn<QString>("newText");
        QTest::addColumn<QStringList>("recorded");
        QTest::addColumn<QStringList>("references");
        QTest::addColumn<QStringList>("changes");
        QTest::addColumn<QStringList>("keysAfter");

        const QString twoEqual = line("100 a : 0|8@1+ (1,0) [0|255] \"\"\n100 b : 0|8@1+ (1,0) [0|255] \"\"");
        // The second display points at mode, which keeps its key and definition. It yields no row,
        // so two references produce one change.
        QTest::newRow("renamed, recorded")
            << kSpeed + u'\n' + kMode << kVelocity + u'\n' + kMode
            << QStringList{QStringLiteral("0x100.speed"), QStringLiteral("0x100.velocity")}
            << QStringList{QStringLiteral("0x100.speed"), QStringLiteral("0x100.mode")}
            << QStringList{QStringLiteral("0x100.speed → 0x100.velocity")}
            << QStringList{QStringLiteral("0x100.velocity"), QStringLiteral("0x100.mode")};
        // With mode present on both sides, speed is the one signal gone and velocity the one
        // signal new, and their layouts agree. The lines also swap places, so a pairing by line
        // position would give the wrong partner.
        QTest::newRow("renamed, unique layout on both sides")
            << kSpeed + u'\n' + kMode << kMode + u'\n' + kVelocity << QStringList()
            << QStringList{QStringLiteral("0x100.speed")}
            << QStringList{QStringLiteral("0x100.speed → 0x100.velocity")}
            << QStringList{QStringLiteral("0x100.velocity")};
        // Both a and b fit the layout of c, so neither can be chosen. Each reference is listed as
        // removed and keeps its old key, because a wrong guess would silently show another
        // signal's value.
        QTest::newRow("two removed of one layout, one added")
            << twoEqual << line("100 c : 0|8@1+ (1,0) [0|255] \"\"") << QStringList()
            << QStringList{QStringLiteral("0x100.a"), QStringLiteral("0x100.b")}
            << QStringList{QStringLiteral("0x100.a · 信号已移除，需核对"), QStringLiteral("0x100.b · 信号已移除，需核对")}
            << QStringList{QStringLiteral("0x100.a"), QStringLiteral("0x100.b")};
        // The key is still valid and stays as it is, but the factor goes from 1 to 2, so the
        // displayed value would change. That is why a row appears without an arrow.
        QTest::newRow("only the factor changed")
            << kSpeed << line("100 speed : 0|8@1+ (2,0) [0|255] \"\"") << QStringList()
            << QStringList{QStringLiteral("0x100.speed")}
            << QStringList{QStringLiteral("0x100.speed · 信号定义已更改")}
            << QStringList{QStringLiteral("0x100.speed")};
        // The factors differ, so the layouts do not match and the recorded rename is the sole link
        // between the two signals. The row then carries both facts, the new key and the changed
        // definition.
        QTest::newRow("renamed and rescaled, recorded")
            << kSpeed << line("100 velocity : 0|8@1+ (2,0) [0|255] \"\"")
            << QStringList{QStringLiteral("0x100.speed"), QStringLiteral("0x100.velocity")}
            << QStringList{QStringLiteral("0x100.speed")}
            << QStringList{QStringLiteral("0x100.speed → 0x100.velocity · 信号定义已更改")}
            << QStringList{QStringLiteral("0x100.velocity")};
        // Name and bits are equal but the identifier goes from 0x100 to 0x200. Without a recorded
        // change this counts as a removal, so layout pairing does not reach across identifiers.
        QTest::newRow("moved to another identifier, not recorded")
            << kSpeed << line("200 speed : 0|8@1+ (1,0) [0|255] \"\"") << QStringList()
            << QStringList{QStringLiteral("0x100.speed")}
            << QStringList{QStringLiteral("0x100.speed · 信号已移除，需核对")}
            << QStringList{QStringLiteral("0x100.speed")};
        // The record sends speed to 0x100.fast, which the new text lacks, so speed is listed as
        // removed. It also no longer competes for a layout: other is then the one old signal left
        // for velocity and follows it. If speed still took part, two old signals would face one
        // new one, as in the row with a and b.
        QTest::newRow("recorded rename to a key that is gone does not borrow a layout")
            << kSpeed + u'\n' + line("100 other : 0|8@1+ (1,0) [0|255] \"\"") << kVelocity
            << QStringList{QStringLiteral("0x100.speed"), QStringLiteral("0x100.fast")}
            << QStringList{QStringLiteral("0x100.speed"), QStringLiteral("0x100.other")}
            << QStringList{QStringLiteral("0x100.speed · 信号已移除，需核对"), QStringLiteral("0x100.other → 0x100.velocity")}
            << QStringList{QStringLiteral("0x100.speed"), QStringLiteral("0x100.velocity")};
        // The reference is valid and its definition is equal, so the expected change list is empty
        // although a display uses the signal.
        QTest::newRow("nothing changed")
            << kSpeed + u'\n' + kMode << kSpeed + u'\n' + kMode << QStringList()
            << QStringList{QStringLiteral("0x100.speed")} << QStringList()
            << QStringList{QStringLiteral("0x100.speed")};
    }

    void signalsAreMatchedBySameKeyRecordedRenameOrUniqueLayout()
    {
        QFETCH(QString, oldText);
        QFETCH(QString, newText);
        QFETCH(QStringList, recorded);
        QFETCH(QStringList, references);
        QFETCH(QStringList, changes);
        QFETCH(QStringList, keysAfter);

        QJsonArray widgets;
        for (int i = 0; i < references.size(); ++i)
            widgets.append(display(QStringLiteral("d%1").arg(i), canKeyBinding(references.at(i))));
        Project staged = project(oldText, widgets);
        QHash<QString, QString> keyChanges;
        // Takes the list two entries at a time. The bound i + 1 < size makes an empty list give an
        // empty map and keeps a lone last entry from being read as a pair.
        for (int i = 0; i + 1 < recorded.size(); i += 2)
            keyChanges.insert(recorded.at(i), recorded.at(i + 1));

        QString error;
        // The project is modified in place. Error starts out empty, and the next check makes sure
        // that staging left it so before the rows are trusted.
        const QList<ReferenceRow> rows = stageCanSignalEdit(staged, QStringLiteral("can1"), signalEdit(newText, keyChanges), &error);
        QCOMPARE(error, QString());
        QCOMPARE(changeTexts(rows), changes);
        for (const ReferenceRow &row : rows)
            QCOMPARE(row.category, QStringLiteral("显示控件"));
        // Shifted by one because the card sits in front of the displays.
        for (int i = 0; i < keysAfter.size(); ++i)
            QCOMPARE(bindingKey(staged, i + 1), keysAfter.at(i));
        // The text is stored as typed, not rebuilt from the parsed signals, so it must equal the
        // input character for character.
        QCOMPARE(staged.widgets.at(0).toObject()[QStringLiteral("properties")][QStringLiteral("canSignals")].toString(),
                 newText);
    }

    // Every kind of reference at once; the rows in order, then the whole rewritten project.
    void renameRewritesEveryUniqueReferenceGolden()
    {
        // Several entries must survive untouched: disp4 reads data.speed, a path and not the bare
        // signal name; curve 1 uses mode; table2 takes its records from points. In send1 the
        // second option has a blank value, so its label is what gets sent.
        const QJsonArray widgets = QJsonDocument::fromJson(R"([
 {"type":"NumericDisplay","id":"disp1","properties":{},
  "binding":{"parseMode":"键值匹配","key":"0x100.speed","sourceCardId":"can1"}},
 {"type":"NumericDisplay","id":"disp2","properties":{},
  "binding":{"parseMode":"CAN 信号名称","key":"speed","sourceCardId":"can1"}},
 {"type":"NumericDisplay","id":"disp3","properties":{},
  "binding":{"parseMode":"JSON路径","jsonPath":"speed","key":"","sourceCardId":"can1"}},
 {"type":"NumericDisplay","id":"disp4","properties":{},
  "binding":{"parseMode":"JSON路径","jsonPath":"data.speed","sourceCardId":"can1"}},
 {"type":"Container","id":"box","properties":{},"children":[
  {"type":"RealtimeChart","id":"chart1","properties":{"curveCount":2,"_curve_0_name":"车速",
   "_curve_0_parseMode":"键值匹配","_curve_0_key":"0x100.speed","_curve_0_sourceCardId":"can1",
   "_curve_1_parseMode":"键值匹配","_curve_1_key":"0x100.mode"}}]},
 {"type":"DataTable","id":"table1","properties":{"recordSource":"records","sourceCardId":"can1",
  "recordColumns":[{"field":"0x100.speed","title":"速度"},{"field":"time","title":"时间"}]}},
 {"type":"DataTable","id":"table2","properties":{"recordSource":"points",
  "recordColumns":[{"field":"0x100.speed"}]}},
 {"type":"PushButton","id":"send1","properties":{"title":"下发","commandMode":"CAN","canId":"100",
  "commandTargetId":"can1","commandTemplate":"speed=10;mode=2",
  "options":[{"label":"慢","value":"speed = 5, mode=1"},{"label":"speed=20","value":" "}]}}
])").array();
        Project staged = project(kSpeed + u'\n' + kMode + u'\n' + kFeedback, widgets);
        // QJsonObject is a value type, so changing a copy does not reach the project. The
        // properties go back into the card and the card back into the array, and both local copies
        // are reused later for the expected result.
        QJsonObject card = staged.widgets.at(0).toObject();
        QJsonObject cardProperties = card.value(QStringLiteral("properties")).toObject();
        cardProperties.insert(QStringLiteral("title"), QStringLiteral("主 CAN"));
        // A comment line followed by one pair of keys. The rename may touch the left key and
        // nothing else: the comment and the feedback key 0x200.fb have to come out as they went
        // in.
        cardProperties.insert(QStringLiteral("canTxInitialState"), QStringLiteral("# 初值\n0x100.speed=0x200.fb"));
        card.insert(QStringLiteral("properties"), cardProperties);
        staged.widgets.replace(0, card);
        // The second point has the plain key temp and names no card. It checks that a binding
        // without a CAN key is neither listed nor changed.
        staged.logic = objectFromJson(R"({"points":[
 {"name":"车速","binding":{"parseMode":"键值匹配","key":"0x100.speed","sourceCardId":"can1"}},
 {"name":"温度","binding":{"parseMode":"键值匹配","key":"temp"}}]})");

        const QString newText = kVelocity + u'\n' + kMode + u'\n' + kFeedback;
        QString error;
        const QList<ReferenceRow> rows = stageCanSignalEdit(
            staged, QStringLiteral("can1"),
            signalEdit(newText, {{QStringLiteral("0x100.speed"), QStringLiteral("0x100.velocity")}}), &error);
        QCOMPARE(error, QString());

        const QString renamed = QStringLiteral("0x100.speed → 0x100.velocity");
        // The order is part of the check: the card first, then data points, then widgets in
        // document order, with the chart found inside its container. A bare name becomes a full
        // key in bindings, but send commands keep the bare form, since the message there comes
        // from canId.
        const QList<ReferenceRow> expectedRows{
            {QStringLiteral("连接卡"), QStringLiteral("主 CAN · can1"), QStringLiteral("发送初值保留原配对")},
            {QStringLiteral("数据点"), QStringLiteral("车速"), renamed},
            {QStringLiteral("显示控件"), QStringLiteral("disp1"), renamed},
            {QStringLiteral("显示控件"), QStringLiteral("disp2"), QStringLiteral("speed → 0x100.velocity")},
            {QStringLiteral("显示控件"), QStringLiteral("disp3"), QStringLiteral("speed → 0x100.velocity")},
            {QStringLiteral("实时曲线"), QStringLiteral("chart1 · 车速"), renamed},
            {QStringLiteral("数据表格"), QStringLiteral("table1"), renamed},
            {QStringLiteral("发送控件"), QStringLiteral("下发 · send1"), QStringLiteral("speed → velocity")},
        };
        // Compared as text first because a difference in strings is printed readably. The
        // comparison of the rows themselves follows for whatever the text form might not show.
        QCOMPARE(referenceRowTexts(rows), referenceRowTexts(expectedRows));
        QCOMPARE(rows, expectedRows);

        // The variable card still holds the object from before staging, so the expected card
        // starts from the input and not from the result under test.
        QJsonObject expectedCard = card;
        cardProperties.insert(QStringLiteral("canSignals"), newText);
        cardProperties.insert(QStringLiteral("canTxInitialState"), QStringLiteral("# 初值\n0x100.velocity=0x200.fb"));
        expectedCard.insert(QStringLiteral("properties"), cardProperties);
        // Besides the renamed keys, disp3 changes its parse mode: the JSON path is emptied and key
        // matching takes over. In send1 the spacing of "speed = 5" is kept, and the label speed=20
        // stays while its blank value is filled with velocity=20.
        QJsonArray expected = QJsonDocument::fromJson(R"([
 {"type":"NumericDisplay","id":"disp1","properties":{},
  "binding":{"parseMode":"键值匹配","key":"0x100.velocity","sourceCardId":"can1"}},
 {"type":"NumericDisplay","id":"disp2","properties":{},
  "binding":{"parseMode":"CAN 信号名称","key":"0x100.velocity","sourceCardId":"can1"}},
 {"type":"NumericDisplay","id":"disp3","properties":{},
  "binding":{"parseMode":"键值匹配","jsonPath":"","key":"0x100.velocity","sourceCardId":"can1"}},
 {"type":"NumericDisplay","id":"disp4","properties":{},
  "binding":{"parseMode":"JSON路径","jsonPath":"data.speed","sourceCardId":"can1"}},
 {"type":"Container","id":"box","properties":{},"children":[
  {"type":"RealtimeChart","id":"chart1","properties":{"curveCount":2,"_curve_0_name":"车速",
   "_curve_0_parseMode":"键值匹配","_curve_0_key":"0x100.velocity","_curve_0_sourceCardId":"can1",
   "_curve_1_parseMode":"键值匹配","_curve_1_key":"0x100.mode"}}]},
 {"type":"DataTable","id":"table1","properties":{"recordSource":"records","sourceCardId":"can1",
  "recordColumns":[{"field":"0x100.velocity","title":"速度"},{"field":"time","title":"时间"}]}},
 {"type":"DataTable","id":"table2","properties":{"recordSource":"points",
  "recordColumns":[{"field":"0x100.speed"}]}},
 {"type":"PushButton","id":"send1","properties":{"title":"下发","commandMode":"CAN","canId":"100",
  "commandTargetId":"can1","commandTemplate":"velocity=10;mode=2",
  "options":[{"label":"慢","value":"velocity = 5, mode=1"},{"label":"speed=20","value":"velocity=20"}]}}
])").array();
        // Puts the card at index 0 so that both arrays line up.
        expected.prepend(expectedCard);
        // Comparing widget by widget as JSON text makes a failure point at one widget. The qMin
        // keeps the index valid if the lengths differ, and the comparison of the whole arrays
        // afterwards catches that difference.
        for (int i = 0; i < qMin(expected.size(), staged.widgets.size()); ++i)
            QCOMPARE(QJsonDocument(staged.widgets.at(i).toObject()).toJson(), QJsonDocument(expected.at(i).toObject()).toJson());
        QCOMPARE(staged.widgets, expected);
        QCOMPARE(staged.logic, objectFromJson(R"({"points":[
 {"name":"车速","binding":{"parseMode":"键值匹配","key":"0x100.velocity","sourceCardId":"can1"}},
 {"name":"温度","binding":{"parseMode":"键值匹配","key":"temp"}}]})"));
    }

    // Every row here expects exactly one listed reference and a binding that stays as it was. The
    // cases differ in why the rename cannot simply be applied.
    void doubtfulReferencesAreListedAndKept_data()
    {
        QTest::addColumn<QString>("oldText");
        QTest::addColumn<QString>("newText");
        QTest::addColumn<QStringList>("recorded");
        QTest::addColumn<bool>("serialCard");
        QTest::addColumn<QJsonObject>("binding");
        QTest::addColumn<QString>("change");

        const QStringList speedRenamed{QStringLiteral("0x100.speed"), QStringLiteral("0x100.velocity")};
        // The binding names no card, so it can receive data from can1 and from the added serial
        // card. Rewriting the key would suit the first and break the second.
        QTest::newRow("route reaches a serial card too")
            << kSpeed << kVelocity << speedRenamed << true << canKeyBinding(QStringLiteral("0x100.speed"), QStringLiteral("键值匹配"), QString())
            << QStringLiteral("0x100.speed · 多连接，需核对");
        // The binding uses the bare name Ready, which the fixture's DBC file also defines. After
        // the inline signal becomes ready2 the name can still mean the DBC signal, so the rename
        // on record is not enough to rewrite it.
        QTest::newRow("bare name a DBC signal also has")
            << line("100 Ready : 0|8@1+ (1,0) [0|255] \"\"") << line("100 ready2 : 0|8@1+ (1,0) [0|255] \"\"")
            << QStringList{QStringLiteral("0x100.Ready"), QStringLiteral("0x100.ready2")} << false
            << canKeyBinding(QStringLiteral("Ready"), QStringLiteral("CAN 信号名称"))
            << QStringLiteral("Ready · 存在同名 DBC 信号，需核对");
        // The one signal left, mode, lies at bit 8 and existed before, so there is no new signal
        // that speed could have become.
        QTest::newRow("removed signal")
            << kSpeed + u'\n' + kMode << kMode << QStringList() << false << canKeyBinding(QStringLiteral("0x100.speed"))
            << QStringLiteral("0x100.speed · 信号已移除，需核对");
    }

    void doubtfulReferencesAreListedAndKept()
    {
        QFETCH(QString, oldText);
        QFETCH(QString, newText);
        QFETCH(QStringList, recorded);
        QFETCH(bool, serialCard);
        QFETCH(QJsonObject, binding);
        QFETCH(QString, change);

        // The binding under test goes in before the optional serial card, so it is at index 1 of
        // the project in all rows.
        QJsonArray widgets{display(QStringLiteral("d0"), binding)};
        if (serialCard)
            widgets.append(widgetNode(QStringLiteral("SerialConfigCard"), QStringLiteral("com1"), QJsonObject{}));
        Project staged = project(oldText, widgets);
        QHash<QString, QString> keyChanges;
        for (int i = 0; i + 1 < recorded.size(); i += 2)
            keyChanges.insert(recorded.at(i), recorded.at(i + 1));
        QString error;
        const QList<ReferenceRow> rows =
            stageCanSignalEdit(staged, QStringLiteral("can1"), signalEdit(newText, keyChanges), &error);
        QCOMPARE(error, QString());
        QCOMPARE(changeTexts(rows), QStringList{change});
        // Compares the whole binding and not just its key, so a changed parse mode or card would
        // fail as well.
        QCOMPARE(staged.widgets.at(1).toObject().value(QStringLiteral("binding")).toObject(), binding);
    }

    // The key text matches the renamed signal, but the binding is routed to the serial card com1.
    // The route decides whether a reference belongs to the edited card, not the spelling of the
    // key.
    void referencesOfOtherConnectionsAreLeftAlone()
    {
        Project staged = project(kSpeed, {display(QStringLiteral("d0"), canKeyBinding(QStringLiteral("0x100.speed"),
                                                                                    QStringLiteral("键值匹配"),
                                                                                    QStringLiteral("com1"))),
                                          widgetNode(QStringLiteral("SerialConfigCard"), QStringLiteral("com1"), {})});
        const QList<ReferenceRow> rows = stageCanSignalEdit(
            staged, QStringLiteral("can1"),
            signalEdit(kVelocity, {{QStringLiteral("0x100.speed"), QStringLiteral("0x100.velocity")}}));
        QVERIFY(rows.isEmpty());
        QCOMPARE(bindingKey(staged, 1), QStringLiteral("0x100.speed"));
    }

    // The added line is a comment, so the signals are the same while the text is not. The new text
    // must still be stored, or the user's note would be lost.
    void unchangedEditStoresTheTextAndListsNothing()
    {
        Project staged = project(kSpeed, {display(QStringLiteral("d0"), canKeyBinding(QStringLiteral("0x100.speed")))});
        // Copied before staging, then given the new text by hand. Comparing all widgets with it
        // shows that canSignals is the one thing that changed.
        Project expected = staged;
        const QString sameSignals = kSpeed + QStringLiteral("\n# 备注");
        QString error;
        QVERIFY(stageCanSignalEdit(staged, QStringLiteral("can1"), signalEdit(sameSignals), &error).isEmpty());
        QCOMPARE(error, QString());
        QJsonObject card = expected.widgets.at(0).toObject();
        QJsonObject properties = card.value(QStringLiteral("properties")).toObject();
        properties.insert(QStringLiteral("canSignals"), sameSignals);
        card.insert(QStringLiteral("properties"), properties);
        expected.widgets.replace(0, card);
        QCOMPARE(staged.widgets, expected.widgets);
    }

    void failedStagingLeavesTheProjectAndSaysWhy_data()
    {
        QTest::addColumn<QString>("cardId");
        QTest::addColumn<QString>("newText");
        QTest::addColumn<QString>("error");

        QString buildError;
        const QString clash = line("201 Mode : 40|8@1+ (1,0) [0|255] \"\"");
        // The message is taken from the builder itself, so the row does not depend on its wording.
        // The check that follows makes sure the text really fails to build; without it an empty
        // expected error could slip into the row.
        CanSignalSet::build(designerCanDatabase(nullptr, files.dbc), clash, &buildError);
        QVERIFY(!buildError.isEmpty());
        QTest::newRow("unknown card") << QStringLiteral("nope") << kVelocity << QStringLiteral("找不到连接卡 nope");
        QTest::newRow("new text no longer builds") << QStringLiteral("can1") << clash << buildError;
    }

    void failedStagingLeavesTheProjectAndSaysWhy()
    {
        QFETCH(QString, cardId);
        QFETCH(QString, newText);
        QFETCH(QString, error);

        const Project original =
            project(kSpeed, {display(QStringLiteral("d0"), canKeyBinding(QStringLiteral("0x100.speed")))});
        // Staging works on a copy so that the original is there to compare with afterwards, and to
        // hand unchanged to the review.
        Project staged = original;
        QString reported;
        // An empty list alone does not prove failure, because an edit without affected references
        // returns one too. The reported message settles it.
        QVERIFY(stageCanSignalEdit(staged, cardId, signalEdit(newText), &reported).isEmpty());
        QCOMPARE(reported, error);
        QCOMPARE(staged.widgets, original.widgets);
        QCOMPARE(staged.logic, original.logic);

        // The review refuses to save, after telling the user.
        QStringList shown;
        // The accessor returns a reference to a replaceable handler shared by the whole program.
        // The old one is kept so that the test with the real message box still gets it.
        CanStagingFailureNotice saved = canStagingFailureNotice();
        canStagingFailureNotice() = [&shown](QWidget *, const QString &message) { shown << message; };
        QWidget parent;
        const std::optional<Project> reviewed = reviewCanSignalEdit(original, cardId, signalEdit(newText), &parent);
        // Restored before the checks, because a failing QVERIFY leaves the function at once. The
        // handler would then go on holding a reference to the local list after it is gone.
        canStagingFailureNotice() = saved;
        QVERIFY(!reviewed);
        QCOMPARE(shown, QStringList{error});
    }

    void failureIsShownInAMessageBoxOverTheDialog()
    {
        QWidget window;
        window.resize(800, 600);
        window.show();
        QString title;
        QString message;
        bool cancelHidden = false;
        // Set up before the review call, since the box exists only while that call runs. The
        // lambda copies what it sees into locals and asserts nothing: a failed check inside it
        // would leave the lambda and not the test.
        ModalDialogDriver driver([&](QDialog *dialog) {
            auto *box = qobject_cast<LumoraQt::MessageBox *>(dialog);
            // With a different dialog the title stays empty, and the comparison at the end reports
            // it.
            if (!box)
                return;
            title = box->titleLabel()->text();
            message = box->message();
            // Asks for the button's own hidden state, which does not depend on whether its parents
            // are visible.
            cancelHidden = box->cancelButton()->isHidden();
            box->yesButton()->click();
        });
        const std::optional<Project> reviewed =
            reviewCanSignalEdit(project(kSpeed), QStringLiteral("nope"), signalEdit(kVelocity), &window);
        QVERIFY(driver.answered());
        QVERIFY(!driver.forcedClosed());
        QVERIFY(!reviewed);
        QCOMPARE(title, QStringLiteral("无法保存 CAN 信号"));
        QCOMPARE(message, QStringLiteral("找不到连接卡 nope"));
        QVERIFY(cancelHidden);
    }

    // The rows are named after the button captions, while the button column holds object names,
    // which is what the driver presses by.
    void reviewAsksBeforeTakingTheStagedProject_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("taken");
        QTest::newRow("继续保存") << QStringLiteral("appDialogAccept") << true;
        QTest::newRow("返回编辑") << QStringLiteral("appDialogCancel") << false;
    }

    void reviewAsksBeforeTakingTheStagedProject()
    {
        QFETCH(QString, button);
        QFETCH(bool, taken);

        QWidget window;
        window.resize(900, 700);
        window.show();
        const Project original =
            project(kSpeed, {display(QStringLiteral("d0"), canKeyBinding(QStringLiteral("0x100.speed")))});
        QString objectName;
        QString acceptText;
        QString rejectText;
        // Starts at -1 so that a table that was not found is told apart from a table without rows.
        int rowCount = -1;
        ModalDialogDriver driver([&](QDialog *dialog) {
            objectName = dialog->objectName();
            if (auto *app = qobject_cast<AppDialog *>(dialog)) {
                acceptText = app->yesButton()->text();
                rejectText = app->cancelButton()->text();
            }
            if (auto *table = dialog->findChild<LumoraQt::TableWidget *>(QStringLiteral("canSignalImpactReferences")))
                rowCount = table->rowCount();
            // Limited to the accepting run, so the two data rows do not both write a picture under
            // the same name.
            if (taken)
                savePictures(dialog->window(), QStringLiteral("can-signal-impact"));
            pressDialogButton(dialog, button);
        });
        // The original is const: accepting hands back a separate staged project, and cancelling
        // hands back nothing. The rename affects one display, hence one table row.
        const std::optional<Project> reviewed = reviewCanSignalEdit(
            original, QStringLiteral("can1"),
            signalEdit(kVelocity, {{QStringLiteral("0x100.speed"), QStringLiteral("0x100.velocity")}}), &window);
        QVERIFY(driver.answered());
        QCOMPARE(objectName, QStringLiteral("canSignalImpact"));
        QCOMPARE(acceptText, QStringLiteral("继续保存"));
        QCOMPARE(rejectText, QStringLiteral("返回编辑"));
        QCOMPARE(rowCount, 1);
        QCOMPARE(reviewed.has_value(), taken);
        // Reading the optional is valid only in the accepting case. The rewritten key shows that
        // the returned project is the staged one.
        if (taken)
            QCOMPARE(bindingKey(*reviewed, 1), QStringLiteral("0x100.velocity"));
    }

    // Adding mode is a real change, but no widget refers to a signal of the card. No dialog driver
    // is installed here, because the review is expected to return without opening anything.
    void reviewWithoutAffectedReferencesTakesTheCopyWithoutAsking()
    {
        QWidget window;
        const std::optional<Project> reviewed = reviewCanSignalEdit(project(kSpeed), QStringLiteral("can1"),
                                                                    signalEdit(kSpeed + u'\n' + kMode), &window);
        QVERIFY(reviewed);
        QCOMPARE(reviewed->widgets.at(0).toObject()[QStringLiteral("properties")][QStringLiteral("canSignals")].toString(),
                 kSpeed + u'\n' + kMode);
    }

    // The timing chart follows its route to can1 and is rewritten. A send to @all reaches can1 and
    // can2, so it is listed and kept, and a send to can2 alone is not listed.
    void timingChannelsAndSendsFollowTheirRoute()
    {
        const QJsonArray widgets = QJsonDocument::fromJson(R"([
 {"type":"DigitalTimingChart","id":"timing","properties":{"curveCount":8,
  "_curve_5_parseMode":"CAN 信号名称","_curve_5_key":"0x100.speed","_curve_5_sourceCardId":"can1"}},
 {"type":"PushButton","id":"sendAll","properties":{"commandMode":"CAN","canId":"100",
  "commandTargetId":"@all","onCommand":"speed=1\nmode=0","offCommand":"mode=1"}},
 {"type":"PushButton","id":"sendOther","properties":{"commandMode":"CAN","canId":"100",
  "commandTargetId":"can2","command":"speed=1"}},
 {"type":"CanConfigCard","id":"can2","properties":{"canSignals":""}}
])").array();
        Project staged = project(kSpeed + u'\n' + kMode, widgets);
        const QList<ReferenceRow> rows = stageCanSignalEdit(
            staged, QStringLiteral("can1"),
            signalEdit(kVelocity + u'\n' + kMode, {{QStringLiteral("0x100.speed"), QStringLiteral("0x100.velocity")}}));
        // Stored index 5 is shown as curve 6, as the label counts from one. The extra parentheses
        // around QStringList are needed because the commas between the braces would otherwise
        // split the macro's arguments.
        QCOMPARE(referenceRowTexts(rows), (QStringList{QStringLiteral("数字时序图 | timing · 曲线6 | 0x100.speed → 0x100.velocity"),
                                              QStringLiteral("发送控件 | sendAll | speed · 多连接，需核对")}));
        const QJsonObject timing = staged.widgets.at(1).toObject().value(QStringLiteral("properties")).toObject();
        QCOMPARE(timing.value(QStringLiteral("_curve_5_key")).toString(), QStringLiteral("0x100.velocity"));
        // The key was already in full form, so just its name part changes and the parse mode
        // stays.
        QCOMPARE(timing.value(QStringLiteral("_curve_5_parseMode")).toString(), QStringLiteral("CAN 信号名称"));
        // The staged array has the card in front, so entries 2 to 4 correspond to input entries 1
        // to 3: both buttons and the second card.
        for (int i = 2; i < 5; ++i)
            QCOMPARE(staged.widgets.at(i), widgets.at(i - 1));
    }

    void oldTextThatDoesNotBuildStoresTheNewTextUnreviewed()
    {
        // Both lines yield the key 0x100.speed, at bit 0 and at bit 8, and the builder rejects the
        // text.
        const QString broken = QStringLiteral("100 speed : 0|8@1+ (1,0) [0|255] \"\"\n100 speed : 8|8@1+ (1,0) [0|255] \"\"");
        QVERIFY(!CanSignalSet::build(nullptr, broken));
        Project staged = project(broken, {display(QStringLiteral("d0"), canKeyBinding(QStringLiteral("0x100.speed")))});
        QString error;
        // Without a usable old signal set there is nothing to compare the new text with. Staging
        // then succeeds with no rows, so a user can still replace broken text, and the binding
        // keeps a key the new text no longer has.
        QVERIFY(stageCanSignalEdit(staged, QStringLiteral("can1"), signalEdit(kVelocity), &error).isEmpty());
        QCOMPARE(error, QString());
        QCOMPARE(staged.widgets.at(0).toObject()[QStringLiteral("properties")][QStringLiteral("canSignals")].toString(),
                 kVelocity);
        QCOMPARE(bindingKey(staged, 1), QStringLiteral("0x100.speed"));
    }

    // The label shares the id can1 but comes after the card. Writing to each widget with a
    // matching id would add canSignals to the label's properties.
    void onlyTheFirstWidgetOfTheCardsIdGetsTheNewSignals()
    {
        const QJsonObject namesake = widgetNode(QStringLiteral("TextLabel"), QStringLiteral("can1"),
                                                QJsonObject{{QStringLiteral("text"), QStringLiteral("同名")}});
        Project staged = project(kSpeed, {namesake});
        stageCanSignalEdit(staged, QStringLiteral("can1"), signalEdit(kVelocity));
        QCOMPARE(staged.widgets.at(0).toObject()[QStringLiteral("properties")][QStringLiteral("canSignals")].toString(),
                 kVelocity);
        QCOMPARE(staged.widgets.at(1).toObject(), namesake);
    }
};

// The class is declared in a .cpp file, so the moc output has to be included after it for Q_OBJECT
// to link.
TMSL_TEST_MAIN(CanSignalStagingTest)
#include "tst_can_signal_staging.moc"
