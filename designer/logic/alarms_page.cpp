/*
 * Shows the project's alarms as a filtered table with an edit form beside it, and turns each
 * change in the form into a project edit. refresh stores a copy of the project and its issues,
 * filter rebuilds the rows from that copy, and details fills the form for the current row. Edits
 * leave through the apply callback, which refreshes the page before it returns, so the display
 * follows the stored data. m_updating mutes the signals of the page's own updates, and m_currentId
 * names the alarm that form edits go to.
 */
#include "designer/logic/alarms_page.h"

#include "core/expression/expression.h"
#include "core/logic/project_logic.h"
#include "core/text/translation.h"
#include "designer/points/expression_trial.h"
#include "designer/points/project_logic_dialog.h"
#include "kit/button/button.h"
#include "kit/combo/combo_box.h"
#include "kit/edit/line_edit.h"
#include "kit/label/label.h"
#include "kit/scroll/scroll_area.h"
#include "kit/spin/spin_box.h"
#include "kit/style_sheet.h"
#include "kit/toggle/check_box.h"
#include "kit/view/item_views.h"
#include "widgets/ui_helpers.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonObject>
#include <QListWidgetItem>
#include <QSplitter>
#include <QTableWidgetItem>
#include <QVBoxLayout>

namespace tmsl {

namespace {

const QString alarmsKey = QStringLiteral("alarms");
const QString alarmIdKey = QStringLiteral("id");
const QString alarmConditionKey = QStringLiteral("condition");
const QString alarmLevelKey = QStringLiteral("level");
const QString alarmAckKey = QStringLiteral("ackRequired");
const QString alarmTextKey = QStringLiteral("text");
const QString soundEnabledKey = QStringLiteral("soundEnabled");

// Serves new alarms, stored alarms without a usable level and the idle spin box alike, so that all
// three show the same level.
constexpr int alarmDefaultLevel = 2;
constexpr int alarmColumnCount = 5;

// One stored alarm as the page reads it: missing or wrongly typed keys give the defaults.
struct AlarmView {
    QString id;
    QString condition;
    int level = alarmDefaultLevel;
    bool ackRequired = true;
    QString text;
};

QString alarmString(const QJsonObject &alarm, const QString &key)
{
    const QJsonValue value = alarm.value(key);
    return value.isString() ? value.toString() : QString();
}

// An undefined or non-object value reads as an empty object and gives a view full of defaults;
// details relies on this when no alarm is current.
AlarmView readAlarm(const QJsonValue &entry)
{
    const QJsonObject alarm = entry.toObject();
    AlarmView view;
    view.id = alarmString(alarm, alarmIdKey);
    view.condition = alarmString(alarm, alarmConditionKey);
    view.text = alarmString(alarm, alarmTextKey);
    // Only whole numbers are levels; 2.5 or "3" read as missing.
    const QJsonValue level = alarm.value(alarmLevelKey);
    // toInt gives 0 for a fraction or a number beyond int, so the comparison fails and the default
    // stays. A whole number outside 1 to 3, such as 7, is kept as it is.
    if (level.isDouble() && level.toDouble() == double(level.toInt()))
        view.level = level.toInt();
    const QJsonValue ack = alarm.value(alarmAckKey);
    if (ack.isBool())
        view.ackRequired = ack.toBool();
    return view;
}

// Sets a cell's text and tool tip, creating the item only for a new cell; unchanged texts are not
// set again, so a refresh of an unchanged table repaints nothing.
void setAlarmCell(LumoraQt::TableWidget *table, int row, int column, const QString &text, const QString &toolTip)
{
    QTableWidgetItem *item = table->item(row, column);
    if (!item) {
        item = new QTableWidgetItem(text);
        item->setToolTip(toolTip);
        table->setItem(row, column, item);
        return;
    }
    if (item->text() != text)
        item->setText(text);
    if (item->toolTip() != toolTip)
        item->setToolTip(toolTip);
}

// Runs a change of the page's own controls with the updating flag set, restoring it afterwards.
class UpdatingScope {
public:
    // Saving the previous value lets scopes nest: an inner one puts back true, and the flag drops
    // only when the outermost ends.
    explicit UpdatingScope(bool &flag) : m_flag(flag), m_saved(flag) { m_flag = true; }
    ~UpdatingScope() { m_flag = m_saved; }
    UpdatingScope(const UpdatingScope &) = delete;
    UpdatingScope &operator=(const UpdatingScope &) = delete;

private:
    bool &m_flag;
    bool m_saved;
};

} // namespace

// Builds the controls only; the table stays empty and the form disabled until refresh delivers a
// project.
AlarmsPage::AlarmsPage(ProjectEdits edits, QWidget *parent) : QWidget(parent), m_edits(std::move(edits))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    auto *filterBar = new QHBoxLayout;
    m_search = new LumoraQt::LineEdit(this);
    m_search->setObjectName(QStringLiteral("alarmSearch"));
    m_search->setPlaceholderText(translated("搜索报警名称、条件或文字"));
    m_search->setClearButtonEnabled(true);
    filterBar->addWidget(m_search, 1);
    m_levelFilter = new LumoraQt::ComboBox(this);
    m_levelFilter->setObjectName(QStringLiteral("alarmFilterLevel"));
    // The order matters: filter compares the item's index directly with the alarm level, index 0
    // meaning no restriction.
    m_levelFilter->addItems({translated("全部级别"), translated("级别 1"), translated("级别 2"), translated("级别 3")});
    filterBar->addWidget(m_levelFilter);
    m_ackFilter = new LumoraQt::ComboBox(this);
    m_ackFilter->setObjectName(QStringLiteral("alarmFilterAck"));
    // filter reads index 1 as acknowledgement required and index 2 as not required, so the items
    // must keep this order.
    m_ackFilter->addItems({translated("全部确认方式"), translated("需要确认"), translated("无需确认")});
    filterBar->addWidget(m_ackFilter);
    m_onlyIssues = new LumoraQt::CheckBox(translated("仅看异常"), this);
    m_onlyIssues->setObjectName(QStringLiteral("alarmsOnlyIssues"));
    const QString onlyIssuesSheet = QStringLiteral("QCheckBox { padding-right: 10px; }");
    LumoraQt::LumoraStyleSheet::setCustomStyleSheet(m_onlyIssues, onlyIssuesSheet, onlyIssuesSheet);
    filterBar->addWidget(m_onlyIssues);
    layout->addLayout(filterBar);

