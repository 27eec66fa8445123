/*
 * Exercises the ways DesignScene adds and renames widgets: copying a selection to JSON, pasting
 * it, inserting a sibling next to an anchor, and renaming. An array from selectionJson, or one
 * written by hand, goes into paste with a target container and a count that sets the offset; the
 * returned items are then checked for ids, places, references and signals. Paste and rename report
 * through modified, while insertSibling does not. Ids matter throughout, since references between
 * widgets are stored as id strings in their properties.
 */
#include "designer/canvas/design_scene.h"

#include "core/catalog/widget_meta.h"
#include "kit/combo/combo_box.h"
#include "runtime/hmi_widget.h"
#include "runtime/hmi_widget_factory.h"
#include "tests/designer/canvas/canvas_fixture.h"
#include "tests/designer/canvas/design_scene_fixture.h"
#include "tests/support/test_main.h"

#include <QSignalSpy>
#include <QTest>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// Scene coordinates are compared because selectionJson also writes the place of a copied root in
// them, whatever its parent.
QPointF clipboardPosition(const CanvasItem *item)
{
    return item->scenePos();
}

// How the loaded widgets are stacked before a paste.
enum class Restack { None, BBeforeA, RaiseA };

} // namespace

// One factory scope serves all these tests. The test that swaps the widget factory must put it
// back before it ends, or later tests would build through its wrapper.
class TstDesignSceneClipboard : public QObject {
    Q_OBJECT

    std::unique_ptr<CanvasFactoryScope> factory;

private Q_SLOTS:
    void initTestCase() { factory = std::make_unique<CanvasFactoryScope>(); }
    void cleanupTestCase() { factory.reset(); }
    void copyTakesSelectedRootsAtScenePositions();
    void pasteGivesFreeIdsAndRewiresReferences();
    void pasteAfterCutKeepsIds();
    void pasteRemapsInputsNamingPastedWidgetsOnly();
    void pasteMovesOneGridStepPerCount();
    void pasteStopsAtTheCanvasEdgeUnlessWider_data();
    void pasteStopsAtTheCanvasEdgeUnlessWider();
    void pasteIntoFreeContainerStartsAtTheStep();
    void pasteDropsUnknownTypesAndCountsThem();
    void pasteOfNothingEmitsNothing();
    void pastedWidgetsAreBuiltWithTheSceneTables();
    void pastedItemsReachTheSceneOnceEach();
    void pastedWidgetsStackAsTheSceneSortsThem_data();
    void pastedWidgetsStackAsTheSceneSortsThem();
    void renameRefusesBadIds_data();
    void renameRefusesBadIds();
    void renameRewritesReferences();
    void insertSiblingFindsItsPlace_data();
    void insertSiblingFindsItsPlace();
    void insertSiblingAppendsToManagedLayout();
    void insertSiblingInFreeContainerStaysBelowContentTop();
};

void TstDesignSceneClipboard::copyTakesSelectedRootsAtScenePositions()
{
    DesignScene scene;
    scene.setAssetBaseDir(QStringLiteral("/p"));
    QVERIFY(scene.loadWidgets(arrayFromJson(R"j([{"id":"g","type":"CardContainer","geometry":{"x":100,"y":100,"w":300,"h":200},
        "children":[{"id":"l","type":"Label","geometry":{"x":20,"y":30,"w":80,"h":30},"tabIndex":0}]},
        {"id":"l2","type":"Label","geometry":{"x":500,"y":10,"w":80,"h":30}}])j")));
    // Selecting a container and its child copies the container once, with the child nested in it.
    // Listing l as a root as well would paste it twice.
    scene.findItem("g")->setSelected(true);
    scene.findItem("l")->setSelected(true);
    QJsonArray copied = scene.selectionJson();
    QCOMPARE(copied.size(), 1);
    QCOMPARE(copied.at(0).toObject().value("id").toString(), QStringLiteral("g"));
    QCOMPARE(copied.at(0).toObject().value("children").toArray().size(), 1);

    scene.clearSelection();
    scene.findItem("l")->setSelected(true);
    copied = scene.selectionJson();
    QCOMPARE(copied.size(), 1);
    // Copied alone, l becomes a root, so its place is rewritten from the container's frame to the
    // scene's: 100 + 20 = 120 and 100 + 30 = 130. Its tabIndex is left out.
    const QJsonObject child = copied.at(0).toObject();
    QCOMPARE(child.value("geometry").toObject().value("x").toInt(), 120);
    QCOMPARE(child.value("geometry").toObject().value("y").toInt(), 130);
    QVERIFY(!child.contains("tabIndex"));
}

