/*
 * Shows the points of a ProjectData in a live table, with one window per ProjectData.
 * openProjectDataMonitor builds the window, one row per point and the connections; the slots share
 * a Monitor that holds the state. A change travels from valuesChanged through collectChanges,
 * which gathers names, and a short timer to flushChanges, which rewrites the rows concerned. Row i
 * of the table and entry i of Monitor::rows describe the same point, so the table must not be
 * sorted or reordered alone. Window, data and host may go away in different orders, hence the
 * QPointers and the destroyed connections.
 */
#include "widgets/project_data_view.h"

#include "core/logic/data_points.h"
#include "core/logic/project_logic.h"
#include "core/text/display_string.h"
#include "core/text/translation.h"
#include "kit/button/button.h"
#include "kit/combo/combo_box.h"
#include "kit/config.h"
#include "kit/edit/line_edit.h"
#include "kit/label/label.h"
#include "kit/theme.h"
#include "kit/view/item_views.h"
#include "kit/window/lumora_window.h"
#include "kit/window/title_bar.h"
#include "runtime/app_dialog.h"
#include "runtime/project_data.h"
#include "widgets/ui_helpers.h"

#include <QDialog>
#include <QEvent>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QIcon>
#include <QJsonArray>
#include <QList>
#include <QPointer>
#include <QScreen>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>

namespace tmsl {

namespace {

constexpr int kColumnCount = 7;
// The column numbers follow the order of texts in refreshRow and of the header labels in
// openProjectDataMonitor; moving a column means changing all of them together.
constexpr int SourceColumn = 4;
constexpr int QualityColumn = 3;
constexpr int GroupColumn = 6;
// The longest a change waits before the timer is due; everything that arrives meanwhile shares one
// refresh.
constexpr int FlushIntervalMs = 150;

// The open monitor of each ProjectData. An entry whose window has gone counts as absent.
QHash<ProjectData *, QPointer<QWidget>> &openMonitors()
{
    // The keys serve only as addresses and are not dereferenced through the map, so an entry can
    // still be looked up while its ProjectData is being destroyed.
    static QHash<ProjectData *, QPointer<QWidget>> monitors;
    return monitors;
}

// Forgets data's entry when it still names window (or nothing); a newer monitor of a ProjectData
// at the same address keeps its own entry.
void forgetMonitor(ProjectData *data, QWidget *window)
{
    auto &monitors = openMonitors();
    const auto it = monitors.constFind(data);
    // QPointers are cleared before destroyed is emitted, so when the window's own destruction
    // leads here its entry is already null. Testing only for window would leave that entry behind.
    if (it != monitors.constEnd() && (it->isNull() || it->data() == window))
        monitors.erase(it);
}

// Closes the monitor when its host window is asked to close; the event goes on to the host, which
// may still refuse it.
class HostCloseWatcher : public QObject {
public:
    // The monitor is the parent, so the watcher goes with it and Qt then drops the event filter
    // from the host.
    HostCloseWatcher(QWidget *host, QWidget *monitor) : QObject(monitor), m_host(host), m_monitor(monitor) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Close && watched == m_host && m_monitor)
            m_monitor->close();
        // Returning false lets the host handle its close event as usual. If the host then refuses
        // to close, the monitor is closed all the same.
        return false;
    }

private:
    QPointer<QWidget> m_host;
    QPointer<QWidget> m_monitor;
};

// What a table row needs besides its cells: the fixed facts of the point, read once when the
// window opens, and small caches that spare work on each refresh.
struct RowMeta {
    QString name;
    QString unit;
    QString group;
    QString expression;
    QJsonObject binding;
    bool isParameter = false;
    bool qualityAlert = false;  // the alert state the quality cell's colour shows
    bool qualityStyled = false; // the colour was set since the row was built or the theme changed
    // The last source text of a device point and what it was made from: describing the binding
    // again for every sample would cost the most of a refresh.
    QString sourceLink;
    QString sourceEndpoint;
    QString sourceText;
    bool sourceKnown = false;

    RowMeta() = default;
    RowMeta(RowMeta &&) noexcept = default;
    RowMeta &operator=(RowMeta &&) noexcept = default;
    RowMeta(const RowMeta &) = default;
    RowMeta &operator=(const RowMeta &) = default;
};

