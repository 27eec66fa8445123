/*
 * Formats received data as log text and decides whether a widget takes a given source. Text
 * becomes printable in one of two ways: terminalEscape for lines inserted as HTML, singleLogLine
 * for lines inserted with character formats. writeReceiveLog and rewriteReceiveLogText share one
 * layout, time, kind, text and label with two spaces between them; the second finds the text by
 * counting those lengths again, so a change to the layout must be made in both. The functions keep
 * no state between calls.
 */
#include "widgets/data/receive_log.h"

#include "core/protocol/message.h"
#include "core/text/display_string.h"
#include "kit/edit/text_edit.h"
#include "kit/scroll/scroll_bar.h"
#include "kit/style_sheet.h"
#include "runtime/hmi_widget.h"

#include <QFont>
#include <QStringList>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>

namespace tmsl {

namespace {

const QColor labelGrey(0x93, 0x99, 0xB2);

// The two Unicode separators are not in the control category, so they are named apart; left in,
// they would break the line in the document.
bool needsEscape(QChar c)
{
    const char16_t code = c.unicode();
    return code == 0x2028 || code == 0x2029 || c.category() == QChar::Other_Control;
}

void colourBar(LumoraQt::ScrollBar *bar)
{
    if (!bar)
        return;
    const QColor handle(168, 216, 234, 110);
    const QColor arrow(168, 216, 234, 160);
    const QColor groove(36, 36, 60, 235);
    bar->setHandleColor(handle, handle);
    bar->setArrowColor(arrow, arrow);
    bar->setGrooveColor(groove, groove);
}

} // namespace

LumoraQt::TextEdit *createTerminal(QWidget *parent)
{
    auto *terminal = new LumoraQt::TextEdit(parent);
    terminal->setReadOnly(true);
    // A log never undoes, and an undo stack would keep every dropped line alive.
    terminal->setUndoRedoEnabled(false);
    // One sheet for both themes: the terminal stays dark in the light theme too.
    const QString sheet = QStringLiteral(
        "QTextEdit[lqw=\"TextEdit\"], QTextEdit[lqw=\"TextEdit\"]:hover, QTextEdit[lqw=\"TextEdit\"]:focus {"
        " font: 12px Menlo, Consolas, 'Courier New', monospace; color: #cdd6f4; background-color: #1e1e2e;"
        " border: 1px solid #333; border-radius: 6px; padding: 4px; }");
    LumoraQt::LumoraStyleSheet::setCustomStyleSheet(terminal, sheet, sheet);
    // Traffic lines are plain monospace text: laying them out and painting them without the
    // OpenType shaper halves the cost of a line, and scripts that need shaping still get it.
    QFont font = terminal->font();
    font.setStyleStrategy(QFont::PreferNoShaping);
    terminal->setFont(font);
    if (QWidget *layer = terminal->layer())
        layer->hide();
    if (LumoraQt::SmoothScrollDelegate *delegate = terminal->scrollDelegate()) {
        colourBar(delegate->verticalScrollBar());
        colourBar(delegate->horizontalScrollBar());
    }
    return terminal;
}

QString terminalEscape(const QString &text)
{
    // Entities come first; done second, they would turn the inserted break tags into visible text.
    QString escaped = text.toHtmlEscaped();
    escaped.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    return escaped;
}

QString withSource(const QString &text, const DataSource &source)
{
    QString label = source.linkId;
    if (!source.endpoint.isEmpty())
        label = label.isEmpty() ? source.endpoint : label + QLatin1Char('/') + source.endpoint;
    if (label.isEmpty())
        return text;
    // One arg call for both, so a "%2" in a link name is not taken for a place to fill.
    return QStringLiteral("[%1] %2").arg(label, text);
}

QString singleLogLine(const QString &text)
{
    // Most lines hold nothing to escape: hand them back without a copy.
    qsizetype first = 0;
    while (first < text.size() && !needsEscape(text.at(first)))
        ++first;
    if (first == text.size())
        return text;
    QString line;
    line.reserve(text.size() + 8);
    // The part before the first such character is copied in one piece.
    line.append(QStringView(text).first(first));
    for (qsizetype i = first; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!needsEscape(c)) {
            line.append(c);
            continue;
        }
        switch (c.unicode()) {
        case u'\r':
            line.append(QLatin1String("\\r"));
            break;
        case u'\n':
            line.append(QLatin1String("\\n"));
            break;
        case u'\t':
            line.append(QLatin1String("\\t"));
            break;
        default:
            line.append(QLatin1String("\\x"));
            // Two digits are the minimum, not a limit: U+0007 gives \x07 and U+2028 gives \x2028.
            line.append(QStringLiteral("%1").arg(uint(c.unicode()), 2, 16, QLatin1Char('0')));
            break;
        }
    }
    return line;
}

