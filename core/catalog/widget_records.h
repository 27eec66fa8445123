#pragma once

// The fields of a widget that every whole-tree check reads, read from the JSON once, so that the
// checks of one preparation share a single walk of the tree instead of each walking and reading it.

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace tmsl {

struct WidgetRecord {
    QJsonObject widget;
    QString type;          // "type" as text, empty when absent or not text
    QString id;            // "id" likewise
    QJsonObject properties; // "properties", empty when absent or not an object
    QJsonObject binding;   // "binding" likewise
    // Read by several checks of each widget, so read here once: as toString() gives them.
    QString commandMode;   // "commandMode" of the properties
    QString parseMode;     // "parseMode" of the binding
};

} // namespace tmsl

// Its members are implicitly shared Qt values, so a growing list moves records without copies.
Q_DECLARE_TYPEINFO(tmsl::WidgetRecord, Q_RELOCATABLE_TYPE);

namespace tmsl {

// The record of one widget node (an empty record when it is not an object).
WidgetRecord widgetRecord(const QJsonObject &widget);

// The record of a node whose fields are read already; reads the texts the checks share.
WidgetRecord widgetRecord(const QJsonObject &widget, const QString &type, const QString &id,
                          const QJsonObject &properties, const QJsonObject &binding);

// One record for every widget that visitWidgets visits, in the same order (a parent before its
// children, elements that are not objects as empty records). The records hold copies that share
// the tree's data: a later change of the tree does not reach them.
QList<WidgetRecord> widgetRecords(const QJsonArray &widgets);

} // namespace tmsl
