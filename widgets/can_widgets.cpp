#include "widgets/can_widgets.h"

#include "comm/can/can_link.h"
#include "core/can/can_settings.h"
#include "core/can/can_signal_set.h"
#include "core/text/hex_text.h"
#include "core/text/translation.h"
#include "core/text/vocabulary.h"
#include "kit/combo/combo_box.h"
#include "widgets/can_recorder.h"
#include "widgets/ui_helpers.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QTextDocument>

#include <algorithm>
#include <numeric>
#include <vector>

namespace tmsl {

namespace {

static_assert(QTypeInfo<CanMonitorModel::Row>::isRelocatable);

constexpr int kMonitorBytesPerLine = 8;
// The pending key map is rebuilt once it holds this many times more keys than the maximum.
constexpr qsizetype kMonitorStaleKeyFactor = 4;
// A cut payload shows 11 full lines and the line "…", so no row is taller than 12 lines.
constexpr int kMonitorMaxLines = 12;
constexpr int kMonitorCutBytes = (kMonitorMaxLines - 1) * kMonitorBytesPerLine;

const char *const kMonitorHeaders[] = {"序号", "时间", "ID", "方向", "类型", "长度", "数据", "周期(ms)", "次数", "名称", "通道", "信号"};
constexpr int kMonitorColumns = int(std::size(kMonitorHeaders));

enum MonitorColumn { ColumnSequence, ColumnTime, ColumnId, ColumnDirection, ColumnType, ColumnLength, ColumnData,
                     ColumnPeriod, ColumnCount, ColumnName, ColumnChannel, ColumnSignals };

const QString &monitorChannelSeparator()
{
    static const QString separator = QStringLiteral(" \u00B7 ");
    return separator;
}

// Link ids, adapter descriptions and DBC texts come from outside the program; a tool tip label
// would read markup in them, so such a text is handed over as escaped rich text.
QString monitorPlainToolTip(const QString &text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNoWrap);
}

QString monitorPeriodText(const CanMonitorModel::Row &row)
{
    const std::optional<double> average = row.averagePeriod();
    return average ? QString::number(*average, 'f', 1) : QString();
}

quint64 monitorIdSortKey(const CanMonitorModel::Row &row)
{
    return quint64(row.id.value) * 8 + (row.id.extended ? 4 : 0) + (row.sent ? 2 : 0)
        + (row.frame.transportFrames != 0 ? 1 : 0);
}

int monitorLineCount(const CanMonitorModel::Row &row)
{
    if (row.frame.remote)
        return 1;
    return int(std::clamp<qsizetype>((row.frame.data.size() + kMonitorBytesPerLine - 1) / kMonitorBytesPerLine, 1, kMonitorMaxLines));
}

QString monitorTimeText(qint64 msSinceEpoch)
{
    if (msSinceEpoch <= 0)
        return {};
    return QDateTime::fromMSecsSinceEpoch(msSinceEpoch, Qt::LocalTime).toString(QStringLiteral("HH:mm:ss.zzz"));
}

// "<link id> · <endpoint> / <description>", each part only when present.
QString monitorChannelToolTip(const CanMonitorModel::Row &row)
{
    QString text = row.source.linkId;
    if (!row.source.endpoint.isEmpty())
        text += monitorChannelSeparator() + row.source.endpoint;
    if (!row.linkDescription.isEmpty())
        text = text.isEmpty() ? row.linkDescription : text + QStringLiteral(" / ") + row.linkDescription;
    return text;
}

QVariant monitorDisplayValue(const CanMonitorModel::Row &row, int column)
{
    switch (column) {
    case ColumnSequence:
        // Text, not a number: a view would group the digits by its locale.
        return QString::number(row.sequence);
    case ColumnTime:
        return monitorTimeText(row.frame.timestampMs);
    case ColumnId:
        return Can::idText(row.id.value, row.id.extended);
    case ColumnDirection:
        return translated(row.sent ? "发" : "收");
    case ColumnType:
        return canCsvType(row.frame);
    case ColumnLength:
        return int(row.frame.data.size());
    case ColumnData:
        return row.dataText();
    case ColumnPeriod:
        return monitorPeriodText(row);
    case ColumnCount:
        return tmsl::count(row.frameCount);
    case ColumnName:
        return row.messageName;
    case ColumnChannel:
        return row.channel;
    case ColumnSignals:
        return row.signalsText;
    default:
        return {};
    }
}

QVariant monitorSortKey(const CanMonitorModel::Row &row, int column)
{
    switch (column) {
    case ColumnSequence:
        return row.sequence;
    case ColumnTime:
        return row.frame.timestampMs;
    case ColumnId:
        return monitorIdSortKey(row);
    case ColumnDirection:
        return row.sent;
    case ColumnLength:
        return int(row.frame.data.size());
    case ColumnPeriod:
        return row.averagePeriod().value_or(-1.0);
    case ColumnCount:
        return row.frameCount;
    default:
        return monitorDisplayValue(row, column);
    }
}

QVariant monitorToolTip(const CanMonitorModel::Row &row, int column)
{
    switch (column) {
    case ColumnData:
        if (row.frame.data.size() > CanMonitorModel::ShownBytesLimit)
            return translated("双击查看完整报文（%1 字节）").arg(row.frame.data.size());
        return {};
    case ColumnChannel: {
        const QString text = monitorChannelToolTip(row);
        return text.isEmpty() ? QVariant() : QVariant(monitorPlainToolTip(text));
    }
    case ColumnSignals:
        return row.signalsText.isEmpty() ? QVariant() : QVariant(monitorPlainToolTip(row.signalsText));
    default:
        return {};
    }
}

// Applies a permutation of positions to a list of rows by moving each row once.
QList<CanMonitorModel::Row> takeMonitorRowsInOrder(QList<CanMonitorModel::Row> &list, const std::vector<qsizetype> &order)
{
    QList<CanMonitorModel::Row> result;
    result.reserve(qsizetype(order.size()));
    for (const qsizetype position : order)
        result.append(std::move(list[position]));
    return result;
}

std::vector<qsizetype> monitorPositions(qsizetype size)
{
    std::vector<qsizetype> order(static_cast<size_t>(size));
    std::iota(order.begin(), order.end(), qsizetype(0));
    return order;
}

void sortMonitorRowsBySequence(std::vector<qsizetype> &order, const QList<CanMonitorModel::Row> &list)
{
    std::sort(order.begin(), order.end(),
              [&list](qsizetype a, qsizetype b) { return list.at(a).sequence < list.at(b).sequence; });
}

void sortMonitorRowsByDisplayOrder(std::vector<qsizetype> &order, const QList<CanMonitorModel::Row> &list)
{
    std::sort(order.begin(), order.end(), [&list](qsizetype a, qsizetype b) {
        return CanMonitorModel::displayLess(list.at(a), list.at(b));
    });
}

} // namespace

