/*
 * Keeps a stack of pages in step with the list of page names and, for the styles other than
 * classic, a row of navigation entries above it. apply fits the pages to the names, selects the
 * page and then lets updateNavigation rebuild the row if style or names differ from the remembered
 * ones. A choice in the row sets the stack's index; the stack's currentChanged comes back through
 * syncNavigation, which marks the entry with signals blocked, so the circle ends there. The
 * entries carry the page index as text for their key, so their order must be that of the pages.
 */
#include "widgets/containers/container_widgets.h"

#include "core/text/line_input.h"
#include "core/text/vocabulary.h"
#include "kit/pivot/pivot.h"
#include "kit/pivot/segmented_widget.h"
#include "kit/scroll/scroll_area.h"
#include "kit/tab/tab_view.h"
#include "kit/theme.h"
#include "runtime/automation_engine.h"
#include "runtime/child_geometry_keeper.h"
#include "runtime/runtime_context.h"
#include "widgets/display_helpers.h"
#include "widgets/widget_factory.h"

#include <QFontMetrics>
#include <QGraphicsEffect>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionTabWidgetFrame>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace tmsl {

// Only here so that contentTop can fill the frame option through the protected initialiser.
class PageTabWidget : public QTabWidget {
public:
    using QTabWidget::QTabWidget;

    void frameOption(QStyleOptionTabWidgetFrame *option) const { initStyleOption(option); }
};

namespace {

// restyle fills the places by number: %1 border, %2 tab text, %3 tab background, %4 text of the
// selected or hovered tab, %5 background of the selected tab, %6 background of the page area, %7
// accent. Its arguments must stay in that order.
const char *const kPageStackSheet =
    "QTabWidget#hmiTabs::pane { border: 1px solid %1; border-radius: 6px; background: %6; top: -1px; }"
    "QTabWidget#hmiTabs > QTabBar::tab { color: %2; background: %3; padding: 6px 14px; margin-right: 2px;"
    " border: 1px solid transparent; border-top-left-radius: 5px; border-top-right-radius: 5px; }"
    "QTabWidget#hmiTabs > QTabBar::tab:selected { color: %4; background: %5; border-color: %1;"
    " border-bottom-color: %5; border-top: 2px solid %7; }"
    "QTabWidget#hmiTabs > QTabBar::tab:hover:!selected { color: %4; }"
    "QTabWidget#hmiTabs > QWidget > QWidget { background: transparent; }";

// Buttons and the built-in tab bar read "&" as a mnemonic; a page name is shown as written.
QString plainLabel(const QString &name)
{
    // "A&B" becomes "A&&B", which the control shows as "A&B" again.
    QString label = name;
    return label.replace(QLatin1Char('&'), QLatin1String("&&"));
}

QString knownNavigationStyle(const QString &word)
{
    // An unknown or empty word falls back to classic, so the rest of the code meets only the four
    // known styles.
    if (word == NavigationStyle::Underline || word == NavigationStyle::Segmented || word == NavigationStyle::Document)
        return word;
    return NavigationStyle::Classic;
}

// Wide enough for the longest name and the tab's own padding, within 96 to 200 px.
int documentTabWidth(const QFontMetrics &metrics, const QList<QString> &names)
{
    // A name of 30 px needs 78 and gets the minimum of 96, one of 100 px gets 148, and one of 180
    // px needs 228 and is cut to 200.
    int width = 96;
    for (const QString &name : names)
        width = qMax(width, metrics.horizontalAdvance(name) + 48);
    return qMin(width, 200);
}

// A route key back to its page; anything that is no 32-bit number is the first page.
int pageOfRouteKey(const QString &routeKey)
{
    bool ok = false;
    const int page = routeKey.toInt(&ok);
    return ok ? page : 0;
}

} // namespace

