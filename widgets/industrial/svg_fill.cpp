/*
 * Turns an item template, a palette and live values into SVG text by replacing "{{name}}" marks.
 * statusWordItems and cellMatrixItems both start a list of fills with the palette; for every tile
 * they cut the list back to the palette, append the tile's own values and run fillPlaceholders on
 * a fresh copy of the template. The first fill of a name wins, so a palette entry beats a tile
 * value of the same name. Bit names are escaped and bit colours parsed before they become fills,
 * because fillPlaceholders inserts values as they are.
 */
#include "widgets/industrial/svg_fill.h"

#include <QColor>
#include <QJsonArray>

#include <algorithm>
#include <vector>
#include <cmath>

namespace tmsl::industrial {

void fillPlaceholder(QString &document, QStringView name, const QString &value)
{
    const QString key = QStringLiteral("{{") + name + QStringLiteral("}}");
    qsizetype at = document.indexOf(key);
    if (at < 0)
        return;
    // One walk that copies the text between matches, so nothing inserted is looked at again.
    QString result;
    result.reserve(document.size() + value.size());
    qsizetype from = 0;
    while (at >= 0) {
        result.append(QStringView(document).mid(from, at - from));
        result.append(value);
        from = at + key.size();
        at = document.indexOf(key, from);
    }
    result.append(QStringView(document).mid(from));
    document = std::move(result);
}

namespace {

bool holdsBrace(const QString &text)
{
    return text.contains(QLatin1Char('{')) || text.contains(QLatin1Char('}'));
}

} // namespace

void fillPlaceholders(QString &document, std::span<const PlaceholderFill> fills)
{
    // The fallback. It can start at any point of the walk below, because the walk writes only to
    // result and leaves the document untouched until its end.
    const auto inTurn = [&] {
        for (const PlaceholderFill &fill : fills)
            fillPlaceholder(document, fill.name, fill.value);
    };
    if (fills.empty())
        return;
    // The last value may hold a brace because no fill runs after it. If a's value is "{{b}}" and b
    // follows, filling in turn also replaces the inserted mark, which a single walk would miss.
    for (const PlaceholderFill &fill : fills.first(fills.size() - 1)) {
        if (holdsBrace(fill.value))
            return inTurn();
    }
    const QChar *text = document.constData();
    const qsizetype size = document.size();
    QString result;
    qsizetype from = 0;
    for (qsizetype i = 0; i < size;) {
        const char16_t c = text[i].unicode();
        if (c == u'}')
            return inTurn();
        if (c != u'{') {
            ++i;
            continue;
        }
        // The name would start at i + 2. A lone brace, as in "a{b}", fails the next test and sends
        // the whole document to the fallback.
        qsizetype end = i + 2;
        if (end > size || text[i + 1] != u'{')
            return inTurn();
        while (end < size && text[end] != u'{' && text[end] != u'}')
            ++end;
        // Turns away an empty name, a brace inside a name and a mark cut off by the end of the
        // text. For "{{ab}}" at i = 0 the scan stops at end = 4, positions 4 and 5 close the mark,
        // and the name is positions 2 and 3.
        if (end == i + 2 || end + 1 >= size || text[end] != u'}' || text[end + 1] != u'}')
            return inTurn();
        const QStringView name(text + i + 2, end - i - 2);
        // The first fill of a name takes every match; a later one of the same name finds none.
        const auto fill = std::find_if(fills.begin(), fills.end(),
                                       [&](const PlaceholderFill &f) { return f.name == name; });
        // A mark without a fill stays in the text: from does not move, so the next append copies
        // the mark with its surroundings.
        if (fill != fills.end()) {
            if (result.isEmpty())
                result.reserve(size + 256);
            result.append(QStringView(text + from, i - from));
            result.append(fill->value);
            from = end + 2;
        }
        i = end + 2;
    }
    // The shortest mark has 5 characters, so from is 0 only when nothing was replaced.
    if (from == 0)
        return;
    result.append(QStringView(text + from, size - from));
    document = std::move(result);
}

QString escapeMarkup(const QString &text)
{
    // One pass over the input, so the & of an entity just written is not escaped again.
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'&': result += QLatin1StringView("&amp;"); break;
        case u'<': result += QLatin1StringView("&lt;"); break;
        case u'>': result += QLatin1StringView("&gt;"); break;
        case u'"': result += QLatin1StringView("&quot;"); break;
        default: result += c;
        }
    }
    return result;
}

