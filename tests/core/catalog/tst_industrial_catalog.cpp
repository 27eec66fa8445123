/*
 * Checks the built-in widget catalogue against a table written out by hand, then checks the
 * drawings and the capabilities derived from its entries. The per-entry tests pass an index that
 * selects both the table row and the catalogue element, so the two must have the same order.
 * Drawings are filled with sample values, screened by an XML walk and then painted by the SVG
 * module while a message handler gathers its warnings in a global list. The remaining tests feed
 * small JSON documents to the parser, the index and the capability rules, including wrong types
 * and broken input.
 */
#include "core/catalog/industrial_catalog.h"

#include "core/text/translation.h"
#include "core/text/vocabulary.h"

#include <QColor>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSvgRenderer>
#include <QTest>
#include <QXmlStreamReader>

#include <cmath>
#include <limits>

using namespace tmsl;

namespace {

// Rows marked with this value belong to DcPowerSupply and BmsCellMatrix. The entry test recognises
// those two by type name before it would read the value column, so the NaN is never compared.
constexpr double kStructured = std::numeric_limits<double>::quiet_NaN();

// The catalogue as the product defines it, written out independently of the resource.
struct CatalogRow {
    // Also serves as the name of the test row and as the key into the state and optional tables,
    // so its spelling and case must match the resource exactly.
    const char *type;
    const char *group;
    const char *name;
    const char *en;
    const char *unit;
    double minimum;
    double maximum;
    double value; // kStructured: an object or array, checked on its own
    // Held as int here but compared as double, because JSON has a single number type.
    int decimals;
    const char *mode;
    const char *motion;
    const char *drivers; // the exact set of slot drivers, blank-separated
};

// Position matters: row i is compared with catalogue element i, and definitionIsACopyOfTheEntry
// relies on Pump being at 12 and DirectionalValve at 77. A new widget needs a row at the same
// place as in the resource, plus entries in the tables below for its state labels, optional keys
// or item drawing if it has them.
const CatalogRow kCatalog[] = {
    {"PressureGauge", "instrument", "压力表", "Pressure gauge", "MPa", 0.0, 1.6, 0.64, 2, "number", "none", "lowAlarm highAlarm"},
    {"FlowMeter", "instrument", "瞬时流量计", "Instantaneous flow meter", "m³/h", -80.0, 80.0, 32.5, 1, "number", "signed", "phase positive negative"},
    {"Thermometer", "instrument", "温度计", "Thermometer", "°C", -20.0, 150.0, 46.0, 0, "number", "none", "level known"},
    {"MagneticLevelGauge", "instrument", "磁翻板液位计", "Magnetic level gauge", "mm", 0.0, 1500.0, 820.0, 0, "number", "none", "seg1 seg2 seg3 seg4 seg5 seg6 seg7 seg8 seg9 seg10 seg11 seg12"},
    {"DifferentialPressureGauge", "instrument", "差压表", "Differential pressure gauge", "kPa", -20.0, 20.0, 3.2, 1, "number", "none", "level known"},
    {"VacuumGauge", "instrument", "真空表", "Vacuum gauge", "kPa", -100.0, 0.0, -62.0, 0, "number", "none", "level known"},
    {"Rotameter", "instrument", "转子流量计", "Rotameter", "L/min", 0.0, 25.0, 12.0, 1, "number", "none", "level known"},
    {"FlowTotalizer", "instrument", "累积流量计", "Flow totalizer", "m³", 0.0, 9999.9, 1536.7, 1, "number", "none", ""},
    {"Tachometer", "instrument", "转速表", "Tachometer", "rpm", -3000.0, 3000.0, 1500.0, 0, "number", "none", "magnitude known"},
    {"Ammeter", "instrument", "电流表", "Ammeter", "A", 0.0, 100.0, 42.0, 0, "number", "none", "lowMark highMark limitsOn level known"},
    {"Voltmeter", "instrument", "电压表", "Voltmeter", "V", 0.0, 500.0, 380.0, 0, "number", "none", "known lowAlarm highAlarm"},
    {"PowerMeter", "instrument", "功率表", "Power meter", "kW", -50.0, 50.0, 18.5, 1, "number", "none", "magnitude positive negative"},
    {"Pump", "equipment", "离心水泵", "Centrifugal pump", "", 0.0, 2.0, 1.0, 0, "state", "run", "active phase state2"},
    {"OnOffValve", "equipment", "开关阀", "On-off valve", "", 0.0, 2.0, 1.0, 0, "state", "none", "state0 state1 state2"},
    {"ControlValve", "equipment", "调节阀", "Control valve", "%", 0.0, 100.0, 65.0, 0, "number", "none", "level known"},
    {"FlowPipe", "equipment", "流向管道", "Flow pipe", "m³/h", -100.0, 100.0, 45.0, 0, "number", "signed", "thickness phase positive negative mirrored elbow straight"},
    {"Tank", "equipment", "液位水箱", "Level tank", "%", 0.0, 100.0, 56.0, 0, "number", "none", "level meniscus lowMark highMark known limitsOn"},
    {"Silo", "equipment", "粉料仓", "Bulk silo", "%", 0.0, 100.0, 68.0, 0, "number", "none", "seg1 seg2 seg3 seg4 seg5 seg6 seg7 seg8 seg9 seg10 seg11 seg12"},
    {"WeighHopper", "equipment", "称重料斗", "Weigh hopper", "kg", 0.0, 500.0, 175.0, 0, "number", "none", "level known"},
    {"Mixer", "equipment", "搅拌罐", "Agitated tank", "rpm", -120.0, 120.0, 60.0, 0, "number", "signed", "active phase"},
    {"Motor", "equipment", "电机", "Motor", "rpm", -1800.0, 1800.0, 1450.0, 0, "number", "signed", "active phase"},
    {"Fan", "equipment", "轴流风机", "Axial fan", "rpm", 0.0, 1800.0, 900.0, 0, "number", "signed", "active phase"},
    {"BeltConveyor", "equipment", "带式输送机", "Belt conveyor", "m/s", -2.0, 2.0, 1.2, 1, "number", "signed", "phase active"},
    {"ScrewConveyor", "equipment", "螺旋输送机", "Screw conveyor", "rpm", -120.0, 120.0, 65.0, 0, "number", "signed", "phase active"},
    {"AirCompressor", "equipment", "空压机", "Air compressor", "", 0.0, 3.0, 1.0, 0, "state", "compressor", "active phase state1 state2"},
    {"Cylinder", "equipment", "气缸", "Pneumatic cylinder", "%", 0.0, 100.0, 65.0, 0, "number", "none", "level pistonKnown"},
    {"Gripper", "equipment", "气动夹爪", "Pneumatic gripper", "mm", 0.0, 80.0, 40.0, 0, "number", "none", "level known"},
    {"LinearAxis", "equipment", "直线滑台", "Linear axis", "mm", 0.0, 500.0, 220.0, 0, "number", "none", "level known"},
    {"Heater", "equipment", "电加热器", "Electric heater", "%", 0.0, 100.0, 65.0, 0, "number", "none", "level"},
    {"HeatExchanger", "equipment", "换热器", "Heat exchanger", "°C", 0.0, 120.0, 52.0, 0, "number", "none", "level known"},
    {"CoolingTower", "equipment", "冷却塔", "Cooling tower", "rpm", 0.0, 900.0, 450.0, 0, "number", "signed", "active phase"},
    {"Boiler", "equipment", "蒸汽锅炉", "Steam boiler", "MPa", 0.0, 1.6, 0.85, 2, "number", "none", "level known"},
    {"CircuitBreaker", "equipment", "断路器", "Circuit breaker", "", 0.0, 2.0, 1.0, 0, "state", "none", "state0 state1 state2"},
    {"Contactor", "equipment", "接触器", "Contactor", "", 0.0, 1.0, 1.0, 0, "state", "none", "state0 state1"},
    {"VFD", "equipment", "变频器", "Variable-frequency drive", "Hz", 0.0, 50.0, 37.5, 1, "number", "none", "level known"},
    {"StackLight", "equipment", "三色灯塔", "Stack light", "", 0.0, 7.0, 1.0, 0, "bits", "none", "bit0 bit1 bit2"},
    {"VehicleSpeed", "automotive", "车速", "Vehicle speed", "km/h", 0.0, 240.0, 64.0, 0, "number", "none", "level known"},
    {"GearPosition", "automotive", "挡位显示", "Gear position", "", 0.0, 5.0, 3.0, 0, "state", "none", "state0 state1 state2 state3 state4 state5"},
    {"SteeringAngle", "automotive", "方向盘转角", "Steering angle", "°", -450.0, 450.0, -35.0, 0, "number", "none", "known"},
    {"TractionBattery", "automotive", "动力电池电量", "Traction battery charge", "%", 0.0, 100.0, 72.0, 0, "number", "none", "level known"},
    {"TurnIndicators", "automotive", "转向灯", "Turn indicators", "", 0.0, 3.0, 1.0, 0, "state", "none", "bit0 bit1"},
    {"PedalPosition", "automotive", "踏板开度", "Pedal position", "%", 0.0, 100.0, 35.0, 0, "number", "none", "level known"},
    {"DoorStatus", "automotive", "四门状态", "Door status", "", 0.0, 15.0, 9.0, 0, "flags", "none", "bit0 bit1 bit2 bit3"},
    {"TirePressure", "automotive", "胎压", "Tire pressure", "kPa", 0.0, 400.0, 235.0, 0, "number", "none", "level known"},
    {"FuelLevel", "automotive", "燃油余量", "Fuel level", "%", 0.0, 100.0, 63.0, 0, "number", "none", "level known"},
    {"CoolantTemperature", "automotive", "冷却液温度", "Coolant temperature", "°C", -40.0, 140.0, 88.0, 0, "number", "none", "level known"},
    {"HeadlightMode", "automotive", "前照灯模式", "Headlight mode", "", 0.0, 2.0, 1.0, 0, "state", "none", "state1 state2"},
    {"ChargeState", "automotive", "车辆充电状态", "Vehicle charging status", "", 0.0, 4.0, 2.0, 0, "state", "none", "state0 state1 state2 state3 state4 positive"},
    {"ServoPosition", "diy", "舵机角度", "Servo angle", "°", 0.0, 180.0, 65.0, 0, "number", "none", "known"},
    {"Potentiometer", "diy", "电位器位置", "Potentiometer position", "%", 0.0, 100.0, 42.0, 0, "number", "none", "level known"},
    {"RelayModule", "diy", "继电器模块", "Relay module", "", 0.0, 1.0, 1.0, 0, "state", "none", "state0 state1"},
    {"RgbLed", "diy", "三色 LED", "RGB LED", "", 0.0, 7.0, 6.0, 0, "bits", "none", "state1 state2 state3 state4 state5 state6 state7"},
    {"UltrasonicDistance", "diy", "超声测距", "Ultrasonic distance", "cm", 2.0, 400.0, 38.5, 1, "number", "none", "level known"},
    {"Illuminance", "diy", "光照传感器", "Illuminance sensor", "lx", 0.0, 1000.0, 420.0, 0, "number", "none", "level known"},
    {"SevenSegmentDisplay", "diy", "七段数码管", "Seven-segment display", "", 0.0, 255.0, 109.0, 0, "byte", "none", "bit0 bit1 bit2 bit3 bit4 bit5 bit6 bit7"},
    {"Buzzer", "diy", "有源蜂鸣器", "Active buzzer", "", 0.0, 1.0, 1.0, 0, "state", "none", "state1"},
    {"TouchPad", "diy", "触摸按键", "Capacitive touch pad", "", 0.0, 1.0, 1.0, 0, "state", "none", "state1"},
    {"AirHumidity", "diy", "空气湿度", "Relative humidity", "%RH", 0.0, 100.0, 56.0, 0, "number", "none", "level known"},
    {"LoadCellScale", "diy", "电子秤", "Weighing scale", "g", 0.0, 5000.0, 128.4, 1, "number", "none", "level positive"},
    {"IrBeam", "diy", "对射光电门", "Infrared break beam", "", 0.0, 1.0, 1.0, 0, "state", "none", "state0 state1"},
    {"GpioBank", "embedded", "GPIO 端口", "GPIO port", "", 0.0, 255.0, 165.0, 0, "byte", "none", "bit0 bit1 bit2 bit3 bit4 bit5 bit6 bit7"},
    {"AdcChannel", "embedded", "ADC 采样值", "ADC reading", "", 0.0, 4095.0, 1536.0, 0, "number", "none", "seg1 seg2 seg3 seg4 seg5 seg6 seg7 seg8 seg9 seg10 seg11 seg12"},
    {"PwmDuty", "embedded", "PWM 占空比", "PWM duty cycle", "%", 0.0, 100.0, 37.5, 1, "number", "none", "level partial known"},
    {"CpuLoad", "embedded", "CPU 负载", "CPU load", "%", 0.0, 100.0, 34.0, 0, "number", "none", "level known"},
    {"MemoryUsage", "embedded", "内存占用", "Memory usage", "%", 0.0, 100.0, 62.0, 0, "number", "none", "level known"},
    {"BusStatus", "embedded", "总线状态", "Bus status", "", 0.0, 2.0, 1.0, 0, "state", "none", "state0 state1 state2"},
    {"ResetCause", "embedded", "复位原因", "Reset cause", "", 0.0, 4.0, 3.0, 0, "state", "none", "state0 state1 state2 state3 state4"},
    {"UartRxBuffer", "embedded", "串口接收缓冲区", "UART RX buffer", "B", 0.0, 256.0, 96.0, 0, "number", "none", "level known"},
    {"UartErrors", "embedded", "UART 错误标志", "UART error flags", "", 0.0, 15.0, 5.0, 0, "flags", "none", "bit0 bit1 bit2 bit3"},
    {"WirelessRssi", "embedded", "无线信号强度", "Wireless signal strength", "dBm", -100.0, -30.0, -67.0, 0, "number", "none", "seg1 seg4 seg7 seg10"},
    {"RtosTaskState", "embedded", "RTOS 任务状态", "RTOS task state", "", 0.0, 3.0, 1.0, 0, "state", "none", "state0 state1 state2 state3"},
    {"I2cAddress", "embedded", "I²C 7 位地址", "7-bit I²C address", "", 0.0, 127.0, 60.0, 0, "byte", "none", "known bit0 bit1 bit2 bit3 bit4 bit5 bit6"},
    {"StatusWordPanel", "embedded", "自定义状态字面板", "Status word panel", "", 0.0, 65535.0, 165.0, 0, "word", "none", ""},
    {"DigitalTimingChart", "embedded", "数字时序图", "Digital timing chart", "", 0.0, 65535.0, 165.0, 0, "timing", "none", ""},
    {"RotaryEncoder", "diy", "旋转编码器", "Rotary encoder", "", -9007199254740991.0, 9007199254740991.0, 256.0, 0, "encoder", "none", "known"},
    {"DcPowerSupply", "diy", "直流电源面板", "DC power supply", "", 0.0, 1.0, kStructured, 0, "supply", "none", ""},
    {"BmsCellMatrix", "automotive", "电芯电压矩阵", "Battery cell voltages", "V", 0.0, 1.0, kStructured, 3, "cells", "none", ""},
    {"DirectionalValve", "equipment", "三位四通换向阀", "4/3 directional valve", "", 0.0, 2.0, 1.0, 0, "state", "none", "state0 state1 state2"},
};

// Expected labels of a widget whose values have names. A type without a row here must have no
// labels in the catalogue, since the entry test then compares against empty lists.
struct StateRow {
    const char *type;
    // Label n names the value n, so the order is part of the expectation, and both languages need
    // the same number of labels.
    QStringList states;
    QStringList statesEn;
};

// The number of labels must be the row's maximum plus one: Pump goes up to 2 and has three. For
// StackLight and RgbLed the position is a bit mask. StackLight value 5 is 1 + 4, green and red,
// and RgbLed value 6 is 2 + 4, green and blue, hence cyan.
const StateRow kStates[] = {
    {"Pump", {"停止", "运行", "故障"}, {"Stopped", "Running", "Fault"}},
    {"OnOffValve", {"关闭", "全开", "动作中"}, {"Closed", "Open", "In transit"}},
    {"AirCompressor", {"停机", "加载", "故障", "卸载"}, {"Stopped", "Loaded", "Fault", "Unloaded"}},
    {"CircuitBreaker", {"分闸", "合闸", "跳闸"}, {"Open", "Closed", "Tripped"}},
    {"Contactor", {"释放", "吸合"}, {"Released", "Engaged"}},
    {"StackLight", {"全灭", "绿", "黄", "绿＋黄", "红", "绿＋红", "黄＋红", "红＋黄＋绿"}, {"Off", "Green", "Amber", "Green + amber", "Red", "Green + red", "Amber + red", "Red + amber + green"}},
    {"GearPosition", {"P", "R", "N", "D", "S", "L"}, {"P", "R", "N", "D", "S", "L"}},
    {"TurnIndicators", {"熄灭", "左转", "右转", "双闪"}, {"Off", "Left", "Right", "Hazard"}},
    {"HeadlightMode", {"关闭", "近光", "远光"}, {"Off", "Low beam", "High beam"}},
    {"ChargeState", {"未连接", "已连接", "充电中", "已充满", "充电故障"}, {"Disconnected", "Connected", "Charging", "Fully charged", "Charging fault"}},
    {"RelayModule", {"释放", "吸合"}, {"Released", "Engaged"}},
    {"RgbLed", {"熄灭", "红", "绿", "黄", "蓝", "品红", "青", "白"}, {"Off", "Red", "Green", "Yellow", "Blue", "Magenta", "Cyan", "White"}},
    {"Buzzer", {"静音", "鸣响"}, {"Silent", "Sounding"}},
    {"TouchPad", {"未触摸", "已触摸"}, {"Untouched", "Touched"}},
    {"IrBeam", {"光束畅通", "光束遮挡"}, {"Clear", "Blocked"}},
    {"BusStatus", {"离线", "在线", "错误"}, {"Offline", "Online", "Error"}},
    {"ResetCause", {"上电复位", "外部复位", "软件复位", "看门狗复位", "欠压复位"}, {"Power-on reset", "External reset", "Software reset", "Watchdog reset", "Brownout reset"}},
    {"RtosTaskState", {"就绪", "运行", "阻塞", "挂起"}, {"Ready", "Running", "Blocked", "Suspended"}},
    {"DirectionalValve", {"中位封闭", "P→A，B→T", "P→B，A→T"}, {"Closed center", "P→A, B→T", "P→B, A→T"}},
};

// Takes doubles so that whole and fractional limits such as {0, 80} and {0.2, 1.2} are written the
// same way and come out as JSON numbers.
QJsonArray numbers(std::initializer_list<double> list)
{
    QJsonArray out;
    for (double number : list)
        out.append(number);
    return out;
}

QJsonArray strings(const QStringList &list)
{
    return QJsonArray::fromStringList(list);
}

// The keys that only some entries carry, with their values.
QHash<QString, QJsonObject> optionalKeys()
{
    // A type that is not in this map later yields an empty object, whose keys all read as
    // undefined. The same comparison thus proves that the key is absent from the catalogue entry
    // too.
    QHash<QString, QJsonObject> keys;
    // A limitsOn of false is written out on purpose. In the comparison a stored false differs from
    // a missing key, so an entry that dropped it would fail.
    keys.insert(QStringLiteral("PressureGauge"), {{"limits", numbers({0.2, 1.2})}, {"limitsOn", false}});
    keys.insert(QStringLiteral("Ammeter"), {{"limits", numbers({0, 80})}, {"limitsOn", false}});
    keys.insert(QStringLiteral("Voltmeter"), {{"limits", numbers({340, 420})}, {"limitsOn", true}});
    keys.insert(QStringLiteral("Tank"), {{"limits", numbers({20, 80})}, {"limitsOn", true}});
    // Four flags need four bits, which agrees with the maximum of 15 that the main table gives for
    // DoorStatus and UartErrors.
    keys.insert(QStringLiteral("DoorStatus"),
                {{"flags", strings({"左前门", "右前门", "左后门", "右后门"})},
                 {"flagsEn", strings({"Front left", "Front right", "Rear left", "Rear right"})},
                 {"clearLabel", QStringLiteral("全部关闭")},
                 {"clearLabelEn", QStringLiteral("All closed")}});
    keys.insert(QStringLiteral("UartErrors"),
                {{"flags", strings({"校验错误", "帧错误", "接收溢出", "噪声"})},
                 {"flagsEn", strings({"Parity error", "Framing error", "Overrun", "Noise"})},
                 {"clearLabel", QStringLiteral("无错误")},
                 {"clearLabelEn", QStringLiteral("No errors")}});
    // The six types from here on are the ones expected to carry a size. Any other entry that has
    // one fails, because its expected value is undefined.
    keys.insert(QStringLiteral("StatusWordPanel"), {{"size", numbers({330, 205})}});
    keys.insert(QStringLiteral("DigitalTimingChart"), {{"size", numbers({380, 235})}});
    keys.insert(QStringLiteral("RotaryEncoder"), {{"size", numbers({245, 160})}});
    keys.insert(QStringLiteral("DcPowerSupply"), {{"size", numbers({255, 175})}});
    keys.insert(QStringLiteral("BmsCellMatrix"), {{"size", numbers({365, 220})}});
    keys.insert(QStringLiteral("DirectionalValve"), {{"size", numbers({245, 155})}});
    return keys;
}

// Every name in this list is compared for every entry, which catches an optional key on a type
// that should not have it.
const QStringList kOptionalKeyNames = {"limits", "limitsOn", "flags", "flagsEn", "clearLabel", "clearLabelEn", "size"};
// The closed list of keys an entry may have. A key missing here fails the entry test by name, so a
// new one has to be added, and also to kOptionalKeyNames if its value is to be checked.
const QSet<QString> kEntryKeys = {"type", "group", "name", "en", "unit", "minimum", "maximum", "value", "decimals",
                                  "mode", "motion", "states", "statesEn", "slots", "svg", "itemSvg", "limits",
                                  "limitsOn", "flags", "flagsEn", "clearLabel", "clearLabelEn", "size"};
// The types whose entry has an itemSvg text next to the main svg. For other types itemSvg must not
// be a text.
const QSet<QString> kItemTypes = {"StatusWordPanel", "BmsCellMatrix", "DigitalTimingChart"};

// The words a drawing may use, besides its own slot names.
const QStringList kPalette = {"edge", "body", "surface", "muted", "accent", "ink",
                              "warm", "danger", "green", "liquid", "yellow", "grain"};
// Words filled with texts or computed values rather than by a slot or a colour. A word added here
// also needs a sample value in filledDrawing, otherwise its braces stay in the document and the
// drawing test fails.
const QStringList kTextPlaceholders = {"unit", "reading", "readingSize", "minLabel", "maxLabel", "degrees",
                                       "encoderAngle", "forwardOn", "reverseOn", "voltageText", "currentText",
                                       "cvOn", "ccOn", "items"};
// Covers the item drawings of all three item types, including the timing lane's trace, labelY and
// fontSize. Of the palette it admits just body, ink, muted and surface, so an item drawing that
// uses accent, for example, is rejected.
const QSet<QString> kItemPlaceholders = {"x", "y", "w", "h", "cx", "name", "nameY", "nameSize", "labelY",
                                         "fontSize", "valueText", "valueY", "valueSize", "color", "lit", "trace",
                                         "outline", "body", "ink", "muted", "surface"};
// The item placeholders the renderer fills for the two panels it draws item by item.
const QHash<QString, QSet<QString>> kFilledItemPlaceholders = {
    {"StatusWordPanel", {"x", "y", "w", "nameSize", "name", "color", "lit"}},
    {"BmsCellMatrix", {"x", "y", "w", "h", "cx", "nameY", "valueY", "nameSize", "valueSize", "name", "valueText", "outline"}},
};
// Placeholders that only one type may use.
const QHash<QString, QStringList> kOwnedPlaceholders = {
    {"items", {"StatusWordPanel", "BmsCellMatrix"}},
    {"readingSize", {"PressureGauge"}},
    {"encoderAngle", {"RotaryEncoder"}},
    {"forwardOn", {"RotaryEncoder"}},
    {"reverseOn", {"RotaryEncoder"}},
    {"voltageText", {"DcPowerSupply"}},
    {"currentText", {"DcPowerSupply"}},
    {"cvOn", {"DcPowerSupply"}},
    {"ccOn", {"DcPowerSupply"}},
};
// Number widgets whose drawing does not depend on the minimum and maximum. The list is used in two
// places that must agree: these drawings may not show {{minLabel}} or {{maxLabel}}, and their
// usesRange capability must be false.
const QStringList kNumericWithoutRange = {"PressureGauge", "FlowTotalizer", "Voltmeter", "SteeringAngle", "ServoPosition"};

// Collects the driver names that a slot may refer to. The names are case-sensitive, and a slot
// with a driver outside this set fails the drawing test.
QSet<QString> allowedDrivers()
{
    QSet<QString> drivers = {"active", "elbow", "highAlarm", "highMark", "known", "level", "limitsOn", "lowAlarm",
                             "lowMark", "magnitude", "meniscus", "mirrored", "negative", "partial", "phase",
                             "pistonKnown", "positive", "straight", "thickness"};
    // Bits and states count from zero, giving bit0 to bit7 and state0 to state7.
    for (int i = 0; i < 8; ++i) {
        drivers.insert(QStringLiteral("bit%1").arg(i));
        drivers.insert(QStringLiteral("state%1").arg(i));
    }
    // Segments count from one, unlike bits and states, giving seg1 to seg12.
    for (int i = 1; i <= 12; ++i)
        drivers.insert(QStringLiteral("seg%1").arg(i));
    return drivers;
}

// Returns the names found between double braces, a repeated one once. Empty braces match as well
// and give an empty name, which no list contains, so the drawing test rejects them.
QSet<QString> placeholdersIn(const QString &text)
{
    static const QRegularExpression placeholder(QStringLiteral("\\{\\{([^{}]*)\\}\\}"));
    QSet<QString> names;
    for (const QRegularExpressionMatch &match : placeholder.globalMatch(text))
        names.insert(match.captured(1));
    return names;
}

QString number(double value)
{
    return QString::number(value, 'g', 12);
}

// Works on its own copy of the text. The hash has no fixed order, so a value must not itself
// contain a placeholder that another key would fill. Placeholders without a value stay as they
// are, which is how the drawing test later finds them.
QString replaced(QString text, const QHash<QString, QString> &values)
{
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        text.replace(QStringLiteral("{{") + it.key() + QStringLiteral("}}"), it.value());
    return text;
}

// Pairs names and colours by position, so danger at index 7 becomes #e55252. Both lists need the
// same length and order: a name without a colour would read past the end of the colour list.
QHash<QString, QString> palette()
{
    const QStringList colours = {"#708297", "#dbe4ed", "#f4f7fa", "#64748b", "#0f7bd8", "#273549",
                                 "#f49b38", "#e55252", "#3dbd84", "#29a9d6", "#e8b643", "#cfa568"};
    QHash<QString, QString> values;
    for (int i = 0; i < kPalette.size(); ++i)
        values.insert(kPalette.at(i), colours.at(i));
    return values;
}

// The entry's drawing filled the way the renderer fills it, every slot driver at the same value.
QByteArray filledDrawing(const QJsonObject &entry, double driver)
{
    const QJsonObject slotTable = entry.value(QLatin1String("slots")).toObject();
    QHash<QString, QString> slotValues;
    for (auto it = slotTable.constBegin(); it != slotTable.constEnd(); ++it) {
        // A slot is [driver, value at 0, value at 1], and the value moves in a straight line
        // between the two. With 90 and 10 and a driver of 0.5 the result is 90 + 0.5 * (10 - 90) =
        // 50. The driver's name plays no part here, since all slots are set to the same fraction.
        const QJsonArray parameters = it.value().toArray();
        const double at0 = parameters.at(1).toDouble();
        const double at1 = parameters.at(2).toDouble();
        slotValues.insert(it.key(), number(at0 + driver * (at1 - at0)));
    }
    const QHash<QString, QString> colours = palette();
    // The samples include awkward forms. The unit is already escaped, because replacement is plain
    // text work inside XML and a raw & or < would break the document, and minLabel has an
    // exponent.
    const QHash<QString, QString> textValues = {
        {"reading", "1536.7"}, {"degrees", "-35"}, {"encoderAngle", "270"}, {"forwardOn", "1"},
        {"reverseOn", "0"}, {"voltageText", "12.00"}, {"currentText", "0.425"}, {"cvOn", "1"}, {"ccOn", "0"},
        {"readingSize", "25.7142857143"}, {"unit", "m³/h &amp; &lt;x&gt;"}, {"minLabel", "-1e-05"}, {"maxLabel", "1500"}};

    const QString type = entry.value(QLatin1String("type")).toString();
    // The colours are the same for all items, so they are filled in once here. The loops below
    // then fill in the values that differ from item to item.
    const QString item = replaced(entry.value(QLatin1String("itemSvg")).toString(), colours);
    QString items;
    if (type == QLatin1String("StatusWordPanel")) {
        // Sixteen bits in four rows of four. Bit 6 lies in column 2 and row 1, so x = 2 * 76 + 8 =
        // 160 and y = 1 * 36 + 8 = 44. Odd bits are lit and even ones are not, so both looks are
        // drawn.
        for (int bit = 0; bit < 16; ++bit) {
            // The braces in the sample name are character references. They show as braces when
            // drawn but do not look like a placeholder to the later replacements or to the check
            // for leftover ones.
            items += replaced(item, {{"x", number((bit % 4) * 76 + 8)}, {"y", number((bit / 4) * 36 + 8)},
                                     {"w", "72"}, {"nameSize", "4.4"}, {"name", "RUN &amp; &#123;x&#125;"},
                                     {"color", "#e55252"}, {"lit", bit % 2 ? "1" : "0"}});
        }
    } else if (type == QLatin1String("BmsCellMatrix")) {
        // Eight cells in two rows of four. Cell 5 lies in column 1 and row 1, so x = 76 + 8 = 84
        // and y = 72 + 8 = 80. Cell 2 alone gets the other outline colour.
        for (int cell = 0; cell < 8; ++cell) {
            items += replaced(item, {{"x", number((cell % 4) * 76 + 8)}, {"y", number((cell / 4) * 72 + 8)},
                                     {"w", "74"}, {"h", "70"}, {"cx", "37"}, {"nameY", "27.3"}, {"valueY", "55.3"},
                                     {"nameSize", "11"}, {"valueSize", "16"}, {"name", QStringLiteral("C%1").arg(cell + 1)},
                                     {"valueText", "3.692"}, {"outline", cell == 2 ? "#29a9d6" : "#64748b"}});
        }
    }
    // Slots go first, then colours, then texts. All three use the same double braces, so a slot
    // named like a colour would take the colour's place; the drawing test forbids such names.
    QString document = entry.value(QLatin1String("svg")).toString();
    document = replaced(document, slotValues);
    document = replaced(document, colours);
    document = replaced(document, textValues);
    // The items go in last because they are already filled. A placeholder still open inside them
    // is not touched again and so remains visible to the leftover check. For types other than the
    // two panels the text is empty.
    document.replace(QLatin1String("{{items}}"), items);
    return document.toUtf8();
}

// The timing chart's lane, which its own widget fills, placed in a document of the panel's size.
QByteArray filledLane(const QJsonObject &entry)
{
    // The sample trace is one step of a signal: it runs at y 44 from x 40 to 70, rises to y 24 and
    // continues to x 130. The colour is passed as a finished value, while palette words are
    // replaced afterwards.
    const QString lane = replaced(entry.value(QLatin1String("itemSvg")).toString(),
                                  {{"labelY", "40"}, {"fontSize", "9"}, {"trace", "M 40 44 H 70 V 24 H 130"},
                                   {"name", "D0"}, {"color", "#3dbd84"}, {"x", "0"}, {"y", "20"}, {"w", "300"},
                                   {"h", "30"}});
    // A lane is a fragment without a root element, so it needs this svg wrapper before it can be
    // parsed alone. Its view box of 320 by 160 is the one expected of the timing chart itself.
    return (QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 320 160\">") +
            replaced(lane, palette()) + QStringLiteral("</svg>")).toUtf8();
}

