// The push button on a running project whose TCP card talks to a device on loopback: what each
// trigger mode sends for each gesture, the one release of a held hold-to-jog press however it ends,
// periodic sending, notifications, confirmation, and the automation trigger of a CAN button on the
// virtual bus.
#include "widgets/controls/button_widgets.h"

#include "core/logic/binding.h"
#include "core/text/vocabulary.h"
#include "runtime/periodic_sender.h"
#include "runtime/runtime_context.h"
#include "runtime/runtime_surface.h"
#include "tests/support/test_main.h"
#include "tests/widgets/support/language_scope.h"
#include "tests/widgets/widget_harness.h"
#include "widgets/widget_factory.h"

#include <QFocusEvent>
#include <QJsonObject>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// Text commands to the card "tcp1": "P" on press, "R" on release, no line ending.
QJsonObject textButton(const QString &trigger, const QJsonObject &extra = {})
{
    QJsonObject properties{{"commandMode", "文本"},      {"command", "P"},      {"releaseCommand", "R"},
                           {"commandNewline", "无"},     {"commandTargetId", "tcp1"}, {"triggerMode", trigger},
                           {"text", "启动"}};
    // Inserting an existing key replaces its value, so an entry in extra wins over the base set.
    // With {"command", ""} the button keeps its release text "R" but has nothing to send on a
    // press.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        properties.insert(it.key(), it.value());
    return properties;
}

// A running project with the TCP card "tcp1", whose link talks to a loopback device, and the push
// button "b1".
struct ButtonRun {
    // Members end in reverse order: the notification spy first, then the project whose surface it
    // was given, then the factory scope. Reordering them would let the spy outlive that surface.
    WidgetFactoryScope scope;
    RunningProject running;
    // Borrowed pointer. start() takes it from the transport just before ownership moves to the
    // running project, so it is null until then and must not be deleted here.
    TcpTransportPeer *peer = nullptr;
    std::unique_ptr<NotificationSpy> notices;

    // Builds the project, shows its window, puts the spy on the surface and connects the link
    // last. On failure it returns false with a text in reason, which the tests print through
    // QVERIFY2. The other helpers may be used only after it has returned true.
    bool start(const QJsonObject &buttonProperties, QString *reason)
    {
        running.build(projectOf({widgetNode("tcp1", QString(WidgetType::TcpConfigCard)),
                                 widgetNode("b1", QString(WidgetType::PushButton), geometryOf(10, 10, 120, 40), {},
                                            buttonProperties)}));
        // A null here covers two cases: no widget was registered as "b1", or the one registered is
        // not a push button.
        if (!button()) {
            *reason = QStringLiteral("no push button was built");
            return false;
        }
        // The kit's dialogs are drawn inside the window, so the window must be up.
        visibleWindow(button())->show();
        notices = std::make_unique<NotificationSpy>(running.surface.get());
        auto transport = std::make_unique<TcpTransportPeer>();
        // The raw pointer has to be read before the move below, which leaves the local unique_ptr
        // empty.
        peer = transport.get();
        return running.connect(std::move(transport), "tcp1", reason);
    }
    // Looks the widget up anew on each call instead of caching it. A test that stops the run or
    // deletes the widget therefore keeps its own QPointer.
    PushButtonWidget *button() const
    {
        return dynamic_cast<PushButtonWidget *>(running.context()->registeredWidget("b1"));
    }
    // Dereferences the lookup directly, so it needs a registered button.
    QPushButton *kitButton() const { return button()->button(); }
    QByteArray received() const { return peer->device()->received(); }
    // What the device holds once the event loop had time to deliver anything more.
    QByteArray settled() const
    {
        // The wait runs the event loop, so late bytes can still arrive. QTRY_COMPARE stops at the
        // first match and would miss a surplus byte behind it; comparing settled() afterwards is
        // what shows that nothing more was sent.
        QTest::qWait(150);
        return received();
    }
};

// The ways a held press can end other than by letting go of the mouse. Each value has a row in the
// data function and a case in the switch of the held jog test.
enum class Ending { WindowDeactivate, UngrabMouse, FocusOut, HidePage, DisableContainer, NewProperties, StopRun, Delete };

} // namespace

// Lets QTest carry the enum as a column type and QFETCH read it back. The macro specialises a Qt
// template, so it has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Ending)

