/*
 * Builds the CAN connection card: the operator picks adapter, rates, timing and transport in its
 * controls, and the card opens one link or, on a multi-channel card, one link per configured
 * entry. apply() loads the stored properties into the controls, settings() reads the controls back
 * into one CanSettings, and channelSettings() overlays a single entry on that result.
 * updateAdapterUi() derives visibility, locking and the hint from settings() and the link states,
 * so the handlers end there instead of toggling widgets themselves. Links exist only while the
 * card has a context; sessions, channelsInUse and overviewLabels are parallel lists sharing one
 * index. Channel listing runs on a worker thread, and a generation counter decides whether its
 * result still counts.
 */
#include "widgets/cards/can_config_card.h"

#include "comm/can/can_backend.h"
#include "comm/can/can_link.h"
#include "comm/can/zlg_library.h"
#include "comm/can/zlg_timing.h"
#include "comm/comm_hub.h"
#include "core/can/can_timing.h"
#include "core/can/j1939.h"
#include "core/can/zlg_tables.h"
#include "core/text/translation.h"
#include "core/text/vocabulary.h"
#include "kit/button/button.h"
#include "kit/combo/combo_box.h"
#include "kit/combo/editable_combo_box.h"
#include "kit/edit/line_edit.h"
#include "kit/icon.h"
#include "kit/label/label.h"
#include "kit/toggle/check_box.h"
#include "runtime/app_dialog.h"
#include "runtime/runtime_context.h"
#include "widgets/can_timing_dialog.h"
#include "widgets/can_widgets.h"
#include "widgets/field_help.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QJsonObject>
#include <QMutex>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace tmsl {

namespace {

const QString kCanCardDot = QStringLiteral(" · ");

// Fills one half of the result: models for Zlg, channels for the other adapters, with any error
// text in result.error. It runs on the worker thread started by refreshChannels(), so it must not
// touch a widget.
void canCardDefaultDiscovery(const QString &adapter, CanDiscoveryResult &result)
{
    if (adapter == CanAdapter::Zlg)
        result.models = CanAdapter::detectedZlgModels(&result.error);
    else
        result.channels = CanAdapter::channels(adapter, &result.error);
}

// Read on the GUI thread when a discovery starts; the worker runs its own copy.
QMutex canCardListerMutex;
// Hands out a reference to the shared lister, so the caller has to hold canCardListerMutex for as
// long as it reads or replaces it. The local static is built on first use and therefore doesn't
// depend on the initialisation order of other globals.
CanDiscoveryLister &canCardLister()
{
    static CanDiscoveryLister lister = canCardDefaultDiscovery;
    return lister;
}

// Set from outside, so the card can open the channel dialog without including its class. While it
// is null, openChannelManager() does nothing.
CanChannelsDialogOpener canCardDialogOpener = nullptr;

// A hidden row of controls side by side, each with its stretch.
QWidget *canCardRow(QWidget *parent, const QList<QPair<QWidget *, int>> &widgets, int spacing = 6)
{
    // Adding a control to the layout reparents it to this row, so hiding the row hides its
    // controls too, while each control keeps its own visible flag for updateAdapterUi() to switch.
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (const auto &[widget, stretch] : widgets)
        layout->addWidget(widget, stretch);
    row->hide();
    return row;
}

LumoraQt::CaptionLabel *canCardCaption(const QString &text, QWidget *parent)
{
    auto *label = new LumoraQt::CaptionLabel(text, parent);
    // Without this minimum the layout could squeeze the caption below its text when the stretching
    // combo boxes beside it compete for a narrow card.
    label->setMinimumWidth(label->fontMetrics().horizontalAdvance(text));
    return label;
}

// True for the three multi-frame protocols; the Off word and an unknown or empty value give false.
// The rate text and the compact layout both use it to decide whether the transport is worth
// showing.
bool isCanTransportWord(QStringView transport)
{
    return transport == CanTransportMode::J1939 || transport == CanTransportMode::Gb27930
           || transport == CanTransportMode::IsoTp;
}

// The decimal value of a choice; 0 when it is not a number.
int canCardChoiceNumber(const LumoraQt::ComboBox *box)
{
    // Base 10 is fixed, so "010" reads as 10 and not as octal. An empty selection or other text
    // fails to parse and gives 0, the first index.
    bool ok = false;
    const int value = selectedValue(box).toInt(&ok, 10);
    return ok ? value : 0;
}

// Bit rate = clock / (prescaler × quanta per bit). With an 8,000,000 Hz clock, brp 1, tseg1 13 and
// tseg2 2, a bit has 13 + 2 + 1 = 16 quanta and the rate is 500,000. The division truncates: brp 3
// with the same segments gives 166,666.
quint32 canCardTimingRate(quint32 clock, const CanTiming &timing)
{
    // The extra 1 is the synchronisation segment, which belongs to neither tseg value. Widening
    // before the sum keeps large typed segments from overflowing int.
    const long long quanta = (long long)timing.tseg1 + timing.tseg2 + 1;
    // Guards the division below, since brp or quanta of 0 would divide by zero. Callers see 0 as
    // the rate for such a timing.
    if (timing.brp < 1 || quanta < 1)
        return 0;
    return quint32(clock / (quint64(timing.brp) * quint64(quanta)));
}

} // namespace

// Swaps the function that lists devices and returns the old one, so the caller can put it back
// later. An empty lister restores the default. A listing already started is not affected, because
// refreshChannels() gave it its own copy.
CanDiscoveryLister setCanDiscoveryLister(CanDiscoveryLister lister)
{
    QMutexLocker locker(&canCardListerMutex);
    CanDiscoveryLister previous = canCardLister();
    canCardLister() = lister ? std::move(lister) : CanDiscoveryLister(canCardDefaultDiscovery);
    return previous;
}

void setCanChannelsDialogOpener(CanChannelsDialogOpener opener)
{
    canCardDialogOpener = opener;
}

// Short rate summary for an overview row: the nominal rate, then "/", the data rate and " FD" when
// FD is on, then the transport if one of the three protocols is chosen. It describes whatever
// settings it is given, so pass the result of channelSettings() to describe one channel.
QString canChannelRateText(const CanSettings &settings)
{
    QString text = CanAdapter::bitrateText(settings.bitrate);
    if (settings.fd)
        text += QLatin1Char('/') + CanAdapter::bitrateText(settings.dataBitrate) + QStringLiteral(" FD");
    if (isCanTransportWord(settings.transport))
        text += kCanCardDot + translated(settings.transport);
    return text;
}

