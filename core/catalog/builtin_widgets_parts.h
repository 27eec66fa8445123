#pragma once

// Private to the catalogue sources (builtin_widgets*.cpp) and their tests: the option lists, the
// row builders and the category lists that builtinWidgets() joins.

#include "core/catalog/widget_meta.h"

#include <QJsonArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace tmsl::catalogue {

using Columns = QList<QPair<QString, QString>>;

// Choices shared by several category lists; the stored project values are exactly these texts.
extern const QStringList kCommandModes;
extern const QStringList kHexTypes;
extern const QStringList kNumericTypes;
extern const QStringList kByteOrders;
// Visible escape texts ("\\r\\n" is four characters), never control characters.
extern const QStringList kNewlines;
extern const QStringList kAllFunctions;
extern const QStringList kInputFunctions;
extern const QStringList kWriteFunctions;
extern const QStringList kNotifyTypes;
extern const QStringList kDisplayFormats;
extern const QStringList kDecimals;
extern const QStringList kLinkParsers;

// An otherwise empty definition with these four fields set.
PropDef definition(const QString &key, const QString &label, PropKind kind, const QJsonValue &defaultValue);

// Row builders: every field they do not name stays empty (no help, no visibility rule).
PropDef command(const QString &key, const QString &label);
PropDef text(const QString &key, const QString &label, const QString &defaultText);
PropDef choice(const QString &key, const QString &label, const QString &defaultText, const QStringList &options);
PropDef unranged(const QString &key, const QString &label, double defaultValue);
PropDef boolean(const QString &key, const QString &label, bool defaultValue);
PropDef integer(const QString &key, const QString &label, qint64 defaultValue, double minimum, double maximum);
PropDef str(const QString &key, const QString &label, const QString &defaultText);
PropDef rows(const QString &key, const QString &label, const QJsonArray &defaultRows, const Columns &columns);
// The maximum is always 99999.
PropDef real(const QString &key, const QString &label, double defaultValue, double minimum);
PropDef color(const QString &key, const QString &label, const QString &defaultColor);

// A copy of def shown only while the value of key is one of values (hidden instead when
// hideOnMatch is true).
PropDef shownWhen(PropDef def, const QString &key, const QJsonArray &values, bool hideOnMatch = false);

// Resizable, not a container.
WidgetMeta meta(const QString &type, const QString &displayName, WidgetCategory category, const QString &icon,
                qint32 width, qint32 height, const QList<PropDef> &props, qint32 minWidth, qint32 minHeight);

// Command property groups spliced into the sending basic widgets.
QList<PropDef> hexFraming(const QStringList &types, const QString &defaultType, bool lineEndingFirst);
QList<PropDef> canCommand();
QList<PropDef> s7Command();
QList<PropDef> notification(const QString &switchLabel, const QString &defaultText, const QString &defaultLevel);

// The shared range-colour table.
PropDef colorRanges();
// Series rows of a real-time chart (false) or of a digital timing chart (true).
QList<PropDef> chartSeriesProperties(bool forTimingChart);
// Receive-parsing rows of a connection card; withSlave adds the simulated slave's rows.
QList<PropDef> linkParsing(bool withSlave);

// The category lists, in catalogue order.
QList<WidgetMeta> basicWidgets();
QList<WidgetMeta> layoutWidgets();
QList<WidgetMeta> displayWidgets();
QList<WidgetMeta> chartWidgets();
QList<WidgetMeta> commWidgets();
// One description per entry of the given industrial catalogue, stably sorted by category.
QList<WidgetMeta> industrialWidgets(const QJsonArray &catalog);

// The whole catalogue with the given industrial catalogue; builtinWidgets() passes the loaded one.
QList<WidgetMeta> assembleCatalogue(const QJsonArray &industrialCatalog);

} // namespace tmsl::catalogue