TabContainerWidget::TabContainerWidget(const WidgetMeta &meta, QWidget *parent) : HmiWidget(meta, parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    tabs = new PageTabWidget(this);
    tabs->setObjectName(QStringLiteral("hmiTabs"));
    tabs->setDocumentMode(false);
    tabs->tabBar()->setDrawBase(false);
    tabs->tabBar()->setExpanding(false);
    layout->addWidget(tabs);
    // Fires for choices of the operator as well as for index changes made in apply, so the
    // navigation follows both.
    connect(tabs, &QTabWidget::currentChanged, this, [this](int index) {
        syncNavigation(index);
        // On the design canvas the container is never attached and reports nothing.
        if (RuntimeContext *running = context())
            running->automationEngine()->pagesChanged();
    });
    restyle();
    LumoraQt::ThemeManager *themes = LumoraQt::ThemeManager::instance();
    connect(themes, &LumoraQt::ThemeManager::effectiveThemeChanged, this, &TabContainerWidget::restyle);
    connect(themes, &LumoraQt::ThemeManager::accentColorChanged, this, &TabContainerWidget::restyle);
}

QWidget *TabContainerWidget::childHost(int page) const
{
    const int count = tabs->count();
    // An index out of range is clamped rather than refused, so a child stored for a page that no
    // longer exists still finds a host.
    return count > 0 ? tabs->widget(clampTabIndex(page, count)) : nullptr;
}

int TabContainerWidget::currentPage() const
{
    return tabs->currentIndex();
}

int TabContainerWidget::pageCount() const
{
    return tabs->count();
}

QTabWidget *TabContainerWidget::pageStack() const
{
    return tabs;
}

void TabContainerWidget::restyle()
{
    const bool dark = isDarkTheme();
    const auto pick = [dark](const char *light, const char *darkColour) {
        return QString::fromLatin1(dark ? darkColour : light);
    };
    const QString sheet = QString::fromLatin1(kPageStackSheet)
                              .arg(pick("rgba(0,0,0,0.14)", "rgba(255,255,255,0.14)"), pick("#5c5c5c", "#c8c8c8"),
                                   pick("rgba(0,0,0,0.04)", "rgba(255,255,255,0.05)"), pick("#202020", "#f3f3f3"),
                                   pick("#ffffff", "#2d2d2d"), pick("rgba(255,255,255,0.6)", "rgba(255,255,255,0.03)"),
                                   accentColor().name());
    tabs->setStyleSheet(sheet);
}

// Pages are matched to names by position, not by text. Going from A, B, C to A, C renames the
// second page to C, leaves B's children on it and adds those of the removed third page. The order
// matters: pages first, then the index, then the navigation, which reads both.
void TabContainerWidget::apply()
{
    // 1.
    const QList<QString> names = tabNames(text("tabNames"));
    // 2. The children of removed pages go to the page that is left last, never lost.
    bool childrenMoved = false;
    // Pages go from the end, one at a time. From four pages to two, the children of the fourth
    // move to the third and then, with the third's own, to the second.
    while (tabs->count() > names.size()) {
        const int last = tabs->count() - 1;
        QWidget *removed = tabs->widget(last);
        // removeTab only takes the page out of the stack and does not delete it, so its children
        // can still be moved before deleteLater.
        tabs->removeTab(last);
        QWidget *target = tabs->widget(last - 1);
        // Direct children only: whatever is nested deeper moves along with its parent.
        const QList<QWidget *> children = removed->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
        for (QWidget *child : children) {
            child->setParent(target);
            // setParent hides a widget, so each moved child has to be shown again.
            child->show();
            childrenMoved = true;
        }
        removed->deleteLater();
    }
    // 3.
    for (qsizetype i = 0; i < names.size(); ++i) {
        // An existing page is only renamed, so its children and their state survive a change of
        // the names.
        if (i < tabs->count()) {
            tabs->setTabText(int(i), plainLabel(names.at(i)));
            continue;
        }
        // Created without a parent; addTab hands the page over to the stack.
        auto *page = new QWidget;
        page->setObjectName(QStringLiteral("tabPage%1").arg(i));
        page->setAttribute(Qt::WA_TranslucentBackground);
        tabs->addTab(page, plainLabel(names.at(i)));
    }
    // 4. to 6.
    tabs->setCurrentIndex(clampTabIndex(integer("currentTab"), tabs->count()));
    // Comes after the index is set, so the entry marked at the end is that of the page finally
    // shown.
    updateNavigation(names);
    if (QLayout *own = layout())
        own->activate();
    // The moved children keep their design place once their new page has settled.
    if (childrenMoved) {
        // Only looked for among the direct children, so the keeper of a nested container is not
        // taken by mistake.
        if (auto *keeper = findChild<ChildGeometryKeeper *>(QString(), Qt::FindDirectChildrenOnly))
            keeper->schedule();
    }
}

