#include "widgets/views/tcp_connections_view.h"

#include "core/protocol/tcp_targets.h"
#include "core/text/translation.h"
#include "kit/button/button.h"
#include "kit/color.h"
#include "kit/edit/line_edit.h"
#include "kit/edit/text_edit.h"
#include "kit/icon.h"
#include "kit/label/label.h"
#include "kit/spin/spin_box.h"
#include "kit/theme.h"
#include "kit/view/item_views.h"
#include "widgets/cards/link_cards.h"
#include "widgets/field_help.h"
#include "widgets/file_dialogs.h"
#include "widgets/link_manager_parts.h"
#include "widgets/ui_helpers.h"

#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMap>
#include <QTableWidgetItem>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>

namespace tmsl {

namespace {

constexpr int ConnectionColumnCount = 4;
constexpr int TargetNameColumn = 0;
constexpr int TargetAddressColumn = 1;
constexpr int TargetStateColumn = 2;
constexpr int TargetReasonColumn = 3;

// Endpoints and socket errors come from outside; a tool tip label would read markup in them.
QString connectionToolTip(const QString &text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNoWrap);
}

QString connectionStateText(int state)
{
    switch (state) {
    case 1:
        return translated("连接中...");
    case 2:
        return translated("已连接");
    case 3:
        return translated("连接失败");
    default:
        return translated("未连接");
    }
}

// Invalid for state 0, which keeps the table's own text colour.
QColor connectionStateColor(int state)
{
    switch (state) {
    case 1:
        return LumoraQt::color(LumoraQt::LumoraSystemColor::CautionForeground, LumoraQt::Theme::Auto);
    case 2:
        return LumoraQt::color(LumoraQt::LumoraSystemColor::SuccessForeground, LumoraQt::Theme::Auto);
    case 3:
        return LumoraQt::color(LumoraQt::LumoraSystemColor::CriticalForeground, LumoraQt::Theme::Auto);
    default:
        return {};
    }
}

bool isBusyState(int state)
{
    return state == 1 || state == 2;
}

QTableWidgetItem *connectionItem(const QString &text = {})
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return item;
}

} // namespace

ConnectionsDialog::ConnectionsDialog(TcpConfigCardWidget *card, QWidget *parent)
    : AppDialog(translated("TCP 连接管理"), parent), card(card)
{
    setObjectName(QStringLiteral("tcpConnectionsDialog"));
    setAttribute(Qt::WA_DeleteOnClose);
    setPreferredSize(QSize(790, 650));
    hideCancelButton();
    yesButton()->setText(translated("关闭", kDialogButton));

    LinkManagerParts parts = buildLinkManager(
        this, QStringLiteral("tcp"), QStringLiteral("tcpConnectionRows"),
        {translated("设备名称"), translated("地址"), translated("状态"), translated("失败原因")}, {140, 172, 150});
    buttonRow = parts.buttonRow;
    connectAllButton = parts.connectAll;
    connectSelectedButton = parts.connectSelected;
    disconnectSelectedButton = parts.disconnectSelected;
    table = parts.table;
    editAddressesButton = new LumoraQt::PushButton(buttonRow);
    editAddressesButton->setText(translated("修改地址…"));
    editAddressesButton->setObjectName(QStringLiteral("tcpEditAddresses"));
    lumoraToolTip(editAddressesButton, translated("断开后可修改地址和端口"));
    auto *selectAllButton = new LumoraQt::PushButton(buttonRow);
    selectAllButton->setText(translated("全选"));
    parts.buttons->addWidget(editAddressesButton);
    parts.buttons->addWidget(selectAllButton);
    finishLinkManager(this, parts, FieldHelpTopic::TcpTargets);

    const QList<TcpTarget> &targets = card->currentTargets();
    table->setRowCount(int(targets.size()));
    for (int row = 0; row < targets.size(); ++row) {
        table->setItem(row, TargetNameColumn, connectionItem(targets.at(row).name));
        for (int column = TargetAddressColumn; column < ConnectionColumnCount; ++column)
            table->setItem(row, column, connectionItem());
        refreshRow(row);
    }

    connect(card, &TcpConfigCardWidget::connectionChanged, this, [this](int index) {
        if (closing)
            return;
        refreshRow(index);
        updateActions();
    });
    connect(LumoraQt::ThemeManager::instance(), &LumoraQt::ThemeManager::effectiveThemeChanged, this, [this] {
        if (closing)
            return;
        for (int row = 0; row < table->rowCount(); ++row)
            refreshRow(row);
    });
    connect(table, &QTableWidget::itemSelectionChanged, this, &ConnectionsDialog::updateActions);
    connect(selectAllButton, &QPushButton::clicked, table, &QTableWidget::selectAll);
    connect(connectAllButton, &QPushButton::clicked, this, [this] {
        QList<int> rows;
        for (int row = 0; row < table->rowCount(); ++row)
            rows.append(row);
        connectRows(rows, true);
    });
    connect(connectSelectedButton, &QPushButton::clicked, this, [this] { connectRows(selectedRows(), true); });
    connect(disconnectSelectedButton, &QPushButton::clicked, this, [this] { connectRows(selectedRows(), false); });
    connect(editAddressesButton, &QPushButton::clicked, this, &ConnectionsDialog::editAddresses);
    connect(table, &QTableWidget::cellDoubleClicked, this, [this](int, int column) {
        if (column == TargetAddressColumn && editAddressesButton->isEnabled())
            editAddresses();
    });

    if (table->rowCount() > 0)
        table->setCurrentCell(0, 0);
    updateActions();
}

