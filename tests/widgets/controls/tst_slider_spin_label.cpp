// The slider, the spin box and the label: what they show, what an operator's change sends to a
// device on loopback (and what never goes out), the confirmation before a send, and the mirror of an
// unsent change into a simulated Modbus slave read by a libmodbus client.
#include "widgets/controls/slider_spin_label.h"

#include "comm/comm_hub.h"
#include "comm/links/tcp_server_link.h"
#include "comm/modbus/modbus_slave.h"
#include "core/logic/binding.h"
#include "kit/label/label.h"
#include "kit/slider/slider.h"
#include "kit/spin/spin_box.h"
#include "runtime/app_dialog.h"
#include "runtime/runtime_context.h"
#include "runtime/runtime_surface.h"
#include "tests/support/modbus_client_peer.h"
#include "tests/support/mouse_events.h"
#include "tests/support/test_main.h"
#include "tests/support/test_support.h"
#include "tests/widgets/widget_harness.h"
#include "widgets/widget_factory.h"

#include <QDoubleSpinBox>
#include <QJsonObject>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>

#include <memory>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// Every change goes out as its value text and a line feed to "tcp1".
QJsonObject sendingOnChange(QJsonObject properties)
{
    // These keys are inserted over whatever the caller passed, so a test chooses the value and the
    // range but cannot redirect the sends.
    properties.insert("sendOnChange", true);
    properties.insert("commandMode", "文本");
    properties.insert("commandTemplate", "{value}");
    // Two characters, a backslash and an n, as the property stores it. The device receives a real
    // line feed: the value 60 arrives as "60\n".
    properties.insert("commandNewline", "\\n");
    properties.insert("commandTargetId", "tcp1");
    return properties;
}

// One widget "w1" on a shown running surface beside the card "tcp1", whose link reaches a
// loopback device.
struct SendGround {
    // The scope is declared before the project and so ends after it, once the project's widgets
    // are gone.
    WidgetFactoryScope scope;
    RunningProject running;
    // Borrowed, like widget below: the transport belongs to the running project once start() has
    // handed it over.
    TcpTransportPeer *device = nullptr;
    HmiWidget *widget = nullptr;

    // Builds the project, waits for its window and connects the link last. It returns false with a
    // text in reason as soon as one step fails, and the pointers may be used only after it has
    // returned true.
    bool start(const char *type, const QJsonObject &properties, QString *reason)
    {
        // The peer comes first because the card's type and properties are taken from it when the
        // project is built.
        auto peer = std::make_unique<TcpTransportPeer>();
        device = peer.get();
        running.build(projectOf({widgetNode("tcp1", peer->cardType(), {}, {}, peer->cardProperties()),
                                 widgetNode("w1", QString::fromLatin1(type), geometryOf(10, 10, 260, 40), {}, properties)}));
        widget = running.context()->registeredWidget(QStringLiteral("w1"));
        if (!widget) {
            *reason = QStringLiteral("the widget was not registered");
            return false;
        }
        running.surface->resize(640, 480);
        running.surface->show();
        // Mouse positions are worked out from the slider's real size, so the layout has to be
        // finished and the window on screen before a test uses it.
        if (!QTest::qWaitForWindowExposed(running.surface.get())) {
            *reason = QStringLiteral("the surface was not shown");
            return false;
        }
        return running.connect(std::move(peer), QStringLiteral("tcp1"), reason);
    }
    QByteArray received() const { return device->device()->received(); }
};

// The cast is unchecked, so this may be called only for a widget built as "Slider".
LumoraQt::Slider *sliderOf(HmiWidget *widget)
{
    return static_cast<SliderWidget *>(widget)->slider();
}

