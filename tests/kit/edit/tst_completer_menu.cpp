/*
 * Drives the completer popup the way a user does: text is typed into a focused edit, the popup
 * appears after a delay, and further keys go to the popup while the edit keeps the focus.
 * CompletingEdit builds that scene, and its type() must succeed before a test may ask the edit for
 * its popup. The tests then check when the list is rebuilt, where it opens, what a chosen row
 * sends out, and who deletes the popup.
 */
#include "kit/edit/completer_menu.h"
#include "kit/edit/line_edit.h"
#include "kit/menu/acrylic_menu.h"
#include "tests/kit/support/kit_test.h"
#include "tests/support/test_main.h"

#include <QAction>
#include <QApplication>
#include <QCompleter>
#include <QKeyEvent>
#include <QLayout>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QStringListModel>
#include <QTest>

using namespace LumoraQt;

namespace {

// Counts the Escape presses its object receives.
class EscapeCounter : public QObject {
public:
    int count = 0;
    // Returns false so that the key still goes on to the watched object; the filter only observes.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape)
            ++count;
        return false;
    }
};

// A focused edit at a global position with a completer over the given texts.
struct CompletingEdit {
    // Members are destroyed in reverse order: the completer goes before the model it reads, and
    // the window goes last and deletes the edit as its child.
    QWidget window;
    LineEdit *edit;
    QStringListModel model;
    QCompleter completer;
    int passes = 0;

    // A custom edit is reparented to the window, which then owns it just like the default one. The
    // window is 20 wider than the edit and 53 high, which leaves 10 px around an edit 33 high.
    CompletingEdit(const QStringList &texts, const QPoint &at = QPoint(50, 50), int width = 200, LineEdit *custom = nullptr)
        : edit(custom ? custom : new LineEdit)
        , model(texts)
        , completer(&model)
    {
        edit->setParent(&window);
        window.setWindowFlags(Qt::FramelessWindowHint);
        window.setGeometry(QRect(at, QSize(width + 20, 53)));
        edit->setGeometry(10, 10, width, 33);
        edit->setCompleter(&completer);
        // Setting a completion prefix resets the completion model, so counting resets counts
        // completion passes.
        QObject::connect(completer.completionModel(), &QAbstractItemModel::modelReset, [this] { ++passes; });
    }

    // The order matters: the window has to be exposed and active before the edit can hold the
    // focus, and the text must come from key presses because a setText() starts no completion.
    // Returns true only once the popup is visible, and false if the window is not exposed or the
    // popup does not show within the default wait.
    bool type(const QString &text)
    {
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            return false;
        QApplication::setActiveWindow(&window);
        edit->setFocus(Qt::OtherFocusReason);
        QTest::keyClicks(edit, text);
        return QTest::qWaitFor([this] { return edit->completerMenu() && edit->completerMenu()->isVisible(); });
    }
};

// Numbers start at 1: the stem "item " with a count of 8 gives "item 1" to "item 8". A count of 0
// gives an empty list.
QStringList numbered(const QString &stem, int count)
{
    QStringList texts;
    for (int i = 1; i <= count; ++i)
        texts.append(stem + QString::number(i));
    return texts;
}

} // namespace