QString count(unsigned long long value)
{
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    return english.toString(qulonglong(value));
}

LumoraQt::ComboBox *comboOf(QWidget *parent, const QList<QString> &values)
{
    auto *box = new LumoraQt::ComboBox(parent);
    addValueItems(box, values);
    return box;
}

QList<QString> numbers(int last)
{
    QList<QString> texts;
    for (int i = 0; i <= std::max(last, 0); ++i)
        texts.append(QString::number(i));
    return texts;
}

QString CanMonitorModel::Row::dataText() const
{
    if (frame.remote || frame.data.isEmpty())
        return {};
    const qsizetype size = frame.data.size();
    const bool cut = size > ShownBytesLimit;
    const qsizetype shown = cut ? kMonitorCutBytes : size;
    QStringList lines;
    lines.reserve(kMonitorMaxLines);
    for (qsizetype offset = 0; offset < shown; offset += kMonitorBytesPerLine)
        lines.append(toHexString(QByteArrayView(frame.data).sliced(offset, std::min<qsizetype>(kMonitorBytesPerLine, shown - offset)), true));
    if (cut)
        lines.append(QStringLiteral("\u2026"));
    return lines.join(QLatin1Char('\n'));
}

std::optional<double> CanMonitorModel::Row::averagePeriod() const
{
    if (periodCount < 1)
        return std::nullopt;
    const int valid = std::min(periodCount, PeriodSlots);
    return std::accumulate(periods.begin(), periods.begin() + valid, 0.0) / valid;
}

