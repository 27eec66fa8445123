/*
 * Shows a log of the traffic and link events that the widget's receive route accepts, with
 * counters and a button that opens a parsing preview. Hub signals connected in onAttached become
 * PacketRecord objects, which wait in pendingRecords until flushTimer lets flushLog write a batch
 * into the terminal's document. Records that carry packet bytes or a sample then move into their
 * text block as user data, where a format change can render them again and the inspect button can
 * find them. The queue and the document share lineLimit, and both drop their oldest entries first.
 * A selection is a handle to a block, so it has to be cleared before that block is removed.
 */
#include "widgets/cards/data_recv_card.h"

#include "comm/can/can_link.h"
#include "comm/comm_hub.h"
#include "comm/link.h"
#include "core/protocol/line_parser.h"
#include "core/protocol/modbus_parser.h"
#include "core/text/hex_text.h"
#include "core/text/translation.h"
#include "core/text/vocabulary.h"
#include "kit/button/button.h"
#include "kit/combo/combo_box.h"
#include "kit/edit/text_edit.h"
#include "kit/label/label.h"
#include "kit/layout/flow_layout.h"
#include "kit/toggle/check_box.h"
#include "runtime/app_dialog.h"
#include "runtime/runtime_context.h"
#include "widgets/frames/packet_preview.h"
#include "widgets/frames/receive_preview_dialogs.h"
#include "widgets/cards/link_cards.h"
#include "widgets/data/receive_log.h"

#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tmsl {

namespace {

const QColor receivedColor(0xA6, 0xE3, 0xA1);
const QColor sentColor(0xF9, 0xE2, 0xAF);
const QColor eventColor(0x74, 0xC7, 0xEC);
const QColor rejectedColor(0xFF, 0xAE, 0x91);
const QColor selectionColor(0x34, 0x3B, 0x50);

// These are the item data of the format box, so code compares them and not the translated labels.
// kFormatHex and kParserHex hold the same text but belong to different choices: one is what the
// operator wants to see, the other how the link splits its bytes.
constexpr Word kFormatAuto = u"auto";
constexpr Word kFormatHex = u"hex";
constexpr Word kFormatText = u"text";
constexpr Word kParserHex = u"hex";
constexpr Word kParserLine = u"line";
constexpr Word kParserModbusAscii = u"modbus_ascii";

// Looked up through translated() at each call, not at static initialisation. The result is stored
// in the record, so a rewritten line keeps the label it was first written with.
QString receivedKind() { return translated("收"); }
QString sentKind() { return translated("发"); }

// Characters that make the automatic format fall back to HEX: undecodable bytes and control
// characters other than the usual white space of text lines.
bool looksBinary(const QString &text)
{
    // "OK\r\n" passes as text, while a NUL or ESC anywhere in the string makes it binary. An empty
    // string counts as text.
    for (const QChar c : text) {
        if (c == QChar::ReplacementCharacter)
            return true;
        if (c.category() == QChar::Other_Control && c != u'\t' && c != u'\n' && c != u'\r')
            return true;
    }
    return false;
}

// The result is the first part of the line built in appendRejectedLine. A kind without a case
// gives an empty string.
QString rejectedReason(qint32 kind)
{
    switch (kind) {
    case FrameNotice::InvalidLength:
        return translated("帧长超限或不合法");
    case FrameNotice::GivenUp:
        return translated("组帧超时");
    case FrameNotice::ChecksumMismatch:
        return translated("校验值不匹配");
    case FrameNotice::FooterMismatch:
        return translated("帧尾不匹配");
    default:
        return {};
    }
}

// The cast is unchecked, so PacketRecord must stay the one type attached to blocks of this
// document. Null means an invalid block or a line that kept no record, and callers have to test
// for it.
DataRecvCardWidget::PacketRecord *recordOf(const QTextBlock &block)
{
    return block.isValid() ? static_cast<DataRecvCardWidget::PacketRecord *>(block.userData()) : nullptr;
}

} // namespace

