// The receive card ("DataRecvCard"): the operator's traffic monitor. While attached it logs every
// packet its route receives or sends in a dark terminal, one coloured line each, and on request the
// raw wire chunks, rejected frames, decoded records and link events. A received packet keeps a
// sample of itself that the inspect button opens in the preview that suits the link's format.
#pragma once

#include "core/can/can_frame.h"
#include "core/protocol/data_route.h"
#include "core/protocol/data_source.h"
#include "core/protocol/message.h"
#include "core/protocol/parser.h"
#include "runtime/hmi_widget.h"

#include <QByteArray>
#include <QColor>
#include <QJsonObject>
#include <QString>
#include <QTextBlock>
#include <QTextBlockUserData>
#include <QTime>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QLabel;
class QPushButton;
class QTimer;

namespace LumoraQt {
class ComboBox;
class TextEdit;
} // namespace LumoraQt

namespace tmsl {

class CanLink;
class CanSignalSet;
class Link;

class DataRecvCardWidget : public HmiWidget {
    Q_OBJECT
public:
    // What the inspect button opens: a received (or Modbus) packet with the receive format of its link,
    // or a CAN frame with its channel's signal set.
    struct ReceiveSample {
        // At most kSampleLimit bytes; empty for a CAN frame.
        QByteArray bytes;
        LinkParser::Format format;
        DataSource source;
        // Modbus: the frame is a request (else a response).
        bool request = false;
        Message message;
        std::optional<CanFrame> canFrame;
        std::shared_ptr<const CanSignalSet> signalSet;
    };

    // One terminal line. A record with bytes or a sample becomes its block's user data (the document
    // deletes it with the block); any other one is deleted once written.
    struct PacketRecord : QTextBlockUserData {
        QTime time;
        QString kind;
        DataSource source;
        QColor color;
        // The line of records without bytes.
        QString text;
        // The packet; for a CAN frame its frame line in UTF-8.
        QByteArray bytes;
        bool received = false;
        // HEX frames and binary Modbus: HEX in the automatic format.
        bool binary = false;
        std::optional<ReceiveSample> sample;
    };

    // A sample keeps at most this many bytes of its packet; its line shows all of them.
    static constexpr qsizetype kSampleLimit = 0x10000;
    // Wire and rejected-frame lines show at most this many bytes as HEX.
    static constexpr qsizetype kHexShown = 512;
    // Records one flush tick writes at most, so a burst never stalls the GUI for long.
    static constexpr int kFlushBatch = 512;
    static constexpr int kFlushIntervalMs = 40;
    // The line limit: "maxLines" within the range the property editor offers.
    static constexpr int kMinLines = 50;
    static constexpr int kMaxLines = 50000;

    explicit DataRecvCardWidget(const WidgetMeta &meta, QWidget *parent = nullptr);
    ~DataRecvCardWidget() override;

    // The line text of a packet in the format ("auto", "hex" or "text"): CAN frame lines as they are,
    // HEX for binary packets in "auto" and always in "hex", else the text decoded in the source's
    // encoding (UTF-8 for sent packets); "auto" falls back to HEX for undecodable or control bytes.
    static QString packetText(const PacketRecord &record, QStringView format);
    // Whether packets of the parser show as HEX in the automatic format.
    static bool binaryParser(QStringView parser);
    // The binding object a save from a preview asks the running project to store: the parse mode,
    // the name under "jsonPath" or "key", and the source's link id and endpoint when not empty.
    static QJsonObject sampleBinding(const DataSource &source, const QString &name, bool jsonPath);
    // The save callback of the text and HEX previews around the project's save action; empty when
    // the action is.
    using SaveAction = std::function<void(const QJsonObject &binding, const QString &name)>;
    using NamedSave = std::function<void(const QString &name, bool jsonPath)>;
    static NamedSave wrapSaveAction(const SaveAction &action, const DataSource &source);

    // One tick of the flush timer: writes at most kFlushBatch queued records.
    void flushLog();
    // Opens the preview of the selected sample, else of the newest; nothing while detached.
    void showReceiveSample();
    // Chooses the terminal line for inspection as a click on it does; a line without a sample
    // (or a number outside the document) clears the choice.
    void selectLine(int blockNumber);

    LumoraQt::TextEdit *terminalView() const { return terminal; }
    LumoraQt::ComboBox *formatChoice() const { return formatBox; }
    QCheckBox *wireBytesChoice() const { return wireBytesBox; }
    QCheckBox *autoScrollChoice() const { return autoScrollBox; }
    QPushButton *inspectButtonWidget() const { return inspectButton; }
    QPushButton *clearButtonWidget() const { return clearButton; }
    QLabel *titleText() const { return titleLabel; }
    QLabel *counterText() const { return counterLabel; }
    QTimer *flushTimerObject() const { return flushTimer; }
    qsizetype pendingCount() const { return qsizetype(pendingRecords.size()); }
    int lineLimitValue() const { return lineLimit; }
    int receivedTotal() const { return receivedCount; }
    quint64 wireBytesTotal() const { return wireByteTotal; }
    const ReceiveSample *latestReceiveSample() const { return latestSample ? &*latestSample : nullptr; }
    // The sample of the selected block's record; null without one.
    const ReceiveSample *selectedSample() const;

protected:
    void apply() override;
    void onAttached() override;
    void paintEvent(QPaintEvent *event) override;

private:
    void appendPacket(const QByteArray &bytes, bool received, const DataSource &source, const Message &message);
    void appendLog(const QString &kind, const QString &text, const DataSource &source, const QColor &colour);
    void appendSampleLog(const QString &kind, const QString &text, const QByteArray &bytes, const DataSource &source,
                         const QColor &colour);
    std::optional<ReceiveSample> packetSample(const QByteArray &bytes, const DataSource &source, const Link *link,
                                              bool received, const Message &message) const;
    void appendWireLine(const QByteArray &bytes, const DataSource &source);
    void appendRejectedLine(const FrameNotice &notice, const DataSource &source);
    void appendCanFrames(const CanLink *link, const QList<CanFrame> &frames, bool sent, const DataSource &source);
    void queueLog(std::unique_ptr<PacketRecord> record);
    void scheduleLogRefresh();
    // Writes n queued records at the document's end in one edit block.
    void writeRecords(int count, QStringView format);
    // Runs the edit with the view kept: following the bottom when auto-scroll is on and the view is
    // there, else with the top line still on screen.
    void keepingView(const std::function<void()> &edit);
    void refreshPacketFormat();
    void refreshCounter();
    void updateSampleButton();
    void discardEvictedSelection(int extra);
    void selectCursorBlock();
    void selectBlock(const QTextBlock &block);
    void clearLog();
    QString currentFormat() const;

    QLabel *titleLabel = nullptr;
    QLabel *counterLabel = nullptr;
    LumoraQt::ComboBox *formatBox = nullptr;
    QCheckBox *wireBytesBox = nullptr;
    QCheckBox *autoScrollBox = nullptr;
    QPushButton *inspectButton = nullptr;
    QPushButton *clearButton = nullptr;
    LumoraQt::TextEdit *terminal = nullptr;
    QTimer *flushTimer = nullptr;

    std::deque<std::unique_ptr<PacketRecord>> pendingRecords;
    std::optional<ReceiveSample> latestSample;
    QTextBlock selectedBlock;
    int lineLimit = 1000;
    int receivedCount = 0;
    quint64 wireByteTotal = 0;
};

} // namespace tmsl
