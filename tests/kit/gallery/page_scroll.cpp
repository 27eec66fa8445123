#include "gallery_pages.h"

#include "kit/scroll/scroll_area.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWidget>

namespace LumoraQt::gallery {

namespace {

// A scroll area over 60 rows of text, scrolled a little way down so the handle is off the top.
ScrollArea *scrollRows(QWidget *parent)
{
    auto *area = new ScrollArea(parent);
    auto *content = new QWidget;
    auto *rows = new QVBoxLayout(content);
    for (int row = 1; row <= 60; ++row)
        rows->addWidget(new QLabel(QStringLiteral("Row %1 第 %1 行: 温度 %2 °C").arg(row).arg(20 + row % 7), content));
    area->setWidget(content);
    area->setFixedSize(300, 360);
    return area;
}

// Jumps every running fade of the bar to its end, so the picture shows the settled bar.
void settleBar(ScrollBar *bar)
{
    for (QPropertyAnimation *animation : bar->findChildren<QPropertyAnimation *>())
        animation->setCurrentTime(animation->totalDuration());
}

} // namespace

QWidget *scrollPage()
{
    auto *page = new QWidget;
    page->setAutoFillBackground(true);
    auto *layout = new QHBoxLayout(page);
    ScrollArea *collapsed = scrollRows(page);
    ScrollArea *expanded = scrollRows(page);
    const QList<std::pair<QString, ScrollArea *>> columns{{QStringLiteral("Bar collapsed 收起"), collapsed},
                                                          {QStringLiteral("Bar forced expanded 展开"), expanded}};
    for (const auto &[title, area] : columns) {
        auto *column = new QVBoxLayout;
        column->addWidget(new QLabel(title, page));
        column->addWidget(area);
        layout->addLayout(column);
    }
    page->resize(640, 410);
    // Lays the areas out, so the bars know their ranges before they are scrolled.
    page->grab();
    for (ScrollArea *area : {collapsed, expanded})
        area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum() / 3);
    expanded->vScrollBar()->expand();
    settleBar(collapsed->vScrollBar());
    settleBar(expanded->vScrollBar());
    return page;
}

} // namespace LumoraQt::gallery
