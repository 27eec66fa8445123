/*
 * Shows two wrapping layouts, each on a host widget of its own inside the page's vertical layout.
 * Both hosts have a fixed width, so the rows break at the same place whatever the size of the
 * page.
 */
#include "gallery_pages.h"

#include "kit/layout/flow_layout.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

namespace LumoraQt::gallery {

QWidget *layoutPage()
{
    auto *page = new QWidget;
    page->setAutoFillBackground(true);
    auto *outer = new QVBoxLayout(page);

    // The programs' own settings: margin 0, spacings 6 and 4, items centred in their rows.
    outer->addWidget(new QLabel(QStringLiteral("Flow layout, centred rows 流式布局"), page));
    auto *flowHost = new QWidget(page);
    auto *flow = new FlowLayout(0, 6, 4, flowHost);
    flow->setVerticalAlignment(Qt::AlignVCenter);
    const QStringList words{"Pump", "Valve 阀门", "Temperature", "P", "Flow rate", "Motor 电机", "Level",
                            "Pressure sensor", "Fan", "Heater 加热器", "Alarm", "Conveyor belt", "Door"};
    for (int index = 0; index < words.size(); ++index) {
        auto *button = new QPushButton(words.at(index), flowHost);
        // Every third item is taller, so the vertical centring shows.
        if (index % 3 == 0)
            button->setMinimumHeight(44);
        flow->addWidget(button);
    }
    // Narrow enough that the thirteen buttons need several rows.
    flowHost->setFixedWidth(420);
    outer->addWidget(flowHost);

    outer->addWidget(new QLabel(QStringLiteral("Adaptive flow layout, columns at least 120 px"), page));
    auto *adaptiveHost = new QWidget(page);
    auto *adaptive = new AdaptiveFlowLayout(0, 6, 4, adaptiveHost);
    // At 420 pixels three such columns fit with their gaps, while four would need 480 before any
    // gap. The seven cards therefore take at least three rows.
    adaptive->setWidgetMinimumWidth(120);
    for (int index = 1; index <= 7; ++index)
        adaptive->addWidget(new QPushButton(QStringLiteral("Card %1").arg(index), adaptiveHost));
    adaptiveHost->setFixedWidth(420);
    outer->addWidget(adaptiveHost);
    outer->addStretch();
    page->resize(460, 360);
    return page;
}

} // namespace LumoraQt::gallery
