/*
 * Builds one page with sliders, spin boxes, labels and a date and time input. The first three
 * kinds come from the widget factory and differ only in their JSON properties, while the date and
 * time input is constructed directly with the page as its parent. The grid has to be installed on
 * the page before the first placed() call, which reads the parent from it.
 */
#include "gallery_pages.h"

#include "runtime/hmi_widget.h"
#include "widgets/controls/date_time_input.h"
#include "widgets/widget_factory.h"

#include <QDateTime>
#include <QGridLayout>
#include <QJsonObject>
#include <QTimeZone>
#include <QWidget>

namespace tmsl::gallery {

namespace {

HmiWidget *placed(QGridLayout *grid, int row, int column, const char *type, const QJsonObject &properties,
                  QSize size)
{
    HmiWidget *widget = buildHmiWidget(QString::fromLatin1(type), properties, grid->parentWidget(), {});
    widget->setFixedSize(size);
    grid->addWidget(widget, row, column, Qt::AlignLeft | Qt::AlignTop);
    return widget;
}

} // namespace

QWidget *inputsPage()
{
    auto *page = new QWidget;
    page->setAutoFillBackground(true);
    auto *grid = new QGridLayout(page);
    grid->setContentsMargins(16, 16, 16, 16);
    grid->setSpacing(12);
    const QSize sliderSize(260, 32);
    placed(grid, 0, 0, "Slider", {{"minimum", 0}, {"maximum", 100}, {"value", 35}}, sliderSize);
    // A range that crosses zero: 120 lies (120 + 50) / 200 = 85 percent of the way along.
    placed(grid, 0, 1, "Slider", {{"minimum", -50}, {"maximum", 150}, {"value", 120}, {"showRange", true}},
           sliderSize);
    const QSize spinSize(160, 34);
    placed(grid, 1, 0, "SpinBox", {{"value", 42}, {"suffix", "rpm"}}, spinSize);
    // The value has more digits than the two decimals asked for, so the picture shows how the
    // field deals with the rest.
    placed(grid, 1, 1, "SpinBox",
           {{"numberMode", "小数"}, {"decimals", 2}, {"value", 3.14159}, {"singleStep", 0.5}, {"suffix", "V"}},
           spinSize);
    const QSize labelSize(260, 30);
    placed(grid, 2, 0, "Label", {{"text", "左对齐 Left"}, {"alignment", "Left"}}, labelSize);
    placed(grid, 3, 0, "Label", {{"text", "居中 Center"}, {"alignment", "Center"}, {"bold", true}}, labelSize);
    placed(grid, 4, 0, "Label", {{"text", "右对齐 Right"}, {"alignment", "Right"}, {"fontSize", 18}}, labelSize);
    auto *input = new DateTimeInput(page);
    // A fixed value keeps the picture the same on every run.
    input->setDateTime(QDateTime(QDate(2024, 5, 17), QTime(8, 30, 5)));
    // Spans rows 2 to 4 beside the three labels, so its height is shared by those rows and does
    // not push the first label away from the second.
    grid->addWidget(input, 2, 1, 3, 1, Qt::AlignLeft | Qt::AlignTop);
    grid->setRowStretch(5, 1);
    grid->setColumnStretch(2, 1);
    return page;
}

} // namespace tmsl::gallery
