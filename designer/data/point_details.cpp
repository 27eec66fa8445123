/*
 * Builds the detail pane for no, one or several selected data points and turns the user's input
 * into project edits. Data runs in a loop: display fills the fields from a Project, their signals
 * reach handlers such as write, changeMode, rename or applyBatch, and these hand a change to
 * m_edits.apply. m_updating is set while display runs, so signals fired by filling the fields are
 * not taken for user input. The single-point handlers look the point up by the one name in m_names
 * and do nothing for another count, while applyBatch works on the whole selection.
 */
#include "designer/data/point_details.h"

#include "core/expression/expression.h"
#include "core/logic/data_point_rename.h"
#include "core/logic/data_points.h"
#include "core/logic/project_logic.h"
#include "core/logic/value_format.h"
#include "core/protocol/data_route.h"
#include "core/text/display_string.h"
#include "core/text/translation.h"
#include "designer/points/expression_trial.h"
#include "designer/points/point_table_model.h"
#include "designer/properties/device_point_form.h"
#include "kit/button/button.h"
#include "kit/combo/combo_box.h"
#include "kit/combo/editable_combo_box.h"
#include "kit/edit/line_edit.h"
#include "kit/label/label.h"
#include "kit/scroll/scroll_area.h"
#include "kit/spin/spin_box.h"
#include "kit/toggle/check_box.h"
#include "kit/view/item_views.h"

#include <QFormLayout>
#include <QJsonArray>
#include <QListWidgetItem>
#include <QScopeGuard>
#include <QSet>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cmath>

namespace tmsl {

namespace {

// 24 hours in milliseconds (24 * 60 * 60 * 1000), the upper end of the batch spin box.
constexpr int longestBatchStaleAfterMs = 86400000;
// Each reference row carries the kind and id of its target under these roles. setReferenceEntry
// writes them and the click handler in singlePanel reads them back, so both must agree.
constexpr int referenceKindRole = Qt::UserRole;
constexpr int referenceIdRole = Qt::UserRole + 1;

const QString pointsArrayKey = QStringLiteral("points");
const QString pointNameKey = QStringLiteral("name");
const QString pointGroupKey = QStringLiteral("group");
const QString pointUnitKey = QStringLiteral("unit");
const QString pointExpressionKey = QStringLiteral("expression");
const QString pointInitialKey = QStringLiteral("initialValue");
const QString pointBindingKey = QStringLiteral("binding");
const QString pointStaleKey = QStringLiteral("staleAfterMs");

// Typed text as the stored initial value of a parameter of the type; null when it does not fit.
QJsonValue typedInitialValue(int type, const QString &text)
{
    if (type == 0) {
        bool ok = false;
        const double number = text.toDouble(&ok);
        return ok && std::isfinite(number) ? QJsonValue(number) : QJsonValue(QJsonValue::Null);
    }
    if (type == 1) {
        const std::optional<bool> flag = bindingBoolean(QVariant(text));
        return flag ? QJsonValue(*flag) : QJsonValue(QJsonValue::Null);
    }
    return QJsonValue(text);
}

// Leaves an unchanged edit alone, so its cursor and selection survive and no textChanged fires.
void setChangedText(QLineEdit *edit, const QString &text)
{
    if (edit->text() != text)
        edit->setText(text);
}

// The trimmed text, or an absent value for a blank one: an empty group or unit is removed, never
// stored as "".
QJsonValue optionalPointText(const QString &text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? QJsonValue(QJsonValue::Undefined) : QJsonValue(trimmed);
}

// Undefined asks for removal, so a cleared unit leaves no key behind.
void setOrRemove(QJsonObject &object, const QString &key, const QJsonValue &value)
{
    if (value.isUndefined())
        object.remove(key);
    else
        object.insert(key, value);
}

// Reuses the item of the row if there is one. item() returns null past the end and a new item is
// then appended, so callers must fill rows in ascending order without gaps. The list owns the
// added item.
void setReferenceEntry(LumoraQt::ListWidget *list, int row, const QString &text, ProjectOwnerKind kind,
                       const QString &id)
{
    QListWidgetItem *item = list->item(row);
    if (!item) {
        item = new QListWidgetItem;
        list->addItem(item);
    }
    item->setText(text);
    item->setData(referenceKindRole, int(kind));
    item->setData(referenceIdRole, id);
    item->setToolTip(text);
}

} // namespace

PointDetails::PointDetails(ProjectEdits edits, QWidget *parent) : QWidget(parent), m_edits(std::move(edits))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 0, 0, 0);
    m_title = new LumoraQt::StrongBodyLabel(this);
    layout->addWidget(m_title);
    m_pages = new QStackedWidget(this);
    // The page order is tied to display, which uses the selection size as index: 0 blank, 1 single
    // editor, 2 batch editor.
    m_pages->addWidget(new QWidget(m_pages));
    m_pages->addWidget(singlePanel());
    m_pages->addWidget(batchPanel());
    layout->addWidget(m_pages, 1);
}

