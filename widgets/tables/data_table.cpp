/*
 * Turns records into table rows and writes the table out as CSV. apply derives m_fields and the
 * headers from the properties, and onAttached connects one of three feeds: a timer, the project
 * data's change signal or the hub's messages. Row recording ends in appendRecord, which fills the
 * columns by m_fields; otherwise showLatest shows the message as field/value rows. Pausing leaves
 * the feed connected and drops what arrives. Export reads the cells' text, not the records, so
 * cleared or dropped rows are not in the file.
 */
#include "widgets/tables/data_table.h"

#include "comm/comm_hub.h"
#include "core/io/save_file.h"
#include "core/protocol/data_route.h"
#include "core/text/display_string.h"
#include "core/text/translation.h"
#include "kit/button/button.h"
#include "kit/icon.h"
#include "kit/label/label.h"
#include "kit/view/item_views.h"
#include "runtime/app_dialog.h"
#include "runtime/project_data.h"
#include "runtime/runtime_context.h"
#include "widgets/file_dialogs.h"
#include "widgets/ui_helpers.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QPointer>
#include <QSaveFile>
#include <QTime>
#include <QTimer>
#include <QVBoxLayout>

#include <cerrno>

namespace tmsl {

namespace {

// Built once from the constant, because appendRecord compares it with the field of each cell it
// fills.
const QString &timeField()
{
    static const QString field = QString::fromUtf16(kTimeField);
    return field;
}

// Writes the field as UTF-8 and adds no separator. For example 5,0 "x" becomes "5,0 ""x""", while
// an empty field adds nothing, so two commas meet.
void appendCsvField(QByteArray &line, const QString &field)
{
    if (field.contains(u',') || field.contains(u'"') || field.contains(u'\n')) {
        QString quoted = field;
        // The inner quotes are doubled before the outer pair is written, or the outer pair would
        // be doubled too.
        quoted.replace(u'"', QStringLiteral("\"\""));
        line += '"';
        line += quoted.toUtf8();
        line += '"';
    } else {
        line += field.toUtf8();
    }
}

LumoraQt::ToolButton *toolBarButton(LumoraQt::LumoraIcon icon, const char *objectName, const QString &tip,
                                    QWidget *parent)
{
    auto *button = new LumoraQt::ToolButton(LumoraQt::icon(icon, LumoraQt::Theme::Auto), parent);
    // The name is fixed text and not translated, so a lookup by object name works in every
    // language.
    button->setObjectName(QLatin1String(objectName));
    button->setFixedSize(26, 26);
    lumoraToolTip(button, tip);
    return button;
}

} // namespace

// With headers A and B and one row holding 1 and no second cell, the result after the mark is A,B
// CR LF 1, CR LF.
QByteArray dataTableCsv(const QTableWidget &table)
{
    // Spreadsheet programs commonly read a CSV without this mark in the local code page, which
    // garbles Chinese text.
    QByteArray bytes("\xEF\xBB\xBF");
    const int columns = table.columnCount();
    auto endLine = [&bytes] { bytes += "\r\n"; };
    for (int column = 0; column < columns; ++column) {
        if (column > 0)
            bytes += ',';
        // Qt returns null for a header or cell that was never set. It is written as an empty
        // field, so that each line keeps the same number of columns.
        const QTableWidgetItem *header = table.horizontalHeaderItem(column);
        appendCsvField(bytes, header ? header->text() : QString());
    }
    endLine();
    for (int row = 0; row < table.rowCount(); ++row) {
        for (int column = 0; column < columns; ++column) {
            if (column > 0)
                bytes += ',';
            const QTableWidgetItem *cell = table.item(row, column);
            appendCsvField(bytes, cell ? cell->text() : QString());
        }
        endLine();
    }
    return bytes;
}

// Stacks the tool bar, the table and the placeholder. The last two share the same stretch, and
// apply shows just one of them. The timer is created idle; onAttached connects and starts it.
DataTableWidget::DataTableWidget(const WidgetMeta &meta, QWidget *parent) : HmiWidget(meta, parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);

