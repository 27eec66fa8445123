/*
 * Checks the context menus for single-line and multi-line edits: which entries appear for a given
 * edit state, and what triggering them does. A menu captures the selection when it is constructed,
 * and createActions(), called directly or by way of exec(), builds the entries from the edit and
 * the clipboard at that moment. Tests therefore set up the selection before the menu and the
 * clipboard before the entries. Triggered entries work on the captured selection, even if the
 * edit's own has changed since.
 */
#include "kit/edit/edit_menu.h"
#include "kit/menu/acrylic_menu.h"
#include "kit/translator.h"
#include "tests/kit/support/kit_test.h"
#include "tests/support/test_main.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QTextEdit>

using namespace LumoraQt;

namespace {

// Keeps the menu's order, so comparing the list checks the order of the entries as well as their
// presence.
QStringList entryTexts(const RoundMenu &menu)
{
    QStringList texts;
    for (const QAction *action : menu.menuActions())
        texts.append(action->text());
    return texts;
}

// Finds the first entry with exactly this text, or returns null. Tests that use the result at once
// need createActions() to have built that entry.
QAction *entry(const RoundMenu &menu, const QString &text)
{
    for (QAction *action : menu.menuActions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

} // namespace

class TstEditMenu : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        LumoraQt::test::resetKit();
        // The clipboard outlives a test, and text left on it would add a Paste entry to the next
        // one.
        QGuiApplication::clipboard()->clear();
    }

    void entriesFollowTheEditState_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<bool>("select");
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QStringList>("entries");

