#pragma once

// The real-time chart's plot: keeps a copy of each curve's samples to fit the view to the data,
// draws overlay curves dashed over the kit's drawing, draws the cursor, and stops following the
// data as soon as the user pans or zooms.

#include "widgets/chart_viewport.h"

#include <QColor>
#include <QList>
#include <QPolygonF>
#include <QRectF>

namespace tmsl {

class ChartPlot : public ChartViewport {
    Q_OBJECT
public:
    // The ranges the last fit applied, as the kit reported them back.
    struct FittedView {
        double xMinimum = 0.0;
        double xMaximum = 0.0;
        double yMinimum = 0.0;
        double yMaximum = 0.0;
    };

    // Ends with a first fit: x 0 to 1, y −1 to 1.
    explicit ChartPlot(QWidget *parent = nullptr);

    // While autoFit is set: x from 0 to the longest shown list's last index (0 to 1 for one sample
    // or none), y over every finite sample of the visible kit series and shown overlays with a
    // margin that never crosses 0 for data that do not. Always schedules a repaint.
    void fitView();
    // The pixel points of one value list over the current view: the visible index range and one
    // sample beyond each edge; above two samples a pixel column, the minimum and the maximum of
    // each column. Samples that are not finite are left out.
    QPolygonF polyline(const QList<double> &values, const QRectF &area) const;

    // Written by the owner before it calls fitView. x of a sample is its index.
    QList<QList<double>> seriesValues; // one list per kit series, in series order; only for fitting
    QList<QList<double>> overlayValues;
    QList<QColor> overlayColors; // a missing entry paints in the default (black) colour
    QList<bool> overlayHidden;   // a missing entry counts as shown

    bool autoFit = true;  // the view follows the data
    bool fitting = false; // true only while fitView applies its ranges
    FittedView fittedView;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // Runs on every range change of the kit: a reset or an automatic-range option turns fitting
    // back on; any other change the fit did not make is the user's pan or zoom.
    void watchRange();
};

} // namespace tmsl