void TabContainerWidget::updateNavigation(const QList<QString> &names)
{
    // 1. and 2.
    const QString style = knownNavigationStyle(text("navigationStyle"));
    // Every apply comes through here. With style and names unchanged the row is kept, which also
    // keeps its scroll position and spares the operator a flicker; only the marked entry is
    // brought up to date.
    if (style == navigationStyle && names == pageNames) {
        syncNavigation(tabs->currentIndex());
        return;
    }
    // 3.
    delete navigation;
    // Deleting the scroll area also deletes the pivot inside it, so all four pointers are cleared
    // together. navigationPageAt and syncNavigation tell the styles apart by which of them is set.
    navigation = nullptr;
    pageNavigation = nullptr;
    navigationScroll = nullptr;
    documentTabs = nullptr;
    // Remembered before the early return for classic, so the next apply finds nothing to rebuild
    // in that style too.
    navigationStyle = style;
    pageNames = names;
    // 4.
    const bool classic = style == NavigationStyle::Classic;
    // The stack's own tab bar is the classic navigation; with any other style it would show the
    // names a second time.
    tabs->tabBar()->setVisible(classic);
    if (classic)
        return;
    if (style == NavigationStyle::Document) {
        // 5.
        documentTabs = new LumoraQt::TabBar(this);
        documentTabs->setObjectName(QStringLiteral("hmiDocumentTabs"));
        documentTabs->setTabsClosable(false);
        documentTabs->setAddButtonVisible(false);
        documentTabs->setMovable(false);
        documentTabs->setTabShadowEnabled(false);
        documentTabs->setTabMaximumWidth(documentTabWidth(QFontMetrics(documentTabs->font()), names));
        documentTabs->setScrollable(true);
        for (qsizetype i = 0; i < names.size(); ++i) {
            // The key is the page index, and the name goes in without the doubled "&" that the
            // other styles use.
            documentTabs->addTab(QString::number(i), names.at(i), QIcon());
            if (LumoraQt::TabItem *item = documentTabs->tabItem(int(i))) {
                if (QGraphicsEffect *effect = item->graphicsEffect())
                    effect->setEnabled(false);
            }
        }
        // Connected after the tabs: the first addTab makes its tab current, which is no choice of
        // the operator and must not move the page stack.
        connect(documentTabs, &LumoraQt::TabBar::currentChanged, tabs, &QTabWidget::setCurrentIndex);
        navigation = documentTabs;
    } else {
        // 6.
        navigationScroll = new LumoraQt::SingleDirectionScrollArea(Qt::Horizontal, this);
        navigationScroll->setObjectName(QStringLiteral("hmiNavigationScroll"));
        navigationScroll->enableTransparentBackground(true);
        if (style == NavigationStyle::Segmented)
            pageNavigation = new LumoraQt::SegmentedWidget(navigationScroll);
        else
            pageNavigation = new LumoraQt::Pivot(navigationScroll);
        pageNavigation->setObjectName(QStringLiteral("hmiPageNavigation"));
        for (qsizetype i = 0; i < names.size(); ++i)
            pageNavigation->addItem(QString::number(i), plainLabel(names.at(i)));
        // Polishing applies the style's font and padding, on which the size hint read for the
        // fixed height depends.
        pageNavigation->ensurePolished();
        navigationScroll->setWidget(pageNavigation);
        navigationScroll->setFixedHeight(pageNavigation->sizeHint().height());
        // Connected after the items are added, as with the document tabs, so building the row
        // cannot change the page.
        connect(pageNavigation, &LumoraQt::Pivot::currentItemChanged, tabs,
                [this](const QString &routeKey) { tabs->setCurrentIndex(pageOfRouteKey(routeKey)); });
        navigation = navigationScroll;
    }
    // The width hint is ignored, so a long row of names does not force the container to grow; the
    // row scrolls instead.
    navigation->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // Position 0 puts the row above the page stack. The cast relies on the QVBoxLayout made in the
    // constructor.
    static_cast<QVBoxLayout *>(layout())->insertWidget(0, navigation);
    // A child added to a parent that is already visible stays hidden until it is shown.
    navigation->show();
    // 7.
    syncNavigation(tabs->currentIndex());
}

