/*
 * Checks RoundMenu, its list view and the free functions that place it and limit its size. Rows
 * are checked through the list's items, since a menu keeps one row per action, separator or
 * submenu and updates it when the action changes. Clicks and hovers are mostly made by emitting
 * the list's own signals, which needs no pointer. Tests of waiting calls queue a timer first,
 * because execAndWait returns only once the menu is done. Placement tests pass in fixed
 * rectangles, so their numbers do not depend on the screen.
 */
#include "kit/menu/round_menu.h"
#include "kit/theme.h"
#include "kit/style_sheet.h"
#include "tests/kit/support/kit_test.h"
#include "tests/support/test_main.h"

#include <QAbstractAnimation>
#include <QLabel>
#include <QPropertyAnimation>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWidgetAction>

using namespace LumoraQt;

namespace {

// Lists the rows in order, with "|" for a separator. Texts are trimmed because rows aligned for
// icons carry a leading space.
QStringList rowTexts(const RoundMenu &menu)
{
    QStringList texts;
    for (int row = 0; row < menu.view()->count(); ++row) {
        const QListWidgetItem *item = menu.view()->item(row);
        // The misspelled marker is the one the kit stores; the correct spelling would match no
        // row.
        if (item->data(Qt::DecorationRole).toString() == QLatin1String("seperator"))
            texts.append(QStringLiteral("|"));
        else
            texts.append(item->text().trimmed());
    }
    return texts;
}

// The animations of the opening managers; the list's scroll bars have animations of their own.
QList<QPropertyAnimation *> openingAnimations(RoundMenu &menu)
{
    QList<QPropertyAnimation *> animations;
    // findChildren searches the whole tree, so each animation's parents are followed up to the
    // menu and it is kept only when a manager is among them. The break keeps an animation from
    // being added twice.
    for (QPropertyAnimation *animation : menu.findChildren<QPropertyAnimation *>()) {
        for (QObject *owner = animation->parent(); owner && owner != &menu; owner = owner->parent()) {
            if (dynamic_cast<Private::MenuAnimationManager *>(owner)) {
                animations.append(animation);
                break;
            }
        }
    }
    return animations;
}

} // namespace

