/*
 * Fills an eight-column grid with the industrial widgets by walking the catalog, so a new catalog
 * entry appears without a change here. A running index is the only record of position: it advances
 * by two for each type shown, and put() turns it into a row and a column. Two special faces
 * follow, and the final index then sets the height of the page.
 */
#include "gallery_pages.h"

#include "core/catalog/industrial_catalog.h"
#include "core/text/vocabulary.h"
#include "runtime/hmi_widget.h"
#include "widgets/widget_factory.h"

#include <QGridLayout>
#include <QJsonArray>
#include <QJsonObject>
#include <QWidget>

namespace tmsl::gallery {

namespace {

// Keep this even: types are placed in pairs, and an odd count would split some pairs across two
// rows.
constexpr int kColumns = 8;
const QSize kCell(150, 100);

HmiWidget *put(QGridLayout *grid, int index, const QString &type, const QJsonObject &properties)
{
    HmiWidget *widget = buildHmiWidget(type, properties, grid->parentWidget(), {});
    // The caller has already advanced the index, so a type that cannot be built leaves its cell
    // empty and the later pairs stay aligned.
    if (!widget)
        return nullptr;
    widget->setFixedSize(kCell);
    grid->addWidget(widget, index / kColumns, index % kColumns, Qt::AlignLeft | Qt::AlignTop);
    return widget;
}

} // namespace

QWidget *industrialPage()
{
    auto *page = new QWidget;
    page->setAutoFillBackground(true);
    auto *grid = new QGridLayout(page);
    grid->setContentsMargins(12, 12, 12, 12);
    grid->setSpacing(6);
    int index = 0;
    // Each type twice, side by side: at rest (its lowest value) and at a mid reading. Structured
    // readings (cells, supply) show their design sample in both.
    for (const QJsonValue &value : industrialCatalog()) {
        const QJsonObject entry = value.toObject();
        const QString type = entry.value(QLatin1StringView("type")).toString();
        // Skipped before the index moves, so no gap is left in the grid.
        if (type == WidgetType::DigitalTimingChart)
            continue;
        const IndustrialCapabilities capabilities = industrialCapabilities(type, {});
        if (capabilities.structured) {
            put(grid, index++, type, {});
            put(grid, index++, type, {});
            continue;
        }
        const double minimum = entry.value(QLatin1StringView("minimum")).toDouble(0);
        const double maximum = entry.value(QLatin1StringView("maximum")).toDouble(100);
        // The limits count only if the type uses them, they are in order and they span less than
        // 1e9. Limits of 0 and 100 give the readings 0 and 50; otherwise the pair is 0 and the
        // sample value.
        const bool range = capabilities.usesRange && maximum > minimum && maximum - minimum < 1e9;
        put(grid, index++, type, {{"value", range ? minimum : 0}});
        put(grid, index++, type, {{"value", range ? (minimum + maximum) / 2 : capabilities.sampleValue}});
    }
    // The last reading kept under an expired binding, and a design value the type refuses.
    if (HmiWidget *expired = put(grid, index++, QStringLiteral("FlowMeter"), {{"value", -40}}))
        expired->setBindingStatus(HmiWidget::BindingStatus::Expired);
    put(grid, index++, QStringLiteral("StatusWordPanel"), {{"value", 300}});
    // The index now equals the number of cells handed out: 50 would give 50 / 8 + 1 = 7 rows and a
    // height of 24 + 7 * 106 = 766.
    page->resize(12 * 2 + kColumns * (kCell.width() + 6), 12 * 2 + (index / kColumns + 1) * (kCell.height() + 6));
    return page;
}

} // namespace tmsl::gallery