    auto *splitter = new QSplitter(Qt::Horizontal, this);
    layout->addWidget(splitter, 1);

    auto *tablePane = new QWidget(splitter);
    auto *tableLayout = new QVBoxLayout(tablePane);
    tableLayout->setContentsMargins(0, 0, 0, 0);
    m_table = new LumoraQt::TableWidget(tablePane);
    m_table->setObjectName(QStringLiteral("projectAlarms"));
    configureTablePanel(m_table, 34);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setColumnCount(alarmColumnCount);
    m_table->setHorizontalHeaderLabels(
        {translated("名称"), translated("触发条件"), translated("级别"), translated("需要确认"), translated("报警文字")});
    QHeaderView *header = m_table->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(true);
    m_table->setColumnWidth(0, 140);
    m_table->setColumnWidth(1, 240);
    m_table->setColumnWidth(2, 68);
    m_table->setColumnWidth(3, 88);
    tableLayout->addWidget(m_table, 1);
    auto *buttons = new QHBoxLayout;
    m_addButton = new LumoraQt::PushButton(translated("添加"), tablePane);
    m_addButton->setObjectName(QStringLiteral("addAlarm"));
    buttons->addWidget(m_addButton);
    m_removeButton = new LumoraQt::PushButton(translated("删除所选"), tablePane);
    m_removeButton->setObjectName(QStringLiteral("removeAlarm"));
    buttons->addWidget(m_removeButton);
    buttons->addStretch(1);
    tableLayout->addLayout(buttons);

