/*
 * Pins down the built-in widget catalogue for the basic, layout and display groups: option words,
 * property order, defaults, bounds, visibility rules and the properties a new widget starts with.
 * The first tests check the small builders and the shared command groups; the later ones look a
 * widget up by type in the combined lists and compare its rows with tables written out here.
 * Property order counts, so moving a row in the catalogue fails a test just as removing it does.
 * One test installs an English translator for the whole application and has to take it out again,
 * because the other tests expect Chinese texts.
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

// Joins the groups in the order basic, layout, display. The list is returned by value, so tests
// keep it in a local for as long as they use a pointer found in it.
QList<WidgetMeta> basicLayoutAndDisplayWidgets()
{
    return basicWidgets() + layoutWidgets() + displayWidgets();
}

// This list and the next hold the same five keys. Only commandNewline moves: it is last here and
// third in the other, which matches the two forms that hexFraming returns.
const QStringList kHexTail = {"frameHeader", "frameTail", "dataType", "byteOrder", "commandNewline"};
const QStringList kHexNewlineFirst = {"frameHeader", "frameTail", "commandNewline", "dataType", "byteOrder"};
// The three keys of canCommand followed by the two of s7Command, as the command group test
// confirms separately.
const QStringList kCanS7 = {"canId", "canFd", "canCycle", "commandTargetId", "s7Command"};
const QStringList kNotify = {"notify", "notifyTitle", "notifyContent", "notifyType", "notifyDuration"};

// Builds the full key order for Slider and SpinBox, which differ only in their leading rows. The
// shared tail has 18 keys, so the five Slider keys give 23 and the eight SpinBox keys give 26. The
// tail uses the order with the line ending first, unlike the other command widgets.
QStringList numericKeys(const QStringList &head)
{
    return head + QStringList{"commandMode", "commandTemplate", "commandJsonNewline"} + kHexNewlineFirst +
           QStringList{"mbSlave", "mbFunc", "mbAddress", "mbDataType", "mbRegOrder"} + kCanS7;
}

} // namespace

class TstBuiltinWidgets : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // These words are values as well as display texts: the defaults of choice rows must be spelled
    // exactly like them, and the English test shows that they stay Chinese in a new widget. Order
    // is compared too, since kNewlines is read by index elsewhere in these tests.
    void optionListsHoldTheStoredWords()
    {
        // The extra parentheses around the braced list are needed because the preprocessor would
        // otherwise split the macro argument at each comma.
        QCOMPARE(kCommandModes, (QStringList{"文本", "HEX", "JSON", "Modbus", "CAN", "S7"}));
        QCOMPARE(kHexTypes, (QStringList{"HEX字符串", "uint8", "int8", "uint16", "int16", "uint32", "int32", "float32"}));
        // The same types as kHexTypes without the leading hex string entry, for widgets whose
        // value is a number.
        QCOMPARE(kNumericTypes, (QStringList{"uint8", "int8", "uint16", "int16", "uint32", "int32", "float32"}));
        QCOMPARE(kByteOrders, (QStringList{"大端(BE)", "小端(LE)"}));
        QCOMPARE(kAllFunctions, (QStringList{"01 读线圈", "02 读离散输入", "03 读保持寄存器", "04 读输入寄存器",
                                             "05 写单线圈", "06 写单寄存器", "16 写多个寄存器"}));
        // Leaves out 01 and 02, the two bit reads that kAllFunctions offers. The write list below
        // also drops the register reads 03 and 04.
        QCOMPARE(kInputFunctions,
                 (QStringList{"03 读保持寄存器", "04 读输入寄存器", "05 写单线圈", "06 写单寄存器", "16 写多个寄存器"}));
        QCOMPARE(kWriteFunctions, (QStringList{"05 写单线圈", "06 写单寄存器", "16 写多个寄存器"}));
        QCOMPARE(kNotifyTypes, (QStringList{"成功", "信息", "警告", "错误"}));
        // NumericDisplay offers these four and adds a fifth, the enum format, as its row in
        // trickyRows_data shows.
        QCOMPARE(kDisplayFormats, (QStringList{"自动", "十进制", "十六进制(HEX)", "二进制(BIN)"}));
        QCOMPARE(kDecimals, (QStringList{"自动", "0", "1", "2", "3", "4", "5", "6"}));
        QCOMPARE(kLinkParsers, (QStringList{"项目设置", "line", "hex", "modbus", "modbus_tcp", "modbus_ascii"}));
    }

    void newlinesAreVisibleEscapes()
    {
        QCOMPARE(kNewlines.size(), 4);
        QCOMPARE(kNewlines.at(0), QStringLiteral("无"));
        // 0x5c is a backslash, so this is the four visible characters backslash, r, backslash, n
        // and not a two-byte line ending. The size check of 4 and the search for a real carriage
        // return guard the same point.
        QCOMPARE(kNewlines.at(1), QString::fromLatin1("\x5c\x72\x5c\x6e"));
        QCOMPARE(kNewlines.at(1).size(), 4);
        QCOMPARE(kNewlines.at(2), QString::fromLatin1("\x5c\x6e"));
        QCOMPARE(kNewlines.at(3), QString::fromLatin1("\x5c\x72"));
        QVERIFY(!kNewlines.at(1).contains(QLatin1Char('\r')));
    }

    // Checks that the builders leave the optional parts of a PropDef empty, so that a help key or
    // a visibility rule appears on a row only where the catalogue sets it.
    void buildersFillOnlyWhatTheyName()
    {
        const PropDef step = real("singleStep", "步长", 5, 0.5);
        QCOMPARE(step.kind, PropKind::Real);
        QCOMPARE(step.minimum, std::optional<double>(0.5));
        // No maximum was passed, so real supplies 99999 itself. Rows that rely on this show the
        // same upper bound in the tables below.
        QCOMPARE(step.maximum, std::optional<double>(99999));

        const QList<PropDef> built = {
            command("c", "c"), text("t", "t", "x"), choice("ch", "ch", "a", {"a"}), unranged("u", "u", 1),
            boolean("b", "b", true), integer("i", "i", 1, 0, 2), str("s", "s", "x"), rows("r", "r", {}, {}),
            real("re", "re", 1, 0), color("co", "co", "#000000"),
        };
        // Matched with the list above by index, so an added builder call needs its kind at the
        // same position. Both unranged and real give Real; they differ in that unranged sets no
        // bounds.
        const QList<PropKind> kinds = {PropKind::Command, PropKind::Text,    PropKind::Choice, PropKind::Real,
                                       PropKind::Boolean, PropKind::Integer, PropKind::String, PropKind::Rows,
                                       PropKind::Real,    PropKind::Color};
        for (qsizetype i = 0; i < built.size(); ++i) {
            QCOMPARE(built.at(i).kind, kinds.at(i));
            QVERIFY(built.at(i).help.isEmpty());
            QVERIFY(built.at(i).visibleKey.isEmpty());
            QVERIFY(built.at(i).visibleValues.isEmpty());
            QVERIFY(!built.at(i).hideOnMatch);
        }
        // The default has to be a JSON string. A null or missing value would not compare equal.
        QCOMPARE(command("c", "c").defaultValue, QJsonValue(QString()));
        QVERIFY(!unranged("u", "u", 1).minimum && !unranged("u", "u", 1).maximum);

        // After the property list come the minimum width and height: 10 by 11 is the initial size
        // and 5 by 6 the smallest. The two flags are not passed, so this also fixes their
        // defaults: resizable, and not a container.
        const WidgetMeta made = meta("T", "t", WidgetCategory::Chart, "icon", 10, 11, {}, 5, 6);
        QVERIFY(made.resizable);
        QVERIFY(!made.container);
        QCOMPARE(made.width, 10);
        QCOMPARE(made.minHeight, 6);
    }

    // The last argument of hexFraming picks the order. With false the line ending closes the
    // group; with true it moves to index 2 and pushes the data type and byte order to 3 and 4. The
    // type list and its default come from the first two arguments.
    void hexFramingMovesOnlyTheLineEnding()
    {
        QCOMPARE(keysOf(hexFraming(kHexTypes, "HEX字符串", false)), kHexTail);
        QCOMPARE(keysOf(hexFraming(kNumericTypes, "uint16", true)), kHexNewlineFirst);
        const QList<PropDef> group = hexFraming(kNumericTypes, "uint16", true);
        // The default line ending is the visible CR LF text, entry 1 of kNewlines. It is compared
        // both with the spelled-out characters and with the list, so a reordered list fails here
        // as well.
        QCOMPARE(group.at(2).defaultValue.toString(), QString::fromLatin1("\x5c\x72\x5c\x6e"));
        QCOMPARE(group.at(2).defaultValue.toString(), kNewlines.at(1));
        QCOMPARE(group.at(3).defaultValue.toString(), QStringLiteral("uint16"));
        QCOMPARE(group.at(3).options, kNumericTypes);
        QCOMPARE(group.at(4).defaultValue.toString(), QStringLiteral("大端(BE)"));
    }

    void commandGroupsHaveTheirRows()
    {
        QCOMPARE(keysOf(canCommand()), (QStringList{"canId", "canFd", "canCycle"}));
        QCOMPARE(canCommand().at(2).maximum, std::optional<double>(60000));
        QCOMPARE(keysOf(s7Command()), (QStringList{"commandTargetId", "s7Command"}));
        QVERIFY(s7Command().at(0).help.isEmpty());
        const QJsonValue write = s7Command().at(1).defaultValue;
        QVERIFY(write.isObject());
        // QJsonObject keeps its keys sorted, so the compact text has one stable form whatever
        // order the catalogue inserts them in. The numbers are strings inside this object, so 1
        // without quotes would fail.
        QCOMPARE(QJsonDocument(write.toObject()).toJson(QJsonDocument::Compact),
                 QByteArray(R"({"address":"DB1.DBD4","dataType":"REAL","offValue":"0","onValue":"1","value":"1"})"));
        // The three arguments are the label of the first row, the default message and the default
        // type. The title is not an argument and is the same fixed word for each caller.
        const QList<PropDef> notice = notification("按下通知", "按钮已按下", "成功");
        QCOMPARE(keysOf(notice), kNotify);
        QCOMPARE(notice.at(0).label, QStringLiteral("按下通知"));
        QCOMPARE(notice.at(1).defaultValue.toString(), QStringLiteral("提示"));
        QCOMPARE(notice.at(3).options, kNotifyTypes);
        // The display time runs from 500 to 30000, both ends included in the range.
        QCOMPARE(notice.at(4).minimum, std::optional<double>(500));
        QCOMPARE(notice.at(4).maximum, std::optional<double>(30000));
    }

    // One row for each of the 21 types, holding its complete key list in order. When a property is
    // added to a shared group, change the constant above and not the single rows; when it belongs
    // to one widget, change only that row.
    void ownKeySequences_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QStringList>("keys");
        // LineEdit and ComboBox use these three keys as one block. PushButton and ToggleSwitch
        // place their own command texts between the mode and the template, so they spell the keys
        // out.
        const QStringList send = {"commandMode", "commandTemplate", "commandJsonNewline"};
        // The Modbus part differs from that of the input widgets: a button has no entered value,
        // so it carries mbValue, and it adds a bit number with one action for press and another
        // for release.
        QTest::newRow("PushButton") << "PushButton"
                                    << QStringList{"text", "buttonStyle", "enabled", "triggerMode", "commandMode",
                                                   "commandInputs", "command", "releaseCommand", "commandTemplate",
                                                   "commandJsonNewline"} +
                                           kHexTail +
                                           QStringList{"mbSlave", "mbFunc", "mbAddress", "mbBit", "mbBitAction",
                                                       "releaseMbBitAction", "mbDataType", "mbRegOrder", "mbValue"} +
                                           kCanS7 + kNotify;
        QTest::newRow("Label") << "Label"
                               << QStringList{"text", "fontSize", "bold", "alignment", "displayFormat", "decimals"};
        // sendValueExpression sits between the hex framing group and the Modbus keys, and no other
        // row in this table has it.
        QTest::newRow("LineEdit") << "LineEdit"
                                  << QStringList{"title", "placeholderText", "inputType", "inputMin", "inputMax",
                                                 "outOfRange", "inputHint", "parameterName", "text", "inputOnly"} +
                                         send + kHexTail +
                                         QStringList{"sendValueExpression", "mbSlave", "mbFunc", "mbAddress",
                                                     "mbDataType", "mbRegOrder"} +
                                         kCanS7;
        QTest::newRow("ComboBox") << "ComboBox"
                                  << QStringList{"selectionStyle", "enumTable", "options", "currentIndex",
                                                 "sendOnSelect"} +
                                         send + kHexTail +
                                         QStringList{"mbSlave", "mbFunc", "mbAddress", "mbDataType", "mbRegOrder"} +
                                         kCanS7;
        // A switch sends one of two states, so it has an on and an off command and chooses an
        // mbArea where the others choose mbFunc. It has no register type or register order.
        QTest::newRow("ToggleSwitch") << "ToggleSwitch"
                                      << QStringList{"switchStyle", "label", "checkedLabel", "parameterName", "checked",
                                                     "onCondition", "onValue", "offFeedbackValue", "commandMode",
                                                     "onCommand", "offCommand", "commandTemplate",
                                                     "commandJsonNewline"} +
                                             kHexTail + QStringList{"mbSlave", "mbArea", "mbAddress", "mbBit"} +
                                             kCanS7 + kNotify;
        QTest::newRow("Slider") << "Slider"
                                << numericKeys({"minimum", "maximum", "value", "showRange", "sendOnChange"});
        QTest::newRow("SpinBox") << "SpinBox"
                                 << numericKeys({"numberMode", "decimals", "minimum", "maximum", "value", "singleStep",
                                                 "suffix", "sendOnChange"});
        QTest::newRow("HBoxLayout") << "HBoxLayout" << QStringList{"title", "spacing"};
        QTest::newRow("VBoxLayout") << "VBoxLayout" << QStringList{"title", "spacing"};
        QTest::newRow("FlexLayout") << "FlexLayout" << QStringList{"title", "direction", "spacing"};
        QTest::newRow("GroupBox") << "GroupBox" << QStringList{"title"};
        QTest::newRow("TabWidget") << "TabWidget"
                                   << QStringList{"navigationStyle", "tabNames", "currentTab", "tabLayout"};
        QTest::newRow("Separator") << "Separator" << QStringList{"orientation"};
        QTest::newRow("CardContainer") << "CardContainer" << QStringList{"title", "cardStyle", "layout", "spacing"};
        QTest::newRow("LEDIndicator") << "LEDIndicator"
                                      << QStringList{"label", "stateMode", "textList", "enumTable", "ledEffects",
                                                     "stateValue", "color", "ledShape", "ledSize", "labelPosition",
                                                     "fontSize", "blink", "on", "onValue", "offValue"};
        // An empty list states that the two alarm widgets have no properties of their own. They
        // still have to be found in the catalogue for the test to pass.
        QTest::newRow("AlarmBanner") << "AlarmBanner" << QStringList{};
        QTest::newRow("AlarmList") << "AlarmList" << QStringList{};
        QTest::newRow("NumericDisplay") << "NumericDisplay"
                                        << QStringList{"title", "displayStyle", "cardStyle", "value", "unit",
                                                       "fontSize", "displayFormat", "textList", "unknownText",
                                                       "enumTable", "unknownColor", "decimals", "colorRanges"};
        QTest::newRow("ProgressBar") << "ProgressBar" << QStringList{"value", "maximum", "colorRanges"};
        QTest::newRow("ProgressRingDisplay") << "ProgressRingDisplay" << QStringList{"label", "value", "maximum"};
        QTest::newRow("ImageDisplay") << "ImageDisplay"
                                      << QStringList{"imagePath", "scaleMode", "rotation", "mirrorH", "mirrorV"};
    }
    void ownKeySequences()
    {
        QFETCH(QString, type);
        QFETCH(QStringList, keys);
        const QList<WidgetMeta> metas = basicLayoutAndDisplayWidgets();
        const WidgetMeta *meta = findIn(metas, type);
        // QVERIFY leaves the test function on failure, so a missing type is reported here and the
        // pointer is not followed. The same guard appears wherever a lookup result is used several
        // times.
        QVERIFY(meta);
        QCOMPARE(keysOf(meta->props), keys);
    }

    // Holds the fixed data of each type. The category is the number behind the WidgetCategory
    // value, so reordering that enum fails these rows even when the catalogue itself is unchanged.
    void typeTables_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("category");
        QTest::addColumn<QString>("displayName");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QList<int>>("sizes");
        QTest::addColumn<bool>("container");
        // Display names are Chinese and go through fromUtf8; type and icon names are plain ASCII.
        // The four sizes are width, height, minimum width and minimum height, so {120, 36, 30, 20}
        // is a widget of 120 by 36 that can shrink to 30 by 20.
        auto row = [](const char *type, int category, const char *name, const char *icon, QList<int> sizes,
                      bool container = false) {
            QTest::newRow(type) << QString::fromLatin1(type) << category << QString::fromUtf8(name)
                                << QString::fromLatin1(icon) << sizes << container;
        };
        row("PushButton", 0, "按钮", "button", {120, 36, 30, 20});
        row("Label", 0, "标签", "font", {120, 30, 30, 20});
        row("LineEdit", 0, "输入框", "text_field", {200, 36, 30, 20});
        row("ComboBox", 0, "下拉框", "dropdown", {160, 36, 30, 20});
        row("ToggleSwitch", 0, "开关", "toggle", {140, 30, 30, 20});
        row("Slider", 0, "滑块", "slider", {200, 30, 30, 20});
        row("SpinBox", 0, "数值框", "spin_box", {140, 36, 30, 20});
        row("HBoxLayout", 1, "水平布局", "columns", {300, 80, 60, 40}, true);
        row("VBoxLayout", 1, "垂直布局", "rows", {200, 200, 60, 40}, true);
        row("FlexLayout", 1, "弹性布局", "layout", {400, 200, 100, 60}, true);
        row("GroupBox", 1, "分组框", "group_box", {280, 180, 80, 60}, true);
        row("TabWidget", 1, "分页容器", "tabs", {350, 250, 150, 80}, true);
        // The one layout entry that is not a container, so it leaves the last argument at false.
        // Its height of 2 is also its minimum height.
        row("Separator", 1, "分割线", "remove", {200, 2, 20, 2});
        row("CardContainer", 1, "卡片容器", "card", {300, 200, 80, 60}, true);
        row("LEDIndicator", 2, "LED指示灯", "led", {140, 30, 30, 20});
        row("AlarmBanner", 2, "报警栏", "info", {650, 65, 320, 50});
        row("AlarmList", 2, "报警列表", "info", {800, 320, 480, 160});
        row("NumericDisplay", 2, "数值显示", "seven_segment", {160, 90, 30, 20});
        row("ProgressBar", 2, "进度条", "progress_bar", {250, 20, 30, 10});
        row("ProgressRingDisplay", 2, "进度环", "progress_ring", {120, 130, 80, 80});
        row("ImageDisplay", 2, "图片显示", "photo", {200, 150, 30, 20});
    }
    void typeTables()
    {
        QFETCH(QString, type);
        QFETCH(int, category);
        QFETCH(QString, displayName);
        QFETCH(QString, icon);
        QFETCH(QList<int>, sizes);
        QFETCH(bool, container);
        const QList<WidgetMeta> metas = basicLayoutAndDisplayWidgets();
        const WidgetMeta *meta = findIn(metas, type);
        QVERIFY(meta);
        QCOMPARE(int(meta->category), category);
        QCOMPARE(meta->displayName, displayName);
        QCOMPARE(meta->icon, icon);
        // Collecting the four numbers in one list compares them in a single step, in the order
        // used by the row lambda.
        QCOMPARE((QList<int>{meta->width, meta->height, meta->minWidth, meta->minHeight}), sizes);
        QCOMPARE(meta->container, container);
        QVERIFY(meta->resizable);
    }

    // The table tests look widgets up by name and would not notice an extra one. The three counts
    // close that gap: a new widget fails here until the number is raised, which is the moment to
    // add its rows to the tables as well.
    void categoryOrder()
    {
        QCOMPARE(basicWidgets().size(), 7);
        QCOMPARE(layoutWidgets().size(), 7);
        QCOMPARE(displayWidgets().size(), 7);
        QStringList types;
        // The temporary list lives until the loop ends, because the range loop itself holds it.
        for (const WidgetMeta &meta : basicLayoutAndDisplayWidgets())
            types.append(meta.type);
        // Seven entries from position 0 are exactly the basic group, so this checks its order and
        // also that it comes first.
        QCOMPARE(types.mid(0, 7), (QStringList{"PushButton", "Label", "LineEdit", "ComboBox", "ToggleSwitch",
                                               "Slider", "SpinBox"}));
    }

    // Covers the rows where widgets with similar properties differ in a bound, default or
    // condition, and leaves the plain rows out. The kind is the number behind PropKind, and the
    // default is JSON text, so a string carries its own quotes: "\"0\"" would be a string where
    // "0" is a number.
    void trickyRows_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("defaultJson");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QVariant>("minimum");
        QTest::addColumn<QVariant>("maximum");
        QTest::addColumn<QString>("help");
        QTest::addColumn<QString>("visibleKey");
        QTest::addColumn<QString>("visibleValues");
        QTest::addColumn<bool>("hideOnMatch");
        // An invalid QVariant stands for no bound. It must stay distinct from QVariant(0.0), which
        // is a real lower limit of zero.
        const QVariant none;
        // The button allows -1 below the bit numbers 0 to 15 and starts there. The switch row that
        // follows starts at 0 and does not accept -1.
        QTest::newRow("PushButton mbBit") << "PushButton" << "mbBit" << 1 << "-1" << QStringList() << QVariant(-1.0)
                                          << QVariant(15.0) << "" << "" << "" << false;
        QTest::newRow("ToggleSwitch mbBit") << "ToggleSwitch" << "mbBit" << 1 << "0" << QStringList() << QVariant(0.0)
                                            << QVariant(15.0) << "" << "" << "" << false;
        QTest::newRow("ToggleSwitch mbAddress")
            << "ToggleSwitch" << "mbAddress" << 1 << "0" << QStringList() << QVariant(0.0) << QVariant(65535.0)
            << "modbus.addressing" << "" << "" << false;
        QTest::newRow("ToggleSwitch mbArea")
            << "ToggleSwitch" << "mbArea" << 5 << "\"线圈\"" << QStringList{"线圈", "保持寄存器", "保持寄存器位"} << none
            << none << "" << "" << "" << false;
        // The value rows of SpinBox have a different kind from the Slider value below, although
        // the bounds are the same. The default text is still 0 and not 0.0, which
        // spinBoxRangeRowsKeepWholeDefaults checks more strictly.
        QTest::newRow("SpinBox minimum") << "SpinBox" << "minimum" << 2 << "0" << QStringList() << QVariant(-99999.0)
                                         << QVariant(99999.0) << "" << "" << "" << false;
        QTest::newRow("SpinBox value") << "SpinBox" << "value" << 2 << "0" << QStringList() << QVariant(-99999.0)
                                       << QVariant(99999.0) << "" << "" << "" << false;
        // The lower bound is just above zero, so neither a zero nor a negative step falls within
        // the range.
        QTest::newRow("SpinBox singleStep") << "SpinBox" << "singleStep" << 2 << "1" << QStringList()
                                            << QVariant(0.000001) << QVariant(99999.0) << "" << "" << "" << false;
        QTest::newRow("SpinBox decimals") << "SpinBox" << "decimals" << 1 << "2" << QStringList() << QVariant(0.0)
                                          << QVariant(6.0) << "" << "" << "" << false;
        QTest::newRow("SpinBox numberMode") << "SpinBox" << "numberMode" << 5 << "\"整数\"" << QStringList{"整数", "小数"}
                                            << none << none << "input.number" << "" << "" << false;
        QTest::newRow("Slider value") << "Slider" << "value" << 1 << "50" << QStringList() << QVariant(-99999.0)
                                      << QVariant(99999.0) << "" << "" << "" << false;
        // Shown only while inputType is integer or decimal. The limits themselves are stored as
        // text with an empty default, so they have no numeric bounds of their own.
        QTest::newRow("LineEdit inputMin") << "LineEdit" << "inputMin" << 0 << "\"\"" << QStringList() << none << none
                                           << "" << "inputType" << R"(["integer","decimal"])" << false;
        QTest::newRow("LineEdit inputMax") << "LineEdit" << "inputMax" << 0 << "\"\"" << QStringList() << none << none
                                           << "" << "inputType" << R"(["integer","decimal"])" << false;
        QTest::newRow("LineEdit outOfRange")
            << "LineEdit" << "outOfRange" << 5 << "\"reject\"" << QStringList{"reject", "clamp"} << none << none
            << "input.limits" << "inputType" << R"(["integer","decimal"])" << false;
        QTest::newRow("LineEdit sendValueExpression")
            << "LineEdit" << "sendValueExpression" << 0 << "\"\"" << QStringList() << none << none
            << "command.hex-conversion" << "" << "" << false;
        QTest::newRow("ToggleSwitch checkedLabel")
            << "ToggleSwitch" << "checkedLabel" << 0 << "\"\"" << QStringList() << none << none << ""
            << "switchStyle" << R"(["自锁按钮","胶囊自锁"])" << false;
        // With hideOnMatch set the rule is reversed: the row disappears when layout has the listed
        // value and shows for any other. The HBoxLayout row with the same key, default and bounds
        // has no condition at all.
        QTest::newRow("CardContainer spacing") << "CardContainer" << "spacing" << 1 << "8" << QStringList()
                                               << QVariant(0.0) << QVariant(100.0) << "" << "layout" << R"(["自由"])"
                                               << true;
        QTest::newRow("HBoxLayout spacing") << "HBoxLayout" << "spacing" << 1 << "8" << QStringList() << QVariant(0.0)
                                            << QVariant(100.0) << "" << "" << "" << false;
        QTest::newRow("NumericDisplay colorRanges")
            << "NumericDisplay" << "colorRanges" << 8 << "[]" << QStringList() << none << none << "display.ranges"
            << "displayFormat" << R"(["枚举"])" << true;
        QTest::newRow("NumericDisplay displayFormat")
            << "NumericDisplay" << "displayFormat" << 5 << "\"自动\""
            << QStringList{"自动", "十进制", "十六进制(HEX)", "二进制(BIN)", "枚举"} << none << none << "" << "" << ""
            << false;
        QTest::newRow("NumericDisplay value") << "NumericDisplay" << "value" << 0 << "\"0.00\"" << QStringList() << none
                                              << none << "" << "" << "" << false;
        QTest::newRow("NumericDisplay unknownColor") << "NumericDisplay" << "unknownColor" << 4 << "\"#d13438\""
                                                     << QStringList() << none << none << "" << "" << "" << false;
        QTest::newRow("ProgressBar colorRanges") << "ProgressBar" << "colorRanges" << 8 << "[]" << QStringList() << none
                                                 << none << "display.ranges" << "" << "" << false;
        // The same kind as colorRanges, but the default is an empty object and not an empty array.
        QTest::newRow("LEDIndicator ledEffects") << "LEDIndicator" << "ledEffects" << 8 << "{}" << QStringList() << none
                                                 << none << "" << "" << "" << false;
        // The button offers all seven functions and starts on a register read. The Slider and
        // LineEdit rows below start on the single register write, and Slider has no read function
        // to choose.
        QTest::newRow("PushButton mbFunc")
            << "PushButton" << "mbFunc" << 5 << "\"03 读保持寄存器\""
            << QStringList{"01 读线圈", "02 读离散输入", "03 读保持寄存器", "04 读输入寄存器", "05 写单线圈",
                           "06 写单寄存器", "16 写多个寄存器"}
            << none << none << "" << "" << "" << false;
        QTest::newRow("Slider mbFunc") << "Slider" << "mbFunc" << 5 << "\"06 写单寄存器\""
                                       << QStringList{"05 写单线圈", "06 写单寄存器", "16 写多个寄存器"} << none << none
                                       << "" << "" << "" << false;
        QTest::newRow("LineEdit mbFunc") << "LineEdit" << "mbFunc" << 5 << "\"06 写单寄存器\""
                                         << QStringList{"03 读保持寄存器", "04 读输入寄存器", "05 写单线圈",
                                                        "06 写单寄存器", "16 写多个寄存器"}
                                         << none << none << "" << "" << "" << false;
        QTest::newRow("PushButton releaseMbBitAction")
            << "PushButton" << "releaseMbBitAction" << 5 << "\"复位\"" << QStringList{"置位", "复位", "取反"} << none
            << none << "" << "" << "" << false;
        QTest::newRow("PushButton mbRegOrder")
            << "PushButton" << "mbRegOrder" << 5 << "\"大端(AB CD)\""
            << QStringList{"大端(AB CD)", "小端(CD AB)", "大端字节交换(BA DC)", "小端字节交换(DC BA)"} << none << none
            << "" << "" << "" << false;
        QTest::newRow("PushButton commandTemplate")
            << "PushButton" << "commandTemplate" << 0 << "\"{value}\"" << QStringList() << none << none
            << "can.signal-command" << "" << "" << false;
        QTest::newRow("PushButton triggerMode")
            << "PushButton" << "triggerMode" << 5 << "\"单击发送\"" << QStringList{"单击发送", "按住点动", "按下即发"}
            << none << none << "" << "" << "" << false;
        QTest::newRow("PushButton command") << "PushButton" << "command" << 7 << "\"\"" << QStringList() << none << none
                                            << "" << "" << "" << false;
        // In a raw string the \n stays as two characters, which is how JSON writes a line break.
        // The stored default therefore holds real line breaks, one tab name per line.
        QTest::newRow("TabWidget tabNames") << "TabWidget" << "tabNames" << 6 << R"("标签1\n标签2\n标签3")"
                                            << QStringList() << none << none << "" << "" << "" << false;
        QTest::newRow("TabWidget currentTab") << "TabWidget" << "currentTab" << 1 << "0" << QStringList()
                                              << QVariant(0.0) << QVariant(9999.0) << "" << "" << "" << false;
        // The range stops at 359 because a full turn of 360 degrees equals 0.
        QTest::newRow("ImageDisplay rotation") << "ImageDisplay" << "rotation" << 1 << "0" << QStringList()
                                               << QVariant(0.0) << QVariant(359.0) << "" << "" << "" << false;
    }
    // Compares one property with its row, field by field. The steps that read an optional or a
    // pointer come after the check that it holds something, so a missing property or bound gives a
    // failed test and not a crash.
    void trickyRows()
    {
        QFETCH(QString, type);
        QFETCH(QString, key);
        QFETCH(int, kind);
        QFETCH(QString, defaultJson);
        QFETCH(QStringList, options);
        QFETCH(QVariant, minimum);
        QFETCH(QVariant, maximum);
        QFETCH(QString, help);
        QFETCH(QString, visibleKey);
        QFETCH(QString, visibleValues);
        QFETCH(bool, hideOnMatch);
        const QList<WidgetMeta> metas = basicLayoutAndDisplayWidgets();
        const WidgetMeta *meta = findIn(metas, type);
        QVERIFY(meta);
        const PropDef *def = meta->prop(key);
        QVERIFY(def);
        QCOMPARE(int(def->kind), kind);
        QCOMPARE(jsonText(def->defaultValue), defaultJson);
        QCOMPARE(def->options, options);
        // Compares presence first. A bound that is missing or unexpected fails here, and the value
        // below is read only when the row expects one and this check has passed.
        QCOMPARE(def->minimum.has_value(), minimum.isValid());
        if (minimum.isValid())
            QCOMPARE(*def->minimum, minimum.toDouble());
        QCOMPARE(def->maximum.has_value(), maximum.isValid());
        if (maximum.isValid())
            QCOMPARE(*def->maximum, maximum.toDouble());
        QCOMPARE(def->help, help);
        QCOMPARE(def->visibleKey, visibleKey);
        // An empty array would print as [], while the table writes an empty text for no condition,
        // so the empty case is mapped by hand before the comparison.
        const QString storedValues =
            def->visibleValues.isEmpty()
                ? QString()
                : QString::fromUtf8(QJsonDocument(def->visibleValues).toJson(QJsonDocument::Compact));
        QCOMPARE(storedValues, visibleValues);
        QCOMPARE(def->hideOnMatch, hideOnMatch);
        // Works in both directions: colorRanges must have columns, and a key outside these three
        // must have none. ledEffects shows why the key decides and not the kind, since it shares
        // the kind of colorRanges but has to stay without columns.
        QVERIFY(def->columns.isEmpty() == (key != u"commandInputs" && key != u"options" && key != u"colorRanges"));
    }

    // Guards the number form of the defaults. Minimum, maximum and value are rows of a real-number
    // kind, yet a new spin box must start with whole numbers.
    void spinBoxRangeRowsKeepWholeDefaults()
    {
        const QList<WidgetMeta> metas = basicWidgets();
        const WidgetMeta *spin = findIn(metas, "SpinBox");
        QVERIFY(spin);
        for (const char *key : {"minimum", "maximum", "value", "decimals"}) {
            const PropDef *def = spin->prop(QString::fromLatin1(key));
            QVERIFY(def);
            // QJsonValue reports one number type for 1 and 1.5 alike, so the value is converted to
            // CBOR, which keeps integers and floating-point numbers apart. The second macro
            // argument prints the key that failed, because the loop gives no other hint.
            QVERIFY2(QCborValue::fromJsonValue(def->defaultValue).isInteger(), key);
        }
        QCOMPARE(spin->prop(u"singleStep")->defaultValue.toDouble(), 1.0);
        QCOMPARE(spin->prop(u"maximum")->defaultValue.toInteger(), 100);
    }

    // Properties that several widgets share must agree in every compared field, so a change made
    // for one widget alone is caught here. Deliberate differences are listed at the end of the
    // test.
    void sharedRowsAreCopiedAlike()
    {
        const QList<WidgetMeta> metas = basicWidgets();
        // PushButton serves as the reference and is copied. ToggleSwitch is left out of the loop
        // below because its address row has a label of its own, checked further down.
        const PropDef reference = *findIn(metas, "PushButton")->prop(u"mbAddress");
        for (const char *type : {"LineEdit", "ComboBox", "Slider", "SpinBox"})
            QCOMPARE(*findIn(metas, QLatin1String(type))->prop(u"mbAddress"), reference);
        for (const char *key : {"commandMode", "commandTemplate", "commandJsonNewline", "mbSlave"}) {
            const PropDef shared = *findIn(metas, "PushButton")->prop(QString::fromLatin1(key));
            for (const WidgetMeta &meta : metas) {
                // Label is the basic widget without command properties, so looking these keys up
                // there would give no row to compare.
                if (meta.type != u"Label")
                    QCOMPARE(*meta.prop(QString::fromLatin1(key)), shared);
            }
        }
        QCOMPARE(findIn(metas, "ToggleSwitch")->prop(u"mbAddress")->label, QStringLiteral("写入地址"));
        // These two checks fix absences: a switch has no register type, and an input field has no
        // fixed value to write because it sends what was typed.
        QVERIFY(!findIn(metas, "ToggleSwitch")->prop(u"mbDataType"));
        QVERIFY(!findIn(metas, "LineEdit")->prop(u"mbValue"));
        // The first text of each pair is the key used in a stored row, the second its Chinese
        // heading. The keys label and value return in the option objects of
        // newWidgetPropertiesInEnglish.
        QCOMPARE(findIn(metas, "ComboBox")->prop(u"options")->columns,
                 (Columns{{"label", "选项名称"}, {"value", "发送值"}}));
        QCOMPARE(findIn(metas, "PushButton")->prop(u"commandInputs")->columns,
                 (Columns{{"inputId", "输入框"}, {"dataType", "数据类型"}, {"variable", "模板变量"},
                          {"valueExpression", "发送数值换算"}}));
    }

    // Each row gives a widget, one of its properties, the values stored in a node and whether the
    // property should be shown. An empty node means that the controlling property falls back to
    // its catalogue default, which decides the result in the rows named default.
    void visibilityFollowsTheSharedRule_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonObject>("node");
        QTest::addColumn<bool>("shown");
        const QJsonObject none;
        // The default input type is neither integer nor decimal, so the limits start out hidden.
        QTest::newRow("line edit default text") << "LineEdit" << "inputMin" << none << false;
        QTest::newRow("line edit integer") << "LineEdit" << "inputMax" << QJsonObject{{"inputType", "integer"}}
                                           << true;
        QTest::newRow("line edit decimal") << "LineEdit" << "outOfRange" << QJsonObject{{"inputType", "decimal"}}
                                           << true;
        QTest::newRow("line edit text") << "LineEdit" << "outOfRange" << QJsonObject{{"inputType", "text"}} << false;
        QTest::newRow("switch default") << "ToggleSwitch" << "checkedLabel" << none << false;
        QTest::newRow("switch latching") << "ToggleSwitch" << "checkedLabel"
                                         << QJsonObject{{"switchStyle", "胶囊自锁"}} << true;
        QTest::newRow("switch checkbox") << "ToggleSwitch" << "checkedLabel" << QJsonObject{{"switchStyle", "复选框"}}
                                         << false;
        QTest::newRow("card default free") << "CardContainer" << "spacing" << none << false;
        QTest::newRow("card vertical") << "CardContainer" << "spacing" << QJsonObject{{"layout", "垂直"}} << true;
        QTest::newRow("card free") << "CardContainer" << "spacing" << QJsonObject{{"layout", "自由"}} << false;
        // A number cannot equal the listed text, so the rule does not match, and with hideOnMatch
        // an unmatched rule means shown. The same bad value would hide a row that has a normal
        // rule.
        QTest::newRow("card unknown layout") << "CardContainer" << "spacing" << QJsonObject{{"layout", 3}} << true;
        QTest::newRow("numeric default") << "NumericDisplay" << "colorRanges" << none << true;
        QTest::newRow("numeric enum") << "NumericDisplay" << "colorRanges" << QJsonObject{{"displayFormat", "枚举"}}
                                      << false;
        QTest::newRow("numeric hex") << "NumericDisplay" << "colorRanges"
                                     << QJsonObject{{"displayFormat", "十六进制(HEX)"}} << true;
        // The node carries the value that hides spacing in a card, but this row has no condition,
        // so the value has no effect.
        QTest::newRow("hbox spacing") << "HBoxLayout" << "spacing" << QJsonObject{{"layout", "自由"}} << true;
    }
    void visibilityFollowsTheSharedRule()
    {
        QFETCH(QString, type);
        QFETCH(QString, key);
        QFETCH(QJsonObject, node);
        QFETCH(bool, shown);
        // The expected flag is wrapped in an optional so that an empty result differs from false.
        // Otherwise a mistyped widget or key could pass as a hidden property.
        QCOMPARE(shownIn(basicLayoutAndDisplayWidgets(), type, key, node), std::optional<bool>(shown));
    }

    // Runs without a translator, so the texts come out in their Chinese source form. It also
    // checks that the defaults keep their JSON types, such as the number 0 for currentTab and an
    // object for ledEffects.
    void newWidgetPropertiesInChinese()
    {
        const QList<WidgetMeta> metas = basicLayoutAndDisplayWidgets();
        const QJsonObject tabs = findIn(metas, "TabWidget")->newWidgetProperties();
        // Here \n is a real line break, the decoded form of the default in the tabNames row of
        // trickyRows_data.
        QCOMPARE(tabs.value(u"tabNames").toString(), QStringLiteral("标签1\n标签2\n标签3"));
        QCOMPARE(tabs.value(u"currentTab"), QJsonValue(0));
        const QJsonObject numeric = findIn(metas, "NumericDisplay")->newWidgetProperties();
        QCOMPARE(numeric.value(u"value"), QJsonValue("0.00"));
        QCOMPARE(numeric.value(u"unknownColor"), QJsonValue("#d13438"));
        QCOMPARE(findIn(metas, "LEDIndicator")->newWidgetProperties().value(u"ledEffects"), QJsonValue(QJsonObject()));
        QVERIFY(findIn(metas, "AlarmBanner")->newWidgetProperties().isEmpty());
        // Comparing the whole object proves that a group box starts with its title and nothing
        // else.
        QCOMPARE(findIn(metas, "GroupBox")->newWidgetProperties(), (QJsonObject{{"title", "分组"}}));
        const QJsonObject button = findIn(metas, "PushButton")->newWidgetProperties();
        QCOMPARE(button.value(u"commandNewline").toString(), kNewlines.at(1));
        QCOMPARE(button.value(u"mbBit"), QJsonValue(-1));
    }

    // Separates two sorts of default. Free text that the user will see and edit is translated when
    // a widget is created; choice words and function names keep their stored Chinese spelling,
    // because they have to match the option lists.
    void newWidgetPropertiesInEnglish()
    {
        TableTranslator english;
        QVERIFY(english.loadTable(QString::fromLatin1(kEnglishTable)));
        // Takes effect for the whole application. The widget lists are fetched after this, so both
        // the list and the new properties are produced while English is active.
        QVERIFY(QCoreApplication::installTranslator(&english));
        const QList<WidgetMeta> metas = basicLayoutAndDisplayWidgets();

        const QJsonObject combo = findIn(metas, "ComboBox")->newWidgetProperties();
        const QJsonArray options = combo.value(u"options").toArray();
        QCOMPARE(options.size(), 3);
        // Only the label inside each option is translated; the keys and the empty value are left
        // alone. This shows that translation also reaches texts nested in an array of objects.
        QCOMPARE(options.at(0).toObject(), (QJsonObject{{"label", "Option 1"}, {"value", ""}}));
        QCOMPARE(options.at(2).toObject(), (QJsonObject{{"label", "Option 3"}, {"value", ""}}));
        // A choice word: it stays Chinese although the option labels of the same widget have just
        // come out in English.
        QCOMPARE(combo.value(u"selectionStyle"), QJsonValue("下拉框"));
        QCOMPARE(combo.value(u"mbFunc"), QJsonValue("06 写单寄存器"));

        const QJsonObject button = findIn(metas, "PushButton")->newWidgetProperties();
        QCOMPARE(button.value(u"text"), QJsonValue("Button"));
        QCOMPARE(button.value(u"buttonStyle"), QJsonValue("标准"));
        QCOMPARE(button.value(u"notifyContent"), QJsonValue("Button pressed"));
        QCOMPARE(button.value(u"notifyType"), QJsonValue("成功"));
        // The placeholder has no words to translate and must come through with its braces
        // unchanged.
        QCOMPARE(button.value(u"commandTemplate"), QJsonValue("{value}"));

        // The three names form one translated text, so the English version must keep the same
        // number of lines.
        QCOMPARE(findIn(metas, "TabWidget")->newWidgetProperties().value(u"tabNames"),
                 QJsonValue("Tab 1\nTab 2\nTab 3"));
        QCOMPARE(findIn(metas, "LineEdit")->newWidgetProperties().value(u"placeholderText"),
                 QJsonValue("Enter text..."));
        QCOMPARE(findIn(metas, "NumericDisplay")->newWidgetProperties().value(u"title"), QJsonValue("Temperature"));
        // Slider and SpinBox share most of their rows, but only SpinBox has a suffix, and it is
        // present even though it starts empty.
        QVERIFY(!findIn(metas, "Slider")->newWidgetProperties().contains(u"suffix"));
        QCOMPARE(findIn(metas, "Slider")->newWidgetProperties().value(u"value"), QJsonValue(50));
        QCOMPARE(findIn(metas, "SpinBox")->newWidgetProperties().value(u"suffix"), QJsonValue(""));
        // Later tests must not run in English, and the translator is a local that ends with this
        // function. The call returns true only if the translator was still installed.
        QVERIFY(QCoreApplication::removeTranslator(&english));
    }

    // Covers the 21 widgets in one step: the list of texts without an English entry has to be
    // empty. A new Chinese label or option therefore needs an entry in the English table along
    // with the catalogue change.
    void everyLabelAndOptionHasEnglish()
    {
        QCOMPARE(untranslatedTexts(basicLayoutAndDisplayWidgets()), QStringList());
    }
};

// Installing a translator needs an application object, which this test requires and the J1939 test
// does not.
TMSL_TEST_GUILESS_MAIN(TstBuiltinWidgets)
#include "tst_builtin_widgets.moc"
