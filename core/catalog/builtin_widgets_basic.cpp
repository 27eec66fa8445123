// Basic, layout and display widget types.

#include "core/catalog/builtin_widgets_parts.h"

#include "core/encoder/command_encoder.h"
#include "core/text/vocabulary.h"

namespace tmsl::catalogue {

namespace {

// The send rows that every sending basic widget carries, built once per catalogue and copied.
struct SharedSendRows {
    PropDef commandMode;
    PropDef commandTemplate;
    PropDef commandJsonNewline;
    // The range 1 to 247 is the one Modbus gives to single devices; address 0 means broadcast and
    // is kept out.
    PropDef mbSlave;
    // The toggle switch does not take this row. It builds its own under the same "mbAddress" key
    // with another label, so adding this one there too would give that widget two rows with one
    // key.
    PropDef mbAddress;
    PropDef mbDataType;
    PropDef mbRegOrder;
    // The push button is the sole user of this row; registerWriteRows() and the toggle switch
    // leave it out, so a change here reaches one widget.
    PropDef mbValue;
};

// The braced return fills SharedSendRows by position, and its members share one type. The
// initialisers must therefore follow the member order: swapping two of them still compiles and
// would put, for example, the register order where the data type belongs.
SharedSendRows sharedSendRows()
{
    // Fetched once because it supplies both the choices and, through value(0), the default. On an
    // empty list value(0) yields an empty string, while first() requires at least one entry.
    const QStringList registerOrders = CommandEncoder::registerOrders();
    return {
        choice("commandMode", "发送模式", kCommandModes.first(), kCommandModes).withHelp("command.templates"),
        str("commandTemplate", "发送模板", "{value}").withHelp("can.signal-command"),
        choice("commandJsonNewline", "换行符", kNewlines.first(), kNewlines),
        integer("mbSlave", "从站地址", 1, 1, 247),
        integer("mbAddress", "寄存器地址", 0, 0, 65535).withHelp("modbus.addressing"),
        choice("mbDataType", "数据类型", "uint16", CommandEncoder::dataTypes()),
        choice("mbRegOrder", "寄存器序", registerOrders.value(0), registerOrders),
        str("mbValue", "Modbus 参数", "1"),
    };
}

// The Modbus write, CAN message and S7 write rows of the line edit, the selection widget, the slider
// and the spin box; only their function lists differ.
QList<PropDef> registerWriteRows(const SharedSendRows &shared, const QStringList &functions)
{
    // The default function code is fixed text while the choices come from the caller, so a list
    // passed in should contain exactly this entry. Changing the wording in one place means
    // changing it in the other.
    QList<PropDef> props = {shared.mbSlave, choice("mbFunc", "功能码", "06 写单寄存器", functions)};
    props.append({shared.mbAddress, shared.mbDataType, shared.mbRegOrder});
    props.append(canCommand());
    props.append(s7Command());
    return props;
}

// The button assembles its Modbus rows itself instead of calling registerWriteRows(), because it
// also carries a bit number, separate bit actions for press and release, and a value row. Its
// function row starts at a read (03), where the widgets that use registerWriteRows() start at a
// single register write (06).
QList<PropDef> pushButtonProperties(const SharedSendRows &shared)
{
    // Serves both the press and the release row. Press takes its default by position and release
    // names its default by text, so reordering the list moves the first default but not the
    // second.
    const QStringList bitActions = CommandEncoder::bitActions();
    // In "commandInputs" the empty array is the starting table and the pairs after it are its
    // columns, stored key first and label second. One table row thus links an input to a data
    // type, a template variable and a conversion expression.
    QList<PropDef> props = {
        str("text", "文本", "按钮"),
        choice("buttonStyle", "按钮风格", "标准", {"标准", "强调", "轻量", "描边"}).withHelp("widget.appearance"),
        boolean("enabled", "启用", true),
        choice("triggerMode", "触发方式", ButtonTrigger::Click,
               {ButtonTrigger::Click, ButtonTrigger::Momentary, ButtonTrigger::Press}),
        shared.commandMode,
        rows("commandInputs", "输入列表", QJsonArray(),
             {{"inputId", "输入框"},
              {"dataType", "数据类型"},
              {"variable", "模板变量"},
              {CommandEncoder::ValueExpression, "发送数值换算"}}),
        command("command", "发送内容"),
        command("releaseCommand", "松开发送内容"),
        shared.commandTemplate,
        shared.commandJsonNewline,
    };
    props.append(hexFraming(kHexTypes, "HEX字符串", false));
    // The bits of a 16-bit register are numbered 0 to 15, so the default of -1 names no bit.
    props.append({
        shared.mbSlave,
        choice("mbFunc", "功能码", "03 读保持寄存器", kAllFunctions),
        shared.mbAddress,
        integer("mbBit", "位号", -1, -1, 15),
        choice("mbBitAction", "位操作", bitActions.value(0), bitActions),
        choice("releaseMbBitAction", "松开位操作", "复位", bitActions),
        shared.mbDataType,
        shared.mbRegOrder,
        shared.mbValue,
    });
    props.append(canCommand());
    props.append(s7Command());
    props.append(notification("按下通知", "按钮已按下", "成功"));
    return props;
}

// A label has no send rows, hence no SharedSendRows parameter. Its format and decimals default to
// the first entries of the common lists, so reordering those lists changes the defaults of new
// labels and numeric displays alike.
QList<PropDef> labelProperties()
{
    return {
        str("text", "文本", "标签"),
        integer("fontSize", "字号", 14, 8, 72),
        boolean("bold", "加粗", false),
        choice("alignment", "对齐", "Left", {"Left", "Center", "Right"}),
        choice("displayFormat", "显示格式", kDisplayFormats.first(), kDisplayFormats),
        choice("decimals", "小数位数", kDecimals.first(), kDecimals),
    };
}

QList<PropDef> lineEditProperties(const SharedSendRows &shared)
{
    // These must match the stored options of "inputType" letter for letter, since the visibility
    // conditions refer to them. With the default "text" neither matches, so the two limits and the
    // out-of-range row start hidden.
    const QJsonArray numericInput = {"integer", "decimal"};
    // The limits are text rows with an empty default, which keeps "no limit entered" distinct from
    // a limit of 0.
    QList<PropDef> props = {
        str("title", "标题", QString()),
        str("placeholderText", "占位文本", "请输入..."),
        choice("inputType", "输入类型", "text", {"text", "integer", "decimal"}).withHelp("input.limits"),
        shownWhen(str("inputMin", "输入下限", QString()), "inputType", numericInput),
        shownWhen(str("inputMax", "输入上限", QString()), "inputType", numericInput),
        shownWhen(choice("outOfRange", "超范围处理", "reject", {"reject", "clamp"}), "inputType", numericInput)
            .withHelp("input.limits"),
        str("inputHint", "输入提示", QString()),
        str("parameterName", "工程参数", QString()).withHelp("project.logic"),
        str("text", "默认值", QString()),
        boolean("inputOnly", "仅输入", false),
        shared.commandMode,
        shared.commandTemplate,
        shared.commandJsonNewline,
    };
    props.append(hexFraming(kHexTypes, "HEX字符串", false));
    // The key is taken from CommandEncoder, so the stored name and the name the encoder class
    // publishes cannot drift apart.
    props.append(
        str(CommandEncoder::SendValueExpression, "发送数值换算", QString()).withHelp("command.hex-conversion"));
    props.append(registerWriteRows(shared, kInputFunctions));
    return props;
}

QList<PropDef> comboBoxProperties(const SharedSendRows &shared)
{
    // Three starter entries whose send value is still empty. Their keys "label" and "value" have
    // to equal the column keys declared for the "options" row, or the cells would not line up with
    // their columns.
    const QJsonArray options = {
        QJsonObject{{"label", "选项1"}, {"value", ""}},
        QJsonObject{{"label", "选项2"}, {"value", ""}},
        QJsonObject{{"label", "选项3"}, {"value", ""}},
    };
    // "currentIndex" counts from 0, so 2 stands for the third starter entry. Its upper limit of 99
    // is a fixed number and does not follow the length of the options table.
    QList<PropDef> props = {
        choice("selectionStyle", "选择样式", "下拉框", {"下拉框", "分段", "单选组"}).withHelp("widget.selection"),
        str("enumTable", "工程枚举表", QString()),
        rows("options", "选项与发送值", options, {{"label", "选项名称"}, {"value", "发送值"}}),
        integer("currentIndex", "默认选项", 0, 0, 99),
        boolean("sendOnSelect", "选中发送", false),
        shared.commandMode,
        shared.commandTemplate,
        shared.commandJsonNewline,
    };
    props.append(hexFraming(kHexTypes, "HEX字符串", false));
    props.append(registerWriteRows(shared, kInputFunctions));
    return props;
}

// A switch has one command per state and picks its Modbus target by area, not by function code.
// That is why it skips registerWriteRows() and has no data type, register order or value row.
QList<PropDef> toggleSwitchProperties(const SharedSendRows &shared)
{
    // By its wording the default test takes a non-zero state as on, so 5 counts as on. The other
    // choice compares with "onValue", and 5 would not equal the starting "1".
    QList<PropDef> props = {
        choice("switchStyle", "开关样式", "开关", {"开关", "复选框", "自锁按钮", "胶囊自锁"})
            .withHelp("widget.selection"),
        str("label", "标签", "开关"),
        shownWhen(str("checkedLabel", "开启文本", QString()), "switchStyle", {"自锁按钮", "胶囊自锁"}),
        str("parameterName", "布尔工程参数", QString()).withHelp("project.logic"),
        boolean("checked", "默认开启", false),
        choice("onCondition", "状态判定", "非零为开", {"非零为开", "等于指定值"}),
        str("onValue", "开启判定值", "1"),
        str("offFeedbackValue", "关闭判定值", QString()),
        shared.commandMode,
        command("onCommand", "开启命令"),
        command("offCommand", "关闭命令"),
        shared.commandTemplate,
        shared.commandJsonNewline,
    };
    props.append(hexFraming(kHexTypes, "HEX字符串", false));
    // Unlike the push button's bit row, this one has no -1: one of the areas addresses a single
    // bit inside a holding register, and the row starts at bit 0.
    props.append({
        shared.mbSlave,
        choice("mbArea", "写入区", "线圈", {"线圈", ModbusArea::HoldingRegisters, ModbusArea::HoldingRegisterBit}),
        integer("mbAddress", "写入地址", 0, 0, 65535).withHelp("modbus.addressing"),
        integer("mbBit", "位号", 0, 0, 15),
    });
    props.append(canCommand());
    props.append(s7Command());
    props.append(notification("切换通知", "开关已切换", "信息"));
    return props;
}

// The value rows and send rows of the slider and the spin box.
QList<PropDef> numericInputProperties(const SharedSendRows &shared, qint64 valueDefault, bool withSuffix)
{
    // These three rows must stay at indexes 0 to 2. sliderProperties() inserts right behind them
    // at index 3, and spinBoxProperties() changes the kind of exactly these indexes, so a new row
    // before or between them would break both.
    QList<PropDef> props = {
        integer("minimum", "最小值", 0, -99999, 99999),
        integer("maximum", "最大值", 100, -99999, 99999),
        integer("value", "默认值", valueDefault, -99999, 99999),
    };
    // Lands at index 3, behind the value rows, and so leaves the positions the callers count on
    // unchanged.
    if (withSuffix)
        props.append(str("suffix", "后缀", QString()));
    props.append({
        boolean("sendOnChange", "变化时向设备下发", false),
        shared.commandMode,
        shared.commandTemplate,
        shared.commandJsonNewline,
    });
    props.append(hexFraming(kNumericTypes, "uint16", true));
    props.append(registerWriteRows(shared, kWriteFunctions));
    return props;
}

QList<PropDef> sliderProperties(const SharedSendRows &shared)
{
    QList<PropDef> props = numericInputProperties(shared, 50, false);
    // Index 3 is the place directly after "value", because the slider asks for no suffix row.
    props.insert(3, boolean("showRange", "显示上下限", false));
    return props;
}

QList<PropDef> spinBoxProperties(const SharedSendRows &shared)
{
    // The kinds have to be changed before the inserts below. Once two rows stand in front, indexes
    // 0 to 2 would be "numberMode", "decimals" and "minimum" instead of the three value rows.
    QList<PropDef> props = numericInputProperties(shared, 0, true);
    // Real-valued in the editor while new widgets keep storing whole numbers.
    for (qsizetype i = 0; i < 3; ++i)
        props[i].kind = PropKind::Real;
    // The next insert at 0 pushes this row to index 1, so the mode ends up ahead of the decimals.
    props.insert(0, integer("decimals", "小数位数", 2, 0, 6));
    props.insert(0, choice("numberMode", "数值模式", "整数", {"整数", "小数"}).withHelp("input.number"));
    // The list now begins with numberMode, decimals, minimum, maximum and value, so index 5 puts
    // the step behind "value" and moves "suffix" to 6. The smallest step, 0.000001, is one unit of
    // the sixth decimal, the most that "decimals" allows.
    props.insert(5, real("singleStep", "步长", 1.0, 0.000001));
    return props;
}

// A layout type that holds child widgets; built field by field the way meta() does it.
WidgetMeta containerMeta(const QString &type, const QString &displayName, const QString &icon, qint32 width,
                         qint32 height, const QList<PropDef> &props, qint32 minWidth, qint32 minHeight)
{
    WidgetMeta result =
        meta(type, displayName, WidgetCategory::Layout, icon, width, height, props, minWidth, minHeight);
    // This flag is all that sets the result apart from a plain meta() entry. The separator is
    // built by meta() directly and therefore does not get it.
    result.container = true;
    return result;
}

} // namespace

// In a meta() call the two numbers before the rows are the starting size and the two after them
// the minimum: a new button is 120 by 36 and its minimum is 30 by 20.
QList<WidgetMeta> basicWidgets()
{
    // Built once and passed by const reference to the six sending widgets. They copy the rows they
    // need, so a change one of them makes to its copy does not reach the others.
    const SharedSendRows shared = sharedSendRows();
    const auto basic = WidgetCategory::Basic;
    return {
        meta("PushButton", "按钮", basic, "button", 120, 36, pushButtonProperties(shared), 30, 20),
        meta("Label", "标签", basic, "font", 120, 30, labelProperties(), 30, 20),
        meta("LineEdit", "输入框", basic, "text_field", 200, 36, lineEditProperties(shared), 30, 20),
        meta("ComboBox", "下拉框", basic, "dropdown", 160, 36, comboBoxProperties(shared), 30, 20),
        meta("ToggleSwitch", "开关", basic, "toggle", 140, 30, toggleSwitchProperties(shared), 30, 20),
        meta("Slider", "滑块", basic, "slider", 200, 30, sliderProperties(shared), 30, 20),
        meta("SpinBox", "数值框", basic, "spin_box", 140, 36, spinBoxProperties(shared), 30, 20),
    };
}

QList<WidgetMeta> layoutWidgets()
{
    // One row serves four containers. The card adds a visibility condition on its own layout
    // choice to the result, while the horizontal, vertical and flex layouts use the row as it is.
    const PropDef spacing = integer("spacing", "间距", 8, 0, 100);
    // Used by the card alone. The tab widget spells out its own list with a fourth, flexible
    // layout, so an entry added here does not appear there.
    const QStringList layouts = {"自由", "垂直", "水平"};
    // "tabNames" holds one name per line: the two line breaks in its default give three tabs, and
    // "currentTab" 0 is the first.
    return {
        containerMeta("HBoxLayout", "水平布局", "columns", 300, 80, {str("title", "标题", "水平布局"), spacing},
                      60, 40),
        containerMeta("VBoxLayout", "垂直布局", "rows", 200, 200, {str("title", "标题", "垂直布局"), spacing},
                      60, 40),
        containerMeta("FlexLayout", "弹性布局", "layout", 400, 200,
                      {
                          str("title", "标题", "弹性布局"),
                          choice("direction", "方向", "row", {"row", "column"}),
                          spacing,
                      },
                      100, 60),
        containerMeta("GroupBox", "分组框", "group_box", 280, 180, {str("title", "标题", "分组")}, 80, 60),
        containerMeta("TabWidget", "分页容器", "tabs", 350, 250,
                      {
                          choice("navigationStyle", "导航风格", "经典选项卡",
                                 {"经典选项卡", "下划线导航", "分段导航", "文档页签"})
                              .withHelp("layout.pages"),
                          text("tabNames", "标签名称", "标签1\n标签2\n标签3"),
                          integer("currentTab", "运行时启动页", 0, 0, 9999),
                          choice("tabLayout", "当前页布局", "自由", {"自由", "垂直", "水平", "弹性(Flex)"}),
                      },
                      150, 80),
        meta("Separator", "分割线", WidgetCategory::Layout, "remove", 200, 2,
             {choice("orientation", "方向", "horizontal", {"horizontal", "vertical"})}, 20, 2),
        containerMeta(
            "CardContainer", "卡片容器", "card", 300, 200,
            {
                str("title", "标题", QString()),
                choice("cardStyle", "卡片风格", "标准", {"标准", "透明", "描边"}).withHelp("widget.appearance"),
                choice("layout", "布局", "自由", layouts),
                shownWhen(spacing, "layout", {"自由"}, true),
            },
            80, 60),
    };
}

QList<WidgetMeta> displayWidgets()
{
    // The state values are text rows, so a state is kept as written. With the defaults the preview
    // value "0" equals "offValue".
    const QList<PropDef> led = {
        str("label", "标签", "状态"),
        choice("stateMode", "状态显示", "开关量", {"开关量", "多状态"}).withHelp("display.enum"),
        text("textList", "枚举映射", QString()).withHelp("display.enum"),
        str("enumTable", "工程枚举表", QString()),
        // A lamp-effect object keyed by state value, not a table.
        definition("ledEffects", "灯效", PropKind::Rows, QJsonObject()),
        str("stateValue", "预览值", "0"),
        choice("color", "颜色", "green",
               {"green", "red", "yellow", "blue", "orange", "cyan", "purple", "white", "gray"}),
        choice("ledShape", "形状", "圆形", {"圆形", "圆角方形", "方形", "胶囊灯牌"}),
        choice("ledSize", "灯珠尺寸", "随控件缩放", {"随控件缩放", "小", "标准", "大", "超大"}),
        choice("labelPosition", "标签位置", "右侧", {"右侧", "底部", "内部居中", "隐藏"}),
        integer("fontSize", "字号", 14, 10, 64),
        boolean("blink", "点亮闪烁", false),
        boolean("on", "点亮", true),
        str("onValue", "亮值", "1"),
        str("offValue", "灭值", "0"),
    };
    // The enumeration format is appended to a copy of the common list, so labels do not offer it.
    // The condition on the colour ranges repeats the same text, and both must be renamed together.
    const QList<PropDef> numeric = {
        str("title", "标题", "温度"),
        choice("displayStyle", "显示样式", "数值", {"数值", "状态徽标"}).withHelp("display.enum"),
        choice("cardStyle", "卡片风格", "标准", {"标准", "透明", "描边"}).withHelp("widget.appearance"),
        str("value", "数值", "0.00"),
        str("unit", "单位", "°C"),
        integer("fontSize", "字号", 28, 12, 72),
        choice("displayFormat", "显示格式", kDisplayFormats.first(), kDisplayFormats + QStringList{"枚举"}),
        text("textList", "枚举映射", QString()).withHelp("display.enum"),
        str("unknownText", "未匹配文字", QString()),
        str("enumTable", "工程枚举表", QString()),
        definition("unknownColor", "未匹配颜色", PropKind::Color, "#d13438"),
        choice("decimals", "小数位数", kDecimals.first(), kDecimals),
        shownWhen(colorRanges(), "displayFormat", {"枚举"}, true),
    };
    // The maximum starts at 1, which keeps zero out as a divisor when value is related to maximum.
    // The defaults 50 and 100 stand for a half-filled bar.
    const QList<PropDef> progressBar = {
        integer("value", "当前值", 50, 0, 99999),
        integer("maximum", "最大值", 100, 1, 99999),
        colorRanges(),
    };
    const QList<PropDef> progressRing = {
        str("label", "标签", "进度"),
        integer("value", "当前值", 0, 0, 99999),
        integer("maximum", "最大值", 100, 1, 99999),
    };
    // The angle ends at 359 because 360 degrees would give the same picture as 0.
    const QList<PropDef> image = {
        str("imagePath", "图片路径", QString()),
        choice("scaleMode", "缩放方式", "适应", {"适应", "拉伸", "原始大小"}),
        integer("rotation", "旋转(°)", 0, 0, 359),
        boolean("mirrorH", "水平镜像", false),
        boolean("mirrorV", "垂直镜像", false),
    };
    const auto display = WidgetCategory::Display;
    // The two alarm types have no rows of their own, hence the empty braces.
    return {
        meta("LEDIndicator", "LED指示灯", display, "led", 140, 30, led, 30, 20),
        meta("AlarmBanner", "报警栏", display, "info", 650, 65, {}, 320, 50),
        meta("AlarmList", "报警列表", display, "info", 800, 320, {}, 480, 160),
        meta("NumericDisplay", "数值显示", display, "seven_segment", 160, 90, numeric, 30, 20),
        meta("ProgressBar", "进度条", display, "progress_bar", 250, 20, progressBar, 30, 10),
        meta("ProgressRingDisplay", "进度环", display, "progress_ring", 120, 130, progressRing, 80, 80),
        meta("ImageDisplay", "图片显示", display, "photo", 200, 150, image, 30, 20),
    };
}

} // namespace tmsl::catalogue
