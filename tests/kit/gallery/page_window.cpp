/*
 * Shows whole windows as pictures on one page. plainWidget() and mainWindow() set a window up
 * completely, then windowPicture() shows it, lets its events run, grabs it and deletes it, so only
 * the picture is left. Animations of the main windows are switched off beforehand, so that the
 * grab finds them at rest.
 */
#include "gallery_pages.h"

#include "kit/button/button.h"
#include "kit/icon.h"
#include "kit/stack/animated_stacked_widget.h"
#include "kit/navigation/navigation_bar.h"
#include "kit/navigation/navigation_interface.h"
#include "kit/style_sheet.h"
#include "kit/window/lumora_window.h"
#include "kit/window/splash_screen.h"
#include "kit/window/title_bar.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

namespace LumoraQt::gallery {

namespace {

// Windows are top-level; the page shows their pictures, scaled to half size, taken after their
// sheets and layouts settled.
QLabel *windowPicture(QWidget *window, QWidget *page, const QString &caption)
{
    // Shown for real, because the window state, polishing and layout take effect through the
    // events that follow.
    window->show();
    // Handling one round of events can post new ones, so several rounds are run. processEvents()
    // does not wait when nothing is pending.
    for (int round = 0; round < 5; ++round)
        QCoreApplication::processEvents();
    StyleSheetManager::instance()->ensureUpdated(window);
    QPixmap picture = window->grab();
    if (!window->mask().isEmpty()) {
        // The mask is what the screen shows: corners outside it stay transparent.
        QPixmap masked(picture.size());
        masked.fill(Qt::transparent);
        QPainter painter(&masked);
        painter.setClipRegion(window->mask());
        painter.drawPixmap(0, 0, picture);
        // The painter has to let go of the pixmap before it is assigned on the next line.
        painter.end();
        picture = masked;
    }
    auto *label = new QLabel(page);
    // Wide pictures shrink to 520 px and narrower ones are never enlarged: 900 x 620 becomes about
    // 520 x 358, while a width of 520 stays as it is.
    label->setPixmap(picture.scaledToWidth(qMin(picture.width(), 520), Qt::SmoothTransformation));
    label->setToolTip(caption);
    // This function takes the window over. The caller must not use its pointer afterwards, nor
    // pass a window that something else deletes.
    window->close();
    delete window;
    return label;
}

// The window is returned without a parent and not yet shown; windowPicture() does both the showing
// and the deleting.
LumoraWidget *plainWidget(bool maximized)
{
    auto *window = new LumoraWidget;
    window->setWindowTitle(QStringLiteral("Tamsel Runtime — 泵站 Pump station"));
    window->setWindowIcon(icon(LumoraIcon::Application));
    window->resize(520, 300);
    if (maximized)
        window->setWindowState(Qt::WindowMaximized);
    // The close button as the mouse over it shows it.
    window->titleBar()->closeButton()->setAttribute(Qt::WA_UnderMouse, true);
    auto *content = new QLabel(QStringLiteral("Content"), window);
    content->setGeometry(20, 60, 200, 30);
    return window;
}

// Takes a window made by the caller, so that SplitLumoraWindow gets the same pages as
// LumoraWindow, and returns the same pointer for use in one expression.
LumoraWindow *mainWindow(LumoraWindow *window, bool transparentPage, bool maximized)
{
    window->setWindowTitle(QStringLiteral("Tamsel Studio"));
    window->setWindowIcon(icon(LumoraIcon::Application));
    // Off before the first page is added, so the indicator is not caught on its way between two
    // entries.
    window->navigationInterface()->setIndicatorAnimationEnabled(false);
    auto *design = new QLabel(QStringLiteral("Design page"));
    design->setAlignment(Qt::AlignCenter);
    window->addSubInterface(design, icon(LumoraIcon::Edit), QStringLiteral("设计 Design"), QStringLiteral("design"));
    auto *data = new QLabel(QStringLiteral("Transparent page"));
    data->setAlignment(Qt::AlignCenter);
    window->addSubInterface(data, icon(LumoraIcon::Tiles), QStringLiteral("Data"), QStringLiteral("data"),
                            NavigationItemPosition::Top, transparentPage);
    window->addSubInterface(new QLabel(QStringLiteral("Settings")), icon(LumoraIcon::Setting), QStringLiteral("Settings"),
                            QStringLiteral("settings"), NavigationItemPosition::Bottom);
    // Has to come before switchTo(), or the picture could show the change of pages half done.
    window->stackedWidget()->setAnimationEnabled(false);
    // The key is the one "data" was added under. Without the transparent page the window stays on
    // the page it starts with.
    if (transparentPage)
        window->switchTo(QStringLiteral("data"));
    window->resize(900, 620);
    if (maximized)
        window->setWindowState(Qt::WindowMaximized);
    return window;
}

} // namespace

// Building this page runs the event loop inside windowPicture(), so timers and posted events from
// elsewhere in the program may be handled before it returns.
QWidget *windowPage()
{
    auto *page = new QWidget;
    page->setAutoFillBackground(true);
    auto *grid = new QGridLayout(page);
    grid->addWidget(windowPicture(plainWidget(false), page, QStringLiteral("LumoraWidget")), 0, 0);
    grid->addWidget(windowPicture(plainWidget(true), page, QStringLiteral("LumoraWidget maximised")), 0, 1);
    grid->addWidget(windowPicture(mainWindow(new LumoraWindow, false, false), page, QStringLiteral("LumoraWindow")), 1, 0);
    grid->addWidget(windowPicture(mainWindow(new LumoraWindow, true, true), page,
                                  QStringLiteral("LumoraWindow maximised, transparent page")),
                    1, 1);
    grid->addWidget(windowPicture(mainWindow(new SplitLumoraWindow, false, false), page, QStringLiteral("SplitLumoraWindow")),
                    2, 0);

    // Set up by hand because mainWindow() works on a LumoraWindow; the pages here are added
    // without a key.
    auto *ms = new MSLumoraWindow;
    ms->setWindowTitle(QStringLiteral("MS window"));
    ms->setWindowIcon(icon(LumoraIcon::Application));
    ms->addSubInterface(new QLabel(QStringLiteral("Home page")), icon(LumoraIcon::Home), QStringLiteral("Home"));
    ms->addSubInterface(new QLabel(QStringLiteral("Alarms")), icon(LumoraIcon::Info), QStringLiteral("报警 Alarms"));
    ms->resize(900, 620);
    grid->addWidget(windowPicture(ms, page, QStringLiteral("MSLumoraWindow")), 2, 1);

    // One host per splash screen, the plain one in column 0 and the one with shadow in column 1.
    for (const bool shadow : {false, true}) {
        auto *host = new QWidget;
        // The host is the window that is pictured and deleted. It gets its size before the splash
        // screen is laid on it.
        host->resize(360, 240);
        auto *splash = new SplashScreen(icon(LumoraIcon::Application), host, shadow);
        splash->setIconSize(QSize(96, 96));
        splash->show();
        grid->addWidget(windowPicture(host, page, shadow ? QStringLiteral("Splash with shadow") : QStringLiteral("Splash")),
                        3, shadow ? 1 : 0);
    }
    return page;
}

} // namespace LumoraQt::gallery
