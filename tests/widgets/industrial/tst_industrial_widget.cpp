// The industrial widget: which values each type accepts, the texts that describe a reading, the
// state the picture is drawn from, the animation clock and its gating, and the reactions to attach,
// expiry and bit-profile changes, on their own and through a running project.
#include "widgets/industrial/industrial_widget.h"

#include "core/catalog/industrial_catalog.h"
#include "core/logic/binding.h"
#include "core/text/vocabulary.h"
#include "kit/tooltip/tool_tip.h"
#include "runtime/project_data.h"
#include "runtime/runtime_context.h"
#include "tests/support/test_main.h"
#include "tests/widgets/industrial/industrial_fixture.h"
#include "tests/widgets/support/language_scope.h"
#include "tests/widgets/widget_harness.h"
#include "widgets/widget_factory.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QLabel>
#include <QTest>

#include <cmath>
#include <memory>

using namespace tmsl;
using namespace tmsl::test;

namespace {

using Status = HmiWidget::BindingStatus;

// Text expected from an attached widget before its first value. Compared literally, so the dash,
// the middle dot and the spacing are part of the expectation.
const QString kWaiting = QStringLiteral("— · 待数据");
// Text expected for a refused value. It also works as a marker: sampleTextDescribesTheReading()
// derives the expected fault flag and the absence of a reading from a row whose text equals this
// one.
const QString kFault = QStringLiteral("— · 数据异常");

// Holds a single profile under the name "default". A widget whose "bitProfile" names something
// else finds no entry here, which the "word unknown profile" row relies on.
QJsonObject profilesOfWidth(int width)
{
    return QJsonObject{{"default", QJsonObject{{"width", width}}}};
}

// Lets a row mix numbers, texts and booleans in one list. Wrapped in one more QVariant, the result
// is a single delivered value; passed to deliver() bare, it would be several values in a row.
QVariantList cells(std::initializer_list<QVariant> items)
{
    return QVariantList(items);
}

// An invalid QVariant as mode leaves the key out altogether, which is how a supply without a mode
// is described. The voltage and current keys are present in both cases.
QVariantMap supply(const QVariant &voltage, const QVariant &current, const QVariant &mode)
{
    QVariantMap map{{"voltage", voltage}, {"current", current}};
    if (mode.isValid())
        map.insert("mode", mode);
    return map;
}

// Feeds the values through applyBoundValue() in list order, with an empty binding entry. The order
// matters for types that compare a value with the one before it, such as the encoder.
void deliver(IndustrialWidget *widget, const QVariantList &values)
{
    for (const QVariant &value : values)
        widget->applyBoundValue(value, BindingEntry());
}

// The lowest value, 3.687, is at index 2 and the highest, 3.701, at index 1, so the texts say C3
// and C2 with a spread of 14.0 mV. The sum is 29.548, which gives a mean of 3.6935.
QVariantList eightCells()
{
    return cells({3.692, 3.701, 3.687, 3.694, 3.698, 3.691, 3.695, 3.69});
}

// One industrial widget bound to the project parameter "p" on a live surface built through the
// widgets' factory.
struct RunningSymbol {
    // Declared before the project, so the factory scope is in place before the project is
    // constructed and goes away after it is destroyed.
    WidgetFactoryScope scope;
    RunningProject running;
    // Found among the surface's widgets by start() and not deleted here. It stays null when the
    // built node is not an industrial widget, and start() then returns false.
    IndustrialWidget *widget = nullptr;

    // Builds a project with one node and one parameter, both keyed "p", then looks the widget up
    // on the surface. Check the result before using the widget: true means it was found and is
    // attached to the running context.
    bool start(const QString &type, const QJsonValue &initialValue, const QJsonObject &properties = {})
    {
        Project project = projectOf(QJsonArray{boundNode(
            "w", type, QJsonObject{{"parseMode", QString(ParseMode::DataPoint)}, {"key", "p"}}, properties)});
        // The parameter must be in the project before build(), since its initial value is the
        // first one the widget receives. The encoder row of the end-to-end test depends on that
        // first value.
        project.logic = QJsonObject{{"points", QJsonArray{QJsonObject{{"name", "p"}, {"initialValue", initialValue}}}}};
        running.build(project);
        // The surface hands out base class pointers, so the cast picks the industrial widget. With
        // the single node made above there is at most one match.
        for (HmiWidget *built : running.surface->widgets()) {
            if (auto *symbol = dynamic_cast<IndustrialWidget *>(built))
                widget = symbol;
        }
        // Comparing the contexts proves that the surface build attached the widget, and not merely
        // that it created one.
        return widget && widget->context() == running.context();
    }
    // Writes the parameter as text, so a value takes the path through the project data instead of
    // applyBoundValue() directly. Callers wait for the effect with the QTRY macros instead of
    // expecting it at once.
    bool write(const QString &text) { return running.context()->projectData()->setParameter("p", text); }
};

} // namespace

