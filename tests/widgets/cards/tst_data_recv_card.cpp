// The receive card: its controls, the packet text rules, coalesced writing under bursts, the line
// kinds, re-rendering, selection and inspection, and real traffic from TCP, Modbus and CAN cards.
#include "widgets/cards/data_recv_card.h"

#include "comm/comm_hub.h"
#include "comm/links/tcp_client_link.h"
#include "core/text/hex_text.h"
#include "comm/can/can_backend.h"
#include "widgets/cards/can_config_card.h"
#include "widgets/cards/link_cards.h"
#include "core/can/can_frame.h"
#include "core/can/can_settings.h"
#include "kit/button/button.h"
#include "kit/combo/combo_box.h"
#include "kit/edit/text_edit.h"
#include "kit/view/item_views.h"
#include "runtime/app_dialog.h"
#include "widgets/frames/receive_frame_preview.h"
#include "runtime/runtime_context.h"
#include "tests/support/loopback_tcp_peer.h"
#include "tests/support/modbus_peer.h"
#include "tests/support/test_main.h"
#include "tests/support/test_support.h"
#include "tests/widgets/cards/card_fixture.h"

#include <QAbstractTextDocumentLayout>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QJsonDocument>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <QUuid>

#include <algorithm>

using namespace tmsl;
using namespace tmsl::test;

namespace {

using Record = DataRecvCardWidget::PacketRecord;

DataSource recvSourceOf(const QString &linkId, const QString &endpoint = {}, const QString &encoding = "utf-8")
{
    DataSource source;
    source.linkId = linkId;
    source.endpoint = endpoint;
    source.encoding = encoding;
    // No link owns this stream, so these sources have no link and no sample.
    source.streamId = 0x7fffffff;
    return source;
}

// The terminal's lines without their time stamps ("HH:mm:ss.zzz  ").
QStringList terminalLines(const DataRecvCardWidget *card)
{
    QStringList lines;
    const QTextDocument *document = card->terminalView()->document();
    // An empty QTextDocument still holds one block, so without this test an empty terminal would
    // come back as a list with one empty string and not as an empty list.
    if (document->isEmpty())
        return lines;
    // A stamp is 12 characters plus two blanks, so the text proper starts at index 14. Each record
    // takes one block, which makes the list index the same as the line's place in the terminal.
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        lines.append(block.text().mid(14));
    return lines;
}

// Runs the flush ticks until nothing waits.
void drain(DataRecvCardWidget *card)
{
    // The body runs at least once, so calling this with an empty queue still performs one tick.
    // One tick writes at most 512 records: 1000 waiting records need two rounds. Tests call this
    // instead of waiting for the timer, which keeps them independent of its timing.
    do
        card->flushLog();
    while (card->pendingCount() > 0);
}

// A receive card alone on a live surface; traffic comes from the hub's signals or real cards.
struct RecvRun {
    // The other cards go in first and the receive card last, all in one run. The body executes
    // after every member is built, so the lookup replaces the null that `card` starts with.
    explicit RecvRun(const QJsonObject &properties = {}, const QJsonArray &others = {})
    {
        QJsonArray cards = others;
        cards.append(cardNode("recv", "DataRecvCard", properties));
        run.start(cards);
        card = run.card<DataRecvCardWidget>("recv");
    }
    // Declared before `run` on purpose: members are built in this order and destroyed in reverse,
    // so the isolated settings are in place before any card starts and outlive the last one.
    IsolatedSettings settings{QStringLiteral("TamselRecvCardTest")};
    CardRun run;
    DataRecvCardWidget *card = nullptr;
};

} // namespace

// The class has no fields, so nothing carries over from one slot to the next; each test builds its
// own card or run. Qt Test finds the tests through the private slots, and a slot ending in `_data`
// fills the table whose rows its namesake is then run with, one by one.
class TstDataRecvCard : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theDesignFaceHasTheControlsAndAnEmptyTerminal();
    void packetTextFollowsTheFormatRules_data();
    void packetTextFollowsTheFormatRules();
    void aBurstKeepsTheNewestLineLimitRecordsAndWritesThemInTicks();
    void aLineLimitUnderFiftyCountsAsFifty();
    void wireAndRejectedLinesShowCountsAndAtMost512Bytes_data();
    void wireAndRejectedLinesShowCountsAndAtMost512Bytes();
    void aFormatSwitchRewritesOnlyPacketLines();
    void theWireTotalCountsWithTheViewOff();
    void eventsAndDecodedRecordsFollowTheEventRule();
    void sentPacketsAreYellowUncountedAndUtf8();
    void clearingDropsQueuedRecordsAndCounters();
    void theSaveWrapperBuildsTheBindingObject_data();
    void theSaveWrapperBuildsTheBindingObject();
    void withoutAListenerTheSaveActionIsEmpty();
    void theViewOptionsAreRememberedPerWidget();
    void tcpLinesShowAsReceivedTextWithSamples();
    void aWrongChecksumShowsADroppedLineAndWaitingFramesAPrefix();
    void modbusResponsesShowOnceAndRequestsCarryRequestSamples();
    void selectingALineChoosesItsSampleForInspection();
    void canFramesShowTheirFrameLineCountAndPayloadBytes();
    void theViewFollowsTheBottomOrKeepsItsTopLine();
};

// Creates the card through the factory without a runtime context, which is how it looks before it
// is attached. The object names and item data compared here are what other code and the other
// tests look things up by, so a rename has to be made in both places.
void TstDataRecvCard::theDesignFaceHasTheControlsAndAnEmptyTerminal()
{
    WidgetFactoryScope factory;
    // The title carries markup on purpose. It has to come back unchanged and the label has to be
    // plain text; with Qt's automatic format the tags would be read as rich text and "接收" shown in
    // bold.
    std::unique_ptr<HmiWidget> widget(
        createHmiWidget("DataRecvCard", QJsonObject{{"title", "<b>接收</b>"}}, nullptr, {}));
    auto *card = qobject_cast<DataRecvCardWidget *>(widget.get());
    QVERIFY(card);
    QCOMPARE(card->titleText()->text(), QStringLiteral("<b>接收</b>"));
    QCOMPARE(card->titleText()->textFormat(), Qt::PlainText);
    QCOMPARE(card->counterText()->text(), QStringLiteral("收 0 条"));
    // With no `maxLines` in the properties the limit is 1000. The document gets the same number as
    // its maximum block count, so Qt itself removes the oldest blocks when a new one goes over the
    // limit.
    QCOMPARE(card->lineLimitValue(), 1000);
    QCOMPARE(card->terminalView()->document()->maximumBlockCount(), 1000);

    LumoraQt::ComboBox *format = card->formatChoice();
    QCOMPARE(format->objectName(), QStringLiteral("receiveLogFormat"));
    QCOMPARE(format->accessibleName(), QStringLiteral("报文显示格式"));
    QCOMPARE(format->count(), 3);
    const QStringList texts{format->itemText(0), format->itemText(1), format->itemText(2)};
    // The item data are the format strings that `packetText` takes. Other tests choose by index,
    // so the order counts: 0 is auto, 1 is hex and 2 is text.
    const QStringList data{format->itemData(0).toString(), format->itemData(1).toString(), format->itemData(2).toString()};
    QCOMPARE(texts, (QStringList{"自动显示", "HEX", "文本"}));
    QCOMPARE(data, (QStringList{"auto", "hex", "text"}));
    QCOMPARE(format->currentIndex(), 0);
    QCOMPARE(card->wireBytesChoice()->objectName(), QStringLiteral("showWireBytes"));
    QCOMPARE(card->wireBytesChoice()->text(), QStringLiteral("线路字节"));
    QVERIFY(!card->wireBytesChoice()->isChecked());
    QCOMPARE(card->autoScrollChoice()->objectName(), QStringLiteral("receiveLogAutoScroll"));
    QVERIFY(card->autoScrollChoice()->isChecked());
    QCOMPARE(card->inspectButtonWidget()->objectName(), QStringLiteral("inspectReceivedSample"));
    QCOMPARE(card->inspectButtonWidget()->text(), QStringLiteral("试解析"));
    QVERIFY(!card->inspectButtonWidget()->isEnabled());
    QCOMPARE(card->clearButtonWidget()->objectName(), QStringLiteral("clearReceiveLog"));
    QCOMPARE(card->clearButtonWidget()->text(), QStringLiteral("清空"));
    QCOMPARE(card->terminalView()->objectName(), QStringLiteral("receivePacketLog"));
    QCOMPARE(card->terminalView()->lineWrapMode(), QTextEdit::NoWrap);
    QVERIFY(card->terminalView()->document()->isEmpty());
    // The timer is set up but idle until a record is queued. The precise type matters because Qt's
    // default coarse timers may shift an interval by about five percent.
    QCOMPARE(card->flushTimerObject()->interval(), 40);
    QCOMPARE(card->flushTimerObject()->timerType(), Qt::PreciseTimer);
    QVERIFY(!card->flushTimerObject()->isActive());
    // Detached, inspecting does nothing.
    card->showReceiveSample();
}

