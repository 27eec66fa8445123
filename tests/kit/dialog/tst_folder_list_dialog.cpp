/*
 * Drives a folder list dialog and its cards with simulated clicks, then checks the folder list,
 * the card layout, the signal sent on Done and the painted pixels. A scripted chooser that answers
 * from a queue replaces the platform's folder chooser. Removing a folder opens a question with its
 * own event loop, which blocks the click that caused it, so a test schedules the answer on a timer
 * before it clicks the card. Three tests delete the dialog while one of its handlers is still on
 * the stack, and watch it through a QPointer.
 */
#include "kit/dialog/dialog.h"
#include "kit/dialog/folder_list_dialog.h"
#include "kit/theme.h"
#include "tests/kit/support/kit_test.h"
#include "tests/support/test_main.h"

#include <QApplication>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace LumoraQt;

namespace {

// A shown window for the dialogs to cover. The tests declare it before the dialog, so a dialog on
// the stack is destroyed first and its parent never deletes it a second time.
struct FolderHost {
    QWidget window;
    FolderHost()
    {
        window.resize(900, 900);
        window.show();
        // QVERIFY returns from the constructor alone: a failure here is recorded, but the test
        // function that made the host still runs on.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
};

// The chooser the tests put in place of the platform's: hands out the queued answers and
// records what it was asked.
struct ScriptedChooser {
    // Handed out from the front, one per call. Once the list is empty the chooser returns a null
    // string, which stands for a cancelled choice.
    QStringList answers;
    QList<QWidget *> parents;
    QStringList captions;
    QStringList directories;
    // The returned function captures this object by pointer and records into it, so the chooser
    // has to outlive any use the dialog makes of the function.
    FolderListDialog::FolderChooser function()
    {
        return [this](QWidget *parent, const QString &caption, const QString &directory) {
            parents.append(parent);
            captions.append(caption);
            directories.append(directory);
            return answers.isEmpty() ? QString() : answers.takeFirst();
        };
    }
};

// Finds the question among the application's top-level widgets, since the tests get no pointer to
// it. Hidden dialogs are passed over, so one that was already answered is not taken for an open
// one. Null means that no question is showing.
Dialog *openQuestion()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *question = qobject_cast<Dialog *>(widget); question && question->isVisible())
            return question;
    }
    return nullptr;
}

// Answers the delete question once it is open; `before` runs first, inside its event loop.
void answerQuestion(bool yes, std::function<void()> before = {})
{
    // The click that opens the question does not return until it is answered, so the answer must
    // come from a timer running in the question's own loop. Call this before clicking the card;
    // the timer looks every 10 ms and removes itself once it has found the question.
    auto *poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, yes, before] {
        Dialog *question = openQuestion();
        if (!question)
            return;
        // Stopped before anything else runs: `before` and the click may process events, and a
        // second tick would answer twice.
        poll->stop();
        poll->deleteLater();
        // `before` must leave the question itself alive, because one of its buttons is clicked
        // right afterwards.
        if (before)
            before();
        QTest::mouseClick(yes ? question->yesButton() : question->cancelButton(), Qt::LeftButton);
    });
    poll->start();
}

// The click is delivered synchronously. It returns after the chooser has answered or the question
// has closed, so callers can check the folder list on the next line.
void clickCard(ClickableWindow *card)
{
    QTest::mouseClick(card, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
}

} // namespace

