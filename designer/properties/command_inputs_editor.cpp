#include "designer/properties/command_inputs_editor.h"

#include "core/encoder/input_ids.h"
#include "core/protocol/hex_frame.h"
#include "core/text/translation.h"
#include "designer/properties/json_number.h"
#include "kit/button/button.h"
#include "kit/button/drop_down_button.h"
#include "kit/combo/combo_box.h"
#include "kit/edit/line_edit.h"
#include "kit/icon.h"
#include "kit/label/label.h"
#include "kit/menu/round_menu.h"
#include "kit/view/item_views.h"
#include "widgets/field_help.h"
#include "widgets/ui_helpers.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace tmsl {

namespace {

using CommandEncoder::CommandInput;
using CommandEncoder::InputListMode;

constexpr int kMaxRegistersPerWrite = 123;
constexpr qint64 kRegisterSpace = 65536;

// Every node of the tree, each before the nodes of its "children".
void walkInputWidgetNodes(const QJsonArray &nodes, const std::function<void(const QJsonObject &)> &visit)
{
    for (const QJsonValue &node : nodes) {
        const QJsonObject object = node.toObject();
        visit(object);
        walkInputWidgetNodes(object.value(QLatin1String("children")).toArray(), visit);
    }
}

LumoraQt::TransparentToolButton *inputRowToolButton(LumoraQt::LumoraIcon icon, const QString &text, QWidget *parent)
{
    auto *button = new LumoraQt::TransparentToolButton(LumoraQt::icon(icon, LumoraQt::Theme::Auto), parent);
    button->setAccessibleName(text);
    button->setToolTip(text);
    return button;
}

} // namespace

CommandInputsEditor::CommandInputsEditor(const QJsonObject &command, CommandInputSamples samples,
                                         const QStringList &dataTypes, const QJsonArray &widgets, bool allowNewInputs,
                                         QWidget *parent)
    : QWidget(parent)
    , m_samples(std::move(samples))
    , m_rows(CommandEncoder::commandInputs(command))
    , m_dataTypes(dataTypes)
    , m_mode(CommandEncoder::inputListMode(command))
{
    m_usesTemplate = CommandEncoder::usesTemplate(m_mode);
    m_singleSource = !CommandEncoder::singleInputProperty(m_mode).isEmpty();
    m_registerList = m_mode == InputListMode::ModbusRegisters;
    m_hexConversion = m_mode == InputListMode::Hex;
    // A stored address that is no usable whole number starts at 0.
    m_registerAddress = intPropertyOr(command, QStringLiteral("mbAddress"), 0);

    if (m_usesTemplate && !m_dataTypes.isEmpty()) {
        walkInputWidgetNodes(widgets, [this](const QJsonObject &node) {
            const QString type = node.value(QLatin1String("type")).toString();
            if (type != u"LineEdit" && type != u"ComboBox")
                return;
            const QJsonObject properties = node.value(QLatin1String("properties")).toObject();
            if (properties.value(QLatin1String("commandMode")).toString() != u"HEX")
                return;
            const QString dataType = properties.value(QLatin1String("dataType")).toString();
            if (m_dataTypes.contains(dataType))
                m_widgetDataTypes.insert(widgetInputId(node.value(QLatin1String("id")).toString()), dataType);
        });
    }

    buildLayout(allowNewInputs);
    populate();
}

