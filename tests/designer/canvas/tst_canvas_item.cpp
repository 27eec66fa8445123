/*
 * Checks a canvas item from its JSON node to its behaviour under the mouse. Items are built by
 * loading a node, by placing a widget of a given type and size, or directly on the stack, and are
 * then judged by their public fields, the node they write back and the widget they host. The tests
 * that need real input put the item in a shown view and send presses and moves to its viewport, so
 * the events pass through view and scene before the item gets them. An item added to a scene
 * belongs to that scene, while a loaded one is held by its unique pointer together with its
 * children. The widget factories are set up once and shared by the whole run.
 */
#include "designer/canvas/canvas_item.h"

#include "core/catalog/widget_meta.h"
#include "runtime/hmi_widget.h"
#include "widgets/containers/container_widgets.h"

#include <QDir>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsSceneEvent>
#include <QGraphicsView>
#include <QJsonArray>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

#include "tests/designer/canvas/canvas_fixture.h"
#include "tests/support/mouse_events.h"
#include "tests/support/test_main.h"

using namespace tmsl;
using namespace tmsl::test;

namespace {

// A shown view over a scene with its origin at the viewport's top-left corner, so scene and view
// points are the same.
struct CanvasView {
    // The fixed scene rectangle is smaller than the 640 x 440 view, so there is nothing to scroll
    // and scene (0, 0) stays in the corner. Left to itself, a scene grows with its items and the
    // mapping could shift during a test.
    QGraphicsScene scene{0, 0, 600, 400};
    // Declared after the scene it shows, so it is built later and destroyed first.
    QGraphicsView view{&scene};

    CanvasView()
    {
        // A view centres a scene smaller than itself by default, which would offset each point by
        // half the spare space.
        view.setAlignment(Qt::AlignLeft | Qt::AlignTop);
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.resize(640, 440);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
    }

    QWidget *viewport() { return view.viewport(); }
    // The view maps to whole pixels, so a fractional scene point is rounded before it is sent. A
    // drag to x 56.5, for example, arrives at a neighbouring whole pixel.
    QPointF at(const QPointF &scenePoint) { return view.mapFromScene(scenePoint); }
    // The viewport gets the events because a graphics view handles mouse input there and not on
    // its frame. A gesture is a press, any number of drags, then a release, since the scene keeps
    // the pressed item as its mouse grabber in between.
    void press(const QPointF &scenePoint) { pressLeft(viewport(), at(scenePoint)); }
    void drag(const QPointF &scenePoint) { dragLeft(viewport(), at(scenePoint)); }
    void release(const QPointF &scenePoint) { releaseLeft(viewport(), at(scenePoint)); }
};

// Records the events the scene offers to the item it watches.
class EventRecorder : public QGraphicsRectItem {
public:
    QList<QEvent::Type> seen;

protected:
    // Returning false lets the event go on to the watched item, so recording doesn't alter what
    // the test observes. The recorder must be in the same scene as that item before it is
    // installed as its filter.
    bool sceneEventFilter(QGraphicsItem *, QEvent *event) override
    {
        seen.append(event->type());
        return false;
    }
};

// Sorted so that the expected lists can be written alphabetically, whatever order the keys were
// inserted in.
QStringList keysOf(const QJsonObject &object)
{
    QStringList keys = object.keys();
    keys.sort();
    return keys;
}

} // namespace

class TstCanvasItem : public QObject {
    Q_OBJECT

    std::unique_ptr<CanvasFactoryScope> factory;

private Q_SLOTS:
    // Qt Test calls this before the first test and cleanupTestCase after the last, so the
    // factories outlive the items that each test creates and destroys.
    void initTestCase() { factory = std::make_unique<CanvasFactoryScope>(); }
    void cleanupTestCase() { factory.reset(); }

    // The proxy that draws the widget on the canvas follows every resize at once, so the widget is
    // never painted inside its old box.
    void theCanvasDrawsTheWidgetAtItsNewSize_data()
    {
        QTest::addColumn<QString>("type");
        QTest::newRow("numeric display") << QStringLiteral("NumericDisplay");
        QTest::newRow("LED") << QStringLiteral("LEDIndicator");
        QTest::newRow("chart") << QStringLiteral("RealtimeChart");
    }
    // The sizes grow, shrink and grow again, so a proxy that only follows in one direction is
    // caught. The size is checked in four places: the widget, the proxy, the picture the widget
    // renders and the proxy's bounding rectangle, since any of them could lag behind the others.
    void theCanvasDrawsTheWidgetAtItsNewSize()
    {
        QFETCH(QString, type);
        CanvasView canvas;
        CanvasItem *item = placeItem(type, 20, 20, 160, 90);
        canvas.scene.addItem(item);
        QCoreApplication::processEvents();
        for (const QSizeF size : {QSizeF(260, 120), QSizeF(200, 100), QSizeF(320, 180)}) {
            item->setSize(size, true);
            QCoreApplication::processEvents();
            // Taken from the item and not from the requested size, because the clamping asked for
            // by the second argument of setSize may raise a size to the type's minimum.
            const QSize expected = item->itemSize.toSize();
            QCOMPARE(item->hostedWidget()->size(), expected);
            QCOMPARE(item->widgetProxy()->size().toSize(), expected);
            QCOMPARE(item->hostedWidget()->grab().size(), expected);
            QCOMPARE(item->widgetProxy()->boundingRect().size().toSize(), expected);
        }
    }

    void isRecognisedByItsGraphicsType()
    {
        CanvasItem item(QStringLiteral("PushButton"), {}, QStringLiteral("b"), {});
        // The value is QGraphicsItem::UserType, 65536, plus 1. Qt leaves the numbers from UserType
        // up to custom items, and qgraphicsitem_cast depends on the number being the item's own.
        QCOMPARE(item.type(), 65537);
        QVERIFY(item.flags().testFlag(QGraphicsItem::ItemIsMovable));
        QVERIFY(item.flags().testFlag(QGraphicsItem::ItemIsSelectable));
        QVERIFY(item.flags().testFlag(QGraphicsItem::ItemSendsGeometryChanges));
        QVERIFY(item.acceptHoverEvents());
        QCOMPARE(item.itemSize, QSizeF(120, 36));
        // The rectangle reaches 5 past the 120 x 36 box on each side: 120 + 10 wide and 36 + 10
        // high. Resize handles are 8 x 8 and centred on the edges, so they stick out by 4 and
        // still fall inside the area the scene repaints.
        QCOMPARE(item.boundingRect(), QRectF(-5, -5, 130, 46));
        // The widget and its proxy must both let the mouse through, or a press would operate the
        // button instead of selecting and moving the item. Stacking the proxy behind its parent
        // lets the item paint over the widget.
        QVERIFY(item.hostedWidget()->testAttribute(Qt::WA_TransparentForMouseEvents));
        QCOMPARE(item.widgetProxy()->acceptedMouseButtons(), Qt::MouseButtons(Qt::NoButton));
        QVERIFY(item.widgetProxy()->flags().testFlag(QGraphicsItem::ItemStacksBehindParent));
    }

