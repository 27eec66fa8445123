#include "gallery_pages.h"

// The real-time chart's plot surface and value header, with sample data.
#include "runtime/hmi_widget.h"
#include "widgets/chart_header.h"
#include "widgets/chart_plot.h"

#include <QColor>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QWidget>

#include <cmath>

namespace tmsl::gallery {

QWidget *chartViewPage()
{
    auto *page = new QWidget;
    page->setAutoFillBackground(true);
    auto *row = new QHBoxLayout(page);

    // The chart's column: header above plot, narrow enough for the header to wrap.
    auto *chart = new QWidget(page);
    chart->setFixedWidth(600);
    auto *column = new QVBoxLayout(chart);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *header = new ChartHeader(chart);
    auto *plot = new ChartPlot(chart);
    plot->setMinimumHeight(320);
    column->addWidget(header);
    column->addWidget(plot, 1);

    // Three curves fed to the kit, copied for fitting; the third is hidden.
    const QStringList names{QStringLiteral("温度"), QStringLiteral("Pressure"), QStringLiteral("Flow <b>m³/h</b>")};
    QList<QList<double>> curves(3);
    for (int index = 0; index < 400; ++index) {
        curves[0].append(20.0 + 6.0 * std::sin(index / 30.0));
        curves[1].append(12.0 + 4.0 * std::cos(index / 55.0));
        curves[2].append(4.0 + (index % 90) / 15.0);
    }
    plot->clearSeries();
    for (int curve = 0; curve < curves.size(); ++curve) {
        plot->addSeries(names.at(curve), chartSeriesColor(curve));
        plot->setSamples(curve, curves.at(curve));
    }
    plot->setSeriesVisible(2, false);
    plot->seriesValues = curves;

    // Two reference curves drawn by the plot itself, dashed.
    QList<double> upper(400, 27.0);
    QList<double> reference;
    for (int index = 0; index < 400; ++index)
        reference.append(18.0 + 5.0 * std::sin(index / 30.0 + 0.8));
    plot->overlayValues = {upper, reference};
    plot->overlayColors = {chartSeriesColor(3), chartSeriesColor(4)};
    plot->fitView();
    // The cursor at a fixed column once the page has its size.
    page->resize(1000, 520);
    row->addWidget(chart);
    row->addStretch(1);
    page->layout()->activate();
    column->activate();
    plot->placeCursor(plot->plotArea().left() + plot->plotArea().width() * 0.6);

    header->title = QStringLiteral("Chart 曲线");
    header->textColor = isDarkTheme() ? QColor(0xF0, 0xF0, 0xF0) : QColor(0x20, 0x20, 0x20);
    const auto at = [&](int curve) { return QString::number(curves.at(curve).at(240), 'f', 2); };
    header->setEntries({
        {names.at(0), at(0), chartSeriesColor(0), false, true},
        {names.at(1), at(1), chartSeriesColor(1), false, true},
        {names.at(2), at(2), chartSeriesColor(2), false, false},
        {QStringLiteral("Upper limit"), QStringLiteral("27.00"), chartSeriesColor(3), true, true},
        {QStringLiteral("Reference run 3"), QString::number(reference.at(240), 'f', 2), chartSeriesColor(4), true, true},
    });
    return page;
}

} // namespace tmsl::gallery