// Creates the controls once; apply() later arranges them in field rows and fills in the stored
// values. The signal handlers are connected at the end because they lead to updateAdapterUi(),
// which touches nearly every control made here.
CanConfigCardWidget::CanConfigCardWidget(const WidgetMeta &meta, QWidget *parent) : LinkCardBase(meta, parent)
{
    adapterCombo = comboOf(this, enumOptions(meta, u"defaultAdapter"));
    adapterCombo->setObjectName(QStringLiteral("canAdapter"));

    channelEdit = new LumoraQt::EditableComboBox(this);
    channelEdit->setPlaceholderText(translated("选择或输入通道"));
    searchButton = new LumoraQt::ToolButton(LumoraQt::icon(LumoraQt::LumoraIcon::Sync), this);
    lumoraToolTip(searchButton, translated("搜索通道"));
    keepSquareBeside(searchButton, channelEdit);
    channelRow = canCardRow(this, {{channelEdit, 1}, {searchButton, 0}});

    zlgModelCombo = comboOf(this, enumOptions(meta, u"zlgModel"));
    zlgModelCombo->setObjectName(QStringLiteral("canZlgModel"));
    deviceIndexCombo = comboOf(this, numbers(15));
    zlgChannelCombo = comboOf(this, numbers(7));
    zlgChannelCombo->setObjectName(QStringLiteral("canZlgChannel"));
    // An ignored horizontal size hint lets the row's stretch factors (1 for the adapter, 2 for the
    // model) share the width, so a long model name can't force the card wider.
    adapterCombo->setSizePolicy(QSizePolicy::Ignored, adapterCombo->sizePolicy().verticalPolicy());
    zlgModelCombo->setSizePolicy(QSizePolicy::Ignored, zlgModelCombo->sizePolicy().verticalPolicy());
    detectButton = new LumoraQt::ToolButton(LumoraQt::icon(LumoraQt::LumoraIcon::Search), this);
    lumoraToolTip(detectButton, translated("识别已连接设备"));
    adapterRow = canCardRow(this, {{adapterCombo, 1}, {zlgModelCombo, 2}, {detectButton, 0}});

    auto *deviceCaption = canCardCaption(translated("设备"), this);
    zlgChannelCaption = canCardCaption(QStringLiteral("CAN"), this);
    zlgDeviceRow = canCardRow(this, {{deviceCaption, 0}, {deviceIndexCombo, 1}, {zlgChannelCaption, 0}, {zlgChannelCombo, 1}});

    // Both channel rows sit in one container, so the field list needs a single channel row;
    // updateAdapterUi() shows the plain list, the device indices or neither.
    channelContainer = new QWidget(this);
    auto *containerLayout = new QHBoxLayout(channelContainer);
    containerLayout->setContentsMargins(0, 0, 0, 0);
    containerLayout->addWidget(channelRow);
    containerLayout->addWidget(zlgDeviceRow);
    channelContainer->hide();

    bitrateCombo = comboOf(this, enumOptions(meta, u"defaultBitrate"));
    bitrateCombo->setObjectName(QStringLiteral("canBitrate"));
    samplePointCombo = comboOf(this, enumOptions(meta, u"defaultSamplePoint"));
    samplePointCombo->setObjectName(QStringLiteral("canSamplePoint"));
    samplePointCaption = canCardCaption(translated("采样点"), this);
    bitrateRow = canCardRow(this, {{bitrateCombo, 1}, {samplePointCaption, 0}, {samplePointCombo, 1}});

    fdCheck = new LumoraQt::CheckBox(QStringLiteral("FD"), this);
    fdCheck->setObjectName(QStringLiteral("canFd"));
    dataBitrateCombo = comboOf(this, enumOptions(meta, u"defaultDataBitrate"));
    dataBitrateCombo->setObjectName(QStringLiteral("canDataBitrate"));
    dataSamplePointCombo = comboOf(this, enumOptions(meta, u"defaultDataSamplePoint"));
    dataSamplePointCombo->setObjectName(QStringLiteral("canDataSamplePoint"));
    dataSamplePointCaption = canCardCaption(translated("采样点"), this);
    dataRow = canCardRow(this, {{fdCheck, 0}, {dataBitrateCombo, 1}, {dataSamplePointCaption, 0}, {dataSamplePointCombo, 1}});

    lumoraToolTip(connectButton, QString());

    transportCombo = comboOf(this, {QString(CanTransportMode::Off), QString(CanTransportMode::J1939),
                                    QString(CanTransportMode::Gb27930), QString(CanTransportMode::IsoTp)});
    transportCombo->setObjectName(QStringLiteral("canTransport"));
    isoTpRoleCombo = comboOf(this, {QString(IsoTpRole::Tester), QString(IsoTpRole::Ecu), QString(IsoTpRole::Passive)});
    isoTpRoleCombo->setObjectName(QStringLiteral("canIsoTpRole"));
    isoTpRoleCombo->setAccessibleName(translated("ISO-TP 角色"));
    isoTpRoleCombo->setSizePolicy(QSizePolicy::Ignored, isoTpRoleCombo->sizePolicy().verticalPolicy());
    localAddressCombo = new LumoraQt::EditableComboBox(this);
    localAddressCombo->setObjectName(QStringLiteral("canLocalAddress"));
    // Each entry shows a caption but carries the bare address as item data. settings() swaps the
    // caption for that data, so "56（充电机）" is passed on as "56".
    localAddressCombo->addItem(translated("仅监听"), QIcon(), QStringLiteral(""));
    localAddressCombo->addItem(translated("56（充电机）"), QIcon(), QStringLiteral("56"));
    localAddressCombo->addItem(translated("F4（BMS）"), QIcon(), QStringLiteral("F4"));
    localAddressCombo->setPlaceholderText(translated("仅监听"));
    localAddressCombo->setAccessibleName(translated("本地节点地址"));
    lumoraToolTip(localAddressCombo, translated("本地节点地址"));
    localAddressCombo->setSizePolicy(QSizePolicy::Ignored, localAddressCombo->sizePolicy().verticalPolicy());
    // Picking an entry can leave the caret at the end of its text, and a narrow box would then
    // show the tail; moving it to 0 keeps the address itself in view.
    connect(localAddressCombo, &LumoraQt::EditableComboBox::activated, this,
            [this] { localAddressCombo->setCursorPosition(0); });
    transportRow = canCardRow(this, {{transportCombo, 4},
                                     {localAddressCombo, 5},
                                     {isoTpRoleCombo, 5},
                                     {createFieldHelpButton(FieldHelpTopic::CanMultiframe, this), 0}});

    customTimingEdit = new LumoraQt::LineEdit(this);
    customTimingEdit->setObjectName(QStringLiteral("canCustomTiming"));
    customTimingEdit->setClearButtonEnabled(true);
    customTimingEdit->setMaxLength(512);
    customTimingEdit->setMinimumWidth(0);
    lumoraToolTip(customTimingEdit, QString());
    calculatorButton = new LumoraQt::PushButton(translated("计算"), this);
    calculatorButton->setObjectName(QStringLiteral("canTimingCalculatorButton"));
    auto *timingHelp = createFieldHelpButton(FieldHelpTopic::CanTiming, this);
    timingHelp->setObjectName(QStringLiteral("canTimingHelp"));
    customTimingRow = canCardRow(this, {{customTimingEdit, 1}, {calculatorButton, 0}, {timingHelp, 0}});

    hintLabel = new LumoraQt::CaptionLabel(this);
    hintLabel->setObjectName(QStringLiteral("canTimingHint"));
    hintLabel->setTextFormat(Qt::PlainText);
    hintLabel->setWordWrap(true);
    hintLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    hintLabel->hide();

    countersLabel = new LumoraQt::CaptionLabel(this);
    countersLabel->setObjectName(QStringLiteral("canCounters"));
    countersLabel->setTextFormat(Qt::PlainText);
    countersLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    countersLabel->hide();
    // The counters, the overview and the management row go in at 2, 3 and 4, in that order, so
    // each index counts on the previous insert having been made.
    mainLayout()->insertWidget(2, countersLabel);

    overview = new QWidget(this);
    overview->setObjectName(QStringLiteral("canChannelOverview"));
    auto *overviewLayout = new QVBoxLayout(overview);
    overviewLayout->setContentsMargins(0, 0, 0, 0);
    overviewLayout->setSpacing(4);
    overview->hide();
    mainLayout()->insertWidget(3, overview);

    managementRow = new QWidget(this);
    auto *managementLayout = new QHBoxLayout(managementRow);
    managementLayout->setContentsMargins(0, 0, 0, 0);
    managementLayout->addStretch();
    manageButton = new LumoraQt::PushButton(translated("通道管理…"), managementRow);
    manageButton->setObjectName(QStringLiteral("canManageChannels"));
    managementLayout->addWidget(manageButton);
    managementRow->hide();
    mainLayout()->insertWidget(4, managementRow);

    // Two fixed widths are kept, one for the single-link button and one for the multi-channel
    // captions. apply() picks between them, so the button keeps its size when its text flips
    // between connect and disconnect.
    plainButtonWidth = connectButton->minimumWidth();
    const QString shown = connectButton->text();
    // Measures the button with each caption in turn and keeps the wider hint. The real text was
    // saved before the loop and is put back after it, since sizeHint() depends on the text set at
    // that moment.
    for (const char *caption : {"全部连接", "全部断开"}) {
        connectButton->setText(translated(caption));
        multiButtonWidth = std::max(multiButtonWidth, connectButton->sizeHint().width());
    }
    connectButton->setText(shown);

    refreshTimer = new QTimer(this);
    // Four refreshes a second for the frame counters and bus load; received frames trigger no
    // repaint of their own here. The timer runs only while something is connected.
    refreshTimer->setInterval(250);

    connect(detectButton, &QAbstractButton::clicked, this, [this] { refreshChannels(true); });
    connect(searchButton, &QAbstractButton::clicked, this, [this] { refreshChannels(true); });
    connect(refreshTimer, &QTimer::timeout, this, [this] {
        if (isMultiChannel())
            showChannels();
        else
            showConnection();
    });
    // The order matters: the option lists must fit the new adapter before updateAdapterUi() reads
    // them through settings(), and the listing comes last because it takes the adapter from the
    // combo. Without a context no listing is started.
    connect(adapterCombo, &LumoraQt::ComboBox::currentIndexChanged, this, [this] {
        resetAdapterOptions(false);
        resetSamplePointOptions();
        updateAdapterUi();
        if (context())
            refreshChannels(false);
    });
    // The sample point list depends on the adapter alone, so a change of model refills only the
    // channel and rate lists.
    connect(zlgModelCombo, &LumoraQt::ComboBox::currentIndexChanged, this, [this] {
        resetAdapterOptions(false);
        updateAdapterUi();
    });
    connect(customTimingEdit, &QLineEdit::textChanged, this, &CanConfigCardWidget::updateAdapterUi);
    connect(calculatorButton, &QAbstractButton::clicked, this, &CanConfigCardWidget::showTimingCalculator);
    connect(fdCheck, &QAbstractButton::toggled, this, &CanConfigCardWidget::updateAdapterUi);
    for (LumoraQt::ComboBox *box : {transportCombo, bitrateCombo, samplePointCombo, dataBitrateCombo, dataSamplePointCombo})
        connect(box, &LumoraQt::ComboBox::currentIndexChanged, this, &CanConfigCardWidget::updateAdapterUi);
    connect(channelEdit, &LumoraQt::EditableComboBox::currentTextChanged, this, &CanConfigCardWidget::updateAdapterUi);
}

