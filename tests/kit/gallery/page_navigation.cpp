/*
 * Builds one widget page that shows the navigation column in its three display modes, two narrow
 * navigation bars and a breadcrumb row. Each column is set up inside a temporary window, left to
 * settle while events run, then grabbed into a label, so the page holds still pictures of the
 * columns. The bars and the breadcrumb are live children of the page. A grid places the pictures
 * in row 0 and the live widgets in row 1.
 */
#include "gallery_pages.h"

#include "kit/icon.h"
#include "kit/navigation/breadcrumb_bar.h"
#include "kit/navigation/navigation_bar.h"
#include "kit/navigation/navigation_interface.h"
#include "kit/style_sheet.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QWidget>

namespace LumoraQt::gallery {

namespace {

// A small window with the column at its left; the panel overlays it in menu mode, so the window
// is a top-level of its own and the page shows its picture.
QLabel *navigationFramePicture(NavigationDisplayMode mode, QWidget *page)
{
    // Lives on the stack: the column and the content label are its children and go with it on
    // return. Only the picture label outlives the call, owned by the page.
    QWidget frame;
    frame.setAutoFillBackground(true);
    frame.resize(500, 420);
    auto *column = new NavigationInterface(&frame, true, true);
    column->setIndicatorAnimationEnabled(false);
    column->addItem(QStringLiteral("home"), icon(LumoraIcon::Home), QStringLiteral("首页 Home"));
    column->addItem(QStringLiteral("devices"), icon(LumoraIcon::Application), QStringLiteral("Devices"));
    column->addItemHeader(QStringLiteral("Data"), NavigationItemPosition::Scroll);
    column->addItem(QStringLiteral("points"), icon(LumoraIcon::Tiles), QStringLiteral("数据点 Points"),
                    NavigationItemPosition::Scroll);
    column->addItem(QStringLiteral("alarms"), icon(LumoraIcon::Info), QStringLiteral("Alarms"),
                    NavigationItemPosition::Scroll);
    column->addSeparator(NavigationItemPosition::Bottom);
    column->addUserCard(QStringLiteral("user"), QIcon(), QStringLiteral("Operator"), QStringLiteral("Line 2"));
    column->addItem(QStringLiteral("settings"), icon(LumoraIcon::Setting), QStringLiteral("Settings"),
                    NavigationItemPosition::Bottom);
    column->setCurrentItem(QStringLiteral("points"));
    column->panel()->returnButton()->setEnabled(true);
    auto *content = new QLabel(QStringLiteral("Page"), &frame);
    content->setGeometry(60, 10, 430, 400);
    content->setAlignment(Qt::AlignCenter);
    column->resize(48, 420);
    // Expand and Menu differ only in this call. It sets the minimum to 400, below the frame's
    // width of 500, while Menu keeps the column's default; both then go through the same expand().
    if (mode == NavigationDisplayMode::Expand)
        column->setMinimumExpandWidth(400);
    if (mode != NavigationDisplayMode::Compact)
        column->expand(false);
    column->panel()->setFixedHeight(420);
    // The group header grows to its height through a 150 ms animation.
    QElapsedTimer settle;
    settle.start();
    // Runs events for at least 250 ms, the 150 ms growth plus a margin of 100, so the three
    // pictures hold up the page for 750 ms or more. Events of other objects are delivered here
    // too.
    while (settle.elapsed() < 250)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    frame.ensurePolished();
    StyleSheetManager::instance()->ensureUpdated(&frame);
    // Qt polishes a widget when it is first shown, and this frame is grabbed without a show() of
    // its own, so the frame and its descendants are polished by hand. findChildren() also reaches
    // nested widgets.
    for (QWidget *child : frame.findChildren<QWidget *>())
        child->ensurePolished();
    auto *picture = new QLabel(page);
    picture->setPixmap(frame.grab());
    return picture;
}

} // namespace

QWidget *navigationPage()
{
    auto *page = new QWidget;
    page->setAutoFillBackground(true);
    auto *grid = new QGridLayout(page);
    grid->addWidget(navigationFramePicture(NavigationDisplayMode::Compact, page), 0, 0);
    grid->addWidget(navigationFramePicture(NavigationDisplayMode::Expand, page), 0, 1);
    grid->addWidget(navigationFramePicture(NavigationDisplayMode::Menu, page), 0, 2);

    auto *bar = new NavigationBar(page);
    bar->addItem(QStringLiteral("home"), icon(LumoraIcon::Home), QStringLiteral("Home"));
    bar->addItem(QStringLiteral("data"), icon(LumoraIcon::Tiles), QStringLiteral("Data points"));
    bar->addItem(QStringLiteral("alarms"), icon(LumoraIcon::Info), QStringLiteral("报警 Alarms and events"));
    // The argument and the empty icon before the position are spelt out only because C++ cannot
    // skip to a later parameter.
    bar->addItem(QStringLiteral("settings"), icon(LumoraIcon::Setting), QStringLiteral("Settings"), true, QIcon(),
                 NavigationItemPosition::Bottom);
    // Only this bar switches the setting off; the second bar keeps the default, so the two show
    // the selected entry both ways.
    bar->setSelectedTextVisible(false);
    bar->setCurrentItem(QStringLiteral("data"));
    bar->setFixedSize(72, 420);
    auto *captions = new NavigationBar(page);
    captions->addItem(QStringLiteral("home"), icon(LumoraIcon::Home), QStringLiteral("Home"));
    captions->addItem(QStringLiteral("data"), icon(LumoraIcon::Tiles), QStringLiteral("Data points"));
    captions->setCurrentItem(QStringLiteral("home"));
    captions->setFixedSize(72, 420);
    auto *bars = new QHBoxLayout;
    bars->addWidget(bar);
    bars->addWidget(captions);
    bars->addStretch(1);
    grid->addLayout(bars, 1, 0);

    auto *crumbs = new BreadcrumbBar(page);
    // Each text is both key and caption, so the texts must differ for the keys to stay distinct.
    for (const QString &text : {QStringLiteral("Project"), QStringLiteral("Line 2"), QStringLiteral("泵站 Pump station"),
                                QStringLiteral("Motor 3"), QStringLiteral("Bearing temperature")})
        crumbs->addItem(text, text);
    crumbs->setFixedWidth(330);
    grid->addWidget(crumbs, 1, 1, Qt::AlignTop);
    return page;
}

} // namespace LumoraQt::gallery