// The size that a type's view box must have; the origin is not compared. Types not named here
// share 180 by 110, so a new drawing of another size needs its own case.
QSizeF expectedViewBox(const QString &type)
{
    if (type == QLatin1String("StatusWordPanel") || type == QLatin1String("BmsCellMatrix")
        || type == QLatin1String("DigitalTimingChart"))
        return {320, 160};
    if (type == QLatin1String("DcPowerSupply"))
        return {220, 124};
    if (type == QLatin1String("DirectionalValve"))
        return {220, 100};
    return {180, 110};
}

// The SVG module skips what it does not understand without a word, so a filled document is
// checked here: known elements only, and every attribute value of a form the module reads.
QString drawingProblem(const QByteArray &document)
{
    // Elements outside this set, such as image or style, are reported by name.
    static const QSet<QString> elements = {"svg", "g", "rect", "circle", "ellipse", "line", "polyline", "polygon",
                                           "path", "text", "tspan"};
    // These attributes must be bare numbers. A unit or a percent sign, as in "12px" or "50%",
    // makes the conversion fail and the attribute is reported.
    static const QSet<QString> numeric = {"x", "y", "width", "height", "r", "rx", "ry", "cx", "cy", "x1", "y1", "x2",
                                          "y2", "stroke-width", "opacity", "fill-opacity", "stroke-opacity",
                                          "font-size", "stroke-dashoffset"};
    // One or more numbers separated by blanks or commas, as used for points, dash patterns and
    // view boxes. Exponents are admitted because number() can produce them.
    static const QRegularExpression numberList(QStringLiteral("^\\s*-?[0-9.e+-]+([ ,]+-?[0-9.e+-]+)*\\s*$"));
    // One or more translate, rotate or scale calls in a row, for instance "translate(90 55)
    // rotate(-35)". Other functions such as matrix or skewX do not match.
    static const QRegularExpression transform(
        QStringLiteral("^(\\s*(translate|rotate|scale)\\(\\s*-?[0-9.e+-]+([ ,]+-?[0-9.e+-]+)*\\s*\\))+\\s*$"));
    // Looks at the characters alone: path commands, digits, signs, points, exponents and
    // separators. Whether they form a proper path is left to the SVG module, whose warnings the
    // drawing test collects.
    static const QRegularExpression pathData(QStringLiteral("^[MmLlHhVvCcSsQqTtAaZz0-9.e ,+-]+$"));
    QXmlStreamReader reader(document);
    // A document that is not well-formed also ends this loop, since the reader reports its end on
    // an error. The error itself is picked up after the loop.
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QString element = reader.name().toString();
        if (!elements.contains(element))
            return QStringLiteral("element ") + element;
        for (const QXmlStreamAttribute &attribute : reader.attributes()) {
            const QString name = attribute.qualifiedName().toString();
            const QString value = attribute.value().toString();
            // An attribute without a rule below counts as valid, so text attributes such as a font
            // family pass without a check.
            bool valid = true;
            if (numeric.contains(name))
                value.toDouble(&valid);
            else if (name == QLatin1String("fill") || name == QLatin1String("stroke"))
                valid = value == QLatin1String("none") || QColor::isValidColor(value);
            else if (name == QLatin1String("transform"))
                valid = transform.match(value).hasMatch();
            else if (name == QLatin1String("points") || name == QLatin1String("stroke-dasharray") || name == QLatin1String("viewBox"))
                valid = numberList.match(value).hasMatch();
            else if (name == QLatin1String("d"))
                valid = pathData.match(value).hasMatch();
            // Stops at the first problem and returns it in the form rect x="12px", so that the
            // failing test shows where to look in the drawing.
            if (!valid)
                return element + QLatin1Char(' ') + name + QStringLiteral("=\"") + value + QLatin1Char('"');
        }
    }
    // An empty result means that the document was accepted, so callers test for emptiness.
    return reader.hasError() ? reader.errorString() : QString();
}

