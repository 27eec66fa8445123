/*
 * Checks a command bar, its buttons, separators and overflow menu, and the panel view that wraps
 * such a bar. Most layout tests add actions, resize the bar and compare which widgets stay in the
 * row, where they sit and when the more button appears; the expected numbers are sums of button
 * widths, separators and gaps. Other tests follow ownership, since an action may belong to the bar
 * or to someone else, and buttons are deleted later than the actions they show. Menu tests open
 * the menu through the more button or the factory, then close it and wait for it to vanish. Theme
 * tests render widgets into images and probe single pixels, after setting the global theme that
 * init() resets.
 */
#include "kit/command/command_bar.h"
#include "kit/command/command_bar_view.h"
#include "kit/theme.h"
#include "kit/translator.h"
#include "tests/kit/support/kit_test.h"
#include "tests/support/test_main.h"

#include <QAction>
#include <QEnterEvent>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

using namespace LumoraQt;

namespace {

// Opens the protected overflow menu factory to the tests.
class OpenCommandBar : public CommandBar {
public:
    using CommandBar::CommandBar;
    using CommandBar::createMoreActionsMenu;
    using CommandBar::showHiddenActionsMenu;
};

// Sends the event straight to the widget, so hover code runs before this returns and the real
// mouse position does not matter.
void commandEnter(QWidget *widget)
{
    QEnterEvent event(QPointF(1, 1), QPointF(1, 1), widget->mapToGlobal(QPointF(1, 1)));
    QCoreApplication::sendEvent(widget, &event);
}

QStringList commandMenuTexts(RoundMenu *menu)
{
    QStringList texts;
    for (QAction *action : menu->menuActions())
        texts << action->text();
    return texts;
}

// The list of a menu opened from the more button; the menu is the button's only CommandMenu.
CommandMenu *commandOpenMenu(CommandBar *bar)
{
    // Gives null when no menu is open. Callers keep the result in a QPointer, because the menu
    // deletes itself when closed.
    return bar->moreButton()->findChild<CommandMenu *>();
}

} // namespace