// Runs while the child widgets still exist, as QWidget deletes them after this body. The lambdas
// are cut off too, since they were connected with this pane as context.
PointDetails::~PointDetails()
{
    // Destroying the children moves the focus out of an edit that is still being typed into, and
    // its editingFinished must not reach a pane that is half gone.
    for (QObject *child : findChildren<QObject *>())
        disconnect(child, nullptr, this, nullptr);
}

// Creates the single-point editor. The combo boxes get their items before the signals are
// connected at the end, so the index change from adding the first item cannot reach changeMode or
// write.
QWidget *PointDetails::singlePanel()
{
    auto *panel = new QWidget(this);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);

    m_name = new LumoraQt::LineEdit(panel);
    m_name->setObjectName(QStringLiteral("pointName"));
    m_group = new LumoraQt::EditableComboBox(panel);
    m_group->setObjectName(QStringLiteral("pointGroup"));
    m_group->setPlaceholderText(translated("未分类"));
    m_unit = new LumoraQt::LineEdit(panel);
    m_unit->setObjectName(QStringLiteral("pointUnit"));
    m_mode = new LumoraQt::ComboBox(panel);
    m_mode->setObjectName(QStringLiteral("pointMode"));
    // The item index is the PointMode value.
    m_mode->addItems({modeTitle(PointMode::Device), modeTitle(PointMode::Formula), modeTitle(PointMode::Parameter)});

    auto *form = new QFormLayout;
    form->addRow(translated("名称"), m_name);
    form->addRow(translated("分类"), m_group);
    form->addRow(translated("单位"), m_unit);
    form->addRow(translated("取值方式"), m_mode);
    layout->addLayout(form);

    m_status = new LumoraQt::CaptionLabel(panel);
    m_status->setWordWrap(true);
    layout->addWidget(m_status);

    auto *area = new LumoraQt::ScrollArea(panel);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(area);
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 5, 0);

    // One page per PointMode in the order of the mode box, because display uses int(mode) as the
    // index here as well.
    m_sources = new QStackedWidget(content);
    m_deviceForm = new DevicePointForm(m_sources);
    m_deviceForm->routeFrameRequests();
    connect(m_deviceForm, &DevicePointForm::workspaceRequested, this, &PointDetails::workspaceRequested);
    m_deviceForm->setMinimumHeight(290);
    m_sources->addWidget(m_deviceForm);

    auto *expressionPage = new QWidget(m_sources);
    auto *expressionLayout = new QVBoxLayout(expressionPage);
    expressionLayout->setContentsMargins(0, 0, 0, 0);
    expressionLayout->addWidget(new LumoraQt::BodyLabel(translated("计算表达式"), expressionPage));
    m_expression = new LumoraQt::LineEdit(expressionPage);
    m_expression->setObjectName(QStringLiteral("pointExpression"));
    expressionLayout->addWidget(m_expression);
    m_trial = new ExpressionTrial(expressionPage);
    m_trial->setObjectName(QStringLiteral("pointExpressionTrial"));
    expressionLayout->addWidget(m_trial);
    expressionLayout->addStretch();
    m_sources->addWidget(expressionPage);

    auto *parameterPage = new QWidget(m_sources);
    auto *parameterForm = new QFormLayout(parameterPage);
    m_parameterType = new LumoraQt::ComboBox(parameterPage);
    m_parameterType->setObjectName(QStringLiteral("parameterType"));
    m_parameterType->addItems({translated("数值"), translated("布尔"), translated("文本")});
    m_initialValue = new LumoraQt::LineEdit(parameterPage);
    m_initialValue->setObjectName(QStringLiteral("parameterInitial"));
    parameterForm->addRow(translated("数据类型"), m_parameterType);
    parameterForm->addRow(translated("初始值"), m_initialValue);
    m_sources->addWidget(parameterPage);

    contentLayout->addWidget(m_sources, 1);
    contentLayout->addWidget(new LumoraQt::StrongBodyLabel(translated("上下游引用"), content));
    m_references = new LumoraQt::ListWidget(content);
    m_references->setObjectName(QStringLiteral("pointReferences"));
    m_references->setWordWrap(true);
    m_references->setMinimumHeight(80);
    contentLayout->addWidget(m_references);
    area->setWidget(content);
    area->enableTransparentBackground();
    layout->addWidget(area, 1);

    // Kind and id are read out of the item before the signal goes out, so the handlers work with
    // copies even if they refill the list and the item is deleted.
    const auto follow = [this](QListWidgetItem *item) {
        Q_EMIT navigate(ProjectOwnerKind(item->data(referenceKindRole).toInt()),
                        item->data(referenceIdRole).toString(), QString());
    };
    connect(m_references, &QListWidget::itemClicked, this, follow);
    connect(m_references, &QListWidget::itemActivated, this, follow);
    // The name is the key by which edits find the point, so a rename waits for the end of typing
    // instead of passing through each partial name.
    connect(m_name, &QLineEdit::editingFinished, this, &PointDetails::rename);
    // Typed text is committed when input ends, a picked item at once. Writing per keystroke would
    // hand each half-typed name to addDataPointGroup.
    const auto writeGroup = [this] { write(pointGroupKey, optionalPointText(m_group->currentText()), false); };
    connect(m_group, &QLineEdit::editingFinished, this, writeGroup);
    connect(m_group, &LumoraQt::EditableComboBox::activated, this, writeGroup);
    connect(m_unit, &QLineEdit::textChanged, this, [this](const QString &text) {
        // The unit is stored as typed, blanks included; only an empty one is removed.
        write(pointUnitKey, text.isEmpty() ? QJsonValue(QJsonValue::Undefined) : QJsonValue(text), true);
    });
    connect(m_expression, &QLineEdit::textChanged, this,
            [this](const QString &text) { write(pointExpressionKey, QJsonValue(text), true); });
    connect(m_mode, &LumoraQt::ComboBox::currentIndexChanged, this, &PointDetails::changeMode);
    // The parameter type has no key of its own; display derives it from the JSON type of the
    // value, so a new type needs a new value. Numbers start at 0 and booleans at false, while text
    // takes over the field: a shown 12 is stored as the string "12".
    connect(m_parameterType, &LumoraQt::ComboBox::currentIndexChanged, this, [this](int index) {
        if (index == 0)
            write(pointInitialKey, QJsonValue(0), false);
        else if (index == 1)
            write(pointInitialKey, QJsonValue(false), false);
        else
            write(pointInitialKey, QJsonValue(m_initialValue->text()), false);
    });
    connect(m_initialValue, &QLineEdit::textChanged, this, &PointDetails::typeInitialValue);
    connect(m_deviceForm, &DevicePointForm::edited, this, &PointDetails::applyDeviceForm);
    return panel;
}

