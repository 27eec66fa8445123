/*
 * Maps palette entries, status kinds and accent shades to QColor values. The two table lookups use
 * the enum's number as an index, while the shade functions work in HSV and share one rule: an
 * invalid colour passes through untouched, so callers can use it to mean "unset". The fallback
 * helpers build on that, with validColor choosing between two colours and themeColor supplying the
 * accent shade when the first is unset.
 */
#include "kit/color.h"

#include <algorithm>
#include <array>

namespace LumoraQt {

namespace {

// Indexed by the numeric value of LumoraThemeColor, so the order here must match the enum's;
// moving one entry silently changes the colour of every name after it.
constexpr std::array<const char *, 48> kThemePalette = {
    "#FFB900", "#FF8C00", "#F7630C", "#CA5010", "#DA3B01", "#EF6950", "#D13438", "#FF4343",
    "#E74856", "#E81123", "#EA005E", "#C30052", "#E3008C", "#BF0077", "#C239B3", "#9A0089",
    "#0078D7", "#0063B1", "#8E8CD8", "#6B69D6", "#8764B8", "#744DA9", "#B146C2", "#881798",
    "#0099BC", "#2D7D9A", "#00B7C3", "#038387", "#00B294", "#018574", "#00CC6A", "#10893E",
    "#7A7574", "#5D5A58", "#68768A", "#515C6B", "#567C73", "#486860", "#498205", "#107C10",
    "#767676", "#4C4A48", "#69797E", "#4A5459", "#647C64", "#525E54", "#847545", "#7E735F",
};
// Position of "#0078D7", the first entry of the third row (2 × 8 = 16). It must follow that entry
// if the table is reordered.
constexpr int kDefaultPaletteIndex = 16;

struct StatusColor {
    const char *light;
    const char *dark;
};
// Indexed by LumoraSystemColor: three foregrounds, then three backgrounds, each in the order
// success, caution, critical.
constexpr std::array<StatusColor, 6> kStatusColors = {{
    {"#0f7b0f", "#6ccb5f"},
    {"#9d5d00", "#fce100"},
    {"#c42b1c", "#ff99a4"},
    {"#dff6dd", "#393d1b"},
    {"#fff4ce", "#433519"},
    {"#fde7e9", "#442726"},
}};

} // namespace

QColor colorFromText(const QString &text)
{
    return QColor::isValidColor(text) ? QColor(text) : QColor();
}

QColor color(LumoraThemeColor value)
{
    const int index = int(value);
    // Any int can be cast to the enum, so the range is checked while the index is still signed; a
    // negative one would become huge as size_t.
    if (index < 0 || index >= int(kThemePalette.size()))
        return QColor(QString::fromLatin1(kThemePalette[kDefaultPaletteIndex]));
    return QColor(QString::fromLatin1(kThemePalette[size_t(index)]));
}

QColor color(LumoraSystemColor value, Theme theme)
{
    const int index = int(value);
    if (index < 0 || index >= int(kStatusColors.size()))
        return QColor();
    const StatusColor &entry = kStatusColors[size_t(index)];
    return QColor(QString::fromLatin1(resolvedTheme(theme) == Theme::Dark ? entry.dark : entry.light));
}

// Scales saturation and value by fixed factors per level. For the dark theme, a fully saturated
// accent at Dark2 gets saturation 1.0 × 0.84 × 0.977 ≈ 0.82 and value 0.82. A grey has saturation
// 0, which no factor changes, so its dark Primary comes out white. In the light theme Primary
// keeps hue, saturation and value, and only alpha is reset.
QColor derivedThemeColor(const QColor &color, ThemeColor level, Theme theme)
{
    if (!color.isValid())
        return color;
    float hue = 0;
    float saturation = 0;
    float value = 0;
    color.getHsvF(&hue, &saturation, &value);
    if (resolvedTheme(theme) == Theme::Dark) {
        // The dark shades ignore the accent's own brightness: only hue and saturation count.
        saturation *= 0.84f;
        value = 1.0f;
        switch (level) {
        case ThemeColor::Dark1:
            value = 0.9f;
            break;
        case ThemeColor::Dark2:
            saturation *= 0.977f;
            value = 0.82f;
            break;
        case ThemeColor::Dark3:
            saturation *= 0.95f;
            value = 0.7f;
            break;
        case ThemeColor::Light1:
            saturation *= 0.92f;
            break;
        case ThemeColor::Light2:
            saturation *= 0.78f;
            break;
        case ThemeColor::Light3:
            saturation *= 0.65f;
            break;
        default:
            break;
        }
    } else {
        switch (level) {
        case ThemeColor::Dark1:
            value *= 0.75f;
            break;
        case ThemeColor::Dark2:
            saturation *= 1.05f;
            value *= 0.5f;
            break;
        case ThemeColor::Dark3:
            saturation *= 1.1f;
            value *= 0.4f;
            break;
        case ThemeColor::Light1:
            value *= 1.05f;
            break;
        case ThemeColor::Light2:
            saturation *= 0.75f;
            value *= 1.05f;
            break;
        case ThemeColor::Light3:
            saturation *= 0.65f;
            value *= 1.05f;
            break;
        default:
            break;
        }
        // The light levels can push a bright accent past the top (1.0 × 1.05), and fromHsvF
        // returns an invalid colour for components out of range.
        value = std::min(value, 1.0f);
    }
    // Needed for the light theme's Dark2 and Dark3, which raise saturation by up to a tenth.
    saturation = std::min(saturation, 1.0f);
    return QColor::fromHsvF(hue, saturation, value, 1.0f);
}

QColor derivedThemeColor(const QColor &color, int valueDelta, int saturationDelta)
{
    if (!color.isValid())
        return color;
    int hue = 0;
    int saturation = 0;
    int value = 0;
    int alpha = 0;
    color.getHsv(&hue, &saturation, &value, &alpha);
    // Widened so that extreme deltas clamp instead of overflowing.
    const auto shifted = [](int component, int delta) {
        return int(std::clamp<qint64>(qint64(component) + delta, 0, 255));
    };
    // A grey's hue is -1, which fromHsv accepts, so it goes back unchanged.
    return QColor::fromHsv(hue, shifted(saturation, saturationDelta), shifted(value, valueDelta), alpha);
}

QColor themeColor()
{
    return derivedThemeColor(ThemeManager::instance()->accentColor(), ThemeColor::Primary, Theme::Auto);
}

QColor validColor(const QColor &color, const QColor &fallback)
{
    return color.isValid() ? color : fallback;
}

QColor fallbackThemeColor(const QColor &color)
{
    return validColor(color, themeColor());
}

// The two colours never stand in for each other: in the dark theme an unset dark colour gives the
// accent shade even when the light one is set.
QColor autoFallbackThemeColor(const QColor &light, const QColor &dark)
{
    return ThemeManager::instance()->effectiveTheme() == Theme::Dark ? fallbackThemeColor(dark)
                                                                      : fallbackThemeColor(light);
}

} // namespace LumoraQt