class TstCompleterMenu : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { LumoraQt::test::resetKit(); }

    void constructionSetsUpTheList()
    {
        LineEdit edit;
        CompleterMenu menu(&edit);
        // Without a QObject parent nothing deletes the popup automatically;
        // editDeletesItsParentlessPopup checks that an edit does so for the popup it opened.
        QVERIFY(!menu.parent());
        QCOMPARE(menu.lineEdit(), &edit);
        QCOMPARE(menu.view()->objectName(), QStringLiteral("completerListWidget"));
        QCOMPARE(menu.view()->viewportPadding(), QMargins(0, 2, 0, 6));
        QCOMPARE(menu.itemHeight(), 33);
        QVERIFY(qobject_cast<IndicatorMenuItemDelegate *>(menu.view()->itemDelegate()));
        QCOMPARE(menu.view()->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);

        AcrylicCompleterMenu acrylic(&edit);
        // The acrylic menu has a view of another class, so name, row height and delegate are
        // checked again on that view.
        QVERIFY(qobject_cast<AcrylicCompleterMenuActionListWidget *>(acrylic.view()));
        QCOMPARE(acrylic.view()->objectName(), QStringLiteral("completerListWidget"));
        QCOMPARE(acrylic.view()->itemHeight(), 33);
        QVERIFY(qobject_cast<IndicatorMenuItemDelegate *>(acrylic.view()->itemDelegate()));
        QCOMPARE(acrylic.property("lqw").toString(), QStringLiteral("AcrylicCompleterMenu"));
    }

    void sameCandidatesWhileOpenAreNotRebuilt()
    {
        CompletingEdit ground({QStringLiteral("alpha"), QStringLiteral("alps"), QStringLiteral("beta")});
        QVERIFY(ground.type(QStringLiteral("al")));
        CompleterMenu *menu = ground.edit->completerMenu();
        const QList<QAction *> actions = menu->menuActions();
        QCOMPARE(actions.size(), 2);
        const QPoint position = menu->pos();
        // A moved current row serves as a marker: a rebuild of the list would lose it, even if the
        // new rows had the same texts.
        menu->view()->setCurrentRow(1);

        // False means that the list was left as it was.
        QVERIFY(!menu->setCompletion(ground.completer.completionModel(), 0));
        QCOMPARE(menu->menuActions(), actions);
        QCOMPARE(menu->view()->currentRow(), 1);
        QCOMPARE(menu->pos(), position);

        // Typing on with the same candidates changes nothing either.
        QTest::keyClick(menu, Qt::Key_P);
        // The key was sent to the popup and has to reach the edit, and the pass that follows is
        // delayed, hence the polling. "alp" still matches both "alpha" and "alps".
        QTRY_COMPARE(ground.completer.completionPrefix(), QStringLiteral("alp"));
        QCOMPARE(menu->menuActions(), actions);
        QCOMPARE(menu->view()->currentRow(), 1);

        // The same list after the popup closed rebuilds it.
        menu->close();
        QVERIFY(menu->setCompletion(ground.completer.completionModel(), 0));
        QCOMPARE(menu->menuActions().size(), 2);
        // Equal texts are not enough here: the first action must be a different object.
        QVERIFY(menu->menuActions().first() != actions.first());
        QCOMPARE(menu->indexes().size(), 2);
        // A null model counts as a change and empties the list.
        QCOMPARE(menu->setCompletion(nullptr, 0), true);
        QVERIFY(menu->items().isEmpty());
    }

    void opensDownBelowTheEdit()
    {
        CompletingEdit ground({QStringLiteral("alpha"), QStringLiteral("alps")});
        QVERIFY(ground.type(QStringLiteral("a")));
        CompleterMenu *menu = ground.edit->completerMenu();
        QCOMPARE(menu->view()->property("dropDown").toBool(), true);
        // The edit is wider than the rows: the list takes the edit's width.
        QVERIFY(menu->view()->width() >= ground.edit->width());
        QVERIFY(ground.edit->hasFocus());
        // Neither the popup nor its list may take the focus, or the edit would lose it as soon as
        // the popup opens.
        QCOMPARE(menu->focusPolicy(), Qt::NoFocus);
        QCOMPARE(menu->view()->focusPolicy(), Qt::NoFocus);
        // Polled rather than checked once, because the popup may still be moving into place.
        QTRY_VERIFY(menu->geometry().top() >= ground.edit->mapToGlobal(QPoint(0, 0)).y());
    }

    void narrowEditLeavesTheListItsOwnWidth()
    {
        const QString longText = QStringLiteral("a very long candidate text that is wider");
        CompletingEdit ground({longText}, QPoint(50, 50), 60);
        QVERIFY(ground.type(QStringLiteral("a")));
        CompleterMenu *menu = ground.edit->completerMenu();
        QVERIFY(menu->view()->width() > 60);
        // An edit of 60 px is narrower than the row, so its width must not be forced on the list.
        QCOMPARE(menu->view()->minimumWidth() == 60, false);
    }

    void opensUpwardNearTheBottom()
    {
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        // The window starts 80 px above the bottom of the usable screen and is 53 high. That
        // leaves under 30 px below it, too little for even one row of 33.
        CompletingEdit ground(numbered(QStringLiteral("item "), 8), QPoint(50, available.bottom() - 80));
        QVERIFY(ground.type(QStringLiteral("i")));
        CompleterMenu *menu = ground.edit->completerMenu();
        QCOMPARE(menu->view()->property("dropDown").toBool(), false);
        QCOMPARE(menu->animationType(), MenuAnimationType::FadeInPullUp);
        // The list ends above y 7 of the edit.
        const int editTop = ground.edit->mapToGlobal(QPoint(0, 7)).y();
        // The opening animation moves the list, so its final place is waited for.
        QTRY_VERIFY(menu->mapToGlobal(menu->view()->geometry().bottomLeft()).y() <= editTop);
    }

    void escapeClosesAndReachesTheEdit()
    {
        CompletingEdit ground({QStringLiteral("alpha"), QStringLiteral("alps")});
        QVERIFY(ground.type(QStringLiteral("al")));
        CompleterMenu *menu = ground.edit->completerMenu();
        EscapeCounter counter;
        // The filter sits on the edit while the key goes to the popup, so a count of 1 shows that
        // the popup passed Escape on exactly once.
        ground.edit->installEventFilter(&counter);
        QTest::keyClick(menu, Qt::Key_Escape);
        QVERIFY(!menu->isVisible());
        QCOMPARE(counter.count, 1);
    }

    void typingInThePopupEditsTheText()
    {
        CompletingEdit ground({QStringLiteral("alpha"), QStringLiteral("alps"), QStringLiteral("beta")});
        QVERIFY(ground.type(QStringLiteral("a")));
        CompleterMenu *menu = ground.edit->completerMenu();
        QTest::keyClick(menu, Qt::Key_L);
        QCOMPARE(ground.edit->text(), QStringLiteral("al"));
        // Unlike a letter, Down is used by the popup itself and makes a row current.
        QTest::keyClick(menu, Qt::Key_Down);
        QVERIFY(menu->view()->currentRow() >= 0);
    }

    void returnAppliesTheCurrentRow()
    {
        CompletingEdit ground({QStringLiteral("alpha"), QStringLiteral("alps"), QStringLiteral("beta")});
        QVERIFY(ground.type(QStringLiteral("al")));
        CompleterMenu *menu = ground.edit->completerMenu();
        QSignalSpy texts(menu, &CompleterMenu::activated);
        QSignalSpy indexes(menu, &CompleterMenu::indexActivated);
        // QCompleter overloads activated() for a text and for an index. Code connected to the
        // completer alone must get both, once each.
        QSignalSpy completerTexts(&ground.completer, qOverload<const QString &>(&QCompleter::activated));
        QSignalSpy completerIndexes(&ground.completer, qOverload<const QModelIndex &>(&QCompleter::activated));
        const int passes = ground.passes;

        menu->view()->setCurrentRow(1);
        QTest::keyClick(menu, Qt::Key_Return);
        QVERIFY(!menu->isVisible());
        QCOMPARE(ground.edit->text(), QStringLiteral("alps"));
        QCOMPARE(texts.size(), 1);
        QCOMPARE(texts.first().first().toString(), QStringLiteral("alps"));
        QCOMPARE(indexes.size(), 1);
        QCOMPARE(indexes.first().first().value<QModelIndex>().row(), 1);
        QCOMPARE(completerTexts.size(), 1);
        QCOMPARE(completerIndexes.size(), 1);
        // Longer than the completion delay, so a pass started by putting the chosen text into the
        // edit would have been counted by now.
        QTest::qWait(100);
        QCOMPARE(ground.passes, passes);
    }

    void aClickedRowAppliesItsText()
    {
        CompletingEdit ground({QStringLiteral("alpha"), QStringLiteral("alps")});
        QVERIFY(ground.type(QStringLiteral("al")));
        CompleterMenu *menu = ground.edit->completerMenu();
        QSignalSpy indexes(menu, &CompleterMenu::indexActivated);
        menu->menuActions().at(0)->trigger();
        QCOMPARE(ground.edit->text(), QStringLiteral("alpha"));
        QCOMPARE(indexes.size(), 1);

        // A row without a stored index still sets the text, without indexActivated.
        menu->onCompletionItemSelected(QStringLiteral("free"), 7);
        QCOMPARE(ground.edit->text(), QStringLiteral("free"));
        // 7 lies beyond the two rows of the list, so there is no index to send and the count stays
        // at 1.
        QCOMPARE(indexes.size(), 1);
    }

    void acrylicEditOpensTheAcrylicPopup()
    {
        // The class of the edit decides which popup it creates; the test only hands in another
        // edit.
        CompletingEdit ground({QStringLiteral("alpha")}, QPoint(50, 50), 200, new AcrylicLineEdit);
        QVERIFY(ground.type(QStringLiteral("a")));
        QVERIFY(qobject_cast<AcrylicCompleterMenu *>(ground.edit->completerMenu()));
    }

    void editDeletesItsParentlessPopup()
    {
        // Declared outside the block so that it outlives the edit. A QPointer turns null when its
        // object is deleted.
        QPointer<CompleterMenu> menu;
        {
            CompletingEdit ground({QStringLiteral("alpha")});
            QVERIFY(ground.type(QStringLiteral("a")));
            menu = ground.edit->completerMenu();
            QVERIFY(menu);
        }
        // Checked without running the event loop, so the popup must be gone as soon as the edit
        // is, not by a deferred deletion.
        QVERIFY(!menu);
    }
};

TMSL_TEST_MAIN(TstCompleterMenu)
#include "tst_completer_menu.moc"