QWidget *PointDetails::batchPanel()
{
    auto *panel = new QWidget(this);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    m_groupSwitch = new LumoraQt::CheckBox(translated("分类"), panel);
    m_unitSwitch = new LumoraQt::CheckBox(translated("单位"), panel);
    m_staleSwitch = new LumoraQt::CheckBox(translated("数据有效时间(ms)"), panel);
    m_batchGroup = new LumoraQt::EditableComboBox(panel);
    m_batchGroup->setObjectName(QStringLiteral("batchGroup"));
    m_batchGroup->setPlaceholderText(translated("未分类"));
    m_batchUnit = new LumoraQt::LineEdit(panel);
    m_batchUnit->setObjectName(QStringLiteral("batchUnit"));
    m_batchStale = new LumoraQt::SpinBox(panel);
    m_batchStale->setObjectName(QStringLiteral("batchStaleAfterMs"));
    // The spin box shows the special text at its minimum. -1 lies below the real times, so it can
    // stand for a mixed selection.
    m_batchStale->setRange(-1, longestBatchStaleAfterMs);
    m_batchStale->setSpecialValueText(translated("混合值"));
    m_applyBatch = new LumoraQt::PushButton(translated("应用到所选数据点"), panel);
    m_applyBatch->setObjectName(QStringLiteral("applyPointBatch"));
    m_batchRoutes = new LumoraQt::PushButton(translated("修改来源连接 / 子通道…"), panel);
    m_batchRoutes->setObjectName(QStringLiteral("batchPointRoutes"));

    auto *form = new QFormLayout;
    form->setRowWrapPolicy(QFormLayout::WrapAllRows);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->addRow(m_groupSwitch, m_batchGroup);
    form->addRow(m_unitSwitch, m_batchUnit);
    form->addRow(m_staleSwitch, m_batchStale);
    layout->addLayout(form);
    layout->addWidget(m_applyBatch);
    layout->addWidget(m_batchRoutes);
    layout->addStretch();

    connect(m_batchRoutes, &QPushButton::clicked, this, &PointDetails::migrateRequested);
    connect(m_applyBatch, &QPushButton::clicked, this, &PointDetails::applyBatch);
    // Only the user's changes tick a switch, never the pane filling the fields.
    connect(m_batchGroup, &LumoraQt::EditableComboBox::currentTextChanged, this, [this] {
        if (!m_updating)
            m_groupSwitch->setChecked(true);
    });
    connect(m_batchUnit, &QLineEdit::textChanged, this, [this] {
        if (!m_updating)
            m_unitSwitch->setChecked(true);
    });
    connect(m_batchStale, &QSpinBox::valueChanged, this, [this] {
        if (!m_updating)
            m_staleSwitch->setChecked(true);
    });
    return panel;
}

