/*
 * Builds a page of navigation entries, pivot and segmented controls, and a tab bar. Entries are
 * stacked by hand twice, expanded and compact, as live widgets. What needs a shown window, the
 * pivot slide and the tab bar, is built in a temporary one and grabbed into a label. Animations
 * are handled in two ways: those wanted half-way are paused and set to a fixed time, while the
 * others get time to finish as events run. The last such wait comes after the whole page is built.
 */
#include "gallery_pages.h"

#include "kit/icon.h"
#include "kit/navigation/navigation_tree_widget.h"
#include "kit/navigation/navigation_widget.h"
#include "kit/pivot/segmented_widget.h"
#include "kit/tab/tab_view.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QVariantAnimation>

namespace LumoraQt::gallery {

namespace {

// The condition is false at every check, so the wait can end only through its time limit. Events
// of the whole application are handled meanwhile, not just those of this page.
void pivotPageSettle(int ms)
{
    test::processEventsUntil([] { return false; }, ms);
}

// A column of entries by hand: a nested tree with a collapsed parent carrying the mark of its
// selected hidden child, an expanded parent, a header, a user card and a disabled tool button.
QWidget *entriesColumn(bool compact, QWidget *page)
{
    auto *column = new QWidget(page);
    column->setFixedSize(compact ? 60 : 280, 420);
    int y = 4;
    // Stacks one entry below the last. The height is read after width and compact state are set,
    // since either may change it. With y at 4, an entry 36 px high would put the next one at 44.
    // Entries that change height later do not move those below.
    auto place = [&](NavigationWidget *entry) {
        entry->setExpandWidth(260);
        entry->setCompacted(compact);
        entry->move(4, y);
        entry->show();
        y += entry->height() + 4;
    };
    auto *header = new NavigationItemHeader(QStringLiteral("设备 Devices"), column);
    place(header);
    // The expanded header is still growing when place() reads its height, so 30 px are kept free
    // for it. The compact column adds nothing.
    y += compact ? 0 : 30;
    auto *collapsed = new NavigationTreeWidget(icon(LumoraIcon::Folder), QStringLiteral("Line 1"), true, column);
    auto *hidden = new NavigationTreeWidget(icon(LumoraIcon::Document), QStringLiteral("Pump"), true);
    collapsed->insertChild(-1, hidden);
    // The parent is not expanded anywhere in this function, which keeps this child out of sight
    // and leaves the parent to carry the mark.
    hidden->setSelected(true);
    place(collapsed);
    auto *open = new NavigationTreeWidget(icon(LumoraIcon::Folder), QStringLiteral("Line 2"), false, column);
    auto *valve = new NavigationTreeWidget(icon(LumoraIcon::Document), QStringLiteral("Valve"), true);
    auto *nested = new NavigationTreeWidget(icon(LumoraIcon::Folder), QStringLiteral("Sensors"), false);
    nested->insertChild(-1, new NavigationTreeWidget(icon(LumoraIcon::Info), QStringLiteral("温度 Temp"), true));
    open->insertChild(-1, valve);
    open->insertChild(-1, nested);
    // place() sets the width of the top entry only, so the entries below it get theirs here.
    // first() needs a non-empty list, so the child of "Sensors" must be inserted before this line.
    for (NavigationTreeWidget *item : {valve, nested, nested->childItems().first()})
        item->setExpandWidth(260);
    open->setCompacted(compact);
    // Both levels are opened before place(open), so the height that moves y on is read from the
    // opened tree.
    nested->setExpanded(true);
    open->setExpanded(true);
    place(open);
    auto *card = new NavigationUserCard(column);
    card->setTitle(QStringLiteral("Operator"));
    card->setSubtitle(QStringLiteral("operator@tamsel"));
    place(card);
    auto *button = new NavigationToolButton(icon(LumoraIcon::Setting), column);
    button->setEnabled(false);
    place(button);
    return column;
}

// The selection indicator and the pivot underline frozen at ms 200 of a slide. A pivot slides
// only while shown, so the frame is a window of its own and the page shows its picture.
QLabel *midSlidePicture(QWidget *page)
{
    // Destroyed on return together with the indicator and the pivot; the label keeps only the
    // pixels.
    QWidget frame;
    frame.setAutoFillBackground(true);
    frame.resize(360, 150);
    auto *indicator = new NavigationIndicator(&frame);
    indicator->setStartRect(QRectF(10, 10, 3, 16));
    indicator->setEndRect(QRectF(10, 110, 3, 16));
    indicator->show();
    indicator->animation()->start();
    // Paused at once, or the indicator would run on during the 50 ms wait below and leave the time
    // set here. A paused animation still takes a new current time and applies the value for it.
    indicator->animation()->pause();
    indicator->animation()->setCurrentTime(200);

    auto *pivot = new Pivot(&frame);
    pivot->move(40, 10);
    for (const QString &key : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")})
        pivot->addItem(key, QStringLiteral("Item ") + key.toUpper());
    // The frame has no layout to size the pivot, so it takes its own size once the items are in.
    pivot->adjustSize();
    frame.show();
    pivotPageSettle(50);
    // The first call gives the slide its starting item, the second starts the slide to "c". No
    // events run between them or before the pause, so the underline is caught on its way from "a"
    // to "c".
    pivot->setCurrentItem(QStringLiteral("a"));
    pivot->setCurrentItem(QStringLiteral("c"));
    pivot->animation()->pause();
    pivot->animation()->setCurrentTime(200);
    auto *picture = new QLabel(page);
    picture->setPixmap(frame.grab());
    return picture;
}

// A tab bar with a selected tab, a long faded title, the three close-button modes (the OnHover
// tab neither hovered nor selected, so its button is hidden) and the add button.
QLabel *tabBarPicture(QWidget *page)
{
    QWidget frame;
    frame.setAutoFillBackground(true);
    frame.resize(720, 50);
    auto *bar = new TabBar(&frame);
    bar->setGeometry(0, 2, 720, 46);
    bar->addTab(QStringLiteral("home"), QStringLiteral("首页 Home"), icon(LumoraIcon::Home));
    bar->addTab(QStringLiteral("long"), QStringLiteral("A very long tab title that fades out"));
    bar->addTab(QStringLiteral("hover"), QStringLiteral("OnHover"));
    bar->addTab(QStringLiteral("never"), QStringLiteral("Never"));
    // Tabs are indexed in the order added: 2 is "hover", 3 is "never". The first two tabs keep the
    // default mode, which is the third one on show. No tab is selected by hand; that is left to
    // the bar.
    bar->tabItem(2)->setCloseButtonDisplayMode(TabCloseButtonDisplayMode::OnHover);
    bar->tabItem(3)->setCloseButtonDisplayMode(TabCloseButtonDisplayMode::Never);
    // Narrow enough that the long title does not fit and has to fade.
    bar->setTabMaximumWidth(150);
    frame.show();
    pivotPageSettle(50);
    auto *picture = new QLabel(page);
    picture->setPixmap(frame.grab());
    return picture;
}

} // namespace

QWidget *pivotPage()
{
    auto *page = new QWidget;
    auto *grid = new QGridLayout(page);
    grid->addWidget(new QLabel(QStringLiteral("Entries, expanded"), page), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Compact"), page), 0, 1);
    grid->addWidget(entriesColumn(false, page), 1, 0, Qt::AlignTop);
    grid->addWidget(entriesColumn(true, page), 1, 1, Qt::AlignTop);

    auto *controls = new QWidget(page);
    auto *layout = new QGridLayout(controls);
    auto *pivot = new Pivot(controls);
    pivot->addItem(QStringLiteral("design"), QStringLiteral("设计 Design"));
    pivot->addItem(QStringLiteral("data"), QStringLiteral("Data"));
    pivot->addItem(QStringLiteral("preview"), QStringLiteral("Preview"));
    pivot->setCurrentItem(QStringLiteral("data"));
    layout->addWidget(pivot, 0, 0, Qt::AlignLeft);
    auto *segmented = new SegmentedWidget(controls);
    segmented->addItem(QStringLiteral("bytes"), QStringLiteral("字节 Bytes"));
    segmented->addItem(QStringLiteral("bits"), QStringLiteral("Bits"));
    segmented->addItem(QStringLiteral("words"), QStringLiteral("Words"));
    segmented->setCurrentItem(QStringLiteral("bits"));
    layout->addWidget(segmented, 1, 0, Qt::AlignLeft);
    auto *tools = new SegmentedToolWidget(controls);
    tools->addItem(QStringLiteral("add"), icon(LumoraIcon::Add));
    tools->addItem(QStringLiteral("cut"), icon(LumoraIcon::Cut));
    tools->addItem(QStringLiteral("copy"), icon(LumoraIcon::Copy));
    tools->setCurrentItem(QStringLiteral("add"));
    layout->addWidget(tools, 2, 0, Qt::AlignLeft);
    auto *toggles = new SegmentedToggleToolWidget(controls);
    toggles->addItem(QStringLiteral("add"), icon(LumoraIcon::Add));
    toggles->addItem(QStringLiteral("cut"), icon(LumoraIcon::Cut));
    toggles->addItem(QStringLiteral("copy"), icon(LumoraIcon::Copy));
    toggles->setCurrentItem(QStringLiteral("cut"));
    layout->addWidget(toggles, 3, 0, Qt::AlignLeft);
    layout->addWidget(new QLabel(QStringLiteral("Indicator and underline at ms 200"), controls), 4, 0);
    // Shows a window and runs events while the page is still being built, so the page has to
    // tolerate events at this point.
    layout->addWidget(midSlidePicture(controls), 5, 0, Qt::AlignLeft);
    grid->addWidget(controls, 1, 2, Qt::AlignTop);
    grid->addWidget(tabBarPicture(page), 2, 0, 1, 3, Qt::AlignLeft);
    // Headers, user cards and the chevrons finish their short animations.
    pivotPageSettle(350);
    return page;
}

} // namespace LumoraQt::gallery
