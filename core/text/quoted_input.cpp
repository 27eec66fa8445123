/*
 * Makes a text fit to show on one line by replacing control and layout characters with visible hex
 * escapes and cutting the result at a limit. It walks the text by code point, chooses for each
 * either the character or its escape, and adds that piece only if it fits whole. No quotation
 * marks are added.
 */
#include "core/text/quoted_input.h"

#include <algorithm>

namespace tmsl {

namespace {

// Characters that change how the rest of a line is shown (direction, joining of lines).
bool isLayoutControl(char32_t c)
{
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E)
           || (c >= 0x2066 && c <= 0x2069) || c == 0x2028 || c == 0x2029 || c == 0xFEFF;
}

QString escaped(char32_t c)
{
    const QString digits = QString::number(uint(c), 16).toUpper();
    if (c < 0x100)
        return QStringLiteral("\\x") + digits.rightJustified(2, QLatin1Char('0'));
    return QStringLiteral("\\u") + digits.rightJustified(4, QLatin1Char('0'));
}

} // namespace

QString quotedInput(QStringView text, qsizetype limit)
{
    QString out;
    // The extra place is for the ellipsis, which comes on top of the limit.
    out.reserve(std::min(text.size(), limit) + 1);
    qsizetype shown = 0;
    for (qsizetype i = 0; i < text.size();) {
        const QChar unit = text.at(i);
        char32_t c = unit.unicode();
        qsizetype width = 1;
        bool lone = false;
        if (unit.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(unit, text.at(i + 1));
            width = 2;
        } else if (unit.isSurrogate()) {
            lone = true;
        }
        const bool control = lone || c < 0x20 || (c >= 0x7F && c < 0xA0) || isLayoutControl(c);
        const QString piece = control ? escaped(c) : text.mid(i, width).toString();
        // Shown length counts characters, a surrogate pair as one.
        const qsizetype pieceLength = control ? piece.size() : 1;
        // An escape is never split: with limit 5, "abc" and a line feed give "abc…", because the
        // four characters of \x0A would make seven.
        if (shown + pieceLength > limit) {
            out += QChar(0x2026);
            return out;
        }
        out += piece;
        shown += pieceLength;
        i += width;
    }
    return out;
}

} // namespace tmsl
