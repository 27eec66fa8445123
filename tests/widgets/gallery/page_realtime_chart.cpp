/*
 * Shows two real-time charts side by side, both filled with computed samples instead of live data.
 * The first combines curves, a hidden curve, reference curves from a CSV file written on the spot,
 * and a placed cursor. The second is paused with more samples than it displays and one stale
 * curve. Samples go in before the state that depends on them is set, so the picture does not
 * depend on timing.
 */
#include "gallery_pages.h"

#include "core/pointmap/chart_file.h"
#include "runtime/project_data.h"
#include "widgets/chart_plot.h"
#include "widgets/charts/realtime_chart.h"
#include "widgets/widget_factory.h"

#include <QAbstractButton>
#include <QFile>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QWidget>

#include <cmath>

namespace tmsl::gallery {

namespace {

// Returns null when the factory gives no chart of this class; both callers then leave that chart
// out of the row.
RealtimeChartWidget *chart(QWidget *page, const QJsonObject &properties)
{
    auto *widget = qobject_cast<RealtimeChartWidget *>(buildHmiWidget(QStringLiteral("RealtimeChart"), properties, page, {}));
    if (widget)
        widget->setFixedSize(460, 300);
    return widget;
}

// A comparison file of two channels a little above the live curves.
QString referenceFile()
{
    // Static, so the folder outlives the call and the returned path still works when the chart
    // loads the file. Opening for writing replaces the content of an earlier call.
    static QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("run1.csv"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return path;
    QList<SampleCursor> cursors;
    for (int channel = 0; channel < 2; ++channel) {
        // Each cursor keeps its own counter k, yields 160 values and then returns false to end its
        // channel. Channel 0 starts at 1.0, channel 1 at about 4.1.
        cursors.append([channel, k = 0](double *value) mutable {
            if (k >= 160)
                return false;
            *value = 2.5 * std::sin(k / 14.0 + channel) + 1.0 + channel;
            ++k;
            return true;
        });
    }
    writeChartFile(&file, ChartFileFormat::Csv, {QStringLiteral("温度"), QStringLiteral("压力")}, cursors);
    return path;
}

} // namespace

QWidget *realtimeChartPage()
{
    auto *page = new QWidget;
    page->setAutoFillBackground(true);
    auto *row = new QHBoxLayout(page);

    // Three curves, the second hidden by a header click, two references and the cursor read-out.
    if (RealtimeChartWidget *withCursor = chart(page, {{"curveCount", 3}, {"title", "锅炉温度 Boiler"},
                                                       {"_curve_0_name", "温度"}, {"_curve_1_name", "Pressure"}})) {
        for (int k = 0; k < 150; ++k) {
            withCursor->appendSample(0, 2.0 * std::sin(k / 12.0));
            withCursor->appendSample(1, 0.5 * k / 10.0);
            withCursor->appendSample(2, std::cos(k / 9.0) - 1.0);
        }
        withCursor->loadReference(referenceFile());
        withCursor->toggleCurve(1);
        // The plot gets its size first, because the cursor position is taken from the centre of
        // the plot area.
        withCursor->plot()->resize(460, 220);
        withCursor->plot()->placeCursor(withCursor->plot()->plotArea().center().x());
        row->addWidget(withCursor, 0, Qt::AlignTop);
    }
    // The live read-out with a stale curve, paused.
    if (RealtimeChartWidget *live = chart(page, {{"curveCount", 2}, {"displayPoints", 100}})) {
        for (int k = 0; k < 240; ++k)
            live->appendSample(0, 1234.5 + 40.0 * std::sin(k / 20.0));
        // A value near zero beside one around 1234.5 puts very small and large numbers into the
        // same read-out.
        live->appendSample(1, 0.00001234);
        live->updateCurve(1, DataPointSample{QVariant(), DataSource(), {}, DataQuality::Old, {}});
        live->findChild<QAbstractButton *>(QStringLiteral("chartPause"))->setChecked(true);
        live->refresh();
        row->addWidget(live, 0, Qt::AlignTop);
    }
    row->addStretch(1);
    page->resize(960, 320);
    return page;
}

} // namespace tmsl::gallery