CanMonitorModel::RowKey CanMonitorModel::rowKey(const DataSource &source, const CanFrame &frame, bool sent)
{
    return {source.streamId, (frame.transportFrames != 0 ? quint64(1) : 0) | (sent ? quint64(2) : 0)
                                 | quint64(frame.id) << 2 | (frame.extended ? quint64(1) << 34 : 0)};
}

CanMonitorModel::RowKey CanMonitorModel::rowKey(const Row &row)
{
    return {row.source.streamId, (row.frame.transportFrames != 0 ? quint64(1) : 0) | (row.sent ? quint64(2) : 0)
                                     | quint64(row.id.value) << 2 | (row.id.extended ? quint64(1) << 34 : 0)};
}

bool CanMonitorModel::displayLess(const Row &a, const Row &b)
{
    if (a.id.value != b.id.value)
        return a.id.value < b.id.value;
    if (a.id.extended != b.id.extended)
        return !a.id.extended;
    if (a.sent != b.sent)
        return !a.sent;
    const bool aReassembled = a.frame.transportFrames != 0;
    const bool bReassembled = b.frame.transportFrames != 0;
    if (aReassembled != bReassembled)
        return !aReassembled;
    if (const int order = QString::compare(a.source.linkId, b.source.linkId, Qt::CaseSensitive); order != 0)
        return order < 0;
    return a.source.streamId < b.source.streamId;
}

size_t qHash(const CanMonitorModel::RowKey &key, size_t seed) noexcept
{
    // Two words through a 64-bit finaliser (MurmurHash3's): every frame looks its key up, so the
    // hash is on the receive path. The process's seed goes in first, so colliding identifiers
    // cannot be prepared from outside.
    quint64 hash = (key.stream * 0x9E3779B97F4A7C15ull) ^ key.word ^ quint64(seed);
    hash ^= hash >> 33;
    hash *= 0xFF51AFD7ED558CCDull;
    hash ^= hash >> 33;
    hash *= 0xC4CEB9FE1A85EC53ull;
    hash ^= hash >> 33;
    return size_t(hash);
}

QString CanMonitorModel::shortCanChannel(const CanLink *link, const DataSource &source)
{
    if (!source.endpoint.isEmpty())
        return source.endpoint;
    if (!link)
        return source.linkId;
    const CanSettings &settings = link->settings();
    const bool otherAdapter = settings.adapter != CanAdapter::Zlg && settings.adapter != CanAdapter::Pcan
        && settings.adapter != CanAdapter::Virtual;
    // The description is asked for only where it can be shown.
    return shortCanChannel(settings, otherAdapter && settings.channel.trimmed().isEmpty() ? link->description() : QString());
}

QString CanMonitorModel::shortCanChannel(const CanSettings &settings, const QString &description)
{
    if (settings.adapter == CanAdapter::Zlg) {
        if (settings.zlgDeviceIndex > 0)
            return QStringLiteral("#%1 CAN%2").arg(settings.zlgDeviceIndex).arg(settings.zlgChannel);
        return QStringLiteral("CAN%1").arg(settings.zlgChannel);
    }
    const QString channel = settings.channel.trimmed();
    if (settings.adapter == CanAdapter::Pcan) {
        if (channel.isEmpty())
            return QStringLiteral("PCAN");
        if (channel.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
            bool ok = false;
            const uint handle = QStringView(channel).mid(2).toUInt(&ok, 16);
            if (ok && handle >= 0x51 && handle <= 0x58)
                return QStringLiteral("USB%1").arg(handle - 0x50);
            if (ok && handle >= 0x509 && handle <= 0x510)
                return QStringLiteral("USB%1").arg(handle - 0x500);
        }
        return channel;
    }
    if (settings.adapter == CanAdapter::Virtual) {
        if (channel.isEmpty() || channel.compare(QLatin1String("loopback"), Qt::CaseInsensitive) == 0)
            return QStringLiteral("vcan");
        return channel;
    }
    return channel.isEmpty() ? description : channel;
}