// The signal connections come last, after the initial index and check state are set, so building
// the controls does not run slots that need the terminal and the timer.
DataRecvCardWidget::DataRecvCardWidget(const WidgetMeta &meta, QWidget *parent)
    : HmiWidget(meta, parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(6);

    auto *header = new QHBoxLayout;
    titleLabel = new LumoraQt::StrongBodyLabel(this);
    titleLabel->setTextFormat(Qt::PlainText);
    counterLabel = new LumoraQt::CaptionLabel(this);
    header->addWidget(titleLabel);
    header->addStretch(1);
    header->addWidget(counterLabel);
    layout->addLayout(header);

    auto *controls = new LumoraQt::FlowLayout(0, 6, 4);
    controls->setVerticalAlignment(Qt::AlignVCenter);
    formatBox = new LumoraQt::ComboBox(this);
    formatBox->setObjectName(QStringLiteral("receiveLogFormat"));
    formatBox->setAccessibleName(translated("报文显示格式"));
    formatBox->addItem(translated("自动显示"), QIcon(), QString(kFormatAuto));
    formatBox->addItem(QStringLiteral("HEX"), QIcon(), QString(kFormatHex));
    formatBox->addItem(translated("文本"), QIcon(), QString(kFormatText));
    formatBox->setCurrentIndex(0);
    formatBox->setMinimumWidth(formatBox->sizeHint().width());
    wireBytesBox = new LumoraQt::CheckBox(translated("线路字节"), this);
    wireBytesBox->setObjectName(QStringLiteral("showWireBytes"));
    autoScrollBox = new LumoraQt::CheckBox(translated("自动滚动"), this);
    autoScrollBox->setObjectName(QStringLiteral("receiveLogAutoScroll"));
    autoScrollBox->setChecked(true);
    inspectButton = new LumoraQt::PushButton(translated("试解析"), this);
    inspectButton->setObjectName(QStringLiteral("inspectReceivedSample"));
    inspectButton->setEnabled(false);
    clearButton = new LumoraQt::PushButton(translated("清空"), this);
    clearButton->setObjectName(QStringLiteral("clearReceiveLog"));
    for (QWidget *control : {static_cast<QWidget *>(formatBox), static_cast<QWidget *>(wireBytesBox),
                             static_cast<QWidget *>(autoScrollBox), static_cast<QWidget *>(inspectButton),
                             static_cast<QWidget *>(clearButton)})
        controls->addWidget(control);
    layout->addLayout(controls);

    terminal = createTerminal(this);
    terminal->setObjectName(QStringLiteral("receivePacketLog"));
    // Without wrapping, a long packet stays on one visual line and is read by scrolling sideways,
    // which is why keepingView also restores the horizontal position.
    terminal->setLineWrapMode(QTextEdit::NoWrap);
    layout->addWidget(terminal, 1);

    flushTimer = new QTimer(this);
    flushTimer->setInterval(kFlushIntervalMs);
    flushTimer->setTimerType(Qt::PreciseTimer);
    connect(flushTimer, &QTimer::timeout, this, &DataRecvCardWidget::flushLog);

    connect(clearButton, &QAbstractButton::clicked, this, &DataRecvCardWidget::clearLog);
    connect(formatBox, &LumoraQt::ComboBox::currentIndexChanged, this, &DataRecvCardWidget::refreshPacketFormat);
    connect(wireBytesBox, &QAbstractButton::toggled, this, &DataRecvCardWidget::refreshCounter);
    connect(autoScrollBox, &QAbstractButton::toggled, this, [this](bool checked) {
        // Jumping to the bottom matters beyond the moment: keepingView follows new lines only if
        // the view is already at its maximum when a batch is written.
        if (checked)
            terminal->verticalScrollBar()->setValue(terminal->verticalScrollBar()->maximum());
    });
    connect(inspectButton, &QAbstractButton::clicked, this, &DataRecvCardWidget::showReceiveSample);
    connect(terminal, &QTextEdit::cursorPositionChanged, this, &DataRecvCardWidget::selectCursorBlock);
}

DataRecvCardWidget::~DataRecvCardWidget()
{
    // Runs in this destructor's body, while the members that the connected handlers use still
    // exist.
    detach();
}