    auto *scroll = new LumoraQt::ScrollArea(splitter);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->enableTransparentBackground(true);
    // Created without a parent because the scroll area takes ownership in setWidget below.
    m_details = new QWidget;
    m_details->setObjectName(QStringLiteral("alarmDetails"));
    auto *detailsLayout = new QVBoxLayout(m_details);
    auto *form = new QFormLayout;
    m_idEdit = new LumoraQt::LineEdit(m_details);
    m_idEdit->setObjectName(QStringLiteral("alarmId"));
    form->addRow(new LumoraQt::BodyLabel(translated("名称"), m_details), m_idEdit);
    m_conditionEdit = new LumoraQt::LineEdit(m_details);
    m_conditionEdit->setObjectName(QStringLiteral("alarmCondition"));
    form->addRow(new LumoraQt::BodyLabel(translated("触发条件"), m_details), m_conditionEdit);
    m_thresholdButton = new LumoraQt::PushButton(translated("按阈值生成条件"), m_details);
    m_thresholdButton->setObjectName(QStringLiteral("alarmThreshold"));
    form->addRow(m_thresholdButton);
    m_levelSpin = new LumoraQt::SpinBox(m_details);
    m_levelSpin->setObjectName(QStringLiteral("alarmLevel"));
    m_levelSpin->setRange(1, 3);
    m_levelSpin->setValue(alarmDefaultLevel);
    form->addRow(new LumoraQt::BodyLabel(translated("级别"), m_details), m_levelSpin);
    m_ackCheck = new LumoraQt::CheckBox(translated("需要确认"), m_details);
    m_ackCheck->setObjectName(QStringLiteral("alarmAckRequired"));
    m_ackCheck->setChecked(true);
    form->addRow(m_ackCheck);
    m_textEdit = new LumoraQt::LineEdit(m_details);
    m_textEdit->setObjectName(QStringLiteral("alarmText"));
    form->addRow(new LumoraQt::BodyLabel(translated("报警文字"), m_details), m_textEdit);
    detailsLayout->addLayout(form);
    auto *problem = new LumoraQt::CaptionLabel(m_details);
    problem->setObjectName(QStringLiteral("alarmProblem"));
    problem->setTextFormat(Qt::PlainText);
    problem->setWordWrap(true);
    m_problemLabel = problem;
    detailsLayout->addWidget(m_problemLabel);
    m_trial = new ExpressionTrial(m_details);
    m_trial->setObjectName(QStringLiteral("alarmExpressionTrial"));
    detailsLayout->addWidget(m_trial);
    detailsLayout->addWidget(new LumoraQt::StrongBodyLabel(translated("引用的数据点"), m_details));
    m_references = new LumoraQt::ListWidget(m_details);
    m_references->setObjectName(QStringLiteral("alarmReferences"));
    detailsLayout->addWidget(m_references, 1);
    scroll->setWidget(m_details);
    m_details->setEnabled(false);

    splitter->setSizes({620, 400});

    m_sound = new LumoraQt::CheckBox(translated("活动报警声音提醒（确认或消音后停止）"), this);
    m_sound->setObjectName(QStringLiteral("alarmSound"));
    layout->addWidget(m_sound);

    // Connected after all initial values are set, so filling the combo boxes and presetting the
    // level and check box triggers neither filter nor a write.
    connect(m_search, &QLineEdit::textChanged, this, [this] { filter(); });
    connect(m_levelFilter, &LumoraQt::ComboBox::currentIndexChanged, this, [this] { filter(); });
    connect(m_ackFilter, &LumoraQt::ComboBox::currentIndexChanged, this, [this] { filter(); });
    connect(m_onlyIssues, &QCheckBox::toggled, this, [this] { filter(); });
    connect(m_table, &QTableWidget::itemSelectionChanged, this, [this] { details(); });
    connect(m_addButton, &QPushButton::clicked, this, [this] { addAlarm(); });
    connect(m_removeButton, &QPushButton::clicked, this, [this] { removeAlarm(); });
    // Renaming waits for the end of editing, unlike the other texts, which are written on every
    // change: a half-typed name could be empty or collide with another alarm.
    connect(m_idEdit, &QLineEdit::editingFinished, this, [this] { rename(); });
    connect(m_conditionEdit, &QLineEdit::textChanged, this,
            [this](const QString &text) { write(alarmConditionKey, text, true); });
    connect(m_textEdit, &QLineEdit::textChanged, this, [this](const QString &text) { write(alarmTextKey, text, true); });
    connect(m_levelSpin, &QSpinBox::valueChanged, this, [this](int level) { write(alarmLevelKey, level, true); });
    connect(m_ackCheck, &QCheckBox::toggled, this, [this](bool checked) { write(alarmAckKey, checked, false); });
    connect(m_thresholdButton, &QPushButton::clicked, this, [this] { buildThresholdCondition(); });
    connect(m_sound, &QCheckBox::toggled, this, [this](bool checked) { storeSoundOption(checked); });
    const auto requestPoint = [this](QListWidgetItem *item) {
        if (item)
            Q_EMIT pointRequested(item->text());
    };
    connect(m_references, &QListWidget::itemClicked, this, requestPoint);
    connect(m_references, &QListWidget::itemActivated, this, requestPoint);
}