void CommandInputsEditor::buildLayout(bool allowNewInputs)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(7);

    if (!m_singleSource) {
        auto *heading = new QHBoxLayout;
        heading->addWidget(new LumoraQt::StrongBodyLabel(translated("输入列表"), this));
        if (m_hexConversion) {
            if (auto *help = createFieldHelpButton(FieldHelpTopic::CommandHexConversion, this)) {
                help->setObjectName(QStringLiteral("commandInputConversionHelp"));
                heading->addWidget(help);
            }
        }
        heading->addStretch();
        layout->addLayout(heading);
    }

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(4);
    if (m_singleSource) {
        auto *caption = new LumoraQt::BodyLabel(translated("值来源"), this);
        m_singleSourceBox = new LumoraQt::ComboBox(this);
        m_singleSourceBox->setObjectName(QStringLiteral("singleCommandSource"));
        caption->setBuddy(m_singleSourceBox);
        buttons->addWidget(caption);
        buttons->addWidget(m_singleSourceBox, 1);
        connect(m_singleSourceBox, &LumoraQt::ComboBox::currentIndexChanged, this, [this] { chooseSingleSource(); });
    }
    auto *newInput = new LumoraQt::PushButton(translated("新建输入框"), this);
    newInput->setObjectName(QStringLiteral("newCommandInput"));
    auto *newDropdown = new LumoraQt::PushButton(translated("新建下拉框"), this);
    newDropdown->setObjectName(QStringLiteral("newCommandDropdown"));
    newInput->setVisible(allowNewInputs);
    newDropdown->setVisible(allowNewInputs);
    buttons->addWidget(newInput);
    buttons->addWidget(newDropdown);
    connect(newInput, &QPushButton::clicked, this, [this] { appendNewInput(false); });
    connect(newDropdown, &QPushButton::clicked, this, [this] { appendNewInput(true); });

    if (!m_singleSource) {
        m_existingButton = new LumoraQt::DropDownPushButton(translated("选择已有"), this);
        auto *menu = new LumoraQt::RoundMenu(m_existingButton);
        menu->setObjectName(QStringLiteral("existingCommandInputs"));
        for (auto it = m_samples.cbegin(); it != m_samples.cend(); ++it) {
            QAction *action = menu->addAction(label(it.key(), it.value()));
            action->setData(it.key());
            const QString inputId = it.key();
            connect(action, &QAction::triggered, this, [this, inputId] { append(inputId); });
        }
        m_existingButton->setDropDownMenu(menu);
        buttons->addWidget(m_existingButton);
        buttons->addStretch();
        m_upButton = inputRowToolButton(LumoraQt::LumoraIcon::Up, translated("上移输入"), this);
        m_downButton = inputRowToolButton(LumoraQt::LumoraIcon::Down, translated("下移输入"), this);
        m_removeButton = inputRowToolButton(LumoraQt::LumoraIcon::Delete, translated("移除此输入"), this);
        buttons->addWidget(m_upButton);
        buttons->addWidget(m_downButton);
        buttons->addWidget(m_removeButton);
        connect(m_upButton, &QAbstractButton::clicked, this, [this] { move(-1); });
        connect(m_downButton, &QAbstractButton::clicked, this, [this] { move(1); });
        connect(m_removeButton, &QAbstractButton::clicked, this, [this] { removeCurrent(); });
    }
    layout->addLayout(buttons);

    if (m_singleSource)
        return;

    m_table = new LumoraQt::TableWidget(this);
    m_table->setObjectName(QStringLiteral("commandInputsTable"));
    configureTablePanel(m_table, 38);
    QStringList headers{translated("输入来源")};
    QList<int> fixedWidths{-1};
    if (m_usesTemplate) {
        headers.append(translated("变量"));
        fixedWidths.append(64);
    }
    if (!m_dataTypes.isEmpty()) {
        headers.append(translated("数据类型"));
        fixedWidths.append(105);
    }
    if (m_hexConversion) {
        headers.append(translated("发送数值换算"));
        fixedWidths.append(168);
    }
    if (m_registerList) {
        headers << translated("寄存器范围") << translated("示例值");
        fixedWidths << 116 << 116;
    }
    m_table->setColumnCount(int(headers.size()));
    m_table->setHorizontalHeaderLabels(headers);
    QHeaderView *header = m_table->horizontalHeader();
    for (int column = 0; column < fixedWidths.size(); ++column) {
        if (fixedWidths.at(column) < 0) {
            header->setSectionResizeMode(column, QHeaderView::Stretch);
        } else {
            header->setSectionResizeMode(column, QHeaderView::Fixed);
            m_table->setColumnWidth(column, fixedWidths.at(column));
        }
    }
    layout->addWidget(m_table, 1);
    connect(m_table, &QTableWidget::currentCellChanged, this, [this] { updateButtons(); });
}

QWidget *CommandInputsEditor::cellContainer()
{
    // Made in the viewport the table puts it in, so neither it nor its editor is styled twice.
    auto *container = new QWidget(m_table->viewport());
    auto *layout = new QHBoxLayout(container);
    layout->setContentsMargins(4, 2, 4, 2);
    return container;
}