// Rows that differ in one column only show what decides the text: the format, whether the parser
// is binary, whether the bytes decode, and the direction. Line ends stay in the result here;
// turning them into a visible "\n" happens later, when the line is written to the terminal.
void TstDataRecvCard::packetTextFollowsTheFormatRules_data()
{
    QTest::addColumn<QString>("parser");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<bool>("received");
    QTest::addColumn<QString>("text");

    const QByteArray ascii("temp=25\n");
    // The byte 0xFF cannot occur in valid UTF-8, so this input is sure to fail decoding.
    const QByteArray invalid("ok\xff");
    const QByteArray spaced("a\tb\r\n");
    const QByteArray gbk = QByteArray::fromHex("cec2b6c8"); // "温度" in GBK
    QTest::newRow("line auto ascii") << "line" << "auto" << ascii << "utf-8" << true << "temp=25\n";
    QTest::newRow("line hex ascii") << "line" << "hex" << ascii << "utf-8" << true << "74 65 6D 70 3D 32 35 0A";
    QTest::newRow("line text ascii") << "line" << "text" << ascii << "utf-8" << true << "temp=25\n";
    // Auto shows text only when all the bytes decode; one bad byte turns the whole packet into
    // HEX. The explicit text format in the next row keeps the text and puts U+FFFD in place of the
    // bad byte.
    QTest::newRow("line auto invalid utf-8") << "line" << "auto" << invalid << "utf-8" << true << "6F 6B FF";
    QTest::newRow("line text invalid utf-8") << "line" << "text" << invalid << "utf-8" << true << "ok\uFFFD";
    QTest::newRow("line auto tab and CR LF") << "line" << "auto" << spaced << "utf-8" << true << "a\tb\r\n";
    // A control character also sends auto to HEX, but tab, CR and LF do not, as the row above
    // shows. The explicit text format passes the control character through.
    QTest::newRow("line auto control") << "line" << "auto" << QByteArray("a\x01") << "utf-8" << true << "61 01";
    QTest::newRow("line text control") << "line" << "text" << QByteArray("a\x01") << "utf-8" << true << "a\x01";
    QTest::newRow("line auto gbk received") << "line" << "auto" << gbk << "gbk" << true << "温度";
    // The same four bytes as in the row above, now sent. Sent data are read as UTF-8 whatever the
    // source's encoding says; CE opens a two-byte sequence and C2 cannot continue it, so decoding
    // fails and auto falls back to HEX.
    QTest::newRow("line auto gbk sent is utf-8") << "line" << "auto" << gbk << "gbk" << false << "CE C2 B6 C8";
    QTest::newRow("line auto utf-8 sent") << "line" << "auto" << QByteArray("温度") << "gbk" << false << "温度";
    // For a binary parser auto means HEX even when the bytes are printable: "AB" becomes "41 42"
    // in the rows below. Choosing the text format overrides this, as the next row shows.
    QTest::newRow("hex auto") << "hex" << "auto" << QByteArray::fromHex("aa5501") << "utf-8" << true << "AA 55 01";
    QTest::newRow("hex text") << "hex" << "text" << QByteArray("AB") << "utf-8" << true << "AB";
    QTest::newRow("hex_group auto") << "hex_group" << "auto" << QByteArray("AB") << "utf-8" << true << "41 42";
    QTest::newRow("modbus auto") << "modbus" << "auto" << QByteArray("AB") << "utf-8" << true << "41 42";
    QTest::newRow("modbus_tcp auto") << "modbus_tcp" << "auto" << QByteArray("AB") << "utf-8" << true << "41 42";
    // Modbus ASCII travels as printable characters, so its parser does not count as binary and
    // auto treats it like a text line.
    QTest::newRow("modbus_ascii auto is text") << "modbus_ascii" << "auto" << QByteArray(":0103\r\n") << "utf-8" << true
                                               << ":0103\r\n";
    QTest::newRow("modbus_ascii hex") << "modbus_ascii" << "hex" << QByteArray(":01") << "utf-8" << true << "3A 30 31";
    QTest::newRow("no format") << "line" << "" << QByteArray("x") << "utf-8" << true << "x";
}

void TstDataRecvCard::packetTextFollowsTheFormatRules()
{
    QFETCH(QString, parser);
    QFETCH(QString, format);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, encoding);
    QFETCH(bool, received);
    QFETCH(QString, text);

    Record record;
    record.bytes = bytes;
    record.received = received;
    // The parser is reduced to this flag when the record is made, and `packetText` works from the
    // record alone. It is static, so the rules can be tested without a card or a hub.
    record.binary = DataRecvCardWidget::binaryParser(parser);
    record.source = recvSourceOf("tcp1", {}, encoding);
    QCOMPARE(DataRecvCardWidget::packetText(record, format), text);
}