// What one batch shares: the link, the source, the direction and the signal set, and the texts of
// a new row, made once per batch at its first new row.
struct CanMonitorModel::Batch {
    Batch(CanLink *batchLink, const DataSource &batchSource, bool batchSent)
        : link(batchLink), source(batchSource), sent(batchSent), signalSet(batchLink ? batchLink->signalSet() : nullptr)
    {
    }

    CanLink *link = nullptr;
    const DataSource &source;
    bool sent = false;
    std::shared_ptr<const CanSignalSet> signalSet;
    bool described = false;
    QString description;
    QString channel;

    // Makes row the new row of the frame, whatever it held: a row given way is reused in place.
    void startRow(Row &row, const CanFrame &frame)
    {
        if (!described) {
            described = true;
            description = link ? link->description() : QString();
            channel = shortCanChannel(link, source);
        }
        // A reused row mostly holds these texts already; sharing them again would only count
        // their references up and down.
        if (!(row.source == source))
            row.source = source;
        if (row.linkDescription != description)
            row.linkDescription = description;
        if (row.channel != channel)
            row.channel = channel;
        row.sent = sent;
        row.id = CanId{frame.id, frame.extended};
        row.messageName.clear();
        // The frame itself is replaced by the update that follows.
        row.signalSet.reset();
        row.signalsText.clear();
        row.frameCount = 0;
        row.sequence = 0;
        row.lastTimeMs = 0;
        row.periods.fill(0.0);
        row.periodIndex = 0;
        row.periodCount = 0;
        row.changed = false;
    }
};

CanMonitorModel::CanMonitorModel(QObject *parent) : QAbstractTableModel(parent) {}

CanMonitorModel::~CanMonitorModel() = default;

void CanMonitorModel::add(CanLink *link, const QList<CanFrame> &frames, bool sent, const DataSource &source)
{
    if (frames.isEmpty())
        return;
    Batch batch(link, source, sent);
    if (m_scrolling)
        addLog(batch, frames);
    else
        addSummary(batch, frames);
    m_dirty = true;
}

void CanMonitorModel::addLog(Batch &batch, const QList<CanFrame> &frames)
{
    qsizetype first = 0;
    // Only the last maxRows frames of the batch can stay queued; the others still use up their
    // sequence numbers.
    if (frames.size() > m_maxRows) {
        first = frames.size() - m_maxRows;
        m_lastSequence += quint64(first);
        m_logRing.clear();
        m_logHead = 0;
    }
    for (qsizetype i = first; i < frames.size(); ++i) {
        const CanFrame &frame = frames.at(i);
        Row &row = nextLogSlot();
        batch.startRow(row, frame);
        updateRow(row, frame, batch.signalSet);
        row.sequence = ++m_lastSequence;
    }
}

CanMonitorModel::Row &CanMonitorModel::nextLogSlot()
{
    if (m_logRing.size() < m_maxRows)
        return m_logRing.emplace_back();
    Row &oldest = m_logRing[m_logHead];
    m_logHead = (m_logHead + 1) % m_logRing.size();
    return oldest;
}

void CanMonitorModel::straightenLog()
{
    if (m_logHead == 0)
        return;
    std::rotate(m_logRing.begin(), m_logRing.begin() + m_logHead, m_logRing.end());
    m_logHead = 0;
}

