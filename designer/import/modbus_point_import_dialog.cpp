#include "designer/import/modbus_point_import_dialog.h"

#include "core/catalog/widget_tree.h"
#include "core/diagnostics/route_migration_uses.h"
#include "core/document/project.h"
#include "core/encoder/command_encoder.h"
#include "core/logic/data_points.h"
#include "core/logic/project_logic.h"
#include "core/pointmap/modbus_map.h"
#include "core/pointmap/modbus_map_sync.h"
#include "core/pointmap/modbus_map_table.h"
#include "core/pointmap/xlsx_reader.h"
#include "core/protocol/data_route.h"
#include "core/protocol/modbus_parser.h"
#include "core/protocol/tcp_targets.h"
#include "core/text/translation.h"
#include "core/text/vocabulary.h"
#include "designer/commands/project_edits.h"
#include "designer/import/modbus_point_maps.h"
#include "designer/points/reference_impact_dialog.h"
#include "kit/button/button.h"
#include "kit/combo/combo_box.h"
#include "kit/combo/editable_combo_box.h"
#include "kit/edit/line_edit.h"
#include "kit/label/label.h"
#include "kit/scroll/scroll_area.h"
#include "kit/spin/spin_box.h"
#include "kit/toggle/check_box.h"
#include "kit/view/item_views.h"
#include "runtime/app_dialog.h"
#include "widgets/file_dialogs.h"
#include "widgets/ui_helpers.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QSignalBlocker>
#include <QTableWidgetItem>
#include <QUuid>

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>

