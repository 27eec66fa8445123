// The design page's Ctrl keys for save, undo and redo typed into text fields: inside the page they
// reach the page's actions instead of the field's own editing, once per press; in a dialog, in
// another window and for every other key they stay with the field.

#include "studio/designer_page.h"

#include "designer/commands/clipboard_document.h"
#include "designer/properties/property_editor.h"
#include "tests/studio/designer_page_fixture.h"
#include "tests/support/test_main.h"

#include <QAction>
#include <QClipboard>
#include <QDialog>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QVBoxLayout>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// The page active with label1's form in the property editor.
struct FormPage : ShownDesignerPage {
    // A widget gets keyboard focus only in the active window, so activation comes first. A failed
    // check here would leave only the constructor and the test would go on, so the result is
    // stored and each test verifies it before using the form.
    FormPage()
    {
        QApplication::setActiveWindow(&page);
        activated = QTest::qWaitForWindowActive(&page);
        scene()->selectIds({QStringLiteral("label1")});
    }

    // The form's text field of label1, focused; null when the form has none.
    QLineEdit *focusedTextField()
    {
        // Looked up afresh on each call, because an undo can replace the form and its fields. A
        // missing row gives a default pair whose widget is null, which the cast passes on as null.
        auto *field = qobject_cast<QLineEdit *>(page.propertyPanel()->rows.value(QStringLiteral("text")).second);
        if (!field)
            return nullptr;
        field->setFocus();
        // Runs the event loop until the focus arrives; a timeout also returns null, so callers
        // check one value for both failures.
        return QTest::qWaitFor([field] { return field->hasFocus(); }) ? field : nullptr;
    }

    // Reads the canvas item, not the field, and so tells whether typing or an undo reached the
    // label itself.
    QString labelText() const
    {
        return item(QStringLiteral("label1"))->propertyValue(QStringLiteral("text")).toString();
    }

    bool activated = false;
};

// How many times each of the page's actions ran, by object name ("" for copy).
struct ActionRuns {
    // The spies count from construction on, so tests create this after their set-up and see only
    // the runs caused by the keys that follow.
    explicit ActionRuns(const DesignerPage &page)
        : save(page.saveProjectAction(), &QAction::triggered),
          undo(page.undoProjectAction(), &QAction::triggered),
          redo(page.redoProjectAction(), &QAction::triggered),
          copy(page.copyWidgetsAction(), &QAction::triggered)
    {
    }

    // Grouped by action in a fixed order, not by time: an undo followed by a save still reads
    // {"projectSave", "projectUndo"}. An action that ran twice appears twice.
    QStringList ran() const
    {
        QStringList names;
        // The pairs hold pointers because a QSignalSpy cannot be copied.
        for (const auto &[name, spy] : {std::pair{"projectSave", &save}, std::pair{"projectUndo", &undo},
                                        std::pair{"projectRedo", &redo}, std::pair{"copy", &copy}})
            for (qsizetype run = 0; run < spy->size(); ++run)
                names.append(QLatin1String(name));
        return names;
    }

    QSignalSpy save;
    QSignalSpy undo;
    QSignalSpy redo;
    QSignalSpy copy;
};

} // namespace

