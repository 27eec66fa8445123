/*
 * Builds the command bar page: a bar wide enough for its content, a bar too narrow for it, a small
 * bar with text under the icons, and a command bar view. The first two bars share one set of
 * commands, so their difference comes from width and button style. The narrow bar's overflow menu
 * is drawn through menuPicture() and placed below it.
 */
#include "gallery_pages.h"

#include "kit/command/command_bar.h"
#include "kit/command/command_bar_view.h"
#include "kit/icon.h"

#include <QAction>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace LumoraQt::gallery {

namespace {

// Opens the overflow menu factory, so the page can picture the menu the more button opens.
class GalleryCommandBar : public CommandBar {
public:
    using CommandBar::CommandBar;
    using CommandBar::createMoreActionsMenu;
};

// Covers the states a command can have: plain, checked, disabled and hidden. It takes the base
// type, so it fills the GalleryCommandBar as well.
void fillGalleryCommands(CommandBar *bar)
{
    bar->addAction(LumoraIcon::Add, QStringLiteral("添加 Add"));
    bar->addAction(LumoraIcon::Copy, QStringLiteral("Copy"));
    bar->addSeparator();
    QAction *edit = bar->addAction(LumoraIcon::Edit, QStringLiteral("Edit"));
    // Checkable comes first, because a checked state has meaning only on a checkable action.
    edit->setCheckable(true);
    edit->setChecked(true);
    bar->addAction(LumoraIcon::Delete, QStringLiteral("Delete"))->setEnabled(false);
    bar->addAction(LumoraIcon::Share, QStringLiteral("Share"));
    bar->addHiddenAction(LumoraIcon::Setting, QStringLiteral("Settings"));
}

} // namespace

QWidget *commandPage()
{
    auto *page = new QWidget;
    page->setAutoFillBackground(true);
    auto *grid = new QGridLayout(page);

    auto *full = new CommandBar(page);
    full->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    fillGalleryCommands(full);
    auto *search = new QLineEdit;
    search->setPlaceholderText(QStringLiteral("Search"));
    search->setFixedWidth(120);
    full->addWidget(search);
    // Called once the style, the commands and the search field are all in place, since each of
    // them affects the width needed.
    full->resizeToSuitableWidth();
    grid->addWidget(full, 0, 0, 1, 2, Qt::AlignLeft | Qt::AlignTop);

    auto *narrow = new GalleryCommandBar(page);
    fillGalleryCommands(narrow);
    narrow->setFixedWidth(200);
    // Qt holds back the resize event of a widget that is not shown yet, so the relayout is called
    // directly. It has to follow the new width and precede createMoreActionsMenu(), so the menu is
    // built from the bar as laid out at 200 pixels.
    narrow->relayoutWidgets();
    grid->addWidget(narrow, 1, 0, Qt::AlignLeft | Qt::AlignTop);
    RoundMenu *overflow = narrow->createMoreActionsMenu();
    grid->addWidget(menuPicture(overflow, page), 2, 0, Qt::AlignLeft | Qt::AlignTop);

    auto *under = new CommandBar(page);
    under->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    under->addAction(LumoraIcon::Save, QStringLiteral("保存"));
    under->addAction(LumoraIcon::Play, QStringLiteral("Run"));
    under->resizeToSuitableWidth();
    grid->addWidget(under, 1, 1, Qt::AlignLeft | Qt::AlignTop);

    auto *view = new CommandBarView(page);
    view->addAction(LumoraIcon::Copy, QStringLiteral("Copy"));
    view->addAction(LumoraIcon::Cut, QStringLiteral("Cut"));
    view->addAction(LumoraIcon::Paste, QStringLiteral("Paste"));
    view->addSeparator();
    view->addHiddenAction(LumoraIcon::Delete, QStringLiteral("Delete"));
    view->resizeToSuitableWidth();
    grid->addWidget(view, 2, 1, Qt::AlignLeft | Qt::AlignTop);
    grid->setRowStretch(3, 1);
    grid->setColumnStretch(2, 1);
    return page;
}

} // namespace LumoraQt::gallery
