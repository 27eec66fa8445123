#include "widgets/cards/can_channels_view.h"

#include "comm/can/can_backend.h"
#include "core/text/translation.h"
#include "kit/button/button.h"
#include "kit/color.h"
#include "kit/combo/combo_box.h"
#include "kit/combo/editable_combo_box.h"
#include "kit/edit/line_edit.h"
#include "kit/icon.h"
#include "kit/label/label.h"
#include "kit/theme.h"
#include "kit/view/item_views.h"
#include "widgets/cards/can_config_card.h"
#include "widgets/field_help.h"
#include "widgets/file_dialogs.h"
#include "widgets/link_manager_parts.h"
#include "widgets/ui_helpers.h"

#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTableWidgetItem>
#include <QTextDocument>
#include <QVBoxLayout>

namespace tmsl {

namespace {

const char *const kChannelInherit = "跟随卡片";
const QString kChannelZlgAdapter = QStringLiteral("ZLG");
const QString kChannelVirtualAdapter = QStringLiteral("虚拟 CAN");

constexpr int ChannelRowsNameColumn = 0;
constexpr int ChannelRowsRateColumn = 1;
constexpr int ChannelRowsStateColumn = 2;
constexpr int ChannelRowsDetailColumn = 3;
constexpr int ChannelRowsColumnCount = 4;

// "跟随卡片" (empty value) first, then the options shown translated; an unknown current value
// becomes one more option so that reading back keeps it.
LumoraQt::ComboBox *overrideChoice(QWidget *parent, QStringList options, const QString &current)
{
    auto *combo = new LumoraQt::ComboBox(parent);
    combo->addItem(translated(kChannelInherit), QIcon(), QString());
    if (!current.isEmpty() && !options.contains(current))
        options.append(current);
    addValueItems(combo, options);
    if (!selectValue(combo, current))
        combo->setCurrentIndex(0);
    return combo;
}

QWidget *channelFieldLabel(QWidget *parent, const QString &text, QWidget *buddy)
{
    auto *label = new LumoraQt::BodyLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

QString channelComboValue(const LumoraQt::ComboBox *combo)
{
    return combo->currentData().toString();
}

bool isLoopbackChannel(const QString &channel)
{
    return channel.isEmpty() || channel.compare(QStringLiteral("loopback"), Qt::CaseInsensitive) == 0;
}

} // namespace

std::function<CanChannelTarget()> addCanChannelFields(QFormLayout *layout, const CanSettings &settings,
                                                      const CanChannelTarget &entry, CanChannelEditMode mode,
                                                      const QList<CanChannel> &adapterChannels,
                                                      const QString &baseFolder)
{
    QWidget *parent = layout->parentWidget();
    const bool design = mode == CanChannelEditMode::Design;
    const CanAdapter::Caps caps = CanAdapter::caps(settings.adapter, settings.zlgModel);

    LumoraQt::LineEdit *nameEdit = nullptr;
    if (design) {
        nameEdit = new LumoraQt::LineEdit(parent);
        nameEdit->setObjectName(QStringLiteral("canEditChannelName"));
        nameEdit->setText(entry.name);
        layout->addRow(channelFieldLabel(parent, translated("名称"), nameEdit), nameEdit);
    }

    LumoraQt::ComboBox *zlgCombo = nullptr;
    LumoraQt::EditableComboBox *channelCombo = nullptr;
    if (settings.adapter == kChannelZlgAdapter) {
        zlgCombo = new LumoraQt::ComboBox(parent);
        zlgCombo->setObjectName(QStringLiteral("canEditZlgChannel"));
        zlgCombo->addItem(translated("按通道顺序"), QIcon(), QString());
        for (int n = 0; n < 8; ++n) {
            zlgCombo->addItem(QString::number(n), QIcon(), QString::number(n));
            zlgCombo->setItemEnabled(n + 1, caps.channelCount == 0 || caps.channelCount > n);
        }
        if (!entry.zlgChannel || !selectValue(zlgCombo, QString::number(*entry.zlgChannel)))
            zlgCombo->setCurrentIndex(0);
        layout->addRow(channelFieldLabel(parent, translated("ZLG 通道"), zlgCombo), zlgCombo);
    } else {
        channelCombo = new LumoraQt::EditableComboBox(parent);
        channelCombo->setObjectName(QStringLiteral("canEditPhysicalChannel"));
        QString label;
        if (settings.adapter == kChannelVirtualAdapter) {
            label = translated("虚拟总线");
            channelCombo->addItem(translated("回环"), QIcon(), QString());
            for (int n = 0; n < 4; ++n) {
                const QString bus = QStringLiteral("vcan%1").arg(n);
                channelCombo->addItem(bus, QIcon(), bus);
            }
            if (isLoopbackChannel(entry.channel.trimmed()))
                channelCombo->setCurrentIndex(0);
            else
                channelCombo->setText(entry.channel);
        } else {
            label = translated("物理通道");
            channelCombo->setPlaceholderText(translated("留空使用默认通道"));
            for (const CanChannel &channel : adapterChannels)
                channelCombo->addItem(channel.label, QIcon(), channel.name);
            const int found = channelCombo->findData(entry.channel);
            if (found >= 0 && !entry.channel.isEmpty())
                channelCombo->setCurrentIndex(found);
            else
                channelCombo->setText(entry.channel);
        }
        layout->addRow(channelFieldLabel(parent, label, channelCombo), channelCombo);
    }

    const QStringList nominal = caps.nominalBitrates.isEmpty() ? CanAdapter::nominalBitratePresets() : caps.nominalBitrates;
    auto *bitrateCombo = overrideChoice(parent, nominal, entry.bitrate);
    bitrateCombo->setObjectName(QStringLiteral("canEditBitrate"));
    layout->addRow(channelFieldLabel(parent, translated("波特率"), bitrateCombo), bitrateCombo);

    auto *fdCombo = new LumoraQt::ComboBox(parent);
    fdCombo->setObjectName(QStringLiteral("canEditFd"));
    fdCombo->addItem(translated(kChannelInherit), QIcon(), QVariant());
    fdCombo->addItem(translated("开启"), QIcon(), true);
    fdCombo->addItem(translated("关闭"), QIcon(), false);
    fdCombo->setCurrentIndex(entry.canFd ? (*entry.canFd ? 1 : 2) : 0);
    layout->addRow(channelFieldLabel(parent, QStringLiteral("CAN FD"), fdCombo), fdCombo);

    const QStringList data = caps.dataBitrates.isEmpty() ? CanAdapter::dataBitratePresets() : caps.dataBitrates;
    auto *dataCombo = overrideChoice(parent, data, entry.dataBitrate);
    dataCombo->setObjectName(QStringLiteral("canEditDataBitrate"));
    layout->addRow(channelFieldLabel(parent, translated("数据域波特率"), dataCombo), dataCombo);

    LumoraQt::LineEdit *dbcEdit = nullptr;
    LumoraQt::ComboBox *transportCombo = nullptr;
    LumoraQt::LineEdit *addressEdit = nullptr;
    LumoraQt::ComboBox *roleCombo = nullptr;
    if (design) {
        auto *dbcRow = new QWidget(parent);
        auto *dbcLayout = new QHBoxLayout(dbcRow);
        dbcLayout->setContentsMargins(0, 0, 0, 0);
        dbcEdit = new LumoraQt::LineEdit(dbcRow);
        dbcEdit->setObjectName(QStringLiteral("canEditDbcFile"));
        dbcEdit->setPlaceholderText(translated(kChannelInherit));
        dbcEdit->setText(entry.dbcFile);
        auto *browse = new LumoraQt::ToolButton(LumoraQt::icon(LumoraQt::LumoraIcon::Folder), dbcRow);
        lumoraToolTip(browse, translated("浏览…"));
        dbcLayout->addWidget(dbcEdit, 1);
        dbcLayout->addWidget(browse);
        keepSquareBeside(browse, dbcEdit);
        layout->addRow(channelFieldLabel(parent, translated("DBC 文件"), dbcEdit), dbcRow);
        // The file dialog runs its own loop; the edit may be gone when it returns.
        const QPointer<LumoraQt::LineEdit> guardedEdit = dbcEdit;
        QObject::connect(browse, &QAbstractButton::clicked, dbcEdit, [guardedEdit, baseFolder] {
            if (!guardedEdit)
                return;
            const QString current = guardedEdit->text();
            const QDir base = baseFolder.isEmpty() ? QDir::current() : QDir(baseFolder);
            const QString start = current.isEmpty() ? baseFolder : base.absoluteFilePath(current);
            const auto &ask = fileDialogs().openFileName;
            const QString chosen = ask ? ask(visibleWindow(guardedEdit), translated("选择 DBC 文件"), start,
                                             translated("DBC 文件 (*.dbc)"))
                                       : QString();
            if (chosen.isEmpty() || !guardedEdit)
                return;
            guardedEdit->setText(baseFolder.isEmpty() ? QDir::cleanPath(QDir::current().absoluteFilePath(chosen))
                                                      : QDir(baseFolder).relativeFilePath(chosen));
        });

        transportCombo = overrideChoice(parent,
                                        {QStringLiteral("关闭"), QStringLiteral("J1939"), QStringLiteral("GB/T 27930"),
                                         QStringLiteral("ISO-TP")},
                                        entry.canTransport);
        layout->addRow(channelFieldLabel(parent, translated("多帧协议"), transportCombo), transportCombo);

        addressEdit = new LumoraQt::LineEdit(parent);
        addressEdit->setPlaceholderText(translated(kChannelInherit));
        addressEdit->setText(entry.canLocalAddress);
        layout->addRow(channelFieldLabel(parent, translated("本地节点地址"), addressEdit), addressEdit);

        roleCombo = overrideChoice(parent,
                                   {QStringLiteral("诊断仪 (Tester)"), QStringLiteral("模拟节点 (ECU)"),
                                    QStringLiteral("仅监听")},
                                   entry.canIsoTpRole);
        layout->addRow(channelFieldLabel(parent, translated("ISO-TP 角色"), roleCombo), roleCombo);
    }

    return [entry, design, nameEdit, zlgCombo, channelCombo, bitrateCombo, fdCombo, dataCombo, dbcEdit,
            transportCombo, addressEdit, roleCombo] {
        CanChannelTarget result = entry;
        if (channelCombo) {
            const QString text = channelCombo->currentText().trimmed();
            result.channel = text;
            for (int i = 0; i < channelCombo->count(); ++i) {
                if (channelCombo->itemText(i) == text) {
                    result.channel = channelCombo->itemData(i).toString();
                    break;
                }
            }
        }
        if (zlgCombo) {
            const QString value = channelComboValue(zlgCombo);
            if (value.isEmpty())
                result.zlgChannel.reset();
            else
                result.zlgChannel = value.toInt();
        }
        result.bitrate = channelComboValue(bitrateCombo);
        result.dataBitrate = channelComboValue(dataCombo);
        const QVariant fd = fdCombo->currentData();
        if (fd.isValid())
            result.canFd = fd.toBool();
        else
            result.canFd.reset();
        if (design) {
            result.name = nameEdit->text();
            result.dbcFile = dbcEdit->text();
            result.canLocalAddress = addressEdit->text();
            result.canTransport = channelComboValue(transportCombo);
            result.canIsoTpRole = channelComboValue(roleCombo);
        }
        return result;
    };
}

namespace {

QTableWidgetItem *channelRowItem()
{
    auto *item = new QTableWidgetItem;
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return item;
}

// Invalid for state 0, which keeps the table's own text colour.
QColor channelRowStateColor(int state)
{
    switch (state) {
    case 1:
    case 3:
        return LumoraQt::color(LumoraQt::LumoraSystemColor::CautionForeground, LumoraQt::Theme::Auto);
    case 2:
        return LumoraQt::color(LumoraQt::LumoraSystemColor::SuccessForeground, LumoraQt::Theme::Auto);
    case 4:
        return LumoraQt::color(LumoraQt::LumoraSystemColor::CriticalForeground, LumoraQt::Theme::Auto);
    default:
        return {};
    }
}

// Channel names and driver errors come from outside; a tool tip would read markup in them.
QString channelRowToolTip(const QString &text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNoWrap);
}

QString channelRowChannelText(const CanSettings &settings)
{
    if (settings.adapter == kChannelZlgAdapter)
        return QStringLiteral("CAN%1").arg(settings.zlgChannel);
    if (settings.adapter == kChannelVirtualAdapter)
        return isLoopbackChannel(settings.channel) ? translated("回环") : settings.channel;
    return settings.channel.isEmpty() ? translated("自动") : settings.channel;
}

} // namespace

CanChannelsDialog::CanChannelsDialog(CanConfigCardWidget *card, QWidget *parent)
    : AppDialog(translated("CAN 通道管理"), parent), card(card)
{
    setObjectName(QStringLiteral("canChannelsDialog"));
    setAttribute(Qt::WA_DeleteOnClose);
    setPreferredSize(QSize(860, 520));
    hideCancelButton();
    yesButton()->setText(translated("关闭", kDialogButton));

    LinkManagerParts parts = buildLinkManager(
        this, QStringLiteral("can"), QStringLiteral("canChannelRows"),
        {translated("通道"), translated("物理通道 / 速率"), translated("状态"), translated("失败原因 / 说明")},
        {180, 250, 185});
    buttonRow = parts.buttonRow;
    connectAllButton = parts.connectAll;
    connectSelectedButton = parts.connectSelected;
    disconnectSelectedButton = parts.disconnectSelected;
    table = parts.table;
    editButton = new LumoraQt::PushButton(buttonRow);
    editButton->setText(translated("修改参数…"));
    editButton->setObjectName(QStringLiteral("canEditChannel"));
    parts.buttons->addWidget(editButton);
    finishLinkManager(this, parts, FieldHelpTopic::CanMultichannel);

    const int rows = int(card->channels().size());
    table->setRowCount(rows);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < ChannelRowsColumnCount; ++column)
            table->setItem(row, column, channelRowItem());
    }

    connect(card, &CanConfigCardWidget::channelsChanged, this, &CanChannelsDialog::refresh);
    connect(LumoraQt::ThemeManager::instance(), &LumoraQt::ThemeManager::effectiveThemeChanged, this,
            &CanChannelsDialog::refresh);
    connect(card, &QObject::destroyed, this, [this] { reject(); });
    connect(table, &QTableWidget::itemSelectionChanged, this, &CanChannelsDialog::updateActions);
    connect(connectAllButton, &QPushButton::clicked, this, [this] {
        for (int row = 0; row < table->rowCount(); ++row) {
            // A connect may report at once, and what it reports may close the dialog or the card.
            if (!this->card || closing)
                return;
            this->card->connectChannel(row);
        }
    });
    connect(connectSelectedButton, &QPushButton::clicked, this, [this] { connectRows(selectedRows(), true); });
    connect(disconnectSelectedButton, &QPushButton::clicked, this, [this] { connectRows(selectedRows(), false); });
    connect(editButton, &QPushButton::clicked, this, &CanChannelsDialog::editChannel);
    connect(table, &QTableWidget::cellDoubleClicked, this, [this](int, int column) {
        if (column == ChannelRowsRateColumn)
            editChannel();
    });

    if (rows > 0)
        table->setCurrentCell(0, 0);
    refresh();
}

