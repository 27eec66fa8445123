// The design page's project files in temporary folders: the save question and its three answers,
// opening with its failures, save and save as with asset paths that follow the project into
// another folder, the signals that reach the preview, and the recent projects in test settings.

#include "studio/designer_page.h"

#include "core/diagnostics/project_diagnostics.h"
#include "kit/menu/round_menu.h"
#include "tests/studio/designer_page_fixture.h"
#include "tests/support/test_main.h"
#include "runtime/hmi_widget_factory.h"
#include "widgets/controls/gauge_widgets.h"
#include "widgets/file_dialogs.h"
#include "widgets/widget_factory.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// The tests read and write these settings directly to prepare and check the page's state, so both
// keys must match the ones the page uses.
const QString recentKey = QStringLiteral("studio/recentProjects");
const QString lastDirKey = QStringLiteral("studio/lastProjectDir");

// File dialogs answered by the test for the life of a test, with what they were asked.
class AnsweredFileDialogs {
public:
    // The current dialogs are copied in the initialiser list, before the body replaces the two
    // functions, so the destructor can put them back.
    AnsweredFileDialogs() : m_previous(fileDialogs())
    {
        // The answer is read when the dialog is asked for, not when this object is made, so a test
        // can change it between two dialogs.
        fileDialogs().openFileName = [this](QWidget *, const QString &caption, const QString &folder,
                                            const QString &filter) {
            asked = {caption, folder, filter};
            return answer;
        };
        fileDialogs().saveFileName = [this](QWidget *, const QString &caption, const QString &proposed,
                                            const QString &filter) {
            asked = {caption, proposed, filter};
            return answer;
        };
    }
    ~AnsweredFileDialogs() { fileDialogs() = m_previous; }
    // The installed functions hold a pointer to this object and the destructor restores the global
    // dialogs, so a copy would restore them a second time while the functions still pointed at the
    // first object.
    AnsweredFileDialogs(const AnsweredFileDialogs &) = delete;
    AnsweredFileDialogs &operator=(const AnsweredFileDialogs &) = delete;

    // Left empty, it stands for a cancelled dialog.
    QString answer;
    // Caption, start folder or proposed file, and filter of the latest dialog. It stays empty
    // until a dialog is asked for, which is why some checks read it with value(), which tolerates
    // a missing entry.
    QStringList asked;

private:
    FileDialogs m_previous;
};

// Creates the folders above the file first. A failed QVERIFY in here marks the test as failed but
// returns only from this helper, so the calling test runs on.
void writeFileInFolder(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QStringList storedRecent()
{
    // A temporary QSettings sees what the page wrote through its own object in the same process,
    // and a missing key gives an empty list.
    return QSettings().value(recentKey).toStringList();
}

// Notices by title.
QStringList noticeTitles(const QSignalSpy &spy)
{
    // A notice carries its title, its text and a flag that is true for the failures checked here
    // and false for the successes.
    QStringList titles;
    for (const QList<QVariant> &arguments : spy)
        titles.append(arguments.at(0).toString());
    return titles;
}

} // namespace