// card1 and chart1 are still in the scene, so both copies need new ids, and the copied chart must
// point at the copied card rather than at the original.
void TstDesignSceneClipboard::pasteGivesFreeIdsAndRewiresReferences()
{
    DesignScene scene;
    QVERIFY(scene.loadWidgets(arrayFromJson(R"j([{"id":"card1","type":"SerialConfigCard","geometry":{"x":10,"y":10}},
        {"id":"chart1","type":"RealtimeChart","geometry":{"x":10,"y":300,"w":400,"h":200},
         "properties":{"_curve_0_sourceCardId":"card1","_curve_1_sourceCardId":"other"}}])j")));
    scene.findItem("card1")->setSelected(true);
    scene.findItem("chart1")->setSelected(true);
    const QJsonArray copied = scene.selectionJson();
    QSignalSpy modified(&scene, &DesignScene::modified);
    // A null container puts the items on the canvas itself; the last argument counts the pastes
    // and scales the offset.
    const QList<CanvasItem *> pasted = scene.paste(copied, nullptr, 1);
    QCOMPARE(pasted.size(), 2);
    QCOMPARE(modified.count(), 1);
    QCOMPARE(modified.at(0).at(0).toString(), QString());
    const QString card = pasted.at(0)->id;
    QVERIFY(card != QStringLiteral("card1"));
    QVERIFY(pasted.at(1)->id != QStringLiteral("chart1"));
    // A reference is rewired only when it names a widget of the same paste. The id other is not
    // among them, so it stays as it is, although nothing in the scene has that id.
    QCOMPARE(pasted.at(1)->properties.value("_curve_0_sourceCardId").toString(), card);
    QCOMPARE(pasted.at(1)->properties.value("_curve_1_sourceCardId").toString(), QStringLiteral("other"));
    // Two, not four: the originals give up the selection to the copies.
    QCOMPARE(scene.selectedCanvasItems().size(), 2);
    QVERIFY(scene.findItem("card1") && scene.findItem("chart1"));
}

// After the cut the id card1 is free again, so the paste takes it back. The table was not part of
// the cut, and its sourceCardId names the right card without being rewritten.
void TstDesignSceneClipboard::pasteAfterCutKeepsIds()
{
    DesignScene scene;
    QVERIFY(scene.loadWidgets(arrayFromJson(R"j([{"id":"card1","type":"SerialConfigCard","geometry":{"x":10,"y":10}},
        {"id":"t","type":"DataTable","geometry":{"x":10,"y":300},"properties":{"sourceCardId":"card1"}}])j")));
    scene.findItem("card1")->setSelected(true);
    const QJsonArray copied = scene.selectionJson();
    scene.deleteSelected();
    QVERIFY(!scene.findItem("card1"));
    const QList<CanvasItem *> pasted = scene.paste(copied, nullptr, 1);
    QCOMPARE(idsOf(pasted), QStringList{"card1"});
    QCOMPARE(scene.findItem("t")->properties.value("sourceCardId").toString(), QStringLiteral("card1"));
}

void TstDesignSceneClipboard::pasteRemapsInputsNamingPastedWidgetsOnly()
{
    DesignScene scene;
    QVERIFY(scene.loadWidgets(arrayFromJson(R"j([{"id":"in","type":"Label"}])j")));
    const QJsonArray nodes = arrayFromJson(R"j([{"id":"in","type":"Label","geometry":{"y":100}},
        {"id":"btn","type":"PushButton","geometry":{"y":200},"properties":{"commandInputs":[
          {"inputId":"in"},{"inputId":"@point:in"},{"inputId":"elsewhere"}]}}])j");
    const QList<CanvasItem *> pasted = scene.paste(nodes, nullptr, 1);
    QCOMPARE(pasted.size(), 2);
    const QString input = pasted.at(0)->id;
    // The scene already holds an item with this id, so the pasted label is renamed, while btn
    // keeps its id because it is free.
    QVERIFY(input != QStringLiteral("in"));
    QCOMPARE(pasted.at(1)->id, QStringLiteral("btn"));
    const QJsonArray rows = pasted.at(1)->properties.value("commandInputs").toArray();
    // The whole inputId must equal an id from the paste. "@point:in" ends in the same word but is
    // a different string and stays, as does elsewhere.
    QCOMPARE(rows.at(0).toObject().value("inputId").toString(), input);
    QCOMPARE(rows.at(1).toObject().value("inputId").toString(), QStringLiteral("@point:in"));
    QCOMPARE(rows.at(2).toObject().value("inputId").toString(), QStringLiteral("elsewhere"));
}

void TstDesignSceneClipboard::pasteMovesOneGridStepPerCount()
{
    DesignScene scene;
    scene.setGridSize(10);
    QVERIFY(scene.loadWidgets(arrayFromJson(R"j([{"id":"l","type":"Label","geometry":{"x":100,"y":50,"w":80,"h":30}}])j")));
    scene.findItem("l")->setSelected(true);
    const QJsonArray copied = scene.selectionJson();
    // The same array is pasted each time and the offset is the grid size times the count, giving
    // (110, 60), (120, 70) and (130, 80). It comes from the caller's count, not from what already
    // lies on the canvas.
    for (int n = 1; n <= 3; ++n) {
        const QList<CanvasItem *> pasted = scene.paste(copied, nullptr, n);
        QCOMPARE(pasted.size(), 1);
        QCOMPARE(clipboardPosition(pasted.at(0)), QPointF(100 + 10 * n, 50 + 10 * n));
    }
}

void TstDesignSceneClipboard::pasteStopsAtTheCanvasEdgeUnlessWider_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<double>("x");
    // One step would put it at x 1110, but 1110 + 200 passes the edge at 1200, so x is held at
    // 1200 - 200 = 1000.
    QTest::newRow("stops at the right edge") << 200 << 1000.0;
    // A width of 1500 cannot fit in 1200, and holding the right edge would give x -300, so the
    // plain step to 1110 is kept.
    QTest::newRow("wider than the canvas") << 1500 << 1110.0;
}

