// The design page's right-click handling on the real canvas: which item a click on the canvas is
// about, which entries the item menu offers for it, and what the container entries do to the
// canvas and the undo history.

#include "studio/designer_page.h"

#include "designer/canvas/widget_outline.h"
#include "designer/properties/property_editor.h"
#include "kit/menu/round_menu.h"
#include "studio/design_view.h"
#include "tests/studio/designer_page_fixture.h"
#include "tests/support/test_main.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDir>
#include <QListWidget>
#include <QPointer>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// A group of three labels, a group with one label, a two-page tab widget showing its second page
// (p0 on the first page lies exactly under p1, hidden) and a tab widget with a single page.
QJsonArray menuCanvas()
{
    // The three labels are given in the order a, b, c, and that order decides which moves the menu
    // offers: a has no sibling before it, c has none after it, and b sits between two.
    const QJsonObject group = withChildren(
        widgetNode("GroupBox", "group", {}, geometry(40, 40, 300, 300)),
        {widgetNode("Label", "a"), widgetNode("Label", "b"), widgetNode("Label", "c")});
    const QJsonObject single =
        withChildren(widgetNode("GroupBox", "single", {}, geometry(40, 400, 300, 200)), {widgetNode("Label", "only")});
    // currentTab is 1, so p1 and p1b are on the shown page and p0 is on the hidden page 0. p0 has
    // the same rectangle as p1 and comes last among the children, so a hit test that ignored pages
    // could pick it for a click meant for p1.
    const QJsonObject tabs = withChildren(
        widgetNode("TabWidget", "tabs", {{"tabNames", "A\nB"}, {"currentTab", 1}}, geometry(400, 40, 400, 300)),
        {onPage(widgetNode("PushButton", "p1", {}, geometry(20, 80, 100, 30)), 1),
         onPage(widgetNode("PushButton", "p1b", {}, geometry(20, 160, 100, 30)), 1),
         onPage(widgetNode("PushButton", "p0", {}, geometry(20, 80, 100, 30)), 0)});
    const QJsonObject onePage = withChildren(
        widgetNode("TabWidget", "onepage", {{"tabNames", "A"}}, geometry(400, 400, 300, 200)),
        {widgetNode("PushButton", "lone", {}, geometry(20, 80, 100, 30))});
    return {group, single, tabs, onePage};
}

// Finds the menu by object name anywhere below the page and returns null when none is open. The
// page side owns the menu, so callers must not put the result in an owning pointer.
LumoraQt::RoundMenu *openMenu(const DesignerPage &page)
{
    return page.findChild<LumoraQt::RoundMenu *>(QStringLiteral("itemContextMenu"));
}

// The rows of a menu as the user reads them: entry texts, "-" for separators and ">" before a
// sub-menu's title.
QStringList menuRows(const LumoraQt::RoundMenu *menu)
{
    QStringList rows;
    const QListWidget *view = menu->view();
    for (int row = 0; row < view->count(); ++row) {
        // A row's user data holds either a sub-menu pointer or an action pointer. Asking the
        // variant for the wrong pointer type gives null, so a row with neither falls through to
        // the separator mark.
        const QVariant data = view->item(row)->data(Qt::UserRole);
        if (auto *sub = data.value<LumoraQt::RoundMenu *>())
            rows.append(QStringLiteral(">") + sub->title());
        else if (auto *action = data.value<QAction *>())
            rows.append(action->text());
        else
            rows.append(QStringLiteral("-"));
    }
    return rows;
}

// Returns the first action whose text matches exactly, or null. Tests use the null to prove that
// an entry is absent; those that trigger the result directly need the entry to be in the menu.
QAction *entry(const LumoraQt::RoundMenu *menu, const QString &text)
{
    const QList<QAction *> actions = menu->menuActions();
    for (QAction *action : actions)
        if (action->text() == text)
            return action;
    return nullptr;
}

// Right-clicks the view at the scene point, as the user's click arrives.
void rightClick(DesignerPage &page, const QPointF &scenePoint)
{
    // The event goes to the viewport because a scroll area's mouse and context menu positions are
    // in viewport coordinates, which is also what mapFromScene returns.
    QWidget *viewport = page.designView()->viewport();
    const QPoint position = page.designView()->mapFromScene(scenePoint);
    // sendEvent delivers at once and does not take ownership, so the event can live on the stack
    // and the selection and menu can be checked as soon as this returns.
    QContextMenuEvent event(QContextMenuEvent::Mouse, position, viewport->mapToGlobal(position));
    QApplication::sendEvent(viewport, &event);
}

