// The project logic workspace over a live project whose recorded edits call refresh, as the studio
// wires it: which pages a change reaches, navigation between the hosted pages, the window button
// and the commit of a half-typed field.
#include "designer/data/project_logic_workspace.h"

#include "designer/data/data_points_page.h"
#include "designer/logic/alarms_page.h"
#include "kit/pivot/segmented_widget.h"
#include "tests/designer/data/points_page_fixture.h"
#include "tests/support/test_main.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMetaMethod>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>

using namespace tmsl;
using namespace tmsl::test;

using Page = ProjectLogicWorkspace::Page;
using PageList = QList<ProjectLogicWorkspace::Page>;
using ProjectChange = std::function<void(Project &)>;
// The refresh table stores these two types as column data, and addColumn and QFETCH pass such data
// through Qt's metatype system. The macro specialises a Qt template, so it has to stay at global
// scope, outside the anonymous namespace.
Q_DECLARE_METATYPE(PageList)
Q_DECLARE_METATYPE(ProjectChange)

namespace {

Project workspaceProject()
{
    Project project = pointsProject(R"([{"name": "T1", "initialValue": 0}, {"name": "T2", "initialValue": 0}])",
                                    R"([{"id": "btn1", "type": "PushButton"}])",
                                    R"([{"id": "A1", "condition": "T[\u0022T1\u0022] > 5", "level": 1}])");
    // tpl1 comes second both by key and by name, so a test that finds it selected can't be seeing
    // a default selection of the first row.
    project.frameTemplates = objectFromJson(R"({"tpl0": {"name": "A first", "parser": "hex", "fields": []},
                                                       "tpl1": {"name": "Frame one", "parser": "hex", "fields": []}})");
    return project;
}

// Puts the workspace in a real window over the fixture's project. The edit callback captures this,
// so an instance must stay at the address where it was built.
struct HostedWorkspace {
    HostedWorkspace() : fixture(workspaceProject())
    {
        window = std::make_unique<QWidget>();
        window->resize(1500, 900);
        ProjectEdits edits = fixture.edits();
        // Taken by value before edits.apply is replaced below. Calling edits.apply from inside the
        // new lambda would call the lambda itself.
        const auto apply = edits.apply;
        // Refreshes only when the edit recorded a step: going from 3 steps to 4 refreshes, staying
        // at 3 does not. The null test covers an edit applied while the workspace constructor is
        // still running, because the pointer is assigned only after that returns.
        edits.apply = [this, apply](const ProjectChange &edit, const QString &label) {
            const qsizetype before = fixture.steps.size();
            apply(edit, label);
            if (workspace && fixture.steps.size() != before)
                workspace->refresh();
        };
        auto *layout = new QVBoxLayout(window.get());
        // The window owns the workspace as its parent; the QPointer member only observes it.
        workspace = new ProjectLogicWorkspace(edits, window.get());
        layout->addWidget(workspace);
        window->show();
        window->activateWindow();
        // Keyboard focus needs an active window. A failure here only warns, so tests that don't
        // depend on focus can still run on a desktop that refuses activation.
        if (!QTest::qWaitForWindowActive(window.get()))
            qWarning("window not active");
    }

    QString tab() const
    {
        return workspace->findChild<LumoraQt::SegmentedWidget *>(QStringLiteral("projectLogicTabs"))->currentItem();
    }
    // Read from the stack and not derived from tab(), so a test can catch the tab bar and the
    // visible page drifting apart. The lookup has no object name and relies on the workspace's own
    // stack being found ahead of any stack inside a page.
    int stackIndex() const { return workspace->findChild<QStackedWidget *>()->currentIndex(); }
    DataPointsPage *pointsPage() const { return workspace->findChild<DataPointsPage *>(); }

    // Declared before the window so that it is destroyed after it: the workspace dies with the
    // window while the fixture behind its edits still exists.
    ProjectEditsFixture fixture;
    std::unique_ptr<QWidget> window;
    QPointer<ProjectLogicWorkspace> workspace;
};

} // namespace

// Qt Test runs each private slot as a test, except that a slot ending in _data fills the table for
// the test of the same name. Q_OBJECT in a .cpp file is why the .moc is included at the end.
class ProjectLogicWorkspaceTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void constructionShowsThePointsTabAndRefreshesEveryPage();
    void refreshReachesOnlyThePagesAChangeConcerns_data();
    void refreshReachesOnlyThePagesAChangeConcerns();
    void theTwoSignalsAreTheOnlyMetaMethods();
    void navigateShowsTheOwner_data();
    void navigateShowsTheOwner();
    void openSwitchesTabAndSelects();
    void alarmPointRequestOpensThePoint();
    void windowButtonTextFollowsTheFloatingState();
    void commitPendingFieldFinishesOnlyWorkspaceFields();
};

