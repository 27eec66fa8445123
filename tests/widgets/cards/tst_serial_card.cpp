// The serial card against real ports: socat pty pairs, libmodbus on the far end (as slave and as
// master), and the project's virtual serial pair; plus its port choice on the design canvas.
#include "widgets/cards/link_cards.h"

#include "comm/links/serial_link.h"
#include "comm/modbus/modbus_slave.h"
#include "core/protocol/message.h"
#include "kit/button/button.h"
#include "kit/combo/combo_box.h"
#include "kit/label/label.h"
#include "tests/support/modbus_client_peer.h"
#include "tests/support/modbus_peer.h"
#include "tests/support/socat_pair.h"
#include "tests/support/test_main.h"
#include "tests/widgets/cards/card_fixture.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// Looks for the program in PATH. The tests that need pty pairs skip themselves without it, while
// those on virtual ports run everywhere.
bool haveSocat()
{
    return !QStandardPaths::findExecutable(QStringLiteral("socat")).isEmpty();
}

// Adds the port to the card's choice (the system list leaves ptys out) and selects it.
void choosePort(SerialConfigCardWidget *card, const QString &port)
{
    LumoraQt::ComboBox *box = card->portChoice();
    // Searches by item data, the raw port name, since the visible text is a label made from it. A
    // port already listed is reused and not added twice.
    int index = box->findData(port);
    if (index < 0) {
        box->addItem(SerialLink::portLabel(port), QIcon(), port);
        // A new item goes to the end: added to an empty box it makes count() 1 and the index 0.
        index = box->count() - 1;
    }
    box->setCurrentIndex(index);
}

// Presses the card's connect button and waits until the card shows itself connected.
bool connectCard(SerialConfigCardWidget *card)
{
    // The button is a toggle, so call this on an idle card; on a connected one the click would
    // close the port.
    card->connectButtonWidget()->click();
    // The wait keeps the event loop running, which the link needs to report back. It gives false
    // after five seconds.
    return QTest::qWaitFor([card] { return card->isConnectedUi(); }, 5000);
}

} // namespace

// Each test builds its own card, either alone from the factory or inside a CardRun. Connecting
// tests use the second, since notices, the hub and the Modbus poller come with the run.
class TstSerialCard : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void virtualPortsHaveNoLineSettings();
    void refreshKeepsAPresentPortAndClearsAVanishedOne();
    void choicesAreNeverWrittenIntoTheProperties();
    void linesArriveAndCommandsLeaveThroughThePort();
    void aLostDeviceGivesOneNoticeAndTheIdleStatus();
    void missingPortAndFailedOpenAreReported();
    void modbusMasterShowsThePollerStatus();
    void simulatedSlaveAnswersAnExternalMaster();
    void virtualPairWaitsForTheOtherSide();
    void aParserThatCannotBeMadeStopsTheConnect();
};

// Baud rate, frame and flow control mean nothing to a virtual port, so choosing one locks them and
// choosing a device path frees them. Nothing is opened here, so the device path need not exist.
void TstSerialCard::virtualPortsHaveNoLineSettings()
{
    WidgetFactoryScope factory;
    std::unique_ptr<HmiWidget> widget(createHmiWidget("SerialConfigCard", QJsonObject(), nullptr, {}));
    auto *card = qobject_cast<SerialConfigCardWidget *>(widget.get());
    QVERIFY(card);
    card->refreshPortsButton()->click();
    choosePort(card, "virtual:A");
    QVERIFY(card->portChoice()->isEnabled());
    QVERIFY(!card->baudChoice()->isEnabled());
    QVERIFY(!card->frameRowWidget()->isEnabled());
    QVERIFY(!card->flowChoice()->isEnabled());
    choosePort(card, "/dev/ttyS_tmsl_real");
    QVERIFY(card->baudChoice()->isEnabled());
    QVERIFY(card->frameRowWidget()->isEnabled());
    QVERIFY(card->flowChoice()->isEnabled());
}

