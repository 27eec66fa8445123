#include "widgets/widget_factory.h"

#include "core/catalog/industrial_catalog.h"
#include "core/catalog/widget_meta.h"
#include "core/catalog/widget_properties.h"
#include "core/text/translation.h"
#include "core/text/vocabulary.h"
#include "kit/label/label.h"
#include "kit/style_sheet.h"
#include "widgets/alarm_widgets.h"
#include "widgets/can/can_monitor_widget.h"
#include "widgets/cards/can_channels_view.h"
#include "widgets/cards/can_config_card.h"
#include "widgets/cards/data_recv_card.h"
#include "widgets/cards/data_send_card.h"
#include "widgets/cards/link_cards.h"
#include "widgets/cards/s7_config_card.h"
#include "widgets/charts/digital_timing_chart.h"
#include "widgets/charts/realtime_chart.h"
#include "widgets/containers/container_widgets.h"
#include "widgets/controls/button_widgets.h"
#include "widgets/controls/edit_widgets.h"
#include "widgets/controls/gauge_widgets.h"
#include "widgets/controls/slider_spin_label.h"
#include "widgets/data/log_box.h"
#include "widgets/display_widgets.h"
#include "widgets/industrial/industrial_widget.h"
#include "widgets/tables/data_table.h"
#include "widgets/tables/modbus_slave_table.h"
#include "widgets/views/tcp_connections_view.h"

#include <QHash>
#include <QJsonValue>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <functional>

#include <optional>

