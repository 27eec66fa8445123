// The shared line functions of the data widgets: source labels, one printable line, the coloured
// receive-log line, decoded record text, HTML escaping, the event route rule and the terminal.
#include "widgets/data/receive_log.h"

#include "core/protocol/message.h"
#include "kit/edit/text_edit.h"
#include "kit/scroll/scroll_bar.h"
#include "kit/style_sheet.h"
#include "tests/support/test_main.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTest>

using namespace tmsl;

namespace {

// Checks the free functions that turn sources, raw text and decoded messages into log text, and
// the terminal widget they are shown in. Most tests are tables that pass one input through one
// function and compare the exact string. The coloured receive line is written into a bare
// QTextDocument and read back with fragmentsOf as text and colour pairs. The terminal tests build
// a real widget and query its style sheet, scroll bars and font; the font test must show the
// window first.
DataSource receiveLogSourceOf(const QString &linkId, const QString &endpoint = {})
{
    DataSource source;
    source.linkId = linkId;
    source.endpoint = endpoint;
    source.streamId = 1;
    return source;
}

// Each fragment of the document's first block as "text|#rrggbb".
QStringList fragmentsOf(const QTextDocument &document)
{
    QStringList fragments;
    for (auto it = document.firstBlock().begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        // Neighbouring text with the same format forms one fragment, so each entry stands for one
        // run of colour.
        fragments.append(fragment.text() + QLatin1Char('|') + fragment.charFormat().foreground().color().name());
    }
    return fragments;
}

} // namespace

