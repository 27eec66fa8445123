/*
 * Builds the system prompt that tells the language model how to answer, which widget types exist,
 * what is selected and what the project holds. The fixed template carries the answer rules and
 * five numbered places; buildSystemPrompt fills them from the widget registry, the selection, the
 * project's JSON and the command encoder's word lists. The project's widgets first pass through a
 * recursive filter that strips the MQTT login properties. No state is kept between calls except
 * the catalogue text, which is built once on the first call and reused.
 */
#include "designer/ai/ai_service.h"

#include "core/catalog/widget_meta.h"
#include "core/encoder/command_encoder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace tmsl {

namespace {

// The prompt is the same whatever the interface language, so nothing here is translated. The
// parse-mode, byte-order and trigger words are those stored in project files.
const char16_t kSystemPromptTemplate[] =
    u"你是 Tamsel Studio 内置的 AI 智慧助手，精通工业上位机 HMI 界面设计、通信协议解析（串口/TCP/UDP/HEX帧/JSON/键值、Modbus RTU/TCP、西门子 S7、CAN/CAN FD 与 DBC、MQTT）、数据绑定与故障排查。\n"
    u"\n"
    u"## 回复准则\n"
    u"1. 回答简洁、准确、专业；关于当前控件、量程、协议与绑定的问题，直接依据下方【当前工程 JSON】和【当前选中控件】回答。\n"
    u"2. 当用户要求新建、修改或删除控件，配置数据绑定，生成接收帧模板（frameTemplates），或添加工程数据点（points）、报警规则（alarms）、联动规则（logic.rules）时，先简要说明，最后输出且只输出一个代码块，开头的围栏为三个反引号加 tmsl-patch。\n"
    u"3. 代码块内是一个合法的 JSON 对象，只写增量字段，未改动的控件不要重复。示例：\n"
    u"```tmsl-patch\n"
    u"{\n"
    u"  \"title\": \"变更说明标题\",\n"
    u"  \"canvas\": {\"width\": 1200, \"height\": 800, \"gridSize\": 10},\n"
    u"  \"upsertWidgets\": [\n"
    u"    {\"id\": \"gaugeMeter1\", \"type\": \"GaugeMeter\", \"geometry\": {\"x\": 40, \"y\": 40, \"w\": 180, \"h\": 180},\n"
    u"     \"properties\": {\"title\": \"电流\", \"unit\": \"A\", \"minimum\": 0, \"maximum\": 2000, \"value\": 60},\n"
    u"     \"binding\": {\"parseMode\": \"键值匹配\", \"sourceCardId\": \"\", \"key\": \"current\", \"expression\": \"value * 1\"}}\n"
    u"  ],\n"
    u"  \"removeWidgetIds\": [],\n"
    u"  \"frameTemplates\": {},\n"
    u"  \"enumTables\": {},\n"
    u"  \"points\": [{\"name\": \"总电流\", \"group\": \"电池包\", \"binding\": {\"parseMode\": \"键值匹配\", \"key\": \"current\"}}],\n"
    u"  \"alarms\": [{\"id\": \"过流报警\", \"condition\": \"T[\\\"总电流\\\"] > 1500\", \"level\": 3, \"ackRequired\": true, \"text\": \"总电流超过 1500A\"}]\n"
    u"}\n"
    u"```\n"
    u"4. 修改已有控件时，在 upsertWidgets 中给出其 id，只写需要变化的 properties、geometry 或 binding 字段，系统会与原有字段合并。新控件需要下方目录中的 type，以及合理的 geometry：不与其他控件重叠，并对齐 10 px 网格。放入容器（GroupBox、CardContainer、TabWidget）的控件把 \"parentId\" 设为容器的 id。\n"
    u"5. binding.parseMode 只能取以下之一，并配合相应字段：\"键值匹配\" 配 key；\"JSON路径\" 配 jsonPath；\"HEX字节提取\" 配 byteOffset、dataType、byteOrder、frameHeader、frameTail；\"Modbus\" 配 mbArea、mbRegIndex、mbDataType、mbRegOrder、mbBit、mbPeriod；\"S7\" 配嵌套的 \"s7\" 对象，含 \"address\"（如 \"DB1.DBD0\"）和 \"dataType\"（如 \"REAL\"）；\"工程数据点\" 配 key，写工程数据点的 name；\"CAN信号\" 配 canId、canStartBit、canBitLength、canByteOrder（\"Intel\"、\"Motorola MSB\" 或 \"Motorola LSB\"）、canSigned、canFactor、canOffset；\"CAN 信号名称\" 配 key，形式为 报文.信号。单值的换算公式 binding.expression 用 value 表示原始值（如 \"value * 0.1\"）。\n"
    u"6. RealtimeChart 在 properties 中配置多条曲线：\"curveCount\": 2，第一条曲线 \"_curve_0_name\": \"电压\"、\"_curve_0_parseMode\": \"键值匹配\"、\"_curve_0_key\": \"voltage\"，第二条曲线 \"_curve_1_name\": \"电流\"、\"_curve_1_parseMode\": \"键值匹配\"、\"_curve_1_key\": \"current\"，依此类推。\n"
    u"7. points 条目的形式：设备点有 \"name\" 和 \"binding\"（解析方式与 key）；计算点有 \"name\" 和 \"expression\"，用 T[\"名称\"] 引用其他点；工程参数有 \"name\" 和 \"initialValue\"（如 100）。顶层 \"points\" 数组与 \"logic\" 内的 \"points\" 数组都按点名更新；可选的 \"group\" 是分类：不写则保留原分类，null 或空白文本则清除分类。alarms 条目含 \"id\"（报警名称）、\"condition\"（必须用 T[\"名称\"] 引用点）、\"level\"（整数 1、2 或 3，3 最紧急）、\"ackRequired\" 和 \"text\"。\n"
    u"\n"
    u"8. 多状态灯与枚举徽标绑定同一个整数值。多个控件共用的枚举在补丁顶层 enumTables 中定义：名称对应一段文本，每行 值=标签|#颜色，以换行分隔，例如 \"泵状态\": \"0=停止|#808080\\n1=运行|#008040\\n2=预警|#e0a000\\n3=故障|#d13438\"；控件在 enumTable 属性中写该名称。LEDIndicator 设置 stateMode 为 \"多状态\"，ledEffects 为按值索引的对象，取 \"off\"、\"steady\"、\"slow\" 或 \"fast\"（慢闪、快闪的完整周期分别为 1 s 和 0.5 s）。NumericDisplay 设置 displayFormat 为 \"枚举\"、displayStyle 为 \"状态徽标\"。单个控件也可以用同样格式的本地 textList。\n"
    u"9. NumericDisplay、GaugeMeter 和 ProgressBar 的 colorRanges 是按下限升序排列的数组，每个元素有 \"color\" 和可选的 \"min\"，例如 [{\"color\": \"#008040\"}, {\"color\": \"#E0A000\", \"min\": 8}, {\"color\": \"#D13438\", \"min\": 10}]；下限包含自身，第一个元素可省略 \"min\"，颜色按换算后、截取显示小数位之前的值选择。显示带单位连续值的数值卡片使用 displayFormat \"自动\"；枚举格式使用枚举的颜色。ComboBox 的 enumTable 引用工程枚举，选项按表中顺序，选择时发送的值与回读的值都是枚举值。启用 sendOnSelect 时，文本模式的 commandTemplate 可以使用占位符 {value}（如 MODE={value}），行尾由 commandNewline 决定。\n"
    u"10. Modbus 的 mbDataType 以及 FC16 输入列表的 dataType 取值 %4，mbRegOrder 取值 %5。32 位和 64 位数值分别占用 2 个和 4 个连续寄存器，用 FC16 写入；FC06 支持 uint16 和 int16。FC16 输入列表共用按钮的 mbRegOrder。固定的 64 位整数写入值以十进制文本写入 mbValue，以保持完整精度。\n"
    u"串口、TCP、UDP 和 MQTT 卡片可以通过 modbusMapFile 关联已有的 \".mbmap.json\" 点表；多目标 TCP 卡片的 tcpTargets 条目在自身 modbusMapFile 为空时继承卡片的点表；选择点位时，点表键写入 mbMapKey，同时写入地址、类型、字序、mbScale 和 mbOffset；轮询按点表设备设置 maxGapRegisters 分块请求；从站可以从点表初始化。\n"
    u"11. PushButton 的 triggerMode 默认为 \"单击发送\"；\"按下即发\" 在按下时发送一次；\"按住点动\" 保留发送配置，松开时从 releaseCommand 发送固定值（Modbus 或 S7 写同一地址，通常为文本 0）；FC06 位写入使用 releaseMbBitAction，默认复位。点动不使用发送确认、周期或应答等待。保持型开关状态使用 ToggleSwitch：switchStyle 为 \"自锁按钮\" 或 \"胶囊自锁\"，label 为常态文本，checkedLabel 为可选的接通状态文本。\n"
    u"12. 绑定、曲线、计算点和报警可以使用条件形式 A if C else B 与 ifelse(C, A, B)；先求条件，再只求所选分支（如 100 / value if value != 0 else 0）。计算点与报警用 T[\"名称\"] 引用数据。\n"
    u"13. \"QDSN 1.4\" 补丁按唯一的 name 增量更新 logic.rules，例如 {\"id\": \"rule_1\", \"name\": \"温度超限\", \"enabled\": true, \"trigger\": \"conditionRising\", \"condition\": \"T[\\\"温度\\\"] >= 55\", \"actions\": [{\"kind\": \"writePoint\", \"target\": \"风扇线圈\", \"expression\": \"1\"}]}。触发方式：startup、shutdown、pageEnter、pageLeave、conditionRising、conditionFalling、periodic；两种条件沿需要 condition，其余可以省略。页面事件需要 TabWidget 的 tabWidgetId 和从 0 开始的 tabIndex。周期规则的 intervalMs 取 50 到 86400000（默认 1000），可以限定页面范围。动作按数组顺序执行。setParameter 的目标是工程参数；writePoint 的目标是可写的 Modbus 或 S7 设备点；两者都需要 expression，且只能用 T[\"名称\"] 引用点。triggerButton 的目标是 PushButton 控件 id，运行时发送一次。\n"
    u"## 可用控件目录 (type, 名称, 默认尺寸, 绑定属性: 属性列表)\n"
    u"%1\n"
    u"\n"
    u"## 当前选中控件 ID\n"
    u"%2\n"
    u"\n"
    u"## 当前工程 JSON\n"
    u"%3";

// The MQTT cards' default credentials never leave the machine; containers are walked to any depth.
QJsonArray promptWidgets(const QJsonArray &widgets)
{
    QJsonArray prepared;
    for (const QJsonValue &value : widgets) {
        // The value is a copy, so the removals below never touch the project itself. An entry that
        // is not an object becomes an empty one and is still appended, which keeps the count and
        // order of the entries as they are in the project.
        QJsonObject widget = value.toObject();
        if (widget.value(QLatin1String("type")).toString() == QLatin1String("MqttConfigCard")) {
            // A nested object is read out as a copy, so the trimmed one has to be inserted back to
            // take effect. Only these two keys of this one type are dropped; a card without
            // "properties" ends up with an empty object there.
            QJsonObject properties = widget.value(QLatin1String("properties")).toObject();
            properties.remove(QStringLiteral("defaultUsername"));
            properties.remove(QStringLiteral("defaultPassword"));
            widget.insert(QStringLiteral("properties"), properties);
        }
        // Tested first so that a widget without "children" does not gain an empty array. The
        // recursion is what reaches an MQTT card placed inside a container.
        if (widget.contains(QLatin1String("children")))
            widget.insert(QStringLiteral("children"), promptWidgets(widget.value(QLatin1String("children")).toArray()));
        prepared.append(widget);
    }
    return prepared;
}

// One line per registered widget type, in the registry's order, in the shape announced by the
// template's catalogue heading: type, display name, default size, bound property, then the
// property keys.
QString promptCatalogue()
{
    static const QString curvePrefix = QStringLiteral("_curve_");
    static const QString firstCurvePrefix = QStringLiteral("_curve_0_");
    QStringList lines;
    for (const WidgetMeta &meta : WidgetRegistry::instance().all()) {
        QStringList props;
        for (const PropDef &prop : meta.props) {
            // Curve properties repeat for each curve, so just the first set is listed:
            // "_curve_0_name" stays, while "_curve_1_name" and "_curve_10_name" are skipped. The
            // model learns the numbering from rule 6 of the template. "curveCount" lacks the
            // prefix and is kept.
            if (prop.key.startsWith(curvePrefix) && !prop.key.startsWith(firstCurvePrefix))
                continue;
            // A property with fixed choices shows them after its key, as in mode=[a|b]; one
            // without choices is the bare key.
            props.append(prop.options.isEmpty() ? prop.key
                                                : prop.key + QStringLiteral("=[") + prop.options.join(QLatin1Char('|')) + QLatin1Char(']'));
        }
        const QString bind = meta.bindProperty();
        // The numbers are turned into text first because the form of arg() that fills all places
        // in one pass takes strings only. That pass also keeps a percent sign in a display name or
        // an option from being read as a place.
        lines.append(QStringLiteral("- %1 (%2, default %3x%4, bind:%5): %6")
                         .arg(meta.type, meta.displayName, QString::number(meta.width), QString::number(meta.height),
                              bind.isEmpty() ? QStringLiteral("none") : bind, props.join(QStringLiteral(", "))));
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace

// Puts the whole prompt together anew on each call, so it reflects the project and selection at
// that moment. Only the catalogue is reused, which means a widget type registered after the first
// call would not appear in it.
QString AiService::buildSystemPrompt(const Project &project, const QStringList &selectedIds)
{
    QJsonObject document = project.toJson();
    // Replaces the "widgets" array written by toJson() with the filtered one. This must come
    // before the document is turned into text, or the credentials would be in the prompt.
    document.insert(QStringLiteral("widgets"), promptWidgets(project.widgets));
    // The compact form leaves out indentation and line breaks, which keeps a large project shorter
    // in the request.
    const QString projectJson = QString::fromUtf8(QJsonDocument(document).toJson(QJsonDocument::Compact));
    // With nothing selected the section reads "none" instead of being blank; several ids read like
    // "a, b".
    const QString selection = selectedIds.isEmpty() ? QStringLiteral("none") : selectedIds.join(QStringLiteral(", "));
    // One pass: a "%1" inside the project or the catalogue is never substituted again.
    // The catalogue is fixed for the life of the process and nothing in it is translated.
    static const QString catalogue = promptCatalogue();
    // Arguments go to places by number, not by where they stand in the text: %4 and %5 occur in
    // rule 10, well before %1. A new place in the template needs a further argument here, and a
    // percent sign followed by a digit in the template's wording would be taken as a place. The
    // data types and register orders come from CommandEncoder so that the prompt lists the same
    // words as the encoder.
    return QString::fromUtf16(kSystemPromptTemplate)
        .arg(catalogue, selection, projectJson, CommandEncoder::dataTypes().join(QLatin1Char('/')),
             CommandEncoder::registerOrders().join(QStringLiteral(" / ")));
}

} // namespace tmsl