// Applies the properties to a card that may already hold lines. The order counts: the selection is
// checked against the new limit before setMaximumBlockCount, which removes surplus blocks at once.
// With 500 lines and a new limit of 200, blocks 0 to 299 go.
void DataRecvCardWidget::apply()
{
    titleLabel->setText(text("title"));
    refreshCounter();
    // The editor's range; a hand-edited file must not buy an unbounded queue and document.
    lineLimit = std::clamp(integer("maxLines"), kMinLines, kMaxLines);
    while (qsizetype(pendingRecords.size()) > lineLimit)
        pendingRecords.pop_front();
    discardEvictedSelection(0);
    // Dropping blocks can move the terminal's text cursor; with signals blocked this does not
    // reach selectCursorBlock and change the selection.
    const QSignalBlocker blocker(terminal);
    terminal->document()->setMaximumBlockCount(lineLimit);
    updateSampleButton();
}

void DataRecvCardWidget::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    paintLinkCardFace(this);
}

void DataRecvCardWidget::onAttached()
{
    rememberViewOption(formatBox, QStringLiteral("format"));
    rememberViewOption(wireBytesBox, QStringLiteral("wireBytes"));
    rememberViewOption(autoScrollBox, QStringLiteral("autoScroll"));

    CommHub *hub = context()->hub();
    // The route is read at every signal, so a changed property takes effect at once.
    keepConnection(connect(hub, &CommHub::wireReceived, this, [this](const QByteArray &bytes, const DataSource &source) {
        if (!widgetReceiveRoute(*this).accepts(source))
            return;
        // Counted whether or not wire bytes are shown, so the total is already right when the
        // operator ticks the box later. Only the log line depends on the box.
        wireByteTotal += quint64(bytes.size());
        if (wireBytesBox->isChecked())
            appendWireLine(bytes, source);
    }));
    keepConnection(
        connect(hub, &CommHub::frameRejected, this, [this](const FrameNotice &notice, const DataSource &source) {
            if (wireBytesBox->isChecked() && widgetReceiveRoute(*this).accepts(source))
                appendRejectedLine(notice, source);
        }));
    keepConnection(connect(hub, &CommHub::rawReceived, this, [this, hub](const QByteArray &bytes, const DataSource &source) {
        // CAN traffic is logged by the canFrames handler below, one record per frame.
        if (source.isCan || !widgetReceiveRoute(*this).accepts(source))
            return;
        // Modbus frames come with their decoded record from unitReceived; taking them here too
        // would log each twice.
        const Link *link = hub->sourceLink(source);
        // A source without a link stays with this handler, because the unitReceived handler skips
        // it. The two conditions are opposites and must change together.
        if (link && isModbusParser(link->parserName()))
            return;
        appendPacket(bytes, true, source, Message());
        ++receivedCount;
        // appendPacket returns without queueing when bytes is empty, so the refresh is requested
        // here as well; otherwise the raised count could stay unseen until the next record.
        scheduleLogRefresh();
    }));
    keepConnection(connect(hub, &CommHub::unitReceived, this,
                           [this, hub](const QByteArray &bytes, const Message &message, const DataSource &source) {
                               if (bytes.isEmpty() || !widgetReceiveRoute(*this).accepts(source))
                                   return;
                               const Link *link = hub->sourceLink(source);
                               if (!link || !isModbusParser(link->parserName()))
                                   return;
                               appendPacket(bytes, true, source, message);
                               ++receivedCount;
                               scheduleLogRefresh();
                           }));
    keepConnection(connect(hub, &CommHub::messageReceived, this, [this](const Message &message, const DataSource &source) {
        if (wireBytesBox->isChecked() && !message.pairs.isEmpty() && routeAcceptsEvent(widgetReceiveRoute(*this), source))
            appendLog(translated("解析"), messageText(message), source, eventColor);
    }));
    keepConnection(connect(hub, &CommHub::canFrames, this,
                           [this](CanLink *link, const QList<CanFrame> &frames, bool sent, const DataSource &source) {
                               if (widgetReceiveRoute(*this).accepts(source))
                                   appendCanFrames(link, frames, sent, source);
                           }));
    keepConnection(connect(hub, &CommHub::bytesSent, this, [this](const QByteArray &bytes, const DataSource &source) {
        // Sent bytes are logged but leave receivedCount and wireByteTotal alone, as both count
        // incoming traffic.
        if (!source.isCan && widgetReceiveRoute(*this).accepts(source))
            appendPacket(bytes, false, source, Message());
    }));
    // Shared by the four link signals below. Each connection holds its own copy of the lambda, so
    // it may outlive this function.
    const auto event = [this](const QString &text, const DataSource &source) {
        if (routeAcceptsEvent(widgetReceiveRoute(*this), source))
            appendLog(translated("事件"), text, source, eventColor);
    };
    keepConnection(connect(hub, &CommHub::linkConnected, this, [event](const QString &text, const DataSource &source) {
        event(translated("已连接: %1").arg(text), source);
    }));
    keepConnection(connect(hub, &CommHub::linkDisconnected, this, [event](const QString &text, const DataSource &source) {
        event(translated("已断开: %1").arg(text), source);
    }));
    keepConnection(connect(hub, &CommHub::linkInfo, this, event));
    keepConnection(connect(hub, &CommHub::linkError, this, event));
}

