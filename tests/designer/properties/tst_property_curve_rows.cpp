// The chart curve rows: where a curve row stores its value, which rows a curve's parse mode
// shows, which curve the form edits and how the curve chooser names it.
#include "designer/properties/property_editor.h"

#include "core/catalog/widget_meta.h"
#include "designer/canvas/canvas_item.h"
#include "designer/canvas/design_scene.h"
#include "designer/properties/property_rows.h"
#include "kit/theme.h"
#include "tests/support/test_main.h"

#include <QDir>
#include <QJsonObject>
#include <QTest>

#include <cmath>
#include <limits>
#include <memory>

using namespace tmsl;

namespace {

// Builds a chart that belongs to no scene, so the returned pointer is its sole owner and the chart
// goes when the test ends. It starts from the properties a newly placed widget would have. An
// override replaces an equal key, because insert overwrites, and the other defaults stay.
std::unique_ptr<CanvasItem> curveChart(const QString &type, const QJsonObject &overrides)
{
    const WidgetMeta *meta = WidgetRegistry::instance().find(type);
    Q_ASSERT(meta);
    QJsonObject properties = meta->newWidgetProperties();
    for (auto it = overrides.begin(); it != overrides.end(); ++it)
        properties.insert(it.key(), it.value());
    return std::make_unique<CanvasItem>(type, properties, QStringLiteral("chart1"), QDir::currentPath());
}

// The table test and the form test share this list, so both judge the same ten rows. It is static
// because the function hands out a reference that has to outlive the call.
const QStringList &modbusCurveKeys()
{
    static const QStringList keys{"curveMbArea",    "curveRegIndex",      "curveMbBit",
                                  "curveMbDataType", "curveMbRegOrder",   "curveMbFcFilter",
                                  "curveMbSlaveFilter", "curveMbPeriod", "curveMbPollEnableParameter",
                                  "curveMbPollPeriodParameter"};
    return keys;
}

} // namespace