ConnectionsDialog::~ConnectionsDialog() = default;

QList<int> ConnectionsDialog::selectedRows() const
{
    QList<int> rows;
    for (const QModelIndex &index : table->selectionModel()->selectedRows())
        rows.append(index.row());
    return rows;
}

void ConnectionsDialog::connectRows(const QList<int> &rows, bool connect)
{
    for (int row : rows) {
        // A connect may report at once, and anything it reports may close the manager or the card.
        if (!card || closing)
            return;
        if (connect)
            card->connectEndpoint(row);
        else
            card->disconnectEndpoint(row);
    }
}

void ConnectionsDialog::refreshRow(int row)
{
    if (!card || row < 0 || row >= table->rowCount())
        return;
    const QList<TcpTarget> &targets = card->currentTargets();
    const QList<TcpTarget> &projectTargets = card->projectTargetList();
    if (row >= targets.size() || row >= projectTargets.size())
        return;
    const QString current = targets.at(row).endpoint();
    const QString project = projectTargets.at(row).endpoint();
    QTableWidgetItem *address = table->item(row, TargetAddressColumn);
    address->setText(current);
    address->setToolTip(connectionToolTip(current == project ? current : translated("%1\n工程地址 %2").arg(current, project)));
    const int state = card->connectionState(row);
    QTableWidgetItem *status = table->item(row, TargetStateColumn);
    status->setText(connectionStateText(state));
    const QColor colour = connectionStateColor(state);
    if (colour.isValid())
        status->setForeground(colour);
    else
        status->setData(Qt::ForegroundRole, QVariant());
    const QString reason = state == 3 ? card->sessionError(row) : QString();
    QTableWidgetItem *failure = table->item(row, TargetReasonColumn);
    failure->setText(reason);
    failure->setToolTip(connectionToolTip(reason));
}

void ConnectionsDialog::updateActions()
{
    if (!card || closing)
        return;
    const QList<int> rows = selectedRows();
    const auto n = rows.size();
    const auto busy = std::count_if(rows.cbegin(), rows.cend(), [this](int row) { return isBusyState(card->connectionState(row)); });
    connectSelectedButton->setEnabled(busy < n);
    disconnectSelectedButton->setEnabled(busy > 0);
    editAddressesButton->setEnabled(busy == 0 && n > 0);
    bool idle = false;
    for (int row = 0; row < table->rowCount() && !idle; ++row)
        idle = !isBusyState(card->connectionState(row));
    connectAllButton->setEnabled(idle);
}

