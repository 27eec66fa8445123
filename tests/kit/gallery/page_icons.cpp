/*
 * Draws a contact sheet of the icon set in one custom-painted widget. Each cell shows an icon at
 * 16 and 24 pixels, both in its default colour and in the accent colour, above its number and
 * name. The fixed size and the painting loop use the same constants, so changing a cell or the
 * icon count changes both.
 */
#include "gallery_pages.h"

#include "kit/color.h"
#include "kit/icon.h"

#include <QFontMetrics>
#include <QPainter>
#include <QWidget>

namespace LumoraQt::gallery {

namespace {

// Paints every icon through QIcon::paint, the path widgets take, so the engine's own painting
// is what the picture shows.
class IconGrid : public QWidget {
public:
    IconGrid()
    {
        setAutoFillBackground(true);
        // With 175 icons in 10 columns this gives 18 rows, so 1264 by 852 pixels including the
        // margins.
        setFixedSize(columns * cellWidth + 2 * margin, rows() * cellHeight + 2 * margin);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QFont captionFont = font();
        captionFont.setPixelSize(10);
        painter.setFont(captionFont);
        painter.setPen(palette().color(QPalette::WindowText));
        const QColor accent = themeColor();
        for (int value = 0; value < iconCount; ++value) {
            const auto kitIcon = LumoraIcon(value);
            // Icon 23 falls in column 3 of row 2, which puts its cell at x = 12 + 3 * 124 = 384
            // and y = 12 + 2 * 46 = 104.
            const int x = margin + (value % columns) * cellWidth;
            const int y = margin + (value / columns) * cellHeight;
            // The offset of 4 centres the 16 pixel icons on the 24 pixel ones beside them.
            icon(kitIcon).paint(&painter, QRect(x, y + 4, 16, 16));
            icon(kitIcon, accent).paint(&painter, QRect(x + 20, y + 4, 16, 16));
            icon(kitIcon).paint(&painter, QRect(x + 44, y, 24, 24));
            icon(kitIcon, accent).paint(&painter, QRect(x + 72, y, 24, 24));
            const QString caption = QStringLiteral("%1 %2").arg(value).arg(iconName(kitIcon));
            painter.drawText(QRect(x, y + 26, cellWidth - 4, 14), Qt::AlignLeft | Qt::AlignVCenter,
                             painter.fontMetrics().elidedText(caption, Qt::ElideRight, cellWidth - 4));
        }
    }

private:
    // Values from 0 to 174 are cast to LumoraIcon, so the enum has to run without gaps from zero
    // and this count has to follow it.
    static constexpr int iconCount = 175;
    static constexpr int columns = 10;
    static constexpr int cellWidth = 124;
    static constexpr int cellHeight = 46;
    static constexpr int margin = 12;
    // Rounds up, so a partly filled last row still gets its height: (175 + 9) / 10 = 18.
    static int rows() { return (iconCount + columns - 1) / columns; }
};

} // namespace

QWidget *iconsPage()
{
    return new IconGrid;
}

} // namespace LumoraQt::gallery