void ProjectLogicWorkspaceTest::constructionShowsThePointsTabAndRefreshesEveryPage()
{
    HostedWorkspace hosted;
    QCOMPARE(hosted.tab(), QStringLiteral("points"));
    QCOMPARE(hosted.stackIndex(), 0);
    QCOMPARE(hosted.workspace->objectName(), QStringLiteral("projectLogicWorkspace"));
    // The comparison is ordered, so the pages must be reported in this sequence. The outer
    // parentheses keep the commas in the braces from splitting the macro's arguments.
    QCOMPARE(hosted.workspace->refreshedPages(), (PageList{Page::Points, Page::Alarms, Page::Frames, Page::Rules}));
    QVERIFY(hosted.workspace->findChild<QAbstractButton *>(QStringLiteral("toggleProjectLogicWindow")));
    const QMargins margins = hosted.workspace->layout()->contentsMargins();
    QCOMPARE(margins, QMargins(16, 12, 16, 14));
    QCOMPARE(hosted.workspace->layout()->spacing(), 10);
}

// Each row pairs a change to the project with the exact, ordered list of pages the next refresh
// must report. Points and Alarms appear in every row that reaches a page at all; the rows differ
// in whether Frames or Rules joins them.
void ProjectLogicWorkspaceTest::refreshReachesOnlyThePagesAChangeConcerns_data()
{
    QTest::addColumn<ProjectChange>("change");
    QTest::addColumn<PageList>("pages");

    // Replaces a whole logic list. The returned lambda keeps the list name as a bare pointer, so
    // callers must pass a string literal; the rows are copied.
    const auto setLogic = [](const char *list, const QByteArray &rows) {
        return [list, rows](Project &project) { project.logic.insert(QLatin1String(list), arrayFromJson(rows)); };
    };
    QTest::newRow("nothing") << ProjectChange([](Project &) {}) << PageList{};
    QTest::newRow("name, icon, canvas, grid and bit profiles")
        << ProjectChange([](Project &project) {
               project.appName = QStringLiteral("Other");
               project.icon = QStringLiteral("icon.png");
               project.canvasWidth += 100;
               project.canvasHeight += 50;
               project.gridSize += 5;
               project.bitProfiles.insert(QStringLiteral("p"), QJsonObject{{QStringLiteral("bits"), 8}});
           })
        << PageList{};
    QTest::newRow("file path") << ProjectChange(
        [](Project &project) { project.filePath = QStringLiteral("/tmp/other.qdsn"); })
                               << PageList{Page::Points, Page::Alarms};
    // Only the condition differs from the starting project, T2 in place of T1, so an alarm with an
    // unchanged id still counts as a change.
    QTest::newRow("an alarm") << ProjectChange(
        setLogic("alarms", R"([{"id": "A1", "condition": "T[\u0022T2\u0022] > 5", "level": 1}])"))
                              << PageList{Page::Points, Page::Alarms};
    QTest::newRow("a point") << ProjectChange(
        setLogic("points", R"([{"name": "T1", "initialValue": 0, "unit": "V"}, {"name": "T2", "initialValue": 0}])"))
                             << PageList{Page::Points, Page::Alarms, Page::Rules};
    QTest::newRow("a frame template") << ProjectChange([](Project &project) {
        project.frameTemplates.insert(QStringLiteral("tpl2"), objectFromJson(R"({"name": "Two", "parser": "hex"})"));
    }) << PageList{Page::Points, Page::Alarms, Page::Frames};
    QTest::newRow("a widget") << ProjectChange(
        [](Project &project) { project.widgets = arrayFromJson(R"([{"id": "btn2", "type": "PushButton"}])"); })
                              << PageList{Page::Points, Page::Alarms, Page::Rules};
    QTest::newRow("enum tables") << ProjectChange([](Project &project) {
        project.enumTables.insert(QStringLiteral("e"), QStringLiteral("1=On"));
    }) << PageList{Page::Points, Page::Alarms};
}