void TstDesignSceneClipboard::pasteStopsAtTheCanvasEdgeUnlessWider()
{
    QFETCH(int, width);
    QFETCH(double, x);
    DesignScene scene;
    scene.setCanvasSize(1200, 800);
    scene.setGridSize(10);
    const QJsonArray nodes{QJsonObject{{"id", "l"}, {"type", "GroupBox"},
                                       {"geometry", QJsonObject{{"x", 1100}, {"y", 100}, {"w", width}, {"h", 100}}}}};
    const QList<CanvasItem *> pasted = scene.paste(nodes, nullptr, 1);
    QCOMPARE(pasted.size(), 1);
    // y has room in both rows and takes the plain step, 100 + 10 = 110.
    QCOMPARE(clipboardPosition(pasted.at(0)), QPointF(x, 110));
}

// The copied scene position (700, 600) means nothing inside a 400 x 300 group, so it is dropped:
// the first paste lands at (10, 10) in the group's own coordinates and the second at (20, 20).
void TstDesignSceneClipboard::pasteIntoFreeContainerStartsAtTheStep()
{
    DesignScene scene;
    scene.setGridSize(10);
    QVERIFY(scene.loadWidgets(arrayFromJson(R"j([{"id":"g","type":"CardContainer","geometry":{"x":200,"y":200,"w":400,"h":300}},
        {"id":"l","type":"Label","geometry":{"x":700,"y":600,"w":80,"h":30}}])j")));
    CanvasItem *group = scene.findItem("g");
    scene.findItem("l")->setSelected(true);
    const QJsonArray copied = scene.selectionJson();
    for (int n = 1; n <= 2; ++n) {
        const QList<CanvasItem *> pasted = scene.paste(copied, group, n);
        QCOMPARE(pasted.size(), 1);
        QCOMPARE(pasted.at(0)->parentContainer, group);
        QCOMPARE(pasted.at(0)->pos(), QPointF(10 * n, 10 * n));
    }
}

// Nested nodes count as skipped too: the unknown root x, the bare 5 and the unknown child y make
// three. The group survives the loss of y and keeps its other child.
void TstDesignSceneClipboard::pasteDropsUnknownTypesAndCountsThem()
{
    DesignScene scene;
    const QJsonArray nodes = arrayFromJson(R"j([{"id":"x","type":"NoSuchWidget"}, 5,
        {"id":"g","type":"GroupBox","children":[{"id":"y","type":"AlsoUnknown"},{"id":"l","type":"Label"}]},
        {"id":"@all","type":"Label"}, {"id":"a\nb","type":"Label"}])j");
    // Starts at a value no count can have, so the check also shows that paste wrote it.
    int skipped = -1;
    const QList<CanvasItem *> pasted = scene.paste(nodes, nullptr, 1, &skipped);
    QCOMPARE(skipped, 3);
    QCOMPARE(pasted.size(), 3);
    QCOMPARE(pasted.at(0)->id, QStringLiteral("g"));
    QCOMPARE(pasted.at(0)->canvasChildren.size(), 1);
    // "@all" and an id with a line feed are not accepted as ids. Their widgets are still pasted,
    // under fresh ids made of the type name and a number, and do not count as skipped.
    QCOMPARE(pasted.at(1)->id, QStringLiteral("label1"));
    QCOMPARE(pasted.at(2)->id, QStringLiteral("label2"));
}