bool darkTheme()
{
    return LumoraQt::ThemeManager::instance()->effectiveTheme() == LumoraQt::Theme::Dark;
}

// The source column: what delivered the point's value, filling a binding that leaves the
// connection or endpoint open with the one that actually delivered the sample.
QString sourceText(RowMeta &row, const DataPointSample &sample)
{
    // A parameter or an expression has no delivering connection, so both are answered before the
    // sample's source is looked at.
    if (row.isParameter)
        return translated("工程参数");
    if (!row.expression.isEmpty())
        return row.expression;
    // When the source is not unique, no single endpoint may be named, so it is left empty here and
    // in the cache key.
    const QString endpoint =
        sample.quality != DataQuality::SourceNotUnique ? sample.source.endpoint : QString();
    // sourceKnown is needed because an empty link and endpoint are a valid key that equals the
    // initial fields; without it the first call would return an empty text.
    if (row.sourceKnown && row.sourceLink == sample.source.linkId && row.sourceEndpoint == endpoint)
        return row.sourceText;
    // A copy is filled in, so row.binding keeps its gaps. Otherwise the first connection to
    // deliver would stick, and a later sample from another one would still show the old source.
    QJsonObject binding = row.binding;
    if (binding.value(QLatin1String("sourceCardId")).toString().isEmpty() && !sample.source.linkId.isEmpty())
        binding.insert(QLatin1String("sourceCardId"), sample.source.linkId);
    if (!endpoint.isEmpty() && binding.value(QLatin1String("sourceEndpoint")).toString().isEmpty())
        binding.insert(QLatin1String("sourceEndpoint"), endpoint);
    row.sourceLink = sample.source.linkId;
    row.sourceEndpoint = endpoint;
    row.sourceText = dataPointSourceText(binding);
    row.sourceKnown = true;
    return row.sourceText;
}

// "HH:mm:ss.zzz" in local time. Converting each time through the time zone costs more than the
// rest of a row, and every zone changes its offset only on a quarter hour, so the offset is kept
// for the quarter hour of the last time converted.
QString localTimeText(const QDateTime &time)
{
    // The starting value matches no real quarter, so the first call always converts. Both statics
    // are shared by all monitor windows and have no lock, so calls must stay on one thread.
    static qint64 quarter = std::numeric_limits<qint64>::min();
    static int offset = 0;
    const qint64 seconds = time.toSecsSinceEpoch();
    // Rounds down for times before 1970 too: -1 gives (-1 - 899) / 900 = -1. Plain division would
    // give 0 and mix that quarter with the one after 1970 begins.
    const qint64 timeQuarter = seconds >= 0 ? seconds / 900 : (seconds - 899) / 900;
    if (timeQuarter != quarter) {
        offset = time.toLocalTime().offsetFromUtc();
        quarter = timeQuarter;
    }
    return time.toOffsetFromUtc(offset).toString(QStringLiteral("HH:mm:ss.zzz"));
}

// One monitor window's state, shared by its slots and released with the last of them.
struct Monitor {
    // The members are weak pointers, so the state does not keep the window or the data alive, and
    // each use has to check them.
    QPointer<ProjectData> data;
    QList<RowMeta> rows;
    // Leads from a point's name, which is all a change message is read for, to its row.
    QHash<QString, int> rowIndex;
    // A set, so a point that changes many times between two flushes is refreshed once.
    QSet<QString> pendingNames;
    QPointer<QTimer> flushTimer;
    QPointer<LumoraQt::LumoraWidget> window;
    QPointer<LumoraQt::ComboBox> groupFilter;
    QPointer<LumoraQt::LineEdit> searchEdit;
    QPointer<LumoraQt::TableWidget> table;
    QPointer<LumoraQt::CaptionLabel> problemLabel;
    QPointer<LumoraQt::PushButton> editButton;

    // False as soon as the data or one of the listed widgets is gone. The timer is not included;
    // collectChanges tests it separately.
    bool usable() const { return data && table && groupFilter && searchEdit && problemLabel && editButton; }