// Qt Test runs the private slots as test functions, and a slot with the suffix _data fills the
// table of the slot it is named after. The tests build their own widgets and contexts, so no state
// passes from one to the next.
class TestIndustrialWidget : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Walks the whole catalogue through the factory, so a new catalogue entry is covered without
    // touching the loop. The final count must then be adjusted.
    void everyCatalogueTypeButTheTimingChartGetsTheIndustrialClass()
    {
        int industrial = 0;
        for (const QJsonValue &entry : industrialCatalog()) {
            const QString type = entry.toObject().value("type").toString();
            // Built with no properties, no parent and no profiles: each type has to come up from
            // its bare name, and the unique_ptr is the owner.
            const std::unique_ptr<HmiWidget> widget(buildHmiWidget(type, {}, nullptr, {}));
            QVERIFY2(widget, qPrintable(type));
            QCOMPARE(widget->objectName(), type);
            auto *symbol = dynamic_cast<IndustrialWidget *>(widget.get());
            // The timing chart is built by the same factory but must be of another class, so the
            // cast has to fail. It is left out of the count.
            if (type == WidgetType::DigitalTimingChart) {
                QVERIFY(!symbol);
                continue;
            }
            QVERIFY2(symbol, qPrintable(type));
            // No meta-object of its own: nothing to connect to beyond the base.
            QCOMPARE(symbol->metaObject(), &HmiWidget::staticMetaObject);
            QCOMPARE(symbol->definition().value("type").toString(), type);
            ++industrial;
        }
        // Catches a catalogue that lost or gained entries, which the loop alone would accept. The
        // timing chart is not among the 77.
        QCOMPARE(industrial, 77);
    }

    // Values delivered in order to a widget attached to a context; the text of the last one.
    void sampleTextDescribesTheReading_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QJsonObject>("properties");
        QTest::addColumn<QJsonObject>("profiles");
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<QString>("text");

        // Stands for both no properties and no profiles in the rows below, so those rows run with
        // the defaults of their type.
        const QJsonObject none;
        // Switches a motor from reading a speed to reading a run bit, where 0 and 1 are the values
        // accepted.
        const QJsonObject runBit{{"feedbackMode", "运行位"}};
        QTest::newRow("pump running") << "Pump" << none << none << QVariantList{1} << "运行";
        QTest::newRow("pump fault") << "Pump" << none << none << QVariantList{2} << "故障";
        QTest::newRow("pump stopped") << "Pump" << none << none << QVariantList{0} << "停止";
        // State types take whole codes. A fraction is refused, not rounded to a neighbouring
        // state, and the code 3 in the next row is refused because a pump has the states 0 to 2.
        QTest::newRow("pump fraction") << "Pump" << none << none << QVariantList{1.5} << kFault;
        QTest::newRow("pump beyond states") << "Pump" << none << none << QVariantList{3} << kFault;
        QTest::newRow("compressor 0") << "AirCompressor" << none << none << QVariantList{0} << "停机";
        QTest::newRow("compressor 1") << "AirCompressor" << none << none << QVariantList{1} << "加载";
        QTest::newRow("compressor 2") << "AirCompressor" << none << none << QVariantList{2} << "故障";
        // The compressor has a fourth state, so the 3 that is a fault for a pump is valid here.
        // Unloaded comes after the fault code, so the codes are not ordered by load.
        QTest::newRow("compressor 3") << "AirCompressor" << none << none << QVariantList{3} << "卸载";
        QTest::newRow("run bit 0") << "Motor" << runBit << none << QVariantList{0} << "停止";
        QTest::newRow("run bit 1") << "Motor" << runBit << none << QVariantList{1} << "运行";
        // The run bit knows no fault state: 2 is invalid data here, while a pump reads the same 2
        // as its fault state.
        QTest::newRow("run bit 2") << "Motor" << runBit << none << QVariantList{2} << kFault;
        QTest::newRow("cylinder end positions")
            << "Cylinder" << QJsonObject{{"feedbackMode", "端位状态"}} << none << QVariantList{2} << "伸出";

        // The sign picks the word after the number, and zero has a word of its own. The decimals
        // come from the type: the flow meter shows one, so -12.34 becomes -12.3, while the flow
        // pipe shows none.
        QTest::newRow("zero flow") << "FlowMeter" << none << none << QVariantList{0} << "0.0 m³/h · 零流量";
        QTest::newRow("reverse flow") << "FlowMeter" << none << none << QVariantList{-12.34} << "-12.3 m³/h · 反向";
        QTest::newRow("pipe zero flow") << "FlowPipe" << none << none << QVariantList{0} << "0 m³/h · 零流量";
        QTest::newRow("fan stopped") << "Fan" << none << none << QVariantList{0} << "0 rpm · 停止";
        QTest::newRow("tachometer reverse") << "Tachometer" << none << none << QVariantList{-1500} << "-1500 rpm · 反向";
        QTest::newRow("tachometer forward") << "Tachometer" << none << none << QVariantList{1500} << "1500 rpm · 正向";
        QTest::newRow("power output") << "PowerMeter" << none << none << QVariantList{-5} << "-5.0 kW · 输出";
        QTest::newRow("power input") << "PowerMeter" << none << none << QVariantList{5} << "5.0 kW · 输入";
        QTest::newRow("power stopped") << "PowerMeter" << none << none << QVariantList{0} << "0.0 kW · 停止";
        // Text that holds a number counts as a number, with blanks around it ignored. This
        // leniency is for scalar readings; the cell and supply rows further down refuse numbers
        // given as text.
        QTest::newRow("numeric text") << "Thermometer" << none << none << QVariantList{" 46 "} << "46 °C";
        QTest::newRow("not a number") << "Thermometer" << none << none << QVariantList{"abc"} << kFault;
        // Infinity is a valid double, so a check for numeric type alone would let it through. A
        // reading has to be finite as well.
        QTest::newRow("infinity") << "Thermometer" << none << none << QVariantList{qInf()} << kFault;
        QTest::newRow("empty value") << "Thermometer" << none << none << QVariantList{QVariant()} << kFault;
        QTest::newRow("a good value after a bad one")
            << "Thermometer" << none << none << QVariantList{"x", 200} << "200 °C";

        // Limits are inclusive: a reading equal to the limit already gets the word. With 340 and
        // 420 as the limits, 380 lies between them and gets none.
        QTest::newRow("at the high limit") << "Voltmeter" << none << none << QVariantList{420} << "420 V · 高于限值";
        QTest::newRow("at the low limit") << "Voltmeter" << none << none << QVariantList{340} << "340 V · 低于限值";
        QTest::newRow("within the limits") << "Voltmeter" << none << none << QVariantList{380} << "380 V";
        // Hiding the limits removes the word as well as the marks, so the same 420 that was above
        // the limit now shows bare.
        QTest::newRow("limits hidden")
            << "Voltmeter" << QJsonObject{{"showLimits", false}} << none << QVariantList{420} << "420 V";
        // Limits count when the low one is strictly below the high one. Reversed or equal limits
        // switch the words off, so 500 shows no word although it lies above both numbers.
        QTest::newRow("limits reversed") << "Voltmeter" << QJsonObject{{"lowLimit", 420}, {"highLimit", 340}} << none
                                         << QVariantList{500} << "500 V";
        QTest::newRow("limits equal") << "Voltmeter" << QJsonObject{{"lowLimit", 400}, {"highLimit", 400}} << none
                                      << QVariantList{500} << "500 V";
        // One unusable limit disables the pair. The reading 300 lies below the default low limit
        // of 340, so a fallback to that default would show up as a word here.
        QTest::newRow("limit not a number")
            << "Voltmeter" << QJsonObject{{"lowLimit", "abc"}} << none << QVariantList{300} << "300 V";
        // The number of decimals is clamped to the range 0 to 6. With 9 asked for, 12.3456789 is
        // rounded to six places as 12.345679, and with -1 it is shown as 12.
        QTest::newRow("decimals above 6")
            << "Rotameter" << QJsonObject{{"decimals", 9}} << none << QVariantList{12.3456789} << "12.345679 L/min";
        QTest::newRow("decimals below 0")
            << "Rotameter" << QJsonObject{{"decimals", -1}} << none << QVariantList{12.3456789} << "12 L/min";
        QTest::newRow("no unit") << "AdcChannel" << none << none << QVariantList{1536} << "1536";
        // The text keeps the unit as it was written, without escaping. That it is not rendered as
        // markup is the tooltip's task, tested further down.
        QTest::newRow("markup in the unit")
            << "Rotameter" << QJsonObject{{"unit", "<b>L</b>"}} << none << QVariantList{2} << "2.0 <b>L</b>";

        // The profile's width sets both the largest accepted value and the number of hexadecimal
        // digits. At 16 bits, 65535 fills four digits and 165 is padded to 0x00A5; at 8 bits the
        // same 165 is 0xA5.
        QTest::newRow("word 16 bits full") << "StatusWordPanel" << none << profilesOfWidth(16) << QVariantList{65535}
                                           << "0xFFFF";
        QTest::newRow("word 16 bits padded") << "StatusWordPanel" << none << profilesOfWidth(16) << QVariantList{165}
                                             << "0x00A5";
        QTest::newRow("word 8 bits") << "StatusWordPanel" << none << profilesOfWidth(8) << QVariantList{165} << "0xA5";
        // 256 needs a ninth bit. It is refused as a whole instead of being cut to its low byte,
        // which would show a plausible 0x00.
        QTest::newRow("word 8 bits too wide") << "StatusWordPanel" << none << profilesOfWidth(8) << QVariantList{256}
                                              << kFault;
        // A name without an entry does not fall back to the "default" profile: 300 would fit its
        // 16 bits, yet the value is refused.
        QTest::newRow("word unknown profile") << "StatusWordPanel" << QJsonObject{{"bitProfile", "absent"}}
                                              << profilesOfWidth(16) << QVariantList{300} << kFault;
        // A boolean converts to 1 without complaint in QVariant, so the type has to be checked
        // before the conversion. The encoder and cell rows check the same rule.
        QTest::newRow("word bool") << "StatusWordPanel" << none << profilesOfWidth(16) << QVariantList{true} << kFault;

        // Turns are the count divided by the pulses per turn, 1024 by default: -1536 / 1024 =
        // -1.500. The first value has nothing to be compared with, so the direction is unknown.
        QTest::newRow("encoder first value") << "RotaryEncoder" << none << none << QVariantList{-1536}
                                             << "计数 -1536 · 圈数 -1.500 · 方向未知";
        // The direction comes from the difference to the previous count, not from the sign: -1500
        // is still negative but larger than -1536, hence forward. The turns are -1500 / 1024 =
        // -1.4648, shown as -1.465.
        QTest::newRow("encoder forward") << "RotaryEncoder" << none << none << QVariantList{-1536, -1500}
                                         << "计数 -1500 · 圈数 -1.465 · 正向";
        QTest::newRow("encoder reverse") << "RotaryEncoder" << none << none << QVariantList{10, 4}
                                         << "计数 4 · 圈数 0.004 · 反向";
        // Two equal counts in a row mean standstill, even though the count moved just before. The
        // direction describes the last step alone.
        QTest::newRow("encoder still") << "RotaryEncoder" << none << none << QVariantList{-1536, -1500, -1500}
                                       << "计数 -1500 · 圈数 -1.465 · 停止";
        // 4095 / 4096 = 0.99976, which rounds to 1.000. The carry has to reach the whole part;
        // formatting the fraction on its own would give a wrong number of turns.
        QTest::newRow("encoder fraction carries") << "RotaryEncoder" << QJsonObject{{"pulsesPerTurn", 4096}} << none
                                                  << QVariantList{4095} << "计数 4095 · 圈数 1.000 · 方向未知";
        // 2^53 - 1 is the largest count for which a double still tells neighbouring whole numbers
        // apart. Both parts of the text must show it in full, with no exponent and no lost digit.
        QTest::newRow("encoder largest count")
            << "RotaryEncoder" << QJsonObject{{"pulsesPerTurn", 1}} << none << QVariantList{9007199254740991.0}
            << "计数 9007199254740991 · 圈数 9007199254740991.000 · 方向未知";
        QTest::newRow("encoder bool") << "RotaryEncoder" << none << none << QVariantList{true} << kFault;
        // Above 2^53 a double can no longer hold every whole number, so two different counts could
        // look equal and spoil the direction. Such a value is refused.
        QTest::newRow("encoder beyond 2^53") << "RotaryEncoder" << none << none << QVariantList{1e16} << kFault;
        QTest::newRow("encoder fraction") << "RotaryEncoder" << none << none << QVariantList{2.5} << kFault;
        // Zero, negative, fractional and non-numeric pulses fall back to the default of 1024, so
        // -1536 still reads as -1.500 turns. A zero that got through would end up as a divisor.
        for (const auto &[name, pulses] : {std::pair{"pulses 0", QJsonValue(0)}, std::pair{"pulses -5", QJsonValue(-5)},
                                           std::pair{"pulses 2.5", QJsonValue(2.5)},
                                           std::pair{"pulses abc", QJsonValue("abc")}}) {
            QTest::newRow(name) << "RotaryEncoder" << QJsonObject{{"pulsesPerTurn", pulses}} << none
                                << QVariantList{-1536} << "计数 -1536 · 圈数 -1.500 · 方向未知";
        }

        QTest::newRow("cells") << "BmsCellMatrix" << none << none << QVariantList{QVariant(eightCells())}
                               << "最低 C3 3.687 V · 最高 C2 3.701 V · Δ 14.0 mV";
        // On a tie the first cell wins: 3.6 is in C2 and C4, 3.8 in C3 and C5. The names count
        // from 1, the list from 0.
        QTest::newRow("cells tie") << "BmsCellMatrix" << none << none
                                   << QVariantList{QVariant(cells({3.7, 3.6, 3.8, 3.6, 3.8}))}
                                   << "最低 C2 3.600 V · 最高 C3 3.800 V · Δ 200.0 mV";
        // A JSON array is accepted like a variant list, so both forms a value may arrive in lead
        // to the same reading.
        QTest::newRow("cells as JSON") << "BmsCellMatrix" << none << none
                                       << QVariantList{QVariant(QJsonArray{3.6, 3.7})}
                                       << "最低 C1 3.600 V · 最高 C2 3.700 V · Δ 100.0 mV";
        // One bad cell refuses the whole list. Skipping it would shift the numbers of the cells
        // behind it, and the text names cells by number.
        QTest::newRow("cells with text") << "BmsCellMatrix" << none << none
                                         << QVariantList{QVariant(cells({3.69, "3.7"}))} << kFault;
        QTest::newRow("cells with bool") << "BmsCellMatrix" << none << none
                                         << QVariantList{QVariant(cells({3.69, true}))} << kFault;
        QTest::newRow("cells with infinity") << "BmsCellMatrix" << none << none
                                             << QVariantList{QVariant(cells({3.69, qInf()}))} << kFault;
        // An empty list has no lowest or highest cell, so it counts as invalid data and not as a
        // battery without cells.
        QTest::newRow("cells empty") << "BmsCellMatrix" << none << none << QVariantList{QVariant(QVariantList())}
                                     << kFault;
        QTest::newRow("cells not a list") << "BmsCellMatrix" << none << none << QVariantList{3.7} << kFault;
        // The good list delivered first must not shine through: a refused list replaces the
        // earlier reading by the fault.
        QTest::newRow("cells after a bad list")
            << "BmsCellMatrix" << none << none << QVariantList{QVariant(eightCells()), QVariant(cells({"x"}))}
            << kFault;

        // The mode is trimmed and turned to upper case before it is checked, so " cv " is shown as
        // CV. Voltage has two decimals and current three.
        QTest::newRow("supply") << "DcPowerSupply" << none << none
                                << QVariantList{QVariant(supply(12, 0.425, " cv "))} << "12.00 V · 0.425 A · CV";
        QTest::newRow("supply as JSON")
            << "DcPowerSupply" << none << none
            << QVariantList{QVariant(QJsonObject{{"voltage", 5}, {"current", 1}, {"mode", "cc"}})}
            << "5.00 V · 1.000 A · CC";
        QTest::newRow("supply CC") << "DcPowerSupply" << none << none << QVariantList{QVariant(supply(5, 2, "CC"))}
                                   << "5.00 V · 2.000 A · CC";
        // CV and CC are the modes accepted in these rows. An unknown mode, a missing one or a
        // voltage given as text invalidates the whole reading, so no half-filled supply is shown.
        QTest::newRow("supply CR") << "DcPowerSupply" << none << none << QVariantList{QVariant(supply(12, 0.4, "CR"))}
                                   << kFault;
        QTest::newRow("supply without mode")
            << "DcPowerSupply" << none << none << QVariantList{QVariant(supply(12, 0.4, QVariant()))} << kFault;
        QTest::newRow("supply voltage as text")
            << "DcPowerSupply" << none << none << QVariantList{QVariant(supply("12", 0.4, "CV"))} << kFault;
        QTest::newRow("supply not a map") << "DcPowerSupply" << none << none << QVariantList{12} << kFault;

        // 9 is binary 1001, so bits 0 and 3 are set and their two names are joined. With no bit
        // set the text says that all doors are closed instead of staying empty.
        QTest::newRow("doors") << "DoorStatus" << none << none << QVariantList{9} << "左前门、右后门";
        QTest::newRow("doors closed") << "DoorStatus" << none << none << QVariantList{0} << "全部关闭";
        // 16 sets bit 4, which has no error name. The value is refused instead of showing the
        // known bits and dropping the rest.
        QTest::newRow("uart errors beyond") << "UartErrors" << none << none << QVariantList{16} << kFault;
        QTest::newRow("uart errors negative") << "UartErrors" << none << none << QVariantList{-1} << kFault;
        QTest::newRow("seven segments") << "SevenSegmentDisplay" << none << none << QVariantList{109} << "0x6D";
        QTest::newRow("byte padded") << "GpioBank" << none << none << QVariantList{5} << "0x05";
        // An I2C address has 7 bits here, so 128 is the first value out of range although it fits
        // into a byte.
        QTest::newRow("i2c beyond") << "I2cAddress" << none << none << QVariantList{128} << kFault;
        QTest::newRow("stack light") << "StackLight" << none << none << QVariantList{7} << "红＋黄＋绿";
    }
    // Runs one row of the table above. The properties go in at construction and the values arrive
    // after the attach, because an unattached widget shows its design sample.
    void sampleTextDescribesTheReading()
    {
        QFETCH(QString, type);
        QFETCH(QJsonObject, properties);
        QFETCH(QJsonObject, profiles);
        QFETCH(QVariantList, values);
        QFETCH(QString, text);

        // Declared before the widget, so it is destroyed after it and the widget never holds a
        // context that is gone.
        RuntimeContext context;
        // Set before the attach, so the profile is known when the first value is checked.
        context.setBitProfiles(profiles);
        const std::unique_ptr<IndustrialWidget> widget = buildIndustrial(type, properties);
        QVERIFY(widget);
        widget->attach(&context);
        deliver(widget.get(), values);
        QCOMPARE(widget->sampleText(), text);
        // A rejected value leaves no reading behind, and the fault goes with an accepted one.
        QCOMPARE(widget->dataFault(), text == kFault);
        // reading() is empty for a refused value, so a caller cannot take an old number for a
        // current one.
        QCOMPARE(widget->reading().has_value(), text != kFault);
        // The accessible description has to follow the same text, so a screen reader announces
        // what the widget shows.
        QCOMPARE(widget->accessibleDescription(), text);
    }

    void flagAndStateTextsFollowTheLanguage_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("chinese");
        QTest::addColumn<QString>("english");
        QTest::newRow("doors open") << "DoorStatus" << 9 << "左前门、右后门" << "Front left, Rear right";
        QTest::newRow("doors closed") << "DoorStatus" << 0 << "全部关闭" << "All closed";
        // 5 is binary 101, so the first and third error are named and the second is skipped. The
        // separator between the names changes with the language as well.
        QTest::newRow("uart errors") << "UartErrors" << 5 << "校验错误、接收溢出" << "Parity error, Overrun";
        QTest::newRow("pump") << "Pump" << 2 << "故障" << "Fault";
    }
    void flagAndStateTextsFollowTheLanguage()
    {
        QFETCH(QString, type);
        QFETCH(int, value);
        QFETCH(QString, chinese);
        QFETCH(QString, english);
        for (const QString &language : {QStringLiteral("zh_CN"), QStringLiteral("en_US")}) {
            // Opened inside the loop and before the widget is built, so one language ends before
            // the next begins and the widget never sees a change of language.
            LanguageScope scope(language);
            RuntimeContext context;
            const std::unique_ptr<IndustrialWidget> widget = buildIndustrial(type);
            widget->attach(&context);
            deliver(widget.get(), {value});
            QCOMPARE(widget->sampleText(), language == kLanguageEnglish ? english : chinese);
        }
    }

    void englishTextsComeFromTheBuiltInTable()
    {
        LanguageScope scope(QStringLiteral("en_US"));
        RuntimeContext context;
        const std::unique_ptr<IndustrialWidget> encoder = buildIndustrial("RotaryEncoder");
        encoder->attach(&context);
        // Attached but without a value yet, so the waiting text is expected and not the design
        // sample.
        QCOMPARE(encoder->sampleText(), QStringLiteral("— · Awaiting data"));
        deliver(encoder.get(), {-1536});
        QCOMPARE(encoder->sampleText(), QStringLiteral("Count -1536 · Turns -1.500 · Direction unknown"));
        encoder->setBindingStatus(Status::Expired);
        // The stale mark is put in front of the full reading, so the last known values stay
        // readable after the binding has expired.
        QCOMPARE(encoder->readingText(), QStringLiteral("Stale · Count -1536 · Turns -1.500 · Direction unknown"));
        deliver(encoder.get(), {true});
        QCOMPARE(encoder->sampleText(), QStringLiteral("— · Invalid data"));

        const std::unique_ptr<IndustrialWidget> cellsWidget = buildIndustrial("BmsCellMatrix");
        cellsWidget->attach(&context);
        deliver(cellsWidget.get(), {QVariant(eightCells())});
        QCOMPARE(cellsWidget->sampleText(), QStringLiteral("Min C3 3.687 V · Max C2 3.701 V · Δ 14.0 mV"));

        const std::unique_ptr<IndustrialWidget> flow = buildIndustrial("FlowMeter");
        flow->attach(&context);
        deliver(flow.get(), {0});
        QCOMPARE(flow->sampleText(), QStringLiteral("0.0 m³/h · Zero flow"));
        const std::unique_ptr<IndustrialWidget> volts = buildIndustrial("Voltmeter");
        volts->attach(&context);
        deliver(volts.get(), {420});
        QCOMPARE(volts->sampleText(), QStringLiteral("420 V · Above limit"));
    }

    void theEncoderForgetsItsDirectionWhenTheBindingExpires()
    {
        RuntimeContext context;
        const std::unique_ptr<IndustrialWidget> widget = buildIndustrial("RotaryEncoder");
        widget->attach(&context);
        deliver(widget.get(), {-1536});
        // Unknown is an empty optional and differs from 0, which means standstill. Code that reads
        // the direction must not merge the two.
        QCOMPARE(widget->encoderDirection(), std::nullopt);
        deliver(widget.get(), {-1500});
        // From -1536 to -1500 the count rose by 36. The result is the sign of the step, 1, and not
        // its size.
        QCOMPARE(widget->encoderDirection(), 1);
        deliver(widget.get(), {-1500});
        QCOMPARE(widget->encoderDirection(), 0);
        widget->setBindingStatus(Status::Expired);
        QCOMPARE(widget->readingText(), QStringLiteral("旧值 · 计数 -1500 · 圈数 -1.465 · 停止"));
        // Being live again does not bring back the old reference. The next count, -1400, is
        // treated as a first value, because the encoder may have moved any distance in the
        // meantime.
        widget->setBindingStatus(Status::Live);
        deliver(widget.get(), {-1400});
        QCOMPARE(widget->sampleText(), QStringLiteral("计数 -1400 · 圈数 -1.367 · 方向未知"));
        // A refused value breaks the chain as well.
        deliver(widget.get(), {true, -1300});
        // -1300 is larger than the last good count of -1400, so a chain that survived the refused
        // value would report forward here.
        QCOMPARE(widget->encoderDirection(), std::nullopt);
    }

    void structuredReadingsKeepTheirParts()
    {
        RuntimeContext context;
        const std::unique_ptr<IndustrialWidget> battery = buildIndustrial("BmsCellMatrix");
        battery->attach(&context);
        deliver(battery.get(), {QVariant(eightCells())});
        QCOMPARE(battery->cellVoltages().size(), 8);
        // The indices count from 0 while the text counts from 1: index 2 is the cell the text
        // calls C3.
        QCOMPARE(battery->lowestCell(), 2);
        QCOMPARE(battery->highestCell(), 1);
        // For a battery the single reading is the mean of the cells, 29.548 / 8 = 3.6935. The
        // tolerance allows for rounding in the sum.
        QVERIFY(std::fabs(*battery->reading() - 3.693500) < 1e-12);
        deliver(battery.get(), {QVariant(cells({3.7, true}))});
        QVERIFY(battery->cellVoltages().isEmpty());
        // -1 stands for no cell. It has to be checked before it is used as an index, since the
        // list of voltages is empty at that moment.
        QCOMPARE(battery->lowestCell(), -1);
        // A device may send any number of cells; every one counts for the extremes.
        QVariantList pack(100000, 3.3);
        // Both extremes are placed far back in the list, the highest in the very last cell. A
        // limit on the number of cells read would miss them; index 77777 shows as C77778.
        pack[77777] = 3.1;
        pack[99999] = 3.5;
        deliver(battery.get(), {QVariant(pack)});
        QCOMPARE(battery->cellVoltages().size(), 100000);
        QCOMPARE(battery->sampleText(), QStringLiteral("最低 C77778 3.100 V · 最高 C100000 3.500 V · Δ 400.0 mV"));

        const std::unique_ptr<IndustrialWidget> bench = buildIndustrial("DcPowerSupply");
        bench->attach(&context);
        QVariantMap map = supply(12, 0.425, " cv ");
        // A key the widget has no use for. It must pass through untouched and must not make the
        // reading invalid.
        map.insert("serial", "A7");
        deliver(bench.get(), {QVariant(map)});
        // For a supply the single reading is the voltage. Current and mode are reached through
        // supplyReading(), where the mode is already the normalised CV.
        QCOMPARE(bench->reading(), 12.0);
        QCOMPARE(bench->supplyReading().value("mode").toString(), QStringLiteral("CV"));
        QCOMPARE(bench->supplyReading().value("serial").toString(), QStringLiteral("A7"));
        deliver(bench.get(), {QVariant(supply(12, 0.425, "CR"))});
        // A refused mode clears the stored map too, so the parts of the previous reading cannot be
        // combined with the new fault.
        QVERIFY(bench->supplyReading().isEmpty());
    }

    void readingTextShowsWaitingFaultAndStaleReadings()
    {
        RuntimeContext context;
        const std::unique_ptr<IndustrialWidget> widget = buildIndustrial("Thermometer", {{"showToolTip", true}});
        // The design sample shows until the widget is attached.
        QCOMPARE(widget->sampleText(), QStringLiteral("46 °C"));
        // Attaching drops the design sample at once, even though no value has arrived. Otherwise
        // an invented 46 °C would pass for a measurement.
        widget->attach(&context);
        QCOMPARE(widget->readingText(), kWaiting);
        // Waiting is not a fault. The two states differ in the flag as well as in the text.
        QVERIFY(!widget->dataFault());
        QCOMPARE(widget->toolTip(), kWaiting);
        // The accessible name tells what kind of device this is and the description tells its
        // reading.
        QCOMPARE(widget->accessibleName(), QStringLiteral("温度计"));
        deliver(widget.get(), {"abc"});
        QCOMPARE(widget->readingText(), kFault);
        deliver(widget.get(), {65});
        widget->setBindingStatus(Status::Expired);
        QCOMPARE(widget->readingText(), QStringLiteral("旧值 · 65 °C"));
        QCOMPARE(widget->toolTip(), QStringLiteral("旧值 · 65 °C"));
        QCOMPARE(widget->accessibleDescription(), QStringLiteral("旧值 · 65 °C"));
        widget->setBindingStatus(Status::Live);
        QCOMPARE(widget->readingText(), QStringLiteral("65 °C"));
        // Without "showToolTip" the tip is cleared; the description stays.
        QJsonObject properties = widget->properties();
        // Starts from the widget's current properties and changes one of them, since
        // setProperties() is given a complete object.
        properties.insert("showToolTip", false);
        widget->setProperties(properties);
        QVERIFY(widget->toolTip().isEmpty());
        QCOMPARE(widget->accessibleDescription(), QStringLiteral("65 °C"));
        // Attaching again starts from nothing.
        widget->detach();
        // A second context shows that the 65 read under the first one is not carried over to the
        // new attach.
        RuntimeContext other;
        widget->attach(&other);
        QCOMPARE(widget->readingText(), kWaiting);
    }

    void aUnitThatLooksLikeMarkupStaysTextInTheToolTip()
    {
        QWidget window;
        const std::unique_ptr<IndustrialWidget> widget =
            buildIndustrial("Rotameter", {{"showToolTip", true}, {"unit", "<b>L</b>"}, {"value", 2}});
        // The tooltip is looked up among the children of the window, so the widget needs a window
        // around it.
        widget->setParent(&window);
        window.show();
        QCOMPARE(widget->toolTip(), QStringLiteral("2.0 <b>L</b>"));
        // Sent by hand, so the test does not depend on where the mouse pointer really is.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(widget.get(), &enter);
        auto *tip = window.findChild<LumoraQt::ToolTip *>();
        QVERIFY(tip);
        // The format is checked inside the loop, and a tip without a matching label would pass
        // unnoticed. This flag makes sure that the comparison took place.
        bool shown = false;
        for (QLabel *label : tip->findChildren<QLabel *>()) {
            if (label->text() == widget->toolTip()) {
                // With automatic detection Qt would take the text for rich text and show the L in
                // bold. Plain text keeps the tags visible.
                QCOMPARE(label->textFormat(), Qt::PlainText);
                shown = true;
            }
        }
        QVERIFY(shown);
        // Takes the widget out of the window's children again, which leaves the unique_ptr as its
        // one owner.
        widget->setParent(nullptr);
    }

    // No widget of this test is attached, so the text comes from the "value" property or, without
    // one, from the catalogue sample.
    void theDesignCanvasShowsTheSampleValue_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QJsonObject>("properties");
        QTest::addColumn<QString>("text");
        QTest::newRow("catalogue sample") << "Pump" << QJsonObject{} << "运行";
        QTest::newRow("design value") << "FlowMeter" << QJsonObject{{"value", -80}} << "-80.0 m³/h · 反向";
        // Design values pass the same check as running ones. No profile is given here and 300 does
        // not fit the 8 bits used then, while the sample 165 does.
        QTest::newRow("invalid design value") << "StatusWordPanel" << QJsonObject{{"value", 300}} << kFault;
        QTest::newRow("cells sample") << "BmsCellMatrix" << QJsonObject{}
                                      << "最低 C3 3.687 V · 最高 C2 3.701 V · Δ 14.0 mV";
        QTest::newRow("supply sample") << "DcPowerSupply" << QJsonObject{} << "12.00 V · 0.425 A · CV";
        QTest::newRow("word sample") << "StatusWordPanel" << QJsonObject{} << "0xA5";
        QTest::newRow("encoder sample") << "RotaryEncoder" << QJsonObject{} << "计数 256 · 圈数 0.250 · 方向未知";
    }
    void theDesignCanvasShowsTheSampleValue()
    {
        QFETCH(QString, type);
        QFETCH(QJsonObject, properties);
        QFETCH(QString, text);
        const std::unique_ptr<IndustrialWidget> widget = buildIndustrial(type, properties);
        QCOMPARE(widget->sampleText(), text);
        // The pump sample says running, but a design canvas must stay still: a moving reading
        // alone does not start the clock.
        QVERIFY(!widget->isAnimating());
    }

    void narrowedCapabilitiesDropARunningReading()
    {
        RuntimeContext context;
        const std::unique_ptr<IndustrialWidget> widget = buildIndustrial("Motor");
        widget->attach(&context);
        // Without a feedback mode the motor takes a speed, so 1450 is a valid reading at this
        // point.
        deliver(widget.get(), {1450});
        QCOMPARE(widget->sampleText(), QStringLiteral("1450 rpm · 正向"));
        QJsonObject properties = widget->properties();
        properties.insert("feedbackMode", "运行位");
        // The stored 1450 is checked again under the new mode. A run bit is 0 or 1, so the reading
        // becomes a fault without a new value having arrived.
        widget->setProperties(properties);
        QCOMPARE(widget->sampleText(), kFault);
        // The fault came from the old value, not from the widget: the next value that fits the new
        // mode clears it.
        deliver(widget.get(), {1});
        QCOMPARE(widget->sampleText(), QStringLiteral("运行"));
    }

    void aProfileSwitchRevalidatesTheWord()
    {
        // Attached: the running reading is checked against the new width.
        RuntimeContext context;
        context.setBitProfiles(profilesOfWidth(16));
        const std::unique_ptr<IndustrialWidget> running = buildIndustrial("StatusWordPanel");
        running->attach(&context);
        // 300 is 0x012C and needs 9 bits, so it is valid at a width of 16 and invalid at 8. The
        // whole test turns on this one number.
        deliver(running.get(), {300});
        QCOMPARE(running->sampleText(), QStringLiteral("0x012C"));
        context.setBitProfiles(profilesOfWidth(8));
        // The test raises the signal itself after replacing the profiles; an attached widget is
        // expected to check its reading again in response.
        Q_EMIT context.bitProfilesChanged();
        QCOMPARE(running->sampleText(), kFault);
        // Detached, the design value is read again, so a wider profile makes it valid.
        running->detach();
        const std::unique_ptr<IndustrialWidget> designed = buildIndustrial("StatusWordPanel", {{"value", 300}});
        QCOMPARE(designed->sampleText(), kFault);
        // An unattached widget gets its profiles directly instead of through a context. The design
        // value is kept as a property, so it can turn valid again, which a dropped running value
        // cannot.
        designed->setBitProfiles(profilesOfWidth(16));
        QCOMPARE(designed->sampleText(), QStringLiteral("0x012C"));
        designed->setBitProfiles(profilesOfWidth(8));
        QCOMPARE(designed->sampleText(), kFault);
        // After detach the signal no longer reaches the widget.
        context.setBitProfiles(profilesOfWidth(16));
        Q_EMIT context.bitProfilesChanged();
        QCOMPARE(running->sampleText(), kFault);
    }

    // The sign of the rate is the direction of the movement, its size the turns of the phase per
    // second. Zero means that there is nothing to animate.
    void animationRateFollowsTheMotion_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QJsonObject>("properties");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<double>("rate");
        const QJsonObject none;
        QTest::newRow("pump running") << "Pump" << none << QVariant(1) << 0.55;
        QTest::newRow("pump fault") << "Pump" << none << QVariant(2) << 0.0;
        QTest::newRow("pump stopped") << "Pump" << none << QVariant(0) << 0.0;
        // The rate starts at 0.15 and grows by 0.75 over the scale: 40 is half of 80, so 0.15 +
        // 0.75 × 0.5 = 0.525, and full scale gives 0.9.
        QTest::newRow("flow half") << "FlowMeter" << none << QVariant(40) << 0.525;
        QTest::newRow("flow full reverse") << "FlowMeter" << none << QVariant(-80) << -0.9;
        // Beyond the scale the share is capped at 1, so 500 moves no faster than 80. Otherwise a
        // wild reading could make the picture flicker.
        QTest::newRow("flow beyond the scale") << "FlowMeter" << none << QVariant(500) << 0.9;
        // The smallest flow still moves at the base rate of 0.15, in the direction of its sign.
        // Exactly zero stands still.
        QTest::newRow("flow tiny") << "FlowMeter" << none << QVariant(1e-9) << 0.15;
        QTest::newRow("flow tiny reverse") << "FlowMeter" << none << QVariant(-1e-9) << -0.15;
        QTest::newRow("flow zero") << "FlowMeter" << none << QVariant(0) << 0.0;
        // A scale from 0 to 0 has no width to divide by. The flow then moves at the base rate
        // instead of producing NaN or infinity.
        QTest::newRow("flow empty scale")
            << "FlowMeter" << QJsonObject{{"minimum", 0}, {"maximum", 0}} << QVariant(10) << 0.15;
        QTest::newRow("compressor loaded") << "AirCompressor" << none << QVariant(1) << 0.55;
        // An unloaded compressor still turns, but at 0.3 instead of 0.55, so the two running
        // states can be told apart by the movement.
        QTest::newRow("compressor unloaded") << "AirCompressor" << none << QVariant(3) << 0.3;
        QTest::newRow("compressor fault") << "AirCompressor" << none << QVariant(2) << 0.0;
        QTest::newRow("compressor stopped") << "AirCompressor" << none << QVariant(0) << 0.0;
        // A run bit has no speed, so it uses the fixed rate of 0.55. The empty scale in the
        // properties must have no influence on that.
        QTest::newRow("run bit on")
            << "Motor" << QJsonObject{{"feedbackMode", "运行位"}, {"minimum", 0}, {"maximum", 0}} << QVariant(1)
            << 0.55;
        QTest::newRow("run bit off") << "Motor" << QJsonObject{{"feedbackMode", "运行位"}} << QVariant(0) << 0.0;
        QTest::newRow("motor speed") << "Motor" << none << QVariant(-1800) << -0.9;
        // A tank has a reading but no moving part, so even a valid value gives no rate.
        QTest::newRow("still equipment") << "Tank" << none << QVariant(50) << 0.0;
        QTest::newRow("no reading") << "Fan" << none << QVariant("x") << 0.0;
    }
    void animationRateFollowsTheMotion()
    {
        QFETCH(QString, type);
        QFETCH(QJsonObject, properties);
        QFETCH(QVariant, value);
        QFETCH(double, rate);
        RuntimeContext context;
        const std::unique_ptr<IndustrialWidget> widget = buildIndustrial(type, properties);
        widget->attach(&context);
        deliver(widget.get(), {value});
        // The rates are computed, so they are compared with a tolerance. The failure message
        // prints 17 digits, enough to show a double without loss.
        QVERIFY2(std::fabs(widget->animationRate() - rate) < 1e-9,
                 qPrintable(QString::number(widget->animationRate(), 'g', 17)));
        QCOMPARE(widget->moving(), rate != 0);
    }

    void magnitudeAndLimitsReadTheProperties()
    {
        RuntimeContext context;
        const std::unique_ptr<IndustrialWidget> vacuum = buildIndustrial("VacuumGauge");
        vacuum->attach(&context);
        // Without a reading the magnitude is 0, so the picture can be drawn before the first
        // value.
        QCOMPARE(vacuum->magnitude(), 0.0);
        deliver(vacuum.get(), {-50});
        // The magnitude is a share of the scale without a sign: -50 on a vacuum gauge gives 0.5,
        // not -0.5.
        QCOMPARE(vacuum->magnitude(), 0.5);
        // A limit given as text is accepted if it holds a number, just like a reading. Here the
        // text "20" works together with the number 80.
        const std::unique_ptr<IndustrialWidget> tank = buildIndustrial("Tank", {{"lowLimit", "20"}, {"highLimit", 80}});
        QVERIFY(tank->limitsEnabled());
        QCOMPARE(tank->limitText(20), QStringLiteral("低于限值"));
        QCOMPARE(tank->limitText(20.5), QString());
        QCOMPARE(tank->limitText(80), QStringLiteral("高于限值"));
        // Qt converts the text "nan" to a number without an error, so a successful conversion is
        // not enough. Comparisons with NaN are false, and the limit has to be refused explicitly.
        const std::unique_ptr<IndustrialWidget> nanLimit = buildIndustrial("Tank", {{"lowLimit", "nan"}});
        QVERIFY(!nanLimit->limitsEnabled());
        QCOMPARE(nanLimit->limitText(0), QString());
        // A type without catalogue limits never shows limit words.
        const std::unique_ptr<IndustrialWidget> thermometer =
            buildIndustrial("Thermometer", {{"showLimits", true}, {"lowLimit", 0}, {"highLimit", 10}});
        QVERIFY(!thermometer->limitsEnabled());
    }

    // Takes the conditions for the clock away one at a time and gives them back: visible, active
    // context, live binding, moving reading. The order counts, because each step starts from the
    // running clock the step before left behind.
    void theTimerRunsOnlyWhileTheMotionCanBeSeen()
    {
        RunningSymbol symbol;
        // Starts at 0, which means no flow, so the clock has no reason to run before the test
        // writes a value.
        QVERIFY(symbol.start("FlowMeter", 0));
        IndustrialWidget *widget = symbol.widget;
        RuntimeContext *context = symbol.running.context();
        QVERIFY(context->isActive());
        // Hidden: the texts follow, the clock does not run.
        QVERIFY(symbol.write("40"));
        QTRY_COMPARE(widget->sampleText(), QStringLiteral("40.0 m³/h · 正向"));
        QVERIFY(!widget->isAnimating());
        symbol.running.surface->resize(640, 480);
        symbol.running.surface->show();
        // Visibility is judged by what is really on the screen, so the test waits for the window
        // to be exposed before it expects the clock to run.
        QVERIFY(QTest::qWaitForWindowExposed(symbol.running.surface.get()));
        // The 40 arrived while the surface was hidden. Showing it is enough to start the clock; no
        // further value is needed.
        QVERIFY(widget->isAnimating());

        context->setActive(false);
        QVERIFY(!widget->isAnimating());
        context->setActive(true);
        QVERIFY(widget->isAnimating());

        // An expired reading may no longer be true, so the picture must not suggest a movement.
        // The reading stays, which is why the clock can resume as soon as the binding is live
        // again.
        widget->setBindingStatus(HmiWidget::BindingStatus::Expired);
        QVERIFY(!widget->isAnimating());
        widget->setBindingStatus(HmiWidget::BindingStatus::Live);
        QVERIFY(widget->isAnimating());

        // Values written through the project arrive later, so the clock is polled here, whereas
        // the context and status changes above act at once.
        QVERIFY(symbol.write("0"));
        QTRY_VERIFY(!widget->isAnimating());
        QVERIFY(symbol.write("-80"));
        QTRY_VERIFY(widget->isAnimating());

        // Moved out of sight: the next tick finds an empty visible region.
        const QPoint place = widget->pos();
        // A move does not hide the widget in Qt's terms, so the clock stops at a later tick and
        // the check has to wait for it.
        widget->move(-2000, -2000);
        QTRY_VERIFY(!widget->isAnimating());
        widget->move(place);
        // After the clock has stopped no tick notices the return, so a new value is written to
        // start it again.
        QVERIFY(symbol.write("40"));
        QTRY_VERIFY(widget->isAnimating());

        widget->hide();
        QVERIFY(!widget->isAnimating());
        widget->show();
        QVERIFY(widget->isAnimating());

        // Detached, nothing starts it again and the reading stays.
        widget->detach();
        QVERIFY(!widget->isAnimating());
        // Set directly, since a detached widget gets no more values from the parameter. The hide
        // and show that follow would restart the clock of an attached widget, as shown just above.
        widget->setReading(40);
        widget->hide();
        widget->show();
        QVERIFY(!widget->isAnimating());
        QCOMPARE(widget->sampleText(), QStringLiteral("40.0 m³/h · 正向"));
    }

    void thePhaseAdvancesByMeasuredTime()
    {
        RunningSymbol symbol;
        QVERIFY(symbol.start("FlowMeter", 0));
        IndustrialWidget *widget = symbol.widget;
        symbol.running.surface->resize(640, 480);
        symbol.running.surface->show();
        QVERIFY(QTest::qWaitForWindowExposed(symbol.running.surface.get()));
        QCOMPARE(widget->phase(), 0.0);

        // Started before the value is written, so the measured time is at least as long as the
        // animation has run. That makes it a valid upper bound for the phase.
        QElapsedTimer clock;
        clock.start();
        QVERIFY(symbol.write("40"));
        QTRY_VERIFY(widget->isAnimating());
        // Long enough for many ticks and short enough not to wrap: at 0.525 turns per second a
        // full turn takes about 1.9 s. After a wrap the two bounds below would no longer hold.
        QTest::qWait(400);
        const double elapsedSeconds = clock.elapsed() / 1000.0;
        const double phase = widget->phase();
        const double rate = 0.525;
        // The phase counts the time up to its last tick, which is at most a few ticks before now
        // (late ticks on a loaded machine are allowed).
        QVERIFY2(phase <= rate * elapsedSeconds + 1e-9, qPrintable(QString::number(phase)));
        // After 0.4 s the phase has to lie between 0.525 × 0.15 = 0.079 and 0.525 × 0.4 = 0.21. A
        // phase that advanced by a fixed step per tick would drift out of this range when ticks
        // come late.
        QVERIFY2(phase >= rate * (elapsedSeconds - 0.25), qPrintable(QString::number(phase)));

        // Backwards it wraps below 0 and stays inside [0, 1).
        QVERIFY(symbol.write("-80"));
        QTRY_COMPARE(widget->animationRate(), -0.9);
        bool wrapped = false;
        double previous = widget->phase();
        // 30 waits of 20 ms are at least 0.6 s, or 0.54 of a turn at a rate of -0.9. The phase
        // starts near 0.21, so it passes 0 on the way.
        for (int i = 0; i < 30; ++i) {
            QTest::qWait(20);
            const double now = widget->phase();
            QVERIFY2(now >= 0 && now < 1, qPrintable(QString::number(now)));
            // The phase falls while the flow is reversed, so a value larger than the previous one
            // can only come from the wrap to just below 1.
            wrapped = wrapped || now > previous;
            previous = now;
        }
        QVERIFY(wrapped);
        // Stopping keeps the phase where it was.
        const double stoppedAt = widget->phase();
        // At a rate of -0.9 the 100 ms that follow would move the phase by about 0.09, so a clock
        // still running would be noticed. Keeping the phase lets the picture resume without a
        // jump.
        symbol.running.context()->setActive(false);
        QTest::qWait(100);
        QCOMPARE(widget->phase(), stoppedAt);
    }

    // The values are written as text and pass through the parameter, so these rows also cover the
    // conversion that the direct deliveries skip.
    void aBoundParameterReachesTheTextEndToEnd_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QJsonValue>("initialValue");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("text");
        QTest::newRow("flow") << "FlowMeter" << QJsonValue(0) << "-12.5" << "-12.5 m³/h · 反向";
        QTest::newRow("pump") << "Pump" << QJsonValue(0) << "2" << "故障";
        QTest::newRow("pump fraction") << "Pump" << QJsonValue(0) << "1.5" << kFault;
        // The parameter's first value 0 arrived at the start, so the count went down.
        QTest::newRow("encoder count") << "RotaryEncoder" << QJsonValue(0) << "-1536"
                                       << "计数 -1536 · 圈数 -1.500 · 反向";
        // The parameter starts as a boolean, so the written "true" reaches the encoder as
        // something other than a count and is refused.
        QTest::newRow("encoder bool") << "RotaryEncoder" << QJsonValue(false) << "true" << kFault;
        QTest::newRow("word") << "StatusWordPanel" << QJsonValue(0) << "165" << "0xA5";
    }
    void aBoundParameterReachesTheTextEndToEnd()
    {
        QFETCH(QString, type);
        QFETCH(QJsonValue, initialValue);
        QFETCH(QString, written);
        QFETCH(QString, text);
        RunningSymbol symbol;
        QVERIFY(symbol.start(type, initialValue));
        QVERIFY(symbol.write(written));
        QTRY_COMPARE(symbol.widget->sampleText(), text);
        // Holds for the refused values too: bad data is a matter of the reading, while the binding
        // itself still delivers.
        QCOMPARE(symbol.widget->bindingStatus(), HmiWidget::BindingStatus::Live);
    }

    void theSurfaceBuildAppliesTheProjectProfiles()
    {
        WidgetFactoryScope scope;
        RunningProject running;
        Project project = projectOf(QJsonArray{boundNode(
            "w", "StatusWordPanel", QJsonObject{{"parseMode", QString(ParseMode::DataPoint)}, {"key", "p"}})});
        project.logic = QJsonObject{{"points", QJsonArray{QJsonObject{{"name", "p"}, {"initialValue", 0}}}}};
        // Has to be set before build(), as this test checks that the surface build hands the
        // project's profiles to the widget.
        project.bitProfiles = profilesOfWidth(16);
        running.build(project);
        // value(0) gives a null pointer for an empty list, and the cast passes it on, so a failed
        // build ends at the check below and not in a crash.
        auto *widget = dynamic_cast<IndustrialWidget *>(running.surface->widgets().value(0));
        QVERIFY(widget);
        // Checked before any value is written, so a failure here points to the profile and not to
        // the delivery.
        QCOMPARE(widget->bitProfile().value("width").toInt(), 16);
        QVERIFY(running.context()->projectData()->setParameter("p", "300"));
        QTRY_COMPARE(widget->sampleText(), QStringLiteral("0x012C"));
        // A context whose profiles shrink drops the reading it can no longer hold.
        running.context()->setBitProfiles(profilesOfWidth(8));
        Q_EMIT running.context()->bitProfilesChanged();
        // 300 is above 255, the largest value of 8 bits. The reading goes without a new value
        // being written.
        QCOMPARE(widget->sampleText(), kFault);
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the moc output has to be included after
// it; without that include its meta-object would be missing at link time.
TMSL_TEST_MAIN(TestIndustrialWidget)

#include "tst_industrial_widget.moc"