void PointDetails::display(const Project &project, const QList<QString> &names,
                           const QList<ProjectReference> &references)
{
    // The old flag is restored on each return path, so a nested display leaves it set for the
    // outer one.
    const bool wasUpdating = m_updating;
    m_updating = true;
    const auto restore = qScopeGuard([this, wasUpdating] { m_updating = wasUpdating; });

    // Compared before m_names is overwritten. Order counts: the same points in another order are a
    // new selection.
    const bool selectionChanged = names != m_names;
    m_names = names;

    const QStringList groups = dataPointGroups(project.logic);
    // The text is saved before clear and put back after the refill, so a half-typed group
    // survives. The empty first item offers the choice of no group.
    if (groups != m_groups) {
        m_groups = groups;
        for (LumoraQt::EditableComboBox *box : {m_group, m_batchGroup}) {
            const QString text = box->currentText();
            box->clear();
            box->addItem(QString());
            box->addItems(groups);
            box->setCurrentText(text);
        }
    }

    const qsizetype count = names.size();
    m_pages->setCurrentIndex(int(qMin<qsizetype>(count, 2)));
    if (count > 1)
        m_title->setText(translated("批量编辑（已选 %1 项）").arg(count));
    else if (count == 1)
        m_title->setText(translated("数据点详情"));
    else
        m_title->setText(translated("选择数据点以查看详情"));

    if (count == 0)
        return;
    if (count > 1) {
        displayBatch(project, selectionChanged);
        return;
    }

    const QJsonObject point = findDataPoint(project.logic, names.constFirst());
    // A refresh can arrive while the user is typing. The focused name and group are then left
    // alone, because they are committed only when input ends and the typed text is not in the
    // project yet. A new selection overrides this.
    if (selectionChanged || !m_name->hasFocus())
        setChangedText(m_name, names.constFirst());
    if (selectionChanged || !m_group->hasFocus())
        m_group->setCurrentText(dataPointGroup(point));
    // A refresh of the same point keeps the message, so the reason for a refused name stays
    // readable.
    if (selectionChanged)
        m_status->clear();
    // No focus check is needed: each keystroke is stored as typed, so the stored unit equals the
    // field and the edit is left alone. This depends on the unit not being trimmed on its way to
    // the project.
    setChangedText(m_unit, point.value(pointUnitKey).toString());

    const PointMode mode = pointMode(point);
    // Fires currentIndexChanged if the mode differs. Without m_updating, changeMode would then
    // wipe the source of the point being shown.
    m_mode->setCurrentIndex(int(mode));
    m_sources->setCurrentIndex(int(mode));
    if (mode == PointMode::Device) {
        m_deviceForm->setPoint(project, point);
    } else if (mode == PointMode::Formula) {
        setChangedText(m_expression, point.value(pointExpressionKey).toString());
        m_trial->setExpression(m_expression->text(), project.logic);
    } else {
        const QJsonValue value = point.value(pointInitialKey);
        m_parameterType->setCurrentIndex(value.isDouble() ? 0 : value.isBool() ? 1 : 2);
        // What the user is typing stays as typed while it still means the stored value.
        const bool typing = !selectionChanged && m_initialValue->hasFocus()
                            && typedInitialValue(m_parameterType->currentIndex(), m_initialValue->text()) == value;
        // With 1 stored and "1.0" typed on the way to "1.05", both mean 1 and the text stays. If
        // another edit makes the stored value 2, they differ and the field is refilled.
        if (!typing)
            setChangedText(m_initialValue, displayString(value.toVariant()));
    }
    showLinks(project, point, references);
}