    // The rows tell this rounding from its near relatives. Rounding by floor(v + 0.5) would turn
    // -0.5 and -2.5 into 0 and -2, and rounding halves to even would write 100 for 100.5, where
    // -1, -3 and 101 are expected.
    void geometryIsWrittenRoundedHalfAwayFromZero_data()
    {
        QTest::addColumn<QRectF>("geometry");
        QTest::addColumn<QList<int>>("written");
        QTest::newRow("halves up") << QRectF(10.4, 19.5, 100.5, 40) << QList<int>{10, 20, 101, 40};
        QTest::newRow("negative halves down") << QRectF(-0.5, -2.5, 50, 30.5) << QList<int>{-1, -3, 50, 31};
    }
    void geometryIsWrittenRoundedHalfAwayFromZero()
    {
        QFETCH(QRectF, geometry);
        QFETCH(QList<int>, written);
        CanvasItem item(QStringLiteral("Label"), {}, QStringLiteral("label1"), {});
        item.setPos(geometry.topLeft());
        // Passing false skips the clamping to the type's minimum, so the stored numbers show the
        // rounding alone.
        item.setSize(geometry.size(), false);
        const QJsonObject stored = item.toJson().value(QLatin1String("geometry")).toObject();
        QCOMPARE(stored.value(QLatin1String("x")), QJsonValue(written[0]));
        QCOMPARE(stored.value(QLatin1String("y")), QJsonValue(written[1]));
        QCOMPARE(stored.value(QLatin1String("w")), QJsonValue(written[2]));
        QCOMPARE(stored.value(QLatin1String("h")), QJsonValue(written[3]));
    }

    void emptyBindingPageAndChildrenAreNotWritten()
    {
        auto group = loadItem(R"({"type": "GroupBox", "id": "g"})");
        // Properties are written even though the node gave none; only the binding, the page and
        // the children are left out when they hold nothing.
        QCOMPARE(keysOf(group->toJson()), (QStringList{"geometry", "id", "properties", "type"}));

        CanvasItem *child = placeItem(QStringLiteral("PushButton"), 0, 0, 100, 30, group.get());
        child->binding = objectFromJson(R"({"mode": "value"})");
        // Any page other than 0 is written, whatever the container.
        child->tabIndex = 2;
        const QJsonObject node = group->toJson();
        QCOMPARE(keysOf(node), (QStringList{"children", "geometry", "id", "properties", "type"}));
        const QJsonObject childNode = node.value(QLatin1String("children")).toArray().first().toObject();
        QCOMPARE(childNode.value(QLatin1String("tabIndex")), QJsonValue(2));
        QCOMPARE(childNode.value(QLatin1String("binding")).toObject(), child->binding);
    }

    // A child written on its own after an edit is current itself; its parent's node still holds the
    // child as it was and must be written again.
    void aParentNodeFollowsAChildWrittenOnItsOwn()
    {
        auto group = loadItem(R"({"type": "GroupBox", "id": "g"})");
        CanvasItem *child = placeItem(QStringLiteral("PushButton"), 0, 0, 100, 30, group.get());
        // The result is dropped on purpose. Writing the group once gives it a node from before the
        // edit, without which the later write would have nothing outdated to replace.
        group->toJson();
        child->binding = objectFromJson(R"({"mode": "value"})");
        // The child is written before the group because that order is the hard one. If writing the
        // child simply cleared a mark saying it had changed, the group would see an unchanged
        // child and return its old node.
        QCOMPARE(child->toJson().value(QLatin1String("binding")).toObject(), child->binding);
        const QJsonObject childNode =
            group->toJson().value(QLatin1String("children")).toArray().first().toObject();
        QCOMPARE(childNode.value(QLatin1String("binding")).toObject(), child->binding);
    }

    // The group's two generations cover its whole tree: one moves with any edit, the other only
    // with edits outside the bindings. The child's fields are assigned directly, with no call to
    // tell the group, so the group has to find the edits itself when asked.
    void nodeGenerationsTellABindingEditFromOtherEdits()
    {
        auto group = loadItem(R"({"type": "GroupBox", "id": "g"})");
        CanvasItem *child = placeItem(QStringLiteral("PushButton"), 0, 0, 100, 30, group.get());
        const CanvasItem::JsonGenerations first = group->jsonGenerations();
        // Asking is not an edit: two calls in a row must agree, or a caller comparing generations
        // would see changes that never happened.
        QCOMPARE(group->jsonGenerations(), first);

        child->binding = objectFromJson(R"({"mode": "value"})");
        const CanvasItem::JsonGenerations bound = group->jsonGenerations();
        QVERIFY(bound.node != first.node);
        // A binding edit in a child leaves this number alone, so a caller can keep whatever it
        // derived from the rest of the tree.
        QCOMPARE(bound.withoutBindings, first.withoutBindings);

        child->properties.insert(QStringLiteral("text"), QStringLiteral("Go"));
        const CanvasItem::JsonGenerations edited = group->jsonGenerations();
        QVERIFY(edited.node != bound.node);
        QVERIFY(edited.withoutBindings != bound.withoutBindings);

        // An id is part of the node outside its binding, so a rename counts as an ordinary edit.
        child->id = QStringLiteral("renamed");
        QVERIFY(group->jsonGenerations().withoutBindings != edited.withoutBindings);
    }

    // An empty id is treated like a missing one, and two items of the same type get different ids.
    // An id that is present and not empty is kept as it stands.
    void missingIdIsMadeFromTypeAndSixHexDigits()
    {
        const QRegularExpression pattern(QStringLiteral("^PushButton_[0-9a-f]{6}$"));
        auto first = loadItem(R"({"type": "PushButton"})");
        auto second = loadItem(R"({"type": "PushButton", "id": ""})");
        QVERIFY2(pattern.match(first->id).hasMatch(), qPrintable(first->id));
        QVERIFY2(pattern.match(second->id).hasMatch(), qPrintable(second->id));
        QVERIFY(first->id != second->id);
        QCOMPARE(loadItem(R"({"type": "PushButton", "id": "start"})")->id, QStringLiteral("start"));
    }