AlarmsPage::~AlarmsPage()
{
    // The base destructor moves the focus out of a focused name field, whose editing-finished
    // signal would run a rename on what is left of this page.
    const QList<QObject *> controls = findChildren<QObject *>();
    // Null for signal and slot cuts every connection from the control to this page. The controls
    // themselves are deleted later by the base class.
    for (QObject *control : controls)
        QObject::disconnect(control, nullptr, this, nullptr);
}

void AlarmsPage::refresh(const Project &project, const QList<ProjectIssue> &issues)
{
    // Has to be rebuilt before filter runs, which takes both the tool tips and the issues-only
    // selection from it.
    m_issuesByAlarm.clear();
    for (const ProjectIssue &issue : issues) {
        if (issue.ownerKind == ProjectOwnerKind::Alarm)
            m_issuesByAlarm[issue.ownerId].append(issue.message);
    }
    m_project = project;
    {
        // The flag keeps setChecked from being stored as a user's choice. The scope must end
        // before filter: with the flag still set, details would return at once and the form would
        // keep old values.
        UpdatingScope updating(m_updating);
        m_sound->setChecked(m_project.logic.value(soundEnabledKey).toBool(false));
    }
    filter();
}

// Packs the matching alarms into the top rows, reusing existing cells, and then looks for the
// current alarm again by id. Selection signals are muted meanwhile, so the form is updated once at
// the end and not for each intermediate state.
void AlarmsPage::filter()
{
    {
        UpdatingScope updating(m_updating);
        const QJsonArray alarms = m_project.logic.value(alarmsKey).toArray();
        const bool onlyIssues = m_onlyIssues->isChecked();
        const int levelIndex = m_levelFilter->currentIndex();
        const int ackIndex = m_ackFilter->currentIndex();
        // Typed as is: a leading blank is part of what the user looks for.
        const QString search = m_search->text();
        int kept = 0;
        int currentRow = -1;
        for (const QJsonValue &entry : alarms) {
            const AlarmView alarm = readAlarm(entry);
            if (onlyIssues && !m_issuesByAlarm.contains(alarm.id))
                continue;
            if (levelIndex > 0 && alarm.level != levelIndex)
                continue;
            if (ackIndex > 0 && alarm.ackRequired != (ackIndex == 1))
                continue;
            if (!search.isEmpty()) {
                // The line breaks keep a match from spanning two fields: with the name "Pump" and
                // the condition "A > 1", searching "pA" finds nothing.
                const QString haystack = alarm.id + QLatin1Char('\n') + alarm.condition + QLatin1Char('\n') + alarm.text;
                if (!haystack.contains(search, Qt::CaseInsensitive))
                    continue;
            }
            // Counts the alarms kept so far, so rows have no gaps and do not equal positions in
            // the stored array: if only the second and fourth alarms match, they take rows 0 and
            // 1.
            const int row = kept++;
            if (row >= m_table->rowCount())
                m_table->insertRow(row);
            const QString toolTip = m_issuesByAlarm.value(alarm.id).join(QLatin1Char('\n'));
            setAlarmCell(m_table, row, 0, alarm.id, toolTip);
            setAlarmCell(m_table, row, 1, alarm.condition, toolTip);
            setAlarmCell(m_table, row, 2, QString::number(alarm.level), toolTip);
            setAlarmCell(m_table, row, 3, alarm.ackRequired ? translated("是") : translated("否"), toolTip);
            setAlarmCell(m_table, row, 4, alarm.text, toolTip);
            // With duplicate ids the first matching row becomes current.
            if (currentRow < 0 && !m_currentId.isEmpty() && alarm.id == m_currentId)
                currentRow = row;
        }
        // Cuts off the rows left over from a longer earlier result.
        m_table->setRowCount(kept);
        if (currentRow >= 0) {
            m_table->setCurrentCell(currentRow, 0);
        } else {
            // The current alarm is filtered out or gone. Clearing the selection makes details
            // empty the form and m_currentId, so later edits cannot reach an alarm that is not
            // shown.
            m_table->setCurrentIndex(QModelIndex());
            m_table->clearSelection();
        }
    }
    // Called outside the scope because details does nothing while m_updating is set.
    details();
}

