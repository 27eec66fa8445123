#include "gallery_pages.h"

#include "kit/menu/checkable_menu.h"
#include "kit/realtime_plot_widget.h"

#include <QGridLayout>
#include <QLabel>
#include <QWidget>

#include <cmath>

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
    grid->addWidget(plot, 0, 0, 2, 1);

    // The menu the plot opens, pictured with its sub-menu, then closed again.
    plot->showContextMenu(QPoint(0, 0));
    if (auto *menu = plot->findChild<CheckableMenu *>(QString(), Qt::FindDirectChildrenOnly)) {
        grid->addWidget(menuPicture(menu, page), 0, 1, Qt::AlignTop);
        if (!menu->subMenus().isEmpty())
            grid->addWidget(menuPicture(menu->subMenus().first(), page), 0, 2, Qt::AlignTop);
        menu->close();
    }
    grid->setColumnStretch(0, 1);
    grid->setRowStretch(1, 1);
    page->resize(1040, 460);
    return page;
}

} // namespace LumoraQt::gallery
