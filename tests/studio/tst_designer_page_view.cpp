// The design page's view of the canvas on the real page: zoom steps and their limits, fitting the
// canvas, widgets created from the palette, a widget resized in every way, revealing a widget, the
// page title and what the page tells the preview, and the project data window of a page without a
// main window.

#include "studio/designer_page.h"

#include "designer/canvas/canvas_item.h"
#include "designer/canvas/design_scene.h"
#include "designer/canvas/widget_palette.h"
#include "designer/properties/property_editor.h"
#include "runtime/hmi_widget.h"
#include "studio/project_data_page.h"
#include "tests/designer/support/modal_dialog_driver.h"
#include "tests/studio/designer_page_fixture.h"
#include "tests/support/test_main.h"
#include "tests/widgets/support/widget_factory_scope.h"

#include "kit/spin/spin_box.h"

#include <QAction>
#include <QGraphicsProxyWidget>
#include <QGraphicsView>
#include <QPointer>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// Drives a real designer page through its calls, its actions and its child widgets, and reads the
// result back from the graphics view, the scene and the page's signals. The zoom rows share one
// page through sharedPage(), each setting its own start scale and putting the scale back to 1; the
// other tests build a page of their own. Positions are compared in scene units, and a point of the
// view is known only to about a pixel, so the tolerances allow for that. initTestCase() redirects
// the settings before a page is built or a project saved.
QPointF viewCentre(const QGraphicsView *view)
{
    return view->mapToScene(view->viewport()->rect().center());
}

// The view at exactly this size, bars off, so its viewport is the size itself.
void sizeView(QGraphicsView *view, const QSize &size)
{
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The fixed size keeps the page's layout from stretching the view back to the room it has.
    view->setFixedSize(size);
    // Delivers the pending layout and resize events, so that the page has settled around the new
    // size before the caller measures or fits.
    QApplication::processEvents();
}

} // namespace