// The slider's x for a value, at the middle of its height.
QPoint pointFor(LumoraQt::Slider *slider, int value)
{
    // Turns posToValue() around by trying each pixel from the left, which avoids copying the
    // slider's own geometry. The first x that gives the value is returned.
    for (int x = 0; x < slider->width(); ++x) {
        if (slider->posToValue(QPoint(x, slider->height() / 2)) == value)
            return QPoint(x, slider->height() / 2);
    }
    // Reached when no pixel maps to the value, for instance when it is out of range or the slider
    // has fewer pixels than values. Callers check for x >= 0.
    return QPoint(-1, -1);
}

// QAbstractSpinBox keeps its lineEdit() accessor protected, so the inner line is found as a child
// instead.
QLineEdit *lineOf(QAbstractSpinBox *editor)
{
    return editor->findChild<QLineEdit *>();
}

// Selecting everything first makes the typed text replace the old number. Return then commits the
// entry, which is the moment the spin box reports a new value.
void typeIntoSpin(QAbstractSpinBox *editor, const QString &text)
{
    QLineEdit *line = lineOf(editor);
    line->selectAll();
    QTest::keyClicks(line, text);
    QTest::keyClick(line, Qt::Key_Return);
}

// An empty binding for tests that call applyBoundValue() directly, where only the value is of
// interest.
const BindingEntry kBinding{};

} // namespace

