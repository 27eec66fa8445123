// The manual send card: its face per mode, text and HEX sends to a loopback TCP peer, encode
// failures as notices, periodic sending, CAN frames over the virtual bus, and the detached card.
#include "widgets/cards/data_send_card.h"

#include "comm/can/can_backend.h"
#include "core/can/can_settings.h"
#include "kit/button/button.h"
#include "kit/combo/combo_box.h"
#include "kit/edit/line_edit.h"
#include "runtime/app_dialog.h"
#include "tests/support/loopback_tcp_peer.h"
#include "tests/support/test_main.h"
#include "tests/widgets/cards/card_fixture.h"
#include "widgets/cards/can_config_card.h"
#include "widgets/cards/link_cards.h"
#include "widgets/ui_helpers.h"

#include <QCheckBox>
#include <QPointer>
#include <QTimer>
#include <QLabel>
#include <QTest>
#include <QUuid>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// Builds a page with a TCP card "tcp1" and a send card "send". The caller gives just the
// properties its case is about.
QJsonArray tcpAndSendCard(quint16 port, const QJsonObject &sendProperties)
{
    // Works on a copy, and the insert below replaces any target the caller passed, so the send
    // card is always aimed at the TCP card.
    QJsonObject properties = sendProperties;
    properties.insert("commandTargetId", "tcp1");
    return QJsonArray{cardNode("tcp1", "TcpConfigCard",
                               {{"defaultHost", "127.0.0.1"}, {"defaultPort", int(port)}, {"defaultParser", "line"}}),
                      cardNode("send", "DataSendCard", properties)};
}

// Clicks the card's own connect button and waits for the result. It returns false both when the
// page holds no "tcp1" card and when the state does not come within 5 s, so callers wrap it in
// QVERIFY.
bool connectTcp(CardRun &run)
{
    auto *tcp = run.card<TcpConfigCardWidget>("tcp1");
    if (!tcp)
        return false;
    tcp->connectButtonWidget()->click();
    // qWaitFor keeps the event loop turning, which the socket needs to get anywhere. A blocking
    // sleep would leave the state unchanged.
    return QTest::qWaitFor([tcp] { return tcp->connectionState(0) == 2; }, 5000);
}

// Sets the text in one go, blanks included, and then presses Return. The key press is what asks
// the card to send, not the change of text.
void enterLine(DataSendCardWidget *card, const QString &text)
{
    card->inputLine()->setText(text);
    QTest::keyClick(card->inputLine(), Qt::Key_Return);
}

// Once the send-fields dialog shows over the window, fills field "v" with the value, checks the
// accept button's text and accepts.
void answerFieldsDialog(QWidget *window, const QString &value, const QString &okText, QString *seenOk)
{
    // The attempts run later from timers, so the window may be gone by then. The guard turns null
    // in that case instead of dangling.
    QPointer<QWidget> guard = window;
    // The function schedules itself again, so it lives in a shared pointer held by the pending
    // timer. Its own capture is weak: a strong one would be a cycle and never be freed.
    auto attempt = std::make_shared<std::function<void(int)>>();
    *attempt = [guard, value, okText, seenOk, weak = std::weak_ptr(attempt)](int left) {
        // A lost window and a dialog that is not open yet both give null here and lead to another
        // attempt.
        AppDialog *dialog = guard ? guard->findChild<AppDialog *>("manualSendFieldsDialog") : nullptr;
        if (dialog && dialog->isVisible()) {
            // Edits are matched by the start of their accessible name, so a template with a second
            // field beginning with "v" would get the same value there.
            for (auto *edit : dialog->findChildren<LumoraQt::LineEdit *>()) {
                if (edit->accessibleName().startsWith(QLatin1String("v")))
                    edit->setText(value);
            }
            *seenOk = dialog->yesButton()->text();
            // The button text is stored before this click, while the dialog still shows it. seenOk
            // points into the caller's frame, which must live until the dialog has been answered.
            dialog->yesButton()->click();
            return;
        }
        // Tries again every 10 ms while attempts are left. Starting from 300 that makes at least 3
        // s, after which it gives up without a word. The lock made here hands a strong reference
        // to the next timer.
        if (const auto next = weak.lock(); next && left > 0)
            QTimer::singleShot(10, [next, left] { (*next)(left - 1); });
    };
    // The first attempt waits for the event loop, so this function returns at once and the caller
    // can go on to open the dialog.
    QTimer::singleShot(0, [attempt] { (*attempt)(300); });
}

} // namespace