CanChannelsDialog::~CanChannelsDialog() = default;

QList<int> CanChannelsDialog::selectedRows() const
{
    QList<int> rows;
    for (const QModelIndex &index : table->selectionModel()->selectedRows())
        rows.append(index.row());
    return rows;
}

void CanChannelsDialog::connectRows(const QList<int> &rows, bool connect)
{
    for (int row : rows) {
        if (!card || closing)
            return;
        if (connect)
            card->connectChannel(row);
        else
            card->disconnectChannel(row);
    }
}

void CanChannelsDialog::refresh()
{
    if (!card || closing)
        return;
    const QList<CanChannelTarget> &entries = card->channels();
    for (int row = 0; row < table->rowCount(); ++row) {
        const CanSettings settings = card->channelSettings(row);
        QString detail = card->channelError(row);
        if (detail.isEmpty() && settings.adapter == QStringLiteral("SocketCAN"))
            detail = CanAdapter::socketCanCommand(settings.channel, settings);
        const QString texts[ChannelRowsColumnCount] = {
            row < entries.size() ? canChannelLabel(entries.at(row)) : QString(),
            channelRowChannelText(settings) + QStringLiteral(" / ") + canChannelRateText(settings),
            card->channelStatusText(row, true),
            detail,
        };
        for (int column = 0; column < ChannelRowsColumnCount; ++column) {
            QTableWidgetItem *item = table->item(row, column);
            item->setText(texts[column]);
            item->setToolTip(channelRowToolTip(texts[column]));
        }
        const QColor colour = channelRowStateColor(card->channelState(row));
        QTableWidgetItem *state = table->item(row, ChannelRowsStateColumn);
        if (colour.isValid())
            state->setForeground(colour);
        else
            state->setData(Qt::ForegroundRole, QVariant());
    }
    updateActions();
}