class TstRoundMenu : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { LumoraQt::test::resetKit(); }

    void emptyMenuIsListPlusMargins()
    {
        RoundMenu menu;
        menu.adjustSize();
        // 24 and 28 are the sums of the margins 12 + 12 and 8 + 20, the same margins
        // openingPlacement uses.
        QCOMPARE(menu.size(), menu.view()->size() + QSize(24, 28));
        QCOMPARE(menu.itemHeight(), 28);
        QCOMPARE(menu.view()->viewportPadding(), QMargins(0, 6, 0, 6));
        QCOMPARE(menu.property("lqw").toString(), QStringLiteral("RoundMenu"));
        QCOMPARE(menu.view()->property("lqw").toString(), QStringLiteral("MenuActionListWidget"));
    }

    void actionsGetOneRowEach()
    {
        RoundMenu menu;
        auto *action = new QAction(QStringLiteral("Open"), &menu);
        menu.addAction(action);
        // Adding the same action again and adding null both leave the list alone, so the five
        // calls give three rows: the action, the separator and the submenu. Only the action is
        // listed by menuActions().
        menu.addAction(action);
        menu.addAction(static_cast<QAction *>(nullptr));
        menu.addSeparator();
        menu.addMenu(new RoundMenu(QStringLiteral("More"), &menu));
        QCOMPARE(menu.view()->count(), 3);
        QCOMPARE(menu.menuActions(), QList<QAction *>{action});
        // n rows of 28 px: 28 n - 1 + 12 + 3 for the first action row alone.
        QCOMPARE(menu.view()->item(0)->sizeHint().height(), 28);
    }

    void removeKeepsActionAndSizeClearShrinks()
    {
        RoundMenu menu;
        QAction *first = menu.addAction(QStringLiteral("First"));
        menu.addAction(QStringLiteral("Second"));
        const QSize before = menu.size();
        menu.removeAction(first);
        QCOMPARE(menu.view()->count(), 1);
        // The action outlives its row, so its "item" property must be cleared or it would still
        // point at a deleted item.
        QVERIFY(!first->property("item").isValid());
        QCOMPARE(first->parent(), &menu);
        // The list shrinks with its model, the menu keeps its size until it is adjusted.
        QCOMPARE(menu.size(), before);
        menu.clear();
        QCOMPARE(menu.view()->count(), 0);
        QVERIFY(menu.height() < before.height());
        QVERIFY(menu.menuActions().isEmpty());
    }

    void externalRemovalDropsTheRow()
    {
        RoundMenu menu;
        QAction *action = menu.addAction(QStringLiteral("Gone"));
        // The qualified call skips RoundMenu's own removeAction, as code holding only a QWidget
        // pointer would. The row has to go all the same.
        menu.QWidget::removeAction(action);
        QCOMPARE(menu.view()->count(), 0);
        QVERIFY(menu.menuActions().isEmpty());
    }

    void rowsBeforeTheFirstIconKeepTheirLook()
    {
        RoundMenu menu;
        QAction *plain = menu.addAction(QStringLiteral("Plain"));
        QCOMPARE(menu.view()->item(0)->text(), QStringLiteral("Plain"));
        menu.addAction(LumoraIcon::Copy, QStringLiteral("Copy"));
        // The leading space sets the text off from the icon. The first icon does not touch rows
        // already there: row 0 stays "Plain" until its own action changes, and only then gains the
        // space and a non-null icon.
        QCOMPARE(menu.view()->item(1)->text(), QStringLiteral(" Copy"));
        QCOMPARE(menu.view()->item(0)->text(), QStringLiteral("Plain"));
        QVERIFY(menu.view()->item(0)->icon().isNull());
        plain->setText(QStringLiteral("Plain2"));
        QCOMPARE(menu.view()->item(0)->text(), QStringLiteral(" Plain2"));
        QVERIFY(!menu.view()->item(0)->icon().isNull());
    }

    // A row added after three plain ones is aligned for icons exactly when some row has one,
    // whichever way the earlier rows came to have or lose it.
    void aRowAddedLaterSeesEveryIcon_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("lastText");
        QTest::newRow("none") << QString() << QStringLiteral("Last");
        QTest::newRow("first row gains an icon") << QStringLiteral("icon") << QStringLiteral(" Last");
        QTest::newRow("icon row inserted first") << QStringLiteral("insert") << QStringLiteral(" Last");
        QTest::newRow("icon row added then removed") << QStringLiteral("remove") << QStringLiteral("Last");
    }

    void aRowAddedLaterSeesEveryIcon()
    {
        QFETCH(QString, change);
        QFETCH(QString, lastText);
        RoundMenu menu;
        QAction *first = menu.addAction(QStringLiteral("A"));
        menu.addAction(QStringLiteral("B"));
        menu.addAction(QStringLiteral("C"));
        const QIcon copy = LumoraQt::icon(LumoraIcon::Copy);
        if (change == QLatin1String("icon")) {
            // Changes the icon of an existing action, so the menu learns of it through the
            // action's change and not through an add call.
            first->setIcon(copy);
        } else if (change == QLatin1String("insert")) {
            auto *iconRow = new QAction(copy, QStringLiteral("Icon"), &menu);
            menu.insertAction(first, iconRow);
        } else if (change == QLatin1String("remove")) {
            QAction *iconRow = menu.addAction(LumoraIcon::Copy, QStringLiteral("Icon"));
            // Removing the only icon row must bring the menu back to unaligned rows, so "Last" is
            // expected without a space.
            menu.removeAction(iconRow);
        }
        menu.addAction(QStringLiteral("Last"));
        QCOMPARE(menu.view()->item(menu.view()->count() - 1)->text(), lastText);
    }

    void disabledRowsAreNotSelectable()
    {
        RoundMenu menu;
        QAction *action = menu.addAction(QStringLiteral("Off"));
        action->setEnabled(false);
        QCOMPARE(menu.view()->item(0)->flags(), Qt::NoItemFlags);
        QSignalSpy triggered(action, &QAction::triggered);
        // Emitting the signal directly passes by the view's own check of item flags, so the menu's
        // click handler itself must refuse a disabled row.
        Q_EMIT menu.view()->itemClicked(menu.view()->item(0));
        QCOMPARE(triggered.count(), 0);
        action->setEnabled(true);
        QCOMPARE(menu.view()->item(0)->flags(), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    }

    void rowWidthCountsShortcutsAndCheckableLists()
    {
        RoundMenu menu;
        QAction *action = menu.addAction(QStringLiteral("Save"));
        const int plain = menu.view()->item(0)->sizeHint().width();
        // A row without icon or shortcut is as wide as its text plus 40 px.
        QCOMPARE(plain, QFontMetrics(menu.view()->font()).horizontalAdvance(QStringLiteral("Save")) + 40);
        action->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
        const int withShortcut = menu.view()->item(0)->sizeHint().width();
        QVERIFY(withShortcut > plain + 22);
        // The measured width follows a changed shortcut and is dropped with its action.
        action->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+Alt+F12")));
        QVERIFY(menu.view()->item(0)->sizeHint().width() > withShortcut);
        action->setShortcut(QKeySequence());
        // Clearing the shortcut must return the row to exactly its first width, with no space left
        // reserved for it.
        QCOMPARE(menu.view()->item(0)->sizeHint().width(), plain);
        QAction *other = menu.addAction(QStringLiteral("Open"));
        other->setShortcut(QKeySequence(QStringLiteral("Ctrl+O")));
        // The removed action had the only shortcut left, so the row added next must get the plain
        // width of text plus 40.
        menu.removeAction(other);
        menu.addAction(QStringLiteral("Close"));
        QCOMPARE(menu.view()->item(1)->sizeHint().width(),
                 QFontMetrics(menu.view()->font()).horizontalAdvance(QStringLiteral("Close")) + 40);
    }

    void rowWidthsFollowTheListFont_data()
    {
        QTest::addColumn<int>("pixelSize");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<bool>("withIcon");
        QTest::newRow("12 px") << 12 << false << false;
        QTest::newRow("20 px") << 20 << false << false;
        QTest::newRow("20 px bold") << 20 << true << false;
        QTest::newRow("12 px with an icon") << 12 << false << true;
        QTest::newRow("20 px with an icon") << 20 << false << true;
    }

    // Widths are remembered across menus; a menu in another font measures in its own, whatever
    // menus in other fonts measured the same texts before.
    void rowWidthsFollowTheListFont()
    {
        QFETCH(int, pixelSize);
        QFETCH(bool, bold);
        QFETCH(bool, withIcon);
        const QStringList texts{QStringLiteral("Save"), QStringLiteral("Data point 7 温度"), QStringLiteral("iiii WWWW")};
        // This menu measures the same texts in the default font first. If a remembered width were
        // looked up by text alone, the second menu would get these widths and the checks would
        // fail.
        RoundMenu plain;
        for (const QString &text : texts)
            plain.addAction(text);
        RoundMenu menu;
        QFont font = menu.view()->font();
        font.setPixelSize(pixelSize);
        font.setBold(bold);
        menu.view()->setFont(font);
        QPixmap pixmap(14, 14);
        pixmap.fill(Qt::red);
        if (withIcon)
            menu.addAction(QIcon(pixmap), QStringLiteral("Icon"));
        for (const QString &text : texts)
            menu.addAction(text);
        const QFontMetrics metrics(menu.view()->font());
        // With an icon, row 0 is the extra "Icon" row and is skipped; its index still counts, so
        // rows and menuActions() stay in step.
        for (int row = withIcon ? 1 : 0; row < menu.view()->count(); ++row) {
            const QString text = menu.menuActions().at(row)->text();
            // An aligned row measures its text with the leading space, then swaps that space's
            // width for 4 px and adds 60. Both are measured together because the advance of the
            // joined text may differ from the sum of its parts.
            const int expected = withIcon
                ? metrics.horizontalAdvance(QLatin1Char(' ') + text) + 4 - metrics.horizontalAdvance(QLatin1Char(' ')) + 60
                : metrics.horizontalAdvance(text) + 40;
            QCOMPARE(menu.view()->item(row)->sizeHint().width(), expected);
        }
    }

    void shadowLayers_data()
    {
        QTest::addColumn<int>("radius");
        QTest::addColumn<int>("layers");
        // The table fits radius / 4 in whole numbers, held between 4 and 12, with 0 for a radius
        // of 0 or less: 30 gives 7, 19 gives 4, 1 is raised to 4 and 52, which would give 13, is
        // cut to 12.
        QTest::newRow("off") << 0 << 0;
        QTest::newRow("negative") << -3 << 0;
        QTest::newRow("1") << 1 << 4;
        QTest::newRow("19") << 19 << 4;
        QTest::newRow("30") << 30 << 7;
        QTest::newRow("48") << 48 << 12;
        QTest::newRow("52") << 52 << 12;
        QTest::newRow("200") << 200 << 12;
    }
    void shadowLayers()
    {
        QFETCH(int, radius);
        QFETCH(int, layers);
        QCOMPARE(Private::menuShadowLayers(radius), layers);
    }

    void shadowIsPaintedAroundTheList()
    {
        RoundMenu menu;
        menu.addAction(QStringLiteral("Row"));
        const QImage withShadow = LumoraQt::test::renderWidget(&menu);
        // Below the list, inside the 20 px bottom margin, the layers add up to a faint grey.
        const QPoint below(menu.width() / 2, menu.view()->geometry().bottom() + 6);
        QVERIFY(qAlpha(withShadow.pixel(below)) > 0);
        // The same pixel is read again once the shadow is off, so any alpha left there would come
        // from something other than the shadow.
        menu.setShadowEffect(0, 0, 8);
        const QImage without = LumoraQt::test::renderWidget(&menu);
        QCOMPARE(qAlpha(without.pixel(below)), 0);
    }

    void listHeightFollowsLimitAndRoom()
    {
        MenuActionListWidget list;
        for (int i = 0; i < 10; ++i) {
            auto *item = new QListWidgetItem(QStringLiteral("row %1").arg(i));
            item->setSizeHint(QSize(80, 28));
            list.addItem(item);
        }
        // Ten rows give 280 - 1 + 12 + 3 = 294, where 12 is the padding of 6 above and 6 below.
        QCOMPARE(list.height(), 28 * 10 + 14);
        list.setMaxVisibleItems(3);
        // With a limit the 1 px is not taken off: 3 * 28 + 12 = 96 for the items, and 3 more make
        // 99.
        QCOMPARE(list.height(), 99);
        QCOMPARE(list.itemsHeight(), 3 * 28 + 12);
        // 0 is no limit, not an empty list.
        list.setMaxVisibleItems(0);
        QCOMPARE(list.itemsHeight(), 10 * 28 + 12);
        QCOMPARE(list.height(), 28 * 10 + 14);

        const QRect available = Private::menuAvailableGeometry(QPoint(10, 10));
        QVERIFY(available.isValid());
        const QPoint fifty(100, available.bottom() - 50);
        // A drop-down leaves 10 px free at the bottom of the screen, so 50 px of room give 40.
        // Only 5 px of room would give -5, which the list raises to 1.
        QCOMPARE(list.heightForAnimation(fifty, MenuAnimationType::DropDown), 40);
        list.adjustItemsSize(fifty, MenuAnimationType::DropDown);
        QCOMPARE(list.height(), 40);
        list.adjustItemsSize(QPoint(100, available.bottom() - 5), MenuAnimationType::DropDown);
        QCOMPARE(list.height(), 1);
    }

    // The list keeps its widest row and height sum while rows are added; after any change the
    // size must equal what a full scan of the rows gives, including rows without a size hint and
    // the 1 px floor of the running height.
    void runningMeasuresMatchAFullScan()
    {
        // Recomputes the expected size from nothing, row by row, as the reference for the running
        // values. The floor is applied after each row, so order matters: hints of height 0 then 28
        // go -1, 1, 29, while 28 then 0 go 27, 27.
        const auto scannedSize = [](const MenuActionListWidget &list) {
            int width = -1;
            int height = -1;
            for (int row = 0; row < list.count(); ++row) {
                const QSize hint = list.item(row)->sizeHint();
                width = std::max(width, hint.width());
                height += hint.height();
                if (height <= 0)
                    height = 1;
            }
            const QMargins margins = list.viewportPadding();
            const QSize available = list.availableViewSize(QPoint(0, 0), MenuAnimationType::None);
            // The minimum width is applied last, so it wins even when the available width is
            // smaller.
            width = std::max(std::min(width + margins.left() + margins.right() + 2, available.width()), list.minimumWidth());
            height = std::min(height + margins.top() + margins.bottom() + 3, available.height());
            return QSize(width, height);
        };
        MenuActionListWidget list;
        // The mix is chosen by its edges: an invalid size, heights of 0 and 1 that reach the
        // floor, and a widest row of height 0 whose removal must make the list narrower.
        const QList<QSize> hints{QSize(80, 28), QSize(120, 33), QSize(), QSize(60, 1), QSize(200, 0), QSize(90, 2), QSize(150, 28)};
        // A fixed seed repeats the same 300 steps on each run, so a failure can be reproduced. The
        // unsigned arithmetic wraps by definition, and the low 8 bits are dropped because they
        // repeat quickly in this kind of generator.
        quint32 seed = 7;
        auto next = [&seed](quint32 bound) {
            seed = seed * 1664525u + 1013904223u;
            return (seed >> 8) % bound;
        };
        for (int step = 0; step < 300; ++step) {
            const quint32 action = next(10);
            // Actions 0 to 5 insert, 6 and 7 remove, 8 and 9 change a hint. An empty list always
            // inserts, which also keeps next() from being called with 0 and dividing by it.
            if (action < 6 || list.count() == 0) {
                auto *item = new QListWidgetItem(QStringLiteral("row"));
                const QSize hint = hints.at(next(hints.size()));
                if (hint.isValid())
                    item->setSizeHint(hint);
                // The bound is count + 1 so that a row can also go at the end. Insertion by
                // actions 0 to 5 is followed by no adjustItemsSize call: the list must resize by
                // itself.
                list.insertItem(int(next(quint32(list.count()) + 1)), item);
            } else if (action < 8) {
                // takeItem hands the item to the caller, so it is deleted here. The size is then
                // brought up to date by the adjustItemsSize call below.
                delete list.takeItem(int(next(quint32(list.count()))));
            } else {
                list.item(int(next(quint32(list.count()))))->setSizeHint(hints.at(next(hints.size())));
                list.adjustItemsSize(QPoint(0, 0), MenuAnimationType::None);
            }
            if (action >= 6 && action < 8)
                list.adjustItemsSize(QPoint(0, 0), MenuAnimationType::None);
            QCOMPARE(list.size(), scannedSize(list));
        }
    }

    void itemHeightSparesWidgetRows()
    {
        RoundMenu menu;
        menu.addAction(QStringLiteral("Row"));
        auto *label = new QLabel(QStringLiteral("custom"));
        // The row takes its size hint from the widget, so the label is resized before it is added.
        label->resize(120, 40);
        menu.addWidget(label, false);
        menu.addMenu(new RoundMenu(QStringLiteral("Sub"), &menu));
        const int subHeight = menu.view()->item(2)->sizeHint().height();
        menu.setItemHeight(34);
        QCOMPARE(menu.view()->item(0)->sizeHint().height(), 34);
        // The new item height applies to action rows only. The widget row keeps 120 x 40, and the
        // submenu row keeps whatever height it had.
        QCOMPARE(menu.view()->item(1)->sizeHint(), QSize(120, 40));
        QCOMPARE(menu.view()->item(2)->sizeHint().height(), subHeight);
    }

    void onlyTheMisspelledMarkerIsASeparator()
    {
        QListWidget list;
        MenuItemDelegate delegate;
        auto *marked = new QListWidgetItem(&list);
        marked->setData(Qt::DecorationRole, QStringLiteral("seperator"));
        auto *spelled = new QListWidgetItem(&list);
        spelled->setData(Qt::DecorationRole, QStringLiteral("separator"));
        QVERIFY(delegate.isSeparator(list.model()->index(0, 0)));
        QVERIFY(!delegate.isSeparator(list.model()->index(1, 0)));
    }

    void subMenuOpensAfterTheDelayOnlyWhenStillHovered()
    {
        RoundMenu menu;
        menu.addAction(QStringLiteral("Row"));
        auto *sub = new RoundMenu(QStringLiteral("Sub"), &menu);
        sub->addAction(QStringLiteral("Inner"));
        menu.addMenu(sub);
        menu.exec(QPoint(100, 100), false, MenuAnimationType::None);
        QListWidgetItem *subRow = menu.view()->item(1);
        Q_EMIT menu.view()->itemEntered(subRow);
        // Entering another row at once must cancel the pending opening, so the submenu is still
        // hidden after 450 ms.
        Q_EMIT menu.view()->itemEntered(menu.view()->item(0));
        QTest::qWait(450);
        QVERIFY(!sub->isVisible());
        Q_EMIT menu.view()->itemEntered(subRow);
        // Left on its row, the submenu is still hidden after 200 ms and then has a further second
        // to appear, which leaves slack for a slow machine.
        QTest::qWait(200);
        QVERIFY(!sub->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(sub->isVisible(), 1000);
        QCOMPARE(menu.view()->currentItem(), subRow);
        menu.close();
    }

    void execAndWaitReturnsNullOnClose()
    {
        RoundMenu menu;
        menu.addAction(QStringLiteral("A"));
        // Queued before the wait, because execAndWait runs the event loop that fires the timer and
        // does not return until the menu closes.
        QTimer::singleShot(50, &menu, [&menu] { menu.close(); });
        QCOMPARE(menu.execAndWait(QPoint(50, 50), false, MenuAnimationType::None), static_cast<QAction *>(nullptr));
    }

    void execAndWaitReturnsTheFirstTrigger()
    {
        RoundMenu menu;
        QAction *first = menu.addAction(QStringLiteral("A"));
        QAction *second = menu.addAction(QStringLiteral("B"));
        // Two triggers arrive before the close, so the result shows that the first one is kept and
        // neither the second nor the close replaces it.
        QTimer::singleShot(50, &menu, [&] {
            first->trigger();
            second->trigger();
            menu.close();
        });
        QCOMPARE(menu.execAndWait(QPoint(50, 50), true, MenuAnimationType::DropDown), first);
    }

    void execAndWaitSeesSubMenuChoices()
    {
        RoundMenu menu;
        menu.addAction(QStringLiteral("A"));
        auto *sub = new RoundMenu(QStringLiteral("Sub"), &menu);
        QAction *inner = sub->addAction(QStringLiteral("Inner"));
        menu.addMenu(sub);
        // The submenu is opened and clicked while the parent is waiting. The choice has to travel
        // up to the parent's wait, and both menus must be closed when it returns.
        QTimer::singleShot(50, sub, [sub] {
            sub->exec(QPoint(200, 60), false, MenuAnimationType::None);
            Q_EMIT sub->view()->itemClicked(sub->view()->item(0));
        });
        QCOMPARE(menu.execAndWait(QPoint(50, 50), false, MenuAnimationType::None), inner);
        QVERIFY(!menu.isVisible());
        QVERIFY(!sub->isVisible());
    }

    void aMenuDeletedByItsHandlerIsTolerated()
    {
        // The handler deletes the menu, so it lives on the heap, and the QPointer turns null when
        // that happens.
        QPointer<RoundMenu> menu = new RoundMenu;
        QAction *action = menu->addAction(QStringLiteral("Delete me"));
        connect(action, &QAction::triggered, menu, [&menu] { delete menu; });
        menu->exec(QPoint(40, 40), false, MenuAnimationType::None);
        // The menu and its list are destroyed while this signal is being delivered, so the click
        // code must not touch either once the action has been triggered.
        Q_EMIT menu->view()->itemClicked(menu->view()->item(0));
        QVERIFY(menu.isNull());

        QPointer<RoundMenu> waited = new RoundMenu;
        QAction *chosen = waited->addAction(QStringLiteral("Delete me too"));
        // Receiver for the lambdas that is not the menu itself, so the connections do not depend
        // on the object being deleted. It leaves scope with the test and drops them then.
        QObject guard;
        connect(chosen, &QAction::triggered, &guard, [&waited] { delete waited; });
        QTimer::singleShot(50, &guard, [&waited] { Q_EMIT waited->view()->itemClicked(waited->view()->item(0)); });
        QAction *result = waited->execAndWait(QPoint(40, 40), false, MenuAnimationType::None);
        QVERIFY(waited.isNull());
        // The action was owned by the deleted menu, so nothing is left to return.
        QCOMPARE(result, static_cast<QAction *>(nullptr));
    }

    void setMenuViewKeepsRowOrder()
    {
        RoundMenu menu;
        menu.addAction(QStringLiteral("One"));
        menu.addSeparator();
        auto *sub = new RoundMenu(QStringLiteral("Sub"), &menu);
        menu.addMenu(sub);
        QWidgetAction *custom = menu.addWidget(new QLabel(QStringLiteral("custom")), true);
        // The text set here is what the row shows after the view is replaced, when it becomes an
        // ordinary text row without the label.
        custom->setText(QStringLiteral("Custom"));
        menu.addAction(QStringLiteral("Two"));
        auto *replacement = new MenuActionListWidget;
        menu.setMenuView(replacement);
        QCOMPARE(menu.view(), replacement);
        // The replacement is created without a parent; the menu becomes its parent and so deletes
        // it.
        QCOMPARE(replacement->parent(), &menu);
        QCOMPARE(rowTexts(menu), (QStringList{QStringLiteral("One"), QStringLiteral("|"), QStringLiteral("Sub"),
                                              QStringLiteral("Custom"), QStringLiteral("Two")}));
        // Row 3 is the custom one, counting "One", the separator and "Sub" as 0 to 2.
        QVERIFY(!replacement->itemWidget(replacement->item(3)));
        QCOMPARE(sub->parentMenu(), &menu);
        QCOMPARE(menu.size(), replacement->size() + QSize(24, 28));
    }

    void destroyedSubMenuDropsItsRow()
    {
        RoundMenu menu;
        // No parent is given, so the test deletes this submenu itself while it is still in the
        // menu. The menu has to notice and drop both the row and its entry in subMenus().
        auto *sub = new RoundMenu(QStringLiteral("Sub"));
        menu.addMenu(sub);
        QCOMPARE(menu.view()->count(), 1);
        delete sub;
        QCOMPARE(menu.view()->count(), 0);
        QVERIFY(menu.subMenus().isEmpty());

        auto *outlived = new RoundMenu(QStringLiteral("Outlives"));
        {
            RoundMenu parent;
            // The inner scope destroys the parent first. The submenu must survive that with its
            // parent link cleared; otherwise parentMenu() would return a dangling pointer and the
            // delete below would run twice.
            parent.addMenu(outlived);
        }
        QCOMPARE(outlived->parentMenu(), static_cast<RoundMenu *>(nullptr));
        QVERIFY(!outlived->isSubMenu());
        delete outlived;
    }

    void pressOutsideClosesTheChain()
    {
        RoundMenu menu;
        menu.addAction(QStringLiteral("A"));
        QSignalSpy closed(&menu, &RoundMenu::closedSignal);
        menu.exec(QPoint(60, 60), false, MenuAnimationType::None);
        // The point (2, 2) is inside the window but in its shadow margin, 12 px wide at the left
        // and 8 px at the top, and so outside the list.
        QTest::mouseClick(&menu, Qt::LeftButton, {}, QPoint(2, 2));
        QCOMPARE(closed.count(), 1);
        QVERIFY(!menu.isVisible());

        RoundMenu parent;
        parent.addAction(QStringLiteral("A"));
        auto *sub = new RoundMenu(QStringLiteral("Sub"), &parent);
        sub->addAction(QStringLiteral("Inner"));
        parent.addMenu(sub);
        QSignalSpy parentClosed(&parent, &RoundMenu::closedSignal);
        parent.exec(QPoint(60, 60), false, MenuAnimationType::None);
        sub->exec(QPoint(300, 60), false, MenuAnimationType::None);
        // A press in the margin of the submenu closes the parent as well, and the parent reports
        // it only once.
        QTest::mousePress(sub, Qt::LeftButton, {}, QPoint(2, 2));
        QVERIFY(!sub->isVisible());
        QVERIFY(!parent.isVisible());
        QCOMPARE(parentClosed.count(), 1);
    }

    void subMenuPlacement_data()
    {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QPoint>("row");
        QTest::addColumn<QPoint>("expected");
        const QRect screen(0, 0, 800, 600);
        // The row is 150 px wide and the submenu 200 x 300. On the right it starts at 100 + 150 +
        // 5 = 255 and ends at 455, which fits; the top is 5 px above the row.
        QTest::newRow("room on the right") << screen << QPoint(100, 100) << QPoint(100 + 150 + 5, 95);
        // On the right the submenu would end at 755 + 200 = 955, past 800, so it goes to the left
        // of the row at 395.
        QTest::newRow("opens left") << screen << QPoint(600, 100) << QPoint(600 - 200 - 5, 95);
        // Neither side has room: the right would end at 475, past 350, and the left would start at
        // -85, so x is held at the screen's left edge, 50.
        QTest::newRow("never left of the screen") << QRect(50, 0, 300, 600) << QPoint(120, 100) << QPoint(50, 95);
        // From 495 the submenu would end at 795. It is pulled up to 299, where 599 is QRect's
        // bottom(), one less than the height.
        QTest::newRow("pulled up") << screen << QPoint(100, 500) << QPoint(255, 599 - 300);
        // Pulling up gives 219 - 300 = -81, above the screen, so the top edge wins and y is 20.
        QTest::newRow("never above the screen") << QRect(0, 20, 800, 200) << QPoint(100, 10) << QPoint(255, 20);
    }
    void subMenuPlacement()
    {
        QFETCH(QRect, available);
        QFETCH(QPoint, row);
        QFETCH(QPoint, expected);
        QCOMPARE(Private::subMenuPosition(available, row, 150, QSize(200, 300)), expected);
    }

    void openingPlacement_data()
    {
        QTest::addColumn<QPoint>("pos");
        QTest::addColumn<int>("type");
        QTest::addColumn<QPoint>("expected");
        const QSize menu(200, 300);
        // The left margin of 12 is taken off x so that the list, not the window, starts at the
        // point: 100 - 12 = 88. The top goes 4 px above it.
        QTest::newRow("drop-down free") << QPoint(100, 100) << int(MenuAnimationType::DropDown) << QPoint(88, 96);
        // Bottom-right corner: right edge 5 px inside, window 10 px past the bottom.
        QTest::newRow("drop-down corner") << QPoint(799, 599) << int(MenuAnimationType::DropDown)
                                          << QPoint(799 - 200 - 5, 599 - 300 + 10);
        QTest::newRow("fade-in drop-down") << QPoint(100, 100) << int(MenuAnimationType::FadeInDropDown) << QPoint(88, 96);
        // A pull-up ends near the point instead of starting there: 400 - 300 + 13 = 113, or + 15
        // with the fade. From y = 30 that would be -257, so the window is held at 4.
        QTest::newRow("pull-up") << QPoint(100, 400) << int(MenuAnimationType::PullUp) << QPoint(88, 113);
        QTest::newRow("pull-up near the top") << QPoint(100, 30) << int(MenuAnimationType::PullUp) << QPoint(88, 4);
        QTest::newRow("fade-in pull-up") << QPoint(100, 400) << int(MenuAnimationType::FadeInPullUp) << QPoint(88, 115);
    }
    void openingPlacement()
    {
        QFETCH(QPoint, pos);
        QFETCH(int, type);
        QFETCH(QPoint, expected);
        const QPoint end = Private::menuEndPosition(QRect(0, 0, 800, 600), pos, QSize(200, 300),
                                                    QMargins(12, 8, 12, 20), MenuAnimationType(type));
        QCOMPARE(end, expected);
    }

    void roomWithoutAScreen()
    {
        // A null rectangle has width 0 and bottom() -1. The drop-down room of -1 - 50 - 10 = -61
        // is raised to 1, and the pull-up room is 50 - 28 = 22. Without an animation the height is
        // not raised and stays 0 - 100, like the width.
        QCOMPARE(Private::menuAvailableViewSize(QRect(), QPoint(0, 50), MenuAnimationType::DropDown), QSize(-100, 1));
        QCOMPARE(Private::menuAvailableViewSize(QRect(), QPoint(0, 50), MenuAnimationType::PullUp), QSize(-100, 22));
        QCOMPARE(Private::menuAvailableViewSize(QRect(), QPoint(0, 50), MenuAnimationType::None), QSize(-100, -100));
    }

    void animationsHaveTheirDurations_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("moveDuration");
        QTest::addColumn<bool>("fades");
        QTest::newRow("drop-down") << int(MenuAnimationType::DropDown) << 250 << false;
        QTest::newRow("pull-up") << int(MenuAnimationType::PullUp) << 250 << false;
        QTest::newRow("fade-in drop-down") << int(MenuAnimationType::FadeInDropDown) << 150 << true;
        QTest::newRow("fade-in pull-up") << int(MenuAnimationType::FadeInPullUp) << 200 << true;
    }
    void animationsHaveTheirDurations()
    {
        QFETCH(int, type);
        QFETCH(int, moveDuration);
        QFETCH(bool, fades);
        RoundMenu menu;
        menu.addAction(QStringLiteral("A"));
        menu.exec(QPoint(100, 300), true, MenuAnimationType(type));
        QCOMPARE(int(menu.animationType()), type);
        QPropertyAnimation *move = nullptr;
        QPropertyAnimation *fade = nullptr;
        // Sorts the manager's animations by property. Anything other than "pos" counts as a fade
        // only while it is running, so one that merely exists is not mistaken for a fade.
        for (QPropertyAnimation *animation : openingAnimations(menu)) {
            if (animation->propertyName() == "pos")
                move = animation;
            else if (animation->state() == QAbstractAnimation::Running)
                fade = animation;
        }
        QVERIFY(move);
        QCOMPARE(move->duration(), moveDuration);
        QCOMPARE(fade != nullptr, fades);
        if (fade)
            QCOMPARE(fade->duration(), 150);
        // The manager goes once its animation has run.
        QTRY_VERIFY_WITH_TIMEOUT(openingAnimations(menu).isEmpty(), 2000);
        // A fade has to end at full opacity, or the menu would stay partly transparent.
        if (fades)
            QCOMPARE(menu.windowOpacity(), 1.0);
        menu.close();
    }

    void slideAfterFadeRestoresOpacity()
    {
        RoundMenu menu;
        menu.addAction(QStringLiteral("A"));
        menu.exec(QPoint(100, 100), true, MenuAnimationType::FadeInDropDown);
        // The menu is closed right after the fade starts, which leaves its opacity below 1. The
        // slide that follows has no fade to raise it, so opening must reset it to 1.0 itself.
        QVERIFY(menu.windowOpacity() < 1.0);
        menu.close();
        menu.exec(QPoint(100, 100), true, MenuAnimationType::DropDown);
        QCOMPARE(menu.windowOpacity(), 1.0);
        menu.close();
    }

    // A menu and its list are styled before their parts exist; styled again once they do, as
    // they once were, both look and read the same.
    void menuLooksAsWhenRestyledAfterItsParts_data()
    {
        QTest::addColumn<Theme>("theme");
        QTest::newRow("light") << Theme::Light;
        QTest::newRow("dark") << Theme::Dark;
    }

    void menuLooksAsWhenRestyledAfterItsParts()
    {
        QFETCH(Theme, theme);
        ThemeManager::instance()->setTheme(theme);
        RoundMenu built;
        RoundMenu restyled;
        // Each pair of calls sets another role and then the one a new menu already has, so the
        // sheets are applied again with all parts in place while the final role stays the same.
        LumoraStyleSheet::setRole(restyled.view(), QStringLiteral("ListWidget"));
        LumoraStyleSheet::setRole(restyled.view(), QStringLiteral("MenuActionListWidget"));
        LumoraStyleSheet::setRole(&restyled, QStringLiteral("CheckableMenu"));
        LumoraStyleSheet::setRole(&restyled, QStringLiteral("RoundMenu"));
        // Both menus get the same icon, plain, separator and disabled rows and the same current
        // row, so the image comparison covers each of these looks.
        for (RoundMenu *menu : {&built, &restyled}) {
            menu->addAction(LumoraIcon::Copy, QStringLiteral("Copy 复制"));
            menu->addAction(QStringLiteral("Paste"));
            menu->addSeparator();
            menu->addAction(QStringLiteral("Delete 删除"))->setEnabled(false);
            menu->view()->setCurrentRow(1);
        }
        QCOMPARE(built.styleSheet(), restyled.styleSheet());
        QCOMPARE(built.view()->styleSheet(), restyled.view()->styleSheet());
        QCOMPARE(built.view()->font(), restyled.view()->font());
        QCOMPARE(built.size(), restyled.size());
        QCOMPARE(LumoraQt::test::renderWidget(&built), LumoraQt::test::renderWidget(&restyled));
    }

    // Qt measures a new list's native bars under the menu's sheet alone; the list restyles them
    // for its own sheet, so they measure and the menu looks as when everything is polished anew.
    void nativeBarsFollowTheListSheet_data()
    {
        QTest::addColumn<Theme>("theme");
        QTest::newRow("light") << Theme::Light;
        QTest::newRow("dark") << Theme::Dark;
    }

    void nativeBarsFollowTheListSheet()
    {
        QFETCH(Theme, theme);
        ThemeManager::instance()->setTheme(theme);
        RoundMenu menu;
        // Thirty rows against a limit of six leave the list with far more than it can show, so the
        // vertical bar has a range to scroll.
        for (int i = 0; i < 30; ++i)
            menu.addAction(QStringLiteral("Row %1 行").arg(i));
        menu.setMaxVisibleItems(6);
        menu.view()->setCurrentRow(3);
        QScrollBar *vertical = menu.view()->verticalScrollBar();
        QScrollBar *horizontal = menu.view()->horizontalScrollBar();
        // Read before the first render, so the values are those the bars have from being built.
        // They are compared again after the full repolish.
        const QList<QSize> hints{vertical->sizeHint(), horizontal->sizeHint()};
        const QList<QPalette> palettes{vertical->palette(), horizontal->palette()};
        const QImage built = LumoraQt::test::renderWidget(&menu);
        // The first image is taken before repolishing, since renderFullyRepolished restyles this
        // same menu and nothing of the earlier state would be left to compare.
        QCOMPARE(LumoraQt::test::renderFullyRepolished(&menu), built);
        QCOMPARE((QList<QSize>{vertical->sizeHint(), horizontal->sizeHint()}), hints);
        QCOMPARE((QList<QPalette>{vertical->palette(), horizontal->palette()}), palettes);
    }

    // Each focus change Qt tracks in the menu's window reaches the application once, however
    // often the same menu was opened before.
    void reopeningTracksFocusOnce_data()
    {
        QTest::addColumn<int>("openingsBetween");
        // Two openings to warm up, one measured and one in between make the last one the fifth;
        // with 26 in between it is the thirtieth.
        QTest::newRow("fifth") << 1;
        QTest::newRow("thirtieth") << 26;
    }

    void reopeningTracksFocusOnce()
    {
        QFETCH(int, openingsBetween);
        RoundMenu menu;
        menu.addAction(QStringLiteral("A"));
        menu.addAction(QStringLiteral("B"));
        const auto openAndClose = [&menu] {
            menu.exec(QPoint(100, 100), false, MenuAnimationType::None);
            menu.close();
            // Delivers what the closing left queued, so that focus changes are counted with the
            // opening that caused them.
            QCoreApplication::processEvents();
        };
        // The first openings move the focus window to the menu; from then on each is alike.
        openAndClose();
        openAndClose();
        QSignalSpy firstChanges(qApp, &QGuiApplication::focusObjectChanged);
        openAndClose();
        // Copied now because this spy stays connected and goes on counting through the loop below.
        const qsizetype changesPerOpening = firstChanges.count();
        for (int i = 0; i < openingsBetween; ++i)
            openAndClose();
        QSignalSpy changes(qApp, &QGuiApplication::focusObjectChanged);
        openAndClose();
        // If each opening added one more connection for focus tracking, the count would grow with
        // the number of openings and the row with 26 would show it most clearly.
        QCOMPARE(changes.count(), changesPerOpening);
    }
};

TMSL_TEST_MAIN(TstRoundMenu)
#include "tst_round_menu.moc"
