// The channel row of a CAN card: a preset of one, two or four sub-channels, the channel editor
// with one table row per sub-channel, and the problem of the stored list. Every change of the list
// goes through the card's route review with the value read before it.
#include "designer/properties/property_editor.h"

#include "core/can/can_channels.h"
#include "core/can/can_settings.h"
#include "core/document/project.h"
#include "core/text/translation.h"
#include "designer/canvas/canvas_item.h"
#include "designer/properties/property_editor_p.h"
#include "kit/button/button.h"
#include "kit/combo/combo_box.h"
#include "kit/notice/info_bar.h"
#include "kit/scroll/scroll_area.h"
#include "kit/view/item_views.h"
#include "runtime/app_dialog.h"
#include "widgets/cards/can_channels_view.h"
#include "widgets/cards/can_config_card.h"
#include "widgets/ui_helpers.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QPointer>
#include <QSignalBlocker>
#include <QTableWidgetItem>
#include <QVBoxLayout>

#include <algorithm>

namespace tmsl {

namespace {

// Shows and edits the list of sub-channels stored in a CAN card's canChannels property.
// addCanChannelsRow builds the preset combo, the edit button and the problem row, and
// updateCanChannelsRow later brings them in line with the stored value. A preset change or the
// dialog of editCanChannels parses the JSON into a local list, changes that copy, checks it with
// normalizeCanChannels and passes it to commitCardRoutes together with the old value. The item
// stays untouched until that last call.
constexpr int canChannelIdCount = 8;

// The preset whose list the stored one is: "0" none, "2" or "4" the first ids in order, "-1" any
// other list.
QString canChannelPresetOf(const QList<CanChannelTarget> &list)
{
    if (list.isEmpty())
        return QStringLiteral("0");
    // A single stored entry is a custom list too, as the one-channel preset stands for an empty
    // list.
    if (list.size() != 2 && list.size() != 4)
        return QStringLiteral("-1");
    for (qsizetype i = 0; i < list.size(); ++i) {
        // Order matters: CAN0, CAN1 gives "2", while CAN1, CAN0 or CAN0, CAN2 gives "-1". Other
        // fields are not compared, so a preset stays a preset after its bitrate is edited.
        if (list.at(i).id != QStringLiteral("CAN%1").arg(i))
            return QStringLiteral("-1");
    }
    return QString::number(list.size());
}

// Fills in just the adapter and the model, the two values canChannelLimit needs. The card's other
// properties travel separately as JSON to resolveCanChannelSettings.
CanSettings canCardSettings(const CanvasItem *item)
{
    CanSettings settings;
    settings.adapter = item->propertyValue(QStringLiteral("defaultAdapter")).toString();
    settings.zlgModel = item->propertyValue(QStringLiteral("zlgModel")).toString();
    return settings;
}

// An adapter that reports no channel count, 0 or less, gets the full 8 ids as its limit.
int canChannelLimit(const CanSettings &settings)
{
    const int count = CanAdapter::caps(settings.adapter, settings.zlgModel).channelCount;
    return count < 1 ? canChannelIdCount : count;
}

// The lowest unused id, appended as a bare entry; false when all eight are in use.
bool appendCanChannel(QList<CanChannelTarget> &list)
{
    // A gap is filled first but the entry goes to the end: CAN0, CAN2 becomes CAN0, CAN2, CAN1.
    for (int i = 0; i < canChannelIdCount; ++i) {
        const QString id = QStringLiteral("CAN%1").arg(i);
        const bool used = std::any_of(list.cbegin(), list.cend(), [&id](const CanChannelTarget &t) { return t.id == id; });
        if (!used) {
            CanChannelTarget entry;
            entry.id = id;
            list.append(entry);
            return true;
        }
    }
    return false;
}

// Shows the channel that results once card and entry are combined, rather than the entry's own
// field. The ZLG number is never empty, so the fallback words serve the other adapters.
QString canPhysicalChannelText(const CanSettings &card, const QJsonObject &properties, const CanChannelTarget &entry,
                               int index)
{
    const CanSettings effective = resolveCanChannelSettings(card, properties, entry, index, {});
    QString text = effective.channel;
    if (card.adapter == CanAdapter::Zlg)
        text = QString::number(effective.zlgChannel);
    if (text.isEmpty())
        text = card.adapter == CanAdapter::Virtual ? translated("回环") : translated("自动");
    return text;
}

} // namespace

void PropertyEditor::addCanChannelsRow(QFormLayout *layout, const PropDef &def)
{
    auto *container = new QWidget(content);
    auto *column = new QVBoxLayout(container);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *preset = new LumoraQt::ComboBox(container);
    // updateCanChannelsRow finds the combo by this object name.
    preset->setObjectName(QStringLiteral("canChannelPreset"));
    // The item values must match the texts canChannelPresetOf returns, since the row is selected
    // by them.
    preset->addItem(translated("单通道"), QIcon(), QStringLiteral("0"));
    preset->addItem(translated("双通道 (CAN0–1)"), QIcon(), QStringLiteral("2"));
    preset->addItem(translated("四通道 (CAN0–3)"), QIcon(), QStringLiteral("4"));
    preset->addItem(translated("自定义"), QIcon(), QStringLiteral("-1"));
    // Index 3 is the custom entry. It can show that the stored list fits no preset, but is not
    // offered as a choice.
    preset->setItemEnabled(3, false);
    column->addWidget(preset);
    auto *edit = new LumoraQt::PushButton(translated("配置通道…"), container);
    edit->setObjectName(QStringLiteral("editCanChannelsButton"));
    column->addWidget(edit);
    connect(edit, &QAbstractButton::clicked, this, &PropertyEditor::editCanChannels);
    addRow(layout, def.key, translated(def.label), container, def.help);
    addRow(layout, QStringLiteral("canChannelsProblem"), QString(), newProblemLabel(content));
    connect(preset, &LumoraQt::ComboBox::currentIndexChanged, this, [this, preset] {
        if (rebuilding || !item)
            return;
        bool isNumber = false;
        int count = selectedValue(preset).toInt(&isNumber);
        if (!isNumber)
            count = 0;
        const QJsonObject properties = item->properties;
        const QJsonValue old = properties.value(QStringLiteral("canChannels"));
        const QList<CanChannelTarget> current = parseCanChannels(old, nullptr, properties);
        QList<CanChannelTarget> list;
        // Entries are kept by id. Going from two to four keeps the settings of CAN0 and CAN1 and
        // adds bare CAN2 and CAN3; a custom CAN1, CAN5 turned into two gives a bare CAN0 and the
        // kept CAN1.
        for (int i = 0; i < count; ++i) {
            const QString id = QStringLiteral("CAN%1").arg(i);
            const auto found = std::find_if(current.cbegin(), current.cend(),
                                            [&id](const CanChannelTarget &entry) { return entry.id == id; });
            if (found != current.cend()) {
                list.append(*found);
            } else {
                CanChannelTarget entry;
                entry.id = id;
                list.append(entry);
            }
        }
        const QString problem = normalizeCanChannels(list, properties);
        // By now the combo has moved to the refused preset, while the stored list is still the old
        // one.
        if (!problem.isEmpty()) {
            LumoraQt::InfoBar::warning(translated("多通道配置"), problem, Qt::Horizontal, true, 4000,
                                       LumoraQt::InfoBarPosition::TopRight, window());
            updateVisibility();
            return;
        }
        commitCardRoutes(QStringLiteral("canChannels"), toJson(list), old);
    });
}

void PropertyEditor::updateCanChannelsRow()
{
    if (!item)
        return;
    QString error;
    const QList<CanChannelTarget> list =
        parseCanChannels(item->properties.value(QStringLiteral("canChannels")), &error, item->properties);
    const auto row = rows.constFind(QStringLiteral("canChannels"));
    if (row != rows.cend() && row->second) {
        if (auto *preset = row->second->findChild<LumoraQt::ComboBox *>(QStringLiteral("canChannelPreset"))) {
            // Without the blocker, selecting the preset would run its change handler and commit a
            // list during a mere refresh.
            const QSignalBlocker blocker(preset);
            // A list with a parse error shows as custom, even if the entries that could be read
            // look like a preset.
            selectValue(preset, error.isEmpty() ? canChannelPresetOf(list) : QStringLiteral("-1"));
        }
    }
    const auto problem = rows.constFind(QStringLiteral("canChannelsProblem"));
    if (problem != rows.cend()) {
        if (auto *label = qobject_cast<ProblemLabel *>(problem->second)) {
            label->setText(error);
            // The height depends on the text, so it is fitted after the text is set.
            label->fitHeight();
        }
    }
    setRowVisible(QStringLiteral("canChannelsProblem"), !error.isEmpty());
}

void PropertyEditor::editCanChannels()
{
    if (!item)
        return;
    const InteractionScope scope(this);
    // The dialog runs its own event loop, in which the card may be deleted or another item
    // selected. The guarded pointer lets the end of this method notice both.
    const QPointer<CanvasItem> card = item;
    const QJsonObject properties = item->properties;
    const QJsonValue old = properties.value(QStringLiteral("canChannels"));
    QList<CanChannelTarget> list = parseCanChannels(old, nullptr, properties);
    const QString assetFolder = project ? project->assetBaseDir() : QString();
    const CanSettings cardSettings = canCardSettings(item.data());
    const int limit = canChannelLimit(cardSettings);

    // The window owns the dialog and may be destroyed while it is open, hence the guarded pointer.
    QPointer<AppDialog> dialog = new AppDialog(translated("多通道配置"), window());
    dialog->setObjectName(QStringLiteral("canChannelsEditor"));
    dialog->setPreferredSize(QSize(760, 520));
    QWidget *body = dialog->widget();
    auto *buttons = new QHBoxLayout();
    auto *add = new LumoraQt::PushButton(translated("添加通道"), body);
    add->setObjectName(QStringLiteral("addCanChannel"));
    auto *edit = new LumoraQt::PushButton(translated("修改参数…"), body);
    edit->setObjectName(QStringLiteral("editCanChannelParameters"));
    auto *remove = new LumoraQt::PushButton(translated("删除所选"), body);
    remove->setObjectName(QStringLiteral("removeCanChannel"));
    buttons->addWidget(add);
    buttons->addWidget(edit);
    buttons->addWidget(remove);
    buttons->addStretch(1);
    dialog->viewLayout()->addLayout(buttons);
    auto *table = new LumoraQt::TableWidget(body);
    table->setObjectName(QStringLiteral("canChannelConfigurationRows"));
    table->setColumnCount(4);
    table->setHorizontalHeaderLabels(
        {translated("通道"), translated("物理通道"), translated("波特率"), translated("DBC 文件")});
    configureTablePanel(table, 32);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    table->horizontalHeader()->setStretchLastSection(true);
    table->setColumnWidth(0, 154);
    table->setColumnWidth(1, 144);
    table->setColumnWidth(2, 100);
    dialog->viewLayout()->addWidget(table, 1);
    auto *problemLabel = newProblemLabel(body);
    problemLabel->setObjectName(QStringLiteral("canChannelsEditorProblem"));
    problemLabel->hide();
    dialog->viewLayout()->addWidget(problemLabel);

    const auto updateButtons = [&list, add, edit, remove, table, limit] {
        // A stored list longer than the limit is still shown in full; it just cannot grow.
        add->setEnabled(list.size() < limit);
        const bool current = table->currentRow() >= 0 && table->currentRow() < list.size();
        edit->setEnabled(current);
        remove->setEnabled(current);
    };
    // Refills the whole table, because a row's physical channel is resolved with its position in
    // the list, which shifts when an earlier entry is removed.
    const auto refresh = [&](int select) {
        table->setRowCount(int(list.size()));
        for (int i = 0; i < list.size(); ++i) {
            const CanChannelTarget &entry = list.at(i);
            const QString cells[4] = {
                canChannelLabel(entry),
                canPhysicalChannelText(cardSettings, properties, entry, i),
                entry.bitrate.isEmpty() ? translated("跟随卡片") : entry.bitrate,
                entry.dbcFile,
            };
            for (int column = 0; column < 4; ++column) {
                auto *cell = new QTableWidgetItem(cells[column]);
                cell->setToolTip(cells[column]);
                table->setItem(i, column, cell);
            }
        }
        // After removing row 2 of three, select is 2 and is bounded to 1. An empty list is
        // skipped, as its upper bound would be -1.
        if (!list.isEmpty())
            table->setCurrentCell(qBound(0, select, int(list.size()) - 1), 0);
        // Called directly, since setting a cell that is already current emits no signal.
        updateButtons();
    };
    const auto editRow = [&](int row) {
        if (row < 0 || row >= list.size())
            return;
        QPointer<AppDialog> parameters =
            new AppDialog(translated("修改参数…") + QStringLiteral(" · ") + list.at(row).id, dialog);
        parameters->setObjectName(QStringLiteral("canChannelParametersEditor"));
        parameters->setPreferredSize(QSize(530, 570));
        auto *area = new LumoraQt::ScrollArea(parameters->widget());
        area->enableTransparentBackground(true);
        area->setWidgetResizable(true);
        area->setFrameShape(QFrame::NoFrame);
        auto *fields = new QWidget(area);
        auto *form = new QFormLayout(fields);
        form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
        form->setVerticalSpacing(8);
        const std::function<CanChannelTarget()> read =
            addCanChannelFields(form, cardSettings, list.at(row), CanChannelEditMode::Design, {}, assetFolder);
        area->setWidget(fields);
        parameters->viewLayout()->addWidget(area, 1);
        const std::optional<CanChannelTarget> edited =
            askDialog(parameters.data(), [&read](AppDialog &) { return read(); });
        // An empty result means the edit was not accepted, and the entry stays as it was. The row
        // is checked again because the list is read after a nested event loop.
        if (!edited || row >= list.size())
            return;
        list[row] = *edited;
        refresh(row);
    };

    connect(table, &QTableWidget::currentCellChanged, dialog, [updateButtons] { updateButtons(); });
    connect(table, &QTableWidget::cellDoubleClicked, dialog, [&editRow](int row) { editRow(row); });
    connect(edit, &QAbstractButton::clicked, dialog, [&editRow, table] { editRow(table->currentRow()); });
    connect(add, &QAbstractButton::clicked, dialog, [&] {
        // The new entry is appended, so the last row is the one to select.
        if (list.size() < limit && appendCanChannel(list))
            refresh(int(list.size()) - 1);
    });
    connect(remove, &QAbstractButton::clicked, dialog, [&] {
        const int row = table->currentRow();
        if (row < 0 || row >= list.size())
            return;
        list.removeAt(row);
        // The same row number now belongs to the following entry, which becomes current.
        refresh(row);
    });

    if (list.isEmpty()) {
        // An empty list opens with a proposal: CAN0 when the limit is 1, otherwise CAN0 and CAN1.
        // It goes into the local copy, so cancelling leaves the card's list empty.
        const int wanted = limit == 1 ? 1 : 2;
        while (list.size() < wanted && appendCanChannel(list)) {
        }
    }
    refresh(0);
    // Checks the same local list that is committed later, and shows the reason under the table
    // while there is a problem.
    dialog->setValidator([&list, &properties, problemLabel] {
        const QString problem = normalizeCanChannels(list, properties);
        problemLabel->setText(problem);
        problemLabel->fitHeight();
        problemLabel->setVisible(!problem.isEmpty());
        return problem.isEmpty();
    });

    const int result = dialog->exec();
    // The pointer is tested first, as it is null if the dialog was destroyed during exec.
    const bool accepted = dialog && result == QDialog::Accepted;
    // Deleted before the method returns, since the connected handlers hold references to list,
    // refresh and editRow on this stack frame.
    delete dialog.data();
    // Dropped when the card went away or another item is shown now.
    if (!accepted || !card || card != item)
        return;
    // old is the value read before the dialog opened, so the change is compared with what the card
    // held at that time.
    commitCardRoutes(QStringLiteral("canChannels"), toJson(list), old);
}

} // namespace tmsl