    // A missing or unusable number falls back by field: x and y to 0, w and h to the catalogue
    // size, here 120 x 36. The fallback is made for each field alone, so a node with only x 5 and
    // h 50 becomes 120 x 50 at (5, 0).
    void loadedSizesFollowTheNode_data()
    {
        QTest::addColumn<QByteArray>("node");
        QTest::addColumn<QRectF>("expected");
        QTest::newRow("no geometry") << QByteArray(R"({"type": "PushButton"})") << QRectF(0, 0, 120, 36);
        QTest::newRow("missing w keeps the catalogue width")
            << QByteArray(R"({"type": "PushButton", "geometry": {"x": 5, "h": 50}})") << QRectF(5, 0, 120, 50);
        // Loading doesn't apply the type's minimum, which is 30 x 20 for this button when a size
        // is clamped. A stored layout therefore opens with the sizes it was saved with.
        QTest::newRow("below the minimum stays")
            << QByteArray(R"({"type": "PushButton", "geometry": {"x": 1, "y": 2, "w": 10, "h": 5}})")
            << QRectF(1, 2, 10, 5);
        // A number that is present but not positive isn't replaced by the catalogue size; it is
        // raised to 1, for 0 and for -4 alike.
        QTest::newRow("zero becomes 1 x 1")
            << QByteArray(R"({"type": "PushButton", "geometry": {"w": 0, "h": -4}})") << QRectF(0, 0, 1, 1);
        QTest::newRow("not numbers read as missing")
            << QByteArray(R"({"type": "PushButton", "geometry": {"x": "7", "w": null}})") << QRectF(0, 0, 120, 36);
        QTest::newRow("geometry not an object") << QByteArray(R"({"type": "PushButton", "geometry": [1, 2]})")
                                                << QRectF(0, 0, 120, 36);
    }
    void loadedSizesFollowTheNode()
    {
        QFETCH(QByteArray, node);
        QFETCH(QRectF, expected);
        auto item = loadItem(node);
        QVERIFY(item);
        QCOMPARE(QRectF(item->pos(), item->itemSize), expected);
        QCOMPARE(item->hostedWidget()->size(), expected.size().toSize());
    }