// Qt Test runs each private slot as a test, fed by the rows of the slot with the same name plus
// "_data". Since the Q_OBJECT class sits in a .cpp file, the .moc include at the end of the file
// is required.
class TstDataSendCard : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // One row per face. The columns "newline", "accessible", "placeholder" and "description" are
    // not fetched by the test but read by name through QTEST.
    void theFaceFollowsTheMode_data()
    {
        QTest::addColumn<QJsonObject>("properties");
        QTest::addColumn<bool>("options");
        QTest::addColumn<bool>("hex");
        QTest::addColumn<QString>("newline");
        QTest::addColumn<QString>("accessible");
        QTest::addColumn<QString>("placeholder");
        QTest::addColumn<QString>("description");

        // The escaped "\\r\\n" is four visible characters, a backslash and a letter twice. It is
        // the value of the choice, not the control characters that go out.
        QTest::newRow("text") << QJsonObject{} << true << false << "\\r\\n" << "数据发送" << "输入要发送的数据..."
                              << "自动匹配唯一连接";
        QTest::newRow("text without line ending")
            << QJsonObject{{"commandNewline", "无"}, {"commandTargetId", "tcp1"}} << true << false << "无" << "数据发送"
            << "输入要发送的数据..." << "tcp1";
        // A line ending that is not among the choices falls back to \r\n instead of leaving the
        // box without a selection.
        QTest::newRow("bogus line ending") << QJsonObject{{"commandNewline", "x"}} << true << false << "\\r\\n"
                                           << "数据发送" << "输入要发送的数据..." << "自动匹配唯一连接";
        // With a frame header the placeholder asks for the HEX payload. The next row has no header
        // and shows its own placeholder "p".
        QTest::newRow("HEX framed") << QJsonObject{{"commandMode", "HEX"}, {"frameHeader", "AA"}} << true << true
                                    << "\\r\\n" << "数据发送" << "输入 HEX 载荷…" << "自动匹配唯一连接";
        QTest::newRow("HEX plain") << QJsonObject{{"commandMode", "HEX"}, {"placeholder", "p"}} << true << true << "\\r\\n"
                                   << "数据发送" << "p" << "自动匹配唯一连接";
        // CAN mode hides the whole options row and changes the accessible name of the input. The
        // line-ending box keeps its default although nobody sees it.
        QTest::newRow("CAN") << QJsonObject{{"commandMode", "CAN"}} << false << false << "\\r\\n" << "CAN 报文"
                             << "CAN 链路请按 ID#数据 格式输入" << "自动匹配唯一连接";
    }
    // The card is created but never attached to a running page, so what is checked here comes from
    // the properties alone.
    void theFaceFollowsTheMode()
    {
        QFETCH(QJsonObject, properties);
        QFETCH(bool, options);
        QFETCH(bool, hex);

        // Declared before the widget, so that the widget is destroyed first, while the factory
        // scope still stands.
        WidgetFactoryScope factory;
        std::unique_ptr<HmiWidget> widget(createHmiWidget("DataSendCard", properties, nullptr, {}));
        auto *card = qobject_cast<DataSendCardWidget *>(widget.get());
        QVERIFY(card);
        QCOMPARE(card->titleText()->text(), QStringLiteral("数据发送"));
        // The card is never shown, so isVisible() would be false for every part. isHidden() reads
        // the part's own flag and works without a window.
        QCOMPARE(!card->optionsRowWidget()->isHidden(), options);
        QCOMPARE(card->hexModeBox()->isChecked(), hex);
        QCOMPARE(card->hexModeBox()->text(), QStringLiteral("HEX模式"));
        QTEST(selectedValue(card->newlineChoice()), "newline");
        QCOMPARE(card->newlineChoice()->count(), 4);
        QCOMPARE(card->newlineChoice()->width(), 80);
        QCOMPARE(card->newlineChoice()->accessibleName(), QStringLiteral("换行符"));
        // Two conditions have to meet: the options row is in use and the mode is not HEX. In the
        // CAN row the group is hidden although hex is false.
        QCOMPARE(!card->newlineGroupWidget()->isHidden(), options && !hex);
        QCOMPARE(card->fieldsButtonWidget()->objectName(), QStringLiteral("manualSendFields"));
        // No send template with fields: the field button stays hidden.
        QVERIFY(card->fieldsButtonWidget()->isHidden());
        QTEST(card->inputLine()->accessibleName(), "accessible");
        QTEST(card->inputLine()->placeholderText(), "placeholder");
        QTEST(card->descriptionText()->text(), "description");
        QCOMPARE(card->sendButtonWidget()->text(), QStringLiteral("发送"));

        // Ticking HEX by hand hides the line ending and leaves the stored properties alone.
        if (options && !hex) {
            // inputProperties() follows the box as it stands, while properties() keeps the stored
            // mode. The text rows give no commandMode, so the 文本 read back below was filled in as
            // a default.
            card->hexModeBox()->setChecked(true);
            QVERIFY(card->newlineGroupWidget()->isHidden());
            QCOMPARE(card->inputProperties().value("commandMode").toString(), QStringLiteral("HEX"));
            QCOMPARE(card->properties().value("commandMode").toString(), QStringLiteral("文本"));
        }
        // Detached, a click sends nothing and changes nothing.
        card->inputLine()->setText("x");
        card->sendButtonWidget()->click();
        QCOMPARE(card->inputLine()->text(), QStringLiteral("x"));
    }

    // The left value is the choice as written in the properties, the right one the exact bytes the
    // peer must get. 无 adds nothing to "hello".
    void enterSendsTheLineWithItsEnding_data()
    {
        QTest::addColumn<QString>("newline");
        QTest::addColumn<QByteArray>("sent");
        QTest::newRow("CR LF") << "\\r\\n" << QByteArray("hello\r\n");
        QTest::newRow("none") << "无" << QByteArray("hello");
        QTest::newRow("LF") << "\\n" << QByteArray("hello\n");
    }
    void enterSendsTheLineWithItsEnding()
    {
        QFETCH(QString, newline);
        QFETCH(QByteArray, sent);

        LoopbackTcpPeer peer;
        CardRun run;
        run.start(tcpAndSendCard(peer.port(), {{"commandNewline", newline}}));
        QVERIFY(connectTcp(run));
        // The card's state tells of one end only. The peer may accept a little later, so both ends
        // are awaited before anything is sent.
        QVERIFY(peer.waitForClient());
        auto *card = run.card<DataSendCardWidget>("send");
        QVERIFY(card);
        QVERIFY(card->descriptionText()->text().contains("tcp1"));
        // The blanks around the word test the trimming: "  hello " goes out as "hello" plus the
        // ending, while the input keeps its blanks, as the selection below shows.
        enterLine(card, "  hello ");
        // TCP may deliver the bytes in pieces, so the whole buffer is compared again and again
        // until it matches or 5 s have passed.
        QTRY_COMPARE_WITH_TIMEOUT(peer.received(), sent, 5000);
        // A single send leaves the text selected for the next typing.
        QTRY_COMPARE(card->inputLine()->selectedText(), QStringLiteral("  hello "));
    }

    // Covers two ways to fail: input of nothing but blanks, and "0G", where G is no HEX digit. The
    // link is up, so a missing connection can't be the reason that nothing arrives.
    void anEncodeFailureIsANoticeAndSendsNothing()
    {
        LoopbackTcpPeer peer;
        CardRun run;
        run.start(tcpAndSendCard(peer.port(), {{"commandMode", "HEX"}}));
        QVERIFY(connectTcp(run));
        QVERIFY(peer.waitForClient());
        auto *card = run.card<DataSendCardWidget>("send");
        enterLine(card, "   ");
        enterLine(card, "0G");
        // There is no event to wait for when nothing is sent, so bytes that slipped out get 100 ms
        // to arrive before the buffer is checked.
        QTest::qWait(100);
        QVERIFY(peer.received().isEmpty());
        // Exactly one notice per failed Enter. Both are read by index, so the size has to be
        // checked first.
        QCOMPARE(run.notices.size(), 2);
        QCOMPARE(run.notices.at(0).title, QStringLiteral("提示"));
        QCOMPARE(run.notices.at(0).text, QStringLiteral("请输入数据"));
        QCOMPARE(run.notices.at(0).level, QStringLiteral("错误"));
        QCOMPARE(run.notices.at(0).durationMs, 2000);
        QCOMPARE(run.notices.at(1).text, QStringLiteral("HEX 格式错误，请检查内容、帧头和帧尾"));
    }

    // Goes through a whole cycle: start by click, at least two sends, Enter without effect, stop
    // by click, then silence.
    void aPeriodicSendStartsRepeatsAndStops()
    {
        LoopbackTcpPeer peer;
        CardRun run;
        run.start(tcpAndSendCard(peer.port(), {{"commandNewline", "\\n"}, {"sendIntervalMs", 500}}));
        QVERIFY(connectTcp(run));
        QVERIFY(peer.waitForClient());
        auto *card = run.card<DataSendCardWidget>("send");
        // An interval in the properties already changes the idle text from 发送 to 开始周期发送, before
        // anything is sent.
        QCOMPARE(card->sendButtonWidget()->text(), QStringLiteral("开始周期发送"));
        card->inputLine()->setText("tick");
        card->sendButtonWidget()->click();
        // Read straight after the click with no waiting: the mode has to be locked by then, while
        // the button's text may follow later and is polled.
        QVERIFY(!card->hexModeBox()->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(card->sendButtonWidget()->text(), QStringLiteral("停止周期发送"), 5000);
        // One line could also come from a single send. Only the second proves that the sending
        // repeats.
        QTRY_VERIFY_WITH_TIMEOUT(peer.received().count("tick\n") >= 2, 5000);
        // Enter neither stops nor sends a single line.
        QTest::keyClick(card->inputLine(), Qt::Key_Return);
        QCOMPARE(card->sendButtonWidget()->text(), QStringLiteral("停止周期发送"));
        card->sendButtonWidget()->click();
        QTRY_COMPARE(card->sendButtonWidget()->text(), QStringLiteral("开始周期发送"));
        QVERIFY(card->hexModeBox()->isEnabled());
        // The count is taken after the button reports the stop. The wait of 700 ms is longer than
        // the 500 ms interval, so a timer still running would add a line and break the comparison.
        const qsizetype count = peer.received().count("tick\n");
        QTest::qWait(700);
        QCOMPARE(peer.received().count("tick\n"), count);
    }

    // Starts a periodic send from the field dialog, then changes the value while it runs. The peer
    // must see the new value without a stop and a new start in between.
    void aPeriodicFieldSendPicksUpAppliedValues()
    {
        LoopbackTcpPeer peer;
        Project project = projectOf(
            tcpAndSendCard(peer.port(), {{"commandMode", "HEX"}, {"sendFrameTemplateId", "t"}, {"sendIntervalMs", 200}}), 800, 600);
        // The frame is the header AA followed by field "v" as two bytes, high byte first, which
        // makes the fixed length of 3. Value 1 gives AA 00 01 and value 2 gives AA 00 02.
        project.frameTemplates = QJsonObject{
            {"t", QJsonObject{{"name", "T"},
                              {"parser", "hex"},
                              {"parserConfig", QJsonObject{{"header", "AA"}, {"footer", ""}, {"fixedLength", 3},
                                                           {"fields", QJsonArray{QJsonArray{"v", 0, 2, "uint16"}}}}}}}};
        CardRun run;
        run.start(project);
        QVERIFY(connectTcp(run));
        QVERIFY(peer.waitForClient());
        auto *card = run.card<DataSendCardWidget>("send");
        QVERIFY(card);
        QVERIFY(!card->fieldsButtonWidget()->isHidden());
        QCOMPARE(card->inputLine()->placeholderText(), QStringLiteral("输入 HEX 载荷…"));
        QWidget *window = card->window();
        // The helper answers only a visible dialog, so the window has to be on screen before the
        // field button is clicked.
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));

        QString okText;
        // Armed before the click, because the click has to return with the dialog already
        // answered: okText is compared right after it.
        answerFieldsDialog(window, "1", "", &okText);
        card->fieldsButtonWidget()->click();
        QCOMPARE(okText, QStringLiteral("开始周期发送"));
        QTRY_VERIFY_WITH_TIMEOUT(peer.received().count(QByteArray::fromHex("AA0001")) >= 2, 5000);
        QTRY_COMPARE(card->fieldsButtonWidget()->text(), QStringLiteral("编辑发送字段…"));
        // The field button has to stay usable during the run, otherwise the second half of the
        // test could not open the dialog.
        QVERIFY(card->fieldsButtonWidget()->isEnabled());

        answerFieldsDialog(window, "2", "", &okText);
        card->fieldsButtonWidget()->click();
        // The accept button now reads 应用, since sending already runs and accepting only changes
        // the values.
        QCOMPARE(okText, QStringLiteral("应用"));
        QCOMPARE(card->confirmedFieldValues().value("v").toVariant().toString(), QStringLiteral("2"));
        // The older AA 00 01 frames are still in the peer's buffer, so the test looks for the new
        // frame inside it and does not compare the whole.
        QTRY_VERIFY_WITH_TIMEOUT(peer.received().contains(QByteArray::fromHex("AA0002")), 5000);
        card->sendButtonWidget()->click();
        QTRY_COMPARE(card->fieldsButtonWidget()->text(), QStringLiteral("按字段发送…"));
    }

    // Sends one frame from the input line through the CAN card and listens with a second backend
    // on the same virtual bus.
    void aCanFrameGoesToTheNamedChannel()
    {
        // A new random bus name for each run keeps frames of other runs away, which would upset
        // the count of one below.
        const QString bus = QStringLiteral("send-") + QUuid::createUuid().toString(QUuid::Id128);
        // "CAN0" is the id by which the send card's commandEndpoint picks the channel. The bus
        // name is a separate value, shared with the receiver.
        const QJsonArray channels{QJsonObject{{"id", "CAN0"}, {"channel", bus}}};
        CardRun run;
        run.start(QJsonArray{
            cardNode("can", "CanConfigCard", {{"defaultAdapter", "虚拟 CAN"}, {"canChannels", channels}}),
            cardNode("send", "DataSendCard", {{"commandMode", "CAN"}, {"commandTargetId", "can"}, {"commandEndpoint", "CAN0"}})});
        auto *can = run.card<CanConfigCardWidget>("can");
        QVERIFY(can);
        can->connectChannel(0);
        QTRY_COMPARE_WITH_TIMEOUT(can->channelState(0), 2, 5000);

        CanSettings settings;
        settings.adapter = QStringLiteral("虚拟 CAN");
        settings.channel = bus;
        QString error;
        std::unique_ptr<CanBackend> receiver = CanBackend::create(settings.adapter, &error);
        // The null check comes first, so open() is not called when no backend could be created.
        // The error text is printed in either case.
        QVERIFY2(receiver && receiver->open(settings, &error), qPrintable(error));
        QList<CanFrame> heard;
        QObject::connect(receiver.get(), &CanBackend::framesReceived, receiver.get(),
                         [&heard](const QList<CanFrame> &frames) { heard.append(frames); });

        auto *card = run.card<DataSendCardWidget>("send");
        QVERIFY(card->optionsRowWidget()->isHidden());
        // The part before # is the identifier in HEX, so 123 means 0x123 and not decimal 123. The
        // rest is the payload, here the two bytes 01 and 02.
        enterLine(card, "123#0102");
        // Frames come in through the event loop. The list must hold one before first() is called
        // below.
        QTRY_COMPARE_WITH_TIMEOUT(heard.size(), 1, 5000);
        QCOMPARE(heard.first().id, 0x123u);
        QCOMPARE(heard.first().data, QByteArray::fromHex("0102"));
    }
};

TMSL_TEST_MAIN(TstDataSendCard)
#include "tst_data_send_card.moc"