// Refreshing rebuilds the list and then looks for the earlier choice in it. The configured
// virtual:B is found again and stays selected; the made-up device is not, so the selection becomes
// empty.
void TstSerialCard::refreshKeepsAPresentPortAndClearsAVanishedOne()
{
    WidgetFactoryScope factory;
    std::unique_ptr<HmiWidget> widget(
        createHmiWidget("SerialConfigCard", QJsonObject{{"defaultPortName", "virtual:B"}}, nullptr, {}));
    auto *card = qobject_cast<SerialConfigCardWidget *>(widget.get());
    QVERIFY(card);
    // The design face holds the configured port alone.
    QCOMPARE(card->portChoice()->count(), 1);
    QCOMPARE(card->portChoice()->currentText(), SerialLink::portLabel("virtual:B"));

    card->refreshPortsButton()->click();
    QVERIFY(card->portChoice()->findData("virtual:A") >= 0);
    QCOMPARE(selectedValue(card->portChoice()), QStringLiteral("virtual:B"));

    choosePort(card, "/dev/tmsl-vanished");
    card->refreshPortsButton()->click();
    // Index -1 means no selection. Falling back to the first item instead would quietly point the
    // card at another port.
    QCOMPARE(card->portChoice()->currentIndex(), -1);
    QCOMPARE(card->portChoice()->placeholderText(), QStringLiteral("选择串口"));
    // Confirms that the placeholder is what the box really shows, not merely that its text is set.
    QVERIFY(card->portChoice()->isPlaceholderText());
}

// What the user picks during a run lives in the boxes alone. The snapshot taken before the choices
// must still equal the properties after them.
void TstSerialCard::choicesAreNeverWrittenIntoTheProperties()
{
    CardRun run;
    run.start(QJsonArray{cardNode("card", "SerialConfigCard", {{"defaultPortName", "virtual:A"}})});
    auto *card = run.card<SerialConfigCardWidget>("card");
    QVERIFY(card);
    const QJsonObject before = card->properties();
    choosePort(card, "virtual:B");
    selectValue(card->baudChoice(), "9600");
    selectValue(card->parserChoice(), "hex");
    QCOMPARE(card->properties(), before);
    // A run's apply keeps the chosen port.
    card->setProperties(before);
    // The properties just applied still name virtual:A, so the choice B surviving shows that
    // applying them does not reset the box.
    QCOMPARE(selectedValue(card->portChoice()), QStringLiteral("virtual:B"));
}