void ConnectionsDialog::editAddresses()
{
    if (!card || closing || addressEditor || !editAddressesButton->isEnabled())
        return;
    QList<int> rows = selectedRows();
    std::sort(rows.begin(), rows.end());
    if (rows.isEmpty())
        return;
    const bool single = rows.size() == 1;

    auto *editor = new AppDialog(translated("修改地址"), this);
    editor->setObjectName(QStringLiteral("tcpEditAddressesDialog"));
    editor->setAttribute(Qt::WA_DeleteOnClose);
    editor->setPreferredSize(single ? QSize(540, 380) : QSize(488, 530));
    addressEditor = editor;
    table->setEnabled(false);
    buttonRow->setEnabled(false);

    // The editor covers the manager's window as a sibling, so it does not go with the manager.
    connect(editor, &QDialog::finished, this, [this] {
        addressEditor = nullptr;
        if (closing)
            return;
        table->setEnabled(true);
        buttonRow->setEnabled(true);
        updateActions();
    });
    connect(this, &QObject::destroyed, editor, [editor] {
        editor->hide();
        editor->deleteLater();
    });

    QVBoxLayout *layout = editor->viewLayout();
    auto *note = new LumoraQt::BodyLabel(translated("修改仅用于本次运行。"), editor);
    note->setWordWrap(true);
    layout->addWidget(note);

    const QList<TcpTarget> &targets = card->currentTargets();
    LumoraQt::LineEdit *hostEdit = nullptr;
    LumoraQt::SpinBox *portSpin = nullptr;
    LumoraQt::LineEdit *mapEdit = nullptr;
    LumoraQt::PlainTextEdit *linesEdit = nullptr;
    if (single) {
        const TcpTarget target = targets.value(rows.first());
        auto *form = new QFormLayout;
        form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
        form->setSpacing(12);

        hostEdit = new LumoraQt::LineEdit(editor);
        hostEdit->setObjectName(QStringLiteral("tcpEditAddress"));
        hostEdit->setText(target.host);
        auto *hostLabel = new LumoraQt::BodyLabel(translated("地址"), editor);
        hostLabel->setBuddy(hostEdit);
        form->addRow(hostLabel, hostEdit);

        portSpin = new LumoraQt::SpinBox(editor);
        portSpin->setObjectName(QStringLiteral("tcpEditPort"));
        portSpin->setRange(1, 65535);
        portSpin->setValue(target.port);
        auto *portLabel = new LumoraQt::BodyLabel(translated("端口"), editor);
        portLabel->setBuddy(portSpin);
        form->addRow(portLabel, portSpin);

        auto *mapRow = new QWidget(editor);
        auto *mapLayout = new QHBoxLayout(mapRow);
        mapLayout->setContentsMargins(0, 0, 0, 0);
        mapEdit = new LumoraQt::LineEdit(mapRow);
        mapEdit->setObjectName(QStringLiteral("tcpEditModbusMapFile"));
        mapEdit->setClearButtonEnabled(true);
        mapEdit->setText(target.modbusMapFile);
        mapEdit->setPlaceholderText(translated("跟随卡片"));
        auto *browse = new LumoraQt::ToolButton(LumoraQt::icon(LumoraQt::LumoraIcon::Folder), mapRow);
        browse->setObjectName(QStringLiteral("tcpEditModbusMapBrowse"));
        mapLayout->addWidget(mapEdit, 1);
        mapLayout->addWidget(browse);
        auto *mapLabel = new LumoraQt::BodyLabel(translated("Modbus 点表"), editor);
        mapLabel->setBuddy(mapEdit);
        form->addRow(mapLabel, mapRow);
        layout->addLayout(form);

        // The file dialog runs its own loop: the editor or the whole manager may go meanwhile.
        const QPointer<TcpConfigCardWidget> guardedCard = card;
        const QPointer<AppDialog> guardedEditor = editor;
        const QPointer<LumoraQt::LineEdit> guardedMap = mapEdit;
        connect(browse, &QAbstractButton::clicked, editor, [guardedCard, guardedEditor, guardedMap] {
            if (!guardedCard || !guardedEditor || !guardedMap)
                return;
            const QString baseFolder = guardedCard->assetBaseDir();
            const QDir base(baseFolder);
            const QString current = guardedMap->text().trimmed();
            const QString start = current.isEmpty() ? baseFolder : base.absoluteFilePath(current);
            const auto &ask = fileDialogs().openFileName;
            const QString chosen =
                ask ? ask(guardedEditor, translated("选择点表文件…"), start, translated("JSON 点表 (*.mbmap.json *.json)"))
                    : QString();
            if (chosen.isEmpty() || !guardedEditor || !guardedMap)
                return;
            guardedMap->setText(baseFolder.isEmpty() ? QDir::cleanPath(chosen) : base.relativeFilePath(chosen));
        });
    } else {
        auto *hint = new LumoraQt::BodyLabel(
            translated("按表格顺序填写所选 %1 台设备的地址，每行一个。端口沿用当前设置。").arg(rows.size()), editor);
        hint->setWordWrap(true);
        layout->addWidget(hint);
        QStringList hosts;
        for (int row : std::as_const(rows))
            hosts.append(targets.value(row).host);
        linesEdit = new LumoraQt::PlainTextEdit(editor);
        linesEdit->setObjectName(QStringLiteral("tcpEditAddressLines"));
        linesEdit->setAccessibleName(translated("地址"));
        linesEdit->setPlainText(hosts.join(QLatin1Char('\n')));
        layout->addWidget(linesEdit, 1);
    }

    auto *error = new LumoraQt::CaptionLabel(editor);
    error->setObjectName(QStringLiteral("tcpEditAddressError"));
    error->setWordWrap(true);
    error->setTextFormat(Qt::PlainText);
    error->hide();
    layout->addWidget(error);

    const QPointer<ConnectionsDialog> manager = this;
    editor->setValidator([manager, rows, hostEdit, portSpin, mapEdit, linesEdit, error] {
        if (!manager || !manager->card || manager->closing)
            return false;
        TcpConfigCardWidget *card = manager->card;
        QStringList lines = hostEdit ? QStringList{hostEdit->text()} : linesEdit->toPlainText().split(QLatin1Char('\n'));
        while (lines.size() > rows.size() && lines.last().trimmed().isEmpty())
            lines.removeLast();
        QString problem;
        if (lines.size() != rows.size()) {
            problem = translated("请填写 %1 行地址。").arg(rows.size());
        } else {
            if (portSpin)
                portSpin->interpretText();
            QMap<int, TcpTarget> changes;
            for (int i = 0; i < rows.size(); ++i) {
                TcpTarget target = card->currentTargets().value(rows.at(i));
                target.host = lines.at(i);
                if (portSpin) {
                    target.port = portSpin->value();
                    target.modbusMapFile = mapEdit->text().trimmed();
                }
                changes.insert(rows.at(i), target);
            }
            problem = card->setTargetAddresses(changes);
        }
        error->setText(problem);
        error->setVisible(!problem.isEmpty());
        return problem.isEmpty();
    });
    editor->open();
    if (hostEdit) {
        hostEdit->setFocus();
        hostEdit->selectAll();
    } else {
        linesEdit->setFocus();
    }
}

void ConnectionsDialog::done(int result)
{
    if (closing)
        return;
    closing = true;
    buttonRow->setEnabled(false);
    if (addressEditor) {
        addressEditor->setEnabled(false);
        addressEditor->reject();
    }
    AppDialog::done(result);
}

ConnectionsDialog *openTcpConnectionsDialog(TcpConfigCardWidget *card)
{
    auto *dialog = new ConnectionsDialog(card, visibleWindow(card));
    dialog->open();
    return dialog;
}

} // namespace tmsl
