/*
 * Supplies menuPicture(), which other gallery pages also use for their menus, and builds the menu
 * page with it. The samples are a menu with shortcuts, a separator and a submenu, two checkable
 * menus, and the context menu of a label. Each menu has to be complete before it is pictured,
 * because the result is a still image.
 */
#include "gallery_pages.h"

#include "kit/label/label.h"
#include "kit/menu/checkable_menu.h"
#include "kit/menu/label_context_menu.h"
#include "kit/style_sheet.h"

#include <QGridLayout>
#include <QLabel>
#include <QLayout>
#include <QWidget>

namespace LumoraQt::gallery {

QLabel *menuPicture(RoundMenu *menu, QWidget *page)
{
    // The menu is never shown, so the work that showing would trigger is done here in order: style
    // first, then item sizes, then the menu's own size, then the layout. Each step uses the result
    // of the one before. The caller keeps the menu; only an image of it goes into the label.
    menu->ensurePolished();
    StyleSheetManager::instance()->ensureUpdated(menu);
    menu->view()->ensurePolished();
    // The list is sized for its items with no animation type, so its final extent is known before
    // adjustSize() measures the menu around it.
    menu->view()->adjustItemsSize(QPoint(0, 0), MenuAnimationType::None);
    menu->adjustSize();
    menu->layout()->activate();
    auto *picture = new QLabel(page);
    picture->setPixmap(menu->grab());
    picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return picture;
}

QWidget *menuPage()
{
    auto *page = new QWidget;
    page->setAutoFillBackground(true);
    auto *grid = new QGridLayout(page);

    auto *menu = new RoundMenu(page);
    menu->addAction(LumoraIcon::Copy, QStringLiteral("复制 Copy"))->setShortcut(QKeySequence(QStringLiteral("Ctrl+C")));
    menu->addAction(LumoraIcon::Cut, QStringLiteral("剪切 Cut"))->setShortcut(QKeySequence(QStringLiteral("Ctrl+X")));
    menu->addAction(LumoraIcon::Edit, QStringLiteral("Rename"));
    menu->addSeparator();
    QAction *disabled = menu->addAction(LumoraIcon::Delete, QStringLiteral("Delete (disabled)"));
    disabled->setEnabled(false);
    disabled->setShortcut(QKeySequence(QStringLiteral("Del")));
    auto *sub = new RoundMenu(QStringLiteral("More"), page);
    sub->setIcon(icon(LumoraIcon::Add, Theme::Auto));
    sub->addAction(QStringLiteral("Channel settings"));
    sub->addAction(QStringLiteral("Export"));
    menu->addMenu(sub);
    // Index 2 is Rename, after Copy and Cut; an action inserted above it would move the mark.
    menu->setDefaultAction(menu->menuActions().at(2));
    grid->addWidget(menuPicture(menu, page), 0, 0);
    // The submenu is pictured separately, since the picture of its parent shows it only as a
    // closed entry.
    grid->addWidget(menuPicture(sub, page), 0, 1);

    auto *checks = new CheckableMenu(QString(), page);
    checks->addCheckableAction(QStringLiteral("Temperature"), true);
    checks->addCheckableAction(QStringLiteral("Pressure"), false);
    checks->addCheckableAction(QStringLiteral("流量 Flow"), true);
    grid->addWidget(menuPicture(checks, page), 0, 2);

    // Built like the checkable menu before it apart from the radio indicator; the sample itself
    // checks just one row.
    auto *radios = new CheckableMenu(QString(), page, MenuIndicatorType::Radio);
    radios->addCheckableAction(QStringLiteral("1 s"), false);
    radios->addCheckableAction(QStringLiteral("5 s"), true);
    radios->addCheckableAction(QStringLiteral("1 min"), false);
    grid->addWidget(menuPicture(radios, page), 1, 0);

    auto *label = new BodyLabel(QStringLiteral("temperature 25 ℃"), page);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Selects the 11 letters of "temperature". This comes before the menu's actions are created,
    // so they are built while a selection exists.
    label->setSelection(0, 11);
    auto *labelMenu = new LabelContextMenu(label);
    labelMenu->createActions();
    grid->addWidget(menuPicture(labelMenu, page), 1, 1);
    grid->addWidget(label, 1, 2, Qt::AlignTop);

    // Row 2 and column 3 are empty and absorb the space left by the 760 by 460 page.
    grid->setRowStretch(2, 1);
    grid->setColumnStretch(3, 1);
    page->resize(760, 460);
    return page;
}

} // namespace LumoraQt::gallery
