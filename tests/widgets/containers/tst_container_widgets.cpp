// The page container (pages, navigation styles, page reports, content top, hits on the
// navigation), the keeper of its children on a running surface, and the plain containers and the
// separator.
#include "widgets/containers/container_widgets.h"

#include "kit/pivot/pivot.h"
#include "kit/tab/tab_view.h"
#include "kit/theme.h"
#include "runtime/automation_engine.h"
#include "runtime/runtime_context.h"
#include "runtime/runtime_surface.h"
#include "tests/support/test_main.h"
#include "tests/support/theme_scope.h"
#include "tests/widgets/widget_harness.h"
#include "widgets/display_helpers.h"
#include "widgets/widget_factory.h"

#include <QBoxLayout>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QScopeGuard>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <memory>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// A widget of the factory on a shown window, sized as a project would place it.
template <class Widget>
struct Shown {
    // Owns the whole tree: the widget is built as a child of this window, so destroying the window
    // destroys the widget too. Returning the struct by value moves the pointer and leaves both
    // objects where they are.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    // A plain pointer into the window's tree, null when building or showing failed. Tests check it
    // before they use the arrow operator, which does no check of its own.
    Widget *widget = nullptr;

    Widget *operator->() const { return widget; }
};

// Builds the widget through the factory inside a window 40 px larger each way and places it 20 px
// from the corner: for 400 x 300 the window is 440 x 340. The properties are applied before the
// widget is ever visible.
template <class Widget>
Shown<Widget> shown(const QString &type, const QJsonObject &properties, QSize size = QSize(400, 300))
{
    Shown<Widget> result;
    result.window->resize(size.width() + 40, size.height() + 40);
    // A type that is not of class Widget leaves a null pointer here; the window is then never
    // shown and the calling test stops at its null check.
    result.widget = dynamic_cast<Widget *>(buildHmiWidget(type, properties, result.window.get(), {}));
    if (result.widget) {
        result.widget->setGeometry(QRect(QPoint(20, 20), size));
        result.window->show();
        // Visibility, layout positions and mouse clicks need a window that is really on screen.
        // When it does not appear in time, the pointer is cleared so that the test fails at its
        // null check, not later at some misleading geometry.
        if (!QTest::qWaitForWindowExposed(result.window.get()))
            result.widget = nullptr;
    }
    return result;
}

// Shorthand for a shown page container. At the default size its own coordinates run from 0 to 399
// across and 0 to 299 down, which the fixed points in the hit tests rely on.
Shown<TabContainerWidget> pages(const QJsonObject &properties, QSize size = QSize(400, 300))
{
    return shown<TabContainerWidget>(QStringLiteral("TabWidget"), properties, size);
}

// Applies changed properties on top of the widget's own, as an edit during a run does.
void change(HmiWidget *widget, const QJsonObject &changes)
{
    // Starts from the widget's present set, so a key missing from the changes keeps its value. An
    // empty set of changes therefore applies the same properties a second time, which one test
    // uses on purpose.
    QJsonObject properties = widget->properties();
    for (auto it = changes.begin(); it != changes.end(); ++it)
        properties.insert(it.key(), it.value());
    widget->setProperties(properties);
}

// Reads the texts as the page stack stores them, so a doubled ampersand shows up doubled here
// although the tab paints just one.
QStringList tabTexts(const TabContainerWidget &container)
{
    QStringList texts;
    for (int i = 0; i < container.pageCount(); ++i)
        texts.append(container.pageStack()->tabText(i));
    return texts;
}

// The container must be an ancestor of the entry, as mapTo requires. The result is in the
// container's coordinates, the ones navigationPageAt is given in these tests.
QPoint centreIn(QWidget *entry, QWidget *container)
{
    return entry->mapTo(container, entry->rect().center());
}

// A style whose page area starts far above the page stack.
class NoContentsStyle : public QProxyStyle {
public:
    QRect subElementRect(SubElement element, const QStyleOption *option, const QWidget *widget) const override
    {
        // Just the page area is moved, to y = -1000; other elements still come from the base
        // style, so the tabs keep their usual geometry.
        if (element == SE_TabWidgetTabContents)
            return QRect(0, -1000, 10, 10);
        return QProxyStyle::subElementRect(element, option, widget);
    }
};

