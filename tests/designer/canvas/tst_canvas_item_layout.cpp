/*
 * Tests how a canvas item arranges its child items and manages its pages, checking positions,
 * sizes, page indexes and stored properties. Containers are built from JSON through loadItem or
 * piece by piece through placeItem, then changed through the item's own methods and read back from
 * canvasChildren, itemSize and properties. Page tests mostly start from one shared three-page
 * container and check that child page indexes, layout keys, start page and shown page still agree
 * after each change. A canvas factory scope is set up before the first test and held until the
 * last has run.
 */
#include "designer/canvas/canvas_item.h"

#include "runtime/hmi_widget.h"

#include <QGraphicsScene>
#include <QSignalSpy>
#include <QTest>

#include "tests/designer/canvas/canvas_fixture.h"
#include "tests/support/test_main.h"
#include "tests/widgets/support/language_scope.h"

using namespace tmsl;
using namespace tmsl::test;

namespace {

using Sizes = QList<QSizeF>;
using Points = QList<QPointF>;

// A page container with pages A, B, C, one child on each page (a, b, c), layout keys on pages 1
// and 2 and a stored start page.
std::unique_ptr<CanvasItem> threePages(int currentTab = 0)
{
    // The string is raw, so the \n in tabNames reaches the JSON parser as an escape and becomes
    // the line break that separates page names. The %1 takes currentTab as a bare number. Child
    // "a" has no tabIndex and lands on page 0. Page 0 has no layout key and is therefore free,
    // which is why "a" is given coordinates that must survive; "b" and "c" start at (0, 0), so any
    // other position on them comes from a layout.
    auto tabs = loadItem(QStringLiteral(R"({"type": "TabWidget", "geometry": {"w": 400, "h": 300},
        "properties": {"tabNames": "A\nB\nC", "currentTab": %1, "_tabLayout_1": "水平", "_tabLayout_2": "垂直"},
        "children": [{"type": "PushButton", "id": "a", "geometry": {"x": 20, "y": 60}},
                     {"type": "PushButton", "id": "b", "tabIndex": 1},
                     {"type": "PushButton", "id": "c", "tabIndex": 2}]})")
                             .arg(currentTab)
                             .toUtf8());
    return tabs;
}

// Lists the page index of each child in child order, so an expected list such as {0, 1, 1} reads
// as a, b, c.
QList<int> pagesOf(const CanvasItem &container)
{
    QList<int> pages;
    for (const CanvasItem *child : container.canvasChildren)
        pages.append(child->tabIndex);
    return pages;
}

// Child order decides stacking order in a layout, so the reordering tests compare this list of
// ids.
QStringList childIds(const CanvasItem &container)
{
    QStringList ids;
    for (const CanvasItem *child : container.canvasChildren)
        ids.append(child->id);
    return ids;
}

// Everything a refused page operation must leave alone.
struct PageState {
    // A copy taken at construction, so later edits to the item do not reach it. Page names, layout
    // keys and start page are all properties, which leaves only the children's pages and the shown
    // page to be stored separately.
    QJsonObject properties;
    QList<int> pages;
    int editorPage;

    explicit PageState(const CanvasItem &tabs)
        : properties(tabs.properties), pages(pagesOf(tabs)), editorPage(tabs.editorPage)
    {
    }
    // Memberwise comparison: a field added to this struct is compared without further code, but it
    // must also be filled in the constructor.
    bool operator==(const PageState &) const = default;
};

} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data fills a table first, and the
// slot with the same name without that ending then runs once per row, fetching the columns by
// name.
class TstCanvasItemLayout : public QObject {
    Q_OBJECT

    std::unique_ptr<CanvasFactoryScope> factory;

private Q_SLOTS:
    // Runs once before the first test. The scope is shared by all tests, so a test must not rely
    // on having a fresh one.
    void initTestCase() { factory = std::make_unique<CanvasFactoryScope>(); }
    void cleanupTestCase() { factory.reset(); }