// Works in scene coordinates, so it is right for a child nested in a container as well as for a
// top-level item.
QPointF centreOf(const CanvasItem *item)
{
    return item->sceneBoundingRect().center();
}

} // namespace

// Every test gets a fresh page whose history already holds the opening state as its one step. A
// count of 2 in the tests below therefore means that one change was recorded.
class TestDesignerPageContextMenu : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_shown = std::make_unique<ShownDesignerPage>(menuCanvas());
        // With the identity transform one scene unit is one pixel, so click positions do not
        // depend on a zoom the page may have chosen. Centring near the middle of the four
        // containers brings them around the middle of the view.
        m_shown->page.designView()->setTransform(QTransform());
        m_shown->page.designView()->centerOn(450, 350);
    }

    // Runs after failed tests too, when a menu may still be open. The menu is found through the
    // page, so it has to be deleted before the page is; deleting it also takes it off its parent's
    // list of children, so it is not deleted twice.
    void cleanup()
    {
        if (LumoraQt::RoundMenu *menu = openMenu(m_shown->page))
            delete menu;
        m_shown.reset();
    }

    void rightClickChoosesTheItemAndItsEntries_data()
    {
        QTest::addColumn<QString>("clicked");
        QTest::addColumn<QStringList>("selectedBefore");
        QTest::addColumn<QStringList>("selectedAfter");
        QTest::addColumn<QStringList>("rows");

        // The shared start ends with the separator, which appears only when container entries
        // follow. The rows for a multi-selection and for empty canvas therefore spell out their
        // entries without it.
        const QStringList common{"复制", "粘贴", "删除", "-"};
        QTest::newRow("an unselected child is selected alone with its container entries")
            << "b" << QStringList{"tabs"} << QStringList{"b"}
            << common + QStringList{"移出容器", "在容器内上移", "在容器内下移", "选中父容器"};
        // b is already part of the selection, so the click must not reduce it to b alone, and with
        // two items selected there is no single item for container entries to act on.
        QTest::newRow("one item of a multi-selection keeps it and gets the clipboard only")
            << "b" << QStringList{"a", "b"} << QStringList{"a", "b"} << QStringList{"复制", "粘贴", "删除"};
        // The empty id matches no item, so the test keeps its default click point on bare canvas.
        QTest::newRow("empty canvas with nothing selected offers paste only")
            << "" << QStringList{} << QStringList{} << QStringList{"粘贴"};
        QTest::newRow("the first child only moves down")
            << "a" << QStringList{} << QStringList{"a"} << common + QStringList{"移出容器", "在容器内下移", "选中父容器"};
        QTest::newRow("the last child only moves up")
            << "c" << QStringList{} << QStringList{"c"} << common + QStringList{"移出容器", "在容器内上移", "选中父容器"};
        QTest::newRow("an only child does not move")
            << "only" << QStringList{} << QStringList{"only"} << common + QStringList{"移出容器", "选中父容器"};
        // p1 comes first in the tab widget, so it can move down but not up. The page sub-menu
        // stands between the moves and the parent entry.
        QTest::newRow("a visible child on page two, not the hidden one under it, with the page menu")
            << "p1" << QStringList{} << QStringList{"p1"}
            << common + QStringList{"移出容器", "在容器内下移", ">移动到分页", "选中父容器"};
        QTest::newRow("a tab widget of one page has no page menu")
            << "lone" << QStringList{} << QStringList{"lone"} << common + QStringList{"移出容器", "选中父容器"};
        // The group lies directly on the canvas, so it gets no entries for leaving a parent,
        // moving inside one or selecting one.
        QTest::newRow("a container with children can select them")
            << "single" << QStringList{} << QStringList{"single"} << common + QStringList{"选中子控件"};
    }

    void rightClickChoosesTheItemAndItsEntries()
    {
        QFETCH(QString, clicked);
        QFETCH(QStringList, selectedBefore);
        QFETCH(QStringList, selectedAfter);
        QFETCH(QStringList, rows);
        DesignScene *scene = m_shown->scene();
        scene->selectIds(selectedBefore);

        // The containers reach to about x 800 and y 600, so this point is clear of all of them and
        // serves the row without an item.
        QPointF point(1150, 780);
        // For the group "single" at (40, 400), 300 by 200, the click lands near (190, 594), below
        // its label.
        if (const CanvasItem *item = m_shown->item(clicked)) {
            // A container's middle may be covered by children: its bottom edge is its own.
            point = item->canvasChildren.isEmpty() ? centreOf(item)
                                                   : QPointF(centreOf(item).x(), item->sceneBoundingRect().bottom() - 6);
        }
        rightClick(m_shown->page, point);

        QCOMPARE(selectedIds(scene), selectedAfter);
        LumoraQt::RoundMenu *menu = openMenu(m_shown->page);
        QVERIFY(menu);
        QCOMPARE(menuRows(menu), rows);
    }

    void thePageMenuDisablesTheItemsOwnPage()
    {
        m_shown->scene()->selectIds({"p1"});
        // With a null argument the menu is built for the current selection. The caller owns the
        // result, and as a local it is gone before cleanup destroys the page.
        std::unique_ptr<LumoraQt::RoundMenu> menu(m_shown->page.buildItemContextMenu(nullptr));
        QCOMPARE(menu->subMenus().size(), 1);
        const LumoraQt::RoundMenu *pages = menu->subMenus().constFirst();
        QCOMPARE(menuRows(pages), (QStringList{"A", "B"}));
        // p1 is on page index 1, so B is its own page and is disabled, while A stays available as
        // a target.
        QVERIFY(pages->menuActions().at(0)->isEnabled());
        QVERIFY(!pages->menuActions().at(1)->isEnabled());

        QSignalSpy modified(m_shown->scene(), &DesignScene::modified);
        // trigger runs the connected handler before it returns, so the new page, the one modified
        // signal and the one added history step can be checked without an event loop.
        pages->menuActions().at(0)->trigger();
        QCOMPARE(m_shown->item("p1")->tabIndex, 0);
        QCOMPARE(modified.size(), 1);
        QCOMPARE(m_shown->page.historySteps().size(), 2);
    }

    void pullingOutKeepsTheCanvasPositionOnTheGridAsOneStep()
    {
        CanvasItem *child = m_shown->item("b");
        // Taken before the entry runs, because leaving the group changes what the item's own
        // position is relative to.
        const QPointF before = child->scenePos();
        m_shown->scene()->selectIds({"b"});
        std::unique_ptr<LumoraQt::RoundMenu> menu(m_shown->page.buildItemContextMenu(child));
        QSignalSpy changed(m_shown->scene(), &DesignScene::itemPropertiesChanged);

        entry(menu.get(), "移出容器")->trigger();

        QVERIFY(!child->parentContainer);
        QVERIFY(!m_shown->item("group")->canvasChildren.contains(child));
        const int grid = m_shown->scene()->gridSize();
        // Without a parent container pos is in scene coordinates, so it can be compared with the
        // old scene position snapped per axis. On a grid of 10, for example, 63 gives 6.3, then 6,
        // then 60.
        QCOMPARE(child->pos(), QPointF(roundHalfAway(before.x() / grid) * grid, roundHalfAway(before.y() / grid) * grid));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.at(0).at(0).value<CanvasItem *>(), child);
        QCOMPARE(m_shown->page.historySteps().size(), 2);
        // The step has an empty label, so a later change does not merge into it and undo takes
        // back the pull-out by itself.
        QCOMPARE(m_shown->page.lastChangeLabel(), QString());
    }

    void movesInTheContainerChangeTheOrderAsStepsOfTheirOwn()
    {
        m_shown->scene()->selectIds({"b"});
        std::unique_ptr<LumoraQt::RoundMenu> down(m_shown->page.buildItemContextMenu(nullptr));
        entry(down.get(), "在容器内下移")->trigger();
        // Reads the children anew at each call, so the same lambda shows the order after every
        // move.
        const auto order = [this] {
            QStringList ids;
            for (const CanvasItem *child : m_shown->item("group")->canvasChildren)
                ids.append(child->id);
            return ids;
        };
        QCOMPARE(order(), (QStringList{"a", "c", "b"}));

        // The entries are chosen when the menu is built, so a new one is needed: b is now last and
        // must not be offered a move down.
        std::unique_ptr<LumoraQt::RoundMenu> up(m_shown->page.buildItemContextMenu(nullptr));
        QVERIFY(!entry(up.get(), "在容器内下移"));
        // The same menu is used twice, and each trigger works from the order at that moment: a c b
        // becomes a b c, then b a c.
        entry(up.get(), "在容器内上移")->trigger();
        entry(up.get(), "在容器内上移")->trigger();
        QCOMPARE(order(), (QStringList{"b", "a", "c"}));
        // Two steps with empty labels never merge.
        QCOMPARE(m_shown->page.historySteps().size(), 4);
    }

    void selectionEntriesSelectTheParentOrTheShownChildren_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("selected");
        QTest::newRow("parent of a child") << "p1b" << "选中父容器" << QStringList{"tabs"};
        QTest::newRow("children of a group") << "group" << "选中子控件" << QStringList{"a", "b", "c"};
        // The tab widget has three children, but p0 is on the hidden page and must stay out of the
        // selection.
        QTest::newRow("only the shown page's children of a tab widget") << "tabs" << "选中子控件" << QStringList{"p1", "p1b"};
    }

    void selectionEntriesSelectTheParentOrTheShownChildren()
    {
        QFETCH(QString, item);
        QFETCH(QString, text);
        QFETCH(QStringList, selected);
        m_shown->scene()->selectIds({item});
        std::unique_ptr<LumoraQt::RoundMenu> menu(m_shown->page.buildItemContextMenu(nullptr));
        entry(menu.get(), text)->trigger();
        QCOMPARE(selectedIds(m_shown->scene()), selected);
        // Selecting is not a change to the project, so the history still holds just the opening
        // state.
        QCOMPARE(m_shown->page.historySteps().size(), 1);
    }

    void deleteRemovesTheSelectionTheFormShowsAsOneStep()
    {
        m_shown->scene()->selectIds({"b"});
        QCOMPARE(m_shown->page.propertyPanel()->item, m_shown->item("b"));
        std::unique_ptr<LumoraQt::RoundMenu> menu(m_shown->page.buildItemContextMenu(nullptr));

        entry(menu.get(), "删除")->trigger();

        QVERIFY(!m_shown->item("b"));
        // The form must let go of the item, or it would go on editing one that is no longer on the
        // canvas.
        QVERIFY(!m_shown->page.propertyPanel()->item);
        QCOMPARE(m_shown->scene()->selectedCanvasItems().size(), 0);
        QCOMPARE(m_shown->page.historySteps().size(), 2);
    }

    void entriesOfADeletedItemDoNothing()
    {
        m_shown->scene()->selectIds({"b"});
        // The menu is built while b still exists and is kept past the deletion. b is the middle
        // child, so all three entries triggered below are present.
        std::unique_ptr<LumoraQt::RoundMenu> menu(m_shown->page.buildItemContextMenu(nullptr));
        m_shown->scene()->deleteSelected();
        QVERIFY(!m_shown->item("b"));
        // Counted after the deletion, so any step the deletion itself recorded does not disturb
        // the comparison.
        const int steps = int(m_shown->page.historySteps().size());

        for (const char *text : {"移出容器", "在容器内上移", "在容器内下移"})
            entry(menu.get(), QString::fromUtf8(text))->trigger();
        QCOMPARE(m_shown->page.historySteps().size(), steps);
        QCOMPARE(m_shown->item("group")->canvasChildren.size(), 2);
    }

    void theOutlineOpensTheSameMenu()
    {
        CanvasItem *child = m_shown->item("a");
        m_shown->scene()->selectIds({"a"});
        // Emitting the outline's signal directly tests the page's connection to it without needing
        // a click on a row of the outline.
        Q_EMIT m_shown->page.widgetOutline()->itemContextMenuRequested(child, QPoint(300, 300));
        LumoraQt::RoundMenu *menu = openMenu(m_shown->page);
        QVERIFY(menu);
        QVERIFY(entry(menu, "移出容器"));
        // The menu goes when it closes.
        QPointer<LumoraQt::RoundMenu> watched = menu;
        menu->close();
        // The menu may be deleted later from the event loop, so the check keeps processing events
        // until the guarded pointer turns null. A raw pointer could not show that.
        QTRY_VERIFY(!watched);
    }

    // Writes a picture of the menu to the current folder for people to look at. The test passes
    // once the file is saved; the pixels are not compared with anything.
    void menuPicture()
    {
        m_shown->scene()->selectIds({"p1"});
        rightClick(m_shown->page, centreOf(m_shown->item("p1")));
        LumoraQt::RoundMenu *menu = openMenu(m_shown->page);
        QVERIFY(menu);
        // The drop-down animation ends before the picture is taken.
        QTest::qWait(1200);
        QVERIFY(menu->grab().save(QDir::current().absoluteFilePath(QStringLiteral("item_context_menu.png"))));
    }

private:
    std::unique_ptr<ShownDesignerPage> m_shown;
};

// The class with Q_OBJECT is defined in this source file, so its generated moc code has to be
// included after it.
TMSL_TEST_MAIN(TestDesignerPageContextMenu)
#include "tst_designer_page_context_menu.moc"