class TestDesignerPageFiles : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before all tests. The settings path affects only QSettings objects created after
    // the call, so it has to be set before any test or page reads a setting.
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        // Settings of their own: other test programs running beside this one keep theirs.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings.path());
        // The real widgets, so an image display shows whether it found its file.
        m_previousFactory = installHmiWidgetFactory();
    }
    // Hands back the factory that was in place before, which installHmiWidgetFactory returned at
    // the start.
    void cleanupTestCase() { setHmiWidgetFactory(std::move(m_previousFactory)); }
    // Runs before every test and every data row. The settings folder is shared by the whole run,
    // so without this the recent files and last folder of one test would show up in the next.
    void init()
    {
        QSettings settings;
        settings.remove(recentKey);
        settings.remove(lastDirKey);
    }

    void theSaveQuestionHasThreeAnswers_data()
    {
        // "result" is whether the caller may go on, and "written" is whether the file's bytes
        // changed. Not saving lets the caller go on with the file untouched; cancelling stops it.
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("result");
        QTest::addColumn<bool>("written");
        QTest::newRow("save") << QStringLiteral("保存") << true << true;
        QTest::newRow("don't save") << QStringLiteral("不保存") << true << false;
        QTest::newRow("cancel") << QStringLiteral("取消") << false << false;
    }
    void theSaveQuestionHasThreeAnswers()
    {
        QFETCH(QString, button);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("question.qdsn"));
        ShownDesignerPage shown;
        QVERIFY(shown.page.saveTo(path));
        // The lambda is called on the spot, so the file is closed again before the page may write
        // to it, and the bytes can be kept in a constant.
        const QByteArray saved = [&path] {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        // Right after a save nothing is modified, so this must return true without asking. No
        // driver is set up yet to answer a question.
        QVERIFY(shown.page.maybeSave());

        shown.change(QStringLiteral("p:a"));
        QString question;
        // The driver has to be in place before the call, because maybeSave returns only once its
        // question is answered. It is kept in a variable so that it lives that long.
        const auto driver = answerSaveQuestion(button, &question);
        QTEST(shown.page.maybeSave(), "result");
        QVERIFY(driver->answered());
        QVERIFY(question.contains(QStringLiteral("保存更改？")));
        QVERIFY(question.contains(QStringLiteral("“question.qdsn”有未保存的更改。")));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The saved bytes are the reference: they must differ after saving and be identical after
        // the other two answers.
        QTEST(file.readAll() != saved, "written");
    }

    void discardingLetsANewProjectReplaceAChangedOne()
    {
        ShownDesignerPage shown;
        shown.change(QStringLiteral("p:a"));
        // Kept alive although it is not read again, since it answers the question that newProject
        // asks.
        const auto driver = answerSaveQuestion(QStringLiteral("不保存"));
        QVERIFY(shown.page.newProject());
        QVERIFY(!shown.page.isModified());
        QVERIFY(shown.scene()->allItems().isEmpty());
        QCOMPARE(shown.page.currentProject().appName, QStringLiteral("上位机"));
        // The new project starts a history of its own, so undo cannot lead back into the discarded
        // one.
        QCOMPARE(shown.page.historySteps().size(), qsizetype(1));
    }

    void aSaveThatFailsKeepsThePendingOpenFromRunning()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("gone.qdsn"));
        const QString other = folder.filePath(QStringLiteral("other.qdsn"));
        // The other project is valid, so a failed save is the one thing that can stop it from
        // being opened.
        QVERIFY(projectWith({}).saveForEditing(other));
        ShownDesignerPage shown;
        QVERIFY(shown.page.saveTo(path));
        shown.change(QStringLiteral("p:a"));
        // The file became a folder: writing it fails.
        QVERIFY(QFile::remove(path));
        QVERIFY(QDir().mkdir(path));
        QSignalSpy notices(&shown.page, &DesignerPage::notify);
        const auto driver = answerSaveQuestion(QStringLiteral("保存"));
        QVERIFY(!shown.page.openProject(other));
        // Exactly one notice: the failed save is reported and nothing is said about the open that
        // did not happen.
        QCOMPARE(noticeTitles(notices), QStringList{QStringLiteral("保存失败")});
        QVERIFY(shown.page.isModified());
        QCOMPARE(shown.page.currentProject().filePath, path);
        // The saved state is still the opening step at index 0, while the unsaved change sits at
        // index 1, so the project keeps counting as modified.
        QCOMPARE(shown.page.savedHistoryIndex(), 0);
        // The changed text is still on the canvas. Just its fixed start is compared, since the
        // rest comes from the fixture.
        QCOMPARE(shown.item(QStringLiteral("label1"))->properties.value(QLatin1String("text")).toString().left(5),
                 QStringLiteral("text "));
    }

    void savingAnUntitledProjectThatIsCancelledKeepsIt()
    {
        ShownDesignerPage shown;
        shown.change(QStringLiteral("p:a"));
        // The answer is left empty, so the file dialog that saving an untitled project leads to is
        // cancelled.
        AnsweredFileDialogs dialogs;
        const auto driver = answerSaveQuestion(QStringLiteral("保存"));
        // The cancelled dialog makes the save fail, and that in turn must stop newProject, or the
        // change would be lost after the user had asked to keep it.
        QVERIFY(!shown.page.newProject());
        QVERIFY(driver->answered());
        QCOMPARE(dialogs.asked.value(0), QStringLiteral("保存工程"));
        QVERIFY(shown.page.isModified());
        QCOMPARE(shown.page.historySteps().size(), qsizetype(2));
    }

    void aFileThatCannotBeOpenedChangesNothing_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error");
        // Empty bytes mean that no file is written at all. The %1 is filled in by the test,
        // because the temporary path is not known here.
        QTest::newRow("missing") << QByteArray() << QStringLiteral("无法读取 %1: ");
        QTest::newRow("not JSON") << QByteArray("{") << QStringLiteral("JSON 格式错误: ");
        QTest::newRow("not an object") << QByteArray("[]") << QStringLiteral("项目根节点必须是对象");
    }
    void aFileThatCannotBeOpenedChangesNothing()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("bad.qdsn"));
        if (!bytes.isEmpty())
            writeFileInFolder(path, bytes);
        // This file really exists, because the recent list drops paths whose file is gone. It
        // gives the list a known content, so that adding the bad path would show.
        const QString known = folder.filePath(QStringLiteral("known.qdsn"));
        QVERIFY(projectWith({}).saveForEditing(known));
        DesignerPage::rememberProjectPath(known);
        ShownDesignerPage shown;
        shown.change(QStringLiteral("p:a"));
        const QJsonObject before = shown.page.snapshot().toJson();
        QSignalSpy notices(&shown.page, &DesignerPage::notify);
        QSignalSpy changed(&shown.page, &DesignerPage::projectChanged);

        // Even after "不保存" a file that cannot be read leaves the changed project in place.
        const auto driver = answerSaveQuestion(QStringLiteral("不保存"));
        QVERIFY(!shown.page.openProject(path));
        QVERIFY(driver->answered());
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.first().at(0).toString(), QStringLiteral("无法打开工程"));
        if (error.contains(QLatin1String("%1")))
            error = error.arg(QDir::toNativeSeparators(path));
        // The text after the expected start comes from the system or the JSON parser and may vary,
        // so only the start is compared.
        QVERIFY2(notices.first().at(1).toString().startsWith(error),
                 qPrintable(notices.first().at(1).toString()));
        QCOMPARE(notices.first().at(2).toBool(), true);
        QCOMPARE(changed.size(), 0);
        // The document, the two history steps and the modified state must all survive, which means
        // the file has to be read and checked before anything on the page is replaced.
        QCOMPARE(shown.page.snapshot().toJson(), before);
        QCOMPARE(shown.page.historySteps().size(), qsizetype(2));
        QVERIFY(shown.page.isModified());
        QCOMPARE(storedRecent(), QStringList{known});
    }

    void openingShowsTheProjectAndRemembersIt()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("sub/opened.qdsn"));
        QDir().mkpath(folder.filePath(QStringLiteral("sub")));
        Project stored = projectWith({widgetNode("Label", "shown1", {{"text", "from file"}})});
        stored.appName = QStringLiteral("Opened");
        QVERIFY(stored.saveForEditing(path));
        ShownDesignerPage shown;
        QSignalSpy notices(&shown.page, &DesignerPage::notify);
        QSignalSpy changed(&shown.page, &DesignerPage::projectChanged);
        // The title may be announced more than once while opening, so the test looks at the last
        // value and does not count the signals.
        QSignalSpy titles(&shown.page, &DesignerPage::titleChanged);
        AnsweredFileDialogs dialogs;
        dialogs.answer = path;
        QVERIFY(shown.page.openProject());
        // The start folder is empty because init removed the last folder from the settings.
        QCOMPARE(dialogs.asked, (QStringList{QStringLiteral("打开工程"), QString(), QStringLiteral("Tamsel 工程 (*.qdsn)")}));
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.first(), (QList<QVariant>{QStringLiteral("已打开"), QStringLiteral("opened.qdsn"), false}));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(titles.last().at(0).toString(), QStringLiteral("opened.qdsn"));
        QVERIFY(shown.item(QStringLiteral("shown1")));
        QCOMPARE(shown.page.currentProject().appName, QStringLiteral("Opened"));
        QCOMPARE(shown.page.currentProject().filePath, path);
        // Relative asset paths are resolved against this folder, so it has to follow the project
        // that was opened.
        QCOMPARE(shown.scene()->assetBaseDir(), folder.filePath(QStringLiteral("sub")));
        QCOMPARE(storedRecent(), QStringList{path});
        QCOMPARE(QSettings().value(lastDirKey).toString(), folder.filePath(QStringLiteral("sub")));

        // The next dialog starts in the last project folder; a cancelled one changes nothing.
        dialogs.answer.clear();
        QVERIFY(!shown.page.openProject());
        // Opening stored the project's folder, and the second dialog starts there even though its
        // cancelled answer leads to nothing.
        QCOMPARE(dialogs.asked.value(1), folder.filePath(QStringLiteral("sub")));
        QVERIFY(shown.item(QStringLiteral("shown1")));
    }

    void saveAsSuggestsANameAndAddsTheSuffix_data()
    {
        QTest::addColumn<bool>("lastFolder");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("written");
        QTest::newRow("no suffix") << true << QStringLiteral("plain") << QStringLiteral("plain.qdsn");
        // A name that already has a suffix is kept as it is, so "other.json" does not become
        // "other.json.qdsn". The suffix is added just to a name without one.
        QTest::newRow("another suffix") << false << QStringLiteral("other.json") << QStringLiteral("other.json");
        QTest::newRow("already .qdsn") << true << QStringLiteral("kept.qdsn") << QStringLiteral("kept.qdsn");
    }
    void saveAsSuggestsANameAndAddsTheSuffix()
    {
        QFETCH(bool, lastFolder);
        QFETCH(QString, chosen);
        QTemporaryDir folder;
        if (lastFolder)
            QSettings().setValue(lastDirKey, folder.path());
        ShownDesignerPage shown;
        AnsweredFileDialogs dialogs;
        dialogs.answer = folder.filePath(chosen);
        QVERIFY(shown.page.saveAs());
        // The suggested name is the new project's app name plus the suffix. With no last folder
        // stored it is a bare file name.
        const QString suggested = lastFolder ? folder.filePath(QStringLiteral("上位机.qdsn")) : QStringLiteral("上位机.qdsn");
        QCOMPARE(dialogs.asked, (QStringList{QStringLiteral("保存工程"), suggested, QStringLiteral("Tamsel 工程 (*.qdsn)")}));
        QFETCH(QString, written);
        QVERIFY(QFileInfo::exists(folder.filePath(written)));
        QCOMPARE(shown.page.currentProject().filePath, folder.filePath(written));
        QVERIFY(!shown.page.isModified());
        QCOMPARE(shown.page.displayName(), written);

        // Save as offers the project's own file next time; a cancel saves nothing.
        dialogs.answer.clear();
        QVERIFY(!shown.page.saveAs());
        // Once the project has a file, that file is proposed and the app name no longer matters.
        QCOMPARE(dialogs.asked.value(1), folder.filePath(written));
    }

    void savingTellsThePreviewWhetherTheFileMoved()
    {
        QTemporaryDir folder;
        ShownDesignerPage shown;
        // The first save happens before the spies are created, so the counts below cover just the
        // later saves.
        QVERIFY(shown.page.saveTo(folder.filePath(QStringLiteral("first.qdsn"))));
        shown.change(QStringLiteral("p:a"));
        QSignalSpy changed(&shown.page, &DesignerPage::projectChanged);
        QSignalSpy revised(&shown.page, &DesignerPage::projectRevised);
        QSignalSpy notices(&shown.page, &DesignerPage::notify);
        QVERIFY(shown.page.save());
        // Saving to the same path leaves the project where it was, so there is a revision but no
        // projectChanged.
        QCOMPARE(changed.size(), 0);
        QCOMPARE(revised.size(), 1);
        QCOMPARE(notices.first(), (QList<QVariant>{QStringLiteral("已保存"), QStringLiteral("first.qdsn"), false}));
        // The history holds the opening state at 0 and the change at 1, and the saved mark moves
        // to the change.
        QCOMPARE(shown.page.savedHistoryIndex(), 1);
        QCOMPARE(shown.page.lastChangeLabel(), QString());

        AnsweredFileDialogs dialogs;
        dialogs.answer = folder.filePath(QStringLiteral("second.qdsn"));
        QVERIFY(shown.page.saveAs());
        QCOMPARE(changed.size(), 1);
        // A new path sends projectChanged with true in addition to the revision, even though the
        // folder is the same and the content is equal.
        QCOMPARE(changed.last().at(0).toBool(), true);
        QCOMPARE(revised.size(), 2);
        QCOMPARE(readDocument(folder.filePath(QStringLiteral("second.qdsn"))),
                 readDocument(folder.filePath(QStringLiteral("first.qdsn"))));
        // The saved step equals the file: a change that restores it records nothing new.
        shown.page.recordChange(QStringLiteral("p:b"));
        QCOMPARE(shown.page.historySteps().size(), qsizetype(2));
        QVERIFY(!shown.page.isModified());
    }

    void assetPathsFollowTheProjectIntoAnotherFolder()
    {
        QTemporaryDir root;
        const QString folderA = root.filePath(QStringLiteral("A"));
        const QString folderB = root.filePath(QStringLiteral("B"));
        // A and B are siblings, so a path from B to a file in A has to go up one level:
        // "images/logo.png" in A becomes "../A/images/logo.png" in B.
        QVERIFY(QDir().mkpath(folderA + QStringLiteral("/images")));
        QVERIFY(QDir().mkpath(folderB));
        QImage picture(8, 8, QImage::Format_ARGB32);
        picture.fill(Qt::red);
        QVERIFY(picture.save(folderA + QStringLiteral("/images/logo.png")));
        QVERIFY(picture.save(folderA + QStringLiteral("/icon.png")));
        const QString absolute = folderA + QStringLiteral("/images/logo.png");
        // image1 names the picture relative to the project and image2 names the same file
        // absolutely. The first path must be rewritten by the move and the second must not.
        Project stored = projectWith({widgetNode("ImageDisplay", "image1", {{"imagePath", "images/logo.png"}}),
                                      widgetNode("ImageDisplay", "image2", {{"imagePath", absolute}},
                                                 {{"x", 200}, {"y", 20}, {"w", 120}, {"h", 80}})});
        stored.icon = QStringLiteral("icon.png");
        QVERIFY(stored.saveForEditing(folderA + QStringLiteral("/proj.qdsn")));

        // The braces matter: with round brackets this line would declare a function instead of a
        // page.
        ShownDesignerPage shown{QJsonArray()};
        QVERIFY(shown.page.openProject(folderA + QStringLiteral("/proj.qdsn")));
        // Looks the item up at every call, so no pointer is kept across an undo that may rebuild
        // the canvas. A null image means that the widget is of another kind or did not find its
        // file.
        const auto imageOf = [&shown] {
            auto *widget = dynamic_cast<ImageWidget *>(shown.item(QStringLiteral("image1"))->hostedWidget());
            return widget ? widget->image() : QImage();
        };
        QVERIFY(!imageOf().isNull());
        // Adds a second history step, so the check below covers more than the current state. It
        // changes the item with the absolute path and leaves image1 alone.
        shown.item(QStringLiteral("image2"))->setPropertyValue(QStringLiteral("opacity"), 0.5);
        shown.page.recordChange(QStringLiteral("p:opacity"));
        QCOMPARE(shown.page.historySteps().size(), qsizetype(2));

        QSignalSpy changed(&shown.page, &DesignerPage::projectChanged);
        QVERIFY(shown.page.saveTo(folderB + QStringLiteral("/proj.qdsn")));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first().at(0).toBool(), true);

        const QJsonObject written = readDocument(folderB + QStringLiteral("/proj.qdsn"));
        const QJsonArray widgets = written.value(QLatin1String("widgets")).toArray();
        const auto pathOf = [](const QJsonArray &nodes, int index) {
            return nodes.at(index).toObject().value(QLatin1String("properties")).toObject().value(QLatin1String("imagePath")).toString();
        };
        QCOMPARE(pathOf(widgets, 0), QStringLiteral("../A/images/logo.png"));
        QCOMPARE(pathOf(widgets, 1), absolute);
        QCOMPARE(written.value(QLatin1String("icon")).toString(), QStringLiteral("../A/icon.png"));
        QCOMPARE(shown.page.currentProject().icon, QStringLiteral("../A/icon.png"));
        QCOMPARE(shown.item(QStringLiteral("image1"))->properties.value(QLatin1String("imagePath")).toString(),
                 QStringLiteral("../A/images/logo.png"));
        QCOMPARE(shown.scene()->assetBaseDir(), folderB);
        // Earlier steps have to be rewritten as well. A step that still said "images/logo.png"
        // would, after an undo, be looked up in B, where there is no such file.
        for (const DesignerPage::HistoryStep &step : shown.page.historySteps()) {
            QCOMPARE(pathOf(step.document.value(QLatin1String("widgets")).toArray(), 0), QStringLiteral("../A/images/logo.png"));
            QCOMPARE(pathOf(step.document.value(QLatin1String("widgets")).toArray(), 1), absolute);
            QCOMPARE(step.document.value(QLatin1String("icon")).toString(), QStringLiteral("../A/icon.png"));
        }
        // The current step equals the written file, so the rewritten paths do not make the project
        // look modified.
        QCOMPARE(shown.page.historySteps().at(1).document, written);

        shown.page.undo();
        QCOMPARE(shown.item(QStringLiteral("image1"))->properties.value(QLatin1String("imagePath")).toString(),
                 QStringLiteral("../A/images/logo.png"));
        // The picture loads only when the restored path and the asset folder fit together, so this
        // checks the undo beyond comparing strings.
        QVERIFY(!imageOf().isNull());
        QCOMPARE(shown.page.currentProject().icon, QStringLiteral("../A/icon.png"));
    }

    void theRecentListIsCleanedAndWrittenBack()
    {
        QTemporaryDir folder;
        const QString a = folder.filePath(QStringLiteral("a.qdsn"));
        const QString b = folder.filePath(QStringLiteral("b.qdsn"));
        writeFileInFolder(a, "{}");
        writeFileInFolder(b, "{}");
        // The folder x has to exist, since some systems refuse to resolve "x/.." through a missing
        // folder.
        QVERIFY(QDir().mkpath(folder.filePath(QStringLiteral("x"))));
        // Of the four entries the missing file and the second a are dropped, and x/../b.qdsn is
        // shortened to the plain path of b, which leaves a and b in their old order.
        QSettings().setValue(recentKey, QStringList{a, folder.filePath(QStringLiteral("missing.qdsn")), a,
                                                    folder.filePath(QStringLiteral("x/../b.qdsn"))});
        QCOMPARE(DesignerPage::loadRecentProjects(), (QStringList{a, b}));
        // The cleaned list is stored too, so the dropped entries do not come back at the next
        // load.
        QCOMPARE(storedRecent(), (QStringList{a, b}));
    }

    void rememberingKeepsTenMostRecentFirst()
    {
        QTemporaryDir folder;
        QStringList paths;
        // Eleven files for a list of ten: p0, the oldest, falls out, and what remains runs from
        // p10 down to p1.
        for (int index = 0; index < 11; ++index) {
            paths.append(folder.filePath(QStringLiteral("p%1.qdsn").arg(index)));
            writeFileInFolder(paths.last(), "{}");
            DesignerPage::rememberProjectPath(paths.last());
        }
        QStringList expected;
        for (int index = 10; index >= 1; --index)
            expected.append(paths.at(index));
        QCOMPARE(storedRecent(), expected);

        // Remembering a path that is already listed moves it to the front. The length stays ten
        // and no second entry appears.
        DesignerPage::rememberProjectPath(paths.at(5));
        expected.removeAll(paths.at(5));
        expected.prepend(paths.at(5));
        QCOMPARE(storedRecent(), expected);
        QCOMPARE(QSettings().value(lastDirKey).toString(), folder.path());
    }

    void theRecentMenuOpensAndClears()
    {
        QTemporaryDir folder;
        // The project lies in a sub-folder with a known name, because the menu shows the folder in
        // brackets after the file name.
        const QString path = folder.filePath(QStringLiteral("sub/menu.qdsn"));
        QDir().mkpath(folder.filePath(QStringLiteral("sub")));
        QVERIFY(projectWith({widgetNode("Label", "fromMenu", {{"text", "menu"}})}).saveForEditing(path));
        DesignerPage::rememberProjectPath(path);
        ShownDesignerPage shown;

        shown.page.showRecentProjectsMenu(QPoint(0, 0));
        auto *menu = shown.page.findChild<LumoraQt::RoundMenu *>(QStringLiteral("recentProjectsMenu"));
        QVERIFY(menu);
        QList<QAction *> actions = menu->menuActions();
        QStringList texts;
        for (const QAction *action : std::as_const(actions))
            if (!action->isSeparator())
                texts.append(action->text());
        QCOMPARE(texts, (QStringList{QStringLiteral("menu.qdsn  (sub)"), QStringLiteral("清空最近列表")}));
        // The entry shows just the file and its folder, so the tool tip carries the full path that
        // tells equal names apart.
        QCOMPARE(actions.first()->toolTip(), QDir::toNativeSeparators(path));
        actions.first()->trigger();
        menu->close();
        // The project may be opened after the menu has closed, from the event loop, so the check
        // waits for its label to appear.
        QTRY_VERIFY(shown.item(QStringLiteral("fromMenu")));

        shown.page.showRecentProjectsMenu(QPoint(10, 10));
        menu = shown.page.findChild<LumoraQt::RoundMenu *>(QStringLiteral("recentProjectsMenu"));
        QVERIFY(menu);
        actions = menu->menuActions();
        // The entry that clears the list is the last one.
        actions.last()->trigger();
        menu->close();
        // The key itself is removed, not stored as an empty list, while the last folder survives,
        // so the next file dialog still starts there.
        QVERIFY(!QSettings().contains(recentKey));
        QCOMPARE(QSettings().value(lastDirKey).toString(), folder.filePath(QStringLiteral("sub")));
        // Waits until the old menu is gone, because the next one has the same object name and
        // findChild could otherwise return the old one.
        QTRY_VERIFY(!shown.page.findChild<LumoraQt::RoundMenu *>(QStringLiteral("recentProjectsMenu")));

        shown.page.showRecentProjectsMenu(QPoint(10, 10));
        menu = shown.page.findChild<LumoraQt::RoundMenu *>(QStringLiteral("recentProjectsMenu"));
        QVERIFY(menu);
        actions = menu->menuActions();
        // With no projects left there is nothing to clear either, so a single disabled entry
        // explains the empty list.
        QCOMPARE(actions.size(), 1);
        QCOMPARE(actions.first()->text(), QStringLiteral("暂无最近打开的工程"));
        QVERIFY(!actions.first()->isEnabled());
        menu->close();
    }

    void openIssuesAfterASaveComeAsAWarning()
    {
        QTemporaryDir folder;
        QJsonArray widgets;
        // Each label is bound to a key that the project does not define, which gives one issue per
        // label. They are 40 high at y 60, 120 and 180, so they do not overlap.
        for (int index = 1; index <= 3; ++index)
            widgets.append(QJsonObject{{"id", QStringLiteral("label%1").arg(index)},
                                       {"type", "Label"},
                                       {"geometry", QJsonObject{{"x", 20}, {"y", 60 * index}, {"w", 120}, {"h", 40}}},
                                       {"properties", QJsonObject{{"text", "t"}}},
                                       {"binding", QJsonObject{{"parseMode", "工程数据点"}, {"key", QStringLiteral("missing%1").arg(index)}}}});
        ShownDesignerPage shown(widgets);
        // Collected from the same snapshot before saving, so the warning can be compared with the
        // real message and its order, not with a copied text.
        const QList<ProjectIssue> issues = collectProjectIssues(shown.page.snapshot());
        QCOMPARE(issues.size(), 3);
        QSignalSpy warnings(&shown.page, &DesignerPage::warning);
        QSignalSpy notices(&shown.page, &DesignerPage::notify);
        QVERIFY(shown.page.saveTo(folder.filePath(QStringLiteral("issues.qdsn"))));
        // Open issues do not stop the save: the usual notice appears, and one warning follows that
        // gives the count in its title and the first issue as its text.
        QCOMPARE(noticeTitles(notices), QStringList{QStringLiteral("已保存")});
        QCOMPARE(warnings.size(), 1);
        QCOMPARE(warnings.first().at(0).toString(), QStringLiteral("已保存工程，仍有 3 项配置待完善"));
        QCOMPARE(warnings.first().at(1).toString(), issues.first().message);
    }

private:
    // Holds the settings for the whole run and deletes the folder when the test object is
    // destroyed.
    QTemporaryDir m_settings;
    HmiWidgetFactory m_previousFactory;
};

TMSL_TEST_MAIN(TestDesignerPageFiles)
#include "tst_designer_page_files.moc"