    // Each row gives a container as JSON and the mode word expected for it. Box and group types
    // have a fixed mode, FlexLayout depends on "direction", CardContainer reads "layout", and
    // TabWidget reads the layout key of a page. Where nothing usable is stored, the card and the
    // page container fall back to free.
    void layoutModesFollowTheType_data()
    {
        QTest::addColumn<QByteArray>("node");
        QTest::addColumn<QString>("mode");
        QTest::newRow("row box") << QByteArray(R"({"type": "HBoxLayout"})") << QStringLiteral("水平");
        QTest::newRow("column box") << QByteArray(R"({"type": "VBoxLayout"})") << QStringLiteral("垂直");
        QTest::newRow("group") << QByteArray(R"({"type": "GroupBox"})") << QStringLiteral("垂直");
        QTest::newRow("flex row") << QByteArray(R"({"type": "FlexLayout"})") << QStringLiteral("弹性(Flex)");
        QTest::newRow("flex column") << QByteArray(R"({"type": "FlexLayout", "properties": {"direction": "column"}})")
                                     << QStringLiteral("弹性列");
        QTest::newRow("card default") << QByteArray(R"({"type": "CardContainer"})") << QStringLiteral("自由");
        QTest::newRow("card layout") << QByteArray(R"({"type": "CardContainer", "properties": {"layout": "水平"}})")
                                     << QStringLiteral("水平");
        // A value of the wrong JSON type counts as no value: the number 5 gives the free mode, not
        // an error.
        QTest::newRow("card layout not text")
            << QByteArray(R"({"type": "CardContainer", "properties": {"layout": 5}})") << QStringLiteral("自由");
        QTest::newRow("page without key") << QByteArray(R"({"type": "TabWidget"})") << QStringLiteral("自由");
        // The j delimiter is needed because the value ends in a parenthesis followed by a quote,
        // which would close a plain raw string early. The key belongs to page 1 and currentTab is
        // 1, so this row also shows that page -1 is resolved to the shown page.
        QTest::newRow("page key of the shown page")
            << QByteArray(R"j({"type": "TabWidget", "properties": {"currentTab": 1, "_tabLayout_1": "弹性(Flex)"}})j")
            << QStringLiteral("弹性(Flex)");
        QTest::newRow("button") << QByteArray(R"({"type": "PushButton"})") << QStringLiteral("自由");
    }
    void layoutModesFollowTheType()
    {
        QFETCH(QByteArray, node);
        QFETCH(QString, mode);
        // Passing -1 names no particular page. Containers without pages accept it too, so one call
        // serves every row.
        QCOMPARE(loadItem(node)->layoutMode(-1), mode);
    }