// The calculator dialog is parented to the window rather than to the card, so it would outlive the
// card unless it is deleted here.
CanConfigCardWidget::~CanConfigCardWidget()
{
    // Done here and not left to the base destructor, where virtual calls no longer reach this
    // class's overrides.
    detach();
    if (calculator)
        calculator->deleteLater();
}

// The one link of a single-channel card. It is null without a context and on a multi-channel card,
// whose links live in sessions.
Link *CanConfigCardWidget::currentLink() const
{
    return singleLink;
}

bool CanConfigCardWidget::isCompact() const
{
    return text("displayMode") == QStringView(u"简洁");
}

// Finds a row's caption by its untranslated name. A name that matches none of the rows falls
// through to the caption of the hint row.
QWidget *CanConfigCardWidget::fieldCaption(const QString &row) const
{
    if (row == QStringView(u"波特率"))
        return bitrateCaption;
    if (row == QStringView(u"数据域"))
        return dataCaption;
    if (row == QStringView(u"多帧"))
        return transportCaption;
    if (row == QStringView(u"自定义"))
        return customCaption;
    if (row == QStringView(u"通道"))
        return channelCaption;
    return hintCaption;
}

QString CanConfigCardWidget::hintText() const
{
    return hintLabel->text();
}

// Loads the stored properties into the controls and rebuilds the rows. It may run again on a live
// card, and links are dropped only if the channel list itself changed, so a new title or rate
// leaves a running connection alone.
void CanConfigCardWidget::apply()
{
    // 1.
    const QList<CanChannelTarget> list = configuredCanChannels(properties());
    // Compared with configured, not with channelsInUse. Entries edited through
    // setChannelParameters() therefore survive an apply that leaves the stored list as it was, and
    // are replaced as soon as the stored list differs.
    const bool changed = list != configured;
    if (changed) {
        // The dialog and the links refer to entries by index, so both must go before channelsInUse
        // is replaced. The overview is rebuilt last, from the new list.
        closeChannelManager();
        dropLinks();
        configured = list;
        channelsInUse = list;
        rebuildChannelOverview();
    }

    // 2.
    {
        // With signals let through, each selection would run the change handlers against
        // half-loaded controls, and the adapter handler would also start a listing. The calls
        // further down do that work once, in order.
        const QSignalBlocker adapterBlocker(adapterCombo);
        const QSignalBlocker modelBlocker(zlgModelCombo);
        const QSignalBlocker transportBlocker(transportCombo);
        titleLabel->setText(text("title"));
        selectValue(adapterCombo, text("defaultAdapter"));
        selectValue(zlgModelCombo, text("zlgModel"));
        selectValue(deviceIndexCombo, QString::number(std::clamp(integer("defaultDeviceIndex"), 0, 15)));
        // Must follow the adapter and model selection, because the lists of channels and rates
        // depend on both.
        resetAdapterOptions(true);
        resetSamplePointOptions();
        fdCheck->setChecked(flag("canFd"));
        selectValue(dataSamplePointCombo, text("defaultDataSamplePoint"));
        const QString transport = text("canTransport");
        selectValue(transportCombo, transport.isEmpty() ? QString(CanTransportMode::Off) : transport);
        selectValue(isoTpRoleCombo, text("canIsoTpRole"));
    }

    // 3. A valid address selects its item by its canonical spelling; anything else shows as stored.
    const QString address = text("canLocalAddress").trimmed();
    int addressItem = -1;
    // Canonical spelling means upper-case hexadecimal without a prefix: a stored "f4" parses to
    // 244, is written back as "F4" and so finds the item with that data.
    if (const std::optional<quint8> parsed = J1939::parseNodeAddress(address))
        addressItem = localAddressCombo->findData(QString::number(*parsed, 16).toUpper());
    if (addressItem >= 0) {
        localAddressCombo->setCurrentIndex(addressItem);
    } else {
        // The index is cleared first so that no listed item stays selected behind the free text.
        localAddressCombo->setCurrentIndex(-1);
        localAddressCombo->setText(address);
    }
    localAddressCombo->setCursorPosition(0);

    // 4. and 5.
    customTimingEdit->setText(text("zlgCustomTiming"));
    // The new links are created only now, with the controls already holding the stored values that
    // the listing and later settings() calls read. Without a context this is left to onAttached().
    if (changed && context()) {
        createLinks();
        refreshChannels(false);
    }

    // 6.
    updatePolling();
    clearFields();
    parserCombo->hide();
    addField(translated("适配器"), adapterRow);
    addField(translated("波特率"), bitrateRow);
    // addField() appends the caption it makes, so last() has to be read straight after each call.
    // updateAdapterUi() later shows and hides these captions together with their rows.
    bitrateCaption = fieldLabels.last();
    addField(translated("数据域"), dataRow);
    dataCaption = fieldLabels.last();
    addField(translated("多帧"), transportRow);
    transportCaption = fieldLabels.last();
    addField(translated("自定义"), customTimingRow);
    customCaption = fieldLabels.last();
    addField(QStringLiteral("ip link"), hintLabel, true);
    hintCaption = fieldLabels.last();
    addField(translated("通道"), channelContainer);
    channelCaption = fieldLabels.last();

    // 7.
    const bool multi = isMultiChannel();
    connectButton->setFixedWidth(multi ? multiButtonWidth : plainButtonWidth);
    managementRow->setVisible(multi);
    auto *managementLayout = static_cast<QHBoxLayout *>(managementRow->layout());
    if (multi) {
        // The check keeps a repeated apply from inserting the button twice. Index 1 lies after the
        // stretch at 0 and before the manage button, so both buttons sit at the right edge.
        if (managementLayout->indexOf(connectButton) < 0)
            managementLayout->insertWidget(1, connectButton);
        connectButton->show();
    } else {
        // Coming back from the multi-channel layout, the button still belongs to the management
        // row, which is now hidden. It has to become a child of the card again before
        // finishFields() runs, or it would stay hidden with that row.
        if (managementLayout->indexOf(connectButton) >= 0) {
            managementLayout->removeWidget(connectButton);
            connectButton->setParent(this);
        }
        finishFields();
        // dropLinks() cuts the signals before it closes the links, so no callback resets the
        // status; a replaced single link has to be shown as disconnected by hand.
        if (changed) {
            connectButton->setEnabled(true);
            setConnectedUi(false, translated("未连接"), QString());
        }
    }

    // 8.
    updateAdapterUi();
}