class TestDesignerPageView : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Releases the shared page while the run is still going, not in the destructor of the test
    // object. When no zoom row ran, the pointer is null and reset() does nothing.
    void cleanupTestCase() { m_shared.reset(); }

    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        // Saving remembers recent projects: in settings of this program's own.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings.path());
    }

    // The rows follow a factor of 1.15 for each step. They pin the lower limit between 0.191
    // (refused) and 0.207 (accepted) and the upper one between 3.518 (accepted) and 4.046
    // (refused).
    void zoomStepsStayStrictlyInsideTheLimits_data()
    {
        QTest::addColumn<double>("start");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<int>("repeats");
        QTest::addColumn<int>("accepted");
        QTest::addColumn<double>("final");
        // 1.15^9 = 3.5179 is still accepted; the tenth step would give 4.0456, so 9 of 10 count.
        QTest::newRow("in from 100 %") << 1.0 << "放大" << 10 << 9 << 3.5179;
        // 1 / 1.15^11 = 0.2149 is accepted; the twelfth step would give 0.1869.
        QTest::newRow("out from 100 %") << 1.0 << "缩小" << 12 << 11 << 0.2149;
        // 0.15 × 1.15 = 0.1725 is still below the limit, so even a step towards the allowed range
        // is refused when it does not reach it. From 0.18 the same step lands on 0.207 and counts.
        QTest::newRow("in from a fit at 0.15") << 0.15 << "放大" << 1 << 0 << 0.15;
        QTest::newRow("out from a fit at 0.15") << 0.15 << "缩小" << 1 << 0 << 0.15;
        QTest::newRow("in from a fit at 0.18") << 0.18 << "放大" << 1 << 1 << 0.207;
        QTest::newRow("in from 3.9") << 3.9 << "放大" << 1 << 0 << 3.9;
        QTest::newRow("out from 0.22") << 0.22 << "缩小" << 1 << 0 << 0.22;
    }

    void zoomStepsStayStrictlyInsideTheLimits()
    {
        QFETCH(double, start);
        QFETCH(QString, entry);
        QFETCH(int, repeats);
        QFETCH(int, accepted);
        QFETCH(double, final);
        ShownDesignerPage &shown = sharedPage();
        QGraphicsView *view = shown.page.designView();
        // Set directly on the view, past the limits, because a fit can leave scales that no zoom
        // step reaches.
        view->setTransform(QTransform::fromScale(start, start));
        QAction *action = nullptr;
        // The entry is found by its shown text, so the test depends on the interface language; an
        // entry that is not found stops the test at the check below.
        for (QAction *candidate : shown.page.findChildren<QAction *>())
            if (candidate->text() == entry)
                action = candidate;
        QVERIFY(action);

        int steps = 0;
        for (int repeat = 0; repeat < repeats; ++repeat) {
            // An exact comparison is right here: a refused step must leave the scale untouched,
            // not merely close.
            const double before = view->transform().m11();
            action->trigger();
            if (view->transform().m11() != before)
                ++steps;
        }
        QCOMPARE(steps, accepted);
        // The expected scales are rounded to four decimals, hence the tolerance.
        QVERIFY2(qAbs(view->transform().m11() - final) < 0.0005, qPrintable(QString::number(view->transform().m11())));
        QCOMPARE(view->transform().m22(), view->transform().m11());

        // Leaves the shared page at scale 1. No row ends at 1 by itself, so a missing action would
        // fail the comparison below.
        for (QAction *candidate : shown.page.findChildren<QAction *>())
            if (candidate->text() == QStringLiteral("实际大小"))
                candidate->trigger();
        QCOMPARE(view->transform(), QTransform());
    }

    // The scale is min(1, width / 1232, height / 832). For 616 × 416 both quotients are 0.5; for
    // 400 × 900 the width decides with 0.3247 against 1.08.
    void fittingShowsTheWholeCanvasNeverEnlarged_data()
    {
        QTest::addColumn<QSize>("viewport");
        QTest::addColumn<double>("scale");
        QTest::newRow("half") << QSize(616, 416) << 0.5;
        QTest::newRow("larger than the canvas") << QSize(1300, 900) << 1.0;
        QTest::newRow("narrow") << QSize(400, 900) << 400.0 / 1232;
        // 150 / 1232 = 0.1218 is smaller than any scale a zoom step accepts: the fit is not bound
        // by the zoom limits.
        QTest::newRow("below the zoom floor") << QSize(150, 900) << 150.0 / 1232;
    }

    void fittingShowsTheWholeCanvasNeverEnlarged()
    {
        QFETCH(QSize, viewport);
        QFETCH(double, scale);
        ShownDesignerPage shown;
        // Larger than the viewport of each row, so the page has room for the view's fixed size.
        shown.page.resize(2200, 1200);
        QGraphicsView *view = shown.page.designView();
        sizeView(view, viewport);
        QCOMPARE(view->viewport()->size(), viewport);
        // Starts away from each expected scale, so a fit that does nothing cannot pass.
        view->setTransform(QTransform::fromScale(2, 2));

        shown.page.fitCanvas();

        QCOMPARE(view->transform(), QTransform::fromScale(scale, scale));
        // One pixel covers 1 / scale scene units: the tolerance below is 3 units at 0.5 and about
        // 12 at 0.1218.
        const QPointF centre = viewCentre(view);
        // The viewport's centre pixel, so within a pixel and a half of the view.
        QVERIFY2(QLineF(centre, QPointF(600, 400)).length() < 1.5 / scale,
                 qPrintable(QStringLiteral("view centre %1,%2").arg(centre.x()).arg(centre.y())));
    }

    // The fit the first load queues may run before the window is on screen (in a nested event
    // loop of the window's construction); it then waits for the page's show.
    void aFitBeforeTheFirstShowWaitsForIt()
    {
        DesignerPage page;
        // Runs what the constructor queued while the page is still hidden and has not got its
        // final size.
        QCoreApplication::processEvents();
        page.resize(1400, 900);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QGraphicsView *view = page.designView();
        const QSize viewport = view->viewport()->size();
        const double expected = std::min({1.0, viewport.width() / 1232.0, viewport.height() / 832.0});
        // Polled, because the postponed fit may run some events after the window is exposed.
        QTRY_COMPARE(view->transform().m11(), expected);
    }

    void fittingAnEmptyViewportChangesNothing()
    {
        ShownDesignerPage shown;
        QGraphicsView *view = shown.page.designView();
        // Fitting into 0 × 0 would give scale 0, a transform that cannot be inverted, so the view
        // could no longer map points to the scene.
        sizeView(view, QSize(0, 0));
        const QTransform before = QTransform::fromScale(1.5, 1.5);
        view->setTransform(before);
        shown.page.fitCanvas();
        QCOMPARE(view->transform(), before);
    }

    // The view's centre becomes the widget's top left corner, with each axis limited on its own to
    // 0..1160 and 0..760. (2400, 300) therefore keeps its y and becomes (1160, 300).
    void paletteWidgetsStartAtTheViewCentreOnTheCanvas_data()
    {
        QTest::addColumn<QPointF>("centre");
        QTest::addColumn<QPointF>("topLeft");
        QTest::newRow("above and left of the canvas") << QPointF(-50, -50) << QPointF(0, 0);
        QTest::newRow("inside") << QPointF(600, 400) << QPointF(600, 400);
        QTest::newRow("near the far corner") << QPointF(1190, 790) << QPointF(1160, 760);
        QTest::newRow("scrolled far right") << QPointF(2400, 300) << QPointF(1160, 300);
    }

    void paletteWidgetsStartAtTheViewCentreOnTheCanvas()
    {
        QFETCH(QPointF, centre);
        QFETCH(QPointF, topLeft);
        ShownDesignerPage shown{QJsonArray()};
        shown.page.load(projectWith({}));
        QGraphicsView *view = shown.page.designView();
        // Room to centre the view anywhere around the canvas.
        view->setSceneRect(-3000, -3000, 8000, 8000);
        // At scale 1 a pixel is one scene unit, which makes the 1.5 below a tolerance in pixels.
        view->resetTransform();
        view->centerOn(centre);
        QVERIFY2(QLineF(viewCentre(view), centre).length() <= 1.5,
                 qPrintable(QStringLiteral("view centre %1,%2").arg(viewCentre(view).x()).arg(viewCentre(view).y())));

        // Raises the palette's signal itself: the test covers what the page does with it, not the
        // clicking.
        Q_EMIT shown.page.findChild<WidgetPalette *>()->widgetActivated(QStringLiteral("Label"));

        const QList<CanvasItem *> selected = shown.scene()->selectedCanvasItems();
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected.constFirst()->pos(), topLeft);
        // The loaded project is the first step and the new widget the second, so one undo removes
        // it.
        QCOMPARE(shown.page.historySteps().size(), qsizetype(2));
    }

    void revealingShowsTheItemsPagesAndSelectsItAlone()
    {
        // An item on the second page of a tab widget that sits on the second page of another.
        const QJsonObject inner = withChildren(
            onPage(widgetNode("TabWidget", "inner", {{"tabNames", "X\nY"}}, geometry(20, 60, 500, 400)), 1),
            {onPage(widgetNode("PushButton", "deep", {}, geometry(40, 120, 100, 30)), 1)});
        const QJsonObject outer = withChildren(
            widgetNode("TabWidget", "outer", {{"tabNames", "A\nB"}}, geometry(600, 300, 560, 480)), {inner});
        ShownDesignerPage shown({widgetNode("Label", "label1", {{"text", "start"}}), outer});
        QGraphicsView *view = shown.page.designView();
        // A widget has the focus only in the active window, so without this the focus check below
        // could not succeed.
        QApplication::setActiveWindow(&shown.page);
        QVERIFY(QTest::qWaitForWindowActive(&shown.page));
        // Enlarged, so the canvas is larger than the view and centring shows.
        view->setTransform(QTransform::fromScale(2, 2));
        // Focus and selection start elsewhere, so the test sees both of them move.
        shown.page.propertyPanel()->setFocus();
        shown.scene()->selectIds({"label1"});
        QCOMPARE(shown.item("outer")->editorPage, 0);
        QVERIFY(!shown.item("deep")->isVisible());

        shown.page.revealCanvasItem(QStringLiteral("deep"));

        CanvasItem *deep = shown.item("deep");
        // Both tab widgets have to turn their page; with only the inner one turned, the item would
        // stay hidden.
        QCOMPARE(shown.item("outer")->editorPage, 1);
        QCOMPARE(shown.item("inner")->editorPage, 1);
        QVERIFY(deep->isVisible());
        QCOMPARE(shown.scene()->selectedCanvasItems(), QList<CanvasItem *>{deep});
        QTRY_VERIFY(view->hasFocus());
        QVERIFY(QLineF(viewCentre(view), deep->sceneBoundingRect().center()).length() < 2);
    }

    void revealingAnUnknownIdChangesNothing()
    {
        ShownDesignerPage shown;
        QGraphicsView *view = shown.page.designView();
        // A scale set by hand, so that a fit or a reset done for the unknown id would show.
        const QTransform before = QTransform::fromScale(0.7, 0.7);
        view->setTransform(before);
        shown.scene()->selectIds({"label1"});
        const QPointF centre = viewCentre(view);

        shown.page.revealCanvasItem(QStringLiteral("nowhere"));

        QCOMPARE(view->transform(), before);
        QCOMPARE(viewCentre(view), centre);
        QCOMPARE(shown.scene()->selectedCanvasItems(), QList<CanvasItem *>{shown.item("label1")});
    }

    void theWidgetTakesItsNewSizeHoweverItIsResized_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("corner handle") << QStringLiteral("handle");
        QTest::newRow("geometry rows") << QStringLiteral("rows");
        QTest::newRow("undo") << QStringLiteral("undo");
        QTest::newRow("redo") << QStringLiteral("redo");
    }
    void theWidgetTakesItsNewSizeHoweverItIsResized()
    {
        QFETCH(QString, way);
        // The real display, whose title and value were cut by its old box.
        const WidgetFactoryScope realWidgets;
        // Built after the factory scope, so the canvas creates the real widget class, and
        // destroyed before that scope ends.
        ShownDesignerPage shown({widgetNode("NumericDisplay", "display1", {}, geometry(20, 20, 160, 90))});
        QVERIFY(QTest::qWaitForWindowExposed(&shown.page));
        QGraphicsView *view = shown.page.designView();
        PropertyEditor *editor = shown.page.propertyPanel();
        shown.scene()->selectIds({QStringLiteral("display1")});
        // Lets the property panel build the form of the selected item, whose width and height
        // boxes are used below.
        QCoreApplication::processEvents();
        CanvasItem *item = shown.item(QStringLiteral("display1"));
        if (way == QLatin1String("handle")) {
            const auto handles = item->handleRects();
            const auto corner = std::find_if(handles.cbegin(), handles.cend(), [](const auto &handle) {
                return handle.first == (CanvasItem::RightEdge | CanvasItem::BottomEdge);
            });
            QVERIFY(corner != handles.cend());
            const QPointF grip = item->mapToScene(corner->second.center());
            const QPoint from = view->mapFromScene(grip);
            // The offset is added in scene units before mapping, so the drag covers 100 × 30 on
            // the canvas whatever the view's scale is.
            const QPoint to = view->mapFromScene(grip + QPointF(100, 30));
            QTest::mousePress(view->viewport(), Qt::LeftButton, {}, from);
            QTest::mouseMove(view->viewport(), (from + to) / 2);
            QTest::mouseMove(view->viewport(), to);
            QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, to);
            // Mapping to whole pixels makes the final size inexact, so only growth is asked for;
            // the comparisons at the end use the size the item really took.
            QVERIFY(item->itemSize.width() > 160 && item->itemSize.height() > 90);
        } else {
            QVERIFY(editor->widthBox && editor->heightBox);
            editor->widthBox->setValue(260);
            editor->heightBox->setValue(120);
            QCoreApplication::processEvents();
            QCOMPARE(item->itemSize, QSizeF(260, 120));
            if (way != QLatin1String("rows")) {
                // The item pointer is stale from here until it is looked up again.
                shown.page.undo();
                if (way == QLatin1String("redo"))
                    shown.page.redo();
                // The canvas is built anew from the step; the width and the height were two steps.
                item = shown.item(QStringLiteral("display1"));
                QVERIFY(item);
                // One undo takes back the height alone, giving 260 × 90; redo brings back 120.
                QCOMPARE(item->itemSize, way == QLatin1String("undo") ? QSizeF(260, 90) : QSizeF(260, 120));
            }
        }
        QTest::qWait(50);
        // The item, the hosted widget, its picture and its proxy must all agree. One that kept the
        // old box would cut the widget's drawing.
        const QSize expected = item->itemSize.toSize();
        QCOMPARE(item->hostedWidget()->size(), expected);
        QCOMPARE(item->hostedWidget()->grab().size(), expected);
        QCOMPARE(item->widgetProxy()->size().toSize(), expected);
        QCOMPARE(item->widgetProxy()->boundingRect().size().toSize(), expected);
    }

    void theTitleNamesTheFileAndMarksChanges()
    {
        ShownDesignerPage shown;
        QSignalSpy titles(&shown.page, &DesignerPage::titleChanged);
        QCOMPARE(shown.page.displayName(), QStringLiteral("未命名"));
        shown.change(QStringLiteral("a"));
        QCOMPARE(shown.page.displayName(), QStringLiteral("\u25CF 未命名"));
        QCOMPARE(titles.last().at(0).toString(), QStringLiteral("● 未命名"));

        QTemporaryDir folder;
        // Saving clears the mark and turns the title into the file's name without its folder.
        QVERIFY(shown.page.saveTo(folder.filePath(QStringLiteral("panel.qdsn"))));
        QCOMPARE(shown.page.displayName(), QStringLiteral("panel.qdsn"));
        QCOMPARE(titles.last().at(0).toString(), QStringLiteral("panel.qdsn"));
        shown.change(QStringLiteral("b"));
        QCOMPARE(shown.page.displayName(), QStringLiteral("● panel.qdsn"));
    }

    void aPointFromThePreviewDoesNotKeepThePreviewForLaterEdits()
    {
        ShownDesignerPage shown;
        QSignalSpy changed(&shown.page, &DesignerPage::projectChanged);
        QSignalSpy revised(&shown.page, &DesignerPage::projectRevised);
        {
            // The new point's dialog is answered (this page has no connection the point could read
            // from, so the dialog may refuse and be closed).
            ModalDialogDriver driver([](QDialog *dialog) { acceptDialog(dialog); });
            // Blocks while the dialog is open, so the driver has to exist before this call.
            shown.page.addPointFromPreview(QJsonObject{{"parseMode", "键值对"}, {"key", "temp"}},
                                           QStringLiteral("temp"));
            QVERIFY(driver.answered());
        }
        // Whatever the call recorded kept the preview; the flag is gone afterwards.
        for (const QList<QVariant> &arguments : changed)
            QCOMPARE(arguments.at(0).toBool(), true);
        // Forgets what the point recorded, so that the next edit is counted alone.
        changed.clear();
        shown.change(QStringLiteral("a"));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.constFirst().at(0).toBool(), false);
        QVERIFY(revised.size() >= 1);
    }

    void aPageWithoutAWindowOpensItsOwnDataWindow()
    {
        // On the heap, so the test can delete the page and watch its data window go with it.
        auto *shown = new ShownDesignerPage;
        PropertyEditor *editor = shown->page.propertyPanel();
        // Nothing is connected to the page's own workspaceRequested here, which is why the page
        // opens a window itself.
        Q_EMIT editor->workspaceRequested(QStringLiteral("points"), QString());

        QPointer<ProjectDataPage> data = shown->page.standaloneDataPage();
        QVERIFY(data);
        QVERIFY(data->isWindow());
        QCOMPARE(data->windowTitle(), QStringLiteral("工程数据"));
        QCOMPARE(data->size(), QSize(1100, 700));
        QTRY_VERIFY(data->isVisible());

        // Going back to the design only hides the window; the next request must reuse the same one
        // and not create a second.
        Q_EMIT data->showDesignRequested();
        QVERIFY(!data->isVisible());
        Q_EMIT editor->workspaceRequested(QStringLiteral("alarms"), QString());
        QCOMPARE(shown->page.standaloneDataPage(), data.data());
        QCOMPARE(shown->page.findChildren<ProjectDataPage *>().size(), qsizetype(1));

        delete shown;
        QVERIFY(!data);
    }

    void aListeningWindowGetsTheRequestInstead()
    {
        ShownDesignerPage shown;
        // The spy is the listener: its connection is what makes the page pass the request on, so
        // it must exist before the signal is emitted.
        QSignalSpy requested(&shown.page, &DesignerPage::workspaceRequested);
        Q_EMIT shown.page.propertyPanel()->workspaceRequested(QStringLiteral("rules"), QStringLiteral("r1"));
        QCOMPARE(requested.size(), 1);
        QCOMPARE(requested.constFirst(), (QList<QVariant>{QStringLiteral("rules"), QStringLiteral("r1")}));
        QVERIFY(!shown.page.standaloneDataPage());
    }

private:
    // One page for the zoom rows, which set the view's scale themselves: building a page takes a
    // while.
    ShownDesignerPage &sharedPage()
    {
        // Built at the first zoom row, so a run of other tests alone does not pay for it.
        if (!m_shared)
            m_shared = std::make_unique<ShownDesignerPage>();
        return *m_shared;
    }

    // Declared before the page, so the settings folder outlives it during destruction.
    QTemporaryDir m_settings;
    std::unique_ptr<ShownDesignerPage> m_shared;
};

TMSL_TEST_MAIN(TestDesignerPageView)
#include "tst_designer_page_view.moc"