// Takes the current row's id as the new m_currentId and fills the form from the stored alarm, not
// from the table cells. It also runs after each edit made in the form itself, so it avoids
// disturbing the field being typed in.
void AlarmsPage::details()
{
    if (m_updating)
        return;
    UpdatingScope updating(m_updating);

    const int row = m_table->currentRow();
    const QTableWidgetItem *idItem = row >= 0 ? m_table->item(row, 0) : nullptr;
    const QString id = idItem ? idItem->text() : QString();
    // Must be compared before m_currentId is overwritten in the next step.
    const bool sameAlarm = id == m_currentId;
    m_currentId = id;
    m_details->setEnabled(!id.isEmpty());

    const QJsonArray alarms = m_project.logic.value(alarmsKey).toArray();
    const int index = logicRow(alarms, alarmIdKey, id);
    // With no current row, or an id not found in the project, the form shows the defaults.
    const AlarmView alarm = readAlarm(index >= 0 ? alarms.at(index) : QJsonValue());

    // A half-typed name survives a refresh of the same alarm while the field has the focus. Once
    // another alarm becomes current, its name replaces the text even in a focused field.
    if (!(sameAlarm && m_idEdit->hasFocus()) && m_idEdit->text() != id)
        m_idEdit->setText(id);
    // setText moves the cursor to the end. As each keystroke writes and refreshes, setting an
    // equal text would throw the cursor out of the middle of the condition.
    if (m_conditionEdit->text() != alarm.condition)
        m_conditionEdit->setText(alarm.condition);
    if (m_textEdit->text() != alarm.text)
        m_textEdit->setText(alarm.text);
    // The spin box limits the value to its range, so a stored 7 shows as 3. The updating flag
    // keeps that 3 from being written back to the project.
    m_levelSpin->setValue(alarm.level);
    m_ackCheck->setChecked(alarm.ackRequired);
    m_problemLabel->setText(m_issuesByAlarm.value(id).join(QLatin1Char('\n')));

    const QString condition = m_conditionEdit->text();
    m_trial->setExpression(condition, m_project.logic);

    const QStringList names = Expression::references(condition);
    // Overwrites existing items in place and adds only what is missing, so the list is not emptied
    // and refilled on each keystroke.
    for (int i = 0; i < names.size(); ++i) {
        if (i < m_references->count()) {
            QListWidgetItem *item = m_references->item(i);
            if (item->text() != names.at(i))
                item->setText(names.at(i));
        } else {
            m_references->addItem(names.at(i));
        }
    }
    // takeItem hands ownership to the caller, so the removed item has to be deleted here.
    while (m_references->count() > names.size())
        delete m_references->takeItem(m_references->count() - 1);
}

// Entry point for the form's own signals: changes made by details, or with no current alarm, are
// dropped.
void AlarmsPage::write(const QString &key, const QJsonValue &value, bool labelled)
{
    if (m_updating || m_currentId.isEmpty())
        return;
    // Repeated changes of one field carry the same label, for example "alarm/Alarm1/condition", so
    // typing a text can join into one undo step. Another alarm or another field gives a different
    // label.
    const QString label = labelled ? QStringLiteral("alarm/%1/%2").arg(m_currentId, key) : QString();
    writeAlarm(m_currentId, key, value, label);
}

void AlarmsPage::writeAlarm(const QString &id, const QString &key, const QJsonValue &value, const QString &label)
{
    // The id may be a reference to m_currentId itself, which the refresh inside apply can
    // overwrite; this is why the edit below works on its own copy.
    if (!m_edits.apply || id.isEmpty())
        return;
    // The apply callback refreshes this page before it returns: everything the edit needs is
    // captured by value.
    m_edits.apply(
        [id, key, value](Project &project) {
            editLogicEntry(project, alarmsKey, alarmIdKey, id, [&key, &value](QJsonObject &alarm) {
                alarm.insert(key, value);
            });
        },
        label);
}

// Reads the stored alarms, not the table, so names hidden by the filters count as taken too.
// Alarms without an id contribute an empty text.
QStringList AlarmsPage::storedIds() const
{
    QStringList ids;
    const QJsonArray alarms = m_project.logic.value(alarmsKey).toArray();
    for (const QJsonValue &entry : alarms)
        ids.append(alarmString(entry.toObject(), alarmIdKey));
    return ids;
}

// Searches only the rows now shown; -1 can therefore mean filtered out as well as not existing.
int AlarmsPage::rowOf(const QString &id) const
{
    for (int row = 0; row < m_table->rowCount(); ++row) {
        const QTableWidgetItem *item = m_table->item(row, 0);
        if (item && item->text() == id)
            return row;
    }
    return -1;
}