void TstDesignSceneClipboard::pasteOfNothingEmitsNothing()
{
    DesignScene scene;
    QSignalSpy modified(&scene, &DesignScene::modified);
    int skipped = -1;
    // A number, a string and an object of an unknown type: three skipped and nothing built, so the
    // scene has no edit to report.
    QVERIFY(scene.paste(arrayFromJson(R"j([1, "x", {"type":"Nope"}])j"), nullptr, 1, &skipped).isEmpty());
    QCOMPARE(skipped, 3);
    QCOMPARE(modified.count(), 0);
    QVERIFY(scene.allItems().isEmpty());
}

void TstDesignSceneClipboard::pastedWidgetsAreBuiltWithTheSceneTables()
{
    const QJsonObject tables{{"Mode", "0=停止\n1=运行"}};
    DesignScene scene;
    scene.setEnumTables(tables);
    // What each widget held when its factory handed it over, its first apply already done.
    QList<QJsonObject> builtWith;
    // Setting an empty factory hands back the one in use, which the wrapper then calls for the
    // real work.
    HmiWidgetFactory real = setHmiWidgetFactory({});
    // The wrapper reads enumTables as soon as a widget is built, so tables that the scene passed
    // on only afterwards would be missing here and fail the test. It holds references to locals of
    // this function and must not outlive it.
    setHmiWidgetFactory([&real, &builtWith](const QString &type, const QJsonObject &properties, QWidget *parent,
                                            const QString &folder) -> HmiWidget * {
        HmiWidget *widget = real(type, properties, parent, folder);
        if (widget)
            builtWith.append(widget->enumTables());
        return widget;
    });
    const QList<CanvasItem *> pasted = scene.paste(
        arrayFromJson(R"j([{"id":"combo1","type":"ComboBox","properties":{"enumTable":"Mode"}}])j"), nullptr, 1);
    // Put back before the first check: a failed QCOMPARE returns from the function at once and
    // would leave the wrapper installed with dangling references.
    setHmiWidgetFactory(std::move(real));

    QCOMPARE(pasted.size(), 1);
    QCOMPARE(builtWith, QList<QJsonObject>{tables});
    const auto *box = pasted.constFirst()->hostedWidget()->findChild<LumoraQt::ComboBox *>("hmiOptionCombo");
    QVERIFY(box);
    // The two lines of the Mode table become two entries, and as the node sets no value the first
    // one is current.
    QCOMPARE(box->count(), 2);
    QCOMPARE(box->itemText(1), QStringLiteral("运行"));
    QCOMPARE(box->currentText(), QStringLiteral("停止"));
}

