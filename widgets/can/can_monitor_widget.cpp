/*
 * Shows the CAN traffic of the widget's receive route as a filterable table, and records and
 * exports it. Frames from the hub go to the recorder and, unless paused, into the model's queue; a
 * timer turns the queue into rows, which the proxy filters and sorts for the table. Row heights
 * and scrolling are settled in one posted layout step. When new traffic would drop the row an
 * operator is reading in the log, the shown model is frozen and a successor takes over, so code
 * must tell model (live) from shownModel() (on screen).
 */
#include "widgets/can/can_monitor_widget.h"

#include "comm/can/can_link.h"
#include "comm/comm_hub.h"
#include "core/io/save_file.h"
#include "core/protocol/data_route.h"
#include "core/text/translation.h"
#include "core/text/vocabulary.h"
#include "kit/button/button.h"
#include "kit/combo/combo_box.h"
#include "kit/edit/line_edit.h"
#include "kit/icon.h"
#include "kit/label/label.h"
#include "kit/layout/flow_layout.h"
#include "kit/menu/round_menu.h"
#include "kit/spin/spin_box.h"
#include "kit/toggle/check_box.h"
#include "kit/view/item_views.h"
#include "runtime/app_dialog.h"
#include "runtime/runtime_context.h"
#include "widgets/can_recorder.h"
#include "widgets/can_widgets.h"
#include "widgets/cards/link_cards.h"
#include "widgets/field_help.h"
#include "widgets/file_dialogs.h"
#include "widgets/frames/packet_preview.h"
#include "widgets/ui_helpers.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QSaveFile>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cerrno>

namespace tmsl {

namespace {

// An index into displayModeBox, so it depends on the order of the displayMode options.
constexpr int kMonitorLogView = 1;
constexpr int kMonitorIdColumn = 2;
constexpr int kMonitorPeriodColumn = 7;
constexpr int kMonitorCountColumn = 8;
// Columns from this index on get no fitted width and are not remembered when dragged.
constexpr int kMonitorColumnSlots = 12;
// Above this many rows only the rows in view (and a margin) get their heights fitted.
constexpr int kMonitorAllRowsFitLimit = 256;
// A row grows to at most this many text lines; longer texts are cut off.
constexpr int kMonitorLineLimit = 12;
// Cell heights kept between layouts; a flood of distinct payloads empties it now and then.
constexpr qsizetype kMonitorCellHeightCache = 4096;
constexpr int kMonitorExportNoticeMs = 2000;
constexpr int kMonitorFolderNoticeMs = 2000;
constexpr int kMonitorRecorderNoticeMs = 6000;

// Column widths come from these texts, not from the data, so a flood of rows never re-measures.
const char *const kMonitorColumnSamples[kMonitorColumnSlots] = {"99999999",
                                                  "00:00:00.000",
                                                  "0x1DDDDDDD",
                                                  "00",
                                                  "TP (255)",
                                                  "00000",
                                                  "DD DD DD DD DD DD DD DD",
                                                  "0000.0",
                                                  "0,000,000",
                                                  "MessageName_00",
                                                  "#0 CAN0",
                                                  "Signal_A=100.0 V, Signal_B=200.0 A"};
// The columns whose texts may wrap onto several lines.
constexpr int kMonitorWrappingColumns[] = {6, 9, 10, 11};

// An empty tip sets no tooltip, for a button whose tip depends on its state and is set later.
LumoraQt::ToolButton *monitorToolButton(LumoraQt::LumoraIcon icon, const char *name, const QString &tip, QWidget *parent)
{
    auto *button = new LumoraQt::ToolButton(LumoraQt::icon(icon), parent);
    if (name)
        button->setObjectName(QString::fromLatin1(name));
    if (!tip.isEmpty())
        lumoraToolTip(button, tip);
    return button;
}

// A caption and a spin box side by side without margins.
QWidget *monitorSpinRow(const QString &caption, LumoraQt::SpinBox *box, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new LumoraQt::BodyLabel(caption, row));
    // The box moves from its first parent into the row, so hiding the row hides caption and box
    // together.
    box->setParent(row);
    layout->addWidget(box);
    return row;
}

// Restores a flag on leaving the scope, so nested steps keep the outer value.
class MonitorFlagScope {
public:
    explicit MonitorFlagScope(bool &flag) : m_flag(flag), m_previous(flag) { m_flag = true; }
    // For example, updateDisplayMode sets adjusting and calls showLiveLog; when the inner scope
    // ends, adjusting is still true for the rest of the outer step.
    ~MonitorFlagScope() { m_flag = m_previous; }
    MonitorFlagScope(const MonitorFlagScope &) = delete;
    MonitorFlagScope &operator=(const MonitorFlagScope &) = delete;

private:
    bool &m_flag;
    bool m_previous;
};

// errno is cleared first, so a value left by an earlier call is not taken for the cause. The
// caller's number changes only on failure, and saveCsv stops at the first failing write, so that
// one is reported.
bool writeMonitorLine(QSaveFile &file, const QByteArray &bytes, int *errorNumber)
{
    errno = 0;
    const bool complete = file.write(bytes) == bytes.size();
    if (!complete)
        *errorNumber = errno;
    return complete;
}

} // namespace