QList<CanMonitorModel::Row> CanMonitorModel::pendingLog() const
{
    QList<Row> rows;
    rows.reserve(m_logRing.size());
    for (qsizetype i = 0; i < m_logRing.size(); ++i)
        rows.append(m_logRing.at((m_logHead + i) % m_logRing.size()));
    return rows;
}

bool CanMonitorModel::isPending(const RowKey &key) const
{
    const auto found = m_pendingById.constFind(key);
    return found != m_pendingById.cend() && found->set && rowKey(*found->node) == key;
}

void CanMonitorModel::addSummary(Batch &batch, const QList<CanFrame> &frames)
{
    for (const CanFrame &frame : frames) {
        const RowKey key = rowKey(batch.source, frame, batch.sent);
        if (const auto published = m_rowIndex.constFind(key); published != m_rowIndex.cend()) {
            Row &row = m_rows[*published];
            updateRow(row, frame, batch.signalSet);
            row.sequence = ++m_lastSequence;
            continue;
        }
        if (m_pendingById.size() >= kMonitorStaleKeyFactor * qsizetype(m_maxRows) + 64)
            rebuildPendingIndex();
        // One look-up that also makes the entry of a new key.
        PendingEntry &entry = m_pendingById[key];
        if (entry.set && rowKey(*entry.node) == key) {
            // The latest update goes last, so the front is always the row updated longest ago.
            m_pendingOrder.splice(m_pendingOrder.end(), m_pendingOrder, entry.node);
        } else {
            if (qsizetype(m_pendingOrder.size()) >= m_maxRows) {
                // Full: the row updated longest ago gives way to the new one, which takes its node.
                m_pendingOrder.splice(m_pendingOrder.end(), m_pendingOrder, m_pendingOrder.begin());
            } else {
                m_pendingOrder.emplace_back();
            }
            entry = {std::prev(m_pendingOrder.end()), true};
            batch.startRow(*entry.node, frame);
        }
        updateRow(*entry.node, frame, batch.signalSet);
        entry.node->sequence = ++m_lastSequence;
    }
}

void CanMonitorModel::rebuildPendingIndex()
{
    m_pendingById.clear();
    // Room for the stale keys to come, so the map does not grow step by step again.
    m_pendingById.reserve(kMonitorStaleKeyFactor * qsizetype(m_maxRows) + 64);
    for (auto node = m_pendingOrder.begin(); node != m_pendingOrder.end(); ++node)
        m_pendingById.insert(rowKey(*node), PendingEntry{node, true});
}

void CanMonitorModel::updateRow(Row &row, const CanFrame &frame, const std::shared_ptr<const CanSignalSet> &signalSet)
{
    const qint64 time = frame.timestampMs;
    if (row.lastTimeMs > 0 && time >= row.lastTimeMs) {
        row.periods[size_t(row.periodIndex)] = double(time - row.lastTimeMs);
        row.periodIndex = (row.periodIndex + 1) % PeriodSlots;
        row.periodCount = std::min(row.periodCount + 1, PeriodSlots);
    }
    row.lastTimeMs = time;
    row.frame = frame;
    // The name depends on the identifier and the set alone; it is looked up again only when the
    // set changed, which keeps a frame of a known row free of look-ups.
    if (!signalSet) {
        row.signalSet.reset();
        row.messageName.clear();
    } else if (row.signalSet != signalSet) {
        row.signalSet = signalSet;
        row.messageName = signalSet->messageName(row.id);
    }
    ++row.frameCount;
    row.changed = true;
}

void CanMonitorModel::finishRow(Row &row) const
{
    row.changed = false;
    row.signalsText = m_showSignals && row.signalSet ? row.signalSet->signalsText(row.frame) : QString();
}

bool CanMonitorModel::refresh()
{
    if (!m_dirty)
        return false;
    m_dirty = false;
    if (m_scrolling)
        refreshLog();
    else
        refreshSummary();
    return true;
}