// Gestures and page switches of pasted items, nested ones and items adopted again reach the scene
// once each.
void TstDesignSceneClipboard::pastedItemsReachTheSceneOnceEach()
{
    DesignScene scene;
    const QJsonArray copied = arrayFromJson(R"j([
        {"id":"tabs","type":"TabWidget","geometry":{"x":10,"y":10,"w":400,"h":300},"properties":{"tabNames":"A\nB"},
         "children":[{"id":"inner","type":"TabWidget","geometry":{"x":10,"y":60,"w":200,"h":150},
                      "properties":{"tabNames":"C\nD"}}]},
        {"id":"l","type":"Label","geometry":{"x":500,"y":10,"w":80,"h":30}}])j");
    // The first paste can take the ids as given and the second has to find new ones, for the
    // nested tab widget too, so the items checked below have been through renaming.
    QCOMPARE(scene.paste(copied, nullptr, 1).size(), 2);
    const QList<CanvasItem *> pasted = scene.paste(copied, nullptr, 2);
    QCOMPARE(pasted.size(), 2);
    CanvasItem *tabs = pasted.at(0);
    CanvasItem *label = pasted.at(1);
    QCOMPARE(tabs->canvasChildren.size(), 1);
    CanvasItem *inner = tabs->canvasChildren.first();
    // Paste has adopted both already. Adopting them again must not connect their signals a second
    // time, or the counts below would rise.
    scene.adopt(label);
    scene.adopt(tabs);

    QSignalSpy pages(&scene, &DesignScene::editorPageChanged);
    tabs->setEditorPage(1);
    inner->setEditorPage(1);
    label->setEditorPage(1);
    // The label sends no page signal, so three calls give two. The nested tab widget reports for
    // itself and not through its parent, as the arguments confirm.
    QCOMPARE(pages.size(), 2);
    QCOMPARE(pages.at(0).at(0).value<CanvasItem *>(), tabs);
    QCOMPARE(pages.at(1).at(0).value<CanvasItem *>(), inner);

    QSignalSpy properties(&scene, &DesignScene::itemPropertiesChanged);
    // The signal is emitted by hand in place of a real gesture. Each of the three must arrive as
    // one itemPropertiesChanged, in the same order.
    for (CanvasItem *item : {tabs, inner, label})
        Q_EMIT item->changed(item, true);
    QCOMPARE(properties.size(), 3);
    QCOMPARE(properties.at(0).at(0).value<CanvasItem *>(), tabs);
    QCOMPARE(properties.at(1).at(0).value<CanvasItem *>(), inner);
    QCOMPARE(properties.at(2).at(0).value<CanvasItem *>(), label);
}

void TstDesignSceneClipboard::pastedWidgetsStackAsTheSceneSortsThem_data()
{
    QTest::addColumn<Restack>("restack");
    QTest::addColumn<QStringList>("expected");
    // Only top-level ids are listed, from bottom to top, so the children c and qc do not appear.
    // Pasted items go above the loaded ones in array order, the second batch above the first.
    QTest::newRow("as loaded") << Restack::None << QStringList{"a", "b", "g", "p", "q", "r", "p2", "q2", "r2"};
    QTest::newRow("restacked") << Restack::BBeforeA << QStringList{"b", "a", "g", "p", "q", "r", "p2", "q2", "r2"};
    // A z value outranks the order of insertion, so a stays above even the items pasted later.
    QTest::newRow("one raised") << Restack::RaiseA << QStringList{"b", "g", "p", "q", "r", "p2", "q2", "r2", "a"};
}