// The connections of the controls come last, when the controls, the recorder and the timer exist,
// because the handlers reach across them: updateDisplayMode, for one, uses the mode box, the table
// and the auto-scroll box.
CanMonitorWidget::CanMonitorWidget(const WidgetMeta &meta, QWidget *parent) : HmiWidget(meta, parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);

    // 1. The filter bar.
    filterBar = new QWidget(this);
    auto *filterLayout = new QHBoxLayout(filterBar);
    filterLayout->setContentsMargins(0, 0, 0, 0);
    idFilter = new LumoraQt::LineEdit(filterBar);
    idFilter->setObjectName(QStringLiteral("canIdFilter"));
    idFilter->setPlaceholderText(translated("筛选 ID / 范围 / 名称，如 18FF, 100-1FF, Motor"));
    idFilter->setClearButtonEnabled(true);
    lumoraToolTip(idFilter, QString());
    filterLayout->addWidget(idFilter, 1);
    typeFilter = new LumoraQt::ComboBox(filterBar);
    typeFilter->setObjectName(QStringLiteral("canTypeFilter"));
    typeFilter->addItem(translated("全部类型"));
    for (const char *type : {"Data", "RTR", "FD", "TP"})
        typeFilter->addItem(QString::fromLatin1(type));
    filterLayout->addWidget(typeFilter, 0);
    layout->addWidget(filterBar);

    // 2. The model and the proxy.
    model = new CanMonitorModel(this);
    proxy = new CanMonitorProxy(this);
    proxy->setSourceModel(model);
    proxy->setSortRole(CanMonitorModel::SortRole);
    proxy->setDynamicSortFilter(true);

    // 3. The table.
    table = new LumoraQt::TableView(this);
    table->setObjectName(QStringLiteral("canMessages"));
    table->setModel(proxy);
    table->setSortingEnabled(true);
    table->sortByColumn(kMonitorIdColumn, Qt::AscendingOrder);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->verticalHeader()->hide();
    // Fixed sections still obey resizeSection, which fitRowHeights uses, while the header does no
    // measuring of its own.
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    installWrappingTableDelegate(table);
    table->setContextMenuPolicy(Qt::CustomContextMenu);
    table->horizontalHeader()->setStretchLastSection(true);
    connect(table->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int column, int, int newSize) {
                // The widget's own steps (hiding, resets, fitting) run with one of the flags set.
                if (fittingColumns || adjusting || column < 0 || column >= kMonitorColumnSlots || newSize <= 0)
                    return;
                QHeaderView *header = table->horizontalHeader();
                // The stretched last section follows the table's width, not the operator.
                if (header->isSectionHidden(column) || column == header->logicalIndex(header->count() - 1))
                    return;
                // From now on fitColumns keeps this width instead of the one derived from the
                // sample text, also after a model reset.
                userSizedColumns[size_t(column)] = true;
                userColumnWidths[size_t(column)] = newSize;
                scheduleViewLayout();
            });
    enableHorizontalWheelScroll(table);
    layout->addWidget(table, 1);

    // 4. The control row.
    auto *flow = new LumoraQt::FlowLayout(0, 6, 4, nullptr, false, false);
    flow->setContentsMargins(0, 0, 0, 0);
    flow->setVerticalAlignment(Qt::AlignVCenter);
    layout->addLayout(flow);

    displayModeBox = comboOf(this, enumOptions(meta, u"displayMode"));
    displayModeBox->setObjectName(QStringLiteral("canDisplayMode"));
    flow->addWidget(displayModeBox);
    QWidget *help = createFieldHelpButton(FieldHelpTopic::CanMonitorModes, this);
    help->setObjectName(QStringLiteral("canMonitorHelp"));
    flow->addWidget(help);

    maxRowsBox = new LumoraQt::SpinBox(this);
    maxRowsBox->setObjectName(QStringLiteral("canMaxMessages"));
    maxRowsBox->setRange(1, CanMonitorModel::MaxRowsLimit);
    maxRowsBox->setValue(CanMonitorModel::DefaultMaxRows);
    // With tracking on, typing 5000 would run applyRowLimit for 5, 50 and 500 on the way.
    maxRowsBox->setKeyboardTracking(false);
    maxRowsBox->setFixedWidth(160);
    flow->addWidget(monitorSpinRow(translated("显示行数"), maxRowsBox, this));

    autoScrollBox = new LumoraQt::CheckBox(translated("自动滚动"), this);
    autoScrollBox->setObjectName(QStringLiteral("canAutoScroll"));
    flow->addWidget(autoScrollBox);

    pauseButton = monitorToolButton(LumoraQt::LumoraIcon::Pause, "canPause", translated("暂停显示"), this);
    pauseButton->setCheckable(true);
    flow->addWidget(pauseButton);
    auto *clearButton = monitorToolButton(LumoraQt::LumoraIcon::Delete, "canClear", translated("清空报文"), this);
    flow->addWidget(clearButton);
    inspectButton = monitorToolButton(LumoraQt::LumoraIcon::Search, "inspectCanPacket", translated("试解析所选"), this);
    inspectButton->setEnabled(false);
    flow->addWidget(inspectButton);
    auto *exportButton =
        monitorToolButton(LumoraQt::LumoraIcon::Save, "canExportCsv", translated("导出当前筛选后的报文 (CSV)"), this);
    flow->addWidget(exportButton);

    autoSaveBox = new LumoraQt::CheckBox(translated("自动保存"), this);
    autoSaveBox->setObjectName(QStringLiteral("canAutoSave"));
    flow->addWidget(autoSaveBox);
    folderButton = monitorToolButton(LumoraQt::LumoraIcon::Folder, "canCaptureFolder", QString(), this);
    folderButton->setAccessibleName(translated("自动保存目录"));
    flow->addWidget(folderButton);
    rowsPerFileBox = new LumoraQt::SpinBox(this);
    rowsPerFileBox->setObjectName(QStringLiteral("canAutoSaveRows"));
    rowsPerFileBox->setRange(1, 1000000);
    // With tracking on, each digit typed during a recording would call recorder->start with a
    // half-typed count.
    rowsPerFileBox->setKeyboardTracking(false);
    rowsPerFileBox->setFixedWidth(160);
    rowsPerFileRow = monitorSpinRow(translated("每文件行数"), rowsPerFileBox, this);
    flow->addWidget(rowsPerFileRow);

    // 5. The recorder and the remaining connections.
    recorder = new CanRecorder(this);
    refreshTimer = new QTimer(this);
    refreshTimer->setInterval(RefreshIntervalMs);

    connect(autoSaveBox, &QAbstractButton::toggled, this, [this](bool on) {
        updateRecordingControls();
        // The dialog does not block. While no folder is chosen, updateRecording below stops the
        // recorder, and the dialog's finished handler calls it again once there is a folder.
        if (on)
            chooseRecordingDirectory(false);
        updateRecording();
    });
    connect(rowsPerFileBox, &QSpinBox::valueChanged, this, [this] {
        // An idle recorder needs nothing here, as the next start reads the box.
        if (recorder->active())
            updateRecording();
    });
    connect(recorder, &CanRecorder::failed, this, &CanMonitorWidget::onRecorderFailed);
    connect(displayModeBox, &LumoraQt::ComboBox::currentIndexChanged, this, [this] { updateDisplayMode(); });
    connect(maxRowsBox, &QSpinBox::valueChanged, this, [this](int value) { applyRowLimit(value); });
    connect(autoScrollBox, &QAbstractButton::toggled, this, [this](bool on) {
        // Ticking the box goes to the newest rows even if the operator had scrolled up before.
        if (on)
            following = true;
        scheduleViewLayout();
    });
    connect(pauseButton, &QAbstractButton::toggled, this, [this](bool on) {
        // Frames that arrive during a pause never reach the model, so resuming does not bring them
        // back. Frames queued before the pause still appear with the next refresh.
        paused = on;
        pauseButton->setIcon(LumoraQt::icon(on ? LumoraQt::LumoraIcon::Play : LumoraQt::LumoraIcon::Pause));
        pauseButton->setToolTip(on ? translated("恢复显示") : translated("暂停显示"));
    });
    connect(clearButton, &QAbstractButton::clicked, this, [this] { clearRows(); });
    connect(inspectButton, &QAbstractButton::clicked, this, [this] { inspectRow(table->currentIndex()); });
    connect(exportButton, &QAbstractButton::clicked, this, [this] { chooseExportFile(); });
    connect(folderButton, &QAbstractButton::clicked, this, [this] { showRecordingDirectoryMenu(); });
    connect(table, &QWidget::customContextMenuRequested, this, &CanMonitorWidget::showTableMenu);
    connect(table, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) { inspectRow(index); });
    // This selection model belongs to the table's current model. Another setModel on the table
    // would replace it and lose the connection; freezing swaps the proxy's source instead, which
    // keeps it.
    connect(table->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { updateInspectButton(); });
    connect(idFilter, &QLineEdit::textChanged, this, [this] { updateFilter(); });
    connect(typeFilter, &LumoraQt::ComboBox::currentIndexChanged, this, [this] { updateFilter(); });
    connect(refreshTimer, &QTimer::timeout, this, [this] { refreshRows(); });
    QScrollBar *scrollBar = table->verticalScrollBar();
    connect(scrollBar, &QScrollBar::rangeChanged, this, [this] { scheduleViewLayout(); });
    connect(scrollBar, &QScrollBar::valueChanged, this, &CanMonitorWidget::onVerticalScroll);
    const auto layoutSoon = [this] { scheduleViewLayout(); };
    connect(proxy, &QAbstractItemModel::rowsInserted, this, layoutSoon);
    connect(proxy, &QAbstractItemModel::rowsRemoved, this, [this] {
        updateInspectButton();
        scheduleViewLayout();
    });
    connect(proxy, &QAbstractItemModel::dataChanged, this, layoutSoon);
    connect(proxy, &QAbstractItemModel::layoutChanged, this, layoutSoon);
    // The header forgets hidden sections and widths on a reset; this runs after it.
    connect(proxy, &QAbstractItemModel::modelReset, this, [this] {
        restoreColumns();
        updateInspectButton();
        scheduleViewLayout();
    });
}

