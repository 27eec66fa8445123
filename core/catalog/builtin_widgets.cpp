#include "core/catalog/builtin_widgets_parts.h"

#include "core/catalog/industrial_catalog.h"
#include "core/encoder/command_encoder.h"
#include "core/text/vocabulary.h"

#include <algorithm>

namespace tmsl {

namespace catalogue {

// Built during static initialisation; the encoder answers from constant tables, so its lists are
// ready then.
const QStringList kCommandModes = {"文本", "HEX", "JSON", "Modbus", "CAN", "S7"};
const QStringList kHexTypes = CommandEncoder::hexDataTypes();
const QStringList kNumericTypes = {"uint8", "int8", "uint16", "int16", "uint32", "int32", "float32"};
const QStringList kByteOrders = {"大端(BE)", "小端(LE)"};
const QStringList kNewlines = {"无", "\\r\\n", "\\n", "\\r"};
const QStringList kAllFunctions = CommandEncoder::functionOptions({});
const QStringList kInputFunctions = CommandEncoder::functionOptions({3, 4, 5, 6, 16});
const QStringList kWriteFunctions = CommandEncoder::functionOptions({5, 6, 16});
const QStringList kNotifyTypes = {"成功", "信息", "警告", "错误"};
const QStringList kDisplayFormats = {"自动", "十进制", "十六进制(HEX)", "二进制(BIN)"};
const QStringList kDecimals = {"自动", "0", "1", "2", "3", "4", "5", "6"};
const QStringList kLinkParsers = {LinkParser::Inherit, "line", "hex", "modbus", "modbus_tcp", "modbus_ascii"};

PropDef definition(const QString &key, const QString &label, PropKind kind, const QJsonValue &defaultValue)
{
    PropDef def;
    def.key = key;
    def.label = label;
    def.kind = kind;
    def.defaultValue = defaultValue;
    return def;
}

PropDef command(const QString &key, const QString &label)
{
    return definition(key, label, PropKind::Command, QString());
}

PropDef text(const QString &key, const QString &label, const QString &defaultText)
{
    return definition(key, label, PropKind::Text, defaultText);
}

PropDef choice(const QString &key, const QString &label, const QString &defaultText, const QStringList &options)
{
    PropDef def = definition(key, label, PropKind::Choice, defaultText);
    def.options = options;
    return def;
}

PropDef unranged(const QString &key, const QString &label, double defaultValue)
{
    return definition(key, label, PropKind::Real, defaultValue);
}

PropDef boolean(const QString &key, const QString &label, bool defaultValue)
{
    return definition(key, label, PropKind::Boolean, defaultValue);
}

PropDef integer(const QString &key, const QString &label, qint64 defaultValue, double minimum, double maximum)
{
    PropDef def = definition(key, label, PropKind::Integer, defaultValue);
    def.minimum = minimum;
    def.maximum = maximum;
    return def;
}

PropDef str(const QString &key, const QString &label, const QString &defaultText)
{
    return definition(key, label, PropKind::String, defaultText);
}

PropDef rows(const QString &key, const QString &label, const QJsonArray &defaultRows, const Columns &columns)
{
    PropDef def = definition(key, label, PropKind::Rows, defaultRows);
    def.columns = columns;
    return def;
}

PropDef real(const QString &key, const QString &label, double defaultValue, double minimum)
{
    PropDef def = definition(key, label, PropKind::Real, defaultValue);
    def.minimum = minimum;
    def.maximum = 99999;
    return def;
}

PropDef color(const QString &key, const QString &label, const QString &defaultColor)
{
    return definition(key, label, PropKind::Color, defaultColor);
}

PropDef shownWhen(PropDef def, const QString &key, const QJsonArray &values, bool hideOnMatch)
{
    def.visibleKey = key;
    def.visibleValues = values;
    def.hideOnMatch = hideOnMatch;
    return def;
}

WidgetMeta meta(const QString &type, const QString &displayName, WidgetCategory category, const QString &icon,
                qint32 width, qint32 height, const QList<PropDef> &props, qint32 minWidth, qint32 minHeight)
{
    WidgetMeta result;
    result.type = type;
    result.displayName = displayName;
    result.category = category;
    result.icon = icon;
    result.width = width;
    result.height = height;
    result.props = props;
    result.resizable = true;
    result.minWidth = minWidth;
    result.minHeight = minHeight;
    result.container = false;
    return result;
}

QList<PropDef> hexFraming(const QStringList &types, const QString &defaultType, bool lineEndingFirst)
{
    const PropDef newline = choice("commandNewline", "换行符", kNewlines.at(1), kNewlines);
    QList<PropDef> group = {str("frameHeader", "帧头(HEX)", QString()), str("frameTail", "帧尾(HEX)", QString())};
    if (lineEndingFirst)
        group.append(newline);
    group.append(choice("dataType", "数据类型", defaultType, types));
    group.append(choice("byteOrder", "字节序", kByteOrders.first(), kByteOrders));
    if (!lineEndingFirst)
        group.append(newline);
    return group;
}

QList<PropDef> canCommand()
{
    return {
        str("canId", "CAN 报文", QString()).withHelp("can.signal-command"),
        boolean("canFd", "CAN FD 帧", false),
        integer("canCycle", "循环周期(ms)", 0, 0, 60000).withHelp("can.signal-command"),
    };
}

QList<PropDef> s7Command()
{
    const QJsonObject write = {
        {"address", "DB1.DBD4"}, {"dataType", "REAL"}, {"value", "1"}, {"onValue", "1"}, {"offValue", "0"},
    };
    return {str("commandTargetId", "发送连接", QString()), definition("s7Command", "S7 写入", PropKind::Rows, write)};
}

QList<PropDef> notification(const QString &switchLabel, const QString &defaultText, const QString &defaultLevel)
{
    return {
        boolean("notify", switchLabel, false),
        str("notifyTitle", "通知标题", "提示"),
        str("notifyContent", "通知内容", defaultText),
        choice("notifyType", "通知类型", defaultLevel, kNotifyTypes),
        integer("notifyDuration", "通知时长(ms)", 3000, 500, 30000),
    };
}

PropDef colorRanges()
{
    return rows("colorRanges", "区间颜色", QJsonArray(), {{"min", "下限（含）"}, {"color", "颜色"}})
        .withHelp("display.ranges");
}

namespace {

bool hasCommandMode(const WidgetMeta &meta)
{
    return meta.prop(u"commandMode") != nullptr;
}

// Where a widget sends: an existing target row is kept in place and gains the routing help; the
// endpoint always follows the target.
void addSendRouting(WidgetMeta &meta)
{
    const PropDef endpoint = str("commandEndpoint", "发送子通道", QString());
    const auto target = std::find_if(meta.props.begin(), meta.props.end(),
                                     [](const PropDef &def) { return def.key == u"commandTargetId"; });
    if (target != meta.props.end()) {
        target->help = QStringLiteral("data.routing");
        meta.props.insert(std::next(target), endpoint);
    } else {
        meta.props.append(str("commandTargetId", "发送连接", QString()).withHelp("data.routing"));
        meta.props.append(endpoint);
    }
    if (meta.type == WidgetType::PushButton || meta.type == WidgetType::DataSendCard)
        meta.props.append(integer(CommandEncoder::SendInterval, "发送间隔", 0, 0, 60000).withHelp("command.periodic"));
    meta.props.append(boolean("confirmBeforeSend", "下发前确认", false));
    meta.props.append(
        shownWhen(boolean("showSendConfirmationDetails", "确认时显示详情", false), "confirmBeforeSend", {true}));
}

void addReplyWait(WidgetMeta &meta)
{
    meta.props.append(boolean("waitForReply", "等待设备回复", false).withHelp("command.reply"));
    meta.props.append(integer("replyTimeoutMs", "回复超时(ms)", 1000, 10, 60000));
    meta.props.append(str("replyCanId", "回复报文 ID", QString()));
    meta.props.append(str("replySuccess", "成功条件", QString()));
    meta.props.append(str("replyFailure", "失败条件", QString()));
    meta.props.append(str("replySuccessText", "成功提示", "设置成功"));
    meta.props.append(str("replyFailureText", "失败提示", "设置失败"));
}

void addReceiveSource(WidgetMeta &meta)
{
    if (meta.type != WidgetType::ModbusSlaveTable)
        meta.props.prepend(str("sourceEndpoint", "来源子通道", QString()));
    meta.props.prepend(str("sourceCardId", "来源连接", QString()).withHelp("data.routing"));
}

void addAutoSave(WidgetMeta &meta)
{
    meta.props.append(boolean("autoSave", "自动保存", false).withHelp("can.monitor-modes"));
    meta.props.append(integer("autoSaveRows", "每文件行数", 100000, 1, 1000000).withHelp("can.monitor-modes"));
    meta.props.append(str("autoSaveDirectory", "自动保存目录", QString()).withHelp("can.monitor-modes"));
}

bool receivesFromSource(const WidgetMeta &meta)
{
    static const QStringList receivers = {"DataTable", "DataRecvCard", "LogBox", "CanMonitor", "ModbusSlaveTable"};
    return receivers.contains(meta.type);
}

// Rows that several types share by rule rather than by their own lists; the order of the steps
// decides where each row lands.
void addSharedRows(WidgetMeta &meta)
{
    if (meta.type == WidgetType::DigitalTimingChart) {
        meta.props.append(choice(TimingSource::Property, "绑定方式", TimingSource::StateWord,
                                 {TimingSource::StateWord, TimingSource::Channels})
                              .withHelp("chart.timing"));
        meta.props.append(chartSeriesProperties(true));
    }
    const bool sends = hasCommandMode(meta);
    if (sends || meta.type == WidgetType::DataSendCard)
        addSendRouting(meta);
    if (sends && meta.type != WidgetType::DataSendCard)
        addReplyWait(meta);
    if (receivesFromSource(meta))
        addReceiveSource(meta);
    if (meta.type == WidgetType::CanMonitor)
        addAutoSave(meta);
}

} // namespace

QList<WidgetMeta> assembleCatalogue(const QJsonArray &industrialCatalog)
{
    QList<WidgetMeta> all;
    all.append(basicWidgets());
    all.append(layoutWidgets());
    all.append(displayWidgets());
    all.append(chartWidgets());
    all.append(commWidgets());
    all.append(industrialWidgets(industrialCatalog));
    for (WidgetMeta &meta : all)
        addSharedRows(meta);
    return all;
}

} // namespace catalogue

QList<WidgetMeta> builtinWidgets()
{
    return catalogue::assembleCatalogue(industrialCatalog());
}

} // namespace tmsl