// ---- Records ----

void DataRecvCardWidget::appendPacket(const QByteArray &bytes, bool received, const DataSource &source,
                                      const Message &message)
{
    // Non-empty bytes mark a record as a packet: writeRecords and refreshPacketFormat use that to
    // choose between packetText and the fixed text, so an empty packet has no place in the log.
    if (bytes.isEmpty())
        return;
    auto record = std::make_unique<PacketRecord>();
    record->time = QTime::currentTime();
    record->kind = received ? receivedKind() : sentKind();
    record->source = source;
    record->color = received ? receivedColor : sentColor;
    record->bytes = bytes;
    record->received = received;
    RuntimeContext *running = context();
    const Link *link = running ? running->hub()->sourceLink(source) : nullptr;
    const QString parser = link ? link->parserName() : QString();
    // Decided now and kept in the record, so switching the format later still treats the packet by
    // the parser its link had when it was logged. Without a link the parser name is empty and the
    // packet counts as non-binary.
    record->binary = binaryParser(parser);
    // Sent packets get a sample only on Modbus links, where a request or response can be decoded
    // in both directions. Other sent lines can change format but cannot be selected for
    // inspection. Sent packets do not replace latestSample.
    if (received || isModbusParser(parser)) {
        record->sample = packetSample(bytes, source, link, received, message);
        if (received && record->sample)
            latestSample = record->sample;
    }
    queueLog(std::move(record));
}

// Decides whether the automatic format shows HEX without trying to decode. Modbus ASCII is the
// exception among the Modbus parsers because its frames travel as printable characters.
bool DataRecvCardWidget::binaryParser(QStringView parser)
{
    if (parser == kParserHex || parser == LinkParser::HexGroup)
        return true;
    return isModbusParser(parser) && parser != kParserModbusAscii;
}

// Captures what a later preview needs, or nothing if no preview could open it: CAN sources, empty
// bytes, a missing link and parsers that showReceiveSample does not handle. For the request flag,
// a received frame on a link that answers Modbus is a request, and a frame sent by that link is a
// response.
std::optional<DataRecvCardWidget::ReceiveSample> DataRecvCardWidget::packetSample(const QByteArray &bytes,
                                                                                  const DataSource &source,
                                                                                  const Link *link, bool received,
                                                                                  const Message &message) const
{
    if (source.isCan || bytes.isEmpty() || !link)
        return std::nullopt;
    const QString &parser = link->parserName();
    if (parser != kParserHex && parser != LinkParser::HexGroup && parser != kParserLine && !isModbusParser(parser))
        return std::nullopt;
    ReceiveSample sample;
    // Caps the sample only; the record's own bytes stay whole, so the log line is not shortened by
    // this.
    sample.bytes = bytes.left(kSampleLimit);
    // The configuration is taken at this moment, so the preview parses the sample with the
    // settings that were in force when it arrived.
    sample.format = LinkParser::Format{parser, link->parserConfig()};
    sample.source = source;
    // A slave receives requests and a master responses; what each sends is the other kind.
    sample.request = received == link->answersModbus();
    sample.message = message;
    return sample;
}

// Leaves bytes and sample unset, so writeRecords discards the record once the line is written.
// Such a line keeps its text when the format changes and cannot be selected.
void DataRecvCardWidget::appendLog(const QString &kind, const QString &text, const DataSource &source,
                                   const QColor &colour)
{
    auto record = std::make_unique<PacketRecord>();
    record->time = QTime::currentTime();
    record->kind = kind;
    record->source = source;
    record->color = colour;
    record->text = text;
    queueLog(std::move(record));
}