CanMonitorWidget::~CanMonitorWidget()
{
    recorder->stop();
    // The dialog's parent is the window, which may outlive the monitor.
    if (folderDialog) {
        // With the connection cut, nothing the dialog emits while it is deleted reaches the
        // finished handler, which works on this widget's controls.
        folderDialog->disconnect(this);
        delete folderDialog.data();
    }
    // Virtual calls made from here still reach this class's overrides; from the base destructor
    // they would not.
    detach();
}

void CanMonitorWidget::apply()
{
    // The values are loaded without running the change handlers, and the steps they would take
    // follow below in a fixed order. The recorder is neither started nor stopped here.
    const QSignalBlocker modeBlocker(displayModeBox);
    const QSignalBlocker rowsBlocker(maxRowsBox);
    const QSignalBlocker scrollBlocker(autoScrollBox);
    const QSignalBlocker autoSaveBlocker(autoSaveBox);
    const QSignalBlocker rowsPerFileBlocker(rowsPerFileBox);

    // 1. and 2.
    showLiveLog();
    captureDirectory = text("autoSaveDirectory").trimmed();
    autoSaveBox->setChecked(flag("autoSave"));
    rowsPerFileBox->setValue(integer("autoSaveRows"));
    updateRecordingControls();
    // 3. and 4.
    selectValue(displayModeBox, text("displayMode"));
    // A configured count of 0 or less becomes 1, and one above the limit becomes the limit.
    maxRowsBox->setValue(std::clamp(integer("maxMessages"), 1, CanMonitorModel::MaxRowsLimit));
    autoScrollBox->setChecked(flag("autoScroll"));
    // The blocker swallowed valueChanged, so this call is what takes the limit to the model.
    applyRowLimit(maxRowsBox->value());
    // 5. and 6.
    updateDisplayMode();
    const bool showSignals = flag("showSignals");
    if (showSignals != model->showSignals())
        model->setShowSignals(showSignals);
    // 7. The boxes' own change signals clear the filter.
    const bool showFilter = flag("showFilter");
    filterBar->setHidden(!showFilter);
    // A hidden filter bar must not go on hiding rows, since the operator could neither see nor
    // clear the filter.
    if (!showFilter) {
        idFilter->clear();
        typeFilter->setCurrentIndex(0);
    }
    // 8. and 9.
    fitColumns();
    scheduleViewLayout();
}

