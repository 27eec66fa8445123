/*
 * Shows a project's alarms as a filterable table of current alarms or past records and as a
 * one-line summary banner, and writes the records out as CSV. Both widgets read the ProjectData of
 * the context they are attached to and rebuild on its change signals; their buttons send
 * acknowledge and silence requests back to it. In the table widget a filter or mode change first
 * runs updateFilters, which sets the control texts and the minute timer, and then refresh, which
 * gathers the matching rows and refills the cells. The parsed history, the measured text widths
 * and the marks of columns sized by hand outlive one rebuild. The filter popup borrows the filter
 * panel from the widget's own layout and has to give it back before it goes.
 */
#include "widgets/alarm_widgets.h"

#include "core/io/save_file.h"
#include "core/text/translation.h"
#include "kit/button/button.h"
#include "kit/combo/combo_box.h"
#include "kit/dialog/dialog.h"
#include "kit/edit/line_edit.h"
#include "kit/label/label.h"
#include "kit/layout/flow_layout.h"
#include "kit/scroll/scroll_area.h"
#include "kit/theme.h"
#include "kit/view/item_views.h"
#include "runtime/alarm_history.h"
#include "runtime/app_dialog.h"
#include "runtime/project_data.h"
#include "runtime/runtime_context.h"
#include "widgets/controls/date_time_input.h"
#include "widgets/field_help.h"
#include "widgets/file_dialogs.h"
#include "widgets/ui_helpers.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QScrollBar>
#include <QScreen>
#include <QSignalBlocker>
#include <QTimeZone>
#include <QTimer>
#include <QVBoxLayout>

#include <array>
#include <cerrno>

namespace tmsl {

namespace {

// Banner text colours while no alarm is outstanding: the first is for the light theme, the second
// for the dark one, in the order setTextColor takes them.
const QColor kNeutralLight(QStringLiteral("#273549"));
const QColor kNeutralDark(QStringLiteral("#e8edf4"));

// An event word outside these four is returned as it stands, so a record with an unfamiliar event
// still shows something. The event filter takes its labels from here too, which keeps them equal
// to the words in the table.
QString eventText(const QString &event)
{
    if (event == AlarmEvent::Raised)
        return translated("触发");
    if (event == AlarmEvent::Cleared)
        return translated("恢复");
    if (event == AlarmEvent::Acknowledged)
        return translated("确认");
    if (event == AlarmEvent::Silenced)
        return translated("消音");
    return event;
}

// The caller owns the map, and refresh keeps it for one rebuild only, so each distinct event is
// translated once per pass and a later pass starts with fresh words.
QString eventWord(QHash<QString, QString> &words, const QString &event)
{
    auto found = words.constFind(event);
    if (found == words.cend())
        found = words.insert(event, eventText(event));
    return *found;
}

// Alarm ids and texts come from the project; a tool tip label would read markup in them.
QString plainToolTip(const QString &text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    // Text that could pass for markup is converted so that it displays literally: an alarm text
    // holding bold tags shows the tags themselves.
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNoWrap);
}

// The records one change leaves share their time text, and reading it is the dear part of a row.
class HistoryTimeReader {
public:
    QDateTime read(const QJsonValue &value)
    {
        const QString text = value.toString();
        // Only the last text is remembered, so the saving depends on equal times standing next to
        // each other: the sequence A, A, A is parsed once, but A, B, A three times. A value that
        // is no string reads as empty and gives an invalid time.
        if (!m_read || text != m_text) {
            m_read = true;
            m_text = text;
            m_time = QDateTime::fromString(text, Qt::ISODateWithMs);
        }
        return m_time;
    }

private:
    bool m_read = false;
    QString m_text;
    QDateTime m_time;
};

// A history fills 10,000 cells, and each role stored in an item is a list entry of its own: a
// cell's tool tip (its whole text) is made only when the view asks, and the level and alarm
// columns answer their colour, level, name and key from fields. A role stored in the cell wins;
// the list stores none, so a cell filled again keeps nothing of its old row.
class AlarmCell : public QTableWidgetItem {
public:
    // The type tag by which from() recognises a cell before its static_cast. Qt keeps the values
    // below UserType for its own items.
    static constexpr int CellType = QTableWidgetItem::UserType + 1;

    explicit AlarmCell(const QString &text) : QTableWidgetItem(text, CellType) {}

    // Null for an item the list did not make.
    static AlarmCell *from(QTableWidgetItem *item)
    {
        return item && item->type() == CellType ? static_cast<AlarmCell *>(item) : nullptr;
    }

    // The cell emptied for another text, out of any table.
    AlarmCell *reused(const QString &text)
    {
        // The old level and colour stay in their fields, but with the flags down data() no longer
        // answers from them. The cell must already be out of its table, since setText on an owned
        // item would notify that table.
        setText(text);
        m_hasLevel = false;
        m_hasAlarm = false;
        m_name.clear();
        m_key.clear();
        return this;
    }
    // Meaningful only after setLevel. The recolouring at a theme change relies on refresh having
    // set it on the column 1 cell of every row.
    int level() const { return m_level; }
    void setLevel(int level, const QColor &colour)
    {
        m_level = level;
        m_colour = colour;
        m_hasLevel = true;
    }
    void setAlarm(const QString &name, const QString &key)
    {
        m_name = name;
        m_key = key;
        m_hasAlarm = true;
    }

