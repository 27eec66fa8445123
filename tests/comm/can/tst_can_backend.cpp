/*
 * Checks the CAN driver interface, the factory that makes a driver from an adapter name, and the
 * adapter helpers for timing text, channel lists and the SocketCAN set-up command. No bus is
 * opened: a stub fires the signals, and the factory's drivers are examined while closed. Each
 * _data slot fills a table, and Qt Test runs the slot of the same name once for each row. The
 * factory rows for PCAN and ZLG expect the refusals of a Linux build. Several tests preset an
 * error text to "untouched", which shows whether a call wrote to it.
 */
#include "comm/can/can_backend.h"
#include "comm/can/socketcan_backend.h"
#include "comm/links/serial_link.h"
#include "tests/comm/support/can_settings_rows.h"
#include "tests/support/test_main.h"

#include <QSequentialIterable>
#include <QThread>

using namespace tmsl;

namespace {

// The interface alone, with signals a test can fire.
class EmittingBackend : public CanBackend {
    Q_OBJECT
public:
    // The overrides give fixed answers, because the tests use this class only for what the base
    // class brings: its signals and its transmit state.
    bool open(const CanSettings &, QString *) override { return true; }
    void close() override {}
    bool isOpen() const override { return true; }
    bool send(const CanFrame &, QString *) override { return true; }
    QString description() const override { return {}; }

    // Emits in the caller's thread, frames first. Over a blocking connection the frame slot has
    // therefore returned before the state signal goes out.
    void fire(const QList<CanFrame> &frames, CanBusState state)
    {
        Q_EMIT framesReceived(frames);
        Q_EMIT busStateChanged(state);
    }
};

// Fills in the timing fields and leaves every other setting at its default.
CanSettings timingSettings(quint32 bitrate, double samplePoint, bool fd, quint32 dataBitrate, double dataSamplePoint,
                     bool autoRecover)
{
    CanSettings s;
    s.bitrate = bitrate;
    s.samplePoint = samplePoint;
    s.fd = fd;
    s.dataBitrate = dataBitrate;
    s.dataSamplePoint = dataSamplePoint;
    s.autoRecover = autoRecover;
    return s;
}

} // namespace

// Lets std::optional<bool> serve as a test column. The macro belongs outside any namespace and
// ahead of the first use of the type.
Q_DECLARE_METATYPE(std::optional<bool>)

class TestCanBackend : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void busStateTexts_data();
    void busStateTexts();
    void busOffTextIsTheOneRefusal();
    void everyDriverStartsWithItsOwnTransmitState();
    void signalsCrossThreadsQueued();
    void frameListsAreIterableSequences();
    void timingOverrides_data();
    void timingOverrides();
    void socketCanCommand_data();
    void socketCanCommand();
    void factoryChoosesByExactName_data();
    void factoryChoosesByExactName();
    void factoryWritesNothingWithoutErrorText();
    void channelsByAdapter_data();
    void channelsByAdapter();
    void channelsAreTheSerialPortsAndInterfaces();
};

void TestCanBackend::busStateTexts_data()
{
    // The rows -1 and 4 lie just outside the four states with a text and expect a null string.
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("-1") << -1 << QString();
    QTest::newRow("0") << 0 << QStringLiteral("正常");
    QTest::newRow("1") << 1 << QStringLiteral("错误警告");
    QTest::newRow("2") << 2 << QStringLiteral("错误被动");
    QTest::newRow("3") << 3 << QStringLiteral("总线关闭");
    QTest::newRow("4") << 4 << QString();
}

void TestCanBackend::busStateTexts()
{
    QFETCH(int, value);
    QFETCH(QString, text);
    const QString result = canBusStateText(CanBusState(value));
    QCOMPARE(result, text);
    // QCOMPARE treats a null and an empty QString as equal, so the null result for an unknown
    // state needs a check of its own.
    QCOMPARE(result.isNull(), text.isNull());
}

