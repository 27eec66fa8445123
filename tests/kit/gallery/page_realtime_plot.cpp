#include "gallery_pages.h"

#include "kit/menu/checkable_menu.h"
#include "kit/realtime_plot_widget.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QWidget>

#include <cmath>
#include <random>

namespace LumoraQt::gallery {

QWidget *realtimePlotPage()
{
    auto *page = new QWidget;
    page->setAutoFillBackground(true);
    auto *grid = new QGridLayout(page);

    // Three series of fixed data: a sine, a slower cosine above it and a sawtooth below, so the
    // palette, the fill and the legend show side by side.
    auto *plot = new RealtimePlotWidget(page);
    plot->setSeriesName(0, QStringLiteral("Temperature 温度"));
    plot->addSeries(QStringLiteral("Pressure"));
    plot->addSeries(QStringLiteral("Flow"));
    QList<qreal> sine;
    QList<qreal> cosine;
    QList<qreal> saw;
    for (int index = 0; index < 400; ++index) {
        sine.append(std::sin(index / 25.0));
        cosine.append(1.5 + 0.6 * std::cos(index / 60.0));
        saw.append(-1.5 + (index % 80) / 80.0);
    }
    plot->appendSamples(QList<QList<qreal>>{sine, cosine, saw});
    // A hidden series keeps a faded legend entry.
    plot->setSeriesVisible(2, false);
    grid->addWidget(plot, 0, 0, 2, 1);

    // The menu the plot opens, pictured with its sub-menu, then closed again.
    plot->showContextMenu(QPoint(0, 0));
    if (auto *menu = plot->findChild<CheckableMenu *>(QString(), Qt::FindDirectChildrenOnly)) {
        grid->addWidget(menuPicture(menu, page), 0, 1, Qt::AlignTop);
        if (!menu->subMenus().isEmpty())
            grid->addWidget(menuPicture(menu->subMenus().first(), page), 0, 2, Qt::AlignTop);
        menu->close();
    }

    // The crosshair readout at a fixed hover position, after the layout gave the plot its size.
    page->resize(1400, 900);
    grid->activate();
    const QPointF hover(plot->plotRect().left() + plot->plotRect().width() * 0.42, plot->plotRect().center().y());
    QMouseEvent move(QEvent::MouseMove, hover, plot->mapToGlobal(hover), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(plot, &move);

    // 100,000 noisy points with single-sample spikes, decimated per pixel column.
    auto *dense = new RealtimePlotWidget(page);
    dense->setSeriesName(0, QStringLiteral("100000 points"));
    dense->setCapacity(100000);
    dense->setMaximumVisiblePoints(100000);
    std::mt19937 engine(11u);
    std::normal_distribution<double> noise(0.0, 0.15);
    QList<qreal> noisy;
    for (int index = 0; index < 100000; ++index)
        noisy.append(std::sin(index / 9000.0) + noise(engine) + (index % 12345 == 6000 ? 2.5 : 0.0)
                     - (index % 17777 == 9000 ? 2.5 : 0.0));
    dense->setSamples(0, noisy);
    grid->addWidget(dense, 2, 0);

    // No data: the dashed line across the middle.
    auto *empty = new RealtimePlotWidget(page);
    grid->addWidget(empty, 2, 1, 1, 2);

    grid->setColumnStretch(0, 1);
    grid->setRowStretch(1, 1);
    grid->setRowStretch(2, 1);
    return page;
}

} // namespace LumoraQt::gallery