// Follows 2000 packets through the queue, two ticks and the block limit. Old records are dropped
// in two places, first in the queue and later in the document, and the received total has to count
// them all the same.
void TstDataRecvCard::aBurstKeepsTheNewestLineLimitRecordsAndWritesThemInTicks()
{
    RecvRun recv(QJsonObject{{"maxLines", 1000}});
    DataRecvCardWidget *card = recv.card;
    QVERIFY(card);
    const DataSource source = recvSourceOf("tcp1");
    // The loop does not return to the event loop, so the flush timer cannot fire in between and
    // all 2000 packets meet the queue. It holds as many records as the line limit, so packets 0 to
    // 999 are dropped and 1000 to 1999 wait.
    for (int i = 0; i < 2000; ++i)
        Q_EMIT recv.run.hub()->rawReceived(QByteArray::number(i), source);
    QCOMPARE(card->pendingCount(), 1000);
    QCOMPARE(card->receivedTotal(), 2000);
    QVERIFY(card->flushTimerObject()->isActive());

    // Called by hand in place of the timer. One tick writes 512 records, which leaves 1000 - 512 =
    // 488 for the next and keeps a burst from blocking the interface for long.
    card->flushLog();
    QCOMPARE(card->terminalView()->document()->blockCount(), 512);
    QCOMPARE(card->pendingCount(), 488);
    // The first line is packet 1000, which proves that the queue dropped the oldest records and
    // kept the order of the rest.
    QCOMPARE(terminalLines(card).first(), QStringLiteral("收  1000  [tcp1]"));
    card->flushLog();
    QCOMPARE(card->terminalView()->document()->blockCount(), 1000);
    QCOMPARE(card->pendingCount(), 0);
    QCOMPARE(terminalLines(card).last(), QStringLiteral("收  1999  [tcp1]"));
    // The counter tells how many packets came in, not how many lines are shown: 2000 against 1000
    // blocks.
    QCOMPARE(card->counterText()->text(), QStringLiteral("收 2000 条"));
    // An empty tick stops the timer.
    card->flushLog();
    QVERIFY(!card->flushTimerObject()->isActive());

    for (int i = 2000; i < 2300; ++i)
        Q_EMIT recv.run.hub()->rawReceived(QByteArray::number(i), source);
    drain(card);
    QCOMPARE(card->terminalView()->document()->blockCount(), 1000);
    QCOMPARE(terminalLines(card).first(), QStringLiteral("收  1300  [tcp1]"));
    QCOMPARE(terminalLines(card).last(), QStringLiteral("收  2299  [tcp1]"));
}

// The limit is held between 50 and 50000, and it governs the queue and the document alike. A
// change has to reach both at once, which the later steps show.
void TstDataRecvCard::aLineLimitUnderFiftyCountsAsFifty()
{
    RecvRun recv(QJsonObject{{"maxLines", 10}});
    DataRecvCardWidget *card = recv.card;
    QCOMPARE(card->lineLimitValue(), 50);
    QCOMPARE(card->terminalView()->document()->maximumBlockCount(), 50);
    // With 80 packets and a limit of 50 the queue already refuses to grow past 50, before anything
    // is written.
    for (int i = 0; i < 80; ++i)
        Q_EMIT recv.run.hub()->rawReceived(QByteArray::number(i), recvSourceOf("tcp1"));
    QCOMPARE(card->pendingCount(), 50);
    drain(card);
    QCOMPARE(card->terminalView()->document()->blockCount(), 50);

    // A lower limit applied later trims the queue as well.
    QJsonObject properties = card->properties();
    properties.insert("maxLines", 1000);
    card->setProperties(properties);
    for (int i = 0; i < 200; ++i)
        Q_EMIT recv.run.hub()->rawReceived(QByteArray::number(i), recvSourceOf("tcp1"));
    // Raising the limit first lets all 200 records wait. The count has to be read before the next
    // change, because lowering the limit to 60 cuts the queue at once and does not wait for a
    // tick.
    QCOMPARE(card->pendingCount(), 200);
    properties.insert("maxLines", 60);
    card->setProperties(properties);
    QCOMPARE(card->lineLimitValue(), 60);
    QCOMPARE(card->pendingCount(), 60);
    // A limit beyond the editor's range, from a hand-edited file, keeps the editor's maximum.
    properties.insert("maxLines", 2000000000);
    card->setProperties(properties);
    // 2000000000 still fits in a 32-bit int, so the value reaches the card as a number and is cut
    // to 50000 there.
    QCOMPARE(card->lineLimitValue(), 50000);
    QCOMPARE(card->terminalView()->document()->maximumBlockCount(), 50000);
}

// The column `kind` picks the signal: -1 stands for a plain wire chunk, anything else becomes the
// kind of a `FrameNotice`. The wire row's `received` and `declared` values are not used.
void TstDataRecvCard::wireAndRejectedLinesShowCountsAndAtMost512Bytes_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("received");
    QTest::addColumn<int>("declared");
    QTest::addColumn<QString>("line");

    // 600 bytes are more than the 512 a line shows in HEX. The count in front still gives the full
    // 600 B, so a reader can tell that the dump is cut short.
    QByteArray wire(600, '\x11');
    QString hex512 = toHexString(wire.left(512));
    QTest::newRow("600-byte wire chunk") << -1 << wire << qint64(0) << 0 << "线路  600 B · " + hex512 + "  [tcp1]";
    QTest::newRow("checksum with declared length")
        << int(FrameNotice::ChecksumMismatch) << QByteArray::fromHex("aa0c0102030405") << qint64(7) << 12
        << "丢帧  校验值不匹配 · 已收 7 B · 声明 12 B · AA 0C 01 02 03 04 05  [tcp1]";
    // A declared length of -1 means that it is not known, and the "声明" part is then left out. The
    // rows with 12 and 3 show it.
    QTest::newRow("declared length unknown") << int(FrameNotice::GivenUp) << QByteArray::fromHex("aa01") << qint64(2) << -1
                                             << "丢帧  组帧超时 · 已收 2 B · AA 01  [tcp1]";
    QTest::newRow("invalid length") << int(FrameNotice::InvalidLength) << QByteArray::fromHex("aa") << qint64(1) << -1
                                    << "丢帧  帧长超限或不合法 · 已收 1 B · AA  [tcp1]";
    QTest::newRow("footer") << int(FrameNotice::FooterMismatch) << QByteArray::fromHex("aa") << qint64(1) << 3
                            << "丢帧  帧尾不匹配 · 已收 1 B · 声明 3 B · AA  [tcp1]";
    // A kind without a reason text leaves the reason empty, and the line is still written. That
    // explains the three blanks before the dot: two after the label and one before the separator.
    QTest::newRow("unknown kind") << 9 << QByteArray::fromHex("aa") << qint64(1) << -1 << "丢帧   · 已收 1 B · AA  [tcp1]";
    QTest::newRow("rejected bytes over 512") << int(FrameNotice::InvalidLength) << wire << qint64(600) << -1
                                             << "丢帧  帧长超限或不合法 · 已收 600 B · " + hex512 + "  [tcp1]";
}

void TstDataRecvCard::wireAndRejectedLinesShowCountsAndAtMost512Bytes()
{
    QFETCH(int, kind);
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, received);
    QFETCH(int, declared);
    QFETCH(QString, line);

    RecvRun recv;
    DataRecvCardWidget *card = recv.card;
    // This has to come before the signals. With the view off, wire chunks and rejected frames get
    // no line, and the terminal would stay empty.
    card->wireBytesChoice()->setChecked(true);
    if (kind < 0)
        Q_EMIT recv.run.hub()->wireReceived(bytes, recvSourceOf("tcp1"));
    else
        Q_EMIT recv.run.hub()->frameRejected(FrameNotice{kind, bytes, received, declared}, recvSourceOf("tcp1"));
    drain(card);
    QCOMPARE(terminalLines(card), QStringList{line});
    const QTextBlock block = card->terminalView()->document()->firstBlock();
    const QColor expected = kind < 0 ? QColor("#74C7EC") : QColor("#FFAE91");
    // A block is split into fragments where the character format changes. The first holds the grey
    // time stamp and the second the label and text in the colour of the line's kind, hence the
    // step to the next fragment below.
    QCOMPARE(block.begin().fragment().charFormat().foreground().color().name(), QStringLiteral("#9399b2"));
    QCOMPARE((++block.begin()).fragment().charFormat().foreground().color(), expected);
    // Without a link there is no sample to inspect.
    QVERIFY(!card->latestReceiveSample());
}

