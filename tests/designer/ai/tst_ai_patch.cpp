/*
 * Applies JSON patches to small projects and compares the outcome exactly: change lines, ids of
 * touched widgets, the new project or the error text. A patch reaches the service either inside an
 * answer text, through extractPatch, or directly, through applyPatchObject. Helpers build the
 * starting projects with the same normalization that new widgets go through. A function ending in
 * _data supplies the rows for the test of the same name. The checks hold the service to two rules:
 * the project passed in stays unchanged, and a refused patch writes nothing but its error.
 */
#include "designer/ai/ai_patch_normalize.h"
#include "designer/ai/ai_service.h"
#include "designer/properties/property_rows.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

#include "tests/support/json_text.h"
#include "tests/support/test_main.h"

using namespace tmsl;
using namespace tmsl::test;

namespace {

// A stored widget node as the designer would place it.
QJsonObject normalizedNode(const QByteArray &entry)
{
    // Each call starts with a fresh id set, so nothing here compares one test node with another.
    // Callers have to pick distinct ids themselves.
    QSet<QString> ids;
    QString error;
    const QJsonObject made = aipatch::normalizeNewWidgetTree(objectFromJson(entry), ids, 0, error);
    // An empty object means the entry was refused. qFatal ends the whole program, because checks
    // against a broken starting project would tell nothing.
    if (made.isEmpty())
        qFatal("bad test widget: %s", qPrintable(error));
    return made;
}

// Only x varies. Each label is 120 wide, so labels at 10, 150 and 290 stand in one row with gaps
// of 20.
QJsonObject labelNode(const QString &id, const QString &text, int x)
{
    const QJsonObject entry{{"id", id},
                            {"type", "Label"},
                            {"properties", QJsonObject{{"text", text}}},
                            {"geometry", QJsonObject{{"x", x}, {"y", 10}, {"w", 120}, {"h", 30}}}};
    return normalizedNode(QJsonDocument(entry).toJson(QJsonDocument::Compact));
}

// Five top-level widgets: labels a, b, c, a group box g holding label inner, and label d.
Project fiveWidgetProject()
{
    Project project;
    QJsonObject group = normalizedNode(R"({"id":"g","type":"GroupBox","geometry":{"x":400,"y":200,"w":280,"h":180}})");
    // The child is added after the box has been normalized, so it has to be a finished node
    // already, which labelNode delivers.
    group.insert("children", QJsonArray{labelNode("inner", "in", 10)});
    // The order counts: conflictsWithLaterEdits expects label a at index 0, and
    // newWidgetsTakeConsecutiveSlots relies on five top-level entries. The group box ends at x
    // 680, just before label d at 700.
    project.widgets = {labelNode("a", "A", 10), labelNode("b", "B", 150), labelNode("c", "C", 290), group, labelNode("d", "D", 700)};
    return project;
}

// Collects the outputs of one applyPatchObject call. After a refusal the members other than error
// keep the defaults given here.
struct Applied {
    bool ok = false;
    Project project;
    QStringList changes;
    QStringList ids;
    QString error;
};

// basis is the project as it was when the patch was made, and lets the service notice edits made
// since. Only conflictsWithLaterEdits passes one.
Applied apply(const Project &project, const QByteArray &patch, const Project *basis = nullptr)
{
    Applied applied;
    applied.ok = AiService::applyPatchObject(project, objectFromJson(patch), &applied.project, &applied.changes, &applied.ids,
                                             &applied.error, basis);
    return applied;
}

// The display name that change lines use for widgets of type Label.
QString labelName()
{
    return QStringLiteral("标签");
}

} // namespace

