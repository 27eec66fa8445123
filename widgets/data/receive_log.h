// The line functions the data widgets share: the dark terminal view the receive card and the log
// box show traffic in, one coloured receive-log line with its time and source label, the text of
// a decoded record, the card background, and the route rules that pick the traffic a widget shows.
// Internal to the data widgets (cards, tables, log box); only createTerminal and terminalEscape
// are meant for other callers.
#pragma once

#include "core/protocol/data_route.h"
#include "core/protocol/data_source.h"

#include <QColor>
#include <QString>
#include <QTime>

class QTextBlock;
class QTextCursor;
class QWidget;

namespace LumoraQt {
class TextEdit;
} // namespace LumoraQt

namespace tmsl {

class HmiWidget;
struct Message;

// A read-only kit text edit owned by the parent, dark and monospace in both themes, without the
// focus underline. The caller sets its object name, wrap mode and block limit.
LumoraQt::TextEdit *createTerminal(QWidget *parent);

// The text as HTML for a rich-text line: &, <, > and " as entities, every line feed as <br>.
QString terminalEscape(const QString &text);

// The text behind its source label: "[link] text", "[endpoint] text" or "[link/endpoint] text";
// unchanged when the source names neither.
QString withSource(const QString &text, const DataSource &source);

// The text made printable on one line: CR, LF and tab as \r, \n and \t; U+2028, U+2029 and every
// other control character as \x with at least two lower-case hex digits.
QString singleLogLine(const QString &text);

// Inserts one line at the cursor: the time "HH:mm:ss.zzz" in grey, the kind and the text in the
// colour, then the source label in grey when the source names one. Never starts a block: the
// caller inserts the block break before each line.
void writeReceiveLog(QTextCursor &cursor, const QTime &time, const QString &kind, const QString &text,
                     const DataSource &source, const QColor &color);

// Replaces the text of a line writeReceiveLog wrote into block with the same time, kind and
// source by text, in the colour; the time, the kind and the source label stay as they are.
void rewriteReceiveLogText(QTextCursor &cursor, const QTextBlock &block, const QTime &time, const QString &kind,
                           const QString &text, const DataSource &source, const QColor &color);

// The record's pairs in their stored order as "key=value", joined with ", "; empty for none.
QString messageText(const Message &message);

// The route of the widget's "sourceCardId" and "sourceEndpoint", read anew at every call.
DataRoute widgetReceiveRoute(const HmiWidget &widget);

// Link events and decoded records: a source with an endpoint must pass the route; one without
// is taken whenever the link ids fit, whatever endpoint the route names.
bool routeAcceptsEvent(const DataRoute &route, const DataSource &source);

} // namespace tmsl
