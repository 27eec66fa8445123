// Which rows of the item form are shown: catalogue conditions compared as JSON, the rules of the
// display and input widget types, problem rows, the text layout lock, and a later rule overriding
// an earlier one. Runs the real catalogue on a real design scene.
#include "designer/properties/property_editor.h"

#include "core/catalog/widget_meta.h"
#include "core/document/project.h"
#include "designer/canvas/canvas_item.h"
#include "designer/canvas/design_scene.h"
#include "designer/properties/property_editor_p.h"
#include "kit/theme.h"
#include "tests/support/test_main.h"

#include <QDir>
#include <QFormLayout>
#include <QJsonArray>
#include <QTest>

using namespace tmsl;

namespace {

struct VisibilityPanel {
    Project project;
    DesignScene scene;
    PropertyEditor editor;

    VisibilityPanel()
    {
        editor.scene = &scene;
        editor.resize(360, 520);
    }

    CanvasItem *show(const QString &type, const QJsonObject &overrides, const QJsonObject &binding = {})
    {
        const WidgetMeta *meta = WidgetRegistry::instance().find(type);
        Q_ASSERT(meta);
        QJsonObject properties = meta->newWidgetProperties();
        for (auto it = overrides.begin(); it != overrides.end(); ++it)
            properties.insert(it.key(), it.value());
        auto *item = new CanvasItem(type, properties, type.toLower() + QStringLiteral("1"), QDir::currentPath());
        item->binding = binding;
        scene.addItem(item);
        editor.showItem(item);
        return item;
    }

    // A row counts as shown when neither its label nor its field was hidden.
    bool shown(const QString &key) const
    {
        const auto row = editor.rows.constFind(key);
        if (row == editor.rows.cend())
            return false;
        return !row->first->isHidden() && !row->second->isHidden();
    }
    bool hidden(const QString &key) const
    {
        const auto row = editor.rows.constFind(key);
        return row != editor.rows.cend() && row->first->isHidden() && row->second->isHidden();
    }
    QString problem(const QString &key) const
    {
        auto *label = qobject_cast<ProblemLabel *>(editor.rows.value(key).second);
        return label ? label->text() : QStringLiteral("<no problem row>");
    }
};

PropDef conditioned(const QJsonArray &values, bool hideOnMatch)
{
    PropDef def;
    def.key = QStringLiteral("shownKey");
    def.visibleKey = QStringLiteral("conditionKey");
    def.visibleValues = values;
    def.hideOnMatch = hideOnMatch;
    return def;
}

} // namespace