    m_toolBar = new QWidget(this);
    auto *bar = new QHBoxLayout(m_toolBar);
    bar->setContentsMargins(2, 0, 2, 0);
    bar->setSpacing(4);
    bar->addStretch();
    m_pause = toolBarButton(LumoraQt::LumoraIcon::Pause, "tablePause", translated("暂停刷新"), m_toolBar);
    m_pause->setCheckable(true);
    m_clear = toolBarButton(LumoraQt::LumoraIcon::Delete, "tableClear", translated("清空表格"), m_toolBar);
    m_export = toolBarButton(LumoraQt::LumoraIcon::Save, "tableExport", translated("导出表格 (CSV)"), m_toolBar);
    bar->addWidget(m_pause);
    bar->addWidget(m_clear);
    bar->addWidget(m_export);
    // Hidden until onAttached, so a widget that is not running shows no buttons.
    m_toolBar->hide();
    layout->addWidget(m_toolBar);

    m_table = new LumoraQt::TableWidget(this);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    enableTableWordWrap(m_table, 34);
    enableHorizontalWheelScroll(m_table);
    layout->addWidget(m_table, 1);

    m_placeholder = new LumoraQt::BodyLabel(translated("请在设计器配置逐行记录的源字段和列标题"), this);
    m_placeholder->setAlignment(Qt::AlignCenter);
    m_placeholder->setWordWrap(true);
    layout->addWidget(m_placeholder, 1);

    m_timer = new QTimer(this);

    connect(m_pause, &QToolButton::toggled, this, &DataTableWidget::setPaused);
    // Removes the rows but keeps the columns and headers, so recording goes on in the same table.
    // It works while paused too.
    connect(m_clear, &QToolButton::clicked, this, [this] { m_table->setRowCount(0); });
    connect(m_export, &QToolButton::clicked, this, &DataTableWidget::exportCsv);
}

// Detaches while the object is still whole: from the base destructor a virtual call would no
// longer reach this class's onDetached.
DataTableWidget::~DataTableWidget() { detach(); }

// The literal is a stored property value, not a label, so it must not go through translated().
bool DataTableWidget::logging() const { return text("recordMode") == QStringLiteral("逐行记录"); }

bool DataTableWidget::loggingPoints() const
{
    return logging() && text("recordSource") == QStringLiteral("points");
}

// Runs from the button's toggled signal and directly from onAttached. Records that arrive while
// paused are not queued, so they are missing from the table after resuming.
void DataTableWidget::setPaused(bool paused)
{
    m_paused = paused;
    m_pause->setIcon(LumoraQt::icon(paused ? LumoraQt::LumoraIcon::Play : LumoraQt::LumoraIcon::Pause,
                                    LumoraQt::Theme::Auto));
    m_pause->setToolTip(paused ? translated("恢复刷新") : translated("暂停刷新"));
}

// Each call empties the table, recorded rows included, because the old cells need not fit the new
// columns.
void DataTableWidget::apply()
{
    m_fields.clear();
    QStringList headers;
    const bool rows = logging();
    if (!rows) {
        headers = {translated("字段"), translated("值")};
    } else {
        const QJsonArray columns = prop("recordColumns").toArray();
        for (const QJsonValue &entry : columns) {
            const QJsonObject column = entry.toObject();
            // Going through QVariant also accepts a number: a field given as 5 becomes "5", where
            // QJsonValue::toString would give an empty string.
            const QString field = column.value(QLatin1String("field")).toVariant().toString().trimmed();
            // Skipped before either list grows, so m_fields and headers keep the same length and
            // the same index means the same column.
            if (field.isEmpty())
                continue;
            m_fields.append(field);
            QString label = column.value(QLatin1String("label")).toVariant().toString().trimmed();
            if (label.isEmpty())
                label = field == timeField() ? translated("时间") : field;
            headers.append(label);
        }
    }
    bool dataColumn = false;
    for (const QString &field : std::as_const(m_fields))
        dataColumn = dataColumn || field != timeField();
    // A time column alone records nothing useful: the single field @time gives false and shows the
    // placeholder, @time with temp gives true. The latest-record mode needs no configured columns.
    m_dataColumn = !rows || dataColumn;
    const bool placeholderShown = !m_dataColumn;
    m_table->setVisible(!placeholderShown);
    m_placeholder->setVisible(placeholderShown);

    m_table->setRowCount(0);
    m_table->setColumnCount(int(headers.size()));
    m_table->setHorizontalHeaderLabels(headers);
    m_table->verticalHeader()->setVisible(!rows);
    QHeaderView *header = m_table->horizontalHeader();
    header->setMinimumSectionSize(56);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(true);
    if (!rows) {
        m_table->setColumnWidth(0, 170);
    } else {
        // The last column is left out because it stretches to the remaining width.
        for (int column = 0; column + 1 < m_fields.size(); ++column)
            m_table->setColumnWidth(column, m_fields.at(column) == timeField() ? 124 : 136);
    }
}

