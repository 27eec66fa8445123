// Chart and communication widget types, with the series rows of charts and the receive-parsing
// rows of connection cards.

#include "core/catalog/builtin_widgets_parts.h"

#include "core/can/can_settings.h"
#include "core/encoder/command_encoder.h"
#include "core/protocol/modbus_area.h"
#include "core/text/vocabulary.h"

namespace tmsl::catalogue {

// The flag chooses between two row sets under the same keys. A timing chart gets its own labels,
// up to 32 channels and the common and CAN rows; otherwise there are up to 8 curves and the S7,
// JSON, HEX and Modbus rows are added. The keys are shared, so renaming one affects both kinds of
// chart.
QList<PropDef> chartSeriesProperties(bool forTimingChart)
{
    // A source offered here needs its setting rows further down. The timing list has no S7, JSON,
    // HEX or Modbus entry, which is why those rows can be left out for it. It also lacks the
    // key-value mode, the default of the other list, so the default below has to depend on the
    // flag too.
    const QStringList sources =
        forTimingChart ? QStringList{ParseMode::None, ParseMode::CanField, ParseMode::CanSignal, ParseMode::DataPoint}
                       : QStringList{ParseMode::None,     ParseMode::DataPoint, ParseMode::KeyValue,
                                     ParseMode::JsonPath, ParseMode::HexBytes,  ParseMode::Modbus,
                                     ParseMode::CanField, ParseMode::CanSignal, ParseMode::S7};
    // Feeds two limits: the count runs from 1 to this number, and the index of the edited curve,
    // which starts at 0, from 0 to one less. With 8 curves the last index is 7, with 32 channels
    // it is 31.
    const int maxSeries = forTimingChart ? 32 : 8;

    QList<PropDef> props = {
        integer("curveCount", forTimingChart ? "通道数量" : "曲线数量", 1, 1, maxSeries),
        integer("currentCurve", forTimingChart ? "当前编辑通道" : "当前编辑曲线", 0, 0, maxSeries - 1),
        str("curveName", forTimingChart ? "通道名称" : "曲线名称", forTimingChart ? QString() : "曲线1"),
        choice("curveParseMode", forTimingChart ? "信号来源" : "解析模式",
               forTimingChart ? ParseMode::None : ParseMode::KeyValue, sources)
            .withHelp("data.binding"),
        str("curveSourceCardId", "来源连接", QString()).withHelp("data.routing"),
        str("curveSourceEndpoint", "来源子通道", QString()),
    };
    // The default is a single object, not an array of table rows, although the kind is Rows. Its
    // sample address and type agree in width: DBD addresses a double word of 32 bits, and REAL is
    // a 32-bit float.
    if (!forTimingChart)
        props.append(definition("curveS7", "S7 采集", PropKind::Rows,
                                QJsonObject{{"address", "DB1.DBD4"}, {"dataType", "REAL"}, {"period", 0}}));
    // Added for both kinds of chart under one key, with a label that fits the kind. It is appended
    // on its own so that it keeps its place between the S7 row and the rows for the other parse
    // modes.
    props.append(str("curveKey", forTimingChart ? "绑定字段" : "匹配键", QString()));
    // These rows belong to the parse modes that a timing chart does not list, so it would have no
    // use for them.
    if (!forTimingChart) {
        // value(0) gives the default for the register order and falls back to an empty string
        // should the list have no entries.
        const QStringList registerOrders = CommandEncoder::registerOrders();
        // The -1 defaults lie outside the real values: bits of a register run from 0 to 15, and a
        // function code or slave address in a byte from 0 to 255. A curve can thus be stored with
        // no bit and no filter chosen.
        props.append({
            str("curveJsonPath", "JSON路径", QString()),
            integer("curveByteOffset", "字节偏移", 0, 0, 9999),
            choice("curveDataType", "数据类型(HEX)", "float32", kNumericTypes),
            choice("curveByteOrder", "字节序(HEX)", kByteOrders.first(), kByteOrders),
            str("curveFrameHeader", "帧头(HEX)", QString()),
            str("curveFrameTail", "帧尾(HEX)", QString()),
            choice("curveMbArea", "寄存器区", ModbusArea::HoldingRegisters, ModbusArea::options()),
            integer("curveRegIndex", "寄存器地址", 0, 0, 65535).withHelp("modbus.addressing"),
            integer("curveMbBit", "位号", -1, -1, 15),
            choice("curveMbDataType", "数据类型(MB)", "uint16", CommandEncoder::dataTypes()),
            choice("curveMbRegOrder", "寄存器序(MB)", registerOrders.value(0), registerOrders),
            integer("curveMbFcFilter", "功能码过滤", -1, -1, 255),
            integer("curveMbSlaveFilter", "从站过滤", -1, -1, 255),
            integer("curveMbPeriod", "采集周期(ms)", 0, 0, 60000),
            str("curveMbPollEnableParameter", "自动读取开关参数", QString()),
            str("curveMbPollPeriodParameter", "采集周期参数", QString()),
        });
    }
    // Both source lists contain the CAN field and CAN signal modes, so these rows are added
    // outside the condition. Under the usual linear scaling, factor 1 and offset 0 leave a raw
    // value as it is: 37 stays 37. Those two rows are given no limits here, unlike the start bit
    // and the length.
    props.append({
        str("curveCanId", "CAN ID", QString()),
        str("curveCanPrefix", "匹配前缀(HEX)", QString()),
        integer("curveCanStartBit", "起始位", 0, 0, 32767),
        integer("curveCanBitLength", "长度", 8, 1, 2040),
        choice("curveCanByteOrder", "字节序(CAN)", CanByteOrder::Intel,
               {CanByteOrder::Intel, CanByteOrder::MotorolaMsb, CanByteOrder::MotorolaLsb}),
        boolean("curveCanSigned", "有符号", false),
        str("curveCanValueType", "数据类型", QString()),
        unranged("curveCanFactor", "因子", 1),
        unranged("curveCanOffset", "偏移", 0),
        str("curveExpression", "转换表达式", QString()).withHelp("data.expression"),
    });
    return props;
}

QList<WidgetMeta> chartWidgets()
{
    // The chart's own rows come first and the curve rows follow, so the editing rows of the curves
    // stay together at the end.
    QList<PropDef> realtime = {
        str("title", "标题", "实时曲线"),
        integer("displayPoints", "显示点数", 200, 10, 10000),
    };
    realtime.append(chartSeriesProperties(false));

    // The gauge rows are real numbers with -99999 as their lower limit, so a scale may begin below
    // zero, for instance at -40 for a temperature. No upper limit is passed.
    QList<PropDef> gauge = {str("title", "标题", "仪表"), str("unit", "单位", QString())};
    gauge.append(real("value", "当前值", 0, -99999));
    gauge.append(real("minimum", "最小值", 0, -99999));
    gauge.append(real("maximum", "最大值", 100, -99999));
    gauge.append(colorRanges());

    // Must equal the second option of "recordMode". It ties the column table and the row limit to
    // row-by-row recording, so with the default, which keeps the latest frame, both are hidden.
    const QJsonArray rowRecording = {"逐行记录"};
    // A condition names its controlling row by key, which is why "recordColumns" can stand ahead
    // of "recordMode". The longest interval, 86400000 ms, is one day: 24 x 60 x 60 x 1000.
    const QList<PropDef> table = {
        shownWhen(rows("recordColumns", "记录列", QJsonArray(), {{"field", "来源字段"}, {"label", "列标题"}}),
                  "recordMode", rowRecording),
        choice("recordMode", "记录方式", "最新一帧", {"最新一帧", "逐行记录"}).withHelp("data.recording"),
        choice("recordSource", "记录来源", "messages", {"messages", "points"}),
        integer("recordIntervalMs", "记录间隔(ms)", 0, 0, 86400000),
        str("recordTriggerPoint", "触发点", QString()),
        shownWhen(integer("maxRows", "最大行数", 500, 10, 50000), "recordMode", rowRecording),
    };

    const auto chart = WidgetCategory::Chart;
    return {
        meta("RealtimeChart", "实时曲线", chart, "market", 400, 280, realtime, 200, 150),
        meta("GaugeMeter", "仪表盘", chart, "speed_high", 180, 180, gauge, 80, 80),
        meta("DataTable", "数据表格", chart, "table", 350, 250, table, 200, 100),
    };
}

// Appended by the serial, TCP, UDP and MQTT cards below. The first three pass true and get the
// slave rows as well; MQTT passes false and keeps the parser, the point table and the polling
// rows.
QList<PropDef> linkParsing(bool withSlave)
{
    QList<PropDef> props = {
        choice("defaultParser", "默认解析模式", LinkParser::Inherit, kLinkParsers).withHelp("receive.framing"),
    };
    if (withSlave)
        props.append(choice("modbusRole", "Modbus 角色", "主站", {"主站", "从站"}).withHelp("modbus.addressing"));
    // Added whatever the flag says, so these keys exist on the cards without a role choice too.
    // The default slave stays within 1 to 247, the Modbus range for single devices.
    props.append({
        str("modbusMapFile", "Modbus 点表", QString()),
        integer("modbusPeriod", "默认轮询(ms)", 500, 10, 60000),
        integer("modbusTimeout", "响应超时(ms)", 1000, 10, 60000),
        integer("modbusSlave", "默认从站", 1, 1, 247),
    });
    // Holds what a card needs to answer as a slave: a delay, exception replies, the four register
    // areas and their starting values.
    if (withSlave) {
        props.append(integer("modbusDelay", "响应延时(ms)", 0, 0, 5000));
        props.append(boolean("modbusExceptions", "异常响应", true));
        // Plain character pointers let the table below be constexpr, which a QString member would
        // prevent.
        struct Area {
            const char *keyPart;
            const char *startLabel;
            const char *countLabel;
        };
        // One entry per Modbus data area. The order here is the order of the generated rows, and
        // "keyPart" becomes part of the stored keys, so changing it would cut existing projects
        // off from their saved values.
        static constexpr Area tables[] = {
            {"Co", "线圈起始", "线圈数量"},
            {"Di", "离散输入起始", "离散输入数量"},
            {"Hr", "保持寄存器起始", "保持寄存器数量"},
            {"Ir", "输入寄存器起始", "输入寄存器数量"},
        };
        // Yields two rows per area, eight in all. The entry "Hr", for example, gives the keys
        // "slaveHrStart" and "slaveHrCount".
        for (const Area &area : tables) {
            // The key parts are plain ASCII, so Latin-1 decoding reproduces them exactly.
            const QString part = QString::fromLatin1(area.keyPart);
            props.append(integer(QStringLiteral("slave%1Start").arg(part), area.startLabel, 0, 0, 65535));
            // The default count of 100 together with the default start of 0 covers addresses 0 to
            // 99. A count of 0 is allowed and leaves the area without addresses.
            props.append(integer(QStringLiteral("slave%1Count").arg(part), area.countLabel, 100, 0, 10000));
        }
        // A single text row serves all four areas, so it stands outside the loop.
        props.append(text("slaveInit", "初始值", QString()));
    }
    // Comes last with or without the slave rows. Its default is an empty object, though the kind
    // is Rows.
    props.append(definition("parserConfig", "帧格式", PropKind::Rows, QJsonObject()));
    return props;
}

namespace {

// This card does not call linkParsing(): it brings its own "period" and "timeout" keys and has no
// parser or Modbus rows. Port 102 is the standard port for ISO transport over TCP, which S7
// communication uses. The reconnect interval depends on a boolean row, so its condition holds true
// and not a text.
QList<PropDef> s7CardProperties()
{
    return {
        str("title", "标题", "S7 PLC"),
        str("host", "地址", "127.0.0.1"),
        integer("port", "端口", 102, 1, 65535),
        integer("rack", "机架", 0, 0, 7),
        integer("slot", "插槽", 1, 0, 31),
        integer("connectionType", "连接类型（1 PG / 2 OP / 3 Basic）", 1, 1, 3).withHelp("s7.addressing"),
        integer("period", "默认轮询(ms)", 500, 1, 60000),
        integer("timeout", "响应超时(ms)", 1000, 1, 60000),
        boolean("autoConnect", "自动连接", false),
        boolean("autoReconnect", "自动重连", true),
        shownWhen(integer("reconnectInterval", "重连间隔(ms)", 1000, 1, 60000), "autoReconnect", {true}),
    };
}

QList<PropDef> serialCardProperties()
{
    QList<PropDef> props = {
        str("title", "标题", "串口配置"),
        str("defaultPortName", "默认串口", QString()),
        choice("displayMode", "显示模式", "完整", {"完整", "简洁", "单行"}),
    };
    // The link rows go in between the title block and the line settings, so the order of these
    // appends is the order of the finished list.
    props.append(linkParsing(true));
    // The defaults form the common 115200 8N1 setting: one start bit, eight data bits and one stop
    // bit make 10 bits per byte, or 11520 bytes per second. The options are texts, which also lets
    // "1.5" stand among the stop bits.
    props.append({
        choice("defaultBaud", "默认波特率", "115200",
               {"9600", "19200", "38400", "57600", "115200", "230400", "460800", "921600"}),
        choice("defaultDatabits", "默认数据位", "8", {"5", "6", "7", "8"}),
        choice("defaultParity", "默认校验位", "None", {"None", "Even", "Odd", "Mark", "Space"}),
        choice("defaultStopbits", "默认停止位", "1", {"1", "1.5", "2"}),
        choice("defaultFlow", "默认流控制", "无", {"无", "RTS/CTS", "XON/XOFF", "DTR/DSR"}),
    });
    return props;
}

QList<PropDef> tcpCardProperties()
{
    // A target has a point table column of its own under the key "modbusMapFile". The card gets a
    // row with the same key from linkParsing(), so the two are told apart by where they are
    // stored, not by name.
    QList<PropDef> props = {
        str("title", "标题", "TCP 配置"),
        choice("displayMode", "显示模式", "完整", {"完整", "简洁"}),
        choice("defaultMode", "默认模式", "客户端", {"客户端", "服务端"}),
        str("defaultHost", "默认地址", "127.0.0.1"),
        integer("defaultPort", "默认端口", 8080, 1, 65535),
        shownWhen(rows("tcpTargets", "目标设备", QJsonArray(),
                       {{"name", "设备名称"}, {"host", "地址"}, {"port", "端口"}, {"modbusMapFile", "Modbus 点表"}})
                      .withHelp("tcp.targets"),
                  "defaultMode", {"服务端"}, true),
    };
    props.append(linkParsing(true));
    return props;
}

QList<PropDef> udpCardProperties()
{
    // The local port may be 0, by which a socket leaves the choice of a free port to the system.
    // The remote port starts at 1, since a datagram needs a real destination.
    QList<PropDef> props = {
        str("title", "标题", "UDP 配置"),
        choice("displayMode", "显示模式", "完整", {"完整", "简洁"}),
        integer("defaultLocalPort", "默认本地端口", 0, 0, 65535),
        str("defaultHost", "默认远程地址", "127.0.0.1"),
        integer("defaultPort", "默认远程端口", 8080, 1, 65535),
    };
    props.append(linkParsing(true));
    return props;
}

QList<PropDef> mqttCardProperties()
{
    // Port 1883 is the registered MQTT port without encryption and fits the TLS default of false.
    // The two rows are independent here: switching TLS on does not change the port row. The
    // default topics differ, so a new card does not subscribe to what it publishes.
    QList<PropDef> props = {
        str("title", "标题", "MQTT 配置"),
        choice("displayMode", "显示模式", "完整", {"完整", "简洁"}),
        str("defaultHost", "默认服务器", "127.0.0.1"),
        integer("defaultPort", "默认端口", 1883, 1, 65535),
        str("defaultClientId", "默认客户端ID", QString()),
        str("defaultUsername", "默认用户名", QString()),
        // A plain row of the file format; the editor masks it and keeps it out of logs.
        str("defaultPassword", "默认密码", QString()),
        str("defaultSubscribe", "默认订阅主题", "device/data"),
        str("defaultPublish", "默认发布主题", "device/cmd"),
        choice("defaultQos", "默认 QoS", "0", {"0", "1", "2"}),
        boolean("defaultTls", "默认启用 TLS", false),
    };
    // False leaves out the role choice and the slave rows.
    props.append(linkParsing(false));
    return props;
}

QList<PropDef> canCardProperties()
{
    // The default model in the row below is named by text, so it has to remain one of these
    // entries.
    const QStringList zlgModels = {
        "USBCAN-I",           "USBCAN-I+",     "USBCAN-I-mini", "USBCAN-II",     "USBCAN-II+",
        "USBCAN-E-U",         "USBCAN-E-mini", "USBCAN-2E-U",   "USBCAN-4E-U",   "USBCAN-8E-U",
        "USBCANFD-100U-mini", "USBCANFD-100U", "USBCANFD-200U", "USBCANFD-400U", "USBCANFD-800U",
    };
    // Several column keys, such as "canFd", "dbcFile" and "canTransport", repeat those of rows on
    // the card itself. A channel can therefore hold its own value beside the card's value, and
    // code that reads a key must know which of the two it wants.
    const Columns channelColumns = {
        {"id", "子通道"},
        {"name", "名称"},
        {"channel", "物理通道"},
        {"zlgChannel", "ZLG 通道"},
        {"bitrate", "波特率"},
        {"canFd", "CAN FD"},
        {"dataBitrate", "数据域波特率"},
        {"dbcFile", "DBC 文件"},
        {"canTransport", "多帧协议"},
        {"canLocalAddress", "本地节点地址"},
        {"canIsoTpRole", "ISO-TP 角色"},
    };
    // A sample point is a share of the bit time: with 16 time quanta per bit, 87.5% samples after
    // the 14th. Nominal and data phase have separate rate and sample point rows because CAN FD can
    // switch to a faster rate for the data. "canBrs" starts on while "canFd" starts off, and bit
    // rate switching exists in FD frames alone.
    return {
        str("title", "标题", "CAN 连接"),
        choice("displayMode", "显示模式", "完整", {"完整", "简洁"}),
        choice("defaultAdapter", "默认适配器", CanAdapter::Pcan,
               {CanAdapter::Pcan, CanAdapter::Zlg, CanAdapter::SocketCan, CanAdapter::Slcan, CanAdapter::Virtual}),
        choice("zlgModel", "ZLG 型号", "USBCANFD-200U", zlgModels),
        rows("canChannels", "多通道配置", QJsonArray(), channelColumns).withHelp("can.multichannel"),
        integer("defaultDeviceIndex", "ZLG 设备索引", 0, 0, 15),
        integer("defaultChannel", "ZLG 通道", 0, 0, 7),
        choice("defaultBitrate", "默认波特率", "500k", CanAdapter::nominalBitratePresets()),
        choice("defaultSamplePoint", "默认采样点", "87.5%", {"87.5%", "81.25%", "80%", "75%"}).withHelp("can.timing"),
        choice("zlgSamplePoint", "ZLG 采样点", "设备标准", {"设备标准", "87.5%", "81.25%", "80%", "75%"})
            .withHelp("can.timing"),
        boolean("canFd", "CAN FD", false),
        choice("canTransport", "多帧协议", CanTransportMode::Off,
               {CanTransportMode::Off, CanTransportMode::J1939, CanTransportMode::Gb27930, CanTransportMode::IsoTp})
            .withHelp("can.multiframe"),
        text("canIsoTpPairs", "ISO-TP 通道配对", IsoTp::DefaultPairs).withHelp("can.multiframe"),
        choice("canIsoTpRole", "ISO-TP 角色", IsoTpRole::Tester,
               {IsoTpRole::Tester, IsoTpRole::Ecu, IsoTpRole::Passive})
            .withHelp("can.multiframe"),
        choice("canIsoTpPadding", "ISO-TP 填充字节", IsoTpPadding::PadCC,
               {IsoTpPadding::PadCC, IsoTpPadding::PadFF, IsoTpPadding::Pad00, IsoTpPadding::PadAA, IsoTpPadding::None})
            .withHelp("can.multiframe"),
        str("canLocalAddress", "本地节点地址", QString()).withHelp("can.multiframe"),
        integer("canTpIntervalMs", "多帧包间隔(ms)", 50, 0, 200).withHelp("can.multiframe"),
        choice("defaultDataBitrate", "数据域波特率", "2M", CanAdapter::dataBitratePresets()),
        choice("defaultDataSamplePoint", "数据域采样点", "75%", {"75%", "80%"}).withHelp("can.timing"),
        boolean("canBrs", "加速 (BRS)", true),
        str("customTiming", "自定义位时序", QString()).withHelp("can.timing"),
        str("zlgCustomTiming", "ZLG 自定义位时序", QString()).withHelp("can.timing"),
        boolean("listenOnly", "只听模式", false),
        boolean("autoRecover", "总线关闭自动恢复", false).withHelp("can.recovery"),
        boolean("termination", "终端电阻", false),
        str("dbcFile", "DBC 文件", QString()).withHelp("can.signal-definitions"),
        text("canSignals", "CAN 信号", QString()).withHelp("can.signal-definitions"),
        str("canFilter", "接收过滤", QString()).withHelp("can.receive-filter"),
        text("canTxInitialState", "发送初值映射", QString()).withHelp("can.initial-state"),
        integer("canTxInitialMaxAge", "初值反馈最大间隔(ms)", 2000, 1, 60000).withHelp("can.initial-state"),
    };
}

QList<PropDef> sendCardProperties()
{
    // The doubled backslashes store the visible characters: "\\r\\n" is a text of four characters,
    // not a carriage return and a line feed. Whoever reads this row has to translate it before
    // sending.
    return {
        str("title", "标题", "数据发送"),
        shownWhen(str("placeholder", "提示文字", "输入要发送的数据..."), "commandMode", {ManualCommand::Can.toString()},
                  true),
        choice("commandMode", "数据格式", ManualCommand::Text,
               {ManualCommand::Text, ManualCommand::Hex, ManualCommand::Can}),
        choice("commandNewline", "换行符", "\\r\\n", {"无", "\\r\\n", "\\n", "\\r"}),
    };
}

QList<PropDef> canMonitorProperties()
{
    return {
        choice("displayMode", "显示模式", "按 ID 汇总", {"按 ID 汇总", "滚动日志"}).withHelp("can.monitor-modes"),
        integer("maxMessages", "显示行数", 1000, 1, 50000),
        boolean("autoScroll", "自动滚动", true).withHelp("can.monitor-modes"),
        boolean("showSignals", "显示信号", false),
        boolean("showFilter", "显示筛选", true),
    };
}

// The format row is tied to the two register areas, because coils and discrete inputs are single
// bits with no sign or hexadecimal form to choose. A register holding 65535 reads as 65535
// unsigned, -1 signed and FFFF in hexadecimal. The default area is one of the two, so the row is
// visible at first.
QList<PropDef> slaveTableProperties()
{
    return {
        choice("mbArea", "区", ModbusArea::HoldingRegisters, ModbusArea::options()),
        shownWhen(choice("displayFormat", "显示格式", "无符号", {"无符号", "有符号", "十六进制"}), "mbArea",
                  {ModbusArea::HoldingRegisters.toString(), "输入寄存器"}),
    };
}

} // namespace

QList<WidgetMeta> commWidgets()
{
    const auto comm = WidgetCategory::Communication;
    // The receive card and the log box have so few rows that they are written in place. Both use
    // the key "maxLines" but start at different values, 1000 and 500.
    return {
        meta("S7ConfigCard", "S7 连接卡片", comm, "globe", 420, 240, s7CardProperties(), 380, 50),
        meta("SerialConfigCard", "串口配置卡片", comm, "serial_port", 360, 320, serialCardProperties(), 200, 50),
        meta("TcpConfigCard", "TCP 配置卡片", comm, "globe", 360, 250, tcpCardProperties(), 240, 50),
        meta("UdpConfigCard", "UDP 配置卡片", comm, "wifi", 360, 220, udpCardProperties(), 240, 50),
        meta("MqttConfigCard", "MQTT 配置卡片", comm, "cloud", 380, 390, mqttCardProperties(), 260, 50),
        meta("CanConfigCard", "CAN 配置卡片", comm, "car", 380, 270, canCardProperties(), 240, 50),
        meta("DataSendCard", "数据发送卡片", comm, "send", 350, 140, sendCardProperties(), 240, 100),
        meta("DataRecvCard", "数据接收卡片", comm, "download", 350, 250,
             {str("title", "标题", "数据接收"), integer("maxLines", "最大行数", 1000, 50, 50000)}, 240, 120),
        meta("LogBox", "日志显示框", comm, "document", 400, 200, {integer("maxLines", "最大行数", 500, 50, 50000)}, 200,
             80),
        meta("CanMonitor", "报文监视", comm, "view", 560, 280, canMonitorProperties(), 240, 100),
        meta("ModbusSlaveTable", "从站寄存器表", comm, "table", 260, 300, slaveTableProperties(), 160, 120),
    };
}

} // namespace tmsl::catalogue
