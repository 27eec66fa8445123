/*
 * Imports signals of a DBC file as device data points bound to one CAN card and channel. The
 * dialog works on a snapshot of the project: the card decides the channels, the channel decides
 * the file, and the parsed database becomes one table row per signal, with the name of its point
 * already settled. Filters, check marks and grouping then work on those rows, whose cells come
 * from a block allocator of their own. On acceptance commit() runs as the validator: it compares
 * the live project with what the preview was built from and writes the points, their groups and a
 * newly chosen file in one edit. If the two no longer agree, no points are written and the preview
 * is rebuilt from a new snapshot.
 */
#include "designer/import/dbc_point_import_dialog.h"

#include "core/can/can_channels.h"
#include "core/can/dbc.h"
#include "core/catalog/widget_tree.h"
#include "core/document/project.h"
#include "core/logic/data_points.h"
#include "core/logic/project_logic.h"
#include "core/protocol/data_route.h"
#include "core/text/translation.h"
#include "core/text/vocabulary.h"
#include "designer/can/can_sources.h"
#include "designer/commands/project_edits.h"
#include "kit/button/button.h"
#include "kit/combo/combo_box.h"
#include "kit/combo/editable_combo_box.h"
#include "kit/edit/line_edit.h"
#include "kit/label/label.h"
#include "kit/toggle/check_box.h"
#include "kit/view/item_views.h"
#include "runtime/app_dialog.h"
#include "widgets/file_dialogs.h"
#include "widgets/ui_helpers.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QSet>
#include <QSignalBlocker>
#include <QTableWidgetItem>

#include <cstddef>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace tmsl {

namespace {
// The Modbus import has a dialog class of the same name; a unity batch may hold both files.
namespace dbc_import {

// The header labels and the width array in the constructor are listed in this order and must be
// changed together with it. ColumnCount is the number of columns, not a column.
enum Column : int {
    MessageColumn = 0,
    SignalColumn,
    KeyColumn,
    UnitColumn,
    BitsColumn,
    NameColumn,
    GroupColumn,
    StatusColumn,
    ColumnCount,
};

constexpr int kRowHeight = 36;

// Meant for ASCII keys: other bytes would be read as Latin-1, not as UTF-8.
QString jsonKey(const char *key)
{
    return QString::fromLatin1(key);
}

// The names the project's points hold, trimmed: the project refuses two points whose names differ
// only by blanks around them, so " Speed" takes "Speed" too.
QSet<QString> takenPointNames(const Project &project)
{
    QSet<QString> names;
    const QStringList stored = dataPointNames(project.logic);
    for (const QString &name : stored)
        names.insert(name.trimmed());
    return names;
}

// The keys of the DBC signals already imported as device points of exactly this card and channel.
QSet<QString> importedKeys(const Project &project, const DataRoute &route)
{
    QSet<QString> keys;
    const QJsonArray points = project.logic.value(jsonKey("points")).toArray();
    for (const QJsonValue &value : points) {
        const QJsonObject point = value.toObject();
        if (!isDeviceDataPoint(point))
            continue;
        // Card and endpoint must both match, so a signal imported for one channel can still be
        // imported for another channel of the same card.
        const QJsonObject binding = point.value(jsonKey("binding")).toObject();
        if (binding.value(jsonKey("parseMode")).toString() == ParseMode::CanField
            && binding.value(jsonKey("sourceCardId")).toString() == route.linkId
            && binding.value(jsonKey("sourceEndpoint")).toString() == route.endpoint)
            keys.insert(binding.value(jsonKey("key")).toString());
    }
    return keys;
}

// Records file as the DBC file of the route's channel (or of the card without channels), but only
// while the card still holds what was read here, so a concurrent change is never overwritten.
bool associateFile(Project &project, const DataRoute &route, const QString &file)
{
    QJsonObject properties;
    visitWidgets(project.widgets, [&](const QJsonObject &widget) {
        if (widget.value(jsonKey("id")).toString() != route.linkId)
            return true;
        properties = widget.value(jsonKey("properties")).toObject();
        return false;
    });
    const QString type = WidgetType::CanConfigCard;
    // A route without an endpoint means that the card itself carries the file; otherwise the file
    // sits in one entry of its channel list.
    if (route.endpoint.isEmpty())
        return replaceCardProperty(project.widgets, route.linkId, type, jsonKey("dbcFile"),
                                   properties.value(jsonKey("dbcFile")), file);

    const QJsonValue before = properties.value(jsonKey("canChannels"));
    QJsonArray channels = before.toArray();
    const QList<CanChannelTarget> targets = configuredCanChannels(properties);
    // Target i is taken to describe entry i of the stored array. Both sizes are tested because the
    // two lists come from different places and may differ in length.
    for (qsizetype i = 0; i < targets.size() && i < channels.size(); ++i) {
        if (targets.at(i).id != route.endpoint)
            continue;
        // Reading from a QJsonArray yields a copy, so the changed entry has to be put back. The
        // array is then exchanged as a whole, with the one read above as the expected old value.
        QJsonObject entry = channels.at(i).toObject();
        entry.insert(jsonKey("dbcFile"), file);
        channels.replace(i, entry);
        return replaceCardProperty(project.widgets, route.linkId, type, jsonKey("canChannels"), before, channels);
    }
    // The channel is not in the card's list; commit() then gives up without writing any points.
    return false;
}

// A preview cell whose tooltip is always its text. Tens of thousands of them are made at once, so
// the cell holds its first text (and check state) itself: the item's own list of roles would cost
// every cell one more allocation to make and to free. A later change goes through the item as
// usual, so the view and the item-changed signal hear of it.
class PreviewCell : public QTableWidgetItem {
public:
    explicit PreviewCell(const QString &text) : m_text(text) {}
    PreviewCell(const QString &text, Qt::CheckState check) : m_text(text), m_check(check), m_checkable(true) {}

