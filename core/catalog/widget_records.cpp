/*
 * Flattens a widget tree into records by appending one for each node that visitWidgets reaches.
 * The one-argument form reads the node's own fields and passes them to the longer form, which adds
 * the two mode texts, so both forms fill a record by the same rules.
 */
#include "core/catalog/widget_records.h"

#include "core/catalog/widget_tree.h"

namespace tmsl {

WidgetRecord widgetRecord(const QJsonObject &widget, const QString &type, const QString &id,
                          const QJsonObject &properties, const QJsonObject &binding)
{
    // An empty object has nothing to find: most widgets lack a binding or a command mode.
    return WidgetRecord{widget, type, id, properties, binding,
                        properties.isEmpty() ? QString() : properties.value(QLatin1String("commandMode")).toString(),
                        binding.isEmpty() ? QString() : binding.value(QLatin1String("parseMode")).toString()};
}

WidgetRecord widgetRecord(const QJsonObject &widget)
{
    return widgetRecord(widget, widget.value(QLatin1String("type")).toString(),
                        widget.value(QLatin1String("id")).toString(),
                        widget.value(QLatin1String("properties")).toObject(),
                        widget.value(QLatin1String("binding")).toObject());
}

QList<WidgetRecord> widgetRecords(const QJsonArray &widgets)
{
    QList<WidgetRecord> records;
    visitWidgets(widgets, [&](const QJsonObject &widget) {
        records.append(widgetRecord(widget));
        // The walk must go on to the end; returning false here would cut the list short.
        return true;
    });
    return records;
}

} // namespace tmsl
