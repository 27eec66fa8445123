// The project data page with the real workspace and a real design page: edits through the design
// page's history, floating in a window of its own and docking back, the silent shutdown, a design
// page that goes first, and the way back to the canvas.

#include "studio/project_data_page.h"

#include "designer/data/project_logic_workspace.h"
#include "kit/window/lumora_window.h"
#include "kit/window/title_bar.h"
#include "kit/button/button.h"
#include "studio/designer_page.h"
#include "tests/studio/designer_page_fixture.h"
#include "tests/support/test_main.h"

#include <QAbstractButton>
#include <QDir>
#include <QGraphicsView>
#include <QLayout>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTableView>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// A canvas larger than the view with the widget "w1" far from the middle, and that many points.
Project dataProject(int pointCount)
{
    // w1 spans x 2000 to 2120 and y 1300 to 1340, so its centre is near (2060, 1320) while the
    // canvas middle is (1500, 1000). A view that was never centred on w1 can therefore be told
    // from one that was.
    Project project;
    project.canvasWidth = 3000;
    project.canvasHeight = 2000;
    project.widgets = QJsonArray{widgetNode("Label", "w0"),
                                 widgetNode("Label", "w1", {}, {{"x", 2000}, {"y", 1300}, {"w", 120}, {"h", 40}})};
    QJsonArray points;
    // Names run from P0 to P(pointCount - 1): the default of 3 gives P0, P1 and P2, so P9 is free
    // for a test to add. A count of 0 leaves an empty array.
    for (int index = 0; index < pointCount; ++index)
        points.append(QJsonObject{{"name", QStringLiteral("P%1").arg(index)}, {"initialValue", 0}});
    project.logic.insert(QStringLiteral("points"), points);
    return project;
}

QString windowButtonText(const ProjectDataPage &page)
{
    // The search starts at the workspace and not at the page, because a detached workspace sits in
    // another window and is no longer a descendant of the page.
    return page.logicWorkspace()->findChild<QPushButton *>(QStringLiteral("toggleProjectLogicWindow"))->text();
}

QTableView *pointTable(const ProjectDataPage &page)
{
    // Looked up through the workspace as well, so the same table is found docked and floating.
    return page.logicWorkspace()->findChild<QTableView *>(QStringLiteral("projectDataPoints"));
}

// A design page with its data page, both shown as windows of their own.
struct DataPages {
    // Held by a plain pointer because one test deletes the design page ahead of the data page. It
    // is declared first since the initializer of data already uses it.
    DesignerPage *design = new DesignerPage;
    ProjectDataPage data{design};
    // Both spies come after data, so they are attached before the constructor body runs and go
    // away before the page they watch. Nothing else is connected to these signals here: a request
    // is counted, but no page is switched.
    QSignalSpy showDesign{&data, &ProjectDataPage::showDesignRequested};
    QSignalSpy showData{&data, &ProjectDataPage::showDataRequested};

    // The default page size is below 1060 by 660 in both directions, so a plain detach also
    // exercises the minimum window size.
    explicit DataPages(int pointCount = 3, QSize size = {800, 500})
    {
        design->resize(1200, 800);
        design->show();
        // The data page already exists when the project is loaded, so its workspace has to take up
        // the points after its own construction.
        design->load(dataProject(pointCount));
        data.resize(size);
        data.show();
        QVERIFY(QTest::qWaitForWindowExposed(&data));
    }

    ~DataPages()
    {
        // Members are destroyed only after this body, so the design page goes before the data
        // page. Shutting down first folds a floating window back while the design page is still
        // there. It runs in every test using this fixture, so it must also cope with a docked
        // page, a second call and a design page already gone.
        data.shutdown();
        delete design;
    }

    // The stack shows either the workspace or the placeholder. The cast gives null if the page
    // ever uses another kind of layout.
    QStackedLayout *stack() const { return qobject_cast<QStackedLayout *>(data.layout()); }
    QWidget *placeholder() const { return data.findChild<QWidget *>(QStringLiteral("projectLogicPlaceholder")); }
};

} // namespace