    // The table and its delegate read cells through this virtual method, so members can stand in
    // for the item's own roles. A cell made without a check state falls through to the base for
    // that role, which holds none, and so gets no check box.
    QVariant data(int role) const override
    {
        if (role == Qt::DisplayRole || role == Qt::EditRole || role == Qt::ToolTipRole)
            return m_text;
        if (role == Qt::CheckStateRole && m_checkable)
            return int(m_check);
        return QTableWidgetItem::data(role);
    }

    void setData(int role, const QVariant &value) override
    {
        // The tooltip role is left out on purpose of both flags: such a write reaches the base,
        // but data() goes on answering that role with m_text.
        const bool text = role == Qt::DisplayRole || role == Qt::EditRole;
        const bool check = role == Qt::CheckStateRole;
        // An unchanged value changes nothing, as the item's own would not.
        if ((text || (check && m_checkable)) && data(role) == value)
            return;
        if (text)
            m_text = value.toString();
        // A first check state turns a plain cell into a checkable one. The shortcut above does not
        // apply to it while m_checkable is false, so even Unchecked gets through and makes the box
        // appear.
        if (check) {
            m_check = Qt::CheckState(value.toInt());
            m_checkable = true;
        }
        // Must come after the members are set: the base notifies the table, whose item-changed
        // signal leads to updateCount(), and that reads isChecked() at once.
        QTableWidgetItem::setData(role, value);
    }

    // text() and checkState() without a QVariant, for the loops over every row.
    const QString &shownText() const { return m_text; }
    bool isChecked() const { return m_checkable && m_check == Qt::Checked; }