namespace tmsl {

namespace {

using WidgetMaker = std::function<HmiWidget *(const WidgetMeta &meta, QWidget *parent)>;

template <class Widget>
HmiWidget *make(const WidgetMeta &meta, QWidget *parent)
{
    return new Widget(meta, parent);
}

// One row per widget class, added with the class; the three layout types share one class.
const QHash<QString, WidgetMaker> &factoryTable()
{
    static const QHash<QString, WidgetMaker> table = [] {
        QHash<QString, WidgetMaker> rows;
        rows.insert(QStringLiteral("LineEdit"), make<LineEditWidget>);
        rows.insert(QStringLiteral("ComboBox"), make<ComboBoxWidget>);
        rows.insert(QStringLiteral("PushButton"), make<PushButtonWidget>);
        rows.insert(QStringLiteral("ToggleSwitch"), make<ToggleSwitchWidget>);
        rows.insert(QStringLiteral("NumericDisplay"), make<NumericDisplayWidget>);
        rows.insert(QStringLiteral("LEDIndicator"), make<LedWidget>);
        rows.insert(QStringLiteral("SerialConfigCard"), make<SerialConfigCardWidget>);
        rows.insert(QStringLiteral("TcpConfigCard"), make<TcpConfigCardWidget>);
        rows.insert(QStringLiteral("UdpConfigCard"), make<UdpConfigCardWidget>);
        rows.insert(QStringLiteral("MqttConfigCard"), make<MqttConfigCardWidget>);
        rows.insert(QStringLiteral("S7ConfigCard"), make<S7ConfigCardWidget>);
        rows.insert(QStringLiteral("CanConfigCard"), make<CanConfigCardWidget>);
        rows.insert(QStringLiteral("DataRecvCard"), make<DataRecvCardWidget>);
        rows.insert(QStringLiteral("LogBox"), make<LogBoxWidget>);
        rows.insert(QStringLiteral("DataSendCard"), make<DataSendCardWidget>);
        rows.insert(QStringLiteral("AlarmList"), make<AlarmListWidget>);
        rows.insert(QStringLiteral("AlarmBanner"), make<AlarmBannerWidget>);
        rows.insert(QStringLiteral("GaugeMeter"), make<GaugeWidget>);
        rows.insert(QStringLiteral("ProgressBar"), make<ProgressBarWidget>);
        rows.insert(QStringLiteral("ProgressRingDisplay"), make<ProgressRingWidget>);
        rows.insert(QStringLiteral("ImageDisplay"), make<ImageWidget>);
        rows.insert(QStringLiteral("TabWidget"), make<TabContainerWidget>);
        rows.insert(QStringLiteral("HBoxLayout"), make<BoxContainerWidget>);
        rows.insert(QStringLiteral("VBoxLayout"), make<BoxContainerWidget>);
        rows.insert(QStringLiteral("FlexLayout"), make<BoxContainerWidget>);
        rows.insert(QStringLiteral("GroupBox"), make<GroupBoxWidget>);
        rows.insert(QStringLiteral("CardContainer"), make<CardContainerWidget>);
        rows.insert(QStringLiteral("Separator"), make<SeparatorWidget>);
        rows.insert(QStringLiteral("Slider"), make<SliderWidget>);
        rows.insert(QStringLiteral("SpinBox"), make<SpinBoxWidget>);
        rows.insert(QStringLiteral("Label"), make<LabelWidget>);
        rows.insert(QStringLiteral("RealtimeChart"), make<RealtimeChartWidget>);
        rows.insert(QStringLiteral("DigitalTimingChart"), make<DigitalTimingChartWidget>);
        rows.insert(QStringLiteral("CanMonitor"), make<CanMonitorWidget>);
        rows.insert(QStringLiteral("DataTable"), make<DataTableWidget>);
        rows.insert(QStringLiteral("ModbusSlaveTable"), make<ModbusSlaveTableWidget>);
        return rows;
    }();
    return table;
}

// Every type of the industrial categories without a row shares one class.
const WidgetMaker &industrialMaker()
{
    static const WidgetMaker maker = make<IndustrialWidget>;
    return maker;
}

const WidgetMaker &placeholderMaker()
{
    static const WidgetMaker maker = make<PlaceholderWidget>;
    return maker;
}

// The registry never changes once filled, so each type's defaults are gathered once instead of
// key by key for every widget built.
const QJsonObject &defaultsOf(const WidgetMeta &meta)
{
    static QHash<const WidgetMeta *, QJsonObject> defaults;
    auto found = defaults.constFind(&meta);
    if (found == defaults.cend())
        found = defaults.insert(&meta, meta.defaultProperties());
    return *found;
}

// The type's defaults with the widget's own properties over them (9. included). Many widgets of a
// type carry the same few properties of their own (a canvas of displays that differ only in their
// bindings): they share one merged object. JSON values hold each number in one form (a whole
// double as an integer, no negative zero), so equal properties read back alike.
QJsonObject mergedProperties(const WidgetMeta &meta, const QJsonObject &normalized)
{
    struct Merged {
        QJsonObject own;
        QJsonObject merged;
    };
    static QHash<const WidgetMeta *, Merged> last;
    const auto found = last.constFind(&meta);
    if (found != last.cend() && found->own == normalized)
        return found->merged;
    QJsonObject merged = defaultsOf(meta);
    for (auto it = normalized.begin(); it != normalized.end(); ++it)
        merged.insert(it.key(), it.value());
    // 9. A widget that writes through a data point keeps no default Modbus function of its own.
    const QJsonValue writePoint = normalized.value(QLatin1StringView("mbWritePoint"));
    const QString writePointText = writePoint.isString() ? writePoint.toString() : writePoint.toVariant().toString();
    if (!writePointText.isEmpty() && !normalized.contains(QLatin1StringView("mbFunc")))
        merged.remove(QLatin1StringView("mbFunc"));
    last.insert(&meta, {normalized, merged});
    return merged;
}

} // namespace

HmiWidget *buildHmiWidget(const QString &type, const QJsonObject &properties, QWidget *parent,
                          const QString &assetBaseDir)
{
    // 1. to 4.
    const WidgetMeta *meta = WidgetRegistry::instance().find(type);
    if (!meta)
        return nullptr;
    // Only the widget's own classes run until it is done; its parts find their sheets once.
    const LumoraQt::SheetLookupBatch sheets;
    const WidgetMaker &fallback = isIndustrialCategory(meta->category) ? industrialMaker() : placeholderMaker();
    const QHash<QString, WidgetMaker> &table = factoryTable();
    const auto row = table.constFind(type);
    HmiWidget *widget = (row != table.cend() ? *row : fallback)(*meta, parent);
    // 5. and 6.
    widget->setObjectName(type);
    QSignalBlocker blocker(widget);
    // 7. The folder changes from empty, so apply() runs here on the type's defaults.
    if (!assetBaseDir.isEmpty())
        widget->setAssetBaseDir(assetBaseDir);
    const QJsonObject merged = mergedProperties(*meta, normalizedWidgetProperties(type, properties, QString()));
    // 10. and 11.
    widget->setProperties(merged);
    blocker.unblock();
    const QSize requested(meta->width, widget->fitsContentHeight() ? meta->minHeight : meta->height);
    widget->resize(widget->sizeForGeometry(requested));
    return widget;
}

namespace {

// The factory generation installHmiWidgetFactory made; any other factory may build other widgets.
std::optional<quint64> &installedGeneration()
{
    static std::optional<quint64> generation;
    return generation;
}

} // namespace

HmiWidgetFactory installHmiWidgetFactory()
{
    setTcpConnectionsDialogOpener([](TcpConfigCardWidget *card) -> QDialog * { return openTcpConnectionsDialog(card); });
    setCanChannelsDialogOpener([](CanConfigCardWidget *card) -> QDialog * { return openCanChannelsDialog(card); });
    HmiWidgetFactory previous = setHmiWidgetFactory(buildHmiWidget);
    installedGeneration() = hmiWidgetFactoryGeneration();
    return previous;
}

QJsonObject heightDecidingProperties(const QString &type, const QJsonObject &properties)
{
    if (installedGeneration() != hmiWidgetFactoryGeneration())
        return properties;
    const QList<QLatin1StringView> keys = linkCardLayoutProperties(type);
    if (keys.isEmpty())
        return properties;
    QJsonObject deciding;
    for (const QLatin1StringView key : keys) {
        const auto found = properties.constFind(key);
        if (found != properties.constEnd())
            deciding.insert(key, *found);
    }
    return deciding;
}

int clampTabIndex(int index, int count)
{
    const int last = count >= 2 ? count - 1 : 0;
    if (index < 0)
        return 0;
    return qMin(index, last);
}

PlaceholderWidget::PlaceholderWidget(const WidgetMeta &meta, QWidget *parent) : HmiWidget(meta, parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    m_label = new LumoraQt::CaptionLabel(this);
    // The display name is the project's own text.
    m_label->setTextFormat(Qt::PlainText);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setWordWrap(true);
    layout->addWidget(m_label);

    // The frame is the placeholder's alone: a selector-free sheet would frame the label as well.
    setAttribute(Qt::WA_StyledBackground, true);
    setProperty("tmslPlaceholder", true);
    setStyleSheet(QStringLiteral("*[tmslPlaceholder=\"true\"] { border: 1px dashed rgba(128, 128, 128, 0.5);"
                                 " border-radius: 6px; }"));
}

void PlaceholderWidget::apply()
{
    m_label->setText(translated(meta().displayName) + QLatin1Char('\n') + translated("此运行时尚未实现该控件类型"));
}

} // namespace tmsl
