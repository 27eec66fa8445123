#pragma once

// The CAN monitor's table: the row model with its summary and log modes, the query language of
// its filter line and the sort and filter proxy between the model and the view.

#include "core/can/can_frame.h"
#include "core/protocol/data_source.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QSortFilterProxyModel>
#include <QString>

#include <array>
#include <list>
#include <memory>
#include <optional>

class QWidget;

namespace LumoraQt {
class ComboBox;
} // namespace LumoraQt

namespace tmsl {

class CanLink;
class CanSignalSet;
struct CanSettings;

// The number with English (United States) digit grouping: 1234567 gives "1,234,567". Called
// qualified (tmsl::count) so it never meets std::count or a container's count().
QString count(unsigned long long value);

// A kit combo box under parent with one item per value (translated text, the value as data).
LumoraQt::ComboBox *comboOf(QWidget *parent, const QList<QString> &values);
// "0", "1", … up to last; a last below 0 still gives "0".
QList<QString> numbers(int last);

// The rows of the CAN monitor. In the summary mode ("按 ID 汇总") one row per row key, updated by
// every frame of that key; in the log mode ("滚动日志") one row per frame in arrival order. add()
// only gathers frames; the view hears of them when the owner calls refresh() (every 100 ms), so
// the table changes at most that often whatever the bus load. Rows are bounded by maxRows(): the
// rows updated longest ago give way. GUI thread only.
class CanMonitorModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int DefaultMaxRows = 1000;
    static constexpr int MaxRowsLimit = 50000;
    static constexpr int PeriodSlots = 10;
    // Columns without and with the signal column.
    static constexpr int BaseColumns = 11;
    // Role of the sort keys and of the row's number of text lines.
    static constexpr int SortRole = Qt::UserRole;
    static constexpr int LineCountRole = Qt::UserRole + 1;
    // Payloads longer than this are cut in the table (the CSV keeps them whole).
    static constexpr int ShownBytesLimit = 96;

    struct Row {
        // The source of the row's first frame; never updated.
        DataSource source;
        // The link's description when the row was made; empty without a link.
        QString linkDescription;
        QString channel;
        bool sent = false;
        // Of the first frame; never changes.
        CanId id;
        QString messageName;
        // The latest frame folded in.
        CanFrame frame;
        std::shared_ptr<const CanSignalSet> signalSet;
        // Filled only while the signal column is shown.
        QString signalsText;
        quint64 frameCount = 0;
        // Model-wide number of the row's latest update.
        quint64 sequence = 0;
        // Wall-clock time of the latest frame; 0 before the first.
        qint64 lastTimeMs = 0;
        // Ring of the latest intervals in ms.
        std::array<double, PeriodSlots> periods{};
        qint32 periodIndex = 0;
        qint32 periodCount = 0;
        // Updated since last published.
        bool changed = false;

        // The payload as lines of 8 hex bytes; above 96 bytes the first 88 bytes and a line "…";
        // empty for a remote frame.
        QString dataText() const;
        // The mean of the valid ring entries; none before the first interval.
        std::optional<double> averagePeriod() const;
    };

    // Stream id, and the word: bit 0 reassembled message, bit 1 sent, bits 2-33 identifier,
    // bit 34 extended.
    struct RowKey {
        quint64 stream = 0;
        quint64 word = 0;
        friend bool operator==(const RowKey &, const RowKey &) = default;
    };
    static RowKey rowKey(const DataSource &source, const CanFrame &frame, bool sent);
    static RowKey rowKey(const Row &row);
    // Summary order: identifier, standard before extended, received before sent, single frames
    // before reassembled messages, link id, stream id. Distinct keys never compare equal.
    static bool displayLess(const Row &a, const Row &b);

    explicit CanMonitorModel(QObject *parent = nullptr);
    ~CanMonitorModel() override;

    // Folds a batch of one link (may be null), one source and one direction, in list order, with
    // the link's current signal set. Constant work per frame; notifies nothing.
    void add(CanLink *link, const QList<CanFrame> &frames, bool sent, const DataSource &source);
    // Publishes what is pending; returns whether anything was (the dirty flag on entry). Log mode:
    // one removal of the oldest rows, then one insertion. Summary mode: a reset when the maximum
    // would be exceeded, else one insertion per new row and one dataChanged span for the rest.
    bool refresh();
    // Refreshes, then resets into the other mode: the log gets the rows by sequence with counts
    // of 1 and no periods, the summary aggregates the rows by key. Nothing when already there.
    void setScrolling(bool scrolling);
    // Clamps to 1..50000, drops the oldest queued log rows above it, refreshes, and resets with
    // the newest rows when more are published.
    void setMaxRows(int maxRows);
    // A reset that shows or hides the signal column; nothing when unchanged.
    void setShowSignals(bool showSignals);
    // A reset to no rows and sequence 0.
    void clear();
    // A new model (parented to parent) that continues this one: it shares the published rows
    // (copy-on-write), takes every pending row and the dirty flag, and copies the settings and
    // the sequence. This model keeps showing its rows and gathers nothing until it is fed again.
    CanMonitorModel *handOver(QObject *parent = nullptr);

    // Bounds the list to maxRows() by sequence, dropping the oldest; then in summary mode sorts
    // it by display order (in log mode it stays in sequence order).
    void keepNewest(QList<Row> &list) const;
    // The key positions of the published summary rows; empty in log mode.
    void rebuildIndex();
    // Folds one frame into a row: a period when the time is after the row's latest, the frame
    // and signal set, the message name, one more frame, changed.
    static void updateRow(Row &row, const CanFrame &frame, const std::shared_ptr<const CanSignalSet> &signalSet);
    // Ready for the view: not changed, the signal text filled only with the signal column.
    void finishRow(Row &row) const;

