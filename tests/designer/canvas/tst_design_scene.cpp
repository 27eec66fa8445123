/*
 * Exercises the design scene through its public calls and, where a gesture matters, through key,
 * mouse and drag events sent to the view that shows it. Most tests load a small JSON tree, make
 * one edit, and compare the resulting JSON, ids, positions, revisions or signal counts. The
 * factory scope is set up before the first test and released after the last. The theme is state of
 * the whole process, so the tests that switch it put Light back once they have rendered. The two
 * rendering tests draw the scene into an image with a margin around the canvas, and the last of
 * them also saves it.
 */
#include "designer/canvas/design_scene.h"

#include "designer/canvas/canvas_item.h"
#include "designer/canvas/free_id.h"
#include "kit/theme.h"

#include <QCoreApplication>
#include <QDir>
#include <QGraphicsSceneDragDropEvent>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QSignalSpy>

#include <functional>

#include "tests/designer/canvas/canvas_fixture.h"
#include "tests/designer/canvas/design_scene_fixture.h"
#include "tests/support/mouse_events.h"
#include "tests/support/test_main.h"

using namespace tmsl;
using namespace tmsl::test;

namespace {

// The group covers x 200 to 500 and y 200 to 400, and the tests aim their drop and drag points by
// these numbers. It stacks its children, so the x of 20 given for the button does not last: the
// stack puts it at 8, which is why a row further down expects 208 once the button has left the
// group.
const QByteArray groupWithButton = R"([
    {"id": "group1", "type": "GroupBox", "geometry": {"x": 200, "y": 200, "w": 300, "h": 200},
     "children": [{"id": "pushButton1", "type": "PushButton", "geometry": {"x": 20, "y": 40, "w": 100, "h": 30}}]}
])";

// The scene rendered with the canvas at (40, 40) of the picture.
QImage renderedDesignScene(DesignScene &scene)
{
    // The canvas grows by 40 on each side, so a 300 x 200 canvas gives a 380 x 280 source. Image
    // and source have the same size, which keeps one scene unit equal to one pixel; the fixed
    // offset in designScenePixel depends on that.
    const QRectF source(-40, -40, scene.canvasSize().width() + 80, scene.canvasSize().height() + 80);
    QImage image(source.size().toSize(), QImage::Format_ARGB32);
    // A new QImage holds undefined pixels. Magenta is far from the greys the checks expect, so a
    // spot the scene leaves unpainted fails its comparison instead of passing by chance.
    image.fill(Qt::magenta);
    QPainter painter(&image);
    scene.render(&painter, QRectF(QPointF(0, 0), source.size()), source);
    // Painting has to end before the image is handed back, since otherwise the painter would still
    // be active on it while the return value is formed.
    painter.end();
    return image;
}

// Shifts scene coordinates by the margin: (-20, -20) in the surround is pixel (20, 20). Valid
// input runs from -40 to 39 past the canvas size.
QRgb designScenePixel(const QImage &image, int sceneX, int sceneY) { return image.pixel(sceneX + 40, sceneY + 40); }

// Over a plain colour, alpha blending leaves a grey level; a difference of 2 covers rounding.
bool designPixelNear(QRgb pixel, QRgb expected)
{
    // The three colour channels are compared one by one and alpha is ignored, so 221 matches 222
    // or 219 but not 218.
    return qAbs(qRed(pixel) - qRed(expected)) <= 2 && qAbs(qGreen(pixel) - qGreen(expected)) <= 2
        && qAbs(qBlue(pixel) - qBlue(expected)) <= 2;
}

// Gives the opaque colour that results from painting over with the given alpha on top of under,
// channel by channel. Alpha runs from 0, which leaves under, to 255, which gives over.
QRgb designPixelBlend(QRgb under, QRgb over, int alpha)
{
    // Adding 127 before the division rounds to the nearest value, as integer division alone would
    // cut off the fraction. Black at alpha 40 over 251 gives (251 * 215 + 127) / 255 = 212.
    const auto mix = [alpha](int a, int b) { return (a * (255 - alpha) + b * alpha + 127) / 255; };
    return qRgb(mix(qRed(under), qRed(over)), mix(qGreen(under), qGreen(over)), mix(qBlue(under), qBlue(over)));
}

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot ending in _data fills the
// table for the slot of the same name, which then runs once per row, so a scene built inside the
// test starts fresh for each row. The names and types in QFETCH must match those given to
// addColumn, or the fetch aborts the test.
class TstDesignScene : public QObject {
    Q_OBJECT

    std::unique_ptr<CanvasFactoryScope> factory;

private Q_SLOTS:
    // Runs once before the other tests. The factory scope has to be in place before a scene is
    // asked to build widgets, and the fixed theme gives the tests that do not choose one a known
    // starting point.
    void initTestCase()
    {
        factory = std::make_unique<CanvasFactoryScope>();
        LumoraQt::ThemeManager::instance()->setTheme(LumoraQt::Theme::Light);
    }
    // Ends the scope while the test run is still going on, instead of leaving it to the destructor
    // of the test object.
    void cleanupTestCase() { factory.reset(); }

    // The scene rectangle is the canvas plus 40 on each side: 1200 x 800 gives 1280 x 880 starting
    // at (-40, -40). It must be worked out again on a resize, where 300 x 200 gives 380 x 280.
    void startsWithTheDefaultCanvasAndKeepsTheMarginOnResize()
    {
        DesignScene scene;
        QCOMPARE(scene.canvasSize(), QSize(1200, 800));
        QCOMPARE(scene.sceneRect(), QRectF(-40, -40, 1280, 880));
        QCOMPARE(scene.projectParser(), QStringLiteral("line"));
        QCOMPARE(scene.gridSize(), 10);
        QVERIFY(scene.gridVisible());
        scene.setCanvasSize(300, 200);
        QCOMPARE(scene.sceneRect(), QRectF(-40, -40, 380, 280));
    }

    // The step serves as the unit for snapping, so zero or a negative number must not be stored.
    // Both 0 and -7 end as 1.
    void gridStepBelowOneIsStoredAsOneAndReachesEveryItem()
    {
        DesignScene scene;
        QVERIFY(scene.loadWidgets(arrayFromJson(groupWithButton)));
        scene.setGridSize(0);
        QCOMPARE(scene.gridSize(), 1);
        scene.setGridSize(-7);
        QCOMPARE(scene.gridSize(), 1);
        scene.setGridSize(25);
        // The button sits inside the group, so this also shows that the new step goes down to
        // nested items and not just to the top level.
        QCOMPARE(scene.findItem(QStringLiteral("pushButton1"))->gridSize, 25);
    }

