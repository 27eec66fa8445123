/*
 * Checks how DesignScene::align moves a selection, which items it takes as movable and what it
 * signals. Table rows feed rectangles and a command to a test body that loads them as widgets,
 * selects them, aligns and then reads the positions back by id. Further tests cover selections too
 * small to act on, items in different containers, and selected items whose place depends on a
 * container. Signal spies are attached only after loading and selecting, so their counts belong to
 * the align call alone.
 */
#include "designer/canvas/design_scene.h"

#include "designer/canvas/canvas_item.h"

#include <QSignalSpy>

#include "tests/designer/canvas/canvas_fixture.h"
#include "tests/designer/canvas/design_scene_fixture.h"
#include "tests/support/test_main.h"

using namespace tmsl;
using namespace tmsl::test;

namespace {

// Top-level labels at the given rectangles, ids l0, l1, ...; all selected.
QJsonArray labelsAt(const QList<QRectF> &rects)
{
    QJsonArray widgets;
    for (qsizetype i = 0; i < rects.size(); ++i) {
        const QRectF &r = rects[i];
        // The number in the id is the list index, which lets a test pair rects[i] with expected[i]
        // by id.
        widgets.append(QJsonObject{{"id", QStringLiteral("l%1").arg(i)},
                                   {"type", "Label"},
                                   {"geometry", QJsonObject{{"x", r.x()}, {"y", r.y()}, {"w", r.width()}, {"h", r.height()}}}});
    }
    return widgets;
}

} // namespace

// One factory scope spans all the test functions: initTestCase opens it before the first scene is
// built and cleanupTestCase releases it after the last.
class TstDesignSceneAlign : public QObject {
    Q_OBJECT

    std::unique_ptr<CanvasFactoryScope> factory;

private Q_SLOTS:
    void initTestCase() { factory = std::make_unique<CanvasFactoryScope>(); }
    void cleanupTestCase() { factory.reset(); }