void CommandInputsEditor::fillSources(LumoraQt::ComboBox *box, const QString &current) const
{
    const QSignalBlocker blocker(box);
    box->clear();
    if (m_singleSource)
        box->addItem(translated("固定值"), QIcon(), QString());
    for (auto it = m_samples.cbegin(); it != m_samples.cend(); ++it)
        box->addItem(label(it.key(), it.value()), QIcon(), it.key());
    for (auto it = m_pending.cbegin(); it != m_pending.cend(); ++it)
        box->addItem(translated("新建 · %1").arg(it.value().title), QIcon(), it.key());
    if (!selectValue(box, current)) {
        // An id that is neither offered nor pending stays visible as it is.
        box->addItem(current, QIcon(), current);
        box->setCurrentIndex(box->count() - 1);
    }
}

void CommandInputsEditor::populate()
{
    if (m_singleSource) {
        fillSources(m_singleSourceBox, m_rows.isEmpty() ? QString() : m_rows.first().inputId);
        return;
    }
    // Editors being destroyed (one losing focus, say) must not reach the rows.
    for (QWidget *editor : m_table->findChildren<QWidget *>()) {
        if (qobject_cast<QLineEdit *>(editor) || qobject_cast<LumoraQt::ComboBox *>(editor))
            disconnect(editor, nullptr, this, nullptr);
    }
    m_table->setRowCount(0);
    for (int row = 0; row < m_rows.size(); ++row) {
        m_table->insertRow(row);
        addRowEditors(row);
    }
    if (!m_rows.isEmpty())
        m_table->setCurrentCell(0, 0);
    updateRegisterCells();
    updateButtons();
}

void CommandInputsEditor::addRowEditors(int row)
{
    const CommandInput &input = m_rows.at(row);

    QWidget *sourceCell = cellContainer();
    auto *source = new LumoraQt::ComboBox(sourceCell);
    source->setAccessibleName(translated("输入来源"));
    fillSources(source, input.inputId);
    sourceCell->layout()->addWidget(source);
    m_table->setCellWidget(row, 0, sourceCell);
    connect(source, &LumoraQt::ComboBox::currentIndexChanged, this, [this, row, source] {
        m_rows[row].inputId = selectedValue(source);
        makeCurrent(row, 0);
        updateRegisterCells();
        Q_EMIT changed(QString(), QString());
    });

    if (m_usesTemplate) {
        QWidget *variableCell = cellContainer();
        auto *variable = new LumoraQt::LineEdit(variableCell);
        variable->setAccessibleName(translated("模板变量"));
        variable->setText(input.variable);
        variableCell->layout()->addWidget(variable);
        m_table->setCellWidget(row, 1, variableCell);
        connect(variable, &QLineEdit::editingFinished, this, [this, row, variable] {
            const QString trimmed = variable->text().trimmed();
            const QString previous = m_rows.at(row).variable;
            if (trimmed == previous)
                return;
            m_rows[row].variable = trimmed;
            makeCurrent(row, 1);
            Q_EMIT changed(previous, trimmed);
        });
    }

    if (m_dataTypes.isEmpty())
        return;
    const int typeColumn = columnOfDataType();
    QWidget *typeCell = cellContainer();
    auto *dataType = new LumoraQt::ComboBox(typeCell);
    dataType->setAccessibleName(translated("数据类型"));
    {
        const QSignalBlocker blocker(dataType);
        addValueItems(dataType, m_dataTypes);
        if (!selectValue(dataType, input.dataType)) {
            dataType->addItem(translated(input.dataType), QIcon(), input.dataType);
            dataType->setCurrentIndex(dataType->count() - 1);
        }
    }
    typeCell->layout()->addWidget(dataType);
    m_table->setCellWidget(row, typeColumn, typeCell);

    LumoraQt::LineEdit *conversion = nullptr;
    if (m_hexConversion) {
        QWidget *conversionCell = cellContainer();
        conversion = new LumoraQt::LineEdit(conversionCell);
        conversion->setObjectName(QStringLiteral("commandInputValueExpression"));
        conversion->setAccessibleName(translated("发送数值换算"));
        conversion->setPlaceholderText(translated("如 round(value * 100)"));
        conversion->setText(input.valueExpression.isString() ? input.valueExpression.toString() : QString());
        conversion->setEnabled(HexOptions::fieldSize(input.dataType) > 0);
        conversionCell->layout()->addWidget(conversion);
        m_table->setCellWidget(row, typeColumn + 1, conversionCell);
        connect(conversion, &QLineEdit::textChanged, this, [this, row](const QString &text) {
            m_rows[row].valueExpression = text;
            Q_EMIT changed(QString(), QString());
        });
    }
    connect(dataType, &LumoraQt::ComboBox::currentIndexChanged, this, [this, row, dataType, conversion, typeColumn] {
        m_rows[row].dataType = selectedValue(dataType);
        if (conversion)
            conversion->setEnabled(HexOptions::fieldSize(m_rows.at(row).dataType) > 0);
        makeCurrent(row, typeColumn);
        updateRegisterCells();
        Q_EMIT changed(QString(), QString());
    });
}

