/*
 * Covers the line edit itself: its size and margins, the clear button that is built only when
 * needed, action buttons, the coloured underline, delayed completion and the context menu. Tests
 * that depend on focus use FocusedEdit and must get true from its focus() first. Calling
 * clearButton() creates the button if it does not exist yet, so tests about its late creation
 * search the edit's children instead. Completion runs on a timer after each typed key, so those
 * tests wait longer than its delay before they claim that nothing happened.
 */
#include "kit/color.h"
#include "kit/edit/completer_menu.h"
#include "kit/edit/edit_menu.h"
#include "kit/edit/line_edit.h"
#include "kit/theme.h"
#include "tests/kit/support/kit_test.h"
#include "tests/support/test_main.h"

#include <QAction>
#include <QApplication>
#include <QCompleter>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStringListModel>
#include <QTest>

using namespace LumoraQt;

namespace {

// A shown window holding the edit and a second widget to move the focus to.
struct FocusedEdit {
    // The window is the parent of both edits and deletes them, so the raw pointers are valid as
    // long as this object.
    QWidget window;
    LineEdit *edit;
    QLineEdit *other;

    FocusedEdit()
        : edit(new LineEdit(&window))
        , other(new QLineEdit(&window))
    {
        window.resize(300, 100);
        edit->setGeometry(10, 10, 200, 33);
        other->setGeometry(10, 60, 100, 24);
    }

    // A widget has the focus only in an active window, hence show, wait, activate and then focus.
    // Returns false if any of this fails, and callers wrap it in QVERIFY to stop there.
    bool focus()
    {
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            return false;
        QApplication::setActiveWindow(&window);
        edit->setFocus(Qt::OtherFocusReason);
        return edit->hasFocus();
    }
};

// Lists the layout items in order. A stretch has no widget and shows up as a null pointer, so
// positions in the list match those in the layout.
QList<QWidget *> layoutWidgets(const LineEdit &edit)
{
    QList<QWidget *> widgets;
    for (int i = 0; i < edit.hBoxLayout()->count(); ++i)
        widgets.append(edit.hBoxLayout()->itemAt(i)->widget());
    return widgets;
}

} // namespace