void AlarmsPage::addAlarm()
{
    if (!m_edits.apply)
        return;
    const QString id = nextPointName(QStringLiteral("Alarm"), storedIds());
    m_edits.apply(
        [id](Project &project) {
            QJsonArray alarms = project.logic.value(alarmsKey).toArray();
            // No text is stored; readAlarm gives an empty one for the missing key. The id is
            // appended at the end, so the new alarm comes last in the table.
            alarms.append(QJsonObject{{alarmIdKey, id},
                                      {alarmConditionKey, QStringLiteral("False")},
                                      {alarmLevelKey, alarmDefaultLevel},
                                      {alarmAckKey, true}});
            project.logic.insert(alarmsKey, alarms);
        },
        QString());
    // The page has already been refreshed by apply, so the new row can be found. The name field
    // gets the focus for the user to type over the generated name.
    selectAlarm(id, alarmIdKey);
}

void AlarmsPage::removeAlarm()
{
    // Without a current alarm nothing is removed, not even an alarm stored without an id.
    if (!m_edits.apply || m_currentId.isEmpty())
        return;
    // Copied because the refresh during apply clears m_currentId once the alarm is gone.
    const QString id = m_currentId;
    m_edits.apply(
        [id](Project &project) {
            QJsonArray alarms = project.logic.value(alarmsKey).toArray();
            const int index = logicRow(alarms, alarmIdKey, id);
            // An id no longer in the project leaves the logic untouched.
            if (index < 0)
                return;
            alarms.removeAt(index);
            project.logic.insert(alarmsKey, alarms);
        },
        QString());
}

void AlarmsPage::rename()
{
    if (m_updating || m_currentId.isEmpty())
        return;
    const QString newId = m_idEdit->text().trimmed();
    if (newId == m_currentId)
        return;
    // Compared exactly and with letter case, against every stored alarm; the alarm's own name was
    // already let through above.
    if (newId.isEmpty() || storedIds().contains(newId)) {
        {
            UpdatingScope updating(m_updating);
            m_idEdit->setText(m_currentId);
        }
        // Stays until the next details call replaces it with the alarm's issue messages.
        m_problemLabel->setText(translated("报警名称不能为空或重复"));
        return;
    }
    // The entry is found by the old name, which m_currentId still holds. During the refresh no row
    // matches that old name any more, so the selection is cleared; selectAlarm then makes the
    // renamed alarm current again.
    write(alarmIdKey, newId, false);
    // An empty field leaves the focus where the user moved it when finishing the name.
    selectAlarm(newId, QString());
}

void AlarmsPage::buildThresholdCondition()
{
    if (m_currentId.isEmpty())
        return;
    // The dialog runs its own event loop, in which a refresh may change the current alarm: the
    // condition goes to the alarm it was built for.
    const QString id = m_currentId;
    const QString condition = editThresholdCondition(dataPointNames(m_project.logic, false), window());
    // Goes through writeAlarm because write would use whichever alarm is current by now. An empty
    // condition writes nothing.
    if (!condition.isEmpty())
        writeAlarm(id, alarmConditionKey, condition, QString());
}

// The option lies in the project's logic beside the alarm list, so it can be changed with no alarm
// selected. The flag check ignores the setChecked made by refresh.
void AlarmsPage::storeSoundOption(bool enabled)
{
    if (m_updating || !m_edits.apply)
        return;
    m_edits.apply([enabled](Project &project) { project.logic.insert(soundEnabledKey, enabled); }, QString());
}

void AlarmsPage::selectAlarm(const QString &id, const QString &field)
{
    int row = rowOf(id);
    // The alarm may be hidden: a new one has level 2 and does not show under a level 3 filter.
    // Each reset that changes a control reruns filter and rebuilds the rows, so the row must be
    // looked up again.
    if (row < 0) {
        m_search->clear();
        m_levelFilter->setCurrentIndex(0);
        m_ackFilter->setCurrentIndex(0);
        m_onlyIssues->setChecked(false);
        row = rowOf(id);
        // Not found even without filters, so the project holds no such alarm and the selection
        // stays as it is.
        if (row < 0)
            return;
    }
    // A change of selection calls details through the table's signal, which sets m_currentId to
    // this id.
    m_table->setCurrentCell(row, 0);
    // Selecting the row that is already current emits nothing; the form must still show it.
    if (m_currentId != id)
        details();

    if (field.isEmpty())
        return;
    // Used for a field without a branch of its own below.
    QWidget *editor = m_conditionEdit;
    if (field == alarmIdKey)
        editor = m_idEdit;
    else if (field == alarmLevelKey)
        editor = m_levelSpin;
    else if (field == alarmAckKey)
        editor = m_ackCheck;
    editor->setFocus(Qt::OtherFocusReason);
}

} // namespace tmsl
