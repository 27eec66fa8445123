// The toggle switch: its four styles and captions, how bound readings decide its state, the
// parameter switch on a running project's data, re-applied properties during a run, the on and off
// commands to a device on loopback with and without confirmation, and the mirror of a switch
// without command into a simulated Modbus slave that a libmodbus master reads.
#include "widgets/controls/button_widgets.h"

#include "core/logic/binding.h"
#include "core/text/vocabulary.h"
#include "kit/button/button.h"
#include "kit/label/label.h"
#include "kit/notice/info_badge.h"
#include "kit/toggle/switch_button.h"
#include "runtime/project_data.h"
#include "runtime/runtime_context.h"
#include "runtime/runtime_surface.h"
#include "tests/support/modbus_client_peer.h"
#include "tests/support/test_main.h"
#include "tests/support/test_support.h"
#include "tests/widgets/cards/card_fixture.h"
#include "tests/widgets/widget_harness.h"
#include "widgets/cards/link_cards.h"
#include "widgets/widget_factory.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QTest>

#include <memory>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// Goes through buildHmiWidget and no running project, so tests that use it see design-time
// behaviour. The result is null when the factory yields nothing or another type, hence the
// QVERIFY(widget) that follows the calls.
std::unique_ptr<ToggleSwitchWidget> designed(const QJsonObject &properties)
{
    HmiWidget *built = buildHmiWidget("ToggleSwitch", properties, nullptr, {});
    auto *widget = dynamic_cast<ToggleSwitchWidget *>(built);
    // A failed cast leaves the built object without an owner, so it is deleted here; deleting null
    // is harmless, which covers a factory that returned nothing.
    if (!widget)
        delete built;
    return std::unique_ptr<ToggleSwitchWidget>(widget);
}

// The control an operator flips: the switch of the switch style, the button of the others.
void flip(ToggleSwitchWidget *widget)
{
    // Both paths act on the inner control rather than on setChecked(), so the widget's own
    // handling of an operator's edit runs. QAbstractButton::click() does nothing on a disabled
    // button, so a flip needs an enabled control.
    if (widget->switchButton())
        widget->switchButton()->toggleChecked();
    else
        widget->button()->click();
}

// A running project with the given widgets and project data points.
struct SwitchRun {
    // Members are destroyed in reverse order: first the spy, which was given the surface's raw
    // pointer, then the project, then the factory scope. Keep this order when adding members.
    WidgetFactoryScope scope;
    RunningProject running;
    std::unique_ptr<NotificationSpy> notices;

    // Call once, before any accessor. Without points the project's logic stays as projectOf() left
    // it.
    void start(const QJsonArray &widgets, const QJsonArray &points = {})
    {
        Project project = projectOf(widgets);
        if (!points.isEmpty())
            project.logic = QJsonObject{{"points", points}};
        running.build(project);
        // The spy needs the surface of the built project, so it comes after build(); the notice
        // counts in the tests start from here.
        notices = std::make_unique<NotificationSpy>(running.surface.get());
    }
    ToggleSwitchWidget *widget(const QString &id) const
    {
        // Null for a registered widget of another type, so tests verify the pointer before they
        // use it.
        return dynamic_cast<ToggleSwitchWidget *>(running.context()->registeredWidget(id));
    }
    ProjectData *data() const { return running.context()->projectData(); }
};

QJsonObject switchNode(const QString &id, const QJsonObject &properties)
{
    return widgetNode(id, "ToggleSwitch", geometryOf(10, 10, 160, 36), {}, properties);
}

} // namespace