// Reads the controls, plus the stored properties that have no control on the card, into one
// CanSettings. It changes nothing, and updateAdapterUi() calls it on each edit, so it has to cope
// with half-typed input. Options the adapter lacks according to its caps stay off even if their
// box is ticked or their property is set.
CanSettings CanConfigCardWidget::settings() const
{
    CanSettings result;
    // 1. and 2.
    result.adapter = selectedValue(adapterCombo);
    QString channel = channelEdit->text().trimmed();
    // Items show a readable label but carry the adapter's own channel name as data. Text equal to
    // a label is replaced by that name; other text is taken as a channel name typed by hand.
    for (int i = 0; i < channelEdit->count(); ++i) {
        const QVariant value = channelEdit->itemData(i);
        if (channelEdit->itemText(i) == channel && value.isValid()) {
            channel = value.toString();
            break;
        }
    }
    if (result.adapter == CanAdapter::Virtual && !isMultiChannel())
        channel.clear();
    result.channel = channel;
    // 3. and 4.
    result.zlgModel = selectedValue(zlgModelCombo);
    const CanAdapter::Caps caps = CanAdapter::caps(result.adapter, result.zlgModel);
    result.zlgDeviceIndex = canCardChoiceNumber(deviceIndexCombo);
    result.zlgChannel = canCardChoiceNumber(zlgChannelCombo);
    // 5. and 6.
    result.bitrate = quint32(std::max(CanBitTiming::bitrateValue(selectedValue(bitrateCombo)), 0));
    const QString samplePoint = selectedValue(samplePointCombo);
    // This choice names a preset instead of a percentage, so it is passed on as a flag and
    // samplePoint keeps its default rather than being parsed from the text.
    result.zlgStandardTiming = result.adapter == CanAdapter::Zlg && samplePoint == QStringView(u"设备标准");
    if (!result.zlgStandardTiming)
        result.samplePoint = CanBitTiming::samplePointValue(samplePoint);
    // 7. to 9.
    result.fd = caps.fd && fdCheck->isChecked();
    result.dataBitrate = quint32(std::max(CanBitTiming::bitrateValue(selectedValue(dataBitrateCombo)), 0));
    result.dataSamplePoint = CanBitTiming::samplePointValue(selectedValue(dataSamplePointCombo));
    result.bitrateSwitch = flag("canBrs");
    // 10. and 11.
    if (caps.customTiming)
        result.customTiming = (result.adapter == CanAdapter::Zlg ? customTimingEdit->text() : text("customTiming")).trimmed();
    result.listenOnly = caps.listenOnly && flag("listenOnly");
    result.termination = caps.termination && flag("termination");
    result.autoRecover = caps.autoRecover && flag("autoRecover");
    // 12. and 13.
    result.initialState = text("canTxInitialState");
    result.initialStateMaxAgeMs = integer("canTxInitialMaxAge");
    result.transport = selectedValue(transportCombo);
    result.isoTpPairs = text("canIsoTpPairs");
    result.isoTpRole = selectedValue(isoTpRoleCombo);
    result.isoTpPadding = text("canIsoTpPadding");
    // 14.
    if (result.transport == CanTransportMode::IsoTp) {
        result.localAddress = text("canLocalAddress").trimmed();
    } else if (result.transport == CanTransportMode::J1939 || result.transport == CanTransportMode::Gb27930) {
        // The box holds either a listed caption or free text. A caption is replaced by the address
        // in its item data; an address typed by hand is passed on as it stands.
        QString address = localAddressCombo->text().trimmed();
        const int item = localAddressCombo->findText(address);
        if (item >= 0 && localAddressCombo->itemData(item).isValid())
            address = localAddressCombo->itemData(item).toString();
        result.localAddress = address;
    }
    // 15. The catalogue default is bypassed on purpose: a missing value follows the stored transport.
    const QString stored = text("canTransport");
    const QJsonValue interval = properties().value(QStringLiteral("canTpIntervalMs"));
    int intervalMs = interval.isDouble() ? interval.toInt() : CanTransportMode::defaultIntervalMs(stored);
    // If the operator picks another transport than the stored one, an interval equal to the stored
    // transport's default moves to the new transport's default. Any other stored number counts as
    // deliberate and is kept.
    if (result.transport != stored && intervalMs == CanTransportMode::defaultIntervalMs(stored))
        intervalMs = CanTransportMode::defaultIntervalMs(result.transport);
    result.tpIntervalMs = intervalMs;
    return result;
}

// The settings that channel index would use, or is using. An index outside the list gives the
// card's common settings.
CanSettings CanConfigCardWidget::channelSettings(int index) const
{
    // An index outside the list would read past it; the dialog and overview ask per row.
    if (index < 0 || index >= channelsInUse.size())
        return settings();
    // A connected link reports what it was opened with. The controls and the discovered list may
    // have moved on since then and would describe a connection that isn't there.
    if (validSession(index) && sessions[index].link->isConnected())
        return sessions[index].link->settings();
    return resolveCanChannelSettings(settings(), properties(), channelsInUse[index], index, discovered);
}

// Creates the links and registers them with the hub under the widget id; nothing is opened yet.
// Call it only after dropLinks() or on a fresh card, since it appends to sessions without clearing
// them.
void CanConfigCardWidget::createLinks()
{
    RuntimeContext *ctx = context();
    if (!ctx)
        return;
    CommHub *hub = ctx->hub();
    const QString id = property("tmslWidgetId").toString();
    if (!isMultiChannel()) {
        singleLink = new CanLink(this, QString());
        hub->addLink(singleLink, id);
        connect(singleLink, &Link::connectedChanged, this, &CanConfigCardWidget::onSingleConnectedChanged);
        connect(singleLink, &CanLink::lifecycleChanged, this, &CanConfigCardWidget::onSingleLifecycle);
        connect(singleLink, &CanLink::busStateChanged, this, &CanConfigCardWidget::showConnection);
        connect(singleLink, &Link::errorOccurred, this, [this](const QString &text) { onSingleError(text); });
        return;
    }
    for (int i = 0; i < channelsInUse.size(); ++i) {
        auto *link = new CanLink(this, channelsInUse[i].id);
        sessions.append({link, QString()});
        hub->addLink(link, id);
        connect(link, &CanLink::lifecycleChanged, this, &CanConfigCardWidget::updateAdapterUi);
        connect(link, &CanLink::busStateChanged, this, &CanConfigCardWidget::showChannels);
        // Capturing the index holds because sessions only grows in this loop and is otherwise
        // cleared as a whole by dropLinks(), which disconnects these handlers first.
        connect(link, &Link::errorOccurred, this, [this, i](const QString &text) { onChannelError(i, text); });
    }
}

// Closes and deletes the links of either mode. It may be called when there are none, and without a
// context, in which case the hub step is skipped.
void CanConfigCardWidget::dropLinks()
{
    refreshTimer->stop();
    QList<CanLink *> links;
    for (const ChannelSession &session : std::as_const(sessions))
        links.append(session.link);
    if (singleLink)
        links.append(singleLink);
    // The members are emptied before the first link is closed, so code that runs during the
    // closing can't reach a link that is about to be deleted.
    sessions.clear();
    singleLink = nullptr;
    RuntimeContext *ctx = context();
    for (CanLink *link : links) {
        // Cuts the link's signals to the card first, otherwise closing would call the status
        // handlers for a link on its way out. The hub must let go of the link before it is
        // deleted.
        link->disconnect(this);
        link->close();
        if (ctx)
            ctx->hub()->removeLink(link);
        delete link;
    }
    lastFailure.clear();
    showCounters(QString());
}

// Starts or stops the counter refresh with the connection. The closing showConnection() returns at
// once when disconnected, so it matters only for a new connection, where it fills status and
// counters without waiting for the first timer tick.
void CanConfigCardWidget::onSingleConnectedChanged(bool isConnected)
{
    setFieldsEnabled(!isConnected);
    if (isConnected) {
        refreshTimer->start();
    } else {
        refreshTimer->stop();
        setConnectedUi(false, translated("未连接"), QString());
        showCounters(QString());
    }
    showConnection();
}

// Shows the states between idle and connected. The button is locked while the link opens or
// closes, so a second click can't start the opposite action halfway.
void CanConfigCardWidget::onSingleLifecycle()
{
    updateAdapterUi();
    if (!singleLink)
        return;
    const bool opening = singleLink->isOpening();
    const bool closing = singleLink->isClosing();
    connectButton->setEnabled(!opening && !closing);
    if (opening)
        setConnectedUi(false, translated("正在连接"), QString());
    else if (closing)
        setConnectedUi(false, translated("正在断开"), QString());
    else if (!singleLink->isConnected()) {
        // A failed attempt ends in the same idle state as a normal disconnect. lastFailure tells
        // them apart; without it this signal would replace the failure text with the plain
        // disconnected status.
        if (!lastFailure.isEmpty())
            showFailure(lastFailure);
        else
            setConnectedUi(false, translated("未连接"), QString());
    }
}

// An error on a link that is still connected only raises a notification; the status changes only
// if the link is down.
void CanConfigCardWidget::onSingleError(const QString &text)
{
    if (singleLink && !singleLink->isConnected())
        showFailure(text);
    notifyError(translated("CAN 错误"), text, 4000);
}

