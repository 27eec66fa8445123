/*
 * Lays out, paints and hit-tests a chart's title and curve entries as one wrapping strip. The
 * owner feeds it through setEntries(), which updates the remembered text widths before storing the
 * list. Every geometry question, from size hints to painting and clicks, goes through places(),
 * which computes the rectangles afresh from the title, entries, widths and fonts. Nothing is
 * cached, so a click is tested against the same rectangles that painting uses as long as that
 * state is unchanged.
 */
#include "widgets/chart_header.h"

#include <QFont>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QSizePolicy>

#include <algorithm>
#include <cmath>

namespace tmsl {

namespace {

constexpr double headerSwatch = 20.0;  // the swatch line's length
constexpr double headerTextStart = 26.0; // swatch and the gap before the text
// Far wider than any screen, so everything lands on one row.
constexpr int headerOneRowWidth = 1048576;

} // namespace

ChartHeader::ChartHeader(QWidget *parent) : QWidget(parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QFont ChartHeader::titleFont() const
{
    // Only the point size is fixed; family and style follow the widget's font. places() measures
    // with this same font, so a change here moves the layout too.
    QFont result = font();
    result.setPointSizeF(10.0);
    return result;
}

QFont ChartHeader::entryFont() const
{
    QFont result = font();
    result.setPointSizeF(9.0);
    return result;
}

void ChartHeader::setEntries(const QList<Entry> &list)
{
    const QFontMetricsF metrics(entryFont());
    // Taken before the loop, because widening a remembered width can already push an entry onto
    // another row.
    const int before = heightForWidth(width());
    for (int index = 0; index < list.size(); ++index) {
        const Entry &entry = list.at(index);
        // Widths are matched to entries by position, not by name; a new one is appended only when
        // the list ends exactly at this index.
        if (widths.size() == index)
            widths.append(metrics.horizontalAdvance(entry.name + QStringLiteral(" -0000.00")));
        if (index < widths.size())
            widths[index] = std::max(widths.at(index), metrics.horizontalAdvance(entry.name + u' ' + entry.value));
    }
    entries = list;
    if (heightForWidth(width()) != before)
        updateGeometry();
    update();
}

ChartHeader::Layout ChartHeader::places(int width) const
{
    const QFontMetricsF titleMetrics(titleFont());
    const QFontMetricsF entryMetrics(entryFont());
    const double lineHeight = std::ceil(std::max(titleMetrics.height(), entryMetrics.height())) + 6.0;

    QList<double> items;
    const bool hasTitle = !title.isEmpty();
    if (hasTitle)
        items.append(titleMetrics.horizontalAdvance(title));
    // The two lists can differ in length, since widths outlive removed entries and the owner may
    // trim them. The shorter one bounds the layout, so its indices are valid in both.
    const qsizetype laidOut = std::min(widths.size(), entries.size());
    for (qsizetype index = 0; index < laidOut; ++index)
        items.append(headerTextStart + widths.at(index));

    Layout layout;
    double x = 8.0;
    double y = 2.0;
    for (qsizetype index = 0; index < items.size(); ++index) {
        const double itemWidth = items.at(index);
        // With a width of 200, a 60 px title ends at 68 and a 100 px entry runs from 88 to 188,
        // within 192. The next item would start at 202, so it wraps to x = 8.
        if (x > 8.0 && x + itemWidth > width - 8.0) {
            x = 8.0;
            y += lineHeight;
        }
        const QRectF rect(x, y, itemWidth, lineHeight);
        const bool isTitle = hasTitle && index == 0;
        if (isTitle)
            layout.title = rect;
        else
            layout.entries.append(rect);
        x += itemWidth + (isTitle ? 20.0 : 14.0);
    }
    // Here y is the top of the last row: two rows of 22 px give 22 + 24 + 2 = 48. Without items
    // the height stays 0.
    if (!items.isEmpty())
        layout.height = int(lineHeight + y + 2.0);
    return layout;
}

QSize ChartHeader::sizeHint() const
{
    const Layout layout = places(headerOneRowWidth);
    double right = layout.title.isEmpty() ? 0.0 : layout.title.right();
    for (const QRectF &rect : layout.entries)
        right = std::max(right, rect.right());
    // The added 8 is the right margin places() keeps free, so a strip this wide holds everything
    // on one row.
    return QSize(int(std::ceil(right)) + 8, heightForWidth(width()));
}

QSize ChartHeader::minimumSizeHint() const
{
    return QSize(0, heightForWidth(width()));
}

int ChartHeader::heightForWidth(int width) const
{
    return places(width).height;
}

bool ChartHeader::hasHeightForWidth() const
{
    return true;
}

void ChartHeader::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    const Layout layout = places(width());
    for (int index = 0; index < layout.entries.size(); ++index) {
        // The title has its own rectangle outside this list, so the index passed on is the entry's
        // own.
        if (layout.entries.at(index).contains(event->position())) {
            if (onToggle)
                onToggle(index);
            return;
        }
    }
}

void ChartHeader::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    const Layout layout = places(width());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Names and values come from the project and the devices: drawn as plain text, never markup.
    if (!title.isEmpty()) {
        painter.setFont(titleFont());
        painter.setPen(textColor);
        painter.drawText(layout.title, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, title);
    }
    painter.setFont(entryFont());
    for (int index = 0; index < layout.entries.size(); ++index) {
        const QRectF &rect = layout.entries.at(index);
        const Entry &entry = entries.at(index);
        QColor lineColor = entry.color;
        QColor entryTextColor = textColor;
        if (!entry.visible) {
            // A hidden curve's swatch drops its own colour for a translucent text colour.
            lineColor = textColor;
            lineColor.setAlpha(82);
            entryTextColor.setAlpha(86);
        }
        painter.setPen(QPen(QBrush(lineColor), 2.0, entry.dashed ? Qt::DashLine : Qt::SolidLine, Qt::FlatCap,
                            Qt::BevelJoin));
        const double middle = rect.y() + rect.height() / 2.0;
        painter.drawLine(QPointF(rect.x(), middle), QPointF(rect.x() + headerSwatch, middle));
        painter.setPen(entryTextColor);
        painter.drawText(QRectF(rect.x() + headerTextStart, rect.y(), rect.width() - headerTextStart, rect.height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, entry.name + u' ' + entry.value);
    }
}

} // namespace tmsl