    // The expected numbers follow from a margin of 8 on the sides, a default gap of 8 between
    // children and a top that depends on the type: 22 for boxes and flex containers, 28 for a
    // group, 8 for an untitled card. A column stretches its children to the container width less
    // both margins.
    void childrenAreArranged_data()
    {
        QTest::addColumn<QByteArray>("node");
        QTest::addColumn<Sizes>("children");
        QTest::addColumn<Points>("positions");
        QTest::addColumn<QList<qreal>>("widths");
        // Width is 300 - 8 - 8 = 284 for both children. The second starts at 22 + 40 + 8 = 70.
        QTest::newRow("column box fits the width")
            << QByteArray(R"({"type": "VBoxLayout", "geometry": {"w": 300, "h": 200}})")
            << Sizes{{100, 40}, {80, 30}} << Points{{8, 22}, {8, 70}} << QList<qreal>{284, 284};
        // The usable row ends at 200 - 8 = 192. A second child would start at 8 + 100 + 8 = 116
        // and end at 216, so each child wraps onto its own row.
        QTest::newRow("flex row wraps when the next does not fit")
            << QByteArray(R"({"type": "FlexLayout", "geometry": {"w": 200, "h": 200}})")
            << Sizes{{100, 40}, {100, 40}, {100, 40}} << Points{{8, 22}, {8, 70}, {8, 118}}
            << QList<qreal>{100, 100, 100};
        // Here the row ends at 292: the second child ends at 216 and fits, the third would end at
        // 324 and wraps. The next row starts below the tallest child of the row, 22 + 40 + 8 = 70,
        // not below the 30 high one.
        QTest::newRow("flex row keeps two side by side")
            << QByteArray(R"({"type": "FlexLayout", "geometry": {"w": 300, "h": 200}})")
            << Sizes{{100, 40}, {100, 30}, {100, 40}} << Points{{8, 22}, {116, 22}, {8, 70}}
            << QList<qreal>{100, 100, 100};
        // The 300 wide child keeps its width although it overruns the container. It wraps once,
        // because 66 + 300 is beyond 192, and the child after it starts another row.
        QTest::newRow("a child wider than the row gets its own row")
            << QByteArray(R"({"type": "FlexLayout", "geometry": {"w": 200, "h": 200}})")
            << Sizes{{50, 40}, {300, 40}, {50, 40}} << Points{{8, 22}, {8, 70}, {8, 118}}
            << QList<qreal>{50, 300, 50};
        // The column ends at 150 - 8 = 142. The third child would span 118 to 158, so it opens a
        // new column at 8 + 100 + 8 = 116, measured from the widest child of the first column and
        // not from the 60 wide one above it. Unlike the column box, a flex column does not stretch
        // widths.
        QTest::newRow("flex column wraps into a new column")
            << QByteArray(
                   R"({"type": "FlexLayout", "geometry": {"w": 300, "h": 150}, "properties": {"direction": "column"}})")
            << Sizes{{100, 40}, {60, 40}, {100, 40}} << Points{{8, 22}, {8, 70}, {116, 22}}
            << QList<qreal>{100, 60, 100};
        // The stored spacing replaces the default gap: 8 + 100 + 20 = 128.
        QTest::newRow("row box keeps sizes")
            << QByteArray(R"({"type": "HBoxLayout", "geometry": {"w": 300, "h": 80}, "properties": {"spacing": 20}})")
            << Sizes{{100, 40}, {80, 30}} << Points{{8, 22}, {128, 22}} << QList<qreal>{100, 80};
        QTest::newRow("group stacks below its title")
            << QByteArray(R"({"type": "GroupBox", "geometry": {"w": 200, "h": 200}})") << Sizes{{100, 40}}
            << Points{{8, 28}} << QList<qreal>{184};
        // Without a title the first child starts at the margin, and the second at 8 + 40 + 8 = 56.
        QTest::newRow("untitled card keeps the margin at the top")
            << QByteArray(R"({"type": "CardContainer", "geometry": {"w": 200, "h": 200}, "properties": {"layout": "垂直"}})")
            << Sizes{{100, 40}, {100, 40}} << Points{{8, 8}, {8, 56}} << QList<qreal>{184, 184};
        QTest::newRow("card with layout not text is free")
            << QByteArray(R"({"type": "CardContainer", "geometry": {"w": 200, "h": 200}, "properties": {"layout": 5}})")
            << Sizes{{100, 40}} << Points{{30, 40}} << QList<qreal>{100};
    }
    // Adds the children one at a time and compares the final arrangement. The container width at
    // the end is told from the text of the node: rows containing "w": 300, spelled with that one
    // space, expect 300 and the others 200. A row with another width or spelling needs that check
    // changed.
    void childrenAreArranged()
    {
        QFETCH(QByteArray, node);
        QFETCH(Sizes, children);
        QFETCH(Points, positions);
        QFETCH(QList<qreal>, widths);
        auto container = loadItem(node);
        // Every child is placed at the same point, (30, 40), so a position that differs from it
        // can only come from the layout. The free row expects exactly this point.
        for (const QSizeF &size : children)
            placeItem(QStringLiteral("PushButton"), 30, 40, size.width(), size.height(), container.get());
        // Only children of a free container may be dragged; elsewhere the layout owns the
        // position.
        const bool free = container->layoutMode(-1) == LayoutMode::Free;
        for (qsizetype i = 0; i < children.size(); ++i) {
            const CanvasItem *child = container->canvasChildren.at(i);
            QCOMPARE(child->pos(), positions.at(i));
            QCOMPARE(child->itemSize.width(), widths.at(i));
            // Heights are never stretched in these rows, not even where the width is.
            QCOMPARE(child->itemSize.height(), children.at(i).height());
            QCOMPARE(child->flags().testFlag(QGraphicsItem::ItemIsMovable), free);
        }
        // A container never resizes itself to its children.
        QCOMPARE(container->itemSize.width(), node.contains("\"w\": 300") ? 300.0 : 200.0);
    }