class TstReceiveLog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void withSourceLabelsTheLinkAndEndpoint_data()
    {
        QTest::addColumn<QString>("linkId");
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("labelled");

        QTest::newRow("link only") << "tcp1" << "" << "x" << "[tcp1] x";
        QTest::newRow("endpoint only") << "" << "10.0.0.2:502" << "x" << "[10.0.0.2:502] x";
        QTest::newRow("neither") << "" << "" << "x" << "x";
        QTest::newRow("both") << "tcp1" << "10.0.0.2:502" << "x" << "[tcp1/10.0.0.2:502] x";
        // The blank belongs to the label, so it stays even when no text follows.
        QTest::newRow("empty text keeps one blank") << "tcp1" << "" << "" << "[tcp1] ";
    }
    void withSourceLabelsTheLinkAndEndpoint()
    {
        QFETCH(QString, linkId);
        QFETCH(QString, endpoint);
        QFETCH(QString, text);
        QFETCH(QString, labelled);
        QCOMPARE(withSource(text, receiveLogSourceOf(linkId, endpoint)), labelled);
    }

    void singleLogLineEscapesBreaksAndControls_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("line");

        QTest::newRow("CR LF") << QStringLiteral("a\r\nb") << QStringLiteral("a\\r\\nb");
        QTest::newRow("tab") << QStringLiteral("a\tb") << QStringLiteral("a\\tb");
        // Built from a QChar so that the string really holds one NUL character and is not empty.
        QTest::newRow("NUL") << QString(QChar(0)) << QStringLiteral("\\x00");
        QTest::newRow("ESC") << QStringLiteral("\x1b[0m") << QStringLiteral("\\x1b[0m");
        // Controls below 256 are written as two lower-case hex digits: U+007F gives \x7f and
        // U+0085 gives \x85. The separators U+2028 and U+2029 in the next rows need four.
        QTest::newRow("DEL and C1") << QStringLiteral("\x7f\u0085") << QStringLiteral("\\x7f\\x85");
        QTest::newRow("line separator") << QStringLiteral("\u2028") << QStringLiteral("\\x2028");
        QTest::newRow("paragraph separator") << QStringLiteral("\u2029") << QStringLiteral("\\x2029");
        // Escaping stops at the controls: the Chinese text and the degree sign (U+00B0) pass
        // through untouched.
        QTest::newRow("plain text unchanged") << QStringLiteral("温度=25 °C") << QStringLiteral("温度=25 °C");
    }
    void singleLogLineEscapesBreaksAndControls()
    {
        QFETCH(QString, text);
        QFETCH(QString, line);
        QCOMPARE(singleLogLine(text), line);
    }

    void aLogLineIsTimeKindTextAndSourceLabel_data()
    {
        QTest::addColumn<QString>("linkId");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("fragments");

        // Time, kind with text, and label form three runs because the middle one has its own
        // colour. The line break in the text comes out as the two characters \n.
        QTest::newRow("labelled") << "tcp1" << "a\nb"
                                  << QStringList{"09:05:03.007  |#9399b2", "收  a\\nb|#a6e3a1", "  [tcp1]|#9399b2"};
        // Without a source the third run is missing altogether, including its two leading blanks.
        QTest::newRow("no source ends after the text")
            << "" << "x" << QStringList{"09:05:03.007  |#9399b2", "收  x|#a6e3a1"};
        // The two blanks after the kind stay when the text is empty, so the label is still set
        // apart by four blanks.
        QTest::newRow("empty text with a label") << "tcp1" << ""
                                                 << QStringList{"09:05:03.007  |#9399b2", "收  |#a6e3a1", "  [tcp1]|#9399b2"};
    }
    void aLogLineIsTimeKindTextAndSourceLabel()
    {
        QFETCH(QString, linkId);
        QFETCH(QString, text);
        QFETCH(QStringList, fragments);

        QTextDocument document;
        QTextCursor cursor(&document);
        // The time 9:05:03 and 7 ms must come out zero-padded as 09:05:03.007. The colour is given
        // in capitals, but QColor::name returns lower case, which is what the table holds.
        writeReceiveLog(cursor, QTime(9, 5, 3, 7), QStringLiteral("收"), text, receiveLogSourceOf(linkId), QColor("#A6E3A1"));
        // The line goes into the document's existing block; ending or starting a block is left to
        // the caller.
        QCOMPARE(document.blockCount(), 1);
        QCOMPARE(fragmentsOf(document), fragments);
    }

    void messageTextJoinsThePairsInOrder()
    {
        Message message;
        // "temp" goes in before "ok", so a result sorted by name would fail the compare.
        message.insert(QStringLiteral("temp"), 25.0);
        message.insert(QStringLiteral("ok"), true);
        // A whole number held as a double keeps its ".0", and a bool is written with a capital
        // letter.
        QCOMPARE(messageText(message), QStringLiteral("temp=25.0, ok=True"));
        QCOMPARE(messageText(Message()), QString());
    }

    void terminalEscapeMakesHtml()
    {
        // The ampersand has to be escaped before the other characters: done last, it would turn
        // the "&lt;" already made from "<" into "&amp;lt;".
        QCOMPARE(terminalEscape(QStringLiteral("a<b & \"c\" >\nd")),
                 QStringLiteral("a&lt;b &amp; &quot;c&quot; &gt;<br>d"));
    }

    void theEventRuleIgnoresTheRouteEndpointForSourcesWithout_data()
    {
        QTest::addColumn<QString>("routeLink");
        QTest::addColumn<QString>("routeEndpoint");
        QTest::addColumn<QString>("sourceLink");
        QTest::addColumn<QString>("sourceEndpoint");
        QTest::addColumn<bool>("accepted");

        QTest::newRow("same link, no endpoint") << "tcp1" << "10.0.0.2:502" << "tcp1" << "" << true;
        QTest::newRow("other link, no endpoint") << "tcp1" << "10.0.0.2:502" << "tcp2" << "" << false;
        QTest::newRow("every connection") << "" << "" << "tcp2" << "" << true;
        // "@all" accepts a source of any link; here the source has no endpoint, so the route's
        // endpoint does not hold it back either.
        QTest::newRow("broadcast") << "@all" << "10.0.0.2:502" << "tcp2" << "" << true;
        QTest::newRow("endpoint must match") << "tcp1" << "10.0.0.2:502" << "tcp1" << "10.0.0.3:502" << false;
        QTest::newRow("endpoint matches") << "tcp1" << "10.0.0.2:502" << "tcp1" << "10.0.0.2:502" << true;
    }
    void theEventRuleIgnoresTheRouteEndpointForSourcesWithout()
    {
        QFETCH(QString, routeLink);
        QFETCH(QString, routeEndpoint);
        QFETCH(QString, sourceLink);
        QFETCH(QString, sourceEndpoint);
        QFETCH(bool, accepted);

        const DataRoute route{routeLink, routeEndpoint};
        const DataSource source = receiveLogSourceOf(sourceLink, sourceEndpoint);
        QCOMPARE(routeAcceptsEvent(route, source), accepted);
        // For a source with an endpoint the event rule must agree with DataRoute::accepts. Sources
        // without one are left out because there the two rules may differ.
        if (!sourceEndpoint.isEmpty())
            QCOMPARE(routeAcceptsEvent(route, source), route.accepts(source));
    }

    void theTerminalIsReadOnlyDarkAndWithoutUnderline()
    {
        QWidget parent;
        // The parent on the stack owns the terminal and deletes it, so the test must not.
        LumoraQt::TextEdit *terminal = createTerminal(&parent);
        QCOMPARE(terminal->parent(), &parent);
        QVERIFY(terminal->isReadOnly());
        QVERIFY(!terminal->isUndoRedoEnabled());
        QVERIFY(terminal->layer()->isHidden());
        // The same sheet under both themes is what keeps the terminal dark in a light window.
        const QString light = LumoraQt::StyleSheetManager::instance()->customStyleSheet(terminal, LumoraQt::Theme::Light);
        QCOMPARE(light, LumoraQt::StyleSheetManager::instance()->customStyleSheet(terminal, LumoraQt::Theme::Dark));
        QVERIFY(light.contains(QLatin1String("QTextEdit[lqw=\"TextEdit\"]:focus")));
        QVERIFY(light.contains(QLatin1String("background-color: #1e1e2e")));
        LumoraQt::ScrollBar *bar = terminal->scrollDelegate()->verticalScrollBar();
        // The scroll bars carry fixed colours as well: the handle looks the same in light and
        // dark.
        QCOMPARE(bar->handleColor(LumoraQt::Theme::Light), QColor(168, 216, 234, 110));
        QCOMPARE(bar->handleColor(LumoraQt::Theme::Dark), QColor(168, 216, 234, 110));
        QCOMPARE(bar->grooveColor(LumoraQt::Theme::Dark), QColor(36, 36, 60, 235));
        QCOMPARE(terminal->scrollDelegate()->horizontalScrollBar()->arrowColor(LumoraQt::Theme::Light),
                 QColor(168, 216, 234, 160));
    }

    // The shaper-free strategy must outlive the style sheet's font, which the view applies when shown.
    void theTerminalLaysOutWithoutTheShaperInTheSheetsFont()
    {
        QWidget parent;
        LumoraQt::TextEdit *terminal = createTerminal(&parent);
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));
        const QFont font = terminal->document()->defaultFont();
        // styleStrategy is a set of flags, so the one bit is tested and others may be set beside
        // it.
        QVERIFY(font.styleStrategy() & QFont::PreferNoShaping);
        // pixelSize is -1 for a font sized in points, so 12 also shows that the sheet's pixel size
        // arrived. The document and the widget must agree on it.
        QCOMPARE(font.pixelSize(), 12);
        QCOMPARE(terminal->font().pixelSize(), 12);
    }
};

TMSL_TEST_MAIN(TstReceiveLog)
#include "tst_receive_log.moc"