void writeReceiveLog(QTextCursor &cursor, const QTime &time, const QString &kind, const QString &text,
                     const DataSource &source, const QColor &color)
{
    QTextCharFormat grey;
    grey.setForeground(labelGrey);
    QTextCharFormat coloured;
    coloured.setForeground(color);
    cursor.insertText(time.toString(QStringLiteral("HH:mm:ss.zzz")) + QLatin1String("  "), grey);
    // The kind goes in as it is, so it must hold no line break; the rewrite counts its plain
    // length.
    cursor.insertText(kind + QLatin1String("  ") + singleLogLine(text), coloured);
    // With an empty text the label ends in a space, which trimmed removes; a source without names
    // gives an empty detail and no label run.
    const QString detail = withSource(QString(), source).trimmed();
    if (!detail.isEmpty())
        cursor.insertText(QLatin1String("  ") + singleLogLine(detail), grey);
}

void rewriteReceiveLogText(QTextCursor &cursor, const QTextBlock &block, const QTime &time, const QString &kind,
                           const QString &text, const DataSource &source, const QColor &color)
{
    // Only the text between the kind and the label is new, so only it is removed and inserted:
    // the line's other runs need not be taken out and put back.
    const QString detail = withSource(QString(), source).trimmed();
    // The time takes 12 characters, so with the kind "RX" the text starts at 12 + 2 + 2 + 2 = 18.
    // A label "[plc1]" takes 2 + 6 = 8 at the end, so in a line of 31 characters positions 18 to
    // 23 are replaced.
    const qsizetype before = time.toString(QStringLiteral("HH:mm:ss.zzz")).size() + 2 + kind.size() + 2;
    const qsizetype after = detail.isEmpty() ? 0 : 2 + singleLogLine(detail).size();
    const int start = block.position();
    // A block's length counts its separator, which must stay or the next line would join this one.
    const int end = start + block.length() - 1;
    cursor.setPosition(start + int(before));
    // The lower bound keeps the selection from running back into the kind when the block is
    // shorter than counted.
    cursor.setPosition(std::max(int(before) + start, end - int(after)), QTextCursor::KeepAnchor);
    QTextCharFormat coloured;
    coloured.setForeground(color);
    cursor.insertText(singleLogLine(text), coloured);
}

QString messageText(const Message &message)
{
    QStringList parts;
    parts.reserve(message.pairs.size());
    for (const auto &[key, value] : message.pairs)
        parts.append(key + QLatin1Char('=') + displayString(value));
    return parts.join(QLatin1String(", "));
}

DataRoute widgetReceiveRoute(const HmiWidget &widget)
{
    const auto [linkId, endpoint] = widget.receiveRoute();
    return DataRoute{linkId, endpoint};
}

bool routeAcceptsEvent(const DataRoute &route, const DataSource &source)
{
    if (!source.endpoint.isEmpty())
        return route.accepts(source);
    // A route to one endpoint of a link still takes that link's own events, which name no
    // endpoint. An empty or broadcast link id takes events of every link.
    return route.linkId.isEmpty() || route.linkId == DataRoute::Broadcast || route.linkId == source.linkId;
}

} // namespace tmsl