void TestCanBackend::busOffTextIsTheOneRefusal()
{
    QCOMPARE(CanBackend::busOffSendError(), QStringLiteral("CAN 总线关闭，未发送报文"));
}

void TestCanBackend::everyDriverStartsWithItsOwnTransmitState()
{
    EmittingBackend first;
    EmittingBackend second;
    // A new driver already has a state, and two drivers do not share one until they are told to;
    // otherwise bus-off on one would show on the other.
    QVERIFY(first.transmitState());
    QVERIFY(first.transmitState() != second.transmitState());
    QVERIFY(!first.transmitState()->closing && !first.transmitState()->busOff);
    QCOMPARE(first.transmitState()->busOffCount.load(), quint64(0));
    QVERIFY(first.parent() == nullptr);

    // After this both drivers hold the same object, so what is recorded through one is seen
    // through the other.
    auto shared = std::make_shared<CanTransmitState>();
    first.setTransmitState(shared);
    second.setTransmitState(shared);
    QCOMPARE(first.transmitState(), second.transmitState());
    // Passing null must leave the earlier state in place, so that transmitState() still has an
    // object to return.
    first.setTransmitState(nullptr);
    QCOMPARE(first.transmitState(), shared);
}

void TestCanBackend::signalsCrossThreadsQueued()
{
    EmittingBackend driver;
    QThread worker;
    worker.start();
    QObject receiver;
    // The receiver has to live in the worker before anything is fired: a blocking connection to an
    // object in the emitting thread would deadlock.
    receiver.moveToThread(&worker);

    // The slots write these locals from the worker. The blocking connection holds the test thread
    // until each slot returns, so the writes are finished before the values are read. With a plain
    // queued connection, quit() could end the worker's loop before delivery.
    QList<CanFrame> received;
    CanBusState state = CanBusState::Normal;
    QThread *deliveredOn = nullptr;
    connect(&driver, &CanBackend::framesReceived, &receiver, [&](const QList<CanFrame> &frames) {
        received = frames;
        deliveredOn = QThread::currentThread();
    }, Qt::BlockingQueuedConnection);
    connect(&driver, &CanBackend::busStateChanged, &receiver, [&](CanBusState s) { state = s; },
            Qt::BlockingQueuedConnection);

    CanFrame frame;
    // 0x18FEF100 is above 0x7FF, the largest 11-bit identifier, so the frame has to be marked as
    // extended.
    frame.id = 0x18FEF100;
    frame.extended = true;
    frame.data = QByteArray::fromHex("0102");
    frame.monotonicMs = 42;
    driver.fire({frame}, CanBusState::ErrorPassive);
    // The thread must have ended before the locals go out of scope, since destroying a QThread
    // that is still running aborts the program.
    worker.quit();
    worker.wait();

    // Shows that the slot ran in the receiver's thread and not in the one that emitted.
    QCOMPARE(deliveredOn, &worker);
    QCOMPARE(received.size(), 1);
    QCOMPARE(received.first().id, 0x18FEF100u);
    QCOMPARE(received.first().data, QByteArray::fromHex("0102"));
    QCOMPARE(received.first().monotonicMs, qint64(42));
    QCOMPARE(state, CanBusState::ErrorPassive);
}

void TestCanBackend::frameListsAreIterableSequences()
{
    EmittingBackend driver; // registers the meta-types
    QList<CanFrame> frames(3);
    // Only the last of the three frames gets an identifier, so reading it back at index 2 shows
    // that both order and content survive the conversion.
    frames[2].id = 0x7FF;
    const QVariant value = QVariant::fromValue(frames);
    QVERIFY(value.canConvert<QSequentialIterable>());
    const auto iterable = value.value<QSequentialIterable>();
    QCOMPARE(iterable.size(), 3);
    QCOMPARE(iterable.at(2).value<CanFrame>().id, 0x7FFu);
    // Looking a type up by name works only once it has been registered, which a build that merely
    // knows the type at compile time does not prove.
    QVERIFY(QMetaType::fromName("tmsl::CanBusState").isValid());
}