// Makes a column as wide as its sample or its title needs, whichever is more, and keeps the widths
// the operator dragged. With a title of 60 px and a sample of 90 px the width is max(60 + 36, 90 +
// 44) = 134.
void CanMonitorWidget::fitColumns()
{
    cellHeights.clear();
    QHeaderView *header = table->horizontalHeader();
    header->setStretchLastSection(true);
    const QFontMetrics kitMetrics(kitFont(13));
    const QFontMetrics tableMetrics(table->font());
    const QFontMetrics headerMetrics(header->font());
    // resizeSection emits sectionResized; the flag keeps that handler from storing these widths as
    // the operator's.
    MonitorFlagScope fitting(fittingColumns);
    const int columns = std::min(proxy->columnCount(), kMonitorColumnSlots);
    for (int column = 0; column < columns; ++column) {
        header->setSectionResizeMode(column, QHeaderView::Interactive);
        if (userSizedColumns[size_t(column)]) {
            // A hidden section reports size 0, so it would differ from the stored width each time;
            // it is left alone.
            if (header->sectionSize(column) != userColumnWidths[size_t(column)] && !header->isSectionHidden(column))
                header->resizeSection(column, userColumnWidths[size_t(column)]);
            continue;
        }
        const QString sample = QString::fromLatin1(kMonitorColumnSamples[column]);
        const QString title = proxy->headerData(column, Qt::Horizontal).toString();
        const int sampleWidth = std::max(kitMetrics.horizontalAdvance(sample), tableMetrics.horizontalAdvance(sample));
        const int titleWidth = std::max(kitMetrics.horizontalAdvance(title), headerMetrics.horizontalAdvance(title));
        header->resizeSection(column, std::max(titleWidth + 36, sampleWidth + 44));
    }
}

// Period and count are not shown in the log. Hiding a section also reports a resize, hence the
// flag.
void CanMonitorWidget::showViewColumns()
{
    MonitorFlagScope fitting(fittingColumns);
    const bool log = isLogView();
    table->setColumnHidden(kMonitorPeriodColumn, log);
    table->setColumnHidden(kMonitorCountColumn, log);
}

void CanMonitorWidget::restoreColumns()
{
    // Hiding comes first, because fitColumns skips the stored width of a hidden column.
    showViewColumns();
    fitColumns();
}

void CanMonitorWidget::applyRowLimit(int value)
{
    MonitorFlagScope scope(adjusting);
    // A frozen view holds rows from before the change; leaving it first makes the table show what
    // the new limit keeps.
    showLiveLog();
    model->setMaxRows(value);
}

bool CanMonitorWidget::isLogView() const
{
    return displayModeBox->currentIndex() == kMonitorLogView;
}

// While the view is frozen, source rows behind the table belong to frozenModel. Looking them up in
// model would find a different message or none.
CanMonitorModel *CanMonitorWidget::shownModel() const
{
    return frozenModel ? frozenModel : model;
}

void CanMonitorWidget::updateDisplayMode()
{
    MonitorFlagScope scope(adjusting);
    const bool log = isLogView();
    // Only the live model gets the new mode below, so a frozen one must be off the screen first.
    showLiveLog();
    model->setScrolling(log);
    showViewColumns();
    QHeaderView *header = table->horizontalHeader();
    if (log) {
        // With sorting disabled, a click on the header cannot bring a sort order back into the
        // log.
        table->setSortingEnabled(false);
        header->setSortIndicatorShown(false);
        // No sort column: the model's order, which is the arrival order.
        proxy->sort(-1);
    } else {
        // The indicator is placed before sorting is enabled, because setSortingEnabled(true) sorts
        // at once by the column the indicator is on.
        header->setSortIndicator(kMonitorIdColumn, Qt::AscendingOrder);
        header->setSortIndicatorShown(true);
        table->setSortingEnabled(true);
        proxy->sort(kMonitorIdColumn, Qt::AscendingOrder);
    }
    autoScrollBox->setEnabled(log);
    autoScrollBox->setHidden(!log);
    // Entering the log with auto-scroll ticked starts at its newest row, wherever an earlier visit
    // had ended.
    if (log && autoScrollBox->isChecked())
        following = true;
    scheduleViewLayout();
}

// A text that does not parse marks the field and puts the reason in its tooltip; the terms that
// parse returned are applied all the same.
void CanMonitorWidget::updateFilter()
{
    MonitorFlagScope scope(adjusting);
    QString error;
    const QList<MonitorQuery::Term> terms = MonitorQuery::parse(idFilter->text(), &error);
    idFilter->setError(!error.isEmpty());
    idFilter->setToolTip(error);
    showLiveLog();
    // The type goes over as an index, 0 being the entry for all types, so the order of addItem
    // calls in the constructor matters to the proxy.
    proxy->setQuery(terms, typeFilter->currentIndex());
}

void CanMonitorWidget::clearRows()
{
    MonitorFlagScope scope(adjusting);
    following = true;
    // The live model is emptied before it comes on screen, so the proxy does not filter and show
    // rows that are about to go.
    model->clear();
    showLiveLog();
}