    void newIdTakesTheSmallestFreeCounter_data()
    {
        QTest::addColumn<QByteArray>("widgets");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("expected");
        // With nothing on the canvas the counter starts at 1, not 0.
        QTest::newRow("empty scene") << QByteArray("[]") << "PushButton" << "pushButton1";
        // Numbers 1 and 3 are taken, so the answer is 2. Counting the items would give 3, which is
        // in use, and going on from the highest would give 4.
        QTest::newRow("gap filled") << QByteArray(R"([{"id": "pushButton1", "type": "PushButton"},
                                                     {"id": "pushButton3", "type": "PushButton"}])")
                                    << "PushButton" << "pushButton2";
        // The one pushButton1 in this tree is a child of the group. Ids are unique across the
        // whole scene, so a search of the top level alone would hand out a duplicate here.
        QTest::newRow("ids inside a group box count") << groupWithButton << "PushButton" << "pushButton2";
        // The capital M stays, as nothing but the first letter changes. The tree is empty, so the
        // id comes from the type name alone and needs no existing item of that type.
        QTest::newRow("first letter lower-cased") << QByteArray("[]") << "CanMonitor" << "canMonitor1";
    }
    void newIdTakesTheSmallestFreeCounter()
    {
        QFETCH(QByteArray, widgets);
        QFETCH(QString, type);
        QFETCH(QString, expected);
        DesignScene scene;
        QVERIFY(scene.loadWidgets(arrayFromJson(widgets)));
        QCOMPARE(scene.uniqueId(type), expected);
    }

    // The taken id PushButton1 differs in its first letter from the candidate pushButton1, so
    // number 1 is still free. In the second call the match is exact and the counter moves on to 2.
    void freeIdComparesCaseSensitively()
    {
        QCOMPARE(freeId(QStringLiteral("PushButton"), {QStringLiteral("PushButton1")}), QStringLiteral("pushButton1"));
        QCOMPARE(freeId(QStringLiteral("PushButton"), {QStringLiteral("pushButton1")}), QStringLiteral("pushButton2"));
    }

    void lookupsFindChildrenAndGiveNoneForUnknownIds()
    {
        DesignScene scene;
        QVERIFY(scene.loadWidgets(arrayFromJson(groupWithButton)));
        // The container comes before its child in this list; the comparison of rebuilt items
        // further down relies on the same order.
        QCOMPARE(idsOf(scene.allItems()), (QStringList{"group1", "pushButton1"}));
        QCOMPARE(idsOf(scene.topLevelItems()), QStringList{"group1"});
        // The item is called pushButton1, so a lookup that ignored case would find it here.
        QVERIFY(!scene.findItem(QStringLiteral("PushButton1")));
        // An id without an item is passed over and does not stop the ids after it from being
        // selected. A caller may therefore hand in ids whose items have gone since.
        scene.selectIds({QStringLiteral("missing"), QStringLiteral("pushButton1")});
        QCOMPARE(idsOf(scene.selectedCanvasItems()), QStringList{"pushButton1"});
    }

    // The tree's revision apart from bindings stays while only bindings change, and moves with
    // every other change, an added or removed item included.
    void widgetRevisionIgnoresOnlyBindings()
    {
        DesignScene scene;
        QVERIFY(scene.loadWidgets(arrayFromJson(R"([{"id": "g", "type": "GroupBox",
                                                "children": [{"id": "c", "type": "Label"}]},
                                               {"id": "a", "type": "PushButton"}])")));
        quint64 first = 0;
        const QJsonArray tree = scene.widgetsJson(&first);
        // The variable started at 0, so any other value shows that the call filled it in.
        QVERIFY(first != 0);
        quint64 again = 0;
        QCOMPARE(scene.widgetsJson(&again), tree);
        QCOMPARE(again, first);

        CanvasItem *child = scene.findItem(QStringLiteral("c"));
        // The binding is a plain field written without a setter or a signal, so the scene has to
        // notice the new content by itself at the next read.
        child->binding = objectFromJson(R"({"parseMode": "Modbus"})");
        quint64 bound = 0;
        const QJsonArray boundTree = scene.widgetsJson(&bound);
        // The revision stays while the returned tree already carries the new binding. Code that
        // keeps something by this revision must therefore not draw on bindings, or it would go
        // stale unnoticed.
        QCOMPARE(bound, first);
        QCOMPARE(boundTree.at(0).toObject().value(QLatin1String("children")).toArray().at(0).toObject()
                     .value(QLatin1String("binding")).toObject(),
                 child->binding);

        // Reads the revision, runs the edit and reads again. The first read matters because it
        // takes in whatever the previous edit left behind; without it, an edit that went unnoticed
        // could pass on the strength of the one before.
        const auto changes = [&](const std::function<void()> &edit) {
            quint64 before = 0;
            scene.widgetsJson(&before);
            edit();
            quint64 after = 0;
            scene.widgetsJson(&after);
            return after != before;
        };
        QVERIFY(changes([&] { child->properties.insert(QStringLiteral("text"), QStringLiteral("x")); }));
        // The edits build on each other: this one renames a to b, the next moves b and the last
        // deletes it. That leaves g as the one root, hence the size of 1 at the end.
        QVERIFY(changes([&] { scene.findItem(QStringLiteral("a"))->id = QStringLiteral("b"); }));
        QVERIFY(changes([&] { scene.findItem(QStringLiteral("b"))->setPos(40, 40); }));
        QVERIFY(changes([&] { delete scene.findItem(QStringLiteral("b")); }));
        QCOMPARE(scene.widgetsJson().size(), 1);
    }

    // Roots added after the standing ones (a paste, a new widget) join the tree, together with an
    // edit of a standing root made meanwhile, as a fresh reading of every root gives them.
    void treeFollowsRootsAddedAfterTheStandingOnes()
    {
        DesignScene scene;
        QVERIFY(scene.loadWidgets(arrayFromJson(R"([{"id": "g", "type": "GroupBox",
                                                "children": [{"id": "c", "type": "Label"}]},
                                               {"id": "a", "type": "PushButton"}])")));
        quint64 before = 0;
        const QJsonArray standing = scene.widgetsJson(&before);
        // This is the whole revision, which counts bindings, while the one fetched through
        // widgetsJson leaves them out. Both have to move below.
        const quint64 treeBefore = scene.widgetsRevision();
        // The edited label is nested in the first root and the paste that follows adds roots at
        // the end. Adding the new nodes to the kept tree is not enough, as the node of g has to be
        // made again too.
        scene.findItem(QStringLiteral("c"))->properties.insert(QStringLiteral("text"), QStringLiteral("x"));
        // The pasted label brings the id a, which a button on the canvas already has. Two items
        // must arrive all the same, which makes four roots with the two that stood before.
        QCOMPARE(scene.paste(arrayFromJson(R"([{"id": "a", "type": "Label"}, {"id": "n", "type": "PushButton"}])"),
                             nullptr, 1).size(),
                 2);
        quint64 after = 0;
        const QJsonArray tree = scene.widgetsJson(&after);
        // Built straight from the items, without the tree the scene keeps, so it can serve as the
        // measure for that tree.
        QJsonArray fresh;
        const QList<CanvasItem *> roots = scene.topLevelItems();
        for (const CanvasItem *root : roots)
            fresh.append(root->toJson());
        QCOMPARE(tree, fresh);
        QCOMPARE(tree.size(), 4);
        QVERIFY(tree.at(0) != standing.at(0));
        // The second root was not touched, so its node must equal the one read before the paste.
        QCOMPARE(tree.at(1), standing.at(1));
        QVERIFY(after != before);
        QVERIFY(scene.widgetsRevision() != treeBefore);
        // Reading the tree or the revision again without an edit must not move the revision, or a
        // caller that compares revisions would see a change on each look.
        const quint64 settled = scene.widgetsRevision();
        QCOMPARE(scene.widgetsJson(), fresh);
        QCOMPARE(scene.widgetsRevision(), settled);
    }

    // The whole revision follows every change of the tree, bindings included, and an edit that
    // brings an object back to what it held leaves the tree as it was.
    void widgetsRevisionFollowsEveryChange_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<bool>("changes");

        QTest::newRow("child binding") << "child binding" << true;
        QTest::newRow("binding key removed") << "binding key removed" << true;
        QTest::newRow("child property") << "child property" << true;
        QTest::newRow("id") << "id" << true;
        // This row assigns a newly parsed object with equal content. The revision goes by what the
        // binding holds, not by the fact that it was written.
        QTest::newRow("same binding again") << "same binding again" << false;
        // A find on an object that is not const returns an iterator through which the content
        // could be written. Such access alone does not prove a change, so the revision has to
        // stay.
        QTest::newRow("property read through a reference") << "property read through a reference" << false;
        QTest::newRow("nothing") << "nothing" << false;
    }

    void widgetsRevisionFollowsEveryChange()
    {
        QFETCH(QString, edit);
        QFETCH(bool, changes);

        DesignScene scene;
        QVERIFY(scene.loadWidgets(arrayFromJson(R"([{"id": "g", "type": "GroupBox",
                                                "children": [{"id": "c", "type": "Label",
                                                              "binding": {"key": "k", "parseMode": "键值匹配"}}]},
                                               {"id": "a", "type": "PushButton"}])")));
        const quint64 before = scene.widgetsRevision();
        // A second read with no edit in between gives the same number, so a difference found after
        // the edit can be put down to the edit.
        QCOMPARE(scene.widgetsRevision(), before);
        CanvasItem *child = scene.findItem(QStringLiteral("c"));
        if (edit == QLatin1String("child binding"))
            child->binding = objectFromJson(R"({"parseMode": "Modbus"})");
        else if (edit == QLatin1String("binding key removed"))
            child->binding.remove(QStringLiteral("key"));
        else if (edit == QLatin1String("child property"))
            child->properties[QStringLiteral("text")] = QStringLiteral("x");
        else if (edit == QLatin1String("id"))
            scene.findItem(QStringLiteral("a"))->id = QStringLiteral("b");
        else if (edit == QLatin1String("same binding again"))
            child->binding = objectFromJson(R"({"key": "k", "parseMode": "键值匹配"})");
        else if (edit == QLatin1String("property read through a reference"))
            child->properties.find(QStringLiteral("text"));

        QCOMPARE(scene.widgetsRevision() != before, changes);
        // Whether or not the revision moved, the node has to agree with the fields of the item. A
        // revision that stays put must not hide content that differs.
        const QJsonObject node =
            scene.widgetsJson().at(0).toObject().value(QLatin1String("children")).toArray().at(0).toObject();
        QCOMPARE(node.value(QLatin1String("binding")).toObject(), QJsonObject(child->binding));
        QCOMPARE(node.value(QLatin1String("properties")).toObject(), QJsonObject(child->properties));
    }

    // The revision apart from one top-level item's own binding follows every other change, the
    // same item's other content and the bindings of the others included; any other item gets the
    // whole revision.
    void revisionApartFromABindingFollowsEverythingElse_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<bool>("changes");

        QTest::newRow("own binding") << "own binding" << false;
        QTest::newRow("own binding key removed") << "own binding key removed" << false;
        QTest::newRow("own binding read back") << "own binding read back" << false;
        QTest::newRow("own property") << "own property" << true;
        QTest::newRow("own id") << "own id" << true;
        QTest::newRow("own position") << "own position" << true;
        QTest::newRow("other binding") << "other binding" << true;
        // The binding changed here belongs to c, inside the group, and not to the item asked
        // about. What is left out is the binding of that one item, so this counts as a change like
        // any other.
        QTest::newRow("nested binding") << "nested binding" << true;
        QTest::newRow("item removed") << "item removed" << true;
        QTest::newRow("nothing") << "nothing" << false;
    }

    void revisionApartFromABindingFollowsEverythingElse()
    {
        QFETCH(QString, edit);
        QFETCH(bool, changes);

        DesignScene scene;
        // The three bindings start with equal content. The revision therefore has to go by which
        // item a binding belongs to: the same kind of edit is ignored on a and counts on b and c.
        QVERIFY(scene.loadWidgets(arrayFromJson(R"([{"id": "g", "type": "GroupBox",
                                                "children": [{"id": "c", "type": "Label",
                                                              "binding": {"key": "k", "parseMode": "键值匹配"}}]},
                                               {"id": "a", "type": "PushButton",
                                                "binding": {"key": "k", "parseMode": "键值匹配"}},
                                               {"id": "b", "type": "Label",
                                                "binding": {"key": "k", "parseMode": "键值匹配"}}])")));
        CanvasItem *own = scene.findItem(QStringLiteral("a"));
        // The item passed in has to be at the top level to get a revision that leaves its binding
        // out. The value is then compared with 0 and read a second time, so that a failed or
        // unsteady result is caught before the edit.
        const quint64 before = scene.widgetsRevisionApartFromBinding(own);
        QVERIFY(before != 0);
        QCOMPARE(scene.widgetsRevisionApartFromBinding(own), before);
        if (edit == QLatin1String("own binding"))
            own->binding = objectFromJson(R"({"key": "k2", "parseMode": "键值匹配", "expression": "value * 2"})");
        else if (edit == QLatin1String("own binding key removed"))
            own->binding.remove(QStringLiteral("key"));
        else if (edit == QLatin1String("own binding read back"))
            own->binding = objectFromJson(R"({"key": "k", "parseMode": "键值匹配"})");
        else if (edit == QLatin1String("own property"))
            own->properties[QStringLiteral("text")] = QStringLiteral("x");
        else if (edit == QLatin1String("own id"))
            own->id = QStringLiteral("a2");
        else if (edit == QLatin1String("own position"))
            own->setPos(40, 40);
        else if (edit == QLatin1String("other binding"))
            scene.findItem(QStringLiteral("b"))->binding.insert(QStringLiteral("key"), QStringLiteral("k2"));
        else if (edit == QLatin1String("nested binding"))
            scene.findItem(QStringLiteral("c"))->binding.remove(QStringLiteral("key"));
        else if (edit == QLatin1String("item removed"))
            delete scene.findItem(QStringLiteral("b"));

        QCOMPARE(scene.widgetsRevisionApartFromBinding(own) != before, changes);
        // The tree itself still holds every binding as it is now.
        const QJsonArray tree = scene.widgetsJson();
        // Index 1 is a in each row: the one row that deletes something removes b, which comes
        // after it, and a new id or position does not change the order.
        QCOMPARE(tree.at(1).toObject().value(QLatin1String("binding")).toObject(), QJsonObject(own->binding));

        // A nested item has no revision of its own apart from its binding.
        CanvasItem *nested = scene.findItem(QStringLiteral("c"));
        // Both calls give the same number for a nested item, so an edit of its own binding moves
        // its revision too. A caller cannot use it to ignore that binding.
        QCOMPARE(scene.widgetsRevisionApartFromBinding(nested), scene.widgetsRevision());
        // No row above removes parseMode from c, so this is a real change in each of them, and the
        // two revisions must still agree after it.
        nested->binding.remove(QStringLiteral("parseMode"));
        QCOMPARE(scene.widgetsRevisionApartFromBinding(nested), scene.widgetsRevision());
    }

    void loadRefusesATreeWithAnUnknownTypeAndKeepsTheOldContent_data()
    {
        QTest::addColumn<QByteArray>("widgets");
        // The first node could be built and the second cannot. The new items must all be ready
        // before the old content goes, or the canvas would end up holding half a tree.
        QTest::newRow("second top-level node") << QByteArray(R"([{"id": "ok", "type": "Label"}, {"id": "x", "type": "Foo"}])");
        QTest::newRow("nested child") << QByteArray(R"([{"id": "g", "type": "GroupBox",
                                                        "children": [{"id": "x", "type": "Foo"}]}])");
    }
    void loadRefusesATreeWithAnUnknownTypeAndKeepsTheOldContent()
    {
        QFETCH(QByteArray, widgets);
        DesignScene scene;
        // The order b, a is not alphabetical, so the later check of the ids would notice a restore
        // that sorted them.
        const QJsonArray before = arrayFromJson(R"([{"id": "b", "type": "Label"}, {"id": "a", "type": "PushButton"}])");
        QVERIFY(scene.loadWidgets(before));
        // Taken from the scene and not from the input, because the nodes it writes may hold more
        // than the short ones loaded here.
        const QJsonArray saved = scene.widgetsJson();
        // The spy starts after the first load, so the count of 0 at the end speaks for the refused
        // load alone.
        QSignalSpy modified(&scene, &DesignScene::modified);
        QString error;
        QVERIFY(!scene.loadWidgets(arrayFromJson(widgets), &error));
        QCOMPARE(error, QStringLiteral("无法创建控件: Foo"));
        QCOMPARE(scene.widgetsJson(), saved);
        QCOMPARE(idsOf(scene.topLevelItems()), (QStringList{"b", "a"}));
        QCOMPARE(modified.count(), 0);
    }

    // Applying a tree keeps the items whose JSON is unchanged, builds the others, and ends with
    // exactly what loading the tree would give, in the tree's order. The trees are the scene's own
    // JSON with one change, as the undo history stores them.
    void applyRebuildsOnlyWhatDiffers_data()
    {
        // The number picks the case in the switch of the test; 0 has no case of its own and leaves
        // the tree as it is. The second column lists the ids whose items must be new objects
        // afterwards, a container before its child.
        QTest::addColumn<int>("change");
        QTest::addColumn<QStringList>("rebuilt");
        QTest::newRow("the same tree") << 0 << QStringList();
        QTest::newRow("one property in the middle") << 1 << QStringList{"b"};
        QTest::newRow("one removed") << 2 << QStringList();
        QTest::newRow("one added below the others") << 3 << QStringList{"n"};
        QTest::newRow("reordered") << 4 << QStringList();
        // The change is in j, but the node of g holds that of j and so differs as well. Building g
        // anew brings a new j with it.
        QTest::newRow("a child changed rebuilds its container") << 5 << QStringList{"g", "j"};
        // A node that differs just in its place does not need a new item: the standing one is
        // moved. The child keeps its object along with the container.
        QTest::newRow("moved, a container with its child") << 6 << QStringList();
        // A new width goes beyond a move, so this item is built again although its position
        // changed in the same way as in the row above.
        QTest::newRow("moved and resized") << 7 << QStringList{"b"};
    }
    void applyRebuildsOnlyWhatDiffers()
    {
        QFETCH(int, change);
        QFETCH(QStringList, rebuilt);
        DesignScene scene;
        QVERIFY(scene.loadWidgets(arrayFromJson(R"([{"id": "a", "type": "Label"}, {"id": "b", "type": "PushButton"},
                                                {"id": "c", "type": "Label"},
                                                {"id": "g", "type": "GroupBox", "children": [{"id": "j", "type": "Label"}]}])")));
        QJsonArray after = scene.widgetsJson();
        // JSON objects are values, so properties is a copy. It has to be inserted back into the
        // node, and the node returned, for the change to reach the tree.
        const auto withProperty = [](QJsonObject node, const QString &key, const QJsonValue &value) {
            QJsonObject properties = node.value(QStringLiteral("properties")).toObject();
            properties.insert(key, value);
            node.insert(QStringLiteral("properties"), properties);
            return node;
        };
        // Adds to the stored number instead of replacing it, so the result differs from the tree
        // whatever position or size the load gave the item.
        const auto withGeometry = [](QJsonObject node, const QString &key, int by) {
            QJsonObject geometry = node.value(QStringLiteral("geometry")).toObject();
            geometry.insert(key, geometry.value(key).toInt() + by);
            node.insert(QStringLiteral("geometry"), geometry);
            return node;
        };
        switch (change) {
        case 1:
            after.replace(1, withProperty(after.at(1).toObject(), QStringLiteral("text"), QStringLiteral("Go")));
            break;
        case 2:
            after.removeAt(1);
            break;
        case 3: {
            // A second scene builds n, so that its node has the full form widgetsJson writes.
            // Prepending it puts it below the standing items in the stack.
            DesignScene other;
            QVERIFY(other.loadWidgets(arrayFromJson(R"([{"id": "n", "type": "Label"}])")));
            after.prepend(other.widgetsJson().at(0));
            break;
        }
        case 4:
            // Takes c out and puts it first, which turns a, b, c, g into c, a, b, g. The nodes
            // themselves stay equal, so the order alone has to be changed.
            after.prepend(after.takeAt(2));
            break;
        case 5: {
            // Each level is a copy, so the changed child goes back into the children, these into
            // the group, and the group into the tree. Leaving out one of the steps would lose the
            // change.
            QJsonObject group = after.at(3).toObject();
            QJsonArray children = group.value(QStringLiteral("children")).toArray();
            children.replace(0, withProperty(children.at(0).toObject(), QStringLiteral("text"), QStringLiteral("k")));
            group.insert(QStringLiteral("children"), children);
            after.replace(3, group);
            break;
        }
        case 6:
            after.replace(1, withGeometry(after.at(1).toObject(), QStringLiteral("x"), 10));
            // The position of j is relative to its container, so its node stays the same while g
            // moves down by 20.
            after.replace(3, withGeometry(after.at(3).toObject(), QStringLiteral("y"), 20));
            break;
        case 7:
            after.replace(1, withGeometry(withGeometry(after.at(1).toObject(), QStringLiteral("x"), 10),
                                          QStringLiteral("w"), 30));
            break;
        default:
            break;
        }
        // A plain load of the target tree in a scene of its own gives the result that applying it
        // must match, in content and in order.
        DesignScene reference;
        QVERIFY(reference.loadWidgets(after));

        // Guarded: a rebuilt item is gone by the time the pointers are compared.
        QHash<QString, QPointer<CanvasItem>> before;
        for (CanvasItem *item : scene.allItems())
            before.insert(item->id, item);
        scene.selectIds({QStringLiteral("a")});
        QSignalSpy modified(&scene, &DesignScene::modified);

        QVERIFY(scene.applyWidgets(after));
        QCOMPARE(scene.widgetsJson(), reference.widgetsJson());
        QCOMPARE(idsOf(scene.topLevelItems()), idsOf(reference.topLevelItems()));
        QStringList built;
        // An item counts as built when its id now leads to another object than before. An id that
        // was not there gives a null pointer from the hash, so an added item such as n is listed
        // too.
        for (CanvasItem *item : scene.allItems()) {
            if (before.value(item->id) != item)
                built.append(item->id);
        }
        QCOMPARE(built, rebuilt);
        // Applying a tree is not reported as an edit. An undo that applied one would otherwise be
        // recorded as a new change.
        QCOMPARE(modified.count(), 0);
        // A built item takes part like a loaded one: it follows the grid.
        scene.setGridSize(20);
        for (CanvasItem *item : scene.allItems())
            QCOMPARE(item->gridSize, 20);
    }

    void applyRefusesATreeThatCannotBeBuiltAndKeepsTheCanvas()
    {
        DesignScene scene;
        QVERIFY(scene.loadWidgets(arrayFromJson(R"([{"id": "a", "type": "Label"}, {"id": "b", "type": "PushButton"}])")));
        const QJsonArray start = scene.widgetsJson();
        // The pointers are kept besides the JSON: a refusal has to leave the same objects in
        // place, since equal content could also come from items that were built again.
        const QList<CanvasItem *> items = scene.allItems();
        QString error;
        // The first node differs in its text and could be built, while the second has an unknown
        // type. The failure comes after work on the first has become possible, and none of that
        // may show on the canvas.
        QVERIFY(!scene.applyWidgets(arrayFromJson(R"([{"id": "a", "type": "Label", "properties": {"text": "x"}},
                                                  {"id": "b", "type": "Foo"}])"),
                                    &error));
        QCOMPARE(error, QStringLiteral("无法创建控件: Foo"));
        QCOMPARE(scene.allItems(), items);
        QCOMPARE(scene.widgetsJson(), start);

        // An item only moved goes back to its place as well.
        QJsonObject movedA = start.at(0).toObject();
        QJsonObject geometry = movedA.value(QStringLiteral("geometry")).toObject();
        geometry.insert(QStringLiteral("x"), geometry.value(QStringLiteral("x")).toInt() + 30);
        movedA.insert(QStringLiteral("geometry"), geometry);
        // A node that was only moved is applied to the standing item itself, so there is no spare
        // copy to throw away when the second node fails. The shift of 30 has to be taken back on
        // the same object.
        QVERIFY(!scene.applyWidgets(QJsonArray{movedA, QJsonObject{{"id", "b"}, {"type", "Foo"}}}));
        QCOMPARE(scene.allItems(), items);
        QCOMPARE(scene.widgetsJson(), start);
    }

    // Both the stacked top-level list and each item's node are kept between reads; every kind of
    // edit between two reads must show in the next one.
    void listsAndNodesFollowEditsBetweenReads_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QStringList>("stack");
        QTest::addColumn<QString>("checkedId");
        QTest::addColumn<QString>("checkedKey");
        QTest::addColumn<QJsonValue>("checkedValue");
        const QStringList loaded{"a", "b", "group1"};
        // Items at the same height stack in the order they were added. A z value of 1 lifts a
        // above the other two, so it moves to the end of the list, which runs from bottom to top.
        QTest::newRow("raised") << "raise a" << QStringList{"b", "group1", "a"} << "a" << "id" << QJsonValue("a");
        // The group stands at x 200 and its stack holds the button at 8, so leaving the group
        // turns this into 208 on the canvas. The button also joins the top level as its last
        // entry.
        QTest::newRow("child leaves") << "child leaves" << QStringList{"a", "b", "group1", "pushButton1"}
                                      << "pushButton1" << "x" << QJsonValue(208);
        // The reverse way: b stood at x 60 on the canvas and gets 8 from the stack of the group.
        // It must also vanish from the top-level list.
        QTest::newRow("child joins") << "b joins" << QStringList{"a", "group1"} << "b" << "x" << QJsonValue(8);
        QTest::newRow("deleted") << "delete b" << QStringList{"a", "group1"} << "a" << "id" << QJsonValue("a");
        QTest::newRow("added") << "add" << QStringList{"a", "b", "group1", "label1"} << "label1" << "id"
                               << QJsonValue("label1");
        QTest::newRow("nested property") << "child text" << loaded << "pushButton1" << "text" << QJsonValue("新");
        QTest::newRow("field written") << "field" << loaded << "a" << "text" << QJsonValue("直写");
        // The new position is written directly on the item and shows as 31 in its node, although
        // its container arranges its children.
        QTest::newRow("nested move") << "child moves" << loaded << "pushButton1" << "x" << QJsonValue(31);
        QTest::newRow("resized") << "resize a" << loaded << "a" << "w" << QJsonValue(123);
        QTest::newRow("binding") << "binding" << loaded << "a" << "binding" << QJsonValue(QJsonObject{{"key", "k"}});
        QTest::newRow("tab index") << "tab index" << loaded << "a" << "tabIndex" << QJsonValue(2);
    }

    void listsAndNodesFollowEditsBetweenReads()
    {
        QFETCH(QString, edit);
        QFETCH(QStringList, stack);
        QFETCH(QString, checkedId);
        QFETCH(QString, checkedKey);
        QFETCH(QJsonValue, checkedValue);
        DesignScene scene;
        QVERIFY(scene.loadWidgets(arrayFromJson(R"([
            {"id": "a", "type": "Label", "geometry": {"x": 10, "y": 10, "w": 100, "h": 30}},
            {"id": "b", "type": "Label", "geometry": {"x": 60, "y": 260, "w": 100, "h": 30}},
            {"id": "group1", "type": "GroupBox", "geometry": {"x": 200, "y": 200, "w": 300, "h": 200},
             "children": [{"id": "pushButton1", "type": "PushButton",
                           "geometry": {"x": 20, "y": 40, "w": 100, "h": 30}}]}])")));
        // Read once so that both are kept.
        QCOMPARE(idsOf(scene.topLevelItems()), (QStringList{"a", "b", "group1"}));
        QCOMPARE(scene.widgetsJson().size(), 3);

        CanvasItem *a = scene.findItem(QStringLiteral("a"));
        CanvasItem *b = scene.findItem(QStringLiteral("b"));
        CanvasItem *group = scene.findItem(QStringLiteral("group1"));
        CanvasItem *child = scene.findItem(QStringLiteral("pushButton1"));
        if (edit == QLatin1String("raise a"))
            a->setZValue(1);
        else if (edit == QLatin1String("child leaves"))
            group->removeChild(child);
        else if (edit == QLatin1String("b joins"))
            group->addChild(b);
        else if (edit == QLatin1String("delete b"))
            delete b;
        else if (edit == QLatin1String("add"))
            QVERIFY(scene.createItem(QStringLiteral("Label"), QPointF(700, 600)));
        else if (edit == QLatin1String("child text"))
            child->setPropertyValue(QStringLiteral("text"), QStringLiteral("新"));
        else if (edit == QLatin1String("field"))
            a->properties.insert(QStringLiteral("text"), QStringLiteral("直写"));
        else if (edit == QLatin1String("child moves"))
            child->setPos(31, 40);
        else if (edit == QLatin1String("resize a"))
            a->setSize(QSizeF(123, 30), false);
        else if (edit == QLatin1String("binding"))
            a->binding = QJsonObject{{"key", "k"}};
        else if (edit == QLatin1String("tab index"))
            a->tabIndex = 2;

        // The list as the scene's own stacking gives it.
        QStringList stacked;
        // Ascending order runs from the bottom item to the top one, as the kept list does. The
        // type test makes the cast below valid, and the parent test leaves nested widgets out.
        const QList<QGraphicsItem *> all = scene.items(Qt::AscendingOrder);
        for (QGraphicsItem *item : all) {
            if (item->type() == CanvasItem::Type && !item->parentItem())
                stacked.append(static_cast<CanvasItem *>(item)->id);
        }
        // The order of the scene itself is checked first. If this fails, the expectation of the
        // row is wrong; if just the next line fails, the kept list is out of date.
        QCOMPARE(stacked, stack);
        QCOMPARE(idsOf(scene.topLevelItems()), stack);

        QJsonObject node;
        // Searches the tree level by level. An array is taken out of pending before the loop runs
        // over it, so appending the children meanwhile does not disturb the loop. A node without
        // children adds an empty array, and the search ends when the id is found or nothing is
        // left.
        QList<QJsonArray> pending{scene.widgetsJson()};
        while (!pending.isEmpty() && node.isEmpty()) {
            for (const QJsonValue &value : pending.takeFirst()) {
                if (value[QLatin1String("id")].toString() == checkedId)
                    node = value.toObject();
                pending.append(value[QLatin1String("children")].toArray());
            }
        }
        QVERIFY2(!node.isEmpty(), qPrintable(checkedId));
        const QJsonObject geometry = node.value(QLatin1String("geometry")).toObject();
        const QJsonObject properties = node.value(QLatin1String("properties")).toObject();
        // The row names a key without saying where it lives: id, binding and tabIndex are in the
        // node itself, x and w in its geometry, text in its properties. A key found in none of
        // them gives an undefined value, which fails the comparison.
        const QJsonValue actual = node.contains(checkedKey) ? node.value(checkedKey)
                                  : geometry.contains(checkedKey) ? geometry.value(checkedKey)
                                                                  : properties.value(checkedKey);
        QCOMPARE(actual, checkedValue);
    }

    void loadKeepsTheArrayOrderAndLaterCreationsComeAfter()
    {
        DesignScene scene;
        QSignalSpy modified(&scene, &DesignScene::modified);
        // The ids z and a are out of alphabetical order, so a save that sorted by id would show.
        QVERIFY(scene.loadWidgets(arrayFromJson(R"([{"id": "z", "type": "Label"}, {"id": "a", "type": "Label"}])")));
        QCOMPARE(modified.count(), 0);
        QVERIFY(scene.createItem(QStringLiteral("PushButton"), QPointF(600, 600)));
        QStringList saved;
        for (const QJsonValue &node : scene.widgetsJson())
            saved.append(node[QLatin1String("id")].toString());
        QCOMPARE(saved, (QStringList{"z", "a", "pushButton1"}));
        // An empty tree is valid input: the load succeeds and clears the canvas.
        QVERIFY(scene.loadWidgets(QJsonArray()));
        QVERIFY(scene.allItems().isEmpty());
        QCOMPARE(scene.widgetsJson(), QJsonArray());
    }

    void paletteDropCreatesTheWidget_data()
    {
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("container");
        QTest::addColumn<QPointF>("position");
        const QString palette = QStringLiteral("application/x-tamsel-widget");
        // On the grid step of 10 the x of 33 goes down to 30, while the y of 47 goes up to 50.
        QTest::newRow("rounded down") << QByteArray("PushButton") << palette << QPointF(33, 47) << true << "" << QPointF(30, 50);
        // Both values lie exactly between two grid points, and 35 becomes 40 and 45 becomes 50.
        // Rounding halves to even would give 40 for each.
        QTest::newRow("halves away from zero") << QByteArray("PushButton") << palette << QPointF(35, 45) << true << ""
                                               << QPointF(40, 50);
        // The group box stacks its children, so only the parent is checked.
        QTest::newRow("inside a group box") << QByteArray("PushButton") << palette << QPointF(260, 300) << true << "group1"
                                            << QPointF(-1, -1);
        // The drag is accepted because that depends on the format and not on the type it names.
        // The failure comes at the drop, which must then leave the canvas as it was.
        QTest::newRow("unknown type") << QByteArray("Foo") << palette << QPointF(33, 47) << true << "" << QPointF();
        QTest::newRow("other format") << QByteArray("PushButton") << QStringLiteral("text/plain") << QPointF(33, 47) << false
                                      << "" << QPointF();
    }
    void paletteDropCreatesTheWidget()
    {
        QFETCH(QByteArray, type);
        QFETCH(QString, format);
        QFETCH(QPointF, point);
        QFETCH(bool, accepted);
        QFETCH(QString, container);
        QFETCH(QPointF, position);
        ShownDesignScene shown;
        QVERIFY(shown.scene.loadWidgets(arrayFromJson(groupWithButton)));
        QSignalSpy modified(&shown.scene, &DesignScene::modified);
        std::unique_ptr<QMimeData> mime(paletteDrag(type, format));
        const QPoint at = shown.at(point);
        // The events follow the order of a real drag: enter, move, drop. The view and the scene
        // carry state from one to the next, so a drop sent alone would not test the same path.
        QDragEnterEvent enter(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(shown.viewport(), &enter);
        QDragMoveEvent move(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(shown.viewport(), &move);
        QCOMPARE(move.isAccepted(), accepted);
        QDropEvent drop(QPointF(at), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(shown.viewport(), &drop);
        if (accepted)
            QVERIFY(drop.isAccepted());
        // The highlight has to go after each drop, also after one that created nothing.
        QVERIFY(!shown.scene.dropTarget());

        // The loaded button holds number 1 from inside the group, so a created one is bound to be
        // pushButton2.
        CanvasItem *created = shown.scene.findItem(QStringLiteral("pushButton2"));
        // QPointF::isNull is true for (0, 0), so a row that expects a widget at the origin would
        // be taken for one that expects none.
        if (position.isNull()) {
            QVERIFY(!created);
            QCOMPARE(shown.scene.allItems().size(), 2);
            QCOMPARE(modified.count(), 0);
            return;
        }
        QVERIFY(created);
        QCOMPARE(created->parentContainer ? created->parentContainer->id : QString(), container);
        if (container.isEmpty())
            QCOMPARE(created->pos(), position);
        // The new widget replaces the former selection, and its creation is reported as a single
        // edit.
        QCOMPARE(shown.scene.selectedCanvasItems(), QList<CanvasItem *>{created});
        QCOMPARE(modified.count(), 1);
        QCOMPARE(modified.at(0).at(0).toString(), QString());
    }

    void dragOverAGroupBoxHighlightsItUntilTheDragLeaves()
    {
        ShownDesignScene shown;
        QVERIFY(shown.scene.loadWidgets(arrayFromJson(groupWithButton)));
        CanvasItem *group = shown.scene.findItem(QStringLiteral("group1"));
        std::unique_ptr<QMimeData> mime(paletteDrag("Label"));
        // The drag enters over bare canvas, outside the group, and is accepted there too. The move
        // to (450, 350) then lies inside the group and marks it.
        QDragEnterEvent enter(shown.at(QPointF(20, 20)), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(shown.viewport(), &enter);
        QVERIFY(enter.isAccepted());
        QDragMoveEvent move(shown.at(QPointF(450, 350)), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(shown.viewport(), &move);
        QCOMPARE(shown.scene.dropTarget(), group);
        QVERIFY(group->dropHighlight);
        // A leave event carries no position, so the scene has to remember which container it
        // marked. Both its own pointer and the flag on the item must be cleared.
        QDragLeaveEvent leave;
        QApplication::sendEvent(shown.viewport(), &leave);
        QVERIFY(!shown.scene.dropTarget());
        QVERIFY(!group->dropHighlight);
    }

    void arrowKeysNudgeTheMovableSelection_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QPointF>("offset");
        QTest::newRow("right") << int(Qt::Key_Right) << int(Qt::NoModifier) << QPointF(1, 0);
        // With Shift the step is the grid size, 10 by default, and without it 1. The position is
        // shifted by the step and not snapped. Scene y grows downwards, which makes Up negative in
        // the next row.
        QTest::newRow("shift right by the grid step") << int(Qt::Key_Right) << int(Qt::ShiftModifier) << QPointF(10, 0);
        QTest::newRow("shift up") << int(Qt::Key_Up) << int(Qt::ShiftModifier) << QPointF(0, -10);
        QTest::newRow("left") << int(Qt::Key_Left) << int(Qt::NoModifier) << QPointF(-1, 0);
        QTest::newRow("down") << int(Qt::Key_Down) << int(Qt::NoModifier) << QPointF(0, 1);
    }
    void arrowKeysNudgeTheMovableSelection()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QPointF, offset);
        ShownDesignScene shown;
        QVERIFY(shown.scene.loadWidgets(arrayFromJson(R"([
            {"id": "b1", "type": "Label", "geometry": {"x": 100, "y": 100, "w": 80, "h": 30}},
            {"id": "a2", "type": "Label", "geometry": {"x": 300, "y": 100, "w": 80, "h": 30}},
            {"id": "c3", "type": "Label", "geometry": {"x": 500, "y": 100, "w": 80, "h": 30}}])")));
        shown.scene.selectIds({QStringLiteral("b1"), QStringLiteral("a2")});
        QSignalSpy modified(&shown.scene, &DesignScene::modified);
        QSignalSpy changed(&shown.scene, &DesignScene::itemPropertiesChanged);
        QTest::keyClick(&shown.view, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(shown.scene.findItem(QStringLiteral("b1"))->pos(), QPointF(100, 100) + offset);
        QCOMPARE(shown.scene.findItem(QStringLiteral("a2"))->pos(), QPointF(300, 100) + offset);
        QCOMPARE(shown.scene.findItem(QStringLiteral("c3"))->pos(), QPointF(500, 100));
        // The two moved items are each announced, while the key press as a whole counts as one
        // edit.
        QCOMPARE(changed.count(), 2);
        QCOMPARE(modified.count(), 1);
        // The ids come sorted and separated by line breaks, a2 before b1, although b1 was loaded
        // and selected first. The text is therefore the same for the same set of items, whatever
        // order they were picked in.
        QCOMPARE(modified.at(0).at(0).toString(), QStringLiteral("nudge:a2\nb1"));
    }

    void arrowKeysOverManagedChildrenDoNothingAndDoNotScroll()
    {
        // The view is much smaller than the 1200 x 800 canvas, so its scroll bars have room to
        // move.
        ShownDesignScene shown(QSize(300, 200));
        QVERIFY(shown.scene.loadWidgets(arrayFromJson(groupWithButton)));
        shown.scene.selectIds({QStringLiteral("pushButton1")});
        const QPointF before = shown.scene.findItem(QStringLiteral("pushButton1"))->pos();
        // Starting from 100 leaves room in both directions. From 0, a scroll to the left or up
        // would be stopped by the limit and go unnoticed.
        shown.view.horizontalScrollBar()->setValue(100);
        shown.view.verticalScrollBar()->setValue(100);
        QSignalSpy modified(&shown.scene, &DesignScene::modified);
        // The group decides where its child stands, so the nudge is refused. The key still has to
        // be consumed, because a view that gets it back scrolls by itself.
        for (const Qt::Key key : {Qt::Key_Right, Qt::Key_Down, Qt::Key_Left, Qt::Key_Up})
            QTest::keyClick(&shown.view, key);
        QCOMPARE(modified.count(), 0);
        QCOMPARE(shown.scene.findItem(QStringLiteral("pushButton1"))->pos(), before);
        QCOMPARE(shown.view.horizontalScrollBar()->value(), 100);
        QCOMPARE(shown.view.verticalScrollBar()->value(), 100);
    }

    void deleteTakesAContainerWithItsSelectedChildInOneEdit_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("delete") << int(Qt::Key_Delete);
        QTest::newRow("backspace") << int(Qt::Key_Backspace);
    }
    void deleteTakesAContainerWithItsSelectedChildInOneEdit()
    {
        QFETCH(int, key);
        ShownDesignScene shown;
        QVERIFY(shown.scene.loadWidgets(arrayFromJson(groupWithButton)));
        CanvasItem *keep = shown.scene.createItem(QStringLiteral("Label"), QPointF(20, 20));
        QVERIFY(keep);
        // The group is marked as the drop target before it is deleted. The scene has to forget it
        // along with the item, or its pointer would lead to a destroyed object.
        shown.scene.highlightDropTarget(shown.scene.findItem(QStringLiteral("group1")));
        // Deleting the group destroys the button with it, yet the button is in the selection as
        // well. It must not be deleted a second time or counted as a separate edit.
        shown.scene.selectIds({QStringLiteral("group1"), QStringLiteral("pushButton1")});
        QSignalSpy modified(&shown.scene, &DesignScene::modified);
        QTest::keyClick(&shown.view, Qt::Key(key));
        QCOMPARE(modified.count(), 1);
        QCOMPARE(modified.at(0).at(0).toString(), QString());
        QCOMPARE(idsOf(shown.scene.allItems()), QStringList{keep->id});
        QVERIFY(!shown.scene.dropTarget());
        // Nothing is selected any more, so the second press must not report an edit.
        QTest::keyClick(&shown.view, Qt::Key(key));
        QCOMPARE(modified.count(), 1);
    }

    void deleteAnnouncesTheSelectionChangeWhileTheItemsAreWhole()
    {
        ShownDesignScene shown;
        QVERIFY(shown.scene.loadWidgets(arrayFromJson(groupWithButton)));
        shown.scene.selectIds({QStringLiteral("group1"), QStringLiteral("pushButton1")});
        // A QPointer turns null when its QObject is destroyed, so the listener below can look at
        // the items at any stage of the deletion.
        const QList<QPointer<QObject>> doomed{shown.scene.findItem(QStringLiteral("group1")),
                                              shown.scene.findItem(QStringLiteral("pushButton1"))};
        // A listener (the property form) still holds the items it showed when the change arrives.
        bool whole = true;
        int announced = 0;
        // An item may be gone or complete, but not halfway. While the base classes of an item are
        // being destroyed the pointer is still set, but qobject_cast no longer finds a CanvasItem.
        // A deletion that let the scene drop the item from the selection at that point would make
        // whole false.
        connect(&shown.scene, &QGraphicsScene::selectionChanged, this, [&] {
            ++announced;
            for (const QPointer<QObject> &item : doomed)
                whole = whole && (!item || qobject_cast<CanvasItem *>(item.data()));
        });
        shown.scene.deleteSelected();
        QVERIFY(announced > 0);
        QVERIFY(whole);
        QVERIFY(shown.scene.selectedCanvasItems().isEmpty());
    }

    // Each announcement rebuilds the property form: a paste of hundreds of widgets or an undo
    // that reselects them must announce the new selection once, and an unchanged one not at all.
    void selectingManyItemsAnnouncesTheSelectionOnce()
    {
        ShownDesignScene shown;
        QVERIFY(shown.scene.loadWidgets(arrayFromJson(groupWithButton)));
        QSignalSpy announced(&shown.scene, &QGraphicsScene::selectionChanged);
        const QStringList ids{QStringLiteral("group1"), QStringLiteral("pushButton1"), QStringLiteral("missing")};
        shown.scene.selectIds(ids);
        QCOMPARE(announced.count(), 1);
        QCOMPARE(shown.scene.selectedCanvasItems().size(), 2);
        shown.scene.selectIds(ids);
        QCOMPARE(announced.count(), 1);
        // Going from two items to one of them selects nothing new, but it is still a change and is
        // announced once.
        shown.scene.selectIds({QStringLiteral("pushButton1")});
        QCOMPARE(announced.count(), 2);
        QCOMPARE(shown.scene.selectedCanvasItems(), QList<CanvasItem *>{shown.scene.findItem(QStringLiteral("pushButton1"))});
        shown.scene.selectIds({});
        QCOMPARE(announced.count(), 3);
        QVERIFY(shown.scene.selectedCanvasItems().isEmpty());
    }

    void mouseMoveIntoAndOutOfAFreeContainerReparents()
    {
        ShownDesignScene shown;
        QVERIFY(shown.scene.loadWidgets(arrayFromJson(R"([
            {"id": "card", "type": "CardContainer", "geometry": {"x": 200, "y": 200, "w": 300, "h": 200}},
            {"id": "button", "type": "PushButton", "geometry": {"x": 10, "y": 500, "w": 100, "h": 30}}])")));
        CanvasItem *card = shown.scene.findItem(QStringLiteral("card"));
        CanvasItem *button = shown.scene.findItem(QStringLiteral("button"));
        QSignalSpy modified(&shown.scene, &DesignScene::modified);
        QSignalSpy changed(&shown.scene, &DesignScene::itemPropertiesChanged);

        // The button stands at (10, 500), so it is grabbed 10 right and 10 down from its corner.
        // The release at (283, 313) therefore puts the corner at (273, 303).
        pressLeft(shown.viewport(), shown.at(QPointF(20, 510)));
        dragLeft(shown.viewport(), shown.at(QPointF(150, 420)));
        dragLeft(shown.viewport(), shown.at(QPointF(283, 313)));
        releaseLeft(shown.viewport(), shown.at(QPointF(283, 313)));
        QCOMPARE(button->parentContainer, card);
        // Dropped at (273, 303) on screen: (73, 103) inside the card, snapped to (70, 100).
        QCOMPARE(button->pos(), QPointF(70, 100));
        QCOMPARE(modified.count(), 1);
        QCOMPARE(changed.count(), 1);

        // In the card the button stands at (270, 300) on the canvas and is grabbed 20 right and 20
        // down from there. The release at (104, 614) puts its corner at (84, 594), which snaps to
        // (80, 590) as it leaves the container.
        pressLeft(shown.viewport(), shown.at(QPointF(290, 320)));
        dragLeft(shown.viewport(), shown.at(QPointF(200, 500)));
        dragLeft(shown.viewport(), shown.at(QPointF(104, 614)));
        releaseLeft(shown.viewport(), shown.at(QPointF(104, 614)));
        QVERIFY(!button->parentContainer);
        QCOMPARE(button->pos(), QPointF(80, 590));
        QCOMPARE(idsOf(shown.scene.topLevelItems()), (QStringList{"card", "button"}));
        QCOMPARE(modified.count(), 2);
    }

    void finishedGesturesAreReportedOnce()
    {
        DesignScene scene;
        QVERIFY(scene.loadWidgets(arrayFromJson(R"([
            {"id": "a", "type": "Label", "geometry": {"x": 13, "y": 17}},
            {"id": "b", "type": "Label", "geometry": {"x": 300, "y": 300}},
            {"id": "c", "type": "Label", "geometry": {"x": 600, "y": 300}}])")));
        CanvasItem *a = scene.findItem(QStringLiteral("a"));
        CanvasItem *b = scene.findItem(QStringLiteral("b"));
        QSignalSpy modified(&scene, &DesignScene::modified);
        QSignalSpy changed(&scene, &DesignScene::itemPropertiesChanged);

        // A resize: the item alone, nothing snapped.
        Q_EMIT a->changed(a, true);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(modified.count(), 1);
        QCOMPARE(a->pos(), QPointF(13, 17));

        // A move of an unselected item with another one selected: the grabbed item comes first.
        scene.selectIds({QStringLiteral("b")});
        // Moving the item in code announces nothing. The count goes from 1 to 3 through the two
        // announcements that follow the signal from a.
        b->setPos(303, 306);
        Q_EMIT a->changed(a, false);
        QCOMPARE(changed.count(), 3);
        QCOMPARE(changed.at(1).at(0).value<CanvasItem *>(), a);
        QCOMPARE(changed.at(2).at(0).value<CanvasItem *>(), b);
        QCOMPARE(modified.count(), 2);
        // Top-level items that stay top-level are not snapped.
        QCOMPARE(b->pos(), QPointF(303, 306));
    }

    void destroyingTheSceneEmitsNothing()
    {
        auto scene = std::make_unique<DesignScene>();
        QVERIFY(scene->loadWidgets(arrayFromJson(groupWithButton)));
        // A selected item is needed here: taking it out of a living scene changes the selection,
        // so its destruction is where a stray signal could come from.
        scene->selectIds({QStringLiteral("group1")});
        int emitted = 0;
        connect(scene.get(), &DesignScene::modified, this, [&emitted] { ++emitted; });
        connect(scene.get(), &DesignScene::itemPropertiesChanged, this, [&emitted] { ++emitted; });
        connect(scene.get(), &QGraphicsScene::selectionChanged, this, [&emitted] { ++emitted; });
        // The scene is destroyed here, while the counter and the test object used by the connected
        // functions still exist.
        scene.reset();
        QCOMPARE(emitted, 0);
    }

    void mouseMoveOverAGroupBoxJoinsItsStack()
    {
        ShownDesignScene shown;
        QVERIFY(shown.scene.loadWidgets(arrayFromJson(groupWithButton)));
        QVERIFY(shown.scene.createItem(QStringLiteral("Label"), QPointF(600, 500)));
        CanvasItem *label = shown.scene.findItem(QStringLiteral("label1"));
        CanvasItem *group = shown.scene.findItem(QStringLiteral("group1"));
        QSignalSpy modified(&shown.scene, &DesignScene::modified);
        // Grabbed at its centre, away from the resize handles of the selected item.
        pressLeft(shown.viewport(), shown.at(label->scenePos() + QPointF(label->itemSize.width() / 2, label->itemSize.height() / 2)));
        // The first move ends on the lower edge of the group and the second well inside it. The
        // test checks the parent and the number of children, as the stack decides the position.
        dragLeft(shown.viewport(), shown.at(QPointF(400, 400)));
        dragLeft(shown.viewport(), shown.at(QPointF(300, 330)));
        releaseLeft(shown.viewport(), shown.at(QPointF(300, 330)));
        QCOMPARE(label->parentContainer, group);
        QCOMPARE(group->canvasChildren.size(), 2);
        QCOMPARE(modified.count(), 1);
    }

    void bitProfilesClampTheValueOfProfiledTypesOnly_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("profile");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("expected");
        // The limit is the highest value the bits can hold: 255 for 8 bits, and 65535 for 16 bits
        // further down.
        QTest::newRow("8 bits clamp 300") << "StatusWordPanel" << "narrow" << 300 << 255;
        // The limit applies at the upper end alone, so a negative value is not raised to 0.
        QTest::newRow("negative stays") << "StatusWordPanel" << "narrow" << -5 << -5;
        QTest::newRow("16 bits keep 300") << "StatusWordPanel" << "wide" << 300 << 300;
        QTest::newRow("16 bits clamp") << "StatusWordPanel" << "wide" << 70000 << 65535;
        // No profile called none is defined, and 8 bits are assumed, so 256 is just past the limit
        // and becomes 255.
        QTest::newRow("missing profile is 8 bits") << "StatusWordPanel" << "none" << 256 << 255;
        // The node carries a bitProfile entry like the others, but the type has no such property.
        // The entry must not lead to a clamp.
        QTest::newRow("type without bitProfile") << "GaugeMeter" << "narrow" << 300 << 300;
    }
    void bitProfilesClampTheValueOfProfiledTypesOnly()
    {
        QFETCH(QString, type);
        QFETCH(QString, profile);
        QFETCH(int, value);
        QFETCH(int, expected);
        DesignScene scene;
        QJsonArray widgets{QJsonObject{{"id", "w"}, {"type", type}, {"properties", QJsonObject{{"bitProfile", profile}}}}};
        QVERIFY(scene.loadWidgets(widgets));
        // Stored as a project file may hold it, past the type's own range checks.
        CanvasItem *item = scene.findItem(QStringLiteral("w"));
        item->properties.insert(QStringLiteral("value"), value);
        QSignalSpy modified(&scene, &DesignScene::modified);
        // The profiles arrive after the item, so the scene has to go through the items it already
        // holds. The clamp changes a value but is not reported as an edit.
        scene.setBitProfiles(objectFromJson(R"({"narrow": {"width": 8, "bits": []}, "wide": {"width": 16, "bits": []}})"));
        QCOMPARE(item->propertyValue(QStringLiteral("value")).toInteger(), expected);
        QCOMPARE(modified.count(), 0);
    }

    void loadedItemsTakeTheSceneBitProfiles()
    {
        DesignScene scene;
        // The other order: the profiles are known first and the load has to apply them to what it
        // builds. Of the two values of 300, the 8-bit one becomes 255 and the 16-bit one stays.
        scene.setBitProfiles(objectFromJson(R"({"narrow": {"width": 8, "bits": []}, "wide": {"width": 16, "bits": []}})"));
        QVERIFY(scene.loadWidgets(arrayFromJson(R"([
            {"id": "n", "type": "StatusWordPanel", "properties": {"bitProfile": "narrow", "value": 300}},
            {"id": "w", "type": "StatusWordPanel", "properties": {"bitProfile": "wide", "value": 300}}])")));
        QCOMPARE(scene.findItem(QStringLiteral("n"))->propertyValue(QStringLiteral("value")).toInteger(), 255);
        QCOMPARE(scene.findItem(QStringLiteral("w"))->propertyValue(QStringLiteral("value")).toInteger(), 300);
    }

    void backgroundPaintsSurroundCanvasFrameAndGridDots_data()
    {
        QTest::addColumn<int>("theme");
        QTest::addColumn<int>("step");
        QTest::addColumn<QPoint>("dot");
        QTest::addColumn<QPoint>("noDot");
        const int light = int(LumoraQt::Theme::Light);
        QTest::newRow("step 10") << light << 10 << QPoint(10, 10) << QPoint(15, 15);
        // At this step a dot is drawn at every second grid point, which makes them 10 apart. (5,
        // 5) is on the grid but stays empty.
        QTest::newRow("step 5 every second point") << light << 5 << QPoint(10, 10) << QPoint(5, 5);
        QTest::newRow("step 8") << light << 8 << QPoint(8, 8) << QPoint(4, 4);
        // At this step no dots are drawn. The negative dot tells the test to skip that check, and
        // (9, 9) is a multiple of 3 where a dot could otherwise be expected.
        QTest::newRow("step 3 no grid") << light << 3 << QPoint(-1, -1) << QPoint(9, 9);
        QTest::newRow("dark step 10") << int(LumoraQt::Theme::Dark) << 10 << QPoint(20, 30) << QPoint(25, 25);
    }
    void backgroundPaintsSurroundCanvasFrameAndGridDots()
    {
        QFETCH(int, theme);
        QFETCH(int, step);
        QFETCH(QPoint, dot);
        QFETCH(QPoint, noDot);
        LumoraQt::ThemeManager::instance()->setTheme(LumoraQt::Theme(theme));
        const bool dark = theme == int(LumoraQt::Theme::Dark);
        DesignScene scene;
        scene.setCanvasSize(100, 80);
        scene.setGridSize(step);
        const QImage image = renderedDesignScene(scene);
        // Drawn from the same scene with just the grid switched off, so a difference between the
        // images comes from the dots.
        scene.setGridVisible(false);
        const QImage hidden = renderedDesignScene(scene);
        // Both images are finished, so the theme can go back now. It has to happen before the
        // first check, because a failed QVERIFY leaves the function and the tests after it would
        // run in the dark theme.
        LumoraQt::ThemeManager::instance()->setTheme(LumoraQt::Theme::Light);

        const QRgb surround = dark ? qRgb(0x20, 0x20, 0x20) : qRgb(0xE9, 0xEC, 0xF0);
        const QRgb canvas = dark ? qRgb(0x2B, 0x2B, 0x2B) : qRgb(0xFB, 0xFB, 0xFB);
        const QRgb ink = dark ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
        QVERIFY(designPixelNear(designScenePixel(image, -20, -20), surround));
        // With a canvas 100 wide, x 120 lies in the margin on the right, which the image covers up
        // to 139.
        QVERIFY(designPixelNear(designScenePixel(image, 120, 50), surround));
        QVERIFY(designPixelNear(designScenePixel(image, noDot.x(), noDot.y()), canvas));
        // The point lies on the left frame, and at y 45 none of the steps used here puts a dot
        // there. The frame is ink at alpha 40: about 212 on the light canvas and 76 on the dark
        // one.
        QVERIFY(designPixelNear(designScenePixel(image, 0, 45), designPixelBlend(canvas, ink, 40)));
        if (dot.x() >= 0)
            QVERIFY(designPixelNear(designScenePixel(image, dot.x(), dot.y()), designPixelBlend(canvas, ink, dark ? 28 : 30)));
        // In the step 10 and step 5 rows (10, 10) carries a dot while the grid is shown, so plain
        // canvas here proves that the switch works.
        QVERIFY(designPixelNear(designScenePixel(hidden, 10, 10), canvas));
    }

    // Leaves design-scene-<theme>.png beside the test program for a person to look at.
    void sceneWithAlignedItemsAndGridInBothThemes_data()
    {
        QTest::addColumn<int>("theme");
        QTest::newRow("light") << int(LumoraQt::Theme::Light);
        QTest::newRow("dark") << int(LumoraQt::Theme::Dark);
    }
    void sceneWithAlignedItemsAndGridInBothThemes()
    {
        QFETCH(int, theme);
        LumoraQt::ThemeManager::instance()->setTheme(LumoraQt::Theme(theme));
        const bool dark = theme == int(LumoraQt::Theme::Dark);
        DesignScene scene;
        scene.setCanvasSize(640, 360);
        QVERIFY(scene.loadWidgets(arrayFromJson(R"([
            {"id": "card", "type": "CardContainer", "geometry": {"x": 330, "y": 30, "w": 280, "h": 200},
             "properties": {"title": "参数"}}])")));
        scene.createItem(QStringLiteral("PushButton"), QPointF(43, 37));
        scene.createItem(QStringLiteral("Label"), QPointF(77, 120));
        scene.createItem(QStringLiteral("ToggleSwitch"), QPointF(21, 200));
        // The point (400, 120) lies inside the card, which spans x 330 to 610 and y 30 to 230, so
        // the new field becomes its child. The three widgets before it land on the bare canvas.
        scene.createItem(QStringLiteral("LineEdit"), QPointF(400, 120));
        QCOMPARE(scene.findItem(QStringLiteral("lineEdit1"))->parentContainer, scene.findItem(QStringLiteral("card")));
        scene.selectIds({QStringLiteral("pushButton1"), QStringLiteral("label1"), QStringLiteral("toggleSwitch1")});
        // The three were dropped at different x positions. The test asks that they end at a common
        // left edge, not at a particular one.
        scene.align(Alignment::AlignLeft);
        scene.highlightDropTarget(scene.findItem(QStringLiteral("card")));
        // Lets events posted during the set-up run before the picture is taken.
        QCoreApplication::processEvents();
        const QImage picture = renderedDesignScene(scene);
        // Goes back to Light before the checks that follow, as one that fails leaves the function
        // at once.
        LumoraQt::ThemeManager::instance()->setTheme(LumoraQt::Theme::Light);
        const QString file = QDir(QCoreApplication::applicationDirPath())
                                 .filePath(QStringLiteral("design-scene-%1.png").arg(dark ? "dark" : "light"));
        QVERIFY(picture.save(file));
        const qreal left = scene.findItem(QStringLiteral("pushButton1"))->scenePos().x();
        QCOMPARE(scene.findItem(QStringLiteral("label1"))->scenePos().x(), left);
        QCOMPARE(scene.findItem(QStringLiteral("toggleSwitch1"))->scenePos().x(), left);
    }
};

// The class with Q_OBJECT is defined in a .cpp, so the code moc generates for it has to be
// included after the class. Without it the program would not link for want of the meta-object.
TMSL_TEST_MAIN(TstDesignScene)
#include "tst_design_scene.moc"