// The bytes go into the sample and not into record->bytes. The line can therefore be selected and
// inspected, yet a format change leaves its prepared text as it is. A sample made here also
// becomes the newest one for the inspect button.
void DataRecvCardWidget::appendSampleLog(const QString &kind, const QString &text, const QByteArray &bytes,
                                         const DataSource &source, const QColor &colour)
{
    auto record = std::make_unique<PacketRecord>();
    record->time = QTime::currentTime();
    record->kind = kind;
    record->source = source;
    record->color = colour;
    record->text = text;
    RuntimeContext *running = context();
    const Link *link = running ? running->hub()->sourceLink(source) : nullptr;
    record->sample = packetSample(bytes, source, link, true, Message());
    if (record->sample)
        latestSample = record->sample;
    queueLog(std::move(record));
}

void DataRecvCardWidget::appendWireLine(const QByteArray &bytes, const DataSource &source)
{
    // The leading number is the full size even when the hex part is cut at kHexShown. The minimum
    // is required because first() must not be asked for more bytes than the view has.
    QString text = QStringLiteral("%1 B · %2").arg(bytes.size()).arg(toHexString(QByteArrayView(bytes).first(
                                                         std::min(bytes.size(), kHexShown))));
    RuntimeContext *running = context();
    if (const Link *link = running ? running->hub()->sourceLink(source) : nullptr) {
        const FrameProgress progress = link->frameProgress(source.streamId);
        // With 3 of 8 expected bytes the line starts with "等待整帧 3/8 B · ". An expected count of
        // zero or less adds nothing.
        if (progress.expected > 0)
            text.prepend(translated("等待整帧 %1/%2 B · ").arg(progress.received).arg(progress.expected));
    }
    appendSampleLog(translated("线路"), text, bytes, source, eventColor);
}

void DataRecvCardWidget::appendRejectedLine(const FrameNotice &notice, const DataSource &source)
{
    // A negative declared length means there is none to show. Received 7 and declared 12 gives "已收
    // 7 B · 声明 12 B"; with declared -1 only the first half appears.
    const QString detail = notice.declared < 0
                               ? translated("已收 %1 B").arg(notice.received)
                               : translated("已收 %1 B · 声明 %2 B").arg(notice.received).arg(notice.declared);
    const QString hex = toHexString(QByteArrayView(notice.bytes).first(std::min(notice.bytes.size(), kHexShown)));
    const QString text = rejectedReason(notice.kind) + QStringLiteral(" · ") + detail + QStringLiteral(" · ") + hex;
    appendSampleLog(translated("丢帧"), text, notice.bytes, source, rejectedColor);
}

void DataRecvCardWidget::appendCanFrames(const CanLink *link, const QList<CanFrame> &frames, bool sent,
                                         const DataSource &source)
{
    for (const CanFrame &frame : frames) {
        auto record = std::make_unique<PacketRecord>();
        record->time = QTime::currentTime();
        record->kind = sent ? sentKind() : receivedKind();
        record->source = source;
        record->color = sent ? sentColor : receivedColor;
        // Holds the finished text line, not the payload. packetText turns it back into a string
        // before looking at the format, so CAN lines read the same in every format.
        record->bytes = Can::frameLine(frame).toUtf8();
        record->received = !sent;
        ReceiveSample sample;
        sample.source = source;
        sample.canFrame = frame;
        // The link may be null; the frame is still logged and its sample then has no signal set.
        sample.signalSet = link ? link->signalSet() : nullptr;
        record->sample = std::move(sample);
        if (!sent) {
            latestSample = record->sample;
            // Adds the payload bytes of the frame, without identifier or other framing.
            wireByteTotal += quint64(frame.data.size());
            ++receivedCount;
        }
        queueLog(std::move(record));
    }
}

void DataRecvCardWidget::queueLog(std::unique_ptr<PacketRecord> record)
{
    pendingRecords.push_back(std::move(record));
    // Removing one entry per insertion is enough because apply() trims the queue whenever the
    // limit shrinks. Dropped packets remain in receivedCount, so the counter may exceed the number
    // of lines.
    if (qsizetype(pendingRecords.size()) > lineLimit)
        pendingRecords.pop_front();
    scheduleLogRefresh();
}

