/*
 * Checks the chart and communication widget definitions against literal expectations: property
 * keys and their order, sizes, defaults, option lists, ranges, visibility and English texts. Each
 * test builds fresh lists through chartWidgets, commWidgets, chartSeriesProperties or linkParsing,
 * looks up entries with findIn and prop, and compares them with values written here, so no state
 * passes between tests. The table-driven tests pair a _data slot, which fills the rows, with a
 * slot of the same name that runs once per row. Some tests read rows by position and therefore
 * depend on the key order that keySequences pins.
 */
#include "core/catalog/builtin_widgets_parts.h"
#include "core/catalog/widget_meta.h"
#include "core/text/translation.h"
#include "tests/support/test_main.h"
#include "tst_builtin_widgets_support.h"

#include <QCborValue>
#include <QCoreApplication>
#include <QJsonDocument>
#include <QTest>

using namespace tmsl;
using namespace tmsl::catalogue;
using namespace tmsl::test;

namespace {

// Charts come first. paletteOrderAndTypeTables relies on this, since it expects indexes 0 to 2 to
// carry the chart category and the rest the communication one.
QList<WidgetMeta> chartAndCommWidgets()
{
    // The concatenation returns a new list by value, so callers that keep a pointer from findIn
    // must hold the result in a local for as long as they use the pointer.
    return chartWidgets() + commWidgets();
}

// These six keys open both series variants, so one edit here changes the expectation for curves
// and channels alike.
const QStringList kSeriesHead = {"curveCount", "currentCurve", "curveName", "curveParseMode", "curveSourceCardId",
                                 "curveSourceEndpoint"};
// These ten keys close both variants. Order matters as much as membership, because the lists are
// compared element by element.
const QStringList kSeriesCan = {"curveCanId",     "curveCanPrefix",    "curveCanStartBit", "curveCanBitLength",
                                "curveCanByteOrder", "curveCanSigned", "curveCanValueType", "curveCanFactor",
                                "curveCanOffset", "curveExpression"};
// Built from kSeriesHead and kSeriesCan at static initialisation, which runs top to bottom within
// a source file, so it has to stay below both. It holds 6 + 18 + 10 = 34 keys; with title and
// displayPoints in front, that gives the 36 properties chartTypes expects of RealtimeChart.
const QStringList kCurveRows =
    kSeriesHead +
    QStringList{"curveS7",           "curveKey",         "curveJsonPath",      "curveByteOffset",
                "curveDataType",     "curveByteOrder",   "curveFrameHeader",   "curveFrameTail",
                "curveMbArea",       "curveRegIndex",    "curveMbBit",         "curveMbDataType",
                "curveMbRegOrder",   "curveMbFcFilter",  "curveMbSlaveFilter", "curveMbPeriod",
                "curveMbPollEnableParameter", "curveMbPollPeriodParameter"} +
    kSeriesCan;
// The channel variant keeps only curveKey from the middle block, giving 6 + 1 + 10 = 17 keys.
const QStringList kChannelRows = kSeriesHead + QStringList{"curveKey"} + kSeriesCan;
// Expected result of linkParsing(false). MqttConfigCard is the card that uses this short form; the
// serial, TCP and UDP cards use the slave form below.
const QStringList kParsingAll = {"defaultParser", "modbusMapFile", "modbusPeriod", "modbusTimeout", "modbusSlave",
                                 "parserConfig"};
// Expected result of linkParsing(true). The extra keys are interleaved rather than appended:
// modbusRole goes in at index 1 and parserConfig stays last, at index 17. linkParsingRows
// addresses these rows by index, so inserting a key here means renumbering there.
const QStringList kParsingSlave = {"defaultParser", "modbusRole",   "modbusMapFile",  "modbusPeriod",
                                   "modbusTimeout", "modbusSlave",  "modbusDelay",    "modbusExceptions",
                                   "slaveCoStart",  "slaveCoCount", "slaveDiStart",   "slaveDiCount",
                                   "slaveHrStart",  "slaveHrCount", "slaveIrStart",   "slaveIrCount",
                                   "slaveInit",     "parserConfig"};

} // namespace

