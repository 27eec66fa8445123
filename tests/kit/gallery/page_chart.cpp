#include "gallery_pages.h"

#include "kit/chart/chart_widget.h"

#include <QGridLayout>
#include <QJsonArray>
#include <QJsonObject>
#include <QVariantAnimation>
#include <QWidget>

#include <cmath>

namespace LumoraQt::gallery {

namespace {

// Paints once, which starts the render animation, and jumps the run to its end, so the picture
// shows the complete chart.
ChartWidget *completedChart(const QJsonObject &option, const QSize &size, QWidget *parent)
{
    auto *chart = new ChartWidget(option, parent);
    chart->setFixedSize(size);
    chart->grab();
    if (auto *animation = chart->findChild<QVariantAnimation *>())
        animation->setCurrentTime(animation->duration());
    return chart;
}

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
            const double daily = std::exp(-std::pow((hour - 13) / 4.5, 2));
            const double weekend = day >= 5 ? 0.45 : 1.0;
            cells.append(QJsonArray{hour, day, std::round(100 * daily * weekend + (hour * 7 + day * 3) % 9)});
        }
    }
    return QJsonObject{{"title", QJsonObject{{"text", "Requests per hour"}}},
                       {"xAxis", QJsonObject{{"data", hours}}},
                       {"yAxis", QJsonObject{{"data", days}}},
                       {"series", QJsonArray{QJsonObject{{"type", "heatmap"}, {"data", cells}}}}};
}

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
    themed->setChartTheme(QStringLiteral("blue"));
    themed->grab();
    if (auto *animation = themed->findChild<QVariantAnimation *>())
        animation->setCurrentTime(animation->duration());
    layout->addWidget(themed, 0, 1);
    layout->addWidget(completedChart(chartRadar(), QSize(520, 440), page), 0, 2);
    layout->addWidget(completedChart(chartHeatmap(), QSize(1580, 380), page), 1, 0, 1, 3);
    page->resize(1620, 880);
    return page;
}

} // namespace LumoraQt::gallery