void TestCanBackend::timingOverrides_data()
{
    QTest::addColumn<QString>("adapter");
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<bool>>("result");
    // An empty optional is a third answer beside true and false: the text overrides nothing. It is
    // expected for blank text and for adapters that take no timing text.
    const std::optional<bool> none;
    for (const char *adapter : {"ZLG", "PCAN", "SocketCAN", "slcan"})
        QTest::addRow("blank %s", adapter) << QString::fromUtf8(adapter) << QStringLiteral("   ") << none;
    // For ZLG any text that is not blank gives true, even "x". For PCAN true needs a second group
    // after the semicolon, as in "8,15,4,4;2,14,5,5"; one group alone, or text that cannot be
    // parsed, gives false.
    QTest::newRow("ZLG any text") << QStringLiteral("ZLG") << QStringLiteral("x") << std::optional<bool>(true);
    QTest::newRow("ZLG one group") << QStringLiteral("ZLG") << QStringLiteral("1,13,2,1") << std::optional<bool>(true);
    QTest::newRow("PCAN nominal only") << QStringLiteral("PCAN") << QStringLiteral("1,13,2,1") << std::optional<bool>(false);
    QTest::newRow("PCAN with data phase")
        << QStringLiteral("PCAN") << QStringLiteral("8,15,4,4;2,14,5,5") << std::optional<bool>(true);
    QTest::newRow("PCAN unparsable") << QStringLiteral("PCAN") << QStringLiteral("x") << std::optional<bool>(false);
    QTest::newRow("SocketCAN") << QStringLiteral("SocketCAN") << QStringLiteral("1,13,2,1") << none;
    QTest::newRow("virtual") << QStringLiteral("虚拟 CAN") << QStringLiteral("1,13,2,1") << none;
}

void TestCanBackend::timingOverrides()
{
    QFETCH(QString, adapter);
    QFETCH(QString, text);
    QFETCH(std::optional<bool>, result);
    QCOMPARE(CanAdapter::timingOverrides(adapter, text), result);
}

void TestCanBackend::socketCanCommand_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<CanSettings>("settings");
    QTest::addColumn<QString>("command");
    // Carries a data bitrate although fd is off, so the rows using it also show that the dbitrate,
    // dsample-point and fd parts stay out of a classic CAN command.
    const CanSettings plain = timingSettings(500000, 0.875, false, 2000000, 0.75, false);
    QTest::newRow("FD with recovery") << QStringLiteral("can0") << timingSettings(500000, 0.875, true, 2000000, 0.75, true)
                                      << QStringLiteral("sudo ip link set can0 up type can bitrate 500000 sample-point "
                                                        "0.875 dbitrate 2000000 dsample-point 0.75 fd on restart-ms 1000");
    // An empty name falls back to can0, which leaves a command that can still be run.
    QTest::newRow("empty name") << QString() << plain
                                << QStringLiteral("sudo ip link set can0 up type can bitrate 500000 sample-point 0.875");
    QTest::newRow("recovery only") << QStringLiteral("can1") << timingSettings(250000, 0.8, false, 0, 0, true)
                                   << QStringLiteral("sudo ip link set can1 up type can bitrate 250000 sample-point 0.8 "
                                                     "restart-ms 1000");
    // A sample point of 1 is written as "1", without trailing zeros. With recovery off, no
    // restart-ms part follows "fd on".
    QTest::newRow("whole sample point") << QStringLiteral("can0") << timingSettings(125000, 1, true, 1000000, 0.8, false)
                                        << QStringLiteral("sudo ip link set can0 up type can bitrate 125000 sample-point 1 "
                                                          "dbitrate 1000000 dsample-point 0.8 fd on");
    QTest::newRow("vcan0") << QStringLiteral("vcan0") << plain
                           << QStringLiteral("sudo ip link set vcan0 up type can bitrate 500000 sample-point 0.875");
    // Letters, digits, underscore, dot and hyphen need no quoting. The rows below hold characters
    // that the shell would interpret, and expect the name in single quotes, where it stays one
    // literal word.
    QTest::newRow("plain punctuation") << QStringLiteral("can_1.a-b") << plain
                                       << QStringLiteral("sudo ip link set can_1.a-b up type can bitrate 500000 "
                                                         "sample-point 0.875");
    QTest::newRow("blank inside") << QStringLiteral("can 0") << plain
                                  << QStringLiteral("sudo ip link set 'can 0' up type can bitrate 500000 sample-point 0.875");
    QTest::newRow("command in the name") << QStringLiteral("a;rm -rf ~") << plain
                                         << QStringLiteral("sudo ip link set 'a;rm -rf ~' up type can bitrate 500000 "
                                                           "sample-point 0.875");
    // A single quote cannot stand inside single quotes, so the text is closed, an escaped quote is
    // added and the text is opened again: it's becomes 'it'\''s'.
    QTest::newRow("quote in the name") << QStringLiteral("it's") << plain
                                       << QStringLiteral("sudo ip link set 'it'\\''s' up type can bitrate 500000 "
                                                         "sample-point 0.875");
    QTest::newRow("substitution") << QStringLiteral("$(reboot)") << plain
                                  << QStringLiteral("sudo ip link set '$(reboot)' up type can bitrate 500000 "
                                                    "sample-point 0.875");
    // With chained QString::arg calls, a "%2" brought in by the name would be replaced by a later
    // argument. The row expects it to come through unchanged.
    QTest::newRow("placeholder in the name") << QStringLiteral("%2") << plain
                                             << QStringLiteral("sudo ip link set '%2' up type can bitrate 500000 "
                                                               "sample-point 0.875");
}

