// Which receive and binding rows the form shows: the binding rows by parse mode with their problem
// texts, key names and placeholders, the Modbus register span and scale rows, the visual value
// caption, the local write row, and the chart curve rows with their sources and key names. The
// binding rows are registered here the way the binding form registers them, so the rules run on
// real field widgets.
#include "designer/properties/property_editor.h"

#include "designer/properties/binding_key_edit.h"
#include "designer/properties/connection_source_edit.h"
#include "designer/properties/property_editor_p.h"
#include "kit/button/button.h"
#include "kit/combo/combo_box.h"
#include "kit/edit/line_edit.h"
#include "kit/label/label.h"
#include "kit/theme.h"
#include "tests/designer/properties/row_rules_fixture.h"
#include "tests/support/test_main.h"
#include "widgets/ui_helpers.h"

#include <QFormLayout>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

using namespace tmsl;
using namespace tmsl::test;

namespace {

const QStringList kParseModes = {"未绑定", "工程数据点", "键值匹配", "JSON路径", "HEX字节提取",
                                 "S7",     "Modbus",     "CAN信号",  "CAN 信号名称"};
const QStringList kModbusRows = {"binding.mbArea",       "binding.mbRegIndex",   "binding.mbBit",
                                 "binding.mbDataType",   "binding.mbRegOrder",   "binding.mbFcFilter",
                                 "binding.mbSlaveFilter", "binding.mbPeriod",    "binding.mbPollEnableParameter",
                                 "binding.mbPollPeriodParameter"};
const QStringList kHexRows = {"binding.byteOffset", "binding.dataType", "binding.byteOrder", "binding.frameHeader",
                              "binding.frameTail"};

QStringList with(QStringList keys, const QStringList &more)
{
    keys.append(more);
    return keys;
}

QStringList without(QStringList keys, const QStringList &less)
{
    for (const QString &key : less)
        keys.removeAll(key);
    return keys;
}

// The panel with the binding rows of the shown item registered as the binding form does.
struct BindingPanel : RowRulesPanel {
    CanvasItem *shownItem = nullptr;

    void showBound(const QString &type, const QJsonObject &binding, const QJsonObject &properties = {})
    {
        shownItem = show(type, properties, binding);
        QFormLayout *layout = editor.addSection(QStringLiteral("binding"));
        QWidget *parent = editor.content;
        const auto add = [this, layout](const QString &key, QWidget *field) {
            editor.addRow(layout, QStringLiteral("binding.") + key, key, field);
            editor.bindingFields.insert(key, field);
        };
        auto *mode = new LumoraQt::ComboBox(parent);
        for (const QString &word : kParseModes)
            mode->addItem(word, QIcon(), word);
        selectValue(mode, binding.value(QStringLiteral("parseMode")).toString(QStringLiteral("键值匹配")));
        add(QStringLiteral("parseMode"), mode);
        auto *source = new ConnectionSourceEdit(parent, ConnectionSourceEdit::Purpose::Binding);
        RouteFilter filter;
        filter.transport = bindingRouteTransport(selectedValue(mode));
        source->setSources(&project, &scene, filter, binding.value(QStringLiteral("sourceCardId")).toString());
        add(QStringLiteral("sourceCardId"), source);
        auto *endpoint = new LumoraQt::LineEdit(parent);
        endpoint->setText(binding.value(QStringLiteral("sourceEndpoint")).toString());
        add(QStringLiteral("sourceEndpoint"), endpoint);
        add(QStringLiteral("key"), new BindingKeyEdit(parent));
        add(QStringLiteral("jsonPath"), new BindingKeyEdit(parent));
        auto *dataType = new LumoraQt::ComboBox(parent);
        for (const QString &word : {QStringLiteral("uint8"), QStringLiteral("uint16")})
            dataType->addItem(word, QIcon(), word);
        selectValue(dataType, binding.value(QStringLiteral("dataType")).toString(QStringLiteral("uint16")));
        add(QStringLiteral("dataType"), dataType);
        for (const char *key : {"s7Address", "s7DataType", "s7Period", "byteOffset", "byteOrder", "frameHeader",
                                   "frameTail", "mbArea", "mbRegIndex", "mbBit", "mbDataType", "mbRegOrder",
                                   "mbFcFilter", "mbSlaveFilter", "mbPeriod", "mbPollEnableParameter",
                                   "mbPollPeriodParameter", "mbScale", "mbOffset", "expression", "savePoint",
                                   "example", "localWrite"})
            add(QString::fromUtf8(key), new LumoraQt::LineEdit(parent));
        add(QStringLiteral("mbSpan"), new LumoraQt::BodyLabel(parent));
        editor.addReceiveEditorRow(layout, QStringLiteral("binding.receiveFormat"), PropertyEditor::ReceiveTarget::Binding);
        add(QStringLiteral("problem"), newProblemLabel(parent));
        editor.updateVisibility();
    }

