// The design page's view of the canvas: zoom steps, fitting the canvas into the view, widgets
// created from the palette where the user looks, and the project data window of a page that has
// no main window around it.

#include "studio/designer_page.h"

#include "designer/canvas/design_scene.h"
#include "runtime/app_dialog.h"
#include "studio/design_view.h"
#include "studio/project_data_page.h"

#include <QGraphicsView>
#include <QMetaMethod>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace tmsl {

void DesignerPage::zoomBy(double factor)
{
    const double next = view->transform().m11() * factor;
    if (next > DesignView::minimumScale && next < DesignView::maximumScale)
        view->scale(factor, factor);
}

void DesignerPage::fitCanvas()
{
    // A hidden view still has its size from before any layout: the fit queued by the first load
    // can run in a nested event loop of a later constructor (a credential store waiting for its
    // answer) while the window is not yet shown, and would fix a tiny scale.
    if (!view->isVisible()) {
        fitWhenShown = true;
        return;
    }
    const QRect viewport = view->viewport()->rect();
    if (viewport.width() <= 0 || viewport.height() <= 0)
        return;
    const double width = project.canvasWidth;
    const double height = project.canvasHeight;
    // A 16-pixel margin on each side; small canvases are not enlarged. The zoom floor does not
    // apply: a large canvas in a small window still fits whole.
    const double scale = std::min({1.0, viewport.width() / (width + 32), viewport.height() / (height + 32)});
    view->setTransform(QTransform::fromScale(scale, scale));
    view->centerOn(width / 2, height / 2);
}

void DesignerPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // After the layout has settled, as a load does.
    if (std::exchange(fitWhenShown, false))
        QTimer::singleShot(0, this, &DesignerPage::fitCanvas);
}

void DesignerPage::createFromPalette(const QString &type)
{
    const QPointF centre = view->mapToScene(view->viewport()->rect().center());
    // The new widget's top-left corner, at least 40 pixels inside the right and bottom edges.
    const double x = std::min(double(project.canvasWidth - 40), std::max(0.0, centre.x()));
    const double y = std::min(double(project.canvasHeight - 40), std::max(0.0, centre.y()));
    scene->createItem(type, QPointF(x, y));
}

ProjectDataPage *DesignerPage::standaloneDataPage() const
{
    return dataWindow.data();
}

void DesignerPage::openDataWorkspace(const QString &tab, const QString &item)
{
    if (isSignalConnected(QMetaMethod::fromSignal(&DesignerPage::workspaceRequested))) {
        Q_EMIT workspaceRequested(tab, item);
        return;
    }
    // Without a main window the page keeps a data window of its own; one closed and deleted
    // meanwhile is made anew.
    if (!dataWindow) {
        dataWindow = new ProjectDataPage(this, this);
        dataWindow->setWindowFlag(Qt::Window);
        dataWindow->setWindowTitle(tr("工程数据"));
        dataWindow->resize(1100, 700);
        ProjectDataPage *window = dataWindow;
        connect(window, &ProjectDataPage::showDataRequested, window, [window] {
            window->show();
            window->raise();
            requestWindowActivation(window);
        });
        connect(window, &ProjectDataPage::showDesignRequested, window, &QWidget::hide);
    }
    dataWindow->open(tab, item);
}

} // namespace tmsl