class TstFolderListDialog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QtTest calls this before each test function and each data row. The light rows set no theme
    // themselves, so they depend on it after a dark row.
    void init() { test::resetKit(); }

    // The height is 72 for the add card plus 80 for each folder, capped at 400. Four folders give
    // 72 + 4 × 80 = 392; five would give 472 and stop at 400.
    void scrollHeightFollowsTheCards_data()
    {
        QTest::addColumn<int>("folders");
        QTest::addColumn<int>("height");
        QTest::newRow("0") << 0 << 72;
        QTest::newRow("1") << 1 << 152;
        QTest::newRow("4") << 4 << 392;
        QTest::newRow("5") << 5 << 400;
        QTest::newRow("9") << 9 << 400;
    }

    void scrollHeightFollowsTheCards()
    {
        QFETCH(int, folders);
        QFETCH(int, height);
        FolderHost host;
        QList<QString> paths;
        for (int i = 0; i < folders; ++i)
            paths.append(QStringLiteral("/data/f%1").arg(i));
        FolderListDialog dialog(paths, QStringLiteral("Folders"), QStringLiteral("Pick the folders"), &host.window);
        // Equal minimum and maximum fix the height, and both are right before the dialog is ever
        // shown.
        QCOMPARE(dialog.scrollArea()->minimumHeight(), height);
        QCOMPARE(dialog.scrollArea()->maximumHeight(), height);
        QCOMPARE(dialog.scrollArea()->width(), 294);
        QCOMPARE(dialog.folderCards().size(), folders);
        // The layout holds one entry more than there are folders, because the add card always sits
        // at index 0 above them.
        QCOMPARE(dialog.scrollLayout()->count(), folders + 1);
        QCOMPARE(dialog.scrollLayout()->itemAt(0)->widget(), dialog.addFolderCard());
        QCOMPARE(dialog.property("lqw").toString(), QStringLiteral("FolderListDialog"));
        QCOMPARE(dialog.completeButton()->text(), QStringLiteral("Done"));
        QCOMPARE(dialog.title(), QStringLiteral("Folders"));
        QVERIFY(dialog.widget()->width() >= 352);
        dialog.open();
        // The actual height is set by the layout after opening, so it is waited for rather than
        // read once.
        QTRY_COMPARE(dialog.scrollArea()->height(), height);
        for (int i = 0; i < folders; ++i)
            QCOMPARE(dialog.folderCards().at(i)->folderPath(), paths.at(i));
    }

    void addingFollowsTheChooser()
    {
        FolderHost host;
        ScriptedChooser chooser;
        // One answer for each of the four clicks below: a new folder, the folder already listed
        // twice over, and a cancelled choice.
        chooser.answers = {QStringLiteral("/data/Logs"), QStringLiteral("/data/logs"), QStringLiteral("/data/logs"),
                           QString()};
        FolderListDialog dialog({QStringLiteral("/data/logs")}, QStringLiteral("T"), QStringLiteral("C"), &host.window);
        dialog.setFolderChooser(chooser.function());
        dialog.open();
        // Differs only in letter case: a new folder.
        clickCard(dialog.addFolderCard());
        QCOMPARE(dialog.folderPaths(), QList<QString>({QStringLiteral("/data/logs"), QStringLiteral("/data/Logs")}));
        QCOMPARE(dialog.folderCards().size(), 2);
        QCOMPARE(dialog.folderCards().last()->folderName(), QStringLiteral("Logs"));
        QVERIFY(dialog.folderCards().last()->isVisible());
        // Two folders now: 72 + 2 × 80 = 232, so the area grows with the card that was added.
        QCOMPARE(dialog.scrollArea()->maximumHeight(), 232);
        // A duplicate, another duplicate and a cancelled chooser change nothing.
        clickCard(dialog.addFolderCard());
        clickCard(dialog.addFolderCard());
        clickCard(dialog.addFolderCard());
        QCOMPARE(dialog.folderPaths().size(), 2);
        QCOMPARE(dialog.folderCards().size(), 2);
        // Four requests for one added folder: the chooser was asked each time, and the refusal
        // came after its answer.
        QCOMPARE(chooser.captions.size(), 4);
        QCOMPARE(chooser.captions.first(), QStringLiteral("Choose folder"));
        QCOMPARE(chooser.directories.first(), QStringLiteral("./"));
        QCOMPARE(chooser.parents.first(), &dialog);
        // Only a left click opens the chooser.
        QTest::mouseClick(dialog.addFolderCard(), Qt::RightButton, Qt::NoModifier, QPoint(20, 20));
        // The answer queue is empty by now, so a chooser opened by mistake would leave the folder
        // list unchanged. The recorded captions are what would give it away.
        QCOMPARE(chooser.captions.size(), 4);
    }

    // Done compares the final list with the one the dialog started from, not the number of edits.
    // Adding and then removing the same folder leaves no difference, so no signal is sent and the
    // dialog closes as rejected.
    void addThenRemoveThenDoneReportsNothing()
    {
        FolderHost host;
        ScriptedChooser chooser;
        chooser.answers = {QStringLiteral("/data/new")};
        FolderListDialog dialog({QStringLiteral("/b"), QStringLiteral("/a")}, QStringLiteral("T"), QStringLiteral("C"),
                                &host.window);
        dialog.setFolderChooser(chooser.function());
        QSignalSpy changed(&dialog, &FolderListDialog::folderChanged);
        dialog.open();
        clickCard(dialog.addFolderCard());
        QCOMPARE(dialog.folderPaths().size(), 3);
        // Scheduled before the click, which blocks until the question is answered.
        answerQuestion(true);
        clickCard(dialog.folderCards().last());
        QCOMPARE(dialog.folderPaths(), QList<QString>({QStringLiteral("/b"), QStringLiteral("/a")}));
        QCOMPARE(dialog.folderCards().size(), 2);
        QCOMPARE(dialog.scrollLayout()->count(), 3);
        QTest::mouseClick(dialog.completeButton(), Qt::LeftButton);
        QTRY_VERIFY(!dialog.isVisible());
        QCOMPARE(changed.count(), 0);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(dialog.isEnabled());
    }

    void removingOneOfThreeReportsTheOthersInOrder()
    {
        FolderHost host;
        FolderListDialog dialog({QStringLiteral("/z"), QStringLiteral("/m"), QStringLiteral("/a")}, QStringLiteral("T"),
                                QStringLiteral("C"), &host.window);
        QSignalSpy changed(&dialog, &FolderListDialog::folderChanged);
        dialog.open();
        QString questionText;
        // The text is copied while the question is open, since the question has closed by the time
        // clickCard returns.
        answerQuestion(true, [&] { questionText = openQuestion()->contentLabel()->text(); });
        // The removed card is hidden at once but deleted later from the event loop. The QPointer
        // lets the test see both stages without touching a dead card.
        QPointer<FolderCard> removed = dialog.folderCards().at(1);
        clickCard(removed);
        QVERIFY(questionText.contains(QStringLiteral("\"m\"")));
        QVERIFY(removed->isHidden());
        QTRY_VERIFY(!removed);
        QTest::mouseClick(dialog.completeButton(), Qt::LeftButton);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).value<QList<QString>>(), QList<QString>({QStringLiteral("/z"), QStringLiteral("/a")}));
        // The reported change leaves the dialog disabled while it fades out; it opens live again.
        QVERIFY(!dialog.isEnabled());
        QTRY_VERIFY(!dialog.isVisible());
        dialog.open();
        QVERIFY(dialog.isEnabled());
    }

    void cancelInTheQuestionKeepsTheFolder()
    {
        FolderHost host;
        FolderListDialog dialog({QStringLiteral("/a"), QStringLiteral("/b")}, QStringLiteral("T"), QStringLiteral("C"),
                                &host.window);
        dialog.open();
        answerQuestion(false);
        clickCard(dialog.folderCards().first());
        QCOMPARE(dialog.folderPaths(), QList<QString>({QStringLiteral("/a"), QStringLiteral("/b")}));
        QCOMPARE(dialog.folderCards().size(), 2);
        // The question is gone with its answer.
        QTRY_VERIFY(!openQuestion());
    }

    void longTextsAreElided_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    void longTextsAreElided()
    {
        QFETCH(bool, dark);
        if (dark)
            ThemeManager::instance()->setTheme(Theme::Dark);
        // The name has 6 × 18 = 108 characters and the path 5 + 200 + 108 = 313, far more than a
        // card can show.
        const QString name = QString(QStringLiteral("VeryLongFolderName")).repeated(6);
        const QString path = QStringLiteral("/srv/") + QString(QStringLiteral("deep/")).repeated(40) + name;
        FolderCard card(path, nullptr);
        QCOMPARE(card.folderName(), name);
        QVERIFY(card.elidedName(9).endsWith(QChar(0x2026)));
        QVERIFY(card.elidedPath(8).endsWith(QChar(0x2026)));
        QFont nameFont(QStringLiteral("Microsoft YaHei"));
        nameFont.setPointSize(9);
        nameFont.setWeight(QFont::Bold);
        // The elided name is measured in bold 9 point and has to leave 48 pixels of the card free;
        // a card 292 wide leaves it 244.
        QVERIFY(QFontMetrics(nameFont).horizontalAdvance(card.elidedName(9)) <= card.width() - 48);
        const QImage image = test::renderPainted(&card);
        // Sampled near the top right corner, as the reference for telling text pixels from empty
        // ones.
        const QColor background = image.pixelColor(card.width() - 3, 4);
        // No text right of the path's limit (10 + width − 24) in the path's rows, and the text
        // colour is black in light, white in dark.
        bool past = false;
        // Starts at the value opposite to the one sought, so if no text was painted at all the
        // final check fails too.
        int extreme = dark ? 0 : 255;
        for (int y = 37; y < 55; ++y) {
            for (int x = 0; x < card.width() - 4; ++x) {
                const QColor pixel = image.pixelColor(x, y);
                if (test::sameColor(pixel, background, 8))
                    continue;
                // One pixel of tolerance past the limit. On a card 292 wide the limit is 278, and
                // text from x = 280 on counts as an overrun.
                if (x > 10 + card.width() - 24 + 1)
                    past = true;
                extreme = dark ? qMax(extreme, pixel.lightness()) : qMin(extreme, pixel.lightness());
            }
        }
        QVERIFY(!past);
        QVERIFY2(dark ? extreme > 200 : extreme < 60, qPrintable(QString::number(extreme)));
        // The close mark's centre stroke in the theme's colour.
        const QColor mark = image.pixelColor(card.width() - 24 + 6, 20 + 6);
        QVERIFY2(dark ? mark.lightness() > 180 : mark.lightness() < 80, qPrintable(test::colorText(mark)));
    }

    void pathsShowAsTyped()
    {
        // Markup characters in a path are ordinary text, and a path that fits comes back without
        // an ellipsis.
        FolderCard card(QStringLiteral("<b>x</b>"), nullptr);
        QCOMPARE(card.folderPath(), QStringLiteral("<b>x</b>"));
        QCOMPARE(card.elidedPath(8), QStringLiteral("<b>x</b>"));
        FolderListDialog dialog({}, QStringLiteral("<i>T</i>"), QStringLiteral("<u>C</u>"), nullptr);
        // A QLabel left to detect the format itself would take these strings for rich text and
        // swallow the tags.
        QCOMPARE(dialog.titleLabel()->textFormat(), Qt::PlainText);
        QCOMPARE(dialog.contentLabel()->textFormat(), Qt::PlainText);
        QCOMPARE(dialog.titleLabel()->text(), QStringLiteral("<i>T</i>"));
    }

    void deletedByAFolderChangedSlot()
    {
        FolderHost host;
        // On the heap, because the slot below deletes it; a dialog on the stack would be destroyed
        // twice.
        auto *dialog = new FolderListDialog({QStringLiteral("/a")}, QStringLiteral("T"), QStringLiteral("C"), &host.window);
        ScriptedChooser chooser;
        chooser.answers = {QStringLiteral("/b")};
        dialog->setFolderChooser(chooser.function());
        QPointer<FolderListDialog> guard(dialog);
        int reports = 0;
        // The dialog is deleted from inside its own signal, while its handler for the Done click
        // is still running. That handler must not touch the dialog once the signal has returned.
        connect(dialog, &FolderListDialog::folderChanged, this, [&] {
            ++reports;
            delete dialog;
        });
        dialog->open();
        // Without an added folder Done would report nothing and the slot would never run.
        clickCard(dialog->addFolderCard());
        QTest::mouseClick(dialog->completeButton(), Qt::LeftButton);
        QVERIFY(!guard);
        QCOMPARE(reports, 1);
        // Gives timers and posted events that still refer to the dialog a chance to run before the
        // test ends.
        QTest::qWait(150);
    }

    void deletedWhilePendingEventsRun()
    {
        FolderHost host;
        auto *dialog = new FolderListDialog({QStringLiteral("/a")}, QStringLiteral("T"), QStringLiteral("C"), &host.window);
        ScriptedChooser chooser;
        chooser.answers = {QStringLiteral("/b")};
        dialog->setFolderChooser(chooser.function());
        QPointer<FolderListDialog> guard(dialog);
        QSignalSpy changed(dialog, &FolderListDialog::folderChanged);
        dialog->open();
        clickCard(dialog->addFolderCard());
        // Fires as soon as events are processed. The dialog has to be gone when the click returns,
        // so this happens inside the Done handler, and no change may be reported after it.
        QTimer::singleShot(0, dialog, [dialog] { delete dialog; });
        QTest::mouseClick(dialog->completeButton(), Qt::LeftButton);
        QVERIFY(!guard);
        QCOMPARE(changed.count(), 0);
    }

    void deletedWhileTheQuestionIsOpen()
    {
        FolderHost host;
        auto *dialog = new FolderListDialog({QStringLiteral("/a")}, QStringLiteral("T"), QStringLiteral("C"), &host.window);
        QPointer<FolderListDialog> guard(dialog);
        dialog->open();
        // Deletes the folder dialog inside the question's event loop, then answers Yes. The code
        // waiting for that answer resumes with its dialog gone.
        answerQuestion(true, [dialog] { delete dialog; });
        clickCard(dialog->folderCards().first());
        QVERIFY(!guard);
        QTRY_VERIFY(!openQuestion());
    }

    void cardsPaintHoverAndPress()
    {
        QWidget parent;
        QVERIFY(!ClickableWindow(&parent).isWindow());
        ClickableWindow window;
        QCOMPARE(window.size(), QSize(292, 72));
        QSignalSpy clicked(&window, &ClickableWindow::clicked);
        QTest::mousePress(&window, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
        QVERIFY(window.isPressed());
        QTest::mouseRelease(&window, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
        QVERIFY(!window.isPressed());
        QCOMPARE(clicked.count(), 1);
        // The centre of the 292 by 72 card, which changes colour with its state: 204 idle, 230
        // hovered and 153 pressed.
        const QColor idle = test::renderPainted(&window).pixelColor(146, 36);
        QVERIFY(test::sameColor(idle, QColor(204, 204, 204)));
        // Sent directly, so the hover state does not depend on where the real pointer is.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(&window, &enter);
        QVERIFY(window.isEnter());
        QVERIFY(test::sameColor(test::renderPainted(&window).pixelColor(146, 36), QColor(230, 230, 230)));
        // A right press shows the pressed colour like a left one, but its release does not count
        // as a click.
        QTest::mousePress(&window, Qt::RightButton, Qt::NoModifier, QPoint(10, 10));
        QVERIFY(test::sameColor(test::renderPainted(&window).pixelColor(146, 36), QColor(153, 153, 153)));
        QTest::mouseRelease(&window, Qt::RightButton, Qt::NoModifier, QPoint(10, 10));
        QCOMPARE(clicked.count(), 1);
    }

    void sheetStylesTheDialogPerTheme_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QColor>("button");
        QTest::addColumn<int>("titleSize");
        QTest::addColumn<int>("contentSize");
        QTest::newRow("light") << false << QColor(204, 204, 204) << 20 << 14;
        QTest::newRow("dark") << true << QColor(51, 51, 51) << 25 << 18;
    }

    void sheetStylesTheDialogPerTheme()
    {
        QFETCH(bool, dark);
        QFETCH(QColor, button);
        QFETCH(int, titleSize);
        QFETCH(int, contentSize);
        if (dark)
            ThemeManager::instance()->setTheme(Theme::Dark);
        FolderHost host;
        FolderListDialog dialog({QStringLiteral("/a")}, QStringLiteral("T"), QStringLiteral("C"), &host.window);
        dialog.open();
        // The opening fade is over once its effect has gone; fonts and colours are read after
        // that.
        QTRY_VERIFY(!dialog.graphicsEffect());
        QCOMPARE(dialog.titleLabel()->font().pixelSize(), titleSize);
        QCOMPARE(dialog.contentLabel()->font().pixelSize(), contentSize);
        const QImage image = test::renderWidget(dialog.completeButton());
        // Close to the corner, to sample the button's fill rather than its label.
        const QColor fill = image.pixelColor(4, 4);
        QVERIFY2(test::sameColor(fill, button), qPrintable(test::colorText(fill)));
    }
};

// The Q_OBJECT class is defined in a source file, so its moc output has to be included after it.
TMSL_TEST_MAIN(TstFolderListDialog)
#include "tst_folder_list_dialog.moc"
