#include "core/catalog/widget_records.h"

#include "core/catalog/widget_tree.h"

namespace tmsl {

QList<WidgetRecord> widgetRecords(const QJsonArray &widgets)
{
    QList<WidgetRecord> records;
    visitWidgets(widgets, [&](const QJsonObject &widget) {
        records.append(WidgetRecord{widget, widget.value(QLatin1String("type")).toString(),
                                    widget.value(QLatin1String("id")).toString(),
                                    widget.value(QLatin1String("properties")).toObject(),
                                    widget.value(QLatin1String("binding")).toObject()});
        return true;
    });
    return records;
}

} // namespace tmsl
