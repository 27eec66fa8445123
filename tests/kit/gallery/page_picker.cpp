#include "gallery_pages.h"

#include "kit/picker/cycle_list_widget.h"
#include "kit/style_sheet.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace LumoraQt::gallery {

namespace {

QStringList pickerNumbers(int first, int last, int width)
{
    QStringList texts;
    for (int value = first; value <= last; ++value)
        texts.append(QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0')));
    return texts;
}

// Columns take their look from the panel frame they sit in.
QFrame *pickerColumnFrame(QWidget *page)
{
    auto *frame = new QFrame(page);
    LumoraStyleSheet::setRole(frame, QStringLiteral("TimePickerPanel"));
    auto *row = new QHBoxLayout(frame);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    return frame;
}

} // namespace

QWidget *pickerPage()
{
    auto *page = new QWidget;
    page->setAutoFillBackground(true);
    auto *rows = new QVBoxLayout(page);
    auto *columns = new QHBoxLayout;
    rows->addLayout(columns);

    auto *cycleFrame = pickerColumnFrame(page);
    auto *cycle = new CycleListWidget(pickerNumbers(0, 59, 2), QSize(80, 37), Qt::AlignCenter, cycleFrame);
    cycle->setSelectedItem(QStringLiteral("30"));
    // Hovered: both arrows show.
    cycle->setButtonsVisible(true);
    cycleFrame->layout()->addWidget(cycle);
    columns->addWidget(new QLabel(QStringLiteral("Cycle column, hovered"), page));
    columns->addWidget(cycleFrame);

    auto *paddedFrame = pickerColumnFrame(page);
    auto *padded = new CycleListWidget({QStringLiteral("上午 AM"), QStringLiteral("下午 PM")}, QSize(100, 37),
                                       Qt::AlignLeft, paddedFrame);
    paddedFrame->layout()->addWidget(padded);
    columns->addWidget(new QLabel(QStringLiteral("Padded column"), page));
    columns->addWidget(paddedFrame);
    columns->addStretch(1);
    rows->addStretch(1);
    return page;
}

} // namespace LumoraQt::gallery