void DataTableWidget::onAttached()
{
    RuntimeContext *runtime = context();
    m_paused = false;
    // setChecked emits toggled only if the button was checked, so setPaused is called as well to
    // set the icon and tip in both cases.
    m_pause->setChecked(false);
    setPaused(false);
    m_toolBar->show();
    if (!runtime)
        return;
    // With data points as the source, an interval of 500 records every half second, and one of 0
    // or less records on changes instead. All other modes listen to the hub.
    if (loggingPoints() && integer("recordIntervalMs") > 0) {
        keepConnection(connect(m_timer, &QTimer::timeout, this, &DataTableWidget::recordInterval));
        m_timer->start(integer("recordIntervalMs"));
    } else if (loggingPoints()) {
        // Read once here; apply does not read it again.
        m_triggerPoint = text("recordTriggerPoint");
        keepConnection(
            connect(runtime->projectData(), &ProjectData::valuesChanged, this, &DataTableWidget::recordChange));
    } else {
        keepConnection(connect(runtime->hub(), &CommHub::messageReceived, this, &DataTableWidget::onMessage));
    }
}

// Stops the timer onAttached may have started; stopping an idle timer does nothing. The rows stay
// in the table.
void DataTableWidget::onDetached()
{
    m_timer->stop();
    m_toolBar->hide();
}

// Adds a row at each tick even if no value has changed. The pause is checked in appendRecord.
void DataTableWidget::recordInterval()
{
    RuntimeContext *runtime = context();
    if (runtime && runtime->isActive())
        appendRecord(runtime->projectData()->values());
}

// With columns temp and press and no trigger point, a change of temp alone adds one row. With
// press as the trigger point the same change adds none, and a change of press adds a row whether
// or not it is a column.
void DataTableWidget::recordChange(const Message &changed)
{
    if (!m_triggerPoint.isEmpty()) {
        if (!changed.value(m_triggerPoint).isValid())
            return;
    } else {
        if (m_fields.isEmpty())
            return;
        bool any = false;
        for (const QString &field : std::as_const(m_fields))
            any = any || changed.value(field).isValid();
        if (!any)
            return;
    }
    RuntimeContext *runtime = context();
    // The row is filled from all current values, not from changed, so columns whose points did not
    // change are filled too.
    if (runtime && runtime->isActive())
        appendRecord(Message(runtime->projectData()->values()));
}

void DataTableWidget::onMessage(const Message &message, const DataSource &source)
{
    RuntimeContext *runtime = context();
    if (m_paused || !runtime || !runtime->isActive())
        return;
    // The route is read for each message, so a changed route counts from the next one.
    const auto [card, endpoint] = receiveRoute();
    if (!DataRoute{card, endpoint}.accepts(source))
        return;
    if (!logging()) {
        showLatest(message);
        return;
    }
    // One match is enough, and the return keeps it to one row per message. The time field does not
    // count, or unrelated messages would add rows holding nothing but a time.
    for (const QString &field : std::as_const(m_fields)) {
        if (field != timeField() && message.contains(field)) {
            appendRecord(message);
            return;
        }
    }
}