void TestCanBackend::socketCanCommand()
{
    QFETCH(QString, name);
    QFETCH(CanSettings, settings);
    QFETCH(QString, command);
    QCOMPARE(CanAdapter::socketCanCommand(name, settings), command);
}

void TestCanBackend::factoryChoosesByExactName_data()
{
    QTest::addColumn<QString>("adapter");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("error");
    // Stands in the description column of the rows that expect a refusal, where there is no driver
    // to describe.
    const QString made;
    QTest::newRow("PCAN") << QStringLiteral("PCAN") << made
                          << QStringLiteral("Linux 上请用 SocketCAN 连接 PEAK 适配器（内核自带 peak_usb 驱动）");
    QTest::newRow("ZLG") << QStringLiteral("ZLG") << made << QStringLiteral("ZLG 适配器只支持 Windows");
    // For SocketCAN and slcan this column only tells the test which class to expect; the closed
    // driver's own description is empty.
    QTest::newRow("SocketCAN") << QStringLiteral("SocketCAN") << QStringLiteral("SocketCAN") << QString();
    QTest::newRow("slcan") << QStringLiteral("slcan") << QStringLiteral("slcan") << QString();
    QTest::newRow("virtual") << QStringLiteral("虚拟 CAN") << QStringLiteral("虚拟 CAN 回环") << QString();
    QTest::newRow("letter case") << QStringLiteral("socketcan") << made
                                 << QStringLiteral("未知的 CAN 适配器: socketcan");
    // The two blanks in the expected text are the message's own and the one from the name, so the
    // name is neither trimmed nor matched loosely.
    QTest::newRow("leading blank") << QStringLiteral(" SocketCAN") << made
                                   << QStringLiteral("未知的 CAN 适配器:  SocketCAN");
    QTest::newRow("pcan lower case") << QStringLiteral("pcan") << made << QStringLiteral("未知的 CAN 适配器: pcan");
    QTest::newRow("empty") << QString() << made << QStringLiteral("未知的 CAN 适配器: ");
    QTest::newRow("x") << QStringLiteral("x") << made << QStringLiteral("未知的 CAN 适配器: x");
}