// The change is written straight into the project, past edits.apply, so nothing refreshes until
// the explicit call. refreshedPages describes the latest refresh only: the "nothing" row expects
// an empty list although construction had reported four pages.
void ProjectLogicWorkspaceTest::refreshReachesOnlyThePagesAChangeConcerns()
{
    QFETCH(ProjectChange, change);
    QFETCH(PageList, pages);
    HostedWorkspace hosted;
    change(hosted.fixture.project);
    hosted.workspace->refresh();
    QCOMPARE(hosted.workspace->refreshedPages(), pages);
    // The cached snapshot is the new one: a second refresh reaches nothing.
    hosted.workspace->refresh();
    QCOMPARE(hosted.workspace->refreshedPages(), PageList{});
}

// methodOffset skips inherited methods, leaving what the class itself declares, in order. Adding a
// signal, slot or Q_INVOKABLE to the workspace changes this list and fails the test.
void ProjectLogicWorkspaceTest::theTwoSignalsAreTheOnlyMetaMethods()
{
    const QMetaObject &meta = ProjectLogicWorkspace::staticMetaObject;
    QStringList own;
    for (int index = meta.methodOffset(); index < meta.methodCount(); ++index)
        own.append(QString::fromLatin1(meta.method(index).methodSignature()));
    QCOMPARE(own, (QStringList{"floatRequested()", "canvasRequested(QString)"}));
}

// The kinds are plain integers cast to ProjectOwnerKind, so the rows also pin the enum's numeric
// values. An empty canvas column means no canvas request is expected.
void ProjectLogicWorkspaceTest::navigateShowsTheOwner_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("tab");
    QTest::addColumn<QString>("canvas");

    QTest::newRow("point") << 0 << "T2" << "points" << QString();
    QTest::newRow("alarm") << 1 << "A1" << "alarms" << QString();
    QTest::newRow("rule") << 2 << "R1" << "rules" << QString();
    QTest::newRow("widget stays on the tab") << 3 << "btn1" << "frames" << "btn1";
    QTest::newRow("unknown kind") << 7 << "x" << "frames" << QString();
}

void ProjectLogicWorkspaceTest::navigateShowsTheOwner()
{
    QFETCH(int, kind);
    QFETCH(QString, id);
    QFETCH(QString, tab);
    QFETCH(QString, canvas);
    HostedWorkspace hosted;
    // Starting on "frames" makes staying put visible: the widget and unknown-kind rows expect this
    // tab, the other rows a different one.
    hosted.workspace->open(QStringLiteral("frames"), QString());
    QSignalSpy canvasSpy(hosted.workspace.data(), &ProjectLogicWorkspace::canvasRequested);
    hosted.workspace->navigate(ProjectOwnerKind(kind), id, QString());
    QCOMPARE(hosted.tab(), tab);
    // The list repeats the stack's page order, so "alarms" must give index 1 and "rules" index 3.
    QCOMPARE(hosted.stackIndex(), QStringList({"points", "alarms", "frames", "rules"}).indexOf(tab));
    QCOMPARE(canvasSpy.size(), canvas.isEmpty() ? 0 : 1);
    if (!canvas.isEmpty())
        QCOMPARE(canvasSpy.constFirst().constFirst().toString(), canvas);
    if (kind == 0)
        QCOMPARE(hosted.pointsPage()->selection(), QList<QString>{id});
    if (kind == 1) {
        auto *alarms = hosted.workspace->findChild<QTableWidget *>(QStringLiteral("projectAlarms"));
        // Without a current item the row would be -1 and item() would return null, so this check
        // has to come before the next line.
        QVERIFY(alarms->currentItem());
        QCOMPARE(alarms->item(alarms->currentRow(), 0)->text(), id);
    }
}

void ProjectLogicWorkspaceTest::openSwitchesTabAndSelects()
{
    HostedWorkspace hosted;
    // An empty tab name and an unknown one both leave the current tab alone, even with an id
    // supplied.
    hosted.workspace->open(QString(), QStringLiteral("x"));
    QCOMPARE(hosted.tab(), QStringLiteral("points"));
    hosted.workspace->open(QStringLiteral("nowhere"), QStringLiteral("x"));
    QCOMPARE(hosted.tab(), QStringLiteral("points"));
    QCOMPARE(hosted.stackIndex(), 0);

    hosted.workspace->open(QStringLiteral("alarms"), QString());
    QCOMPARE(hosted.tab(), QStringLiteral("alarms"));
    hosted.workspace->open(QStringLiteral("points"), QString());
    QCOMPARE(hosted.tab(), QStringLiteral("points"));
    QVERIFY(hosted.pointsPage()->selection().isEmpty());

    hosted.workspace->open(QStringLiteral("frames"), QStringLiteral("tpl1"));
    QCOMPARE(hosted.tab(), QStringLiteral("frames"));
    QCOMPARE(hosted.stackIndex(), 2);
    // Searched inside page 2 because other pages hold tables too. The template id is read from the
    // user role of column 0, not from the displayed text.
    auto *templates = hosted.workspace->findChild<QStackedWidget *>()->widget(2)->findChild<QTableWidget *>();
    QVERIFY(templates && templates->currentRow() >= 0);
    QCOMPARE(templates->item(templates->currentRow(), 0)->data(Qt::UserRole).toString(), QStringLiteral("tpl1"));

    hosted.workspace->open(QStringLiteral("alarms"), QStringLiteral("A1"));
    QCOMPARE(hosted.stackIndex(), 1);
    auto *alarms = hosted.workspace->findChild<QTableWidget *>(QStringLiteral("projectAlarms"));
    QCOMPARE(alarms->item(alarms->currentRow(), 0)->text(), QStringLiteral("A1"));
}