// Each test builds its own pages, so no state passes from one to the next. A slot ending in _data
// supplies the rows for the test of the same name.
class TestProjectDataPage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void workspaceEditsAreStepsOfTheDesignPage()
    {
        DataPages pages;
        QCOMPARE(pages.stack()->currentWidget(), pages.data.logicWorkspace());
        QCOMPARE(windowButtonText(pages.data), QStringLiteral("独立窗口打开"));
        QCOMPARE(pointTable(pages.data)->model()->rowCount(), 3);

        QTest::mouseClick(pages.data.findChild<QPushButton *>(QStringLiteral("addPoint")), Qt::LeftButton);

        // One entry for the loaded project and one for the click. A count of 3 would mean that a
        // single click was recorded twice.
        QCOMPARE(pages.design->historySteps().size(), 2);
        QCOMPARE(pages.design->currentProject().logic.value("points").toArray().size(), 4);
        // The revision reached the workspace, which shows the new point.
        QCOMPARE(pointTable(pages.data)->model()->rowCount(), 4);
        // No refresh is called here: the undo alone has to bring the table from 4 rows back to 3.
        pages.design->undo();
        QCOMPARE(pointTable(pages.data)->model()->rowCount(), 3);
    }

    // A revision made while the workspace was hidden shows once it is shown again, and in what a
    // request to open an item finds, shown or not.
    void aHiddenWorkspaceCatchesUpWithRevisions_data()
    {
        QTest::addColumn<bool>("byOpen");
        QTest::newRow("shown again") << false;
        QTest::newRow("opened") << true;
    }

    void aHiddenWorkspaceCatchesUpWithRevisions()
    {
        QFETCH(bool, byOpen);
        DataPages pages;
        // Hiding comes before the edit, so the revision arrives while the workspace is not
        // visible.
        pages.data.hide();
        pages.design->applyProjectEdit(
            [](Project &project) {
                QJsonArray points = project.logic.value("points").toArray();
                points.append(QJsonObject{{"name", "P9"}, {"initialValue", 1}});
                project.logic.insert(QStringLiteral("points"), points);
            },
            QString());
        // Checking the project first separates a failed edit from a workspace that did not catch
        // up.
        QCOMPARE(pages.design->currentProject().logic.value("points").toArray().size(), 4);
        // Opening a docked item only asks for the page, and nobody answers that request here. The
        // page is thus still hidden when the rows are counted, and the new point must be in the
        // table all the same.
        if (byOpen)
            pages.data.open(QStringLiteral("points"), QStringLiteral("P9"));
        else
            pages.data.show();
        QCOMPARE(pointTable(pages.data)->model()->rowCount(), 4);
        // In the "opened" row this is the first time the page is shown again. The undo then checks
        // that a workspace which has caught up goes on following revisions.
        pages.data.show();
        pages.design->undo();
        QCOMPARE(pointTable(pages.data)->model()->rowCount(), 3);
    }

    void detachingOpensAWindowOfAtLeast1060By660_data()
    {
        QTest::addColumn<QSize>("pageSize");
        QTest::addColumn<QSize>("windowSize");
        QTest::newRow("small page") << QSize(800, 500) << QSize(1060, 660);
        QTest::newRow("large page") << QSize(1400, 900) << QSize(1400, 900);
        // Width and height are raised separately: 1200 is above 1060 and stays, 500 is below 660
        // and becomes 660.
        QTest::newRow("wide but low page") << QSize(1200, 500) << QSize(1200, 660);
    }

    void detachingOpensAWindowOfAtLeast1060By660()
    {
        QFETCH(QSize, pageSize);
        QFETCH(QSize, windowSize);
        DataPages pages(3, pageSize);
        pages.data.detach();

        auto *window = qobject_cast<LumoraQt::LumoraWidget *>(pages.data.floatingDataWindow());
        QVERIFY(window);
        QCOMPARE(window->objectName(), QStringLiteral("projectLogicFloatingWindow"));
        QCOMPARE(window->windowTitle(), QStringLiteral("工程数据"));
        QVERIFY(window->isWindow());
        QVERIFY(window->isVisible());
        QCOMPARE(window->size(), windowSize);
        // A border of 6 runs round the content, and the top adds the height of the title bar so
        // that the workspace starts below it.
        QCOMPARE(window->layout()->contentsMargins(), QMargins(6, window->titleBar()->height() + 6, 6, 6));
        QCOMPARE(pages.data.logicWorkspace()->window(), window);
        QCOMPARE(pages.stack()->currentWidget(), pages.placeholder());
        QCOMPARE(windowButtonText(pages.data), QStringLiteral("收回主窗口"));
        QCOMPARE(pages.showDesign.size(), 1);
        QCOMPARE(pages.showData.size(), 0);
        QCOMPARE(QApplication::activeWindow(), window);
        // The project actions travel with the workspace.
        QVERIFY(window->actions().contains(pages.design->undoProjectAction()));

        // Detaching again only brings the window forward.
        pages.data.detach();
        // The same pointer and an unchanged count of 1 show that neither a second window nor a
        // second request was made.
        QCOMPARE(pages.data.floatingDataWindow(), window);
        QCOMPARE(pages.showDesign.size(), 1);
    }

    void anyCloseOfTheWindowDocksTheWorkspace_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("title bar close button") << "title";
        QTest::newRow("dock()") << "dock";
        QTest::newRow("placeholder dock button") << "placeholder";
        QTest::newRow("workspace window button") << "workspace";
    }

    void anyCloseOfTheWindowDocksTheWorkspace()
    {
        QFETCH(QString, how);
        DataPages pages;
        pages.data.detach();
        // The guarded pointer turns null when the window is destroyed, which a plain pointer could
        // not show.
        QPointer<QWidget> window = pages.data.floatingDataWindow();
        // Detaching has already asked for the design page once. Clearing that leaves only what the
        // closing itself emits.
        pages.showDesign.clear();

        if (how == "title")
            QTest::mouseClick(qobject_cast<LumoraQt::LumoraWidget *>(window.data())->titleBar()->closeButton(), Qt::LeftButton);
        else if (how == "dock")
            pages.data.dock();
        else if (how == "placeholder")
            QTest::mouseClick(pages.data.findChild<QPushButton *>(QStringLiteral("dockProjectLogicWindow")), Qt::LeftButton);
        else
            QTest::mouseClick(pages.data.logicWorkspace()->findChild<QPushButton *>(QStringLiteral("toggleProjectLogicWindow")),
                              Qt::LeftButton);

        // The page lets go of the window at once, but the object may be deleted later from the
        // event loop, hence the waiting check that follows.
        QVERIFY(!pages.data.floatingDataWindow());
        QTRY_VERIFY(!window);
        QCOMPARE(pages.data.logicWorkspace()->parentWidget(), &pages.data);
        QCOMPARE(pages.stack()->currentWidget(), pages.data.logicWorkspace());
        QVERIFY(pages.data.logicWorkspace()->isVisible());
        QCOMPARE(windowButtonText(pages.data), QStringLiteral("独立窗口打开"));
        // Docking mirrors detaching: one request for the data page and none for the design page.
        QCOMPARE(pages.showData.size(), 1);
        QCOMPARE(pages.showDesign.size(), 0);
        QCOMPARE(QApplication::activeWindow(), &pages.data);
    }

    void thePlaceholderBringsTheWindowBack()
    {
        DataPages pages;
        pages.data.detach();
        QWidget *window = pages.data.floatingDataWindow();
        window->showMinimized();
        // Another window is made active first, otherwise the check below could pass without the
        // button doing anything.
        QApplication::setActiveWindow(&pages.data);

        QTest::mouseClick(pages.data.findChild<QPushButton *>(QStringLiteral("showProjectLogicWindow")), Qt::LeftButton);

        QVERIFY(!window->isMinimized());
        QCOMPARE(QApplication::activeWindow(), window);
        // The workspace stays in its window, so the main window is not asked to turn to the data
        // page.
        QCOMPARE(pages.showData.size(), 0);
    }

    void openShowsTheFloatingWindowOrAsksForThePage()
    {
        DataPages pages;
        // While docked, the page cannot bring itself forward in the main window, so it sends a
        // request. The item name may be empty when only a section is wanted.
        pages.data.open(QStringLiteral("alarms"), QString());
        QCOMPARE(pages.showData.size(), 1);

        pages.data.detach();
        QApplication::setActiveWindow(pages.design);
        pages.data.open(QStringLiteral("points"), QStringLiteral("P2"));
        // The main window stays where it is; the data come forward in their window.
        QCOMPARE(pages.showData.size(), 1);
        QCOMPARE(QApplication::activeWindow(), pages.data.floatingDataWindow());
        const QModelIndexList selected = pointTable(pages.data)->selectionModel()->selectedRows();
        QCOMPARE(selected.size(), 1);
        QStringList cells;
        // The row belongs to the model of the selected index, so the cells are read from that same
        // model. Scanning all columns keeps the check independent of where the name is shown.
        const QAbstractItemModel *model = selected.constFirst().model();
        for (int column = 0; column < model->columnCount(); ++column)
            cells.append(model->index(selected.constFirst().row(), column).data().toString());
        QVERIFY2(cells.contains(QStringLiteral("P2")), qPrintable(cells.join(QLatin1Char('|'))));
    }

    void theTablesKeepTheirScrollPositionAcrossDetachAndDock()
    {
        DataPages pages(200);
        QScrollBar *bar = pointTable(pages.data)->verticalScrollBar();
        // A scroll bar clamps its value to the maximum, so with fewer rows 40 might never be
        // reached and the comparisons below would mean nothing.
        QVERIFY(bar->maximum() > 40);
        bar->setValue(40);

        pages.data.detach();
        QCOMPARE(bar->value(), 40);
        pages.data.dock();
        QCOMPARE(bar->value(), 40);
    }

    void movingTheWorkspaceEndsTheRunOfTheLastLabel()
    {
        DataPages pages;
        pages.design->designScene()->findItem("w0")->setPropertyValue("text", "changed");
        pages.design->recordChange(QStringLiteral("property:w0::text"));
        // Confirms that the label was set, so that the empty one after detaching is known to come
        // from the move.
        QCOMPARE(pages.design->lastChangeLabel(), QStringLiteral("property:w0::text"));
        pages.data.detach();
        QCOMPARE(pages.design->lastChangeLabel(), QString());
    }

    void shutdownFoldsTheWindowBackSilently()
    {
        DataPages pages;
        pages.data.detach();
        QPointer<QWidget> window = pages.data.floatingDataWindow();
        pages.showDesign.clear();

        pages.data.shutdown();

        // Unlike after docking, the window must be gone when the call returns: no event loop can
        // be relied on to delete it during shutdown.
        QVERIFY(!window);
        QCOMPARE(pages.showDesign.size(), 0);
        QCOMPARE(pages.showData.size(), 0);
        QCOMPARE(pages.data.logicWorkspace()->parentWidget(), &pages.data);
        QCOMPARE(pages.stack()->currentWidget(), pages.data.logicWorkspace());
        QCOMPARE(windowButtonText(pages.data), QStringLiteral("独立窗口打开"));
    }

    void destroyingTheFloatingPageTakesTheWindowAlong()
    {
        // Built without the fixture, whose destructor would shut the page down first. Here the
        // inner scope ends while the workspace is still floating.
        auto *design = new DesignerPage;
        QPointer<QWidget> window;
        {
            ProjectDataPage data(design);
            data.detach();
            window = data.floatingDataWindow();
            QVERIFY(window);
        }
        QVERIFY(!window);
        delete design;
    }

    void withoutTheDesignPageTheWorkspaceSeesADefaultProjectAndWritesNowhere()
    {
        DataPages pages;
        QCOMPARE(pointTable(pages.data)->model()->rowCount(), 3);
        // The exchange leaves null in the fixture, so its destructor does not delete the design
        // page a second time.
        delete std::exchange(pages.design, nullptr);

        pages.data.logicWorkspace()->refresh();
        QCOMPARE(pointTable(pages.data)->model()->rowCount(), 0);
        // The button can still be clicked, but the new point has nowhere to go: after another
        // refresh the table is still empty.
        QTest::mouseClick(pages.data.findChild<QPushButton *>(QStringLiteral("addPoint")), Qt::LeftButton);
        pages.data.logicWorkspace()->refresh();
        QCOMPARE(pointTable(pages.data)->model()->rowCount(), 0);

        // Without a design page, detaching and canvas requests do nothing: no window opens and no
        // signal is sent.
        pages.data.detach();
        QVERIFY(!pages.data.floatingDataWindow());
        QCOMPARE(pages.showDesign.size(), 0);
        Q_EMIT pages.data.logicWorkspace()->canvasRequested(QStringLiteral("w1"));
        QCOMPARE(pages.showDesign.size(), 0);
    }

    void aWidgetAskedForFromTheDataIsShownOnTheCanvas_data()
    {
        QTest::addColumn<bool>("floating");
        QTest::newRow("docked") << false;
        QTest::newRow("floating") << true;
    }

    void aWidgetAskedForFromTheDataIsShownOnTheCanvas()
    {
        QFETCH(bool, floating);
        DataPages pages;
        if (floating)
            pages.data.detach();
        pages.showDesign.clear();
        // Another widget is selected beforehand, so the final selection shows that w1 replaced w0
        // and was not merely added to it.
        pages.design->designScene()->selectIds({"w0"});
        // At 100 % the canvas does not fit, so centring shows.
        pages.design->designView()->setTransform(QTransform());
        QApplication::setActiveWindow(&pages.data);

        Q_EMIT pages.data.logicWorkspace()->canvasRequested(QStringLiteral("w1"));

        QCOMPARE(pages.showDesign.size(), 1);
        QCOMPARE(QApplication::activeWindow(), pages.design);
        CanvasItem *target = pages.design->designScene()->findItem("w1");
        QCOMPARE(pages.design->designScene()->selectedCanvasItems(), QList<CanvasItem *>{target});
        QGraphicsView *view = pages.design->designView();
        const QPointF centre = view->mapToScene(view->viewport()->rect().center());
        // The view scrolls in whole pixels and the viewport centre is rounded too. At 100 % a
        // pixel is one scene unit, so a distance below 2 allows for the rounding.
        QVERIFY2(QLineF(centre, target->sceneBoundingRect().center()).length() < 2,
                 qPrintable(QStringLiteral("view centre %1,%2").arg(centre.x()).arg(centre.y())));
        // Going to the canvas neither docks a floating workspace nor detaches a docked one.
        QCOMPARE(pages.data.floatingDataWindow() != nullptr, floating);
    }

    void aMinimizedDesignWindowComesBackForTheCanvas()
    {
        DataPages pages;
        pages.design->showMinimized();
        Q_EMIT pages.data.logicWorkspace()->canvasRequested(QStringLiteral("w1"));
        QVERIFY(!pages.design->isMinimized());
        QCOMPARE(QApplication::activeWindow(), pages.design);
        QCOMPARE(pages.design->designScene()->selectedCanvasItems().size(), 1);
    }

    void pagePictures()
    {
        DataPages pages;
        // Only the saving is checked, not what the picture shows. The files land in the current
        // directory under fixed names, so each run replaces the last.
        QVERIFY(pages.data.grab().save(QDir::current().absoluteFilePath(QStringLiteral("project_data_page.png"))));
        pages.data.detach();
        // With the workspace detached, the page itself shows the placeholder, and the window is
        // grabbed separately.
        QVERIFY(pages.data.grab().save(QDir::current().absoluteFilePath(QStringLiteral("project_data_placeholder.png"))));
        QVERIFY(pages.data.floatingDataWindow()->grab().save(
            QDir::current().absoluteFilePath(QStringLiteral("project_data_window.png"))));
    }
};

// The test class is defined in this source file, so the moc output has to be included here for its
// meta-object code to be built.
TMSL_TEST_MAIN(TestProjectDataPage)
#include "tst_project_data_page.moc"