// Stores one key of the selected point, or removes it for an undefined value. With merge the edit
// carries a label such as point/Temp/unit, so successive keystrokes in one field share a label,
// while another field or point gets a different one.
void PointDetails::write(const QString &key, const QJsonValue &value, bool merge)
{
    if (m_updating || !singleSelection())
        return;
    const QString name = m_names.constFirst();
    const QString label = merge ? QStringLiteral("point/%1/%2").arg(name, key) : QString();
    m_edits.apply(
        [name, key, value](Project &project) {
            // Part of the same edit, so the group and the point that uses it reach the project
            // together.
            if (key == pointGroupKey)
                addDataPointGroup(project, value.toString());
            editLogicEntry(project, pointsArrayKey, pointNameKey, name,
                           [&key, &value](QJsonObject &point) { setOrRemove(point, key, value); });
        },
        label);
}

// Switches where the value comes from. The keys of all modes are removed before one is inserted,
// so no part of the old source stays behind: going from device to formula drops binding and
// staleAfterMs and adds the expression "0". Name, group and unit are untouched.
void PointDetails::changeMode(int index)
{
    if (m_updating || !singleSelection())
        return;
    const QString name = m_names.constFirst();
    m_edits.apply(
        [name, index](Project &project) {
            editLogicEntry(project, pointsArrayKey, pointNameKey, name, [index](QJsonObject &point) {
                for (const QString &key : {pointInitialKey, pointExpressionKey, pointStaleKey, pointBindingKey})
                    point.remove(key);
                if (index == int(PointMode::Device))
                    point.insert(pointBindingKey, QJsonObject());
                else if (index == int(PointMode::Formula))
                    point.insert(pointExpressionKey, QStringLiteral("0"));
                else
                    point.insert(pointInitialKey, 0);
            });
        },
        QString());
}

// Runs on each keystroke. Text that does not fit, such as "-" on the way to "-5", sets the message
// and stores nothing, so the project keeps its last fitting value.
void PointDetails::typeInitialValue(const QString &text)
{
    if (m_updating)
        return;
    const QJsonValue value = typedInitialValue(m_parameterType->currentIndex(), text);
    if (value.isNull()) {
        m_status->setText(translated("初始值与所选类型不匹配"));
        return;
    }
    m_status->clear();
    write(pointInitialKey, value, true);
}

