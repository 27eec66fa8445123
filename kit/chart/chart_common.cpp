// The chart's shared ground: option readers, number texts, theme colours, fonts, the plot face,
// tooltips and the inline legend.
#include "kit/chart/chart_p.h"

#include "kit/color.h"
#include "kit/theme.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QJsonArray>
#include <QPainter>
#include <QVariant>

#include <algorithm>
#include <cmath>

namespace LumoraQt::ChartPrivate {

// Every lookup that fails yields an empty value, so a missing title, a title that is not an object
// or a text that is not a string gives an empty string. gaugeLayout and heatmapLayout take that as
// "no title" and reserve less room at the top.
QString optionTitle(const QJsonObject &option)
{
    return option.value(QLatin1String("title")).toObject().value(QLatin1String("text")).toString();
}

// An axis may be one object or a list of them; of a list, the first entry counts. A missing key or
// an empty list gives an empty object, so callers can read on without a check.
QJsonObject axisObject(const QJsonObject &option, const QString &key)
{
    const QJsonValue value = option.value(key);
    if (value.isArray()) {
        const QJsonArray axes = value.toArray();
        return axes.isEmpty() ? QJsonObject() : axes.first().toObject();
    }
    return value.toObject();
}

QStringList categoryLabels(const QJsonObject &option, const QString &key)
{
    QStringList labels;
    const QJsonArray data = axisObject(option, key).value(QLatin1String("data")).toArray();
    labels.reserve(data.size());
    // The detour through QVariant turns numeric labels into text, for example 2020 into "2020";
    // QJsonValue::toString() would give an empty string for them.
    for (const QJsonValue &entry : data)
        labels.append(entry.toVariant().toString());
    return labels;
}

// Accepts three shapes of data entry: a pair, an object with a "value", or a plain number. Each
// entry adds exactly one element to values, so its index matches the position in the data.
QList<ChartSeries> seriesList(const QJsonObject &option)
{
    QList<ChartSeries> result;
    const QJsonArray series = option.value(QLatin1String("series")).toArray();
    result.reserve(series.size());
    for (const QJsonValue &element : series) {
        ChartSeries record;
        const QJsonObject object = element.toObject();
        record.name = object.value(QLatin1String("name")).toString();
        const QJsonValue type = object.value(QLatin1String("type"));
        // Assigned from a string only; otherwise the record keeps the type it was constructed
        // with.
        if (type.isString())
            record.type = type.toString();
        // The mere presence of the key counts, even when its object is empty.
        record.area = object.contains(QLatin1String("areaStyle"));
        const QJsonArray data = object.value(QLatin1String("data")).toArray();
        record.values.reserve(data.size());
        for (const QJsonValue &entry : data) {
            if (entry.isArray()) {
                const QJsonArray pair = entry.toArray();
                // [3, 7] appends the value 7 and the point (3, 7). A shorter array such as [3]
                // appends 0.0 and no point, so points can have fewer elements than values.
                record.values.append(pair.size() >= 2 ? pair.at(1).toDouble() : 0.0);
                if (pair.size() >= 2)
                    record.points.append(QPointF(pair.at(0).toDouble(), pair.at(1).toDouble()));
            } else if (entry.isObject()) {
                record.values.append(entry.toObject().value(QLatin1String("value")).toDouble());
            } else {
                record.values.append(entry.toDouble());
            }
        }
        result.append(record);
    }
    return result;
}

QJsonObject firstSeries(const QJsonObject &option)
{
    const QJsonArray series = option.value(QLatin1String("series")).toArray();
    return series.isEmpty() ? QJsonObject() : series.first().toObject();
}

// Rounds up to 1, 2, 5 or 10 times a power of ten. For 37 the power is 10 and the ratio 3.7, which
// gives 50; for 0.3 they are 0.1 and 3, which gives 0.5.
double niceMaximum(double v)
{
    // Zero, negative, infinite and NaN input ends here, since the logarithm below needs a finite
    // positive number. The result stays above zero for such input.
    if (!std::isfinite(v) || v <= 0.0)
        return 1.0;
    const double power = std::pow(10.0, std::floor(std::log10(v)));
    const double ratio = v / power;
    if (ratio > 5.0)
        return 10.0 * power;
    if (ratio > 2.0)
        return 5.0 * power;
    if (ratio > 1.0)
        return 2.0 * power;
    return power;
}

QString formatNumber(double v)
{
    const double magnitude = std::abs(v);
    // Larger numbers get fewer decimals: 123.4 becomes "123", 12.34 becomes "12.3" and 1.234
    // becomes "1.23".
    const int decimals = magnitude >= 100.0 ? 0 : magnitude >= 10.0 ? 1 : 2;
    QString text = QString::number(v, 'f', decimals);
    // The test for a point protects the zeros of whole numbers: "100" stays as it is, while "1.50"
    // becomes "1.5". "2.00" shrinks to "2." and loses its point in the next step.
    while (text.contains(QLatin1Char('.')) && text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

namespace {

// Rounded half away from zero and limited to 0..255; NaN counts as 0.
int chartAlpha(double alpha)
{
    // Negated on purpose: NaN fails every comparison, so "alpha <= 0.0" would let it through to
    // the int conversion, which is undefined for NaN.
    if (!(alpha > 0.0))
        return 0;
    return alpha >= 255.0 ? 255 : int(std::round(alpha));
}

bool chartDark()
{
    return ThemeManager::instance()->effectiveTheme() == Theme::Dark;
}

// A font sized in pixels reports a point size of -1; QFontInfo then supplies the size of the font
// actually matched.
double chartPointSize(const QFont &font)
{
    return font.pointSizeF() > 0.0 ? font.pointSizeF() : QFontInfo(font).pointSizeF();
}

} // namespace

// Scales the alpha the colour already has instead of replacing it: 34 at f = 0.5 becomes 17. The
// colour channels stay untouched.
QColor withOpacity(const QColor &color, double f)
{
    QColor result = color;
    result.setAlpha(chartAlpha(color.alpha() * f));
    return result;
}

// Cubic ease-out, fast at first and slow at the end: 0.5 gives 1 - 0.125 = 0.875. The clamp lets
// stagedProgress pass numbers outside 0..1.
double easedProgress(double progress)
{
    const double p = std::clamp(progress, 0.0, 1.0);
    return 1.0 - std::pow(1.0 - p, 3.0);
}

// Staggers a group of elements: each one runs for 58 % of the whole progress, and the starts are
// spread over the first 42 %. With three elements, index 1 starts at 0.21 and finishes at 0.79,
// while the last runs from 0.42 to 1.
double stagedProgress(double progress, int index, int count)
{
    double x = progress;
    // A single element takes the whole progress; the formula below would divide by zero for it.
    if (count > 1) {
        const int i = std::clamp(index, 0, count - 1);
        x = (progress - 0.42 * i / (count - 1)) / 0.58;
    }
    return easedProgress(x);
}

bool darkChart()
{
    return chartDark();
}

QColor backgroundColor()
{
    return chartDark() ? QColor(32, 32, 32) : QColor(249, 249, 249);
}

QColor titleColor()
{
    return chartDark() ? QColor(243, 243, 243) : QColor(31, 31, 31);
}

QColor mutedTextColor()
{
    return chartDark() ? QColor(180, 180, 180) : QColor(96, 96, 96);
}

QColor gridColor()
{
    return chartDark() ? QColor(255, 255, 255, 34) : QColor(0, 0, 0, 22);
}

QColor plotColor()
{
    return chartDark() ? QColor(39, 39, 39) : QColor(255, 255, 255);
}

QColor tooltipBorderColor()
{
    return chartDark() ? QColor(255, 255, 255, 36) : QColor(0, 0, 0, 24);
}

QColor tooltipFillColor()
{
    return chartDark() ? QColor(45, 45, 45, 238) : QColor(255, 255, 255, 244);
}

// The first entry is read from themeColor() at each call, while the other five are the same in
// light and dark mode.
QList<QColor> palette()
{
    return {themeColor(), QColor(0x16, 0xA3, 0x4A), QColor(0xF5, 0x9E, 0x0B),
            QColor(0xEF, 0x44, 0x44), QColor(0x8B, 0x5C, 0xF6), QColor(0x0E, 0xA5, 0xE9)};
}

// One point smaller but at least 8 points: 12 becomes 11, and a 7 point font grows to 8.
QFont smallerFont(const QFont &font)
{
    QFont result = font;
    result.setPointSizeF(std::max(chartPointSize(font) - 1.0, 8.0));
    return result;
}

QFont grownFont(const QFont &font, double delta)
{
    QFont result = font;
    // QFont rejects point sizes of zero or less, so a large negative delta stops at 1.
    result.setPointSizeF(std::max(chartPointSize(font) + delta, 1.0));
    return result;
}

// Reaches 8 units beyond the rectangle on each side and leaves the painter without a pen, so
// callers must set their own pen before drawing outlines or text.
void drawFrame(QPainter *painter, const QRectF &rect)
{
    painter->setPen(Qt::NoPen);
    painter->setBrush(plotColor());
    painter->drawRoundedRect(rect.adjusted(-8, -8, 8, 8), 6, 6);
}

// Prefers a place to the upper right of the anchor and flips each axis on its own when the box
// would come within 8 units of the edge. With the rectangle spanning 0 to 200, an anchor at x =
// 150 and a width of 60, the right side would reach 224, so x becomes 76.
QRectF tooltipBox(const QRectF &rect, const QPointF &anchor, const QSizeF &size)
{
    const double width = size.width();
    const double height = size.height();
    double x = anchor.x() + 14;
    if (x + width > rect.right() - 8)
        x = anchor.x() - width - 14;
    double y = anchor.y() - height - 12;
    if (y < rect.top() + 8)
        y = anchor.y() + 14;
    // min before max: when the box is larger than the rectangle the lower bound wins.
    x = std::max(rect.left() + 8, std::min(x, rect.right() - width - 8));
    y = std::max(rect.top() + 8, std::min(y, rect.bottom() - height - 8));
    return QRectF(x, y, width, height);
}

void drawTooltip(QPainter *painter, const QRectF &rect, const QPointF &anchor, const QStringList &lines)
{
    // Without this an empty tooltip would still paint its padding as a box of 18 by 18.
    if (lines.isEmpty())
        return;
    const QFontMetricsF metrics(painter->font());
    double widest = 0.0;
    for (const QString &line : lines)
        widest = std::max(widest, metrics.horizontalAdvance(line));
    // The 18 is a padding of 9 on both sides and must match the offsets of 9 used for the text
    // below. Widths come from the painter's current font, so callers choose the font first.
    const QSizeF size(18 + widest, 18 + lines.size() * metrics.height());
    const QRectF box = tooltipBox(rect, anchor, size);
    painter->save();
    painter->setPen(QPen(tooltipBorderColor(), 1));
    painter->setBrush(tooltipFillColor());
    painter->drawRoundedRect(box, 6, 6);
    painter->setPen(titleColor());
    // drawText places a point at the baseline, hence the added ascent.
    for (int line = 0; line < lines.size(); ++line)
        painter->drawText(QPointF(box.x() + 9, box.y() + 9 + metrics.ascent() + line * metrics.height()), lines.at(line));
    painter->restore();
}

void drawInlineLegend(QPainter *painter, const QRectF &rect, const QStringList &names, const QStringList &values,
                      const QList<QColor> &colours, double progress)
{
    // An empty colour list would make the modulo below divide by zero.
    if (names.isEmpty() || colours.isEmpty())
        return;
    // Set before the metrics are taken, so that measuring and drawing use the same font. It stays
    // on the painter after the return.
    painter->setFont(smallerFont(painter->font()));
    const QFontMetricsF metrics(painter->font());
    QStringList texts;
    QList<double> widths;
    double total = 0.0;
    for (int index = 0; index < names.size(); ++index) {
        const bool withValue = index < values.size() && !values.at(index).isEmpty();
        // The arg() overload with two strings replaces both markers in one pass, so a "%2" inside
        // a name is not filled in by mistake.
        texts.append(withValue ? QStringLiteral("%1  %2").arg(names.at(index), values.at(index)) : names.at(index));
        // 36 is the 16 from the item's start to its text, which holds the dot, plus a gap of 20
        // before the next item.
        widths.append(metrics.horizontalAdvance(texts.last()) + 36);
        total += widths.last();
    }
    double x = rect.x() + rect.width() / 2 - total / 2;
    const double y = rect.y() + rect.height() - 28;
    const QColor text = withOpacity(mutedTextColor(), progress);
    for (int index = 0; index < texts.size(); ++index) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(withOpacity(colours.at(index % colours.size()), progress));
        painter->drawEllipse(QPointF(x + 6, y + 8), 4, 4);
        painter->setPen(text);
        painter->drawText(QPointF(x + 16, y + metrics.ascent()), texts.at(index));
        x += widths.at(index);
    }
}

} // namespace LumoraQt::ChartPrivate