    QString problem() const { return rowField<ProblemLabel>(QStringLiteral("binding.problem"))->text(); }
};

} // namespace

class TestRulesBinding : public QObject {
    Q_OBJECT

    SharedPanel<BindingPanel> m_shared;

private Q_SLOTS:
    void initTestCase()
    {
        LumoraQt::ThemeManager::instance()->setTheme(LumoraQt::Theme::Light);
        m_shared.make();
    }
    void cleanupTestCase() { m_shared.drop(); }

    void bindingRowsFollowTheParseMode_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QByteArray>("binding");
        QTest::addColumn<QStringList>("shownKeys");
        QTest::addColumn<QStringList>("hiddenKeys");
        QTest::addColumn<QString>("problem");

        QTest::newRow("unbound")
            << "NumericDisplay" << QByteArray(R"({"parseMode": "未绑定"})") << QStringList()
            << with(kModbusRows, {"binding.sourceCardId", "binding.sourceEndpoint", "binding.expression",
                                  "binding.example", "binding.savePoint", "binding.problem", "binding.key",
                                  "binding.jsonPath", "binding.s7Address", "binding.mbSpan", "binding.localWrite"})
            << QString();
        QTest::newRow("data point without key")
            << "NumericDisplay" << QByteArray(R"({"parseMode": "工程数据点"})")
            << QStringList{"binding.key", "binding.problem", "binding.example", "binding.expression"}
            << QStringList{"binding.sourceCardId", "binding.savePoint", "binding.jsonPath"} << "请选择工程数据点";
        QTest::newRow("data point")
            << "NumericDisplay" << QByteArray(R"({"parseMode": "工程数据点", "key": "level"})")
            << QStringList{"binding.key"} << QStringList{"binding.problem", "binding.sourceCardId"} << QString();
        QTest::newRow("key-value without key")
            << "NumericDisplay" << QByteArray(R"({"parseMode": "键值匹配", "sourceCardId": "tcp1"})")
            << QStringList{"binding.sourceCardId", "binding.key", "binding.example", "binding.problem"}
            << QStringList{"binding.jsonPath"} << "请填写绑定字段";
        QTest::newRow("key-value")
            << "NumericDisplay" << QByteArray(R"({"parseMode": "键值匹配", "sourceCardId": "tcp1", "key": "t"})")
            << QStringList{"binding.sourceCardId", "binding.key", "binding.savePoint", "binding.receiveFormat"}
            << with(kHexRows, {"binding.problem", "binding.expression"}) << QString();
        QTest::newRow("JSON path without path")
            << "NumericDisplay" << QByteArray(R"({"parseMode": "JSON路径", "sourceCardId": "tcp1"})")
            << QStringList{"binding.jsonPath", "binding.problem"} << QStringList{"binding.key"} << "请填写 JSON 路径";
        QTest::newRow("CAN field without key")
            << "NumericDisplay" << QByteArray(R"({"parseMode": "CAN 信号名称"})") << QStringList{"binding.problem"}
            << QStringList{"binding.key"} << "选择 CAN 信号";
        QTest::newRow("S7 address that does not parse")
            << "NumericDisplay" << QByteArray(R"({"parseMode": "S7", "s7": {"address": "XYZ", "dataType": "REAL"}})")
            << QStringList{"binding.s7Address", "binding.s7DataType", "binding.s7Period", "binding.problem"}
            << with(kModbusRows, kHexRows) << "?";
        QTest::newRow("Modbus float over two registers")
            << "NumericDisplay"
            << QByteArray(R"({"parseMode": "Modbus", "sourceCardId": "slave1", "mbArea": "保持寄存器", "mbDataType": "float32", "mbRegIndex": 0})")
            << with(kModbusRows, {"binding.mbSpan", "binding.mbScale", "binding.mbOffset", "binding.expression"})
            << QStringList{"binding.problem", "binding.key", "binding.s7Address"} << QString();
        QTest::newRow("Modbus bit of a float")
            << "NumericDisplay"
            << QByteArray(R"({"parseMode": "Modbus", "sourceCardId": "slave1", "mbArea": "保持寄存器", "mbDataType": "float32", "mbBit": 3})")
            << without(kModbusRows, {"binding.mbDataType", "binding.mbRegOrder"})
            << QStringList{"binding.mbSpan", "binding.mbScale", "binding.mbOffset", "binding.mbDataType",
                           "binding.mbRegOrder"}
            << QString();
        QTest::newRow("Modbus coil")
            << "NumericDisplay"
            << QByteArray(R"({"parseMode": "Modbus", "sourceCardId": "slave1", "mbArea": "线圈", "mbDataType": "float32"})")
            << without(kModbusRows, {"binding.mbBit", "binding.mbDataType", "binding.mbRegOrder"})
            << QStringList{"binding.mbSpan", "binding.mbScale", "binding.mbOffset", "binding.mbBit",
                           "binding.mbDataType", "binding.mbRegOrder"}
            << QString();
        QTest::newRow("Modbus single register")
            << "NumericDisplay"
            << QByteArray(R"({"parseMode": "Modbus", "sourceCardId": "slave1", "mbArea": "输入寄存器", "mbDataType": "uint16"})")
            << QStringList{"binding.mbScale", "binding.mbOffset"} << QStringList{"binding.mbSpan"} << QString();
        QTest::newRow("poll switch names a text parameter")
            << "NumericDisplay"
            << QByteArray(R"({"parseMode": "Modbus", "sourceCardId": "slave1", "mbPollEnableParameter": "label"})")
            << QStringList{"binding.problem"} << QStringList() << "请选择布尔工程参数：label";
        QTest::newRow("poll period names a switch")
            << "NumericDisplay"
            << QByteArray(R"({"parseMode": "Modbus", "sourceCardId": "slave1", "mbPollEnableParameter": "enabled", "mbPollPeriodParameter": "enabled"})")
            << QStringList{"binding.problem"} << QStringList() << "请选择数值工程参数：enabled";
        QTest::newRow("suitable poll parameters")
            << "NumericDisplay"
            << QByteArray(R"({"parseMode": "Modbus", "sourceCardId": "slave1", "mbPollEnableParameter": "enabled", "mbPollPeriodParameter": "period"})")
            << QStringList() << QStringList{"binding.problem"} << QString();
        QTest::newRow("multi-value industrial widget has no expression")
            << "BmsCellMatrix" << QByteArray(R"({"parseMode": "Modbus", "sourceCardId": "slave1"})")
            << without(kModbusRows, {"binding.mbRegOrder"}) << QStringList{"binding.expression", "binding.mbRegOrder"}
            << QString();
    }
    void bindingRowsFollowTheParseMode()
    {
        QFETCH(QString, type);
        QFETCH(QByteArray, binding);
        QFETCH(QStringList, shownKeys);
        QFETCH(QStringList, hiddenKeys);
        QFETCH(QString, problem);
        BindingPanel &panel = m_shared.get();
        QSignalSpy modified(&panel.editor, &PropertyEditor::modified);
        panel.showBound(type, objectFromJson(binding));
        panel.expectRows(shownKeys, hiddenKeys);
        if (problem == u"?")
            QVERIFY(!panel.problem().isEmpty());
        else
            QCOMPARE(panel.problem(), problem);
        QCOMPARE(modified.count(), 0);
    }

    void modbusSpanNamesTheRegisters_data()
    {
        QTest::addColumn<QString>("dataType");
        QTest::addColumn<int>("first");
        QTest::addColumn<QString>("span");
        QTest::newRow("float32 at 0") << "float32" << 0 << "占用 2 个寄存器：0–1";
        QTest::newRow("float64 at 10") << "float64" << 10 << "占用 4 个寄存器：10–13";
    }
    void modbusSpanNamesTheRegisters()
    {
        QFETCH(QString, dataType);
        QFETCH(int, first);
        BindingPanel &panel = m_shared.get();
        panel.showBound(QStringLiteral("NumericDisplay"),
                        QJsonObject{{"parseMode", "Modbus"}, {"sourceCardId", "slave1"}, {"mbDataType", dataType},
                                    {"mbRegIndex", first}});
        QTEST(panel.rowField<QLabel>(QStringLiteral("binding.mbSpan"))->text(), "span");
    }

    void keyEditorsOfferWhatTheModeReads()
    {
        BindingPanel &points = m_shared.get();
        points.showBound(QStringLiteral("NumericDisplay"), QJsonObject{{"parseMode", "工程数据点"}});
        auto *key = points.rowField<BindingKeyEdit>(QStringLiteral("binding.key"));
        QVERIFY(key->names().contains(QStringLiteral("level")));
        QVERIFY(key->names().contains(QStringLiteral("speed")));
        QCOMPARE(key->placeholderText(), QStringLiteral("选择或搜索工程数据点"));

        BindingPanel &fields = m_shared.get();
        fields.showBound(QStringLiteral("NumericDisplay"), QJsonObject{{"parseMode", "键值匹配"}, {"sourceCardId", "tcp1"}});
        key = fields.rowField<BindingKeyEdit>(QStringLiteral("binding.key"));
        QVERIFY(!key->names().contains(QStringLiteral("level")));
        QCOMPARE(key->placeholderText(), QStringLiteral("字段名 (如 temperature)"));

        BindingPanel &paths = m_shared.get();
        paths.showBound(QStringLiteral("NumericDisplay"), QJsonObject{{"parseMode", "JSON路径"}, {"sourceCardId", "tcp1"}});
        QCOMPARE(paths.rowField<BindingKeyEdit>(QStringLiteral("binding.jsonPath"))->placeholderText(),
                 QStringLiteral("路径 (如 data.sensors.0.temp)"));

        BindingPanel &signalNames = m_shared.get();
        signalNames.showBound(QStringLiteral("NumericDisplay"), QJsonObject{{"parseMode", "CAN 信号名称"}, {"sourceCardId", "can1"}});
        QVERIFY(signalNames.rowField<BindingKeyEdit>(QStringLiteral("binding.key"))->names().contains(QStringLiteral("Speed")));
    }

    void visualValueCaptionShortensTheExpression_data()
    {
        QTest::addColumn<QByteArray>("binding");
        QTest::addColumn<QString>("caption");
        QTest::newRow("nothing to name") << QByteArray(R"({"parseMode": "键值匹配", "sourceCardId": "tcp1", "key": "t"})")
                                         << "可视化取值…";
        QTest::newRow("fourteen characters stay")
            << QByteArray(R"({"parseMode": "键值匹配", "sourceCardId": "tcp1", "key": "t", "expression": " value*2+1000 "})")
            << "可视化取值 · value*2+1000";
        QTest::newRow("twenty characters are cut")
            << QByteArray(R"({"parseMode": "键值匹配", "sourceCardId": "tcp1", "key": "t", "expression": "value*1000+2000-3000"})")
            << "可视化取值 · value*1000+20…";
        QTest::newRow("byte offset first")
            << QByteArray(R"({"parseMode": "HEX字节提取", "sourceCardId": "tcp1", "byteOffset": 4, "expression": "value/10"})")
            << "可视化取值 · B4 · value/10";
    }
    void visualValueCaptionShortensTheExpression()
    {
        QFETCH(QByteArray, binding);
        BindingPanel &panel = m_shared.get();
        panel.showBound(QStringLiteral("NumericDisplay"), objectFromJson(binding));
        QVERIFY(panel.shown(QStringLiteral("binding.receiveFormat")));
        QTEST(panel.rowField<QAbstractButton>(QStringLiteral("binding.receiveFormat"))->text(), "caption");
        for (const QString &key : kHexRows)
            QVERIFY2(panel.hidden(key), qPrintable(key));
    }

    // The Modbus rows show the data type, the bit rule then hides it again in the same pass: the
    // form shows the last decision, both ways, on the rows it already has.
    void rowsDecidedTwiceInOnePassShowTheLastDecision()
    {
        BindingPanel &panel = m_shared.get();
        const QJsonObject wholeRegister{{"parseMode", "Modbus"}, {"sourceCardId", "slave1"}, {"mbArea", "保持寄存器"},
                                        {"mbDataType", "float32"}};
        QJsonObject oneBit = wholeRegister;
        oneBit.insert(QStringLiteral("mbBit"), 3);
        panel.showBound(QStringLiteral("NumericDisplay"), oneBit);
        panel.expectRows({"binding.mbBit"}, {"binding.mbDataType", "binding.mbRegOrder", "binding.mbScale"});

        panel.shownItem->binding = wholeRegister;
        panel.editor.updateVisibility();
        panel.expectRows({"binding.mbDataType", "binding.mbRegOrder", "binding.mbScale"}, {});

        panel.shownItem->binding = oneBit;
        panel.editor.updateVisibility();
        panel.expectRows({"binding.mbBit"}, {"binding.mbDataType", "binding.mbRegOrder", "binding.mbScale"});
    }

    void localWriteNeedsASlaveTableSource_data()
    {
        QTest::addColumn<QString>("card");
        QTest::addColumn<bool>("shown");
        QTest::newRow("slave table chosen") << "slave1" << true;
        QTest::newRow("another card chosen") << "tcp1" << false;
        QTest::newRow("only one slave table to choose") << "" << true;
    }
    void localWriteNeedsASlaveTableSource()
    {
        QFETCH(QString, card);
        BindingPanel &panel = m_shared.get();
        panel.showBound(QStringLiteral("NumericDisplay"), QJsonObject{{"parseMode", "Modbus"}, {"sourceCardId", card}});
        QTEST(panel.shown(QStringLiteral("binding.localWrite")), "shown");
    }

    void curveRowsFollowTheCurveMode_data()
    {
        QTest::addColumn<QJsonObject>("curve");
        QTest::addColumn<QStringList>("shownKeys");
        QTest::addColumn<QStringList>("hiddenKeys");
        QTest::newRow("unbound curve")
            << QJsonObject{{"_curve_0_parseMode", "未绑定"}} << QStringList()
            << QStringList{"curveSourceCardId", "curveExpression", "curveKey", "curveMbArea"};
        QTest::newRow("data point curve")
            << QJsonObject{{"_curve_0_parseMode", "工程数据点"}} << QStringList{"curveKey", "curveExpression"}
            << QStringList{"curveSourceCardId", "curveJsonPath"};
        QTest::newRow("Modbus curve")
            << QJsonObject{{"_curve_0_parseMode", "Modbus"}, {"_curve_0_sourceCardId", "slave1"}}
            << QStringList{"curveSourceCardId", "curveMbArea", "curveExpression"} << QStringList{"curveKey"};
        QTest::newRow("HEX curve on a HEX card")
            << QJsonObject{{"_curve_0_parseMode", "HEX字节提取"}, {"_curve_0_sourceCardId", "hex1"}}
            << QStringList{"curve.receiveFormat", "curveSourceCardId"}
            << QStringList{"curveByteOffset", "curveDataType", "curveByteOrder", "curveFrameHeader", "curveFrameTail",
                           "curveExpression", "curveKey"};
    }
    void curveRowsFollowTheCurveMode()
    {
        QFETCH(QJsonObject, curve);
        QFETCH(QStringList, shownKeys);
        QFETCH(QStringList, hiddenKeys);
        RowRulesPanel &panel = m_shared.get();
        panel.show(QStringLiteral("RealtimeChart"), curve);
        panel.expectRows(shownKeys, hiddenKeys);
    }

    void curveKeysOfferPointsAndFields()
    {
        RowRulesPanel &panel = m_shared.get();
        panel.show(QStringLiteral("RealtimeChart"), QJsonObject{{"_curve_0_parseMode", "工程数据点"}});
        auto *key = panel.rowField<BindingKeyEdit>(QStringLiteral("curveKey"));
        QVERIFY(key);
        QVERIFY(key->names().contains(QStringLiteral("period")));
        QCOMPARE(key->placeholderText(), QStringLiteral("选择或搜索工程数据点"));
        auto *source = panel.rowField<ConnectionSourceEdit>(QStringLiteral("curveSourceCardId"));
        QVERIFY(source);

        RowRulesPanel &signalPanel = m_shared.get();
        signalPanel.show(QStringLiteral("RealtimeChart"),
                         QJsonObject{{"_curve_0_parseMode", "键值匹配"}, {"_curve_0_sourceCardId", "can1"}});
        key = signalPanel.rowField<BindingKeyEdit>(QStringLiteral("curveKey"));
        QVERIFY(key->names().contains(QStringLiteral("Speed")));
        QCOMPARE(key->placeholderText(), QStringLiteral("字段名 (如 temperature)"));
    }

    void stateWordTimingChartHasNoCurveRows()
    {
        RowRulesPanel &panel = m_shared.get();
        panel.show(QStringLiteral("DigitalTimingChart"), QJsonObject{{"timingSource", "状态字"}});
        QVERIFY(!panel.editor.rows.contains(QStringLiteral("curveKey")));
        QVERIFY(!panel.editor.rows.contains(QStringLiteral("curveSourceCardId")));

        RowRulesPanel &channels = m_shared.get();
        channels.show(QStringLiteral("DigitalTimingChart"),
                      QJsonObject{{"timingSource", "逐路绑定"}, {"_curve_0_parseMode", "工程数据点"}});
        QVERIFY(channels.shown(QStringLiteral("curveKey")));
        QVERIFY(channels.hidden(QStringLiteral("curveSourceCardId")));
    }
};

TMSL_TEST_MAIN(TestRulesBinding)
#include "tst_rules_binding.moc"
