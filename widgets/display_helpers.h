// What the display and container widgets share when they paint: the accent colour, the card
// background, repainting on theme changes and the text of a value under colour ranges.
// isDarkTheme, the light-or-dark choice, is in runtime/hmi_widget.h.
#pragma once

#include "core/text/value_text.h"

#include <QColor>
#include <QList>
#include <QString>

class QWidget;

namespace tmsl {

// The kit's current theme colour.
QColor accentColor();

// Paints the widget's card background for a card style word, from its paintEvent: "透明" nothing,
// "描边" the outline only, any other word the outline and the fill; colours follow the theme.
void paintCardSurface(QWidget *widget, const QString &style);

// Repaints the widget whenever the kit's effective theme or accent colour changes, for as long as
// the widget lives. Call once per widget.
void repaintOnThemeChange(QWidget *widget);

// The text to show for a value under colour ranges: text, unless text is a number that falls in a
// range of another colour than value (rounded across a threshold, "80.0" for 79.96); then value in
// its shortest exact form, so text and colour agree.
QString rangeDisplayText(const QList<ColorRange> &ranges, double value, const QString &text);

} // namespace tmsl
