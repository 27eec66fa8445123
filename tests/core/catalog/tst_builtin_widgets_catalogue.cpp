/*
 * Pins the contents of the assembled widget catalogue: which types it holds, in what order, and
 * which property rows each one ends up with. Most checks read one shared list, built on first use,
 * by finding a type in it and comparing its row keys or single rows with literal expectations. The
 * registry check looks at the singleton instead, and the checks for malformed or odd industrial
 * entries assemble fresh lists from their own input. The slots only read the shared list, so they
 * need no particular order. Expected keys are compared as ordered lists, so moving a row fails
 * just as removing one does.
 */
#include "core/catalog/builtin_widgets_parts.h"
#include "core/catalog/industrial_catalog.h"
#include "core/catalog/widget_meta.h"
#include "tests/support/test_main.h"
#include "tst_builtin_widgets_support.h"

#include <QCborValue>
#include <QSet>
#include <QTest>

using namespace tmsl;
using namespace tmsl::catalogue;
using namespace tmsl::test;

namespace {

// Keeps list order and repeats, so comparing its result with an expected list checks sequence and
// count as well as membership.
QStringList typesOf(const QList<WidgetMeta> &metas)
{
    QStringList types;
    for (const WidgetMeta &meta : metas)
        types.append(meta.type);
    return types;
}

// Order matters here: these 35 names must match the first 35 catalogue entries one by one. The
// same list is also the whole expected result when the industrial part cannot be read.
const QStringList kBuiltinTypes = {
    "PushButton",     "Label",          "LineEdit",         "ComboBox",      "ToggleSwitch",
    "Slider",         "SpinBox",        "HBoxLayout",       "VBoxLayout",    "FlexLayout",
    "GroupBox",       "TabWidget",      "Separator",        "CardContainer", "LEDIndicator",
    "AlarmBanner",    "AlarmList",      "NumericDisplay",   "ProgressBar",   "ProgressRingDisplay",
    "ImageDisplay",   "RealtimeChart",  "GaugeMeter",       "DataTable",     "S7ConfigCard",
    "SerialConfigCard", "TcpConfigCard", "UdpConfigCard",   "MqttConfigCard", "CanConfigCard",
    "DataSendCard",   "DataRecvCard",   "LogBox",           "CanMonitor",    "ModbusSlaveTable",
};

// The industrial types as the palette lists them: by category, catalogue order within one.
const QStringList kIndustrialTypes = {
    // 5
    "Pump", "OnOffValve", "ControlValve", "FlowPipe", "Tank", "Silo", "WeighHopper", "Mixer", "Motor", "Fan",
    "BeltConveyor", "ScrewConveyor", "AirCompressor", "Cylinder", "Gripper", "LinearAxis", "Heater",
    "HeatExchanger", "CoolingTower", "Boiler", "CircuitBreaker", "Contactor", "VFD", "StackLight",
    "DirectionalValve",
    // 6
    "PressureGauge", "FlowMeter", "Thermometer", "MagneticLevelGauge", "DifferentialPressureGauge", "VacuumGauge",
    "Rotameter", "FlowTotalizer", "Tachometer", "Ammeter", "Voltmeter", "PowerMeter",
    // 7
    "VehicleSpeed", "GearPosition", "SteeringAngle", "TractionBattery", "TurnIndicators", "PedalPosition",
    "DoorStatus", "TirePressure", "FuelLevel", "CoolantTemperature", "HeadlightMode", "ChargeState",
    "BmsCellMatrix",
    // 8
    "ServoPosition", "Potentiometer", "RelayModule", "RgbLed", "UltrasonicDistance", "Illuminance",
    "SevenSegmentDisplay", "Buzzer", "TouchPad", "AirHumidity", "LoadCellScale", "IrBeam", "RotaryEncoder",
    "DcPowerSupply",
    // 9
    "GpioBank", "AdcChannel", "PwmDuty", "CpuLoad", "MemoryUsage", "BusStatus", "ResetCause", "UartRxBuffer",
    "UartErrors", "WirelessRssi", "RtosTaskState", "I2cAddress", "StatusWordPanel", "DigitalTimingChart",
};

// The seven reply rows in the order they close a command widget's property list. PushButton and
// LineEdit are both checked against this tail, while DataSendCard must end without it.
const QStringList kReplyRows = {"waitForReply", "replyTimeoutMs",   "replyCanId",      "replySuccess",
                                "replyFailure", "replySuccessText", "replyFailureText"};

// The seven text placement rows shared by the industrial expectations. They come after showTitle
// and showValue, which makes a common tail of nine rows.
QStringList textRows()
{
    return {"textLayout",   "titleOffsetX", "titleOffsetY", "valueOffsetX",
            "valueOffsetY", "textPositionLocked", "showToolTip"};
}

// Builds the catalogue on the first call and returns the same list afterwards. The reference
// matters: findIn results are kept as pointers across several statements, and they stay valid
// because this list lives until the program ends and is const.
const QList<WidgetMeta> &builtCatalogue()
{
    static const QList<WidgetMeta> all = builtinWidgets();
    return all;
}

} // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data is not a test itself;
// it fills the table for the slot of the same name, which then runs once per row.
class TstBuiltinWidgetsCatalogue : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void wholeCatalogueOrder()
    {
        const QStringList types = typesOf(builtCatalogue());
        // 113 is the 35 built-in types plus 78 industrial ones (25 + 12 + 13 + 14 + 14 by
        // category). Adding a type means updating this total, the matching name list and the
        // registry check; a new built-in also moves the split at 35.
        QCOMPARE(types.size(), 113);
        QCOMPARE(types.mid(0, 35), kBuiltinTypes);
        QCOMPARE(types.mid(35), kIndustrialTypes);
        // Starts at 1 so that each entry has a predecessor to compare with. Equal neighbours are
        // fine; the category may only stay the same or rise, which keeps each category in one
        // unbroken run across the join of the two parts.
        for (qsizetype i = 1; i < builtCatalogue().size(); ++i)
            QVERIFY(builtCatalogue().at(i - 1).category <= builtCatalogue().at(i).category);
    }

    void registryServesTheCatalogue()
    {
        const WidgetRegistry &registry = WidgetRegistry::instance();
        QCOMPARE(registry.all().size(), 113);
        // Compares addresses, not contents: find has to return the very element stored in the
        // registry's list, so a lookup that returned a pointer to a copy would fail.
        QCOMPARE(registry.find(u"PushButton"), &registry.all().first());
        // Lookup is case sensitive, so the lower-case spelling must give null.
        QVERIFY(!registry.find(u"pushbutton"));
        QList<WidgetCategory> expected;
        // Categories 0 to 9 must all be present, once each and in ascending order. A category left
        // without types, or a new one past 9, changes this expectation.
        for (int category = 0; category <= 9; ++category)
            expected.append(WidgetCategory(category));
        QCOMPARE(registry.categories(), expected);
        QCOMPARE(registry.byCategory(WidgetCategory::Communication).size(), 11);
        QCOMPARE(registry.byCategory(WidgetCategory::IndustrialEquipment).size(), 25);
    }

    void finalRowCounts_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("rows");
        // Totals after every shared group of rows has been added, so a change to a shared group
        // shows up in several types at once. For example, Pump has 11: title and value, then the
        // nine-row industrial tail.
        const QList<QPair<const char *, int>> counts = {
            {"PushButton", 45},        {"Label", 6},             {"LineEdit", 39},          {"ComboBox", 33},
            {"ToggleSwitch", 42},      {"Slider", 33},           {"SpinBox", 36},           {"RealtimeChart", 36},
            {"GaugeMeter", 6},         {"DataTable", 8},         {"S7ConfigCard", 11},      {"SerialConfigCard", 26},
            {"TcpConfigCard", 24},     {"UdpConfigCard", 23},    {"MqttConfigCard", 17},    {"CanConfigCard", 30},
            {"DataSendCard", 9},       {"DataRecvCard", 4},      {"LogBox", 3},             {"CanMonitor", 10},
            {"ModbusSlaveTable", 3},   {"DigitalTimingChart", 23}, {"PressureGauge", 16},   {"Pump", 11},
            {"Tank", 18},              {"RotaryEncoder", 12},    {"DcPowerSupply", 10},     {"TractionBattery", 21},
            {"HBoxLayout", 2},         {"LEDIndicator", 15},     {"NumericDisplay", 13},    {"AlarmList", 0},
        };
        for (const auto &[type, rows] : counts)
            QTest::newRow(type) << QString::fromLatin1(type) << rows;
    }
    void finalRowCounts()
    {
        QFETCH(QString, type);
        QFETCH(int, rows);
        const WidgetMeta *meta = findIn(builtCatalogue(), type);
        // Separates a missing type from one without rows. AlarmList expects 0 rows but must still
        // be found, and a null pointer stops here instead of being dereferenced below.
        QVERIFY(meta);
        QCOMPARE(meta->props.size(), rows);
    }

    void noTypeRepeatsAKey()
    {
        for (const WidgetMeta &meta : builtCatalogue()) {
            // A set drops duplicates, so its size equals the list's only when each key occurs
            // once. The message carries the type name because the loop would otherwise not show
            // which entry failed.
            const QStringList keys = keysOf(meta.props);
            QVERIFY2(QSet<QString>(keys.cbegin(), keys.cend()).size() == keys.size(), qPrintable(meta.type));
        }
    }

    void pushButtonEndsWithSendAndReplyRows()
    {
        const WidgetMeta *button = findIn(builtCatalogue(), "PushButton");
        const QStringList keys = keysOf(button->props);
        // The last ten rows are three send rows followed by the seven reply rows. The extra
        // parentheses around the expected list keep the commas inside its braces from being read
        // as separate macro arguments.
        QCOMPARE(keys.mid(keys.size() - 10),
                 (QStringList{"sendIntervalMs", "confirmBeforeSend", "showSendConfirmationDetails"} + kReplyRows));
        // Requires the endpoint directly after its target. If both keys were missing, indexOf
        // would give -1 on the left and 0 on the right, so the check would still fail.
        QCOMPARE(keys.indexOf("commandEndpoint"), keys.indexOf("commandTargetId") + 1);
        const PropDef *interval = button->prop(u"sendIntervalMs");
        QCOMPARE(interval->kind, PropKind::Integer);
        QCOMPARE(interval->help, QStringLiteral("command.periodic"));
        // The bound is optional, so comparing it with a filled optional fails both for a wrong
        // number and for a row that has no upper bound at all.
        QCOMPARE(interval->maximum, std::optional<double>(60000));
        const PropDef *reply = button->prop(u"waitForReply");
        QCOMPARE(reply->help, QStringLiteral("command.reply"));
        QCOMPARE(button->prop(u"replyTimeoutMs")->minimum, std::optional<double>(10));
        QCOMPARE(button->prop(u"replySuccessText")->defaultValue, QJsonValue("设置成功"));
        QCOMPARE(button->prop(u"replyFailureText")->defaultValue, QJsonValue("设置失败"));
    }

    void confirmationDetailsNeedBooleanTrue_data()
    {
        QTest::addColumn<QJsonObject>("node");
        QTest::addColumn<bool>("shown");
        QTest::newRow("absent") << QJsonObject() << false;
        QTest::newRow("false") << QJsonObject{{"confirmBeforeSend", false}} << false;
        QTest::newRow("true") << QJsonObject{{"confirmBeforeSend", true}} << true;
        // The text "true" must not count as the boolean true. The row appears only for a real JSON
        // boolean, so a node that stores the flag as a string keeps it hidden.
        QTest::newRow("text true") << QJsonObject{{"confirmBeforeSend", "true"}} << false;
    }
    void confirmationDetailsNeedBooleanTrue()
    {
        QFETCH(QJsonObject, node);
        QFETCH(bool, shown);
        // The same rule is checked on three types that carry the confirmation rows, so each data
        // row makes three checks.
        for (const char *type : {"PushButton", "DataSendCard", "SpinBox"}) {
            const WidgetMeta *meta = findIn(builtCatalogue(), QLatin1String(type));
            QCOMPARE(rowShown(*meta, *meta->prop(u"showSendConfirmationDetails"), node), shown);
        }
    }

    void lineEditEndpointFollowsItsTarget()
    {
        const WidgetMeta *edit = findIn(builtCatalogue(), "LineEdit");
        const QStringList keys = keysOf(edit->props);
        const qsizetype target = keys.indexOf("commandTargetId");
        // Takes three keys from the target onwards, which proves that the endpoint was inserted
        // between the target and s7Command, not appended at the end.
        QCOMPARE(keys.mid(target, 3), (QStringList{"commandTargetId", "commandEndpoint", "s7Command"}));
        QCOMPARE(edit->prop(u"commandTargetId")->help, QStringLiteral("data.routing"));
        // Only the target row of the pair carries the routing help; the endpoint next to it must
        // have none.
        QVERIFY(edit->prop(u"commandEndpoint")->help.isEmpty());
        QCOMPARE(edit->prop(u"commandEndpoint")->label, QStringLiteral("发送子通道"));
        // LineEdit has no periodic sending, so its tail below is nine rows (two confirmation rows
        // and seven reply rows) where PushButton has ten.
        QVERIFY(!edit->prop(u"sendIntervalMs"));
        QCOMPARE(keys.mid(keys.size() - 9),
                 (QStringList{"confirmBeforeSend", "showSendConfirmationDetails"} + kReplyRows));
    }

    void sendCardGetsRoutingButNoReplyRows()
    {
        const WidgetMeta *card = findIn(builtCatalogue(), "DataSendCard");
        // Compares the complete row list, so the missing reply rows are proved by the list ending
        // at showSendConfirmationDetails. Its nine keys agree with the count expected in
        // finalRowCounts.
        QCOMPARE(keysOf(card->props),
                 (QStringList{"title", "placeholder", "commandMode", "commandNewline", "commandTargetId",
                              "commandEndpoint", "sendIntervalMs", "confirmBeforeSend",
                              "showSendConfirmationDetails"}));
        QCOMPARE(card->prop(u"commandTargetId")->help, QStringLiteral("data.routing"));
    }

    void typesWithoutCommandModeGetNoSendRows()
    {
        for (const WidgetMeta &meta : builtCatalogue()) {
            // commandMode is what marks a type as a sender. Types that have it are covered by
            // other checks, so only the rest must be free of the send rows.
            if (meta.prop(u"commandMode"))
                continue;
            // One key stands for each added group: endpoint, confirmation and reply. Finding any
            // of the three on a type without commandMode fails with that type's name.
            QVERIFY2(!meta.prop(u"commandEndpoint") && !meta.prop(u"confirmBeforeSend") && !meta.prop(u"waitForReply"),
                     qPrintable(meta.type));
        }
        // The loop does not look at commandTargetId, so its absence is checked here, for Label
        // alone.
        QVERIFY(!findIn(builtCatalogue(), "Label")->prop(u"commandTargetId"));
    }

    void receiversStartWithTheirSource()
    {
        // These four must open with the source pair, ahead of their own rows. As with the command
        // pair, help sits on the first row and the second has none.
        for (const char *type : {"DataTable", "DataRecvCard", "LogBox", "CanMonitor"}) {
            const WidgetMeta *meta = findIn(builtCatalogue(), QLatin1String(type));
            QCOMPARE(keysOf(meta->props).mid(0, 2), (QStringList{"sourceCardId", "sourceEndpoint"}));
            QCOMPARE(meta->props.at(0).help, QStringLiteral("data.routing"));
            QVERIFY(meta->props.at(1).help.isEmpty());
        }
        const WidgetMeta *table = findIn(builtCatalogue(), "ModbusSlaveTable");
        // This table takes a source card but no sub-endpoint, so its list goes straight from
        // sourceCardId to its own rows.
        QCOMPARE(keysOf(table->props), (QStringList{"sourceCardId", "mbArea", "displayFormat"}));
        // RealtimeChart must not receive the source row that the types above start with.
        QVERIFY(!findIn(builtCatalogue(), "RealtimeChart")->prop(u"sourceCardId"));
    }

    void canMonitorAutoSave()
    {
        const WidgetMeta *monitor = findIn(builtCatalogue(), "CanMonitor");
        const QStringList keys = keysOf(monitor->props);
        // The auto-save rows are expected as the last three, in this order, and all of them must
        // point to the same help topic.
        QCOMPARE(keys.mid(keys.size() - 3), (QStringList{"autoSave", "autoSaveRows", "autoSaveDirectory"}));
        QCOMPARE(monitor->prop(u"autoSaveRows")->defaultValue, QJsonValue(100000));
        QCOMPARE(monitor->prop(u"autoSaveRows")->maximum, std::optional<double>(1000000));
        for (const char *key : {"autoSave", "autoSaveRows", "autoSaveDirectory"})
            QCOMPARE(monitor->prop(QString::fromLatin1(key))->help, QStringLiteral("can.monitor-modes"));
    }

    void timingChartGetsSourceAndChannels()
    {
        const WidgetMeta *chart = findIn(builtCatalogue(), "DigitalTimingChart");
        QCOMPARE(keysOf(chart->props).mid(0, 6),
                 (QStringList{"title", "value", "bitProfile", "showTitle", "showValue", "timingSource"}));
        // Everything after the first six rows must equal the shared series rows in full, not just
        // by key. With 23 rows expected in total, that leaves 17 for the series; changing their
        // number also changes the count in finalRowCounts.
        QCOMPARE(chart->props.mid(6), chartSeriesProperties(true));
        const PropDef *source = chart->prop(u"timingSource");
        QCOMPARE(source->kind, PropKind::Choice);
        QCOMPARE(source->defaultValue, QJsonValue("状态字"));
        QCOMPARE(source->options, (QStringList{"状态字", "逐路绑定"}));
        QCOMPARE(source->help, QStringLiteral("chart.timing"));
        QCOMPARE(source->label, QStringLiteral("绑定方式"));
        // Putting both numbers in a list checks width and height in one comparison.
        QCOMPARE((QList<int>{chart->width, chart->height}), (QList<int>{480, 300}));
    }

    void industrialRows_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QStringList>("keys");
        // Nine rows: two visibility switches plus the seven text rows. Each type below puts its
        // own rows before this tail, so PressureGauge gives 7 + 9 = 16, the figure in
        // finalRowCounts.
        const QStringList tail = QStringList{"showTitle", "showValue"} + textRows();
        QTest::newRow("PressureGauge")
            << "PressureGauge"
            << QStringList{"title", "unit", "value", "decimals", "showLimits", "lowLimit", "highLimit"} + tail;
        QTest::newRow("Pump") << "Pump" << QStringList{"title", "value"} + tail;
        QTest::newRow("Tank") << "Tank"
                              << QStringList{"title",      "unit",     "value",    "minimum",  "maximum",
                                             "decimals",   "showLimits", "lowLimit", "highLimit"} +
                                     tail;
        QTest::newRow("FlowPipe") << "FlowPipe"
                                  << QStringList{"title",     "unit",          "value",    "minimum",  "maximum",
                                                 "decimals",  "pipeShape",     "pipeDirection", "pipeWidth"} +
                                         tail;
        QTest::newRow("Motor") << "Motor"
                               << QStringList{"title", "unit", "value", "minimum", "maximum", "decimals",
                                              "feedbackMode"} +
                                      tail;
        QTest::newRow("Cylinder") << "Cylinder"
                                  << QStringList{"title", "unit", "value", "minimum", "maximum", "decimals",
                                                 "feedbackMode"} +
                                         tail;
        QTest::newRow("RotaryEncoder") << "RotaryEncoder" << QStringList{"title", "value", "pulsesPerTurn"} + tail;
        // Title is the only row before the tail: this type and BmsCellMatrix have no value row,
        // although showValue still comes with the tail.
        QTest::newRow("DcPowerSupply") << "DcPowerSupply" << QStringList{"title"} + tail;
        QTest::newRow("BmsCellMatrix") << "BmsCellMatrix" << QStringList{"title"} + tail;
        QTest::newRow("StatusWordPanel") << "StatusWordPanel" << QStringList{"title", "value", "bitProfile"} + tail;
        // The one case here with rows after the tail. The six charge rows follow it, giving 6 + 9
        // + 6 = 21.
        QTest::newRow("TractionBattery")
            << "TractionBattery"
            << QStringList{"title", "unit", "value", "minimum", "maximum", "decimals"} + tail +
                   QStringList{"chargeColors", "chargeLow", "chargeWarning", "chargeLowColor", "chargeWarningColor",
                               "chargeNormalColor"};
    }
    void industrialRows()
    {
        QFETCH(QString, type);
        QFETCH(QStringList, keys);
        const WidgetMeta *meta = findIn(builtCatalogue(), type);
        QVERIFY(meta);
        QCOMPARE(keysOf(meta->props), keys);
    }

    void industrialValues_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("key");
        // The kind is held as its plain enum number, so reordering PropKind would break these rows
        // even if the catalogue stayed the same.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("defaultJson");
        QTest::addColumn<double>("minimum");
        QTest::addColumn<double>("maximum");
        const double real = 1000000000000.0;
        // This is 2^53 - 1; up to here a double represents every whole number exactly. The encoder
        // rows use it in place of the wider general bound above.
        const double encoder = 9007199254740991.0;
        QTest::newRow("pump value") << "Pump" << "value" << 1 << "1" << 0.0 << 2.0;
        // The default 165 recurs for StatusWordPanel and DigitalTimingChart with a maximum of
        // 65535 instead of 255, so the range has to come from the type and not from its default.
        QTest::newRow("gpio value") << "GpioBank" << "value" << 1 << "165" << 0.0 << 255.0;
        QTest::newRow("i2c value") << "I2cAddress" << "value" << 1 << "60" << 0.0 << 127.0;
        QTest::newRow("door value") << "DoorStatus" << "value" << 1 << "9" << 0.0 << 15.0;
        QTest::newRow("stack light value") << "StackLight" << "value" << 1 << "1" << 0.0 << 7.0;
        QTest::newRow("status word value") << "StatusWordPanel" << "value" << 1 << "165" << 0.0 << 65535.0;
        QTest::newRow("timing value") << "DigitalTimingChart" << "value" << 1 << "165" << 0.0 << 65535.0;
        QTest::newRow("gauge value") << "PressureGauge" << "value" << 2 << "0.64" << -real << real;
        QTest::newRow("gauge low") << "PressureGauge" << "lowLimit" << 2 << "0.2" << -real << real;
        QTest::newRow("gauge high") << "PressureGauge" << "highLimit" << 2 << "1.2" << -real << real;
        QTest::newRow("encoder value") << "RotaryEncoder" << "value" << 2 << "256" << -encoder << encoder;
        // The lower bound of 1 keeps zero and negative pulse counts out, unlike the encoder's
        // value row, whose range is symmetric around zero.
        QTest::newRow("encoder pulses") << "RotaryEncoder" << "pulsesPerTurn" << 2 << "1024" << 1.0 << encoder;
        QTest::newRow("pipe width") << "FlowPipe" << "pipeWidth" << 2 << "16" << 8.0 << 26.0;
        QTest::newRow("pipe minimum") << "FlowPipe" << "minimum" << 2 << "-100" << -real << real;
        QTest::newRow("boiler decimals") << "Boiler" << "decimals" << 1 << "2" << 0.0 << 6.0;
        QTest::newRow("tank low") << "Tank" << "lowLimit" << 2 << "20" << -real << real;
        QTest::newRow("title offset") << "Pump" << "titleOffsetY" << 1 << "-50" << -2000.0 << 2000.0;
        QTest::newRow("charge low") << "TractionBattery" << "chargeLow" << 2 << "20" << 0.0 << 100.0;
    }
    void industrialValues()
    {
        QFETCH(QString, type);
        QFETCH(QString, key);
        QFETCH(int, kind);
        QFETCH(QString, defaultJson);
        QFETCH(double, minimum);
        QFETCH(double, maximum);
        const WidgetMeta *meta = findIn(builtCatalogue(), type);
        // Tests the type first and then the key, so a misspelt row fails here and the dereferences
        // below are never reached with null.
        QVERIFY(meta && meta->prop(key));
        const PropDef *def = meta->prop(key);
        QCOMPARE(int(def->kind), kind);
        QCOMPARE(jsonText(def->defaultValue), defaultJson);
        QCOMPARE(def->minimum, std::optional<double>(minimum));
        QCOMPARE(def->maximum, std::optional<double>(maximum));
        // JSON has a single number type, so comparing values does not tell whether a default is
        // whole. The CBOR conversion gives an integer only for a number without a fraction: 165
        // passes, while 1.5 would become a double and fail.
        if (def->kind == PropKind::Integer)
            QVERIFY(QCborValue::fromJsonValue(def->defaultValue).isInteger());
    }

    void industrialDescriptions()
    {
        const WidgetMeta *pump = findIn(builtCatalogue(), "Pump");
        QCOMPARE(pump->icon, QStringLiteral("speed_high"));
        QCOMPARE((QList<int>{pump->width, pump->height, pump->minWidth, pump->minHeight}),
                 (QList<int>{160, 140, 80, 72}));
        // The title row starts out with the type's own display name, so the two must change
        // together.
        QCOMPARE(pump->prop(u"title")->defaultValue, QJsonValue(pump->displayName));
        QVERIFY(pump->resizable && !pump->container);
        const WidgetMeta *encoder = findIn(builtCatalogue(), "RotaryEncoder");
        QCOMPARE((QList<int>{encoder->width, encoder->height}), (QList<int>{245, 160}));
        QCOMPARE(int(encoder->category), 8);
        const WidgetMeta *valve = findIn(builtCatalogue(), "DirectionalValve");
        QCOMPARE((QList<int>{valve->width, valve->height}), (QList<int>{245, 155}));
        const WidgetMeta *tank = findIn(builtCatalogue(), "Tank");
        // Tank shows its limits by default and PressureGauge does not, so this default varies by
        // type even though both have the same three limit rows.
        QCOMPARE(tank->prop(u"showLimits")->defaultValue, QJsonValue(true));
        QCOMPARE(findIn(builtCatalogue(), "PressureGauge")->prop(u"showLimits")->defaultValue, QJsonValue(false));
        QCOMPARE(findIn(builtCatalogue(), "Motor")->prop(u"feedbackMode")->options, (QStringList{"转速", "运行位"}));
        QCOMPARE(findIn(builtCatalogue(), "Cylinder")->prop(u"feedbackMode")->defaultValue, QJsonValue("行程"));
        QCOMPARE(findIn(builtCatalogue(), "TractionBattery")->prop(u"chargeColors")->help,
                 QStringLiteral("display.threshold"));
        QCOMPARE(findIn(builtCatalogue(), "Pump")->prop(u"textLayout")->help, QStringLiteral("industrial.text-layout"));
        QCOMPARE(findIn(builtCatalogue(), "StatusWordPanel")->prop(u"bitProfile")->defaultValue, QJsonValue("default"));
        QCOMPARE(findIn(builtCatalogue(), "TractionBattery")->prop(u"chargeNormalColor")->kind, PropKind::Color);
    }

    void malformedIndustrialCatalogueLeavesTheBuiltins_data()
    {
        // Covers text that breaks off, valid JSON of the wrong shape (an object and a number), and
        // a valid but empty array. All four must lead to the same result.
        QTest::addColumn<QByteArray>("document");
        QTest::newRow("not json") << QByteArray("[{\"type\": ");
        QTest::newRow("empty object") << QByteArray("{}");
        QTest::newRow("number") << QByteArray("42");
        QTest::newRow("empty array") << QByteArray("[]");
    }
    void malformedIndustrialCatalogueLeavesTheBuiltins()
    {
        QFETCH(QByteArray, document);
        // Runs the same two steps for each document: parse, then assemble. Parsing has to give
        // something that assembly accepts even when the text is not JSON.
        const QList<WidgetMeta> all = assembleCatalogue(parseIndustrialCatalog(document));
        QCOMPARE(typesOf(all), kBuiltinTypes);
        // Indexes line up because the built-in types fill the first 35 places of the full
        // catalogue. Comparing whole rows shows that they do not depend on whether the industrial
        // part loaded.
        for (qsizetype i = 0; i < all.size(); ++i)
            QCOMPARE(all.at(i).props, builtCatalogue().at(i).props);
    }

    void oddIndustrialEntries()
    {
        // Each entry breaks one or more fields in its own way: wrong array length, wrong element
        // type, unknown or missing group, or text where a number belongs. Bad fields must fall
        // back to defaults without losing the entry.
        const QJsonArray entries = {
            QJsonObject{{"type", "One"}, {"size", QJsonArray{300}}, {"group", "embedded"}},
            QJsonObject{{"type", "Three"}, {"size", QJsonArray{300, 200, 100}}, {"group", "nope"}},
            QJsonObject{{"type", "Texts"}, {"size", QJsonArray{"x", 200}}, {"group", "diy"}, {"name", 5}},
            QJsonValue(7),
            QJsonObject{{"name", "无类型"}},
            QJsonObject{{"type", "Bare"}, {"mode", "number"}, {"limits", QJsonArray{1}}, {"decimals", "x"}},
            QJsonObject{{"type", "Ranged"}, {"mode", "number"}, {"motion", "signed"}, {"limits", QJsonArray{"a", 3}},
                        {"minimum", "low"}},
            QJsonObject{{"type", "Equip"}, {"group", "equipment"}, {"mode", "state"},
                        {"states", QJsonArray{"关", "开", 3}}, {"value", 1.5}},
        };
        const QList<WidgetMeta> metas = industrialWidgets(entries);
        // Six of the eight entries survive; the bare number and the object without a type are
        // dropped. The result is grouped by category and not in input order: Equip comes last in
        // the input but first here, and One moves from first to last.
        QCOMPARE(typesOf(metas), (QStringList{"Equip", "Three", "Bare", "Ranged", "Texts", "One"}));
        for (const WidgetMeta &meta : metas) {
            const QStringList keys = keysOf(meta.props);
            QCOMPARE(QSet<QString>(keys.cbegin(), keys.cend()).size(), keys.size());
            QCOMPARE(meta.props.first().key, QStringLiteral("title"));
        }
        const WidgetMeta *one = findIn(metas, "One");
        // A size with one element is ignored as a whole, giving 160 x 140 and not 300 x 140. Three
        // shows the same for an array that is too long.
        QCOMPARE((QList<int>{one->width, one->height}), (QList<int>{160, 140}));
        QCOMPARE(int(one->category), 9);
        const WidgetMeta *three = findIn(metas, "Three");
        QCOMPARE((QList<int>{three->width, three->height}), (QList<int>{160, 140}));
        // The unknown group "nope" falls back to category 6 instead of dropping the entry.
        QCOMPARE(int(three->category), 6);
        const WidgetMeta *texts = findIn(metas, "Texts");
        // With exactly two elements each one is judged separately: "x" falls back to 160 while the
        // valid 200 is kept.
        QCOMPARE((QList<int>{texts->width, texts->height}), (QList<int>{160, 200}));
        // The name was the number 5, not text, so the type name is displayed instead.
        QCOMPARE(texts->displayName, QStringLiteral("Texts"));
        QCOMPARE(int(texts->category), 8);
        const WidgetMeta *bare = findIn(metas, "Bare");
        // No minimum or maximum row may stand between value and decimals here. The unreadable
        // decimals setting still leaves a row, with 1 as its default.
        QCOMPARE(keysOf(bare->props).mid(0, 4), (QStringList{"title", "unit", "value", "decimals"}));
        QCOMPARE(bare->prop(u"decimals")->defaultValue, QJsonValue(1));
        const WidgetMeta *ranged = findIn(metas, "Ranged");
        // The text "low" is not a number, so minimum becomes 0, and the absent maximum becomes
        // 100.
        QCOMPARE(ranged->prop(u"minimum")->defaultValue, QJsonValue(0));
        QCOMPARE(ranged->prop(u"maximum")->defaultValue, QJsonValue(100));
        // Limits also fall back one by one: "a" gives a low limit of 0 while the valid 3 remains
        // the high limit.
        QCOMPARE(ranged->prop(u"lowLimit")->defaultValue, QJsonValue(0));
        QCOMPARE(ranged->prop(u"highLimit")->defaultValue, QJsonValue(3));
        const WidgetMeta *equip = findIn(metas, "Equip");
        QCOMPARE(equip->prop(u"value")->kind, PropKind::Integer);
        // Three states give the indexes 0 to 2, so the maximum is 2. The third state is a number
        // and not text, yet it still counts.
        QCOMPARE(equip->prop(u"value")->maximum, std::optional<double>(2));
        // The given default is passed on unchanged, without rounding, even though the row's kind
        // is Integer.
        QCOMPARE(equip->prop(u"value")->defaultValue, QJsonValue(1.5));
    }

    void everyLabelAndOptionHasEnglish()
    {
        // Comparing with an empty list, instead of only testing for emptiness, lets a failure
        // report more than a bare false. New labels and options need an English text before this
        // passes.
        QCOMPARE(untranslatedTexts(builtCatalogue()), QStringList());
    }
};

// The class with Q_OBJECT is defined in a source file, so the moc output has to be included here,
// after the class, for its meta-object code to be compiled and linked.
TMSL_TEST_GUILESS_MAIN(TstBuiltinWidgetsCatalogue)
#include "tst_builtin_widgets_catalogue.moc"