// The widget painted alone on a transparent image.
QImage painted(QWidget *widget)
{
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    // The image starts with undefined pixels. Cleared to transparent, a pixel that the widget does
    // not paint keeps alpha 0, which the tests read as "nothing drawn here".
    image.fill(Qt::transparent);
    // Passing DrawChildren alone leaves out the window background that render would otherwise fill
    // in. With that background the alpha checks on empty spots would fail.
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// The expected sheet, compared character by character, so spaces and order count. The places are:
// %1 border, %2 tab text, %3 tab background, %4 text of the selected or hovered tab, %5 selected
// background, %6 pane background, %7 the line on top of the selected tab. A single call of arg
// with seven texts fills them in one pass, repeated ones included.
const QString kSheet = QStringLiteral(
    "QTabWidget#hmiTabs::pane { border: 1px solid %1; border-radius: 6px; background: %6; top: -1px; }"
    "QTabWidget#hmiTabs > QTabBar::tab { color: %2; background: %3; padding: 6px 14px; margin-right: 2px; "
    "border: 1px solid transparent; border-top-left-radius: 5px; border-top-right-radius: 5px; }"
    "QTabWidget#hmiTabs > QTabBar::tab:selected { color: %4; background: %5; border-color: %1; "
    "border-bottom-color: %5; border-top: 2px solid %7; }"
    "QTabWidget#hmiTabs > QTabBar::tab:hover:!selected { color: %4; }"
    "QTabWidget#hmiTabs > QWidget > QWidget { background: transparent; }");

} // namespace

