#pragma once

// The built-in reader of PDF text: it scans the raw bytes for content streams and collects the
// strings of their text-showing operators, without parsing objects, fonts or encodings. The bytes
// come from the user's files, so every limit below holds for any input.

#include <QByteArrayView>
#include <QString>

namespace tmsl::pdftext {

// Text handed to the assistant per attachment, in UTF-16 code units.
inline constexpr qsizetype kTextLimit = 60000;
// A Flate stream inflates to at most this many bytes; a bomb contributes what came out up to here.
inline constexpr qsizetype kStreamInflateLimit = qsizetype(16) << 20;
// All streams of one document together inflate to at most this many bytes; reading stops there.
inline constexpr qsizetype kTotalInflateLimit = qsizetype(64) << 20;

// The first limit code units of text; a surrogate pair that the cut would split is left out whole.
QString cutText(const QString &text, qsizetype limit = kTextLimit);

// The text of every content stream that shows text ("BT", "Tj" or "TJ"): its literal strings, then
// its hexadecimal strings (UTF-16BE after FE FF, else UTF-8), the streams joined by line feeds and
// cut to kTextLimit. Stops reading once that much text is collected. Empty when nothing is found.
// Memory: one inflated stream of at most kStreamInflateLimit bytes besides the result.
QString textOfContentStreams(QByteArrayView pdf);

} // namespace tmsl::pdftext