void CanMonitorWidget::updateInspectButton()
{
    inspectButton->setEnabled(table->currentIndex().isValid());
}

// Turns queued frames into rows without moving the text an operator is reading. In the log, when
// not following, it notes the top row and how far it is scrolled, freezes the view if that row is
// about to be dropped, and otherwise puts the row back in place after the refresh.
void CanMonitorWidget::refreshRows()
{
    // 1. The row the operator reads, when reading the log without following.
    QPersistentModelIndex anchor;
    int offset = 0;
    // When following, layoutView scrolls to the end anyway, and a frozen view does not change, so
    // neither needs an anchor.
    if (isLogView() && !frozenModel && table->isVisible() && !(autoScrollBox->isChecked() && following)) {
        const int top = table->rowAt(0);
        if (top >= 0) {
            // A persistent index moves along when rows before it are removed, so after the refresh
            // it still names the same message.
            anchor = proxy->index(top, 0);
            offset = logTopOffset(anchor);
        }
    }
    // 2. and 3.
    MonitorFlagScope scope(adjusting);
    if (anchor.isValid()) {
        // The filter may hide rows, so the proxy's row number does not tell how close the message
        // is to being dropped; the source row does.
        const int row = proxy->mapToSource(anchor).row();
        // The rows that will not fit once the queue is added, dropped from the front. With a limit
        // of 1000, 990 rows and 30 queued frames the excess is 20: a top row from 0 to 19 freezes
        // the view, and row 20 stays live.
        const qsizetype excess = model->queuedCount() + qsizetype(model->rows().size()) - model->maxRows();
        if (row < std::max<qsizetype>(0, excess))
            freezeView();
    }
    // 4.
    if (model->refresh() && !frozenModel) {
        // Reached only when the table shows the model just refreshed. In a frozen view the new
        // rows went to the successor, and the table has nothing to adjust.
        restoreLogTop(anchor, offset);
        scheduleViewLayout();
    }
}

void CanMonitorWidget::freezeView()
{
    // The shown instance keeps its rows as they are; a successor takes over the traffic.
    frozenModel = model;
    // The proxy keeps the old instance as its source, so indexes and scroll position stay valid.
    // showLiveLog later switches the proxy over and deletes that instance.
    model = frozenModel->handOver(this);
}

void CanMonitorWidget::showLiveLog()
{
    if (!frozenModel)
        return;
    MonitorFlagScope scope(adjusting);
    // The new source comes before the delete, so the proxy never refers to a deleted model. The
    // switch resets the proxy, and the modelReset handler then restores the columns and asks for a
    // layout.
    proxy->setSourceModel(model);
    // The member is null before the destructor runs, so code called during the deletion already
    // finds no frozen view.
    delete std::exchange(frozenModel, nullptr);
}

// However many changes ask for a layout before the event loop comes round, layoutView runs once.
// Requests of a hidden widget are dropped; showEvent makes a new one.
void CanMonitorWidget::scheduleViewLayout()
{
    if (!isVisible() || layoutPending)
        return;
    layoutPending = true;
    QTimer::singleShot(0, this, [this] { layoutView(); });
}

void CanMonitorWidget::layoutView()
{
    if (table->isVisible()) {
        MonitorFlagScope scope(adjusting);
        const bool log = isLogView();
        if (log && autoScrollBox->isChecked() && following) {
            showLiveLog();
            // Scrolling comes first because fitRowHeights may fit just the rows in view, and it is
            // repeated because new heights move the end of the list.
            table->scrollToBottom();
            if (fitRowHeights())
                table->scrollToBottom();
        } else if (log) {
            // For a reader the top row is the fixed point: rows may change height, but this one
            // returns to the same pixel offset.
            const int top = table->rowAt(0);
            const QPersistentModelIndex anchor = top >= 0 ? proxy->index(top, 0) : QModelIndex();
            const int offset = logTopOffset(anchor);
            if (fitRowHeights())
                restoreLogTop(anchor, offset);
        } else {
            fitRowHeights();
        }
    }
    // Cleared at the end, so the scroll signals caused by the fitting and scrolling above do not
    // schedule another pass, which could repeat without end.
    layoutPending = false;
}

// The number of pixels of the row above the viewport's edge: a row drawn from y = -7 gives 7.
// Without per-pixel scrolling there is no partial row to restore, so the offset is 0.
int CanMonitorWidget::logTopOffset(const QModelIndex &index) const
{
    if (!index.isValid() || table->verticalScrollMode() != QAbstractItemView::ScrollPerPixel)
        return 0;
    return -table->visualRect(index).top();
}

void CanMonitorWidget::restoreLogTop(const QModelIndex &index, int offset)
{
    if (!index.isValid())
        return;
    const int top = table->rowAt(0);
    // Already in place, so the full layout below is spared.
    if (top == index.row() && logTopOffset(proxy->index(top, 0)) == offset)
        return;
    // Rows just inserted or removed leave the scroll range stale until the posted layout runs.
    table->doItemsLayout();
    table->scrollTo(index, QAbstractItemView::PositionAtTop);
    // scrollTo has put the row's top at the edge; the rest is added in pixels. The cap keeps the
    // row in view if it has shrunk: an offset of 40 in a row now 24 px high scrolls 23.
    if (offset > 0) {
        QScrollBar *scrollBar = table->verticalScrollBar();
        scrollBar->setValue(scrollBar->value() + std::min(offset, table->rowHeight(index.row()) - 1));
    }
}