void CanMonitorModel::refreshLog()
{
    const qsizetype queued = m_logRing.size();
    const qsizetype excess = std::min(m_rows.size() + queued - m_maxRows, m_rows.size());
    if (excess > 0) {
        beginRemoveRows(QModelIndex(), 0, int(excess - 1));
        m_rows.remove(0, excess);
        endRemoveRows();
    }
    if (queued == 0)
        return;
    const int first = int(m_rows.size());
    beginInsertRows(QModelIndex(), first, first + int(queued) - 1);
    for (qsizetype i = 0; i < queued; ++i) {
        Row &row = m_logRing[(m_logHead + i) % queued];
        finishRow(row);
        m_rows.append(std::move(row));
    }
    m_logRing.clear();
    m_logHead = 0;
    endInsertRows();
}

QList<CanMonitorModel::Row> CanMonitorModel::takePending()
{
    QList<Row> taken;
    taken.reserve(qsizetype(m_pendingOrder.size()));
    for (Row &row : m_pendingOrder)
        taken.append(std::move(row));
    m_pendingOrder.clear();
    m_pendingById.clear();
    return taken;
}

void CanMonitorModel::refreshSummary()
{
    const qsizetype pending = qsizetype(m_pendingOrder.size());
    if ((pending > 0 && m_rows.size() + pending > m_maxRows) || (pending == 0 && m_rows.size() > m_maxRows)) {
        beginResetModel();
        m_rows.append(takePending());
        keepNewest(m_rows);
        for (Row &row : m_rows)
            finishRow(row);
        rebuildIndex();
        endResetModel();
        return;
    }
    if (pending > 0) {
        for (Row &row : m_pendingOrder) {
            const auto at = std::lower_bound(m_rows.cbegin(), m_rows.cend(), row, &CanMonitorModel::displayLess);
            const int position = int(at - m_rows.cbegin());
            beginInsertRows(QModelIndex(), position, position);
            m_rows.insert(position, std::move(row));
            endInsertRows();
        }
        m_pendingOrder.clear();
        m_pendingById.clear();
        rebuildIndex();
    }
    int firstChanged = -1;
    int lastChanged = -1;
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        if (!m_rows.at(i).changed)
            continue;
        finishRow(m_rows[i]);
        if (firstChanged < 0)
            firstChanged = int(i);
        lastChanged = int(i);
    }
    if (firstChanged >= 0)
        Q_EMIT dataChanged(index(firstChanged, 0), index(lastChanged, lastColumn()),
                           {Qt::DisplayRole, SortRole, LineCountRole});
}

void CanMonitorModel::keepNewest(QList<Row> &list) const
{
    std::vector<qsizetype> order = monitorPositions(list.size());
    sortMonitorRowsBySequence(order, list);
    if (qsizetype(order.size()) > m_maxRows)
        order.erase(order.begin(), order.end() - m_maxRows);
    if (!m_scrolling)
        sortMonitorRowsByDisplayOrder(order, list);
    list = takeMonitorRowsInOrder(list, order);
}

void CanMonitorModel::rebuildIndex()
{
    m_rowIndex.clear();
    if (m_scrolling)
        return;
    m_rowIndex.reserve(m_rows.size());
    for (qsizetype i = 0; i < m_rows.size(); ++i)
        m_rowIndex.insert(rowKey(m_rows.at(i)), qint32(i));
}

void CanMonitorModel::setScrolling(bool scrolling)
{
    if (scrolling == m_scrolling)
        return;
    refresh();
    beginResetModel();
    m_scrolling = scrolling;
    if (scrolling) {
        std::vector<qsizetype> order = monitorPositions(m_rows.size());
        sortMonitorRowsBySequence(order, m_rows);
        m_rows = takeMonitorRowsInOrder(m_rows, order);
        for (Row &row : m_rows) {
            row.frameCount = 1;
            row.periodIndex = 0;
            row.periodCount = 0;
        }
    } else {
        QList<Row> aggregates;
        QHash<RowKey, qsizetype> byKey;
        for (const Row &row : std::as_const(m_rows)) {
            const RowKey key = rowKey(row);
            const auto found = byKey.constFind(key);
            if (found == byKey.cend()) {
                byKey.insert(key, aggregates.size());
                aggregates.append(row);
                continue;
            }
            Row &aggregate = aggregates[*found];
            updateRow(aggregate, row.frame, row.signalSet);
            aggregate.sequence = row.sequence;
        }
        std::vector<qsizetype> order = monitorPositions(aggregates.size());
        sortMonitorRowsByDisplayOrder(order, aggregates);
        m_rows = takeMonitorRowsInOrder(aggregates, order);
        for (Row &row : m_rows)
            finishRow(row);
    }
    rebuildIndex();
    endResetModel();
}

