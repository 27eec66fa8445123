/*
 * Gives painting widgets a common card, accent colour and repaint on theme changes, and keeps a
 * reading's text in step with its range colour. The card is drawn through cached layers, so
 * widgets of equal size and colours can share the drawing. The functions hold no state of their
 * own.
 */
#include "widgets/display_helpers.h"

#include "core/text/vocabulary.h"
#include "kit/color.h"
#include "kit/theme.h"
#include "runtime/hmi_widget.h"
#include "runtime/runtime_context.h" // completes the context type hmi_widget.h holds
#include "widgets/cached_layer.h"

#include <QLocale>
#include <QPainter>
#include <QWidget>

#include <cmath>

namespace tmsl {

QColor accentColor()
{
    return LumoraQt::themeColor();
}

void paintCardSurface(QWidget *widget, const QString &style)
{
    if (!widget || style == CardStyle::Transparent)
        return;
    const bool dark = isDarkTheme();
    QPainter painter(widget);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the one-pixel outline on pixel centres: a widget 100 wide gets a
    // card from 0.5 to 99.5, sharp and not cut off.
    const QRectF card(0.5, 0.5, widget->width() - 1, widget->height() - 1);
    const QRectF bounds = QRectF(widget->rect()).adjusted(-1, -1, 1, 1);
    // Fill and outline are painted as the one rounded rectangle with pen and brush would paint
    // them, one after the other, each through the cache: cards of one size look alike.
    if (style != CardStyle::Outlined) {
        const QColor fill = dark ? QColor(255, 255, 255, 13) : QColor(255, 255, 255, 200);
        // The key must name everything the drawing depends on. The colour is in it, so a theme
        // change does not bring back the other theme's layer.
        paintCachedLayer(painter, bounds, layerKey("card fill", {double(fill.rgba()), card.width(), card.height()}),
                         [&](QPainter &layer) {
                             layer.setPen(Qt::NoPen);
                             layer.setBrush(fill);
                             layer.drawRoundedRect(card, 8, 8);
                         });
    }
    const QColor outline = dark ? QColor(255, 255, 255, 20) : QColor(0, 0, 0, 18);
    paintCachedLayer(painter, bounds, layerKey("card outline", {double(outline.rgba()), card.width(), card.height()}),
                     [&](QPainter &layer) {
                         layer.setPen(outline);
                         layer.setBrush(Qt::NoBrush);
                         layer.drawRoundedRect(card, 8, 8);
                     });
}

void repaintOnThemeChange(QWidget *widget)
{
    if (!widget)
        return;
    LumoraQt::ThemeManager *manager = LumoraQt::ThemeManager::instance();
    // The widget as context: the connections end with it.
    QObject::connect(manager, &LumoraQt::ThemeManager::effectiveThemeChanged, widget, [widget] { widget->update(); });
    QObject::connect(manager, &LumoraQt::ThemeManager::accentColorChanged, widget, [widget] { widget->update(); });
}

QString rangeDisplayText(const QList<ColorRange> &ranges, double value, const QString &text)
{
    bool ok = false;
    const double shown = text.toDouble(&ok);
    // Text that is not wholly a number, such as "—" or "80 V", comes back unchanged. With a
    // threshold at 80, the value 79.96 shown as "80.0" lands in another range, so "79.96" is
    // returned.
    if (ok && (shown != value || std::isnan(shown)) && rangeColor(ranges, value) != rangeColor(ranges, shown))
        return QString::number(value, 'g', QLocale::FloatingPointShortest);
    return text;
}

} // namespace tmsl