// Keeps the error per channel while that channel is not connected, which is what later turns its
// state into 4. The notification carries the channel label, since several links report through
// this method.
void CanConfigCardWidget::onChannelError(int index, const QString &text)
{
    if (!validSession(index))
        return;
    if (!sessions[index].link->isConnected()) {
        sessions[index].error = text;
        showChannels();
    }
    notifyError(translated("CAN 错误"), canChannelLabel(channelsInUse[index]) + kCanCardDot + text, 4000);
}

void CanConfigCardWidget::toggleConnection()
{
    if (isMultiChannel()) {
        // The empty check is needed because all_of is true for an empty list. The answer is fixed
        // before the loop, as closing the first channel would otherwise change it for the rest.
        const bool allConnected = !sessions.isEmpty() && std::all_of(sessions.cbegin(), sessions.cend(), [](const ChannelSession &session) {
                                      return session.link->isConnected();
                                  });
        // One click disconnects only when all channels are connected. With 2 of 3 connected it
        // connects: canConnectChannel() refuses the two running ones, so only the third is opened.
        for (int i = 0; i < sessions.size(); ++i) {
            if (allConnected)
                disconnectChannel(i);
            else
                connectChannel(i);
        }
        return;
    }
    if (!singleLink)
        return;
    // Cleared before a new attempt so that onSingleLifecycle() doesn't show the previous failure
    // again.
    lastFailure.clear();
    if (singleLink->isConnected()) {
        singleLink->close();
        return;
    }
    QString error;
    if (!singleLink->openAsync(settings(), absoluteDbcPath(text("dbcFile").trimmed()), text("canSignals"),
                               text("canFilter"), &error))
        showFailure(error);
}

// Opens one channel if its state allows it and otherwise does nothing. The old error is cleared
// first, so the channel leaves state 4. The signal list and filter are shared by all channels,
// while the DBC file is looked up per entry.
void CanConfigCardWidget::connectChannel(int index)
{
    if (!canConnectChannel(index))
        return;
    sessions[index].error.clear();
    sessions[index].link->openAsync(channelSettings(index),
                                    absoluteDbcPath(effectiveCanChannelDbc(properties(), channelsInUse[index])),
                                    text("canSignals"), text("canFilter"));
}

// Also accepts a channel that is still opening (state 1), so an attempt can be broken off. Idle,
// failed and already closing channels are left alone.
void CanConfigCardWidget::disconnectChannel(int index)
{
    const int state = channelState(index);
    if (validSession(index) && (state == 1 || state == 2))
        sessions[index].link->close();
}

bool CanConfigCardWidget::canConnectChannel(int index) const
{
    if (!validSession(index))
        return false;
    // Channels without an adapter channel of their own take one from the discovered list.
    if (discoveryRunning && selectedValue(adapterCombo) == CanAdapter::Pcan
        && std::any_of(channelsInUse.cbegin(), channelsInUse.cend(),
                       [](const CanChannelTarget &target) { return target.channel.isEmpty(); }))
        return false;
    // Only an idle (0) or failed (4) channel may be opened; opening, connected and closing ones
    // are refused.
    const int state = channelState(index);
    return state == 0 || state == 4;
}

// Returns 0 idle, 1 opening, 2 connected, 3 closing or 4 failed. The link's live state is tested
// before the stored error, so an error counts only once the link is at rest. An invalid index
// gives 0, which means 1 to 4 also prove that sessions[index] exists.
int CanConfigCardWidget::channelState(int index) const
{
    if (!validSession(index))
        return 0;
    const ChannelSession &session = sessions[index];
    if (session.link->isConnected())
        return 2;
    if (session.link->isClosing())
        return 3;
    if (session.link->isOpening())
        return 1;
    return session.error.isEmpty() ? 0 : 4;
}

QString CanConfigCardWidget::channelError(int index) const
{
    return validSession(index) ? sessions[index].error : QString();
}

// Opening and closing count as active, not just connected. This one answer locks the controls and
// holds back discovery and the timing calculator, so they can't change the settings under a link
// in transition.
bool CanConfigCardWidget::hasActiveChannel() const
{
    const auto active = [](const CanLink *link) { return link->isConnected() || link->isOpening() || link->isClosing(); };
    if (singleLink && active(singleLink))
        return true;
    return std::any_of(sessions.cbegin(), sessions.cend(), [&](const ChannelSession &session) { return active(session.link); });
}

// Takes over the connection parameters of an entry for this run and returns an empty string, or a
// message if they were refused. The change stays in channelsInUse and is not written to the
// properties.
QString CanConfigCardWidget::setChannelParameters(int index, const CanChannelTarget &entry)
{
    if (!validSession(index) || index >= channelsInUse.size())
        return translated("通道配置已更改");
    const int state = channelState(index);
    if (state != 0 && state != 4)
        return translated("请先断开要修改的连接。");
    // The edit is made on a copy, so a refused entry leaves channelsInUse untouched. Only the five
    // connection fields are taken from entry; its other fields, such as the id, are ignored.
    QList<CanChannelTarget> copy = channelsInUse;
    CanChannelTarget &target = copy[index];
    target.channel = entry.channel;
    target.zlgChannel = entry.zlgChannel;
    target.bitrate = entry.bitrate;
    target.canFd = entry.canFd;
    target.dataBitrate = entry.dataBitrate;
    QJsonObject card = properties();
    // The operator may have picked another adapter or model than the stored one, and the entry has
    // to be checked against the one that will be used.
    card.insert(QStringLiteral("defaultAdapter"), selectedValue(adapterCombo));
    card.insert(QStringLiteral("zlgModel"), selectedValue(zlgModelCombo));
    const QString problem = normalizeCanChannels(copy, card);
    if (!problem.isEmpty())
        return problem;
    channelsInUse = copy;
    // The old failure belonged to the old parameters; clearing it moves the channel from state 4
    // back to 0.
    sessions[index].error.clear();
    showChannels();
    return QString();
}

// With the base folder /project, "bus/a.dbc" becomes /project/bus/a.dbc; an absolute path is
// returned unchanged. An empty path stays empty, because resolving it would yield the folder
// itself. Without a base folder a relative path is left as it is.
QString CanConfigCardWidget::absoluteDbcPath(const QString &path) const
{
    if (path.isEmpty())
        return path;
    if (QFileInfo(path).isRelative() && !assetBaseDir().isEmpty())
        return QDir(assetBaseDir()).absoluteFilePath(path);
    return path;
}

// The argument is ignored: updateAdapterUi() works out the locking from the links themselves,
// which also covers opening and closing.
void CanConfigCardWidget::setFieldsEnabled(bool enabled)
{
    Q_UNUSED(enabled);
    updateAdapterUi();
}

void CanConfigCardWidget::closeChannelManager()
{
    if (manager)
        manager->reject();
}

// Keeps a single dialog per card; a further click while it is open does nothing.
void CanConfigCardWidget::openChannelManager()
{
    if (manager || !canCardDialogOpener)
        return;
    manager = canCardDialogOpener(this);
}

// Links are created before the buttons are wired, so a click finds them ready.
void CanConfigCardWidget::onAttached()
{
    createLinks();
    refreshChannels(false);
    keepConnection(connect(connectButton, &QAbstractButton::clicked, this, &CanConfigCardWidget::toggleConnection));
    keepConnection(connect(manageButton, &QAbstractButton::clicked, this, &CanConfigCardWidget::openChannelManager));
    LinkCardBase::onAttached();
    if (isMultiChannel())
        showChannels();
}

// The dialog is closed before its links go away.
void CanConfigCardWidget::onDetached()
{
    closeChannelManager();
    dropLinks();
    if (isMultiChannel()) {
        // Makes finishDiscovery() discard a listing still under way. That call would normally
        // reset discoveryRunning, so it has to be reset here.
        ++generation;
        discoveryRunning = false;
        discovered.clear();
        // Run-time edits of the entries end with the detach; the next attach starts from the
        // stored list again.
        channelsInUse = configured;
    }
    LinkCardBase::onDetached();
    setFieldsEnabled(true);
}

// The dialog belongs to the visible card, so hiding the card closes it as well.
void CanConfigCardWidget::hideEvent(QHideEvent *event)
{
    LinkCardBase::hideEvent(event);
    closeChannelManager();
}