    void alignMovesTheSelectionInSceneCoordinates_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<QList<QRectF>>("rects");
        QTest::addColumn<QList<QPointF>>("expected");
        using A = Alignment;
        const QList<QRectF> pair{QRectF(30, 10, 40, 20), QRectF(50, 70, 60, 30)};
        // The pair spans x 30 to 110 and y 10 to 100, and that union is the reference for the
        // alignments. Left takes x 30 for both; right gives 110 - 40 = 70 and 110 - 60 = 50.
        QTest::newRow("left") << int(A::AlignLeft) << pair << QList<QPointF>{{30, 10}, {30, 70}};
        QTest::newRow("right") << int(A::AlignRight) << pair << QList<QPointF>{{70, 10}, {50, 70}};
        QTest::newRow("top") << int(A::AlignTop) << pair << QList<QPointF>{{30, 10}, {50, 10}};
        // The lower edges meet at 100: 100 - 20 = 80 and 100 - 30 = 70.
        QTest::newRow("bottom") << int(A::AlignBottom) << pair << QList<QPointF>{{30, 80}, {50, 70}};
        // These two span x 0 to 100, so both centre on 50: 50 - 10 = 40 and 50 - 20 = 30.
        QTest::newRow("horizontal centre") << int(A::AlignHorizontalCenter)
                                           << QList<QRectF>{QRectF(0, 0, 20, 20), QRectF(60, 50, 40, 20)}
                                           << QList<QPointF>{{40, 0}, {30, 50}};
        // The middle of y 10 to 100 is 55, which gives 55 - 10 = 45 and 55 - 15 = 40.
        QTest::newRow("vertical centre") << int(A::AlignVerticalCenter) << pair
                                                         << QList<QPointF>{{30, 45}, {50, 40}};
        // Distribution evens out the gaps, not the centres, and goes by position rather than list
        // order. The span 0 to 120 less 40 of widths leaves two gaps of 40, so the label at x 20
        // moves to 10 + 40 = 50 and the outer two stay.
        QTest::newRow("distribute horizontally")
            << int(A::DistributeHorizontally)
            << QList<QRectF>{QRectF(100, 5, 20, 10), QRectF(0, 5, 10, 10), QRectF(20, 7, 10, 10)}
            << QList<QPointF>{{100, 5}, {0, 5}, {50, 7}};
        // The span 0 to 80 less 45 of heights leaves 35, so each gap is 17.5 and the middle label
        // lands at 27.5, not rounded to a whole pixel.
        QTest::newRow("distribute vertically")
            << int(A::DistributeVertically)
            << QList<QRectF>{QRectF(0, 0, 10, 10), QRectF(3, 11, 10, 20), QRectF(5, 65, 10, 15)}
            << QList<QPointF>{{0, 0}, {3, 27.5}, {5, 65}};
    }
    void alignMovesTheSelectionInSceneCoordinates()
    {
        QFETCH(int, command);
        QFETCH(QList<QRectF>, rects);
        QFETCH(QList<QPointF>, expected);
        DesignScene scene;
        QVERIFY(scene.loadWidgets(labelsAt(rects)));
        for (CanvasItem *item : scene.allItems())
            item->setSelected(true);
        QSignalSpy modified(&scene, &DesignScene::modified);
        QSignalSpy changed(&scene, &DesignScene::itemPropertiesChanged);
        scene.align(Alignment(command));
        for (qsizetype i = 0; i < expected.size(); ++i)
            QCOMPARE(scene.findItem(QStringLiteral("l%1").arg(i))->pos(), expected[i]);
        // However many items move, the edit is reported once, with an empty string, and no item
        // reports a property change.
        QCOMPARE(modified.count(), 1);
        QCOMPARE(modified.at(0).at(0).toString(), QString());
        QCOMPARE(changed.count(), 0);
    }

    // Aligning needs two items and distributing needs three, since with two there is nothing
    // between the outer ones to move.
    void tooSmallASelectionDoesNothing_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("count");
        QTest::newRow("one item") << int(Alignment::AlignLeft) << 1;
        QTest::newRow("two items distributed") << int(Alignment::DistributeHorizontally) << 2;
        QTest::newRow("two items distributed vertically") << int(Alignment::DistributeVertically) << 2;
    }
    void tooSmallASelectionDoesNothing()
    {
        QFETCH(int, command);
        QFETCH(int, count);
        DesignScene scene;
        QVERIFY(scene.loadWidgets(labelsAt(QList<QRectF>{QRectF(30, 10, 40, 20), QRectF(55, 70, 60, 30)}.mid(0, count))));
        for (CanvasItem *item : scene.allItems())
            item->setSelected(true);
        const QJsonArray before = scene.widgetsJson();
        QSignalSpy modified(&scene, &DesignScene::modified);
        scene.align(Alignment(command));
        // Equal JSON alone would prove little, as a lone item or two outer items would stay put
        // anyway; the silent signal shows that the command was not carried out.
        QCOMPARE(scene.widgetsJson(), before);
        QCOMPARE(modified.count(), 0);
    }

    // In the scene a sits at 100 + 50 = 150 and b at 50 + 130 = 180, so the common top is 150 and
    // only b moves, to 150 - 50 = 100 inside c2. Comparing local positions would wrongly take 50
    // as the top.
    void alignTopAcrossTwoContainersLinesUpOnScreen()
    {
        DesignScene scene;
        QVERIFY(scene.loadWidgets(arrayFromJson(R"([
            {"id": "c1", "type": "CardContainer", "geometry": {"x": 0, "y": 100, "w": 300, "h": 200},
             "children": [{"id": "a", "type": "Label", "geometry": {"x": 20, "y": 50, "w": 60, "h": 20}}]},
            {"id": "c2", "type": "CardContainer", "geometry": {"x": 400, "y": 50, "w": 300, "h": 300},
             "children": [{"id": "b", "type": "Label", "geometry": {"x": 20, "y": 130, "w": 60, "h": 20}}]}])")));
        scene.selectIds({QStringLiteral("a"), QStringLiteral("b")});
        scene.align(Alignment::AlignTop);
        CanvasItem *a = scene.findItem(QStringLiteral("a"));
        CanvasItem *b = scene.findItem(QStringLiteral("b"));
        QCOMPARE(a->scenePos().y(), 150.0);
        QCOMPARE(b->scenePos().y(), 150.0);
        QCOMPARE(b->pos(), QPointF(20, 100));
        QCOMPARE(a->parentContainer->id, QStringLiteral("c1"));
        QCOMPARE(b->parentContainer->id, QStringLiteral("c2"));
    }

    // An item is movable when its own position is free and no movable selected ancestor already
    // carries it. The expected lists are alphabetical because the test sorts what it finds.
    void movableSelectionSkipsWhatMovesWithItsContainer_data()
    {
        QTest::addColumn<QByteArray>("widgets");
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<QStringList>("movable");
        QTest::newRow("free container carries its child")
            << QByteArray(R"([{"id": "card", "type": "CardContainer", "geometry": {"x": 0, "y": 0, "w": 300, "h": 200},
                              "children": [{"id": "child", "type": "Label"}]},
                             {"id": "other", "type": "Label", "geometry": {"x": 400, "y": 0}}])")
            << QStringList{"card", "child", "other"} << QStringList{"card", "other"};
        // The layout places card, so card cannot be moved and does not carry child along. child
        // lies freely inside card and stays movable although its parent is selected too.
        QTest::newRow("managed container leaves its child alone")
            << QByteArray(R"([{"id": "box", "type": "VBoxLayout", "geometry": {"x": 0, "y": 0, "w": 400, "h": 300},
                              "children": [{"id": "card", "type": "CardContainer", "geometry": {"w": 300, "h": 200},
                                            "children": [{"id": "child", "type": "Label"}]}]},
                             {"id": "other", "type": "Label", "geometry": {"x": 500, "y": 0}}])")
            << QStringList{"card", "child", "other"} << QStringList{"child", "other"};
        QTest::newRow("only managed children")
            << QByteArray(R"([{"id": "box", "type": "VBoxLayout", "geometry": {"x": 0, "y": 0, "w": 400, "h": 300},
                              "children": [{"id": "x", "type": "Label"}, {"id": "y", "type": "Label"}]}])")
            << QStringList{"x", "y"} << QStringList{};
    }
    void movableSelectionSkipsWhatMovesWithItsContainer()
    {
        QFETCH(QByteArray, widgets);
        QFETCH(QStringList, selected);
        QFETCH(QStringList, movable);
        DesignScene scene;
        QVERIFY(scene.loadWidgets(arrayFromJson(widgets)));
        scene.selectIds(selected);
        QStringList found = idsOf(scene.movableTopSelection());
        found.sort();
        QCOMPARE(found, movable);
        QSignalSpy modified(&scene, &DesignScene::modified);
        scene.align(Alignment::AlignTop);
        // The signal depends on the movable items, not the selected ones. In the first row both
        // already sit at y 0 and it is still sent.
        QCOMPARE(modified.count(), movable.size() >= 2 ? 1 : 0);
    }
};

TMSL_TEST_MAIN(TstDesignSceneAlign)
#include "tst_design_scene_align.moc"