void CommandInputsEditor::chooseSingleSource()
{
    const QString inputId = selectedValue(m_singleSourceBox);
    m_rows.clear();
    if (!inputId.isEmpty())
        m_rows.append(CommandInput{inputId, QString(), QString()});
    Q_EMIT changed(QString(), QString());
}

void CommandInputsEditor::append(const QString &inputId)
{
    if (m_singleSource) {
        m_rows = {CommandInput{inputId, QString(), QString()}};
        populate();
        Q_EMIT changed(QString(), QString());
        return;
    }
    QString variable;
    for (qsizetype k = m_rows.size();; ++k) {
        variable = CommandEncoder::defaultInputVariable(k);
        const bool used = std::any_of(m_rows.cbegin(), m_rows.cend(),
                                      [&](const CommandInput &row) { return row.variable == variable; });
        if (!used)
            break;
    }
    m_rows.append(CommandInput{inputId, m_widgetDataTypes.value(inputId, QStringLiteral("uint16")), variable});
    populate();
    makeCurrent(int(m_rows.size()) - 1, 0);
    Q_EMIT changed(QString(), QString());
}

void CommandInputsEditor::appendNewInput(bool dropdown)
{
    QString inputId;
    do {
        ++m_newInputCounter;
        inputId = QStringLiteral("@input%1").arg(m_newInputCounter);
    } while (m_samples.contains(inputId));
    const qsizetype number = m_rows.size() + 1;
    if (dropdown) {
        const QJsonArray options{
            QJsonObject{{QStringLiteral("label"), QStringLiteral("选项1")}, {QStringLiteral("value"), QStringLiteral("0")}},
            QJsonObject{{QStringLiteral("label"), QStringLiteral("选项2")}, {QStringLiteral("value"), QStringLiteral("1")}}};
        const QJsonObject properties{{QStringLiteral("options"), options}, {QStringLiteral("sendOnSelect"), false}};
        m_pending.insert(inputId, PendingCommandInput{QStringLiteral("ComboBox"),
                                                      translated("下拉框 %1").arg(number), properties});
    } else {
        m_pending.insert(inputId, textInput(translated("参数 %1").arg(number)));
    }
    append(inputId);
}

void CommandInputsEditor::move(int delta)
{
    const int from = m_table->currentRow();
    const int to = from + delta;
    if (from < 0 || to < 0 || to >= m_rows.size())
        return;
    m_rows.swapItemsAt(from, to);
    populate();
    makeCurrent(to, 0);
    Q_EMIT changed(QString(), QString());
}

void CommandInputsEditor::removeCurrent()
{
    const int row = m_table->currentRow();
    if (row < 0 || row >= m_rows.size())
        return;
    m_rows.removeAt(row);
    populate();
    if (!m_rows.isEmpty())
        makeCurrent(std::min(row, int(m_rows.size()) - 1), 0);
    Q_EMIT changed(QString(), QString());
}

void CommandInputsEditor::updateButtons()
{
    if (m_singleSource)
        return;
    const int current = m_table->currentRow();
    m_existingButton->setEnabled(!m_samples.isEmpty());
    m_upButton->setEnabled(current > 0);
    m_downButton->setEnabled(current >= 0 && current < m_rows.size() - 1);
    m_removeButton->setEnabled(current >= 0);
}

void CommandInputsEditor::makeCurrent(int row, int column)
{
    if (!m_table)
        return;
    m_table->setCurrentCell(row, column);
    m_table->scrollTo(m_table->model()->index(row, column));
}

void CommandInputsEditor::useRows(const QList<CommandInput> &rows)
{
    m_rows = rows;
    populate();
    Q_EMIT changed(QString(), QString());
}

PendingCommandInputs CommandInputsEditor::pendingInputs() const
{
    PendingCommandInputs result;
    for (const CommandInput &row : m_rows) {
        const auto found = m_pending.constFind(row.inputId);
        if (found != m_pending.constEnd())
            result.insert(found.key(), found.value());
    }
    return result;
}

