#include "gallery_pages.h"

#include "kit/realtime_plot_widget.h"

#include <QVBoxLayout>
#include <QWidget>

#include <cmath>

namespace LumoraQt::gallery {

QWidget *realtimePlotPage()
{
    auto *page = new QWidget;
    page->setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(page);

    // Three series of fixed data: a sine, a slower cosine above it and a sawtooth below, so the
    // palette, the fill and the legend show side by side.
    auto *plot = new RealtimePlotWidget(page);
    plot->setSeriesName(0, QStringLiteral("Temperature 温度"));
    plot->addSeries(QStringLiteral("Pressure"));
    plot->addSeries(QStringLiteral("Flow"));
    plot->setMaximumVisiblePoints(400);
    QList<qreal> sine;
    QList<qreal> cosine;
    QList<qreal> saw;
    for (int index = 0; index < 400; ++index) {
        sine.append(std::sin(index / 25.0));
        cosine.append(1.5 + 0.6 * std::cos(index / 60.0));
        saw.append(-1.5 + (index % 80) / 80.0);
    }
    plot->appendSamples(QList<QList<qreal>>{sine, cosine, saw});
    layout->addWidget(plot);
    page->resize(720, 400);
    return page;
}

} // namespace LumoraQt::gallery
