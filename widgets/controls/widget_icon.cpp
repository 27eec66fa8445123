#include "widgets/controls/widget_icon.h"

#include "kit/icon.h"

#include <QHash>

namespace tmsl {

namespace {

const QHash<QString, QString> &ownWidgetIconTable()
{
    static const QHash<QString, QString> table{
        {QStringLiteral("button"), QStringLiteral("Button")},
        {QStringLiteral("text_field"), QStringLiteral("TextField")},
        {QStringLiteral("dropdown"), QStringLiteral("Dropdown")},
        {QStringLiteral("toggle"), QStringLiteral("Toggle")},
        {QStringLiteral("slider"), QStringLiteral("Slider")},
        {QStringLiteral("spin_box"), QStringLiteral("SpinBox")},
        {QStringLiteral("columns"), QStringLiteral("Columns")},
        {QStringLiteral("rows"), QStringLiteral("Rows")},
        {QStringLiteral("group_box"), QStringLiteral("GroupBox")},
        {QStringLiteral("tabs"), QStringLiteral("Tabs")},
        {QStringLiteral("card"), QStringLiteral("Card")},
        {QStringLiteral("led"), QStringLiteral("Led")},
        {QStringLiteral("seven_segment"), QStringLiteral("SevenSegment")},
        {QStringLiteral("progress_bar"), QStringLiteral("ProgressBar")},
        {QStringLiteral("progress_ring"), QStringLiteral("ProgressRing")},
        {QStringLiteral("table"), QStringLiteral("Table")},
        {QStringLiteral("serial_port"), QStringLiteral("SerialPort")},
        {QStringLiteral("panel_left"), QStringLiteral("PanelLeft")},
        {QStringLiteral("panel_left_on"), QStringLiteral("PanelLeftOn")},
        {QStringLiteral("panel_right"), QStringLiteral("PanelRight")},
        {QStringLiteral("panel_right_on"), QStringLiteral("PanelRightOn")},
    };
    return table;
}

constexpr int kWidgetIconKitCount = 175;

const QHash<QString, LumoraQt::LumoraIcon> &kitWidgetIconTable()
{
    static const QHash<QString, LumoraQt::LumoraIcon> table = [] {
        QHash<QString, LumoraQt::LumoraIcon> rows;
        rows.reserve(kWidgetIconKitCount);
        for (int value = 0; value < kWidgetIconKitCount; ++value) {
            const auto icon = static_cast<LumoraQt::LumoraIcon>(value);
            rows.insert(LumoraQt::iconName(icon), icon);
        }
        return rows;
    }();
    return table;
}

} // namespace

QIcon widgetIcon(const QString &name)
{
    const auto own = ownWidgetIconTable().constFind(name);
    if (own != ownWidgetIconTable().constEnd()) {
        const QString pattern = QStringLiteral(":/tamsel/widget_icons/%1_%2.svg");
        return LumoraQt::themedIcon(pattern.arg(*own, QStringLiteral("black")), pattern.arg(*own, QStringLiteral("white")));
    }
    const auto kit = kitWidgetIconTable().constFind(name);
    if (kit != kitWidgetIconTable().constEnd())
        return LumoraQt::icon(*kit, LumoraQt::Theme::Auto);
    return LumoraQt::icon(LumoraQt::LumoraIcon::Application, LumoraQt::Theme::Auto);
}

} // namespace tmsl