// QtTest runs the private slots, and a slot ending in _data supplies the rows for the slot of the
// same name. Each test builds its own widgets and keeps nothing in the class, so no test depends
// on another having run.
class TestContainerWidgets : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void pagesFollowTheNames_data()
    {
        QTest::addColumn<QString>("names");
        QTest::addColumn<QStringList>("tabs");
        // A container is never left without a page here: with no usable name it falls back to a
        // single page with a default name.
        QTest::newRow("empty") << QString() << QStringList{"标签1"};
        QTest::newRow("blank lines only") << QStringLiteral("  \n\t\n ") << QStringList{"标签1"};
        QTest::newRow("trimmed, blanks dropped") << QStringLiteral(" 总览 \n\n参数\n报警 ")
                                                 << QStringList{"总览", "参数", "报警"};
        // A tab bar takes a single ampersand as the mark of a shortcut letter and would hide it,
        // so "A&B" has to reach the stack as "A&&B".
        QTest::newRow("an ampersand is shown as written") << QStringLiteral("A&B") << QStringList{"A&&B"};
    }
    void pagesFollowTheNames()
    {
        QFETCH(QString, names);
        QFETCH(QStringList, tabs);
        // Built without a parent, so the unique pointer is the sole owner. The names can be
        // checked without showing the widget.
        std::unique_ptr<HmiWidget> built(buildHmiWidget("TabWidget", {{"tabNames", names}}, nullptr, {}));
        auto *container = dynamic_cast<TabContainerWidget *>(built.get());
        QVERIFY(container);
        QCOMPARE(tabTexts(*container), tabs);
        QCOMPARE(container->pageStack()->objectName(), QStringLiteral("hmiTabs"));
        for (int i = 0; i < container->pageCount(); ++i) {
            // The host of children for index i is page i itself. Its object name counts from 0,
            // although the default tab text counts from 1.
            QWidget *page = container->childHost(i);
            QCOMPARE(page->objectName(), QStringLiteral("tabPage%1").arg(i));
            QVERIFY(page->testAttribute(Qt::WA_TranslucentBackground));
        }
    }

    void theStartPageIsClamped_data()
    {
        QTest::addColumn<int>("currentTab");
        QTest::addColumn<int>("page");
        // With the three default pages the valid indexes are 0 to 2, so 7 becomes 2 and -2 becomes
        // 0.
        QTest::newRow("past the last") << 7 << 2;
        QTest::newRow("negative") << -2 << 0;
        QTest::newRow("in range") << 1 << 1;
    }
    void theStartPageIsClamped()
    {
        QFETCH(int, currentTab);
        QFETCH(int, page);
        std::unique_ptr<HmiWidget> built(buildHmiWidget("TabWidget", {{"currentTab", currentTab}}, nullptr, {}));
        auto *container = dynamic_cast<TabContainerWidget *>(built.get());
        QVERIFY(container);
        // The rows assume this default count; with another number of default pages the expected
        // index for 7 would change.
        QCOMPARE(container->pageCount(), 3);
        QCOMPARE(container->currentPage(), page);
        // The unclamped number goes in here: childHost(7) must give the page at index 2 and
        // childHost(-2) the one at 0. A child with a page index out of range thus still finds a
        // host.
        QCOMPARE(container->childHost(currentTab), container->pageStack()->widget(page));
    }

    // An unknown style name must leave the stack's own tab bar in charge, with no separate
    // navigation widget and neither of the two kinds of replacement in the tree.
    void anUnknownStyleIsClassicTabs()
    {
        Shown<TabContainerWidget> container = pages({{"navigationStyle", "花哨导航"}});
        QVERIFY(container.widget);
        QTabBar *bar = container->pageStack()->tabBar();
        QVERIFY(bar->isVisible());
        QCOMPARE(container->navigationWidget(), nullptr);
        QCOMPARE(container->findChild<QWidget *>("hmiNavigationScroll"), nullptr);
        QCOMPARE(container->findChild<QWidget *>("hmiDocumentTabs"), nullptr);
        // tabRect is given in the bar's coordinates, while the hit test works in the container's,
        // so the centre is mapped first.
        const QPoint second = bar->mapTo(container.widget, bar->tabRect(1).center());
        QCOMPARE(container->navigationPageAt(second), 1);
        // This point is in the page area, well below the tabs, where a hit must not count as
        // navigation.
        QCOMPARE(container->navigationPageAt(QPoint(200, 200)), -1);
    }

    void switchingTheStyleRebuildsTheNavigationOnlyWhenItChanged()
    {
        Shown<TabContainerWidget> container = pages({{"navigationStyle", "下划线导航"}});
        QVERIFY(container.widget);
        // The guarded pointer turns null once the object is deleted, so the later check proves
        // that the old navigation is gone and not merely hidden.
        QPointer<QWidget> scroll = container->findChild<QWidget *>("hmiNavigationScroll");
        QVERIFY(scroll);
        QVERIFY(scroll->findChild<LumoraQt::Pivot *>("hmiPageNavigation"));
        QVERIFY(!container->pageStack()->tabBar()->isVisible());

        change(container.widget, {{"navigationStyle", "文档页签"}});
        // No event loop has run since the change, so the old navigation must already be deleted
        // when setProperties returns; a deferred deletion would fail here.
        QVERIFY(scroll.isNull());
        auto *documentTabs = container->findChild<LumoraQt::TabBar *>("hmiDocumentTabs");
        QVERIFY(documentTabs);
        // The navigation is the first item of the container's layout. The stack's own bar has to
        // be hidden at the same time, or two rows of tabs would show.
        QCOMPARE(container->layout()->itemAt(0)->widget(), documentTabs);
        QCOMPARE(container->navigationWidget(), documentTabs);
        QVERIFY(documentTabs->isVisible());
        QVERIFY(!container->pageStack()->tabBar()->isVisible());
        // With an ignored width the bar's size hint cannot widen the container, however many or
        // long the names are; the height stays fixed.
        QCOMPARE(documentTabs->sizePolicy().horizontalPolicy(), QSizePolicy::Ignored);
        QCOMPARE(documentTabs->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
        QCOMPARE(documentTabs->count(), 3);
        // The route key is the page index written as text. Other tests look entries up by such
        // keys, for example "1" for the second page.
        QCOMPARE(documentTabs->tabItem(2)->routeKey(), QStringLiteral("2"));
        QVERIFY(!documentTabs->tabsClosable());
        QVERIFY(!documentTabs->isMovable());

        // Unchanged properties, or the start page alone, keep the navigation.
        change(container.widget, {});
        QCOMPARE(container->navigationWidget(), documentTabs);
        change(container.widget, {{"currentTab", 2}});
        // The same object must survive a change of start page, yet both the stack and the
        // navigation have to move to index 2.
        QCOMPARE(container->navigationWidget(), documentTabs);
        QCOMPARE(container->currentPage(), 2);
        QCOMPARE(documentTabs->currentIndex(), 2);

        change(container.widget, {{"navigationStyle", "经典选项卡"}});
        // Back to classic tabs there is no navigation widget at all, and the stack's own bar,
        // hidden until now, has to become visible again.
        QCOMPARE(container->navigationWidget(), nullptr);
        QVERIFY(container->pageStack()->tabBar()->isVisible());
    }

    void documentTabsAreAsWideAsTheLongestName_data()
    {
        QTest::addColumn<QString>("names");
        // The expected width is the longest name's advance plus 48, held between 96 and 200. A
        // name of 400 px would need 448 and gets 200; a name of 10 px would need 58 and gets 96.
        // The row with -1 is worked out at run time because it depends on the font.
        QTest::addColumn<int>("expected"); // -1: the advance of "参数设置页" plus 48
        QTest::newRow("a name of 400 px") << QString(60, QLatin1Char('W')) << 200;
        QTest::newRow("all names narrow") << QStringLiteral("a\nb\nc") << 96;
        QTest::newRow("in between") << QStringLiteral("a\n参数设置页") << -1;
    }
    void documentTabsAreAsWideAsTheLongestName()
    {
        QFETCH(QString, names);
        QFETCH(int, expected);
        std::unique_ptr<HmiWidget> built(
            buildHmiWidget("TabWidget", {{"navigationStyle", "文档页签"}, {"tabNames", names}}, nullptr, {}));
        auto *bar = built->findChild<LumoraQt::TabBar *>("hmiDocumentTabs");
        QVERIFY(bar);
        const QFontMetrics metrics(bar->font());
        // The other two branches check that the font in use really puts the row in its case: the
        // long name must be at least 400 px wide, and the narrow one under 48, since 48 + 48 is
        // exactly the lower limit of 96.
        if (expected < 0)
            expected = metrics.horizontalAdvance(QStringLiteral("参数设置页")) + 48;
        else if (expected == 200)
            QVERIFY(metrics.horizontalAdvance(names) >= 400);
        else
            QVERIFY(metrics.horizontalAdvance(QStringLiteral("a")) < 48);
        QCOMPARE(bar->tabMaximumWidth(), expected);
    }

    // The three styles with a navigation widget of their own. In these the stack and the
    // navigation hold a current page each, so a missing guard between them would show as repeated
    // signals.
    void choosingAPageInTheNavigationChangesTheStackOnce_data()
    {
        QTest::addColumn<QString>("style");
        QTest::newRow("underline") << QStringLiteral("下划线导航");
        QTest::newRow("segmented") << QStringLiteral("分段导航");
        QTest::newRow("document") << QStringLiteral("文档页签");
    }
    void choosingAPageInTheNavigationChangesTheStackOnce()
    {
        QFETCH(QString, style);
        Shown<TabContainerWidget> container = pages({{"navigationStyle", style}});
        QVERIFY(container.widget);
        // Created after the container is built, so changes made while the pages were set up are
        // not counted.
        QSignalSpy stack(container->pageStack(), &QTabWidget::currentChanged);
        QWidget *entry = nullptr;
        std::unique_ptr<QSignalSpy> echo;
        // The underline and segmented styles are both found as a Pivot under this name; the
        // document style has a tab bar instead. The spy on the navigation's own signal is kept for
        // the second half of the test.
        if (auto *pivot = container->findChild<LumoraQt::Pivot *>("hmiPageNavigation")) {
            entry = pivot->item("1");
            echo = std::make_unique<QSignalSpy>(pivot, &LumoraQt::Pivot::currentItemChanged);
        } else if (auto *bar = container->findChild<LumoraQt::TabBar *>("hmiDocumentTabs")) {
            entry = bar->tabItem(1);
            echo = std::make_unique<QSignalSpy>(bar, &LumoraQt::TabBar::currentChanged);
        }
        QVERIFY(entry);
        // A real click on the second entry must go through once: one change of the stack, one
        // signal of the navigation, and no further round between the two.
        QTest::mouseClick(entry, Qt::LeftButton, {}, entry->rect().center());
        QCOMPARE(stack.size(), 1);
        QCOMPARE(container->currentPage(), 1);
        QCOMPARE(echo->size(), 1);
        // Changed from elsewhere, the navigation follows without a signal of its own.
        container->pageStack()->setCurrentIndex(2);
        QCOMPARE(echo->size(), 1);
        if (auto *pivot = container->findChild<LumoraQt::Pivot *>("hmiPageNavigation"))
            QCOMPARE(pivot->currentItem(), QStringLiteral("2"));
        else
            QCOMPARE(container->findChild<LumoraQt::TabBar *>("hmiDocumentTabs")->currentIndex(), 2);
        // Two changes in total, one from the click and one from the direct call. A third would
        // mean that the navigation, while following, had set the stack again.
        QCOMPARE(stack.size(), 2);
    }

    // Starts on page 2 so that ending on page 0 is a real change and cannot be the initial state.
    void aRouteKeyThatIsNoNumberShowsTheFirstPage()
    {
        Shown<TabContainerWidget> container = pages({{"navigationStyle", "下划线导航"}, {"currentTab", 2}});
        QVERIFY(container.widget);
        auto *pivot = container->findChild<LumoraQt::Pivot *>("hmiPageNavigation");
        QVERIFY(pivot);
        // The extra entry goes straight into the navigation, so the stack has no page for it. Its
        // key cannot be read as an index, and selecting it must still lead to a page that exists.
        pivot->addItem("seite", "extra");
        pivot->setCurrentItem("seite");
        QCOMPARE(container->currentPage(), 0);
    }

    // Attached, a page change fires the page rules of the project; detached (the design canvas)
    // the container reports nothing.
    void pageChangesReachTheAutomationEngineOnlyWhileAttached()
    {
        // Declared before the project, so it outlives it: locals are destroyed in reverse order.
        WidgetFactoryScope factory;
        RunningProject running;
        Project project = projectOf({widgetNode("t", "TabWidget", geometryOf(0, 0, 400, 300))});
        // The rule adds 1 instead of setting a fixed value, so the count tells how often the page
        // was entered, and a page change reported twice would show as 2.
        const QJsonArray setCount{QJsonObject{{"kind", "setParameter"}, {"target", "count"},
                                              {"expression", "T['count'] + 1"}}};
        project.logic = QJsonObject{
            {"points", QJsonArray{QJsonObject{{"name", "count"}, {"initialValue", 0}}}},
            {"rules", QJsonArray{QJsonObject{{"trigger", "pageEnter"}, {"tabWidgetId", "t"}, {"tabIndex", 1},
                                             {"actions", setCount}}}}};
        running.build(project);
        auto *container = dynamic_cast<TabContainerWidget *>(running.context()->registeredWidget("t"));
        QVERIFY(container);
        const auto count = [&] { return running.context()->projectData()->sample("count").value.toInt(); };
        QCOMPARE(count(), 0);
        // Page 0 is showing at the start and has no rule. Moving to index 1 fires the rule once,
        // and the engine lists page 1 of this container as visible.
        container->pageStack()->setCurrentIndex(1);
        QCOMPARE(count(), 1);
        QCOMPARE(running.context()->automationEngine()->visiblePages(),
                 (QList<AutomationEngine::Page>{{"t", 1}}));

        // Going back while still attached makes the engine record page 0. The move to page 1 after
        // detaching then has two things to leave untouched: the count of 1 and that recorded page
        // 0.
        container->pageStack()->setCurrentIndex(0);
        container->detach();
        container->pageStack()->setCurrentIndex(1);
        QCOMPARE(count(), 1);
        QCOMPARE(running.context()->automationEngine()->visiblePages(),
                 (QList<AutomationEngine::Page>{{"t", 0}}));
    }

    // The page holds its children below the navigation; their design place is the container's.
    void childrenKeepTheirDesignPlaceWhenTheNavigationChanges()
    {
        WidgetFactoryScope factory;
        RuntimeSurface surface;
        surface.resize(640, 480);
        // The tab index places the label on the second page, while its geometry stays in the
        // coordinates of the whole container.
        const QJsonObject child = [] {
            QJsonObject node = widgetNode("l", "Label", geometryOf(40, 80, 60, 20));
            node.insert("tabIndex", 1);
            return node;
        }();
        // The container starts on page 1, the label's page, so that the label is laid out and
        // visible from the beginning.
        surface.build(projectOf({widgetNode("t", "TabWidget", geometryOf(10, 10, 400, 300), {child},
                                            {{"currentTab", 1}})}),
                      false);
        surface.show();
        QVERIFY(QTest::qWaitForWindowExposed(&surface));
        auto *container = dynamic_cast<TabContainerWidget *>(surface.context()->registeredWidget("t"));
        HmiWidget *label = surface.context()->registeredWidget("l");
        QVERIFY(container && label);
        QCOMPARE(label->parentWidget(), container->childHost(1));
        // The label's position within its page must differ with the height of the navigation;
        // mapped to the container it has to stay at (40, 80). The comparisons retry because
        // layouts settle in the event loop.
        const auto place = [&] { return label->mapTo(container, QPoint(0, 0)); };
        QTRY_COMPARE(place(), QPoint(40, 80));
        // The styles are switched one after another on the same container, so an error in the
        // correction of positions would add up from one round to the next.
        for (const char *style : {"下划线导航", "分段导航", "文档页签", "经典选项卡"}) {
            change(container, {{"navigationStyle", QString::fromUtf8(style)}});
            QTRY_COMPARE(place(), QPoint(40, 80));
            QCOMPARE(label->size(), QSize(60, 20));
        }
    }

    void fewerNamesMoveTheChildrenOfRemovedPagesToTheLastPage()
    {
        WidgetFactoryScope factory;
        RuntimeSurface surface;
        surface.resize(640, 480);
        QJsonArray children;
        for (int page = 0; page < 3; ++page) {
            // One label per page, at (20, 60), (120, 70) and (220, 80). The places differ, so
            // labels mixed up or moved after they share a page would be noticed.
            QJsonObject node = widgetNode(QStringLiteral("l%1").arg(page), "Label",
                                          geometryOf(20 + 100 * page, 60 + 10 * page, 80, 20));
            node.insert("tabIndex", page);
            children.append(node);
        }
        surface.build(projectOf({widgetNode("t", "TabWidget", geometryOf(0, 0, 400, 300), children,
                                            {{"navigationStyle", "分段导航"}})}),
                      false);
        surface.show();
        QVERIFY(QTest::qWaitForWindowExposed(&surface));
        auto *container = dynamic_cast<TabContainerWidget *>(surface.context()->registeredWidget("t"));
        QVERIFY(container);
        // Taken before the change, to watch the third page disappear. Its label must have been
        // moved out by then, because deleting a page deletes the children still on it.
        QPointer<QWidget> third = container->childHost(2);

        change(container, {{"tabNames", "唯一"}});
        QCOMPARE(container->pageCount(), 1);
        QTRY_VERIFY(third.isNull());
        for (int page = 0; page < 3; ++page) {
            HmiWidget *label = surface.context()->registeredWidget(QStringLiteral("l%1").arg(page));
            QVERIFY(label);
            // Labels from the first, second and third page now share the one page left. They must
            // be visible as well, since a widget given a new parent is hidden until it is shown
            // again.
            QCOMPARE(label->parentWidget(), container->childHost(0));
            QVERIFY(label->isVisible());
            QTRY_COMPARE(label->mapTo(container, QPoint(0, 0)), QPoint(20 + 100 * page, 60 + 10 * page));
        }
    }

    void contentTopOfThePlainContainers_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("top");
        // A card needs room for its title only when it has one, 28 instead of 8. The group keeps
        // 28 and the vertical and flex boxes keep 22 even when the title is empty.
        QTest::newRow("card without title") << "CardContainer" << QString() << 8;
        QTest::newRow("card with title") << "CardContainer" << QStringLiteral("状态") << 28;
        QTest::newRow("group") << "GroupBox" << QString() << 28;
        QTest::newRow("horizontal box") << "HBoxLayout" << QStringLiteral("x") << 22;
        QTest::newRow("vertical box") << "VBoxLayout" << QString() << 22;
        QTest::newRow("flex box") << "FlexLayout" << QString() << 22;
    }
    void contentTopOfThePlainContainers()
    {
        QFETCH(QString, type);
        QFETCH(QString, title);
        QFETCH(int, top);
        std::unique_ptr<HmiWidget> built(buildHmiWidget(type, {{"title", title}}, nullptr, {}));
        QVERIFY(built);
        QCOMPARE(built->contentTop(), top);
        // These containers have no pages: they hold their children themselves whatever index is
        // asked for, and report -1 as the current page.
        QCOMPARE(built->childHost(0), built.get());
        QCOMPARE(built->childHost(5), built.get());
        QCOMPARE(built->currentPage(), -1);
    }

    void contentTopOfAPageContainer()
    {
        Shown<TabContainerWidget> container = pages({{"navigationStyle", "下划线导航"}});
        QVERIFY(container.widget);
        // Below the navigation, where the pages start.
        const int top = container->contentTop();
        QVERIFY(top >= container->navigationWidget()->height());
        // The reported top must agree with where the first page really begins, give or take 2 px
        // for frames and rounding.
        QVERIFY(qAbs(top - container->childHost(0)->mapTo(container.widget, QPoint(0, 0)).y()) <= 2);

        // Classic tabs, the stack at the top, and a style whose page area starts above it; the
        // sheet goes so that the stack asks this style alone.
        change(container.widget, {{"navigationStyle", "经典选项卡"}});
        QTabWidget *stack = container->pageStack();
        QCOMPARE(stack->y(), 0);
        NoContentsStyle style;
        stack->setStyleSheet(QString());
        stack->setStyle(&style);
        // The style is a local object and the stack does not own it. It is destroyed before the
        // container, so the stack has to let go of it first; the guard, declared after the style,
        // runs before the style ends. It also covers a failing comparison, which returns early.
        const auto restore = qScopeGuard([stack] { stack->setStyle(nullptr); });
        // The style answers y = -1000 for the page area. Instead of a negative top the container
        // falls back to the fixed value 33.
        QCOMPARE(container->contentTop(), 33);
    }

    void navigationHitsOnlyItsEntries_data()
    {
        QTest::addColumn<QString>("style");
        QTest::newRow("underline") << QStringLiteral("下划线导航");
        QTest::newRow("document") << QStringLiteral("文档页签");
    }
    void navigationHitsOnlyItsEntries()
    {
        QFETCH(QString, style);
        Shown<TabContainerWidget> container = pages({{"navigationStyle", style}});
        QVERIFY(container.widget);
        QWidget *entry = nullptr;
        if (auto *pivot = container->findChild<LumoraQt::Pivot *>("hmiPageNavigation"))
            entry = pivot->item("1");
        else if (auto *bar = container->findChild<LumoraQt::TabBar *>("hmiDocumentTabs"))
            entry = bar->tabItem(1);
        QVERIFY(entry);
        // The middle of the second entry is the reference: the misses below keep either its height
        // or its column and change the other coordinate.
        const QPoint onSecond = centreIn(entry, container.widget);
        QCOMPARE(container->navigationPageAt(onSecond), 1);
        if (style == u"文档页签") {
            // Right of the three document tabs, still in the navigation bar (the pivot spreads its
            // items over the whole bar).
            QVERIFY(container->navigationWidget()->geometry().contains(QPoint(395, onSecond.y())));
            QCOMPARE(container->navigationPageAt(QPoint(395, onSecond.y())), -1);
        }
        // Same column as the entry but down in the page area; the next point lies outside the
        // container altogether.
        QCOMPARE(container->navigationPageAt(QPoint(onSecond.x(), 250)), -1);
        QCOMPARE(container->navigationPageAt(QPoint(-5, -5)), -1);
    }

    // Uses the same two styles as the test before, whose data function adds the rows for this one
    // too.
    void anEntryScrolledOutOfViewIsNeverHit_data()
    {
        navigationHitsOnlyItsEntries_data();
    }
    void anEntryScrolledOutOfViewIsNeverHit()
    {
        QFETCH(QString, style);
        QStringList names;
        // Twelve long names in a container 200 px wide cannot fit side by side, so the last entry
        // starts out beyond the visible part.
        for (int i = 0; i < 12; ++i)
            names.append(QStringLiteral("很长的页面名称%1").arg(i));
        Shown<TabContainerWidget> container =
            pages({{"navigationStyle", style}, {"tabNames", names.join('\n')}}, QSize(200, 200));
        QVERIFY(container.widget);
        QWidget *last = nullptr;
        if (auto *pivot = container->findChild<LumoraQt::Pivot *>("hmiPageNavigation"))
            last = pivot->item("11");
        else if (auto *bar = container->findChild<LumoraQt::TabBar *>("hmiDocumentTabs"))
            last = bar->tabItem(11);
        QVERIFY(last);
        // An entry clipped away by its scroll area has an empty visible region although it is not
        // hidden. Its geometry still contains the point tested next, so a hit test on geometry
        // alone would wrongly return 11.
        QTRY_VERIFY(last->visibleRegion().isEmpty());
        QCOMPARE(container->navigationPageAt(centreIn(last, container.widget)), -1);
        // Shown from elsewhere, its entry scrolls into view (the document bar on its next turn).
        container->pageStack()->setCurrentIndex(11);
        QTRY_VERIFY(!last->visibleRegion().isEmpty());
        // The entry may be scrolled in only partly, so the point is taken from the part that can
        // be seen, not from its full rectangle.
        const QPoint onLast = last->mapTo(container.widget, last->visibleRegion().boundingRect().center());
        QCOMPARE(container->navigationPageAt(onLast), 11);
    }

    void thePageStackSheetFollowsTheTheme()
    {
        // Built before either theme is set, so both comparisons need an existing widget to renew
        // its sheet when the theme changes.
        std::unique_ptr<HmiWidget> built(buildHmiWidget("TabWidget", {}, nullptr, {}));
        auto *container = dynamic_cast<TabContainerWidget *>(built.get());
        QVERIFY(container);
        {
            // The inner block ends the light scope before the dark one begins, so the two settings
            // never overlap.
            KitThemeScope light(LumoraQt::Theme::Light);
            QCOMPARE(container->pageStack()->styleSheet(),
                     kSheet.arg("rgba(0,0,0,0.14)", "#5c5c5c", "rgba(0,0,0,0.04)", "#202020", "#ffffff",
                                "rgba(255,255,255,0.6)", accentColor().name()));
        }
        // The same template with the dark colours. The accent colour is asked for again here
        // because it may differ between themes.
        KitThemeScope dark(LumoraQt::Theme::Dark);
        QCOMPARE(container->pageStack()->styleSheet(),
                 kSheet.arg("rgba(255,255,255,0.14)", "#c8c8c8", "rgba(255,255,255,0.05)", "#f3f3f3", "#2d2d2d",
                            "rgba(255,255,255,0.03)", accentColor().name()));
        QVERIFY(accentColor().name().startsWith('#'));
        QCOMPARE(accentColor().name().size(), 7);
    }

    void theSeparatorIsOnePixelThroughTheMiddle_data()
    {
        QTest::addColumn<QString>("orientation");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("on");
        QTest::addColumn<QPoint>("off");
        // The middle of 2 px is 2 / 2 = 1, so the line covers x = 1 and leaves x = 0 empty; the
        // horizontal rows do the same with y. A thickness of two makes a line one pixel off
        // visible.
        QTest::newRow("vertical") << QStringLiteral("vertical") << QSize(2, 100) << QPoint(1, 50) << QPoint(0, 50);
        QTest::newRow("horizontal") << QStringLiteral("horizontal") << QSize(100, 2) << QPoint(50, 1) << QPoint(50, 0);
        // Any word but "vertical" is expected to behave like this one, so an unknown orientation
        // still draws a line.
        QTest::newRow("another word is horizontal") << QStringLiteral("diagonal") << QSize(100, 2) << QPoint(50, 1)
                                                    << QPoint(50, 0);
    }
    void theSeparatorIsOnePixelThroughTheMiddle()
    {
        QFETCH(QString, orientation);
        QFETCH(QSize, size);
        QFETCH(QPoint, on);
        QFETCH(QPoint, off);
        std::unique_ptr<HmiWidget> built(buildHmiWidget("Separator", {{"orientation", orientation}}, nullptr, {}));
        QVERIFY(dynamic_cast<SeparatorWidget *>(built.get()));
        built->resize(size);
        const QImage image = painted(built.get());
        // No antialiasing: the line is one crisp pixel of grey at alpha 90.
        QCOMPARE(image.pixelColor(on).rgba(), QColor(128, 128, 128, 90).rgba());
        QCOMPARE(image.pixelColor(off).alpha(), 0);
    }

    void theGroupFrameBreaksForItsTitle()
    {
        std::unique_ptr<HmiWidget> built(buildHmiWidget("GroupBox", {{"title", "参数"}}, nullptr, {}));
        QVERIFY(dynamic_cast<GroupBoxWidget *>(built.get()));
        built->resize(200, 100);
        const QImage image = painted(built.get());
        // The gap is measured with the bold form of the widget's font. The normal weight could
        // give a narrower text and put the test points on the wrong side of the gap's end.
        QFont bold = built->font();
        bold.setWeight(QFont::Bold);
        // The gap begins at x = 10 and is 12 px wider than the title. With a title 28 px wide it
        // ends at 50, so the line is looked for at x = 70 and must be absent at 11 and 49.
        const int gapEnd = 10 + QFontMetrics(bold).horizontalAdvance(QStringLiteral("参数")) + 12;
        // The top edge at y = 10 is drawn right of the gap and left open inside it, but for the title.
        QVERIFY(image.pixelColor(gapEnd + 20, 10).alpha() > 0);
        QCOMPARE(image.pixelColor(11, 10).alpha(), 0);
        QCOMPARE(image.pixelColor(gapEnd - 1, 10).alpha(), 0);
    }

    void theBoxTitleIsOptional()
    {
        // Leaving the title out and giving an empty one are different cases: the first gets the
        // default text, the second draws no title.
        std::unique_ptr<HmiWidget> titled(buildHmiWidget("HBoxLayout", {}, nullptr, {}));
        std::unique_ptr<HmiWidget> bare(buildHmiWidget("HBoxLayout", {{"title", ""}}, nullptr, {}));
        QVERIFY(dynamic_cast<BoxContainerWidget *>(titled.get()));
        QCOMPARE(titled->text("title"), QStringLiteral("水平布局"));
        titled->resize(200, 80);
        bare->resize(200, 80);
        const QImage withTitle = painted(titled.get());
        const QImage withoutTitle = painted(bare.get());
        // The strip from (8, 3), 60 x 16 px, covers part of the title and must differ. From y = 30
        // down the two images must be equal, so a missing title does not alter the rest of the
        // frame.
        QVERIFY(withTitle.copy(8, 3, 60, 16) != withoutTitle.copy(8, 3, 60, 16));
        QCOMPARE(withTitle.copy(0, 30, 200, 50), withoutTitle.copy(0, 30, 200, 50));
    }
};

TMSL_TEST_MAIN(TestContainerWidgets)
#include "tst_container_widgets.moc"