// Sends the same "AB" as five kinds of line. Wire and rejected lines are HEX in any format, while
// decoded and event lines are text in any format, so only the packet line may change when the
// format does.
void TstDataRecvCard::aFormatSwitchRewritesOnlyPacketLines()
{
    RecvRun recv;
    DataRecvCardWidget *card = recv.card;
    CommHub *hub = recv.run.hub();
    card->wireBytesChoice()->setChecked(true);
    const DataSource source = recvSourceOf("tcp1");
    Q_EMIT hub->rawReceived("AB", source);
    Q_EMIT hub->wireReceived("AB", source);
    Q_EMIT hub->frameRejected(FrameNotice{FrameNotice::GivenUp, "AB", 2, -1}, source);
    Message message;
    message.insert("k", 1);
    Q_EMIT hub->messageReceived(message, source);
    Q_EMIT hub->linkInfo("AB", source);
    drain(card);
    const QStringList before{"收  AB  [tcp1]", "线路  2 B · 41 42  [tcp1]", "丢帧  组帧超时 · 已收 2 B · 41 42  [tcp1]",
                             "解析  k=1  [tcp1]", "事件  AB  [tcp1]"};
    QCOMPARE(terminalLines(card), before);

    // The switch rewrites lines already in the terminal, at once and without a flush. The records
    // kept with the blocks make this possible, since the text on screen would not be enough to get
    // the bytes back.
    card->formatChoice()->setCurrentIndex(1);
    QStringList hex = before;
    hex[0] = "收  41 42  [tcp1]";
    QCOMPARE(terminalLines(card), hex);
    const QTextBlock first = card->terminalView()->document()->firstBlock();
    QCOMPARE((++first.begin()).fragment().charFormat().foreground().color(), QColor("#A6E3A1"));
    card->formatChoice()->setCurrentIndex(2);
    // The text format gives the same line as auto did at the start, because "AB" is printable.
    // After two rewrites the line must match the original exactly.
    QCOMPARE(terminalLines(card), before);
    // Every character keeps its colour: the time and the label grey, the kind and text coloured.
    const QTextBlock rewritten = card->terminalView()->document()->firstBlock();
    // Neighbouring fragments can have the same colour, so they are joined into runs first. The
    // comparison then depends on what the eye sees and not on how Qt happens to split the block.
    QList<std::pair<QString, QColor>> runs;
    for (auto it = rewritten.begin(); !it.atEnd(); ++it) {
        const QColor colour = it.fragment().charFormat().foreground().color();
        if (!runs.isEmpty() && runs.last().second == colour)
            runs.last().first += it.fragment().text();
        else
            runs.append({it.fragment().text(), colour});
    }
    QCOMPARE(runs.size(), 3);
    QCOMPARE(runs.at(0).first.size(), 14); // "HH:mm:ss.zzz  "
    QCOMPARE(runs.at(0).second, QColor(0x93, 0x99, 0xB2));
    QCOMPARE(runs.at(1), (std::pair<QString, QColor>{"收  AB", QColor("#A6E3A1")}));
    QCOMPARE(runs.at(2), (std::pair<QString, QColor>{"  [tcp1]", QColor(0x93, 0x99, 0xB2)}));
}

// The byte total has to run on while the view is off, or the counter would be wrong as soon as the
// user switches it on. Rejected frames and decoded messages get no line in that state either.
void TstDataRecvCard::theWireTotalCountsWithTheViewOff()
{
    RecvRun recv;
    DataRecvCardWidget *card = recv.card;
    CommHub *hub = recv.run.hub();
    Q_EMIT hub->wireReceived(QByteArray(10, 'x'), recvSourceOf("tcp1"));
    Q_EMIT hub->frameRejected(FrameNotice{FrameNotice::GivenUp, "AB", 2, -1}, recvSourceOf("tcp1"));
    Message message;
    message.insert("k", 1);
    Q_EMIT hub->messageReceived(message, recvSourceOf("tcp1"));
    Q_EMIT hub->rawReceived("x", recvSourceOf("tcp1"));
    drain(card);
    QCOMPARE(terminalLines(card), QStringList{"收  x  [tcp1]"});
    QCOMPARE(card->wireBytesTotal(), quint64(10));
    QCOMPARE(card->counterText()->text(), QStringLiteral("收 1 条"));
    card->wireBytesChoice()->setChecked(true);
    // Checking the box redraws the counter straight away with the 10 bytes counted earlier; no new
    // traffic is needed.
    QCOMPARE(card->counterText()->text(), QStringLiteral("线路 10 B · 收 1 条"));
}

// Each signal here tests one branch of the source filter. Events and decoded messages pass if the
// link matches and the endpoint is equal or absent; packets pass only if both are equal.
void TstDataRecvCard::eventsAndDecodedRecordsFollowTheEventRule()
{
    RecvRun recv(QJsonObject{{"sourceCardId", "tcp1"}, {"sourceEndpoint", "10.0.0.2:502"}});
    DataRecvCardWidget *card = recv.card;
    CommHub *hub = recv.run.hub();
    card->wireBytesChoice()->setChecked(true);
    Q_EMIT hub->linkConnected("127.0.0.1:502", recvSourceOf("tcp1"));
    // Another link, so no line appears. The same call for tcp1 below does produce one.
    Q_EMIT hub->linkDisconnected("127.0.0.1:502", recvSourceOf("tcp2"));
    Q_EMIT hub->linkDisconnected("127.0.0.1:502", recvSourceOf("tcp1"));
    // The right link with a different endpoint is refused, even for an event. An endpoint that is
    // given has to match; only a missing one is let through.
    Q_EMIT hub->linkError("坏了", recvSourceOf("tcp1", "10.0.0.3:502"));
    Q_EMIT hub->linkError("坏了", recvSourceOf("tcp1", "10.0.0.2:502"));
    // Warnings get no line in this card, although the source would pass the filter.
    Q_EMIT hub->linkWarning("警告", recvSourceOf("tcp1"));
    Message message;
    message.insert("temp", 25.0);
    Q_EMIT hub->messageReceived(message, recvSourceOf("tcp1"));
    // A message without pairs has nothing to show and writes no line.
    Q_EMIT hub->messageReceived(Message(), recvSourceOf("tcp1"));
    // Packets need the strict route: a source without the endpoint is not taken.
    Q_EMIT hub->rawReceived("x", recvSourceOf("tcp1"));
    Q_EMIT hub->rawReceived("y", recvSourceOf("tcp1", "10.0.0.3:502"));
    Q_EMIT hub->rawReceived("z", recvSourceOf("tcp1", "10.0.0.2:502"));
    drain(card);
    // Nine of the signals give five lines at most once each, in the order they were sent. The
    // number 25.0 keeps its decimal, and the endpoint appears in the label only where the source
    // had one.
    QCOMPARE(terminalLines(card), (QStringList{"事件  已连接: 127.0.0.1:502  [tcp1]", "事件  已断开: 127.0.0.1:502  [tcp1]",
                                         "事件  坏了  [tcp1/10.0.0.2:502]", "解析  temp=25.0  [tcp1]",
                                         "收  z  [tcp1/10.0.0.2:502]"}));
    QCOMPARE(card->receivedTotal(), 1);
    // Events keep no record once written.
    QVERIFY(!card->terminalView()->document()->firstBlock().userData());
}