void DataRecvCardWidget::scheduleLogRefresh()
{
    // start() on a running QTimer begins its interval again. Without this test, steady traffic
    // faster than the interval would postpone the flush indefinitely.
    if (!flushTimer->isActive())
        flushTimer->start();
}

// ---- Writing ----

QString DataRecvCardWidget::currentFormat() const
{
    // With no item chosen the result is empty, which packetText treats like the text format.
    return formatBox->currentIndex() < 0 ? QString() : formatBox->currentData().toString();
}

// Runs on each timer tick and writes at most kFlushBatch records, leaving the rest for later ticks
// so a burst cannot hold up the interface. The timer stops on the first tick that finds the queue
// empty, after the counter has been brought up to date.
void DataRecvCardWidget::flushLog()
{
    refreshCounter();
    if (pendingRecords.empty()) {
        flushTimer->stop();
        return;
    }
    const int count = int(std::min<qsizetype>(qsizetype(pendingRecords.size()), kFlushBatch));
    const QString format = currentFormat();
    // Has to come before the write, while the selected block still has its old number.
    discardEvictedSelection(count);
    {
        // Keeps edits made by the program from being taken for cursor moves by the operator. The
        // scope ends before the button is updated.
        const QSignalBlocker blocker(terminal);
        keepingView([this, count, &format] { writeRecords(count, format); });
    }
    // Needed after every batch: the selection may just have been dropped, or the first sample may
    // have arrived and made the button usable.
    updateSampleButton();
}

// Runs an edit of the document and then puts the scroll bars where the reader expects them. It
// follows the end only if automatic scrolling is on and the view was at the bottom, so scrolling
// up pauses following without touching the box.
void DataRecvCardWidget::keepingView(const std::function<void()> &edit)
{
    QScrollBar *vertical = terminal->verticalScrollBar();
    QScrollBar *horizontal = terminal->horizontalScrollBar();
    const int verticalValue = vertical->value();
    const int horizontalValue = horizontal->value();
    if (autoScrollBox->isChecked() && verticalValue == vertical->maximum()) {
        edit();
        // The maximum is read again because the edit has changed the document's height.
        vertical->setValue(vertical->maximum());
        horizontal->setValue(horizontalValue);
        return;
    }
    // Keep the line at the top of the view where it is, so lines dropped by the block limit or
    // rewritten above it do not move what the operator is reading.
    QTextCursor top = terminal->cursorForPosition(QPoint(0, 0));
    // Keeps the anchor in place when text is inserted exactly at its position, which would
    // otherwise push it along with the new text.
    top.setKeepPositionOnInsert(true);
    QAbstractTextDocumentLayout *layout = terminal->document()->documentLayout();
    const qreal before = layout->blockBoundingRect(top.block()).top();
    edit();
    const qreal after = layout->blockBoundingRect(top.block()).top();
    // If the anchor block was at 400 and is at 340 once older lines are gone, a scroll value of
    // 410 becomes 350 and the same text stays at the top.
    vertical->setValue(verticalValue + int(std::lround(after - before)));
    horizontal->setValue(horizontalValue);
}

void DataRecvCardWidget::writeRecords(int count, QStringView format)
{
    QTextDocument *document = terminal->document();
    QTextCursor cursor(document);
    cursor.movePosition(QTextCursor::End);
    // Groups the whole batch into one change, so the document is not laid out again for each line.
    cursor.beginEditBlock();
    for (int i = 0; i < count && !pendingRecords.empty(); ++i) {
        std::unique_ptr<PacketRecord> record = std::move(pendingRecords.front());
        pendingRecords.pop_front();
        // An empty document already has one block, which the first record uses; inserting another
        // would leave a blank first line.
        if (!document->isEmpty())
            cursor.insertBlock();
        const QString line = record->bytes.isEmpty() ? record->text : packetText(*record, format);
        writeReceiveLog(cursor, record->time, record->kind, line, record->source, record->color);
        // Only lines that can be re-rendered or inspected keep their record.
        if (!record->bytes.isEmpty() || record->sample)
            cursor.block().setUserData(record.release());
    }
    cursor.endEditBlock();
}