// Refills the channel and rate lists for the chosen adapter and model. With fromProperties the
// stored value is selected, otherwise the current choice is kept if the new list still has it;
// failing that, the given fallback is tried. Signals are blocked, so the caller has to run
// updateAdapterUi() afterwards.
void CanConfigCardWidget::resetAdapterOptions(bool fromProperties)
{
    const CanAdapter::Caps caps = CanAdapter::caps(selectedValue(adapterCombo), selectedValue(zlgModelCombo));
    const auto refill = [](LumoraQt::ComboBox *box, const QStringList &values, const QString &wanted, const QString &fallback) {
        const QSignalBlocker blocker(box);
        box->clear();
        addValueItems(box, values);
        if (!selectValue(box, wanted))
            selectValue(box, fallback);
    };
    // Indices start at 0, so the highest is one less than the count: 2 channels pass 1 to
    // numbers(). The wanted value is read before refill clears the box; afterwards the current
    // choice would be gone.
    refill(zlgChannelCombo, caps.channelCount > 0 ? numbers(caps.channelCount - 1) : numbers(7),
           fromProperties ? QString::number(integer("defaultChannel")) : selectedValue(zlgChannelCombo), QStringLiteral("0"));
    refill(bitrateCombo, caps.nominalBitrates.isEmpty() ? enumOptions(meta(), u"defaultBitrate") : caps.nominalBitrates,
           fromProperties ? text("defaultBitrate") : selectedValue(bitrateCombo), QStringLiteral("500k"));
    refill(dataBitrateCombo, caps.dataBitrates.isEmpty() ? enumOptions(meta(), u"defaultDataBitrate") : caps.dataBitrates,
           fromProperties ? text("defaultDataBitrate") : selectedValue(dataBitrateCombo), QStringLiteral("2M"));
}

// Zlg has its own list under its own property. The stored value is always selected, so switching
// the adapter away and back returns to the stored sample point and not to the last one picked.
void CanConfigCardWidget::resetSamplePointOptions()
{
    const char *key = selectedValue(adapterCombo) == CanAdapter::Zlg ? "zlgSamplePoint" : "defaultSamplePoint";
    const QSignalBlocker blocker(samplePointCombo);
    samplePointCombo->clear();
    addValueItems(samplePointCombo, enumOptions(meta(), QString::fromLatin1(key)));
    selectValue(samplePointCombo, text(key));
}

// Builds the text of the hint row; an empty result hides that row. For Zlg it also updates the
// placeholder, error mark and tool tip of the custom timing box, which is why it isn't const.
QString CanConfigCardWidget::computeHint(const CanSettings &current, const CanAdapter::Caps &caps, bool replacesNominal,
                                         bool replacesData)
{
    Q_UNUSED(replacesData);
    const bool compact = isCompact();
    QString hint;
    // A multi-channel card gets no command here, since the text names one interface and each entry
    // has its own.
    if (current.adapter == CanAdapter::SocketCan && !isMultiChannel()) {
        // 1. The card shows no rate controls for SocketCAN; the interface takes the stored rates.
        CanSettings stored = current;
        stored.bitrate = quint32(std::max(CanBitTiming::bitrateValue(text("defaultBitrate")), 0));
        stored.samplePoint = CanBitTiming::samplePointValue(text("defaultSamplePoint"));
        stored.dataBitrate = quint32(std::max(CanBitTiming::bitrateValue(text("defaultDataBitrate")), 0));
        stored.dataSamplePoint = CanBitTiming::samplePointValue(text("defaultDataSamplePoint"));
        hint = CanAdapter::socketCanCommand(stored.channel, stored);
    } else if (current.adapter == CanAdapter::Zlg) {
        // 2.
        if (const zlg::Model *model = zlg::findModel(current.zlgModel)) {
            customTimingEdit->setPlaceholderText(zlg::customTimingPlaceholder(*model));
            QString error;
            const std::optional<zlg::ChannelTiming> timing = zlg::channelTiming(*model, current, &error);
            // Only a custom timing marks the edit box as wrong. When the rate and sample point
            // choices are at fault the box isn't involved, and the hint alone can report it.
            const bool invalid = !timing && replacesNominal;
            customTimingEdit->setError(invalid);
            customTimingEdit->setToolTip(invalid ? error : QString());
            if (model->timingKind == 0 || replacesNominal || (compact && current.fd))
                hint = timing ? timing->label : translated("位时序无效");
        }
    } else if (replacesNominal) {
        // 3.
        if (const std::optional<CanBitTiming::CustomTiming> custom = CanBitTiming::parseCustom(current.customTiming)) {
            const quint32 clock = current.fd ? 80000000u : 8000000u;
            const CanTiming &nominal = custom->nominal;
            const int quanta = nominal.tseg1 + nominal.tseg2 + 1;
            // The sample point lies after the sync quantum and tseg1. With tseg1 13 and tseg2 2
            // that is (13 + 1) / 16 = 87.5 %.
            const double samplePoint = quanta > 0 ? double(nominal.tseg1 + 1) / quanta * 100.0 : 0.0;
            hint = QStringLiteral("%1 · %2%").arg(CanAdapter::bitrateText(canCardTimingRate(clock, nominal)),
                                                   QString::number(samplePoint, 'g', 5));
            if (current.fd) {
                // A custom timing may cover the nominal phase only; the data rate then comes from
                // the combo box. Otherwise it is calculated from the same 80 MHz clock: brp 1,
                // tseg1 29 and tseg2 10 make 40 quanta, so 2,000,000.
                const quint32 data = custom->data ? canCardTimingRate(clock, *custom->data) : current.dataBitrate;
                hint += QStringLiteral(" / ") + CanAdapter::bitrateText(data);
            }
        } else {
            hint = translated("位时序无效");
        }
    }
    // 4.
    if (compact && current.fd && current.adapter != CanAdapter::SocketCan) {
        if (!hint.isEmpty())
            hint = QStringLiteral("CAN FD · ") + hint;
        else if (caps.setsBitrate)
            hint = QStringLiteral("CAN FD · ") + CanAdapter::bitrateText(current.bitrate) + QLatin1Char('/')
                   + CanAdapter::bitrateText(current.dataBitrate);
        else
            hint = QStringLiteral("CAN FD");
    }
    return hint;
}

