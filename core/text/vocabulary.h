#pragma once

// Words stored in project files or used as property keys. They are compared code unit by code
// unit and never translated on disk. The namespaces are the owners' own: their headers add the
// functions of the topic.

#include "core/text/word.h"

namespace tmsl {

// Widget type names the code itself looks for; the catalogue holds the full list.
namespace WidgetType {
inline constexpr Word BmsCellMatrix = u"BmsCellMatrix";
inline constexpr Word CanConfigCard = u"CanConfigCard";
inline constexpr Word CanMonitor = u"CanMonitor";
inline constexpr Word ComboBox = u"ComboBox";
inline constexpr Word Cylinder = u"Cylinder";
inline constexpr Word DataSendCard = u"DataSendCard";
inline constexpr Word DcPowerSupply = u"DcPowerSupply";
inline constexpr Word DataTable = u"DataTable";
inline constexpr Word DigitalTimingChart = u"DigitalTimingChart";
inline constexpr Word FlowPipe = u"FlowPipe";
inline constexpr Word GaugeMeter = u"GaugeMeter";
inline constexpr Word LEDIndicator = u"LEDIndicator";
inline constexpr Word LineEdit = u"LineEdit";
inline constexpr Word ModbusSlaveTable = u"ModbusSlaveTable";
inline constexpr Word Motor = u"Motor";
inline constexpr Word MqttConfigCard = u"MqttConfigCard";
inline constexpr Word NumericDisplay = u"NumericDisplay";
inline constexpr Word ProgressBar = u"ProgressBar";
inline constexpr Word PushButton = u"PushButton";
inline constexpr Word RealtimeChart = u"RealtimeChart";
inline constexpr Word RotaryEncoder = u"RotaryEncoder";
inline constexpr Word S7ConfigCard = u"S7ConfigCard";
inline constexpr Word SerialConfigCard = u"SerialConfigCard";
inline constexpr Word Slider = u"Slider";
inline constexpr Word SpinBox = u"SpinBox";
inline constexpr Word StatusWordPanel = u"StatusWordPanel";
inline constexpr Word TabWidget = u"TabWidget";
inline constexpr Word TcpConfigCard = u"TcpConfigCard";
inline constexpr Word ToggleSwitch = u"ToggleSwitch";
inline constexpr Word TractionBattery = u"TractionBattery";
inline constexpr Word UdpConfigCard = u"UdpConfigCard";
} // namespace WidgetType

namespace ParseMode {
inline constexpr Word None = u"未绑定";
inline constexpr Word DataPoint = u"工程数据点";
inline constexpr Word KeyValue = u"键值匹配";
inline constexpr Word JsonPath = u"JSON路径";
inline constexpr Word HexBytes = u"HEX字节提取";
inline constexpr Word S7 = u"S7";
inline constexpr Word Modbus = u"Modbus";
inline constexpr Word CanSignal = u"CAN信号";
inline constexpr Word CanField = u"CAN 信号名称";
} // namespace ParseMode

namespace ButtonTrigger {
inline constexpr Word Click = u"单击发送";
inline constexpr Word Press = u"按下即发";
inline constexpr Word Momentary = u"按住点动";
} // namespace ButtonTrigger

namespace CommandEncoder {
inline constexpr Word SendInterval = u"sendIntervalMs";
inline constexpr Word SendValueExpression = u"sendValueExpression";
inline constexpr Word ValueExpression = u"valueExpression";
} // namespace CommandEncoder

namespace TimingSource {
inline constexpr Word Property = u"timingSource";
inline constexpr Word Channels = u"逐路绑定";
inline constexpr Word StateWord = u"状态字";
} // namespace TimingSource

namespace CanByteOrder {
inline constexpr Word Intel = u"Intel";
inline constexpr Word MotorolaMsb = u"Motorola MSB";
inline constexpr Word MotorolaLsb = u"Motorola LSB";
} // namespace CanByteOrder

namespace ModbusArea {
inline constexpr Word HoldingRegisters = u"保持寄存器";
inline constexpr Word HoldingRegisterBit = u"保持寄存器位";
} // namespace ModbusArea

namespace ModbusPoll {
inline constexpr Word EnableParameter = u"mbPollEnableParameter";
inline constexpr Word PeriodParameter = u"mbPollPeriodParameter";
} // namespace ModbusPoll

namespace CanTransportMode {
inline constexpr Word Off = u"关闭";
inline constexpr Word J1939 = u"J1939";
inline constexpr Word Gb27930 = u"GB/T 27930";
inline constexpr Word IsoTp = u"ISO-TP";
} // namespace CanTransportMode

namespace LinkParser {
inline constexpr Word Inherit = u"项目设置";
inline constexpr Word HexGroup = u"hex_group";
inline constexpr Word GroupTemplates = u"templates";
} // namespace LinkParser

namespace FrameTemplates {
inline constexpr Word ReceiveId = u"receiveFrameTemplateId";
inline constexpr Word ReceiveIds = u"receiveFrameTemplateIds";
inline constexpr Word SendId = u"sendFrameTemplateId";
inline constexpr Word SendFieldsEnabled = u"sendUseTemplateFields";
inline constexpr Word SendBindings = u"sendFrameFieldBindings";
inline constexpr Word SendSequence = u"sendFrameSequence";
inline constexpr Word SendValueField = u"sendFrameField";
inline constexpr Word SendDefaults = u"sendDefaults";
inline constexpr Word SendRequired = u"sendRequiredFields";
} // namespace FrameTemplates

// Property keys naming the data point that a command writes.
inline constexpr Word ModbusWritePoint = u"mbWritePoint";
inline constexpr Word S7WritePoint = u"s7WritePoint";

namespace AutomationTrigger {
inline constexpr Word Startup = u"startup";
inline constexpr Word Shutdown = u"shutdown";
inline constexpr Word PageEnter = u"pageEnter";
inline constexpr Word PageLeave = u"pageLeave";
inline constexpr Word ConditionRising = u"conditionRising";
inline constexpr Word ConditionFalling = u"conditionFalling";
inline constexpr Word Periodic = u"periodic";
} // namespace AutomationTrigger

namespace AutomationActionKind {
inline constexpr Word SetParameter = u"setParameter";
inline constexpr Word WritePoint = u"writePoint";
inline constexpr Word TriggerButton = u"triggerButton";
} // namespace AutomationActionKind

namespace IsoTp {
inline constexpr Word DefaultPairs = u"7E0:7E8\n7DF:7E8-7EF\n18DA";
} // namespace IsoTp

namespace IsoTpPadding {
inline constexpr Word None = u"不填充";
inline constexpr Word PadAA = u"0xAA";
inline constexpr Word Pad00 = u"0x00";
inline constexpr Word PadFF = u"0xFF";
inline constexpr Word PadCC = u"0xCC";
} // namespace IsoTpPadding

namespace IsoTpRole {
inline constexpr Word Passive = u"仅监听";
inline constexpr Word Tester = u"诊断仪 (Tester)";
inline constexpr Word Ecu = u"模拟节点 (ECU)";
} // namespace IsoTpRole

namespace CanAdapter {
inline constexpr Word Pcan = u"PCAN";
inline constexpr Word Zlg = u"ZLG";
inline constexpr Word SocketCan = u"SocketCAN";
inline constexpr Word Slcan = u"slcan";
inline constexpr Word Virtual = u"虚拟 CAN";
} // namespace CanAdapter

namespace ManualCommand {
inline constexpr Word Text = u"文本";
inline constexpr Word Hex = u"HEX";
inline constexpr Word Can = u"CAN";
} // namespace ManualCommand

inline constexpr Word kLanguageAuto = u"Auto";
inline constexpr Word kLanguageChinese = u"zh_CN";
inline constexpr Word kLanguageEnglish = u"en_US";

// Keys of the project document's send-configuration step.
namespace ProjectSendKeys {
inline constexpr Word CommandMode = u"commandMode";
inline constexpr Word SendConfiguration = u"sendConfiguration";
inline constexpr Word RequiresNewSender = u"requiresSendConfiguration";
} // namespace ProjectSendKeys

// "cardStyle" of cards and numeric displays; any other word paints as Standard.
namespace CardStyle {
inline constexpr Word Standard = u"标准";
inline constexpr Word Outlined = u"描边";
inline constexpr Word Transparent = u"透明";
} // namespace CardStyle

// "navigationStyle" of page containers; any other word means Classic.
namespace NavigationStyle {
inline constexpr Word Classic = u"经典选项卡";
inline constexpr Word Underline = u"下划线导航";
inline constexpr Word Segmented = u"分段导航";
inline constexpr Word Document = u"文档页签";
} // namespace NavigationStyle

} // namespace tmsl