    QVariant data(int role) const override
    {
        const QVariant stored = QTableWidgetItem::data(role);
        if (stored.isValid())
            return stored;
        switch (role) {
        case Qt::ToolTipRole:
            // text() comes back into data() with the display role, which ends in the stored value
            // or the default branch and never here, so the call does not recurse without end.
            return plainToolTip(text());
        case Qt::ForegroundRole:
            return m_hasLevel ? QVariant(QBrush(m_colour)) : QVariant();
        case Qt::UserRole:
            // This role has two meanings: the level number in a level cell and the alarm's name in
            // an alarm cell. The level would win if both were set; refresh avoids the clash by
            // setting the level in column 1 and the alarm in column 2.
            return m_hasLevel ? QVariant(m_level) : m_hasAlarm ? QVariant(m_name) : QVariant();
        case Qt::UserRole + 1:
            return m_hasAlarm ? QVariant(m_key) : QVariant();
        default:
            return QVariant();
        }
    }
    QTableWidgetItem *clone() const override { return new AlarmCell(*this); }

private:
    QString m_name;
    QString m_key;
    QColor m_colour;
    int m_level = 0;
    // Zero is a possible level, so a flag rather than the number tells whether the cell has one.
    bool m_hasLevel = false;
    bool m_hasAlarm = false;
};

// Anything but a whole number reads 0.
int historyLevel(const QJsonValue &value)
{
    // The numbers 2 and 2.0 read 2, while 2.5, a quoted "2" and a missing key read 0. Such a
    // record is found only under the filter entry for all levels.
    return value.toInt();
}

// The column sizing uses this as its sample. refresh holds the same format string in levelFormat
// to translate it once, so the two have to stay alike.
QString levelText(int level)
{
    return translated("%1 级").arg(level);
}

// The pair of buttons the list and the banner share; they act only while the widget is attached.
QList<QWidget *> controls(HmiWidget *widget, QLayout *layout)
{
    auto *acknowledgeAll = new LumoraQt::PushButton(translated("确认全部"), widget);
    acknowledgeAll->setObjectName(QStringLiteral("alarmAcknowledgeAll"));
    auto *silence = new LumoraQt::PushButton(translated("消音"), widget);
    silence->setObjectName(QStringLiteral("alarmSilence"));
    layout->addWidget(acknowledgeAll);
    layout->addWidget(silence);
    QObject::connect(acknowledgeAll, &QAbstractButton::clicked, widget, [widget] {
        // The context is asked for at the click and not captured: the buttons are made in the
        // constructor, before the widget is attached, and it may have been detached since. The
        // empty id stands for all alarms, where acknowledgeSelected passes a single one.
        if (RuntimeContext *context = widget->context())
            context->projectData()->acknowledge(QString());
    });
    QObject::connect(silence, &QAbstractButton::clicked, widget, [widget] {
        if (RuntimeContext *context = widget->context())
            context->projectData()->silence();
    });
    return {acknowledgeAll, silence};
}

int advance(const QFontMetrics &metrics, const QString &text)
{
    return metrics.horizontalAdvance(text);
}

QByteArray csvField(const QString &value)
{
    // Every field is quoted and inner quotes are doubled, so commas, quotes and line breaks in an
    // alarm text stay inside their field. For example, Pump "A", off becomes "Pump ""A"", off".
    QString quoted = value;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return '"' + quoted.toUtf8() + '"';
}

// A JSON value as the text of one CSV field: numbers in their shortest form, absent keys empty.
QString csvValueText(const QJsonValue &value)
{
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    if (value.isString())
        return value.toString();
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // Nested values are kept as compact JSON on one line rather than dropped. Null and missing
    // values fall through to the empty text below.
    if (value.isArray() || value.isObject())
        return QString::fromUtf8(value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                                                 : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    return QString();
}

// The state words, translated once per rebuild rather than once per row.
struct StateWords {
    QString unknown = translated("数据未知");
    QString active = translated("活动");
    QString cleared = translated("已恢复");
    // The three suffixes bring their own separator, so stateRow can append them directly: an
    // active, unacknowledged and silenced alarm reads 活动 · 未确认 · 已消音.
    QString acknowledged = translated(" · 已确认");
    QString unacknowledged = translated(" · 未确认");
    QString silenced = translated(" · 已消音");
};

CurrentAlarmRow stateRow(const AlarmState &alarm, const StateWords &words)
{
    CurrentAlarmRow row;
    // An alarm that is neither active nor awaiting acknowledgement is listed only for its missing
    // data, so it shows when the data was lost. Raised at 09:00 and without data since 10:05, it
    // shows 10:05 once cleared and acknowledged, but 09:00 while it is still active or
    // unacknowledged. Without a raise time the start of the data loss is used in both cases.
    if (!alarm.active && alarm.acknowledged)
        row.time = alarm.invalidSince;
    else
        row.time = alarm.raisedAt.isValid() ? alarm.raisedAt : alarm.invalidSince;
    // An alarm leaves the list only when it is inactive, acknowledged and its condition can be
    // evaluated, all three at once.
    row.listed = alarm.active || !alarm.acknowledged || !alarm.conditionValid;
    // Missing data outranks the other words: an alarm still marked active reads as unknown while
    // its condition is invalid.
    row.state = !alarm.conditionValid ? words.unknown : alarm.active ? words.active : words.cleared;
    // The acknowledgement word is left out for an alarm that is over and acknowledged, which would
    // be listed just for its missing data.
    if (alarm.active || !alarm.acknowledged)
        row.state += alarm.acknowledged ? words.acknowledged : words.unacknowledged;
    if (alarm.silenced)
        row.state += words.silenced;
    return row;
}

} // namespace

QColor alarmLevelColor(int level, bool dark)
{
    // Level 3 and above is red, 2 is amber, and 1 or anything lower is blue. The dark theme gets
    // the same hue half as bright again.
    QColor color(level >= 3 ? QStringLiteral("#d13438") : level == 2 ? QStringLiteral("#b96a00") : QStringLiteral("#0078d4"));
    return dark ? color.lighter(150) : color;
}

CurrentAlarmRow currentAlarmRow(const AlarmState &alarm)
{
    // Builds the translated words for this one call. refresh goes to stateRow directly and shares
    // one set across all its rows.
    return stateRow(alarm, StateWords());
}

QByteArray alarmHistoryCsv(const QJsonArray &records)
{
    // The file opens with the UTF-8 byte order mark, by which spreadsheet programs recognise the
    // encoding of the Chinese texts. With no records the result is this header line alone.
    QByteArray csv("\xEF\xBB\xBF" "time,level,id,event,text\r\n");
    // This order must match the column names in the header line above, since fields are written by
    // position.
    static const Word keys[] = {AlarmHistoryKey::Time, AlarmHistoryKey::Level, AlarmHistoryKey::Id,
                                AlarmHistoryKey::Event, AlarmHistoryKey::Text};
    for (const QJsonValue &entry : records) {
        // An entry that is no object reads as an empty one and still gives a line, made of five
        // empty quoted fields, so the line count follows the record count.
        const QJsonObject record = entry.toObject();
        QByteArray line;
        for (const Word &key : keys) {
            QString text = csvValueText(record.value(QString(key)));
            // Times are written again as the same instant in UTC; text that is no time stays.
            if (QStringView(key) == QStringView(AlarmHistoryKey::Time)) {
                // For example, 2026-03-01T08:00:00.000+08:00 is written as
                // 2026-03-01T00:00:00.000Z. A time without an offset is read as local time before
                // the conversion.
                const QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
                if (time.isValid())
                    text = time.toUTC().toString(Qt::ISODateWithMs);
            }
            // Testing for an empty line is enough to place the commas, because csvField returns at
            // least its two quotes even for an empty value.
            if (!line.isEmpty())
                line += ',';
            line += csvField(text);
        }
        csv += line + "\r\n";
    }
    return csv;
}

AlarmSummary alarmSummary(const QList<AlarmState> &alarms)
{
    AlarmSummary summary;
    if (alarms.isEmpty()) {
        summary.text = translated("未配置报警");
        return summary;
    }
    int active = 0;
    int unacknowledged = 0;
    int noData = 0;
    int highest = 0;
    QDateTime highestRaised;
    QString highestText;
    for (const AlarmState &alarm : alarms) {
        // The three counts are independent and cover all alarms: one alarm that is active,
        // unacknowledged and without data adds to each of them.
        active += alarm.active ? 1 : 0;
        unacknowledged += alarm.acknowledged ? 0 : 1;
        noData += alarm.conditionValid ? 0 : 1;
        // Only outstanding alarms, active or unacknowledged, compete for the highest place; one
        // with nothing but missing data is counted above and then passed over.
        if (!alarm.active && alarm.acknowledged)
            continue;
        // An invalid raise time is earlier than any valid one; two invalid ones are equal.
        const bool notEarlier = !highestRaised.isValid() || (alarm.raisedAt.isValid() && alarm.raisedAt >= highestRaised);
        // The higher level wins, and within a level the later raise time: of two level 2 alarms
        // raised at 08:00 and 08:05 the second is named. On equal times the one further down the
        // list replaces the earlier one.
        if (alarm.level > highest || (alarm.level == highest && notEarlier)) {
            highest = alarm.level;
            highestRaised = alarm.raisedAt;
            highestText = alarm.text;
        }
    }
    summary.text = translated("%1 条活动 · %2 条未确认").arg(QString::number(active), QString::number(unacknowledged));
    // Both values go in through one arg call, so a sequence such as %1 inside the alarm text is
    // not taken for a place to fill.
    if (highest > 0)
        summary.text += translated(" · 最高 %1 级：%2").arg(QString::number(highest), highestText);
    if (noData > 0)
        summary.text += translated(" · %1 条数据未知").arg(noData);
    // Level 0 makes the banner use its neutral colours. It also results when the outstanding
    // alarms all have level 0, in which case the text names no highest alarm.
    summary.level = highest > 0 ? highest : 0;
    return summary;
}

// Builds every control with its start value before the filter connections are made, so that
// setting those values starts no rebuild. The three update calls at the end bring visibility,
// texts and button state into line; the rows wait for a context.
AlarmListWidget::AlarmListWidget(const WidgetMeta &meta, QWidget *parent) : HmiWidget(meta, parent)
{
    rootLayout = new QVBoxLayout(this);
    rootLayout->setContentsMargins(6, 6, 6, 6);
    rootLayout->setSizeConstraint(QLayout::SetNoConstraint);

    toolbarLayout = new LumoraQt::FlowLayout(0, 6, 4, nullptr, false, false);
    rootLayout->addLayout(toolbarLayout, 0);

    modeBox = new LumoraQt::ComboBox(this);
    modeBox->setObjectName(QStringLiteral("alarmMode"));
    // Elsewhere the mode is told by index, 0 for current alarms and 1 for the history, so these
    // two entries have to keep their order.
    modeBox->addItem(translated("当前报警"), QIcon(), QStringLiteral("current"));
    modeBox->addItem(translated("历史记录"), QIcon(), QStringLiteral("history"));
    modeBox->setCurrentIndex(0);
    toolbarLayout->addWidget(modeBox);

    acknowledgeSelectedButton = new LumoraQt::PushButton(translated("确认所选"), this);
    acknowledgeSelectedButton->setObjectName(QStringLiteral("alarmAcknowledgeSelected"));
    toolbarLayout->addWidget(acknowledgeSelectedButton);
    // The buttons that only make sense for current alarms; updateMode hides and disables them
    // together in history mode.
    modeControls = {acknowledgeSelectedButton};
    modeControls += controls(this, toolbarLayout);

    filterToggle = new LumoraQt::PushButton(translated("筛选"), this);
    filterToggle->setObjectName(QStringLiteral("alarmFilterToggle"));
    filterToggle->setCheckable(true);
    toolbarLayout->addWidget(filterToggle);

    exportFilteredButton = new LumoraQt::PushButton(translated("导出筛选结果"), this);
    exportFilteredButton->setObjectName(QStringLiteral("alarmExportFiltered"));
    toolbarLayout->addWidget(exportFilteredButton);

    exportAllButton = new LumoraQt::PushButton(translated("导出全部历史"), this);
    exportAllButton->setObjectName(QStringLiteral("alarmExportAllHistory"));
    lumoraToolTip(exportAllButton, translated("忽略当前筛选，导出全部历史记录。"));
    toolbarLayout->addWidget(exportAllButton);

    filterPanel = new QWidget(this);
    filterPanel->setObjectName(QStringLiteral("alarmFilterPanel"));
    auto *filterLayout = new QVBoxLayout(filterPanel);
    filterLayout->setContentsMargins(0, 0, 0, 0);
    filterLayout->setSpacing(4);
    filterRowLayout = new LumoraQt::FlowLayout(0, 6, 4, nullptr, false, false);
    filterLayout->addLayout(filterRowLayout);
    buildFilterControls(filterLayout);
    // The panel's home is index 1 of the root layout, between toolbar and table. The popup's
    // finishing step puts it back at that index, so the two places must agree.
    rootLayout->addWidget(filterPanel, 0);
    filterPanel->hide();

    table = new LumoraQt::TableWidget(this);
    table->setObjectName(QStringLiteral("alarmTable"));
    // The columns are time, level, name, state and alarm text. The code below refers to them by
    // number: 1 carries the level for recolouring, 2 the alarm's id and row key, 4 takes the
    // remaining width.
    table->setColumnCount(5);
    enableHorizontalWheelScroll(table);
    rootLayout->addWidget(table, 1);
    table->setHorizontalHeaderLabels({translated("时间"), translated("级别"), translated("名称"), translated("状态"),
                                      translated("报警文字")});
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->verticalHeader()->hide();
    enableTableWordWrap(table, 36);
    QHeaderView *header = table->horizontalHeader();
    header->setMinimumSectionSize(48);
    header->setStretchLastSection(true);
    header->setSectionResizeMode(QHeaderView::Interactive);
    // The widget raises adjustingColumns around its own resizing, so a resize outside of that
    // marks the column as sized by the user. From then on refresh and fitColumnsToTable leave its
    // width alone.
    connect(header, &QHeaderView::sectionResized, this, [this](int index, int, int) {
        if (!adjustingColumns && index >= 0 && index < int(userSizedColumns.size()))
            userSizedColumns[size_t(index)] = true;
    });

    // Has to follow the header labels, because the start width of a column is measured from its
    // heading, and the resize handler above, whose guard it sets.
    initColumnWidths();

    refreshTimer = new QTimer(this);
    // One minute in milliseconds. Only updateFilters starts the timer, and only for a relative
    // time range in an attached widget.
    refreshTimer->setInterval(60000);
    connect(refreshTimer, &QTimer::timeout, this, &AlarmListWidget::refresh);

    connect(filterToggle, &QAbstractButton::toggled, this, &AlarmListWidget::showFilters);
    // Shared by all filter controls. updateFilters deals with what surrounds the filter, such as
    // the count on the button and the timer, while refresh reads the controls afresh for the rows.
    const auto filterChanged = [this] {
        updateFilters();
        refresh();
    };
    connect(keywordEdit, &QLineEdit::textChanged, this, filterChanged);
    for (LumoraQt::ComboBox *box : {levelBox, stateBox, eventBox, timeRangeBox})
        connect(box, &LumoraQt::ComboBox::currentIndexChanged, this, filterChanged);
    connect(fromInput, &DateTimeInput::dateTimeChanged, this, filterChanged);
    connect(toInput, &DateTimeInput::dateTimeChanged, this, filterChanged);
    connect(modeBox, &LumoraQt::ComboBox::currentIndexChanged, this, [this] {
        // The selection is dropped before the rebuild, so refresh does not remember a row of the
        // mode being left and look for it among the rows of the other.
        table->setCurrentCell(-1, -1);
        table->clearSelection();
        updateMode();
        updateFilters();
        refresh();
    });
    connect(table, &QTableWidget::itemSelectionChanged, this, &AlarmListWidget::updateSelection);
    connect(LumoraQt::ThemeManager::instance(), &LumoraQt::ThemeManager::effectiveThemeChanged, this, [this] {
        const bool dark = isDarkTheme();
        // The colour lives in the cell, so that a cell filled again never keeps an old one.
        for (int row = 0; row < table->rowCount(); ++row) {
            if (AlarmCell *cell = AlarmCell::from(table->item(row, 1)))
                cell->setLevel(cell->level(), alarmLevelColor(cell->level(), dark));
        }
        // setLevel changes only the cell's fields and sends no model signal, so without this the
        // old colours would stay on screen until the next repaint.
        table->viewport()->update();
    });
    connect(acknowledgeSelectedButton, &QAbstractButton::clicked, this, &AlarmListWidget::acknowledgeSelected);
    connect(exportFilteredButton, &QAbstractButton::clicked, this, [this] { exportHistory(true); });
    connect(exportAllButton, &QAbstractButton::clicked, this, [this] { exportHistory(false); });

    updateMode();
    updateFilters();
    updateSelection();
}

void AlarmListWidget::apply()
{
    refresh();
}

void AlarmListWidget::onAttached()
{
    rememberViewOption(modeBox, QStringLiteral("mode"));
    ProjectData *data = context()->projectData();
    keepConnection(connect(data, &ProjectData::alarmsChanged, this, &AlarmListWidget::refresh));
    keepConnection(connect(data, &ProjectData::historyChanged, this, [this] {
        if (modeBox->currentIndex() == 1)
            refresh();
    }));
    // Needed again although the constructor ran it: the timer starts only with a context, so a
    // relative range that is already chosen gets its minute tick from here.
    updateFilters();
    refresh();
}

void AlarmListWidget::onDetached()
{
    refreshTimer->stop();
    // Unchecking runs showFilters(false), which closes an open popup or hides the inline panel, so
    // neither outlives the attachment.
    filterToggle->setChecked(false);
    // Both are dropped together, as the parsed rows are valid only for the array they were read
    // from. The next history rebuild parses anew.
    readHistory = QJsonArray();
    readHistoryRows.clear();
}

void AlarmListWidget::resizeEvent(QResizeEvent *event)
{
    HmiWidget::resizeEvent(event);
    // This only takes width away. When the table grows, the stretched last column gets the gain.
    fitColumnsToTable();
    // Growing never brings the panel back: switching the toggle on decides afresh.
    if (filterToggle->isChecked() && !filterDialog && !filtersFitInline())
        filterToggle->setChecked(false);
}

void AlarmListWidget::updateMode()
{
    const bool history = modeBox->currentIndex() == 1;
    // On the way back to current alarms this enables the button for the selected alarm too,
    // whatever the selection. The updateSelection call that ends the following refresh corrects
    // it.
    for (QWidget *control : std::as_const(modeControls)) {
        control->setVisible(!history);
        control->setEnabled(!history);
    }
    exportFilteredButton->setVisible(history);
    exportAllButton->setVisible(history);
    if (QTableWidgetItem *item = table->horizontalHeaderItem(3))
        item->setText(history ? translated("事件") : translated("状态"));
    // Comes after the visibility changes, since the toolbar is rebuilt from what is hidden at that
    // moment.
    updateToolbar();
}

// The flow layout keeps a spacing for every item it holds, shown or not, so the toolbar holds
// only the buttons of the mode: hidden ones would leave a gap.
void AlarmListWidget::updateToolbar()
{
    QList<QWidget *> order{modeBox};
    order += modeControls;
    order += {filterToggle, exportFilteredButton, exportAllButton};
    while (toolbarLayout->count() > 0)
        toolbarLayout->takeWidgetAt(0);
    // isHidden and not isVisible: during construction the widget itself is not shown yet, so
    // isVisible would be false for every button and the toolbar would end up empty.
    for (QWidget *widget : std::as_const(order)) {
        if (!widget->isHidden())
            toolbarLayout->addWidget(widget);
    }
}

void AlarmListWidget::updateSelection()
{
    // Column 2 is asked because its cell carries the alarm's id. A current row alone is not
    // enough, since Qt can keep a current cell that is no longer selected.
    const QTableWidgetItem *item = table->currentRow() >= 0 ? table->item(table->currentRow(), 2) : nullptr;
    acknowledgeSelectedButton->setEnabled(context() && modeBox->currentIndex() == 0 && item && item->isSelected());
}

void AlarmListWidget::acknowledgeSelected()
{
    // The conditions of updateSelection are checked again here, so the request does not depend on
    // the button's enabled state being up to date.
    RuntimeContext *running = context();
    const QTableWidgetItem *item = table->currentRow() >= 0 ? table->item(table->currentRow(), 2) : nullptr;
    if (!running || modeBox->currentIndex() != 0 || !item || !item->isSelected())
        return;
    running->projectData()->acknowledge(item->data(Qt::UserRole).toString());
}

int AlarmListWidget::initialColumnWidth(int column) const
{
    const QFontMetrics f13(kitFont(13));
    const QFontMetrics ft(table->font());
    const QFontMetrics fh(table->horizontalHeader()->font());
    // One typical text per column, so the column number must lie between 0 and 4. They only set
    // the start width; refresh widens name and state to their real texts later.
    const QString samples[] = {QStringLiteral("2026-12-30 23:59:59.999"), levelText(3), QStringLiteral("bms_alarm_00"),
                               translated("活动") + translated(" · 未确认"), translated("报警文字")};
    const QTableWidgetItem *headerItem = table->horizontalHeaderItem(column);
    const QString heading = headerItem ? headerItem->text() : QString();
    const QString &sample = samples[column];
    // Heading and sample are measured in both fonts and the widest need wins. A heading 30 wide
    // and a sample 150 wide give the larger of 64 and 198, so 198.
    return qMax(qMax(advance(f13, heading), advance(fh, heading)) + 34,
                qMax(advance(ft, sample), advance(f13, sample)) + 48);
}

void AlarmListWidget::initColumnWidths()
{
    adjustingColumns = true;
    for (int column = 0; column < 5; ++column)
        table->horizontalHeader()->resizeSection(column, initialColumnWidth(column));
    adjustingColumns = false;
}

// Columns wider than the table hide the state and the alarm text behind the scroll bar, where an
// operator does not look. The columns the widget sized itself give way, each in proportion to
// its room above its heading, until the alarm text has its start width; cells wrap and keep their
// whole text as tool tip.
void AlarmListWidget::fitColumnsToTable()
{
    QHeaderView *header = table->horizontalHeader();
    int room = table->contentsRect().width();
    if (table->verticalScrollBar()->isVisible())
        room -= table->verticalScrollBar()->width();
    if (room <= 0)
        return;
    const QFontMetrics f13(kitFont(13));
    const QFontMetrics fh(header->font());
    // The excess is what the first four columns and the start width of the alarm text need beyond
    // the room. With room 600, a start width of 100 and columns of 170, 80, 140 and 190 it comes
    // to 80. The present width of the text column does not count, as it is stretched to what is
    // left.
    int excess = initialColumnWidth(4) - room;
    std::array<int, 4> slack{};
    int totalSlack = 0;
    for (int column = 0; column < 4; ++column) {
        excess += header->sectionSize(column);
        // A column sized by the user still counts towards the excess but keeps a slack of 0, so
        // the others have to make up for it.
        if (userSizedColumns[size_t(column)])
            continue;
        const QTableWidgetItem *headerItem = table->horizontalHeaderItem(column);
        const QString heading = headerItem ? headerItem->text() : QString();
        const int least = qMax(header->minimumSectionSize(), qMax(advance(f13, heading), advance(fh, heading)) + 34);
        slack[size_t(column)] = qMax(0, header->sectionSize(column) - least);
        totalSlack += slack[size_t(column)];
    }
    if (excess <= 0 || totalSlack <= 0)
        return;
    // With too little slack the columns stop at their least width, and the rest stays behind the
    // horizontal scroll bar.
    const int take = qMin(excess, totalSlack);
    std::array<int, 4> share{};
    int left = take;
    for (size_t column = 0; column < 4; ++column) {
        // Slacks of 100, 10, 70 and 120 and 80 to take give 26, 2, 18 and 32. That makes 78, and
        // the loop below takes the missing 2 from the first column. Rounding down keeps each share
        // within its slack, and the 64-bit product cannot overflow.
        share[column] = int(qint64(slack[column]) * take / totalSlack);
        left -= share[column];
    }
    // What the rounding left over comes from the first columns that still have room.
    for (size_t column = 0; column < 4 && left > 0; ++column) {
        const int more = qMin(left, slack[column] - share[column]);
        share[column] += more;
        left -= more;
    }
    adjustingColumns = true;
    for (int column = 0; column < 4; ++column) {
        if (share[size_t(column)] > 0)
            header->resizeSection(column, header->sectionSize(column) - share[size_t(column)]);
    }
    adjustingColumns = false;
}

// Rebuilds the whole table: it notes the selected row's key, gathers the rows that pass the
// filter, refills the cells, widens the name and state columns if needed and selects the
// remembered row again. Without a context no rows are gathered and the table is left empty.
void AlarmListWidget::refresh()
{
    // The key is remembered and not the row number, since new records and filter changes move
    // rows. It stays invalid when nothing is selected, and then no row is selected afterwards.
    QVariant rememberedKey;
    if (const QTableWidgetItem *item = table->currentRow() >= 0 ? table->item(table->currentRow(), 2) : nullptr;
        item && item->isSelected())
        rememberedKey = item->data(Qt::UserRole + 1);
    // 2. The rebuild's own selection changes reach updateSelection once, at the end.
    const QSignalBlocker blocker(table);
    const QFont fonts[2] = {kitFont(13), table->font()};
    const QFontMetrics f13(fonts[0]);
    const QFontMetrics ft(fonts[1]);
    int nameWidth = 0;
    int stateWidth = 0;
    int reselect = -1;
    const bool dark = isDarkTheme();
    // Rows are gathered first and the table sized once: a row inserted at a time costs the view
    // and the word-wrap watcher a model change each. Widths are measured once per distinct text,
    // since names and states repeat from row to row.
    struct PendingRow {
        QDateTime time;
        int level;
        QString name;
        QString state;
        QString text;
        QString key;
    };
    QList<PendingRow> rows;
    // A history holds at most a few thousand distinct texts; the bound only guards the memory.
    if (fonts[0] != measuredFonts[0] || fonts[1] != measuredFonts[1] || measuredWidths.size() > 8192) {
        // Each cached width is the larger of the two fonts' widths, so a change of either font
        // makes all of them stale.
        measuredWidths.clear();
        measuredFonts[0] = fonts[0];
        measuredFonts[1] = fonts[1];
    }
    auto widthOf = [&](const QString &text) {
        auto found = measuredWidths.constFind(text);
        if (found == measuredWidths.cend())
            found = measuredWidths.insert(text, qMax(advance(f13, text), advance(ft, text)));
        return *found;
    };
    auto addRow = [&](const QDateTime &time, int level, const QString &name, const QString &state, const QString &text,
                      const QString &key) {
        // Only name and state are measured. Time and level keep their start widths, and the alarm
        // text lives on the remaining space.
        nameWidth = qMax(nameWidth, widthOf(name));
        stateWidth = qMax(stateWidth, widthOf(state));
        // A later row with the same key wins.
        if (rememberedKey.isValid() && rememberedKey.toString() == key)
            reselect = int(rows.size());
        rows.append({time, level, name, state, text, key});
    };
    if (RuntimeContext *running = context()) {
        if (modeBox->currentIndex() != 0) {
            // The filter of historyRecords; the newest comes first. Reading the records is most
            // of a rebuild, so they are read again only when the history changed.
            const QJsonArray &history = running->projectData()->history();
            if (history != readHistory) {
                readHistory = history;
                readHistoryRows.clear();
                readHistoryRows.reserve(history.size());
                HistoryTimeReader times;
                // Walking from the end puts the last entry on top and still keeps records of one
                // change next to each other, as HistoryTimeReader needs.
                for (qsizetype i = history.size() - 1; i >= 0; --i) {
                    const QJsonObject record = history.at(i).toObject();
                    HistoryRow &row = readHistoryRows.emplace_back();
                    row.time = times.read(record.value(AlarmHistoryKey::Time));
                    row.level = historyLevel(record.value(AlarmHistoryKey::Level));
                    row.id = record.value(AlarmHistoryKey::Id).toString();
                    row.text = record.value(AlarmHistoryKey::Text).toString();
                    row.event = record.value(AlarmHistoryKey::Event).toString();
                    row.key = record.value(AlarmHistoryKey::EntryId).toString();
                    // Without an entry id the record's whole JSON text serves as key. Two
                    // identical records then share it, and a remembered selection lands on the
                    // lower of them.
                    if (row.key.isEmpty())
                        row.key = QString::fromUtf8(QJsonDocument(record).toJson(QJsonDocument::Compact));
                }
            }
            // Taken once per rebuild, so that with a relative range all rows are measured against
            // the same moment.
            const auto [lower, upper] = filterTimeBounds();
            rows.reserve(readHistoryRows.size());
            QHash<QString, QString> eventWords;
            for (const HistoryRow &row : std::as_const(readHistoryRows)) {
                if (matchesFilter(row.id, row.text, row.level, row.time, lower, upper, nullptr, row.event))
                    addRow(row.time, row.level, row.id, eventWord(eventWords, row.event), row.text, row.key);
            }
        } else {
            // A copy kept would make the project copy its history at the next entry.
            readHistory = QJsonArray();
            readHistoryRows.clear();
            const auto [lower, upper] = filterTimeBounds();
            const QList<AlarmState> alarms = running->projectData()->alarms();
            rows.reserve(alarms.size());
            const StateWords words;
            for (const AlarmState &alarm : alarms) {
                const CurrentAlarmRow row = stateRow(alarm, words);
                if (!row.listed
                    || !matchesFilter(alarm.id, alarm.text, alarm.level, row.time, lower, upper, &alarm, QString()))
                    continue;
                // The prefix sets the keys of current alarms apart from the entry ids used for
                // history rows.
                addRow(row.time, alarm.level, alarm.id, row.state, alarm.text, QStringLiteral("current:") + alarm.id);
            }
        }
    }
    // The old cells are taken out and filled again, since making and freeing 10,000 items costs
    // more than the texts they show; the rows themselves are still made anew.
    QList<AlarmCell *> spareCells;
    {
        // The blocker on the table does not cover its model, which would otherwise send a change
        // for every cell taken out.
        const QSignalBlocker modelBlocker(table->model());
        spareCells.reserve(qsizetype(table->rowCount()) * 5);
        // Taken from the last cell to the first, so that takeLast below hands them out from the
        // top left on and a cell normally returns to its old place. takeItem gives up ownership,
        // so an item that is not an AlarmCell has to be deleted here; an empty place gives null,
        // which delete ignores.
        for (int row = table->rowCount() - 1; row >= 0; --row) {
            for (int column = 4; column >= 0; --column) {
                QTableWidgetItem *taken = table->takeItem(row, column);
                if (AlarmCell *cell = AlarmCell::from(taken))
                    spareCells.append(cell);
                else
                    delete taken;
            }
        }
    }
    // Both calls run outside the model blockers, so the view learns that the old rows are gone and
    // how many new ones there are.
    table->setRowCount(0);
    table->setRowCount(int(rows.size()));
    const QString timeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz");
    // The system zone read once: converting each time to local time asks the C library, which
    // looks at the zone file again for every row.
    const QTimeZone localZone = QTimeZone::systemTimeZone();
    qint64 lastInstant = 0;
    QString lastTimeText;
    const QString levelFormat = translated("%1 级");
    // Levels are few: their texts and colours are made once per level.
    struct LevelLook {
        int level;
        QString text;
        QColor colour;
    };
    QList<LevelLook> levelLooks;
    // The returned reference points into the list, and the next new level may move the list's
    // storage. It is therefore used only within the row that asked for it.
    auto levelLook = [&](int level) -> const LevelLook & {
        for (const LevelLook &look : levelLooks) {
            if (look.level == level)
                return look;
        }
        levelLooks.append({level, levelFormat.arg(level), alarmLevelColor(level, dark)});
        return levelLooks.constLast();
    };
    // The insertion above announced the rows and lays the view out anew, and the row heights are
    // measured after this pass: a change signal per fresh cell would only make the view and the
    // height watcher look at each of them again.
    {
        const QSignalBlocker modelBlocker(table->model());
        for (int row = 0; row < rows.size(); ++row) {
            const PendingRow &pending = rows.at(row);
            QString timeText;
            if (pending.time.isValid()) {
                // Alarms raised by one change share their time, and so do the records they leave.
                const qint64 instant = pending.time.toMSecsSinceEpoch();
                // The null test covers the first valid time: lastInstant starts at 0, so a record
                // stamped exactly at the epoch would otherwise count as already formatted and stay
                // blank. Rows without a valid time keep an empty time cell.
                if (instant != lastInstant || lastTimeText.isNull()) {
                    lastInstant = instant;
                    lastTimeText = pending.time.toTimeZone(localZone).toString(timeFormat);
                }
                timeText = lastTimeText;
            }
            const LevelLook &look = levelLook(pending.level);
            const QString cells[] = {timeText, look.text, pending.name, pending.state, pending.text};
            for (int column = 0; column < 5; ++column) {
                // Each item is complete before the table takes it.
                AlarmCell *item = spareCells.isEmpty() ? new AlarmCell(cells[column])
                                                       : spareCells.takeLast()->reused(cells[column]);
                // The level is kept for the recolouring at a theme change.
                if (column == 1)
                    item->setLevel(pending.level, look.colour);
                if (column == 2)
                    item->setAlarm(pending.name, pending.key);
                table->setItem(row, column, item);
            }
        }
    }
    // Cells left over belong to no table any more. Going from 100 rows to 40 leaves 300 of them to
    // free.
    qDeleteAll(spareCells);
    // 5. Automatic widths only grow and never touch a column the user sized.
    if (table->rowCount() > 0) {
        // A longest name of 200 asks for 248, one of 300 is capped at 280. The cap limits only
        // this growth: a column that is already wider keeps its width.
        adjustingColumns = true;
        if (!userSizedColumns[2])
            table->setColumnWidth(2, qMax(table->columnWidth(2), qMin(nameWidth + 48, 280)));
        if (!userSizedColumns[3])
            table->setColumnWidth(3, qMax(table->columnWidth(3), qMin(stateWidth + 48, 260)));
        adjustingColumns = false;
    }
    // A widget that is not on screen may not have its final size yet; resizeEvent fits the columns
    // once it gets one.
    if (isVisible())
        fitColumnsToTable();
    table->clearSelection();
    table->setCurrentCell(-1, -1);
    // A remembered row that the filter or a change removed leaves reselect at -1, and the table
    // stays without a selection rather than moving to a neighbour.
    if (reselect >= 0) {
        table->setCurrentCell(reselect, 2);
        table->selectRow(reselect);
    }
    updateSelection();
}

QJsonArray AlarmListWidget::historyRecords(bool filtered) const
{
    RuntimeContext *running = context();
    if (!running)
        return {};
    // Unlike the table, the export keeps the project's order and the untouched JSON entries. Its
    // filter call must take the same arguments as the one in refresh, or the file would differ
    // from the rows on screen.
    const QJsonArray history = running->projectData()->history();
    if (!filtered)
        return history;
    const auto [lower, upper] = filterTimeBounds();
    QJsonArray accepted;
    HistoryTimeReader times;
    for (const QJsonValue &entry : history) {
        const QJsonObject record = entry.toObject();
        if (matchesFilter(record.value(AlarmHistoryKey::Id).toString(), record.value(AlarmHistoryKey::Text).toString(),
                          historyLevel(record.value(AlarmHistoryKey::Level)),
                          times.read(record.value(AlarmHistoryKey::Time)), lower, upper, nullptr,
                          record.value(AlarmHistoryKey::Event).toString()))
            accepted.append(entry);
    }
    return accepted;
}

void AlarmListWidget::exportHistory(bool filtered)
{
    if (!context())
        return;
    // The records are collected before the dialog opens, so the file holds what matched at the
    // click, even if alarms arrive while a name is being chosen.
    const QJsonArray records = historyRecords(filtered);
    const FileDialogs &dialogs = fileDialogs();
    // The dialog runs a nested event loop, in which a stopped project or a rebuilt preview may
    // detach or delete this widget.
    const QPointer<AlarmListWidget> guard(this);
    // With no save function installed the path stays empty, which ends the export just as
    // cancelling does.
    const QString path = dialogs.saveFileName ? dialogs.saveFileName(visibleWindow(this), translated("导出报警历史"),
                                                                     QStringLiteral("alarms.csv"),
                                                                     QStringLiteral("CSV (*.csv)"))
                                              : QString();
    if (!guard || path.isEmpty())
        return;
    const QByteArray csv = alarmHistoryCsv(records);
    // QSaveFile writes beside the target and replaces it only on commit, so a write that fails
    // midway leaves an existing file as it was.
    QSaveFile file(path);
    QString error;
    bool saved = false;
    if (file.open(QIODevice::WriteOnly))
        saved = writeSaveFile(file, csv, &error);
    else
        error = saveFailureReason(file, errno);
    if (saved)
        return;
    // The context is asked for again, since the widget may have been detached while the dialog was
    // open; the error then has nowhere to be shown.
    if (RuntimeContext *running = context())
        running->notify(translated("导出报警历史"), error, QString(NotifyType::Error), 2000);
}

AlarmListWidget::~AlarmListWidget()
{
    // The popup holds the panel; its finishing step must not run on a widget that is going.
    if (filterDialog) {
        filterDialog->disconnect(this);
        delete filterDialog.data();
    }
}

void AlarmListWidget::buildFilterControls(QVBoxLayout *panelLayout)
{
    // The controls get filterPanel as parent and filterRowLayout as place, so the constructor has
    // to create both before calling this method.
    keywordEdit = new LumoraQt::SearchLineEdit(filterPanel);
    keywordEdit->setObjectName(QStringLiteral("alarmFilterKeyword"));
    keywordEdit->setFixedWidth(190);
    keywordEdit->setPlaceholderText(translated("名称或报警文字"));
    filterRowLayout->addWidget(keywordEdit);

    // Boxes made here are read by index in matchesFilter, filterTimeBounds and updateFilters, so
    // the order of the texts is part of the filter: index 2 of the level box means level 2, index
    // 4 of the time box the custom range. Index 0 stands for no restriction.
    const auto box = [this](const char *objectName, const QList<const char *> &texts) {
        auto *combo = new LumoraQt::ComboBox(filterPanel);
        combo->setObjectName(QLatin1StringView(objectName));
        for (const char *text : texts)
            combo->addItem(translated(text));
        combo->setCurrentIndex(0);
        filterRowLayout->addWidget(combo);
        return combo;
    };
    levelBox = box("alarmFilterLevel", {"全部级别", "1 级", "2 级", "3 级"});
    stateBox = box("alarmFilterState", {"全部状态", "活动", "未确认", "已恢复待确认", "数据未知", "已消音", "已确认"});
    eventBox = new LumoraQt::ComboBox(filterPanel);
    eventBox->setObjectName(QStringLiteral("alarmFilterEvent"));
    // The event box is compared by its data, the untranslated event word, so its entries may
    // change order as long as the one for all events stays first.
    eventBox->addItem(translated("全部事件"), QIcon(), QString());
    for (const Word event : {AlarmEvent::Raised, AlarmEvent::Cleared, AlarmEvent::Acknowledged, AlarmEvent::Silenced})
        eventBox->addItem(eventText(QString(event)), QIcon(), QString(event));
    eventBox->setCurrentIndex(0);
    filterRowLayout->addWidget(eventBox);
    timeRangeBox = box("alarmFilterTimeRange", {"不限时间", "最近 1 小时", "最近 24 小时", "最近 7 天", "自定义时间"});

    auto *resetButton = new LumoraQt::PushButton(translated("重置筛选"), filterPanel);
    resetButton->setObjectName(QStringLiteral("alarmFilterReset"));
    filterRowLayout->addWidget(resetButton);
    connect(resetButton, &QAbstractButton::clicked, this, &AlarmListWidget::resetFilters);
    if (QWidget *help = createFieldHelpButton(FieldHelpTopic::AlarmFilters, filterPanel))
        filterRowLayout->addWidget(help);

    customRangeRow = new QWidget(filterPanel);
    auto *rangeLayout = new LumoraQt::FlowLayout(0, 6, 4, customRangeRow, false, false);
    const auto group = [this, rangeLayout](const char *label, const char *objectName) {
        auto *holder = new QWidget(customRangeRow);
        auto *layout = new QHBoxLayout(holder);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(4);
        layout->addWidget(new LumoraQt::BodyLabel(translated(label), holder));
        auto *input = new DateTimeInput(holder);
        input->setObjectName(QLatin1StringView(objectName));
        input->setAccessibleName(translated(label));
        layout->addWidget(input);
        rangeLayout->addWidget(holder);
        return input;
    };
    // The custom range starts out as the last 24 hours or so, a valid pair, so choosing it shows
    // no problem message at once. resetFilters leaves these two values alone.
    const QDateTime now = QDateTime::currentDateTime();
    fromInput = group("起始", "alarmFilterFrom");
    fromInput->setDateTime(now.addDays(-1));
    toInput = group("结束", "alarmFilterTo");
    toInput->setDateTime(now);
    panelLayout->addWidget(customRangeRow);

    timeProblemLabel = new LumoraQt::BodyLabel(translated("起始时间不能晚于结束时间"), filterPanel);
    timeProblemLabel->setObjectName(QStringLiteral("alarmFilterTimeProblem"));
    timeProblemLabel->setWordWrap(true);
    timeProblemLabel->setTextColor(QColor(QStringLiteral("#d13438")), QColor(QStringLiteral("#ff99a4")));
    panelLayout->addWidget(timeProblemLabel);
}

std::pair<QDateTime, QDateTime> AlarmListWidget::filterTimeBounds() const
{
    // One hour, 24 hours and seven days in seconds, in the order of entries 1 to 3 of the time
    // box, hence the index range - 1.
    static constexpr qint64 kRelativeSeconds[] = {3600, 86400, 604800};
    const int range = timeRangeBox->currentIndex();
    if (range >= 1 && range <= 3) {
        // The upper bound is exclusive, so one millisecond is added to let a record stamped
        // exactly now still pass.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        return {now.addSecs(-kRelativeSeconds[range - 1]), now.addMSecs(1)};
    }
    // An invalid pair has two readings. With no time limit matchesFilter accepts before it looks
    // at the bounds; with a faulty custom range it rejects every row.
    if (range != 4)
        return {};
    const QDateTime from = fromInput->dateTime();
    const QDateTime to = toInput->dateTime();
    // Equal start and end are allowed and cover one second. With an end of 10:00:00 the upper
    // bound is 10:00:01, so 10:00:00.999 passes and 10:00:01.000 does not.
    if (!from.isValid() || !to.isValid() || from > to)
        return {};
    // The inputs show whole seconds: the end second belongs to the range, and a repeated local
    // hour ends at its later occurrence.
    return {from, toInput->dateTime(TransitionResolution::PreferAfter).addSecs(1)};
}

bool AlarmListWidget::matchesFilter(const QString &id, const QString &text, int level, const QDateTime &time,
                                    const QDateTime &lower, const QDateTime &upper, const AlarmState *alarm,
                                    const QString &event) const
{
    // 1.
    const QString keyword = keywordEdit->text().trimmed();
    if (!keyword.isEmpty() && !id.contains(keyword, Qt::CaseInsensitive) && !text.contains(keyword, Qt::CaseInsensitive))
        return false;
    // 2.
    const int wantedLevel = levelBox->currentIndex();
    // The box index is the level itself, so alarms above level 3 show only under the entry for all
    // levels.
    if (wantedLevel != 0 && level != wantedLevel)
        return false;
    // 3.
    if (alarm) {
        // The entries for active and cleared alarms demand known data. An alarm without it is
        // found under unknown data, and under unacknowledged, silenced or acknowledged as its
        // flags allow. An active, acknowledged alarm with known data passes both 1 and 6. History
        // rows pass no alarm and are tested by event instead.
        const bool known = alarm->conditionValid;
        bool passes = true;
        switch (stateBox->currentIndex()) {
        case 1: passes = known && alarm->active; break;
        case 2: passes = !alarm->acknowledged; break;
        case 3: passes = known && !alarm->active && !alarm->acknowledged; break;
        case 4: passes = !known; break;
        case 5: passes = alarm->silenced; break;
        case 6: passes = alarm->active && alarm->acknowledged; break;
        default: break;
        }
        if (!passes)
            return false;
    } else if (eventBox->currentIndex() != 0 && eventBox->currentData().toString() != event) {
        return false;
    }
    // 4.
    if (timeRangeBox->currentIndex() == 0)
        return true;
    // With a time range chosen, a row without a readable time is dropped. The lower bound belongs
    // to the range and the upper does not.
    return time.isValid() && lower.isValid() && upper.isValid() && lower <= time && time < upper;
}

void AlarmListWidget::updateFilters()
{
    // 1.
    const bool history = modeBox->currentIndex() == 1;
    // The hidden box keeps its choice for the next change of mode; matchesFilter does not look at
    // it meanwhile.
    stateBox->setVisible(!history);
    eventBox->setVisible(history);
    // 2. to 4.
    const bool custom = timeRangeBox->currentIndex() == 4;
    customRangeRow->setVisible(custom);
    bool problem = false;
    QString problemText = translated("起始时间不能晚于结束时间");
    if (custom) {
        const QDateTime from = fromInput->dateTime();
        const QDateTime to = toInput->dateTime();
        // Validity comes first, since the order of two times says nothing when one of them does
        // not exist, such as an hour skipped by a clock change.
        if (!from.isValid() || !to.isValid()) {
            problemText = translated("此本地时间不存在，请调整起止时间");
            problem = true;
        } else {
            problem = from > to;
        }
    }
    timeProblemLabel->setText(problemText);
    timeProblemLabel->setVisible(custom && problem);
    // 5. The hidden one of state and event does not count.
    const int count = int(!keywordEdit->text().trimmed().isEmpty()) + int(levelBox->currentIndex() != 0)
                      + int((history ? eventBox : stateBox)->currentIndex() != 0)
                      + int(timeRangeBox->currentIndex() != 0);
    filterToggle->setText(count > 0 ? translated("筛选 · %1 项").arg(count) : translated("筛选"));
    // 6. A relative window slides at least once a minute without new alarm events.
    const int range = timeRangeBox->currentIndex();
    if (context() && range >= 1 && range <= 3) {
        // start() on a running timer would begin its minute again, so steady typing in the keyword
        // field could put off the tick for as long as it lasts.
        if (!refreshTimer->isActive())
            refreshTimer->start();
    } else {
        refreshTimer->stop();
    }
}

void AlarmListWidget::resetFilters()
{
    {
        // Without the blockers each control that changes would set off its own rebuild. They end
        // with this scope, and the two calls after it do the work once.
        const QSignalBlocker keywordBlocker(keywordEdit);
        const QSignalBlocker levelBlocker(levelBox);
        const QSignalBlocker stateBlocker(stateBox);
        const QSignalBlocker eventBlocker(eventBox);
        const QSignalBlocker rangeBlocker(timeRangeBox);
        keywordEdit->clear();
        for (LumoraQt::ComboBox *box : {levelBox, stateBox, eventBox, timeRangeBox})
            box->setCurrentIndex(0);
    }
    updateFilters();
    refresh();
}

void AlarmListWidget::showFilters(bool on)
{
    if (!on) {
        // Rejecting the dialog emits finished, whose handler brings the panel home. The hide below
        // serves the case in which the panel was open inline.
        if (filterDialog)
            filterDialog->reject();
        filterPanel->hide();
        return;
    }
    if (filtersFitInline()) {
        filterPanel->show();
        return;
    }

    // 1.
    QWidget *window = visibleWindow(this);
    // With no window the primary screen is used. With no screen at all the rectangle stays
    // invalid, and both the size limit and the final move are skipped.
    QScreen *screen = window ? window->screen() : QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect();
    // 2.
    auto *dialog = new LumoraQt::Dialog(translated("报警筛选"), QString(), window);
    dialog->setObjectName(QStringLiteral("alarmFilterDialog"));
    // Filters act as they are changed, so there is nothing to confirm or cancel: one button
    // remains and only closes.
    dialog->cancelButton()->hide();
    dialog->contentLabel()->hide();
    dialog->yesButton()->setText(translated("关闭", kDialogButton));
    dialog->setWindowModality(Qt::WindowModal);
    // 3.
    auto *area = new LumoraQt::ScrollArea(dialog);
    area->enableTransparentBackground(true);
    area->setWidgetResizable(true);
    // The area asks for 520 by 190 but gives way on a small screen: an available width of 600
    // lowers the minimum width to 492.
    if (available.isValid())
        area->setMinimumSize(qMin(520, available.width() - 108), qMin(190, available.height() - 185));
    // Setting the panel here moves it out of the root layout and makes the scroll area its owner.
    area->setWidget(filterPanel);
    filterPanel->show();
    dialog->viewLayout()->addWidget(area, 1);
    // 4. However the popup ends, the panel goes home hidden and the toggle follows quietly.
    connect(dialog, &QDialog::finished, this, [this, dialog, area] {
        // The panel has to be taken out before the dialog is deleted, or all filter controls would
        // be destroyed with the area while the widget still points to them.
        if (area->widget() == filterPanel)
            area->takeWidget();
        rootLayout->insertWidget(1, filterPanel, 0);
        filterPanel->hide();
        {
            const QSignalBlocker blocker(filterToggle);
            // With its signal on, this would call showFilters(false) and reject the dialog from
            // within its own finishing step.
            filterToggle->setChecked(false);
        }
        filterDialog.clear();
        dialog->deleteLater();
    });
    // 5.
    filterDialog = dialog;
    // show() returns at once, so the list goes on updating behind the popup. filterDialog is set
    // before it, as resizeEvent uses that to leave the toggle alone while the popup is open.
    dialog->show();
    // 6. A dialog larger than the area keeps its top-left corner inside it.
    if (!available.isValid())
        return;
    const QRect frame = dialog->geometry();
    // With an available area from 0 to 799, a dialog 300 high at 650 moves up to 500. One 900 high
    // would get -100, which the inner qMax raises to 0, so its top stays in reach.
    const int y = qMin(qMax(frame.y(), available.top()), qMax(available.bottom() - frame.height() + 1, available.top()));
    const int x = qMin(qMax(frame.x(), available.left()), qMax(available.right() - frame.width() + 1, available.left()));
    dialog->move(x, y);
}

bool AlarmListWidget::filtersFitInline() const
{
    const QMargins margins = rootLayout->contentsMargins();
    const int width = this->width() - margins.left() - margins.right();
    const QHeaderView *header = table->horizontalHeader();
    // This counts the custom range row and the problem message even while hidden, and one table
    // row, so choosing a custom range later does not squeeze the table out. Parts adding up to
    // 258, for instance, open inline in a widget 260 high and in the popup at 250.
    const int needed = margins.top() + margins.bottom() + toolbarLayout->heightForWidth(width)
                       + filterRowLayout->heightForWidth(width) + customRangeRow->layout()->totalHeightForWidth(width)
                       + timeProblemLabel->sizeHint().height() + 2 * filterPanel->layout()->spacing()
                       + header->sizeHint().height() + table->verticalHeader()->defaultSectionSize()
                       + 2 * table->frameWidth() + 2 * rootLayout->spacing();
    return needed <= height();
}

AlarmBannerWidget::AlarmBannerWidget(const WidgetMeta &meta, QWidget *parent) : HmiWidget(meta, parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 6, 10, 6);
    summaryLabel = new LumoraQt::BodyLabel(this);
    summaryLabel->setObjectName(QStringLiteral("alarmSummary"));
    // The summary carries the project's alarm texts.
    summaryLabel->setTextFormat(Qt::PlainText);
    summaryLabel->setWordWrap(true);
    layout->addWidget(summaryLabel, 1);
    // The returned list is not kept, since the banner has no modes and shows both buttons all the
    // time.
    controls(this, layout);
}

void AlarmBannerWidget::apply()
{
    refresh();
}

void AlarmBannerWidget::onAttached()
{
    keepConnection(connect(context()->projectData(), &ProjectData::alarmsChanged, this, &AlarmBannerWidget::refresh));
    refresh();
}

void AlarmBannerWidget::refresh()
{
    RuntimeContext *running = context();
    // Reached through apply on a widget that is not attached, as while a page is being designed;
    // the text then says what the bar will show.
    if (!running) {
        summaryLabel->setText(translated("报警栏 · 运行后显示工程报警"));
        return;
    }
    const AlarmSummary summary = alarmSummary(running->projectData()->alarms());
    summaryLabel->setText(summary.text);
    // The label gets the colours for both themes in one call, so this widget, unlike the list,
    // needs no handler for a theme change.
    if (summary.level > 0)
        summaryLabel->setTextColor(alarmLevelColor(summary.level, false), alarmLevelColor(summary.level, true));
    else
        summaryLabel->setTextColor(kNeutralLight, kNeutralDark);
}

} // namespace tmsl