class TstAiPatch : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void examplePatchGivesItsChangeLines()
    {
        const QByteArray patch = R"({"title":"变更说明标题","canvas":{"width":1200,"height":800,"gridSize":10},"upsertWidgets":[{"id":"gaugeMeter1","type":"GaugeMeter","geometry":{"x":40,"y":40,"w":180,"h":180},"properties":{"title":"电流","unit":"A","minimum":0,"maximum":2000,"value":60},"binding":{"parseMode":"键值匹配","sourceCardId":"","key":"current","expression":"value * 1"}}],"removeWidgetIds":[],"frameTemplates":{},"enumTables":{},"points":[{"name":"总电流","group":"电池包","binding":{"parseMode":"键值匹配","key":"current"}}],"alarms":[{"id":"过流报警","condition":"T[\u0022总电流\u0022] > 1500","level":3,"ackRequired":true,"text":"总电流超过 1500A"}]})";
        const Applied applied = apply(Project(), patch);
        QVERIFY2(applied.ok, qPrintable(applied.error));
        // The empty removal list, frame templates and enum tables add no line. The lines follow
        // the order of the steps: canvas, widgets, points, alarms.
        QCOMPARE(applied.changes, (QStringList{"调整画布尺寸为 1200 × 800", "新增控件：仪表盘 (gaugeMeter1)", "新增数据点：总电流",
                                               "新增报警规则：过流报警"}));
        QCOMPARE(applied.ids, QStringList{"gaugeMeter1"});
        QVERIFY(Project::validate(applied.project.toJson()));
        QCOMPARE(widgetById(applied.project.widgets, "gaugeMeter1").value("type").toString(), QStringLiteral("GaugeMeter"));
        // The patch names the point at its top level, but the project stores it under logic.
        QCOMPARE(applied.project.logic.value("points").toArray().size(), 1);
    }

    // hasPatch and valid are independent. True and false means a block was found but its body is
    // unusable; false and true means the body parsed but changes nothing, as in the title-only
    // row.
    void extractFindsTheRightBlock_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("hasPatch");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QStringList>("changes");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("title");
        const QString json1 = "```json\n{\"points\":[{\"name\":\"p1\",\"initialValue\":1}]}\n```";
        const QString json2 = "```json\n{\"points\":[{\"name\":\"p2\",\"initialValue\":2}]}\n```";
        // The block tagged as a patch wins although the json block would qualify too. Cutting it
        // out leaves the line breaks on both sides, hence the empty line in the text, and the
        // title " T " is trimmed to "T".
        QTest::newRow("patch block before a json block")
            << "Intro\n```tmsl-patch\n{\"title\":\" T \",\"points\":[{\"name\":\"p0\",\"initialValue\":0}]}\n```\nMiddle\n" + json1
            << true << true << QStringList{"新增数据点：p0"} << "Intro\n\nMiddle\n" + json1 << "T";
        // Among tagged blocks the first is taken, and the second stays in the text. The line break
        // left at the start is trimmed, and a patch without a title gets the default one.
        QTest::newRow("first of two qdsn blocks")
            << "```qdsn-patch\n{\"points\":[{\"name\":\"q1\",\"initialValue\":1}]}\n```\n```QDSN-PATCH\n{\"points\":[{\"name\":\"q2\",\"initialValue\":1}]}\n```"
            << true << true << QStringList{"新增数据点：q1"}
            << "```QDSN-PATCH\n{\"points\":[{\"name\":\"q2\",\"initialValue\":1}]}\n```" << "AI 工程变更建议";
        // Among plain json blocks the last one counts, the reverse of the tagged ones. Removing it
        // leaves the spaces before and after it, so B and C end up two spaces apart.
        QTest::newRow("last of two qualifying json blocks")
            << "A " + json1 + " B " + json2 + " C" << true << true << QStringList{"新增数据点：p2"} << "A " + json1 + " B  C"
            << "AI 工程变更建议";
        // The tag is matched without regard to case, and points nested under logic are enough to
        // make a json block count as a patch.
        QTest::newRow("JSON in capitals") << "```JSON\n{\"logic\":{\"points\":[{\"name\":\"x\",\"initialValue\":1}]}}\n```"
                                          << true << true << QStringList{"新增数据点：x"} << "" << "AI 工程变更建议";
        // A plain json block needs more than a title and a canvas to be taken for a patch. It
        // stays in the answer, which is only trimmed.
        QTest::newRow("json with only title and canvas")
            << "See ```json\n{\"title\":\"t\",\"canvas\":{\"width\":900}}\n``` " << false << false << QStringList{}
            << "See ```json\n{\"title\":\"t\",\"canvas\":{\"width\":900}}\n```" << "";
        // An array is valid JSON, but a patch has to be an object. The block is still cut from the
        // text, as with the broken body below.
        QTest::newRow("array body") << "x\n```tmsl-patch\n[1]\n```" << true << false << QStringList{} << "x" << "";
        QTest::newRow("broken body") << "```tmsl-patch\n{\"a\":\n```" << true << false << QStringList{} << "" << "";
        QTest::newRow("title only") << "```tmsl-patch\n{\"title\":\"Nothing\"}\n```" << false << true << QStringList{} << ""
                                    << "Nothing";
        QTest::newRow("no block") << "  just text  " << false << false << QStringList{} << "just text" << "";
    }
    void extractFindsTheRightBlock()
    {
        QFETCH(QString, answer);
        QFETCH(bool, hasPatch);
        QFETCH(bool, valid);
        QFETCH(QStringList, changes);
        QFETCH(QString, text);
        QFETCH(QString, title);
        // The project is empty, so the points named in the rows are reported as new.
        const AiPatchProposal proposal = AiService::extractPatch(answer, Project());
        QCOMPARE(proposal.hasPatch, hasPatch);
        QCOMPARE(proposal.valid, valid);
        QCOMPARE(proposal.changes, changes);
        QCOMPARE(proposal.text, text);
        QCOMPARE(proposal.title, title);
        // An error text belongs only to a block that was found but could not be used. A patch
        // without any effect is not an error.
        if (hasPatch && !valid)
            QVERIFY2(proposal.error.startsWith(QStringLiteral("AI 生成的变更 JSON 格式有误: ")), qPrintable(proposal.error));
        else
            QCOMPARE(proposal.error, QString());
    }

    void applyGivesTheLinesOfItsSteps_data()
    {
        QTest::addColumn<QByteArray>("patch");
        QTest::addColumn<QStringList>("changes");
        QTest::addColumn<QStringList>("ids");
        const QString name = labelName();
        // Were "widgets" followed here, its empty list would clear the canvas, as the "whole tree"
        // row shows. With upserts present it is passed over.
        QTest::newRow("widgets ignored beside upserts")
            << QByteArray(R"({"widgets":[],"upsertWidgets":[{"id":"a","properties":{"text":"A2"}}]})")
            << QStringList{"修改控件：" + name + " (a)"} << QStringList{"a"};
        QTest::newRow("nested id updated in place") << QByteArray(R"({"upsertWidgets":[{"id":"inner","properties":{"text":"x"}}]})")
                                                    << QStringList{"修改控件：" + name + " (inner)"} << QStringList{"inner"};
        QTest::newRow("unknown id added as new")
            << QByteArray(R"({"upsertWidgets":[{"id":"fresh","type":"Label","properties":{"text":"x"}}]})")
            << QStringList{"新增控件：" + name + " (fresh)"} << QStringList{"fresh"};
        // The second entry finds the widget that the first one has just made, so it needs no type
        // and counts as a change. The id list has one item per entry, hence n twice.
        QTest::newRow("same new id twice")
            << QByteArray(R"({"upsertWidgets":[{"id":"n","type":"Label"},{"id":"n","properties":{"text":"y"}}]})")
            << QStringList{"新增控件：" + name + " (n)", "修改控件：" + name + " (n)"} << QStringList{"n", "n"};
        // The parent id is trimmed, so " g " finds the group box, and the line shows the arrow
        // from child to parent.
        QTest::newRow("child of a container")
            << QByteArray(R"({"upsertWidgets":[{"id":"k","type":"Label","parentId":" g "}]})")
            << QStringList{"新增子控件：" + name + " (k → g)"} << QStringList{"k"};
        // Removals come before upserts. Box g is gone when k asks for it, so k is added at the top
        // level and its line has no arrow. The number 7 and the unknown id zz are passed over
        // without a line, and removed ids don't appear among the touched ones.
        QTest::newRow("removal then missing parent")
            << QByteArray(R"({"removeWidgetIds":[" b ",7,"zz","g"],"upsertWidgets":[{"id":"k","type":"Label","parentId":"g"}]})")
            << QStringList{"删除控件：b", "删除控件：g", "新增控件：" + name + " (k)"} << QStringList{"k"};
        QTest::newRow("whole tree") << QByteArray(R"({"widgets":[]})") << QStringList{"更新全部画布控件 (0 个)"} << QStringList{};
        // The line gives the full canvas size even though only the grid changes; 1200 × 800 is
        // what the starting project already has.
        QTest::newRow("canvas grid size only") << QByteArray(R"({"canvas":{"gridSize":20}})")
                                               << QStringList{"调整画布尺寸为 1200 × 800"} << QStringList{};
        // An empty object is accepted and changes nothing, while null is refused, as
        // refusalsWriteOnlyTheError shows.
        QTest::newRow("empty enum tables") << QByteArray(R"({"enumTables":{}})") << QStringList{} << QStringList{};
        QTest::newRow("enum tables set")
            << QByteArray(R"({"enumTables":{"泵状态":"0=停止|\u0023808080\n1=运行|\u0023008040"}})") << QStringList{"配置枚举表：泵状态"}
            << QStringList{};
        // An object sets a template, null asks for its removal and gets a line even though the
        // starting project has no t2, and the number is skipped.
        QTest::newRow("frame templates")
            << QByteArray(R"({"frameTemplates":{"t1":{"name":"帧一","parser":"hex","parserConfig":{"header":"55"}},"t2":null,"t3":5}})")
            << QStringList{"配置帧模板：帧一 (t1)", "删除帧模板：t2"} << QStringList{};
        // A top-level "points" that is not an array gives way to the one under logic. Names are
        // trimmed, and a point with an empty name is skipped.
        QTest::newRow("points from logic when top-level is no array")
            << QByteArray(R"({"points":{"name":"x"},"logic":{"points":[{"name":" p ","initialValue":1},{"name":""}]}})")
            << QStringList{"新增数据点：p"} << QStringList{};
        // Points are handled before rules, so the rule can target a point from the same patch. The
        // second entry has neither trigger nor actions and is accepted because its trimmed name
        // matches the rule just added.
        QTest::newRow("two rules with one new name")
            << QByteArray(R"({"points":[{"name":"p","initialValue":0}],"rules":[{"name":"r","trigger":"startup","actions":[{"kind":"setParameter","target":"p","expression":"1"}]},{"name":" r ","enabled":false}]})")
            << QStringList{"新增数据点：p", "联动规则 r", "联动规则 r"} << QStringList{};
        // These keys are accepted without a line. The comparisons of appName, serial and
        // bitProfiles in the test show that they have no effect on the project either.
        QTest::newRow("keys outside the table")
            << QByteArray(R"({"appName":"x","icon":"i.png","serial":{},"bitProfiles":{"a":1},"title":"t"})") << QStringList{}
            << QStringList{};
    }
    void applyGivesTheLinesOfItsSteps()
    {
        QFETCH(QByteArray, patch);
        QFETCH(QStringList, changes);
        QFETCH(QStringList, ids);
        const Project before = fiveWidgetProject();
        // Taken before the patch is applied, so that a write into the project passed in shows up
        // in the comparison below.
        const QByteArray beforeJson = compactJson(before.toJson());
        const Applied applied = apply(before, patch);
        QVERIFY2(applied.ok, qPrintable(applied.error));
        QCOMPARE(applied.changes, changes);
        QCOMPARE(applied.ids, ids);
        QCOMPARE(compactJson(before.toJson()), beforeJson);
        QCOMPARE(applied.project.appName, before.appName);
        QCOMPARE(applied.project.serial, before.serial);
        QCOMPARE(applied.project.bitProfiles, before.bitProfiles);
    }

    void newWidgetsTakeConsecutiveSlots()
    {
        const Applied applied = apply(fiveWidgetProject(), R"({"upsertWidgets":[{"id":"n1","type":"Label"},{"id":"a","properties":{"text":"x"}},{"id":"n2","type":"Label","parentId":"g"},{"id":"n3","type":"Label"}]})");
        QVERIFY2(applied.ok, qPrintable(applied.error));
        QSet<QString> ids{"a", "b", "c", "g", "inner", "d"};
        QString error;
        // Five top-level widgets exist, so the first new one gets slot 5. The update of a uses no
        // slot, while n2 uses slot 6 although it goes into the group box, which leaves slot 7 for
        // n3.
        for (const auto &[id, slot] : QList<QPair<QString, int>>{{"n1", 5}, {"n2", 6}, {"n3", 7}}) {
            // The expected geometry comes from the normalization itself, so the test fixes the
            // slot numbers and not the coordinates that belong to them.
            QJsonObject expected = aipatch::normalizeNewWidgetTree(QJsonObject{{"id", id}, {"type", "Label"}}, ids, slot, error);
            QCOMPARE(widgetById(applied.project.widgets, id).value("geometry"), expected.value("geometry"));
        }
    }

    void rulesGetIdsAndMergeByName()
    {
        Project project;
        // The stored name " old " has spaces around it, while the patch says "old". The two must
        // still be taken for the same rule.
        project.logic = objectFromJson(R"({"points":[{"name":"p","initialValue":0}],"rules":[{"id":"rule_0","name":" old ","trigger":"startup","actions":[{"kind":"setParameter","target":"p","expression":"1"}]}]})");
        const Applied applied = apply(project, R"({"rules":[{"name":"new","trigger":"startup","actions":[{"kind":"setParameter","target":"p","expression":"2"}]},{"name":"new","enabled":false},{"name":"old","trigger":"shutdown"}]})");
        QVERIFY2(applied.ok, qPrintable(applied.error));
        const QJsonArray rules = applied.project.logic.value("rules").toArray();
        // Three entries give two rules: "old" is merged into the stored rule, which keeps its
        // place and id, and both "new" entries end up in one rule added behind it.
        QCOMPARE(rules.size(), 2);
        QCOMPARE(rules.at(0).toObject().value("trigger").toString(), QStringLiteral("shutdown"));
        QCOMPARE(rules.at(0).toObject().value("id").toString(), QStringLiteral("rule_0"));
        const QJsonObject added = rules.at(1).toObject();
        // A rule that arrives without an id gets "rule_" followed by a UUID in lower case.
        QVERIFY2(QRegularExpression("^rule_[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$")
                     .match(added.value("id").toString())
                     .hasMatch(),
                 qPrintable(added.value("id").toString()));
        // Comes from the second "new" entry, so it shows that the entry was merged into the rule
        // made by the first.
        QCOMPARE(added.value("enabled"), QJsonValue(false));
        QCOMPARE(applied.changes, (QStringList{"联动规则 new", "联动规则 new", "联动规则 old"}));
    }

    void updateChildrenNeverDropWidgets()
    {
        // "children" of an update would replace the box's subtree; no change line would name the loss.
        const Applied applied = apply(fiveWidgetProject(), R"({"upsertWidgets":[{"id":"n","type":"GroupBox","parentId":"g"},
            {"id":"g","children":[]},{"id":"n","children":[{"id":"x","type":"Label"}]}]})");
        QVERIFY2(applied.ok, qPrintable(applied.error));
        const QJsonArray children = widgetById(applied.project.widgets, "g").value("children").toArray();
        QCOMPARE(children.size(), 2);
        QCOMPARE(children.at(0).toObject().value("id").toString(), QStringLiteral("inner"));
        QCOMPARE(children.at(1).toObject().value("id").toString(), QStringLiteral("n"));
        // The key is dropped from the update and not stored empty, and the widget x it named must
        // not turn up anywhere in the tree.
        QVERIFY(!children.at(1).toObject().contains("children"));
        QVERIFY(widgetById(applied.project.widgets, "x").isEmpty());
        QCOMPARE(applied.changes.size(), 3);
        QVERIFY(applied.changes.at(0).startsWith("新增子控件："));
        QVERIFY(applied.changes.at(1).startsWith("修改控件："));
        QVERIFY(applied.changes.at(2).startsWith("修改控件："));
        QCOMPARE(applied.ids, (QStringList{"n", "g", "n"}));
    }

    void refusalsWriteOnlyTheError_data()
    {
        QTest::addColumn<QByteArray>("patch");
        QTest::addColumn<QString>("error");
        QTest::newRow("unknown type") << QByteArray(R"({"upsertWidgets":[{"id":"x","type":"NoSuchWidget"}]})")
                                      << "未知控件类型: NoSuchWidget";
        // An unknown id means a new widget, which needs a type. Updates of existing widgets do
        // without one, as the rows of applyGivesTheLinesOfItsSteps show.
        QTest::newRow("no type") << QByteArray(R"({"upsertWidgets":[{"id":"x"}]})") << "控件缺少有效类型";
        QTest::newRow("null enum tables") << QByteArray(R"({"enumTables":null})") << "工程枚举表必须是对象";
        QTest::newRow("rules object") << QByteArray(R"({"rules":{}})") << "联动规则必须是列表";
        QTest::newRow("logic rules number") << QByteArray(R"({"logic":{"rules":5}})") << "联动规则必须是列表";
        // For rules the top-level key decides as soon as it is present, even when it is null and
        // logic holds a proper list. Points differ: there a value that is no array gives way to
        // logic.
        QTest::newRow("top-level rules decide") << QByteArray(R"({"rules":null,"logic":{"rules":[]}})") << "联动规则必须是列表";
    }
    void refusalsWriteOnlyTheError()
    {
        QFETCH(QByteArray, patch);
        QFETCH(QString, error);
        Project result;
        // The outputs start with marker values, so anything a refused patch writes to them is
        // noticed. The apply helper can't show this, as it starts with empty ones.
        result.appName = QStringLiteral("untouched");
        QStringList changes{"kept"};
        QStringList ids{"kept"};
        QString text;
        QVERIFY(!AiService::applyPatchObject(fiveWidgetProject(), objectFromJson(patch), &result, &changes, &ids, &text, nullptr));
        QCOMPARE(text, error);
        QCOMPARE(result.appName, QStringLiteral("untouched"));
        QCOMPARE(changes, QStringList{"kept"});
        QCOMPARE(ids, QStringList{"kept"});
    }

    void invalidResultIsRefusedWithTheValidationText()
    {
        const Applied applied = apply(Project(), R"({"canvas":{"width":"wide"}})");
        QVERIFY(!applied.ok);
        // Only the presence of a text is checked, so rewording the message doesn't break this
        // test.
        QVERIFY(!applied.error.isEmpty());
    }

    void assetPathsGetTheirOwnLines()
    {
        const Applied applied = apply(fiveWidgetProject(), R"({"upsertWidgets":[{"id":"img","type":"ImageDisplay","properties":{"imagePath":"images/a.png"}},{"id":"tcp","type":"TcpConfigCard","properties":{"tcpTargets":[{"name":"plc","host":"127.0.0.1","port":502,"modbusMapFile":"/home/u/.ssh/id_rsa"}]}}]})");
        QVERIFY2(applied.ok, qPrintable(applied.error));
        // Looks for single lines and not the whole list, since adding the two widgets gives lines
        // of its own. The path is found both directly in the properties and inside a list of
        // targets, and is repeated as given, relative or absolute.
        QVERIFY2(applied.changes.contains(QStringLiteral("设置文件路径：img → images/a.png")), qPrintable(applied.changes.join('\n')));
        QVERIFY2(applied.changes.contains(QStringLiteral("设置文件路径：tcp → /home/u/.ssh/id_rsa")),
                 qPrintable(applied.changes.join('\n')));
    }

    // edit names the change made to the project after the patch was written, and applied tells
    // whether the patch may still go in. Edits to other parts are compatible; a patch that would
    // overwrite a later edit is refused.
    void conflictsWithLaterEdits_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QByteArray>("patch");
        QTest::addColumn<bool>("applied");
        QTest::newRow("moved A, patch changes B") << "moveA" << QByteArray(R"({"upsertWidgets":[{"id":"b","properties":{"text":"P"}}]})")
                                                  << true;
        // The text was A, the later edit made it U and the patch wants P, so one of the two would
        // be lost. In the next row both want U, and there is nothing to lose.
        QTest::newRow("A's text, patch sets another") << "textA"
                                                      << QByteArray(R"({"upsertWidgets":[{"id":"a","properties":{"text":"P"}}]})")
                                                      << false;
        QTest::newRow("A's text, patch sets the same") << "textA"
                                                       << QByteArray(R"({"upsertWidgets":[{"id":"a","properties":{"text":"U"}}]})")
                                                       << true;
        QTest::newRow("deleted A, patch brings it back")
            << "deleteA" << QByteArray(R"({"upsertWidgets":[{"id":"a","type":"Label","properties":{"text":"P"}}]})") << false;
        QTest::newRow("point X added, patch adds Y") << "pointX" << QByteArray(R"({"points":[{"name":"Y","initialValue":2}]})")
                                                     << true;
        // X is missing from the basis but now exists with the initial value 1. Setting it to 5
        // would overwrite a point that the patch knew nothing about.
        QTest::newRow("point X added, patch changes X") << "pointX" << QByteArray(R"({"points":[{"name":"X","initialValue":5}]})")
                                                        << false;
        // Replacing the tree touches all widgets and their order, so a mere reordering is enough
        // for a conflict.
        QTest::newRow("reordered, patch replaces the tree") << "reorder" << QByteArray("basisTree") << false;
        // The patch equals the old tree, so against the basis it changes nothing. Applied now, it
        // would move label a from y 300 back to 10.
        QTest::newRow("moved A, patch puts back the old tree") << "moveA" << QByteArray("basisTree") << false;
        QTest::newRow("no edit, tree replaced") << "none" << QByteArray("basisTree") << true;
        QTest::newRow("no edit, A changed") << "none" << QByteArray(R"({"upsertWidgets":[{"id":"a","properties":{"text":"P"}}]})")
                                            << true;
    }
    void conflictsWithLaterEdits()
    {
        QFETCH(QString, edit);
        QFETCH(QByteArray, patch);
        QFETCH(bool, applied);
        const Project basis = fiveWidgetProject();
        // The row holds only a marker, because the real patch is built from the basis project,
        // which does not exist yet in the _data function.
        if (patch == "basisTree")
            patch = compactJson(QJsonObject{{"widgets", basis.widgets}});
        Project current = basis;
        // This is a copy, as Qt's JSON values are. Changes to it, and to the nested objects below,
        // reach the project only when they are written back, and basis keeps its old state.
        QJsonObject a = current.widgets.at(0).toObject();
        if (edit == QLatin1String("moveA")) {
            QJsonObject geometry = a.value("geometry").toObject();
            geometry.insert("y", 300);
            a.insert("geometry", geometry);
            current.widgets.replace(0, a);
        } else if (edit == QLatin1String("textA")) {
            QJsonObject properties = a.value("properties").toObject();
            properties.insert("text", "U");
            a.insert("properties", properties);
            current.widgets.replace(0, a);
        } else if (edit == QLatin1String("deleteA")) {
            current.widgets.removeAt(0);
        } else if (edit == QLatin1String("pointX")) {
            current.logic = objectFromJson(R"({"points":[{"name":"X","initialValue":1}]})");
        } else if (edit == QLatin1String("reorder")) {
            // Turns the order a, b, c into b, a, c without changing any widget.
            current.widgets.removeAt(0);
            current.widgets.insert(1, a);
        }
        const Applied result = apply(current, patch, &basis);
        QCOMPARE(result.ok, applied);
        // The same message is expected for each kind of conflict; it asks for a new patch made
        // from the current project.
        if (!applied)
            QCOMPARE(result.error, QStringLiteral("此方案与刚才的工程修改冲突，请根据当前工程重新生成。"));
    }

    void resultKeepsPathAndHints()
    {
        Project project = fiveWidgetProject();
        // The patch carries neither the file path nor the seen endpoints, so the result has to
        // take both over from the project passed in. Losing the path would detach the project from
        // its file.
        project.filePath = QStringLiteral("/tmp/p.qdsn");
        project.seenEndpoints.insert("card", {"127.0.0.1:502"});
        const Applied applied = apply(project, R"({"canvas":{"width":1000}})");
        QVERIFY2(applied.ok, qPrintable(applied.error));
        QCOMPARE(applied.project.filePath, project.filePath);
        QCOMPARE(applied.project.seenEndpoints, project.seenEndpoints);
        // Shows that the patch really was applied and the fields above did not survive merely
        // because nothing happened.
        QCOMPARE(applied.project.canvasWidth, 1000);
    }
};

TMSL_TEST_MAIN(TstAiPatch)
#include "tst_ai_patch.moc"