        const QString cut = QStringLiteral("Cut");
        const QString copy = QStringLiteral("Copy");
        const QString paste = QStringLiteral("Paste");
        const QString cancel = QStringLiteral("Cancel");
        const QString selectAll = QStringLiteral("Select all");
        // The rows together show the conditions: Paste needs an editable edit and clipboard text,
        // Copy a selection, Cut a selection in an editable edit, Select all some text.
        QTest::newRow("empty, editable, clipboard text") << QString() << false << false << QStringLiteral("x") << QStringList{paste};
        QTest::newRow("empty, editable, empty clipboard") << QString() << false << false << QString() << QStringList();
        QTest::newRow("empty, read-only, clipboard text") << QString() << true << false << QStringLiteral("x") << QStringList();
        QTest::newRow("read-only with selection") << QStringLiteral("abc") << true << true << QStringLiteral("x")
                                                  << QStringList{copy, selectAll};
        QTest::newRow("read-only with selection, empty clipboard")
            << QStringLiteral("abc") << true << true << QString() << QStringList{copy, selectAll};
        // Cancel appears although a new edit has nothing to undo yet: it depends on text and
        // editability, not on the undo history.
        QTest::newRow("editable, no selection, empty clipboard")
            << QStringLiteral("abc") << false << false << QString() << QStringList{cancel, selectAll};
        QTest::newRow("editable, selection, clipboard text")
            << QStringLiteral("abc") << false << true << QStringLiteral("x")
            << QStringList{cut, copy, paste, cancel, selectAll};
    }

    void entriesFollowTheEditState()
    {
        QFETCH(QString, text);
        QFETCH(bool, readOnly);
        QFETCH(bool, select);
        QFETCH(QString, clipboard);
        QFETCH(QStringList, entries);

        if (!clipboard.isEmpty())
            QGuiApplication::clipboard()->setText(clipboard);
        // The plain and the acrylic menu run through the same rows and must give the same entries.
        for (int form = 0; form < 2; ++form) {
            QLineEdit edit(text);
            edit.setReadOnly(readOnly);
            // Selects "ab" out of "abc". This has to happen before the menu is constructed,
            // because the constructor captures the selection.
            if (select)
                edit.setSelection(0, 2);
            QPointer<LineEditMenu> menu = form == 0 ? new LineEditMenu(&edit) : new AcrylicLineEditMenu(&edit);
            QCOMPARE(menu->parent(), &edit);
            menu->setAttribute(Qt::WA_DeleteOnClose);
            // exec() returns while the menu is still open, so the checks below look at a live
            // menu. With no entries the menu has closed already, but its deletion waits for the
            // event loop and it can still be read.
            menu->exec(QPoint(10, 10), false, MenuAnimationType::None);
            QCOMPARE(entryTexts(*menu), entries);
            QCOMPARE(menu->isVisible(), !entries.isEmpty());
            if (entries.isEmpty()) {
                // A menu without entries closed itself and goes with the next deferred deletion.
                QTRY_VERIFY(!menu);
            } else {
                for (const QAction *action : menu->menuActions())
                    QVERIFY(action->isEnabled());
                menu->close();
            }
        }
    }

    void entriesCarryShortcutsAndIcons()
    {
        QGuiApplication::clipboard()->setText(QStringLiteral("x"));
        QLineEdit edit(QStringLiteral("abc"));
        edit.selectAll();
        LineEditMenu menu(&edit);
        menu.createActions();
        QCOMPARE(entry(menu, QStringLiteral("Cut"))->shortcut(), QKeySequence(QKeySequence::Cut));
        QCOMPARE(entry(menu, QStringLiteral("Copy"))->shortcut(), QKeySequence(QKeySequence::Copy));
        QCOMPARE(entry(menu, QStringLiteral("Paste"))->shortcut(), QKeySequence(QKeySequence::Paste));
        QCOMPARE(entry(menu, QStringLiteral("Cancel"))->shortcut(), QKeySequence(QKeySequence::Undo));
        QCOMPARE(entry(menu, QStringLiteral("Select all"))->shortcut(), QKeySequence(QKeySequence::SelectAll));
        // Select all is the entry without an icon, so a missing icon there is expected.
        QVERIFY(!entry(menu, QStringLiteral("Cut"))->icon().isNull());
        QVERIFY(entry(menu, QStringLiteral("Select all"))->icon().isNull());
        // A second build replaces the entries rather than adding to them.
        menu.createActions();
        QCOMPARE(menu.menuActions().size(), 5);
    }

    void cutActsOnTheCapturedSelection()
    {
        QLineEdit edit(QStringLiteral("abcdef"));
        edit.setSelection(1, 3);
        LineEditMenu menu(&edit);
        QCOMPARE(menu.capturedSelectionStart(), 1);
        QCOMPARE(menu.capturedSelectionLength(), 3);
        menu.createActions();
        // Moves the edit's selection to "ef" after the menu captured "bcd". Cut has to remove
        // "bcd", which leaves "aef"; following the current selection would leave "abcd".
        edit.setSelection(4, 2);
        entry(menu, QStringLiteral("Cut"))->trigger();
        QCOMPARE(edit.text(), QStringLiteral("aef"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("bcd"));
        entry(menu, QStringLiteral("Cancel"))->trigger();
        QCOMPARE(edit.text(), QStringLiteral("abcdef"));
    }

    void menuWithoutEditIsEmpty()
    {
        auto *edit = new QLineEdit(QStringLiteral("abc"));
        LineEditMenu menu(edit);
        // The menu is a child of the edit but lives on the stack. Without this, deleting the edit
        // would delete the menu too, and it would be destroyed a second time at the end of the
        // test.
        menu.setParent(nullptr);
        delete edit;
        QVERIFY(!menu.editor());
        menu.createActions();
        QVERIFY(menu.menuActions().isEmpty());
        // There is no edit left to select in, so the call has to do nothing; getting past it is
        // the check.
        menu.restoreSelection();
    }

    void textEditMenuUsesThePlainEditsOwnOperations()
    {
        QPlainTextEdit edit(QStringLiteral("hello world"));
        // textCursor() returns a copy, so changes to it reach the edit only through
        // setTextCursor().
        QTextCursor cursor = edit.textCursor();
        cursor.setPosition(0);
        cursor.setPosition(5, QTextCursor::KeepAnchor);
        edit.setTextCursor(cursor);
        TextEditMenu menu(&edit);
        QVERIFY(menu.isPlainTextEdit());
        QCOMPARE(menu.editor(), &edit);
        QCOMPARE(menu.capturedSelectionStart(), 0);
        // This menu reports the captured range as start and end, where the line edit's menu
        // reports start and length.
        QCOMPARE(menu.capturedSelectionEnd(), 5);
        QVERIFY(menu.hasText());
        QVERIFY(menu.hasSelection());
        menu.createActions();
        // Nothing on the clipboard: the plain edit itself says it cannot paste.
        QCOMPARE(entryTexts(menu), (QStringList{QStringLiteral("Cut"), QStringLiteral("Copy"), QStringLiteral("Cancel"),
                                                QStringLiteral("Select all")}));

        // Drops the selection in the edit while the menu still remembers 0 to 5. Copy must
        // therefore restore "hello" before it copies, and leaves it selected.
        cursor.clearSelection();
        edit.setTextCursor(cursor);
        entry(menu, QStringLiteral("Copy"))->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("hello"));
        QCOMPARE(edit.textCursor().selectedText(), QStringLiteral("hello"));
        entry(menu, QStringLiteral("Cut"))->trigger();
        QCOMPARE(edit.toPlainText(), QStringLiteral(" world"));
        entry(menu, QStringLiteral("Cancel"))->trigger();
        QCOMPARE(edit.toPlainText(), QStringLiteral("hello world"));
        entry(menu, QStringLiteral("Select all"))->trigger();
        QCOMPARE(edit.textCursor().selectedText(), QStringLiteral("hello world"));

        // Copy and Cut have put "hello" on the clipboard by now. The entries were built when it
        // was empty, so Paste appears only after another createActions().
        QVERIFY(menu.canPaste());
        menu.createActions();
        QVERIFY(entry(menu, QStringLiteral("Paste")));
    }

    void textEditMenuOnReadOnlyRichText()
    {
        QTextEdit edit;
        edit.setPlainText(QStringLiteral("notes"));
        edit.setReadOnly(true);
        QGuiApplication::clipboard()->setText(QStringLiteral("x"));
        TextEditMenu menu(&edit);
        QVERIFY(!menu.isPlainTextEdit());
        QVERIFY(!menu.hasSelection());
        menu.createActions();
        QCOMPARE(entryTexts(menu), QStringList{QStringLiteral("Select all")});

        QTextEdit empty;
        QPointer<TextEditMenu> none = new TextEditMenu(&empty);
        // Set after the menu was constructed, yet Paste stays away although the clipboard holds
        // text: read-only is looked up when the entries are built, not captured.
        empty.setReadOnly(true);
        none->setAttribute(Qt::WA_DeleteOnClose);
        none->exec(QPoint(0, 0));
        QVERIFY(!none->isVisible());
        QTRY_VERIFY(!none);
    }

    void deleteSelectionRemovesTheCapturedRange()
    {
        QTextEdit edit;
        edit.setPlainText(QStringLiteral("abcdef"));
        QTextCursor cursor = edit.textCursor();
        cursor.setPosition(2);
        cursor.setPosition(4, QTextCursor::KeepAnchor);
        edit.setTextCursor(cursor);
        TextEditMenu menu(&edit);
        cursor.clearSelection();
        edit.setTextCursor(cursor);
        // The edit shows no selection any more, so the range 2 to 4 comes from the menu: "abcdef"
        // loses "cd".
        menu.deleteSelection();
        QCOMPARE(edit.toPlainText(), QStringLiteral("abef"));
        QVERIFY(menu.isUndoAvailable());
        menu.undo();
        QCOMPARE(edit.toPlainText(), QStringLiteral("abcdef"));
        QVERIFY(menu.isRedoAvailable());
    }

    void entriesAreTranslatedInTheirMenusContext()
    {
        LumoraTranslator translator{QLocale(QStringLiteral("zh_CN"))};
        QVERIFY(QCoreApplication::installTranslator(&translator));
        QGuiApplication::clipboard()->setText(QStringLiteral("x"));
        QLineEdit line(QStringLiteral("abc"));
        line.selectAll();
        LineEditMenu lineMenu(&line);
        lineMenu.createActions();
        QPlainTextEdit plain(QStringLiteral("abc"));
        plain.selectAll();
        TextEditMenu textMenu(&plain);
        textMenu.createActions();
        // Removed before the checks, so the entries must hold the text translated when they were
        // built instead of looking it up later.
        QCoreApplication::removeTranslator(&translator);
        // Position 3 is Cancel in the order Cut, Copy, Paste, Cancel, Select all. value() gives an
        // empty string for a short list, which fails the comparison instead of asserting.
        QCOMPARE(entryTexts(lineMenu).value(3), QStringLiteral("撤销"));
        QCOMPARE(entryTexts(textMenu).value(3), QStringLiteral("撤销"));
        QVERIFY(entryTexts(lineMenu).value(0) != QStringLiteral("Cut"));
    }

    void acrylicMenuHasAnAcrylicView()
    {
        QLineEdit edit;
        AcrylicLineEditMenu menu(&edit);
        QVERIFY(qobject_cast<AcrylicMenuActionListWidget *>(menu.view()));
        QCOMPARE(menu.property("lqw").toString(), QStringLiteral("AcrylicLineEditMenu"));
    }
};

TMSL_TEST_MAIN(TstEditMenu)
#include "tst_edit_menu.moc"