    // From the cell blocks below; the table deletes its cells one by one as usual.
    static void *operator new(std::size_t size);
    // The table deletes its cells through QTableWidgetItem pointers. The virtual destructor of
    // that class makes such a delete end here, and so return the slot to its block.
    static void operator delete(void *cell);

private:
    QString m_text;
    Qt::CheckState m_check = Qt::Unchecked;
    bool m_checkable = false;
};

// A preview makes and frees tens of thousands of cells at once. They are carved out of blocks of
// many, so that each costs no call into the allocator, and freeing them leaves the allocator no
// swarm of small chunks to merge later (which costs it more than the frees themselves). A block
// is given back with its last cell. Cells live on the GUI thread only, as their table does.
namespace cell_blocks {

// Taken counts the slots handed out and never goes down; live counts the cells not yet freed. A
// block with 1024 taken and 3 live gives out nothing more, but stays allocated until those 3 are
// gone.
struct Block {
    int taken = 0;
    int live = 0;
};

constexpr int kCellsPerBlock = 1024;
// Each slot holds its block's address in front of the cell, padded to keep the cell aligned.
constexpr std::size_t kOwnerBytes = 16;
// Adding 15 and clearing the low four bits rounds up to a multiple of 16: a Block of 8 bytes gives
// 23, then 16.
constexpr std::size_t kHeaderBytes = (sizeof(Block) + 15) & ~std::size_t(15);
// Rounded in the same way, so that each following slot starts at a multiple of 16 again: a cell of
// 56 bytes would need 16 + 56 = 72 and get 80.
constexpr std::size_t kSlotBytes = (kOwnerBytes + sizeof(PreviewCell) + 15) & ~std::size_t(15);
// Cells start at multiples of 16 within the block, so a cell type with a stricter alignment would
// need a larger kOwnerBytes and another rounding.
static_assert(alignof(PreviewCell) <= kOwnerBytes);

// The block that the next cells come from; null before the first and after it was given back.
Block *current = nullptr;

void *take(std::size_t size)
{
    // The size differs when a class derived from PreviewCell inherits this operator. The null
    // owner in front of the cell tells give() to release that slot alone.
    if (size != sizeof(PreviewCell)) {
        // Not a preview cell of this size: a slot of its own, without a block.
        auto *slot = static_cast<char *>(::operator new(kOwnerBytes + size));
        *reinterpret_cast<Block **>(slot) = nullptr;
        return slot + kOwnerBytes;
    }
    // A full block is simply let go of here. It is not lost, because each of its cells carries its
    // address and the last one to be freed releases it.
    if (!current || current->taken == kCellsPerBlock)
        current = new (::operator new(kHeaderBytes + kCellsPerBlock * kSlotBytes)) Block;
    // Slots lie one after the other behind the header: with 3 taken, the next one starts at
    // kHeaderBytes + 3 * kSlotBytes.
    char *slot = reinterpret_cast<char *>(current) + kHeaderBytes + std::size_t(current->taken) * kSlotBytes;
    ++current->taken;
    ++current->live;
    *reinterpret_cast<Block **>(slot) = current;
    return slot + kOwnerBytes;
}

void give(void *cell)
{
    if (!cell)
        return;
    // Steps back over the distance that take() added, to the owner's address in front of the cell.
    char *slot = static_cast<char *>(cell) - kOwnerBytes;
    Block *owner = *reinterpret_cast<Block **>(slot);
    if (!owner) {
        ::operator delete(slot);
        return;
    }
    // Slots are never handed out twice: under the address sanitizer a freed cell stays poisoned,
    // so a use after free is still caught inside its block.
#if defined(__SANITIZE_ADDRESS__)
    ASAN_POISON_MEMORY_REGION(cell, sizeof(PreviewCell));
#endif
    // The block goes once no cell in it is alive, even if it was not yet full: after 10 cells
    // taken and 10 freed it is released.
    if (--owner->live > 0)
        return;
    // Without this the next take() would carve a cell out of memory already given back.
    if (owner == current)
        current = nullptr;
    // The block was constructed in raw memory, so its destructor is called by hand and the memory
    // released separately below.
    owner->~Block();
#if defined(__SANITIZE_ADDRESS__)
    // The freed cells left poisoned ranges all over the block, so the whole of it is unpoisoned
    // before the allocator gets it back.
    ASAN_UNPOISON_MEMORY_REGION(owner, kHeaderBytes + kCellsPerBlock * kSlotBytes);
#endif
    ::operator delete(owner);
}

} // namespace cell_blocks

void *PreviewCell::operator new(std::size_t size)
{
    return cell_blocks::take(size);
}

void PreviewCell::operator delete(void *cell)
{
    cell_blocks::give(cell);
}

// The caller owns the cell until setItem() passes it to the table, which deletes it from then on.
QTableWidgetItem *cellItem(const QString &text)
{
    return new PreviewCell(text);
}

// Reloading is a chain in which each step ends by calling the next: setChannels(), loadSource(),
// populate(), filter(), updateCount(). Entering it at any point therefore refreshes everything
// behind that point. The dialog reads its own copy of the project; the live one is reached through
// edits alone.
class ImportDialog : public AppDialog {
public:
    ImportDialog(const ProjectEdits &handle, const DataRoute &route, QWidget *parent);

    void setChannels(const QString &channel);
    void loadSource();
    void populate();
    void filter();
    void updateCount();
    void updateGroups();
    bool commit();

    void browse();
    void checkVisible();
    void uncheckAll();

    // Filled by a successful commit() and read by importDbcPoints() once the dialog has closed.
    QStringList createdNames;

private:
    // A file picked by the user goes before the one stored for the channel, until loadSource()
    // clears that choice.
    QString dbcPath() const { return browsedFile.isEmpty() ? channelDbc : browsedFile; }
    DataRoute selectedRoute() const { return DataRoute{selectedValue(cardBox), selectedValue(channelBox)}; }
    // Every cell of the table is a PreviewCell.
    QString rowText(int row, int column) const
    {
        // The cast is unchecked, so an item of another class in this table would be undefined
        // behaviour. A cell not set yet reads as an empty text.
        const QTableWidgetItem *item = table->item(row, column);
        return item ? static_cast<const PreviewCell *>(item)->shownText() : QString();
    }
    bool rowChecked(int row) const
    {
        const QTableWidgetItem *item = table->item(row, MessageColumn);
        return item && static_cast<const PreviewCell *>(item)->isChecked();
    }
    bool rowCheckable(int row) const
    {
        const QTableWidgetItem *item = table->item(row, MessageColumn);
        return item && item->flags().testFlag(Qt::ItemIsUserCheckable);
    }
    // The group of a new point of this message under the current grouping choice.
    QString groupFor(const QString &message) const
    {
        // Also asked in commit(), so the group that is written follows the controls at that
        // moment. An empty result means no group.
        return autoGroup->isChecked() ? message : groupBox->currentText().trimmed();
    }