// Sets each considered row to the height of its tallest cell, within the line limit, and tells
// whether a height changed, so that callers correct the scroll position only then. The result
// comes from the data column's line count and from the wrapped texts of the visible columns.
bool CanMonitorWidget::fitRowHeights()
{
    const int rows = proxy->rowCount();
    if (rows == 0)
        return false;
    QHeaderView *vertical = table->verticalHeader();
    const int sectionSize = vertical->defaultSectionSize();
    const QFontMetrics metrics(kitFont(13));
    const int lineSpacing = metrics.lineSpacing();
    // 1. The rows to consider.
    int first = 0;
    int last = rows - 1;
    if (rows > kMonitorAllRowsFitLimit) {
        const int viewportHeight = table->viewport()->height();
        // rowAt gives -1 where no row lies, hence the lower bound of 0.
        first = std::max(0, table->rowAt(0));
        const int bottom = table->rowAt(viewportHeight - 1);
        // Twelve rows below the view are fitted in advance. If no row reaches the bottom edge, the
        // end is estimated: a 480 px viewport with 24 px sections gives first + 20 + 13.
        last = bottom >= 0 ? bottom + 12 : first + viewportHeight / std::max(1, sectionSize) + 13;
        last = std::min(last, rows - 1);
    }
    const int columns = proxy->columnCount();
    // With sections of 30 px and a line spacing of 16 px the limit is 30 + 11 * 16 = 206.
    const int maxHeight = sectionSize + (kMonitorLineLimit - 1) * lineSpacing;
    bool changed = false;
    for (int row = first; row <= last; ++row) {
        // 2. The lines of the data column, then each wrapping text.
        const int lines = std::clamp(proxy->index(row, 0).data(CanMonitorModel::LineCountRole).toInt(), 1, kMonitorLineLimit);
        // The default section already holds one line, so three lines at these sizes take 30 + 2 *
        // 16 = 62.
        int base = lines > 1 ? sectionSize + (lines - 1) * lineSpacing : sectionSize;
        for (const int column : kMonitorWrappingColumns) {
            if (column >= columns || table->isColumnHidden(column))
                continue;
            const int width = table->columnWidth(column);
            const QModelIndex cell = proxy->index(row, column);
            const QString text = cell.data(Qt::DisplayRole).toString();
            if (width <= 0 || text.isEmpty())
                continue;
            // Laying out text is most of a layout step, and a bus repeats its payloads and names.
            const QString key = QString::number(column) + QChar(0x1F) + QString::number(width) + QChar(0x1F) + text;
            // The separators in the key keep its parts apart: without them, width 12 with text "3
            // V" and width 123 with text " V" would share an entry.
            auto known = cellHeights.constFind(key);
            if (known == cellHeights.cend()) {
                // 36 px of the column are taken as padding, and at least 20 px are left, so that a
                // very narrow column still wraps. The height is large enough not to limit the
                // text.
                const QRect bounds(0, 0, std::max(width - 36, 20), 1 << 20);
                const int wrapped = metrics.boundingRect(bounds, Qt::TextWrapAnywhere, text).height() + 18;
                QStyleOptionViewItem option;
                option.initFrom(table);
                option.font = table->font();
                option.features |= QStyleOptionViewItem::WrapText;
                option.rect = QRect(0, 0, width, sectionSize);
                const int hinted = table->itemDelegateForIndex(cell)->sizeHint(option, cell).height();
                // clear() invalidates iterators, so it must come before the insert that sets
                // known. Cells still in use are measured again when next needed.
                if (cellHeights.size() >= kMonitorCellHeightCache)
                    cellHeights.clear();
                // The wrap above may break anywhere, while the delegate measures in its own way;
                // the larger height leaves room for both.
                known = cellHeights.insert(key, std::max(wrapped, hinted));
            }
            base = std::max(base, *known);
        }
        // 3.
        const int height = std::min(base, maxHeight);
        // An unchanged row must not count as changed, or callers would scroll again after each
        // pass.
        if (height != vertical->sectionSize(row)) {
            vertical->resizeSection(row, height);
            changed = true;
        }
    }
    return changed;
}

void CanMonitorWidget::onVerticalScroll(int value)
{
    QScrollBar *scrollBar = table->verticalScrollBar();
    if (!adjusting) {
        // Only scrolling outside the widget's own steps counts. Reaching the end resumes
        // following, and stopping anywhere above it ends it.
        following = value == scrollBar->maximum();
        // At the end of a frozen log the switch back to live rows is left to the posted
        // layoutView.
        if (frozenModel && following && autoScrollBox->isChecked())
            scheduleViewLayout();
    }
    // In a long list the rows scrolled into view may not have been fitted yet.
    if (proxy->rowCount() > kMonitorAllRowsFitLimit)
        scheduleViewLayout();
}

void CanMonitorWidget::changeEvent(QEvent *event)
{
    HmiWidget::changeEvent(event);
    // Cached heights depend on font and style, but the cache key names just column, width and
    // text.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange
        || event->type() == QEvent::PaletteChange)
        cellHeights.clear();
}

void CanMonitorWidget::showEvent(QShowEvent *event)
{
    HmiWidget::showEvent(event);
    scheduleViewLayout();
}

void CanMonitorWidget::resizeEvent(QResizeEvent *event)
{
    HmiWidget::resizeEvent(event);
    scheduleViewLayout();
}

void CanMonitorWidget::chooseExportFile()
{
    const QPointer<CanMonitorWidget> self(this);
    // Without a save dialog installed the path stays empty, which is handled like a cancelled
    // dialog.
    const auto &ask = fileDialogs().saveFileName;
    QString path = ask ? ask(visibleWindow(this), translated("导出报文"), QStringLiteral("can-messages.csv"),
                             translated("CSV文件 (*.csv)"))
                       : QString();
    // The dialog runs a loop of its own, in which the monitor may go.
    if (!self || path.isEmpty())
        return;
    // A name such as log becomes log.csv, while log.CSV is kept.
    if (!path.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive))
        path += QLatin1String(".csv");
    QString error;
    if (!saveCsv(path, &error)) {
        if (RuntimeContext *runtime = context())
            runtime->notify(translated("保存失败"), error, QString(NotifyType::Error), kMonitorExportNoticeMs);
    }
}