void CanChannelsDialog::updateActions()
{
    if (!card || closing)
        return;
    bool anyCanConnect = false;
    for (int row = 0; row < table->rowCount() && !anyCanConnect; ++row)
        anyCanConnect = card->canConnectChannel(row);
    const QList<int> rows = selectedRows();
    bool selectedCanConnect = false;
    bool selectedBusy = false;
    for (int row : rows) {
        selectedCanConnect = selectedCanConnect || card->canConnectChannel(row);
        const int state = card->channelState(row);
        selectedBusy = selectedBusy || state == 1 || state == 2;
    }
    connectAllButton->setEnabled(anyCanConnect);
    connectSelectedButton->setEnabled(selectedCanConnect);
    disconnectSelectedButton->setEnabled(selectedBusy);
    const int editState = rows.size() == 1 ? card->channelState(rows.first()) : -1;
    editButton->setEnabled(editState == 0 || editState == 4);
}

void CanChannelsDialog::editChannel()
{
    if (!card || closing || editor || !editButton->isEnabled())
        return;
    const QList<int> rows = selectedRows();
    if (rows.isEmpty())
        return;
    const int index = rows.first();
    if (index >= card->channels().size())
        return;
    const CanChannelTarget entry = card->channels().at(index);

    auto *dialog = new AppDialog(translated("修改参数…") + QStringLiteral(" · ") + canChannelLabel(entry), this);
    dialog->setObjectName(QStringLiteral("canEditChannelDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setPreferredSize(QSize(462, 356));
    editor = dialog;
    buttonRow->setEnabled(false);
    table->setEnabled(false);

    connect(dialog, &QDialog::finished, this, [this] {
        editor = nullptr;
        if (closing)
            return;
        buttonRow->setEnabled(true);
        table->setEnabled(true);
        updateActions();
    });
    // The parameter dialog covers this dialog's window as a sibling, so it does not go with it.
    connect(this, &QObject::destroyed, dialog, [dialog] {
        dialog->hide();
        dialog->deleteLater();
    });

    QVBoxLayout *layout = dialog->viewLayout();
    auto *note = new LumoraQt::BodyLabel(translated("修改仅用于本次运行。"), dialog);
    note->setWordWrap(true);
    layout->addWidget(note);
    auto *form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->setSpacing(8);
    // The form's controls must be children of the dialog: give the layout its parent first.
    auto *formHost = new QWidget(dialog);
    formHost->setLayout(form);
    form->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(formHost);
    const auto readBack = addCanChannelFields(form, card->channelSettings(index), entry, CanChannelEditMode::Runtime,
                                              card->discoveredChannels(), QString());
    auto *problem = new LumoraQt::CaptionLabel(dialog);
    problem->setObjectName(QStringLiteral("canEditChannelError"));
    problem->setWordWrap(true);
    problem->setTextFormat(Qt::PlainText);
    problem->hide();
    layout->addWidget(problem);

    const QPointer<CanChannelsDialog> owner = this;
    dialog->setValidator([owner, index, readBack, problem] {
        if (!owner || !owner->card || owner->closing)
            return false;
        const QString text = owner->card->setChannelParameters(index, readBack());
        problem->setText(text);
        problem->setVisible(!text.isEmpty());
        return text.isEmpty();
    });
    dialog->open();
}

void CanChannelsDialog::done(int result)
{
    if (closing)
        return;
    closing = true;
    buttonRow->setEnabled(false);
    if (editor) {
        editor->setEnabled(false);
        editor->reject();
    }
    AppDialog::done(result);
}

CanChannelsDialog *openCanChannelsDialog(CanConfigCardWidget *card)
{
    auto *dialog = new CanChannelsDialog(card, visibleWindow(card));
    dialog->open();
    return dialog;
}

} // namespace tmsl