QString generalNumber(double value, int significantDigits)
{
    // QString::number is locale-free and writes g like C: trailing zeros dropped, two exponent digits.
    return QString::number(value, 'g', significantDigits);
}

namespace {

std::vector<PlaceholderFill> paletteFills(const QHash<QString, QString> &palette)
{
    std::vector<PlaceholderFill> fills;
    // The 16 spare places cover a tile's own fills, 7 in a status word and 12 in a cell matrix, so
    // filling the tiles needs no further allocation.
    fills.reserve(palette.size() + 16);
    for (auto it = palette.begin(); it != palette.end(); ++it)
        fills.push_back({it.key(), it.value()});
    return fills;
}

// Code points above 127 and the wide Latin letters count as a whole em, the rest as 0.68.
double nameWidthEstimate(const QString &name)
{
    // Measured in ems: "AB" gives 1.36, "M1" gives 1.68. Walking code points keeps a surrogate
    // pair from counting twice.
    double width = 0;
    for (const char32_t c : name.toUcs4()) {
        const bool wide = c > 127 || c == U'%' || c == U'@' || c == U'M' || c == U'W';
        width += wide ? 1.0 : 0.68;
    }
    return width;
}

QString bitNameText(const QString &name)
{
    // escapeMarkup runs first, or the & of "&#123;" would itself be escaped. With its braces gone,
    // a bit named "{{color}}" is not filled by a later entry and does not force the fallback.
    QString text = escapeMarkup(name);
    text.replace(QLatin1Char('{'), QLatin1StringView("&#123;"));
    text.replace(QLatin1Char('}'), QLatin1StringView("&#125;"));
    return text;
}

} // namespace

QString statusWordItems(const QString &itemSvg, const QHash<QString, QString> &palette,
                        const QJsonObject &profile, const std::optional<double> &reading)
{
    const int width = profile.value(QLatin1StringView("width")).toInt();
    const QJsonArray bits = profile.value(QLatin1StringView("bits")).toArray();
    const int columns = width == 16 ? 4 : 2;
    // 16 bits give 4 columns, tiles 72 wide and 44 of room for the name; other widths give 2
    // columns, 148 and 120.
    const int tileWidth = 304 / columns - 4;
    const double room = tileWidth - 28;
    // Values are validated as words; anything a 64-bit integer cannot hold lights nothing.
    qint64 word = 0;
    // 9.2e18 lies just below 2^63, so the cast cannot overflow; it drops the fraction.
    if (reading && std::isfinite(*reading) && std::abs(*reading) < 9.2e18)
        word = qint64(*reading);

    std::vector<PlaceholderFill> fills = paletteFills(palette);
    const std::size_t paletteSize = fills.size();
    QString items;
    for (int i = 0; i < width; ++i) {
        const QJsonObject bit = bits.at(i).toObject();
        const QString name = bit.value(QLatin1StringView("name")).toString();
        const double estimate = nameWidthEstimate(name);
        // Eight narrow letters are 5.44 ems, so 44 of room gives a size of about 8.1; short names
        // stop at 11. The test also avoids dividing by zero for an empty name.
        const double nameSize = std::min(estimate > 1 ? room / estimate : room, 11.0);
        // A reading of 5 lights tiles 0 and 2. The bound is tested before the shift, since
        // shifting by 64 or more is undefined.
        const bool lit = reading && i < 63 && ((word >> i) & 1) != 0;

        // Drops the previous tile's values. Left in, they would win as the first fill of their
        // name and every tile would repeat the first.
        fills.resize(paletteSize);
        fills.push_back({QStringLiteral("x"), generalNumber((i % columns) * 304 / columns + 8, 14)});
        fills.push_back({QStringLiteral("y"), generalNumber((i / columns) * 36 + 8, 14)});
        fills.push_back({QStringLiteral("w"), generalNumber(tileWidth, 14)});
        fills.push_back({QStringLiteral("nameSize"), generalNumber(nameSize, 14)});
        fills.push_back({QStringLiteral("name"), bitNameText(name)});
        // Written as the parsed colour, so project text never lands in the markup as it is.
        fills.push_back({QStringLiteral("color"), QColor(bit.value(QLatin1StringView("color")).toString()).name()});
        fills.push_back({QStringLiteral("lit"), lit ? QStringLiteral("1") : QStringLiteral("0")});
        QString item = itemSvg;
        fillPlaceholders(item, fills);
        items += item;
    }
    return items;
}