    // Brings one row up to date with the current sample. The caller passes dark so that a pass
    // over many rows asks for the theme once.
    void refreshRow(int row, bool dark)
    {
        if (!usable() || row < 0 || row >= rows.size())
            return;
        RowMeta &meta = rows[row];
        const DataPointSample sample = data->sample(meta.name);
        const QString texts[kColumnCount] = {
            meta.name,
            sample.value.isValid() ? displayString(sample.value) : QString(),
            meta.unit,
            dataQualityText(sample.quality),
            sourceText(meta, sample),
            sample.time.isValid() ? localTimeText(sample.time) : QString(),
            meta.group,
        };
        // Compared before the loop below overwrites the cell; afterwards the old text would be
        // lost.
        const QTableWidgetItem *sourceItem = table->item(row, SourceColumn);
        const bool sourceChanged = !sourceItem || sourceItem->text() != texts[SourceColumn];
        for (int column = 0; column < kColumnCount; ++column) {
            QTableWidgetItem *item = table->item(row, column);
            // Writing only differing texts spares the view an update for every unchanged cell.
            if (item && item->text() != texts[column])
                item->setText(texts[column]);
        }
        // The search also looks at the source text, so a new source can show or hide the row.
        // Name, unit and group do not change while the window is open and need no such check.
        if (sourceChanged)
            filterRow(row);
        // Relies on the order of DataQuality: Old and everything with a higher value is coloured
        // as an alert.
        const bool alert = qint32(sample.quality) >= qint32(DataQuality::Old);
        if (!meta.qualityStyled || meta.qualityAlert != alert) {
            meta.qualityAlert = alert;
            meta.qualityStyled = true;
            if (QTableWidgetItem *item = table->item(row, QualityColumn)) {
                // An empty brush removes the item's own colour, so the cell returns to the view's
                // normal text colour.
                item->setForeground(alert ? QBrush(dark ? QColor(0xFF, 0xB2, 0x70) : QColor(0x93, 0x40, 0x0D))
                                          : QBrush());
            }
        }
    }

    void filterRow(int row)
    {
        if (!usable() || row < 0 || row >= rows.size())
            return;
        const RowMeta &meta = rows.at(row);
        const QString search = searchEdit->text().trimmed();
        // The first entry is recognised by its index. It has no data, which reads as an empty
        // string, just like the data of the entry for ungrouped points; comparing data alone would
        // make the two mean the same.
        const bool groupMatches = groupFilter->currentIndex() == 0
                                  || groupFilter->currentData().toString() == meta.group;
        bool textMatches = search.isEmpty();
        if (!textMatches) {
            const QTableWidgetItem *sourceItem = table->item(row, SourceColumn);
            textMatches = meta.name.contains(search, Qt::CaseInsensitive)
                          || meta.group.contains(search, Qt::CaseInsensitive)
                          || meta.unit.contains(search, Qt::CaseInsensitive)
                          || (sourceItem && sourceItem->text().contains(search, Qt::CaseInsensitive));
        }
        table->setRowHidden(row, !(groupMatches && textMatches));
    }

    void applyFilter()
    {
        for (int row = 0; row < rows.size(); ++row)
            filterRow(row);
        // The current row may just have been hidden or shown again, which decides whether its
        // problem text and the edit button apply.
        refreshDetails();
    }

    void refreshDetails()
    {
        // usable() would be the wrong test here: with the data gone, the details must still be
        // cleared and the button disabled.
        if (!problemLabel || !editButton || !table)
            return;
        const int row = table->currentRow();
        if (!data || row < 0 || row >= rows.size() || table->isRowHidden(row)) {
            problemLabel->clear();
            problemLabel->hide();
            editButton->setEnabled(false);
            return;
        }
        const DataPointSample sample = data->sample(rows.at(row).name);
        if (problemLabel->text() != sample.problem)
            problemLabel->setText(sample.problem);
        problemLabel->setVisible(!sample.problem.isEmpty());
        editButton->setEnabled(rows.at(row).isParameter);
    }

    void collectChanges(const Message &changes)
    {
        if (!data)
            return;
        for (const auto &pair : changes.pairs)
            pendingNames.insert(pair.first);
        // A running timer is left alone. With changes at 0, 100 and 200 ms the flush comes at 150
        // and the next at 350; restarting it each time would put off the flush for as long as
        // changes keep arriving.
        if (!pendingNames.isEmpty() && flushTimer && !flushTimer->isActive())
            flushTimer->start();
    }