CommandInputSamples CommandInputsEditor::values() const
{
    CommandInputSamples result = m_samples;
    const PendingCommandInputs pending = pendingInputs();
    for (auto it = pending.cbegin(); it != pending.cend(); ++it) {
        const QVariant value = it.value().type == u"ComboBox" ? defaultDropdownValue(it.value().properties, QJsonObject())
                                                              : QVariant();
        result.insert(it.key(), CommandInputSample{value, it.value().title, std::nullopt});
    }
    return result;
}

void CommandInputsEditor::updateRegisterCells()
{
    if (!m_registerList || !m_table)
        return;
    const CommandInputSamples samples = values();
    const int rangeColumn = m_table->columnCount() - 2;
    const int sampleColumn = m_table->columnCount() - 1;
    // Not limited: every row after the end of the address space is out of range too.
    qint64 address = m_registerAddress;
    const auto setCell = [this](int row, int column, const QString &text) {
        QTableWidgetItem *item = m_table->item(row, column);
        if (!item) {
            item = new QTableWidgetItem;
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            m_table->setItem(row, column, item);
        }
        item->setText(text);
    };
    for (int row = 0; row < m_rows.size() && row < m_table->rowCount(); ++row) {
        const CommandInput &input = m_rows.at(row);
        const int count = CommandEncoder::registerCount(input.dataType);
        QString range;
        if (count == 0)
            range = QStringLiteral("—");
        else if (address + count > kRegisterSpace)
            range = translated("地址超出范围");
        else if (count == 1)
            range = QString::number(address);
        else
            range = QStringLiteral("%1–%2").arg(address).arg(address + count - 1);
        const auto found = samples.constFind(input.inputId);
        QString sample = CommandEncoder::InputValue{found == samples.constEnd() ? QVariant() : found->value, QString()}.text();
        if (sample.isEmpty())
            sample = QStringLiteral("—");
        setCell(row, rangeColumn, range);
        setCell(row, sampleColumn, sample);
        address += count;
    }
}

void CommandInputsEditor::setRegisterAddress(qint32 address)
{
    m_registerAddress = address;
    updateRegisterCells();
}

QString CommandInputsEditor::validate()
{
    QStringList variables;
    qint64 registers = 0;
    for (int index = 0; index < m_rows.size(); ++index) {
        const CommandInput &row = m_rows.at(index);
        const QString number = QString::number(index + 1);
        QString problem;
        if (!m_samples.contains(row.inputId) && !m_pending.contains(row.inputId)) {
            problem = translated("请选择第 %1 行的输入来源").arg(number);
        } else if (!m_dataTypes.isEmpty() && !m_dataTypes.contains(row.dataType)) {
            problem = translated("第 %1 行的数据类型不适用于当前模式").arg(number);
        } else if (m_usesTemplate
                   && (!CommandEncoder::validInputVariable(row.variable) || variables.contains(row.variable))) {
            problem = translated("第 %1 行的模板变量须以英文字母或下划线开头，只能包含字母、数字和下划线，且不能重复")
                          .arg(number);
        } else if (m_hexConversion && HexOptions::fieldSize(row.dataType) > 0) {
            const QString conversion = CommandEncoder::valueExpressionProblem(row.valueExpression);
            if (!conversion.isEmpty())
                problem = translated("第 %1 行：%2").arg(number, conversion);
        }
        if (problem.isEmpty() && m_registerList) {
            registers += CommandEncoder::registerCount(row.dataType);
            if (registers > kMaxRegistersPerWrite)
                problem = translated("FC16 每帧最多写入 123 个寄存器");
            else if (m_registerAddress + registers > kRegisterSpace)
                problem = translated("第 %1 行的寄存器地址超出范围").arg(number);
        }
        if (!problem.isEmpty()) {
            makeCurrent(index, 0);
            return problem;
        }
        variables.append(row.variable);
    }
    return {};
}

QJsonArray CommandInputsEditor::toJson() const
{
    QJsonArray result;
    for (const CommandInput &row : m_rows) {
        QJsonObject object{{QStringLiteral("inputId"), row.inputId}, {QStringLiteral("dataType"), row.dataType}};
        if (!row.variable.isEmpty())
            object.insert(QStringLiteral("variable"), row.variable);
        const QJsonValue &expression = row.valueExpression;
        if (!expression.isUndefined() && (!expression.isString() || !expression.toString().trimmed().isEmpty()))
            object.insert(QStringLiteral("valueExpression"), expression);
        result.append(object);
    }
    return result;
}

} // namespace tmsl