// Qt Test runs a slot ending in _data first and then calls the test of the same name once per row.
// Widgets and runs are locals of the tests, so no row inherits state from the one before.
class TstToggleSwitch : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // "style" is the word applied and "kept" the word switchStyle() must report afterwards. The
    // switch and the check box keep a side margin of 4, while the two latching styles fill the
    // full width with 0.
    void aStyleWordBuildsItsControlAndTheSameWordKeepsIt_data()
    {
        QTest::addColumn<QString>("style");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<QString>("objectName");
        QTest::addColumn<int>("sideMargin");
        QTest::newRow("switch") << "开关" << "开关" << "hmiToggleSwitch" << 4;
        QTest::newRow("check box") << "复选框" << "复选框" << "hmiCheckBox" << 4;
        QTest::newRow("latching button") << "自锁按钮" << "自锁按钮" << "hmiLatchButton" << 0;
        QTest::newRow("latching pill") << "胶囊自锁" << "胶囊自锁" << "hmiPillButton" << 0;
        // An unknown word is replaced, not stored: 旋钮 reads back as 开关 and builds that style's
        // control, just as an empty word does.
        QTest::newRow("unknown word") << "旋钮" << "开关" << "hmiToggleSwitch" << 4;
        QTest::newRow("empty") << "" << "开关" << "hmiToggleSwitch" << 4;
    }
    void aStyleWordBuildsItsControlAndTheSameWordKeepsIt()
    {
        QFETCH(QString, style);
        QFETCH(QString, kept);
        QFETCH(QString, objectName);
        QFETCH(int, sideMargin);
        // Built in another style first, so every row replaces the control.
        const auto widget = designed({{"switchStyle", style == u"复选框" ? "自锁按钮" : "复选框"}});
        QVERIFY(widget);
        // Style and state arrive in one call, so the replacement control has to come up checked
        // although the one it replaces was unchecked.
        widget->setProperties(QJsonObject{{"switchStyle", style}, {"checked", true}});
        QCOMPARE(widget->switchStyle(), kept);
        QWidget *control = widget->findChild<QWidget *>(objectName);
        QVERIFY(control);
        // The old control is gone.
        QCOMPARE(widget->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly),
                 QList<QWidget *>{widget->content()});
        const QMargins margins = widget->layout()->contentsMargins();
        QCOMPARE(margins, QMargins(sideMargin, 0, sideMargin, 0));
        QVERIFY(widget->isChecked());
        // The widget's state and the control's own state are separate values that must agree.
        // Where the named child is no QAbstractButton, the state is read from switchButton().
        if (auto *button = qobject_cast<QAbstractButton *>(control)) {
            QVERIFY(button->isCheckable());
            QVERIFY(button->isChecked());
        } else {
            QVERIFY(widget->switchButton()->isChecked());
        }

        // The same pointer afterwards means the control was kept. For the unknown word this needs
        // the comparison to be made on the resolved style: 旋钮 is applied again while 开关 is in
        // force, and that must not count as a change.
        QWidget *content = widget->content();
        widget->setProperties(QJsonObject{{"switchStyle", style}, {"checked", false}});
        QCOMPARE(widget->content(), content);
        QVERIFY(!widget->isChecked());
    }

    // In the latching styles the on text replaces the label while on. Text of spaces only counts
    // as none, so 水泵 stays, but " 运行 " is shown with its spaces: trimming serves the test for
    // blank, not the display. The check box and the switch keep their label in both states.
    void theCaptionShowsTheOnTextOnlyWhereItBelongs_data()
    {
        QTest::addColumn<QString>("style");
        QTest::addColumn<QString>("onText");
        QTest::addColumn<QString>("whenOff");
        QTest::addColumn<QString>("whenOn");
        QTest::newRow("latching button") << "自锁按钮" << "运行中" << "水泵" << "运行中";
        QTest::newRow("latching pill") << "胶囊自锁" << "运行中" << "水泵" << "运行中";
        QTest::newRow("blank on text") << "自锁按钮" << "   " << "水泵" << "水泵";
        QTest::newRow("untrimmed on text") << "胶囊自锁" << " 运行 " << "水泵" << " 运行 ";
        QTest::newRow("check box") << "复选框" << "运行中" << "水泵" << "水泵";
        QTest::newRow("switch") << "开关" << "运行中" << "水泵" << "水泵";
    }
    void theCaptionShowsTheOnTextOnlyWhereItBelongs()
    {
        QFETCH(QString, style);
        QFETCH(QString, onText);
        QFETCH(QString, whenOff);
        QFETCH(QString, whenOn);
        const auto widget = designed({{"switchStyle", style}, {"label", "水泵"}, {"checkedLabel", onText}});
        QVERIFY(widget);
        // Reads the separate label where the style has one, otherwise the text of the button
        // itself.
        const auto caption = [&widget] {
            return widget->captionLabel() ? widget->captionLabel()->text() : widget->button()->text();
        };
        QCOMPARE(caption(), whenOff);
        flip(widget.get());
        QVERIFY(widget->isChecked());
        QCOMPARE(caption(), whenOn);
        // Switched off from code this time, so the caption has to follow the state and not just
        // the operator's click.
        widget->setChecked(false);
        QCOMPARE(caption(), whenOff);
    }

    void theSwitchCaptionIsPlainText()
    {
        // No style is given, so this is the default switch, which has a caption label. Under
        // Qt::AutoText the tags would be rendered and &amp; shown as a bare ampersand; as plain
        // text the string appears exactly as typed.
        const auto widget = designed({{"label", "<b>A&amp;B</b>"}});
        QVERIFY(widget);
        QCOMPARE(widget->captionLabel()->textFormat(), Qt::PlainText);
        QCOMPARE(widget->captionLabel()->text(), QStringLiteral("<b>A&amp;B</b>"));
    }

    // A reading either decides the state or is ignored. For an ignored reading "after" equals
    // "before", so the starting state is chosen to make a wrong decision visible.
    void aReadingDecidesTheStateByTheOnCondition_data()
    {
        QTest::addColumn<QJsonObject>("properties");
        QTest::addColumn<bool>("before");
        QTest::addColumn<QVariant>("reading");
        QTest::addColumn<bool>("after");
        const QJsonObject equalsOne{{"onCondition", "等于指定值"}, {"onValue", "1"}};
        QJsonObject withOff = equalsOne;
        // The spaces are deliberate: the row with reading 0 still matches " 0 ". With an off value
        // set there are three outcomes: 1 turns on, 0 turns off, and 2 leaves the state alone.
        withOff.insert("offFeedbackValue", " 0 ");
        QJsonObject offIsOn = equalsOne;
        // With on and off both at 1 no reading can tell them apart, so neither 1 nor 0 changes the
        // state.
        offIsOn.insert("offFeedbackValue", "1");
        const QJsonObject nonZero{{"onCondition", "非零为开"}};
        QTest::newRow("equals: the on value") << equalsOne << false << QVariant(1) << true;
        QTest::newRow("equals: another value is off") << equalsOne << true << QVariant(2) << false;
        // The comparison is by number, not by text: " 1.0 " and the on value "1" are both 1.
        QTest::newRow("equals: a numeric text") << equalsOne << false << QVariant(" 1.0 ") << true;
        // Compare the row with reading 2: a different number turns the switch off, but text that
        // is no number says nothing about the state and leaves it on.
        QTest::newRow("equals: no number is ignored") << equalsOne << true << QVariant("abc") << true;
        // Tested from on and, in the next row, from off; one row alone would also pass if a
        // reading of 2 simply forced that state.
        QTest::newRow("with off: between is ignored") << withOff << true << QVariant(2) << true;
        QTest::newRow("with off: between is ignored when off") << withOff << false << QVariant(2) << false;
        QTest::newRow("with off: the off value") << withOff << true << QVariant(0) << false;
        QTest::newRow("with off: the on value") << withOff << false << QVariant(1) << true;
        QTest::newRow("off equals on: the on value ignored") << offIsOn << false << QVariant(1) << false;
        QTest::newRow("off equals on: another ignored") << offIsOn << true << QVariant(0) << true;
        QTest::newRow("nonzero: ON") << nonZero << false << QVariant("ON") << true;
        QTest::newRow("nonzero: on") << nonZero << false << QVariant("on") << true;
        // Words count as well as numbers: "no" means off and "ON" in either case means on, while
        // an unrecognised word such as "abc" is ignored.
        QTest::newRow("nonzero: no") << nonZero << true << QVariant("no") << false;
        QTest::newRow("nonzero: 0") << nonZero << true << QVariant(0) << false;
        QTest::newRow("nonzero: 7") << nonZero << false << QVariant(7) << true;
        QTest::newRow("nonzero: abc ignored when on") << nonZero << true << QVariant("abc") << true;
        QTest::newRow("nonzero: abc ignored when off") << nonZero << false << QVariant("abc") << false;
        // Once a parameter name is set, the parameter owns the state. The same reading of 1 turns
        // on a switch that has no parameter, as the feedback in the command test shows.
        QTest::newRow("parameter switch ignores readings")
            << QJsonObject{{"parameterName", "run"}} << false << QVariant(1) << false;
    }
    void aReadingDecidesTheStateByTheOnCondition()
    {
        QFETCH(QJsonObject, properties);
        QFETCH(bool, before);
        QFETCH(QVariant, reading);
        QFETCH(bool, after);
        // Outside a run "checked" sets the state directly, which gives the row its starting point.
        properties.insert("checked", before);
        const auto widget = designed(properties);
        QVERIFY(widget);
        QCOMPARE(widget->isChecked(), before);
        widget->applyBoundValue(reading, BindingEntry());
        QCOMPARE(widget->isChecked(), after);
        // Checks the drawn control as well, since a reading could otherwise update the widget's
        // state and leave the old picture.
        QCOMPARE(widget->findChild<QAbstractButton *>() ? widget->findChild<QAbstractButton *>()->isChecked()
                                                        : widget->switchButton()->isChecked(),
                 after);
    }

    void onTheCanvasAFlipOnlyChangesWhatIsShown()
    {
        const auto widget = designed({{"switchStyle", "复选框"}});
        QVERIFY(widget);
        flip(widget.get());
        QVERIFY(widget->isChecked());
        // Without a run, applied properties set the state from "checked".
        widget->setProperties(widget->properties());
        // The flip was not written into the properties: they still describe an unchecked switch,
        // so applying them turns it off again.
        QVERIFY(!widget->isChecked());
    }

    void aParameterSwitchShowsAndSetsItsBooleanParameter()
    {
        SwitchRun run;
        // One valid switch and two with an unusable source: a parameter that does not exist and
        // one that holds the number 3. The latter is also preset to checked, to show that a preset
        // does not survive a bad source.
        run.start({switchNode("sw", {{"switchStyle", "复选框"}, {"parameterName", "run"}, {"notify", true}}),
                   switchNode("missing", {{"parameterName", "nothing"}}),
                   switchNode("number", {{"parameterName", "level"}, {"checked", true}})},
                  QJsonArray{QJsonObject{{"name", "run"}, {"initialValue", false}},
                             QJsonObject{{"name", "level"}, {"initialValue", 3}}});

        for (const char *id : {"missing", "number"}) {
            ToggleSwitchWidget *broken = run.widget(QString::fromLatin1(id));
            QVERIFY(broken);
            QVERIFY(!broken->content()->isEnabled());
            QVERIFY(!broken->isChecked());
            QVERIFY(broken->bindingBadge() && !broken->bindingBadge()->isHidden());
            QCOMPARE(broken->bindingBadge()->text(), QStringLiteral("来源配置错误"));
            const QString name = QString::fromLatin1(id) == u"missing" ? QStringLiteral("nothing") : QStringLiteral("level");
            QCOMPARE(broken->bindingBadge()->toolTip(), QStringLiteral("来源配置错误 · 请选择布尔工程参数：") + name);
        }
        // A flip of a non-Boolean parameter's switch never becomes a write.
        run.widget("number")->checkedEdited(true);
        // The content is disabled and cannot be clicked, so checkedEdited is called directly to
        // reach the handling behind the control. The value must still be 3, not true or 1.
        QCOMPARE(run.data()->parameterSample("level").value.toInt(), 3);
        QVERIFY(!run.widget("number")->isChecked());

        ToggleSwitchWidget *widget = run.widget("sw");
        QVERIFY(widget);
        QVERIFY(widget->content()->isEnabled());
        QVERIFY(!widget->isChecked());
        // A badge that was not created and one that is hidden both count as no fault shown.
        QVERIFY(!widget->bindingBadge() || widget->bindingBadge()->isHidden());
        widget->applyBoundValue(QVariant(true), BindingEntry());
        QVERIFY(!widget->isChecked());

        flip(widget);
        // Read straight after the flip with no wait: the write to the parameter happens within the
        // click.
        QCOMPARE(run.data()->parameterSample("run").value, QVariant(true));
        QVERIFY(widget->isChecked());
        QCOMPARE(run.notices->texts(), QStringList{QStringLiteral("开关已切换")});
        QCOMPARE(run.notices->level(0), QStringLiteral("信息"));

        // The switch follows the parameter when something else sets it.
        QVERIFY(run.data()->setParameter("run", "false"));
        // The text "false" is taken for a Boolean parameter, and the change reaches the widget and
        // its button without a turn of the event loop.
        QVERIFY(!widget->isChecked());
        QVERIFY(!widget->button()->isChecked());

        // Invalid data is treated differently from a wrong source: the control stays enabled,
        // shows off, and the badge carries the reason given here.
        run.data()->invalidateParameter("run", QStringLiteral("手动标记"));
        QVERIFY(widget->content()->isEnabled());
        QVERIFY(!widget->isChecked());
        QCOMPARE(widget->bindingBadge()->text(), QStringLiteral("数据无效"));
        QCOMPARE(widget->bindingBadge()->toolTip(), QStringLiteral("数据无效 · 手动标记"));
    }

    // During a run setProperties() acts on "checked" only when it differs from the value applied
    // before. The operator's state therefore outlives edits to other properties, such as the
    // label.
    void reappliedPropertiesKeepTheLiveStateUnlessCheckedChanged()
    {
        SwitchRun run;
        run.start({switchNode("sw", {{"switchStyle", "自锁按钮"}})});
        ToggleSwitchWidget *widget = run.widget("sw");
        QVERIFY(widget);
        QVERIFY(!widget->isChecked());
        flip(widget);
        QVERIFY(widget->isChecked());

        QJsonObject properties = widget->properties();
        widget->setProperties(properties);
        QVERIFY(widget->isChecked());
        properties.insert("label", "新标签");
        widget->setProperties(properties);
        QVERIFY(widget->isChecked());
        QCOMPARE(widget->button()->text(), QStringLiteral("新标签"));

        // The switch is already on, so nothing visible changes, but true becomes the last applied
        // value. Without this step the false below would equal the earlier value and be ignored.
        properties.insert("checked", true);
        widget->setProperties(properties);
        QVERIFY(widget->isChecked());
        properties.insert("checked", false);
        widget->setProperties(properties);
        QVERIFY(!widget->isChecked());
    }

    void aCommandSwitchSendsItsOnAndOffCommands()
    {
        SwitchRun run;
        // The switch finds its connection through commandTargetId, which must equal the card's id.
        // With the newline set to 无 the device receives exactly the command's bytes.
        run.start({widgetNode("tcp1", QString(WidgetType::TcpConfigCard)),
                   switchNode("sw", {{"switchStyle", "复选框"}, {"commandMode", "文本"}, {"onCommand", "ON"},
                                     {"offCommand", "OFF"}, {"commandNewline", "无"}, {"commandTargetId", "tcp1"},
                                     {"notify", true}})});
        ToggleSwitchWidget *widget = run.widget("sw");
        QVERIFY(widget);
        visibleWindow(widget)->show();
        auto transport = std::make_unique<TcpTransportPeer>();
        // Taken before the move below empties the unique_ptr; the running project then owns the
        // peer, so the pointer is good while the run lives.
        TcpTransportPeer *peer = transport.get();
        QString reason;
        QVERIFY2(run.running.connect(std::move(transport), "tcp1", &reason), qPrintable(reason));

        flip(widget);
        // Without confirmation the new state shows at once, before the device has received
        // anything.
        QVERIFY(widget->isChecked());
        QTRY_COMPARE_WITH_TIMEOUT(peer->device()->received(), QByteArray("ON"), 5000);
        QCOMPARE(run.notices->texts(), QStringList{QStringLiteral("开关已切换")});
        flip(widget);
        QVERIFY(!widget->isChecked());
        // received() accumulates, so the second command is appended to the first: "ON" and then
        // "OFF" give "ONOFF". The bytes travel over a socket, hence the polling.
        QTRY_COMPARE_WITH_TIMEOUT(peer->device()->received(), QByteArray("ONOFF"), 5000);

        // Feedback sets the true state.
        widget->applyBoundValue(QVariant(1), BindingEntry());
        QVERIFY(widget->isChecked());
        widget->applyBoundValue(QVariant(0), BindingEntry());
        QVERIFY(!widget->isChecked());
    }

    void aConfirmedFlipShowsThePreviousStateUntilItWasSent()
    {
        SwitchRun run;
        run.start({widgetNode("tcp1", QString(WidgetType::TcpConfigCard)),
                   switchNode("sw", {{"switchStyle", "自锁按钮"}, {"commandMode", "文本"}, {"onCommand", "ON"},
                                     {"offCommand", "OFF"}, {"commandNewline", "无"}, {"commandTargetId", "tcp1"},
                                     {"confirmBeforeSend", true}, {"notify", true}})});
        ToggleSwitchWidget *widget = run.widget("sw");
        QVERIFY(widget);
        visibleWindow(widget)->show();
        auto transport = std::make_unique<TcpTransportPeer>();
        TcpTransportPeer *peer = transport.get();
        QString reason;
        QVERIFY2(run.running.connect(std::move(transport), "tcp1", &reason), qPrintable(reason));

        // The answer has to be arranged before the flip. It is given later from the event loop,
        // which is why the dialog is still open right after the flip.
        answerConfirmation(widget, false);
        flip(widget);
        QVERIFY(run.running.context()->confirmationDialog());
        QVERIFY(!widget->isChecked());
        // A checkable button toggles itself when clicked, so the widget has to set it back while
        // the question is open.
        QVERIFY(!widget->button()->isChecked());
        QTRY_VERIFY_WITH_TIMEOUT(!run.running.context()->confirmationDialog(), 5000);
        // Allows a wrongly sent command time to arrive; checked at once, the empty buffer would
        // prove nothing.
        QTest::qWait(150);
        QCOMPARE(peer->device()->received(), QByteArray());
        QVERIFY(!widget->isChecked());
        QCOMPARE(run.notices->count(), qsizetype(0));

        answerConfirmation(widget, true);
        flip(widget);
        QVERIFY(!widget->isChecked());
        QTRY_COMPARE_WITH_TIMEOUT(peer->device()->received(), QByteArray("ON"), 5000);
        // Waited for separately, because the device receiving the bytes does not mean that the
        // widget has already handled the completed send.
        QTRY_VERIFY_WITH_TIMEOUT(widget->isChecked(), 5000);
        QVERIFY(widget->button()->isChecked());
        // One notice over both attempts: the refused flip added none and the sent one added one.
        QCOMPARE(run.notices->texts(), QStringList{QStringLiteral("开关已切换")});
    }

    void aSwitchWithoutCommandMirrorsIntoTheSlaveItReads()
    {
        const quint16 port = freeTcpPort();
        CardRun run;
        // Points the switch at coil 3 of the card "slv". As the switch has no command, a flip goes
        // into this same place, and the master below reads address 3 with no offset.
        const QJsonObject binding{{"parseMode", "Modbus"}, {"sourceCardId", "slv"}, {"mbArea", "线圈"}, {"mbRegIndex", 3}};
        QJsonObject node = switchNode("sw", {{"switchStyle", "复选框"}});
        // The binding belongs to the node itself, beside the properties and not inside them.
        node.insert("binding", binding);
        run.start(QJsonArray{cardNode("slv", "TcpConfigCard",
                                      {{"defaultMode", "服务端"}, {"defaultHost", "127.0.0.1"}, {"defaultPort", int(port)},
                                       {"defaultParser", "modbus_tcp"}, {"modbusRole", "从站"}}),
                             node});
        auto *card = run.card<TcpConfigCardWidget>("slv");
        QVERIFY(card);
        // The slave has to be listening before the master opens its connection.
        card->connectButtonWidget()->click();
        QCOMPARE(card->connectionState(0), 2);
        auto *widget = dynamic_cast<ToggleSwitchWidget *>(run.context()->registeredWidget("sw"));
        QVERIFY(widget);

        ModbusClientPeer master;
        QString reason;
        QVERIFY2(master.openTcp(port, &reason), qPrintable(reason));
        master.setSlave(1);
        ModbusClientPeer::Result read = master.readBits(1, 3, 1);
        QVERIFY2(read.ok(), qPrintable(QString::number(read.error)));
        // The baseline: the coil starts at 0, so the 1 read later can only come from the flip.
        QCOMPARE(read.values, QList<quint16>{0});

        flip(widget);
        QVERIFY(widget->isChecked());
        // No wait before this read: the mirrored value has to be in the slave by the time it
        // answers the request.
        read = master.readBits(1, 3, 1);
        QVERIFY2(read.ok(), qPrintable(QString::number(read.error)));
        QCOMPARE(read.values, QList<quint16>{1});
    }
};

// The Q_OBJECT class is defined in this .cpp, so its generated meta-object code is included below;
// without it the test would not link.
TMSL_TEST_MAIN(TstToggleSwitch)
#include "tst_toggle_switch.moc"
