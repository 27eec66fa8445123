#pragma once

#include "core/catalog/widget_meta.h"

#include <QJsonObject>
#include <QString>

#include <optional>
#include <utility>

namespace tmsl {

struct IndustrialCapabilities;

// The canonical form of a widget's properties: escaped command line endings, migrated legacy keys,
// values within their range. changedKey names the property the caller has just set (may be empty).
// Never fails; a type the registry does not list only gets the type-specific migrations.
QJsonObject normalizedWidgetProperties(const QString &type, QJsonObject properties, const QString &changedKey = {});

// Whether the running project registers the widget's stored "binding".
bool widgetReadsStoredBinding(const WidgetMeta &meta, const QJsonObject &properties);

// Whether the widget sends commands when operated.
bool widgetSendsCommands(QStringView type, const QJsonObject &properties);

// The value range of a widget, if it has one.
std::optional<std::pair<double, double>> widgetValueRange(const WidgetMeta &meta, const QJsonObject &properties);

// The industrial capability record for the widget's "feedbackMode"; an empty record (highest value
// -1) for a type outside the industrial categories.
IndustrialCapabilities widgetIndustrialCapabilities(const WidgetMeta &meta, const QJsonObject &properties);

} // namespace tmsl
