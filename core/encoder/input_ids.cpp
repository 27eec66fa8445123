/*
 * Converts between command input ids and the plain point names or widget ids inside them, by
 * adding or removing one prefix and keeping no state.
 */
#include "core/encoder/input_ids.h"

namespace tmsl {

namespace {

constexpr QLatin1StringView kPointPrefix("@point:");
constexpr QLatin1StringView kWidgetPrefix("@widget:");
constexpr QLatin1StringView kLegacyPrefix("@data:");

} // namespace

bool isLegacyPointInput(QStringView inputId)
{
    return inputId.startsWith(kLegacyPrefix);
}

QString pointNameForInput(const QString &inputId)
{
    if (inputId.startsWith(kPointPrefix))
        return inputId.mid(kPointPrefix.size());
    if (inputId.startsWith(kLegacyPrefix))
        return inputId.mid(kLegacyPrefix.size());
    return {};
}

QString widgetIdForInput(const QString &inputId)
{
    return inputId.startsWith(kWidgetPrefix) ? inputId.mid(kWidgetPrefix.size()) : inputId;
}

QString pointInputId(const QString &pointName)
{
    return kPointPrefix + pointName;
}

// A widget id that itself starts with one of the three prefixes gets "@widget:" in front, so
// "@point:a" becomes "@widget:@point:a" and widgetIdForInput, removing one prefix, returns
// "@point:a".
QString widgetInputId(const QString &widgetId)
{
    if (widgetId.startsWith(kWidgetPrefix) || widgetId.startsWith(kPointPrefix) || widgetId.startsWith(kLegacyPrefix))
        return kWidgetPrefix + widgetId;
    return widgetId;
}

} // namespace tmsl