void TestCanBackend::factoryChoosesByExactName()
{
    QFETCH(QString, adapter);
    QFETCH(QString, description);
    QFETCH(QString, error);
    QString text = QStringLiteral("untouched");
    const std::unique_ptr<CanBackend> driver = CanBackend::create(adapter, &text);
    if (error.isEmpty()) {
        QVERIFY(driver);
        QCOMPARE(text, QStringLiteral("untouched"));
        // The unique_ptr is the only owner; a QObject parent would delete the driver a second
        // time.
        QVERIFY(driver->parent() == nullptr);
        QVERIFY(!driver->isOpen());
        // The kind of driver shows in what it refuses or calls itself; none of them is open.
        if (description == QStringLiteral("虚拟 CAN 回环")) {
            QCOMPARE(driver->description(), description);
            QString sendError;
            // Sending on a closed driver has to fail with a reason, not drop the frame silently.
            QVERIFY(!driver->send(CanFrame(), &sendError));
            QCOMPARE(sendError, QStringLiteral("CAN 未连接"));
        } else {
            // A closed driver of these two kinds has no description yet, so the class name from
            // the meta-object tells them apart.
            QVERIFY(driver->description().isEmpty());
            QCOMPARE(QString::fromLatin1(driver->metaObject()->className()),
                     description == QStringLiteral("slcan") ? QStringLiteral("tmsl::SlcanBackend")
                                                            : QStringLiteral("tmsl::SocketCanBackend"));
        }
    } else {
        QVERIFY(!driver);
        QCOMPARE(text, error);
    }
}

void TestCanBackend::factoryWritesNothingWithoutErrorText()
{
    // The error text is optional, whether left out or passed as null, so neither kind of refusal
    // may write through the pointer. The last line covers the successful path.
    QVERIFY(!CanBackend::create(QStringLiteral("PCAN")));
    QVERIFY(!CanBackend::create(QStringLiteral("x"), nullptr));
    QVERIFY(CanBackend::create(QStringLiteral("虚拟 CAN")));
}

void TestCanBackend::channelsByAdapter_data()
{
    QTest::addColumn<QString>("adapter");
    // "Slcan" differs from the real name only in its capital, so it counts as unknown. Unknown and
    // empty names give an empty list without an error, just as the adapters here that list no
    // channels do.
    for (const char *adapter : {"ZLG", "PCAN", "虚拟 CAN", "x", "", "Slcan"})
        QTest::addRow("%s", adapter) << QString::fromUtf8(adapter);
}

void TestCanBackend::channelsByAdapter()
{
    QFETCH(QString, adapter);
    QString text = QStringLiteral("untouched");
    QVERIFY(CanAdapter::channels(adapter, &text).isEmpty());
    QCOMPARE(text, QStringLiteral("untouched"));
}

void TestCanBackend::channelsAreTheSerialPortsAndInterfaces()
{
    QString text = QStringLiteral("untouched");
    // The ports depend on the machine, so the expected names come from SerialLink itself. The test
    // also holds where there are none, and it compares the order as well.
    const QList<CanChannel> channels = CanAdapter::channels(QStringLiteral("slcan"), &text);
    QCOMPARE(text, QStringLiteral("untouched"));
    QStringList names;
    for (const CanChannel &channel : channels) {
        QCOMPARE(channel.label, channel.name);
        names.append(channel.name);
    }
    QCOMPARE(names, SerialLink::availablePorts());

    names.clear();
    // Only names are compared for the interfaces; unlike the slcan part, nothing is required of
    // their labels.
    for (const CanChannel &channel : CanAdapter::channels(QStringLiteral("SocketCAN"), &text))
        names.append(channel.name);
    QStringList interfaces;
    for (const CanChannel &channel : SocketCanBackend::channels())
        interfaces.append(channel.name);
    QCOMPARE(names, interfaces);
    QCOMPARE(text, QStringLiteral("untouched"));
}

// The moc include that follows is needed because the Q_OBJECT classes are defined in this source
// file, so their meta-object code has to be compiled along with it.
TMSL_TEST_GUILESS_MAIN(TestCanBackend)
#include "tst_can_backend.moc"