// Sends one line each way through a real pty: text written at the far end becomes a message on the
// hub, and a command sent through the hub arrives as bytes.
void TstSerialCard::linesArriveAndCommandsLeaveThroughThePort()
{
    if (!haveSocat())
        QSKIP("socat is not installed");
    SocatPair pair;
    QString reason;
    QVERIFY2(pair.start(&reason), qPrintable(reason));

    CardRun run;
    run.start(QJsonArray{cardNode("card", "SerialConfigCard", {{"defaultParser", "line"}})});
    auto *card = run.card<SerialConfigCardWidget>("card");
    QVERIFY(card);
    choosePort(card, pair.deviceA());
    QVERIFY(connectCard(card));
    QCOMPARE(card->shownStatusText(), card->serialLink()->description());
    QCOMPARE(card->statusLabelWidget()->text(), card->serialLink()->description());
    // While the port is open its settings are locked; the button stays enabled as the way to close
    // it.
    QVERIFY(!card->portChoice()->isEnabled());
    QVERIFY(!card->baudChoice()->isEnabled());
    QVERIFY(card->connectButtonWidget()->isEnabled());
    QCOMPARE(card->connectButtonWidget()->text(), QStringLiteral("断开"));

    // The far end, read without blocking.
    const int device = ::open(pair.deviceB().toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    QVERIFY(device >= 0);
    // A failed QVERIFY returns from the test at once, so the descriptor is closed by a guard and
    // not by a last statement.
    const auto closeDevice = qScopeGuard([device] { ::close(device); });
    // The spy has to exist before the bytes are written, or a quick message could pass unseen.
    QSignalSpy messages(run.hub(), &CommHub::messageReceived);
    // Nine bytes: "temp=" is five, "253" three, the newline one. The newline completes the line
    // for the parser.
    QCOMPARE(::write(device, "temp=253\n", 9), ssize_t(9));
    QTRY_VERIFY_WITH_TIMEOUT(!messages.isEmpty(), 5000);
    const auto message = messages.first().at(0).value<Message>();
    const auto source = messages.first().at(1).value<DataSource>();
    // The line parser splits at the equals sign into the key temp and the value 253, compared here
    // as text.
    QCOMPARE(message.value("temp").toString(), QStringLiteral("253"));
    // Messages carry the id of the card they came through, and the route of the command below
    // names that same id.
    QCOMPARE(source.linkId, QStringLiteral("card"));

    QCOMPARE(run.hub()->send(QByteArray("set=1\n"), nullptr, DataRoute{"card", {}}), 1);
    QByteArray received;
    // The command may arrive in pieces, so the bytes are collected across attempts. A read without
    // data returns at once, and qWaitFor handles events between attempts so that the link can
    // write.
    QVERIFY(QTest::qWaitFor([&] {
        char buffer[256];
        const ssize_t got = ::read(device, buffer, sizeof buffer);
        if (got > 0)
            received.append(buffer, got);
        return received.contains("set=1\n");
    }, 5000));

    // The button closes again.
    card->connectButtonWidget()->click();
    QTRY_VERIFY(!card->isConnectedUi());
    QCOMPARE(card->shownStatusText(), QStringLiteral("未连接"));
    QVERIFY(card->portChoice()->isEnabled());
}

// Stopping socat removes the device under an open port. The card has to fall back to idle and tell
// the user once, however many errors the port raises on the way.
void TstSerialCard::aLostDeviceGivesOneNoticeAndTheIdleStatus()
{
    if (!haveSocat())
        QSKIP("socat is not installed");
    SocatPair pair;
    QString reason;
    QVERIFY2(pair.start(&reason), qPrintable(reason));
    CardRun run;
    run.start(QJsonArray{cardNode("card", "SerialConfigCard", {{"defaultParser", "line"}})});
    auto *card = run.card<SerialConfigCardWidget>("card");
    QVERIFY(card);
    choosePort(card, pair.deviceA());
    QVERIFY(connectCard(card));

    pair.stop();
    QTRY_VERIFY_WITH_TIMEOUT(!card->isConnectedUi(), 5000);
    QCOMPARE(card->shownStatusText(), QStringLiteral("未连接"));
    // The card is idle already; the extra time lets a late second error arrive before the notices
    // are counted.
    QTest::qWait(200);
    int errors = 0;
    for (const RecordedNotice &notice : run.notices) {
        // Counts by title, so an unrelated notice does not disturb the result.
        if (notice.title == QStringLiteral("串口错误")) {
            ++errors;
            QCOMPARE(notice.level, QStringLiteral("错误"));
            QCOMPARE(notice.durationMs, 4000);
        }
    }
    QCOMPARE(errors, 1);
}

// Goes through three connects: no port chosen, a port that cannot be opened, and a virtual port
// with an unusable baud rate, which still opens.
void TstSerialCard::missingPortAndFailedOpenAreReported()
{
    CardRun run;
    run.start(QJsonArray{cardNode("card", "SerialConfigCard", {{"defaultBaud", "115200"}})});
    auto *card = run.card<SerialConfigCardWidget>("card");
    QVERIFY(card);

    card->portChoice()->setCurrentIndex(-1);
    card->connectButtonWidget()->click();
    card->connectButtonWidget()->click();
    // Two clicks give two notices: this reminder is repeated on each attempt, and the second one
    // is examined.
    QCOMPARE(run.notices.size(), 2);
    QCOMPARE(run.notices.at(1).title, QStringLiteral("提示"));
    QCOMPARE(run.notices.at(1).text, QStringLiteral("请先选择串口"));
    QCOMPARE(run.notices.at(1).level, QStringLiteral("警告"));
    QCOMPARE(run.notices.at(1).durationMs, 2000);

    // Emptied so that the next count covers the failed open alone.
    run.notices.clear();
    choosePort(card, "/dev/tmsl-no-such-port");
    card->connectButtonWidget()->click();
    QCOMPARE(run.notices.size(), 1);
    QCOMPARE(run.notices.first().title, QStringLiteral("打开串口失败"));
    QVERIFY(!run.notices.first().text.isEmpty());
    QCOMPARE(run.notices.first().durationMs, 4000);
    QVERIFY(!card->isConnectedUi());

    // A baud item whose data is not a number reaches the link as 0.
    card->baudChoice()->addItem("fast", QIcon(), "fast");
    card->baudChoice()->setCurrentIndex(card->baudChoice()->count() - 1);
    choosePort(card, "virtual:A");
    card->connectButtonWidget()->click();
    // The bad rate does not stop a virtual port, which has no line settings. Nothing has opened
    // virtual:B, so the status is still waiting for the other side.
    QTRY_VERIFY(card->isConnectedUi());
    QCOMPARE(card->serialLink()->settings().baudRate, 0);
    QCOMPARE(card->shownStatusText(), QStringLiteral("等待另一端"));
}

// The card polls a libmodbus slave at the far end, and its status becomes the link's description
// followed by the poller's own status.
void TstSerialCard::modbusMasterShowsThePollerStatus()
{
    if (!haveSocat())
        QSKIP("socat is not installed");
    SocatPair pair;
    QString reason;
    QVERIFY2(pair.start(&reason), qPrintable(reason));
    // Declared after the pair and before the run, so the card goes first, then the slave, and the
    // ports they use last.
    ModbusPeer slave;
    QVERIFY2(slave.startRtu(pair.deviceB(), 1, &reason), qPrintable(reason));

    CardRun run;
    run.start(QJsonArray{cardNode("card", "SerialConfigCard", {{"defaultParser", "modbus"}, {"defaultBaud", "115200"}})});
    auto *card = run.card<SerialConfigCardWidget>("card");
    QVERIFY(card);
    ModbusPoller *poller = run.context()->modbusPoller();
    // The card's link is registered with the poller from the start of the run, before any port is
    // open.
    QCOMPARE(poller->linkCards().size(), 1);
    QCOMPARE(poller->linkCards().first().link.data(), card->serialLink());

    // An idle poller adds nothing.
    poller->setActive(false);
    choosePort(card, pair.deviceA());
    QVERIFY(connectCard(card));
    const QString description = card->serialLink()->description();
    QCOMPARE(card->statusLabelWidget()->text(), description);

    poller->setActive(true);
    QTRY_VERIFY_WITH_TIMEOUT(!poller->status(card->serialLink()).isEmpty(), 5000);
    const QString pollStatus = poller->status(card->serialLink());
    // The poller's status may be ready before the card has redrawn its label, so the label is
    // polled.
    QTRY_COMPARE(card->statusLabelWidget()->text(), description + QStringLiteral(" · ") + pollStatus);
    QCOMPARE(card->stripStatusLabelWidget()->text(), card->statusLabelWidget()->text());
    const QString tip = poller->toolTip(card->serialLink());
    // A tooltip equal to the status would add nothing, so it is left empty; it is set when the
    // poller has more to say.
    QCOMPARE(card->statusLabelWidget()->toolTip(), tip == pollStatus ? QString() : tip);
    // The minimum width is measured from the description alone, so the changing poll status does
    // not push the strip's layout about.
    QCOMPARE(card->stripStatusLabelWidget()->minimumWidth(),
             card->stripStatusLabelWidget()->fontMetrics().horizontalAdvance(description));
}

// The roles are reversed: the card plays the slave and libmodbus is the master that reads and
// writes its registers.
void TstSerialCard::simulatedSlaveAnswersAnExternalMaster()
{
    if (!haveSocat())
        QSKIP("socat is not installed");
    SocatPair pair;
    QString reason;
    QVERIFY2(pair.start(&reason), qPrintable(reason));

    CardRun run;
    run.start(QJsonArray{cardNode("card", "SerialConfigCard",
                                  {{"defaultParser", "modbus"}, {"modbusRole", "从站"}, {"defaultBaud", "115200"},
                                   {"slaveInit", "hr0=10\nhr1=20"}})});
    auto *card = run.card<SerialConfigCardWidget>("card");
    QVERIFY(card);
    // The simulated slave exists as soon as the run starts, before the port is opened.
    QVERIFY(card->simulatedSlave());
    choosePort(card, pair.deviceA());
    QVERIFY(connectCard(card));

    ModbusClientPeer master;
    QVERIFY2(master.openRtu(pair.deviceB(), &reason), qPrintable(reason));
    master.setSlave(1);
    const ModbusClientPeer::Result read = master.readRegisters(3, 0, 2);
    QVERIFY2(read.ok(), qPrintable(QString::number(read.error)));
    // Two registers from address 0 give the values set by slaveInit, hr0 and hr1.
    QCOMPARE(read.values, (QList<quint16>{10, 20}));
    QVERIFY(master.writeRegister(5, 777).ok());
    // The write lands in the same store that answers reads, in a register slaveInit did not
    // mention.
    QCOMPARE(card->simulatedSlave()->store().value(u"hr", 5), quint16(777));

    const QString description = card->serialLink()->description();
    // One read and one write make two answers.
    QTRY_COMPARE(card->statusLabelWidget()->text(), description + QStringLiteral(" · 从站 1 · 应答 2"));

    // Every connect starts the slave's counters anew.
    master.close();
    card->connectButtonWidget()->click();
    // The card must be seen idle first. The next click would otherwise meet a port still closing,
    // and connectCard() could take the old connection for the new one.
    QTRY_VERIFY(!card->isConnectedUi());
    QVERIFY(connectCard(card));
    QCOMPARE(card->statusLabelWidget()->text(), description + QStringLiteral(" · 从站 1 · 应答 0"));
}

// The header is not valid hex, so no parser can be made from it. The port is a valid virtual one,
// which leaves the parser as the sole reason for the connect to stop, before the link is opened.
void TstSerialCard::aParserThatCannotBeMadeStopsTheConnect()
{
    CardRun run;
    run.start(QJsonArray{cardNode("card", "SerialConfigCard",
                                  {{"defaultPortName", "virtual:A"}, {"defaultParser", "hex"},
                                   {"parserConfig", QJsonObject{{"header", "not hex"}}}})});
    auto *card = run.card<SerialConfigCardWidget>("card");
    QVERIFY(card);
    QCOMPARE(selectedValue(card->portChoice()), QStringLiteral("virtual:A"));
    card->connectButtonWidget()->click();
    QCOMPARE(run.notices.size(), 1);
    QCOMPARE(run.notices.first().title, QStringLiteral("解析模式无效"));
    QCOMPARE(run.notices.first().level, QStringLiteral("错误"));
    QVERIFY(!run.notices.first().text.isEmpty());
    QVERIFY(!card->serialLink()->isConnected());
    QVERIFY(!card->isConnectedUi());
}

// Opens the two ends of the virtual pair one after the other. The first counts as connected on its
// own but reports that it is waiting; opening the second changes the first card's status without a
// click on it.
void TstSerialCard::virtualPairWaitsForTheOtherSide()
{
    CardRun run;
    run.start(QJsonArray{cardNode("a", "SerialConfigCard", {{"defaultPortName", "virtual:A"}}),
                         cardNode("b", "SerialConfigCard", {{"defaultPortName", "virtual:B"}})});
    auto *a = run.card<SerialConfigCardWidget>("a");
    auto *b = run.card<SerialConfigCardWidget>("b");
    QVERIFY(a && b);
    QCOMPARE(selectedValue(a->portChoice()), QStringLiteral("virtual:A"));
    QVERIFY(connectCard(a));
    QCOMPARE(a->shownStatusText(), QStringLiteral("等待另一端"));
    QVERIFY(connectCard(b));
    // Polled, since this card learns of the other side through an event.
    QTRY_COMPARE(a->shownStatusText(), a->serialLink()->description());
    QCOMPARE(b->shownStatusText(), b->serialLink()->description());
    // For a virtual port the description is just the port's label.
    QCOMPARE(a->shownStatusText(), SerialLink::portLabel("virtual:A"));
}

TMSL_TEST_MAIN(TstSerialCard)
#include "tst_serial_card.moc"