// If the keys are the same and in the same order, only the value texts change, which keeps the
// selection and scroll position. Keys a, b followed by b, a rebuild the table.
void DataTableWidget::showLatest(const Message &message)
{
    const int count = int(message.size());
    bool sameKeys = m_table->rowCount() == count;
    for (int row = 0; sameKeys && row < count; ++row) {
        const QTableWidgetItem *key = m_table->item(row, 0);
        sameKeys = key && key->text() == message.keyAt(row);
    }
    if (sameKeys) {
        for (int row = 0; row < count; ++row) {
            const QString value = displayString(message.pairs.at(row).second);
            if (QTableWidgetItem *item = m_table->item(row, 1))
                item->setText(value);
            else
                m_table->setItem(row, 1, new QTableWidgetItem(value));
        }
        return;
    }
    // Going through zero rows deletes the old items before the new rows are made.
    m_table->setRowCount(0);
    m_table->setRowCount(count);
    for (int row = 0; row < count; ++row) {
        m_table->setItem(row, 0, new QTableWidgetItem(message.keyAt(row)));
        m_table->setItem(row, 1, new QTableWidgetItem(displayString(message.pairs.at(row).second)));
    }
}

void DataTableWidget::appendRecord(const Message &message)
{
    if (m_paused || m_fields.isEmpty() || !m_dataColumn)
        return;
    // A maxRows of 3 still keeps 10 rows. At 10 rows, row 0 is removed first and the new record
    // becomes row 9.
    const int limit = std::max(10, integer("maxRows"));
    if (m_table->rowCount() >= limit)
        m_table->removeRow(0);
    const int row = m_table->rowCount();
    m_table->insertRow(row);
    // Taken once per row, and it is the time of adding, not one carried by the message.
    const QString time = QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz"));
    for (int column = 0; column < m_fields.size(); ++column) {
        const QString &field = m_fields.at(column);
        QString cell;
        if (field == timeField()) {
            cell = time;
        } else {
            const QVariant value = message.value(field);
            // A field the record lacks leaves an empty cell, not the value of the row before.
            if (value.isValid())
                cell = displayString(value);
        }
        m_table->setItem(row, column, new QTableWidgetItem(cell));
    }
    m_table->scrollToBottom();
}

// log.CSV stays as it is, and log.txt becomes log.txt.csv.
QString DataTableWidget::csvPath(const QString &chosen)
{
    if (chosen.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive))
        return chosen;
    return chosen + QStringLiteral(".csv");
}

void DataTableWidget::exportCsv()
{
    const FileDialogs &dialogs = fileDialogs();
    // The dialog runs a nested event loop in which a stopped project may delete this widget.
    const QPointer<DataTableWidget> guard(this);
    const QString chosen =
        dialogs.saveFileName ? dialogs.saveFileName(visibleWindow(this), translated("导出表格 (CSV)"),
                                                    QStringLiteral("table.csv"), translated("CSV文件 (*.csv)"))
                             : QString();
    // The guard is tested before any member is used. An empty name means the dialog was cancelled
    // or none is installed.
    if (!guard || chosen.isEmpty())
        return;
    exportCsvTo(csvPath(chosen));
}

bool DataTableWidget::exportCsvTo(const QString &path, QString *error)
{
    QSaveFile file(path);
    QString reason;
    bool saved = false;
    if (file.open(QIODevice::WriteOnly))
        saved = writeSaveFile(file, dataTableCsv(*m_table), &reason);
    else
        reason = saveFailureReason(file, errno);
    if (saved)
        return true;
    // error is written only on failure, so a caller's string is left alone by a successful save.
    if (error)
        *error = reason;
    if (RuntimeContext *runtime = context())
        runtime->notify(translated("保存失败"), reason, QString(NotifyType::Error), 2000);
    return false;
}

} // namespace tmsl
