/*
 * Drives the combo boxes as a program and a user would and checks what they then report, emit and
 * draw. Many tests are table driven: short scripts of steps build up a box, a recorder notes the
 * signals of one further operation, and the outcome is compared with the row's values. Others open
 * the drop-down, wait for it to be exposed or to come to rest, and read its geometry, rows and
 * pixels. The comparison tests build the same box or menu in two ways and require both to match. A
 * drop-down deletes itself on close, so tests that outlive it hold it through a QPointer.
 */
#include "kit/combo/acrylic_combo_box.h"
#include "kit/combo/combo_box.h"
#include "kit/combo/combo_box_p.h"
#include "kit/combo/model_combo_box.h"
#include "kit/menu/menu_action_list_widget.h"
#include "kit/scroll/scroll_bar.h"
#include "kit/scroll/smooth_scroll_delegate.h"
#include "kit/style_sheet.h"
#include "kit/theme.h"
#include "tests/kit/combo/combo_signals.h"
#include "tests/kit/support/kit_test.h"
#include "tests/support/test_main.h"

#include <QAbstractAnimation>
#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QBoxLayout>
#include <QLayout>
#include <QPointer>
#include <QScopeGuard>
#include <QScreen>
#include <QTest>

#include <algorithm>

using namespace LumoraQt;
using LumoraQt::test::ComboSignals;

namespace {

// Clicks the row of the open drop-down as a user would: the menu hides, triggers and closes.
void comboPickRow(ComboBoxMenu *menu, int row)
{
    // A failed check here returns from this helper only. The calling test is marked as failed but
    // carries on with its next line.
    QVERIFY(menu);
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    MenuActionListWidget *view = menu->view();
    // The rectangle is in viewport coordinates, so the click has to go to the viewport and not to
    // the list. The menu is waited for first, since the click must meet a window that is really on
    // the screen.
    const QRect rect = view->visualItemRect(view->item(row));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
}

// Runs "add A; cur 1; insert 0 Z; remove 2; clear; placeholder P; pick 1; settext Q" on the box.
void comboRunScript(ComboBox &box, const QString &script)
{
    // Empty steps are dropped, so an empty script leaves the box untouched. Each step is trimmed,
    // which lets both "add A;add B" and "add A; add B" work.
    for (const QString &step : script.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // Words are split at single spaces, so an item's text in a script cannot contain one. A
        // missing word reads as an empty string: "add" alone adds an item with empty text, and
        // "cur" alone would select index 0.
        const QStringList words = step.trimmed().split(QLatin1Char(' '));
        const QString verb = words.value(0);
        if (verb == QLatin1String("add")) {
            box.addItem(words.value(1));
        } else if (verb == QLatin1String("cur")) {
            box.setCurrentIndex(words.value(1).toInt());
        } else if (verb == QLatin1String("insert")) {
            box.insertItem(words.value(1).toInt(), words.value(2));
        } else if (verb == QLatin1String("remove")) {
            box.removeItem(words.value(1).toInt());
        } else if (verb == QLatin1String("clear")) {
            box.clear();
        } else if (verb == QLatin1String("placeholder")) {
            box.setPlaceholderText(words.value(1));
        } else if (verb == QLatin1String("settext")) {
            box.setCurrentText(words.value(1));
        } else if (verb == QLatin1String("pick")) {
            // The menu has to be open before a row can be clicked. If the box opened none,
            // dropMenu() is null and the check at the top of comboPickRow fails.
            box.showComboMenu();
            comboPickRow(box.dropMenu(), words.value(1).toInt());
        } else {
            // Returns from the script at the first verb it does not know, so a misspelt step fails
            // the test and is not silently skipped.
            QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
        }
    }
}

// Reads the texts back through count() and itemText(), so a comparison covers the number of items
// and their order too.
QStringList comboTexts(const ComboBox &box)
{
    QStringList texts;
    for (int i = 0; i < box.count(); ++i)
        texts.append(box.itemText(i));
    return texts;
}

// The columns of the drawn chevron: pixels much darker than the light button face.
QPair<int, int> comboArrowColumns(QWidget *box)
{
    const QImage image = LumoraQt::test::renderWidget(box);
    // Both ends stay -1 when no dark pixel is found, which a caller's range check on the columns
    // then rejects.
    int first = -1;
    int last = -1;
    for (int x = 0; x < image.width(); ++x) {
        // The top and bottom three pixel rows are left out, so dark pixels along those edges are
        // not taken for the arrow. In a box 33 pixels high, rows 3 to 29 are searched.
        for (int y = 3; y < image.height() - 3; ++y) {
            const QColor color = image.pixelColor(x, y);
            // A pixel counts only if it is nearly opaque and clearly darker than a light face. The
            // thresholds suit the light theme; on a dark face the background itself could pass the
            // test for red.
            if (color.alpha() > 200 && color.red() < 170) {
                if (first < 0)
                    first = x;
                // Columns are visited from left to right, so the first hit stays in first while
                // last moves on to the rightmost hit. One dark pixel settles a column, hence the
                // break.
                last = x;
                break;
            }
        }
    }
    return {first, last};
}

// Boxes whose drop-down list takes a sheet of its own after Qt styled it under the menu's, as
// every drop-down once did: a blank custom text keeps the list's rules and ranks them as before.
template <typename Box, typename Menu>
class OwnSheetListComboBox : public Box {
public:
    ComboBoxMenu *createComboMenu() override
    {
        // The sheet is set only after the menu's constructor has finished, so it comes on top of
        // the styling done there. The box is passed as the menu's parent, and the template
        // parameter lets the acrylic box build its own kind of menu.
        auto *menu = new Menu(this);
        LumoraStyleSheet::setCustomStyleSheet(menu->view(), QStringLiteral(" "), QStringLiteral(" "));
        return menu;
    }
};

// Opens the box's drop-down, lets its animations come to rest and reads what a user sees of it:
// the picture, and per widget inside (in creation order) its class, name, geometry, font and
// palette, with the rows' sizes.
struct OpenedComboMenu {
    // True only if the menu was exposed and its animations stopped in time. It stays false when
    // the menu never opened, so callers check it before comparing anything else.
    bool settled = false;
    // True once the menu object is really gone, not merely hidden.
    bool closed = false;
    // A null image if the menu was never pictured. Two null images would compare equal, which is
    // why the tests also check that it is not null.
    QImage picture;
    // Where the menu opened, from the box's top left corner.
    QPoint offset;
    QSize size;
    QList<QSize> rowSizes;
    // This list, fonts and palettes run in parallel: index i is the same widget in all three, and
    // index 0 is the menu itself.
    QStringList widgets;
    QList<QFont> fonts;
    QList<QPalette> palettes;
};

// A template, because the model combo box offers the same calls without being a ComboBox. The
// outcome is returned in flags and not asserted here, since QVERIFY needs a function that returns
// nothing.
template <typename Box>
OpenedComboMenu openComboMenu(Box &box)
{
    OpenedComboMenu opened;
    box.showComboMenu();
    // A QPointer, because the menu is deleted after closing and the wait at the end watches for
    // exactly that.
    QPointer<ComboBoxMenu> menu = box.dropMenu();
    if (!menu || !QTest::qWaitForWindowExposed(menu))
        return opened;
    // The animations are looked up afresh at each poll, so one that is created while the menu
    // opens is waited for as well.
    const auto moving = [&menu] {
        const QList<QAbstractAnimation *> animations = menu->findChildren<QAbstractAnimation *>();
        return std::any_of(animations.cbegin(), animations.cend(), [](const QAbstractAnimation *animation) {
            return animation->state() == QAbstractAnimation::Running;
        });
    };
    // The wait runs the event loop, which the animations need in order to advance. After 3000 ms
    // it gives up and settled stays false.
    opened.settled = QTest::qWaitFor([&moving] { return !moving(); }, 3000);
    opened.picture = menu->grab().toImage();
    // Measured from the box and not from the screen, so that menus of boxes in two different
    // windows can be compared.
    opened.offset = menu->pos() - box.mapToGlobal(QPoint(0, 0));
    opened.size = menu->size();
    for (int row = 0; row < menu->view()->count(); ++row)
        opened.rowSizes.append(menu->view()->item(row)->sizeHint());
    // The menu goes first and its descendants at any depth follow. Callers rely on that place when
    // they skip the first entry.
    QList<QWidget *> widgets{menu.data()};
    widgets += menu->findChildren<QWidget *>();
    for (QWidget *widget : std::as_const(widgets)) {
        // A visible QWidget named "body" at (8, 4), 100 wide and 60 high, is written as "QWidget
        // body 8,4 100x60 shown". Positions are relative to the parent widget, except for the
        // menu, which is a window and so gives its place on the screen.
        opened.widgets.append(QStringLiteral("%1 %2 %3,%4 %5x%6 %7")
                                  .arg(QString::fromLatin1(widget->metaObject()->className()), widget->objectName())
                                  .arg(widget->x())
                                  .arg(widget->y())
                                  .arg(widget->width())
                                  .arg(widget->height())
                                  .arg(widget->isVisible() ? QStringLiteral("shown") : QStringLiteral("hidden")));
        opened.fonts.append(widget->font());
        opened.palettes.append(widget->palette());
    }
    // Closed only after all readings are taken, since the widgets read above die with the menu.
    box.closeComboMenu();
    opened.closed = QTest::qWaitFor([&menu] { return menu.isNull(); });
    return opened;
}

} // namespace