// Warnings of the SVG module while a document is parsed and drawn.
QStringList g_svgWarnings;
void collectSvgWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtDebugMsg && type != QtInfoMsg && context.category && QByteArray(context.category).startsWith("qt.svg"))
        g_svgWarnings.append(message);
}

// Switches the interface language for one test, with the built-in English table installed.
class LanguageScope {
public:
    // English needs the table installed as a translator. The Chinese texts are the source texts,
    // so for Chinese setting the language is enough.
    explicit LanguageScope(const QString &code)
    {
        applyLanguage(nullptr, code);
        if (code == kLanguageEnglish) {
            QVERIFY(m_english.loadTable(QString::fromLatin1(kEnglishTable)));
            QCoreApplication::installTranslator(&m_english);
        }
    }
    // Runs also when a failed check returns early from the test, so the next test does not inherit
    // the language. It goes back to Chinese whatever was set before, and removing a translator
    // that was never installed does nothing.
    ~LanguageScope()
    {
        QCoreApplication::removeTranslator(&m_english);
        applyLanguage(nullptr, kLanguageChinese);
    }

private:
    // The application keeps just a pointer to an installed translator, so the table must live as
    // long as the scope that installed it.
    TableTranslator m_english;
};

} // namespace

// Makes the record usable as a column type in the test tables below. The macro has to stand at
// global scope, which is why it comes after the unnamed namespace is closed.
Q_DECLARE_METATYPE(IndustrialCapabilities)