void TstDataRecvCard::sentPacketsAreYellowUncountedAndUtf8()
{
    RecvRun recv;
    DataRecvCardWidget *card = recv.card;
    Q_EMIT recv.run.hub()->bytesSent("温度", recvSourceOf("tcp1", {}, "gbk"));
    // A source marked as CAN is ignored by the byte signals in both directions. CAN traffic is
    // shown by its frame line instead, and taking the raw bytes too would list and count the same
    // frame twice.
    DataSource can = recvSourceOf("can1");
    can.isCan = true;
    Q_EMIT recv.run.hub()->bytesSent("nope", can);
    Q_EMIT recv.run.hub()->rawReceived("nope", can);
    drain(card);
    QCOMPARE(terminalLines(card), QStringList{"发  温度  [tcp1]"});
    QCOMPARE(card->receivedTotal(), 0);
    const QTextBlock block = card->terminalView()->document()->firstBlock();
    QCOMPARE((++block.begin()).fragment().charFormat().foreground().color(), QColor("#F9E2AF"));
}

// Puts records into each place that a clear has to empty: one line already written, and one wire
// record and one packet still waiting in the queue.
void TstDataRecvCard::clearingDropsQueuedRecordsAndCounters()
{
    RecvRun recv;
    DataRecvCardWidget *card = recv.card;
    card->wireBytesChoice()->setChecked(true);
    Q_EMIT recv.run.hub()->rawReceived("a", recvSourceOf("tcp1"));
    drain(card);
    Q_EMIT recv.run.hub()->wireReceived("bc", recvSourceOf("tcp1"));
    Q_EMIT recv.run.hub()->rawReceived("bc", recvSourceOf("tcp1"));
    QCOMPARE(card->pendingCount(), 2);
    card->clearButtonWidget()->click();
    QCOMPARE(card->pendingCount(), 0);
    QVERIFY(!card->flushTimerObject()->isActive());
    QVERIFY(card->terminalView()->document()->isEmpty());
    QCOMPARE(card->counterText()->text(), QStringLiteral("线路 0 B · 收 0 条"));
    // Waiting runs the event loop for three flush intervals. If the clear left the timer running
    // or a record queued, the line would turn up in this time.
    QTest::qWait(3 * DataRecvCardWidget::kFlushIntervalMs);
    QVERIFY(card->terminalView()->document()->isEmpty());
    QCOMPARE(card->receivedTotal(), 0);
    QVERIFY(!card->inspectButtonWidget()->isEnabled());
}

void TstDataRecvCard::theSaveWrapperBuildsTheBindingObject_data()
{
    QTest::addColumn<QString>("linkId");
    QTest::addColumn<QString>("endpoint");
    QTest::addColumn<bool>("jsonPath");
    QTest::addColumn<QByteArray>("json");

    // Rows are compared as compact JSON text. That is stable because QJsonObject keeps its keys
    // sorted, whatever the order in which they were inserted.
    QTest::newRow("json path, link without endpoint")
        << "tcp1" << "" << true << QByteArray(R"({"jsonPath":"a.b","parseMode":"JSON路径","sourceCardId":"tcp1"})");
    QTest::newRow("key with endpoint") << "tcp1" << "10.0.0.2:502" << false
                                       << QByteArray(R"({"key":"a.b","parseMode":"键值匹配","sourceCardId":"tcp1","sourceEndpoint":"10.0.0.2:502"})");
    // An empty link or endpoint leaves its key out altogether, so the binding does not name an
    // empty source.
    QTest::newRow("no source") << "" << "" << false << QByteArray(R"({"key":"a.b","parseMode":"键值匹配"})");
}

void TstDataRecvCard::theSaveWrapperBuildsTheBindingObject()
{
    QFETCH(QString, linkId);
    QFETCH(QString, endpoint);
    QFETCH(bool, jsonPath);
    QFETCH(QByteArray, json);

    QJsonObject saved;
    QString savedName;
    // The wrapper turns an action taking a binding and a name into one taking a path and a flag.
    // The flag chooses between the `jsonPath` and `key` entries, the source fills in the rest, and
    // the path serves as the name too.
    const auto wrapped = DataRecvCardWidget::wrapSaveAction(
        [&](const QJsonObject &binding, const QString &name) {
            saved = binding;
            savedName = name;
        },
        recvSourceOf(linkId, endpoint));
    QVERIFY(wrapped);
    wrapped(QStringLiteral("a.b"), jsonPath);
    QCOMPARE(QJsonDocument(saved).toJson(QJsonDocument::Compact), json);
    QCOMPARE(savedName, QStringLiteral("a.b"));
}

void TstDataRecvCard::withoutAListenerTheSaveActionIsEmpty()
{
    RecvRun recv;
    // With nothing connected to the signal the context hands out an empty action, and wrapping an
    // empty action has to stay empty. The preview relies on this to decide whether to offer a save
    // button.
    QVERIFY(!DataRecvCardWidget::wrapSaveAction(recv.run.context()->receivePointAction(), recvSourceOf("tcp1")));
    // The spy is itself a connection to the signal, so it counts as the listener. It must be
    // created after the first check, which needs the signal to have none.
    QSignalSpy requests(recv.run.context(), &RuntimeContext::receivePointRequested);
    const auto wrapped = DataRecvCardWidget::wrapSaveAction(recv.run.context()->receivePointAction(), recvSourceOf("tcp1"));
    QVERIFY(wrapped);
    wrapped(QStringLiteral("temp"), false);
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.at(0).at(1).toString(), QStringLiteral("temp"));
}

// Changes all three options away from their defaults in one run, then opens the same project in a
// second run and reads them back.
void TstDataRecvCard::theViewOptionsAreRememberedPerWidget()
{
    IsolatedSettings settings(QStringLiteral("TamselRecvCardOptions"));
    Project project = projectOf(QJsonArray{cardNode("recv", "DataRecvCard")}, 800, 600);
    // The preferences are kept per project file, which must exist.
    QTemporaryDir folder;
    project.filePath = folder.filePath(QStringLiteral("recv-card-options.qdsn"));
    QFile file(project.filePath);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    {
        // The inner scope ends the first run completely before the second begins, so the values
        // can only come from the stored preferences and not from a card that is still alive.
        CardRun run;
        run.start(project);
        auto *card = run.card<DataRecvCardWidget>("recv");
        card->formatChoice()->setCurrentIndex(1);
        card->wireBytesChoice()->setChecked(true);
        card->autoScrollChoice()->setChecked(false);
    }
    CardRun run;
    run.start(project);
    auto *card = run.card<DataRecvCardWidget>("recv");
    QCOMPARE(card->formatChoice()->currentData().toString(), QStringLiteral("hex"));
    QVERIFY(card->wireBytesChoice()->isChecked());
    QVERIFY(!card->autoScrollChoice()->isChecked());
}