// Qt Test runs each private slot as a test of its own, apart from the _data slots, which it calls
// first to fill the table for their partner. A failed QCOMPARE or QVERIFY returns from the current
// slot only, so later tests still run.
class TstBuiltinWidgetsComm : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void keySequences_data()
    {
        // The list column does double duty: four lower-case names select a helper function in
        // keySequences, and any other value is taken as a widget type to look up.
        QTest::addColumn<QString>("list");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("curve rows") << "curves" << kCurveRows;
        QTest::newRow("channel rows") << "channels" << kChannelRows;
        QTest::newRow("parsing without slave") << "parsing" << kParsingAll;
        QTest::newRow("parsing with slave") << "parsing+slave" << kParsingSlave;
        // The + binds tighter than <<, so the lists are joined first and reach the table as a
        // single keys cell.
        QTest::newRow("RealtimeChart") << "RealtimeChart" << QStringList{"title", "displayPoints"} + kCurveRows;
        QTest::newRow("GaugeMeter") << "GaugeMeter"
                                    << QStringList{"title", "unit", "value", "minimum", "maximum", "colorRanges"};
        QTest::newRow("DataTable") << "DataTable"
                                   << QStringList{"recordColumns", "recordMode", "recordSource", "recordIntervalMs",
                                                  "recordTriggerPoint", "maxRows"};
        QTest::newRow("S7ConfigCard") << "S7ConfigCard"
                                      << QStringList{"title", "host", "port", "rack", "slot", "connectionType",
                                                     "period", "timeout", "autoConnect", "autoReconnect",
                                                     "reconnectInterval"};
        // The parsing rows sit in the middle here, between displayMode and the serial settings,
        // whereas the TCP, UDP and MQTT cards end with them.
        QTest::newRow("SerialConfigCard") << "SerialConfigCard"
                                          << QStringList{"title", "defaultPortName", "displayMode"} + kParsingSlave +
                                                 QStringList{"defaultBaud", "defaultDatabits", "defaultParity",
                                                             "defaultStopbits", "defaultFlow"};
        QTest::newRow("TcpConfigCard") << "TcpConfigCard"
                                       << QStringList{"title", "displayMode", "defaultMode", "defaultHost",
                                                      "defaultPort", "tcpTargets"} +
                                              kParsingSlave;
        QTest::newRow("UdpConfigCard") << "UdpConfigCard"
                                       << QStringList{"title", "displayMode", "defaultLocalPort", "defaultHost",
                                                      "defaultPort"} +
                                              kParsingSlave;
        QTest::newRow("MqttConfigCard") << "MqttConfigCard"
                                        << QStringList{"title",           "displayMode",      "defaultHost",
                                                       "defaultPort",     "defaultClientId",  "defaultUsername",
                                                       "defaultPassword", "defaultSubscribe", "defaultPublish",
                                                       "defaultQos",      "defaultTls"} +
                                               kParsingAll;
        QTest::newRow("CanConfigCard")
            << "CanConfigCard"
            << QStringList{"title",           "displayMode",       "defaultAdapter",  "zlgModel",
                           "canChannels",     "defaultDeviceIndex", "defaultChannel", "defaultBitrate",
                           "defaultSamplePoint", "zlgSamplePoint", "canFd",           "canTransport",
                           "canIsoTpPairs",   "canIsoTpRole",      "canIsoTpPadding", "canLocalAddress",
                           "canTpIntervalMs", "defaultDataBitrate", "defaultDataSamplePoint", "canBrs",
                           "customTiming",    "zlgCustomTiming",   "listenOnly",      "autoRecover",
                           "termination",     "dbcFile",           "canSignals",      "canFilter",
                           "canTxInitialState", "canTxInitialMaxAge"};
        QTest::newRow("DataSendCard") << "DataSendCard"
                                      << QStringList{"title", "placeholder", "commandMode", "commandNewline"};
        QTest::newRow("DataRecvCard") << "DataRecvCard" << QStringList{"title", "maxLines"};
        QTest::newRow("LogBox") << "LogBox" << QStringList{"maxLines"};
        QTest::newRow("CanMonitor") << "CanMonitor"
                                    << QStringList{"displayMode", "maxMessages", "autoScroll", "showSignals",
                                                   "showFilter"};
        QTest::newRow("ModbusSlaveTable") << "ModbusSlaveTable" << QStringList{"mbArea", "displayFormat"};
    }
    void keySequences()
    {
        QFETCH(QString, list);
        QFETCH(QStringList, keys);
        // The helpers are tested directly as well as through the widgets, so a wrong row can be
        // traced to the shared list or to the card that embeds it. The channel variant is
        // reachable only this way, as none of the widgets in this table includes it.
        if (list == u"curves") {
            QCOMPARE(keysOf(chartSeriesProperties(false)), keys);
        } else if (list == u"channels") {
            QCOMPARE(keysOf(chartSeriesProperties(true)), keys);
        } else if (list == u"parsing") {
            QCOMPARE(keysOf(linkParsing(false)), keys);
        } else if (list == u"parsing+slave") {
            QCOMPARE(keysOf(linkParsing(true)), keys);
        } else {
            const QList<WidgetMeta> metas = chartAndCommWidgets();
            const WidgetMeta *meta = findIn(metas, list);
            // Stops a misspelt type in the table here, before the pointer is dereferenced on the
            // next line.
            QVERIFY(meta);
            QCOMPARE(keysOf(meta->props), keys);
        }
    }

    void paletteOrderAndTypeTables()
    {
        QStringList types;
        for (const WidgetMeta &meta : chartAndCommWidgets())
            types.append(meta.type);
        // This comparison also guards the loop below: once it passes there are exactly 14 widgets,
        // which matches the 14 entries in each of sizes, names and icons, so the indexed reads
        // stay in range.
        QCOMPARE(types, (QStringList{"RealtimeChart", "GaugeMeter", "DataTable", "S7ConfigCard", "SerialConfigCard",
                                     "TcpConfigCard", "UdpConfigCard", "MqttConfigCard", "CanConfigCard",
                                     "DataSendCard", "DataRecvCard", "LogBox", "CanMonitor", "ModbusSlaveTable"}));
        // Each entry reads width, height, minimum width, minimum height, in the order of the type
        // list above. RealtimeChart, for instance, opens at 400 by 280 and shrinks no further than
        // 200 by 150.
        const QList<QList<int>> sizes = {
            {400, 280, 200, 150}, {180, 180, 80, 80},   {350, 250, 200, 100}, {420, 240, 380, 50},
            {360, 320, 200, 50},  {360, 250, 240, 50},  {360, 220, 240, 50},  {380, 390, 260, 50},
            {380, 270, 240, 50},  {350, 140, 240, 100}, {350, 250, 240, 120}, {400, 200, 200, 80},
            {560, 280, 240, 100}, {260, 300, 160, 120},
        };
        const QStringList names = {"实时曲线",   "仪表盘",       "数据表格",     "S7 连接卡片",   "串口配置卡片",
                                   "TCP 配置卡片", "UDP 配置卡片", "MQTT 配置卡片", "CAN 配置卡片", "数据发送卡片",
                                   "数据接收卡片", "日志显示框",   "报文监视",     "从站寄存器表"};
        const QStringList icons = {"market", "speed_high", "table", "globe", "serial_port", "globe", "wifi",
                                   "cloud",  "car",        "send",  "download", "document", "view", "table"};
        const QList<WidgetMeta> metas = chartAndCommWidgets();
        for (qsizetype i = 0; i < metas.size(); ++i) {
            const WidgetMeta &meta = metas.at(i);
            QCOMPARE((QList<int>{meta.width, meta.height, meta.minWidth, meta.minHeight}), sizes.at(i));
            QCOMPARE(meta.displayName, names.at(i));
            QCOMPARE(meta.icon, icons.at(i));
            // The category is compared as a raw number, so reordering the enum fails here even if
            // every widget still names the right enumerator.
            QCOMPARE(int(meta.category), i < 3 ? 3 : 4);
            QVERIFY(meta.resizable && !meta.container);
        }
    }

    void seriesVariantsDiffer()
    {
        const QList<PropDef> curves = chartSeriesProperties(false);
        const QList<PropDef> channels = chartSeriesProperties(true);
        // Returns a copy, and a default-constructed PropDef when the key is missing. A missing row
        // therefore shows up as a failed comparison against the expected text or limit instead of
        // a null pointer access.
        const auto at = [](const QList<PropDef> &props, const char *key) {
            for (const PropDef &def : props) {
                if (def.key == QLatin1String(key))
                    return def;
            }
            return PropDef();
        };
        // The list is compared in order, so moving an option fails just as removing one does. The
        // channel variant offers four of these nine sources, in a different order and with a
        // different default.
        QCOMPARE(at(curves, "curveParseMode").options,
                 (QStringList{"未绑定", "工程数据点", "键值匹配", "JSON路径", "HEX字节提取", "Modbus", "CAN 信号名称",
                              "CAN信号", "S7"}));
        QCOMPARE(at(curves, "curveParseMode").defaultValue, QJsonValue("键值匹配"));
        QCOMPARE(at(channels, "curveParseMode").options, (QStringList{"未绑定", "CAN 信号名称", "CAN信号", "工程数据点"}));
        QCOMPARE(at(channels, "curveParseMode").defaultValue, QJsonValue("未绑定"));
        QCOMPARE(at(curves, "curveParseMode").help, QStringLiteral("data.binding"));
        QCOMPARE(at(channels, "curveParseMode").label, QStringLiteral("信号来源"));
        QCOMPARE(at(curves, "curveCount").maximum, std::optional<double>(8));
        QCOMPARE(at(channels, "curveCount").maximum, std::optional<double>(32));
        // currentCurve is a zero-based index, so its maximum is one below that of curveCount: 8
        // curves give 7, and 32 channels give 31. Changing one limit means changing the other.
        QCOMPARE(at(curves, "currentCurve").maximum, std::optional<double>(7));
        QCOMPARE(at(channels, "currentCurve").maximum, std::optional<double>(31));
        QCOMPARE(at(channels, "currentCurve").label, QStringLiteral("当前编辑通道"));
        QCOMPARE(at(curves, "curveName").defaultValue, QJsonValue("曲线1"));
        // Channels start with an empty name, while a curve gets a ready-made one.
        QCOMPARE(at(channels, "curveName").defaultValue, QJsonValue(""));
        QCOMPARE(at(channels, "curveKey").label, QStringLiteral("绑定字段"));
        QCOMPARE(at(curves, "curveKey").label, QStringLiteral("匹配键"));
        QCOMPARE(at(curves, "curveSourceCardId").help, QStringLiteral("data.routing"));
        QCOMPARE(at(curves, "curveRegIndex").help, QStringLiteral("modbus.addressing"));
        QCOMPARE(at(channels, "curveExpression").help, QStringLiteral("data.expression"));

        const PropDef s7 = at(curves, "curveS7");
        QCOMPARE(s7.kind, PropKind::Rows);
        // QJsonObject keeps its keys sorted, so the compact text is stable whatever order the
        // default was written in. The expected string must list address, dataType and period
        // alphabetically.
        QCOMPARE(QJsonDocument(s7.defaultValue.toObject()).toJson(QJsonDocument::Compact),
                 QByteArray(R"({"address":"DB1.DBD4","dataType":"REAL","period":0})"));
        QCOMPARE(at(curves, "curveMbArea").options, (QStringList{"保持寄存器", "输入寄存器", "线圈", "离散输入"}));
        QCOMPARE(at(curves, "curveMbRegOrder").defaultValue, QJsonValue("大端(AB CD)"));
        QCOMPARE(at(curves, "curveCanByteOrder").options, (QStringList{"Intel", "Motorola MSB", "Motorola LSB"}));
        // The expected value is each row's own minimum, not a literal, so the default has to move
        // together with the lower bound.
        for (const char *key : {"curveMbBit", "curveMbFcFilter", "curveMbSlaveFilter"})
            QCOMPARE(at(curves, key).defaultValue.toInteger(), *at(curves, key).minimum);
        for (const PropDef &def : curves) {
            // Series rows carry no visibility rule of their own, in contrast to some card
            // properties checked further down.
            QVERIFY(def.visibleKey.isEmpty());
            const bool ranged = def.kind == PropKind::Integer || def.kind == PropKind::Real;
            const bool free = def.key == u"curveCanFactor" || def.key == u"curveCanOffset";
            // Works in both directions: a numeric row must have both bounds, and a row of any
            // other kind must have neither. Scale factor and offset are the two exceptions and
            // must stay unbounded. A new numeric series row without limits fails here.
            QCOMPARE(def.minimum.has_value(), ranged && !free);
            QCOMPARE(def.maximum.has_value(), ranged && !free);
        }
    }

    void chartTypes()
    {
        const QList<WidgetMeta> metas = chartWidgets();
        const WidgetMeta *gauge = findIn(metas, "GaugeMeter");
        QCOMPARE(gauge->prop(u"title")->defaultValue, QJsonValue("仪表"));
        QCOMPARE(gauge->displayName, QStringLiteral("仪表盘"));
        // All three share one range, so a minimum or maximum the user picks can reach as far as
        // the value itself.
        for (const char *key : {"value", "minimum", "maximum"}) {
            QCOMPARE(gauge->prop(QString::fromLatin1(key))->kind, PropKind::Real);
            QCOMPARE(gauge->prop(QString::fromLatin1(key))->minimum, std::optional<double>(-99999));
            QCOMPARE(gauge->prop(QString::fromLatin1(key))->maximum, std::optional<double>(99999));
        }
        QCOMPARE(gauge->prop(u"colorRanges")->help, QStringLiteral("display.ranges"));
        const WidgetMeta *table = findIn(metas, "DataTable");
        QCOMPARE(table->prop(u"recordColumns")->columns, (Columns{{"field", "来源字段"}, {"label", "列标题"}}));
        // The upper limit is 86400000 ms, which is 24 hours.
        QCOMPARE(table->prop(u"recordIntervalMs")->maximum, std::optional<double>(86400000));
        QCOMPARE(table->prop(u"recordMode")->help, QStringLiteral("data.recording"));
        // Two chart properties plus the 34 curve rows.
        QCOMPARE(findIn(metas, "RealtimeChart")->props.size(), 36);
    }

    void linkParsingRows()
    {
        // Rows are read by their position in kParsingSlave: 0 is defaultParser, 1 modbusRole, 3
        // modbusPeriod, 5 modbusSlave, 7 modbusExceptions, 8 to 15 the register blocks and 16
        // slaveInit. The indexes hold only for linkParsing(true); without the slave rows
        // modbusPeriod would be at 2.
        const QList<PropDef> rows = linkParsing(true);
        QCOMPARE(rows.at(0).defaultValue, QJsonValue("项目设置"));
        QCOMPARE(rows.at(0).options, kLinkParsers);
        QVERIFY(!rows.at(0).options.contains(QStringLiteral("hex_group")));
        QCOMPARE(rows.at(0).help, QStringLiteral("receive.framing"));
        QCOMPARE(rows.at(1).help, QStringLiteral("modbus.addressing"));
        QCOMPARE(rows.at(7).defaultValue, QJsonValue(true));
        const PropDef config = rows.last();
        QCOMPARE(config.kind, PropKind::Rows);
        // isObject has to be checked as well, because toObject returns an empty object for a value
        // of another type, so the emptiness test alone would accept null.
        QVERIFY(config.defaultValue.isObject() && config.defaultValue.toObject().isEmpty());
        QVERIFY(config.help.isEmpty() && config.columns.isEmpty());
        // Steps over start and count pairs: i takes 8, 10, 12 and 14 for coils, discrete inputs,
        // holding registers and input registers, with the count at i + 1. A start can reach 65535,
        // the highest 16-bit Modbus address.
        for (qsizetype i = 8; i < 16; i += 2) {
            QCOMPARE(rows.at(i).defaultValue, QJsonValue(0));
            QCOMPARE(rows.at(i).maximum, std::optional<double>(65535));
            QCOMPARE(rows.at(i + 1).defaultValue, QJsonValue(100));
            QCOMPARE(rows.at(i + 1).maximum, std::optional<double>(10000));
        }
        QCOMPARE(rows.at(8).label, QStringLiteral("线圈起始"));
        QCOMPARE(rows.at(15).label, QStringLiteral("输入寄存器数量"));
        QCOMPARE(rows.at(16).kind, PropKind::Text);
        for (const PropDef &def : rows)
            QVERIFY(def.visibleKey.isEmpty());
        QCOMPARE(rows.at(3).minimum, std::optional<double>(10));
        // 247 is the highest individual slave address in Modbus.
        QCOMPARE(rows.at(5).maximum, std::optional<double>(247));
    }

    void visibilityWithJsonTypes_data()
    {
        // node stands for the properties saved on a widget, and shown for whether key should then
        // be visible. An empty node covers the case where the controlling property was never
        // stored.
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonObject>("node");
        QTest::addColumn<bool>("shown");
        const QJsonObject none;
        QTest::newRow("reconnect absent") << "S7ConfigCard" << "reconnectInterval" << none << true;
        QTest::newRow("reconnect true") << "S7ConfigCard" << "reconnectInterval"
                                        << QJsonObject{{"autoReconnect", true}} << true;
        QTest::newRow("reconnect false") << "S7ConfigCard" << "reconnectInterval"
                                         << QJsonObject{{"autoReconnect", false}} << false;
        // The match is strict about JSON type: the text "true" and the number 1 both hide the row,
        // and only a real boolean true, or a missing key, shows it.
        QTest::newRow("reconnect text true") << "S7ConfigCard" << "reconnectInterval"
                                             << QJsonObject{{"autoReconnect", "true"}} << false;
        QTest::newRow("reconnect one") << "S7ConfigCard" << "reconnectInterval" << QJsonObject{{"autoReconnect", 1}}
                                       << false;
        QTest::newRow("targets client") << "TcpConfigCard" << "tcpTargets" << QJsonObject{{"defaultMode", "客户端"}}
                                        << true;
        QTest::newRow("targets absent") << "TcpConfigCard" << "tcpTargets" << none << true;
        // An unrecognised mode keeps the targets visible, so the rule hides them for the server
        // mode and does not require the client mode by name.
        QTest::newRow("targets other") << "TcpConfigCard" << "tcpTargets" << QJsonObject{{"defaultMode", "xyz"}}
                                       << true;
        QTest::newRow("targets server") << "TcpConfigCard" << "tcpTargets" << QJsonObject{{"defaultMode", "服务端"}}
                                        << false;
        QTest::newRow("placeholder text") << "DataSendCard" << "placeholder" << QJsonObject{{"commandMode", "文本"}}
                                          << true;
        // The placeholder is tied to two modes, text and HEX, so a rule matching a single value
        // would not be enough.
        QTest::newRow("placeholder hex") << "DataSendCard" << "placeholder" << QJsonObject{{"commandMode", "HEX"}}
                                         << true;
        QTest::newRow("placeholder can") << "DataSendCard" << "placeholder" << QJsonObject{{"commandMode", "CAN"}}
                                         << false;
        // With nothing stored the row is visible, in line with mbArea defaulting to holding
        // registers. The two bit areas hide the format, the two register areas show it.
        QTest::newRow("format holding") << "ModbusSlaveTable" << "displayFormat" << none << true;
        QTest::newRow("format input") << "ModbusSlaveTable" << "displayFormat"
                                      << QJsonObject{{"mbArea", "输入寄存器"}} << true;
        QTest::newRow("format coils") << "ModbusSlaveTable" << "displayFormat" << QJsonObject{{"mbArea", "线圈"}}
                                      << false;
        QTest::newRow("format discrete") << "ModbusSlaveTable" << "displayFormat"
                                         << QJsonObject{{"mbArea", "离散输入"}} << false;
        // Here a missing recordMode hides the row, the opposite of the earlier empty-node cases,
        // so absence does not simply mean visible.
        QTest::newRow("columns latest frame") << "DataTable" << "recordColumns" << none << false;
        QTest::newRow("columns row by row") << "DataTable" << "recordColumns"
                                            << QJsonObject{{"recordMode", "逐行记录"}} << true;
        QTest::newRow("max rows row by row") << "DataTable" << "maxRows" << QJsonObject{{"recordMode", "逐行记录"}}
                                             << true;
        QTest::newRow("max rows latest") << "DataTable" << "maxRows" << QJsonObject{{"recordMode", "最新一帧"}}
                                         << false;
    }
    void visibilityWithJsonTypes()
    {
        QFETCH(QString, type);
        QFETCH(QString, key);
        QFETCH(QJsonObject, node);
        QFETCH(bool, shown);
        // shownIn returns an optional, and the expectation is wrapped to match. An empty optional
        // differs from one holding false, so a lookup without a result cannot pass as a hidden
        // row.
        QCOMPARE(shownIn(chartAndCommWidgets(), type, key, node), std::optional<bool>(shown));
    }

    void onlyTheFourRulesAreSet()
    {
        // Collects every communication property with a rule, in palette order and then property
        // order, as type.key. Adding a rule to a card means extending the list below. The
        // DataTable rows that depend on recordMode belong to chartWidgets and so do not appear.
        QStringList ruled;
        for (const WidgetMeta &meta : commWidgets()) {
            for (const PropDef &def : meta.props) {
                if (!def.visibleKey.isEmpty())
                    ruled.append(meta.type + u'.' + def.key);
            }
        }
        QCOMPARE(ruled, (QStringList{"S7ConfigCard.reconnectInterval", "TcpConfigCard.tcpTargets",
                                     "DataSendCard.placeholder", "ModbusSlaveTable.displayFormat"}));
    }

    void goldenTexts()
    {
        const QList<WidgetMeta> metas = commWidgets();
        const QString pairs = findIn(metas, "CanConfigCard")->prop(u"canIsoTpPairs")->defaultValue.toString();
        QCOMPARE(pairs, QStringLiteral("7E0:7E8\n7DF:7E8-7EF\n18DA"));
        // The default holds real line breaks: 7 + 1 + 11 + 1 + 4 = 24 characters on three lines.
        // The two newlines only separate entries, and none follows the last one.
        QCOMPARE(pairs.size(), 24);
        QCOMPARE(pairs.count(QLatin1Char('\n')), 2);
        QVERIFY(!pairs.endsWith(QLatin1Char('\n')));
        const PropDef newline = *findIn(metas, "DataSendCard")->prop(u"commandNewline");
        // The stored value is the visible escape text, a backslash and r followed by a backslash
        // and n, hence the size of 4 below. Real CR and LF characters would give a size of 2. Code
        // reading this property gets the text, not the control characters.
        QCOMPARE(newline.defaultValue.toString(), QString::fromLatin1("\x5c\x72\x5c\x6e"));
        QCOMPARE(newline.defaultValue.toString().size(), 4);
        QCOMPARE(newline.options, (QStringList{"无", QString::fromLatin1("\x5c\x72\x5c\x6e"),
                                               QString::fromLatin1("\x5c\x6e"), QString::fromLatin1("\x5c\x72")}));
        QCOMPARE(findIn(metas, "DataSendCard")->prop(u"commandMode")->options, (QStringList{"文本", "HEX", "CAN"}));
    }

    void defaultJsonTypes_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("key");
        // json holds the compact JSON text of the default, quotes included, so the row for baud
        // expects the string "115200" while the one for port expects the number 102.
        QTest::addColumn<QString>("json");
        QTest::newRow("s7 port") << "S7ConfigCard" << "port" << "102";
        QTest::newRow("s7 connection type") << "S7ConfigCard" << "connectionType" << "1";
        QTest::newRow("baud") << "SerialConfigCard" << "defaultBaud" << "\"115200\"";
        QTest::newRow("data bits") << "SerialConfigCard" << "defaultDatabits" << "\"8\"";
        QTest::newRow("stop bits") << "SerialConfigCard" << "defaultStopbits" << "\"1\"";
        QTest::newRow("qos") << "MqttConfigCard" << "defaultQos" << "\"0\"";
        QTest::newRow("password") << "MqttConfigCard" << "defaultPassword" << "\"\"";
        QTest::newRow("brs") << "CanConfigCard" << "canBrs" << "true";
        QTest::newRow("tcp targets") << "TcpConfigCard" << "tcpTargets" << "[]";
        QTest::newRow("can channels") << "CanConfigCard" << "canChannels" << "[]";
        QTest::newRow("parser config") << "UdpConfigCard" << "parserConfig" << "{}";
        QTest::newRow("udp local port") << "UdpConfigCard" << "defaultLocalPort" << "0";
        QTest::newRow("slave area") << "ModbusSlaveTable" << "mbArea" << "\"保持寄存器\"";
        QTest::newRow("auto scroll") << "CanMonitor" << "autoScroll" << "true";
        QTest::newRow("max age") << "CanConfigCard" << "canTxInitialMaxAge" << "2000";
    }
    void defaultJsonTypes()
    {
        QFETCH(QString, type);
        QFETCH(QString, key);
        QFETCH(QString, json);
        const QList<WidgetMeta> metas = chartAndCommWidgets();
        const PropDef *def = findIn(metas, type)->prop(key);
        QVERIFY(def);
        // A QJsonDocument takes only an array or an object at its top level, so the value is
        // wrapped in an array and the brackets are cut off again. A default of 102 becomes [102],
        // 5 bytes long, and mid(1, 3) gives back 102.
        const QByteArray wrapped = QJsonDocument(QJsonArray{def->defaultValue}).toJson(QJsonDocument::Compact);
        QCOMPARE(QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2)), json);
        // JSON text has one number type and cannot show how a number is held. The CBOR form
        // separates integers from doubles, so Integer properties are checked through it.
        if (def->kind == PropKind::Integer)
            QVERIFY(QCborValue::fromJsonValue(def->defaultValue).isInteger());
    }

    void portRanges()
    {
        for (const WidgetMeta &meta : commWidgets()) {
            for (const PropDef &def : meta.props) {
                // The suffix test is case-sensitive, so the S7 card's lower-case port needs its
                // own comparison. defaultPortName does not end in Port and is skipped.
                if (!def.key.endsWith(u"Port") && def.key != u"port")
                    continue;
                if (def.kind != PropKind::Integer)
                    continue;
                QCOMPARE(def.maximum, std::optional<double>(65535));
                // Only the local port may be 0, which asks the system to pick a free port when
                // binding. Ports of a remote host start at 1.
                QCOMPARE(*def.minimum, def.key == u"defaultLocalPort" ? 0.0 : 1.0);
            }
        }
    }

    void canCardChoices()
    {
        const QList<WidgetMeta> metas = commWidgets();
        const WidgetMeta *can = findIn(metas, "CanConfigCard");
        // The long model list is checked by its size and its two ends, so a change that keeps all
        // three, such as swapping two middle entries, is not noticed here.
        QCOMPARE(can->prop(u"zlgModel")->options.size(), 15);
        QCOMPARE(can->prop(u"zlgModel")->options.first(), QStringLiteral("USBCAN-I"));
        QCOMPARE(can->prop(u"zlgModel")->options.last(), QStringLiteral("USBCANFD-800U"));
        QCOMPARE(can->prop(u"zlgModel")->defaultValue, QJsonValue("USBCANFD-200U"));
        QCOMPARE(can->prop(u"defaultBitrate")->options,
                 (QStringList{"10k", "20k", "50k", "100k", "125k", "250k", "500k", "800k", "1M"}));
        QCOMPARE(can->prop(u"defaultBitrate")->defaultValue, QJsonValue("500k"));
        QCOMPARE(can->prop(u"defaultDataBitrate")->options, (QStringList{"1M", "2M", "4M", "5M", "8M"}));
        QCOMPARE(can->prop(u"defaultAdapter")->options, (QStringList{"PCAN", "ZLG", "SocketCAN", "slcan", "虚拟 CAN"}));
        QCOMPARE(can->prop(u"canTransport")->options, (QStringList{"关闭", "J1939", "GB/T 27930", "ISO-TP"}));
        QCOMPARE(can->prop(u"canIsoTpRole")->options, (QStringList{"诊断仪 (Tester)", "模拟节点 (ECU)", "仅监听"}));
        QCOMPARE(can->prop(u"canIsoTpPadding")->options, (QStringList{"0xCC", "0xFF", "0x00", "0xAA", "不填充"}));
        QCOMPARE(can->prop(u"canChannels")->columns.size(), 11);
        // Per-channel settings include the ISO-TP role, under the same key as the card-level
        // property.
        QCOMPARE(can->prop(u"canChannels")->columns.last(), (QPair<QString, QString>("canIsoTpRole", "ISO-TP 角色")));
        QCOMPARE(can->prop(u"canTpIntervalMs")->maximum, std::optional<double>(200));
    }

    void slaveTableOffersFourAreas()
    {
        const QList<WidgetMeta> metas = commWidgets();
        const QStringList areas = findIn(metas, "ModbusSlaveTable")->prop(u"mbArea")->options;
        // The same four areas, in the same order, as the curveMbArea options of a chart series.
        QCOMPARE(areas, (QStringList{"保持寄存器", "输入寄存器", "线圈", "离散输入"}));
        QVERIFY(!areas.contains(QStringLiteral("保持寄存器位")));
    }

    void realtimeChartNamesItsFirstCurve()
    {
        const QList<WidgetMeta> metas = chartWidgets();
        const WidgetMeta *chart = findIn(metas, "RealtimeChart");
        // The name of the first curve is stored under an indexed key that is not among the chart's
        // declared properties, so newWidgetProperties has to add it. The gauge below must not
        // receive one.
        QCOMPARE(chart->newWidgetProperties().value(u"_curve_0_name"), QJsonValue("曲线1"));
        QVERIFY(!findIn(metas, "GaugeMeter")->newWidgetProperties().contains(u"_curve_0_name"));

        TableTranslator english;
        QVERIFY(english.loadTable(QString::fromLatin1(kEnglishTable)));
        QVERIFY(QCoreApplication::installTranslator(&english));
        // The chart definition was built before the translator was installed, yet its texts come
        // out in English. Translation therefore takes place when newWidgetProperties runs, and a
        // new widget follows the language active at that moment.
        const QJsonObject properties = chart->newWidgetProperties();
        QCOMPARE(properties.value(u"_curve_0_name"), QJsonValue("Curve 1"));
        QCOMPARE(properties.value(u"title"), QJsonValue("Real-time chart"));
        // Option values stay in the source language even with English installed, unlike the title
        // and curve name. The visibility cases above compare stored modes with exactly such source
        // texts, so a translated value would no longer match.
        QCOMPARE(properties.value(u"curveParseMode"), QJsonValue("键值匹配"));
        const QList<WidgetMeta> cards = commWidgets();
        const QJsonObject card = findIn(cards, "SerialConfigCard")->newWidgetProperties();
        QCOMPARE(card.value(u"defaultParser"), QJsonValue("项目设置"));
        QCOMPARE(card.value(u"displayMode"), QJsonValue("完整"));
        // The translator is a local object, so it is taken out before it goes out of scope and
        // later tests see source texts again. If a comparison above returns early, the QTranslator
        // destructor removes it instead.
        QVERIFY(QCoreApplication::removeTranslator(&english));
    }

    void everyLabelAndOptionHasEnglish()
    {
        QList<WidgetMeta> metas = chartAndCommWidgets();
        // No widget in the two lists uses the channel variant, so its rows are wrapped in a
        // made-up widget to have their labels and options scanned too. Its name, title and sizes
        // serve only to fill the arguments.
        metas.append(meta("Channels", "Channels", WidgetCategory::Chart, {}, 1, 1, chartSeriesProperties(true), 1, 1));
        // Expecting an empty list, instead of testing isEmpty, lets a failure report the list
        // difference. A new label or option without an entry in the English table fails here.
        QCOMPARE(untranslatedTexts(metas), QStringList());
    }
};

// The class uses Q_OBJECT inside a .cpp file, so the .moc file has to be included after the class
// definition; without it the meta-object code would be missing at link time.
TMSL_TEST_GUILESS_MAIN(TstBuiltinWidgetsComm)
#include "tst_builtin_widgets_comm.moc"