    // A part of the wrong JSON type counts as absent and doesn't make the load fail. Of the four
    // children only the object becomes an item, and it takes index 0 because the skipped entries
    // leave no gaps.
    void unusablePartsOfANodeReadAsEmpty()
    {
        auto item = loadItem(R"({"type": "CardContainer", "id": "c", "properties": 5, "binding": [1],
                                  "tabIndex": "x", "children": [5, "text", null, {"type": "PushButton", "id": "b"}]})");
        QVERIFY(item);
        // The fallback argument makes this pass both when the key is absent and when the default
        // layout is stored, since either means that the number 5 contributed nothing.
        QCOMPARE(item->properties.value(QLatin1String("layout")).toString(QStringLiteral("自由")), QStringLiteral("自由"));
        QVERIFY(item->binding.isEmpty());
        QCOMPARE(item->tabIndex, 0);
        QCOMPARE(item->canvasChildren.size(), 1);
        QCOMPARE(item->canvasChildren.first()->id, QStringLiteral("b"));
    }

    // An unknown type and a missing type both give a null item. Inside a tree only the unknown
    // child is dropped and its siblings still load.
    void unregisteredTypesGiveNoItemAndAreReported()
    {
        QVERIFY(!loadItem(R"({"type": "NoSuchWidget"})"));
        QVERIFY(!loadItem(R"({"id": "x"})"));

        QStringList skipped;
        std::unique_ptr<CanvasItem> item(CanvasItem::fromJson(objectFromJson(R"({"type": "CardContainer", "children": [
            {"type": "Gone", "children": [{"type": "PushButton"}]},
            {"type": "CardContainer", "children": [{"type": "Deeper"}, {"type": "Label", "id": "l"}]},
            {"type": "PushButton", "id": "b"}]})"), QString(), &skipped));
        QVERIFY(item);
        // Names are collected depth first in node order. A dropped node takes its children with
        // it: the button inside Gone is neither loaded nor listed, while Deeper is found one level
        // down in a card that does load.
        QCOMPARE(skipped, (QStringList{"Gone", "Deeper"}));
        QCOMPARE(item->canvasChildren.size(), 2);
        QCOMPARE(item->canvasChildren.at(0)->canvasChildren.first()->id, QStringLiteral("l"));
        QCOMPARE(item->canvasChildren.at(1)->id, QStringLiteral("b"));
    }

    // Whichever of the usual keys a node lacks, its binding, page and children are read.
    void nodesGiveTheirBindingPageAndChildren_data()
    {
        QTest::addColumn<QByteArray>("node");
        QTest::addColumn<QJsonObject>("binding");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("children");
        const QJsonObject key = objectFromJson(R"({"key": "k"})");
        QTest::newRow("usual four") << QByteArray(R"({"type": "Label", "id": "a", "geometry": {"x": 1, "y": 2, "w": 80, "h": 30},
            "properties": {"text": "t"}})") << QJsonObject() << 0 << 0;
        QTest::newRow("binding alone") << QByteArray(R"({"type": "Label", "binding": {"key": "k"}})") << key << 0 << 0;
        // This row and the next two have exactly four keys, the same number as the usual node, but
        // not the same four. A reader that judged a node by its number of keys would miss the
        // binding, the page or the children here.
        QTest::newRow("binding without an id") << QByteArray(R"({"type": "Label", "geometry": {"x": 1, "y": 2, "w": 80, "h": 30},
            "properties": {}, "binding": {"key": "k"}})") << key << 0 << 0;
        QTest::newRow("page without properties") << QByteArray(R"({"type": "Label", "id": "a",
            "geometry": {"x": 1, "y": 2, "w": 80, "h": 30}, "tabIndex": 2})") << QJsonObject() << 2 << 0;
        QTest::newRow("children without geometry") << QByteArray(R"({"type": "GroupBox", "id": "g", "properties": {},
            "children": [{"type": "Label", "id": "c"}]})") << QJsonObject() << 0 << 1;
        // Seven keys, one of them unknown: the extra key must not stop the reader from picking up
        // the binding and the page.
        QTest::newRow("unknown key beside the usual four") << QByteArray(R"({"type": "Label", "id": "a", "note": 1,
            "geometry": {"x": 1, "y": 2, "w": 80, "h": 30}, "properties": {}, "binding": {"key": "k"}, "tabIndex": 3})")
                                                           << key << 3 << 0;
    }
    void nodesGiveTheirBindingPageAndChildren()
    {
        QFETCH(QByteArray, node);
        QFETCH(QJsonObject, binding);
        QFETCH(int, page);
        QFETCH(int, children);
        std::unique_ptr<CanvasItem> item(CanvasItem::fromJson(objectFromJson(node), QString()));
        QVERIFY(item);
        QCOMPARE(QJsonObject(item->binding), binding);
        QCOMPARE(item->tabIndex, page);
        QCOMPARE(item->canvasChildren.size(), qsizetype(children));
    }

    // A node read by its caller makes the item the node makes, given the id and place afterwards.
    void aReadNodeMakesTheItemOfTheNode_data()
    {
        // Many rows hold values of the wrong kind or far out of range, because that is where two
        // ways of reading a node can drift apart. The expected result isn't written out; it is
        // whatever the plain load makes of the same node.
        QTest::addColumn<QByteArray>("node");
        QTest::newRow("usual four") << QByteArray(R"({"type": "Label", "id": "a", "geometry": {"x": 1, "y": 2, "w": 80,
            "h": 30}, "properties": {"text": "t"}})");
        QTest::newRow("binding without an id") << QByteArray(R"({"type": "Label", "geometry": {"x": 1, "y": 2, "w": 80,
            "h": 30}, "properties": {}, "binding": {"key": "k"}})");
        QTest::newRow("an id that is no text") << QByteArray(R"({"type": "Label", "id": 7, "binding": {"key": "k"}})");
        QTest::newRow("page without properties") << QByteArray(R"({"type": "Label", "id": "a",
            "geometry": {"x": 1, "y": 2, "w": 80, "h": 30}, "tabIndex": 2})");
        QTest::newRow("no geometry") << QByteArray(R"({"type": "PushButton", "id": "b", "properties": {}})");
        QTest::newRow("geometry that is no object") << QByteArray(R"({"type": "PushButton", "geometry": 5, "tabIndex": 1})");
        QTest::newRow("height missing") << QByteArray(R"({"type": "PushButton", "geometry": {"x": 3, "w": 120}})");
        QTest::newRow("width as text") << QByteArray(R"({"type": "PushButton", "geometry": {"w": "120", "h": 40}})");
        // The width is far beyond what an int holds and the height is negative, so both ways must
        // bring the size into range alike.
        QTest::newRow("far off size") << QByteArray(R"({"type": "Label", "geometry": {"w": 1e300, "h": -5}})");
        QTest::newRow("children without geometry") << QByteArray(R"({"type": "GroupBox", "id": "g", "properties": {},
            "children": [{"type": "Label", "id": "c", "geometry": {"x": 4, "y": 40, "w": 50, "h": 20}}, 3]})");
        QTest::newRow("pages with children") << QByteArray(R"({"type": "TabWidget", "id": "tabs",
            "geometry": {"x": 12, "y": 34, "w": 400, "h": 300}, "properties": {"tabNames": "A\nB", "currentTab": 1},
            "children": [{"type": "PushButton", "id": "b1", "geometry": {"x": 20, "y": 60, "w": 100, "h": 30},
            "tabIndex": 1}, {"type": "Label", "id": "l0", "binding": {"k": 1}}]})");
    }
    void aReadNodeMakesTheItemOfTheNode()
    {
        QFETCH(QByteArray, node);
        const QJsonObject object = objectFromJson(node);
        const QString id = QStringLiteral("given");
        const QPointF place(70, 90);
        std::unique_ptr<CanvasItem> made(CanvasItem::fromJson(object, QString()));
        QVERIFY(made);
        // The id and position are replaced after the plain load, because the other way receives
        // them from its caller. The node's own x and y therefore don't matter for the outer item,
        // though they still do for its children.
        made->id = id;
        made->setPos(place);

        const QJsonValue geometry = object.value(QLatin1String("geometry"));
        CanvasItem::NodeReading reading;
        reading.type = object.value(QLatin1String("type")).toString();
        // These two flags record that a key is present, not that its value is usable: an id of 7
        // and a geometry of 5 both count. Width and height stay undefined when the geometry is no
        // object or lacks them, which lets the item choose its fallback.
        reading.hasId = object.contains(QLatin1String("id"));
        reading.hasGeometry = !geometry.isUndefined();
        reading.width = geometry.toObject().value(QLatin1String("w"));
        reading.height = geometry.toObject().value(QLatin1String("h"));
        reading.position = place;
        std::unique_ptr<CanvasItem> read(CanvasItem::fromJson(object, reading, id, QString()));
        QVERIFY(read);
        QCOMPARE(read->toJson(), made->toJson());
        QCOMPARE(read->pos(), made->pos());
        QCOMPARE(read->itemSize, made->itemSize);
        QCOMPARE(read->editorPage, made->editorPage);
        QCOMPARE(read->canvasChildren.size(), made->canvasChildren.size());

        // The same with the properties, the binding and whether anything else is there read too.
        reading.valuesRead = true;
        reading.properties = object.value(QLatin1String("properties"));
        reading.binding = object.value(QLatin1String("binding"));
        QStringList otherKeys = object.keys();
        for (const char *key : {"id", "type", "geometry", "properties", "binding"})
            otherKeys.removeAll(QLatin1String(key));
        // Whatever lies beyond the five keys already read, such as tabIndex or children, has to be
        // announced here. For the row with a page and no properties the leftover list is just
        // tabIndex, giving true; for the usual four it is empty, giving false.
        reading.hasOtherKeys = !otherKeys.isEmpty();
        std::unique_ptr<CanvasItem> readWithValues(CanvasItem::fromJson(object, reading, id, QString()));
        QVERIFY(readWithValues);
        QCOMPARE(readWithValues->toJson(), made->toJson());
        QCOMPARE(readWithValues->tabIndex, made->tabIndex);
        QCOMPARE(readWithValues->canvasChildren.size(), made->canvasChildren.size());
    }

    // The geometry must come back unchanged even for a container that lays out pages, and the
    // children keep the order of the node instead of being grouped by page.
    void aTreeSurvivesARoundTrip()
    {
        const QJsonObject node = objectFromJson(R"({"type": "TabWidget", "id": "tabs",
            "geometry": {"x": 12, "y": 34, "w": 400, "h": 300},
            "properties": {"tabNames": "A\nB", "currentTab": 1},
            "children": [
                {"type": "PushButton", "id": "b1", "geometry": {"x": 20, "y": 60, "w": 100, "h": 30}, "tabIndex": 1},
                {"type": "Label", "id": "l0", "geometry": {"x": 40, "y": 90, "w": 80, "h": 30}, "binding": {"k": 1}},
                {"type": "PushButton", "id": "b9", "geometry": {"x": 5, "y": 50, "w": 100, "h": 30}, "tabIndex": 9}
            ]})");
        std::unique_ptr<CanvasItem> item(CanvasItem::fromJson(node, QString()));
        // On loading, the page shown on the canvas starts at the stored currentTab.
        QCOMPARE(item->editorPage, 1);
        const QJsonObject written = item->toJson();
        QCOMPARE(written.value(QLatin1String("geometry")), node.value(QLatin1String("geometry")));
        const QJsonArray children = written.value(QLatin1String("children")).toArray();
        QCOMPARE(children.size(), 3);
        QStringList ids;
        for (const QJsonValue &child : children)
            ids.append(child.toObject().value(QLatin1String("id")).toString());
        QCOMPARE(ids, (QStringList{"b1", "l0", "b9"}));
        QCOMPARE(children.at(0).toObject().value(QLatin1String("geometry")),
                 node.value(QLatin1String("children")).toArray().at(0).toObject().value(QLatin1String("geometry")));
        QCOMPARE(children.at(1).toObject().value(QLatin1String("binding")).toObject(), objectFromJson(R"({"k": 1})"));
        // A page past the end is clamped to the last page.
        QCOMPARE(children.at(2).toObject().value(QLatin1String("tabIndex")), QJsonValue(1));
        // Page 0 is the default and is left out, so a child without a page in the source doesn't
        // gain one.
        QVERIFY(!children.at(1).toObject().contains(QLatin1String("tabIndex")));
    }

    // The edge is snapped, not the distance moved, and the opposite edge stays put. The right edge
    // goes from 140 to 173 and lands on 170, so the width is 130. On the left, 40 + 95 would be
    // 135, but the fixed right edge at 140 less the minimum of 30 stops it at 110.
    void handleDragsLandOnTheGrid_data()
    {
        QTest::addColumn<QPointF>("grab");
        QTest::addColumn<qreal>("dx");
        QTest::addColumn<qreal>("x");
        QTest::addColumn<qreal>("width");
        // The item sits at x 40, 100 wide, grid 10, minimum width 30.
        QTest::newRow("left past the minimum stops at it") << QPointF(40, 60) << 95.0 << 110.0 << 30.0;
        QTest::newRow("left by less than half a step stays") << QPointF(40, 60) << -3.0 << 40.0 << 100.0;
        QTest::newRow("right edge lands on 170") << QPointF(140, 60) << 33.0 << 40.0 << 130.0;
        // The grab point is one off the corner at (140, 80), still on the 8 x 8 handle. The edge
        // moves by 16 to 156, which snaps to 160 and gives a width of 120.
        QTest::newRow("corner grabbed off centre") << QPointF(141, 81) << 16.0 << 40.0 << 120.0;
    }
    void handleDragsLandOnTheGrid()
    {
        QFETCH(QPointF, grab);
        QFETCH(qreal, dx);
        QFETCH(qreal, x);
        QFETCH(qreal, width);
        CanvasView canvas;
        auto *item = placeItem(QStringLiteral("PushButton"), 40, 40, 100, 40);
        canvas.scene.addItem(item);
        // Handles react only on a selected item; without this the press would start a move.
        item->setSelected(true);
        QSignalSpy changed(item, &CanvasItem::changed);

        canvas.press(grab);
        // The halfway step proves that the result depends on the whole distance from the press and
        // not on steps already snapped. For 33 the edge first lands on 160 and must still end at
        // 170.
        canvas.drag(grab + QPointF(dx / 2, 0));
        canvas.drag(grab + QPointF(dx, 0));
        canvas.release(grab + QPointF(dx, 0));
        QCOMPARE(item->pos().x(), x);
        QCOMPARE(item->itemSize.width(), width);
        QCOMPARE(item->pos().y(), 40.0);
        // Two moves make a single signal, sent for the gesture as a whole. Its second argument is
        // true for a resize and false for a move.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first().at(1).toBool(), true);
        QVERIFY(item->isSelected());
    }

    void aPressAndReleaseOnAHandleChangesNothing()
    {
        CanvasView canvas;
        auto *item = placeItem(QStringLiteral("PushButton"), 40, 40, 100, 40);
        canvas.scene.addItem(item);
        item->setSelected(true);
        QSignalSpy changed(item, &CanvasItem::changed);
        // This point is the bottom-right corner, so the press does take hold of a handle. With no
        // move in between there is no resize to report.
        canvas.press(QPointF(140, 80));
        canvas.release(QPointF(140, 80));
        QCOMPARE(changed.size(), 0);
        QCOMPARE(QRectF(item->pos(), item->itemSize), QRectF(40, 40, 100, 40));
    }

    void handlesFollowSelectionAndTheContainersLayout()
    {
        QGraphicsScene scene;
        auto *loose = placeItem(QStringLiteral("PushButton"), 0, 0, 100, 40);
        scene.addItem(loose);
        QList<int> codes;
        for (const auto &handle : loose->handleRects())
            codes.append(handle.first);
        // The codes add up edges: 1 left, 2 top, 4 right and 8 bottom, so 3 is the top-left corner
        // and 12 the bottom-right. The list runs clockwise from the top-left, which puts the
        // bottom-right handle at index 4.
        QCOMPARE(codes, (QList<int>{3, 2, 6, 4, 12, 8, 9, 1}));
        QCOMPARE(loose->handleRects().at(4).second, QRectF(96, 36, 8, 8));
        // Not selected: no handle anywhere.
        for (int x = -8; x <= 108; x += 2) {
            for (int y = -8; y <= 48; y += 2)
                QCOMPARE(loose->handleAt(QPointF(x, y)), 0);
        }
        loose->setSelected(true);
        // The area that reacts is larger than the drawn handle. The square reaches 4 beyond the
        // corner, while a hit counts up to and including 6, so 106 is on the handle and 106.5 is
        // not.
        QCOMPARE(loose->handleAt(QPointF(-6, -6)), 3);
        QCOMPARE(loose->handleAt(QPointF(106, 46)), 12);
        QCOMPARE(loose->handleAt(QPointF(106.5, 46)), 0);
        QCOMPARE(loose->handleAt(QPointF(50, 20)), 0);

        auto *column = placeItem(QStringLiteral("VBoxLayout"), 200, 0, 200, 200);
        scene.addItem(column);
        auto *child = placeItem(QStringLiteral("PushButton"), 0, 0, 100, 40, column);
        codes.clear();
        for (const auto &handle : child->handleRects())
            codes.append(handle.first);
        // A vertical layout sets the width of its children, so only the top and bottom edges can
        // be dragged; the corners go too, because each would change the width.
        QCOMPARE(codes, (QList<int>{2, 8}));
        QVERIFY(child->widthManagedByLayout());
    }

    // Opposite corners share a cursor, since they resize along the same diagonal. Away from the
    // handles the cursor tells whether the item can be moved at all.
    void hoverShowsTheHandlesCursor_data()
    {
        QTest::addColumn<QPointF>("at");
        QTest::addColumn<bool>("movable");
        QTest::addColumn<int>("shape");
        QTest::newRow("left") << QPointF(0, 20) << true << int(Qt::SizeHorCursor);
        QTest::newRow("right") << QPointF(100, 20) << true << int(Qt::SizeHorCursor);
        QTest::newRow("top") << QPointF(50, 0) << true << int(Qt::SizeVerCursor);
        QTest::newRow("bottom") << QPointF(50, 40) << true << int(Qt::SizeVerCursor);
        QTest::newRow("top-left") << QPointF(0, 0) << true << int(Qt::SizeFDiagCursor);
        QTest::newRow("bottom-right") << QPointF(100, 40) << true << int(Qt::SizeFDiagCursor);
        QTest::newRow("top-right") << QPointF(100, 0) << true << int(Qt::SizeBDiagCursor);
        QTest::newRow("bottom-left") << QPointF(0, 40) << true << int(Qt::SizeBDiagCursor);
        QTest::newRow("inside, movable") << QPointF(50, 20) << true << int(Qt::SizeAllCursor);
        QTest::newRow("inside, fixed") << QPointF(50, 20) << false << int(Qt::ArrowCursor);
    }
    void hoverShowsTheHandlesCursor()
    {
        QFETCH(QPointF, at);
        QFETCH(bool, movable);
        QFETCH(int, shape);
        QGraphicsScene scene;
        auto *item = placeItem(QStringLiteral("PushButton"), 0, 0, 100, 40);
        scene.addItem(item);
        item->setSelected(true);
        item->setFlag(QGraphicsItem::ItemIsMovable, movable);
        // The event is built by hand with only the item position filled in, and the scene passes
        // it straight to the item, so no view is needed.
        QGraphicsSceneHoverEvent hover(QEvent::GraphicsSceneHoverMove);
        hover.setPos(at);
        scene.sendEvent(item, &hover);
        // Asked separately because cursor() also returns an arrow when none is set. Without this
        // the fixed item's row would pass even if hovering did nothing.
        QVERIFY(item->hasCursor());
        QCOMPARE(int(item->cursor().shape()), shape);
        QGraphicsSceneHoverEvent leave(QEvent::GraphicsSceneHoverLeave);
        scene.sendEvent(item, &leave);
        // Leaving removes the cursor instead of setting an arrow, so the item no longer overrides
        // the cursor of what surrounds it.
        QVERIFY(!item->hasCursor());
    }

    // The folder is set on the outermost card only and must reach items two levels down, whether
    // or not their type shows images.
    void assetFoldersReachEveryDescendant()
    {
        auto card = loadItem(R"({"type": "CardContainer", "children": [{"type": "GroupBox",
            "children": [{"type": "ImageDisplay"}, {"type": "PushButton"}]}]})");
        const QString folder = QDir::tempPath();
        card->setAssetBaseDir(folder);
        QCOMPARE(card->hostedWidget()->assetBaseDir(), folder);
        const CanvasItem *group = card->canvasChildren.first();
        QCOMPARE(group->hostedWidget()->assetBaseDir(), folder);
        for (const CanvasItem *leaf : group->canvasChildren)
            QCOMPARE(leaf->hostedWidget()->assetBaseDir(), folder);
    }

    // The press at (90, 60) is 20 away from the nearest handles, so it moves the items. The
    // distance is (13, 7): the grabbed item goes to (53, 47) and snaps to (50, 50), while the
    // other selected item takes the plain distance, from (203, 101) to (216, 108), and stays off
    // the grid.
    void onlyTheGrabbedItemSnapsWhileDragging()
    {
        CanvasView canvas;
        auto *grabbed = placeItem(QStringLiteral("PushButton"), 40, 40, 100, 40);
        auto *other = placeItem(QStringLiteral("PushButton"), 203, 101, 100, 40);
        canvas.scene.addItem(grabbed);
        canvas.scene.addItem(other);
        grabbed->setSelected(true);
        other->setSelected(true);
        QSignalSpy changed(grabbed, &CanvasItem::changed);

        canvas.press(QPointF(90, 60));
        canvas.drag(QPointF(95, 62));
        canvas.drag(QPointF(103, 67));
        canvas.release(QPointF(103, 67));
        QCOMPARE(grabbed->pos(), QPointF(50, 50));
        QCOMPARE(other->pos(), QPointF(216, 108));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first().at(1).toBool(), false);

        // Positions set by code are never snapped.
        grabbed->setPos(13, 17);
        QCOMPARE(grabbed->pos(), QPointF(13, 17));
        // Snapping on request goes to the nearest grid line on each axis, so 13 falls to 10 and 17
        // rises to 20.
        grabbed->snapToGrid();
        QCOMPARE(grabbed->pos(), QPointF(10, 20));
    }

    // The step is a divisor when snapping, so zero must never be stored. With a stored 1, (7.4,
    // 12.6) becomes (7, 13); with 20 the quotients 0.37 and 0.63 round to 0 and 1, giving (0, 20).
    void gridStepsBelowOneBehaveAsOne_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("stored");
        QTest::newRow("zero") << 0 << 1;
        QTest::newRow("negative") << -5 << 1;
        QTest::newRow("twenty") << 20 << 20;
    }
    void gridStepsBelowOneBehaveAsOne()
    {
        QFETCH(int, step);
        QFETCH(int, stored);
        auto group = loadItem(R"({"type": "CardContainer", "children": [{"type": "PushButton"}]})");
        group->setGridSize(step);
        QCOMPARE(group->gridSize, stored);
        // Setting the step on a container passes it down, already corrected, so a child snaps to
        // the same grid as its parent.
        QCOMPARE(group->canvasChildren.first()->gridSize, stored);
        group->setPos(7.4, 12.6);
        group->snapToGrid();
        QCOMPARE(group->pos(), QPointF(std::round(7.4 / stored) * stored, std::round(12.6 / stored) * stored));
    }

    void aClickOnATabShowsItsPage()
    {
        CanvasView canvas;
        auto *tabs = placeItem(QStringLiteral("TabWidget"), 20, 20, 350, 250);
        canvas.scene.addItem(tabs);
        QCoreApplication::processEvents();
        auto *widget = dynamic_cast<TabContainerWidget *>(tabs->hostedWidget());
        QVERIFY(widget);
        // The place of the second tab depends on fonts and style, so it is searched for, row by
        // row through the top 40 pixels, until the widget names page index 1. The starting value
        // of -1 means not found and is checked before any click.
        QPoint onSecond(-1, -1);
        for (int y = 0; y < 40 && onSecond.x() < 0; ++y) {
            for (int x = 0; x < 350 && onSecond.x() < 0; ++x) {
                if (widget->navigationPageAt(QPoint(x, y)) == 1)
                    onSecond = QPoint(x, y);
            }
        }
        QVERIFY(onSecond.x() >= 0);
        QSignalSpy pageChanged(tabs, &CanvasItem::editorPageChanged);

        // The point found is in widget coordinates, which the item shares because the widget fills
        // it from its origin. Mapping to the scene adds the item's offset of (20, 20).
        canvas.press(tabs->mapToScene(onSecond));
        canvas.release(tabs->mapToScene(onSecond));
        QCOMPARE(tabs->editorPage, 1);
        QCOMPARE(pageChanged.size(), 1);
        // The stored start page stays; only the canvas shows another page.
        QVERIFY(!tabs->properties.contains(QLatin1String("currentTab")) ||
                tabs->properties.value(QLatin1String("currentTab")).toInt() == 0);

        // A click in the page area, below the tabs, must neither change the page nor repeat the
        // signal.
        canvas.press(tabs->mapToScene(QPointF(150, 200)));
        canvas.release(tabs->mapToScene(QPointF(150, 200)));
        QCOMPARE(tabs->editorPage, 1);
        QCOMPARE(pageChanged.size(), 1);
    }

    // A stored value wins even when it is null, because what counts is whether the key exists.
    // Once the key is removed the catalogue default answers, and a key known to neither gives null
    // and not an undefined value.
    void propertyValuesFallBackToTheCatalogue()
    {
        CanvasItem item(QStringLiteral("PushButton"), {}, QStringLiteral("b"), {});
        item.properties.insert(QStringLiteral("stored"), QJsonValue(QJsonValue::Null));
        QVERIFY(item.propertyValue(QStringLiteral("stored")).isNull());
        QCOMPARE(item.propertyValue(QStringLiteral("noSuchKey")), QJsonValue(QJsonValue::Null));
        item.properties.remove(QStringLiteral("text"));
        QCOMPARE(item.propertyValue(QStringLiteral("text")), item.meta->prop(u"text")->defaultValue);
    }

    // Turning the separator swaps its width and height, so its length of 200 survives both turns.
    // The minimum turns as well: upright, the line may be 2 wide but must stay at least 20 high.
    void aSeparatorTurnsWithItsOrientation()
    {
        CanvasItem line(QStringLiteral("Separator"), {}, QStringLiteral("s"), {});
        QCOMPARE(line.itemSize, QSizeF(200, 2));
        line.setPropertyValue(QStringLiteral("orientation"), QStringLiteral("vertical"));
        QVERIFY(line.isVerticalSeparator());
        QCOMPARE(line.itemSize, QSizeF(2, 200));
        QCOMPARE(line.minimumWidth(), 2.0);
        QCOMPARE(line.minimumHeight(), 20.0);
        line.setPropertyValue(QStringLiteral("orientation"), QStringLiteral("horizontal"));
        QCOMPARE(line.itemSize, QSizeF(200, 2));

        // Without a stored geometry the default size has to take the orientation into account
        // already while loading, with no property change to trigger the swap.
        auto vertical = loadItem(R"({"type": "Separator", "properties": {"orientation": "vertical"}})");
        QCOMPARE(vertical->itemSize, QSizeF(2, 200));
    }

    // The card's minimum height is that of its content, and a new card starts exactly there.
    // Whether it follows later changes depends on whether it still stands at that height when a
    // property is set.
    void aLinkCardKeepsToItsContentHeight()
    {
        CanvasItem card(QStringLiteral("SerialConfigCard"), {}, QStringLiteral("serial"), {});
        QVERIFY(card.isLinkCard());
        const qreal full = card.itemSize.height();
        QCOMPARE(full, card.minimumHeight());

        // At its content height the card follows the content both ways.
        card.setPropertyValue(QStringLiteral("displayMode"), QStringLiteral("简洁"));
        const qreal compact = card.itemSize.height();
        QVERIFY2(compact < full, qPrintable(QStringLiteral("%1 %2").arg(compact).arg(full)));
        QCOMPARE(compact, card.minimumHeight());
        card.setPropertyValue(QStringLiteral("title"), QStringLiteral("主串口"));
        QCOMPARE(card.itemSize.height(), compact);
        card.setPropertyValue(QStringLiteral("displayMode"), QStringLiteral("完整"));
        QCOMPARE(card.itemSize.height(), full);

        // Made taller by the user, it keeps its height until the display mode changes.
        card.setSize(QSizeF(card.itemSize.width(), full + 200), true);
        card.setPropertyValue(QStringLiteral("title"), QStringLiteral("备用串口"));
        QCOMPARE(card.itemSize.height(), full + 200);
        // The mode is set to the value it already has, and the card still gives up the extra 200.
        // Setting this property is enough to return the card to its content height.
        card.setPropertyValue(QStringLiteral("displayMode"), QStringLiteral("完整"));
        QCOMPARE(card.itemSize.height(), full);

        // Never lower than the content, with or without clamping.
        card.setSize(QSizeF(card.itemSize.width(), 10), false);
        // A false second argument skips the usual clamping, but the rows must still fit, so the
        // requested 10 is raised.
        QVERIFY(card.itemSize.height() >= card.rowsHeight());
    }

    // The first page has no layout, so its child keeps its place relative to the page area, while
    // the second page stacks its child vertically. A change of navigation style alters the height
    // of the tab strip, and the two children must react differently.
    void aNewNavigationStyleKeepsFreeChildrenAtTheirDistance()
    {
        auto tabs = loadItem(R"({"type": "TabWidget", "geometry": {"w": 400, "h": 300},
            "properties": {"tabNames": "A\nB", "_tabLayout_1": "垂直"},
            "children": [{"type": "PushButton", "id": "free", "geometry": {"x": 30, "y": 80, "w": 100, "h": 30}},
                         {"type": "PushButton", "id": "stacked", "tabIndex": 1,
                          "geometry": {"x": 30, "y": 80, "w": 100, "h": 30}}]})");
        CanvasItem *free = tabs->canvasChildren.at(0);
        CanvasItem *stacked = tabs->canvasChildren.at(1);
        // Loading arranges the page on the canvas only.
        QCOMPARE(stacked->pos(), QPointF(30, 80));
        tabs->relayoutPages();
        QCOMPARE(stacked->pos(), QPointF(8, tabs->hostedWidget()->contentTop()));

        // Records that at least one style really moved the page area. If the strips were all
        // equally high, the position checks would pass without proving anything.
        bool sawChange = false;
        for (const char *style : {"下划线导航", "分段导航", "文档页签", "经典选项卡"}) {
            const int before = tabs->hostedWidget()->contentTop();
            const qreal freeY = free->pos().y();
            tabs->setPropertyValue(QStringLiteral("navigationStyle"), QString::fromUtf8(style));
            const int after = tabs->hostedWidget()->contentTop();
            sawChange = sawChange || after != before;
            // The free child moves by the difference between the two content tops: were the top to
            // go from 40 to 32, a child at 80 would go to 72. The stacked child is placed anew, at
            // the margin of 8 and directly at the content top.
            QCOMPARE(free->pos(), QPointF(30, freeY + after - before));
            QCOMPARE(stacked->pos(), QPointF(8, after));
        }
        QVERIFY(sawChange);
        // The shifts cancel out because the last style in the list brings back the content top the
        // widget began with. Any rounding or doubled shift along the way would leave the child
        // away from 80.
        QCOMPARE(free->pos(), QPointF(30, 80));

        // The same style again moves nothing.
        tabs->setPropertyValue(QStringLiteral("navigationStyle"), QStringLiteral("经典选项卡"));
        QCOMPARE(free->pos(), QPointF(30, 80));
    }

    // With two names left the highest page index is 1, so the stored start page, the page shown
    // and the child's page all drop from 2 to 1. The child has to remain visible, since its page
    // is still the one on show.
    void fewerTabNamesClampEveryPage()
    {
        auto tabs = loadItem(R"({"type": "TabWidget", "properties": {"tabNames": "A\nB\nC", "currentTab": 2},
            "children": [{"type": "PushButton", "id": "last", "tabIndex": 2}]})");
        QCOMPARE(tabs->editorPage, 2);
        tabs->setPropertyValue(QStringLiteral("tabNames"), QStringLiteral("A\nB"));
        QCOMPARE(tabs->properties.value(QLatin1String("currentTab")), QJsonValue(1));
        QCOMPARE(tabs->editorPage, 1);
        QCOMPARE(tabs->canvasChildren.first()->tabIndex, 1);
        QVERIFY(tabs->canvasChildren.first()->isVisible());

        // The same limit holds when the start page is set directly: 7 is stored as 1.
        tabs->setPropertyValue(QStringLiteral("currentTab"), 7);
        QCOMPARE(tabs->properties.value(QLatin1String("currentTab")), QJsonValue(1));
        tabs->setPropertyValue(QStringLiteral("currentTab"), 0);
        // Choosing another start page doesn't turn the page being edited; the two are linked only
        // when the item is loaded.
        QCOMPARE(tabs->editorPage, 1);
    }

    void theHostedWidgetIgnoresWheelKeysAndMenus()
    {
        CanvasView canvas;
        auto *item = placeItem(QStringLiteral("SpinBox"), 40, 40, 140, 36);
        canvas.scene.addItem(item);
        auto *recorder = new EventRecorder;
        canvas.scene.addItem(recorder);
        // The filter is set on the item and not on the proxy, so the recorder sees an event only
        // when the item itself is offered it. This shows that the proxy passed the event on
        // instead of swallowing it.
        item->installSceneEventFilter(recorder);
        const auto spinBoxes = item->hostedWidget()->findChildren<QSpinBox *>();
        QVERIFY(!spinBoxes.isEmpty());
        QSpinBox *spin = spinBoxes.first();
        const int value = spin->value();

        const QPoint centre = canvas.at(QPointF(110, 58)).toPoint();
        // An angle delta of 120 is one notch of an ordinary wheel, enough to step a spin box that
        // accepts it.
        QWheelEvent wheel(centre, canvas.viewport()->mapToGlobal(centre), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(canvas.viewport(), &wheel);
        QVERIFY(item->widgetProxy()->hasFocus() == false);
        QTest::keyClick(canvas.viewport(), Qt::Key_Up);
        // The first key press goes the usual way through the viewport. This one is handed straight
        // to the proxy, so it is refused by the proxy itself and not merely kept away by missing
        // focus.
        QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
        canvas.scene.sendEvent(item->widgetProxy(), &up);
        QVERIFY(!up.isAccepted());
        QContextMenuEvent menu(QContextMenuEvent::Mouse, centre, canvas.viewport()->mapToGlobal(centre));
        QApplication::sendEvent(canvas.viewport(), &menu);

        QCOMPARE(spin->value(), value);
        QVERIFY(recorder->seen.contains(QEvent::GraphicsSceneWheel));
        QVERIFY(recorder->seen.contains(QEvent::GraphicsSceneContextMenu));
    }

    // The item is never added to a scene, so scene() is null throughout and moving, resizing and
    // fitting must work without one. Clamping raises 5 x 5 to the minimum of 30 x 20, and fitWidth
    // then changes the width alone, with the hosted widget following.
    void anItemWorksWithoutAScene()
    {
        CanvasItem item(QStringLiteral("PushButton"), {}, QStringLiteral("b"), {});
        item.setPos(13, 17);
        QCOMPARE(item.pos(), QPointF(13, 17));
        item.setSize(QSizeF(5, 5), true);
        QCOMPARE(item.itemSize, QSizeF(30, 20));
        item.fitWidth(250);
        QCOMPARE(item.itemSize, QSizeF(250, 20));
        QCOMPARE(item.hostedWidget()->size(), QSize(250, 20));
    }
};

TMSL_TEST_MAIN(TstCanvasItem)
#include "tst_canvas_item.moc"