namespace {

// A TCP client card "tcp1" to the loopback port with the receive format, connected.
TcpConfigCardWidget *connectTcpCard(RecvRun &recv)
{
    auto *tcp = recv.run.card<TcpConfigCardWidget>("tcp1");
    if (!tcp)
        return nullptr;
    tcp->connectButtonWidget()->click();
    // Waits with the event loop running, up to five seconds, for the first connection to be up. On
    // a timeout the function returns null, which is why callers wrap it in QVERIFY.
    if (!QTest::qWaitFor([tcp] { return tcp->connectionState(0) == 2; }, 5000))
        return nullptr;
    return tcp;
}

// The receive card finds this one through the id "tcp1", which tests repeat as its `sourceCardId`.
// The parser and its settings decide how the link cuts the stream into packets.
QJsonArray tcpCard(quint16 port, const QString &parser, const QJsonObject &config = {})
{
    return QJsonArray{cardNode("tcp1", "TcpConfigCard",
                               {{"defaultHost", "127.0.0.1"}, {"defaultPort", int(port)}, {"defaultParser", parser},
                                {"parserConfig", config}})};
}

// Clicks the inspect button and returns the preview of that object name under the card's window.
AppDialog *inspect(DataRecvCardWidget *card, const char *name)
{
    // The previews are masked dialogs over the shown window.
    card->window()->show();
    if (!QTest::qWaitForWindowExposed(card->window()))
        return nullptr;
    // The click returns while the preview is still open, so the dialog can be looked up right
    // after it. Null at the end means that no preview of this name opened, which the detached case
    // relies on.
    card->inspectButtonWidget()->click();
    QWidget *window = visibleWindow(card);
    if (!window)
        return nullptr;
    // Closed previews wait for their deferred deletion; only an open one counts.
    for (AppDialog *dialog : window->findChildren<AppDialog *>(QString::fromLatin1(name))) {
        if (dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

// Closes the preview and waits until it is gone (it fades out first); false when it stays.
bool closePreview(AppDialog *dialog)
{
    // The guarded pointer turns null when the dialog is deleted. The raw pointer must not be used
    // after a successful return, because the wait runs the event loop in which the deletion takes
    // place.
    QPointer<AppDialog> closing(dialog);
    dialog->close();
    return QTest::qWaitFor([&closing] { return closing.isNull(); }, 5000);
}

// Reads only what has been written to the terminal, not the queue. Used as a condition in the QTRY
// macros, it gives the flush timer time to run between two tries.
bool hasLineStartingWith(const DataRecvCardWidget *card, const QString &start)
{
    const QStringList lines = terminalLines(card);
    return std::any_of(lines.begin(), lines.end(), [&](const QString &line) { return line.startsWith(start); });
}

} // namespace

void TstDataRecvCard::tcpLinesShowAsReceivedTextWithSamples()
{
    // The peer is declared before the run, so it is destroyed after the cards that are connected
    // to it.
    LoopbackTcpPeer peer;
    RecvRun recv(QJsonObject{{"sourceCardId", "tcp1"}}, tcpCard(peer.port(), "line"));
    DataRecvCardWidget *card = recv.card;
    QVERIFY(connectTcpCard(recv));
    QVERIFY(peer.waitForClient());
    QVERIFY(peer.write("temp=253\n"));
    QTRY_VERIFY_WITH_TIMEOUT(hasLineStartingWith(card, "收  temp=253"), 5000);
    QVERIFY(hasLineStartingWith(card, "事件  已连接: "));
    QCOMPARE(card->receivedTotal(), 1);
    QCOMPARE(card->counterText()->text(), QStringLiteral("收 1 条"));
    const DataRecvCardWidget::ReceiveSample *sample = card->latestReceiveSample();
    QVERIFY(sample);
    QVERIFY(sample->bytes.startsWith("temp=253"));
    QCOMPARE(sample->format.parser, QStringLiteral("line"));
    QCOMPARE(sample->source.linkId, QStringLiteral("tcp1"));
    QVERIFY(!sample->request);
    // The sample exists as soon as the packet is taken, but the button is enabled by a flush,
    // hence the wait.
    QTRY_VERIFY(card->inspectButtonWidget()->isEnabled());

    // A line sample opens the text preview; with nobody to save to, it offers no save.
    const auto saveButton = [card]() -> QPushButton * {
        // Looks for a visible button only, since a preview that was closed can stay among the
        // window's children until it is deleted.
        for (QPushButton *button : card->window()->findChildren<QPushButton *>(QStringLiteral("saveReceivedField"))) {
            if (button->isVisible())
                return button;
        }
        return nullptr;
    };
    AppDialog *preview = inspect(card, "receiveTextPreview");
    QVERIFY(preview);
    QVERIFY(!saveButton());
    QVERIFY(closePreview(preview));
    // In the designer's preview a saved field becomes a binding of the sample's source.
    QSignalSpy requests(recv.run.context(), &RuntimeContext::receivePointRequested);
    // The preview has to be opened again: the spy created above now counts as a listener, so this
    // one offers a save button where the first did not.
    preview = inspect(card, "receiveTextPreview");
    QVERIFY(preview);
    auto *fields = preview->findChild<ReceivePreview *>();
    QVERIFY(fields);
    LumoraQt::TableWidget *table = fields->fieldsTable();
    // Moves through the rows until the selected field is "temp", as a user would click on it. If
    // no row matched, the last one would stay selected and the comparison of the binding below
    // would fail.
    for (int row = 0; row < table->rowCount(); ++row) {
        table->setCurrentCell(row, 0);
        if (fields->selectedField() && fields->selectedField()->first == QLatin1String("temp"))
            break;
    }
    QVERIFY(fields->selectedField());
    auto *save = preview->findChild<QPushButton *>(QStringLiteral("saveReceivedField"));
    QVERIFY(save && save->isEnabled());
    save->click();
    QCOMPARE(requests.size(), 1);
    QJsonObject binding{{"parseMode", "键值匹配"}, {"key", "temp"}, {"sourceCardId", "tcp1"}};
    // A real link may fill in its endpoint, so the expected binding gets the key only if the
    // sample has one. This is the same rule as in the wrapper's own test.
    if (!sample->source.endpoint.isEmpty())
        binding.insert("sourceEndpoint", sample->source.endpoint);
    QCOMPARE(requests.at(0).at(0).toJsonObject(), binding);
    QCOMPARE(requests.at(0).at(1).toString(), QStringLiteral("temp"));
    QVERIFY(closePreview(preview));
    // Detached, inspecting opens nothing.
    card->detach();
    QVERIFY(!inspect(card, "receiveTextPreview"));
    card->attach(recv.run.context());

    // A packet over 64 KiB keeps 64 KiB in its sample and shows whole.
    const QByteArray big = QByteArray(70000, 'a') + '\n';
    QVERIFY(peer.write(big));
    QTRY_VERIFY_WITH_TIMEOUT(card->receivedTotal() == 2, 5000);
    // The line has 70001 bytes, more than the 65536 a sample keeps. The cut affects only the copy
    // used for inspection; the terminal text below still has all 70000 letters.
    QCOMPARE(card->latestReceiveSample()->bytes.size(), DataRecvCardWidget::kSampleLimit);
    drain(card);
    QVERIFY(terminalLines(card).last().startsWith("收  " + QString(70000, 'a')));

    // A sent line is logged as sent, decoded as UTF-8, and not counted.
    auto *link = recv.run.card<TcpConfigCardWidget>("tcp1")->currentLink();
    QVERIFY(link->send("温度\n"));
    // The line end shows as a backslash and an "n". A real line break would start a second block
    // and break the rule of one block for each record.
    QTRY_VERIFY_WITH_TIMEOUT(hasLineStartingWith(card, "发  温度\\n"), 5000);
    QCOMPARE(card->receivedTotal(), 2);
}

// Covers the two ways a HEX frame can fall short: one still waiting for its remaining bytes, and
// one that is complete but fails its checksum.
void TstDataRecvCard::aWrongChecksumShowsADroppedLineAndWaitingFramesAPrefix()
{
    {
        LoopbackTcpPeer peer;
        const QJsonObject config{{"header", "AA"}, {"footer", ""}, {"fixedLength", 20}};
        RecvRun recv(QJsonObject{{"sourceCardId", "tcp1"}}, tcpCard(peer.port(), "hex", config));
        DataRecvCardWidget *card = recv.card;
        card->wireBytesChoice()->setChecked(true);
        QVERIFY(connectTcpCard(recv));
        QVERIFY(peer.waitForClient());
        // Eight of the twenty bytes that the format demands. No packet comes out, so the wire line
        // is the only trace, and its prefix tells how far the frame has got: 8/20 B.
        QVERIFY(peer.write(QByteArray::fromHex("aa01020304050607")));
        QTRY_VERIFY_WITH_TIMEOUT(hasLineStartingWith(card, "线路  等待整帧 8/20 B · 8 B · AA 01 02 03 04 05 06 07"), 5000);
        QCOMPARE(card->wireBytesTotal(), quint64(8));
        // The wire line carries a sample of its chunk.
        QVERIFY(card->latestReceiveSample());
        QCOMPARE(card->latestReceiveSample()->bytes, QByteArray::fromHex("aa01020304050607"));
        QCOMPARE(card->latestReceiveSample()->format.parser, QStringLiteral("hex"));
        AppDialog *preview = inspect(card, "receiveFramePreview");
        QVERIFY(preview);
        QVERIFY(closePreview(preview));
    }
    LoopbackTcpPeer peer;
    RecvRun recv(QJsonObject{{"sourceCardId", "tcp1"}}, tcpCard(peer.port(), "hex", QJsonObject{{"checksum", "和校验"}}));
    recv.card->wireBytesChoice()->setChecked(true);
    QVERIFY(connectTcpCard(recv));
    QVERIFY(peer.waitForClient());
    QVERIFY(peer.write(QByteArray::fromHex("aa55fd55aa")));
    // One chunk of five bytes arrives, yet the rejection reports four received and five declared.
    // The wire line below shows the chunk as it came, while the sample holds the four rejected
    // bytes.
    QTRY_VERIFY2_WITH_TIMEOUT(hasLineStartingWith(recv.card, "丢帧  校验值不匹配 · 已收 4 B · 声明 5 B · AA 55 FD 55  [tcp1]"),
                              qPrintable(terminalLines(recv.card).join('|')), 5000);
    QVERIFY(hasLineStartingWith(recv.card, "线路  5 B · AA 55 FD 55 AA  [tcp1]"));
    // A rejected HEX frame can be inspected against the receive format.
    QCOMPARE(recv.card->latestReceiveSample()->bytes, QByteArray::fromHex("aa55fd55"));
    QCOMPARE(recv.card->receivedTotal(), 0);
}

void TstDataRecvCard::modbusResponsesShowOnceAndRequestsCarryRequestSamples()
{
    ModbusPeer device;
    const quint16 port = freeTcpPort();
    QString error;
    // A device that cannot be started says nothing about the card, so the test is skipped and not
    // failed.
    if (!device.startTcp(port, &error))
        QSKIP(qPrintable(error));
    RecvRun recv(QJsonObject{{"sourceCardId", "tcp1"}}, tcpCard(port, "modbus_tcp"));
    DataRecvCardWidget *card = recv.card;
    QVERIFY(connectTcpCard(recv));
    ModbusRequest read;
    read.address = ModbusPeer::kRegisterStart;
    read.value = 2;
    QVERIFY(recv.run.hub()->sendModbus(read, nullptr, DataRoute{"tcp1", {}}) > 0);
    QTRY_COMPARE_WITH_TIMEOUT(card->receivedTotal(), 1, 5000);
    // Gives a second copy of the response time to arrive. Comparing the total right away would
    // pass even if the same response were logged twice a moment later.
    QTest::qWait(100);
    drain(card);
    QCOMPARE(card->receivedTotal(), 1);
    const QStringList lines = terminalLines(card);
    const auto received = std::count_if(lines.begin(), lines.end(), [](const QString &line) { return line.startsWith("收  "); });
    QCOMPARE(received, 1);
    // Binary Modbus shows as HEX: the response ends with the two registers 1000 and 1001.
    QVERIFY(hasLineStartingWith(card, "发  "));
    // Dereferencing the result is sound because exactly one received line was counted just above;
    // without that the search could return the end iterator.
    const QString response = *std::find_if(lines.begin(), lines.end(), [](const QString &line) { return line.startsWith("收  "); });
    // Unit 01, function 03, 04 data bytes, then 03 E8 = 1000 and 03 E9 = 1001. The test uses
    // `contains` because Modbus TCP puts its own header in front of these bytes.
    QVERIFY2(response.contains("01 03 04 03 E8 03 E9"), qPrintable(response));

    const DataRecvCardWidget::ReceiveSample *sample = card->latestReceiveSample();
    QVERIFY(sample);
    QVERIFY(!sample->request);
    QCOMPARE(sample->format.parser, QStringLiteral("modbus_tcp"));
    QVERIFY(!sample->message.pairs.isEmpty());
    const QTextDocument *document = card->terminalView()->document();
    bool sentSample = false;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        // The record hangs on the text block as user data and is null for lines that keep none,
        // such as events, so it has to be tested before use.
        const auto *record = static_cast<const DataRecvCardWidget::PacketRecord *>(block.userData());
        if (record && !record->received && record->sample) {
            QVERIFY(record->sample->request);
            sentSample = true;
        }
    }
    // Without this flag the loop would pass even if it met no sent record with a sample.
    QVERIFY(sentSample);
    QVERIFY(inspect(card, "modbusPacketPreview"));
}

void TstDataRecvCard::selectingALineChoosesItsSampleForInspection()
{
    LoopbackTcpPeer peer;
    RecvRun recv(QJsonObject{{"sourceCardId", "tcp1"}, {"maxLines", 50}}, tcpCard(peer.port(), "line"));
    DataRecvCardWidget *card = recv.card;
    card->wireBytesChoice()->setChecked(true);
    TcpConfigCardWidget *tcp = connectTcpCard(recv);
    QVERIFY(tcp);
    QVERIFY(peer.waitForClient());
    QVERIFY(peer.write("a=1\n"));
    QTRY_VERIFY_WITH_TIMEOUT(hasLineStartingWith(card, "解析  a=1"), 5000);
    drain(card);

    QWidget *window = recv.run.run.surface.get();
    window->show();
    // A window that is only exposed may not have the keyboard focus, and the terminal cannot take
    // it until the window is active.
    QVERIFY(QTest::qWaitForWindowActive(window));
    LumoraQt::TextEdit *terminal = card->terminalView();
    terminal->setFocus();
    QTRY_VERIFY(terminal->hasFocus());
    // Finds the first line of that kind and clicks 40 pixels into its text. `cursorRect` gives
    // viewport coordinates, which is why the click goes to the viewport and not to the editor
    // itself.
    const auto clickLine = [&](const QString &start) {
        for (QTextBlock block = terminal->document()->begin(); block.isValid(); block = block.next()) {
            if (block.text().mid(14).startsWith(start)) {
                const QRect rect = terminal->cursorRect(QTextCursor(block));
                QTest::mouseClick(terminal->viewport(), Qt::LeftButton, {}, QPoint(rect.left() + 40, rect.center().y()));
                return true;
            }
        }
        return false;
    };

    // A wire line has a sample of its own, so the click selects it and the button's text changes
    // to say that the chosen line is inspected, not the latest one.
    QVERIFY(clickLine("线路"));
    QCOMPARE(card->inspectButtonWidget()->text(), QStringLiteral("试解析所选"));
    QVERIFY(card->inspectButtonWidget()->isEnabled());
    QVERIFY(card->selectedSample());
    QCOMPARE(card->selectedSample()->bytes, QByteArray("a=1\n"));
    const QList<QTextEdit::ExtraSelection> highlight = terminal->extraSelections();
    QCOMPARE(highlight.size(), 1);
    QCOMPARE(highlight.first().format.background().color(), QColor("#343B50"));
    QVERIFY(highlight.first().format.boolProperty(QTextFormat::FullWidthSelection));
    QVERIFY(highlight.first().cursor.block().text().mid(14).startsWith("线路"));

    // A decoded line has no sample, so clicking it clears the selection and the highlight. The
    // button stays enabled because the latest sample is still there to inspect.
    QVERIFY(clickLine("解析"));
    QCOMPARE(card->inspectButtonWidget()->text(), QStringLiteral("试解析"));
    QVERIFY(card->inspectButtonWidget()->isEnabled());
    QVERIFY(!card->selectedSample());
    QVERIFY(terminal->extraSelections().isEmpty());

    // A selected line that the block limit is about to drop loses its selection first.
    QVERIFY(clickLine("线路"));
    QVERIFY(card->selectedSample());
    // These sources have no link, so the packets bring no samples. The queue keeps 50 of the 60,
    // and one tick writes them all, which fills the 50-line document and pushes out the selected
    // line.
    for (int i = 0; i < 60; ++i)
        Q_EMIT recv.run.hub()->rawReceived(QByteArray::number(i), recvSourceOf("tcp1"));
    card->flushLog();
    QVERIFY(!card->selectedSample());
    QCOMPARE(card->inspectButtonWidget()->text(), QStringLiteral("试解析"));
    QVERIFY(terminal->extraSelections().isEmpty());

    // After a clear the button waits for the first flush after a new sample.
    card->clearButtonWidget()->click();
    QVERIFY(!card->inspectButtonWidget()->isEnabled());
    // Uses the real link's source, unlike the loop above, so that the packet gets a sample. The
    // sample is there at once, but the button stays off until the flush.
    Q_EMIT recv.run.hub()->rawReceived("b=2\n", tcp->currentLink()->dataSource());
    QVERIFY(card->latestReceiveSample());
    QVERIFY(!card->inspectButtonWidget()->isEnabled());
    card->flushLog();
    QVERIFY(card->inspectButtonWidget()->isEnabled());
}

void TstDataRecvCard::canFramesShowTheirFrameLineCountAndPayloadBytes()
{
    // A fresh name for each run keeps the virtual bus separate, so that frames from another test
    // process cannot reach this card.
    const QString bus = QStringLiteral("recv-") + QUuid::createUuid().toString(QUuid::Id128);
    const QJsonArray channels{QJsonObject{{"id", "CAN0"}, {"channel", bus}}};
    RecvRun recv(QJsonObject{{"sourceCardId", "can"}},
                 QJsonArray{cardNode("can", "CanConfigCard", {{"defaultAdapter", "虚拟 CAN"}, {"canChannels", channels}})});
    DataRecvCardWidget *card = recv.card;
    auto *can = recv.run.card<CanConfigCardWidget>("can");
    QVERIFY(can);
    can->connectChannel(0);
    QTRY_COMPARE_WITH_TIMEOUT(can->channelState(0), 2, 5000);

    CanSettings settings;
    settings.adapter = QStringLiteral("虚拟 CAN");
    settings.channel = bus;
    QString error;
    // A second backend on the same virtual channel plays the remote device. The frame travels over
    // the bus to the card and is not injected through the hub.
    std::unique_ptr<CanBackend> device = CanBackend::create(settings.adapter, &error);
    QVERIFY2(device && device->open(settings, &error), qPrintable(error));
    CanFrame frame;
    frame.id = 0x123;
    frame.data = QByteArray::fromHex("0102030405");
    QVERIFY(device->send(frame, &error));
    const QString received = QStringLiteral("收  ") + Can::frameLine(frame);
    QTRY_VERIFY_WITH_TIMEOUT(hasLineStartingWith(card, received), 5000);
    QCOMPARE(card->receivedTotal(), 1);
    // Only the five payload bytes are counted for CAN, not the identifier or other parts of the
    // frame.
    QCOMPARE(card->wireBytesTotal(), quint64(5));
    card->wireBytesChoice()->setChecked(true);
    QCOMPARE(card->counterText()->text(), QStringLiteral("线路 5 B · 收 1 条"));
    const DataRecvCardWidget::ReceiveSample *sample = card->latestReceiveSample();
    // A CAN sample carries the whole frame and leaves `bytes` empty, so code reading samples must
    // test `canFrame` before it falls back to the bytes.
    QVERIFY(sample && sample->canFrame);
    QCOMPARE(sample->canFrame->data, frame.data);
    QVERIFY(sample->bytes.isEmpty());
    QVERIFY(inspect(card, "canPacketPreview"));

    // The frame line stays the same in every format.
    for (int format : {1, 2, 0}) {
        card->formatChoice()->setCurrentIndex(format);
        QVERIFY(hasLineStartingWith(card, received));
    }

    CanFrame sent;
    sent.id = 0x321;
    sent.data = QByteArray::fromHex("aa");
    QVERIFY(recv.run.hub()->sendCanFrame(sent, &error, DataRoute{"can", {}}) > 0);
    QTRY_VERIFY_WITH_TIMEOUT(hasLineStartingWith(card, QStringLiteral("发  ") + Can::frameLine(sent)), 5000);
    // A frame sent by the card itself is logged but leaves the received total at 1.
    QCOMPARE(card->receivedTotal(), 1);
}

void TstDataRecvCard::theViewFollowsTheBottomOrKeepsItsTopLine()
{
    RecvRun recv(QJsonObject{{"maxLines", 60}});
    DataRecvCardWidget *card = recv.card;
    QWidget *window = recv.run.run.surface.get();
    // The window has to be shown first, since the scroll range depends on a laid-out viewport.
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    LumoraQt::TextEdit *terminal = card->terminalView();
    QScrollBar *vertical = terminal->verticalScrollBar();
    const auto receive = [&](int from, int count) {
        for (int i = from; i < from + count; ++i)
            Q_EMIT recv.run.hub()->rawReceived("line " + QByteArray::number(i), recvSourceOf("tcp1"));
        drain(card);
    };
    receive(0, 60);
    // Makes sure that 60 lines are taller than the view. With a maximum of 0 the comparison with
    // the bottom would hold without any scrolling.
    QVERIFY(vertical->maximum() > 0);
    QCOMPARE(vertical->value(), vertical->maximum());
    receive(60, 5);
    QCOMPARE(vertical->value(), vertical->maximum());
    QCOMPARE(terminalLines(card).last(), QStringLiteral("收  line 64  [tcp1]"));

    // Scrolled up without auto-scroll, the line at the top stays there while lines above it drop.
    card->autoScrollChoice()->setChecked(false);
    const QTextBlock block = terminal->document()->findBlockByNumber(30);
    vertical->setValue(int(terminal->document()->documentLayout()->blockBoundingRect(block).top()));
    const QString top = terminal->cursorForPosition(QPoint(0, 0)).block().text();
    receive(65, 10);
    QCOMPARE(terminal->cursorForPosition(QPoint(0, 0)).block().text(), top);
    QVERIFY(vertical->value() < vertical->maximum());
    // Switching auto-scroll on goes to the bottom.
    card->autoScrollChoice()->setChecked(true);
    QCOMPARE(vertical->value(), vertical->maximum());
}

// The class with Q_OBJECT is defined in this .cpp, so the generated .moc has to be included here
// after it, or its meta-object code would be missing at link time.
TMSL_TEST_MAIN(TstDataRecvCard)
#include "tst_data_recv_card.moc"