    void flushChanges()
    {
        if (pendingNames.isEmpty() || !usable())
            return;
        const bool dark = darkTheme();
        const int current = table->currentRow();
        // The set is taken over before any row is refreshed, so names that arrive during the loop
        // land in a new set and wait for the next flush.
        const QSet<QString> names = std::exchange(pendingNames, {});
        bool currentRefreshed = false;
        for (const QString &name : names) {
            const auto it = rowIndex.constFind(name);
            // Rows are fixed when the window opens, so a name without a row is skipped.
            if (it == rowIndex.constEnd())
                continue;
            refreshRow(*it, dark);
            currentRefreshed = currentRefreshed || *it == current;
        }
        // A new sample can bring a new problem text, and a new source can hide the row under the
        // current search.
        if (currentRefreshed)
            refreshDetails();
    }

    void restyle()
    {
        const bool dark = darkTheme();
        for (int row = 0; row < rows.size(); ++row) {
            // The alert state is the same in both themes but its colour is not; clearing the flag
            // makes refreshRow set the colour again.
            rows[row].qualityStyled = false;
            refreshRow(row, dark);
        }
    }
};

// The modal dialog that writes a project parameter; returns when it closes. It closes on its own
// when data is destroyed, and never calls into a destroyed data.
void editParameterValue(ProjectData *data, const QString &name, QWidget *parent)
{
    const QPointer<ProjectData> guard(data);
    if (!guard)
        return;
    // exec runs an event loop in which the parent may be destroyed and take the dialog with it.
    // The QPointer is then null, and the delete at the end does nothing.
    QPointer<AppDialog> dialog = new AppDialog(translated("修改工程参数 · %1").arg(name), parent);
    dialog->setPreferredSize(QSize(470, 250));
    auto *form = new QFormLayout;
    auto *valueEdit = new LumoraQt::LineEdit(dialog->widget());
    valueEdit->setText(displayString(data->sample(name).value));
    auto *caption = new LumoraQt::CaptionLabel(dialog->widget());
    form->addRow(translated("当前值"), valueEdit);
    form->addRow(caption);
    dialog->viewLayout()->addLayout(form);
    // The write itself happens in the validator, and its success is the validator's answer. The
    // guard is captured instead of data because the call comes later, when data may be gone; that
    // case also ends in the message below.
    dialog->setValidator([guard, name, valueEdit, caption] {
        if (guard && guard->setParameter(name, valueEdit->text(), ProjectData::ParameterErrors::Ignore, std::nullopt)) {
            caption->clear();
            return true;
        }
        caption->setText(translated("工程参数的值与类型不匹配"));
        return false;
    });
    QObject::connect(data, &QObject::destroyed, dialog, &QDialog::reject);
    dialog->exec();
    delete dialog.data();
}

// 1050 × 580 within 90 % of the screen, centred on the host's frame or the screen and kept inside
// the screen's available area.
void placeMonitor(QWidget *window, QWidget *host)
{
    QScreen *screen = host && host->screen() ? host->screen() : QGuiApplication::primaryScreen();
    if (!screen) {
        window->resize(1050, 580);
        return;
    }
    const QRect available = screen->availableGeometry();
    // An available area of 1024 by 728 gives min(1050, 922) = 922 wide and min(580, 655) = 580
    // high.
    const int width = std::min(1050, int(std::lround(available.width() * 0.9)));
    const int height = std::min(580, int(std::lround(available.height() * 0.9)));
    window->resize(width, height);
    const QPoint anchor = host ? host->frameGeometry().center() : available.center();
    // With an area from 0 to 1919, a host centred at 1900 asks for 1900 - 525 = 1375 and gets 1919
    // - 1050 = 869. At no more than 90 % of the area the window fits, so the two limits do not
    // conflict.
    const int x = std::min(std::max(anchor.x() - width / 2, available.left()), available.right() - width);
    const int y = std::min(std::max(anchor.y() - height / 2, available.top()), available.bottom() - height);
    window->move(x, y);
}

} // namespace

