// The hub's registry of simulated slaves: their sources, the relayed changes and log lines, the
// start of a run, the route table and what a slave's destruction announces.

#include "comm/comm_hub.h"
#include "comm/modbus/modbus_slave.h"
#include "core/protocol/data_route.h"
#include "core/text/hex_text.h"
#include "tests/comm/support/hub_recorder.h"
#include "tests/support/test_main.h"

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
    const QJsonObject props{{"slaveCoCount", 1}, {"slaveDiCount", 0}, {"slaveHrCount", 2}, {"slaveIrCount", 0},
                            {"slaveInit", "hr1=7"}};
    return std::make_unique<ModbusSlave>(settings, ModbusSlaveStore::fromProperties(props));
}

} // namespace

class TstCommHubSlaves : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void registrationMakesASlaveSource()
    {
        CommHub hub;
        HubRecorder recorder(&hub);
        auto slave = smallSlave();
        hub.addModbusSlave(slave.get(), QStringLiteral("card1"));
        QCOMPARE(recorder.events, QStringList{"slaves"});
        const DataSource source = hub.slaveSource(slave.get());
        QCOMPARE(source.linkId, QStringLiteral("card1"));
        QVERIFY(source.streamId != 0);
        QVERIFY(source.endpoint.isEmpty());
        QCOMPARE(source.encoding, QStringLiteral("utf-8"));
        QVERIFY(source.fromModbusSlave);
        QVERIFY(!source.isCan && !source.parsesModbus && source.deviceIdentity.isEmpty());
        auto other = smallSlave();
        hub.addModbusSlave(other.get(), QStringLiteral("card2"));
        QVERIFY(hub.slaveSource(other.get()).streamId != source.streamId);
    }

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
        QVERIFY(slave->write(QStringLiteral("hr"), 0, {3}));
        QCOMPARE(recorder.events, (QStringList{"unit:|slave=5;fc=3;hr0=3;hr1=7", "message:slave=5;fc=3;hr0=3;hr1=7"}));
        recorder.clear();
        const QByteArray request = QByteArray::fromHex("050300000001");
        slave->request(ModbusFraming::Rtu, request + modbusCrc(request), QStringLiteral("127.0.0.1:5020"));
        QCOMPARE(recorder.events.size(), 1);
        QVERIFY(recorder.events.constFirst().startsWith("slaveLog:info|收 05 03"));
        QCOMPARE(recorder.sources.constFirst().endpoint, QStringLiteral("127.0.0.1:5020"));
        QCOMPARE(recorder.sources.constFirst().streamId, hub.slaveSource(slave.get()).streamId);
        QVERIFY(hub.slaveSource(slave.get()).endpoint.isEmpty());
    }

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
        const DataSource old = hub.slaveSource(slave.get());
        const ModbusSlave *gone = slave.get();
        HubRecorder recorder(&hub);
        slave.reset();
        QCOMPARE(recorder.events, (QStringList{"closed:null", "slaves"}));
        QCOMPARE(recorder.sources.constFirst(), old);
        QCOMPARE(hub.slaveSource(gone), DataSource());
        QVERIFY(hub.modbusSlaves(DataRoute()).isEmpty());
    }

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
            first.reset();
        });
        hub.deliverSlaveStart();
        QCOMPARE(seen, (QStringList{"card1", "card2", "card2"}));
    }
};

TMSL_TEST_GUILESS_MAIN(TstCommHubSlaves)
#include "tst_comm_hub_slaves.moc"