// Picks the text for one packet. In the automatic format a binary parser leads straight to HEX,
// and other packets are decoded first and fall back to HEX if the result looks binary: bytes 4F 4B
// show as "OK", but 4F 4B 00 as HEX. The explicit text format shows the decoded string whatever it
// contains.
QString DataRecvCardWidget::packetText(const PacketRecord &record, QStringView format)
{
    if (record.source.isCan)
        return QString::fromUtf8(record.bytes);
    if ((format == kFormatAuto && record.binary) || format == kFormatHex)
        return toHexString(record.bytes);
    // What this program sends is UTF-8 whatever the link reads.
    const QString decoded =
        LineParser::decode(record.bytes, record.received ? QStringView(record.source.encoding) : QStringView(u"utf-8"));
    if (format == kFormatAuto && !decoded.isEmpty() && looksBinary(decoded))
        return toHexString(record.bytes);
    return decoded;
}

// Renders the packet lines already in the document again. Queued records need no treatment, since
// they get their text from the current format when they are written.
void DataRecvCardWidget::refreshPacketFormat()
{
    const QString format = currentFormat();
    const QSignalBlocker blocker(terminal);
    keepingView([this, &format] {
        QTextDocument *document = terminal->document();
        QTextCursor cursor(document);
        cursor.beginEditBlock();
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
            const PacketRecord *record = recordOf(block);
            // Events, wire lines and rejected frames have no packet bytes and keep the text they
            // were given.
            if (!record || record->bytes.isEmpty())
                continue;
            rewriteReceiveLogText(cursor, block, record->time, record->kind, packetText(*record, format),
                                  record->source, record->color);
        }
        cursor.endEditBlock();
    });
}

void DataRecvCardWidget::refreshCounter()
{
    if (wireBytesBox->isChecked())
        counterLabel->setText(translated("线路 %1 B · 收 %2 条").arg(wireByteTotal).arg(receivedCount));
    else
        counterLabel->setText(translated("收 %1 条").arg(receivedCount));
}

// ---- Selection and inspection ----

void DataRecvCardWidget::selectCursorBlock()
{
    // Writing moves no cursor of the terminal, but clicks and keys do; only those select.
    if (terminal->hasFocus())
        selectBlock(terminal->textCursor().block());
}

// Selects by line number without the focus test that cursor moves go through. A number outside the
// document yields an invalid block and so clears the selection.
void DataRecvCardWidget::selectLine(int blockNumber)
{
    selectBlock(terminal->document()->findBlockByNumber(blockNumber));
}

void DataRecvCardWidget::selectBlock(const QTextBlock &block)
{
    const PacketRecord *record = recordOf(block);
    // Keeps the rule that a valid selectedBlock has a sample. Choosing a line without one, such as
    // an event, clears the earlier selection.
    selectedBlock = record && record->sample ? block : QTextBlock();
    updateSampleButton();
}

// The pointer leads into a record owned by the block, so it must not be kept across anything that
// edits or clears the document.
const DataRecvCardWidget::ReceiveSample *DataRecvCardWidget::selectedSample() const
{
    const PacketRecord *record = recordOf(selectedBlock);
    return record && record->sample ? &*record->sample : nullptr;
}

// extra is the number of lines about to be added. With a limit of 1000, 995 blocks and 10 new
// lines, doomed is 5, so a selection in blocks 0 to 4 is cleared and one in block 5 stays. A
// result of zero or less means nothing will be dropped.
void DataRecvCardWidget::discardEvictedSelection(int extra)
{
    // A block the limit is about to drop must not stay selected: its handle would then point at
    // whatever block takes its place.
    const int doomed = terminal->document()->blockCount() + extra - lineLimit;
    if (doomed > 0 && selectedBlock.isValid() && selectedBlock.blockNumber() < doomed)
        selectedBlock = QTextBlock();
}

