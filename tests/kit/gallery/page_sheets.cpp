#include "gallery_pages.h"

#include "kit/style_sheet.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

namespace LumoraQt::gallery {

QWidget *sheetsPage()
{
    auto *page = new QWidget;
    page->setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(page);

    auto *global = new QLabel(QStringLiteral("Global sheet on a label: 全局样式 Aa"), page);
    LumoraStyleSheet::apply(global, LumoraStyleSheetSource::Global);
    layout->addWidget(global);

    // A widget whose role no sheet knows falls back to the global sheet.
    auto *roleless = new QWidget(page);
    LumoraStyleSheet::setRole(roleless, QString());
    auto *rolelessLayout = new QVBoxLayout(roleless);
    rolelessLayout->setContentsMargins(0, 0, 0, 0);
    rolelessLayout->addWidget(new QLabel(QStringLiteral("Role-less widget with a plain label inside"), roleless));
    layout->addWidget(roleless);

    // Every sheet on a label of its own, so a sheet that does not parse shows up here.
    auto *grid = new QGridLayout;
    for (int value = 0; value <= 38; ++value) {
        const auto source = LumoraStyleSheetSource(value);
        auto *label = new QLabel(QStringLiteral("%1 %2").arg(value).arg(styleSheetSourceName(source)), page);
        LumoraStyleSheet::apply(label, source);
        grid->addWidget(label, value / 4, value % 4);
    }
    layout->addLayout(grid);
    layout->addStretch();
    page->resize(720, 420);
    return page;
}

} // namespace LumoraQt::gallery