// Hands the form's states before and after its change to applyFormatChanges within one edit. Both
// are captured by reference, so apply has to run the function before it returns. The point's name
// in the label keeps edits of two points apart.
void PointDetails::applyDeviceForm(const Project &before, const Project &after, const QString &label)
{
    if (m_updating || !singleSelection())
        return;
    const QString history = label.isEmpty() ? QString() : QStringLiteral("device/%1/%2").arg(m_names.constFirst(), label);
    m_edits.apply([&before, &after](Project &project) { applyFormatChanges(project, before, after); }, history);
}

// Return and a later loss of focus can both fire editingFinished. Once display has brought in the
// new name, the second call finds it unchanged and stops.
void PointDetails::rename()
{
    if (m_updating || !singleSelection())
        return;
    const QString oldName = m_names.constFirst();
    const QString newName = m_name->text().trimmed();
    if (newName == oldName)
        return;
    // Checked after the comparison with the old name, since the point's own name would be found as
    // a duplicate. setText does not fire editingFinished, so putting the old name back does not
    // call rename again.
    if (newName.isEmpty() || dataPointNames(m_edits.snapshot().logic, false).contains(newName)) {
        m_name->setText(oldName);
        m_status->setText(translated("数据点名称不能为空或重复"));
        return;
    }
    m_edits.apply([oldName, newName](Project &project) { renameDataPoint(project, oldName, newName); }, QString());
    // Follows the edit, so a listener does not look for the new name too early.
    Q_EMIT renamed(newName);
}

// The device form handles staleAfterMs and keys that start with "binding". Expression and initial
// value have their own edits here, and another key, an empty one included, falls back to the name
// field.
void PointDetails::focusField(const QString &key)
{
    if (key == pointStaleKey || key.startsWith(pointBindingKey)) {
        m_deviceForm->focusBinding(key);
        return;
    }
    QLineEdit *edit = key == pointExpressionKey ? m_expression : key == pointInitialKey ? m_initialValue : m_name;
    edit->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
}

// Lists what the point reads, then what refers to it. Rows are overwritten in place while row
// counts up, and the surplus is cut at the end.
void PointDetails::showLinks(const Project &project, const QJsonObject &point,
                             const QList<ProjectReference> &references)
{
    // The selected name, so a point the project lacks still lists what refers to it.
    const QString name = m_names.value(0);
    const QString upstream = translated("上游 · %1");
    int row = 0;
    if (pointMode(point) == PointMode::Device) {
        const QJsonObject binding = point.value(pointBindingKey).toObject();
        // dataPointSourceProblem is called for the route it fills in; its result is not used. Card
        // and endpoint from the binding win, and the route supplies whichever is empty. Card "c1"
        // with endpoint "2" reads "c1 / 2"; without a card there is no row.
        DataRoute route;
        dataPointSourceProblem(binding, project.widgets, project.parserType(), ModbusParserChoice::ChooseAtConnect,
                               &route);
        QString card = binding.value(QLatin1String("sourceCardId")).toString();
        if (card.isEmpty())
            card = route.linkId;
        QString endpoint = binding.value(QLatin1String("sourceEndpoint")).toString();
        if (endpoint.isEmpty())
            endpoint = route.endpoint;
        if (!card.isEmpty()) {
            const QString target = endpoint.isEmpty() ? card : card + QStringLiteral(" / ") + endpoint;
            setReferenceEntry(m_references, row++, upstream.arg(target), ProjectOwnerKind::Widget, card);
        }
    }
    const QStringList reads = Expression::references(point.value(pointExpressionKey).toString());
    for (const QString &read : reads)
        setReferenceEntry(m_references, row++, upstream.arg(read), ProjectOwnerKind::Point, read);
    const QString downstream = translated("下游 · %1");
    for (const ProjectReference &reference : references) {
        if (reference.pointName == name)
            setReferenceEntry(m_references, row++, downstream.arg(reference.detail), reference.ownerKind,
                              reference.ownerId);
    }
    // takeItem hands ownership to the caller, hence the delete. With 5 old rows and 3 new ones,
    // rows 4 and 3 go.
    while (m_references->count() > row)
        delete m_references->takeItem(m_references->count() - 1);
}

void PointDetails::clearSwitches()
{
    m_groupSwitch->setChecked(false);
    m_unitSwitch->setChecked(false);
    m_staleSwitch->setChecked(false);
}

