/*
 * Exercises the search, password and acrylic forms of the line edit through widgets built afresh
 * in each test function. Text margins serve as the measure of which buttons take up room: 28 for
 * the clear button and 30 for the search or eye button. Clicks go through the real child buttons,
 * while signal spies or the echo mode show what came of them. QTest runs the private slots in the
 * order of their declaration, and a slot ending in _data fills the table for the slot of the same
 * name.
 */
#include "kit/edit/edit_menu.h"
#include "kit/edit/line_edit.h"
#include "tests/kit/support/kit_test.h"
#include "tests/support/test_main.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QSignalSpy>
#include <QTest>

using namespace LumoraQt;

class TstLineEditVariants : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QTest calls this before each test function and again before each data row, so theme or other
    // kit state from one case does not reach the next.
    void init() { LumoraQt::test::resetKit(); }

    void searchMarginsFollowTheClearButton()
    {
        SearchLineEdit edit;
        QVERIFY(edit.isClearButtonEnabled());
        // A fresh edit reserves 59, one more than the 58 = 30 + 28 that switching the flag off and
        // on gives below. The two numbers come from different paths and must not be merged.
        QCOMPARE(edit.textMargins(), QMargins(0, 0, 59, 0));
        QCOMPARE(edit.property("lqw").toString(), QStringLiteral("SearchLineEdit"));
        QCOMPARE(edit.hBoxLayout()->itemAt(1)->widget(), edit.searchButton());
        QCOMPARE(edit.searchButton()->size(), QSize(31, 23));
        edit.setClearButtonEnabled(false);
        QCOMPARE(edit.textMargins(), QMargins(0, 0, 30, 0));
        edit.setClearButtonEnabled(true);
        QCOMPARE(edit.textMargins(), QMargins(0, 0, 58, 0));

        // An action uses the base rule (search button not counted), a later flag change the
        // variant's rule (action buttons not counted).
        QAction action(QStringLiteral("a"));
        edit.addAction(&action, QLineEdit::TrailingPosition);
        QCOMPARE(edit.textMargins(), QMargins(0, 0, 58, 0));
        edit.setClearButtonEnabled(false);
        // 30 is the search button's share alone: the action is still attached here, yet adds
        // nothing to the margin.
        QCOMPARE(edit.textMargins(), QMargins(0, 0, 30, 0));
    }

    void searchSendsTheTrimmedText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("searched");
        QTest::newRow("blanks around") << QStringLiteral("  abc  ") << QStringLiteral("abc");
        QTest::newRow("inner blanks kept") << QStringLiteral("a b") << QStringLiteral("a b");
        // Trimming leaves nothing of three blanks, so this row expects the clear signal, just like
        // the empty row.
        QTest::newRow("blanks only") << QStringLiteral("   ") << QString();
        QTest::newRow("empty") << QString() << QString();
    }

    void searchSendsTheTrimmedText()
    {
        QFETCH(QString, text);
        QFETCH(QString, searched);
        SearchLineEdit edit;
        edit.setText(text);
        // The spies start after setText, so they count only what the click and the key press
        // cause.
        QSignalSpy search(&edit, &SearchLineEdit::searchSignal);
        QSignalSpy clear(&edit, &SearchLineEdit::clearSignal);
        QTest::mouseClick(edit.searchButton(), Qt::LeftButton);
        if (searched.isEmpty()) {
            QCOMPARE(search.size(), 0);
            QCOMPARE(clear.size(), 1);
        } else {
            QCOMPARE(search.size(), 1);
            QCOMPARE(search.first().first().toString(), searched);
            QCOMPARE(clear.size(), 0);
        }
        // Return does not search.
        QTest::keyClick(&edit, Qt::Key_Return);
        // Exactly one signal came from the click in either branch, so a sum of 1 after Return
        // shows that the key added none.
        QCOMPARE(search.size() + clear.size(), 1);
    }

    void clearButtonEmptiesThenSignals()
    {
        SearchLineEdit edit;
        edit.setText(QStringLiteral("abc"));
        // The start value differs from an empty string, so the last compare also fails if the
        // lambda never ran.
        QString textAtSignal = QStringLiteral("unset");
        connect(&edit, &SearchLineEdit::clearSignal, this, [&] { textAtSignal = edit.text(); });
        QSignalSpy clear(&edit, &SearchLineEdit::clearSignal);
        edit.clearButton()->click();
        QCOMPARE(edit.text(), QString());
        QCOMPARE(clear.size(), 1);
        QCOMPARE(textAtSignal, QString());
    }

    void freshPasswordEdit()
    {
        PasswordLineEdit edit;
        QCOMPARE(edit.echoMode(), QLineEdit::Password);
        QVERIFY(!edit.isPasswordVisible());
        QCOMPARE(edit.textMargins(), QMargins(0, 0, 30, 0));
        QVERIFY(!edit.isClearButtonEnabled());
        QCOMPARE(edit.contextMenuPolicy(), Qt::NoContextMenu);
        QVERIFY(edit.isViewPasswordButtonVisible());
        QCOMPARE(edit.viewButton()->size(), QSize(29, 25));
        QCOMPARE(edit.viewButton()->iconSize(), QSize(13, 13));
        QCOMPARE(edit.property("lqw").toString(), QStringLiteral("PasswordLineEdit"));
        // Input methods are refused for the password, but other queries still reach an answer: the
        // cursor rectangle has to come back as a valid variant.
        QCOMPARE(edit.inputMethodQuery(Qt::ImEnabled).toBool(), false);
        QVERIFY(edit.inputMethodQuery(Qt::ImCursorRectangle).isValid());
    }

    void hiddenEyeButtonGivesItsRoomBack()
    {
        PasswordLineEdit edit;
        edit.setViewPasswordButtonVisible(false);
        QVERIFY(!edit.isViewPasswordButtonVisible());
        QCOMPARE(edit.textMargins(), QMargins(0, 0, 0, 0));
        edit.setClearButtonEnabled(true);
        QCOMPARE(edit.textMargins(), QMargins(0, 0, 28, 0));
        // Set by name to go through the declared property. A misspelt name would only create a
        // dynamic property and leave the margin at 28 instead of 28 + 30 = 58.
        edit.setProperty("viewPasswordButtonVisible", true);
        QCOMPARE(edit.textMargins(), QMargins(0, 0, 58, 0));
    }

    void eyeButtonRevealsWhileHeld()
    {
        PasswordLineEdit edit;
        edit.setText(QStringLiteral("secret"));
        // Press and release are sent apart, because the password is visible only between the two
        // and a single click would be over before it could be checked.
        QTest::mousePress(edit.viewButton(), Qt::LeftButton);
        QVERIFY(edit.isPasswordVisible());
        QVERIFY(edit.viewButton()->isPressed());
        QTest::mouseRelease(edit.viewButton(), Qt::LeftButton);
        QVERIFY(!edit.isPasswordVisible());

        edit.setPasswordVisible(true);
        QCOMPARE(edit.echoMode(), QLineEdit::Normal);
        edit.setProperty("passwordVisible", false);
        QCOMPARE(edit.echoMode(), QLineEdit::Password);
    }

    void disabledPasswordIsNeverRevealed()
    {
        PasswordLineEdit edit;
        edit.setText(QStringLiteral("secret"));
        edit.setEnabled(false);
        // Sent directly: a disabled button gets no mouse events from QTest.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        // The edit filters its button's events, so the button is passed as the watched object and
        // the edit's enabled state decides the outcome.
        edit.eventFilter(edit.viewButton(), &press);
        QVERIFY(!edit.isPasswordVisible());
    }

    void passwordEditHasNoContextMenu()
    {
        QWidget window;
        auto *edit = new PasswordLineEdit(&window);
        edit->setText(QStringLiteral("secret"));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), edit->mapToGlobal(QPoint(5, 5)));
        // The policy stops the request before the handler.
        QApplication::sendEvent(edit, &event);
        // findChildren searches the whole tree below the edit, so a menu nested deeper would be
        // found too.
        QVERIFY(edit->findChildren<LineEditMenu *>().isEmpty());
    }

    void acrylicFormsMakeAcrylicMenus()
    {
        AcrylicLineEdit edit(QStringLiteral("abc"), nullptr);
        QCOMPARE(edit.text(), QStringLiteral("abc"));
        QCOMPARE(edit.property("lqw").toString(), QStringLiteral("AcrylicLineEdit"));
        QCOMPARE(edit.property("transparent").toBool(), true);
        // Nothing is shown here; the call only builds the menu, and the test deletes it while the
        // edit is still alive.
        LineEditMenu *menu = edit.createContextMenu();
        QVERIFY(qobject_cast<AcrylicLineEditMenu *>(menu));
        delete menu;

        AcrylicSearchLineEdit search;
        QCOMPARE(search.property("lqw").toString(), QStringLiteral("AcrylicSearchLineEdit"));
        QCOMPARE(search.textMargins(), QMargins(0, 0, 59, 0));
        menu = search.createContextMenu();
        QVERIFY(qobject_cast<AcrylicLineEditMenu *>(menu));
        delete menu;
    }
};

// The class has Q_OBJECT in a source file, so its moc output must be included here, after the
// complete class definition.
TMSL_TEST_MAIN(TstLineEditVariants)
#include "tst_line_edit_variants.moc"