class TestPropertyVisibility : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { LumoraQt::ThemeManager::instance()->setTheme(LumoraQt::Theme::Light); }

    void conditionsCompareJsonTypeAndValue_data()
    {
        QTest::addColumn<QJsonArray>("values");
        QTest::addColumn<bool>("inverted");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<bool>("shows");
        QTest::newRow("text 1 against number 1") << QJsonArray{"1"} << false << QJsonValue(1) << false;
        QTest::newRow("number against number") << QJsonArray{1} << false << QJsonValue(1.0) << true;
        QTest::newRow("second value matches") << QJsonArray{"a", "b"} << false << QJsonValue("b") << true;
        QTest::newRow("no value matches") << QJsonArray{"a", "b"} << false << QJsonValue("c") << false;
        QTest::newRow("flag true against true") << QJsonArray{true} << false << QJsonValue(true) << true;
        QTest::newRow("flag true against text") << QJsonArray{true} << false << QJsonValue("true") << false;
        QTest::newRow("null value matches nothing") << QJsonArray{""} << false << QJsonValue() << false;
        QTest::newRow("inverted match hides") << QJsonArray{"a"} << true << QJsonValue("a") << false;
        QTest::newRow("inverted miss shows") << QJsonArray{"a"} << true << QJsonValue("z") << true;
    }
    void conditionsCompareJsonTypeAndValue()
    {
        QFETCH(QJsonArray, values);
        QFETCH(bool, inverted);
        QFETCH(QJsonValue, value);
        QTEST(conditionShowsRow(conditioned(values, inverted), value), "shows");
    }

    void aDefinitionWithoutConditionAlwaysShows()
    {
        PropDef def;
        def.key = QStringLiteral("free");
        def.hideOnMatch = true;
        QVERIFY(conditionShowsRow(def, QJsonValue("anything")));
    }

    void sendModeTablesListTheirKeys()
    {
        QCOMPARE(modeVisibility().value(QStringLiteral("S7")), QSet<QString>{QStringLiteral("s7Command")});
        QVERIFY(modeVisibility().value(QStringLiteral("文本")).contains(QStringLiteral("commandNewline")));
        QVERIFY(modeVisibility().value(QStringLiteral("CAN")).contains(QStringLiteral("canCycle")));
        QVERIFY(!modeVisibility().contains(QStringLiteral("未知")));
        for (const char *key : {"releaseCommand", "releaseMbBitAction", "mbArea", "commandJsonNewline",
                                "sendValueExpression", "canFd"})
            QVERIFY2(modeFields().contains(QString::fromUtf8(key)), key);
        QVERIFY(!modeFields().contains(QStringLiteral("title")));
    }

    void rowsFollowTheItemsValues_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QJsonObject>("properties");
        QTest::addColumn<QJsonObject>("binding");
        QTest::addColumn<QStringList>("shownKeys");
        QTest::addColumn<QStringList>("hiddenKeys");
        const QJsonObject bound{{"sourceCardId", "serial1"}, {"parseMode", "键值匹配"}, {"key", "t"}};

        QTest::newRow("line edit limits for integer input")
            << "LineEdit" << QJsonObject{{"inputType", "integer"}} << QJsonObject() << QStringList{"inputMin", "inputMax", "outOfRange"}
            << QStringList();
        QTest::newRow("line edit limits hidden for text")
            << "LineEdit" << QJsonObject{{"inputType", "text"}} << QJsonObject() << QStringList{"text"}
            << QStringList{"inputMin", "inputMax", "outOfRange"};
        QTest::newRow("line edit bound to a parameter")
            << "LineEdit" << QJsonObject{{"parameterName", "speed"}} << QJsonObject() << QStringList()
            << QStringList{"text", "inputOnly"};
        QTest::newRow("inverted condition hides colour ranges of an enum display")
            << "NumericDisplay" << QJsonObject{{"displayFormat", "枚举"}} << QJsonObject()
            << QStringList{"textList", "unknownText", "unknownColor"} << QStringList{"colorRanges", "unit", "decimals"};
        QTest::newRow("numeric display in automatic format")
            << "NumericDisplay" << QJsonObject{{"displayFormat", "自动"}} << QJsonObject()
            << QStringList{"colorRanges", "unit", "decimals"} << QStringList{"textList", "unknownText", "unknownColor"};
        QTest::newRow("status badge has no font size")
            << "NumericDisplay" << QJsonObject{{"displayStyle", "状态徽标"}} << QJsonObject() << QStringList()
            << QStringList{"fontSize"};
        QTest::newRow("unbound label hides its format")
            << "Label" << QJsonObject{{"displayFormat", "自动"}} << QJsonObject() << QStringList()
            << QStringList{"displayFormat", "decimals"};
        QTest::newRow("binding without parse mode counts as bound")
            << "Label" << QJsonObject{{"displayFormat", "自动"}} << QJsonObject{{"sourceCardId", "serial1"}}
            << QStringList{"displayFormat", "decimals"} << QStringList();
        QTest::newRow("explicitly unbound label")
            << "Label" << QJsonObject{{"displayFormat", "自动"}} << QJsonObject{{"parseMode", "未绑定"}} << QStringList()
            << QStringList{"displayFormat", "decimals"};
        QTest::newRow("bound label in a fixed format hides decimals")
            << "Label" << QJsonObject{{"displayFormat", "十进制"}} << bound << QStringList{"displayFormat"}
            << QStringList{"decimals"};
        QTest::newRow("table sampling points without interval")
            << "DataTable" << QJsonObject{{"recordMode", "逐行记录"}, {"recordSource", "points"}, {"recordIntervalMs", 0}}
            << QJsonObject() << QStringList{"recordSource", "recordIntervalMs", "recordTriggerPoint"}
            << QStringList{"sourceCardId"};
        QTest::newRow("table sampling points on an interval")
            << "DataTable" << QJsonObject{{"recordMode", "逐行记录"}, {"recordSource", "points"}, {"recordIntervalMs", 500}}
            << QJsonObject() << QStringList{"recordSource", "recordIntervalMs"} << QStringList{"recordTriggerPoint", "sourceCardId"};
        QTest::newRow("table showing the latest frame")
            << "DataTable" << QJsonObject{{"recordMode", "最新一帧"}, {"recordSource", "points"}} << QJsonObject()
            << QStringList{"sourceCardId"} << QStringList{"recordSource", "recordIntervalMs", "recordTriggerPoint", "recordColumns"};
        QTest::newRow("combo box options yield to an enum table")
            << "ComboBox" << QJsonObject{{"enumTable", "modes"}} << QJsonObject() << QStringList() << QStringList{"options"};
        QTest::newRow("combo box with local options")
            << "ComboBox" << QJsonObject{{"enumTable", ""}} << QJsonObject() << QStringList{"options"} << QStringList();
        QTest::newRow("multi-state lamp")
            << "LEDIndicator" << QJsonObject{{"stateMode", "多状态"}} << QJsonObject() << QStringList{"textList", "stateValue"}
            << QStringList{"color", "onValue", "offValue", "blink"};
        QTest::newRow("two-state lamp")
            << "LEDIndicator" << QJsonObject{{"stateMode", "开关量"}} << QJsonObject() << QStringList{"color", "blink"}
            << QStringList{"textList", "stateValue"};
        QTest::newRow("decimal spin box")
            << "SpinBox" << QJsonObject{{"numberMode", "小数"}} << QJsonObject() << QStringList{"decimals"} << QStringList();
        QTest::newRow("integer spin box")
            << "SpinBox" << QJsonObject{{"numberMode", "整数"}} << QJsonObject() << QStringList() << QStringList{"decimals"};
        QTest::newRow("ammeter limits off")
            << "Ammeter" << QJsonObject{{"showLimits", false}} << QJsonObject() << QStringList{"minimum", "maximum"}
            << QStringList{"lowLimit", "highLimit", "limitsProblem"};
        QTest::newRow("gauge limits on")
            << "PressureGauge" << QJsonObject{{"showLimits", true}} << QJsonObject()
            << QStringList{"lowLimit", "highLimit", "unit", "decimals"} << QStringList{"limitsProblem"};
        QTest::newRow("text around the drawing")
            << "PressureGauge" << QJsonObject{{"showTitle", true}, {"showValue", false}, {"textLayout", "图形周围"}}
            << QJsonObject() << QStringList{"title", "textLayout"}
            << QStringList{"titleOffsetX", "titleOffsetY", "valueOffsetX", "valueOffsetY"};
        QTest::newRow("title offset from the centre")
            << "PressureGauge" << QJsonObject{{"showTitle", true}, {"showValue", false}, {"textLayout", "中心偏移"}}
            << QJsonObject() << QStringList{"titleOffsetX", "titleOffsetY"} << QStringList{"valueOffsetX", "valueOffsetY"};
        QTest::newRow("neither title nor value")
            << "PressureGauge" << QJsonObject{{"showTitle", false}, {"showValue", false}} << QJsonObject() << QStringList()
            << QStringList{"title", "textLayout"};
        QTest::newRow("monitor as scrolling log")
            << "CanMonitor" << QJsonObject{{"displayMode", "滚动日志"}, {"autoSave", false}} << QJsonObject()
            << QStringList{"autoScroll"} << QStringList{"autoSaveRows", "autoSaveDirectory"};
        QTest::newRow("monitor saving")
            << "CanMonitor" << QJsonObject{{"autoSave", true}} << QJsonObject() << QStringList{"autoSaveRows", "autoSaveDirectory"}
            << QStringList();
        QTest::newRow("switch that sends reads its state back by value")
            << "ToggleSwitch" << QJsonObject{{"parameterName", ""}, {"onCondition", "等于指定值"}} << QJsonObject()
            << QStringList{"checked", "onCondition", "onValue", "offFeedbackValue"} << QStringList();
        QTest::newRow("switch that sends reads any non-zero state")
            << "ToggleSwitch" << QJsonObject{{"parameterName", ""}, {"onCondition", "非零为开"}} << QJsonObject()
            << QStringList{"checked", "onCondition"} << QStringList{"onValue", "offFeedbackValue"};
        QTest::newRow("switch bound to a parameter sends nothing")
            << "ToggleSwitch" << QJsonObject{{"parameterName", "pump"}, {"onCondition", "等于指定值"}} << QJsonObject()
            << QStringList() << QStringList{"checked", "onCondition", "onValue", "offFeedbackValue"};
        QTest::newRow("notification off")
            << "PushButton" << QJsonObject{{"notify", false}} << QJsonObject() << QStringList()
            << QStringList{"notifyTitle", "notifyContent", "notifyType", "notifyDuration"};
        QTest::newRow("notification on")
            << "PushButton" << QJsonObject{{"notify", true}} << QJsonObject()
            << QStringList{"notifyTitle", "notifyContent", "notifyType", "notifyDuration"} << QStringList();
    }
    void rowsFollowTheItemsValues()
    {
        QFETCH(QString, type);
        QFETCH(QJsonObject, properties);
        QFETCH(QJsonObject, binding);
        QFETCH(QStringList, shownKeys);
        QFETCH(QStringList, hiddenKeys);
        VisibilityPanel panel;
        panel.show(type, properties, binding);
        for (const QString &key : shownKeys)
            QVERIFY2(panel.shown(key), qPrintable(key));
        for (const QString &key : hiddenKeys)
            QVERIFY2(panel.hidden(key), qPrintable(key));
    }

    void equalLimitsShowTheLimitsProblemUntilLimitsAreOff()
    {
        VisibilityPanel panel;
        CanvasItem *gauge =
            panel.show(QStringLiteral("PressureGauge"), {{"showLimits", true}, {"lowLimit", 1.0}, {"highLimit", 1.0}});
        QVERIFY(panel.shown(QStringLiteral("limitsProblem")));
        QCOMPARE(panel.problem(QStringLiteral("limitsProblem")), QStringLiteral("低限必须小于高限"));

        gauge->properties.insert(QStringLiteral("showLimits"), false);
        panel.editor.updateVisibility();
        QVERIFY(panel.hidden(QStringLiteral("limitsProblem")));
        QVERIFY(panel.hidden(QStringLiteral("lowLimit")));
        QCOMPARE(panel.problem(QStringLiteral("limitsProblem")), QString());
    }

    void lineInputProblemShowsTheRulesError()
    {
        VisibilityPanel panel;
        CanvasItem *edit = panel.show(QStringLiteral("LineEdit"),
                                      {{"inputType", "integer"}, {"inputMin", "9"}, {"inputMax", "1"}});
        QVERIFY(panel.shown(QStringLiteral("lineInputProblem")));
        QVERIFY(!panel.problem(QStringLiteral("lineInputProblem")).isEmpty());

        edit->properties.insert(QStringLiteral("inputMax"), QStringLiteral("20"));
        panel.editor.updateVisibility();
        QVERIFY(panel.hidden(QStringLiteral("lineInputProblem")));
        QCOMPARE(panel.problem(QStringLiteral("lineInputProblem")), QString());
    }

    void lockedTextPositionDisablesLayoutFieldsWithoutHidingThem()
    {
        VisibilityPanel panel;
        CanvasItem *gauge = panel.show(QStringLiteral("PressureGauge"), {{"showTitle", true},
                                                                          {"showValue", true},
                                                                          {"textLayout", "中心偏移"},
                                                                          {"textPositionLocked", true}});
        const QStringList layoutKeys{"textLayout", "titleOffsetX", "titleOffsetY", "valueOffsetX", "valueOffsetY"};
        for (const QString &key : layoutKeys) {
            QVERIFY2(panel.shown(key), qPrintable(key));
            QVERIFY2(!panel.editor.rows.value(key).second->isEnabled(), qPrintable(key));
        }
        QVERIFY(panel.editor.rows.value(QStringLiteral("title")).second->isEnabled());

        gauge->properties.insert(QStringLiteral("textPositionLocked"), false);
        panel.editor.updateVisibility();
        for (const QString &key : layoutKeys)
            QVERIFY2(panel.editor.rows.value(key).second->isEnabled(), qPrintable(key));
    }

    void aLaterTypeRuleOverridesTheCatalogueCondition()
    {
        // A copy of the display type whose catalogue hides "decimals" and shows "unit" in the
        // automatic format; the display format rules decide the other way round.
        WidgetMeta meta = *WidgetRegistry::instance().find(QStringLiteral("NumericDisplay"));
        for (PropDef &def : meta.props) {
            if (def.key == QLatin1String("decimals") || def.key == QLatin1String("unit")) {
                def.visibleKey = QStringLiteral("displayFormat");
                def.visibleValues = QJsonArray{"枚举"};
                def.hideOnMatch = def.key == QLatin1String("decimals");
            }
        }
        VisibilityPanel panel;
        CanvasItem *display = panel.show(QStringLiteral("NumericDisplay"), {{"displayFormat", "自动"}});
        display->meta = &meta;
        panel.editor.rebuild();
        QVERIFY(panel.shown(QStringLiteral("decimals")));
        QVERIFY(panel.shown(QStringLiteral("unit")));

        display->properties.insert(QStringLiteral("displayFormat"), QStringLiteral("枚举"));
        panel.editor.updateVisibility();
        QVERIFY(panel.hidden(QStringLiteral("decimals")));
        QVERIFY(panel.hidden(QStringLiteral("unit")));
        panel.editor.showItem(nullptr);
    }

    void projectFormShowsTheParserOnlyWithoutDefaultTemplate()
    {
        VisibilityPanel panel;
        panel.editor.updateVisibility();
        panel.editor.setProject(&panel.project);
        QFormLayout *section = panel.editor.addSection(QStringLiteral("解析"));
        panel.editor.addRow(section, QStringLiteral("parser"), QStringLiteral("解析"), new QWidget);
        panel.editor.updateVisibility();
        QVERIFY(panel.shown(QStringLiteral("parser")));

        panel.project.serial.insert(QStringLiteral("receiveFrameTemplateId"), QStringLiteral("frame1"));
        panel.editor.updateVisibility();
        QVERIFY(panel.hidden(QStringLiteral("parser")));
    }

    void rulesSkipKeysWithoutRows()
    {
        VisibilityPanel panel;
        panel.show(QStringLiteral("PressureGauge"), {{"showLimits", true}, {"lowLimit", 5.0}, {"highLimit", 1.0}});
        panel.editor.rows.remove(QStringLiteral("limitsProblem"));
        panel.editor.rows.remove(QStringLiteral("textLayout"));
        panel.editor.updateVisibility();
        QVERIFY(panel.shown(QStringLiteral("lowLimit")));
    }
};

TMSL_TEST_MAIN(TestPropertyVisibility)
#include "tst_property_visibility.moc"
