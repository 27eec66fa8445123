/*
 * Shows a frame's bytes as a table of eight bit cells per byte and reports activated cells as bit
 * numbers. The view drives a small model that holds bytes and colour ranges by value, so the data
 * pointer is needed only during the call. setCanSignal turns a signal into ranges and passes them
 * to setBits, which updates the model and then scrolls. Cells, clicks and key presses share the
 * mapping bit = row * 8 + 7 - column, and setBits inverts it; these places must change together.
 */
#include "widgets/bit_map_view.h"

#include "core/can/can_signal.h"
#include "core/text/translation.h"
#include "kit/scroll/smooth_scroll_delegate.h"
#include "kit/style_sheet.h"
#include "widgets/frames/frame_bytes_view.h"

#include <QBrush>
#include <QFontDatabase>
#include <QHeaderView>
#include <QKeyEvent>

namespace tmsl {

int BitMapView::Model::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_byteCount;
}

int BitMapView::Model::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 8;
}

// Without data the cell shows its bit number, and a byte the data does not reach shows a dash.
// Otherwise the bit is shifted out: with byte 1 = 0x05, bit 10 gives (0x05 >> 2) & 1 = 1.
QString BitMapView::Model::valueText(int bit) const
{
    const int byte = bit / 8;
    if (!m_hasData)
        return QString::number(bit);
    if (byte >= m_data.size())
        return QStringLiteral("—");
    return (quint8(m_data.at(byte)) >> (bit % 8)) & 1 ? QStringLiteral("1") : QStringLiteral("0");
}

QVariant BitMapView::Model::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_byteCount || index.column() >= 8)
        return {};
    // Row 1, column 5 is bit 8 + 7 - 5 = 10.
    const int bit = index.row() * 8 + 7 - index.column();
    switch (role) {
    case Qt::DisplayRole:
        return valueText(bit);
    case Qt::ToolTipRole:
    case Qt::AccessibleTextRole:
        return translated("第 %1 位 · %2").arg(bit).arg(valueText(bit));
    case Qt::TextAlignmentRole:
        return int(Qt::AlignCenter);
    case Qt::BackgroundRole:
        // Where ranges overlap, the one earlier in the list gives the colour.
        for (const BitRange &range : m_ranges) {
            if (range.contains(bit))
                return QBrush(range.colour);
        }
        return {};
    default:
        return {};
    }
}

QVariant BitMapView::Model::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || section < 0)
        return {};
    if (orientation == Qt::Horizontal)
        return section < 8 ? QVariant(QStringLiteral("B%1").arg(7 - section)) : QVariant();
    if (m_hasData && section < m_data.size()) {
        // Where char is signed, byte 0xFF would be negative without the quint8 cast.
        const QString hex = QStringLiteral("%1").arg(quint8(m_data.at(section)), 2, 16, QLatin1Char('0')).toUpper();
        return translated("字节 %1 · %2").arg(section).arg(hex);
    }
    return translated("字节 %1").arg(section);
}

void BitMapView::Model::show(int byteCount, const QByteArray *data, QList<BitRange> ranges)
{
    byteCount = qMax(0, byteCount);
    const bool reset = byteCount != m_byteCount;
    // The reset must begin before the row count changes and end after the other members are set,
    // because views read the model again when it ends.
    if (reset)
        beginResetModel();
    m_byteCount = byteCount;
    m_hasData = data != nullptr;
    m_data = data ? *data : QByteArray();
    m_ranges = std::move(ranges);
    if (reset) {
        endResetModel();
    } else if (m_byteCount > 0) {
        // Announcing the change instead of resetting keeps the current cell and the scroll position.
        Q_EMIT headerDataChanged(Qt::Vertical, 0, m_byteCount - 1);
        Q_EMIT dataChanged(index(0, 0), index(m_byteCount - 1, 7));
    }
}

BitMapView::BitMapView(QWidget *parent) : LumoraQt::TableView(parent), m_model(new Model(this))
{
    setModel(m_model);
    scrollDelegate()->setSmoothMode(LumoraQt::SmoothMode::NoSmooth);
    setAccessibleName(translated("报文位图"));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The current cell is separate from the selection, so keyPressEvent still has one to work on.
    setSelectionMode(QAbstractItemView::NoSelection);
    setShowGrid(false);
    setBorderVisible(true);
    setAlternatingRowColors(true);
    setWordWrap(false);
    setTextElideMode(Qt::ElideNone);
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    const QString sheet = QStringLiteral("QTableView::item { padding-left: 2px; padding-right: 2px; }");
    LumoraQt::LumoraStyleSheet::setCustomStyleSheet(this, sheet, sheet);
    horizontalHeader()->setMinimumSectionSize(32);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(24);
    verticalHeader()->setSectionsClickable(false);
    connect(this, &QAbstractItemView::clicked, this,
            [this](const QModelIndex &index) { Q_EMIT bitClicked(index.row() * 8 + 7 - index.column()); });
}

void BitMapView::setBits(int byteCount, const QByteArray *data, QList<BitRange> ranges, int focusBit)
{
    m_model->show(byteCount, data, std::move(ranges));
    // A bit past the last row is ignored as well: with 8 rows, bit 64 would lie in row 8.
    if (focusBit >= 0 && focusBit / 8 < m_model->rowCount()) {
        // A reset lays the rows out only later; the scroll range must be there now.
        executeDelayedItemsLayout();
        // The inverse mapping: bit 10 is row 1, column 7 - 2 = 5.
        scrollTo(m_model->index(focusBit / 8, 7 - focusBit % 8), QAbstractItemView::EnsureVisible);
    }
}

void BitMapView::setCanSignal(int byteCount, const QByteArray *data, const CanSignalDef *signal, int focusBit)
{
    QList<BitRange> ranges;
    if (signal) {
        const QColor colour = frameByteColor(FrameByteKind::Field, 1);
        // Single-bit ranges suit any layout, also one whose bit numbers do not run consecutively.
        for (int bit : signal->bitPositions())
            ranges.append(BitRange{bit, 1, colour});
    }
    setBits(byteCount, data, std::move(ranges), focusBit);
}

void BitMapView::keyPressEvent(QKeyEvent *event)
{
    const QModelIndex current = currentIndex();
    const int key = event->key();
    // Return, Enter and Space act like a click on the current cell; other keys go on to the base
    // class, which moves the current cell.
    if (current.isValid() && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
        Q_EMIT bitClicked(current.row() * 8 + 7 - current.column());
        event->accept();
        return;
    }
    LumoraQt::TableView::keyPressEvent(event);
}

} // namespace tmsl
