/*
 * Shows one area of a Modbus slave's store as address and value rows, with decoded map points in a
 * third column when a map is loaded. store() picks the source: the design copy while detached, the
 * bound slave while attached. rebuild fills the table and m_index, and showChange later rewrites
 * just the cells a change names and the annotations of the points they belong to. An edit goes to
 * the store first, and the cell is then rewritten from it. m_updating marks the widget's own cell
 * writes, which edited ignores because Qt reports them by the same signal.
 */
#include "widgets/tables/modbus_slave_table.h"

#include "comm/comm_hub.h"
#include "comm/modbus/modbus_slave.h"
#include "core/logic/value_format.h"
#include "core/protocol/data_route.h"
#include "core/protocol/modbus_area.h"
#include "core/text/translation.h"
#include "kit/view/item_views.h"
#include "runtime/runtime_context.h"
#include "widgets/ui_helpers.h"

#include <QHeaderView>
#include <QRegularExpression>
#include <QSet>
#include <QTableWidgetItem>
#include <QVBoxLayout>

namespace tmsl {

namespace {

constexpr Qt::ItemFlags kFixedCell = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
// The flag only permits editing; the table's edit triggers, set in rebuild, decide whether it can
// start.
constexpr Qt::ItemFlags kValueCell = Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;

// Sets the flag for as long as the guard lives.
class Updating {
public:
    explicit Updating(bool &flag) : m_flag(flag) { m_flag = true; }
    // Clears the flag instead of restoring its earlier value, so two guards must not be nested on
    // one flag.
    ~Updating() { m_flag = false; }
    Updating(const Updating &) = delete;
    Updating &operator=(const Updating &) = delete;

private:
    bool &m_flag;
};

} // namespace

ModbusSlaveTableWidget::ModbusSlaveTableWidget(const WidgetMeta &meta, QWidget *parent) : HmiWidget(meta, parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    m_table = new LumoraQt::TableWidget(this);
    m_table->setColumnCount(2);
    m_table->setHorizontalHeaderLabels({translated("地址"), translated("值")});
    m_table->verticalHeader()->setVisible(false);
    enableTableWordWrap(m_table, 32);
    QHeaderView *header = m_table->horizontalHeader();
    header->setMinimumSectionSize(56);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(true);
    m_table->setColumnWidth(0, 84);
    // Nothing can be edited until rebuild finds a store.
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(m_table);
    connect(m_table, &QTableWidget::itemChanged, this, &ModbusSlaveTableWidget::edited);
}

// Detaches here because onDetached rebuilds the table and needs this class's members alive.
ModbusSlaveTableWidget::~ModbusSlaveTableWidget() { detach(); }

// A null card means there is no single slave to show; ambiguous then picks which hint rebuild
// displays. The store is built from the card's properties, so edits change m_design and not the
// card; initialValues gives them back as text.
void ModbusSlaveTableWidget::showDesign(const QJsonObject *card, bool ambiguous, bool editable)
{
    m_ambiguous = ambiguous;
    m_editable = editable;
    if (card) {
        m_design = ModbusSlaveStore::fromProperties(*card);
        m_map = ModbusMap::loadAttachment(assetBaseDir(), card->value(QLatin1String("modbusMapFile")).toString());
    } else {
        m_design.reset();
        m_map.reset();
    }
    rebuild();
}

QString ModbusSlaveTableWidget::initialValues() const { return m_design ? m_design->initialValues() : QString(); }

// While attached there is no fallback to the design store: without a bound slave the result is
// null and rebuild shows a hint. The pointer is good only until the next binding or showDesign, so
// methods ask for it anew.
const ModbusSlaveStore *ModbusSlaveTableWidget::store() const
{
    if (context())
        return m_slave ? &m_slave->store() : nullptr;
    return m_design ? &*m_design : nullptr;
}

// An area text without a known prefix counts as holding registers.
QString ModbusSlaveTableWidget::table() const
{
    const QString code = ModbusArea::prefix(text("mbArea"));
    return code.isEmpty() ? QStringLiteral("hr") : code;
}

// The value 65535 shows as 65535, as -1 when signed and as 0xFFFF in hexadecimal; 10 is padded to
// 0x000A. Coils and discrete inputs show 0 or 1 whatever the format.
QString ModbusSlaveTableWidget::display(quint16 value) const
{
    const QString area = table();
    if (area == u"co" || area == u"di")
        return value ? QStringLiteral("1") : QStringLiteral("0");
    const QString format = text("displayFormat");
    if (format == u"有符号")
        return QString::number(qint16(value));
    if (format == u"十六进制")
        return QStringLiteral("0x") + QString::number(value, 16).rightJustified(4, u'0').toUpper();
    return QString::number(value);
}

// Reads back what display writes, in the same area and format. An empty result means the input is
// refused, and edited then restores the cell.
std::optional<quint16> ModbusSlaveTableWidget::parse(const QString &input) const
{
    const QString trimmed = input.trimmed();
    const QString area = table();
    if (area == u"co" || area == u"di") {
        if (trimmed == u"0")
            return 0;
        if (trimmed == u"1")
            return 1;
        return std::nullopt;
    }
    const QString format = text("displayFormat");
    if (format == u"十六进制") {
        QString digits = trimmed;
        // The prefix is optional, so 1F and 0x1F both give 31. A bare 0x leaves no digits and is
        // refused.
        if (digits.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
            digits.remove(0, 2);
        static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{1,4}$"));
        if (!hex.match(digits).hasMatch())
            return std::nullopt;
        return quint16(digits.toUInt(nullptr, 16));
    }
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
    if (!whole.match(trimmed).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qlonglong number = trimmed.toLongLong(&ok);
    // The pattern sets no limit on length, so a number too long for 64 bits fails here.
    if (!ok)
        return std::nullopt;
    if (format == u"有符号") {
        if (number < -32768 || number > 32767)
            return std::nullopt;
        // Negative input is stored as its two's complement: -1 becomes 65535, which display turns
        // back into -1.
        return quint16(qint16(number));
    }
    if (number < 0 || number > 65535)
        return std::nullopt;
    return quint16(number);
}

void ModbusSlaveTableWidget::rebuild()
{
    // Setting items emits itemChanged, which without the guard would send each filled cell through
    // edited as if typed.
    Updating updating(m_updating);
    // The hint row below merges two cells, and that span would otherwise cover the first value
    // cell of a filled table.
    m_table->clearSpans();
    m_table->setRowCount(0);
    m_index.clear();
    const int columns = m_map ? 3 : 2;
    m_table->setColumnCount(columns);
    if (m_map)
        m_table->setHorizontalHeaderItem(2, new QTableWidgetItem(translated("点名 / 物理值")));

    const ModbusSlaveStore *current = store();
    if (!current) {
        m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        m_table->setRowCount(1);
        auto *item = new QTableWidgetItem(m_ambiguous ? translated("请选择一个从站连接") : translated("没有从站链路卡片"));
        // Enabled only, so the hint can be neither selected nor edited.
        item->setFlags(Qt::ItemIsEnabled);
        m_table->setItem(0, 0, item);
        m_table->setSpan(0, 0, 1, 2);
        return;
    }
    // An attached table can be edited regardless of m_editable, which counts only for the design
    // view.
    m_table->setEditTriggers(context() || m_editable
                                 ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                 : QAbstractItemView::NoEditTriggers);

    const QString area = table();
    const ModbusSlaveStore::Area range = current->area(area);
    // The end is exclusive and computed in 64 bits so the sum cannot overflow. With start 100 and
    // count 10 it is 110: a point at 109 is listed, one at 110 is not.
    const qint64 end = qint64(range.start) + range.count;
    if (m_map) {
        for (int position = 0; position < m_map->points.size(); ++position) {
            const ModbusMapPoint &point = m_map->points.at(position);
            if (point.area != area || point.address < range.start || point.address >= end)
                continue;
            const int count = point.registerCount();
            // A point is listed under every register it covers, so a change to any of them finds
            // it. One with two registers at 100 is listed under 100 and 101.
            for (int offset = 0; offset < count; ++offset)
                m_index[point.address + offset].append(position);
        }
    }
    m_table->setRowCount(range.count);
    for (int row = 0; row < range.count; ++row) {
        const int address = range.start + row;
        auto *addressItem = new QTableWidgetItem(QString::number(address));
        addressItem->setFlags(kFixedCell);
        m_table->setItem(row, 0, addressItem);
        auto *valueItem = new QTableWidgetItem(display(current->value(area, address)));
        valueItem->setFlags(kValueCell);
        m_table->setItem(row, 1, valueItem);
        if (m_map) {
            auto *pointItem = new QTableWidgetItem();
            pointItem->setFlags(kFixedCell);
            m_table->setItem(row, 2, pointItem);
            // Comes after setItem because it writes into that item. It reads the registers from
            // the store, so the rows below need not exist yet.
            updateAnnotation(address);
        }
    }
}

// Writes one line for each point that starts at this address, such as several bits of one
// register. Addresses without such a point keep an empty cell.
void ModbusSlaveTableWidget::updateAnnotation(int address)
{
    const auto entry = m_index.constFind(address);
    const ModbusSlaveStore *current = store();
    if (entry == m_index.constEnd() || !m_map || !current)
        return;
    const QString area = table();
    QStringList lines;
    for (int position : *entry) {
        const ModbusMapPoint &point = m_map->points.at(position);
        // m_index also lists points that started at a lower address; their text belongs in the row
        // of their first register.
        if (point.address != address)
            continue;
        QString line = point.name;
        const int count = point.registerCount();
        // If the store does not hold all the point's registers, the name is shown without a value.
        if (count > 0 && current->contains(area, point.address, count)) {
            QList<quint16> registers;
            registers.reserve(count);
            for (int offset = 0; offset < count; ++offset)
                registers.append(current->value(area, qint64(point.address) + offset));
            // With register value 5 and bit 2, 5 >> 2 is 1 and the result is 1; bit 1 gives 0. The
            // mask keeps the shift within 16 bits.
            if (point.bit >= 0)
                registers[0] = (registers.at(0) >> (point.bit & 15)) & 1;
            const QString type = point.dataType == u"bool" ? QStringLiteral("uint16") : point.dataType;
            const QVariant raw = decodeModbusRegisters(registers, type, point.effectiveRegOrder(m_map->device),
                                                       point.scale, point.offset);
            const QVariant value =
                bindingDecimals(raw, point.decimals >= 0 ? QString::number(point.decimals) : QString());
            line += QStringLiteral(" · ") + value.toString();
            if (!point.unit.isEmpty())
                line += u' ' + point.unit;
        }
        lines.append(line);
    }
    if (lines.isEmpty())
        return;
    const int row = address - current->area(area).start;
    if (QTableWidgetItem *item = m_table->item(row, 2)) {
        // The flag is saved and restored because rebuild and showChange call this under their own
        // guard, which must still hold afterwards.
        const bool wasUpdating = m_updating;
        m_updating = true;
        item->setText(lines.join(u'\n'));
        item->setToolTip(lines.join(u'\n'));
        m_updating = wasUpdating;
    }
}

// m_index still holds positions in the dropped map, so a rebuild must follow before the index is
// used again. Both callers do this.
void ModbusSlaveTableWidget::releaseSlave()
{
    disconnect(m_slaveChanged);
    m_slaveChanged = {};
    m_slave.clear();
    m_map.reset();
}

// Runs on attaching, when the hub's slaves change and from apply. It binds only if the route
// matches exactly one slave; with none or several the table shows the matching hint.
void ModbusSlaveTableWidget::bindSlave()
{
    RuntimeContext *runtime = context();
    QList<ModbusSlave *> slaves;
    if (runtime) {
        const auto [card, endpoint] = receiveRoute();
        slaves = runtime->hub()->modbusSlaves(DataRoute{card, endpoint});
    }
    m_ambiguous = slaves.size() > 1;
    // The same slave keeps its connection and loaded map, but the table is still rebuilt because
    // the area or format may have changed.
    if (slaves.size() == 1 && slaves.first() == m_slave) {
        rebuild();
        return;
    }
    // The old connection goes first, or the previous slave's changes would still reach showChange.
    releaseSlave();
    if (slaves.size() == 1) {
        m_slave = slaves.first();
        m_map = ModbusMap::loadAttachment(runtime->assetBaseDir(), m_slave->settings().mapFile);
        m_slaveChanged = connect(m_slave, &ModbusSlave::changed, this, &ModbusSlaveTableWidget::showChange);
    }
    rebuild();
}

void ModbusSlaveTableWidget::showChange(const Message &message)
{
    const ModbusSlaveStore *current = store();
    if (!current)
        return;
    const QString area = table();
    // The message is matched by the function code that reads the shown area; changes to other
    // areas are ignored.
    if (message.value(QStringLiteral("fc")).toInt() != ModbusSlaveStore::readFunction(area))
        return;
    Updating updating(m_updating);
    const int start = current->area(area).start;
    QList<int> starts;
    QSet<int> seen;
    for (qsizetype i = 0; i < message.size(); ++i) {
        const QString &key = message.keyAt(i);
        if (!key.startsWith(area))
            continue;
        bool ok = false;
        // With area hr and start 100, the key hr103 gives address 103 and row 3.
        const QStringView rest = QStringView(key).mid(area.size());
        const int address = rest.toInt(&ok);
        // toInt accepts a sign, so the digit test is what refuses keys such as hr-5 or hr+5.
        if (!ok || rest.isEmpty() || !rest.front().isDigit())
            continue;
        // An address outside the shown range has no item and is skipped.
        QTableWidgetItem *item = m_table->item(address - start, 1);
        if (address < start || !item)
            continue;
        item->setText(display(current->value(area, address)));
        // Points are gathered first and annotated after the loop, so one whose two registers both
        // changed is decoded once. m_index has entries only if rebuild had a map, so m_map is set
        // here.
        for (int position : m_index.value(address)) {
            const int pointStart = m_map->points.at(position).address;
            if (!seen.contains(pointStart)) {
                seen.insert(pointStart);
                starts.append(pointStart);
            }
        }
    }
    for (int pointStart : std::as_const(starts))
        updateAnnotation(pointStart);
}

void ModbusSlaveTableWidget::edited(QTableWidgetItem *item)
{
    const ModbusSlaveStore *current = store();
    const bool attached = context() != nullptr;
    // Leaves out the widget's own writes, the address and point columns, and a design view that
    // may not be edited.
    if (m_updating || !current || !item || item->column() != 1 || (!attached && !m_editable))
        return;
    const QString area = table();
    const int address = current->area(area).start + item->row();
    const std::optional<quint16> value = parse(item->text());
    if (value && !attached) {
        m_design->write(area, address, {*value});
        // The design store has no slave to announce the write, so the change message is made here
        // and shown directly.
        showChange(m_design->changeMessage(1, area, {address}));
        return;
    }
    // The slave announces a successful write, which rewrites the cell in the display format.
    if (value && attached && m_slave && m_slave->write(area, address, {*value}))
        return;
    // Reached when the input was refused or the write failed: the typed text is replaced by the
    // stored value. store() is asked again because the write attempt lies in between.
    Updating updating(m_updating);
    if (const ModbusSlaveStore *now = store())
        item->setText(display(now->value(area, address)));
}

// Attached, the route may have changed along with the other properties, so the slave is looked up
// again; bindSlave rebuilds the table itself.
void ModbusSlaveTableWidget::apply()
{
    if (context())
        bindSlave();
    else
        rebuild();
}

void ModbusSlaveTableWidget::onAttached()
{
    RuntimeContext *runtime = context();
    if (runtime)
        keepConnection(connect(runtime->hub(), &CommHub::slavesChanged, this, &ModbusSlaveTableWidget::bindSlave));
    // The signal reports later changes only, so the slaves already there are bound by this direct
    // call.
    bindSlave();
}

void ModbusSlaveTableWidget::onDetached()
{
    // The slave and the flag are reset first, because rebuild reads both.
    releaseSlave();
    m_ambiguous = false;
    rebuild();
}

} // namespace tmsl