void TstDesignSceneClipboard::pastedWidgetsStackAsTheSceneSortsThem()
{
    QFETCH(Restack, restack);
    QFETCH(QStringList, expected);
    DesignScene scene;
    QVERIFY(scene.loadWidgets(arrayFromJson(R"j([{"id":"a","type":"Label","geometry":{"x":0,"y":0,"w":80,"h":30}},
        {"id":"b","type":"Label","geometry":{"x":0,"y":40,"w":80,"h":30}},
        {"id":"g","type":"GroupBox","geometry":{"x":200,"y":0,"w":300,"h":200},
         "children":[{"id":"c","type":"Label","geometry":{"x":10,"y":40,"w":80,"h":30}}]}])j")));
    if (restack == Restack::BBeforeA)
        scene.findItem("b")->stackBefore(scene.findItem("a"));
    else if (restack == Restack::RaiseA)
        scene.findItem("a")->setZValue(5);
    // The restacking went straight to the items, so the scene is made to drop its list. Reading it
    // next fills it with the three loaded roots, and the pastes then have to keep that filled list
    // right.
    scene.forgetTopLevelItems();
    QCOMPARE(scene.topLevelItems().size(), 3);
    const QJsonArray nodes = arrayFromJson(R"j([{"id":"p","type":"Label","geometry":{"x":0,"y":300,"w":80,"h":30}},
        {"id":"q","type":"GroupBox","geometry":{"x":100,"y":300,"w":300,"h":200},
         "children":[{"id":"qc","type":"Label","geometry":{"x":10,"y":40,"w":80,"h":30}}]},
        {"id":"r","type":"Label","geometry":{"x":0,"y":350,"w":80,"h":30}}])j");
    QCOMPARE(scene.paste(nodes, nullptr, 1).size(), 3);
    // The second batch gets free ids of its own, p2, q2 and r2, so the expected names are known in
    // advance. Removing the children avoids a clash over qc.
    QJsonArray again = nodes;
    for (qsizetype i = 0; i < again.size(); ++i) {
        QJsonObject node = again.at(i).toObject();
        node.insert("id", QString(node.value("id").toString() + "2"));
        node.remove("children");
        again[i] = node;
    }
    QCOMPARE(scene.paste(again, nullptr, 2).size(), 3);
    // This is the list as the pastes left it; the one read after forgetting is sorted afresh. If
    // they differed, pasted items would change places the next time the list is rebuilt.
    const QStringList kept = idsOf(scene.topLevelItems());
    scene.forgetTopLevelItems();
    QCOMPARE(idsOf(scene.topLevelItems()), expected);
    QCOMPARE(kept, expected);
}

void TstDesignSceneClipboard::renameRefusesBadIds_data()
{
    QTest::addColumn<QString>("newId");
    QTest::addColumn<QString>("error");
    QTest::newRow("empty") << "" << "控件 ID 不能为空";
    // The id is trimmed before it is checked, so two blanks count as empty, and the message for a
    // padded id quotes it without the padding.
    QTest::newRow("blank") << "  " << "控件 ID 不能为空";
    QTest::newRow("taken") << "card2" << "控件 ID “card2” 已被使用";
    QTest::newRow("taken after trimming") << " card2 " << "控件 ID “card2” 已被使用";
    QTest::newRow("broadcast word") << "@all" << "控件 ID “@all” 为保留名称";
    // This line feed sits inside the text, where trimming does not reach it.
    QTest::newRow("line feed") << "a\nb" << "控件 ID “a\nb” 为保留名称";
}

