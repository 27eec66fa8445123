// The hub's registry of simulated slaves: their sources, the relayed changes and log lines, the
// start of a run, the route table and what a slave's destruction announces.

#include "comm/comm_hub.h"
#include "comm/modbus/modbus_slave.h"
#include "core/protocol/data_route.h"
#include "core/text/hex_text.h"
#include "tests/comm/support/hub_recorder.h"
#include "tests/support/test_main.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QTest>

#include <memory>

using namespace tmsl;

namespace {

// Slave address 5 with two words in hr and one coil; the other areas are empty.
std::unique_ptr<ModbusSlave> smallSlave(int address = 5)
{
    ModbusSlave::Settings settings;
    settings.slave = address;
    // The initial text sets hr1 alone, so hr0 starts at 0 and a swap of the two words would show
    // in the expected messages.
    const QJsonObject props{{"slaveCoCount", 1}, {"slaveDiCount", 0}, {"slaveHrCount", 2}, {"slaveIrCount", 0},
                            {"slaveInit", "hr1=7"}};
    return std::make_unique<ModbusSlave>(settings, ModbusSlaveStore::fromProperties(props));
}

} // namespace

// Drives a hub through slaves that live in the tests. A recorder built before addModbusSlave also
// sees the "slaves" event; one built after it starts with an empty list, which the exact event
// comparisons rely on. The hub is declared before its slaves, so the slaves are destroyed first
// unless a test deletes one earlier.
class TstCommHubSlaves : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void registrationMakesASlaveSource()
    {
        CommHub hub;
        HubRecorder recorder(&hub);
        auto slave = smallSlave();
        hub.addModbusSlave(slave.get(), QStringLiteral("card1"));
        // Comparing the whole list also shows that registering emits nothing else the recorder
        // listens to.
        QCOMPARE(recorder.events, QStringList{"slaves"});
        const DataSource source = hub.slaveSource(slave.get());
        QCOMPARE(source.linkId, QStringLiteral("card1"));
        QVERIFY(source.streamId != 0);
        QVERIFY(source.endpoint.isEmpty());
        QCOMPARE(source.encoding, QStringLiteral("utf-8"));
        QVERIFY(source.fromModbusSlave);
        QVERIFY(!source.isCan && !source.parsesModbus && source.deviceIdentity.isEmpty());
        // Both slaves answer to address 5, so the differing stream ids must come from the
        // registration and not from the address.
        auto other = smallSlave();
        hub.addModbusSlave(other.get(), QStringLiteral("card2"));
        QVERIFY(hub.slaveSource(other.get()).streamId != source.streamId);
    }

    // One message is due for each area that has entries: the coil gives fc=1 and the two words
    // give fc=3, while the two areas of size 0 give none. Each message arrives as a unit first and
    // then as a plain message, hence four events. The text before the | is empty because no
    // received bytes belong to it.
    void startMessagesArriveOnceEach()
    {
        CommHub hub;
        auto slave = smallSlave();
        hub.addModbusSlave(slave.get(), QStringLiteral("card1"));
        HubRecorder recorder(&hub);
        hub.deliverSlaveStart();
        QCOMPARE(recorder.events, (QStringList{"unit:|slave=5;fc=1;co0=0", "message:slave=5;fc=1;co0=0",
                                               "unit:|slave=5;fc=3;hr0=0;hr1=7", "message:slave=5;fc=3;hr0=0;hr1=7"}));
        for (const DataSource &source : std::as_const(recorder.sources)) {
            QCOMPARE(source.linkId, QStringLiteral("card1"));
            QVERIFY(source.fromModbusSlave);
            QVERIFY(source.endpoint.isEmpty());
            QCOMPARE(source, hub.slaveSource(slave.get()));
        }
    }

    void changesAndLogLinesAreRelayed()
    {
        CommHub hub;
        auto slave = smallSlave();
        hub.addModbusSlave(slave.get(), QStringLiteral("card1"));
        HubRecorder recorder(&hub);
        // Writing one word reports the whole area: hr0 becomes 3 and the untouched hr1=7 is sent
        // along.
        QVERIFY(slave->write(QStringLiteral("hr"), 0, {3}));
        QCOMPARE(recorder.events, (QStringList{"unit:|slave=5;fc=3;hr0=3;hr1=7", "message:slave=5;fc=3;hr0=3;hr1=7"}));
        recorder.clear();
        // Asks slave 05 with function 03 for 0001 word from address 0000. The RTU framing needs
        // the checksum at the end, so it is appended when the request is made.
        const QByteArray request = QByteArray::fromHex("050300000001");
        slave->request(ModbusFraming::Rtu, request + modbusCrc(request), QStringLiteral("127.0.0.1:5020"));
        // One event, because request() logs the received frame only; the line for the reply waits
        // for replied(), which is not called here.
        QCOMPARE(recorder.events.size(), 1);
        QVERIFY(recorder.events.constFirst().startsWith("slaveLog:info|收 05 03"));
        QCOMPARE(recorder.sources.constFirst().endpoint, QStringLiteral("127.0.0.1:5020"));
        QCOMPARE(recorder.sources.constFirst().streamId, hub.slaveSource(slave.get()).streamId);
        // The peer's endpoint belongs to that one log line. The slave's registered source must
        // stay without it, or later messages would carry a stale endpoint.
        QVERIFY(hub.slaveSource(slave.get()).endpoint.isEmpty());
    }

    void logLinesReachWhoeverListensNow_data()
    {
        QTest::addColumn<QString>("history");
        QTest::addColumn<int>("heardByFirst");
        QTest::addColumn<int>("heardBySecond");
        // Who listens to slaveLog before the request: first and second are two listeners.
        QTest::newRow("joined after registration") << "register,first" << 1 << 0;
        // The listener is there before the slave, so registration itself has to notice that
        // slaveLog is already heard.
        QTest::newRow("registered while heard") << "first,register" << 1 << 0;
        QTest::newRow("left") << "register,first,-first" << 0 << 0;
        QTest::newRow("rejoined after leaving") << "register,first,-first,first" << 1 << 0;
        QTest::newRow("one of two left") << "register,first,second,-first" << 0 << 1;
        QTest::newRow("registered after every listener left") << "first,-first,register,second" << 0 << 1;
        // After the hub has lost all its listeners, a new connection must bring the log lines back
        // without registering the slave again.
        QTest::newRow("everything disconnected") << "register,first,second,-all,second" << 0 << 1;
        QTest::newRow("listener destroyed") << "register,first,~first,second" << 0 << 1;
    }
    // Replays the history step by step, then makes one request and one reply. The columns give the
    // counts after the request alone; the total after the reply is checked at the end.
    void logLinesReachWhoeverListensNow()
    {
        QFETCH(QString, history);
        CommHub hub;
        auto slave = smallSlave();
        int heardByFirst = 0;
        int heardBySecond = 0;
        // Held by pointer so that the ~first step can destroy the receiver in the middle of the
        // history, which ends its connection without a disconnect call.
        auto first = std::make_unique<QObject>();
        QObject second;
        QMetaObject::Connection firstConnection;
        for (const QString &step : history.split(u',')) {
            if (step == u"register") {
                hub.addModbusSlave(slave.get(), QStringLiteral("card1"));
            } else if (step == u"first") {
                firstConnection = connect(&hub, &CommHub::slaveLog, first.get(), [&] { ++heardByFirst; });
            } else if (step == u"second") {
                connect(&hub, &CommHub::slaveLog, &second, [&] { ++heardBySecond; });
            } else if (step == u"-first") {
                // disconnect() returns false for a connection that no longer exists, so a history
                // that leaves twice fails here instead of passing unnoticed.
                QVERIFY(disconnect(firstConnection));
            } else if (step == u"~first") {
                first.reset();
            } else if (step == u"-all") {
                // Cuts what is connected to the hub's own signals. Connections from the slave to
                // the hub are not touched.
                hub.disconnect();
            }
        }
        // The hub lets go of an unheard slave once the event loop turns.
        QCoreApplication::processEvents();
        const QByteArray request = QByteArray::fromHex("050300000001");
        const ModbusSlaveAnswer answer = slave->request(ModbusFraming::Rtu, request + modbusCrc(request),
                                                        QStringLiteral("127.0.0.1:5020"), ModbusSlave::Lines::WhenHeard);
        QTEST(heardByFirst, "heardByFirst");
        QTEST(heardBySecond, "heardBySecond");
        // Unheard, the slave does not write the lines at all.
        const bool heard = heardByFirst + heardBySecond > 0;
        QCOMPARE(answer.log.isEmpty(), !heard);
        slave->replied(answer, QStringLiteral("127.0.0.1:5020"));
        // In each heard row exactly one listener is left, so the request brings the total to 1 and
        // the reply to 2. Unheard it stays 0, since the answer carries no log text.
        QCOMPARE(heardByFirst + heardBySecond, heard ? 2 : 0);
    }

    // The second listener connects from inside the handler of the first line. It must miss that
    // line and get the next, so request and reply give three entries, not four.
    void aListenerJoiningWhileALineIsHeardGetsTheNext()
    {
        CommHub hub;
        auto slave = smallSlave();
        hub.addModbusSlave(slave.get(), QStringLiteral("card1"));
        QStringList lines;
        QObject late;
        connect(&hub, &CommHub::slaveLog, this, [&](const QString &text) {
            lines.append(QStringLiteral("first:") + text.left(4));
            if (lines.size() == 1)
                connect(&hub, &CommHub::slaveLog, &late, [&](const QString &lateText) {
                    lines.append(QStringLiteral("late:") + lateText.left(4));
                });
        });
        const QByteArray request = QByteArray::fromHex("050300000001");
        const ModbusSlaveAnswer answer = slave->request(ModbusFraming::Rtu, request + modbusCrc(request),
                                                        QStringLiteral("127.0.0.1:5020"), ModbusSlave::Lines::WhenHeard);
        slave->replied(answer, QStringLiteral("127.0.0.1:5020"));
        QCOMPARE(lines.size(), 3);
        QVERIFY(lines.at(0).startsWith(QStringLiteral("first:收")));
        QVERIFY(lines.at(1).startsWith(QStringLiteral("first:")));
        QVERIFY(lines.at(2).startsWith(QStringLiteral("late:")));
        // Cutting the tags "first:" (6 characters) and "late:" (5) leaves the same start of the
        // reply line for both listeners.
        QCOMPARE(lines.at(1).mid(6), lines.at(2).mid(5));
    }

    // An empty id and @all both select every slave in order of registration. An unknown id selects
    // none, and so does any of the endpoints given here, as a slave's source has no endpoint to
    // match.
    void routesSelectSlaves_data()
    {
        QTest::addColumn<QString>("linkId");
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QStringList>("slaves");
        QTest::newRow("one id") << "card2" << "" << QStringList{"card2"};
        QTest::newRow("all") << "@all" << "" << QStringList{"card1", "card2"};
        QTest::newRow("empty") << "" << "" << QStringList{"card1", "card2"};
        QTest::newRow("unknown id") << "card3" << "" << QStringList{};
        QTest::newRow("endpoint") << "card1" << "127.0.0.1:502" << QStringList{};
        QTest::newRow("all with endpoint") << "@all" << "x" << QStringList{};
    }
    void routesSelectSlaves()
    {
        QFETCH(QString, linkId);
        QFETCH(QString, endpoint);
        CommHub hub;
        auto first = smallSlave();
        auto second = smallSlave();
        hub.addModbusSlave(first.get(), QStringLiteral("card1"));
        hub.addModbusSlave(second.get(), QStringLiteral("card2"));
        QStringList found;
        for (ModbusSlave *slave : hub.modbusSlaves(DataRoute{linkId, endpoint}))
            found.append(hub.slaveSource(slave).linkId);
        QTEST(found, "slaves");
    }

    void destructionClosesTheSlaveStream()
    {
        CommHub hub;
        auto slave = smallSlave();
        hub.addModbusSlave(slave.get(), QStringLiteral("card1"));
        // Taken before the deletion, because afterwards the hub answers with a default source for
        // this slave.
        const DataSource old = hub.slaveSource(slave.get());
        // After the reset this address serves as a lookup key and must not be dereferenced.
        const ModbusSlave *gone = slave.get();
        HubRecorder recorder(&hub);
        slave.reset();
        // The stream is closed before the changed slave list is announced. The null stands where
        // the end of a link's stream shows the link's id.
        QCOMPARE(recorder.events, (QStringList{"closed:null", "slaves"}));
        QCOMPARE(recorder.sources.constFirst(), old);
        QCOMPARE(hub.slaveSource(gone), DataSource());
        QVERIFY(hub.modbusSlaves(DataRoute()).isEmpty());
    }

    // Data from a slave that was never added is still delivered as unit and message, but with a
    // default source.
    void unregisteredSlavesUseTheDefaultSource()
    {
        CommHub hub;
        auto slave = smallSlave();
        HubRecorder recorder(&hub);
        Message message;
        message.insert(QStringLiteral("slave"), qint64(5));
        hub.deliverSlaveData(message, slave.get());
        QCOMPARE(recorder.events, (QStringList{"unit:|slave=5", "message:slave=5"}));
        QCOMPARE(recorder.sources.constFirst(), DataSource());
        QCOMPARE(recorder.sources.constLast(), DataSource());
    }

    // Each slave has two messages to send at the start. Deleting the first slave while its first
    // message is being handled drops its second one, and the hub must still go on to the other
    // slave: card1 once, card2 twice.
    void aSlaveDeletedDuringTheStartStopsItsMessages()
    {
        CommHub hub;
        auto first = smallSlave();
        auto second = smallSlave(6);
        hub.addModbusSlave(first.get(), QStringLiteral("card1"));
        hub.addModbusSlave(second.get(), QStringLiteral("card2"));
        QStringList seen;
        connect(&hub, &CommHub::messageReceived, this, [&](const Message &, const DataSource &source) {
            seen.append(source.linkId);
            // Runs for every message; from the second call on the pointer is already empty and the
            // reset does nothing.
            first.reset();
        });
        hub.deliverSlaveStart();
        QCOMPARE(seen, (QStringList{"card1", "card2", "card2"}));
    }
};

TMSL_TEST_GUILESS_MAIN(TstCommHubSlaves)
#include "tst_comm_hub_slaves.moc"