    // A layout word that is not recognised is neither free nor a known arrangement. The child
    // stays at its stored (33, 77), but it still cannot be dragged, because that needs the free
    // mode itself.
    void anUnknownLayoutWordLeavesChildrenWhereTheyAre()
    {
        auto tabs = loadItem(R"({"type": "TabWidget", "properties": {"tabNames": "A\nB", "_tabLayout_1": "网格"},
            "children": [{"type": "PushButton", "tabIndex": 1, "geometry": {"x": 33, "y": 77}}]})");
        // The child is on page 1, so that page has to be shown before its visibility can be
        // checked.
        tabs->setEditorPage(1);
        tabs->relayoutPages();
        CanvasItem *child = tabs->canvasChildren.first();
        QCOMPARE(child->pos(), QPointF(33, 77));
        QVERIFY(!child->flags().testFlag(QGraphicsItem::ItemIsMovable));
        QVERIFY(child->isVisible());
    }

    // A size change must arrange the children again at once. Width 400 gives 400 - 16 = 384 for
    // both. Width 60 gives 44, which the button accepts, while the group box stops at 80 and so
    // sticks out of the container, which keeps its 60.
    void resizingAContainerRearrangesIt()
    {
        auto column = loadItem(R"({"type": "VBoxLayout", "geometry": {"w": 300, "h": 200},
            "children": [{"type": "PushButton"}, {"type": "GroupBox"}]})");
        column->setSize(QSizeF(400, 200), true);
        for (const CanvasItem *child : column->canvasChildren)
            QCOMPARE(child->itemSize.width(), 384.0);
        // Fitting keeps the child's minimum width.
        column->setSize(QSizeF(60, 200), true);
        QCOMPARE(column->canvasChildren.first()->itemSize.width(), 44.0);
        QCOMPARE(column->canvasChildren.last()->itemSize.width(), 80.0);
        QCOMPARE(column->itemSize.width(), 60.0);
    }

    // An item may not become a child of itself or of its own descendant, as the parent chain would
    // then never end. The refused calls leave both the parent links and the child lists as they
    // were.
    void addChildRefusesCycles()
    {
        QGraphicsScene scene;
        auto *outer = placeItem(QStringLiteral("CardContainer"), 10, 10, 300, 300);
        // The scene takes ownership of the outer item and, through it, of the nested ones, so the
        // raw pointers need no delete.
        scene.addItem(outer);
        auto *inner = placeItem(QStringLiteral("CardContainer"), 20, 20, 200, 200, outer);
        auto *leaf = placeItem(QStringLiteral("PushButton"), 5, 5, 60, 30, inner);
        // The check follows the whole parent chain, since the leaf sits two levels down. An item
        // is not its own ancestor, and null has none.
        QVERIFY(outer->isAncestorOf(leaf));
        QVERIFY(!leaf->isAncestorOf(outer));
        QVERIFY(!outer->isAncestorOf(outer));
        QVERIFY(!outer->isAncestorOf(nullptr));

        inner->addChild(outer);
        leaf->addChild(outer);
        outer->addChild(outer);
        outer->addChild(nullptr);
        // Adding a child to the container it is already in must not list it twice.
        outer->addChild(inner);
        QVERIFY(!outer->parentContainer);
        QCOMPARE(outer->canvasChildren, QList<CanvasItem *>{inner});
        QCOMPARE(inner->parentContainer, outer);

        // A child taken into another container keeps its place on the screen.
        const QPointF screen = leaf->scenePos();
        // The leaf is at 10 + 20 + 5 = 35 in the scene on both axes. Its parent's origin changes
        // from 30 to 10, so its local position has to be recalculated for the scene position to
        // hold. It leaves the old child list and goes to the end of the new one.
        outer->addChild(leaf);
        QCOMPARE(leaf->parentContainer, outer);
        QVERIFY(inner->canvasChildren.isEmpty());
        QCOMPARE(leaf->scenePos(), screen);
        QCOMPARE(outer->canvasChildren.last(), leaf);
    }

    // Taking a child out must undo everything the container imposed: both parent links, the list
    // entry and the lock on dragging. The item stays in the scene as a top-level item.
    void removeChildKeepsTheScenePosition()
    {
        QGraphicsScene scene;
        auto *column = placeItem(QStringLiteral("VBoxLayout"), 100, 50, 300, 200);
        scene.addItem(column);
        auto *child = placeItem(QStringLiteral("PushButton"), 0, 0, 100, 40, column);
        QVERIFY(!child->flags().testFlag(QGraphicsItem::ItemIsMovable));
        const QPointF screen = child->scenePos();
        column->removeChild(child);
        QVERIFY(!child->parentContainer);
        QVERIFY(!child->parentItem());
        // Without a parent, local and scene coordinates are the same, so pos() must equal the
        // scene position recorded before the removal.
        QCOMPARE(child->pos(), screen);
        QCOMPARE(child->scene(), &scene);
        QVERIFY(child->flags().testFlag(QGraphicsItem::ItemIsMovable));
        QVERIFY(column->canvasChildren.isEmpty());
        // Not a child: nothing happens.
        column->removeChild(child);
        QCOMPARE(child->pos(), screen);
    }

    // Only the sign of the offset counts: 5 moves "a" one place down and -3 moves it one place up.
    // The result is false when nothing moved, which covers both ends of the list, an offset of 0
    // and a null child.
    void moveChildByMovesOnePlace()
    {
        auto column = loadItem(R"({"type": "VBoxLayout", "geometry": {"w": 300, "h": 300},
            "children": [{"type": "PushButton", "id": "a"}, {"type": "PushButton", "id": "b"},
                         {"type": "PushButton", "id": "c"}]})");
        CanvasItem *a = column->canvasChildren.at(0);
        QVERIFY(column->moveChildBy(a, 5));
        QCOMPARE(childIds(*column), (QStringList{"b", "a", "c"}));
        // "b" now comes first, with its default height of 36, so "a" starts at 22 + 36 + 8 = 66.
        // The move arranged the children again without a separate call.
        QCOMPARE(a->pos(), QPointF(8, 22 + 36 + 8));
        QVERIFY(!column->moveChildBy(column->canvasChildren.first(), -1));
        QVERIFY(!column->moveChildBy(column->canvasChildren.last(), 1));
        QVERIFY(!column->moveChildBy(a, 0));
        QVERIFY(!column->moveChildBy(nullptr, 1));
        QVERIFY(column->moveChildBy(a, -3));
        QCOMPARE(childIds(*column), (QStringList{"a", "b", "c"}));
        QCOMPARE(a->pos(), QPointF(8, 22));
    }

    // The neighbour to change places with is the next child on the same page, not the next in the
    // list. From a, b, c, d the move exchanges "a" and "d", and "b" and "c" keep their places.
    void moveChildByStaysOnThePage()
    {
        auto tabs = threePages();
        tabs->addChild(placeItem(QStringLiteral("Label"), 0, 0, 50, 30), 0);
        // "a" and the new label share page 0; "b" between them in the list is on another page.
        tabs->canvasChildren.last()->id = QStringLiteral("d");
        QVERIFY(tabs->moveChildBy(tabs->canvasChildren.first(), 1));
        QCOMPARE(childIds(*tabs), (QStringList{"d", "b", "c", "a"}));
    }

    // Checks that showing a page, arranging pages and storing the start page are separate things.
    // Changing the shown page switches which children are visible, but it leaves the stored start
    // page alone.
    void onlyTheShownPageIsVisible()
    {
        auto tabs = threePages();
        QCOMPARE(tabs->editorPage, 0);
        QList<bool> visible;
        for (const CanvasItem *child : tabs->canvasChildren)
            visible.append(child->isVisible());
        QCOMPARE(visible, (QList<bool>{true, false, false}));
        // Loading arranges the page on the canvas; relayoutPages every page, shown or not.
        QCOMPARE(tabs->canvasChildren.at(1)->pos(), QPointF(0, 0));
        tabs->relayoutPages();
        QCOMPARE(tabs->canvasChildren.at(1)->pos(), QPointF(8, tabs->hostedWidget()->contentTop()));
        // Page 2 is a column, so "c" is stretched to 400 - 16 = 384 even while it is hidden.
        QCOMPARE(tabs->canvasChildren.at(2)->itemSize.width(), 384.0);
        // Page 0 is free, so relayoutPages leaves "a" at its loaded position.
        QCOMPARE(tabs->canvasChildren.at(0)->pos(), QPointF(20, 60));

        QSignalSpy pageChanged(tabs.get(), &CanvasItem::editorPageChanged);
        // A page past the end is clamped to the last one, here 2, and this counts as a single
        // change.
        tabs->setEditorPage(5);
        QCOMPARE(tabs->editorPage, 2);
        QCOMPARE(pageChanged.size(), 1);
        QVERIFY(tabs->canvasChildren.at(2)->isVisible());
        QVERIFY(!tabs->canvasChildren.at(0)->isVisible());
        QVERIFY(!tabs->canvasChildren.at(2)->flags().testFlag(QGraphicsItem::ItemIsMovable));
        // Setting the page that is already shown sends no second signal, so listeners see real
        // changes only.
        tabs->setEditorPage(2);
        QCOMPARE(pageChanged.size(), 1);
        // Browsing pages in the editor must not write the start page: the key is either absent or
        // still 0.
        QVERIFY(!tabs->properties.contains(QLatin1String("currentTab")) ||
                tabs->properties.value(QLatin1String("currentTab")) == QJsonValue(0));
    }

    // Children of a removed page are kept. "b" stays on index 1, which is now page C, and "c"
    // moves down from 2 to 1 along with its page. The layout key of C moves from 2 to 1 and
    // replaces the one of the removed page, so no key is left for an index that no longer exists.
    void removingAMiddlePageMovesItsChildrenToTheNext()
    {
        auto tabs = threePages();
        QVERIFY(tabs->removePage(1));
        QCOMPARE(tabs->tabPageNames(), (QStringList{"A", "C"}));
        QCOMPARE(pagesOf(*tabs), (QList<int>{0, 1, 1}));
        QCOMPARE(tabs->properties.value(QLatin1String("_tabLayout_1")), QJsonValue(QStringLiteral("垂直")));
        QVERIFY(!tabs->properties.contains(QLatin1String("_tabLayout_2")));
    }

    // The last page has no successor, so its child goes to the page before it. The start page and
    // the shown page both pointed at index 2 and must follow to 1. Page B keeps its own layout
    // word, as the one of the removed page is not carried over.
    void removingTheLastPageMovesItsChildrenBack()
    {
        auto tabs = threePages(2);
        tabs->setEditorPage(2);
        QVERIFY(tabs->removePage(2));
        QCOMPARE(tabs->tabPageNames(), (QStringList{"A", "B"}));
        QCOMPARE(pagesOf(*tabs), (QList<int>{0, 1, 1}));
        QCOMPARE(tabs->properties.value(QLatin1String("currentTab")), QJsonValue(1));
        QCOMPARE(tabs->editorPage, 1);
        QCOMPARE(tabs->properties.value(QLatin1String("_tabLayout_1")), QJsonValue(QStringLiteral("水平")));
    }

    // Moving page 0 to 2 maps the old indexes 0, 1, 2 to 2, 0, 1. Children, start page, shown page
    // and layout keys all have to go through the same mapping, or children would end up on a page
    // with another name or layout.
    void movingAPageMapsEveryIndex()
    {
        auto tabs = threePages();
        QVERIFY(tabs->movePage(0, 2));
        QCOMPARE(tabs->tabPageNames(), (QStringList{"B", "C", "A"}));
        QCOMPARE(pagesOf(*tabs), (QList<int>{2, 0, 1}));
        QCOMPARE(tabs->properties.value(QLatin1String("currentTab")), QJsonValue(2));
        QCOMPARE(tabs->editorPage, 2);
        QCOMPARE(tabs->properties.value(QLatin1String("_tabLayout_0")), QJsonValue(QStringLiteral("水平")));
        QCOMPARE(tabs->properties.value(QLatin1String("_tabLayout_1")), QJsonValue(QStringLiteral("垂直")));
        // Page A had no layout key, so its new index must have none either; a leftover key would
        // turn the free page into a column.
        QVERIFY(!tabs->properties.contains(QLatin1String("_tabLayout_2")));

        // The opposite move restores names, children and layout keys, which shows that the mapping
        // loses nothing.
        QVERIFY(tabs->movePage(2, 0));
        QCOMPARE(tabs->tabPageNames(), (QStringList{"A", "B", "C"}));
        QCOMPARE(pagesOf(*tabs), (QList<int>{0, 1, 2}));
        QCOMPARE(tabs->properties.value(QLatin1String("_tabLayout_2")), QJsonValue(QStringLiteral("垂直")));
    }

    // A blank name is replaced by a generated one whose number is the new index plus one, so index
    // 2 gives number 3. The loaded data has a layout key for page 2 before that page exists;
    // adding the page removes it, so that the new page starts free.
    void anUnnamedPageIsNumberedAndShown()
    {
        // The generated name depends on the language in force when addPage runs, so the scope has
        // to be alive for the call.
        LanguageScope chinese(QStringLiteral("zh_CN"));
        auto tabs = loadItem(R"({"type": "TabWidget", "properties": {"tabNames": "X\nY", "_tabLayout_2": "水平"}})");
        QSignalSpy pageChanged(tabs.get(), &CanvasItem::editorPageChanged);
        QCOMPARE(tabs->addPage(QStringLiteral("  ")), 2);
        QCOMPARE(tabs->tabPageNames(), (QStringList{"X", "Y", "页面3"}));
        QCOMPARE(tabs->editorPage, 2);
        QVERIFY(!tabs->properties.contains(QLatin1String("_tabLayout_2")));
        // The start page was never stored and stays so.
        QVERIFY(!tabs->properties.contains(QLatin1String("currentTab")));
        QCOMPARE(tabs->addPage(QStringLiteral(" Z ")), 3);
        QCOMPARE(tabs->tabPageNames().last(), QStringLiteral("Z"));
        // addPage changes editorPage without sending the signal, so a caller has to take the new
        // page from the returned index.
        QCOMPARE(pageChanged.size(), 0);
    }

    void anUnnamedPageIsNumberedInEnglish()
    {
        LanguageScope english(QStringLiteral("en_US"));
        auto tabs = loadItem(R"({"type": "TabWidget", "properties": {"tabNames": "X"}})");
        QCOMPARE(tabs->addPage(QString()), 1);
        QCOMPARE(tabs->tabPageNames().last(), QStringLiteral("Page 2"));
    }

    // A refused call reports false, or -1 from addPage, and must leave no partial change. One
    // snapshot is compared after the whole series, so a mismatch does not tell which call caused
    // it.
    void refusedPageOperationsChangeNothing()
    {
        auto tabs = threePages(1);
        const PageState before(*tabs);
        // addPage refuses a name with a line break even at its end, because a line break separates
        // names in tabNames. renamePage differs: it trims first and refuses only a break that
        // remains inside, as in "B\nC".
        QCOMPARE(tabs->addPage(QStringLiteral("new\n")), -1);
        QVERIFY(!tabs->renamePage(1, QStringLiteral("B")));
        // The comparison is made after trimming, so " B " equals the current name and counts as no
        // change.
        QVERIFY(!tabs->renamePage(1, QStringLiteral(" B ")));
        QVERIFY(!tabs->renamePage(1, QStringLiteral("  \t ")));
        QVERIFY(!tabs->renamePage(1, QStringLiteral("B\nC")));
        QVERIFY(!tabs->renamePage(3, QStringLiteral("D")));
        QVERIFY(!tabs->renamePage(-1, QStringLiteral("D")));
        QVERIFY(!tabs->removePage(3));
        QVERIFY(!tabs->removePage(-1));
        QVERIFY(!tabs->movePage(0, 0));
        QVERIFY(!tabs->movePage(-1, 1));
        QVERIFY(!tabs->movePage(0, 3));
        // "b" is already on page 1, so there is nothing to move.
        QVERIFY(!tabs->moveChildToTab(tabs->canvasChildren.at(1), 1));
        QVERIFY(!tabs->moveChildToTab(nullptr, 1));
        // An item that was never added to the container: its page must not be set by a container
        // it does not belong to.
        CanvasItem stranger(QStringLiteral("PushButton"), {}, QStringLiteral("s"), {});
        QVERIFY(!tabs->moveChildToTab(&stranger, 0));
        QVERIFY(PageState(*tabs) == before);

        auto single = loadItem(R"({"type": "TabWidget", "properties": {"tabNames": "Only"}})");
        const PageState alone(*single);
        // A page container keeps at least one page, so the only page cannot be removed.
        QVERIFY(!single->removePage(0));
        QVERIFY(PageState(*single) == alone);

        auto box = loadItem(R"({"type": "GroupBox"})");
        // A type without pages refuses the call and must not gain a tabNames property from it.
        QCOMPARE(box->addPage(QStringLiteral("P")), -1);
        QVERIFY(box->tabPageNames().isEmpty());
        QVERIFY(!box->properties.contains(QLatin1String("tabNames")));
    }

    void aRenameTrimsTheName()
    {
        auto tabs = threePages();
        QVERIFY(tabs->renamePage(2, QStringLiteral(" Last\n")));
        QCOMPARE(tabs->tabPageNames(), (QStringList{"A", "B", "Last"}));
        QCOMPARE(tabs->properties.value(QLatin1String("tabNames")), QJsonValue(QStringLiteral("A\nB\nLast")));
    }

    // Both rows contain no usable name: one is empty, the other has only blank lines.
    void blankTabNamesGiveOnePage_data()
    {
        QTest::addColumn<QString>("names");
        QTest::newRow("empty") << QString();
        QTest::newRow("blank lines") << QStringLiteral("  \n\n \t");
    }
    // With no usable name the container still offers one page under a default name. The child was
    // loaded for page 2 and must be pulled back to page 0, or it would sit on a page that can
    // never be shown.
    void blankTabNamesGiveOnePage()
    {
        QFETCH(QString, names);
        auto tabs = loadItem(R"({"type": "TabWidget", "children": [{"type": "PushButton", "tabIndex": 2}]})");
        tabs->setPropertyValue(QStringLiteral("tabNames"), names);
        QCOMPARE(tabs->tabPageNames(), QStringList{QStringLiteral("标签1")});
        QCOMPARE(tabs->canvasChildren.first()->tabIndex, 0);
        QVERIFY(!tabs->removePage(0));
    }

    // A target past the end is clamped, so 9 becomes page 2. The container then shows that page,
    // because the moved child would otherwise vanish from view.
    void aChildMovedToAnotherTabIsShown()
    {
        auto tabs = threePages();
        QSignalSpy pageChanged(tabs.get(), &CanvasItem::editorPageChanged);
        CanvasItem *a = tabs->canvasChildren.first();
        QVERIFY(tabs->moveChildToTab(a, 9));
        QCOMPARE(a->tabIndex, 2);
        QCOMPARE(tabs->editorPage, 2);
        QCOMPARE(pageChanged.size(), 1);
        QVERIFY(a->isVisible());
        // Page 2 is stacked vertically in the saved order: "a" first, then "c".
        const qreal top = tabs->hostedWidget()->contentTop();
        QCOMPARE(a->pos(), QPointF(8, top));
        QCOMPARE(tabs->canvasChildren.at(2)->pos(), QPointF(8, top + a->itemSize.height() + 8));
    }

    // Page 7 is clamped to the last page, 2. A negative page, or none given, means the page shown
    // at that moment: with page 1 shown, -4 gives 1 and not 0.
    void addChildOnAPageContainerClampsThePage()
    {
        auto tabs = threePages();
        auto *late = placeItem(QStringLiteral("Label"), 10, 40, 60, 30, tabs.get(), 7);
        QCOMPARE(late->tabIndex, 2);
        tabs->setEditorPage(1);
        auto *shown = placeItem(QStringLiteral("Label"), 10, 40, 60, 30, tabs.get());
        QCOMPARE(shown->tabIndex, 1);
        auto *first = placeItem(QStringLiteral("Label"), 10, 40, 60, 30, tabs.get(), -4);
        QCOMPARE(first->tabIndex, 1);
    }
};

// The class is declared with Q_OBJECT in a source file, so the moc output has to be included after
// it; otherwise its meta-object code would be missing when linking.
TMSL_TEST_MAIN(TstCanvasItemLayout)
#include "tst_canvas_item_layout.moc"