    // The short channel text of a new row: the source's endpoint, else the link id without a link,
    // else from the link's last settings.
    static QString shortCanChannel(const CanLink *link, const DataSource &source);
    // From channel settings; description stands in for an empty SocketCAN or slcan channel.
    static QString shortCanChannel(const CanSettings &settings, const QString &description);

    const QList<Row> &rows() const { return m_rows; }
    const QHash<RowKey, qint32> &rowIndex() const { return m_rowIndex; }
    // Summary rows not yet published, and whether a key is one.
    qsizetype pendingCount() const { return qsizetype(m_pendingOrder.size()); }
    bool isPending(const RowKey &key) const;
    // Log rows not yet published, oldest first (a copy).
    QList<Row> pendingLog() const;
    // Entries waiting for the next refresh in the current view: queued log rows, or pending
    // summary rows.
    qsizetype queuedCount() const { return m_scrolling ? m_logRing.size() : qsizetype(m_pendingOrder.size()); }
    int maxRows() const { return m_maxRows; }
    quint64 lastSequence() const { return m_lastSequence; }
    bool scrolling() const { return m_scrolling; }
    bool showSignals() const { return m_showSignals; }
    bool dirty() const { return m_dirty; }

    // The CSV header fields of the current mode and signal setting.
    QList<QString> csvHeaders() const;
    // The CSV fields of the row at that position, in the order of csvHeaders(); an empty list for
    // a position outside rows().
    QList<QString> csvRow(int row) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    struct Batch;
    using PendingOrder = std::list<Row>;

    void addLog(Batch &batch, const QList<CanFrame> &frames);
    void addSummary(Batch &batch, const QList<CanFrame> &frames);
    void refreshLog();
    void refreshSummary();
    int lastColumn() const { return columnCount() - 1; }
    // Rows taken from the pending summary rows, in update order.
    QList<Row> takePending();
    void rebuildPendingIndex();
    // The slot of the next log row: a new one, or the oldest when the ring is full.
    Row &nextLogSlot();
    // Puts the oldest queued log row first.
    void straightenLog();

    QList<Row> m_rows;
    QHash<RowKey, qint32> m_rowIndex;
    // Pending summary rows in update order (the front was updated longest ago), found by key, so
    // the row to give way is at hand without a scan. A row that gave way leaves its key in the
    // map, pointing at its node, which by then holds another key: a look-up checks the node's
    // key, and the map is rebuilt from the list once it holds four times the maximum, so a flood
    // of new identifiers costs no erasure per frame and the map stays bounded.
    struct PendingEntry {
        PendingOrder::iterator node;
        // False only for an entry just made by the look-up itself.
        bool set = false;
    };
    PendingOrder m_pendingOrder;
    QHash<RowKey, PendingEntry> m_pendingById;
    // Log rows not yet published: a ring of at most maxRows rows; once full, the oldest is at
    // m_logHead and the next row overwrites it in place (no allocation per frame). m_logHead is
    // 0 whenever the ring is not full.
    QList<Row> m_logRing;
    qsizetype m_logHead = 0;
    int m_maxRows = DefaultMaxRows;
    quint64 m_lastSequence = 0;
    bool m_scrolling = false;
    bool m_showSignals = false;
    bool m_dirty = false;
};

size_t qHash(const CanMonitorModel::RowKey &key, size_t seed = 0) noexcept;

// The filter line's language: words separated by commas (also full-width), semicolons or white
// space; each word an identifier range ("100-1FF"), an identifier, or a text.
struct MonitorQuery {
    struct Term {
        // A range term.
        std::optional<CanFilter> filter;
        // A word that reads as one identifier.
        std::optional<CanId> id;
        // The word as typed; empty only for a rejected range, which then matches nothing.
        QString text;
    };

    // Never fails as a whole; a blank text gives no terms. The first rejected range puts
    // "CAN 过滤范围无效: %1" into error (may be null) when it is still empty.
    static QList<Term> parse(const QString &text, QString *error = nullptr);
};

// Whether a monitor row passes the terms (any may match; none: all pass) and the type filter
// (0 all, 1 Data, 2 RTR, 3 FD, 4 TP). The proxy and the export of a held view both use it.
bool canMonitorAccepts(const CanMonitorModel::Row &row, const QList<MonitorQuery::Term> &terms, int typeFilter);

// Filters the monitor's rows by the query and the frame type; sorting by the model's sort keys
// is QSortFilterProxyModel's own (the owner sets the sort role).
class CanMonitorProxy : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit CanMonitorProxy(QObject *parent = nullptr);

    const QList<MonitorQuery::Term> &terms() const { return m_terms; }
    int typeFilter() const { return m_typeFilter; }
    // Replaces both and filters every row again.
    void setQuery(const QList<MonitorQuery::Term> &terms, int typeFilter);
    // The rule of filterAcceptsRow for a row outside the proxy's source (a held view's export).
    bool accepts(const CanMonitorModel::Row &row) const { return canMonitorAccepts(row, m_terms, m_typeFilter); }

protected:
    // False for a child, a row outside the source, or a source that is not a CanMonitorModel.
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    // Equal sort keys keep the model's order, so the identifier column of the summary shows rows of
    // one identifier, direction and kind by link id and stream id, whatever order they came in.
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    QList<MonitorQuery::Term> m_terms;
    int m_typeFilter = 0;
};

} // namespace tmsl

Q_DECLARE_TYPEINFO(tmsl::CanMonitorModel::RowKey, Q_PRIMITIVE_TYPE);
// Texts, byte arrays, a shared pointer and numbers: moved by memmove, so an insertion into the
// published rows shifts them without constructing each one.
Q_DECLARE_TYPEINFO(tmsl::CanMonitorModel::Row, Q_RELOCATABLE_TYPE);