// QTest runs the private slots as tests. A slot ending in _data fills the table of the slot with
// the same name, which then runs once for each row.
class TstComboBox : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QTest calls this before each test and before each row of a table, so the kit is reset
    // between rows too.
    void init() { LumoraQt::test::resetKit(); }

    void aNewBoxIsEmptyWithoutPlaceholder()
    {
        ComboBox box;
        // An index of -1 means that no item is current. The text is then empty, and with no
        // placeholder set the button shows nothing.
        QCOMPARE(box.currentIndex(), -1);
        QCOMPARE(box.currentText(), QString());
        QCOMPARE(box.isPlaceholderText(), false);
        QCOMPARE(box.text(), QString());
        QCOMPARE(box.property("lqw").toString(), QStringLiteral("ComboBox"));
        QCOMPARE(box.font().pixelSize(), 14);
        QCOMPARE(box.cursor().shape(), Qt::PointingHandCursor);
        QVERIFY(box.arrowAni());
        QCOMPARE(box.dropMenu(), nullptr);
    }

    // The expected list holds what the operation alone emits, in order of emission; signals of the
    // setup steps are not recorded. The button text is kept apart from the current text because a
    // placeholder can cover it.
    void signalTable_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("current");
        QTest::addColumn<QString>("buttonText");

        // The first item added to an empty box becomes current by itself, and the text is
        // announced before the index. The second one, in the next row, changes nothing.
        QTest::newRow("first item") << "" << "add A" << QStringList{"text(A)", "index(0)"} << 0 << "A";
        QTest::newRow("second item") << "add A" << "add B" << QStringList{} << 0 << "A";
        // The new current text is empty, just as the text of the empty box was, so only the index
        // is announced.
        QTest::newRow("first item empty") << "" << "add" << QStringList{"index(0)"} << 0 << "";
        // An index past the end is ignored and the current item stays, while a negative one, as in
        // the next row, clears the selection.
        QTest::newRow("index past the end") << "add A;add B;add C" << "cur 5" << QStringList{} << 0 << "A";
        // Selecting index 1 in the setup takes the placeholder away, so clearing brings it back:
        // -7 is treated as -1 and the button shows "P" again.
        QTest::newRow("any negative clears") << "add A;add B;add C;placeholder P;cur 1" << "cur -7"
                                             << QStringList{"placeholder(true)", "text()", "index(-1)"} << -1 << "P";
        QTest::newRow("clearing twice") << "add A;add B;cur -1" << "cur -1" << QStringList{} << -1 << "";
        // Text and index are announced independently. Going from one "X" to the other moves the
        // index from 0 to 1, but the text is the same and stays silent.
        QTest::newRow("same text") << "add X;add X" << "cur 1" << QStringList{"index(1)"} << 1 << "X";
        // The current item is kept, not the current number: "C" moves from 2 to 3 when "Z" goes in
        // at 0. Only the index is announced.
        QTest::newRow("insert before current") << "add A;add B;add C;cur 2" << "insert 0 Z" << QStringList{"index(3)"}
                                               << 3 << "C";
        QTest::newRow("insert after current") << "add A;add B" << "insert 1 Z" << QStringList{} << 0 << "A";
        // Index 4 lies past the end of an empty box, so the item lands at 0 and becomes current
        // like a first added item.
        QTest::newRow("insert into empty") << "" << "insert 4 Z" << QStringList{"text(Z)", "index(0)"} << 0 << "Z";
        // The index signal is emitted although the number stays 0, because another item is now
        // current. The text signal is left out, since both items read "A".
        QTest::newRow("remove current first, same text") << "add A;add A" << "remove 0" << QStringList{"index(0)"}
                                                          << 0 << "A";
        QTest::newRow("remove current first") << "add A;add B" << "remove 0" << QStringList{"text(B)", "index(0)"}
                                              << 0 << "B";
        // When a current item other than the first is removed, the one before it takes over, here
        // "C" at 2. When the first is removed, the next one moves up into index 0.
        QTest::newRow("remove current 3") << "add A;add B;add C;add D;cur 3" << "remove 3"
                                          << QStringList{"text(C)", "index(2)"} << 2 << "C";
        // Removing a row below the current index shifts it from 2 to 1 with "C" still current, so
        // no text is announced.
        QTest::newRow("remove below current") << "add A;add B;add C;cur 2" << "remove 0" << QStringList{"index(1)"}
                                              << 1 << "C";
        QTest::newRow("remove above current") << "add A;add B;add C" << "remove 2" << QStringList{} << 0 << "A";
        // With nothing left to select, the box falls back to its placeholder state. The order is
        // placeholder, text, index, the same as for clearing the selection.
        QTest::newRow("remove the only item") << "add A" << "remove 0"
                                              << QStringList{"placeholder(true)", "text()", "index(-1)"} << -1 << "";
        QTest::newRow("remove out of range") << "add A" << "remove 1" << QStringList{} << 0 << "A";
        // Nothing is current at the time of the clear, so there is nothing to announce, and the
        // placeholder "P" stays on the button.
        QTest::newRow("clear with nothing current") << "add A;add B;cur -1;placeholder P;cur 0;cur -1" << "clear"
                                                    << QStringList{} << -1 << "P";
        QTest::newRow("clear with current") << "add A;add B;cur 1" << "clear"
                                            << QStringList{"placeholder(true)", "text()", "index(-1)"} << -1 << "";
        // A placeholder set while an item is current covers it without changing the index. Picking
        // that same row announces the activation only, and the button goes on showing "Choose".
        QTest::newRow("pick under placeholder") << "add A;add B;cur 1;placeholder Choose" << "pick 1"
                                                << QStringList{"activated(1)", "textActivated(B)"} << 1 << "Choose";
        // Picking the row that is already current still counts as an activation, although neither
        // text nor index changes.
        QTest::newRow("pick the current row") << "add A;add B" << "pick 0"
                                              << QStringList{"activated(0)", "textActivated(A)"} << 0 << "A";
        // The change of selection is announced in full before the activation, so a slot on
        // activated already sees the new index and text.
        QTest::newRow("pick another row") << "add A;add B;placeholder Choose" << "pick 1"
                                          << QStringList{"placeholder(false)", "text(B)", "index(1)", "activated(1)",
                                                         "textActivated(B)"}
                                          << 1 << "B";
        // A text that matches no item leaves the selection alone and adds no item.
        QTest::newRow("setCurrentText unknown") << "add A;add B" << "settext Q" << QStringList{} << 0 << "A";
        QTest::newRow("setCurrentText known") << "add A;add B" << "settext B" << QStringList{"text(B)", "index(1)"}
                                              << 1 << "B";
    }

    void signalTable()
    {
        QFETCH(QString, setup);
        QFETCH(QString, operation);
        QFETCH(QStringList, expected);
        QFETCH(int, current);
        QFETCH(QString, buttonText);
        ComboBox box;
        box.move(100, 100);
        box.show();
        // The box has to be on the screen before the script runs, since a "pick" step opens the
        // drop-down and clicks in it.
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        comboRunScript(box, setup);
        // Created between the two scripts, so that only the signals of the operation are recorded.
        ComboSignals signals_(&box);
        comboRunScript(box, operation);
        QCOMPARE(signals_.words(), expected);
        QCOMPARE(box.currentIndex(), current);
        QCOMPARE(box.text(), buttonText);
        // Polled, because a drop-down closed by a click may take some turns of the event loop to
        // go. The box must not be destroyed with it still open.
        QTRY_COMPARE(box.dropMenu(), nullptr);
    }

    void itemFieldsAndLookups()
    {
        ComboBox box;
        const QIcon pin = icon(LumoraIcon::Pin);
        box.addItem(QStringLiteral("温度"), pin, 7);
        box.addItems({QStringLiteral("b"), QStringLiteral("B")});
        // An insertion index past the end, here 99 with three items, appends.
        box.insertItem(99, QStringLiteral("last"));
        QCOMPARE(comboTexts(box), (QStringList{"温度", "b", "B", "last"}));
        // Several items go in as a block in their given order: "x" lands at 1, "y" at 2, and what
        // stood at 1 moves to 3.
        box.insertItems(1, {QStringLiteral("x"), QStringLiteral("y")});
        QCOMPARE(comboTexts(box), (QStringList{"温度", "x", "y", "b", "B", "last"}));
        // The search respects case, since "b" stands at 3 and is passed over.
        QCOMPARE(box.findText(QStringLiteral("B")), 4);
        QCOMPARE(box.findText(QStringLiteral("none")), -1);
        QCOMPARE(box.findData(7), 0);
        QCOMPARE(box.findData(8), -1);
        QCOMPARE(box.currentData(), QVariant(7));
        QVERIFY(!box.itemIcon(0).isNull());
        QVERIFY(box.itemIcon(1).isNull());
        // With six items the valid indexes are 0 to 5. An index outside them gives an empty text,
        // an invalid QVariant or a null icon.
        QCOMPARE(box.itemText(6), QString());
        QCOMPARE(box.itemData(-1), QVariant());
        QVERIFY(box.itemIcon(17).isNull());

        // Recording starts here to show that editing items in place emits nothing, not even when
        // the current item is renamed.
        ComboSignals signals_(&box);
        // Item 0 is current, so the new text has to reach the button at once, as checked below.
        box.setItemText(0, QStringLiteral("压力"));
        box.setItemData(0, 9);
        box.setItemText(1, QStringLiteral("X"));
        box.setItemEnabled(2, false);
        box.setItemText(42, QStringLiteral("none"));
        QCOMPARE(signals_.words(), QStringList());
        QCOMPARE(box.text(), QStringLiteral("压力"));
        QCOMPARE(box.currentText(), QStringLiteral("压力"));
        QCOMPARE(box.currentData(), QVariant(9));
        QCOMPARE(box.items().at(2).isEnabled, false);
        box.setMaxVisibleItems(5);
        QCOMPARE(box.maxVisibleItems(), 5);
    }

    void directlyShrunkItemsAreNeverReadPastTheirEnd()
    {
        ComboBox box;
        box.addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        box.setCurrentIndex(2);
        // items() hands out the box's own list, so a caller can shrink it without the box being
        // told. The current index still says 2 while the list holds one item, and readers must
        // check the range before using it.
        box.items().clear();
        box.items().append(ComboItem{QStringLiteral("only"), QIcon(), QVariant(), true});
        QCOMPARE(box.currentIndex(), 2);
        QCOMPARE(box.currentText(), QString());
        QCOMPARE(box.currentData(), QVariant());
        box.showComboMenu();
        QVERIFY(box.dropMenu());
        QCOMPARE(box.dropMenu()->menuActions().size(), 1);
        // With the stale index out of range, no row is selected; the menu still opens with the one
        // item there is.
        QCOMPARE(box.dropMenu()->view()->currentRow(), -1);
        box.closeComboMenu();
        // The box lets go of the menu within the call, so no waiting is needed here, even though
        // the menu object itself may live a little longer.
        QCOMPARE(box.dropMenu(), nullptr);
    }

    void placeholderStateRepolishes()
    {
        ComboBox box;
        ComboSignals signals_(&box);
        box.setPlaceholderText(QStringLiteral("请选择"));
        QCOMPARE(box.text(), QStringLiteral("请选择"));
        QCOMPARE(box.isPlaceholderText(), true);
        QCOMPARE(box.property("isPlaceholderText").toBool(), true);
        // Setting the value it already has emits nothing: the single signal recorded comes from
        // setPlaceholderText above.
        box.setPlaceholderTextProperty(true);
        QCOMPARE(signals_.words(), QStringList{"placeholder(true)"});
        // QObject::setProperty returns true only for a declared, writable property and false for a
        // dynamic one, so this also shows that the property is declared.
        QVERIFY(box.setProperty("isPlaceholderText", false));
        QCOMPARE(box.isPlaceholderText(), false);
        QCOMPARE(signals_.words(), (QStringList{"placeholder(true)", "placeholder(false)"}));
    }

    void menuShowsFiveRowsWithTheOverlayBarAndTheCurrentRow()
    {
        ComboBox box;
        for (int i = 0; i < 20; ++i)
            box.addItem(QStringLiteral("Item %1").arg(i));
        // Row 7 lies outside the first five, so the opening menu has to deal with a current row
        // that is not among the topmost ones.
        box.setCurrentIndex(7);
        box.setMaxVisibleItems(5);
        box.move(100, 40);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        box.showComboMenu();
        ComboBoxMenu *menu = box.dropMenu();
        QVERIFY(menu);
        MenuActionListWidget *view = menu->view();
        QCOMPARE(view->objectName(), QStringLiteral("comboListWidget"));
        QCOMPARE(menu->property("lqw").toString(), QStringLiteral("ComboBoxMenu"));
        QVERIFY(qobject_cast<IndicatorMenuItemDelegate *>(view->itemDelegate()));
        QCOMPARE(view->viewportPadding(), QMargins(0, 2, 0, 6));
        QCOMPARE(view->count(), 20);
        QCOMPARE(view->item(0)->sizeHint().height(), 33);
        // Five 33 px rows, the vertical padding and the frame allowance.
        QCOMPARE(view->height(), 5 * 33 + 2 + 6 + 3);
        QCOMPARE(view->currentRow(), 7);
        QVERIFY(view->item(7)->isSelected());
        const QList<SmoothScrollBar *> bars = view->findChildren<SmoothScrollBar *>(Qt::FindDirectChildrenOnly);
        QVERIFY(!bars.isEmpty());
        // The horizontal bar, if the list has one, must be forced hidden, and the vertical one
        // must not be.
        for (SmoothScrollBar *bar : bars)
            QCOMPARE(bar->isForceHidden(), bar->orientation() == Qt::Horizontal);
        QVERIFY(menu->testAttribute(Qt::WA_DeleteOnClose));
        // Toggling closes the menu and thereby deletes it, so the plain pointer must not be used
        // after that; this one turns null when the object is gone.
        QPointer<ComboBoxMenu> first = menu;
        // A toggle closes an open menu and opens a closed one. The box forgets the menu at once,
        // while its deletion has to be waited for.
        box.toggleComboMenu();
        QCOMPARE(box.dropMenu(), nullptr);
        QTRY_VERIFY(!first);
        box.toggleComboMenu();
        QVERIFY(box.dropMenu());
        box.closeComboMenu();
    }

    void menuIsNeverNarrowerThanTheBox()
    {
        ComboBox box;
        box.addItems({QStringLiteral("a"), QStringLiteral("b")});
        box.setFixedWidth(420);
        box.move(50, 50);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        box.showComboMenu();
        QVERIFY(box.dropMenu());
        // The texts are far shorter than 420 pixels, so the width can only come from the box.
        QCOMPARE(box.dropMenu()->view()->width(), 420);
        box.closeComboMenu();
    }

    void menuShowsTheItemsAsTheyAreWhenItOpens_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<int>("current");
        // Removing row 1 leaves "A" and "C" and moves the current index from 2 to 1, so "C" stays
        // current.
        QTest::newRow("removed before opening") << "add A; add B; add C; cur 2; remove 1" << QStringList{"A", "C"} << 1;
        QTest::newRow("cleared and filled again") << "add A; add B; clear; add X; add Y; add Z; cur 1"
                                                  << QStringList{"X", "Y", "Z"} << 1;
        QTest::newRow("inserted before the current") << "add A; add B; cur 1; insert 0 Z"
                                                     << QStringList{"Z", "A", "B"} << 2;
        QTest::newRow("current removed") << "add A; add B; add C; cur 2; remove 2" << QStringList{"A", "B"} << 1;
    }

    void menuShowsTheItemsAsTheyAreWhenItOpens()
    {
        QFETCH(QString, script);
        QFETCH(QStringList, rows);
        QFETCH(int, current);
        ComboBox box;
        comboRunScript(box, script);
        // These edits come after the script, so the menu must take texts and enabled states as
        // they stand at opening. The first row gets a star and the last is disabled, in the
        // expected rows as well as in the box.
        box.setItemText(0, rows.first() + QStringLiteral("*"));
        rows.first() += QStringLiteral("*");
        box.setItemEnabled(int(rows.size()) - 1, false);
        box.move(100, 40);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QCOMPARE(box.currentIndex(), current);
        QCOMPARE(box.text(), rows.at(current));
        box.showComboMenu();
        ComboBoxMenu *menu = box.dropMenu();
        QVERIFY(menu);
        const QList<QAction *> actions = menu->menuActions();
        QCOMPARE(actions.size(), rows.size());
        for (int i = 0; i < rows.size(); ++i) {
            QCOMPARE(actions.at(i)->text(), rows.at(i));
            QCOMPARE(actions.at(i)->isEnabled(), i != rows.size() - 1);
        }
        QCOMPARE(menu->view()->currentRow(), current);
        box.closeComboMenu();
    }

    void layoutMarginsAreThoseOfThePolishedStyle_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("combo") << "combo";
        QTest::newRow("model combo") << "model";
        QTest::newRow("acrylic combo") << "acrylic";
    }

    // The layout margins measured after the first polish are those a later style change measures.
    void layoutMarginsAreThoseOfThePolishedStyle()
    {
        QFETCH(QString, kind);
        QWidget window;
        auto *layout = new QHBoxLayout(&window);
        // Held as a QPushButton, the base that the three kinds share. The model combo box is not a
        // ComboBox and needs a branch of its own.
        QPushButton *box = nullptr;
        if (kind == QLatin1String("model")) {
            auto *modelBox = new ModelComboBox(&window);
            modelBox->addItems({QStringLiteral("温度"), QStringLiteral("Pressure")});
            box = modelBox;
        } else {
            auto *itemBox = kind == QLatin1String("acrylic") ? new AcrylicComboBox(&window) : new ComboBox(&window);
            itemBox->addItems({QStringLiteral("温度"), QStringLiteral("Pressure")});
            box = itemBox;
        }
        layout->addWidget(box);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QRect placed = box->geometry();
        // A layout item reports the widget's rectangle less the margins its style asks layouts to
        // ignore. Its geometry therefore reveals the margins the widget holds, which
        // box->geometry() alone does not.
        QWidgetItem item(box);
        const QRect itemRect = item.geometry();
        // Sent directly and so handled before the call returns; it makes the box measure its
        // margins again. If the first measurement had been taken too early, the item's rectangle
        // would now differ.
        QEvent styleChange(QEvent::StyleChange);
        QCoreApplication::sendEvent(box, &styleChange);
        QCOMPARE(item.geometry(), itemRect);
        // Carries out a layout that the event may have made pending. The box must not move by a
        // pixel.
        layout->activate();
        QCOMPARE(box->geometry(), placed);
    }

    void aBoxWithoutItemsOpensNothing()
    {
        ComboBox box;
        // With no items there is nothing to show, so both ways of opening leave the box without a
        // menu.
        box.showComboMenu();
        QCOMPARE(box.dropMenu(), nullptr);
        box.toggleComboMenu();
        QCOMPARE(box.dropMenu(), nullptr);
    }

    void disabledRowsCannotBePicked()
    {
        ComboBox box;
        box.addItems({QStringLiteral("a"), QStringLiteral("b")});
        box.setItemEnabled(1, false);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        ComboSignals signals_(&box);
        box.showComboMenu();
        QPointer<ComboBoxMenu> menu = box.dropMenu();
        QVERIFY(!menu->menuActions().at(1)->isEnabled());
        // The click reaches the list but triggers nothing: there is no signal, the selection
        // stays, and the menu remains open for another choice.
        comboPickRow(menu, 1);
        QCOMPARE(signals_.words(), QStringList());
        QCOMPARE(box.currentIndex(), 0);
        // The pointer is tested before it is used, so a menu that had been deleted fails the check
        // and does not crash the test.
        QVERIFY(menu && menu->isVisible());
        box.closeComboMenu();
    }

    void menuOpensUpOnlyWithStrictlyMoreRoomAbove_data()
    {
        QTest::addColumn<bool>("nearBottom");
        QTest::newRow("near the top") << false;
        QTest::newRow("near the bottom") << true;
    }

    void menuOpensUpOnlyWithStrictlyMoreRoomAbove()
    {
        QFETCH(bool, nearBottom);
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        ComboBox box;
        for (int i = 0; i < 20; ++i)
            box.addItem(QStringLiteral("Row %1").arg(i));
        // Twenty rows need far more than the 60 pixels left at the bottom or the 30 at the top, so
        // each row of the table leaves clearly more room on one side.
        box.move(available.left() + 100, nearBottom ? available.bottom() - 60 : available.top() + 30);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        // The position is read back, since the window system may place the box elsewhere than
        // asked and a frame can shift its contents.
        const QRect boxRect(box.mapToGlobal(QPoint(0, 0)), box.size());
        box.showComboMenu();
        ComboBoxMenu *menu = box.dropMenu();
        QVERIFY(menu);
        QCOMPARE(menu->animationType(), nearBottom ? MenuAnimationType::PullUp : MenuAnimationType::DropDown);
        // The list slides inside the window; where it comes to rest is the window less its margins.
        const QRect viewRect = menu->geometry().marginsRemoved(menu->layout()->contentsMargins());
        // When opening upwards, the list may reach up to 12 pixels below the box's top edge: with
        // the top at 900, a bottom of 912 still passes. Downwards it must not start above the
        // box's last pixel row.
        if (nearBottom)
            QVERIFY2(viewRect.bottom() <= boxRect.top() + 12, qPrintable(QStringLiteral("%1 %2").arg(viewRect.bottom()).arg(boxRect.top())));
        else
            QVERIFY2(viewRect.top() >= boxRect.bottom(), qPrintable(QStringLiteral("%1 %2").arg(viewRect.top()).arg(boxRect.bottom())));
        // Centred on the box.
        QVERIFY(qAbs(viewRect.center().x() - boxRect.center().x()) <= 2);
        box.closeComboMenu();
    }

    void arrowSpringsOnPressAndRelease()
    {
        ComboBox box;
        box.addItem(QStringLiteral("a"));
        // Spies on the animation from before the first event, so the last check can tell that the
        // arrow really moved and did not jump without notice.
        QSignalSpy moves(box.arrowAni(), &ArrowAnimation::yChanged);
        QEvent enter(QEvent::Enter);
        QCoreApplication::sendEvent(&box, &enter);
        QVERIFY(box.isHover());
        // Pressed and not released, so the box stays in its pressed state while the arrow runs
        // down to 2.
        QTest::mousePress(&box, Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(box.isPressed());
        QCOMPARE(box.arrowAni()->endValue().toDouble(), 2.0);
        QCOMPARE(box.arrowAni()->duration(), 150);
        QCOMPARE(box.arrowAni()->easingCurve().type(), QEasingCurve::OutQuad);
        QTRY_COMPARE(box.arrowAni()->y(), 2.0);
        box.arrowAni()->stop();
        // The way back is started directly, without a mouse release. It must set out from where
        // the arrow stands, so the start value is 2 and not the 0 it heads for.
        Private::animateArrow(box.arrowAni(), 0.0, 500, QEasingCurve::OutElastic);
        QCOMPARE(box.arrowAni()->startValue().toDouble(), 2.0);
        box.arrowAni()->stop();
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&box, &leave);
        QVERIFY(!box.isHover());
        QVERIFY(moves.count() > 0);
    }

    void arrowSits22PixelsFromTheRightEdgeInBothDirections_data()
    {
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::newRow("left to right") << Qt::LeftToRight;
        QTest::newRow("right to left") << Qt::RightToLeft;
    }

    void arrowSits22PixelsFromTheRightEdgeInBothDirections()
    {
        QFETCH(Qt::LayoutDirection, direction);
        ComboBox box;
        box.setLayoutDirection(direction);
        box.resize(160, 33);
        // The box has no items and no placeholder, so no text can add dark columns of its own. At
        // a width of 160 the arrow must lie within columns 138 to 147, in both layout directions.
        const QPair<int, int> columns = comboArrowColumns(&box);
        QVERIFY2(columns.first >= box.width() - 22 && columns.second < box.width() - 12,
                 qPrintable(QStringLiteral("%1..%2").arg(columns.first).arg(columns.second)));
    }

    void placeholderTextIsPaler_data()
    {
        QTest::addColumn<Theme>("theme");
        QTest::newRow("light") << Theme::Light;
        QTest::newRow("dark") << Theme::Dark;
    }

    void placeholderTextIsPaler()
    {
        QFETCH(Theme, theme);
        ThemeManager::instance()->setTheme(theme);
        ComboBox box;
        // Full blocks fill the text area with ink, so the pixel sampled at (20, 16) lies inside a
        // glyph and not between strokes.
        box.addItem(QStringLiteral("████"));
        box.resize(160, 33);
        const QColor normal = LumoraQt::test::pixelAt(&box, QPoint(20, 16));
        // The same text is used again, so the sampled pixel differs only through the placeholder's
        // colour.
        box.setPlaceholderText(QStringLiteral("████"));
        const QColor placeholder = LumoraQt::test::pixelAt(&box, QPoint(20, 16));
        // Seen over the window: white in the light theme, black in the dark one.
        const auto shown = [theme](const QColor &color) {
            const double ground = theme == Theme::Dark ? 0.0 : 1.0;
            // Blends the pixel over the ground by its alpha. Black at alpha 0.6 over white gives
            // 0.6 * 0 + 0.4 * 1 = 0.4.
            return color.alphaF() * color.lightnessF() + (1.0 - color.alphaF()) * ground;
        };
        // Ink is the distance from the ground, so larger means stronger text in either theme. In
        // the light theme a shown value of 0.4 is an ink of 0.6, which passes against a normal ink
        // of 1.0 because it is below 0.8.
        const double normalInk = qAbs(shown(normal) - (theme == Theme::Dark ? 0.0 : 1.0));
        const double placeholderInk = qAbs(shown(placeholder) - (theme == Theme::Dark ? 0.0 : 1.0));
        QVERIFY2(placeholderInk < normalInk - 0.2,
                 qPrintable(LumoraQt::test::colorText(placeholder) + " " + LumoraQt::test::colorText(normal)));
    }

    void acrylicBoxOpensTheAcrylicMenu()
    {
        AcrylicComboBox box;
        QCOMPARE(box.property("lqw").toString(), QStringLiteral("AcrylicComboBox"));
        box.addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        box.setCurrentIndex(1);
        box.setMaxVisibleItems(2);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        box.showComboMenu();
        // The cast shows that the box built its own kind of menu through the common dropMenu(),
        // and the next one does the same for the list in it.
        auto *menu = qobject_cast<AcrylicComboBoxMenu *>(box.dropMenu());
        QVERIFY(menu);
        QCOMPARE(menu->property("lqw").toString(), QStringLiteral("AcrylicComboBoxMenu"));
        auto *view = qobject_cast<AcrylicComboMenuActionListWidget *>(menu->view());
        QVERIFY(view);
        QCOMPARE(view->objectName(), QStringLiteral("comboListWidget"));
        QCOMPARE(view->property("transparent").toBool(), true);
        QCOMPARE(view->viewportPadding(), QMargins(0, 2, 0, 6));
        QVERIFY(qobject_cast<IndicatorMenuItemDelegate *>(view->itemDelegate()));
        QCOMPARE(view->item(0)->sizeHint().height(), 33);
        // Two visible rows give 66 + 8 + 3 = 77 pixels, the same sum as for the plain combo box.
        QCOMPARE(view->height(), 2 * 33 + 2 + 6 + 3);
        QCOMPARE(view->currentRow(), 1);
        // Created after the selection in the setup, so only the signals of the pick are expected.
        ComboSignals signals_(&box);
        comboPickRow(menu, 2);
        QCOMPARE(signals_.words(), (QStringList{"text(c)", "index(2)", "activated(2)", "textActivated(c)"}));
        QTRY_COMPARE(box.dropMenu(), nullptr);
    }

    void comboSheetFollowsTheTheme_data()
    {
        QTest::addColumn<Theme>("theme");
        QTest::addColumn<QColor>("face");
        QTest::newRow("light") << Theme::Light << QColor(255, 255, 255, 179);
        QTest::newRow("dark") << Theme::Dark << QColor(255, 255, 255, 15);
    }

    void comboSheetFollowsTheTheme()
    {
        QFETCH(Theme, theme);
        QFETCH(QColor, face);
        ThemeManager::instance()->setTheme(theme);
        ComboBox box;
        box.resize(160, 33);
        const QImage image = LumoraQt::test::renderPainted(&box);
        // The box is empty, so this point shows the bare face without any text over it.
        const QColor centre = image.pixelColor(40, 16);
        QVERIFY2(LumoraQt::test::sameColor(centre, face, 3),
                 qPrintable(LumoraQt::test::colorText(centre)));
    }

    // The drop-down is styled for its own role from the start; restyled through the plain menu's
    // role afterwards, as it once was while being built, it looks and reads the same.
    void comboMenuLooksAsWhenRestyledFromTheMenuRole_data()
    {
        QTest::addColumn<Theme>("theme");
        QTest::newRow("light") << Theme::Light;
        QTest::newRow("dark") << Theme::Dark;
    }

    void comboMenuLooksAsWhenRestyledFromTheMenuRole()
    {
        QFETCH(Theme, theme);
        ThemeManager::instance()->setTheme(theme);
        ComboBox box;
        // Gives both menus the same rows, default action and selection, and sizes them without an
        // animation so that no movement can make the pictures differ. The actions are owned by
        // their menu.
        const auto fill = [](ComboBoxMenu &menu) {
            for (int i = 0; i < 6; ++i)
                menu.addAction(new QAction(QStringLiteral("Item %1 温度").arg(i), &menu));
            menu.setDefaultAction(menu.menuActions().at(2));
            menu.view()->setCurrentRow(2);
            menu.adjustContentSize(QPoint(0, 0), MenuAnimationType::None);
        };
        // The menus live on the stack with the box as parent. Declared after it, they are
        // destroyed first and have left the box's children by the time it goes.
        ComboBoxMenu built(&box);
        fill(built);
        ComboBoxMenu restyled(&box);
        // The detour through the other role must leave no trace: after the second call, sheets,
        // size and picture have to equal those of the menu left as built.
        LumoraStyleSheet::setRole(&restyled, QStringLiteral("RoundMenu"));
        LumoraStyleSheet::setRole(&restyled, QStringLiteral("ComboBoxMenu"));
        fill(restyled);
        QCOMPARE(built.styleSheet(), restyled.styleSheet());
        QCOMPARE(built.view()->styleSheet(), restyled.view()->styleSheet());
        QCOMPARE(built.size(), restyled.size());
        QCOMPARE(LumoraQt::test::renderWidget(&built), LumoraQt::test::renderWidget(&restyled));
    }

    // The drop-down's list builds its sideways overlay bar only when asked for; built, hidden,
    // as lists once were from the start, the open menu looks the same, its vertical bar included.
    void comboMenuLooksAsWithAHiddenSidewaysBar_data()
    {
        QTest::addColumn<Theme>("theme");
        QTest::newRow("light") << Theme::Light;
        QTest::newRow("dark") << Theme::Dark;
    }

    void comboMenuLooksAsWithAHiddenSidewaysBar()
    {
        QFETCH(Theme, theme);
        ThemeManager::instance()->setTheme(theme);
        ComboBox box;
        for (int i = 0; i < 20; ++i)
            box.addItem(QStringLiteral("Data point %1 温度").arg(i));
        box.setCurrentIndex(7);
        box.setMaxVisibleItems(5);
        box.move(100, 40);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        box.showComboMenu();
        QPointer<ComboBoxMenu> menu = box.dropMenu();
        QVERIFY(menu);
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        MenuActionListWidget *view = menu->view();
        const QList<SmoothScrollBar *> bars = view->findChildren<SmoothScrollBar *>(Qt::FindDirectChildrenOnly);
        // Only the vertical bar exists so far. This must be checked before the horizontal one is
        // asked for further down, since that call creates it.
        QCOMPARE(bars.size(), 1);
        QCOMPARE(bars.first()->orientation(), Qt::Vertical);
        QTRY_VERIFY(bars.first()->isVisible());
        // The list slides in; it is pictured once every animation of the menu has come to rest.
        const auto moving = [&menu] {
            const QList<QAbstractAnimation *> animations = menu->findChildren<QAbstractAnimation *>();
            return std::any_of(animations.cbegin(), animations.cend(), [](const QAbstractAnimation *animation) {
                return animation->state() == QAbstractAnimation::Running;
            });
        };
        QTRY_VERIFY(!moving());
        // Taken before the sideways bar exists, so that the later picture can be compared with it.
        const QImage without = menu->grab().toImage();
        auto *delegate = view->findChild<SmoothScrollDelegate *>(QString(), Qt::FindDirectChildrenOnly);
        QVERIFY(delegate);
        // This call builds the bar, raising the count of direct child bars from one to two. It
        // comes up forced hidden.
        SmoothScrollBar *sideways = delegate->horizontalScrollBar();
        QVERIFY(sideways);
        QVERIFY(sideways->isForceHidden());
        // Lets events posted while the bar was built take effect, so a bar that showed itself only
        // later would be caught.
        QCoreApplication::processEvents();
        QVERIFY(!sideways->isVisible());
        QCOMPARE(view->findChildren<SmoothScrollBar *>(Qt::FindDirectChildrenOnly).size(), 2);
        QCOMPARE(menu->grab().toImage(), without);
        box.closeComboMenu();
        QTRY_VERIFY(!menu);
    }

    // The drop-down's list takes its rules from the menu's sheet; opened beside a list that takes
    // a sheet of its own, it looks, measures and reads the same in every widget.
    void comboMenuLooksAsWithTheListsOwnSheet_data()
    {
        QTest::addColumn<Theme>("theme");
        QTest::addColumn<bool>("acrylic");
        QTest::addColumn<int>("items");
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("maxVisible");
        QTest::newRow("light, few rows") << Theme::Light << false << 6 << 2 << -1;
        QTest::newRow("dark, few rows") << Theme::Dark << false << 6 << 0 << -1;
        // In the scrolling rows the current item lies beyond the rows visible at the top, 12 with
        // five visible here, so the comparison covers a list whose selection is further down.
        QTest::newRow("light, scrolling") << Theme::Light << false << 20 << 12 << 5;
        QTest::newRow("dark, scrolling") << Theme::Dark << false << 20 << 7 << 5;
        QTest::newRow("light, acrylic") << Theme::Light << true << 8 << 3 << -1;
        QTest::newRow("dark, acrylic scrolling") << Theme::Dark << true << 20 << 15 << 6;
    }

    void comboMenuLooksAsWithTheListsOwnSheet()
    {
        QFETCH(Theme, theme);
        QFETCH(bool, acrylic);
        QFETCH(int, items);
        QFETCH(int, current);
        QFETCH(int, maxVisible);
        ThemeManager::instance()->setTheme(theme);
        // Takes the box by its base class. The list with its own sheet still comes into play,
        // because the box builds its menu through the virtual createComboMenu().
        const auto open = [&](ComboBox &box) {
            for (int i = 0; i < items; ++i)
                box.addItem(QStringLiteral("Data point %1 温度").arg(i));
            box.setCurrentIndex(current);
            box.setMaxVisibleItems(maxVisible);
            box.move(100, 40);
            box.show();
            // A box that is not exposed gives a default result, whose settled flag is false, and
            // the checks below then fail.
            if (!QTest::qWaitForWindowExposed(&box))
                return OpenedComboMenu();
            return openComboMenu(box);
        };
        OpenedComboMenu carried;
        OpenedComboMenu own;
        if (acrylic) {
            {
                // The inner scope destroys this box before the second one opens, as both are
                // placed at (100, 40) and would otherwise cover each other.
                AcrylicComboBox box;
                carried = open(box);
            }
            OwnSheetListComboBox<AcrylicComboBox, AcrylicComboBoxMenu> box;
            own = open(box);
        } else {
            {
                ComboBox box;
                carried = open(box);
            }
            OwnSheetListComboBox<ComboBox, ComboBoxMenu> box;
            own = open(box);
        }
        // These flags come first: two menus that never opened would have equal, empty readings and
        // would pass the comparisons.
        QVERIFY(carried.settled && own.settled);
        QVERIFY(carried.closed && own.closed);
        QVERIFY(!carried.picture.isNull());
        QCOMPARE(carried.size, own.size);
        QCOMPARE(carried.rowSizes, own.rowSizes);
        // Equal lists also have equal lengths, so the loop below may use one index for both sides.
        QCOMPARE(carried.widgets, own.widgets);
        for (qsizetype i = 0; i < carried.widgets.size(); ++i) {
            QVERIFY2(carried.fonts.at(i) == own.fonts.at(i), qPrintable(carried.widgets.at(i)));
            QVERIFY2(carried.palettes.at(i) == own.palettes.at(i), qPrintable(carried.widgets.at(i)));
        }
        // The acrylic backdrop is a grab of the screen behind the menu, which differs between two
        // openings; everything drawn over it is compared above through what it is drawn from.
        if (!acrylic)
            QCOMPARE(carried.picture, own.picture);
    }

    // Boxes of a shared role go without a sheet of their own where nothing but their role's rules
    // apply, and look, measure and open their drop-down as a twin that carries the sheet on itself.
    void sharedBoxesLookAsWithTheirOwnSheet_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("state");
        for (const bool dark : {false, true}) {
            for (const char *kind : {"ComboBox", "ModelComboBox", "AcrylicComboBox"}) {
                for (const char *state : {"normal", "hovered", "pressed", "disabled", "focused", "placeholder",
                                          "narrow", "empty", "theme switched", "switched while shown", "accent changed", "opened", "application font"}) {
                    // An acrylic drop-down shows a grab of the screen behind it, another at each opening.
                    if (QByteArrayView(state) == "opened" && QByteArrayView(kind) == "AcrylicComboBox")
                        continue;
                    // The name tells the rows apart in the output, as in "dark ModelComboBox
                    // hovered".
                    QTest::addRow("%s %s %s", dark ? "dark" : "light", kind, state)
                        << dark << QString::fromLatin1(kind) << QString::fromLatin1(state);
                }
            }
        }
    }
    void sharedBoxesLookAsWithTheirOwnSheet()
    {
        const LumoraQt::test::TwinRow row;
        const auto &[dark, kind, state, theme, switched, switchedShown, applicationFont] = row;
        // Builds the box and its twin by the same steps, so the window they sit in is the only
        // difference in how they are made. The layout owns no widget; the box belongs to the
        // parent window.
        const auto make = [&](QWidget *parent) -> QPushButton * {
            const QStringList rows = state == QLatin1String("empty")
                ? QStringList()
                : QStringList{QStringLiteral("温度 Temperature"), QStringLiteral("Pressure"), QStringLiteral("Flow")};
            QPushButton *box = nullptr;
            if (kind == QLatin1String("ModelComboBox")) {
                auto *modelBox = new ModelComboBox(parent);
                modelBox->addItems(rows);
                if (state == QLatin1String("placeholder"))
                    modelBox->setPlaceholderText(QStringLiteral("请选择"));
                box = modelBox;
            } else {
                auto *itemBox = kind == QLatin1String("AcrylicComboBox") ? new AcrylicComboBox(parent) : new ComboBox(parent);
                itemBox->addItems(rows);
                if (state == QLatin1String("placeholder"))
                    itemBox->setPlaceholderText(QStringLiteral("请选择"));
                box = itemBox;
            }
            auto *layout = new QHBoxLayout(parent);
            layout->setContentsMargins(7, 5, 7, 5);
            layout->addWidget(box);
            // Narrower than its text, which then ends in "…".
            if (state == QLatin1String("narrow"))
                box->setFixedWidth(90);
            // The stretch takes up the spare width, so the box keeps the width it asks for and a
            // difference in its size hint shows in its geometry.
            layout->addStretch();
            return box;
        };
        // The twin's window carries a sheet that matches nothing, so the twin keeps its own.
        QWidget twinWindow;
        twinWindow.setStyleSheet(QStringLiteral("#noSuchWidget { color: red; }"));
        QWidget window;
        QPushButton *box = make(&window);
        // Called between the two constructions, so whatever it does for the row's state finds the
        // first box built and the twin not yet.
        row.afterFirstWidget();
        QPushButton *twin = make(&twinWindow);
        for (QPushButton *each : {box, twin}) {
            if (state == QLatin1String("disabled"))
                each->setEnabled(false);
            // Apart, so that the pointer can be over either.
            each->window()->setGeometry(each == box ? 20 : 320, 200, 260, 60);
            each->window()->show();
        }
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(QTest::qWaitForWindowExposed(&twinWindow));
        // Laid out in the other theme first, as a theme switch finds a form.
        row.afterShown();
        // These three checks make sure the two boxes really are styled in different ways. Without
        // them the test could compare two boxes of the same kind and pass without proving
        // anything.
        QVERIFY(box->styleSheet().isEmpty());
        QVERIFY(LumoraStyleSheet::styledAs(box) != box);
        QVERIFY(!twin->styleSheet().isEmpty());
        // Stored first, so that the box is brought into its state and drawn before the twin. As
        // arguments of one comparison the two calls would have no fixed order.
        const QImage looks = LumoraQt::test::renderButtonInState(box, state);
        QCOMPARE(looks, LumoraQt::test::renderButtonInState(twin, state));
        // The geometry is relative to each window, so it can be equal although the windows stand
        // apart.
        QCOMPARE(box->geometry(), twin->geometry());
        QCOMPARE(box->sizeHint(), twin->sizeHint());
        QCOMPARE(box->minimumSizeHint(), twin->minimumSizeHint());
        QCOMPARE(box->font(), twin->font());
        // Returned as text that is empty when the palettes agree, so a failure can print what
        // differs.
        const QString paletteDifference = LumoraQt::test::paletteDifference(box, twin);
        QVERIFY2(paletteDifference.isEmpty(), qPrintable(paletteDifference));
        QCOMPARE(box->testAttribute(Qt::WA_Hover), twin->testAttribute(Qt::WA_Hover));
        QCOMPARE(box->hasMouseTracking(), twin->hasMouseTracking());
        if (state == QLatin1String("opened")) {
            const auto open = [](QPushButton *each) {
                // The model combo box is tried first; whatever is not one must be a ComboBox, as
                // the acrylic box is too.
                if (auto *modelBox = qobject_cast<ModelComboBox *>(each))
                    return openComboMenu(*modelBox);
                return openComboMenu(*qobject_cast<ComboBox *>(each));
            };
            // The helper closes this menu again before the twin opens its own, so the two are
            // never open together.
            const OpenedComboMenu mine = open(box);
            const OpenedComboMenu theirs = open(twin);
            QVERIFY(mine.settled && theirs.settled);
            QVERIFY(mine.closed && theirs.closed);
            QVERIFY(!mine.picture.isNull());
            QCOMPARE(mine.offset, theirs.offset);
            QCOMPARE(mine.size, theirs.size);
            QCOMPARE(mine.rowSizes, theirs.rowSizes);
            // The first is the menu itself, placed on the screen by its box; the others by the menu.
            QCOMPARE(mine.widgets.mid(1), theirs.widgets.mid(1));
            // Starts at 0, unlike the comparison above: the menu's place on the screen may differ,
            // but its font and palette may not.
            for (qsizetype i = 0; i < mine.widgets.size(); ++i) {
                QVERIFY2(mine.fonts.at(i) == theirs.fonts.at(i), qPrintable(mine.widgets.at(i)));
                QVERIFY2(mine.palettes.at(i) == theirs.palettes.at(i), qPrintable(mine.widgets.at(i)));
            }
            QCOMPARE(mine.picture, theirs.picture);
        }
    }
};

// The class with Q_OBJECT is defined in this source file, so the generated .moc has to be included
// here, after the class. Without that include its meta-object would be missing at link time.
TMSL_TEST_MAIN(TstComboBox)

#include "tst_combo_box.moc"