    ProjectEdits edits;
    // A snapshot, replaced after a failed commit(). Edits made elsewhere while the dialog is open
    // do not show up in it.
    Project project;
    LumoraQt::ComboBox *cardBox = nullptr;
    LumoraQt::ComboBox *channelBox = nullptr;
    LumoraQt::ComboBox *messageFilter = nullptr;
    LumoraQt::EditableComboBox *groupBox = nullptr;
    LumoraQt::LineEdit *searchEdit = nullptr;
    LumoraQt::BodyLabel *sourceLabel = nullptr;
    LumoraQt::BodyLabel *statusLabel = nullptr;
    LumoraQt::CheckBox *autoGroup = nullptr;
    LumoraQt::TableWidget *table = nullptr;
    LumoraQt::PushButton *browseButton = nullptr;
    // Kept beyond populate() because commit() compares it with a fresh lookup, to notice that the
    // file's contents are no longer those of the preview.
    CanDatabasePtr database;
    QString browsedFile;
    // The file stored for the channel when the preview was built, in the form the project holds
    // it; commit() requires it to be unchanged.
    QString channelDbc;
    // While this is not empty it takes the place of the counts in the status line and keeps the
    // import button disabled.
    QString problem;
};

ImportDialog::ImportDialog(const ProjectEdits &handle, const DataRoute &route, QWidget *parent)
    : AppDialog(translated("从 DBC 批量导入数据点"), parent), edits(handle), project(handle.snapshot())
{
    setObjectName(QStringLiteral("dbcPointImportDialog"));
    setPreferredSize(QSize(1160, 770));
    QWidget *panel = widget();

    auto *source = new QGridLayout;
    source->setColumnStretch(1, 1);
    source->setColumnStretch(3, 1);
    cardBox = new LumoraQt::ComboBox(panel);
    cardBox->setObjectName(QStringLiteral("dbcImportCard"));
    channelBox = new LumoraQt::ComboBox(panel);
    channelBox->setObjectName(QStringLiteral("dbcImportEndpoint"));
    source->addWidget(new LumoraQt::BodyLabel(translated("CAN 连接卡"), panel), 0, 0);
    source->addWidget(cardBox, 0, 1);
    source->addWidget(new LumoraQt::BodyLabel(translated("逻辑子通道"), panel), 0, 2);
    source->addWidget(channelBox, 0, 3);
    browseButton = new LumoraQt::PushButton(translated("选择 DBC 文件…"), panel);
    browseButton->setObjectName(QStringLiteral("browseImportDbc"));
    // Paths and DBC texts are never markup.
    sourceLabel = new LumoraQt::BodyLabel(panel);
    sourceLabel->setObjectName(QStringLiteral("dbcImportSource"));
    sourceLabel->setTextFormat(Qt::PlainText);
    sourceLabel->setWordWrap(true);
    source->addWidget(browseButton, 1, 0);
    source->addWidget(sourceLabel, 1, 1, 1, 3);
    viewLayout()->addLayout(source);

    auto *filters = new QHBoxLayout;
    searchEdit = new LumoraQt::LineEdit(panel);
    searchEdit->setObjectName(QStringLiteral("dbcImportSearch"));
    searchEdit->setPlaceholderText(translated("搜索报文、信号或完整键"));
    searchEdit->setClearButtonEnabled(true);
    messageFilter = new LumoraQt::ComboBox(panel);
    messageFilter->setObjectName(QStringLiteral("dbcMessageFilter"));
    auto *selectVisible = new LumoraQt::PushButton(translated("全选可见"), panel);
    selectVisible->setObjectName(QStringLiteral("dbcSelectVisible"));
    auto *clearSelection = new LumoraQt::PushButton(translated("清空选择"), panel);
    clearSelection->setObjectName(QStringLiteral("dbcClearSelection"));
    filters->addWidget(searchEdit, 1);
    filters->addWidget(messageFilter);
    filters->addWidget(selectVisible);
    filters->addWidget(clearSelection);
    viewLayout()->addLayout(filters);

    table = new LumoraQt::TableWidget(panel);
    table->setObjectName(QStringLiteral("dbcImportSignals"));
    configureTablePanel(table, kRowHeight);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setColumnCount(ColumnCount);
    table->setHorizontalHeaderLabels({translated("报文"), translated("信号名称"), translated("完整键"), translated("单位"),
                                      translated("起始位 / 位长"), translated("新点名称"), translated("分类"),
                                      translated("导入状态")});
    QHeaderView *header = table->horizontalHeader();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setSectionResizeMode(KeyColumn, QHeaderView::Stretch);
    // The 0 belongs to the key column, which stretches over the remaining width and is skipped in
    // the loop below.
    const int widths[ColumnCount] = {168, 136, 0, 66, 108, 146, 144, 132};
    for (int column = 0; column < ColumnCount; ++column)
        if (column != KeyColumn)
            table->setColumnWidth(column, widths[column]);
    viewLayout()->addWidget(table, 1);

    auto *grouping = new QHBoxLayout;
    autoGroup = new LumoraQt::CheckBox(translated("按报文名称自动设置分类"), panel);
    autoGroup->setObjectName(QStringLiteral("dbcAutoGroup"));
    autoGroup->setChecked(true);
    groupBox = new LumoraQt::EditableComboBox(panel);
    groupBox->setObjectName(QStringLiteral("dbcImportGroup"));
    // The empty first entry lets the user choose no group at all.
    groupBox->addItem(QString());
    const QStringList groups = dataPointGroups(project.logic);
    for (const QString &group : groups)
        groupBox->addItem(group);
    groupBox->setPlaceholderText(translated("统一分类（可留空）"));
    // Matches the check mark set above. The toggled signal that keeps the two in step is connected
    // further down, so the first state has to be set by hand.
    groupBox->setEnabled(false);
    grouping->addWidget(autoGroup);
    grouping->addWidget(groupBox, 1);
    viewLayout()->addLayout(grouping);

    statusLabel = new LumoraQt::BodyLabel(panel);
    statusLabel->setObjectName(QStringLiteral("dbcImportStatus"));
    statusLabel->setTextFormat(Qt::PlainText);
    statusLabel->setWordWrap(true);
    viewLayout()->addWidget(statusLabel);

    yesButton()->setText(translated("导入所选数据点"));

    // The sources come one per channel, so a card with two channels turns up twice but must be
    // listed once.
    QSet<QString> cards;
    const QList<CanSignalSource> sources = designerCanSources(project.widgets, DataRoute{});
    for (const CanSignalSource &found : sources) {
        if (cards.contains(found.cardId))
            continue;
        cards.insert(found.cardId);
        cardBox->addItem(found.cardId, QIcon(), found.cardId);
    }
    selectValue(cardBox, route.linkId);
    browseButton->setEnabled(cardBox->count() > 0);

    // Called before the signals are connected, so that the preview is built once for the given
    // route and not again for each box being filled.
    setChannels(route.endpoint);

    // The channel of the previous card means nothing on the new one, so none is asked for.
    connect(cardBox, &LumoraQt::ComboBox::currentIndexChanged, this, [this] { setChannels(QString()); });
    connect(channelBox, &LumoraQt::ComboBox::currentIndexChanged, this, [this] { loadSource(); });
    connect(browseButton, &QPushButton::clicked, this, [this] { browse(); });
    connect(searchEdit, &QLineEdit::textChanged, this, [this] { filter(); });
    connect(messageFilter, &LumoraQt::ComboBox::currentIndexChanged, this, [this] { filter(); });
    connect(selectVisible, &QPushButton::clicked, this, [this] { checkVisible(); });
    connect(clearSelection, &QPushButton::clicked, this, [this] { uncheckAll(); });
    connect(autoGroup, &QCheckBox::toggled, this, [this](bool checked) {
        groupBox->setEnabled(!checked);
        updateGroups();
    });
    connect(groupBox, &LumoraQt::EditableComboBox::currentTextChanged, this, [this] { updateGroups(); });
    // Catches single check marks set by the user. Code that changes many cells blocks this signal
    // and, where the counts can change, calls updateCount() once itself.
    connect(table, &QTableWidget::itemChanged, this, [this] { updateCount(); });
    setValidator([this] { return commit(); });
}

void ImportDialog::setChannels(const QString &channel)
{
    {
        // Clearing and filling the box moves its current index, and each move would load a DBC
        // file for a passing state. The single loadSource() after this scope replaces them.
        const QSignalBlocker blocker(channelBox);
        channelBox->clear();
        const QList<CanSignalSource> sources =
            designerCanSources(project.widgets, DataRoute{selectedValue(cardBox), QString()});
        for (const CanSignalSource &found : sources)
            channelBox->addItem(found.channel.isEmpty() ? translated("单通道") : found.label, QIcon(), found.channel);
        selectValue(channelBox, channel);
    }
    loadSource();
}

// Starts over from the file stored for the selected route. A browsed file was picked for the
// earlier selection, so it is dropped first; otherwise dbcPath() would go on preferring it.
void ImportDialog::loadSource()
{
    browsedFile.clear();
    const QList<CanSignalSource> sources = designerCanSources(project.widgets, selectedRoute());
    channelDbc = sources.isEmpty() ? QString()
                                   : sources.constFirst().properties.value(jsonKey("dbcFile")).toString();
    populate();
}

// Rebuilds the table from the current path, so manual check marks do not survive it: signals not
// yet imported come back checked, the others unchecked.
void ImportDialog::populate()
{
    QString problemText;
    const QString path = dbcPath();
    database = designerCanDatabase(&project, path, &problemText);
    const QString shown = path.trimmed().isEmpty() ? translated("此通道尚未关联 DBC 文件") : path;
    sourceLabel->setText(shown);
    lumoraToolTip(sourceLabel, shown);

    {
        // Neither the filling of the table nor that of the message box may start updateCount() or
        // filter() on half a preview; filter() is called once at the end of this scope.
        const QSignalBlocker tableBlocker(table);
        const QSignalBlocker filterBlocker(messageFilter);
        messageFilter->clear();
        // Deletes the old cells and takes their hidden rows along, so a filter is worked out anew
        // for the new rows.
        table->setRowCount(0);

        const QSet<QString> existing = importedKeys(project, selectedRoute());
        QSet<QString> taken = takenPointNames(project);
        // The first entry has no value, which filter() reads as an empty message and takes for no
        // restriction.
        QList<LumoraQt::ComboItem> messages{{translated("全部报文"), QIcon(), QVariant(), true}};
        if (database) {
            // Counted in advance so that the table is resized once, and not grown row by row.
            int rows = 0;
            for (const CanMessageDef &message : database->messages)
                rows += int(message.signalDefs.size());
            table->setRowCount(rows);
            // Every new row takes a name.
            taken.reserve(taken.size() + rows);
            // Messages that share a name get one entry in the filter, which compares by name and
            // so shows the rows of them all.
            QSet<QString> listed;
            const QString skipped = translated("已存在（跳过）");
            const QString pending = translated("待导入");
            const QString renamed = translated("已调整点名");
            int row = 0;
            // Messages lay their signals out alike, so a few start bit and length texts serve all
            // rows.
            QHash<QPair<qint32, qint32>, QString> bitsTexts;
            // Rows with the same bits share one string: QString is implicitly shared, so copying
            // it into a cell does not copy its characters.
            const auto bitsText = [&bitsTexts](const CanSignalDef &signal) {
                const QPair<qint32, qint32> bits{signal.startBit, signal.length};
                auto found = bitsTexts.constFind(bits);
                if (found == bitsTexts.constEnd()) {
                    found = bitsTexts.insert(bits, QStringLiteral("%1 / %2").arg(QString::number(signal.startBit),
                                                                                QString::number(signal.length)));
                }
                return *found;
            };
            // Each cell set tells the view, its headers and the row-height watcher of its change
            // (160,000 times for 20,000 rows); one change over the filled rows afterwards tells
            // them the same.
            QAbstractItemModel *model = table->model();
            QSignalBlocker modelBlocker(model);
            for (const CanMessageDef &message : database->messages) {
                if (message.signalDefs.isEmpty())
                    continue;
                if (!listed.contains(message.name)) {
                    listed.insert(message.name);
                    messages.append({message.name, QIcon(), message.name, true});
                }
                const QString group = groupFor(message.name);
                for (const CanSignalDef &signal : message.signalDefs) {
                    // The full key, such as "Engine.Speed", has the form that commit() stores in
                    // the binding and importedKeys() reads back. Both sides must keep it, or
                    // imported signals would be offered again.
                    const QString key = message.name + QLatin1Char('.') + signal.name;
                    QString name;
                    QString status;
                    QTableWidgetItem *check = nullptr;
                    // An imported signal keeps its row for information, but gets no point name.
                    // updateGroups() recognises such rows by that empty name.
                    if (existing.contains(key)) {
                        status = skipped;
                        check = new PreviewCell(message.name, Qt::Unchecked);
                        // An item is user-checkable by default, so the flag has to be taken away.
                        // The box is still drawn, and rowCheckable() keeps the bulk buttons off
                        // it.
                        check->setFlags(check->flags() & ~Qt::ItemIsUserCheckable);
                    } else {
                        name = signal.name;
                        // The plain signal name comes first, then the message name in front, then
                        // a counter. If "Speed" is taken, message "Engine" tries "Engine_Speed",
                        // then "Engine_Speed_2", "Engine_Speed_3" and so on until one is free.
                        if (taken.contains(name)) {
                            const QString base = message.name + QLatin1Char('_') + signal.name;
                            name = base;
                            for (int counter = 2; taken.contains(name); ++counter)
                                name = base + QLatin1Char('_') + QString::number(counter);
                        }
                        // Reserves the name for this row, so that a later signal of the same name
                        // is given another one.
                        taken.insert(name);
                        status = name == signal.name ? pending : renamed;
                        check = new PreviewCell(message.name, Qt::Checked);
                        check->setFlags(check->flags() | Qt::ItemIsUserCheckable);
                    }
                    table->setItem(row, MessageColumn, check);
                    table->setItem(row, SignalColumn, cellItem(signal.name));
                    table->setItem(row, KeyColumn, cellItem(key));
                    table->setItem(row, UnitColumn, cellItem(signal.unit));
                    table->setItem(row, BitsColumn, cellItem(bitsText(signal)));
                    table->setItem(row, NameColumn, cellItem(name));
                    table->setItem(row, GroupColumn, cellItem(name.isEmpty() ? QString() : group));
                    table->setItem(row, StatusColumn, cellItem(status));
                    ++row;
                }
            }
            // Has to come before the emit below, which the blocker would otherwise swallow,
            // leaving the view unaware of the filled cells.
            modelBlocker.unblock();
            if (row > 0)
                Q_EMIT model->dataChanged(model->index(0, 0), model->index(row - 1, model->columnCount() - 1));
        }
        messageFilter->insertComboItems(0, messages);
        messageFilter->setCurrentIndex(0);

        problem = problemText;
        // Without a card there is no route to import for, so this message replaces whatever the
        // lookup reported.
        if (cardBox->count() == 0)
            problem = translated("请先在画布添加 CAN 连接卡");
        filter();
    }
}

// Hides rows but leaves their check marks alone: a checked row that is filtered out still counts
// as selected, and commit() imports it.
void ImportDialog::filter()
{
    const QString text = searchEdit->text().trimmed();
    const QString message = selectedValue(messageFilter);
    // Nothing to hide and nothing hidden, as after a rebuild: every row stays shown.
    if (text.isEmpty() && message.isEmpty() && table->verticalHeader()->hiddenSectionCount() == 0) {
        updateCount();
        return;
    }
    // An empty text is in every key, so the keys are read only for a search.
    for (int row = 0; row < table->rowCount(); ++row) {
        // A row must pass both filters. The message has to match exactly, the search text may
        // stand anywhere in the key and in any case, so "speed" finds "Engine.Speed".
        const bool hidden = (!message.isEmpty() && rowText(row, MessageColumn) != message)
                            || (!text.isEmpty() && !rowText(row, KeyColumn).contains(text, Qt::CaseInsensitive));
        if (table->isRowHidden(row) != hidden)
            table->setRowHidden(row, hidden);
    }
    updateCount();
}

// Counts the whole table each time, so a loop over many rows should block the item signal and call
// this once at its end.
void ImportDialog::updateCount()
{
    int checked = 0;
    const int rows = table->rowCount();
    const int hidden = table->verticalHeader()->hiddenSectionCount();
    int visible = hidden == 0 ? rows : 0;
    for (int row = 0; row < rows; ++row) {
        if (rowChecked(row))
            ++checked;
        if (hidden != 0 && !table->isRowHidden(row))
            ++visible;
    }
    // The three numbers go into one arg() call, which replaces all the places at once.
    statusLabel->setText(problem.isEmpty() ? translated("可见 %1 / 共 %2 个信号，已选 %3 项")
                                                 .arg(QString::number(visible), QString::number(rows),
                                                      QString::number(checked))
                                           : problem);
    yesButton()->setEnabled(checked >= 1 && problem.isEmpty());
}

void ImportDialog::checkVisible()
{
    {
        // Otherwise each mark would set off a full updateCount(), making the work grow with the
        // square of the rows. Only the table's own signals are blocked; the model still tells the
        // view to repaint.
        const QSignalBlocker blocker(table);
        for (int row = 0; row < table->rowCount(); ++row)
            if (rowCheckable(row) && !table->isRowHidden(row))
                table->item(row, MessageColumn)->setCheckState(Qt::Checked);
    }
    updateCount();
}

// Unlike checkVisible() this also reaches rows hidden by a filter, so no selection stays behind
// unseen.
void ImportDialog::uncheckAll()
{
    {
        const QSignalBlocker blocker(table);
        for (int row = 0; row < table->rowCount(); ++row)
            if (rowCheckable(row))
                table->item(row, MessageColumn)->setCheckState(Qt::Unchecked);
    }
    updateCount();
}

// Brings the group column in line with the grouping choice. The signal is blocked because groups
// do not affect the counts.
void ImportDialog::updateGroups()
{
    const QSignalBlocker blocker(table);
    for (int row = 0; row < table->rowCount(); ++row) {
        // Already imported signals have no new name and keep their empty group.
        if (rowText(row, NameColumn).isEmpty())
            continue;
        const QString group = groupFor(rowText(row, MessageColumn));
        table->item(row, GroupColumn)->setText(group);
    }
}

void ImportDialog::browse()
{
    const QString folder = project.assetBaseDir();
    const FileDialogs &dialogs = fileDialogs();
    // With no dialog function set, the empty result is handled like a cancelled choice.
    const QString chosen = dialogs.openFileName ? dialogs.openFileName(this, translated("选择 DBC 文件"), folder,
                                                                       translated("DBC 文件 (*.dbc)"))
                                                : QString();
    if (chosen.isEmpty())
        return;
    const QString absolute = QFileInfo(chosen).absoluteFilePath();
    // A project that has not been saved has no place of its own to be relative to, so the full
    // path is kept.
    if (project.filePath.isEmpty()) {
        browsedFile = absolute;
    } else {
        // Files below the project's folder are stored relative to it, the rest in full: from
        // /work/demo, /work/demo/can/a.dbc becomes can/a.dbc, while /work/a.dbc would become
        // ../a.dbc and stays absolute.
        const QString relative = QDir(folder).relativeFilePath(absolute);
        browsedFile = relative.startsWith(QLatin1String("../")) ? absolute : relative;
    }
    // Not loadSource(), which would clear the file just chosen.
    populate();
}

// Returns true only once the points are written; false keeps the dialog open with a rebuilt
// preview. An early return inside the edit leaves applied at false, and that is how each failed
// check is reported.
bool ImportDialog::commit()
{
    const QString card = selectedValue(cardBox);
    const QString channel = selectedValue(channelBox);
    const DataRoute route{card, channel};
    bool applied = false;
    edits.apply(
        [&](Project &live) {
            // Everything the preview was built from must still hold in the live project.
            const QList<CanSignalSource> sources = designerCanSources(live.widgets, route);
            if (sources.size() != 1 || sources.constFirst().cardId != card || sources.constFirst().channel != channel)
                return;
            if (sources.constFirst().properties.value(jsonKey("dbcFile")).toString() != channelDbc)
                return;
            // Looks the file up again through the live project. A result other than the one
            // previewed means that the rows may no longer describe the file.
            if (designerCanDatabase(&live, dbcPath()) != database)
                return;

            // A copy, put back only after the last check, so an early return leaves the project's
            // points as they were.
            QJsonArray points = live.logic.value(jsonKey("points")).toArray();
            QSet<QString> existing = importedKeys(live, route);
            QSet<QString> taken = takenPointNames(live);
            QStringList created;
            QStringList newGroups;
            for (int row = 0; row < table->rowCount(); ++row) {
                if (!rowChecked(row))
                    continue;
                const QString key = rowText(row, KeyColumn);
                // A signal imported in the meantime is passed over, whereas a name taken in the
                // meantime, tested next, ends the whole import: the user has seen and accepted the
                // names shown. Because written keys are added to the set, a key that occurs in two
                // rows is written once.
                if (existing.contains(key))
                    continue;
                const QString name = rowText(row, NameColumn);
                if (taken.contains(name))
                    return;
                QJsonObject point;
                point.insert(jsonKey("name"), name);
                point.insert(jsonKey("binding"), QJsonObject{{jsonKey("parseMode"), QString(ParseMode::CanField)},
                                                             {jsonKey("key"), key},
                                                             {jsonKey("sourceCardId"), card},
                                                             {jsonKey("sourceEndpoint"), channel}});
                point.insert(jsonKey("unit"), rowText(row, UnitColumn));
                const QString group = groupFor(rowText(row, MessageColumn));
                if (!group.isEmpty()) {
                    point.insert(jsonKey("group"), group);
                    if (!newGroups.contains(group))
                        newGroups.append(group);
                }
                points.append(point);
                existing.insert(key);
                // Rows never share a name, but two equal names must not both be written.
                taken.insert(name);
                created.append(name);
            }
            // When each checked signal turned out to be imported already, there is nothing to
            // write, and this counts as a failure so that the preview is refreshed.
            if (created.isEmpty())
                return;
            // The first step that changes the live project, so it stands after all the other
            // checks. It runs only for a file the user picked; the channel's own file needs no new
            // entry.
            if (!browsedFile.isEmpty() && !associateFile(live, route, browsedFile))
                return;
            live.logic.insert(jsonKey("points"), points);
            for (const QString &group : std::as_const(newGroups))
                addDataPointGroup(live, group);
            createdNames = created;
            applied = true;
        },
        QString());
    if (applied)
        return true;
    // The rebuild takes a new snapshot and drops a browsed file. The message is set afterwards
    // because loadSource() ends in updateCount(), which writes the status line itself.
    project = edits.snapshot();
    loadSource();
    statusLabel->setText(translated("工程或 DBC 已变化，请重新核对预览"));
    return false;
}

} // namespace dbc_import
} // namespace

QStringList importDbcPoints(const ProjectEdits &edits, const DataRoute &route, QWidget *parent)
{
    // The dialog calls both functions without testing them, and calling an empty one would throw,
    // so the import ends here with an empty list.
    if (!edits.snapshot || !edits.apply)
        return {};
    // Held weakly: whoever owns the parent window may delete it while exec waits.
    QPointer<dbc_import::ImportDialog> dialog = new dbc_import::ImportDialog(edits, route, parent);
    const int result = dialog->exec();
    QStringList names;
    // The names are read only if the dialog still exists. If it was destroyed while waiting, the
    // delete below gets a null pointer and does nothing.
    if (dialog && result == QDialog::Accepted)
        names = dialog->createdNames;
    delete dialog.data();
    return names;
}

} // namespace tmsl