// Brings the card in line with the current choices and link states. It keeps no state of its own
// and may be called at any time, also before the first apply(), when the captions don't exist yet.
void CanConfigCardWidget::updateAdapterUi()
{
    const CanSettings current = settings();
    const CanAdapter::Caps caps = CanAdapter::caps(current.adapter, current.zlgModel);
    // None: neither phase; false: the nominal phase only; true: both.
    const std::optional<bool> overrides = CanAdapter::timingOverrides(current.adapter, current.customTiming);
    const bool replacesNominal = overrides.has_value();
    const bool replacesData = overrides.value_or(false);
    const bool isZlg = current.adapter == CanAdapter::Zlg;
    const bool multi = isMultiChannel();
    const bool compact = isCompact();
    const bool active = hasActiveChannel();
    const bool editable = !active;
    const zlg::Model *model = isZlg ? zlg::findModel(current.zlgModel) : nullptr;
    const auto showWith = [](QWidget *control, QWidget *caption, bool visible) {
        control->setVisible(visible);
        if (caption)
            caption->setVisible(visible);
    };

    // On a multi-channel card each entry names its own channel, so the common list is hidden and
    // only the Zlg device index is left in the container.
    channelRow->setVisible(!isZlg && !multi && caps.listsChannels);
    if (channelCaption)
        channelCaption->setVisible(isZlg || (!multi && caps.listsChannels));
    channelContainer->setVisible(!multi || isZlg);
    zlgDeviceRow->setVisible(isZlg);
    zlgModelCombo->setVisible(isZlg);
    showWith(zlgChannelCombo, zlgChannelCaption, !multi);
    // On a multi-channel card the channel row and its search button are hidden, so for Pcan this
    // button takes over the search that fills the discovered list.
    detectButton->setVisible(isZlg || (multi && current.adapter == CanAdapter::Pcan));
    // A custom timing that replaces the nominal phase makes the rate combo meaningless, so the
    // whole row goes. The data controls below follow the same rule, but only if the data phase is
    // replaced too.
    showWith(bitrateRow, bitrateCaption, caps.setsBitrate && !replacesNominal);
    showWith(samplePointCombo, samplePointCaption, caps.samplePoint);
    showWith(dataRow, dataCaption, caps.fd && !compact);
    const bool dataRate = caps.setsBitrate && current.fd && !replacesData;
    dataBitrateCombo->setVisible(dataRate);
    showWith(dataSamplePointCombo, dataSamplePointCaption, dataRate && caps.dataSamplePoint);
    const bool transport = isCanTransportWord(current.transport);
    // The compact layout leaves the transport out unless a protocol is in use, so a card that
    // sends multi-frame messages still shows it.
    showWith(transportRow, transportCaption, !compact || transport);
    localAddressCombo->setVisible(current.transport == CanTransportMode::J1939 || current.transport == CanTransportMode::Gb27930);
    isoTpRoleCombo->setVisible(current.transport == CanTransportMode::IsoTp);
    showWith(customTimingRow, customCaption, isZlg && caps.customTiming);
    const bool calculatorShown = model && model->timingKind == 0;
    calculatorButton->setVisible(calculatorShown);
    const QString hint = computeHint(current, caps, replacesNominal, replacesData);
    // Setting the same text again would drop what the user has selected in the label, and this
    // method runs on many signals.
    if (hintLabel->text() != hint)
        hintLabel->setText(hint);
    showWith(hintLabel, hintCaption, !hint.isEmpty());
    overview->setVisible(multi && !compact);

    searchButton->setEnabled(editable && caps.listsChannels && !discoveryRunning);
    detectButton->setEnabled(editable && !discoveryRunning);
    calculatorButton->setEnabled(calculatorShown && editable);
    for (QWidget *control : std::initializer_list<QWidget *>{
             channelEdit, adapterCombo, zlgModelCombo, deviceIndexCombo, zlgChannelCombo, bitrateCombo, samplePointCombo,
             dataBitrateCombo, dataSamplePointCombo, fdCheck, customTimingEdit, transportCombo, localAddressCombo,
             isoTpRoleCombo})
        control->setEnabled(editable);

    // One row serves as the command line for SocketCAN and as the timing line for the rest, so its
    // caption follows the adapter. The cast gives null while there is no caption.
    if (auto *caption = qobject_cast<QLabel *>(hintCaption.data()))
        caption->setText(current.adapter == CanAdapter::SocketCan ? QStringLiteral("ip link") : translated("时序"));
    connectButton->setToolTip(!caps.available && !active ? translated("此系统不支持 %1 适配器").arg(current.adapter)
                                                         : QString());
    if (multi)
        showChannels();
    updateMinimumHeight();
}

// Starts listing channels or models in the background; force means the user asked for it, which
// also allows a notice at the end. Nothing happens while a link is active. Virtual is never
// listed, and Zlg only on request.
void CanConfigCardWidget::refreshChannels(bool force)
{
    if (hasActiveChannel())
        return;
    // 1.
    const QString adapter = selectedValue(adapterCombo);
    if (adapter == CanAdapter::Virtual || (adapter == CanAdapter::Zlg && !force))
        return;
    // Remembers the text and whether it was a listed item. The list is replaced when the result
    // arrives, and by then the two cases could no longer be told apart.
    const QString typed = channelEdit->text();
    const int typedItem = channelEdit->findText(typed);
    const bool typedWasItem = typedItem >= 0 && channelEdit->itemData(typedItem).isValid();
    // 2. to 4. The listing may block (ports, vendor libraries): never on this thread.
    const int captured = ++generation;
    // Shared by the worker and the completion handler, so the result outlives whichever of them
    // goes first, even if the card is deleted meanwhile.
    auto result = std::make_shared<CanDiscoveryResult>();
    CanDiscoveryLister lister;
    {
        QMutexLocker locker(&canCardListerMutex);
        lister = canCardLister();
    }
    // The lambda holds copies only and not the card, and the thread has no parent, so a card
    // deleted during a slow listing doesn't take the running thread with it.
    QThread *thread = QThread::create([result, lister, adapter] { lister(adapter, *result); });
    // 5.
    discoveryRunning = true;
    detectButton->setEnabled(false);
    searchButton->setEnabled(false);
    if (isMultiChannel())
        showChannels();
    // 6. The wait at quit is bound to the thread object, the completion to the card.
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, thread, [thread] { thread->wait(); });
    // The card is the context object, so this runs on the GUI thread, after the worker has
    // finished writing the result. All connections are made before start(), since a quick listing
    // could otherwise finish unnoticed.
    connect(thread, &QThread::finished, this, [this, captured, adapter, typed, typedWasItem, force, result] {
        finishDiscovery(captured, adapter, typed, typedWasItem, force, *result);
    });
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    // 7.
    thread->start(QThread::InheritPriority);
}

// Takes over a finished listing. The running flag and the buttons are released in any case; the
// controls change only if the adapter is still the same and no link has become active.
void CanConfigCardWidget::finishDiscovery(int capturedGeneration, const QString &adapter, const QString &typed,
                                          bool typedWasItem, bool force, const CanDiscoveryResult &result)
{
    // 1. A newer discovery or the detach owns the running flag now.
    if (capturedGeneration != generation)
        return;
    // 2.
    discoveryRunning = false;
    // Switching to Virtual or Zlg starts no new listing and so leaves the generation unchanged.
    // This check keeps the old adapter's channels out of the new one's list.
    const bool sameAdapter = selectedValue(adapterCombo) == adapter;
    if (sameAdapter)
        discovered = result.channels;
    updateAdapterUi();
    // 3.
    if (!sameAdapter || hasActiveChannel())
        return;
    if (adapter == CanAdapter::Zlg) {
        QString chosen;
        if (!result.models.isEmpty()) {
            chosen = result.models.first();
            // A single model is taken without asking; from two on the user picks one. Cancelling
            // leaves chosen empty, and the model combo keeps its value.
            if (result.models.size() >= 2) {
                QPointer<CanConfigCardWidget> self(this);
                AppDialog picker(translated("选择 CAN 设备"), visibleWindow(this));
                picker.setObjectName(QStringLiteral("canDevicePicker"));
                picker.setPreferredSize(QSize(420, 240));
                auto *caption = new LumoraQt::BodyLabel(translated("检测到的型号"), &picker);
                auto *models = new LumoraQt::ComboBox(&picker);
                models->addItems(result.models);
                picker.viewLayout()->addWidget(caption);
                picker.viewLayout()->addWidget(models);
                const bool accepted = picker.exec() == QDialog::Accepted;
                // exec() runs its own event loop, in which the card can be deleted. self is null
                // then, and the method has to leave without touching a member.
                if (!self)
                    return;
                chosen = accepted ? models->currentText() : QString();
            }
        }
        if (!chosen.isEmpty())
            selectValue(zlgModelCombo, chosen);
    } else {
        channelEdit->clear();
        for (const CanChannel &channel : result.channels)
            channelEdit->addItem(channel.label, QIcon(), channel.name);
        // An empty box, or a listed item that has vanished, moves to the first channel found, or
        // to empty text if there is none. A name typed by hand is kept even if the listing lacks
        // it, as the device may be plugged in later.
        if (typed.isEmpty() || (typedWasItem && channelEdit->findText(typed) < 0)) {
            if (result.channels.isEmpty())
                channelEdit->setText(QString());
            else
                channelEdit->setCurrentIndex(0);
        } else {
            channelEdit->setCurrentText(typed);
        }
    }
    RuntimeContext *ctx = context();
    // Listings that started by themselves, on attach or on an adapter change, stay silent; only a
    // requested one reports its outcome, with an error text taking precedence.
    if (!force || !ctx)
        return;
    QString notice = result.error;
    if (notice.isEmpty()) {
        if (adapter == CanAdapter::Zlg)
            notice = result.models.isEmpty() ? translated("未识别出具体型号，请手动选择；兼容卡可能没有型号信息")
                                             : translated("已识别型号；同型号多台设备请核对设备序号");
        else if (result.channels.isEmpty())
            notice = translated("没有找到 %1 通道").arg(adapter);
    }
    if (!notice.isEmpty())
        ctx->notify(translated("CAN 设备"), notice, QString(NotifyType::Info), 4000);
}