// Shows what the selected points have in common. A ticked switch marks input not yet applied, so a
// refresh of the same selection leaves that field alone; a new selection unticks the switches
// first and so refills the fields.
void PointDetails::displayBatch(const Project &project, bool selectionChanged)
{
    if (selectionChanged)
        clearSwitches();

    const QSet<QString> selected(m_names.cbegin(), m_names.cend());
    // The sets hold distinct values, so size 1 means a shared one. A missing unit counts as "" and
    // a missing time as 0: "V" beside a point without a unit is mixed. Times come from device
    // points alone.
    QSet<QString> units;
    QSet<QString> groups;
    QSet<int> staleTimes;
    const QJsonArray points = project.logic.value(pointsArrayKey).toArray();
    for (const QJsonValue &entry : points) {
        const QJsonObject point = entry.toObject();
        if (!selected.contains(point.value(pointNameKey).toString()))
            continue;
        units.insert(point.value(pointUnitKey).toString());
        groups.insert(dataPointGroup(point));
        if (pointMode(point) == PointMode::Device)
            staleTimes.insert(point.value(pointStaleKey).toInt());
    }

    const QString mixed = translated("混合值");
    if (!m_groupSwitch->isChecked()) {
        m_batchGroup->setCurrentText(groups.size() == 1 ? *groups.cbegin() : QString());
        m_batchGroup->setPlaceholderText(groups.size() > 1 ? mixed : translated("未分类"));
    }
    if (!m_unitSwitch->isChecked()) {
        setChangedText(m_batchUnit, units.size() == 1 ? *units.cbegin() : QString());
        m_batchUnit->setPlaceholderText(units.size() > 1 ? mixed : QString());
    }
    const bool devices = !staleTimes.isEmpty();
    m_batchRoutes->setVisible(devices);
    m_batchStale->setEnabled(devices);
    m_staleSwitch->setEnabled(devices);
    // 5000 and 5000 give 5000; 5000 and 0 give -1, shown as mixed. Without device points the set
    // is empty and also gives -1, in a disabled box.
    if (!m_staleSwitch->isChecked())
        m_batchStale->setValue(staleTimes.size() == 1 ? *staleTimes.cbegin() : -1);
}

// Writes the ticked values to the selected points in one edit. Names and inputs are copied first,
// since applying can lead to a display that changes m_names. The lambda refers to these locals, so
// it must run before apply returns.
void PointDetails::applyBatch()
{
    const QSet<QString> selected(m_names.cbegin(), m_names.cend());
    const bool setGroup = m_groupSwitch->isChecked();
    const bool setUnit = m_unitSwitch->isChecked();
    const bool setStale = m_staleSwitch->isChecked();
    const QJsonValue group = optionalPointText(m_batchGroup->currentText());
    const QJsonValue unit = optionalPointText(m_batchUnit->text());
    // 5000 is stored as such, while 0 removes the key, which displayBatch reads back as 0.
    const int stale = m_batchStale->value();
    m_edits.apply(
        [&](Project &project) {
            // Qt's JSON types are values, so points and point are copies: a changed point has to
            // go back into the array, and the array into the logic.
            QJsonArray points = project.logic.value(pointsArrayKey).toArray();
            bool touched = false;
            for (qsizetype row = 0; row < points.size(); ++row) {
                QJsonObject point = points.at(row).toObject();
                if (!selected.contains(point.value(pointNameKey).toString()))
                    continue;
                if (setGroup) {
                    addDataPointGroup(project, group.toString());
                    setOrRemove(point, pointGroupKey, group);
                }
                if (setUnit)
                    setOrRemove(point, pointUnitKey, unit);
                // -1 stands for differing values and keeps every point's own.
                if (setStale && stale >= 0 && pointMode(point) == PointMode::Device)
                    setOrRemove(point, pointStaleKey, stale != 0 ? QJsonValue(stale) : QJsonValue(QJsonValue::Undefined));
                points.replace(row, point);
                touched = true;
            }
            if (touched)
                project.logic.insert(pointsArrayKey, points);
        },
        QString());
    // With the switches unticked, the next display fills the fields from the project again.
    clearSwitches();
}

} // namespace tmsl
