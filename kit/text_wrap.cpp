/*
 * Breaks text into lines that fit a column budget. wrapText cuts the text at its own line breaks
 * and passes each paragraph to wrapParagraph, which returns it whole if it fits and otherwise
 * fills lines greedily with the pieces from unitsOf. Measuring and breaking both take widths from
 * clusterColumns, so they agree on what fits.
 */
#include "kit/text_wrap.h"

#include <QStringList>
#include <QTextBoundaryFinder>

namespace LumoraQt::Private {

namespace {

struct WideRange {
    char32_t from;
    char32_t to;
};

constexpr WideRange kWideRanges[] = {
    {0x1100, 0x115F},   {0x2329, 0x232A},   {0x2E80, 0xA4CF},   {0xAC00, 0xD7A3},
    {0xF900, 0xFAFF},   {0xFE10, 0xFE19},   {0xFE30, 0xFE6F},   {0xFF00, 0xFF60},
    {0xFFE0, 0xFFE6},   {0x1F300, 0x1F64F}, {0x1F900, 0x1F9FF}, {0x20000, 0x3FFFD},
};

int codePointColumns(char32_t codePoint)
{
    for (const WideRange &range : kWideRanges) {
        if (codePoint >= range.from && codePoint <= range.to)
            return 2;
    }
    return 1;
}

// The first code point of a non-empty text; a lone surrogate stands for itself.
char32_t firstCodePoint(const QString &text)
{
    const QChar first = text.at(0);
    if (first.isHighSurrogate() && text.size() > 1 && text.at(1).isLowSurrogate())
        return QChar::surrogateToUcs4(first, text.at(1));
    return first.unicode();
}

int clusterColumns(const QString &cluster)
{
    // Marks and joined characters after the first add no columns, so an "e" with a combining
    // accent still takes one.
    return codePointColumns(firstCodePoint(cluster));
}

QStringList graphemeClusters(const QString &text)
{
    QStringList clusters;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        const qsizetype end = finder.position();
        // firstCodePoint reads index 0 unchecked, so an empty piece must not get into the list.
        if (end > start)
            clusters.append(text.mid(start, end - start));
        start = end;
    }
    if (start < text.size())
        clusters.append(text.mid(start));
    return clusters;
}

QString trimmedRight(QString text)
{
    while (!text.isEmpty() && text.back().isSpace())
        text.chop(1);
    return text;
}

enum class UnitKind { Blank, Wide, Word };

struct Unit {
    UnitKind kind;
    QStringList clusters;
    int columns = 0;
};

QList<Unit> unitsOf(const QString &paragraph)
{
    QList<Unit> units;
    for (const QString &cluster : graphemeClusters(paragraph)) {
        const int columns = clusterColumns(cluster);
        UnitKind kind = UnitKind::Word;
        if (QChar::isSpace(firstCodePoint(cluster)))
            kind = UnitKind::Blank;
        else if (columns == 2)
            kind = UnitKind::Wide;
        // Only neighbouring narrow clusters merge: "ab漢字" gives the units "ab", "漢" and "字", and a
        // line may break between them.
        if (kind == UnitKind::Word && !units.isEmpty() && units.back().kind == UnitKind::Word) {
            units.back().clusters.append(cluster);
            units.back().columns += columns;
        } else {
            units.append(Unit{kind, {cluster}, columns});
        }
    }
    return units;
}

QString wrapParagraph(const QString &text, int width)
{
    // Blanks are single spaces from here on, and an empty or all-blank paragraph comes back as an
    // empty line.
    const QString paragraph = text.simplified();
    if (textColumns(paragraph) <= width)
        return paragraph;

    QStringList lines;
    QString line;
    int columns = 0;
    const auto finish = [&] {
        lines.append(trimmedRight(line));
        line.clear();
        columns = 0;
    };
    for (const Unit &unit : unitsOf(paragraph)) {
        if (columns == 0 && unit.kind == UnitKind::Blank)
            continue;
        if (columns + unit.columns <= width) {
            line += unit.clusters.join(QString());
            columns += unit.columns;
            // Closing a full line at once sets columns to 0, so a blank that follows is dropped
            // instead of starting the next line. At width 5, "hello world" becomes "hello" and
            // "world".
            if (columns == width)
                finish();
            continue;
        }
        // Reached when the cluster loop below has left a full line open: at width 4, "abcdefgh x"
        // leaves "efgh" with 4 columns, and the blank ends that line.
        if (unit.kind == UnitKind::Blank) {
            finish();
            continue;
        }
        if (!line.isEmpty())
            finish();
        for (const QString &cluster : unit.clusters) {
            const int clusterWidth = clusterColumns(cluster);
            // An empty line takes any cluster, even one wider than the budget: at width 1 a wide
            // character gets its own line, with no empty line before it.
            if (columns > 0 && columns + clusterWidth > width)
                finish();
            line += cluster;
            columns += clusterWidth;
        }
    }
    if (columns != 0)
        finish();
    return lines.join(QLatin1Char('\n'));
}

} // namespace

int textColumns(const QString &text)
{
    int columns = 0;
    for (const QString &cluster : graphemeClusters(text))
        columns += clusterColumns(cluster);
    return columns;
}

QString wrapText(const QString &text, int width)
{
    const int budget = width < 1 ? 1 : width;
    QStringList paragraphs;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        paragraphs.append(text.mid(start, i - start));
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    // A text that ends in a break adds an empty last paragraph, which keeps that break in the
    // result.
    paragraphs.append(text.mid(start));
    for (QString &paragraph : paragraphs)
        paragraph = wrapParagraph(paragraph, budget);
    return paragraphs.join(QLatin1Char('\n'));
}

} // namespace LumoraQt::Private