// The tests tell who handled a key from three signs: which page actions fired, where the history
// index stands and what text the field holds. QTest runs initTestCase() once before all of them.
class TestDesignerPageShortcuts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        // Saving remembers recent projects: in settings of this program's own.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings.path());
    }

    void undoInAPropertyFieldUndoesThePageOncePerPress()
    {
        FormPage shown;
        QVERIFY(shown.activated);
        shown.change(QStringLiteral("a"));
        const QString before = shown.labelText();
        // A QPointer turns null if the undo deletes the form's field, where a plain pointer would
        // dangle in the checks below.
        QPointer<QLineEdit> field = shown.focusedTextField();
        QVERIFY(field);
        // The field's own undo would take this typing back.
        QTest::keyClicks(field, QStringLiteral("xy"));
        const QString typed = field->text();
        QCOMPARE(shown.labelText(), typed);
        const int typedStep = shown.page.currentHistoryIndex();
        // Step 0 is the start and step 1 the change to "a"; both typed letters share step 2, so
        // one undo removes "xy" as a whole.
        QCOMPARE(typedStep, 2);

        ActionRuns runs(shown.page);
        QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(runs.ran(), QStringList{QStringLiteral("projectUndo")});
        QCOMPARE(shown.page.currentHistoryIndex(), typedStep - 1);
        QCOMPARE(shown.labelText(), before);
        // The form goes with the undo, yet the field it held never undid its own typing.
        QVERIFY(field);
        QCOMPARE(field->text(), typed);

        // Holding the keys: the repeats are swallowed, neither the page nor the field undoes.
        QPointer<QLineEdit> next = shown.focusedTextField();
        QVERIFY(next);
        const QString shownText = next->text();
        // The last argument marks each press as an auto-repeat, as a held key sends them. The
        // release after the loop is a real one and ends the hold, so the next click counts as a
        // new press.
        for (int repeat = 0; repeat < 3; ++repeat)
            QTest::simulateEvent(next, true, Qt::Key_Z, Qt::ControlModifier, QString(), true);
        QTest::simulateEvent(next, false, Qt::Key_Z, Qt::ControlModifier, QString(), false);
        QCOMPARE(runs.ran(), QStringList{QStringLiteral("projectUndo")});
        QCOMPARE(shown.page.currentHistoryIndex(), typedStep - 1);
        QCOMPARE(next->text(), shownText);

        // A new press undoes again.
        QTest::keyClick(next, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(shown.page.currentHistoryIndex(), typedStep - 2);
    }

    void keysInAPropertyField_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QStringList>("ran");
        // Every row starts at index 1 of steps 0 to 2: a redo moves to 2, and the other keys leave
        // it at 1.
        QTest::addColumn<int>("historyIndex");
        const int ctrl = Qt::ControlModifier;
        const int ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
        // Two changes, one of them undone: undo and redo both have a step to go to.
        QTest::newRow("Ctrl+Y redoes") << int(Qt::Key_Y) << ctrl << QStringList{"projectRedo"} << 2;
        QTest::newRow("Ctrl+Shift+Z redoes") << int(Qt::Key_Z) << ctrlShift << QStringList{"projectRedo"} << 2;
        QTest::newRow("Ctrl+S saves") << int(Qt::Key_S) << ctrl << QStringList{"projectSave"} << 1;
        QTest::newRow("Ctrl+C copies the field's text") << int(Qt::Key_C) << ctrl << QStringList() << 1;
        QTest::newRow("Ctrl+A selects the field's text") << int(Qt::Key_A) << ctrl << QStringList() << 1;
    }
    void keysInAPropertyField()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QTemporaryDir folder;
        FormPage shown;
        QVERIFY(shown.activated);
        // Saved before the changes, so the page has a file for Ctrl+S and is modified by the time
        // the key is pressed.
        QVERIFY(shown.page.saveTo(folder.filePath(QStringLiteral("keys.qdsn"))));
        shown.change(QStringLiteral("a"));
        shown.change(QStringLiteral("b"));
        shown.page.undo();
        // A marker that the copy row must replace: if Ctrl+C did nothing, the clipboard would
        // still say "before".
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        QLineEdit *field = shown.focusedTextField();
        QVERIFY(field);
        field->setSelection(0, 4);
        // Read back from the field because a selection stops at the end of the text, which may be
        // shorter than four characters.
        const QString selected = field->selectedText();

        ActionRuns runs(shown.page);
        QTest::keyClick(field, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QTEST(runs.ran(), "ran");
        QTEST(shown.page.currentHistoryIndex(), "historyIndex");
        if (key == Qt::Key_C) {
            // The field's own copy: its text, no widgets.
            const QMimeData *copied = QGuiApplication::clipboard()->mimeData();
            QCOMPARE(copied->text(), selected);
            QVERIFY(!copied->hasFormat(QLatin1String(kWidgetsMimeType)));
        }
        if (key == Qt::Key_S)
            QVERIFY(!shown.page.isModified());
    }

    void keysInADialogOrAnotherWindowStayThere_data()
    {
        // Being a child of the page is not enough to have the keys intercepted: of the windows
        // below, only the one handed the page's actions expects it.
        QTest::addColumn<QString>("place");
        QTest::addColumn<bool>("intercepted");
        QTest::newRow("modal dialog opened from the page") << QStringLiteral("modal dialog") << false;
        QTest::newRow("dialog opened from the page") << QStringLiteral("dialog") << false;
        QTest::newRow("window of the page without its actions") << QStringLiteral("window") << false;
        QTest::newRow("window of its own") << QStringLiteral("foreign window") << false;
        QTest::newRow("window given the page's actions") << QStringLiteral("shared window") << true;
    }
    void keysInADialogOrAnotherWindowStayThere()
    {
        QFETCH(QString, place);
        QFETCH(bool, intercepted);
        QTemporaryDir folder;
        ShownDesignerPage shown;
        QVERIFY(shown.page.saveTo(folder.filePath(QStringLiteral("away.qdsn"))));
        shown.change(QStringLiteral("a"));

        // Declared after the page, so it is destroyed first and takes itself off its parent; the
        // page then has no child left to delete a second time. Qt::Window keeps the parented
        // QWidget a separate window instead of embedding it in the page.
        std::unique_ptr<QWidget> window;
        // Matches both "modal dialog" and "dialog"; they differ only in the modality set below.
        if (place.endsWith(QLatin1String("dialog")))
            window = std::make_unique<QDialog>(&shown.page);
        else if (place == QLatin1String("foreign window"))
            window = std::make_unique<QWidget>();
        else
            window = std::make_unique<QWidget>(&shown.page, Qt::Window);
        // Must come before show(), since a change of modality has no effect on a visible window.
        if (place == QLatin1String("modal dialog"))
            window->setWindowModality(Qt::ApplicationModal);
        if (place == QLatin1String("shared window"))
            shown.page.shareProjectActions(window.get());
        auto *field = new QLineEdit(window.get());
        (new QVBoxLayout(window.get()))->addWidget(field);
        window->show();
        QApplication::setActiveWindow(window.get());
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        // Gives the field something of its own to undo, so the text afterwards shows whether
        // Ctrl+Z went to the field or to the page.
        QTest::keyClicks(field, QStringLiteral("typed"));

        ActionRuns runs(shown.page);
        QTest::keyClick(field, Qt::Key_S, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
        if (intercepted) {
            QCOMPARE(runs.ran(), (QStringList{QStringLiteral("projectSave"), QStringLiteral("projectUndo")}));
            // The one change was undone, from index 1 to 0, and the field kept its text.
            QCOMPARE(shown.page.currentHistoryIndex(), 0);
            QCOMPARE(field->text(), QStringLiteral("typed"));
        } else {
            QCOMPARE(runs.ran(), QStringList());
            QCOMPARE(shown.page.currentHistoryIndex(), 1);
            // Still modified, so Ctrl+S did not save the page from here either.
            QVERIFY(shown.page.isModified());
            // The field undid its own typing.
            QCOMPARE(field->text(), QString());
        }
    }

private:
    // A member, not a local of initTestCase(), because the folder is removed with the object and
    // the settings path must last for all tests.
    QTemporaryDir m_settings;
};

TMSL_TEST_MAIN(TestDesignerPageShortcuts)
#include "tst_designer_page_shortcuts.moc"