bool CanMonitorWidget::saveCsv(const QString &path, QString *error)
{
    // 1. Queued frames belong to the export.
    refreshRows();
    // 2.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        // errno is copied at once, before another call can change it.
        const int openError = errno;
        if (error)
            *error = saveFailureReason(file, openError);
        return false;
    }
    // 3.
    int errorNumber = 0;
    // The UTF-8 byte-order mark must be the first bytes of the file; spreadsheet programs use it
    // to recognise the encoding.
    bool complete = writeMonitorLine(file, QByteArrayLiteral("\xEF\xBB\xBF"), &errorNumber)
        && writeMonitorLine(file, canCsvLine(model->csvHeaders()), &errorNumber);
    // 4. A frozen view shows rows the live model may have dropped; the export holds the newest.
    if (!frozenModel) {
        // Going through the proxy gives the file the table's filter and sort order.
        const int rows = proxy->rowCount();
        for (int row = 0; complete && row < rows; ++row)
            complete = writeMonitorLine(file, canCsvLine(model->csvRow(proxy->mapToSource(proxy->index(row, 0)).row())),
                                &errorNumber);
    } else {
        // The proxy's rows belong to the frozen model, so the live rows are walked and tested
        // against the same filter. Views freeze only in the log, so the model's order is the right
        // one here. refreshRows above may itself have frozen the view, which is why the case is
        // chosen after it.
        const QList<CanMonitorModel::Row> &rows = model->rows();
        for (qsizetype row = 0; complete && row < rows.size(); ++row) {
            if (proxy->accepts(rows.at(row)))
                complete = writeMonitorLine(file, canCsvLine(model->csvRow(int(row))), &errorNumber);
        }
    }
    // 5.
    if (!complete) {
        // The reason is taken while the file still holds the error of the failed write. Cancelling
        // then leaves an existing target file as it was.
        const QString reason = saveFailureReason(file, errorNumber);
        file.cancelWriting();
        if (error)
            *error = reason;
        return false;
    }
    return commitSaveFile(file, error);
}

QFileDialog *CanMonitorWidget::openFolderDialog() const
{
    return folderDialog.data();
}

// A relative folder is resolved against the asset folder: rec/../can below /project gives
// /project/can. An empty setting stays empty, as it would otherwise resolve to the asset folder
// itself.
QString CanMonitorWidget::recordingDirectory() const
{
    if (captureDirectory.isEmpty())
        return {};
    return QDir::cleanPath(QDir(assetBaseDir()).absoluteFilePath(captureDirectory));
}

void CanMonitorWidget::updateRecordingControls()
{
    const bool on = autoSaveBox->isChecked();
    folderButton->setHidden(!on);
    rowsPerFileRow->setHidden(!on);
    const QString directory = recordingDirectory();
    lumoraToolTip(folderButton, directory.isEmpty() ? translated("选择 CAN 自动保存目录") : directory);
}

// Recording needs a context, the ticked box and a folder; if one is missing, it stops. During a
// recording this calls start again with the present folder and row count.
void CanMonitorWidget::updateRecording()
{
    if (context() && autoSaveBox->isChecked() && !captureDirectory.isEmpty())
        recorder->start(recordingDirectory(), rowsPerFileBox->value());
    else
        recorder->stop();
}

// Without force the dialog opens only when no folder is set; the menu passes true to replace one.
// A dialog that is already open is not joined by a second.
void CanMonitorWidget::chooseRecordingDirectory(bool force)
{
    if (!context() || !autoSaveBox->isChecked() || folderDialog || !(force || captureDirectory.isEmpty()))
        return;
    auto *dialog = new QFileDialog(visibleWindow(this), translated("选择 CAN 自动保存目录"), recordingDirectory());
    dialog->setObjectName(QStringLiteral("canCaptureFolderDialog"));
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    folderDialog = dialog;
    // open() returns at once, so the choice arrives here. Picking the folder already in use
    // changes nothing.
    connect(dialog, &QDialog::finished, this, [this, dialog](int result) {
        folderDialog = nullptr;
        if (result == QDialog::Accepted) {
            const QString chosen = dialog->selectedFiles().value(0);
            if (!chosen.isEmpty() && QDir::cleanPath(chosen) != recordingDirectory()) {
                captureDirectory = QDir::cleanPath(chosen);
                updateRecordingControls();
                updateRecording();
            }
        }
        // Auto-save cannot stay on without a folder. Unticking the box runs its toggled handler,
        // which hides the folder controls and stops the recorder.
        if (captureDirectory.isEmpty())
            autoSaveBox->setChecked(false);
    });
    dialog->open();
}

void CanMonitorWidget::showRecordingDirectoryMenu()
{
    auto *menu = new LumoraQt::RoundMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setObjectName(QStringLiteral("canCaptureFolderMenu"));
    const QString directory = recordingDirectory();
    QAction *open = menu->addAction(LumoraQt::LumoraIcon::Folder, translated("打开保存目录"));
    open->setEnabled(!directory.isEmpty());
    // The folder is captured by value, so the entry opens the one that was set when the menu was
    // shown.
    connect(open, &QAction::triggered, this, [this, directory] {
        if (QDesktopServices::openUrl(QUrl::fromLocalFile(directory)))
            return;
        if (RuntimeContext *runtime = context())
            runtime->notify(translated("无法打开保存目录"), directory, QString(NotifyType::Error), kMonitorFolderNoticeMs);
    });
    QAction *change = menu->addAction(LumoraQt::LumoraIcon::Edit, translated("更换保存目录…"));
    connect(change, &QAction::triggered, this, [this] { chooseRecordingDirectory(true); });
    menu->exec(folderButton->mapToGlobal(QPoint(0, folderButton->height())), true,
               LumoraQt::MenuAnimationType::DropDown);
}