class TstPushButton : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The columns are the word applied, the word buttonStyle() reports afterwards, and the "lqw"
    // property that tells which kit button was made.
    void aStyleWordPicksTheKitButtonAndTheSameWordKeepsIt_data()
    {
        QTest::addColumn<QString>("style");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<QString>("role");
        QTest::newRow("standard") << "标准" << "标准" << "PushButton";
        QTest::newRow("primary") << "强调" << "强调" << "PrimaryPushButton";
        QTest::newRow("subtle") << "轻量" << "轻量" << "TransparentPushButton";
        QTest::newRow("outlined") << "描边" << "描边" << "OutlinedPushButton";
        // The button under test starts as "强调", so this row also shows that an unknown word falls
        // back to "标准" and does not leave the previous style in place.
        QTest::newRow("unknown word") << "巨大" << "标准" << "PushButton";
        QTest::newRow("empty") << "" << "标准" << "PushButton";
    }
    // Applies each word to a button built with "强调", then applies it a second time with other
    // texts. The first pass checks which kit button results, the second that an unchanged word
    // does not rebuild it.
    void aStyleWordPicksTheKitButtonAndTheSameWordKeepsIt()
    {
        QFETCH(QString, style);
        QFETCH(QString, kept);
        QFETCH(QString, role);
        const std::unique_ptr<HmiWidget> built(buildHmiWidget("PushButton", {{"buttonStyle", "强调"}}, nullptr, {}));
        auto *widget = dynamic_cast<PushButtonWidget *>(built.get());
        QVERIFY(widget);
        widget->setProperties(QJsonObject{{"buttonStyle", style}, {"text", "开"}});
        QCOMPARE(widget->buttonStyle(), kept);
        QCOMPARE(widget->button()->property("lqw").toString(), role);
        QVERIFY(!widget->button()->isCheckable());
        QCOMPARE(widget->button()->text(), QStringLiteral("开"));
        // findChildren still sees a child that is only queued for deletion. One result without a
        // turn of the event loop means the replaced button has already left the widget.
        QCOMPARE(widget->findChildren<QPushButton *>().size(), 1);

        // Comparing pointers proves that the same object was updated in place. A rebuild on each
        // change of properties would break a press in progress and any pointer held to the kit
        // button.
        QPushButton *before = widget->button();
        widget->setProperties(QJsonObject{{"buttonStyle", style}, {"text", "关"}, {"enabled", false}});
        QCOMPARE(widget->button(), before);
        QCOMPARE(before->text(), QStringLiteral("关"));
        QVERIFY(!before->isEnabled());
    }

    // The widget is built but not attached to a running context. Each route to a send is tried: a
    // mouse press, the programmatic trigger and the command lookup.
    void aDetachedButtonSendsNothing()
    {
        const std::unique_ptr<HmiWidget> built(buildHmiWidget("PushButton", textButton("按住点动"), nullptr, {}));
        auto *widget = dynamic_cast<PushButtonWidget *>(built.get());
        QVERIFY(widget);
        QTest::mousePress(widget->button(), Qt::LeftButton);
        // Checked between press and release, because after the release a hold would be over anyway
        // and the check would pass for the wrong reason.
        QVERIFY(!widget->isHeld());
        QTest::mouseRelease(widget->button(), Qt::LeftButton);
        QVERIFY(!widget->triggerProgrammatically());
        QCOMPARE(widget->pressCommand().command.has_value(), false);
    }

    void eachTriggerModeSendsOnItsOwnGesture_data()
    {
        // Both byte columns are totals since the start, not increments. Hold to jog therefore
        // expects "P" and then "PR", while send on press expects "P" twice because its release
        // adds nothing.
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<QByteArray>("afterPress");
        QTest::addColumn<QByteArray>("afterRelease");
        QTest::newRow("send on click") << "单击发送" << QByteArray() << QByteArray("P");
        QTest::newRow("send on press") << "按下即发" << QByteArray("P") << QByteArray("P");
        QTest::newRow("hold to jog") << "按住点动" << QByteArray("P") << QByteArray("PR");
    }
    void eachTriggerModeSendsOnItsOwnGesture()
    {
        QFETCH(QString, trigger);
        QFETCH(QByteArray, afterPress);
        QFETCH(QByteArray, afterRelease);
        ButtonRun run;
        QString reason;
        QVERIFY2(run.start(textButton(trigger), &reason), qPrintable(reason));

        // Press and release are separate calls, not one mouseClick, so that the bytes on the wire
        // can be examined while the button is down.
        QTest::mousePress(run.kitButton(), Qt::LeftButton);
        // For send on click the expected value is empty and this passes at once. In that row the
        // settled() check on the next line does the real work.
        QTRY_COMPARE_WITH_TIMEOUT(run.received(), afterPress, 5000);
        QCOMPARE(run.settled(), afterPress);
        QTest::mouseRelease(run.kitButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(run.received(), afterRelease, 5000);
        QCOMPARE(run.settled(), afterRelease);
        QVERIFY(!run.button()->isHeld());
    }

    void aHeldJogButtonIsReleasedOnceHoweverThePressEnds_data()
    {
        QTest::addColumn<Ending>("ending");
        QTest::newRow("window deactivated") << Ending::WindowDeactivate;
        QTest::newRow("mouse grab lost") << Ending::UngrabMouse;
        QTest::newRow("focus lost") << Ending::FocusOut;
        QTest::newRow("page hidden") << Ending::HidePage;
        QTest::newRow("container disabled") << Ending::DisableContainer;
        QTest::newRow("properties applied") << Ending::NewProperties;
        QTest::newRow("run stopped") << Ending::StopRun;
        QTest::newRow("widget deleted while attached") << Ending::Delete;
    }
    // Holds a jog button down, ends the press in the way the row names, and expects one "R". Where
    // the widget survives, the mouse is then really released, which must not produce a second "R".
    void aHeldJogButtonIsReleasedOnceHoweverThePressEnds()
    {
        QFETCH(Ending, ending);
        ButtonRun run;
        QString reason;
        QVERIFY2(run.start(textButton("按住点动"), &reason), qPrintable(reason));
        // Guarded pointers are used because some endings destroy the widget or its page. They turn
        // null by themselves, and the checks after the switch rely on that.
        QPointer<PushButtonWidget> widget = run.button();
        // The page the button sits on.
        const QPointer<QWidget> page = new QWidget(widget->parentWidget());
        page->setGeometry(0, 0, 300, 200);
        // Reparenting hides a widget, and a page created inside a visible window starts hidden
        // too. Both need the explicit show() calls below, or the press would go to an invisible
        // button.
        widget->setParent(page);
        page->show();
        widget->show();
        QPointer<QPushButton> kit = widget->button();

        QTest::mousePress(kit, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(run.received(), QByteArray("P"), 5000);
        // Without this check an ending could pass on a button that was not held at all.
        QVERIFY(widget->isHeld());

        switch (ending) {
        case Ending::WindowDeactivate: {
            // sendEvent delivers the event synchronously and straight to the kit button, so the
            // test does not depend on how the desktop handles window activation.
            QEvent event(QEvent::WindowDeactivate);
            QCoreApplication::sendEvent(kit, &event);
            break;
        }
        case Ending::UngrabMouse: {
            QEvent event(QEvent::UngrabMouse);
            QCoreApplication::sendEvent(kit, &event);
            break;
        }
        case Ending::FocusOut: {
            // The reason matters: a focus loss with the popup reason keeps the hold, as
            // aFocusLossToAPopupKeepsTheHold shows.
            QFocusEvent event(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
            QCoreApplication::sendEvent(kit, &event);
            break;
        }
        case Ending::HidePage:
            // Acts on the page, not on the button, so the release has to follow from a change in
            // an ancestor. The same holds for the disabled container below.
            page->hide();
            break;
        case Ending::DisableContainer:
            page->setEnabled(false);
            break;
        case Ending::NewProperties:
            // The properties are the ones already in force, so it is the act of applying them that
            // ends the hold, not a difference in their values.
            widget->setProperties(widget->properties());
            break;
        case Ending::StopRun:
            // The release still has to reach the device although the run is being torn down: the
            // wait after the switch expects "PR" in this case too.
            run.running.surface->clear();
            break;
        case Ending::Delete:
            // The release has to be sent while the widget is being destroyed, since nothing else
            // knows of the hold afterwards.
            delete widget.data();
            break;
        }
        QTRY_COMPARE_WITH_TIMEOUT(run.received(), QByteArray("PR"), 5000);
        if (widget && page) {
            QVERIFY(!widget->isHeld());
            // For the three events sent to the kit button itself, its pressed look must go as
            // well. Otherwise it would stay drawn as held down after the release had been sent.
            if (kit && (ending == Ending::WindowDeactivate || ending == Ending::UngrabMouse || ending == Ending::FocusOut))
                QVERIFY(!kit->isDown());
            // Undoes the hidden and disabled cases so that the late mouse release reaches a usable
            // button. Only then does the final comparison say something about a second "R".
            page->setEnabled(true);
            page->show();
            QTest::mouseRelease(kit, Qt::LeftButton);
        }
        QCOMPARE(run.settled(), QByteArray("PR"));
    }

    void aFocusLossToAPopupKeepsTheHold()
    {
        ButtonRun run;
        QString reason;
        QVERIFY2(run.start(textButton("按住点动"), &reason), qPrintable(reason));
        QTest::mousePress(run.kitButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(run.received(), QByteArray("P"), 5000);
        // This is the focus reason Qt gives when a popup such as a context menu opens. The press
        // is still going on then, so stopping the jog would be premature.
        QFocusEvent popup(QEvent::FocusOut, Qt::PopupFocusReason);
        QCoreApplication::sendEvent(run.kitButton(), &popup);
        QCOMPARE(run.settled(), QByteArray("P"));
        QVERIFY(run.button()->isHeld());
        QTest::mouseRelease(run.kitButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(run.received(), QByteArray("PR"), 5000);
    }

    void aJogPressThatCannotBeEncodedIsReportedAndNeverReleased()
    {
        ButtonRun run;
        QString reason;
        // "ZZ" holds no hex digits and cannot be encoded, while the release "01" can. A release
        // sent by mistake would therefore show up at the device as one byte.
        QVERIFY2(run.start(textButton("按住点动", {{"commandMode", "HEX"}, {"command", "ZZ"}, {"releaseCommand", "01"}}),
                           &reason),
                 qPrintable(reason));
        QTest::mousePress(run.kitButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(run.notices->count(), qsizetype(1), 5000);
        QCOMPARE(run.notices->level(0), QStringLiteral("错误"));
        // A press that sent nothing must not count as a hold, because every later ending would
        // then send a release without a matching press.
        QVERIFY(!run.button()->isHeld());
        QTest::mouseRelease(run.kitButton(), Qt::LeftButton);
        // Calls the release path directly, on top of the mouse release. With no hold open it must
        // neither send "01" nor raise a second notice.
        run.button()->finishMomentaryRelease();
        QCOMPARE(run.settled(), QByteArray());
        QCOMPARE(run.notices->count(), qsizetype(1));
    }

    void aReleaseThatCannotBeEncodedIsReportedOnce()
    {
        ButtonRun run;
        QString reason;
        // Hex 50 is the letter P, so the press arrives as "P" and starts the hold. Only the
        // release text is impossible to encode.
        QVERIFY2(run.start(textButton("按住点动", {{"commandMode", "HEX"}, {"command", "50"}, {"releaseCommand", "ZZ"}}),
                           &reason),
                 qPrintable(reason));
        QTest::mousePress(run.kitButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(run.received(), QByteArray("P"), 5000);
        QVERIFY(run.button()->isHeld());
        QTest::mouseRelease(run.kitButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(run.notices->count(), qsizetype(1), 5000);
        QCOMPARE(run.notices->level(0), QStringLiteral("错误"));
        // Not retried by any later trigger.
        run.button()->finishMomentaryRelease();
        // Applying properties ends a hold, as the held jog test shows. Here the failed release has
        // already closed it, so the notice count stays at one.
        run.button()->setProperties(run.button()->properties());
        QCOMPARE(run.settled(), QByteArray("P"));
        QCOMPARE(run.notices->count(), qsizetype(1));
    }

    void anUnresolvablePointWriteIsReportedAndSendsNothing_data()
    {
        QTest::addColumn<QString>("trigger");
        QTest::newRow("click") << "单击发送";
        QTest::newRow("press") << "按下即发";
        QTest::newRow("hold to jog") << "按住点动";
    }
    // Compares two views of the same failure: the error that pressCommand() returns and the notice
    // the operator gets from a real click. They must carry the same text.
    void anUnresolvablePointWriteIsReportedAndSendsNothing()
    {
        QFETCH(QString, trigger);
        ButtonRun run;
        QString reason;
        // The project defines no point of this name, so the write has no address to go to.
        // "notify" is on, which makes a success notice possible if the failure were overlooked.
        QVERIFY2(run.start(textButton(trigger, {{"commandMode", "Modbus"}, {"mbWritePoint", "不存在的点"},
                                                {"mbFunc", "06 写单寄存器"}, {"notify", true}}),
                           &reason),
                 qPrintable(reason));
        const CommandResult command = run.button()->pressCommand();
        QVERIFY(!command.command);
        QVERIFY(command.error.contains(QStringLiteral("不存在的点")));

        QTest::mouseClick(run.kitButton(), Qt::LeftButton);
        // Waits for at least one notice and then examines the first, so the error has to come
        // before anything else that may be shown.
        QTRY_VERIFY_WITH_TIMEOUT(run.notices->count() > 0, 5000);
        QCOMPARE(run.notices->level(0), QStringLiteral("错误"));
        QCOMPARE(run.notices->text(0), command.error);
        QVERIFY(!run.button()->isHeld());
        QCOMPARE(run.settled(), QByteArray());
    }

    // One click starts the job and the next one stops it. The button text passes through "取消启动"
    // and "停止周期发送" and then goes back to an idle text.
    void aPeriodicButtonShowsItsJobAndTheSecondClickStopsIt()
    {
        // The texts the button shows after each change the sender announces; outlives the run.
        QStringList shown;
        ButtonRun run;
        QString reason;
        QVERIFY2(run.start(textButton("单击发送", {{"sendIntervalMs", 100}}), &reason), qPrintable(reason));
        PushButtonWidget *widget = run.button();
        QCOMPARE(run.kitButton()->text(), QStringLiteral("启动"));

        const QPointer<QPushButton> kit = run.kitButton();
        // Qt calls slots in the order they were connected, so a handler connected during start()
        // has run before this one reads the text. Using the kit button as context object drops the
        // connection when that button is destroyed.
        QObject::connect(run.running.context()->periodicSender(), &PeriodicSender::changed, kit, [&shown, kit] {
            if (kit)
                shown.append(kit->text());
        });

        QTest::mouseClick(run.kitButton(), Qt::LeftButton);
        // Asked right after the click, before any wait: the job counts as running from its start
        // on, not from its first send.
        QVERIFY(widget->isPeriodicSending());
        QTRY_COMPARE_WITH_TIMEOUT(run.kitButton()->text(), QStringLiteral("停止周期发送"), 5000);
        // The first text may last too briefly for polling to catch, so the recorded list is
        // compared instead of the live text.
        QCOMPARE(shown, (QStringList{QStringLiteral("取消启动"), QStringLiteral("停止周期发送")}));
        QTRY_VERIFY_WITH_TIMEOUT(run.received().size() >= 3, 5000);
        // The number of sends depends on timing. The expected value is built with the length
        // received, for example "PPPP" for four bytes, so only the content is fixed.
        QCOMPARE(run.received(), QByteArray(run.received().size(), 'P'));

        // A reading during the job waits for its end.
        widget->applyBoundValue(QVariant(42.0), BindingEntry());
        QCOMPARE(run.kitButton()->text(), QStringLiteral("停止周期发送"));

        QTest::mouseClick(run.kitButton(), Qt::LeftButton);
        QVERIFY(!widget->isPeriodicSending());
        // The reading that arrived during the job appears now, in place of the configured "启动". A
        // value of 42 held as a double is shown with one decimal.
        QCOMPARE(run.kitButton()->text(), QStringLiteral("42.0"));
        QCOMPARE(shown.size(), 3);
        const QByteArray sent = run.received();
        QCOMPARE(run.settled(), sent);
        // Together with the 150 ms in settled() this makes 350 ms, more than three intervals of
        // 100 ms. A timer still running would have sent again.
        QTest::qWait(200);
        QCOMPARE(run.received(), sent);
    }

    void aPeriodicButtonWithoutCommandAsksForOne()
    {
        ButtonRun run;
        QString reason;
        // The empty command overrides the "P" of the base set. The interval is still given, so the
        // click takes the periodic route and has to refuse there.
        QVERIFY2(run.start(textButton("单击发送", {{"sendIntervalMs", 100}, {"command", ""}}), &reason),
                 qPrintable(reason));
        QTest::mouseClick(run.kitButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(run.notices->count() > 0, 5000);
        QCOMPARE(run.notices->text(0), QStringLiteral("请配置发送内容"));
        QVERIFY(!run.button()->isPeriodicSending());
        QCOMPARE(run.settled(), QByteArray());
    }

    void theJobTextsAreTranslated()
    {
        // Declared first, so the language is in force before the project is built and stays so
        // until the project is gone.
        LanguageScope english(kLanguageEnglish.toString());
        QStringList shown;
        ButtonRun run;
        QString reason;
        QVERIFY2(run.start(textButton("单击发送", {{"sendIntervalMs", 100}}), &reason), qPrintable(reason));
        const QPointer<QPushButton> kit = run.kitButton();
        QObject::connect(run.running.context()->periodicSender(), &PeriodicSender::changed, kit, [&shown, kit] {
            if (kit)
                shown.append(kit->text());
        });
        QTest::mouseClick(run.kitButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(run.kitButton()->text(), QStringLiteral("Stop sending"), 5000);
        QCOMPARE(shown, (QStringList{QStringLiteral("Cancel start"), QStringLiteral("Stop sending")}));
        QTest::mouseClick(run.kitButton(), Qt::LeftButton);
        // The idle text comes from the button's own properties and is shown as configured. Only
        // the texts of the job are translated.
        QCOMPARE(run.kitButton()->text(), QStringLiteral("启动"));

        // Takes the command away while the run goes on, so the same attached button now meets the
        // case of a missing command in English.
        run.button()->setProperties(textButton("单击发送", {{"sendIntervalMs", 100}, {"command", ""}}));
        QTest::mouseClick(run.kitButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(run.notices->count() > 0, 5000);
        QCOMPARE(run.notices->text(0), QStringLiteral("Configure a command to send"));
    }

    void aButtonWithoutCommandOnlyNotifies()
    {
        ButtonRun run;
        QString reason;
        QVERIFY2(run.start(textButton("单击发送", {{"command", ""}, {"notify", true}, {"notifyTitle", "泵"},
                                                 {"notifyContent", "已复位"}, {"notifyType", "警告"},
                                                 {"notifyDuration", 1500}}),
                           &reason),
                 qPrintable(reason));
        QTest::mouseClick(run.kitButton(), Qt::LeftButton);
        // No wait before this comparison: the notice is raised within the click itself.
        QCOMPARE(run.notices->count(), qsizetype(1));
        QCOMPARE(run.notices->title(0), QStringLiteral("泵"));
        QCOMPARE(run.notices->text(0), QStringLiteral("已复位"));
        QCOMPARE(run.notices->level(0), QStringLiteral("警告"));
        QCOMPARE(run.notices->duration(0), 1500);
        QCOMPARE(run.settled(), QByteArray());
    }

    void thePlainClickNotifiesEvenWhenTheDeviceIsGone()
    {
        ButtonRun run;
        QString reason;
        QVERIFY2(run.start(textButton("单击发送", {{"notify", true}}), &reason), qPrintable(reason));
        QTest::mouseClick(run.kitButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(run.received(), QByteArray("P"), 5000);
        // Neither a text nor a type is configured here, so this and the level below are the
        // defaults.
        QCOMPARE(run.notices->texts(), QStringList{QStringLiteral("按钮已按下")});
        QCOMPARE(run.notices->level(0), QStringLiteral("成功"));

        run.notices->clear();
        run.peer->device()->dropClient();
        // The link has to notice the loss first. Until then a click would still use a connection
        // it believes to be open.
        QTRY_VERIFY_WITH_TIMEOUT(!run.peer->link()->isConnected(), 5000);
        QTest::mouseClick(run.kitButton(), Qt::LeftButton);
        // Looks for the text among all notices instead of comparing the list, so a further notice
        // about the failed send does not break the test.
        QVERIFY(run.notices->texts().contains(QStringLiteral("按钮已按下")));
    }

    void aConfirmedClickWaitsForTheOperator()
    {
        ButtonRun run;
        QString reason;
        QVERIFY2(run.start(textButton("单击发送", {{"confirmBeforeSend", true}, {"notify", true}}), &reason),
                 qPrintable(reason));
        // The answer is arranged before the click. The click returns with the dialog still open,
        // and the answer arrives once the event loop runs.
        answerConfirmation(run.button(), false);
        QTest::mouseClick(run.kitButton(), Qt::LeftButton);
        QVERIFY(run.running.context()->confirmationDialog());
        QTRY_VERIFY_WITH_TIMEOUT(!run.running.context()->confirmationDialog(), 5000);
        QCOMPARE(run.settled(), QByteArray());
        // Declining drops the notice along with the send, although "notify" is on.
        QCOMPARE(run.notices->count(), qsizetype(0));

        answerConfirmation(run.button(), true);
        QTest::mouseClick(run.kitButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(run.received(), QByteArray("P"), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(run.notices->texts(), QStringList{QStringLiteral("按钮已按下")}, 5000);
    }

    void aPressTriggeredSendNeverAsks()
    {
        ButtonRun run;
        QString reason;
        QVERIFY2(run.start(textButton("按下即发", {{"confirmBeforeSend", true}, {"notify", true}}), &reason),
                 qPrintable(reason));
        QTest::mousePress(run.kitButton(), Qt::LeftButton);
        // The confirmation is switched on in the properties, yet the send on press goes ahead
        // without it. A dialog opening under a pressed mouse button would take the release away
        // from it.
        QVERIFY(!run.running.context()->confirmationDialog());
        QTRY_COMPARE_WITH_TIMEOUT(run.received(), QByteArray("P"), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(run.notices->texts(), QStringList{QStringLiteral("按钮已按下")}, 5000);
        QTest::mouseRelease(run.kitButton(), Qt::LeftButton);
        QCOMPARE(run.settled(), QByteArray("P"));
    }

    void theAutomationTriggerOfARepeatingCanButtonSendsOneFrame()
    {
        WidgetFactoryScope scope;
        RunningProject running;
        // The cycle of 100 ms is what would make this button repeat. The id "123" is read as
        // hexadecimal, so the frame carries 0x123, which is 291 in decimal.
        const QJsonObject properties{{"commandMode", "CAN"}, {"canId", "123"}, {"command", "01 02"},
                                     {"canCycle", 100}, {"commandTargetId", "can1"}, {"notify", true}};
        running.build(projectOf({widgetNode("can1", QString(WidgetType::CanConfigCard)),
                                 widgetNode("b1", QString(WidgetType::PushButton), geometryOf(10, 10, 120, 40), {},
                                            properties)}));
        auto *widget = dynamic_cast<PushButtonWidget *>(running.context()->registeredWidget("b1"));
        QVERIFY(widget);
        auto transport = std::make_unique<CanTransportPeer>();
        CanTransportPeer *bus = transport.get();
        QString reason;
        // The virtual bus depends on the machine, so a failed connection skips the test with its
        // reason and does not count as a failure.
        if (!running.connect(std::move(transport), "can1", &reason))
            QSKIP(qPrintable(reason));
        NotificationSpy notices(running.surface.get());

        QVERIFY(widget->triggerProgrammatically());
        QTRY_COMPARE_WITH_TIMEOUT(bus->heard().size(), qsizetype(1), 5000);
        // Long enough for three cycles of 100 ms, so a repeating job would have put more frames on
        // the bus.
        QTest::qWait(350);
        QCOMPARE(bus->heard().size(), qsizetype(1));
        QCOMPARE(bus->heard().first().id, quint32(0x123));
        QCOMPARE(bus->heard().first().data, QByteArray::fromHex("0102"));
        QVERIFY(!widget->isPeriodicSending());
        // "notify" is on, but a trigger without an operator raises no notice.
        QCOMPARE(notices.count(), qsizetype(0));

        // With the link gone the trigger has to report failure through its return value, since it
        // shows no notice.
        bus->dropLink();
        QVERIFY(!widget->triggerProgrammatically());
        QCOMPARE(bus->heard().size(), qsizetype(1));
    }
};

// The test class with its Q_OBJECT lives in this source file, so the generated moc code has to be
// included below it.
TMSL_TEST_MAIN(TstPushButton)
#include "tst_push_button.moc"