void TstDesignSceneClipboard::renameRefusesBadIds()
{
    QFETCH(QString, newId);
    QFETCH(QString, error);
    DesignScene scene;
    QVERIFY(scene.loadWidgets(arrayFromJson(R"j([{"id":"card1","type":"SerialConfigCard"},
        {"id":"card2","type":"SerialConfigCard","geometry":{"x":300}},
        {"id":"t","type":"DataTable","geometry":{"y":300},"properties":{"sourceCardId":"card1"}}])j")));
    const QJsonArray before = scene.widgetsJson();
    QSignalSpy modified(&scene, &DesignScene::modified);
    QSignalSpy renamed(&scene, &DesignScene::connectionRenamed);
    QString message;
    QVERIFY(!scene.renameItem(scene.findItem("card1"), newId, &message));
    QCOMPARE(message, error);
    // t refers to card1, so the JSON would also reveal a reference rewritten before the new id was
    // refused.
    QCOMPARE(scene.widgetsJson(), before);
    // Neither count can be negative, so a zero sum means that neither signal was sent.
    QCOMPARE(modified.count() + renamed.count(), 0);
}

void TstDesignSceneClipboard::renameRewritesReferences()
{
    DesignScene scene;
    QVERIFY(scene.loadWidgets(arrayFromJson(R"j([{"id":"gauge0","type":"GaugeMeter"},
        {"id":"g","type":"GroupBox","geometry":{"x":300,"y":300,"w":400,"h":300},"children":[
          {"id":"t","type":"DataTable","properties":{"sourceCardId":"gauge0","commandTargetId":"x"},
           "binding":{"sourceCardId":"gauge0"}}]}])j")));
    CanvasItem *gauge = scene.findItem("gauge0");
    CanvasItem *table = scene.findItem("t");
    QSignalSpy modified(&scene, &DesignScene::modified);
    QSignalSpy renamed(&scene, &DesignScene::connectionRenamed);
    // The padding is trimmed here as well, so the item, the signal and the references all carry
    // gauge1.
    QVERIFY(scene.renameItem(gauge, QStringLiteral(" gauge1 ")));
    QCOMPARE(gauge->id, QStringLiteral("gauge1"));
    QCOMPARE(renamed.count(), 1);
    QCOMPARE(renamed.at(0), (QVariantList{"gauge0", "gauge1"}));
    QCOMPARE(modified.count(), 1);
    // The table is found although it is nested in a group, and both places that hold the reference
    // change, properties and binding. commandTargetId names a different id and stays.
    QCOMPARE(table->properties.value("sourceCardId").toString(), QStringLiteral("gauge1"));
    QCOMPARE(table->properties.value("commandTargetId").toString(), QStringLiteral("x"));
    QCOMPARE(table->binding.value("sourceCardId").toString(), QStringLiteral("gauge1"));
    // The live widget must be told too, or it would go on using gauge0 while the stored property
    // already says gauge1.
    QCOMPARE(table->hostedWidget()->text("sourceCardId"), QStringLiteral("gauge1"));

    // The same id succeeds and still tells both.
    QVERIFY(scene.renameItem(gauge, QStringLiteral("gauge1")));
    QCOMPARE(renamed.count(), 2);
    QCOMPARE(modified.count(), 2);
}

void TstDesignSceneClipboard::insertSiblingFindsItsPlace_data()
{
    // Label default size is read from the registry; canvas 1200 x 800, grid 10.
    QTest::addColumn<QByteArray>("widgets");
    QTest::addColumn<QPointF>("place");
    // The anchor ends at y 130, and one grid step of 10 makes 140 in the same column.
    QTest::newRow("room below the anchor")
        << QByteArray(R"j([{"id":"a","type":"Label","geometry":{"x":100,"y":100,"w":80,"h":30}}])j") << QPointF(100, 140);
    // A label at 140 would run into b, which covers y 150 to 180, so the place is one step below
    // b: 180 + 10 = 190.
    QTest::newRow("below the first obstacle in the way")
        << QByteArray(R"j([{"id":"a","type":"Label","geometry":{"x":100,"y":100,"w":80,"h":30}},
             {"id":"b","type":"Label","geometry":{"x":100,"y":150,"w":80,"h":30}}])j")
        << QPointF(100, 190);
    // A negative x stands for the canvas width minus the new widget's width.
    QTest::newRow("blocked column, next column")
        << QByteArray(R"j([{"id":"a","type":"Label","geometry":{"x":0,"y":0,"w":80,"h":30}},
             {"id":"wall","type":"Label","geometry":{"x":0,"y":40,"w":600,"h":760}}])j")
        << QPointF(-1, 40);
    // The wall covers the whole canvas, so no place is free. The item then goes one step under the
    // anchor, on top of the wall, rather than not being created.
    QTest::newRow("full canvas falls back")
        << QByteArray(R"j([{"id":"a","type":"Label","geometry":{"x":100,"y":100,"w":80,"h":30}},
             {"id":"wall","type":"GroupBox","geometry":{"x":0,"y":0,"w":1200,"h":800}}])j")
        << QPointF(100, 140);
}