// The tests fall into two kinds. Some build a widget alone through the factory and check what it
// shows; the others use SendGround or a simulated slave to check what leaves the program.
class TstSliderSpinLabel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // ---- Slider ----

    void sliderShowsItsRangeAndClampsBoundValues()
    {
        WidgetFactoryScope scope;
        std::unique_ptr<HmiWidget> widget(
            buildHmiWidget("Slider", {{"minimum", 0}, {"maximum", 100}, {"value", 30}, {"showRange", true}}, nullptr, {}));
        auto *slider = dynamic_cast<SliderWidget *>(widget.get());
        QVERIFY(slider);
        QCOMPARE(slider->slider()->orientation(), Qt::Horizontal);
        QCOMPARE(slider->slider()->value(), 30);
        QCOMPARE(slider->minimumLabel()->text(), QStringLiteral("0"));
        QCOMPARE(slider->maximumLabel()->text(), QStringLiteral("100"));
        // isHidden() tells whether a label was hidden explicitly. isVisible() would be false here
        // in any case, because the widget is not shown on screen.
        QVERIFY(!slider->minimumLabel()->isHidden());
        QVERIFY(!slider->maximumLabel()->isHidden());

        slider->applyBoundValue(150, kBinding);
        QCOMPARE(slider->slider()->value(), 100);
        // Text that is no number leaves the slider where it was, at the 100 reached by clamping
        // 150.
        slider->applyBoundValue(QStringLiteral("abc"), kBinding);
        QCOMPARE(slider->slider()->value(), 100);
        // A number given as text does count: "-7" is parsed and then clamped to the minimum.
        // Coming from 100, the move to 0 shows that it was not ignored like "abc".
        slider->applyBoundValue(QStringLiteral("-7"), kBinding);
        QCOMPARE(slider->slider()->value(), 0);

        slider->setProperties({{"minimum", -20}, {"maximum", 20}, {"value", 5}, {"showRange", false}});
        // The labels keep following the range while they are hidden, so showing them later needs
        // no refresh.
        QCOMPARE(slider->minimumLabel()->text(), QStringLiteral("-20"));
        QVERIFY(slider->minimumLabel()->isHidden());
        QVERIFY(slider->maximumLabel()->isHidden());
    }

    void sliderDragSendsOnceAtReleaseOnlyForAnotherValue()
    {
        SendGround ground;
        QString reason;
        QVERIFY2(ground.start("Slider", sendingOnChange({{"value", 20}}), &reason), qPrintable(reason));
        LumoraQt::Slider *slider = sliderOf(ground.widget);
        const QPoint at20 = pointFor(slider, 20);
        const QPoint at60 = pointFor(slider, 60);
        // pointFor() gives -1 for a value it cannot find, and a drag to such a point would test
        // nothing.
        QVERIFY(at20.x() >= 0 && at60.x() >= 0);

        // Out and back before the release: nothing.
        pressLeft(slider, at20);
        dragLeft(slider, at60);
        // The slider follows the mouse during the drag; only the send waits for the release.
        QCOMPARE(slider->value(), 60);
        // A bound value during the drag is ignored.
        ground.widget->applyBoundValue(90, kBinding);
        QCOMPARE(slider->value(), 60);
        // The value at the release equals the one at the press, so there is nothing to report,
        // although the slider had been at 60 in between.
        dragLeft(slider, at20);
        releaseLeft(slider, at20);
        QCOMPARE(slider->value(), 20);

        // To 60: one send, at the release.
        pressLeft(slider, at20);
        // Passing through 40 must leave no trace on the wire. A send for each movement would put
        // "40\n" in front of the expected bytes.
        dragLeft(slider, pointFor(slider, 40));
        dragLeft(slider, at60);
        releaseLeft(slider, at60);
        // Sends keep their order on the wire, so the first arrival is what the first drag sent.
        QTRY_COMPARE_WITH_TIMEOUT(ground.received(), QByteArray("60\n"), 5000);
    }

    void sliderKeysSendEachValueButApplyAndBoundValuesNever()
    {
        SendGround ground;
        QString reason;
        QVERIFY2(ground.start("Slider", sendingOnChange({{"value", 50}}), &reason), qPrintable(reason));
        LumoraQt::Slider *slider = sliderOf(ground.widget);

        // Had this bound value or the new property below been sent, "10\n" or "30\n" would stand
        // ahead of the key presses, and the comparison could not match.
        ground.widget->applyBoundValue(10, kBinding);
        ground.widget->setProperties(sendingOnChange({{"value", 30}}));
        // Each key press is a finished change of its own, unlike a drag. From the applied 30, two
        // steps give 31 and 32, both sent.
        QTest::keyClick(slider, Qt::Key_Right);
        QTest::keyClick(slider, Qt::Key_Right);
        QTRY_COMPARE_WITH_TIMEOUT(ground.received(), QByteArray("31\n32\n"), 5000);

        // Detached, the slider only moves.
        ground.widget->detach();
        QTest::keyClick(slider, Qt::Key_Right);
        QCOMPARE(slider->value(), 33);
        ground.widget->attach(ground.running.context());
        // From the 33 reached while detached, this step goes to 34. The 33 is missing from the
        // expected bytes: attaching again does not make up for changes missed meanwhile.
        QTest::keyClick(slider, Qt::Key_Right);
        QTRY_COMPARE_WITH_TIMEOUT(ground.received(), QByteArray("31\n32\n34\n"), 5000);
    }

    // ---- Confirmation ----

    void confirmation_data()
    {
        // The type is a byte array because start() takes a C string. "shownAfter" is what the
        // control shows after the answer, and "sent" is what that answer put on the wire.
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<bool>("accept");
        QTest::addColumn<bool>("boundMeanwhile");
        QTest::addColumn<double>("shownAfter");
        QTest::addColumn<QByteArray>("sent");

        QTest::newRow("slider accepted") << QByteArray("Slider") << true << false << 51.0 << QByteArray("51\n");
        QTest::newRow("slider cancelled") << QByteArray("Slider") << false << false << 50.0 << QByteArray();
        // The bound 70 arrives while the dialog is open. The operator confirmed 51, so 51 is sent,
        // but the control goes on to show the newer 70 from the device.
        QTest::newRow("slider, bound value meanwhile") << QByteArray("Slider") << true << true << 70.0
                                                       << QByteArray("51\n");
        QTest::newRow("spin box accepted") << QByteArray("SpinBox") << true << false << 51.0 << QByteArray("51\n");
        QTest::newRow("spin box cancelled") << QByteArray("SpinBox") << false << false << 50.0 << QByteArray();
        QTest::newRow("spin box, bound value meanwhile") << QByteArray("SpinBox") << true << true << 70.0
                                                         << QByteArray("51\n");
    }

    // Changes 50 to 51 by one key, answers the dialog as the row says, and then starts a second
    // send of 99. That second dialog gives a fixed moment to read the display, and its bytes close
    // the record.
    void confirmation()
    {
        QFETCH(QByteArray, type);
        QFETCH(bool, accept);
        QFETCH(bool, boundMeanwhile);
        QFETCH(double, shownAfter);
        QFETCH(QByteArray, sent);

        SendGround ground;
        QString reason;
        QVERIFY2(ground.start(type.constData(), sendingOnChange({{"value", 50}, {"confirmBeforeSend", true}}), &reason),
                 qPrintable(reason));
        QWidget *control = type == "Slider" ? static_cast<QWidget *>(sliderOf(ground.widget))
                                            : static_cast<SpinBoxWidget *>(ground.widget)->editor();
        const auto shown = [&] {
            return type == "Slider" ? double(sliderOf(ground.widget)->value())
                                    : static_cast<SpinBoxWidget *>(ground.widget)->currentValue();
        };
        // The text is read separately from the value, because the line of a spin box can show
        // typed text that its value does not yet reflect.
        const auto shownText = [&] {
            return type == "Slider" ? QString::number(sliderOf(ground.widget)->value())
                                    : lineOf(static_cast<SpinBoxWidget *>(ground.widget)->editor())->text();
        };

        QTest::keyClick(control, type == "Slider" ? Qt::Key_Right : Qt::Key_Up);
        QPointer<AppDialog> dialog = shownConfirmation(ground.widget);
        QVERIFY(dialog);
        // Until the answer the control goes back to 50, so an unconfirmed 51 cannot be mistaken
        // for a value in force.
        QCOMPARE(shown(), 50.0);
        QCOMPARE(shownText(), QStringLiteral("50"));
        if (boundMeanwhile)
            ground.widget->applyBoundValue(70, kBinding);

        QTest::mouseClick(accept ? dialog->yesButton() : dialog->cancelButton(), Qt::LeftButton);
        // The first dialog has to be gone before the next send. Otherwise the later lookup could
        // find the old dialog and take it for the new one.
        QTRY_VERIFY(!shownConfirmation(ground.widget));
        // A later send marks the end of what the answer sent.
        if (type == "Slider")
            static_cast<SliderWidget *>(ground.widget)->sendValue(99);
        else
            static_cast<SpinBoxWidget *>(ground.widget)->valueEdited(99);
        QVERIFY(QTest::qWaitFor([&] { return shownConfirmation(ground.widget) != nullptr; }, 5000));
        // Read while 99 still waits for its own answer, so the display reflects only the first
        // answer and a possible bound value.
        QCOMPARE(shown(), shownAfter);
        QTest::mouseClick(shownConfirmation(ground.widget)->yesButton(), Qt::LeftButton);
        // An accepted row expects "51\n99\n", a cancelled one just "99\n". Anything sent by a
        // cancelled dialog would have arrived ahead of the 99.
        QTRY_COMPARE_WITH_TIMEOUT(ground.received(), sent + "99\n", 5000);
    }

    // ---- Local slave mirror ----

    void anUnsentSliderChangeReachesTheSimulatedSlaveItReads()
    {
        // Declared before the project, so the hub lets go of them before they end.
        ModbusSlave slave(ModbusSlave::Settings{},
                          ModbusSlaveStore::fromProperties({{"slaveHrCount", 10}, {"slaveInit", "hr5=1"}}));
        // Declared after the slave it serves, so it is destroyed first and does not outlive the
        // object it points to.
        TcpServerLink server;
        server.setModbusSlave(&slave);
        const quint16 port = freeTcpPort();
        QString reason;
        // The parser is set before listening starts, so the first client already meets a server
        // that speaks Modbus TCP.
        QVERIFY2(server.setParser(QStringLiteral("modbus_tcp"), {}, &reason), qPrintable(reason));
        QVERIFY2(server.listen(QStringLiteral("127.0.0.1"), port, &reason), qPrintable(reason));

        WidgetFactoryScope scope;
        RunningProject running;
        const QJsonObject card{{"defaultParser", "modbus_tcp"}, {"modbusRole", "slave"}};
        // The binding names the card "slv" and register index 5. The slider sets no
        // "sendOnChange", so its change goes out through no command.
        const QJsonObject binding{{"parseMode", "Modbus"}, {"sourceCardId", "slv"}, {"mbRegIndex", 5}};
        running.build(projectOf({widgetNode("slv", "TcpConfigCard", {}, {}, card),
                                 boundNode("s1", "Slider", binding, {{"value", 59}})}));
        // Registered under the card's id, the same one the binding gives as its source. That
        // shared id links the slider to this slave.
        running.context()->hub()->addModbusSlave(&slave, QStringLiteral("slv"));
        HmiWidget *widget = running.context()->registeredWidget(QStringLiteral("s1"));
        QVERIFY(widget);

        ModbusClientPeer client;
        QVERIFY2(client.openTcp(port, &reason), qPrintable(reason));
        // One step takes the slider from 59 to 60. Register 5 was initialised to 1, so a client
        // that reads 60 shows that the key press wrote to the slave.
        QTest::keyClick(sliderOf(widget), Qt::Key_Right);
        QCOMPARE(sliderOf(widget)->value(), 60);
        const ModbusClientPeer::Result read = client.readRegisters(3, 5, 1);
        QVERIFY(read.ok());
        QCOMPARE(read.values, QList<quint16>{60});
    }

    // ---- Spin box ----

    void spinBoxStepsAndPlaces_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<double>("step");
        QTest::addColumn<double>("shownStep");
        QTest::addColumn<int>("shownDecimals");

        // Two places cannot express 0.001, which would round to a step of zero. The smallest step
        // the places allow, 0.01, is used instead.
        QTest::newRow("decimal step below the last place") << "小数" << 2 << 0.001 << 0.01 << 2;
        QTest::newRow("decimal step rounded to the places") << "小数" << 1 << 0.26 << 0.3 << 1;
        // Nine places are cut to six, while the step of 0.5 needs no change.
        QTest::newRow("decimal places above six") << "小数" << 9 << 0.5 << 0.5 << 6;
        // In integer mode the step is rounded to a whole number, so 2.5 becomes 3. The next two
        // rows would end below one, 0.2 as zero and -1.5 as a negative, and both are raised to 1.
        QTest::newRow("integer step 2.5") << "整数" << 2 << 2.5 << 3.0 << 0;
        QTest::newRow("integer step 0.2") << "整数" << 2 << 0.2 << 1.0 << 0;
        QTest::newRow("integer step -1.5") << "整数" << 2 << -1.5 << 1.0 << 0;
    }

    void spinBoxStepsAndPlaces()
    {
        QFETCH(QString, mode);
        QFETCH(int, decimals);
        QFETCH(double, step);
        QFETCH(double, shownStep);
        QFETCH(int, shownDecimals);

        WidgetFactoryScope scope;
        std::unique_ptr<HmiWidget> built(buildHmiWidget(
            "SpinBox", {{"numberMode", mode}, {"decimals", decimals}, {"singleStep", step}}, nullptr, {}));
        auto *widget = dynamic_cast<SpinBoxWidget *>(built.get());
        QVERIFY(widget);
        QCOMPARE(widget->editor()->objectName(), QStringLiteral("hmiNumericInput"));
        // With keyboard tracking off Qt reports no value for each key typed, so typing "2.5" does
        // not announce the 2 on the way.
        QVERIFY(!widget->editor()->keyboardTracking());
        // The kind of editor tells the mode: a double spin box for "小数", a plain one otherwise. A
        // row that got the wrong editor fails in either branch on its places or its step.
        if (auto *decimal = qobject_cast<QDoubleSpinBox *>(widget->editor())) {
            QCOMPARE(decimal->decimals(), shownDecimals);
            // Steps such as 0.01 and 0.3 have no exact binary form, so they are compared with a
            // tolerance.
            QVERIFY(qFuzzyCompare(decimal->singleStep(), shownStep));
        } else {
            auto *integer = qobject_cast<QSpinBox *>(widget->editor());
            QVERIFY(integer);
            QCOMPARE(shownDecimals, 0);
            QCOMPARE(double(integer->singleStep()), shownStep);
        }
    }

    void spinBoxShowsValuesInItsMode()
    {
        WidgetFactoryScope scope;
        std::unique_ptr<HmiWidget> built(
            buildHmiWidget("SpinBox", {{"value", 42}, {"suffix", "V"}, {"minimum", -10}}, nullptr, {}));
        auto *widget = dynamic_cast<SpinBoxWidget *>(built.get());
        QVERIFY(widget);
        // The suffix is set apart from the number by a space that the property itself does not
        // contain.
        QCOMPARE(lineOf(widget->editor())->text(), QStringLiteral("42 V"));

        // Half away from zero in the integer mode; no number and the range leave it to the editor.
        widget->applyBoundValue(QStringLiteral("17"), kBinding);
        QCOMPARE(widget->currentValue(), 17.0);
        widget->applyBoundValue(2.5, kBinding);
        QCOMPARE(widget->currentValue(), 2.0);
        widget->setValue(-2.5);
        QCOMPARE(widget->currentValue(), -3.0);
        // Text that is not a number leaves the shown value alone.
        widget->applyBoundValue(QStringLiteral("x"), kBinding);
        QCOMPARE(widget->currentValue(), -3.0);
        // Beyond the range the value stops at the upper limit, here 100, which is in force
        // although the properties set only a minimum.
        widget->setValue(500);
        QCOMPARE(widget->currentValue(), 100.0);

        // The decimal mode replaces the editor and keeps its name.
        const QPointer<QAbstractSpinBox> integerEditor = widget->editor();
        widget->setProperties({{"numberMode", "小数"}, {"decimals", 2}, {"value", 1.005}, {"suffix", ""}});
        // The guarded pointer is already null without a turn of the event loop, so the old editor
        // was destroyed at once. Code that holds an editor must fetch it again after a change of
        // mode.
        QVERIFY(!integerEditor);
        QVERIFY(widget->isDecimal());
        QCOMPARE(widget->findChildren<QAbstractSpinBox *>().size(), 1);
        QCOMPARE(widget->editor()->objectName(), QStringLiteral("hmiNumericInput"));
        // The bound text is parsed as a number and shown with the two places configured, so
        // 3.14159 reads as 3.14.
        widget->applyBoundValue(QStringLiteral("3.14159"), kBinding);
        QCOMPARE(lineOf(widget->editor())->text(), QStringLiteral("3.14"));

        // Unattached, an edited value is only recorded.
        widget->valueEdited(7.5);
        QCOMPARE(widget->currentValue(), 7.5);
    }

    void spinBoxSendsWhatTheOperatorEnters()
    {
        SendGround ground;
        QString reason;
        QVERIFY2(ground.start("SpinBox", sendingOnChange({{"numberMode", "小数"}, {"decimals", 2}, {"value", 1}}), &reason),
                 qPrintable(reason));
        auto *widget = static_cast<SpinBoxWidget *>(ground.widget);
        QAbstractSpinBox *editor = widget->editor();

        // The number already shown sends nothing.
        typeIntoSpin(editor, QStringLiteral("1"));
        // Typed text stays while bound values arrive, until Enter.
        QLineEdit *line = lineOf(editor);
        line->selectAll();
        // Typed without Enter, so the entry is still open when the bound 8 arrives on the next
        // line.
        QTest::keyClicks(line, QStringLiteral("2.5"));
        widget->applyBoundValue(8, kBinding);
        QCOMPARE(line->text(), QStringLiteral("2.5"));
        QTest::keyClick(line, Qt::Key_Return);
        // This single entry shows three things: the unchanged 1 sent nothing, the bound 8 was not
        // echoed, and 2.5 goes out without a padded second place.
        QTRY_COMPARE_WITH_TIMEOUT(ground.received(), QByteArray("2.5\n"), 5000);
        QCOMPARE(widget->currentValue(), 2.5);

        // Re-applying the same properties keeps the live value; a new "value" replaces it.
        widget->setProperties(sendingOnChange({{"numberMode", "小数"}, {"decimals", 2}, {"value", 1}}));
        // The property "value" is still 1, as it was at the start, so it counts as unchanged and
        // does not push the operator's 2.5 aside.
        QCOMPARE(widget->currentValue(), 2.5);
        widget->setProperties(sendingOnChange({{"numberMode", "小数"}, {"decimals", 2}, {"value", 4}}));
        QCOMPARE(widget->currentValue(), 4.0);
        QCOMPARE(ground.received(), QByteArray("2.5\n"));
    }

    // ---- Label ----

    void labelAlignment_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<int>("horizontal");

        QTest::newRow("Left") << "Left" << int(Qt::AlignLeft);
        QTest::newRow("Center") << "Center" << int(Qt::AlignHCenter);
        QTest::newRow("Right") << "Right" << int(Qt::AlignRight);
        // The words are matched with their exact case, so "center" is unknown and falls back to
        // the left.
        QTest::newRow("center in lower case") << "center" << int(Qt::AlignLeft);
    }

    void labelAlignment()
    {
        QFETCH(QString, word);
        QFETCH(int, horizontal);

        WidgetFactoryScope scope;
        std::unique_ptr<HmiWidget> built(buildHmiWidget("Label", {{"alignment", word}}, nullptr, {}));
        auto *widget = dynamic_cast<LabelWidget *>(built.get());
        QVERIFY(widget);
        // The vertical centre is expected in each row. Both sides are cast to int so that the
        // combined flags compare as plain numbers.
        QCOMPARE(int(widget->label()->alignment()), horizontal | int(Qt::AlignVCenter));
    }

    void labelShowsTextAndValuesAsTheyAre()
    {
        WidgetFactoryScope scope;
        std::unique_ptr<HmiWidget> built(
            buildHmiWidget("Label", {{"text", "<i>温度</i>"}, {"fontSize", 20}, {"bold", true}}, nullptr, {}));
        auto *widget = dynamic_cast<LabelWidget *>(built.get());
        QVERIFY(widget);
        LumoraQt::BodyLabel *label = widget->label();
        // Plain text keeps Qt from reading the tags as markup, so a text with angle brackets
        // appears as typed. The bound "<b>x</b>" further down relies on it too.
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QCOMPARE(label->text(), QStringLiteral("<i>温度</i>"));
        QCOMPARE(label->font().pointSize(), 20);
        QCOMPARE(label->font().weight(), QFont::Bold);

        // The kind of value shapes the text: a double keeps one decimal even when it is whole, and
        // a boolean is shown as the word "True".
        widget->applyBoundValue(12.0, kBinding);
        QCOMPARE(label->text(), QStringLiteral("12.0"));
        widget->applyBoundValue(true, kBinding);
        QCOMPARE(label->text(), QStringLiteral("True"));
        widget->applyBoundValue(QStringLiteral("<b>x</b>"), kBinding);
        QCOMPARE(label->text(), QStringLiteral("<b>x</b>"));

        widget->setProperties({{"text", "标签"}, {"fontSize", 14}, {"bold", false}});
        // Dropping bold has to bring back the normal weight. The label pointer fetched at the
        // start is used again here, so the properties are applied to the same label.
        QCOMPARE(label->font().weight(), QFont::Normal);
        QCOMPARE(label->font().pointSize(), 14);
    }
};

TMSL_TEST_MAIN(TstSliderSpinLabel)
#include "tst_slider_spin_label.moc"