// A selected line takes precedence over latestSample, the same order that showReceiveSample uses,
// so the button's label matches what it will open. The highlight is an extra selection, drawn over
// the text without changing the document.
void DataRecvCardWidget::updateSampleButton()
{
    if (selectedSample()) {
        inspectButton->setText(translated("试解析所选"));
        inspectButton->setEnabled(true);
        QTextEdit::ExtraSelection highlight;
        highlight.cursor = QTextCursor(selectedBlock);
        highlight.format.setBackground(selectionColor);
        // The cursor selects no text, so this property is what makes the background cover the
        // whole line.
        highlight.format.setProperty(QTextFormat::FullWidthSelection, true);
        terminal->setExtraSelections({highlight});
        return;
    }
    inspectButton->setText(translated("试解析"));
    inspectButton->setEnabled(latestSample.has_value());
    terminal->setExtraSelections({});
}

// For the name "temp" without jsonPath, the object has the key/value parse mode and "key": "temp";
// with jsonPath the name goes under "jsonPath" instead. Link and endpoint are added only if known,
// so the binding carries no empty source fields.
QJsonObject DataRecvCardWidget::sampleBinding(const DataSource &source, const QString &name, bool jsonPath)
{
    QJsonObject binding{{QStringLiteral("parseMode"), QString(jsonPath ? ParseMode::JsonPath : ParseMode::KeyValue)},
                        {jsonPath ? QStringLiteral("jsonPath") : QStringLiteral("key"), name}};
    if (!source.linkId.isEmpty())
        binding.insert(QStringLiteral("sourceCardId"), source.linkId);
    if (!source.endpoint.isEmpty())
        binding.insert(QStringLiteral("sourceEndpoint"), source.endpoint);
    return binding;
}

DataRecvCardWidget::NamedSave DataRecvCardWidget::wrapSaveAction(const SaveAction &action, const DataSource &source)
{
    // An empty action stays empty. Wrapping it anyway would give a callable that looks usable but
    // has nothing to call.
    if (!action)
        return {};
    // Action and source are captured by value, because the wrapper may be called after
    // showReceiveSample and its local sample are gone.
    return [action, source](const QString &name, bool jsonPath) { action(sampleBinding(source, name, jsonPath), name); };
}

void DataRecvCardWidget::showReceiveSample()
{
    RuntimeContext *running = context();
    if (!running)
        return;
    const ReceiveSample *chosen = selectedSample();
    if (!chosen && latestSample)
        chosen = &*latestSample;
    if (!chosen)
        return;
    // A copy: the previews keep what they need, and the record may go with its block meanwhile.
    const ReceiveSample sample = *chosen;
    QWidget *window = visibleWindow(this);
    const SaveAction save = running->receivePointAction();
    // Tested first because a CAN sample has no parser format to go by. The CAN and Modbus previews
    // take the source and the save action separately; the others get the wrapped action with the
    // source already built in.
    if (sample.canFrame) {
        openCanPacketPreview(*sample.canFrame, sample.signalSet, sample.source, window, save);
        return;
    }
    const QString &parser = sample.format.parser;
    const QJsonObject &config = sample.format.config;
    if (isModbusParser(parser)) {
        openModbusPacketPreview(sample.bytes, parser, sample.request, sample.message, sample.source, window, save);
        return;
    }
    const NamedSave wrapped = wrapSaveAction(save, sample.source);
    // These branches, together with Modbus above, match the parsers that packetSample lets
    // through. A parser added there needs a branch here, or the button would open nothing.
    if (parser == LinkParser::HexGroup) {
        openReceiveGroupPreview(config, window, wrapped, sample.bytes);
    } else if (parser == kParserHex) {
        openReceiveFramePreview(config, window, sample.bytes, wrapped, QString());
    } else if (parser == kParserLine) {
        const QString encoding = config.value(QStringLiteral("encoding")).toString().toLower();
        openReceiveTextPreview(config, window, LineParser::decode(sample.bytes, encoding), wrapped);
    }
}

// Queued records are dropped along with the written ones, so old traffic does not reappear after
// clearing. The timer may stop here because the next queued record starts it again.
void DataRecvCardWidget::clearLog()
{
    flushTimer->stop();
    pendingRecords.clear();
    // Reset before terminal->clear() removes the blocks, so the handle does not refer to a deleted
    // line.
    selectedBlock = QTextBlock();
    terminal->clear();
    receivedCount = 0;
    wireByteTotal = 0;
    latestSample.reset();
    updateSampleButton();
    refreshCounter();
}

} // namespace tmsl