// A slot ending in _data fills the table for the slot of the same name, and Qt Test runs that slot
// once for each row. Plain slots run once.
class TestPropertyCurveRows : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function and each data row, so the theme a form is built
    // with does not depend on what ran earlier.
    void init() { LumoraQt::ThemeManager::instance()->setTheme(LumoraQt::Theme::Light); }

    // Pins the map from a row key to the field name stored for one curve. The field drops the
    // "curve" prefix and starts in lower case, so "curveRegIndex" gives "regIndex". A curve row
    // added to the map or taken out of it changes the size and has to be reflected here.
    void curveFieldsMapEveryCurveRow()
    {
        const QHash<QString, QString> &fields = curveFields();
        QCOMPARE(fields.size(), 32);
        QCOMPARE(fields.value(QStringLiteral("curveRegIndex")), QStringLiteral("regIndex"));
        QCOMPARE(fields.value(QStringLiteral("curveS7")), QStringLiteral("s7"));
        QCOMPARE(fields.value(QStringLiteral("curveMbPollEnableParameter")), QStringLiteral("mbPollEnableParameter"));
        QCOMPARE(fields.value(QStringLiteral("curveCanOffset")), QStringLiteral("canOffset"));
        for (auto it = fields.cbegin(); it != fields.cend(); ++it)
            QVERIFY2(it.key().startsWith(QLatin1String("curve")), qPrintable(it.key()));
        // Compares addresses, not contents: two calls return the same object, so a reference kept
        // by a caller stays valid and the map is not built anew.
        QCOMPARE(&curveFields(), &fields);
    }

    void parseModesShowTheirCurveRows_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("Modbus") << "Modbus" << modbusCurveKeys();
        QTest::newRow("data point") << "工程数据点" << QStringList{"curveKey"};
        QTest::newRow("key-value") << "键值匹配" << QStringList{"curveKey"};
        QTest::newRow("JSON") << "JSON路径" << QStringList{"curveJsonPath"};
        QTest::newRow("HEX") << "HEX字节提取"
                             << QStringList{"curveByteOffset", "curveDataType", "curveByteOrder", "curveFrameHeader",
                                            "curveFrameTail"};
        QTest::newRow("S7") << "S7" << QStringList{"curveS7"};
        // An empty list passes both for a mode listed with no rows and for a mode the table does
        // not know, since value() then returns an empty set.
        QTest::newRow("unbound") << "未绑定" << QStringList();
        QTest::newRow("CAN field") << "CAN 信号名称" << QStringList();
    }
    void parseModesShowTheirCurveRows()
    {
        QFETCH(QString, mode);
        QFETCH(QStringList, shown);
        const QSet<QString> keys = chartParseVisibility().value(mode);
        // Compared as sets, so the order in which the data rows list their keys has no meaning.
        QCOMPARE(keys, QSet<QString>(shown.cbegin(), shown.cend()));
    }

    // The rows of the form follow the table: with "Modbus" the Modbus rows that mean something for
    // the register read, with a data point the key alone.
    void curveFormShowsTheRowsOfTheCurveMode()
    {
        // The scene is declared before the panel that points to it, so the panel is destroyed
        // first. The chart is created with new because addItem hands it to the scene.
        DesignScene scene;
        PropertyEditor editor;
        editor.scene = &scene;
        const WidgetMeta *meta = WidgetRegistry::instance().find(QStringLiteral("RealtimeChart"));
        auto *chart = new CanvasItem(QStringLiteral("RealtimeChart"), meta->newWidgetProperties(), QStringLiteral("c1"),
                                     QDir::currentPath());
        // Written under the storage key of curve 0 before the form is built, so the first form
        // already shows the Modbus rows. The later switches go through commitProperty with the row
        // key "curveParseMode" instead.
        chart->properties.insert(QStringLiteral("_curve_0_parseMode"), QStringLiteral("Modbus"));
        scene.addItem(chart);
        editor.showItem(chart);
        // The panel is never shown here, so isVisible() would be false for all its rows.
        // isHidden() reports the row's own state. A key with no row, or a row without a field,
        // counts as not visible.
        const auto visible = [&editor](const QString &key) {
            const auto row = editor.rows.constFind(key);
            return row != editor.rows.cend() && row->second && !row->second->isHidden();
        };
        // A new curve reads one 16-bit register: there is no register order to choose.
        for (const QString &key : modbusCurveKeys()) {
            // Keys without a row of their own are passed over. The check for "curveMbArea" below
            // makes sure that the loop cannot pass merely because the Modbus rows are absent.
            if (editor.rows.contains(key) && key != QLatin1String("curveMbRegOrder"))
                QVERIFY2(visible(key), qPrintable(key));
        }
        QVERIFY(!visible(QStringLiteral("curveMbRegOrder")));
        QVERIFY(editor.rows.contains(QStringLiteral("curveMbArea")));
        QVERIFY(!visible(QStringLiteral("curveKey")));
        // The mode table has the single entry "curveS7", while the form splits those settings into
        // rows with dotted keys such as "curveS7.address".
        QVERIFY(!visible(QStringLiteral("curveS7.address")));

        editor.commitProperty(QStringLiteral("curveParseMode"), QStringLiteral("工程数据点"));
        QVERIFY(visible(QStringLiteral("curveKey")));
        for (const QString &key : modbusCurveKeys())
            QVERIFY2(!visible(key), qPrintable(key));

        // The rows of a mode can depend on a second choice: HEX extraction offers the byte order
        // at first, but a uint8 is a single byte with nothing to order, so committing that type
        // hides the row again.
        editor.commitProperty(QStringLiteral("curveParseMode"), QStringLiteral("HEX字节提取"));
        QVERIFY(visible(QStringLiteral("curveDataType")));
        QVERIFY(visible(QStringLiteral("curveByteOrder")));
        editor.commitProperty(QStringLiteral("curveDataType"), QStringLiteral("uint8"));
        QVERIFY(!visible(QStringLiteral("curveByteOrder")));

        editor.commitProperty(QStringLiteral("curveParseMode"), QStringLiteral("S7"));
        QVERIFY(visible(QStringLiteral("curveS7.address")));
        QVERIFY(visible(QStringLiteral("curveS7.period")));
        QVERIFY(!visible(QStringLiteral("curveKey")));
    }

    void editedCurveStaysWithinTheCurves_data()
    {
        QTest::addColumn<QJsonObject>("properties");
        QTest::addColumn<int>("curve");
        // Three curves have the indices 0 to 2, so a stored 5 is pulled back to 2, the last curve,
        // and -1 is raised to 0.
        QTest::newRow("above the count") << QJsonObject{{"curveCount", 3}, {"currentCurve", 5}} << 2;
        QTest::newRow("inside") << QJsonObject{{"curveCount", 3}, {"currentCurve", 1}} << 1;
        QTest::newRow("negative") << QJsonObject{{"curveCount", 3}, {"currentCurve", -1}} << 0;
        QTest::newRow("missing") << QJsonObject{{"curveCount", 3}} << 0;
        QTest::newRow("text") << QJsonObject{{"curveCount", 3}, {"currentCurve", "zwei"}} << 0;
        QTest::newRow("not a number") << QJsonObject{{"curveCount", 3},
                                                     {"currentCurve", std::numeric_limits<double>::quiet_NaN()}}
                                      << 0;
        // A number too large for an int is treated like an unusable value and not like a high
        // index: the result is 0, not 2 as for the stored 5 above.
        QTest::newRow("beyond int") << QJsonObject{{"curveCount", 3}, {"currentCurve", 1e12}} << 0;
    }
    void editedCurveStaysWithinTheCurves()
    {
        QFETCH(QJsonObject, properties);
        const auto chart = curveChart(QStringLiteral("RealtimeChart"), properties);
        // The properties of a new chart may bring a current curve of their own, so the "missing"
        // row has to take it out to test the fallback.
        if (!properties.contains(QStringLiteral("currentCurve")))
            chart->properties.remove(QStringLiteral("currentCurve"));
        QTEST(editorCurve(chart.get()), "curve");
    }

    void curveChoicesNameTheCurves()
    {
        // The index passed in counts from 0 and the label from 1, so curve 1 without a name reads
        // "曲线2". The stored name is removed first because a new chart may already have one.
        const auto realtime = curveChart(QStringLiteral("RealtimeChart"), {{"curveCount", 2}});
        realtime->properties.remove(QStringLiteral("_curve_1_name"));
        QCOMPARE(editorCurveChoice(realtime.get(), 1), QStringLiteral("曲线2"));
        realtime->properties.insert(QStringLiteral("_curve_1_name"), QStringLiteral("压力"));
        QCOMPARE(editorCurveChoice(realtime.get(), 1), QStringLiteral("压力"));

        // A timing chart bound channel by channel keeps the channel number in front of the name,
        // "通道 1 · 使能", whereas the name of a realtime curve replaces the number altogether.
        const auto timing = curveChart(QStringLiteral("DigitalTimingChart"),
                                       {{"timingSource", "逐路绑定"}, {"curveCount", 2}});
        timing->properties.remove(QStringLiteral("_curve_0_name"));
        QCOMPARE(editorCurveChoice(timing.get(), 0), QStringLiteral("通道 1"));
        timing->properties.insert(QStringLiteral("_curve_0_name"), QStringLiteral("使能"));
        QCOMPARE(editorCurveChoice(timing.get(), 0), QStringLiteral("通道 1 · 使能"));
    }

    // The rule works by exception: single-byte and text types have no byte order, and whatever is
    // not recognised has one. The match is exact in case, so "UINT8" and the empty type count as
    // using it.
    void byteOrderOnlyForWideTypes_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("uses");
        QTest::newRow("uint16") << "uint16" << true;
        QTest::newRow("float32") << "float32" << true;
        QTest::newRow("empty") << "" << true;
        QTest::newRow("uint8") << "uint8" << false;
        QTest::newRow("int8") << "int8" << false;
        QTest::newRow("ASCII") << "ASCII" << false;
        QTest::newRow("HEX string") << "HEX字符串" << false;
        QTest::newRow("UINT8 differs in case") << "UINT8" << true;
        QTest::newRow("ascii differs in case") << "ascii" << true;
    }
    void byteOrderOnlyForWideTypes()
    {
        QFETCH(QString, type);
        QTEST(usesByteOrder(type), "uses");
    }

    // A type that is no chart, such as "Label", gets the same limit of 8 as the realtime chart, so
    // a caller receives a usable number for it too.
    void curveLimitsPerChartType()
    {
        QCOMPARE(chartCurveLimit(u"RealtimeChart"), 8);
        QCOMPARE(chartCurveLimit(u"DigitalTimingChart"), 32);
        QCOMPARE(chartCurveLimit(u"Label"), 8);
    }
};

TMSL_TEST_MAIN(TestPropertyCurveRows)
#include "tst_property_curve_rows.moc"