void CanMonitorWidget::showTableMenu(const QPoint &position)
{
    auto *menu = new LumoraQt::RoundMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setObjectName(QStringLiteral("canMessagesMenu"));
    connect(menu->addAction(LumoraQt::LumoraIcon::Delete, translated("清空")), &QAction::triggered, this,
            [this] { clearRows(); });
    connect(menu->addAction(LumoraQt::LumoraIcon::Save, translated("导出报文")), &QAction::triggered, this,
            [this] { chooseExportFile(); });
    menu->exec(table->viewport()->mapToGlobal(position), true, LumoraQt::MenuAnimationType::DropDown);
}

void CanMonitorWidget::onRecorderFailed(const QString &message, quint64 unconfirmedFrames, bool stopped)
{
    // Only a recording that has ended unticks the box; after the loss of one segment it goes on
    // and the box stays ticked.
    if (stopped)
        autoSaveBox->setChecked(false);
    if (RuntimeContext *runtime = context())
        runtime->notify(stopped ? translated("CAN 自动保存已停止") : translated("上一段 CAN 自动保存失败"),
                        translated("%1；%2 帧未确认保存").arg(message, QString::number(unconfirmedFrames)),
                        QString(NotifyType::Error), kMonitorRecorderNoticeMs);
}

void CanMonitorWidget::onAttached()
{
    RuntimeContext *runtime = context();
    // 1.
    rememberViewOption(displayModeBox, QStringLiteral("displayMode"));
    rememberViewOption(maxRowsBox, QStringLiteral("maxMessages"));
    rememberViewOption(autoScrollBox, QStringLiteral("autoScroll"));
    // 2.
    if (CommHub *hub = runtime ? runtime->hub() : nullptr) {
        keepConnection(connect(hub, &CommHub::canLinkConnected, this, &CanMonitorWidget::onLinkConnected));
        keepConnection(connect(hub, &CommHub::canFrames, this, &CanMonitorWidget::onCanFrames));
        keepConnection(connect(hub, &CommHub::linkDisconnected, this, [this] { onLinkDisconnected(); }));
    }
    // 3. and 4.
    chooseRecordingDirectory(false);
    // Recording may start before any link is connected; a context, the ticked box and a folder are
    // enough.
    updateRecording();
    refreshTimer->start();
}

void CanMonitorWidget::onDetached()
{
    if (folderDialog) {
        // The finished handler must not run here: the box stays ticked, so the next attach asks
        // for the missing folder again.
        folderDialog->disconnect(this);
        delete folderDialog.data();
    }
    recorder->stop();
    refreshTimer->stop();
    // Besides emptying the table this resets following, so the next attach starts at the newest
    // rows.
    clearRows();
}

void CanMonitorWidget::onLinkConnected(CanLink *link)
{
    RuntimeContext *runtime = context();
    if (!runtime || !link)
        return;
    const auto [linkId, endpoint] = receiveRoute();
    const DataRoute route{linkId, endpoint};
    if (!route.accepts(link->dataSource()))
        return;
    // A fresh connection starts an empty monitor; links joining a route with traffic leave it.
    const QList<CanLink *> links = runtime->hub()->connectedCanLinks(route);
    // True when no other link serves the route, also for an empty list. If B joins while A is
    // connected, the list holds A too and the rows stay.
    if (std::all_of(links.cbegin(), links.cend(), [link](const CanLink *connected) { return connected == link; }))
        clearRows();
    // Restarts a recording that onLinkDisconnected ended with the route's last link. One that is
    // running goes on undisturbed.
    if (!recorder->active())
        updateRecording();
}

void CanMonitorWidget::onCanFrames(CanLink *link, const QList<CanFrame> &frames, bool sent, const DataSource &source)
{
    const auto [linkId, endpoint] = receiveRoute();
    // Traffic outside the receive route is neither recorded nor shown.
    if (!DataRoute{linkId, endpoint}.accepts(source))
        return;
    // Recording ignores pause and filters.
    recorder->append(frames, sent, source, link ? link->description() : QString(),
                     link ? link->signalSet() : nullptr);
    // Frames are just queued here; refreshRows turns them into rows on the next timer tick, so a
    // busy bus does not update the table per batch.
    if (!paused)
        model->add(link, frames, sent, source);
}

void CanMonitorWidget::onLinkDisconnected()
{
    RuntimeContext *runtime = context();
    if (!runtime)
        return;
    const auto [linkId, endpoint] = receiveRoute();
    // The recording ends with the route's last link; while another is connected it continues. The
    // rows stay on screen in both cases.
    if (runtime->hub()->connectedCanLinks(DataRoute{linkId, endpoint}).isEmpty())
        recorder->stop();
}

void CanMonitorWidget::inspectRow(const QModelIndex &proxyIndex)
{
    if (!proxyIndex.isValid() || proxyIndex.model() != proxy)
        return;
    // The row below is a source row of the proxy, so it must be looked up in the model on screen,
    // which may be the frozen one.
    const CanMonitorModel *shown = shownModel();
    const int row = proxy->mapToSource(proxyIndex).row();
    if (row < 0 || row >= shown->rows().size())
        return;
    const CanMonitorModel::Row &entry = shown->rows().at(row);
    RuntimeContext *runtime = context();
    // Without a context the preview still opens, with a default-constructed callback in place of
    // the receive point action.
    openCanPacketPreview(entry.frame, entry.signalSet, entry.source, visibleWindow(this),
                         runtime ? runtime->receivePointAction() : PacketSaveCallback());
}

} // namespace tmsl
