// Column-based line breaking for the kit's notices and dialogs: an ordinary character takes one
// column, an East Asian wide or full-width character and most emoji take two.
#pragma once

#include <QString>

namespace LumoraQt::Private {

// The text broken into lines of at most width columns (at least 1), joined by "\n". Line breaks
// in the text are kept, whitespace runs become one blank, breaks fall at blanks and around wide
// characters, and a word longer than a line is cut between grapheme clusters.
QString wrapText(const QString &text, int width);
// The columns the text takes: each grapheme cluster counts as its first code point.
int textColumns(const QString &text);

} // namespace LumoraQt::Private