void CanMonitorModel::setMaxRows(int maxRows)
{
    m_maxRows = std::clamp(maxRows, 1, MaxRowsLimit);
    straightenLog();
    if (m_logRing.size() > m_maxRows)
        m_logRing.remove(0, m_logRing.size() - m_maxRows);
    refresh();
    if (m_rows.size() <= m_maxRows)
        return;
    beginResetModel();
    keepNewest(m_rows);
    rebuildIndex();
    endResetModel();
}

void CanMonitorModel::setShowSignals(bool showSignals)
{
    if (showSignals == m_showSignals)
        return;
    beginResetModel();
    m_showSignals = showSignals;
    for (Row &row : m_rows)
        finishRow(row);
    endResetModel();
}

void CanMonitorModel::clear()
{
    beginResetModel();
    m_rows.clear();
    m_rowIndex.clear();
    m_pendingOrder.clear();
    m_pendingById.clear();
    m_logRing.clear();
    m_logHead = 0;
    m_dirty = false;
    m_lastSequence = 0;
    endResetModel();
}

CanMonitorModel *CanMonitorModel::handOver(QObject *parent)
{
    auto *successor = new CanMonitorModel(parent);
    successor->m_rows = m_rows;
    successor->m_rowIndex = m_rowIndex;
    // Splicing keeps the list positions that the key map holds valid.
    successor->m_pendingOrder.splice(successor->m_pendingOrder.end(), m_pendingOrder);
    successor->m_pendingById = std::exchange(m_pendingById, {});
    successor->m_logRing = std::exchange(m_logRing, {});
    successor->m_logHead = std::exchange(m_logHead, 0);
    successor->m_maxRows = m_maxRows;
    successor->m_lastSequence = m_lastSequence;
    successor->m_scrolling = m_scrolling;
    successor->m_showSignals = m_showSignals;
    successor->m_dirty = std::exchange(m_dirty, false);
    return successor;
}

QList<QString> CanMonitorModel::csvHeaders() const
{
    QList<QString> headers{QStringLiteral("sequence"), QStringLiteral("time"),   QStringLiteral("id"),
                           QStringLiteral("direction"), QStringLiteral("type"), QStringLiteral("length"),
                           QStringLiteral("data")};
    if (!m_scrolling)
        headers << QStringLiteral("period_ms") << QStringLiteral("count");
    headers << QStringLiteral("name");
    if (m_showSignals)
        headers << QStringLiteral("signals");
    headers << QStringLiteral("timestamp_ms") << QStringLiteral("connection_id") << QStringLiteral("channel");
    return headers;
}

QList<QString> CanMonitorModel::csvRow(int row) const
{
    if (row < 0 || row >= m_rows.size())
        return {};
    const Row &entry = m_rows.at(row);
    const CanFrame &frame = entry.frame;
    QList<QString> fields{QString::number(entry.sequence),
                          canCsvTime(frame.timestampMs),
                          Can::idText(entry.id.value, entry.id.extended),
                          entry.sent ? QStringLiteral("TX") : QStringLiteral("RX"),
                          canCsvType(frame),
                          QString::number(frame.data.size()),
                          frame.remote ? QString() : toHexString(frame.data, true)};
    if (!m_scrolling)
        fields << monitorPeriodText(entry) << QString::number(entry.frameCount);
    fields << entry.messageName;
    if (m_showSignals)
        fields << entry.signalsText;
    fields << QString::number(frame.timestampMs) << entry.source.linkId << canCsvChannel(entry.source, entry.linkDescription);
    return fields;
}

int CanMonitorModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int CanMonitorModel::columnCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return m_showSignals ? BaseColumns + 1 : BaseColumns;
}

QVariant CanMonitorModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return monitorDisplayValue(row, index.column());
    case Qt::ToolTipRole:
        return monitorToolTip(row, index.column());
    case Qt::TextAlignmentRole:
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    case SortRole:
        return monitorSortKey(row, index.column());
    case LineCountRole:
        return monitorLineCount(row);
    default:
        return {};
    }
}

QVariant CanMonitorModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= kMonitorColumns)
        return {};
    if (section == ColumnId)
        return QString::fromLatin1(kMonitorHeaders[section]);
    return translated(kMonitorHeaders[section]);
}

QList<MonitorQuery::Term> MonitorQuery::parse(const QString &text, QString *error)
{
    static const QRegularExpression separators(QStringLiteral("[,;\\s]+"));
    QString normalized = text;
    normalized.replace(QChar(0xFF0C), QLatin1Char(','));
    QList<Term> terms;
    for (const QString &word : normalized.split(separators, Qt::SkipEmptyParts)) {
        Term term;
        term.text = word;
        const qsizetype dash = word.indexOf(QLatin1Char('-'));
        if (dash > 0 && dash < word.size() - 1) {
            const QStringView view(word);
            if (Can::parseId(view.left(dash)) && Can::parseId(view.mid(dash + 1))) {
                QString rangeError;
                if (std::optional<CanFilter> filter = CanFilter::parse(word, &rangeError)) {
                    term.filter = std::move(*filter);
                } else {
                    // Kept so that it matches nothing while the other words still work.
                    term.text.clear();
                    if (error && error->isEmpty())
                        *error = rangeError;
                }
            }
        } else {
            term.id = Can::parseId(word);
        }
        terms.append(std::move(term));
    }
    return terms;
}

bool canMonitorAccepts(const CanMonitorModel::Row &row, const QList<MonitorQuery::Term> &terms, int typeFilter)
{
    if (!terms.isEmpty()) {
        const QString idText = Can::idText(row.id.value, row.id.extended);
        const auto matches = [&](const MonitorQuery::Term &term) {
            if (term.filter)
                return term.filter->accepts(row.id.value, row.id.extended);
            if (term.id && *term.id == row.id)
                return true;
            return !term.text.isEmpty()
                && (idText.contains(term.text, Qt::CaseInsensitive) || row.messageName.contains(term.text, Qt::CaseInsensitive));
        };
        if (std::none_of(terms.cbegin(), terms.cend(), matches))
            return false;
    }
    const CanFrame &frame = row.frame;
    switch (typeFilter) {
    case 1:
        return !frame.remote && !frame.fd && frame.transportFrames == 0;
    case 2:
        return frame.remote;
    case 3:
        return frame.fd;
    case 4:
        return frame.transportFrames != 0;
    default:
        return true;
    }
}

CanMonitorProxy::CanMonitorProxy(QObject *parent) : QSortFilterProxyModel(parent) {}

void CanMonitorProxy::setQuery(const QList<MonitorQuery::Term> &terms, int typeFilter)
{
    m_terms = terms;
    m_typeFilter = typeFilter;
    invalidateFilter();
}

bool CanMonitorProxy::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    if (QSortFilterProxyModel::lessThan(left, right))
        return true;
    if (QSortFilterProxyModel::lessThan(right, left))
        return false;
    return left.row() < right.row();
}

bool CanMonitorProxy::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (sourceParent.isValid())
        return false;
    const auto *model = qobject_cast<const CanMonitorModel *>(sourceModel());
    if (!model || sourceRow < 0 || sourceRow >= model->rows().size())
        return false;
    return accepts(model->rows().at(sourceRow));
}

} // namespace tmsl