class TstLineEdit : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { LumoraQt::test::resetKit(); }

    void freshEditHasNoButtonsAndNoMargins()
    {
        LineEdit edit;
        QCOMPARE(edit.height(), 33);
        QCOMPARE(edit.minimumHeight(), 33);
        QCOMPARE(edit.maximumHeight(), 33);
        QCOMPARE(edit.textMargins(), QMargins(0, 0, 0, 0));
        // Asking for the button creates it here, and it must come out hidden.
        QVERIFY(edit.clearButton()->isHidden());
        QVERIFY(!edit.isClearButtonEnabled());
        QCOMPARE(edit.font().pixelSize(), 14);
        QCOMPARE(edit.property("lqw").toString(), QStringLiteral("LineEdit"));
        QCOMPARE(edit.property("transparent").toBool(), true);
        QCOMPARE(edit.clearButton()->size(), QSize(29, 25));
        QCOMPARE(edit.clearButton()->objectName(), QStringLiteral("lineEditButton"));
        QCOMPARE(edit.hBoxLayout()->spacing(), 3);
        QCOMPARE(edit.hBoxLayout()->contentsMargins(), QMargins(4, 4, 4, 4));

        LineEdit withText(QStringLiteral("abc"), nullptr);
        QCOMPARE(withText.text(), QStringLiteral("abc"));
    }

    // An edit is styled by its first polish alone: its size, its font and its picture are those a
    // style change and a full repolish give it afterwards.
    void editsMeasureAsAfterAStyleChange_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("kind");
        for (const bool dark : {false, true}) {
            for (const char *kind : {"LineEdit", "SearchLineEdit", "PasswordLineEdit"})
                QTest::addRow("%s %s", dark ? "dark" : "light", kind) << dark << QString::fromLatin1(kind);
        }
    }
    void editsMeasureAsAfterAStyleChange()
    {
        QFETCH(bool, dark);
        QFETCH(QString, kind);
        ThemeManager::instance()->setTheme(dark ? Theme::Dark : Theme::Light);
        QWidget window;
        auto *layout = new QHBoxLayout(&window);
        LineEdit *edit = nullptr;
        if (kind == QLatin1String("SearchLineEdit"))
            edit = new SearchLineEdit(&window);
        else if (kind == QLatin1String("PasswordLineEdit"))
            edit = new PasswordLineEdit(&window);
        else
            edit = new LineEdit(&window);
        // Chinese and Latin letters together make the size and the picture depend on more than one
        // script of the font.
        edit->setText(QStringLiteral("温度 Start"));
        layout->addWidget(edit);
        window.show();
        // Lets the pending layout and polish run, so that the values taken next are those of the
        // finished first styling.
        QCoreApplication::processEvents();
        const QRect placed = edit->geometry();
        const QSize hint = edit->sizeHint();
        const QFont font = edit->font();
        const QImage built = LumoraQt::test::renderWidget(edit);
        QEvent styleChange(QEvent::StyleChange);
        QCoreApplication::sendEvent(edit, &styleChange);
        // The picture is compared first, and the repolish behind it is what could change the font,
        // the hint and the geometry checked below.
        QCOMPARE(LumoraQt::test::renderFullyRepolished(edit), built);
        QCOMPARE(edit->font(), font);
        QCOMPARE(edit->sizeHint(), hint);
        // Applies any pending relayout now; otherwise a changed size hint would not yet show in
        // the geometry.
        layout->activate();
        QCOMPARE(edit->geometry(), placed);
    }

    void clearButtonFollowsFocusAndText()
    {
        FocusedEdit ground;
        LineEdit *edit = ground.edit;
        edit->setClearButtonEnabled(true);
        // The margin is reserved as soon as the flag is set, while the button is still hidden, so
        // the text does not jump when the button appears.
        QCOMPARE(edit->textMargins().right(), 28);
        QVERIFY(edit->clearButton()->isHidden());
        QVERIFY(ground.focus());
        // Focus alone is not enough: the button also needs text to clear.
        QVERIFY(edit->clearButton()->isHidden());

        QTest::keyClick(edit, Qt::Key_A);
        QVERIFY(edit->clearButton()->isVisible());
        QTest::keyClick(edit, Qt::Key_Backspace);
        QVERIFY(edit->clearButton()->isHidden());
        QTest::keyClick(edit, Qt::Key_B);
        QVERIFY(edit->clearButton()->isVisible());

        ground.other->setFocus(Qt::OtherFocusReason);
        QVERIFY(edit->clearButton()->isHidden());
        // The text is still there, so getting the focus back is enough to show the button again.
        edit->setFocus(Qt::OtherFocusReason);
        QVERIFY(edit->clearButton()->isVisible());

        // Turning the flag off leaves a visible button until the edit loses focus.
        edit->setClearButtonEnabled(false);
        // The margin goes at once, although the button itself stays for now.
        QCOMPARE(edit->textMargins().right(), 0);
        QVERIFY(edit->clearButton()->isVisible());
        // The leftover button still works and clears the text.
        QTest::mouseClick(edit->clearButton(), Qt::LeftButton);
        QCOMPARE(edit->text(), QString());
        ground.other->setFocus(Qt::OtherFocusReason);
        QVERIFY(edit->clearButton()->isHidden());
    }

    void clearButtonIsBuiltWhenFirstShown()
    {
        FocusedEdit ground;
        LineEdit *edit = ground.edit;
        edit->setClearButtonEnabled(true);
        QVERIFY(ground.focus());
        // Looks for children rather than calling clearButton(), which would create the very button
        // that must not exist yet.
        QVERIFY(edit->findChildren<LineEditButton *>().isEmpty());
        ground.other->setFocus(Qt::OtherFocusReason);
        edit->setFocus(Qt::OtherFocusReason);
        // Losing and regaining the focus with no text must not build the button either.
        QVERIFY(edit->findChildren<LineEditButton *>().isEmpty());

        QTest::keyClick(edit, Qt::Key_A);
        const QList<LineEditButton *> buttons = edit->findChildren<LineEditButton *>();
        QCOMPARE(buttons.size(), 1);
        QCOMPARE(edit->clearButton(), buttons.first());
        QVERIFY(edit->clearButton()->isVisible());
        QCOMPARE(edit->clearButton()->size(), QSize(29, 25));
        QCOMPARE(edit->clearButton()->objectName(), QStringLiteral("lineEditButton"));
        QCOMPARE(layoutWidgets(*edit), (QList<QWidget *>{edit->clearButton()}));
        // The button is created after the other edit, so by default it would come last in the tab
        // order. It has to be moved in right behind its own edit.
        QCOMPARE(LumoraQt::test::focusOrderOf({edit, edit->clearButton(), ground.other}),
                 (QList<QWidget *>{edit, edit->clearButton(), ground.other}));
        QTest::mouseClick(edit->clearButton(), Qt::LeftButton);
        QCOMPARE(edit->text(), QString());
    }

    void clearButtonFollowsTheEditInTheFocusChain_data()
    {
        QTest::addColumn<bool>("askedAtOnce");
        QTest::addColumn<bool>("editTakesFocus");
        QTest::newRow("built with the edit") << true << true;
        QTest::newRow("built after later widgets") << false << true;
        QTest::newRow("edit without focus, built after later widgets") << false << false;
    }

    void clearButtonFollowsTheEditInTheFocusChain()
    {
        QFETCH(bool, askedAtOnce);
        QFETCH(bool, editTakesFocus);
        QWidget window;
        QLineEdit before(&window);
        auto *edit = new LineEdit(&window);
        if (!editTakesFocus)
            edit->setFocusPolicy(Qt::NoFocus);
        // Builds the button before the later widgets exist, so it takes its place in the chain
        // naturally. In the other rows it is built only after them and has to be inserted behind
        // the edit.
        if (askedAtOnce)
            edit->clearButton();
        QLineEdit after(&window);
        QPushButton last(&window);
        LineEditButton *clear = edit->clearButton();
        QCOMPARE(LumoraQt::test::focusOrderOf({&before, edit, clear, &after, &last}),
                 (QList<QWidget *>{&before, edit, clear, &after, &last}));
        // QWidget::setTabOrder() skips widgets that take no focus, so an edit without focus is a
        // case of its own. However the button gets its place, the edit's focus policy must end up
        // unchanged.
        QCOMPARE(edit->focusPolicy(), editTakesFocus ? Qt::StrongFocus : Qt::NoFocus);
    }

    void clearButtonBuiltWhenShownLooksAsOneBuiltWithTheEdit_data()
    {
        QTest::addColumn<Theme>("theme");
        QTest::newRow("light") << Theme::Light;
        QTest::newRow("dark") << Theme::Dark;
    }

    void clearButtonBuiltWhenShownLooksAsOneBuiltWithTheEdit()
    {
        QFETCH(Theme, theme);
        ThemeManager::instance()->setTheme(theme);
        QList<QImage> images;
        // Renders the same typed text twice, first with the button built at the start and then
        // with it built by the first key. The two pictures must be identical.
        for (const bool askedAtOnce : {true, false}) {
            FocusedEdit ground;
            if (askedAtOnce)
                ground.edit->clearButton();
            ground.edit->setClearButtonEnabled(true);
            QVERIFY(ground.focus());
            QTest::keyClicks(ground.edit, QStringLiteral("Ab 12"));
            QVERIFY(ground.edit->clearButton()->isVisible());
            images.append(LumoraQt::test::renderWidget(ground.edit));
        }
        QCOMPARE(images.at(1), images.at(0));
    }

    void focusSignalsFollowTheBaseHandling()
    {
        FocusedEdit ground;
        // Both spies exist before the first focus change, so the counts of 1 cover every change in
        // the test.
        QSignalSpy in(ground.edit, &LineEdit::focusIn);
        QSignalSpy out(ground.edit, &LineEdit::focusOut);
        QVERIFY(ground.focus());
        QCOMPARE(in.size(), 1);
        ground.other->setFocus(Qt::OtherFocusReason);
        QCOMPARE(out.size(), 1);
    }

    void actionButtonsSetTheMargins()
    {
        LineEdit edit;
        edit.setClearButtonEnabled(true);
        QAction first(QStringLiteral("first"));
        QAction second(QStringLiteral("second"));
        edit.addActions({&first, &second}, QLineEdit::TrailingPosition);
        // The right margin is 28 for the clear button plus 30 for each trailing action: 28 + 2 *
        // 30 = 88.
        QCOMPARE(edit.textMargins(), QMargins(0, 0, 88, 0));
        QCOMPARE(edit.rightButtons().size(), 2);
        // The clear button stays in front of the trailing buttons, nearest to the text.
        QCOMPARE(layoutWidgets(edit),
                 (QList<QWidget *>{edit.clearButton(), edit.rightButtons().at(0), edit.rightButtons().at(1)}));
        QCOMPARE(edit.rightButtons().at(0)->action(), &first);
        QCOMPARE(edit.rightButtons().at(0)->width(), 29);
        QCOMPARE(edit.rightButtons().at(0)->height(), 23);
        QVERIFY(edit.actions().contains(&first));

        QAction leading(QStringLiteral("leading"));
        edit.addAction(&leading, QLineEdit::LeadingPosition);
        QCOMPARE(edit.textMargins(), QMargins(30, 0, 88, 0));
        QCOMPARE(edit.hBoxLayout()->itemAt(0)->widget(), edit.leftButtons().at(0));
        // The first leading button brings a stretch with it, which keeps it at the left edge and
        // pushes the clear button and the trailing ones to the right.
        QVERIFY(edit.hBoxLayout()->itemAt(1)->spacerItem());
        QCOMPARE(edit.hBoxLayout()->stretch(1), 1);
        QCOMPARE(edit.hBoxLayout()->itemAt(2)->widget(), edit.clearButton());

        // A second leading button goes before the stretch, which stays single.
        QAction leading2(QStringLiteral("leading 2"));
        edit.addAction(&leading2, QLineEdit::LeadingPosition);
        QCOMPARE(edit.textMargins().left(), 60);
        // The order is now both leading buttons, the stretch at 2 and the clear button at 3.
        // Inserting behind the stretch would have put the new button on the right.
        QCOMPARE(edit.hBoxLayout()->itemAt(1)->widget(), edit.leftButtons().at(1));
        QVERIFY(edit.hBoxLayout()->itemAt(2)->spacerItem());
        QVERIFY(!edit.hBoxLayout()->itemAt(3)->spacerItem());
    }

    void actionButtonMirrorsItsAction()
    {
        LineEdit edit;
        QAction action(QStringLiteral("pin"));
        action.setToolTip(QStringLiteral("Pin it"));
        edit.addAction(&action, QLineEdit::TrailingPosition);
        LineEditButton *button = edit.rightButtons().at(0);
        QVERIFY(!button->isCheckable());
        QCOMPARE(button->toolTip(), QStringLiteral("Pin it"));
        // The action has no icon, so the button has neither a kit icon nor an ordinary one to
        // paint.
        QVERIFY(!button->paintsLumoraIcon());
        QVERIFY(button->icon().isNull());

        // From here on the action changes after it was added, and the button has to follow each
        // change.
        action.setCheckable(true);
        QVERIFY(button->isCheckable());
        action.setChecked(true);
        QVERIFY(button->isChecked());
        // The click has to toggle the action exactly once, from checked to unchecked. If button
        // and action each toggled it, it would end up checked again.
        button->click();
        QVERIFY(!action.isChecked());
        QVERIFY(!button->isChecked());
        action.setEnabled(false);
        QVERIFY(!button->isEnabled());
    }

    void buttonIsPressedBetweenPressAndRelease()
    {
        LineEditButton button(LumoraIcon::Search);
        QVERIFY(button.paintsLumoraIcon());
        QCOMPARE(button.size(), QSize(31, 23));
        QCOMPARE(button.iconSize(), QSize(10, 10));
        QTest::mousePress(&button, Qt::LeftButton);
        QVERIFY(button.isPressed());
        QTest::mouseRelease(&button, Qt::LeftButton);
        QVERIFY(!button.isPressed());
    }

    void kitIconIsTintedGreyInTheLightTheme()
    {
        LineEditButton button(LumoraIcon::Close);
        // Larger than the default 10 by 10, so that the thin strokes of the icon cover some pixels
        // completely.
        button.setIconSize(QSize(20, 20));
        button.resize(31, 23);
        const QImage image = LumoraQt::test::renderPainted(&button);
        bool sawTint = false;
        for (int y = 0; y < image.height() && !sawTint; ++y) {
            for (int x = 0; x < image.width() && !sawTint; ++x) {
                const QColor pixel = image.pixelColor(x, y);
                // Half-covered pixels at the edge of a stroke are not opaque and would not carry
                // the pure tint, so only full alpha is compared. One match ends both loops.
                if (pixel.alpha() == 255)
                    sawTint = LumoraQt::test::sameColor(pixel, QColor(0x65, 0x65, 0x65), 3);
            }
        }
        QVERIFY(sawTint);
    }

    void underlineShowsOnlyWhileFocused()
    {
        FocusedEdit ground;
        LineEdit *edit = ground.edit;
        edit->setError(true);
        // The middle of the last pixel row, clear of the corners at both ends.
        const QPoint bottom(edit->width() / 2, edit->height() - 1);
        // The error flag is already set here, so the missing colour shows that the underline
        // depends on the focus and not on the error alone.
        QVERIFY(!LumoraQt::test::sameColor(LumoraQt::test::pixelAt(edit, bottom), QColor("#c42b1c"), 8));
        QVERIFY(ground.focus());
        const QColor error = LumoraQt::test::pixelAt(edit, bottom);
        QVERIFY2(LumoraQt::test::sameColor(error, QColor("#c42b1c"), 8), qPrintable(LumoraQt::test::colorText(error)));
        // The strip is 2 px high: 3 px above the bottom the sheet's background shows.
        QVERIFY(!LumoraQt::test::sameColor(LumoraQt::test::pixelAt(edit, bottom - QPoint(0, 3)), QColor("#c42b1c"), 8));

        // The focus has not moved, so the same pixel must change from the error colour to the
        // theme colour.
        edit->setError(false);
        const QColor accent = LumoraQt::test::pixelAt(edit, bottom);
        QVERIFY2(LumoraQt::test::sameColor(accent, themeColor(), 8), qPrintable(LumoraQt::test::colorText(accent)));
    }

    void customColoursArePerTheme()
    {
        LineEdit edit;
        QSignalSpy never(&edit, &LineEdit::focusIn);
        QCOMPARE(edit.focusedBorderColor(), themeColor());
        edit.setLightFocusedBorderColor(QColor("#123456"));
        QCOMPARE(edit.focusedBorderColor(), QColor("#123456"));
        ThemeManager::instance()->setTheme(Theme::Dark);
        // Only the light colour was set, so the dark theme falls back to the theme colour.
        QCOMPARE(edit.focusedBorderColor(), themeColor());
        edit.setError(true);
        QCOMPARE(edit.focusedBorderColor(), QColor("#ff99a4"));
        edit.setError(false);
        edit.setCustomFocusedBorderColor(QColor("#123456"), QColor("#abcdef"));
        QCOMPARE(edit.focusedBorderColor(), QColor("#abcdef"));
        QCOMPARE(edit.property("darkFocusedBorderColor").value<QColor>(), QColor("#abcdef"));
        ThemeManager::instance()->setTheme(Theme::Light);
        // Sets the error through the property, as a style sheet or generic code would. The light
        // theme still has its custom #123456, and the error colour takes precedence over it.
        edit.setProperty("isError", true);
        QCOMPARE(edit.focusedBorderColor(), QColor("#c42b1c"));
    }

    void eachEditSchedulesOneCompletionPass()
    {
        FocusedEdit ground;
        LineEdit *edit = ground.edit;
        QStringListModel model({QStringLiteral("alpha"), QStringLiteral("alps"), QStringLiteral("beta")});
        QCompleter completer(&model);
        edit->setCompleter(&completer);
        QCOMPARE(edit->completer(), &completer);
        QVERIFY(ground.focus());

        QList<qint64> passes;
        QElapsedTimer clock;
        // Every pass sets the prefix, which refilters the completion model.
        connect(completer.completionModel(), &QAbstractItemModel::modelReset, this,
                [&] { passes.append(clock.elapsed()); });
        // Started before the first key, so a reading can only be longer than the real delay of the
        // pass, not shorter.
        clock.start();
        QTest::keyClick(edit, Qt::Key_A);
        QTest::keyClick(edit, Qt::Key_L);
        // Nothing may run inside the key events themselves; passes start only from the event loop.
        QVERIFY(passes.isEmpty());
        // One pass for each key: the second key neither cancels the first pass nor merges with it.
        QTRY_COMPARE(passes.size(), 2);
        QVERIFY(passes.at(0) >= 45);
        // Gives a third pass time to show up before the count is taken as final.
        QTest::qWait(120);
        QCOMPARE(passes.size(), 2);

        CompleterMenu *menu = edit->completerMenu();
        QVERIFY(menu);
        QTRY_VERIFY(menu->isVisible());
        // The prefix is "al" after both keys, which leaves out "beta".
        QCOMPARE(menu->items(), (QStringList{QStringLiteral("alpha"), QStringLiteral("alps")}));
        QCOMPARE(completer.completionPrefix(), QStringLiteral("al"));

        // A programmatic change starts nothing; erasing the text closes the popup at once.
        edit->setText(QStringLiteral("b"));
        QTest::qWait(80);
        QCOMPARE(passes.size(), 2);
        edit->selectAll();
        // Sent to the popup, which passes it to the edit, where it deletes the selected "b".
        QTest::keyClick(menu, Qt::Key_Backspace);
        QCOMPARE(edit->text(), QString());
        // No waiting here: the popup has to close within the key event, not in a later pass.
        QVERIFY(!menu->isVisible());
    }

    void destroyedCompleterStopsCompletion()
    {
        FocusedEdit ground;
        LineEdit *edit = ground.edit;
        QStringListModel model({QStringLiteral("alpha")});
        auto *completer = new QCompleter(&model);
        edit->setCompleter(completer);
        delete completer;
        // The edit does not own the completer and must notice its deletion, so that the key below
        // does not reach a dangling pointer.
        QVERIFY(!edit->completer());
        QVERIFY(ground.focus());
        QTest::keyClick(edit, Qt::Key_A);
        QTest::qWait(80);
        // The popup is created only when a completion pass needs it, so without a completer there
        // is none.
        QVERIFY(!edit->completerMenu());
        // Without a completer a popup handed in is not taken.
        CompleterMenu menu(edit);
        edit->setCompleterMenu(&menu);
        QVERIFY(!edit->completerMenu());
    }

    void contextMenuIsNewEachTime()
    {
        FocusedEdit ground;
        LineEdit *edit = ground.edit;
        edit->setText(QStringLiteral("abc"));
        QVERIFY(ground.focus());
        // Carries the position in the edit and on the screen, as a real right click would.
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), edit->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(edit, &event);
        QList<LineEditMenu *> menus = edit->findChildren<LineEditMenu *>();
        // The menu is a child of the edit, which is how the test finds it.
        QCOMPARE(menus.size(), 1);
        QPointer<LineEditMenu> first = menus.first();
        QVERIFY(first->isVisible());
        QVERIFY(first->testAttribute(Qt::WA_DeleteOnClose));
        first->close();
        // Closing only schedules the deletion, so the event loop has to run before the pointer
        // turns null.
        QTRY_VERIFY(!first);
        QApplication::sendEvent(edit, &event);
        // Still exactly one: the closed menu is gone and the second event made its own, so menus
        // do not pile up under the edit.
        QCOMPARE(edit->findChildren<LineEditMenu *>().size(), 1);
        edit->findChildren<LineEditMenu *>().first()->close();
    }
};

TMSL_TEST_MAIN(TstLineEdit)
#include "tst_line_edit.moc"