class TstIndustrialCatalog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The count comes first because the tests per entry walk the hand-written table: an extra
    // element at the end of the resource would be noticed here and not there.
    void resourceHoldsTheWholeCatalogue()
    {
        const QJsonArray &catalog = industrialCatalog();
        QCOMPARE(catalog.size(), qsizetype(std::size(kCatalog)));
        // The addresses are compared, not the contents: repeated calls must return the same array
        // object, so the catalogue is neither rebuilt nor copied per call.
        QCOMPARE(&industrialCatalog(), &catalog);
        QFile resource(QString::fromLatin1(kIndustrialCatalogPath));
        QVERIFY(resource.open(QIODevice::ReadOnly));
        // The shipped document is a bare array and parses exactly like the loaded catalogue.
        const QByteArray bytes = resource.readAll();
        QVERIFY(QJsonDocument::fromJson(bytes).isArray());
        QCOMPARE(parseIndustrialCatalog(bytes), catalog);
    }

    // Passes the index and not the row itself, because the index is also needed to pick the
    // catalogue element. Naming each row after its type makes a failure point to the widget.
    void entryMatchesTheCatalogueTable_data()
    {
        QTest::addColumn<int>("index");
        for (int i = 0; i < int(std::size(kCatalog)); ++i)
            QTest::newRow(kCatalog[i].type) << i;
    }
    void entryMatchesTheCatalogueTable()
    {
        QFETCH(int, index);
        const CatalogRow &row = kCatalog[index];
        // An index past the end of a JSON array gives an undefined value, so a catalogue that is
        // too short fails the object check below.
        const QJsonValue element = industrialCatalog().at(index);
        QVERIFY(element.isObject());
        const QJsonObject entry = element.toObject();

        // Returns a marker for a missing or mistyped key. Without it an entry with no unit at all
        // would look the same as Pump, whose unit is an empty text.
        const auto text = [&entry](const char *key) {
            const QJsonValue value = entry.value(QLatin1String(key));
            return value.isString() ? value.toString() : QStringLiteral("<not a text>");
        };
        // Plays the same part for numbers: a number stored as text or left out becomes NaN and
        // cannot equal the finite figure of the row.
        const auto real = [&entry](const char *key) {
            const QJsonValue value = entry.value(QLatin1String(key));
            return value.isDouble() ? value.toDouble() : std::numeric_limits<double>::quiet_NaN();
        };
        QCOMPARE(text("type"), QString::fromUtf8(row.type));
        QCOMPARE(text("group"), QString::fromUtf8(row.group));
        QCOMPARE(text("name"), QString::fromUtf8(row.name));
        QCOMPARE(text("en"), QString::fromUtf8(row.en));
        QCOMPARE(text("unit"), QString::fromUtf8(row.unit));
        QCOMPARE(real("minimum"), row.minimum);
        QCOMPARE(real("maximum"), row.maximum);
        QCOMPARE(real("decimals"), double(row.decimals));
        QCOMPARE(text("mode"), QString::fromUtf8(row.mode));
        QCOMPARE(text("motion"), QString::fromUtf8(row.motion));

        const QString type = QString::fromUtf8(row.type);
        // The two structured values are compared as complete objects or arrays, so a further
        // member, a missing cell or another order of cells fails.
        if (type == QLatin1String("DcPowerSupply")) {
            QCOMPARE(entry.value(QLatin1String("value")),
                     QJsonValue(QJsonObject{{"voltage", 12.0}, {"current", 0.425}, {"mode", "CV"}}));
        } else if (type == QLatin1String("BmsCellMatrix")) {
            QCOMPARE(entry.value(QLatin1String("value")),
                     QJsonValue(numbers({3.692, 3.701, 3.687, 3.694, 3.698, 3.691, 3.695, 3.69})));
        } else {
            QCOMPARE(real("value"), row.value);
        }

        // Slot names are free and differ between drawings, so the set of drivers used is compared
        // and not the slots themselves. Two slots with the same driver count once.
        QSet<QString> drivers;
        const QJsonValue slotTable = entry.value(QLatin1String("slots"));
        QVERIFY(slotTable.isObject());
        for (const QJsonValue &slot : slotTable.toObject()) {
            const QJsonArray parameters = slot.toArray();
            // Exactly three parameters are required: the driver's name and the values at its two
            // ends. filledDrawing and the tests below read them by position.
            QCOMPARE(parameters.size(), 3);
            QVERIFY(parameters.at(0).isString());
            QVERIFY(parameters.at(1).isDouble());
            QVERIFY(parameters.at(2).isDouble());
            drivers.insert(parameters.at(0).toString());
        }
        // Skipping empty parts matters for rows such as FlowTotalizer: an empty driver text must
        // give an empty set, not a set holding one empty name.
        const QStringList expectedDrivers = QString::fromUtf8(row.drivers).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        QCOMPARE(drivers, QSet<QString>(expectedDrivers.cbegin(), expectedDrivers.cend()));

        QStringList states;
        QStringList statesEn;
        // Types without a row leave both lists empty. A missing key also converts to an empty
        // list, so the two comparisons below hold for widgets without named states.
        for (const StateRow &stateRow : kStates) {
            if (type == QLatin1String(stateRow.type)) {
                states = stateRow.states;
                statesEn = stateRow.statesEn;
            }
        }
        QCOMPARE(entry.value(QLatin1String("states")).toVariant().toStringList(), states);
        QCOMPARE(entry.value(QLatin1String("statesEn")).toVariant().toStringList(), statesEn);
        // The labels must cover the values from 0 to the maximum without a gap, so a maximum of 2
        // needs three labels.
        if (!states.isEmpty())
            QCOMPARE(states.size(), int(row.maximum) + 1);

        // Where neither side has the key, undefined is compared with undefined and the check
        // passes. A key present on just one side fails.
        const QJsonObject optional = optionalKeys().value(type);
        for (const QString &key : kOptionalKeyNames)
            QCOMPARE(entry.value(key), optional.value(key));
        QCOMPARE(entry.value(QLatin1String("itemSvg")).isString(), kItemTypes.contains(type));
        for (const QString &key : entry.keys())
            QVERIFY2(kEntryKeys.contains(key), qPrintable(key));
    }

    // Reuses the index rows of the entry test, so a new catalogue row is covered here without
    // further work.
    void drawingKeepsTheTemplateContract_data()
    {
        entryMatchesTheCatalogueTable_data();
    }
    // Checks the template in both directions, slots against drawing and drawing against known
    // names, then fills and paints it. The text checks come first because they name the word at
    // fault, which a failed rendering would not.
    void drawingKeepsTheTemplateContract()
    {
        QFETCH(int, index);
        const QJsonObject entry = industrialCatalog().at(index).toObject();
        const QString type = entry.value(QLatin1String("type")).toString();
        const QString svg = entry.value(QLatin1String("svg")).toString();
        const QJsonObject slotTable = entry.value(QLatin1String("slots")).toObject();
        QVERIFY(svg.startsWith(QLatin1String("<svg ")));
        QVERIFY(svg.contains(QLatin1String("xmlns=\"http://www.w3.org/2000/svg\"")));
        QVERIFY(svg.contains(QLatin1String("viewBox=")));
        // The limit of 9216 bytes applies to the UTF-8 form, where a Chinese character takes three
        // bytes.
        QVERIFY(svg.toUtf8().size() <= 9 * 1024);

        const QSet<QString> drivers = allowedDrivers();
        for (auto it = slotTable.constBegin(); it != slotTable.constEnd(); ++it) {
            // Slots, colours and texts share one set of names in the template. A slot called
            // "level" is fine, but one called "body" would replace the colour of that name, as
            // slots are filled first.
            QVERIFY2(!kPalette.contains(it.key()) && !kTextPlaceholders.contains(it.key()), qPrintable(it.key()));
            // A slot that the drawing never mentions would be computed for nothing, so it counts
            // as an error.
            QVERIFY2(svg.contains(QStringLiteral("{{") + it.key() + QStringLiteral("}}")), qPrintable(it.key()));
            const QString driver = it.value().toArray().at(0).toString();
            QVERIFY2(drivers.contains(driver), qPrintable(driver));
        }
        // The reverse direction: a word in the drawing must be a slot, a colour or a known text,
        // otherwise nothing would fill it. Words with an owner are further limited to their own
        // types.
        for (const QString &name : placeholdersIn(svg)) {
            const bool known = slotTable.contains(name) || kPalette.contains(name) || kTextPlaceholders.contains(name);
            QVERIFY2(known, qPrintable(name));
            if (kOwnedPlaceholders.contains(name))
                QVERIFY2(kOwnedPlaceholders.value(name).contains(type), qPrintable(name));
        }
        if (kNumericWithoutRange.contains(type)) {
            QVERIFY(!svg.contains(QLatin1String("{{minLabel}}")));
            QVERIFY(!svg.contains(QLatin1String("{{maxLabel}}")));
        }

        const QString itemSvg = entry.value(QLatin1String("itemSvg")).toString();
        for (const QString &name : placeholdersIn(itemSvg)) {
            QVERIFY2(kItemPlaceholders.contains(name), qPrintable(name));
            // For the two panels the item words are narrowed to those that get a value per item.
            // Colours are exempt because they are filled separately, and the timing lane has no
            // such list, so the general check above is all that applies to it.
            if (kFilledItemPlaceholders.contains(type) && !kPalette.contains(name))
                QVERIFY2(kFilledItemPlaceholders.value(type).contains(name), qPrintable(name));
        }

        // Filled at both ends of every slot and between them, the document must parse without a
        // complaint from the SVG module and keep its view box.
        for (const double driver : {0.0, 0.5, 1.0}) {
            const QByteArray document = filledDrawing(entry, driver);
            // Braces left over after filling belong to a placeholder without a value, and the
            // message then shows the whole document.
            QVERIFY2(!document.contains("{{"), document.constData());
            const QString problem = drawingProblem(document);
            QVERIFY2(problem.isEmpty(), qPrintable(problem));
            // The handler has to be in place before the renderer is built, because its constructor
            // already parses the document and may complain. The list is emptied first so that
            // warnings from an earlier driver value are not counted again.
            g_svgWarnings.clear();
            const QtMessageHandler previous = qInstallMessageHandler(collectSvgWarnings);
            QSvgRenderer renderer(document);
            QImage image(180, 110, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            renderer.render(&painter);
            painter.end();
            // Comes before the next checks on purpose. A failed check returns from the function at
            // once and would otherwise leave the collecting handler installed for the tests that
            // follow.
            qInstallMessageHandler(previous);
            QVERIFY2(renderer.isValid(), document.constData());
            QVERIFY2(g_svgWarnings.isEmpty(), qPrintable(g_svgWarnings.join(QLatin1Char('\n'))));
            QCOMPARE(renderer.viewBoxF().size(), expectedViewBox(type));
        }
        // filledDrawing does not use the itemSvg of this type, so its lane is checked separately
        // here.
        if (type == QLatin1String("DigitalTimingChart")) {
            const QByteArray lane = filledLane(entry);
            QVERIFY2(drawingProblem(lane).isEmpty(), qPrintable(drawingProblem(lane)));
            QVERIFY(QSvgRenderer(lane).isValid());
        }
    }

    void rangeUseFollowsTheDrawing_data()
    {
        entryMatchesTheCatalogueTable_data();
    }
    // Compares the derived capabilities with the table and the list of rangeless types. The empty
    // feedback mode asks for a type's default behaviour, which for Motor is the speed and not the
    // run bit.
    void rangeUseFollowsTheDrawing()
    {
        QFETCH(int, index);
        const CatalogRow &row = kCatalog[index];
        const bool numeric = QLatin1String(row.mode) == QLatin1String("number");
        const IndustrialCapabilities capabilities = industrialCapabilities(QString::fromUtf8(row.type), {});
        QCOMPARE(capabilities.numeric, numeric);
        QCOMPARE(capabilities.usesRange, numeric && !kNumericWithoutRange.contains(QString::fromUtf8(row.type)));
    }

    void capabilitiesFollowTypeModeAndLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("feedbackMode");
        QTest::addColumn<IndustrialCapabilities>("expected");

        // The values are given in the order of the record's fields, so a change to that order has
        // to be followed here. The payload may be left out, as it is empty except for the two
        // structured widgets.
        const auto record = [](bool structured, bool usesRange, bool numeric, const QStringList &labels, qint32 maxState,
                               double sampleValue, const QString &payload = {}) {
            return IndustrialCapabilities{structured, usesRange, numeric, labels, maxState, sampleValue, payload};
        };
        // The payloads are compared as text, so the order of the members and the absence of blanks
        // are part of what is expected.
        const QString supplyPayload = QStringLiteral(R"({"bench_supply":{"voltage":11.7,"current":1.0,"mode":"CC"}})");
        const QString cellsPayload = QStringLiteral(R"({"cell_voltages":[3.692,3.701,3.687]})");
        const QStringList stackLight = {"全灭", "绿", "黄", "绿＋黄", "红", "绿＋红", "黄＋红", "红＋黄＋绿"};
        const QStringList stackLightEn = {"Off", "Green", "Amber", "Green + amber", "Red", "Green + red", "Amber + red",
                                          "Red + amber + green"};

        // Runs the same rows in both languages. Only the labels differ between them; ranges,
        // limits and sample values must stay the same.
        for (const QString &language : {QStringLiteral("zh_CN"), QStringLiteral("en_US")}) {
            const bool en = language == kLanguageEnglish;
            // Returns a pointer so that the values can be streamed into the new row through
            // *row(...). The language goes into the name, since the same row names occur once per
            // language.
            const auto row = [&language](const char *name) {
                return &QTest::newRow(qPrintable(language + QLatin1Char(' ') + QLatin1String(name)));
            };
            *row("motor run bit") << language << "Motor" << "运行位"
                                  << record(false, false, false, en ? QStringList{"Stop", "Running"} : QStringList{"停止", "运行"}, 1, 0);
            *row("motor speed") << language << "Motor" << "转速" << record(false, true, true, {}, -1, 1450);
            *row("motor default") << language << "Motor" << "" << record(false, true, true, {}, -1, 1450);
            *row("cylinder end positions")
                << language << "Cylinder" << "端位状态"
                << record(false, false, false,
                          en ? QStringList{"Neither end reached", "Retracted", "Extended"} : QStringList{"两端未到位", "缩回", "伸出"},
                          2, 0);
            *row("cylinder stroke") << language << "Cylinder" << "行程" << record(false, true, true, {}, -1, 65);
            // Pump expects the same record with an empty mode and with 运行位, which shows that a run
            // bit mode does not override the states of a widget other than Motor. Its three labels
            // give a highest state of 2.
            const QStringList pump = en ? QStringList{"Stopped", "Running", "Fault"} : QStringList{"停止", "运行", "故障"};
            *row("pump") << language << "Pump" << "" << record(false, false, false, pump, 2, 1);
            *row("run bit on a pump") << language << "Pump" << "运行位" << record(false, false, false, pump, 2, 1);
            *row("stack light") << language << "StackLight" << "" << record(false, false, false, en ? stackLightEn : stackLight, 7, 1);
            *row("gpio bank") << language << "GpioBank" << "" << record(false, false, false, {}, 255, 165);
            *row("i2c address") << language << "I2cAddress" << "" << record(false, false, false, {}, 127, 60);
            *row("door status") << language << "DoorStatus" << "" << record(false, false, false, {}, 15, 9);
            *row("status word") << language << "StatusWordPanel" << "" << record(false, false, false, {}, 65535, 165);
            *row("timing chart") << language << "DigitalTimingChart" << "" << record(false, false, false, {}, 65535, 165);
            *row("rotary encoder") << language << "RotaryEncoder" << "" << record(false, false, false, {}, -1, 256);
            *row("dc supply") << language << "DcPowerSupply" << "" << record(true, false, false, {}, -1, 0, supplyPayload);
            *row("cell matrix") << language << "BmsCellMatrix" << "" << record(true, false, false, {}, -1, 0, cellsPayload);
            *row("unknown type") << language << "NoSuchWidget" << "" << IndustrialCapabilities{};
            *row("type case") << language << "pump" << "" << IndustrialCapabilities{};
        }
    }
    void capabilitiesFollowTypeModeAndLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, type);
        QFETCH(QString, feedbackMode);
        QFETCH(IndustrialCapabilities, expected);
        // Must be created before the capabilities are asked for, as the labels are chosen by the
        // current language, and it stays alive until the test returns.
        const LanguageScope scope(language);
        const IndustrialCapabilities capabilities = industrialCapabilities(type, feedbackMode);
        // The fields are compared one by one so that a failure names the field that differs.
        QCOMPARE(capabilities.structured, expected.structured);
        QCOMPARE(capabilities.usesRange, expected.usesRange);
        QCOMPARE(capabilities.numeric, expected.numeric);
        QCOMPARE(capabilities.stateLabels, expected.stateLabels);
        QCOMPARE(capabilities.maxState, expected.maxState);
        QCOMPARE(capabilities.sampleValue, expected.sampleValue);
        QCOMPARE(capabilities.samplePayload, expected.samplePayload);
    }

    // The lookup by name must give the same object as the element at its position, for Pump at 12
    // and for the last row at 77. Names are case-sensitive, and a name that is not found gives an
    // empty object.
    void definitionIsACopyOfTheEntry()
    {
        const QJsonObject pump = industrialDefinition(QStringLiteral("Pump"));
        QCOMPARE(pump.value(QLatin1String("name")).toString(), QStringLiteral("离心水泵"));
        QCOMPARE(pump, industrialCatalog().at(12).toObject());
        QCOMPARE(industrialDefinition(QStringLiteral("DirectionalValve")), industrialCatalog().at(77).toObject());
        QVERIFY(industrialDefinition(QStringLiteral("pump")).isEmpty());
        QVERIFY(industrialDefinition(QString()).isEmpty());
        QVERIFY(industrialDefinition(QStringLiteral("NoSuchWidget")).isEmpty());
    }

    // When a type occurs twice the later entry wins, so A has n = 2. The elements 7 and "x" are
    // not objects and read as empty ones, so both land under the empty type name. With A and B
    // that makes three keys out of five elements.
    void indexKeepsTheLaterDuplicate()
    {
        const QJsonArray catalog = parseIndustrialCatalog(R"([{"type":"A","n":1},{"type":"B"},{"type":"A","n":2},7,"x"])");
        const QHash<QString, QJsonObject> index = indexIndustrialCatalog(catalog);
        QCOMPARE(index.value(QStringLiteral("A")).value(QLatin1String("n")).toInt(), 2);
        QVERIFY(index.contains(QStringLiteral("B")));
        QCOMPARE(index.value(QString()), QJsonObject());
        QCOMPARE(index.size(), 3);
    }

    // Both accepted forms must give the same list; the other rows must give an empty array and not
    // an error.
    void parseAcceptsAnArrayOrAWidgetsObject_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<int>("entries");
        QTest::newRow("bare array") << QByteArray(R"([{"type":"A"},{"type":"B"}])") << 2;
        QTest::newRow("widgets object") << QByteArray(R"({"widgets":[{"type":"A"},{"type":"B"}],"other":1})") << 2;
        QTest::newRow("invalid json") << QByteArray(R"([{"type":"A"})") << 0;
        QTest::newRow("empty object") << QByteArray("{}") << 0;
        QTest::newRow("number") << QByteArray("42") << 0;
        QTest::newRow("widgets not a list") << QByteArray(R"({"widgets":{"type":"A"}})") << 0;
        QTest::newRow("nothing") << QByteArray() << 0;
        // 100000 opening brackets and no closing one. The parser has to give up on the depth and
        // return an empty array instead of running out of stack.
        QTest::newRow("deep nesting") << QByteArray(100000, '[') << 0;
    }
    void parseAcceptsAnArrayOrAWidgetsObject()
    {
        QFETCH(QByteArray, document);
        QFETCH(int, entries);
        const QJsonArray catalog = parseIndustrialCatalog(document);
        QCOMPARE(catalog.size(), entries);
        // Comparing with the parsed bare array shows that the widgets form is unwrapped completely
        // and that its other members leave no trace.
        if (entries > 0)
            QCOMPARE(catalog, parseIndustrialCatalog(R"([{"type":"A"},{"type":"B"}])"));
    }

    void wrongJsonTypesReadAsAbsent_data()
    {
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<QString>("feedbackMode");
        QTest::addColumn<IndustrialCapabilities>("expected");
        // Leaves out structured and the payload, which stay false and empty in all rows of this
        // table.
        const auto record = [](bool usesRange, bool numeric, const QStringList &labels, qint32 maxState, double sampleValue) {
            return IndustrialCapabilities{false, usesRange, numeric, labels, maxState, sampleValue, {}};
        };
        // A label that is not a text becomes an empty one but keeps its place, so 运行 still stands
        // for 1 and the highest state is 3 - 1 = 2. The value "1" is a text and therefore reads as
        // 0.
        QTest::newRow("labels that are not texts")
            << QByteArray(R"({"type":"X","mode":"state","value":"1","states":[1,"运行",null]})") << QString()
            << record(false, false, {"", "运行", ""}, 2, 0);
        // Without a usable label list a bits entry has no highest state, shown as -1, while its
        // numeric value 3 is still taken as the sample.
        QTest::newRow("states not a list") << QByteArray(R"({"mode":"bits","states":"a","value":3})") << QString()
                                           << record(false, false, {}, -1, 3);
        // A byte entry takes its highest state from maximum. A maximum that is no whole number
        // within 32 bits gives 0, so in the rows below 7.5 is not cut to 7 and 1e12 does not wrap
        // around.
        QTest::newRow("maximum as text") << QByteArray(R"({"mode":"byte","maximum":"255"})") << QString()
                                         << record(false, false, {}, 0, 0);
        QTest::newRow("fractional maximum") << QByteArray(R"({"mode":"flags","maximum":7.5})") << QString()
                                            << record(false, false, {}, 0, 0);
        QTest::newRow("maximum beyond 32 bits") << QByteArray(R"({"mode":"byte","maximum":1e12})") << QString()
                                                << record(false, false, {}, 0, 0);
        // A mode that is not a text matches none of the modes, so the signed motion next to it has
        // no effect on the range either.
        QTest::newRow("mode as number") << QByteArray(R"({"mode":1,"motion":"signed"})") << QString()
                                        << record(false, false, {}, -1, 0);
        // One of the separate grounds for using the range: signed motion alone is enough here,
        // with no slots and no range label. The next row shows the same for {{maxLabel}} in the
        // drawing.
        QTest::newRow("signed motion") << QByteArray(R"({"mode":"number","motion":"signed"})") << QString()
                                       << record(true, true, {}, -1, 0);
        QTest::newRow("range label") << QByteArray(R"({"mode":"number","svg":"<text>{{maxLabel}}</text>"})") << QString()
                                     << record(true, true, {}, -1, 0);
        QTest::newRow("svg as number") << QByteArray(R"({"mode":"number","svg":7})") << QString()
                                       << record(false, true, {}, -1, 0);
        // None of these slots may count as a driver: a text instead of a list, an empty list, a
        // number as the driver, an object, and a name in the wrong case. The range therefore stays
        // unused.
        QTest::newRow("short and mistyped slots")
            << QByteArray(R"({"mode":"number","slots":{"a":"level","b":[],"c":[5,0,1],"d":{"0":"level"},"e":["Level"]}})")
            << QString() << record(false, true, {}, -1, 0);
        // A driver that begins with seg makes the range matter even though the other slot, with
        // known, does not.
        QTest::newRow("seg prefix") << QByteArray(R"({"mode":"number","slots":{"a":["known"],"b":["seg12"]}})") << QString()
                                    << record(true, true, {}, -1, 0);
        QTest::newRow("slots not an object") << QByteArray(R"({"mode":"number","slots":[["level",0,1]]})") << QString()
                                             << record(false, true, {}, -1, 0);
        // The type must be exactly Motor for 运行位 to apply. Motors keeps its number mode and its
        // value of 5.
        QTest::newRow("run bit needs the motor") << QByteArray(R"({"type":"Motors","mode":"number","value":5})")
                                                 << QStringLiteral("运行位") << record(false, true, {}, -1, 5);
        // On a Motor the run bit overrides what the entry says: its own label and its value of 5
        // are ignored in favour of two fixed labels, a highest state of 1 and a sample of 0.
        QTest::newRow("run bit on a motor entry") << QByteArray(R"({"type":"Motor","mode":"state","states":["a"],"value":5})")
                                                  << QStringLiteral("运行位") << record(false, false, {"停止", "运行"}, 1, 0);
        QTest::newRow("empty entry") << QByteArray("{}") << QString() << IndustrialCapabilities{};
    }
    void wrongJsonTypesReadAsAbsent()
    {
        QFETCH(QByteArray, entry);
        QFETCH(QString, feedbackMode);
        QFETCH(IndustrialCapabilities, expected);
        // Works directly on the given object and leaves the catalogue aside. No language is set
        // here although Chinese labels are expected, so the test depends on LanguageScope having
        // restored Chinese.
        const IndustrialCapabilities capabilities = capabilitiesOf(QJsonDocument::fromJson(entry).object(), feedbackMode);
        QCOMPARE(capabilities.usesRange, expected.usesRange);
        QCOMPARE(capabilities.numeric, expected.numeric);
        QCOMPARE(capabilities.stateLabels, expected.stateLabels);
        QCOMPARE(capabilities.maxState, expected.maxState);
        QCOMPARE(capabilities.sampleValue, expected.sampleValue);
        // The whole record is compared last, which also covers structured and the payload.
        QVERIFY(capabilities == expected);
    }

    // The missing catalogue ends the program, so this has to be tried in a process of its own. The
    // helper program must have been built into the same directory as this test.
    void missingBundleStopsTheProgram()
    {
        QProcess program;
        program.start(QCoreApplication::applicationDirPath() + QStringLiteral("/industrial_catalog_missing"), {});
        QVERIFY2(program.waitForStarted(), qPrintable(program.errorString()));
        // Waits up to 60 seconds, as writing a crash report can take a while on some systems.
        QVERIFY(program.waitForFinished(60000));
        // An abort shows as a crash on some platforms and as a non-zero exit code on others, so
        // either counts as stopping. The two output checks then make sure that it stopped for the
        // missing catalogue and before reporting success.
        QVERIFY(program.exitStatus() == QProcess::CrashExit || program.exitCode() != 0);
        QVERIFY(!program.readAllStandardOutput().contains("loaded"));
        QVERIFY(program.readAllStandardError().contains("Industrial widget catalog is missing"));
    }

    // Covers both borders from each side: 4 and 10 lie outside, 5 and 9 inside. The tests use
    // plain numbers, so reordering the categories makes them fail.
    void industrialCategoriesAreFiveToNine_data()
    {
        QTest::addColumn<int>("category");
        QTest::addColumn<bool>("industrial");
        QTest::newRow("communication") << 4 << false;
        QTest::newRow("equipment") << 5 << true;
        QTest::newRow("instruments") << 6 << true;
        QTest::newRow("embedded") << 9 << true;
        QTest::newRow("past the last") << 10 << false;
        QTest::newRow("basic") << 0 << false;
    }
    void industrialCategoriesAreFiveToNine()
    {
        QFETCH(int, category);
        QFETCH(bool, industrial);
        QCOMPARE(isIndustrialCategory(WidgetCategory(category)), industrial);
    }

    // The low limit must be smaller than the high one, so equal limits are invalid too. Infinity
    // needs rows of its own: -infinity to 0 is ascending and would pass a check of the order
    // alone.
    void limitsNeedFiniteAscendingValues_data()
    {
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        QTest::addColumn<bool>("valid");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double infinity = std::numeric_limits<double>::infinity();
        QTest::newRow("-1 to 1") << -1.0 << 1.0 << true;
        QTest::newRow("equal") << 0.0 << 0.0 << false;
        QTest::newRow("reversed") << 1.0 << 0.0 << false;
        QTest::newRow("nan low") << nan << 1.0 << false;
        QTest::newRow("nan high") << 0.0 << nan << false;
        QTest::newRow("minus infinity") << -infinity << 0.0 << false;
        QTest::newRow("plus infinity") << 0.0 << infinity << false;
    }
    void limitsNeedFiniteAscendingValues()
    {
        QFETCH(double, low);
        QFETCH(double, high);
        QFETCH(bool, valid);
        QCOMPARE(industrialLimitsValid(low, high), valid);
    }
};

// A GUI application, since the drawings are parsed and painted with their texts.
QTEST_MAIN(TstIndustrialCatalog)
#include "tst_industrial_catalog.moc"