// Emits the alarms page's signal directly in place of a user action. Opening the point this way
// must select it without putting the cursor in its name field; having no focus widget at all is
// accepted, as happens when the window is not active.
void ProjectLogicWorkspaceTest::alarmPointRequestOpensThePoint()
{
    HostedWorkspace hosted;
    hosted.workspace->open(QStringLiteral("alarms"), QString());
    Q_EMIT hosted.workspace->findChild<AlarmsPage *>()->pointRequested(QStringLiteral("T1"));
    QCOMPARE(hosted.tab(), QStringLiteral("points"));
    QCOMPARE(hosted.pointsPage()->selection(), QList<QString>{QStringLiteral("T1")});
    QWidget *focused = QApplication::focusWidget();
    QVERIFY(!focused || focused->objectName() != QLatin1String("pointName"));
}

// The label reads "open in a separate window" while docked and "return to the main window" while
// floating. The test calls setFloating itself, in both directions, and checks the label after each
// call.
void ProjectLogicWorkspaceTest::windowButtonTextFollowsTheFloatingState()
{
    HostedWorkspace hosted;
    auto *button = hosted.workspace->findChild<QAbstractButton *>(QStringLiteral("toggleProjectLogicWindow"));
    QCOMPARE(button->text(), QStringLiteral("独立窗口打开"));
    QSignalSpy floatSpy(hosted.workspace.data(), &ProjectLogicWorkspace::floatRequested);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(floatSpy.size(), 1);
    hosted.workspace->setFloating(true);
    QCOMPARE(button->text(), QStringLiteral("收回主窗口"));
    hosted.workspace->setFloating(false);
    QCOMPARE(button->text(), QStringLiteral("独立窗口打开"));
}

void ProjectLogicWorkspaceTest::commitPendingFieldFinishesOnlyWorkspaceFields()
{
    HostedWorkspace hosted;
    hosted.workspace->open(QStringLiteral("points"), QStringLiteral("T1"));
    auto *name = hosted.workspace->findChild<QLineEdit *>(QStringLiteral("pointName"));
    QVERIFY(name);
    name->setFocus();
    // Focus can arrive late, so this polls. The spy is created only afterwards, which leaves the
    // single counted signal to commitPendingField.
    QTRY_COMPARE(QApplication::focusWidget(), name);
    QSignalSpy finished(name, &QLineEdit::editingFinished);
    hosted.workspace->commitPendingField();
    QCOMPARE(finished.size(), 1);

    // Another line edit of the workspace.
    auto *search = hosted.workspace->findChild<QLineEdit *>(QStringLiteral("pointSearch"));
    // Moving focus here may finish the name field, but this spy listens to the search field alone,
    // so its count stays 0 unless the commit wrongly reaches it.
    QSignalSpy searchFinished(search, &QLineEdit::editingFinished);
    search->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), search);
    hosted.workspace->commitPendingField();
    QCOMPARE(searchFinished.size(), 0);

    // A "pointName" outside the workspace.
    auto *outside = new QLineEdit(hosted.window.get());
    outside->setObjectName(QStringLiteral("pointName"));
    hosted.window->layout()->addWidget(outside);
    outside->show();
    QSignalSpy outsideFinished(outside, &QLineEdit::editingFinished);
    outside->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), outside);
    hosted.workspace->commitPendingField();
    QCOMPARE(outsideFinished.size(), 0);
}

TMSL_TEST_MAIN(ProjectLogicWorkspaceTest)
#include "tst_project_logic_workspace.moc"
