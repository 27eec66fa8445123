/*
 * Shows the chart widget with one example of each series type, fed by JSON options built here. The
 * chart… helpers return the option objects, completedChart() turns one into a widget whose
 * animation has ended, and hoverChart() then moves the mouse over it. The data is fixed or
 * computed from loop counters, never random, so repeated runs get the same input. Hover positions
 * are pixel values tied to the chart sizes in chartPage() and must be changed along with them.
 */
#include "gallery_pages.h"

#include "kit/chart/chart_widget.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QJsonArray>
#include <QJsonObject>
#include <QMouseEvent>
#include <QVariantAnimation>
#include <QWidget>

#include <cmath>

namespace LumoraQt::gallery {

namespace {

// Paints once, which starts the render animation, and jumps the run to its end, so the picture
// shows the complete chart.
ChartWidget *completedChart(const QJsonObject &option, const QSize &size, QWidget *parent)
{
    // The size is fixed before the first paint, so the animation runs on the final geometry. A
    // chart without an animation child is returned as painted.
    auto *chart = new ChartWidget(option, parent);
    chart->setFixedSize(size);
    chart->grab();
    if (auto *animation = chart->findChild<QVariantAnimation *>())
        animation->setCurrentTime(animation->duration());
    return chart;
}

// Builds a gauge option with a single data item; the title heads the chart, while the name belongs
// to the value.
QJsonObject chartGauge(const QString &title, double value, const QString &name)
{
    return QJsonObject{{"title", QJsonObject{{"text", title}}},
                       {"series", QJsonArray{QJsonObject{{"type", "gauge"},
                                                         {"data", QJsonArray{QJsonObject{{"value", value},
                                                                                         {"name", name}}}}}}}};
}

QJsonObject chartHeatmap()
{
    QJsonArray hours;
    for (int hour = 0; hour < 24; ++hour)
        hours.append(QString::number(hour));
    const QJsonArray days{"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    QJsonArray cells;
    // A working-day rhythm: busy around noon and the afternoon, quieter at the weekend.
    for (int day = 0; day < 7; ++day) {
        for (int hour = 0; hour < 24; ++hour) {
            // A bell curve over the day with its peak at 13:00. Monday at 13 gives 100 × 1 × 1
            // plus (91 + 0) % 9 = 1, so 101; Saturday at 13 gives 45 plus (91 + 15) % 9 = 7, so
            // 52. The remainder term adds 0 to 8 of repeatable unevenness, which puts the top of
            // the range at no more than 108.
            const double daily = std::exp(-std::pow((hour - 13) / 4.5, 2));
            const double weekend = day >= 5 ? 0.45 : 1.0;
            // A cell is x index, y index, value: the hour comes first because the hours are on the
            // x axis and the days on the y axis.
            cells.append(QJsonArray{hour, day, std::round(100 * daily * weekend + (hour * 7 + day * 3) % 9)});
        }
    }
    return QJsonObject{{"title", QJsonObject{{"text", "Requests per hour"}}},
                       {"xAxis", QJsonObject{{"data", hours}}},
                       {"yAxis", QJsonObject{{"data", days}}},
                       {"series", QJsonArray{QJsonObject{{"type", "heatmap"}, {"data", cells}}}}};
}

// Values belong to the indicators by position, so each item needs six numbers in the same order.
// The maxima differ per axis: Pump A's Power of 30 out of 50 is 60 %, while its Range of 150 out
// of 200 is 75 %. The third item has no name, to include an unnamed entry.
QJsonObject chartRadar()
{
    const QJsonArray indicators{QJsonObject{{"name", "Speed"}, {"max", 100}},
                                QJsonObject{{"name", "Accuracy"}, {"max", 100}},
                                QJsonObject{{"name", "Power"}, {"max", 50}},
                                QJsonObject{{"name", "Range"}, {"max", 200}},
                                QJsonObject{{"name", "Cost"}, {"max", 10}},
                                QJsonObject{{"name", "Noise"}, {"max", 80}}};
    const QJsonArray items{QJsonObject{{"name", "Pump A"}, {"value", QJsonArray{80, 65, 30, 150, 6, 40}}},
                           QJsonObject{{"name", "Pump B"}, {"value", QJsonArray{55, 90, 42, 90, 8, 62}}},
                           QJsonObject{{"value", QJsonArray{35, 40, 20, 180, 3, 20}}}};
    return QJsonObject{{"title", QJsonObject{{"text", "Pump comparison"}}},
                       {"radar", QJsonObject{{"indicator", indicators}}},
                       {"series", QJsonArray{QJsonObject{{"type", "radar"}, {"data", items}}}}};
}

// Both series hold eight values, one per month, matched by position. The two types share one
// chart, and areaStyle is present on the line with no settings of its own.
QJsonObject chartBarLine()
{
    const QJsonArray months{"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug"};
    return QJsonObject{{"title", QJsonObject{{"text", "Output and demand"}}},
                       {"xAxis", QJsonObject{{"data", months}}},
                       {"series", QJsonArray{QJsonObject{{"type", "bar"}, {"name", "Output"},
                                                         {"data", QJsonArray{120, 200, 150, 80, 70, 110, 130, 160}}},
                                             QJsonObject{{"type", "line"}, {"name", "Demand"}, {"areaStyle", QJsonObject{}},
                                                         {"data", QJsonArray{90, 140, 170, 120, 95, 130, 180, 150}}}}}};
}

QJsonObject chartScatter()
{
    QJsonArray first;
    QJsonArray second;
    // Two clouds: a warm-up rising with time and a steady run around its set point.
    for (int k = 0; k < 24; ++k) {
        // The remainder scatters the points by 0 to 4 around a rising line: k = 1 gives (0.5, 24)
        // and k = 23 gives (11.5, 69).
        first.append(QJsonArray{k * 0.5, std::round(20 + k * 2.1 + (k * 7 % 5))});
        // Stays between 58 and 66, since the remainder runs from 0 to 8 and 4 is taken off: k = 1
        // gives 62 + 2 - 4 = 60.
        second.append(QJsonArray{3 + k * 0.3, std::round(62 + ((k * 11) % 9) - 4)});
    }
    return QJsonObject{{"title", QJsonObject{{"text", "Temperature over time"}}},
                       {"xAxis", QJsonObject{{"name", "time / min"}}},
                       {"yAxis", QJsonObject{{"name", "°C"}}},
                       {"series", QJsonArray{QJsonObject{{"type", "scatter"}, {"name", "Warm-up"}, {"data", first}},
                                             QJsonObject{{"type", "scatter"}, {"name", "Steady"}, {"data", second}}}}};
}

// The values add up to 100, so each one is also its share in per cent. The last item has no name.
QJsonObject chartPie()
{
    const QJsonArray items{QJsonObject{{"name", "Running"}, {"value", 52}}, QJsonObject{{"name", "Idle"}, {"value", 21}},
                           QJsonObject{{"name", "Setup"}, {"value", 12}}, QJsonObject{{"name", "Fault"}, {"value", 6}},
                           QJsonObject{{"value", 9}}};
    return QJsonObject{{"title", QJsonObject{{"text", "Machine time"}}},
                       {"series", QJsonArray{QJsonObject{{"type", "pie"}, {"data", items}}}}};
}

// The mouse over a point of the chart, as a user would move it there.
void hoverChart(ChartWidget *chart, const QPointF &position)
{
    QMouseEvent move(QEvent::MouseMove, position, chart->mapToGlobal(position), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(chart, &move);
}

} // namespace

QWidget *chartPage()
{
    auto *page = new QWidget;
    page->setAutoFillBackground(true);
    auto *layout = new QGridLayout(page);
    // Taller than the size hint: with a title the dial at 520 × 320 leaves no room for its caption.
    layout->addWidget(completedChart(chartGauge("Load", 73, "Line 1"), QSize(520, 440), page), 0, 0);
    // A chart theme other than "auto": the colours still follow the kit theme.
    ChartWidget *themed = completedChart(chartGauge("Pressure", 91, "Chart theme \"blue\""), QSize(520, 440), page);
    // The theme is changed after the first run has ended, so the chart is painted again and its
    // animation moved to the end again; a run started by the change would otherwise be caught at
    // its beginning.
    themed->setChartTheme(QStringLiteral("blue"));
    themed->grab();
    if (auto *animation = themed->findChild<QVariantAnimation *>())
        animation->setCurrentTime(animation->duration());
    layout->addWidget(themed, 0, 1);
    layout->addWidget(completedChart(chartRadar(), QSize(520, 440), page), 0, 2);
    // Spans the three columns: 1580 is three charts of 520 plus 20 for the two gaps.
    layout->addWidget(completedChart(chartHeatmap(), QSize(1580, 380), page), 1, 0, 1, 3);
    // The bar-and-line chart hovered over its fourth month.
    ChartWidget *barLine = completedChart(chartBarLine(), QSize(520, 360), page);
    // The eight months share 424 px, so each is 53 px wide, and 3.5 of them reach the middle of
    // the fourth: 78 + 185.5 = 263.5.
    hoverChart(barLine, QPointF(68 + 10 + 3.5 * 424.0 / 8, 200));
    layout->addWidget(barLine, 2, 0);
    layout->addWidget(completedChart(chartScatter(), QSize(520, 360), page), 2, 1);
    // The pie with its largest slice hovered, at three o'clock of a 520 × 360 chart.
    ChartWidget *pie = completedChart(chartPie(), QSize(520, 360), page);
    // The point is 80 px to the right of the widget's centre and 10 px below it.
    hoverChart(pie, QPointF(340, 190));
    layout->addWidget(pie, 2, 2);
    // The three rows take 440 + 380 + 360 = 1180 px and the widest row 1580, which leaves 80 px in
    // height and 40 in width for spacing and margins.
    page->resize(1620, 1260);
    return page;
}

} // namespace LumoraQt::gallery