namespace tmsl {

namespace {

// The DBC import beside this file has a dialog class and helpers of its own under the same names,
// and a unity batch may compile both files as one.
namespace modbus_table_import {

struct TableColumn {
    const char *key;
    const char *label;
};

// Display order of the column mapping: two per line, left then right.
constexpr TableColumn kTableColumns[] = {
    {"name", "源名称"},
    {"address", "地址"},
    {"key", "标识"},
    {"area", "寄存器区域"},
    {"dataType", "数据类型"},
    {"bit", "位号"},
    {"regOrder", "寄存器序"},
    {"access", "读写"},
    {"scale", "缩放系数"},
    {"offset", "偏移量"},
    {"unit", "单位"},
    {"group", "分类"},
    {"enum", "行内枚举"},
    {"enumTable", "枚举表"},
    {"description", "说明"},
    {"writeFunction", "写入功能码"},
    {"decimals", "小数位数"},
    {"pollMs", "采集周期"},
    {"defaultValue", "默认值"},
    {"min", "最小值"},
    {"max", "最大值"},
    {"deviceName", "设备名称"},
    {"vendor", "厂商"},
    {"defaultSlave", "默认从站"},
    {"defaultRegOrder", "默认寄存器序"},
    {"defaultPollMs", "默认采集周期"},
    {"maxGapRegisters", "最大寄存器间隔"},
    {"enumDefinitions", "共享枚举定义"},
};

constexpr int kAutoColumn = -2;
constexpr int kUnusedColumn = -1;
// A hostile table can hold one row of millions of cells; the mapping offers the first ones only,
// as every key's combo lists them all.
constexpr int kMaxMappedColumns = 1024;

// The first data row's label row, and the texts of the column items taken from it.
QString columnItemText(const QList<QStringList> &rows, int labelRow, int column)
{
    QString cell;
    if (labelRow >= 0 && labelRow < rows.size() && column < rows.at(labelRow).size())
        cell = rows.at(labelRow).at(column).simplified();
    return translated("第 %1 列: %2").arg(column + 1).arg(cell);
}

} // namespace modbus_table_import
} // namespace

const QStringList &modbusTableColumnKeys()
{
    static const QStringList keys = [] {
        QStringList list;
        for (const modbus_table_import::TableColumn &column : modbus_table_import::kTableColumns)
            list.append(QString::fromLatin1(column.key));
        return list;
    }();
    return keys;
}

QString modbusTableColumnLabel(const QString &key)
{
    for (const modbus_table_import::TableColumn &column : modbus_table_import::kTableColumns)
        if (key == QLatin1StringView(column.key))
            return QString::fromUtf8(column.label);
    return {};
}

int defaultFirstDataRow(const QList<QStringList> &rows, const ModbusTableOptions &options)
{
    if (options.firstDataRow)
        return int(std::clamp<qint64>(*options.firstDataRow, 0, INT_MAX - 1)) + 1;
    if (const qint64 header = ModbusTable::headerRow(rows); header >= 0)
        return int(header) + 2;
    return rows.size() >= 2 ? 2 : 1;
}

bool configureColumns(QWidget *parent, const QList<QStringList> &rows, ModbusTableOptions &options)
{
    QPointer<AppDialog> dialog = new AppDialog(translated("列映射"), parent);
    dialog->setObjectName(QStringLiteral("modbusColumnMapDialog"));
    dialog->setPreferredSize(QSize(840, 610));
    QWidget *panel = dialog->widget();

    auto *top = new QHBoxLayout();
    top->addWidget(new LumoraQt::BodyLabel(translated("数据起始行"), panel));
    auto *firstRow = new LumoraQt::SpinBox(panel);
    firstRow->setObjectName(QStringLiteral("modbusFirstDataRow"));
    firstRow->setRange(1, int(qMin<qsizetype>(rows.size(), INT_MAX - 1)) + 1);
    firstRow->setValue(defaultFirstDataRow(rows, options));
    top->addWidget(firstRow);
    top->addStretch(1);
    dialog->viewLayout()->addLayout(top);

    auto *scroll = new LumoraQt::ScrollArea(panel);
    scroll->enableTransparentBackground(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto *grid = new QWidget();
    auto *gridLayout = new QGridLayout(grid);
    gridLayout->setContentsMargins(0, 0, 12, 0);
    gridLayout->setHorizontalSpacing(12);
    gridLayout->setVerticalSpacing(8);
    gridLayout->setColumnStretch(1, 1);
    gridLayout->setColumnStretch(3, 1);

    qsizetype width = 0;
    for (const QStringList &row : rows)
        width = qMax(width, row.size());
    const int columns = int(qMin<qsizetype>(width, modbus_table_import::kMaxMappedColumns));

    QList<LumoraQt::ComboBox *> boxes;
    const QStringList &keys = modbusTableColumnKeys();
    for (int n = 0; n < keys.size(); ++n) {
        const QString &key = keys.at(n);
        auto *label = new LumoraQt::BodyLabel(translated(modbusTableColumnLabel(key)), grid);
        LumoraQt::ComboBox *box = combo(grid, QStringLiteral("modbusColumn_") + key);
        box->setMinimumWidth(120);
        box->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        box->addItem(translated("自动识别"), QIcon(), modbus_table_import::kAutoColumn);
        box->addItem(translated("不使用"), QIcon(), modbus_table_import::kUnusedColumn);
        for (int j = 0; j < columns; ++j)
            box->addItem(QString(), QIcon(), j);
        const int wanted = options.columns.value(key, modbus_table_import::kAutoColumn);
        const int index = box->findData(wanted);
        box->setCurrentIndex(index >= 0 ? index : 0);
        gridLayout->addWidget(label, n / 2, (n % 2) * 2);
        gridLayout->addWidget(box, n / 2, (n % 2) * 2 + 1);
        boxes.append(box);
    }
    gridLayout->setRowStretch(int(keys.size() + 1) / 2, 1);
    scroll->setWidget(grid);
    dialog->viewLayout()->addWidget(scroll, 1);

    const auto relabel = [&rows, &boxes, columns](int spinValue) {
        const int labelRow = qMax(0, spinValue - 2);
        for (LumoraQt::ComboBox *box : boxes)
            for (int j = 0; j < columns; ++j)
                box->setItemText(j + 2, modbus_table_import::columnItemText(rows, labelRow, j));
    };
    relabel(firstRow->value());
    QObject::connect(firstRow, &QSpinBox::valueChanged, dialog, relabel);

    const int result = dialog->exec();
    const bool accepted = dialog && result == QDialog::Accepted;
    if (accepted) {
        options.firstDataRow = qint64(firstRow->value()) - 1;
        options.columns.clear();
        for (int n = 0; n < keys.size(); ++n) {
            const int value = boxes.at(n)->currentData().toInt();
            if (value != modbus_table_import::kAutoColumn)
                options.columns.insert(keys.at(n), value);
        }
    }
    delete dialog.data();
    return accepted;
}

namespace {
namespace modbus_table_import {

using ChangeKind = ModbusPointChange::Kind;

constexpr int kNameColumn = 0;
constexpr int kAddressColumn = 1;
constexpr int kPlannedNameColumn = 5;
constexpr int kGroupColumn = 6;
constexpr int kStatusColumn = 7;
constexpr int kPreviewColumns = 8;

constexpr QLatin1StringView kPoints("points");
constexpr QLatin1StringView kProperties("properties");

bool isModbusCardType(const QString &type)
{
    return type == WidgetType::SerialConfigCard || type == WidgetType::TcpConfigCard
        || type == WidgetType::UdpConfigCard || type == WidgetType::MqttConfigCard;
}

// The first widget with the id, depth first; empty when there is none.
QJsonObject widgetWithId(const QJsonArray &widgets, const QString &id)
{
    QJsonObject found;
    visitWidgets(widgets, [&](const QJsonObject &widget) {
        if (widget.value(QLatin1StringView("id")).toString() != id)
            return true;
        found = widget;
        return false;
    });
    return found;
}

QString previewNumber(double value)
{
    return QString::number(value, 'g', 12);
}

// "×0.1 −40", "+5": the point's scaling as the preview writes it; empty for 1 and 0.
QString scalingText(const ModbusMapPoint &point)
{
    QString text;
    if (point.scale != 1.0)
        text = QStringLiteral("×") + previewNumber(point.scale);
    if (point.offset != 0.0) {
        if (!text.isEmpty())
            text += u' ';
        text += point.offset < 0 ? QStringLiteral("−") : QStringLiteral("+");
        text += previewNumber(std::fabs(point.offset));
    }
    return text;
}

QString conversionText(const ModbusMapPoint &point)
{
    QStringList parts;
    for (const QString &part : {scalingText(point), point.unit,
                                point.enumTable.isEmpty() ? QString() : translated("枚举: %1").arg(point.enumTable)})
        if (!part.isEmpty())
            parts.append(part);
    return parts.join(QStringLiteral(" · "));
}

QString typeText(const ModbusMapPoint &point, const ModbusMapDevice &device)
{
    if (!CommandEncoder::usesRegisterOrder(point.dataType))
        return point.dataType;
    const QString order = point.regOrder.isEmpty() ? device.defaultRegOrder : point.regOrder;
    return point.dataType + QStringLiteral(" · ") + modbusMapOrderCode(order);
}

QString accessText(const ModbusMapPoint &point)
{
    QString text = modbusAccessCode(point.access);
    if (point.writeFunction != 0)
        text += QStringLiteral(" · FC%1").arg(point.writeFunction);
    return text;
}

class ImportDialog : public AppDialog {
public:
    ImportDialog(const ProjectEdits &projectEdits, const DataRoute &route, QWidget *parent);

    QStringList importedNames;

private:
    void buildSource();
    void buildOptions();
    void buildPreview();
    void buildFooter();

    void loadSource(const QString &path, bool chosenByUser);
    QString configuredMapPath() const;
    void loadConfiguredMap();
    void parseRows();
    void sourceParsed();
    void clearRowEdits();

    void setCards(const DataRoute &route, const std::optional<QString> &configuredMap);
    void setEndpoints(const QString &endpoint, const std::optional<QString> &configuredMap);
    void refreshProject(const DataRoute &route);
    void rebuild();
    void updateSelection();
    void checkRows(bool checked);
    void itemChanged(QTableWidgetItem *item);
    bool commit();
    void saveAsMap();

    QJsonObject currentCard() const;
    DataRoute currentRoute() const;
    ChangeKind rowKind(int row) const;

    ProjectEdits edits;
    QString historyLabel;
    QString pendingMapPath;
    Project project;
    QList<QJsonObject> cards;
    QSet<QString> projectPointNames;
    QList<XlsxSheet> sheets;
    QList<QStringList> rows;
    ModbusTableOptions options;
    std::optional<ModbusMap> map;
    QList<ModbusMapIssue> issues;
    std::optional<ModbusPointSyncPlan> plan;
    QMap<qint64, QString> rowIssues;
    QMap<int, QString> nameEdits;
    QMap<int, bool> checkEdits;
    QString sourceError;
    QString previewProblem;

    LumoraQt::ComboBox *cardCombo = nullptr;
    LumoraQt::ComboBox *endpointCombo = nullptr;
    LumoraQt::ComboBox *sheetCombo = nullptr;
    LumoraQt::ComboBox *registerOrderCombo = nullptr;
    LumoraQt::ComboBox *syncFilterCombo = nullptr;
    LumoraQt::BodyLabel *sourceLabel = nullptr;
    LumoraQt::BodyLabel *sheetLabel = nullptr;
    LumoraQt::BodyLabel *summaryLabel = nullptr;
    QWidget *optionsBar = nullptr;
    LumoraQt::PushButton *saveAsMapButton = nullptr;
    LumoraQt::LineEdit *searchEdit = nullptr;
    LumoraQt::EditableComboBox *groupCombo = nullptr;
    LumoraQt::CheckBox *keepGroupCheck = nullptr;
    LumoraQt::TableWidget *table = nullptr;
};

ImportDialog::ImportDialog(const ProjectEdits &projectEdits, const DataRoute &route, QWidget *parent)
    : AppDialog(translated("导入 Modbus 点表"), parent), edits(projectEdits),
      historyLabel(QUuid::createUuid().toString(QUuid::WithBraces)), project(edits.snapshot())
{
    setObjectName(QStringLiteral("modbusPointImportDialog"));
    setPreferredSize(QSize(1220, 800));
    buildSource();
    buildOptions();
    buildPreview();
    buildFooter();
    setCards(route, std::nullopt);
    yesButton()->setText(translated("导入所选数据点"));
    setValidator([this] { return commit(); });
}

void ImportDialog::buildSource()
{
    QWidget *panel = widget();
    auto *grid = new QGridLayout();
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    cardCombo = combo(panel, QStringLiteral("modbusImportCard"));
    endpointCombo = combo(panel, QStringLiteral("modbusImportEndpoint"));
    grid->addWidget(new LumoraQt::BodyLabel(translated("Modbus 连接"), panel), 0, 0);
    grid->addWidget(cardCombo, 0, 1);
    grid->addWidget(new LumoraQt::BodyLabel(translated("目标端点"), panel), 0, 2);
    grid->addWidget(endpointCombo, 0, 3);

    auto *sourceRow = new QHBoxLayout();
    LumoraQt::PushButton *browse = button(panel, QStringLiteral("browseModbusMap"), translated("选择点表文件…"));
    LumoraQt::PushButton *paste = button(panel, QStringLiteral("pasteModbusClipboard"), translated("从剪贴板粘贴"));
    sourceLabel = new LumoraQt::BodyLabel(translated("尚未选择点表"), panel);
    sourceLabel->setObjectName(QStringLiteral("modbusImportSourceLabel"));
    sourceLabel->setTextFormat(Qt::PlainText);
    sourceLabel->setWordWrap(true);
    sourceLabel->setSizePolicy(QSizePolicy::Ignored, sourceLabel->sizePolicy().verticalPolicy());
    sheetLabel = new LumoraQt::BodyLabel(translated("工作表"), panel);
    sheetCombo = combo(panel, QStringLiteral("modbusImportSheet"));
    sheetLabel->hide();
    sheetCombo->hide();
    sourceRow->addWidget(browse);
    sourceRow->addWidget(paste);
    sourceRow->addWidget(sourceLabel, 1);
    sourceRow->addWidget(sheetLabel);
    sourceRow->addWidget(sheetCombo);
    grid->addLayout(sourceRow, 1, 0, 1, 4);
    viewLayout()->addLayout(grid);

    connect(browse, &QPushButton::clicked, this, [this] {
        const QString path = fileDialogs().openFileName
            ? fileDialogs().openFileName(this, translated("选择点表文件…"), project.assetBaseDir(),
                                         translated("Modbus 点表 (*.mbmap.json *.csv *.tsv *.xlsx);;JSON 点表 "
                                                    "(*.mbmap.json *.json);;表格文件 (*.csv *.tsv *.xlsx)"))
            : QString();
        if (!path.isEmpty())
            loadSource(path, true);
    });
    connect(paste, &QPushButton::clicked, this, [this] { loadSource(QString(), true); });
    connect(cardCombo, &LumoraQt::ComboBox::currentIndexChanged, this,
            [this] { setEndpoints(QString(), std::nullopt); });
    connect(endpointCombo, &LumoraQt::ComboBox::currentIndexChanged, this, [this] {
        clearRowEdits();
        loadConfiguredMap();
    });
    connect(sheetCombo, &LumoraQt::ComboBox::currentIndexChanged, this, [this](int index) {
        if (index < 0 || index >= sheets.size())
            return;
        rows = sheets.at(index).rows;
        clearRowEdits();
        options.columns.clear();
        options.firstDataRow.reset();
        options.defaultRegOrder.clear();
        parseRows();
    });
}

void ImportDialog::buildOptions()
{
    optionsBar = new QWidget(widget());
    optionsBar->setObjectName(QStringLiteral("modbusTableOptionsBar"));
    auto *grid = new QGridLayout(optionsBar);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(4);
    grid->setHorizontalSpacing(12);
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 2);
    grid->setColumnStretch(2, 3);
    grid->addWidget(new LumoraQt::BodyLabel(translated("地址基准"), optionsBar), 0, 0);
    grid->addWidget(new LumoraQt::BodyLabel(translated("比例解释"), optionsBar), 0, 1);
    grid->addWidget(new LumoraQt::BodyLabel(translated("默认寄存器序"), optionsBar), 0, 2);

    LumoraQt::ComboBox *base = combo(optionsBar, QStringLiteral("modbusAddressBase"));
    base->addItems({translated("自动识别"), translated("0 起算线地址 (0-based)"), translated("1 起算偏移 (1-based)"),
                    translated("Modicon 5/6 位 (40001)")});
    LumoraQt::ComboBox *scaleMode = combo(optionsBar, QStringLiteral("modbusScaleMode"));
    scaleMode->addItems({translated("乘以系数 (×)"), translated("除以倍率 (÷)")});
    registerOrderCombo = combo(optionsBar, QStringLiteral("modbusDefaultOrder"));
    addValueItems(registerOrderCombo, CommandEncoder::registerOrders());
    LumoraQt::PushButton *mapping = button(optionsBar, QStringLiteral("configureModbusColumns"), translated("列映射…"));
    grid->addWidget(base, 1, 0);
    grid->addWidget(scaleMode, 1, 1);
    grid->addWidget(registerOrderCombo, 1, 2);
    grid->addWidget(mapping, 1, 3);
    optionsBar->hide();
    viewLayout()->addWidget(optionsBar);

    connect(base, &LumoraQt::ComboBox::currentIndexChanged, this, [this](int index) {
        options.addressBase = ModbusAddressBase(qBound(0, index, 3));
        parseRows();
    });
    connect(scaleMode, &LumoraQt::ComboBox::currentIndexChanged, this, [this](int index) {
        options.scaleMode = index == 1 ? 1 : 0;
        parseRows();
    });
    connect(registerOrderCombo, &LumoraQt::ComboBox::currentIndexChanged, this, [this] {
        options.defaultRegOrder = selectedValue(registerOrderCombo);
        parseRows();
    });
    connect(mapping, &QPushButton::clicked, this, [this] {
        if (!configureColumns(this, rows, options))
            return;
        clearRowEdits();
        parseRows();
    });
}

void ImportDialog::buildPreview()
{
    QWidget *panel = widget();
    auto *searchRow = new QHBoxLayout();
    searchEdit = new LumoraQt::LineEdit(panel);
    searchEdit->setObjectName(QStringLiteral("modbusImportSearch"));
    searchEdit->setPlaceholderText(translated("搜索名称、标识、地址或分类"));
    searchEdit->setClearButtonEnabled(true);
    syncFilterCombo = combo(panel, QStringLiteral("modbusSyncFilter"));
    syncFilterCombo->addItems({translated("全部条目"), translated("仅新增"), translated("仅变更"), translated("仅异常")});
    LumoraQt::PushButton *selectVisible = button(panel, QStringLiteral("modbusSelectVisible"), translated("全选可见"));
    LumoraQt::PushButton *clearSelection = button(panel, QStringLiteral("modbusClearSelection"), translated("清空选择"));
    searchRow->addWidget(searchEdit, 1);
    searchRow->addWidget(syncFilterCombo);
    searchRow->addWidget(selectVisible);
    searchRow->addWidget(clearSelection);
    viewLayout()->addLayout(searchRow);

    table = new LumoraQt::TableWidget(panel);
    table->setObjectName(QStringLiteral("modbusImportTable"));
    configureTablePanel(table, 36);
    table->setColumnCount(kPreviewColumns);
    table->setHorizontalHeaderLabels({translated("源名称"), translated("解析地址"), translated("类型 / 字节序"),
                                      translated("换算 / 单位"), translated("读写"), translated("工程点名"),
                                      translated("分类"), translated("状态")});
    QHeaderView *header = table->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setSectionResizeMode(3, QHeaderView::Stretch);
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(110);
    const int widths[kPreviewColumns] = {178, 150, 142, 0, 110, 156, 130, 150};
    for (int column = 0; column < kPreviewColumns; ++column)
        if (widths[column] > 0)
            table->setColumnWidth(column, widths[column]);
    table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    viewLayout()->addWidget(table, 1);

    connect(searchEdit, &QLineEdit::textChanged, this, [this] { updateSelection(); });
    connect(syncFilterCombo, &LumoraQt::ComboBox::currentIndexChanged, this, [this] { updateSelection(); });
    connect(selectVisible, &QPushButton::clicked, this, [this] { checkRows(true); });
    connect(clearSelection, &QPushButton::clicked, this, [this] { checkRows(false); });
    connect(table, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) { itemChanged(item); });
}

void ImportDialog::buildFooter()
{
    QWidget *panel = widget();
    auto *groupRow = new QHBoxLayout();
    keepGroupCheck = new LumoraQt::CheckBox(translated("保留点表中的分类"), panel);
    keepGroupCheck->setObjectName(QStringLiteral("modbusKeepGroup"));
    keepGroupCheck->setChecked(true);
    groupCombo = new LumoraQt::EditableComboBox(panel);
    groupCombo->setObjectName(QStringLiteral("modbusImportGroup"));
    groupCombo->setPlaceholderText(translated("统一分类（可留空）"));
    groupCombo->addItem(QString());
    groupCombo->addItems(dataPointGroups(project.logic));
    groupCombo->setEnabled(false);
    saveAsMapButton =
        button(panel, QStringLiteral("saveAsModbusMap"), translated("另存为标准点表 (.mbmap.json)…"));
    saveAsMapButton->setEnabled(false);
    groupRow->addWidget(keepGroupCheck);
    groupRow->addWidget(new LumoraQt::BodyLabel(translated("统一分类"), panel));
    groupRow->addWidget(groupCombo, 1);
    groupRow->addWidget(saveAsMapButton);
    viewLayout()->addLayout(groupRow);

    summaryLabel = new LumoraQt::BodyLabel(panel);
    summaryLabel->setObjectName(QStringLiteral("modbusImportSummary"));
    summaryLabel->setTextFormat(Qt::PlainText);
    summaryLabel->setWordWrap(true);
    viewLayout()->addWidget(summaryLabel);

    connect(keepGroupCheck, &QCheckBox::toggled, this, [this](bool keep) {
        groupCombo->setEnabled(!keep);
        rebuild();
    });
    connect(groupCombo, &LumoraQt::EditableComboBox::currentTextChanged, this, [this] { rebuild(); });
    connect(saveAsMapButton, &QPushButton::clicked, this, [this] { saveAsMap(); });
}

void ImportDialog::clearRowEdits()
{
    nameEdits.clear();
    checkEdits.clear();
}

void ImportDialog::loadSource(const QString &path, bool chosenByUser)
{
    {
        const QSignalBlocker blocker(sheetCombo);
        sheetCombo->clear();
        rows.clear();
        sheets.clear();
        map.reset();
        sourceError.clear();
        issues.clear();
        clearRowEdits();
        options.columns.clear();
        options.firstDataRow.reset();
        options.defaultRegOrder.clear();

        const bool mapFile = path.endsWith(QLatin1StringView(".json"), Qt::CaseInsensitive);
        pendingMapPath = chosenByUser && mapFile ? path : QString();
        if (path.isEmpty()) {
            const QString text = QApplication::clipboard()->text();
            if (text.trimmed().isEmpty())
                sourceError = translated("剪贴板中没有点表文本");
            else
                rows = ModbusTable::readRows(text.toUtf8());
            const QString label = translated("剪贴板（%1 行）").arg(rows.size());
            sourceLabel->setText(label);
            sourceLabel->setToolTip(label);
        } else {
            if (mapFile) {
                map = ModbusMap::load(path, &sourceError, &issues);
            } else if (path.endsWith(QLatin1StringView(".xlsx"), Qt::CaseInsensitive)) {
                if (std::optional<QList<XlsxSheet>> workbook = XlsxReader::load(path, &sourceError)) {
                    sheets = std::move(*workbook);
                    for (const XlsxSheet &sheet : std::as_const(sheets))
                        sheetCombo->addItem(sheet.name);
                    if (!sheets.isEmpty())
                        rows = sheets.first().rows;
                }
            } else if (const std::optional<QByteArray> bytes = readModbusMapFile(path, &sourceError)) {
                // Read whole only up to the map file limit: a disk image picked by mistake must
                // not fill the memory.
                rows = ModbusTable::readRows(*bytes);
            }
            sourceLabel->setText(QFileInfo(path).fileName());
            sourceLabel->setToolTip(QDir::toNativeSeparators(path));
        }
        sheetLabel->setVisible(sheets.size() > 1);
        sheetCombo->setVisible(sheets.size() > 1);
        optionsBar->setVisible(!mapFile);
        if (mapFile || !sourceError.isEmpty()) {
            sourceParsed();
            return;
        }
    }
    parseRows();
}

QString ImportDialog::configuredMapPath() const
{
    const QJsonObject properties = currentCard().value(kProperties).toObject();
    const QString name = modbusMapFileForEndpoint(properties, selectedValue(endpointCombo));
    if (name.isEmpty())
        return {};
    return QDir::cleanPath(QDir(project.assetBaseDir()).absoluteFilePath(name));
}

void ImportDialog::loadConfiguredMap()
{
    if (const QString path = configuredMapPath(); !path.isEmpty()) {
        loadSource(path, false);
        return;
    }
    clearRowEdits();
    options.columns.clear();
    options.firstDataRow.reset();
    options.defaultRegOrder.clear();
    pendingMapPath.clear();
    rows.clear();
    sheets.clear();
    map.reset();
    sourceError.clear();
    issues.clear();
    sourceLabel->setText(translated("尚未选择点表"));
    sourceLabel->setToolTip(QString());
    sheetLabel->hide();
    sheetCombo->hide();
    optionsBar->hide();
    sourceParsed();
}

void ImportDialog::parseRows()
{
    sourceError.clear();
    issues.clear();
    map = ModbusTable::fromRows(rows, options, &sourceError, &issues);
    if (options.defaultRegOrder.isEmpty()) {
        const QSignalBlocker blocker(registerOrderCombo);
        const QString order = map ? map->device.defaultRegOrder : ModbusMapDevice().defaultRegOrder;
        if (!selectValue(registerOrderCombo, order))
            registerOrderCombo->setCurrentIndex(-1);
    }
    sourceParsed();
}

void ImportDialog::sourceParsed()
{
    if (map && map->points.size() > INT_MAX) {
        map.reset();
        sourceError = translated("点表行数超出预览范围");
    }
    optionsBar->setEnabled(!rows.isEmpty());
    saveAsMapButton->setEnabled(map && issues.isEmpty() && map->validate());
    rebuild();
}

QJsonObject ImportDialog::currentCard() const
{
    const int index = cardCombo->currentIndex();
    return index >= 0 && index < cards.size() ? cards.at(index) : QJsonObject();
}

DataRoute ImportDialog::currentRoute() const
{
    return DataRoute{selectedValue(cardCombo), selectedValue(endpointCombo)};
}

ChangeKind ImportDialog::rowKind(int row) const
{
    if (!plan || row < 0 || row >= plan->changes.size())
        return ChangeKind::Invalid;
    return plan->changes.at(row).kind;
}

void ImportDialog::setCards(const DataRoute &route, const std::optional<QString> &configuredMap)
{
    {
        const QSignalBlocker blocker(cardCombo);
        cardCombo->clear();
        cards.clear();
        int fallback = -1;
        visitWidgets(project.widgets, [&](const QJsonObject &widget) {
            const QString id = widget.value(QLatin1StringView("id")).toString();
            if (id.isEmpty() || !isModbusCardType(widget.value(QLatin1StringView("type")).toString()))
                return true;
            cards.append(widget);
            cardCombo->addItem(widgetLabel(widget), QIcon(), id);
            if (fallback < 0
                && isModbusParser(project.linkReceiveFormat(widget.value(kProperties).toObject()).parser))
                fallback = int(cards.size()) - 1;
            return true;
        });
        if (!selectValue(cardCombo, route.linkId) && fallback >= 0)
            cardCombo->setCurrentIndex(fallback);
    }
    projectPointNames.clear();
    for (const QString &name : dataPointNames(project.logic))
        projectPointNames.insert(name.trimmed());
    if (!cards.isEmpty() && selectedValue(cardCombo) == route.linkId)
        setEndpoints(route.endpoint, configuredMap);
    else
        setEndpoints(QString(), std::nullopt);
}

void ImportDialog::setEndpoints(const QString &endpoint, const std::optional<QString> &configuredMap)
{
    {
        const QSignalBlocker blocker(endpointCombo);
        endpointCombo->clear();
        if (cardCombo->currentIndex() >= 0 && cardCombo->currentIndex() < cards.size()) {
            QHash<QString, QString> labels;
            const QStringList endpoints = cardRouteEndpoints(currentCard(), &labels);
            for (const QString &value : endpoints)
                endpointCombo->addItem(labels.value(value, value), QIcon(), value);
            if (endpoints.isEmpty())
                endpointCombo->addItem(translated("默认端点"), QIcon(), QString());
            selectValue(endpointCombo, endpoint);
        }
    }
    if (configuredMap && selectedValue(endpointCombo) == endpoint && configuredMapPath() == *configuredMap)
        rebuild();
    else
        loadConfiguredMap();
}

void ImportDialog::refreshProject(const DataRoute &route)
{
    const QString configured = configuredMapPath();
    project = edits.snapshot();
    setCards(route, configured);
}

void ImportDialog::rebuild()
{
    const QSignalBlocker blocker(table);
    table->setRowCount(0);
    plan.reset();
    rowIssues.clear();
    previewProblem = sourceError;

    if (map) {
        ModbusMap planned = *map;
        if (!keepGroupCheck->isChecked()) {
            const QString group = groupCombo->currentText().trimmed();
            for (ModbusMapPoint &point : planned.points)
                point.group = group;
        }
        QList<ModbusMapIssue> findings = issues;
        plan = planModbusPointSync(project, planned, currentRoute(), &previewProblem, &findings);
        for (const ModbusMapIssue &finding : std::as_const(findings))
            if (finding.index >= 0)
                rowIssues.insert(finding.index, finding.message);

        const bool haveCards = cardCombo->count() > 0;
        table->setRowCount(int(planned.points.size()));
        for (int row = 0; row < planned.points.size(); ++row) {
            const ModbusMapPoint &point = planned.points.at(row);
            const ChangeKind kind = rowKind(row);
            const bool checkable = (kind == ChangeKind::Add || kind == ChangeKind::Update) && haveCards;
            QString plannedName =
                plan ? plan->changes.at(row).dataPoint.value(QLatin1StringView("name")).toString() : QString();
            if (kind == ChangeKind::Add && nameEdits.contains(row))
                plannedName = nameEdits.value(row);

            auto *source = new QTableWidgetItem(point.name);
            source->setFlags(checkable ? Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled
                                       : Qt::ItemIsSelectable | Qt::ItemIsEnabled);
            source->setCheckState(checkable && checkEdits.value(row, true) ? Qt::Checked : Qt::Unchecked);
            source->setToolTip(point.description.isEmpty() ? point.key
                                                           : point.key + QLatin1Char('\n') + point.description);
            table->setItem(row, kNameColumn, source);

            const QString texts[] = {
                point.address < 0 ? QString() : ModbusMapAddress{point.area, point.address, point.bit}.preview(),
                typeText(point, planned.device),
                conversionText(point),
                accessText(point),
                plannedName,
                point.group,
                QString(),
            };
            for (int column = kAddressColumn; column < kPreviewColumns; ++column) {
                auto *item = new QTableWidgetItem(texts[column - 1]);
                item->setToolTip(texts[column - 1]);
                item->setFlags(column == kPlannedNameColumn && kind == ChangeKind::Add
                                   ? Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled
                                   : Qt::ItemIsSelectable | Qt::ItemIsEnabled);
                table->setItem(row, column, item);
            }
        }
    }
    if (cardCombo->count() == 0)
        previewProblem = translated("请先在画布添加串口、TCP、UDP 或 MQTT 连接卡");
    updateSelection();
}

void ImportDialog::updateSelection()
{
    const QSignalBlocker blocker(table);
    const int rowCount = table->rowCount();
    const auto checked = [this](int row) {
        const QTableWidgetItem *item = table->item(row, kNameColumn);
        return item && (item->flags() & Qt::ItemIsUserCheckable) && item->checkState() == Qt::Checked;
    };
    const auto cellText = [this](int row, int column) {
        const QTableWidgetItem *item = table->item(row, column);
        return item ? item->text() : QString();
    };

    QHash<QString, int> newNames;
    for (int row = 0; row < rowCount; ++row)
        if (checked(row) && rowKind(row) == ChangeKind::Add)
            ++newNames[cellText(row, kPlannedNameColumn).trimmed()];

    const QString search = searchEdit->text().trimmed();
    const ModbusAddressBase base = optionsBar->isHidden() ? ModbusAddressBase::Auto : options.addressBase;
    const std::optional<ModbusMapAddress> address =
        search.isEmpty() ? std::nullopt : parseModbusMapAddress(search, QStringView(), base);
    const int filter = syncFilterCombo->currentIndex();

    int added = 0, updated = 0, unchanged = 0, invalid = 0, selected = 0;
    bool valid = true;
    for (int row = 0; row < rowCount; ++row) {
        ChangeKind kind = rowKind(row);
        QTableWidgetItem *plannedName = table->item(row, kPlannedNameColumn);
        if (plannedName)
            plannedName->setToolTip(plannedName->text());
        QString status;
        if (checked(row)) {
            ++selected;
            const QString name = cellText(row, kPlannedNameColumn).trimmed();
            if (kind == ChangeKind::Add
                && (name.isEmpty() || projectPointNames.contains(name) || newNames.value(name) > 1)) {
                status = translated("数据点名称不能为空或重复");
                valid = false;
                kind = ChangeKind::Invalid;
            }
        }
        if (status.isEmpty()) {
            switch (kind) {
            case ChangeKind::Add:
                status = translated("新增");
                break;
            case ChangeKind::Update:
                status = translated("更新已有");
                break;
            case ChangeKind::Unchanged:
                status = translated("无变化（跳过）");
                break;
            case ChangeKind::Invalid:
                status = rowIssues.value(row, previewProblem);
                break;
            }
        }
        switch (kind) {
        case ChangeKind::Add:
            ++added;
            break;
        case ChangeKind::Update:
            ++updated;
            break;
        case ChangeKind::Unchanged:
            ++unchanged;
            break;
        case ChangeKind::Invalid:
            ++invalid;
            break;
        }
        if (QTableWidgetItem *statusItem = table->item(row, kStatusColumn)) {
            statusItem->setText(status);
            statusItem->setToolTip(status);
        }

        const bool filtered = filter <= 0 || (filter == 1 && kind == ChangeKind::Add)
            || (filter == 2 && kind == ChangeKind::Update) || (filter == 3 && kind == ChangeKind::Invalid);
        bool found = search.isEmpty();
        if (!found && map && row < map->points.size()) {
            const ModbusMapPoint &point = map->points.at(row);
            if (address) {
                found = point.area == address->area && point.address == address->address
                    && (address->bit == -1 || address->bit == point.bit);
            } else {
                for (const QString &text : {point.name, point.key, cellText(row, kPlannedNameColumn),
                                            cellText(row, kAddressColumn), cellText(row, kGroupColumn)})
                    if (text.contains(search, Qt::CaseInsensitive)) {
                        found = true;
                        break;
                    }
            }
        }
        table->setRowHidden(row, !(filtered && found));
    }

    summaryLabel->setText(previewProblem.isEmpty()
                              ? translated("新增 %1 · 更新 %2 · 无变化 %3 · 异常 %4 · 已选 %5")
                                    .arg(added)
                                    .arg(updated)
                                    .arg(unchanged)
                                    .arg(invalid)
                                    .arg(selected)
                              : previewProblem);

    const bool onlyAssociate = unchanged > 0 && unchanged == rowCount && !pendingMapPath.isEmpty()
        && saveAsMapButton->isEnabled();
    yesButton()->setEnabled(onlyAssociate ? valid && previewProblem.isEmpty()
                                          : selected > 0 && valid && previewProblem.isEmpty());
}

void ImportDialog::checkRows(bool checked)
{
    {
        const QSignalBlocker blocker(table);
        for (int row = 0; row < table->rowCount(); ++row) {
            QTableWidgetItem *item = table->item(row, kNameColumn);
            if (!item || !(item->flags() & Qt::ItemIsUserCheckable) || (checked && table->isRowHidden(row)))
                continue;
            item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
            checkEdits.insert(row, checked);
        }
    }
    updateSelection();
}

void ImportDialog::itemChanged(QTableWidgetItem *item)
{
    if (item->column() == kNameColumn)
        checkEdits.insert(item->row(), item->checkState() == Qt::Checked);
    else if (item->column() == kPlannedNameColumn)
        nameEdits.insert(item->row(), item->text());
    updateSelection();
}

bool ImportDialog::commit()
{
    // An open name editor hands its text to the table when the editor loses the focus.
    table->setFocus();
    if (!map || !plan || !yesButton()->isEnabled())
        return false;

    const DataRoute route = currentRoute();
    const QJsonObject storedCard = currentCard();
    bool stale = false;
    bool associated = false;
    QString error;

    // The rows as the user left them, read before the edit: the edit refreshes the workspace.
    struct RowChoice {
        bool checked = false;
        QString name;
    };
    QList<RowChoice> choices;
    for (int row = 0; row < table->rowCount(); ++row) {
        const QTableWidgetItem *item = table->item(row, kNameColumn);
        const QTableWidgetItem *name = table->item(row, kPlannedNameColumn);
        choices.append({item && (item->flags() & Qt::ItemIsUserCheckable) && item->checkState() == Qt::Checked,
                        name ? name->text().trimmed() : QString()});
    }
    const bool associate = !pendingMapPath.isEmpty() && saveAsMapButton->isEnabled();

    const auto change = [&](Project &current) {
        if (current.logic.value(kPoints) != project.logic.value(kPoints) || current.enumTables != project.enumTables) {
            stale = true;
            return;
        }
        const QJsonObject card = widgetWithId(current.widgets, route.linkId);
        const QStringList endpoints = cardRouteEndpoints(card);
        const QJsonObject properties = card.value(kProperties).toObject();
        const bool targetValid = !card.isEmpty()
            && isModbusCardType(card.value(QLatin1StringView("type")).toString())
            && (endpoints.isEmpty() ? route.endpoint.isEmpty() : endpoints.contains(route.endpoint))
            && modbusRouteDefaultSlave(current, route) == modbusRouteDefaultSlave(project, route)
            && modbusMapFileForEndpoint(properties, route.endpoint)
                == modbusMapFileForEndpoint(storedCard.value(kProperties).toObject(), route.endpoint);
        if (!targetValid) {
            stale = true;
            return;
        }

        QJsonArray points = project.logic.value(kPoints).toArray();
        QSet<QString> names = projectPointNames;
        ModbusMap imported = *map;
        imported.points.clear();
        QStringList importedList;
        QSet<qsizetype> skipped;
        for (int row = 0; row < choices.size() && row < plan->changes.size(); ++row) {
            const ModbusPointChange &planned = plan->changes.at(row);
            QJsonObject written;
            if (choices.at(row).checked && planned.kind == ChangeKind::Add) {
                const QString name = choices.at(row).name;
                if (name.isEmpty() || names.contains(name)) {
                    error = translated("数据点名称不能为空或重复");
                    return;
                }
                written = planned.dataPoint;
                written.insert(QStringLiteral("name"), name);
                names.insert(name);
                points.append(written);
            } else if (choices.at(row).checked && planned.kind == ChangeKind::Update && planned.projectIndex >= 0
                       && planned.projectIndex < points.size()) {
                written = planned.dataPoint;
                points.replace(planned.projectIndex, written);
            } else {
                if (planned.kind == ChangeKind::Update)
                    skipped.insert(planned.projectIndex);
                continue;
            }
            ModbusMapPoint point = map->points.at(row);
            point.name = written.value(QLatin1StringView("name")).toString();
            point.group = written.value(QLatin1StringView("group")).toString();
            imported.points.append(point);
            importedList.append(point.name);
        }
        if (!importedList.isEmpty() && !imported.validate(&error))
            return;
        if (associate) {
            associated = associateMap(current, storedCard, route, pendingMapPath);
            if (!associated) {
                stale = true;
                return;
            }
        }
        if (importedList.isEmpty())
            return;
        QJsonObject logic = current.logic;
        logic.insert(kPoints, points);
        current.logic = logic;
        for (const ModbusMapPoint &point : std::as_const(imported.points))
            addDataPointGroup(current, point.group);
        for (qsizetype index = 0; index < points.size(); ++index) {
            if (skipped.contains(index))
                continue;
            const QString table = points.at(index).toObject().value(QLatin1StringView("enumTable")).toString();
            if (!table.isEmpty() && plan->enumTables.contains(table))
                current.enumTables.insert(table, plan->enumTables.value(table));
        }
        importedNames = importedList;
    };
    edits.apply(change, historyLabel);

    if (stale) {
        refreshProject(route);
        if (previewProblem.isEmpty())
            summaryLabel->setText(translated("工程已变化，请重新核对预览"));
    } else if (!error.isEmpty()) {
        summaryLabel->setText(error);
    }
    return associated || !importedNames.isEmpty();
}

void ImportDialog::saveAsMap()
{
    if (!map)
        return;
    const QString path = saveMap(*map, project.assetBaseDir(), this, MapSaveFormats::PointMap);
    if (path.isEmpty() || cardCombo->currentIndex() < 0 || cards.isEmpty())
        return;
    const DataRoute route = currentRoute();
    const QJsonObject card = currentCard();
    bool associated = false;
    edits.apply([&](Project &current) { associated = associateMap(current, card, route, path); }, historyLabel);
    if (!associated) {
        refreshProject(route);
        summaryLabel->setText(translated("工程已变化，请重新核对预览"));
        return;
    }
    associateMap(project, card, route, path);
    const int index = cardCombo->currentIndex();
    if (index >= 0 && index < cards.size())
        cards[index] = widgetWithId(project.widgets, route.linkId);
    pendingMapPath.clear();
    updateSelection();
}

} // namespace modbus_table_import
} // namespace

QStringList importModbusPoints(const ProjectEdits &edits, const DataRoute &route, QWidget *parent)
{
    QPointer<modbus_table_import::ImportDialog> dialog = new modbus_table_import::ImportDialog(edits, route, parent);
    const int result = dialog->exec();
    QStringList names;
    if (dialog && result == QDialog::Accepted)
        names = dialog->importedNames;
    delete dialog.data();
    return names;
}

} // namespace tmsl
