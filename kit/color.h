// The kit's colours: accent shades, status colours, the named accent palette and fallbacks for
// optional custom colours. Every function reads the theme manager's accent colour and effective
// theme at the moment of the call and keeps no state.
#pragma once

#include "kit/theme.h"

#include <QColor>

namespace LumoraQt {

// Accent shade levels; each has a style-sheet token ("--ThemeColorPrimary", "--ThemeColorDark1" …).
enum class ThemeColor { Primary = 0, Dark1 = 1, Dark2 = 2, Dark3 = 3, Light1 = 4, Light2 = 5, Light3 = 6 };

enum class LumoraSystemColor {
    SuccessForeground = 0,
    CautionForeground = 1,
    CriticalForeground = 2,
    SuccessBackground = 3,
    CautionBackground = 4,
    CriticalBackground = 5,
};

// The 48 named accent colours a user can pick from.
enum class LumoraThemeColor {
    YellowGold, Gold, OrangeBright, OrangeDark, Rust, PaleRust, BrickRed, ModRed,
    PaleRed, Red, RoseBright, Rose, PlumLight, Plum, OrchidLight, Orchid,
    DefaultBlue, NavyBlue, PurpleShadow, PurpleShadowDark, IrisPastel, IrisSpring, VioletRedLight, VioletRed,
    CoolBlueBright, CoolBlue, Seafoam, SeafoamTeal, MintLight, MintDark, TurfGreen, SportGreen,
    Gray, GrayBrown, SteelBlue, MetalBlue, PaleMoss, Moss, MeadowGreen, Green,
    Overcast, Storm, BlueGray, GrayDark, LiddyGreen, Sage, CamouflageDesert, Camouflage,
};

// The palette colour; a value outside the palette gives "#0078D7".
QColor color(LumoraThemeColor value);
// The status colour for the theme (Auto resolved now); an unknown value gives an invalid colour.
QColor color(LumoraSystemColor value, Theme theme);

// The accent shade of a colour for a theme (Auto resolved now), always opaque; an invalid colour
// comes back unchanged.
QColor derivedThemeColor(const QColor &color, ThemeColor level, Theme theme);
// The colour with its HSV value and saturation shifted and clamped to 0..255, alpha kept; an
// invalid colour comes back unchanged.
QColor derivedThemeColor(const QColor &color, int valueDelta, int saturationDelta);

// The accent colour as the current theme shows it.
QColor themeColor();
QColor validColor(const QColor &color, const QColor &fallback);
// The colour when valid, else the accent shade.
QColor fallbackThemeColor(const QColor &color);
// A colour name or "#hex" text as settings store it; invalid for anything else, without the
// warning QColor prints for an unknown name.
QColor colorFromText(const QString &text);
// The custom colour of the effective theme, or the accent shade when that one is unset.
QColor autoFallbackThemeColor(const QColor &light, const QColor &dark);

} // namespace LumoraQt