void openProjectDataMonitor(const QJsonObject &logic, ProjectData *data, QWidget *parent)
{
    if (!data)
        return;
    auto &monitors = openMonitors();
    // A second call for the same data only brings the open window forward; its logic and parent
    // are not used, so the rows stay those of the first call.
    if (const QPointer<QWidget> open = monitors.value(data); open) {
        if (open->isMinimized())
            open->showNormal();
        open->show();
        open->raise();
        requestWindowActivation(open);
        return;
    }
    QWidget *host = parent ? visibleWindow(parent) : nullptr;

    // Created without a parent, so it is a window of its own and the host does not own it. The
    // watcher and the destroyed connections further down tie its life to the host and the data.
    auto *window = new LumoraQt::LumoraWidget;
    window->setObjectName(QStringLiteral("projectDataMonitor"));
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setMicaEffectEnabled(LumoraQt::LumoraConfig::instance()->isMicaEnabled());
    window->setWindowTitle(translated("工程数据监视"));
    window->setWindowIcon(host && !host->windowIcon().isNull() ? host->windowIcon()
                                                               : QIcon(QStringLiteral(":/tamsel/logo.png")));
    window->titleBar()->raise();

    monitors.insert(data, window);
    // data is the context object, so this connection ends if data is destroyed first; the next
    // connection covers that case.
    QObject::connect(window, &QObject::destroyed, data, [data, window] { forgetMonitor(data, window); });
    QObject::connect(data, &QObject::destroyed, window, [data, window] {
        // A new ProjectData at this address must get a monitor of its own.
        forgetMonitor(data, window);
        // With WA_DeleteOnClose the window is deleted only later by the event loop, which is why
        // its entry is removed here and not left to the window's own destroyed signal.
        window->close();
    });
    if (host) {
        host->installEventFilter(new HostCloseWatcher(host, window));
        // Covers a host that is deleted without ever getting a close event.
        QObject::connect(host, &QObject::destroyed, window, &QWidget::close);
    }

    auto monitor = std::make_shared<Monitor>();
    monitor->data = data;
    monitor->window = window;
    monitor->flushTimer = new QTimer(window);
    monitor->flushTimer->setSingleShot(true);
    monitor->flushTimer->setInterval(FlushIntervalMs);
    // The flush must not run against a ProjectData that is going away.
    QObject::connect(data, &QObject::destroyed, monitor->flushTimer, &QTimer::stop);

    auto *layout = new QVBoxLayout(window);
    // The title bar lies over the window's content area, so the top margin makes room for its
    // height.
    layout->setContentsMargins(20, window->titleBar()->height() + 12, 20, 20);
    layout->setSpacing(12);

    auto *filterRow = new QHBoxLayout;
    auto *groupFilter = new LumoraQt::ComboBox(window);
    groupFilter->setObjectName(QStringLiteral("projectDataGroupFilter"));
    groupFilter->setAccessibleName(translated("分类"));
    groupFilter->addItem(translated("全部分类"));
    auto *searchEdit = new LumoraQt::LineEdit(window);
    searchEdit->setObjectName(QStringLiteral("projectDataSearchEdit"));
    searchEdit->setPlaceholderText(translated("搜索点名、分类、来源或单位"));
    searchEdit->setClearButtonEnabled(true);
    filterRow->addWidget(groupFilter, 0);
    filterRow->addWidget(searchEdit, 1);
    layout->addLayout(filterRow);

    auto *table = new LumoraQt::TableWidget(window);
    table->setObjectName(QStringLiteral("projectDataReadings"));
    configureTablePanel(table, 36);
    enableHorizontalWheelScroll(table);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setColumnCount(kColumnCount);
    table->setHorizontalHeaderLabels({translated("数据点"), translated("最近有效值"), translated("单位"),
                                      translated("数据质量"), translated("来源"), translated("最近采样"),
                                      translated("分类")});
    layout->addWidget(table, 1);

    auto *problemLabel = new LumoraQt::CaptionLabel(window);
    problemLabel->setWordWrap(true);
    // A problem text is shown literally, even when it contains something that looks like rich
    // text.
    problemLabel->setTextFormat(Qt::PlainText);
    problemLabel->hide();
    layout->addWidget(problemLabel);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(8);
    auto *editButton = new LumoraQt::PushButton(translated("修改工程参数…"), window);
    editButton->setObjectName(QStringLiteral("projectDataEditParameter"));
    editButton->setEnabled(false);
    auto *closeButton = new LumoraQt::PrimaryPushButton(translated("关闭", kDialogButton), window);
    closeButton->setObjectName(QStringLiteral("appDialogAccept"));
    buttons->addWidget(editButton);
    buttons->addStretch(1);
    buttons->addWidget(closeButton);
    layout->addLayout(buttons);

    // The content was created after the bar; keep the bar on top of it.
    window->titleBar()->raise();

    monitor->groupFilter = groupFilter;
    monitor->searchEdit = searchEdit;
    monitor->table = table;
    monitor->problemLabel = problemLabel;
    monitor->editButton = editButton;

    const QJsonArray points = logic.value(QLatin1String("points")).toArray();
    table->setRowCount(int(points.size()));
    bool someUngrouped = false;
    for (int row = 0; row < points.size(); ++row) {
        const QJsonObject point = points.at(row).toObject();
        RowMeta meta;
        meta.name = point.value(QLatin1String("name")).toString();
        meta.unit = point.value(QLatin1String("unit")).toString();
        meta.group = dataPointGroup(point);
        meta.expression = point.value(QLatin1String("expression")).toString();
        meta.binding = point.value(QLatin1String("binding")).toObject();
        meta.isParameter = isProjectParameter(point);
        someUngrouped = someUngrouped || meta.group.isEmpty();
        monitor->rowIndex.insert(meta.name, row);
        monitor->rows.append(std::move(meta));
        // Every cell gets its item here, because refreshRow only updates items that exist and
        // creates none.
        for (int column = 0; column < kColumnCount; ++column)
            table->setItem(row, column, new QTableWidgetItem);
    }

    const QStringList groups = dataPointGroups(logic);
    if (!groups.isEmpty()) {
        // Offered only when there are groups to set it apart from. Its data is an empty string,
        // which equals the group of such a point in filterRow.
        if (someUngrouped)
            groupFilter->addItem(translated("未分类"), QIcon(), QString());
        for (const QString &group : groups)
            groupFilter->addItem(group, QIcon(), group);
    }
    // Done before the signal is connected, so building the list does not run the filter.
    groupFilter->setCurrentIndex(0);
    groupFilter->setVisible(!groups.isEmpty());
    table->setColumnHidden(GroupColumn, groups.isEmpty());

    // The window is the context of the connections that hold monitor, so they end with it, and the
    // last one to go releases the state.
    QObject::connect(groupFilter, &LumoraQt::ComboBox::currentIndexChanged, window,
                     [monitor] { monitor->applyFilter(); });
    QObject::connect(searchEdit, &QLineEdit::textChanged, window, [monitor] { monitor->applyFilter(); });
    QObject::connect(data, &ProjectData::valuesChanged, window,
                     [monitor](const Message &changes) { monitor->collectChanges(changes); });
    QObject::connect(monitor->flushTimer, &QTimer::timeout, window, [monitor] { monitor->flushChanges(); });
    QObject::connect(LumoraQt::ThemeManager::instance(), &LumoraQt::ThemeManager::effectiveThemeChanged, window,
                     [monitor] { monitor->restyle(); });
    QObject::connect(table, &QTableWidget::itemSelectionChanged, window, [monitor] { monitor->refreshDetails(); });
    QObject::connect(editButton, &QPushButton::clicked, window, [monitor] {
        if (!monitor->usable())
            return;
        const int row = monitor->table->currentRow();
        // editParameterValue returns only when its dialog closes, and the window may have been
        // closed by then, so nothing of the monitor is used after it.
        if (row >= 0 && row < monitor->rows.size() && !monitor->table->isRowHidden(row))
            editParameterValue(monitor->data, monitor->rows.at(row).name, monitor->window);
    });
    QObject::connect(closeButton, &QPushButton::clicked, window, &QWidget::close);

    const bool dark = darkTheme();
    for (int row = 0; row < monitor->rows.size(); ++row)
        monitor->refreshRow(row, dark);

    QHeaderView *header = table->horizontalHeader();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::Interactive);
    // Measures real texts, so it has to follow the first refresh of all rows. The limits below
    // then correct it: a name column measured at 300 becomes 220, one at 90 becomes 130.
    table->resizeColumnsToContents();
    header->setSectionResizeMode(SourceColumn, QHeaderView::Stretch);
    table->setColumnWidth(0, std::clamp(table->columnWidth(0), 130, 220));
    table->setColumnWidth(1, std::max(table->columnWidth(1), 110));
    table->setColumnWidth(3, std::max(table->columnWidth(3), 90));
    table->setColumnWidth(5, std::max(table->columnWidth(5), 110));

    monitor->refreshDetails();

    placeMonitor(window, host);
    window->show();
    window->raise();
    requestWindowActivation(window);
}

} // namespace tmsl
