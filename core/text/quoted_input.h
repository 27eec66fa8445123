#pragma once

// Outside text (a widget type, an id, a key, a line of a file) as an error sentence quotes it: on
// one line, with nothing a terminal or a text view would act on, and short enough to read.

#include <QString>
#include <QStringView>

namespace tmsl {

// The text with every control character written as \xNN (below U+0100) or \uNNNN (line and
// paragraph separators, bidirectional controls, the byte order mark, a lone surrogate), and cut
// after at most limit characters of that form with "…" appended. Printable text, CJK included,
// stays as it is; an escape is never cut in half.
QString quotedInput(QStringView text, qsizetype limit = 80);

} // namespace tmsl