class TstCommandBar : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { LumoraQt::test::resetKit(); }

    // Icon-only sizes are fixed and depend on "tight". With a visible text the width is the
    // measured text plus a constant, so the table holds just that constant.
    void buttonSizeByStyle_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<bool>("tight");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("extraWidth"); // -1: a fixed width of 36 or 48
        QTest::addColumn<int>("height");
        QTest::newRow("icon only, tight") << int(Qt::ToolButtonIconOnly) << true << "Save" << -1 << 34;
        QTest::newRow("icon only, loose") << int(Qt::ToolButtonIconOnly) << false << "Save" << -1 << 34;
        QTest::newRow("follow style is icon only") << int(Qt::ToolButtonFollowStyle) << false << "Save" << -1 << 34;
        // With an empty text the beside style shrinks to the icon-only size, here the tight 36 by
        // 34.
        QTest::newRow("beside, no text") << int(Qt::ToolButtonTextBesideIcon) << true << "" << -1 << 34;
        QTest::newRow("text only") << int(Qt::ToolButtonTextOnly) << false << "Save" << 32 << 34;
        QTest::newRow("beside icon") << int(Qt::ToolButtonTextBesideIcon) << false << "保存" << 47 << 34;
        // "Tight" is set here without effect on the width: a button that shows its text still gets
        // text width + 32.
        QTest::newRow("under icon") << int(Qt::ToolButtonTextUnderIcon) << true << "Save" << 32 << 50;
    }
    void buttonSizeByStyle()
    {
        QFETCH(int, style);
        QFETCH(bool, tight);
        QFETCH(QString, text);
        QFETCH(int, extraWidth);
        QFETCH(int, height);
        CommandButton button;
        button.setToolButtonStyle(Qt::ToolButtonStyle(style));
        button.setTight(tight);
        button.setText(text);
        button.setIconSize(QSize(40, 40)); // never enters the size
        // The text is measured with the button's own font, since its width differs between
        // systems. A tight icon-only row gives 36 by 34, a loose one 48 by 34.
        const int width = extraWidth < 0 ? (tight ? 36 : 48)
                                         : QFontMetrics(button.font()).horizontalAdvance(text) + extraWidth;
        QCOMPARE(button.sizeHint(), QSize(width, height));
        QCOMPARE(button.minimumSizeHint(), button.sizeHint());
    }

    void buttonFollowsItsAction()
    {
        QAction action(QStringLiteral("Run"));
        action.setToolTip(QStringLiteral("Run the test"));
        action.setCheckable(true);
        CommandButton button;
        button.setAction(&action);
        QCOMPARE(button.text(), QStringLiteral("Run"));
        QCOMPARE(button.toolTip(), QStringLiteral("Run the test"));
        QVERIFY(button.isCheckable());
        action.setChecked(true);
        QVERIFY(button.isChecked());
        action.setEnabled(false);
        QVERIFY(!button.isEnabled());
        // Enabled again before the click, because click() on a disabled button does nothing and
        // the trigger count would stay 0.
        action.setEnabled(true);
        QSignalSpy triggered(&action, &QAction::triggered);
        button.click();
        QCOMPARE(triggered.size(), 1);

        // Dropping the action must clear what the button took from it and cut the link both ways:
        // renaming the action no longer changes the button, and a click no longer triggers the
        // action, so the count stays at 1.
        button.setAction(nullptr);
        QVERIFY(button.text().isEmpty());
        QVERIFY(!button.isCheckable());
        action.setText(QStringLiteral("Other"));
        QVERIFY(button.text().isEmpty());
        button.click();
        QCOMPARE(triggered.size(), 1);
    }

    void moreButtonIsFixedWithItsTip()
    {
        MoreActionsButton more;
        QCOMPARE(more.size(), QSize(40, 34));
        QCOMPARE(more.sizeHint(), QSize(40, 34));
        QCOMPARE(more.toolTip(), QStringLiteral("More"));
        QCOMPARE(more.property("lqw").toString(), QStringLiteral("MoreActionsButton"));
    }

    void moreTipIsTranslated()
    {
        LumoraTranslator translator(QLocale(QStringLiteral("zh_CN")));
        // Installed before the button is built and removed before the comparison, so the tip has
        // to be translated and stored during construction.
        QVERIFY(QCoreApplication::installTranslator(&translator));
        MoreActionsButton more;
        QCoreApplication::removeTranslator(&translator);
        QCOMPARE(more.toolTip(), QStringLiteral("更多"));
    }

    void moreButtonDotsFollowTheTheme_data()
    {
        QTest::addColumn<int>("theme");
        QTest::addColumn<QColor>("dot");
        QTest::newRow("light") << int(Theme::Light) << QColor(Qt::black);
        QTest::newRow("dark") << int(Theme::Dark) << QColor(Qt::white);
    }
    void moreButtonDotsFollowTheTheme()
    {
        QFETCH(int, theme);
        QFETCH(QColor, dot);
        ThemeManager::instance()->setTheme(Theme(theme));
        MoreActionsButton more;
        const QImage image = LumoraQt::test::renderPainted(&more);
        // The three dots sit 7 pixels apart on the middle line of the 40 by 34 button. The wide
        // tolerance of 40 accepts blended edge pixels.
        for (const int x : {13, 20, 27})
            QVERIFY2(LumoraQt::test::sameColor(image.pixelColor(x, 17), dot, 40),
                     qPrintable(LumoraQt::test::colorText(image.pixelColor(x, 17))));
        // The gap between the first two dots must stay fully transparent, which proves that
        // separate dots are drawn and not a bar.
        QCOMPARE(image.pixelColor(16, 17).alpha(), 0);
    }

    void separatorLineByTheme_data()
    {
        QTest::addColumn<int>("theme");
        QTest::addColumn<QColor>("line");
        QTest::newRow("light") << int(Theme::Light) << QColor(0, 0, 0, 15);
        QTest::newRow("dark") << int(Theme::Dark) << QColor(255, 255, 255, 21);
    }
    void separatorLineByTheme()
    {
        QFETCH(int, theme);
        QFETCH(QColor, line);
        ThemeManager::instance()->setTheme(Theme(theme));
        CommandSeparator separator;
        QCOMPARE(separator.size(), QSize(9, 34));
        const QImage image = LumoraQt::test::renderPainted(&separator);
        // The line runs near the middle of the 9 pixel width. Pixels beside it and at the top edge
        // stay transparent, so the line is thin and does not reach the edge.
        QVERIFY(LumoraQt::test::sameColor(image.pixelColor(5, 17), line, 3));
        QCOMPARE(image.pixelColor(3, 17).alpha(), 0);
        QCOMPARE(image.pixelColor(5, 0).alpha(), 0);
    }

    void heightComesWithContent()
    {
        CommandBar bar;
        // The height of an empty bar is not prescribed. What counts is that the first button
        // brings both height and minimum height to 34.
        const int before = bar.height();
        bar.addAction(QStringLiteral("A"));
        QCOMPARE(bar.height(), 34);
        QVERIFY(before != 34 || bar.minimumHeight() == 34);
        QCOMPARE(bar.minimumHeight(), 34);
        // The minimum width is that of the more button, 40, so the bar can shrink until the whole
        // row has overflowed.
        QCOMPARE(bar.minimumSizeHint(), QSize(40, 34));
        QVERIFY(bar.moreButton()->isHidden());
    }

    void suitableWidthIsTheOverflowEdge()
    {
        OpenCommandBar bar;
        bar.addAction(QIcon(), QStringLiteral("A"));
        bar.addSeparator();
        bar.addAction(QIcon(), QStringLiteral("B"));
        auto *edit = new QLineEdit;
        edit->setFixedWidth(100);
        bar.addWidget(edit);
        // 48 + 9 + 48, the edit's width or hint, and three gaps of 4.
        const int editWidth = qMax(100, edit->sizeHint().width());
        // 48 + 9 + 48 + 3 * 4 = 117 is everything left of the edit, and therefore also the edit's
        // x position checked below.
        const int suitable = 117 + editWidth;
        QCOMPARE(bar.suitableWidth(), suitable);
        bar.resize(suitable, bar.height());
        bar.show();
        QVERIFY(bar.hiddenWidgets().isEmpty());
        QVERIFY(bar.moreButton()->isHidden());
        QCOMPARE(bar.rowWidgets().at(3)->x(), 117);

        // One pixel less and the last widget no longer fits. The more button takes over its place
        // at x 117.
        bar.resize(suitable - 1, bar.height());
        QCOMPARE(bar.hiddenWidgets(), QList<QWidget *>{edit});
        QVERIFY(edit->isHidden());
        QVERIFY(!bar.moreButton()->isHidden());
        QCOMPARE(bar.moreButton()->pos(), QPoint(117, 0));

        // The added widget and the separator overflow but never reach the menu.
        // 40 + 48 fits, 40 + 48 + 4 + 9 does not.
        bar.resize(100, bar.height());
        // The separator, B and the edit are out of the row, while A stays beside the more button.
        QCOMPARE(bar.hiddenWidgets().size(), 3);
        RoundMenu *menu = bar.createMoreActionsMenu();
        QCOMPARE(commandMenuTexts(menu), QStringList{QStringLiteral("B")});
        // The menu is never opened here, so no close can delete it and the test does so by hand.
        delete menu;
    }

    void hiddenActionsAloneShowTheMoreButton()
    {
        OpenCommandBar bar;
        bar.addAction(QStringLiteral("A"));
        QAction *hidden = bar.addHiddenAction(QIcon(), QStringLiteral("Hidden"));
        auto *separator = new QAction(&bar);
        separator->setSeparator(true);
        bar.addHiddenAction(separator);
        bar.addHiddenAction(QIcon(), QStringLiteral("Last"));
        bar.addHiddenAction(hidden); // already there
        QCOMPARE(bar.hiddenActions().size(), 3);
        // Hidden actions make the more button permanent, so the suitable width counts it too: 48 +
        // 4 + 40 = 92.
        QCOMPARE(bar.suitableWidth(), 48 + 4 + 40);
        // Far wider than the 92 needed, so nothing overflows and the more button can be visible
        // for the hidden actions alone.
        bar.resize(400, bar.height());
        bar.show();
        QVERIFY(bar.hiddenWidgets().isEmpty());
        QVERIFY(!bar.moreButton()->isHidden());
        QCOMPARE(bar.moreButton()->x(), 52);
        RoundMenu *menu = bar.createMoreActionsMenu();
        // The separator is no menu action but takes a row in the view, so the two counts differ. A
        // separator added as a hidden action reaches the menu, while one that overflows from the
        // row does not.
        QCOMPARE(menu->menuActions().size(), 2);
        QCOMPARE(menu->view()->count(), 3); // a separator row between
        delete menu;

        bar.removeHiddenAction(hidden);
        bar.removeHiddenAction(separator);
        // The pointer to "Last" was not kept, so it is read back as the one entry left. Removing
        // it must hide the more button again.
        bar.removeHiddenAction(bar.hiddenActions().constFirst());
        QVERIFY(bar.moreButton()->isHidden());
    }

    void repeatedAdditionsChangeNothing()
    {
        CommandBar bar;
        QAction *action = bar.addAction(QStringLiteral("A"));
        bar.addAction(action);
        bar.addAction(nullptr);
        auto *edit = new QLineEdit;
        bar.addWidget(edit);
        bar.addWidget(edit);
        QCOMPARE(bar.commandActions().size(), 1);
        // The row holds one button and the edit. The null action and both repeats added nothing,
        // and commandButtons() does not count the edit.
        QCOMPARE(bar.rowWidgets().size(), 2);
        QCOMPARE(bar.commandButtons().size(), 1);
        // This dynamic property links a row widget to its action. The edit came without an action,
        // so it matches none, and a null widget is accepted and gives false.
        QCOMPARE(bar.rowWidgets().constFirst()->property("_lqw_action").value<QAction *>(), action);
        QVERIFY(commandWidgetMatchesAction(bar.rowWidgets().constFirst(), action));
        QVERIFY(!commandWidgetMatchesAction(edit, action));
        QVERIFY(!commandWidgetMatchesAction(nullptr, action));
    }

    void anActionDeletedElsewhereLeavesTheRowAtOnce()
    {
        CommandBar bar;
        // The actions have a parent, so the bar does not adopt them. The owner is declared after
        // the bar and is destroyed first, which means the bar also sees the remaining actions die
        // at the end of the test.
        QObject owner;
        auto *a = new QAction(QStringLiteral("A"), &owner);
        auto *b = new QAction(QStringLiteral("B"), &owner);
        auto *c = new QAction(QStringLiteral("C"), &owner);
        // The null entry is skipped and leaves no gap: B is at row index 1 and C at 2, which puts
        // C at 2 * (48 + 4) = 104.
        bar.addActions({a, nullptr, b, c});
        bar.resize(400, 34);
        bar.show();
        const QPointer<QWidget> buttonB = bar.rowWidgets().at(1);
        QWidget *buttonC = bar.rowWidgets().at(2);
        QCOMPARE(buttonC->x(), 104);
        delete b;
        QCOMPARE(bar.commandActions(), (QList<QAction *>{a, c}));
        QCOMPARE(bar.rowWidgets().size(), 2);
        // The layout has closed the gap before delete returns: C moves from 104 to 52 without a
        // turn of the event loop.
        QCOMPARE(buttonC->x(), 52);
        // The row has dropped the button, but the widget itself is deleted later from the event
        // loop. Code holding a button pointer may therefore still meet it for a moment.
        QVERIFY(buttonB);
        QTRY_VERIFY(!buttonB);
    }

    void removeActionNeverDeletesIt()
    {
        CommandBar bar;
        QAction *a = bar.addAction(QStringLiteral("A"));
        QAction *b = bar.addAction(QStringLiteral("B"));
        bar.removeAction(a);
        // A second removal and a null pointer are ignored. B and its button must be untouched by
        // them.
        bar.removeAction(a);
        bar.removeAction(nullptr);
        QCOMPARE(bar.commandActions(), QList<QAction *>{b});
        QCOMPARE(bar.commandButtons().size(), 1);
        // The removed action remains a child of the bar, so it can be added again and is freed
        // with the bar at the latest.
        QCOMPARE(a->parent(), &bar);
        QCOMPARE(bar.commandButtons().constFirst()->action(), b);
    }

    // The bar holds two actions, so an append lands at index 2. Negative and too large indexes
    // both do that instead of failing.
    void separatorsInsertAnywhere_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("expected");
        QTest::newRow("negative appends") << -1 << 2;
        QTest::newRow("past the end appends") << 9 << 2;
        QTest::newRow("first") << 0 << 0;
        QTest::newRow("between") << 1 << 1;
    }
    void separatorsInsertAnywhere()
    {
        QFETCH(int, index);
        QFETCH(int, expected);
        CommandBar bar;
        bar.addAction(QStringLiteral("A"));
        bar.addAction(QStringLiteral("B"));
        QAction *separator = bar.insertSeparator(index);
        QVERIFY(separator->isSeparator());
        QCOMPARE(bar.commandActions().indexOf(separator), expected);
        // No plain widgets were added, so the index in the action list is also the index in the
        // row.
        QVERIFY(qobject_cast<CommandSeparator *>(bar.rowWidgets().at(expected)));
        QVERIFY(commandWidgetMatchesAction(bar.rowWidgets().at(expected), separator));
    }

    void styleSettersCorrectAndApply()
    {
        CommandBar bar;
        bar.addAction(QStringLiteral("Open"));
        CommandButton *button = bar.commandButtons().constFirst();
        QCOMPARE(button->size(), QSize(48, 34));
        bar.setButtonTight(true);
        QCOMPARE(button->size(), QSize(36, 34));
        // One bad side rejects the whole size: the valid height of 20 is not kept and the result
        // is 16 by 16.
        bar.setIconSize(QSize(-1, 20));
        QCOMPARE(bar.iconSize(), QSize(16, 16));
        bar.setIconSize(QSize(20, 20));
        QCOMPARE(button->iconSize(), QSize(20, 20));
        // A negative gap becomes 0, so row widgets cannot overlap.
        bar.setSpacing(-3);
        QCOMPARE(bar.spacing(), 0);
        // This setter writes the same value that spacing() reads.
        bar.setSpaing(6);
        QCOMPARE(bar.spacing(), 6);
        // The style also reaches buttons that already exist, and the bar grows with them from 34
        // to 50.
        bar.setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        QCOMPARE(button->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        QCOMPARE(button->height(), 50);
        QCOMPARE(bar.height(), 50);
        QVERIFY(bar.isMenuDropDown());
        // Writing the property must have the effect of the setter: turning drop-down off changes
        // the menu animation to PullUp.
        bar.setProperty("menuDropDown", false);
        QCOMPARE(bar.menuAnimation(), MenuAnimationType::PullUp);
    }

    void clearDeletesOnlyWhatTheBarOwns()
    {
        CommandBar bar;
        QObject owner;
        // This action has its own parent and is used both in the row and as a hidden action. It
        // has to survive clear() in both roles.
        QAction &foreign = *new QAction(QStringLiteral("Foreign"), &owner);
        QPointer<QAction> owned = bar.addAction(QStringLiteral("Owned"));
        QPointer<QAction> hidden = bar.addHiddenAction(QIcon(), QStringLiteral("Hidden"));
        bar.addAction(&foreign);
        bar.addHiddenAction(&foreign);
        // A parentless action is adopted, so clear() deletes it.
        QPointer<QAction> orphan = new QAction(QStringLiteral("Orphan"));
        bar.addAction(orphan);
        QCOMPARE(orphan->parent(), &bar);
        // Index 1 is the foreign action's button, between those of the owned action and the
        // orphan.
        const QPointer<CommandButton> foreignButton = bar.commandButtons().at(1);
        bar.clear();
        // Owned actions are gone as soon as clear() returns, whereas the buttons wait for the
        // event loop.
        QVERIFY(!owned);
        QVERIFY(!hidden);
        QVERIFY(!orphan);
        QVERIFY(bar.commandActions().isEmpty());
        QVERIFY(bar.hiddenActions().isEmpty());
        QVERIFY(bar.rowWidgets().isEmpty());
        QVERIFY(bar.moreButton()->isHidden());
        QVERIFY(foreignButton);
        // The waiting button must already be detached, or the rename below would still write into
        // a widget that is about to go.
        QVERIFY(!foreignButton->action());
        foreign.setText(QStringLiteral("Renamed"));
        QVERIFY(foreignButton->text().isEmpty());
        QTRY_VERIFY(!foreignButton);
    }

    void onlyIconOnlyButtonsGetTheTip()
    {
        QWidget window;
        window.resize(300, 100);
        auto *bar = new CommandBar(&window);
        QAction *iconOnly = bar->addAction(LumoraIcon::Add, QStringLiteral("Add"));
        iconOnly->setToolTip(QStringLiteral("Add a row"));
        window.show();
        CommandButton *button = bar->commandButtons().constFirst();
        auto *filter = button->findChild<CommandToolTipFilter *>();
        QVERIFY(filter);
        QCOMPARE(filter->toolTipDelay(), 700);
        // The tip does not appear at once: entering starts a timer of 700 ms, and the next check
        // waits for the result.
        commandEnter(button);
        QVERIFY(filter->showTimer()->isActive());
        // The tip widget may not exist until the timer fires, so the pointer is tested before its
        // visibility.
        QTRY_VERIFY(filter->toolTip() && filter->toolTip()->isVisible());
        QCOMPARE(filter->toolTip()->text(), QStringLiteral("Add a row"));
        // Hidden before the style changes, so the second half starts without an open tip.
        filter->hideToolTip();

        // A button that shows its text needs no tip. The filter stays installed, but entering no
        // longer starts its timer.
        bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        commandEnter(button);
        QVERIFY(!filter->showTimer()->isActive());
    }

    void overflowMenuOpensBelowTheMoreButton()
    {
        QWidget window;
        window.resize(300, 100);
        auto *bar = new OpenCommandBar(&window);
        bar->addHiddenAction(QIcon(), QStringLiteral("Hidden"));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        bar->showHiddenActionsMenu();
        QPointer<CommandMenu> menu = commandOpenMenu(bar);
        QVERIFY(menu);
        QVERIFY(menu->testAttribute(Qt::WA_DeleteOnClose));
        QCOMPARE(menu->itemHeight(), 32);
        QCOMPARE(menu->property("lqw").toString(), QStringLiteral("CommandMenu"));
        // Closing is enough to free the menu because of the delete-on-close attribute. The
        // deletion comes through the event loop, hence the wait.
        menu->close();
        QTRY_VERIFY(!menu);
    }

    void viewPanelHoldsATightIconBar()
    {
        CommandBarView view;
        CommandViewBar *bar = view.commandBar();
        QCOMPARE(view.property("lqw").toString(), QStringLiteral("CommandBarView"));
        QCOMPARE(bar->property("lqw").toString(), QStringLiteral("CommandViewBar"));
        QCOMPARE(bar->menuAnimation(), MenuAnimationType::FadeInDropDown);
        QVERIFY(bar->isMenuDropDown());
        view.addAction(LumoraIcon::Copy, QStringLiteral("Copy"));
        view.addAction(LumoraIcon::Cut, QStringLiteral("Cut"));
        QCOMPARE(bar->commandButtons().constFirst()->size(), QSize(36, 34));
        QCOMPARE(view.iconSize(), QSize(14, 14));
        // The panel adds 12 to the width of its bar, and the bar uses tight buttons: 12 + 36 + 4 +
        // 36 = 88.
        QCOMPARE(view.suitableWidth(), 12 + 36 + 4 + 36);
        view.resizeToSuitableWidth();
        QCOMPARE(view.width(), 88);
        view.setMenuDropDown(false);
        // The view's bar keeps the fading kind of animation in both directions, where a plain bar
        // switches to PullUp.
        QCOMPARE(bar->menuAnimation(), MenuAnimationType::FadeInPullUp);
        QVERIFY(!bar->isMenuDropDown());

        // Stretch and alignment change nothing.
        auto *edit = new QLineEdit;
        view.addWidget(edit, 5, Qt::AlignRight);
        QCOMPARE(bar->rowWidgets().constLast(), edit);
        // The widget is handed on to the inner bar, which becomes its parent, so it takes part in
        // the bar's row and overflow.
        QCOMPARE(edit->parentWidget(), bar);
    }

    void viewMenuMeetsThePanel_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isLong");
        QTest::newRow("narrow menu widened") << "A" << false;
        QTest::newRow("long menu") << QString(40, QLatin1Char('W')) << true;
    }
    void viewMenuMeetsThePanel()
    {
        QFETCH(QString, text);
        QFETCH(bool, isLong);
        CommandBarView view;
        view.addAction(LumoraIcon::Copy, QStringLiteral("Copy"));
        view.addHiddenAction(QIcon(), text);
        view.resizeToSuitableWidth();
        // One tight button, a gap and the more button inside the panel: 12 + 36 + 4 + 40 = 92. The
        // menu width is compared with this panel width below.
        QCOMPARE(view.width(), 12 + 36 + 4 + 40);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QSignalSpy spy(view.commandBar()->moreButton(), &QAbstractButton::clicked);
        view.commandBar()->moreButton()->click();
        QCOMPARE(spy.size(), 1);
        QVERIFY(view.isMenuVisible());
        QPointer<CommandMenu> menu = commandOpenMenu(view.commandBar());
        QVERIFY(menu);
        auto *viewMenu = qobject_cast<CommandViewMenu *>(menu);
        QVERIFY(viewMenu);
        QCOMPARE(viewMenu->view()->objectName(), QStringLiteral("commandListWidget"));
        QCOMPARE(viewMenu->view()->property("dropDown").toBool(), true);
        // A text of 40 wide letters makes the menu wider than the panel and sets "long". The
        // one-letter menu is instead stretched to the panel's width exactly.
        QCOMPARE(viewMenu->view()->property("long").toBool(), isLong);
        if (!isLong)
            QCOMPARE(viewMenu->view()->width(), view.width());
        else
            QVERIFY(viewMenu->view()->width() > view.width() + 5);
        menu->close();
        QTRY_VERIFY(!menu);
        // Asked after the menu is destroyed: the view must forget it and not report an open menu.
        QVERIFY(!view.isMenuVisible());
    }

    void pullUpMenuLosesItsShadow()
    {
        CommandBarView view;
        view.addHiddenAction(QIcon(), QStringLiteral("Hidden"));
        view.setMenuDropDown(false);
        view.resizeToSuitableWidth();
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.commandBar()->moreButton()->click();
        QPointer<CommandMenu> menu = commandOpenMenu(view.commandBar());
        QVERIFY(menu);
        // A drop-down menu is not checked here; for pull-up the blur radius must be 0 and the
        // layout margins exactly these.
        QCOMPARE(menu->shadowBlurRadius(), 0);
        QCOMPARE(menu->layout()->contentsMargins(), QMargins(12, 20, 12, 8));
        QCOMPARE(menu->view()->property("dropDown").toBool(), false);
        MoreActionsButton *more = view.commandBar()->moreButton();
        const int right = menu->layout()->contentsMargins().right();
        QVERIFY(right >= 0);
        // Pull-up: the menu rises from above the more button.
        QTRY_VERIFY(menu->geometry().top() < more->mapToGlobal(QPoint(0, 0)).y());
        // The panel squares its top corners while the menu is open.
        const QImage open = LumoraQt::test::renderPainted(&view);
        // Pixel (1, 1) lies where a rounded corner leaves the panel nearly transparent. High alpha
        // there means that the corner is filled while the menu is open.
        QVERIFY(open.pixelColor(1, 1).alpha() > 200);
        menu->close();
        QTRY_VERIFY(!menu);
        // Rendered again after the menu is gone, so the same pixel shows whether the rounded
        // corner has come back.
        const QImage closed = LumoraQt::test::renderPainted(&view);
        QVERIFY(closed.pixelColor(1, 1).alpha() < 100);
    }

    void viewBarOutsideAPanelTouchesNoPanel()
    {
        QWidget window;
        window.resize(200, 80);
        auto *bar = new CommandViewBar(&window);
        // The same long text sets "long" when the bar sits in a panel. With a plain widget as
        // parent there is no panel width to compare with, so the property must stay false.
        bar->addHiddenAction(QIcon(), QString(40, QLatin1Char('W')));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        bar->moreButton()->click();
        QPointer<CommandMenu> menu = commandOpenMenu(bar);
        QVERIFY(menu);
        QCOMPARE(menu->view()->property("long").toBool(), false);
        QCOMPARE(menu->animationType(), MenuAnimationType::FadeInDropDown);
        menu->close();
        QTRY_VERIFY(!menu);
    }

    void panelColoursByTheme_data()
    {
        QTest::addColumn<int>("theme");
        QTest::addColumn<QColor>("fill");
        QTest::newRow("light") << int(Theme::Light) << QColor(248, 248, 248);
        QTest::newRow("dark") << int(Theme::Dark) << QColor(40, 40, 40);
    }
    void panelColoursByTheme()
    {
        QFETCH(int, theme);
        QFETCH(QColor, fill);
        ThemeManager::instance()->setTheme(Theme(theme));
        CommandBarView view;
        // The panel has no buttons, so the pixel at (50, 3) shows plain fill. The very corner must
        // stay transparent because the panel is rounded.
        view.resize(100, 46);
        const QImage image = LumoraQt::test::renderPainted(&view);
        QVERIFY(LumoraQt::test::sameColor(image.pixelColor(50, 3), fill, 3));
        QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
    }
};

TMSL_TEST_MAIN(TstCommandBar)
#include "tst_command_bar.moc"