void TstDesignSceneClipboard::insertSiblingFindsItsPlace()
{
    QFETCH(QByteArray, widgets);
    QFETCH(QPointF, place);
    DesignScene scene;
    scene.setCanvasSize(1200, 800);
    scene.setGridSize(10);
    QVERIFY(scene.loadWidgets(arrayFromJson(widgets)));
    QSignalSpy modified(&scene, &DesignScene::modified);
    CanvasItem *anchor = scene.findItem("a");
    anchor->setSelected(true);
    // An unknown type gives null, and the check for zero modified signals further down covers this
    // call as well.
    QVERIFY(!scene.insertSibling(anchor, QStringLiteral("NoSuchWidget"), {}));
    CanvasItem *item = scene.insertSibling(anchor, QStringLiteral("Label"), QJsonObject{{"text", "新"}});
    QVERIFY(item);
    QCOMPARE(item->parentContainer, nullptr);
    // In this row the wall fills x 0 to 600 from y 40 down to 800, and the expected place is flush
    // with the right edge. Reading the width from the registry keeps the row valid if the default
    // size changes.
    if (place.x() < 0)
        place.setX(1200 - WidgetRegistry::instance().find(u"Label")->width);
    QCOMPARE(item->pos(), place);
    QCOMPARE(item->properties.value("text").toString(), QStringLiteral("新"));
    // Unlike paste, inserting leaves the selection on the anchor and sends no modified signal, so
    // a caller that wants either has to see to it.
    QCOMPARE(scene.selectedCanvasItems(), QList<CanvasItem *>{anchor});
    QCOMPARE(modified.count(), 0);
    QVERIFY(item->id != QStringLiteral("a") && scene.findItem(item->id) == item);
}

// In a managed layout the new label goes to the end of box, after b, and not right behind the
// anchor a.
void TstDesignSceneClipboard::insertSiblingAppendsToManagedLayout()
{
    DesignScene scene;
    QVERIFY(scene.loadWidgets(arrayFromJson(R"j([{"id":"box","type":"VBoxLayout","geometry":{"x":10,"y":10,"w":300,"h":400},
        "children":[{"id":"a","type":"Label"},{"id":"b","type":"Label"}]}])j")));
    CanvasItem *box = scene.findItem("box");
    CanvasItem *item = scene.insertSibling(scene.findItem("a"), QStringLiteral("Label"), {});
    QVERIFY(item);
    QCOMPARE(item->parentContainer, box);
    QCOMPARE(box->canvasChildren.last(), item);
    QCOMPARE(box->canvasChildren.size(), 3);
}

void TstDesignSceneClipboard::insertSiblingInFreeContainerStaysBelowContentTop()
{
    // No room under the anchor, so the search starts again at the top of the content.
    DesignScene scene;
    scene.setGridSize(10);
    // The anchor ends at 500 + 90 = 590, and one step further is 600, the full height of the
    // group.
    QVERIFY(scene.loadWidgets(arrayFromJson(R"j([{"id":"g","type":"CardContainer","geometry":{"x":100,"y":100,"w":400,"h":600},
        "children":[{"id":"a","type":"Label","geometry":{"x":0,"y":500,"w":380,"h":90}}]}])j")));
    CanvasItem *group = scene.findItem("g");
    CanvasItem *item = scene.insertSibling(scene.findItem("a"), QStringLiteral("Label"), {});
    QVERIFY(item);
    QCOMPARE(item->parentContainer, group);
    // The expected y is asked of the hosted widget, because a container's content need not start
    // at 0.
    QCOMPARE(item->pos(), QPointF(0, group->hostedWidget()->contentTop()));
}

TMSL_TEST_MAIN(TstDesignSceneClipboard)
#include "tst_design_scene_clipboard.moc"
