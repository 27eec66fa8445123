/*
 * Drives a single folder row first, then the card that lists such rows. The row tests build an
 * item with a path and read back its label, its button and the signals that carry the path. The
 * card tests change the folder list through calls, through the folder chooser and through the
 * question shown on removal, and compare the stored paths, the row widgets and the change count
 * each time. Both dialogs run modally inside the call under test, so a zero timer must be queued
 * before that call to answer them from within.
 */
#include "kit/button/button.h"
#include "kit/dialog/dialog.h"
#include "kit/settings/folder_list_setting_card.h"
#include "kit/translator.h"
#include "tests/kit/support/kit_test.h"
#include "tests/support/test_main.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileDialog>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <QSignalSpy>
#include <QTest>

using namespace LumoraQt;

class TstFolderItem : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before each test function and again before each data row, so every row
    // starts from a reset kit.
    void init() { LumoraQt::test::resetKit(); }

    void rowLayoutAndRemoveButton()
    {
        FolderItem item(QStringLiteral("/data/logs"));
        QCOMPARE(item.height(), 53);
        QCOMPARE(item.path(), QStringLiteral("/data/logs"));
        QCOMPARE(item.pathLabel()->text(), QStringLiteral("/data/logs"));
        QCOMPARE(item.pathLabel()->objectName(), QStringLiteral("titleLabel"));
        QVERIFY(item.pathLabel()->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
        QCOMPARE(item.removeButton()->size(), QSize(39, 29));
        QCOMPARE(item.removeButton()->iconSize(), QSize(12, 12));
        QCOMPARE(item.removeButton()->toolTip(), QStringLiteral("Remove"));
        QCOMPARE(item.removeButton()->property("lqw").toString(), QStringLiteral("FolderRemoveButton"));
        QCOMPARE(item.property("lqw").toString(), QStringLiteral("FolderItem"));
        // The sheet's own size rule gives the same outer size as the fixed one.
        item.resize(500, 53);
        item.show();
        // A widget's style is polished when it is first shown, so the button size is measured a
        // second time after exposure to catch a size that only changes then.
        QVERIFY(QTest::qWaitForWindowExposed(&item));
        QCOMPARE(item.removeButton()->size(), QSize(39, 29));
    }

    void pathChangesAndRemovalRequests()
    {
        FolderItem item(QStringLiteral("/a"));
        QSignalSpy paths(&item, &FolderItem::pathChanged);
        QSignalSpy removals(&item, &FolderItem::removeRequested);
        // Setting the path it already has must stay silent. The spy keeps its total, so the one
        // signal counted further down belongs to the change to "/b".
        item.setPath(QStringLiteral("/a"));
        QCOMPARE(paths.count(), 0);
        item.setPath(QStringLiteral("/b"));
        QCOMPARE(paths.count(), 1);
        item.removeButton()->click();
        QCOMPARE(removals.count(), 1);
        // The request carries the path of the moment: "/b" from setPath, not the "/a" given at
        // construction.
        QCOMPARE(removals.at(0).at(0).toString(), QStringLiteral("/b"));
    }

    void pathsWithMarkupShowAsTheirCharacters()
    {
        const QString path = QStringLiteral("/tmp/<b>bold</b><img src=\"x.png\">");
        FolderItem item(path);
        // text() gives back the same string in any format, so it is the format check that proves
        // the tags are shown and not interpreted. A QLabel left at its automatic format could take
        // this path for rich text.
        QCOMPARE(item.pathLabel()->textFormat(), Qt::PlainText);
        QCOMPARE(item.pathLabel()->text(), path);
    }

    void removeToolTipIsTranslated()
    {
        LumoraTranslator translator;
        QVERIFY(translator.load(QLocale(QLocale::Chinese, QLocale::China)));
        // The translator has to be in place before the item is built, and it is taken out again at
        // the end so that later tests meet the plain English tooltip.
        QCoreApplication::installTranslator(&translator);
        FolderItem item(QStringLiteral("/a"));
        QCOMPARE(item.removeButton()->toolTip(), QStringLiteral("移除"));
        QCoreApplication::removeTranslator(&translator);
    }

    void folderListKeepsNoEmptyOrRepeatedFolders()
    {
        FolderListSettingCard card({}, QIcon(), QStringLiteral("Folders"));
        QSignalSpy changes(&card, &FolderListSettingCard::folderChanged);
        // Of the four entries two survive: the empty one and the second "/a" are dropped and the
        // order of first appearance stays. The whole call counts as one change, however many rows
        // it creates.
        card.setFolders({QStringLiteral("/a"), QString(), QStringLiteral("/a"), QStringLiteral("/b")});
        QCOMPARE(card.folders(), (QStringList{QStringLiteral("/a"), QStringLiteral("/b")}));
        QCOMPARE(card.folderItems().size(), 2);
        QCOMPARE(card.folderItems().at(1)->path(), QStringLiteral("/b"));
        QCOMPARE(changes.count(), 1);
        card.setFolders({QStringLiteral("/a"), QStringLiteral("/b")});
        QCOMPARE(changes.count(), 1);
        // Paths are compared with regard to case, so "/A" is new beside "/a". The two refused
        // calls return false and emit nothing, which is why the count only goes from 1 to 2.
        QVERIFY(card.addFolder(QStringLiteral("/A")));
        QVERIFY(!card.addFolder(QString()));
        QVERIFY(!card.addFolder(QStringLiteral("/a")));
        QCOMPARE(changes.count(), 2);
        QCOMPARE(card.folderItems().last()->path(), QStringLiteral("/A"));
        QVERIFY(!card.removeFolder(QStringLiteral("/c")));
        // Paths and row widgets must shift together: with "/a" gone, "/b" moves to index 0 in both
        // lists.
        QVERIFY(card.removeFolder(QStringLiteral("/a")));
        QCOMPARE(changes.count(), 3);
        QCOMPARE(card.folders(), (QStringList{QStringLiteral("/b"), QStringLiteral("/A")}));
        QCOMPARE(card.folderItems().at(0)->path(), QStringLiteral("/b"));
        card.setFolders({});
        QCOMPARE(changes.count(), 4);
        QVERIFY(changes.last().at(0).toStringList().isEmpty());
        QVERIFY(card.folderItems().isEmpty());
        QCOMPARE(card.property("lqw").toString(), QStringLiteral("FolderListSettingCard"));
    }

    void chooserAddsNewFoldersOnly_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("added");
        QTest::newRow("new folder") << "new" << true;
        QTest::newRow("listed folder") << "listed" << false;
        QTest::newRow("cancel") << "cancel" << false;
    }
    void chooserAddsNewFoldersOnly()
    {
        QFETCH(QString, answer);
        QFETCH(bool, added);
        QTemporaryDir temporary;
        QVERIFY(temporary.isValid());
        QVERIFY(QDir(temporary.path()).mkpath(QStringLiteral("picked")));
        const QString picked = QDir(temporary.path()).filePath(QStringLiteral("picked"));
        // Lists everything below the temporary folder, hidden entries included, so that a
        // comparison before and after shows whether choosing touched the disk. The result is
        // sorted because QDirIterator promises no order.
        const auto listing = [&temporary] {
            QStringList entries;
            QDirIterator it(temporary.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                            QDirIterator::Subdirectories);
            while (it.hasNext())
                entries.append(it.next());
            entries.sort();
            return entries;
        };
        const QStringList before = listing();
        const QStringList start = answer == QLatin1String("listed") ? QStringList{picked} : QStringList{};
        FolderListSettingCard card(start, QIcon(), QStringLiteral("Folders"), QString(), temporary.path());
        QSignalSpy changes(&card, &FolderListSettingCard::folderChanged);
        QString startDirectory;
        // chooseFolder() blocks in the dialog's own event loop, so the answer has to be queued
        // first; the timer then fires while the dialog is the active modal widget. The captured
        // locals stay alive because the call has not returned yet. A failing check in here leaves
        // only the lambda.
        QTimer::singleShot(0, this, [&] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            startDirectory = dialog->directory().absolutePath();
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Choose folder"));
            if (answer == QLatin1String("cancel")) {
                dialog->reject();
                return;
            }
            dialog->setDirectory(temporary.path());
            dialog->selectFile(picked);
            // QFileDialog narrows accept() to protected, so the call goes through the QDialog
            // base, where it is public; being virtual, it still runs the file dialog's version.
            static_cast<QDialog *>(dialog)->accept();
        });
        card.chooseFolder();
        QCOMPARE(startDirectory, QDir(temporary.path()).absolutePath());
        QCOMPARE(changes.count(), added ? 1 : 0);
        // The "listed" row expects the folder in the list too, since it was there from the start;
        // only after a cancel is it absent.
        QCOMPARE(card.folders().contains(picked), answer != QLatin1String("cancel"));
        // The remembered directory moves only when a folder was really added. Picking a listed
        // folder or cancelling leaves it at the temporary folder.
        QCOMPARE(card.dialogDirectory(), added ? picked : temporary.path());
        QCOMPARE(listing(), before);
    }

    void removalQuestion_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("answerYes");
        QTest::addColumn<QString>("name");
        QTest::newRow("cancel keeps") << QStringLiteral("/data/logs") << false << QStringLiteral("logs");
        QTest::newRow("ok removes") << QStringLiteral("/data/logs") << true << QStringLiteral("logs");
        // The expected name is what follows the last slash: "/data/logs" gives "logs", while
        // "/x/y/" ends in a slash and gives an empty name between the quotes.
        QTest::newRow("trailing separator") << QStringLiteral("/x/y/") << true << QString();
        QTest::newRow("markup") << QStringLiteral("/data/<b>bold<img src=x>") << true << QStringLiteral("<b>bold<img src=x>");
    }
    void removalQuestion()
    {
        QFETCH(QString, path);
        QFETCH(bool, answerYes);
        QFETCH(QString, name);
        FolderListSettingCard card({QStringLiteral("/keep"), path}, QIcon(), QStringLiteral("Folders"));
        card.resize(600, 200);
        card.setExpanded(true);
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        QSignalSpy changes(&card, &FolderListSettingCard::folderChanged);
        QString title;
        QString message;
        Qt::TextFormat format = Qt::AutoText;
        // The click further down returns only after the dialog has been answered, so the captured
        // references stay valid. If this never ran, the empty title and the AutoText start value
        // would fail the comparisons.
        QTimer::singleShot(0, [&, answerYes] {
            auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            title = dialog->titleLabel()->text();
            // The dialog wraps long texts at spaces.
            message = dialog->contentLabel()->text().replace(QLatin1Char('\n'), QLatin1Char(' '));
            format = dialog->contentLabel()->textFormat();
            (answerYes ? dialog->yesButton() : dialog->cancelButton())->click();
        });
        // Row 1 is the path under test; "/keep" at row 0 shows that a removal takes away only the
        // row whose button was clicked.
        card.folderItems().at(1)->removeButton()->click();
        QCOMPARE(title, QStringLiteral("Are you sure you want to delete the folder?"));
        QCOMPARE(message, QStringLiteral("If you delete the \"") + name
                              + QStringLiteral("\" folder and remove it from the list, the folder will no longer appear "
                                               "in the list, but will not be deleted."));
        QCOMPARE(format, Qt::PlainText);
        if (answerYes) {
            QCOMPARE(card.folders(), QStringList{QStringLiteral("/keep")});
            QCOMPARE(card.folderItems().size(), 1);
            QCOMPARE(changes.count(), 1);
        } else {
            QCOMPARE(card.folders(), (QStringList{QStringLiteral("/keep"), path}));
            QCOMPARE(card.folderItems().size(), 2);
            QCOMPARE(changes.count(), 0);
        }
        // Whatever the answer was, no dialog may stay behind as a child of the card, or each
        // question would leave one more.
        QCOMPARE(card.findChildren<Dialog *>().size(), 0);
    }
};

// The class with Q_OBJECT is defined in this source file, so its generated meta-object code is
// included after it, where the class definition is visible.
TMSL_TEST_MAIN(TstFolderItem)
#include "tst_folder_item.moc"