QString cellMatrixItems(const QString &itemSvg, const QHash<QString, QString> &palette,
                        const QList<double> &voltages)
{
    if (voltages.isEmpty())
        return {};
    // Taken over the whole list, so an extreme beyond the drawn cells is not outlined anywhere.
    const auto [lowestAt, highestAt] = std::minmax_element(voltages.begin(), voltages.end());
    const double lowest = *lowestAt;
    const double highest = *highestAt;

    const qsizetype n = std::min(voltages.size(), kMaxDrawnCells);
    // About two columns per row suits the 304 by 144 area: 16 cells give ceil(5.66) = 6 columns
    // and 3 rows. The cap at n lets a single cell take the full width.
    const qsizetype columns = std::min<qsizetype>(n, qsizetype(std::ceil(std::sqrt(2.0 * n))));
    const qsizetype rows = (n + columns - 1) / columns;
    const double cellW = 304.0 / columns;
    const double cellH = 144.0 / rows;
    const double gap = std::min(0.1 * std::min(cellW, cellH), 2.0);
    const double w = cellW - gap;
    const double h = cellH - gap;
    const QString wText = generalNumber(w, 14);
    const QString hText = generalNumber(h, 14);
    const QString cxText = generalNumber(0.5 * w, 14);
    const QString nameYText = generalNumber(0.39 * h, 14);
    const QString valueYText = generalNumber(0.79 * h, 14);
    const QString nameSizeText = generalNumber(std::min({0.2 * w, 0.3 * h, 11.0}), 14);
    const QString valueSizeText = generalNumber(std::min({0.23 * w, 0.33 * h, 16.0}), 14);
    const QString muted = palette.value(QStringLiteral("muted"));
    const QString liquid = palette.value(QStringLiteral("liquid"));
    const QString warm = palette.value(QStringLiteral("warm"));

    std::vector<PlaceholderFill> fills = paletteFills(palette);
    const std::size_t paletteSize = fills.size();
    QString items;
    for (qsizetype i = 0; i < n; ++i) {
        const double v = voltages.at(i);
        QString outline = muted;
        // When all voltages are equal, every cell stays muted. Exact comparison works because both
        // limits are copies of list entries; cells that tie are all outlined.
        if (lowest != highest) {
            if (v == lowest)
                outline = liquid;
            else if (v == highest)
                outline = warm;
        }
        fills.resize(paletteSize);
        fills.push_back({QStringLiteral("x"), generalNumber(double(i % columns) * cellW + 8, 14)});
        fills.push_back({QStringLiteral("y"), generalNumber(double(i / columns) * cellH + 8, 14)});
        fills.push_back({QStringLiteral("w"), wText});
        fills.push_back({QStringLiteral("h"), hText});
        fills.push_back({QStringLiteral("cx"), cxText});
        fills.push_back({QStringLiteral("nameY"), nameYText});
        fills.push_back({QStringLiteral("valueY"), valueYText});
        fills.push_back({QStringLiteral("nameSize"), nameSizeText});
        fills.push_back({QStringLiteral("valueSize"), valueSizeText});
        fills.push_back({QStringLiteral("name"), QStringLiteral("C%1").arg(i + 1)});
        fills.push_back({QStringLiteral("valueText"), QString::number(v, 'f', 3)});
        fills.push_back({QStringLiteral("outline"), outline});
        QString item = itemSvg;
        fillPlaceholders(item, fills);
        items += item;
    }
    return items;
}

} // namespace tmsl::industrial
