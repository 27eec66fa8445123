/*
 * Drives the editable boxes, the list-backed one and the one over an item model, by typing,
 * clicking and direct calls, and checks text, index and signals. Text and index are tied both
 * ways: a typed text selects the first item that reads the same, an index writes its item's text,
 * and free text goes with index -1. ComboSignals turns what a box sends into words, and whole
 * lists are compared, so an extra, lost or reordered signal fails. A recorder made after the setup
 * holds just the step under test, and clear() starts the next one.
 */
#include "kit/combo/acrylic_combo_box.h"
#include "kit/combo/editable_combo_box.h"
#include "kit/edit/completer_menu.h"
#include "kit/edit/edit_menu.h"
#include "kit/menu/menu_action_list_widget.h"
#include "kit/theme.h"
#include "tests/kit/combo/combo_signals.h"
#include "tests/kit/support/kit_test.h"
#include "tests/support/test_main.h"

#include <QAction>
#include <QCompleter>
#include <QPointer>
#include <QStandardItemModel>
#include <QStringListModel>
#include <QTest>

#include <memory>

using namespace LumoraQt;
using LumoraQt::test::ComboSignals;

class TstEditableComboBox : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { LumoraQt::test::resetKit(); }

    void construction()
    {
        EditableComboBox box;
        QCOMPARE(box.property("lqw").toString(), QStringLiteral("EditableComboBox"));
        QCOMPARE(box.height(), 33);
        QCOMPARE(box.textMargins(), QMargins(0, 0, 29, 0));
        QVERIFY(box.dropButton());
        QCOMPARE(box.dropButton()->size(), QSize(30, 25));
        QCOMPARE(box.dropButton()->lumoraIcon(), LumoraIcon::ArrowDown);
        QCOMPARE(box.currentIndex(), -1);
        QCOMPARE(box.isPlaceholderText(), false);
    }

    void typedTextSelectsTheMatchingItem()
    {
        EditableComboBox box;
        box.addItems({QStringLiteral("a"), QStringLiteral("ab"), QStringLiteral("abc")});
        // Adding to an empty box with no text selects the first item, so the test has to leave
        // that item before it types.
        QCOMPARE(box.currentIndex(), 0);
        box.setCurrentIndex(-1);
        QCOMPARE(box.text(), QString());
        ComboSignals signals_(&box);
        QTest::keyClicks(&box, QStringLiteral("a"));
        QCOMPARE(box.currentIndex(), 0);
        // The placeholder flag comes first, then the text, then the index that the text led to.
        // The next steps send no placeholder word, as the box is not empty in between.
        QCOMPARE(signals_.words(), (QStringList{"placeholder(false)", "text(a)", "index(0)"}));
        signals_.clear();
        QTest::keyClicks(&box, QStringLiteral("b"));
        QCOMPARE(box.currentIndex(), 1);
        QCOMPARE(signals_.words(), (QStringList{"text(ab)", "index(1)"}));
        signals_.clear();
        QTest::keyClicks(&box, QStringLiteral("x"));
        QCOMPARE(signals_.words(), (QStringList{"text(abx)", "index(-1)"}));
        signals_.clear();
        QTest::keyClick(&box, Qt::Key_Backspace);
        QTest::keyClick(&box, Qt::Key_Backspace);
        QCOMPARE(signals_.words(), (QStringList{"text(ab)", "index(1)", "text(a)", "index(0)"}));
        signals_.clear();
        QTest::keyClick(&box, Qt::Key_Backspace);
        QCOMPARE(box.currentIndex(), -1);
        QCOMPARE(signals_.words(), (QStringList{"placeholder(true)", "text()", "index(-1)"}));
    }

    void twoItemsWithOneTextSelectTheFirst()
    {
        EditableComboBox box;
        box.addItems({QStringLiteral("x"), QStringLiteral("dup"), QStringLiteral("dup")});
        box.setCurrentText(QStringLiteral("dup"));
        QCOMPARE(box.currentIndex(), 1);
    }

    void enterAppendsANewItemOnce()
    {
        EditableComboBox box;
        box.addItems({QStringLiteral("a"), QStringLiteral("b")});
        // -2 empties the text, so the keys below type into an empty field rather than into the "a"
        // that addItems had selected.
        box.setCurrentIndex(-2);
        QTest::keyClicks(&box, QStringLiteral("new"));
        ComboSignals signals_(&box);
        QTest::keyClick(&box, Qt::Key_Return);
        // The text was announced while it was typed, so Enter sends just the index of the new row.
        QCOMPARE(signals_.words(), QStringList{"index(2)"});
        QCOMPARE(box.count(), 3);
        QCOMPARE(box.itemText(2), QStringLiteral("new"));
        signals_.clear();
        // The text now belongs to the current row 2, so a second Enter, here the keypad's, must
        // not append "new" again.
        QTest::keyClick(&box, Qt::Key_Enter);
        QCOMPARE(signals_.words(), QStringList());
        QCOMPARE(box.count(), 3);
        box.setCurrentIndex(-2);
        signals_.clear();
        QTest::keyClick(&box, Qt::Key_Return);
        QCOMPARE(signals_.words(), QStringList());
        QCOMPARE(box.count(), 3);
    }

    void addingToABoxWithTypedTextSelectsNothing()
    {
        EditableComboBox box;
        box.setText(QStringLiteral("typed"));
        ComboSignals signals_(&box);
        // A box without text would select its first item on adding; typed text holds that back,
        // both for an item appended and for one inserted in front.
        box.addItem(QStringLiteral("x"));
        QCOMPARE(box.currentIndex(), -1);
        QCOMPARE(box.text(), QStringLiteral("typed"));
        box.insertItem(0, QStringLiteral("y"));
        QCOMPARE(box.currentIndex(), -1);
        QCOMPARE(signals_.words(), QStringList());
    }

    void minusOneAndMinusTwoDiffer()
    {
        EditableComboBox box;
        box.addItem(QStringLiteral("x"));
        box.setCurrentIndex(-2);
        box.setText(QStringLiteral("typed"));
        ComboSignals signals_(&box);
        // -1 takes back a chosen item; here the text was typed and no item is chosen, so it stays.
        // -2 empties the text in this state too. The index is -1 before and after, so no index
        // word is sent.
        box.setCurrentIndex(-1);
        QCOMPARE(box.text(), QStringLiteral("typed"));
        QCOMPARE(signals_.words(), QStringList());
        box.setCurrentIndex(-2);
        QCOMPARE(box.text(), QString());
        QCOMPARE(box.currentIndex(), -1);
        QCOMPARE(signals_.words(), QStringList{"placeholder(true)"});
    }

    void settingAnIndexWritesTheTextQuietly()
    {
        EditableComboBox box;
        box.addItems({QStringLiteral("a"), QStringLiteral("b")});
        QSignalSpy edits(&box, &QLineEdit::textChanged);
        ComboSignals signals_(&box);
        box.setCurrentIndex(1);
        // QLineEdit's textChanged stays silent when the box writes an item's text itself; an owner
        // who needs to know of it has to listen to the box's own signals, which do report it.
        QCOMPARE(edits.count(), 0);
        QCOMPARE(box.text(), QStringLiteral("b"));
        QCOMPARE(signals_.words(), (QStringList{"text(b)", "index(1)"}));
        // The rows are 0 and 1, so 7 is out of range and changes nothing, unlike the special
        // values -1 and -2.
        box.setCurrentIndex(7);
        QCOMPARE(box.currentIndex(), 1);
    }

    void removalsFollowTheirRules()
    {
        EditableComboBox box;
        box.addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")});
        box.setCurrentIndex(2);
        ComboSignals signals_(&box);
        // From a, b, c, d with c current at 2: removing a moves c to 1, and the same item stays
        // chosen, so nothing is sent.
        box.removeItem(0);
        QCOMPARE(box.currentIndex(), 1);
        QCOMPARE(signals_.words(), QStringList());
        // The list is b, c, d and c goes. The next item, d, takes its place at 1, and index(1) is
        // sent although the number is the same, since another item is behind it.
        box.removeItem(1);
        QCOMPARE(box.currentIndex(), 1);
        QCOMPARE(box.text(), QStringLiteral("d"));
        QCOMPARE(signals_.words(), (QStringList{"text(d)", "index(1)"}));
        signals_.clear();
        // d was the last row, so with no next item the choice falls back to b at 0.
        box.removeItem(1);
        QCOMPARE(box.currentIndex(), 0);
        QCOMPARE(box.text(), QStringLiteral("b"));
        signals_.clear();
        box.removeItem(0);
        QCOMPARE(box.count(), 0);
        QCOMPARE(box.currentIndex(), -1);
        QCOMPARE(signals_.words(), (QStringList{"placeholder(true)", "text()", "index(-1)"}));
    }

    void theClearButtonClearsTheChoice()
    {
        EditableComboBox box;
        box.setClearButtonEnabled(true);
        box.addItems({QStringLiteral("a"), QStringLiteral("b")});
        box.setCurrentIndex(1);
        ComboSignals signals_(&box);
        box.clearButton()->click();
        QCOMPARE(signals_.words(), (QStringList{"placeholder(true)", "text()", "index(-1)"}));
        QCOMPARE(box.text(), QString());
        QCOMPARE(box.count(), 2);
    }

    void renamingTheCurrentItemUpdatesTheText()
    {
        EditableComboBox box;
        box.addItems({QStringLiteral("a"), QStringLiteral("b")});
        box.setCurrentIndex(1);
        ComboSignals signals_(&box);
        box.setItemText(1, QStringLiteral("Value"));
        QCOMPARE(box.text(), QStringLiteral("Value"));
        QCOMPARE(box.currentIndex(), 1);
        QCOMPARE(signals_.words(), QStringList{"text(Value)"});
        box.setItemText(0, QStringLiteral("Value"));
        // Both rows now read "Value". A lookup by text would give row 0, so the index staying at 1
        // shows that renaming does not search again.
        box.setItemText(1, QStringLiteral("Value"));
        QCOMPARE(box.currentIndex(), 1);
    }

    void directlyShrunkItemsAreNeverReadPastTheirEnd()
    {
        EditableComboBox box;
        box.addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        box.setCurrentIndex(2);
        // items() gives out the live list, so the box is not told and its index was set for a row
        // that is gone. The reads below have to check the range: data and icon come back empty,
        // and the menu opens with no current row.
        box.items().removeLast();
        QCOMPARE(box.currentData(), QVariant());
        QCOMPARE(box.itemIcon(2).isNull(), true);
        box.showComboMenu();
        QVERIFY(box.dropMenu());
        QCOMPARE(box.dropMenu()->view()->currentRow(), -1);
        box.closeComboMenu();
    }

    void dropButtonOpensTheComboMenu()
    {
        EditableComboBox box;
        box.addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        box.setFixedWidth(300);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        box.dropButton()->click();
        QPointer<ComboBoxMenu> menu = box.dropMenu();
        QVERIFY(menu);
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        QCOMPARE(menu->view()->width(), 300);
        QCOMPARE(menu->view()->currentRow(), 0);
        ComboSignals signals_(&box);
        MenuActionListWidget *view = menu->view();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualItemRect(view->item(2)).center());
        // Read right after the click with no wait in between, so all four are sent within it.
        // activated and textActivated come after the words for the new text and index.
        QCOMPARE(signals_.words(), (QStringList{"text(c)", "index(2)", "activated(2)", "textActivated(c)"}));
        QTRY_VERIFY(!menu);
        QCOMPARE(box.dropMenu(), nullptr);
    }

    void acrylicBoxCreatesAcrylicMenus()
    {
        AcrylicEditableComboBox box;
        QCOMPARE(box.property("lqw").toString(), QStringLiteral("AcrylicEditableComboBox"));
        // The test owns the menus it asks for. These pointers are declared after the box and so
        // delete the menus before the box goes; a menu that is also the box's child is then not
        // deleted twice.
        std::unique_ptr<ComboBoxMenu> combo(box.createComboMenu());
        QVERIFY(qobject_cast<AcrylicComboBoxMenu *>(combo.get()));
        std::unique_ptr<LineEditMenu> context(box.createContextMenu());
        QVERIFY(qobject_cast<AcrylicLineEditMenu *>(context.get()));
        std::unique_ptr<CompleterMenu> completer(box.createCompleterMenu());
        QVERIFY(qobject_cast<AcrylicCompleterMenu *>(completer.get()));
    }

    void aPickedCompletionSelectsItsItem()
    {
        QCompleter completer(QStringList{QStringLiteral("alpha"), QStringLiteral("beta")});
        EditableComboBox box;
        box.addItems({QStringLiteral("alpha"), QStringLiteral("beta")});
        box.setCurrentIndex(-2);
        box.setCompleter(&completer);
        auto *menu = new CompleterMenu(&box);
        box.setCompleterMenu(menu);
        QCOMPARE(box.completerMenu(), menu);
        menu->setItems({QStringLiteral("beta")});
        ComboSignals signals_(&box);
        Q_EMIT menu->activated(QStringLiteral("beta"));
        QCOMPARE(box.currentIndex(), 1);
        QCOMPARE(signals_.words(), (QStringList{"placeholder(false)", "text(beta)", "index(1)"}));
    }

    void modelBoxFreeTextLeavesTheRowQuietly()
    {
        EditableModelComboBox box;
        QCOMPARE(box.property("lqw").toString(), QStringLiteral("EditableModelComboBox"));
        QCOMPARE(box.textMargins(), QMargins(0, 0, 29, 0));
        QVERIFY(qobject_cast<QStandardItemModel *>(box.model()));
        QCOMPARE(box.currentIndex(), -1);
        box.addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        box.setCurrentIndex(2);
        ComboSignals signals_(&box);
        box.setCurrentText(QStringLiteral("free"));
        // The index goes from 2 to -1 without an index word; an owner hears text(free) and has to
        // read the index itself.
        QCOMPARE(signals_.words(), QStringList{"text(free)"});
        QCOMPARE(box.currentIndex(), -1);
        QCOMPARE(box.text(), QStringLiteral("free"));
        signals_.clear();
        QTest::keyClick(&box, Qt::Key_Return);
        QCOMPARE(signals_.words(), QStringList{"index(3)"});
        QCOMPARE(box.itemText(3), QStringLiteral("free"));
    }

    void modelBoxTypingFollowsTheEditRole()
    {
        EditableModelComboBox box;
        box.addItems({QStringLiteral("a"), QStringLiteral("ab")});
        box.setCurrentIndex(-2);
        ComboSignals signals_(&box);
        QTest::keyClicks(&box, QStringLiteral("ab"));
        QCOMPARE(box.currentIndex(), 1);
        QCOMPARE(signals_.words(),
                 (QStringList{"placeholder(false)", "text(a)", "index(0)", "text(ab)", "index(1)"}));
    }

    void modelBoxFollowsTheModel()
    {
        QStandardItemModel model;
        for (const char *row : {"r0", "r1", "r2", "r3", "r4"})
            model.appendRow(new QStandardItem(QString::fromLatin1(row)));
        auto box = std::make_unique<EditableModelComboBox>();
        QPointer<QAbstractItemModel> own = box->model();
        box->setModel(&model);
        // The box's own model may go only once events have run, so its end is awaited and not
        // checked at once.
        QTRY_VERIFY(!own);
        QCOMPARE(box->currentIndex(), 0);
        QCOMPARE(box->text(), QStringLiteral("r0"));
        box->setCurrentIndex(3);
        ComboSignals signals_(box.get());
        model.removeRows(0, 2);
        // r0 and r1 go from above r3, which moves from 3 to 1. The item is the same, yet the new
        // index is sent, unlike with the list-backed box.
        QCOMPARE(signals_.words(), QStringList{"index(1)"});
        signals_.clear();
        // The current row removed from outside: the next row takes its place.
        model.removeRows(1, 1);
        QCOMPARE(box->currentIndex(), 1);
        QCOMPARE(box->text(), QStringLiteral("r4"));
        QCOMPARE(signals_.words(), (QStringList{"text(r4)", "index(1)"}));
        signals_.clear();
        // Rows 0 and 1 both read "r2" now, and here the text is looked up again, so the first of
        // them becomes current. The list-backed box stays on its row after a rename.
        model.setData(model.index(1, 0), QStringLiteral("r2"), Qt::EditRole);
        QCOMPARE(box->currentIndex(), 0);
        QCOMPARE(signals_.words(), (QStringList{"text(r2)", "index(0)"}));
        signals_.clear();
        // By the box itself the previous row is chosen.
        box->removeItem(0);
        QCOMPARE(box->currentIndex(), 0);
        QCOMPARE(box->text(), QStringLiteral("r2"));
        signals_.clear();
        // clear() empties the model that was set from outside, not just the box's view of it. The
        // words hold no text(), unlike those of the list-backed box when its last item is removed.
        box->clear();
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(box->currentIndex(), -1);
        QCOMPARE(box->text(), QString());
        QCOMPARE(signals_.words(), (QStringList{"placeholder(true)", "index(-1)"}));
        // The box goes first: the model that outlives it no longer calls into it.
        box.reset();
        model.appendRow(new QStandardItem(QStringLiteral("late")));
    }

    void modelBoxResetKeepsTypedText()
    {
        QStringListModel model({QStringLiteral("x"), QStringLiteral("y")});
        EditableModelComboBox box;
        box.setModel(&model);
        box.setCurrentText(QStringLiteral("y"));
        QCOMPARE(box.currentIndex(), 1);
        box.setCurrentText(QStringLiteral("typed"));
        ComboSignals signals_(&box);
        // setStringList resets the model. The typed text is kept and looked up in the new rows,
        // where it is row 0, so just the index is sent.
        model.setStringList({QStringLiteral("typed"), QStringLiteral("z")});
        QCOMPARE(signals_.words(), QStringList{"index(0)"});
        QCOMPARE(box.text(), QStringLiteral("typed"));
        signals_.clear();
        model.setStringList({});
        QCOMPARE(signals_.words(), (QStringList{"placeholder(true)", "index(-1)"}));
        QCOMPARE(box.text(), QString());
    }

    void modelBoxSurvivesItsModel()
    {
        EditableModelComboBox box;
        auto *model = new QStandardItemModel;
        model->appendRow(new QStandardItem(QStringLiteral("only")));
        box.setModel(model);
        QCOMPARE(box.currentIndex(), 0);
        ComboSignals signals_(&box);
        // The model is destroyed while the box still uses it, so the box has to drop it and its
        // choice. The calls below then find no model: reads come back empty, adding gives an
        // invalid result and no menu opens.
        delete model;
        QCOMPARE(signals_.words(), (QStringList{"placeholder(true)", "index(-1)"}));
        QCOMPARE(box.model(), nullptr);
        QCOMPARE(box.count(), 0);
        QCOMPARE(box.itemText(0), QString());
        QVERIFY(!box.addItem(QStringLiteral("x")).isValid());
        box.clear();
        box.showComboMenu();
        QCOMPARE(box.dropMenu(), nullptr);
    }
};

TMSL_TEST_MAIN(TstEditableComboBox)

#include "tst_editable_combo_box.moc"