void TabContainerWidget::syncNavigation(int index)
{
    // The stack can be ahead of the names. When apply adds a third page and selects it, index 2
    // arrives while pageNames still has two entries; it is ignored, and updateNavigation
    // synchronises again after rebuilding. An index of -1 means there are no pages.
    if (index < 0 || index >= pageNames.size())
        return;
    if (documentTabs) {
        {
            // Without the blocker the bar would report the change and set the stack's index again.
            const QSignalBlocker blocker(documentTabs);
            documentTabs->setCurrentIndex(index);
        }
        // The bar places its items on its next turn; scrolling earlier would aim at old places.
        LumoraQt::TabBar *bar = documentTabs;
        // The bar is the timer's context, so the call is dropped if a rebuild deletes the bar
        // first. The current tab is read when the timer fires, so after several quick changes the
        // last one counts.
        QTimer::singleShot(0, bar, [bar] {
            auto *area = bar->findChild<QScrollArea *>();
            LumoraQt::TabItem *item = bar->currentTab();
            if (area && item)
                area->ensureWidgetVisible(item, 8, 0);
        });
    } else if (pageNavigation) {
        const QSignalBlocker blocker(pageNavigation);
        const QString routeKey = QString::number(index);
        pageNavigation->setCurrentItem(routeKey);
        if (LumoraQt::PivotItem *item = pageNavigation->item(routeKey))
            navigationScroll->ensureWidgetVisible(item, 8, 0);
    }
}

// Settles the layout first, because the stack's y depends on the height of the navigation above
// it. The style gives the page area relative to the stack: a stack at y 36 whose contents begin at
// 1 yields 37.
int TabContainerWidget::contentTop() const
{
    if (QLayout *own = layout())
        own->activate();
    QStyleOptionTabWidgetFrame option;
    tabs->frameOption(&option);
    const QRect contents = tabs->style()->subElementRect(QStyle::SE_TabWidgetTabContents, &option, tabs);
    const int top = tabs->y() + contents.top();
    return top > 0 ? top : 33;
}

int TabContainerWidget::navigationPageAt(const QPoint &point) const
{
    // No navigation row means classic tabs; the built-in bar answers by itself, with -1 beside its
    // tabs.
    if (!navigation) {
        QTabBar *bar = tabs->tabBar();
        return bar->tabAt(bar->mapFrom(this, point));
    }
    // Rejects points outside the row before any entry is asked.
    if (!navigation->rect().contains(navigation->mapFrom(this, point)))
        return -1;
    for (qsizetype i = 0; i < pageNames.size(); ++i) {
        QWidget *entry = nullptr;
        if (documentTabs)
            entry = documentTabs->tabItem(int(i));
        else if (pageNavigation)
            entry = pageNavigation->item(QString::number(i));
        // Entries scrolled out of view have no visible region.
        if (entry && entry->visibleRegion().contains(entry->mapFrom(this, point)))
            return int(i);
    }
    return -1;
}

} // namespace tmsl