// Opens the calculator for Zlg models of the one timing kind for which its button is shown. A
// calculator still open from before is deleted first, so there is one at most.
void CanConfigCardWidget::showTimingCalculator()
{
    const CanSettings current = settings();
    const zlg::Model *model = current.adapter == CanAdapter::Zlg ? zlg::findModel(current.zlgModel) : nullptr;
    if (!model || model->timingKind != 0 || hasActiveChannel())
        return;
    if (calculator)
        calculator->deleteLater();
    auto *dialog = new CanTimingDialog(current, visibleWindow(this));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    calculator = dialog;
    const QString openedFor = current.zlgModel;
    QPointer<CanConfigCardWidget> self(this);
    connect(dialog, &QDialog::accepted, this, [this, dialog, openedFor] {
        // The dialog doesn't block, so the adapter, the model or the connection may have changed
        // by the time it is accepted. A timing worked out for one model isn't written into the
        // settings of another.
        if (selectedValue(adapterCombo) != CanAdapter::Zlg || selectedValue(zlgModelCombo) != openedFor
            || hasActiveChannel())
            return;
        customTimingEdit->setText(dialog->selectedTiming());
    });
    dialog->open();
}

// Writes only what differs. The overview is refreshed four times a second while connected, and
// needless updates would trigger layout work each time.
void CanConfigCardWidget::setLabelText(LumoraQt::CaptionLabel *label, const QString &text, const QString &toolTip)
{
    if (label->text() != text)
        label->setText(text);
    if (label->toolTip() != toolTip)
        label->setToolTip(toolTip);
}

// Shows the status, frame counters and estimated load of the single link. It returns without a
// change unless the link is connected, so the timer and the bus state signal may call it freely.
void CanConfigCardWidget::showConnection()
{
    if (!singleLink || !singleLink->isConnected())
        return;
    // 1.
    QString status = translated("已连接");
    if (singleLink->lastBusState() != CanBusState::Normal) {
        const QString state = canBusStateText(singleLink->lastBusState());
        if (!state.isNull())
            status += kCanCardDot + state;
    }
    // 2.
    QString counters = translated("收 %1").arg(count(singleLink->receivedFrames)) + kCanCardDot
                       + translated("发 %1").arg(count(singleLink->sentFrames));
    if (const std::optional<double> load = singleLink->busLoadPercent())
        counters += translated(" · 估算负载 %1%").arg(QString::number(*load, 'f', 1));
    // 3.
    if (statusText != status || !connected)
        setConnectedUi(true, status, QString());
    if (countersLabel->text() != counters || countersLabel->isHidden())
        showCounters(counters);
}

// The text is stored because the lifecycle signal that follows a failed attempt would otherwise
// overwrite it; toggleConnection() clears it for the next attempt.
void CanConfigCardWidget::showFailure(const QString &text)
{
    lastFailure = text;
    setConnectedUi(false, translated("连接失败"), text);
    showCounters(QString());
}

void CanConfigCardWidget::showCounters(const QString &text)
{
    if (countersLabel->text() != text)
        countersLabel->setText(text);
    const bool visible = !text.isEmpty();
    // True exactly when the label has to flip: hidden with text to show, or shown with none.
    // isHidden() is used because isVisible() is also false when just the surrounding page is
    // hidden. The height is recalculated only on a flip.
    if (countersLabel->isHidden() == visible) {
        countersLabel->setVisible(visible);
        updateMinimumHeight();
    }
}

// Creates one row per entry, in list order, so overviewLabels[i] belongs to channelsInUse[i]. The
// texts are left empty for showChannels() to fill.
void CanConfigCardWidget::rebuildChannelOverview()
{
    QLayout *layout = overview->layout();
    // takeAt() hands over the layout item but not its widget, so both are deleted here. The label
    // pointers in overviewLabels point into those rows and are cleared right after the loop.
    while (QLayoutItem *item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    overviewLabels.clear();
    for (const CanChannelTarget &target : std::as_const(channelsInUse)) {
        auto *row = new QWidget(overview);
        row->setObjectName(target.id);
        auto *name = new LumoraQt::CaptionLabel(row);
        name->setTextFormat(Qt::PlainText);
        // A long channel name is cut off instead of widening the card; showChannels() puts the
        // full name in the tool tip.
        name->setSizePolicy(QSizePolicy::Ignored, name->sizePolicy().verticalPolicy());
        auto *status = new LumoraQt::CaptionLabel(row);
        status->setTextFormat(Qt::PlainText);
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(6);
        rowLayout->addWidget(name, 1);
        rowLayout->addWidget(status, 0);
        layout->addWidget(row);
        row->show();
        overviewLabels.append(qMakePair(name, status));
    }
}

QString CanConfigCardWidget::channelStatusText(int index, bool withLoad) const
{
    switch (channelState(index)) {
    case 1:
        return translated("正在连接");
    case 3:
        return translated("正在断开");
    case 4:
        return translated("连接失败");
    // Only the connected state goes on past the switch, and it implies a valid session, so the
    // access below needs no index check of its own.
    case 2:
        break;
    default:
        return translated("未连接");
    }
    CanLink *link = sessions[index].link;
    QString text = translated("收 %1").arg(count(link->receivedFrames)) + kCanCardDot + translated("发 %1").arg(count(link->sentFrames));
    if (link->lastBusState() != CanBusState::Normal) {
        const QString state = canBusStateText(link->lastBusState());
        if (!state.isNull())
            text += kCanCardDot + state;
    }
    if (withLoad) {
        if (const std::optional<double> load = link->busLoadPercent())
            text += translated(" · 估算负载 %1%").arg(QString::number(*load, 'f', 1));
    }
    return text;
}

// Refreshes the overview rows, the overall status, the common button and the timer from the state
// of all channels. It compares before it writes, so calling it when nothing has changed is cheap.
void CanConfigCardWidget::showChannels()
{
    int connectedCount = 0;
    bool connecting = false;
    bool disconnecting = false;
    bool anyCanConnect = false;
    QStringList busStates;
    QStringList errors;
    for (int i = 0; i < channelsInUse.size(); ++i) {
        // 1. to 3.
        const int state = channelState(i);
        connectedCount += state == 2 ? 1 : 0;
        connecting = connecting || state == 1;
        disconnecting = disconnecting || state == 3;
        anyCanConnect = anyCanConnect || canConnectChannel(i);
        // State 2 is only returned for an existing session, which is why sessions[i] may be used
        // here although the loop runs over channelsInUse.
        if (state == 2 && sessions[i].link->lastBusState() != CanBusState::Normal) {
            const QString busState = canBusStateText(sessions[i].link->lastBusState());
            if (!busState.isNull())
                busStates.append(channelsInUse[i].id + QLatin1Char(' ') + busState);
        }
        const QString error = channelError(i);
        if (!error.isEmpty())
            errors.append(canChannelLabel(channelsInUse[i]) + kCanCardDot + error);
        // 4.
        if (i < overviewLabels.size()) {
            const QString name = canChannelLabel(channelsInUse[i]) + kCanCardDot + canChannelRateText(channelSettings(i));
            setLabelText(overviewLabels[i].first, name, name);
            setLabelText(overviewLabels[i].second, channelStatusText(i, false), error);
        }
    }
    const int total = int(channelsInUse.size());
    // 1.
    QString status;
    // The first match wins: closing, opening, connected, failed, idle. With 3 channels, 2
    // connected and 1 failed, the status reads 2/3 connected and the failure appears only in the
    // detail text.
    if (connecting || disconnecting)
        status = translated(disconnecting ? "正在断开" : "正在连接");
    else if (connectedCount > 0)
        status = translated("已连接 %1/%2").arg(connectedCount).arg(total);
    else if (!errors.isEmpty())
        status = translated("连接失败");
    else
        status = translated("未连接");
    if (!busStates.isEmpty())
        status += kCanCardDot + busStates.join(kCanCardDot);
    // 2. and 3.
    const QString detail = errors.isEmpty() ? status : errors.join(QLatin1Char('\n'));
    if (statusText != status || detailText != detail || connected != (connectedCount > 0))
        setConnectedUi(connectedCount > 0, status, detail);
    // 4.
    const bool allConnected = total > 0 && connectedCount == total;
    const QString buttonText = translated(allConnected ? "全部断开" : "全部连接");
    if (connectButton->text() != buttonText)
        connectButton->setText(buttonText);
    // With a context, the button waits until no channel is opening or closing and there is
    // something to do: all connected, or at least one that can be opened. Without a context it
    // stays enabled.
    connectButton->setEnabled(!context() || (!connecting && !disconnecting && (allConnected || anyCanConnect)));
    // 5.
    if (connectedCount > 0) {
        if (!refreshTimer->isActive())
            refreshTimer->start();
    } else {
        refreshTimer->stop();
    }
    // 6.
    Q_EMIT channelsChanged();
}

} // namespace tmsl
